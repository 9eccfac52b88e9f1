#pragma once
// A subdiagram of the numerical solver: one group of geometries and constraints that closed-form
// resolution left unplaced, solved numerically as one system of equations. It owns one record per
// geometry taking part (primary: solved here; secondary: fixed references), one record per
// constraint, the five row lists with their rows, the size of the group and its tolerances, and the
// flags that carry a strategy's options into the preparation of rows and the Newton iteration.
// Records stand in the reverse of the order in which the collection walk met their nodes.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "foundation/linalg/dense_matrix.h"
#include "numeric/row_list.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"

class ZRV2_node;
class ZRV2_node_list;
class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_v_node;
class ZRV2_r_node;
class ZRV2_p_node;
class ZRV2_h_node;
class ZRV2_flag;
class ZRV2_matrix_row;
class ZRV2_dimension_data;
class ZRV2_dimension_row;
class ZRV2_dependence_row;
class ZRV2_interp_parameter_row;
class ZRV2_zero_pp_dist_row;
class ZRV2_transform_2d;
class ZRV2_solve_state;
class ZRV2_geometry_snapshot;
class ZRV2_subdiagram_homotopy;
class ZRV2_foa_collector;
class ZRV2_foa_processor;
class ZRV2_foa_data;
class ZRV2_manager_globals;
class ZRV2_model_statistics;
struct ZRV2_box_2d;
class zrv2_formed_jacobian;
struct ZRV2_derivative_context;
template <class T>
class ZRV2_stack;

// Offset curves of offset curves: the longest chain of roots a freedom count follows.
inline constexpr int kOffsetChainLimit = 64;

namespace Tarnis::zrv2::matrix::v1 {
class matrix;
class vector;
}  // namespace Tarnis::zrv2::matrix::v1

// Outcomes of the fallback entry analyse_and_solve(int, int, int, int).
enum zrv2_subdiagram_outcome : int {
  kSubdiagramNotSolved = 0,
  kSubdiagramSolved = 1,
  kSubdiagramPartlyOverDefined = 2,
  kSubdiagramSolvedOverDefinedAnalysed = 3,
};

// A temporary pair constraint made by the pairs gate. Releasing a record whose reuse flag is clear
// erases the constraint node, and the help p_node too when it was created for it.
struct ZRV2_pair_record {
  ZRV2_d_node* d_node = nullptr;        // the pair constraint (PARAMETER_VALUE)
  ZRV2_dimension_data* data = nullptr;  // its dimension data; not owned
  ZRV2_p_node* help_point = nullptr;    // the help p_node involved, or null
  std::int32_t reused = 0;              // the constraint existed already
  std::int32_t created = 0;             // the help p_node was made for it
};

// One anchored set member: the fixed copy made for the set's sole fixed member and the constraints
// that tie it. Releasing it erases the copy and both constraints and clears the member's anchor.
struct ZRV2_member_anchor {
  ZRV2_g_node* set = nullptr;        // the set object
  ZRV2_g_node* member = nullptr;     // the fixed member replaced
  ZRV2_g_node* copy = nullptr;       // the fixed copy made for it; erased on release
  ZRV2_d_node* identical = nullptr;  // IDENTICAL from the copy to the member; erased on release
  ZRV2_d_node* parallel = nullptr;   // for a line member the PARALLEL that came with it, else null

  // Makes the fixed copy of the set's sole fixed member into `anchor`; false when none was made.
  static bool create(ZRV2_member_anchor* anchor, ZRV2_g_node* set);
};

// Options of one compute call, handed to prepare_strategy.
struct ZRV2_strategy_options {
  std::int32_t result = 0;
  double residual = 0.0;
  std::int32_t attempted = 0;
  std::int32_t scale_mode = 0;
  std::int32_t records_have_flag = 0;
  std::int32_t seeds_compatible = 0;
  std::int32_t pairs_found = 0;
  std::int32_t analysis_declined = 0;  // copy taken when compute starts
  std::int32_t frozen = 0;             // set by the preparation when it froze a freedom
  std::int32_t freeze_requested = 0;   // column 0 of the entry is 0
  std::int32_t anchor_forced = 0;      // column 6 of the entry is 0
};

// One entry of the secondary sharing order: the order in which secondary records share with
// primary ones.
struct ZRV2_secondary_order_entry {
  std::int32_t index = 0;  // secondary record index
  std::int32_t can_share = 0;
  double deviation = 0.0;
};
static_assert(std::is_trivially_copyable_v<ZRV2_secondary_order_entry>, "the order is heap-sorted as raw records");

// Appends an entry; it cannot share when |deviation| reaches the angular resolution.
void zrv2_push_secondary_order(std::vector<ZRV2_secondary_order_entry>& order, int index, int can_share,
                               double deviation, const ZRV2_manager_globals* context);
// Sorts the entries when a deviation exceeds the relative tolerance: those that can share first, by
// increasing |deviation|, then the others by record index. Otherwise the record order stands.
void zrv2_sort_secondary_order(std::vector<ZRV2_secondary_order_entry>& order);

class ZRV2_subdiagram {
 public:
  using record_ptr = std::unique_ptr<ZRV2_subdiagram_g_record>;
  using c_record_ptr = std::unique_ptr<ZRV2_subdiagram_c_record>;

  ZRV2_subdiagram();
  // The subdiagram around `seed_` in evaluation mode `mode_`, with the kit context and the counts
  // record of the seed's system.
  ZRV2_subdiagram(ZRV2_g_node* seed_, int mode_, ZRV2_manager_globals* context_, ZRV2_model_statistics* counts_);
  // Erases every row still in the five lists (in list order), releases the anchors and the records.
  virtual ~ZRV2_subdiagram();
  ZRV2_subdiagram(const ZRV2_subdiagram&) = delete;
  ZRV2_subdiagram& operator=(const ZRV2_subdiagram&) = delete;

