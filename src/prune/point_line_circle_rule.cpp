// Small figures of tangencies and coincidences around circles, ellipses and lines in which one
// relation follows from the others. Given the internal constraint list (the main loop) the rule adds
// the implied relation as an internal constraint so that the classes merge and later rules see the
// redundancy; given none (the circle-and-ellipse tail) it releases the implied constraint PRUNED and
// its mirror images.

#include <memory>
#include <vector>

#include "foundation/containers/short_list.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/int_geometry.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "resolve/resolve_record.h"
#include "prune/closure_passes_common.h"
#include "prune/constraint_link_record.h"
#include "prune/over_definition_rules.h"
#include "prune/point_line_circle_rule.h"

using namespace zrv2_closure;
using zrv2_walk::pool_of;
using zrv2_walk::usable;
using V = ZRV2_vector_2d;

namespace {

using zrv2_node_reads::is_ellipse;

using zrv2_node_reads::centre_of;

// A new internal COINCIDENT between a and b on the list; its classes merge as it is made.
bool add_coincident(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  // Either argument may be null, which answers false, so a caller can pass the result of
  // centre_point straight in.
  return a != nullptr && b != nullptr && a->add_constraint(COINCIDENT, b, list, nullptr, nullptr) != nullptr;
}

// Unlike add_coincident this has no null check: both geometries must exist before the call.
bool add_parallel(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  return a->add_constraint(PARALLEL, b, list, nullptr, nullptr) != nullptr;
}

// Keeps only the yes or no of the search. A caller that has to release the tangency it finds needs
// the link and calls zrv2_find_tangent_in_class itself. A null argument counts as not tangent.
bool tangent_in_class(ZRV2_g_node* curve, ZRV2_g_node* g) {
  return curve != nullptr && g != nullptr && zrv2_find_tangent_in_class(curve, g, nullptr, nullptr) != 0;
}

// False only for fixed geometry of a kind that is not internal; internal kinds pass even when
// fixed.
bool internal_kind_or_free(ZRV2_g_node* g) { return zrv2_is_internal_kind(g->kind()) || !g->is_fixed(); }

// The two tangencies, described at their ends on the circle, touch it on opposite sides of its centre.
bool tangencies_on_opposite_sides(const Incidence& first, const Incidence& second) {
  ZRV2_resolve_record r1(nullptr, nullptr, nullptr);
  ZRV2_resolve_record r2(nullptr, nullptr, nullptr);
  zrv2_describe_constraint_link(first.link, &r1);
  zrv2_describe_constraint_link(second.link, &r2);
  // A link that could not be described leaves geometry_a null and counts as not opposite, so the
  // caller drops the configuration instead of relying on an unknown side.
  return r1.geometry_a != nullptr && r2.geometry_a != nullptr && zrv2_tangents_on_opposite_sides(r1, r2);
}

// A new TANGENT between the circle and the line on the list that touches the circle at `at`: its
// dimension carries, as its first help point, a help point on the circle placed at the current
// position of `at` (so the contact is the one at `at`, never the far side of the circle).
bool add_tangent_touching_at(ZRV2_g_node* circle, ZRV2_g_node* line, ZRV2_g_node* at, ZRV2_d_node_list* list) {
  ZRV2_geometry* const on = circle != nullptr ? circle->geometry_object() : nullptr;
  ZRV2_geometry* const point = at != nullptr ? at->geometry_object() : nullptr;
  if (on == nullptr || point == nullptr || line == nullptr || list == nullptr) return false;
  // The help point stays owned here until set_help_point_a takes the released pointer, so the
  // early return below does not leak it.
  std::unique_ptr<ZRV2_help_point> help(on->create_help_point_impl(0));
  if (help == nullptr) return false;
  V where;
  point->point_position(where, 1);
  help->set_position(where, on->solve_state);
  auto holder = std::make_unique<ZRV2_help_point_dimension>(TANGENT);
  holder->set_help_point_a(help.release(), on);
  auto* const tangency = new ZRV2_d_node(holder.release(), circle, line, list, TANGENT, nullptr, 0);
  // The position is written again through the finished constraint's own data, and only when that
  // data reports a help point on this circle, so the contact does not rest on the first setting
  // alone.
  if (ZRV2_dimension_data* const data = tangency->dimension_data(); data != nullptr && data->has_help_point_on(on) != 0)
    data->set_help_point_position_on(on, where);
  tangency->reset_for_evaluation(0);
  return true;
}

// The normal M at the tangent point P of O and L passes through O's centre: the centre (made when
// O has none) is joined to M, unless M is the normal line of a NORMAL constraint, which holds that
// already, or the join is not allowed for fixed geometry.
bool add_centre_on_normal(ZRV2_g_node* o, ZRV2_g_node* l, ZRV2_g_node* m, ZRV2_g_node* p, ZRV2_d_node_list* list) {
  // The centre may be created by this call, so it can exist afterwards even when the join is
  // refused below.
  ZRV2_g_node* const centre = o->centre_point(list, 0);
  if (centre == nullptr || !in_location_class(centre, o) || centre->all_fixed_or_any_movable(m) == 0) return false;
  if (!zrv2_normal_through_centre_allowed(o, l, m, p, centre)) return false;
  return add_coincident(centre, m, list);
}

bool collected_into(const Incidences& of_g, const ZRV2_g_node* line) { return has_coincidence_of_class(of_g, line); }

}  // namespace

