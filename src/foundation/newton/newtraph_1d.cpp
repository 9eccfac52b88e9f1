/*
 * Finds a root of a one-variable residual with Newton steps that work on one piece of the
 * parameter range at a time. solve runs iterate, then bracketed_fallback on the samples iterate
 * left behind, and depending on the mode marches away from the start value to find another root. A
 * pass of iterate goes through compute_step, clip_step_to_samples, line_search and
 * update_after_step in that order, which hand x_, f_, df_, step_ and pending_ to one another as
 * members. lower_ and upper_ must describe the current piece before a step is computed, so
 * setup_bounds comes first. A code other than ZRV2_NR_ITERATING after a step ends the loop.
 */
#include "foundation/newton/newtraph_1d.h"

#include <cfloat>
#include <cmath>

#include "debug/solve_statistics.h"
#include "foundation/newton/bound.h"
#include "foundation/newton/bound_actions_1d.h"
#include "foundation/newton/bound_handler.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "resolve/wrap_into_range.h"

namespace {

constexpr double kProbeStep = 1e-4;  // the march step and the second-derivative probe of the root march
constexpr double kSameRoot = 1e-20;  // a chosen root this close to the second one is the second one

}  // namespace

// Returning 0 makes setup_bounds use its own wide default limits. The pointer is cleared as well,
// so the caller holds no stale handler.
int ZRV2_SI_newtraph_1D::bound_handler(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = nullptr;
  return 0;
}

// A null problem is tolerated here because solve rejects it before using it; calling iterate or
// setup_bounds directly needs a real one.
ZRV2_newtraph_1D::ZRV2_newtraph_1D(ZRV2_SI_newtraph_1D* problem) : problem_(problem) {
  status_.geometry1 = problem != nullptr ? problem->geometry() : nullptr;
  status_.curve_count = 1;
  status_.code = ZRV2_NR_STARTED;
  status_.flag = 1;
}

ZRV2_newtraph_1D::~ZRV2_newtraph_1D() { delete default_limits_; }

// Infinite and NaN arguments count as not evaluable, so an overflowed step takes the same failure
// path as a point the problem refuses.
int ZRV2_newtraph_1D::evaluate(double& f, double& df, double x) {
  if (!std::isfinite(x)) return 0;
  return problem_->evaluate(f, df, x);
}

double ZRV2_newtraph_1D::parameter_tolerance(double eps) const {
  ZRV2_geometry* g = problem_->geometry();
  return g != nullptr ? g->parameter_tolerance() : eps;
}

void ZRV2_newtraph_1D::clear_samples() {
  have_negative_ = have_positive_ = 0;
  best_negative_[0] = best_negative_[1] = 0.0;
  best_positive_[0] = best_positive_[1] = 0.0;
}

// ---- Bounds ----

int ZRV2_newtraph_1D::setup_bounds(ZRV2_manager_globals* context) {
  ZRV2_SI_bound_handler* handler = nullptr;
  if (problem_->bound_handler(&handler) == 0 || handler == nullptr) {
    // Made once and kept for later solves, because the limits are constants.
    if (default_limits_ == nullptr) default_limits_ = new ZRV2_function_limits(kDefaultUpper, kDefaultLower);
    handler = default_limits_;
  }
  handler_ = handler;
  // x_ must be set before this call: upper_ and lower_ are filled for the piece that belongs to
  // it.
  if (handler_->clamp(upper_, lower_, x_, context, 1) == 0) return 0;
  pending_ = nullptr;
  return handler_->reset();
}

// ---- Iteration ----

