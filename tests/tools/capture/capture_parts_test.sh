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

# lamina video join takes the parts of one capture of the show it is given, and writes over
# none of them. Each line: the case, what must be in the refusal, the parts, then --show.
cp -r "$dir/show" "$dir/other"
sed 's/^duration = 219.0/duration = 218.0/' "$dir/show/show.toml" >"$dir/other/show.toml"
"$lamina" script compile "$dir/other/show.toml" -o "$dir/other/demo.demo" >/dev/null 2>&1
if cmp -s "$dir/show/demo.demo" "$dir/other/demo.demo"; then echo "the other show is the same"; exit 1; fi
part() { "$lamina" capture "$1" --fps 10 --size 64x48 --no-progress --to "$2" --part "$3" -o "$dir/$4.mp4" >/dev/null 2>&1; }
part "$dir/show" 1 1/2 a1; part "$dir/show" 1 2/2 a2
part "$dir/show" 2 2/2 range2; part "$dir/other" 1 2/2 other2
"$lamina" video join "$dir/a2.mp4" "$dir/a1.mp4" --show "$dir/show" -o "$dir/joined.mp4" >/dev/null 2>&1
while read -r name want parts show; do
    set -- $(echo "$parts" | tr , ' ')
    out="$dir/out.mp4"
    [ "$name" = output-is-a-part ] && out="$dir/./a2.mp4"
    before=$(cksum <"$dir/a2.mp4")
    if "$lamina" video join $(for p; do echo "$dir/$p.mp4"; done) --show "$dir/$show" -o "$out" 2>"$dir/err"; then
        echo "join $name was accepted"; exit 1
    fi
    grep -q "$want" "$dir/err" || { echo "join $name: $(cat "$dir/err")"; exit 1; }
    test "$(cksum <"$dir/a2.mp4")" = "$before"
done <<'CASES'
another-show another.show a1,other2 show
another-range different.captures a1,range2 show
show-not-theirs another.show.than a1,a2 other
output-is-a-part is.one.of.the.parts a1,a2 show
CASES
