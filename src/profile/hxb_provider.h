#pragma once
// The provider object of the sibling profile component: answers for the geometry, dimensions and
// curves that the component owns. The component implements it and installs it in the context record
// (ZRV2_manager_globals::provider, not owned); the solver only calls it, through the owner queries.
// No provider is installed by default. Handles are the component's own opaque pointers; points and
// directions are two doubles.

#include <cstdint>

class ZRV2_transform_2d;
class ZRV2_xmit_stream;

// The counters that the debug dump writer and the provider hand each other around a provider
// section or curve: the writer's counters going in; those to continue with coming out.
struct ZRV2_xmit_exchange {
  std::int64_t reserved = 0;
  std::int32_t line_counter = -1;
  std::int32_t display_position = -1;
  std::int32_t picking_tag = -1;
  std::int32_t record_tag = -1;
};

class ZRV2_hxb_provider {
 public:
  virtual ~ZRV2_hxb_provider() = default;

  // Only compared with 1: caches of patterns and relative transforms are kept in step when it is 1.
  virtual int sync_mode() = 0;

  // Results of a solve.
  virtual void set_radius(double value, void* handle) = 0;
  virtual void set_major_radius(double value, void* handle) = 0;
  virtual void set_minor_radius(double value, void* handle) = 0;
  virtual void scale_transform(double factor, void* handle) = 0;
  virtual void transform(const ZRV2_transform_2d& transform, void* handle) = 0;

  // Parametric curves. parametric_limits answers true when the curve is bounded.
  virtual bool parametric_limits(double* lower, double* upper, void* handle) = 0;
  virtual bool profile_curve_query(double first, double second, void* handle) = 0;
  virtual double parametric_period(void* handle) = 0;
  virtual void parametric_evaluator(double* point, double* first, double* second, void* handle, double u) = 0;
  virtual void parametric_direction(double* direction, void* handle) = 0;
  virtual void parametric_regenerate(void* handle, bool flag) = 0;
  virtual int parametric_n_discons(void* handle) = 0;
  virtual void parametric_discon_data(double* u, double* point, double* first, double* second, void* handle, int index,
                                      int side) = 0;
  virtual bool parameter_query(void* curve, double first, double second) = 0;
  // Whether the item `other` is tied to the curve `curve` at the curve's parameter `parameter` (for
  // example a point the component made as the curve's end there): 1 for related, anything else for
  // not known to be. Asked while both items are the component's and the curve is being regenerated,
  // so its present position does not tell. 0 in the base: no relation is claimed.
  virtual int related_at_parameter(void* /*curve*/, void* /*other*/, double /*parameter*/) { return 0; }

  // End extensions.
  virtual bool has_parametric_extension(void* handle, int end) = 0;
  virtual int parametric_extension_data(int* type, int* start_type, int* end_type, void* handle, int end) = 0;
  virtual void parametric_extension_parameters(double* first, double* second, void* handle, int end) = 0;
  virtual void parametric_extension_evaluator(double* point, double* first, double* second, void* handle, double u,
                                              int end) = 0;

  // Status reports (statuses already mapped to the status version in force).
  virtual void new_underdefined_status(int old_flags, int new_flags, void* handle) = 0;
  virtual void g_status(int old_status, int new_status, void* handle) = 0;
  virtual void v_status(int old_status, int new_status, void* handle) = 0;
  virtual void d_status(int old_status, int new_status, void* handle) = 0;

  // Geometry data.
  virtual int g_identify(void* handle) = 0;
  virtual void point_point(double* point, void* handle) = 0;
  virtual void line_point(double* point, void* handle) = 0;
  virtual void line_direction(double* direction, void* handle) = 0;
  virtual void circle_center(double* point, void* handle) = 0;
  virtual void scale_direction(double* direction, void* handle) = 0;
  virtual double circle_radius(void* handle) = 0;

  // Tri-state answers: zero radius and inversion 0 on, 1 off; zero diamond 0 lines, 1 points;
  // transform bias 1 change, 2 keep; any other value leaves the decision to someone else.
  virtual int circle_allow_zero_radius(void* handle) = 0;
  virtual int circle_allow_inversion(void* handle) = 0;
  virtual int resolve_zero_diamond(void* g1, void* g2, void* g3, void* g4, int proposal) = 0;
  virtual int g_transform_bias(void* handle) = 0;
  virtual void circle_inverted(void* handle) = 0;

