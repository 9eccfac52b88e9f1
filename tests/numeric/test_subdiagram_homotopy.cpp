// Homotopy continuation: the interpolation of transforms and values, the angle approach, the step
// control after successes and failures, the stopping rules, and the targets a subdiagram offers.

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_homotopy.h"
#include "nodes/d_node.h"
#include "nodes/r_node.h"
#include "geometry/dimensions/value_holders.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

constexpr double kPi = 3.141592653589793;

TEST(HomotopyInterpolationTest, ValuesAndTransformsMoveByTheFraction) {
  double v = -1.0;
  zrv2_interpolate_value(10.0, 2.0, 0.0, v);
  EXPECT_EQ(v, 2.0);
  zrv2_interpolate_value(10.0, 2.0, 1.0, v);
  EXPECT_EQ(v, 10.0);
  zrv2_interpolate_value(10.0, 2.0, 0.25, v);
  EXPECT_DOUBLE_EQ(v, 4.0);

  const ZRV2_transform_2d target(0.8, -0.4, std::cos(0.6), std::sin(0.6), ZRV2_vector_2d(4.0, -2.0));
  ZRV2_transform_2d t;
  zrv2_interpolate_transform(nullptr, target, 0.0, t);
  EXPECT_TRUE(t.is_identity_incl_sizes(1e-15, 1e-15));
  zrv2_interpolate_transform(nullptr, target, 1.0, t);
  EXPECT_DOUBLE_EQ(t.rotation_angle(1e-15), 0.6);
  EXPECT_DOUBLE_EQ(t.tx, 4.0);
  zrv2_interpolate_transform(nullptr, target, 0.5, t);
  EXPECT_NEAR(t.rotation_angle(1e-15), 0.3, 1e-15);
  EXPECT_NEAR(t.tx, 2.0, 1e-15);
  EXPECT_NEAR(t.ty, -1.0, 1e-15);
  EXPECT_NEAR(t.rc1, 0.4, 1e-15);
  EXPECT_NEAR(t.rc2, -0.2, 1e-15);
  EXPECT_DOUBLE_EQ(zrv2_transform_scale_factor(target), 1.0);
}

TEST(HomotopyInterpolationTest, AnglesAreApproachedTheShortWayRound) {
  const double deg = kPi / 180.0;
  struct Case {
    double start, target, moved, distance;
  } cases[] = {
      // 350 degrees measured at 10: through 0, not through 180
      {10 * deg, 350 * deg, 370 * deg, 20 * deg},
      {350 * deg, 10 * deg, -10 * deg, 20 * deg},
      {-720 * deg + 5 * deg, 0.0, 5 * deg, 5 * deg},
      {90 * deg, 100 * deg, 90 * deg, 10 * deg},
  };
  for (const Case& c : cases) {
    double a = c.start;
    EXPECT_NEAR(zrv2_angle_near(a, c.target), c.distance, 1e-12) << c.start;
    EXPECT_NEAR(a, c.moved, 1e-12) << c.start;
  }
}

class HomotopyStepTest : public ::testing::Test {
 protected:
  // A continuation over no subdiagram: step control only.
  ZRV2_subdiagram_homotopy h{nullptr, nullptr, nullptr};
};

TEST_F(HomotopyStepTest, StepGrowsWithUnusedIterationsAndLambdaIsClampedToOne) {
  EXPECT_EQ(h.has_targets(), 0);
  h.start(nullptr);
  h.succeeded = 1;
  h.record_attempt(3, 40);
  h.advance(nullptr, nullptr);
  EXPECT_EQ(h.step, 0.5);  // the first success sets the step
  EXPECT_EQ(h.lambda, 0.5);
  h.record_attempt(20, 40);
  h.advance(nullptr, nullptr);
  // d = 20 / 39: the step grows to 0.5 (1 + 0.35 d^2) and lambda passes 1, so it is clamped.
  EXPECT_EQ(h.last_good_lambda, 0.5);
  EXPECT_EQ(h.lambda, 1.0);
  EXPECT_EQ(h.step, 0.5);
  EXPECT_EQ(h.total_iterations, 23);
  // A failure at 1 goes back to the last good lambda with half the step.
  h.succeeded = 0;
  h.advance(nullptr, nullptr);
  EXPECT_EQ(h.lambda, 0.75);
  EXPECT_EQ(h.step, 0.25);
  h.succeeded = 1;
  h.lambda = 1.0;
  h.advance(nullptr, nullptr);
  EXPECT_EQ(h.done, 1);
  EXPECT_EQ(h.has_next(nullptr), 0);
}

TEST_F(HomotopyStepTest, GrowthRule) {
  h.step = 0.5;
  h.record_attempt(20, 40);
  EXPECT_EQ(zrv2_grow_step(h), 39);
  const double d = 20.0 / 39.0;
  EXPECT_DOUBLE_EQ(h.step, 0.5 * (1.0 + 0.35 * d * d));
  h.step = 0.5;
  h.record_attempt(40, 40);  // every iteration used: no growth
  zrv2_grow_step(h);
  EXPECT_DOUBLE_EQ(h.step, 0.5);
}

