#pragma once
// Typed node lists: the lists in which dimension systems and set nodes keep their nodes. On top of
// the bare list they know their owner, answer what kind of list they are, recurse into the member
// lists of set nodes ("deep" walks visit a set right before its members) and apply one node operation
// to every member. None of them owns its members except ZRV2_temp_d_node_list, which erases them.

#include <cstdint>

#include "manager/stack.h"
#include "nodes/heap.h"
#include "nodes/node.h"

class ZRV2_idimension_system;
class ZRV2_flag;
class ZRV2_g_node;
class ZRV2_v_node;
class ZRV2_manager_globals;
struct ZRV2_box_2d;

// List of status nodes.
class ZRV2_s_node_list : public ZRV2_node_list {};

// List of geometry nodes. Walks that call themselves deep also visit the member lists of set nodes.
class ZRV2_g_node_list : public ZRV2_s_node_list {
 public:
  ZRV2_g_node_list() { list_kind |= kGeometryList; }
  // Deep: clears the flag's bit in every member and in every member list below it.
  void clear_flag(const ZRV2_flag* flag) override;
  // identity_class := 0 of every node, deep.
  virtual void clear_marks();
  int is_system_list() const { return (list_kind & kSystemList) != 0 ? 1 : 0; }
  int is_set_member_list() const { return (list_kind & kSetMemberList) != 0 ? 1 : 0; }
  virtual int reserved_query() const { return 0; }
  // Reorders the list by serial number: the largest at the head, the smallest at the tail.
  virtual void sort_by_id();
  // The dimension system owning the list; null for lists outside a system.
  inline ZRV2_idimension_system* system_owner() const;

  // Deep visit: `f(node)` on every member, a set right before its member list, recursively.
  template <class F>
  void for_each_deep(F&& f);
  // Flat visit of the members.
  template <class F>
  void for_each_flat(F&& f);

  // ---- List-wide operations (deep unless said otherwise) ----
  void count_by_kind_all();
  void reset_for_evaluation_all(int argument);
  void save_state_1_all();
  void swap_saved_state_1_all();
  void swap_saved_state_2_all();
  // report_status_change on every node, comparing the first saved copies when `use_first_copy`.
  void report_status_changes(int use_first_copy);
  void apply_transform_records_all(int argument);
  void release_working_data_all();
  void discard_geometry_cache_all();
  void reset_geometry_transforms_all();
  void mark_geometry_unchanged_all();
  void restore_geometry_all_nodes();
  void update_help_points_all();
  void activate_equality_leaders();    // notify_equal_groups_2
  void deactivate_equality_leaders();  // notify_equal_groups_1
  // Status RESOLVED on every node, passed on to its members.
  void set_members_status_all();
  // direction, location, radius and minor-radius classes := 0; with `with_identity` identity too.
  void clear_class_numbers(int with_identity);
  // Clears the class of one constraint kind in every node (flat): CONCENTRIC (2) location,
  // PARALLEL (4) and PERPENDICULAR (5) direction, IDENTICAL (8) identity, EQUAL_RADIUS (12) radius.
  void clear_class_of_kind(int constraint_kind);
  void clear_order_numbers_deep();
  // Sets a flag's bit on every node and lets the flag record it.
  void set_flag_all(ZRV2_flag& flag);
  // change_persistence := 2, except that with `keep` a value of 0 stays 0.
  void reset_change_records(int keep);
  // Folds every node's change code into the running evaluation type (see zrv2_fold_change_code).
  int fold_change_codes(int type);
  void reattach_chain_nodes_all();
  void release_chain_nodes_all();
  // propagate_transform on every node except offset nodes, whose members are not visited either.
  void propagate_transforms();
  // extend_box of every node into `box`; internal nodes are skipped when `skip_internal` is set.
  void set_geometry_data_all(ZRV2_box_2d& box, int skip_internal);
  // Flat.
  void link_variable_constraint_all(ZRV2_v_node* constraint);
  // Suspends, respectively resumes, the evaluation cache of every geometry.
  void suspend_evaluation_caches();
  void resume_evaluation_caches();
  void set_member_hook_b_all();
  void get_geometry_value_1_all();
  void get_geometry_value_2_all();
  void update_copy_all();
  void take_transforms_from_source_all();
  void clear_split_flag_all();
  void update_variable_value_all();
  void set_reset_flag_all(int flag);
  // The current transform of every public-kind geometry is reset (reset_current_transform(0)).
  void restore_geometry_all();
  // node.*field := value for every node.
  void set_field_all(std::int32_t ZRV2_g_node::*field, std::int32_t value);
  // The incremental mark (ZRV2_g_node::kIncrementalMark) of every node, its members and its help points.
  void set_incremental_mark_all();
  // Flat: every node's dependency record lets go of its base node.
  void release_dependency_base_nodes();
  // Every public node with an application handle reports its pattern values: a PATT2D its two
  // values, a LINEAR_PATTERN or CIRCULAR_PATTERN value times sense.
  void output_pattern_values();
  // reload_geometry of every node that is neither an offset nor a copy node and passes `accept`
  // (null accepts every node).
  void reload_from_owner(bool (*accept)(ZRV2_g_node*));
  // Copy nodes reload their geometry from the owner, and so does an offset copy root's geometry.
  void reload_copies_from_owner();
  // Number of nodes whose transform-bias state (get_value_state) is not 1 (neutral); a node without
  // a bias record is neutral.
  int count_unsettled_values();
  // ---- post-solve tidy-up (post; nodes/geometry_node_post_solve.cpp) ----
  // The parametric curves of the list update the geometry that depends on them.
  void update_parametric_dependants(ZRV2_manager_globals* context, int mode);
  // The end of an evaluation's use of the list's nodes (per-call working data).
  void finish_after_evaluation();
  // ---- end post-solve tidy-up ----