// Looks for two tangent partners A and B of one defining class, a geometry P of that class through
// O's centre, and another curve Q touching both A and B. With A at y=0, B at y=4 and O of radius
// 2, P is the line y=2; any circle Q touching both lines also has radius 2 and its centre at y=2,
// hence on P.
int zrv2_prune_tangent_midline(ZRV2_g_node* o, ZRV2_d_node_list* list) {
  if (!is_circle(o) && !is_ellipse(o)) return 0;
  const Incidences t = tangencies(o);
  if (t.size() < 2) return 0;
  ZRV2_g_node* const centre = centre_of(o);
  if (centre == nullptr) return 0;
  const Incidences at_centre = coincidences(centre);
  for (std::size_t i = 0; i < t.size(); ++i) {
    ZRV2_g_node* const a = t[i].far;
    // The centre of an ellipse lies midway between two parallel tangent lines because the ellipse
    // is symmetric about its centre. Between two circles that argument fails, so an ellipse
    // accepts lines only; the test on Q below follows the same reasoning.
    const bool accepted = is_circle(o) ? (is_line(a) || is_circle(a)) : is_line(a);
    if (!accepted) continue;
    for (std::size_t j = i + 1; j < t.size(); ++j) {
      ZRV2_g_node* const b = t[j].far;
      if (a->same_defining_class(b) == 0) continue;
      for (const Incidence& p : at_centre) {
        if (p.far->same_defining_class(a) == 0) continue;
        const Incidences on_p = coincidences(p.far);
        for (const Incidence& m : tangencies(a)) {
          ZRV2_g_node* const q = m.far;
          const bool partner = is_circle(q) || (is_line(a) && is_ellipse(q));
          if (!partner || one_class(q, o)) continue;
          for (const Incidence& n : tangencies(b)) {
            if (!one_class(n.far, q)) continue;
            bool found = false;
            for (const Incidence& c : on_p) found = found || in_location_class(c.far, q);
            // When adding, a centre of Q already on P leaves nothing to state, and the search
            // moves on.
            if (found && list != nullptr) continue;
            if (!found && is_protected(n.d)) continue;
            if (list == nullptr) {
              if (n.d->release_with_status(PRUNED) != 0) {
                // The three tangencies that remain, O with both sides and Q with the first side,
                // go along as the evidence for the mirror images of the released one.
                ZRV2_stack<ZRV2_node> evidence;
                evidence.push(t[i].d);
                evidence.push(t[j].d);
                evidence.push(m.d);
                mirror_prune(n.d, evidence, o->context);
              }
              if (found) continue;
              return 1;
            }
            ZRV2_g_node* const q_centre = q->centre_point(list, 0);
            // A centre that was just made may already lie on P through its class. Both outcomes
            // end the whole search for O, so one call adds at most one centre incidence.
            if (q_centre == nullptr || lies_on(q_centre, p.far)) return 0;
            return add_coincident(q_centre, p.far, list) ? 1 : 0;
          }
        }
      }
    }
  }
  return 0;
}

