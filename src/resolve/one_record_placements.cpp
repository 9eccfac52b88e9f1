// One-record placements, sides and measurements of point-like geometry and lines, and the record
// accessors the resolvers share. Positions and directions are read in their current state; motions
// are added to the caller's transform.

#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "resolve/measure_result.h"
#include "resolve/record_services.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "zrv/zrv_enums.h"

namespace {

// Flag bit on the dimension data that makes an explicitly signed target negative. For two circles
// it selects the difference of the radii instead of their sum.
constexpr std::uint32_t kNegativeSide = 0x10u;
// Share of the model size by which a line's base point is moved off a point lying on it.
constexpr double kBasePointShift = 0.01;

using zrv2_resolve::difference;
using zrv2_resolve::line_direction_of;
using zrv2_resolve::line_point_of;
using zrv2_resolve::normal_of;
using zrv2_resolve::reference_point_of;
using zrv2_resolve::tolerances_of;
using zrv2_resolve::unit_of;
using zrv2_resolve::unit_reference_direction_of;

// Reads attribute 2, the same one half_space_sign reads, so missing data counts as not right.
bool half_space_right(const ZRV2_dimension_data* data) {
  return data != nullptr && data->alignment_attribute(2) == ZRV_HALF_SPACE_RIGHT;
}

// The solve state carries no separate write switch for alignment attributes: writes from the
// current positions are always allowed; frozen data still refuse them.
int alignment_write_switch(const ZRV2_geometry*) { return 1; }

// Without data there is nothing to record, and the side setters may call this unconditionally.
void write_half_space(ZRV2_dimension_data* data, ZRV2_geometry* g, bool right) {
  if (data == nullptr) return;
  data->set_alignment_attribute(right ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT, alignment_write_switch(g), 0);
}

// Holds the kit context's raw help-point switch (positions without the phase transform) for a scope.
class raw_help_points {
 public:
  // The old value is read in the initialiser list, before the body overwrites the switch; the
  // destructor needs it to put the caller's setting back.
  explicit raw_help_points(ZRV2_manager_globals* context)
      : context_(context), saved_(zrv2_help_caches_rebased(context)) {
    if (context_ != nullptr) context_->help_caches_rebased = 1;
  }
  ~raw_help_points() {
    if (context_ != nullptr) context_->help_caches_rebased = saved_;
  }
  // A copy would restore the switch a second time, possibly after another scope had set it.
  raw_help_points(const raw_help_points&) = delete;
  raw_help_points& operator=(const raw_help_points&) = delete;

 private:
  ZRV2_manager_globals* context_;
  unsigned char saved_;
};

}  // namespace

// ---- Record accessors ----

double ZRV2_resolve_record::half_space_sign() const {
  // Only an explicit LEFT keeps the sign of value. Every other attribute, and missing data,
  // negates it: value 3 gives 3 on the left and -3 otherwise.
  return data != nullptr && data->alignment_attribute(2) == ZRV_HALF_SPACE_LEFT ? value : -value;
}

// With explicit signs the flag alone decides the sign and that of value is dropped, so value -3
// with the flag clear gives 3 and with the flag set -3. Otherwise the sign comes from the half
// space.
double ZRV2_resolve_record::signed_target() const {
  if (zrv2_record_signs_explicit(this) != 0) {
    const double t = std::fabs(value);
    return data->test_flag(kNegativeSide) ? -t : t;
  }
  return half_space_sign();
}

bool ZRV2_resolve_record::a_is_circle() const {
  return geometry_a != nullptr && zrv2_is_circle_kind(geometry_a->kind());
}

bool ZRV2_resolve_record::b_is_circle() const {
  return geometry_b != nullptr && zrv2_is_circle_kind(geometry_b->kind());
}

// Missing data answers 1 here, while sign_fixed answers 0 for it.
int ZRV2_resolve_record::negative_side() const { return data == nullptr || data->test_flag(kNegativeSide) ? 1 : 0; }

int ZRV2_resolve_record::sign_fixed() const { return data != nullptr && data->test_flag(kSignFixed) ? 1 : 0; }

// Needs geometry_a to be set, which a_is_circle checks and this does not.
ZRV2_vector_2d& ZRV2_resolve_record::a_circle_center(ZRV2_vector_2d& out) const {
  return geometry_a->circle_center(out, 1);
}

