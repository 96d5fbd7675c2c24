#!/bin/sh
# Every --help of the tool, the top level and each command and verb, reads without the argument
# parser's own notation: no flag values in braces, no validator wording after a type, no
# REQUIRED after a positional; a range appears in words in the option's description.
set -eu
lamina="$1"
fail() { echo "lamina help: $*" >&2; exit 1; }
subcommands() {
  "$lamina" "$@" --help | awk '/^Subcommands:/ { on = 1; next } on && /^$/ { exit }
                               on && /^  [a-z]/ { print $1 }'
}
check() {
  text=$("$lamina" "$@" --help) || fail "lamina $* --help failed"
  for artifact in '{false}' '{true}' ':INT' ':UINT' ':FLOAT' ':NUMBER' ' in [' 'TEXT REQUIRED' 'NUMBER from'; do
    if printf '%s\n' "$text" | grep -qF -- "$artifact"; then
      fail "lamina $* --help shows '$artifact': $(printf '%s\n' "$text" | grep -F -- "$artifact" | head -1)"
    fi
  done
  checked=$((checked + 1))
}
checked=0
check
for noun in $(subcommands); do
  check "$noun"
  for verb in $(subcommands "$noun"); do check "$noun" "$verb"; done
done
[ "$checked" -gt 15 ] || fail "only $checked help texts"
# The ranges are still there, in words.
"$lamina" capture --help | grep -q -- '--fps INT .*(default 60; 1 to 1000)' || fail "capture --fps lost its range"
"$lamina" live --help | grep -q -- '--speed FLOAT .*0.25 to 4' || fail "live --speed lost its range"
echo "lamina help: $checked texts ok"
