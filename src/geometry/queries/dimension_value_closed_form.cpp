// Closed-form measurement of a dimension under an alignment code and the half-space test of the
// current positions, for the pairs that need no help points.

#include "geometry/queries/dimension_value_closed_form.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "geometry/queries/measure.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

using V = ZRV2_vector_2d;

namespace {

constexpr int kLineKind = 1;

V reference_point_of(ZRV2_geometry* g) {
  V p;
  g->reference_point(p, 1);
  return p;
}

V reference_direction_of(ZRV2_geometry* g) {
  V d;
  g->reference_direction(d, 1);
  return d;
}

}  // namespace

bool zrv2_measure_closed_form_value(double& out, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data,
                                         int flags, int trust, double given) {
  // PROVISIONAL: the measurement through temporary help points (zrv2_measure_dimension_value of the
  // geometry model's measuring) is not in this tree; only its closed-form branch is answered here
  // (flags 0 without help points, or two lines) for point-like and line-like pairs and angles.
  // Every other case reports "not measured". Replace the calls by zrv2_measure_dimension_value.
  (void)trust;
  (void)given;
  out = 0.0;
  if (a == nullptr || b == nullptr) return false;
  const bool both_lines = a->kind() == kLineKind && b->kind() == kLineKind;
  const bool help_points = data != nullptr && data->help_point_count() > 0;
  if (!((flags == 0 && !help_points) || both_lines)) return false;
  const int kind = data != nullptr ? data->measured_kind() : DISTANCE;
  if (kind == ANGLE) {
    out = zrv2_measure_direction_angle(a, b);
    return true;
  }
  if (kind != DISTANCE && kind != DIRECTED_DISTANCE) return false;
  const int ka = a->reference_kind(), kb = b->reference_kind();
  if ((ka != 0 && ka != 1) || (kb != 0 && kb != 1)) return false;
  const V pa = reference_point_of(a), pb = reference_point_of(b);
  double distance = 0.0;
  if (ka == 0 && kb == 0) {
    distance = V::distance(pa, pb);
  } else if (ka == 1 && kb == 1) {
    const V d1 = reference_direction_of(a), d2 = reference_direction_of(b);
    ZRV2_manager_globals* const context = a->context;
    const double ang = context != nullptr ? context->angular_resolution : 0.0;
    if (!(ang >= std::fabs(V::cross(d1, d2)))) return false;  // not parallel: no distance
    distance = std::fabs(V::cross(V(pb.x - pa.x, pb.y - pa.y), d1));
  } else {
    const V p = ka == 0 ? pa : pb, l = ka == 0 ? pb : pa;
    const V d = ka == 0 ? reference_direction_of(b) : reference_direction_of(a);
    distance = std::fabs(V::cross(V(p.x - l.x, p.y - l.y), d));
  }
  // Marked positive unless a DISTANCE-like value lies below -lin; then the half space signs it.
  ZRV2_manager_globals* const context = a->context;
  const double lin = context != nullptr ? context->linear_resolution : 0.0;
  const bool positive = data == nullptr || !(data->value(context) < -lin);
  out = !positive && data->alignment_attribute(2) == ZRV_HALF_SPACE_RIGHT ? -distance : distance;
  return true;
}

int zrv2_half_space_violated(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data, int index) {
  if (a == nullptr || b == nullptr || data == nullptr || data->kind == COINCIDENT) return 0;
  const int wanted = data->alignment_attribute(index);
  if (wanted != ZRV_HALF_SPACE_LEFT && wanted != ZRV_HALF_SPACE_RIGHT) return 0;
  const bool a_line = a->kind() == kLineKind, b_line = b->kind() == kLineKind;
  if (!((a->reference_kind() == 0 && b_line) || (a_line && b->reference_kind() == 0))) {
    // PROVISIONAL: the sides of the other pairs come from the closed-form resolve record, which is
    // not built; no violation is reported for them.
    return 0;
  }
  ZRV2_geometry* const point = a_line ? b : a;
  ZRV2_geometry* const line = a_line ? a : b;
  ZRV2_manager_globals* const context = a->context;
  const double ang = context != nullptr ? context->angular_resolution : 0.0;
  const V p = reference_point_of(point), l = reference_point_of(line), d = reference_direction_of(line);
  V offset(p.x - l.x, p.y - l.y);
  V u;
  V::unit(u, offset);
  const double w = V::cross(u, d);
  const double limit = a_line ? -ang : 0.0;
  const int side = w < limit ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT;
  return side != wanted ? 1 : 0;
}


bool zrv2_alignment_distance(double& out, int code, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data) {
  out = 0.0;
  if (a == nullptr || b == nullptr) return false;
  if (data != nullptr && data->help_point_count() > 0) {
    // PROVISIONAL: placing temporary help points for the distance belongs to the measurement
    // through help points, not in this tree; nothing is worked out.
    return false;
  }
  ZRV2_manager_globals* const context = a->context;
  const double lin = context != nullptr ? context->linear_resolution : 0.0;
  const bool circle_a = zrv2_is_circle_kind(a->kind()), circle_b = zrv2_is_circle_kind(b->kind());
  const V ca = reference_point_of(a), cb = reference_point_of(b);
  if (code != 0 && circle_a && circle_b && a->reference_points_coincide(b, lin)) {
    int s1 = 0, s2 = 0, s3 = 0;
    zrv2_decode_alignment_signs(code, s1, s2, s3);
    out = s1 * a->circle_radius(1) - s2 * b->circle_radius(1);
    return true;
  }
  if (code == 0 && (circle_a || circle_b)) {
    if (circle_a && circle_b)
      out = V::distance(ca, cb);
    else
      out = circle_a ? zrv2_distance_point_to_geometry(ca, b) : zrv2_distance_point_to_geometry(cb, a);
    return true;
  }
  V on_b, on_a;
  int unsupported = 0;
  zrv2_closest_points(on_b, on_a, a, b, &unsupported);
  if (unsupported != 0) return false;
  out = V::distance(on_a, on_b);
  return true;
}

int zrv2_alignment_holds(ZRV2_dimension_data* data, ZRV2_geometry* a, ZRV2_geometry* b, int code, double lin,
                         double ang) {
  (void)a;
  (void)b;
  (void)code;
  (void)lin;
  (void)ang;
  if (data == nullptr || !data->test_flag(ZRV2_dimension_data::kAlignmentSpecified)) return 1;
  // PROVISIONAL: the direction test at the help points (tangent_directions_agree of the measurement
  // through help points) is not in this tree; an alignment that was asked for is not contradicted.
  return 1;
}
