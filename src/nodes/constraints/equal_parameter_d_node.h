#pragma once
// Equal-parameter constraints. ZRV2_equal_parameter_d_node (EQUAL_PARAMETER) asks that two help
// parameters on one curve be equal; it is absorbed into an equal-parameter group (ZRV2_equal_para),
// where every help parameter that must be equal is tied by one ZRV2_equal_para_d_node member
// (PARAMETER_VALUE). A merged EQUAL_PARAMETER constraint is REDUNDANT with both end links inactive
// and points at its group until its ends are re-attached. Neither class owns the nodes it names.

#include "manager/stack.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/d_node.h"

class ZRV2_equal_para;
class ZRV2_g_node;
class ZRV2_node_list;
class ZRV2_p_node;

class ZRV2_equal_parameter_d_node : public ZRV2_d_node {
 public:
  // The constraint between help parameters `a` and `b` (both on one g_node, not null) in `list`:
  // ends are a's curve and the far end of a's constraint; the second curve and far end come from b.
  ZRV2_equal_parameter_d_node(ZRV2_p_node* a, ZRV2_p_node* b, ZRV2_node_list* list, void* application_pointer);
  ~ZRV2_equal_parameter_d_node() override;

  // Leaves both help parameters' arrays and the dependent sets of the second curve and far end,
  // then the d_node erase.
  void erase() override;
  // The base answer combined with the status the group's public status stands for.
  int combined_public_status(int value) override;
  // Forgets the group, then re-attaches the ends.
  void reattach_ends() override;
  // The base nodes, then the second curve and the second far end.
  void collect_partition_nodes(ZRV2_partition_collector* collector) override;
  ZRV2_g_node* get_equal_first_node() override { return second_curve; }
  ZRV2_g_node* get_equal_second_node() override { return second_far_end; }
  ZRV2_node* get_equal_parameter_node_1() override;
  ZRV2_node* get_equal_parameter_node_2() override;
  // With either help parameter driven: the four g_nodes lie in one set; otherwise true.
  bool is_between_rigid() override;
  ZRV2_g_node* get_equal_group_owner() override;
  // A merge of groups re-points the constraint to the group that stays.
  void set_equal_group_owner(ZRV2_g_node* owner) override;
  // Old end replaced by the new one in the second curve and far end fields, then in the base.
  void replace_end(ZRV2_g_node* old_end, ZRV2_g_node* new_end) override;

  // 1 both help parameters free; 3 when either belongs to a CURVE_LENGTH; else the joint fixing of
  // the four g_nodes. (ZRV2_d_node::solving_class answers this for the kind.)
  int equal_parameter_solving_class();
  using ZRV2_d_node::count_dependencies;
  using ZRV2_d_node::list_dependency_geometries;
  // The number of distinct g_nodes among the four (at most `capacity` written to `nodes`).
  int count_dependencies(int capacity, ZRV2_g_node** nodes);
  // The two help parameters (at most `capacity` written); answers how many exist.
  int list_dependency_geometries(int capacity, ZRV2_p_node** nodes);

  // Puts both help parameters into one group (found, merged or new in `groups`; new members in
  // `members`), deactivates the end links and sets REDUNDANT; answers the status setting's result.
  int merge_into_group(ZRV2_node_list* groups, ZRV2_node_list* members);

  ZRV2_g_node* second_curve = nullptr;           // owner of B
  ZRV2_g_node* second_far_end = nullptr;         // far end of B's constraint
  ZRV2_p_node* first_help_parameter = nullptr;   // A
  ZRV2_p_node* second_help_parameter = nullptr;  // B
  ZRV2_equal_para* group = nullptr;              // null until merged
};

// One help parameter tied to an equal-parameter group. Ends: the curve owning the help parameter
// and the far end of that help parameter's constraint.
class ZRV2_equal_para_d_node : public ZRV2_equal_d_node {
 public:
  ZRV2_equal_para_d_node(ZRV2_g_node* curve, ZRV2_g_node* far_end, ZRV2_p_node* help_parameter_, ZRV2_equal_para* group,
                         ZRV2_node_list* list, ZRV2_d_node* representative);
  ~ZRV2_equal_para_d_node() override;

  // The member release; then the help parameter's constraint recomputes its flag 0x40.
  int release_with_status(int status) override;
  // The freedom-analysis record of equality members.
  int create_foa_data(ZRV2_foa_data* data, ZRV2_g_node* own) override;
  // A member has no plain target: 0.
  int target_value(int* out_kind, double* out_value) override;
  ZRV2_node* get_equal_para_node() override;
  // Both end links active and status UNRESOLVED.
  void equal_para_mark_unresolved();

  ZRV2_p_node* help_parameter = nullptr;  // not owned
};

// A new member for the help parameter in the group, in `list`, with the representative; flag 0x40
// on the help parameter's constraint; reset for evaluation. Null for missing arguments.
ZRV2_equal_para_d_node* zrv2_attach_to_equal_para_group(ZRV2_g_node* curve, ZRV2_g_node* far_end,
                                                        ZRV2_p_node* help_parameter, ZRV2_equal_para* group,
                                                        ZRV2_node_list* list, ZRV2_d_node* representative);

// The member constraints of an equality group node, head first on the stack's oldest end (walk the
// stack from its last entry down for member order).
void zrv2_collect_group_members(ZRV2_g_node* group, ZRV2_stack<ZRV2_d_node>& out);
// A new internal constraint of `kind` between `curve` and `other` in `list` whose data carries a help
// point on the curve at parameter t; reset for evaluation. Null when it cannot be made.
ZRV2_d_node* zrv2_new_constraint_at_parameter(int kind, ZRV2_g_node* curve, ZRV2_g_node* other, double t,
                                              ZRV2_node_list* list);
