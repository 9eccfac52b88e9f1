// Move-and-evaluate and the drag step of one system, with the entry variants of the drag step.

#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "graph/split_reducible.h"
#include "evaluate/drag_shared.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/pending_move_scope.h"
#include "evaluate/post_solve.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "manager/manager.h"
#include "numeric/drag_record.h"
#include "geometry/queries/abort_poll.h"
#include "graph/drag_support.h"
#include "interface/manager_globals.h"
#include "interface/timers.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kTimerKindSolver = 1;
constexpr int kTimerLevelEvaluation = 0;
constexpr int kDragTransformAndRadius = 8;  // moves a circle and sets its radius in one step
constexpr int kDragTransformOnly = 9;       // the older entries' default

// The drag test of one dragged node: its drag support must have followed, and a specific drag must
// also have put the geometry where it was asked to go (transform types) or given it the size asked
// for (size types). Scale-factor drags are not measured.
bool drag_met(ZRV2_g_node* g, int type, const ZRV2_transform_2d& transform, double value, int request,
              const ZRV2_manager_globals* ctx) {
  if (g->drag_pending(type) != 0) return false;
  if (request != ZRV_DRAG_SPECIFIC) return true;
  ZRV2_geometry* const geometry = g->geometry_object();
  if (geometry == nullptr) return false;
  const double linear = zrv2_linear_resolution(ctx);
  double measured = value;
  switch (type) {
    case ZRV_DT_GENERAL:
    case ZRV_DT_TRANSLATION:
    case kDragTransformOnly:
      return g->drag_transform_met(transform);
    case kDragTransformAndRadius:
      if (!g->drag_transform_met(transform)) return false;
      break;
    case ZRV_DT_OFFSET_DISTANCE:
      measured = geometry->offset_distance(1);
      return !(std::fabs(value - measured) > linear);
    default:
      break;
  }
  if (!zrv2_drag_measured_size(geometry, type, &measured)) return true;
  return !(std::fabs(value - measured) > linear);
}

// The entries (ascending) whose node is dragged at an earlier entry too. Under a visit mark in one
// walk; without a mark bit (or a context) by comparing each entry with those before it.
void collect_repeated_drags(ZRV2_manager_globals* ctx, int count, ZRV2_g_node* const* nodes,
                            ZRV2_inline_vector<int, 8>& out) {
  out.clear();
  if (nodes == nullptr || count < 2) return;
  ZRV2_auto_reset_flag seen(ctx != nullptr ? &ctx->flag_pool : nullptr);
  const bool marked = zrv2_walk::usable(seen);
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* const g = nodes[i];
    if (g == nullptr) continue;
    if (marked) {
      if (seen.is_marked(g)) out.push_back(i);
      else seen.mark(g);
    } else if (std::find(nodes, nodes + i, g) != nodes + i) {
      out.push_back(i);
    }
  }
}

}  // namespace

bool zrv2_drag_measured_size(ZRV2_geometry* geometry, int code, double* out) {
  if (geometry == nullptr || out == nullptr) return false;
  switch (code) {
    case ZRV_DT_RADIUS:
    case kDragTransformAndRadius:
      *out = geometry->circle_radius(1);
      return true;
    case ZRV_DT_MAJOR_RADIUS:
      *out = geometry->ellipse_major_radius(1);
      return true;
    case ZRV_DT_MINOR_RADIUS:
      *out = geometry->ellipse_minor_radius(1);
      return true;
    default:
      return false;
  }
}

