#!/bin/sh
# content/examples/shaders.toml cannot rot: it compiles, each section's frame shows something
# with nothing reported, every shader of the section draws (the frame changes when its file is
# missing, and the missing file is named), and `lamina live` plays the TOML where it stands.
#
#   examples_test.sh LAMINA FRAMES_NOT_BLANK EXAMPLES_DIR
set -eu
lamina="$1"
not_blank="$2"
examples="$3"
dir=$(mktemp -d)
# Checkpoints go to a cache of the test's own, neither read from nor left in the user's.
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"' EXIT
fail() { echo "examples: $*" >&2; exit 1; }

[ -s "$examples/data/generated/music.ogg" ] ||
    fail "no $examples/data/generated/music.ogg: the build's 'examples' target puts it there"

# show NAME SED: a show folder with the example's data and its script compiled after SED.
show() {
    mkdir "$dir/$1"
    ln -s "$examples/data" "$dir/$1/data"
    sed "$2" "$examples/shaders.toml" > "$dir/$1/show.toml"
    "$lamina" script compile "$dir/$1/show.toml" -o "$dir/$1/demo.demo" || fail "$1: does not compile"
}

# capture NAME T: the frames of the second up to T, at 2 a second (a feedback pass needs a
# few), into NAME-T/; the last is NAME-T/frame-000002.png, its stderr NAME-T.err.
capture() {
    "$lamina" capture "$dir/$1" --from "$(($2 - 1))" --to "$2" --fps 2 --png-dir "$dir/$1-$2" \
        --no-progress > /dev/null 2> "$dir/$1-$2.err" || fail "$1 at $2 s: capture failed: $(cat "$dir/$1-$2.err")"
    [ -s "$dir/$1-$2/frame-000002.png" ] || fail "$1 at $2 s: no third frame"
}

show intact ''
# A time in each section, and the shader files drawn there.
while read -r time files; do
    capture intact "$time"
    if grep -v "^lamina capture: 3 frames in" "$dir/intact-$time.err"; then fail "at $time s: a problem was reported"; fi
    "$not_blank" "$dir/intact-$time/frame-000002.png" || fail "at $time s: a blank frame"
    for file in $files; do
        show "$file" "s|data/shaders/$file|data/shaders/missing-$file|"
        capture "$file" "$time"
        grep -q "missing-$file" "$dir/$file-$time.err" || fail "$file: the missing file was not named"
        if cmp -s "$dir/intact-$time/frame-000002.png" "$dir/$file-$time/frame-000002.png"; then
            fail "$file draws nothing at $time s"
        fi
    done
done <<SECTIONS
4 spectrum_ring.glsl
11 fft_tunnel.glsl
19 comet_trail.glsl trail_show.glsl
26 lattice_orb.glsl knot.frag
SECTIONS

printf 'seek 26\nshot %s\nquit\n' "$dir/live.png" |
    "$lamina" live "$examples/shaders.toml" --headless --paused > "$dir/live.out" 2> "$dir/live.err" ||
    fail "lamina live failed: $(cat "$dir/live.err")"
[ "$(grep -c '^ok' "$dir/live.out")" -eq 3 ] || fail "lamina live: $(cat "$dir/live.out" "$dir/live.err")"
[ ! -s "$dir/live.err" ] || fail "lamina live reported: $(cat "$dir/live.err")"
"$not_blank" "$dir/live.png" || fail "lamina live: a blank frame"
echo "examples: ok"
