// Arm separations of two measuring records. For a star, the sine of the angle between the directions
// in which the two constraints fix a point hub, or, for a line hub, the arms from its reference point
// to the nearest points of the references; for a free circle, the arms from the circle's centre.

#include "numeric/arm_separation.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "foundation/newton/bound_status.h"
#include "foundation/newton/bound.h"
#include "foundation/newton/curve_ends.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/queries/curve_help_parameters.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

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

constexpr int kFrameLike = kReferenceFrameLike;

// The direction along which the record's constraint fixes a point-like or line-like hub, unit;
// (0, 0) when it is undefined.
ZRV2_vector_2d constraint_normal(ZRV2_resolve_record* r) {
  ZRV2_vector_2d n(0.0, 0.0);
  ZRV2_geometry* const a = r != nullptr ? r->geometry_a : nullptr;
  ZRV2_geometry* const b = r != nullptr ? r->geometry_b : nullptr;
  if (a == nullptr || b == nullptr) return n;
  const int hub = a->reference_kind();
  if (hub == kLineLike) {
    ZRV2_vector_2d d;
    a->line_direction(d, 1);
    return ZRV2_vector_2d::perpendicular(d, n);
  }
  if (hub != kPointLike) return n;
  ZRV2_vector_2d at;
  a->reference_point(at, 1);
  switch (b->reference_kind()) {
    case kPointLike: {
      ZRV2_vector_2d q;
      b->reference_point(q, 1);
      n.assign(at.x - q.x, at.y - q.y);
      break;
    }
    case kLineLike: {
      ZRV2_vector_2d d;
      b->line_direction(d, 1);
      return ZRV2_vector_2d::perpendicular(d, n);
    }
    case kFrameLike: {
      if (r->data == nullptr) return n;
      ZRV2_bound_status status(r->data, 1, b, a);
      double t = 0.0;
      zrv2_checked_help_parameter(t, b, r->data, a, &status);
      if (ZRV2_discontinuity* const corner = status.bound_for(b)) {
        // At a corner the arm runs from the corner to the hub, on the side the two tangents open to.
        ZRV2_curve_ends ends(corner, b);
        ZRV2_vector_2d k, sum, across;
        ends.end_points(&k, &sum);
        n.assign(at.x - k.x, at.y - k.y);
        ZRV2_vector_2d::perpendicular(sum, across);
        if (n.x * across.x + n.y * across.y < 0.0) n.assign(-n.x, -n.y);
      } else {
        ZRV2_vector_2d p, tangent;
        b->evaluate(t, &p, &tangent, nullptr, 1, ZRV_PN_DEFAULT);
        ZRV2_vector_2d::perpendicular(tangent, n);
      }
      break;
    }
    default:
      return n;
  }
  const double length = ZRV2_vector_2d::length(n);
  if (length >= zrv2_geometry_linear_resolution(a)) n.assign(n.x / length, n.y / length);
  else n.assign(0.0, 0.0);
  return n;
}

}  // namespace

double zrv2_star_arm_separation(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2) {
  if (r1 == nullptr || r2 == nullptr || r1->geometry_a == nullptr || r2->geometry_a == nullptr) return 0.0;
  ZRV2_geometry* const hub = r1->geometry_a;
  const int kind = hub->reference_kind();
  if (kind == kPointLike) return std::fabs(ZRV2_vector_2d::cross(constraint_normal(r1), constraint_normal(r2)));
  if (kind != kLineLike) return 0.0;
  // A line hub keeps the rating by its arms from its reference point, the one the level-1 value ranks
  // line placements by: rated by how far along the line two touch points lie (2.0 without one), an
  // isosceles triangle of equal sides resolves in an order that ends over-defined.
  ZRV2_vector_2d p1, p2, a1, a2;
  r1->geometry_a->reference_point(p1, 1);
  r2->geometry_a->reference_point(p2, 1);
  if (!arm_towards(p1, r1->geometry_b, a1) || !arm_towards(p2, r2->geometry_b, a2)) return 0.0;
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