int ZRV2_newtraph_1D::iterate(double& out, double x, ZRV2_manager_globals* context) {
  context_ = context;
  const double res = context->angular_resolution;
  const double eps = context->relative_tolerance;
  ZRV2_geometry* geometry = problem_->geometry();
  x_ = geometry != nullptr ? geometry->normalise_parameter(x) : x;
  if (!std::isfinite(x_) || setup_bounds(context) == 0) {
    status_.set_code(ZRV2_NR_NO_BOUNDS);
    status_.set_parameters(x_, 0.0);
    return 0;
  }
  // A start standing on a bound that is itself an answer is returned before any Newton step is
  // taken.
  if (check_discontinuity_root(x_, out, res, eps) != 0) {
    status_.set_parameters(x_, 0.0);
    return 1;
  }
  status_.set_code(ZRV2_NR_STARTED);
  const double x0 = x_;
  out = x0;
  sample_sign_changes(context);
  // Samples from an earlier run must not reach bracketed_fallback as if they belonged to this one.
  clear_samples();
  if (evaluate(f_, df_, x_) == 0) {
    status_.set_code(ZRV2_NR_FAILED);
    status_.set_parameters(x_, 0.0);
    return 0;
  }
  context->add_statistic(ZRV2_solve_statistics::nr1_calls, 1.0);
  const int nd = geometry != nullptr ? geometry->discontinuity_count() : 0;
  // Tested now because the loop overwrites f_. If Newton fails, an acceptable start is returned in
  // preference to the last iterate.
  const int start_acceptable = problem_->is_acceptable(f_);
  status_.set_code(ZRV2_NR_ITERATING);
  int count = kIterations;
  int i = 0;
  while (i < count) {
    if (problem_->is_converged(f_) != 0) {
      status_.set_code(ZRV2_NR_CONVERGED);
      break;
    }
    // Keeps the sample closest to zero for either sign. Residuals -3, -0.5 and 2 leave the pair
    // -0.5 and 2, from which bracketed_fallback starts if the loop fails.
    if (f_ < 0.0) {
      if (have_negative_ == 0 || std::fabs(f_) < std::fabs(best_negative_[1])) {
        have_negative_ = 1;
        best_negative_[0] = x_;
        best_negative_[1] = f_;
      }
    } else if (f_ > 0.0) {
      if (have_positive_ == 0 || std::fabs(f_) < std::fabs(best_positive_[1])) {
        have_positive_ = 1;
        best_positive_[0] = x_;
        best_positive_[1] = f_;
      }
    }
    if (compute_step(i, res, eps) == 0) break;
    // A step aimed at a bound renews the budget of 40 passes, until the limit has reached nd + 40.
    // With nd = 2, bounds met at i = 1 and i = 3 raise the limit to 41 and then 43, after which it
    // stays fixed and the loop must end.
    if (pending_ != nullptr && count < nd + kIterations) count = i + kIterations;
    clip_step_to_samples();
    if (line_search(eps) == 0 || update_after_step(context) == 0) break;
    ++i;
  }
  context->add_statistic(ZRV2_solve_statistics::nr1_tot_loops, i);
  context->raise_statistic(ZRV2_solve_statistics::worst_nr1_steps, i);

  // The order of these tests is the order of preference: converged, on a discontinuity, acceptable
  // start, acceptable last iterate. The limit codes come after them, so a solve stopped at a limit
  // can still succeed with an acceptable residual.
  const int code = status_.code;
  if (code == ZRV2_NR_CONVERGED) {
    if (problem_->polish_allowed() != 0 && geometry != nullptr && geometry->kind() >= 4 && geometry->kind() <= 6)
      polish_root();
    out = x_;
    status_.set_parameters(x_, 0.0);
    return 1;
  }
  if (code == ZRV2_NR_AT_DISCONTINUITY) {
    out = x_;
    status_.set_parameters(x_, 0.0);
    return 1;
  }
  if (start_acceptable != 0) {
    out = x0;
    status_.set_code(ZRV2_NR_START_ACCEPTABLE);
    status_.set_parameters(x0, 0.0);
    return 1;
  }
  if (problem_->is_acceptable(f_) != 0) {
    out = x_;
    status_.set_code(ZRV2_NR_FINAL_ACCEPTABLE);
    status_.set_parameters(x_, 0.0);
    return 1;
  }
  if (code == ZRV2_NR_LOWER_1 || code == ZRV2_NR_UPPER_1) {
    record_limit_parameter();
    return 0;
  }
  // A break leaves i below count, so equality means the budget ran out and not that a step failed.
  if (i == count) status_.set_code(ZRV2_NR_ITERATION_LIMIT);
  status_.set_parameters(x_, 0.0);
  return 0;
}

