#!/usr/bin/env bash
# How long a saved shader takes to reach the screen in `lamina live --headless`.
#
#   shader_reload_bench.sh LAMINA [COUNT [LIVE OPTION...]]
#
# Options after COUNT go to `lamina live`: --no-shader-check against the default measures
# what the shader check adds to a reload.
# A show of one full-screen `shader` pass (Shadertoy form) is played paused in a temporary
# folder. Each round sends `wait-reload`, rewrites the pass's GLSL file with another colour,
# and times, from the write (bash's $EPOCHREALTIME, no fork):
#   reload  until the wait-reload reply: the change noticed, the show recompiled, the effect
#           built anew and the frame drawn again;
#   shot    until the reply to the `shot` sent after it: that frame also written as a PNG;
#   own     the reload's own time, as `status` gives it afterwards: the TOML compiled, the
#           effect built, the frame drawn.
# Prints each round and then the median, minimum and maximum of each in milliseconds (COUNT
# rounds, default 10). The reload time includes live's wait for the file
# to stay unchanged (debounceSeconds in tools/lamina/live/live_session.cpp) and the idle
# sleep of its loop (tick() in the same file); live learns of the change from inotify.
set -euo pipefail
lamina="$1"
count="${2:-10}"
shift $(( $# >= 2 ? 2 : $# ))
dir=$(mktemp -d)
trap 'rm -rf "$dir"; [ -n "${LIVE_PID:-}" ] && kill "$LIVE_PID" 2>/dev/null || true' EXIT
mkdir -p "$dir/data"

cat > "$dir/show.toml" <<'EOF'
[[effect]]
name = "pass"
type = "shader"
text = ["Fragment=data/pass.frag"]

[[event]]
effect = "pass"
start = 0.0
duration = 60.0
layer = 1
EOF

write_pass() {  # a flat colour whose red is $1 / 100
    printf '%s\n' 'void mainImage(out vec4 fragColor, in vec2 fragCoord) {' \
        "    fragColor = vec4($1.0 / 100.0, fragCoord.x / iResolution.x, 0.5, 1.0);" '}' \
        > "$dir/data/pass.frag"
}
write_pass 0

fail() { echo "shader reload bench: $*" >&2; exit 1; }
coproc LIVE { "$lamina" live "$dir/show.toml" --headless --paused --at 1 "$@" 2> "$dir/live.err"; }
send() { echo "$1" >&"${LIVE[1]}"; }
answer() {  # reads one reply into $reply
    IFS= read -r -t 60 reply <&"${LIVE[0]}" || fail "no reply; stderr: $(tail -5 "$dir/live.err")"
}
ms_since() { echo "$(( (${EPOCHREALTIME/./} - ${1/./}) / 1000 ))"; }

send status
answer
case "$reply" in ok*) ;; *) fail "status gave '$reply'" ;; esac

reloads=()
shots=()
owns=()
for i in $(seq 1 "$count"); do
    send "wait-reload 10"
    start=$EPOCHREALTIME
    write_pass "$i"
    answer
    reload_ms=$(ms_since "$start")
    case "$reply" in "ok reloaded"*) ;; *) fail "round $i: wait-reload gave '$reply'" ;; esac
    send "shot $dir/frame.png"
    answer
    shot_ms=$(ms_since "$start")
    case "$reply" in ok*) ;; *) fail "round $i: shot gave '$reply'" ;; esac
    send status
    answer
    own_ms=$(echo "$reply" | sed -n 's/.*"reload":{[^}]*"ms":\([0-9]*\).*/\1/p')
    [ -n "$own_ms" ] || fail "round $i: no reload in '$reply'"
    echo "round $i: reload ${reload_ms} ms, shot ${shot_ms} ms, own ${own_ms} ms"
    reloads+=("$reload_ms")
    shots+=("$shot_ms")
    owns+=("$own_ms")
done
send quit
answer
wait "$LIVE_PID" || fail "lamina live exited with an error"
LIVE_PID=

summary() {  # label, then the values
    local label="$1"
    shift
    printf '%s\n' "$@" | sort -n | awk -v label="$label" '
        { v[NR] = $1 }
        END { m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%s: median %s ms, min %s ms, max %s ms over %d rounds\n",
                     label, m, v[1], v[NR], NR }'
}
summary "file saved -> new frame drawn (wait-reload reply)" "${reloads[@]}"
summary "file saved -> new frame written (shot reply)" "${shots[@]}"
summary "the reload itself (status reload.ms)" "${owns[@]}"
