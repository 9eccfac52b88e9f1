#include "graph/prune_list_preparation.h"

#include "geometry/objects/geometry.h"
#include "graph/implied_constraints.h"
#include "graph/implied_incidences.h"
#include "nodes/geometry_node.h"
#include "nodes/list_snapshot.h"
#include "nodes/typed_node_lists.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

namespace {

// True when no preparation has anything to act on in the unknown list: no fixed node (the passes
// relate fixed geometry only, co-dragged and translated nodes being fixed ones), no set (whose
// members they lend out and relate), no node taking part in a drag and no node of an offset family
// (whose move would unpark it). Every preparation then hands each node back where it stood; a node
// whose order word holds a number answers false, as the preparations that number the nodes clear
// every word when they end.
bool nothing_to_imply(ZRV2_g_node_list* unknown) {
  // At most the list's kept count of members: the walk ends even on a ring that lost its head.
  ZRV2_node* node = unknown->head;
  for (int remaining = unknown->count(); remaining > 0 && node != nullptr; --remaining, node = node->next) {
    ZRV2_g_node* const g = node->as_g_node();
    if (g == nullptr || g->fixity == kFixityFixed || zrv2_is_set_kind(g->kind()) || g->member_list() != nullptr ||
        g->support_mode() != kSupportModeNone || g->offset_family_slot >= 0 || g->order_number != 0)
      return false;
  }
  return true;
}

}  // namespace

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
  if (nothing_to_imply(unknown)) {
    // The two steps that empty the list still do.
    if (step == kPruneListsFirst || step == kPruneListsSecond)
      while (ZRV2_node* const n = temporary->head) n->erase();
    return;
  }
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