ZRV2_vector_2d& ZRV2_resolve_record::b_circle_center(ZRV2_vector_2d& out) const {
  return geometry_b->circle_center(out, 1);
}

ZRV2_vector_2d& ZRV2_resolve_record::a_line_point(ZRV2_vector_2d& out) const { return geometry_a->line_point(out, 1); }

int ZRV2_resolve_record::b_reference_kind() const { return geometry_b != nullptr ? geometry_b->reference_kind() : -1; }

ZRV2_vector_2d& ZRV2_resolve_record::a_help_point_position(ZRV2_vector_2d& out) const {
  return zrv2_dimension_point_position(out, geometry_a, data);
}

ZRV2_vector_2d& ZRV2_resolve_record::b_help_point_position(ZRV2_vector_2d& out) const {
  return zrv2_dimension_point_position(out, geometry_b, data);
}

// The other geometry goes in as the partner, so b_help_parameter passes the same two in swapped
// order.
int ZRV2_resolve_record::a_help_parameter(double& out) const {
  return zrv2_checked_help_parameter(out, geometry_a, data, geometry_b);
}

int ZRV2_resolve_record::b_help_parameter(double& out) const {
  return zrv2_checked_help_parameter(out, geometry_b, data, geometry_a);
}

bool ZRV2_resolve_record::place_help_points(ZRV2_help_point* on_a, ZRV2_help_point* on_b) const {
  if (geometry_a == nullptr || geometry_b == nullptr) return false;
  return geometry_a->place_dimension_help_points(geometry_b, data, static_cast<int>(help_point_flags), on_a, on_b);
}

// The vector runs from B's reference point to A's: A at (5, 1) and B at (2, 1) give (3, 0).
ZRV2_vector_2d& ZRV2_resolve_record::offset_b_to_a(ZRV2_vector_2d& out) const {
  out = difference(reference_point_of(geometry_a), reference_point_of(geometry_b));
  return out;
}

// ---- Placements ----

int ZRV2_resolve_record::place_point_point_distance(ZRV2_transform_2d& out) {
  // The translation d alone would bring A's point onto B's; adding s along u then puts it at
  // distance s on the ray from B through A's present position. With A at (5, 0), B at (0, 0) and
  // value 3, d is (-5, 0), u is (1, 0) and the move is (-2, 0), which ends at (3, 0).
  const auto tol = tolerances_of(geometry_a);
  const ZRV2_vector_2d p = reference_point_of(geometry_a);
  const ZRV2_vector_2d q = reference_point_of(geometry_b);
  const ZRV2_vector_2d d = difference(q, p);
  const double r = ZRV2_vector_2d::length(d);
  // Fallback for points that coincide: the division by r is skipped there, and the x axis serves
  // unless help points give a better direction.
  ZRV2_vector_2d u(1.0, 0.0);
  if (r > tol.size) {
    u = ZRV2_vector_2d((p.x - q.x) / r, (p.y - q.y) / r);
  } else if (std::fabs(value) > tol.linear && (a_is_circle() || b_is_circle())) {
    ZRV2_vector_2d ha;
    ZRV2_vector_2d hb;
    {
      // The inner scope limits the raw switch to these two reads, so it is restored before
      // anything else is computed.
      const raw_help_points raw(geometry_a->context);
      a_help_point_position(ha);
      b_help_point_position(hb);
    }
    const ZRV2_vector_2d e = difference(hb, ha);
    const double length = ZRV2_vector_2d::length(e);
    if (length > tol.relative) u = ZRV2_vector_2d(e.x / length, e.y / length);
  }
  double s = value;
  // With explicit signs the distance between two circle centres follows from the radii, not from
  // the size of value. Radii 5 and 2 give 7 with the flag clear and 3 with it set, or -3 when
  // value is also negative.
  if (zrv2_record_signs_explicit(this) != 0 && a_is_circle() && b_is_circle()) {
    const double ra = geometry_a->circle_radius(1);
    const double rb = geometry_b->circle_radius(1);
    if (!data->test_flag(kNegativeSide)) {
      s = ra + rb;
    } else {
      s = std::fabs(ra - rb);
      if (value < 0.0) s = -s;
    }
  }
  out.translate(ZRV2_vector_2d(d.x + s * u.x, d.y + s * u.y));
  return 2;
}

