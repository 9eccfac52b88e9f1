// Circle coincidences (L15): geometries the constraints force to be one are made IDENTICAL.
//  - Two lines tangent to one circle through a point placed off the circle, touching it at nearly
//    the same place, are one line.
//  - Two circles tangent to each other through two points known to be apart are one circle (two
//    tangent circles share one point only).
//  - Two lines tangent to one curve at the same help parameter are one line.
// The rule runs on the unknown list and on the member list of every set in it; a merge made inside
// a set is a change like any other, so the pass starts again.

#include <cmath>
#include <cstddef>
#include <memory>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/free_p_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/circle_coincidence_rules.h"
#include "prune/closure_passes_common.h"
#include "prune/constraint_link_record.h"
#include "prune/over_definition_rules.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_closure;
using V = ZRV2_vector_2d;

namespace {

// Cosine of the widest angle (45 degrees) at which two contacts still count as one place.
constexpr double kContactCosine = 0.7071067811865476;
// Depth limit of the direction networks searched for a line's fixed direction (two steps).
constexpr int kDirectionNetworkDepth = 1;
// Sets nest; a deeper chain of member lists than this is a broken model, not walked further.
constexpr int kMaxSetDepth = 64;

double linear_of(const ZRV2_manager_globals* c) { return zrv2_linear_resolution(c); }
double angular_of(const ZRV2_manager_globals* c) { return zrv2_angular_resolution(c); }
using zrv2_node_reads::geometry_of;

V position_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = geometry_of(g)) geometry->point_position(p, 1);
  return p;
}
V centre_position(ZRV2_g_node* g) {
  V c;
  if (ZRV2_geometry* const geometry = geometry_of(g)) geometry->circle_center(c, 1);
  return c;
}
using zrv2_vec::length;
using zrv2_vec::minus;
V unit(const V& v) {
  const double n = length(v);
  return n > 0.0 ? V(v.x / n, v.y / n) : v;
}
using zrv2_vec::cross;
using zrv2_vec::dot;

bool is_curve_kind(const ZRV2_g_node* g) {
  return is_kind(g, kGKindParametric) || is_kind(g, kGKindSpline) || is_kind(g, kGKindConic);
}
using zrv2_node_reads::centre_of;
// One of the curve's tangencies ends in g's class.
bool tangent_to_class(ZRV2_g_node* line, ZRV2_g_node* g) {
  return zrv2_find_tangent_in_class(line, g, nullptr, nullptr) != 0;
}
bool add_identical(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  return a->add_constraint(IDENTICAL, b, list, nullptr, nullptr) != nullptr;
}

template <class F>
void for_each_node(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    f(n);
    n = next;
  } while (n != nullptr && n != head);
}

// A LINE among P's coincidences joined directly to a LINE among Q's by an angular constraint, not
// parallel by class, meeting at a POINT in the location class of z or k.
bool angled_lines_meet_at_centre(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* z, ZRV2_g_node* k) {
  const Incidences of_q = coincidences(q);
  for (const Incidence& c1 : coincidences(p)) {
    if (!is_line(c1.far)) continue;
    for (const Incidence& c2 : of_q) {
      if (!is_line(c2.far) || parallel_by_class(c1.far, c2.far)) continue;
      bool angled = false;
      zrv2_walk::for_active_links(c1.far->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d != nullptr && d->is_angular() != 0 && one_class(zrv2_walk::far_node(link), c2.far)) angled = true;
      });
      if (!angled) continue;
      for (const Incidence& m : coincidences(c1.far))
        if (is_point(m.far) && lies_on(m.far, c2.far) && (in_location_class(m.far, z) || in_location_class(m.far, k)))
          return true;
    }
  }
  return false;
}

// A DISTANCE of `line` to a LINE through p or through q that is plain: no equality group, no
// renormalising, no variable value.
bool has_plain_distance_to_line_through(ZRV2_g_node* line, ZRV2_g_node* p, ZRV2_g_node* q) {
  for (const Incidence& c : collect(line, DISTANCE)) {
    if (zrv2_is_equal_distance_member(c.d) || c.d->is_renormalise() != 0 || c.d->variable_link != nullptr) continue;
    if (is_line(c.far) && (lies_on(p, c.far) || lies_on(q, c.far))) return true;
  }
  return false;
}