  // ======== numeric/subdiagram.cpp, subdiagram_records.cpp, subdiagram_build.cpp,
  // ======== subdiagram_tests.cpp =
  // ---- virtual operations of the subdiagram kinds ----
  // Turns the collected node arrays into records and links.
  virtual void build();
  // Non-zero for a subdiagram that solves a scale (a non-rigid set).
  virtual int scale_mode() { return 0; }
  virtual void note_overdetermined() {}
  // Hook run before a compute; nothing in the base.
  virtual void prepare_compute() {}
  // The analysis flag (`analysis_running`).
  virtual int in_analysis() { return analysis_running; }
  virtual int is_last_chance() { return 0; }
  virtual int is_set_occurrence() { return 0; }
  // Gathers the primary, secondary, constraint and renormalise nodes by a graph walk from the seed.
  virtual void collect_nodes();
  virtual int is_local() { return 0; }
  // 0 for the kinds that homotopy continuation must never solve.
  virtual int allows_homotopy() { return 1; }

  // ---- records ----
  // Releases every record and clears the nodes' links to them; undoes the anchors.
  void release_records();
  // Releases the records and forgets every constraint node they name (the node's link to its record
  // goes too): the group no longer reads constraints that are about to be erased.
  void drop_constraint_links();
  // 3 for a SCALABLE_SET or UNI_SCALABLE_SET, and for a SPLINE held by one; -1 otherwise.
  int scale_freedom_index(ZRV2_g_node* g);
  // Every primary g_node updates its linked value.
  void update_linked_values();
  int has_profile_loop_hub_flag() { return has_profile_loop_hub; }
  // The record linked to the node (primary, secondary or set-member record); null when none.
  ZRV2_subdiagram_g_record* linked_record(const ZRV2_g_node* g) const;
  // The constraint record linked to the node; null when none.
  ZRV2_subdiagram_c_record* linked_c_record(ZRV2_v_node* v) const;

  // ---- building ----
  void init_g_record(ZRV2_subdiagram_g_record* record, int index);
  int secondary_freedom_count(ZRV2_g_node* g);
  ZRV2_p_node* variable_parameter_p_node(ZRV2_g_node* g);
  bool is_r_node_active(ZRV2_r_node* r);
  // Whether `g` is the node of a searched primary or secondary record (pointer comparison).
  virtual int contains_g_node(ZRV2_g_node* g, int search_secondary, int search_primary);
  // Whether a constraint record holds the node, or an equal-derivative d_node partnered with it.
  virtual int contains_d_node(ZRV2_d_node* node);
  void drop_member_anchors();

  // ---- size ----
  void compute_size();
  // Writes the size-derived scales of the solve state from `size`.
  void write_size_settings();
  void add_member_to_box(ZRV2_g_node* g, ZRV2_flag& mark, ZRV2_box_2d& box, int* bounded_count, int* curve_count);
  void add_curve_help_points_to_box(ZRV2_g_node* curve, ZRV2_flag& mark, ZRV2_box_2d& box);
  void add_copy_curve_help_points_to_box(ZRV2_g_node* curve, ZRV2_flag& mark, ZRV2_box_2d& box);

  // ---- analysis tests and small passes ----
  bool rigid_motion_test();
  void perturb_values_for_test();
  void scan_special_geometry();
  bool needs_analysis();
  bool has_loop_dimension_row();
  bool has_dependent_shape_end();
  bool all_constraints_angular_or_identity();
  bool has_angular_family(ZRV2_g_node* g);
  bool is_free_curve(ZRV2_g_node* g);
  bool shares_class_with_radius_dimension(ZRV2_g_node* g);
  void make_equation_curve_nodes();
  void check_fixed_directions(ZRV2_g_node* a, ZRV2_g_node* b, int kind);
  // The constraints of a found path are pushed on `stack` when one is given.
  bool constraint_path_exists(ZRV2_g_node* from, ZRV2_g_node* to, int relation, ZRV2_flag& mark,
                              ZRV2_stack<ZRV2_node>* stack, int flag_1, int flag_2);
  // Relation 1 location, 2 identity, 3 direction, 4 radius, 5 major radius, 6 minor radius.
  bool class_relation_holds(ZRV2_g_node* from, ZRV2_g_node* to, int relation);
  bool class_relation_holds_secondary(ZRV2_g_node* a, ZRV2_g_node* b, int relation);
  bool flagged_path_steps(ZRV2_g_node* from, ZRV2_g_node* to, int* steps);
  void clean_up_after_treatment();
  bool location_cluster_is_tight(ZRV2_subdiagram_g_record* record);

  // ---- coincidence and identity passes ----
  void mark_duplicate_directions();
  // On a true answer the link holds the end link of the constraint that closed the proof.
  bool is_coincidence_implied(ZRV2_h_node** link);
  bool point_on_tangent_curve(ZRV2_d_node* d);
  bool has_kind_through_images(ZRV2_g_node* a, ZRV2_g_node* b, int kind);
  ZRV2_g_node* class_representative(ZRV2_g_node* g);
  ZRV2_g_node* class_representative_in_sets(ZRV2_g_node* g);
  // Pushes the COINCIDENT end links of the record nodes in g's location class (points, and circles
  // whose link acts on the centre).
  void collect_cluster_coincidences(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& stack);

  // ---- custom collectors ----
  bool collect_cluster_system(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3);
  void collect_around_node(ZRV2_g_node* n, ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, int fixed_members);

