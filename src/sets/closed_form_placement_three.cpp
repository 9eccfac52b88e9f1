// Closed-form placement by three constraints and by midpoint stars.

#include <algorithm>
#include <cmath>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "numeric/local_subdiagram.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/dimensions/dimension_data.h"
#include "foundation/values/vector_2d.h"
#include "resolve/sized_circle.h"
#include "evaluate/dimension_system.h"
#include <memory>
#include "resolve/circle_point_line_centre.h"
#include "resolve/level_one_value.h"
#include "prune/star_spoke_pairs.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_code_links.h"
#include "resolve/solution_codes.h"
#include "sets/circle_parameter_placement.h"
#include "sets/circle_three_fit.h"
#include "sets/closed_form_placement.h"
#include "sets/free_circle_placement.h"
#include "sets/midpoint_axes.h"
#include "sets/point_link_reduction.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

using zrv2_node_reads::geometry_of;

bool is_midstar_spoke(const ZRV2_d_node* d) { return d->kind == MIDSTAR_END || d->kind == MIDSTAR_CEN; }

// A link acts on the circle's centre unless the placement runs for a star set, or its owner shares
// the circle's positive identity class and the link does not reach the centre.
bool acts_on_centre(ZRV2_g_node* circle, ZRV2_h_node* link, ZRV2_g_node* star_set) {
  if (star_set != nullptr) return false;
  ZRV2_g_node* const owner = link->owner_node();
  if (owner != nullptr && owner->identity_class > 0 && owner->identity_class == circle->identity_class &&
      link->acts_on_circle_centre() == 0)
    return false;
  return true;
}

// The recorded code describes the record: its partner is a point or a line (a circle partner's
// contact, outside or holding, is read from the drawing by the fit), and no side change is pending
// on its constraint (the fit takes those against the current positions).
bool code_describes(const ZRV2_resolve_record& r) {
  const int kind = r.geometry_b != nullptr ? r.geometry_b->kind() : -1;
  if (kind != POINT && kind != LINE) return false;
  using D = ZRV2_dimension_data;
  return r.data == nullptr ||
         !r.data->test_flag(D::kDistanceSideFlipped | D::kCircleSideFlipped1 | D::kCircleSideFlipped2);
}

// The circle of free size that the recorded code names, from three point-like or line records
// (points first; `lines` of them lines), kept only when it holds every record's value. 0 leaves
// `out` as it was.
int place_circle_by_code(ZRV2_geometry* circle, ZRV2_resolve_record& a, ZRV2_resolve_record& b,
                         ZRV2_resolve_record& c, int lines, int code, ZRV2_transform_2d& out) {
  if (!code_describes(a) || !code_describes(b) || !code_describes(c)) return 0;
  ZRV2_transform_2d placed = out;
  int result = 0;
  if (lines == 0) result = a.place_circle_ppp(b, c, code, placed);
  else if (lines == 1) result = a.place_circle_ppl(b, c, code, placed);
  else if (lines == 2) result = a.place_circle_pll(b, c, code, placed);
  else result = a.place_circle_lll(b, c, placed);
  if (result == 0) return 0;
  ZRV2_copy_geometry check(*circle);
  check.apply_transform(placed, 0);
  for (const ZRV2_resolve_record* r : {&a, &b, &c})
    if (!check.dimension_satisfied(r->geometry_b, r->data, static_cast<int>(r->help_point_flags), r->a_first, 1))
      return 0;
  out = placed;
  return result;
}

// At a's and b's values from their points or lines (points first) with the centre at c's value from
// c's point or c's line, by the code (two lines and a centre line: the side of each line names the
// circle); kept only when the circle holds both curve records' values.
int place_circle_with_centre_by_code(ZRV2_geometry* circle, ZRV2_resolve_record& a, ZRV2_resolve_record& b,
                                     ZRV2_resolve_record& c, int code, ZRV2_transform_2d& out) {
  if (!code_describes(a) || !code_describes(b) || !code_describes(c)) return 0;
  ZRV2_transform_2d placed = out;
  int result = 0;
  const bool first_line = a.geometry_b->kind() == LINE;
  const bool second_line = b.geometry_b->kind() == LINE;
  if (c.geometry_b->kind() == LINE) {
    if (first_line) result = a.place_circle_projected_centre(b, c, placed);
    else if (second_line) result = zrv2_place_circle_pll_centre(a, b, c, code, placed);
    else result = zrv2_place_circle_ppl_centre(a, b, c, code, placed);
  } else if (!first_line && second_line) {
    result = zrv2_place_circle_pl_centre(a, b, c, code, placed);
  } else if (!first_line) {
    result = a.place_circle_pp_centre(b, c, code, placed);
  } else {
    result = a.place_circle_ll_centre(b, c, code, placed);
  }
  if (result == 0) return 0;
  ZRV2_copy_geometry check(*circle);
  check.apply_transform(placed, 0);
  for (const ZRV2_resolve_record* r : {&a, &b})
    if (!check.dimension_satisfied(r->geometry_b, r->data, static_cast<int>(r->help_point_flags), r->a_first, 1))
      return 0;
  out = placed;
  return result;
}

}  // namespace

