#!/bin/sh
# Outputs are written whole or not at all: a failed run leaves the old file as it was and no
# temporary file beside it, Ctrl-C during a capture too; bad command lines give one line and a
# non-zero exit.
set -u
lamina="$1"
show="$2"
dir=$(mktemp -d)
# Checkpoints go to a cache of the test's own, neither read from nor left in the user's.
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail() { echo "outputs: $*" >&2; exit 1; }

# Runs lamina with the given words; it must fail with exactly one line on stderr.
fails_in_one_line() {
  if "$lamina" "$@" > out.txt 2> err.txt; then fail "lamina $* succeeded"; fi
  [ "$(wc -l < err.txt)" -eq 1 ] || { cat err.txt >&2; fail "lamina $*: expected one line on stderr"; }
}
# No temporary file may be left in the folder.
no_leftovers() {
  leftovers=$(find . -maxdepth 2 -name '.*.??????' | head -1)
  [ -z "$leftovers" ] || fail "a temporary file was left: $leftovers"
}

printf '[[effect]]\nname = "f"\ntype = "fade"\n' > good.toml
printf '[[effect]]\nname = "f"\ntype = "no-such-type"\n' > bad.toml
mkdir folder
"$lamina" script compile good.toml -o show.demo || fail "compile failed"
cp show.demo before.demo

# A script that does not compile leaves the old output as it was.
fails_in_one_line script compile bad.toml -o show.demo
cmp -s show.demo before.demo || fail "a failed compile changed the old file"
no_leftovers

# Bad command lines.
fails_in_one_line script compile missing.toml -o x.demo
fails_in_one_line script compile folder -o x.demo
fails_in_one_line script compile good.toml -o folder
fails_in_one_line script compile good.toml -o no-such-folder/x.demo
fails_in_one_line script decompile show.demo -o no-such-folder/x.toml
fails_in_one_line mesh import missing.obj -o x.ebr
fails_in_one_line julia --constant -0.2,0.6,0.2,0.2 -o no-such-folder/x.ebr
fails_in_one_line capture missing-show --to 1 -o x.mp4
fails_in_one_line capture "$show" --to 1 -o no-such-folder/x.mp4
fails_in_one_line capture "$show" --to 1 -o folder
fails_in_one_line assets /proc/no-such-folder --only textures
[ ! -e x.demo ] && [ ! -e x.ebr ] && [ ! -e x.mp4 ] || fail "a failed run left an output"
no_leftovers

# A good compile replaces the file whole.
printf '[[effect]]\nname = "g"\ntype = "fade"\n[[effect]]\nname = "h"\ntype = "fade"\n' > two.toml
"$lamina" script compile two.toml -o show.demo || fail "second compile failed"
cmp -s show.demo before.demo && fail "a good compile left the old file"

# Ctrl-C in the middle of a capture leaves the old video and no temporary file.
echo "old video" > show.mp4
"$lamina" capture "$show" --fps 10 --to 60 -o show.mp4 --no-progress > capture.txt 2>&1 &
pid=$!
waited=0
while [ -z "$(find . -maxdepth 1 -name '.show.mp4.*' | head -1)" ] && [ "$waited" -lt 600 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
[ "$waited" -lt 600 ] || { kill "$pid"; fail "capture never opened its temporary file"; }
sleep 2
kill -INT "$pid"
wait "$pid" && fail "an interrupted capture exited 0"
[ "$(cat show.mp4)" = "old video" ] || fail "an interrupted capture replaced the old video"
no_leftovers
echo "outputs: ok"
