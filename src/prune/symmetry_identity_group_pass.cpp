// The last symmetry pass: once per identity group, tangent crossings and fixed mirror chains. A point
// and its image on two circles of one radius, touched by one line across the axis: the line meets
// the axis on the line of the two centres when the contacts lie on opposite sides of it. A fixed axis
// mirroring a pair whose members a second axis mirrors onto fixed geometry: the fixed images mirror
// each other about the fixed axis when their positions say so.

#include <vector>

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/constraint_link_record.h"
#include "prune/equal_distance_common.h"
#include "prune/symmetry_passes.h"
#include "prune/symmetry_point_passes.h"
#include "resolve/resolve_record.h"

using namespace zrv2_eqd;

namespace {

using zrv2_node_reads::fixed_of;

bool contacts_opposite(ZRV2_h_node* t, ZRV2_h_node* t2) {
  ZRV2_resolve_record first(nullptr, nullptr, nullptr);
  ZRV2_resolve_record second(nullptr, nullptr, nullptr);
  zrv2_describe_constraint_link(t, &first);
  zrv2_describe_constraint_link(t2, &second);
  return zrv2_tangent_points_opposite(first, second);
}

}  // namespace

// f touches the circles at P and at its image q, and h is the midpoint between them. With y at x =
// 0, P = (-3,0), q = (3,0) and radius 2, centres (-3,2) and (3,-2) have their midpoint at (0,0),
// which is h, so h lies on the centre line. With centres (-3,2) and (3,2) the centre line is y = 2
// and misses h.
int zrv2_prune_symmetry_tangent_crossing(ZRV2_g_node* p, ZRV2_d_node_list* target) {
  if (!is_point(p) || count_of(p, SYMMETRY) == 0) return 0;
  const Links on_p = links_of(p, COINCIDENT);
  if (on_p.size() < 2) return 0;
  int result = 0;
  for (const Link& pr : on_p) {
    ZRV2_g_node* const r = pr.far;
    if (!is_circle(r)) continue;
    ZRV2_g_node* const s = r->find_centre_point(0);
    const Links r_tangents = links_of(r, TANGENT);
    if (s == nullptr || r_tangents.empty()) continue;
    for (const Link& sym : links_of(p, SYMMETRY)) {
      ZRV2_g_node* const y = sym.d->star_end_forward();
      ZRV2_g_node* const q = sym.link->star_partner();
      if (y == nullptr || q == nullptr) continue;
      for (const Link& qn : links_of(q, COINCIDENT)) {
        ZRV2_g_node* const n = qn.far;
        // Equal radii are what puts the crossing on the axis; radii 2 and 4 on opposite sides
        // would shift it away from h.
        if (!is_circle(n) || concentric(n, r) || n->same_radius_class(r) == 0) continue;
        ZRV2_g_node* const c = n->find_centre_point(0);
        ZRV2_g_node* const e = c != nullptr ? zrv2_common_coincident_line(s, c, nullptr, nullptr) : nullptr;
        if (e == nullptr) continue;
        for (const Link& t : r_tangents) {
          ZRV2_g_node* const f = t.far;
          ZRV2_h_node* t2 = nullptr;
          if (!is_line(f) || one_class(f, e) || !perpendicular(f, y)) continue;
          if (zrv2_find_tangent_in_class(n, f, &t2, nullptr) == 0 || !lies_on(f, p)) continue;
          ZRV2_g_node* const h = y->common_coincident_point(f);
          if (h == nullptr) continue;
          ZRV2_d_node* on_e = nullptr;
          const bool on_centre_line = h->find_coincident_constraint(e, &on_e, nullptr) != 0;
          if (target != nullptr) {
            // An existing coincidence needs no copy, and contacts on one side make the centre line
            // parallel to f, so h could not lie on it.
            if (on_centre_line || !contacts_opposite(t.link, t2)) continue;
            if (h->add_constraint(COINCIDENT, e, target, nullptr, nullptr) != nullptr) result = 1;
          } else if (on_centre_line && on_e != nullptr && on_e->release_with_status(PRUNED) != 0) {
            result = 1;
          }
        }
      }
    }
  }
  return result;
}

