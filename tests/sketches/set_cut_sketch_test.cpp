// A rigid body of a corner and two parallel edge lines, held at its corner and at both edges by
// outside geometry, solved through the interface from a moved start. The solver may cut the body
// apart to place it, but the body must come back whole: the test measures the body's own distances
// and directions and every hold itself, and checks that the statuses report the solve as it is.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enquiry.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

// Signed distance of (x, y) from a line.
double off_line(const FakeGeometry* l, double x, double y) {
  return (l->dx * (y - l->y) - l->dy * (x - l->x)) / std::hypot(l->dx, l->dy);
}
// Sine of the angle between two lines.
double turn_between(const FakeGeometry* a, const FakeGeometry* b) {
  return (a->dx * b->dy - a->dy * b->dx) / (std::hypot(a->dx, a->dy) * std::hypot(b->dx, b->dy));
}

class SetCutSketch : public ::testing::Test {
 protected:
  SetCutSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~SetCutSketch() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, n);
    nodes.push_back(n);
    return n;
  }
  void relate(int type, ZRV2_g_node* a, ZRV2_g_node* b, double value = 0.0) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, nullptr, nullptr), a, b);
    ASSERT_NE(d, nullptr);
    dimensions.push_back(d);
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  void clear() {
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
    dimensions.clear();
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<ZRV2_d_node*> dimensions;
};

