// Placement of an AXIS_SYMMETRY axis line onto the symmetry axis of two geometries.
#include "resolve/mirror_placement.h"

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/point_line_circle.h"
#include "resolve/placement_access.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_placement;

namespace {

// No data reads as 0, which the bisector code takes as an unspecified alignment.
int half_space_word(const ZRV2_dimension_data* data) { return data != nullptr ? data->alignment_attribute(2) : 0; }
int axis_relation_of(const ZRV2_dimension_data* data) { return data != nullptr ? data->axis_relation() : 0; }

// Intersection of the line through pb along db with the line through pc along dc (k = db x dc).
V intersection(const V& pb, const V& db, const V& pc, const V& dc, double k) {
  // Crossing pb + t db = pc + s dc with dc removes s, leaving t = cross(pc - pb, dc) / k. The
  // caller must have ruled out a k near zero.
  return plus(pb, times(V::cross(minus(pc, pb), dc) / k, db));
}

}  // namespace

// Gives a point and a direction of the axis that mirrors b and c onto each other. Either output
// may be null, and neither is written when b or c is missing.
void ZRV2_geometry::symmetry_axis_frame(ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_vector_2d* point,
                                        ZRV2_vector_2d* direction) {
  if (b == nullptr || c == nullptr) return;
  const Tolerances tol = tolerances_of(this);
  const V db = ref_direction(b);
  const V dc = ref_direction(c);
  const V pb = ref_point(b);
  const V pc = ref_point(c);
  const double k = V::cross(db, dc);
  V p;
  V d;
  if (std::fabs(k) > tol.angular) {
    p = intersection(pb, db, pc, dc, k);
    // The half sum of two unit directions points along their bisector: (1, 0) and (0, 1) give
    // (0.5, 0.5).
    V h = times(0.5, plus(db, dc));
    const double bx2 = db.x * db.x;
    const double cx2 = dc.x * dc.x;
    // For a unit vector, |y| is about 1 - x²/2, so opposed y components have a half sum of about a
    // quarter of the difference of the squared x components.
    if (bx2 < ZRV2_manager_globals::kRelativeTolerance && cx2 < ZRV2_manager_globals::kRelativeTolerance) {
      // Both nearly vertical: keep the bisector's y component away from cancellation.
      if (db.y < 0.0 && 0.0 < dc.y) h.y = (bx2 - cx2) * 0.25;
      if (db.y > 0.0 && 0.0 > dc.y) h.y = (cx2 - bx2) * 0.25;
    }
    d = (h.x == 0.0 && h.y == 0.0) ? V(1.0, 0.0) : unit(h);
  } else if (intersect_reference_lines(b, &p)) {
    // Parallel lines running the same way keep their direction; opposed ones take the
    // perpendicular, so db = (1, 0) with dc = (-1, 0) gives (0, 1).
    d = V::dot(db, dc) > tol.angular ? db : V(-db.y, db.x);
  } else {
    p = ref_point(this);
    d = db;
  }
  if (point != nullptr) *point = p;
  if (direction != nullptr) *direction = d;
}

void ZRV2_geometry::rotate_axis_between_lines(ZRV2_geometry* b, ZRV2_geometry* c, int alignment, int relation,
                                              ZRV2_transform_2d& t) {
  if (b == nullptr || c == nullptr) return;
  const Tolerances tol = tolerances_of(this);
  const double e = tol.angular;
  const V s = ref_direction(this);
  const V db = ref_direction(b);
  V p;
  V d;
  symmetry_axis_frame(b, c, &p, &d);
  // The other bisector when the recorded alignment asks for the other agreement; an unspecified
  // alignment (0) keeps the bisector found.
  if (alignment == 1 || alignment == 2) {
    // Mirroring c's direction about the candidate axis shows which alignment it yields: agreement
    // with db is 1, anything else 2. With db = (1, 0), dc = (0, 1) and the bisector at 45 degrees
    // the mirror is (1, 0), so alignment 2 switches to the perpendicular bisector.
    ZRV2_line line(p, d, solve_state, context);
    V m;
    zrv2_mirror_direction_about_line(m, ref_direction(c), &line);
    const double agreement = V::dot(m, db);
    if (alignment != (agreement >= e ? 1 : 2)) d = V(d.y, -d.x);
  }
  if (relation != 0) {
    const double cosine = V::dot(d, db);
    const double k = V::cross(d, db);
    // Relations 1 and 2 want d along or against db; 3 and 4 choose the side by the cross product,
    // and only when d is perpendicular to db. For d = (0.6, 0.8) and db = (1, 0), relation 2
    // reverses d.
    if ((cosine > e && relation == 2) || (cosine < -e && relation == 1) ||
        (std::fabs(cosine) <= e && k > e && relation == 4) || (std::fabs(cosine) <= e && k <= e && relation == 3)) {
      d = times(-1.0, d);
    }
  } else if (V::dot(d, s) < e) {
    // With no relation recorded, the sense closer to the present axis is taken, which avoids a
    // needless half turn.
    d = times(-1.0, d);
  }
  turn_onto(t, p, s, d, tol);
}

