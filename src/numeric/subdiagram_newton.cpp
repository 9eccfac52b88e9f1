// The damped Newton iteration of a subdiagram: residuals, Jacobian, a linear or pseudo-inverse step,
// per-variable clipping, size limits, step halving and the deterministic jiggles; with the step
// application to the geometry and the inequality start phase.

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <vector>

#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/queries/abort_poll.h"
#include "interface/maths_handover.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "interface/timers.h"
#include "manager/auto_flag.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/geometry/rho_variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/list_snapshot.h"
#include "nodes/numeric_handover.h"
#include "nodes/p_node.h"
#include "numeric/dimension_row.h"
#include "numeric/matrix_row.h"
#include "numeric/radius_rows.h"
#include "numeric/newton_step_rules.h"
#include "numeric/formed_jacobian.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_alignment.h"
#include "numeric/svd.h"
#include "resolve/ellipse_five_conditions.h"
#include "resolve/method_choice.h"
#include "zrv/zrv_enums.h"
#include "sets/member_reference_points.h"
#include "sets/set_freedoms.h"

namespace mx = Tarnis::zrv2::matrix::v1;

namespace {

// An ellipse without end extensions held by exactly five COINCIDENT, TANGENT or DISTANCE constraints
// to points, lines and circles starts on the conic that meets all five, when one is found near its
// current orientation; the conditions' help parameters are set on it. 1 when the ellipse was placed.
int start_ellipse_by_five_conditions(ZRV2_subdiagram& group, ZRV2_g_node* ellipse) {
  ZRV2_geometry* const geometry = ellipse->geometry_object();
  // The checks all come before the ellipse is touched: a failed one returns 0 with the geometry as
  // it was, and the iteration then starts from the current position.
  if (geometry == nullptr || group.constraint_count() != 5 || geometry->min_end_extension() != nullptr ||
      geometry->max_end_extension() != nullptr)
    return 0;
  ZRV2_ellipse_condition_record records[5];
  for (int i = 0; i < 5; ++i) {
    auto* const d = dynamic_cast<ZRV2_d_node*>(group.constraint_node(i));
    if (d == nullptr) return 0;
    const int kind = d->kind;
    if (kind != ZRV_COINCIDENT && kind != ZRV_TANGENT && kind != ZRV_DISTANCE) return 0;
    // A constraint whose other end is the ellipse itself or has no geometry gives no condition to
    // place by, so the whole attempt is given up instead of working with fewer than five records.
    ZRV2_g_node* const other = d->other_end(ellipse);
    if (other == nullptr || other == ellipse || other->geometry_object() == nullptr) return 0;
    ZRV2_ellipse_condition_record& r = records[i];
    r.ellipse = geometry;
    r.other = other->geometry_object();
    r.data = d->get_dimension_data_2();
    // Coincidence and tangency go in with value 0.0, so the three constraint kinds share one
    // record form and only a distance carries its required value.
    r.value = kind == ZRV_DISTANCE ? d->required_value() : 0.0;
    r.half_space = r.data != nullptr ? r.data->half_space() : 0;
  }
  ZRV2_transform_2d placing;
  double parameters[5];
  // Only outcome 2 counts as placed. The transform is applied after that check, so a search that
  // fails leaves the ellipse where it stood.
  if (zrv2_place_ellipse_by_five_conditions(records, placing, parameters, 0) != 2) return 0;
  geometry->apply_transform(placing, 0);
  return 1;
}

constexpr int kTimerKindSolver = 1;
constexpr int kTimerLevelSolve = 1;
constexpr int kStatWorstSteps = 6;   // worst_num_subdiagram_steps
constexpr int kStatTotalLoops = 26;  // subdiagram_num_tot_loops
constexpr int kStatCalls = 27;       // subdiagram_num_calls

// Iteration limits of the main loop. A group with inequalities gets twice as many, since
// iterations spent on activating them or on the big jiggle count as well.
constexpr int kLimitPlain = 40;
constexpr int kLimitWithInequalities = 80;
// Trials of one line search. Trial t stands at x + dx / 2^t, so 40 trials reach down to dx / 2^39,
// while the 5 trials allowed from iteration kLateIteration on stop at dx / 16.
constexpr int kLineSearchLength = 40;
constexpr int kLateLineSearchLength = 5;
constexpr int kLateIteration = 5;
constexpr int kMaxPseudoInverseUses = 7;
constexpr int kMaxSmallJiggles = 10;
// Jiggle factors are multiplied by kJiggleAmplitude and the group's size: for a group of size 50
// the big jiggle has amplitude 10 * 0.01 * 50 = 5, the plain one 0.5 and the small one 0.05.
constexpr double kBigJiggle = 10.0;
constexpr double kSmallJiggle = 0.1;
constexpr double kJiggle = 1.0;

constexpr double kJiggleAmplitude = 0.01;

constexpr int kInequalityIterations = 20;
constexpr int kInequalityTrials = 10;

constexpr int kEllipseKind = 3;
constexpr int kScalableSetKind = 7;
constexpr int kUniScalableSetKind = 8;
constexpr int kCoincidentKind = 6;
constexpr int kTangentKind = 7;
constexpr int kSetAsideState = 4;
// Radii below 2.2 linear resolutions are inverted or set aside by check_size_bounds. The factor
// lies a little above the 2.0 at which flip_small_radii mirrors a step.
constexpr double kTinyRadiusFactor = 2.2;
// A help parameter raises the tolerance only when its length is more than five times
// tolerance_size: with tolerance_size 10, a length of 40 gives 8 and changes nothing, while 100
// gives 20.
constexpr double kHelpParameterFactor = 0.2;

using zrv2_kinds::is_circle_kind;

// The size freedom kinds of limit_size_steps and jiggle.
enum class size_freedom { none, radius, scale };

// Tells which freedoms of a node are sizes, by their index in its record: 2 for circle kinds, 3
// and 4 for an ellipse, 3 for the scalable sets. The others give none and are neither limited here
// nor kept from shrinking in a jiggle.
size_freedom size_freedom_of(ZRV2_g_node* g, int freedom) {
  if (g == nullptr) return size_freedom::none;
  const int kind = g->kind();
  if (is_circle_kind(kind) && freedom == 2) return size_freedom::radius;
  if (kind == kEllipseKind && (freedom == 3 || freedom == 4)) return size_freedom::radius;
  if ((kind == kScalableSetKind || kind == kUniScalableSetKind) && freedom == 3) return size_freedom::scale;
  return size_freedom::none;
}

// The current value of a radius freedom.
double radius_value(ZRV2_g_node* g, int freedom) {
  ZRV2_geometry* const geometry = g->geometry_object();
  // A node without geometry reads as radius 0, which check_size_bounds takes as below its bound
  // and answers by setting the freedom aside.
  if (geometry == nullptr) return 0.0;
  if (is_circle_kind(g->kind())) return geometry->circle_radius(1);
  // The freedom must be one that size_freedom_of reports as a radius: anything other than 3 on an
  // ellipse is read as the minor radius.
  return freedom == 3 ? geometry->ellipse_major_radius(1) : geometry->ellipse_minor_radius(1);
}

// Calls f on the rows after a hit as well and does not stop early. Callers rely on this, since
// callables such as clear_parameter_flag also reset a state that must not be left set on the later
// rows.
template <class F>
int any_row(ZRV2_row_list& rows, F&& f) {
  int any = 0;
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (f(row) != 0) any = 1;
  });
  return any;
}

