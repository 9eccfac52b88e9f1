// Placement steps for records of a symmetric pair or an equal relative transform. Each reduces the
// configuration to an ordinary one- or two-record placement: an auxiliary line or point is built
// on the stack (the line through the partner across the axis, the point where a line meets the
// axis), or a motion is tried on a copy, and the ordinary placement is asked. Results: 2 placed, 1
// placed within the coarse tolerance only, 0 not possible (the caller discards the transform); a
// step made of two placements answers the smaller.
#include <algorithm>
#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/solve_state.h"
#include "resolve/placement_access.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_placement;
using R = ZRV2_resolve_record;

namespace {

bool usable(const R* r) { return r != nullptr && r->geometry_a != nullptr && r->geometry_b != nullptr; }
using zrv2_kinds::is_line;
bool point_like(const ZRV2_geometry* g) { return g != nullptr && g->reference_kind() == 0; }

// The record that puts `moved` on `aux` (value 0, half space usable, no data).
R auxiliary_record(ZRV2_geometry* moved, ZRV2_geometry* aux) { return R(moved, aux, nullptr, 1, 0.0, nullptr); }

int half_space_word(const ZRV2_dimension_data* data) { return data != nullptr ? data->alignment_attribute(2) : 0; }

}  // namespace

// ---- Symmetric pairs ----

// This record: A moved, B its mirror partner, C the axis line; `other` the second record of A.
int R::place_mirrored(R* other, int code, ZRV2_transform_2d& x) {
  if (!usable(this) || !usable(other) || !is_line(geometry_c)) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  if (point_like(geometry_a)) {
    // A's mirror image lies on the line through B across the axis.
    const V w = line_direction_of(geometry_c);
    ZRV2_line across(ref_point(geometry_b), V(-w.y, w.x), geometry_a->solve_state, geometry_a->context);
    R on_line = auxiliary_record(geometry_a, &across);
    ZRV2_transform_2d t;
    const int result = on_line.place_by_two_records(other, code, t, 0, 0, nullptr);
    if (result != 0) compose(t, x, tol);
    return result;
  }
  if (is_line(geometry_a)) {
    // The direction of the mirror image, then the other record's distance from its point.
    ZRV2_transform_2d turn;
    geometry_a->rotate_symmetric_to(geometry_b, geometry_c, half_space_word(data), turn);
    ZRV2_copy_geometry copy(*other->geometry_a);
    copy.apply_transform(turn, 0);
    R moved = *other;
    moved.geometry_a = &copy;
    ZRV2_transform_2d shift;
    const int result = point_like(other->geometry_b) ? moved.place_line_point_distance(shift) : 0;
    if (result == 0) return 0;
    compose(turn, x, tol);
    compose(shift, x, tol);
    return result;
  }
  return 0;
}

// A already identical to the other record's A (within the linear and angular resolutions): the
// mirror placement of A as the image of B, aligned by the other record's dimension; 2. 0 when the
// two geometries differ.
int R::place_identical_mirrored(R* other, ZRV2_transform_2d& x) {
  if (!usable(this) || !usable(other) || !is_line(geometry_c)) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  if (!geometry_a->is_identical_to(other->geometry_a, tol.linear, tol.angular)) return 0;
  ZRV2_transform_2d t;
  geometry_a->transform_to_mirror_of(geometry_b, geometry_c, half_space_word(other->data), t);
  compose(t, x, tol);
  return 2;
}

