#include "geometry/dimensions/help_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/caches/help_point_position_cache.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kTwoPi = 6.283185307179586;

// A straight internal curve (t, 0) over [lower, upper], bounded or periodic.
class TestCurve : public ZRV2_geometry {
 public:
  TestCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, bool bounded, double lower, double upper)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 1), bounded_(bounded), lower_(lower), upper_(upper) {}
  bool limits(double& maximum, double& minimum) override {
    maximum = upper_;
    minimum = lower_;
    return bounded_;
  }
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    if (point != nullptr) point->assign(t, 0.0);
    if (d1 != nullptr) d1->assign(1.0, 0.0);
    if (d2 != nullptr) d2->assign(0.0, 0.0);
  }

 private:
  bool bounded_;
  double lower_, upper_;
};

class HelpPointTest : public GeometryFixture {
 protected:
  HelpPointTest() { ctx()->linear_resolution = 1e-6; }
  V pos(const ZRV2_help_point& h, int apply = 1) {
    V p;
    return h.position(p, &state, apply);
  }
  TestCurve bounded{&state, ctx(), true, 0.0, 10.0};
  TestCurve periodic{&state, ctx(), false, 0.0, kTwoPi};
};

TEST_F(HelpPointTest, VectorOffsetsPerPhase) {
  ZRV2_help_vector h(ctx());
  h.set_base_position(V(1, 1));
  h.set_vector_offset(V(10, 0), 0);
  h.set_vector_offset(V(0, 20), 1);
  h.set_vector_offset(V(300, 0), 2);
  h.set_vector_offset(V(0, 4000), 3);
  struct Case {
    int phase;
    V expected;
  } cases[] = {
      {0, V(1, 1)},    {1, V(11, 1)},  {2, V(301, 1)},  {3, V(1, 21)},   {4, V(11, 21)},
      {5, V(301, 21)}, {6, V(301, 1)}, {7, V(1, 4001)}, {8, V(1, 4021)}, {9, V(1, 4001)},
  };
  for (const Case& c : cases) {
    state.set_phase(c.phase);
    expect_near(pos(h), c.expected.x, c.expected.y);
    expect_near(pos(h, 0), 1, 1);  // without apply: the stored position
  }

  // The current-phase setter writes offset j only (less offset 1 in composite phases); commit bakes.
  state.set_phase(5);
  h.set_current_position(&state, V(0, 0));
  expect_near(pos(h), 0, 0);
  V o;
  h.vector_offset(o, 2);
  expect_near(o, -1, -21);
  EXPECT_EQ(h.state_code(), 2);
  h.commit_current(&state);
  expect_near(h.stored_position(), 0, 0);
  h.vector_offset(o, 1);
  expect_near(o, 0, 0);
  EXPECT_EQ(h.state_code(), 2);

  // Out-of-range offset indices are ignored.
  o.assign(5, 5);
  h.vector_offset(o, 4);
  h.set_vector_offset(V(1, 1), -1);
  expect_near(o, 5, 5);
}

TEST_F(HelpPointTest, RollResetComposeAndShift) {
  ZRV2_help_vector h(ctx());
  // After a reset (state 3) a roll does nothing.
  h.set_vector_offset(V(2, 0), 0);
  h.reset_offsets();
  EXPECT_EQ(h.state_code(), 3);
  h.set_vector_offset(V(2, 0), 0);
  state.set_phase(1);
  h.roll_offsets(&state);
  V o;
  h.vector_offset(o, 0);
  expect_near(o, 2, 0);

  // State 2: phase 1 moves offset 0 into offset 1 and clears it.
  h.set_state(2);
  h.roll_offsets(&state);
  EXPECT_EQ(h.state_code(), 0);
  h.vector_offset(o, 1);
  expect_near(o, 2, 0);
  h.vector_offset(o, 0);
  expect_near(o, 0, 0);

  // Phase 5 with tag 0: offset 2 takes offset 0, offset 1 its negation, offset 2 is kept.
  ZRV2_help_vector k(ctx());
  k.set_tag(0);
  k.set_state(2);
  k.set_vector_offset(V(0, 3), 0);
  state.set_phase(5);
  k.roll_offsets(&state);
  EXPECT_EQ(k.state_code(), 1);
  k.vector_offset(o, 2);
  expect_near(o, 0, 3);
  k.vector_offset(o, 1);
  expect_near(o, 0, -3);
  // ... and with the analysis flag set offset 2 is cleared.
  k.set_state(2);
  state.analysis_flags[0] = 1;
  k.roll_offsets(&state);
  k.vector_offset(o, 2);
  expect_near(o, 0, 0);
  state.analysis_flags[0] = 0;

  // Reset of the current offset in a composite phase with keep: offset j = -offset 1.
  k.set_vector_offset(V(1, 2), 1);
  k.reset_current_offset(&state, 1);
  k.vector_offset(o, 2);
  expect_near(o, -1, -2);
  state.set_phase(2);
  k.reset_current_offset(&state, 1);
  k.vector_offset(o, 2);
  expect_near(o, 0, 0);

  // Compose in phase 8: offsets 3 and 1 exchange, both negated.
  state.set_phase(8);
  k.set_vector_offset(V(5, 0), 3);
  k.set_vector_offset(V(0, 7), 1);
  k.compose_offsets(&state);
  k.vector_offset(o, 3);
  expect_near(o, 0, -7);
  k.vector_offset(o, 1);
  expect_near(o, -5, 0);

  // Shift: offset 1 = -offset 0, offset 0 cleared.
  k.set_vector_offset(V(4, 4), 0);
  k.shift_offsets();
  k.vector_offset(o, 1);
  expect_near(o, -4, -4);
  k.vector_offset(o, 0);
  expect_near(o, 0, 0);

  // Exchange on a help parameter in a composite phase also clears offset 1.
  ZRV2_help_parameter p(&bounded, 1.0, ctx());
  p.set_parameter_offset(2.0, 2);
  p.set_parameter_offset(3.0, 1);
  state.set_phase(5);
  p.exchange_offset_a(&state);
  double d = 0;
  p.parameter_offset(d, 2);
  EXPECT_EQ(d, -2.0);
  p.parameter_offset(d, 1);
  EXPECT_EQ(d, 0.0);
}

