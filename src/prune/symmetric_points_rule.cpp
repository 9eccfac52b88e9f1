// A point mirrored twice, about two perpendicular axes: P about X1 to N, N about X2 to M. Circles
// through P and through M touch lines across X1 through P and through M; a line through the first
// circle's centre parallel to X1 mirrors about X1 to a line, and the second circle's centre lying on
// that image is implied by the double symmetry. That COINCIDENT is pruned with its mirror images;
// the constraints that hold the configuration (P on G, M on G2, the first centre on O) stay.

#include <vector>

#include "evaluate/model_statistics.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_common.h"
#include "prune/over_definition_rules.h"
#include "prune/symmetric_pair_tail_rules.h"

using namespace zrv2_eqd;

namespace {

ZRV2_d_node* coincidence_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* d = nullptr;
  if (a->find_coincident_constraint(b, &d, nullptr) == 0) return nullptr;
  return d;
}

}  // namespace

int zrv2_prune_symmetric_points_at_point(ZRV2_g_node* p) {
  if (!is_point(p)) return 0;
  int result = 0;
  for (const Link& s1 : links_of(p, SYMMETRY)) {
    ZRV2_g_node* const n = s1.link->star_partner();
    ZRV2_g_node* const x1 = s1.d->star_end_forward();
    if (n == nullptr || x1 == nullptr) continue;
    for (const Link& s2 : links_of(n, SYMMETRY)) {
      ZRV2_g_node* const x2 = s2.d->star_end_forward();
      if (x2 == nullptr || !perpendicular(x2, x1)) continue;
      ZRV2_g_node* const m = s2.link->star_partner();
      if (m == nullptr) continue;
      const Links on_p = links_of(p, COINCIDENT);
      if (on_p.size() < 2) continue;
      for (const Link& pk : on_p) {
        ZRV2_g_node* const k = pk.far;
        if (!is_circle(k)) continue;
        ZRV2_g_node* const e = k->find_centre_point(0);
        if (e == nullptr || count_of(e, COINCIDENT) == 0) continue;
        for (const Link& kt : links_of(k, TANGENT)) {
          ZRV2_g_node* const g = kt.far;
          if (!is_line(g) || !perpendicular(g, x1)) continue;
          ZRV2_d_node* const c1 = coincidence_between(p, g);
          if (c1 == nullptr) continue;
          const Links on_m = links_of(m, COINCIDENT);
          if (on_m.size() < 2) continue;
          for (const Link& mi : on_m) {
            ZRV2_g_node* const i = mi.far;
            if (!is_circle(i) || one_class(i, k)) continue;
            ZRV2_g_node* const l = i->find_centre_point(0);
            if (l == nullptr) continue;
            for (const Link& it : links_of(i, TANGENT)) {
              ZRV2_g_node* const g2 = it.far;
              if (!is_line(g2) || one_class(g2, g) || !parallel(g2, g)) continue;
              ZRV2_d_node* const c2 = coincidence_between(m, g2);
              if (c2 == nullptr) continue;
              for (const Link& eo : links_of(e, COINCIDENT)) {
                ZRV2_g_node* const o = eo.far;
                if (!is_line(o) || !parallel(o, x1) || one_class(o, g) || one_class(o, g2)) continue;
                ZRV2_g_node* const image = zrv2_find_mirror_image(o, x1, 0, nullptr);
                if (image == nullptr) continue;
                ZRV2_d_node* const c4 = coincidence_between(l, image);
                if (c4 == nullptr) continue;
                if (c4->release_with_status(PRUNED) != 0) result = 1;
                ZRV2_stack<ZRV2_node> start;
                start.push(eo.d);
                start.push(c1);
                start.push(c2);
                zrv2_mirror_prune_same_kind(c4, &start, l->context, 1);
              }
            }
          }
        }
      }
    }
  }
  return result;
}

int zrv2_prune_symmetric_points(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                ZRV2_model_statistics* counts) {
  if (counts == nullptr || counts->symmetrics == 0 || unknown == nullptr || unknown->head == nullptr) return 0;
  std::vector<ZRV2_g_node*> points;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (is_point(g)) points.push_back(g);
  });
  ZRV2_auto_reset_flag mark(context != nullptr ? &context->flag_pool : nullptr);
  int result = 0;
  for (ZRV2_g_node* p : points) {
    if (mark.bit() != 0) {
      if (mark.is_marked(p)) continue;
      p->mark_identity_group(mark, nullptr, nullptr);
    }
    if (zrv2_prune_symmetric_points_at_point(p) != 0) result = 1;
  }
  return result;
}
