// Whole evaluations of circles made coincident (same centre, same radius) through the ZRV_
// interface: the free circle moves onto its partner, and the pair placed together by outside
// dimensions. Every result is measured here from the application's own geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-8;

class CoincidentCirclesSolveTest : public ::testing::Test {
 protected:
  CoincidentCirclesSolveTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~CoincidentCirclesSolveTest() override { ZRV_delete_dimension_system(h); }

  ZRV2_d_node* add_d(int type, double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
                     ZRV2_g_node* nb) {
    return ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb);
  }

  static double centre_distance(const zrv_test::FakeGeometry* a, const zrv_test::FakeGeometry* b) {
    return std::hypot(a->x - b->x, a->y - b->y);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

// A free circle coincident with a fixed one takes its centre and its radius, from starts off in
// either direction and with either circle first in the constraint, with and without listing the
// geometry; the fixed circle stays where it was.
TEST_F(CoincidentCirclesSolveTest, FreeCircleTakesTheFixedCircle) {
  struct Case {
    double cx, cy, r;  // start of the free circle
    bool fixed_first;  // the fixed circle is the constraint's first geometry
    bool list_all;     // the evaluation lists every geometry
  };
  const Case cases[] = {
      {8.8, 10.2, 19.5, true, false}, {8.8, 10.2, 19.5, false, true},  {11.5, 7.0, 21.0, false, false},
      {11.5, 7.0, 21.0, true, true},  {10.0, 10.0, 17.0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start (" << c.cx << ", " << c.cy << ") r " << c.r
                                      << (c.fixed_first ? ", fixed first" : ", free first")
                                      << (c.list_all ? ", all listed" : ", none listed"));
    zrv_test::FakeGeometry* const fixed = app.add_circle(10, 10, 20);
    zrv_test::FakeGeometry* const free = app.add_circle(c.cx, c.cy, c.r);
    ZRV2_g_node* const nfixed = ZRV_add_g(h, fixed);
    ZRV2_g_node* const nfree = ZRV_add_g(h, free);
    ZRV_fix(h, nfixed);
    ZRV2_d_node* const d = c.fixed_first ? add_d(ZRV_COINCIDENT, 0.0, fixed, nfixed, free, nfree)
                                         : add_d(ZRV_COINCIDENT, 0.0, free, nfree, fixed, nfixed);
    ASSERT_NE(d, nullptr);

    ZRV2_g_node* const all[] = {nfixed, nfree};
    const int result = ZRV_evaluate(h, c.list_all ? 2 : 0, c.list_all ? all : nullptr, ZRV_STANDARD_SOLVE);
    EXPECT_EQ(result, ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_NEAR(centre_distance(free, fixed), 0.0, kTolerance);
    EXPECT_NEAR(free->radius, 20.0, kTolerance);
    EXPECT_EQ(fixed->x, 10.0);
    EXPECT_EQ(fixed->y, 10.0);
    EXPECT_EQ(fixed->radius, 20.0);
    ZRV_erase_g(h, nfree);
    ZRV_erase_g(h, nfixed);
  }
}

// Two free circles made coincident, one of them held by a radius and by a distance from a fixed point
// (measured to the rim, so the centre ends at radius + distance), the other free apart from the
// coincidence: both end on one circle of the asked radius at the asked distance, whichever circle
// carries the outside dimensions.
TEST_F(CoincidentCirclesSolveTest, TwoFreeCirclesHeldTogetherByRadiusAndCentreDistance) {
  for (const bool dimension_on_first : {true, false}) {
    SCOPED_TRACE(dimension_on_first ? "dimensions on the first circle" : "dimensions on the second circle");
    zrv_test::FakeGeometry* const origin = app.add_point(0, 0);
    zrv_test::FakeGeometry* const c1 = app.add_circle(14.0, 1.0, 4.5);
    zrv_test::FakeGeometry* const c2 = app.add_circle(15.5, -0.5, 5.5);
    ZRV2_g_node* const norigin = ZRV_add_g(h, origin);
    ZRV2_g_node* const n1 = ZRV_add_g(h, c1);
    ZRV2_g_node* const n2 = ZRV_add_g(h, c2);
    ZRV_fix(h, norigin);
    zrv_test::FakeGeometry* const held = dimension_on_first ? c1 : c2;
    ZRV2_g_node* const nheld = dimension_on_first ? n1 : n2;
    ZRV2_d_node* const coincident = add_d(ZRV_COINCIDENT, 0.0, c1, n1, c2, n2);
    ZRV2_r_node* const radius = ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 5.0, held), nheld);
    ZRV2_d_node* const distance = add_d(ZRV_DISTANCE, 10.0, origin, norigin, held, nheld);
    ASSERT_NE(coincident, nullptr);
    ASSERT_NE(radius, nullptr);
    ASSERT_NE(distance, nullptr);

    EXPECT_EQ(ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_d(h, coincident), D_SOLVED);
    EXPECT_EQ(ZRV_status_r(h, radius), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, distance), D_SOLVED);
    EXPECT_NEAR(centre_distance(c1, c2), 0.0, kTolerance);
    EXPECT_NEAR(c1->radius, 5.0, kTolerance);
    EXPECT_NEAR(c2->radius, 5.0, kTolerance);
    EXPECT_NEAR(std::hypot(c1->x, c1->y), 15.0, kTolerance);
    EXPECT_NEAR(std::hypot(c2->x, c2->y), 15.0, kTolerance);
    EXPECT_EQ(origin->x, 0.0);
    EXPECT_EQ(origin->y, 0.0);
    ZRV_erase_g(h, n1);
    ZRV_erase_g(h, n2);
    ZRV_erase_g(h, norigin);
  }
}