// A circle reached from x (by a COINCIDENT or a CONCENTRIC) touches a LINE parallel by class to the
// axis that is held at a plain distance from a line through p or q.
bool circle_at_axis_point_holds_lines(ZRV2_g_node* x, ZRV2_g_node* axis, ZRV2_g_node* p, ZRV2_g_node* q) {
  for (const int kind : {COINCIDENT, CONCENTRIC}) {
    for (const Incidence& ck : collect(x, kind)) {
      if (!is_circle(ck.far)) continue;
      for (const Incidence& cl : tangencies(ck.far))
        if (is_line(cl.far) && parallel_by_class(cl.far, axis) && has_plain_distance_to_line_through(cl.far, p, q))
          return true;
    }
  }
  return false;
}

// P mirrors Q about a LINE axis through a point whose circle is tangent to a line held at a
// distance from their lines: the pair sits off the axis, so the two are apart.
bool mirror_pair_held_off_axis(ZRV2_g_node* p, ZRV2_g_node* q) {
  for (const Incidence& s : collect(p, SYMMETRY)) {
    ZRV2_g_node* const partner = s.link->star_partner();
    ZRV2_g_node* const axis = s.d->star_end_forward();
    if (partner == nullptr || !one_class(partner, q) || !is_line(axis)) continue;
    for (const Incidence& cx : coincidences(axis)) {
      ZRV2_g_node* const x = cx.far;
      if (!is_point(x) || one_class(x, p) || one_class(x, q)) continue;
      if (circle_at_axis_point_holds_lines(x, axis, p, q)) return true;
    }
  }
  return false;
}

// The two further graph tests that can hold P and Q apart: concentric circles of fixed size through
// them (ZRV2_g_node::coincident_circles_free), and a mirror about an axis whose tangent circle is
// held at a distance from their lines. True when neither separates them.
bool further_tests_allow_coincidence(ZRV2_g_node* p, ZRV2_g_node* q) {
  if (p->coincident_circles_free(q) == 0) return false;
  return !mirror_pair_held_off_axis(p, q);
}

// The line's direction as a placement on its fixed coincident neighbours shows it (see
// zrv2_line_fixed_direction).
struct FixedDirection {
  V direction;
  bool two_points = false;
  V first;
  V second;
};

}  // namespace

bool zrv2_points_may_coincide(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* z, ZRV2_g_node* k) {
  if (p == nullptr || q == nullptr) return false;
  if (p->all_fixed_or_any_movable(q) == 0) return false;
  if (!one_class(p, q)) {
    if (p->find_constraint(DISTANCE, q, 1) != nullptr) return false;
    const Incidences of_q = coincidences(q);
    for (const Incidence& c1 : coincidences(p)) {
      if (!is_line(c1.far)) continue;
      for (const Incidence& c2 : of_q)
        if (is_line(c2.far) && !one_class(c1.far, c2.far) && c1.far->line_chain_reaches(c2.far, nullptr)) return false;
    }
  }
  if (angled_lines_meet_at_centre(p, q, z, k)) return false;
  return further_tests_allow_coincidence(p, q);
}

bool zrv2_has_distance_to(ZRV2_g_node* p, ZRV2_g_node* g) {
  for (const Incidence& c : collect(p, DISTANCE))
    if (one_class(c.far, g)) return true;
  return false;
}

bool zrv2_has_plain_distance_to_point(ZRV2_g_node* x, ZRV2_g_node* y) {
  for (const Incidence& c : collect(x, DISTANCE)) {
    if (zrv2_is_equal_distance_member(c.d) || c.d->is_renormalise() != 0 || c.d->variable_link != nullptr) continue;
    if (is_point(c.far) && one_class(c.far, y)) return true;
  }
  return false;
}

bool zrv2_on_common_tangent_of_centred_pair(ZRV2_g_node* p, ZRV2_g_node* z) {
  ZRV2_g_node* const x = centre_of(z);
  if (x == nullptr) return false;
  const Incidences of_p = coincidences(p);
  for (const Incidence& ck : of_p) {
    ZRV2_g_node* const k = ck.far;
    if (!is_circle(k) || one_class(k, z)) continue;
    ZRV2_g_node* const y = centre_of(k);
    if (y == nullptr || one_class(y, x) || !zrv2_has_plain_distance_to_point(x, y)) continue;
    for (const Incidence& cl : of_p)
      if (is_line(cl.far) && tangent_to_class(cl.far, z) && tangent_to_class(cl.far, k)) return true;
  }
  return false;
}

bool zrv2_point_placed_off_circle(ZRV2_g_node* p, ZRV2_g_node* z) {
  return !lies_on(p, z) && (zrv2_has_distance_to(p, z) || zrv2_on_common_tangent_of_centred_pair(p, z));
}

