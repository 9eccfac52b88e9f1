// Constraint transfer rules of the position propagation: for one constraint seen from its near end,
// move the near end's cluster so that the constraint holds against the far end and flood what became
// known, or find that the constraint is implied, conflicts, or must wait.

#include "prune/position_transfer_rules.h"

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "graph/geometry_predicates.h"
#include "nodes/ap_node.h"
#include "nodes/p_node.h"
#include "prune/position_transfer_common.h"
#include "resolve/level_one_value.h"
#include "resolve/resolve_record.h"
#include "resolve/sized_circle.h"
#include "sets/closed_form_placement.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_transfer;
using V = ZRV2_vector_2d;

namespace {

// The motion of the relation rule for one kind; false when the kind has none.
bool relation_motion(ZRV2_d_node* d, ZRV2_h_node* link, ZRV2_geometry* gn, ZRV2_geometry* gf, ZRV2_transform_2d& t) {
  // Only PARALLEL and PERPENDICULAR use the sense. PARALLEL treats just 1 and 2 as decided, while
  // PERPENDICULAR takes every non-zero value as a sense.
  const int sense = zrv2_d_node_sense(d, 2);
  switch (d->kind) {
    case CONCENTRIC:
      gn->translation_onto(gf, t);
      return true;
    case PARALLEL:
      // An undecided alignment turns the nearer way.
      if (sense == 1 || sense == 2) gn->rotate_to_direction_of(gf, sense, t);
      else gn->rotate_parallel_to(gf, t);
      return true;
    case PERPENDICULAR:
      if (sense != 0) gn->rotate_perpendicular_to_sense(gf, sense, is_first_end(link), t);
      else gn->rotate_perpendicular_to(gf, t);
      return true;
    case EQUAL_RADIUS:
      gn->resize_radius_to(gf, t);
      return true;
    case EQUAL_MAJOR_RADIUS:
      gn->resize_major_radius_to(gf, t);
      return true;
    case EQUAL_MINOR_RADIUS:
      gn->resize_minor_radius_to(gf, t);
      return true;
    default:
      return false;
  }
}

// What one relation kind passes on: `test` is the mask that tells whether an end already has the
// quantity, `relation` is the path the flood follows, and `bit` is what the flood records. The
// tests in relation_of are 1 plus one higher bit, for example 3 = 2 + 1 and 33 = 32 + 1.
struct relation_entry {
  std::uint32_t test;
  int relation;
  std::uint32_t bit;
};

// The default row serves EQUAL_MINOR_RADIUS, the one kind sent to relation_rule that has no case
// of its own here. A kind added to relation_motion without a row here would be tested and flooded
// as a minor radius.
relation_entry relation_of(int kind) {
  switch (kind) {
    case CONCENTRIC:
      return {3, kRelationPosition, KNOWN_POSITION};
    case PARALLEL:
    case PERPENDICULAR:
      return {5, kRelationDirection, KNOWN_DIRECTION};
    case EQUAL_RADIUS:
      return {9, kRelationRadius, KNOWN_RADIUS};
    case EQUAL_MAJOR_RADIUS:
      return {17, kRelationMajorRadius, KNOWN_MAJOR_RADIUS};
    default:
      return {33, kRelationMinorRadius, KNOWN_MINOR_RADIUS};
  }
}

// CONCENTRIC, PARALLEL, PERPENDICULAR and the equal-radius kinds: pass the quantity from a far end
// that has it to a near end that lacks it. Never 2: an implied relation is found by the flood's marks.
int relation_rule(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_stack<ZRV2_g_node>& cluster,
                  ZRV2_known_record* record) {
  const relation_entry e = relation_of(d->kind);
  // The quantity travels from far to near only. When both ends have it already, the rule gives no
  // verdict, not even if the two values differ.
  if (has(n, e.test) || !has(f, e.test)) return ZRV2_TRANSFER_NOTHING;
  ZRV2_geometry* const gn = geometry_of(n);
  ZRV2_geometry* const gf = geometry_of(f);
  if (gn == nullptr || gf == nullptr) return ZRV2_TRANSFER_NOTHING;
  ZRV2_transform_2d t;
  if (!relation_motion(d, link, gn, gf, t)) return ZRV2_TRANSFER_NOTHING;
  // The motion is worked out from n alone but applied to the whole cluster, so that its members
  // move together. It has to come before the flood, which declares the new value known.
  zrv2_transform_cluster(cluster, t);
  // The flood marks the constraints over which it travels, so there is no separate
  // zrv2_mark_constraint_used call here, unlike in the dimension and contact rules below.
  flood(n, e.relation, e.bit, record);
  return ZRV2_TRANSFER_LEARNED;
}

// Turns the near cluster until the angle to the far end holds. It runs only while the near end
// lacks a direction and the far end has one. Missing geometry or dimension data counts as a
// conflict here, whereas relation_rule answers missing geometry with NOTHING.
int angle_rule(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_stack<ZRV2_g_node>& cluster,
               ZRV2_known_record* record) {
  if (has(n, 5) || !has(f, 5)) return ZRV2_TRANSFER_NOTHING;
  ZRV2_geometry* const gn = geometry_of(n);
  ZRV2_geometry* const gf = geometry_of(f);
  ZRV2_dimension_data* const data = d->dimension_data();
  if (gn == nullptr || gf == nullptr || data == nullptr) return ZRV2_TRANSFER_CONFLICT;
  ZRV2_resolve_record r(gn, gf, data);
  zrv2_dimension_side_record_init(&r, gn, gf, data, is_first_end(link),
                                  static_cast<std::uint32_t>(zrv2_d_node_sense(d, 2)), data->value(n->context));
  r.non_negative_distance = 1;
  // The turn is asked for about a point of the near line itself. Only the direction becomes known
  // afterwards, so the line's location is still open to other constraints.
  V pivot;
  gn->line_point(pivot, 1);
  ZRV2_transform_2d t;
  // Failure is reported before the cluster is touched, so neither geometry nor known masks have to
  // be put back.
  if (r.rotate_to_angle(t, &pivot) == 0) return ZRV2_TRANSFER_CONFLICT;
  zrv2_transform_cluster(cluster, t);
  flood(n, kRelationDirection, KNOWN_DIRECTION, record);
  // The flood follows the direction relation, so the angle that supplied the direction is marked
  // separately as used.
  zrv2_mark_constraint_used(d, record);
  return ZRV2_TRANSFER_LEARNED;
}

// A line of known direction carried to `value` from the line f, on the dimension's side; 1 or 5.
int offset_line(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f, double value,
                ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  ZRV2_geometry* const gn = geometry_of(n);
  ZRV2_geometry* const gf = geometry_of(f);
  ZRV2_dimension_data* const data = d->dimension_data();
  // Both distance rules pass NAN when the constraint has no dimension data, and the finite test
  // turns such a value into a conflict before it can reach the geometry.
  if (gn == nullptr || gf == nullptr || data == nullptr || !std::isfinite(value)) return ZRV2_TRANSFER_CONFLICT;
  ZRV2_resolve_record r(gn, gf, data);
  zrv2_dimension_side_record_init(&r, gn, gf, data, is_first_end(link),
                                  static_cast<std::uint32_t>(zrv2_d_node_sense(d, 2)), value);
  ZRV2_transform_2d t;
  // Fails unless the two lines are parallel within the angular resolution.
  if (r.place_line_line_distance(t) == 0) return ZRV2_TRANSFER_CONFLICT;
  zrv2_transform_cluster(cluster, t);
  // The direction was known beforehand, so fixing the offset completes the line. That is why
  // KNOWN_LOCATION is flooded, and over the identity relation rather than over a relation that
  // carries a single quantity.
  flood(n, kRelationIdentity, KNOWN_LOCATION, record);
  zrv2_mark_constraint_used(d, record);
  return ZRV2_TRANSFER_LEARNED;
}

// The circle n keeps its known centre and takes the radius that makes the record's distance to f hold.
int resize_circle(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f, double value,
                  ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  // Unlike in offset_line, `data` is not tested for null, because COINCIDENT and TANGENT also come
  // here, with the value 0.0 instead of a dimension value. With distance 0 the new radius makes
  // the circle meet the far end.
  ZRV2_geometry* const gn = geometry_of(n);
  ZRV2_geometry* const gf = geometry_of(f);
  ZRV2_dimension_data* const data = d->dimension_data();
  if (gn == nullptr || gf == nullptr || !std::isfinite(value)) return ZRV2_TRANSFER_CONFLICT;
  ZRV2_resolve_record r(gn, gf, data);
  zrv2_dimension_side_record_init(&r, gn, gf, data, is_first_end(link),
                                  static_cast<std::uint32_t>(zrv2_d_node_sense(d, 2)), value);
  ZRV2_transform_2d t;
  // The centre holder is n itself: its centre is known and must not move.
  if (zrv2_resize_for_distance(gn, &r, t) == 0) return ZRV2_TRANSFER_CONFLICT;
  zrv2_transform_cluster(cluster, t);
  // Only the radius is flooded. The callers have checked with has(n, 3) that the centre is known,
  // and the resize leaves it in place.
  flood(n, kRelationRadius, KNOWN_RADIUS, record);
  zrv2_mark_constraint_used(d, record);
  return ZRV2_TRANSFER_LEARNED;
}

// Handles a DISTANCE that is not treated as rigid. The tests run from cheap refusal to action: the
// far end must be known, the group value must be known, two known ends are only compared, and only
// a line of known direction against another line is moved. Other pairs wait.
int distance_rule(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_stack<ZRV2_g_node>& cluster,
                  ZRV2_known_record* record) {
  if (!zrv2_is_known(f)) return ZRV2_TRANSFER_NOTHING;
  // Only a member of an equal-distance group whose common value is known fixes a length here.
  ZRV2_g_node* const group = d->get_equal_group_owner();
  if (group == nullptr || !has(group, KNOWN_ALL | KNOWN_VALUE)) return ZRV2_TRANSFER_NOTHING;
  if (zrv2_is_known(n)) return verdict_between_known(d);
  if (is_kind(n, kGKindLine) && is_kind(f, kGKindLine) && has(n, 5)) {
    ZRV2_dimension_data* const data = d->dimension_data();
    // The group has written its value into each member.
    const double value = data != nullptr ? data->value(n->context) : NAN;
    return offset_line(link, d, n, f, value, cluster, record);
  }
  return ZRV2_TRANSFER_NOT_YET;
}

// Works like distance_rule but needs no equal-distance group, since the dimension's own value is
// used. It can also size a circle of known centre against another circle. Two known ends are
// judged before the value is read.
int rigid_distance_rule(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f,
                        ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  if (!zrv2_is_known(f)) return ZRV2_TRANSFER_NOTHING;
  if (zrv2_is_known(n)) return verdict_between_known(d);
  ZRV2_dimension_data* const data = d->dimension_data();
  const double value = data != nullptr ? data->value(n->context) : NAN;
  if (is_kind(n, kGKindLine) && is_kind(f, kGKindLine) && has(n, 5))
    return offset_line(link, d, n, f, value, cluster, record);
  if (is_circle(n) && is_circle(f) && has(n, 3)) return resize_circle(link, d, n, f, value, cluster, record);
  return ZRV2_TRANSFER_NOT_YET;
}

// A point onto a free-form curve at the parameter of the constraint's help point on it.
int point_on_curve(ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_stack<ZRV2_g_node>& cluster,
                   ZRV2_known_record* record) {
  // The help point belongs to the pair of curve f and constraint d, and its parameter says where
  // on the curve the point has to lie.
  ZRV2_p_node* const help = zrv2_find_p_node(f, d);
  ZRV2_geometry* const gf = geometry_of(f);
  if (help == nullptr || gf == nullptr) return ZRV2_TRANSFER_NOT_YET;
  // A help parameter left sliding places nothing: the point is known only where the parameter is
  // held. Taken at its start value, the point stood known there, and a second curve through that
  // very spot (a start exactly at the answer) looked implied and was released.
  if (!help->is_fixed() && help->fixing_link == nullptr) return ZRV2_TRANSFER_NOTHING;
  const double u = zrv2_p_node_parameter(help);
  double high = 0.0;
  double low = 0.0;
  // limits() fills the upper bound first and the lower one second. Swapping the arguments would
  // make the range test below refuse parameters inside the curve.
  if (!std::isfinite(u) || !gf->limits(high, low)) return ZRV2_TRANSFER_NOT_YET;
  // A parameter just outside the range is still accepted when the curve itself regards it as
  // coinciding with one of its ends, so rounding at an end does not make the constraint wait.
  const bool inside = (u >= low && u <= high) || gf->parameters_coincide(u, low) || gf->parameters_coincide(u, high);
  if (!inside) return ZRV2_TRANSFER_NOT_YET;
  V on_curve;
  gf->evaluate(u, &on_curve, nullptr, nullptr, 1, 0);
  const V p = point_of(n);
  ZRV2_transform_2d t;
  // The shift is the curve point minus the present point: from (3, 1) to a curve point (5, 2) the
  // cluster moves by (2, 1).
  t.translate(V(on_curve.x - p.x, on_curve.y - p.y));
  zrv2_transform_cluster(cluster, t);
  flood(n, kRelationPosition, KNOWN_POSITION, record);
  zrv2_mark_constraint_used(d, record);
  // The point's place rests on two constraints: the coincidence and the one that holds the help
  // parameter. Both are marked as used, otherwise the second would seem to have played no part in
  // the result.
  zrv2_mark_constraint_used(zrv2_walk::constraint_of(static_cast<ZRV2_h_node*>(help->fixing_link)), record);
  return ZRV2_TRANSFER_LEARNED;
}

// A line of known direction moved, direction kept, through the far end's position; 1 or 5.
int line_through(ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_stack<ZRV2_g_node>& cluster,
                 ZRV2_known_record* record) {
  ZRV2_geometry* const gn = geometry_of(n);
  ZRV2_geometry* const gf = geometry_of(f);
  if (gn == nullptr || gf == nullptr) return ZRV2_TRANSFER_CONFLICT;
  // The direction vector need not have length 1, so it is divided by its length wherever a
  // distance or a sine is formed. A zero or NaN length fails the test below and ends as a
  // conflict.
  const V u = direction_of(n);
  const double length = std::hypot(u.x, u.y);
  if (!(length > 0.0)) return ZRV2_TRANSFER_CONFLICT;
  if (is_kind(f, kGKindLine)) {
    const V w = direction_of(f);
    const double lw = std::hypot(w.x, w.y);
    // The cross product over both lengths is the sine of the angle between the lines. The near
    // line keeps its direction, so it can only be laid on a far line that is already parallel, in
    // the same or the opposite sense.
    if (!(lw > 0.0) || std::fabs(V::cross(u, w)) / (length * lw) >= angular_of(n)) return ZRV2_TRANSFER_CONFLICT;
  } else if (!(is_kind(f, kGKindPoint) || is_circle(f))) {
    return ZRV2_TRANSFER_CONFLICT;
  }
  V q;
  gn->line_point(q, 1);
  const V target = point_of(f);
  // Offset of the target from the line, across the line's direction.
  const V normal(-u.y / length, u.x / length);
  // Example: a line through (0, 0) with direction (2, 0) has the normal (0, 1). For a target at
  // (3, 4) the offset is 4 and the line moves by (0, 4). The 3 along the line is ignored, which
  // keeps the motion as small as possible.
  const double offset = (target.x - q.x) * normal.x + (target.y - q.y) * normal.y;
  ZRV2_transform_2d t;
  t.translate(V(normal.x * offset, normal.y * offset));
  zrv2_transform_cluster(cluster, t);
  flood(n, kRelationIdentity, KNOWN_LOCATION, record);
  zrv2_mark_constraint_used(d, record);
  return ZRV2_TRANSFER_LEARNED;
}

// An ellipse axis radius set to r (major with the major flag); 2/5 when that radius is known.
int ellipse_axis_radius(ZRV2_d_node* d, ZRV2_g_node* n, bool major, double r, ZRV2_stack<ZRV2_g_node>& cluster,
                        ZRV2_known_record* record) {
  // The callers have checked that the ellipse's centre is known. A radius that is already known is
  // only compared with r, within the linear resolution. An unknown one is changed by the
  // difference, so a current radius of 3 and r = 5 give a change of 2.
  ZRV2_geometry* const gn = geometry_of(n);
  if (gn == nullptr || !std::isfinite(r)) return ZRV2_TRANSFER_CONFLICT;
  const double current = major ? gn->ellipse_major_radius(1) : gn->ellipse_minor_radius(1);
  if (has(n, major ? 17 : 33))
    return std::fabs(r - current) < linear_of(n) ? ZRV2_TRANSFER_IMPLIED : ZRV2_TRANSFER_CONFLICT;
  ZRV2_transform_2d t;
  if (major) t.add_radius_change(r - current, 0.0);
  else t.add_radius2_change(r - current, 0.0);
  zrv2_transform_cluster(cluster, t);
  if (major) flood(n, kRelationMajorRadius, KNOWN_MAJOR_RADIUS, record);
  else flood(n, kRelationMinorRadius, KNOWN_MINOR_RADIUS, record);
  zrv2_mark_constraint_used(d, record);
  return ZRV2_TRANSFER_LEARNED;
}

// Only a point on one of the ellipse's axes fixes a radius by its distance from the centre: the
// major radius for answer 10, the minor one for 11. A point elsewhere depends on both radii at
// once, so it is put off.
int ellipse_coincident(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f,
                       ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  if (!has(n, 3)) return ZRV2_TRANSFER_NOT_YET;
  const V c = point_of(n);
  const V p = point_of(f);
  const double r = std::hypot(p.x - c.x, p.y - c.y);
  switch (zrv2_ellipse_axis_of_point(n, f)) {
    case 10:
      return ellipse_axis_radius(d, n, true, r, cluster, record);
    case 11:
      return ellipse_axis_radius(d, n, false, r, cluster, record);
    default:
      break;
  }
  // A point put off earlier may lie on the other side of the centre in the same direction. This
  // point is then reported as implied and gets no mark of its own. Otherwise it is marked, and
  // later points can be compared with it.
  if (zrv2_opposite_pending_point(n, link)) return ZRV2_TRANSFER_IMPLIED;
  mark_order_bit(d, kPostponedMark, record);
  return ZRV2_TRANSFER_NOT_YET;
}

// The far end must be completely known before anything happens. Two known ends are only judged.
// After that the near end's kind decides: a point is placed on a free curve, a line is shifted, a
// circle or an ellipse is resized, and a free curve waits.
int coincident_rule(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_stack<ZRV2_g_node>& cluster,
                    ZRV2_known_record* record) {
  if (!zrv2_is_known(f)) return ZRV2_TRANSFER_NOTHING;
  if (zrv2_is_known(n)) return verdict_between_known(d);
  switch (n->kind()) {
    case kGKindPoint:
      if (is_free_curve(f)) return point_on_curve(d, n, f, cluster, record);
      return ZRV2_TRANSFER_NOT_YET;
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
      return ZRV2_TRANSFER_NOT_YET;
    case kGKindLine:
      return has(n, 5) ? line_through(d, n, f, cluster, record) : ZRV2_TRANSFER_NOT_YET;
    case kGKindCircle:
      // The 0.0 is the distance to be reached, so the circle grows or shrinks about its known
      // centre until it meets the far end.
      return has(n, 3) ? resize_circle(link, d, n, f, 0.0, cluster, record) : ZRV2_TRANSFER_NOT_YET;
    case kGKindEllipse:
      return ellipse_coincident(link, d, n, f, cluster, record);
    default:
      return ZRV2_TRANSFER_NOTHING;
  }
}

// A line of known direction moved, direction kept, to touch the far end; 1 or 5. A circle is touched
// on the side of its centre the line stands on now; other curves go to the one-link placement of
// closed-form resolution, which must not turn the line.
int line_tangent(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_stack<ZRV2_g_node>& cluster,
                 ZRV2_known_record* record) {
  ZRV2_geometry* const gn = geometry_of(n);
  ZRV2_geometry* const gf = geometry_of(f);
  if (gn == nullptr || gf == nullptr) return ZRV2_TRANSFER_CONFLICT;
  ZRV2_transform_2d t;
  if (is_circle(f)) {
    const V u = direction_of(n);
    const double length = std::hypot(u.x, u.y);
    if (!(length > 0.0)) return ZRV2_TRANSFER_CONFLICT;
    V q;
    gn->line_point(q, 1);
    const V c = point_of(f);
    const V normal(-u.y / length, u.x / length);
    // Signed distance of the line from the centre, measured along the normal. Its sign tells on
    // which side the line stands, and an offset of exactly 0 counts as the positive side.
    const double offset = (q.x - c.x) * normal.x + (q.y - c.y) * normal.y;
    const double radius = std::fabs(gf->circle_radius(1));
    // Example: centre (0, 0), radius 2, and a line of direction (1, 0) through (0, -5). The offset
    // is -5, the wanted one is -2, and the shift is 3, so the line ends at y = -2 on its own side.
    const double shift = (offset < 0.0 ? -radius : radius) - offset;
    t.translate(V(normal.x * shift, normal.y * shift));
  } else {
    if (zrv2_resolve_by_one_link(link, 1, 0, 0, t, nullptr) == 0) return ZRV2_TRANSFER_CONFLICT;
    // Here t.s and t.c are the sine and cosine of the turn. A half turn also has a sine near 0, so
    // the cosine test is needed to refuse it.
    if (std::fabs(t.s) >= angular_of(n) || t.c <= 0.0) return ZRV2_TRANSFER_CONFLICT;
  }
  zrv2_transform_cluster(cluster, t);
  flood(n, kRelationIdentity, KNOWN_LOCATION, record);
  zrv2_mark_constraint_used(d, record);
  return ZRV2_TRANSFER_LEARNED;
}

// Against a line this can set a radius of the ellipse. Against a circle or an aligned ellipse it
// only judges the constraint, and only if the radius on the axis through the far centre is known.
// Everything else waits.
int ellipse_tangent(ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_stack<ZRV2_g_node>& cluster,
                    ZRV2_known_record* record) {
  if (!has(n, 3)) return ZRV2_TRANSFER_NOT_YET;
  if (is_kind(f, kGKindLine)) {
    const bool same = n->same_direction_class(f) != 0;
    const bool opposite = n->opposite_direction_class(f) != 0;
    // Without a line along or across the ellipse, the tangent distance depends on both radii, so
    // no single one can be set from it.
    if (!same && !opposite) return ZRV2_TRANSFER_NOT_YET;
    const double r = zrv2_distance_point_to_geometry(point_of(n), geometry_of(f));
    // A tangent line along the ellipse's direction touches the minor vertex, across it the major one.
    return ellipse_axis_radius(d, n, !same, r, cluster, record);
  }
  const bool round_or_aligned =
      is_circle(f) ||
      (is_kind(f, kGKindEllipse) && (n->same_direction_class(f) != 0 || n->opposite_direction_class(f) != 0));
  if (!round_or_aligned) return ZRV2_TRANSFER_NOT_YET;
  ZRV2_g_node* const centre = f->find_centre_point(1);
  if (centre == nullptr) return ZRV2_TRANSFER_NOT_YET;
  // The far centre takes the place of the point here: when it lies on an axis, that axis names the
  // radius that must be known before the check makes sense.
  switch (zrv2_ellipse_axis_of_point(n, centre)) {
    case 10:
      return has(n, 17) ? verdict_between_known(d) : ZRV2_TRANSFER_NOT_YET;
    case 11:
      return has(n, 33) ? verdict_between_known(d) : ZRV2_TRANSFER_NOT_YET;
    default:
      return ZRV2_TRANSFER_NOT_YET;
  }
}

int tangent_rule(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f, ZRV2_stack<ZRV2_g_node>& cluster,
                 ZRV2_known_record* record) {
  if (!zrv2_is_known(f)) return ZRV2_TRANSFER_NOTHING;
  if (zrv2_is_known(n)) return verdict_between_known(d);
  switch (n->kind()) {
    case kGKindLine:
      return has(n, 5) ? line_tangent(link, d, n, f, cluster, record) : ZRV2_TRANSFER_NOT_YET;
    case kGKindCircle:
      return has(n, 3) ? resize_circle(link, d, n, f, 0.0, cluster, record) : ZRV2_TRANSFER_NOT_YET;
    case kGKindEllipse:
      return ellipse_tangent(d, n, f, cluster, record);
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
      return ZRV2_TRANSFER_NOT_YET;
    default:
      return ZRV2_TRANSFER_NOTHING;
  }
}

// Gives a verdict or NOTHING and moves no geometry, which is why it takes neither cluster nor
// record. Both ends must be known, the near one a point or a line and the far one a curve with a
// help point for this link.
int parameter_value_rule(ZRV2_h_node* link, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* f) {
  if (zrv2_is_equal_parameter_value_member(d)) return ZRV2_TRANSFER_NOTHING;
  if (!zrv2_is_known(n) || !zrv2_is_known(f) || zrv2_is_curve_node(f) == 0) return ZRV2_TRANSFER_NOTHING;
  if (!is_kind(n, kGKindPoint) && !is_kind(n, kGKindLine)) return ZRV2_TRANSFER_NOTHING;
  ZRV2_p_node* const help = zrv2_find_p_node_of_link(f, link->partner);
  if (help == nullptr) return ZRV2_TRANSFER_NOTHING;
  ZRV2_d_node* const placing = zrv2_walk::constraint_of(help->fixing_link);
  if (placing != nullptr && placing->order_number == 1) return ZRV2_TRANSFER_NOTHING;
  if (zrv2_has_parallel_dependence(d) != 0) return ZRV2_TRANSFER_NOTHING;
  return verdict_between_known(d);
}

}  // namespace

