// The loop dimension row in a solve: Newton moves a free corner until the loop's length or area,
// measured here from the corner positions, meets the dimension; the row's tolerance test; and the
// whole subdiagram compute over a real loop, which makes the row only while the system counts hubs.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "numeric/loop_dimension_row.h"
#include "geometry/dimensions/value_holders.h"
#include "numeric/subdiagram.h"
#include "profile/hxb_loop_hub.h"
#include "geometry/recording_provider.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

class LoopDimensionRowTest : public RowsFixture {
 protected:
  LoopDimensionRowTest() {
    sub.context = context();
    sub.counts = &dimension_system.counts;
    sub.tolerance_size = 1.0;
  }
  ~LoopDimensionRowTest() override {
    sub.delete_rows();
    while (ZRV2_node* n = dimension_system.internal_d_list.head) n->erase();
    while (ZRV2_node* n = dimension_system.hxb_d_list.head) n->erase();
  }

  // A closed anticlockwise loop through the corners, joined by lines; the hub's edge sets built.
  ZRV2_hxb_loop_hub_g_node* polygon(bool area, const std::vector<ZRV2_vector_2d>& at, double target) {
    auto* loop = static_cast<ZRV2_hxb_loop_d_node*>(area ? dimension_system.new_hxb_loop_area(nullptr)
                                                         : dimension_system.new_hxb_loop_length(nullptr));
    const int n = static_cast<int>(at.size());
    corners.clear();
    sides.clear();
    for (const ZRV2_vector_2d& p : at) corners.push_back(point(p.x, p.y));
    std::vector<ZRV2_g_node*> ends;
    for (int i = 0; i < n; ++i) {
      const ZRV2_vector_2d& p = at[static_cast<std::size_t>(i)];
      const ZRV2_vector_2d& q = at[static_cast<std::size_t>((i + 1) % n)];
      sides.push_back(line(p.x, p.y, q.x - p.x, q.y - p.y));
      ends.push_back(corners[static_cast<std::size_t>((i + 1) % n)]);
    }
    std::vector<char> senses(at.size(), 1);
    EXPECT_TRUE(dimension_system.set_loop_geometry(loop, 1, 1, 0, n, senses.data(), corners.data(), ends.data(),
                                                   sides.data(), nullptr));
    loop->set_loop_value(target);
    zrv2_set_up_loop_hub(&dimension_system, loop);
    ZRV2_hxb_loop_hub_g_node* hub = zrv2_as_loop_hub(loop->hub);
    EXPECT_NE(hub, nullptr);
    if (hub != nullptr) {
      EXPECT_TRUE(hub->rebuild_edges());
    }
    return hub;
  }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, dx, dy), &unknowns, kGKindLine, &dimension_system.counts,
                                  context(), 0, 0, 0, 0));
  }
  static ZRV2_vector_2d position(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->point_position(p, 1);
    return p;
  }
  // Perimeter and shoelace area of the corners as they stand.
  double perimeter() const {
    double sum = 0.0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const ZRV2_vector_2d p = position(corners[i]), q = position(corners[(i + 1) % corners.size()]);
      sum += std::hypot(q.x - p.x, q.y - p.y);
    }
    return sum;
  }
  double area() const {
    double sum = 0.0;
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const ZRV2_vector_2d p = position(corners[i]), q = position(corners[(i + 1) % corners.size()]);
      sum += p.x * q.y - p.y * q.x;
    }
    return 0.5 * sum;
  }
  // Every corner and side fixed but corner `free_corner`, whose x and y take columns 0 and 1 (a
  // negative entry fixes that coordinate).
  void records(std::size_t free_corner, int x_column, int y_column) {
    for (std::size_t i = 0; i < corners.size(); ++i)
      if (i == free_corner) record(corners[i], {x_column, y_column});
      else record(corners[i], {-1, -1});
    for (ZRV2_g_node* s : sides) record(s, {-1, -1});
  }

  std::vector<ZRV2_g_node*> corners;
  std::vector<ZRV2_g_node*> sides;
};

