// The strategy cascade of a subdiagram: compute, the preparation of one strategy entry, the rigid fit
// before an entry, the row and pair-record clean-up after it, and the free-scale gate.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "geometry/curves/curve_condition_problems.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "interface/timers.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "nodes/v_node.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_snapshot.h"
#include "numeric/subdiagram_strategy.h"
#include "resolve/method_choice.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kTimerKindSolver = 1;
// 1 / (2π). compute multiplies the size by it, so a size of 62.83 gives an angle_scale of about
// 10.
constexpr double kInverseTwoPi = 0.15915494309189535;

bool is_proper_kind(int kind) { return zrv2_node_reads::is_public_kind(kind); }

bool abort_polled(ZRV2_manager_globals* context) { return zrv2_poll_abort_by_option(context, 0) != 0; }

// Restores tolerance_size when the scope ends.
struct tolerance_saver {
  // The parameter hides the member of the same name, so both initialisers read the caller's field.
  // The member is a reference, so the field has to outlive the saver; restore may be called any
  // number of times before the destructor does it once more.
  explicit tolerance_saver(double& field) : field(field), saved(field) {}
  ~tolerance_saver() { field = saved; }
  void restore() { field = saved; }
  double& field;
  double saved;
};

}  // namespace

// Answers 0 for any subdiagram, so the gate on column 7 in zrv2_run_strategy_table skips each
// entry whose column 7 is 1.
int zrv2_strategy_disabled(ZRV2_subdiagram* /*subdiagram*/) { return 0; }

// Answers 1 at the first record whose geometry is a linear pattern with a reference node. compute
// stores the answer in records_have_flag, without which the entries with 0 in column 6 are
// skipped.
int zrv2_records_have_flag(int count, const std::unique_ptr<ZRV2_subdiagram_g_record>* records) {
  if (records == nullptr) return 0;
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* const g = records[i] != nullptr ? records[i]->g_node : nullptr;
    auto* const pattern = g != nullptr ? static_cast<ZRV2_pattern_node*>(g->as_linear_pattern_node()) : nullptr;
    if (pattern != nullptr && pattern->reference_node() != nullptr) return 1;
  }
  return 0;
}

// Tries the table's entries in order until one is solved, a preparation fails or the
// overdetermined stop applies. The outcome is left in options.result; the return value is the last
// entry whose preparation succeeded, or -1 when there was none.
int zrv2_run_strategy_table(ZRV2_strategy_steps& steps, ZRV2_strategy_options& options) {
  int last_entry = -1;
  int e = 0;
  while (e < kStrategyCount) {
    // The order of the gates below matters. parameter_strategy_needed moves help parameters while
    // it answers, and the short circuit keeps it from running for an entry that a gate before it
    // has already refused.
    const int* const c = kStrategyTable[e];
    int next = e + 1;
    // 1. The gates of the columns.
    if ((c[0] == 0 && options.seeds_compatible == 0) || (c[1] == 0 && options.pairs_found == 0) ||
        (c[5] == 1 && (!steps.bound_met() || options.analysis_declined != 0)) ||
        (c[1] == 2 && !steps.parameter_strategy_needed()) || (c[6] == 0 && options.records_have_flag == 0) ||
        (c[7] == 1 && zrv2_strategy_disabled(nullptr) == 0)) {
      e = next;
      continue;
    }
    // 2-3. The entry's flags and its pre-step.
    steps.begin_entry(e, c, options);
    // Has to follow begin_entry, which clears the two solve-state marks that a successful check
    // sets here.
    if (c[4] == 1 && !steps.circle_ellipse_applies()) {
      e = next;
      continue;
    }
    // 4. Rows, columns and equation numbers.
    if (!steps.prepare(options)) break;
    // Recorded only once preparation has succeeded, so skipped entries do not count. It stays the
    // entry's own index even when the columns of a later entry are substituted below.
    last_entry = e;
    // 5.
    if (steps.stops_overdetermined(options)) break;
    // 6. A seed entry that froze nothing solves under the columns of a later entry and resumes after it.
    const int* solve_columns = c;
    if (c[0] == 0 && options.frozen == 0) {
      // Entry 0 with nothing frozen solves with the columns of entry 2 and, if that fails, goes on
      // at entry 3, so entries 1 and 2 are passed over. Any other such seed entry borrows entry 4
      // and goes on at 5.
      const int substitute = e == 0 ? 2 : 4;
      solve_columns = kStrategyTable[substitute];
      next = substitute + 1;
    }
    // 7-8. Solved, or back to the start for the next entry.
    options.result = steps.solve(solve_columns, options);
    // Results 2 and 3 are the solved ones; compute tests the same two values before it tries
    // homotopy.
    if (options.result == 2 || options.result == 3) break;
    // Gets the columns actually solved with, so after a substitution it is the later entry's
    // column 3 that decides whether the geometry is kept as fallback.
    steps.failed(solve_columns);
    e = next;
  }
  return last_entry;
}

namespace {

// The strategy steps of compute on one subdiagram.
class compute_steps final : public ZRV2_strategy_steps {
 public:
  // Keeps references to the subdiagram and to locals of compute, so the object must not outlive
  // that call. The state pointer may be null, and the methods test it before writing marks.
  compute_steps(ZRV2_subdiagram& s, ZRV2_solve_state* state, int fit_first, int report, tolerance_saver& tolerance,
                ZRV2_geometry_snapshot& initial, ZRV2_geometry_snapshot& fallback)
      : s_(s),
        state_(state),
        fit_first_(fit_first),
        report_(report),
        tolerance_(tolerance),
        initial_(initial),
        fallback_(fallback) {}

