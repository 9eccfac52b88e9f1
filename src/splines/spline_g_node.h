#pragma once
// ZRV2_spline_g_node: the geometry node of a B-spline curve (kind SPLINE). It owns its curve geometry,
// its interpolation conditions (a ZRV2_ic_node_list with two index arrays), its interpolation solvers
// and its help-parameter snapshot; it owns neither its control-point nodes nor the conditions'
// g_nodes, to which it is tied through the attached-node arrays in both directions.
// Invariant once a record is loaded: one control-point node entry and one declared freedom per control
// point of the curve; condition_count equals the members of the condition list and both index arrays.

#include <cstdint>
#include <vector>

#include "foundation/containers/small_array.h"
#include "foundation/values/vector_2d.h"
#include "nodes/geometry_node.h"

class ZRV2_ic_node;
class ZRV2_ic_node_list;
class ZRV2_help_point;
class ZRV2_spline_g_node;
class ZRV2_spline_interpolator;
class ZRV2_fast_spline_solver;
class ZRV2_fast_spline_source;
class ZRV2_d_node;
class zrv2_spline_data_mask_guard;

// Saved parameters of the help points that lie on a spline while the curve evaluates from its
// creation shape. Owned by its spline node.
class ZRV2_spline_parameter_snapshot {
 public:
  static constexpr int kCapacity = 10000;
  // Inactive, count 0, recording the curve's periodicity and rationality now.
  explicit ZRV2_spline_parameter_snapshot(ZRV2_spline_g_node* owner);
  ~ZRV2_spline_parameter_snapshot();
  ZRV2_spline_parameter_snapshot(const ZRV2_spline_parameter_snapshot&) = delete;
  ZRV2_spline_parameter_snapshot& operator=(const ZRV2_spline_parameter_snapshot&) = delete;

  // 0 (nothing) when already active; else records the help points on the curve and their parameters,
  // switches the curve to its creation shape and answers 1.
  int take();
  // 0 (nothing) when not active; else switches the curve back and restores every stored parameter; 1.
  int restore();

  struct entry {
    ZRV2_help_point* help_point;  // not owned
    double parameter;
  };
  ZRV2_spline_g_node* spline = nullptr;  // the owner
  std::int32_t periodic_at_creation = 0;
  std::int32_t rational_at_creation = 0;
  std::int32_t periodic_when_taken = 0;
  std::int32_t rational_when_taken = 0;
  std::int32_t active = 0;
  std::int32_t count = 0;
  std::int32_t capacity = kCapacity;
  entry* entries = nullptr;  // owned, capacity entries
};

class ZRV2_spline_g_node : public ZRV2_g_node {
 public:
  // From the application's record: kind SPLINE over a new spline geometry for `pointer`, linked at the
  // head of `list`. The record is loaded at once (load_data, initial); its result goes to *result.
  ZRV2_spline_g_node(void* pointer, zrv2_spline_data_mask_guard* guard, int* result, ZRV2_node_list* list,
                     ZRV2_model_statistics* statistics, ZRV2_manager_globals* context, int internal_flag);
  // Copy over the source's geometry in `list` (for split copies): the integer fields, the scaling
  // centre and, when the source has control-point nodes, those nodes with their effective freedoms.
  // Conditions are not copied.
  ZRV2_spline_g_node(ZRV2_spline_g_node& source, ZRV2_node_list* list);
  // Releases the arrays; conditions, solvers and snapshot are released by erase.
  ~ZRV2_spline_g_node() override;