// Marks of an incremental evaluation: every geometry of the three g lists with its members and help
// points, every application constraint, and every r_node and e_node of the system.
void zrv2_set_incremental_marks(ZRV2_idimension_system& system) {
  constexpr std::uint32_t kGNodeIncremental = ZRV2_g_node::kIncrementalMark;
  constexpr std::uint32_t kDNodeIncremental = ZRV2_d_node::kIncrementalMark;
  constexpr std::uint32_t kValueNodeIncremental = ZRV2_e_node::kIncrementalMark;  // also r_flags
  for (ZRV2_ds_g_node_list* list : {&system.unknown_list, &system.resolved_list, &system.unresolved_list}) {
    list->for_each_deep([](ZRV2_g_node* g) {
      g->flags |= kGNodeIncremental;
      if (g->help_points == nullptr || g->help_points->head == nullptr) return;
      ZRV2_node* const head = g->help_points->head;
      ZRV2_node* n = head;
      do {
        static_cast<ZRV2_p_node*>(n)->set_flags(ZRV2_p_node::kUnchangedByLastEvaluation);
        n = n->next;
      } while (n != nullptr && n != head);
    });
  }
  system.d_list.for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_d_node* const d = v->to_d_node()) d->d_flags |= kDNodeIncremental;
  });
  system.r_list.for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_r_node* const r = v->to_r_node()) r->r_flags |= kValueNodeIncremental;
  });
  system.e_list.for_each_flat([](ZRV2_v_node* v) {
    if (ZRV2_e_node* const e = v->to_e_node()) e->e_flags |= kValueNodeIncremental;
  });
}

void zrv2_mark_every_resolved_modified(ZRV2_idimension_system& system) {
  system.resolved_list.for_each_deep([](ZRV2_g_node* g) { g->mark_modified(); });
}

void zrv2_settle_trial_pass(ZRV2_idimension_system& system) {
  if (system.incremental_state == 4) {
    zrv2_mark_every_resolved_modified(system);
    system.incremental_state = 1;
  } else if (system.all_computed == 0) {
    zrv2_mark_every_resolved_modified(system);
    system.incremental_state = 3;
  } else {
    system.incremental_state = 1;
  }
}

// Holds the moved points that still have freedom for one pass of a move, and lets them go again on
// every way out. A point counts when it is an application point outside any set, free, moved by a
// matrix, and not left without freedom by the last solve (such a point cannot follow the move, and
// holding it would only over-define the model).
// Two holds: `fix` pins each point where the move puts it, so that the rest is placed around it;
// `pull` leaves it free and ties it by a minimum distance to a fixed help point there (the hold a
// released drag keeps), so that it ends as near the place as the constraints allow.
// The point and help lists are the system's own, kept between moves so that a drag step does not
// allocate them again.
class ZRV2_moved_point_hold final {
 public:
  ZRV2_moved_point_hold(ZRV2_idimension_system& system, ZRV2_drag_record& record, int count, ZRV2_g_node* const* nodes,
                        const double* const* matrices)
      : system_(system), record_(record), points_(record.move_hold_points), helpers_(record.move_hold_helpers) {
    points_.clear();
    helpers_.clear();
    if (nodes == nullptr || matrices == nullptr) return;
    for (int i = 0; i < count; ++i) {
      ZRV2_g_node* const g = nodes[i];
      if (g == nullptr || matrices[i] == nullptr || g->kind() != kGKindPoint || g->is_internal() ||
          g->fixity != kFixityFree || g->had_no_freedom || g->containing_set(0) != nullptr)
        continue;
      if (std::find(points_.begin(), points_.end(), g) != points_.end()) continue;
      points_.push_back(g);
    }
  }
  ~ZRV2_moved_point_hold() { release(); }
  ZRV2_moved_point_hold(const ZRV2_moved_point_hold&) = delete;
  ZRV2_moved_point_hold& operator=(const ZRV2_moved_point_hold&) = delete;

  bool holds_any() const { return !points_.empty(); }
  // Set by the pass when every node took back the definedness noted before the move.
  bool definedness_restored = false;
  // Whether the last move held the same points (the same nodes with the same ids) and had to pull
  // them. The recorded nodes are compared, never read.
  bool pulled_last_move() const {
    if (record_.pulled_points.size() != points_.size()) return false;
    for (std::size_t i = 0; i < points_.size(); ++i)
      if (record_.pulled_points[i] != points_[i] || record_.pulled_ids[i] != points_[i]->get_id()) return false;
    return true;
  }
  // Remembered for the next move: whether this move had to pull the points.
  void remember_pulled(bool pulled) {
    record_.pulled_points.clear();
    record_.pulled_ids.clear();
    if (!pulled) return;
    for (ZRV2_g_node* g : points_) {
      record_.pulled_points.push_back(g);
      record_.pulled_ids.push_back(g->get_id());
    }
  }

