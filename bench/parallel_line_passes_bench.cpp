// The parallelogram and right-triangle passes on a dense grid: K + 1 horizontal and K + 1 vertical
// lines (parallels and one right angle between the families), a point on every crossing, and the
// points of the bottom line joined by equal distances in one group. Every other point is a
// candidate corner, so the nested searches run in full; no side or hypotenuse member exists, so
// nothing is released and every iteration does the same work. The passes run on the bottom line
// inside the over-definition pass, right after the direction classes are drawn. Release builds only.
//
//   parallelogram_sides/K        zrv2_prune_parallelogram_sides on the bottom line
//   right_triangle_hypotenuses/K zrv2_prune_right_triangle_hypotenuses on the bottom line

#include <benchmark/benchmark.h>

#include <functional>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/over_definition_pass.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "prune/redundancy_neighbour_passes.h"
#include "support/fake_application.cpp"  // the fake application, compiled into this program
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeApplication;
using zrv_test::FakeGeometry;

class Probe : public ZRV2_prune_observer {
 public:
  explicit Probe(std::function<void()> f) : probe(std::move(f)) {}
  int rule_ran(int position, int answer) override {
    if (position == zrv2_loop_position(10) && probe) {
      probe();
      probe = nullptr;
    }
    return answer;
  }
  std::function<void()> probe;
};

// Builds the grid and runs `body` on the bottom line with its COINCIDENT links.
void on_grid(int k, const std::function<void(ZRV2_g_node*, ZRV2_stack<ZRV2_h_node>&)>& body) {
  FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(1e-8, 1000.0, nullptr);
  app.register_with(h);
  std::vector<FakeGeometry*> rows;
  std::vector<FakeGeometry*> columns;
  std::vector<ZRV2_g_node*> row_nodes;
  std::vector<ZRV2_g_node*> column_nodes;
  for (int i = 0; i <= k; ++i) {
    rows.push_back(app.add_line(0, 2.0 * i, 1, 0));
    row_nodes.push_back(ZRV_add_g(h, rows.back()));
    columns.push_back(app.add_line(3.0 * i, 0, 0, 1));
    column_nodes.push_back(ZRV_add_g(h, columns.back()));
  }
  const auto join = [&](int kind, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ZRV_add_d(h, app.add_dimension(kind, 0.0, a, b), na, nb);
  };
  for (int i = 1; i <= k; ++i) {
    join(ZRV_PARALLEL, rows[i], row_nodes[i], rows[0], row_nodes[0]);
    join(ZRV_PARALLEL, columns[i], column_nodes[i], columns[0], column_nodes[0]);
  }
  join(ZRV_PERPENDICULAR, columns[0], column_nodes[0], rows[0], row_nodes[0]);
  std::vector<FakeGeometry*> bottom;
  std::vector<ZRV2_g_node*> bottom_nodes;
  for (int r = 0; r <= k; ++r)
    for (int c = 0; c <= k; ++c) {
      FakeGeometry* const p = app.add_point(3.0 * c + 0.01 * r, 2.0 * r);
      ZRV2_g_node* const n = ZRV_add_g(h, p);
      join(ZRV_COINCIDENT, p, n, rows[r], row_nodes[r]);
      join(ZRV_COINCIDENT, p, n, columns[c], column_nodes[c]);
      if (r == 0) {
        bottom.push_back(p);
        bottom_nodes.push_back(n);
      }
    }
  for (int c = 0; c + 2 <= k; ++c)
    ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, bottom[c], bottom[c + 1]), bottom_nodes[c],
               bottom_nodes[c + 1], bottom_nodes[c + 1], bottom_nodes[c + 2]);
  ZRV2_idimension_system* const root = h->manager->root_system;
  Probe observer([&] {
    ZRV2_stack<ZRV2_h_node> links;
    row_nodes[0]->collect_constraints_of_kind(COINCIDENT, links);
    body(row_nodes[0], links);
  });
  root->prune_observer = &observer;
  root->unknown_list.count_by_kind_all();
  zrv2_analysis_setup(root);
  root->prune_overconstrained(0);
  root->prune_observer = nullptr;
  ZRV_delete_dimension_system(h);
}

void parallelogram_sides(benchmark::State& state) {
  on_grid(static_cast<int>(state.range(0)), [&](ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
    for (auto _ : state) benchmark::DoNotOptimize(zrv2_prune_parallelogram_sides(line, links));
  });
}
BENCHMARK(parallelogram_sides)->Arg(4)->Arg(8)->Arg(12)->Unit(benchmark::kMicrosecond);

void right_triangle_hypotenuses(benchmark::State& state) {
  on_grid(static_cast<int>(state.range(0)), [&](ZRV2_g_node* line, ZRV2_stack<ZRV2_h_node>& links) {
    for (auto _ : state) benchmark::DoNotOptimize(zrv2_prune_right_triangle_hypotenuses(line, links));
  });
}
BENCHMARK(right_triangle_hypotenuses)->Arg(4)->Arg(8)->Arg(12)->Unit(benchmark::kMicrosecond);

}  // namespace
