// Stepped dimension values: how many steps a change of value takes, which dimensions are stepped,
// and the values a stepped dimension demands along the way.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node.h"
#include "prune/stepped_values.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLinear = 1e-8;

class SteppedValuesTest : public ::testing::Test {
 protected:
  SteppedValuesTest() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~SteppedValuesTest() override { ZRV_delete_dimension_system(h); }
  ZRV2_idimension_system* system() { return h->manager->root_system; }
  // A DISTANCE of `value` between two fixed points `measured` apart.
  ZRV2_d_node* distance(double value, double measured) {
    zrv_test::FakeGeometry* const a = app.add_point(0, 0);
    zrv_test::FakeGeometry* const b = app.add_point(measured, 0);
    ZRV2_g_node* const na = ZRV_add_g(h, a);
    ZRV2_g_node* const nb = ZRV_add_g(h, b);
    return ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, value, a, b), na, nb);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

TEST(SteppedValueCounts, StepsOfAChange) {
  struct Case {
    double start, required;
    int ratio_steps, jump_steps;
  };
  const Case cases[] = {
      {10.0, 15.0, 1, 4},    // ratio 1.5: too few to step a small change
      {10.0, 35.0, 3, 4},    // ratio 3.5
      {35.0, 10.0, 3, 4},    // shrinking alike
      {1e-9, 5.0, 20, 20},   // start below the resolution
      {5.0, 0.0, 20, 20},    // required below the resolution
      {1.0, 400.0, 20, 20},  // ratio 400: at most 20 / beyond the jump limit
      {1.0, 323.0, 20, 20},  // ratio 323: 18 + 2 jumps
      {2.0, 200.0, 20, 12},  // ratio 100: ceil(10) + 2
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.start << " -> " << c.required);
    EXPECT_EQ(zrv2_ratio_steps(c.start, c.required, kLinear), c.ratio_steps);
    if (c.required / c.start == 323.0) {
      EXPECT_EQ(zrv2_jump_steps(c.start, c.required, kLinear), 18 + 2);
    } else {
      EXPECT_EQ(zrv2_jump_steps(c.start, c.required, kLinear), c.jump_steps);
    }
  }
}

TEST(SteppedValueCounts, AngleChangesAreTakenWithinHalfATurn) {
  struct Case {
    double required, start, change, moved_start;
  };
  const Case cases[] = {
      {0.0, 1.5 * kPi, 0.5 * kPi, -0.5 * kPi},
      {0.0, kPi, kPi, kPi},
      {0.0, kPi / 8.0, kPi / 8.0, kPi / 8.0},
      {0.2, 0.2 + 6.0 * kPi, 0.0, 0.2},
  };
  for (const Case& c : cases) {
    double start = c.start;
    EXPECT_NEAR(zrv2_normalise_angle_difference(c.required, &start), c.change, 1e-12);
    EXPECT_NEAR(start, c.moved_start, 1e-12);
  }
  double nan = std::nan("");
  EXPECT_EQ(zrv2_normalise_angle_difference(0.0, &nan), 0.0);
  EXPECT_EQ(zrv2_normalise_angle_difference(0.0, nullptr), 0.0);
}

// The values a stepped DISTANCE demands, category by category: growing small changes step at
// k = 1, 3, 7, 15 of n = 20, shrinking ones at integer halves towards n, large ones one step at a
// time, angles one step at a time up to k = n - 2; every category ends exactly at the required
// value, and a reset goes back to the start.
TEST_F(SteppedValuesTest, CountersStepEachCategoryToItsRequiredValue) {
  struct Case {
    int category;
    double start, required;
    int steps;
    std::vector<int> ks;  // counters of the stages before the last (which lands on the required value)
  };
  const std::vector<Case> cases = {
      {0, 2.0, 40.0, 20, {1, 3, 7, 15}},
      {0, 10.0, 35.0, 3, {1}},     // k = 3 reaches n at once: finished
      {0, 10.0, 60.0, 6, {1, 3}},  // k = 7 passes n: finished
      {1, 40.0, 2.0, 20, {10, 15, 17, 18, 19}},
      {2, 1.0, 5000.0, 20, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
      {3, 5000.0, 1.0, 4, {1, 2, 3}},
      // Angles finish one stage early: the stage before the n-th lands on the required value.
      {4, -0.5 * kPi, 0.0, 2, {}},
      {4, -kPi, 0.0, 4, {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "category " << c.category << ", " << c.start << " -> " << c.required);
    ZRV2_d_node* const d = distance(c.required, c.start);
    ASSERT_NE(d, nullptr);
    ZRV2_stepped_values record(nullptr, 1, 1);
    EXPECT_FALSE(record.has_steps());
    record.add_item(c.category, d, c.start, c.required, c.steps);
    EXPECT_TRUE(record.has_steps());
    EXPECT_EQ(record.step_count(c.category), c.steps);
    record.reset_all();
    EXPECT_EQ(record.counter(c.category), 0);
    EXPECT_NEAR(d->dimension_data()->value(nullptr), std::fabs(c.start), 1e-12);
    for (int k : c.ks) {
      ASSERT_EQ(record.advance_all(), 1);
      EXPECT_EQ(record.counter(c.category), k);
      const double want = c.start + (c.required - c.start) * k / c.steps;
      EXPECT_NEAR(d->dimension_data()->value(nullptr), std::fabs(want), 1e-12);
    }
    ASSERT_EQ(record.advance_all(), 1);
    EXPECT_EQ(record.counter(c.category), c.steps);
    EXPECT_NEAR(d->dimension_data()->value(nullptr), std::fabs(c.required), 1e-12);
    EXPECT_EQ(record.advance_all(), 0);
    // A reset and a finish part way.
    record.reset_all();
    record.advance_all();
    record.finish_all();
    EXPECT_EQ(record.counter(c.category), c.steps);
    EXPECT_NEAR(d->dimension_data()->value(nullptr), std::fabs(c.required), 1e-12);
  }
}

// What the records collect from a system: a length record collects nothing (no length stepping is
// asked for), an angle record collects nothing in a model without help points.
TEST_F(SteppedValuesTest, CollectionFollowsTheSwitches) {
  ASSERT_NE(distance(35.0, 10.0), nullptr);
  ZRV2_stepped_values lengths(system(), 1, 0);
  EXPECT_FALSE(lengths.has_steps());
  ZRV2_stepped_values angles(system(), 0, 1);
  EXPECT_FALSE(angles.has_steps());
  // The system decides without a record being made, and only help points open the angle record.
  EXPECT_FALSE(ZRV2_stepped_values::may_collect(system(), 1, 0));
  EXPECT_FALSE(ZRV2_stepped_values::may_collect(system(), 0, 1));
  EXPECT_FALSE(ZRV2_stepped_values::may_collect(nullptr, 0, 1));
  system()->counts.help_points = 1;
  EXPECT_TRUE(ZRV2_stepped_values::may_collect(system(), 0, 1));
  EXPECT_FALSE(ZRV2_stepped_values::may_collect(system(), 1, 0));
}
