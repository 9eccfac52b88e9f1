/*
 * Builds the motion that carries one geometry onto another, step by step, in a transform owned by
 * the caller. The turning members first look at where the transform so far has put the geometry,
 * while the translation and radius members compare the stored values of the two geometries, so
 * turns come before translations. transform_onto_with_sense picks the steps by the kind of the
 * moved geometry. The free functions at the end pass lines and points to the coincidence steps
 * with tolerances taken from the moved geometry.
 */
#include "resolve/geometry_placements.h"

#include "foundation/values/transform_2d.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/transform_between.h"
#include "resolve/coincidence_steps.h"
#include "resolve/set_transform_onto.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

double linear_of(const ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }
double angular_of(const ZRV2_geometry* g) { return zrv2_angular_resolution(g->context); }
double eps_of(const ZRV2_geometry* g) { return zrv2_relative_tolerance(g->context); }

// The point and direction of this geometry as the transform placed so far leaves them.
ZRV2_vector_2d placed_point(ZRV2_geometry* g, const ZRV2_transform_2d& t) {
  ZRV2_vector_2d p;
  g->reference_point(p, 1);
  t.apply_exact(p);
  return p;
}

// A direction has no position, so it goes through rotate_direction and not through apply_exact as
// a point does.
ZRV2_vector_2d placed_direction(ZRV2_geometry* g, const ZRV2_transform_2d& t) {
  ZRV2_vector_2d d;
  g->reference_direction(d, 1);
  ZRV2_direction_2d dir(d);
  t.rotate_direction(dir);
  return ZRV2_vector_2d(dir.x, dir.y);
}

// Used for targets: the direction is read as it stands, without t, because t moves only the
// geometry being placed.
ZRV2_vector_2d unit_direction_of(ZRV2_geometry* g) {
  ZRV2_vector_2d d;
  g->reference_direction(d, 1);
  ZRV2_vector_2d u;
  return ZRV2_vector_2d::unit(u, d);
}

// Composes after t the rotation about the centre that turns unit d into unit target.
void turn(ZRV2_geometry* g, ZRV2_transform_2d& t, const ZRV2_vector_2d& centre, const ZRV2_vector_2d& d,
          const ZRV2_vector_2d& target) {
  // With both directions of unit length, c and s are the cosine and sine that rotate_about takes.
  // The target comes first in the cross product; swapping the two would flip the sign of s and
  // turn the other way.
  const double c = ZRV2_vector_2d::dot(target, d);
  const double s = ZRV2_vector_2d::cross(target, d);
  t.rotate_about(centre, s, c, linear_of(g), angular_of(g), eps_of(g));
}

}  // namespace

// The gap runs between the stored reference points and ignores t, so t must not have moved this
// geometry's point yet. A turn about that same point is harmless, which is why callers turn first
// and translate second.
void ZRV2_geometry::translation_onto(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  ZRV2_vector_2d from;
  ZRV2_vector_2d to;
  reference_point(from, 1);
  g->reference_point(to, 1);
  t.translate(ZRV2_vector_2d(to.x - from.x, to.y - from.y));
}

void ZRV2_geometry::rotate_to_direction_of(ZRV2_geometry* g, int flag, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  const ZRV2_vector_2d d = placed_direction(this, t);
  ZRV2_vector_2d target = unit_direction_of(g);
  // Only the lowest bit counts: set keeps the target's sense, clear reverses it. With flag 0 a
  // target of (0, 1) becomes (0, -1), and the turn may be as large as a half turn.
  if ((flag & 1) == 0) ZRV2_vector_2d::negated(target, target);
  turn(this, t, placed_point(this, t), d, target);
}

void ZRV2_geometry::rotate_parallel_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  const ZRV2_vector_2d d = placed_direction(this, t);
  ZRV2_vector_2d target = unit_direction_of(g);
  // Reversing the target on a negative dot product keeps the turn within a quarter turn. For d =
  // (1, 0) and target (-0.8, 0.6) the dot product is -0.8, so the target becomes (0.8, -0.6) and c
  // is 0.8.
  if (ZRV2_vector_2d::dot(d, target) < 0.0) ZRV2_vector_2d::negated(target, target);
  turn(this, t, placed_point(this, t), d, target);
}

void ZRV2_geometry::rotate_perpendicular_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  const ZRV2_vector_2d d = placed_direction(this, t);
  ZRV2_vector_2d target;
  unit_direction_of(g).perpendicular_of(target);
  // Either perpendicular will do here, so the side perpendicular_of chooses does not matter: this
  // test takes the one nearer to d.
  if (ZRV2_vector_2d::dot(d, target) < 0.0) ZRV2_vector_2d::negated(target, target);
  turn(this, t, placed_point(this, t), d, target);
}