  // Dimensions. dimension_value answers a status, 0 when the value written is valid.
  virtual int dimension_type(void* dimension) = 0;
  virtual int dimension_value(void* dimension, double* value) = 0;
  virtual bool dimension_point(double* point, void* dimension, void* geometry) = 0;
  virtual void dimension_point_update(const double* point, void* dimension, void* geometry) = 0;
  virtual bool equal_distance_dimension_point(double* point, void* dimension, void* g1, void* g2) = 0;
  virtual void equal_distance_dimension_point_update(const double* point, void* dimension, void* g1, void* g2) = 0;
  virtual double dimension_parameter(void* dimension, void* geometry, bool flag) = 0;
  virtual void dimension_parameter_update(double parameter, void* dimension, void* geometry, bool flag) = 0;
  virtual int equal_distance_dimension_parameter(void* dimension, void* g1, void* g2, bool flag, double* parameter) = 0;
  virtual void equal_distance_dimension_parameter_update(double parameter, void* dimension, void* g1, void* g2,
                                                         bool flag) = 0;
  virtual int ellipse_dimension_parameter(void* dimension, void* geometry, double* value) = 0;
  virtual int tangent_alignment(void* dimension) = 0;
  virtual int dimension_alignment(void* dimension) = 0;

  // Curve parameters between the solver's parameterisation and the component's.
  virtual double parameter_to_profile(void* curve, double parameter) = 0;
  virtual double parameter_from_profile(void* curve, double parameter) = 0;

  // Offset curves.
  virtual int offset_orientation(void* offset, void* base) = 0;
  virtual double offset_distance(void* offset, void* base) = 0;
  virtual void update_offset_data(void* offset, void* base, int side, double distance, int flags) = 0;
  virtual bool has_offset_data(void* offset, void* base) = 0;

  // A geometry that its owner regenerates got a new application pointer; the component may keep it.
  // Nothing in the base.
  virtual void take_application_pointer(void* /*handle*/, void* /*pointer*/) {}

  // A PARAMETRIC curve of the component needs regenerating; true asks the kit not to split the
  // curve's group of nodes apart. False in the base.
  virtual bool notify_curve_geometry(void* /*handle*/) { return false; }

  // ---- Manager notifications (manager object) ----
  // The model that installed the provider goes away; nothing by default.
  virtual void model_going_away() {}
  // The model's journal option bits, snapshot level and a third value; nothing by default.
  virtual void journal_options_changed(int /*options*/, int /*xmit_level*/, int /*third*/) {}

  // ---- Interface hand-over ----
  // Whether the component takes the evaluation-type calls over (the interface then calls the
  // operations below instead of the manager); not by default.
  virtual bool handles_evaluation() { return false; }
  // Whether the solver may run an analysis itself while the component handles evaluation: kind 0
  // automatic constraining, 1 constraint balance.
  virtual bool allows_analysis(int /*kind*/) { return true; }
  // ---- Evaluation operations (taken over when handles_evaluation answers true) ----
  // Arguments as the interface entries without the handle (and without a partition list); each
  // answers the same kind of result. The defaults evaluate nothing: ZRV_NOT_EVAL (4), FALSE, or
  // ZRV_M_AND_E_FAILED (2), and a given drag outcome receives ZRV_DRAG_FAILED (1).
  virtual int evaluate(int /*n*/, class ZRV2_g_node* const* /*g_nodes*/, int /*mode*/) { return 4; }
  virtual int old_re_evaluate(int /*n*/, ZRV2_g_node* const* /*g_nodes*/, int /*flag*/, int /*mode*/) { return 0; }
  virtual int re_evaluate(int /*n*/, ZRV2_g_node* const* /*g_nodes*/, int /*flag*/, int /*mode*/) { return 4; }
  virtual int old_transform_and_evaluate3(int /*n*/, ZRV2_g_node* const* /*g_nodes*/,
                                          const double* const* /*transforms*/, const double* /*values*/,
                                          const int* /*kinds*/, int /*request*/, int* drag_outcome, int /*mode*/) {
    if (drag_outcome != nullptr) *drag_outcome = 1;
    return 0;
  }
  virtual int old_transform_and_evaluate2(int /*n*/, ZRV2_g_node* const* /*g_nodes*/,
                                          const double* const* /*transforms*/, const double* /*values*/,
                                          int /*request*/, int* drag_outcome, int /*mode*/) {
    if (drag_outcome != nullptr) *drag_outcome = 1;
    return 0;
  }
  virtual int old_transform_and_evaluate_mode(int /*n*/, ZRV2_g_node* const* /*g_nodes*/,
                                              const double* /*one_transform*/, const double* /*values*/,
                                              int /*request*/, int* drag_outcome, int /*mode*/) {
    if (drag_outcome != nullptr) *drag_outcome = 1;
    return 0;
  }
  virtual int dynamic_evaluate(int /*n*/, ZRV2_g_node* const* /*g_nodes*/, const double* const* /*transforms*/,
                               const double* /*values*/, const int* /*kinds*/, int* drag_outcome, int /*request*/,
                               int /*mode*/) {
    if (drag_outcome != nullptr) *drag_outcome = 1;
    return 4;
  }
  virtual int move_and_evaluate(int /*n*/, ZRV2_g_node* const* /*g_nodes*/, const double* const* /*transforms*/,
                                const double* /*values*/, const double* /*values2*/, int /*mode*/) {
    return 2;
  }
  // ---- end evaluation operations ----
  // Undo of the last evaluation to a ZRV_UNDO_* target.
  virtual void undo_evaluation(int /*target*/) {}

