#!/bin/sh
# lamina capture on the command line: two captures of a show with random values give the same
# frames byte for byte; bad input exits non-zero with a message.
set -eu
lamina="$1"
dir=$(mktemp -d)
# Checkpoints go to a cache of the test's own, neither read from nor left in the user's.
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"' EXIT
cat > "$dir/show.toml" <<'TOML'
[[effect]]
name = "clear"
type = "clear-colour"
[[effect]]
name = "flash"
type = "pulse"
[[event]]
name = "background"
effect = "clear"
start = -1.0
duration = 10.0
layer = 0
colour = [0.1, 0.2, 0.3, 1.0]
[[event]]
name = "flash"
effect = "flash"
start = 0.0
duration = 2.0
layer = 1
colour = [1.0, 0.5, 0.0]
alpha = 0.8
exponent = 1.0
[[animator]]
event = "background"
param = "colour[2]"
base = 0.0
scale = 1.0
random = { mode = 1, min = 0.0, max = 1.0 }
TOML
mkdir "$dir/show"
"$lamina" script compile "$dir/show.toml" -o "$dir/show/demo.demo"
"$lamina" capture "$dir/show" --to 1 --fps 8 --size 64x48 --png-dir "$dir/a" --no-progress 2>/dev/null
"$lamina" capture "$dir/show" --to 1 --fps 8 --size 64x48 --png-dir "$dir/b" --no-progress 2>/dev/null
test "$(ls "$dir/a" | wc -l)" -eq 9
for f in "$dir"/a/*.png; do cmp "$f" "$dir/b/$(basename "$f")"; done
# Different random draws per frame: the background is not the same in every frame.
! cmp -s "$dir/a/frame-000001.png" "$dir/a/frame-000002.png"

# The last line counts the problems; --strict refuses a show with any before drawing.
last_line_says() { tail -n 1 "$dir/err" | grep -q "$1" || { echo "last line: $(tail -n 1 "$dir/err"), expected $1" >&2; exit 1; }; }
"$lamina" capture "$dir/show" --to 0.1 --fps 8 --no-progress 2>"$dir/err"
last_line_says " frames in .*, no problems$"
"$lamina" capture "$dir/show" --to 0.1 --fps 8 --no-progress --strict 2>"$dir/err"
mkdir -p "$dir/faulty/data"
cat > "$dir/faulty/data/bad.glsl" <<'GLSL'
void mainImage(out vec4 c, in vec2 p) {
    c = vec4(nowhere);
}
GLSL
echo 'void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p); }' > "$dir/faulty/data/good.glsl"
# show text | what stderr names | problem lines the capture counts
for case in "Fragment=data/good.glsl\", \"Channel0=data/none.png|data/none.png: Channel0: cannot open|1 problem " \
            "Fragment=data/bad.glsl|data/bad.glsl:2: |[2-9] problems"; do
    text="${case%%|*}"
    rest="${case#*|}"
    names="${rest%%|*}"
    count="${rest#*|}"
    printf '[[effect]]\nname = "pass"\ntype = "shader"\ntext = ["%s"]\n[[event]]\neffect = "pass"\nstart = 0.0\nduration = 1.0\nlayer = 0\n' \
        "$text" > "$dir/faulty.toml"
    "$lamina" script compile "$dir/faulty.toml" -o "$dir/faulty/demo.demo"
    rm -rf "$dir/frames"
    "$lamina" capture "$dir/faulty" --to 0.1 --fps 8 --no-progress --png-dir "$dir/frames" 2>"$dir/err"
    grep -q "^$names" "$dir/err"
    last_line_says " frames in .*, $count"
    test -f "$dir/frames/frame-000000.png"
    rm -rf "$dir/frames"
    if "$lamina" capture "$dir/faulty" --to 0.1 --fps 8 --no-progress --strict --png-dir "$dir/frames" 2>"$dir/err"; then
        echo "--strict drew a show with problems: $text" >&2; exit 1
    fi
    grep -q "^$names" "$dir/err"
    last_line_says "lamina capture: --strict: loading the show met $count"
    test -z "$(ls -A "$dir/frames" 2>/dev/null)"
done
fail() { echo "capture cli: $*" >&2; exit 1; }

# The show's last event to end, the background, ends at 9 s: the default range ends there, and a
# range past it is refused (status 2) before anything is drawn.
"$lamina" capture "$dir/show" --fps 1 --size 8x6 --png-dir "$dir/whole" --no-progress >/dev/null 2>&1 ||
  fail "a capture of the whole show failed"
[ "$(ls "$dir/whole" | wc -l)" -eq 10 ] || fail "the default range is not 0 to 9 s: $(ls "$dir/whole" | wc -l) frames"
while IFS='|' read -r words expected; do
  # shellcheck disable=SC2086  # the words are split on purpose
  status=0
  "$lamina" capture "$dir/show" $words --png-dir "$dir/past" --no-progress > /dev/null 2> "$dir/err" || status=$?
  [ "$status" -eq 2 ] || fail "$words: exit $status, not 2"
  [ "$(cat "$dir/err")" = "lamina capture: $expected" ] || fail "$words: '$(cat "$dir/err")'"
  [ ! -e "$dir/past" ] || fail "$words: the frames' folder was made"
done <<'CASES'
--to 1000|--to 1000 is past the show's end (9 s)
--to 9.5|--to 9.5 is past the show's end (9 s)
--from 10|--from 10 is past the show's end (9 s)
CASES

# -o without an extension writes an MP4.
"$lamina" capture "$dir/show" --to 0.5 --fps 8 --size 64x48 -o "$dir/video" --no-progress >/dev/null 2>&1 ||
  fail "a video without an extension failed"
[ "$(dd if="$dir/video" bs=1 skip=4 count=4 2>/dev/null)" = ftyp ] || fail "-o video is not an MP4"

# An output in a folder that cannot be written is refused with the reason before anything is
# drawn (one line, status 1). Root writes anywhere, so the captures run as nobody then.
mkdir "$dir/locked"
chmod 555 "$dir/locked"
chmod 755 "$dir" "$dir/show"
as_user=
if [ "$(id -u)" -eq 0 ]; then as_user="setpriv --reuid=65534 --regid=65534 --clear-groups --"; fi
for output in "--png-dir $dir/locked/frames" "--sheet $dir/locked/sheet.png" "-o $dir/locked/show.mp4" \
              "--png-dir $dir/locked"; do
  # shellcheck disable=SC2086  # the words are split on purpose
  status=0
  XDG_CACHE_HOME="$dir/locked/cache" $as_user "$lamina" capture "$dir/show" --to 2 --fps 60 $output \
    --no-progress > /dev/null 2> "$dir/err" || status=$?
  [ "$status" -eq 1 ] || fail "$output: exit $status, not 1: $(cat "$dir/err")"
  [ "$(wc -l < "$dir/err")" -eq 1 ] || fail "$output: not one line: $(cat "$dir/err")"
  grep -q "Permission denied" "$dir/err" || fail "$output: no reason: $(cat "$dir/err")"
done
[ -z "$(ls -A "$dir/locked")" ] || fail "something was left in the locked folder: $(ls -A "$dir/locked")"

# A folder that is not a show gets its error alone, without the note that nothing is written.
if "$lamina" capture "$dir/nowhere" --no-progress 2>"$dir/err"; then exit 1; fi
grep -q "no show folder" "$dir/err"
[ "$(wc -l < "$dir/err")" -eq 1 ] || fail "not one line for a missing folder: $(cat "$dir/err")"
if "$lamina" capture "$dir/show" --size 64by48 2>"$dir/err"; then exit 1; fi
grep -q "WxH" "$dir/err"
echo "capture cli: ok"
