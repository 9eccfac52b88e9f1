// Tangent lines and circles (L38 and L55). Circles touching lines and circles in mirror positions
// imply constraints the solver can use; these rules add them to the internal list (they release
// nothing: later rules find the added constraints redundant with what the application gave).
//  - L38: two circles touching one line with their centres on a line parallel to it have equal radii;
//    a line touching both on the same side is parallel to the line of centres, so to the first line.
//  - L55: mirror pairs of tangent lines about a line of centres, four equal circles with their common
//    tangents, equal circles touching a circle seen from its centre, and pairs of circles placed on
//    perpendicular lines of centres get their SYMMETRIC constraints (and the circles that must be
//    one their IDENTICAL).
// Which side of a line a contact point lies on is read from the current positions.

#include <vector>

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "prune/closure_passes_common.h"
#include "prune/constraint_link_record.h"
#include "prune/over_definition_rules.h"
#include "prune/tangent_contact_sides.h"
#include "prune/tangent_line_circle_rules.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_closure;

namespace {

// The mirror-pair configuration has X, B, V and K: at least three distinct circles.
constexpr int kMirrorPairCircles = 3;
// Four equal circles around X.
constexpr int kFourCircleCircles = 5;

using zrv2_node_reads::centre_of;
// Without global data the count is 0, below the minimum the callers ask for, so they skip that
// circle.
int circles_in(ZRV2_g_node* g) { return g != nullptr && g->global_data != nullptr ? g->global_data->circles : 0; }

// The tangency between a and b's class seen from a, or null.
ZRV2_h_node* tangency(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_h_node* link = nullptr;
  return zrv2_find_tangent_in_class(a, b, &link, nullptr) != 0 ? link : nullptr;
}
bool tangent_to(ZRV2_g_node* a, ZRV2_g_node* b) { return tangency(a, b) != nullptr; }

// A tangent link described from its circle's side.
ZRV2_resolve_record record_at_circle(ZRV2_h_node* link) {
  ZRV2_resolve_record record(nullptr, nullptr, nullptr);
  if (link == nullptr) return record;
  ZRV2_h_node* at = link;
  // The side tests need the circle as geometry A, so a link owned by a line is swapped for its
  // partner at the circle. Between two circles, the end that owns the given link is the one
  // described.
  if (!is_circle(link->owner_node()) && link->partner != nullptr) at = static_cast<ZRV2_h_node*>(link->partner);
  zrv2_describe_constraint_link(at, &record);
  return record;
}

// A SYMMETRIC between a and b about axis, unless the movability test fails.
bool add_symmetric(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis, ZRV2_d_node_list* list) {
  if (a->all_fixed_or_any_movable_3(b, axis) == 0) return false;
  return a->new_constraint(b, SYMMETRIC, list, axis, 1, nullptr) != nullptr;
}

// Walks the unknown list once per identity group, running `step` on every unmarked node.
template <class Step>
void once_per_group(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context, Step&& step) {
  if (unknown == nullptr || unknown->head == nullptr || context == nullptr) return;
  ZRV2_auto_flag mark(&context->flag_pool);
  if (!zrv2_walk::usable(mark)) return;
  ZRV2_stack<ZRV2_g_node> remembered;
  ZRV2_node* const head = unknown->head;
  ZRV2_node* n = head;
  do {
    // Read before the step runs, because a rule may put a new axis node on the system's unknown
    // list during the walk.
    ZRV2_node* const next = n->next;
    ZRV2_g_node* const g = n->as_g_node();
    if (g != nullptr && !mark.is_marked(g)) {
      step(g);
      // The rules compare by class, so one member of a group is enough; marking the group makes
      // the walk pass over the others.
      g->mark_identity_group(mark, nullptr, nullptr);
      remembered.push(g);
    }
    n = next;
  } while (n != nullptr && n != head);
  // Takes the marks off the remembered groups before the flag is given up. The test skips a node
  // already cleared through another member.
  while (ZRV2_g_node* g = remembered.pop())
    if (mark.is_marked(g)) g->unmark_identity_group(mark, nullptr);
}

}  // namespace

bool zrv2_in_same_pattern(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return false;
  // Collected once, as it is read again for each PATTERN incidence of a. Far ends are compared as
  // nodes, so two separate patterns do not match.
  const Incidences of_b = collect(b, PATTERN);
  for (const Incidence& pa : collect(a, PATTERN))
    for (const Incidence& pb : of_b)
      if (pa.far == pb.far) return true;
  return false;
}

