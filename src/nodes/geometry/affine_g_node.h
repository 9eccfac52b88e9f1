#pragma once
// The affine group node (kind NOT_GEOMETRY, resolving-group code 2): a stuck group placed as a whole
// by an affine map worked out from three of its constraints. It claims the group's unresolved
// geometry as members at construction and undoes the claim when a defining constraint's ends turn
// out not to be available. Erased at the list reset like every group node.

#include "nodes/geometry_node.h"

class ZRV2_affine_frame;
struct ZRV2_affine_map;

// Configuration code whose first constraint is only lent to the placement computation.
inline constexpr int kAffineLentFirstCode = 64;

class ZRV2_affine_g_node : public ZRV2_g_node {
 public:
  // Entry 0 := `first` unless `borrow` is set or the code lends it; entry 1 := z, or x without z;
  // entry 2 := y. The group is claimed from the first end node of the last non-null entry; RESOLVED.
  ZRV2_affine_g_node(ZRV2_node_list* list, ZRV2_d_node* x, ZRV2_d_node* y, ZRV2_d_node* first, ZRV2_d_node* z,
                     int affine_code_, int affine_value_, int borrow, ZRV2_model_statistics* statistics,
                     ZRV2_manager_globals* context);
  ~ZRV2_affine_g_node() override = default;

  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  int resolving_group_kind() override { return 2; }
  void mark_changed(int flag) override;
  int collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) override;
  void reset_transforms() override;
  void mark_not_consistent_region() override;
  int evaluate_constraints(evaluate_record& record) override;
  void mark_under_defined() override;
  void notify_constraints() override;
  void notify_equal_groups_1() override;
  void notify_equal_groups_2() override;
  ZRV2_d_node* affine_defining_constraint(int index) override;
  // Both ends of each defining constraint; the seed is the first end of the first one.
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) override;

  // The first end node of the first non-null defining constraint; null when all are empty.
  ZRV2_g_node* first_end_node();
  // Every defining constraint's status becomes NON_ALGEBRAIC.
  void reset_defining_statuses();
  // The failed-claim search from the first end node of the first non-null entry.
  void mark_affine_failed();
  // Fills the frame from the defining constraints: -1 unsupported or degenerate, 0 a value below
  // tolerance or a target value refused, positive when filled. A lent first constraint fills entry 0
  // only while this runs.
  int compute_placement(ZRV2_affine_frame& frame);

  ZRV2_d_node* defining_constraints[3] = {nullptr, nullptr, nullptr};  // not owned; each may be null
  int configuration = 0;
  int affine_code = 0;
  int affine_value = 0;
  int borrow_first = 0;
  ZRV2_d_node* first_constraint = nullptr;  // not owned; kept even when entry 0 stays empty
};

// The linear map of a filled frame (no translation), as the member visitor applies it.
void zrv2_affine_map_of_frame(const ZRV2_affine_frame& frame, ZRV2_affine_map& out);
