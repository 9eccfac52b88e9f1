// Relative transforms: conjugated motion, bake, owner load and the tests whether the transform maps one
// geometry onto another.

#include "geometry/dimensions/relative_transform.h"

#include <cmath>

#include "foundation/values/vector_values.h"
#include "geometry/caches/simple_position_caches.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

double lin_of(const ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }
double ang_of(const ZRV2_geometry* g) { return zrv2_angular_resolution(g->context); }
double eps_of(const ZRV2_geometry* g) { return zrv2_relative_tolerance(g->context); }

using zrv2_vec::minus;

// The transform's rotation applied as a transform rotation: (c x + s y, c y - s x).
V rotate_by(const ZRV2_transform_2d& R, const V& d) { return V(R.c * d.x + R.s * d.y, R.c * d.y - R.s * d.x); }

V unit(const V& v) {
  V out;
  return ZRV2_vector_2d::unit(out, v);
}

V reversed_if(const V& v, int negate) { return negate != 0 ? V(-v.x, -v.y) : v; }

// 1 when the two directions agree: |cross| < ang and dot > ang.
bool directions_agree(const V& d, const V& e, double ang) {
  // For unit vectors the cross is the sine and the dot the cosine of the angle between them. The
  // dot test is what rejects opposite directions: (1, 0) and (-1, 0) have cross 0 but dot -1.
  return std::fabs(ZRV2_vector_2d::cross(d, e)) < ang && ZRV2_vector_2d::dot(d, e) > ang;
}

bool points_map(ZRV2_geometry* a, const ZRV2_transform_2d& R, const V& pa, const V& pb) {
  V p = pa;
  R.apply_to_point(p, eps_of(a));
  return ZRV2_vector_2d::length(minus(p, pb)) < lin_of(a);
}

// A copy of g moved by R, flag clear.
std::unique_ptr<ZRV2_copy_geometry> moved_copy(ZRV2_geometry& g, const ZRV2_transform_2d& R) {
  auto copy = ZRV2_copy_geometry::construct_copy_of(g);
  copy->apply_transform(R, 0);
  return copy;
}

}  // namespace

// ---- Any geometry ----

ZRV2_transform_2d& ZRV2_geometry::current_relative_transform(ZRV2_transform_2d& out, int flag) {
  // The 0 asks for the stored value. With a nonzero flag,
  // ZRV2_relative_transform::relative_transform_value would call back into this method while
  // phase() is nonzero, and the two would recurse without end.
  relative_transform_value(out, 0);
  if (flag != 0 && phase() != 0) {
    ZRV2_transform_2d current;
    current_transform(current);
    const ZRV2_transform_2d value(out);
    ZRV2_transform_2d::compose(current, out, value, angular_resolution(), relative_tolerance());
  }
  out.renormalise();
  return out;
}

bool ZRV2_geometry::relative_transform_check(ZRV2_geometry*, ZRV2_geometry*, int) { return false; }

// ---- ZRV2_relative_transform ----

ZRV2_relative_transform::ZRV2_relative_transform(void* application_handle, ZRV2_solve_state* state,
                                                 ZRV2_manager_globals* context, int internal_flag)
    : ZRV2_geometry(RELATIVE_TRANSFORM, application_handle, state, context, internal_flag) {}

// A motion with move 0 is composed as for other geometries. Otherwise K is chosen so that,
// composed onto the effective value R, it gives t R t^-1, since the trailing R^-1 cancels R.
// Example: R shifts by (1, 0) and t is a half turn about the origin; t R t^-1 shifts by (-1, 0),
// so K is a shift by (-2, 0), and K after R gives (1, 0) + (-2, 0) = (-1, 0).
void ZRV2_relative_transform::apply_transform(const ZRV2_transform_2d& t, int move) {
  if (move == 0) {
    ZRV2_geometry::apply_transform(t, move);
    return;
  }
  const double a = angular_resolution();
  const double eps = relative_tolerance();
  ZRV2_transform_2d R;
  // Flag 1 includes the motion already in the current record; conjugating just the stored value
  // would drop earlier moves from the relation.
  current_relative_transform(R, 1);
  ZRV2_transform_2d t_inverse, R_inverse;
  t_inverse.set_inverse_of(t, eps);
  R_inverse.set_inverse_of(R, eps);
  // K = t o R o t^-1 o R^-1, built from the right.
  ZRV2_transform_2d K(R_inverse);
  // Each compose_into puts its own transform on the left of K, giving t^-1 R^-1, then R t^-1 R^-1,
  // then t R t^-1 R^-1. Rigid motions do not commute in general, so the three calls must keep this
  // order.
  t_inverse.compose_into(K, a, eps);
  R.compose_into(K, a, eps);
  t.compose_into(K, a, eps);
  // The qualified call matters: a virtual one would come back here and conjugate K again.
  ZRV2_geometry::apply_transform(K, move);
}

