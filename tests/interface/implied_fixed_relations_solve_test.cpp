// Sketches whose fixed geometry already stands in a relation that no constraint states: the solver
// writes the relation down before pruning, so that a constraint which merely restates it (through the
// free geometry) is recognised as implied rather than counted as one equation too many.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class ImpliedFixedRelationsSolveTest : public ::testing::Test {
 protected:
  ImpliedFixedRelationsSolveTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~ImpliedFixedRelationsSolveTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(zrv_test::FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, node);
    return node;
  }
  ZRV2_d_node* constrain(int type, double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
                         ZRV2_g_node* nb) {
    return ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb);
  }

  static double cross(const zrv_test::FakeGeometry* a, const zrv_test::FakeGeometry* b) {
    return a->dx * b->dy - a->dy * b->dx;
  }
  // Distance from (x, y) to the line g.
  static double to_line(const zrv_test::FakeGeometry* g, double x, double y) {
    return std::fabs((x - g->x) * g->dy - (y - g->y) * g->dx);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// Two fixed parallel lines and a free line made parallel to both at a distance from the first: the
// second PARALLEL restates the parallelism of the fixed lines and costs no equation.
TEST_F(ImpliedFixedRelationsSolveTest, ALineParallelToTwoParallelFixedLinesSolves) {
  zrv_test::FakeGeometry* l1 = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* l2 = app.add_line(3, 5, -1, 0);
  const double a = 0.2;  // moved start: tilted and off its place
  zrv_test::FakeGeometry* m = app.add_line(1, 3, std::cos(a), std::sin(a));
  ZRV2_g_node* n1 = add(l1, true);
  ZRV2_g_node* n2 = add(l2, true);
  ZRV2_g_node* nm = add(m, false);
  ZRV2_d_node* p1 = constrain(ZRV_PARALLEL, 0.0, m, nm, l1, n1);
  ZRV2_d_node* p2 = constrain(ZRV_PARALLEL, 0.0, m, nm, l2, n2);
  ZRV2_d_node* d = constrain(ZRV_DISTANCE, 2.0, m, nm, l1, n1);
  ASSERT_NE(p1, nullptr);
  ASSERT_NE(p2, nullptr);
  ASSERT_NE(d, nullptr);
  ZRV2_g_node* all[] = {n1, n2, nm};
  EXPECT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(cross(m, l1), 0.0, 1e-9);
  EXPECT_NEAR(cross(m, l2), 0.0, 1e-9);
  EXPECT_NEAR(to_line(l1, m->x, m->y), 2.0, 1e-9);
  for (ZRV2_d_node* c : {p1, p2, d}) {
    const int status = ZRV_status_d(h, c);
    EXPECT_NE(status, D_OVER_DEFINED);
    EXPECT_NE(status, D_NOT_CONSISTENT);
    EXPECT_NE(status, D_NOT_SOLVED);
  }
  EXPECT_EQ(ZRV_status_g(h, nm), G_WELL_DEFINED);
}

// A fixed point on a fixed circle, and a free point put on both: its incidence with the circle is
// implied by the fixed point's, so the free point lands on the fixed one with nothing over-defined.
TEST_F(ImpliedFixedRelationsSolveTest, APointOnAFixedPointThatLiesOnAFixedCircleSolves) {
  zrv_test::FakeGeometry* c = app.add_circle(0, 0, 5);
  zrv_test::FakeGeometry* p = app.add_point(3, 4);
  zrv_test::FakeGeometry* q = app.add_point(1, -2);  // moved start
  ZRV2_g_node* nc = add(c, true);
  ZRV2_g_node* np = add(p, true);
  ZRV2_g_node* nq = add(q, false);
  ZRV2_d_node* on_circle = constrain(ZRV_COINCIDENT, 0.0, q, nq, c, nc);
  ZRV2_d_node* on_point = constrain(ZRV_COINCIDENT, 0.0, q, nq, p, np);
  ASSERT_NE(on_circle, nullptr);
  ASSERT_NE(on_point, nullptr);
  ZRV2_g_node* all[] = {nc, np, nq};
  EXPECT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  EXPECT_NEAR(std::hypot(q->x - 3.0, q->y - 4.0), 0.0, 1e-9);
  EXPECT_NEAR(std::hypot(q->x, q->y), 5.0, 1e-9);
  for (ZRV2_d_node* d : {on_circle, on_point}) {
    const int status = ZRV_status_d(h, d);
    EXPECT_NE(status, D_OVER_DEFINED);
    EXPECT_NE(status, D_NOT_CONSISTENT);
    EXPECT_NE(status, D_NOT_SOLVED);
  }
}
