// A point held by an equal-distance pair and a third constraint: the pair puts the point on the
// perpendicular bisector of its two partners, the third constraint places it along that line. Built
// through the ZRV_ interface from moved starts; the test measures the solved point itself.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "interface/manager_globals.h"
#include "debug/solve_statistics.h"
#include "manager/manager.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class PointByEqualPairTest : public ::testing::Test {
 protected:
  PointByEqualPairTest() {
    h = new (memory) ZRV_dimension_system(1e-8, 1000.0, nullptr);
    app.register_with(h);
  }
  ~PointByEqualPairTest() override { ZRV_delete_dimension_system(h); }

  struct Node {
    FakeGeometry* owner;
    ZRV2_g_node* node;
  };
  Node add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    all.push_back(n);
    return {g, n};
  }
  Node point(double x, double y, bool fixed = false) { return add(app.add_point(x, y), fixed); }
  Node line(double px, double py, double dx, double dy) {
    const double n = std::hypot(dx, dy);
    return add(app.add_line(px, py, dx / n, dy / n), true);
  }
  Node circle(double cx, double cy, double r) { return add(app.add_circle(cx, cy, r), true); }
  void join(int kind, Node a, Node b, double value) {
    EXPECT_NE(ZRV_add_d(h, app.add_dimension(kind, value, a.owner, b.owner), a.node, b.node), nullptr);
  }
  void equal_distances(Node a, Node b, Node c, Node d) {
    EXPECT_NE(
        ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a.owner, b.owner), a.node, b.node, c.node, d.node),
        nullptr);
  }
  void clear() {
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(all.size()), all.data(), ZRV_STANDARD_SOLVE); }
  double statistic(int which) const { return h->manager->context->statistic(which); }
  static double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  zrv_test::FakeApplication app;
  std::vector<ZRV2_g_node*> all;
};

// The pair's far point B hangs by one bar from the fixed A, so it is placed first and the point is
// left with its two equal-distance members and the third constraint: a closed-form placement on the
// bisector of A and B, with no numerical subdiagram, for each kind of third partner.
TEST_F(PointByEqualPairTest, ThePointLandsOnTheBisectorWhereTheThirdConstraintHolds) {
  enum Third { kPointDistance, kLineDistance, kCircleDistance, kOnLine };
  struct Case {
    const char* name;
    Third third;
    double value;
  };
  for (const Case& c :
       {Case{"distance to a point", kPointDistance, 6.0}, Case{"distance to a line", kLineDistance, 2.0},
        Case{"distance to a circle", kCircleDistance, 1.5}, Case{"on a line", kOnLine, 0.0}}) {
    for (const double start : {0.0, 1.3, -2.1}) {
      SCOPED_TRACE(std::string(c.name) + ", start moved by " + std::to_string(start));
      const Node a = point(0, 0, true), b = point(6, 0);
      join(ZRV_DISTANCE, a, b, 6.0);
      const Node p = point(4.2 + start, 3.1 - 0.5 * start);
      equal_distances(p, a, p, b);
      Node partner{};
      switch (c.third) {
        case kPointDistance:
          partner = point(3, 10, true);
          join(ZRV_DISTANCE, p, partner, c.value);
          break;
        case kLineDistance:
        case kOnLine:
          partner = line(0, 8, 1, 0.2);
          join(c.third == kOnLine ? ZRV_COINCIDENT : ZRV_DISTANCE, p, partner, c.value);
          break;
        case kCircleDistance:
          partner = circle(3, 9, 2.0);
          join(ZRV_DISTANCE, p, partner, c.value);
          break;
      }
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      EXPECT_NEAR(distance(a.owner, b.owner), 6.0, 1e-8);
      EXPECT_NEAR(distance(p.owner, a.owner), distance(p.owner, b.owner), 1e-8);
      const FakeGeometry* q = partner.owner;
      switch (c.third) {
        case kPointDistance:
          EXPECT_NEAR(distance(p.owner, q), c.value, 1e-8);
          break;
        case kLineDistance:
        case kOnLine:
          EXPECT_NEAR(std::fabs((p.owner->x - q->x) * q->dy - (p.owner->y - q->y) * q->dx), c.value, 1e-8);
          break;
        case kCircleDistance:
          EXPECT_NEAR(std::fabs(distance(p.owner, q) - q->radius), c.value, 1e-8);
          break;
      }
      EXPECT_EQ(statistic(ZRV2_solve_statistics::subdiagram_num_calls), 0.0);
      clear();
    }
  }
}