void ZRV2_geometry::rotate_perpendicular_to_sense(ZRV2_geometry* g, int alignment, int flags, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  const ZRV2_vector_2d d = placed_direction(this, t);
  ZRV2_vector_2d r = unit_direction_of(g);
  // Alignments 1 and 2 give a clear bit, 3 and 4 a set one. With flags 0 the clear bit reverses r,
  // so alignment 1 reverses and 3 does not; nonzero flags swap the two cases. No nearer-side test
  // follows, because the sense is prescribed.
  const bool code_bit = (((alignment - 1) >> 1) & 1) != 0;
  if (code_bit != (flags == 0)) ZRV2_vector_2d::negated(r, r);
  ZRV2_vector_2d target;
  r.perpendicular_of(target);
  turn(this, t, placed_point(this, t), d, target);
}

void ZRV2_geometry::resize_radius_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  // The change is signed: going from radius 5 to radius 3 adds -2. It is taken from the stored
  // radii, so a second call on the same t would ask for the same change again.
  t.add_radius_change(g->circle_radius(1) - circle_radius(1), eps_of(this));
}

void ZRV2_geometry::major_radius_change_to(ZRV2_geometry* g, ZRV2_transform_2d& t) { resize_major_radius_to(g, t); }

void ZRV2_geometry::minor_radius_change_to(ZRV2_geometry* g, ZRV2_transform_2d& t) { resize_minor_radius_to(g, t); }

void ZRV2_geometry::add_translation_onto(ZRV2_geometry* g, ZRV2_transform_2d& t) { translation_onto(g, t); }

void ZRV2_geometry::resize_major_radius_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  t.add_radius_change(g->ellipse_major_radius(1) - ellipse_major_radius(1), eps_of(this));
}

void ZRV2_geometry::resize_minor_radius_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  // The minor radius has its own entry in the transform, so one t can carry both radius changes of
  // an ellipse.
  t.add_radius2_change(g->ellipse_minor_radius(1) - ellipse_minor_radius(1), eps_of(this));
}

void ZRV2_geometry::resize_pattern_value_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  // The pattern value travels in the same entry as a circle's radius change.
  t.add_radius_change(g->pattern_value(1) - pattern_value(1), eps_of(this));
}

void ZRV2_geometry::rescale_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  const double own = zrv2_current_scale_factor(this);
  // The ratio has no value for a zero own scale, so t is left as it is. Otherwise an own scale of
  // 2 and a target scale of 3 give the factor 1.5.
  if (own == 0.0) return;
  t.scale_about_origin(zrv2_current_scale_factor(g) / own);
}

// g is the set that moves and h the one it is carried onto; this object itself is not read.
// Scaling is requested only for a SCALABLE_SET, and a g that is no set leaves t unchanged.
void ZRV2_geometry::transform_set_onto(ZRV2_transform_2d& t, ZRV2_geometry* g, ZRV2_geometry* h, int force) {
  if (g == nullptr || h == nullptr) return;
  int scale = 0;
  switch (g->kind()) {
    case SCALABLE_SET:
      scale = 1;
      break;
    case UNI_SCALABLE_SET:
    case SET:
      break;
    default:
      return;
  }
  zrv2_set_transform_onto(t, force, scale, eps_of(g), angular_of(g), linear_of(g), g, h);
}

// Works from the current transforms of both sets instead of a scale ratio, with g again the moved
// set and the source of the tolerances.
void ZRV2_geometry::rescale_uni_set_to(ZRV2_transform_2d& t, ZRV2_geometry* g, ZRV2_geometry* h) {
  if (g == nullptr || h == nullptr) return;
  ZRV2_transform_2d from;
  ZRV2_transform_2d to;
  g->current_transform(from);
  h->current_transform(to);
  zrv2_transform_between(t, from, to, angular_of(g), eps_of(g));
}

void ZRV2_geometry::transform_onto(ZRV2_geometry* g, ZRV2_transform_2d& t) { transform_onto_with_sense(g, -1, t); }

// Sense -1 stands for the nearer sense (rotate_parallel_to), as transform_onto wants it.
void ZRV2_geometry::transform_onto_with_sense(ZRV2_geometry* g, int sense, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  const auto turn_onto = [&]() {
    if (sense < 0) {
      rotate_parallel_to(g, t);
    } else {
      rotate_to_direction_of(g, sense, t);
    }
  };
  switch (kind()) {
    case POINT:
    case FIXED_RADIUS_CIRCLE:
      add_translation_onto(g, t);
      return;
    case LINE: {
      // The turn must come first, because the foot below is dropped from the point as t has placed
      // it.
      turn_onto();
      const ZRV2_vector_2d l = placed_point(this, t);
      ZRV2_vector_2d foot;
      int unsupported = 0;
      zrv2_project_point_to_geometry(foot, l, g, &unsupported);
      // Moving to the foot shifts the line no further than needed: from l = (2, 3) onto the x axis
      // the foot is (2, 0) and the step (0, -3). If the projection is unsupported, the line is
      // only turned.
      if (unsupported == 0) t.translate(ZRV2_vector_2d(foot.x - l.x, foot.y - l.y));
      return;
    }
    case CIRCLE:
      add_translation_onto(g, t);
      resize_radius_to(g, t);
      return;
    case ELLIPSE:
      // The turn is about the ellipse's own reference point, so the stored point used by the
      // translation still holds.
      turn_onto();
      add_translation_onto(g, t);
      resize_major_radius_to(g, t);
      resize_minor_radius_to(g, t);
      return;
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
      // The fixed flag 1 turns these curves onto the target's own sense, whatever sense the caller
      // passed.
      rotate_to_direction_of(g, 1, t);
      add_translation_onto(g, t);
      return;
    case SCALABLE_SET:
      rescale_to(g, t);
      transform_set_onto(t, this, g, 1);
      return;
    case SET:
      transform_set_onto(t, this, g, 1);
      return;
    case UNI_SCALABLE_SET:
      rescale_uni_set_to(t, this, g);
      return;
    case LINEAR_PATTERN:
      // A linear pattern gets a direction and a value but no translation.
      turn_onto();
      resize_pattern_value_to(g, t);
      return;
    case CIRCULAR_PATTERN:
      add_translation_onto(g, t);
      resize_pattern_value_to(g, t);
      return;
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      t.add_radius_change(g->offset_distance(1) - offset_distance(1), eps_of(this));
      return;
    default:
      return;
  }
}