// A the axis between the line B and the partner line C: A turned about its reference point onto
// the bisector of their directions. Crossing lines (|cross| > alpha) give 2 and the meeting point;
// parallel ones give B's direction and the midpoint of the line points, 1 when they cross within
// alpha only. The bisector is turned a quarter when the mirror of B's direction in it disagrees with
// the half space the dimension records (1 same sense as C, 2 opposite), and keeps the sense against B
// that A had at the start of the solve.
int R::place_on_bisector(ZRV2_transform_2d& x, V* meeting) {
  if (!is_line(geometry_a) || !is_line(geometry_b) || !is_line(geometry_c)) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  const V d1 = line_direction_of(geometry_b);
  const V d2 = line_direction_of(geometry_c);
  const V p1 = line_point_of(geometry_b);
  const V p2 = line_point_of(geometry_c);
  const double k = V::cross(d1, d2);
  int result = 2;
  V dir;
  V meet;
  if (std::fabs(k) > tol.angular) {
    dir = V::dot(d1, d2) > tol.angular ? unit(plus(d1, d2)) : normal(unit(minus(d1, d2)));
    meet = plus(p1, times(V::cross(minus(p2, p1), d2) / k, d1));
  } else {
    dir = d1;
    meet = midpoint(p1, p2);
    if (std::fabs(k) > tol.relative) result = 1;
  }
  const int wanted = half_space_word(data);
  if (wanted == ZRV_HALF_SPACE_LEFT || wanted == ZRV_HALF_SPACE_RIGHT) {
    // The mirror of d1 in a line of direction dir.
    const double c2 = dir.x * dir.x - dir.y * dir.y;
    const double s2 = 2.0 * dir.x * dir.y;
    const V m(c2 * d1.x + s2 * d1.y, s2 * d1.x - c2 * d1.y);
    const int found = V::dot(m, d2) >= 0.0 ? ZRV_HALF_SPACE_LEFT : ZRV_HALF_SPACE_RIGHT;
    if (found != wanted) dir = normal(dir);
  }
  // The axis keeps the sense it had against B at the start of the solve (phase 0). Where that sense
  // is undecided (A then across B, or no solve state), A keeps its current sense instead, so it turns
  // by less than a quarter.
  const V a = line_direction_of(geometry_a);
  double start_sense = 0.0;
  if (ZRV2_solve_state* const state = geometry_a->solve_state; state != nullptr) {
    ZRV2_scoped_phase start(0, state, 1);
    start_sense = V::dot(line_direction_of(geometry_a), line_direction_of(geometry_b));
  }
  const double sense = std::fabs(start_sense) > tol.angular ? V::dot(dir, d1) * start_sense : V::dot(dir, a);
  if (sense < 0.0) dir = times(-1.0, dir);
  if (meeting != nullptr) *meeting = meet;
  ZRV2_transform_2d t;
  turn_onto(t, line_point_of(geometry_a), a, dir, tol);
  compose(t, x, tol);
  return result;
}

// The bisector turn of this record on a copy of A, then the other record placed against its B: a
// line B by the line-line distance, a point-like B by the line-point distance.
int R::place_bisector_then_distance(R* other, ZRV2_transform_2d& x) {
  if (!usable(this) || !usable(other)) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_transform_2d turn;
  const int first = place_on_bisector(turn, nullptr);
  if (first == 0) return 0;
  ZRV2_copy_geometry copy(*other->geometry_a);
  copy.apply_transform(turn, 0);
  R moved = *other;
  moved.geometry_a = &copy;
  ZRV2_transform_2d shift;
  int second = 0;
  if (is_line(other->geometry_b)) second = moved.place_line_line_distance(shift);
  else if (point_like(other->geometry_b)) second = moved.place_line_point_distance(shift);
  if (second == 0) return 0;
  compose(turn, x, tol);
  compose(shift, x, tol);
  return std::min(first, second);
}

// This record: A a line, C a line T, value v. The point that A must pass through: T's line point
// moved by -v perp(T) when A runs along T (2, or 1 when parallel within alpha only), else by v along
// T. The other record's A is then placed through that point together with the other record.
int R::place_axis_at_distance(R* other, int code, ZRV2_transform_2d& x) {
  if (!usable(this) || !usable(other) || !is_line(geometry_a) || !is_line(geometry_c)) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  const V l = line_point_of(geometry_c);
  const V w = line_direction_of(geometry_c);
  const double k = std::fabs(V::cross(line_direction_of(geometry_a), w));
  int first = 2;
  V target;
  if (k < tol.angular) {
    target = minus(l, times(value, normal(w)));
    if (k > tol.relative) first = 1;
  } else {
    target = plus(l, times(value, w));
  }
  ZRV2_point through(target, geometry_a->solve_state, geometry_a->context);
  R on_point = auxiliary_record(other->geometry_a, &through);
  ZRV2_transform_2d t;
  const int second = on_point.place_by_two_records(other, code, t, 0, 0, nullptr);
  if (second == 0) return 0;
  compose(t, x, tol);
  return std::min(first, second);
}

// A point-like A in two symmetric records (this and other): A lies on the line through each
// partner across its axis, so the two auxiliary lines place it.
int R::place_both_symmetric_points(R* other, int code, ZRV2_transform_2d& x) {
  if (!usable(this) || !usable(other) || !point_like(geometry_a)) return 0;
  if (!is_line(geometry_c) || !is_line(other->geometry_c)) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  const V w1 = line_direction_of(geometry_c);
  const V w2 = line_direction_of(other->geometry_c);
  ZRV2_line across1(ref_point(geometry_b), V(-w1.y, w1.x), geometry_a->solve_state, geometry_a->context);
  ZRV2_line across2(ref_point(other->geometry_b), V(-w2.y, w2.x), geometry_a->solve_state, geometry_a->context);
  R on1 = auxiliary_record(geometry_a, &across1);
  R on2 = auxiliary_record(other->geometry_a, &across2);
  ZRV2_transform_2d t;
  const int result = on1.place_by_two_records(&on2, code, t, 0, 0, nullptr);
  if (result != 0) compose(t, x, tol);
  return result;
}

