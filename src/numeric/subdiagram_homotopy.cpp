// Homotopy continuation of a subdiagram: the geometry moved by earlier steps and the dimensions whose
// values changed walk from their start (lambda 0) to their targets (lambda 1); each lambda is solved
// by the ordinary Newton iteration and the step in lambda adapts to how hard each solve was.

#include "numeric/subdiagram_homotopy.h"

#include <algorithm>
#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "interface/timers.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/v_node.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;
constexpr int kTimerKindSolver = 1;
constexpr int kStatWorstHomotopySteps = 17;  // worst_num_subdiagram_homotopy_steps
constexpr int kStatHomotopyLoops = 28;       // subdiagram_homotopy_num_tot_loops
constexpr int kStatHomotopyCalls = 29;       // subdiagram_homotopy_num_calls

// Geometry the continuation moves: everything but the internal kinds.
bool is_moved_kind(int kind) { return zrv2_node_reads::is_public_kind(kind); }

using zrv2_kinds::is_set_kind;

double relative_tolerance_of(const ZRV2_manager_globals* context) { return zrv2_relative_tolerance(context); }

// The kind of a value node as the targets classify it; -1 when it has none.
int value_kind(ZRV2_v_node* v) {
  // A d_node answers with its own kind even when it carries dimension data; the data's kind is
  // read only for an r_node.
  if (ZRV2_d_node* const d = v->to_d_node()) return d->kind;
  ZRV2_dimension_data* const data = v->dimension_data();
  return v->is_r_node() && data != nullptr ? data->kind : -1;
}

bool is_target_kind(int kind) {
  return kind == DISTANCE || kind == ANGLE || kind == RADIUS || kind == MAJOR_RADIUS || kind == MINOR_RADIUS ||
         kind == DIRECTED_DISTANCE;
}

// A d_node whose dimension places help points on either end.
bool has_help_parameter_data(ZRV2_d_node* d) {
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  if (data == nullptr) return false;
  for (ZRV2_g_node* const end : {d->first_end_node(), d->second_end_node()}) {
    ZRV2_geometry* const g = end != nullptr ? end->geometry_object() : nullptr;
    if (g != nullptr && data->has_help_point_on(g) != 0) return true;
  }
  return false;
}

// Calls f on every member of a set node, in member-list order; the walk ends at the list's end or
// when it comes round to its head.
template <class F>
void for_each_member(ZRV2_g_node* set, F&& f) {
  ZRV2_node_list* const members = set->member_list();
  if (members == nullptr || members->head == nullptr) return;
  ZRV2_node* const first = members->head;
  ZRV2_node* n = first;
  do {
    // The link is read before f runs, so the walk does not depend on what f does to n's own link.
    ZRV2_node* const following = n->next;
    f(static_cast<ZRV2_g_node*>(n));
    n = following;
  } while (n != nullptr && n != first);
}

}  // namespace

// ---- free helpers ----

void zrv2_interpolate_value(double target, double start, double lambda, double& result) {
  // The ends are assigned, not computed, so they carry no rounding, and a lambda outside 0 to 1 is
  // clamped. With start 10 and target 20, lambda 0.25 gives 7.5 + 5 = 12.5.
  if (lambda <= 0.0) result = start;
  else if (lambda >= 1.0) result = target;
  else result = (1.0 - lambda) * start + lambda * target;
}

double zrv2_angle_near(double& a, double b) {
  // A non-finite angle is left as it is; the result is then infinite or NaN, which fails any
  // "closer than" test.
  if (!std::isfinite(a) || !std::isfinite(b)) return std::fabs(a - b);
  // Whole turns in one move, then at most one more either way for rounding.
  const double turns = std::round((a - b) / kTwoPi);
  // With a = 7 and b = 0.5, the difference 6.5 is 1.03 turns, rounded to 1, so a becomes about
  // 0.717 and the distance about 0.217. The caller's variable is changed, which collect_targets
  // relies on.
  a -= turns * kTwoPi;
  if (a - b > kPi) a -= kTwoPi;
  if (b - a > kPi) a += kTwoPi;
  return std::fabs(a - b);
}

double zrv2_transform_scale_factor(const ZRV2_transform_2d& transform) {
  if (transform.has_no_scale()) return 1.0;
  double first = 1.0, second = 1.0;
  ZRV2_direction_2d direction, normal;
  transform.scale_parts(first, second, direction, normal);
  // Only the first of the two factors is handed on, so the interpolation applies it as a uniform
  // scale.
  return first;
}

