#!/bin/sh
# The lamina tool itself: --version prints the project's version, an unknown command is named in
# one error line and fails, and no command at all fails.
set -eu
lamina="$1"
version="$2"
out=$("$lamina" --version)
case "$out" in "lamina $version"*) ;; *) echo "--version printed '$out'" >&2; exit 1 ;; esac

if "$lamina" nonsense 2> err.txt; then echo "an unknown command succeeded" >&2; exit 1; fi
[ "$(wc -l < err.txt)" -eq 1 ] || { echo "expected one error line:" >&2; cat err.txt >&2; exit 1; }
grep -q "unknown command 'nonsense'" err.txt || { cat err.txt >&2; exit 1; }
rm -f err.txt

if "$lamina" > /dev/null 2>&1; then echo "no command succeeded" >&2; exit 1; fi
echo "lamina cli: ok"