// The effective value is taken before the base class resets the records; in the reverse order the
// motion would be lost. Storing without the reset would count it twice: a stored shift of 2 and a
// current shift of 3 bake to 5, and a leftover 3 would then read as 8.
void ZRV2_relative_transform::bake_transform() {
  ZRV2_transform_2d current;
  current_relative_transform(current, 1);
  value_ = current;
  ZRV2_geometry::bake_transform();
}

void ZRV2_relative_transform::set_relative_transform(const ZRV2_transform_2d& value) {
  value_ = value;
  if (ZRV2_data_position_cache* cache = zrv2_value_sync_cache(this)) cache->set_transform_copies(value);
}

// The application owner wins over the profile owner when both exist, and with neither the value
// and kind stay as they are.
void ZRV2_relative_transform::load_from_owner() {
  if (!has_application_owner() && !has_profile_owner()) return;
  const int profile = has_application_owner() ? 0 : 1;
  void* handle = profile != 0 ? profile_handle() : application_handle();
  kind_code_ = zrv2_dispatch_relative_transform_transform(value_, handle, profile, context);
  if (kind_code_ == ZRV_RELATIVE_TRANSFORM_IDENTITY) value_.set_identity();
}

// While phase() is 0 the stored value is returned even when the transformed one is asked for, and
// this path does not renormalise it.
ZRV2_transform_2d& ZRV2_relative_transform::relative_transform_value(ZRV2_transform_2d& out, int transformed) {
  if (transformed != 0 && phase() != 0) return current_relative_transform(out, 1);
  out = value_;
  return out;
}

bool ZRV2_relative_transform::relative_transform_check(ZRV2_geometry* a, ZRV2_geometry* b, int mode) {
  if (a == nullptr || b == nullptr) return false;
  ZRV2_transform_2d R;
  current_relative_transform(R, 1);
  return zrv2_transform_maps_geometry(a, b, R, mode == 2 ? 1 : 0);
}

bool ZRV2_relative_transform::relative_transform_maps(ZRV2_geometry* g, ZRV2_geometry* other) {
  if (g == nullptr || other == nullptr) return false;
  ZRV2_transform_2d R;
  current_relative_transform(R, 1);
  auto copy = moved_copy(*g, R);
  double distance = 0.0;
  if (g->kind() == LINE) {
    V p, q, d;
    copy->line_point(p, 1);
    other->line_point(q, 1);
    other->line_direction(d, 1);
    // With a unit direction d the cross product is the perpendicular distance, so a shift along
    // the line does not matter: for p - q = (5, 0.2) and d = (1, 0) the distance is 0.2.
    distance = std::fabs(ZRV2_vector_2d::cross(minus(p, q), d));
  } else {
    V p, q;
    copy->reference_point(p, 1);
    other->reference_point(q, 1);
    distance = ZRV2_vector_2d::length(minus(p, q));
  }
  return distance < linear_resolution();
}

bool ZRV2_relative_transform::relative_transform_maps_if(ZRV2_geometry* g, ZRV2_geometry* other, int mode) {
  if (g == nullptr || other == nullptr) return false;
  if (g->reference_kind() == 0) return true;
  ZRV2_transform_2d R;
  current_relative_transform(R, 1);
  auto copy = moved_copy(*g, R);
  V d, e;
  copy->reference_direction(d, 1);
  other->reference_direction(e, 1);
  if (mode == 2) e.assign(-e.x, -e.y);
  return ZRV2_vector_2d::dot(d, e) > 0.0 && std::fabs(ZRV2_vector_2d::cross(d, e)) < angular_resolution();
}

// ---- The mapping test ----

