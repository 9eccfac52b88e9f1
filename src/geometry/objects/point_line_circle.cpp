// Points, lines, angular lines and circles: own data, owner loads, commits, bakes and moves.

#include "geometry/objects/point_line_circle.h"

#include "geometry/dimensions/help_point.h"

#include <cmath>

#include "debug/warning.h"
#include "foundation/values/direction_2d.h"
#include "geometry/objects/carried_sizes.h"
#include "interface/tolerances.h"
#include "zrv/zrv_enums.h"

namespace {

// Points, lines, angular lines and circles keep their own data untransformed, while moves go into
// the base class's transform records. A query copies the own data out and applies the current
// transform when the caller asks for it, or goes to the base class while the context reads from
// the owner. Loading fetches owner values into locals and stores them only after a finiteness
// test. Committing writes the transformed values back into the own data, and baking does the same
// and then resets the transforms, so transformed values have to be read before anything is
// overwritten or reset.
bool finite(const ZRV2_vector_2d& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// An owner answer that is not finite is not stored: the own data keep their last good value.
void warn_non_finite(const char* what) {
  // snprintf cuts the text to the buffer size, so an overlong label shortens the warning instead
  // of overrunning the array.
  char text[96];
  std::snprintf(text, sizeof text, "non-finite %s from the owner ignored", what);
  zrv2_print_warning(text);
}

// The record n of a geometry applied to a point (record 3 created on demand).
ZRV2_vector_2d& carry_by_record(ZRV2_geometry& g, int n, ZRV2_vector_2d& p, double eps) {
  // t is the storage lent to get_transform_record and has to outlive the apply_to_point call that
  // uses the result. p is changed in place and returned, so callers may pass their output
  // directly.
  ZRV2_transform_2d t;
  g.get_transform_record(n, t).apply_to_point(p, eps);
  return p;
}

}  // namespace

// ======================= ZRV2_point =======================

ZRV2_point::ZRV2_point(const ZRV2_vector_2d& position, ZRV2_solve_state* state, ZRV2_manager_globals* context)
    : ZRV2_geometry(POINT, nullptr, state, context, 1), position_(position) {}

// position_ is left to its default here; the real position arrives with load_from_owner or a
// setter.
ZRV2_point::ZRV2_point(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context)
    : ZRV2_geometry(POINT, application_handle, state, context, 0) {}

ZRV2_point::ZRV2_point(const ZRV2_point& other) : ZRV2_geometry(other), position_(other.position_) {}

// The returned unique_ptr is the sole owner of the new geometry; the other factories work the same
// way.
std::unique_ptr<ZRV2_point> ZRV2_point::construct_copy(const ZRV2_point& other) {
  return std::make_unique<ZRV2_point>(other);
}
std::unique_ptr<ZRV2_point> ZRV2_point::construct_at(const ZRV2_vector_2d& position, ZRV2_solve_state* state,
                                                     ZRV2_manager_globals* context) {
  return std::make_unique<ZRV2_point>(position, state, context);
}
std::unique_ptr<ZRV2_point> ZRV2_point::construct_default(void* application_handle, ZRV2_solve_state* state,
                                                          ZRV2_manager_globals* context) {
  return std::make_unique<ZRV2_point>(application_handle, state, context);
}

// Starts from the stored position and applies record n whatever the phase is, so neither the
// current transform nor the read-from-owner switch plays a part. A point has no direction, hence
// the zero vector.
void ZRV2_point::position_record(ZRV2_position_record& out, int n) {
  out.point = position_;
  carry_by_record(*this, n, out.point, relative_tolerance());
  out.direction.assign(0.0, 0.0);
  out.shape_code = 2;
}

// The records are left as they are, unlike in bake_transform. The move is now part of position_,
// so the same record must not be applied to it again.
void ZRV2_point::commit_position() {
  ZRV2_vector_2d p;
  position_ = point_position(p, 1);
}

// The transformed position is read before reset_transforms, which would otherwise discard the
// move. With own data (1, 2) and a translation of (3, 0), position_ becomes (4, 2) and the records
// start afresh.
void ZRV2_point::bake_transform() {
  ZRV2_vector_2d p;
  set_point_data(point_position(p, 1));
  reset_transforms();
  free_move_transforms();
}

// The position readers test the context's read-from-owner switch inline (reads_from_owner is the same
// test, out of line): they run for every position and direction a pass reads.
ZRV2_vector_2d& ZRV2_point::point_position(ZRV2_vector_2d& out, int transformed) {
  // The qualified call turns off virtual dispatch; an unqualified one would come straight back
  // here and recurse without end.
  if (zrv2_read_from_owner(context) != 0) return ZRV2_geometry::point_position(out, transformed);
  out = position_;
  return finish_point(out, transformed);
}

ZRV2_vector_2d& ZRV2_point::reference_point(ZRV2_vector_2d& out, int transformed) {
  return point_position(out, transformed);
}

void ZRV2_point::load_from_owner() {
  if (is_internal()) return;
  // Seeding p with the stored position means that an owner call which writes nothing leaves the
  // point where it was.
  ZRV2_vector_2d p = position_;
  owner_point_point(p);
  if (!finite(p)) {
    warn_non_finite("point position");
    return;
  }
  position_ = p;
}

// Asks for the untransformed position, so the other geometry's pending move is not copied. p only
// lends storage for the answer.
void ZRV2_point::copy_position_from(ZRV2_geometry& other) {
  ZRV2_vector_2d p = position_;
  position_ = other.point_position(p, 0);
}

void ZRV2_point::set_point_data(const ZRV2_vector_2d& position) { position_ = position; }

// The translation is measured from the own data, not from the current position, and goes to record
// 1 whatever move number was passed. Own data (1, 2) and q (4, 6) give a translation of (3, 4).
void ZRV2_point::move_to_point(const ZRV2_vector_2d& q, int) {
  ZRV2_transform_2d t;
  t.set_translation_xy(q.x - position_.x, q.y - position_.y);
  set_transform_record(t, 1);
}

// Measures from the current transformed position and leaves the recording to translate. A point
// stored at (0, 0) but now at (2, 0) needs (3, 1) to reach (5, 1), where move_to_point would
// record (5, 1).
void ZRV2_point::move_point_to(const ZRV2_vector_2d& q, int move) {
  ZRV2_vector_2d p;
  point_position(p, 1);
  translate(ZRV2_vector_2d(q.x - p.x, q.y - p.y), move);
}

// ======================= ZRV2_line =======================

ZRV2_line::ZRV2_line(const ZRV2_vector_2d& point, const ZRV2_vector_2d& direction, ZRV2_solve_state* state,
                     ZRV2_manager_globals* context)
    : ZRV2_geometry(LINE, nullptr, state, context, 1), point_(point), direction_(direction) {}

ZRV2_line::ZRV2_line(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context)
    : ZRV2_geometry(LINE, application_handle, state, context, 0) {}

// Both lines are read transformed, so the result holds the final mirror image in its own data and
// needs no record to be correct.
ZRV2_line::ZRV2_line(ZRV2_geometry& line, ZRV2_geometry& axis, ZRV2_solve_state* state, ZRV2_manager_globals* context)
    : ZRV2_geometry(LINE, nullptr, state, context, 1) {
  ZRV2_vector_2d p, d, q, a;
  line.line_point(p, 1);
  line.line_direction(d, 1);
  axis.line_point(q, 1);
  axis.line_direction(a, 1);
  // unit gets a temporary copy as its source, so writing the result cannot disturb the components
  // it is still reading.
  ZRV2_vector_2d::unit(d, ZRV2_vector_2d(d));
  ZRV2_vector_2d::unit(a, ZRV2_vector_2d(a));
  const ZRV2_vector_2d n(a.y, -a.x);
  // h is twice the signed distance from p to the axis along the normal n. For the x axis, a = (1,
  // 0) and n = (0, -1); p = (3, 2) gives h = 4 and the mirrored point (3, -2).
  const double h = 2.0 * ((q.x - p.x) * n.x + (q.y - p.y) * n.y);
  point_.assign(p.x + h * n.x, p.y + h * n.y);
  // The direction is split into its parts along the axis and along n, and only the second changes
  // sign. About the x axis, (0.6, 0.8) has along 0.6 and across -0.8, which gives (0.6, -0.8).
  const double along = ZRV2_vector_2d::dot(d, a);
  const double across = ZRV2_vector_2d::cross(d, a);
  direction_.assign(along * a.x - across * n.x, along * a.y - across * n.y);
}

ZRV2_line::ZRV2_line(const ZRV2_line& other)
    : ZRV2_geometry(other), point_(other.point_), direction_(other.direction_) {}

std::unique_ptr<ZRV2_line> ZRV2_line::construct_copy(const ZRV2_line& other) {
  return std::make_unique<ZRV2_line>(other);
}
std::unique_ptr<ZRV2_line> ZRV2_line::construct_from_point_direction(const ZRV2_vector_2d& point,
                                                                     const ZRV2_vector_2d& direction,
                                                                     ZRV2_solve_state* state,
                                                                     ZRV2_manager_globals* context) {
  return std::make_unique<ZRV2_line>(point, direction, state, context);
}
std::unique_ptr<ZRV2_line> ZRV2_line::construct_default(void* application_handle, ZRV2_solve_state* state,
                                                        ZRV2_manager_globals* context) {
  return std::make_unique<ZRV2_line>(application_handle, state, context);
}
std::unique_ptr<ZRV2_line> ZRV2_line::construct_mirror(ZRV2_geometry& line, ZRV2_geometry& axis,
                                                       ZRV2_solve_state* state, ZRV2_manager_globals* context) {
  return std::make_unique<ZRV2_line>(line, axis, state, context);
}

void ZRV2_line::position_record(ZRV2_position_record& out, int n) {
  ZRV2_transform_2d t;
  get_transform_record(n, t);
  out.point = point_;
  t.apply_to_point(out.point, relative_tolerance());
  // Only the rotation acts on a direction. The signs make it a clockwise turn with y upwards: c =
  // 0, s = 1 takes (1, 0) to (0, -1). The length of direction_ is kept, since nothing normalises
  // it here.
  out.direction.assign(t.c * direction_.x + t.s * direction_.y, t.c * direction_.y - t.s * direction_.x);
  out.shape_code = 1;
}

// Both transformed values are read before either member is written, so they describe the same
// state of the line.
void ZRV2_line::commit_position() {
  ZRV2_vector_2d p, d;
  line_point(p, 1);
  line_direction(d, 1);
  point_ = p;
  direction_ = d;
}

void ZRV2_line::bake_transform() {
  ZRV2_vector_2d p, d;
  line_point(p, 1);
  line_direction(d, 1);
  // line_direction normalises only when it answers from the own data; this call makes the stored
  // direction unit in owner mode as well.
  ZRV2_vector_2d::unit(d, ZRV2_vector_2d(d));
  set_line_data(p.x, p.y, d.x, d.y);
  reset_transforms();
  free_move_transforms();
}

ZRV2_vector_2d& ZRV2_line::line_point(ZRV2_vector_2d& out, int transformed) {
  if (zrv2_read_from_owner(context) != 0) return ZRV2_geometry::line_point(out, transformed);
  out = point_;
  return finish_point(out, transformed);
}

// The own-data answer is normalised even when untransformed, so a line built with direction (3, 4)
// reads as (0.6, 0.8) while direction() still returns (3, 4).
ZRV2_vector_2d& ZRV2_line::line_direction(ZRV2_vector_2d& out, int transformed) {
  if (zrv2_read_from_owner(context) != 0) return ZRV2_geometry::line_direction(out, transformed);
  out = direction_;
  if (wants_transform(transformed)) rotate_direction(out);
  return ZRV2_vector_2d::unit(out, ZRV2_vector_2d(out));
}

// A line has the same tangent everywhere, so the help point is not consulted.
ZRV2_vector_2d& ZRV2_line::tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point&) {
  return line_direction(out, 1);
}