// Decides whether df_ can be trusted, replaces it if not, then either takes the plain Newton step
// or lets the bound in the way choose the step. Returns 0 when the loop should stop.
int ZRV2_newtraph_1D::compute_step(int i, double res, double eps) {
  // Flat means |df| <= |f| * eps, where the Newton step would be at least 1 / eps long. The
  // problem may replace this threshold.
  double t = std::fabs(f_) * eps;
  problem_->flat_threshold(t, res, eps);
  flat_ = t >= std::fabs(df_) ? 1 : 0;
  const double tolp = parameter_tolerance(eps);
  bool near_lo = lower_->value_above() + tolp > x_;
  bool near_hi = x_ > upper_->value_below() - tolp;
  bool at_bound = false;
  // Applies to the first pass alone: a start at the end of a non-periodic range, in a piece at
  // least one tolerance long.
  if (i == 0 && (near_lo || near_hi)) {
    double hi = 0.0, lo = 0.0;
    const int periodic = handler_->range(hi, lo);
    const double span = std::fabs(upper_->value_below() - lower_->value_above());
    if (periodic == 0 && span >= tolp) {
      at_bound = true;
      // The ratio is the length of the Newton step. In a piece of length 2, f = 1 and df = 0.01
      // give 100, more than 10 * 2, so the derivative is treated as flat.
      const double ratio = std::fabs(df_) <= eps ? DBL_MAX : std::fabs(f_) / std::fabs(df_);
      if (ratio > 10.0 * span) flat_ = 1;
    }
  }
  // A second look one tolerance away, on the upper side when the lower bound is too close. Half
  // the change of the derivative joins the threshold: df = 1e-6 against 5e-6 there adds 2e-6 and
  // makes the point flat. A failed probe leaves the decision as it was.
  if (flat_ == 0) {
    const double xt = lower_->value_above() > x_ - tolp ? x_ + tolp : x_ - tolp;
    double f2 = 0.0, df2 = 0.0;
    if (evaluate(f2, df2, xt) != 0) {
      t += 0.5 * std::fabs(df2 - df_);
      flat_ = t >= std::fabs(df_) ? 1 : 0;
    }
  }
  if (flat_ != 0) {
    // status_ still says ITERATING here; iterate then repeats the acceptance test and sets the
    // final code.
    if (problem_->is_acceptable(f_) != 0) return 0;  // the flat point is good enough
    if (!at_bound) {
      df_ = substitute_derivative(h_, res, eps);
      // Successive flat passes reach further: with the default values the substitute steps are
      // 0.001, 0.01, 0.1 and so on, until a trusted derivative or a bound resets the length.
      h_ *= growth_;
    } else {
      h_ = h_reset_;
    }
  } else {
    h_ = h_reset_;
  }
  // A flat start at a bound keeps near_lo and near_hi from the test above, so the step goes to
  // that bound's action.
  if (!(flat_ != 0 && at_bound)) {
    // The Newton target in scaled form: no division by a small derivative.
    const double adf = std::fabs(df_);
    // m is the Newton target times |df|. For x = 2, f = 1, df = -0.5 it is 0.5 * 2 + 1 = 2, which
    // stands for the target 4; an upper bound at 3 gives 1.5, so near_hi is set. With df = 0 the
    // sign of f alone selects the bound.
    const double s = df_ < 0.0 ? -1.0 : 1.0;
    const double m = adf * x_ - s * f_;
    near_lo = lower_->value_above() * adf >= m;
    near_hi = m >= upper_->value_below() * adf;
  }
  if (near_lo || near_hi) {
    ZRV2_bound* target = near_lo ? lower_ : upper_;
    ZRV2_step_action action(this);
    step_ = action.apply(*target, res, eps);
    // Remembered so that update_after_step can run the matching update once line_search has
    // accepted the step.
    pending_ = target;
  } else {
    step_ = -f_ / df_;
    double m = 0.0;
    // Shortens the step but keeps its direction: a step of -3 with a limit of 0.5 becomes -0.5.
    // Steps chosen by a bound action are not limited here.
    if (problem_->max_step(m) != 0 && std::fabs(step_) > m) step_ = std::copysign(m, step_);
  }
  if (pending_ != nullptr) h_ = h_reset_;
  return status_.code == ZRV2_NR_ITERATING ? 1 : 0;
}

