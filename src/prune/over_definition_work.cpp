/*
 * Keeps two work records of a pruning run: the direction-constraint manager with its start and
 * finish state, and a snapshot of constraints found under the dependences of parametric curves.
 * The snapshot is filled by collect and then queried through contains, which sorts a copy on
 * demand; clear empties both the stack and that copy.
 */
#include "prune/over_definition_work.h"

#include <algorithm>
#include <functional>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "graph/rigid_collection.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/direction_constraint_manager.h"
#include "zrv/zrv_enums.h"

ZRV2_direction_class_data::ZRV2_direction_class_data(ZRV2_idimension_system* system_)
    : system(system_), manager_(new zrv2_direction_constraint_manager(system_)) {}

ZRV2_direction_class_data::~ZRV2_direction_class_data() {
  stack.clear();
  delete manager_;
}

void ZRV2_direction_class_data::prepare() {
  prepared_ = true;
  manager_->start();
}

void ZRV2_direction_class_data::finish() {
  // Without an earlier prepare the manager's closing steps are skipped, yet the record still
  // counts as finished.
  if (finished_) return;
  finished_ = true;
  stack.clear();
  if (prepared_) manager_->finish();
}

int ZRV2_direction_class_data::class_count() const { return manager_->class_count(); }

void zrv2_dependence_snapshot::clear() {
  named.clear();
  sorted_.clear();
  collected_ = false;
}

void zrv2_dependence_snapshot::collect(ZRV2_g_node_list* unknown) {
  // Set before the early exits, so collected() tells that collection ran, even when it found
  // nothing.
  collected_ = true;
  if (unknown == nullptr || unknown->head == nullptr) return;
  ZRV2_idimension_system* const system = unknown->system_owner();
  // With no owning system there is no count to consult, so the list is walked anyway.
  if (system != nullptr && system->counts.parametrics == 0) return;
  ZRV2_node* const head = unknown->head;
  ZRV2_node* n = head;
  do {
    ZRV2_g_node* const p = n->as_g_node();
    n = n->next;
    if (p == nullptr || p->kind() != kGKindParametric) continue;
    ZRV2_stack<ZRV2_d_node> dependences;
    zrv2_walk::for_active_links(p->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE)) return;
      if (zrv2_walk::same_identity_class(zrv2_dependence_first_end(d), p)) dependences.push(d);
    });
    for (std::size_t i = dependences.count(); i-- > 0;) {
      ZRV2_d_node* const d = dependences.at(i);
      ZRV2_stack<ZRV2_d_node> dependent;
      d->same_end_constraints(&dependent);
      while (ZRV2_d_node* const e = dependent.pop()) {
        if (e->test_flag(ZRV2_d_node::kHelpParameterLinks) || zrv2_is_equal_parameter_value_member(e)) continue;
        if (e->check_satisfied(e->kit_context(), 0) == 0) continue;
        named.push(e);
      }
    }
  } while (n != nullptr && n != head);
}

int zrv2_dependence_snapshot::contains(const ZRV2_d_node* constraint) const {
  if (constraint == nullptr || named.empty()) return 0;
  // Equal sizes mean the copy is current: with 3 constraints collected and an empty copy, 3
  // against 0 triggers the sort, and later questions skip it. Duplicates must stay in the copy, or
  // the sizes would never match.
  if (sorted_.size() != named.count()) {
    sorted_.clear();
    for (std::size_t i = 0; i < named.count(); ++i) sorted_.push_back(named.at(i));
    std::sort(sorted_.begin(), sorted_.end(), std::less<const ZRV2_d_node*>());
  }
  // The search must use the same ordering as the sort.
  return std::binary_search(sorted_.begin(), sorted_.end(), constraint, std::less<const ZRV2_d_node*>()) ? 1 : 0;
}