int ZRV2_resolve_record::place_point_line_distance(ZRV2_transform_2d& out) {
  const ZRV2_vector_2d p = reference_point_of(geometry_a);
  const ZRV2_vector_2d l = line_point_of(geometry_b);
  const ZRV2_vector_2d d = line_direction_of(geometry_b);
  // The cross product is minus the point's present offset from the line, so k is target minus
  // offset. A point at offset 5 with target 3 gets k = -5 + 3 = -2 along the normal.
  const double k = ZRV2_vector_2d::cross(difference(l, p), d) + signed_target();
  const ZRV2_vector_2d n = normal_of(d);
  out.translate(ZRV2_vector_2d(k * n.x, k * n.y));
  return 2;
}

int ZRV2_resolve_record::place_line_point_distance(ZRV2_transform_2d& out) {
  const auto tol = tolerances_of(geometry_a);
  const double x = half_space_sign();
  const ZRV2_vector_2d d = line_direction_of(geometry_a);
  const ZRV2_vector_2d l = line_point_of(geometry_a);
  const ZRV2_vector_2d p = reference_point_of(geometry_b);
  const ZRV2_vector_2d n = normal_of(d);
  // Here the line moves and the point stays, so k is offset minus target, the reverse of
  // place_point_line_distance. Offset 5 with x = 3 moves the line by 2 and leaves the point at 3.
  const double k = ZRV2_vector_2d::cross(difference(p, l), d) - x;
  out.translate(ZRV2_vector_2d(k * n.x, k * n.y));
  if (zrv2_record_signs_explicit(this) != 0) {
    // The line is turned when the sign x got from the half space disagrees with the flag. With x =
    // 3 and the flag set, y is 3 and the line is reversed, which makes the offset -3; with the
    // flag clear y is -3 and nothing turns. An x within the linear tolerance of zero turns in both
    // cases.
    const double y = data->test_flag(kNegativeSide) ? x : -x;
    if (y >= -tol.linear) {
      // Half a turn about the foot of B's point reverses the line and keeps it in place.
      const ZRV2_vector_2d centre(p.x - x * n.x, p.y - x * n.y);
      out.rotate_about(centre, 0.0, -1.0, tol.linear, tol.angular, tol.relative);
    }
  }
  return 2;
}

int ZRV2_resolve_record::translate_line_to_point_distance(ZRV2_transform_2d& out) {
  const ZRV2_vector_2d d = unit_reference_direction_of(geometry_a);
  const ZRV2_vector_2d l = reference_point_of(geometry_a);
  const ZRV2_vector_2d p = reference_point_of(geometry_b);
  const ZRV2_vector_2d n = normal_of(d);
  // Same translation as in place_line_point_distance, but the sign is already settled in
  // signed_target, so no reversal follows and the direction of the line is kept.
  const double k = ZRV2_vector_2d::cross(difference(p, l), d) - signed_target();
  out.translate(ZRV2_vector_2d(k * n.x, k * n.y));
  return 2;
}

int ZRV2_resolve_record::place_line_line_distance(ZRV2_transform_2d& out) {
  const auto tol = tolerances_of(geometry_a);
  const double x = half_space_sign();
  const ZRV2_vector_2d da = line_direction_of(geometry_a);
  const ZRV2_vector_2d db = line_direction_of(geometry_b);
  // A distance between lines exists only when they are parallel. Opposite directions pass as well,
  // since the magnitude is compared. On 0 the transform is left untouched.
  if (std::fabs(ZRV2_vector_2d::cross(da, db)) > tol.angular) return 0;
  ZRV2_vector_2d p = line_point_of(geometry_b);
  // The offset counts from the first line to the second, as in measure_line_line. When A is first,
  // B must lie at x from A, so A goes through a point at -x from B; when B is first, A itself lies
  // at +x.
  if (a_first != 0) {
    const ZRV2_vector_2d n = normal_of(da);
    p = ZRV2_vector_2d(p.x - x * n.x, p.y - x * n.y);
  } else {
    const ZRV2_vector_2d n = normal_of(db);
    p = ZRV2_vector_2d(p.x + x * n.x, p.y + x * n.y);
  }
  // Only the part of the gap across B is used, so A slides onto the line through p without moving
  // along its own direction.
  const double k = ZRV2_vector_2d::cross(difference(p, line_point_of(geometry_a)), db);
  const ZRV2_vector_2d n = normal_of(db);
  out.translate(ZRV2_vector_2d(k * n.x, k * n.y));
  return 2;
}

