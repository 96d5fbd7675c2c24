#!/bin/sh
# Runs a player in a real X11 window (Xvfb) on a tiny show, as a user would: it passes the
# 33-second loading screen, starts playback, and Escape ends it with exit code 0.
set -eu
player="$1"
make_show="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$make_show" "$dir"
cd "$dir"
export SDL_AUDIODRIVER=dummy
xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  "$0" > player.log 2>&1 &
  pid=$!
  # Loading screen and hold take 33 s; the fade and the first frames of playback follow.
  sleep 37
  if ! kill -0 $pid 2>/dev/null; then echo "player ended early"; cat player.log; exit 1; fi
  window=$(xdotool search --sync --name "^QORA$" | head -n 1)
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key --window "$window" Escape
  for i in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
  if kill -0 $pid 2>/dev/null; then echo "player did not stop on Escape"; kill $pid; exit 1; fi
  wait $pid
' "$player"
if [ -s player.log ]; then echo "player messages:"; cat player.log; exit 1; fi
echo "player smoke: ok"
