/*
 * Checks how curve parameters are wrapped, limited and divided into segments at discontinuities. A
 * TestCurve carries a parameter range and a list of discontinuities; bound objects refer to these
 * by an index starting at 1, and limit handlers turn the bounds into an allowed range. Clamp
 * adjusts x in place, hands back the bounds around it and returns 1 when x is usable, while
 * step_status judges a start value together with a step. The general handler must be built with
 * update_limits before it is queried, and again when the curve's discontinuities change. Open
 * curves stop at their ends, whereas closed ones continue across the seam.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/curve_ends.h"
#include "newton_fixture.h"
#include "numeric/row_help_parameter.h"
#include "resolve/wrap_into_range.h"

namespace newton_test {
namespace {

using BoundsTest = NewtonFixture;

TEST(WrapIntoRange, RemainderWithToleranceBelowTheStart) {
  struct Case {
    // The start is 0 and the period 2, so -4.5 moves up by three periods to 1.5. The value -1e-17
    // lies within the tolerance below the start and must stay there; wrapping it would give 2, the
    // wrong end of the range.
    double value, expected;
  } cases[] = {{0.5, 0.5}, {2.5, 0.5}, {-0.5, 1.5}, {-1e-17, -1e-17}, {-4.5, 1.5}, {2.0, 0.0}};
  for (const Case& c : cases) EXPECT_NEAR(zrv2_wrap_into_range(c.value, 1e-15, 2.0, 0.0), c.expected, 1e-15) << c.value;
}

TEST_F(BoundsTest, DiscontinuityKindsFromTangents) {
  struct Case {
    ZRV2_vector_2d before, after;
    int kind;
  } cases[] = {
      {kAlong, kAlong, ZRV2_DISCON_SMOOTH},
      {kAlong, kUp, ZRV2_DISCON_CORNER},
      {kAlong, ZRV2_vector_2d(-1.0, 0.0), ZRV2_DISCON_CORNER},  // opposite tangents: cross product 0
      {kAlong, ZRV2_vector_2d(1.0, 1e-12), ZRV2_DISCON_SMOOTH},
  };
  // A new curve for each case keeps the added discontinuity at index 1. The last tangent pair has
  // a cross product of 1e-12, below the 1e-10 passed to kind, and so counts as smooth.
  for (const Case& c : cases) {
    TestCurve curve(&state, &context, true, 0.0, 4.0);
    curve.add_discontinuity(2.0, c.before, c.after);
    ZRV2_discontinuity d(&curve, 1);
    EXPECT_EQ(d.kind(1e-10, 2.2e-15), c.kind);
    EXPECT_DOUBLE_EQ(d.value_below(), 2.0);
    EXPECT_DOUBLE_EQ(d.value_above(), 2.0);
  }
  // Range ends are classified before the tangents.
  TestCurve curve(&state, &context, true, 0.0, 4.0);
  // These tangents would make a corner inside the range, so getting the start and end kinds shows
  // that position is tested first.
  curve.add_discontinuity(0.0, kAlong, kUp);
  curve.add_discontinuity(4.0, kAlong, kUp);
  ZRV2_discontinuity start(&curve, 1), end(&curve, 2);
  EXPECT_EQ(start.kind(1e-10, 2.2e-15), ZRV2_DISCON_AT_START);
  EXPECT_EQ(end.kind(1e-10, 2.2e-15), ZRV2_DISCON_AT_END);
}

TEST_F(BoundsTest, IsAtOnBoundedAndPeriodicRanges) {
  TestCurve open(&state, &context, true, 0.0, 4.0);
  open.add_discontinuity(2.0, kAlong, kUp);
  ZRV2_discontinuity d(&open, 1);
  d.set_value_above(2.5);  // a gap (2, 2.5)
  EXPECT_TRUE(d.has_gap());
  EXPECT_TRUE(d.is_at(2.2, 1e-6));
  EXPECT_FALSE(d.is_at(2.6, 1e-6));

  // Closed curve [0, 2pi): a limit at the upper end is at the range start; a gap may straddle the seam.
  TestCurve closed(&state, &context, false, 0.0, 2.0 * kPi);
  // The period is 2 pi, so 0 and 4 pi are both images of this limit and is_at must accept either.
  ZRV2_periodic_limit top(&closed, 2.0 * kPi, 1);
  EXPECT_TRUE(top.is_at(0.0, 1e-9));
  EXPECT_TRUE(top.is_at(4.0 * kPi, 1e-9));
  closed.add_discontinuity(6.0, kAlong, kUp);
  ZRV2_discontinuity seam(&closed, 1);
  // The value above is smaller than the value below, which means the gap runs through the seam:
  // from 6.0 to 0.5 + 2 pi, about 6.78. The value 0.2 corresponds to about 6.48 and is inside; 3.0
  // is not.
  seam.set_value_above(0.5);  // from 6.0 across the seam to 0.5
  EXPECT_TRUE(seam.is_at(6.2, 1e-9));
  EXPECT_TRUE(seam.is_at(0.2, 1e-9));
  EXPECT_FALSE(seam.is_at(3.0, 1e-9));
  EXPECT_DOUBLE_EQ(top.image_beyond(), 4.0 * kPi);
  EXPECT_DOUBLE_EQ(top.wrapped_value(), 0.0);
}

TEST_F(BoundsTest, UserRegistryKeepsOrderAndIsForgottenWhenTheDiscontinuityEnds) {
  TestCurve curve(&state, &context, true, 0.0, 4.0);
  curve.add_discontinuity(2.0, kAlong, kUp);
  // The vector is sized once and declared outside the inner block. The registry hands back
  // addresses of these records, so they must not move, and they must outlive the discontinuity for
  // the checks after the block.
  std::vector<ZRV2_row_help_parameter> records(300);
  {
    ZRV2_discontinuity d(&curve, 1);
    for (auto& r : records) r.attach(&d);  // beyond the 128 inline slots
    records[5].watch(&d);
    ASSERT_EQ(d.user_count(), 301u);
    EXPECT_EQ(d.user_at(0), &records[5]);
    // Users are listed newest first, so the watch entry is at 0 and the last attached record at 1.
    // Removing record 299 must close the hole without reordering: record 298 moves to 1 and record
    // 0 ends at 299.
    records[299].detach();
    EXPECT_EQ(d.user_count(), 300u);
    EXPECT_EQ(d.user_at(1), &records[298]);
    EXPECT_EQ(d.user_at(299), &records[0]);
  }
  for (const auto& r : records) {
    EXPECT_EQ(r.discontinuity, nullptr);
    EXPECT_EQ(r.watched, nullptr);
  }
  EXPECT_EQ(records[5].watching, 0);
}

TEST_F(BoundsTest, CurveEndsOfACorner) {
  TestCurve curve(&state, &context, true, 0.0, 4.0);
  curve.add_discontinuity(2.0, kAlong, kUp);  // along x, then up
  ZRV2_discontinuity d(&curve, 1);
  ZRV2_curve_ends ends(&d, &curve);
  ZRV2_vector_2d p, b;
  ends.end_points(&p, &b);
  EXPECT_DOUBLE_EQ(p.x, 2.0);
  EXPECT_DOUBLE_EQ(b.x, 1.0);
  EXPECT_DOUBLE_EQ(b.y, 1.0);
  // Below-right of the corner the corner itself is the foot; beyond along the bisector it is not.
  int outside = -1;
  // Seen from the corner (2, 0), this point is offset by (1, -1): past the end of the incoming
  // piece and before the start of the upward one. The next point, offset by (1, 1), is ahead of
  // the upward piece's start, so the corner is not its foot.
  EXPECT_EQ(ends.point_projects_inside(ZRV2_vector_2d(3.0, -1.0), 0, &outside), 1);
  EXPECT_EQ(ends.point_projects_inside(ZRV2_vector_2d(3.0, 1.0), 0, &outside), 0);
  EXPECT_EQ(outside, 1);
  EXPECT_EQ(ends.point_projects_inside(ZRV2_vector_2d(1.0, 1.0), 0, nullptr), 1);
  EXPECT_EQ(ends.point_projects_inside(ZRV2_vector_2d(2.0, 0.0), 1, nullptr), 1);  // at the corner
  int nearer = -1;
  // The direction (1, 0.5) lies between the two tangents. The direction (-1, 3) is to the left of
  // both, so the answer is 0 and the nearer tangent is reported, here the upward one with index 1.
  EXPECT_EQ(ends.tangents_straddle(ZRV2_vector_2d(1.0, 0.5), 1e-9, &nearer), 1);
  EXPECT_EQ(ends.tangents_straddle(ZRV2_vector_2d(-1.0, 3.0), 1e-9, &nearer), 0);
  EXPECT_EQ(nearer, 1);
}

TEST_F(BoundsTest, DefaultLimitsClampToTheNearerLimit) {
  ZRV2_function_limits limits(1e10, -1e10);
  ZRV2_bound* up = nullptr;
  ZRV2_bound* lo = nullptr;
  struct Case {
    double x, expected;
    int inside;
  } cases[] = {{5.0, 5.0, 1}, {1e10, 1e10, 1}, {3e10, 1e10, 0}, {-2e10, -1e10, 0}};
  for (const Case& c : cases) {
    double x = c.x;
    EXPECT_EQ(limits.clamp(up, lo, x, &context, 1), c.inside);
    EXPECT_EQ(x, c.expected);
  }
  // Status 1 means that the step leaves the limits, 2 that the start value is already outside, and
  // 0 that the step fits. A start outside gives 2 even with a step of 0.
  EXPECT_EQ(limits.step_status(0.0, 2e10, &context), 1);
  EXPECT_EQ(limits.step_status(2e10, 0.0, &context), 2);
  EXPECT_EQ(limits.step_status(0.0, 1.0, &context), 0);
}

TEST_F(BoundsTest, PeriodAndEllipseLimitsWrap) {
  TestCurve closed(&state, &context, false, 0.0, 2.0 * kPi);
  ZRV2_period_limits period(&closed, 2.0 * kPi, 0.0);
  ZRV2_bound* up = nullptr;
  ZRV2_bound* lo = nullptr;
  double x = 7.0;
  EXPECT_EQ(period.clamp(up, lo, x, &context, 1), 1);
  EXPECT_NEAR(x, 7.0 - 2.0 * kPi, 1e-12);
  x = -1.0;
  period.clamp(up, lo, x, &context, 1);
  EXPECT_NEAR(x, 2.0 * kPi - 1.0, 1e-12);
  EXPECT_EQ(period.fits_curve(), 1);
  double hi = 0.0, low = 0.0;
  EXPECT_EQ(period.range(hi, low), 1);

  ZRV2_ellipse_limits ellipse(&closed, 0);
  // 13 is more than two turns, so two periods come off and about 0.434 remains. The bounds handed
  // back are much wider than one turn: plus and minus ten pi.
  x = 13.0;
  EXPECT_EQ(ellipse.clamp(up, lo, x, &context, 1), 1);
  EXPECT_NEAR(x, 13.0 - 4.0 * kPi, 1e-12);
  x = -0.5;
  ellipse.clamp(up, lo, x, &context, 1);
  EXPECT_NEAR(x, 2.0 * kPi - 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(up->value_below(), 31.41592653589793);
  EXPECT_DOUBLE_EQ(lo->value_above(), -31.41592653589793);
  // With 1 as the second argument the value is not wrapped, and 13 lies within ten pi, so it
  // passes unchanged.
  ZRV2_ellipse_limits no_wrap(&closed, 1);
  x = 13.0;
  no_wrap.clamp(up, lo, x, &context, 1);
  EXPECT_EQ(x, 13.0);

  TestCurve open(&state, &context, true, 0.0, 4.0);
  ZRV2_para_limits para(&open, 0.0, 0.0);
  EXPECT_EQ(para.update_limits(2.2e-15), 1);
  x = 5.0;
  EXPECT_EQ(para.clamp(up, lo, x, &context, 1), 0);
  EXPECT_EQ(x, 4.0);
  EXPECT_EQ(para.fits_curve(), 1);
  // One discontinuity is enough to make these plain limits unfit for the curve, so fits_curve has
  // to be asked again after the curve changes.
  open.add_discontinuity(2.0, kAlong, kUp);
  EXPECT_EQ(para.fits_curve(), 0);
}

TEST_F(BoundsTest, GeneralHandlerSegmentsOfAnOpenCurve) {
  TestCurve curve(&state, &context, true, 0.0, 6.0);
  curve.add_discontinuity(2.0, kAlong, kUp);
  curve.add_discontinuity(4.0, kAlong, kAlong);
  ZRV2_gen_bound_handler handler(&curve);
  EXPECT_EQ(handler.fits_curve(), 0);
  // Two discontinuities and two range ends make four entries, which bound three segments. The one
  // at 4.0 has equal tangents on both sides and still splits the range.
  ASSERT_EQ(handler.update_limits(2.2e-15), 1);
  ASSERT_EQ(handler.count(), 4);
  struct Case {
    double x;
    int segment;
  } cases[] = {{1.0, 0}, {0.0, 0}, {2.0, 1}, {3.0, 1}, {4.0, 2}, {6.0, 2}, {7.0, -1}, {-1.0, -1}};
  // A value on an inner bound belongs to the segment above it, so 2.0 is in segment 1. The upper
  // end 6.0 has no segment above and stays in segment 2; values outside an open curve give -1.
  for (const Case& c : cases) EXPECT_EQ(handler.find_segment(c.x, &context), c.segment) << c.x;

  ZRV2_bound* up = nullptr;
  ZRV2_bound* lo = nullptr;
  double x = 3.0;
  ASSERT_EQ(handler.clamp(up, lo, x, &context, 1), 1);
  EXPECT_EQ(lo, handler.entry(1));
  EXPECT_EQ(up, handler.entry(2));
  EXPECT_EQ(handler.step_status(3.0, 2.0, &context), 1);
  EXPECT_EQ(handler.step_status(3.0, 0.5, &context), 0);
  EXPECT_EQ(handler.step_status(9.0, 0.5, &context), 2);
  // Moving up from entry 2 makes segment 2 current. The two calls that fail at the ends must not
  // move it, since the segment saved after them is restored as 2.
  ASSERT_EQ(handler.next_bound_above(up, lo, handler.entry(2), 1), 1);
  EXPECT_EQ(handler.current_lower(), 2);
  EXPECT_EQ(handler.next_bound_above(up, lo, handler.entry(3), 1), 0);  // open: nothing beyond the end
  EXPECT_EQ(handler.next_bound_below(up, lo, handler.entry(0), 1), 0);
  handler.save_segment();
  handler.next_bound_below(up, lo, handler.entry(1), 1);
  EXPECT_EQ(handler.current_lower(), 0);
  handler.restore_segment();
  EXPECT_EQ(handler.current_lower(), 2);

  // A gap: values inside it belong to the segment below.
  static_cast<ZRV2_discontinuity*>(handler.entry(1))->set_value_above(2.5);
  EXPECT_EQ(handler.find_segment(2.2, &context), 0);
  EXPECT_EQ(handler.find_segment(2.7, &context), 1);
}

TEST_F(BoundsTest, GeneralHandlerOnAClosedCurveWithOneDiscontinuity) {
  TestCurve curve(&state, &context, false, 0.0, 10.0);
  curve.add_discontinuity(2.0, kAlong, kUp);
  ZRV2_gen_bound_handler handler(&curve);
  ASSERT_EQ(handler.update_limits(2.2e-15), 1);
  double hi = 0.0, lo = 0.0;
  EXPECT_EQ(handler.range(hi, lo), 1);
  // The seam lies half the gap (a whole period here) from the discontinuity: [-3, 7).
  EXPECT_DOUBLE_EQ(lo, -3.0);
  // The only discontinuity is at 2 and the period is 10, so the range ends lie 5 on either side.
  // Entries 0 and 2 are the same seam seen from both ends, which is why moving up from entry 2
  // continues between entries 0 and 1.
  EXPECT_DOUBLE_EQ(hi, 7.0);
  EXPECT_EQ(handler.find_segment(8.0, &context), 0);  // wraps to -2
  EXPECT_EQ(handler.find_segment(5.0, &context), 1);
  ZRV2_bound* up = nullptr;
  ZRV2_bound* low = nullptr;
  ASSERT_EQ(handler.next_bound_above(up, low, handler.entry(2), 1), 1);  // continues in (0, 1)
  EXPECT_EQ(low, handler.entry(0));
  EXPECT_EQ(up, handler.entry(1));
  EXPECT_DOUBLE_EQ(static_cast<ZRV2_periodic_limit*>(handler.entry(0))->image(), 2.0);

  // Two discontinuities: the seam sits in the middle of the gap from the last one round to the
  // first; a whole period between them leaves no room for it and the build fails.
  struct Case {
    double first, last;
    int built;
    double lo, hi;
  } cases[] = {{1.0, 10.0, 1, 0.5, 10.5}, {1.0, 11.0, 0, 0.0, 0.0}};
  // From 10 round to 1 + 10 = 11 the gap is 1, so the seam sits at 10.5, and at 0.5 one period
  // lower. With the last at 11 the gap is 0. After a failed build clamp returns 0 and step_status
  // returns 2.
  for (const Case& c : cases) {
    TestCurve two(&state, &context, false, 0.0, 10.0);
    two.add_discontinuity(c.first, kAlong, kUp);
    two.add_discontinuity(c.last, kAlong, kUp);
    ZRV2_gen_bound_handler seam(&two);
    ASSERT_EQ(seam.update_limits(2.2e-15), c.built) << c.last;
    if (c.built == 0) {
      double x = 5.0;
      EXPECT_EQ(seam.clamp(up, low, x, &context, 1), 0);
      EXPECT_EQ(seam.step_status(5.0, 0.1, &context), 2);
      continue;
    }
    EXPECT_EQ(seam.range(hi, lo), 1);
    EXPECT_DOUBLE_EQ(lo, c.lo);
    EXPECT_DOUBLE_EQ(hi, c.hi);
    EXPECT_EQ(seam.find_segment(10.7, &context), 0);  // past the seam: wraps to 0.7
  }
}

TEST_F(BoundsTest, GeneralHandlerRebuildsAfterTheCountChanges) {
  TestCurve curve(&state, &context, true, 0.0, 6.0);
  curve.add_discontinuity(2.0, kAlong, kUp);
  curve.add_discontinuity(4.0, kAlong, kUp);
  ZRV2_gen_bound_handler handler(&curve);
  ASSERT_EQ(handler.update_limits(2.2e-15), 1);
  // Kept to show that a second update with an unchanged count reuses the entry, so pointers to it
  // stay valid.
  ZRV2_bound* first = handler.entry(1);
  EXPECT_EQ(handler.fits_curve(), 1);
  ASSERT_EQ(handler.update_limits(2.2e-15), 1);
  EXPECT_EQ(handler.entry(1), first);  // unchanged count: the discontinuity keeps its object

  // One discontinuity fewer: the list shrinks within its capacity and the old entries would change
  // role; the last entry must be an end limit again.
  curve.clear_discontinuities();
  // Entry 2 used to be the discontinuity at 4. With one discontinuity left it must become the
  // upper end at 6, so a rebuild cannot simply reuse entries by position.
  curve.add_discontinuity(3.0, kAlong, kUp);
  EXPECT_EQ(handler.fits_curve(), 0);
  ASSERT_EQ(handler.update_limits(2.2e-15), 1);
  ASSERT_EQ(handler.count(), 3);
  EXPECT_EQ(handler.entry(2)->as_discontinuity(), nullptr);
  EXPECT_DOUBLE_EQ(handler.entry(2)->value_below(), 6.0);
  EXPECT_DOUBLE_EQ(handler.entry(1)->value_below(), 3.0);

  // Discontinuities outside a bounded range fail the build.
  TestCurve outside(&state, &context, true, 0.0, 1.0);
  outside.add_discontinuity(3.0, kAlong, kUp);
  ZRV2_gen_bound_handler bad(&outside);
  EXPECT_EQ(bad.update_limits(2.2e-15), 0);
  ZRV2_bound* up = nullptr;
  ZRV2_bound* lo = nullptr;
  double x = 0.5;
  EXPECT_EQ(bad.clamp(up, lo, x, &context, 1), 0);
  EXPECT_EQ(bad.step_status(0.5, 0.1, &context), 2);
}

}  // namespace
}  // namespace newton_test
