/*
 * Lets a profile component run a dimension system as separate steps on state that outlives each
 * call, mainly the manager's drag request, the position caches and the node snapshot.
 * begin_evaluation blocks the profile and either resets the systems or keeps their last
 * evaluation; capture_positions then records where everything stands. A drag_with_* call stores a
 * request, the evaluate operations solve, and the restore, compare and output operations work from
 * the caches and node statuses. end_evaluation lifts the block and deletes the snapshot, so
 * whatever needs captured data has to run before it.
 */
#pragma once
// The object-style entry of a dimension system for the sibling profile component: 189 operations
// through which the component builds its objects into the model, installs its provider, steers an
// evaluation step by step, drags geometry and reads back positions, statuses and lists. The only
// implementation is ZRV2_profile_itf_impl (profile/profile_itf_impl.h), made and owned by the manager.
//
// Status convention: operations that answer a status give 0 for success and 2 for failure (a null
// required node fails); predicates give 1 / 0. Points and directions are two doubles; transforms are
// row-major 3 x 3 matrices. Profile-owned items are made with the owner flag, so the kit asks the
// provider, not the application callbacks, about them.

struct ZRV_dimension_system;
// Forward declarations are enough here because the interface passes these types by pointer; a
// caller that looks inside one needs its own header.
struct ZRV_journal_stream;
class R8K_journal_registry;
class ZRV2_hxb_provider;
class ZRV2_node;
class ZRV2_g_node;
class ZRV2_d_node;
class ZRV2_e_node;
class ZRV2_p_node;
class ZRV2_r_node;
class ZRV2_v_node;

// Every operation except the destructor is pure virtual, so one added here must also be overridden
// in the implementation, or that class turns abstract and can't be created.
class ZRV2_zrv_itf {
 public:
  // Virtual so that deleting through a pointer to this interface also runs the implementation's
  // destructor.
  virtual ~ZRV2_zrv_itf() = default;

  // ---- Set-up and journal ----
  virtual int set_provider(ZRV2_hxb_provider* provider) = 0;
  virtual int owner(ZRV_dimension_system** out) = 0;
  virtual int resolutions(double* linear, double* angular) = 0;
  virtual int journal_registry(R8K_journal_registry** out) = 0;
  virtual int journal_by_name(const char* file_name, int options, int xmit_level) = 0;
  virtual int journal_by_ptr(const ZRV_journal_stream* stream, int options, int xmit_level) = 0;

  // ---- Model building ----
  virtual int add_offset_dimension(void* pointer, ZRV2_d_node** out) = 0;
  virtual int add_d4(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third, ZRV2_g_node* fourth,
                     ZRV2_d_node** out) = 0;
  virtual int add_d3(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third, ZRV2_d_node** out) = 0;
  virtual int add_d(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_d_node** out) = 0;
  virtual int add_loop_length_dimension(void* pointer, ZRV2_d_node** out) = 0;
  virtual int add_loop_area_dimension(void* pointer, ZRV2_d_node** out) = 0;
  virtual int application_dimension_value(void* dimension, double* value) = 0;
  virtual int loop_dimension_value(ZRV2_d_node* loop, double* value, int flag) = 0;
  virtual int set_loop_edges(ZRV2_d_node* loop, int flag_1, int flag_2, int flag_3, int n,
                             const unsigned char* edge_flags, ZRV2_g_node* const* first_nodes, void* const* edge_items,
                             ZRV2_g_node* const* second_nodes, void* const* extra_items) = 0;
  virtual int erase_g_node(ZRV2_g_node* node) = 0;
  virtual int erase_e_node(ZRV2_e_node* node) = 0;
  virtual int erase_d_node(ZRV2_d_node* node) = 0;
  virtual int add_inequality(void* pointer, ZRV2_e_node** out) = 0;
  virtual int add_g_to_e(ZRV2_e_node* equation, ZRV2_g_node* node) = 0;
  virtual int suppress_d_node(ZRV2_d_node* node) = 0;
  virtual int unsuppress_d_node(ZRV2_d_node* node) = 0;
  virtual int unsuppress_all_d_nodes() = 0;
  virtual int add_g(void* pointer, ZRV2_g_node** out) = 0;
  virtual int report_erased_g_node(ZRV2_g_node* node, void* pointer) = 0;
  virtual int change_g_pointer(ZRV2_g_node* node, void* pointer) = 0;
  virtual int set_profile_item(ZRV2_g_node* node, void* item) = 0;