  // ---- ZRV2_g_node overrides ----
  void erase() override;
  void collect_dependence_group(ZRV2_stack<ZRV2_g_node>& stack, ZRV2_flag& mark) override;
  void release_working_data() override;
  void detach_node(ZRV2_g_node* node) override;
  void swap_saved_state_2() override;
  void swap_saved_state_1() override;
  void save_state_1() override;
  int check_dependence_group(int* out, int arg) override;
  void mark_tangent_partners(ZRV2_flag& flag, int group = 0) override;
  void unmark_tangent_partners(ZRV2_flag& flag, int group = 0) override;
  ZRV2_g_node* as_spline_g_node() override { return this; }
  const ZRV2_g_node* as_spline_g_node_const() const override { return this; }
  void propagate_transform() override;
  int get_geometry_value_1() override;
  int get_geometry_value_2() override;
  void register_dependence_partners() override {}
  int is_spline() override { return 1; }
  ZRV2_geometry* get_spline_geometry() override { return geometry_object(); }
  int find_control_point_index(ZRV2_g_node* point, int* index) override;
  int is_spline_rigid() override { return rigidity == 0 ? 1 : 0; }
  ZRV2_node_list* get_interp_condition_list() override;
  void update_interp_conditions() override;
  int interp_condition_count() override;
  ZRV2_g_node* get_control_point_node(int index) override;
  ZRV2_g_node* get_control_point_node_2(int index) override;
  int is_spline_periodic() override;
  int is_rigidity_0() override;
  int is_rigidity_1() override;
  int is_rigidity_3() override;
  int control_point_total() override;
  void update_control_points() override;
  int has_under_defined_control_point() override;
  int get_child_index(ZRV2_g_node* child, int* index) override;
  // The same; with by_class set a control-point node in the child's (positive) identity class counts.
  int get_child_index(ZRV2_g_node* child, int by_class, int* index);
  void replace_control_point(ZRV2_g_node* old_node, ZRV2_g_node* new_node) override;
  ZRV2_ic_node* interp_condition_2(int index) override;
  int find_interp_condition(ZRV2_g_node* node, int* index, int flag) override;
  void mark_interp_conditions_modified() override;

  // ---- Spline node operations ----
  // Cuts the ties to every control-point node and every condition's given g_node: the spline drops
  // each from its attached nodes and, unless it is `exception`, each drops the spline.
  virtual void detach_defining_nodes(ZRV2_g_node* exception);
  // 0 for a bounded curve, else the closing parameter.
  virtual double periodic_end_parameter();
  // 1 when a counting condition is a first-derivative one or a second-derivative one of notable size.
  virtual int has_derivative_conditions();

  // Conditions (the split copy answers from its original): null outside 0 .. count - 1; by_type reads
  // the by-type array when it exists.
  ZRV2_ic_node* get_interp_condition(int index, int by_type) override;
  ZRV2_ic_node* get_interp_condition_2(int index, int by_type) override;
  // POINT `node`: first list-order condition whose effective g_node is the node; 1 with *index, else 0.
  int interp_condition_index(ZRV2_g_node* node, int* index) override;
  int is_interpolated_spline() override { return dependence == 1 ? 1 : 0; }
  int is_local_solving_spline() override { return solving_mode == 1 ? 1 : 0; }

  // Asks the owner for the scaling centre; keeps the answer (and the node for SPECIFIED).
  int query_scaling_centre(ZRV2_g_node** out_node);
  // The ZRV_BS_* mask a regular spline_update asks for.
  std::uint32_t default_update_mask();
  // 0 for an interpolated spline, else the declared freedom of control point i (0 out of range).
  int declared_cp_freedom(int index);

  // Help-parameter snapshot.
  void create_parameter_snapshot();
  int toggle_parameter_snapshot(int restore);
  void discard_parameter_snapshot();

