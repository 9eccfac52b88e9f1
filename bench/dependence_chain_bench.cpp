// The hand-back of a solved curve at the end of a chain of parametric curves, each the first end of
// a dependence on the one before: every curve of the chain is brought up to date once. The time per
// curve should stay flat as the chain grows (each curve's upstream group is collected once per
// hand-back, not once per curve). Release builds only.
//
//   dependence_chain_update/N   ZRV2_subdiagram::update_g_node on the last of N curves

#include <benchmark/benchmark.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "numeric/subdiagram.h"
#include "numeric/straight_curve.h"
#include "support/fake_application.cpp"  // the fake application, compiled into this program
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using numeric_test::StraightCurve;

void dependence_chain_update(benchmark::State& state) {
  const int length = static_cast<int>(state.range(0));
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const system = new (memory) ZRV_dimension_system();
  app.register_with(system);
  {
    ZRV2_idimension_system dimension_system{system->manager};
    ZRV2_ds_g_node_list list{&dimension_system};
    ZRV2_node_list dims;
    ZRV2_manager_globals* const context = system->manager->context;
    std::vector<ZRV2_g_node*> chain;
    for (int i = 0; i < length; ++i) {
      chain.push_back(new ZRV2_g_node(new StraightCurve(dimension_system.counts.state(), context), &list,
                                      kGKindParametric, &dimension_system.counts, context, 1, 0, 0, 0));
      if (i > 0) new ZRV2_d_node(nullptr, chain[i], chain[i - 1], &dims, DEPENDENCE, nullptr, 0);
    }
    ZRV2_subdiagram sub;
    sub.context = context;
    for (auto _ : state) benchmark::DoNotOptimize(sub.update_g_node(chain.back(), 0, nullptr, nullptr));
    state.counters["per_curve"] = benchmark::Counter(
        static_cast<double>(length), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    while (ZRV2_node* n = dimension_system.unknown_list.head) static_cast<ZRV2_g_node*>(n)->erase();
  }
  ZRV_delete_dimension_system(system);
}

BENCHMARK(dependence_chain_update)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMicrosecond);

}  // namespace