void end_solve_all(ZRV2_row_list& rows) {
  rows.for_each([](ZRV2_matrix_row* row) { row->end_solve(); });
}

void finalise_all(ZRV2_row_list& rows) {
  rows.for_each([](ZRV2_matrix_row* row) { row->finalise_parameters(); });
}

double step_length(const mx::vector& dx) { return std::sqrt(dx.norm_squared()); }

// Work objects of the linear step, sized once per shape and reused across iterations.
struct linear_work {
  mx::matrix a;
  mx::vector b;
  mx::vector x;
};

// dx of A dx = -F over the leading equations x variables block.
bool linear_step(const mx::matrix& j, const mx::vector& f, int equations, int variables, mx::vector& dx,
                 ZRV2_manager_globals* context, linear_work& work) {
  if (equations <= 0 || variables <= 0) return false;
  // A Jacobian of exactly the block's shape is solved as it stands, without a copy.
  const bool whole = equations == j.rows() && variables == j.cols();
  // Only the leading block is copied, because the Jacobian is allocated square for the largest
  // count seen so far and may hold unused rows and columns beyond the current system.
  if (!whole) {
    work.a.reshape(equations, variables);
    for (int c = 0; c < variables; ++c)
      for (int r = 0; r < equations; ++r) work.a(r, c) = j(r, c);
  }
  work.b.resize(equations);
  // Equations past the end of f get a zero right-hand side instead of a read outside the vector.
  for (int r = 0; r < equations; ++r) work.b[r] = r < f.size() ? f[r] : 0.0;
  if (!ZRV_solve_general_linear(whole ? j : work.a, work.b, work.x, context) || work.x.size() < variables) return false;
  dx.resize(variables);
  for (int i = 0; i < variables; ++i) {
    dx[i] = work.x[i];
    // A NaN or infinity means failure even though the solver returned a result. dx may then be
    // partly overwritten, so a caller must not use it after false.
    if (!std::isfinite(dx[i])) return false;
  }
  return true;
}

// The same step from a Jacobian formed sparsely.
bool sparse_linear_step(zrv2_formed_jacobian& j, const mx::vector& f, int equations, int variables, mx::vector& dx,
                        ZRV2_manager_globals* context) {
  if (equations <= 0 || variables <= 0) return false;
  mx::vector b(equations), x;
  for (int r = 0; r < equations; ++r) b[r] = r < f.size() ? f[r] : 0.0;
  if (!j.solve(equations, variables, b, x, context) || x.size() < variables) return false;
  // Same contract as linear_step: x may be longer than the variables, only the leading part is
  // taken, and one entry that is not finite rejects the step.
  dx.resize(variables);
  for (int i = 0; i < variables; ++i) {
    dx[i] = x[i];
    if (!std::isfinite(dx[i])) return false;
  }
  return true;
}

// An inequality takes part in the system exactly while its first equation index is not negative,
// so the count is read from the numbering and needs no state of its own.
int active_inequality_count(ZRV2_row_list& inequalities) {
  int count = 0;
  inequalities.for_each([&](ZRV2_matrix_row* row) {
    if (row->first_equation_index() >= 0) ++count;
  });
  return count;
}

}  // namespace

// Null when the group has no counts. Users of the state either test for null or pass it to helpers
// that take the pointer.
ZRV2_solve_state* ZRV2_subdiagram::newton_solve_state() { return counts != nullptr ? counts->state() : nullptr; }

// Derives the tolerances of the convergence test from the group's own extent instead of using the
// fixed resolutions. Without a context the two fields keep their former values.
void ZRV2_subdiagram::set_tight_tolerances() {
  if (context == nullptr) return;
  const double eps = context->relative_tolerance;
  double largest = 0.0;
  // Walking the rows pays only when a curve end can carry a help parameter, so groups without
  // ellipses, parametrics or splines skip it and use tolerance_size alone.
  if (counts != nullptr && (counts->ellipses > 0 || counts->parametrics > 0 || counts->splines > 0)) {
    // Help parameters of constraints on curve ends, in length units through the end record's scale.
    rows.for_each([&](ZRV2_matrix_row* row) {
      ZRV2_d_node* const d = row->d_node();
      if (d == nullptr) return;
      for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()}) {
        ZRV2_p_node* const p = end != nullptr ? zrv2_find_p_node(end, d) : nullptr;
        ZRV2_subdiagram_g_record* const record = p != nullptr ? record_of(end) : nullptr;
        // Without a derivative context there is no scale that turns the parameter into a length,
        // so such an end is left out of the maximum.
        if (record == nullptr || record->derivative_context == nullptr) continue;
        largest = std::max(largest, std::fabs(p->current_parameter() * record->derivative_context->parameter_scale));
      }
    });
  }
  const double t_lin = eps * std::max(tolerance_size, kHelpParameterFactor * largest);
  ZRV2_solve_state* const state = newton_solve_state();
  const double angle_scale = zrv2_angle_scale(state);
  tight_linear_tolerance = t_lin;
  tight_angular_tolerance = t_lin;
  // The derived value may tighten the resolutions but not loosen them. If it exceeds either one,
  // both tolerances fall back together. With a relative tolerance of 1e-10 and an extent of 100 it
  // is 1e-8, which is used if neither resolution is smaller.
  if (t_lin > context->angular_resolution * angle_scale || t_lin > context->linear_resolution) {
    tight_linear_tolerance = context->linear_resolution;
    tight_angular_tolerance = context->angular_resolution * angle_scale;
  }
}

// Lets solve_numerically leave a pseudo-inverse step uncounted while a parameter is still to be
// placed, so that the placing does not use up the small allowance of such steps.
int ZRV2_subdiagram::has_pending_parameter() {
  // A help parameter whose help point has no side state yet is still to be placed.
  return any_row(rows, [](ZRV2_matrix_row* row) {
    ZRV2_d_node* const d = row->d_node();
    if (d == nullptr) return 0;
    for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()}) {
      ZRV2_p_node* const p = end != nullptr ? zrv2_find_p_node(end, d) : nullptr;
      if (p != nullptr && zrv2_p_node_help_point_state(p) == 2) return 1;
    }
    return 0;
  });
}