  // ---- Moving geometry ----
  virtual int move_point_to(ZRV2_g_node* node, const double* point, int use_cache) = 0;
  // Turns the line about its present point, then shifts that point onto the requested one. The
  // direction need not be unit length; a zero one counts as (1, 0). A line at (1, 1) along (1, 0),
  // sent to (4, 5) along (0, 2), makes a quarter turn and shifts by (3, 4). Without use_cache a
  // fixed public node or set member stays put and the answer is still 0; with it, a missing cache
  // fails.
  virtual int move_line_to(ZRV2_g_node* node, const double* point, const double* direction, int use_cache) = 0;
  // Takes circles and fixed-radius circles. The size travels as a difference: from radius 3 to 5
  // the transform carries a radius change of 2. Without use_cache, internal geometry also stays
  // put and reports success.
  virtual int move_circle_to(ZRV2_g_node* node, const double* centre, double radius, int use_cache) = 0;
  // Rotates about the present centre, then translates, and carries the major and minor radii as
  // two separate changes from the present values.
  virtual int move_ellipse_to(ZRV2_g_node* node, const double* centre, const double* direction, double major_radius,
                              double minor_radius, int use_cache) = 0;
  // A parametric curve reloads its geometry and drops its transforms. An offset curve gets a
  // radius change of stored minus current distance, so 4 stored against 2.5 current gives 1.5; a
  // distance that is not finite fails, as does any other kind of node.
  virtual int refresh_curve(ZRV2_g_node* node, int use_cache) = 0;
  virtual int restore_from_cache(ZRV2_g_node* node) = 0;

