#!/usr/bin/env bash
# lamina live in a window (under Xvfb) feeds a Channel0=keyboard pass the keys typed into it:
# a held A shows in row 0, a K pressed and let go turns its toggle in row 2 on and leaves row 0
# off; a capture of the same show reads all zero.
#
#   live_keyboard_cli_test.sh LAMINA PYTHON3 XVFB_RUN XDOTOOL
set -euo pipefail
lamina="$1"
python="$2"
xvfb_run="$3"
xdotool="$4"
pixel_tool="$(cd "$(dirname "$0")" && pwd)/png_pixel.py"
dir=$(mktemp -d)
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/show/data"
cat > "$dir/show/data/keys.glsl" <<'GLSL'
// Red: A (65) held; green: K (75) toggled; blue: K held.
void mainImage(out vec4 c, in vec2 p) {
    c = vec4(texelFetch(iChannel0, ivec2(65, 0), 0).x, texelFetch(iChannel0, ivec2(75, 2), 0).x,
             texelFetch(iChannel0, ivec2(75, 0), 0).x, 1.0);
}
GLSL
cat > "$dir/show.toml" <<'TOML'
[[effect]]
name = "keys"
type = "shader"
text = ["Fragment=data/keys.glsl", "Channel0=keyboard"]
[[event]]
effect = "keys"
start = 0.0
duration = 219.0
layer = 0
TOML
cp "$dir/show.toml" "$dir/show/show.toml"

cat > "$dir/session.sh" <<'SESSION'
set -euo pipefail
coproc LIVE { "$LAMINA" live "$DIR/show/show.toml" --no-audio --at 1 2> "$DIR/live.err"; }
fail() { echo "live keyboard: $*; stderr: $(tail -3 "$DIR/live.err")" >&2; echo quit >&"${LIVE[1]}"; exit 1; }
ask() {
    echo "$1" >&"${LIVE[1]}"
    IFS= read -r -t 60 reply <&"${LIVE[0]}" || fail "no reply to '$1'"
    case "$reply" in ok*) ;; *) fail "'$1' gave '$reply'" ;; esac
}
# Shots until the frame shows the colour (the keys arrive through the X server in their own time).
expect_colour() {
    local got=""
    for _ in $(seq 50); do
        ask "shot $DIR/frame.png"
        got=$("$PYTHON" "$PIXEL" "$DIR/frame.png" 400 300)
        [ "$got" = "$1" ] && return 0
        sleep 0.1
    done
    fail "the frame is $got after $2, expected $1"
}
ask status
window=$(timeout 30 "$XDOTOOL" search --sync --classname lamina | head -1)
[ -n "$window" ] || fail "no window"
"$XDOTOOL" windowfocus --sync "$window"
expect_colour "0 0 0" "no key"
"$XDOTOOL" keydown a
expect_colour "255 0 0" "holding A"
"$XDOTOOL" keyup a
"$XDOTOOL" key k
expect_colour "0 255 0" "letting A go and pressing K"
echo quit >&"${LIVE[1]}"
wait "$LIVE_PID"
SESSION
LAMINA="$lamina" DIR="$dir" PYTHON="$python" PIXEL="$pixel_tool" XDOTOOL="$xdotool" \
    "$xvfb_run" -a -s "-screen 0 1024x768x24" bash "$dir/session.sh"

"$lamina" script compile "$dir/show.toml" -o "$dir/show/demo.demo"
"$lamina" capture "$dir/show" --to 0.5 --fps 2 --png-dir "$dir/frames" --no-progress --strict 2> "$dir/capture.err"
[ "$("$python" "$pixel_tool" "$dir/frames/frame-000001.png" 400 300)" = "0 0 0" ] ||
    { echo "live keyboard: a capture reads keys" >&2; exit 1; }
echo "live keyboard: ok"