  // ---- Record exchange (splines/spline_g_node_data.cpp) ----
  // Loads the record into the node and its curve; the interpolation solve's result (0, 3 or 4).
  int load_data(zrv2_spline_data_mask_guard* guard, int initial);
  // The replacing variant: the given mask becomes the record's.
  int replace_data(zrv2_spline_data_mask_guard* guard);
  int replace_in_update_callback(zrv2_spline_data_mask_guard* guard, int mode);
  int update_in_update_callback(zrv2_spline_data_mask_guard* guard, int mode);
  int accept_update_after_change(zrv2_spline_data_mask_guard* guard);
  int light_update(zrv2_spline_data_mask_guard* guard);
  // Writes every asked field of the guard's record.
  void fill_spline_data(zrv2_spline_data_mask_guard* guard);
  // Re-captures every curve snapshot when the initial one holds another control-point count.
  void refresh_snapshots_if_resized();
  // FREE for an interpolated spline; else the declared freedom, FIXED for a node standing for a fixed
  // or frozen application node of an ordinary kind.
  int effective_cp_freedom(int index);
  // Runs the interpolation solve over the conditions: 0, 3 or 4; the statuses follow.
  int solve_interpolation(int periodic, int order, int cp_count, int condition_count, double* knots, double* weights,
                          ZRV2_vector_2d* control_points, int use_linked_values, int direct);

  // ---- Conditions (splines/spline_g_node_conditions.cpp) ----
  // Rebuilds or updates the condition list from the record.
  void rebuild_interp_conditions(zrv2_spline_data_mask_guard* guard, int periodic);
  // Rebuilds the by-type array from the list.
  void sort_conditions_by_type();
  // Rebuilds the list-order array from the list.
  void rebuild_condition_array();
  // Frees both arrays, erases every condition, deletes the list; count 0.
  void drop_all_conditions();
  // Counts of the conditions the application gave (solver-added ones skipped).
  int application_condition_count();

  // ---- Record checks and starting data (splines/spline_g_node_knots.cpp) ----
  bool validate_change(zrv2_spline_data_mask_guard* guard, int splines_450, int after_change);
  // The knot-vector rule: n non-decreasing knots, no run of equal ones (within tau times the largest
  // magnitude) longer than k, and a non-empty domain.
  static bool knots_acceptable(int k, int n, const double* knots, double tau);
  int record_cp_count(zrv2_spline_data_mask_guard* guard);
  int knots_from_conditions(int periodic, int order, ZRV2_small_array<double>& knots);
  int conditions_are_hermite();
  void initial_control_points(int count, int order, int periodic, const double* knots, ZRV2_vector_2d* positions);
  void fill_missing_control_points(ZRV2_vector_2d* positions, ZRV2_g_node* const* nodes, int count);

  // ---- Set-up before resolution (splines/spline_setup.cpp) ----
  // How many control points need a point node: 0, 1 (control point 0 only) or 2 (all).
  int control_point_need();
  // Child nodes and constraints of the spline's definition: point nodes go to `list`, constraints to
  // `constraints`; dependence links to the control-point nodes only with top_level set.
  void build_child_nodes(ZRV2_node_list* list, ZRV2_node_list* constraints, int top_level);
  // A closed polygon given with repeated points: the last k control-point nodes become the first k.
  void close_repeated_control_points(int degree);
  // Control point i := the reference point of its node (or, in a scalable set, of the node's
  // attached node inside the set). Nothing for an interpolated spline.
  void load_control_points_from_nodes(int transformed);
  // COINCIDENT help-point constraints tying clamped curve ends to the end control-point nodes.
  void tie_clamped_ends(ZRV2_node_list* constraints);
  void add_end_coincidence(ZRV2_g_node* node, double t, ZRV2_node_list* constraints);
  // Adds solver-made conditions so that every parameter site carries an even equation count.
  void complete_interp_conditions();
  // CP_DEPENDENCE constraints between the control-point nodes of an interpolated spline and it.
  void add_cp_dependences(ZRV2_node_list* constraints);
  // Nodes that depend on the spline depend directly on what the spline depends on.
  void add_partner_dependences(ZRV2_node_list* constraints);
  // The fast interpolation solver, made only where it applies and its rows fit the control points.
  void prepare_fast_solver();
  void delete_fast_solver();
  // Control-point node i := node, moving the spline's DEPENDENCE to the old node onto it.
  void replace_defining_point(int index, ZRV2_g_node* node);
  void prune_satisfied_derivative_pairs();

