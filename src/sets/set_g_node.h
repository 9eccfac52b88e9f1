#pragma once
// The rigid set node (kind SET 9) and the common base of every set class: a geometry node whose
// members move together as one rigid body (two translations and a rotation, no size). Most geometry
// operations of the set run the node's own step and the same step on every member, so members follow
// the set. The set owns its member list, the registration array and the passive repository; the
// members themselves are not owned and return to the list that holds the set when it is erased.
// ZRV2_g_node is a virtual base, so that the set classes share one geometry-node part.

#include <cstdint>

#include "foundation/values/vector_2d.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "numeric/derivative_context.h"
#include "sets/set_freedoms.h"

class ZRV2_passive_in_set_repository;
class ZRV2_cyclic_counter;
class ZRV2_subdiagram;
class ZRV2_dof_record;

class ZRV2_set_g_node : public virtual ZRV2_g_node {
 public:
  // Bare form: the geometry-node part is built only with `build_node` (derived set classes that
  // build it themselves pass 0).
  ZRV2_set_g_node(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context, int build_node = 0);
  // Full form: a kind-SET node on `geometry` in `list`; `geometry_option` 0 for a set of the
  // application (the geometry is its pointer), 1 for an internal set (a kit geometry, no pointer).
  ZRV2_set_g_node(void* geometry, ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                  ZRV2_manager_globals* context, int geometry_option);
  // Frees what erase has not released yet (a set deleted without erase).
  ~ZRV2_set_g_node() override;

  // The set's freedoms after an evaluation, as one rigid motion between the solved and the
  // comparison state (whether it turns, about which centre, along which direction it slides),
  // written into `record`; the record stays as initialised when nothing explains the motion.
  void describe_freedoms(ZRV2_dof_record& record);

  // ---- own virtual operations ----
  // A constraint between two members fixes the set's size; false for the rigid set.
  virtual bool fixes_scale(ZRV2_d_node* constraint);
  // The set takes a constraint between two of its members as its own; false for the rigid set.
  virtual bool accepts_member_constraint(ZRV2_d_node* constraint);

  // ---- ZRV2_node / ZRV2_s_node ----
  // Members' registrations released, members back into the list holding the set, then the base.
  void erase() override;
  ZRV2_node_list* member_list() override { return members; }
  int visit_connected(ZRV2_all_connected_search* strategy, ZRV2_ap_node* via) override;