  void fix() {
    release();
    for (ZRV2_g_node* g : points_) g->fixity = kFixityFixed;
    fixed_ = true;
  }
  void pull() {
    release();
    pulled_ = true;
  }
  // Builds the pulling ties; called once the move is recorded (the help point goes where the
  // recorded move takes the point).
  void attach() {
    if (!pulled_) return;
    for (ZRV2_g_node* g : points_) {
      if (g->add_minimum_distance_support(nullptr) == nullptr) continue;
      if (ZRV2_g_node* const help = g->support_partner()) helpers_.push_back(help);
    }
  }
  // The fixed points are free geometry again.
  void unfix() {
    if (fixed_)
      for (ZRV2_g_node* g : points_) g->fixity = kFixityFree;
    fixed_ = false;
  }
  void release() {
    unfix();
    // The help points are kit-made nodes of the cached solve, which the numerical groups read too:
    // dropping the cache, as the next reset would, erases them with their minimum distances.
    if (!helpers_.empty()) zrv2_drop_cached_results(&system_);
    helpers_.clear();
    if (pulled_)
      for (ZRV2_g_node* g : points_) zrv2_free_support_record(g);
    pulled_ = false;
  }

 private:
  ZRV2_idimension_system& system_;
  ZRV2_drag_record& record_;
  std::vector<ZRV2_g_node*>& points_;
  std::vector<ZRV2_g_node*>& helpers_;
  bool fixed_ = false;
  bool pulled_ = false;
};

int ZRV2_idimension_system::move_and_evaluate(int count, ZRV2_g_node* const* nodes, const double* const* matrices,
                                              const double* values, const double* values2, int mode) {
  ZRV2_manager_globals* const ctx = context();
  // Step 1 (timer): spans every pass below, the held ones and the one without the hold.
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::move_and_evaluate", kTimerLevelEvaluation, false);
  const int n = count > 0 && nodes != nullptr ? count : 0;
  const bool definedness_noted = definedness_known && manager != nullptr && definedness_edits == manager->freedom_edits;
  note_definedness_before_move();
  // The model is re-solved about the moved geometry: a moved point that still has freedom is first
  // held where the move puts it, so that the rest is placed around it. Where the constraints cannot
  // have it there (the hold over-defines the model, or no placement has the point there), it is
  // pulled toward that place instead and ends as near it as they allow; when the pull fails too,
  // the move is solved as asked.
  // A drag goes on from where its last step ended: while the pointer stays out of reach every step
  // would find the fixed hold failing again, so a point that its last move had to pull is pulled at
  // once, and held fixed again once a pull has met its place exactly (the pointer is back in reach).
  // A held solve cannot tell what the constraints leave free, so it needs the definedness of a solve
  // that still holds: after an edit or a drag step (no evaluation since) the move is solved as asked,
  // and its compute passes decide the statuses; the move after it can hold again.
  if (drag_record != nullptr && !definedness_noted) {
    drag_record->pulled_points.clear();
    drag_record->pulled_ids.clear();
  }
  if (drag_record != nullptr && definedness_noted) {
    ZRV2_moved_point_hold hold(*this, *drag_record, n, n > 0 ? nodes : nullptr, matrices);
    if (hold.holds_any()) {
      const bool pull_first = hold.pulled_last_move();
      int held = ZRV_M_AND_E_FAILED;
      bool pulled = pull_first;
      if (pull_first) {
        hold.pull();
        held = move_and_evaluate_pass(n, nodes, matrices, values, values2, mode, &hold);
      }
      if (held == ZRV_M_AND_E_FAILED) {
        hold.fix();
        held = move_and_evaluate_pass(n, nodes, matrices, values, values2, mode, &hold);
        pulled = false;
      }
      if (held == ZRV_M_AND_E_FAILED && !pull_first) {
        hold.pull();
        held = move_and_evaluate_pass(n, nodes, matrices, values, values2, mode, &hold);
        pulled = true;
      }
      if (held != ZRV_M_AND_E_FAILED) {
        hold.remember_pulled(pulled && held != ZRV_M_AND_E_SOLVED_EXACTLY);
        // The solve saw the held points fixed or pulled; its statuses are those noted before the
        // move where every node had one, and tell nothing of what the next move can change where not.
        if (!hold.definedness_restored) definedness_known = false;
        return held;
      }
      hold.remember_pulled(false);
    }
  }
  return move_and_evaluate_pass(n, n > 0 ? nodes : nullptr, matrices, values, values2, mode, nullptr);
}

