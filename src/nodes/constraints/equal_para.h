#pragma once
// Equal-parameter groups: the equality group whose common value is a curve parameter shared by the
// help points of its PARAMETER_VALUE members. Besides the plain group it can be absorbed: its members
// are then replaced by a cluster of coincidences, both kept on the group's own work stacks.

#include "manager/stack.h"
#include "nodes/constraints/equal_size.h"

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_node_list;
class ZRV2_p_node;
class ZRV2_subdiagram;
class ZRV2_v_node;

class ZRV2_equal_para : public ZRV2_equal_size {
 public:
  ZRV2_equal_para(ZRV2_node_list* list, int group_number, ZRV2_model_statistics* record, ZRV2_manager_globals* context);
  ~ZRV2_equal_para() override;

  // ---- g_node slots ----
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  using ZRV2_g_node::can_resolve_method;
  // Fewer than two distinct second ends of open members are secondary geometries of the subdiagram.
  int can_resolve_method(ZRV2_subdiagram* subdiagram);
  // The leader's parameter spread to the driven members; always 1.
  using ZRV2_equal_size::evaluate_constraints;
  int evaluate_constraints(evaluate_record& record) override;
  // The increment divided by the record's parameter scale.
  void apply_increment(const double* increments, int count) override;
  void update_linked_value() override;
  ZRV2_g_node* as_equal_para() override { return this; }
  void* create_foa_data(ZRV2_foa_processor* processor) override;
  void check_consistency() override;
  int member_end_resolvable(ZRV2_g_node* excluded) override;
  // The level of a node held by this group waits while another member's far end (not in a set) can
  // still be resolved: its parameter may yet fix the common value.
  int has_pending_member(ZRV2_g_node* node) override { return member_end_resolvable(node); }
  // Some member joins two fixed geometries of real kinds.
  int has_fixed_member() override;

  // ---- equal-parameter value rules ----
  // From the head, the parameter of the first free p_node; the mean of all when every one is driven.
  double initial_parameter();
  // After a numerical solve: driven members (valued ones only with `all` set) take common_value.
  void apply_common_parameter(int all);
  // Open members whose p_node is free; the last such p_node goes to `out` (may be null).
  int count_free_parameters(ZRV2_p_node** out);
  // Over every member in list order, the end that carries the help point (the end whose original is
  // the p_node's geometry, else the second end): the first one that has a record in `subdiagram`;
  // null when none does or without a subdiagram.
  ZRV2_g_node* member_end_in_subdiagram(const ZRV2_subdiagram* subdiagram);
  // Whether the group's leader member has p_node `p` (false when p was resolved numerically).
  bool leader_p_node_is(ZRV2_p_node* p);
  // Every member's p_node refreshes its help point when any of them has a pending change.
  void refresh_help_points();

  // ---- absorption ----
  // Replaces the members by the cluster of coincidences of their points on `curve`; true when done.
  bool absorb_coincident_members(ZRV2_g_node* curve, int same_ends_check);
  // Reverses the absorption.
  void release_absorbed_members();

  std::int32_t absorbed = 0;                         // 1 while absorbed
  ZRV2_stack<ZRV2_v_node> absorbed_members;          // members released by absorption
  ZRV2_stack<ZRV2_d_node> reactivated_coincidences;  // COINCIDENT constraints re-enabled
};

// The group held by an EQUAL_PARAMETER-group constraint between `a` and `b` (for `node` when given),
// searching `a`'s active links only when `active_only` is set; null when none.
ZRV2_equal_para* zrv2_find_equal_para_group(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_p_node* node, int active_only);
// Number of member constraints of a group (0 for null) and member `index` in list order (null
// outside the range).
int zrv2_equal_para_member_count(ZRV2_equal_para* group);
ZRV2_v_node* zrv2_equal_para_member(ZRV2_equal_para* group, int index);
// A new group on `list` numbered `number`; null when groups cannot be made.
ZRV2_equal_para* zrv2_make_equal_para(ZRV2_node_list* list, int number);
// Puts `node` into `group` through a new EQUAL_PARAMETER member constraint on `list`; 1 when joined.
int zrv2_join_equal_para(ZRV2_p_node* node, ZRV2_equal_para* group, ZRV2_node_list* list);