// Applies one transform to each cluster member that has geometry and skips the others. It changes
// no known masks, so the rules flood afterwards.
void zrv2_transform_cluster(ZRV2_stack<ZRV2_g_node>& cluster, const ZRV2_transform_2d& t) {
  for (std::size_t i = 0; i < cluster.count(); ++i)
    if (ZRV2_geometry* const g = geometry_of(cluster[i])) g->apply_transform(t, 0);
}

// The flag alone is not enough: the context must also have rigid dimension preprocessing switched
// on. Otherwise a flagged dimension goes through distance_rule and needs a known group value. A
// null constraint or a missing first end or context gives false.
bool zrv2_is_rigid_dimension(ZRV2_d_node* d) {
  if (d == nullptr || !d->test_flag(ZRV2_d_node::kRigidDimension)) return false;
  ZRV2_g_node* const first = d->first_end_node();
  return first != nullptr && first->context != nullptr && first->context->preprocess_rigid_dimensions != 0;
}

// Entry point that sends one constraint, seen from the link's owner as the near end, to the rule
// for its kind. The rules shift or resize only the given cluster, and the record is handed on so
// that what they learn or mark is noted there.
int zrv2_apply_constraint(ZRV2_h_node* link, ZRV2_stack<ZRV2_g_node>& cluster, ZRV2_known_record* record) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  ZRV2_g_node* const n = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_g_node* const f = zrv2_walk::far_node(link);
  if (d == nullptr || n == nullptr) return ZRV2_TRANSFER_NOTHING;
  // These three kinds are dispatched before the far node is tested for null, because their rules
  // are not given a far node.
  switch (d->kind) {
    case SYMMETRY:
      return zrv2_symmetry_rule(n, d, cluster, record);
    case AXIS_SYMMETRY:
      return zrv2_axis_symmetry_rule(n, d, cluster, record);
    case PATTERN:
      return zrv2_pattern_rule(n, link, cluster, record);
    default:
      break;
  }
  if (f == nullptr) return ZRV2_TRANSFER_NOTHING;
  switch (d->kind) {
    case DISTANCE:
      return zrv2_is_rigid_dimension(d) ? rigid_distance_rule(link, d, n, f, cluster, record)
                                        : distance_rule(link, d, n, f, cluster, record);
    case ANGLE:
      return angle_rule(link, d, n, f, cluster, record);
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case EQUAL_RADIUS:
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
      return relation_rule(link, d, n, f, cluster, record);
    case COINCIDENT:
      if (d->test_flag(ZRV2_d_node::kIdentity)) return ZRV2_TRANSFER_NOTHING;
      return coincident_rule(link, d, n, f, cluster, record);
    case TANGENT:
      return tangent_rule(link, d, n, f, cluster, record);
    case PARAMETER_VALUE:
      return parameter_value_rule(link, d, n, f);
    default:
      // Every other kind carries nothing to the propagation.
      return ZRV2_TRANSFER_NOTHING;
  }
}

