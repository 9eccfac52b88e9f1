// The conic geometry: rho and its shape class, the rho ranges by shape, evaluation through the current
// transform, the transform folded into the control points, limits and the snapshot of a solve phase.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/curves/conic.h"
#include "geometry/curves/end_extension.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry_fixture.h"
#include "numeric/derivative_context.h"
#include "numeric/help_parameter_bounds.h"
#include "numeric/row_help_parameter.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using geometry_test::expect_near;

class ConicCurveTest : public geometry_test::GeometryFixture {
 protected:
  // The arc over (0, 0), (1, 2), (2, 0).
  void fill(ZRV2_conic& conic, double rho) {
    conic.set_control_point_count(3);
    conic.set_conic_control_point(0, V(0.0, 0.0));
    conic.set_conic_control_point(1, V(1.0, 2.0));
    conic.set_conic_control_point(2, V(2.0, 0.0));
    conic.set_conic_rho(rho);
  }
};

// A new conic: parabola, rho range [a, 1 - a] with a the angular resolution.
TEST_F(ConicCurveTest, NewConicIsAParabolaWithTheAngularRhoRange) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  EXPECT_EQ(conic.conic_type(), ZRV_CONIC_TYPE_BEZIER);
  EXPECT_EQ(conic.conic_shape(), ZRV_CONIC_SHAPE_PARABOLA);
  double lo = -1.0, hi = -1.0;
  conic.conic_rho_range(lo, hi);
  EXPECT_EQ(lo, ctx()->angular_resolution);
  EXPECT_EQ(hi, 1.0 - ctx()->angular_resolution);
  EXPECT_EQ(conic.conic_control_point_count(), 0);
  EXPECT_EQ(conic.valid_data_mask(), 0);
}

// Rebuilding needs rho: types 3 and above keep their mask and data as they are.
TEST_F(ConicCurveTest, RebuildDoesNothingWithoutRho) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  fill(conic, 0.5);
  conic.set_type(3);
  EXPECT_FALSE(conic.conic_has_rho());
  conic.rebuild_conic();
  EXPECT_EQ(conic.valid_data_mask(), 0);
  conic.set_type(ZRV_CONIC_TYPE_FIXED_RHO_BEZIER);
  EXPECT_TRUE(conic.conic_has_rho());
  conic.rebuild_conic();
  EXPECT_NE(conic.valid_data_mask() & ZRV_CONIC_AXIS_DIRECTION, 0);
}

// In a solve phase the curve is carried by the current transform: a translation moves the points and
// keeps the derivatives.
TEST_F(ConicCurveTest, EvaluationThroughATranslationKeepsTheDerivatives) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  fill(conic, 0.4);
  V p0, d0;
  conic.evaluate(0.3, &p0, &d0, nullptr, 1, 2);
  state.phase = 1;
  conic.set_current_transform(geometry_test::translation(2.0, -1.0), 0);
  V p, d;
  conic.evaluate(0.3, &p, &d, nullptr, 1, 2);
  expect_near(p, p0.x + 2.0, p0.y - 1.0);
  expect_near(d, d0.x, d0.y);
  state.phase = 0;
}

// Through a turn and a move the derivatives turn with the points: they are the differences of the
// placed curve's own points (they used to turn the other way, and rows built on them pointed off the
// curve they measured).
TEST_F(ConicCurveTest, EvaluationThroughATurnTurnsTheDerivativesWithThePoints) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  fill(conic, 0.35);
  state.phase = 1;
  for (const double angle : {0.3, -1.1, 2.5}) {
    SCOPED_TRACE(angle);
    conic.set_current_transform(ZRV2_transform_2d(0.0, 0.0, std::cos(angle), std::sin(angle), V(-2.0, 0.5)), 0);
    const double t = 0.4, h = 1e-5;
    V p, d1, d2, below, above, d1_below, d1_above;
    conic.evaluate(t, &p, &d1, &d2, 1, 2);
    conic.evaluate(t - h, &below, &d1_below, nullptr, 1, 2);
    conic.evaluate(t + h, &above, &d1_above, nullptr, 1, 2);
    expect_near(d1, (above.x - below.x) / (2 * h), (above.y - below.y) / (2 * h), 1e-7);
    expect_near(d2, (d1_above.x - d1_below.x) / (2 * h), (d1_above.y - d1_below.y) / (2 * h), 1e-6);
  }
  state.phase = 0;
}

