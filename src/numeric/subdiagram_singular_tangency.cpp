// The coincidence factory of the subdiagram: singular tangencies (a point on two tangent geometries).
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/containers/flag.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/queries/help_point_placement.h"
#include "graph/geometry_predicates.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "numeric/singular_tangency.h"
#include "numeric/singular_tangent_rows.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/subdiagram_row_support.h"
#include "numeric/star_spoke_images.h"
#include "manager/auto_flag.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_subdiagram_rows;

namespace {

constexpr std::uint32_t kRefusingFlags = 32u | 64u | 128u;  // constraint flags that keep a tangency out
constexpr double kNearFraction = 0.05;                      // of the box size: help points that agree
constexpr double kCircleAgreement = 0.9;                    // cosine between P and the touch point

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::same_identity_class;

using zrv2_node_reads::is_circle;
// PARAMETRIC, SPLINE, CONIC, OFFSET_PARAMETRIC and OFFSET_ELLIPSE: curves other than the ellipse.
bool is_free_curve(ZRV2_g_node* g) {
  const int k = kind_or_none(g);
  return k == kGKindParametric || k == kGKindSpline || k == kGKindConic || k == kGKindOffsetParametric ||
         k == kGKindOffsetEllipse;
}
using zrv2_node_reads::geometry_of;
using zrv2_node_reads::is_ellipse;
using zrv2_node_reads::is_line;
ZRV2_dimension_data* data_of(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr ? d->dimension_data() : nullptr;
}
bool both_inactive(const ZRV2_h_node* link) { return link != nullptr && zrv2_walk::both_links_inactive(link); }

// The position of the constraint's help point on `on` (against `other`): the stored one, else the
// curve point at the parameter the constraint touches there; the reference point of a geometry
// without parameters. False when no position can be had.
bool help_position(ZRV2_h_node* link, ZRV2_g_node* on, ZRV2_g_node* other, ZRV2_vector_2d& out) {
  ZRV2_geometry* const g = geometry_of(on);
  ZRV2_dimension_data* const data = data_of(link);
  if (g == nullptr || data == nullptr) return false;
  if (zrv2_is_curve_node(on) == 0) {
    zrv2_dimension_point_position(out, g, data);
    return true;
  }
  double t = 0.0;
  if (zrv2_checked_help_parameter(t, g, data, geometry_of(other)) == 0) return false;
  g->evaluate(t, &out, nullptr, nullptr, 1, 0);
  return true;
}

using zrv2_vec::distance;

ZRV2_singular_tangency exchanged(const ZRV2_singular_tangency& r) {
  ZRV2_singular_tangency x = r;
  x.first = r.second;
  x.second = r.first;
  x.first_coincidence = r.second_coincidence;
  x.second_coincidence = r.first_coincidence;
  x.tangency = r.tangency != nullptr ? r.tangency->partner : nullptr;
  return x;
}

// A a circle: the tangency's touch point on A lies on P's side of the centre, and the second
// coincidence and the tangency touch B at one parameter.
bool circle_test(const ZRV2_singular_tangency& r) {
  ZRV2_geometry* const circle = geometry_of(r.first);
  ZRV2_geometry* const point = geometry_of(r.point);
  ZRV2_geometry* const curve = geometry_of(r.second);
  if (circle == nullptr || point == nullptr || curve == nullptr || curve->solve_state == nullptr) return false;
  ZRV2_vector_2d h, c, p;
  if (!help_position(r.tangency, r.first, r.second, h)) return false;
  circle->reference_point(c, 1);
  point->reference_point(p, 1);
  const double lu = distance(p, c), lv = distance(h, c);
  if (!(lu > 0.0) || !(lv > 0.0)) return false;
  const double cosine = ((p.x - c.x) * (h.x - c.x) + (p.y - c.y) * (h.y - c.y)) / (lu * lv);
  if (!(cosine > kCircleAgreement)) return false;
  ZRV2_scoped_phase phase(0, curve->solve_state, 1);
  double t1 = 0.0, t2 = 0.0;
  if (zrv2_checked_help_parameter(t1, curve, data_of(r.second_coincidence), point) == 0) return false;
  if (zrv2_checked_help_parameter(t2, curve, data_of(r.tangency), circle) == 0) return false;
  return curve->parameters_coincide(t1, t2);
}

// A a line, B a curve: the second coincidence and the tangency touch B at one place.
bool line_test(const ZRV2_singular_tangency& r) {
  ZRV2_vector_2d a, b;
  if (!help_position(r.second_coincidence, r.second, r.point, a)) return false;
  if (!help_position(r.tangency != nullptr ? r.tangency->partner : nullptr, r.second, r.first, b)) return false;
  const double box = r.subdiagram->box_size > 0.0 ? r.subdiagram->box_size : 1.0;
  return distance(a, b) / box < kNearFraction;
}

// Both curves: each coincidence's touch point lies near the tangency's touch point on its curve.
bool curve_test(const ZRV2_singular_tangency& r) {
  ZRV2_vector_2d pa, pb, ta, tb;
  if (!help_position(r.first_coincidence, r.first, r.point, pa)) return false;
  if (!help_position(r.second_coincidence, r.second, r.point, pb)) return false;
  if (!help_position(r.tangency, r.first, r.second, ta)) return false;
  if (!help_position(r.tangency != nullptr ? r.tangency->partner : nullptr, r.second, r.first, tb)) return false;
  const double box = r.subdiagram->box_size > 0.0 ? r.subdiagram->box_size : 1.0;
  return distance(ta, pa) / box < kNearFraction && distance(tb, pb) / box < kNearFraction;
}

// The equal-parameter groups of the help-point p_nodes on B agree: the touch points are one.
bool same_parameter_group(const ZRV2_singular_tangency& r) {
  ZRV2_p_node* const p1 = zrv2_find_p_node(r.second, constraint_of(r.second_coincidence));
  ZRV2_p_node* const p2 = zrv2_find_p_node(r.second, constraint_of(r.tangency));
  if (p1 == nullptr || p2 == nullptr) return false;
  ZRV2_equal_para* const g1 = zrv2_find_equal_para_group(r.second, r.point, p1, 0);
  ZRV2_equal_para* const g2 = zrv2_find_equal_para_group(r.second, r.first, p2, 0);
  return g1 != nullptr && g1 == g2;
}

// The end link at `at`'s side of the constraint behind `link`.
ZRV2_h_node* link_at(ZRV2_h_node* link, ZRV2_g_node* at) {
  if (link == nullptr) return nullptr;
  return link->owner_node() == at ? link : link->partner;
}

// The tangency's end on the given side's geometry, or the current node when it is not of its class.
ZRV2_g_node* refined(ZRV2_g_node* current, ZRV2_g_node* candidate) {
  return candidate != nullptr && same_identity_class(candidate, current) ? candidate : current;
}

bool in_one_positive_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

// A tangency that the equal-distance search passes over: given up on both sides, or, in a group with
// a profile-loop hub, one held by flag bit 2 that stands on its system's main constraint list.
bool tangency_passed_over(ZRV2_subdiagram* subdiagram, ZRV2_h_node* tangency) {
  if (subdiagram->has_profile_loop_hub_flag() == 0) return both_inactive(tangency);
  ZRV2_d_node* const d = constraint_of(tangency);
  return d == nullptr || ((d->d_flags & ZRV2_d_node::kHeld) != 0 && zrv2_not_in_main_d_node_list(d) == 0);
}

}  // namespace

