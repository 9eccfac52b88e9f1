// Whole evaluations through the host interface on small models: geometry placed by closed-form
// resolution and handed back through the transform callbacks.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class FirstSolvesTest : public ::testing::Test {
 protected:
  FirstSolvesTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~FirstSolvesTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* fixed_point(double x, double y) {
    ZRV2_g_node* const node = ZRV_add_g(h, app.add_point(x, y));
    ZRV_fix(h, node);
    return node;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// A point at distances 6 and 8 from two fixed points 10 apart lands on the intersection on its own
// side of the base line; the fixed points stay.
TEST_F(FirstSolvesTest, PointFromTwoDistancesToFixedPoints) {
  struct Case {
    double x, y;            // start
    double want_x, want_y;  // solved
  };
  const Case cases[] = {{4.0, 4.0, 3.6, 4.8}, {4.0, -4.0, 3.6, -4.8}, {1.0, 0.5, 3.6, 4.8}};
  for (const Case& c : cases) {
    zrv_test::FakeGeometry* const a = app.add_point(0, 0);
    zrv_test::FakeGeometry* const b = app.add_point(10, 0);
    zrv_test::FakeGeometry* const p = app.add_point(c.x, c.y);
    ZRV2_g_node* const na = ZRV_add_g(h, a);
    ZRV2_g_node* const nb = ZRV_add_g(h, b);
    ZRV2_g_node* const np = ZRV_add_g(h, p);
    ZRV_fix(h, na);
    ZRV_fix(h, nb);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 6.0, p, a), np, na), nullptr);
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 8.0, p, b), np, nb), nullptr);

    ZRV2_g_node* const all[] = {na, nb, np};
    EXPECT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    EXPECT_NEAR(p->x, c.want_x, 1e-9) << "start " << c.x << ", " << c.y;
    EXPECT_NEAR(p->y, c.want_y, 1e-9) << "start " << c.x << ", " << c.y;
    EXPECT_EQ(a->x, 0.0);
    EXPECT_EQ(b->x, 10.0);
    ZRV_erase_g(h, np);
    ZRV_erase_g(h, na);
    ZRV_erase_g(h, nb);
  }
}

// A line at 30 degrees to a fixed line and at distance 2 from a fixed point: both dimensions hold
// after the evaluation.
TEST_F(FirstSolvesTest, LineFromAngleAndDistance) {
  zrv_test::FakeGeometry* const base = app.add_line(0, 0, 1, 0);
  zrv_test::FakeGeometry* const q = app.add_point(0, 5);
  zrv_test::FakeGeometry* const l = app.add_line(1, 1, std::cos(0.4), std::sin(0.4));
  ZRV2_g_node* const nbase = ZRV_add_g(h, base);
  ZRV2_g_node* const nq = ZRV_add_g(h, q);
  ZRV2_g_node* const nl = ZRV_add_g(h, l);
  ZRV_fix(h, nbase);
  ZRV_fix(h, nq);
  const double angle = M_PI / 6.0;
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_ANGLE, angle, l, base), nl, nbase), nullptr);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 2.0, q, l), nq, nl), nullptr);

  ZRV2_g_node* const all[] = {nbase, nq, nl};
  EXPECT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  const double cross = std::fabs(l->dx * base->dy - l->dy * base->dx);
  EXPECT_NEAR(cross, std::sin(angle), 1e-9);
  const double distance = std::fabs((q->x - l->x) * l->dy - (q->y - l->y) * l->dx);
  EXPECT_NEAR(distance, 2.0, 1e-9);
}

// A free point moved by a translation lands once at its moved place.
TEST_F(FirstSolvesTest, MoveAndEvaluateMovesAFreePointOnce) {
  zrv_test::FakeGeometry* const p = app.add_point(1, 1);
  ZRV2_g_node* const np = ZRV_add_g(h, p);
  ZRV2_g_node* const all[] = {np};
  const double matrix[9] = {1, 0, 2, 0, 1, 3, 0, 0, 1};
  const double* const transforms[] = {matrix};
  EXPECT_EQ(ZRV_move_and_evaluate(h, 1, all, transforms, nullptr, nullptr, ZRV_STANDARD_SOLVE),
            ZRV_M_AND_E_SOLVED_EXACTLY);
  EXPECT_NEAR(p->x, 3.0, 1e-9);
  EXPECT_NEAR(p->y, 4.0, 1e-9);
}