  bool bound_met() override { return s_.parameter_bound_met != 0; }
  bool parameter_strategy_needed() override { return s_.needs_parameter_strategy(0) != 0; }
  void begin_entry(int /*entry*/, const int* c, ZRV2_strategy_options& options) override {
    // Cleared before the fit below, because fit_to_references sets it to 1 when it moves the
    // primary geometry.
    s_.geometry_moved = 0;
    tolerance_.restore();
    if (fit_first_ != 0) s_.fit_to_references();
    s_.analysis_running = 0;
    // Besides selecting the pair treatment, a pair_mode of 1 tells delete_rows and
    // drop_pair_records that constraint records of pairs have to be taken off again.
    s_.pair_mode = c[1] == 0 ? 1 : 0;
    s_.parameter_mode = c[1] == 2 ? 1 : 0;
    s_.full_strategy = c[7] == 0 ? 1 : 0;
    options.frozen = 0;
    // prepare_strategy hands this request to the processing, which reports through options.frozen
    // whether anything was frozen. The runner reads that answer to decide on substitute columns,
    // which is why frozen is reset just before.
    options.freeze_requested = c[0] == 0 ? 1 : 0;
    options.anchor_forced = c[6] == 0 ? 1 : 0;
    if (state_ != nullptr) {
      state_->pre_step_mark = 0;
      state_->ellipse_tangency_selector = 0;
    }
  }
  // Checks first and marks afterwards, since the check uses ellipse_tangency_selector itself and
  // leaves it at 0 after trying placements. The marks last until the next begin_entry or the end
  // of compute.
  bool circle_ellipse_applies() override {
    if (!s_.prepare_circle_ellipse_tangency()) return false;
    if (state_ != nullptr) {
      state_->pre_step_mark = 1;
      state_->ellipse_tangency_selector = 1;
    }
    return true;
  }
  bool prepare(ZRV2_strategy_options& options) override { return s_.prepare_strategy(options); }
  bool stops_overdetermined(ZRV2_strategy_options& options) override {
    // Only a scale-mode system with more equations than variables stops here, and only if nothing
    // is frozen, no pairs are in use and each equation has its number. With 4 variables and 5
    // equations, all 5 numbered, it stops; with 5 variables it goes on to solve.
    if (options.scale_mode == 0 || s_.variable_count >= s_.equation_count || options.frozen != 0 || s_.pair_mode != 0 ||
        s_.equation_count != s_.numbered_equation_count)
      return false;
    s_.note_overdetermined();
    // The solver is not reached on this way out, so the result, the attempted mark and the removal
    // of the rows, which solve would otherwise bring about, are done here.
    options.result = 0;
    options.attempted = 1;
    s_.delete_rows();
    return true;
  }
  // Runs one numerical attempt on the rows that prepare built. Rows and pair records are released
  // whatever the result, so the next entry's preparation starts without them.
  int solve(const int* c, ZRV2_strategy_options& options) override {
    s_.bound_strategy = c[5] == 1 ? 1 : 0;
    const int result =
        s_.solve_numerically(report_, c[2] == 1 ? 1 : 0, &options.residual, &options.attempted, nullptr, nullptr);
    s_.delete_rows();
    s_.drop_pair_records();
    return result;
  }
  void failed(const int* c) override {
    // The failed geometry has to be saved before the initial one is restored, or the fallback
    // would hold the initial geometry again. compute puts the fallback back when all tries fail
    // and restore_initial is 0.
    if (c[3] == 1) fallback_.save(&s_, s_.context);
    initial_.restore(&s_, state_, 0);
  }

 private:
  ZRV2_subdiagram& s_;
  ZRV2_solve_state* state_;
  int fit_first_;
  int report_;
  tolerance_saver& tolerance_;
  ZRV2_geometry_snapshot& initial_;
  ZRV2_geometry_snapshot& fallback_;
};

}  // namespace

// Solves the subdiagram either by minimisation or by the strategy table with homotopy as a last
// try, then cleans up, restores geometry after a failure and updates dependent curves. Results 2
// and 3 mean solved. A failed update of the dependent curves turns even a solved result into 0.
int ZRV2_subdiagram::compute(int report_overdefined, int fit_first, int restore_initial, int try_seed_strategies) {
  R8K_scoped_timer timer(kTimerKindSolver, context != nullptr ? context->timer_manager : nullptr,
                         "ZRV2_subdiagram::compute", 1, false);
  ZRV2_solve_state* const state = seed != nullptr ? seed->solve_state() : nullptr;
  ZRV2_strategy_options options;
  options.scale_mode = scale_mode();
  if (state != nullptr) {
    // A size of 10 gives an angle_scale of about 1.59 and a squared_size_tolerance of 1, which is
    // the square of a tenth of the size.
    state->angle_scale = size * kInverseTwoPi;
    state->squared_size_tolerance = 0.01 * size * size;
    state->scale_values[0] = size;
    state->scale_values[1] = size;
  }
  parameter_bound_met = 0;
  register_special_nodes();
  refresh_set_origins();

  ZRV2_geometry_snapshot initial(context, this, 0);
  ZRV2_geometry_snapshot fallback(context, this, 0);
  // Gives tolerance_size its entry value back on leaving compute. begin_entry also calls its
  // restore, so that no entry starts with a tolerance changed by the one before.
  tolerance_saver saved_tolerance(tolerance_size);

  prepare_compute();
  options.records_have_flag = zrv2_records_have_flag(static_cast<int>(primary_records.size()), primary_records.data());
  options.analysis_declined = analysis_declined;

  int last_entry = -1;
  // A requested minimisation replaces the whole cascade: neither the table nor homotopy is tried
  // after it, whatever it returns.
  if (minimise_requested != 0) {
    options.result = minimise(&options.residual, &options.attempted);
  } else {
    options.seeds_compatible = try_seed_strategies != 0 && seeds_compatible() ? 1 : 0;
    // The call does more than answer: it fills pair_records and may create help points and
    // constraints, which drop_pair_records releases, at the latest at the end of compute.
    options.pairs_found = has_pairs() ? 1 : 0;
    compute_steps steps(*this, state, fit_first, report_overdefined, saved_tolerance, initial, fallback);
    last_entry = zrv2_run_strategy_table(steps, options);

    // Homotopy continuation as the last try.
    const bool solved = options.result == 2 || options.result == 3;
    ZRV2_idimension_system* const system = seed != nullptr ? seed->dimension_system() : nullptr;
    // Homotopy needs an unsolved result, no abort, the large-change option switched on and the
    // subdiagram's consent. It is also left out while a staged pass of the dimension system runs
    // or when a dependent shape end is present.
    if (!abort_polled(context) && !solved && context != nullptr &&
        context->option(ZRV2_option_table::LARGE_CHANGE_SOLVING) == ZRV_OP_LARGE_CHANGE_SOLVING_ON &&
        allows_homotopy() == 1 && (system == nullptr || system->staged_pass_running == 0) &&
        has_dependent_shape_end() == 0) {
      ZRV2_geometry_snapshot before_homotopy(context, this, 1);
      // Null when no entry was prepared. Otherwise this is the row of the last prepared entry
      // itself, not the one whose columns may have been substituted for it.
      const int* const strategy_row = last_entry >= 0 ? kStrategyTable[last_entry] : nullptr;
      const int result = solve_numerically_using_homotopy(report_overdefined, fit_first, state, strategy_row,
                                                          &options.residual, &options.attempted);
      // A failed homotopy leaves the table's own result standing and puts back the geometry from
      // before the attempt, so it cannot make the outcome worse.
      if (result == 2 || result == 3) options.result = result;
      else before_homotopy.restore(this, state, 0);
    }
  }

  // 7. Clean-up; a failure leaves the chosen snapshot's geometry.
  clean_up_after_treatment();
  if (state != nullptr) {
    state->pre_step_mark = 0;
    state->ellipse_tangency_selector = 0;
  }
  // In scale mode no snapshot is restored after a failure. Otherwise the caller chooses between
  // the geometry from before the cascade and the one kept by the last failed entry with 1 in
  // column 3.
  if (options.scale_mode == 0 && (options.result == 0 || options.result == 1)) {
    if (restore_initial != 0) initial.restore(this, state, 0);
    else fallback.restore(this, state, 0);
  }
  // 8. Curves that follow a solved curve are brought up to date.
  if (update_dependence_first_ends() == 0) options.result = 0;
  // 9.
  drop_pair_records();
  return options.result;
}

