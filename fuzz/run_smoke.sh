#!/usr/bin/env bash
# A short fuzz run of both targets, part of ./test.sh: builds fuzz/ with clang in build-fuzz-smoke/ and runs
# each target for a fixed number of executions from the seed corpus. Skipped (exit 0) when clang++ or
# its fuzzer runtime is missing; exits non-zero when a target crashes, leaks, hangs or runs out of
# memory. The crashing input and the log are left in build-fuzz-smoke/smoke/.
#   FUZZ_RUNS   executions per target (default 3000 for fuzz_host, 1500 for fuzz_zrv, about a minute each)
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: clang++ not found; fuzz run skipped"
  exit 0
fi
if ! echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
    clang++ -fsanitize=fuzzer,address,undefined -x c++ - -o /dev/null >/dev/null 2>&1; then
  echo "fuzz: clang++ cannot build fuzz targets here; fuzz run skipped"
  exit 0
fi

# A build of its own, unoptimised and with line tables only: it compiles in about half the time of the
# -O1 build that longer runs use (README), which matters on a two-core machine.
jobs=$(nproc)
build=build-fuzz-smoke
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_COMPILER=clang++ -DZRV_FUZZ=ON \
  -DZRV_BUILD_TESTS=OFF -DZRV_BUILD_EXAMPLES=OFF -DCMAKE_CXX_FLAGS="-O0 -g1" >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_host fuzz_zrv

smoke=$build/smoke
rm -rf "$smoke"
for target in host zrv; do
  if [ "$target" = host ]; then runs=${FUZZ_RUNS:-3000}; else runs=${FUZZ_RUNS:-1500}; fi
  mkdir -p "$smoke/$target/corpus"
  log="$smoke/$target/log.txt"
  # New inputs go to the scratch corpus (the first folder); the seeds in the repository stay as they are.
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      "$build/fuzz/fuzz_$target" -runs="$runs" -seed=1 -entropic=0 -timeout=10 -rss_limit_mb=2048 -max_len=4096 \
      -artifact_prefix="$smoke/$target/" "$smoke/$target/corpus" "fuzz/corpus/$target" >"$log" 2>&1; then
    echo "fuzz: fuzz_$target ran $runs inputs: $(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)"
  else
    echo "fuzz: fuzz_$target failed; the end of $log:"
    tail -n 60 "$log"
    exit 1
  fi
done
