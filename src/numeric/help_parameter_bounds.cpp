/*
 * Steers the curve parameter of a record past the limits and discontinuities of its curve. Before
 * a step, step_factor snaps or shortens it and may hold the record at a corner; after it,
 * check_bounds clamps or wraps the parameter. Both leave a held record alone. For such a record,
 * push_across asks check_side whether the place suits the other end, and once the allowed attempts
 * are used up it moves the parameter on and lets go. The record's hold flag, discontinuity link
 * and attempt counter carry this state between calls.
 */
#include "numeric/help_parameter_bounds.h"

#include <cmath>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/curve_ends.h"
#include "foundation/newton/parameter_bounds.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "numeric/derivative_context.h"
#include "nodes/geometry_node.h"
#include "numeric/dimension_residuals.h"
#include "numeric/dimension_terms.h"
#include "numeric/row_help_parameter.h"
#include "resolve/wrap_into_range.h"
#include "zrv/zrv_enums.h"

using namespace dimension_terms;

namespace {

constexpr double kUnrestricted = 2.0;
constexpr int kReferenceKindFrame = kReferenceFrameLike;
constexpr double kPushTolerances = 5.0;  // a push lands 5 parameter tolerances past the discontinuity
constexpr int kSideBelow = 0;            // discontinuity side records: 0 lower side, 1 upper side
constexpr int kSideAbove = 1;

double angular_of(ZRV2_geometry* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }
double eps_of(ZRV2_geometry* g) { return relative_tolerance(g); }
double size_tolerance_of(ZRV2_geometry* g) { return zrv2_size_tolerance(g != nullptr ? g->solve_state : nullptr); }
double scale_of(const ZRV2_derivative_context& c) { return c.parameter_scale != 0.0 ? c.parameter_scale : 1.0; }
// A record whose column is negative or beyond the vector has no entry in this step and must not
// index it.
bool column_in(const ZRV2_row_help_parameter& r, const zrv2_vector& v) { return r.column >= 0 && r.column < v.size(); }
bool is_curve_kind(int k) { return zrv2_is_dimension_curve_kind(k); }

// The parameter window of the discontinuity, widened by tol, contains t (wrapped into the period of
// an unbounded curve).
bool window_contains(ZRV2_discontinuity* d, ZRV2_geometry* curve, double t, double tol) {
  // cached_limits fills the range even when it answers false for an unbounded curve, and that
  // range is then the period. With a range of 0 to 6.283, t = 6.5 is compared as about 0.217. Both
  // window comparisons are strict.
  double upper = 0.0, lower = 0.0;
  if (curve != nullptr && !curve->cached_limits(upper, lower) && upper > lower)
    t = zrv2_wrap_into_range(t, eps_of(curve), upper, lower);
  return d->value_below() - tol < t && t < d->value_above() + tol;
}

}  // namespace

// ---- the corner watch ----

void ZRV2_check_dcon::visit_corner_discontinuity(ZRV2_discontinuity& bound, double, double) {
  if (record == nullptr) return;
  const double t = record->parameter;
  if (bound.value_below() - tolerance < t && t < bound.value_above() + tolerance)
    zrv2_help_parameter_hold(*record, &bound);
}

// ---- record operations ----

void zrv2_help_parameter_set_on(ZRV2_row_help_parameter& record, ZRV2_discontinuity* d) {
  if (d == nullptr) record.detach();
  else record.attach(d);
}

// A record already linked to d is not attached again. The link is made before the flag is set, so
// a held record has its discontinuity.
void zrv2_help_parameter_hold(ZRV2_row_help_parameter& record, ZRV2_discontinuity* d) {
  if (d == nullptr) {
    zrv2_help_parameter_release_hold(record);
    return;
  }
  if (record.discontinuity != d) zrv2_help_parameter_set_on(record, d);
  record.placed = 1;
}

// Does nothing unless the record is held, so a link made without a hold survives this call.
void zrv2_help_parameter_release_hold(ZRV2_row_help_parameter& record) {
  if (record.placed == 0) return;
  record.placed = 0;
  record.detach();
}

