#!/bin/sh
# Tests write their fixtures into a temporary folder of their own and remove it: suites that
# write files "in the temporary folder" leave nothing in it, and each test's folder is new.
#
#   temporary_folders_test.sh SUITE FILTER [SUITE FILTER ...]
set -u
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "temporary folders: $*" >&2; exit 1; }
mkdir "$dir/tmp"
while [ $# -ge 2 ]; do
  TMPDIR="$dir/tmp" "$1" --gtest_filter="$2" > "$dir/log" 2>&1 || { tail -20 "$dir/log" >&2; fail "$1 $2 failed"; }
  grep -q '^\[  PASSED  \] [1-9]' "$dir/log" || fail "$1 $2 ran no test"
  left=$(ls -A "$dir/tmp")
  [ -z "$left" ] || fail "$(basename "$1") $2 left in the temporary folder: $(echo "$left" | head -5)"
  shift 2
done
echo "temporary folders: ok"
