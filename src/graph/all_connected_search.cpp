/*
 * Runs a visitor over the graph, either by recursion under a shared budget or with explicit
 * stacks. Each node's visit_connected asks the visitor what to follow and hands neighbours back to
 * the strategy, which descends at once or queues them. When the budget runs out, the recursive
 * strategy can pass the rest of that branch to the stack runner with the same visitor and record.
 * The runners can then clear the marks and release the bit.
 */
#include "graph/all_connected_search.h"

#include "evaluate/dimension_system.h"
#include "graph/all_connected_data.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/s_node.h"

namespace {

// One level's budget, taken for the scope of the level and given back when it ends (also by an
// exception). The overflow flag is only ever set, never cleared: it tells the system that some walk
// was cut short.
class BudgetLevel {
 public:
  explicit BudgetLevel(ZRV2_idimension_system* system) : system_(system) {
    if (system_ == nullptr) return;
    system_->recursion_budget -= kSearchBudgetPerLevel;
    if (system_->recursion_budget < 0) system_->recursion_overflow = 1;
  }
  ~BudgetLevel() {
    if (system_ == nullptr) return;
    system_->recursion_budget += kSearchBudgetPerLevel;
    if (system_->recursion_budget < 0) system_->recursion_overflow = 1;
  }
  BudgetLevel(const BudgetLevel&) = delete;
  BudgetLevel& operator=(const BudgetLevel&) = delete;
  // Without a system there is no budget to charge, so the recursion is never cut short here.
  bool exhausted() const { return system_ != nullptr && system_->budget_spent(); }

 private:
  ZRV2_idimension_system* system_;
};

// The pool word of the start node's kit context: the node's own pool, else its system's context's.
std::uint32_t* pool_of(ZRV2_s_node* node) {
  if (node->mark_pool != nullptr) return node->mark_pool;
  ZRV2_idimension_system* const system = node->dimension_system();
  ZRV2_manager_globals* const context = system != nullptr ? system->context() : nullptr;
  return context != nullptr ? &context->flag_pool : nullptr;
}

}  // namespace

// ---- Depth-first recursive strategy ----

void ZRV2_depth_first_recursive_search::start_at(ZRV2_s_node* node) {
  if (node == nullptr || visitor == nullptr) return;
  // Recorded before the step, because the step marks the node and this test would then skip it.
  if (!visitor->is_marked(node)) record.push(node);
  node->visit_connected(this, nullptr);
}

// Goes straight to the node's step, with no record entry and no budget charge.
void ZRV2_depth_first_recursive_search::visit_direct(ZRV2_s_node* node) {
  if (node == nullptr || visitor == nullptr) return;
  node->visit_connected(this, nullptr);
}

int ZRV2_depth_first_recursive_search::visit_via(ZRV2_s_node* node, ZRV2_ap_node* via) {
  if (node == nullptr || visitor == nullptr) return 0;
  BudgetLevel level(system);
  if (level.exhausted()) {
    // The 0 keeps the marks and the bit in place, since the outer walk is still using them.
    // Passing the record lets the outer runner unmark these nodes too.
    if (visitor->continue_after_budget(node, via) != 0) zrv2_search_with_stack(node, visitor, &record, 0, via);
    return 0;
  }
  if (!visitor->is_marked(node)) record.push(node);
  return node->visit_connected(this, via);
}

// ---- Explicit-stack strategy ----

void ZRV2_next_depth_search::start_at(ZRV2_s_node* node) {
  if (node == nullptr) return;
  nodes.push(node);
  vias.push(nullptr);
}

void ZRV2_next_depth_search::visit_direct(ZRV2_s_node* node) { start_at(node); }

// Only queues the node, so 0 is returned before its step has run. Both stacks must grow together,
// because a node and its link are matched by position.
int ZRV2_next_depth_search::visit_via(ZRV2_s_node* node, ZRV2_ap_node* via) {
  if (node == nullptr) return 0;
  nodes.push(node);
  vias.push(via);
  return 0;
}

// Popping and pushing reverses the order: neighbours offered as A, B, C are moved as C, B, A, so A
// ends on top and is visited next.
void ZRV2_next_depth_search::transfer_to(ZRV2_stack<ZRV2_s_node>& to_nodes, ZRV2_stack<ZRV2_ap_node>& to_vias) {
  while (!nodes.empty()) {
    to_nodes.push(nodes.pop());
    to_vias.push(vias.pop());
  }
}

// ---- Record stacks ----

void zrv2_record_stack_copy(const ZRV2_stack<ZRV2_s_node>& record, ZRV2_stack<ZRV2_s_node>& out) {
  for (std::size_t i = 0; i < record.count(); ++i) out.push(record.at(i));
}

void zrv2_record_stack_unmark(const ZRV2_stack<ZRV2_s_node>& record, const ZRV2_all_connected_data& visitor) {
  if (visitor.mark == nullptr) return;
  for (std::size_t i = 0; i < record.count(); ++i) visitor.mark->clear_mark(record.at(i));
}

// ---- Runners ----

int zrv2_search_recursive(ZRV2_s_node* start, ZRV2_all_connected_data* visitor, ZRV2_stack<ZRV2_s_node>* record_out,
                          int clear_marks, int release_mark) {
  if (start == nullptr || visitor == nullptr) return 1;
  ZRV2_depth_first_recursive_search strategy(visitor, start->dimension_system());
  strategy.visit_via(start, nullptr);
  if (record_out != nullptr) zrv2_record_stack_copy(strategy.record, *record_out);
  // Clearing needs the bit, so it comes before the release; a bit released first could be taken
  // again while nodes still carry it.
  if (clear_marks != 0) zrv2_record_stack_unmark(strategy.record, *visitor);
  if (release_mark != 0) visitor->release_mark();
  return 1;
}

void zrv2_search_with_stack(ZRV2_s_node* start, ZRV2_all_connected_data* visitor, ZRV2_stack<ZRV2_s_node>* record_out,
                            int clear_and_release, ZRV2_ap_node* via) {
  if (start == nullptr || visitor == nullptr) return;
  ZRV2_stack<ZRV2_s_node> seen;
  ZRV2_stack<ZRV2_s_node> nodes;
  ZRV2_stack<ZRV2_ap_node> vias;
  // A private bit, separate from the visitor's, that lists each popped node once however often it
  // is queued.
  ZRV2_auto_flag seen_mark(pool_of(start));
  ZRV2_next_depth_search strategy(visitor);
  nodes.push(start);
  vias.push(via);
  ZRV2_ap_node* current = via;
  while (!nodes.empty()) {
    ZRV2_s_node* const q = nodes.pop();
    // Without a private bit every pop counts as new; the seen list may then repeat a node.
    if (!seen_mark.is_marked(q)) {
      seen.push(q);
      seen_mark.mark(q);
    }
    vias.pop(&current);
    q->visit_connected(&strategy, current);
    strategy.transfer_to(nodes, vias);
  }
  // Takes the private bit off every listed node and reports the nodes in the order they were first
  // popped.
  for (std::size_t i = 0; i < seen.count(); ++i) {
    seen_mark.clear_mark(seen.at(i));
    if (record_out != nullptr) record_out->push(seen.at(i));
  }
  // Empties the seen list, so it has to follow the copy to record_out.
  if (clear_and_release != 0) {
    while (ZRV2_s_node* const q = seen.pop()) visitor->mark->clear_mark(q);
    visitor->release_mark();
  }
}
