#!/bin/sh
# lamina import shadertoy on a small multipass export of our own (Common, Buffer A feeding
# back into itself, Buffer B reading A, Image reading both, the passes listed out of order):
# the show it writes compiles, plays in live, and its frames equal those of the same show
# written by hand. Inputs it has no file for get one line each; broken exports are refused.
#
#   import_cli_test.sh LAMINA FRAMES_NOT_BLANK
set -eu
lamina="$1"
not_blank="$2"
dir=$(mktemp -d)
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"' EXIT
fail() { echo "import cli: $*" >&2; exit 1; }

# The sources, as files for the hand-written show and as JSON strings for the export.
mkdir -p "$dir/hand/data/shaders"
cat > "$dir/hand/data/shaders/common.glsl" <<'GLSL'
// Shared by every pass.
#define ENTRY void mainImage(out vec4 fragColor, in vec2 fragCoord)
vec3 wave(vec2 uv, float t) { return 0.5 + 0.5 * cos(t + uv.xyx * 6.0 + vec3(0.0, 2.0, 4.0)); }
GLSL
cat > "$dir/hand/data/shaders/buffer-a.glsl" <<'GLSL'
ENTRY {
    vec2 uv = fragCoord / iResolution.xy;
    vec3 last = texture(iChannel0, uv).rgb;
    fragColor = vec4(mix(last, wave(uv, iTime), 0.25), 1.0);
}
GLSL
cat > "$dir/hand/data/shaders/buffer-b.glsl" <<'GLSL'
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    fragColor = vec4(texture(iChannel0, uv.yx).bgr, 1.0);
}
GLSL
cat > "$dir/hand/data/shaders/image.glsl" <<'GLSL'
void mainImage(out vec4 fragColor, in vec2 fragCoord) {
    vec2 uv = fragCoord / iResolution.xy;
    fragColor = uv.x < 0.5 ? texture(iChannel0, uv) : texture(iChannel1, uv) * vec4(wave(uv, 1.0), 1.0);
}
GLSL
json_string() { sed 's/\\/\\\\/g; s/"/\\"/g' "$1" | awk '{ printf "%s\\n", $0 }'; }
code() { json_string "$dir/hand/data/shaders/$1.glsl"; }
sampler='"sampler": {"filter": "linear", "wrap": "clamp", "vflip": "true", "srgb": "false", "internal": "byte"}'
cat > "$dir/export.json" <<JSON
{"Shader": {"ver": "0.1",
  "info": {"id": "ourOwn", "name": "Two buffers and Common", "username": "lamina tests", "description": ""},
  "renderpass": [
    {"inputs": [{"id": "257", "src": "/media/previz/buffer00.png", "ctype": "buffer", "channel": 0, $sampler},
                {"id": "XsB8Ze", "src": "/media/previz/buffer01.png", "ctype": "buffer", "channel": 1, $sampler}],
     "outputs": [{"id": "37", "channel": 0}], "code": "$(code image)", "name": "Image", "description": "", "type": "image"},
    {"inputs": [{"id": 257, "src": "/media/previz/buffer00.png", "ctype": "buffer", "channel": 0, $sampler}],
     "outputs": [{"id": "XsB8Ze", "channel": 0}], "code": "$(code buffer-b)", "name": "Buffer B", "description": "", "type": "buffer"},
    {"inputs": [{"id": 257, "src": "/media/previz/buffer00.png", "ctype": "buffer", "channel": 0, $sampler}],
     "outputs": [{"id": 257, "channel": 0}], "code": "$(code buffer-a)", "name": "Buffer A", "description": "", "type": "buffer"},
    {"inputs": [], "outputs": [], "code": "$(code common)", "name": "Common", "description": "", "type": "common"}
  ]}}
JSON

"$lamina" import shadertoy "$dir/export.json" -o "$dir/imported" > "$dir/out" 2> "$dir/err" ||
    fail "import failed: $(cat "$dir/err")"