TEST_F(LoopDimensionRowTest, NewtonMovesACornerUntilTheLoopMeetsItsDimension) {
  struct Case {
    const char* name;
    bool area;
    double target;
    double size;
  } cases[] = {
      {"length", false, 7.0, 1.0},
      {"area", true, 3.5, 4.0},
      {"area shrinking", true, 1.2, 4.0},
  };
  for (const Case& c : cases) {
    // A unit square dragged out at its third corner: only that corner's x may move.
    ZRV2_hxb_loop_hub_g_node* hub = polygon(c.area, {{0, 0}, {2, 0}, {2.6, 1.3}, {0, 1}}, c.target);
    ASSERT_NE(hub, nullptr);
    records(2, 0, -1);
    sub.size = c.size;
    auto* row = new ZRV2_hxb_loop_dimension_row(0, hub, &sub.rows, pool());
    ASSERT_EQ(row->row_type(), kRowHxbLoopDimension);
    sub.numbered_equation_count = sub.equation_count = 1;
    sub.variable_count = 1;
    sub.matrix_size = 1;
    double residual = -1.0;
    int attempted = 0, iterations = 0, limit = 0;
    EXPECT_GE(sub.solve_numerically(0, 1, &residual, &attempted, &iterations, &limit), 2) << c.name;
    const double measured = c.area ? area() : perimeter();
    EXPECT_NEAR(measured, c.target, 1e-7) << c.name;
    EXPECT_NEAR(position(corners[2]).y, 1.3, 1e-12) << c.name;  // the fixed coordinate stayed
    sub.delete_rows();
    sub.primary_records.clear();
  }
}

TEST_F(LoopDimensionRowTest, AnAreaIsMeasuredAndTestedInUnitsOfTheSize) {
  struct Case {
    double residual;
    int length_ok, area_ok;  // linear tolerance 1e-3, size 10
  } cases[] = {{0.0, 1, 1}, {0.5e-3, 1, 1}, {-2e-3, 0, 1}, {2e-2, 0, 0}};
  sub.size = 10.0;
  for (bool is_area : {false, true}) {
    // A unit square whose dimension asks for half its value.
    ZRV2_hxb_loop_hub_g_node* hub = polygon(is_area, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, is_area ? 0.5 : 2.0);
    ASSERT_NE(hub, nullptr);
    auto* row = new ZRV2_hxb_loop_dimension_row(0, hub, &sub.rows, pool());
    zrv2_vector r = residuals(1);
    for (const Case& c : cases) {
      r[0] = c.residual;
      EXPECT_EQ(row->is_satisfied(r, 1e-3, 1e-9), is_area ? c.area_ok : c.length_ok) << c.residual;
    }
    row->add_residuals(r);
    EXPECT_NEAR(r[0], is_area ? 0.5 / 10.0 : 2.0, 1e-12) << is_area;
    sub.delete_rows();
  }
}

// The whole numerical path: the subdiagram gathered from a dragged corner reaches the hub through
// its spokes, its set-up makes the loop row (only while the system counts hubs) and the compute moves
// the corner and its two sides, which stay on it, until the loop, measured here from the corners,
// meets its dimension. The other corners and sides are fixed.
TEST_F(LoopDimensionRowTest, SubdiagramComputeSolvesTheLoopFromADraggedCorner) {
  struct Case {
    const char* name;
    bool area;
    double target;
  } cases[] = {{"length", false, 6.5}, {"area", true, 2.75}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_hxb_loop_hub_g_node* hub = polygon(c.area, {{0, 0}, {2, 0}, {3.5, 2.5}, {0, 1}}, c.target);
    ASSERT_NE(hub, nullptr);
    for (std::size_t i : {0u, 1u, 3u}) corners[i]->fixity = kFixityFixed;
    for (std::size_t i : {0u, 3u}) sides[i]->fixity = kFixityFixed;
    // Each free side runs through its two corners.
    std::vector<ZRV2_d_node*> on;
    for (auto [corner, side] : {std::pair{1u, 1u}, {2u, 1u}, {2u, 2u}, {3u, 2u}}) {
      auto* d = new ZRV2_d_node(new ZRV2_dimension(COINCIDENT, 0.0), corners[corner], sides[side], &dims, COINCIDENT,
                                nullptr, 0);
      d->reset_for_evaluation(0);
      on.push_back(d);
    }
    for (int hubs : {0, 1}) {
      dimension_system.counts.loop_hub_count = hubs;
      ZRV2_subdiagram probe(corners[2], 0, context(), &dimension_system.counts);
      probe.collect_nodes();
      probe.remove_inactive_nodes(0);
      probe.compute_size();
      ZRV2_stack<ZRV2_g_node> altered;
      int frozen = 0;
      probe.process_for_compute(0, &frozen, altered, 0);
      EXPECT_EQ(probe.has_loop_dimension_row(), hubs == 1) << hubs;
      probe.delete_rows();
    }
    {
      ZRV2_subdiagram solve(corners[2], 0, context(), &dimension_system.counts);
      solve.collect_nodes();
      solve.remove_inactive_nodes(0);
      solve.compute_size();
      const int code = solve.compute(0, 0, 0, 1);
      EXPECT_TRUE(code == 2 || code == 3) << code;
    }
    EXPECT_NEAR(c.area ? area() : perimeter(), c.target, 1e-7);
    for (ZRV2_d_node* d : on) {
      double measured = -1.0;
      ASSERT_NE(d->measure_value(&measured), 0);
      EXPECT_NEAR(measured, 0.0, 1e-7);
    }
    EXPECT_NEAR(position(corners[1]).x, 2.0, 1e-12);  // the fixed corners stayed
    EXPECT_NEAR(position(corners[3]).y, 1.0, 1e-12);
    for (ZRV2_d_node* d : on) d->erase();
    ZRV2_hxb_loop_d_node* const loop = hub->loop;
    hub->erase();
    loop->erase();
  }
  EXPECT_EQ(context()->flag_pool, 0u);
}