bool zrv2_singular_tangency_holds_now(const ZRV2_singular_tangency& r) {
  if (r.subdiagram == nullptr || r.first == nullptr || r.second == nullptr) return false;
  if (same_parameter_group(r)) return true;
  ZRV2_g_node* const a = r.first;
  ZRV2_g_node* const b = r.second;
  if (is_line(a)) {
    if (is_circle(b) || is_ellipse(b)) return true;
    if (is_free_curve(b)) return line_test(r);
    return false;
  }
  if (is_circle(a)) {
    if (is_line(b) || is_circle(b)) return true;
    if (is_ellipse(b) || is_free_curve(b)) return circle_test(r);
    return false;
  }
  if (is_ellipse(a) || is_free_curve(a)) {
    if (is_line(b)) return is_ellipse(a) ? true : line_test(exchanged(r));
    if (is_circle(b)) return circle_test(exchanged(r));
    if (is_ellipse(b) || is_free_curve(b)) return curve_test(r);
  }
  return false;
}

bool zrv2_match_singular_tangency(ZRV2_subdiagram* subdiagram, ZRV2_h_node* link, ZRV2_singular_tangency& out) {
  ZRV2_d_node* const coincidence = constraint_of(link);
  ZRV2_g_node* const p = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_g_node* const a = far_node(link);
  if (subdiagram == nullptr || coincidence == nullptr || p == nullptr || a == nullptr) return false;
  ZRV2_stack<ZRV2_h_node> coincidences;
  zrv2_collect_active_constraints_of_kind(p, COINCIDENT, coincidences);
  ZRV2_stack<ZRV2_h_node> tangents;
  zrv2_collect_active_constraints_of_kind(a, TANGENT, tangents);
  ZRV2_g_node* const original = a->get_original();
  if (original != nullptr && original != a) zrv2_collect_active_constraints_of_kind(original, TANGENT, tangents);
  for (std::size_t i = 0; i < coincidences.count(); ++i) {
    ZRV2_h_node* const second = coincidences.at(i);
    ZRV2_g_node* const c = far_node(second);
    if (second == link || both_inactive(second) || c == nullptr) continue;
    for (std::size_t k = 0; k < tangents.count(); ++k) {
      ZRV2_h_node* const tangency = tangents.at(k);
      ZRV2_g_node* const b = far_node(tangency);
      if (both_inactive(tangency) || !same_identity_class(c, b)) continue;
      if (b->get_split_original() == c && !both_inactive(link)) continue;
      ZRV2_singular_tangency r;
      r.subdiagram = subdiagram;
      r.point = p;
      r.first = a;
      r.second = b;
      r.first_coincidence = link;
      r.second_coincidence = second;
      r.tangency = tangency;
      if (zrv2_singular_tangency_holds_now(r)) {
        out = r;
        return true;
      }
    }
  }
  // Through equal distances: A at the group's distance from X, X tangent to G, and G at the same
  // distance from Y, with P on Y: the tangency of X with G stands for one of A with Y.
  ZRV2_stack<ZRV2_h_node> distances;
  zrv2_collect_active_constraints_of_kind(a, DISTANCE, distances);
  for (std::size_t i = 0; i < distances.count(); ++i) {
    ZRV2_h_node* const q_link = distances.at(i);
    ZRV2_d_node* const q = constraint_of(q_link);
    ZRV2_g_node* const x = far_node(q_link);
    if (both_inactive(q_link) || q == nullptr || x == nullptr || x->kind() != a->kind()) continue;
    if (!zrv2_is_equal_distance_member(q) || subdiagram->contains_d_node(q) == 0) continue;
    ZRV2_g_node* const group = q->get_equal_group_node();
    ZRV2_stack<ZRV2_h_node> x_tangents;
    zrv2_collect_active_constraints_of_kind(x, TANGENT, x_tangents);
    for (std::size_t k = 0; k < x_tangents.count(); ++k) {
      ZRV2_h_node* const tangency = x_tangents.at(k);
      ZRV2_g_node* const g = far_node(tangency);
      if (g == nullptr || tangency_passed_over(subdiagram, tangency)) continue;
      ZRV2_stack<ZRV2_h_node> g_distances;
      zrv2_collect_active_constraints_of_kind(g, DISTANCE, g_distances);
      for (std::size_t m = 0; m < g_distances.count(); ++m) {
        ZRV2_h_node* const e_link = g_distances.at(m);
        ZRV2_d_node* const e = constraint_of(e_link);
        ZRV2_g_node* const y = far_node(e_link);
        if (both_inactive(e_link) || e == nullptr || e == q || y == nullptr) continue;
        if (!zrv2_is_equal_distance_member(e) || e->get_equal_group_node() != group) continue;
        if (subdiagram->contains_d_node(e) == 0 || in_one_positive_class(y, a)) continue;
        for (std::size_t n = 0; n < coincidences.count(); ++n) {
          ZRV2_h_node* const second = coincidences.at(n);
          if (second == link || both_inactive(second) || !in_one_positive_class(far_node(second), y)) continue;
          ZRV2_singular_tangency r;
          r.subdiagram = subdiagram;
          r.point = p;
          r.first = a;
          r.second = y;
          r.first_coincidence = link;
          r.second_coincidence = second;
          r.tangency = tangency;
          if (zrv2_singular_tangency_holds_now(r)) {
            out = r;
            return true;
          }
        }
      }
    }
  }
  return false;
}

