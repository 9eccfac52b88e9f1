// The over-definition pass driver of a dimension system: the set-up of its work objects, the loop of
// rules L01-L66 with its restart discipline, the end of the loop, the tail T01-T81 and the final list
// handling. The work objects are locals, so every way out (normal end, abort) runs the clean-up: the
// set-passive record, the direction classes, the stacks, the pattern-and-axis data, the
// equal-parameter record, then TB and TA, whose remaining members are erased.

#include "evaluate/over_definition_pass.h"

#include <optional>
#include <vector>

#include "debug/warning.h"
#include "evaluate/dimension_system.h"
#include "evaluate/line_direction_holder.h"
#include "evaluate/pruning_support.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "graph/prune_list_preparation.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "nodes/constraints/analysis_setup_passes.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/coincident_position_rules.h"
#include "prune/kind_census.h"
#include "prune/over_definition_rules.h"
#include "prune/over_definition_work.h"
#include "prune/passive_in_set_repository.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kPhaseTimerLevel = 1;

// Last guard of the rule loop: every pass but the last changed the model, and each change releases,
// adds or merges something the model has a bounded number of, so a sound run ends well inside
// kPassesBase + kPassesPerNode x (geometries + constraints) passes. A run that reaches it is warned
// about and goes on to the tail as if the last pass had changed nothing.
constexpr int kPassesBase = 64;
constexpr int kPassesPerNode = 8;

// What the driver does after a rule of the loop.
enum loop_outcome : int {
  kGoOn = 0,     // next rule
  kRestart = 1,  // the rule changed the graph: next pass from L01
  kAborted = 2,  // the abort test fired: clean-up only
  kLoopEnd = 3,  // L66 reported no change
};

// The pending moves of a move-and-evaluate, applied around the pass.
void apply_moves(ZRV2_idimension_system* system) { system->apply_pending_moves(); }
void withdraw_moves(ZRV2_idimension_system* system) { system->withdraw_pending_moves(); }

// Restores the members that the set-up parked in their sets' repositories when the pass ends
// before T81 did (an abort, a loop without classes).
struct passive_members_guard {
  ZRV2_g_node_list* unknown;  // null once T81 ran or when nothing was parked
  ~passive_members_guard() {
    if (unknown != nullptr) zrv2_restore_passive_in_sets(unknown, nullptr, nullptr, nullptr, nullptr, 0);
  }
};

// State of one run of the pass.
struct pass_run {
  ZRV2_idimension_system* system;
  int mode;
  ZRV2_manager_globals* context;
  ZRV2_model_statistics* counts;
  ZRV2_g_node_list* unknown;
  ZRV2_d_node_list* application;
  ZRV2_d_node_list* internal;

  ZRV2_temp_d_node_list* ta;
  ZRV2_temp_d_node_list* tb;
  zrv2_equal_parameter_pass* equal_parameters;
  ZRV2_pattern_axis_data* pattern_axis;
  ZRV2_stack<ZRV2_d_node>* s1;
  ZRV2_stack<ZRV2_d_node>* s2;
  ZRV2_direction_class_data* direction_classes;

  int pass_count = 0;
  bool first_pass = true;
  bool normals_done = false;
  bool l04_done = false, l09_done = false, l13_done = false, l24_done = false, l28_done = false;
  bool tb_step_done = false, ta_steps_done = false;
  bool l44_done = false;
  bool set_passive = false;
  // False when the model holds no curve (no circle of either kind, ellipse, free-form or offset
  // curve): the rules that act only on curves then find nothing, and are passed over with the answer
  // 0 they would give (L43 works at circles and ellipses, and at lines only through their tangent
  // circles; T25 needs a circle through each mirrored pair).
  bool curves = true;
  int first = 0, second = 0, third = 0;  // class counts of the last numbering

