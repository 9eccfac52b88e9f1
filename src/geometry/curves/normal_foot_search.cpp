#include "geometry/curves/normal_foot_search.h"

#include <cmath>

#include "geometry/curves/curve_measure.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"

namespace {

// Samples over the parameter range: a foot is missed only where two lie between neighbouring samples,
// which on one span of a cubic needs a radius of curvature far below the sample spacing.
constexpr int kSamples = 200;
// Bisection steps refining one sign change: halving the bracket this often reaches the last bits of a
// double parameter for any range the curves use.
constexpr int kBisections = 80;

struct Sample {
  double t = 0.0;
  double slope = 0.0;     // (P - Q) . P': the half derivative of the squared distance
  double distance = 0.0;  // |P - Q|
  double speed = 0.0;     // |P'|
};

Sample sample_at(ZRV2_geometry* curve, const ZRV2_vector_2d& q, double t) {
  ZRV2_vector_2d p, d1;
  curve->evaluate(t, &p, &d1, nullptr, 1, 2);
  Sample s;
  s.t = t;
  s.slope = (p.x - q.x) * d1.x + (p.y - q.y) * d1.y;
  s.distance = std::hypot(p.x - q.x, p.y - q.y);
  s.speed = std::hypot(d1.x, d1.y);
  return s;
}

// An end of the range is a foot when the radius to it is normal to the curve within the angular
// resolution: no sign change marks it, the slope only comes close to zero there.
bool normal_at_end(const Sample& s, double angular) {
  return s.slope == 0.0 || std::fabs(s.slope) <= angular * s.distance * s.speed;
}

// Refines a bracket whose ends have slopes of opposite signs (or a zero) to its foot.
Sample refine(ZRV2_geometry* curve, const ZRV2_vector_2d& q, Sample lo, Sample hi) {
  if (lo.slope == 0.0) return lo;
  if (hi.slope == 0.0) return hi;
  for (int i = 0; i < kBisections; ++i) {
    const double mid_t = 0.5 * (lo.t + hi.t);
    if (mid_t <= lo.t || mid_t >= hi.t) break;
    const Sample mid = sample_at(curve, q, mid_t);
    if (mid.slope == 0.0) return mid;
    if ((mid.slope < 0.0) == (lo.slope < 0.0)) lo = mid;
    else hi = mid;
  }
  return std::fabs(lo.slope) <= std::fabs(hi.slope) ? lo : hi;
}

}  // namespace

bool zrv2_nearest_normal_foot(ZRV2_geometry* curve, const ZRV2_vector_2d& q, double start, double* t) {
  if (curve == nullptr || t == nullptr || !std::isfinite(q.x) || !std::isfinite(q.y)) return false;
  double upper = 0.0, lower = 0.0;
  curve->limits(upper, lower);
  if (!std::isfinite(upper) || !std::isfinite(lower) || !(upper > lower)) return false;
  bool found = false;
  Sample best;
  const auto consider = [&](const Sample& s) {
    const bool nearer = s.distance < best.distance ||
                        (s.distance == best.distance && std::fabs(s.t - start) < std::fabs(best.t - start));
    if (!found || nearer) best = s;
    found = true;
  };
  const double angular = zrv2_angular_resolution(curve->context);
  Sample previous = sample_at(curve, q, lower);
  if (normal_at_end(previous, angular)) consider(previous);
  for (int i = 1; i <= kSamples; ++i) {
    const double ti = i == kSamples ? upper : lower + (upper - lower) * i / kSamples;
    const Sample next = sample_at(curve, q, ti);
    if (next.slope == 0.0 || (i == kSamples && normal_at_end(next, angular))) consider(next);
    else if (previous.slope != 0.0 && (previous.slope < 0.0) != (next.slope < 0.0))
      consider(refine(curve, q, previous, next));
    previous = next;
  }
  if (found) *t = best.t;
  return found;
}

bool zrv2_normal_foot_from(const ZRV2_vector_2d& q, double start, ZRV2_geometry* curve, ZRV2_vector_2d* foot,
                           double* parameter, ZRV2_bound_status* status) {
  if (zrv2_project_point_to_curve(q, start, curve, foot, parameter, status)) return true;
  double found = start;
  if (!zrv2_nearest_normal_foot(curve, q, start, &found)) return false;
  return zrv2_project_point_to_curve(q, found, curve, foot, parameter, status);
}
