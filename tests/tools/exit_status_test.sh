#!/bin/sh
# Every command ends with the status the manual gives: 0 when it did what was asked, 1 when
# it could not (a file missing or unreadable, an output that cannot be written), 2 when the
# command line is wrong (an unknown command or option, a value out of range, a time past the
# show's end).
#
#   exit_status_test.sh LAMINA
set -u
lamina="$1"
dir=$(mktemp -d)
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
fail() { echo "exit status: $*" >&2; exit 1; }

# A nine-second show with one animator and its data folder beside it, and a one-triangle mesh.
cat > show.toml <<'TOML'
[[effect]]
name = "clear"
type = "clear-colour"
[[event]]
name = "background"
effect = "clear"
start = 0.0
duration = 9.0
layer = 0
colour = [0.1, 0.2, 0.3, 1.0]
[[animator]]
event = "background"
param = "colour[0]"
base = 0.1
scale = 1.0
TOML
mkdir show data
printf 'v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n' > triangle.obj
: > empty.mid
echo quit > quit.txt

# Rows: the status wanted | the command's words [| a piece of stderr]. Rows run in order, in
# this folder, with stdin a file that asks a live session to quit.
while IFS='|' read -r wanted words expected; do
  # shellcheck disable=SC2086  # the words are split on purpose
  "$lamina" $words < quit.txt > out.txt 2> err.txt
  status=$?
  [ "$status" -eq "$wanted" ] || fail "lamina $words: exit $status, not $wanted: $(head -3 err.txt)"
  if [ "$wanted" -ne 0 ]; then
    [ -s err.txt ] || fail "lamina $words: exit $status without a word on stderr"
  fi
  if [ -n "$expected" ]; then
    grep -qF -- "$expected" err.txt || fail "lamina $words: '$(cat err.txt)' lacks '$expected'"
  fi
done <<'CASES'
0|--help
0|capture --help
0|script compile show.toml -o show/demo.demo
0|script decompile show/demo.demo
0|script timeline show.toml --png timeline.png
0|capture show --to 0.5 --fps 2 --size 8x6 --png-dir frames --no-progress
0|mesh import triangle.obj -o triangle.ebr
0|mesh info triangle.ebr
0|new fresh
0|live show.toml --headless --no-audio --no-cache --at 9
1|new fresh
1|script compile missing.toml -o missing.demo
1|script decompile missing.demo
1|script timeline missing.toml --png timeline.png
1|mesh import missing.obj -o missing.ebr|missing.obj: cannot open (No such file or directory)
1|mesh info missing.ebr
1|midi notes missing.mid
1|midi notes empty.mid
1|capture nowhere --no-progress
1|capture show --to 1 --png-dir triangle.obj/frames --no-progress
1|live missing.toml --headless --no-audio
1|live data --headless --no-audio|(a folder; live takes the show's TOML, such as data/show.toml)
1|capture show.toml --no-progress|show.toml is a file, not a show folder: give the folder that holds demo.demo and data/ (.)
1|play nowhere
2|bogus
2|capture
2|capture show --bogus
2|capture show --fps 0
2|capture show --to 50 --no-progress|--to 50 is past the show's end (9 s)
2|capture show --from 10 --no-progress|--from 10 is past the show's end (9 s)
2|capture show -o show.avi --no-progress
2|mesh import
2|assets out --only data/load.ogg --only data/nosuch|--only data/nosuch matches no file (--list lists them)
2|script compile show.toml
2|live show.toml --headless --no-audio --at 50|--at 50 is past the show's end (9 s)
2|live show.toml --headless --no-audio --loop 1..50|--loop ends at 50 is past the show's end (9 s)
2|live show.toml --headless --no-audio --speed 9
2|script timeline show.toml --png timeline.png --from 5 --to 2|--to must be after --from
2|script curve show/demo.demo --animator 1|--animator 1: the file has 1 animator, numbered from 0
2|script curve show/demo.demo --animator 0 --from 3 --to 1|--from 3 is after --to 1
2|script curve show/demo.demo --animator 0 --step 0|--step must be positive
2|script curve show/demo.demo --animator 0 --sync 5000=1|channel must be 0 to 2047
CASES
echo "exit status: ok"