int ZRV2_resolve_record::place_line_distance_then_angle(ZRV2_resolve_record* angle, ZRV2_transform_2d& out) {
  // The distance comes first and the turn is then made about B's reference point, because a
  // rotation keeps a line's distance from its centre. The angle step reads the directions before
  // the move, which is sound because a translation does not change them.
  translate_line_to_point_distance(out);
  if (angle != nullptr) {
    const ZRV2_vector_2d centre = reference_point_of(geometry_b);
    angle->rotate_to_angle(out, &centre);
  }
  return 2;
}

// Turns A by the missing part of the angle only. f and g are the sine and cosine of the present
// angle t, so the two values handed to rotate_about are sin(alpha - t) and cos(alpha - t). With t
// at 30 degrees and alpha at 90, they are 0.866 and 0.5, a turn of 60 degrees.
int ZRV2_resolve_record::rotate_to_angle(ZRV2_transform_2d& out, const ZRV2_vector_2d* centre) {
  const auto tol = tolerances_of(geometry_a);
  double alpha = a_first != 0 ? value : -value;
  alpha = zrv2_wrap_angle_copy(alpha);
  const ZRV2_vector_2d da = unit_reference_direction_of(geometry_a);
  const ZRV2_vector_2d db = unit_reference_direction_of(geometry_b);
  const double f = ZRV2_vector_2d::cross(da, db);
  const double g = ZRV2_vector_2d::dot(da, db);
  const double sine = std::sin(alpha);
  const double cosine = std::cos(alpha);
  const ZRV2_vector_2d pa = reference_point_of(geometry_a);
  ZRV2_vector_2d about = pa;
  if (centre != nullptr) {
    // Turning about the intersection keeps A passing through that point of B. The test on f
    // excludes nearly parallel lines, which have no usable intersection. For a kind other than
    // ANGLE whose target is parallel, A turns about its own reference point.
    about = *centre;
  } else if (std::fabs(f) > tol.angular && (data == nullptr || data->kind == ANGLE || std::fabs(sine) > tol.angular)) {
    ZRV2_vector_2d x;
    zrv2_line_intersection_point(x, pa, da, reference_point_of(geometry_b), db, f);
    // Nearly parallel lines can meet very far out; an intersection farther from the origin than
    // the model size is dropped in favour of A's own point.
    if (ZRV2_vector_2d::length(x) <= tol.model_size) about = x;
  }
  out.rotate_about(about, g * sine - f * cosine, g * cosine + f * sine, tol.linear, tol.angular, tol.relative);
  return 2;
}

int ZRV2_resolve_record::translate_to_offset_of_b(const ZRV2_vector_2d& offset, ZRV2_transform_2d& out) {
  const ZRV2_vector_2d pa = reference_point_of(geometry_a);
  const ZRV2_vector_2d pb = reference_point_of(geometry_b);
  // A's point ends at B's point plus the offset: A at (1, 1), B at (4, 2) and offset (2, 0) give
  // the move (5, 1) and the end (6, 2).
  out.translate(ZRV2_vector_2d(pb.x + offset.x - pa.x, pb.y + offset.y - pa.y));
  return 2;
}

// Moves this geometry, not the record's A. A's point is projected onto the line B, and this
// reference point is put at the signed target from that foot, so A only fixes the position along
// the line. An incomplete record answers 0 and leaves the transform alone.
int ZRV2_geometry::place_at_line_distance_of(ZRV2_resolve_record* record, ZRV2_transform_2d& t) {
  if (record == nullptr || record->geometry_a == nullptr || record->geometry_b == nullptr) return 0;
  const double target = record->signed_target();
  ZRV2_vector_2d p;
  record->geometry_a->reference_point(p, 0);
  // In these phases the point is carried along by transform record 2. Only its translation is
  // added; a rotation in the record has no effect here.
  if (zrv2_phase_uses_record_2(phase())) {
    ZRV2_transform_2d moved;
    record->geometry_a->get_transform_record(2, moved);
    p = ZRV2_vector_2d(p.x + moved.tx, p.y + moved.ty);
  }
  ZRV2_vector_2d foot;
  zrv2_project_point_to_line(foot, p, record->geometry_b);
  const ZRV2_vector_2d n = normal_of(line_direction_of(record->geometry_b));
  const ZRV2_vector_2d here = reference_point_of(this);
  t.translate(ZRV2_vector_2d(foot.x - here.x + target * n.x, foot.y - here.y + target * n.y));
  return 2;
}

