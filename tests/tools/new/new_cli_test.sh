#!/bin/sh
# lamina new: the starter show holds every file the players open (its loading picture and tune
# too), its script decompiles and compiles back to its bytes, it captures
# at once to frames that show something, its GLSL pass draws, and a folder that is not empty
# is refused.
#
#   new_cli_test.sh LAMINA FRAMES_NOT_BLANK
set -eu
lamina="$1"
not_blank="$2"
dir=$(mktemp -d)
# Checkpoints go to a cache of the test's own, neither read from nor left in the user's.
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"' EXIT
fail() { echo "new cli: $*" >&2; exit 1; }

# An empty folder that exists is taken.
mkdir "$dir/show"
"$lamina" new "$dir/show" > "$dir/out" 2> "$dir/err" || fail "lamina new failed: $(cat "$dir/err")"
for f in show.toml demo.demo data/music.ogg data/music.mid data/title.png data/knot.ebr \
         data/programs/bend.vp data/programs/rim.fp data/shaders/backdrop.glsl \
         data/loading.png data/load.ogg; do
    [ -s "$dir/show/$f" ] || fail "no $f"
done
# The loading picture covers the players' 800 x 600 window and shows something; the tune is
# Ogg Vorbis, as the file name says.
[ "$(od -An -tx1 -j16 -N8 "$dir/show/data/loading.png" | tr -d ' \n')" = "0000032000000258" ] ||
    fail "data/loading.png is not 800 x 600"
"$not_blank" "$dir/show/data/loading.png"
[ "$(head -c 4 "$dir/show/data/load.ogg")" = "OggS" ] || fail "data/load.ogg is not an Ogg file"
head -c 64 "$dir/show/data/load.ogg" | grep -q vorbis || fail "data/load.ogg is not Vorbis"

# The next steps it suggests work as given, from where it ran, also for a name the shell would split.
(cd "$dir" && "$lamina" new "my show" > /dev/null 2> "$dir/err") || fail "lamina new 'my show' failed: $(cat "$dir/err")"
grep -qF "lamina live 'my show/show.toml'" "$dir/err" || fail "the live step is not quoted: $(cat "$dir/err")"
advice=$(sed -n "s/^  \(lamina capture .* -o show.mp4\) .*/\1/p" "$dir/err")
[ "$advice" = "lamina capture 'my show' -o show.mp4" ] || fail "the capture step: '$advice'"
(cd "$dir" && eval "\"\$lamina\"${advice#lamina} --to 0.5 --fps 2 --no-progress" > /dev/null 2>&1) ||
    fail "the suggested capture failed: $advice"
[ -s "$dir/show.mp4" ] || fail "the suggested capture wrote no show.mp4"
rm -r "$dir/my show" "$dir/show.mp4"

"$lamina" script decompile "$dir/show/demo.demo" -o "$dir/back.toml"
"$lamina" script compile "$dir/back.toml" -o "$dir/back.demo"
cmp "$dir/show/demo.demo" "$dir/back.demo" || fail "demo.demo does not compile back to its bytes"

"$lamina" capture "$dir/show" --to 2 --fps 2 --png-dir "$dir/frames" --no-progress > /dev/null 2> "$dir/err" ||
    fail "capture failed: $(cat "$dir/err")"
# Nothing but the summary: a file the show cannot load would be reported here.
if grep -v "^lamina capture: 5 frames in" "$dir/err"; then fail "capture reported a problem"; fi
[ "$(ls "$dir/frames" | wc -l)" -eq 5 ] || fail "expected 5 frames: $(ls "$dir/frames")"
# frame-000000 is at 0 s, where no event is active yet (an event is active after its start).
"$not_blank" "$dir"/frames/frame-00000[1-4].png

# Without its shader file the pass draws nothing, says so, and the frame is another.
cp -R "$dir/show" "$dir/nopass"
sed -i 's|data/shaders/backdrop.glsl|data/shaders/missing.glsl|' "$dir/nopass/show.toml"
"$lamina" script compile "$dir/nopass/show.toml" -o "$dir/nopass/demo.demo"
"$lamina" capture "$dir/nopass" --to 2 --fps 2 --png-dir "$dir/nopass-frames" --no-progress > /dev/null 2> "$dir/err" ||
    fail "capture without the shader failed: $(cat "$dir/err")"
grep -q "missing.glsl" "$dir/err" || fail "the missing shader was not named: $(cat "$dir/err")"
if cmp -s "$dir/frames/frame-000004.png" "$dir/nopass-frames/frame-000004.png"; then
    fail "the backdrop pass draws nothing"
fi

# A folder with something in it, and a file, are refused in one line; nothing is written.
for target in "$dir/show" "$dir/show/show.toml"; do
    before=$(ls -R "$dir/show" | cksum)
    if "$lamina" new "$target" > /dev/null 2> "$dir/err"; then fail "lamina new $target succeeded"; fi
    [ "$(wc -l < "$dir/err")" -eq 1 ] || fail "expected one error line: $(cat "$dir/err")"
    grep -q "exists and is not an empty folder" "$dir/err" || fail "$(cat "$dir/err")"
    [ "$(ls -R "$dir/show" | cksum)" = "$before" ] || fail "the refused folder changed"
done
echo "new cli: ok"