// N and N2 are parallel and touch A on opposite sides, so their gap is A's diameter, and B between
// them has its centre at the same height. With N at y=0 and N2 at y=4, the centre line K is y=2.
// Circles C and D repeat this with K2 parallel to K and a third line N3, for example at y=6 with
// both centres at y=3. Adding states that N is parallel to K; releasing drops D's contact with N3,
// since a centre at y=3 and the contact with N already give radius 3.
int zrv2_prune_centre_line_parallel(ZRV2_g_node* n, ZRV2_d_node_list* list) {
  if (!is_line(n)) return 0;
  const Incidences t = tangencies(n);
  if (t.size() < 4) return 0;
  int result = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    ZRV2_g_node* const a = t[i].far;
    ZRV2_g_node* const xa = is_circle(a) ? centre_of(a) : nullptr;
    if (xa == nullptr) continue;
    for (std::size_t j = i + 1; j < t.size(); ++j) {
      ZRV2_g_node* const b = t[j].far;
      if (!is_circle(b) || in_location_class(b, a)) continue;
      ZRV2_g_node* const xb = centre_of(b);
      if (xb == nullptr) continue;
      ZRV2_g_node* const k = line_through(xa, xb);
      // A known parallel ends the work only when adding. When releasing, K may well be parallel to
      // N by class already, and the search must go on to reach the tangency with N3.
      if (k == nullptr || (list != nullptr && parallel_by_class(k, n))) continue;
      const Incidences at_a = tangencies(a);
      const Incidence* a_n = nullptr;
      for (const Incidence& x : at_a)
        if (one_class(x.far, n) || x.far == n) a_n = &x;
      if (a_n == nullptr) continue;
      for (const Incidence& a_n2 : at_a) {
        ZRV2_g_node* const n2 = a_n2.far;
        if (!is_line(n2) || one_class(n2, n) || !parallel_by_class(n2, n) || !tangent_in_class(n2, b)) continue;
        // Contacts on opposite sides are what make the distance between the two lines equal to A's
        // diameter; the height of the centre is derived from that.
        if (!tangencies_on_opposite_sides(*a_n, a_n2)) continue;
        // The four indices strictly rise, so the first two circles of a set always supply K and
        // the last two K2, and no set of four is visited twice with its pairs exchanged.
        for (std::size_t kk = j + 1; kk < t.size(); ++kk) {
          ZRV2_g_node* const c = t[kk].far;
          if (!is_circle(c) || in_location_class(c, a) || in_location_class(c, b)) continue;
          ZRV2_g_node* const xc = centre_of(c);
          if (xc == nullptr) continue;
          for (std::size_t l = kk + 1; l < t.size(); ++l) {
            ZRV2_g_node* const d = t[l].far;
            if (!is_circle(d) || in_location_class(d, a) || in_location_class(d, b) || in_location_class(d, c))
              continue;
            ZRV2_g_node* const xd = centre_of(d);
            ZRV2_g_node* const k2 = xd != nullptr ? line_through(xc, xd) : nullptr;
            if (k2 == nullptr || !parallel_by_class(k2, k)) continue;
            const Incidences at_c = tangencies(c);
            const Incidence* c_n = nullptr;
            for (const Incidence& x : at_c)
              if (one_class(x.far, n) || x.far == n) c_n = &x;
            if (c_n == nullptr) continue;
            for (const Incidence& c_n3 : at_c) {
              ZRV2_g_node* const n3 = c_n3.far;
              if (!is_line(n3) || one_class(n3, n) || one_class(n3, n2) || !parallel_by_class(n3, n)) continue;
              ZRV2_h_node* d_n3 = nullptr;
              // The link is requested here because releasing mode needs the constraint behind D's
              // tangency, not just the fact of it.
              if (zrv2_find_tangent_in_class(n3, d, &d_n3, nullptr) == 0) continue;
              if (!tangencies_on_opposite_sides(*c_n, c_n3)) continue;
              if (list != nullptr) {
                if (n->all_fixed_or_any_movable(k) != 0 && add_parallel(n, k, list)) result = 1;
              } else if (ZRV2_d_node* const dd = zrv2_walk::constraint_of(d_n3)) {
                if (dd->release_with_status(PRUNED) != 0) result = 1;
              }
            }
          }
        }
      }
    }
  }
  return result;
}

