// The constraint balance runs the same analysis set-up as an evaluation: equal-distance constraints
// become equality groups, and a group of k members states k - 1 equations (its common length is
// the one value the members share), whatever way the equalities were written. Equal radii that
// close a cycle are implied and released, and the figures after an evaluation are those of a
// fresh balance.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class BalanceAnalysisTest : public ::testing::Test {
 protected:
  BalanceAnalysisTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~BalanceAnalysisTest() override { ZRV_delete_dimension_system(h); }

  // Segment i: two free points.
  void segments(int n) {
    for (int i = 0; i < n; ++i) {
      ends.push_back(ZRV_add_g(h, app.add_point(0, 3.0 * i)));
      ends.push_back(ZRV_add_g(h, app.add_point(2.0 + i, 3.0 * i + 1.0)));
    }
  }
  void equal(int i, int j) {
    ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, nullptr, nullptr), ends[2 * i], ends[2 * i + 1],
                         ends[2 * j], ends[2 * j + 1]),
              nullptr);
  }
  void length(int i, double value) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, value, nullptr, nullptr), ends[2 * i], ends[2 * i + 1]),
              nullptr);
  }
  struct Figures {
    int result, freedoms, constraints;
  };
  Figures balance() {
    Figures f{0, -1, -1};
    int total = -1;
    f.result = ZRV_constraint_balance(h, &f.freedoms, &f.constraints, &total);
    return f;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> ends;
};

}  // namespace

TEST_F(BalanceAnalysisTest, AnEqualityGroupStatesOneEquationFewerThanItHasMembers) {
  struct Case {
    const char* name;
    int segments;
    std::vector<std::pair<int, int>> equalities;
    std::vector<int> dimensioned;  // segments with a length of their own
    int constraints;
  };
  const Case cases[] = {
      {"one pair", 2, {{0, 1}}, {}, 1},
      {"a chain of three", 3, {{0, 1}, {1, 2}}, {}, 2},
      {"the chain closed", 3, {{0, 1}, {1, 2}, {0, 2}}, {}, 2},  // the third equality is implied
      {"one pair written twice", 2, {{0, 1}, {1, 0}}, {}, 1},
      {"a dimensioned member", 2, {{0, 1}}, {0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ends.clear();
    segments(c.segments);
    for (const auto& [i, j] : c.equalities) equal(i, j);
    for (const int i : c.dimensioned) length(i, 4.0);
    const Figures f = balance();
    EXPECT_EQ(f.result, ZRV_CONSBAL_SUCCEEDED);
    EXPECT_EQ(f.freedoms, 4 * c.segments);
    EXPECT_EQ(f.constraints, c.constraints);
    // Asked again after the model changed back and forth, the analysis gives the same figures:
    // the groups of the first analysis do not pile up.
    ZRV2_g_node* const extra = ZRV_add_g(h, app.add_point(9, 9));
    ZRV_erase_g(h, extra);
    const Figures again = balance();
    EXPECT_EQ(again.freedoms, f.freedoms);
    EXPECT_EQ(again.constraints, f.constraints);
    for (ZRV2_g_node* g : ends) ZRV_erase_g(h, g);
  }
}

// Equal radii between free circles: an equality that closes a cycle is implied by the others, is
// released as PRUNED by the analysis and takes nothing away; the sketch solves from unequal
// starting radii, and the balance asked after the evaluation gives the same figures as before it.
TEST_F(BalanceAnalysisTest, EqualRadiiClosingACycleAreImplied) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> equalities;
    int constraints;
    int pruned;  // how many of the equalities are implied
  };
  const Case cases[] = {
      {"a chain of three", {{0, 1}, {1, 2}}, 2, 0},
      {"the triangle closed", {{0, 1}, {1, 2}, {2, 0}}, 2, 1},
      {"one pair written twice", {{0, 1}, {1, 0}}, 1, 1},
      {"four circles, every pair", {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 3}}, 3, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<zrv_test::FakeGeometry*> circles;
    std::vector<ZRV2_g_node*> nodes;
    for (int i = 0; i < 4; ++i) {
      circles.push_back(app.add_circle(6.0 * i, 1.0 * i, 1.0 + 0.7 * i));
      nodes.push_back(ZRV_add_g(h, circles.back()));
    }
    std::vector<ZRV2_d_node*> equalities;
    for (const auto& [i, j] : c.equalities) {
      equalities.push_back(
          ZRV_add_d(h, app.add_dimension(ZRV_EQUAL_RADIUS, 0.0, circles[i], circles[j]), nodes[i], nodes[j]));
      ASSERT_NE(equalities.back(), nullptr);
    }
    const auto pruned = [&] {
      int n = 0;
      for (ZRV2_d_node* d : equalities) n += d->status == PRUNED ? 1 : 0;
      return n;
    };
    const Figures fresh = balance();
    EXPECT_EQ(fresh.result, ZRV_CONSBAL_SUCCEEDED);
    EXPECT_EQ(fresh.freedoms, 12);
    EXPECT_EQ(fresh.constraints, c.constraints);
    EXPECT_EQ(pruned(), c.pruned);

    EXPECT_EQ(ZRV_evaluate(h, 0, nullptr, 0), ZRV_EVALUATED_FULLY);
    for (const auto& [i, j] : c.equalities) EXPECT_NEAR(circles[i]->radius, circles[j]->radius, 1e-8) << i << "-" << j;
    const Figures after = balance();
    EXPECT_EQ(after.freedoms, fresh.freedoms);
    EXPECT_EQ(after.constraints, fresh.constraints);
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
  }
}

