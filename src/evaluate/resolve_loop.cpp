// The resolve loop of one dimension system: the geometry of the unknown list is placed one node at a
// time, cheapest first (immediate, level 0, the best of level 1); a stuck loop prunes scaling
// constraints, tries a loop hub, then the set search, the split and the numerical fallback.

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/resolve_timer.h"
#include "evaluate/spline_point_hold.h"
#include "evaluate/held_freedoms.h"
#include "debug/warning.h"
#include "geometry/objects/geometry_kinds.h"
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
constexpr int kResolved = 10;
// The rounds of one resolve pass are bounded by this many per node that was waiting when the pass
// began (plus a small allowance): a round places a node, prunes, or takes a stuck step, and a sound
// pass places each node once, so only a fault that re-queues placed nodes for ever reaches it.
constexpr long kResolveRoundsPerNode = 64;
constexpr long kResolveRoundsAllowance = 1024;

using zrv2_kinds::is_set_kind;

}  // namespace

namespace {

void for_each_resolved_flagged(ZRV2_idimension_system* s) {
  s->resolved_list.for_each_flat([](ZRV2_g_node* g) { g->add_flagged_statistic(0); });
}

}  // namespace

int ZRV2_idimension_system::resolve_geometries(int dragged_count, ZRV2_g_node* const* dragged, int given_count,
                                               int prune_mode, int jiggle_flag) {
  zrv2_phase_timer timer(this, "ZRV2_idimension_system::resolve_geometries");
  ++offset_requeue_run;
  if (zrv2_pre_resolve_setup(this, dragged_count, dragged, prune_mode, jiggle_flag) == 0) return 0;
  rebuild_loop_hubs();
  bool jiggled = false;
  if (jiggle_flag != 0 && counts.fixed_geometries != 0) {
    jiggle_dragged(dragged_count, 0);
    jiggled = true;
  }
  ZRV2_spline_point_hold hold(this);
  const bool freedoms = held_freedoms != nullptr && held_freedoms->collect();
  const bool points_held = hold.holds_any();
  if (resolve_more(given_count == 0 && !points_held && !freedoms ? 1 : 0) == 0) return 0;
  ZRV2_manager_globals* const ctx = context();
  if (ctx != nullptr && ctx->all_numerical != 0 && moved_nodes != nullptr) {
    const int n = given_count < drag_count ? given_count : drag_count;
    for (int i = 0; i < n; ++i) {
      ZRV2_g_node* const g = moved_nodes[i];
      if (g == nullptr || (g->end_links != nullptr && g->end_links->total_count > 0)) continue;
      if (g->support_mode() != 4 && g->status != kResolved) g->set_status(kResolved, 0);
    }
  }
  if (evaluation_kind == kEvaluationTransform || evaluation_kind == kEvaluationDynamic || points_held || freedoms)
    release_holds(given_count, &hold, freedoms);
  if (jiggled && dragged != nullptr)
    for (int i = 0; i < dragged_count; ++i)
      if (dragged[i] != nullptr && dragged[i]->support_mode() != 4) dragged[i]->reset_current_transform(0);
  commit_statuses_for_resolution();
  for_each_resolved_flagged(this);
  return 1;
}