ZRV2_vector_2d& ZRV2_line::reference_point(ZRV2_vector_2d& out, int transformed) {
  return line_point(out, transformed);
}

ZRV2_vector_2d& ZRV2_line::reference_direction(ZRV2_vector_2d& out, int transformed) {
  return line_direction(out, transformed);
}

void ZRV2_line::load_from_owner() {
  if (is_internal()) return;
  ZRV2_vector_2d p = point_;
  ZRV2_vector_2d d = direction_;
  owner_line_point(p);
  owner_line_direction(d);
  // Point and direction are accepted or refused together; storing just the finite one would mix a
  // new point with an old direction.
  if (!finite(p) || !finite(d)) {
    warn_non_finite("line data");
    return;
  }
  point_ = p;
  ZRV2_vector_2d::unit(direction_, d);
}

void ZRV2_line::copy_position_from(ZRV2_geometry& other) {
  ZRV2_vector_2d p = point_;
  ZRV2_vector_2d d = direction_;
  point_ = other.line_point(p, 0);
  direction_ = other.line_direction(d, 0);
}

void ZRV2_line::set_line_point_data(const ZRV2_vector_2d& point) { point_ = point; }
void ZRV2_line::set_line_direction_data(const ZRV2_vector_2d& direction) { direction_ = direction; }
void ZRV2_line::set_line_data(double px, double py, double dx, double dy) {
  point_.assign(px, py);
  direction_.assign(dx, dy);
}