bool zrv2_has_symmetry_relation(ZRV2_g_node* a, ZRV2_g_node* b) {
  for (const Incidence& s : collect(a, SYMMETRY)) {
    ZRV2_g_node* const partner = s.link->star_partner();
    if (one_class(partner, b)) return true;
  }
  return false;
}

ZRV2_g_node* zrv2_new_symmetry_axis_node(ZRV2_g_node* a, ZRV2_g_node* b, int level, ZRV2_node_list* list) {
  return a != nullptr && b != nullptr ? a->make_symmetry_axis(b, level, list) : nullptr;
}

// Looks for a line l1 touching x and another circle x2 while parallel to the line e through their
// centres, then makes every other suitable common tangent l4 parallel to l1. With radii 2 and
// centres (0,0) and (10,0), l1 may be y = 2 and l4 y = -2: the contacts of l4, (0,-2) and (10,-2),
// lie on one side of e, so l4 must run parallel to e and hence to l1.
int zrv2_prune_curve_tangents_at_circle(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  ZRV2_g_node* const p = centre_of(x);
  const Incidences t = tangencies(x);
  if (p == nullptr || t.size() < 2) return 0;
  int changed = 0;
  for (const Incidence& t1 : t) {
    ZRV2_g_node* const l1 = t1.far;
    if (!is_line(l1)) continue;
    for (const Incidence& a : tangencies(l1)) {
      ZRV2_g_node* const x2 = a.far;
      ZRV2_g_node* const p2 = is_circle(x2) && !one_class(x2, x) ? centre_of(x2) : nullptr;
      if (p2 == nullptr) continue;
      ZRV2_g_node* const e = line_through(p, p2);
      // A common tangent parallel to the line of centres, but not that line itself, means equal
      // radii. x2 also needs a second tangency, or there is no l4 to find.
      if (e == nullptr || !parallel_by_class(e, l1) || one_class(e, l1) || tangencies(x2).size() < 2) continue;
      for (const Incidence& tl : t) {
        ZRV2_g_node* const l4 = tl.far;
        if (!is_line(l4) || one_class(l4, l1) || one_class(l4, e)) continue;
        // A line already parallel gains nothing, and one known to be perpendicular to l1 would
        // contradict the new constraint.
        if (parallel_by_class(l4, l1) || perpendicular_by_class(l4, l1)) continue;
        ZRV2_h_node* const u = tangency(x2, l4);
        if (u == nullptr) continue;
        // Equal circles also have tangents that cross between them. Those touch on opposite sides
        // of the line of centres and are not parallel to it, so only the positions tell them from
        // the outer ones.
        if (!zrv2_tangents_touch_same_side(record_at_circle(tl.link), record_at_circle(u))) continue;
        if (l4->add_constraint(PARALLEL, l1, list, nullptr, nullptr) != nullptr) changed = 1;
      }
    }
  }
  return changed;
}

int zrv2_prune_curve_tangents(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* context) {
  int result = 0;
  once_per_group(unknown, context, [&](ZRV2_g_node* g) {
    if (is_circle(g) && zrv2_prune_curve_tangents_at_circle(g, internal) != 0) result = 1;
  });
  return result;
}

