// Filing of the unknown list into the queues of the resolve loop, the choice of the loop hub that
// the loop resolves when nothing else moves, and two list passes run around resolution.

#include <cstdint>

#include "evaluate/dimension_system.h"
#include "evaluate/pruning_support.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "prune/cluster_memo.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kDistributionTimerLevel = 2;
// Solve values below this are negligible during a freedom analysis.
constexpr double kFreedomAnalysisNegligible = 1e-8;
constexpr int kLoopHubMethod = 4;

enum : int { kMinimumMoveSolve = 0, kRelaxationSolve = 2, kWeightedStandardSolve = 3 };

// Every node of a value-node list commits its status.
void commit_v_list(ZRV2_v_node_list& list) {
  list.for_each_flat([](ZRV2_v_node* v) { v->commit_status(1); });
}
void commit_g_list(ZRV2_g_node_list& list) {
  list.for_each_deep([](ZRV2_g_node* g) { g->commit_status(1); });
}

}  // namespace

bool ZRV2_idimension_system::empty_unknown_list(ZRV2_node_list* immediate, ZRV2_node_list* level_0,
                                                ZRV2_node_list* level_1_pending) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::empty_unknown_list", kDistributionTimerLevel, false);
  if (immediate == nullptr || level_0 == nullptr || level_1_pending == nullptr) return false;
  if (zrv2_poll_abort_by_option(ctx, 0) != 0) return false;
  const double angular = zrv2_angular_resolution(ctx);
  const bool analysis = in_freedom_analysis() != 0;
  auto negligible = [analysis, angular](double value) {
    return analysis ? value < kFreedomAnalysisNegligible : value < angular;
  };
  // The placements classified in this pass share what they learn of rigid clusters, in records the
  // system keeps from pass to pass.
  if (cluster_memo_storage == nullptr) cluster_memo_storage = new ZRV2_cluster_memo_storage();
  ZRV2_cluster_memo clusters(this, cluster_memo_storage);
  while (unknown_list.head != nullptr) {
    auto* const n = static_cast<ZRV2_g_node*>(unknown_list.head);
    const int m = solving_mode;
    // Outside a freedom analysis the level-1 value decides nothing here: the node joins the level-1
    // queue whatever it is, and the queue weighs every node again as it takes it (before the heap
    // reads the value), save in a minimum-move solve, where a node with an evaluation level keeps
    // the value it carries. The value is then not worked out here as well.
    const bool weighed_by_queue = !analysis && m != kMinimumMoveSolve;
    const int b = n->mark_resolved();
    ZRV2_node_list* destination = &unresolved_list;
    switch (b) {
      case 0:
        if (analysis && negligible(n->ensure_solve_value())) break;
        if ((m == kWeightedStandardSolve && n->has_evaluation_level()) || n->get_value_state(nullptr) == 2) {
          destination = level_1_pending;
        } else if (m != kMinimumMoveSolve) {
          destination = level_0;
        } else {
          n->set_solve_value(2.0);
          destination = level_1_pending;
        }
        break;
      case 1:
        // Relaxation leaves a node with a choice to the numerical solver, which moves it least. A
        // node that the last solve left without freedom has no such choice: relaxation would put it
        // where closed form does, so during a move it is placed in closed form; otherwise a drag of
        // a well-defined model would send everything it reaches to one numerical group.
        if (m == kRelaxationSolve && !(evaluation_kind == kEvaluationMove && n->had_no_freedom)) break;
        if (weighed_by_queue || !negligible(n->ensure_solve_value()) || !analysis) destination = level_1_pending;
        break;
      case 2:
        if (weighed_by_queue || !negligible(n->ensure_solve_value()) || !analysis) destination = level_1_pending;
        break;
      case 3:
        destination = m == kWeightedStandardSolve && n->has_evaluation_level() ? level_1_pending : immediate;
        break;
      default:
        break;
    }
    n->move_to_list(destination, nullptr);
    if (n->owner_list == &unknown_list) return false;  // a node that cannot leave would hold the loop
    if (zrv2_poll_abort_by_option(ctx, 0) != 0) {
      immediate->move_all_to(&unknown_list);
      level_0->move_all_to(&unknown_list);
      level_1_list.move_all_to(&unknown_list);
      level_1_pending->move_all_to(&unknown_list);
      return false;
    }
  }
  return true;
}

ZRV2_g_node* ZRV2_idimension_system::best_loop_hub(ZRV2_node_list* list) {
  if (list == nullptr || list->head == nullptr) return nullptr;
  ZRV2_manager_globals* const ctx = context();
  const double angular = zrv2_angular_resolution(ctx);
  ZRV2_g_node* best = nullptr;
  double best_value = kNoLoopValue;
  ZRV2_node* node = list->head;
  do {
    ZRV2_g_node* const g = node->as_g_node();
    if (g != nullptr && g->kind() == kGKindHxbLoopHubNode &&
        g->resolution_method_and_partner(nullptr, nullptr, 1) == kLoopHubMethod) {
      const double value = g->compute_loop_value();
      if (value > best_value + angular) {
        best = g;
        best_value = value;
      }
    }
    node = node->next;
  } while (node != nullptr && node != list->head);
  return best;
}

bool ZRV2_idimension_system::resolve_best_loop_hub(ZRV2_node_list* list) {
  if (statistics.loop_hubs == 0 || list == nullptr) return false;
  ZRV2_g_node* const hub = best_loop_hub(list);
  if (hub == nullptr) return false;
  resolve_node(hub, 0);
  return true;
}

void ZRV2_idimension_system::resume_curve_caches() {
  for (ZRV2_g_node_list* list :
       {static_cast<ZRV2_g_node_list*>(&unknown_list), static_cast<ZRV2_g_node_list*>(&resolved_list),
        static_cast<ZRV2_g_node_list*>(&unresolved_list)})
    list->for_each_deep([](ZRV2_g_node* g) {
      if (g->kind() == kGKindParametric) g->resume_evaluation_cache();
    });
}

void ZRV2_idimension_system::commit_statuses_for_resolution() {
  unresolvable_list.transfer_all(&unresolved_list);
  commit_v_list(d_list);
  commit_v_list(internal_d_list);
  commit_v_list(r_list);
  commit_v_list(internal_r_list);
  commit_g_list(resolved_list);
  commit_g_list(unresolved_list);
  commit_v_list(e_list);
  commit_v_list(internal_e_list);
}