// Returns 3 when the equations are met or there are none, 2 when they are met after a
// pseudo-inverse step or only by the second form of the convergence test, 1 when the group is
// reported overdefined, and 0 when no solution was found. Results 0 and 1 put the geometry back; 2
// and 3 store it.
int ZRV2_subdiagram::solve_numerically(int report_overdefined, int allow_pseudo_inverse, double* residual,
                                       int* attempted, int* iterations, int* limit_out) {
  R8K_scoped_timer timer(kTimerKindSolver, context != nullptr ? context->timer_manager : nullptr,
                         "ZRV2_subdiagram::solve_numerically", kTimerLevelSolve, false);
  find_start_position();
  // Curves whose shape follows their defining geometry are placed from it as it stands before the
  // first residual is read: the start position, a rigid fit or a solve in an earlier phase may have
  // left the defining points where the curve no longer follows them, and the residuals would then
  // measure a curve that the points do not define (a group solved in one pass would look solved at
  // once in the next and keep its points where they started).
  place_dependence_first_ends();
  if (attempted != nullptr) *attempted = 0;
  set_tight_tolerances();
  ZRV2_solve_state* const state = newton_solve_state();
  const double size_tolerance = zrv2_size_tolerance(state);
  const double eps = zrv2_relative_tolerance(context);

  // At least 1, so that a group without variables or equations still gets work objects that are
  // not empty.
  auto sized = [&]() { return std::max({variable_count, equation_count, numbered_equation_count, 1}); };
  int n_size = sized();
  matrix_size = std::max(variable_count, equation_count);
  // work is a copy of the Jacobian for the fall-back steps, sized when one of them needs it. A large
  // group's Jacobian is formed sparsely (formed) and the dense one is not sized.
  const auto sparse = [&]() { return zrv2_formed_jacobian::uses_sparse(context, n_size); };
  mx::matrix jacobian(sparse() ? 0 : n_size, sparse() ? 0 : n_size), work;
  zrv2_formed_jacobian formed;
  mx::vector residuals(n_size), step(std::max(variable_count, 1)), limits(std::max(variable_count, 1));
  linear_work solve_work;
  // Activation can number more equations than the work objects hold.
  auto fit = [&]() {
    matrix_size = std::max(variable_count, equation_count);
    // The buffers only grow: a smaller system uses the leading part of them. Call this after each
    // activation and before the next residual or Jacobian, since the equation count may have
    // risen.
    if (sized() <= n_size) return;
    n_size = sized();
    if (!sparse()) jacobian.reshape(n_size, n_size);
    residuals.resize(n_size);
  };

  activate_inequalities(residuals, 1);
  fit();
  rows.for_each([](ZRV2_matrix_row* row) { row->reset_discontinuity_checks(); });
  rows.for_each([](ZRV2_matrix_row* row) { row->check_tangent_side(); });

  int limit = inequalities.head != nullptr ? kLimitWithInequalities : kLimitPlain;
  int result = 0;
  bool run = true;
  double e = 0.0, h = 0.0;
  if (equation_count <= 0) {
    // Limit -1 marks a group with nothing to solve: the re-test after the loop asks for a limit of
    // at least 0, so result 3 stands.
    limit = -1;
    result = 3;
    run = false;
  } else if (equation_count != numbered_equation_count) {
    // The two counts differ when some equations stand outside the numbering, and the start phase
    // then has to settle which of them take part before the main loop can run.
    const int start = solve_with_inequalities(jacobian, residuals, limits, step);
    fit();
    if (start == 0) {
      run = false;
    } else if (start == 1 && report_overdefined != 0) {
      result = 1;
      geometry_moved = 1;
      rank_deficient(1);
      run = false;
    } else {
      // A start phase that ended in 1 without a report being wanted also arrives here, and the
      // main loop still tries the group.
      e = h = residual_norm(residuals);
    }
  } else if (equation_count > variable_count) {
    // With more equations than variables no step is tried. Limit 0 skips the loop but still meets
    // the test after it, so the group counts as solved only if it already meets its equations
    // where it stands.
    limit = 0;
  } else {
    e = h = residual_norm(residuals);
  }

  if (context != nullptr) context->add_statistic(kStatCalls, 1.0);
  int k = 0;
  int line_search = kLineSearchLength;
  int pseudo_uses = 0;
  int small_jiggles = 0;
  bool big_jiggle_done = false;
  bool may_jiggle = true;
  bool retried = false;
  bool pseudo_step = false;
  bool stalled = false;
  double last_length = 0.0, previous_length = 0.0;
  const bool loop_hub = has_profile_loop_hub != 0;

  // The one retry after clearing changed help parameters: true when the caller should go on.
  auto retry_parameters = [&]() {
    // Spends the single retry even if no row had a changed parameter, so this returns true at most
    // once per solve and cannot keep the loop going.
    if (retried) return false;
    retried = true;
    return any_row(rows, [](ZRV2_matrix_row* row) { return row->clear_parameter_changed(); }) != 0;
  };

  // Paths that go round again must call end_solve_all and count k first. The rows would otherwise
  // carry the state of one iteration into the next, and an uncounted path could repeat without
  // end.
  while (run && k < limit) {
    if (k >= kLateIteration) line_search = kLateLineSearchLength;
    // An abort is treated as a stall, not as a failure: the position reached so far is still
    // tested after the loop and kept if it meets the equations.
    if (context != nullptr && zrv2_poll_abort_by_option(context, 0) != 0) {
      stalled = true;
      break;
    }
    finalise_all(rows);
    rows.for_each([](ZRV2_matrix_row* row) { row->fix_parameter_sides(); });
    // A flagged parameter change makes the residuals stale, and the line search would then compare
    // new trials with a value from before the change.
    if (any_row(rows, [](ZRV2_matrix_row* row) { return row->clear_parameter_flag(); }) != 0)
      e = h = residual_norm(residuals);

    const int activation = activate_inequalities(residuals, 0);
    fit();
    if (activation == 1) {
      e = h = residual_norm(residuals);
    } else if (activation == 2) {
      geometry_moved = 1;
      if (report_overdefined != 0) {
        result = 1;
        rank_deficient(1);
      } else {
        result = 0;
      }
      break;
    } else if (activation == 3) {
      // Activation 3 takes no step in this iteration. Either the position already converges and
      // gives 2, or violated inequalities are reactivated and the loop goes round again.
      e = h = residual_norm(residuals);
      if (is_converged(residuals, 1) != 0) {
        result = 2;
        break;
      }
      // Kept because the call below may change the count; the next iteration starts again from the
      // value that held before it.
      const int saved = equation_count;
      if (reactivate_violated(report_overdefined) == 1) {
        result = report_overdefined != 0 ? 1 : 0;
        break;
      }
      equation_count = saved;
      end_solve_all(rows);
      ++k;
      continue;
    }

    if (is_converged(residuals, 0) != 0) {
      // pseudo_step still tells of the step that led here, as it is cleared only after this test.
      // A position reached by a pseudo-inverse step is thus stored as 2 even when the strict test
      // passes.
      result = pseudo_step ? 2 : 3;
      break;
    }
    pseudo_step = false;
    if (any_row(rows, [](ZRV2_matrix_row* row) { return row->find_touching_points(); }) != 0)
      e = h = residual_norm(residuals);

    bool stepped = false;
    if (sparse()) {
      formed.form(*this, n_size, limits);
      stepped = sparse_linear_step(formed, residuals, equation_count, variable_count, step, context);
    } else {
      // The dense matrix may still be empty, or smaller than n_size, if the group was formed
      // sparsely earlier in this solve.
      if (jacobian.rows() < n_size || jacobian.cols() < n_size) jacobian.reshape(n_size, n_size);
      form_jacobian(jacobian, limits);
      stepped = linear_step(jacobian, residuals, equation_count, variable_count, step, context, solve_work);
    }
    // Fall-backs for a failed linear step, in order: with inequalities one big jiggle, then the
    // overdefined report; for a loop hub up to ten small jiggles; then acceptance of the position,
    // a pseudo-inverse step, the parameter retry, one plain jiggle, and failure.
    if (!stepped) {
      bool to_pseudo = false;
      if (inequalities.head != nullptr) {
        if (variable_count >= equation_count && !big_jiggle_done) {
          jiggle(kBigJiggle);
          // The jiggle moved the geometry, so e must be taken again; otherwise the next line
          // search would measure its trials against a position that no longer exists.
          e = residual_norm(residuals);
          big_jiggle_done = true;
          end_solve_all(rows);
          ++k;
          continue;
        }
        // Reached once the big jiggle is spent or when equations outnumber variables. If no
        // overdefinition is reported, the small jiggles are passed over and the pseudo-inverse is
        // next.
        if (rank_deficient(report_overdefined) != 0) {
          result = 1;
          geometry_moved = 1;
          break;
        }
        to_pseudo = true;
      }
      if (!to_pseudo && loop_hub && small_jiggles < kMaxSmallJiggles) {
        jiggle(kSmallJiggle);
        ++small_jiggles;
        e = residual_norm(residuals);
        end_solve_all(rows);
        ++k;
        continue;
      }
      if (is_converged(residuals, 1) != 0) {
        result = 2;
        break;
      }
      if (pseudo_uses >= kMaxPseudoInverseUses || allow_pseudo_inverse == 0) {
        if (retry_parameters()) {
          end_solve_all(rows);
          ++k;
          continue;
        }
        if (may_jiggle) {
          jiggle(kJiggle);
          e = residual_norm(residuals);
          may_jiggle = false;
          end_solve_all(rows);
          ++k;
          continue;
        }
        result = 0;
        break;
      }
      if (has_pending_parameter() == 0) ++pseudo_uses;
      work = sparse() ? formed.dense() : jacobian;
      bool found = false;
      // When singular solutions are wanted, a second-order step is tried first and the
      // pseudo-inverse serves only if that finds none.
      if (zrv2_compute_singular(context) != 0)
        found = second_order_step(work, residuals, equation_count, variable_count, step);
      if (!found) found = mx::solve_pseudo_inverse(work, residuals, step, context) != 0;
      if (!found) {
        if (retry_parameters()) {
          end_solve_all(rows);
          ++k;
          continue;
        }
        result = 0;
        break;
      }
      // work can be wider than the variables, so the result is cut to the length that the clipping
      // and limiting below expect.
      step.resize(variable_count);
      // A pseudo-inverse step whose largest entry lies below the size tolerance would leave the
      // group in place although it has not converged. One jiggle moves it off that spot instead.
      if (may_jiggle && step.max_abs() < size_tolerance) {
        jiggle(kJiggle);
        e = residual_norm(residuals);
        may_jiggle = false;
        end_solve_all(rows);
        ++k;
        continue;
      }
      pseudo_step = true;
    }

    // The order matters: clipping bounds each variable, a loop hub's radii are then mirrored from
    // the clipped values, and the size limit comes last because it scales the whole step by one
    // fraction.
    zrv2_clip_step(step, limits, variable_count);
    if (loop_hub) flip_small_radii(step, 0);
    // Zero means that hardly any of the step could be taken before a size reached its bound.
    // Nothing is applied; the radii at their bound are inverted or set aside so that the next
    // iteration has a different system.
    if (limit_size_steps(step, 0) == 0) {
      if (check_size_bounds(step, 0, 0) != 0) e = h = residual_norm(residuals);
      end_solve_all(rows);
      ++k;
      continue;
    }
    // A parameter flagged while the step was being limited makes e useless for comparison, so the
    // step is applied whole and the residual starts afresh without a line search.
    if (any_row(rows, [](ZRV2_matrix_row* row) { return row->clear_parameter_flag(); }) != 0) {
      apply_step(step);
      check_size_bounds(step, 0, 1);
      e = h = residual_norm(residuals);
      end_solve_all(rows);
      ++k;
      continue;
    }

    // Line search: x + dx, x + dx/2, x + dx/4, ... by relative steps.
    bool accepted = false;
    for (int trial = 0; trial < line_search; ++trial) {
      apply_step(step);
      finalise_all(rows);
      // Records the last two steps applied, rejected trials included. After the loop their ratio
      // shows slow convergence, which asks for a singular solution.
      previous_length = last_length;
      last_length = step_length(step);
      h = residual_norm(residuals);
      // An equal residual is accepted, so a step along a direction that changes nothing does not
      // count as a stall. A NaN fails the comparison and is rejected like a worse value.
      if (h <= e) {
        accepted = true;
        break;
      }
      // A mirrored radius step is not proportional to the plain one, so it is turned back before
      // the scaling and mirrored again after it if the shorter step still crosses zero.
      if (loop_hub) flip_small_radii(step, 1);
      // Steps are relative to the last trial: after x + dx, -dx/2 leads to x + dx/2, and from
      // there -dx/4 leads to x + dx/4. The sign therefore turns only once, at the first trial.
      step.scale_by(trial == 0 ? -0.5 : 0.5);
      if (loop_hub) flip_small_radii(step, 0);
    }
    if (!accepted) {
      if (h > std::max(equation_count * tight_linear_tolerance * tight_linear_tolerance, h * eps)) {
        // Takes the last trial back. After five trials the group stands at x + dx/16 and step
        // holds -dx/32, not yet applied; doubled, it is -dx/16 and leads back to x. A residual
        // already within one squared tolerance per equation is left where it is.
        mx::vector back(step);
        back.scale_by(2.0);
        apply_step(back);
        h = residual_norm(residuals);
      }
      if (retry_parameters()) {
        end_solve_all(rows);
        ++k;
        continue;
      }
      // Leaves the decision to the test after the loop, which may still accept the position where
      // the search ended.
      stalled = true;
      result = 0;
      break;
    }
    e = h;
    rows.for_each([](ZRV2_matrix_row* row) { row->reset_parameter_cache(); });
    if (check_size_bounds(step, 0, 1) != 0) e = h = residual_norm(residuals);
    end_solve_all(rows);
    ++k;
  }
  // The breaks above leave the loop without closing the rows' solve state, so it is closed here
  // for them.
  end_solve_all(rows);

  if (context != nullptr) {
    context->add_statistic(kStatTotalLoops, k);
    context->raise_statistic(kStatWorstSteps, k);
  }

  // Only an exhausted or stalled loop is judged again. A break with a result happens while k is
  // still below the limit, so that result is not overwritten.
  if ((run && limit >= 0 && k >= limit) || stalled) {
    // The residuals are refreshed first: with no iteration run (more equations than variables)
    // the vector would still hold zeros and pass any test.
    residual_norm(residuals);
    const int activation = activate_inequalities(residuals, 0);
    fit();
    if (activation == 2) {
      result = 0;
    } else {
      if (activation == 1) residual_norm(residuals);
      result = is_converged(residuals, 1) != 0 ? 2 : 0;
    }
  }

  // A singular solution is sought after a failure or a result of 2, or when more than two
  // iterations ran and the last step was still over a tenth of the one before. Steps of 1.0 and
  // then 0.3 qualify; 1.0 and then 0.01 do not.
  if (zrv2_compute_singular(context) != 0 && equation_count <= variable_count &&
      (result == 0 || result == 2 || (k > 2 && last_length > 0.1 * previous_length))) {
    // Goes in as 1 when the result is not yet a full one. It has to come back non-zero, together
    // with a non-zero return, for the result to become 2.
    int flag = (result == 0 || result == 2) ? 1 : 0;
    work.reshape(n_size, n_size);
    if (seek_singular_solution(work, residuals, equation_count, variable_count, limits, &flag) != 0 && flag != 0)
      result = 2;
  }

  // Trial steps were written into the nodes' current transforms, so an unsuccessful solve has to
  // reset them. The rows' parameters are marked changed because they were moved along with the
  // geometry.
  if (result == 0 || result == 1) {
    for (const auto& r : primary_records)
      if (r != nullptr && r->g_node != nullptr) r->g_node->reset_current_transform(1);
    rows.for_each([](ZRV2_matrix_row* row) { row->mark_parameters_changed(); });
  } else if (result == 2) {
    store_solution(1);
  } else if (result == 3) {
    store_solution(0);
  }

  // The smaller of the reference residual and the one last measured, as the two differ when the
  // solve ended on a rejected trial.
  if (residual != nullptr) *residual = std::min(e, h);
  if (attempted != nullptr) *attempted = 1;
  if (iterations != nullptr) *iterations = k;
  if (limit_out != nullptr) *limit_out = limit;
  return result;
}