  // The steps between the rules run more than a hundred times a pass, so they are kept inline.
  [[gnu::always_inline]] bool aborted() const { return zrv2_poll_abort_by_option(context, 0) != 0; }
  bool moving() const { return system->evaluation_kind == kEvaluationMove; }
  [[gnu::always_inline]] int observe(int position, int answer) const {
    return system->prune_observer != nullptr ? system->prune_observer->rule_ran(position, answer) : answer;
  }
  // After a loop rule whose answer counts.
  [[gnu::always_inline]] int after(int position, int answer) const {
    if (observe(zrv2_loop_position(position), answer) != 0) return kRestart;
    return aborted() ? kAborted : kGoOn;
  }
  // After a loop rule whose answer is ignored.
  [[gnu::always_inline]] int after_ignored(int position, int answer) const {
    observe(zrv2_loop_position(position), answer);
    return aborted() ? kAborted : kGoOn;
  }
  // After a tail rule: false when the abort test fired.
  [[gnu::always_inline]] bool tail(int position, int answer) const {
    observe(zrv2_tail_position(position), answer);
    return !aborted();
  }
  // After a tail rule without an abort test.
  [[gnu::always_inline]] void tail_quiet(int position, int answer) const {
    observe(zrv2_tail_position(position), answer);
  }
  void number_classes() {
    system->number_geometry_classes(mode, &first, &second, &third);
    system->store_class_counts(first, second, third);
  }
  void renumber_identities() { system->set_next_identity_class(system->renumber_identity_classes()); }

  int run_loop_rules();
  bool run_tail();
  void final_list_handling();
};

#define ZRV2_LOOP_STEP(expr)                \
  do {                                      \
    const int outcome_ = (expr);            \
    if (outcome_ != kGoOn) return outcome_; \
  } while (0)

