#!/bin/sh
# lamina capture on the command line: two captures of a show with random values give the same
# frames byte for byte; bad input exits non-zero with a message.
set -eu
lamina="$1"
dir=$(mktemp -d)
# Checkpoints go to a cache of the test's own, neither read from nor left in the user's.
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"' EXIT
cat > "$dir/show.toml" <<'TOML'
[[effect]]
name = "clear"
type = "clear-colour"
[[effect]]
name = "flash"
type = "pulse"
[[event]]
name = "background"
effect = "clear"
start = -1.0
duration = 10.0
layer = 0
colour = [0.1, 0.2, 0.3, 1.0]
[[event]]
name = "flash"
effect = "flash"
start = 0.0
duration = 2.0
layer = 1
colour = [1.0, 0.5, 0.0]
alpha = 0.8
exponent = 1.0
[[animator]]
event = "background"
param = "colour[2]"
base = 0.0
scale = 1.0
random = { mode = 1, min = 0.0, max = 1.0 }
TOML
mkdir "$dir/show"
"$lamina" script compile "$dir/show.toml" -o "$dir/show/demo.demo"
"$lamina" capture "$dir/show" --to 1 --fps 8 --size 64x48 --png-dir "$dir/a" --no-progress 2>/dev/null
"$lamina" capture "$dir/show" --to 1 --fps 8 --size 64x48 --png-dir "$dir/b" --no-progress 2>/dev/null
test "$(ls "$dir/a" | wc -l)" -eq 9
for f in "$dir"/a/*.png; do cmp "$f" "$dir/b/$(basename "$f")"; done
# Different random draws per frame: the background is not the same in every frame.
! cmp -s "$dir/a/frame-000001.png" "$dir/a/frame-000002.png"

if "$lamina" capture "$dir/nowhere" --no-progress 2>"$dir/err"; then exit 1; fi
grep -q "no show folder" "$dir/err"
if "$lamina" capture "$dir/show" --size 64by48 2>"$dir/err"; then exit 1; fi
grep -q "WxH" "$dir/err"
echo "capture cli: ok"
