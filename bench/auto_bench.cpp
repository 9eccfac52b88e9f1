// Automatic constraining of ordinary points, lines and circles scattered over a 10 x 10 box with a
// linear (and angular) tolerance of 10, so that nearly every pair is a candidate of nearly every
// kind; and the analyses of a sketch whose parametric curves answer NaN. Each iteration builds the
// sketch and runs one call; the call ends through, or on its work budget. Release builds only.
//
//   autoconstrain_box/N   N geometries (points, lines and circles in turn), every kind
//   nan_curve/0           ZRV_autoconstrain, every kind, tolerance 1
//   nan_curve/1           ZRV_autodimension after an evaluation

#include <benchmark/benchmark.h>

#include "support/auto_box_sketch.h"
#include "support/fake_application.cpp"  // the fake application, compiled into this program

namespace {

void autoconstrain_box(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  int outcome = -1;
  std::size_t proposals = 0;
  for (auto _ : state) {
    zrv_test::AutoBoxSketch s;
    s.build(count);
    outcome = s.autoconstrain();
    proposals = s.app.auto_reports.size() + s.app.class_reports.size();
  }
  state.SetLabel(outcome == ZRV_AUTOCON_SUCCEEDED ? "through" : "stopped early");
  state.counters["reports"] = static_cast<double>(proposals);
}
BENCHMARK(autoconstrain_box)->Arg(9)->Arg(17)->Arg(30)->Unit(benchmark::kMillisecond);

void nan_curve(benchmark::State& state) {
  const bool dimension = state.range(0) != 0;
  long calls = 0;
  for (auto _ : state) {
    zrv_test::AutoBoxSketch s;
    zrv_test::build_nan_curve_sketch(s);
    if (dimension) s.evaluate();
    zrv_test::nan_curve_callbacks::calls() = 0;
    if (dimension) ZRV_autodimension(s.h);
    else s.autoconstrain(0x3ff, 1.0);
    calls = zrv_test::nan_curve_callbacks::calls();
  }
  state.counters["evaluator_calls"] = static_cast<double>(calls);
}
BENCHMARK(nan_curve)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
