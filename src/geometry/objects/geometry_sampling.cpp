// Sampling tests of curves, discontinuity and parameter-window lookups, and the symmetry axis of two
// geometries, used by closed-form resolution. Positions are read in the current solve phase.
#include <cmath>

#include "geometry/curves/curve_members.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

constexpr int kStraightSamples = 10;
constexpr int kCoincidenceSamples = 5;
constexpr double kSingularFactor = 10.0;

}  // namespace

bool ZRV2_geometry::is_singular_at(double t) {
  V d2(0.0, 0.0);
  evaluate(t, nullptr, nullptr, &d2, 1, 2);
  return V::length(d2) <= kSingularFactor * size_tolerance();
}

bool ZRV2_geometry::is_straight_between(double a, double b) {
  V p0, d0;
  evaluate(a, &p0, &d0, nullptr, 1, 2);
  V t0;
  V::unit(t0, d0);
  const double sigma = size_tolerance();
  for (int i = 0; i < kStraightSamples; ++i) {
    const double t = a + i * (b - a) / (kStraightSamples - 1);
    V x, d2(0.0, 0.0);
    evaluate(t, &x, nullptr, &d2, 1, 2);
    if (!(V::length(d2) <= kSingularFactor * sigma)) return false;
    const V off(x.x - p0.x, x.y - p0.y);
    if (!(std::fabs(V::cross(off, t0)) <= sigma)) return false;
  }
  return true;
}

bool ZRV2_geometry::coincides_along(ZRV2_geometry* other, double a, double b, double s) {
  if (other == nullptr) return false;
  const double sigma = size_tolerance();
  for (int i = 0; i < kCoincidenceSamples; ++i) {
    const double t = a + i * 0.25 * (b - a);
    V x;
    evaluate(t, &x, nullptr, nullptr, 1, 2);
    double tp = s;
    V projected;
    if (zrv2_project_point_to_curve(other, x, s, &tp, &projected) == 0) return false;
    if (!(V::distance(x, projected) <= sigma)) return false;
  }
  return true;
}

int ZRV2_geometry::find_discontinuity_at(double t) {
  const int n = discontinuity_count();
  for (int i = 0; i < n; ++i) {
    double parameter = 0.0;
    discontinuity_data(i, &parameter, nullptr, nullptr, nullptr);
    if (parameters_coincide(parameter, t)) return i + 1;
  }
  return 0;
}

int ZRV2_geometry::parameter_window(const ZRV2_help_point* help, ZRV2_geometry* other,
                                    const ZRV2_help_point* other_help, double& low, double& high) {
  (void)other;
  (void)other_help;
  if (help == nullptr || help->is_parameter() == 0) return 0;
  const double t = help->parameter(solve_state, 1);
  const double w = parameter_tolerance();
  if (!std::isfinite(t) || !std::isfinite(w)) return 0;
  low = t - w;
  high = t + w;
  double upper = 0.0, lower = 0.0;
  if (limits(upper, lower) && period() <= 0.0) {
    if (low < lower) low = lower;
    if (high > upper) high = upper;
  }
  return low <= high ? 1 : 0;
}

bool ZRV2_geometry::symmetry_axis_with(ZRV2_geometry* other, int mode, ZRV2_geometry* out_line) {
  if (other == nullptr || out_line == nullptr) return false;
  const int k1 = reference_kind(), k2 = other->reference_kind();
  if (k1 == 0 && k2 == 0) {
    V p, q;
    reference_point(p, 1);
    other->reference_point(q, 1);
    const V chord(q.x - p.x, q.y - p.y);
    if (!(V::length(chord) > linear_resolution())) return false;
    V d;
    V::unit(d, V(-chord.y, chord.x));
    out_line->set_line_data(0.5 * (p.x + q.x), 0.5 * (p.y + q.y), d.x, d.y);
    return true;
  }
  if (k1 == 1 && k2 == 1) {
    V point, direction;
    if (bisector_of_reference_lines(other, mode == 2 ? 2 : 1, point, &direction)) {
      out_line->set_line_data(point.x, point.y, direction.x, direction.y);
      return true;
    }
    // Parallel lines: the line midway between them.
    V p, u, q;
    line_point(p, 1);
    line_direction(u, 1);
    other->line_point(q, 1);
    const double off = V::cross(V(q.x - p.x, q.y - p.y), u);
    const V n(u.y, -u.x);
    out_line->set_line_data(p.x + 0.5 * off * n.x, p.y + 0.5 * off * n.y, u.x, u.y);
    return true;
  }
  return false;
}