// Searches for a closed figure around x: b touches l1 and l3, v touches l2 and l4, k shares the
// centre of x and touches l3 and l4, with l3 parallel to l2 and l4 parallel to l1. The line e
// through the centres is the mirror axis. With x at the origin and e horizontal, l1: x+y=2, l2:
// y-x=2, l3: x-y=2 and l4: x+y=-2 fit, with b centred at (4,0) and v at (-4,0); l1 mirrors l3 and
// l2 mirrors l4.
int zrv2_prune_tangent_lines_circles_mirror_pair(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  ZRV2_g_node* const p = centre_of(x);
  const Incidences t = tangencies(x);
  if (circles_in(x) < kMirrorPairCircles || p == nullptr || t.size() < 2) return 0;
  int changed = 0;
  for (std::size_t i1 = 0; i1 < t.size(); ++i1) {
    const Incidence& t1 = t[i1];
    ZRV2_g_node* const l1 = t1.far;
    if (!is_line(l1)) continue;
    for (const Incidence& a : tangencies(l1)) {
      ZRV2_g_node* const b = a.far;
      if (!is_circle(b) || one_class(b, x) || in_location_class(b, x)) continue;
      ZRV2_g_node* const e = line_through(p, centre_of(b));
      if (e == nullptr) continue;
      // Swapping l1 with l2 only swaps b with v and l3 with l4, so each pair of tangencies is
      // tried once.
      for (std::size_t i2 = i1 + 1; i2 < t.size(); ++i2) {
        const Incidence& t2 = t[i2];
        ZRV2_g_node* const l2 = t2.far;
        if (!is_line(l2) || one_class(l2, l1)) continue;
        for (const Incidence& t3 : tangencies(l2)) {
          ZRV2_g_node* const v = t3.far;
          if (!is_circle(v) || one_class(v, x) || one_class(v, b) || in_location_class(v, b) || in_location_class(v, x))
            continue;
          // Both outer circles must be centred on e, otherwise e could not mirror the tangents of
          // v.
          if (!lies_on(centre_of(v), e)) continue;
          for (const Incidence& t4 : tangencies(b)) {
            ZRV2_g_node* const l3 = t4.far;
            if (!is_line(l3) || !parallel_by_class(l3, l2) || one_class(l3, l1) || one_class(l3, l2)) continue;
            for (const Incidence& t5 : tangencies(v)) {
              ZRV2_g_node* const l4 = t5.far;
              if (!is_line(l4) || !parallel_by_class(l4, l1) || one_class(l4, l2) || one_class(l4, l1) ||
                  one_class(l4, l3))
                continue;
              for (const Incidence& t6 : tangencies(l4)) {
                ZRV2_g_node* const k = t6.far;
                // k may be x itself or a separate circle on the same centre; the second case leads
                // to the IDENTICAL below.
                if (!is_circle(k) || !in_location_class(k, x)) continue;
                ZRV2_h_node* const t7 = tangency(l3, k);
                if (t7 == nullptr) continue;
                ZRV2_geometry* const axis = e->geometry_object();
                // Parallelism alone also fits tangents lying on the same side of e. Each mirror
                // pair is therefore checked twice, l1 with l3 at b and at x and k, l2 with l4 at v
                // and at x and k.
                if (!zrv2_contacts_on_opposite_sides(axis, record_at_circle(a.link), record_at_circle(t4.link)) ||
                    !zrv2_contacts_on_opposite_sides(axis, record_at_circle(t3.link), record_at_circle(t5.link)) ||
                    !zrv2_contacts_on_opposite_sides(axis, record_at_circle(t1.link), record_at_circle(t7)) ||
                    !zrv2_contacts_on_opposite_sides(axis, record_at_circle(t2.link), record_at_circle(t6.link)))
                  continue;
                if (!one_class(x, k) && x->add_constraint(IDENTICAL, k, list, nullptr, nullptr) != nullptr) changed = 1;
                // Each symmetry is added only where none is found yet, so a figure met again
                // through other links does not get a second one.
                if (zrv2_has_symmetry_between(l1, l3, e) == 0 && add_symmetric(l1, l3, e, list)) changed = 1;
                if (zrv2_has_symmetry_between(l2, l4, e) == 0 && add_symmetric(l2, l4, e, list)) changed = 1;
                // One matching k settles this l4; the search goes on with the next tangent of v.
                break;
              }
            }
          }
        }
      }
    }
  }
  return changed;
}

int zrv2_add_symmetric_tangent_pair(ZRV2_g_node* r1, ZRV2_g_node* r2, ZRV2_g_node* r3, ZRV2_g_node* r4, ZRV2_g_node* a,
                                    ZRV2_g_node* b, ZRV2_d_node_list* list) {
  if (one_class(a, b)) return 0;
  ZRV2_h_node* const a1 = tangency(a, r1);
  ZRV2_h_node* const a2 = tangency(a, r2);
  ZRV2_h_node* const b3 = tangency(b, r3);
  ZRV2_h_node* const b4 = tangency(b, r4);
  if (a1 == nullptr || a2 == nullptr || b3 == nullptr || b4 == nullptr) return 0;
  if (!zrv2_tangent_lines_on_opposite_sides(record_at_circle(a1), record_at_circle(a2), record_at_circle(b3),
                                            record_at_circle(b4)))
    return 0;
  // Tested before the axis is made, since making it puts a new node on the system's unknown list.
  if (zrv2_has_symmetry_relation(a, b)) return 0;
  ZRV2_idimension_system* const system = a->dimension_system();
  ZRV2_g_node* const axis =
      zrv2_new_symmetry_axis_node(a, b, a->level, system != nullptr ? &system->unknown_list : nullptr);
  if (axis == nullptr) return 0;
  return a->new_constraint(b, SYMMETRIC, list, axis, 1, nullptr) != nullptr ? 1 : 0;
}