// Builds what one entry needs and requeues the geometry this altered, even when the preparation
// fails. A false answer ends the whole cascade with result 0, not just the current entry.
bool ZRV2_subdiagram::prepare_strategy(ZRV2_strategy_options& options) {
  ZRV2_stack<ZRV2_g_node> altered;
  const int prepared = process_for_compute(options.freeze_requested, &options.frozen, altered, options.anchor_forced);
  // Geometry the pair processing altered is queued for resolution again, most recent first. The
  // stack holds geometry, as the preparation's interface reports it; the pair records' temporary
  // constraints are released with the rows instead of being marked unresolved one by one.
  while (ZRV2_g_node* const g = altered.pop()) g->requeue_for_resolution();
  if (prepared != 0) return true;
  // The runner leaves its loop without calling solve, so the rows built so far have to be deleted
  // here.
  options.result = 0;
  delete_rows();
  return false;
}

// Empties the row lists and releases the records of one attempt. It is called after a solve, after
// the overdetermined stop and after a failed preparation.
void ZRV2_subdiagram::delete_rows() {
  rows.erase_all();
  rows_second.erase_all();
  inequalities.erase_all();
  dependences.erase_all();
  release_records();
  // Clearing the mode along with the records keeps the drop_pair_records that follows from popping
  // constraint records a second time.
  if (pair_mode != 0) {
    drop_pair_constraint_records();
    pair_mode = 0;
  }
}

void ZRV2_subdiagram::drop_pair_constraint_records() {
  // The build appended one constraint record per pair record, in pair order.
  const std::size_t pairs = std::min(pair_records.size(), constraint_records.size());
  // Pops one record per pair from the back, so this relies on nothing having been appended after
  // them. With 7 constraint records and 2 pairs, the last 2 go and 5 stay.
  for (std::size_t k = 0; k < pairs; ++k) {
    const std::unique_ptr<ZRV2_subdiagram_c_record>& record = constraint_records.back();
    // The node must not keep a pointer to a record that pop_back is about to destroy. A source
    // that has meanwhile been set to something else is left alone.
    if (record != nullptr && record->node != nullptr && record->node->source_node == record.get())
      record->node->source_node = nullptr;
    constraint_records.pop_back();
  }
}

// Releases what set_up_pair prepared and empties the list. The constraint records go first,
// because their number is taken from pair_records, which is cleared at the end. With no pairs and
// pair_mode 0 nothing happens.
void ZRV2_subdiagram::drop_pair_records() {
  if (pair_mode != 0) {
    drop_pair_constraint_records();
    pair_mode = 0;
  }
  for (ZRV2_pair_record& pair : pair_records) release_pair_record(&pair);
  pair_records.clear();
}

int ZRV2_subdiagram::scale_columns(int* first, int* second) { return find_scale_freedoms(first, second); }

// Moves the primary geometry as one body towards its secondary counterparts. The first usable
// primary geometry is the reference; each usable secondary geometry gives a transform relative to
// it, and the combination of these is applied to each usable primary node.
void ZRV2_subdiagram::fit_to_references() {
  if (context == nullptr) return;
  ZRV2_g_node* primary = nullptr;
  for (int i = 0; i < primary_count() && primary == nullptr; ++i) {
    ZRV2_g_node* const g = primary_node(i);
    if (g != nullptr && is_proper_kind(g->kind())) primary = g;
  }
  ZRV2_geometry* const reference = primary != nullptr ? primary->geometry_object() : nullptr;
  if (reference == nullptr) return;
  ZRV2_solve_state* const state = primary->solve_state();
  const double linear = zrv2_size_tolerance(state);
  const double epsilon = context->relative_tolerance;
  ZRV2_transform_2d running;
  bool have_running = false;
  bool some_identity = false;
  for (int i = 0; i < secondary_count(); ++i) {
    ZRV2_g_node* const g = secondary_node(i);
    ZRV2_geometry* const geometry = g != nullptr && is_proper_kind(g->kind()) ? g->geometry_object() : nullptr;
    if (geometry == nullptr) continue;
    ZRV2_transform_2d t;
    geometry->transform_relative_to(reference, t);
    // A secondary geometry that already agrees with the reference cancels the fit altogether,
    // since some_identity is tested after the loop: moving the primaries would spoil that
    // agreement.
    if (t.is_identity(epsilon, linear)) {
      some_identity = true;
      continue;
    }
    if (!have_running) {
      running = t;
      have_running = true;
    } else {
      // Transforms are folded in one at a time in the order of the secondary nodes, with the
      // running result as one of the two inputs. A separate target is used so that input and
      // output are not the same object.
      ZRV2_transform_2d midway;
      midway.set_midway(running, t, epsilon, context->angular_resolution, context->linear_resolution);
      running = midway;
    }
  }
  // Also returns when the combined transform is itself an identity, as when the transforms cancel
  // out, so geometry_moved is set only for a real move.
  if (!have_running || some_identity || running.is_identity(epsilon, linear)) return;
  geometry_moved = 1;
  for (int i = 0; i < primary_count(); ++i) {
    ZRV2_g_node* const g = primary_node(i);
    if (g == nullptr || !is_proper_kind(g->kind())) continue;
    // Each node gets its own copy, so running stays the same for all of them whatever the call
    // does with its argument.
    ZRV2_transform_2d copy = running;
    g->accumulate_transform(copy);
  }
}