// One equal relative transform between two free lines: the lines' relation takes two equations
// (direction and offset) whether asked before or after an evaluation, never a negative count.
TEST_F(BalanceAnalysisTest, EqualRelativeTransformOfFreeLinesTakesTwoEquations) {
  ZRV2_g_node* const rt = ZRV_add_relative_transform(h, app.add_point(0, 0));
  ASSERT_NE(rt, nullptr);
  zrv_test::FakeGeometry* const a = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const b = app.add_line(3, 1, 0.6, 0.8);
  ZRV2_g_node* const na = ZRV_add_g(h, a);
  ZRV2_g_node* const nb = ZRV_add_g(h, b);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_EQUAL_RELATIVE_TRANSFORM, 0.0, a, b), na, nb, rt), nullptr);
  const Figures fresh = balance();
  EXPECT_EQ(fresh.freedoms, 7);  // two lines and the transform
  EXPECT_EQ(fresh.constraints, 2);
  ZRV_evaluate(h, 0, nullptr, 0);
  const Figures after = balance();
  EXPECT_EQ(after.freedoms, 7);
  EXPECT_EQ(after.constraints, 2);
}

namespace {

// The rigid motions the balance leaves the whole model: three while nothing holds it, one about a
// single held geometry, none for held geometry alone or for three held geometries.
TEST(BalanceRigidMotionsTest, HeldGeometryTakesTheRigidMotionsAway) {
  const struct {
    const char* name;
    int fixed_points;
    int free_points;
    int rigid_motions;
  } cases[] = {
      {"two free points a distance apart", 0, 2, 3},
      {"a fixed point alone", 1, 0, 0},
      {"a free point a distance from a fixed one", 1, 1, 1},
      {"three fixed points and a free one", 3, 1, 0},
  };
  for (const auto& c : cases) {
    zrv_test::FakeApplication app;
    alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
    ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    std::vector<ZRV2_g_node*> points;
    for (int i = 0; i < c.fixed_points + c.free_points; ++i) {
      points.push_back(ZRV_add_g(h, app.add_point(2.0 * i, 1.0)));
      if (i < c.fixed_points) ZRV_fix(h, points.back());
    }
    if (points.size() > 1) {
      ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 2.0, nullptr, nullptr), points[points.size() - 2],
                          points.back()),
                nullptr);
    }
    int freedoms = -1, constraints = -1, total = -1;
    EXPECT_EQ(ZRV_constraint_balance(h, &freedoms, &constraints, &total), ZRV_CONSBAL_SUCCEEDED) << c.name;
    EXPECT_EQ(total, c.rigid_motions) << c.name;
    ZRV_delete_dimension_system(h);
  }
}

}  // namespace