// The straight-line vertex formulas: the worked values, a side of zero length, and agreement with
// central differences of the sides' lengths and of the shoelace terms that hold the vertex.
// Only a hub whose value the profile provider gives marks the subdiagram as holding a profile loop;
// a hub that sums its own edges does not, whether the kit has a provider or not.
TEST_F(LoopDimensionRowTest, OnlyAHubValuedByTheProviderMarksAProfileLoop) {
  zrv_test::RecordingProvider provider;
  struct Case {
    const char* name;
    bool provider;
    std::uint8_t from_profile;
    int expected;
  };
  const Case cases[] = {{"no provider, its own sum", false, 0, 0},
                        {"a provider, its own sum", true, 0, 0},
                        {"a provider that gives the value", true, 1, 1}};
  for (const Case& c : cases) {
    ZRV2_hxb_loop_hub_g_node* hub = polygon(false, {{0, 0}, {4, 0}, {4, 3}}, 12.0);
    ASSERT_NE(hub, nullptr);
    ASSERT_NE(hub->loop, nullptr);
    hub->loop->third_flag = c.from_profile;
    context()->provider = c.provider ? &provider : nullptr;
    sub.primary_records.clear();
    record(hub, {});
    sub.has_profile_loop_hub = 0;
    sub.remove_inactive_nodes(0);
    EXPECT_EQ(sub.has_profile_loop_hub_flag(), c.expected) << c.name;
  }
  context()->provider = nullptr;
  sub.primary_records.clear();
}

TEST(LoopVertexDerivatives, WorkedValuesAndDifferences) {
  const ZRV2_vector_2d o{0, 0}, a{-1, 0}, b{0, 1};
  struct Case {
    const char* name;
    ZRV2_vector_2d p, a, b;
    bool two, area;
    int orientation;
    double size;
    ZRV2_vector_2d expected;
  } cases[] = {
      {"two lines, length", o, a, b, true, false, 1, 1.0, {1.0, -1.0}},
      {"two lines, area", o, a, b, true, true, 1, 10.0, {0.05, -0.05}},
      {"two lines, area, other orientation", o, a, b, true, true, 0, 10.0, {-0.05, 0.05}},
      {"zero-length side", o, o, b, true, false, 1, 1.0, {1.0, 0.0}},
      {"one line, length", o, b, a, false, false, 1, 1.0, {0.0, -1.0}},
      {"one line, area", o, b, a, false, true, 1, 10.0, {0.0, 0.0}},
  };
  for (const Case& c : cases) {
    const ZRV2_vector_2d d = zrv2_loop_vertex_derivatives(c.p, c.a, c.b, c.two, c.area, c.orientation, c.size, 1e-9);
    EXPECT_NEAR(d.x, c.expected.x, 1e-12) << c.name;
    EXPECT_NEAR(d.y, c.expected.y, 1e-12) << c.name;
  }
  // Anticlockwise a -> p -> b: the terms of the signed area that hold p, over the size.
  const ZRV2_vector_2d pa{-1.3, 0.4}, pp{0.7, -0.2}, pb{0.3, 1.9};
  auto value = [&](const ZRV2_vector_2d& p, bool area) {
    if (area) return 0.5 * ((pa.x * p.y - pa.y * p.x) + (p.x * pb.y - p.y * pb.x)) / 3.0;
    return std::hypot(p.x - pa.x, p.y - pa.y) + std::hypot(p.x - pb.x, p.y - pb.y);
  };
  for (bool area : {false, true}) {
    const ZRV2_vector_2d d = zrv2_loop_vertex_derivatives(pp, pa, pb, true, area, 1, 3.0, 1e-9);
    const double h = 1e-6;
    const double dx = (value({pp.x + h, pp.y}, area) - value({pp.x - h, pp.y}, area)) / (2 * h);
    const double dy = (value({pp.x, pp.y + h}, area) - value({pp.x, pp.y - h}, area)) / (2 * h);
    EXPECT_NEAR(d.x, dx, 1e-8) << area;
    EXPECT_NEAR(d.y, dy, 1e-8) << area;
  }
}

}  // namespace
}  // namespace rows_test