// ---- Relative transforms ----

// This record: A moved, B its partner, C the relative-transform geometry. A copy of B carried by the
// transform's current value (its inverse with `inverse`), then the motion that lays A onto that copy
// in the sense the dimension's half space names; 2. 0 without a transform geometry.
namespace {

// The image of the record's B under the current value of its relative transform C (the inverse with
// `inverse`), laid on `image` (a copy of B). False without a transform geometry or when the inverse
// does not exist.
bool carry_b_by_relative_transform(const R& r, int inverse, ZRV2_copy_geometry& image) {
  if (r.geometry_c == nullptr || r.geometry_c->kind() != RELATIVE_TRANSFORM) return false;
  ZRV2_transform_2d value_now;
  r.geometry_c->current_relative_transform(value_now, 1);
  ZRV2_transform_2d carry;
  if (inverse != 0) {
    if (!carry.set_inverse_of(value_now, tolerances_of(r.geometry_a).relative)) return false;
  } else {
    carry = value_now;
  }
  image.apply_transform(carry, 0);
  return true;
}

}  // namespace

int R::place_by_relative_transform(ZRV2_transform_2d& x, int inverse) {
  if (!usable(this)) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_copy_geometry image(*geometry_b);
  if (!carry_b_by_relative_transform(*this, inverse, image)) return 0;
  const int sense = half_space_word(data);
  ZRV2_transform_2d t;
  geometry_a->transform_onto_with_sense(&image,
                                        sense == ZRV_HALF_SPACE_LEFT || sense == ZRV_HALF_SPACE_RIGHT ? sense : -1, t);
  compose(t, x, tol);
  return 2;
}

// This record: A moved, B its partner, C the relative transform; `other` a distance-type record of A.
// The transform fixes A's direction: an angle record of A against the carried image of B (value 0)
// turns A, then the other record's rigid placement by class moves the turned A into place. Its
// result; the motion is composed into x only when placed.
int R::place_relative_then_rigid(R* other, ZRV2_transform_2d& x, int inverse) {
  if (!usable(this) || !usable(other)) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_copy_geometry image(*geometry_b);
  if (!carry_b_by_relative_transform(*this, inverse, image)) return 0;
  R along_image = auxiliary_record(geometry_a, &image);
  ZRV2_transform_2d t;
  const int result = other->rigid_transform_by_class(&along_image, t);
  if (result != 0) compose(t, x, tol);
  return result;
}

// ---- Alignment recorders ----

// The alignment of the record's dimension becomes 1 when the chosen geometry is not point-like, else
// 0; the value is answered also when the data's attributes are frozen and nothing is stored.
int R::record_alignment_of(int use_b) {
  ZRV2_geometry* const g = use_b != 0 ? geometry_b : geometry_a;
  const int alignment = g != nullptr && g->reference_kind() != 0 ? 1 : 0;
  if (data != nullptr) data->set_alignment_attribute(alignment, alignment_update_of(geometry_a), 0);
  return alignment;
}

int R::make_circle_identical() {
  ZRV2_geometry* const a = geometry_a;
  ZRV2_geometry* const b = geometry_b;
  if (!zrv2_kinds::is_circle(a) || !zrv2_kinds::is_circle(b)) return 0;
  V pa, pb;
  a->reference_point(pa, 1);
  b->reference_point(pb, 1);
  a->translate(V(pb.x - pa.x, pb.y - pa.y), 0);
  a->set_radius(b->circle_radius(1), 0);
  // A circle here carries no running sense of its own, so there is no orientation to bring over.
  return 2;
}

// ---- Axis steps after an angle ----

namespace {

// The angle record's rotation of A, composed into x and applied to a copy standing for A.
bool turn_by_angle(R* angle, ZRV2_geometry* a, ZRV2_copy_geometry& copy, ZRV2_transform_2d& x) {
  if (angle == nullptr || angle->geometry_b == nullptr) return false;
  R turned = *angle;
  turned.geometry_a = a;
  ZRV2_transform_2d t;
  if (turned.rotate_to_angle(t, nullptr) == 0) return false;
  copy.apply_transform(t, 0);
  compose(t, x, tolerances_of(a));
  return true;
}

// The translation that takes the line `line` through the point p.
void shift_line_through(ZRV2_geometry* line, const V& p, ZRV2_transform_2d& x, const Tolerances& tol) {
  ZRV2_transform_2d t;
  t.translate(minus(p, foot(p, line_point_of(line), line_direction_of(line))));
  compose(t, x, tol);
}

}  // namespace

