#include "prune/set_rule_helpers.h"

#include "graph/rigid_collection.h"
#include "manager/auto_flag.h"
#include "nodes/typed_node_lists.h"
#include "numeric/subdiagram_snapshot.h"
#include "prune/position_propagation.h"
#include "prune/position_set_rules.h"
#include "prune/position_transfer_rules.h"
#include "prune/solve_state_guard.h"
#include "sets/scalable_set_subdiagram.h"

namespace zrv2_set_rules {

void collect_active_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& out) {
  ZRV2_h_node_list* const list = node != nullptr ? node->end_links : nullptr;
  if (list == nullptr) return;
  ZRV2_node* link = list->head;
  for (std::int32_t i = 0; link != nullptr && i < list->active_count; ++i) {
    out.push(static_cast<ZRV2_h_node*>(link));
    link = link->next;
    if (link == list->head) break;
  }
}

// The constraints that hold the node rigidly to its cluster: the identity links the rigid-connection
// walk crosses from it (active links only, each node once).
void collect_rigid_constraints(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& out) {
  if (node == nullptr) return;
  ZRV2_auto_reset_flag mark(node);
  ZRV2_stack<ZRV2_g_node> nodes;
  zrv2_collect_rigidly_connected(node, mark, nodes, &out, 0, 0, 0, 0);
}

// The deferred constraints are tried newest first, each with those kept so far, in a numerical solve
// of the set occurrence (the set's transform and scale the unknowns, the far geometry held): a
// constraint is kept when the equations kept stay within the set's freedoms (three when its
// direction is known, which keeps its rotation out of the solve) and the solve converges within the
// tight tolerance. A trial that fails puts the set back. The order words hold propagation data, so
// they are set aside for the solves, and the kept constraints are marked once they are back.
int solve_scalable_set_occurrence(ZRV2_g_node* set, int fixed_from_lines, ZRV2_stack<ZRV2_d_node>& used,
                                  ZRV2_set_placement_lists& lists, ZRV2_known_record* record) {
  if (set == nullptr || set->context == nullptr || lists.deferred.empty()) return 0;
  const bool direction_known = fixed_from_lines != 0 || zrv2_mask_test(set, kMaskTestDirection) != 0;
  const int budget = direction_known ? 3 : 4;
  ZRV2_stack<ZRV2_h_node> kept;
  {
    zrv2_solve_state_guard guard(set->dimension_system());
    int equations = 0;
    // The stack reads newest first from index 0.
    for (std::size_t i = 0; i < lists.deferred.count() && equations < budget; ++i) {
      ZRV2_h_node* const link = lists.deferred.at(i);
      ZRV2_d_node* const d = constraint_of(link);
      const int e = d != nullptr ? d->equation_count() : 0;
      if (e <= 0 || equations + e > budget) continue;
      kept.push(link);
      ZRV2_scal_set_occ_subdiagram subdiagram(set, set->context, set->global_data);
      subdiagram.build_from_constraints(set, kept, 1);
      if (direction_known) subdiagram.freeze_first_direction = 1;
      subdiagram.compute_size();
      ZRV2_geometry_snapshot before(set->context, &subdiagram, 0);
      if (subdiagram.compute(0, 1, 1, 1) == 3) {
        equations += e;
      } else {
        before.restore(&subdiagram, set->solve_state(), 1);
        kept.pop();
      }
    }
  }
  for (std::size_t i = 0; i < kept.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(kept.at(i));
    if (d->get_star_node() != nullptr) {
      zrv2_mark_star_direction(d, record);
      zrv2_mark_star_location(d, record);
    } else {
      zrv2_mark_constraint_used(d, record);
      used.push(d);
    }
  }
  return kept.empty() ? 0 : 1;
}

}  // namespace zrv2_set_rules