int zrv2_resolve_point_by_three_links(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int solution,
                                      ZRV2_transform_2d& out, ZRV2_idimension_system*, ZRV2_manager_globals*) {
  ZRV2_g_node* const owner = l1 != nullptr ? l1->owner_node() : nullptr;
  ZRV2_geometry* const point = geometry_of(owner);
  if (point == nullptr || l2 == nullptr || l3 == nullptr || point->kind() != POINT) return 0;
  ZRV2_copy_geometry moved(*point);
  ZRV2_line work(ZRV2_vector_2d(1.0, 0.0), ZRV2_vector_2d(1.0, 0.0), point->solve_state, point->context);
  ZRV2_resolve_record first(nullptr, nullptr, nullptr);
  ZRV2_resolve_record second(nullptr, nullptr, nullptr);
  ZRV2_h_node* ordered[3] = {nullptr, nullptr, nullptr};
  // The links reduce to two records on the point's copy, or the point is not placed here.
  if (zrv2_reduce_point_links(l1, l2, l3, &moved, &work, &first, &second, ordered) != 2) return 0;
  const double lin = zrv2_linear_resolution(point->context);
  ZRV2_vector_2d start;
  point->point_position(start, 1);
  // One placement by the two records, kept only when it holds both where it puts the point: on the
  // line, and the third constraint at its value. `at` receives the placed position.
  auto place = [&](int code, ZRV2_transform_2d& placed, ZRV2_vector_2d& at) {
    const int result = first.place_by_two_records(&second, code, placed, 0, 0, nullptr);
    if (result == 0) return 0;
    ZRV2_copy_geometry check(*point);
    check.apply_transform(placed, 0);
    ZRV2_vector_2d through, along;
    check.point_position(at, 1);
    work.line_point(through, 1);
    work.line_direction(along, 1);
    const double length = std::hypot(along.x, along.y);
    if (!(length > 0.0) || !(std::fabs((at.x - through.x) * along.y - (at.y - through.y) * along.x) < lin * length) ||
        !check.dimension_satisfied(second.geometry_b, second.data, static_cast<int>(second.help_point_flags),
                                   second.a_first, 1))
      return 0;
    return result;
  };
  if (solution != ZRV_HALF_SPACE_LEFT && solution != ZRV_HALF_SPACE_RIGHT) {
    // No side asked (0: the point lay on its partners' line when the choice was read): the
    // placement's own rule, the shorter of the two moves.
    ZRV2_transform_2d placed;
    ZRV2_vector_2d at;
    const int result = place(solution, placed, at);
    if (result != 0) out = placed;
    return result;
  }
  // A side asked: the point keeps the side of the line from the pair's first partner through its
  // second that it was drawn on (the chirality of the triangle it makes with them). The bisector
  // crosses that line at the partners' midpoint, and the third constraint cuts the bisector at two
  // positions: on either side of the crossing, or both on one side. The two positions are placed
  // and the one on the asked side taken; where the side does not tell them apart (both or neither
  // on it) the one nearer the present position is.
  ZRV2_geometry* const qa = geometry_of(far_node(ordered[0]));
  ZRV2_geometry* const qb = geometry_of(far_node(ordered[1]));
  if (qa == nullptr || qb == nullptr) return 0;
  ZRV2_vector_2d pa, pb;
  qa->point_position(pa, 1);
  qb->point_position(pb, 1);
  const double apart = std::hypot(pb.x - pa.x, pb.y - pa.y);
  if (!(apart > lin)) return 0;
  const ZRV2_vector_2d ab((pb.x - pa.x) / apart, (pb.y - pa.y) / apart);
  // ZRV_HALF_SPACE_RIGHT for a position right of the line a -> b, LEFT for left, 0 on it.
  auto side_of = [&](const ZRV2_vector_2d& at) {
    const double offset = (at.x - pa.x) * ab.y - (at.y - pa.y) * ab.x;
    return offset > lin ? ZRV_HALF_SPACE_RIGHT : offset < -lin ? ZRV_HALF_SPACE_LEFT : 0;
  };
  ZRV2_transform_2d placed[2];
  ZRV2_vector_2d at[2];
  int result[2] = {0, 0};
  bool on_side[2] = {false, false};
  double move[2] = {0.0, 0.0};
  for (int i = 0; i < 2; ++i) {
    result[i] = place(i + 1, placed[i], at[i]);
    on_side[i] = result[i] != 0 && side_of(at[i]) == solution;
    move[i] = std::hypot(at[i].x - start.x, at[i].y - start.y);
  }
  if (result[0] == 0 && result[1] == 0) return 0;
  int pick;
  if (on_side[0] != on_side[1]) pick = on_side[0] ? 0 : 1;
  else if (result[0] == 0 || result[1] == 0) pick = result[0] != 0 ? 0 : 1;
  else pick = move[1] < move[0] ? 1 : 0;
  out = placed[pick];
  return result[pick];
}