// Looks through the primary records for two free freedoms that can fix a scale, and takes the
// first acceptable two. On success it returns 1 and writes their columns through the pointers that
// are not null; otherwise it returns 0 and writes nothing.
int ZRV2_subdiagram::find_scale_freedoms(int* first_column, int* second_column) {
  struct found {
    ZRV2_subdiagram_g_record* record = nullptr;
    int freedom = 0;
  } taken[2];
  int count = 0;
  ZRV2_solve_state* const state = seed != nullptr ? seed->solve_state() : nullptr;
  const double size_tolerance = zrv2_size_tolerance(state);

  // A point freedom and a line make a pair only when the line's reference direction has no component
  // along the point freedom's axis (or along the perpendicular, for a line perpendicular to it).
  auto acceptable = [&](const found& a, const found& b) {
    // Only a point together with a line is restricted; any other combination is accepted. Two
    // freedoms of the same point are therefore fine, and one completely free point can fill both
    // places.
    const int ka = a.record->g_node->kind();
    const int kb = b.record->g_node->kind();
    const found* point = nullptr;
    const found* line = nullptr;
    if (ka == kGKindPoint && kb == kGKindLine) {
      point = &a;
      line = &b;
    } else if (ka == kGKindLine && kb == kGKindPoint) {
      point = &b;
      line = &a;
    } else {
      return true;
    }
    ZRV2_geometry* const geometry = line->record->g_node->geometry_object();
    if (geometry == nullptr) return true;
    ZRV2_vector_2d direction;
    geometry->reference_direction(direction, 1);
    // Freedom 0 is the point's x axis, any other its y axis. With freedom 0, a line direction of
    // (1, 0) gives along 1 and across 0 and is accepted, while (0.6, 0.8) has both components
    // above the tolerance and is refused.
    const double along = point->freedom == 0 ? direction.x : direction.y;
    const double across = point->freedom == 0 ? direction.y : direction.x;
    return std::fabs(along) < size_tolerance || std::fabs(across) < size_tolerance;
  };

  for (std::size_t i = 0; i < primary_records.size() && count < 2; ++i) {
    ZRV2_subdiagram_g_record& record = *primary_records[i];
    ZRV2_g_node* const g = record.g_node;
    if (g == nullptr || g->is_variable() != nullptr) continue;
    const int kind = g->kind();
    // Ends the search with no freedoms, even if one was already taken. A set that comes after the
    // second taken freedom is not reached, because the loop has ended by then.
    if (kind == kGKindUniScalableSet) return 0;
    if ((kind >= kGKindNumber && kind <= kGKindLinearPattern) || (kind >= kGKindChain && kind <= 21)) continue;
    // A line offers only its freedom 0, any other kind left here its first two, and never more
    // than the record has.
    const int offered = kind == kGKindLine ? 1 : 2;
    int taken_here = 0;
    for (int f = 0; f < offered && f < record.freedom_count && count < 2; ++f) {
      if (record.is_fixed(f) != 0) continue;
      // Counts freedoms taken, not tried, so a scalable set whose first freedom is fixed can still
      // offer its second.
      if (kind == kGKindScalableSet && taken_here == 1) break;  // a scalable set offers one in all
      const found candidate{&record, f};
      // A refused candidate does not displace the first one; the search goes on for another
      // partner to it.
      if (count == 1 && !acceptable(taken[0], candidate)) continue;
      taken[count++] = candidate;
      ++taken_here;
    }
  }
  if (count < 2) return 0;
  if (first_column != nullptr) *first_column = *taken[0].record->column_ptr(taken[0].freedom);
  if (second_column != nullptr) *second_column = *taken[1].record->column_ptr(taken[1].freedom);
  return 1;
}

// Answers 1 when a scale row is needed. It is 0 when no two scale freedoms exist, or when the
// geometry and constraints match one of the two five-node configurations tested at the end; any
// unexpected kind answers 1 at once.
int ZRV2_subdiagram::needs_scale_row() {
  if (find_scale_freedoms(nullptr, nullptr) == 0) return 0;
  int points = 0, lines = 0, equal_sizes = 0, midpoint_stars = 0;
  // Returns false for a kind that appears in neither configuration. A null node is passed over
  // without being counted.
  auto count_geometry = [&](ZRV2_g_node* g) {
    if (g == nullptr) return true;
    if (g->kind() == kGKindPoint) ++points;
    else if (g->kind() == kGKindLine) ++lines;
    else if (g->as_equal_size() != nullptr) ++equal_sizes;
    else if (g->is_midpoint_star() != 0) ++midpoint_stars;
    else return false;
    return true;
  };
  for (int i = 0; i < primary_count(); ++i)
    if (!count_geometry(primary_node(i))) return 1;
  for (int i = 0; i < secondary_count(); ++i)
    if (!count_geometry(secondary_node(i))) return 1;
  int coincident = 0, equal_distance = 0, midstar_centre = 0, midstar_end = 0;
  for (int i = 0; i < constraint_count(); ++i) {
    ZRV2_v_node* const v = constraint_node(i);
    ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
    if (d == nullptr) return 1;
    if (d->kind == COINCIDENT) ++coincident;
    else if (zrv2_is_equal_distance_member(d)) ++equal_distance;
    else if (d->kind == MIDSTAR_CEN) ++midstar_centre;
    else if (d->kind == MIDSTAR_END) ++midstar_end;
    else return 1;
  }
  // Both configurations have five geometries: three points, one line and one equal size or
  // midpoint star. The counters also include the secondary nodes, so extra points or lines there
  // break the match.
  if (primary_count() != 5) return 1;
  const int constraints = constraint_count();
  // The separate counts add up to the total, 3 + 2 = 5 here and 3 + 1 + 2 = 6 in the next test.
  if (points == 3 && lines == 1 && equal_sizes == 1 && constraints == 5 && coincident == 3 && equal_distance == 2)
    return 0;
  if (points == 3 && lines == 1 && midpoint_stars == 1 && constraints == 6 && coincident == 3 && midstar_centre == 1 &&
      midstar_end == 2)
    return 0;
  return 1;
}