// The body: a corner at (20, 20), its lower edge through (20, 22) and its upper edge through
// (20, 25), both along (1, 0.1). The corner is held by a point (at distance 3, or on it), the lower
// edge at 2 from a ground line and the upper edge at 2.5 from a far line; which of the outside
// geometry is fixed varies. With both lines free the solver once cut the body at its corner against
// its upper edge and then cut that edge off as well: the corner went to the point alone (18 from its
// edge instead of 1.99) while the evaluation still came back full.
TEST_F(SetCutSketch, BodyHeldAtItsCornerAndEdgesComesBackWhole) {
  struct Case {
    const char* name;
    bool point_fixed;
    bool on_point;  // the corner on the point, else at distance 3 from it
    bool ground_fixed;
    bool far_fixed;
  };
  for (const Case c : {Case{"fixed point, both lines free", true, false, false, false},
                       Case{"corner on a fixed point, both lines free", true, true, false, false},
                       Case{"fixed point and ground, far line free", true, false, true, false},
                       Case{"nothing fixed", false, false, false, false}}) {
    SCOPED_TRACE(c.name);
    FakeGeometry* const corner = app.add_point(20, 20);
    FakeGeometry* const lower = app.add_line(20, 22, 1, 0.1);
    FakeGeometry* const upper = app.add_line(20, 25, 1, 0.1);
    FakeGeometry* const set_geometry = app.add_point(0, 0);
    set_geometry->type = ZRV_SET;
    ZRV2_g_node* const set = add(set_geometry);
    ZRV2_g_node* const nc = add(corner);
    ZRV2_g_node* const nl = add(lower);
    ZRV2_g_node* const nu = add(upper);
    for (ZRV2_g_node* m : {nc, nl, nu}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
    FakeGeometry* const q = app.add_point(0, 0);
    FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
    FakeGeometry* const far = app.add_line(0, 9, 1, 0.2);
    ZRV2_g_node* const nq = add(q, c.point_fixed);
    ZRV2_g_node* const ng = add(ground, c.ground_fixed);
    ZRV2_g_node* const nf = add(far, c.far_fixed);
    if (c.on_point) relate(ZRV_COINCIDENT, nc, nq);
    else relate(ZRV_DISTANCE, nq, nc, 3.0);
    relate(ZRV_DISTANCE, nl, ng, 2.0);
    relate(ZRV_DISTANCE, nu, nf, 2.5);
    evaluate();

    // The body kept its shape.
    const double stretch = std::hypot(1.0, 0.1);
    EXPECT_NEAR(std::fabs(off_line(lower, corner->x, corner->y)), 2.0 / stretch, kTolerance);
    EXPECT_NEAR(std::fabs(off_line(upper, corner->x, corner->y)), 5.0 / stretch, kTolerance);
    EXPECT_NEAR(off_line(lower, corner->x, corner->y) * off_line(upper, corner->x, corner->y),
                10.0 / (stretch * stretch), kTolerance);
    EXPECT_NEAR(turn_between(lower, upper), 0.0, kTolerance);
    // The holds.
    EXPECT_NEAR(std::hypot(corner->x - q->x, corner->y - q->y), c.on_point ? 0.0 : 3.0, kTolerance);
    if (c.point_fixed) {
      EXPECT_NEAR(q->x, 0.0, kTolerance);
      EXPECT_NEAR(q->y, 0.0, kTolerance);
    }
    if (c.ground_fixed) {
      EXPECT_NEAR(ground->dy, 0.0, kTolerance);
    }
    EXPECT_NEAR(turn_between(lower, ground), 0.0, kTolerance);
    EXPECT_NEAR(std::fabs(off_line(ground, lower->x, lower->y)), 2.0, kTolerance);
    EXPECT_NEAR(turn_between(upper, far), 0.0, kTolerance);
    EXPECT_NEAR(std::fabs(off_line(far, upper->x, upper->y)), 2.5, kTolerance);
    // Solved, and reported so.
    for (ZRV2_d_node* d : dimensions) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    for (ZRV2_g_node* g : {set, nc, nl, nu}) {
      const int status = ZRV_status_g(h, g);
      EXPECT_TRUE(status == G_WELL_DEFINED || status == G_UNDER_DEFINED) << status;
    }
    clear();
  }
}

// The same body with the point and the far line fixed and the ground free: the body is placed by
// the two fixed holds (a two-point cut at the corner and the upper edge). From this start the upper
// edge is put on the far line's side away from the point, where the corner cannot reach its circle
// about the point; only the other side solves, and the solver does not yet turn to it. Whatever it
// leaves, a body that did not come back whole with its holds met must not be reported solved.
TEST_F(SetCutSketch, BodyNotPlacedWholeIsNotReportedSolved) {
  FakeGeometry* const corner = app.add_point(20, 20);
  FakeGeometry* const lower = app.add_line(20, 22, 1, 0.1);
  FakeGeometry* const upper = app.add_line(20, 25, 1, 0.1);
  FakeGeometry* const set_geometry = app.add_point(0, 0);
  set_geometry->type = ZRV_SET;
  ZRV2_g_node* const set = add(set_geometry);
  ZRV2_g_node* const nc = add(corner);
  ZRV2_g_node* const nl = add(lower);
  ZRV2_g_node* const nu = add(upper);
  for (ZRV2_g_node* m : {nc, nl, nu}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
  FakeGeometry* const q = app.add_point(0, 0);
  FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
  FakeGeometry* const far = app.add_line(0, 9, 1, 0.2);
  ZRV2_g_node* const nq = add(q, true);
  ZRV2_g_node* const ng = add(ground);
  ZRV2_g_node* const nf = add(far, true);
  relate(ZRV_DISTANCE, nq, nc, 3.0);
  relate(ZRV_DISTANCE, nl, ng, 2.0);
  relate(ZRV_DISTANCE, nu, nf, 2.5);
  evaluate();
  const double stretch = std::hypot(1.0, 0.1);
  const bool whole = std::fabs(std::fabs(off_line(lower, corner->x, corner->y)) - 2.0 / stretch) <= kTolerance &&
                     std::fabs(std::fabs(off_line(upper, corner->x, corner->y)) - 5.0 / stretch) <= kTolerance &&
                     std::fabs(turn_between(lower, upper)) <= kTolerance;
  const bool held = std::fabs(std::hypot(corner->x, corner->y) - 3.0) <= kTolerance &&
                    std::fabs(turn_between(upper, far)) <= kTolerance &&
                    std::fabs(std::fabs(off_line(far, upper->x, upper->y)) - 2.5) <= kTolerance;
  bool reported_solved = true;
  for (ZRV2_d_node* d : dimensions) reported_solved = reported_solved && ZRV_status_d(h, d) == D_SOLVED;
  for (ZRV2_g_node* g : {set, nc, nl, nu}) {
    const int status = ZRV_status_g(h, g);
    reported_solved = reported_solved && (status == G_WELL_DEFINED || status == G_UNDER_DEFINED);
  }
  if (!whole || !held) {
    EXPECT_FALSE(reported_solved);
  }
  if (reported_solved) {
    EXPECT_TRUE(whole);
    EXPECT_TRUE(held);
  }
}

}  // namespace