int pass_run::run_loop_rules() {
  ZRV2_model_statistics& c = *counts;
  ZRV2_g_node_list* const U = unknown;
  ZRV2_d_node_list* const A = application;
  ZRV2_d_node_list* const K = internal;
  if (!normals_done) {
    normals_done = true;
    ZRV2_LOOP_STEP(after_ignored(1, zrv2_prune_redundant_normals(U, c.normals)));
    ZRV2_LOOP_STEP(after_ignored(2, zrv2_prune_circle_normals(U, counts)));
    ZRV2_LOOP_STEP(after_ignored(3, zrv2_prune_normal_helpers(system)));
  }
  if (!l04_done) {
    // Once per run; either answer restarts; no abort test after it.
    l04_done = true;
    const int a = zrv2_prune_zero_distances(A, K);
    const int b = zrv2_prune_zero_distances(K, K);
    if (observe(zrv2_loop_position(4), a != 0 || b != 0 ? 1 : 0) != 0) return kRestart;
  }
  ZRV2_LOOP_STEP(after_ignored(5, zrv2_prune_same_class_constraints(A, K)));
  if (!tb_step_done) {
    tb_step_done = true;
    zrv2_prepare_prune_lists(U, tb, kPruneListsSecond, 1);
  }
  ZRV2_LOOP_STEP(after_ignored(6, zrv2_prune_duplicate_constraints(U)));
  ZRV2_LOOP_STEP(after(7, zrv2_prune_midpoint_stars(A, K, counts)));
  if (!ta_steps_done) {
    ta_steps_done = true;
    zrv2_prepare_prune_lists(U, ta, kPruneListsThird, mode);
    zrv2_prepare_prune_lists(U, ta, kPruneListsFourth, 0);
  }
  number_classes();  // L08, every pass
  observe(zrv2_loop_position(8), first);
  if (aborted()) return kAborted;
  if (!l09_done) {
    l09_done = true;
    direction_classes->prepare();
    observe(zrv2_loop_position(9), direction_classes->class_count());
    if (aborted()) return kAborted;
  }
  ZRV2_LOOP_STEP(after(10, zrv2_prune_direction_class_constraints(system, direction_classes)));
  ZRV2_LOOP_STEP(after(11, zrv2_prune_equal_distances(U, K, counts)));
  ZRV2_LOOP_STEP(after(12, zrv2_prune_pattern_instances(U)));
  if (!l13_done) {
    l13_done = true;
    ZRV2_LOOP_STEP(after(13, zrv2_prune_replace_by_parallels(A, K, &system->candidate_d_list)));
  }
  // L14: answer ignored, no abort test after it. What it records is read only about two lines through
  // one point, so with fewer than two lines, and no observer to hear its answer, it is passed over.
  if (system->prune_observer != nullptr || zrv2_holds_two_lines(U))
    observe(zrv2_loop_position(14), zrv2_prune_line_direction_passes(system->line_direction_holder, U));
  ZRV2_LOOP_STEP(after(15, curves ? zrv2_prune_circle_coincidences(U, K, context) : 0));
  ZRV2_LOOP_STEP(after(16, zrv2_prune_fixed_points_on_lines(U, K, context)));
  ZRV2_LOOP_STEP(after(17, zrv2_prune_implied_axis_symmetry(A, K, counts)));
  ZRV2_LOOP_STEP(after(18, zrv2_prune_concentric_circles(U, K, counts)));
  ZRV2_LOOP_STEP(after(19, zrv2_prune_ellipses(U, K, counts)));
  ZRV2_LOOP_STEP(after(20, zrv2_prune_pattern_constraints(U, A, K, c.patterned)));
  ZRV2_LOOP_STEP(after(21, zrv2_prune_point_concentricity(U, K)));
  ZRV2_LOOP_STEP(after(22, zrv2_prune_circular_pattern_centres(counts, U, K)));
  ZRV2_LOOP_STEP(after(23, zrv2_prune_symmetric_geometry(U, K, context, counts)));
  if (!l24_done) {
    l24_done = true;
    ZRV2_LOOP_STEP(after(24, zrv2_prune_circular_pattern_values(U, c.patterned)));
  }
  const int pattern_count = c.equal_relative_transforms + c.patterned;
  ZRV2_LOOP_STEP(after(25, zrv2_prune_pattern_identicals(U, K, pattern_count)));
  ZRV2_LOOP_STEP(after(26, zrv2_prune_pattern_directions(U, K, c.patterned)));
  ZRV2_LOOP_STEP(after(27, zrv2_prune_midpoint_coincidences(U, A, K, counts)));
  if (!l28_done) {
    l28_done = true;
    pattern_axis->collect(U);
    ZRV2_LOOP_STEP(after(28, zrv2_prune_parametric_dependences(U, K)));
  }
  ZRV2_LOOP_STEP(after(29, zrv2_prune_point_aligned_lines(U, K)));
  if (moving()) {
    withdraw_moves(system);
    K->for_each_flat([](ZRV2_v_node* v) {
      if (ZRV2_d_node* const d = v->to_d_node()) {
        d->refresh_dimension_data(1);
        d->compute_alignment();
      }
    });
  }
  ZRV2_LOOP_STEP(after(30, zrv2_prune_line_perpendiculars(A, K, tb)));
  ZRV2_LOOP_STEP(after(31, zrv2_prune_circle_tangents(U, A, K, context, counts)));
  ZRV2_LOOP_STEP(after(32, zrv2_prune_ellipse_configurations(context, counts, U, K)));
  ZRV2_LOOP_STEP(after(33, zrv2_prune_equal_parameters(equal_parameters, context, counts)));
  if (pass_count <= 10) ZRV2_LOOP_STEP(after(34, zrv2_prune_midpoint_configurations(U, A, K, counts)));
  ZRV2_LOOP_STEP(after(35, zrv2_prune_symmetry(U, A, K, context, counts)));
  ZRV2_LOOP_STEP(after(36, zrv2_prune_pattern_rules(U, A, K, context, pattern_count, c.circles, c.ellipses)));
  ZRV2_LOOP_STEP(after(37, zrv2_prune_circular_pattern_members(U, K)));
  ZRV2_LOOP_STEP(after(38, curves ? zrv2_prune_curve_tangents(U, K, context) : 0));
  // L39 closes diamonds between two line classes, adds angles between two fixed lines and works at
  // circles: with fewer than two lines and no curve it finds nothing.
  ZRV2_LOOP_STEP(after(39, curves || zrv2_holds_two_lines(U) ? zrv2_prune_implied_angles(U, K) : 0));
  ZRV2_LOOP_STEP(after(40, zrv2_prune_axis_symmetric_curves(U, A, K, counts)));
  ZRV2_LOOP_STEP(after(41, zrv2_prune_pattern_lines(U, A, K, c.patterned)));
  ZRV2_LOOP_STEP(after(42, zrv2_prune_pattern_pairs(U, c.patterned)));
  ZRV2_LOOP_STEP(after(43, curves ? zrv2_prune_point_line_circle(U, K) : 0));
  if (!l44_done) {
    const int outcome = after(44, zrv2_prune_midpoint_noop(U));
    if (outcome == kRestart) l44_done = true;
    if (outcome != kGoOn) return outcome;
  }
  ZRV2_LOOP_STEP(after(45, zrv2_prune_midpoint_star_spokes(A, K)));
  ZRV2_LOOP_STEP(after(46, zrv2_prune_circular_pattern_geometry(U, K)));
  ZRV2_LOOP_STEP(after(47, zrv2_prune_linear_pattern_circles(U, c.patterned)));
  ZRV2_LOOP_STEP(after(48, zrv2_prune_closed_2d_patterns(U, K, c.patterned, context)));
  ZRV2_LOOP_STEP(after(49, zrv2_prune_pattern_symmetry(U, K, c.patterned)));
  ZRV2_LOOP_STEP(after(50, zrv2_prune_typed_constraint_rules(U, K, c.equal_distances)));
  ZRV2_LOOP_STEP(after(51, zrv2_prune_tangent_chains(U, K, c.equal_radii, context)));
  // L52 and L59 (and T46, T55, T62, T64, T73, T74) act only at splines or other curves, which a model
  // without curves does not hold.
  ZRV2_LOOP_STEP(after(52, curves ? zrv2_prune_spline_control_points(U, K, 0) : 0));
  ZRV2_LOOP_STEP(after(53, zrv2_prune_coincident_splines(A, K)));
  ZRV2_LOOP_STEP(after(54, zrv2_prune_coincident_curves(A, K)));
  ZRV2_LOOP_STEP(after(55, curves ? zrv2_prune_tangent_lines_circles(U, K, context) : 0));
  ZRV2_LOOP_STEP(after(56, zrv2_prune_offset_curves(counts, U, K, K)));
  ZRV2_LOOP_STEP(after(57, zrv2_prune_equal_directions(K, 0)));
  ZRV2_LOOP_STEP(after(58, zrv2_prune_edge_connections(U, context, K)));
  ZRV2_LOOP_STEP(after(59, curves ? zrv2_prune_spline_tangents(U, K) : 0));
  ZRV2_LOOP_STEP(after(60, curves ? zrv2_prune_circle_centre_points(U, K, context) : 0));
  ZRV2_LOOP_STEP(after(61, zrv2_prune_equal_rigid_distances(context, counts, U, A, K, s1, s2)));
  ZRV2_LOOP_STEP(after(62, curves ? zrv2_prune_point_circle_coincidences(U, K, context) : 0));
  ZRV2_LOOP_STEP(after(63, curves ? zrv2_prune_circle_rule(U, K, context) : 0));
  ZRV2_LOOP_STEP(after(64, zrv2_prune_relative_transforms(U, K)));
  ZRV2_LOOP_STEP(after(65, zrv2_prune_pattern_offsets(U)));
  if (observe(zrv2_loop_position(66), zrv2_prune_conics(U, K)) != 0) return kRestart;
  if (aborted() || aborted()) return kAborted;
  return kLoopEnd;
}