// Decides whether O's centre may be joined to the normal M. A line tangent to O cannot pass
// through its centre, so that case is refused. If O, L or M is free or internal the join is
// allowed without measuring.
bool zrv2_normal_through_centre_allowed(ZRV2_g_node* o, ZRV2_g_node* l, ZRV2_g_node* m, ZRV2_g_node* /*p*/,
                                        ZRV2_g_node* centre) {
  if (m->internal_geometry != nullptr && m->internal_geometry->is_normal_line() != 0) return false;
  if (tangent_in_class(o, m)) return false;
  if (internal_kind_or_free(o) || internal_kind_or_free(l) || internal_kind_or_free(m)) return true;
  // All three are now fixed and not internal, so a join could not move anything into place. It is
  // accepted only if the centre already lies closer to M than the linear resolution; a distance
  // equal to the resolution is refused.
  ZRV2_geometry* const at = centre->geometry_object();
  ZRV2_geometry* const line = m->geometry_object();
  if (at == nullptr || line == nullptr) return false;
  V c;
  at->point_position(c, 1);
  const double linear = zrv2_linear_resolution(o->context);
  return zrv2_distance_point_to_geometry(c, line) < linear;
}

// For a tangent line L and a point P on both O and L, looks among P's other lines for an M
// perpendicular to L. With O of radius 5 about the origin, L at y=-5 and P at (0,-5), M is x=0 and
// must contain the centre. If M is already joined to the centre, one of the two incidences on M is
// redundant and is queued for the caller; otherwise, given a list, the missing join is added.
int zrv2_prune_tangent_point_normal(ZRV2_g_node* o, ZRV2_d_node_list* list, ZRV2_stack<ZRV2_d_node>* prune,
                                    ZRV2_stack<ZRV2_node>* evidence) {
  if (!is_circle(o)) return 0;
  ZRV2_stack<ZRV2_h_node> active;
  zrv2_collect_active_constraints_of_kind(o, TANGENT, active);
  const Incidences on_o = coincidences(o);
  for (std::size_t ti = active.count(); ti-- > 0;) {
    ZRV2_g_node* const l = zrv2_walk::far_node(active.at(ti));
    if (!is_line(l)) continue;
    for (const Incidence& op : on_o) {
      ZRV2_g_node* const p = op.far;
      // A point in O's own location class stands for its centre and cannot be the contact.
      if (!is_point(p) || in_location_class(p, o)) continue;
      const Incidences at_p = coincidences(p);
      for (const Incidence& xk : at_p) {
        if (!one_class(xk.far, l)) continue;
        for (const Incidence& pm : at_p) {
          ZRV2_g_node* const m = pm.far;
          if (!is_line(m) || !perpendicular_by_class(m, l)) continue;
          // The incidence of P with M is the preferred one to give up. If it is protected, the
          // incidence of M with the centre takes its place below.
          ZRV2_d_node* d = is_protected(pm.d) ? nullptr : pm.d;
          const Incidence* y = nullptr;
          const Incidences at_m = coincidences(m);
          for (const Incidence& c : at_m)
            if (y == nullptr && in_location_class(c.far, o)) y = &c;
          if (y != nullptr) {
            if (d == nullptr) d = y->d;
            if (prune != nullptr) prune->push(d);
            // Evidence holds what proves the queued constraint: P on O, P on L, and whichever of
            // the two incidences on M is being kept. The queued one must not be listed as its own
            // proof.
            if (evidence != nullptr) {
              evidence->push(op.d);
              evidence->push(xk.d);
              if (pm.d != d) evidence->push(pm.d);
              if (y->d != d) evidence->push(y->d);
            }
            break;
          }
          if (list == nullptr) continue;
          // Returns after the first addition, leaving further normals of this circle to a later
          // call.
          if (add_centre_on_normal(o, l, m, p, list)) return 1;
        }
      }
    }
  }
  return 0;
}

