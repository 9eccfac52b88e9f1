#pragma once
// The geometry node: the vertex of the constraint graph that stands for one geometry. It owns exactly
// one geometry object (chosen by kind at creation) and carries what the solver knows of the geometry
// as a graph vertex: fixity, freedom count, equivalence-class numbers, the end-link lists of the
// constraints on it, resolution state and its internal and public statuses. Lives in exactly one node
// list; ends only through erase. Every geometry node kind derives from it and overrides part of its
// wide virtual interface; the answers here are the base answers (0, null, the node itself, nothing).

#include <cstdint>

#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/node.h"
#include "nodes/s_node.h"

class ZRV2_geometry;
class ZRV2_geometry_base;
class ZRV2_manager_globals;
class ZRV2_model_statistics;
class ZRV2_solve_state;
class ZRV2_idimension_system;
class ZRV2_foa_processor;
class ZRV2_flag;
struct ZRV2_lc_collection_context;
class ZRV2_v_node;
class ZRV2_d_node;
class ZRV2_h_node;
class ZRV2_dimension;
class ZRV2_hr_node;
class ZRV2_h_node_list;
class ZRV2_all_connected_search;
class ZRV2_subdiagram;
class ZRV2_subdiagram_g_record;
class ZRV2_all_connected_data;
class ZRV2_ap_node;
class ZRV2_hr_node_list;
class ZRV2_p_node_list;
class ZRV2_offset_ref_list;
class ZRV2_copy_ref_list;
struct ZRV2_offset_family_memo;
class ZRV2_cf_node_list;
class ZRV2_int_geometry_base;
class ZRV2_help_point;
class ZRV2_g_node_list;
class zrv2_node_array;
struct ZRV2_g_node_support_record;
struct zrv2_pointer_set;
struct ZRV2_position_record;
class ZRV2_transform_2d;
struct ZRV2_box_2d;
struct ZRV2_vector_2d;
template <class T>
class ZRV2_stack;

// Geometry kind codes of the node model.
enum zrv2_g_kind : int {
  kGKindPoint = 0,
  kGKindLine = 1,
  kGKindCircle = 2,
  kGKindEllipse = 3,
  kGKindParametric = 4,
  kGKindSpline = 5,
  kGKindConic = 6,
  kGKindScalableSet = 7,
  kGKindUniScalableSet = 8,
  kGKindSet = 9,
  kGKindFixedRadiusCircle = 10,
  kGKindNumber = 11,
  kGKindVector = 12,
  kGKindStarNode = 13,
  kGKindLinearPattern = 14,
  kGKindCircularPattern = 15,
  kGKindOffsetParametric = 16,
  kGKindOffsetEllipse = 17,
  kGKindChain = 18,
  kGKindNotGeometry = 19,
  kGKindHxbLoopHubNode = 20,
  kGKindPatt2d = 21,
  kGKindRelativeTransform = 22,
};

// True for the internal kinds NUMBER, VECTOR, STAR_NODE, CHAIN, NOT_GEOMETRY, HXB_LOOP_HUB_NODE.
inline bool zrv2_is_internal_kind(int kind) {
  switch (kind) {
    case kGKindNumber:
    case kGKindVector:
    case kGKindStarNode:
    case kGKindChain:
    case kGKindNotGeometry:
    case kGKindHxbLoopHubNode:
      return true;
    default:
      return false;
  }
}

// ---- Equivalence-class numbering (free functions) ----
// Numbers the curves of the stack (PARAMETRIC, SPLINE, CONIC) after what they depend on; answers the
// next free class number.
int zrv2_number_curve_identities(ZRV2_stack<ZRV2_g_node>& stack, int next);
// The radius walk under the system's recursion budget (70 units per level).
int zrv2_number_radius_class(ZRV2_g_node* node, int k, int pass, ZRV2_d_node* via);
// The PARALLEL merge: `node`'s direction class (and its family) becomes `value`.
void zrv2_set_direction_class(ZRV2_g_node* node, std::int32_t value);
// A duplicate found by the numbering: deactivated in pass 1, released as PRUNED in pass 0.
int zrv2_release_duplicate(ZRV2_d_node* constraint, int pass);
int zrv2_renumber_class_of_kind(ZRV2_g_node* node, int constraint_kind, int k, int pass);
// True when the system's recursion budget is negative.
bool zrv2_budget_exhausted(const ZRV2_idimension_system* system);
bool zrv2_is_equal_major_radius_kind(int constraint_kind);
bool zrv2_is_equal_minor_radius_kind(int constraint_kind);
// Two ellipses' radii of the kind (EQUAL_MAJOR_RADIUS or EQUAL_MINOR_RADIUS) equal within `tolerance`.
bool zrv2_equal_ellipse_radius(ZRV2_g_node* a, ZRV2_g_node* b, int constraint_kind, double tolerance);

// Fixity codes.
// The effective fixity of a set member from its own fixity and its set's.
int zrv2_member_fixity(int own, int set_fixity);
inline constexpr int kFixityFixed = 0;
inline constexpr int kFixityFrozen = 1;
inline constexpr int kFixityFree = 2;

// The (state, value) pair of ZRV2_g_node::set_value_state.
struct zrv2_value_state {
  std::int32_t state = 0;
  double value = 0.0;
};

// Test objects of the collectors and walks, supplied by the rules that call them.
class ZRV2_link_test {
 public:
  virtual ~ZRV2_link_test() = default;
  // Non-zero when the end link's constraint is to be pushed.
  virtual int accepts(ZRV2_h_node* link) = 0;
};
class ZRV2_g_node_filter {
 public:
  virtual ~ZRV2_g_node_filter() = default;
  // Non-zero when the walk must not step onto `node`.
  virtual int rejects(ZRV2_g_node* node) = 0;
};
// Test of a relation-boundary constraint, given the walk's mark.
using zrv2_constraint_mark_test = int (*)(ZRV2_d_node* constraint, ZRV2_flag& mark);
// A test on a constraint with the caller's own data; non-zero takes it.
using zrv2_boundary_count_test = int (*)(ZRV2_d_node* constraint, const void* data);

// Links of a geometry node to the counts record of its system and to the context record.
struct GLOBAL_DATA_ACCESSOR {
  ZRV2_model_statistics* global_data = nullptr;  // not owned; re-pointed when the node changes system
};

class ZRV2_g_node : public ZRV2_s_node, public GLOBAL_DATA_ACCESSOR, public MANAGER_GLOBALS_ACCESSOR {
 public:
  // Main constructor: `source` is the geometry (given or copied) or the application's pointer, as
  // the flags say. Linked at the head of `list`. Memory exhaustion undoes the node and passes on.
  ZRV2_g_node(void* source, ZRV2_node_list* list, int kind, ZRV2_model_statistics* statistics,
              ZRV2_manager_globals* context, int given, int copy, int profile_owned, int copy_curve);
  // Values of the main constructor's flag arguments (also those of the copy and offset nodes).
  enum construction_flag : int {
    kFromPointer = 0,      // given: `source` is the application's pointer
    kGivenGeometry = 1,    // given: `source` is a geometry the node takes over
    kNoCopy = 0,           // copy: `source` is taken as it is
    kCopyGeometry = 1,     // copy: the node works on a copy of `source`
    kNotProfileOwned = 0,  // profile_owned: the geometry is not the profile component's
    kProfileOwned = 1,     // profile_owned: the geometry is the profile component's, regenerated
    kNoCurveCopy = 0,      // copy_curve: no copied curve
    kCopyCurve = 1,        // copy_curve: the geometry stands on a copied curve
  };
  // Bare constructor: unlinked, no geometry; set nodes complete themselves.
  ZRV2_g_node(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context);
  // Fixed copy of a point, line, circle or ellipse node at its original's current position, in the
  // source's list. Other kinds are refused: no geometry, no initialiser (check has_geometry()).
  explicit ZRV2_g_node(ZRV2_g_node& source);
  // Frees the extra array only; everything else is released by erase.
  ~ZRV2_g_node() override;
  ZRV2_g_node(const ZRV2_g_node&) = delete;
  ZRV2_g_node& operator=(const ZRV2_g_node&) = delete;

  // ---- Plain accessors ----
  // The geometry as a full geometry object; null for a bare base (kinds without position data).
  // The geometry classes derive from the base along one non-virtual line, so a full geometry
  // converts by a static cast to the pointer a dynamic cast gives.
  ZRV2_geometry* geometry_object() const {
    return geometry != nullptr && geometry->is_full_geometry() ? static_cast<ZRV2_geometry*>(geometry) : nullptr;
  }
  bool has_geometry() const { return geometry != nullptr; }
  // The geometry's kind code (NOT_GEOMETRY without a geometry). Inline: the evaluation asks it of
  // every node it looks at.
  int kind() const { return geometry != nullptr ? geometry->kind() : kGKindNotGeometry; }
  ZRV2_solve_state* solve_state() const;
  // The geometry's application pointer; null for kit-made nodes.
  void* application_pointer() const;
  // Public status of this node's fixity and internal status.
  int derive_public_status() const;
  // The change state of the current transform record (2 unchanged).
  int change_state() const;
  // The (state, value) pair; made on first use.
  void set_value_state(int state, double value);
  const zrv2_value_state* value_state_record() const { return value_state; }
  // Attached node i of the dependency record; null past the end.
  ZRV2_g_node* attached_node(int index) const;
  zrv2_pointer_set* dependency_record() const { return dependencies; }
  // The dependency record, made on first use.
  zrv2_pointer_set& ensure_dependencies();
  // The radius-node list, made empty (owner this node) when missing.
  ZRV2_hr_node_list* ensure_r_links();
  // The set that contains this node (only a rigid SET with `rigid_only`), or null.
  ZRV2_g_node* containing_set(int rigid_only);
  // How this node and the others move together: 0 one set, none frozen; 2 one set with a frozen
  // member, or outside one set with a frozen node and none free; 1 all fixed; 3 any free (or null).
  // With `rigid_only` only a SET counts as a common set.
  int joint_fixing2(ZRV2_g_node* other, int rigid_only);
  int joint_fixing3(ZRV2_g_node* second, ZRV2_g_node* third, int rigid_only);
  int joint_fixing4(ZRV2_g_node* second, ZRV2_g_node* third, ZRV2_g_node* fourth, int rigid_only);
  // The set that contains this node, or the node itself.
  ZRV2_g_node* outer_node();
  // True for a POINT, and for a CIRCLE or FIXED_RADIUS_CIRCLE whose radius is held (fixed or frozen,
  // freedoms not counted, or a radius dimension on it); false for every other kind.
  bool is_point_like();
  // The public status becomes `code` when the code ranks more significant, or when both rank in the
  // NOT_CONSISTENT family; returns the code's rank. Sets pass their status to members with it.
  int lower_public_status(int code);

  // ---- ZRV2_node ----
  // Refuses BETWEEN_FIXED, BETWEEN_SET_MEMBERS, PRUNED and REDUNDANT.
  void set_status(int status, int flag) override;
  void move_to_list(ZRV2_node_list* list, ZRV2_node* before) override;
  void erase() override;
  int get_id() const override;
  int set_id(int id) override;
  int compare(ZRV2_node* other) override;
  void sort_attached_lists() override;

  // ---- ZRV2_s_node ----
  ZRV2_node_list* member_list() override { return nullptr; }
  ZRV2_node_list* help_point_list() override;
  // A set member finds the system through the chain of sets holding it (in line below).
  ZRV2_idimension_system* dimension_system() final;
  bool save_status() override;
  int commit_status(int write_snapshot) override;
  // The geometry node's search step: offers its neighbours to the strategy in the fixed order.
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;
  bool is_geometry_node() const override { return true; }
  bool is_p_node() const override { return false; }
  bool is_v_node() const override { return false; }
  bool is_d_node() const override { return false; }

