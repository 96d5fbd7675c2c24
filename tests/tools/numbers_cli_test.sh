#!/bin/sh
# Every number on the command lines of capture and live is bounded where it is read: each
# refused value gives exit 2 and one line that names the option and what it takes, before
# anything is loaded or played.
#
#   numbers_cli_test.sh LAMINA
set -u
lamina="$1"
dir=$(mktemp -d)
export XDG_CACHE_HOME="$dir/cache"
trap 'rm -rf "$dir"' EXIT
fail() { echo "numbers cli: $*" >&2; exit 1; }

# Rows: the command's words | a piece of the one line it must print.
refused() {
  while IFS='|' read -r words expected; do
    # shellcheck disable=SC2086  # the words are split on purpose
    set -- $words
    "$lamina" "$@" > "$dir/out" 2> "$dir/err"
    status=$?
    [ "$status" -eq 2 ] || fail "lamina $words: exit $status, not 2: $(cat "$dir/err")"
    [ "$(wc -l < "$dir/err")" -eq 1 ] || fail "lamina $words: not one line: $(cat "$dir/err")"
    grep -qF -- "$expected" "$dir/err" || fail "lamina $words: '$(cat "$dir/err")' lacks '$expected'"
  done
}

refused <<'CASES'
capture show --to inf|--to: 'inf' is not a number from 0 to 1000000
capture show --to 1e300|--to: '1e300' is not a number from 0 to 1000000
capture show --to nan|--to: 'nan' is not a number from 0 to 1000000
capture show --from 1e300|--from: '1e300' is not a number from 0 to 1000000
capture show --from nan|--from: 'nan' is not a number from 0 to 1000000
capture show --from -1|--from: '-1' is not a number from 0 to 1000000
capture show --from 5 --to 2|--from 5 is after --to 2
capture show --fps 0|--fps: Value 0 not in range 1 to 1000
capture show --fps nan|--fps: Value nan not in range 1 to 1000
capture show --fps 1001|--fps: Value 1001 not in range 1 to 1000
capture show --size 4294967297x600|--size must be WxH with each from 1 to 8192
capture show --size 0x600|--size must be WxH with each from 1 to 8192
capture show --size 8193x600|--size must be WxH with each from 1 to 8192
capture show --size +64x48|--size must be WxH with each from 1 to 8192
capture show --size 64x1e2|--size must be WxH with each from 1 to 8192
capture show --size 1x1 -o v.mp4|--size 1x1: an H.264 video (-o) needs an even width and height, e.g. 2x2
capture show --size 801x600 -o v.mp4|--size 801x600: an H.264 video (-o) needs an even width and height, e.g. 802x600
capture show --part 4294967297/4294967298|--part must be K/N with 1 <= K <= N <= 10000
capture show --part 3/2|--part must be K/N with 1 <= K <= N <= 10000
capture show --part 1/20000|--part must be K/N with 1 <= K <= N <= 10000
capture show --sheet-frames 0|--sheet-frames: Value 0 not in range 1 to 400
capture show -o out.avi|-o out.avi: a video file ends in .mp4, .m4v, .mov or .mkv (or has no extension, for MP4)
capture show -o a.b/out.|-o a.b/out.: a video file ends in .mp4, .m4v, .mov or .mkv (or has no extension, for MP4)
CASES

refused <<'CASES'
live show.toml --speed nan|--speed: 'nan' is not a number from 0.25 to 4
live show.toml --speed inf|--speed: 'inf' is not a number from 0.25 to 4
live show.toml --speed 5|--speed: '5' is not a number from 0.25 to 4
live show.toml --at nan|--at: 'nan' is not a number from 0 to 1000000
live show.toml --at -1|--at: '-1' is not a number from 0 to 1000000
live show.toml --at 1e7|--at: '1e7' is not a number from 0 to 1000000
live show.toml --loop 0..inf|--loop 0..inf: 'inf' is not a number
live show.toml --loop nan..5|--loop nan..5: 'nan' is not a number
live show.toml --loop 0..0.001|--loop 0..0.001: 0 to 0.001 is shorter than a frame (1/60 s)
live show.toml --loop 5..2|--loop 5..2: start 5 is not before end 2
live show.toml --loop 0x10..20|--loop 0x10..20: '0x10' is not a number
live show.toml --loop 10|--loop 10: must be A..B, e.g. 80..96
live show.toml --checkpoint-memory 0|--checkpoint-memory: Value 0 not in range 16 to 1048576
CASES
echo "numbers cli: ok"
