#!/usr/bin/env bash
# Installs every Debian package lamina needs to build, test, generate its show and capture it.
# Idempotent: when everything is present it only checks and exits.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake pkg-config git ccache ninja-build
  # platform layer: window, GL context, audio device; GL, GLU, GLEW on Mesa (llvmpipe)
  libsdl2-dev libgl1-mesa-dev libglu1-mesa-dev libglew-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  # image, sound and spectrum
  libjpeg62-turbo-dev libpng-dev zlib1g-dev libsndfile1-dev libfftw3-dev
  # checkpoints of the show's state, packed in memory and on disk, and the disk cache's key
  libzstd-dev libxxhash-dev
  # tests and benchmarks; clang with its sanitizer and libFuzzer runtimes for the fuzz build
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  # the lamina tool: script text, arguments, pictures and fonts, music, video, mesh import
  libtomlplusplus-dev libcli11-dev libcairo2-dev fonts-dejavu-core
  libfluidsynth-dev timgm6mb-soundfont libvorbis-dev libogg-dev
  libavcodec-dev libavformat-dev libavutil-dev libswscale-dev libswresample-dev
  libassimp-dev
  # the studio of lamina live: HTTP and WebSocket, JSON; its page's tests in headless Chromium
  libboost-dev nlohmann-json3-dev chromium chromium-driver python3-selenium curl
  # the page's modules tested alone under Node
  nodejs
  # smoke runs of the players in a real X11 window
  xvfb xauth xdotool
  # shipping: man pages from the tool's help, the Debian package (cpack -G DEB and its
  # dpkg-shlibdeps dependency scan), reading the pages
  help2man dpkg-dev file man-db
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
SUDO=""
[ "$(id -u)" -eq 0 ] || SUDO="sudo"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