  // ---- Evaluation steps ----
  virtual int begin_evaluation(int mode, int* reset_code) = 0;
  // Marks the pending chirality requests as applied, so that the next begin_evaluation that resets
  // can erase them. The closing journal snapshot is written only when journalling and its xmit
  // option are both on.
  virtual int end_evaluation(int mode) = 0;
  virtual int reload_geometries() = 0;
  virtual int reload_regenerated_geometries() = 0;
  virtual int notify_spline_updates() = 0;
  virtual int notify_conic_updates() = 0;
  // The evaluation kind is translated before it reaches the systems: 2 and 3 become 1, 4 becomes
  // 2, 5 becomes 4, 6 becomes 3 and the rest 0.
  virtual int refresh_dimension_data(int evaluation_kind) = 0;
  // Nonzero new_caches starts caching afresh for geometry and help points; zero captures again
  // into the caches already there. Both replace the node snapshot. The answer is 0 even if a cache
  // could not capture, so it does not prove that every position was recorded.
  virtual int capture_positions(int new_caches) = 0;
  // Replaces any earlier drag request. Targets are measured against the captured positions for
  // request_kind 4 and the initial ones otherwise, and the present positions are put back before
  // the provider hears that the request is ready.
  virtual int drag_with_kinds(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* values,
                              const int* kinds, int mode, int request_kind) = 0;
  virtual int drag_with_values(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* first,
                               const double* second, int mode, int request_kind) = 0;
  virtual int drag_with_radii(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* radii,
                              int mode, int request_kind) = 0;
  virtual int drag_with_common_transform(int n, ZRV2_g_node* const* nodes, const double* transform, const double* radii,
                                         int mode, int request_kind) = 0;
  // Extends the stored request, so one of the drag_with_* operations must come first; without a
  // request it answers 2.
  virtual int extend_drag(int count, ZRV2_g_node* const* leaders, ZRV2_g_node* const* followers) = 0;
  virtual int apply_transform_steps() = 0;
  virtual int report_circle_inversions() = 0;
  // Positions back from the position caches (each cache by its geometry's reset flag, or all with
  // the given restore mode); with the flag the pattern nodes refresh too.
  virtual int restore_from_caches(int evaluation_kind, int refresh_variables) = 0;
  virtual int restore_from_caches_as(int evaluation_kind, int restore_mode, int refresh_variables) = 0;
  // Touches only systems whose cache_state is 2. The curve snapshots are taken last, after the
  // transforms are reset and the curve data refreshed, so they record the reset shapes.
  virtual int reset_re_evaluated_systems() = 0;
  // Parametric curves fold their transform records into their caches, and get them back.
  virtual int check_cached_curves() = 0;
  virtual int check_curve_caches() = 0;
  // Bakes the present transforms into the geometry's own data and commits the help points (only
  // profile geometry and the constraints touching it with the flag).
  virtual int commit_positions(int only_profile) = 0;
  // A failing system does not stop the pass: the rest are still reset, and the failure shows in
  // the final status.
  virtual int reset_transforms() = 0;
  virtual int refresh_system_lists() = 0;
  // Hubs are made first because they are among the nodes that get a duplicate set. Those nodes are
  // gathered into a list before any set is built, which keeps the building out of the walk over
  // the system's own list.
  virtual int build_loop_hubs() = 0;
  // The return value is 0 whatever happens; the evaluation type arrives in result. With flag_1 the
  // help-point values are saved before the solve and put back afterwards.
  virtual int profile_re_evaluate(int n, ZRV2_g_node* const* nodes, int mode, int flag_1, int flag_2, int* result,
                                  int flag_3) = 0;
  // Also returns 0 on a failed drag: flag becomes 1 when the outcome is ZRV_DRAG_FAILED. The value
  // argument is ignored.
  virtual int drag_evaluate(int mode, int* result, int* flag, double value) = 0;
  virtual int moved_evaluate(int mode, int flag, int* result, double value) = 0;
  // Statuses up to 3, 6 to 9 and 15 clear the flag at once, 10 to 14 are tested against the
  // geometry, and others pass: 7 clears it, 5 does not, 12 depends on the test. Held constraints
  // are skipped, and loop dimensions count only when a test in 10 to 15 fails.
  virtual int all_satisfied(int* flag, int mode) = 0;
  // Runs the test on statuses 10 to 12 and 15 in systems whose check_switch is set, and drops the
  // answers; use all_satisfied to get a verdict.
  virtual int check_satisfaction(int mode) = 0;
  // Marks every cache in use, then clears the mark of what is still to be solved.
  virtual int invalidate_caches() = 0;
  // Writes the status snapshot taken with capture_positions into the nodes' saved statuses.
  virtual int restore_captured_positions() = 0;
  // Failure when a geometry (or help point) is not where its cache holds it.
  virtual int compare_caches(int mode_1, int mode_2) = 0;
  virtual int check_help_point_caches(int mode_1, int mode_2) = 0;
  virtual int finalise_constraint_statuses() = 0;
  virtual int finalise_geometry() = 0;
  virtual int derive_public_statuses() = 0;
  virtual int output_statuses() = 0;
  virtual int output_geometry() = 0;
  virtual int update_curves() = 0;
  virtual int update_curves_1() = 0;
  // Walks the systems from last to first, as push_variable_values does.
  virtual int refresh_copies() = 0;
  virtual int push_variable_values() = 0;
  // Sizes are absolute requests: with a present radius of 2, asking for 3 adds 1, asking for 0
  // takes away 2, and asking for -1 leaves it alone. A null matrix means no motion, except that
  // parametric curves and reshapeable splines and conics regenerate from their owner. Unusable
  // nodes are skipped without a failure.
  virtual int apply_transforms(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* radii,
                               const double* minor_radii) = 0;
  // Starts from 1 and stops at the first node not standing where the move would put its
  // untransformed data. Nodes of dependent shape are skipped, and keep has no effect.
  virtual int transforms_are_identity(int n, ZRV2_g_node* const* nodes, const double* const* transforms,
                                      const double* radii, const double* minor_radii, int keep, int* result) = 0;
  // With mode 1 the flag is set by a system whose cache_state is not 2; with other modes any
  // system sets it, so it stays 0 only when there are none.
  virtual int any_system_not_re_evaluated(int mode, int* flag) = 0;
  virtual int undo_evaluation(int mode) = 0;
  virtual int output_results(int flag) = 0;
  virtual int help_point_upkeep(int mode) = 0;
  // Answers 1 rather than 2 when the node has no public geometry, and leaves flag unwritten.
  virtual int reset_flag(ZRV2_g_node* node, int* flag) = 0;
  virtual int set_reset_flag(ZRV2_g_node* node, int flag_1, int flag_2) = 0;
  virtual int clear_reset_flags() = 0;
  // Reads the root system alone, while set_solve_phase writes to every system; both convert
  // between the profile's phase numbers and the kit's.
  virtual int solve_phase() = 0;
  virtual void set_solve_phase(int phase) = 0;
  virtual int last_evaluation_type() = 0;
  virtual void set_last_evaluation_type(int type) = 0;
  virtual unsigned char keep_base_positions() = 0;
  virtual void set_keep_base_positions(unsigned char value) = 0;
  // Reads the reuse mark on the geometry's position cache. Without a cache it gives 0 and the
  // setter does nothing, so set marks after capture_positions has made the caches.
  virtual unsigned char g_node_profile_mark(ZRV2_g_node* node) = 0;
  virtual void set_g_node_profile_mark(ZRV2_g_node* node, unsigned char mark) = 0;
  virtual int capture_states() = 0;
  virtual int restore_captured_states() = 0;