// The recorded code places three points, two points and a line, a point and two lines, three lines,
// and two contacts (points or lines) with the centre at a distance from a point or a line; circle
// partners and side changes still pending are placed by the nearest-circle fit.
// A help point bound by a parameter value, on the circle or on a curve the circle meets, is placed with
// the one other record by zrv2_resolve_circle_by_parameter_value.
int zrv2_resolve_circle_by_three_links(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3,
                                       int solution, int follow, ZRV2_transform_2d& out, ZRV2_g_node* star_set) {
  ZRV2_geometry* const cg = geometry_of(circle);
  if (cg == nullptr || l1 == nullptr || l2 == nullptr || l3 == nullptr) return 0;
  if (cg->kind() != CIRCLE && cg->kind() != FIXED_RADIUS_CIRCLE) return 0;
  ZRV2_h_node* const links[3] = {l1, l2, l3};
  ZRV2_d_node* d[3];
  ZRV2_geometry* far[3];
  int ref[3];
  for (int i = 0; i < 3; ++i) {
    d[i] = constraint_of(links[i]);
    far[i] = geometry_of(far_node(links[i]));
    if (d[i] == nullptr || far[i] == nullptr) return 0;
    ref[i] = far[i]->reference_kind();
  }
  // 1. A help point of a PARAMETER_VALUE on link 3 belongs to link 1's or link 2's constraint.
  if (d[2]->kind == PARAMETER_VALUE) {
    ZRV2_g_node* const owner = d[2]->first_end_node();
    ZRV2_p_node* const help = owner != nullptr ? zrv2_find_p_node(owner, d[2]) : nullptr;
    if (help == nullptr) return 0;
    ZRV2_v_node* const carrier = help->constraint();
    if (carrier == d[0]) return zrv2_resolve_circle_by_parameter_value(circle, l1, l2, solution, out);
    if (carrier == d[1]) return zrv2_resolve_circle_by_parameter_value(circle, l2, l1, solution, out);
    return 0;
  }
  // 2. Midpoint stars.
  for (int i = 0; i < 3; ++i)
    if (d[i]->kind == MIDSTAR_END)
      return zrv2_resolve_circle_by_midpoint_end(circle, l1, l2, l3, solution, follow, 0, out);
  for (int i = 0; i < 3; ++i)
    if (d[i]->kind == MIDSTAR_CEN) return zrv2_resolve_circle_by_midpoint_centre(circle, l1, l2, l3, solution, out);
  // 3. A frame-like far geometry with a partner that is not point-like goes to the numerical fallback.
  int frames = 0;
  int non_points = 0;
  for (int i = 0; i < 3; ++i) {
    frames += ref[i] == 3 ? 1 : 0;
    non_points += ref[i] != 0 ? 1 : 0;
  }
  if (frames > 0 && non_points > 1) return zrv2_resolve_by_local_subdiagram(circle, l1, l2, l3, follow);
  bool centre[3];
  ZRV2_resolve_record r[3] = {{cg, far[0], nullptr}, {cg, far[1], nullptr}, {cg, far[2], nullptr}};
  auto place = [&]() -> int {
    int key = 0;
    for (int i = 0; i < 3; ++i) {
      centre[i] = acts_on_centre(circle, links[i], star_set);
      if (frames > 0) {
        if (ref[i] == 3) key = 64 + i;
      } else {
        if (ref[i] == 1) key += 4 >> i;
        if (centre[i]) key += 8 << i;
      }
    }
    // A centre link's record holds its target value, the distance the centre keeps from the partner;
    // a curve link's record holds the dimension's own value, the distance of the partner from the
    // circle's curve (0 for a point on the circle), which is what the fits read, with the sense of the
    // constraint. An equality-group member on the curve still needs its target value to be readable.
    for (int i = 0; i < 3; ++i) {
      r[i] = ZRV2_resolve_record(cg, far[i], nullptr);
      if (centre[i]) {
        if (zrv2_dimension_side_record(links[i], &r[i], 1) == 0) return 0;
      } else {
        int measured = 0;
        double target = 0.0;
        if (zrv2_is_equal_distance_member(d[i]) && d[i]->target_value(&measured, &target) == 0) return 0;
        zrv2_dimension_side_record(links[i], &r[i], 0);
        ZRV2_dimension_data* const data = d[i]->dimension_data();
        r[i].value = data != nullptr ? data->value(cg->context) : 0.0;
      }
      r[i].geometry_a = cg;
      r[i].geometry_b = far[i];
    }
    int result = 0;
    if (key >= 0 && key <= 7) {
      const int lines = (ref[0] == 1) + (ref[1] == 1) + (ref[2] == 1);
      // Points first.
      int order[3] = {0, 1, 2};
      std::stable_sort(order, order + 3, [&](int x, int y) { return ref[x] < ref[y]; });
      ZRV2_resolve_record& a = r[order[0]];
      ZRV2_resolve_record& b = r[order[1]];
      ZRV2_resolve_record& c = r[order[2]];
      int code = solution;
      if (lines == 1) {
        // The two points' coincident senses order the roots as the code was recorded.
        ZRV2_resolve_record sa = a, sb = b;
        if (zrv2_take_coincident_sense(d[order[0]], d[order[1]], &sa, &sb) != 0 && (code & 3) != 0) code ^= 3;
      }
      result = place_circle_by_code(cg, a, b, c, lines, code, out);
      // The nearest-circle fit stands in where the closed form has no circle, or where the circle it
      // builds does not hold the three values (signs the records do not tell).
      if (result == 0) {
        if (lines == 0) result = zrv2_circle_fit_ppp(a, b, c, out);
        else if (lines == 1) result = zrv2_circle_fit_ppl(a, b, c, out);
        else if (lines == 2) result = zrv2_circle_fit_pll(a, b, c, out);
        else result = zrv2_circle_fit_lll(a, b, c, out);
      }
    }
    const int centre_links = centre[0] + centre[1] + centre[2];
    if (frames == 0 && centre_links == 1) {
      // Two curve links (points first), the centre link last.
      int curve[2];
      int n = 0;
      int c = 0;
      for (int i = 0; i < 3; ++i) {
        if (centre[i]) c = i;
        else curve[n++] = i;
      }
      if (ref[curve[0]] > ref[curve[1]]) std::swap(curve[0], curve[1]);
      // Two points on the circle, a point and a line, or two lines, and its centre at a distance from a
      // point or a line: the position the code (or, two lines with a centre line, the lines' sides)
      // names; the nearest-circle fit for circle partners and where the code places none.
      const int centre_kind = far[c]->kind();
      const int first_kind = far[curve[0]]->kind();
      const int second_kind = far[curve[1]]->kind();
      const bool curves_by_point =
          (first_kind == POINT || first_kind == LINE) && (second_kind == POINT || second_kind == LINE);
      if ((centre_kind == POINT || centre_kind == LINE) && curves_by_point)
        result = place_circle_with_centre_by_code(cg, r[curve[0]], r[curve[1]], r[c], solution, out);
      if (result == 0) result = zrv2_circle_fit_curves_centre(r[curve[0]], r[curve[1]], r[c], out);
    }
    if (frames == 0 && centre_links == 2) {
      // The centre from the two centre links, then the radius fitted to the curve link.
      int pair[2];
      int n = 0;
      int curve = 0;
      for (int i = 0; i < 3; ++i) {
        if (centre[i]) pair[n++] = i;
        else curve = i;
      }
      ZRV2_transform_2d centre_motion;
      const int placed =
          zrv2_resolve_by_two_links(links[pair[0]], links[pair[1]], solution, follow, 0, centre_motion, star_set);
      if (placed != 0) {
        ZRV2_copy_geometry copy(*cg);
        copy.apply_transform(centre_motion, 0);
        ZRV2_resolve_record fit = r[curve];
        fit.geometry_a = &copy;
        ZRV2_transform_2d resize;
        if (zrv2_resize_for_distance(&copy, &fit, resize) != 0) {
          out = centre_motion;
          resize.compose_into(out, zrv2_angular_resolution(cg->context), ZRV2_manager_globals::kRelativeTolerance);
          result = placed;
        }
      }
    }
    if (key >= 64 && key <= 66 && centre_links == 0) {
      // Two points and a curve: the curve link last.
      const int c = key - 64;
      result = ZRV2_resolve_record::place_circle_by_points_and_curve(r[(c + 1) % 3], r[(c + 2) % 3], r[c], out);
    }
    return result;
  };
  // Not placed: the inverted circle takes the other tangency sides, once.
  int result = 0;
  bool inverted = false;
  const ZRV2_transform_2d start = out;
  for (int pass = 0; pass < 2; ++pass) {
    out = start;
    result = place();
    if (result != 0 || pass != 0 || zrv2_invert_circle_if_allowed(circle) == 0) break;
    inverted = true;
  }
  for (ZRV2_d_node* x : d) x->settle_alignment_mark();
  // The placement is checked on copies of the links' own geometries moved by it.
  zrv2_circle_link_check checks[3];
  for (int i = 0; i < 3; ++i)
    checks[i] = {links[i], far[i], r[i].data, static_cast<int>(r[i].help_point_flags), r[i].a_first, centre[i]};
  if (result != 0 && !zrv2_circle_placement_holds(circle, checks, 3, out, star_set)) result = 0;
  // A refused placement changes nothing: an inverted circle goes back uninverted.
  if (inverted && result == 0) zrv2_invert_circle_if_allowed(circle);
  if (result == 0) return 0;
  for (int i = 0; i < 3; ++i) result = std::min(result, d[i]->variable_state());
  return result;
}

