#!/usr/bin/env bash
# Set up a fresh Debian 12 machine when needed, build the library and its example host in Release,
# and solve a sketch with it: ./example.sh [sketch file] (examples/triangle.sketch by default).
set -euo pipefail
cd "$(dirname "$0")"

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DZRV_BUILD_TESTS=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target zrv_example
exec ./build-release/zrv_example "${1:-examples/triangle.sketch}"