TEST_F(HelpPointTest, ParameterPhasesAndLimits) {
  ZRV2_help_parameter p(&bounded, 2.0, ctx());
  p.set_parameter_offset(0.5, 0);
  p.set_parameter_offset(0.25, 1);
  p.set_parameter_offset(1.0, 2);
  state.set_phase(0);
  EXPECT_EQ(p.parameter(&state, 1), 2.0);
  state.set_phase(6);
  EXPECT_DOUBLE_EQ(p.parameter(&state, 1), 2.5);  // t0 + offset 2 - offset 0
  expect_near(pos(p), 3.0, 0.0);                  // the curve at t0 + offset 2
  state.set_phase(5);
  EXPECT_DOUBLE_EQ(p.parameter(&state, 1), 3.25);
  expect_near(pos(p), 3.25, 0.0);

  // Bounded limits clamp; periodic ones wrap unless the parameter flag is set.
  p.set_parameter(12.0);
  EXPECT_EQ(p.stored_parameter(), 10.0);
  ZRV2_help_parameter q(&periodic, 0.0, ctx());
  q.set_parameter(7.0);
  EXPECT_NEAR(q.stored_parameter(), 7.0 - kTwoPi, 1e-15);
  q.set_parameter_flag();
  q.set_parameter(7.0);
  EXPECT_EQ(q.stored_parameter(), 7.0);

  // The discontinuity side reads 0 while placed.
  q.set_discon_side(1);
  EXPECT_EQ(q.discon_side(), 1);
  q.set_lasting_mark(1);
  EXPECT_EQ(q.discon_side(), 0);

  // Jiggle: fraction above one half moves backwards, below forwards.
  ZRV2_help_parameter j(&bounded, 5.0, ctx());
  state.set_phase(2);
  j.jiggle(0.6, 0.1);
  EXPECT_NEAR(j.parameter(&state, 1), 5.0 - 1.6 * 1.97865342 * 0.1, 1e-12);
  const double before = j.parameter(&state, 1);
  j.jiggle(0.2, 0.1);
  EXPECT_NEAR(j.parameter(&state, 1), before + 1.2 * 1.97865342 * 0.1, 1e-12);
  // Near the upper end the step turns back into the range.
  ZRV2_help_parameter e(&bounded, 9.9, ctx());
  e.jiggle(0.0, 0.1);
  EXPECT_LT(e.parameter(&state, 1), 9.9);
}

// A straight curve (speed t, 0) over [0, 10]: its first derivative has the given length everywhere.
class SlowCurve : public TestCurve {
 public:
  SlowCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context, double speed)
      : TestCurve(state, context, true, 0.0, 10.0), speed_(speed) {}
  void evaluate(double t, V* point, V* d1, V* d2, int, int) override {
    if (point != nullptr) point->assign(speed_ * t, 0.0);
    if (d1 != nullptr) d1->assign(speed_, 0.0);
    if (d2 != nullptr) d2->assign(0.0, 0.0);
  }

 private:
  double speed_;
};