#undef ZRV2_LOOP_STEP

// The tail: every rule once, each followed by the abort test (none between T05, T06 and T07).
// False when an abort stopped it.
bool pass_run::run_tail() {
  ZRV2_model_statistics& c = *counts;
  ZRV2_g_node_list* const U = unknown;
  ZRV2_d_node_list* const A = application;
  ZRV2_d_node_list* const K = internal;
  const int pattern_count = c.equal_relative_transforms + c.patterned;
  std::int32_t* const help_counter = &system->help_parameter_counter();

  if (!tail(1, zrv2_prune_equal_rigid_distances(context, counts, U, A, nullptr, nullptr, nullptr))) return false;
  if (!tail(2, curves ? zrv2_prune_point_circle_coincidences(U, nullptr, context) : 0)) return false;
  if (!tail(3, zrv2_prune_point_circle_rules(U, c.equal_distances, context))) return false;
  if (!tail(4, zrv2_prune_symmetric_points(U, context, counts))) return false;
  tail_quiet(5, zrv2_prune_linear_pattern_members(U));
  tail_quiet(6, zrv2_prune_linear_pattern_pairs(U));
  // T7's point rule walks chains of points along lines, its line and circle rules need their kinds.
  if (!tail(7, curves || zrv2_holds_line(U) ? zrv2_prune_point_line_supports(U, context, counts) : 0)) return false;
  if (!tail(8, zrv2_prune_directed_updates(K))) return false;
  if (!tail(9, zrv2_prune_arc_lengths(A))) return false;
  if (!tail(10, zrv2_prune_star_intersections(U))) return false;
  if (!tail(11, zrv2_prune_offset_tangents(U, A, K, counts))) return false;
  if (!tail(12, zrv2_prune_circle_line_supports(U))) return false;
  if (!tail(13, zrv2_prune_symmetric_circles(U, counts))) return false;
  if (!tail(14, zrv2_prune_ellipse_configurations(context, counts, U, nullptr))) return false;
  if (!tail(15, zrv2_prune_equal_directions(K, 1))) return false;
  // T16 acts only at curves (offsets by their root curve); other geometry it just walks.
  if (!tail(16, curves ? zrv2_prune_parameter_constraints(U, K) : 0)) return false;
  if (!tail(17, zrv2_prune_circle_ellipse_rules(U, counts))) return false;
  if (!tail(18, zrv2_prune_redundancy_passes(U, K, c.equal_distances))) return false;
  if (!tail(19, zrv2_prune_edge_connections(U, context, nullptr))) return false;
  if (!tail(20, zrv2_prune_circle_tangency_sums(U, c.equal_radii))) return false;
  if (!tail(21, zrv2_prune_curve_tangencies(U, context, counts))) return false;
  if (!tail(22, zrv2_prune_tangent_pairs(U, counts))) return false;
  // T23's point and line passes close figures of three or more line classes, its other passes work
  // at circles: with fewer than two lines and no curve it finds nothing.
  if (!tail(23, curves || zrv2_holds_two_lines(U) ? zrv2_prune_point_line_circle_passes(U) : 0)) return false;
  {
    // T24 over the positions of the unknown list, 2 x the first class count + 1 of them.
    const double linear = zrv2_linear_resolution(context);
    if (!tail(24, zrv2_prune_coincident_positions(U, first, c.tangents, linear, context))) return false;
  }
  if (!tail(25, curves ? zrv2_prune_axis_symmetry_points(U, context) : 0)) return false;
  if (!tail(26, zrv2_prune_circular_pattern_symmetry(U, c.patterned, context))) return false;
  if (!tail(27, zrv2_prune_pattern_symmetry_points(U, context, counts))) return false;
  if (!tail(28, zrv2_prune_symmetry_tail(U, A, K, context, counts))) return false;
  if (!tail(29, zrv2_prune_axis_symmetric_sets(K, counts))) return false;
  zrv2_prune_pattern_tail(U, tb, A, K, pattern_count, c.patterned, context);
  if (!tail(30, 0)) return false;
  if (!tail(31, zrv2_prune_axis_symmetry_heap(tb, A, K, context, counts))) return false;
  if (!tail(32, zrv2_prune_pattern_class_offsets(U, c.patterned))) return false;
  if (!tail(33, zrv2_prune_axis_symmetry_circles(U, context))) return false;
  if (!tail(34, zrv2_prune_axis_symmetry_lines(K))) return false;
  if (!tail(35, zrv2_prune_circular_pattern_centres(counts, U, nullptr))) return false;
  if (!tail(36, zrv2_prune_axis_symmetry_chains(A, K, U, context, counts))) return false;
  if (!tail(37, zrv2_prune_axis_symmetry_orientation(K))) return false;
  if (!tail(38, zrv2_prune_relative_transform_pairs(U))) return false;
  if (!tail(39, zrv2_prune_circular_pattern_geometry(U, nullptr))) return false;
  if (!tail(40, zrv2_prune_pattern_transforms(K, pattern_count, context))) return false;
  if (!tail(41, zrv2_prune_linear_pattern_rows(U, c.patterned))) return false;
  if (!tail(42, zrv2_prune_coincident_lines(U, context))) return false;
  if (!tail(43, zrv2_prune_set_midpoints(U, K))) return false;
  {
    const int answer = observe(zrv2_tail_position(44), zrv2_prune_set_splines(U, counts));
    if (answer != 0) number_classes();
    if (aborted()) return false;
  }
  if (!tail(45, zrv2_prune_coincidence_lists(A, U, K, context))) return false;
  if (!tail(46, curves ? zrv2_prune_set_spline_coincidences(U, K) : 0)) return false;
  {
    const int answer = observe(zrv2_tail_position(47), zrv2_prune_scalable_set_identicals(U, K));
    if (answer != 0) number_classes();
    if (aborted()) return false;
  }
  if (!tail(48, zrv2_prune_conics(U, nullptr))) return false;
  if (!tail(49, zrv2_prune_by_positions(U, A, K))) return false;
  {
    int out = 0;
    const int answer = observe(zrv2_tail_position(50), zrv2_prune_rigid_set_members(U, K, &out));
    if (answer != 0 && out != 0) number_classes();
    if (aborted()) return false;
  }
  tail_quiet(51, zrv2_prune_set_connectivity(U, context));
  if (moving()) withdraw_moves(system);
  if (aborted()) return false;
  if (!tail(52, zrv2_prune_axis_symmetric_points(K))) return false;
  if (!tail(53, zrv2_prune_move_onto_lines(U, A, c.rigid_dimensions, context))) return false;
  if (!tail(54, zrv2_prune_set_coincidences(U, K))) return false;
  if (!tail(55, curves ? zrv2_prune_spline_control_points(U, K, 1) : 0)) return false;
  {
    const int a = zrv2_prune_axis_dependences(A, pattern_axis);
    const int k = zrv2_prune_axis_dependences(K, pattern_axis);
    if (!tail(56, a != 0 || k != 0 ? 1 : 0)) return false;
  }
  if (!tail(57, zrv2_prune_parametric_tangent_points(system, U, c.parametrics))) return false;
  if (!tail(58, zrv2_prune_circle_point_passes(U))) return false;
  if (!tail(59, zrv2_prune_equal_parameter_finish(equal_parameters))) return false;
  if (!tail(60, zrv2_prune_offset_curves(counts, U, K, nullptr))) return false;
  if (!tail(61, zrv2_prune_offset_equal_parameters(U, K, counts, help_counter))) return false;
  if (!tail(62, curves ? zrv2_prune_curve_help_parameters(system, U) : 0)) return false;
  if (!tail(63, zrv2_prune_equal_parameter_groups(U, K, counts, help_counter))) return false;
  {
    const int answer = observe(zrv2_tail_position(64), curves ? zrv2_prune_spline_parameters(U, context) : 0);
    if (answer != 0) renumber_identities();
    if (aborted()) return false;
  }
  if (!tail(65, zrv2_prune_equal_derivatives(U, K, counts))) return false;
  if (!tail(66, zrv2_prune_pattern_circles(U, K, c.patterned))) return false;
  if (!tail(67, zrv2_prune_pattern_values(U, &system->internal_r_list, c.patterned))) return false;
  // T68 and T71 go by the names their rules have where they are defined.
  if (!tail(68, zrv2_prune_pattern_circle_centres(U))) return false;
  if (!tail(69, zrv2_prune_pattern_radii(c.circles, c.ellipses, U, 1))) return false;
  if (!tail(70, zrv2_prune_pattern_points(U, c.equal_distances))) return false;
  if (!tail(71, zrv2_prune_set_member_constraints(U))) return false;
  if (!tail(72, zrv2_prune_per_geometry_passes(U))) return false;
  if (!tail(73, curves ? zrv2_prune_spline_interp_conditions(U, context, counts) : 0)) return false;
  if (!tail(74, curves ? zrv2_prune_spline_tangents(U, nullptr) : 0)) return false;
  if (!tail(75, zrv2_prune_curve_equal_parameters(U, K, counts))) return false;
  if (!tail(76, zrv2_prune_midpoint_distances(U, context, counts))) return false;
  if (!tail(77, zrv2_prune_symmetric_patterns(U, c.patterned, c.symmetrics, context))) return false;
  return true;
}

