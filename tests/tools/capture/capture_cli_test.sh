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

if "$lamina" capture "$dir/nowhere" --no-progress 2>"$dir/err"; then exit 1; fi
grep -q "no show folder" "$dir/err"
if "$lamina" capture "$dir/show" --size 64by48 2>"$dir/err"; then exit 1; fi
grep -q "WxH" "$dir/err"
echo "capture cli: ok"