// The jiggle step is size / speed; where the speed is below the size tolerance (1e-8 here) the speed is
// taken as a hundredth of the parameter range instead, so the step stays inside the range.
TEST_F(HelpPointTest, JiggleOfASlowCurveStepsByAHundredthOfItsRange) {
  struct Case {
    double speed;
    double expected;  // parameter after jiggle (0, 0.1) from 2
  };
  const Case cases[] = {
      {1e-9, 2.0 + 1.97865342 * 0.1 / 0.1},  // below the size tolerance: speed := (10 - 0) x 0.01
      {2e-8, 7.0},                           // above it: the huge step is turned back to half the range
      {0.5, 2.0 + 1.97865342 * 0.1 / 0.5},   // an ordinary speed
  };
  state.set_phase(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    SlowCurve curve(&state, ctx(), c.speed);
    ZRV2_help_parameter h(&curve, 2.0, ctx());
    h.jiggle(0.0, 0.1);
    EXPECT_NEAR(h.parameter(&state, 1), c.expected, 1e-9);
  }
}

TEST_F(HelpPointTest, HandlesForwardAndCloneWithCacheLinks) {
  auto circle = ZRV2_circle::construct_from_centre_radius(V(0, 0), 1.0, &state, ctx());
  auto handle = ZRV2_help_point::construct_on_geometry(circle.get(), 0, ctx());
  ASSERT_NE(handle->implementation(), nullptr);
  EXPECT_EQ(handle->is_vector(), 1);
  handle->set_position(V(2, 3), &state);
  expect_near(pos(*handle), 2, 3);

  auto on_curve = ZRV2_help_point::construct_on_geometry(&periodic, 1, ctx());
  EXPECT_EQ(on_curve->is_parameter(), 0);  // a handle never answers as a parameter
  EXPECT_EQ(on_curve->implementation()->is_parameter(), 1);
  EXPECT_EQ(on_curve->parameter_flag(), 1);
  EXPECT_EQ(on_curve->as_parameter()->curve(), &periodic);

  auto pattern = ZRV2_geometry::construct_internal(LINEAR_PATTERN, &state, ctx());
  auto empty = ZRV2_help_point::construct_on_geometry(pattern.get(), 0, ctx());
  EXPECT_EQ(empty->implementation(), nullptr);
  empty->set_position(V(1, 1), &state);
  expect_near(pos(*empty), 0, 0);
  EXPECT_EQ(empty->parameter_flag(), 0);
  std::unique_ptr<ZRV2_help_point> impl(pattern->create_help_point_impl(0));
  EXPECT_EQ(impl->is_vector(), 1);

  // Clone: deep copy of the implementation; the lasting mark becomes the temporary mark too.
  handle->set_lasting_mark(1);
  handle->set_tag(0);
  ZRV2_help_vector_position_cache cache(handle.get(), &state);
  EXPECT_EQ(handle->position_cache(), &cache);
  std::unique_ptr<ZRV2_help_point> copy(handle->clone());
  EXPECT_EQ(copy->temporary_mark(), 1);
  EXPECT_EQ(copy->tag(), 0);
  EXPECT_EQ(copy->is_placed(), 1);
  EXPECT_NE(copy->implementation(), handle->implementation());
  copy->set_position(V(9, 9), &state);
  expect_near(pos(*handle), 2, 3);
  EXPECT_EQ(copy->position_cache(), nullptr);  // the cache stays the original's

  // Destroying the clone leaves the original's cache link alone; destroying the original clears it.
  copy.reset();
  EXPECT_EQ(cache.help_point, handle.get());
  handle.reset();
  EXPECT_EQ(cache.help_point, nullptr);
}

TEST_F(HelpPointTest, SnapshotRestoresCurrentValues) {
  ZRV2_help_vector v(ctx());
  v.set_base_position(V(1, 0));
  ZRV2_help_parameter p(&bounded, 4.0, ctx());
  p.set_parameter_flag();
  state.set_phase(2);
  v.set_current_position(&state, V(2, 0));
  p.set_current_parameter(&state, 5.0);

  ZRV2_help_point_snapshot snapshot;
  snapshot.add(&v, ctx());
  snapshot.add(&p, ctx());
  snapshot.add(nullptr, ctx());
  EXPECT_EQ(snapshot.count(), 2);
  EXPECT_EQ(snapshot.item(0)->source_const(), &v);
  EXPECT_EQ(snapshot.item(1)->parameter_flag(), 1);
  EXPECT_EQ(snapshot.item(2), nullptr);

  v.set_current_position(&state, V(7, 7));
  p.set_current_parameter(&state, 9.0);
  snapshot.restore(&state);
  expect_near(pos(v), 2, 0);
  EXPECT_DOUBLE_EQ(p.parameter(&state, 1), 5.0);

  // The list grows past its first capacity.
  ZRV2_help_point_snapshot many;
  for (int i = 0; i < 300; ++i) many.add(&v, ctx());
  EXPECT_EQ(many.count(), 300);
  EXPECT_EQ(many.capacity(), 512);
}

}  // namespace
}  // namespace geometry_test
