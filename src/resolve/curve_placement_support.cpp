/*
 * Helpers around a one-variable Newton solve on a curve: a start parameter is taken from a
 * dimension's help point, the solve refines it, and the root can be turned into an offset point or
 * stored back as the help parameter. The start finders and the solve write their output only on
 * success, so a caller can preset a fallback. Missing dimension data gets a neutral answer, not an
 * error. Two separate queries on turning sense and parameter range close the code.
 */
#include "resolve/curve_placement_support.h"

#include <cmath>

#include "foundation/newton/newtraph_1d.h"
#include "geometry/curves/curve_math.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "zrv/zrv_enums.h"

namespace zrv2_curve_placement {

using zrv2_curves::V;

int half_space(const ZRV2_dimension_data* data) { return data != nullptr ? data->alignment_attribute(2) : 0; }

int side_state(ZRV2_dimension_data* data, ZRV2_geometry* curve) {
  return data != nullptr ? zrv2_dimension_side_state(data, curve) : 2;
}

bool explicit_alignment(const ZRV2_dimension_data* data) {
  return data != nullptr && (data->flags() & ZRV2_dimension_data::kAlignmentSpecified) != 0;
}
bool aligned(const ZRV2_dimension_data* data) {
  return data == nullptr || (data->flags() & ZRV2_dimension_data::kDirectionsAgree) != 0;
}

int checked_start(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other) {
  if (curve == nullptr || data == nullptr) return 0;
  double x = 0.0;
  if (zrv2_checked_help_parameter(x, curve, data, other) == 0 || !std::isfinite(x)) return 0;
  t = x;
  return 1;
}

int second_start(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other) {
  if (curve == nullptr || data == nullptr) return 0;
  double x = 0.0;
  if (zrv2_help_parameter_of(x, curve, data, other) == 0 || !std::isfinite(x)) return 0;
  t = x;
  return 1;
}

int stored_parameter(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data) {
  if (curve == nullptr || data == nullptr || data->has_help_point_on(curve) == 0) return 0;
  double x = 0.0;
  if (data->help_parameter_on(curve, &x) == 0 || !std::isfinite(x)) return 0;
  t = x;
  return 1;
}

int solve_1d(ZRV2_newtraph_1D& engine, ZRV2_geometry* curve, double& root, double x, int mode) {
  ZRV2_manager_globals* context = curve != nullptr ? curve->context : nullptr;
  double r = x;
  // The start x is passed by value, so a caller may give one variable as both root and start.
  if (engine.solve(r, x, zrv2_curves::both_sides_forced(context), context, mode) == 0) return 0;
  if (!std::isfinite(r)) return 0;
  root = r;
  return 1;
}

void evaluate(ZRV2_geometry* curve, double t, int side, V& c, V& d1) { curve->evaluate(t, &c, &d1, nullptr, 1, side); }

bool offset_point(ZRV2_geometry* curve, double t, int side, double d, V& out) {
  V c, d1;
  evaluate(curve, t, side, c, d1);
  const double s = zrv2_curves::norm(d1);
  // The negated comparison also rejects a NaN length.
  if (!(s >= zrv2_curves::kEps)) return false;
  // Dividing by s makes d a true distance whatever the curve's speed: with |C'| = 5 and d = 10 the
  // factor is 2, and the step is 10 long.
  out = zrv2_curves::add(c, zrv2_curves::mul(d / s, zrv2_curves::perp(d1)));
  return true;
}

void write_parameter(ZRV2_dimension_data* data, ZRV2_geometry* curve, double t) {
  if (data != nullptr && curve != nullptr) data->set_help_parameter_on(curve, t);
}

}  // namespace zrv2_curve_placement

int zrv2_three_point_chirality(const zrv2_curves::V& p1, const zrv2_curves::V& p2, const zrv2_curves::V& centre,
                               double tol) {
  // A point on the centre has no direction; it falls back to the x axis, which avoids a division
  // by zero.
  auto unit_or_x = [](const zrv2_curves::V& v) {
    const double n = zrv2_curves::norm(v);
    return n > 0.0 && std::isfinite(n) ? zrv2_curves::V(v.x / n, v.y / n) : zrv2_curves::V(1.0, 0.0);
  };
  // The cross product of unit vectors is the sine of the angle between them, so tol does not
  // depend on the distances, and opposite directions also give 4. Directions (2, 0) and (0, 3)
  // give 1, hence 2; swapped they give -1, hence 1.
  const double c = zrv2_curves::cross(unit_or_x(zrv2_curves::sub(p1, centre)), unit_or_x(zrv2_curves::sub(p2, centre)));
  if (std::fabs(c) < tol) return 4;
  return c >= tol ? 2 : 1;
}

int zrv2_same_parameter_range(ZRV2_geometry* first, ZRV2_geometry* second) {
  if (first == nullptr || second == nullptr) return -1;
  double hi1 = 0.0, lo1 = 0.0, hi2 = 0.0, lo2 = 0.0;
  const bool b1 = first->limits(hi1, lo1);
  const bool b2 = second->limits(hi2, lo2);
  // Two curves that both report no limits also get -1.
  if (!b1 || !b2) return -1;
  // The first curve's tolerance decides, so swapping the arguments can change the answer.
  const double tol = first->parameter_tolerance();
  return std::fabs(hi1 - hi2) <= tol && std::fabs(lo1 - lo2) <= tol ? 0 : -1;
}
