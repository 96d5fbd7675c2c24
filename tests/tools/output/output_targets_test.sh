#!/bin/sh
# What is at an output's path decides how lamina writes it, through the command line: a FIFO is
# streamed into (here read by cat), a link is written through and stays a link, a copy of
# /dev/null stays a device, a video refuses a FIFO, and a folder or a socket is refused in one
# line. Every node is made in a folder of the test's own.
set -u
lamina="$1"
show="$2"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail() { echo "output targets: $*" >&2; exit 1; }

printf '[[effect]]\nname = "f"\ntype = "fade"\n' > good.toml
"$lamina" script compile good.toml -o expected.demo || fail "compile failed"

# A FIFO: cat reads what the compile writes, and the FIFO is still a FIFO.
mkfifo pipe
cat pipe > streamed.demo &
reader=$!
"$lamina" script compile good.toml -o pipe || fail "compile into a FIFO failed"
wait "$reader"
cmp -s streamed.demo expected.demo || fail "the FIFO's reader did not get the file"
[ -p pipe ] || fail "the FIFO was replaced"

# A link: the file it points to is replaced, the link stays.
echo old > real.demo
ln -s real.demo link.demo
"$lamina" script compile good.toml -o link.demo || fail "compile through a link failed"
[ -L link.demo ] && [ "$(readlink link.demo)" = real.demo ] || fail "the link was replaced"
cmp -s real.demo expected.demo || fail "the link's file does not hold the output"

# A copy of /dev/null (made only where mknod works): written into, still a device.
if mknod null c 1 3 2> /dev/null; then
  "$lamina" script compile good.toml -o null || fail "compile into a character device failed"
  [ -c null ] || fail "the character device was replaced"
fi

# Refusals: one line naming what is there, the thing left as it was.
mkdir folder
if "$lamina" script compile good.toml -o folder 2> err.txt; then fail "wrote over a folder"; fi
grep -q "folder: is a folder" err.txt || fail "folder: $(cat err.txt)"
if python3 -c 'import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' sock 2> /dev/null; then
  if "$lamina" script compile good.toml -o sock 2> err.txt; then fail "wrote over a socket"; fi
  grep -q "sock: is a socket" err.txt || fail "socket: $(cat err.txt)"
  [ -S sock ] || fail "the socket was replaced"
fi
mkfifo video.mp4
if "$lamina" capture "$show" --to 0.1 -o video.mp4 --no-progress 2> err.txt; then fail "captured into a FIFO"; fi
grep -q "video.mp4: is a FIFO; a video is written to a regular file" err.txt || fail "video: $(cat err.txt)"
[ -p video.mp4 ] || fail "the video's FIFO was replaced"
leftovers=$(find . -name '.*.??????' | head -1)
[ -z "$leftovers" ] || fail "a temporary file was left: $leftovers"
echo "output targets: ok"