[ "$(cat "$dir/out")" = "$dir/imported" ] || fail "stdout: $(cat "$dir/out")"
for pass in common buffer-a buffer-b image; do
    cmp -s "$dir/hand/data/shaders/$pass.glsl" "$dir/imported/data/shaders/$pass.glsl" ||
        fail "data/shaders/$pass.glsl is not the export's code"
done
! grep -q "iChannel" "$dir/err" || fail "substitutions reported for an export with none: $(cat "$dir/err")"

# The same show by hand: the music, a clear, Buffer A, Buffer B, Image, as Shadertoy orders them.
cp "$dir/imported/data/music.ogg" "$dir/hand/data/music.ogg"
cat > "$dir/hand/show.toml" <<'TOML'
[[effect]]
name = "music"
type = "sound-file"
text = ["Sound file=data/music.ogg"]
[[effect]]
name = "reset"
type = "reset-render-state"
[[effect]]
name = "clear"
type = "clear-all"
[[effect]]
name = "a"
type = "shader"
text = ["Fragment=data/shaders/buffer-a.glsl", "Common=data/shaders/common.glsl", "Channel0=self", "Target=a"]
[[effect]]
name = "b"
type = "shader"
text = ["Fragment=data/shaders/buffer-b.glsl", "Common=data/shaders/common.glsl", "Channel0=buffer:a", "Target=b"]
[[effect]]
name = "image"
type = "shader"
text = ["Fragment=data/shaders/image.glsl", "Common=data/shaders/common.glsl", "Channel0=buffer:a", "Channel1=buffer:b"]
[[event]]
effect = "music"
start = 0.0
duration = 34.0
layer = 0
offset = 0.0
[[event]]
effect = "reset"
start = 0.0
duration = 219.0
layer = 1
[[event]]
effect = "clear"
start = 0.0
duration = 219.0
layer = 1
colour = [0.0, 0.0, 0.0, 1.0]
depth = 1.0
stencil = 0.0
[[event]]
effect = "a"
start = 0.0
duration = 219.0
layer = 1
[[event]]
effect = "b"
start = 0.0
duration = 219.0
layer = 1
[[event]]
effect = "image"
start = 0.0
duration = 219.0
layer = 1
TOML
"$lamina" script compile "$dir/hand/show.toml" -o "$dir/hand/demo.demo"
for show in hand imported; do
    "$lamina" capture "$dir/$show" --to 1 --fps 4 --size 200x150 --png-dir "$dir/$show-frames" --no-progress --strict \
        2> "$dir/$show-capture.err" || fail "capture of $show: $(cat "$dir/$show-capture.err")"