bool zrv2_directions_differ(const V& u, const V& v, double tolerance) {
  const double lu = length(u);
  const double lv = length(v);
  if (lu < tolerance || lv < tolerance) return true;
  return dot(V(u.x / lu, u.y / lu), V(v.x / lv, v.y / lv)) < kContactCosine;
}

bool zrv2_tangent_contacts_agree(ZRV2_g_node* z, ZRV2_g_node* p, ZRV2_g_node* la, ZRV2_g_node* lb) {
  ZRV2_geometry* const zg = geometry_of(z);
  ZRV2_geometry* const ag = geometry_of(la);
  ZRV2_geometry* const bg = geometry_of(lb);
  if (zg == nullptr || ag == nullptr || bg == nullptr) return false;
  // 1. The points of the circle nearest each line (no constraint of this kit supplies a contact).
  V on_line;
  V t1;
  V t2;
  int unsupported = 0;
  zrv2_closest_points(on_line, t1, zg, ag, &unsupported);
  if (unsupported != 0) return false;
  zrv2_closest_points(on_line, t2, zg, bg, &unsupported);
  if (unsupported != 0) return false;
  // 2.
  const double linear = linear_of(z->context);
  const V m = centre_position(z);
  if (zrv2_directions_differ(minus(t1, m), minus(t2, m), linear)) return false;
  // 3.
  const V at = position_of(p);
  return !zrv2_directions_differ(minus(t1, at), minus(t2, at), linear);
}

int zrv2_merge_tangents_through_point(ZRV2_g_node* z, ZRV2_d_node_list* list) {
  // 1.
  Incidences kept;
  for (const Incidence& c : tangencies(z))
    if (is_line(c.far)) kept.push_back(c);
  if (kept.size() < 2) return 0;
  int result = 0;
  // 2.
  for (std::size_t i = 0; i < kept.size(); ++i) {
    ZRV2_g_node* const la = kept[i].far;
    const Incidences of_la = coincidences(la);
    if (of_la.empty()) continue;
    for (std::size_t j = i + 1; j < kept.size(); ++j) {
      ZRV2_g_node* const lb = kept[j].far;
      if (one_class(la, lb)) continue;
      const Incidences of_lb = coincidences(lb);
      if (of_lb.empty()) continue;
      // 3.
      for (const Incidence& cp : of_la) {
        ZRV2_g_node* const p = cp.far;
        if (!is_point(p) || !zrv2_point_placed_off_circle(p, z) || !has_coincidence_of_class(of_lb, p)) continue;
        if (!zrv2_tangent_contacts_agree(z, p, la, lb)) continue;
        if (add_identical(la, lb, list)) result = 1;
        break;
      }
    }
  }
  return result;
}

bool zrv2_line_fixed_direction(ZRV2_g_node* line, FixedDirection& out) {
  ZRV2_geometry* const lg = geometry_of(line);
  if (lg == nullptr) return false;
  // 1. A perpendicular line placed on fixed neighbours, turned a quarter turn clockwise.
  {
    ZRV2_stack<ZRV2_g_node> perpendicular;
    line->collect_direction_network(perpendicular, 0, kDirectionNetworkDepth);
    for (std::size_t i = perpendicular.count(); i-- > 0;) {
      ZRV2_g_node* const m = perpendicular.at(i);
      ZRV2_geometry* const mg = geometry_of(m);
      if (mg == nullptr) continue;
      ZRV2_copy_geometry copy(*mg);
      ZRV2_g_node* p1 = nullptr;
      ZRV2_g_node* p2 = nullptr;
      if (m->place_on_coincident_fixed(&copy, &p1, &p2) == 0 || p1 == nullptr || p2 == nullptr) continue;
      V d;
      copy.line_direction(d, 1);
      out.direction = V(d.y, -d.x);
      const V a = position_of(p1);
      const V step = minus(position_of(p2), a);
      out.two_points = true;
      out.first = a;
      out.second = V(a.x + step.y, a.y - step.x);
      return true;
    }
  }
  // 2. The line itself or a parallel one, unturned.
  out.two_points = false;
  ZRV2_stack<ZRV2_g_node> parallel;
  line->collect_direction_network(parallel, 1, kDirectionNetworkDepth);
  for (std::size_t i = parallel.count(); i-- > 0;) {
    ZRV2_g_node* const m = parallel.at(i);
    ZRV2_geometry* const mg = geometry_of(m);
    if (mg == nullptr) continue;
    ZRV2_copy_geometry copy(*mg);
    ZRV2_g_node* p1 = nullptr;
    ZRV2_g_node* p2 = nullptr;
    if (m->place_on_coincident_fixed(&copy, &p1, &p2) == 0) continue;
    copy.line_direction(out.direction, 1);
    return true;
  }
  return false;
}

