#pragma once
// Equality group nodes: the shared unknown of every constraint that makes several quantities equal.
// A group is a kit-internal geometry node (kind NUMBER, or VECTOR for the derivative groups) whose
// value is the common value; each quantity is a member constraint (ZRV2_equal_d_node) that stands in
// the group's member list through one ZRV2_hes_node link. The group owns its member list; the list
// never owns the member constraints (they live in a constraint list and are erased by the group's
// erase). Open (active) links always precede inactive ones in the member list.

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"

class ZRV2_equal_d_node;
class ZRV2_equal_size;
class ZRV2_subdiagram;
class ZRV2_transform_2d;

// Member link of a group: stands for one member constraint in the group's member list and carries
// the link's inactive flag. Owned by its member constraint.
class ZRV2_hes_node : public ZRV2_ap_node {
 public:
  // A new, active link for `member` at the front of `list`.
  ZRV2_hes_node(ZRV2_v_node* member, ZRV2_ap_node_list* list, std::uint32_t* pool);
  ~ZRV2_hes_node() override;
  // The member constraint the link stands for (null for a link without one).
  ZRV2_equal_d_node* member() const;
  // The group that owns the list the link is in (null outside a group's list).
  ZRV2_equal_size* group() const;
};

// The member list of a group; its owner is the group node.
class ZRV2_hes_node_list : public ZRV2_ap_node_list {
 public:
  explicit ZRV2_hes_node_list(ZRV2_equal_size* group);
  ~ZRV2_hes_node_list() override;
  ZRV2_equal_size* group;  // not owned
};

class ZRV2_equal_size : public ZRV2_g_node {
 public:
  // The group node in `list` (status UNRESOLVED, no application geometry) with an empty member list.
  ZRV2_equal_size(ZRV2_node_list* list, int group_number, ZRV2_model_statistics* record, ZRV2_manager_globals* context,
                  int kind);
  ~ZRV2_equal_size() override;

  // ---- g_node slots ----
  // Erases every member constraint, deletes the member list, then the node itself.
  void erase() override;
  // Search step: the node itself, then both ends of every member the search accepts.
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  // 0 rigid freedoms; one open freedom while a member link is open.
  int freedom_split(int* open_freedoms) override;
  // Moves to the resolved list, numbers the node, RESOLVED, neighbours updated; answers 1.
  int resolve(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr,
              ZRV2_node_list* kit_constraints = nullptr) override;
  // Method 4 level 0 without open members; else the common-set answer, or -1.
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  // Measures the common value; 1 on success (or when resolved directly), else 0. The record's report
  // flag (`argument`) marks the node modified.
  int evaluate_constraints() override;
  int evaluate_constraints(evaluate_record& record) override;
  // RESOLVED becomes UNDER_DEF; other statuses stay.
  void mark_under_defined() override;
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) override;
  bool is_collectable() override { return true; }
  // Adds the first increment to the common value, unscaled.
  void apply_increment(const double* increments, int count) override;
  // The value follows the geometry (every concrete group supplies it).
  void update_linked_value() override = 0;
  // RESOLVED and solve mark -1.
  void set_resolved_directly() override;
  ZRV2_g_node* as_equal_size() override { return this; }
  void* create_foa_data(ZRV2_foa_processor* processor) override;
  // Forwarders of the transform visitors.
  void rotate_value(const ZRV2_transform_2d& transform) override { rotate_common_value(transform); }
  void scale_value(double factor) override { scale_common_value(factor); }

  // ---- new operations ----
  // The common value from the current geometry into `out`; false when nothing was measured.
  virtual bool measure_common_value(double* out);
  // Multiplies the common value by `factor`; nothing here.
  virtual void scale_common_value(double factor);
  // Rotates a direction-like common value by the transform's rotation; nothing here.
  virtual void rotate_common_value(const ZRV2_transform_2d& transform);
  // Marks the open members and their ends NOT_RESOLVABLE when fixed members disagree.
  virtual void check_consistency();
  // Whether a member's second end (not `excluded`, not a set member) can be resolved now; 0 here.
  virtual int member_end_resolvable(ZRV2_g_node* excluded);
  // Whether some member joins two fixed real geometries; 0 here.
  virtual int has_fixed_member();

  // ---- non-virtual operations ----
  // Writes common_value; true under RESOLVED, WELL_DEF and UNDER_DEF.
  bool resolved_value(double* out) const;
  // A member changed state: its ends re-queued, or with one open member the group resolved by it.
  void requeue_members(ZRV2_node_list* queue);
  // Every open member constraint is one of the subdiagram's constraints.
  bool all_members_in_subdiagram(ZRV2_subdiagram* subdiagram);
  // The member joining the originals of a and b (either order); a PRUNED member only when no other
  // matches and `accept_pruned` is set.
  ZRV2_equal_d_node* find_member_between(ZRV2_g_node* a, ZRV2_g_node* b, int accept_pruned);
  // Every member's dimension value := common_value.
  void write_value_to_all_members();
  // The same for members with a value source.
  void write_value_to_valued_members();

  // ---- member list helpers ----
  ZRV2_hes_node_list* members() const { return member_links; }
  int open_count() const;
  int member_count() const;
  // The first link (head) and the last link (the one before the head); null when empty.
  ZRV2_hes_node* first_member_link() const;
  ZRV2_hes_node* last_member_link() const;
  // The link the value operations measure: the head under UNRESOLVED or OVER_DEF, else the last.
  ZRV2_hes_node* measuring_link() const;
  // The member after `link` in list order (null past the end).
  ZRV2_hes_node* next_member_link(ZRV2_hes_node* link) const;

  ZRV2_hes_node_list* member_links = nullptr;  // owned; deleted by erase
  std::int32_t group_number = 0;               // the creator's running number; never changes
  double common_value = 0.0;                   // scalar groups only
  // The scale the numerical solver used for the group's variable (rotation length scale for angles
  // and directions, curvature scale, parameter scale); increments are divided by it. 1 until set.
  double numerical_scale = 1.0;
};

