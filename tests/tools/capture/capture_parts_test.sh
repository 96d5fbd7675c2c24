#!/bin/sh
# lamina capture --from and --part on the starter show, whose frames depend on the frames before
# them: every run's frames equal the same frames of one capture from 0, byte for byte, and the
# parts of a range together are that range. Bad parts are refused.
set -eu
lamina="$1"
dir=$(mktemp -d)
# Checkpoints go to a cache of the test's own, neither read from nor left in the user's.
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"' EXIT
"$lamina" new "$dir/show" >/dev/null 2>&1
capture() { "$lamina" capture "$dir/show" --fps 20 --size 160x120 --no-progress "$@" >/dev/null 2>&1; }
capture --to 7.5 --png-dir "$dir/whole"
test "$(ls "$dir/whole" | wc -l)" -eq 151

# Each line: the run's options, then the first frame of the whole capture its files are numbered
# from (frame-000000 is that frame of the capture from 0).
while read -r name first options; do
    rm -rf "$dir/run"
    for run in $options; do capture $(echo "$run" | tr , ' ') --png-dir "$dir/run"; done
    count=0
    for f in "$dir"/run/*.png; do
        n=$(basename "$f" .png | sed 's/^frame-0*//')
        want=$(printf 'frame-%06d.png' $((${n:-0} + first)))
        cmp "$f" "$dir/whole/$want" || { echo "$name: $(basename "$f") differs from $want"; exit 1; }
        count=$((count + 1))
    done
    test "$count" -eq $((151 - first)) || { echo "$name: $count frames"; exit 1; }
done <<'CASES'
from-on-grid 138 --from,6.9,--to,7.5
from-between-frames 138 --from,6.86,--to,7.5
parts-of-all 0 --to,7.5,--part,1/3 --to,7.5,--part,2/3 --to,7.5,--part,3/3
parts-of-a-range 120 --from,6,--to,7.5,--part,2/2 --from,6,--to,7.5,--part,1/2
CASES

for bad in 0/2 3/2 2 1/0 a/b 1/2x; do
    if "$lamina" capture "$dir/show" --to 1 --part "$bad" 2>"$dir/err"; then
        echo "--part $bad was accepted"; exit 1
    fi
    grep -q "K/N" "$dir/err"
done
if "$lamina" capture "$dir/show" --to 0.1 --fps 10 --part 1/3 --no-progress 2>"$dir/err"; then
    echo "an empty part was accepted"; exit 1
fi
grep -q "has no frames" "$dir/err"