  // ---- base answers and node states ----
  void return_nodes_to(ZRV2_node_list* list);
  void mark_non_algebraic(ZRV2_node_list* g_list, ZRV2_node_list* d_list);
  void mark_nodes(ZRV2_flag& mark, int secondary, int primary, int with_links);
  void mark_constraints(ZRV2_flag& mark);
  void set_node_status(ZRV2_g_node* g, int status);
  void note_minimum_constraints();
  void mark_over_defined(int spread);
  void release_and_mark_over_defined(ZRV2_node_list* list);
  void set_statuses(int status, ZRV2_node_list* list);
  void spread_over_definition(int relation);
  // Forward with a path stack (marks with A and B), backward without one (clears A).
  void spread_from(ZRV2_g_node* g, ZRV2_stack<ZRV2_node>* path, int relation, ZRV2_flag& mark_a, ZRV2_flag& mark_b,
                   ZRV2_stack<ZRV2_node>& visited);
  void spread_over_definition_all();
  int recheck_over_definition();
  int count_over_defined_equations();
  void update_dependents(int reset);
  void refresh_dependent_secondaries();
  void refresh_set_origins();
  void register_special_nodes();
  void set_help_point_status(ZRV2_g_node* g, int status);

  // ---- solvability checks, record order and set anchors ----
  int unsuitable_for_numerical();
  void order_primary_records();
  void add_set_anchors();
  int renormalise_walk_test();
  int solve_without_optional_constraints(ZRV2_geometry_snapshot* snapshot);
  int retry_without_optional_constraints(ZRV2_geometry_snapshot* snapshot);
  double help_parameter_step_limit();
  void fill_column_scales(Tarnis::zrv2::matrix::v1::vector& scales, double value);
  int secondary_all_fixed();
  int tangent_line_along_curve(ZRV2_d_node* d);
  int tangent_ends_share_class(ZRV2_d_node* d);
  ZRV2_p_node* release_pair_record(ZRV2_pair_record* pair);
  int is_partially_active(ZRV2_subdiagram_c_record* record);
  // A chain of satisfied PARALLEL and PERPENDICULAR constraints carrying `allowed` from the line; its
  // constraints go on `path`.
  int find_direction_chain(ZRV2_g_node* line, ZRV2_stack<ZRV2_node>& path, ZRV2_flag& mark, ZRV2_flag& allowed);
  int line_through_class_point(ZRV2_d_node* d, int mode);

  // ---- services of the group nodes and the fallback driver ----
  // Primary records, secondary records and constraint records; an index out of range answers null.
  virtual int primary_count() { return static_cast<int>(primary_records.size()); }
  virtual ZRV2_g_node* primary_node(int index);
  virtual int secondary_count() { return static_cast<int>(secondary_records.size()); }
  virtual ZRV2_g_node* secondary_node(int index);
  virtual int constraint_count() { return static_cast<int>(constraint_records.size()); }
  virtual ZRV2_v_node* constraint_node(int index);
  // Every member and constraint takes the status.
  void set_member_statuses(int status);
  // Every member and constraint becomes NOT_CHANGED.
  void mark_members_not_changed();
  // Members move to `list` (return_nodes_to) and every member and constraint becomes NOT_CHANGED.
  void retire_members(ZRV2_node_list* list);
  // Moves the geometries (the seed alone while nothing was collected) onto `list`.
  virtual void release_to_list(ZRV2_node_list* list);
  // 1 when the group holds geometry or constraints that only numerical solving places.
  virtual int requires_numerical_node();
  // Freedoms that the active constraints remove.
  virtual int removed_freedoms();
  // Gives the group up: mark_non_algebraic (the seed alone while nothing was collected).
  virtual void give_up(ZRV2_node_list* unresolvable, ZRV2_node_list* unknown);
  // Whether a usable solution is held.
  int has_solution();
  // After solving: members refresh what depends on the solution.
  void release_variable_data();
  // note_minimum_constraints under its older name.
  void detect_minimise() { note_minimum_constraints(); }

  // ======== numeric/subdiagram_columns.cpp, subdiagram_numbering.cpp, subdiagram_sharing.cpp
  // ======== (sdcols) =
  // ---- freedom and column passes ----
  bool is_freedom_needed(ZRV2_g_node* g, int index);
  // Indexes the primary records by original node and identity class for is_freedom_needed while
  // the column passes run; without the index it walks every record per query.
  void index_freedom_peers();
  void clear_freedom_peers();
  bool is_record_freedom_needed(ZRV2_subdiagram_g_record* record, int index, ZRV2_flag& mark);
  bool is_linked_freedom_needed(ZRV2_h_node* link, int index, ZRV2_flag& mark);
  void take_linked_column(ZRV2_subdiagram_g_record* record, int index);
  bool fixed_by_owner(ZRV2_subdiagram_g_record* record, int index);
  ZRV2_subdiagram_g_record* rotation_owner_record(ZRV2_subdiagram_g_record* record);
  int number_copy_columns();
  bool number_offset_columns(int* fixed_counter);
  void copy_identical_positions();
  void anchor_position(int mode);
  void anchor_direction();
  // Geometry that the current move placed (only while the dimension system evaluates a move): true
  // when the primary node carries a pending move of this call and is a free POINT, LINE, CIRCLE,
  // FIXED_RADIUS_CIRCLE or ELLIPSE.
  bool is_moved_primary(ZRV2_g_node* g);
  // compute() of a numerical group during a move: the group is solved from where the move put its
  // geometry and then drawn towards the move: the moved geometry is put back where the move put it
  // and the group solved again, pass after pass, until it is as near the move as the constraints
  // allow. Meanwhile a floating group's rotation is left to the moved geometry and its translation
  // is anchored elsewhere where it can be. A group that does not solve that way is solved as usual
  // from where the attempt began. Outside a move, or without moved primaries, compute() itself.
  int compute_following_moves(int report_overdefined, int fit_first, int restore_initial, int try_seed_strategies);
  std::int32_t follow_moved = 0;  // set while compute_following_moves draws the group towards its move
  void anchor_size();
  void fix_interpolation_points(int flag);
  void refresh_derivative_contexts();
  void set_reference_point(ZRV2_subdiagram_g_record* record, ZRV2_g_node* node);