// Moves the group by `step` from where it stands now, not from the start of the iteration, so
// applying the negated step leads back. Geometry moves first, then dependent curves, and the
// constraint rows last, since they refresh themselves against the new geometry.
int ZRV2_subdiagram::apply_step(const mx::vector& step, int realign) {
  geometry_moved = 1;
  // Dependent curves and set members are placed from the step with the constraints as they are.
  bool moves_dependants = false;
  double increments[16];
  std::vector<double> large;
  for (const auto& r : primary_records) {
    if (r == nullptr || r->g_node == nullptr) continue;
    // Padded to at least six entries, with zeros for the freedoms a record does not have. Records
    // with more than 16 freedoms go to the heap vector instead of the fixed array.
    const int count = std::max(static_cast<int>(r->freedom_count), 6);
    double* inc = increments;
    if (count > 16) {
      large.assign(static_cast<std::size_t>(count), 0.0);
      inc = large.data();
    }
    for (int i = 0; i < count; ++i) inc[i] = 0.0;
    for (int i = 0; i < r->freedom_count; ++i) {
      // A fixed freedom has no column and keeps increment 0, so the geometry stays put in that
      // freedom.
      const int column = r->free_column(i);
      if (column >= 0 && column < step.size()) inc[i] = step[column];
    }
    // The solver's variable runs against the geometry's own sense on a reversed line, and likewise
    // for a remapped direction below. The sign is turned here alone, so that step keeps the
    // solver's sense for the line search.
    if (r->derivative_context != nullptr && r->derivative_context->line_sense_reversed != 0) inc[0] = -inc[0];
    if (r->direction_remapped != 0) {
      const int direction = direction_freedom_index(r->g_node);
      if (direction >= 0 && direction < count) inc[direction] = -inc[direction];
    }
    // Scalable sets read their rotation and scale by the count of increments, offset curves take
    // their distance from the last one, and patterns move their value only when it is one of their
    // freedoms: they get the record's own count (the array stays zeroed beyond it). With the padded
    // count a set never turned or scaled, an offset over a curve never changed its distance and a
    // pattern never changed its step.
    const int kind = r->g_node->kind();
    const bool counted = kind == kGKindScalableSet || kind == kGKindUniScalableSet || kind == kGKindOffsetParametric ||
                         kind == kGKindOffsetEllipse || kind == kGKindLinearPattern || kind == kGKindCircularPattern;
    zrv2_hand_over_increment(r->g_node, r->derivative_context.get(), inc,
                             counted && r->freedom_count > 0 ? static_cast<int>(r->freedom_count) : count);
    if (zrv2_is_set_kind(kind)) {
      moves_dependants = true;
      // Has to follow the hand-over of the set's increment, since the member points are taken from
      // the set as it now stands.
      zrv2_sync_member_reference_points(*this, *r);
    }
  }

  ZRV2_solve_state* const state = newton_solve_state();
  if (state != nullptr && context != nullptr) {
    // Dependants are refreshed with the size tolerance lowered to the group's own precision.
    const double saved = state->size_tolerance;
    state->size_tolerance = std::min(saved, tolerance_size * context->relative_tolerance);
    {
      // The visit marks are taken off the updated curves again: a mark left behind would make a
      // later walk that gets the same bit pass the curve by as visited.
      ZRV2_auto_reset_flag visit(&context->flag_pool);
      for (const auto& r : primary_records)
        if (r != nullptr && r->g_node != nullptr && zrv2_is_dependence_first_end(r->g_node)) {
          moves_dependants = true;
          update_g_node(r->g_node, 0, &visit, nullptr);
        }
    }
    // Put back by hand and not by a guard, so a return added between the change and this line
    // would leave the lowered tolerance in the shared state.
    state->size_tolerance = saved;
  }

  // A refresh is left out only among rows of the two plain kinds, which take no parameter step (so
  // nothing between this step and the next reads what it would have set): constraint rows whose
  // refresh rewrites their alignment whole, and radius rows, which keep none.
  bool realigned = realign != 0 || moves_dependants;
  if (!realigned)
    rows.for_each([&](ZRV2_matrix_row* row) {
      if (realigned) return;
      // Compares the exact type: a class derived from one of the two plain rows counts as
      // different and forces the refresh.
      const std::type_info& type = typeid(*row);
      realigned = type == typeid(ZRV2_dimension_row) ? !zrv2_refresh_rewrites_alignment(row->d_node())
                                                     : type != typeid(ZRV2_radius_row);
    });
  // The rows get a copy, so the caller's step stays as it was; the line search goes on to halve
  // that same vector.
  mx::vector parameters(step);
  rows.for_each([&](ZRV2_matrix_row* row) {
    row->sync_equal_parameter();
    row->apply_parameter_step(parameters);
    if (realigned) row->refresh_alignment();
  });
  return 1;
}

