// Evaluation of a chain of each kind a host can make as long as it likes (see
// tests/support/chain_kinds.h): coincident points, parallel lines, a staircase of segments held by
// lengths and right angles, concentric circles, pattern instances, mirror images and offsets of
// offsets, the first element fixed, started away from the solution. Each run builds the chain,
// evaluates it once and checks it solved; the time per link should stay flat from 1,000 to 100,000.
// Release builds only.
//
//   chain_kind/K/N   kind K (0 coincident, 1 parallel, 2 staircase, 3 concentric, 4 pattern,
//                    5 mirror, 6 offset) of N links

#include <benchmark/benchmark.h>

#include "support/chain_kinds.h"
#include "support/fake_application.cpp"  // the fake application, compiled into this program

namespace {

void chain_kind(benchmark::State& state) {
  const auto kind = static_cast<zrv_test::ChainKind>(state.range(0));
  const int links = static_cast<int>(state.range(1));
  state.SetLabel(zrv_test::chain_kind_name(kind));
  for (auto _ : state) {
    zrv_test::ChainSketch sketch(kind, links);
    const int evaluation = sketch.evaluate();
    if (evaluation != ZRV_FULL_EVAL || !(sketch.worst_error() < 1e-8)) {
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
}

BENCHMARK(chain_kind)->Apply(chain_sizes)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