int zrv2_has_settled_centre(ZRV2_g_node* node) {
  if (node == nullptr || node->kind() == LINE) return 0;
  // A point is its own centre.
  ZRV2_g_node* const centre = node->find_centre_point(1);
  return centre != nullptr && centre->is_settled() != 0 ? 1 : 0;
}

namespace {

bool shared_coincidence(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_v_node* const shared = zrv2_find_shared_constraint_partner(a, b, 1);
  const ZRV2_d_node* const d = shared != nullptr ? shared->as_d_node() : nullptr;
  return d != nullptr && d->kind == COINCIDENT;
}

}  // namespace

int zrv2_ellipse_concentric_chirality(ZRV2_g_node* ellipse, ZRV2_g_node* fc, ZRV2_g_node* d, ZRV2_g_node* a) {
  if (ellipse == nullptr || d == nullptr || a == nullptr) return 0;
  const bool a_along_axis = a->kind() == LINE && (ellipse->same_direction_class(a) != 0 ||
                                                  ellipse->opposite_direction_class(a) != 0);
  // A settled centre away from an axis line of the turned ellipse is not reached along an axis.
  if (zrv2_has_settled_centre(d) != 0 && !a_along_axis) return 0;
  if (d->kind() == LINE) return ellipse->opposite_direction_class(d) != 0 ? 1 : 0;
  if (d->kind() != POINT && d->kind() != CIRCLE && d->kind() != FIXED_RADIUS_CIRCLE) return 0;
  // The angle's line runs through the concentric centre and through the distance's point (a
  // circle's centre): the distance is measured along that axis.
  if (!shared_coincidence(a, fc)) return 0;
  ZRV2_g_node* const point = d->kind() == POINT ? d : d->find_centre_point(0);
  if (point == nullptr) return 0;
  return shared_coincidence(a, point) ? 1 : 0;
}

