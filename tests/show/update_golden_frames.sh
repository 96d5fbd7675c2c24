#!/bin/sh
# Writes the golden frames of the shipped show into tests/show/golden/ from a build tree
# (default: build). Run it after changing the show on purpose, look at the pictures, commit.
set -eu
cd "$(dirname "$0")/../.."
build="${1:-build}"
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
"$build/tools/lamina/lamina" capture "$build/show" --fps 2 --size 160x120 --png-dir "$frames" --no-progress
mkdir -p tests/show/golden
rm -f tests/show/golden/*.png
grep -v '^#' tests/show/golden_frames.txt | while read -r frame what; do
  [ -n "$frame" ] || continue
  name=$(printf 'frame-%06d.png' "$frame")
  cp "$frames/$name" tests/show/golden/
  echo "golden $name: $what"
done