  // ---- Journal notices ----
  virtual void journal_opened_on_stream(void* /*user_data*/, int /*flush*/) {}
  virtual void journal_opened(const char* /*file_name*/, int /*flush*/) {}
  virtual void journal_started() {}
  virtual void journal_closed() {}
  // When true the interface writes no journal line of its own for that call.
  virtual bool journals_by_ptr_call() { return false; }
  virtual bool journals_by_name_call() { return false; }

  // ---- Debug dump (analysis and debug entries) ----
  // Writes the component's version text into `buffer` of `size` bytes (20 for the dump's options
  // record), terminated; the buffer holds "-1" on entry, which the default leaves.
  virtual void version_text(char* /*buffer*/, int /*size*/) {}
  // A dump begins on `stream`; the component may keep it to write its own records.
  virtual void dump_begin(ZRV2_xmit_stream* /*stream*/) {}
  // The component's records of dump section `code` (64, 768, 1024). `in` carries the writer's
  // counters; the component leaves the counters to continue with in `out` (all -1 on entry). True
  // when written; the default writes nothing and hands the counters back unchanged.
  virtual bool dump_section(int /*code*/, const ZRV2_xmit_exchange* in, ZRV2_xmit_exchange* out) {
    *out = *in;
    return true;
  }
  // The records of one profile curve, with the same counter exchange as dump_section.
  virtual bool dump_curve(void* /*profile_handle*/, const ZRV2_xmit_exchange* in, ZRV2_xmit_exchange* out,
                          unsigned char /*profile_data*/) {
    *out = *in;
    return true;
  }
  // The dump that dump_begin announced has ended.
  virtual void dump_end() {}
  // ---- end debug dump ----

  // ---- Profile-level dimensions ----
  // The application dimension handle of a profile dimension handle (null when there is none).
  virtual void* dimension_handle_of(void* /*profile_handle*/) { return nullptr; }
  // A profile-level dimension node got a new application pointer.
  virtual void dimension_pointer_changed(void* /*profile_handle*/, class ZRV2_d_node* /*node*/, void* /*pointer*/) {}
  // An event on a profile-level dimension node (1: erased).
  virtual void dimension_event(int /*event*/, ZRV2_d_node* /*node*/, void* /*profile_handle*/) {}
  // A profile-owned geometry node was erased (kind ZRV_G_NODE; the node is its representative);
  // told instead of the application's erased_node.
  virtual void node_erased(int /*kind*/, class ZRV2_g_node* /*node*/, void* /*profile_handle*/) {}
  // ---- end profile-level dimensions ----

  // ---- Profile-component operations ----
  // Told before (with 0) and after a drag request is built.
  virtual void drag_preparing(int /*flag*/) {}
  virtual void drag_prepared() {}
  // Checks the component offers for a kit evaluation. No evaluation step asks them: nothing says what
  // a false answer would stop or change, so the kit does not guess one.
  virtual bool step_check_1() { return true; }
  virtual bool step_check_2() { return true; }
  virtual bool finish_check() { return true; }
  // Whether the component answers for the geometry of this profile handle; the choices of a
  // constraint whose ends it all owns are its to fix. Every handle by default.
  virtual bool owns_handle(void* handle) { return handle != nullptr; }
  // The component's kind of evaluation under way and its evaluation mode for an argument: the
  // systems only compare the kind with 6 and the mode with 1 (and 2 or more).
  virtual int evaluation_kind() { return 0; }
  virtual int evaluation_mode(int /*argument*/) { return 0; }
  // Around a choice refresh of a system: whether the component is ready for it, the start and end
  // of the refresh in place, and its confirmation at the end of the whole refresh. A false answer
  // makes the refresh answer false. All true by default.
  virtual bool is_ready() { return true; }
  virtual bool begin_choice_refresh() { return true; }
  virtual bool end_choice_refresh() { return true; }
  virtual bool choices_refreshed() { return true; }
  // A system's geometry went back to its initial (0) or captured (1) positions, or was restored in
  // full to where it stood. Nothing by default.
  virtual void positions_reset(int /*captured*/) {}
  virtual void positions_restored() {}
  // A loop edge's sense flipped to `sense` (0 or 1); the truth value is the flip's result.
  virtual bool edge_sense_changed(void* /*edge_handle*/, int /*sense*/) { return true; }
  // Length or area of a profile loop, or of one edge; false when the component has no value.
  virtual bool loop_value(void* /*loop*/, double* /*value*/) { return false; }
  virtual bool edge_value(void* /*edge*/, double* /*value*/) { return false; }
  // ---- end profile-component operations ----

  // ---- Re-partitioning ----
  // Whether the component takes the evaluation over; partitioning is not in force while it does.
  virtual bool takes_over_evaluation() { return false; }
};