done
[ "$(ls "$dir/imported-frames" | wc -l)" -eq 5 ] || fail "expected 5 frames"
for f in "$dir"/imported-frames/*.png; do
    cmp -s "$f" "$dir/hand-frames/$(basename "$f")" || fail "$(basename "$f") differs from the hand-written show's"
done
"$not_blank" "$dir/imported-frames/frame-000004.png" || fail "the imported show draws nothing"
# Buffer A feeds back: its frames change from one to the next.
! cmp -s "$dir/imported-frames/frame-000001.png" "$dir/imported-frames/frame-000002.png" || fail "frames do not move"

# lamina live plays the imported show as it stands.
printf 'status\nquit\n' | "$lamina" live "$dir/imported/show.toml" --headless --paused --at 0.5 > "$dir/live.out" 2> "$dir/live.err" ||
    fail "live: $(tail -3 "$dir/live.err")"
grep -q '"problems":\[\]' "$dir/live.out" || fail "live reports problems: $(cat "$dir/live.out")"

# A project with a cube map pass: Cube A draws the directions' colours (with Buffer A's
# swirl), Image reflects it on a ball and reads Buffer A beside it. Cube A becomes a cube
# target read through cube:buffer:, drawn between the buffers and the image.
cat > "$dir/cube.json" <<'JSON'
{"Shader": {"info": {"name": "cube ball"}, "renderpass": [
  {"name": "Image", "type": "image", "outputs": [{"id": 37, "channel": 0}],
   "inputs": [{"id": 41, "src": "/media/previz/cubemap00.png", "ctype": "cubemap", "channel": 0,
               "sampler": {"filter": "linear", "wrap": "clamp", "vflip": "false"}},
              {"id": 257, "ctype": "buffer", "channel": 1}],
   "code": "void mainImage(out vec4 c, in vec2 p) { vec2 q = (2.0 * p - iResolution.xy) / iResolution.y; float r = dot(q, q); if (r > 0.64) { c = 0.5 * texture(iChannel1, p / iResolution.xy); return; } vec3 n = vec3(q / 0.8, sqrt(1.0 - r / 0.64)); c = texture(iChannel0, reflect(vec3(0.0, 0.0, -1.0), n)); }"},
  {"name": "Cube A", "type": "cubemap", "outputs": [{"id": 41, "channel": 0}],
   "inputs": [{"id": 257, "ctype": "buffer", "channel": 0}],
   "code": "void mainCubemap(out vec4 c, in vec2 p, in vec3 ro, in vec3 rd) { c = vec4(0.5 + 0.5 * rd, 1.0) * (0.6 + 0.4 * texture(iChannel0, p / iResolution.xy).r); }"},
  {"name": "Buffer A", "type": "buffer", "outputs": [{"id": 257, "channel": 0}], "inputs": [],
   "code": "void mainImage(out vec4 c, in vec2 p) { vec2 uv = p / iResolution.xy; c = vec4(0.5 + 0.5 * sin(10.0 * uv.x + iTime), 0.5, 0.5, 1.0); }"}]}}
JSON
"$lamina" import shadertoy "$dir/cube.json" -o "$dir/cube" 2> "$dir/err" >/dev/null || fail "import of the cube project: $(cat "$dir/err")"
grep -qF 'text = ["Fragment=data/shaders/cube-a.glsl", "Channel0=buffer:buffer-a", "Target=cube-a", "Cube=1"]' "$dir/cube/show.toml" ||
    fail "Cube A is not a cube target: $(grep Fragment "$dir/cube/show.toml")"
grep -qF '"Channel0=cube:buffer:cube-a", "Channel1=buffer:buffer-a", "Filter0=linear", "Wrap0=clamp"' "$dir/cube/show.toml" ||
    fail "Image does not read Cube A: $(grep Fragment "$dir/cube/show.toml")"
[ "$(grep -o 'name = "[a-z-]*"' "$dir/cube/show.toml" | tr '\n' ' ')" = 'name = "music" name = "reset" name = "clear" name = "buffer-a" name = "cube-a" name = "image" ' ] ||
    fail "passes not in Shadertoy's order: $(grep -o 'name = "[a-z-]*"' "$dir/cube/show.toml" | tr '\n' ' ')"
"$lamina" capture "$dir/cube" --from 1 --to 1 --fps 1 --size 200x150 --png-dir "$dir/cube-frames" --no-progress --strict \
    2> "$dir/err" || fail "capture of the cube project: $(cat "$dir/err")"
"$not_blank" "$dir/cube-frames/frame-000000.png" || fail "the cube project draws nothing"
printf 'status\nquit\n' | "$lamina" live "$dir/cube/show.toml" --headless --paused --at 1 > "$dir/live.out" 2> "$dir/live.err" ||
    fail "live of the cube project: $(tail -3 "$dir/live.err")"
grep -q '"problems":\[\]' "$dir/live.out" || fail "live reports problems with the cube project: $(cat "$dir/live.out")"

# Inputs without a file of ours: one line each, naming the pass, the channel and the stand-in;
# the keyboard is our own keyboard channel.
cat > "$dir/inputs.json" <<'JSON'
[{"info": {"name": "inputs\n[[effect]]\nname = \"injected\""}, "renderpass": [{"name": "Image", "type": "image",
  "code": "void mainImage(out vec4 c, in vec2 p) { c = texture(iChannel0, p / iResolution.xy) + texture(iChannel1, vec2(0.1, 0.25)); }",
  "inputs": [{"id": 17, "filepath": "/media/a/Wood Grain.jpg", "type": "texture", "channel": 0},
             {"id": 18, "src": "/media/a/song.mp3", "ctype": "music", "channel": "1"},
             {"id": 19, "src": "/presets/cube00_0.jpg", "ctype": "volume", "channel": 2},
             {"id": 33, "src": "/presets/tex00.jpg", "ctype": "keyboard", "channel": 3}],
  "outputs": [{"id": 37, "channel": 0}]},
  {"name": "Sound", "type": "sound", "code": "vec2 mainSound(int s, float t) { return vec2(0.0); }", "inputs": [], "outputs": []}]}]
JSON
"$lamina" import shadertoy "$dir/inputs.json" -o "$dir/inputs" 2> "$dir/err" >/dev/null || fail "import of inputs: $(cat "$dir/err")"
for line in "Image iChannel0: texture /media/a/Wood Grain.jpg -> data/pictures/texture-woodgrain.png" \
            "Image iChannel1: music /media/a/song.mp3 -> spectrum, the show's soundtrack" \
            "Image iChannel2: a volume input" "Sound: a sound pass"; do
    grep -qF "lamina import: $line" "$dir/err" || fail "no line '$line' in: $(cat "$dir/err")"
done
"$not_blank" "$dir/inputs/data/pictures/texture-woodgrain.png" || fail "the stand-in picture is blank"
! grep -q "keyboard" "$dir/err" || fail "the keyboard was substituted: $(cat "$dir/err")"
grep -qF '"Channel0=data/pictures/texture-woodgrain.png", "Channel1=spectrum", "Channel3=keyboard"' "$dir/inputs/show.toml" ||
    fail "channels not wired: $(grep Fragment "$dir/inputs/show.toml")"
"$lamina" capture "$dir/inputs" --to 0.5 --fps 2 --no-progress --strict 2> "$dir/err" || fail "inputs capture: $(cat "$dir/err")"
# A name with line breaks stays in its comment.
! grep -q '^name = "injected"' "$dir/inputs/show.toml" || fail "the project's name broke out of its comment"

# Exports that are not a project are refused with the reason, and nothing is written.
printf '{"Shader": {"renderpass": []}}' > "$dir/empty.json"
printf '{"renderpass": [{"name": "Buffer A", "type": "buffer", "code": "", "inputs": [], "outputs": []}]}' > "$dir/noimage.json"
printf '{"renderpass": [{"name": "Image", "type": "image", "code": "", "inputs": [{"channel": 7, "ctype": "buffer"}], "outputs": []}]}' > "$dir/channel.json"
printf '[1, 2]' > "$dir/two.json"
printf '{"Shader": ' > "$dir/cut.json"
for case in "empty.json|no \"renderpass\" list" "noimage.json|no Image pass" "channel.json|render pass \"Image\": an input's \"channel\" is not 0 to 3" \
            "two.json|a list of 2 shaders" "cut.json|not JSON" "missing.json|cannot open"; do
    file="${case%%|*}"
    says="${case#*|}"
    if "$lamina" import shadertoy "$dir/$file" -o "$dir/refused" 2> "$dir/err"; then fail "$file was imported"; fi
    grep -F "$file: " "$dir/err" | grep -qF "$says" || fail "$file: $(cat "$dir/err")"
    [ ! -e "$dir/refused" ] || fail "$file left a folder"
done
if "$lamina" import shadertoy "$dir/export.json" -o "$dir/imported" 2> "$dir/err"; then fail "imported over a show"; fi
grep -q "not an empty folder" "$dir/err" || fail "over a show: $(cat "$dir/err")"
echo "import cli: ok"
