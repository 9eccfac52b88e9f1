// Closed rings of equal chords on a circle: n points on a circle about a fixed centre, the first one
// also on a fixed axis, every chord |P(i) P(i+1)| equal to the next and the last chord |P(n) P(1)|
// closing the ring. No point can be placed on its own: the common chord length is one more unknown
// that every chord shares, so the ring is solved as one numerical group. Every solve starts away from
// its solution (moved positions, or a drawing made for another radius) and is checked with distances
// the test measures itself.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

double distance(const zrv_test::FakeGeometry* a, const zrv_test::FakeGeometry* b) {
  return std::hypot(a->x - b->x, a->y - b->y);
}

class EqualChordRingTest : public ::testing::Test {
 protected:
  EqualChordRingTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~EqualChordRingTest() override { ZRV_delete_dimension_system(h); }

  // The ring of n points on a circle of radius `radius` about the origin, drawn as the regular polygon
  // with its first corner on the x axis, every free geometry moved from the drawing by up to `moved`
  // (a fixed pattern of offsets, different for each point). The radius dimension asks for `radius`
  // unless `dimensioned` gives another value.
  void build_ring(int n, double radius, double moved, double dimensioned = 0.0) {
    const double pi = std::acos(-1.0);
    axis = app.add_line(0, 0, 1, 0, "X");
    centre = app.add_point(0, 0, "O");
    circle = app.add_circle(0.3 * moved, -0.6 * moved, radius - 0.4 * moved, "C");
    ZRV2_g_node* const n_axis = ZRV_add_g(h, axis);
    ZRV2_g_node* const n_centre = ZRV_add_g(h, centre);
    ZRV2_g_node* const n_circle = ZRV_add_g(h, circle);
    ZRV_fix(h, n_axis);
    ZRV_fix(h, n_centre);
    nodes = {n_axis, n_centre, n_circle};
    std::vector<ZRV2_g_node*> corner_nodes;
    for (int i = 0; i < n; ++i) {
      const double a = 2.0 * pi * i / n;
      const double dx = moved * std::sin(1.7 * i + 0.4);
      const double dy = moved * std::cos(2.3 * i + 1.1);
      corners.push_back(
          app.add_point(radius * std::cos(a) + dx, radius * std::sin(a) + dy, "P" + std::to_string(i + 1)));
      corner_nodes.push_back(ZRV_add_g(h, corners.back()));
      nodes.push_back(corner_nodes.back());
    }
    add(ZRV_add_d(h, app.add_dimension(ZRV_CONCENTRIC, 0.0, centre, circle), n_centre, n_circle));
    radius_dimension = app.add_dimension(ZRV_RADIUS, dimensioned > 0.0 ? dimensioned : radius, circle);
    radius_node = ZRV_add_r(h, radius_dimension, n_circle);
    ASSERT_NE(radius_node, nullptr);
    add(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, corners[0], axis), corner_nodes[0], n_axis));
    for (int i = 0; i < n; ++i)
      add(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, corners[i], circle), corner_nodes[i], n_circle));
    for (int i = 0; i + 1 < n; ++i) {
      const int j = i + 1;
      const int k = (i + 2) % n;
      add(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, corners[i], corners[j]), corner_nodes[i],
                     corner_nodes[j], corner_nodes[j], corner_nodes[k]));
    }
  }

  void add(ZRV2_d_node* d) {
    ASSERT_NE(d, nullptr);
    constraints.push_back(d);
  }

  // Every constraint reported solved, the corners on the circle about the fixed centre with the
  // dimensioned radius, the first corner on the axis, and the n chords equal to the side of the
  // regular n-gon (the ring winds once round the centre, as drawn).
  void expect_regular(int n, double radius) {
    const double pi = std::acos(-1.0);
    for (ZRV2_d_node* d : constraints) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_EQ(ZRV_status_r(h, radius_node), D_SOLVED);
    EXPECT_EQ(centre->x, 0.0);
    EXPECT_EQ(centre->y, 0.0);
    EXPECT_NEAR(circle->x, 0.0, kTolerance);
    EXPECT_NEAR(circle->y, 0.0, kTolerance);
    EXPECT_NEAR(circle->radius, radius, kTolerance);
    EXPECT_NEAR(corners[0]->y, 0.0, kTolerance);
    const double side = 2.0 * radius * std::sin(pi / n);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(corners[i]->name);
      EXPECT_EQ(ZRV_status_g(h, nodes[3 + i]), G_WELL_DEFINED);
      EXPECT_NEAR(distance(corners[i], centre), radius, kTolerance);
      EXPECT_NEAR(distance(corners[i], corners[(i + 1) % n]), side, kTolerance);
    }
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  zrv_test::FakeGeometry* axis = nullptr;
  zrv_test::FakeGeometry* centre = nullptr;
  zrv_test::FakeGeometry* circle = nullptr;
  zrv_test::FakeDimension* radius_dimension = nullptr;
  ZRV2_r_node* radius_node = nullptr;
  std::vector<zrv_test::FakeGeometry*> corners;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<ZRV2_d_node*> constraints;
};

