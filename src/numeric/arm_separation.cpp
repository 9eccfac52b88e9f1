// Arm separations of two measuring records. An arm runs from the placed geometry's reference point
// to the nearest point of the record's reference geometry; where the two touch, the reference's
// normal there stands in (a line's perpendicular, a circle's radius).

#include "numeric/arm_separation.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "resolve/resolve_record.h"

namespace {

// The linear resolution of the geometry's kit context (the default system's without one).
double zrv2_geometry_linear_resolution(const ZRV2_geometry* g) {
  return zrv2_linear_resolution(g != nullptr ? g->context : nullptr);
}

constexpr int kPointLike = kReferencePointLike;
constexpr int kLineLike = kReferenceLineLike;

bool normalised(ZRV2_vector_2d& v) {
  const double length = ZRV2_vector_2d::length(v);
  if (!(length > 0.0)) return false;
  v.assign(v.x / length, v.y / length);
  return true;
}

// Unit arm from `from` towards the reference geometry.
bool arm_towards(const ZRV2_vector_2d& from, ZRV2_geometry* reference, ZRV2_vector_2d& out) {
  if (reference == nullptr) return false;
  const int kind = reference->reference_kind();
  if (kind != kPointLike && kind != kLineLike) return false;
  ZRV2_vector_2d foot;
  int unsupported = 0;
  zrv2_project_point_to_geometry(foot, from, reference, &unsupported);
  if (unsupported != 0) return false;
  out.assign(foot.x - from.x, foot.y - from.y);
  if (ZRV2_vector_2d::length(out) > zrv2_geometry_linear_resolution(reference)) return normalised(out);
  // On the reference: its normal there.
  if (kind == kLineLike) {
    ZRV2_vector_2d d;
    reference->reference_direction(d, 1);
    out.assign(-d.y, d.x);
    return normalised(out);
  }
  ZRV2_vector_2d centre;
  reference->reference_point(centre, 1);
  out.assign(from.x - centre.x, from.y - centre.y);
  return normalised(out);
}

}  // namespace

double zrv2_star_arm_separation(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2) {
  if (r1 == nullptr || r2 == nullptr || r1->geometry_a == nullptr || r2->geometry_a == nullptr) return 0.0;
  ZRV2_geometry* const hub = r1->geometry_a;
  const int kind = hub->reference_kind();
  if (kind != kPointLike && kind != kLineLike) return 0.0;
  ZRV2_vector_2d p1, p2, a1, a2;
  r1->geometry_a->reference_point(p1, 1);
  r2->geometry_a->reference_point(p2, 1);
  if (!arm_towards(p1, r1->geometry_b, a1) || !arm_towards(p2, r2->geometry_b, a2)) return 0.0;
  if (kind == kPointLike) return std::fabs(ZRV2_vector_2d::cross(a1, a2));
  ZRV2_vector_2d u;
  hub->reference_direction(u, 1);
  if (!normalised(u)) return 0.0;
  return std::fabs((a1.x - a2.x) * u.x + (a1.y - a2.y) * u.y);
}

double zrv2_circle_arm_separation(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2) {
  if (r1 == nullptr || r2 == nullptr || r1->geometry_a == nullptr || r2->geometry_a == nullptr) return 0.0;
  ZRV2_vector_2d c1, c2, a1, a2;
  r1->geometry_a->reference_point(c1, 1);
  r2->geometry_a->reference_point(c2, 1);
  if (!arm_towards(c1, r1->geometry_b, a1) || !arm_towards(c2, r2->geometry_b, a2)) return 0.0;
  return std::fabs(ZRV2_vector_2d::cross(a1, a2));
}