bool zrv2_line_circle_tangency_open(ZRV2_subdiagram* subdiagram, ZRV2_g_node* point, ZRV2_g_node* line,
                                    ZRV2_g_node* circle) {
  if (subdiagram == nullptr || point == nullptr || line == nullptr || circle == nullptr) return false;
  ZRV2_stack<ZRV2_h_node> at_point, at_line;
  subdiagram->collect_cluster_coincidences(point, at_point);
  subdiagram->collect_cluster_coincidences(line, at_line);
  for (std::size_t i = 0; i < at_line.count(); ++i) {
    ZRV2_g_node* const y = far_node(at_line.at(i));
    if (!is_line(y) || y->opposite_direction_class(circle) == 0) continue;
    for (std::size_t k = 0; k < at_point.count(); ++k)
      if (same_identity_class(far_node(at_point.at(k)), y)) return false;
  }
  bool has_point = false, has_circle = false, has_direction = false;
  for (const auto& record : subdiagram->secondary_records) {
    ZRV2_g_node* const g = record != nullptr ? record->g_node : nullptr;
    if (g == nullptr) continue;
    if (kind_or_none(g) == kGKindPoint && same_identity_class(g, point)) has_point = true;
    if (is_circle(g) && same_identity_class(g, circle)) has_circle = true;
    if (g->has_direction(0) != 0 && (g->same_direction_class(line) != 0 || g->opposite_direction_class(line) != 0))
      has_direction = true;
  }
  return !(has_point && has_circle && has_direction);
}

