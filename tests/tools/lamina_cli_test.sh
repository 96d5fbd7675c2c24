#!/bin/sh
# The lamina tool itself: --version prints the project's version, an unknown command or verb is
# named in one error line and fails, no command at all fails, and usage errors exit with status 2.
set -eu
lamina="$1"
version="$2"
out=$("$lamina" --version)
case "$out" in "lamina $version"*) ;; *) echo "--version printed '$out'" >&2; exit 1 ;; esac

for words in "nonsense" "script typez" "mesh nonsense"; do
  # shellcheck disable=SC2086 # the words are meant to split
  if "$lamina" $words 2> err.txt; then echo "lamina $words succeeded" >&2; exit 1; fi
  [ "$(wc -l < err.txt)" -eq 1 ] || { echo "lamina $words: expected one error line:" >&2; cat err.txt >&2; exit 1; }
  grep -q "unknown command '${words##* }'" err.txt || { cat err.txt >&2; exit 1; }
done
rm -f err.txt

if "$lamina" > /dev/null 2>&1; then echo "no command succeeded" >&2; exit 1; fi
# Usage errors, whether the parser or the command finds them, exit 2 (lamina(1), EXIT STATUS).
for args in "nonsense" "script typez" "" "script compile" "script compile a.toml -o" "play a b" \
            "capture . --fps 0" "julia --constant 1,2" "play --no-such-option" "capture . --part 3/2" \
            "video join"; do
  status=0
  # shellcheck disable=SC2086 # the words of each case are meant to split
  "$lamina" $args > /dev/null 2>&1 || status=$?
  [ "$status" -eq 2 ] || { echo "lamina $args: exit status $status, expected 2" >&2; exit 1; }
done
"$lamina" --help > /dev/null || { echo "lamina --help failed" >&2; exit 1; }
echo "lamina cli: ok"