namespace {

// The qualifying radius test of the crossing-tangents proof.
bool has_sized_radius(ZRV2_g_node* circle, double linear) {
  double r = 0.0;
  return circle->radius_dimension_value(&r) != 0 && std::fabs(r) > linear;
}

}  // namespace

bool zrv2_contacts_on_crossing_tangents(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* z, ZRV2_g_node* k) {
  const double linear = linear_of(z->context);
  const double angular = angular_of(z->context);
  // 1.
  const bool z_sized = has_sized_radius(z, linear);
  const bool k_sized = has_sized_radius(k, linear);
  if (!z_sized && !k_sized) return false;
  const Incidences of_q = coincidences(q);
  // 2.
  for (const Incidence& c1 : coincidences(p)) {
    ZRV2_g_node* const l1 = c1.far;
    if (!is_line(l1)) continue;
    ZRV2_g_node* w = nullptr;
    if (z_sized && tangent_to_class(l1, z)) w = z;
    else if (k_sized && tangent_to_class(l1, k)) w = k;
    if (w == nullptr) continue;
    // 3.
    for (const Incidence& c2 : of_q) {
      ZRV2_g_node* const l2 = c2.far;
      if (!is_line(l2) || !tangent_to_class(l2, w) || parallel_by_class(l1, l2)) continue;
      if (perpendicular_by_class(l1, l2)) return true;
      FixedDirection f1;
      FixedDirection f2;
      if (!zrv2_line_fixed_direction(l1, f1) || !zrv2_line_fixed_direction(l2, f2)) continue;
      if (std::fabs(cross(unit(f1.direction), unit(f2.direction))) > angular) return true;
      if (f1.two_points && f2.two_points &&
          std::fabs(cross(unit(minus(f1.second, f1.first)), unit(minus(f2.second, f2.first)))) > angular)
        return true;
    }
  }
  return false;
}

bool zrv2_contacts_on_parallel_tangents(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* z, ZRV2_g_node* k) {
  const double linear = linear_of(z->context);
  const double angular = angular_of(z->context);
  const Incidences of_q = coincidences(q);
  // 1.
  for (const Incidence& c1 : coincidences(p)) {
    ZRV2_g_node* const l1 = c1.far;
    if (!is_line(l1)) continue;
    ZRV2_g_node* const w = tangent_to_class(l1, z) ? z : tangent_to_class(l1, k) ? k : nullptr;
    if (w == nullptr) continue;
    for (const Incidence& c2 : of_q) {
      ZRV2_g_node* const l2 = c2.far;
      if (!is_line(l2) || !tangent_to_class(l2, w)) continue;
      // 2.
      if (!parallel_by_class(l1, l2)) {
        FixedDirection f1;
        FixedDirection f2;
        if (!zrv2_line_fixed_direction(l1, f1) || !zrv2_line_fixed_direction(l2, f2)) continue;
        if (std::fabs(cross(unit(f1.direction), unit(f2.direction))) >= angular) {
          if (!f1.two_points || !f2.two_points) continue;
          const V s1 = minus(f1.second, f1.first);
          const V s2 = minus(f2.second, f2.first);
          if (std::fabs(cross(s2, unit(s1))) >= linear && std::fabs(cross(s1, unit(s2))) >= linear) continue;
        }
      }
      // 3.
      const V m = centre_position(w);
      if (dot(minus(position_of(p), m), unit(minus(position_of(q), m))) > linear) continue;
      return true;
    }
  }
  return false;
}

int zrv2_merge_circles_through_contacts(ZRV2_g_node* z, ZRV2_d_node_list* list) {
  // 1.
  const Incidences co = coincidences(z);
  int result = 0;
  // 2.
  for (std::size_t i = 0; i < co.size(); ++i) {
    ZRV2_g_node* const p = co[i].far;
    if (!is_point(p)) continue;
    for (const Incidence& ck : coincidences(p)) {
      ZRV2_g_node* const k = ck.far;
      if (!is_circle(k) || one_class(k, z) || !tangent_to_class(k, z)) continue;
      for (std::size_t j = i + 1; j < co.size(); ++j) {
        ZRV2_g_node* const q = co[j].far;
        if (!is_point(q) || one_class(q, p) || !lies_on(k, q)) continue;
        const bool may_coincide = zrv2_points_may_coincide(p, q, z, k);
        const bool proven_apart =
            zrv2_contacts_on_parallel_tangents(p, q, z, k) || zrv2_contacts_on_crossing_tangents(p, q, z, k);
        if (may_coincide && !proven_apart) continue;
        if (add_identical(z, k, list)) result = 1;
        break;
      }
    }
  }
  return result;
}