void ZRV2_subdiagram::jiggle(double factor) {
  ZRV2_solve_state* const state = newton_solve_state();
  // With this analysis flag set the geometry is not disturbed. Callers still count the jiggle as
  // used, so the loop moves on to its next fall-back.
  if (state != nullptr && state->analysis_flags[1] != 0) return;
  if (variable_count <= 0) return;
  const double amplitude = factor * kJiggleAmplitude * size;
  mx::vector step;
  zrv2_jiggle_offsets(step, variable_count, amplitude);
  // Parameter steps are limited before the sizes are made positive and the step is applied, as
  // there is no line search behind a jiggle to take a bad one back.
  rows.for_each([&](ZRV2_matrix_row* row) { row->limit_parameter_step(step); });
  for (const auto& r : primary_records) {
    if (r == nullptr || r->g_node == nullptr || r->identical_link != 0) continue;
    ZRV2_g_node* const g = r->g_node;
    if (g->is_rho_variable() != 0) {
      const int column = r->free_column(0);
      auto* const rho = dynamic_cast<ZRV2_rho_variable_g_node*>(g);
      if (rho != nullptr && column >= 0 && column < variable_count) {
        const double scale = zrv2_parameter_scale(r->derivative_context.get());
        rho->limit_jiggle_step(step[column], scale);
      }
    }
    for (int i = 0; i < r->freedom_count; ++i) {
      const int column = r->free_column(i);
      if (column < 0 || column >= variable_count || size_freedom_of(g, i) == size_freedom::none) continue;
      step[column] = std::fabs(step[column]);  // a jiggle never shrinks a size
    }
  }
  apply_step(step);
  rows.for_each([](ZRV2_matrix_row* row) { row->check_equal_curvature(); });
}