bool zrv2_circle_circle_tangency_open(ZRV2_g_node* point, ZRV2_g_node* first, ZRV2_g_node* second) {
  if (point == nullptr || first == nullptr || second == nullptr) return false;
  ZRV2_stack<ZRV2_h_node> lines;
  point->collect_constraints_of_kind(COINCIDENT, lines);
  for (std::size_t i = 0; i < lines.count(); ++i) {
    ZRV2_g_node* const line = far_node(lines.at(i));
    if (!is_line(line)) continue;
    ZRV2_stack<ZRV2_h_node> on_line;
    zrv2_collect_active_constraints_of_kind(line, COINCIDENT, on_line);
    bool reaches_first = false, reaches_second = false;
    for (std::size_t k = 0; k < on_line.count(); ++k) {
      ZRV2_g_node* const g = far_node(on_line.at(k));
      if (g == nullptr) continue;
      if (g->same_location_class(first) != 0) reaches_first = true;
      if (g->same_location_class(second) != 0) reaches_second = true;
    }
    if (reaches_first && reaches_second) return false;
  }
  return true;
}

bool zrv2_tangency_kinds_allowed(const ZRV2_singular_tangency& r) {
  ZRV2_g_node* const a = r.first;
  ZRV2_g_node* const b = r.second;
  const auto known = [](ZRV2_g_node* g) { return is_line(g) || is_circle(g) || is_ellipse(g) || is_free_curve(g); };
  if (!known(a) || !known(b)) return false;
  if (is_line(a) && is_line(b)) return false;
  if (is_line(a) && is_circle(b)) return zrv2_line_circle_tangency_open(r.subdiagram, r.point, a, b);
  if (is_circle(a) && is_line(b)) return zrv2_line_circle_tangency_open(r.subdiagram, r.point, b, a);
  if (is_circle(a) && is_circle(b)) return zrv2_circle_circle_tangency_open(r.point, a, b);
  return true;
}