bool zrv2_transform_maps_geometry(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_transform_2d& R, int negate) {
  if (a == nullptr || b == nullptr) return false;
  const double lin = lin_of(a);
  const double ang = ang_of(a);
  int kind = a->kind();
  // One parametric copy is enough to switch both sides to the parametric test, which uses the
  // generic reference point and direction instead of accessors tied to the kind.
  if (a->is_copy_parametric() || b->is_copy_parametric()) kind = PARAMETRIC;
  switch (kind) {
    case POINT: {
      V pa, pb;
      return points_map(a, R, a->point_position(pa, 1), b->point_position(pb, 1));
    }
    case LINE: {
      V da, db, pa, pb;
      const V d = rotate_by(R, a->line_direction(da, 1));
      const V e = reversed_if(b->line_direction(db, 1), negate);
      if (std::fabs(ZRV2_vector_2d::cross(d, e)) > ang) return false;
      if (!(ZRV2_vector_2d::dot(d, e) >= ang)) return false;
      V p = a->line_point(pa, 1);
      R.apply_to_point(p, eps_of(a));
      // Just the offset across the line counts, since the two lines may carry their points at
      // different places.
      return std::fabs(ZRV2_vector_2d::cross(minus(p, b->line_point(pb, 1)), d)) < lin;
    }
    case CIRCLE: {
      if (!(std::fabs(a->circle_radius(1) - b->circle_radius(1)) <= lin)) return false;
      V ca, cb;
      return points_map(a, R, a->circle_center(ca, 1), b->circle_center(cb, 1));
    }
    case ELLIPSE: {
      if (!(std::fabs(a->ellipse_major_radius(1) - b->ellipse_major_radius(1)) <= lin)) return false;
      if (!(std::fabs(a->ellipse_minor_radius(1) - b->ellipse_minor_radius(1)) <= lin)) return false;
      V ca, cb, da, db;
      if (!points_map(a, R, a->ellipse_center(ca, 1), b->ellipse_center(cb, 1))) return false;
      const V d = rotate_by(R, a->ellipse_direction(da, 1));
      return directions_agree(d, reversed_if(b->ellipse_direction(db, 1), negate), ang);
    }
    case PARAMETRIC: {
      V pa, pb, da, db;
      if (!points_map(a, R, a->reference_point(pa, 1), b->reference_point(pb, 1))) return false;
      const V d = rotate_by(R, a->reference_direction(da, 1));
      const V e = reversed_if(b->reference_direction(db, 1), negate);
      if (std::fabs(ZRV2_vector_2d::cross(d, e)) > ang || ZRV2_vector_2d::dot(d, e) < ang) return false;
      double max_a = 0.0, min_a = 0.0, max_b = 0.0, min_b = 0.0;
      a->limits(max_a, min_a);
      b->limits(max_b, min_b);
      V ta, tb;
      // Matching reference point and direction do not prove that two curves run the same way, so
      // the vectors at their low parameters are compared too, scaled to unit length so that
      // parameter speed plays no part.
      a->evaluate(min_a, nullptr, &ta, nullptr, 1, 2);
      b->evaluate(min_b, nullptr, &tb, nullptr, 1, 2);
      return directions_agree(rotate_by(R, unit(ta)), reversed_if(unit(tb), negate), ang);
    }
    case SPLINE: {
      if (a->spline_compatibility(b) != 1) return false;
      const int n = a->spline_control_point_count();
      for (int i = 0; i < n; ++i) {
        V pa, pb;
        if (!points_map(a, R, a->spline_control_point(pa, i, 1), b->spline_control_point(pb, i, 1))) return false;
      }
      return true;
    }
    case CONIC: {
      const bool rho = a->conic_has_rho();
      if (rho != b->conic_has_rho()) return false;
      if (rho && !(std::fabs(a->conic_rho() - b->conic_rho()) <= ang)) return false;
      const int n = a->conic_control_point_count();
      if (n != b->conic_control_point_count()) return false;
      for (int i = 0; i < n; ++i) {
        V pa, pb;
        if (!points_map(a, R, a->conic_control_point(pa, i, 1), b->conic_control_point(pb, i, 1))) return false;
      }
      return true;
    }
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      if (!(std::fabs(a->offset_distance(1) - b->offset_distance(1)) <= lin)) return false;
      ZRV2_geometry* base_a = a->base_curve();
      ZRV2_geometry* base_b = b->base_curve();
      // A missing base, or an offset that answers itself, cannot be compared further.
      if (base_a == nullptr || base_b == nullptr || base_a == a || base_b == b) return false;
      // With equal offsets the curves map if their bases do, so the same R and negate go down to
      // the base curves.
      return zrv2_transform_maps_geometry(base_a, base_b, R, negate);
    }
    default:
      return false;
  }
}