// Takes c1 to c4 as the corners of a ring and looks for its four sides: e touches c1 and c2, mm c2
// and c3, o c3 and c4, d c4 and c1, with e parallel to o and mm to d. For circles of radius 1 at
// (5,5), (-5,5), (-5,-5) and (5,-5), e: y = 6 and o: y = -6 become one symmetric pair, mm: x = -6
// and d: x = 6 the other. Pairing y = 6 with y = -4 is refused, as both touch their circles from
// above.
int zrv2_prune_tangent_lines_circles_four_lines(ZRV2_g_node* /*x*/, ZRV2_g_node* c1, ZRV2_g_node* c2, ZRV2_g_node* c3,
                                                ZRV2_g_node* c4, ZRV2_d_node_list* list) {
  std::vector<ZRV2_g_node*> s;
  std::vector<ZRV2_g_node*> m;
  // c1 and c3 are opposite corners, so the lines touching one or the other include all four sides.
  for (const Incidence& i : tangencies(c1))
    if (is_line(i.far)) s.push_back(i.far);
  for (const Incidence& i : tangencies(c3))
    if (is_line(i.far)) m.push_back(i.far);
  int changed = 0;
  for (ZRV2_g_node* e : s) {
    if (!tangent_to(e, c2)) continue;
    for (ZRV2_g_node* d : s) {
      if (!tangent_to(d, c4)) continue;
      for (ZRV2_g_node* mm : m) {
        if (!tangent_to(mm, c2) || !parallel_by_class(mm, d)) continue;
        for (ZRV2_g_node* o : m) {
          if (!tangent_to(o, c4) || !parallel_by_class(o, e)) continue;
          if (zrv2_add_symmetric_tangent_pair(c1, c2, c3, c4, e, o, list) != 0) changed = 1;
          if (zrv2_add_symmetric_tangent_pair(c2, c3, c4, c1, mm, d, list) != 0) changed = 1;
        }
      }
    }
  }
  return changed;
}

int zrv2_prune_tangent_lines_circles_four_circles(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  if (circles_in(x) < kFourCircleCircles) return 0;
  std::vector<ZRV2_g_node*> w;
  for (const Incidence& i : tangencies(x))
    if (is_circle(i.far)) w.push_back(i.far);
  int changed = 0;
  const std::size_t n = w.size();
  for (std::size_t i1 = 0; i1 < n; ++i1) {
    ZRV2_g_node* const c1 = w[i1];
    for (std::size_t i2 = i1 + 1; i2 < n; ++i2) {
      ZRV2_g_node* const c2 = w[i2];
      // Each candidate must be a different circle of the same radius as those chosen before it,
      // and share no pattern with them. Radii are compared with c1 alone, because being in one
      // radius class carries over to the others.
      if (one_class(c2, c1) || c2->same_radius_class(c1) == 0 || zrv2_in_same_pattern(c1, c2)) continue;
      for (std::size_t i3 = i2 + 1; i3 < n; ++i3) {
        ZRV2_g_node* const c3 = w[i3];
        if (one_class(c3, c1) || one_class(c3, c2) || c3->same_radius_class(c1) == 0) continue;
        if (zrv2_in_same_pattern(c3, c1) || zrv2_in_same_pattern(c3, c2)) continue;
        for (std::size_t i4 = i3 + 1; i4 < n; ++i4) {
          ZRV2_g_node* const c4 = w[i4];
          if (one_class(c4, c1) || one_class(c4, c2) || one_class(c4, c3) || c4->same_radius_class(c1) == 0) continue;
          if (zrv2_prune_tangent_lines_circles_four_lines(x, c1, c2, c3, c4, list) != 0) changed = 1;
        }
      }
    }
  }
  return changed;
}

// Two equal circles touching x mirror each other about a line through the centre of x that is
// perpendicular to their line of centres. The candidate axes are the lines already coincident with
// that centre, so without one the rule adds nothing.
int zrv2_prune_tangent_lines_circles_axis(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  ZRV2_g_node* const p = centre_of(x);
  if (p == nullptr) return 0;
  const Incidences cp = coincidences(p);
  if (cp.empty()) return 0;
  const Incidences t = tangencies(x);
  int changed = 0;
  for (std::size_t i1 = 0; i1 < t.size(); ++i1) {
    ZRV2_g_node* const c1 = t[i1].far;
    if (!is_circle(c1)) continue;
    ZRV2_g_node* const p1 = centre_of(c1);
    // A tangent circle without a centre point ends the search for this circle.
    if (p1 == nullptr) return changed;
    for (std::size_t i2 = i1 + 1; i2 < t.size(); ++i2) {
      ZRV2_g_node* const c2 = t[i2].far;
      if (!is_circle(c2) || one_class(c2, c1) || c2->same_radius_class(c1) == 0) continue;
      ZRV2_g_node* const l12 = line_through(p1, centre_of(c2));
      if (l12 == nullptr) continue;
      if (x->is_fixed_direct() && c1->is_fixed_direct() && c2->is_fixed_direct() && lies_on(p, l12)) continue;
      for (const Incidence& ca : cp) {
        ZRV2_g_node* const a = ca.far;
        if (!is_line(a) || !perpendicular_by_class(a, l12)) continue;
        if (zrv2_has_symmetry_between(c1, c2, a) != 0) continue;
        // Equal radii and a perpendicular axis do not settle the figure, as one circle may touch
        // from inside and the other from outside. With x of radius 5 at the origin and circles of
        // radius 1 at (-3.6,4.8) and (3.6,4.8), the contacts (-3,4) and (3,4) lie on opposite
        // sides of the vertical axis and both below the line of centres, so the test passes.
        // Circles at (-6,0) and (6,0) touch on their line of centres and fail.
        if (!zrv2_tangencies_mirror_about_line(a->geometry_object(), record_at_circle(t[i1].link),
                                               record_at_circle(t[i2].link)))
          continue;
        if (add_symmetric(c1, c2, a, list)) {
          changed = 1;
          // One axis is enough for this pair, so the remaining lines through the centre are not
          // tried.
          break;
        }
      }
    }
  }
  return changed;
}