// Returns 10 for a point on the axis along the ellipse's direction, 11 for one on the axis across
// it, and 0 when undecided. Constraints are consulted first, since they can settle the axis before
// the direction is known; positions are compared only after that.
int zrv2_ellipse_axis_of_point(ZRV2_g_node* ellipse, ZRV2_g_node* point) {
  if (ellipse == nullptr || point == nullptr) return 0;
  // 1. A line through the point and the ellipse's centre, along or across the ellipse's direction.
  int answer = 0;
  zrv2_walk::for_active_links(point->end_links, [&](ZRV2_h_node* pl) {
    // The walk has no early exit, so the remaining links are passed over once an answer has been
    // found.
    if (answer != 0) return;
    ZRV2_d_node* const pd = zrv2_walk::constraint_of(pl);
    ZRV2_g_node* const line = zrv2_walk::far_node(pl);
    if (pd == nullptr || pd->kind != COINCIDENT || !is_kind(line, kGKindLine)) return;
    const bool along = ellipse->same_direction_class(line) != 0;
    if (!along && ellipse->opposite_direction_class(line) == 0) return;
    zrv2_walk::for_active_links(line->end_links, [&](ZRV2_h_node* ll) {
      if (answer != 0) return;
      ZRV2_d_node* const ld = zrv2_walk::constraint_of(ll);
      ZRV2_g_node* const g = zrv2_walk::far_node(ll);
      if (ld == nullptr || ld->kind != COINCIDENT || g == nullptr) return;
      // The point lies on this line by the very coincidence that led here. It is skipped, because
      // the line has to be tied to the centre by another node.
      if (zrv2_walk::same_identity_class(g, point)) return;
      if (ellipse->same_location_class(g) != 0) answer = along ? 10 : 11;
    });
  });
  if (answer != 0) return answer;
  // 2. From the positions, once the ellipse's direction is known.
  if (!has(ellipse, 5)) return 0;
  const V c = point_of(ellipse);
  const V u = direction_of(ellipse);
  const double length = std::hypot(u.x, u.y);
  if (!(length > 0.0)) return 0;
  const V p = point_of(point);
  const V w(p.x - c.x, p.y - c.y);
  // Example: centre (0, 0), direction (2, 0). A point (3, 0) has cross product 0 and gives 10. A
  // point (0, 4) has cross product -8, hence distance 4, but dot product 0, and gives 11. A point
  // at the centre meets both tests and gives 10, as the first one wins.
  const double lin = linear_of(ellipse);
  // Distances from the point to the line through the centre along, then across the direction.
  if (std::fabs(V::cross(w, u)) / length < lin) return 10;
  if (std::fabs(V::dot(w, u)) / length < lin) return 11;
  return 0;
}