  // ---- Class relabelling ----
  // Deep: every node carrying direction class `from` gets `to`, every node carrying -from gets -to.
  // Nothing when from is 0 or equals to.
  void relabel_direction_class(std::int32_t from, std::int32_t to);
  // Flat: every node whose class field equals `from` gets `to`. Nothing when from is 0.
  void relabel_class(std::int32_t ZRV2_g_node::*field, std::int32_t from, std::int32_t to);
  // The geometry of every node not of an internal kind forgets its cached inversion answer (flag
  // bits 2 and 4 of the geometry).
  void clear_geometry_flags_2_4_all();

  // ---- Curves, duplicate graphs and variables ----
  // One spline or conic operation on every SPLINE or CONIC node that is its own original (set nodes
  // pass it to their members); see zrv2_curve_operation.
  void apply_curve_operation(int operation);
  // Every spline or conic node that is not internal and whose original passes zrv2_is_free_curve
  // regenerates its curve data (ZRV2_g_node::regenerate with `help_points` as the mode).
  void regenerate_free_curves(int help_points);
  // Every loop hub and every node whose shape depends on others gets its duplicate copy set anew
  // (zrv2_make_ds_builder); a set-up that fails leaves the node without one.
  void build_duplicate_graphs();
  // Every node (deep) reads its transform bias from its owner (refresh_value_state); then every
  // variable node of this list itself (not of member lists) whose bias state is 0 (prefer to move)
  // hands it to the geometry its driving constraint measures (pass_value_state).
  void evaluate_variables();

  // ---- Implied constraints among fixed geometry (graph/implied_constraints.h, implied_incidences.h) ----
  void relate_identical(ZRV2_node_list* d_list);
  void relate_directions(ZRV2_node_list* d_list, int eligible);
  void relate_centres(ZRV2_node_list* d_list, int eligible);
  void relate_centres_with(ZRV2_g_node_list* targets, ZRV2_g_node_list* done, ZRV2_g_node* set, ZRV2_node_list* d_list,
                           ZRV2_manager_globals* context);
  void relate_radii(ZRV2_node_list* d_list, int eligible);
  void relate_points_on_curves(ZRV2_node_list* d_list, int real, ZRV2_manager_globals* context);
  void relate_tangencies(ZRV2_node_list* d_list, ZRV2_manager_globals* context);
  void relate_set_incidences(ZRV2_node_list* d_list);
  void relate_set_tangencies(ZRV2_node_list* d_list);
  // ---- end implied constraints ----
};

