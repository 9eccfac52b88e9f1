// The resolved set: a group of geometries that moves as one body, placed by its outside constraints.

#include "resolve/resolved_set.h"

#include "evaluate/dimension_system.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/v_node.h"

ZRV2_resolved_set::ZRV2_resolved_set(ZRV2_stack<ZRV2_h_node>& links, ZRV2_node_list* list, int relation,
                                     ZRV2_idimension_system* system, ZRV2_manager_globals* context)
    : ZRV2_g_node(nullptr, list, kGKindNotGeometry, system != nullptr ? &system->statistics : nullptr, context, 0, 0,
                  0, 0),
      relation_index(relation) {
  const int n = static_cast<int>(links.count());
  if (n > 0) {
    governing_links = new ZRV2_h_node*[n];
    for (int i = 0; i < n; ++i) governing_links[i] = links.at(static_cast<std::size_t>(i));
    governing_count = n;
  }
  initialise_state();
}

ZRV2_resolved_set::~ZRV2_resolved_set() { delete[] governing_links; }

// PROVISIONAL: not built yet.
void ZRV2_resolved_set::initialise_state() { set_state = 0; }
void ZRV2_resolved_set::erase() {
  delete[] governing_links;
  governing_links = nullptr;
  governing_count = 0;
  ZRV2_g_node::erase();
}
// PROVISIONAL: not built yet.
int ZRV2_resolved_set::visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) {
  return ZRV2_g_node::visit_connected(strategy, via);
}
// PROVISIONAL: not built yet.
int ZRV2_resolved_set::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>&) { return 0; }
// PROVISIONAL: not built yet.
void ZRV2_resolved_set::reset_transforms() {}
// PROVISIONAL: not built yet.
void ZRV2_resolved_set::mark_not_consistent_region() {}
// PROVISIONAL: not built yet.
void ZRV2_resolved_set::sort_constraints() {}
// PROVISIONAL: not built yet.
int ZRV2_resolved_set::collect_equal_constraints(ZRV2_stack<ZRV2_node>&) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_resolved_set::choose_solution(int*) { return -1; }
// PROVISIONAL: not built yet.
int ZRV2_resolved_set::evaluate_with_scaling_released(ZRV2_stack<ZRV2_h_node>&, int, int) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_resolved_set::evaluate_constraints(evaluate_record&) { return 0; }
// PROVISIONAL: not built yet.
void ZRV2_resolved_set::mark_under_defined() {}
// PROVISIONAL: not built yet.
void ZRV2_resolved_set::notify_constraints() {}
int ZRV2_resolved_set::holds_constraint(ZRV2_v_node* constraint) {
  for (int i = 0; i < governing_count; ++i)
    if (governing_links[i] != nullptr && governing_links[i]->node() == constraint) return 1;
  return 0;
}
// PROVISIONAL: not built yet.
void ZRV2_resolved_set::notify_equal_groups_1() {}
// PROVISIONAL: not built yet.
void ZRV2_resolved_set::notify_equal_groups_2() {}
void ZRV2_resolved_set::release_chain_nodes() {
  for (int i = 0; i < governing_count; ++i) governing_links[i]->deactivate();
}
void ZRV2_resolved_set::reattach_chain_nodes() {
  for (int i = 0; i < governing_count; ++i) governing_links[i]->activate();
}
// PROVISIONAL: not built yet.
int ZRV2_resolved_set::resolve_set(ZRV2_node_list*) { return 0; }
// PROVISIONAL: not built yet.
int ZRV2_resolved_set::gather_links(ZRV2_h_node* out[3]) const {
  (void)out;
  return 0;
}
