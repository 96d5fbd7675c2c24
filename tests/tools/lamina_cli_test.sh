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
# A usage error names the command it is about; a missing verb is answered with the verbs (the
# tool's own hidden commands are not among them).
while IFS='|' read -r words expected; do
  # shellcheck disable=SC2086 # the words are meant to split
  if "$lamina" $words 2> err.txt; then echo "lamina $words succeeded" >&2; exit 1; fi
  [ "$(cat err.txt)" = "$expected" ] || { echo "lamina $words: '$(cat err.txt)', not '$expected'" >&2; exit 1; }
done <<'CASES'
|lamina: a command is needed: julia, mesh, script, midi, capture, assets, live, new, import, play, video or cache (lamina --help says what each does)
script|lamina script: a command is needed: compile, decompile, curve, types or timeline (lamina script --help says what each does)
cache|lamina cache: a command is needed: info or clear (lamina cache --help says what each does)
capture|lamina capture: DIR is required (lamina capture --help lists the arguments)
script curve x.demo|lamina script curve: --animator is required (lamina script curve --help lists the arguments)
CASES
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