// d must be a unit vector, because its cross and dot products with the unit direction u are passed
// on as the sine and cosine of the turn. Turning u = (1, 0) to d = (0, 1) gives sine -1 and cosine
// 0, matching the clockwise convention of position_record.
void ZRV2_line::move_line_to(const ZRV2_vector_2d& q, const ZRV2_vector_2d& d, int move) {
  ZRV2_vector_2d p, u;
  line_point(p, 1);
  line_direction(u, 1);
  rotate_about(p, d.x * u.y - d.y * u.x, ZRV2_vector_2d::dot(d, u), move);
  // Rotating about p leaves p in place, so the offset q - p is still right afterwards. Translating
  // first would leave the pivot behind and swing the line's point away from q.
  translate(ZRV2_vector_2d(q.x - p.x, q.y - p.y), move);
}

// ======================= ZRV2_angular_line =======================

std::unique_ptr<ZRV2_angular_line> ZRV2_angular_line::construct_copy(const ZRV2_angular_line& other) {
  return std::make_unique<ZRV2_angular_line>(other);
}
std::unique_ptr<ZRV2_angular_line> ZRV2_angular_line::construct_from_point_direction(const ZRV2_vector_2d& point,
                                                                                     const ZRV2_vector_2d& direction,
                                                                                     ZRV2_solve_state* state,
                                                                                     ZRV2_manager_globals* context) {
  return std::make_unique<ZRV2_angular_line>(point, direction, state, context);
}
std::unique_ptr<ZRV2_angular_line> ZRV2_angular_line::construct_default(void* application_handle,
                                                                        ZRV2_solve_state* state,
                                                                        ZRV2_manager_globals* context) {
  return std::make_unique<ZRV2_angular_line>(application_handle, state, context);
}
std::unique_ptr<ZRV2_angular_line> ZRV2_angular_line::construct_mirror(ZRV2_geometry& line, ZRV2_geometry& axis,
                                                                       ZRV2_solve_state* state,
                                                                       ZRV2_manager_globals* context) {
  return std::make_unique<ZRV2_angular_line>(line, axis, state, context);
}

