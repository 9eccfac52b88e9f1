/*
 * Turns calls on the profile entry interface into work on one dimension-system manager and hands
 * the outcome back as plain codes or through out pointers. The class adds no state beyond the
 * manager pointer, so whatever lasts from one call to the next, such as the solve phase or
 * captured positions, is kept outside this object. Callers build nodes, move geometry, run the
 * evaluation steps and then enquire about the result. The free functions at the end translate
 * phases, statuses, journal events and refresh kinds, and several of these maps do not keep
 * numeric order.
 */
#pragma once
// The one implementation of the profile entry interface: every operation brackets one operation of
// the dimension-system manager (the current-system scope of the owning handle and, for the cache
// operations, the position-caches switch) and converts its result. Holds only the owning manager;
// made on the manager's first request and deleted with it.

#include "profile/profile_interface.h"

// Only pointers to these types appear below, so a declaration is enough and this header does not
// itself include manager/manager.h.
class ZRV2_manager;
class ZRV2_manager_globals;
class ZRV2_idimension_system;

// The methods override virtual functions of the base, so a signature changed on one side only
// stops the build instead of quietly adding a second function.
class ZRV2_profile_itf_impl : public ZRV2_zrv_itf {
 public:
  // Stores the pointer without reading through it. The bracket later follows
  // manager->context->owner with no null test, so both the manager and its context must be in
  // place before the first bracketed operation runs.
  explicit ZRV2_profile_itf_impl(ZRV2_manager* manager_) : manager(manager_) {}
  // A copy would hold the same manager pointer but would not be deleted along with the manager, so
  // it could be left pointing at a dead one.
  ZRV2_profile_itf_impl(const ZRV2_profile_itf_impl&) = delete;
  ZRV2_profile_itf_impl& operator=(const ZRV2_profile_itf_impl&) = delete;

  // ---- Set-up and journal ----
  int set_provider(ZRV2_hxb_provider* provider) override;
  // The owning handle is also what the bracket makes current for the length of an operation.
  int owner(ZRV_dimension_system** out) override;
  int resolutions(double* linear, double* angular) override;
  int journal_registry(R8K_journal_registry** out) override;
  int journal_by_name(const char* file_name, int options, int xmit_level) override;
  int journal_by_ptr(const ZRV_journal_stream* stream, int options, int xmit_level) override;

  // ---- Model building ----
  int add_offset_dimension(void* pointer, ZRV2_d_node** out) override;
  // The g_nodes passed in become the dependencies of the new d_node: two for add_d, three for
  // add_d3, four here. Four is the upper limit the support helpers count on when they read
  // dependencies back into an array of 4, so a wider constraint would need those arrays enlarged
  // too.
  int add_d4(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third, ZRV2_g_node* fourth,
             ZRV2_d_node** out) override;
  int add_d3(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third, ZRV2_d_node** out) override;
  int add_d(void* pointer, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_d_node** out) override;
  int add_loop_length_dimension(void* pointer, ZRV2_d_node** out) override;
  int add_loop_area_dimension(void* pointer, ZRV2_d_node** out) override;
  // The item is a bare pointer that does not show who owns it. zrv2_profile_item_is_profile
  // settles that by whether a provider is installed: 1 with one, 0 without.
  int application_dimension_value(void* dimension, double* value) override;
  int loop_dimension_value(ZRV2_d_node* loop, double* value, int flag) override;
  int set_loop_edges(ZRV2_d_node* loop, int flag_1, int flag_2, int flag_3, int n, const unsigned char* edge_flags,
                     ZRV2_g_node* const* first_nodes, void* const* edge_items, ZRV2_g_node* const* second_nodes,
                     void* const* extra_items) override;
  int erase_g_node(ZRV2_g_node* node) override;
  int erase_e_node(ZRV2_e_node* node) override;
  int erase_d_node(ZRV2_d_node* node) override;
  int add_inequality(void* pointer, ZRV2_e_node** out) override;
  int add_g_to_e(ZRV2_e_node* equation, ZRV2_g_node* node) override;
  // Suppression overwrites the status with REDUNDANT and does not save the old one, so a later
  // unsuppress_d_node leaves UNKNOWN, not the earlier result. A caller that needs the earlier
  // status must read it first.
  int suppress_d_node(ZRV2_d_node* node) override;
  int unsuppress_d_node(ZRV2_d_node* node) override;
  int unsuppress_all_d_nodes() override;
  int add_g(void* pointer, ZRV2_g_node** out) override;
  int report_erased_g_node(ZRV2_g_node* node, void* pointer) override;
  int change_g_pointer(ZRV2_g_node* node, void* pointer) override;
  int set_profile_item(ZRV2_g_node* node, void* item) override;