// Tries the step with up to 19 halvings, then cuts it by ten down to a smallest length. x_ and f_
// change on acceptance, while trials write straight into df_, so after a failure df_ need not
// belong to x_. A flat point accepts a step without a decrease of |f|, because its aim is to leave
// the flat spot.
int ZRV2_newtraph_1D::line_search(double eps) {
  ZRV2_geometry* geometry = problem_->geometry();
  const double f0 = std::fabs(f_);
  double ft = 0.0;
  for (int k = 0; k < 19; ++k) {
    const double xt = geometry != nullptr ? geometry->normalise_parameter(x_ + step_) : x_ + step_;
    if (evaluate(ft, df_, xt) != 0 && (std::fabs(step_) < eps || std::fabs(ft) < f0 || flat_ != 0)) {
      f_ = ft;
      x_ += step_;
      return 1;
    }
    step_ *= 0.5;
  }
  const double min_step = std::fmax(eps, std::fabs(x_) * eps);
  bool last = false;
  for (;;) {
    // An infinite or NaN step would stay so under scaling and never fall below min_step, so the
    // loop would not end.
    if (!std::isfinite(step_)) {
      status_.set_code(ZRV2_NR_FAILED);
      return 0;
    }
    const double xt = x_ + step_;
    // A trial inside a gap of the parameter range counts as failed without evaluating.
    const bool in_gap = geometry != nullptr && geometry->parameter_piece(xt) < 0;
    const int ok = in_gap ? 0 : evaluate(ft, df_, xt);
    if (ok != 0 && (std::fabs(ft) < f0 || flat_ != 0)) {
      f_ = ft;
      x_ += step_;
      return 1;
    }
    // The smallest step has now had its one trial; the code tells a point that could not be
    // evaluated from one that brought no decrease.
    if (last) {
      status_.set_code(ok != 0 ? ZRV2_NR_NO_DECREASE : ZRV2_NR_FAILED);
      return 0;
    }
    step_ *= 0.1;
    if (std::fabs(step_) < min_step) {
      step_ = std::copysign(min_step, step_);
      last = true;
    }
  }
}

// Lets the bound the step aimed at settle the new position. x_ may differ from the point
// line_search evaluated, so f_, df_ and the sign changes are taken afresh.
int ZRV2_newtraph_1D::update_after_step(ZRV2_manager_globals* context) {
  if (pending_ != nullptr) {
    const ZRV2_bound* old_lower = lower_;
    const ZRV2_bound* old_upper = upper_;
    ZRV2_bound_update action(this);
    x_ = action.apply(*pending_, context->angular_resolution, context->relative_tolerance);
    pending_ = nullptr;
    if (status_.code == ZRV2_NR_ITERATING) {
      evaluate(f_, df_, x_);
      sample_sign_changes(context);
    }
    // A sign change between samples from different pieces may be a jump and not a root, so the
    // bracket starts again in the new piece.
    if (lower_ != old_lower || upper_ != old_upper) clear_samples();
  }
  return status_.code == ZRV2_NR_ITERATING ? 1 : 0;
}

// Keeps a step from passing the sign change found on its side. With x = 1, a step of -0.8 and a
// sign change at 0.6, the step becomes -0.4.
void ZRV2_newtraph_1D::clip_step_to_samples() {
  if (status_.mode != 2 || problem_->samples_sign_changes() == 0) return;
  if (found_below_ != 0 && sign_below_ > x_ + step_) step_ = sign_below_ - x_;
  else if (found_above_ != 0 && sign_above_ < x_ + step_) step_ = sign_above_ - x_;
}

// ---- Sign changes and march steps ----

void ZRV2_newtraph_1D::sample_sign_changes(ZRV2_manager_globals* context) {
  // The flags are cleared before the early returns, so clip_step_to_samples cannot use results
  // from another position.
  sign_below_ = sign_above_ = x_;
  found_below_ = found_above_ = 0;
  if (status_.mode != 2 || problem_->samples_sign_changes() == 0) return;
  double f0 = 0.0, df0 = 0.0;
  if (evaluate(f0, df0, x_) == 0) return;
  const double d = initial_march_step(x_, kQuadraticRootStep, context);
  if (d == 0.0) return;
  found_above_ = march_to_sign_change(sign_above_, f0, d, context);
  found_below_ = march_to_sign_change(sign_below_, f0, -d, context);
}