// An ellipse held by one CONCENTRIC, one ANGLE and one DISTANCE: turned by the angle about its
// centre, moved onto the concentric partner's centre, and resized about that centre until the
// distance holds: by one axis radius when the distance is measured along an axis of the turned
// ellipse (zrv2_ellipse_concentric_chirality), else uniformly. Any other combination of three
// links: 0.
int zrv2_resolve_ellipse_by_three_links(ZRV2_g_node* ellipse, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3,
                                        ZRV2_transform_2d& out) {
  ZRV2_geometry* const eg = geometry_of(ellipse);
  if (eg == nullptr || eg->kind() != ELLIPSE || l1 == nullptr || l2 == nullptr || l3 == nullptr) return 0;
  ZRV2_h_node* by_class[3] = {nullptr, nullptr, nullptr};  // distance, angle, concentric
  for (ZRV2_h_node* link : {l1, l2, l3}) {
    const int cls = zrv2_classify_link(link);
    const int slot = cls == kClassDistance ? 0 : cls == kClassAngle ? 1 : cls == kClassConcentric ? 2 : -1;
    if (slot < 0 || by_class[slot] != nullptr) return 0;
    by_class[slot] = link;
  }
  ZRV2_resolve_record r[3] = {{eg, nullptr, nullptr}, {eg, nullptr, nullptr}, {eg, nullptr, nullptr}};
  for (int i = 0; i < 3; ++i) {
    ZRV2_d_node* const d = constraint_of(by_class[i]);
    ZRV2_geometry* const far = geometry_of(far_node(by_class[i]));
    if (d == nullptr || far == nullptr) return 0;
    int kind = 0;
    double target = 0.0;
    if (i < 2 && d->target_value(&kind, &target) == 0) return 0;
    r[i].geometry_b = far;
    r[i].data = d->dimension_data();
    r[i].a_first = zrv2_link_a_first(by_class[i]);
    r[i].help_point_flags = static_cast<std::uint32_t>(zrv2_d_node_sense(d, 2));
    r[i].value = target;
  }
  const bool along_axis = zrv2_ellipse_concentric_chirality(ellipse, far_node(by_class[2]), far_node(by_class[0]),
                                                            far_node(by_class[1])) != 0;
  const int result = along_axis ? r[2].place_rotated_concentric_ellipse_axis_by_distance(r[0], r[1], out)
                                : r[2].place_rotated_concentric_ellipse_by_distance(r[0], r[1], out);
  if (result == 0) return 0;
  int state = result;
  for (ZRV2_h_node* link : by_class) state = std::min(state, constraint_of(link)->variable_state());
  return state;
}
int zrv2_resolve_point_by_two_midpoint_stars(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_h_node* l4,
                                             ZRV2_transform_2d& out) {
  ZRV2_h_node* const links[4] = {l1, l2, l3, l4};
  for (ZRV2_h_node* link : links)
    if (link == nullptr || constraint_of(link) == nullptr) return 0;
  ZRV2_h_node* pairs[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!zrv2_match_star_spokes(links, pairs)) return 0;
  ZRV2_g_node* const moved = l1->owner_node();
  ZRV2_geometry* const g = geometry_of(moved);
  if (g == nullptr) return 0;
  const int w = moved->solution_choice;
  int result = zrv2_place_on_two_symmetry_axes(g, geometry_of(far_node(pairs[0])), geometry_of(far_node(pairs[1])),
                                               w & 0xF, geometry_of(far_node(pairs[2])),
                                               geometry_of(far_node(pairs[3])), (w >> 4) & 0xF, out);
  if (result == 0) return 0;
  for (ZRV2_h_node* link : links) result = std::min(result, constraint_of(link)->variable_state());
  return result;
}
int zrv2_resolved_set_place_three(int state, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int solution,
                                  int choice, ZRV2_g_node* reference_circle, ZRV2_transform_2d& out) {
  return zrv2_resolve_links_3(state, l1, l2, l3, solution, choice, reference_circle, out);
}

