#!/usr/bin/env bash
# Rewrites the effect-type table in docs/authoring.md (between its "effect types" marker
# comments) with what `lamina script types --markdown` prints; the authoring_guide test checks
# they agree.
#
#   scripts/refresh-authoring-types.sh [LAMINA]     (default: build/tools/lamina/lamina)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
lamina="${1:-$root/build/tools/lamina/lamina}"
guide="$root/docs/authoring.md"
table=$(mktemp)
trap 'rm -f "$table" "$guide.new"' EXIT
"$lamina" script types --markdown > "$table"
grep -qx '<!-- effect types: begin -->' "$guide" && grep -qx '<!-- effect types: end -->' "$guide" ||
    { echo "refresh-authoring-types: the marker comments are missing from $guide" >&2; exit 1; }
awk -v table="$table" '
    $0 == "<!-- effect types: begin -->" { print; while ((getline line < table) > 0) print line; skip = 1; next }
    $0 == "<!-- effect types: end -->" { skip = 0 }
    !skip { print }
' "$guide" > "$guide.new"
if cmp -s "$guide" "$guide.new"; then echo "docs/authoring.md: the table is current"; exit 0; fi
mv "$guide.new" "$guide"
echo "docs/authoring.md: the table is refreshed"