void zrv2_point_translation_onto(ZRV2_geometry* geometry, ZRV2_geometry* target, ZRV2_transform_2d& t) {
  zrv2_coincide_point(t, geometry, target);
}

// The guided placements carry a third geometry onto a fourth with the same motion.
namespace {

// The settings hold pointers into values, not copies, so the array must have three entries in this
// order and outlive the settings. Each caller keeps it as a local until its coincidence call has
// returned.
ZRV2_coincidence_settings settings_of(const double* values, int rotate) {
  ZRV2_coincidence_settings settings;
  settings.linear_resolution = &values[0];
  settings.angular_resolution = &values[1];
  settings.relative_tolerance = &values[2];
  settings.rotate = rotate;
  return settings;
}

}  // namespace

// The target is the line's moved copy: the line is turned onto the copy's own sense (not the nearer
// one), so a motion past a quarter turn carries whatever goes with the line rigidly.
void zrv2_place_line_onto(ZRV2_geometry* line, ZRV2_geometry* target, int flag, ZRV2_transform_2d& t) {
  if (line == nullptr || target == nullptr) return;
  const double values[3] = {linear_of(line), angular_of(line), eps_of(line)};
  zrv2_coincide_line(t, line, target, settings_of(values, flag), flag);
}

bool zrv2_place_point_with_third(ZRV2_geometry* geometry, ZRV2_geometry* target, ZRV2_geometry* third,
                                 ZRV2_geometry* third_target, int flag, ZRV2_transform_2d& t) {
  // geometry is tested here because its context supplies the tolerances before the coincidence
  // step runs.
  if (geometry == nullptr) return false;
  const double values[3] = {linear_of(geometry), angular_of(geometry), eps_of(geometry)};
  return zrv2_coincide_point_with_guide_point(t, geometry, target, third, third_target, settings_of(values, flag),
                                              flag) != 0;
}

bool zrv2_place_point_with_third_line(ZRV2_geometry* geometry, ZRV2_geometry* target, ZRV2_geometry* third,
                                      ZRV2_geometry* third_target, int flag, ZRV2_transform_2d& t) {
  if (geometry == nullptr) return false;
  const double values[3] = {linear_of(geometry), angular_of(geometry), eps_of(geometry)};
  // The guide is a line here, so the caller must choose between this function and the one above by
  // the kind of the third geometry.
  return zrv2_coincide_point_with_guide_line(t, geometry, target, third, third_target, settings_of(values, flag),
                                             flag) != 0;
}

bool zrv2_place_line_with_third(ZRV2_geometry* line, ZRV2_geometry* target, ZRV2_geometry* third,
                                ZRV2_geometry* third_target, int flag, ZRV2_transform_2d& t) {
  if (line == nullptr) return false;
  const double values[3] = {linear_of(line), angular_of(line), eps_of(line)};
  return zrv2_coincide_line_with_guide(t, line, target, third, third_target, settings_of(values, flag), flag) != 0;
}

bool zrv2_place_line_with_third_line(ZRV2_geometry* line, ZRV2_geometry* target, ZRV2_geometry* third,
                                     ZRV2_geometry* third_target, int flag, ZRV2_transform_2d& t) {
  if (line == nullptr) return false;
  const double values[3] = {linear_of(line), angular_of(line), eps_of(line)};
  return zrv2_coincide_line_with_guide_line(t, line, target, third, third_target, settings_of(values, flag), flag) != 0;
}

bool zrv2_place_set_onto(ZRV2_geometry* set, ZRV2_geometry* target, ZRV2_transform_2d& t) {
  if (set == nullptr || target == nullptr) return false;
  // The steps follow from the set's own kind. The true below says that both geometries were given,
  // not that t changed.
  set->transform_onto(target, t);
  return true;
}