namespace {

// Centre flags of the three-link circle keys, above every reference pair key.
constexpr int kCentreByQ = 529;   // midpoint-centre key: link q positions the centre
constexpr int kCentreByT = 1058;  // link t positions the centre
constexpr int kCentreByP = 1058;  // midpoint-end key: link p positions the centre
constexpr int kCentreByR = 2116;  // link r positions the centre

int state_of(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr ? d->variable_state() : 0;
}

// A link reaches the circle's centre: its owner is outside the circle's positive class, or it acts
// on the centre.
bool reaches_centre(ZRV2_g_node* circle, ZRV2_h_node* link) {
  return !zrv2_walk::same_identity_class(link->owner_node(), circle) || link->acts_on_circle_centre() != 0;
}

// A record on `a` toward the link's far geometry (or `b` when given): the target value on a centre
// link, the dimension value otherwise. 0 when a needed target value cannot be read.
bool link_record(ZRV2_resolve_record& r, ZRV2_h_node* link, ZRV2_geometry* a, bool target, ZRV2_geometry* b) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_geometry* const far = b != nullptr ? b : geometry_of(far_node(link));
  if (d == nullptr || far == nullptr) return false;
  ZRV2_dimension_data* const data = d->dimension_data();
  double value = data != nullptr ? data->cached_value() : 0.0;
  if (target) {
    int kind = 0;
    if (d->target_value(&kind, &value) == 0) return false;
  }
  zrv2_dimension_side_record_init(&r, a, far, data, zrv2_link_a_first(link), zrv2_d_node_sense(d, 2), value);
  return true;
}

std::unique_ptr<ZRV2_line> axis_line(ZRV2_geometry* like) {
  return ZRV2_line::construct_from_point_direction(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0),
                                                   like->solve_state, like->context);
}

bool star_axis_of(ZRV2_d_node* spoke, ZRV2_line* line) {
  ZRV2_geometry* const e1 = geometry_of(spoke->get_star_first_end());
  ZRV2_geometry* const e2 = geometry_of(spoke->get_star_second_end());
  if (e1 == nullptr || e2 == nullptr) return false;
  ZRV2_dimension_data* const data = spoke->dimension_data();
  return e1->symmetry_axis_with(e2, data != nullptr ? data->alignment_attribute(2) : 0, line);
}

// The centre placed by `place` into a fresh transform, then the radius fitted to `fit`'s link.
int centre_then_radius(ZRV2_g_node* circle, int placed, ZRV2_transform_2d& centre_motion, ZRV2_h_node* fit,
                       ZRV2_transform_2d& out) {
  if (placed == 0) return 0;
  ZRV2_geometry* const c = geometry_of(circle);
  ZRV2_copy_geometry copy(*c);
  copy.apply_transform(centre_motion, 0);
  out = centre_motion;
  ZRV2_resolve_record r(&copy, nullptr, nullptr);
  if (!link_record(r, fit, &copy, false, nullptr)) return 0;
  ZRV2_transform_2d resize;
  if (zrv2_resize_for_distance(&copy, &r, resize) == 0) return 0;
  resize.compose_into(out, zrv2_angular_resolution(c->context), ZRV2_manager_globals::kRelativeTolerance);
  return placed;
}

}  // namespace