TEST_F(HomotopyStepTest, RunsEndOnFirstFailureSmallStepsAndBudgets) {
  struct Case {
    const char* name;
    void (*set)(ZRV2_subdiagram_homotopy&);
  } cases[] = {
      {"first attempt failed",
       [](ZRV2_subdiagram_homotopy& s) {
         s.succeeded = 0;
         s.advance(nullptr, nullptr);
       }},
      {"step below the smallest", [](ZRV2_subdiagram_homotopy& s) { s.step = 0.049; }},
      {"iteration budget", [](ZRV2_subdiagram_homotopy& s) { s.record_attempt(100, 40); }},
      {"twelve attempts", [](ZRV2_subdiagram_homotopy& s) { s.attempts = 12; }},
  };
  for (const Case& c : cases) {
    ZRV2_subdiagram_homotopy s(nullptr, nullptr, nullptr);
    s.start(nullptr);
    EXPECT_EQ(s.has_next(nullptr), 1) << c.name;
    c.set(s);
    EXPECT_EQ(s.has_next(nullptr), 0) << c.name;
  }
  // A failure at lambda 0 changes nothing else.
  ZRV2_subdiagram_homotopy s(nullptr, nullptr, nullptr);
  s.succeeded = 0;
  s.advance(nullptr, nullptr);
  EXPECT_EQ(s.active, 0);
  EXPECT_EQ(s.lambda, 0.0);
  EXPECT_EQ(s.step, 1.0);
}

class HomotopyTargetsTest : public RowsFixture {
 protected:
  HomotopyTargetsTest() {
    sub.context = context();
    sub.counts = &dimension_system.counts;
  }
};

TEST_F(HomotopyTargetsTest, MovedGeometryBecomesATargetAndIsPlacedAlongTheWay) {
  ZRV2_g_node* still = point(1.0, 1.0);
  ZRV2_g_node* moved = point(2.0, 0.0);
  record(still, {0, 1});
  record(moved, {2, 3});
  {
    ZRV2_subdiagram_homotopy none(&sub, context(), dimension_system.counts.state());
    EXPECT_EQ(none.has_targets(), 0);  // nothing moved, nothing to walk
    EXPECT_EQ(sub.solve_numerically_using_homotopy(0, 0, dimension_system.counts.state(), nullptr, nullptr, nullptr),
              0);
  }
  const ZRV2_transform_2d shift(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(4.0, 8.0));
  moved->set_current_transform(shift);
  ZRV2_subdiagram_homotopy h(&sub, context(), dimension_system.counts.state());
  ASSERT_EQ(h.geometry_targets.size(), 1u);
  EXPECT_EQ(h.geometry_targets[0].node, moved);
  // At lambda 0 the point is back where it was drawn; half-way it has moved half of its move.
  ZRV2_vector_2d at;
  h.start(context());
  moved->geometry_object()->point_position(at, 1);
  EXPECT_NEAR(at.x, 2.0, 1e-12);
  EXPECT_NEAR(at.y, 0.0, 1e-12);
  h.lambda = 0.5;
  h.apply_lambda(context());
  moved->geometry_object()->point_position(at, 1);
  EXPECT_NEAR(at.x, 4.0, 1e-12);
  EXPECT_NEAR(at.y, 4.0, 1e-12);
}

// Which dimensions the continuation walks: a distance, radius or angle whose measured value differs
// from the required one by at least the resolution; a plain distance whose required value has the
// other sign is not walked (it cannot pass through zero).
TEST_F(HomotopyTargetsTest, ChangedDimensionsBecomeTargetsFromTheirMeasuredValues) {
  ZRV2_g_node* p = point(0.0, 0.0);
  ZRV2_g_node* q = point(3.0, 4.0);  // 5 apart
  ZRV2_g_node* c = circle(1.0, 1.0, 2.0);
  record(p, {-1, -1});
  record(q, {0, 1});
  record(c, {2, 3, 4});
  struct Case {
    const char* name;
    int kind;  // DISTANCE between p and q, or RADIUS of c
    double value;
    bool target;
    double start;
  };
  const Case cases[] = {
      {"longer distance", DISTANCE, 8.0, true, 5.0},
      {"distance as measured", DISTANCE, 5.0 + 1e-12, false, 0.0},
      {"distance of the other sign", DISTANCE, -8.0, false, 0.0},
      {"larger radius", RADIUS, 3.0, true, 2.0},
      {"radius as measured", RADIUS, 2.0, false, 0.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    ZRV2_v_node* v = nullptr;
    if (k.kind == DISTANCE)
      v = new ZRV2_d_node(ZRV2_dimension::construct_with_value(DISTANCE, k.value), p, q, &dims, DISTANCE, nullptr, 0);
    else
      v = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, k.value), c, &dims, RADIUS, nullptr);
    sub.constraint_records.clear();
    sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(v, 1));
    ZRV2_subdiagram_homotopy h(&sub, context(), dimension_system.counts.state());
    ASSERT_EQ(h.value_targets.size(), k.target ? 1u : 0u);
    EXPECT_EQ(h.has_targets(), k.target ? 1 : 0);
    if (k.target) {
      EXPECT_EQ(h.value_targets[0].node, v);
      EXPECT_NEAR(h.value_targets[0].target, k.value, 1e-12);
      EXPECT_NEAR(h.value_targets[0].start, k.start, 1e-9);
    }
    sub.constraint_records.clear();
    v->erase();
  }
}

}  // namespace
}  // namespace rows_test
