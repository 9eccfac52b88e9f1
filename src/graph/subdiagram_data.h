#pragma once
// ZRV2_subdiagram_data: collects what one numerical subdiagram solves, on four stacks: the geometry to
// solve, the value nodes (constraints, radius nodes, equations), the boundary (fixed geometry and
// satisfiable driven variables) and the renormalise constraints. Each constraint is pushed once (the
// constraint mark); a constraint between two unresolved nodes is pushed from one side only.

#include <cstdint>

#include "graph/all_connected_data.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_node;

class ZRV2_subdiagram_data : public ZRV2_all_connected_data {
 public:
  // `local`: a local subdiagram (split sources, attached nodes and renormalise partners are entered).
  ZRV2_subdiagram_data(int local_, std::uint32_t* pool);

  int accept_g_node(ZRV2_g_node* node) override;
  int follow_end_link(ZRV2_h_node* link) override;
  int accept_e_node(ZRV2_e_node* node) override;
  int follow_variable(ZRV2_ap_node* link) override;
  int follow_cf_node(ZRV2_ap_node* link) override;
  int follow_containing_set(ZRV2_g_node*) override { return 1; }
  int follow_split_source(ZRV2_g_node* node) override;
  int follow_attached_node(ZRV2_g_node* node) override;
  ZRV2_g_node* renormalise_partner(ZRV2_h_node* link) override;
  int follow_renormalise_r_node(ZRV2_v_node*) override { return local; }
  // The group's geometry node goes on the geometry stack unless RESOLVED.
  int enter_equal_group(ZRV2_ap_node* link) override;
  int follow_equal_group_member(ZRV2_ap_node*) override { return 1; }
  int continue_after_budget(ZRV2_s_node*, ZRV2_ap_node*) override { return 1; }

  int local;
  ZRV2_auto_reset_flag constraint_mark;  // marks each constraint pushed; cleared when the visitor ends
  ZRV2_stack<ZRV2_node> geometry;
  ZRV2_stack<ZRV2_node> values;
  ZRV2_stack<ZRV2_node> boundary;
  ZRV2_stack<ZRV2_node> renormalise;
  ZRV2_stack<ZRV2_node> spare;  // the fifth stack, unused
};
