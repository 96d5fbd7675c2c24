#!/usr/bin/env bash
# docs/authoring.md cannot rot: its effect-type table is what `lamina script types --markdown`
# prints, and every ```sh block runs, in order, in one fresh folder, without meeting a missing
# file, with the build's lamina first on PATH. Each block gets "quit" on stdin and SDL's offscreen video and dummy audio, so
# `lamina live` with a window starts, loads the show and quits. A failing block is reported
# with the failing command, its line in the guide and the block's output.
#
#   guide_test.sh LAMINA GUIDE.md
set -uo pipefail
lamina="$1"
guide="$2"
dir=$(mktemp -d)
# Checkpoints go to a cache of the test's own, neither read from nor left in the user's.
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"' EXIT

begin='<!-- effect types: begin -->'
end='<!-- effect types: end -->'
sed -n "/^$begin\$/,/^$end\$/p" "$guide" | sed '1d;$d' > "$dir/table.md"
"$lamina" script types --markdown > "$dir/types.md" || { echo "guide: lamina script types failed" >&2; exit 1; }
if ! diff -u "$dir/table.md" "$dir/types.md" > "$dir/table.diff"; then
    echo "guide: the effect-type table in $guide differs from 'lamina script types --markdown'" >&2
    echo "       (scripts/refresh-authoring-types.sh rewrites it):" >&2
    cat "$dir/table.diff" >&2
    exit 1
fi

# Each block becomes a script whose ERR trap names the failing command and its line in the guide.
mkdir "$dir/blocks" "$dir/work"
awk -v out="$dir/blocks" '
    /^```sh[ \t]*$/ { n++; file = sprintf("%s/%03d.sh", out, n); inblock = 1
                      printf "set -eE -o pipefail\n" > file
                      printf "trap '\''echo \"guide line $((LINENO + %d)): failed: $BASH_COMMAND\" >&2'\'' ERR\n", NR - 2 > file
                      next }
    /^```/ && inblock { inblock = 0; close(file); next }
    inblock { print > file }
' "$guide"
blocks=$(ls "$dir/blocks")
[ -n "$blocks" ] || { echo "guide: no sh blocks in $guide" >&2; exit 1; }

export PATH="$(cd "$(dirname "$lamina")" && pwd):$PATH"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
count=0
for block in $blocks; do
    if ! (cd "$dir/work" && echo quit | bash "$dir/blocks/$block" > "$dir/output" 2>&1); then
        echo "guide: block $block of $guide failed:" >&2
        grep "^guide line" "$dir/output" | tail -1 >&2
        echo "--- its output (last 40 lines):" >&2
        grep -v "^guide line" "$dir/output" | tail -40 >&2
        exit 1
    fi
    # The guide names every file its show reads: no run meets a missing one.
    if grep -q ": cannot open (" "$dir/output"; then
        echo "guide: block $block of $guide met a missing file:" >&2
        grep ": cannot open (" "$dir/output" | head -5 >&2
        exit 1
    fi
    count=$((count + 1))
done
echo "guide: the table and $count blocks: ok"