  // ---- column and equation numbering ----
  // Freedoms the node contributes; 0 for a curve whose shape a dependence drives.
  int freedom_count(ZRV2_g_node* g);
  // All freedoms of the geometry, its offset chain and copy freedoms included, whether or not this
  // subdiagram solves them (a curve whose shape a dependence drives still counts its own).
  int total_freedom_count(ZRV2_g_node* g);
  int chain_freedom_count(ZRV2_g_node* g, bool here_only);
  int copy_extra_freedoms(ZRV2_g_node* g);
  // The record that holds the node's freedoms (after identical links; a set member's set), or null.
  ZRV2_subdiagram_g_record* record_of(ZRV2_g_node* g);
  // The same with the node's own record (linked_record of g, null for none) already looked up.
  ZRV2_subdiagram_g_record* record_of(ZRV2_g_node* g, ZRV2_subdiagram_g_record* linked);
  // 0 none, negative the secondary record ~code, positive the primary record code - 1.
  ZRV2_subdiagram_g_record* record_by_code(int code);
  ZRV2_g_node* solving_node(ZRV2_g_node* g);
  ZRV2_g_node* record_g_node(int index);
  int number_rows();
  void inherit_line_sense(ZRV2_subdiagram_g_record* record, int index);
  // Drops excluded geometry and constraint records.
  virtual void remove_inactive_nodes(int flag);
  void set_curvature_scale(ZRV2_g_node* g, ZRV2_derivative_context* context_);
  double set_parameter_scale(ZRV2_g_node* g, ZRV2_derivative_context* context_, ZRV2_flag& mark);

  // ---- shared freedoms and duplicate constraints ----
  void merge_identical_geometries();
  void share_class_freedoms();
  int share_with_primaries(ZRV2_subdiagram_g_record* owner, int start, double* deviation, int* can_share);
  void share_among_secondaries(ZRV2_subdiagram_g_record* owner, int start);
  void share_set_directions_secondary(ZRV2_subdiagram_g_record* owner, int start);
  void share_set_directions(ZRV2_subdiagram_g_record* owner, int start);
  void probe_secondary_order();
  void mark_duplicate_concentrics();
  void place_symmetric_partners();
  void place_symmetric_partner(ZRV2_subdiagram_g_record* record, int start);
  void align_interpolation_lines();
  void make_parallel(ZRV2_g_node* moved, ZRV2_g_node* target);
  void make_perpendicular(ZRV2_g_node* moved, ZRV2_g_node* target);
  void parallel_transform(ZRV2_g_node* moved, ZRV2_g_node* target, ZRV2_transform_2d* transform);
  void perpendicular_transform(ZRV2_g_node* moved, ZRV2_g_node* target, ZRV2_transform_2d* transform);
  void move_sharing_geometries(ZRV2_g_node* g, const ZRV2_transform_2d& transform);
  int needs_direction_row(ZRV2_d_node* d, int check_tolerance);
  // The direction freedoms of the records of two owners hold different owner codes and one of them
  // is a variable: no sharing made a parallel or perpendicular between them hold.
  bool directions_left_apart(ZRV2_g_node* oa, ZRV2_g_node* ob);
  int same_direction_column(ZRV2_d_node* d);
  int size_freedom_index(ZRV2_g_node* g);
  bool is_size_freedom(ZRV2_subdiagram_g_record* record, int index);
  ZRV2_g_node* record_owner_node(ZRV2_g_node* g);

  // ======== numeric/subdiagram_prepare.cpp, subdiagram_jacobian.cpp, subdiagram_row_creation.cpp =
  // ---- Jacobian assembly and row queries ----
  void form_jacobian(zrv2_jacobian_sink jacobian, Tarnis::zrv2::matrix::v1::vector& scales);
  int direction_freedom_index(ZRV2_g_node* g);
  bool is_dependence_driven(ZRV2_g_node* g);
  bool is_rotation_or_scale_freedom(ZRV2_g_node* g, int index);
  ZRV2_g_node* identity_class_representative(ZRV2_g_node* g);

  // ---- row creation by constraint kind ----
  ZRV2_matrix_row* create_dimension_row(ZRV2_d_node* d, unsigned equation, ZRV2_flag& mark_1, ZRV2_flag& mark_2);
  ZRV2_matrix_row* make_analysis_row(ZRV2_d_node* d, unsigned equation, ZRV2_flag& mark_1, ZRV2_flag& mark_2);
  ZRV2_matrix_row* make_full_analysis_row(ZRV2_d_node* d, unsigned equation, ZRV2_flag& mark_1, ZRV2_flag& mark_2);
  ZRV2_matrix_row* create_general_row(ZRV2_d_node* d, unsigned equation, ZRV2_flag& mark_1, ZRV2_flag& mark_2);
  ZRV2_dimension_row* make_concentric_row(ZRV2_d_node* d, unsigned equation);
  bool find_angled_circular_pattern(ZRV2_g_node** pattern, int* step, ZRV2_d_node* d, int* first_offset,
                                    int* second_offset);
  ZRV2_dependence_row* make_dependence_row(ZRV2_d_node* d);
  ZRV2_interp_parameter_row* make_interp_parameter_row(unsigned equation, ZRV2_d_node* d, ZRV2_row_list* list);
  ZRV2_zero_pp_dist_row* make_zero_distance_row(unsigned equation, ZRV2_d_node* d, ZRV2_row_list* list);

  // ---- preparing a numerical attempt ----
  int process_for_compute(int freeze, int* frozen_out, ZRV2_stack<ZRV2_g_node>& node_stack, int anchor);
  int process_for_analysis(int analysis_mode);
  int freeze_surplus_freedoms(ZRV2_g_node* root);
  void fit_size_to_fixed_curves();

