#pragma once
// The dimension node kinds the node model makes itself: copies for split components, directed
// distances between help geometries with their two support constraints, the support of a NORMAL
// constraint, symmetric constraints, renormalisation rings and scaling nodes. Each is a ZRV2_d_node
// that overrides part of its interface; none owns the nodes its extra fields name.

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "nodes/d_node.h"

class ZRV2_dimension;
class ZRV2_g_node;
class ZRV2_node_list;
class ZRV2_all_connected_data;
class ZRV2_all_connected_search;
class ZRV2_ap_node;

// A constraint copied into a split component: same kind, new ends, no value holder, no owner.
class ZRV2_copy_d_node : public ZRV2_d_node {
 public:
  // `copied` must not be null; its kind is taken.
  ZRV2_copy_d_node(ZRV2_d_node* copied, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list);
  // Merged into the copied constraint's public status.
  int merge_public_status(int value) override;
  ZRV2_d_node* get_copied_d_node() override { return copied; }

  ZRV2_d_node* copied;  // not owned
};

// A DISTANCE between two help g_nodes standing in for an application DISTANCE with a directed-distance
// kind. The replaced DISTANCE is released (PRUNED, then RESOLVED) and has this node as its proxy.
class ZRV2_directed_d_node : public ZRV2_d_node {
 public:
  // New value holder and plain data carrying the replaced DISTANCE's current value; the replaced
  // node's variable link moves to this node. `replaced` must not be null.
  ZRV2_directed_d_node(ZRV2_g_node* help_1, ZRV2_g_node* help_2, ZRV2_d_node* replaced, ZRV2_node_list* list);

  // The variable g_node is not told: its link goes back to the replaced DISTANCE, whose proxy is
  // cleared, before the node is erased.
  void erase() override;
  // The smallest internal status of this node, its supports and extra_node goes (as D_*) into the
  // replaced DISTANCE; at most BETWEEN_SET_MEMBERS it also becomes the replaced ends' status.
  int merge_public_status(int value) override;
  // As a d_node; then bit 0 of the flag word copied from the replaced DISTANCE.
  void reset_for_evaluation(int argument) override;
  void mark_pruned() override;
  void requeue_ends() override;
  ZRV2_directed_d_node* as_directed_d_node() override { return this; }
  int is_directed() override { return 1; }
  // (p2 - p1) . unit(direction), p1 and p2 from the supports or the closest points of the replaced
  // ends; signed by the replaced data's sign mode. 0, nothing written, when a TANGENT support
  // changes circle side, or when the closest-point query does not handle a pair. `out_point`
  // (optional) gets p1.
  int directed_error(double* out, const ZRV2_vector_2d* direction, ZRV2_vector_2d* out_point) override;
  // Hands fixed help parameters of the replaced DISTANCE's ends on to the matching supports.
  void reset_dimension_data(int a) override;
  // Help points of the replaced DISTANCE placed from the supports (or the closest points).
  void update_alignment() override;
  void directed_update() override;

  // The help point of end i (0 first, 1 second) of the replaced DISTANCE: the support's direction
  // answer, else the closest point of the replaced end geometry to this node's end geometry.
  // 0 when the pair is not handled or a geometry is missing.
  int end_point(int i, ZRV2_vector_2d* out);

  ZRV2_d_node* replaced;             // not owned
  ZRV2_d_node* support_1 = nullptr;  // ties help_1 to the replaced first end; set by the set-up
  ZRV2_d_node* support_2 = nullptr;
  ZRV2_d_node* extra_node = nullptr;  // only read here
};

// Ties a help g_node to the real end geometry of a directed DISTANCE: a COINCIDENT for a POINT end,
// else a TANGENT (with a help point when the replaced data has one on the end).
class ZRV2_directed_support_d_node : public ZRV2_d_node {
 public:
  ZRV2_directed_support_d_node(ZRV2_g_node* help, ZRV2_g_node* end, ZRV2_directed_d_node* directed,
                               ZRV2_node_list* list);
  // With exactly one help point: that help point on the second end's geometry; 1. Else 0.
  int support_direction(ZRV2_vector_2d* out) override;
  void compute_choice_code() override { choice_code = 0; }
};

// The support constraint of a NORMAL constraint.
class ZRV2_normal_support_d_node : public ZRV2_d_node {
 public:
  ZRV2_normal_support_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list,
                             int kind, ZRV2_d_node* normal, void* application_pointer);
  ZRV2_d_node* get_normal_support_node() override { return normal_node; }
  // With exactly one help point: that help point on the first end's geometry; 1. Else 0.
  int support_direction(ZRV2_vector_2d* out) override;
  void compute_choice_code() override { choice_code = 0; }

  ZRV2_d_node* normal_node;  // not owned
};

