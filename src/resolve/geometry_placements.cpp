#include "resolve/geometry_placements.h"

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

double linear_of(const ZRV2_geometry* g) { return g->context != nullptr ? g->context->linear_resolution : 0.0; }
double angular_of(const ZRV2_geometry* g) { return g->context != nullptr ? g->context->angular_resolution : 0.0; }
double eps_of(const ZRV2_geometry* g) {
  return g->context != nullptr ? g->context->relative_tolerance : ZRV2_manager_globals::kRelativeTolerance;
}

bool is_round(int kind) { return kind == CIRCLE || kind == FIXED_RADIUS_CIRCLE; }

// The point and direction of this geometry as the transform placed so far leaves them.
ZRV2_vector_2d placed_point(ZRV2_geometry* g, const ZRV2_transform_2d& t) {
  ZRV2_vector_2d p;
  g->reference_point(p, 1);
  t.apply_exact(p);
  return p;
}

ZRV2_vector_2d placed_direction(ZRV2_geometry* g, const ZRV2_transform_2d& t) {
  ZRV2_vector_2d d;
  g->reference_direction(d, 1);
  ZRV2_direction_2d dir(d);
  t.rotate_direction(dir);
  return ZRV2_vector_2d(dir.x, dir.y);
}

ZRV2_vector_2d unit_direction_of(ZRV2_geometry* g) {
  ZRV2_vector_2d d;
  g->reference_direction(d, 1);
  ZRV2_vector_2d u;
  return ZRV2_vector_2d::unit(u, d);
}

// Composes after t the rotation about the centre that turns unit d into unit target.
void turn(ZRV2_geometry* g, ZRV2_transform_2d& t, const ZRV2_vector_2d& centre, const ZRV2_vector_2d& d,
          const ZRV2_vector_2d& target) {
  const double c = ZRV2_vector_2d::dot(target, d);
  const double s = ZRV2_vector_2d::cross(target, d);
  t.rotate_about(centre, s, c, linear_of(g), angular_of(g), eps_of(g));
}

}  // namespace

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
  if ((flag & 1) == 0) ZRV2_vector_2d::negated(target, target);
  turn(this, t, placed_point(this, t), d, target);
}

void ZRV2_geometry::rotate_parallel_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  const ZRV2_vector_2d d = placed_direction(this, t);
  ZRV2_vector_2d target = unit_direction_of(g);
  if (ZRV2_vector_2d::dot(d, target) < 0.0) ZRV2_vector_2d::negated(target, target);
  turn(this, t, placed_point(this, t), d, target);
}

void ZRV2_geometry::rotate_perpendicular_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  const ZRV2_vector_2d d = placed_direction(this, t);
  ZRV2_vector_2d target;
  unit_direction_of(g).perpendicular_of(target);
  if (ZRV2_vector_2d::dot(d, target) < 0.0) ZRV2_vector_2d::negated(target, target);
  turn(this, t, placed_point(this, t), d, target);
}

// PROVISIONAL: the sense that the alignment flags select belongs to the alignment decoding of
// closed-form resolution, which is not built; the transform is left unchanged until it is.
void ZRV2_geometry::rotate_perpendicular_to_sense(ZRV2_geometry*, int, int, ZRV2_transform_2d&) {}

void ZRV2_geometry::resize_radius_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr || !is_round(kind()) || !is_round(g->kind())) return;
  t.rc1 += g->circle_radius(1) - circle_radius(1);
}

void ZRV2_geometry::major_radius_change_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  t.rc1 += g->ellipse_major_radius(1) - ellipse_major_radius(1);
}

void ZRV2_geometry::minor_radius_change_to(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  t.rc2 += g->ellipse_minor_radius(1) - ellipse_minor_radius(1);
}

void ZRV2_geometry::transform_onto(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g == nullptr) return;
  switch (kind()) {
    case POINT:
      translation_onto(g, t);
      return;
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      translation_onto(g, t);
      if (kind() == CIRCLE) resize_radius_to(g, t);
      return;
    case LINE:
      zrv2_place_line_onto(this, g, 1, t);
      return;
    default:
      // PROVISIONAL: ellipses, curves, sets and patterns are placed by closed-form resolution,
      // which is not built; the transform is left unchanged.
      return;
  }
}

void zrv2_place_line_onto(ZRV2_geometry* line, ZRV2_geometry* target, int flag, ZRV2_transform_2d& t) {
  if (line == nullptr || target == nullptr) return;
  if (flag != 0) line->rotate_parallel_to(target, t);
  // Translate the placed line point onto its foot on the target line.
  const ZRV2_vector_2d p = placed_point(line, t);
  ZRV2_vector_2d q;
  target->reference_point(q, 1);
  const ZRV2_vector_2d u = unit_direction_of(target);
  const double along = ZRV2_vector_2d::dot(ZRV2_vector_2d(p.x - q.x, p.y - q.y), u);
  const ZRV2_vector_2d foot(q.x + along * u.x, q.y + along * u.y);
  t.translate(ZRV2_vector_2d(foot.x - p.x, foot.y - p.y));
}

void zrv2_point_translation_onto(ZRV2_geometry* geometry, ZRV2_geometry* target, ZRV2_transform_2d& t) {
  if (geometry != nullptr) geometry->translation_onto(target, t);
}

// PROVISIONAL: the placements that pair a third geometry and the fitted set placement belong to
// closed-form resolution, which is not built. They leave the transform unchanged and answer that no
// fit was found, which callers already handle as a failed placement.
bool zrv2_place_point_with_third(ZRV2_geometry*, ZRV2_geometry*, ZRV2_geometry*, ZRV2_geometry*, int,
                                 ZRV2_transform_2d&) {
  return false;
}
bool zrv2_place_point_with_third_line(ZRV2_geometry*, ZRV2_geometry*, ZRV2_geometry*, ZRV2_geometry*, int,
                                      ZRV2_transform_2d&) {
  return false;
}
bool zrv2_place_line_with_third(ZRV2_geometry*, ZRV2_geometry*, ZRV2_geometry*, ZRV2_geometry*, int,
                                ZRV2_transform_2d&) {
  return false;
}
bool zrv2_place_line_with_third_line(ZRV2_geometry*, ZRV2_geometry*, ZRV2_geometry*, ZRV2_geometry*, int,
                                     ZRV2_transform_2d&) {
  return false;
}
bool zrv2_place_set_onto(ZRV2_geometry*, ZRV2_geometry*, ZRV2_transform_2d&) { return false; }