// ---- strategy pre-steps ----

bool ZRV2_subdiagram::seeds_compatible() {
  const int n = primary_count();
  if (n <= 0) return false;
  ZRV2_g_node* const first = primary_node(0);
  if (first == nullptr) return false;
  // With nothing to compare it to, a single geometry is compatible unless it is an offset. Several
  // are compatible when each shares the offset root of the first.
  if (n == 1) return first->is_offset_g_node() == 0;
  for (int i = 1; i < n; ++i)
    if (!ZRV2_g_node::same_offset_root(first, primary_node(i))) return false;
  return true;
}

namespace {

// The sides of a constraint's help parameters are worked out again from the current geometry.
void update_help_parameter_sides(ZRV2_d_node* d) {
  ZRV2_p_node* first = nullptr;
  ZRV2_p_node* second = nullptr;
  zrv2_d_node_end_p_nodes(d, &first, &second);
  if (first != nullptr) first->update_discontinuity_side(nullptr);
  if (second != nullptr) second->update_discontinuity_side(nullptr);
}

// A constraint end that waits at a discontinuity of its curve.
struct pair_candidate {
  ZRV2_h_node* link;
  ZRV2_d_node* d;
};

}  // namespace

bool ZRV2_subdiagram::has_pairs() {
  ZRV2_solve_state* const state = seed != nullptr ? seed->solve_state() : nullptr;
  const int phase = zrv2_solve_phase(state);
  // In these phases no pairs are looked for, so pairs_found stays 0 and the table's entries with 0
  // in column 1 are skipped.
  if (phase == 2 || (phase >= 5 && phase <= 9)) return false;
  std::vector<pair_candidate> candidates;
  for (const auto& owned : constraint_records) {
    ZRV2_subdiagram_c_record* const record = owned.get();
    ZRV2_d_node* const d = record != nullptr && record->node != nullptr ? record->node->to_d_node() : nullptr;
    // The highest state has to be exactly 2. States 1 and 2 pass, while only 1s, any code above 2
    // or an empty array, which answers 0, rule the constraint out.
    if (d == nullptr || record->highest_state() != ZRV2_subdiagram_c_record::kStateActive) continue;
    if (zrv2_not_in_main_d_node_list(d) != 0) continue;
    // The sides must be refreshed before discon_side is read below, or an end could be judged by
    // an outdated position.
    update_help_parameter_sides(d);
    if (tangent_ends_share_class(d) != 0) continue;
    // Each end is judged by itself, so one constraint can contribute two candidates.
    for (ZRV2_h_node* const link : {d->first_link(), d->second_link()}) {
      ZRV2_g_node* const end = link != nullptr ? link->owner_node() : nullptr;
      if (end == nullptr || !is_proper_kind(end->kind())) continue;
      ZRV2_help_point* const help = d->help_point_object(link);
      if (help == nullptr || help->discon_side() == 0 || end->get_original() != end) continue;
      candidates.push_back({link, d});
    }
  }
  if (candidates.empty()) return false;
  // Filled last-found first.
  pair_records.assign(candidates.size(), ZRV2_pair_record{});
  for (std::size_t k = 0; k < candidates.size(); ++k) {
    // The first record takes the last candidate: of three, record 0 gets candidate 2 and record 2
    // gets candidate 0. The list already has its full size, so the pointer handed to set_up_pair
    // stays valid.
    const pair_candidate& c = candidates[candidates.size() - 1 - k];
    set_up_pair(&pair_records[k], c.link, c.d);
  }
  return true;
}

// Fills one pair record with the help point of the waiting end and the constraint that drives it.
// An existing free help point is reused with its own constraint; otherwise a PARAMETER_VALUE
// constraint is made for the attempt.
void ZRV2_subdiagram::set_up_pair(ZRV2_pair_record* pair, ZRV2_h_node* link, ZRV2_d_node* d) {
  if (pair == nullptr || link == nullptr || d == nullptr) return;
  ZRV2_g_node* const g = link->owner_node();
  if (g == nullptr) return;
  // 1. The help p_node of the end.
  ZRV2_p_node* p = zrv2_find_p_node_of_link(g, link);
  if (p != nullptr) {
    pair->help_point = p;
    // A fixity of 0 means a constraint already drives the help point. A found point with another
    // fixity is neither reused nor created, and it goes on to get a new constraint below.
    if (p->fixity == 0) pair->reused = 1;
  } else {
    p = zrv2_find_or_make_p_node(g->dimension_system(), link);
    pair->help_point = p;
    pair->created = p != nullptr ? 1 : 0;
  }
  // 2. A free help point already carries its value constraint.
  if (pair->reused != 0) {
    ZRV2_v_node* const fixing = p->fixing_constraint();
    pair->data = fixing != nullptr ? fixing->dimension_data() : nullptr;
    pair->d_node = fixing != nullptr ? fixing->to_d_node() : nullptr;
    return;
  }
  // 3. A new PARAMETER_VALUE from g to the constraint's other geometry.
  ZRV2_g_node* other = d->first_end_node();
  // The partner has to be the geometry at the other end, so the second end is taken when the first
  // belongs to g's class. The test for a class above 0 keeps two geometries without a class from
  // counting as the same one.
  if (other != nullptr && other->identity_class > 0 && other->identity_class == g->identity_class)
    other = d->second_end_node();
  ZRV2_idimension_system* const system = g->dimension_system();
  ZRV2_node_list* const list = system != nullptr ? system->kit_made_list : nullptr;
  // Leaves the pair with its help point but without a constraint, so d_node and data may be null
  // in a pair record.
  if (other == nullptr || list == nullptr) return;
  auto* const value = new ZRV2_d_node(nullptr, g, other, list, PARAMETER_VALUE, nullptr, 0);
  value->reset_for_evaluation(0);
  pair->d_node = value;
  pair->data = value->dimension_data();
  // 4. The help point is driven by the pair constraint for the attempt.
  if (p != nullptr) {
    ZRV2_v_node* const own = p->constraint();
    if (ZRV2_d_node* const od = own != nullptr ? own->to_d_node() : nullptr)
      od->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    p->fixing_link = value->first_link();
    p->fixity = 0;
  }
}