// SYMMETRIC constraint of two geometries about an axis g_node.
class ZRV2_symmetric_d_node : public ZRV2_d_node {
 public:
  ZRV2_symmetric_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* axis,
                        ZRV2_node_list* list, void* application_pointer, int creation_flag);

  // Once per resolution: the star, the spokes and the equal-radius links between circle or ellipse
  // ends.
  void prepare_for_resolution() override;
  // Precedence combination of the own public status, the own derived code, the star's and the two
  // radius links' derived codes.
  int combined_public_status(int value) override;
  // Forgets the star and the radius links (they stay), clears the proxy, moves the links home.
  void reattach_ends() override;
  // The axis drops the node from its dependent constraints first.
  void erase() override;
  // Erases the radius links that were made (used by the resolution code) and forgets them.
  void erase_radius_links();
  // Also the axis must match.
  int is_same_between_axis(ZRV2_dimension_data* other, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis_node);
  // ---- Satisfaction checks (isatisfy: nodes/rigid_membership.cpp) ----
  // Held when none of the ends and the axis is free, or one rigid SET holds all three.
  bool is_between_rigid() override;
  // ---- end satisfaction checks ----
  // The sense test about the axis (nodes/d_node_measure.cpp).
  int check_half_space() override;
  ZRV2_g_node* star_end_forward() override { return axis; }
  ZRV2_g_node* star_forward() override { return symmetry_star; }
  ZRV2_d_node* as_symmetric_d_node() override { return this; }
  // Replaces `old_node` by `new_node` among the axis (the ends are the base operation's).
  void replace_axis(ZRV2_g_node* old_node, ZRV2_g_node* new_node);

  ZRV2_g_node* axis;                     // not owned
  ZRV2_g_node* symmetry_star = nullptr;  // not owned; null until expanded
  ZRV2_d_node* radius_link_1 = nullptr;  // internal EQUAL_RADIUS or EQUAL_MAJOR_RADIUS; not owned
  ZRV2_d_node* radius_link_2 = nullptr;  // internal EQUAL_MINOR_RADIUS; not owned
};

// Member of a renormalisation ring: the members share one value, carried by the member whose
// is_carrier is set. ring_next closes the ring (itself when alone).
class ZRV2_renormalise_d_node : public ZRV2_d_node {
 public:
  ZRV2_renormalise_d_node(int kind, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list);

  // Leaves the ring first, so no member keeps a dangling ring_next.
  void erase() override;
  // Inserts `other` (alone in its ring) after this node.
  void link_renormalised(ZRV2_renormalise_d_node* other);
  // The node standing for the ring in a call: this node when it carries, else ring_next when that
  // one carries; null otherwise.
  ZRV2_renormalise_d_node* carrier();
  // Members of the ring that still carry.
  int carrier_count();

  // Search step: for each other member of the chain, its first end with this node's first end link
  // as via, then its second end with this node's second end link.
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  void release_variable() override;
  void reactivate_ends() override;
  void equal_group_notify_1() override;
  void equal_group_notify_2() override;
  void requeue_variable() override;
  int is_inactive_kind() override;
  int is_renormalise() override { return 1; }
  ZRV2_d_node* as_renormalise() override { return this; }
  ZRV2_d_node* get_renormalised_node() override { return ring_next; }
  ZRV2_d_node* get_renormalised_node_2() override { return ring_next; }
  int renormalise_mode() override { return is_carrier; }
  int renormalise_forward() override;
  int renormalise_test() override;
  // What the renormalisation node answers for as_split_marker_const.
  const ZRV2_g_node* renormalise_split_marker() const;
  int variable_state() override;
  int target_value(int* out_kind, double* out_value) override;
  // The directed point of the carrier's second end relative to its first (flag set) or the reverse.
  ZRV2_vector_2d reference_point(int flag);
  ZRV2_vector_2d reference_point() override { return reference_point(1); }
  ZRV2_dimension_data* get_dimension_data_2() override;
  int is_centre_kind(ZRV2_g_node* g) override;
  int renormalise_check() override;
  void set_renormalise_mode(int value) override { mode = value; }
  int get_renormalise_mode() override { return mode; }
  void set_scale_value(double value) override { scale_value = value; }
  double get_scale_value() override { return scale_value; }
  // Splits the pair formed by `designated` (a member of this ring) and its ring_next: ends of the
  // member that differ from its ring_next's move, when they belong to a set, the other end into that
  // set's member list; then both are erased. 0 when `designated` is not in the ring.
  int dissolve_ring_pair(ZRV2_renormalise_d_node* designated);

  ZRV2_renormalise_d_node* ring_next;  // not owned
  std::int32_t is_carrier = 1;
  ZRV2_g_node* renormalise_node = nullptr;  // not owned; the renormalisation g_node
  double scale_value = -1.0;
  std::int32_t mode = 0;
};

// A renormalise constraint of `kind` between the two nodes in `list`, reset for evaluation; a ring
// of its own. Null when a node or the list is missing.
ZRV2_d_node* zrv2_create_renormalise_d_node(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list, int kind);

// Scales a renormalise node: measures the distance or angle between the ends of the scaled node's
// ring_next and demands it (mode 0) or the stored scale value (mode 1).
class ZRV2_scaling_d_node : public ZRV2_d_node {
 public:
  // `scaled` must not be null.
  ZRV2_scaling_d_node(ZRV2_renormalise_d_node* scaled, ZRV2_node_list* list);

  int is_scaling() override { return 1; }
  // target_value's value; -1.0 when it writes none.
  double required_value() override;
  int target_value(int* out_kind, double* out_value) override;
  // scale_value from the data's value; mode 0 in solve phases 2, 5 and 6 of the first end, else 1.
  void reset_dimension_data(int a) override;
  void set_renormalise_mode(int value) override { mode = value; }
  int get_renormalise_mode() override { return mode; }
  void set_scale_value(double value) override { scale_value = value; }
  double get_scale_value() override { return scale_value; }
  // Distance or angle (by measured_kind) between the ends of the scaled node's ring_next; 0 when it
  // cannot be measured.
  int measure_scaled(double* out);

  ZRV2_renormalise_d_node* scaled;  // not owned
  double scale_value = -1.0;
  std::int32_t mode = 0;
};