// Rotation and translation stay as they are; only rc1 is cleared, and the flag makes no
// difference.
void ZRV2_angular_line::adjust_transform(ZRV2_transform_2d& t, int) { t.rc1 = 0.0; }

// ======================= ZRV2_circle =======================

ZRV2_circle::ZRV2_circle(const ZRV2_vector_2d& centre, double radius, ZRV2_solve_state* state,
                         ZRV2_manager_globals* context)
    : ZRV2_geometry(CIRCLE, nullptr, state, context, 1), centre_(centre), radius_(radius) {}

ZRV2_circle::ZRV2_circle(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context)
    : ZRV2_geometry(CIRCLE, application_handle, state, context, 0), radius_(1.0) {}

ZRV2_circle::ZRV2_circle(const ZRV2_circle& other)
    : ZRV2_geometry(other), centre_(other.centre_), radius_(other.radius_) {}

std::unique_ptr<ZRV2_circle> ZRV2_circle::construct_copy(const ZRV2_circle& other) {
  return std::make_unique<ZRV2_circle>(other);
}
std::unique_ptr<ZRV2_circle> ZRV2_circle::construct_from_centre_radius(const ZRV2_vector_2d& centre, double radius,
                                                                       ZRV2_solve_state* state,
                                                                       ZRV2_manager_globals* context) {
  return std::make_unique<ZRV2_circle>(centre, radius, state, context);
}
std::unique_ptr<ZRV2_circle> ZRV2_circle::construct_default(void* application_handle, ZRV2_solve_state* state,
                                                            ZRV2_manager_globals* context) {
  return std::make_unique<ZRV2_circle>(application_handle, state, context);
}