  // ---- row lists and special rows ----
  ZRV2_row_list* row_list_for(ZRV2_v_node* node);
  int try_common_dependee_tangent(unsigned equation, ZRV2_d_node* d, ZRV2_row_list* list, ZRV2_matrix_row** out_row);
  int try_cp_parametric_tangent(unsigned equation, ZRV2_d_node* d, ZRV2_row_list* list, ZRV2_matrix_row** out_row);
  int try_fixed_line_tangent(unsigned equation, ZRV2_d_node* d, ZRV2_row_list* list, ZRV2_matrix_row** out_row);
  // A tangency at a bounded curve's end, held there by a point coincident with the end: 1 with the end
  // tangent row (when `out_row` is given), 0 otherwise.
  int try_end_tangent(unsigned equation, ZRV2_d_node* d, ZRV2_row_list* list, ZRV2_matrix_row** out_row);
  ZRV2_matrix_row* create_set_tangent_row(unsigned equation, ZRV2_d_node* d, ZRV2_row_list* list);
  int is_set_pair_tangency(ZRV2_g_node* owner_a, ZRV2_g_node* owner_b, ZRV2_g_node* end_a, ZRV2_g_node* end_b);
  ZRV2_matrix_row* create_pp_on_l_row(ZRV2_d_node* d, unsigned equation, ZRV2_row_list* list);
  ZRV2_matrix_row* create_dragged_pp_on_l_row(ZRV2_g_node* point, ZRV2_g_node* line, unsigned equation,
                                              ZRV2_row_list* list);
  int find_scale_points(ZRV2_g_node** first, ZRV2_g_node** second);
  int set_equation_states(ZRV2_subdiagram_c_record* record, int value);
  void attach_row(ZRV2_subdiagram_c_record* record, ZRV2_matrix_row* row);
  void init_constraint_record(ZRV2_subdiagram_c_record* record, ZRV2_v_node* node);

  // ======== numeric/subdiagram_newton.cpp, subdiagram_convergence.cpp, subdiagram_svd.cpp
  // ======== (sdnewton) =
  // ---- Newton iteration ----
  int solve_numerically(int report_overdefined, int allow_pseudo_inverse, double* residual, int* attempted,
                        int* iterations, int* limit);
  double residual_norm(Tarnis::zrv2::matrix::v1::vector& residuals);
  // With `realign` 0 the rows' alignments may be left as they were where every row's refresh
  // rewrites its alignment whole (zrv2_refresh_rewrites_alignment) and no dependent curve or set
  // moves with the step: for a step that the caller follows by another before anything reads an
  // alignment.
  int apply_step(const Tarnis::zrv2::matrix::v1::vector& step, int realign = 1);
  void jiggle(double factor);
  int limit_size_steps(Tarnis::zrv2::matrix::v1::vector& step, int keep_radius);
  int check_size_bounds(Tarnis::zrv2::matrix::v1::vector& step, int skip_sizes, int pass_flag);
  int flip_small_radii(Tarnis::zrv2::matrix::v1::vector& step, int undo);
  void store_solution(int pseudo);
  int find_start_position();
  int solve_with_inequalities(Tarnis::zrv2::matrix::v1::matrix& jacobian, Tarnis::zrv2::matrix::v1::vector& residuals,
                              Tarnis::zrv2::matrix::v1::vector& limits, Tarnis::zrv2::matrix::v1::vector& step);

  // ---- convergence test and inequality activation ----
  int is_converged(const Tarnis::zrv2::matrix::v1::vector& residuals, int coarse);
  int activate_inequalities(Tarnis::zrv2::matrix::v1::vector& residuals, int forced);
  int rank_deficient(int mark);
  int reactivate_violated(int mark);
  int tiny_fixed_circle(ZRV2_g_node* g);

  // ---- SVD rank analysis and pseudo-inverse step ----
  bool second_order_step(Tarnis::zrv2::matrix::v1::matrix& jacobian, Tarnis::zrv2::matrix::v1::vector& residuals, int m,
                         int n, Tarnis::zrv2::matrix::v1::vector& step);
  int seek_singular_solution(Tarnis::zrv2::matrix::v1::matrix& work, Tarnis::zrv2::matrix::v1::vector& residuals, int m,
                             int n, Tarnis::zrv2::matrix::v1::vector& auxiliary, int* singular);
  // The first row of `objective_rows`, or null.
  ZRV2_matrix_row* objective_row();

  // ======== numeric/subdiagram_solve.cpp, subdiagram_cascade.cpp, subdiagram_snapshot.cpp,
  // ======== subdiagram_dependent.cpp =
  // ---- solve entry ----
  // Returns 0 nothing decided, 1 decided, 2 dependent subset found; the residual or smallest ratio
  // goes to `out` when given.
  int analyse_and_solve(double* out, int report, int force, int analysis_mode);
  // The numerical fallback's entry (partial, analyse unsolved, analyse over-defined, flag): a
  // zrv2_subdiagram_outcome.
  virtual int analyse_and_solve(int partial, int analyse_unsolved, int analyse_over_defined, int flag);
  int update_g_node(ZRV2_g_node* g, int update_mode, ZRV2_flag* visit, ZRV2_stack<ZRV2_g_node>* stack);
  int rank_test(int* marks, double* ratio, int* gap, int special, int solved);
  void check_nondriving_alignment();
  int declines_analysis();
  // Hands a solved group back to the graph: primaries RESOLVED onto `resolved`, constraints
  // released and their neighbours re-queued on `unknown`.
  virtual void commit_solution(ZRV2_node_list* resolved, ZRV2_node_list* unknown);
  void refresh_dependent_primaries();