// Shortens the whole step by one fraction, which keeps its direction, so that no size drops below
// its bound. Returns 0, with the step unchanged, when less than the relative tolerance of it would
// remain or there is no context.
int ZRV2_subdiagram::limit_size_steps(mx::vector& step, int keep_radius) {
  if (context == nullptr) return 0;
  const double linear = context->linear_resolution;
  ZRV2_solve_state* const state = newton_solve_state();
  const double size_tolerance = zrv2_size_tolerance(state);
  // Starts above 1 to mean that nothing has limited the step; only a fraction below 1 scales it.
  double f = 2.0;
  for (const auto& r : primary_records) {
    if (r == nullptr || r->g_node == nullptr || r->identical_link != 0) continue;
    ZRV2_g_node* const g = r->g_node;
    for (int i = 0; i < r->freedom_count; ++i) {
      const int column = r->free_column(i);
      if (column < 0 || column >= step.size()) continue;
      const double s = step[column];
      // Only a shrinking size can meet a lower bound. Written this way, the test also passes over
      // a NaN.
      if (!(s < 0.0)) continue;
      const size_freedom kind = size_freedom_of(g, i);
      if (kind == size_freedom::radius) {
        ZRV2_geometry* const geometry = g->geometry_object();
        const int zero_allowed =
            keep_radius == 0 && is_circle_kind(g->kind()) && geometry != nullptr && geometry->allow_zero_radius();
        f = std::min(f, zrv2_radius_step_fraction(radius_value(g, i), s, linear, size_tolerance, zero_allowed));
      } else if (kind == size_freedom::scale) {
        ZRV2_geometry* const geometry = g->geometry_object();
        if (geometry == nullptr) continue;
        const double value = geometry->scale_factor(1);
        // The smallest admissible scale factor of a non-rigid set.
        const double minimum = zrv2_scale_lower_bound(context->angular_resolution);
        const double w = zrv2_parameter_scale(r->derivative_context.get());
        if (!(value > 0.0) || w == 0.0) continue;
        // A scale comes down in two stages: first to 1000 times the minimum, and on to the minimum
        // itself only when it already starts within 1 percent of that mark or below it. One step
        // therefore cannot collapse a large set.
        const double floor_value = value <= 1.01 * 1000.0 * minimum ? minimum : 1000.0 * minimum;
        double fraction = 1.0;
        // s / w is the relative change of the scale. With value 2, w 1, s -1.5 and floor 0.001 the
        // full step would give -1; the fraction (0.0005 - 1) / -1.5 = 0.6663 makes it end on
        // 0.001.
        if (floor_value > (s / w + 1.0) * value) fraction = (floor_value / value - 1.0) * w / s;
        f = std::min(f, fraction);
      }
    }
  }
  rows.for_each([&](ZRV2_matrix_row* row) { f = std::min(f, row->parameter_step_factor(step)); });
  if (f < context->relative_tolerance) return 0;
  if (f < 1.0) step.scale_by(f);
  return 1;
}

// Returns 1 when a radius or a row's parameter was changed, after which the caller's residuals are
// stale and must be taken again. skip_sizes leaves out the radii but not the rows.
int ZRV2_subdiagram::check_size_bounds(mx::vector& step, int skip_sizes, int pass_flag) {
  int changed = 0;
  if (skip_sizes == 0 && context != nullptr) {
    const double bound = kTinyRadiusFactor * context->linear_resolution;
    for (std::size_t index = 0; index < primary_records.size(); ++index) {
      ZRV2_subdiagram_g_record* const r = primary_records[index].get();
      if (r == nullptr || r->g_node == nullptr || r->identical_link != 0) continue;
      ZRV2_g_node* const g = r->g_node;
      for (int i = 0; i < r->freedom_count; ++i) {
        if (r->free_column(i) < 0 || size_freedom_of(g, i) != size_freedom::radius) continue;
        if (!(radius_value(g, i) < bound)) continue;
        ZRV2_geometry* const geometry = g->geometry_object();
        std::int32_t& marks = radius_marks_of(index);
        // A circle that allows it is inverted once and read again from its owner. The mark stops
        // it from being turned back and forth: when it is found too small again, its radius is
        // fixed like that of the other curves.
        if (is_circle_kind(g->kind()) && geometry != nullptr && geometry->allow_inversion() &&
            (marks & kRadiusInverted) == 0) {
          marks |= kRadiusInverted;
          geometry->load_from_owner();
        } else {
          r->set_fixed(i, kSetAsideState);
        }
        changed = 1;
      }
    }
  }
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (row->check_parameter_bounds(step, pass_flag) != 0) changed = 1;
  });
  return changed;
}