// P1 is the corner of the right angle, with L1 and L2 as its legs; P2 lies on L1, P3 on L2, and L3
// joins P2 and P3. On a circle of radius 5 about the origin, P1 (3,4), P2 (-5,0) and P3 (5,0) give
// legs along (8,4) and (2,-4), whose dot product is 0, and L3 is y=0, which runs through the
// centre.
int zrv2_prune_inscribed_right_angle(ZRV2_g_node* o, ZRV2_d_node_list* list) {
  if (list == nullptr || !is_circle(o)) return 0;
  const Incidences c = coincidences(o);
  if (c.size() < 3) return 0;
  int result = 0;
  for (const Incidence& p1 : c) {
    const Incidences at_p1 = coincidences(p1.far);
    for (const Incidence& l1 : at_p1) {
      if (!is_line(l1.far)) continue;
      for (const Incidence& l2 : at_p1) {
        if (!is_line(l2.far) || one_class(l2.far, l1.far) || !perpendicular_by_class(l2.far, l1.far)) continue;
        for (const Incidence& p2 : c) {
          if (one_class(p2.far, p1.far)) continue;
          const Incidences at_p2 = coincidences(p2.far);
          if (!collected_into(at_p2, l1.far)) continue;
          for (const Incidence& l3 : at_p2) {
            if (!is_line(l3.far) || one_class(l3.far, l1.far) || one_class(l3.far, l2.far)) continue;
            for (const Incidence& p3 : c) {
              if (one_class(p3.far, p1.far) || one_class(p3.far, p2.far)) continue;
              const Incidences at_p3 = coincidences(p3.far);
              if (!collected_into(at_p3, l2.far) || !collected_into(at_p3, l3.far)) continue;
              // Skips an L3 that already passes through the centre. This also covers the second
              // visit to the same triangle, with L1 and L2 exchanged, once the first has made the
              // join.
              if (has_coincidence_in_location_of(l3.far, o)) continue;
              if (add_coincident(o->centre_point(list, 0), l3.far, list)) result = 1;
            }
          }
        }
      }
    }
  }
  return result;
}

// L1 and L2 are perpendicular lines through the centre, and P is an end of the diameter on L2. A
// line M through P parallel to L1 touches O there. With radius 5, L1 at y=0 and L2 at x=0, P is
// (0,5) and M is y=5. The rule acts only if the other end, (0,-5), also carries a parallel line W
// and both M and W have an equality constraint with L1.
int zrv2_prune_diameter_end_tangent(ZRV2_g_node* o, ZRV2_d_node_list* list) {
  if (list == nullptr || !is_circle(o)) return 0;
  ZRV2_g_node* const x = centre_of(o);
  if (x == nullptr) return 0;
  const Incidences at_x = coincidences(x);
  if (at_x.size() < 2) return 0;
  int result = 0;
  for (const Incidence& l1 : at_x) {
    if (!is_line(l1.far)) continue;
    ZRV2_g_node* const f1 = l1.far->find_fixed_through_identities(nullptr, nullptr);
    for (const Incidence& l2 : at_x) {
      if (!is_line(l2.far) || !perpendicular_by_class(l2.far, l1.far)) continue;
      // A pair in which both lines are tied to fixed geometry is left alone; one fixed line is
      // acceptable.
      if (f1 != nullptr && l2.far->find_fixed_through_identities(nullptr, nullptr) != nullptr) continue;
      const Incidences on_l2 = coincidences(l2.far);
      for (const Incidence& p : on_l2) {
        if (!is_point(p.far) || one_class(p.far, x) || !lies_on(p.far, o)) continue;
        for (const Incidence& m : coincidences(p.far)) {
          if (!is_line(m.far) || one_class(m.far, l1.far) || !parallel_by_class(m.far, l1.far)) continue;
          // The tangency test keeps a contact that is already stated from being added a second
          // time.
          if (zrv2_find_equal_d_node_between(m.far, l1.far) == nullptr || tangent_in_class(o, m.far)) continue;
          if (m.far->all_fixed_or_any_movable(o) == 0) continue;
          bool made = false;
          for (const Incidence& tp : on_l2) {
            // The flag limits each M to one new tangency, even when several points on L2 would
            // qualify as the opposite end.
            if (made || !is_point(tp.far) || one_class(tp.far, p.far) || one_class(tp.far, x) || !lies_on(tp.far, o))
              continue;
            for (const Incidence& w : coincidences(tp.far)) {
              if (!is_line(w.far) || one_class(w.far, l1.far) || one_class(w.far, m.far)) continue;
              if (!parallel_by_class(w.far, l1.far) || zrv2_find_equal_d_node_between(w.far, l1.far) == nullptr)
                continue;
              // P is passed as the contact because O has two tangents parallel to L1, and the new
              // constraint has to select the one at P rather than the one at the opposite end.
              if (add_tangent_touching_at(o, m.far, p.far, list)) {
                result = 1;
                made = true;
              }
              break;
            }
          }
        }
      }
    }
  }
  return result;
}