// Walks from t in steps growing by half until f changes sign, for at most 30 steps or to the end
// of the piece. On success t is the first sample past the change, not the crossing itself. A
// residual of exactly zero stops the walk but does not count as a change.
int ZRV2_newtraph_1D::march_to_sign_change(double& t, double f0, double step, ZRV2_manager_globals* context) {
  double tc = t;
  ZRV2_bound* upper = nullptr;
  ZRV2_bound* lower = nullptr;
  handler_->clamp(upper, lower, tc, context, 0);
  // If clamp moved tc, the bounds are carried back by the same amount. With t = 7 and tc = 1, a
  // piece from 0 to 2 becomes 6 to 8.
  const double shift = t - tc;
  const double lo = lower->value_above() + shift;
  const double hi = upper->value_below() + shift;
  double f = f0;
  for (int n = 0; f * f0 > 0.0 && n < 30; ++n) {
    t += step;
    step *= 1.5;
    t = std::fmin(std::fmax(t, lo), hi);
    double df = 0.0;
    if (evaluate(f, df, t) == 0) {
      t = tc;
      return 0;
    }
    if (t <= lo || t >= hi) break;
  }
  return f * f0 < 0.0 ? 1 : 0;
}

// Returns a length without direction: a tenth of the estimated step, or a hundredth of the Newton
// step when there is no estimate, or the fixed probe step when the slope is too small. 0 means
// there is nothing to march with.
double ZRV2_newtraph_1D::initial_march_step(double x, Estimate which, ZRV2_manager_globals* context) {
  double v = 0.0;
  double d = 0.0;
  if (second_derivative(x, which, v, context) != 0) {
    d = 0.1 * v;
  } else {
    double f = 0.0, df = 0.0;
    if (evaluate(f, df, x) == 0) return 0.0;
    d = std::fabs(df) > context->relative_tolerance ? 0.01 * f / df : kProbeStep;
  }
  return std::fabs(d);
}

// Despite its name, value receives a step derived from the second derivative. Fails when there is
// no room for the probe on either side, when f is nearly straight, or when the parabola has no
// real root.
int ZRV2_newtraph_1D::second_derivative(double x, Estimate which, double& value, ZRV2_manager_globals* context) {
  const double eps = context->relative_tolerance;
  double f = 0.0, df = 0.0;
  if (evaluate(f, df, x) == 0) return 0;
  double xc = x;
  ZRV2_bound* upper = nullptr;
  ZRV2_bound* lower = nullptr;
  double hi = 0.0, lo = 0.0;
  if (handler_->clamp(upper, lower, xc, context, 0) != 0) {
    hi = upper->value_below();
    lo = lower->value_above();
  } else {
    handler_->range(hi, lo);
  }
  double sg = 0.0;
  if (hi > x + kProbeStep) sg = 1.0;
  else if (lo < x - kProbeStep) sg = -1.0;
  else return 0;
  const double h = sg * kProbeStep;
  double fh = 0.0, dfh = 0.0;
  if (evaluate(fh, dfh, x + h) == 0) return 0;
  // Taylor expansion solved for the second derivative. For f = x * x at x = 1 the bracket is h *
  // h, which gives 2.
  const double f2 = 2.0 * (fh - f - h * df) / (h * h);
  if (!(std::fabs(f2) > eps)) return 0;
  // Half the distance to the parabola's extremum, unsigned by direction: a slope of 2 and second
  // derivative of 2 give 0.5.
  if (which == kVertexStep) {
    value = df / (2.0 * f2);
    return 1;
  }
  if (df * df < 2.0 * f2 * f) return 0;
  // Step to a root of the local parabola. With f = 3, df = 4 and f2 = 2, the root term is 2 and
  // the step is (2 - 4) / 2 = -1.
  value = (std::sqrt(df * df - 2.0 * f2 * f) - df) / f2;
  return 1;
}

