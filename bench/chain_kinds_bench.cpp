// Evaluation of a chain of each kind a host can make as long as it likes (see
// tests/support/chain_kinds.h): coincident points, parallel lines, a staircase of segments held by
// lengths and right angles, concentric circles, pattern instances, mirror images and offsets of
// offsets, the first element fixed, started away from the solution. Each run builds the chain,
// evaluates it once and checks it solved, on a thread with a 256 KiB stack (as the deep-chain sketch
// test does), so a walk that recurses along the chain ends the program; the time per link should
// stay flat from 1,000 to 100,000. Release builds only.
//
//   chain_kind/K/N   kind K (0 coincident, 1 parallel, 2 staircase, 3 concentric, 4 pattern,
//                    5 mirror, 6 offset) of N links, in wall time (the chain runs on its own thread);
//                    mirror and offset also at 2,000 and 4,000 links

#include <benchmark/benchmark.h>
#include <pthread.h>

#include "support/chain_kinds.h"
#include "support/fake_application.cpp"  // the fake application, compiled into this program

namespace {

constexpr std::size_t kSmallStack = 256 * 1024;

struct ChainRun {
  zrv_test::ChainKind kind;
  int links = 0;
  bool solved = false;
};

void* run_chain(void* argument) {
  ChainRun& run = *static_cast<ChainRun*>(argument);
  zrv_test::ChainSketch sketch(run.kind, run.links);
  run.solved = sketch.evaluate() == ZRV_FULL_EVAL && sketch.worst_error() < 1e-8;
  return nullptr;
}

// Builds, evaluates and measures the chain on a thread of its own with the small stack.
bool solves_on_small_stack(zrv_test::ChainKind kind, int links) {
  ChainRun run{kind, links};
  pthread_attr_t attributes;
  pthread_t thread;
  if (pthread_attr_init(&attributes) != 0) return false;
  const bool made = pthread_attr_setstacksize(&attributes, kSmallStack) == 0 &&
                    pthread_create(&thread, &attributes, run_chain, &run) == 0;
  pthread_attr_destroy(&attributes);
  if (!made || pthread_join(thread, nullptr) != 0) return false;
  return run.solved;
}

void chain_kind(benchmark::State& state) {
  const auto kind = static_cast<zrv_test::ChainKind>(state.range(0));
  const int links = static_cast<int>(state.range(1));
  state.SetLabel(zrv_test::chain_kind_name(kind));
  for (auto _ : state) {
    if (!solves_on_small_stack(kind, links)) {
      state.SkipWithError("the chain did not solve");
      break;
    }
  }
  state.counters["per_link"] = benchmark::Counter(
      static_cast<double>(links), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void chain_sizes(benchmark::internal::Benchmark* b) {
  for (int kind = 0; kind <= 6; ++kind)
    for (int links : {1000, 10000, 100000}) b->Args({kind, links});
  // Small steps for instruction counts under callgrind (the chains that grew with the square).
  for (int kind : {5, 6})
    for (int links : {2000, 4000}) b->Args({kind, links});
}

BENCHMARK(chain_kind)->Apply(chain_sizes)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