// Finds the control point at the spline end where the constraint waits, and its neighbour further
// in. Returns 1 only when both exist, and 0 for anything but a spline with a help point on side 1
// or 2.
int zrv2_spline_end_control_points(ZRV2_h_node* link, ZRV2_g_node** first, ZRV2_g_node** second) {
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  if (g == nullptr || d == nullptr || g->kind() != kGKindSpline) return 0;
  ZRV2_help_point* const help = d->help_point_object(link);
  if (help == nullptr) return 0;
  auto* const spline = const_cast<ZRV2_g_node*>(g->as_spline_g_node_const());
  if (spline == nullptr) return 0;
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  switch (help->discon_side()) {
    case 1:
      a = spline->get_control_point_node(0);
      b = spline->get_control_point_node(1);
      break;
    case 2: {
      // Counts from the far end: with 6 control points, a is number 5 and b is number 4.
      const int n = spline->control_point_total();
      a = spline->get_control_point_node(n - 1);
      b = spline->get_control_point_node(n - 2);
      break;
    }
    default:
      return 0;
  }
  // Written before the final check, so a return of 0 can still come with one of the outputs set.
  // On the earlier returns both are left untouched.
  if (first != nullptr) *first = a;
  if (second != nullptr) *second = b;
  return a != nullptr && b != nullptr ? 1 : 0;
}

// Decides whether a lone circle with exactly three links, one of them tangent to an ellipse in
// this subdiagram, has two distinct places to touch it. It works on temporary help points, so the
// constraint's own are not used.
bool ZRV2_subdiagram::prepare_circle_ellipse_tangency() {
  if (primary_count() != 1) return false;
  ZRV2_g_node* const circle = primary_node(0);
  if (circle == nullptr || (circle->kind() != kGKindCircle && circle->kind() != kGKindFixedRadiusCircle)) return false;
  int attached = 0;
  zrv2_walk::for_all_links(circle->end_links, [&](ZRV2_h_node*) { ++attached; });
  if (attached != 3) return false;
  ZRV2_solve_state* const state = circle->solve_state();
  ZRV2_geometry* const circle_geometry = circle->geometry_object();
  if (state == nullptr || circle_geometry == nullptr || context == nullptr) return false;
  bool applies = false;
  zrv2_walk::for_all_links(circle->end_links, [&](ZRV2_h_node* link) {
    // The walk visits each link regardless, so this test passes over the rest once one tangency
    // has qualified.
    if (applies) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const ellipse = zrv2_walk::far_node(link);
    if (d == nullptr || d->kind != TANGENT || ellipse == nullptr || ellipse->kind() != kGKindEllipse) return;
    if (contains_g_node(ellipse, 1, 0) == 0) return;
    ZRV2_geometry* const ellipse_geometry = ellipse->geometry_object();
    ZRV2_dimension_data* const data = d->dimension_data();
    if (ellipse_geometry == nullptr || data == nullptr || data->has_help_point_on(ellipse_geometry) != 0) return;
    // Two placements, with the few and with the many start angles; distinct ones qualify.
    auto on_ellipse_1 = ZRV2_help_point::construct_on_geometry(ellipse_geometry, 0, context);
    auto on_circle_1 = ZRV2_help_point::construct_on_geometry(circle_geometry, 0, context);
    // The selector is global to the solve state and switches the placement between its two sets of
    // start angles. It is 1 for the first try only and is put back to 0 on each way out after
    // that.
    state->ellipse_tangency_selector = 1;
    const int placed_1 =
        zrv2_ellipse_place_help_points(ellipse_geometry, on_ellipse_1.get(), circle_geometry, on_circle_1.get(), data);
    if (placed_1 == 0) {
      state->ellipse_tangency_selector = 0;
      return;
    }
    auto on_ellipse_2 = ZRV2_help_point::construct_on_geometry(ellipse_geometry, 0, context);
    auto on_circle_2 = ZRV2_help_point::construct_on_geometry(circle_geometry, 0, context);
    state->ellipse_tangency_selector = 0;
    const int placed_2 =
        zrv2_ellipse_place_help_points(ellipse_geometry, on_ellipse_2.get(), circle_geometry, on_circle_2.get(), data);
    if (placed_2 == 0) return;
    ZRV2_vector_2d a, b;
    on_ellipse_1->position(a, state, 1);
    on_ellipse_2->position(b, state, 1);
    // Two contacts closer than the linear resolution count as the same one; then the second set of
    // start angles offers nothing new and this link does not qualify.
    if (std::hypot(a.x - b.x, a.y - b.y) >= context->linear_resolution) applies = true;
  });
  return applies;
}

// ---- help-parameter start values on parametric curves ----

int ZRV2_subdiagram::needs_parameter_strategy(int coincident_only) {
  // Despite its form as a question, this sets new start parameters on the way and answers 1 if it
  // moved at least one. It does not stop at the first, so each suitable link on a parametric curve
  // gets its start value.
  int moved = 0;
  auto visit = [&](ZRV2_g_node* g) {
    if (g == nullptr || g->kind() != kGKindParametric) return;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || contains_d_node(d) == 0) return;
      if (d->kind == TANGENT && coincident_only == 0) {
        if (start_tangent_parameter(g, link)) moved = 1;
      } else if (d->kind == COINCIDENT) {
        if (start_coincident_parameter(link)) moved = 1;
      }
    });
  };
  for (int i = 0; i < primary_count(); ++i) visit(primary_node(i));
  for (int i = 0; i < secondary_count(); ++i) visit(secondary_node(i));
  return moved;
}