// The conic's parameter runs over [0, 1] and its limit handler says so: a help parameter that fixes
// at a limit takes only the part of a step that brings it onto the end, and is then held there.
TEST_F(ConicCurveTest, HelpParametersStopAtTheConicsEnds) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  fill(conic, 0.4);
  conic.update_limit_handler();
  ZRV2_SI_bound_handler* handler = nullptr;
  ASSERT_EQ(conic.limit_handler(&handler), 1);
  double hi = -1.0, lo = -1.0;
  ASSERT_TRUE(conic.cached_limits(hi, lo));
  EXPECT_EQ(hi, 1.0);
  EXPECT_EQ(lo, 0.0);
  ZRV2_derivative_context dc;
  struct Case {
    double start, step, factor;
  };
  const Case cases[] = {{0.9, 0.5, 0.2}, {0.2, -0.4, 0.5}, {0.5, 0.25, 2.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    ZRV2_row_help_parameter record;
    record.curve = &conic;
    record.column = 0;
    record.fix_at_limit = 1;
    record.parameter = c.start;
    zrv2_vector x(1);
    x[0] = c.step;
    int met = 0;
    EXPECT_NEAR(zrv2_help_parameter_step_factor(record, dc, x, met), c.factor, 1e-12);
  }
}

// Folding the current transform into the data moves the untransformed curve to where the transformed
// one was, axis direction included (a turn and a move: before, the points turned the other way).
TEST_F(ConicCurveTest, TransformConicMovesTheDataWhereTheTransformedCurveWas) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  fill(conic, 0.4);
  conic.rebuild_conic();
  V axis0;
  conic.curve_direction(axis0, 0);
  const double angle = -1.1;
  const ZRV2_transform_2d turn(0.0, 0.0, std::cos(angle), std::sin(angle), V(-2.0, 0.5));
  state.phase = 1;
  conic.set_current_transform(turn, 0);
  V placed[3], axis_placed;
  const double ts[3] = {0.0, 0.45, 1.0};
  for (int i = 0; i < 3; ++i) conic.evaluate(ts[i], &placed[i], nullptr, nullptr, 1, 2);
  conic.curve_direction(axis_placed, 1);
  state.phase = 0;
  conic.transform_conic(turn);
  for (int i = 0; i < 3; ++i) {
    V p;
    conic.evaluate(ts[i], &p, nullptr, nullptr, 0, 2);
    expect_near(p, placed[i].x, placed[i].y, 1e-12);
  }
  V axis;
  conic.curve_direction(axis, 0);
  expect_near(axis, axis_placed.x, axis_placed.y, 1e-12);
  // The rebuilt axis of the moved polygon is the moved axis.
  conic.rebuild_conic();
  conic.curve_direction(axis, 0);
  expect_near(axis, axis_placed.x, axis_placed.y, 1e-9);
}

