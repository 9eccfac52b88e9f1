/*
 * Reduces the five records to plain conic conditions, asks ZRV2_conic_candidates for the conics
 * that meet them and picks one by trying each on a temporary ellipse. describe hands the solver a
 * point, a line or a circle without sign or side, and zrv2_check_ellipse_condition then measures
 * each usable contact on the candidate itself. The real ellipse is only read while the search
 * runs. The transform, the parameters and the help parameters are written after it, so a failed
 * search leaves them alone.
 */
#include "resolve/ellipse_five_conditions.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/curves/ellipse.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "resolve/conic_candidates.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;
// Conditions on a candidate are judged this many linear resolutions loosely where the contact point
// comes from a closed-form construction rather than from the geometry itself.
constexpr double kConditionSlack = 100.0;

using zrv2_vec::minus;

double linear_of(ZRV2_geometry* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(ZRV2_geometry* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

using zrv2_kinds::is_circle_kind;

// The difference of two angles brought into [-pi, pi].
double angle_difference(double a, double b) {
  // fmod leaves a value strictly between -2 pi and 2 pi, so one correction is enough. For a = 6.2
  // and b = 0.1 the 6.1 becomes about -0.18, so angles on either side of the zero angle count as
  // close.
  double d = std::fmod(a - b, kTwoPi);
  if (d > kPi) d -= kTwoPi;
  if (d < -kPi) d += kTwoPi;
  return d;
}

// The geometric condition of a record, or false for another kind of geometry.
bool describe(const ZRV2_ellipse_condition_record& record, ZRV2_conic_condition& out) {
  ZRV2_geometry* const other = record.other;
  if (other == nullptr || record.ellipse == nullptr) return false;
  const int kind = other->kind();
  if (kind == POINT) {
    other->point_position(out.point, 1);
    const double distance = std::fabs(record.value);
    if (!std::isfinite(distance)) return false;
    // An ellipse at a distance from a point touches the circle of that radius about it, so a value
    // above the linear resolution becomes a circle condition. A smaller one means the ellipse
    // passes through the point. A value of -5 gives radius 5.
    if (distance > linear_of(record.ellipse)) {
      out.kind = 2;
      out.radius = distance;
    } else {
      out.kind = 0;
    }
    return true;
  }
  if (kind == LINE) {
    out.kind = 1;
    other->line_point(out.point, 1);
    other->line_direction(out.direction, 1);
    return true;
  }
  if (is_circle_kind(kind)) {
    out.kind = 2;
    other->circle_center(out.point, 1);
    out.radius = std::fabs(other->circle_radius(1));
    return true;
  }
  return false;
}

// A conic in the form the ZRV2_ellipse constructor takes; first and second are passed on to it in
// that order.
struct candidate_shape {
  V centre;
  V axis;
  double first = 0.0;
  double second = 0.0;
};

}  // namespace

int zrv2_check_ellipse_condition(ZRV2_geometry* candidate, const ZRV2_ellipse_condition_record& record, double t) {
  if (candidate == nullptr || record.other == nullptr || !std::isfinite(t)) return 0;
  const double lambda = linear_of(candidate);
  const double alpha = angular_of(candidate);
  V p, d;
  zrv2_ellipse_point_at(p, candidate, t);
  zrv2_ellipse_derivative_at(d, candidate, t);
  const double speed = V::length(d);
  // Written as a negated comparison so that a NaN speed is turned away too; without a positive
  // speed there is no tangent to test.
  if (!(speed > 0.0)) return 0;
  const V tangent(d.x / speed, d.y / speed);
  ZRV2_geometry* const other = record.other;
  const int kind = other->kind();
  if (kind == POINT) {
    V q;
    other->point_position(q, 1);
    // Only the distance of the contact from the point is judged, with the sign of the value
    // ignored; the tangent plays no part.
    return std::fabs(V::length(minus(p, q)) - std::fabs(record.value)) <= kConditionSlack * lambda ? 1 : 0;
  }
  if (kind == LINE) {
    V l, w;
    other->line_point(l, 1);
    other->line_direction(w, 1);
    w.normalise();
    if (!(V::length(w) > 0.0)) return 0;
    // With w of unit length the first cross product is the distance from the line and the second
    // the sine of the angle between line and tangent. Its absolute value accepts a tangent running
    // either way along the line.
    return std::fabs(V::cross(minus(p, l), w)) <= lambda && std::fabs(V::cross(w, tangent)) <= alpha ? 1 : 0;
  }
  if (is_circle_kind(kind)) {
    V c;
    other->circle_center(c, 1);
    const double radius = std::fabs(other->circle_radius(1));
    const V to_centre = minus(c, p);
    // With flags set, P must lie on the circle within one linear resolution. The dot product is
    // the centre's offset along the tangent, zero when the radius to P is square to it, and gets
    // the wider slack.
    if (record.alignment_flags != 0)
      return std::fabs(V::length(to_centre) - radius) <= lambda &&
                     std::fabs(V::dot(to_centre, tangent)) <= kConditionSlack * lambda
                 ? 1
                 : 0;
    // The centre's signed distance from the tangent at P, on the side the half space names, must be
    // the radius, and P must lie on the circle.
    const double k = record.half_space == ZRV_HALF_SPACE_RIGHT ? -1.0 : 1.0;
    const double signed_distance = V::cross(tangent, V(k * to_centre.x, k * to_centre.y));
    const double residual =
        std::fmax(std::fabs(std::fabs(signed_distance) - radius), std::fabs(V::length(to_centre) - radius));
    return residual <= kConditionSlack * lambda ? 1 : 0;
  }
  return 0;
}

int zrv2_place_ellipse_by_five_conditions(ZRV2_ellipse_condition_record records[5], ZRV2_transform_2d& out,
                                          double parameters[5], int) {
  if (records == nullptr || parameters == nullptr) return 0;
  ZRV2_geometry* const ellipse = records[0].ellipse;
  if (ellipse == nullptr || ellipse->kind() != ELLIPSE) return 0;
  ZRV2_conic_condition conditions[5];
  for (int i = 0; i < 5; ++i)
    if (records[i].ellipse != ellipse || !describe(records[i], conditions[i])) return 0;

  ZRV2_conic_candidates candidates(ellipse->solve_state, ellipse->context);
  if (candidates.solve(conditions) == 0 || candidates.count() == 0) return 0;

  const double lambda = linear_of(ellipse);
  const double alpha = angular_of(ellipse);
  V reference, current_centre;
  ellipse->ellipse_direction(reference, 1);
  ellipse->ellipse_center(current_centre, 1);
  // The help parameters the conditions have now; a condition without one does not score.
  double help[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  // Read before the search, because these help parameters are overwritten at the end. The flag
  // keeps a placeholder 0 in help from being scored as a real angle.
  bool has_help[5] = {false, false, false, false, false};
  for (int i = 0; i < 5; ++i)
    has_help[i] =
        zrv2_help_parameter_of(help[i], ellipse, records[i].data, records[i].other) != 0 && std::isfinite(help[i]);

  bool found = false;
  candidate_shape best;
  double best_score = 0.0, best_shift = 0.0;
  double best_parameters[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
  bool best_valid[5] = {false, false, false, false, false};
  for (int i = 0; i < candidates.count(); ++i) {
    candidate_shape shape;
    if (candidates.candidate(i).oriented_ellipse(reference, shape.centre, shape.axis, shape.first, shape.second) == 0)
      continue;
    // The copy shares the solve state and context of the real ellipse, so the checks on it use the
    // same tolerances.
    ZRV2_ellipse copy(nullptr, shape.centre, shape.axis, shape.first, shape.second, ellipse->solve_state,
                      ellipse->context);
    double score = 0.0;
    double t[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
    bool valid[5] = {false, false, false, false, false};
    bool rejected = false;
    for (int r = 0; r < 5 && !rejected; ++r) {
      const V v = minus(candidates.contact(i, r), shape.centre);
      // A contact at the centre has no ellipse parameter: the condition is neither checked nor scored.
      if (!std::isfinite(v.x) || !std::isfinite(v.y) || V::length(v) <= lambda) continue;
      t[r] = ZRV2_ellipse::angle_of_point(&copy, v);
      valid[r] = true;
      if (zrv2_check_ellipse_condition(&copy, records[r], t[r]) == 0) {
        rejected = true;
        break;
      }
      if (has_help[r]) {
        const double d = angle_difference(t[r], help[r]);
        // Squared radians summed over the scored conditions: contacts that move by 0.1 and 0.2
        // give 0.05.
        score += d * d;
      }
    }
    if (rejected) continue;
    const double shift = V::length(minus(shape.centre, current_centre));
    // A score lower by more than the angular resolution wins outright; within that band the
    // smaller move of the centre decides. If no condition has a help parameter every score is 0
    // and the centre alone decides.
    if (!found || score < best_score - alpha || (score < best_score + alpha && shift < best_shift)) {
      found = true;
      best = shape;
      best_score = score;
      best_shift = shift;
      for (int r = 0; r < 5; ++r) {
        best_parameters[r] = t[r];
        best_valid[r] = valid[r];
      }
    }
  }
  if (!found) return 0;

  ZRV2_ellipse target(nullptr, best.centre, best.axis, best.first, best.second, ellipse->solve_state, ellipse->context);
  // The target only describes where to go: the motion and radius changes land in out, and applying
  // them is left to the caller.
  ellipse->transform_onto(&target, out);
  for (int r = 0; r < 5; ++r) {
    // A parameter that could not be computed leaves the help parameter alone; its slot is cleared so
    // that nothing stale is read back from it.
    parameters[r] = best_valid[r] ? best_parameters[r] : 0.0;
    if (best_valid[r]) zrv2_set_help_parameter(ellipse, records[r].data, best_parameters[r]);
  }
  return 2;
}