int zrv2_help_parameter_evaluate(ZRV2_row_help_parameter& record, ZRV2_curve_point& out) {
  ZRV2_geometry* const curve = record.curve;
  out = ZRV2_curve_point();
  out.parameter = record.parameter;
  if (curve == nullptr) return 0;
  if (ZRV2_discontinuity* const d = record.discontinuity) {
    const bool inside = window_contains(d, curve, record.parameter, angular_of(curve));
    // The discontinuity's own point is used only when no side is asked for. With a side given, the
    // curve itself is evaluated below from that side, even inside the window.
    if (inside && record.side_code == ZRV_PN_DEFAULT) {
      d->current_point(out, curve, 1);
      return 1;
    }
    // Evaluating can therefore change the record: it loses its link once it has left the window.
    if (!inside && record.side_match != 0) zrv2_help_parameter_set_on(record, nullptr);
  }
  if (curve->reference_kind() != kReferenceKindFrame) return 1;
  const double t = curve->normalise_parameter(record.parameter);
  out.parameter = t;
  curve->evaluate(t, &out.point, &out.d1, &out.d2, 1, static_cast<int>(record.side_code));
  return 1;
}

// When limits() answers false the curve has no ends, so no x counts as being at one.
bool zrv2_help_parameter_at_limit(const ZRV2_row_help_parameter& record, double x) {
  ZRV2_geometry* const curve = record.curve;
  double upper = 0.0, lower = 0.0;
  if (curve == nullptr || !curve->limits(upper, lower)) return false;
  const double tol = curve->parameter_tolerance();
  return std::fabs(x - upper) <= tol || std::fabs(x - lower) <= tol;
}

void zrv2_help_parameter_rearm_watch(ZRV2_row_help_parameter& record, int crossing) {
  if (record.placed != 0) return;
  ZRV2_geometry* const curve = record.curve;
  ZRV2_SI_bound_handler* handler = nullptr;
  if (curve != nullptr) curve->limit_handler(&handler);
  if (handler != nullptr) {
    ZRV2_bound* upper = nullptr;
    ZRV2_bound* lower = nullptr;
    // A copy is handed to the handler, so clamping cannot move the record's own parameter.
    double x = record.parameter;
    handler->clamp(upper, lower, x, curve->context, 0);
    ZRV2_check_dcon watch(&record, curve->parameter_tolerance());
    const double res = angular_of(curve), eps = eps_of(curve);
    // The lower bound is visited first, and the upper one only if that did not hold the record, so
    // the second visit cannot replace the first hold.
    if (lower != nullptr) lower->accept(watch, res, eps);
    if (record.placed == 0 && upper != nullptr) upper->accept(watch, res, eps);
  }
  // With the limit at 0, push_across counts no failed checks first and pushes at the first one.
  if (record.placed == 0 && crossing == 0) record.attempt_limit = 0;
}

// ---- step control ----

double zrv2_help_parameter_step_factor(ZRV2_row_help_parameter& record, const ZRV2_derivative_context& context,
                                       zrv2_vector& step, int& met_bound) {
  ZRV2_geometry* const curve = record.curve;
  if (record.fixed != 0 || record.placed != 0 || curve == nullptr || !column_in(record, step)) return kUnrestricted;
  const double scale = scale_of(context);
  const double t = record.parameter;
  double& x = step[record.column];
  double upper = 0.0, lower = 0.0;
  // Only tiny steps on a bounded curve are snapped. With lower = 0, eps = 1e-6, t = 5e-7 and dt =
  // -8e-7, the step becomes -5e-7 times the scale, which ends exactly on 0. x is a reference, so
  // the caller's step vector changes too.
  if (curve->cached_limits(upper, lower) && std::fabs(x / scale) <= angular_of(curve)) {
    // A parameter standing on a limit lands exactly on it instead of creeping past.
    const double dt = x / scale, eps = eps_of(curve);
    if (lower > t + dt && (std::fabs(lower) + 1.0) * eps > std::fabs(t - lower)) x = (lower - t) * scale;
    else if (t + dt > upper && (std::fabs(upper) + 1.0) * eps > std::fabs(t - upper)) x = (upper - t) * scale;
  }
  // Computed again because the snap above may have changed x.
  const double dt = x / scale;
  // The bounds object is given the record and may hold it while it works out the fraction. That is
  // why the flag, known to be 0 on entry, is tested again below.
  ZRV2_parameter_bounds bounds(curve, &record);
  double f = bounds.step_fraction(dt, curve->context);
  if (record.placed != 0) {
    record.jump_pending = 1;
    met_bound = 1;
  }
  // A parameter that may not stop at a limit does not shorten the step: it is clamped afterwards.
  if (record.fix_at_limit == 0 && f <= 1.0 && zrv2_help_parameter_at_limit(record, record.parameter + f * dt)) f = 2.0;
  return f;
}