// ---- Sides ----

int ZRV2_resolve_record::set_point_line_side() {
  const auto tol = tolerances_of(geometry_a);
  const ZRV2_vector_2d d = line_direction_of(geometry_b);
  ZRV2_vector_2d l = line_point_of(geometry_b);
  const ZRV2_vector_2d p = reference_point_of(geometry_a);
  // A point on the line's base point gives a difference of no length, which has no direction to
  // normalise. Sliding the base along the line keeps the line the same and makes the difference
  // usable.
  if (ZRV2_vector_2d::length(difference(p, l)) < tol.linear) {
    const double shift = kBasePointShift * tol.model_size;
    l = ZRV2_vector_2d(l.x + shift * d.x, l.y + shift * d.y);
  }
  double w = ZRV2_vector_2d::cross(unit_of(difference(p, l)), d);
  // A circle centred on the line has no side of its own, so its help point decides. The difference
  // is taken the other way round, so the sign is opposite to the side the help point lies on.
  if (std::fabs(w) < tol.angular && a_is_circle()) {
    ZRV2_vector_2d h;
    a_help_point_position(h);
    w = ZRV2_vector_2d::cross(difference(l, h), d);
  }
  zrv2_note_negative_side(this, w < -tol.linear ? 1 : 0);
  write_half_space(data, geometry_a, w < 0.0);
  return 0;
}

int ZRV2_resolve_record::set_line_point_side() {
  const auto tol = tolerances_of(geometry_a);
  const ZRV2_vector_2d d = line_direction_of(geometry_a);
  ZRV2_vector_2d l = line_point_of(geometry_a);
  const ZRV2_vector_2d p = reference_point_of(geometry_b);
  if (ZRV2_vector_2d::length(difference(p, l)) < tol.linear) {
    const double shift = kBasePointShift * tol.model_size;
    l = ZRV2_vector_2d(l.x + shift * d.x, l.y + shift * d.y);
  }
  double w = ZRV2_vector_2d::cross(unit_of(difference(p, l)), d);
  // The limit follows the unit of w: a sine from the normalised difference is held against the
  // angular tolerance, a length from the help point against the linear one.
  double limit = tol.angular;
  if (std::fabs(w) < tol.angular && b_is_circle()) {
    ZRV2_vector_2d h;
    b_help_point_position(h);
    w = ZRV2_vector_2d::cross(difference(l, h), d);
    limit = tol.linear;
  }
  const bool right = w < -limit;
  zrv2_note_negative_side(this, right ? 1 : 0);
  write_half_space(data, geometry_a, right);
  return 0;
}

int ZRV2_resolve_record::set_line_line_side() {
  // The same choice of first and second as in measure_line_line, so that both see the same sign.
  // An offset of -4 is written as right, and with that side recorded the measurement gives 4.
  ZRV2_geometry* first = a_first != 0 ? geometry_a : geometry_b;
  ZRV2_geometry* second = a_first != 0 ? geometry_b : geometry_a;
  const ZRV2_vector_2d d = line_direction_of(first);
  const double w = ZRV2_vector_2d::cross(difference(line_point_of(second), line_point_of(first)), d);
  write_half_space(data, geometry_a, w < 0.0);
  return 1;
}

int ZRV2_resolve_record::set_circle_circle_side() {
  // Other pairs, and records without explicit signs, keep the side they have.
  if (!a_is_circle() || !b_is_circle() || zrv2_record_signs_explicit(this) == 0) return 0;
  const auto tol = tolerances_of(geometry_a);
  // The two help points are temporary: they are placed to find where the circles relate to each
  // other and are freed on return.
  std::unique_ptr<ZRV2_help_point> ha = ZRV2_help_point::construct_on_geometry(geometry_a, 0, geometry_a->context);
  std::unique_ptr<ZRV2_help_point> hb = ZRV2_help_point::construct_on_geometry(geometry_b, 0, geometry_b->context);
  if (ha == nullptr || hb == nullptr || !place_help_points(ha.get(), hb.get())) return 0;
  ZRV2_vector_2d za;
  ZRV2_vector_2d zb;
  ZRV2_vector_2d pa;
  ZRV2_vector_2d pb;
  geometry_a->circle_center(za, 1);
  geometry_b->circle_center(zb, 1);
  ha->position(pa, geometry_a->solve_state, 1);
  hb->position(pb, geometry_b->solve_state, 1);
  const ZRV2_vector_2d ma = normal_of(difference(za, pa));
  const ZRV2_vector_2d mb = normal_of(difference(zb, pb));
  // Both vectors run from a help point to its centre and are turned alike, so the dot product
  // tells whether the centres lie the same way. With both help points at the origin, centres (5,
  // 0) and (2, 0) give 10 and the negative side, matching the radius difference 3 in
  // place_point_point_distance; (5, 0) and (-2, 0) give -10 and the sum 7.
  zrv2_note_negative_side(this, ZRV2_vector_2d::dot(ma, mb) > -(tol.linear * tol.linear) ? 1 : 0);
  return 0;
}