// The two tangency links of one curve, described as resolve records (curve, line), touch it at one
// place (ZRV2_resolve_record::same_curve_contact).
static bool same_curve_contact(ZRV2_h_node* a, ZRV2_h_node* b) {
  ZRV2_resolve_record first(nullptr, nullptr, nullptr);
  ZRV2_resolve_record second(nullptr, nullptr, nullptr);
  zrv2_describe_constraint_link(a, &first);
  zrv2_describe_constraint_link(b, &second);
  return first.same_curve_contact(second) != 0;
}

int zrv2_merge_curve_tangents(ZRV2_g_node* g, ZRV2_d_node_list* list) {
  ZRV2_geometry* const gg = geometry_of(g);
  if (gg == nullptr) return 0;
  // 1.
  Incidences lines;
  for (const Incidence& c : tangencies(g))
    if (is_line(c.far)) lines.push_back(c);
  int result = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    ZRV2_g_node* const la = lines[i].far;
    ZRV2_p_node* pa = zrv2_find_p_node(lines[i].link->owner_node(), lines[i].d);
    if (pa != nullptr) pa = zrv2_find_free_p_node(pa, 0);
    for (std::size_t j = i + 1; j < lines.size(); ++j) {
      ZRV2_g_node* const lb = lines[j].far;
      if (one_class(la, lb)) continue;
      ZRV2_p_node* pb = zrv2_find_p_node(lines[j].link->owner_node(), lines[j].d);
      if (pb != nullptr) pb = zrv2_find_free_p_node(pb, 0);
      if (pa != nullptr && pb != nullptr) {
        // 2.
        const double ta = zrv2_p_node_parameter(pa);
        if (std::fabs(ta - zrv2_p_node_parameter(pb)) >= gg->parameter_tolerance()) continue;
        if (gg->find_discontinuity_at(ta) != 0 && zrv2_p_node_help_point_state(pa) != zrv2_p_node_help_point_state(pb))
          continue;
      } else {
        // 3.
        bool share = false;
        const Incidences of_lb = coincidences(lb);
        for (const Incidence& c : coincidences(la))
          if (is_point(c.far) && has_coincidence_of_class(of_lb, c.far)) share = true;
        if (!share || !same_curve_contact(lines[i].link, lines[j].link)) continue;
      }
      if (add_identical(la, lb, list)) result = 1;
    }
  }
  return result;
}

void zrv2_unmark_stack_and_release(std::vector<ZRV2_g_node*>& stack, ZRV2_auto_flag& flag) {
  while (!stack.empty()) {
    stack.back()->unmark_identity_group(flag, nullptr);
    stack.pop_back();
  }
  flag.release();
}

namespace {

int prune_circle_coincidences(ZRV2_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* context,
                              int depth) {
  if (unknown == nullptr || context == nullptr || depth > kMaxSetDepth) return 0;
  int result = 0;
  // 1.
  ZRV2_auto_flag flag(&context->flag_pool);
  if (flag.bit() == 0) return 0;
  std::vector<ZRV2_g_node*> remembered;
  for_each_node(unknown, [&](ZRV2_node* node) {
    ZRV2_g_node* const z = node->as_g_node();
    if (!is_circle(z) || flag.is_marked(z)) return;
    z->mark_identity_group(flag, nullptr, nullptr);
    remembered.push_back(z);
    const int tangents = zrv2_merge_tangents_through_point(z, internal);
    const int circles = zrv2_merge_circles_through_contacts(z, internal);
    if (tangents != 0 || circles != 0) result = 1;
  });
  // 2.-4.
  zrv2_unmark_stack_and_release(remembered, flag);
  // 3.
  for_each_node(unknown, [&](ZRV2_node* node) {
    ZRV2_g_node* const g = node->as_g_node();
    if (g == nullptr) return;
    if (ZRV2_node_list* const members = g->member_list()) {
      // A merge inside a set changes the model as much as one outside it: the pass starts again.
      if (prune_circle_coincidences(members, internal, context, depth + 1) != 0) result = 1;
    } else if (is_curve_kind(g) && zrv2_merge_curve_tangents(g, internal) != 0) {
      result = 1;
    }
  });
  return result;
}

}  // namespace

int zrv2_prune_circle_coincidences(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                   ZRV2_manager_globals* context) {
  return prune_circle_coincidences(unknown, internal, context, 0);
}