// Deep walk that leaves out the nodes for which `skip` holds, together with their member lists.
template <class Skip, class F>
void zrv2_for_each_deep_unless(ZRV2_g_node_list* list, Skip&& skip, F&& f);

// One of a dimension system's geometry lists.
class ZRV2_ds_g_node_list : public ZRV2_g_node_list {
 public:
  explicit ZRV2_ds_g_node_list(ZRV2_idimension_system* owner_ = nullptr) : owner(owner_) { list_kind |= kSystemList; }
  void transfer_all(ZRV2_node_list* target) override;
  // reload_from_owner for a system's list: besides reloading, each representative that has
  // partition copies is collected once: marked with `seen` and pushed on `representatives`. A node
  // whose representative was collected already (by this or an earlier list of the same pass) is not
  // reloaded again, so a node shared by several partitions reloads once.
  void reload_from_owner(bool (*accept)(ZRV2_g_node*), ZRV2_flag& seen, ZRV2_stack<ZRV2_g_node>& representatives);
  using ZRV2_g_node_list::reload_from_owner;

  // ---- resolve loop: set search (graph/scalable_group_search.cpp) ----
  // Searches the nodes of this (unresolved) list for groups that scale or move affinely together and
  // resolves them; 1 when one was found.
  int resolve_by_set_search(ZRV2_node_list* unknown, ZRV2_node_list* resolved);
  // ---- end resolve loop: set search ----

  // ---- Implied constraints among fixed geometry (graph/implied_constraints.h, implied_incidences.h) ----
  void add_implied_identities(ZRV2_node_list* d_list, int within_sets);
  void add_implied_directions_and_centres(ZRV2_node_list* d_list, int eligible, int within_sets);
  void add_implied_equal_radii(ZRV2_node_list* d_list);
  void add_implied_incidences(ZRV2_node_list* d_list, int real, int within_sets);
  // ---- end implied constraints ----

  ZRV2_idimension_system* owner;  // not owned
};

// The member list of a set geometry node.
class ZRV2_set_g_node_list : public ZRV2_g_node_list {
 public:
  explicit ZRV2_set_g_node_list(ZRV2_g_node* owner_ = nullptr) : owner(owner_) { list_kind |= kSetMemberList; }

  ZRV2_g_node* owner;  // the set node; not owned
};

inline ZRV2_idimension_system* ZRV2_g_node_list::system_owner() const {
  return is_system_list() != 0 ? static_cast<const ZRV2_ds_g_node_list*>(this)->owner : nullptr;
}

// Value nodes; a value node finds its dimension system as the owner of its list.
class ZRV2_v_node_list : public ZRV2_s_node_list {
 public:
  explicit ZRV2_v_node_list(ZRV2_idimension_system* owner_ = nullptr) : owner(owner_) {}

  ZRV2_v_node_list* as_v_node_list() override { return this; }
  const ZRV2_v_node_list* as_v_node_list() const override { return this; }

  template <class F>
  void for_each_flat(F&& f);

  // ---- List-wide operations (flat) ----
  void reset_for_evaluation_all(int argument);  // with the low byte of the argument
  void save_status_all();                       // save to the first copy
  void swap_saved_1_all();
  void swap_saved_2_all();
  void reset_change_codes();
  void clear_inconsistencies();
  void reattach_ends_all();
  void reset_help_point_offsets_all();
  void refresh_dimension_data_all();
  void set_data_option_all(int tag);
  // report_status_change with the STATUS option and the given context and saved-copy choice.
  void report_status_changes(int status_option, ZRV2_manager_globals* context, int use_first_copy);
  // Sum of equation_count; 0 for an empty list.
  int equation_count_sum();
  // True when any member's public status is D_OVER_DEFINED.
  bool any_over_defined();
  // True when every member's public status is D_SOLVED or D_BETWEEN_FIXED (true when empty).
  bool all_solved();
  // Folds every member's change code into the running evaluation type.
  int fold_change_codes(int type);

  ZRV2_idimension_system* owner;  // not owned
};