// This record: A a line, C a line T, value v; first turned by the angle record. Along T (within
// alpha) the line goes to the signed distance -v from T (2, or 1 when parallel within alpha only);
// otherwise it passes through T's line point + v along T (2).
int R::place_rotated_axis_at_distance(R* angle, ZRV2_transform_2d& x) {
  if (!is_line(geometry_a) || !is_line(geometry_c)) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_transform_2d local;
  ZRV2_copy_geometry copy(*geometry_a);
  if (!turn_by_angle(angle, geometry_a, copy, local)) return 0;
  const V l = line_point_of(geometry_c);
  const V w = line_direction_of(geometry_c);
  const double k = std::fabs(V::cross(line_direction_of(&copy), w));
  int result = 2;
  V target;
  if (k < tol.angular) {
    target = minus(l, times(value, normal(w)));
    if (k > tol.relative) result = 1;
  } else {
    target = plus(l, times(value, w));
  }
  shift_line_through(&copy, target, local, tol);
  compose(local, x, tol);
  return result;
}

// This record: A a line, B, and C a geometry T; first turned by the angle record. The line then
// passes through the meeting point of the lines B and T (2), the midpoint of their line points when
// B runs along A (2, or 1 when only within alpha), A's own line point when B is T and A stands
// perpendicular to it (1), or for a point-like B the midpoint of B and T (2); otherwise 0.
int R::place_rotated_axis_through_pair(R* angle, ZRV2_transform_2d& x) {
  if (!is_line(geometry_a) || geometry_b == nullptr || geometry_c == nullptr) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_transform_2d local;
  ZRV2_copy_geometry copy(*geometry_a);
  if (!turn_by_angle(angle, geometry_a, copy, local)) return 0;
  int result = 0;
  V through;
  if (point_like(geometry_b)) {
    through = midpoint(ref_point(geometry_b), ref_point(geometry_c));
    result = 2;
  } else if (is_line(geometry_b)) {
    const V a_dir = line_direction_of(&copy);
    const double along = std::fabs(V::cross(line_direction_of(geometry_b), a_dir));
    V meet;
    // A B that is T itself meets it nowhere: a B along A still takes the midpoint, and only a B
    // across A leaves A on its own line point.
    if (is_line(geometry_c) && geometry_b->intersect_reference_lines(geometry_c, &meet)) {
      through = meet;
      result = 2;
    } else if (along < tol.angular) {
      through = midpoint(line_point_of(geometry_b), line_point_of(geometry_c));
      result = along > tol.relative ? 1 : 2;
    } else if (geometry_b->is_identical_to(geometry_c, tol.linear, tol.angular) &&
               std::fabs(V::dot(line_direction_of(geometry_b), a_dir)) < tol.angular) {
      through = line_point_of(&copy);
      result = 1;
    }
  }
  if (result == 0) return 0;
  shift_line_through(&copy, through, local, tol);
  compose(local, x, tol);
  return result;
}

// Turned by the angle record about A's reference point, then A's reference point moved onto its
// foot on the image of B under the relative transform C (its inverse when A stands at the first end,
// as for the distance step: the first end is the image of the second under the inverse).
int R::place_rotated_by_relative_transform(R* angle, ZRV2_transform_2d& x) {
  if (!usable(this) || geometry_c == nullptr || geometry_c->kind() != RELATIVE_TRANSFORM) return 0;
  const Tolerances tol = tolerances_of(geometry_a);
  ZRV2_transform_2d local;
  ZRV2_copy_geometry copy(*geometry_a);
  if (!turn_by_angle(angle, geometry_a, copy, local)) return 0;
  ZRV2_copy_geometry image(*geometry_b);
  if (!carry_b_by_relative_transform(*this, a_first, image)) return 0;
  const V p = ref_point(&copy);
  V onto;
  int unsupported = 0;
  zrv2_project_point_to_geometry(onto, p, &image, &unsupported);
  if (unsupported != 0 || !std::isfinite(onto.x) || !std::isfinite(onto.y)) return 0;
  local.translate(minus(onto, p));
  compose(local, x, tol);
  return 2;
}

// ---- Record accessors ----

int R::stored_help_parameter_a(double& out) const { return stored_help_parameter_on(geometry_a, out); }
int R::stored_help_parameter_b(double& out) const { return stored_help_parameter_on(geometry_b, out); }

// The parameter of the dimension's help point on g when it has one there and it has been placed.
int R::stored_help_parameter_on(ZRV2_geometry* g, double& out) const {
  if (data == nullptr || g == nullptr || data->has_help_point_on(g) == 0) return 0;
  if (zrv2_dimension_side_state(data, g) == 2) return 0;
  const ZRV2_help_point* const help = data->help_point_on(g);
  if (help == nullptr) return 0;
  out = help->parameter(g->solve_state, 1);
  return 1;
}

int R::side_state_a() const { return data != nullptr ? zrv2_dimension_side_state(data, geometry_a) : 2; }
int R::side_state_b() const { return data != nullptr ? zrv2_dimension_side_state(data, geometry_b) : 2; }