  // ---- strategy cascade ----
  // report_overdefined, fit_first, restore_initial, try_seed_strategies: 3 or 2 solved, 1 equations
  // outnumber the variables (reported on request), 0 failed.
  virtual int compute(int report_overdefined, int fit_first, int restore_initial, int try_seed_strategies);
  bool prepare_strategy(ZRV2_strategy_options& options);
  // Erases the rows of every list but `objective_rows`, releases the records, drops pair mode.
  void delete_rows();
  void drop_pair_records();
  void fit_to_references();
  int needs_scale_row();
  int find_scale_freedoms(int* first, int* second);
  // The two scale columns of a scale row; 1 with both written when there are exactly two.
  virtual int scale_columns(int* first, int* second);

  // ---- dependent-equation analysis ----
  int analyse_dependent_equations(int report, int rank, int gap);
  int analysis_solve(int mode, int check_alignment);
  int relax_dependent_equation(zrv2_formed_jacobian& jacobian, int mode, int gap, ZRV2_matrix_row** row, int* position);
  int classify_large(int rank, int gap);
  int surplus_freedom_test();
  int constraints_satisfied(ZRV2_subdiagram_c_record** failing);
  void number_active_rows();
  int drop_optional_rows();
  void sync_shared_geometry(ZRV2_g_node* g);
  int singular_steps_allowed();

  // ---- help-parameter start values ----
  int needs_parameter_strategy(int coincident_only);
  bool start_tangent_parameter(ZRV2_g_node* curve, ZRV2_h_node* link);
  bool start_coincident_parameter(ZRV2_h_node* link);

  // ---- strategy pre-steps ----
  bool seeds_compatible();
  bool has_pairs();
  void set_up_pair(ZRV2_pair_record* pair, ZRV2_h_node* link, ZRV2_d_node* d);
  bool prepare_circle_ellipse_tangency();

  // ---- pair mode (numeric/subdiagram_pair_mode.cpp) ----
  // Releases (status PRUNED, record left out) the coincidence that repeats the end contact of each
  // tangency between two curves whose help points pair records hold; pushes each released node.
  // 1 when anything was released.
  int release_pair_coincidences(ZRV2_stack<ZRV2_d_node>& stack);
  int release_end_coincidence(ZRV2_d_node* tangent, ZRV2_g_node* first, ZRV2_g_node* second,
                              ZRV2_stack<ZRV2_d_node>& stack);
  int pair_help_point_known(ZRV2_d_node* d, ZRV2_g_node* curve);

  // ======== numeric/subdiagram_minimise.cpp, subdiagram_homotopy.cpp =
  // ---- constrained minimisation ----
  // Drives the objective row to a minimum with the other rows held: 0 failed, 2 solved within the
  // coarse tolerances, 3 within the tight ones. Erases the rows (not the objective list) at the end.
  int minimise(double* best_merit, int* done);
  // The iteration of minimise on rows and columns already prepared (its steps 3 to 9).
  int minimise_prepared(double* best_merit, int* done);
  double lagrangian_gradient_norm(Tarnis::zrv2::matrix::v1::vector& gradient,
                                  const Tarnis::zrv2::matrix::v1::matrix& jacobian,
                                  const Tarnis::zrv2::matrix::v1::vector& multipliers);
  void lagrangian_hessian(Tarnis::zrv2::matrix::v1::matrix& hessian, Tarnis::zrv2::matrix::v1::vector& auxiliary,
                          const Tarnis::zrv2::matrix::v1::vector& multipliers);
  int kkt_converged(const Tarnis::zrv2::matrix::v1::vector& gradient, const Tarnis::zrv2::matrix::v1::vector& solution,
                    double previous_objective, int coarse);
  void add_multiplier_step(const Tarnis::zrv2::matrix::v1::vector& solution,
                           Tarnis::zrv2::matrix::v1::vector& multipliers);

  // ---- homotopy continuation ----
  // Walks the moved geometry and changed values from their start to their targets, solving by
  // Newton at each step; the last Newton result when the targets were reached, else 0.
  int solve_numerically_using_homotopy(int attempt, int reprepare, ZRV2_solve_state* state, const int* strategy_row,
                                       double* best_residual, int* done);

  // ---- freedom-analysis subdiagram (numeric/subdiagram_freedom_analysis.cpp) ----
  // Curves of the second list whose shape depends on other geometry become primary records; the
  // geometry that drives them (neither fixed nor frozen) becomes secondary.
  void add_dependent_shape_records(ZRV2_stack<ZRV2_g_node>& dependent_shapes);
  // The rows and columns of the group as a numerical attempt would make them, without solving: every
  // freedom that the members' freedom-analysis records list stays a column, and each free help
  // parameter is asked through `collector`. 1 when ready; 0 when numbering failed (the caller then
  // discards the analysis and deletes the rows).
  int prepare_freedom_analysis(ZRV2_foa_collector* collector);

  // ======== data =
  ZRV2_g_node* seed = nullptr;              // the node the group was grown from; not owned
  ZRV2_manager_globals* context = nullptr;  // kit context; not owned
  ZRV2_model_statistics* counts = nullptr;  // counts record of the seed's system; not owned

  std::vector<record_ptr> primary_records;       // solved here; record k has code k + 1
  std::vector<c_record_ptr> constraint_records;  // d_nodes, r_nodes and e_nodes taking part
  std::vector<record_ptr> secondary_records;     // fixed references; record k has code ~k
  std::vector<record_ptr> member_records;        // set-member records (code 0), linked only
  // (key, primary record index) pairs per original node and per identity class (> 0), built by
  // index_freedom_peers for the column passes only (empty otherwise) and sorted by key, then index:
  // the records of one key are one run, in record order. Flat, so that a rebuild allocates nothing
  // once the vectors have grown.
  std::vector<std::pair<ZRV2_g_node*, int>> peers_by_original;
  std::vector<std::pair<std::int32_t, int>> peers_by_identity;
  bool freedom_peers_indexed = false;
  std::vector<ZRV2_v_node*> renormalise_nodes;  // renormalising constraints met by the walk
  std::vector<ZRV2_pair_record> pair_records;   // temporary pair constraints
  std::vector<ZRV2_member_anchor> anchors;      // set-member substitutions of the build
  // The g_node record links of the build (a g_node points back to its record); cleared on release.
  std::unordered_map<const ZRV2_g_node*, ZRV2_subdiagram_g_record*> record_links;