  // ---- ZRV2_g_node ----
  void release_working_data() override;
  void set_split_flag() override {}
  void set_reset_flag(int value, int reset_constraints, int reset_sets = 0) override;
  // The per-mode level of the current evaluation mode := `level` on every member that is of internal
  // kind or not fixed, then on the set.
  void lower_evaluation_level(int level);
  bool is_fixed() override;
  int freedom_split(int* open_freedoms) override;
  int is_fixed_or_frozen() override;
  void set_members_status(int status) override;
  void update_after_solve(int final_flag) override;
  void transform_to(const ZRV2_transform_2d& transform, int type) override;
  int set_evaluation_level(int level, int budget) override;
  void add_attached_node(ZRV2_g_node* node) override;
  void remove_attached_node(ZRV2_g_node* node) override;
  int count_dependencies(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, int capacity, ZRV2_g_node** nodes,
                         int* handles) override;
  void mark_connected_nodes(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack) override;
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  void on_resolved(int order_number) override;
  int resolve(ZRV2_node_list* target = nullptr, ZRV2_node_list* queue = nullptr,
              ZRV2_node_list* constraints = nullptr) override;
  void update_neighbours(ZRV2_node_list* queue = nullptr) override;
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  void mark_dimensions_resolved() override;
  using ZRV2_g_node::evaluate_constraints;
  int evaluate_constraints() override;
  int evaluate_constraints(evaluate_record& record) override;
  void mark_under_defined() override;
  // Recounts the fixed and frozen members (the list preparation's refresh of derived values).
  void refresh_derived_values() override;
  int count_attached_dofs() override;
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) override;
  int prune_between_member_constraints() override;
  void update_set_origin() override;
  ZRV2_g_node* as_set_g_node() override { return this; }
  const ZRV2_g_node* as_set_g_node_const() const override { return this; }
  int check_set_state() override;
  void mark_set_state(int state) override;
  void clear_set_state() override;
  void accumulate_transform(const ZRV2_transform_2d& transform) override;
  void copy_geometry_from(ZRV2_g_node* other) override;
  void reset_current_transform(int keep) override;
  using ZRV2_g_node::jiggle;
  int jiggle(ZRV2_cyclic_counter& counter, double factor) override;
  void apply_increment(const double* increments, int count) override;
  void set_current_transform(const ZRV2_transform_2d& transform) override;
  // `point` becomes the reference point of the set's derivative context, then set_current_transform.
  void set_current_transform_about(const ZRV2_transform_2d& transform, const ZRV2_vector_2d& point);
  // Members that stand for other nodes give those nodes back to the sets holding them.
  virtual void release_stood_for_nodes();
  void pass_status_to_members(int status) override;
  // Undoes the first cut found among the members' internal constraints.
  void undo_internal_split(ZRV2_node_list* queue);
  // A single fixed POINT, LINE or CIRCLE member of a set that is not itself fixed gets a fix node.
  void make_sole_fixed_member_fix_node(ZRV2_node_list* first, ZRV2_node_list* second);
  void set_member_hook_e(ZRV2_node_list* first, ZRV2_node_list* second) override {
    make_sole_fixed_member_fix_node(first, second);
  }
  void set_resolved_directly() override;
  // Members the subdiagram did not cover take RESOLVED (in a SET also their radius nodes).
  void set_resolved_directly(ZRV2_subdiagram* subdiagram, ZRV2_node_list* list);
  void update_control_points() override;
  void* create_foa_data(ZRV2_foa_processor* processor) override;

  // ---- interfaces ----
  // Recounts the fixed and frozen members of public kind and the sole fixed member.
  void count_fixed_members();
  int fixed_member_count() const { return fixed_members; }
  int frozen_member_count() const { return frozen_members; }
  ZRV2_g_node* sole_fixed_member() const { return sole_fixed; }
  ZRV2_passive_in_set_repository* passive_repository() const { return passive; }
  // Mean of the members' reference positions; the origin without members.
  ZRV2_vector_2d average_member_position();
  // Creates and runs the passive repository; kept (true) when the run succeeds, else deleted.
  bool build_passive_repository();
  // Hands the repository's results to the four out-arguments under `flag`, then deletes it: the
  // out-arguments are the identity, class, sum and line-class counters (std::int32_t, all or none).
  void collect_passive_results(ZRV2_flag& flag, void* out_1, void* out_2, void* out_3, void* out_4);
  // Puts the parked members back, numbering them from the counters (all null: no numbering), then
  // deletes the repository; nothing without one.
  void restore_passive_members(std::int32_t* identity_counter, std::int32_t* class_counter, std::int32_t* sum_counter,
                               std::int32_t* line_class_counter, int mode);
  int registered_count() const { return registered_size; }
  int registered_capacity() const { return registered_cap; }
  ZRV2_g_node* registered_at(int i) const { return i >= 0 && i < registered_size ? registered[i] : nullptr; }

  // ---- resolution and cuts ----
  // Runs the cut of the method code (9-14); 0 for any other code.
  int split_by_method(int method, ZRV2_node_list* target, ZRV2_node_list* queue, ZRV2_node_list* constraints);
  int split_at_one_point(int angular, ZRV2_node_list* target, ZRV2_node_list* queue, ZRV2_node_list* constraints);
  int split_at_two_points(int angular, ZRV2_node_list* target, ZRV2_node_list* queue, ZRV2_node_list* constraints);
  int split_at_fixed_point(ZRV2_node_list* target, ZRV2_node_list* queue, ZRV2_node_list* constraints);
  int undo_marker_split(ZRV2_node_list* queue);
  // 13 when the set may be cut at coincident anchors and parallel lines, else 0.
  int fixed_point_split_method();

  // ---- freedoms of members (non-rigid sets; sets/set_fixed_members.cpp) ----
  // Freedoms the fixed members take (configuration 9 for a fixed set of public kind or a fixed member
  // of another kind than POINT, LINE, CIRCLE, FIXED_RADIUS_CIRCLE; 1 without fixed members).
  ZRV2_set_freedom_record fixed_member_freedoms();
  // Freedoms all members take under the rule of `set_kind` with the tolerance.
  ZRV2_set_freedom_record member_freedoms(int set_kind, double tolerance);
  // Classifies the fixed members of public kind (linear resolution); identical later ones leave the
  // set behind fix nodes into `list`. The flag is released at the end.
  void classify_fixed_members(ZRV2_set_member_classes& classes, ZRV2_node_list* list, ZRV2_flag& flag);
  // One scaling constraint in the kit-made list per renormalise constraint on the members' open links.
  void make_scaling_constraints();
  // The context's allow-negative-scaling switch.
  bool allows_negative_scaling();

  // ---- fields, in order ----
  ZRV2_set_g_node_list* members = nullptr;  // owned; the set is its owner
  ZRV2_g_node** registered = nullptr;       // owned; the nodes that registered, no duplicates
  std::int32_t registered_size = 0;
  std::int32_t registered_cap = 0;
  std::int32_t fixed_members = 0;                     // members of public kind with fixity 0
  std::int32_t frozen_members = 0;                    // members of public kind with fixity 1
  ZRV2_g_node* sole_fixed = nullptr;                  // the fixed member when exactly one; not owned
  std::int32_t set_state = 0;                         // 0 no caching, 1 compute and cache, 2 true, 3 false
  ZRV2_passive_in_set_repository* passive = nullptr;  // owned
  // The numerical solve's record of the set: rotation centre and length scale of its increments.
  ZRV2_derivative_context derivative;
  // 1 while set_reset_flag passes the flag to the members: a member that climbs back to its set
  // finds it busy and stops there.
  std::int32_t resetting = 0;
  // The system's resolution counter when a cut of the set was last undone (-1: never). A second undo
  // with nothing resolved since would only restart the same cut: it is refused.
  std::int32_t undo_stamp = -1;

 protected:
  // Creates the member list and zeroes the fields (both constructors).
  void initialise_set_part();
  // Frees the member list and the registration array (members are not touched).
  void release_set_part();
};

// The set node behind a geometry node, or null when it is none.
ZRV2_set_g_node* zrv2_as_set(ZRV2_g_node* node);
// Kinds counted by the member counts and most member walks: all but NUMBER, VECTOR, STAR_NODE,
// CHAIN, NOT_GEOMETRY and HXB_LOOP_HUB_NODE.
bool zrv2_is_public_kind(int kind);

// After a cut, a copied POINT anchor's place among the control points of a spline of the same set
// goes to the anchor's split copy, with the dependence's end link; only in systems with splines.
void zrv2_hand_control_points_to_copy(ZRV2_g_node* point);
// Whether the distance between the reference points of two anchors is already kept by fixed or
// set-held geometry (directly, or through the partners of two SYMMETRY stars about one axis class).
int zrv2_anchor_distance_held(ZRV2_g_node* a, ZRV2_g_node* b);
