#include "graph/prune_list_preparation.h"

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry.h"
#include "graph/implied_constraints.h"
#include "graph/implied_incidences.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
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

// True when the list's only member is one plain geometry (a fixed one: a partition that holds a fixed
// geometry by itself): no set or member list, not dragged, no offset family, not a spline (the
// incidence step relates fixed splines on their own), order word 0. Every relation of the
// preparations pairs two members of one working list, so with one node there is none to make, and
// each preparation hands the node back to the list it came from. The moves out and back would leave
// the node's links to its system's counts and solve state as they are, the pass switch off (as it
// is) and the order word 0; with no timer sink to report them, nothing tells them from no moves.
bool lone_node(ZRV2_g_node_list* unknown) {
  ZRV2_node* const node = unknown->head;
  if (node == nullptr || node->next != node || unknown->count() != 1) return false;
  ZRV2_g_node* const g = node->as_g_node();
  if (g == nullptr || zrv2_is_set_kind(g->kind()) || g->kind() == kGKindSpline || g->member_list() != nullptr ||
      g->support_mode() != kSupportModeNone || g->offset_family_slot >= 0 || g->order_number != 0)
    return false;
  const ZRV2_manager_globals* const ctx = g->context;
  if (ctx == nullptr || ctx->pass_switch != 0) return false;
  if (ctx->timer_manager != nullptr && ctx->timer_manager->sink() != nullptr) return false;
  const ZRV2_idimension_system* const system = unknown->system_owner();
  if (system == nullptr || g->global_data != &system->counts) return false;
  return g->geometry == nullptr || g->geometry->solve_state == &g->global_data->solve_state;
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
  if (nothing_to_imply(unknown) || lone_node(unknown)) {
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