  std::int32_t special_geometry = 0;  // a primary carries node flag 0x10 or is a special ellipse
  std::uint8_t relaxed_equation = 0;  // one equation of a multi-equation row was relaxed
  std::int32_t variable_count = 0;    // matrix columns numbered by the last preparation
  std::int32_t equation_count = 0;    // active equations
  std::int32_t numbered_equation_count = 0;
  std::int32_t matrix_size = 0;  // max(variable_count, equation_count)
  std::int32_t fixed_code_count = 0;
  std::int32_t radius_freedom_count = 0;
  std::int32_t mode = 0;                      // evaluation mode given at construction
  std::int32_t outcome = 0;                   // 0 nothing decided, 1 decided, 2 dependent subset
  std::vector<std::int32_t> dependent_flags;  // per equation: nonzero = independent
  std::int32_t analysis_running = 0;          // the in_analysis flag
  std::int32_t geometry_moved = 0;            // a step, fit or shared move changed the geometry
  std::int32_t freeze_first_direction = 0;
  std::int32_t has_proper_geometry = 0;
  double size = 1.0;            // extent of the group
  double tolerance_size = 1.0;  // extent about the origin; base of the tight tolerances
  double largest_dimension_value = 0.0;
  double box_size = 1.0;
  double tight_linear_tolerance = 0.0;   // linear tolerance of the current iteration
  double tight_angular_tolerance = 0.0;  // angular tolerance of the current iteration, a length
  double centre[2] = {0.0, 0.0};         // centre of the bounding box

  ZRV2_row_list rows{this};                 // rows of the current solve
  ZRV2_row_list rows_second{this};          // rows set aside
  ZRV2_inequality_list inequalities{this};  // inequality rows, active or not
  ZRV2_row_list objective_rows{this};       // rows of minimum-type dimensions
  ZRV2_dependence_list dependences{this};   // dependence rows

  std::int32_t minimise_requested = 0;
  std::int32_t nothing_removed = 0;
  std::int32_t has_offset_geometry = 0;
  std::int32_t minimise_fresh = 1;  // 1: the constraint curvature joins the minimisation Hessian
  // Scratch of the minimisation steps, kept so that a step allocates nothing once the scratch has
  // its size: one equation's curvature (lagrangian_hessian) and the objective's gradient row
  // (lagrangian_gradient_norm). Their contents mean nothing between calls.
  Tarnis::zrv2::matrix::v1::matrix minimise_curvature;
  Tarnis::zrv2::matrix::v1::matrix minimise_gradient_row;
  std::int32_t update_all_geometry = 0;
  std::int32_t all_freedoms_accounted = 0;
  std::int32_t identical_geometry = 0;
  std::int32_t bound_strategy = 1;
  std::int32_t parameter_bound_met = 0;
  std::int32_t has_profile_loop_hub = 0;
  std::int32_t direction_state = 2;
  std::int32_t analysis_declined = 0;
  std::int32_t pp_scale_allowed = 0;
  std::int32_t freedom_analysis = 0;
  std::int32_t full_strategy = 1;
  std::int32_t pair_mode = 0;
  std::int32_t parameter_mode = 0;
  std::int32_t secondary_fixed_cache = -1;                  // secondary_all_fixed: -1 not yet known
  std::unique_ptr<ZRV2_subdiagram_homotopy> homotopy;       // continuation state while it runs
  std::vector<ZRV2_secondary_order_entry> secondary_order;  // secondary sharing order
  // Probe results of secondary records (analysis preparation, last-chance search).
  std::vector<std::pair<ZRV2_subdiagram_g_record*, double>> probe_list;