  // ---- ZRV2_g_node, in slot order ----
  // Dependence step over all links into `stack`, then the same for every attached node (the node's
  // own attached nodes gathered recursively). Nodes reached are marked with `mark` and noted.
  virtual void collect_dependence_group(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark);
  virtual void release_working_data();
  virtual void update_split_members() {}
  virtual void notify_erased();
  virtual void detach_node(ZRV2_g_node* node);
  // Reloads the representative's geometry from its owner; set members, partition copies and (with
  // either flag) the derived offset and copy nodes follow.
  virtual void reload_geometry(int reload_dependants = 0, int refresh_limits = 0);
  virtual ZRV2_g_node* get_split_original() { return nullptr; }
  virtual int is_split_marker() { return 0; }
  virtual ZRV2_g_node* as_split_marker() { return nullptr; }
  virtual const ZRV2_g_node* as_split_marker_const() const { return nullptr; }
  virtual void set_split_flag() {}
  virtual void clear_split_flag() {}
  virtual void clear_partner_split_flag() {}
  virtual bool is_internal();
  virtual bool is_not_application_geometry();
  virtual int resolving_group_kind();
  virtual void flip_solution_choice();
  virtual ZRV2_g_node* get_base_node() { return nullptr; }
  virtual ZRV2_g_node* get_original() { return this; }
  virtual ZRV2_g_node* get_original_2() { return get_original(); }
  virtual int is_fix_node() { return 0; }
  virtual int merge_public_status(int status);
  virtual void mark_changed(int flag);
  virtual void set_not_consistent_status();
  virtual void mark_not_consistent();
  virtual int collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack);
  virtual void reset_transforms();
  virtual void mark_not_consistent_region();
  // Clearing (value 0) also resets the constraints' data on request and, with `reset_sets`, the sets
  // holding the node's original or one of its linked nodes.
  virtual void set_reset_flag(int value, int reset_constraints, int reset_sets = 0);
  virtual void set_member_hook_a() {}
  virtual void discard_numerical_data() {}
  virtual void sort_constraints();
  virtual void add_flagged_statistic(int index);
  virtual int is_radius_freedom() { return 0; }
  virtual int dof_class();
  virtual bool keeps_size();
  virtual void position_record(ZRV2_position_record& out, int n);
  virtual bool is_fixed();
  virtual int freedom_split(int* open_freedoms);
  virtual int rigid_freedoms();
  virtual int is_fixed_or_frozen();
  virtual void set_members_status(int /*status*/) {}
  virtual void swap_saved_state_2();
  virtual void swap_saved_state_1();
  virtual void save_state_1();
  virtual void update_after_solve(int final_flag);
  virtual int analyse_under_definition();
  // ---- Under-definition analysis after a solve ----
  // One node's check under `mark` (the node is marked visited); 1 when a status changed.
  int analyse_under_definition_step(ZRV2_flag& mark);
  // Re-analyses the neighbours of the node's rigid cluster over counted constraints.
  void propagate_under_definition(ZRV2_flag& mark);
  // The node's own check: 0 nothing changed, 1 a status changed, 2 it became well defined and its
  // neighbours are to be analysed.
  int settle_under_definition(ZRV2_flag& mark);
  static void spread_under_definition(ZRV2_g_node* start, ZRV2_flag& mark, bool promote_start);
  void propagate_under_definition_fresh();
  // Promotes the UNDER_DEF help parameters at both ends of every end-link constraint.
  void promote_end_help_points();
  // The node, every node reached through identity links not inactive at both ends and every entry
  // of linked_nodes, recursively, gets `status` and `flags`.
  void mark_rigid_cluster(int new_status, int flags);
  // ---- Under-definition analysis: counting, groups and singular groups ----
  // Equations `constraint` contributes towards fixing this node given the state of its other
  // geometry; 0 when it contributes nothing now.
  int constraint_contribution(ZRV2_v_node* constraint);
  // 1 when the freedom-removing constraints of the identity cluster reach freedom_count.
  int is_determined_by_constraints();
  // The node's dependence groups (members with a dependent shape recursively), the node itself last
  // when UNDER_DEF; nodes already on the stack are skipped.
  void collect_under_defined_groups(ZRV2_stack<ZRV2_g_node>& stack);
  // A WELL_DEF circle held by two COINCIDENT points that each sit on one free line becomes free in
  // position, with the points and its free concentric nodes.
  void check_circle_on_two_lines();
  // Bits of the dependence-group check (0x2000 an under-defined member, 0x4000 a variable member,
  // 0x6000 a member whose own test already decided, with *out := 1); 0 without a dependent shape.
  // `arg` is the final flag of the members' own post-solve checks. Kinds add their own bits.
  virtual int check_dependence_group(int* out, int arg);
  // Geometries of the dependence group's members of a public kind without a dependent shape.
  void list_free_shape_geometries(ZRV2_stack<ZRV2_geometry>& record);
  // Singular groups: members get 0x80, their under-defined neighbours 0x180.
  void mark_singular_groups(ZRV2_flag& mark);
  void collect_resolution_group(ZRV2_stack<ZRV2_g_node>& stack);
  void collect_relation_group(ZRV2_stack<ZRV2_g_node>& stack, int relation, ZRV2_flag& mark, ZRV2_d_node* came_by);
  void mark_singular_member();
  void collect_counted_region(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark);
  // Nodes reached through identity and CONCENTRIC constraints; other active links go on `boundary`.
  void collect_identity_region(ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_stack<ZRV2_h_node>& boundary);
  // -5, -3, 0 or 1 from the first three constraints of the resolution method.
  int classify_three_constraints();
  // `constraint` is on `list`, or restricts this node as another d_node of it does.
  int has_related_pair(ZRV2_v_node* constraint, ZRV2_stack<ZRV2_v_node>& list);
  int has_related_pair_2(ZRV2_v_node* constraint, ZRV2_stack<ZRV2_v_node>& list);
  int tangent_distance_pair_test(ZRV2_g_node* point, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node* tangent,
                                 ZRV2_d_node* distance);
  // This LINE: the curve is straight along the line about the constraint's help point.
  int curve_straight_along_line(ZRV2_g_node* curve, ZRV2_d_node* constraint);
  // This circle: the first two COINCIDENT points of `line` lie mirrored about the circle's centre.
  int is_mirror_pair_on(ZRV2_g_node* line);
  // ---- Under-definition helpers (underdefined_helpers.cpp) ----
  // Freedom-removing constraints of the identity cluster, equivalent restrictions counted once.
  void collect_cluster_freedom_constraints(ZRV2_stack<ZRV2_v_node>& stack);
  // Sum of the contributions of the cluster's counted constraints (positive ones pushed).
  int count_cluster_freedom_constraints(ZRV2_stack<ZRV2_v_node>& stack);
  int constraints_equivalent_at(ZRV2_d_node* c1, ZRV2_d_node* c2);
  int constraints_equivalent_2(ZRV2_d_node* c1, ZRV2_d_node* c2);
  // Special configurations; 1 when the stack was reduced.
  int reduce_line_tangent_pair(ZRV2_stack<ZRV2_v_node>& stack);
  int reduce_ellipse_constraints(ZRV2_stack<ZRV2_v_node>& stack);
  // This circle's centre POINT is UNDER_DEF yet fixed by the circle's configuration.
  int centre_point_determined();
  // Freedoms of the compound that resolved the node; -1 for a compound kind not counted.
  int resolving_group_freedoms(ZRV2_stack<ZRV2_g_node>& stack);
  // 1 when the node's identity region decides its state; `stack` receives the region.
  int can_decide_locally(ZRV2_stack<ZRV2_g_node>& stack);
  int curve_terms_settled(ZRV2_v_node* value_node);
  virtual void transform_to(const ZRV2_transform_2d& transform, int type);
  virtual int set_evaluation_level(int level, int budget);
  virtual int has_numerical_solution() { return 0; }
  virtual int is_non_rigid_set() { return 0; }
  virtual int is_midpoint_star() { return 0; }
  virtual int is_angle_resolved() { return 0; }
  virtual int is_position_g_node() { return 0; }
  virtual int is_radius_g_node() { return 0; }
  virtual int is_ds_node() { return 0; }
  // Places the node from its active partners (DEPENDENCE constraints aside) in closed form; the
  // duplicate graph's placement and refresh (profile/ds_placement.cpp). False leaves it in place.
  virtual bool place_from_partners(int hub);
  virtual int is_resolved_set() { return 0; }
  virtual ZRV2_g_node* as_symmetric_pair() { return nullptr; }
  virtual ZRV2_g_node* as_symmpatt_res_set() { return nullptr; }
  virtual ZRV2_g_node* as_numerical_g_node() { return nullptr; }
  virtual void* get_numerical_data() { return nullptr; }
  virtual int has_curve_extension();
  // PARAMETRIC, SPLINE, CONIC: the second end of every DEPENDENCE or SIMPLE_DEPENDENCE whose first end
  // is the node takes the mark (with `group`, its whole identity group); unmark clears it again.
  virtual void mark_tangent_partners(ZRV2_flag& flag, int group = 0);
  virtual void unmark_tangent_partners(ZRV2_flag& flag, int group = 0);
  virtual ZRV2_g_node* as_star_node() { return nullptr; }
  virtual ZRV2_g_node* as_symmetry_star() { return nullptr; }
  virtual ZRV2_g_node* as_pattern_star() { return nullptr; }
  virtual ZRV2_g_node* as_pattern_node() { return nullptr; }
  virtual ZRV2_g_node* as_patt2d_g_node() { return nullptr; }
  virtual ZRV2_g_node* as_linear_pattern_node() { return nullptr; }
  virtual ZRV2_g_node* as_circular_pattern_node() { return nullptr; }
  virtual ZRV2_g_node* as_spline_g_node() { return nullptr; }
  virtual const ZRV2_g_node* as_spline_g_node_const() const { return nullptr; }
  virtual ZRV2_g_node* as_conic_g_node() { return nullptr; }
  virtual const ZRV2_g_node* as_conic_g_node_const() const { return nullptr; }
  virtual ZRV2_g_node* as_copy_g_node() { return nullptr; }
  virtual ZRV2_g_node* as_interp_var_g_node() { return nullptr; }
  // -1, 0 or 1: a variable node decides; internal kinds rank after public ones; else the geometries'
  // kind comparison.
  virtual int compare_kind_order(ZRV2_g_node* other);
  virtual ZRV2_g_node* get_pattern_centre() { return nullptr; }
  virtual void set_pattern_centre(ZRV2_g_node* /*centre*/) {}
  virtual ZRV2_g_node* as_patt2d_star() { return nullptr; }
  virtual ZRV2_g_node* as_non_rigid_set() { return nullptr; }
  virtual int is_ert_star() { return 0; }
  virtual ZRV2_g_node* as_relative_transform_node() { return nullptr; }
  virtual ZRV2_g_node* as_ert_star() { return nullptr; }
  virtual void set_split_index(int /*index*/) {}
  virtual void add_attached_node(ZRV2_g_node* node);
  virtual void remove_attached_node(ZRV2_g_node* node);
  virtual int count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity, ZRV2_g_node** nodes,
                                 int* handles);
  virtual int list_attached_nodes(int capacity, ZRV2_v_node** nodes, void** handles);
  virtual int list_attached_nodes_2(int capacity, ZRV2_v_node** nodes, void** handles);
  virtual int list_dependency_equations(int capacity, ZRV2_v_node** nodes, void** handles);
  virtual int list_help_parameters(int capacity, ZRV2_node** nodes, void** handles);
  virtual int get_attached_range(ZRV2_g_node** set, int* handle);
  virtual void mark_connected_nodes(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack);
  // The method code (table of the state machine); the input stack receives the active end links and
  // the node-out the node that stands for the resolution.
  virtual int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                                     int look_ahead = 1);
  virtual int collect_resolution_inputs(ZRV2_stack<ZRV2_node>& stack);
  virtual void on_resolved(int order_number);
  // 1 when the node was resolved (null lists: the system's resolved, unknown and kit-made lists).
  virtual int resolve(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr,
                      ZRV2_node_list* kit_constraints = nullptr);
  virtual int collect_equal_constraints(ZRV2_stack<ZRV2_node>& stack);
  // Re-queues the neighbours of a node just resolved (null: the system's unknown list).
  virtual void update_neighbours(ZRV2_node_list* unknown = nullptr);
  // Puts the node that stands for this one's resolution on the unknown list (null: the system's);
  // answers it, or null when no method was found (the unresolved members are re-queued then).
  virtual ZRV2_g_node* requeue_for_resolution(ZRV2_node_list* unknown = nullptr);
  // The queue level: 3 at once, 0 level 0, 1 and 2 level-1 pending, -1 not resolvable now.
  virtual int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1);
  virtual int can_resolve_method() { return 1; }
  virtual void mark_dimensions_resolved();
  virtual double method_weight();
  // The solution code the placement will follow, or -1; a routine that cannot trust its code clears
  // *code_valid (may be null).
  virtual int choose_solution(int* code_valid = nullptr);
  virtual int collect_variable_constraints(ZRV2_stack<ZRV2_node>& stack);
  virtual int resolve_by_subdiagram();
  virtual int evaluate_constraints();
  virtual void mark_under_defined();
  virtual void notify_constraints();
  // Applies the node's radius-node value: 0 when rejected, else the change code (2 when none applies).
  virtual int apply_r_node_value();
  virtual int count_solution_choices();
  virtual ZRV2_g_node* get_ds_original() { return nullptr; }
  virtual void set_ds_original(ZRV2_g_node* /*original*/) {}
  virtual int check_constraint_orientation();
  virtual void reset_for_evaluation(int argument);
  virtual void count_by_kind();
  virtual void update_help_points();
  virtual void set_member_hook_b() {}
  // The internal-geometry rule and the status reset; answers the node's kind group.
  virtual int apply_transform_records(int with_phase_switch);
  virtual int count_attached_dofs();
  virtual int prepare_chain() { return 0; }
  virtual void requeue_unless_resolved(ZRV2_node_list* list);
  virtual void set_status_keep(int status);
  virtual void update_variable_value() {}
  virtual void take_transforms_from_source();
  virtual int is_unmoved();
  virtual void propagate_transform();
  virtual void report_status_change(int use_first_copy);
  virtual int get_geometry_value_1();
  virtual int get_geometry_value_2();
  virtual void notify_equal_groups_1();
  virtual void notify_equal_groups_2();
  virtual void release_chain_nodes() {}
  virtual void reattach_chain_nodes() {}
  // Marks, notes and records the node on `visited`. A settled node other than the start (and not a
  // STAR_NODE) goes on `boundary` and ends the step; otherwise every active link to an unmarked far
  // node other than `from` is followed (recorded on `links` when given). 0 as soon as a far node
  // fails or an equal-distance group behind a DISTANCE member is not settled; else 1.
  virtual int collect_component(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_g_node* from, ZRV2_flag& mark,
                                ZRV2_stack<ZRV2_g_node>& visited, int start, ZRV2_stack<ZRV2_h_node>* links);
  // collect_component from this node with a fresh mark (cleared afterwards) and its own visited stack.
  virtual int collect_component_flagged(ZRV2_stack<ZRV2_g_node>& boundary, ZRV2_stack<ZRV2_h_node>* links);
  // ---- Last-chance group growth (numeric/last_chance_node_rules.cpp) ----
  // Extends the group from this member over its dependants; 1 when every step succeeded.
  virtual int check_rigid_collection(ZRV2_lc_collection_context& context);
  // Lets this reached geometry join (group or held stack); 0 when it may not.
  virtual int visit_for_rigid_collection(ZRV2_lc_collection_context& context);
  // Collects the constituents of a failed node as the first group (`mark` marks what joined; `seed`,
  // when given, receives the seed node); 0 when a constituent may not be collected.
  virtual int visit_for_collection(ZRV2_flag& mark, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed);
  virtual bool is_collectable();
  virtual int prune_between_member_constraints() { return 0; }
  virtual void update_set_origin() {}
  virtual ZRV2_g_node* as_set_g_node() { return nullptr; }
  virtual const ZRV2_g_node* as_set_g_node_const() const { return nullptr; }
  virtual ZRV2_g_node* as_scalable_set() { return nullptr; }
  virtual ZRV2_g_node* as_uni_scalable_set() { return nullptr; }
  virtual int check_set_state() { return 0; }
  virtual void mark_set_state(int /*state*/) {}
  virtual void clear_set_state() {}
  virtual void accumulate_transform(const ZRV2_transform_2d& transform);
  virtual void copy_geometry_from(ZRV2_g_node* other);
  virtual void reset_geometry_transforms();
  virtual void discard_geometry_cache();
  virtual void reset_current_transform(int keep);
  virtual void mark_geometry_unchanged();
  virtual void restore_geometry();
  virtual int jiggle();
  virtual int zero_geometry_query() { return 0; }
  virtual void apply_increment(const double* increments, int count);
  virtual void set_current_transform(const ZRV2_transform_2d& transform);
  virtual void extend_box(ZRV2_box_2d& box);
  virtual void finish_split() {}
  virtual int split_enquiry() { return 0; }
  // Set nodes (kinds 7-9): told their set kind (0-2) before the stuck-state strategies.
  virtual void set_member_hook_c(int /*set_kind*/) {}
  virtual void pass_status_to_members(int /*status*/) {}
  virtual void set_member_hook_d() {}
  virtual void set_member_hook_e(ZRV2_node_list* /*first*/, ZRV2_node_list* /*second*/) {}
  virtual void update_linked_value() {}
  virtual void set_resolved_directly();
  // The method code of a common set: for a POINT asked with a node-out whose active constraints all
  // belong to one group node, that group's answer; else 0.
  virtual int find_common_set(ZRV2_g_node** node_out = nullptr, void* a = nullptr, void* b = nullptr);
  virtual int resolve_chain(ZRV2_node_list* /*resolved*/ = nullptr, ZRV2_node_list* /*unknown*/ = nullptr) { return 0; }
  virtual ZRV2_g_node* as_pin_hub() { return nullptr; }
  virtual void link_variable_constraint(ZRV2_v_node* /*constraint*/) {}
  virtual ZRV2_g_node* as_equal_size() { return nullptr; }
  virtual ZRV2_g_node* as_equal_dist() { return nullptr; }
  virtual ZRV2_g_node* as_equal_angle() { return nullptr; }
  virtual ZRV2_g_node* as_equal_para() { return nullptr; }
  virtual ZRV2_g_node* as_equal_dir() { return nullptr; }
  virtual ZRV2_g_node* as_equal_cur() { return nullptr; }
  virtual ZRV2_g_node* as_equal_first() { return nullptr; }
  virtual ZRV2_g_node* as_equal_second() { return nullptr; }
  virtual ZRV2_g_node* as_equal_der() { return nullptr; }
  virtual int regenerate(int mode, int undo);
  virtual int dispatch_transform_bias(double* bias);
  virtual void register_dependence_partners();
  virtual void update_offset_base() {}
  virtual ZRV2_g_node* get_copy_source() { return this; }
  virtual ZRV2_g_node* get_copy_root() { return this; }
  virtual int is_copy_g_node() { return 0; }
  virtual void update_copy() {}
  virtual int copy_dependence_group() { return 0; }
  virtual int resolve_copy() { return 0; }
  virtual int is_offset_g_node() { return 0; }
  virtual ZRV2_g_node* get_offset_root() { return this; }
  virtual ZRV2_g_node* get_offset_base() { return this; }
  virtual int is_offset_of(ZRV2_g_node* /*other*/) { return 0; }
  virtual ZRV2_g_node* is_variable() const { return nullptr; }
  virtual ZRV2_g_node* as_variable() { return nullptr; }
  virtual int is_rho_variable() { return 0; }
  virtual ZRV2_g_node* as_rho_variable() { return nullptr; }
  virtual const ZRV2_g_node* as_rho_variable_const() const { return nullptr; }
  virtual int is_spline() { return 0; }
  virtual ZRV2_geometry* get_spline_geometry() { return nullptr; }
  virtual void empty_spline_hook() {}
  virtual int find_control_point_index(ZRV2_g_node* point, int* index);
  virtual int is_spline_rigid() { return 0; }
  virtual ZRV2_node_list* get_interp_condition_list() { return nullptr; }
  virtual void update_interp_conditions() {}
  virtual int interp_condition_count() { return 0; }
  virtual ZRV2_g_node* get_control_point_node(int /*index*/) { return nullptr; }
  virtual ZRV2_g_node* get_control_point_node_2(int /*index*/) { return nullptr; }
  virtual int is_spline_periodic() { return 0; }
  virtual int is_conic() { return 0; }
  virtual ZRV2_geometry* get_conic_geometry() { return nullptr; }
  virtual int is_rigidity_0() { return 0; }
  virtual int is_rigidity_1() { return 0; }
  virtual int is_rigidity_3() { return 0; }
  virtual int control_point_total() { return 0; }
  virtual void update_control_points() {}
  virtual int has_under_defined_control_point() { return 0; }
  virtual int get_child_index(ZRV2_g_node* child, int* index);
  virtual void replace_control_point(ZRV2_g_node* /*old_node*/, ZRV2_g_node* /*new_node*/) {}
  virtual ZRV2_g_node* get_representative() { return this; }
  virtual void replace_pattern_member(ZRV2_g_node* /*old_node*/, ZRV2_g_node* /*new_node*/) {}
  // Makes (and, by kind, analyses) the node's freedom-analysis record for the processor; the
  // record, or null when the kind makes none.
  virtual void* create_foa_data(ZRV2_foa_processor* processor);
  virtual int update_set_members();
  // Commit hook: bakes the geometry's transform into its data when the geometry being its own
  // underlying geometry equals `sources`; with `only_profile`, only a geometry with a profile handle.
  // Internal kinds bake nothing. Always true.
  virtual bool update_pattern_geometry(bool only_profile, bool sources);
  virtual bool cache_reset_to_initial();
  virtual bool cache_reset_to_captured();
  virtual bool cache_restore_full();
  // The profile provider's answer to a regenerated PARAMETRIC curve (true keeps the node's group
  // whole); false without a provider, for other kinds or when nothing needs regenerating.
  virtual bool notify_profile_geometry();

  // ---- Equivalence classes ----
  // Two classes are the same when equal and nonzero; identity classes must be positive. Tests answer
  // 1 or 0 and 0 for a null other node.
  int same_location_class(const ZRV2_g_node* other) const;
  int same_direction_class(const ZRV2_g_node* other) const;
  // This direction class nonzero and the two summing to 0 (perpendicular by class).
  int opposite_direction_class(const ZRV2_g_node* other) const;
  int same_radius_class(const ZRV2_g_node* other) const;
  int same_radius_class_2(const ZRV2_g_node* other) const { return same_radius_class(other); }
  int same_minor_radius_class(const ZRV2_g_node* other) const;
  int same_minor_radius_class_2(const ZRV2_g_node* other) const { return same_minor_radius_class(other); }
  // Same reference kind and the same class that defines this node's kind (defining_class).
  int same_defining_class(ZRV2_g_node* other);
  // Relation index 0 and 2 location, 1 identity, 3 minor radius, 4 identity or one offset root.
  int same_class_for_relation(ZRV2_g_node* other, int relation);
  // Index 1 location, 2 identity, 3 direction.
  int same_class_by_index(const ZRV2_g_node* other, int index) const;
  // CONCENTRIC location, PARALLEL direction, PERPENDICULAR opposite direction.
  int same_class_for_kind(const ZRV2_g_node* other, int constraint_kind) const;
  // Same geometry by class: points and circles by location, lines and ellipses by identity, curves
  // and sets only as the same node.
  int is_equivalent_geometry(ZRV2_g_node* other);
  // The positional twin of is_equivalent_geometry, within the context's resolutions.
  int is_coincident_geometry(ZRV2_g_node* other);
  // The class a constraint kind addresses (CONCENTRIC location, PARALLEL direction, IDENTICAL identity,
  // EQUAL_RADIUS and EQUAL_MAJOR_RADIUS radius, EQUAL_MINOR_RADIUS minor radius), 0 for other kinds;
  // store_class_of_kind writes the same field (nothing for other kinds).
  std::int32_t class_of_kind(int constraint_kind) const;
  void store_class_of_kind(int constraint_kind, std::int32_t value);
  // Location for POINT, CIRCLE, FIXED_RADIUS_CIRCLE, CIRCULAR_PATTERN; direction for LINE and
  // LINEAR_PATTERN; 0 otherwise.
  std::int32_t defining_class();
  void clear_all_classes();
  // Clears direction, location, radius and minor radius; keeps the identity class.
  void clear_shape_classes();

  // Numbering (pass 1 follows held constraints and deactivates duplicates; pass 0 follows the others
  // and releases duplicates as PRUNED; pass 2 follows every constraint and releases as PRUNED only
  // those that close a cycle outside sets). Each takes the first free number and answers the next one.
  int number_identity(int next, int pass);
  // 1 when it assigned k; 0 when the node already had k (with `via`) or any identity class (without).
  int set_identity_class(int k, int pass, ZRV2_d_node* via);
  // Provisional identity mark m over held active identity links.
  void mark_identity_class(int m);
  // Dependency-ordered trial numbering of one curve: the classes given go on `given`, the identity
  // constraints it pruned on `pruned`; 0 when a reached node depends on a classless node.
  int try_identity_class(int k, ZRV2_d_node* via, ZRV2_stack<ZRV2_g_node>& given, ZRV2_stack<ZRV2_d_node>& pruned);
  // Numbers the classes of this node's kind from `next` (radius and minor radius classes from
  // *radius_counter, which advances when used); *perpendicular is set when a PERPENDICULAR was met.
  int number_classes(int next, int* radius_counter, int* perpendicular, int pass, int include_members);
  // Class walks: 1 when the node took class k, 0 when it already carried another class.
  int number_location_class(int k, int pass, ZRV2_d_node* via);
  int number_direction_class(int k, int pass, ZRV2_d_node* via, int* perpendicular);
  // The generic walk of EQUAL_MAJOR_RADIUS (radius class) and EQUAL_MINOR_RADIUS (minor radius class).
  int number_class_of_kind(int constraint_kind, int k, int pass, ZRV2_d_node* via);
  // Lines at a fixed offset share a minor radius class.
  int number_line_offset_class(int k, ZRV2_d_node* via);
  // Provisional marks of pass 0 (the node and what the class's marking reaches).
  void mark_location_class(int m);
  void mark_direction_class(int m);
  void mark_radius_class(int m);
  void mark_class_of_kind(int constraint_kind, int m);
  // Merges the classes of this node and `other` for a new internal constraint of `constraint_kind`.
  void merge_classes_for_kind(ZRV2_g_node* other, int constraint_kind);
  // Re-run a walk from this node when it carries k (direction: or -k); answers the walk's answer.
  int renumber_radius_class(int k, int pass);
  int renumber_direction_class(int k, int pass);
  // A classless fixed circle takes the radius class of a circle of its list with an equal radius.
  int share_equal_circle_class();
  // Every node of this node's list carrying this node's class gets `value` (this node included).
  void relabel_location_class(std::int32_t value);
  void relabel_radius_class(std::int32_t value);
  // 1 when an active DEPENDENCE or SIMPLE_DEPENDENCE makes this node depend on a node without
  // identity class.
  int has_classless_dependence();

  // ---- Constraint collection and graph walks ----
  // Collectors push end links (the link at the node from which the constraint was reached) and never
  // push or follow `excluded`. The class test: a constraint whose far node shares this node's positive
  // identity class is never pushed. Kind collectors read only the first active-count links and follow
  // active identity links to the far node (excluding that identity constraint there). Walks without a
  // visit mark never re-enter a node on their current path, so a broken identity invariant cannot make
  // them loop; walks with a mark answer neutrally when no mark bit is free.
  void collect_constraints_of_kind(int kind, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded = nullptr);
  void collect_constraints_of_kinds(int kind1, int kind2, ZRV2_stack<ZRV2_h_node>& stack,
                                    ZRV2_v_node* excluded = nullptr);
  void collect_constraints_of_three_kinds(int kind1, int kind2, int kind3, ZRV2_stack<ZRV2_h_node>& stack,
                                          ZRV2_v_node* excluded = nullptr);
  // Every end link, active or not: a constraint counts while one of its links is active or its mark
  // word carries `release_mark` (released earlier in the same run of a rule set); inactive ones in
  // the sense of zrv2_d_node_is_inactive never count. Identity constraints not yet released are
  // followed into the cluster (never back through `excluded`) and never pushed themselves.
  void collect_constraints_of_kind_marked(int kind, const ZRV2_flag& release_mark, ZRV2_stack<ZRV2_h_node>& stack,
                                          ZRV2_v_node* excluded = nullptr);
  // DISTANCE members of an equal-distance group.
  void collect_equality_constraints(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded = nullptr);
  // All links, inactive constraints skipped; an identity link is followed unless both its links are
  // inactive (it is then treated like any other constraint).
  void collect_active_constraints(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded = nullptr);
  void collect_active_constraints_of_kinds(int kind1, int kind2, ZRV2_stack<ZRV2_h_node>& stack,
                                           ZRV2_v_node* excluded = nullptr);
  // All links; identity links not inactive at both ends are followed; any other constraint is pushed
  // when `test` accepts its link and the class test passes. Inactive constraints are not skipped.
  void collect_constraints_if(ZRV2_link_test& test, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded = nullptr);
  // This node's links only: constraints of the kind that are not inactive.
  void collect_own_active_constraints_of_kind(int kind, ZRV2_stack<ZRV2_h_node>& stack);
  // All links, a link skipped when it or its partner is inactive; identity links followed.
  void collect_linked_constraints_of_kind(int kind, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded = nullptr);
  // The active radius-node links of this node and of every node of its active identity cluster.
  void collect_cluster_r_node_links(ZRV2_stack<ZRV2_hr_node>& stack, ZRV2_v_node* excluded = nullptr);
  // With a visit mark of its own: inactive links of the identity cluster (identity links followed in
  // any state).
  void collect_inactive_cluster_constraints(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded = nullptr);
  // With a visit mark of its own: constraints of the kind that are not inactive, over the cluster
  // joined by identity links and by PARALLELs of angle-resolved ends within one identity class.
  void collect_active_cluster_constraints_of_kind(int kind, ZRV2_stack<ZRV2_h_node>& stack);
  // Boundary of relation class r (the nodes reached through constraints carrying relation bit r):
  // the links of class members whose constraint does not carry bit r, each pushed once.
  void collect_relation_boundary(int relation, ZRV2_stack<ZRV2_h_node>& stack);
  void collect_relation_boundary_of_kind(int relation, int kind, ZRV2_stack<ZRV2_h_node>& stack);
  void collect_relation_boundary_if(int relation, zrv2_constraint_mark_test test, ZRV2_stack<ZRV2_h_node>& stack);
  // How many links of collect_relation_boundary's set the test takes, counted only up to cap + 1:
  // the walk stops as soon as the count passes cap (a class may hold the whole model).
  int count_relation_boundary_if(int relation, zrv2_boundary_count_test test, const void* data, int cap);
  // As the first two, over all links and skipping inactive constraints.
  void collect_active_relation_boundary(int relation, ZRV2_stack<ZRV2_h_node>& stack);
  void collect_active_relation_boundary_of_kind(int relation, int kind, ZRV2_stack<ZRV2_h_node>& stack);
  // The first POINT reached by one of this node's COINCIDENT links (collected when not given) whose
  // positive identity class is that of a far node of one of `other`'s COINCIDENT links; else null.
  ZRV2_g_node* find_shared_coincident_point(ZRV2_g_node* other, ZRV2_stack<ZRV2_h_node>* coincident_links);

  // 1 when `target` is reached through active identity links (never through `excluded`, never
  // turning back); the path's links are pushed, the last step first.
  int find_identity_path(ZRV2_g_node* target, ZRV2_stack<ZRV2_h_node>* links, ZRV2_h_node* excluded);
  // Mask: 0x1 identity links, 0x2 PARALLEL and PERPENDICULAR, 0x4 CONCENTRIC, 0x8 EQUAL_RADIUS,
  // 0x10 reach only the target itself. Every node is tried once; the path is pushed innermost first.
  int find_relation_path_by_mask(ZRV2_g_node* target, int mask, ZRV2_stack<ZRV2_h_node>* links);
  static constexpr int kPathIdentity = 0x1;     // mask: identity links
  static constexpr int kPathDirection = 0x2;    // mask: PARALLEL and PERPENDICULAR
  static constexpr int kPathConcentric = 0x4;   // mask: CONCENTRIC
  static constexpr int kPathEqualRadius = 0x8;  // mask: EQUAL_RADIUS
  static constexpr int kPathTargetOnly = 0x10;  // mask: reach only the target itself
  // Whether fixed or set-held geometry already keeps this node's reference point at `d` from the
  // other's (sets/set_anchor_distance.cpp).
  bool distance_held_from(ZRV2_g_node* other, double d);
  // Marks every other fixed public member of `list` identical to this node within the resolutions
  // (sets/set_fixed_members.cpp).
  void mark_identical_fixed_members(ZRV2_node_list* list, ZRV2_flag& flag);
  // Backtracking search for a simple path through constraints carrying relation bit r; marks hold only
  // along the current path. The path's constraints stay on `constraints` when found.
  int find_relation_path(ZRV2_g_node* target, int relation, ZRV2_stack<ZRV2_d_node>& constraints, ZRV2_flag& mark,
                         ZRV2_h_node* excluded, int no_fixed_steps, int include_held);
  // Only for a LINE: with `include` the line and every line parallel to it through PARALLEL,
  // PERPENDICULAR and identity chains; without it the lines perpendicular to it. A non-negative
  // depth limit stops the walk at lines deeper than it.
  void collect_direction_network(ZRV2_stack<ZRV2_g_node>& stack, int include, int depth_limit);
  // Marks (notes, pushes when a stack is given) the node and its active identity group.
  void mark_identity_group(ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>* stack, ZRV2_h_node* excluded);
  // Clears `mark` from the node and its identity group, stopping at unmarked nodes.
  void unmark_identity_group(ZRV2_flag& mark, ZRV2_h_node* excluded);
  // The node and every geometry joined to it by identity constraints that keep an active end get
  // `mark`, or lose it when `clear` is set; the walk never leaves through the constraint of `skip`.
  void mark_identity_cluster(ZRV2_flag& mark, int clear, ZRV2_h_node* skip);
  // The node's cluster over active identity links (kit-internal ones skipped with the flag).
  void collect_identity_cluster(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_stack<ZRV2_h_node>* links, int application_only);
  // 1 when a node of the identity cluster (this one included) is WELL_DEF.
  int cluster_has_well_defined();
  // Marks, notes and pushes the node, then follows the constraints that identify their ends in
  // relation r (and the offset family); far nodes that `filter` rejects are not followed.
  void collect_relation_class(ZRV2_stack<ZRV2_g_node>& stack, int relation, ZRV2_flag& mark, ZRV2_v_node* excluded,
                              ZRV2_g_node_filter* filter);
  // The far loop hubs of the loop spokes on this node (active links only with the flag); always 1.
  int collect_loop_hubs(ZRV2_stack<ZRV2_g_node>& stack, int active_only);
  // The g_nodes joined to this one through CONCENTRIC constraints (option set) or constraints carrying
  // the location relation bit, this node first; marks cleared.
  void collect_concentric_group(int option, ZRV2_stack<ZRV2_g_node>& stack);
  void collect_concentric_group_of(ZRV2_stack<ZRV2_g_node>& stack, int option);
  // The non-parametric geometries this node's shape depends on, directly or through parametric
  // geometries. The stack is emptied first.
  void collect_dependent_nodes(ZRV2_stack<ZRV2_g_node>& stack, int all_links);
  // Clears the evaluation cache of the node and of every dependant reached through DEPENDENCE,
  // SIMPLE_DEPENDENCE and RESOLVING_DEPENDENCE links.
  void clear_dependant_caches();
  // 1 when the node, a node it depends on or one of its linked nodes has moved.
  int depends_on_moved_node();
  // NOT_CHANGED, WELL_DEF or UNDER_DEF, or a fixed node of a real geometry kind.
  int is_settled() const;
  // Stores the level in order_number and passes it on along the active links (a lower stored level
  // is kept). Levels below 1 do nothing.
  void propagate_level(int level, ZRV2_flag* mark);

  // ---- Fixity and fixed-geometry searches (geometry_node_fixity.cpp) ----
  // A fixed node means a fixed public-kind node; searches follow active end links only and answer
  // the fixed node found, or null.
  // 0 fixed, 1 frozen, 2 free, combining a set member's own fixity with its set's.
  int effective_fixity();
  // The public fix and freeze: swap fixity and report the status and underdefined-flag changes of
  // application and profile geometry. Kit-made nodes change without a report.
  void toggle_fixed();
  void toggle_frozen();
  // Gates of the pruning rules: false when the nodes are all immovable but not all fixed.
  int all_fixed_or_any_movable(ZRV2_g_node* other);
  int all_fixed_or_any_movable_3(ZRV2_g_node* other, ZRV2_g_node* third);
  bool is_unconstrained_circle();
  int remaining_freedoms();
  int freedoms_left_by_r_nodes(int arg);
  int count_equations();
  // count_equations() > 0; stops at the first equation while the context has never made a constraint
  // that counts fewer than zero.
  bool has_equations();
  bool in_rigid_set();
  bool in_scalable_set();
  // Depth-first under a fresh visit mark through constraints carrying relation bit `relation_bit`
  // (an index 0-31), and identity constraints when `through_identities` is set.
  ZRV2_g_node* find_fixed_node(int relation_bit, int through_identities);
  // The same walk with the caller's mark, set on entry and cleared on leaving a node.
  ZRV2_g_node* find_fixed_along_mask(int relation_bit, ZRV2_flag& mark);
  // Identity links only, never back through `came_by` nor into a node on the current path; far
  // nodes that `filter` rejects are not entered.
  ZRV2_g_node* find_fixed_through_identities(ZRV2_h_node* came_by, ZRV2_g_node_filter* filter);
  // Through ANGLE, PARALLEL, PERPENDICULAR and identity constraints; the constraints of the path
  // found stay on `path`, pushed from this node outwards (the newest reaches the fixed node).
  ZRV2_g_node* find_fixed_direction_reference(ZRV2_stack<ZRV2_d_node>* path, int through_split);
  // LINE only: the direction that a fixed reference line implies through the direction classes.
  int implied_fixed_direction(ZRV2_vector_2d* direction);
  // Through PARALLEL and PERPENDICULAR constraints; the links of the path found are pushed innermost
  // first (the newest leaves this node). Nodes marked stay marked (the caller clears its mark).
  ZRV2_g_node* find_fixed_via_parallels(ZRV2_flag& mark, ZRV2_stack<ZRV2_h_node>* path);
  int is_fixed_or_identified();
  int depends_only_on_fixed();

  // ---- Internal constraints and attachments (geometry_node_internal.cpp) ----
  // Kit-made constraints of `kind` between this node and `other` (a null list: the kit-made list of
  // other's system); with merge_identity an identity constraint merges the identity classes. Null
  // when no list can be had or the kind's constraint class is not available.
  ZRV2_d_node* new_constraint(ZRV2_g_node* other, int kind, ZRV2_node_list* list, ZRV2_g_node* third,
                              int merge_identity, ZRV2_dimension* dimension);
  // As new_constraint (a null list: this node's system); IDENTICAL becomes a COINCIDENT. The
  // classes of the kind are merged with `other` taking this node's class.
  ZRV2_d_node* add_constraint(int kind, ZRV2_g_node* other, ZRV2_node_list* list, ZRV2_dimension* dimension,
                              ZRV2_d_node** out_second);
  ZRV2_d_node* new_coincident_constraint(ZRV2_g_node* other, ZRV2_node_list* list, ZRV2_d_node** out_second);
  // The first POINT sharing this node's location through relation bit 1, under a fresh visit mark.
  // A walk that finds none notes so on every node it visited, and their later searches answer null
  // at once until the context's link generation moves on (a concentric group asked from each member
  // is walked once).
  ZRV2_g_node* find_centre_point(int only_active);
  // A circle through point v (one of v's COINCIDENT partners, in stack order) concentric with this
  // circle (same location class). Null when there is none.
  ZRV2_g_node* find_concentric_circle_through(ZRV2_g_node* v);
  // linked_nodes: prepend; remove the first occurrence (the array is freed when it empties).
  void add_linked_node(ZRV2_g_node* node);
  void remove_linked_node(ZRV2_g_node* node);
  void add_clone(ZRV2_g_node* clone);
  int clone_count() const;
  ZRV2_g_node* clone_at(int index) const;
  // The internal centre point of a circle or ellipse: found, else made as create_centre_point does.
  ZRV2_g_node* centre_point(ZRV2_node_list* list, int only_active);
  // A kit-made POINT whose geometry follows this node's centre, in the unknown list of the system
  // owning `list` (this node's system when the list names none), joined by a CONCENTRIC in `list`;
  // it takes this node's location class and a new identity class. Null without a list, a system or
  // its unknown list.
  ZRV2_g_node* create_centre_point(ZRV2_node_list* list);
  // ---- Implied parallels between the lines of one merged group (geometry_node_internal.cpp) ----
  // Radius renormalisations of a merged circle cluster reduced to one; LINE nodes rebuild their
  // implied parallels keeping the existing ones.
  void refresh_merged_relations();
  // LINE nodes whose merged group has more than one member: the stale internal PARALLELs go (unless
  // keep_existing), then add_implied_parallels in this node's kit-made list.
  void rebuild_implied_parallels(int keep_existing);
  // One internal PARALLEL per merged-group member not yet in the direction group; answers the count.
  int add_implied_parallels(ZRV2_node_list* list);
  // Sets (clear 0) or clears (clear 1) `mark` over the direction group reached through PARALLEL and
  // PERPENDICULAR links other than came_by; 1 when a node was met in the state being made (a loop).
  int mark_direction_group(ZRV2_flag& mark, int clear, ZRV2_h_node* came_by);
  // With a stack: marks and pushes the group merged through centre-merging links. Without: clears
  // the marks again. A node already in the target state ends the walk.
  void mark_merged_group(ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>* stack);
  // ---- Radius freedoms and pattern values (geometry_node_attachments.cpp) ----
  // The radius freedom of `kind` for this circle: an existing active renormalisation's, else a new
  // freedom in `list` with its renormalise r_node in `r_list`. Null for FIXED_RADIUS_CIRCLE nodes and
  // when a list is missing.
  ZRV2_g_node* make_radius_freedom(ZRV2_node_list* list, ZRV2_node_list* r_list, int kind);
  // A PATTERN_VALUE directed r_node on this node in `list` carrying the pattern constraint's value;
  // null without a list or a constraint.
  class ZRV2_r_node* new_pattern_value_node(ZRV2_node_list* list, ZRV2_d_node* pattern_constraint);
  // ---- Dependency bookkeeping (geometry_node_attachments.cpp) ----
  // The dependent-constraint set of the record (made on first insertion); nulls and duplicates are
  // ignored.
  void add_dependent_constraint(ZRV2_v_node* constraint);
  void remove_dependent_constraint(ZRV2_v_node* constraint);
  // Removes the constraint; unless it is a PARAMETER_VALUE, the help points this node keeps for the
  // constraint's end links on this node are erased.
  void release_dependent_constraint(ZRV2_d_node* constraint);
  // Removes the radius node from the dependent-constraint set.
  void release_dependent_r_node(ZRV2_r_node* r_node);
  // Records `node` as the node this one is attached to; `node` adds this one to its attached nodes.
  void attach_to(ZRV2_g_node* node);
  // The first word of the dependency record: the node this one is attached to (null without).
  ZRV2_g_node* dependent_constraints() const;
  // Moves every end link, dependent constraint and attached node of this node over to `node`.
  void transfer_links_to(ZRV2_g_node* node);
  // Partition copies, in order of addition; the array is made on first use.
  void add_partition_copy(ZRV2_g_node* copy);
  ZRV2_g_node* partition_copy(int index) const;
  int partition_copy_count() const;

  // ---- Curve pair tests and relation queries (curve_pair_tests.cpp, d_node_classify.cpp) ----
  // LINE, ELLIPSE, PARAMETRIC, SPLINE, CONIC, LINEAR_PATTERN; with `flag` a curve whose shape
  // depends on another does not count.
  int has_direction(int flag);
  // This node is the mirror image of `other` about `axis`.
  int mirrors_through(ZRV2_g_node* other, ZRV2_g_node* axis);
  // This spline node and `other` have the same definition and every POINT defining point of this
  // one mirrors the other's POINT defining point of the same index about `axis`.
  int spline_mirror(ZRV2_g_node* other, ZRV2_g_node* axis);
  // Pattern nodes: the g_node whose identity class needs no partner (null: none), and whether `to`
  // is reached from `from` by the constraint-path search with this pattern's visitor and the
  // pattern accepts `multiplier` for the path found. Base: null and 0 (not a pattern node).
  virtual ZRV2_g_node* pattern_reference_node() { return nullptr; }
  virtual int corresponds_under_pattern(ZRV2_g_node* /*from*/, ZRV2_g_node* /*to*/, double /*multiplier*/) { return 0; }

  // ---- Enquiries and state upkeep (geometry_node_enquiries.cpp, geometry_node_upkeep.cpp) ----
  // The first end link (list order; with `active_only` active links only) whose partner is `other`
  // and whose constraint has the kind; null when none.
  ZRV2_d_node* find_constraint(int constraint_kind, ZRV2_g_node* other, int active_only);
  // The first constraint to `other` whose kind differs from the given one.
  ZRV2_d_node* find_other_kind_constraint(ZRV2_g_node* other, int constraint_kind);
  // 1 and the constraint when a constraint to `other` carries the identity flag; else 0.
  int find_identity_constraint(ZRV2_g_node* other, ZRV2_d_node** out);
  // An active COINCIDENT (TANGENT) constraint of this node reaches `other`'s identity class.
  bool is_coincident_by_class(ZRV2_g_node* other);
  bool is_tangent_by_class(ZRV2_g_node* other);
  // Active radius-node links; 0 without the list.
  int open_r_node_count() const;
  bool has_no_open_r_nodes() const;
  // Every active constraint is held; with the links variant, and no active radius node either.
  bool all_open_constraints_flagged() const;
  bool all_open_links_flagged() const;
  // The public status and both saved copies are 0.
  bool public_codes_unknown() const;
  // 1 when `new_status` is below the internal status and was stored; else 0.
  int lower_status(int new_status);
  // Change state of the current phase's record := value (lower: the smaller of the two).
  void set_change_state(int value);
  void lower_change_state(int value);
  // The transform-bias state; *out (when given) receives the value, 0 first. (Named apart from the
  // `value_state` field.)
  int get_value_state(double* out);
  // Stores the transform as the geometry's current one; free nodes pass it to their linked nodes.
  void transform_geometry(const ZRV2_transform_2d& transform);
  // 1 for internal kinds and code 0; code 1: the geometry needs regeneration; code 2: it does not.
  int matches_regeneration_code(int code);
  // ---- state upkeep: statuses, transform bias, labels and small upkeep steps ----
  // Status RESOLVED, passed to the members.
  void set_resolved_with_members();
  // The r_node of the first radius-node link gets status RESOLVED.
  void resolve_first_r_node();
  void clear_public_status();
  void set_underdefined_flags(int value);
  // solution_choice := value (0 at reset, -1 once resolved by a special solver, an index in local
  // solves).
  void set_solve_mark(int value);
  // A circle with three active end links and no curve-function terms whose positive solution choice
  // is ambiguous (0x200) takes a new choice when the new one is not ambiguous.
  void recheck_solution_choice();
  // Replaces the stored (state, value) pair by the owner's transform-bias answer (none for a neutral
  // answer); only for owned, not fixed points, lines, circles, curves, relative transforms, variables.
  void refresh_value_state();
  // Stores the application pointer; a regenerated real-kind geometry passes it to the profile
  // provider unless `no_notice` is set.
  void set_application_pointer_and_notify(void* pointer, int no_notice);
  // The next geometry-node number of the manager becomes the serial number (real kinds, variables).
  void take_serial_number();
  // The node it is attached to forgets it; the record's entry is cleared.
  void detach_from_owner();
  // 1 and the first partition copy (the others move down); 0 and null when there is none.
  int pop_partition_copy(ZRV2_g_node** out);
  void free_linked_nodes();
  // For a node resolved by a symmetric-pattern set: the partner links of the set's first two member
  // links are deactivated (flag set) or reactivated.
  void switch_pattern_links(int deactivate);
  // An owned copy of the text (none for null); the old text is freed.
  void set_label(const char* text);
  const char* label() const;

  // ---- Output and regeneration (geometry_node_output.cpp) ----
  // Pushes the node's derived geometry (offset curves, each before its source), then the node.
  void collect_derived_nodes(ZRV2_stack<ZRV2_g_node>& stack);
  // Type 0: 1 for a node whose shape depends on other geometry; type 1: 1 when the original's
  // geometry needs regeneration; type 2: 1 when it does not. Always 0 for independent shapes.
  int needs_regeneration_of_type(int type);

  // ---- Geometry node enquiries: graph step, partners, comparisons, inconsistency regions ----
  // (geometry_node_enquiries.cpp, geometry_node_partners.cpp, geometry_node_search.cpp)
  // Runs the visitor's search from this node (the node is offered without via); the visitor's
  // after-visit answer. 0 for a null visitor.
  int search_with(ZRV2_all_connected_data* visitor);
  // Among this node's COINCIDENT constraints (collected unless given), the first whose partner is in
  // other's identity class; 1 and *out (when given) := it, else 0.
  int find_coincident_constraint(ZRV2_g_node* other, ZRV2_d_node** out, ZRV2_stack<ZRV2_h_node>* collected);
  // The same over active COINCIDENT constraints; with `out` the one with most active end links wins
  // (both links active ends the search at once).
  int find_best_coincident_constraint(ZRV2_g_node* other, ZRV2_d_node** out, ZRV2_stack<ZRV2_h_node>* collected);
  // The first active renormalisation radius node of the kind; null when none.
  ZRV2_v_node* find_renormalise_r_node(int size_kind);
  // A POINT reached by this node's COINCIDENT constraints whose identity class also holds a partner
  // of other's COINCIDENT constraints; null when none.
  ZRV2_g_node* common_coincident_point(ZRV2_g_node* other);
  bool is_known_coincident(ZRV2_g_node* other, ZRV2_d_node** out);
  // A MIDSTAR_CEN constraint leads to a STAR_NODE whose spoke ends lie in the identity classes of
  // a and b, in either order.
  bool is_midpoint_of(ZRV2_g_node* a, ZRV2_g_node* b);
  ZRV2_g_node* find_concentric_coincident_circle(ZRV2_g_node* other, ZRV2_d_node** out);
  // LINE only: the first LINE partner on an active link pointing against this line (dot product at
  // most -angular resolution) through PARALLEL or COINCIDENT (COINCIDENT only with the flag).
  ZRV2_g_node* find_reversed_parallel_line(ZRV2_d_node** out, int coincident_only);
  ZRV2_g_node* find_bonded_line_through(ZRV2_g_node* other, const ZRV2_vector_2d& point, ZRV2_d_node** out,
                                        int constraint_kind);
  // The value of the first DISTANCE (not variable-driven) or PATTERN of this node that ends at the
  // point; false (out untouched) when none.
  bool distance_value_at_point(const ZRV2_vector_2d& point, double* out);
  // LINE only: depth-first over LINE partners through COINCIDENT and DISTANCE constraints under a
  // visit mark; the DISTANCEs of the path found stay on `path` (innermost last).
  bool line_chain_reaches(ZRV2_g_node* target, ZRV2_stack<ZRV2_d_node>* path);
  bool has_resolved_constraint_to(ZRV2_g_node* other);
  // The only LINE among the cluster partners outside other's identity class that are neither fixed
  // public nodes nor WELL_DEF; null when there is none, more than one, or a partner is no LINE.
  ZRV2_g_node* is_single_line_partner(ZRV2_g_node* other);
  bool coincides_with(ZRV2_g_node* other);
  bool is_identical_by_class_or_shape(ZRV2_g_node* other);
  bool is_parallel_by_class_or_shape(ZRV2_g_node* other);
  bool on_hxb_loop();
  bool has_open_loop_spoke();
  // PARAMETRIC geometry only: the geometry's evaluation cache off / on again.
  void suspend_evaluation_cache();
  void resume_evaluation_cache();
  // Copies this node's (state, value) pair to the nodes of its identity cluster that may take it.
  void spread_value_state();
  // Bit 0 of flags; curve and scalable-set kinds also mark the system's resolved list.
  void mark_modified();
  // The special-geometry test of a numerical solve: bit 4 of flags, or an ELLIPSE whose rotation is a
  // free freedom of its subdiagram record while its two radii agree within the linear resolution (the
  // rotation then moves nothing and its Jacobian column is nearly zero). False for a null record.
  bool is_flagged_for_subdiagram(const ZRV2_subdiagram_g_record* record);
  ZRV2_g_node* push_status_to_sources();
  // This node (and `other` when given) takes the code, and the region around it is searched with a
  // NOT_CONSISTENT visitor; every mark is cleared.
  void mark_not_consistent_from(ZRV2_g_node* other, int code);
  // The region around one to three constraints (given by end links) takes the code.
  void spread_not_consistent(ZRV2_stack<ZRV2_h_node>& constraints, int code);
  // Small kind tests.
  bool is_fixed_radius_circle() const { return kind() == kGKindFixedRadiusCircle; }
  bool is_hxb_loop_hub() const { return kind() == kGKindHxbLoopHubNode; }
  bool is_relative_transform() const { return kind() == kGKindRelativeTransform; }
  bool is_star_kind() const { return kind() == kGKindStarNode; }
  bool is_internal_kind_without_chain() const { return kind() != kGKindChain && zrv2_is_internal_kind(kind()); }
  bool is_member_of(const ZRV2_g_node* set);
  // The node's support-record mode is `state` (0 without a record).
  bool has_support_state(int state) const;
  // Kind groupings: POINT, LINE, CIRCLE, FIXED_RADIUS_CIRCLE 2; ELLIPSE..SET 3; the two offset kinds
  // 1; else 0. And: CIRCLE, SPLINE, CONIC 2; set kinds 3; ELLIPSE 1; else 0.
  int kind_group() const;
  int size_kind_group() const;

  // ---- services used by the evaluation phases (heap) ----
  // (evaluate/level_1_heap.cpp, chain_detection.cpp, pruning_support.cpp)
  // The solve value: the cached method weight with its set flag. Making sure of it computes the
  // method weight once when the flag is clear.
  void set_solve_value(double value) {
    cached_method_weight = value;
    weight_valid = 1;
  }
  double ensure_solve_value();
  // The evaluation level (-1 unset) and the distance from the level root that goes with it.
  bool has_evaluation_level() const { return level != -1; }
  double level_root_distance() const { return weight_2; }
  // The stored bias record (state 0 change, 1 none, 2 do not change; value): state 1 and 0.0
  // without a record.
  int bias_record(double* value) const;
  // The bias (state, value) the node takes into the level-1 heap: its own record, or for a point or
  // circle resolved by method 5 against a partner without method parameter, the strongest bias of
  // its connected nodes while the counts record has valued geometries.
  void support_bias(int* state, double* value);
  // Largest evaluation level among the node and the inputs of its resolution method; -1 when none.
  int level_depth();
  // -5, -3, 0 or 1 from the three constraints of resolution methods 5 and 6; 1 for other methods.
  int configuration_class();
  // The resolution method asked afresh, with the partner node of the method (null when it has none).
  int resolution_method_and_partner(ZRV2_g_node** partner, ZRV2_stack<ZRV2_node>* stack, int flag);
  // Chain-end test of a point: true when it is an end of a chain of DISTANCE links; `stack` gets its
  // DISTANCE links to points (excluding `excluded`'s links as the test says).
  bool collect_chain_links(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded);
  // Continues a chain record through the far end of `link` (a DISTANCE end link of this node).
  void walk_chain(ZRV2_h_node* link, struct zrv2_chain_record& record, ZRV2_flag& visit);
  // Fixed or frozen application node, node with a support mode, or one held by a COINCIDENT
  // constraint (not of an equality group) to such a point.
  bool is_anchored();
  // True when the application asks this node, or a point held to it by a COINCIDENT constraint (not
  // of an equality group), not to change; *value := the largest value of those biases.
  bool dont_change_bias(double* value);
  // Jiggles the geometry of every input of the node's resolution method by `fraction`.
  void jiggle_resolution_inputs(double fraction);
  // For an equality-group node: its constraints that lie inside one rigid SET are released with
  // status BETWEEN_SET_MEMBERS.
  void release_group_members_in_sets();
  // A loop hub's loop value, stored as its solve value; the base answers -9e99 (no value).
  virtual double compute_loop_value();
  // ---- end services (heap) ----

  // ---- services used by the evaluation phases (resolve) ----
  // (evaluate/given_relaxation.cpp, evaluate/spline_point_hold.cpp, nodes/geometry/support_services.cpp)
  // One relaxation step of a given geometry after a resolve pass, by geometry kind and drag kind:
  // 0 nothing released, 1 partly released (relax again after a pass), 2 released. Nothing (0) for a
  // node with support mode 4. `unknown` receives the nodes to resolve again.
  int relax_given(int drag_kind, int is_first, ZRV2_node_list* unknown);
  // Level spreading of the spline point hold from node `from` (null: a seed) with level `level`.
  void spread_level(ZRV2_g_node* from, int level);
  // The support record (made by the drag set-up): mode 0 none, 3 dragged, 4 leave alone, 5 size
  // follower; the support partner and second node; the support value, flag word and target.
  int support_mode() const;
  ZRV2_g_node* support_partner() const;
  ZRV2_g_node* support_second_node() const;
  int support_value() const;
  void set_support_value(int value);
  void set_support_flag(int value);
  ZRV2_g_node* support_target() const;
  void clear_support_target();
  // A two-dimensional pattern node's reference geometry 0-3 (the third and fourth may be null).
  virtual ZRV2_g_node* patt2d_reference(int /*index*/) { return nullptr; }
  // ---- end services (resolve) ----

  // ---- services used by the evaluation phases (overdef) ----
  // (nodes/geometry_node_setup_services.cpp)
  // The support mode of the node's support record (0 none, 1 fixed jiggle, 2 jiggle, 3 dragged,
  // 4 leave alone); setting does nothing without a record.
  int support_mode_value() const;
  void set_support_mode(int mode);
  // A kit-made fixed LINE through the node's position along its direction, on the unknown list,
  // joined to the node by a PARALLEL on internal_d_list; with `numbering` it takes the next free
  // identity class and the node's direction class. The new line, or null when none could be made.
  ZRV2_g_node* add_parallel_help_line(int numbering);
  // The drag support of the node for the drag type (ZRV_DT_*), `visited` the set-up's visit mark.
  void make_drag_support(int drag_type, ZRV2_flag* visited);
  // ---- Drag support geometry (graph/drag_holds.h) ----
  // Support mode `mode` for a dragged node; a free directed node dragged by translation (outside a
  // fixed set) also gets a help line that keeps its direction.
  void register_drag(int drag_type, int mode);
  // Support mode 4 for an anchored node not yet visited, else mode 3 and the hold by drag type.
  void prepare_drag_support(int drag_type, ZRV2_flag* visited);
  ZRV2_g_node* make_support_point(int mode, int tie);
  ZRV2_g_node* make_support_line(int class_flag);
  ZRV2_d_node* add_minimum_distance_support(ZRV2_g_node* held);
  // The curve parameter of the node's help point (see graph/drag_holds.h).
  double support_parameter();
  int turn_help_line_into_point();
  // ---- end drag support geometry ----
  // ---- Implied constraints among fixed geometry (graph/implied_constraints.h, implied_incidences.h) ----
  int add_implied_identity(ZRV2_g_node* b, ZRV2_g_node_list* list, ZRV2_node_list* d_list);
  int may_lie_on(ZRV2_g_node* curve);
  ZRV2_d_node* add_help_point_constraint(ZRV2_g_node* b, ZRV2_help_point* on_a, ZRV2_help_point* on_b, int kind,
                                         ZRV2_node_list* d_list, int prepare);
  void relate_point_to_curve_end(ZRV2_g_node* point, ZRV2_node_list* d_list);
  void relate_points_on_spline(ZRV2_node_list* d_list, const ZRV2_stack<ZRV2_g_node>& points);
  // ---- end implied constraints ----
  // The evaluation level from a root (null: this node) with an optional level record (Part of the
  // level propagation; see set_evaluation_level above for the budgeted form).
  int set_evaluation_level(int level, ZRV2_g_node* root, class ZRV2_level_record* record);
  // A copy g_node that is fixed, frozen or a member of a set.
  bool is_constrained_copy();
  // Resolves a constrained copy from its source with the unknown list and the kit-made list; 1 when
  // it succeeded.
  int resolve_copy(class ZRV2_g_node_list* unknown, class ZRV2_d_node_list* internal);
  // Scale record of a scalable set (for a spline-based set, of its first SPLINE member): its state
  // (0 none) and its centre point (null none); the centre can be set.
  int scale_record_state();
  ZRV2_g_node* scale_centre();
  void set_scale_centre(ZRV2_g_node* centre);
  // Re-evaluation by reuse: a node reloads the data of the current solve phase (splines and conics
  // their phase snapshots); curves refresh their snapshots; every node restores its state for the
  // re-evaluation (`full`: the kind is not 2): its change states go back to unchanged (2).
  void reload_phase_data();
  void refresh_curve_snapshot();
  void restore_state_for_kind(int full);
  // ---- end services (overdef) ----

  // ---- services used by the evaluation phases (fulleval) ----
  // Arguments of the computation of a node's geometry; the node may clear `permit` (no last-chance
  // attempt then).
  struct evaluate_record {
    int second_pass = 0;       // the second compute pass of an evaluation
    int choice_permitted = 0;  // the node may choose among solutions by the transform propagation
    int argument = 0;          // passed through from the compute pass
    int reserved = 0;
    int permit = 1;
  };
  // Computes the node's geometry from its governing constraints; true (1) on success.
  virtual int evaluate_constraints(evaluate_record& record);
  // Moves a free, non-internal node's geometry by the jiggle transform of the counter's fraction scaled
  // by `factor` and advances the counter: 1. Fixed, frozen and internal nodes: 0, nothing moves.
  virtual int jiggle(class ZRV2_cyclic_counter& counter, double factor);
  // The pivoting-line test without the node's own kind check: no split node, no curve-function
  // nodes, free and in no set, and its identity cluster holds at most one constraint, a COINCIDENT
  // whose other end is a POINT.
  bool is_pivoting_line();
  // ---- end services (fulleval) ----

  // ---- services used by the evaluation phases (post) ----
  // (nodes/geometry_node_line_directions.cpp, nodes/geometry_node_post_solve.cpp)
  // Quick-rule predicates of the candidate checks; false unless both nodes are LINEs. With `parallel`
  // the relation asked for is parallel, else perpendicular.
  // A line joined to A through a shared coincident point already keeps the relation to B, and a
  // line M of those reached reaches it through COINCIDENT and DISTANCE constraints.
  static bool coincident_line_with_direction(ZRV2_g_node* a, ZRV2_g_node* b, int parallel);
  // The direction networks of A and B hold two lines, each tied to fixed geometry through identity
  // constraints, whose fixed directions have the relation (the opposite one across parities).
  static bool fixed_direction_relation(ZRV2_g_node* a, ZRV2_g_node* b, int parallel);
  // Fixed or frozen, or joined by an active ANGLE constraint to a fixed or frozen geometry of a
  // public kind.
  bool fixed_or_angle_to_fixed();
  // The node's own fixity is fixed (a set's fixity is not looked at).
  bool is_fixed_direct() const { return fixity == kFixityFixed; }
  // The four per-mode level words; set_mode_level ignores a mode outside 0-3, mode_level answers 0
  // for it.
  void set_mode_level(int mode, int level);
  int mode_level(int mode) const;
  // After a solve each free help parameter of the node (a set's: of each member) decides whether it
  // is well or under defined, with the large-change flag as its final flag.
  void replace_help_points_after_solve(int large_change);
  // Post-solve upkeep of the dependence group, its marks and the help state.
  void refresh_dependence_group();
  void clear_dependence_marks();
  void refresh_help_state();
  // Singular-freedom identification of a node of the resolved list, under the pass's flag.
  void identify_singular_freedoms(ZRV2_flag& flag);
  // Visits the node and its set members under the flag (a PARAMETRIC that was regenerated).
  void visit_with_members(ZRV2_flag& flag);
  // Help points of the node (set members included) take their public status code from the owner.
  void update_help_point_statuses();
  // Flag word bit: a free resolved line held by at most one coincident point.
  static constexpr std::uint32_t kPivotingLineFlag = 0x10000;
  std::int32_t mode_levels[4] = {0, 0, 0, 0};
  // ---- end services (post) ----

  // ---- services used by the evaluation phases (drag) ----
  // (nodes/geometry_node_drag.cpp; drag support in graph/drag_support.cpp)
  static constexpr std::uint32_t kPendingMoveFlag = 0x20;    // flags: moved by the current move call
  static constexpr std::uint32_t kUndoRefusedFlag = 0x80;    // flags: the application kept a reshaped curve
  static constexpr std::uint32_t kIdentityDragFlag = 0x100;  // flags: dragged by an identity transform
  // For each DEPENDENCE or SIMPLE_DEPENDENCE end link, the dependent g_node (the first end) is pushed,
  // marked and noted on `mark` unless already marked.
  void push_dependence_targets(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark);
  // After the curve was regenerated: the constraints on it, except those of its active help points,
  // re-place their help points that lie on parametric curves.
  void refresh_dependent_help_points();
  // The geometry stands where the drag transform asked it to go (linear and angular resolution).
  bool drag_transform_met(const ZRV2_transform_2d& transform);
  // The support test of a dependence end: the node has a support mode and one of its constraints has
  // a star partner inside a set that `subdiagram` solves as a primary geometry
  // (numeric/subdiagram_solvability.cpp).
  bool support_partner_in_primary_set(ZRV2_subdiagram* subdiagram);
  // A PARAMETRIC, SPLINE or CONIC node whose shape other geometry fixes: set rules for scalable sets
  // and self-standing splines and conics, else the first end of a DEPENDENCE or SIMPLE_DEPENDENCE that
  // is not PRUNED (graph/geometry_predicates.cpp).
  bool has_dependent_shape();
  // Moves the geometry by a drag of `type` (ZRV_DT_* or 8, 9): transform types move it, size types set
  // the requested size (`size`, may be null for transform types); `flag` is passed to the geometry.
  void transform_to(int type, const ZRV2_transform_2d& transform, const double* size, int flag);
  // ---- Graph predicates (graph/geometry_predicates.cpp) ----
  // 1 for a CIRCLE (not FIXED_RADIUS_CIRCLE).
  int is_circle() const;
  // 1 for a POINT or LINE.
  int is_point_or_line() const;
  // 1 for POINT, LINE, CIRCLE, FIXED_RADIUS_CIRCLE and NUMBER.
  int is_simple_kind() const;
  // Every attached node with a dependent shape or RESOLVED has its own dependants settled.
  int dependants_settled();
  // The original node's dependants are settled, when it has a dependent shape or is RESOLVED.
  int dependent_shape_settled();
  // A curve depending (any DEPENDENCE or SIMPLE_DEPENDENCE of its own) on a node of x's identity class.
  int depends_on_class_of(ZRV2_g_node* x);
  // Dependence constraints of a curve as first end; out: public fixed second ends, first second end.
  int count_dependence_partners(int active_only, int* fixed_count, ZRV2_g_node** first_partner);
  // Distinct identity groups among the second ends of the curve's dependence constraints.
  int count_dependence_groups();
  // A dependent shape whose outer node is pending moves that node to `list`; else the attached nodes.
  void requeue_dependent_shape(ZRV2_node_list* list);
  // Re-reads a dependent shape (the node's or the first attached node's) from the application.
  int refresh_dependent_shape();
  // The node, an attached node or the holder of its radius node for the drag type is not solved.
  int drag_pending(int drag_type);
  // The help line's first active PARALLEL without constraint flag bit 1; null without one.
  ZRV2_d_node* find_parallel_d_node();
  // The first constraint of `kind` on the support partner (stopping at the first inactive link with
  // `active_only`); null without a partner.
  ZRV2_d_node* find_partner_constraint(int kind, int active_only);
  // The constraint of the support partner's only active link; null otherwise.
  ZRV2_d_node* single_partner_constraint();
  // Reaches a public fixed node without a support mode through constraints carrying relation bit `bit`.
  int anchored_by_relation(std::uint32_t bit);
  // One step of that walk under `mark`: 1 when a public fixed node without a support mode is reached.
  int relation_anchor_walk(std::uint32_t bit, ZRV2_flag& mark);
  // A set member whose set holds a fixed SPLINE, in a system that counts splines.
  int in_set_with_fixed_spline();
  // Withdraws the drag support of the type after an aborted drag.
  void drop_drag_support(int type);
  // A node with a dependent shape re-reads its geometry; another hands the refresh to its attached
  // nodes until one performs it.
  void refresh_dragged_shape();
  // Stores the drag type in the support record, made first when missing; 8 is kept only by a
  // member of a SCALABLE_SET (others record 0). Answers 1.
  int set_drag_type(int type);
  void make_support_record();
  // Spline and conic node kinds: report the curve's shape (new with current 1, old with 0) to the
  // application. 1 when reported.
  virtual int notify_spline_update(int report, int current);
  virtual int notify_conic_update(int report, int current);
  // A circular-pattern hub: the g_node whose moves it follows (its reference); null for every other kind.
  virtual ZRV2_g_node* pattern_g_node() { return nullptr; }
  // ---- end services (drag) ----

  // ---- graph analysis (graph) ----
  // (nodes/geometry_node_graph_*.cpp, graph/)
  // Geometry wrappers of the set code; the first two answer for every kind.
  void geometry_current_transform(ZRV2_transform_2d& out);
  void geometry_transform_record(ZRV2_transform_2d& out, int n);
  void transform_geometry_flagged(const ZRV2_transform_2d& transform, int flag);
  void set_geometry_transform(const ZRV2_transform_2d& transform, int flag);
  // freedom_count := the freedoms of the geometry's kind; answers it.
  int refresh_freedom_count();
  // Drag help geometry: after the drag transform was applied to this node, its help partner is put
  // onto it and its help line aligned; 1 when it had a help partner. The drag transform itself is
  // stored on the geometry unless a scalable or affine group resolved the node.
  int place_support_geometry(int drag_type, const ZRV2_transform_2d& transform);
  void apply_drag_transform(const ZRV2_transform_2d& transform);
  // The kit-made radius node of the kind (RADIUS, MAJOR_RADIUS, MINOR_RADIUS) of this node or of the
  // node an equality group of that size ties it to; null when none.
  ZRV2_v_node* find_radius_node(int radius_kind);
  // The first active plain DISTANCE to the node's offset base; null when none.
  ZRV2_d_node* find_offset_distance_support();
  // Evaluation levels of drag supports (EQUAL_DISTANCE groups through a dragged line or point).
  void set_support_levels();
  void level_equal_distance_group(int level);
  void level_line_intersections(ZRV2_flag& flag);
  // Cluster collection and marking.
  void mark_rigid_cluster_under_defined(int value);
  void mark_rigid_cluster_well_defined();
  // This node, then over open links of the kind or identity links (the constraint arrived by
  // excluded), recursively; carries no mark.
  void collect_kind_chain(int constraint_kind, ZRV2_stack<ZRV2_g_node>& stack);
  // The open links of constraints of `boundary_kind` at the border of the chain of `constraint_kind`
  // whose far node lies outside this node's identity class.
  void collect_kind_boundary_links(int constraint_kind, int boundary_kind, ZRV2_stack<ZRV2_h_node>& links);
  void collect_kind_boundary(int constraint_kind, int boundary_kind, ZRV2_stack<ZRV2_h_node>& links,
                             ZRV2_d_node* excluded);
  // Every node this one depends on through DEPENDENCE or SIMPLE_DEPENDENCE, transitively, once each.
  void collect_dependence_sources(ZRV2_stack<ZRV2_g_node>& out);
  // The star cluster: identity partners and star partners, under the caller's mark.
  void collect_star_cluster(ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>& stack);
  // 1 when a path of CONCENTRIC or identity links leads to fixed public geometry (with `key` or
  // `nodes` given: whether `key` lies on it, the path nodes going to `nodes`, this node last; the
  // path constraints to `constraints`).
  int find_fixed_path(ZRV2_g_node* key, ZRV2_stack<ZRV2_g_node>* nodes, ZRV2_stack<ZRV2_d_node>* constraints);
  // The sets holding this node's original or one of its attached nodes, each once; answers 1.
  int collect_containing_sets(ZRV2_stack<ZRV2_g_node>& sets);
  // While the evaluation kind is 3 or 5: the far nodes of the open links that carry a support mode.
  void collect_supported_neighbours(ZRV2_stack<ZRV2_g_node>& stack);
  // The order word of every node of the identity cluster := value (clear: 0).
  void tag_cluster(int value);
  void clear_cluster_tags();
  // 1 when the DEPENDENCE chains from this node (as first end) come back to a node on the path.
  int has_dependence_cycle();
  // From fixed node `start`: the nodes and identity constraints on paths to fixed public geometry
  // that does not coincide with start become NOT_RESOLVABLE; `mark` is held by the caller.
  int mark_unresolvable_identity_path(ZRV2_g_node* start, ZRV2_flag& mark);
  // 1 when a node depending on this one has a support mode or flag 0x20.
  int has_supported_dependant();
  // Enquiries.
  ZRV2_d_node* find_constraint_to_class(ZRV2_g_node* other, int constraint_kind, int group_size);
  ZRV2_d_node* find_coincident_constraint_to(ZRV2_g_node* other);
  ZRV2_g_node* find_copy_in_set(ZRV2_g_node** set);
  ZRV2_g_node* find_copy_in(ZRV2_g_node* set);
  int fixed_centre_position(ZRV2_vector_2d& out);
  int radius_dimension_value(double* out);
  int first_created_in_cluster(ZRV2_g_node** out);
  ZRV2_g_node* find_outside_set_partner(ZRV2_g_node* set, ZRV2_h_node* excluded);
  int point_on_own_geometry(ZRV2_g_node* q);
  int has_radius_partner();
  int parallel_by_two_right_angles(ZRV2_g_node* other);
  int allows_scaling_direction(ZRV2_g_node* other);
  int distance_implied_by_lines(ZRV2_g_node* other);
  int coincident_circles_free(ZRV2_g_node* other);
  int points_on_side_of_line(ZRV2_g_node* q, ZRV2_g_node* line, int flag);
  // 1 when one of the node's constraints to `other` is an ANGLE, PARALLEL or PERPENDICULAR.
  int has_angular_constraint_to(ZRV2_g_node* other);
  // Whether a tangent pair at this node and `other` (points of the location classes of p or q on
  // their lines) can still lie apart: 0 when nothing can move, when lines imply their distance, or
  // when a constrained circle or a symmetric tangent ties them.
  int tangent_lines_distinct(ZRV2_g_node* other, ZRV2_g_node* p, ZRV2_g_node* q);
  // 0 when a symmetry of this node with `other` about a line x has a sized circle centred on x whose
  // tangent along x is at a distance from a line coincident with this node or with `other`.
  int symmetric_tangent_free(ZRV2_g_node* other);
  // 0 when the segments this node-a and b-c, each geometry taken at the second of its parameter
  // limits (the lower), point against each other once the first is mirrored about `line`; else 1.
  int crossing_orientation_kept(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* line);
  // The active links that are no two-dimensional pattern's internal constraint move to the front of
  // the list, keeping their order.
  void sort_links_by_activity();
  // One-node predicates (1 when the condition holds).
  int has_curve_length_partner();
  int has_spline_derivative_constraint();
  int has_resolving_dependence();
  int is_profile_only_geometry();
  int is_fixed_standalone_line();
  int may_move_in_evaluation();
  int is_curve_like_kind();
  int is_unconstrained_free_node();
  int split_matches_original();
  // ---- end graph analysis ----

  // ---- services used by the evaluation phases (listsvc) ----
  // (nodes/geometry_node_set_moves.cpp)
  // Records `set` as the set holding the node (the first word of the dependency record, the word
  // dependent_constraints answers; the set lists the node among its attached nodes, so erasing the
  // set clears the record); leave_set forgets it. Neither moves the node between lists.
  void join_set(ZRV2_g_node* set);
  void leave_set();
  // The set recorded or found holding the node (containing_set first); null when none.
  ZRV2_g_node* holding_set();
  // Tangencies (TANGENT constraints carrying a help parameter) of this free curve that meet another
  // such tangency of the curve at the same parameter while the two tangent geometries coincide; 0
  // for fixed or frozen application curves.
  int double_tangency_count();
  // The second partition word read when the order word is 0 (by the split of a list by partition).
  std::int32_t partition_word_2 = 0;
  // ---- end services (listsvc) ----

  // ---- services used by the evaluation phases (search) ----
  // Runners of the all-connected searches from this node (graph/all_connected_search.h).
  // Depth first under the system's recursion budget; record_out receives the recorded nodes, newest
  // first; clear_marks clears the visitor's bit from them, release_mark releases the bit. Answers 1.
  int search_recursive(ZRV2_all_connected_data* visitor, ZRV2_stack<ZRV2_s_node>* record_out, int clear_marks,
                       int release_mark);
  // With explicit stacks, no depth limit; `via` is the start node's via (normally null).
  void search_with_stack(ZRV2_all_connected_data* visitor, ZRV2_stack<ZRV2_s_node>* record_out, int clear_and_release,
                         ZRV2_ap_node* via);
  // Path searches (graph/path_searches.cpp). This and `other` are lines: 1 when the angle between
  // them is not implied by the constraint graph, else 0.
  int angle_not_implied(ZRV2_g_node* other);
  // 0 no known direction reachable over angular and identity constraints; 1 known (direction and
  // its angular tolerance written); 2 known up to an ANGLE constraint on the way.
  int find_known_direction(ZRV2_vector_2d* direction, double* tolerance);
  // LINE only: 1 when two fixed points of different identity classes give the line's direction.
  int direction_from_fixed_points(ZRV2_vector_2d* direction, double* tolerance);
  // Small node services of the search visitors (graph/visitor_services.cpp).
  // The node's mode level := the given one when that is lower.
  void lower_mode_level(int mode_level);
  // The split answer: whether the node's split flag is set; 0 in the base (split markers and split
  // copies keep the flag).
  virtual int split_flag_set() { return 0; }
  // Candidate of a scalable set: not a fixed or frozen public node, not NOT_RESOLVABLE, not a set
  // member, not held by a pattern, of kind 0-3, 7, 11-15, 17 or 19.
  int is_scalable_candidate();
  // Candidate of an affine set: not fixed, not NOT_RESOLVABLE, not a set member, of kind POINT,
  // LINE, NUMBER, VECTOR, LINEAR_PATTERN, CIRCULAR_PATTERN or NOT_GEOMETRY.
  int is_affine_candidate();
  // Start nodes of the scalable and affine set searches: 0 for a public fixed or frozen node, a
  // NOT_RESOLVABLE node or a set member; else 1 for POINT, LINE, NUMBER, VECTOR, LINEAR_PATTERN,
  // CIRCULAR_PATTERN and NOT_GEOMETRY. The scalable search also takes CIRCLE, ELLIPSE, SCALABLE_SET,
  // STAR_NODE and OFFSET_ELLIPSE, and never a node on a profile loop.
  int affine_search_candidate();
  int scalable_search_candidate();
  // Whether one of the node's renormalise constraints waits for a non-rigid set: its renormalised
  // partner's first end is a non-rigid set not yet RESOLVED that takes the partner as a set-internal
  // dimension. 0 at once when the model holds no scalable or uni-scalable set.
  int has_set_internal_renormalise();
  // The node an angular, position or split node stands for; null in the base.
  ZRV2_g_node* partial_copy_source();
  // Constraint `index` (0-2) of the three that define an affine compound node; null in the base.
  virtual ZRV2_d_node* affine_defining_constraint(int /*index*/) { return nullptr; }
  // Equality-group nodes: turn the group's shared direction by the transform's rotation (equal-
  // derivative kinds), scale the shared value by the factor (equal-distance kinds); nothing in the base.
  virtual void rotate_value(const ZRV2_transform_2d& /*transform*/) {}
  virtual void scale_value(double /*factor*/) {}
  // ---- end services (search) ----

  // ---- closed-form resolution (state) ----
  // (resolve/resolution_state.cpp, resolve/method_choice.cpp, resolve/rigid_cluster.cpp)
  // Relation in which the chosen method works (0 location, 1 identity, 2 location through
  // DIRECTED_DISTANCE, CONCENTRIC or identity, 3 direction of two lines, 4 offset root); 5 none.
  std::int32_t support_relation = 5;
  // The level-1 value made valid (method_weight when it was not); always 1.
  int ensure_level_1_value();
  // The level-1 value is negligible: below 1e-8 while the freedom analysis runs, else below the
  // angular resolution.
  int level_1_value_negligible();
  // Classified at level 0 by a method other than 2 and, during the freedom analysis, with a
  // level-1 value that is not negligible.
  int resolvable_at_level_0();
  // Re-queues the outer nodes of this node's offset family that are not RESOLVED and not on
  // `unknown` yet: the offsets, each after its own offsets, then this node. A member that its own
  // links keep from resolving is passed over until they change (resolve/offset_family_requeue.h).
  void requeue_offset_family(ZRV2_node_list* unknown);
  // An UNRESOLVED POINT at this node's centre (itself, or through CONCENTRIC and identity links);
  // null when none. Marks the nodes it passes with `mark`.
  ZRV2_g_node* find_unresolved_centre_point(ZRV2_flag& mark);
  // A fixed node with several governing constraints hands them to a fixed partner first.
  void transfer_to_fixed_partner();
  // Puts the node on `list` unless it is there already; answers its dimension system.
  ZRV2_idimension_system* get_system_or_move(ZRV2_node_list* list, int flag);
  // Attached freedoms plus one when an EQUAL_RADIUS constraint is active.
  int radius_input_count();
  // One of the node's offset nodes (recursively) is not RESOLVED.
  int has_unresolved_offset(ZRV2_g_node* set = nullptr);
  // ---- method choice ----
  // 16, 15 or 0 from the local subdiagram around the node (without force only for the kinds that
  // may go that way).
  int try_local_subdiagram_method(int force);
  // Star or support method, else a common set, else the local subdiagram verdict.
  int fallback_method(ZRV2_g_node** node_out, int force);
  // A free circle whose identity cluster of free circles has a link off the centre that the
  // relation does not already share.
  int circle_cluster_resolvable(int relation);
  // 4 or 16 for a circle by the kinds of its partners.
  int circle_method_by_partners();
  // A fixed public node whose equal-parameter group holds a CURVE_LENGTH.
  int fixed_waits_for_curve_length();
  int ellipse_method(class ZRV2_constraint_census& census, ZRV2_g_node** node_out);
  // Exactly two inputs that give coincident configurations (mode 4 look-ahead kinds, mode 5 the
  // relation's cluster); 1 or 0.
  int two_inputs_coincide(ZRV2_stack<ZRV2_h_node>* inputs, int mode, int relation);
  // The profile provider says the two partners' profile items are related (1), else 0.
  int inputs_coincide_for_profile(ZRV2_g_node* p1, ZRV2_g_node* p2, ZRV2_h_node* l1, ZRV2_h_node* l2);
  // The radius inputs (attached sizes and EQUAL_RADIUS ties) allow a plain resolution.
  int radius_inputs_ready(class ZRV2_constraint_census& census);
  int curve_method(class ZRV2_constraint_census& census, ZRV2_g_node** node_out);
  // 18 when `spline` can be placed through spline computing objects from this node's view, else 0.
  int spline_method(ZRV2_g_node* spline, ZRV2_stack<ZRV2_h_node>* inputs);
  // The spline a dependent LINE or NUMBER leads to (else this node) goes to node_out; spline_method.
  int spline_method_through_dependence(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>* inputs);
  // ---- rigid clusters ----
  // 5 with the cluster representative in node_out (its support_relation set), or 0.
  int cluster_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>* inputs, class ZRV2_constraint_census* census);
  int cluster_start_allowed(int relation, ZRV2_g_node** node_out);
  // The representative of this node's cluster in the relation, or null; `links` receives the links
  // from the cluster to outside, `variable_count` the variable-or-group count.
  ZRV2_g_node* find_cluster_representative(int relation, ZRV2_stack<ZRV2_h_node>* links, int* variable_count);
  // The active links from this node's cluster to outside (EQUAL_RADIUS left out).
  void collect_cluster_boundary_links(ZRV2_stack<ZRV2_h_node>& links, int relation);
  // Resolves the cluster as one resolved set; 1 or 0.
  int resolve_as_resolved_set(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_stack<ZRV2_h_node>& inputs);
  // ---- end closed-form resolution (state) ----

  // ---- closed-form resolution (level) ----
  // Queue level of this node from its governing end links: 3 resolve at once, 0 level 0, 1 and 2
  // level-1 pending, -1 not resolvable now. On return `inputs` holds only the kept inputs, in their
  // earlier order. With look_ahead 0, one to three kept inputs only tell -1 from 0.
  int constructive_resolution_level(ZRV2_stack<ZRV2_h_node>& inputs, int look_ahead);
  // A point between the lines l and m: parallel lines give -1 when either has a support mode, else
  // 1; crossing lines give 2.
  int two_line_point_level(ZRV2_g_node* l, ZRV2_g_node* m);
  // This POINT sits where the TANGENT `tangent` touches: d1 and d2 are COINCIDENT and neither end of
  // the tangent has a DISTANCE constraint to p1 or p2.
  bool is_tangency_point(ZRV2_g_node* p1, ZRV2_g_node* p2, ZRV2_d_node* tangent, ZRV2_d_node* d1, ZRV2_d_node* d2);
  // Circle governed by three links: 0 when the closed-form placement can be made now, else blocked.
  int three_constraint_circle_blocked(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3);
  // Circle tangent to two lines that meet at a point coincident with the circle's identity class.
  bool tangent_lines_meet_on_point();
  // Three active links: one TANGENT or DISTANCE to a curve, two COINCIDENT or DISTANCE to points.
  bool two_points_and_tangent_curve();
  // The links whose constraints enter the level-1 value, for the method code, in list order.
  void collect_weight_inputs(ZRV2_stack<ZRV2_h_node>& stack, int method);
  // Partial resolutions: the constraints that determine the other part of the node move to a new
  // copy node on `unknown` (resolved later, placed earlier); internal ties go to `kit_constraints`.
  void hand_off_direction(ZRV2_node_list* unknown, ZRV2_node_list* kit_constraints);
  void hand_off_ellipse_shape(ZRV2_node_list* unknown, ZRV2_node_list* kit_constraints);
  void hand_off_radius(ZRV2_node_list* unknown, ZRV2_node_list* kit_constraints, int tie);
  void hand_off_centre(ZRV2_node_list* unknown, ZRV2_node_list* kit_constraints);
  // Methods 15 and 16: resolves the node's neighbourhood as one numerical group. Answers 1.
  int resolve_by_local_subdiagram(ZRV2_node_list* resolved, ZRV2_node_list* unknown);
  // Method 18: resolves the spline (this node or the first end of its head constraint) as a spline
  // set; 1 on success, 0 when the set could not resolve (the set is then erased).
  int resolve_as_spline_set(ZRV2_node_list* resolved, ZRV2_node_list* unknown, ZRV2_stack<ZRV2_h_node>& inputs);
  // Scaling constraints among the active links when the system holds scalable sets; 1 when any.
  virtual int collect_scaling_constraints(ZRV2_stack<ZRV2_h_node>& stack);
  // The single fixed member of a fixed set: a fixed copy takes the links to moving or internal
  // partners; the node is tied to it. Answers the copy.
  ZRV2_g_node* split_off_fix_copy(ZRV2_node_list* list, ZRV2_node_list* kit_constraints);
  // Equality groups: 1 when a member other than `node`, not in a set, still has a resolution
  // method; 0 in the base and for other nodes.
  virtual int has_pending_member(ZRV2_g_node* /*node*/) { return 0; }
  // Settledness and ordering by value state (graph/value_settledness.cpp).
  // 1 when fixed or frozen or of value state 2, or when every non-fixed dependant has state 2.
  int is_value_settled();
  // Order of the two value states: 1 this one first, -1 the other first, 0 same.
  int compare_value_state(ZRV2_g_node* other);
  // ---- end closed-form resolution (level) ----

  // ---- closed-form resolution (compute) ----
  // (resolve/compute_placement.cpp, resolve/node_refresh.cpp, resolve/pattern_line_settling.cpp)
  // The compute-phase request of evaluate_constraints is evaluate_record: second_pass is the pass
  // flag, choice_permitted the may-move flag, argument the follow-up flag, reserved the trial flag
  // (1: only find out whether the node can be placed), permit the go-on flag.
  // Releases the scaling constraints on `links` (at least one) and places the node again, bisecting
  // a single scaling constraint's value towards the one it asks for; 1 placed, else 0. Never nests.
  virtual int evaluate_with_scaling_released(ZRV2_stack<ZRV2_h_node>& links, int may_move, int follow_up);
  // Places the node from its governing links (radius matches first); the change code 0-2.
  virtual int place_from_governing_constraints(int may_move);
  // 1 unless the compound node holds `constraint` among its members (0 in the base).
  virtual int holds_constraint(ZRV2_v_node* constraint);
  // Spline node kinds: 1 when `node` is one of the spline's interpolation-condition nodes (its index
  // in *index); 0 for every other kind.
  virtual int find_interp_condition(ZRV2_g_node* node, int* index, int flag);
  // Spline node kinds: every interpolation-condition node is marked modified when one of them is an
  // application node; nothing for other kinds.
  virtual void mark_interp_conditions_modified();
  // A LINE with two active links: 0 when its direction copy disagrees with the distance partner or
  // its pattern tie cannot hold (OVER_DEF marks then set), else 1.
  int angular_copy_ties_consistent();
  // An ELLIPSE's radius-node values applied: 0 when rejected, else the change code.
  int apply_ellipse_radius_values();
  // 1 when an active DEPENDENCE or SIMPLE_DEPENDENCE leads to a modified second end.
  int follows_modified_dependence();
  // Radius matches across an equality link; the change code (0 when the partner's size is refused).
  int match_equal_radius(ZRV2_h_node* link);
  int match_equal_major_radius(ZRV2_h_node* link);
  int match_equal_minor_radius(ZRV2_h_node* link);
  // The not-consistent status of the node: 8 in the composite phases or outside change regions;
  // else 6 when its component kept a rigid motion, 7 when not (8 when nothing was collected).
  int not_consistent_code();
  // After the application regenerated the curve: the transforms restart from the identity and,
  // with `help_points`, the help points are re-placed. 1 when regenerated, else 0.
  int refresh_from_application(int help_points, int option);
  // Re-places the help points of the node's constraints (and of its attached nodes) that are not
  // part of `subdiagram` (every one when null).
  void refresh_help_points(ZRV2_subdiagram* subdiagram);
  // Visits the node (transforms reset to the identity) and, with `with_members`, its split original
  // and attached nodes; a node is skipped only while it is being visited further up the chain.
  void visit_with_members(ZRV2_flag& flag, int with_members);
  // The renormalise constraint that ties the node into its non-rigid set; null when none.
  ZRV2_d_node* renormalise_tie_in_set();
  // 1 when every active link is CONCENTRIC (or, with `single_link`, when there is exactly one).
  int only_concentric_constraints(int single_link);
  // 1 when the profile-loop element node moves freely with its loop neighbours, else 0.
  int is_free_loop_element();
  // Lines of circular patterns kept in step with the pattern centre; 1 when the line moved.
  int settle_pattern_line();
  int slide_line_to_pattern_centre();
  int slide_line_to_pattern_distance();
  int keep_pattern_line_offset();
  int align_line_to_pattern_point();
  // The marked CIRCULAR_PATTERN node of one of the line's active PATTERN constraints; null when none.
  ZRV2_g_node* circular_pattern_of();
  // As circular_pattern_of, and the pattern's stored centre lies on the line.
  ZRV2_g_node* circular_pattern_centre_of();
  // Every non-angular constraint is not PARAMETER_VALUE and has as many equations as its star state.
  int has_only_star_positional_constraints();
  // Internal status 6-9, 11 or 12: the node is settled or already known inconsistent.
  int is_settled_or_inconsistent() const;
  // ---- end closed-form resolution (compute) ----

  // ---- closed-form resolution (codes) ----
  // Solution codes of this node (a free circle) by its governing links; -1 when not supported.
  int solution_code_circle_two_links(ZRV2_h_node* link1, ZRV2_h_node* link2, class ZRV2_star_set_base* star_set,
                                     int* code_valid);
  int solution_code_circle_midstar_centre(ZRV2_h_node* link1, ZRV2_h_node* link2, int* code_valid);
  int solution_code_circle_midstar_end(ZRV2_h_node* link1, ZRV2_h_node* link2, int* code_valid);
  int solution_code_circle_three_links(ZRV2_h_node* link1, ZRV2_h_node* link2, ZRV2_h_node* link3,
                                       class ZRV2_star_set_base* star_set, int curve_flag, int* code_valid);
  int solution_code_three_with_midstar_centre(ZRV2_h_node* link1, ZRV2_h_node* link2, ZRV2_h_node* link3,
                                              int* code_valid);
  int solution_code_three_with_midstar_end(ZRV2_h_node* link1, ZRV2_h_node* link2, ZRV2_h_node* link3, int translating,
                                           int* code_valid);
  // `bound` carries the constraint bound to a PARAMETER_VALUE help point; code, 0 or -1.
  int solution_code_with_parameter_value(ZRV2_h_node* bound, ZRV2_h_node* other, int* code_valid);
  // ---- end closed-form resolution (codes) ----

  // ---- closed-form resolution (dispatch) ----
  // The index-th interpolation condition of a spline node; null for other nodes and out of range.
  virtual class ZRV2_ic_node* interp_condition_2(int index);
  // A variable node takes the value; nothing for other kinds.
  void set_variable_value(double value);
  // Moves G (a geometry of this node's kind) onto the place its fixed coincident neighbours imply;
  // 1 when placed, with the neighbours used in p1, p2 (which start null).
  int place_on_coincident_fixed(ZRV2_geometry* g, ZRV2_g_node** p1, ZRV2_g_node** p2);
  // 1 when the node serves more than one constraint (not exactly one open constraint) or has
  // curve-function nodes.
  int is_shared_condition_node();
  // ---- end closed-form resolution (dispatch) ----

  // ---- closed-form resolution (pattern) ----
  // ---- end closed-form resolution (pattern) ----

  // ---- closed-form resolution (config) ----
  // ---- end closed-form resolution (config) ----

  // ---- closed-form resolution (support) ----
  // Support record (resolve/support_record.cpp): the drag type (7 without a record) and the flag
  // that lets the angular configuration take method 1 directly (1 without a record).
  int support_drag_type() const;
  int support_flag() const;
  // Collectors and class mappings of the star and support methods (resolve/star_classification.cpp).
  // Links of this node and of its mirror partner that a method-6 node depends on; the SYMMETRY
  // constraint (the last one when there are several) goes to *symmetry (may be null).
  void collect_star_pair_links(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_d_node** symmetry, int include_equal_radius);
  // Plain constraints of every node reached through mirror stars, and for each star crossed the link
  // by which it was first reached. Either stack may be null.
  void collect_star_neighbourhood(ZRV2_stack<ZRV2_h_node>* plain, ZRV2_stack<ZRV2_h_node>* stars, int relation_bit,
                                  int end_class_index);
  // On an axis node: the class of the mirror image of class `value` (location or direction); 0 none.
  std::int32_t mirrored_location_class(std::int32_t value);
  std::int32_t mirrored_direction_class(std::int32_t value);
  // This node's defining class mirrored about `axis`; 0 none.
  std::int32_t mirrored_defining_class(ZRV2_g_node* axis);
  // 1 when `other` matches this node by class (plain, or as its mirror image about `axis`).
  int mirror_classes_match(ZRV2_g_node* other, ZRV2_g_node* axis, int use_mirror);
  // The defining class carried through every star of `stars` (consumed); 0 when a mapping fails.
  std::int32_t defining_class_through_stars(ZRV2_stack<ZRV2_h_node>& stars);
  // A POINT that is fixed or frozen, or tied by identity links to such a point.
  int is_anchored_point(ZRV2_h_node* ignored);
  // The group reached over constraints with flag bit 8, not through fixed public nodes.
  void collect_linked_group(ZRV2_flag& flag, ZRV2_stack<ZRV2_g_node>& stack);
  // Queue level of a method-6 (star) node and of a method-7 or 8 (support) node: 0, 1, 2 or -1.
  int star_resolution_level();
  int support_resolution_level();
  // Level-1 weights of the same nodes.
  double star_method_weight();
  double support_method_weight();
  // The arm separation through the star supports of the neighbourhood; 1 with *weight written.
  int support_arm_separation(int point_like, int support_relation, double* weight);
  // Method selection and resolution (resolve/star_methods.cpp).
  // 6 star, 7 symmetry support, 0 none; *out (when given) receives the node to resolve first.
  int find_star_or_support_method(ZRV2_g_node** out, int look_ahead);
  // 6 when this node can be placed as one half of a mirror pair, else 0.
  int star_method_applies();
  // 7 (with support_relation stored) when a symmetry support places this node, else 0.
  int symmetry_support_method();
  // Marks the free class of relation `relation` around this node with `flag`; 0 on an anchored,
  // curve-function or set-member node of the class.
  int mark_free_relation_class(ZRV2_flag& flag, int relation, ZRV2_d_node* skipped);
  // 1 when a walk over help-parameter constraints leaves the class marked with `set_flag`.
  int reaches_past_set_by_help_parameters(ZRV2_flag& set_flag);
  int help_parameter_walk(ZRV2_flag& set_flag, ZRV2_flag& walk_flag, int clearing);
  // Builds and resolves the compound node of method 6 / methods 7 and 8; 1 on success.
  int resolve_as_symmetric_pair(ZRV2_node_list* list, ZRV2_node_list* result);
  int resolve_as_support_set(ZRV2_node_list* list, ZRV2_node_list* result, ZRV2_node_list* second);
  // Node-kind services these methods ask (nodes/geometry/star_services.cpp): a LINE sharing the
  // direction class of a linear pattern node, or a point or circle sharing the location class of a
  // circular pattern node; and whether a constraint path leads to `other` (*length its steps).
  int lies_on_pattern_axis(ZRV2_g_node* pattern);
  int find_constraint_path(ZRV2_g_node* other, int* length);
  // ---- end closed-form resolution (support) ----

  // Destroys the end-link list (which must hold no links by now) and nulls end_links.
  void discard_end_links() {
    if (end_links == nullptr) return;
    ZRV2_h_node_list* const list = end_links;
    end_links = nullptr;
    list->~ZRV2_h_node_list();
  }

  // ---- Fields, in declaration order ----
  std::int32_t solution_choice = 0;  // mirror solution taken by the closed-form resolution (1 or 2)
  std::int32_t freedom_count = 0;    // freedoms of the kind; negative: not counted
  // The fields nearly every pass over the nodes reads come next, in 32 bytes from 128 bytes in (after
  // the fields above): a walk over a long model reads one cache line of them per node, or two, where
  // it read three spread over the node (besides the first, with the list links and the marks).
  ZRV2_geometry_base* geometry = nullptr;   // owned; kind and serial number live in it
  ZRV2_h_node_list* end_links = nullptr;    // the list in end_link_storage while it stands; else null
  std::int32_t fixity = kFixityFree;        // 0 fixed, 1 frozen, 2 free
  std::int32_t identity_class = 0;          // 0 none; -1 for internal kinds that never share an identity
  std::uint32_t flags = 0;                  // bit 0 modified; bit 15 counted; bit 19 survives resets
  std::int32_t direction_class = 0;         // negated: perpendicular to that class
  // ---- end of the fields every pass reads ----
  // The end-link list itself, held in the node beside the fields above: every end lookup goes from a
  // link to its list's owner and on to these fields, so a walk reads them together instead of
  // through an allocation of its own placed wherever the heap had room. Made in place by
  // initialise_common, destroyed by discard_end_links (end_links is null outside that span, and
  // says whether the storage holds a list).
  alignas(ZRV2_h_node_list) unsigned char end_link_storage[sizeof(ZRV2_h_node_list)];
  std::int32_t location_class = 0;
  std::int32_t radius_class = 0;
  std::int32_t minor_radius_class = 0;          // for lines: lines at a fixed offset from each other
  std::int32_t turn_class = 0;                  // two low bits count quarter turns
  ZRV2_hr_node_list* r_links = nullptr;         // owned; made on first use
  ZRV2_p_node_list* help_points = nullptr;      // owned
  ZRV2_offset_ref_list* offset_refs = nullptr;  // owned
  ZRV2_copy_ref_list* copy_refs = nullptr;      // owned
  // Offset-family requeue (resolve/offset_family_requeue.h): on a family's root, its memo (owned);
  // on a member, its slot in the root's memo while the member is parked there, else -1.
  ZRV2_offset_family_memo* offset_family_memo = nullptr;
  std::int32_t offset_family_slot = -1;
  std::int32_t change_states[4] = {2, 2, 2, 2};  // per transform record; 2 unchanged
  ZRV2_g_node** linked_nodes = nullptr;          // owned, null-terminated
  zrv2_pointer_set* dependencies = nullptr;      // owned; made on first use
  ZRV2_g_node** unresolved_members = nullptr;    // owned, null-terminated
  double cached_method_weight = 0.0;
  std::int32_t weight_valid = 0;
  double weight_2 = 0.0;
  std::int32_t level = -1;
  std::int32_t level_2 = -1;
  void* resolution_scratch = nullptr;
  std::int32_t resolution_method = 0;
  std::int32_t resolution_argument = 0;
  void* resolution_data = nullptr;
  ZRV2_g_node* resolving_owner = nullptr;  // not owned
  std::int32_t resolve_index = -1;
  std::int32_t change_persistence = 2;  // 0 until re-evaluation, 1 until evaluation, 2 none
  std::int32_t orientation = 0;
  ZRV2_g_node_support_record* support = nullptr;        // owned; made on demand (resolve/support_record.h)
  ZRV2_int_geometry_base* internal_geometry = nullptr;  // owned
  ZRV2_cf_node_list* cf_links = nullptr;                // owned
  zrv2_node_array* partition_copies = nullptr;          // owned
  ZRV2_g_node** clones = nullptr;                       // owned
  void* duplicate_graph = nullptr;                      // owned
  double* extra_array = nullptr;                        // owned; freed by the destructor
  // Bits of `flags` (declared with the fields every pass reads) shared by the node's own services
  // (other modules name the bits they reuse).
  static constexpr std::uint32_t kModifiedFlag = 0x1u;             // mark_modified
  static constexpr std::uint32_t kIncrementalMark = 0x8u;          // reused by the last incremental evaluation
  static constexpr std::uint32_t kSpecialGeometryFlag = 0x10u;     // special geometry for the subdiagram
  static constexpr std::uint32_t kKeepConstraintOrder = 0x80000u;  // constraints not re-sorted; survives resets
  void* extra_pointer = nullptr;                                   // not owned
  // The context's link generation at which a centre-point walk found no point reachable from this
  // node over all links, and over active links (find_centre_point); 0 never.
  std::uint64_t no_centre_point_at = 0;
  std::uint64_t no_active_centre_point_at = 0;
  // The cluster refusal test's record (resolve/rigid_cluster.cpp): the node's only active end link
  // of a kind that ends the test (null: none), taken at the context's link generation
  // refusal_link_at (0: no record) with zrv2_node_removal_count() at refusal_removals.
  ZRV2_h_node* refusal_link = nullptr;
  std::uint64_t refusal_link_at = 0;
  std::uint64_t refusal_removals = 0;
  void* foa_data = nullptr;        // freedom-analysis record (ZRV2_foa_data); owned by the processor
  std::int32_t public_status = 0;  // G_*
  std::int32_t public_status_saved_1 = 0;
  std::int32_t public_status_saved_2 = 0;
  std::int32_t underdefined_flags = -1;  // -1 not analysed
  std::int32_t underdefined_flags_saved_1 = -1;
  std::int32_t underdefined_flags_saved_2 = -1;
  // Written by each move's record step: the last solve left the node WELL_DEF and no edit since
  // can have freed it, so a relaxation drag may place it in closed form (evaluate/system_moves.cpp).
  bool had_no_freedom = false;
  // Written by the same step: the definedness that solve found (WELL_DEF or UNDER_DEF with its
  // under-defined flags; 0 when not known). A move that holds its moved points gives it back to the
  // node, since the hold pins what the constraints leave free.
  std::int32_t known_definedness = 0;
  std::int32_t known_underdefined_flags = -1;
  zrv2_value_state* value_state = nullptr;  // owned
  // ---- soft references ----
  // Index of the node in the node list of the last evaluation-type call that named it, or -1.
  std::int32_t given_index = -1;
  // Whether the node keeps curve-function links (it is a variable of equations or driven by one).
  bool has_curve_function_list() const;  // evaluate/soft_references.cpp
  // ---- end soft references ----

  // ---- node kinds (offset) ----
  // (nodes/geometry/offset_family.cpp) The offset nodes built directly on this node.
  // Appends a reference to `offset_node`, making the list (owner this node) on first use.
  void add_offset_reference(ZRV2_g_node* offset_node);
  // Erases the reference to `offset_node`; nothing when absent.
  void remove_offset_reference(ZRV2_g_node* offset_node);
  // Distinct nodes, at least one an offset node, with one offset root.
  static bool same_offset_root(ZRV2_g_node* a, ZRV2_g_node* b);
  // A DISTANCE constraint on the offset root's active links reaches a node of `other`'s family.
  bool root_has_distance_to_family(ZRV2_g_node* other);
  // ZRV_HALF_SPACE_RIGHT 2 when a's offset distance is smaller than b's, else ZRV_HALF_SPACE_LEFT 1.
  static int offset_half_space(ZRV2_g_node* a, ZRV2_g_node* b);
  // Pushes the derived offset nodes (and, with `include_copies`, the copy nodes) recursively, then
  // the node itself, which thus ends on top; a RESOLVED offset node only with `include_resolved`.
  void collect_derived_nodes(ZRV2_stack<ZRV2_g_node>& stack, int include_resolved, int include_copies);
  // Offset nodes: re-bases the node on `new_base` (or refreshes its offset data when its base is an
  // offset); nothing in the base.
  virtual void update_offset_base(ZRV2_g_node* /*new_base*/) {}
  // (nodes/geometry/copy_g_node.cpp) The copy nodes made of this node.
  void add_copy_reference(ZRV2_g_node* copy_node);
  void remove_copy_reference(ZRV2_g_node* copy_node);
  // Split variants: the merge moves this split copy's links onto `target`; nothing in the base.
  virtual void finish_split(ZRV2_g_node* /*target*/) {}
  // Split variants: the node this split copy stands for becomes `node`; nothing in the base.
  virtual void set_split_index(ZRV2_g_node* /*node*/) {}
  // (nodes/geometry/int_geometry.cpp) Auxiliary internal nodes derived from this node, made in
  // `list` at `level_` with their recompute rule; each answers the new node.
  ZRV2_g_node* make_concentric_point(int level_, ZRV2_node_list* list);
  ZRV2_g_node* make_pp_line(ZRV2_g_node* other, int level_, ZRV2_node_list* list);
  ZRV2_g_node* make_spline_parameter_point(double parameter, int level_, ZRV2_node_list* list);
  ZRV2_g_node* make_symmetry_axis(ZRV2_g_node* other, int level_, ZRV2_node_list* list);
  // ---- end node kinds (offset) ----

  // ---- node kinds (conic) ----
  // An internal COINCIDENT constraint in `list` between the curve and the point with a help point on
  // the curve at `parameter`, reset for the evaluation and its help point placed; null when refused.
  ZRV2_d_node* add_help_point_coincidence(ZRV2_g_node* curve, ZRV2_g_node* point, double parameter,
                                          ZRV2_node_list* list);
  // ---- end node kinds (conic) ----

  // ---- node kinds (groups) ----
  // (nodes/geometry/group_node_services.cpp)
  // The equality-group notices of the node's constraints: 163 takes the group leaders off (the
  // virtual slot notify_equal_groups_1), 164 puts them back (notify_equal_groups_2).
  void notify_constraints_163() { notify_equal_groups_1(); }
  void notify_constraints_164() { notify_equal_groups_2(); }
  // set_not_consistent_status of this node and of `second` (may be null), then a NOT_CONSISTENT
  // search from each, with `code`.
  void mark_pair_not_consistent(ZRV2_g_node* second, int code);
  // Chain list: the null-terminated array of the CHAIN nodes this node belongs to (owned). Adding a
  // chain already listed does nothing; removing one not listed does nothing.
  void add_chain(ZRV2_g_node* chain);
  void remove_chain(ZRV2_g_node* chain);
  int chain_count() const;
  void free_chain_list();
  ZRV2_g_node** chain_list = nullptr;  // owned, null-terminated; freed by free_chain_list
  // Flag word bits of chain members: a chain end, a node of an inner member's identity cluster.
  static constexpr std::uint32_t kChainEndMemberFlag = 0x2000;
  static constexpr std::uint32_t kChainInnerClusterFlag = 0x4000;
  // Chain-end tests of the chain node's resolution (this node an end, `other` the opposite end).
  int is_free_chain_end(ZRV2_g_node* other);
  // 1 or 2: the side of the unique coincident line partner shared with `other`; 0 without one.
  int chain_end_side(ZRV2_g_node* other);
  // Equations of the node's active constraints whose partner is not `except`.
  int count_equations_except(ZRV2_g_node* except);
  // The partner of the first active COINCIDENT constraint that is a LINE; null when none.
  ZRV2_g_node* first_line_partner();
  // 1 when a partner of an active constraint, other than `except`, has resolution method 4.
  int has_method4_partner(ZRV2_g_node* except);
  // 1 when the node, or a POINT partner across a DISTANCE constraint without variable link, belongs
  // to another unresolved chain of higher level than `chain`.
  int in_pending_higher_chain(ZRV2_g_node* chain);
  // mark_modified on this node and on every partner it drives (this node's end link active, the far
  // one inactive), one step.
  void mark_modified_downstream();
  // ---- end node kinds (groups) ----

  // ---- node kinds (star) ----
  // Flag-word bit of a node resolved directly (a star whose spoke was consumed).
  static constexpr std::uint32_t kResolvedDirectly = 0x8000u;
  // Status RESOLVED, the system's resolved list, the next resolve order number, kResolvedDirectly.
  void resolve_directly();
  // Not to be pre-resolved: an internal kind, fixed, frozen, a support mode, r_nodes, a set member,
  // value state 2, or curve-function links.
  int is_pre_resolve_excluded();
  // Marked with the star-end flag, a POINT, LINE or CIRCLE, and not excluded.
  int is_pre_resolve_candidate(ZRV2_flag& star_ends);
  // Whether this node and b hold relation `kind` (CONCENTRIC, PARALLEL, PERPENDICULAR, COINCIDENT,
  // TANGENT) by their fixed representatives or their classes; a constraint found goes to *found.
  int holds_relation(ZRV2_g_node* b, int kind, ZRV2_d_node** found);
  // ---- end node kinds (star) ----

  // ---- node kinds (queries) ----
  // Relation enquiries (nodes/relation_enquiries.cpp): count_dependencies with a fresh walk flag and
  // stack of its own; every mark is cleared before it returns.
  int count_dependencies_flagged(int capacity, ZRV2_g_node** nodes, int* handles);
  // Pattern paths (nodes/geometry/pattern_paths.cpp). A path to `target` along identity links and the
  // PATTERN spokes of `owner` (with `include_all` also inactive links and PATTERNED constraints);
  // *step gets the sum of the spokes' pattern multipliers; the path's nodes (target first) and stars
  // go on the output stacks when given. Gives up (false) when the recursion budget runs out.
  int find_constraint_path(ZRV2_g_node* target, ZRV2_g_node* owner, int* step, ZRV2_stack<ZRV2_g_node>* nodes_out,
                           ZRV2_stack<ZRV2_g_node>* stars_out, int include_all);
  // The instances reached from this node through identity links and PATTERN spokes (of `pattern`, or
  // with none given of the pattern kinds of `kind_mask`: 1 linear, 2 circular), marked with `flag`
  // and pushed; with a pattern the instance index goes into each node's order word.
  void collect_pattern_instances(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_g_node* pattern, ZRV2_flag& flag, int kind_mask,
                                 int index, ZRV2_d_node* arriving);
  // A path to `target` through a circular pattern with a known instance count: the step and the
  // instance count go out.
  int find_circular_pattern_path(ZRV2_g_node* target, int* step, int* instance_count);
  // Through a pattern owner: find_constraint_path; through an equal relative transform: -1 or +1 by
  // the end of its star at which `other`'s class stands.
  int transform_step_to(ZRV2_g_node* other, ZRV2_g_node* owner, int* step, int include_all);
  // The reference instance under a pattern owner (null for any other owner).
  ZRV2_g_node* pattern_reference_node(ZRV2_g_node* owner, double mode);
  // lies_on_pattern_axis through a pattern owner; false for any other owner.
  int lies_on_transform_axis(ZRV2_g_node* owner);
  // Symmetry queries (nodes/constraints/symmetry_queries.cpp). The node coincides with the target's
  // identity class by its kind's test (lines by direction classes, points and circles through
  // COINCIDENT and concentric links, all links with `all_links`); the COINCIDENT found to *out.
  int is_coincident_with(ZRV2_g_node* target, int all_links, ZRV2_d_node** out);
  // The active SYMMETRY spoke of this node (or of its identity cluster, never through `excluded`)
  // whose partner and axis lie in the classes of `partner` and `axis`; null when the node itself is
  // in one of those classes or none exists.
  ZRV2_d_node* find_symmetry_constraint(ZRV2_g_node* partner, ZRV2_g_node* axis, ZRV2_d_node* excluded);
  // ---- end node kinds (queries) ----

  // ---- node kinds (equality) ----
  // ---- end node kinds (equality) ----

  // ---- node kinds (eqparam) ----
  // (nodes/constraints/equal_parameter_joins.cpp)
  // Ties help parameters `p` and `q` into one equal-parameter group: attached, merged, or a new group
  // in `groups` numbered by `group_counter` (advanced by one) with a new identity class; new members
  // in `members`. 1 when tied, 0 for missing arguments.
  int join_equal_parameters(class ZRV2_p_node* p, class ZRV2_p_node* q, std::int32_t* group_counter,
                            ZRV2_node_list* groups, ZRV2_node_list* members);
  // How this point relates to `x`: an active COINCIDENT into x's identity class (or an inactive one
  // under a DEPENDENCE from that class), else a relation through symmetry stars (code 1 or 2 when x
  // is a LINE). Outputs optional. True when related.
  bool find_point_relation(ZRV2_g_node* x, ZRV2_d_node** out_coincidence, ZRV2_d_node** out_symmetry, int* out_code);
  // ---- end node kinds (eqparam) ----

  // ---- node kinds (terms) ----
  // Adds the node to an equation as terms: a variable as one cf term with the handle, a geometry of
  // kind 0-6 as one gcf term per freedom (last component first). 0 when refused.
  int add_to_equation(class ZRV2_e_node* equation, void* term_handle);
  // ---- end node kinds (terms) ----

  // ---- pattern nodes ----
  // (sets/pattern_node.cpp, sets/pattern_count.cpp, sets/constraint_side_tests.cpp)
  // Values that follow from the current positions (a pattern's value); nothing in the base.
  virtual void refresh_derived_values() {}
  // The rotation sense of the node's pattern geometry; 1 for every other geometry (and none).
  int geometry_pattern_sense();
  // The node geometry's transformed pattern value; 0 without a geometry.
  double current_pattern_value();
  // Depth-first search for a closed chain of `pattern`'s PATTERN relations from this geometry back to
  // the equivalence class of `start`, multipliers summed into `t`, arriving through `incoming`: the
  // chain length, or -1. Reached geometries carry `done` and go on `visited`; a closed chain pushes
  // its spokes and instances (null inside multi-step relations) so that the top is the start.
  int find_pattern_cycle(ZRV2_g_node* start, ZRV2_g_node* pattern, ZRV2_stack<ZRV2_g_node>& instances,
                         ZRV2_stack<ZRV2_d_node>& spokes, ZRV2_flag& done, ZRV2_stack<ZRV2_g_node>& visited, int t,
                         ZRV2_d_node* incoming);
  // An active PARALLEL or PERPENDICULAR on this line, or on a node reached through identity-flagged
  // constraints.
  int has_direction_constraint();
  // A LINE this node is COINCIDENT with and that `other` is coincident with through its class.
  ZRV2_g_node* common_coincident_line(ZRV2_g_node* other);
  // Marks with `mark` (and pushes) the geometries joined to this one by COINCIDENT constraints,
  // directly or through COINCIDENT and identity-flagged ones; geometries carrying `done` stop it.
  void mark_coincident_cluster(ZRV2_flag& mark, ZRV2_flag& done, ZRV2_stack<ZRV2_g_node>& marked);
  // The PATTERN links of the node's identity cluster whose other end lies in another class.
  void collect_pattern_links(ZRV2_stack<ZRV2_h_node>& stack);
  // The half-space codes a (side of x the other must lie on) and b (the converse) hold between the
  // current positions of x and y; codes 0 always hold.
  static bool half_spaces_hold_between(ZRV2_g_node* x, ZRV2_g_node* y, int a, int b);
  // ---- end pattern nodes ----

  // ---- two-dimensional patterns ----
  // Pushes the end links (in list order) that `query` accepts, as collect_constraints_of_kind does.
  void collect_constraints_by_query(class ZRV2_h_node_query& query, ZRV2_stack<ZRV2_h_node>& stack);
  // Moves the active PATT2D_INT spoke links behind every other active link, keeping both orders.
  void order_patt2d_spokes_last();
  // ---- end two-dimensional patterns ----

  // ---- symmetric and patterned resolved sets ----
  // Compound resolving nodes switch the end links of the constraints they consumed (their stars'
  // spokes and their members); nothing for any other node.
  virtual void deactivate_constraint_ends() {}
  virtual void activate_constraint_ends() {}
  // ---- end symmetric and patterned resolved sets ----

  // ---- spline nodes ----
  // Spline nodes: the index-th interpolation condition (by_type: in the by-type order when kept);
  // null for other nodes and out of range. The _2 form is the same for the node itself.
  virtual class ZRV2_ic_node* get_interp_condition(int /*index*/, int /*by_type*/) { return nullptr; }
  virtual class ZRV2_ic_node* get_interp_condition_2(int index, int by_type) {
    return get_interp_condition(index, by_type);
  }
  // Spline nodes: 1 with *index for the first condition whose effective g_node is the POINT `node`.
  virtual int interp_condition_index(ZRV2_g_node* /*node*/, int* /*index*/) { return 0; }
  // Spline nodes: dependence INTERP; solving mode LOCAL.
  virtual int is_interpolated_spline() { return 0; }
  virtual int is_local_solving_spline() { return 0; }
  // ---- end spline nodes ----

  // ---- freedom enquiries (between the solved and the comparison state) ----
  // A LINE or ELLIPSE that turned: the support point that keeps its distance to it and stays in
  // place under its motion (of several, the one whose distance changed least).
  bool find_rotation_centre(ZRV2_g_node* const* supports, int count, struct ZRV2_vector_2d& centre);
  // A LINE that keeps touching a curve support at a constraint's help point.
  bool rolls_on_curve(ZRV2_g_node* const* supports, int count);
  // A point-like node that keeps its distance to a support point: it moves on a circle about it.
  bool find_circular_path_centre(ZRV2_g_node* const* supports, int count, struct ZRV2_vector_2d& centre);
  // A point-like node touching a curve support moves along the curve's tangent (on the curve) or
  // along the normal of its offset from the contact, oriented like the tangent.
  bool find_instantaneous_direction(ZRV2_g_node* const* supports, int count, struct ZRV2_vector_2d& direction);
  // A point-like node in contact with a help point of curve support `curve`: the contact's parameter.
  bool find_contact_parameter(ZRV2_g_node* curve, double& parameter);
  // The reference point of a point-like node, and the reference point and unit direction of a
  // LINE or ELLIPSE, in one phase (the phase switch is scoped). False for other kinds.
  bool reference_point_in_phase(int phase, struct ZRV2_vector_2d& point);
  bool reference_frame_in_phase(int phase, struct ZRV2_vector_2d& point, struct ZRV2_vector_2d& direction);
  // ---- end freedom enquiries ----

 protected:
  // Steps 2-8 of the common initialiser; the geometry is already in place.
  void initialise_common();
  // The geometry that the main constructor makes or takes for the flags.
  ZRV2_geometry_base* make_geometry(void* source, int kind, int given, int copy, int copy_curve);
  // Releases what this node owns (used by a failed construction).
  void release_owned();
};