struct RingCase {
  int corners;
  double moved;  // how far the free geometry starts from the drawing
  bool listed;   // ZRV_evaluate lists every geometry (else none)
};

void PrintTo(const RingCase& c, std::ostream* os) {
  *os << c.corners << " corners moved by " << c.moved << (c.listed ? ", listed" : ", unlisted");
}

class EqualChordRingSolves : public EqualChordRingTest, public ::testing::WithParamInterface<RingCase> {};

// The ring closes on the regular polygon: every chord, the closing one included, has the same length.
TEST_P(EqualChordRingSolves, RingClosesOnTheRegularPolygon) {
  const RingCase& c = GetParam();
  const double radius = 30.0;
  build_ring(c.corners, radius, c.moved);
  const int result = c.listed ? ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE)
                              : ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE);
  EXPECT_EQ(result, ZRV_FULL_EVAL);
  expect_regular(c.corners, radius);
}

INSTANTIATE_TEST_SUITE_P(Rings, EqualChordRingSolves,
                         ::testing::Values(RingCase{4, 0.9, true}, RingCase{5, 0.9, false}, RingCase{6, 0.9, true},
                                           RingCase{6, 2.0, false}, RingCase{7, 0.5, true}),
                         [](const ::testing::TestParamInfo<RingCase>& info) {
                           return std::to_string(info.param.corners) + "_corners_" +
                                  (info.param.listed ? "listed_" : "unlisted_") + std::to_string(info.index);
                         });

// An edited radius re-evaluates the whole ring: the corners move onto the new circle and the chords
// follow, for small and large edits, larger and smaller. The group starts from the solved ring, where
// only the radius is wrong: the solve must move the radius and the corners together.
TEST_F(EqualChordRingTest, EditedRadiusMovesTheWholeRing) {
  for (const double edited : {30.3, 36.0, 24.0, 45.0}) {
    SCOPED_TRACE(edited);
    build_ring(6, 30.0, 0.9);
    ASSERT_EQ(ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    expect_regular(6, 30.0);
    radius_dimension->value = edited;
    ZRV_changed_r(h, radius_node, CHANGED_UNTIL_RE_EVALUATE);
    const int again = ZRV_re_evaluate(h, 0, nullptr, 1, ZRV_STANDARD_SOLVE);
    EXPECT_TRUE(again == ZRV_FULL_EVAL || again == ZRV_PARTIALLY_INCREMENTAL_EVAL ||
                again == ZRV_FULLY_INCREMENTAL_EVAL)
        << again;
    expect_regular(6, edited);
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    corners.clear();
    nodes.clear();
    constraints.clear();
  }
}

// A ring drawn exactly regular on a circle of another size: every corner already has equal chords and
// lies on the drawn circle, and the radius dimension alone asks for the move.
TEST_F(EqualChordRingTest, RegularRingDrawnForAnotherRadiusFollowsTheDimension) {
  build_ring(6, 30.0, 0.0, 36.0);
  EXPECT_EQ(ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  expect_regular(6, 36.0);
}

// The all-numerical switch sends every node to the numerical fallback, so even a point held by two
// distances becomes a numerical group.
class AllNumericalTest : public ::testing::Test {
 protected:
  AllNumericalTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~AllNumericalTest() override { ZRV_delete_dimension_system(h); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

// With every node sent to the numerical fallback, each group it solves is placed by both compute
// passes: the final positions are the solved ones, not those the first pass left behind.
TEST_F(AllNumericalTest, GroupsArePlacedByBothComputePasses) {
  zrv_test::FakeGeometry* const a = app.add_point(0, 0, "A");
  zrv_test::FakeGeometry* const b = app.add_point(10, 0, "B");
  zrv_test::FakeGeometry* const p = app.add_point(4.0, 4.0, "P");
  ZRV2_g_node* const na = ZRV_add_g(h, a);
  ZRV2_g_node* const nb = ZRV_add_g(h, b);
  ZRV2_g_node* const np = ZRV_add_g(h, p);
  ZRV_fix(h, na);
  ZRV_fix(h, nb);
  ZRV2_d_node* const da = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 6.0, p, a), np, na);
  ZRV2_d_node* const db = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 8.0, p, b), np, nb);
  ASSERT_NE(da, nullptr);
  ASSERT_NE(db, nullptr);
  ZRV2_set_all_numerical(h, 1);
  ZRV2_g_node* const all[] = {na, nb, np};
  EXPECT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_EQ(ZRV_status_d(h, da), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, db), D_SOLVED);
  EXPECT_NEAR(distance(p, a), 6.0, kTolerance);
  EXPECT_NEAR(distance(p, b), 8.0, kTolerance);
  EXPECT_EQ(a->x, 0.0);
  EXPECT_EQ(b->x, 10.0);
}

}  // namespace