// Two free lines: L1 at an angle to a fixed base line, L2 at a distance from a fixed point, L1 and
// L2 a given distance apart, with and without a parallel between them. Every dimension holds after
// the evaluation, and the fixed geometry stays; from start directions on either side of the base
// line, nearly parallel to it, and with the two lines pointing apart.
TEST_F(FirstSolvesTest, TwoFreeLinesFromAngleDistancesAndParallel) {
  struct Start {
    double a1, a2;  // start directions of L1 and L2 (radians)
  };
  const Start starts[] = {{0.4, 0.5}, {-0.4, -0.6}, {0.05, 0.1}, {2.7, 0.5}, {1.2, -2.0},
                          {1.2, 1.1}, {0.4, -2.64}, {1.2, 1.5},  {0.9, 0.8}};
  for (const Start& start : starts)
    for (const bool with_parallel : {false, true}) {
      SCOPED_TRACE(::testing::Message() << (with_parallel ? "with parallel" : "without parallel") << ", start "
                                        << start.a1 << " / " << start.a2);
      zrv_test::FakeGeometry* const base = app.add_line(0, 0, 1, 0);
      zrv_test::FakeGeometry* const q = app.add_point(0, 5);
      zrv_test::FakeGeometry* const l1 = app.add_line(1, 1, std::cos(start.a1), std::sin(start.a1));
      zrv_test::FakeGeometry* const l2 = app.add_line(2, 3, std::cos(start.a2), std::sin(start.a2));
      ZRV2_g_node* const nbase = ZRV_add_g(h, base);
      ZRV2_g_node* const nq = ZRV_add_g(h, q);
      ZRV2_g_node* const n1 = ZRV_add_g(h, l1);
      ZRV2_g_node* const n2 = ZRV_add_g(h, l2);
      ZRV_fix(h, nbase);
      ZRV_fix(h, nq);
      const double angle = M_PI / 6.0;
      ZRV2_d_node* const d_angle = ZRV_add_d(h, app.add_dimension(ZRV_ANGLE, angle, l1, base), n1, nbase);
      ZRV2_d_node* const d_point = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 2.0, q, l2), nq, n2);
      ZRV2_d_node* const d_lines = ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 3.0, l1, l2), n1, n2);
      ASSERT_NE(d_angle, nullptr);
      ASSERT_NE(d_point, nullptr);
      ASSERT_NE(d_lines, nullptr);
      ZRV2_d_node* d_parallel = nullptr;
      if (with_parallel) {
        d_parallel = ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, l1, l2), n1, n2);
        ASSERT_NE(d_parallel, nullptr);
      }

      ZRV2_g_node* const all[] = {nbase, nq, n1, n2};
      EXPECT_EQ(ZRV_evaluate(h, 4, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
      for (ZRV2_d_node* const d : {d_angle, d_point, d_lines, d_parallel}) {
        if (d != nullptr) {
          EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
        }
      }
      EXPECT_NEAR(std::fabs(l1->dx * base->dy - l1->dy * base->dx), std::sin(angle), 1e-9);
      EXPECT_NEAR(std::fabs(l1->dx * l2->dy - l1->dy * l2->dx), 0.0, 1e-9);
      EXPECT_NEAR(std::fabs((q->x - l2->x) * l2->dy - (q->y - l2->y) * l2->dx), 2.0, 1e-9);
      EXPECT_NEAR(std::fabs((l2->x - l1->x) * l1->dy - (l2->y - l1->y) * l1->dx), 3.0, 1e-9);
      EXPECT_EQ(base->y, 0.0);
      EXPECT_EQ(q->y, 5.0);
      ZRV_erase_g(h, n1);
      ZRV_erase_g(h, n2);
      ZRV_erase_g(h, nbase);
      ZRV_erase_g(h, nq);
    }
}
