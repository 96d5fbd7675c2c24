#!/bin/sh
# lamina cache info and clear: the folder follows XDG_CACHE_HOME (when absolute) or HOME; info
# counts the entries and their bytes; clear removes the entries and the leftovers of unfinished
# writes, and nothing else in the folder.
set -eu
lamina="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "$*" >&2; exit 1; }
export XDG_CACHE_HOME="$dir/xdg"
cache="$dir/xdg/lamina"

"$lamina" cache info > "$dir/out"
grep -qx "folder: $cache" "$dir/out" || fail "info named another folder: $(cat "$dir/out")"
grep -qx "entries: 0" "$dir/out" || fail "a missing folder has entries: $(cat "$dir/out")"

mkdir -p "$cache"
printf '1234' > "$cache/0123456789abcdef0123456789abcdef.lamina-checkpoints"
printf '123456' > "$cache/fedcba9876543210fedcba9876543210.lamina-checkpoints"
printf 'x' > "$cache/.fedcba9876543210fedcba9876543210.lamina-checkpoints.Ab12Cd"  # a write cut short
printf 'keep' > "$cache/notes.txt"
printf 'keep' > "$cache/0123.lamina-checkpoints"  # not named by a key
"$lamina" cache info > "$dir/out"
grep -qx "entries: 2" "$dir/out" || fail "info: $(cat "$dir/out")"
grep -q "^size: 10 bytes" "$dir/out" || fail "info: $(cat "$dir/out")"

"$lamina" cache clear > "$dir/out"
grep -q "^removed 2 entries" "$dir/out" || fail "clear: $(cat "$dir/out")"
[ "$(ls -A "$cache" | sort | tr '\n' ' ')" = "0123.lamina-checkpoints notes.txt " ] ||
  fail "clear left: $(ls -A "$cache")"

# A relative XDG_CACHE_HOME is not used; without it, the folder is under HOME.
HOME="$dir/home" XDG_CACHE_HOME=relative "$lamina" cache info > "$dir/out"
grep -qx "folder: $dir/home/.cache/lamina" "$dir/out" || fail "relative XDG_CACHE_HOME: $(cat "$dir/out")"
# Without either there is no cache: one line, status 1.
status=0
env -u HOME -u XDG_CACHE_HOME "$lamina" cache clear > /dev/null 2> "$dir/err" || status=$?
[ "$status" -eq 1 ] && [ "$(wc -l < "$dir/err")" -eq 1 ] || fail "no folder: status $status, $(cat "$dir/err")"
echo "cache cli: ok"
