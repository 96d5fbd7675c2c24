#!/usr/bin/env bash
# Installs, builds and plays the shipped show.
#   ./scripts/play.sh               the window player (demo_windowed) when there is a display
#   ./scripts/play.sh --fullscreen  demo_fullscreen: the display switches to 800 x 600
# Without a display it renders the whole show to build/show.mp4 (with its soundtrack) and a
# contact sheet build/sheet.png, and says where they are.
#
# It builds what the README's next steps use: the players, the lamina tool, the show, the
# example shows' data and the manual pages. The tests and benchmarks need the whole build:
# cmake --build build.
set -euo pipefail

usage="usage: ./scripts/play.sh [--fullscreen]"
player=demo_windowed
for arg in "$@"; do
  case "$arg" in
    --fullscreen) player=demo_fullscreen ;;
    -h|--help) echo "$usage"; exit 0 ;;
    *) echo "play.sh: unknown argument '$arg'" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done

cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build
cmake --build build -j2 --target demo_windowed demo_fullscreen lamina show examples man_pages

echo "lamina is build/tools/lamina/lamina; to type just lamina:  export PATH=\"$(pwd)/build/tools/lamina:\$PATH\""

if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  # The players read data/ and demo.demo from their working directory.
  cd build/show
  exec "../src/player/$player"
fi

echo "No display: rendering the show to a video instead (this takes a while)."
./build/tools/lamina/lamina capture build/show --fps 30 -o build/show.mp4 --sheet build/sheet.png
echo
echo "The show:          $(pwd)/build/show.mp4"
echo "Its contact sheet: $(pwd)/build/sheet.png"
