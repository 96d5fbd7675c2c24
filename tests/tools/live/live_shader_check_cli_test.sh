#!/usr/bin/env bash
# lamina live with the shader check: sources that crash this Mesa's compiler, keep it busy past
# the time limit or take more memory than the limit are each saved in turn over a good pass;
# each gives its message on stderr and in status, the session goes on answering, and the last
# good shader keeps drawing. A good source saved after them is built and drawn. While a saved
# source is being checked, the session plays the last good build on and answers at once.
#
#   live_shader_check_cli_test.sh LAMINA PYTHON3
set -euo pipefail
lamina="$1"
python="$2"
pixel_tool="$(cd "$(dirname "$0")" && pwd)/png_pixel.py"
dir=$(mktemp -d)
# Mesa's shader cache and the checkpoints go to a folder of the test's own: a slow source must
# not come back quickly from an earlier run's cache.
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"; [ -n "${LIVE_PID:-}" ] && kill "$LIVE_PID" 2>/dev/null || true' EXIT
mkdir "$dir/data"

fail() { echo "live shader check cli: $*" >&2; exit 1; }

cat > "$dir/show.toml" <<'TOML'
[[effect]]
name = "pass"
type = "shader"
text = ["Fragment=data/pass.frag"]

[[event]]
effect = "pass"
start = 0.0
duration = 60.0
layer = 1
TOML

write_colour() {  # a flat colour, "R, G, B" in 0..1
    printf '%s\n' 'void mainImage(out vec4 fragColor, in vec2 fragCoord) {' \
        "    fragColor = vec4($1, 1.0);" '}' > "$dir/data/pass.frag"
}
# A statement repeated 10^levels times through nested macros.
write_nested() {  # levels, statement
    {
        echo "#define S0 $2"
        for i in $(seq 1 "$1"); do
            local p=$((i - 1))
            echo "#define S$i S$p S$p S$p S$p S$p S$p S$p S$p S$p S$p"
        done
        echo 'void mainImage(out vec4 fragColor, in vec2 fragCoord) {'
        echo '    float c = 0.0;'
        echo "    S$1"
        echo '    fragColor = vec4(c, 0.0, 0.0, 1.0);'
        echo '}'
    } > "$dir/data/pass.frag"
}
# One sum of 10^5 terms: the compiler's recursion over it overflows its stack.
write_crashing() {
    {
        echo '#define T0 fragCoord.x +'
        for i in 1 2 3 4 5; do
            local p=$((i - 1))
            echo "#define T$i T$p T$p T$p T$p T$p T$p T$p T$p T$p T$p"
        done
        echo 'void mainImage(out vec4 fragColor, in vec2 fragCoord) {'
        echo '    fragColor = vec4(T5 0.0, 0.0, 0.0, 1.0);'
        echo '}'
    } > "$dir/data/pass.frag"
}
write_slow() { write_nested 3 'c = sin(c * 1.0001 + fragCoord.x);'; }
write_hungry() {
    printf '%s\n' 'void mainImage(out vec4 fragColor, in vec2 fragCoord) {' \
        '    float a[100000000];' '    a[int(fragCoord.x)] = 1.0;' \
        '    fragColor = vec4(a[int(fragCoord.y)], 0.0, 0.0, 1.0);' '}' > "$dir/data/pass.frag"
}

write_colour "0.0, 1.0, 0.0"
coproc LIVE {
    "$lamina" live "$dir/show.toml" --headless --paused --at 1 \
        --shader-time-limit 3 --shader-memory-limit 1024 2> "$dir/live.err"
}
ask() {  # sends one command, reads its one reply into $reply
    echo "$1" >&"${LIVE[1]}"
    IFS= read -r -t 60 reply <&"${LIVE[0]}" ||
        fail "no reply to '$1'; stderr: $(tail -5 "$dir/live.err")"
}
expect_ok() { ask "$1"; case "$reply" in ok*) ;; *) fail "'$1' gave '$reply'" ;; esac; }
save_and_wait() {  # wait-reload first, so the reload cannot come before the wait
    echo "wait-reload 30" >&"${LIVE[1]}"
    "$@"
    IFS= read -r -t 60 reply <&"${LIVE[0]}" ||
        fail "no reload after $*; stderr: $(tail -5 "$dir/live.err")"
    case "$reply" in ok*) ;; *) fail "reload after $* gave '$reply'" ;; esac
}
expect_colour() {  # shot, "R G B"
    local got
    got=$("$python" "$pixel_tool" "$1" 400 300)
    [ "$got" = "$2" ] || fail "$(basename "$1") is $got, expected $2"
}

expect_ok "shot $dir/good.png"
expect_colour "$dir/good.png" "0 255 0"

# source writer | what the check says about data/pass.frag
cases=(
    "write_crashing|the shader compiler crashed (signal 11)"
    "write_slow|the shader compiler took longer than 3 s"
    "write_hungry|the shader compiler needed more than 1024 MB"
)
for case in "${cases[@]}"; do
    writer="${case%%|*}"
    message="${case#*|}"
    # A source that does not build is a failed reload, named in the reply.
    echo "wait-reload 30" >&"${LIVE[1]}"
    "$writer"
    IFS= read -r -t 60 reply <&"${LIVE[0]}" || fail "no reload after $writer"
    case "$reply" in "error pass did not build, the last good build plays on: data/pass.frag: $message"*) ;;
        *) fail "reload after $writer gave '$reply'" ;; esac
    grep -qF "data/pass.frag: $message" "$dir/live.err" ||
        fail "$writer: stderr does not say '$message': $(tail -5 "$dir/live.err")"
    ask status
    case "$reply" in ok*) ;; *) fail "$writer: status gave '$reply'" ;; esac
    echo "$reply" | grep -qF "\"data/pass.frag: $message\"" ||
        fail "$writer: status does not report '$message': $reply"
    expect_ok "shot $dir/$writer.png"
    cmp -s "$dir/good.png" "$dir/$writer.png" || fail "$writer: the last good shader stopped drawing"
done

# Another slow source (the first one's verdict is kept) while the show plays: a second into
# its 3 s check the session answers with the old revision and a later time.
expect_ok play
field() { echo "$reply" | sed -n "s/.*\"$1\":\([0-9.]*\).*/\1/p"; }
ask status
revision=$(field revision)
played_from=$(field time)
write_nested 3 'c = cos(c * 1.0003 + fragCoord.y);'
sleep 1.2
ask status
[ "$(field revision)" = "$revision" ] ||
    fail "the reload did not wait for the shader check: $reply"
awk -v a="$played_from" -v b="$(field time)" 'BEGIN { exit !(b > a + 0.5) }' ||
    fail "the show did not play on during the shader check ($played_from s, then $(field time) s)"
for _ in $(seq 1 100); do
    ask status
    [ "$(field revision)" != "$revision" ] && break
    sleep 0.2
done
echo "$reply" | grep -qF '"data/pass.frag: the shader compiler took longer than 3 s"' ||
    fail "the check in the background did not report the slow source: $reply"
expect_ok pause

save_and_wait write_colour "0.0, 0.0, 1.0"
ask status
echo "$reply" | grep -q '"problems":\[\]' || fail "problems after a good source: $reply"
expect_ok "shot $dir/fixed.png"
expect_colour "$dir/fixed.png" "0 0 255"

expect_ok "quit"
wait "$LIVE_PID" || fail "lamina live exited with an error"
LIVE_PID=
echo "live shader check cli: ok"