  // ---- Moving geometry ----
  int move_point_to(ZRV2_g_node* node, const double* point, int use_cache) override;
  int move_line_to(ZRV2_g_node* node, const double* point, const double* direction, int use_cache) override;
  int move_circle_to(ZRV2_g_node* node, const double* centre, double radius, int use_cache) override;
  int move_ellipse_to(ZRV2_g_node* node, const double* centre, const double* direction, double major_radius,
                      double minor_radius, int use_cache) override;
  int refresh_curve(ZRV2_g_node* node, int use_cache) override;
  // For a cache operation the bracket sets the position-caches switch from the store, not from the
  // caller's wish: 1 while the context holds a store, 0 when it holds none. The previous value
  // comes back when the operation ends, so nested cache operations do not disturb each other.
  int restore_from_cache(ZRV2_g_node* node) override;

  // ---- Evaluation steps ----
  int begin_evaluation(int mode, int* reset_code) override;
  // The mode also selects the journal event through zrv2_profile_end_event. Mode 4 gives
  // end_dyn_eval and mode 1 gives end_eval, but an unlisted mode such as 7 falls through to
  // start_eval, so a new mode needs its own case there.
  int end_evaluation(int mode) override;
  int reload_geometries() override;
  int reload_regenerated_geometries() override;
  int notify_spline_updates() override;
  int notify_conic_updates() override;
  // The kind is mapped by zrv2_profile_refresh_kind and must not be passed on as it is: 2 and 3
  // share refresh kind 1, while 4, 5 and 6 become 2, 4 and 3, so the order of the last two is
  // swapped.
  int refresh_dimension_data(int evaluation_kind) override;
  int capture_positions(int new_caches) override;
  int drag_with_kinds(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* values,
                      const int* kinds, int mode, int request_kind) override;
  int drag_with_values(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* first,
                       const double* second, int mode, int request_kind) override;
  int drag_with_radii(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* radii, int mode,
                      int request_kind) override;
  // One transform serves all the nodes here, so it is a flat array of doubles, where the three
  // drags above take an array of pointers with one transform for each node.
  int drag_with_common_transform(int n, ZRV2_g_node* const* nodes, const double* transform, const double* radii,
                                 int mode, int request_kind) override;
  int extend_drag(int count, ZRV2_g_node* const* leaders, ZRV2_g_node* const* followers) override;
  int apply_transform_steps() override;
  int report_circle_inversions() override;
  int restore_from_caches(int evaluation_kind, int refresh_variables) override;
  // Differs from restore_from_caches in that the caller names the restore mode separately from the
  // evaluation kind. The kind alone selects the journal event, for instance 6 for start_move_eval.
  int restore_from_caches_as(int evaluation_kind, int restore_mode, int refresh_variables) override;
  int reset_re_evaluated_systems() override;
  int check_cached_curves() override;
  int check_curve_caches() override;
  int commit_positions(int only_profile) override;
  int reset_transforms() override;
  int refresh_system_lists() override;
  int build_loop_hubs() override;
  int profile_re_evaluate(int n, ZRV2_g_node* const* nodes, int mode, int flag_1, int flag_2, int* result,
                          int flag_3) override;
  int drag_evaluate(int mode, int* result, int* flag, double value) override;
  int moved_evaluate(int mode, int flag, int* result, double value) override;
  int all_satisfied(int* flag, int mode) override;
  int check_satisfaction(int mode) override;
  int invalidate_caches() override;
  int restore_captured_positions() override;
  int compare_caches(int mode_1, int mode_2) override;
  int check_help_point_caches(int mode_1, int mode_2) override;
  int finalise_constraint_statuses() override;
  int finalise_geometry() override;
  int derive_public_statuses() override;
  int output_statuses() override;
  int output_geometry() override;
  int update_curves() override;
  int update_curves_1() override;
  int refresh_copies() override;
  int push_variable_values() override;
  int apply_transforms(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* radii,
                       const double* minor_radii) override;
  // Takes the same nodes, transforms and radii as apply_transforms, so a caller can test a set
  // before applying it. The answer is written to result; the return value is the code of the call
  // and must not be read as the answer.
  int transforms_are_identity(int n, ZRV2_g_node* const* nodes, const double* const* transforms, const double* radii,
                              const double* minor_radii, int keep, int* result) override;
  int any_system_not_re_evaluated(int mode, int* flag) override;
  int undo_evaluation(int mode) override;
  int output_results(int flag) override;
  int help_point_upkeep(int mode) override;
  int reset_flag(ZRV2_g_node* node, int* flag) override;
  int set_reset_flag(ZRV2_g_node* node, int flag_1, int flag_2) override;
  int clear_reset_flags() override;
  int solve_phase() override;
  // The phase goes through zrv2_profile_phase_to_kit first. Phase 6 maps to -1, which means leave
  // the stored phase alone, so -1 must not be written as if it were a phase.
  void set_solve_phase(int phase) override;
  int last_evaluation_type() override;
  void set_last_evaluation_type(int type) override;
  unsigned char keep_base_positions() override;
  void set_keep_base_positions(unsigned char value) override;
  unsigned char g_node_profile_mark(ZRV2_g_node* node) override;
  void set_g_node_profile_mark(ZRV2_g_node* node, unsigned char mark) override;
  int capture_states() override;
  int restore_captured_states() override;