void ZRV2_geometry::rotate_axis_between_points(ZRV2_geometry* b, ZRV2_geometry* c, int alignment,
                                               ZRV2_transform_2d& t) {
  if (b == nullptr || c == nullptr) return;
  const Tolerances tol = tolerances_of(this);
  V w = normal(minus(ref_point(b), ref_point(c)));
  // Coincident points define no normal, so t stays as it was; the test has to come before the
  // division by the length.
  if (V::length(w) < tol.size) return;
  w = unit(w);
  const V s = ref_direction(this);
  // Alignment 0 takes the sense nearer the current axis, 2 reverses the normal, and other values
  // keep it.
  if (alignment == 2 || (alignment == 0 && V::dot(s, w) < 0.0)) w = times(-1.0, w);
  turn_onto(t, ref_point(this), s, w, tol);
}

void ZRV2_geometry::translate_axis_between_lines(ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_transform_2d& t) {
  if (b == nullptr || c == nullptr) return;
  const Tolerances tol = tolerances_of(this);
  const V db = ref_direction(b);
  const V dc = ref_direction(c);
  const V pb = ref_point(b);
  const V pc = ref_point(c);
  const double k = V::cross(db, dc);
  V q;
  if (std::fabs(k) > tol.angular) {
    q = intersection(pb, db, pc, dc, k);
  } else if (is_perpendicular_to(b, tol.angular)) {
    // An axis perpendicular to parallel lines maps each onto itself wherever it stands, so no
    // shift is needed.
    return;
  } else {
    q = midpoint(pb, pc);
  }
  // The shift is perpendicular to the axis: for an axis along x through the origin and q = (3, 2),
  // the foot is (3, 0) and the shift (0, 2).
  t.translate(minus(q, foot(q, ref_point(this), ref_direction(this))));
}

// Puts the axis through the midpoint only, so it must already have been turned perpendicular to
// the line joining the points.
void zrv2_translate_axis_between_points(ZRV2_geometry* axis, ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_transform_2d& t) {
  if (axis == nullptr || b == nullptr || c == nullptr) return;
  const V q = midpoint(ref_point(b), ref_point(c));
  t.translate(minus(q, foot(q, ref_point(axis), ref_direction(axis))));
}

// The kind of b alone selects the method. Points and circles ignore the alignment, and unlisted
// kinds leave t alone.
void ZRV2_geometry::rotate_axis_between(ZRV2_geometry* b, ZRV2_geometry* c, int alignment, ZRV2_transform_2d& t) {
  if (b == nullptr || c == nullptr) return;
  switch (b->kind()) {
    case POINT:
    case CIRCLE:
      rotate_axis_between_points(b, c, 0, t);
      return;
    case LINE:
    case ELLIPSE:
      rotate_axis_between_lines(b, c, alignment, 0, t);
      return;
    default:
      return;
  }
}

void ZRV2_geometry::translate_axis_between(ZRV2_geometry* b, ZRV2_geometry* c, ZRV2_transform_2d& t) {
  if (b == nullptr || c == nullptr) return;
  switch (b->kind()) {
    case LINE:
      translate_axis_between_lines(b, c, t);
      return;
    case POINT:
    case CIRCLE:
    // An ellipse is turned by its direction like a line, but positioned by its reference point.
    case ELLIPSE:
      zrv2_translate_axis_between_points(this, b, c, t);
      return;
    default:
      return;
  }
}

// This record supplies the axis, the first line and the data; s contributes only its second line.
int ZRV2_resolve_record::rotate_axis_to_lines(ZRV2_resolve_record& s, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || s.geometry_b == nullptr) return 0;
  geometry_a->rotate_axis_between_lines(geometry_b, s.geometry_b, half_space_word(data), axis_relation_of(data), t);
  return 2;
}

int ZRV2_resolve_record::place_axis_between_lines(ZRV2_resolve_record& s, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || s.geometry_b == nullptr) return 0;
  ZRV2_transform_2d l;
  geometry_a->rotate_axis_between_lines(geometry_b, s.geometry_b, half_space_word(data), axis_relation_of(data), l);
  // The shift has to be measured from the turned axis, so the turn is applied to a copy and
  // geometry_a stays where it is.
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(l, 0);
  compose(l, t, tolerances_of(geometry_a));
  copy.translate_axis_between_lines(geometry_b, s.geometry_b, t);
  return 2;
}

int ZRV2_resolve_record::place_axis_between_points(ZRV2_resolve_record& s, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || s.geometry_b == nullptr) return 0;
  ZRV2_transform_2d l;
  // The axis relation serves as the alignment here, so 2 reverses the normal.
  geometry_a->rotate_axis_between_points(geometry_b, s.geometry_b, axis_relation_of(data), l);
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(l, 0);
  compose(l, t, tolerances_of(geometry_a));
  zrv2_translate_axis_between_points(&copy, geometry_b, s.geometry_b, t);
  return 2;
}

int ZRV2_resolve_record::place_axis_between_curves(ZRV2_resolve_record& s, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || s.geometry_b == nullptr) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_transform_2d l;
  geometry_a->rotate_axis_between_lines(geometry_b, s.geometry_b, half_space_word(data), 0, l);
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(l, 0);
  compose(l, t, tol);
  // l is reused for the shift; without the reset the turn would be composed into t twice.
  l.set_identity();
  const V m = midpoint(ref_point(geometry_b), ref_point(s.geometry_b));
  l.translate(minus(m, foot(m, ref_point(&copy), ref_direction(&copy))));
  compose(l, t, tol);
  // The copy needs the shift too, so that the sample check runs against the final axis. When it
  // answers 0, t already holds both the turn and the shift.
  copy.apply_transform(l, 0);
  return geometry_b->mirror_matches_at_samples(s.geometry_b, &copy) ? 2 : 0;
}
