// Mirror placement of one geometry as the image of a partner in an axis line. Motions are added to
// the caller's transform; trial motions go to work copies that live for one call.
#include "resolve/mirror_placement.h"

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/distances.h"
#include "resolve/placement_access.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_placement;

namespace {

// V is filled through an out parameter by the distance routine and handed back, so the placements
// below can use the image inside an expression. The axis must not be null, which each of them
// tests first.
V mirror_point(const V& p, ZRV2_geometry* axis) {
  V m;
  return zrv2_mirror_point_about_line(m, p, axis);
}

V mirror_direction(const V& d, ZRV2_geometry* axis) {
  V m;
  return zrv2_mirror_direction_about_line(m, d, axis);
}

// The half-space word of a record's data, used as the alignment code (0 without data).
int half_space_word(const ZRV2_dimension_data* data) { return data != nullptr ? data->alignment_attribute(2) : 0; }

}  // namespace

// The turn goes about this geometry's own reference point, and position and sense are read from
// the geometry as it stands, not as t would move it. With the x axis as mirror and b along (0.6,
// 0.8), the image runs along (0.6, -0.8). A geometry now along (-1, 0) with alignment 0 gives a
// dot product of -0.6, so the target becomes (-0.6, 0.8).
void ZRV2_geometry::rotate_symmetric_to(ZRV2_geometry* b, ZRV2_geometry* axis, int alignment, ZRV2_transform_2d& t) {
  if (b == nullptr || axis == nullptr) return;
  V m = mirror_direction(ref_direction(b), axis);
  // With no sense recorded (0) the image keeps the sense this geometry has now: turning it onto the
  // image's sense instead turned a line started against it round by a half turn, against a
  // PARALLEL or a half-turn ANGLE that holds the sense it has.
  if (alignment == 2 || (alignment == 0 && V::dot(m, ref_direction(this)) < 0.0)) m = times(-1.0, m);
  turn_onto(t, ref_point(this), ref_direction(this), m, tolerances_of(this));
}

// With the x axis as mirror, b at (3, 2) and this geometry at (1, 1), the image is (3, -2) and the
// translation (2, -3).
void ZRV2_geometry::translate_to_mirror_point(ZRV2_geometry* b, ZRV2_geometry* axis, ZRV2_transform_2d& t) {
  if (b == nullptr || axis == nullptr) return;
  t.translate(minus(mirror_point(ref_point(b), axis), ref_point(this)));
}

void zrv2_translate_line_through_mirror_point(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* axis,
                                              ZRV2_transform_2d& t) {
  if (a == nullptr || b == nullptr || axis == nullptr) return;
  const V m = mirror_point(ref_point(b), axis);
  // The step runs from the foot of the image on the line to the image itself, so it is
  // perpendicular to the line and does not slide it along its direction.
  t.translate(minus(m, foot(m, line_point_of(a), line_direction_of(a))));
}

void ZRV2_geometry::place_as_mirror_rigid(ZRV2_geometry* b, ZRV2_geometry* axis, int alignment, ZRV2_transform_2d& t) {
  if (b == nullptr || axis == nullptr) return;
  rotate_symmetric_to(b, axis, alignment, t);
  ZRV2_copy_geometry copy(*this);
  // The copy takes all of t, including what the caller had put there before the turn, so the
  // translation below closes just the gap that remains.
  copy.apply_transform(t, 0);
  t.translate(minus(mirror_point(ref_point(b), axis), ref_point(&copy)));
}

void ZRV2_geometry::place_line_as_mirror(ZRV2_geometry* b, ZRV2_geometry* axis, int alignment, ZRV2_transform_2d& t) {
  if (b == nullptr || axis == nullptr) return;
  // The turn is built in a separate transform, so the copy shows the line after this turn alone,
  // and t receives turn and translation as one motion.
  ZRV2_transform_2d r;
  rotate_symmetric_to(b, axis, alignment, r);
  ZRV2_copy_geometry copy(*this);
  copy.apply_transform(r, 0);
  const V m = mirror_point(ref_point(b), axis);
  r.translate(minus(m, foot(m, line_point_of(&copy), line_direction_of(&copy))));
  compose(r, t, tolerances_of(this));
}

