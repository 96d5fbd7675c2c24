#!/bin/sh
# The generated lamina(1) has a section for every command the tool lists and a subsection for
# every verb, and all three pages render without a warning from man.
set -eu
lamina="$1"
man_dir="$2"
page="$man_dir/lamina.1"
fail() { echo "$*" >&2; exit 1; }

# The names under "Subcommands:" in a help text.
subcommands() {
  "$lamina" "$@" --help | awk '/^Subcommands:/ { on = 1; next } on && /^$/ { exit }
                               on && /^  [a-z]/ { print $1 }'
}
nouns=$(subcommands)
[ -n "$nouns" ] || fail "lamina --help lists no commands"
for noun in $nouns; do
  title=$(echo "lamina $noun" | tr a-z A-Z)
  grep -qx ".SH \"$title\"" "$page" || fail "lamina.1 has no section $title"
  for verb in $(subcommands "$noun"); do
    grep -qxF ".SS \"lamina $noun $verb\"" "$page" || fail "lamina.1 has no subsection lamina $noun $verb"
  done
done
grep -qx '.SH "EXIT STATUS"' "$page" || fail "lamina.1 has no EXIT STATUS section"

# The sections made from the tool's tables are in the page, every entry of them: live's
# commands and keys, the script's keys and every effect type.
for title in "LIVE COMMANDS" "LIVE KEYS" "SCRIPT FILES" "EFFECT TYPES"; do
  grep -qx ".SH \"$title\"" "$page" || fail "lamina.1 has no section $title"
done
"$lamina" manual-sections > sections.h2m || fail "lamina manual-sections failed"
entries=$(grep -c '^\.B "' sections.h2m)
[ "$entries" -gt 100 ] || fail "manual-sections made only $entries entries"
grep '^\.B "' sections.h2m | while IFS= read -r entry; do
  grep -qxF -- "$entry" "$page" || fail "lamina.1 lacks the entry $entry"
done
for type in $("$lamina" script types | cut -f1); do
  grep -qF -- ".B \"$(echo "$type" | sed 's/-/\\-/g') (" "$page" || fail "lamina.1 lacks the effect type $type"
done
for name in 'seek T' 'wait\-reload [S]' 'Escape' 'text_hex' 'curve' 'shot PATH'; do
  grep -qxF ".B \"$name\"" "$page" || fail "lamina.1 lacks $name"
done
if grep -qF '{false}' "$page"; then fail "lamina.1 shows a parser artifact"; fi
rm -f sections.h2m

for file in "$page" "$man_dir/demo_windowed.6" "$man_dir/demo_fullscreen.6"; do
  MANWIDTH=80 man --warnings -l "$file" > rendered.txt 2> warnings.txt || fail "man -l $file failed"
  [ ! -s warnings.txt ] || { cat warnings.txt >&2; fail "man -l $file warned"; }
  [ -s rendered.txt ] || fail "man -l $file printed nothing"
done
grep -q "demo.demo" rendered.txt && grep -q "Escape" rendered.txt || fail "demo_fullscreen(6) lacks its files or keys"
rm -f rendered.txt warnings.txt
echo "lamina man page: ok"