  // ---- Refresh, regeneration and notifications (splines/spline_refresh.cpp) ----
  // after_change 0: the regular update request; 1: the request after the application re-entered or
  // dragged the spline, which with a parameter snapshot restores (restore 1) or takes it instead.
  int notify_spline_update(int after_change, int restore) override;
  // The curve from its defining nodes after solving; false when the interpolation solve failed.
  bool refresh_geometry(int skip_solve, int post);
  // Every condition refreshes its vector.
  void refresh_interp_conditions(int mode);
  int update_parameterisation();
  // Chord-length parameters into the knot scratch; false when none could be made.
  bool chord_length_parameters();
  void apply_chord_length_knots();
  // Reports spline_changed when a defining node moved or the curve left its snapshot.
  void check_regeneration();
  // Before each compute pass: a spline in a rigid set follows its control-point nodes.
  void sync_control_points();
  bool can_regenerate();
  bool has_dependent_derived_node();
  // Regeneration after a drag: `help_points` re-places the help points; `fast` allows the fast solver.
  int regenerate_spline(int help_points, int fast);
  void reset_for_evaluation(int argument) override;
  int apply_transform_records(int with_phase_switch) override;
  void report_status_change(int use_first_copy) override;
  int regenerate(int mode, int undo) override;

  // ---- Services to other subsystems (splines/spline_services.cpp) ----
  // 1 when the two splines have the same definition (structure, condition types, curve structure).
  int same_definition_as(ZRV2_spline_g_node* other);
  // How many defining points are held by fixed geometry through identities, not through `other`.
  int count_fixed_defining_points(ZRV2_spline_g_node* other);
  // The constraint of the first zero second-derivative condition at x; null when none.
  ZRV2_d_node* inflection_constraint_at(double x);
  // The POINT g_node linked to the first condition at x; null when none.
  ZRV2_g_node* interp_point_node_at(double x);
  // Prunes the other spline's zero second-derivative conditions at this spline's; 1 when any went.
  int prune_matching_inflections(ZRV2_spline_g_node* other);
  void mark_condition_nodes_modified() { mark_interp_conditions_modified(); }

  // ---- Control-point nodes ----
  int cp_node_count() const { return cp_nodes.count(); }
  ZRV2_g_node* cp_node(int index) const { return index >= 0 && index < cp_nodes.count() ? cp_nodes[index] : nullptr; }

  std::int32_t given_mask = 0;                       // ZRV_BS_* bits of the record the node was last built from
  std::int32_t rigidity = 3;                         // ZRV_BS_RIGIDITY_*: FLEXIBLE until set
  std::int32_t dependence = 0;                       // ZRV_BS_DEPENDENCE_*: CP until set
  std::int32_t solving_mode = 0;                     // ZRV_BS_SOLVING_MODE_*
  std::int32_t parameterisation = 1;                 // ZRV_BS_PARAMETERISATION_*: VARIABLE until set
  ZRV2_g_node* scaling_centre_node = nullptr;        // not owned; set only for a SPECIFIED answer
  std::int32_t scaling_centre_mode = 1;              // last scaling_centre answer: DEFAULT at construction
  ZRV2_small_array<ZRV2_g_node*> cp_nodes;           // one per control point, not owning; null entries allowed
  ZRV2_small_int_array cp_freedoms;                  // ZRV_BS_CP_FREEDOM_* declared per control point
  std::int32_t condition_count = 0;                  // conditions in the list, solver-added ones included
  ZRV2_ic_node_list* conditions = nullptr;           // owned, or null when there are none
  ZRV2_ic_node** conditions_in_order = nullptr;      // owned, condition_count entries in list order
  ZRV2_ic_node** conditions_by_type = nullptr;       // owned or null: grouped COI .. DERIV1_LEN
  double closing_parameter = 0.0;                    // periodic splines: the parameter after the last condition
  ZRV2_spline_interpolator* interpolator = nullptr;  // owned, made at the first solve
  ZRV2_fast_spline_solver* fast_solver = nullptr;    // owned, made at set-up when it applies
  ZRV2_fast_spline_source* fast_source = nullptr;    // owned with the fast solver: its view of the spline
  ZRV2_spline_parameter_snapshot* parameter_snapshot = nullptr;  // owned
  ZRV2_small_array<double> knot_scratch;                         // work vector for chord-length parameters and knots

