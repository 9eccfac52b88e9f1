#pragma once
// Path searches: visitors that look for a chain of constraints of one kind joining two geometries and
// record it. ZRV2_find_path itself follows no constraint; its subclasses choose the links
// (accept_link) and what ends the path (is_target). The path stack, when given, ends up holding the
// end links of the path from the start node (bottom) to the target (top), each at the near end of
// its constraint. The caller clears the marks and releases the bit.

#include <cstdint>

#include "graph/all_connected_data.h"
#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;

class ZRV2_find_path : public ZRV2_all_connected_data {
 public:
  // Takes a new visit-mark bit from `pool`. `exact`: only the target itself ends the path, else
  // is_target decides. `path` may be null.
  ZRV2_find_path(ZRV2_g_node* target_, std::uint32_t* pool, int exact_, ZRV2_stack<ZRV2_h_node>* path_);

  // The node ending the path sets found and answers 0; others answer 1 until found is set.
  int accept_g_node(ZRV2_g_node* node) override;
  // 0 once found, for an inactive link, a renormalise constraint or a link accept_link refuses;
  // else the link is pushed on the path and a variable-driven constraint sets passes_variable.
  int follow_end_link(ZRV2_h_node* link) override;
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node*) override { return 0; }
  int follow_attached_node(ZRV2_g_node*) override { return 0; }
  // While not found: pops the link pushed for the node being left.
  int after_visit(ZRV2_g_node* node, ZRV2_ap_node* via) override;
  // Answers 0 as the base does; the link pushed for the node left unvisited is popped.
  int continue_after_budget(ZRV2_s_node* node, ZRV2_ap_node* via) override;

  // Whether the search may cross the link; 0 here (a plain path search crosses nothing).
  virtual int accept_link(ZRV2_h_node* link);
  // Whether the node ends the path when the exact flag is clear; here: the node is the target.
  virtual int is_target(ZRV2_g_node* node);

  ZRV2_g_node* target;            // the node sought; not owned
  int exact;                      // 1: only the target ends the path
  ZRV2_stack<ZRV2_h_node>* path;  // the caller's stack, or null; not owned
  int found = 0;
  int passes_variable = 0;  // a followed constraint is driven by a variable
};

// Angular chains: ANGLE, PARALLEL and PERPENDICULAR constraints (a variable-driven one only when its
// variable has at least two active curve-function links) up to a node of the target's direction class
// or the opposite one.
class ZRV2_find_implied_angle : public ZRV2_find_path {
 public:
  using ZRV2_find_path::ZRV2_find_path;
  int accept_link(ZRV2_h_node* link) override;
  int is_target(ZRV2_g_node* node) override;
};

// Chains of constraints carrying the identity relation bit up to a node of the target's positive
// identity class.
class ZRV2_find_concentric : public ZRV2_find_path {
 public:
  using ZRV2_find_path::ZRV2_find_path;
  int accept_link(ZRV2_h_node* link) override;
  int is_target(ZRV2_g_node* node) override;
};

// Budget one level of the known-direction walk takes from its dimension system.
inline constexpr std::int32_t kKnownDirectionBudgetPerLevel = 50;