class ZRV2_d_node_list : public ZRV2_v_node_list {
 public:
  using ZRV2_v_node_list::ZRV2_v_node_list;
  // Flat: members only.
  void clear_flag(const ZRV2_flag* flag) override;

  // ---- List-wide operations on the dimension nodes (flat) ----
  void prepare_for_resolution_all();
  void update_arc_length_all();
  // Every dimension's data reports and commits its help points (place_help_points_by_data).
  void place_help_points_all();
  // Clears the reported mark of every dimension's help points (ZRV2_dimension_data::kHelpPointsReported).
  void clear_help_points_reported_all();
  void exchange_help_state_a_all();
  void exchange_help_state_b_all();
  // The incremental mark (ZRV2_d_node::kIncrementalMark) of every dimension node.
  void set_incremental_mark_all();
  // Clears the side-specified bits of both ends in every dimension's data.
  void clear_side_specified_all();
  void update_alignment_all();
  // reset_dimension_data with the low byte of the argument.
  void reset_dimension_data_all(int argument);
  void deactivate_ends_all();
  // Every dimension's data drops the present phase's offset of all its help points
  // (reset_current_offsets with `keep`). The transform-based evaluation step is the node list's
  // apply_transform_step_all.
  void reset_help_point_current_offsets_all(int keep);
};
class ZRV2_r_node_list : public ZRV2_v_node_list {
 public:
  using ZRV2_v_node_list::ZRV2_v_node_list;
  // Activates every radius node's end link.
  void activate_links_all();
  // The system flag (ZRV2_r_node::kFlaggedBySystem) of every radius node.
  void set_flagged_by_system_all();
};
class ZRV2_e_node_list : public ZRV2_v_node_list {
 public:
  using ZRV2_v_node_list::ZRV2_v_node_list;
  // Activates every equation's variable links.
  void activate_variable_links_all();
  void prepare_bound_all();
  // The incremental mark (ZRV2_e_node::kIncrementalMark) of every equation node.
  void set_incremental_mark_all();
};

// Scratch list of dimension nodes that owns its members: ending it erases every member.
class ZRV2_temp_d_node_list : public ZRV2_d_node_list {
 public:
  ZRV2_temp_d_node_list() = default;
  ~ZRV2_temp_d_node_list() override;
};

// Parameter nodes: the help-point list of the geometry node that owns it.
class ZRV2_p_node_list : public ZRV2_s_node_list {
 public:
  explicit ZRV2_p_node_list(ZRV2_g_node* owner_ = nullptr) : owner(owner_) {}
  ZRV2_g_node* owner;  // not owned
};

// A system's curve-function parameter nodes; made on first use, at most one per system.
class ZRV2_pcf_node_list : public ZRV2_node_list {
 public:
  explicit ZRV2_pcf_node_list(ZRV2_idimension_system* owner_ = nullptr) : owner(owner_) {}
  ZRV2_idimension_system* owner;  // not owned
};

// Heap of geometry nodes and its entries.
class ZRV2_g_heap : public ZRV2_node_heap {};
class ZRV2_g_heap_object : public ZRV2_node_heap_object {
 public:
  ZRV2_g_heap_object(ZRV2_node* node, double key_, int mode_, double tolerance_)
      : ZRV2_node_heap_object(node, key_, mode_), tolerance(tolerance_) {}
  double tolerance;
};

// The evaluation-type rule: running type (0-4) and a change code (0-2) give the next type. Types:
// 0 nothing changed, 1 changes of kind 1 only, 2 changes of kind 0 only, 3 both. Out-of-range
// codes leave the type as it is.
int zrv2_fold_change_code(int type, int code);

// The spline and conic operations of ZRV2_g_node_list::apply_curve_operation. The conic's snapshot 0
// stands where the spline has its initial record, snapshot 1 where it has its saved record.
enum zrv2_curve_operation : int {
  kCurveCaptureInitial = 0,       // capture_initial_snapshot / capture_snapshot(0)
  kCurveCaptureSaved = 1,         // capture_saved_snapshot / capture_snapshot(1)
  kCurveRestoreInitial = 2,       // restore_initial_snapshot / restore_snapshot(0)
  kCurveRestoreSaved = 3,         // restore_saved_snapshot / restore_snapshot(1)
  kCurveRestorePhase = 4,         // restore_phase_snapshot of the present solve phase
  kCurveUpdateControlPoints = 5,  // on the node itself: update_control_points (its child nodes follow)
};