// Lets a circle's radius pass through zero by turning the step into one that ends on the mirrored,
// positive radius. With undo set, it gives back the plain step, now measured from the new radius,
// so that the line search can halve it.
int ZRV2_subdiagram::flip_small_radii(mx::vector& step, int undo) {
  if (context == nullptr) return 0;
  int flipped = 0;
  for (std::size_t index = 0; index < primary_records.size(); ++index) {
    ZRV2_subdiagram_g_record* const r = primary_records[index].get();
    if (r == nullptr || r->g_node == nullptr || r->identical_link != 0 || !is_circle_kind(r->g_node->kind())) continue;
    const int column = r->free_column(2);
    if (column < 0 || column >= step.size()) continue;
    ZRV2_geometry* const geometry = r->g_node->geometry_object();
    const double radius = radius_value(r->g_node, 2);
    std::int32_t& marks = radius_marks_of(index);
    double& s = step[column];
    if (undo == 0) {
      // Mirrors when the step would end below two linear resolutions. The inverted mark is
      // toggled, not set, since a second crossing brings the circle back to its first side.
      if (2.0 * context->linear_resolution > radius + s && geometry != nullptr && geometry->allow_inversion()) {
        marks |= kRadiusFlipped;
        marks ^= kRadiusInverted;
        // With radius 1 and s = -1.5 the plain result would be -0.5; s becomes 1.5 - 2 = -0.5 and
        // the radius ends at 0.5.
        s = -s - 2.0 * radius;  // through zero to the mirrored radius
        flipped = 1;
      } else {
        // Clears the mark of an earlier step, so that a later undo does not turn back a step that
        // was not mirrored.
        marks &= ~kRadiusFlipped;
      }
    } else if ((marks & kRadiusFlipped) != 0) {
      // Continues the example: at radius 0.5 with s = -0.5 this gives 1.5. Halved and negated it
      // is -0.75, which crosses zero again and is mirrored to -0.25, so the radius ends at 0.25,
      // just where half of the first step leads.
      s = 2.0 * radius - s;
    }
  }
  return flipped;
}

std::int32_t& ZRV2_subdiagram::radius_marks_of(std::size_t index) {
  // Grown on first use to match primary_records, with new marks at 0. The returned reference holds
  // only until the vector is resized again, so it must not be kept while records are added.
  if (radius_marks.size() < primary_records.size()) radius_marks.resize(primary_records.size(), 0);
  return radius_marks[index];
}

void ZRV2_subdiagram::store_solution(int pseudo) {
  // Rows may have been moved out of the main list by the start phase or belong to the
  // inequalities, so the three lists are finished alike.
  rows.for_each([](ZRV2_matrix_row* row) { row->finish_solve(); });
  rows_second.for_each([](ZRV2_matrix_row* row) { row->finish_solve(); });
  inequalities.for_each([](ZRV2_matrix_row* row) { row->finish_solve(); });
  for (const auto& r : primary_records) {
    if (r == nullptr || r->g_node == nullptr) continue;
    ZRV2_g_node* const g = r->g_node;
    // After a result of 3 the mode level is lowered only if the whole geometry is to be updated;
    // after a 2 it is lowered in either case.
    if (pseudo == 1 || update_all_geometry != 0) g->lower_mode_level(1);
    if (auto* const group = dynamic_cast<ZRV2_equal_para*>(g->as_equal_para())) group->apply_common_parameter(0);
    // A scalable or uni-scalable set refreshes its members once the solution stands: the members
    // whose shape follows other geometry (splines) are placed again under the set's final
    // transform, and a uni-scalable set passes its scaling direction on; the last accepted state
    // may have been restored rather than stepped to.
    if (g->kind() == kGKindScalableSet || g->kind() == kGKindUniScalableSet) g->update_set_origin();
  }
}

int ZRV2_subdiagram::start_beside_curve(ZRV2_g_node* circle) {
  ZRV2_d_node* coincident = nullptr;
  ZRV2_d_node* tangent = nullptr;
  ZRV2_equal_size* group = nullptr;
  for (int i = 0; i < constraint_count(); ++i) {
    auto* const d = dynamic_cast<ZRV2_d_node*>(constraint_node(i));
    if (d == nullptr) return 0;
    auto* const equal = dynamic_cast<ZRV2_equal_size*>(d->get_equal_group_node());
    // The first constraint with an equal group is taken as that group's member whatever its kind.
    // A further one is sorted by its kind, and a constraint that fits no free place ends the
    // attempt.
    if (equal != nullptr && group == nullptr) group = equal;
    else if (d->kind == kCoincidentKind && coincident == nullptr) coincident = d;
    else if (d->kind == kTangentKind && tangent == nullptr) tangent = d;
    else return 0;
  }
  // t is the curve parameter the equal group has settled on. Without it there is no known place on
  // the curve to start from.
  double t = 0.0;
  if (coincident == nullptr || tangent == nullptr || group == nullptr || !group->resolved_value(&t)) return 0;
  ZRV2_g_node* curve = nullptr;
  int points = 0;
  for (int i = 0; i < secondary_count(); ++i) {
    ZRV2_g_node* const g = secondary_node(i);
    if (g == nullptr) return 0;
    if (g->kind() == kGKindPoint) ++points;
    else if (!zrv2_is_internal_kind(g->kind())) curve = g;
  }
  ZRV2_geometry* const curve_geometry = curve != nullptr ? curve->geometry_object() : nullptr;
  ZRV2_geometry* const circle_geometry = circle->geometry_object();
  // Exactly one point is required, while internal nodes were passed over above and do not count
  // against the match.
  if (points != 1 || curve_geometry == nullptr || circle_geometry == nullptr) return 0;
  ZRV2_vector_2d p, d1;
  curve_geometry->evaluate(t, &p, &d1, nullptr, 1, 2);
  const double length = std::hypot(d1.x, d1.y);
  // A derivative of no length gives no direction, and dividing by it would send the circle to a
  // position that is not finite.
  if (!(length > zrv2_zero_length())) return 0;
  const ZRV2_vector_2d unit(d1.x / length, d1.y / length);
  ZRV2_vector_2d normal;
  ZRV2_vector_2d::perpendicular(unit, normal);
  ZRV2_dimension_data* const data = tangent->get_dimension_data_2();
  const double side = data != nullptr && data->alignment_attribute(2) == 1 ? 1.0 : -1.0;
  const double radius = circle_geometry->circle_radius(1);
  ZRV2_vector_2d centre;
  circle_geometry->circle_center(centre, 1);
  // The centre goes one radius from the curve point along its normal. With p (3, 0), normal (0,
  // 1), radius 2 and side -1 the target is (3, -2); from a centre at (1, 1) the move is (2, -3).
  const ZRV2_vector_2d move(p.x + side * radius * normal.x - centre.x, p.y + side * radius * normal.y - centre.y);
  circle_geometry->translate(move, 0);
  return 1;
}