// The case follows this geometry's kind; g's kind is not tested, so the caller must pair like with
// like. A fixed radius circle keeps its radius, and kinds not listed leave t as it was.
void ZRV2_geometry::transform_to_mirror_of(ZRV2_geometry* g, ZRV2_geometry* axis, int alignment, ZRV2_transform_2d& t) {
  if (g == nullptr || axis == nullptr) return;
  switch (kind()) {
    case POINT:
    case FIXED_RADIUS_CIRCLE:
      translate_to_mirror_point(g, axis, t);
      return;
    case LINE:
      place_line_as_mirror(g, axis, alignment, t);
      return;
    case CIRCLE:
      translate_to_mirror_point(g, axis, t);
      // The difference is added to a radius change already in t: a circle of radius 3 with a
      // partner of radius 5 adds 2.
      t.rc1 += g->circle_radius(1) - circle_radius(1);
      return;
    case ELLIPSE:
      place_as_mirror_rigid(g, axis, alignment, t);
      major_radius_change_to(g, t);
      minor_radius_change_to(g, t);
      return;
    default:
      return;
  }
}

// Position alone is matched: no turn and no radius change is added, so b may be of another kind as
// long as it has a reference point.
void ZRV2_geometry::move_to_mirror_position_of(ZRV2_geometry* b, ZRV2_geometry* axis, ZRV2_transform_2d& t) {
  if (b == nullptr || axis == nullptr) return;
  switch (kind()) {
    case LINE:
      zrv2_translate_line_through_mirror_point(this, b, axis, t);
      return;
    case POINT:
    case CIRCLE:
    case ELLIPSE:
    case FIXED_RADIUS_CIRCLE:
      translate_to_mirror_point(b, axis, t);
      return;
    default:
      return;
  }
}

// Both curves are evaluated at the same parameter, within this curve's limits, so an equal shape
// that runs through its parameters differently does not match. Limits 0 and 3 give samples at 0,
// 1, 2 and 3.
bool ZRV2_geometry::mirror_matches_at_samples(ZRV2_geometry* b, ZRV2_geometry* axis) {
  if (b == nullptr || axis == nullptr) return false;
  double upper = 0.0;
  double lower = 0.0;
  curve_limits(this, upper, lower);
  const double linear = tolerances_of(this).linear;
  for (int i = 0; i <= 3; ++i) {
    const double t = lower + (upper - lower) * i / 3.0;
    // Written as a negated less-than so that a distance that is not a number counts as a mismatch.
    if (!(V::distance(mirror_point(curve_point(this, t), axis), curve_point(b, t)) < linear)) return false;
  }
  return true;
}

// Geometry A moves and geometry B is the partner that stays. The answer is 2 once the motion is
// added, or 0 with t untouched when a geometry or the axis is absent.
int ZRV2_resolve_record::mirror_point_about(ZRV2_geometry* axis, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || axis == nullptr) return 0;
  geometry_a->translate_to_mirror_point(geometry_b, axis, t);
  return 2;
}

int ZRV2_resolve_record::mirror_line_about(ZRV2_geometry* axis, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || axis == nullptr) return 0;
  geometry_a->place_line_as_mirror(geometry_b, axis, half_space_word(data), t);
  return 2;
}

// Unlike the ellipse case of transform_to_mirror_of, this leaves both radii alone.
int ZRV2_resolve_record::mirror_ellipse_about(ZRV2_geometry* axis, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || axis == nullptr) return 0;
  geometry_a->place_as_mirror_rigid(geometry_b, axis, half_space_word(data), t);
  return 2;
}

// The result is tested on a work copy after the motions have gone into t, so an answer of 0 from
// the sample test leaves t changed.
int ZRV2_resolve_record::mirror_curve_about(ZRV2_geometry* axis, ZRV2_transform_2d& t) {
  if (geometry_a == nullptr || geometry_b == nullptr || axis == nullptr) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  // The curve's own sense is always kept aligned; the data's half space is not used.
  ZRV2_transform_2d l;
  geometry_a->rotate_symmetric_to(geometry_b, axis, 1, l);
  ZRV2_copy_geometry copy(*geometry_a);
  copy.apply_transform(l, 0);
  compose(l, t, tol);
  // The turn is already in t and in the copy; without this reset the next compose would add it a
  // second time.
  l.set_identity();
  l.translate(minus(mirror_point(ref_point(geometry_b), axis), ref_point(&copy)));
  compose(l, t, tol);
  copy.apply_transform(l, 0);
  return copy.mirror_matches_at_samples(geometry_b, axis) ? 2 : 0;
}