// Free-curve test: a spline or conic node whose rigidity is not 0, that is not an ordinary fixed
// geometry (fixed and not kit-internal), not a member of a rigid SET, and whose defining nodes (its
// control-point nodes) pass the same test, where a defining node that is no spline or conic needs
// only the fixity and set conditions. False for null.
bool zrv2_is_free_curve(ZRV2_g_node* node);

// The targets of a redistribution: the lists of one partition system by role.
struct ZRV2_partition_lists {
  ZRV2_node_list* geometry = nullptr;  // the unknown geometry list
  ZRV2_node_list* dimension = nullptr;
  ZRV2_node_list* radius = nullptr;
  ZRV2_node_list* equation = nullptr;
  ZRV2_node_list* curve_function = nullptr;
};
// Role of a list for redistribution.
enum zrv2_list_role : int { kRoleGeometry = 0, kRoleDimension, kRoleRadius, kRoleEquation, kRoleCurveFunction };
// Moves every member of `list`, head to tail, into the list of role `role` of target
// `targets[order_number - 1]` and then to its back; order_number := 0 and `mark_bit` cleared first.
// Geometry nodes also clear those of their member and help-point lists, deeply. Members whose order
// number is outside 1..count stay where they are.
void zrv2_redistribute_by_order(ZRV2_node_list* list, int role, ZRV2_partition_lists* targets, int count,
                                std::uint32_t mark_bit);

// ---- template bodies ----

#include "nodes/geometry_node.h"
#include "nodes/v_node.h"

// The walks read each successor before the visit and stop after the member that was last at the
// start, so a visit may move or erase the member it is given (but no other member), and members it
// adds behind the last are not visited. No walk counts the list first.
template <class F>
void ZRV2_g_node_list::for_each_deep(F&& f) {
  ZRV2_node* node = head;
  ZRV2_node* const last = node != nullptr ? node->prev : nullptr;
  while (node != nullptr) {
    ZRV2_node* following = node->next;
    const bool done = node == last;
    ZRV2_g_node* g = static_cast<ZRV2_g_node*>(node);
    ZRV2_node_list* members = g->member_list();
    f(g);
    if (members != nullptr && members->is_g_node_list() != 0) static_cast<ZRV2_g_node_list*>(members)->for_each_deep(f);
    if (done) break;
    node = following;
  }
}

template <class F>
void ZRV2_g_node_list::for_each_flat(F&& f) {
  ZRV2_node* node = head;
  ZRV2_node* const last = node != nullptr ? node->prev : nullptr;
  while (node != nullptr) {
    ZRV2_node* following = node->next;
    const bool done = node == last;
    f(static_cast<ZRV2_g_node*>(node));
    if (done) break;
    node = following;
  }
}

template <class F>
void ZRV2_v_node_list::for_each_flat(F&& f) {
  ZRV2_node* node = head;
  ZRV2_node* const last = node != nullptr ? node->prev : nullptr;
  while (node != nullptr) {
    ZRV2_node* following = node->next;
    const bool done = node == last;
    f(static_cast<ZRV2_v_node*>(node));
    if (done) break;
    node = following;
  }
}

template <class Skip, class F>
void zrv2_for_each_deep_unless(ZRV2_g_node_list* list, Skip&& skip, F&& f) {
  if (list == nullptr) return;
  ZRV2_node* node = list->head;
  ZRV2_node* const last = node != nullptr ? node->prev : nullptr;
  while (node != nullptr) {
    ZRV2_node* following = node->next;
    const bool done = node == last;
    auto* g = static_cast<ZRV2_g_node*>(node);
    if (!skip(g)) {
      ZRV2_node_list* members = g->member_list();
      f(g);
      if (members != nullptr && members->is_g_node_list() != 0)
        zrv2_for_each_deep_unless(static_cast<ZRV2_g_node_list*>(members), skip, f);
    }
    if (done) break;
    node = following;
  }
}