  // ---- Constraint settings ----
  virtual int change_chirality(ZRV2_d_node* node, ZRV2_g_node* first, ZRV2_g_node* second) = 0;
  virtual int refresh_all_alignments() = 0;
  virtual int update_alignment(ZRV2_d_node* node, int with_ends) = 0;
  virtual int update_all_alignments() = 0;
  virtual int refresh_d_node_data(ZRV2_d_node* node) = 0;
  virtual int dispatch_dimension_value(void* dimension, double* value) = 0;
  virtual int mark_newly_unresolved() = 0;
  virtual int collect_unchanged_region(ZRV2_g_node* node, int flag_1, int flag_2) = 0;
  virtual int mark_all_not_consistent(int flag_1, int flag_2) = 0;
  virtual void update_node_cache(ZRV2_node* node) = 0;
  virtual int set_public_status(ZRV2_d_node* node, int status) = 0;
  virtual int set_g_node_fixed(ZRV2_g_node* node, int fixed) = 0;
  virtual int set_p_node_fixed(ZRV2_p_node* node, int fixed) = 0;
  virtual int clear_inversion_mark(ZRV2_g_node* node) = 0;
  virtual int set_help_parameter(ZRV2_d_node* node, int first_end, double value) = 0;
  virtual int set_help_parameter_on(ZRV2_d_node* node, ZRV2_g_node* on, double value) = 0;
  virtual int place_help_points(ZRV2_d_node* node) = 0;
  virtual int place_coincident_help_points(ZRV2_g_node* node) = 0;

  // ---- Node enquiries ----
  virtual int d_node_kind(ZRV2_d_node* node) = 0;
  virtual int d_node_public_status(ZRV2_d_node* node) = 0;
  virtual int loop_public_status(ZRV2_d_node* loop) = 0;
  virtual int loop_value_from_profile(ZRV2_d_node* loop) = 0;
  virtual int d_node_internal_status(ZRV2_v_node* node) = 0;
  virtual int d_node_has_resolved_status(ZRV2_v_node* node) = 0;
  virtual int d_node_satisfied(ZRV2_v_node* node) = 0;
  virtual double help_parameter_on(ZRV2_g_node* node, ZRV2_d_node* dimension) = 0;
  virtual void* profile_handle(ZRV2_g_node* node) = 0;
  virtual void* profile_d_item(ZRV2_d_node* node) = 0;
  virtual int g_node_kind(ZRV2_g_node* node) = 0;
  virtual int g_node_public_status(ZRV2_g_node* node) = 0;
  virtual int g_node_internal_status(ZRV2_g_node* node) = 0;
  virtual int g_node_is_placed(ZRV2_g_node* node) = 0;
  virtual int p_node_is_free(ZRV2_p_node* node) = 0;
  virtual int g_node_is_fixed(ZRV2_g_node* node) = 0;
  virtual int g_node_in_set(ZRV2_g_node* node) = 0;
  virtual int is_copy_node(ZRV2_g_node* node) = 0;
  virtual int g_node_is_anchored(ZRV2_g_node* node) = 0;
  virtual int has_end_extension(ZRV2_g_node* node) = 0;
  virtual double required_value(ZRV2_v_node* node) = 0;
  virtual int list_g_nodes(int capacity, ZRV2_g_node** nodes, void** pointers) = 0;
  virtual int get_d_of_g(ZRV2_g_node* node, int capacity, ZRV2_d_node** nodes, void** pointers) = 0;
  virtual int get_r_of_g(ZRV2_g_node* node, int capacity, ZRV2_r_node** nodes) = 0;
  virtual int get_g_of_d(ZRV2_d_node* node, int capacity, ZRV2_g_node** nodes, void** pointers) = 0;
  virtual int get_v_of_d(ZRV2_d_node* node, ZRV2_g_node** out) = 0;
  virtual int identity_cluster_has_kind(int kind, ZRV2_g_node* node) = 0;
  virtual int d_node_touches(ZRV2_d_node* node, ZRV2_g_node* g, int group) = 0;
  virtual ZRV2_p_node* help_p_node(ZRV2_d_node* node, ZRV2_g_node* g) = 0;
  virtual ZRV2_p_node* add_parameter_node(void* pointer, ZRV2_d_node* node, ZRV2_g_node* curve) = 0;
  virtual int help_parameter_of(ZRV2_g_node* curve, ZRV2_d_node* node, double* value) = 0;
  virtual int help_parameters_of(ZRV2_g_node* curve, ZRV2_d_node* node, double* values) = 0;
  virtual int help_point_of(ZRV2_g_node* node, ZRV2_d_node* dimension, double* point) = 0;
  virtual int update_extensions(ZRV2_g_node* node) = 0;

