/*
 * Examines a curve at one of its bounds, where the tangent may jump, and decides whether a point
 * or a direction fits the corner there. The bound is evaluated once for each side, and the two
 * unit tangents and their sum drive the tests. The combined check runs the point test first and
 * the direction test only if that succeeds. Evaluating a side selects it on the bound's
 * discontinuity object, which is therefore state shared by these calls.
 */
#include "foundation/newton/curve_ends.h"

#include <cmath>

#include "foundation/newton/bound.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "profile/hxb_provider.h"

namespace {

// Vectors shorter than the zero length give a default vector, which avoids dividing by a vanishing
// length.
ZRV2_vector_2d unit_of(const ZRV2_vector_2d& v) {
  const double n = ZRV2_vector_2d::length(v);
  return n < zrv2_zero_length() ? ZRV2_vector_2d() : ZRV2_vector_2d(v.x / n, v.y / n);
}

}  // namespace

// The output is reset first, so without a bound the caller gets a default point. A bound that is
// no discontinuity gives the same result for both values of k.
void ZRV2_curve_ends::side(int k, ZRV2_curve_point& out) {
  out = ZRV2_curve_point();
  if (bound_ == nullptr) return;
  if (ZRV2_discontinuity* d = bound_->as_discontinuity()) {
    d->select_side(k);
    d->side_point(k, out, curve_, 1);
  } else {
    bound_->current_point(out, curve_, 1);
  }
}

void ZRV2_curve_ends::tangents(ZRV2_vector_2d& t0, ZRV2_vector_2d& t1) {
  ZRV2_curve_point s0, s1;
  side(0, s0);
  side(1, s1);
  t0 = unit_of(s0.d1);
  t1 = unit_of(s1.d1);
}

double ZRV2_curve_ends::state_tolerance() const {
  return zrv2_size_tolerance(curve_ != nullptr ? curve_->solve_state : nullptr);
}

int ZRV2_curve_ends::end_points(ZRV2_vector_2d* point, ZRV2_vector_2d* bisector) {
  if (point == nullptr && bisector == nullptr) return 1;
  ZRV2_curve_point s0;
  side(0, s0);
  if (point != nullptr) *point = s0.point;
  if (bisector != nullptr) {
    ZRV2_curve_point s1;
    side(1, s1);
    const ZRV2_vector_2d t0 = unit_of(s0.d1);
    const ZRV2_vector_2d t1 = unit_of(s1.d1);
    // The sum is not normalised: its length runs from 2 for equal unit tangents down to 0 for
    // opposite ones.
    bisector->assign(t0.x + t1.x, t0.y + t1.y);
  }
  return 1;
}

void ZRV2_curve_ends::normal_away(ZRV2_vector_2d& n) {
  ZRV2_vector_2d b;
  end_points(nullptr, &b);
  n.assign(b.y, -b.x);  // clockwise perpendicular
  ZRV2_curve_point s1;
  side(1, s1);
  // The normal is turned away from the second tangent. Tangents (1, 0) and (0, 1) give (1, -1),
  // which stays; with (0, -1) as the second, (-1, -1) is turned to (1, 1).
  if (ZRV2_vector_2d::dot(n, s1.d1) > 0.0) n.assign(-n.x, -n.y);
}

int ZRV2_curve_ends::tangents_straddle(const ZRV2_vector_2d& direction, double tol, int* nearer) {
  const ZRV2_vector_2d u = unit_of(direction);
  const ZRV2_vector_2d n(u.y, -u.x);
  ZRV2_vector_2d t0, t1;
  tangents(t0, t1);
  const double a = ZRV2_vector_2d::dot(n, t0);
  const double b = ZRV2_vector_2d::dot(n, t1);
  // The tangents must lie on opposite sides of the direction's line, within tol. Reversing the
  // direction negates both products and gives the same answer.
  if ((a > -tol && b < tol) || (a < tol && b > -tol)) return 1;
  // Reached only when both lie on one side. The smaller cross product marks the tangent closer to
  // parallel, and a tie reports 1.
  if (nearer != nullptr)
    *nearer = std::fabs(ZRV2_vector_2d::cross(u, t1)) <= std::fabs(ZRV2_vector_2d::cross(u, t0)) ? 1 : 0;
  return 0;
}

int ZRV2_curve_ends::point_projects_inside(const ZRV2_vector_2d& point, int mode, int* outside) {
  if (bound_ == nullptr || curve_ == nullptr) return 0;
  ZRV2_geometry* bound_curve = bound_->curve() != nullptr ? bound_->curve() : curve_;
  if (bound_curve->needs_regeneration()) {
    ZRV2_hxb_provider* provider = bound_curve->context != nullptr ? bound_curve->context->provider : nullptr;
    if (provider != nullptr) {
      const double below = bound_->value_below();
      const double above = bound_->value_above();
      // A non-zero answer at either value settles the test, and outside is then not written.
      if (provider->parameter_query(bound_curve->profile_handle(), below, below)) return 1;
      if (provider->parameter_query(bound_curve->profile_handle(), above, above)) return 1;
    }
  }
  const double e = state_tolerance();
  ZRV2_curve_point s0;
  side(0, s0);
  const ZRV2_vector_2d d(point.x - s0.point.x, point.y - s0.point.y);
  const double tol = use_linear_resolution != 0 ? zrv2_linear_resolution(curve_->context) : e;
  // A point this close to the corner counts as inside in every mode.
  if (ZRV2_vector_2d::length(d) < tol) return 1;
  ZRV2_vector_2d t0, t1;
  tangents(t0, t1);
  const double a = ZRV2_vector_2d::dot(d, t0);
  const double b = ZRV2_vector_2d::dot(d, t1);
  // The products must have opposite signs, up to e. For tangents (1, 0) and (0, 1), the offset
  // (-1, 1) satisfies the first test and (1, -1) the second.
  const bool inside0 = a < e && b > -e;
  const bool inside1 = a > -e && b < e;
  ZRV2_vector_2d bisector(t0.x + t1.x, t0.y + t1.y);
  bool result = false;
  bool flipped = false;
  if (mode < 0) {
    result = inside1;
  } else if (mode == 0) {
    result = inside0 || inside1;
    if (result) return 1;
  } else {
    ZRV2_vector_2d n;
    normal_away(n);
    // Positive modes name a side of the corner; the sign of the cross product tells which of 1 and
    // 2 takes the second test, and other positive modes take the first.
    const int chosen = 1 + (ZRV2_vector_2d::cross(n, bisector) < 0.0 ? 1 : 0);
    if (mode == chosen) {
      result = inside1;
    } else {
      result = inside0;
      flipped = true;
    }
  }
  if (!result && outside != nullptr) {
    // The bisector is reversed to match the first test, so that outside is measured along the
    // chosen sense.
    if (flipped) bisector.assign(-bisector.x, -bisector.y);
    *outside = ZRV2_vector_2d::dot(d, bisector) >= e ? 1 : 0;
  }
  return result ? 1 : 0;
}

int ZRV2_curve_ends::point_and_tangent_check(const ZRV2_vector_2d& point, const ZRV2_vector_2d& direction, int mode,
                                             double tol, int* nearer) {
  // The setting changes only the closeness tolerance of the point test and is put back before the
  // direction test. If the point fails, nearer stays unwritten.
  const int saved = use_linear_resolution;
  use_linear_resolution = 1;
  const int inside = point_projects_inside(point, mode, nullptr);
  use_linear_resolution = saved;
  if (inside != 1) return 0;
  return tangents_straddle(direction, tol, nearer);
}