bool zrv2_resolve_tangency_nodes(ZRV2_singular_tangency& r) {
  ZRV2_subdiagram* const s = r.subdiagram;
  if (s == nullptr) return false;
  r.point = s->class_representative(r.point);
  r.first = s->class_representative(r.first);
  r.second = s->class_representative(r.second);
  if (r.point == nullptr || r.first == nullptr || r.second == nullptr) return false;
  if (!s->is_coincidence_implied(&r.first_coincidence)) return false;
  if (!s->is_coincidence_implied(&r.second_coincidence)) return false;
  ZRV2_h_node* tangency = r.tangency;
  if (s->is_coincidence_implied(&tangency)) {
    r.tangency = tangency;
  } else if (zrv2_is_curve_node(r.first) != 0 || zrv2_is_curve_node(r.second) != 0) {
    return false;
  }
  return true;
}

ZRV2_matrix_row* zrv2_create_singular_tangency_row(ZRV2_singular_tangency& r, int first_equation, ZRV2_flag& mark_1,
                                                   ZRV2_flag& mark_2) {
  ZRV2_subdiagram* const s = r.subdiagram;
  ZRV2_d_node* const c1 = constraint_of(r.first_coincidence);
  ZRV2_d_node* const c2 = constraint_of(r.second_coincidence);
  ZRV2_d_node* const t = constraint_of(r.tangency);
  if (s == nullptr || c1 == nullptr || c2 == nullptr || t == nullptr) return nullptr;
  ZRV2_g_node* const a = r.first;
  ZRV2_g_node* const b = r.second;
  const bool a_curve = zrv2_is_curve_node(a) != 0;
  const bool b_curve = zrv2_is_curve_node(b) != 0;
  ZRV2_g_node* const c1_far = far_node(link_at(r.first_coincidence, r.point));
  ZRV2_g_node* const c2_far = far_node(link_at(r.second_coincidence, r.point));
  ZRV2_h_node* const t_at_a = r.tangency;
  ZRV2_h_node* const t_at_b = r.tangency != nullptr ? r.tangency->partner : nullptr;
  ZRV2_g_node* a_end = refined(a, c1_far);
  a_end = refined(a_end, t_at_a != nullptr ? t_at_a->owner_node() : nullptr);
  ZRV2_g_node* b_end = refined(b, c2_far);
  b_end = refined(b_end, t_at_b != nullptr ? t_at_b->owner_node() : nullptr);
  if (a_curve || b_curve) {
    if (a_curve && c1_far != a) return nullptr;
    if (b_curve && c2_far != b) return nullptr;
    if ((t_at_a != nullptr ? t_at_a->owner_node() : nullptr) != a_end ||
        (t_at_b != nullptr ? t_at_b->owner_node() : nullptr) != b)
      return nullptr;
    if (a_curve && b_curve && is_set_kind(kind_or_none(s->record_owner_node(a))) &&
        is_set_kind(kind_or_none(s->record_owner_node(b))))
      return nullptr;
    if (a_curve && s->contains_g_node(a_end->outer_node(), 1, 1) == 0) return nullptr;
    if (b_curve && s->contains_g_node(b_end->outer_node(), 1, 1) == 0) return nullptr;
  }
  ZRV2_row_list* const list = s->row_list_for(c1);
  if (list == nullptr) return nullptr;
  std::uint32_t* const pool = mark_pool(*s);
  const bool in_1 = s->contains_d_node(c1) != 0;
  const bool in_2 = s->contains_d_node(c2) != 0;
  ZRV2_matrix_row* row = nullptr;
  bool mark_both = true;
  if (!a_curve && !b_curve) {
    row = new ZRV2_singular_tangent_row(first_equation, r.point, a, b, c1, c2, t, list, pool, 1);
  } else if (a_curve && !b_curve) {
    row = new ZRV2_sing_tang_para_row(first_equation, r.point, a_end, b, c1, c2, t, list, pool);
  } else if (!a_curve && b_curve) {
    row = new ZRV2_sing_tang_para_row(first_equation, r.point, b_end, a, c2, c1, t, list, pool);
  } else if (in_1 && in_2) {
    row = new ZRV2_singular_parametric_row(first_equation, r.point, a_end, b_end, c1, c2, t, list, pool);
    mark_1.mark(c2);
  } else if (in_1) {
    row = new ZRV2_sing_tang_para_row(first_equation, r.point, a, b, c1, c2, t, list, pool);
    mark_both = false;
  } else if (in_2) {
    row = new ZRV2_sing_tang_para_row(first_equation, r.point, b, a, c2, c1, t, list, pool);
    mark_both = false;
  } else {
    return nullptr;
  }
  if (mark_both) {
    if (in_1) mark_2.mark(c1);
    if (in_2) mark_2.mark(c2);
  }
  return row;
}

