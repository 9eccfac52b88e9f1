#pragma once
// Group nodes (kind NOT_GEOMETRY) of numerically placed geometry: one stands on a system's resolved
// list for the whole group of its subdiagram, and every primary member points to it as its resolving
// group. Each owns its subdiagram and deletes it when erased or destroyed.

#include "nodes/geometry_node.h"

class ZRV2_subdiagram;

// A solved subdiagram (or one to be solved in the compute pass): RESOLVED from construction;
// resolving-group code 3.
class ZRV2_numerical_g_node : public ZRV2_g_node {
 public:
  // Takes ownership of `subdiagram`; linked into `resolved`. Every primary member takes the node as
  // its resolving group and clears its reset flag; every constraint's data option is cleared.
  ZRV2_numerical_g_node(ZRV2_subdiagram* subdiagram_, ZRV2_node_list* resolved, ZRV2_model_statistics* statistics,
                        ZRV2_manager_globals* context);
  ~ZRV2_numerical_g_node() override;

  void erase() override;
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  int resolving_group_kind() override { return 3; }
  // Forwarded to the first primary member that is not an equality-group node.
  int collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) override;
  void reset_transforms() override;
  void mark_not_consistent_region() override;
  void discard_numerical_data() override;
  void add_flagged_statistic(int index) override;
  int has_numerical_solution() override;
  ZRV2_g_node* as_numerical_g_node() override { return this; }
  void* get_numerical_data() override { return subdiagram; }
  // Re-measures the help parameters of the group's COINCIDENT constraints and solves the group;
  // true when the solve succeeds (profile/ds_placement.cpp).
  bool place_from_partners(int hub) override;
  // The group's solve in the compute pass; 0 when the solver failed.
  int evaluate_constraints(evaluate_record& record) override;
  void mark_under_defined() override;
  void notify_constraints() override;
  ZRV2_g_node* get_ds_original() override { return nullptr; }
  int collect_component(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_g_node* from, ZRV2_flag& mark,
                        ZRV2_stack<ZRV2_g_node>& visited, int start, ZRV2_stack<ZRV2_h_node>* links) override;
  int collect_component_flagged(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_stack<ZRV2_h_node>* links) override;
  bool is_collectable() override { return true; }
  // The geometry of every primary record of the former subdiagram (each may give the seed).
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) override;
  int get_id() const override { return number; }
  int set_id(int id) override {
    number = id;
    return 1;
  }

  // The first primary member that is not an equality-group node; null when none.
  ZRV2_g_node* first_plain_member();

  ZRV2_subdiagram* subdiagram;  // owned; may be null
  int number = 0;               // numerical-node id given by the system
};

// A partly over-defined subdiagram set aside: its members retired to the unresolvable list;
// resolving-group code 4; UNKNOWN until marked under-defined.
class ZRV2_part_od_sub_g_node : public ZRV2_g_node {
 public:
  // Takes ownership of `subdiagram`; linked into `resolved`; the members retire to `unresolvable`.
  ZRV2_part_od_sub_g_node(ZRV2_subdiagram* subdiagram_, ZRV2_node_list* resolved, ZRV2_node_list* unresolvable,
                          ZRV2_model_statistics* statistics, ZRV2_manager_globals* context);
  ~ZRV2_part_od_sub_g_node() override;

  void erase() override;
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  int resolving_group_kind() override { return 4; }
  int evaluate_constraints(evaluate_record& record) override;
  void mark_under_defined() override;
  void* get_numerical_data() override { return subdiagram; }

  ZRV2_subdiagram* subdiagram;        // owned; may be null
  ZRV2_node_list* unresolvable_list;  // the system's unresolvable list; not owned
};