int zrv2_help_parameter_check_bounds(ZRV2_row_help_parameter& record, const ZRV2_derivative_context& context,
                                     const zrv2_vector& step, int force) {
  ZRV2_geometry* const curve = record.curve;
  if (record.fixed != 0 || record.placed != 0 || curve == nullptr) return 0;
  // A record without a column counts as not moving, so it is put on a limit only when force is
  // set.
  const double x = column_in(record, step) ? step[record.column] : 0.0;
  double upper = 0.0, lower = 0.0;
  if (curve->cached_limits(upper, lower)) {
    // The size tolerance is turned into a parameter tolerance: 0.001 with a scale of 10 gives
    // 0.0001.
    const double tol = size_tolerance_of(curve) / scale_of(context);
    int hit = 0;
    // A parameter near a limit but moving away from it is left alone unless forced. Without
    // fix_at_limit it is still clamped and its end code set, but it stays free and the answer is
    // 0.
    if (record.parameter > upper - tol && (force != 0 || x > 0.0)) {
      record.parameter = upper;
      record.end_code = 2;
      hit = record.fix_at_limit != 0;
    } else if (record.parameter < lower + tol && (force != 0 || x < 0.0)) {
      record.parameter = lower;
      record.end_code = 1;
      hit = record.fix_at_limit != 0;
    }
    if (hit != 0) {
      record.fixed = 1;
      record.changed = 1;
      return 1;
    }
    return 0;
  }
  // Reached only for curves without limits. An empty range is skipped because it gives no period
  // to wrap by.
  if (record.no_wrap == 0 && upper > lower)
    record.parameter = zrv2_wrap_into_range(record.parameter, eps_of(curve), upper, lower);
  return 0;
}

void zrv2_help_parameter_limit_step(ZRV2_row_help_parameter& record, const ZRV2_derivative_context& context,
                                    zrv2_vector& step) {
  ZRV2_geometry* const curve = record.curve;
  if (record.fixed != 0 || curve == nullptr || !column_in(record, step)) return;
  const double scale = scale_of(context);
  const double t = record.parameter;
  // The step is added in the mapped-out parameter and the result mapped back, so the distance in t
  // can differ from dt. The column finally receives target - t, scaled again.
  const double u = curve->map_parameter_out(t);
  const double dt = step[record.column] / scale;
  const double t1 = curve->map_parameter_in(u + dt);
  double upper = 0.0, lower = 0.0;
  const bool bounded = curve->limits(upper, lower);
  double target = t1;
  if (bounded && (t1 < lower || t1 > upper)) {
    // On a curve from 0 to 1 with identity maps, t = 0.9 and dt = 0.3 would reach 1.2; the target
    // becomes 0.6 and the step -0.3 times the scale.
    target = curve->map_parameter_in(u - dt);
  } else if (record.side_code != ZRV_PN_DEFAULT && curve->find_discontinuity_at(t) != 0) {
    // The absolute value makes the asked side decide the direction, whatever the sign of the step.
    target = curve->map_parameter_in(record.side_code == ZRV_PN_LOWER ? u - std::fabs(dt) : u + std::fabs(dt));
  } else if (curve->is_singular_at(t1)) {
    // The reversed step is taken only if it stays within the limits and is not singular itself;
    // otherwise the original one stands.
    const double t2 = curve->map_parameter_in(u - dt);
    if ((!bounded || (lower <= t2 && t2 <= upper)) && !curve->is_singular_at(t2)) target = t2;
  }
  step[record.column] = (target - t) * scale;
}