// The apex of an isosceles triangle on the fixed axis of symmetry: the third constraint (the apex on
// the axis) runs along the bisector of the base, so the three constraints on the apex do not place it
// by themselves; the height does, and every constraint holds.
TEST_F(PointByEqualPairTest, AThirdLineAlongTheBisectorDoesNotPlaceThePoint) {
  const Node x = line(0, 0, 1, 0), y = line(0, 0, 0, 1);
  const Node a = point(-19.1, -1.4), b = point(20.7, 1.4), c = point(-1.4, 36.4);
  join(ZRV_COINCIDENT, a, x, 0.0);
  join(ZRV_COINCIDENT, b, x, 0.0);
  join(ZRV_COINCIDENT, c, y, 0.0);
  equal_distances(a, c, b, c);
  join(ZRV_DISTANCE, a, b, 40.0);
  join(ZRV_DISTANCE, c, x, 35.0);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(c.owner->x, 0.0, 1e-8);
  EXPECT_NEAR(std::fabs(c.owner->y), 35.0, 1e-8);
  EXPECT_NEAR(distance(a.owner, c.owner), distance(b.owner, c.owner), 1e-8);
  EXPECT_NEAR(distance(a.owner, b.owner), 40.0, 1e-8);
}

// The point on a fixed circle and as far from A as from B, with B hung from the fixed A by one bar and
// moved: the bisector of AB cuts the circle on either side of AB, and the point keeps the side of
// A -> B it is drawn on, also when it starts nearer the crossing on the other side (a start between
// AB and the circle's centre lies nearer the crossing across AB). The side is read against the
// solved AB.
TEST_F(PointByEqualPairTest, ThePointKeepsTheSideOfItsPartnersLineItIsDrawnOn) {
  struct Case {
    double centre_y;  // the circle about (3, centre_y), radius 4
    double start_x, start_y;
  };
  const Case cases[] = {
      {1.0, 3.6, 0.7},    // drawn left of A -> B, nearer the crossing on the right
      {-1.0, 2.4, -0.7},  // the mirror image: drawn right, nearer the crossing on the left
      {1.0, 2.4, -0.7},   // drawn right, and the crossing on the right is the nearer one too
      {-1.0, 3.6, 0.7},   // drawn left, nearer the crossing on the left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("circle centre y " + std::to_string(c.centre_y) + ", start " + std::to_string(c.start_x) + ", " +
                 std::to_string(c.start_y));
    const Node a = point(0, 0, true);
    const Node b = point(5.9, 0.4);
    join(ZRV_DISTANCE, a, b, 6.0);
    const Node p = point(c.start_x, c.start_y);
    const Node circle_node = circle(3, c.centre_y, 4.0);
    equal_distances(p, a, p, b);
    join(ZRV_COINCIDENT, p, circle_node, 0.0);
    // Side of P against the line A -> B: positive to the left.
    auto side = [&]() {
      return (b.owner->x - a.owner->x) * (p.owner->y - a.owner->y) -
             (b.owner->y - a.owner->y) * (p.owner->x - a.owner->x);
    };
    const bool drawn_left = side() > 0.0;
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(distance(p.owner, a.owner), distance(p.owner, b.owner), 1e-8);
    EXPECT_NEAR(distance(p.owner, circle_node.owner), 4.0, 1e-8);
    EXPECT_NEAR(distance(a.owner, b.owner), 6.0, 1e-8);
    EXPECT_EQ(side() > 0.0, drawn_left);
    EXPECT_GT(std::fabs(side()), 1.0);
    // Placed in closed form, not by a numerical subdiagram.
    EXPECT_EQ(statistic(ZRV2_solve_statistics::subdiagram_num_calls), 0.0);
    clear();
  }
}

}  // namespace