// Returns a made-up slope whose Newton step -f / slope has the wanted length and direction. With f
// = 0.5 and a wanted step of 0.1 the slope is -5. An end of the piece that is a root attracts the
// step; otherwise it goes to the side with the smaller |f|.
double ZRV2_newtraph_1D::substitute_derivative(double h, double res, double eps) {
  const double tolp = handler_->tolerance(eps);
  double hi = 0.0, lo = 0.0;
  const int periodic = handler_->range(hi, lo);
  const bool near_lo = lower_->value_above() + tolp > x_;
  const bool near_hi = x_ > upper_->value_below() - tolp;
  ZRV2_bound* a = near_lo ? lower_ : upper_;
  ZRV2_bound* b = near_hi ? upper_ : lower_;
  const double ah = std::fabs(h);
  // A corner is judged by the problem's feasibility test, any other bound by the residual at its
  // inner side.
  auto is_root = [&](ZRV2_bound* bound, double at) {
    ZRV2_discontinuity* d = bound->as_discontinuity();
    if (d != nullptr && d->kind(res, eps) == ZRV2_DISCON_CORNER) return problem_->bound_feasible(d, 0, 0) != 0;
    double fa = 0.0, dfa = 0.0;
    return evaluate(fa, dfa, at) != 0 && problem_->is_converged(fa) != 0;
  };
  if (!near_lo && !near_hi) {
    const bool root_a = is_root(a, a->value_below());
    const bool root_b = is_root(b, b->value_above());
    if (root_a && !root_b) return f_ / (x_ - (x_ + ah));
    if (root_a && root_b) {
      // Both ends are roots, so the nearer one wins; a tie goes to the upper end.
      const bool toward_a = !(std::fabs(a->value_below() - x_) > std::fabs(b->value_above() - x_));
      return f_ / (x_ - (x_ + (toward_a ? ah : -ah)));
    }
    if (root_b) return f_ / (x_ - (x_ - ah));
  }
  double t1 = b->value_below() - tolp;
  double t2 = a->value_above() + tolp;
  if (periodic != 0 && hi > lo) {
    const double e = zrv2_relative_tolerance(context_);
    t1 = zrv2_wrap_into_range(t1, e, hi, lo);
    t2 = zrv2_wrap_into_range(t2, e, hi, lo);
  } else {
    t1 = std::fmax(t1, lo);
    t2 = std::fmin(t2, hi);
  }
  double f1 = 0.0, f2 = 0.0, dfx = 0.0;
  // A side that cannot be evaluated gets the largest residual and loses to one that can.
  if (evaluate(f1, dfx, t1) == 0) f1 = HUGE_VAL;
  if (evaluate(f2, dfx, t2) == 0) f2 = HUGE_VAL;
  const double s = std::fabs(f2) > std::fabs(f1) ? -1.0 : 1.0;
  const double base = near_lo ? lower_->value_below() : (near_hi ? upper_->value_above() : x_);
  const double d = x_ - (base + s * ah);
  if (std::fabs(d) < eps) return 0.0;  // step 6 of the step computation then aims at a bound
  return f_ / d;
}

// ---- Fallbacks and second roots ----

int ZRV2_newtraph_1D::bracketed_fallback(double& out, ZRV2_manager_globals* context) {
  if (context == nullptr || problem_ == nullptr || have_negative_ == 0 || have_positive_ == 0) return 0;
  const double a = best_negative_[0];
  const double b = best_positive_[0];
  double t = 0.5 * (a + b);
  double d = std::fabs(b - a);
  double dold = d;
  double f = 0.0, df = 0.0;
  if (evaluate(f, df, t) == 0) return 0;
  for (int k = 0; k < 20; ++k) {
    // Bisect when Newton would leave the bracket, would not halve the step, or has no slope.
    if (df == 0.0 || ((t - b) * df - f) * ((t - a) * df - f) > 0.0 || std::fabs(2.0 * f) > std::fabs(dold * df)) {
      dold = d;
      d = 0.5 * (b - a);
      t = a + d;
    } else {
      dold = d;
      d = f / df;
      t -= d;
    }
    if (evaluate(f, df, t) == 0) return 0;
    if (problem_->is_converged(f) != 0) break;
  }
  // The point reached is just a better start value; iterate still decides convergence and sets the
  // status.
  return iterate(out, t, context);
}