// The mirror image Y of the centre X lies at twice X's distance from the axis, and so does the
// line Z through Y parallel to the axis. If Z touches O, that distance is the radius. With X at
// (0,0) and the axis at x=3, Y is (6,0) and Z is x=6, so O has radius 6 and already contains Y;
// the incidence of Y with O is implied.
int zrv2_prune_mirrored_centre_on_circle(ZRV2_g_node* o, ZRV2_d_node_list* list) {
  if (list != nullptr || !is_circle(o)) return 0;
  ZRV2_g_node* const x = centre_of(o);
  if (x == nullptr) return 0;
  int result = 0;
  for (const Incidence& s : collect(x, SYMMETRY)) {
    ZRV2_g_node* const y = s.link->star_partner();
    if (y == nullptr) continue;
    ZRV2_d_node* const d = coincident_between(y, o);
    ZRV2_g_node* const axis = s.d->star_end_forward();
    if (d == nullptr || axis == nullptr) continue;
    for (const Incidence& z : coincidences(y)) {
      if (!is_line(z.far) || !parallel_by_class(z.far, axis) || one_class(z.far, axis) || !tangent_in_class(o, z.far))
        continue;
      if (d->release_with_status(PRUNED) != 0) result = 1;
      zrv2_mirror_prune_same_kind_at(d, z.far->context, nullptr, nullptr);
      // One such line Z is proof enough, and the same incidence needs no second release.
      break;
    }
  }
  return result;
}

// Parallel tangents touch a circle at opposite ends of a diameter, so the perpendicular H to L1 at
// P1 must reach P2. With radius 5, L1 at y=-5 and L2 at y=5, P1 (0,-5) and P2 (0,5) share H at
// x=0. No centre point is needed. Both orders of the two tangents are visited, so a perpendicular
// drawn at P2 is likewise joined to P1.
int zrv2_prune_opposite_tangent_points(ZRV2_g_node* o, ZRV2_d_node_list* list) {
  if (list == nullptr || !is_circle(o)) return 0;
  const Incidences t = tangencies(o);
  const Incidences c = coincidences(o);
  if (t.empty() || c.size() < 2) return 0;
  int result = 0;
  for (const Incidence& l1 : t) {
    if (!is_line(l1.far)) continue;
    for (const Incidence& p1 : c) {
      if (!is_point(p1.far) || !lies_on(p1.far, l1.far)) continue;
      for (const Incidence& l2 : t) {
        if (!is_line(l2.far) || !parallel_by_class(l2.far, l1.far) || one_class(l2.far, l1.far)) continue;
        for (const Incidence& p2 : c) {
          if (!is_point(p2.far) || one_class(p2.far, p1.far) || !lies_on(p2.far, l2.far)) continue;
          for (const Incidence& h : coincidences(p1.far)) {
            // A P2 already on H is skipped, which prevents a duplicate incidence.
            if (!is_line(h.far) || !perpendicular_by_class(h.far, l1.far) || lies_on(p2.far, h.far)) continue;
            if (add_coincident(p2.far, h.far, list)) result = 1;
          }
        }
      }
    }
  }
  return result;
}