int ZRV2_idimension_system::move_and_evaluate_pass(int count, ZRV2_g_node* const* nodes, const double* const* matrices,
                                                   const double* values, const double* values2, int mode,
                                                   ZRV2_moved_point_hold* hold) {
  ZRV2_manager_globals* const ctx = context();
  const int n = count > 0 && nodes != nullptr ? count : 0;
  // The phases of one move, in their fixed order; the first that fails discards the evaluation and
  // answers ZRV_M_AND_E_FAILED.
  // 1. The mode for the later phases; the constraint deductions are stale.
  solving_mode = mode;
  if (deduction_helper != nullptr) deduction_helper->run_word = 1;  // deductions are stale
  int outcome = ZRV_M_AND_E_FAILED;
  const auto failed = [this] {
    discard_evaluation();
    return static_cast<int>(ZRV_M_AND_E_FAILED);
  };

  // 2. The move record.
  if (record_moves(n, n > 0 ? nodes : nullptr, matrices, values, values2) == 0) return failed();
  if (hold != nullptr) hold->attach();
  const unsigned long splits_before = zrv2_split_count();
  // 3. Constructive resolution about the moved nodes.
  if (resolve_geometries(n, moved_nodes, 0, 0, 0) == 0) return failed();
  // 4. Soft references of the caller's nodes.
  if (!process_soft_references(n, n > 0 ? nodes : nullptr)) return failed();
  // 5. The step after resolution, as in a full evaluation.
  if (zrv2_post_resolve_step(this) == 0) return failed();
  // 6. Reshaped curves whose application would not take the reshaping back.
  if (regenerate_refused_curves() == 0) return failed();
  // 7-8. First compute pass, in phase 2, with the moves applied, forced to the plain pass.
  set_solve_phase(2);
  sort_lists_for_compute(0);
  if (apply_pending_moves() == 0) return failed();
  if (prepare_compute() == 0 || !compute_resolved(1, 0, 1)) return failed();
  // 9. Satisfaction check, pass 1 (its answer is not used).
  check_evaluated_constraints(1, all_computed != 0 ? 2 : 1);
  // 10. Second compute pass, in phase 1, with the moves applied again.
  set_solve_phase(1);
  sort_lists_for_compute(0);
  if (apply_pending_moves() == 0) return failed();
  if (!compute_resolved(0, 0, 1)) return failed();
  // 11. Satisfaction check, pass 2.
  check_evaluated_constraints(2, 2);
  // A split that left constraints unmet is not kept (as in a full evaluation). A held pass is not
  // run again: its unmet constraints make it fail, and the move is then solved without the hold.
  if (hold == nullptr && zrv2_split_left_constraints_unmet(this, splits_before)) {
    discard_evaluation();
    ZRV2_split_refusal refuse(this);
    return move_and_evaluate_pass(count, nodes, matrices, values, values2, mode, nullptr);
  }
  // The held points are placed; from here on they are free geometry again, reported and tidied as
  // the application made them. The pulling ties go once the move is tidied up.
  if (hold != nullptr) hold->unfix();
  // 12. Post-solve update, then the soft references applied as they stand (kept, not rebuilt).
  if (zrv2_post_solve_update(this) == 0) return failed();
  // The held points were pinned (or pulled toward their places) in both compute passes, so the
  // passes' comparison cannot see what the constraints leave free, of them or of what hangs on them:
  // the model's constraints are those of the last solve, and so is its definedness.
  if (hold != nullptr) hold->definedness_restored = restore_definedness_after_hold();
  apply_soft_references(0, nullptr, 1);
  // The consistency check only ever writes the failure code, so the outcome it refines starts
  // as solved: every constraint holding leaves it solved (or solved exactly), one failing makes it 2.
  // 13. Tidy-up decides the outcome (raised to solved exactly by moves_met_exactly).
  outcome = ZRV_M_AND_E_SOLVED;
  if (tidy_up(nullptr, 0, &outcome) == 0) return failed();
  if (hold != nullptr) hold->release();
  // 14. One more abort poll; its answer is not used (an abort is the manager's to see).
  (void)zrv2_poll_abort_by_option(ctx, 0);
  return outcome;
}