void zrv2_interpolate_transform(ZRV2_manager_globals* context, const ZRV2_transform_2d& target, double lambda,
                                ZRV2_transform_2d& result) {
  if (lambda <= 0.0) {
    result.set_identity();
    return;
  }
  if (lambda >= 1.0) {
    result = target;
    return;
  }
  // Angle, scale and translation are interpolated separately, and the translation goes on last so
  // that the scaling about the origin does not stretch it. For an angle of 0.8, a scale of 3 and a
  // translation of (4, 2), lambda 0.5 gives 0.4, 2 and (2, 1).
  const double theta = target.rotation_angle(relative_tolerance_of(context));
  result.set_rotation(lambda * theta);
  const double s = zrv2_transform_scale_factor(target);
  if (s != 1.0) result.scale_about_origin(1.0 + lambda * (s - 1.0));
  ZRV2_vector_2d t;
  target.translation(t);
  result.translate(ZRV2_vector_2d(lambda * t.x, lambda * t.y));
  result.rc1 = lambda * target.rc1;
  result.rc2 = lambda * target.rc2;
}

int zrv2_grow_step(ZRV2_subdiagram_homotopy& state) {
  const int limit = state.iteration_limit;
  // A limit of 1 or less would divide by zero, so the step then stays as it is. With limit 21, 1
  // iteration used gives d = 1 and a factor of 1.35, 11 used give d = 0.5 and 1.0875, and 21 used
  // leave the step unchanged.
  if (limit > 1) {
    const double d = static_cast<double>(limit - state.iterations_used) / static_cast<double>(limit - 1);
    state.step *= 1.0 + state.growth * d * d;
  }
  return limit - 1;
}

// ---- the continuation state ----

ZRV2_subdiagram_homotopy::ZRV2_subdiagram_homotopy(ZRV2_subdiagram* owner, ZRV2_manager_globals* context,
                                                   ZRV2_solve_state* state)
    : subdiagram(owner) {
  collect_targets(context, state);
}

ZRV2_subdiagram_homotopy::~ZRV2_subdiagram_homotopy() = default;

// Must run before start(): it reads the present transforms, measured values and offsets as the
// ends of the walk, and start() then overwrites them.
void ZRV2_subdiagram_homotopy::collect_targets(ZRV2_manager_globals* context, ZRV2_solve_state* state) {
  geometry_targets.clear();
  value_targets.clear();
  snapshot = std::make_unique<ZRV2_geometry_snapshot>(context, subdiagram, 1);
  targets_collected = 1;
  if (subdiagram == nullptr) return;

  const double eps = relative_tolerance_of(context);
  const double lin = zrv2_linear_resolution(context);
  // The solve's linear tolerance when one is set, else the linear resolution: a move below it is no
  // move.
  const double linear = zrv2_linear_tolerance(state) > 0.0 ? zrv2_linear_tolerance(state) : lin;
  const double ang = zrv2_angular_resolution(context);

  // A g_node whose geometry moved since the evaluation began; its move becomes a target.
  auto take = [&](ZRV2_g_node* g) {
    if (g == nullptr || !is_moved_kind(g->kind())) return false;
    ZRV2_geometry* const geometry = g->geometry_object();
    if (geometry == nullptr) return false;
    ZRV2_transform_2d t;
    geometry->current_transform(t);
    if (t.is_identity_incl_sizes(eps, linear)) return false;
    // A node reached twice, as a record and as a set member, is listed once but still reports
    // true, so the members of a moved set are walked either way.
    for (const geometry_target& known : geometry_targets)
      if (known.node == g) return true;
    geometry_targets.push_back({g, t});
    return true;
  };
  for (const auto* list : {&subdiagram->primary_records, &subdiagram->secondary_records}) {
    for (const auto& r : *list) {
      ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
      // Members are looked at only when the set itself has moved.
      if (!take(g) || !is_set_kind(g->kind())) continue;
      for_each_member(g, [&](ZRV2_g_node* member) { take(member); });
    }
  }

  for (const auto& record : subdiagram->constraint_records) {
    ZRV2_v_node* const v = record != nullptr ? record->node : nullptr;
    if (v == nullptr || (v->to_d_node() == nullptr && !v->is_r_node()) || v->is_renormalise() != 0) continue;
    const int kind = value_kind(v);
    if (!is_target_kind(kind)) continue;
    const double target = v->required_value();
    double start = 0.0;
    if (v->constraint_error(&start) == 0 || !std::isfinite(start) || !std::isfinite(target)) continue;
    // Opposite signs make the walk pass through zero: from 3 to -5 it gets there at lambda 0.375.
    // Radii are not walked across zero, and distances only with help points or a direction code of
    // 1 or 2. A dimension skipped here keeps its full value at every lambda.
    if (start * target < 0.0) {
      ZRV2_d_node* const d = v->to_d_node();
      if (kind == DISTANCE && !has_help_parameter_data(d)) continue;
      if (kind == DIRECTED_DISTANCE) {
        ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
        const int code = data != nullptr ? data->direction(nullptr, nullptr, context) : 0;
        if (code != 1 && code != 2) continue;
      }
      if (kind == RADIUS || kind == MAJOR_RADIUS || kind == MINOR_RADIUS) continue;
    }
    // This call also rewrites start to lie within half a turn of target, so the walk takes the
    // short way round. A start of 6.2 with target 0.1 becomes about -0.083.
    if (kind == ANGLE && zrv2_angle_near(start, target) < ang) continue;
    if (std::fabs(target - start) < lin) continue;
    ZRV2_dimension_data* const data = v->dimension_data();
    if (data == nullptr) continue;
    const double held = data->value(context);
    // Tells which sign of the data's value the constraint follows: target -5 with a held value of
    // 5 gives 10 > 0, hence negated. A tie counts as not negated.
    const int negated = std::fabs(target - held) > std::fabs(target + held) ? 1 : 0;
    value_targets.push_back({v, target, start, data->value_offset(), negated});
  }
}