// Every constraint of the node's identity cluster that is not an identity link (active links).
void zrv2_collect_cluster_constraints(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& stack, ZRV2_v_node* excluded = nullptr);
// As collect_constraints_of_kind, pushing the constraints whose relation bits carry bit `relation`
// (0 to 31; any other index pushes nothing).
void zrv2_collect_constraints_with_relation(ZRV2_stack<ZRV2_h_node>& stack, ZRV2_g_node* g, int relation);
// Constraints of the kind over all links of the cluster, inactive constraints skipped.
void zrv2_collect_active_constraints_of_kind(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& stack,
                                             ZRV2_v_node* excluded = nullptr);
// 1 when one of the curve's TANGENT links (collected when `tangents` is null) leads to a far node of
// g's positive identity class; the first such link in stack order goes to `out` when given.
int zrv2_find_tangent_in_class(ZRV2_g_node* curve, ZRV2_g_node* g, ZRV2_h_node** out,
                               ZRV2_stack<ZRV2_h_node>* tangents);
// The node's cluster over every identity link, whatever its state.
void zrv2_collect_identity_cluster_all(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack);
// For each DEPENDENCE or SIMPLE_DEPENDENCE link (all links or the active ones) the second end, when
// not g and not marked, is marked, noted and pushed; at a PARAMETRIC second end the step repeats
// there over its active links.
void zrv2_collect_dependence_step(ZRV2_g_node* g, ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark, int all_links);

