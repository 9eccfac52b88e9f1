// Reset of one dimension system, its state-word setters, the list ordering before a compute pass
// and the tests of chain detection.

#include "evaluate/dimension_system.h"
#include "evaluate/compute_list_order.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

// A profile-component evaluation is in progress: its chirality requests stay.
bool profile_evaluation_running(const ZRV2_manager_globals* context) {
  return context != nullptr && context->profile_block != 0;
}

}  // namespace

void ZRV2_idimension_system::reset(int drop_f_nodes, int drop_caches, int forget_changes, int clear_notes) {
  if (drop_f_nodes != 0 && !profile_evaluation_running(context())) erase_f_nodes();
  if (cache_state != 0 || drop_caches != 0) zrv2_drop_cached_results(this);
  if (forget_changes != 0) {
    forget_incremental_state(clear_notes);
    evaluation_kind = kEvaluationNone;
    if (evaluation_request != nullptr) evaluation_request->clear();
  }
  balance_valid = 0;
  change_state = kChangeUnknown;
  freedoms_valid = 0;
}

int ZRV2_idimension_system::set_solve_phase(int phase) {
  previous_solve_phase = statistics.solve_state.phase;
  statistics.solve_state.set_phase(phase);
  return 1;
}

ZRV2_cyclic_counter* ZRV2_idimension_system::secondary_jiggle_counter() {
  if (manager == nullptr) return &secondary_fallback;
  if (manager->secondary_counter == nullptr) {
    auto* counter = new ZRV2_cyclic_counter;
    zrv2_cycle_counter_init(*counter, 11);
    manager->secondary_counter = counter;
  }
  return manager->secondary_counter;
}

// ---- List ordering before a compute pass ----

namespace {

bool is_spline_or_conic_model(const ZRV2_model_statistics& counts) { return counts.splines != 0 || counts.conics != 0; }

// Alignment refresh of the constraints between geometry whose shapes do not depend on others.
void refresh_independent_alignments(ZRV2_d_node_list& list) {
  list.for_each_flat([](ZRV2_v_node* v) {
    ZRV2_d_node* const d = v->to_d_node();
    if (d == nullptr) return;
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    if ((a != nullptr && a->needs_regeneration_of_type(0) != 0) ||
        (b != nullptr && b->needs_regeneration_of_type(0) != 0))
      return;
    d->refresh_alignment();
  });
}

}  // namespace

bool ZRV2_idimension_system::cheap_reinitialisation_allowed() const {
  const ZRV2_manager_globals* const kit = context();
  const int kind = evaluation_kind;
  const int phase = statistics.solve_state.phase;
  return (kind == kEvaluationEvaluate || kind == kEvaluationDynamic || kind == kEvaluationReEvaluateAfterMove) &&
         (phase == 4 || phase == 5 || phase == 8) && cache_state != 0 && kit != nullptr && kit->resort_cheaply != 0;
}

int ZRV2_idimension_system::sort_lists_for_compute(int argument) {
  const bool curves = is_spline_or_conic_model(statistics);
  // The order data of the compute pass is the resolution number of every placed node; the constraint,
  // one-geometry dimension and equation lists carry none, so `argument` changes nothing here.
  (void)argument;
  // The resolved list runs in falling resolution number, so every node is placed after the geometry
  // it is placed from; the cheaper way trusts the order of the cached pass.
  const int cheaper = cheap_reinitialisation_allowed() ? 1 : 0;
  zrv2_reinitialise_compute_list(&resolved_list, cheaper);
  zrv2_reinitialise_compute_list(&unresolved_list, cheaper);
  zrv2_finish_compute_list(&resolved_list);
  zrv2_finish_compute_list(&unresolved_list);
  // A spline or conic inside a rigid set follows its control-point nodes, once the lists are in
  // compute order (nothing above reads curve data).
  if (curves) {
    const auto sync = [](ZRV2_g_node* g) {
      if (g->get_original() != g) return;
      if (ZRV2_spline_g_node* const spline = zrv2_as_spline_node(g)) spline->sync_control_points();
      else if (ZRV2_conic_g_node* const conic = zrv2_as_conic_node(g)) conic->sync_control_points_in_set();
    };
    unknown_list.for_each_deep(sync);
    resolved_list.for_each_deep(sync);
    unresolved_list.for_each_deep(sync);
  }
  update_status_bits();
  refresh_independent_alignments(d_list);
  refresh_independent_alignments(internal_d_list);
  refresh_independent_alignments(candidate_d_list);
  refresh_unresolved_statuses();
  zrv2_finish_compute_list(&resolved_list);
  return 1;
}

void ZRV2_idimension_system::jiggle_again() {
  resolved_list.restore_geometry_all();
  const int phase = statistics.solve_state.phase;
  if (phase != 2 && phase != 5 && phase != 6) return;
  if (resolved_list.head == nullptr) return;
  jiggle_resolved(1.0, nullptr);
}

// ---- Chain detection tests ----

namespace {

constexpr int kChainLinkDepthLimit = 5;
constexpr int kChainResolutionMethod = 4;

bool is_fixed_application_node(ZRV2_g_node* g) {
  return !zrv2_is_internal_kind(g->kind()) && g->application_pointer() != nullptr && g->fixity == kFixityFixed;
}

// The link test at `depth`; every link that passes is deactivated and pushed on `passed`.
bool link_passes(ZRV2_h_node* link, int depth, ZRV2_stack<ZRV2_ap_node>& passed) {
  if (depth >= kChainLinkDepthLimit || link == nullptr || link->partner == nullptr) return false;
  ZRV2_g_node* const g = link->partner->owner_node();
  if (g == nullptr) return false;
  bool pass = false;
  if (ZRV2_g_node* set = g->containing_set(0)) {
    pass = set->find_resolution_method() != 0;
  } else if (g->find_resolution_method() == kChainResolutionMethod) {
    pass = true;
  } else {
    ZRV2_stack<ZRV2_h_node> cluster;
    zrv2_collect_cluster_constraints(g, cluster, link->node());
    bool all = true;
    for (std::size_t i = 0; i < cluster.count() && all; ++i) all = link_passes(cluster.at(i), depth + 1, passed);
    pass = all && g->find_resolution_method() == kChainResolutionMethod;
  }
  if (pass) {
    link->deactivate();
    passed.push(link);
  }
  return pass;
}

}  // namespace

bool ZRV2_idimension_system::chain_link_passes(ZRV2_h_node* link) {
  ZRV2_stack<ZRV2_ap_node> passed;
  const bool pass = link_passes(link, 0, passed);
  while (ZRV2_ap_node* l = passed.pop()) l->activate();
  return pass;
}

bool ZRV2_idimension_system::is_chain_member(ZRV2_g_node* node) {
  if (node == nullptr || is_fixed_application_node(node)) return false;
  if (node->end_links == nullptr || node->end_links->head == nullptr) return false;
  int distances_to_points = 0;
  ZRV2_node* n = node->end_links->head;
  for (int remaining = node->end_links->count(); remaining > 0 && n != nullptr; --remaining, n = n->next) {
    auto* const link = static_cast<ZRV2_h_node*>(n);
    ZRV2_d_node* const d = link->node() != nullptr ? link->node()->to_d_node() : nullptr;
    if (d == nullptr) continue;
    if (d->kind == DISTANCE) {
      ZRV2_g_node* const other = link->partner != nullptr ? link->partner->owner_node() : nullptr;
      if (other != nullptr && other->kind() == kGKindPoint) ++distances_to_points;
    } else if (!chain_link_passes(link)) {
      return false;
    }
  }
  return distances_to_points == 1;
}
