#pragma once
// The strategies of the all-connected graph searches. A node kind's search step offers each
// neighbour to the strategy (visit_via); the depth-first strategy visits it at once, recursing under
// the dimension system's recursion budget, the explicit-stack strategy only collects what was
// offered for its runner to visit next. Strategies live inside a runner (or a path query) and never
// own the visitor.

#include <cstdint>

#include "manager/stack.h"

class ZRV2_all_connected_data;
class ZRV2_idimension_system;
class ZRV2_s_node;
class ZRV2_node;
class ZRV2_ap_node;

// Budget one level of the depth-first strategy takes from its dimension system.
inline constexpr std::int32_t kSearchBudgetPerLevel = 112;

class ZRV2_all_connected_search {
 public:
  explicit ZRV2_all_connected_search(ZRV2_all_connected_data* visitor_) : visitor(visitor_) {}
  virtual ~ZRV2_all_connected_search() = default;
  ZRV2_all_connected_search(const ZRV2_all_connected_search&) = delete;
  ZRV2_all_connected_search& operator=(const ZRV2_all_connected_search&) = delete;

  // A new root without via.
  virtual void start_at(ZRV2_s_node* node) = 0;
  // A node visited without via, without recording it and without budget.
  virtual void visit_direct(ZRV2_s_node* node) = 0;
  // A node reached over a link or group link (`via`, may be null). Answers the node's step when it
  // ran at once, else 0.
  virtual int visit_via(ZRV2_s_node* node, ZRV2_ap_node* via) = 0;

  ZRV2_all_connected_data* visitor;  // not owned
};

// Depth first by recursion. Each visit_via level takes kSearchBudgetPerLevel from the system's
// budget and gives it back when it ends (also by an exception); a level that finds the budget
// negative sets the system's overflow flag and hands the node to the explicit-stack search only when
// the visitor's continue_after_budget asks for it. Nodes reached while they do not carry the
// visitor's mark are recorded (constraint and r_nodes, never marked, may be recorded repeatedly).
class ZRV2_depth_first_recursive_search : public ZRV2_all_connected_search {
 public:
  // `system` may be null: no budget is taken then.
  ZRV2_depth_first_recursive_search(ZRV2_all_connected_data* visitor_, ZRV2_idimension_system* system_)
      : ZRV2_all_connected_search(visitor_), system(system_) {}

  void start_at(ZRV2_s_node* node) override;
  void visit_direct(ZRV2_s_node* node) override;
  int visit_via(ZRV2_s_node* node, ZRV2_ap_node* via) override;

  ZRV2_idimension_system* system;  // whose recursion budget the search draws on; not owned
  ZRV2_stack<ZRV2_s_node> record;  // nodes recorded, newest first
};

// Explicit stacks: every offered node is pushed with its via; transfer_to hands the pairs to the
// runner's stacks so that the neighbour offered first is visited next.
class ZRV2_next_depth_search : public ZRV2_all_connected_search {
 public:
  explicit ZRV2_next_depth_search(ZRV2_all_connected_data* visitor_) : ZRV2_all_connected_search(visitor_) {}

  void start_at(ZRV2_s_node* node) override;
  void visit_direct(ZRV2_s_node* node) override;
  int visit_via(ZRV2_s_node* node, ZRV2_ap_node* via) override;
  // Pops every pair and pushes it on the given stacks (nodes and vias together).
  void transfer_to(ZRV2_stack<ZRV2_s_node>& nodes, ZRV2_stack<ZRV2_ap_node>& vias);

  ZRV2_stack<ZRV2_s_node> nodes;  // offered nodes, newest first
  ZRV2_stack<ZRV2_ap_node> vias;  // their vias, pushed and popped with them
};

// Pushes every node of the record stack on `out`, the newest first (so the oldest ends on top).
void zrv2_record_stack_copy(const ZRV2_stack<ZRV2_s_node>& record, ZRV2_stack<ZRV2_s_node>& out);
// Clears the visitor's bit in the mark word of every node on the record stack.
void zrv2_record_stack_unmark(const ZRV2_stack<ZRV2_s_node>& record, const ZRV2_all_connected_data& visitor);

// The runners, usable from a start node of any kind (geometry nodes forward their members here).
// Depth first from `start`: the first level takes its budget too. Copies the record to `record_out`
// when given, clears the bit from the recorded nodes with `clear_marks`, releases the bit with
// `release_mark`. Answers 1.
int zrv2_search_recursive(ZRV2_s_node* start, ZRV2_all_connected_data* visitor, ZRV2_stack<ZRV2_s_node>* record_out,
                          int clear_marks, int release_mark);
// With explicit stacks from `start` reached by `via`: no depth limit. Every distinct node popped is
// listed on `record_out` once; `clear_and_release` clears the visitor's bit from them and releases it.
void zrv2_search_with_stack(ZRV2_s_node* start, ZRV2_all_connected_data* visitor, ZRV2_stack<ZRV2_s_node>* record_out,
                            int clear_and_release, ZRV2_ap_node* via);

class ZRV2_g_node;
// The set whose member list holds the node; null when the node's list is not a set-member list.
ZRV2_g_node* zrv2_owning_set(const ZRV2_g_node* node);
