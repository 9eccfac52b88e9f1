#!/usr/bin/env bash
# Set up a fresh Debian 12 machine when needed, build in Debug with AddressSanitizer and
# UndefinedBehaviorSanitizer, and run every test.
set -euo pipefail
cd "$(dirname "$0")"

missing=()
command -v cmake >/dev/null 2>&1 || missing+=(cmake)
command -v ninja >/dev/null 2>&1 || missing+=(ninja-build)
command -v g++ >/dev/null 2>&1 || missing+=(g++)
[ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
command -v pkg-config >/dev/null 2>&1 || missing+=(pkg-config)
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
# Optional: ccache speeds up rebuilds; LAPACK lets the tests check the maths callbacks against a real
# library. Install them when possible, go on without them otherwise.
optional=()
command -v ccache >/dev/null 2>&1 || optional+=(ccache)
ls /usr/lib/*/liblapack.so.3 >/dev/null 2>&1 || optional+=(liblapack3)
if [ ${#optional[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${optional[@]}"; } \
    >/dev/null 2>&1 || echo "could not install ${optional[*]}; going on without"
fi

jobs=$(nproc)
# Every test executable links the whole sanitised library, so the build tree runs to gigabytes: line
# tables only (-g1; sanitizer reports keep file and line) and packed relative relocations (a third of each
# executable otherwise) keep it smaller.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1" \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,pack-relative-relocs" \
  -DCMAKE_CXX_FLAGS="-O0 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all"
cmake --build build -j "$jobs"
# Every test, the replay of every saved fuzz input among them (fuzz_replay_corpus: it fails on a crash,
# leak or hang of any of them); coverage-guided fuzzing is fuzz/run_smoke.sh (README).
ctest --test-dir build --output-on-failure -j "$jobs"