// ---- Geometry node enquiries: free functions ----
// The first constraint on an active end link of a node of a's neighbourhood whose partner lies in
// b's neighbourhood (with `through_r_nodes` also a radius node of b's neighbourhood whose radius
// freedom lies in a's); null when none. Every mark is cleared.
ZRV2_v_node* zrv2_find_shared_constraint_partner(ZRV2_g_node* a, ZRV2_g_node* b, int through_r_nodes);
// A LINE partner of a's COINCIDENT constraints whose identity class holds a partner of b's; the two
// constraints go to out_a and out_b (either may be null). Null when none.
ZRV2_g_node* zrv2_common_coincident_line(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node** out_a, ZRV2_d_node** out_b);
// Small constraint tests of the enquiries.
bool zrv2_is_constraint_kind(const ZRV2_d_node* d, int constraint_kind);
bool zrv2_has_relation_bit(const ZRV2_d_node* d, int relation);
bool zrv2_is_active_link(const ZRV2_h_node* link);
// A PARALLEL whose ends (or their base nodes) share one positive identity class.
bool zrv2_is_parallel_in_one_class(ZRV2_d_node* d);
bool zrv2_in_equal_group(ZRV2_d_node* d);

// Iterates a geometry-node list, descending one level into the members of each set it meets.
class ZRV2_g_node_list_iterator {
 public:
  explicit ZRV2_g_node_list_iterator(ZRV2_node_list* list_) : list(list_) {}
  // The list head (null for an empty list).
  ZRV2_g_node* start();
  // The node after the current one; null once the list wraps to its head.
  ZRV2_g_node* next();

  ZRV2_node_list* list;
  ZRV2_g_node* current = nullptr;
  ZRV2_g_node* current_set = nullptr;  // the set whose members are being visited
};

// The change state of the node's record for the current phase, or of record `index` (0-3; other
// indices answer 2, unchanged).
int zrv2_change_code_for_mode(ZRV2_g_node* node);
int zrv2_change_state_at(ZRV2_g_node* node, int index);

// The typed lists' walks cast their members to geometry nodes, so they come after the class.
#include "nodes/typed_node_lists.h"

inline ZRV2_idimension_system* ZRV2_g_node::dimension_system() {
  ZRV2_g_node* node = this;
  for (int depth = 0; depth < 64; ++depth) {
    ZRV2_node_list* const list = node->owner_list;
    if (list == nullptr || list->is_g_node_list() == 0) return nullptr;
    const auto* const g_list = static_cast<const ZRV2_g_node_list*>(list);
    if (g_list->is_set_member_list() == 0) return g_list->system_owner();
    ZRV2_g_node* const set = static_cast<const ZRV2_set_g_node_list*>(g_list)->owner;
    if (set == nullptr || set == node) return nullptr;
    node = set;
  }
  return nullptr;
}
