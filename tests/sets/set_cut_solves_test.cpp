// Rigid sets held to the rest of a sketch at one point or at two, solved through the ZRV_ interface
// from moved starts. The set may only move as one body: the solver cuts the held member off, places it
// with the outside geometry and then carries the set onto it. Checked with distances the test
// measures itself.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

double gap(const FakeGeometry* p, const FakeGeometry* q) { return std::hypot(p->x - q->x, p->y - q->y); }

class SetCutTest : public ::testing::Test {
 protected:
  SetCutTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~SetCutTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(FakeGeometry* g) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    nodes.push_back(n);
    return n;
  }
  ZRV2_g_node* fixed_point(double x, double y) {
    ZRV2_g_node* const n = add(app.add_point(x, y));
    ZRV_fix(h, n);
    return n;
  }
  ZRV2_g_node* make_set() {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SET;
    return add(g);
  }
  zrv_test::FakeDimension* relate(int type, ZRV2_g_node* a, ZRV2_g_node* b, double value = 0.0) {
    zrv_test::FakeDimension* const d = app.add_dimension(type, value, nullptr, nullptr);
    EXPECT_NE(ZRV_add_d(h, d, a, b), nullptr);
    return d;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

// A triangle held as one body, one corner on a point that two fixed points place by distances.
TEST_F(SetCutTest, SetHeldAtOnePointFollowsThatPoint) {
  struct Case {
    double dx, dy, turn;
  };
  for (const Case c : {Case{0, 0, 0}, Case{7, -3, 0.6}, Case{-12, 9, 2.5}}) {
    SCOPED_TRACE("moved by " + std::to_string(c.dx) + "," + std::to_string(c.dy) + " turned " + std::to_string(c.turn));
    const double ca = std::cos(c.turn), sa = std::sin(c.turn);
    auto at = [&](double x, double y) {
      return app.add_point(20 + c.dx + ca * x - sa * y, 20 + c.dy + sa * x + ca * y);
    };
    FakeGeometry* const a = at(0, 0);
    FakeGeometry* const b = at(4, 0);
    FakeGeometry* const cc = at(1, 3);
    ZRV2_g_node* const set = make_set();
    ZRV2_g_node* const na = add(a);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const nc = add(cc);
    for (ZRV2_g_node* m : {na, nb, nc}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
    ZRV2_g_node* const f1 = fixed_point(0, 0);
    ZRV2_g_node* const f2 = fixed_point(10, 0);
    FakeGeometry* const x = app.add_point(3, 6);
    ZRV2_g_node* const nx = add(x);
    zrv_test::FakeDimension* const first = relate(ZRV_DISTANCE, f1, nx, 6.0);
    relate(ZRV_DISTANCE, f2, nx, 8.0);
    relate(ZRV_COINCIDENT, na, nx);
    // Solved twice: the second time with a new distance and the whole body moved away again, so a
    // member that did not come back into the set after the first solve would be left behind.
    for (const double r : {6.0, 7.0}) {
      SCOPED_TRACE("distance " + std::to_string(r));
      first->value = r;
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      EXPECT_NEAR(std::hypot(x->x, x->y), r, 1e-7);
      EXPECT_NEAR(std::hypot(x->x - 10, x->y), 8.0, 1e-7);
      EXPECT_NEAR(gap(a, x), 0.0, 1e-7);
      EXPECT_NEAR(gap(a, b), 4.0, 1e-7);
      EXPECT_NEAR(gap(a, cc), std::sqrt(10.0), 1e-7);
      EXPECT_NEAR(gap(b, cc), std::sqrt(18.0), 1e-7);
      for (FakeGeometry* g : {a, b, cc}) {
        g->x += 5.0;
        g->y -= 3.0;
      }
    }
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
  }
}

// A triangle held as one body at two corners: one corner on a fixed point, the other on a fixed
// line. The corners' distance inside the body decides where the second one meets the line.
TEST_F(SetCutTest, SetHeldAtTwoPointsMeetsBothHolds) {
  struct Case {
    double dx, dy, turn;
  };
  for (const Case c : {Case{0, 0, 0}, Case{7, -3, 0.6}, Case{-12, 9, 2.5}}) {
    SCOPED_TRACE("moved by " + std::to_string(c.dx) + "," + std::to_string(c.dy) + " turned " + std::to_string(c.turn));
    const double ca = std::cos(c.turn), sa = std::sin(c.turn);
    auto at = [&](double x, double y) {
      return app.add_point(20 + c.dx + ca * x - sa * y, 20 + c.dy + sa * x + ca * y);
    };
    FakeGeometry* const a = at(0, 0);
    FakeGeometry* const b = at(5, 0);
    FakeGeometry* const cc = at(1, 3);
    ZRV2_g_node* const set = make_set();
    ZRV2_g_node* const na = add(a);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const nc = add(cc);
    for (ZRV2_g_node* m : {na, nb, nc}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
    ZRV2_g_node* const pin = fixed_point(1, 1);
    ZRV2_g_node* const rail = add(app.add_line(0, 4, 1, 0));
    ZRV_fix(h, rail);
    relate(ZRV_COINCIDENT, na, pin);
    relate(ZRV_COINCIDENT, nb, rail);
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      EXPECT_NEAR(a->x, 1.0, 1e-7);
      EXPECT_NEAR(a->y, 1.0, 1e-7);
      EXPECT_NEAR(b->y, 4.0, 1e-7);
      EXPECT_NEAR(gap(a, b), 5.0, 1e-7);
      EXPECT_NEAR(gap(a, cc), std::sqrt(10.0), 1e-7);
      EXPECT_NEAR(gap(b, cc), 5.0, 1e-7);
      for (FakeGeometry* g : {a, b, cc}) {
        g->x -= 4.0;
        g->y += 6.0;
      }
    }
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
  }
}

// A body held at one corner by a fixed point and turned by an angle between one of its edges (a
// member line) and a fixed line: the corner and the edge are cut apart under the angular rule (the
// edge is not copied), and the body is carried onto both.
TEST_F(SetCutTest, SetHeldAtOnePointAndTurnedByAnAngle) {
  for (const double turn : {0.0, 0.7, 2.9}) {
    SCOPED_TRACE("turned " + std::to_string(turn));
    const double ca = std::cos(turn), sa = std::sin(turn);
    FakeGeometry* const a = app.add_point(8 + 0, 5 + 0);
    FakeGeometry* const b = app.add_point(8 + 4 * ca, 5 + 4 * sa);
    FakeGeometry* const edge = app.add_line(8, 5, ca, sa);
    ZRV2_g_node* const set = make_set();
    ZRV2_g_node* const na = add(a);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const ne = add(edge);
    for (ZRV2_g_node* m : {na, nb, ne}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
    ZRV2_g_node* const pin = fixed_point(1, 1);
    ZRV2_g_node* const ground = add(app.add_line(0, 0, 1, 0));
    ZRV_fix(h, ground);
    relate(ZRV_COINCIDENT, na, pin);
    relate(ZRV_ANGLE, ne, ground, 0.5);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(a->x, 1.0, 1e-7);
    EXPECT_NEAR(a->y, 1.0, 1e-7);
    EXPECT_NEAR(gap(a, b), 4.0, 1e-7);
    // The edge still runs through both corners, at the angle to the ground line.
    const double cross = edge->dx * (b->y - a->y) - edge->dy * (b->x - a->x);
    EXPECT_NEAR(cross / std::hypot(edge->dx, edge->dy), 0.0, 1e-7);
    const double angle = std::atan2(edge->dy, edge->dx);
    EXPECT_NEAR(std::fabs(std::sin(angle)), std::sin(0.5), 1e-7);
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
  }
}

// A body held at one corner by a fixed point and turned by two of its edges (parallel member lines)
// that are both kept parallel to a fixed ground line, with a free point at a distance from each
// edge: held at one place and along one direction class, the set is cut at the fixed point against
// its last edge, and the corner and both edges end where the holds put them.
TEST_F(SetCutTest, SetHeldAtAFixedPointAndAlongParallelEdges) {
  for (const double turn : {0.0, 0.8, 2.6}) {
    SCOPED_TRACE("turned " + std::to_string(turn));
    const double ca = std::cos(turn), sa = std::sin(turn);
    auto at = [&](double x, double y) { return std::pair<double, double>{9 + ca * x - sa * y, 4 + sa * x + ca * y}; };
    const auto [ax, ay] = at(0, 0);
    const auto [ux, uy] = at(0, 2);
    const auto [vx, vy] = at(0, 5);
    FakeGeometry* const corner = app.add_point(ax, ay);
    FakeGeometry* const lower = app.add_line(ux, uy, ca, sa);
    FakeGeometry* const upper = app.add_line(vx, vy, ca, sa);
    ZRV2_g_node* const set = make_set();
    ZRV2_g_node* const nc = add(corner);
    ZRV2_g_node* const nl = add(lower);
    ZRV2_g_node* const nu = add(upper);
    for (ZRV2_g_node* m : {nc, nl, nu}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
    ZRV2_g_node* const pin = fixed_point(1, 1);
    ZRV2_g_node* const ground = add(app.add_line(0, 0, 1, 0));
    ZRV_fix(h, ground);
    FakeGeometry* const q1 = app.add_point(3, 7);
    FakeGeometry* const q2 = app.add_point(-2, 9);
    ZRV2_g_node* const n1 = add(q1);
    ZRV2_g_node* const n2 = add(q2);
    relate(ZRV_COINCIDENT, nc, pin);
    relate(ZRV_PARALLEL, nl, ground);
    relate(ZRV_PARALLEL, nu, ground);
    relate(ZRV_DISTANCE, nl, n1, 1.5);
    relate(ZRV_DISTANCE, nu, n2, 2.5);
    const int result = evaluate();
    EXPECT_TRUE(result == ZRV_FULL_EVAL || result == ZRV_PARTIALLY_INCREMENTAL_EVAL) << result;
    // The corner on the pin, the body unchanged, both edges parallel to the ground.
    EXPECT_NEAR(corner->x, 1.0, 1e-7);
    EXPECT_NEAR(corner->y, 1.0, 1e-7);
    auto off_line = [](const FakeGeometry* l, double x, double y) {
      return (l->dx * (y - l->y) - l->dy * (x - l->x)) / std::hypot(l->dx, l->dy);
    };
    EXPECT_NEAR(std::fabs(off_line(lower, corner->x, corner->y)), 2.0, 1e-7);
    EXPECT_NEAR(std::fabs(off_line(upper, corner->x, corner->y)), 5.0, 1e-7);
    EXPECT_NEAR(lower->dy / std::hypot(lower->dx, lower->dy), 0.0, 1e-7);
    EXPECT_NEAR(upper->dy / std::hypot(upper->dx, upper->dy), 0.0, 1e-7);
    EXPECT_NEAR(std::fabs(off_line(lower, q1->x, q1->y)), 1.5, 1e-7);
    EXPECT_NEAR(std::fabs(off_line(upper, q2->x, q2->y)), 2.5, 1e-7);
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
  }
}

// A body pinned by two of its points, both fixed at one place, and turned by two edges: one at an
// angle to a fixed ground line, the other parallel to a free line through a fixed point. The body
// turns about the pin; the fixed points stay where they are.
TEST_F(SetCutTest, SetPinnedByTwoFixedPointsTurnsAboutThem) {
  for (const double turn : {0.0, 0.9, 2.7}) {
    SCOPED_TRACE("turned " + std::to_string(turn));
    const double ca = std::cos(turn), sa = std::sin(turn);
    FakeGeometry* const p1 = app.add_point(9, 4);
    FakeGeometry* const p2 = app.add_point(9, 4);
    FakeGeometry* const tip = app.add_point(9 + 4 * ca, 4 + 4 * sa);
    FakeGeometry* const e1 = app.add_line(9, 4, ca, sa);
    FakeGeometry* const e2 = app.add_line(9, 4, -sa, ca);
    ZRV2_g_node* const set = make_set();
    ZRV2_g_node* const n1 = add(p1);
    ZRV2_g_node* const n2 = add(p2);
    ZRV2_g_node* const nt = add(tip);
    ZRV2_g_node* const ne1 = add(e1);
    ZRV2_g_node* const ne2 = add(e2);
    for (ZRV2_g_node* m : {n1, n2, nt, ne1, ne2}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
    ZRV_fix(h, n1);
    ZRV_fix(h, n2);
    ZRV2_g_node* const ground = add(app.add_line(0, 0, 1, 0));
    ZRV_fix(h, ground);
    FakeGeometry* const guide = app.add_line(-3, 2, 1, 1);
    ZRV2_g_node* const ng = add(guide);
    ZRV2_g_node* const q = fixed_point(-3, -5);
    relate(ZRV_ANGLE, ne1, ground, 0.5);
    relate(ZRV_PARALLEL, ne2, ng);
    relate(ZRV_COINCIDENT, q, ng);
    const int result = evaluate();
    EXPECT_TRUE(result == ZRV_FULL_EVAL || result == ZRV_PARTIALLY_INCREMENTAL_EVAL) << result;
    for (const FakeGeometry* p : {p1, p2}) {
      EXPECT_NEAR(p->x, 9.0, 1e-7);
      EXPECT_NEAR(p->y, 4.0, 1e-7);
    }
    EXPECT_NEAR(gap(p1, tip), 4.0, 1e-7);
    const double n = std::hypot(e1->dx, e1->dy);
    EXPECT_NEAR(std::fabs(e1->dy / n), std::sin(0.5), 1e-7);
    // The tip still on the first edge, the second edge across it and parallel to the guide.
    EXPECT_NEAR((e1->dx * (tip->y - e1->y) - e1->dy * (tip->x - e1->x)) / n, 0.0, 1e-7);
    EXPECT_NEAR((e1->dx * e2->dx + e1->dy * e2->dy) / (n * std::hypot(e2->dx, e2->dy)), 0.0, 1e-7);
    EXPECT_NEAR(e2->dx * guide->dy - e2->dy * guide->dx, 0.0, 1e-7);
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
  }
}

}  // namespace
