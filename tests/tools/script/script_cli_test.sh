#!/bin/sh
# lamina script on the command line: compile, decompile, compile again gives the same bytes;
# curve prints CSV and draws a PNG; bad input and unreadable files exit non-zero with a message
# on stderr.
set -eu
lamina="$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat > "$dir/show.toml" <<'TOML'
time_offset = 0.5
[[effect]]
name = "overlay"
type = "pulse"
text = ["Unused=1"]
[[event]]
name = "pulse"
effect = "overlay"
start = 1.0
duration = 4.0
layer = 14
colour = [1.0, 0.5, 0.0]
alpha = 0.8
exponent = 2.0
[[animator]]
event = "pulse"
param = "alpha"
base = 1.0
scale = 0.5
[animator.curve]
mode = 2
edge = 0.0
keys = [[0.0, 0.0], [2.0, 1.0], [4.0, 0.0], [-1.0, 0.0]]
TOML
"$lamina" script compile "$dir/show.toml" -o "$dir/a.demo"
"$lamina" script decompile "$dir/a.demo" > "$dir/b.toml"
"$lamina" script compile "$dir/b.toml" -o "$dir/b.demo"
cmp "$dir/a.demo" "$dir/b.demo"
"$lamina" script curve "$dir/a.demo" --animator 0 --from 0 --to 4 --step 1 --png "$dir/c.png" > "$dir/c.csv"
test "$(head -n 1 "$dir/c.csv")" = "time,value"
test "$(sed -n 4p "$dir/c.csv")" = "2,0.5"
test -s "$dir/c.png"
# Times and values are written as people write them, not as "0.100000001".
"$lamina" script curve "$dir/a.demo" --animator 0 --from 0 --to 0.3 --step 0.1 > "$dir/d.csv"
test "$(cut -d, -f1 "$dir/d.csv" | tr '\n' ' ')" = "time 0 0.1 0.2 0.3 "
test "$(sed -n 3p "$dir/d.csv")" = "0.1,0.0261875"
if "$lamina" script curve "$dir/a.demo" --animator 1 2> "$dir/err"; then exit 1; fi
grep -q "animator" "$dir/err"
# Files that cannot be read are named, with the reason.
if "$lamina" script compile "$dir/missing.toml" -o "$dir/m.demo" 2> "$dir/err"; then exit 1; fi
grep -q "missing.toml: cannot open (No such file or directory)" "$dir/err"
if "$lamina" script decompile "$dir" 2> "$dir/err"; then exit 1; fi
grep -q "cannot read" "$dir/err"
# A text script given where a demo file belongs is recognised as text, by decompile and curve
# alike; a binary file of another version is still refused by its version.
for verb in decompile "curve --animator 0"; do
    if "$lamina" script $verb "$dir/show.toml" 2> "$dir/err"; then exit 1; fi
    grep -q "show.toml: a text file (a TOML script?), not a compiled demo file; compile it first: lamina script compile" "$dir/err"
done
printf '\007\000\000\000' > "$dir/v7.demo"
if "$lamina" script decompile "$dir/v7.demo" 2> "$dir/err"; then exit 1; fi
grep -q "v7.demo: version 7, expected 3" "$dir/err"
echo "round trip and curve ok"
