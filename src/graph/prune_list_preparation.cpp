#include "graph/prune_list_preparation.h"

#include "nodes/typed_node_lists.h"

void zrv2_prepare_prune_lists(ZRV2_g_node_list* unknown, ZRV2_d_node_list* temporary, int step, int /*argument*/) {
  if (unknown == nullptr || temporary == nullptr) return;
  // The first preparation starts from an empty output list; its former members are erased.
  if (step == kPruneListsFirst)
    while (ZRV2_node* const n = temporary->head) n->erase();
  // PROVISIONAL: the reordering and the internal constraints it makes belong to the graph analysis
  // subsystem, which is not built; the unknown list keeps its order and no constraint is made.
}