int zrv2_resolve_circle_by_midpoint_centre(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3,
                                           int solution, ZRV2_transform_2d& out) {
  ZRV2_geometry* const c = geometry_of(circle);
  ZRV2_h_node* const links[3] = {l1, l2, l3};
  int si = -1;
  for (int i = 0; i < 3; ++i) {
    if (constraint_of(links[i]) == nullptr) return 0;
    if (si < 0 && constraint_of(links[i])->kind == MIDSTAR_CEN) si = i;
  }
  if (c == nullptr || si < 0) return 0;
  ZRV2_h_node* const s = links[si];
  ZRV2_h_node* const q = links[si == 0 ? 1 : 0];
  ZRV2_h_node* const t = links[si == 2 ? 1 : 2];
  if (is_midstar_spoke(constraint_of(q)) || is_midstar_spoke(constraint_of(t))) return 0;
  ZRV2_geometry* const fq = geometry_of(far_node(q));
  ZRV2_geometry* const ft = geometry_of(far_node(t));
  if (fq == nullptr || ft == nullptr) return 0;
  const bool qc = reaches_centre(circle, q);
  const bool tc = reaches_centre(circle, t);
  const int key =
      reference_pair_key(fq->reference_kind(), ft->reference_kind()) + (qc ? kCentreByQ : 0) + (tc ? kCentreByT : 0);
  ZRV2_copy_geometry copy(*c);
  ZRV2_resolve_record rq(&copy, fq, nullptr);
  ZRV2_resolve_record rt(&copy, ft, nullptr);
  if (!link_record(rq, q, &copy, qc, nullptr) || !link_record(rt, t, &copy, tc, nullptr)) return 0;
  std::unique_ptr<ZRV2_line> axis = axis_line(c);
  if (!star_axis_of(constraint_of(s), axis.get())) return 0;
  ZRV2_resolve_record h(&copy, axis.get(), nullptr);
  zrv2_dimension_side_record_init(&h, &copy, axis.get(), nullptr, 1, 0, 0.0);
  int result = 0;
  switch (key) {
    case reference_pair_key(kReferencePointLike, kReferencePointLike):
      result = zrv2_circle_fit_pp_centre(rq, rt, h, out);
      break;
    case reference_pair_key(kReferencePointLike, kReferenceLineLike):
    case reference_pair_key(kReferenceLineLike, kReferenceLineLike):
      result = zrv2_circle_fit_curves_centre(rq, rt, h, out);
      break;
    case reference_pair_key(kReferenceLineLike, kReferencePointLike):
      result = zrv2_circle_fit_curves_centre(rt, rq, h, out);
      break;
    case kCentreByQ + reference_pair_key(kReferencePointLike, kReferencePointLike):
    case kCentreByQ + reference_pair_key(kReferencePointLike, kReferenceLineLike):
    case kCentreByQ + reference_pair_key(kReferenceLineLike, kReferencePointLike):
    case kCentreByQ + reference_pair_key(kReferenceLineLike, kReferenceLineLike): {
      ZRV2_transform_2d m;
      result = centre_then_radius(circle, zrv2_resolve_midpoint_with_link(s, q, solution, 0, m), m, t, out);
      break;
    }
    case kCentreByT + reference_pair_key(kReferencePointLike, kReferencePointLike):
    case kCentreByT + reference_pair_key(kReferencePointLike, kReferenceLineLike):
    case kCentreByT + reference_pair_key(kReferenceLineLike, kReferencePointLike):
    case kCentreByT + reference_pair_key(kReferenceLineLike, kReferenceLineLike): {
      ZRV2_transform_2d m;
      result = centre_then_radius(circle, zrv2_resolve_midpoint_with_link(s, t, solution, 0, m), m, q, out);
      break;
    }
    default:
      result = 0;
      break;
  }
  return std::min({result, state_of(s), state_of(q), state_of(t)});
}

int zrv2_resolve_circle_by_midpoint_end(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3,
                                        int solution, int follow, int mode, ZRV2_transform_2d& out) {
  ZRV2_geometry* const c = geometry_of(circle);
  if (c == nullptr || constraint_of(l1) == nullptr || constraint_of(l2) == nullptr || constraint_of(l3) == nullptr)
    return 0;
  ZRV2_h_node* e = l1;
  if (constraint_of(l2)->kind == MIDSTAR_END) e = l2;
  else if (constraint_of(l3)->kind == MIDSTAR_END) e = l3;
  ZRV2_h_node* const p = e == l1 ? l2 : l1;
  ZRV2_h_node* const r = e == l3 ? l2 : l3;
  ZRV2_d_node* const de = constraint_of(e);
  if (de->kind != MIDSTAR_END || is_midstar_spoke(constraint_of(p)) || is_midstar_spoke(constraint_of(r))) return 0;
  int kind = 0;
  double ev = 0.0;
  if (de->target_value(&kind, &ev) == 0) return 0;
  ZRV2_geometry* const fp = geometry_of(far_node(p));
  ZRV2_geometry* const fr = geometry_of(far_node(r));
  ZRV2_geometry* const centre = geometry_of(de->star_end_forward());
  if (fp == nullptr || fr == nullptr || centre == nullptr) return 0;
  ZRV2_copy_geometry copy(*c);
  if (follow != 0 && mode == 0) {
    ZRV2_transform_2d prior;
    ZRV2_geometry* const other_end = geometry_of(e->star_partner());
    if (other_end != nullptr) {
      zrv2_midstar_prior_motion(0, c, centre, other_end, prior);
      copy.apply_transform(prior, 0);
      prior.compose_into(out, zrv2_angular_resolution(c->context), ZRV2_manager_globals::kRelativeTolerance);
    }
  }
  const bool pc = reaches_centre(circle, p);
  const bool rc = reaches_centre(circle, r);
  ZRV2_resolve_record re(&copy, centre, de->dimension_data());
  zrv2_dimension_side_record_init(&re, &copy, centre, de->dimension_data(), zrv2_link_a_first(e),
                                  zrv2_d_node_sense(de, 2), ev);
  if (de->dimension_data() != nullptr) de->dimension_data()->set_alignment_attribute(zrv2_midstar_alignment(de), 1, 2);
  ZRV2_resolve_record rp(&copy, fp, nullptr);
  ZRV2_resolve_record rr(&copy, fr, nullptr);
  if (!link_record(rp, p, &copy, pc, nullptr) || !link_record(rr, r, &copy, rc, nullptr)) return 0;
  const int key =
      reference_pair_key(fp->reference_kind(), fr->reference_kind()) + (pc ? kCentreByP : 0) + (rc ? kCentreByR : 0);
  int result = 0;
  switch (key) {
    case reference_pair_key(kReferencePointLike, kReferencePointLike):
      result = zrv2_circle_fit_pp_centre(rp, rr, re, out);
      break;
    case reference_pair_key(kReferencePointLike, kReferenceLineLike):
    case reference_pair_key(kReferenceLineLike, kReferenceLineLike):
      result = zrv2_circle_fit_curves_centre(rp, rr, re, out);
      break;
    case reference_pair_key(kReferenceLineLike, kReferencePointLike):
      result = zrv2_circle_fit_curves_centre(rr, rp, re, out);
      break;
    case kCentreByP + reference_pair_key(kReferencePointLike, kReferencePointLike):
    case kCentreByP + reference_pair_key(kReferencePointLike, kReferenceLineLike):
    case kCentreByP + reference_pair_key(kReferenceLineLike, kReferencePointLike):
    case kCentreByP + reference_pair_key(kReferenceLineLike, kReferenceLineLike): {
      ZRV2_transform_2d m;
      result = centre_then_radius(circle, zrv2_resolve_midpoint_end_with_link(e, p, solution, follow, 0, m), m, r, out);
      break;
    }
    case kCentreByR + reference_pair_key(kReferencePointLike, kReferencePointLike):
    case kCentreByR + reference_pair_key(kReferencePointLike, kReferenceLineLike):
    case kCentreByR + reference_pair_key(kReferenceLineLike, kReferencePointLike):
    case kCentreByR + reference_pair_key(kReferenceLineLike, kReferenceLineLike): {
      ZRV2_transform_2d m;
      result = centre_then_radius(circle, zrv2_resolve_midpoint_end_with_link(e, r, solution, follow, 0, m), m, p, out);
      break;
    }
    default:
      result = 0;
      break;
  }
  return std::min({result, state_of(e), state_of(p), state_of(r)});
}