 protected:
  // Erase steps of the spline itself (the split copy runs its own first).
  void erase_spline();
  // The fast solver's view of this spline (splines/spline_refresh.cpp).
  ZRV2_fast_spline_source* make_fast_source();
  // The interpolation solve on copies of the curve's data, control points written back; its answer.
  int solve_on_copies(int fast);
  int write_back_points(int answer, const std::vector<ZRV2_vector_2d>& points);
  // reload_geometry on the node and on its original when that differs.
  void reload_defining_curves();
  // Free help points of the spline's original and of its derived nodes are written back.
  void write_back_help_points();
  // Sets the manager's spline being updated around one spline_update callback.
  void call_spline_update(std::uint32_t mask, int mode);
  // The shared body of load_data (replacing 0) and replace_data (replacing 1).
  int apply_record(zrv2_spline_data_mask_guard* guard, int initial, int replacing);
};

// The copy of a spline node in the duplicate node graph.
class ZRV2_ds_spline_g_node : public ZRV2_spline_g_node {
 public:
  ZRV2_ds_spline_g_node(void* pointer, zrv2_spline_data_mask_guard* guard, int* result, ZRV2_node_list* list,
                        ZRV2_model_statistics* statistics, ZRV2_manager_globals* context, ZRV2_g_node* original);
  ZRV2_g_node* get_ds_original() override { return ds_original; }
  void set_ds_original(ZRV2_g_node* original) override { ds_original = original; }
  int is_ds_node() override { return 1; }

  ZRV2_g_node* ds_original = nullptr;  // the node copied; not owned
};

// The split copy of a spline node made by the triconnected split; condition queries go to the node
// it was split from.
class ZRV2_split_spline_g_node : public ZRV2_spline_g_node {
 public:
  ZRV2_split_spline_g_node(ZRV2_spline_g_node& source, ZRV2_node_list* list);
  void erase() override;
  ZRV2_g_node* get_split_original() override { return split_original; }
  void set_split_flag() override { split_flag = 1; }
  void clear_split_flag() override { split_flag = 0; }
  // The split protocol shared with the other split copies (nodes/geometry/split_copy_g_node.h).
  void update_split_members() override;
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  ZRV2_g_node* get_original() override;
  int merge_public_status(int status) override;
  using ZRV2_g_node::set_split_index;
  void set_split_index(ZRV2_g_node* node) override;
  using ZRV2_g_node::finish_split;
  void finish_split(ZRV2_g_node* target) override;
  int split_enquiry() override { return split_flag; }
  int split_flag_set() override { return split_flag; }
  int interp_condition_count() override;
  ZRV2_ic_node* get_interp_condition(int index, int by_type) override;
  ZRV2_ic_node* get_interp_condition_2(int index, int by_type) override;
  ZRV2_ic_node* interp_condition_2(int index) override;
  void detach_defining_nodes(ZRV2_g_node* exception) override;
  double periodic_end_parameter() override;
  int has_derivative_conditions() override;

  ZRV2_spline_g_node* split_original = nullptr;  // not owned
  std::int32_t split_flag = 0;                   // split in progress
};

// The spline node behind a g_node, or null.
ZRV2_spline_g_node* zrv2_as_spline_node(ZRV2_g_node* node);

// Identities of the control points: equal identities are one unknown of the interpolation.
void zrv2_control_point_identities(std::int32_t given_mask, int count, int order, int periodic,
                                   ZRV2_g_node* const* nodes, const ZRV2_vector_2d* points, int* identities,
                                   double linear_resolution);