int ZRV2_idimension_system::old_transform_and_evaluate(int count, ZRV2_g_node* const* nodes,
                                                       const double* const* matrices, const double* values,
                                                       const int* drag_types, int drag_request, int* out, int mode,
                                                       int fixed_jiggle_flag, int dynamic, int reuse) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::old_transform_and_evaluate", kTimerLevelEvaluation, false);
  const int n = count > 0 && nodes != nullptr ? count : 0;
  ZRV2_g_node* const* const given = n > 0 ? nodes : nullptr;
  int incremental = 1;
  const auto discarded = [this] {
    discard_evaluation();
    return 0;
  };

  // 1.
  if (zrv2_poll_abort_by_option(ctx, 0) != 0) return 0;
  // 2. A drag that differs from the recorded one (another request, mode, fixed-jiggle flag, count,
  // node, drag type or application id) is recorded and set up afresh.
  if (drag_record != nullptr && !drag_record->matches(evaluation_kind, cache_state, n, given, drag_types, drag_request,
                                                      mode, fixed_jiggle_flag)) {
    drag_record->record(n, given, drag_types, drag_request, mode, fixed_jiggle_flag, dynamic);
    set_evaluation_kind(kEvaluationNone);
  }
  // 3.
  solving_mode = mode;
  fixed_jiggle = fixed_jiggle_flag;
  if (out != nullptr) *out = ZRV_DRAG_FAILED;

  // 4. Set-up.
  int keep = 0;
  if (prepare_drag(n, given, drag_types, matrices, values, dynamic != 0 ? kEvaluationDynamic : kEvaluationTransform,
                   dynamic, &keep) == 0)
    return 0;
  // 5. A relative transform cannot be dragged: the call fails before anything is evaluated. The
  // drag arrays stay until the next set-up, tidy-up or discard frees them.
  for (int i = 0; i < drag_count; ++i)
    if (moved_nodes[i] != nullptr && moved_nodes[i]->kind() == kGKindRelativeTransform) return 0;

  // 6. Resolve unless a cached resolution is held.
  const unsigned long splits_before = zrv2_split_count();
  if (cache_state != 0) {
    count_flagged_nodes();
  } else {
    incremental = 0;
    resolve_geometries(drag_count, moved_nodes, drag_count, 0, 1);
    if (zrv2_poll_abort_by_option(ctx, 0) != 0) {
      for (int i = 0; i < drag_count; ++i)
        if (moved_nodes[i] != nullptr) moved_nodes[i]->drop_drag_support(move_codes[i]);
      return discarded();
    }
    // The resolution is built and its release steps are done. A node that the hold fixed and no
    // release step freed is the application's free geometry again (it would report G_FIXED, and keep
    // that fixity into later evaluations); the compute passes move it by its drag transform. Its help
    // ties stay active: the compute passes still read them.
    for (int i = 0; i < drag_count; ++i)
      if (moved_nodes[i] != nullptr) zrv2_free_drag_fixed_node(moved_nodes[i], move_codes[i]);
    reset_transforms_and_data();
  }

  // 7. Trial pass: does the resolution still compute with the dragged geometry jiggled?
  if (incremental_state == 0) {
    set_solve_phase(2);
    if (prepare_drag_pass(drag_count, 0) == 0) return discarded();
    resolved_list.activate_equality_leaders();
    jiggle_dragged(drag_count, 1);
    resolved_list.deactivate_equality_leaders();
    resolved_list.for_each_deep([](ZRV2_g_node* g) { g->flags &= ~kModifiedFlag; });
    if (!compute_resolved(0, 1, 0)) return discarded();
    check_evaluated_constraints(1, all_computed != 0 ? 2 : 1);
    zrv2_settle_trial_pass(*this);
    if (zrv2_poll_abort_by_option(ctx, 0) != 0) return discarded();
  }

  // 8. Everything is computed again on a dynamic step whose trial left the resolution untried, and
  // on a reusing step after change notes.
  const bool notes_pending = manager != nullptr && (manager->change_state != 0 || manager->previous_change_state != 0);
  if ((dynamic != 0 && incremental_state == 0) || (reuse != 0 && incremental_state == 2 && notes_pending))
    zrv2_mark_every_resolved_modified(*this);

  // 9. Transform pass: the dragged geometry goes where it was asked to go.
  refresh_circle_choices();
  set_solve_phase(dynamic != 0 ? 4 : 1);
  if (prepare_drag_pass(drag_count, 0) == 0) return discarded();
  resolved_list.activate_equality_leaders();
  for (int i = drag_count; i-- > 0;)
    if (moved_nodes[i] != nullptr) moved_nodes[i]->refresh_dragged_shape();
  // A node dragged at more than one entry is moved once per entry, from the last to the first. A
  // move leaves it in the moved support mode (6), which the move of a set (and that of fixed geometry
  // moved with a dragged centre) reads as "moved already": before an earlier entry moves it, its mode
  // goes back to the drag pass's mode (5), so that the first entry decides where it ends, as it does
  // for a free node.
  ZRV2_inline_vector<int, 8> repeated;
  collect_repeated_drags(context(), drag_count, moved_nodes, repeated);
  std::size_t next_repeated = repeated.size();
  for (int i = drag_count; i-- > 0;) {
    ZRV2_g_node* const g = moved_nodes[i];
    const bool dragged_earlier = next_repeated > 0 && repeated[next_repeated - 1] == i;
    if (dragged_earlier) --next_repeated;
    if (g == nullptr || (g->status != RESOLVED && g->is_fixed_or_frozen() == 0)) continue;
    g->transform_to(move_codes[i], drag_transforms[i], &drag_values[i], 1);
    if (dragged_earlier && g->support_mode() == kSupportModeMoved) g->set_support_mode(kSupportModeReleased);
  }
  resolved_list.deactivate_equality_leaders();
  zrv2_refresh_independent_alignments(this);
  resolved_list.for_each_deep([](ZRV2_g_node* g) {
    if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->update_limit_handler();
  });

  // 10.
  if (!recompute_marked()) return discarded();
  if (incremental_state == 1 && zrv2_unsatisfied_on_unchanged(&resolved_list)) {
    zrv2_mark_every_resolved_modified(*this);
    if (!recompute_marked()) return discarded();
  }
  // 11. A resolution on trial that now computed everything is untried again: the next step tries it.
  check_evaluated_constraints(1, all_computed != 0 ? 2 : 1);
  if (all_computed != 0 && incremental_state == 3) incremental_state = 0;
  // A split made by this step's resolve that left constraints unmet is not kept (as in a full
  // evaluation): the step runs again with splits refused, and the numerical solver takes the stuck
  // model whole.
  if (incremental == 0 && zrv2_split_left_constraints_unmet(this, splits_before)) {
    discard_evaluation();
    ZRV2_split_refusal refuse(this);
    return old_transform_and_evaluate(count, nodes, matrices, values, drag_types, drag_request, out, mode,
                                      fixed_jiggle_flag, dynamic, reuse);
  }

  // 12. Drag test, stopping at the first failure. A transform pass that could not compute every
  // resolved geometry (a split piece that no longer fits between the fixed geometry it was cut from,
  // a numerical group that did not converge) leaves positions that are no solution, whatever the
  // dragged nodes' own statuses say: the drag failed.
  bool drag_failed = all_computed == 0;
  for (int i = 0; i < drag_count && !drag_failed; ++i)
    if (moved_nodes[i] != nullptr)
      drag_failed = !drag_met(moved_nodes[i], move_codes[i], drag_transforms[i], drag_values[i], drag_request, ctx);

  // 13.
  int changed = 0;
  tidy_up(&changed, keep, nullptr);
  // A drag step computes the geometry without deciding what is free (every free geometry it
  // computes ends UNDER_DEF): its statuses are no definedness a later move could go by.
  definedness_known = false;
  if (out != nullptr) *out = changed != 0 || drag_failed ? ZRV_DRAG_FAILED : ZRV_DRAG_SUCCEEDED;
  (void)zrv2_poll_abort_by_option(ctx, 0);
  if (incremental == 1) zrv2_set_incremental_marks(*this);
  return incremental;
}

