#!/usr/bin/env bash
# lamina live with a Shadertoy-form pass whose fragment #includes a file, driven through stdin
# while the files are saved: an edit of the included file builds that effect alone anew, at
# the same time, and the frame takes the new colour; a source that does not compile leaves the
# last good shader drawing while stderr and status name the file and line of the error (the
# included file's, or the top file's after the include); the fix is drawn.
#
#   live_shader_cli_test.sh LAMINA PYTHON3
set -euo pipefail
lamina="$1"
python="$2"
pixel_tool="$(cd "$(dirname "$0")" && pwd)/png_pixel.py"
dir=$(mktemp -d)
# Checkpoints go to a cache of the test's own, neither read from nor left in the user's.
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"; [ -n "${LIVE_PID:-}" ] && kill "$LIVE_PID" 2>/dev/null || true' EXIT
mkdir "$dir/data"

fail() { echo "live shader cli: $*" >&2; exit 1; }

# "side" reads a file of its own and draws into a buffer nothing shows: an edit of the pass's
# files must leave it as it is.
cat > "$dir/show.toml" <<'EOF'
[[effect]]
name = "side"
type = "shader"
text = ["Fragment=data/side.frag", "Target=side", "Size=8x8"]

[[effect]]
name = "pass"
type = "shader"
text = ["Fragment=data/pass.frag"]

[[event]]
effect = "side"
start = 0.0
duration = 60.0
layer = 0

[[event]]
effect = "pass"
start = 0.0
duration = 60.0
layer = 1
EOF
cat > "$dir/data/side.frag" <<'EOF'
void mainImage(out vec4 fragColor, in vec2 fragCoord) { fragColor = vec4(iTime); }
EOF
write_pass() {  # line 4: the colour; $1 is its alpha
    printf '%s\n' "// The colour is tint.glsl's." '#include "tint.glsl"' \
        'void mainImage(out vec4 fragColor, in vec2 fragCoord) {' \
        "    fragColor = vec4(tint(), $1);" '}' > "$dir/data/pass.frag"
}
write_tint() {  # line 2: the colour
    printf '%s\n' 'vec3 tint() {' "    return $1;" '}' > "$dir/data/tint.glsl"
}
write_pass 1.0
write_tint "vec3(1.0, 0.0, 0.0)"

coproc LIVE { "$lamina" live "$dir/show.toml" --headless --paused --at 1 2> "$dir/live.err"; }
ask() {  # sends one command, reads its one reply into $reply
    echo "$1" >&"${LIVE[1]}"
    IFS= read -r -t 60 reply <&"${LIVE[0]}" ||
        fail "no reply to '$1'; stderr: $(tail -5 "$dir/live.err")"
}
expect_ok() { ask "$1"; case "$reply" in ok*) ;; *) fail "'$1' gave '$reply'" ;; esac; }
# Saves a file with the function given and waits for live to reload it. wait-reload goes
# first, so the reload cannot come before the wait.
save_and_wait() {
    echo "wait-reload 20" >&"${LIVE[1]}"
    "$@"
    IFS= read -r -t 60 reply <&"${LIVE[0]}" ||
        fail "no reload after $*; stderr: $(tail -5 "$dir/live.err")"
    case "$reply" in ok*) ;; *) fail "reload after $* gave '$reply'" ;; esac
}
# The same for a save whose shader does not build: the reply is an error naming the effect
# and the file and line ($1, a pattern), and the reload outcome in status says it failed.
save_and_fail() {
    local where="$1"
    shift
    echo "wait-reload 20" >&"${LIVE[1]}"
    "$@"
    IFS= read -r -t 60 reply <&"${LIVE[0]}" ||
        fail "no reload after $*; stderr: $(tail -5 "$dir/live.err")"
    case "$reply" in "error pass did not build, the last good build plays on: "$where*) ;;
        *) fail "reload after $* gave '$reply', expected an error at $where" ;; esac
    ask status
    echo "$reply" | grep -q '"reload":{"ok":false,"message":"pass did not build' ||
        fail "status does not say the reload failed: $reply"
}
colour_of() { "$python" "$pixel_tool" "$1" 400 300; }
expect_colour() {  # shot, "R G B"
    local got
    got=$(colour_of "$1")
    [ "$got" = "$2" ] || fail "$(basename "$1") is $got, expected $2"
}
field() { echo "$reply" | sed -n "s/.*\"$1\":\([^,}]*\).*/\1/p"; }

expect_ok "shot $dir/red.png"
expect_colour "$dir/red.png" "255 0 0"

# (a) An edit of the included file: the pass alone is built anew, at the same time.
save_and_wait write_tint "vec3(0.0, 1.0, 0.0)"
ask status
echo "$reply" | grep -q '"recreated":\["pass"\]' || fail "expected only pass re-created: $reply"
[ "$(field time)" = "1" ] || fail "the time moved after a reload: $reply"
echo "$reply" | grep -q '"problems":\[\]' || fail "problems after a good edit: $reply"
expect_ok "shot $dir/green.png"
expect_colour "$dir/green.png" "0 255 0"

# (b) An undeclared identifier in the included file: the last good shader draws on.
save_and_fail "data/tint.glsl:2: " write_tint "vec3(0.0, glow, 0.0)"
grep -q "^data/tint\.glsl:2: .*glow" "$dir/live.err" ||
    fail "stderr does not name data/tint.glsl:2: $(tail -5 "$dir/live.err")"
ask status
echo "$reply" | grep -q '"problems":\[[^]]*"data/tint\.glsl:2: [^"]*glow' ||
    fail "status does not report data/tint.glsl:2: $reply"
[ "$(field time)" = "1" ] || fail "the time moved after a failed build: $reply"
expect_ok "shot $dir/broken.png"
cmp -s "$dir/green.png" "$dir/broken.png" || fail "the frame changed when the shader broke"

# (c) Fixed: the new source draws, and the problems are gone.
save_and_wait write_tint "vec3(0.0, 0.0, 1.0)"
ask status
echo "$reply" | grep -q '"recreated":\["pass"\]' || fail "expected only pass re-created: $reply"
echo "$reply" | grep -q '"problems":\[\]' || fail "problems after the fix: $reply"
expect_ok "shot $dir/blue.png"
expect_colour "$dir/blue.png" "0 0 255"

# An error in the top file below the include is placed in the top file's own numbering.
save_and_fail "data/pass.frag:4: " write_pass "glow"
grep -q "^data/pass\.frag:4: .*glow" "$dir/live.err" ||
    fail "stderr does not name data/pass.frag:4: $(tail -5 "$dir/live.err")"
ask status
echo "$reply" | grep -q '"problems":\[[^]]*"data/pass\.frag:4: [^"]*glow' ||
    fail "status does not report data/pass.frag:4: $reply"
expect_ok "shot $dir/still-blue.png"
cmp -s "$dir/blue.png" "$dir/still-blue.png" || fail "the frame changed when the top file broke"

expect_ok "quit"
wait "$LIVE_PID" || fail "lamina live exited with an error"
LIVE_PID=
echo "live shader cli: ok"