// True when the pass over `system` can find nothing and be heard by no one: no node in any of the
// system's lists (holds_any_node), no set counted, no observer, no journal,
// and an abort test that cannot fire (no sticky answer, the option off). The root system of every
// evaluation is such a system.
bool passes_over_nothing(const ZRV2_idimension_system& system, ZRV2_manager_globals* ctx) {
  if (system.prune_observer != nullptr) return false;
  if (ctx != nullptr) {
    if (ctx->abort_flag != 0 || ctx->journal() != nullptr) return false;
    if (ctx->options != nullptr && ctx->options->get(ZRV2_option_table::ABORT) == ZRV_OP_ABORT_ON) return false;
  }
  const ZRV2_model_statistics& c = system.counts;
  if (c.rigid_sets > 0 || c.scalable_sets > 0 || c.uni_scalable_sets > 0) return false;
  return !system.holds_any_node();
}

// Gives the system an empty line-direction holder for a new run. A holder already there for the same
// solve state and context is cleared in place: clearing drops its records and copies in the order
// deleting it would, and leaves it holding nothing, as a new one would.
void renew_line_direction_holder(ZRV2_idimension_system* system, ZRV2_manager_globals* ctx) {
  ZRV2_line_direction_holder*& holder = system->line_direction_holder;
  if (holder != nullptr && holder->solve_state() == &system->statistics.solve_state && holder->context() == ctx) {
    holder->clear();
    return;
  }
  delete holder;
  holder = nullptr;
  holder = zrv2_line_direction_holder(&system->statistics.solve_state, ctx);
}

}  // namespace