int ZRV2_idimension_system::dynamic_evaluate(int count, ZRV2_g_node* const* nodes, const double* const* matrices,
                                             const double* values, const int* drag_types, int* out, int drag_request,
                                             int mode) {
  ZRV2_manager_globals* const ctx = context();
  R8K_scoped_timer timer(kTimerKindSolver, ctx != nullptr ? ctx->timer_manager : nullptr,
                         "ZRV2_idimension_system::dynamic_evaluate", kTimerLevelEvaluation, false);
  return old_transform_and_evaluate(count, nodes, matrices, values, drag_types, drag_request, out, mode, 0,
                                    cache_state != 2 ? 1 : 0, 1);
}

int ZRV2_idimension_system::transform_and_evaluate_by_values(int count, ZRV2_g_node* const* nodes,
                                                             const double* const* matrices, const double* values,
                                                             int drag_request, int* out, int mode, int fixed_jiggle) {
  const int n = count > 0 && nodes != nullptr ? count : 0;
  const ZRV2_manager_globals* const ctx = context();
  const double linear = zrv2_linear_resolution(ctx);
  std::vector<int> types(static_cast<std::size_t>(n), kDragTransformOnly);
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* node = nodes[i];
    if (node == nullptr || values == nullptr || !(values[i] > linear)) continue;
    const int kind = node->kind();
    if (kind != kGKindCircle && kind != kGKindFixedRadiusCircle) continue;
    const bool moved = matrices != nullptr && matrices[i] != nullptr;
    types[static_cast<std::size_t>(i)] = moved ? kDragTransformAndRadius : ZRV_DT_RADIUS;
  }
  return old_transform_and_evaluate(n, n > 0 ? nodes : nullptr, matrices, values, n > 0 ? types.data() : nullptr,
                                    drag_request, out, mode, fixed_jiggle, 0, 0);
}

int ZRV2_idimension_system::transform_and_evaluate_one_matrix(int count, ZRV2_g_node* const* nodes,
                                                              const double* matrix, const double* values,
                                                              int drag_request, int* out, int mode) {
  if (zrv2_poll_abort_by_option(context(), 0) != 0) return 0;
  const int n = count > 0 && nodes != nullptr ? count : 0;
  std::vector<const double*> matrices(static_cast<std::size_t>(n), matrix);
  return transform_and_evaluate_by_values(n, n > 0 ? nodes : nullptr, n > 0 ? matrices.data() : nullptr, values,
                                          drag_request, out, mode, 1);
}
