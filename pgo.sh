#!/usr/bin/env bash
# Build a profile-guided Release tree: ./pgo.sh [build dir] (build-pgo by default).
# Stage one builds the library and the tests with counting code and runs the sketch tests, which solve
# and drag sketches of every kind from moved starts through both interfaces; stage two compiles the
# tree again with the counts they left (the library, the example host and the benchmark programs).
set -euo pipefail
cd "$(dirname "$0")"
dir="${1:-build-pgo}"
jobs="$(nproc)"

rm -rf "$dir/pgo-profile"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZRV_PGO=GENERATE -DZRV_BUILD_TESTS=ON >/dev/null
cmake --build "$dir" -j "$jobs" --target test_all
if ! "$dir/test_all" --gtest_filter='*Sketch*' --gtest_brief=1 >"$dir/pgo-training.log" 2>&1; then
  echo "pgo.sh: a training test failed (see $dir/pgo-training.log); its counts are used all the same" >&2
fi
cmake -S . -B "$dir" -DZRV_PGO=USE -DZRV_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$jobs"
echo "pgo.sh: profile-guided Release build in $dir"
