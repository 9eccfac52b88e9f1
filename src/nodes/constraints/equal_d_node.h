#pragma once
// Equality member links: the constraint through which one quantity takes part in an equality group.
// A member is an ordinary constraint between two geometries whose target value is the group's common
// value; it owns its ZRV2_hes_node link in the group's member list and never its group or origin.
// A group never keeps a single open member: releasing all but one releases the last one too.

#include <cstdint>

#include "nodes/d_node.h"

class ZRV2_dimension;
class ZRV2_equal_size;
class ZRV2_hes_node;
class ZRV2_help_point;
class ZRV2_node_list;
struct ZRV2_lc_collection_context;

class ZRV2_equal_d_node : public ZRV2_d_node {
 public:
  // The member in `list` between `first` and `second` (the value holder, owned from here on, may be
  // null), linked active at the front of `group`'s member list, with its origin constraint.
  ZRV2_equal_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_equal_size* group,
                    ZRV2_node_list* list, int kind, ZRV2_d_node* origin);
  // The internal form without value holder.
  ZRV2_equal_d_node(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_equal_size* group, ZRV2_node_list* list, int kind,
                    ZRV2_d_node* origin);
  ~ZRV2_equal_d_node() override;

  // ---- d_node slots ----
  // The group link leaves the member list, then the constraint is erased.
  void erase() override;
  // The release cascade; answers 1.
  int release_with_status(int new_status) override;
  // Deactivates the group link.
  void release_variable() override;
  // The member just before the leader reactivates the leader member's end links.
  void reactivate_ends() override;
  // The group re-queues its members.
  void requeue_variable() override;
  // As requeue_variable while the group is not RESOLVED.
  void requeue_variable_if_free() override;
  int can_join_rigid_collection(ZRV2_lc_collection_context& /*context*/) override { return 1; }
  // The base step; then the equal-parameter partner (with an active end link) and, unless this is the
  // group's closing member, the group node and the closing member join with their end geometries.
  int collect_rigid_member(ZRV2_lc_collection_context& context) override;
  // The d_node preparation, then the measured quantity becomes the dimension value when it can be
  // measured.
  void prepare_for_resolution() override;
  ZRV2_d_node* as_equal_d_node() override { return this; }
  void* get_equal_group() override { return origin_constraint; }
  // The leader's member deactivates (1) or reactivates (2) its end links; others ignore it.
  void equal_group_notify_1() override;
  void equal_group_notify_2() override;
  // The group node (the owner of the list holding the group link).
  ZRV2_g_node* get_equal_group_node() override;
  // The group's group_number.
  int equal_group_size() override;

  // ---- own operations ----
  // Both ends in one set that holds another member of the group joining a different pair.
  int is_within_one_set_2_member();
  // A member between two points a and b: 1 when a DISTANCE of a's to b (or b's identity class) on
  // the main constraint list, not held and without a variable link, joins ends of which one is free.
  int endpoints_fix_other_point();
  // The group (null once the link left every group list).
  ZRV2_equal_size* group() const;
  ZRV2_hes_node* group_link_node() const { return group_link; }

  ZRV2_d_node* origin_constraint = nullptr;  // the user's equality constraint; not owned
  ZRV2_hes_node* group_link = nullptr;       // owned; the link in the group's member list
  std::int32_t released = 0;                 // 1 once release_with_status ran
};

// Equality members alive in the process (all threads). None alive means no constraint anywhere
// answers a group node, so a search for one can end before it walks.
std::int64_t zrv2_live_equal_member_count();

// DISTANCE member of an equal-distance group.
class ZRV2_equal_dist_d_node : public ZRV2_equal_d_node {
 public:
  using ZRV2_equal_d_node::ZRV2_equal_d_node;
  ~ZRV2_equal_dist_d_node() override;
  // The group value (negated for a negative-sense point pair), expressed in the member's measure.
  int target_value(int* out_kind, double* out_value) override;
  // The group's common value, whatever the group's status.
  double value_forward_58();
};

// ANGLE member of an equal-angle group.
class ZRV2_equal_ang_d_node : public ZRV2_equal_d_node {
 public:
  using ZRV2_equal_d_node::ZRV2_equal_d_node;
  ~ZRV2_equal_ang_d_node() override;
  int target_value(int* out_kind, double* out_value) override;
};

// ---- creation ----
// The ANGLE member for A-B: a new member in `group`, or an existing one between A and B (the given
// group then merged into its group). Answers the group to use from now on; `out` gets the member.
ZRV2_equal_size* zrv2_make_equal_angle_member(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_equal_size* group,
                                              ZRV2_node_list* list, ZRV2_d_node* origin, ZRV2_equal_d_node** out);
// The same for the distance A-B with the help points of `data` and half-space codes ha, hb.
ZRV2_equal_size* zrv2_make_equal_distance_member(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_dimension_data* data,
                                                 ZRV2_equal_size* group, ZRV2_node_list* list, ZRV2_d_node* origin,
                                                 int ha, int hb, ZRV2_equal_d_node** out);
// A new DISTANCE member carrying copies of the given help points (either may be null).
ZRV2_equal_dist_d_node* zrv2_new_equal_dist_member_with_help_points(ZRV2_g_node* a, ZRV2_help_point* on_a,
                                                                    ZRV2_g_node* b, ZRV2_help_point* on_b,
                                                                    ZRV2_equal_size* group, ZRV2_node_list* list,
                                                                    ZRV2_d_node* origin);
// A new DISTANCE member without value holder, reset for the evaluation; a PARALLEL beside it between
// two lines.
ZRV2_equal_dist_d_node* zrv2_new_equal_dist_member(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_equal_size* group,
                                                   ZRV2_node_list* list, ZRV2_d_node* origin);
// The group of a compatible DISTANCE member between A and B other than `excluded`; null when none.
ZRV2_equal_size* zrv2_find_equal_distance_member(ZRV2_g_node* a, ZRV2_g_node* b, int alignment, int ha, int hb,
                                                 ZRV2_d_node* excluded, ZRV2_equal_d_node** out);

// ---- group queries (equality DISTANCE members only) ----
bool zrv2_has_equal_constraints(ZRV2_g_node* g);
ZRV2_d_node* zrv2_find_equal_d_node_between(ZRV2_g_node* a, ZRV2_g_node* b);
int zrv2_equal_group_number(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node** out_member);
bool zrv2_same_equal_group(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d);
ZRV2_g_node* zrv2_equal_group_partner(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c);
