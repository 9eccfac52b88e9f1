// Mirror pruning of contacts in the pattern tail. A tangency or a point-on-curve coincidence in a
// symmetric model has mirror images; handed one contact of such a family, the mirror pruning releases
// its images. The contacts of the rule loop's temporary list are handed over in list order.

#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/typed_node_lists.h"
#include "prune/pattern_rules.h"
#include "zrv/zrv_enums.h"

namespace {

// An unreleased TANGENT, or an unreleased COINCIDENT that does not make its two geometries one.
bool is_contact(ZRV2_d_node* d) {
  if (d == nullptr || (d->kind != TANGENT && d->kind != COINCIDENT)) return false;
  if (d->kind == COINCIDENT && zrv2_walk::is_identity(d)) return false;
  ZRV2_h_node* const first = d->first_link();
  return first != nullptr && first->is_active();
}

// Configuration classes 0 and 1 are handed over; 2, 3 and 4 only without a solution choice.
bool handed_over(ZRV2_d_node* d) {
  const int configuration = d->configuration_class();
  if (configuration == 0 || configuration == 1) return true;
  return configuration >= 2 && configuration <= 4 && d->choice_code == 0;
}

}  // namespace

void zrv2_prune_mirrored_temporary_contacts(ZRV2_d_node_list* temporary, ZRV2_manager_globals* context) {
  if (temporary == nullptr || temporary->head == nullptr || context == nullptr) return;
  // 1.
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  if (mark.bit() == 0) return;
  // 2. In list order; the list itself is not changed by the hand-over (releases change statuses).
  ZRV2_node* const head = temporary->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    ZRV2_d_node* const d = n->as_d_node();
    if (is_contact(d) && handed_over(d)) {
      if (!mark.is_marked(d)) zrv2_mirror_prune_same_kind_at(d, context, d, &mark);
      zrv2_mirror_prune_equal_distances_at(d, context, d);
    }
    n = next;
  } while (n != nullptr && n != head);
  // 3. The mark clears every node it marked when it ends.
}

void zrv2_mirror_prune_temp_constraints(ZRV2_d_node_list* temporary, ZRV2_manager_globals* context) {
  zrv2_prune_mirrored_temporary_contacts(temporary, context);
}