  // ---- added by sdnewton ----
  // The counts record's solve state; null without a counts record.
  ZRV2_solve_state* newton_solve_state();
  // tight_linear_tolerance and tight_angular_tolerance for the coming iteration.
  void set_tight_tolerances();
  // 1 when a help parameter of some main row is still waiting for its value.
  int has_pending_parameter();
  // Marks the nodes of every main row with an equation that the last rank analysis found dependent
  // (dependent_flags 0) as over-defined (ZRV2_matrix_row::mark_nodes_solved).
  void mark_dependent_rows();
  // The start rule of a circle coincident with a point and tangent to a curve at a resolved
  // equal-group parameter: 1 when it moved the circle.
  int start_beside_curve(ZRV2_g_node* circle);
  // Radius marks of primary record `index` (bits below), grown with the records.
  std::int32_t& radius_marks_of(std::size_t index);
  static constexpr std::int32_t kRadiusInverted = 1;  // the circle's radius passed through zero
  static constexpr std::int32_t kRadiusFlipped = 2;   // the current step was mirrored through zero
  std::vector<std::int32_t> radius_marks;             // per primary record, see radius_marks_of
  // ---- rows of records ----
  // The row of a record of an equation, inequality, radius or scale factor (null when it gets none),
  // numbered from the current equation count; inequality rows get no number. `analysis` selects the
  // rules of the rank analysis.
  ZRV2_matrix_row* create_value_row(ZRV2_subdiagram_c_record* record, int analysis);
  // The row of any constraint record: create_value_row, or the chooser of the mode for a d_node.
  ZRV2_matrix_row* create_record_row(ZRV2_subdiagram_c_record* record, int analysis, int analysis_mode,
                                     ZRV2_flag& mark_1, ZRV2_flag& mark_2);
  // Counts a constraint whose row could not measure it (a derivative constraint without the spline
  // condition its row reads) and gives no row; a preparation that met one fails, so that the group
  // is reported unsolved rather than solved without the constraint's equations.
  ZRV2_matrix_row* unmeasurable_row();
  std::int32_t unmeasurable_row_requests = 0;  // such constraints met by the last preparation
  // The coincidence, scalable-set tangent and curve-row factories (null: the caller's default row).
  ZRV2_matrix_row* create_coincidence_row(ZRV2_h_node* link, int first_equation, ZRV2_flag& mark_1, ZRV2_flag& mark_2);
  ZRV2_matrix_row* create_scalable_set_tangent_row(ZRV2_h_node* link, int first_equation);
  ZRV2_matrix_row* create_curve_row(int first_equation, ZRV2_d_node* d, ZRV2_row_list* list);
  // ---- added by sdcols ----
  // Column numbering of a compute preparation: secondary records, then primary ones (offset curves
  // are left to number_offset_columns); one column_scales entry per column.
  void number_compute_columns();
  // After the offset and copy columns: each record whose direction freedom is a column takes that
  // column's scale, the largest rotation scale among the records sharing it.
  void share_direction_scales();
  // Column numbering of an analysis preparation (mode 0 or 1): also counts the negative codes
  // (fixed_code_count) and the circle radii (radius_freedom_count).
  void number_analysis_columns(int analysis_mode);
  // The rows' free help parameters take columns after the freedoms (rows_second too with the flag);
  // answers the new variable count.
  int number_help_parameter_columns(int include_second);
  std::vector<double> column_scales;  // per column: 1, or the rotation scale of its direction
  std::int32_t next_fixed_code = -1;  // the next negative code the column numbering gives out
  // ---- the cascade's fallback entries ----
  // The fallback entry's groups that decline the analysis.
  int recognise_dependent_curve();
  int recognise_minimum_configuration();
  // Keep flags of the dependent-equation analysis: a kept row is never relaxed.
  bool row_kept(ZRV2_matrix_row* row) const;
  void keep_row(ZRV2_matrix_row* row);
  // matrix_size := max(variable_count, equation_count).
  void update_matrix_size();
  // Numbers, walking the rows backwards, every equation whose code `keep` accepts; the count.
  int renumber_equations(bool (*keep)(std::int32_t code));
  // Rows whose first code is `code` are numbered on from equation_count, walking backwards.
  void number_rows_with_code(std::int32_t code);
  // The group holds geometry with a leave-alone support record.
  bool has_supported_geometry(class ZRV2_idimension_system* system);
  // Primary geometry whose shape follows another curve is read again from the application.
  void refresh_dependence_first_ends();
  // update_g_node (mode 1) under a fresh visit flag for every primary that is a dependence first end.
  int update_dependence_first_ends();
  // The same placement in mode 0 (help points left as they are), before a solve reads residuals: a
  // curve that cannot be placed keeps its shape and the solve decides.
  void place_dependence_first_ends();
  // Drops the pair constraint records from the end of the constraint records, releasing each pair's
  // temporary constraint.
  void drop_pair_constraint_records();

  std::vector<ZRV2_matrix_row*> kept_rows;  // rows whose keep flag is set; not owned
};

// The derivative context of the node's own record in the subdiagram; null without one.
ZRV2_derivative_context* zrv2_g_node_derivative_context(ZRV2_subdiagram* subdiagram, ZRV2_g_node* g);
// The largest equation state of a constraint record; 0 for null or without states.
std::int32_t max_state(const ZRV2_subdiagram_c_record* record);

// ---- free functions ----
// The strategy cascade (subdiagram_cascade.cpp).
int zrv2_records_have_flag(int count, const std::unique_ptr<ZRV2_subdiagram_g_record>* records);
int zrv2_strategy_disabled(ZRV2_subdiagram* subdiagram);
int zrv2_spline_end_control_points(ZRV2_h_node* link, ZRV2_g_node** first, ZRV2_g_node** second);
// Rows and columns.
bool zrv2_is_translation_freedom(ZRV2_subdiagram* subdiagram, ZRV2_g_node* g, int index);
int zrv2_record_index_of(ZRV2_subdiagram* subdiagram, ZRV2_g_node* g);
bool zrv2_rows_find_help_parameters(ZRV2_subdiagram* subdiagram, ZRV2_row_list* list);
bool zrv2_is_active_status(ZRV2_subdiagram_c_record* record, int status);
void zrv2_collect_column_sharing_dependents(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_stack<ZRV2_g_node>& stack);
// Searches and tests over the subdiagram.
bool zrv2_flagged_path_search(ZRV2_subdiagram* subdiagram, ZRV2_g_node* node, ZRV2_g_node* target, ZRV2_flag& mark,
                              ZRV2_stack<ZRV2_node>& stack);
ZRV2_g_node* zrv2_class_member_in_list(ZRV2_subdiagram* subdiagram, ZRV2_node_list* members, ZRV2_g_node* g);
int zrv2_turns_clockwise(ZRV2_g_node* a, ZRV2_g_node* b);
// Rank analysis of a Jacobian with the arguments and outputs of the dense rank analysis
// (numeric/svd.h). A large Jacobian whose rows and columns gather into a narrow band is decided from
// singular values computed within the band, at O(n^2 b) instead of O(n^3); the decision is the same.
// The dense analysis remains for small or wide-band matrices, for marks of a matrix that lost rank,
// and when the application's maths routines take large decompositions.
int zrv2_jacobian_rank_analysis(const Tarnis::zrv2::matrix::v1::matrix& jacobian, ZRV2_manager_globals* kit, int* marks,
                                double* ratio, int* gap, int strict, int use_gap, int mode);
