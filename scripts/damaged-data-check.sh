#!/usr/bin/env bash
# Captures the whole show once for each of its data files missing, empty, cut to half its
# length and overwritten with noise of the same length, and checks that each capture runs to
# the end, exits 0 and names the damaged file on stderr (as the show names it, data/...) in one
# line per load: a file that several effects load (sphere.ebr) gives the same line once for
# each of them.
#
#   scripts/damaged-data-check.sh [BUILD_DIR [data/FILE ...]]
#
# BUILD_DIR defaults to build; with no files every file under BUILD_DIR/show/data is tried but
# the build's hidden stamp (four captures each of the whole show at 1 frame a second, about 12
# seconds apiece: this takes about 40 minutes and is not part of ctest; CAPTURE_ARGS="--fps 2
# --to 30" checks the first half minute instead). Prints one line per capture and a summary;
# exits 1 when any capture failed the check. data/load.ogg and data/loading.png belong to the
# players' loading screen, which lamina capture does not show, so for them no line is expected.
set -euo pipefail
build=${1:-build}
shift || true
lamina=$build/tools/lamina/lamina
show=$build/show
[ -x "$lamina" ] || { echo "no $lamina; build first" >&2; exit 2; }
[ -f "$show/demo.demo" ] || { echo "no show in $show" >&2; exit 2; }

read -r -a capture_args <<< "${CAPTURE_ARGS:---fps 1}"
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  while IFS= read -r f; do files+=("$f"); done < <(cd "$show" && find data -type f ! -name '.*' | sort)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/show
cp -r "$show" "$copy"

failures=0
runs=0
for file in "${files[@]}"; do
  [ -f "$show/$file" ] || { echo "no $show/$file" >&2; exit 2; }
  expected=1
  case "$file" in data/load.ogg|data/loading.png) expected=0 ;; esac
  size=$(stat -c %s "$show/$file")
  for damage in missing empty half noise; do
    case "$damage" in
      missing) rm "$copy/$file" ;;
      empty) : > "$copy/$file" ;;
      half) head -c $((size / 2)) "$show/$file" > "$copy/$file" ;;
      noise) head -c "$size" /dev/urandom > "$copy/$file" ;;
    esac
    status=0
    "$lamina" capture "$copy" "${capture_args[@]}" --no-progress > "$work/out" 2> "$work/err" || status=$?
    # Lines that name the file: the path followed by ": ", as every loader writes it.
    named=$(grep -cF -- "$file: " "$work/err" || true)
    distinct=$({ grep -F -- "$file: " "$work/err" || true; } | sort -u | wc -l)
    runs=$((runs + 1))
    if [ "$status" -eq 0 ] && [ "$distinct" -eq "$expected" ] && { [ "$expected" -eq 0 ] || [ "$named" -ge 1 ]; }; then
      line=$(grep -F -- "$file: " "$work/err" | head -n 1 || true)
      echo "ok    $file $damage: ${line:-(no line expected)}"
    else
      failures=$((failures + 1))
      echo "FAIL  $file $damage: exit $status, $named lines name it, $distinct different (expected $expected)"
      sed 's/^/      /' "$work/err" | grep -v "^      lamina capture: " | head -n 8
    fi
    cp "$show/$file" "$copy/$file"
  done
done
echo "$runs captures, $failures failed the check"
[ "$failures" -eq 0 ]