// Chooses the steps by the kind of geometry. Each step collects its constraints anew, so for a
// circle the later steps see what the earlier ones added or released. The step for opposite
// tangent points is not run here; zrv2_prune_point_line_circle runs it in a pass of its own.
int zrv2_prune_point_line_circle_at(ZRV2_g_node* g, ZRV2_d_node_list* list, ZRV2_stack<ZRV2_d_node>* prune,
                                    ZRV2_stack<ZRV2_node>* evidence) {
  if (g == nullptr) return 0;
  if (is_ellipse(g)) return zrv2_prune_tangent_midline(g, list);
  if (is_line(g)) return zrv2_prune_centre_line_parallel(g, list);
  if (!is_circle(g)) return 0;
  int sum = zrv2_prune_tangent_midline(g, list);
  sum += zrv2_prune_tangent_point_normal(g, list, prune, evidence);
  sum += zrv2_prune_inscribed_right_angle(g, list);
  sum += zrv2_prune_diameter_end_tangent(g, list);
  sum += zrv2_prune_mirrored_centre_on_circle(g, list);
  return sum;
}

// Visits one member of each identity class and then finishes according to the mode: without an
// internal list it releases the queued normals, with one it makes a second pass over the circles.
// The answer is 0 or 1, not the number of changes.
int zrv2_prune_point_line_circle(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_auto_flag flag(pool_of(static_cast<ZRV2_g_node*>(unknown->head)));
  if (!usable(flag)) return 0;
  ZRV2_stack<ZRV2_d_node> prune;
  ZRV2_stack<ZRV2_node> evidence;
  ZRV2_short_list<ZRV2_g_node*> members;
  // The members are copied first because the steps can create centre points and constraints, and
  // the loop should not depend on the list staying as it was.
  unknown->for_each_flat([&](ZRV2_g_node* g) { members.push_back(g); });
  int sum = 0;
  for (ZRV2_g_node* g : members) {
    if (flag.is_marked(g)) continue;
    const int found = zrv2_prune_point_line_circle_at(g, internal, &prune, &evidence);
    // Marking follows the step, so classes that merged during it are marked as one and their other
    // members are skipped.
    g->mark_identity_group(flag, nullptr, nullptr);
    sum += found;
  }
  if (internal == nullptr) {
    // A release here changes the model as much as any other: it counts.
    while (ZRV2_d_node* const d = prune.pop()) {
      ZRV2_h_node* const first = d->first_link();
      // A constraint may have been queued more than once, or have gone inactive with an earlier
      // release or its mirror images, so it is checked again just before its turn.
      if (first == nullptr || !first->is_active()) continue;
      if (d->release_with_status(PRUNED) == 0) continue;
      mirror_prune(d, evidence, d->kit_context());
      ++sum;
    }
  }
  // The second pass uses the same flag for its own visits; marks left from the first would make it
  // skip the circles.
  unknown->clear_flag(&flag);
  if (internal != nullptr) {
    std::vector<ZRV2_g_node*> circles;
    unknown->for_each_flat([&](ZRV2_g_node* g) {
      if (!is_circle(g) || flag.is_marked(g)) return;
      // Marked before the step runs, so other circles of the same class are passed over; the list
      // of visited circles lets the marks be removed afterwards.
      g->mark_identity_group(flag, nullptr, nullptr);
      circles.push_back(g);
      if (zrv2_prune_opposite_tangent_points(g, internal) != 0) ++sum;
    });
    for (ZRV2_g_node* g : circles) g->unmark_identity_group(flag, nullptr);
  }
  return sum > 0 ? 1 : 0;
}