TEST_F(ConicCurveTest, LimitsReferencePointAndPointOnlyArrayEvaluation) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  fill(conic, 0.5);
  double hi = -1.0, lo = -1.0;
  EXPECT_TRUE(conic.limits(hi, lo));
  EXPECT_EQ(hi, 1.0);
  EXPECT_EQ(lo, 0.0);
  EXPECT_FALSE(conic.bounded_limits(hi, lo));
  EXPECT_EQ(conic.period(), 0.0);
  EXPECT_EQ(conic.discontinuity_count(), 0);
  V r;
  expect_near(conic.reference_point(r, 0), 1.0, 1.0);  // the parabola's vertex at 0.5
  // Enabled extensions widen [0, 1] only outwards: a minimum end at -0.5 does, a maximum end at 0.8
  // does not.
  auto* low = new ZRV2_end_extension(&conic, ZRV_PARA_EXT_END_MIN, ZRV_PARA_EXT_TYPE_LINEAR,
                                     ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  low->set_parameters(0.0, -0.5);
  conic.set_min_end_extension(low);
  auto* high = new ZRV2_end_extension(&conic, ZRV_PARA_EXT_END_MAX, ZRV_PARA_EXT_TYPE_LINEAR,
                                      ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  high->set_parameters(1.0, 0.8);
  conic.set_max_end_extension(high);
  EXPECT_TRUE(conic.limits(hi, lo));
  EXPECT_EQ(hi, 1.0);
  EXPECT_EQ(lo, -0.5);
  conic.set_min_end_extension(nullptr);
  conic.set_max_end_extension(nullptr);

  V out[3];
  for (V& v : out) v = V(9.0, 9.0);
  ASSERT_TRUE(conic.evaluate_into_array(-3.0, 0, out));
  expect_near(out[0], 0.0, 0.0);
  expect_near(out[1], 9.0, 9.0);  // order 0 writes the point only
}

// The snapshot of the current phase (3 for phase 6) takes the placed points and rho and gives them
// back; before the first full capture nothing is bound and nothing is restored.
TEST_F(ConicCurveTest, PhaseSnapshotCapturesAndRestoresTheData) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  fill(conic, 0.4);
  state.phase = 6;
  EXPECT_FALSE(conic.restore_phase_snapshot());
  conic.capture_all_snapshots();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(conic.snapshot_record(i).conic, &conic);
  // Captures read the placed control points.
  conic.set_current_transform(geometry_test::translation(1.0, 0.0), 0);
  conic.set_conic_control_point(1, V(1.0, 3.0));
  conic.set_conic_rho(0.3);
  conic.capture_phase_snapshot();
  EXPECT_EQ(conic.snapshot_record(3).rho, 0.3);
  expect_near(conic.snapshot_record(3).points[1], 2.0, 3.0);
  EXPECT_EQ(conic.snapshot_record(2).rho, 0.4);  // other phases' records untouched
  conic.set_conic_control_point(1, V(5.0, 5.0));
  conic.set_conic_rho(0.45);
  ASSERT_TRUE(conic.restore_phase_snapshot());
  V p;
  expect_near(conic.conic_control_point(p, 1, 0), 2.0, 3.0);
  EXPECT_EQ(conic.conic_rho(), 0.3);
  state.phase = 0;
}

// A working copy of a conic answers for the conic's shape: type, rho and the control points carried by
// the copy's own transform. A piece held on a copy of a conic is landed when the copy is identical to
// its conic again; a copy that knew no rho and no control points never matched its conic.
TEST_F(ConicCurveTest, CopyAnswersForTheConicsShapeThroughItsOwnTransform) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  fill(conic, 0.4);
  std::unique_ptr<ZRV2_copy_geometry> copy = ZRV2_copy_geometry::construct_copy_of(conic);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->conic_type(), conic.conic_type());
  EXPECT_EQ(copy->conic_shape(), conic.conic_shape());
  EXPECT_TRUE(copy->conic_has_rho());
  EXPECT_DOUBLE_EQ(copy->conic_rho(), 0.4);
  ASSERT_EQ(copy->conic_control_point_count(), 3);
  const double l = ctx()->linear_resolution, w = ctx()->angular_resolution;
  EXPECT_TRUE(copy->is_identical_to(&conic, l, w));
  EXPECT_TRUE(conic.is_identical_to(copy.get(), l, w));

  state.phase = 1;
  copy->set_current_transform(geometry_test::translation(2.0, -1.0), 0);
  V p;
  expect_near(copy->conic_control_point(p, 1, 1), 3.0, 1.0);
  expect_near(copy->conic_control_point(p, 1, 0), 1.0, 2.0);
  EXPECT_FALSE(copy->is_identical_to(&conic, l, w));
  copy->set_current_transform(geometry_test::translation(0.0, 0.0), 0);
  EXPECT_TRUE(copy->is_identical_to(&conic, l, w));
  // A copy of another rho is another conic.
  conic.set_conic_rho(0.6);
  ZRV2_conic other(nullptr, &state, ctx(), 1);
  fill(other, 0.4);
  EXPECT_FALSE(copy->is_identical_to(&other, l, w));
  state.phase = 0;
}

}  // namespace