// Works in add mode alone, with a fixed line x. Take x as the vertical through (0,0), a = (-2,1)
// and b = (2,1). Mirrored about a horizontal y at height 3 they give (-2,5) and (2,5), again a
// pair about x. A diagonal y through (0,0) and (1,1) gives (1,-2) and (1,2), which are no such
// pair; hence the position test before anything is added.
int zrv2_prune_symmetry_fixed_mirror_pairs(ZRV2_g_node* x, ZRV2_d_node_list* target) {
  if (target == nullptr || !is_line(x)) return 0;
  ZRV2_g_node* const fx = fixed_of(x);
  if (fx == nullptr) return 0;
  int result = 0;
  for (const Link& ax : links_of(x, AXIS_SYMMETRY)) {
    ZRV2_g_node* const a = ax.d->get_star_first_end();
    ZRV2_g_node* const b = ax.d->get_star_second_end();
    if (a == nullptr || b == nullptr || !(is_point(a) || is_circle(a)) || fixed_of(a) != nullptr ||
        fixed_of(b) != nullptr)
      continue;
    const Links of_a = links_of(a, SYMMETRY);
    if (of_a.size() < 2) continue;
    for (const Link& s : of_a) {
      ZRV2_g_node* const y = s.d->star_end_forward();
      if (y == nullptr || one_class(y, x) || fixed_of(y) != nullptr) continue;
      ZRV2_g_node* const first = s.d->get_star_first_end();
      ZRV2_g_node* const second = s.d->get_star_second_end();
      ZRV2_g_node* n = nullptr;
      // Either end of the star may be the one in a's class; n is the other end and stays null when
      // neither matches.
      if (one_class(first, a)) n = second;
      else if (one_class(second, a)) n = first;
      ZRV2_g_node* const fn = fixed_of(n);
      if (fn == nullptr) continue;
      for (const Link& ay : links_of(y, AXIS_SYMMETRY)) {
        ZRV2_g_node* const m1 = ay.d->get_star_first_end();
        ZRV2_g_node* const m2 = ay.d->get_star_second_end();
        ZRV2_g_node* f = nullptr;
        if (one_class(m1, b)) f = m2;
        else if (one_class(m2, b)) f = m1;
        ZRV2_g_node* const ff = fixed_of(f);
        // A pair already mirrored about x is not stated again, and a figure in which two members
        // are the same node is no chain.
        if (ff == nullptr || n->mirrors_through(f, x) != 0 || n == b || a == f || n == f) continue;
        ZRV2_geometry* const gn = fn->geometry_object();
        ZRV2_geometry* const gf = ff->geometry_object();
        ZRV2_geometry* const gx = fx->geometry_object();
        if (gn == nullptr || gf == nullptr || gx == nullptr) continue;
        if (!gn->is_symmetric_to(gf, gx, linear_of(x), angular_of(x))) continue;
        if (n->all_fixed_or_any_movable_3(f, x) == 0) continue;
        if (n->new_constraint(f, SYMMETRIC, target, x, 1, nullptr) != nullptr) result = 1;
      }
    }
  }
  return result;
}

// The nodes are copied out first, so the rules, which add and release constraints, run after the
// walk has ended. A group is marked before its first member is handled, so later members are
// skipped; with a zero flag bit the rules run for every node collected.
int zrv2_prune_symmetry_identity_groups(ZRV2_g_node_list* unknown, ZRV2_d_node_list* target,
                                        ZRV2_manager_globals* context) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  std::vector<ZRV2_g_node*> nodes;
  unknown->for_each_flat([&](ZRV2_g_node* g) { nodes.push_back(g); });
  ZRV2_auto_reset_flag mark(context != nullptr ? &context->flag_pool : nullptr);
  int result = 0;
  for (ZRV2_g_node* n : nodes) {
    if (mark.bit() != 0) {
      if (mark.is_marked(n)) continue;
      n->mark_identity_group(mark, nullptr, nullptr);
    }
    // Both calls run before the results are tested, so a hit in the first rule does not keep the
    // second from running.
    const int a = zrv2_prune_symmetry_tangent_crossing(n, target);
    const int b = zrv2_prune_symmetry_fixed_mirror_pairs(n, target);
    if (a != 0 || b != 0) result = 1;
  }
  return result;
}
