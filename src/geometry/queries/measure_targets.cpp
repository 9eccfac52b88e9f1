// Targets of constraints and the side tests that read a dimension's help points.
#include <cmath>

#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/relations.h"
#include "geometry/queries/measure.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

// Reverses the target of a dimension between two points in zrv2_dimension_target_value.
constexpr std::uint32_t kMeasuredNegated = ZRV2_dimension_data::kNegated;

double lin_of(ZRV2_geometry* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
using zrv2_kinds::is_circle;
// zero_radius_tangency_satisfied answers false for these kinds instead of asking for closest
// points.
bool blocks_closest_points(int kind) {
  return kind == PARAMETRIC || kind == SPLINE || kind == CONIC || kind == OFFSET_PARAMETRIC || kind == CIRCULAR_PATTERN;
}

// Where a dimension acts on a circle: its help point there, else the closest point to the other geometry.
bool acting_point(ZRV2_geometry* circle, ZRV2_geometry* other, ZRV2_dimension_data* data, V& out) {
  if (data != nullptr && data->has_help_point_on(circle) != 0) {
    data->help_point_position_on(out, circle);
    return true;
  }
  if (other == nullptr) return false;
  V on_other;
  int unsupported = 0;
  zrv2_closest_points(on_other, out, circle, other, &unsupported);
  return unsupported == 0;
}

}  // namespace

// Reduces constraints to the quantity that is measured for them, so closed_form_measure handles
// PARALLEL as an angle and TANGENT as a distance.
int ZRV2_dimension_data::measured_kind() const {
  switch (kind) {
    case PARALLEL:
    case PERPENDICULAR:
      return ANGLE;
    case COINCIDENT:
    case TANGENT:
    case NORMAL:
      return DISTANCE;
    default:
      return kind;
  }
}

// Answers 1 when target can be used. Null data leaves both outputs untouched, but a 0 from the
// last check comes after target has been written.
int zrv2_dimension_target_value(int& kind, double& target, int flags, ZRV2_geometry* g1, ZRV2_geometry* g2,
                                ZRV2_dimension_data* data) {
  if (data == nullptr) return 0;
  kind = data->kind;
  switch (kind) {
    case CONCENTRIC:
    case EQUAL_RADIUS:
    case EQUAL_DIRECTION:
    case EQUAL_CURVATURE:
    case EQUAL_FIRST_DERIVATIVE:
    case EQUAL_SECOND_DERIVATIVE:
    case DIRECTED_DISTANCE:
      target = 0.0;
      return 1;
    case PARALLEL:
      // Odd flags ask for the same direction, even flags for opposite ones.
      target = (flags % 2) != 0 ? 0.0 : kMeasurePi;
      return 1;
    case PERPENDICULAR:
      // Integer division truncates towards zero, so flags 0, 1 and 2 give the positive right angle
      // and 3 gives the negative one.
      target = (flags - 1) / 2 == 0 ? kMeasureHalfPi : -kMeasureHalfPi;
      return 1;
    default:
      break;
  }
  ZRV2_geometry* any = g1 != nullptr ? g1 : g2;
  const double lin = lin_of(any);
  double v = data->value(any != nullptr ? any->context : nullptr);
  const bool points = g1 != nullptr && g2 != nullptr && g1->kind() == POINT && g2->kind() == POINT;
  const bool lines = g1 != nullptr && g2 != nullptr && g1->kind() == LINE && g2->kind() == LINE;
  if (points && data->test_flag(kMeasuredNegated)) v = -v;
  target = v;
  // These cases have no radii to take into account or no signs to apply, so the value is already
  // the target.
  if (kind == CURVE_LENGTH || kind == ANGLE || flags == 0 || points || lines) return 1;
  int s1 = 0, s2 = 0, s3 = 0;
  zrv2_decode_alignment_signs(flags, s1, s2, s3);
  const double r1 = is_circle(g1) ? g1->circle_radius(1) : 0.0;
  const double r2 = is_circle(g2) ? g2->circle_radius(1) : 0.0;
  // Turns a gap between circumferences into a distance between centres. For v = 2 and radii 5 and
  // 3 with s3 = 1, signs 1 and 1 give 0 (concentric circles), while -1 and 1 give 10 (circles side
  // by side).
  target = (v - s1 * r1 + s2 * r2) * s3;
  if (zrv2_signs_implicit(flags) == 0) return 1;
  const double l = std::fabs(target);
  // Implicit signs are checked by going back from the centre distance to the value. If the radii
  // combine to something else, the target does not represent v.
  return std::fabs(zrv2_min_signed_combination(l, r1, r2) - v) <= lin ? 1 : 0;
}

// Compares the directions from each centre to its help point. Directions (1, 0) and (-2, 0) give
// -2, which is opposed; perpendicular ones give 0 and are not. Both circles need a help point.
bool ZRV2_geometry::help_points_opposed(ZRV2_geometry* other_circle, ZRV2_dimension_data* data) {
  if (data == nullptr || other_circle == nullptr) return false;
  if (data->has_help_point_on(this) == 0 || data->has_help_point_on(other_circle) == 0) return false;
  V ha, hb, ca, cb;
  data->help_point_position_on(ha, this);
  data->help_point_position_on(hb, other_circle);
  circle_center(ca, 1);
  other_circle->circle_center(cb, 1);
  return V::dot(V(ha.x - ca.x, ha.y - ca.y), V(hb.x - cb.x, hb.y - cb.y)) < 0.0;
}

// Compares where two dimensions act on this one circle, each seen from its centre. Perpendicular
// directions do not count as the same side.
bool ZRV2_geometry::help_points_same_side(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data,
                                          ZRV2_dimension_data* second_data) {
  V a, b;
  if (!acting_point(this, g1, data, a) || !acting_point(this, g2, second_data, b)) return false;
  V m;
  circle_center(m, 1);
  return V::dot(V(a.x - m.x, a.y - m.y), V(b.x - m.x, b.y - m.y)) > 0.0;
}

// A circle with a radius below the linear resolution acts as a point, so touching is enough and no
// tangent side has to be kept.
bool ZRV2_geometry::zero_radius_tangency_satisfied(ZRV2_geometry* other, ZRV2_dimension_data* data) {
  if (data == nullptr || other == nullptr || data->kind != TANGENT) return false;
  const double lin = linear_resolution();
  const bool small1 = is_circle(this) && circle_radius(1) < lin;
  const bool small2 = is_circle(other) && other->circle_radius(1) < lin;
  if (!small1 && !small2) return false;
  const bool offset_pair =
      (zrv2_is_offset_kind(kind()) || zrv2_is_offset_kind(other->kind())) && base_curve() == other->base_curve();
  // Two geometries with the same base curve coincide when their offset distances agree. This comes
  // before the kind check below, which would reject an OFFSET_PARAMETRIC.
  if (offset_pair) return std::fabs(offset_distance(1) - other->offset_distance(1)) < lin;
  if (blocks_closest_points(kind()) || blocks_closest_points(other->kind())) return false;
  V on_other, on_this;
  int unsupported = 0;
  zrv2_closest_points(on_other, on_this, this, other, &unsupported);
  return unsupported == 0 && V::distance(on_this, on_other) < lin;
}