int zrv2_help_parameter_check_side(ZRV2_row_help_parameter& record, ZRV2_row_help_parameter* other,
                                   ZRV2_geometry* other_geometry, int first, int side, ZRV2_dimension_data* data,
                                   int mode, int* preferred) {
  ZRV2_discontinuity* const d = record.discontinuity;
  ZRV2_geometry* const curve = record.curve;
  // A record that is not held passes, while a held one without another geometry fails just below.
  if (record.placed == 0 || d == nullptr || curve == nullptr) return 1;
  if (other_geometry == nullptr) return 0;
  const int kind = other_geometry->kind();
  const int data_kind = data != nullptr ? data->kind : -1;
  // With a side asked for, the dimension is tested at that side's point P and tangent T. A kind
  // with no test here fails.
  if (side == ZRV_PN_UPPER || side == ZRV_PN_LOWER) {
    ZRV2_curve_point at;
    d->side_point(side == ZRV_PN_LOWER ? kSideBelow : kSideAbove, at, curve, 1);
    const double eps = eps_of(curve);
    const V P = at.point, T = unit_or_same(at.d1, eps);
    const double s = size_tolerance_of(curve);
    const double v = std::fabs(data != nullptr ? data->value(curve->context) : 0.0);
    if (kind == kGKindPoint) {
      const V Q = reference_point(other_geometry);
      // The point must lie square to the tangent at distance v. With P = (0, 0), T = (1, 0) and v
      // = 5, Q = (0, 5) passes, while (3, 4) has the right distance but fails on the dot product
      // of 3. COINCIDENT skips the square test.
      return (data_kind == COINCIDENT || std::fabs(dot(minus(Q, P), T)) < s) && std::fabs(length(minus(Q, P)) - v) < s;
    }
    if (kind == kGKindLine) {
      V R, dir;
      other_geometry->line_point(R, 1);
      other_geometry->line_direction(dir, 1);
      return std::fabs(cross(minus(R, P), T)) - v < s && std::fabs(cross(unit_or_same(dir, eps), T)) < eps;
    }
    if (kind == kGKindCircle || kind == kGKindFixedRadiusCircle) {
      const V C = reference_point(other_geometry);
      // The centre must lie along the normal at radius plus v: a radius of 2 and a value of 3 need
      // a distance of 5.
      return std::fabs(dot(minus(C, P), T)) < s && std::fabs(length(minus(C, P)) - (radius_of(other_geometry) + v)) < s;
    }
    if (is_curve_kind(kind) && other != nullptr) {
      ZRV2_curve_point q;
      // This evaluation may clear the other record's link if it has left its window.
      zrv2_help_parameter_evaluate(*other, q);
      return length(minus(q.point, P)) < s && std::fabs(cross(unit_or_same(q.d1, eps), T)) < eps;
    }
    return 0;
  }
  ZRV2_curve_ends ends(d, curve);
  int prefer = 0;
  // Without a side asked for, a kind that no branch below handles passes, and prefer stays 0.
  int holds = 1;
  const int half_space = data != nullptr ? data->alignment_attribute(2) : 0;
  if (kind == kGKindPoint || kind == kGKindCircle || kind == kGKindFixedRadiusCircle) {
    holds =
        ends.point_projects_inside(reference_point(other_geometry), data_kind == DISTANCE ? half_space : -1, &prefer);
  } else if (kind == kGKindLine) {
    V dir;
    other_geometry->line_direction(dir, 1);
    holds = ends.tangents_straddle(dir, angular_of(curve), &prefer);
  } else if (is_curve_kind(kind) && other != nullptr) {
    ZRV2_curve_point q;
    zrv2_help_parameter_evaluate(*other, q);
    // A TANGENT to a free record compares tangent directions; in the other cases, including a held
    // other record, that record's point is projected onto the ends.
    if (data_kind == TANGENT && other->placed == 0) {
      holds = ends.tangents_straddle(q.d1, angular_of(curve), &prefer);
    } else {
      int selector = -1;
      if (data_kind == DISTANCE) selector = first == 0 ? 0 : (half_space == ZRV_HALF_SPACE_LEFT ? 2 : 1);
      // The setting applies to this one query and is put back to 0 straight after.
      ends.use_linear_resolution = mode;
      holds = ends.point_projects_inside(q.point, selector, &prefer);
      ends.use_linear_resolution = 0;
    }
  }
  // Written only on this path. The earlier returns leave the caller's variable untouched, so it
  // needs an initial value.
  if (preferred != nullptr) *preferred = prefer;
  return holds != 0 ? 1 : 0;
}

