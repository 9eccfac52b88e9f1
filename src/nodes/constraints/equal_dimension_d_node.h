#pragma once
// Equal-dimension constraints: EQUAL_DISTANCE (the distance A-B equals the distance C-D) and
// EQUAL_ANGLE. The d_node part holds the first pair (A, B) with its dimension data; the second pair
// (C, D) has its own data, owned here. The constraint is not solved as it stands: every evaluation
// expands it into an equality group with one member per pair and sets it REDUNDANT. The group and
// members are not owned; they belong to the evaluation's internal nodes.

#include <cstdint>

#include "nodes/d_node.h"

class ZRV2_dimension;
class ZRV2_dimension_data;
class ZRV2_equal_d_node;
class ZRV2_equal_size;
class ZRV2_idimension_system;
class ZRV2_node_list;
class ZRV2_partition_collector;

class ZRV2_equal_dimension_d_node : public ZRV2_d_node {
 public:
  // The constraint between (A, B) and (C, D) with a value holder (owned from here on, may be null).
  ZRV2_equal_dimension_d_node(ZRV2_dimension* holder, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d,
                              ZRV2_node_list* list, int kind, void* application_pointer);
  // The form without value holder (application constraints and checks); `flag` gives the second
  // data flag 0x20.
  ZRV2_equal_dimension_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d, ZRV2_node_list* list,
                              int kind, void* application_pointer, int flag);
  ~ZRV2_equal_dimension_d_node() override;

  // ---- d_node slots ----
  // Off the dependent sets of C and D (main list only), then the d_node erase.
  void erase() override;
  // The d_node answer combined with a code derived from the group's public status.
  int combined_public_status(int value) override;
  void set_application_pointer(void* pointer) override;
  void refresh_dimension_data() override;
  void reset_for_evaluation(int argument) override;
  // Clears the group and members, then the d_node reattachment.
  void reattach_ends() override;
  int data_option() override;
  void collect_partition_nodes(ZRV2_partition_collector* collector) override;
  ZRV2_g_node* get_equal_first_node() override { return third_geometry; }
  ZRV2_g_node* get_equal_second_node() override { return fourth_geometry; }
  void reset_dimension_data(int a) override;
  ZRV2_dimension_data* clear_help_points_reported() override;
  void update_alignment() override;
  ZRV2_g_node* get_equal_group_owner() override;
  void set_equal_group_owner(ZRV2_g_node* group) override;
  void replace_end(ZRV2_g_node* old_end, ZRV2_g_node* new_end) override;
  // Codes of A and B, then of C and D when n allows; answers 4.
  int copy_half_spaces(int* out, int n) override;
  double equal_dimension_value_1() override { return third_half_space; }
  double equal_dimension_value_2() override { return fourth_half_space; }

  // ---- own operations ----
  // Builds the group and the two members; see the source. Abstract here.
  virtual void expand_into_group(ZRV2_node_list* group_list, ZRV2_node_list* member_list, int* group_counter,
                                 int numbering) = 0;
  // The half-space codes of both pairs asked anew.
  void compute_help_parameters();
  // Both data ask their queries 6, 7, 8 (forwarded to the members; see the source).
  void dimension_data_query_6();
  void dimension_data_query_7(ZRV2_flag& flag);
  void dimension_data_query_8(ZRV2_flag& flag);
  // joint_fixing4 of the four geometries.
  int solving_class_4();
  // The help parameter / help point on X of the pair {X, Y}; false for any other pair.
  bool help_parameter_at(ZRV2_g_node* x, ZRV2_g_node* y, double* out, int reload);
  bool help_point_at(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_vector_2d* out, int reload);
  // Members -> constraint and constraint -> members (both need both members).
  void copy_member_help_points();
  void give_help_points_to_members();
  // {p, q} is {A, B} or {C, D}, in either order.
  bool involves_pair(ZRV2_g_node* p, ZRV2_g_node* q) const;
  // The analysis enquiries behind the interface.
  int equal_distance_help_parameter(ZRV2_g_node* g, ZRV2_g_node* g2, double* parameter, int flag) override;
  int equal_distance_help_point(ZRV2_g_node* g, ZRV2_g_node* g2, double* point, int flag) override;

  ZRV2_g_node* third_geometry = nullptr;       // C; not owned
  ZRV2_g_node* fourth_geometry = nullptr;      // D; not owned
  ZRV2_dimension_data* second_data = nullptr;  // owned; data of the pair (C, D)
  ZRV2_equal_size* equality_group = nullptr;   // after expansion; not owned
  ZRV2_equal_d_node* first_member = nullptr;   // member for (A, B); not owned
  ZRV2_equal_d_node* second_member = nullptr;  // member for (C, D); not owned
  std::int32_t third_half_space = 0;           // half-space code of C (0 no side)
  std::int32_t fourth_half_space = 0;          // of D
};

class ZRV2_equal_distance_d_node : public ZRV2_equal_dimension_d_node {
 public:
  ZRV2_equal_distance_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d, ZRV2_node_list* list,
                             void* application_pointer, int flag);
  ~ZRV2_equal_distance_d_node() override;
  bool is_between_rigid() override;
  int satisfied_status() override;
  ZRV2_d_node* as_equal_distance_d_node() override { return this; }
  void expand_into_group(ZRV2_node_list* group_list, ZRV2_node_list* member_list, int* group_counter,
                         int numbering) override;
};

class ZRV2_equal_angle_d_node : public ZRV2_equal_dimension_d_node {
 public:
  ZRV2_equal_angle_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d, ZRV2_node_list* list,
                          void* application_pointer, int flag);
  ~ZRV2_equal_angle_d_node() override;
  void expand_into_group(ZRV2_node_list* group_list, ZRV2_node_list* member_list, int* group_counter,
                         int numbering) override;
};

class ZRV2_inst_marker_equal_distance_d_node : public ZRV2_equal_distance_d_node {
 public:
  ZRV2_inst_marker_equal_distance_d_node(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d,
                                         ZRV2_g_node* first_marker, ZRV2_g_node* second_marker, ZRV2_node_list* list);
  ~ZRV2_inst_marker_equal_distance_d_node() override;
  ZRV2_d_node* as_inst_marker_equal_distance() override { return this; }

  ZRV2_g_node* first_marker = nullptr;   // not owned
  ZRV2_g_node* second_marker = nullptr;  // not owned
};

// Joint fixing class of four geometry nodes, as zrv2_joint_fixing2 and zrv2_joint_fixing3 classify
// two and three.
int zrv2_joint_fixing4(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d, int rigid_only);
// The dimension-system step behind the four-geometry add: null for A is B, C is D, no pointer or a
// kind the four geometries do not accept.
// The system is A's.
ZRV2_equal_distance_d_node* zrv2_new_equal_distance_constraint(void* application_pointer, ZRV2_g_node* a,
                                                               ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d,
                                                               int flag);
// Expands the EQUAL_DISTANCE constraints of `list` (not yet expanded ones, or those whose first end
// link is active); true when any ran.
bool zrv2_expand_equal_distances(ZRV2_idimension_system* system, ZRV2_node_list* list, int only_unexpanded);
// The same over the main and candidate lists, for constraints whose first end link is active.
bool zrv2_expand_all_equal_distances(ZRV2_idimension_system* system);
// The constraint's satisfaction measure (0 without both members).
double zrv2_equal_dimension_residual(ZRV2_d_node* constraint);
// Members without half-space codes of groups whose coded members mostly measure negative get flag
// 0x4000 and refresh their alignment; true when a group changed.
bool zrv2_align_equal_distance_half_spaces(ZRV2_node_list* list);
