#include "geometry/curves/curve_sides.h"

#include <cmath>

#include "geometry/curves/curve_math.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/queries/help_point_placement.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_curves::cross;
using zrv2_curves::dot;
using zrv2_curves::norm;
using zrv2_curves::perp;
using zrv2_curves::sub;
using zrv2_curves::V;

constexpr int kPointLike = kReferencePointLike;
constexpr int kLineLike = kReferenceLineLike;
constexpr int kCurveLike = kReferenceFrameLike;

int side_state(ZRV2_dimension_data* data, ZRV2_geometry* curve) { return zrv2_dimension_side_state(data, curve); }

// The parameter of the dimension on the curve: measured against the other geometry on temporary help
// points while the curve's side is unset, else the stored one (or, without one, the checked start).
bool curve_parameter(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other) {
  double x = 0.0;
  int ok = 0;
  if (side_state(data, curve) == 2) {
    ok = zrv2_measure_with_help_points(x, curve, data, other);
  } else if (data->has_help_point_on(curve) != 0 && data->help_parameter_on(curve, &x) != 0) {
    ok = 1;
  } else {
    ok = zrv2_checked_help_parameter(x, curve, data, other);
  }
  if (ok == 0 || !std::isfinite(x)) return false;
  t = x;
  return true;
}

// Curve point and tangent at the dimension's parameter; false when there is none or the tangent
// vanishes (no side to read from it).
bool curve_at(V& c, V& c1, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other, double& t) {
  if (!curve_parameter(t, curve, data, other)) return false;
  curve->evaluate(t, &c, &c1, nullptr, 1, side_state(data, curve));
  return std::isfinite(c.x) && std::isfinite(c.y) && norm(c1) > zrv2_curves::kEps && std::isfinite(norm(c1));
}

// The position that stands for a point-like geometry: its reference point, or for a circle whose
// centre lies on the curve point c, the mirror of the dimension's help point on it through the centre.
V side_position(ZRV2_geometry* g, ZRV2_dimension_data* data, const V& c, double lin) {
  V p;
  g->reference_point(p, 1);
  if (zrv2_is_circle_kind(g->kind()) && norm(sub(p, c)) < lin) {
    V h;
    zrv2_dimension_point_position(h, g, data);
    p = V(2.0 * p.x - h.x, 2.0 * p.y - h.y);
  }
  return p;
}

}  // namespace

int zrv2_offset_runs_reversed(ZRV2_geometry* curve, double t) {
  if (curve == nullptr) return 0;
  ZRV2_geometry* base = curve->base_curve();
  if (base == nullptr || base == curve || base->kind() != ELLIPSE) return 0;
  V d_curve, d_base;
  curve->evaluate(t, nullptr, &d_curve, nullptr, 1, 2);
  base->evaluate(t, nullptr, &d_base, nullptr, 1, 2);
  const double lin = zrv2_curves::tolerances_of(curve).lin;
  return dot(d_curve, d_base) < -lin * lin ? 1 : 0;
}

int zrv2_curve_pair_side(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data, int& side) {
  if (g1 == nullptr || g2 == nullptr || data == nullptr || g1 == g2) return 0;
  const int k1 = g1->reference_kind(), k2 = g2->reference_kind();
  const bool known1 = k1 == kPointLike || k1 == kLineLike || k1 == kCurveLike;
  const bool known2 = k2 == kPointLike || k2 == kLineLike || k2 == kCurveLike;
  if (!known1 || !known2 || (k1 != kCurveLike && k2 != kCurveLike)) return 0;
  const double lin = zrv2_curves::tolerances_of(g1->reference_kind() == kCurveLike ? g1 : g2).lin;
  bool right = false;
  V c, c1;
  double t = 0.0;
  if (k1 == kCurveLike && k2 == kCurveLike) {
    double t1 = 0.0, t2 = 0.0;
    if (side_state(data, g1) == 2 || side_state(data, g2) == 2) {
      if (zrv2_help_parameters_between_curves(t1, t2, g1, g2, data, nullptr) == 0) return 0;
    } else if (data->help_parameter_on(g1, &t1) == 0 || data->help_parameter_on(g2, &t2) == 0) {
      return 0;
    }
    if (!std::isfinite(t1) || !std::isfinite(t2)) return 0;
    V p1, d1, p2, d2;
    g1->evaluate(t1, &p1, &d1, nullptr, 1, side_state(data, g1));
    g2->evaluate(t2, &p2, &d2, nullptr, 1, side_state(data, g2));
    if (!(norm(d1) > zrv2_curves::kEps)) return 0;
    right = dot(sub(p1, p2), perp(zrv2_curves::unit(d1))) < 0.0;
  } else if (k1 == kLineLike || k2 == kLineLike) {
    ZRV2_geometry* line = k1 == kLineLike ? g1 : g2;
    ZRV2_geometry* curve = k1 == kLineLike ? g2 : g1;
    if (!curve_at(c, c1, curve, data, line, t)) return 0;
    V l, w;
    line->line_point(l, 1);
    line->line_direction(w, 1);
    right = cross(sub(c, l), w) > 0.0;
  } else if (k1 == kPointLike) {
    if (!curve_at(c, c1, g2, data, g1, t)) return 0;
    right = cross(sub(side_position(g1, data, c, lin), c), c1) < 0.0;
  } else {
    if (!curve_at(c, c1, g1, data, g2, t)) return 0;
    const double d = cross(sub(side_position(g2, data, c, lin), c), c1);
    right = (zrv2_offset_runs_reversed(g1, t) != 0 ? -d : d) < 0.0;
  }
  side = right ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT;
  return 1;
}
