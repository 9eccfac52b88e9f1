#include "graph/prune_list_preparation.h"

#include "graph/implied_constraints.h"
#include "graph/implied_incidences.h"
#include "nodes/typed_node_lists.h"

// The four preparations are the four entries of the implied constraints among fixed geometry: the
// relations that fixed and co-dragged geometry already shows become held kit-made constraints, so
// that the rules can recognise the application's constraints that merely restate them.
void zrv2_prepare_prune_lists(ZRV2_g_node_list* unknown, ZRV2_d_node_list* temporary, int step, int argument) {
  if (unknown == nullptr || temporary == nullptr) return;
  if (unknown->is_system_list() == 0) {
    // Only a system's unknown list is prepared; the first step still starts from an empty list.
    if (step == kPruneListsFirst)
      while (ZRV2_node* const n = temporary->head) n->erase();
    return;
  }
  auto* const system_list = static_cast<ZRV2_ds_g_node_list*>(unknown);
  switch (step) {
    case kPruneListsFirst:
      system_list->add_implied_identities(temporary, argument);
      return;
    case kPruneListsSecond:
      system_list->add_implied_incidences(temporary, argument, 1);
      return;
    case kPruneListsThird:
      system_list->add_implied_directions_and_centres(temporary, argument, 1);
      return;
    case kPruneListsFourth:
      system_list->add_implied_equal_radii(temporary);
      return;
    default:
      return;
  }
}