// The recorded code is not read: it names a place of the rigid two-record placement, which takes a
// rim record's value as the centre's distance; with the radius free the place nearest the current
// centre is taken instead.
int zrv2_resolve_circle_by_parameter_value(ZRV2_g_node* circle, ZRV2_h_node* l1, ZRV2_h_node* l2, int /*solution*/,
                                           ZRV2_transform_2d& out) {
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  ZRV2_geometry* const c = geometry_of(circle);
  ZRV2_geometry* const far1 = geometry_of(far_node(l1));
  if (c == nullptr || far1 == nullptr || d1 == nullptr || d2 == nullptr) return 0;
  // The constraint with the help point: its dimension value, its partner and its sense.
  ZRV2_resolve_record held(c, far1, d1->dimension_data());
  if (!link_record(held, l1, c, false, nullptr)) return 0;
  int result = 0;
  if (d2->kind == MIDSTAR_CEN) {
    // The centre lies on the symmetry axis of the star's two ends.
    const std::unique_ptr<ZRV2_line> axis = axis_line(c);
    if (axis == nullptr || !star_axis_of(d2, axis.get())) return 0;
    ZRV2_resolve_record on_axis(c, axis.get(), nullptr);
    zrv2_dimension_side_record_init(&on_axis, c, axis.get(), nullptr, 1, 0, 0.0);
    result = zrv2_place_circle_parameter_value(held, on_axis, 1, out);
  } else {
    // A link on the centre (a midpoint end is one: the circle's centre is the star's end) gives the
    // centre's distance by its target value; a link on the rim gives its dimension value and sense,
    // measured with the radius still free.
    const bool midpoint_end = d2->kind == MIDSTAR_END;
    const bool on_centre = midpoint_end || reaches_centre(circle, l2);
    ZRV2_geometry* const far2 = geometry_of(midpoint_end ? d2->star_end_forward() : far_node(l2));
    if (far2 == nullptr) return 0;
    ZRV2_resolve_record second(c, far2, d2->dimension_data());
    if (!link_record(second, l2, c, on_centre, far2)) return 0;
    result = zrv2_place_circle_parameter_value(held, second, on_centre ? 1 : 0, out);
  }
  return std::min({result, state_of(l1), state_of(l2)});
}

int zrv2_resolve_by_local_subdiagram(ZRV2_g_node* node, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int follow) {
  if (node == nullptr) return 0;
  ZRV2_h_node* const links[3] = {l1, l2, l3};
  bool activated[3] = {false, false, false};
  for (int i = 0; i < 3; ++i) {
    if (links[i] != nullptr && !links[i]->is_active()) {
      links[i]->activate();
      activated[i] = true;
    }
  }
  int code = 0;
  {
    ZRV2_local_subdiagram local(node, 0, node->context, node->global_data, 0, 1);
    local.collect_nodes();
    if (local.primary_count() > 0) {
      local.compute_size();
      code = local.compute(0, follow, 0, 1);
    }
  }
  for (int i = 0; i < 3; ++i)
    if (activated[i]) links[i]->deactivate();
  return code == 2 ? 1 : (code == 3 ? 2 : 0);
}