  // ---- Geometry value enquiries (answered from the node's special node or duplicate copy) ----
  virtual int evaluate_curve(ZRV2_g_node* node, double parameter, int unused_1, int unused_2, double* point,
                             double* first, double* second) = 0;
  virtual int end_extension_types(int* type, int* end_type, int* start_type, ZRV2_g_node* node, int end) = 0;
  virtual void end_extension_limit(double* limit, int* enabled, ZRV2_g_node* node, int end) = 0;
  // No status comes back from the void enquiries, so the caller has to pass a node of the fitting
  // kind.
  virtual void current_point_position(double* point, ZRV2_g_node* node) = 0;
  virtual void current_line_point(double* point, ZRV2_g_node* node) = 0;
  virtual void current_line_direction(double* direction, ZRV2_g_node* node) = 0;
  virtual void current_circle_center(double* point, ZRV2_g_node* node) = 0;
  virtual double current_circle_radius(ZRV2_g_node* node) = 0;
  virtual void current_ellipse_center(double* point, ZRV2_g_node* node) = 0;
  virtual void current_ellipse_direction(double* direction, ZRV2_g_node* node) = 0;
  virtual double current_ellipse_major_radius(ZRV2_g_node* node) = 0;
  virtual double current_ellipse_minor_radius(ZRV2_g_node* node) = 0;
  virtual int current_curve_limits(double* low, double* high, ZRV2_g_node* node) = 0;
  virtual int parameter_tolerance(ZRV2_g_node* node, double* value) = 0;
  virtual int is_unbounded(ZRV2_g_node* node) = 0;
  virtual int has_dependent_shape(ZRV2_g_node* node) = 0;
  virtual double current_curve_period(ZRV2_g_node* node) = 0;
  virtual void current_curve_direction(double* direction, ZRV2_g_node* node) = 0;
  virtual void evaluate_curve_as(double* point, double* first, double* second, ZRV2_g_node* node, double parameter,
                                 int flag) = 0;
  virtual void second_derivative_at(double* vector, ZRV2_g_node* node, double parameter) = 0;
  virtual int current_discontinuity_count(ZRV2_g_node* node) = 0;
  virtual void current_discontinuity_data(double* parameter, double* points, ZRV2_g_node* node, int index,
                                          int flag) = 0;
  virtual void transform_matrix(ZRV2_g_node* node, void** item, int* unbounded, double* matrix) = 0;
  virtual void copy_transform_matrix(ZRV2_g_node* node, void** item, double* matrix) = 0;
  virtual double current_offset_distance(ZRV2_g_node* node) = 0;
  virtual ZRV2_g_node* offset_root(ZRV2_g_node* node) = 0;
  virtual void enquire_transform(double* record, ZRV2_g_node* node) = 0;
  virtual void reset_and_repartition() = 0;

  // ---- Reserved, debug and statistics ----
  virtual int reserved_1() = 0;
  virtual int reserved_2() = 0;
  virtual int reserved_3() = 0;
  virtual int reserved_4() = 0;
  virtual int debug_xmit(const char* file_name, int level, int flag_1, int flag_2, int value) = 0;
  virtual int dump_tag(const void* object) = 0;
  virtual int dump_index(const void* object) = 0;
  virtual int set_dump_tag(const void* object, int tag) = 0;
  virtual int journal_snapshot(int event) = 0;
  virtual int poll_abort(int reset, int* aborted) = 0;
  virtual int self_check_1() = 0;
  virtual int self_check_2() = 0;
  virtual int self_check_3() = 0;
  virtual void reset_statistics() = 0;
  virtual void finish_statistics() = 0;
};