int ZRV2_subdiagram::find_start_position() {
  // Start positions are known only for a group that solves for a single geometry. In other cases
  // it returns 0 and the iteration begins where the geometry stands.
  if (primary_records.size() != 1 || primary_records[0] == nullptr) return 0;
  ZRV2_g_node* const circle = primary_records[0]->g_node;
  if (circle != nullptr && circle->kind() == kEllipseKind) return start_ellipse_by_five_conditions(*this, circle);
  if (circle == nullptr || !is_circle_kind(circle->kind())) return 0;
  // A circle held by two curves and a supported (for example dragged) point starts on the point.
  if (constraint_count() == 3 && secondary_count() == 3) {
    ZRV2_g_node* point = nullptr;
    int points = 0, curves = 0;
    for (int i = 0; i < 3; ++i) {
      ZRV2_g_node* const g = secondary_node(i);
      if (g == nullptr) continue;
      if (g->kind() == kGKindPoint) {
        ++points;
        if (g->support_mode() != 0) point = g;
      } else if (!zrv2_is_internal_kind(g->kind())) {
        ++curves;
      }
    }
    // Both curves must be there besides the point. The circle then takes over the point's current
    // transform, so it starts out displaced as the point was.
    if (points == 1 && point != nullptr && curves == 2) {
      ZRV2_transform_2d placed;
      point->geometry_current_transform(placed);
      circle->set_current_transform(placed);
      return 1;
    }
  }
  // A circle coincident with a point and tangent to a curve at a resolved equal-group parameter
  // starts beside the curve there, on the side the tangency's half-space attribute names.
  if (constraint_count() == 3 && secondary_count() == 2 && start_beside_curve(circle) != 0) return 1;
  return 0;
}

// Solves the group without its value-relation rows for a few iterations to find which inequalities
// hold, then restores the numbering. Returns 0 on failure, 3 when no inequality is active at the
// end, and otherwise 1. The caller has to refit its work objects, since the equation count has
// changed.
int ZRV2_subdiagram::solve_with_inequalities(mx::matrix& jacobian, mx::vector& residuals, mx::vector& limits,
                                             mx::vector& step) {
  // Rows that carry a value relation leave the system for the start phase.
  std::vector<ZRV2_matrix_row*> left;
  int numbered = 0;
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (row->equal_state() > 0) {
      // The row stays in the list and loses only its equation numbers; `left` remembers it so that
      // it can be numbered again below.
      row->set_equation_indices(-1, kEquationInactive);
      left.push_back(row);
      return;
    }
    for (int i = 0; i < row->entry_count(); ++i)
      if (row->equation_index(i) >= 0) row->set_equation_index(i, numbered++);
  });
  // The remaining equations are numbered without gaps, because the linear step reads the leading
  // equation_count rows of the Jacobian.
  equation_count = numbered;
  numbered_equation_count = numbered;
  auto fit = [&]() {
    const int n = std::max({variable_count, equation_count, 1});
    if (residuals.size() < n) residuals.resize(n);
    if (jacobian.rows() < n || jacobian.cols() < n) jacobian.reshape(n, n);
  };

  int result = 1;
  linear_work solve_work;
  fit();
  if (activate_inequalities(residuals, 0) == 2) {
    result = 1;
  } else {
    fit();
    rows.for_each([](ZRV2_matrix_row* row) { row->reset_discontinuity_checks(); });
    double e = residual_norm(residuals);
    bool done = false;
    for (int iteration = 0; iteration < kInequalityIterations && !done; ++iteration) {
      rows.for_each([](ZRV2_matrix_row* row) { row->fix_parameter_sides(); });
      if (any_row(rows, [](ZRV2_matrix_row* row) { return row->clear_parameter_flag(); }) != 0)
        e = residual_norm(residuals);
      const int activation = activate_inequalities(residuals, 0);
      fit();
      if (activation == 1) {
        // Once the last inequality has become inactive there is nothing left for this phase to
        // decide, so it ends at once.
        if (active_inequality_count(inequalities) == 0) {
          result = 3;
          break;
        }
        e = residual_norm(residuals);
      } else if (activation == 2 || activation == 3) {
        result = 0;
        break;
      }
      form_jacobian(jacobian, limits);
      if (!linear_step(jacobian, residuals, equation_count, variable_count, step, context, solve_work)) {
        result = 0;
        break;
      }
      zrv2_clip_step(step, limits, variable_count);
      if (limit_size_steps(step, 0) == 0) continue;
      if (any_row(rows, [](ZRV2_matrix_row* row) { return row->clear_parameter_flag(); }) != 0) {
        apply_step(step);
        e = residual_norm(residuals);
        continue;
      }
      bool accepted = false;
      for (int trial = 0; trial < kInequalityTrials; ++trial) {
        apply_step(step);
        const double h = residual_norm(residuals);
        if (h <= e) {
          e = h;
          accepted = true;
          break;
        }
        // Halves as the main line search does: ten trials reach down to 1/512 of the step.
        step.scale_by(trial == 0 ? -0.5 : 0.5);
      }
      if (!accepted) {
        result = 0;
        done = true;
      }
    }
  }

  // Rows of equal state 2 stay out; the others come back, numbered after the fixed block.
  numbered = 0;
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (row->equal_state() == 2) return;
    // A row that had been left out gets numbers for its whole set of entries; the others only for
    // entries that already had one. With A (two equations) and C (one) kept as 0, 1 and 2,
    // bringing back B between them gives A 0 and 1, B 2, C 3.
    const bool was_left = std::find(left.begin(), left.end(), row) != left.end();
    for (int i = 0; i < row->entry_count(); ++i)
      if (was_left || row->equation_index(i) >= 0) row->set_equation_index(i, numbered++);
  });
  std::vector<ZRV2_matrix_row*> second;
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (row->equal_state() == 2) second.push_back(row);
  });
  // The rows are gathered first and moved afterwards, since moving one inside for_each would
  // change the list while it is being walked.
  for (ZRV2_matrix_row* row : second) {
    row->set_equation_indices(-1, kEquationInactive);
    row->move_to_list(&rows_second, nullptr);
  }
  numbered_equation_count = numbered;
  equation_count = numbered;
  fit();
  activate_inequalities(residuals, 1);
  fit();
  // Overrides the outcome of the iterations, a failure included: without an active inequality the
  // full system goes on to the main loop as an ordinary one.
  if (active_inequality_count(inequalities) == 0) return 3;
  return result;
}
