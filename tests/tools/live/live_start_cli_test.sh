#!/usr/bin/env bash
# lamina live as a new user starts it: without a display it says so and names --headless and
# --studio; a script that does not compile starts anyway, says why in status, and plays from
# the first save that compiles; without a sound output it says so and plays on.
#
#   live_start_cli_test.sh LAMINA
set -euo pipefail
lamina="$1"
dir=$(mktemp -d)
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"; [ -n "${LIVE_PID:-}" ] && kill "$LIVE_PID" 2>/dev/null || true' EXIT
fail() { echo "live start cli: $*" >&2; exit 1; }
mkdir -p "$dir/data"
show() {  # a fade on the given layer
    cat > "$dir/show.toml" <<TOML
[[effect]]
name = "fade"
type = "fade"
[[event]]
effect = "fade"
start = 0
duration = 30
layer = $1
alpha = 1.0
TOML
}
show 3

# No display: SDL falling back past X11 to a driver without one, or no driver that starts
# (X11 alone without DISPLAY). A list keeps SDL from probing the machine's own devices.
for driver in x11,offscreen x11,dummy x11; do
    if env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=$driver "$lamina" live "$dir/show.toml" < /dev/null 2> "$dir/err"; then
        fail "started a window with the $driver driver"
    fi
    grep -q "lamina live: no display to open a window on; run it with --headless (commands on stdin), and add --studio" "$dir/err" ||
        fail "no word of the missing display ($driver): $(cat "$dir/err")"
done

# A script that does not compile: the session starts, status says why, a save that compiles plays.
show 16
coproc LIVE { "$lamina" live "$dir/show.toml" --headless --paused 2> "$dir/live.err"; }
ask() {
    echo "$1" >&"${LIVE[1]}"
    IFS= read -r -t 60 reply <&"${LIVE[0]}" || fail "no reply to '$1'; stderr: $(tail -5 "$dir/live.err")"
}
ask status
case "$reply" in
    *'"reload":{"ok":false,"message":"'*"show.toml:8: key 'layer': must be from 0 to 15"*'"revision":0'*) ;;
    *) fail "status of a script that does not compile: $reply" ;;
esac
grep -q "the show does not compile; it plays once a save compiles" "$dir/live.err" || fail "stderr: $(cat "$dir/live.err")"
# The wait goes first, so the reload cannot come before it.
echo wait-reload >&"${LIVE[1]}"
show 3
IFS= read -r -t 60 reply <&"${LIVE[0]}" || fail "no reply to wait-reload; stderr: $(tail -5 "$dir/live.err")"
case "$reply" in ok*) ;; *) fail "the save that compiles gave '$reply'" ;; esac
ask status
case "$reply" in *'"reload":{"ok":true'*'"revision":1'*) ;; *) fail "status after the save that compiles: $reply" ;; esac
# Times as people write them: the frame at 12 s is at 12, a loop at 2.1..4.3 is there.
ask pause
ask "seek 12"
ask status
case "$reply" in *'"time":12,'*'"end":30,'*) ;; *) fail "numbers in status: $reply" ;; esac
ask "loop 2.1 4.3"
ask status
case "$reply" in *'"loop":[2.1,4.3]'*'"loop_range":[2.1,4.3]'*) ;; *) fail "the loop in status: $reply" ;; esac
ask quit
wait "$LIVE_PID" || fail "the session did not end cleanly"
LIVE_PID=
# No sound output: a session with a window says so in its own line and plays on; --no-audio
# does not try and says nothing of it.
cat > "$dir/sound.toml" <<'TOML'
[[effect]]
name = "music"
type = "sound-file"
text = ["Sound file=data/none.ogg"]
[[event]]
effect = "music"
start = 0
duration = 5
layer = 0
TOML
echo quit | SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=none-such "$lamina" live "$dir/sound.toml" --no-cache \
    > "$dir/out" 2> "$dir/err" || fail "a session without sound output failed: $(cat "$dir/err")"
grep -q "^lamina live: no audio driver could be started (.*): playing without sound" "$dir/err" ||
    fail "no word of the missing sound output: $(cat "$dir/err")"
echo quit | SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=none-such "$lamina" live "$dir/sound.toml" --no-cache --no-audio \
    > "$dir/out" 2> "$dir/err" || fail "a session with --no-audio failed: $(cat "$dir/err")"
if grep -q "playing without sound" "$dir/err"; then fail "--no-audio still tried the output: $(cat "$dir/err")"; fi
echo "live start ok"