ZRV2_matrix_row* zrv2_try_singular_tangency(ZRV2_subdiagram* subdiagram, ZRV2_h_node* link, int first_equation,
                                            ZRV2_flag& mark_1, ZRV2_flag& mark_2) {
  ZRV2_d_node* const coincidence = constraint_of(link);
  if (subdiagram == nullptr || coincidence == nullptr || mark_2.is_marked(coincidence)) return nullptr;
  ZRV2_singular_tangency r;
  if (!zrv2_match_singular_tangency(subdiagram, link, r)) return nullptr;
  if (!zrv2_resolve_tangency_nodes(r)) return nullptr;
  ZRV2_d_node* const tangency = constraint_of(r.tangency);
  if (tangency == nullptr || (tangency->d_flags & kRefusingFlags) != 0) return nullptr;
  // A tangency held at a curve's end is written as an end tangent, not as a singular one.
  if (subdiagram->try_end_tangent(0, tangency, nullptr, nullptr) != 0) return nullptr;
  for (ZRV2_h_node* l : {r.first_coincidence, r.second_coincidence}) {
    ZRV2_d_node* const d = constraint_of(l);
    if (d != nullptr && (d->d_flags & kRefusingFlags) != 0 && subdiagram->contains_d_node(d) != 0) return nullptr;
  }
  if (!zrv2_tangency_kinds_allowed(r)) return nullptr;
  if (subdiagram->tangent_line_along_curve(tangency) != 0) return nullptr;
  return zrv2_create_singular_tangency_row(r, first_equation, mark_1, mark_2);
}

namespace {

bool in_positive_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->identity_class > 0 && a->identity_class == b->identity_class;
}

// The image attempts of the coincidence factory: a coincidence of P with A whose own configuration
// is not a singular tangency may be one through the mirrored or patterned copies of P or A. Every
// coincidence is treated once (the visit mark), so the walk through chains of stars ends; its levels
// live on a work stack, so a chain of copies as long as a host makes it costs no stack.
class image_attempts {
 public:
  image_attempts(ZRV2_subdiagram* subdiagram, int first_equation, ZRV2_flag& mark_1, ZRV2_flag& mark_2,
                 ZRV2_flag& visited)
      : s_(subdiagram), equation_(first_equation), mark_1_(mark_1), mark_2_(mark_2), visited_(visited) {}

  // The direct attempt at `link`, then the passes through stars at P and at A: first with direct
  // attempts on the copies, then with the whole search on them, depth first in candidate order.
  ZRV2_matrix_row* attempt(ZRV2_h_node* link) {
    ZRV2_matrix_row* row = nullptr;
    if (enter(link, row)) return row;
    while (!levels_.empty()) {
      level& top = levels_.back();
      if (top.next == top.candidates.size()) {
        levels_.pop_back();
        continue;
      }
      ZRV2_h_node* const candidate = top.candidates[top.next++];
      if (enter(candidate, row)) return row;
    }
    return nullptr;
  }

 private:
  // The candidates of one level: the coincidences at the copies, collected once, and how many of
  // them the whole search has taken so far.
  struct level {
    std::vector<ZRV2_h_node*> candidates;
    std::size_t next = 0;
  };

  // Treats `link` once: its direct attempt and the direct attempts on its candidates; true with
  // the row when one of them makes it. Else the candidates wait on the work stack for the whole
  // search.
  bool enter(ZRV2_h_node* link, ZRV2_matrix_row*& row) {
    ZRV2_d_node* const coincidence = constraint_of(link);
    if (coincidence == nullptr || visited_.is_marked(coincidence) || mark_2_.is_marked(coincidence)) return false;
    visited_.mark(coincidence);
    row = direct(link);
    if (row != nullptr) return true;
    level next;
    collect_through_stars(link, next.candidates);
    for (ZRV2_h_node* const candidate : next.candidates) {
      row = direct(candidate);
      if (row != nullptr) return true;
    }
    if (!next.candidates.empty()) levels_.push_back(std::move(next));
    return false;
  }