  // ---- Constraint settings ----
  int change_chirality(ZRV2_d_node* node, ZRV2_g_node* first, ZRV2_g_node* second) override;
  int refresh_all_alignments() override;
  int update_alignment(ZRV2_d_node* node, int with_ends) override;
  int update_all_alignments() override;
  int refresh_d_node_data(ZRV2_d_node* node) override;
  int dispatch_dimension_value(void* dimension, double* value) override;
  int mark_newly_unresolved() override;
  int collect_unchanged_region(ZRV2_g_node* node, int flag_1, int flag_2) override;
  int mark_all_not_consistent(int flag_1, int flag_2) override;
  void update_node_cache(ZRV2_node* node) override;
  int set_public_status(ZRV2_d_node* node, int status) override;
  int set_g_node_fixed(ZRV2_g_node* node, int fixed) override;
  int set_p_node_fixed(ZRV2_p_node* node, int fixed) override;
  int clear_inversion_mark(ZRV2_g_node* node) override;
  // Picks the help point by end: a nonzero first_end means the first link, zero the second. This
  // is the form to use when both ends lie on the same geometry, since a lookup by g_node cannot
  // tell them apart.
  int set_help_parameter(ZRV2_d_node* node, int first_end, double value) override;
  // Picks the end by the geometry it lies on and also tells the dimension's owner about the new
  // value, which the helper behind the by-end form does not do. The two are therefore not
  // interchangeable.
  int set_help_parameter_on(ZRV2_d_node* node, ZRV2_g_node* on, double value) override;
  int place_help_points(ZRV2_d_node* node) override;
  int place_coincident_help_points(ZRV2_g_node* node) override;