// What the pass leaves on a system that passes_over_nothing accepts, without running the rules:
// the moves applied at the start, withdrawn at L29 and applied again at the end of the loop, a fresh
// line-direction holder, one pass, and no class (the numbering of an empty list answers 0, which
// leaves the identity counter as it is).
void ZRV2_idimension_system::settle_empty_prune() {
  ZRV2_manager_globals* const ctx = context();
  const bool moving = evaluation_kind == kEvaluationMove;
  if (moving) apply_moves(this);
  renew_line_direction_holder(this, ctx);
  if (moving) withdraw_moves(this);
  prune_pass_count = 1;
  if (moving) apply_moves(this);
  store_class_counts(0, 0, 0);
}

void ZRV2_idimension_system::prune_overconstrained(int mode) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::prune_overconstrained", kPhaseTimerLevel, false);
  if (passes_over_nothing(*this, ctx)) {
    settle_empty_prune();
    return;
  }
  run_prune_rules(mode);
}

void ZRV2_idimension_system::run_prune_rules(int mode) {
  ZRV2_manager_globals* const ctx = context();
  // Set-up 1-2. The work objects are destroyed in reverse order of their declaration.
  unknown_list.clear_marks();
  ZRV2_temp_d_node_list ta;
  ZRV2_temp_d_node_list tb;
  ta.owner = this;
  tb.owner = this;
  zrv2_equal_parameter_pass equal_parameters(&unknown_list, &internal_d_list);
  ZRV2_pattern_axis_data pattern_axis;
  ZRV2_stack<ZRV2_d_node> s1;
  ZRV2_stack<ZRV2_d_node> s2;
  // Held in place (made where the pass needs them): the pass runs on every evaluation.
  std::optional<ZRV2_direction_class_data> direction_classes;
  std::optional<zrv2_set_passive_pass> set_passive_record;

  pass_run run{this,          mode, ctx, &counts, &unknown_list, &d_list, &internal_d_list, &ta, &tb, &equal_parameters,
               &pattern_axis, &s1,  &s2, nullptr};
  if (run.moving()) apply_moves(this);
  run.curves = zrv2_may_hold_curves(&unknown_list);
  // Set-up 3.
  if (counts.rigid_sets > 0 || counts.scalable_sets > 0 || counts.uni_scalable_sets > 0) {
    run.renumber_identities();
    run.set_passive = zrv2_collect_passive_in_sets(&unknown_list) != 0;
  }
  // Members parked by the set-up come back on every way out; T81 restores them with numbers first.
  passive_members_guard parked_members{run.set_passive ? &unknown_list : nullptr};
  // Set-up 4-5.
  zrv2_prepare_prune_lists(&unknown_list, &ta, kPruneListsFirst, 1);
  pattern_axis.clear();
  direction_classes.emplace(this);
  run.direction_classes = &*direction_classes;
  renew_line_direction_holder(this, ctx);

  // The loop.
  const long long node_count = static_cast<long long>(unknown_list.count()) + d_list.count() + internal_d_list.count();
  const long long pass_cap = kPassesBase + kPassesPerNode * node_count;
  int outcome = kRestart;
  while (outcome == kRestart) {
    if (run.pass_count >= pass_cap) {
      zrv2_print_warning("over-definition loop stopped at its pass cap; the model keeps changing");
      outcome = kLoopEnd;
      break;
    }
    ++run.pass_count;
    if (run.moving() && run.pass_count > 1) apply_moves(this);
    if (run.aborted()) {
      outcome = kAborted;
      break;
    }
    run.renumber_identities();
    if (run.aborted()) {
      outcome = kAborted;
      break;
    }
    outcome = run.run_loop_rules();
    run.first_pass = false;
  }
  prune_pass_count = run.pass_count;
  if (outcome == kAborted) return;

  // End of the loop.
  if (run.moving()) apply_moves(this);
  store_class_counts(run.first, run.second, run.third);
  if (run.aborted()) return;
  if (run.first == 0) return;
  if (run.aborted()) return;
  direction_classes->finish();
  zrv2_orient_equal_distance_groups(&unknown_list);
  set_passive_record.emplace(&unknown_list, &internal_d_list);
  if (set_passive_record->prepare() != 0) run.renumber_identities();

  // The tail.
  if (!run.run_tail()) return;
  {
    const int answer = run.observe(zrv2_tail_position(78), zrv2_prune_passive_set_members(&*set_passive_record));
    if (answer != 0) run.renumber_identities();
    if (run.aborted()) return;
  }

  // Final list handling.
  drop_flagged_end_links(&d_list);
  drop_flagged_end_links(&internal_d_list);
  release_by_solving_class(&internal_d_list, nullptr);
  release_rigid_equal_distance_chains();
  ta.transfer_all(&internal_d_list);
  tb.for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node()) d->deactivate_ends();
  });
  tb.transfer_all(&internal_d_list);
  run.observe(zrv2_tail_position(79), zrv2_prune_equal_distance_stacks(&s1, &s2));
  run.observe(zrv2_tail_position(80), zrv2_prune_pattern_angles(&unknown_list));
  if (run.set_passive) {
    run.observe(zrv2_tail_position(81),
                zrv2_prune_set_ids(&unknown_list, next_identity_class(), &run.first, &run.second, &run.third, mode));
    parked_members.unknown = nullptr;
    store_class_counts(run.first, run.second, run.third);
  }
}