void ZRV2_subdiagram_homotopy::start(ZRV2_manager_globals* context) {
  // At lambda 0 the moved geometry is back at the identity and the dimensions demand what was
  // measured, so the first solve starts from the state before the changes.
  lambda = 0.0;
  place(context);
}

int ZRV2_subdiagram_homotopy::has_next(ZRV2_manager_globals* context) {
  if (context != nullptr && zrv2_poll_abort_by_option(context, 0) != 0) return 0;
  if (active == 0 || done != 0) return 0;
  // After a first step of 0.5, four failures in a row bring the step to 0.03125, below the
  // smallest, and end the walk.
  if (step < smallest_step) return 0;
  // The budget is checked between attempts, so the last attempt may carry the total past the
  // limit.
  if (total_iterations >= total_iteration_limit) return 0;
  if (attempts >= attempt_limit) return 0;
  return 1;
}

// Has to be called before advance(), whose step growth reads both numbers.
void ZRV2_subdiagram_homotopy::record_attempt(int used, int limit) {
  total_iterations += used;
  iterations_used = used;
  iteration_limit = limit;
}

void ZRV2_subdiagram_homotopy::advance(ZRV2_manager_globals* context, ZRV2_solve_state* state) {
  // A failure at lambda 0 leaves no good state to fall back to, so the continuation gives up.
  if (succeeded == 0 && lambda <= 0.0) {
    active = 0;
    return;
  }
  if (succeeded != 0 && lambda >= 1.0) {
    done = 1;
    return;
  }
  if (succeeded != 0) {
    // The first success has no earlier step to judge, so the step is set to first_step instead of
    // being grown.
    const bool at_start = lambda <= 0.0;
    last_good_lambda = lambda;
    // Saved before the next placement overwrites the geometry, since a later failure returns to
    // this state.
    if (snapshot != nullptr) snapshot->save(subdiagram, context);
    if (at_start) step = first_step;
    else zrv2_grow_step(*this);
  } else {
    lambda = last_good_lambda;
    if (snapshot != nullptr) snapshot->restore(subdiagram, state, 0);
    step *= 0.5;
  }
  step = std::min(step, largest_step);
  lambda += step;
  // Landing exactly on 1 selects the exact targets and lets the next success finish. The step
  // becomes the distance really taken: from 0.5 with step 0.6, lambda is 1 and the step 0.5, so a
  // failure retries at 0.75.
  if (lambda > 1.0) {
    lambda = 1.0;
    step = 1.0 - last_good_lambda;
  }
  apply_lambda(context);
  apply_values();
}