bool zrv2_opposite_pending_point(ZRV2_g_node* ellipse, ZRV2_h_node* link) {
  ZRV2_g_node* const q = zrv2_walk::far_node(link);
  if (ellipse == nullptr || q == nullptr) return false;
  const V c = point_of(ellipse);
  const V qp = point_of(q);
  V u(qp.x - c.x, qp.y - c.y);
  const double lu = std::hypot(u.x, u.y);
  // A point at the centre has no direction, so nothing can lie opposite to it.
  if (!(lu > 0.0)) return false;
  u = V(u.x / lu, u.y / lu);
  const double ang = angular_of(ellipse);
  ZRV2_stack<ZRV2_g_node> cluster;
  // The postponed coincidences may hang on any node identified with the ellipse, so the links of
  // the whole identity cluster are searched. The ellipse is added when the cluster comes back
  // empty.
  ellipse->collect_identity_cluster(cluster, nullptr, 0);
  if (cluster.empty()) cluster.push(ellipse);
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    bool found = false;
    zrv2_walk::for_active_links(cluster[i]->end_links, [&](ZRV2_h_node* l) {
      if (found || l == link) return;
      ZRV2_d_node* const d = zrv2_walk::constraint_of(l);
      ZRV2_g_node* const p = zrv2_walk::far_node(l);
      // The field order_number is read as a set of bits here, so the postponed mark is found even
      // when other marks are set beside it.
      if (d == nullptr || d->kind != COINCIDENT || (d->order_number & kPostponedMark) == 0) return;
      if (p == nullptr || !zrv2_is_known(p) || zrv2_walk::same_identity_class(p, q) || p == q) return;
      const V pp = point_of(p);
      V v(pp.x - c.x, pp.y - c.y);
      const double lv = std::hypot(v.x, v.y);
      if (!(lv > 0.0)) return;
      v = V(v.x / lv, v.y / lv);
      // Both vectors have length 1, so the cross product is the sine of the angle between them and
      // the dot product its cosine. For (1, 0) and (-1, 0) they are 0 and -1, which is opposite;
      // for two equal directions the dot product is 1 and the pair is refused.
      if (std::fabs(V::cross(u, v)) < ang && V::dot(u, v) < 0.0) found = true;
    });
    if (found) return true;
  }
  return false;
}