  // ---- Node enquiries ----
  int d_node_kind(ZRV2_d_node* node) override;
  int d_node_public_status(ZRV2_d_node* node) override;
  int loop_public_status(ZRV2_d_node* loop) override;
  int loop_value_from_profile(ZRV2_d_node* loop) override;
  // Internal statuses pass through zrv2_profile_internal_status, so callers see 0 to 15 only: 14
  // stays 14, while 20 or -1 is reported as 15.
  int d_node_internal_status(ZRV2_v_node* node) override;
  int d_node_has_resolved_status(ZRV2_v_node* node) override;
  int d_node_satisfied(ZRV2_v_node* node) override;
  double help_parameter_on(ZRV2_g_node* node, ZRV2_d_node* dimension) override;
  void* profile_handle(ZRV2_g_node* node) override;
  void* profile_d_item(ZRV2_d_node* node) override;
  int g_node_kind(ZRV2_g_node* node) override;
  int g_node_public_status(ZRV2_g_node* node) override;
  int g_node_internal_status(ZRV2_g_node* node) override;
  int g_node_is_placed(ZRV2_g_node* node) override;
  int p_node_is_free(ZRV2_p_node* node) override;
  int g_node_is_fixed(ZRV2_g_node* node) override;
  int g_node_in_set(ZRV2_g_node* node) override;
  int is_copy_node(ZRV2_g_node* node) override;
  int g_node_is_anchored(ZRV2_g_node* node) override;
  int has_end_extension(ZRV2_g_node* node) override;
  double required_value(ZRV2_v_node* node) override;
  int list_g_nodes(int capacity, ZRV2_g_node** nodes, void** pointers) override;
  int get_d_of_g(ZRV2_g_node* node, int capacity, ZRV2_d_node** nodes, void** pointers) override;
  int get_r_of_g(ZRV2_g_node* node, int capacity, ZRV2_r_node** nodes) override;
  // The support helpers call the manager's operation of this name with a capacity of 4 and a null
  // pointers array, and they limit their loops by both the returned count and the capacity.
  int get_g_of_d(ZRV2_d_node* node, int capacity, ZRV2_g_node** nodes, void** pointers) override;
  int get_v_of_d(ZRV2_d_node* node, ZRV2_g_node** out) override;
  int identity_cluster_has_kind(int kind, ZRV2_g_node* node) override;
  // With group zero only g itself is compared with the dependencies; otherwise every member of its
  // identity cluster is, so a d_node attached to a coincident twin also counts as touching.
  int d_node_touches(ZRV2_d_node* node, ZRV2_g_node* g, int group) override;
  ZRV2_p_node* help_p_node(ZRV2_d_node* node, ZRV2_g_node* g) override;
  ZRV2_p_node* add_parameter_node(void* pointer, ZRV2_d_node* node, ZRV2_g_node* curve) override;
  // The help enquiries are gated by zrv2_profile_help_enquiry_allowed. PARAMETRIC, SPLINE,
  // OFFSET_PARAMETRIC and OFFSET_ELLIPSE count as curves there and need a parameter help point;
  // other kinds belong to the non-curve form, which does not ask for one.
  int help_parameter_of(ZRV2_g_node* curve, ZRV2_d_node* node, double* value) override;
  int help_parameters_of(ZRV2_g_node* curve, ZRV2_d_node* node, double* values) override;
  int help_point_of(ZRV2_g_node* node, ZRV2_d_node* dimension, double* point) override;
  int update_extensions(ZRV2_g_node* node) override;