namespace {

// A constraint without a p_node for its help point counts as not fixed.
bool help_point_fixed(ZRV2_g_node* curve, ZRV2_d_node* d) {
  ZRV2_p_node* const p = zrv2_find_p_node(curve, d);
  return p != nullptr && p->is_fixed();
}

// The parameter of `curve`'s help point placed by a pair placement against `other`; false when
// nothing was placed.
template <class Place>
bool placed_parameter(ZRV2_geometry* curve, ZRV2_geometry* other, ZRV2_help_point* guide, ZRV2_manager_globals* context,
                      ZRV2_solve_state* state, Place&& place, double* t) {
  // The placement goes to temporary help points, so the constraint's own one serves only as a
  // guide. On failure t is left unwritten.
  auto on_curve = ZRV2_help_point::construct_on_geometry(curve, 0, context);
  auto on_other = ZRV2_help_point::construct_on_geometry(other, 0, context);
  if (on_curve == nullptr || on_other == nullptr) return false;
  if (place(curve, other, guide, on_curve.get(), on_other.get()) == 0) return false;
  *t = on_curve->parameter(state, 1);
  return true;
}

}  // namespace

bool ZRV2_subdiagram::start_tangent_parameter(ZRV2_g_node* curve, ZRV2_h_node* link) {
  // Chooses a start parameter for a tangency of the curve to a line or point. Sources are tried
  // from the most to the least specific, and the first value found is used if it is finite and
  // differs from the phase 0 parameter. Returns true only when the help point was moved.
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  ZRV2_g_node* const other = zrv2_walk::far_node(link);
  if (curve == nullptr || d == nullptr || other == nullptr || context == nullptr) return false;
  // 1.
  if (other->kind() != kGKindLine && other->kind() != kGKindPoint) return false;
  if (help_point_fixed(curve, d)) return false;
  ZRV2_help_point* const help = d->help_point_object(link);
  ZRV2_geometry* const geometry = curve->geometry_object();
  ZRV2_geometry* const other_geometry = other->geometry_object();
  ZRV2_solve_state* const state = curve->solve_state();
  if (help == nullptr || geometry == nullptr || other_geometry == nullptr || state == nullptr) return false;
  // 2. The parameter now and in phase 0.
  const double a = help->parameter(state, 1);
  double b = 0.0;
  {
    // The phase is switched to 0 for this one read and set back when the block ends, so b is the
    // phase 0 parameter while a belongs to the current phase.
    ZRV2_scoped_phase idle(0, state, 1);
    b = help->parameter(state, 1);
  }
  double delta = a - b;
  double upper = 0.0, lower = 0.0;
  if (!geometry->limits(upper, lower)) {
    // On a periodic curve whole turns are dropped from the difference: with period 1, a = 2.3 and
    // b = 0.2, delta falls from 2.1 to about 0.1. std::fmod keeps the sign, so a negative
    // difference stays negative.
    const double period = geometry->period();
    if (period > 0.0) delta = std::fmod(delta, period);
  }
  // 3. The first source that gives a value.
  double t = 0.0;
  bool found = false;
  auto tangent = [](ZRV2_geometry* c, ZRV2_geometry* o, ZRV2_help_point* guide, ZRV2_help_point* sc,
                    ZRV2_help_point* so) { return c->locate_tangent_help_points(o, guide, nullptr, sc, so); };
  auto closest = [](ZRV2_geometry* c, ZRV2_geometry* o, ZRV2_help_point* guide, ZRV2_help_point* sc,
                    ZRV2_help_point* so) { return c->locate_closest_help_points(o, guide, nullptr, sc, so); };
  // (i) Another tangency of the curve to a line, whose contact is fixed by a point on line and curve.
  zrv2_walk::for_all_links(curve->end_links, [&](ZRV2_h_node* l2) {
    ZRV2_d_node* const d2 = zrv2_walk::constraint_of(l2);
    ZRV2_g_node* const line = zrv2_walk::far_node(l2);
    if (found || d2 == nullptr || d2 == d || d2->kind != TANGENT || line == nullptr || line->kind() != kGKindLine)
      return;
    zrv2_walk::for_all_links(line->end_links, [&](ZRV2_h_node* l3) {
      ZRV2_d_node* const d3 = zrv2_walk::constraint_of(l3);
      ZRV2_g_node* const point = zrv2_walk::far_node(l3);
      if (found || d3 == nullptr || d3->kind != COINCIDENT || point == nullptr || point->kind() != kGKindPoint) return;
      ZRV2_d_node* on_curve = nullptr;
      if (point->find_coincident_constraint(curve, &on_curve, nullptr) == 0 || on_curve == nullptr) return;
      // The curve may be either end of the coincidence, so the link on its side is picked to get a
      // parameter of this curve and not of the point.
      ZRV2_h_node* const curve_end =
          on_curve->first_end_node() == curve ? on_curve->first_link() : on_curve->second_link();
      t = zrv2_d_node_help_point_of_link(on_curve, curve_end);
      found = true;
    });
  });
  // (ii) A line end: the tangent point of the line as it stands.
  if (!found && other->kind() == kGKindLine)
    found = placed_parameter(geometry, other_geometry, help, context, state, tangent, &t);
  // (iii) A point end: the projections of the positions the point is tied to.
  if (!found && other->kind() == kGKindPoint) {
    zrv2_walk::for_all_links(other->end_links, [&](ZRV2_h_node* l2) {
      ZRV2_d_node* const d2 = zrv2_walk::constraint_of(l2);
      ZRV2_g_node* const partner = zrv2_walk::far_node(l2);
      // The constraint being started and the curve itself are left out, so the position comes from
      // another point that this one is tied to.
      if (found || d2 == nullptr || d2 == d || d2->kind != COINCIDENT || partner == nullptr || partner == curve) return;
      ZRV2_geometry* const partner_geometry = partner->geometry_object();
      if (partner->kind() != kGKindPoint || partner_geometry == nullptr) return;
      found = placed_parameter(geometry, partner_geometry, help, context, state, closest, &t);
    });
  }
  // (iv) The tangency itself.
  if (!found) found = placed_parameter(geometry, other_geometry, help, context, state, tangent, &t);
  // A search that ran off an unbounded curve answers no finite parameter: the start stays.
  if (!found || !std::isfinite(t)) return false;
  // 4.
  if (std::fabs(t - b) < context->angular_resolution) return false;
  const int phase = state->phase;
  // In these cases the offset between the current and the phase 0 parameter is kept: with b = 0.2,
  // a = 0.3 and a found t of 0.7, the start becomes 0.8.
  if (phase == 2 || phase == 5 || phase == 6 || is_last_chance() != 0) t += delta;
  help->set_current_parameter(state, t);
  return true;
}

