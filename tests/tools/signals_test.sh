#!/bin/sh
# SIGINT and SIGTERM never commit a partial output: a capture interrupted while it loads or
# after some frames keeps the old video, contact sheet and frame files byte for byte, leaves no
# temporary file and ends by the signal (130, 143). live ends its session at the next turn of
# its loop instead, as quit does.
#
#   signals_test.sh LAMINA
set -u
lamina="$1"
dir=$(mktemp -d)
# Checkpoints go to a cache of the test's own, neither read from nor left in the user's.
export XDG_CACHE_HOME="$dir/cache"
pid=
trap '[ -n "$pid" ] && kill -KILL "$pid" 2>/dev/null; rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail() { echo "signals: $*" >&2; exit 1; }

cat > show.toml <<'TOML'
[[effect]]
name = "clear"
type = "clear-colour"
[[event]]
name = "background"
effect = "clear"
start = 0.0
duration = 1000.0
layer = 0
colour = [0.1, 0.2, 0.3, 1.0]
TOML
mkdir show data
"$lamina" script compile show.toml -o show/demo.demo || fail "compile failed"

# Polls (up to a minute) until the shell condition $1 holds; $2 names the stage. The polls
# are short so that a stage as brief as a small show's load is caught while it lasts.
await() {
  tries=0
  until eval "$1"; do
    kill -0 "$pid" 2>/dev/null || fail "$2: the command ended first: $(tail -3 err.txt)"
    tries=$((tries + 1))
    [ "$tries" -lt 6000 ] || fail "$2 never came"
    sleep 0.01
  done
}
# Whether the process has handlers for SIGINT (bit 2) and SIGTERM (bit 15) in place, which
# lamina installs first thing, so that the signal reaches the program and not its start.
handlers_installed() {
  caught=$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$pid/status" 2>/dev/null)
  [ -n "$caught" ] && [ $((0x${caught#????????????} & 0x4002)) -eq $((0x4002)) ]
}
started() { [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$lamina")" ] && handlers_installed; }
progress_shown() { grep -q '^capture: ' err.txt; }
frames_written() { [ -e pngs/frame-000005.png ]; }

# stage (the condition awaited before the signal), signal, exit status.
while read -r stage condition signal status; do
  rm -rf pngs && mkdir pngs
  echo "old video" > out.mp4
  echo "old sheet" > sheet.png
  echo "old frame" > pngs/frame-006000.png
  cp out.mp4 old.mp4 && cp sheet.png old-sheet.png && cp pngs/frame-006000.png old-frame.png
  # The last run's output goes first: the shell empties the files only once the new process
  # has started, and a condition must not be met by what the last run wrote.
  rm -f out.txt err.txt
  # 6001 frames at 10 fps: far more than are drawn before the signal.
  # SIGINT as a terminal leaves it, not ignored as a shell leaves it for a job in the background.
  env --default-signal=INT,TERM "$lamina" capture show --to 600 --fps 10 --size 64x48 -o out.mp4 --sheet sheet.png \
    --png-dir pngs > out.txt 2> err.txt &
  pid=$!
  await "$condition" "$stage"
  kill "-$signal" "$pid"
  wait "$pid"
  got=$?
  pid=
  [ "$got" -eq "$status" ] || fail "$stage, SIG$signal: exit $got, not $status; $(tail -3 err.txt)"
  cmp -s out.mp4 old.mp4 || fail "$stage, SIG$signal: the old video was replaced"
  cmp -s sheet.png old-sheet.png || fail "$stage, SIG$signal: the old contact sheet was replaced"
  cmp -s pngs/frame-006000.png old-frame.png || fail "$stage, SIG$signal: a frame not drawn was replaced"
  leftover=$(find . -name '.*.??????' | head -1)
  [ -z "$leftover" ] || fail "$stage, SIG$signal: a temporary file was left: $leftover"
  # Once the capture has begun, the last line says why it stopped (while loading, the signal
  # may come before the command has begun).
  if [ "$stage" != load ]; then
    [ "$(tail -1 err.txt)" = "lamina capture: interrupted" ] ||
      fail "$stage, SIG$signal: the last line is not the interruption: $(tail -2 err.txt)"
  fi
done <<'CASES'
load started INT 130
load started TERM 143
first-frame progress_shown INT 130
frames frames_written TERM 143
frames frames_written INT 130
CASES

# live: the signal ends the session at the next turn, which exits as quit does.
mkfifo in
for signal in INT TERM; do
  rm -f out.txt err.txt
  "$lamina" live show.toml --headless --no-audio --no-cache < in > out.txt 2> err.txt &
  pid=$!
  exec 3> in
  echo status >&3
  await "grep -q '^ok ' out.txt" "live's first reply"
  kill "-$signal" "$pid"
  wait "$pid"
  got=$?
  pid=
  exec 3>&-
  [ "$got" -eq 0 ] || fail "live, SIG$signal: exit $got, not the session's end; $(tail -3 err.txt)"
done
echo "signals: ok"