void zrv2_help_parameter_push_across(ZRV2_row_help_parameter& record, ZRV2_row_help_parameter* other,
                                     ZRV2_geometry* other_geometry, int first, ZRV2_dimension_data* data) {
  ZRV2_discontinuity* const d = record.discontinuity;
  if (record.placed == 0 || d == nullptr || record.curve == nullptr) return;
  int prefer = 0;
  if (zrv2_help_parameter_check_side(record, other, other_geometry, first, ZRV_PN_DEFAULT, data, 0, &prefer) != 0)
    return;
  // With a limit of 2, the first two failed checks only raise the counter to 1 and 2; the third
  // one pushes and leaves it at 3.
  if (record.counter < record.attempt_limit) {
    ++record.counter;
    return;
  }
  // A nonzero side on the record decides the direction; only at 0 does the preference from the
  // check count.
  const bool up = record.side > 0 || (record.side == 0 && prefer != 0);
  const double tol = record.curve->parameter_tolerance();
  // The landing place must clear the widened window, or the corner watch would hold the record
  // again. For a corner at 1.0 with a tolerance of 0.001 it is 1.005 or 0.995.
  record.parameter = up ? d->value_above() + kPushTolerances * tol : d->value_below() - kPushTolerances * tol;
  const int side = up ? kSideAbove : kSideBelow;
  d->evaluate_limit(side);
  d->release_evaluation(d->current_side());
  // The hold ends only after the discontinuity has been switched to the new side, since releasing
  // detaches the record from it.
  zrv2_help_parameter_release_hold(record);
  record.jump_pending = 1;
  // Clearing the side makes a given direction serve for a single push.
  record.side = 0;
  ++record.counter;
}

void zrv2_help_parameter_finalise(ZRV2_row_help_parameter& record) {
  ZRV2_discontinuity* const d = record.discontinuity;
  if (record.placed == 0 || d == nullptr) return;
  // The record stays held and linked; only its parameter is brought to the edge of the window.
  record.parameter = d->current_side() == kSideAbove ? d->value_above() : d->value_below();
}

void zrv2_help_parameter_carry_out_jump(ZRV2_row_help_parameter& record) {
  ZRV2_discontinuity* const d = record.gap_discontinuity;
  // Cleared before any test, so a jump is tried once even if the parameter turns out to be at
  // neither edge.
  record.gap_discontinuity = nullptr;
  if (d == nullptr) return;
  const double tol = d->curve() != nullptr ? d->curve()->parameter_tolerance() : 0.0;
  // Across a gap from 1.0 to 1.5, a parameter at 1.0 moves to 1.5 and one at 1.5 to 1.0. The else
  // keeps the first move from being undone at once. Without a curve the tolerance is 0 and the
  // strict comparison lets nothing jump.
  if (std::fabs(record.parameter - d->value_below()) < tol) record.parameter = d->value_above();
  else if (std::fabs(record.parameter - d->value_above()) < tol) record.parameter = d->value_below();
}
