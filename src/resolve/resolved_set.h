#pragma once
// ZRV2_resolved_set: an internal geometry node (kind NOT_GEOMETRY, no geometry) that stands for a
// group of geometries tied so tightly by identity-type constraints that they move as one body. It is
// governed by the group's outside constraints (one to three end links, owned copy of the array), takes
// a solution code from them, is placed by them in the compute passes and hands its motion to every
// member through a graph search. Made only by the resolution of method code 5; lives in a node list.

#include <cstdint>

#include "nodes/geometry_node.h"

class ZRV2_h_node;
class ZRV2_idimension_system;

class ZRV2_resolved_set : public ZRV2_g_node {
 public:
  // Copies the links (the caller's stack may be empty: then the set has state 0) and works out the
  // state from them; `relation` is the creating node's relation index 0-4.
  ZRV2_resolved_set(ZRV2_stack<ZRV2_h_node>& links, ZRV2_node_list* list, int relation, ZRV2_idimension_system* system,
                    ZRV2_manager_globals* context);
  ~ZRV2_resolved_set() override;

  // ---- ZRV2_node / ZRV2_s_node ----
  void erase() override;
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;

  // ---- ZRV2_g_node ----
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  int resolving_group_kind() override { return 5; }
  int collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) override;
  void reset_transforms() override;
  void mark_not_consistent_region() override;
  void sort_constraints() override;
  int is_resolved_set() override { return 1; }
  int collect_equal_constraints(ZRV2_stack<ZRV2_node>& stack) override;
  int choose_solution(int* code_valid = nullptr) override;
  int evaluate_with_scaling_released(ZRV2_stack<ZRV2_h_node>& links, int may_move, int follow_up) override;
  int evaluate_constraints(evaluate_record& record) override;
  void mark_under_defined() override;
  void notify_constraints() override;
  int holds_constraint(ZRV2_v_node* constraint) override;
  void notify_equal_groups_1() override;
  void notify_equal_groups_2() override;
  void release_chain_nodes() override;
  void reattach_chain_nodes() override;
  bool is_collectable() override { return true; }
  // Every member (the owner of each governing link); the seed is the first.
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) override;

  // Resolves the set into `list`: 1 when resolved; on 0 the creator erases the set.
  virtual int resolve_set(ZRV2_node_list* list);

  // ---- Accessors ----
  int in_progress() const { return in_progress_flag; }
  void set_in_progress(int value) { in_progress_flag = value; }
  ZRV2_g_node* reference_circle() const { return reference_circle_node; }
  int state() const { return set_state; }
  int relation() const { return relation_index; }
  int link_count() const { return governing_count; }
  ZRV2_h_node* link(int i) const { return i >= 0 && i < governing_count ? governing_links[i] : nullptr; }

  // Gathers the links used for the solution code and the placement: every governing link but the
  // PARAMETER_VALUE ones, a single PARAMETER_VALUE link taking the third place after exactly two
  // others. Answers the count (at most 3 are written to `out`).
  int gather_links(ZRV2_h_node* out[3]) const;

  // ---- Fields, in order ----
  ZRV2_h_node** governing_links = nullptr;  // owned array; the links are not owned
  std::int32_t governing_count = 0;
  std::int32_t in_progress_flag = 0;             // one governing link fewer is used while set
  std::int32_t translating = 0;                  // 1 when the relation index is 2
  std::int32_t set_state = 0;                    // 0 not placeable in closed form, 1 ordinary, 2 free-circle cluster
  std::int32_t relation_index = 0;               // 0-4
  ZRV2_g_node* reference_circle_node = nullptr;  // not owned; state 2 only

 private:
  void initialise_state();
  // Public members whose geometry carries the reset flag and that have an open constraint implying
  // the set's relation to a public partner without it are marked modified.
  void mark_reset_members();
};
