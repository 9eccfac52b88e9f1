#pragma once
// Scalable group nodes (kind NOT_GEOMETRY, resolving-group code 1): a group of geometry determined up
// to one uniform scale, placed with its defining value set aside and then scaled about a centre so
// that the value holds. The d-variant takes its scale from a distance-type constraint, the r-variant
// from a dimension on one geometry (an r_node). Erased at the list reset like every group node.

#include "nodes/geometry_node.h"

class ZRV2_r_node;
class ZRV2_v_node;
struct ZRV2_scale_record;

class ZRV2_scalable_g_node : public ZRV2_g_node {
 public:
  // Builds the group from `start_node_` (every node reached across non-angular active constraints
  // takes this node as resolving group) in `list`; RESOLVED. The kit records are the start node's.
  ZRV2_scalable_g_node(ZRV2_g_node* start_node_, ZRV2_node_list* list);
  ~ZRV2_scalable_g_node() override = default;

  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  int resolving_group_kind() override { return 1; }
  // Scales the group so that the defining value holds; 0 when the scale cannot be worked out.
  int evaluate_constraints(evaluate_record& record) override;
  // The defining constraint's ends back on, the constraints reactivated; RESOLVED becomes UNDER_DEF.
  void mark_under_defined() override;

  // ---- scalable-group operations ----
  // Fills the record's factor and centre; 0 when it fails (the base always fails).
  virtual int compute_scale(ZRV2_scale_record& record, int level);
  // The node whose status stands for the defining value's ends; null in the base.
  virtual ZRV2_g_node* defining_end_node() { return nullptr; }
  // The status of the defining value's ends (the start node's in the base); with `pass_flag` set the
  // variants also settle the statuses (see the source).
  virtual int defining_status(int pass_flag);
  virtual int has_defining_value() { return 0; }
  virtual ZRV2_v_node* defining_value_node() { return nullptr; }
  // The defining value node's status becomes NON_ALGEBRAIC; nothing in the base.
  virtual void reset_defining_status() {}

  // With the defining value set aside the group's size is free, and a placement of its members may
  // take the root that puts a member point on another one it stood apart from as drawn (a branch of
  // no size, which no factor enlarges). Then, earliest computed first, such a member takes its other
  // root and the nodes computed after it up to this one are placed again; the first change that
  // leaves no such pair is kept, each other one is undone. 1 when no such pair is left, else 0
  // (the placement stays as closed form left it). Defined in scalable_g_node_branch.cpp.
  int keep_members_apart(evaluate_record& record);

  ZRV2_g_node* start_node;  // where the group was collected from; not owned
};

// Scale set by one constraint between two geometries.
class ZRV2_d_scalable_g_node : public ZRV2_scalable_g_node {
 public:
  ZRV2_d_scalable_g_node(ZRV2_node_list* list, ZRV2_d_node* defining_constraint_, ZRV2_g_node* start_node_,
                         ZRV2_g_node* centre_reference_);

  void mark_changed(int flag) override;
  int collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) override;
  void reset_transforms() override;
  void mark_not_consistent_region() override;
  void notify_constraints() override;
  void notify_equal_groups_1() override;
  void notify_equal_groups_2() override;
  int compute_scale(ZRV2_scale_record& record, int level) override;
  ZRV2_g_node* defining_end_node() override;
  // Both ends of the defining constraint; the seed is its first end.
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) override;
  int defining_status(int pass_flag) override;
  int has_defining_value() override { return 1; }
  ZRV2_v_node* defining_value_node() override;
  void reset_defining_status() override;

  // The two end nodes of the defining constraint (null when it has none).
  ZRV2_g_node* first_end() const;
  ZRV2_g_node* second_end() const;

  ZRV2_d_node* defining_constraint;  // not owned
  ZRV2_g_node* centre_reference;     // pattern reference that may give the centre; not owned; may be null
};

// Scale set by a dimension on one geometry (radius, major or minor radius, scale factor, step).
class ZRV2_r_scalable_g_node : public ZRV2_scalable_g_node {
 public:
  ZRV2_r_scalable_g_node(ZRV2_node_list* list, ZRV2_r_node* defining_r_node_, ZRV2_g_node* start_node_);

  void mark_changed(int flag) override;
  int collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) override;
  void reset_transforms() override;
  void mark_not_consistent_region() override;
  int compute_scale(ZRV2_scale_record& record, int level) override;
  ZRV2_g_node* defining_end_node() override;
  int defining_status(int pass_flag) override;
  int has_defining_value() override { return 1; }
  ZRV2_v_node* defining_value_node() override;
  void reset_defining_status() override;

  ZRV2_r_node* defining_r_node;  // not owned
};