int ZRV2_geometry::set_side_along_direction(ZRV2_geometry* h, ZRV2_geometry* line, ZRV2_dimension_data* data) {
  if (h == nullptr || line == nullptr || data == nullptr) return 1;
  ZRV2_vector_2d pg;
  ZRV2_vector_2d ph;
  reference_point(pg, 1);
  h->reference_point(ph, 1);
  // How far this point lies ahead of h along the line. Only lying behind by more than the linear
  // resolution gives right; coinciding points give left.
  const double a = ZRV2_vector_2d::dot(difference(pg, ph), line_direction_of(line));
  write_half_space(data, this, a < -linear_resolution());
  return 1;
}

// ---- Measurements ----

int ZRV2_resolve_record::measure_point_point(ZRV2_measure_result& result) {
  // A plain distance without a sign, so it cannot show on which side a negative target placed A.
  result.set_value(ZRV2_vector_2d::distance(reference_point_of(geometry_a), reference_point_of(geometry_b)));
  return 1;
}

int ZRV2_resolve_record::measure_point_line(ZRV2_measure_result& result) {
  const double off = ZRV2_vector_2d::cross(difference(reference_point_of(geometry_a), line_point_of(geometry_b)),
                                           line_direction_of(geometry_b));
  // Undoes the negation half_space_sign makes for the right side: value 3 on the right is placed
  // at offset -3 and measured as 3. A negative result means the point is across the line from its
  // recorded side.
  result.set_value(half_space_right(data) ? -off : off);
  return 1;
}

int ZRV2_resolve_record::measure_line_point(ZRV2_measure_result& result) {
  const double off = ZRV2_vector_2d::cross(difference(reference_point_of(geometry_b), line_point_of(geometry_a)),
                                           line_direction_of(geometry_a));
  result.set_value(half_space_right(data) ? -off : off);
  return 1;
}

int ZRV2_resolve_record::measure_line_line(ZRV2_measure_result& result) {
  const auto tol = tolerances_of(geometry_a);
  ZRV2_geometry* first = a_first != 0 ? geometry_a : geometry_b;
  ZRV2_geometry* second = a_first != 0 ? geometry_b : geometry_a;
  const ZRV2_vector_2d d1 = line_direction_of(first);
  const ZRV2_vector_2d d2 = line_direction_of(second);
  const ZRV2_vector_2d l1 = line_point_of(first);
  const ZRV2_vector_2d l2 = line_point_of(second);
  // Only parallel lines have a distance, signed like the other line measurements. Otherwise the
  // gap between the base points is still stored, but the answer 0 tells the caller that it is not
  // a line distance.
  if (std::fabs(ZRV2_vector_2d::cross(d1, d2)) <= tol.angular) {
    const double off = ZRV2_vector_2d::cross(difference(l2, l1), d1);
    result.set_value(half_space_right(data) ? -off : off);
    return 1;
  }
  result.set_value(ZRV2_vector_2d::distance(l1, l2));
  return 0;
}

int ZRV2_resolve_record::measure_angle(double& out) {
  const ZRV2_vector_2d da = unit_reference_direction_of(geometry_a);
  const ZRV2_vector_2d db = unit_reference_direction_of(geometry_b);
  // Takes the same cross and dot pair as rotate_to_angle, so both describe the present angle with
  // the same sense of rotation.
  out = zrv2_direction_angle(ZRV2_vector_2d::cross(da, db), ZRV2_vector_2d::dot(da, db));
  return 1;
}