// It is the difference that counts, not the changes themselves: a change of 5 in both records
// still keeps the size.
bool ZRV2_circle::keeps_size() { return std::fabs(record(0).rc1 - record(2).rc1) < linear_resolution(); }

// The record carries the centre alone and has the same shape code as a point; the radius does not
// appear in it.
void ZRV2_circle::position_record(ZRV2_position_record& out, int n) {
  out.point = centre_;
  carry_by_record(*this, n, out.point, relative_tolerance());
  out.direction.assign(0.0, 0.0);
  out.shape_code = 2;
}

// circle_radius(1) works from radius_, so both values are taken before the members are
// overwritten.
void ZRV2_circle::commit_position() {
  ZRV2_vector_2d c;
  circle_center(c, 1);
  const double r = circle_radius(1);
  centre_ = c;
  radius_ = r;
}

void ZRV2_circle::bake_transform() {
  ZRV2_vector_2d c;
  circle_center(c, 1);
  set_circle_data(c, circle_radius(1));
  reset_transforms();
  free_move_transforms();
}

ZRV2_vector_2d& ZRV2_circle::circle_center(ZRV2_vector_2d& out, int transformed) {
  if (zrv2_read_from_owner(context) != 0) return ZRV2_geometry::circle_center(out, transformed);
  out = centre_;
  return finish_point(out, transformed);
}

double ZRV2_circle::circle_radius(int transformed) {
  if (zrv2_read_from_owner(context) != 0) return ZRV2_geometry::circle_radius(transformed);
  return wants_transform(transformed) ? zrv2_carried_radius(this, radius_, 0) : radius_;
}

// The change is taken from the radius the circle has now: the own radius at phase 0, the carried
// one otherwise. With an own radius of 5 carried to 7, asking for 10 gives a difference of 3, not
// 5, which zrv2_radius_change_for turns into the amount to record.
void ZRV2_circle::set_radius(double r, int move) {
  double base = radius_;
  if (phase() != 0) base = zrv2_carried_radius(this, base, 0);
  change_radius(zrv2_radius_change_for(this, r - base), move);
}

ZRV2_vector_2d& ZRV2_circle::tangent_at_point(ZRV2_vector_2d& out, const ZRV2_vector_2d& point) {
  ZRV2_vector_2d c;
  circle_center(c, 1);
  ZRV2_vector_2d u;
  ZRV2_vector_2d::unit(u, ZRV2_vector_2d(point.x - c.x, point.y - c.y));
  // Only the direction from the centre matters, so the point need not lie on the circle. With the
  // centre at the origin, the point (0, 2) gives u = (0, 1) and the tangent (1, 0).
  out.assign(u.y, -u.x);
  return out;
}

ZRV2_vector_2d& ZRV2_circle::tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point& help_point) {
  ZRV2_vector_2d p;
  return tangent_at_point(out, help_point.position(p, solve_state, 1));
}

ZRV2_vector_2d& ZRV2_circle::reference_point(ZRV2_vector_2d& out, int transformed) {
  return circle_center(out, transformed);
}

void ZRV2_circle::load_from_owner() {
  if (is_internal()) return;
  ZRV2_vector_2d c = centre_;
  owner_circle_center(c);
  // The owner's radius is tested along with the centre, and a bad value in either leaves both
  // members unchanged.
  const double r = owner_circle_radius();
  if (!finite(c) || !std::isfinite(r)) {
    warn_non_finite("circle data");
    return;
  }
  centre_ = c;
  radius_ = r;
}

void ZRV2_circle::set_circle_data(const ZRV2_vector_2d& centre, double radius) {
  centre_ = centre;
  radius_ = radius;
}

// Both steps are measured from the current transformed circle, so the call takes a target and not
// an offset. A circle at (1, 1) with radius 2 sent to (4, 1) with radius 5 is translated by (3, 0)
// and changed by 3.
void ZRV2_circle::move_circle_to(const ZRV2_vector_2d& q, double r, int move) {
  ZRV2_vector_2d c;
  circle_center(c, 1);
  translate(ZRV2_vector_2d(q.x - c.x, q.y - c.y), move);
  change_radius(r - circle_radius(1), move);
}