bool ZRV2_subdiagram::start_coincident_parameter(ZRV2_h_node* link) {
  // Starts a curve's help point at the intersection with a second parametric curve through the
  // same point. It applies only if the curve is the constraint's first end and the point its
  // second; the second curve's own help point is read but not moved.
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  if (d == nullptr || d->kind != COINCIDENT || context == nullptr) return false;
  // 1.
  ZRV2_g_node* const curve = d->first_end_node();
  ZRV2_g_node* const point = d->second_end_node();
  if (curve == nullptr || point == nullptr || point->kind() != kGKindPoint) return false;
  ZRV2_geometry* const geometry = curve->geometry_object();
  // Only curves with at least one discontinuity are treated, and a fixed or frozen curve or a
  // fixed help point keeps its parameter.
  if (!is_proper_kind(curve->kind()) || curve->is_fixed_or_frozen() != 0 || geometry == nullptr ||
      geometry->discontinuity_count() <= 0 || help_point_fixed(curve, d))
    return false;
  ZRV2_help_point* const help = d->help_point_object(d->first_link());
  ZRV2_solve_state* const state = curve->solve_state();
  if (help == nullptr || state == nullptr) return false;
  // 2. The first coincidence of the point with another free parametric curve.
  ZRV2_d_node* partner = nullptr;
  ZRV2_g_node* other = nullptr;
  zrv2_walk::for_all_links(point->end_links, [&](ZRV2_h_node* l2) {
    ZRV2_d_node* const d2 = zrv2_walk::constraint_of(l2);
    ZRV2_g_node* const c2 = zrv2_walk::far_node(l2);
    if (partner != nullptr || d2 == nullptr || d2 == d || d2->kind != COINCIDENT || c2 == nullptr) return;
    if (c2->kind() != kGKindParametric || c2->is_fixed_or_frozen() != 0 || c2->geometry_object() == nullptr) return;
    // Two curves of the same class are the same geometry, for which an intersection would mean
    // nothing. Curves without a class, with 0, are not excluded.
    if (c2->identity_class > 0 && c2->identity_class == curve->identity_class) return;
    if (help_point_fixed(c2, d2)) return;
    partner = d2;
    other = c2;
  });
  if (partner == nullptr) return false;
  ZRV2_h_node* const other_end = partner->first_end_node() == other ? partner->first_link() : partner->second_link();
  ZRV2_help_point* const other_help = partner->help_point_object(other_end);
  ZRV2_geometry* const other_geometry = other->geometry_object();
  if (other_help == nullptr) return false;
  // 3. The intersection of the two curves nearest their current help points.
  auto on_curve = ZRV2_help_point::construct_on_geometry(geometry, 0, context);
  auto on_other = ZRV2_help_point::construct_on_geometry(other_geometry, 0, context);
  if (on_curve == nullptr || on_other == nullptr) return false;
  if (geometry->locate_intersection_help_points(other_geometry, help, other_help, on_curve.get(), on_other.get()) == 0)
    return false;
  const double t = on_curve->parameter(state, 1);
  const double u = on_other->parameter(state, 1);
  if (!std::isfinite(t) || !std::isfinite(u)) return false;
  const double b = help->parameter(state, 1);
  const double l = other_help->parameter(state, 1);
  // Gives up when this curve already stands at the intersection but the other one does not. If
  // both stand there, the step below still runs, since the nudge may have to move the parameter
  // off a singular place.
  if (std::fabs(b - t) < geometry->parameter_tolerance() && !(std::fabs(l - u) < other_geometry->parameter_tolerance()))
    return false;
  help->set_current_parameter(state, zrv2_nudge_parameter(t, u, geometry, other_geometry));
  return true;
}

// Returns t or a value ten parameter tolerances to one side of it. It moves only when the other
// curve is singular at u and just one side of t is bad; it then takes the good side.
double zrv2_nudge_parameter(double t, double u, ZRV2_geometry* curve, ZRV2_geometry* other) {
  if (curve == nullptr || other == nullptr) return t;
  // With a parameter tolerance of 0.001 the step is 0.01, so t = 0.5 is compared at 0.49 and 0.51.
  const double d = 10.0 * curve->parameter_tolerance();
  ZRV2_vector_2d q;
  other->evaluate(u, &q, nullptr, nullptr, 1, 2);
  if (!other->is_singular_at(u)) return t;
  const double angular = zrv2_angular_resolution(curve->context);
  double upper = 0.0, lower = 0.0;
  const bool bounded = curve->limits(upper, lower);
  // Near a limit the tested value stops at the limit: at t = lower, below becomes t itself. An
  // unbounded curve is not clamped.
  auto clamp = [&](double v) { return bounded ? std::min(std::max(v, lower), upper) : v; };
  // A value is bad when this curve is singular there and its point also lies on the other curve's
  // singular point q, within the angular resolution. Being singular somewhere else does no harm.
  auto bad = [&](double c) {
    if (!curve->is_singular_at(c)) return false;
    ZRV2_vector_2d p;
    curve->evaluate(c, &p, nullptr, nullptr, 1, 2);
    return std::hypot(p.x - q.x, p.y - q.y) <= angular;
  };
  const double below = clamp(t - d);
  const double above = clamp(t + d);
  const bool bad_below = bad(below);
  const bool bad_above = bad(above);
  // When both sides are bad or both are good there is no reason to prefer one, and t is returned
  // unchanged.
  if (bad_below && !bad_above) return above;
  if (bad_above && !bad_below) return below;
  return t;
}