// A group of equal distances (kind NUMBER).
class ZRV2_equal_dist : public ZRV2_equal_size {
 public:
  ZRV2_equal_dist(ZRV2_node_list* list, int group_number, ZRV2_model_statistics* record, ZRV2_manager_globals* context);
  ~ZRV2_equal_dist() override;
  bool keeps_size() override;
  int resolve(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr,
              ZRV2_node_list* kit_constraints = nullptr) override;
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  // The mean of the measured values of the valued members.
  void update_linked_value() override;
  // The equal-distance chain analysis (chain node kind).
  int find_common_set(ZRV2_g_node** node_out = nullptr, void* a = nullptr, void* b = nullptr) override;
  int resolve_chain(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr) override;
  ZRV2_g_node* as_equal_dist() override { return this; }
  // The measuring member's distance; written into the members before the measuring one.
  bool measure_common_value(double* out) override;
  // Every member's value and the common value scaled by `factor`.
  void scale_common_value(double factor) override;
};

// A group of equal angles (kind NUMBER).
class ZRV2_equal_angle : public ZRV2_equal_size {
 public:
  ZRV2_equal_angle(ZRV2_node_list* list, int group_number, ZRV2_model_statistics* record,
                   ZRV2_manager_globals* context);
  ~ZRV2_equal_angle() override;
  // The increment divided by the record's rotation length scale.
  void apply_increment(const double* increments, int count) override;
  void update_linked_value() override;
  ZRV2_g_node* as_equal_angle() override { return this; }
  bool measure_common_value(double* out) override;
};

// A group of equal tangent directions; the value is an angle in (-pi, pi].
class ZRV2_equal_dir : public ZRV2_equal_size {
 public:
  ZRV2_equal_dir(ZRV2_node_list* list, int group_number, ZRV2_model_statistics* record, ZRV2_manager_globals* context);
  ~ZRV2_equal_dir() override;
  // Divided by the rotation length scale, then wrapped into (-pi, pi].
  void apply_increment(const double* increments, int count) override;
  void update_linked_value() override;
  ZRV2_g_node* as_equal_dir() override { return this; }
  bool measure_common_value(double* out) override;
  void rotate_common_value(const ZRV2_transform_2d& transform) override;
};

// A group of equal curvatures or radii of curvature.
class ZRV2_equal_cur : public ZRV2_equal_size {
 public:
  ZRV2_equal_cur(ZRV2_node_list* list, int group_number, ZRV2_model_statistics* record, ZRV2_manager_globals* context);
  ~ZRV2_equal_cur() override;
  // Divided by the record's curvature scale.
  void apply_increment(const double* increments, int count) override;
  void update_linked_value() override;
  ZRV2_g_node* as_equal_cur() override { return this; }
  bool measure_common_value(double* out) override;
  // Whether the leader's origin compares curvatures (true) or radii of curvature (false).
  bool uses_curvature();
};

// A group of equal derivative vectors (kind VECTOR); never made on its own.
class ZRV2_equal_der : public ZRV2_equal_size {
 public:
  ZRV2_equal_der(ZRV2_node_list* list, int group_number, ZRV2_model_statistics* record, ZRV2_manager_globals* context);
  ~ZRV2_equal_der() override;
  // Two open freedoms while a member link is open.
  int freedom_split(int* open_freedoms) override;
  // Adds the x and y increments to common_vector.
  void apply_increment(const double* increments, int count) override;
  ZRV2_g_node* as_equal_der() override { return this; }
  void rotate_common_value(const ZRV2_transform_2d& transform) override;
  // Writes common_vector; true under RESOLVED, WELL_DEF and UNDER_DEF.
  bool resolved_vector(ZRV2_vector_2d* out) const;

  ZRV2_vector_2d common_vector;  // (0, 0) at construction
};

class ZRV2_equal_first : public ZRV2_equal_der {
 public:
  ZRV2_equal_first(ZRV2_node_list* list, int group_number, ZRV2_model_statistics* record,
                   ZRV2_manager_globals* context);
  ~ZRV2_equal_first() override;
  void update_linked_value() override;
  ZRV2_g_node* as_equal_first() override { return this; }
  bool measure_common_value(double* out) override;
};

class ZRV2_equal_second : public ZRV2_equal_der {
 public:
  ZRV2_equal_second(ZRV2_node_list* list, int group_number, ZRV2_model_statistics* record,
                    ZRV2_manager_globals* context);
  ~ZRV2_equal_second() override;
  void update_linked_value() override;
  ZRV2_g_node* as_equal_second() override { return this; }
  bool measure_common_value(double* out) override;
};

// Moves every member of `from` into `into` and erases the emptied `from`; nothing when they are one.
void zrv2_merge_equal_groups(ZRV2_equal_size* into, ZRV2_equal_size* from);