// On a periodic range the distance is the shorter way round, and the root returned is the wrapped
// value. With range 0 to 6, x = 0.5 and r = 5.5, the way forward is 5 and the distance 1. A tie
// selects r2.
double ZRV2_newtraph_1D::choose_nearer_root(double x, double r1, double r2, double eps) {
  double hi = 0.0, lo = 0.0;
  const int periodic = handler_->range(hi, lo);
  if (periodic == 0 || !(hi > lo)) return std::fabs(r2 - x) > std::fabs(r1 - x) ? r1 : r2;
  const double period = hi - lo;
  x = zrv2_wrap_into_range(x, eps, hi, lo);
  r1 = zrv2_wrap_into_range(r1, eps, hi, lo);
  r2 = zrv2_wrap_into_range(r2, eps, hi, lo);
  auto distance = [&](double r) {
    double forward = std::fmod(r - x, period);
    if (forward < 0.0) forward += period;
    return std::fmin(forward, period - forward);
  };
  return distance(r2) > distance(r1) ? r1 : r2;
}

// With dir 1 marches towards growing |f| until it starts to fall; with dir 0 marches towards
// falling |f| until it starts to grow. Returns 1 with a start value for Newton, 2 when out is
// itself a corner root, 0 when nothing was found.
int ZRV2_newtraph_1D::search_root_side(double& out, double x, ZRV2_manager_globals* context, int dir) {
  const double res = context->angular_resolution;
  const double eps = context->relative_tolerance;
  out = x;
  double xs = x;
  if (handler_->clamp(upper_, lower_, xs, context, 1) == 0) return 0;
  const double tolp = handler_->tolerance(eps);
  double f0 = 0.0, df0 = 0.0;
  if (evaluate(f0, df0, xs) == 0) return 0;
  const double d = initial_march_step(xs, kVertexStep, context);
  // The product f * df tells which way |f| grows. With f = 2 and df = -1 it grows towards smaller
  // x, so dir 1 takes -d.
  double step = ((f0 * df0 < 0.0 && dir == 1) || (f0 * df0 > 0.0 && dir == 0)) ? -d : d;
  const double first = step;
  double t = xs;
  double prev = xs;
  for (int k = 0; k < 50; ++k) {
    if (k > 0 && (prev - xs) * (t - xs) < 0.0) return 0;  // crossed back over the start
    double previous_f = f0;
    if (t < lower_->value_above() + tolp) {
      ZRV2_discontinuity* corner = lower_->as_discontinuity();
      if (corner != nullptr && corner->kind(res, eps) == ZRV2_DISCON_CORNER &&
          check_discontinuity_root(t, out, res, eps) != 0)
        return 2;
      if (handler_->next_bound_below(upper_, lower_, lower_, 1) == 0) return 0;
      // Starting five tolerances inside the next piece keeps the next pass from taking this point
      // for the bound just crossed.
      t = upper_->value_below() - 5.0 * tolp;
      if (evaluate(f0, df0, t) == 0) return 0;
      step = first;
    } else if (t > upper_->value_below() - tolp) {
      ZRV2_discontinuity* corner = upper_->as_discontinuity();
      if (corner != nullptr && corner->kind(res, eps) == ZRV2_DISCON_CORNER &&
          check_discontinuity_root(t, out, res, eps) != 0)
        return 2;
      if (handler_->next_bound_above(upper_, lower_, upper_, 1) == 0) return 0;
      t = lower_->value_above() + 5.0 * tolp;
      if (evaluate(f0, df0, t) == 0) return 0;
      step = first;
    } else {
      double f = 0.0, df = 0.0;
      if (evaluate(f, df, t) == 0) return 0;
      // Compares the residual predicted for the step just taken with the actual one. A prediction
      // of 1.05 against 1.0 is off by 0.05, so the step grows by half; from 0.1 upwards it is
      // halved.
      const double rel = std::fabs(f0 + step * df0 - f) / (std::fabs(f) + eps);  // linear model quality
      f0 = f;
      df0 = df;
      step *= rel < 0.1 ? 1.5 : 0.5;
    }
    // Stops over the hump or past the minimum, according to dir, or when the residual changes sign
    // or comes close to zero. previous_f may stem from the piece before a crossing, so a jump
    // through zero counts too.
    if ((dir == 1 && f0 * df0 * step < -eps) || (dir == 0 && f0 * df0 * step > eps) || previous_f * f0 < eps) {
      out = t;
      return 1;
    }
    prev = t;
    t += step;
  }
  return 0;
}

