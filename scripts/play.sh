#!/usr/bin/env bash
# Installs, builds and plays the shipped show.
#   ./scripts/play.sh               the window player (demo_windowed) when there is a display
#   ./scripts/play.sh --fullscreen  demo_fullscreen: the display switches to 800 x 600
# Without a display it renders the whole show to build/show.mp4 (with its soundtrack) and a
# contact sheet build/sheet.png, and says where they are.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build
cmake --build build -j2 --target demo_windowed demo_fullscreen lamina show

player=demo_windowed
[ "${1:-}" = "--fullscreen" ] && player=demo_fullscreen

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