  ZRV2_matrix_row* direct(ZRV2_h_node* link) {
    return zrv2_try_singular_tangency(s_, link, equation_, mark_1_, mark_2_);
  }
  bool primary(ZRV2_g_node* g) { return s_->contains_g_node(g, 0, 1) != 0; }

  // The coincidences through the stars at P and at A, in the order they are tried.
  void collect_through_stars(ZRV2_h_node* link, std::vector<ZRV2_h_node*>& out) {
    ZRV2_g_node* const p = link->owner_node();
    ZRV2_g_node* const a = far_node(link);
    if (p == nullptr || a == nullptr) return;
    ZRV2_stack<ZRV2_h_node> spokes;
    ZRV2_stack<ZRV2_h_node> coincidences;
    // a. The copy P' of P, coincident with the copy of A.
    zrv2_collect_active_constraints_of_kind(p, SYMMETRY, spokes);
    zrv2_collect_active_constraints_of_kind(p, PATTERN, spokes);
    for (std::size_t i = 0; i < spokes.count(); ++i) {
      ZRV2_g_node* const p_copy = spokes.at(i)->star_partner();
      ZRV2_g_node* const a_copy = p_copy != nullptr ? zrv2_image_across_spoke(spokes.at(i), a, 1) : nullptr;
      if (a_copy == nullptr) continue;
      coincidences.clear();
      zrv2_collect_active_constraints_of_kind(p_copy, COINCIDENT, coincidences);
      for (std::size_t k = 0; k < coincidences.count(); ++k) {
        ZRV2_h_node* const at_copy = coincidences.at(k);
        ZRV2_g_node* const far = far_node(at_copy);
        if (!in_positive_class(far, a_copy) || !primary(at_copy->owner_node()) || !primary(far)) continue;
        out.push_back(at_copy);
      }
    }
    // b. The copy A' of A, coincident with P itself when P lies on the axis.
    spokes.clear();
    zrv2_collect_active_constraints_of_kind(a, SYMMETRY, spokes);
    zrv2_collect_active_constraints_of_kind(a, PATTERN, spokes);
    for (std::size_t i = 0; i < spokes.count(); ++i) {
      ZRV2_g_node* const a_copy = spokes.at(i)->star_partner();
      if (a_copy == nullptr || zrv2_on_spoke_axis(spokes.at(i), p) == 0) continue;
      coincidences.clear();
      zrv2_collect_active_constraints_of_kind(a_copy, COINCIDENT, coincidences);
      for (std::size_t k = 0; k < coincidences.count(); ++k) {
        ZRV2_h_node* const at_copy = coincidences.at(k);
        ZRV2_h_node* const at_point = at_copy->partner;
        ZRV2_g_node* const far = far_node(at_copy);
        if (at_point == nullptr || !in_positive_class(far, p) || !primary(at_copy->owner_node()) || !primary(far))
          continue;
        out.push_back(at_point);
      }
    }
  }

  std::vector<level> levels_;  // the whole search's levels, the deepest last
  ZRV2_subdiagram* s_;
  int equation_;
  ZRV2_flag& mark_1_;
  ZRV2_flag& mark_2_;
  ZRV2_flag& visited_;
};

}  // namespace

ZRV2_matrix_row* ZRV2_subdiagram::create_coincidence_row(ZRV2_h_node* link, int first_equation, ZRV2_flag& mark_1,
                                                         ZRV2_flag& mark_2) {
  ZRV2_d_node* const coincidence = constraint_of(link);
  if (coincidence == nullptr || mark_2.is_marked(coincidence)) return nullptr;
  if (context == nullptr) return zrv2_try_singular_tangency(this, link, first_equation, mark_1, mark_2);
  // Every attempt, direct or through the copies, stands on a TANGENT at the coincidence's geometry:
  // while the kit context never made one, the search (pure reads under its own marks) finds nothing.
  if (!context->constraint_kind_made(TANGENT)) return nullptr;
  ZRV2_auto_reset_flag visited(&context->flag_pool);
  image_attempts search(this, first_equation, mark_1, mark_2, visited);
  return search.attempt(link);
}