// Each transform is worked out from the collected target, not from the present one, so repeated
// steps accumulate no error.
void ZRV2_subdiagram_homotopy::apply_lambda(ZRV2_manager_globals* context) {
  ZRV2_transform_2d t;
  for (const geometry_target& g : geometry_targets) {
    zrv2_interpolate_transform(context, g.target, lambda, t);
    g.node->set_current_transform(t);
  }
}

void ZRV2_subdiagram_homotopy::apply_values() {
  for (const value_target& v : value_targets) {
    ZRV2_dimension_data* const data = v.node->dimension_data();
    if (data == nullptr) continue;
    if (lambda >= 1.0) {
      data->set_value_offset(v.offset);  // exactly the value the constraint had
      continue;
    }
    double value = 0.0;
    zrv2_interpolate_value(v.target, v.start, lambda, value);
    // The offset is chosen so that cached value plus offset equals the wanted value: a cached 20
    // and a wanted 15 give -5. A negated target uses the value with its sign turned.
    data->set_value_offset((v.negated != 0 ? -value : value) - data->cached_value());
  }
}

// ---- the driver ----

int ZRV2_subdiagram::solve_numerically_using_homotopy(int attempt, int /*reprepare*/, ZRV2_solve_state* state,
                                                      const int* strategy_row, double* best_residual, int* done) {
  R8K_scoped_timer timer(kTimerKindSolver, context != nullptr ? context->timer_manager : nullptr,
                         "ZRV2_subdiagram::solve_numerically_using_homotopy", 1, false);
  // The state is held in the member only during this call; both returns below reset it.
  homotopy = std::make_unique<ZRV2_subdiagram_homotopy>(this, context, state);
  ZRV2_subdiagram_homotopy& h = *homotopy;
  if (h.has_targets() == 0) {
    homotopy.reset();
    return 0;
  }
  if (context != nullptr) context->add_statistic(kStatHomotopyCalls, 1.0);
  h.start(context);

  // The per-attempt switches of the strategy row the cascade ended on (plain rows when none).
  const int* const c = strategy_row;
  const int freeze = c != nullptr && c[0] == 0 ? 1 : 0;
  const int anchor = c != nullptr && c[6] == 0 ? 1 : 0;
  const int pseudo = c != nullptr && c[2] == 1 ? 1 : 0;

  int last = 0;
  while (h.has_next(context) != 0) {
    // These switches are set again before every attempt, so each lambda is solved under the same
    // strategy.
    geometry_moved = 0;
    analysis_running = 0;
    pair_mode = c != nullptr && c[1] == 0 ? 1 : 0;
    parameter_mode = c != nullptr && c[1] == 2 ? 1 : 0;
    full_strategy = c == nullptr || c[7] == 0 ? 1 : 0;
    bound_strategy = c != nullptr && c[5] == 1 ? 1 : 0;
    ZRV2_stack<ZRV2_g_node> collected;
    int frozen = 0;
    // A failed preparation ends the whole continuation, not just this step; the collected nodes
    // are requeued here because the break skips the loop's own requeueing.
    if (process_for_compute(freeze, &frozen, collected, anchor) == 0) {
      delete_rows();
      while (ZRV2_g_node* const g = collected.pop()) g->requeue_for_resolution();
      last = 0;
      break;
    }
    int used = 0, limit = 0;
    last = solve_numerically(attempt, pseudo, best_residual, done, &used, &limit);
    delete_rows();
    drop_pair_records();
    ++h.attempts;
    h.record_attempt(used, limit);
    // Results 2 and 3 count as solved; advance() reads this flag, so it is set first.
    h.succeeded = last == 2 || last == 3 ? 1 : 0;
    while (ZRV2_g_node* const g = collected.pop()) g->requeue_for_resolution();
    h.advance(context, state);
  }

  if (context != nullptr) {
    context->add_statistic(kStatHomotopyLoops, h.attempts);
    context->raise_statistic(kStatWorstHomotopySteps, h.attempts);
  }
  // A solve at a lambda below 1 satisfies only intermediate values, so its result is reported as 0
  // unless the walk reached the targets.
  const int result = h.done != 0 ? last : 0;
  homotopy.reset();
  return result;
}