int ZRV2_newtraph_1D::solve(double& out, double x, int force_both, ZRV2_manager_globals* context, int mode) {
  if (problem_ == nullptr || context == nullptr || !std::isfinite(x)) {
    status_.set_code(ZRV2_NR_NO_BOUNDS);
    status_.set_parameters(x, 0.0);
    out = x;
    return 0;
  }
  if (force_both != 0) mode = 2;
  status_.mode = mode;
  problem_->begin_phase(0);
  double r1 = x;
  int ok1 = iterate(r1, x, context);
  if (ok1 == 0) ok1 = bracketed_fallback(r1, context);
  if (mode == 0 || (mode == 1 && ok1 != 0)) {
    out = r1;
    return ok1;
  }
  // The status of the first root, for when that root is the answer.
  const ZRV2_bound_status first = status_;
  // The search and the second iterate write to the same status_, so it has to be copied before
  // they run.
  problem_->begin_phase(1);
  double r2 = x;
  const int k = search_root_side(r2, x, context, 1);
  const ZRV2_bound_status after_search = status_;
  // A result of 2 needs no iteration, since check_discontinuity_root has already set the status
  // and the root.
  if (k == 2 || (k == 1 && iterate(r2, r2, context) != 0)) {
    if (mode == 1) {
      out = r2;
      problem_->end_phase(1);
      return 1;
    }
    if (ok1 != 0) {
      const double v = choose_nearer_root(x, r1, r2, context->relative_tolerance);
      out = v;
      if (std::fabs(v - r2) < kSameRoot) problem_->end_phase(1);
      else status_ = first;  // the status describes the root returned
    } else {
      out = r2;
      problem_->end_phase(1);
    }
    return 1;
  }
  if (mode == 2) {
    out = r1;
    status_ = first;
    return ok1;
  }
  // Reached when the first solve and the second both failed. Phase 2 goes down to a minimum of
  // |f|, climbs out of it, and tries Newton once more from there.
  status_ = after_search;
  problem_->begin_phase(2);
  double r3 = x;
  int k2 = search_root_side(r3, x, context, 0);
  if (k2 != 0) k2 = search_root_side(r3, r3, context, 1);
  const ZRV2_bound_status before_last = status_;
  double r4 = r3;
  if (k2 != 0 && iterate(r4, r3, context) != 0) {
    out = r4;
    problem_->end_phase(2);
    return 1;
  }
  status_ = before_last;
  out = r1;
  return 0;
}

// ---- Discontinuity roots, limit parameters and polishing ----

int ZRV2_newtraph_1D::check_discontinuity_root(double x, double& out, double res, double eps) {
  ZRV2_check_discontinuity action(problem_);
  const double tolp = handler_->tolerance(eps);
  ZRV2_bound* bound = nullptr;
  if (lower_->value_above() + tolp > x) {
    bound = lower_;
    lower_->accept(action, res, eps);
  } else if (x > upper_->value_below() - tolp) {
    bound = upper_;
    upper_->accept(action, res, eps);
  }
  if (action.found == 0) return 0;
  // The root is reported from the side facing the current piece, as the two sides of a bound can
  // differ.
  out = bound == lower_ ? lower_->value_above() : upper_->value_below();
  status_.set_code_state(ZRV2_NR_AT_DISCONTINUITY, 0);
  status_.set_bound1(action.discontinuity);
  return 1;
}

void ZRV2_newtraph_1D::record_limit_parameter() {
  ZRV2_bound* bound = status_.code == ZRV2_NR_LOWER_1 ? lower_ : upper_;
  // The iterate stands on the limit; value bounds leave this reading, curve bounds give their own.
  status_.parameter1 = x_;
  // The action writes through this pointer, so parameter1 must hold its default before accept is
  // called.
  ZRV2_find_limit_parameter action(&status_.parameter1, status_.code);
  const double res = zrv2_angular_resolution(context_);
  const double eps = zrv2_relative_tolerance(context_);
  bound->accept(action, res, eps);
  status_.parameter2 = 0.0;
}
