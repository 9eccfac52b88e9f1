// Sampling tests of curves and the discontinuity lookup used by closed-form resolution. Positions are
// read in the current solve phase.
#include <cmath>

#include "geometry/curves/curve_members.h"
#include "geometry/curves/parametric.h"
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
  // An application curve knows both side parameters of its discontinuities and searches them by
  // halving; the other curves compare the one parameter their discontinuity data report.
  if (kind() == PARAMETRIC && !is_copy_parametric())
    if (ZRV2_parametric* const curve = zrv2_as_parametric(this)) return curve->discontinuity_at(t, nullptr);
  const int n = discontinuity_count();
  for (int i = 0; i < n; ++i) {
    double parameter = 0.0;
    discontinuity_data(i, &parameter, nullptr, nullptr, nullptr, 1);
    if (parameters_coincide(parameter, t)) return i + 1;
  }
  return 0;
}