  // ---- Geometry value enquiries (answered from the node's special node or duplicate copy) ----
  int evaluate_curve(ZRV2_g_node* node, double parameter, int unused_1, int unused_2, double* point, double* first,
                     double* second) override;
  // The outputs come first, and the end type precedes the start type. All three are int pointers,
  // so swapped arguments still compile.
  int end_extension_types(int* type, int* end_type, int* start_type, ZRV2_g_node* node, int end) override;
  void end_extension_limit(double* limit, int* enabled, ZRV2_g_node* node, int end) override;
  // This and the other void enquiries have no result code, so the call itself cannot tell the
  // caller that the node was of the wrong kind; g_node_kind can be asked beforehand.
  void current_point_position(double* point, ZRV2_g_node* node) override;
  void current_line_point(double* point, ZRV2_g_node* node) override;
  void current_line_direction(double* direction, ZRV2_g_node* node) override;
  void current_circle_center(double* point, ZRV2_g_node* node) override;
  double current_circle_radius(ZRV2_g_node* node) override;
  void current_ellipse_center(double* point, ZRV2_g_node* node) override;
  void current_ellipse_direction(double* direction, ZRV2_g_node* node) override;
  double current_ellipse_major_radius(ZRV2_g_node* node) override;
  double current_ellipse_minor_radius(ZRV2_g_node* node) override;
  int current_curve_limits(double* low, double* high, ZRV2_g_node* node) override;
  int parameter_tolerance(ZRV2_g_node* node, double* value) override;
  int is_unbounded(ZRV2_g_node* node) override;
  int has_dependent_shape(ZRV2_g_node* node) override;
  double current_curve_period(ZRV2_g_node* node) override;
  void current_curve_direction(double* direction, ZRV2_g_node* node) override;
  // The outputs lead here, whereas evaluate_curve puts the node and parameter first and the
  // outputs last.
  void evaluate_curve_as(double* point, double* first, double* second, ZRV2_g_node* node, double parameter,
                         int flag) override;
  void second_derivative_at(double* vector, ZRV2_g_node* node, double parameter) override;
  int current_discontinuity_count(ZRV2_g_node* node) override;
  void current_discontinuity_data(double* parameter, double* points, ZRV2_g_node* node, int index, int flag) override;
  void transform_matrix(ZRV2_g_node* node, void** item, int* unbounded, double* matrix) override;
  void copy_transform_matrix(ZRV2_g_node* node, void** item, double* matrix) override;
  double current_offset_distance(ZRV2_g_node* node) override;
  ZRV2_g_node* offset_root(ZRV2_g_node* node) override;
  void enquire_transform(double* record, ZRV2_g_node* node) override;
  void reset_and_repartition() override;

  // ---- Reserved, debug and statistics ----
  int reserved_1() override;
  int reserved_2() override;
  int reserved_3() override;
  int reserved_4() override;
  int debug_xmit(const char* file_name, int level, int flag_1, int flag_2, int value) override;
  int dump_tag(const void* object) override;
  int dump_index(const void* object) override;
  int set_dump_tag(const void* object, int tag) override;
  int journal_snapshot(int event) override;
  // The abort state is returned through aborted, separately from the result code of the call.
  int poll_abort(int reset, int* aborted) override;
  int self_check_1() override;
  int self_check_2() override;
  int self_check_3() override;
  void reset_statistics() override;
  void finish_statistics() override;

  // The manager deletes this object, so deleting the manager from here would destroy the pair in a
  // circle.
  ZRV2_manager* manager;  // not owned

 private:
  // Const only as regards this object: the returned record can still be changed through the
  // pointer, even from a const method.
  ZRV2_manager_globals* context() const;
};

// Solve-phase conversions of the interface: kit 0, 1, 2, 3, 4, 5 read as 0, 1, 5, 2, 3, 4, any other
// as 6; written 1, 2, 3, 4, 5 give kit 1, 3, 4, 5, 2, 6 gives -1 (no change), anything else 0.
int zrv2_profile_phase_from_kit(int kit_phase);
// Undoes the reading map for kit phases 0 to 5: kit 2 reads as 5, and writing 5 gives 2 again. An
// unknown kit phase such as 9 reads as 6 and writes back as -1, so reading and rewriting does not
// damage it.
int zrv2_profile_phase_to_kit(int phase);
// Internal statuses 0-14 pass unchanged; any other gives 15 (UNKNOWN).
int zrv2_profile_internal_status(int status);
// Journal snapshot events of the evaluation steps: end_evaluation by mode (2-3 end_re_eval, 4-5
// end_dyn_eval, 6 end_move_eval, 0-1 end_eval, any other start_eval) and the cache restores by
// evaluation kind (2-3 start_re_eval, 4-5 start_dyn_eval, 6 start_move_eval, else start_eval).
int zrv2_profile_end_event(int mode);
// Takes an evaluation kind and has no case for 0 or 1, which give start_eval by default;
// zrv2_profile_end_event names those two explicitly.
int zrv2_profile_start_event(int kind);
// The refresh kind of the dimension-data refresh for an evaluation type: 2-3 give 1, 4 gives 2, 5 gives
// 4, 6 gives 3, any other 0.
int zrv2_profile_refresh_kind(int evaluation_type);
