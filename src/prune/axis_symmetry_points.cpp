// Axis symmetry of point triples: P, Q and R mirrored pairwise about three axes that meet in O. The
// lines PO, QO and RO are mirrored about the same axes, and each mirrored pair lies on a circle
// centred on its axis. Two of the mirrors and the point O already place the third pair, so the
// three symmetries of P towards Q, Q towards R and P towards R, and R's coincidence with its line
// through O, are released PRUNED.

#include "prune/axis_symmetry_points.h"

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetry_link_stack.h"

using namespace zrv2_symmetry_links;

namespace {

// Two circles of distinct figures: neither the same class nor the same centre.
bool distinct_circles(const ZRV2_g_node* a, const ZRV2_g_node* b) { return !in_class(a, b) && !same_location(a, b); }

}  // namespace

ZRV2_g_node* zrv2_find_symmetric_pair_circle(ZRV2_g_node* p, ZRV2_g_node* q, ZRV2_g_node* axis) {
  if (p == nullptr || q == nullptr || axis == nullptr) return nullptr;
  const Links on_axis(axis, COINCIDENT);
  if (on_axis.size() < 2) return nullptr;
  for (std::size_t i = 0; i < on_axis.size(); ++i) {
    ZRV2_g_node* const e = on_axis.far(i);
    if (!is_point(e)) continue;
    const Links at_e(e, COINCIDENT);
    for (std::size_t j = 0; j < at_e.size(); ++j) {
      ZRV2_g_node* const g = at_e.far(j);
      if (!is_circle(g) || !lies_on(g, p) || !lies_on(g, q)) continue;
      ZRV2_g_node* const centre = g->find_centre_point(0);
      if (centre != nullptr && lies_on(centre, axis)) return g;
    }
  }
  return nullptr;
}

int zrv2_prune_symmetric_point_triple(ZRV2_g_node* p) {
  const Links at_p(p, SYMMETRY);
  if (at_p.size() < 2) return 0;
  int released = 0;
  for (std::size_t i = 0; i < at_p.size(); ++i) {
    ZRV2_g_node* const q = at_p.far(i);
    const Links at_q(q, SYMMETRY);
    if (at_q.size() < 2) continue;
    ZRV2_d_node* const d1 = at_p.constraint(i);
    ZRV2_g_node* const a1 = axis_of(d1);
    ZRV2_g_node* const m = zrv2_find_symmetric_pair_circle(p, q, a1);
    if (m == nullptr) continue;
    for (std::size_t j = 0; j < at_q.size(); ++j) {
      ZRV2_g_node* const r = at_q.far(j);
      if (r == nullptr || in_class(r, p)) continue;
      ZRV2_d_node* const d2 = at_q.constraint(j);
      ZRV2_g_node* const a2 = axis_of(d2);
      if (a2 == nullptr || in_class(a2, a1)) continue;
      ZRV2_g_node* const n = zrv2_find_symmetric_pair_circle(q, r, a2);
      if (n == nullptr || !distinct_circles(n, m)) continue;
      ZRV2_g_node* const o = a1->common_coincident_point(a2);
      if (o == nullptr) continue;
      ZRV2_d_node* k = nullptr;
      ZRV2_g_node* const x = zrv2_common_coincident_line(p, o, nullptr, nullptr);
      ZRV2_g_node* const y = zrv2_common_coincident_line(q, o, nullptr, nullptr);
      ZRV2_g_node* const z = zrv2_common_coincident_line(r, o, &k, nullptr);
      if (x == nullptr || y == nullptr || z == nullptr || k == nullptr) continue;
      if (zrv2_has_symmetry_between(x, y, a1) == 0 || zrv2_has_symmetry_between(y, z, a2) == 0) continue;
      std::size_t third = at_p.size();
      for (std::size_t t = 0; t < at_p.size() && third == at_p.size(); ++t)
        if (in_class(at_p.far(t), r)) third = t;
      if (third == at_p.size()) continue;
      ZRV2_d_node* const d3 = at_p.constraint(third);
      ZRV2_g_node* const a3 = axis_of(d3);
      if (a3 == nullptr || !lies_on(a3, o) || zrv2_has_symmetry_between(x, z, a3) == 0) continue;
      ZRV2_g_node* const k3 = zrv2_find_symmetric_pair_circle(p, r, a3);
      if (k3 == nullptr || !distinct_circles(k3, m) || !distinct_circles(k3, n)) continue;
      // A spoke is released with its whole star: a symmetry is one constraint to resolution, and a
      // star left with two active spokes of three would hold half a mirror that no resolver reads.
      // So the three symmetries go as a whole, not only the spokes named here.
      released += prune(d1);
      released += prune(d2);
      released += prune(d3);
      released += prune(k);
      break;
    }
  }
  return released;
}

int zrv2_prune_axis_symmetry_points(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  if (unknown == nullptr || context == nullptr || unknown->head == nullptr) return 0;
  // The reset flag clears every node it marked when it goes, on every way out.
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  if (mark.bit() == 0) return 0;
  int released = 0;
  ZRV2_node* const head = unknown->head;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    ZRV2_g_node* const g = node->as_g_node();
    if (is_point(g) && !mark.is_marked(g)) {
      g->mark_identity_group(mark, nullptr, nullptr);
      released += zrv2_prune_symmetric_point_triple(g);
    }
    node = next;
  } while (node != nullptr && node != head);
  return released != 0 ? 1 : 0;
}