int ZRV2_idimension_system::resolve_more(int final_flag) {
  zrv2_phase_timer timer(this, "ZRV2_idimension_system::resolve_more");
  ZRV2_ds_g_node_list immediate(this);        // "immediate_list"
  ZRV2_ds_g_node_list level_0(this);          // "level_0_list"
  ZRV2_ds_g_node_list level_1_pending(this);  // "level_1_pending_list"
  // Every way out leaves the three queues empty: what is left waits unresolved.
  struct empty_queues {
    ZRV2_ds_g_node_list* queues[3];
    ZRV2_node_list* target;
    ~empty_queues() {
      for (ZRV2_ds_g_node_list* q : queues) q->transfer_all(target);
    }
  } guard{{&immediate, &level_0, &level_1_pending}, &unresolved_list};
  ZRV2_manager_globals* const ctx = context();
  const bool switches = ctx != nullptr && (ctx->all_numerical != 0 || ctx->verify_derivatives != 0);
  // The last guard of both loops below: every refill of the unknown list comes from a placement, so
  // the rounds are counted against a budget fixed before the first (one walk per pass).
  const long budget =
      kResolveRoundsAllowance + kResolveRoundsPerNode * (unknown_list.count() + unresolved_list.count());
  auto over_budget = [&](long round) {
    if (round <= budget) return false;
    zrv2_print_warning(
        "resolve loop: placed nodes came back to the queue past the round budget; the nodes "
        "still waiting stay unresolved");
    unknown_list.transfer_all(&unresolved_list);
    return true;
  };
  if (!switches) {
    for (long round = 0;; ++round) {
      if (over_budget(round)) break;
      if (!empty_unknown_list(&immediate, &level_0, &level_1_pending)) {
        immediate.transfer_all(&unknown_list);
        level_0.transfer_all(&unknown_list);
        level_1_list.transfer_all(&unknown_list);
        level_1_pending.transfer_all(&unknown_list);
        unresolved_list.transfer_all(&unknown_list);
        return 0;
      }
      if (resolve_all_of_list(&immediate) != 0) continue;
      if (resolve_all_of_list(&level_0) != 0) continue;
      if (resolve_best_level_1(&level_1_pending) != 0) continue;
      if (prune_to_resolve() != 0) continue;
      if (counts.loop_hubs != 0) {
        if (ZRV2_g_node* const hub = best_loop_hub(&unresolved_list)) {
          resolve_node(hub, 0);
          continue;
        }
      }
      if (unresolved_list.head == nullptr) break;
      int aborted = 0;
      if (resolve_when_stuck(final_flag, &aborted) == 0) break;
    }
    return 1;
  }
  for (long round = 0; unknown_list.head != nullptr && !over_budget(round); ++round) {
    unknown_list.move_all_to(&unresolved_list);
    seek_numerical(0, final_flag);
  }
  return 1;
}

int ZRV2_idimension_system::resolve_best_level_1(ZRV2_node_list* pending) {
  zrv2_phase_timer timer(this, "ZRV2_idimension_system::resolve_best_level_1");
  if (level_1_heap == nullptr || pending == nullptr) return 0;
  while (ZRV2_node* const last = pending->tail()) {
    ZRV2_g_node* const g = last->as_g_node();
    if (g == nullptr) {
      last->move_to_list(&unresolved_list, nullptr);
      continue;
    }
    // The node is weighed here as it joins the heap: outside a freedom analysis and a minimum-move
    // solve the filing of the unknown list leaves the value to this step.
    if (evaluation_mode() != ZRV_MINIMUM_MOVE_SOLVE || g->level == -1) {
      g->cached_method_weight = g->method_weight();
      g->weight_valid = 1;
    }
    level_1_insert(g, level_1_heap);
  }
  ZRV2_g_node* const best = level_1_pop_best();
  if (best == nullptr) return 0;
  resolve_node(best, 0);
  return 1;
}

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
  clear_level_1_heap();
  if (unresolved_list.head == nullptr) return 0;
  // Chains are resolved only as a whole: the loop stops.
  for (ZRV2_node* n = unresolved_list.head; n != nullptr; n = n->next != unresolved_list.head ? n->next : nullptr) {
    ZRV2_g_node* const g = n->as_g_node();
    if (g != nullptr && g->kind() == kGKindChain) return 0;
  }
  if (evaluation_mode() == ZRV_RELAXATION_SOLVE) {
    update_unresolved_sets(&unresolved_list);
  } else {
    // Groups fixed up to one size or one affine map become compound nodes; a success starts the
    // round again.
    if (unresolved_list.resolve_by_set_search(&unknown_list, &resolved_list) != 0) return 1;
    update_unresolved_sets(&unresolved_list);
    // The hooks may move nodes: the set nodes are gathered first.
    ZRV2_stack<ZRV2_g_node> sets;
    for (ZRV2_node* n = unresolved_list.head; n != nullptr; n = n->next != unresolved_list.head ? n->next : nullptr) {
      ZRV2_g_node* const g = n->as_g_node();
      if (g != nullptr && is_set_kind(g->kind())) sets.push(g);
    }
    for (std::size_t i = sets.count(); i-- > 0;) sets.at(i)->set_member_hook_d();
    if (foa_flag() == 0 && !zrv2_split_refused(this) &&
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