// Handles two pairs of circles on crossing lines of centres: c1 and c2, which both touch x, on
// l12, and x with c3, which touches c2, on l. When the lines are perpendicular, each can serve as
// mirror axis for the pair centred on the other, and the distances already given decide which pair
// gets the constraint.
int zrv2_prune_tangent_lines_circles_centre_lines(ZRV2_g_node* x, ZRV2_d_node_list* list) {
  ZRV2_g_node* const p = centre_of(x);
  if (p == nullptr) return 0;
  const Incidences t = tangencies(x);
  int changed = 0;
  for (std::size_t i1 = 0; i1 < t.size(); ++i1) {
    ZRV2_g_node* const c1 = t[i1].far;
    ZRV2_g_node* const p1 = is_circle(c1) ? centre_of(c1) : nullptr;
    if (p1 == nullptr) continue;
    for (std::size_t i2 = i1 + 1; i2 < t.size(); ++i2) {
      ZRV2_g_node* const c2 = t[i2].far;
      if (!is_circle(c2) || one_class(c2, c1)) continue;
      ZRV2_g_node* const p2 = centre_of(c2);
      ZRV2_g_node* const l12 = p2 != nullptr ? line_through(p1, p2) : nullptr;
      if (l12 == nullptr) continue;
      for (const Incidence& t3 : tangencies(c2)) {
        ZRV2_g_node* const c3 = t3.far;
        // c2 touches x itself, so x turns up among its tangencies and has to be left out.
        if (!is_circle(c3) || one_class(c3, x)) continue;
        ZRV2_g_node* const p3 = centre_of(c3);
        ZRV2_g_node* const l = p3 != nullptr ? line_through(p, p3) : nullptr;
        if (l == nullptr || !perpendicular_by_class(l, l12)) continue;
        // If either pair is already mirrored, the figure needs nothing more from this rule.
        if (c1->mirrors_through(c2, l) != 0 || x->mirrors_through(c3, l12) != 0) continue;
        // on_a says both centres on l are tied by distance to l12, on_b that both centres on l12
        // are tied to l. Exactly one must hold: on_a alone mirrors c1 and c2 about l, on_b alone
        // mirrors x and c3 about l12, and both or neither adds nothing.
        const bool on_a = zrv2_distance_linked(p, l12) && zrv2_distance_linked(p3, l12);
        const bool on_b = zrv2_distance_linked(p1, l) && zrv2_distance_linked(p2, l);
        if (on_a && !on_b) {
          if (add_symmetric(c1, c2, l, list)) changed = 1;
        } else if (!on_a && on_b) {
          if (add_symmetric(x, c3, l12, list)) changed = 1;
        }
      }
    }
  }
  return changed;
}

int zrv2_prune_tangent_lines_circles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                     ZRV2_manager_globals* context) {
  int result = 0;
  once_per_group(unknown, context, [&](ZRV2_g_node* g) {
    if (!is_circle(g)) return;
    // All four rules run for each circle visited, whatever the earlier ones added; result only
    // records that some rule changed something.
    if (zrv2_prune_tangent_lines_circles_mirror_pair(g, internal) != 0) result = 1;
    if (zrv2_prune_tangent_lines_circles_four_circles(g, internal) != 0) result = 1;
    if (zrv2_prune_tangent_lines_circles_axis(g, internal) != 0) result = 1;
    if (zrv2_prune_tangent_lines_circles_centre_lines(g, internal) != 0) result = 1;
  });
  return result;
}
