// The resolve loop of one dimension system: the geometry of the unknown list is placed one node at a
// time, cheapest first (immediate, level 0, the best of level 1); a stuck loop prunes scaling
// constraints, tries a loop hub, then the set search, the split and the numerical fallback.

#include "evaluate/dimension_system.h"
#include "evaluate/resolve_timer.h"
#include "geometry/queries/abort_poll.h"
#include "graph/split_reducible.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kPruned = 13;

bool is_set_kind(int kind) { return kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindSet; }

}  // namespace

// PROVISIONAL: not built yet.
int ZRV2_idimension_system::resolve_geometries(int, ZRV2_g_node* const*, int, int, int) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_idimension_system::resolve_more(int) { return 1; }
// PROVISIONAL: not built yet.
int ZRV2_idimension_system::resolve_best_level_1(ZRV2_node_list*) { return 0; }

int ZRV2_idimension_system::resolve_node(ZRV2_g_node* node, int /*unused*/) {
  zrv2_phase_timer timer(this, "ZRV2_idimension_system::resolve_node");
  if (node == nullptr) return 1;
  if (node->resolve() == 0) node->move_to_list(&unresolved_list, nullptr);
  return 1;
}

int ZRV2_idimension_system::resolve_all_of_list(ZRV2_node_list* list) {
  zrv2_phase_timer timer(this, "ZRV2_idimension_system::resolve_all_of_list");
  if (list == nullptr || list->head == nullptr) return 0;
  while (ZRV2_node* const head = list->head) {
    ZRV2_g_node* const g = head->as_g_node();
    if (g == nullptr) {
      head->move_to_list(&unresolved_list, nullptr);
      continue;
    }
    resolve_node(g, 0);
    // Every node leaves the list: one that claims a placement but stays is filed as resolved.
    if (g->owner_list == list && g->is_linked()) g->move_to_list(&resolved_list, nullptr);
  }
  return 1;
}

int ZRV2_idimension_system::prune_to_resolve() {
  if (counts.scalable_sets + counts.uni_scalable_sets <= 0) return 0;
  ZRV2_stack<ZRV2_g_node> remembered;
  ZRV2_stack<ZRV2_v_node> scaling;
  int pruned = 0;
  for (ZRV2_node* n = unresolved_list.head; n != nullptr;) {
    ZRV2_g_node* const g = n->as_g_node();
    n = n->next != unresolved_list.head ? n->next : nullptr;
    if (g == nullptr || g->end_links == nullptr) continue;
    scaling.clear();
    ZRV2_node* link = g->end_links->head;
    for (int i = 0; link != nullptr && i < g->end_links->total_count; ++i, link = link->next) {
      ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
      if (v != nullptr && v->is_scaling() != 0) scaling.push(v);
    }
    while (ZRV2_v_node* const v = scaling.pop()) {
      ZRV2_d_node* const d = v->to_d_node();
      ZRV2_g_node* other = nullptr;
      if (d != nullptr) other = d->first_end_node() == g ? d->second_end_node() : d->first_end_node();
      if (v->release_with_status(kPruned) == 0) continue;
      remembered.push(g);
      if (other != nullptr) remembered.push(other);
      pruned = 1;
    }
  }
  // The last remembered first; a set member goes back with its set.
  while (ZRV2_g_node* const g = remembered.pop()) {
    ZRV2_g_node* const outer = g->outer_node();
    if (outer->dimension_system() == this) outer->move_to_list(&unknown_list, nullptr);
  }
  return pruned;
}

int ZRV2_idimension_system::resolve_when_stuck(int final_flag, int* aborted) {
  if (aborted != nullptr) *aborted = 0;
  if (level_1_heap != nullptr) level_1_heap->clear();
  heap_entries.clear();
  if (unresolved_list.head == nullptr) return 0;
  // Chains are resolved only as a whole: the loop stops.
  for (ZRV2_node* n = unresolved_list.head; n != nullptr; n = n->next != unresolved_list.head ? n->next : nullptr) {
    ZRV2_g_node* const g = n->as_g_node();
    if (g != nullptr && g->kind() == kGKindChain) return 0;
  }
  if (evaluation_mode() == ZRV_RELAXATION_SOLVE) {
    update_unresolved_sets(&unresolved_list);
  } else {
    if (unresolved_list.search_scalable_groups(&unknown_list, &resolved_list) != 0) return 1;
    update_unresolved_sets(&unresolved_list);
    // The hooks may move nodes: the set nodes are gathered first.
    ZRV2_stack<ZRV2_g_node> sets;
    for (ZRV2_node* n = unresolved_list.head; n != nullptr; n = n->next != unresolved_list.head ? n->next : nullptr) {
      ZRV2_g_node* const g = n->as_g_node();
      if (g != nullptr && is_set_kind(g->kind())) sets.push(g);
    }
    for (std::size_t i = sets.count(); i-- > 0;) sets.at(i)->set_member_hook_d();
    if (foa_flag() == 0 &&
        ZRV2_split_reducible(&internal_d_list, &internal_r_list, &unresolved_list, &unknown_list, &resolved_list,
                             &unresolvable_list, final_flag, context()) != 0)
      return 1;
  }
  int stop = zrv2_poll_abort_by_option(context(), 0);
  if (aborted != nullptr) *aborted = stop;
  if (stop != 0) return 0;
  if (seek_numerical(1, final_flag) == 1) return 1;
  stop = zrv2_poll_abort_by_option(context(), 0);
  if (aborted != nullptr) *aborted = stop;
  if (stop != 0) return 0;
  return seek_numerical(0, final_flag) == 1 ? 1 : 0;
}
