/*
 * Solves F(u, v) = G(u, v) = 0 by damped Newton steps that stop at the bounds of the current u and
 * v segments. solve() sets up the bounds, evaluates the start pair and looks for a root on a
 * nearby discontinuity, then repeats compute_step, line_search and update_after_step until one of
 * them ends the loop or the iterations run out. These share u_, v_, du_, dv_, record_ and the
 * pending bound pointers, so record_ has to describe the current pair whenever a new step begins.
 * A singular Jacobian is handled by moving one parameter toward an end of its segment.
 */
#include "foundation/newton/newtraph_2d.h"

#include <cmath>

#include "debug/solve_statistics.h"
#include "foundation/newton/bound.h"
#include "foundation/newton/bound_actions_2d.h"
#include "foundation/newton/bound_handler.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"

// Answering 0 with a null handler makes setup_bounds fall back on its own limits of -1e10 to 1e10.
int ZRV2_SI_newtraph_2D::bound_handler_u(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = nullptr;
  return 0;
}

int ZRV2_SI_newtraph_2D::bound_handler_v(ZRV2_SI_bound_handler** handler) {
  if (handler != nullptr) *handler = nullptr;
  return 0;
}

// A null problem is accepted here; solve() turns it down before setup_bounds or evaluate would
// dereference it.
ZRV2_newtraph_2D::ZRV2_newtraph_2D(ZRV2_SI_newtraph_2D* problem) : problem_(problem) {
  status_.geometry1 = problem != nullptr ? problem->geometry_u() : nullptr;
  status_.geometry2 = problem != nullptr ? problem->geometry_v() : nullptr;
  status_.curve_count = 2;
  status_.code = ZRV2_NR_STARTED;
  status_.flag = 1;
}

// Only the default limits made in setup_bounds are deleted; handlers supplied by the problem are
// left alone.
ZRV2_newtraph_2D::~ZRV2_newtraph_2D() {
  delete default_u_;
  delete default_v_;
}

// Returns 0 for a NaN or infinite parameter without calling the problem, and the record then keeps
// its old contents.
int ZRV2_newtraph_2D::evaluate(ZRV2_nr2_eval& record, double u, double v) {
  if (!std::isfinite(u) || !std::isfinite(v)) return 0;
  return problem_->evaluate(record, u, v);
}

int ZRV2_newtraph_2D::setup_bounds(ZRV2_manager_globals* context) {
  ZRV2_SI_bound_handler* hu = nullptr;
  if (problem_->bound_handler_u(&hu) == 0 || hu == nullptr) {
    // Created once and kept for later calls, since the destructor deletes a single object per
    // parameter.
    if (default_u_ == nullptr) default_u_ = new ZRV2_function_limits(kDefaultUpper, kDefaultLower);
    hu = default_u_;
  }
  ZRV2_SI_bound_handler* hv = nullptr;
  if (problem_->bound_handler_v(&hv) == 0 || hv == nullptr) {
    if (default_v_ == nullptr) default_v_ = new ZRV2_function_limits(kDefaultUpper, kDefaultLower);
    hv = default_v_;
  }
  handler_u_ = hu;
  handler_v_ = hv;
  const int inside_u = handler_u_->clamp(u_upper_, u_lower_, u_, context, 1);
  // compute_step reads a non-null pending pointer as a bound that was met, so both must be null
  // before the first step.
  pending_u_ = nullptr;
  const int inside_v = handler_v_->clamp(v_upper_, v_lower_, v_, context, 1);
  pending_v_ = nullptr;
  if (inside_u == 0 || inside_v == 0) return 0;
  // Both resets run before either answer is tested, so a failure for u does not leave v's handler
  // without its reset.
  const int reset_u = handler_u_->reset();
  const int reset_v = handler_v_->reset();
  return (reset_u != 0 && reset_v != 0) ? 1 : 0;
}

// Results are tried in a fixed order: a root on a discontinuity, a converged pair, the start pair
// if it was acceptable, then the last pair if that is acceptable. Both outputs are written on each
// path, including failures, where they hold the start pair or the last one reached.
int ZRV2_newtraph_2D::solve(double& uo, double& vo, double u, double v, ZRV2_manager_globals* context) {
  uo = u;
  vo = v;
  if (problem_ == nullptr || context == nullptr || !std::isfinite(u) || !std::isfinite(v)) {
    status_.set_code(ZRV2_NR_NO_BOUNDS);
    status_.set_parameters(u, v);
    return 0;
  }
  context_ = context;
  const double res = context->angular_resolution;
  const double eps = context->relative_tolerance;
  ZRV2_geometry* gu = problem_->geometry_u();
  ZRV2_geometry* gv = problem_->geometry_v();
  u_ = gu != nullptr ? gu->normalise_parameter(u) : u;
  v_ = gv != nullptr ? gv->normalise_parameter(v) : v;
  const double u_start = u_;
  const double v_start = v_;
  if (setup_bounds(context) == 0) {
    status_.set_code(ZRV2_NR_NO_BOUNDS);
    status_.set_parameters(u_, v_);
    return 0;
  }
  status_.set_code(ZRV2_NR_STARTED);
  uo = u_;
  vo = v_;
  if (evaluate(record_, u_, v_) == 0) {
    status_.set_code(ZRV2_NR_FAILED);
    status_.set_parameters(u_, v_);
    return 0;
  }
  status_.set_code(ZRV2_NR_ITERATING);
  // Asked now because record_ is overwritten by the first accepted step, while the answer is
  // needed only after the loop.
  const int start_acceptable = problem_->is_acceptable(record_.F, record_.G);
  if (check_discontinuity_roots(u_, v_, uo, vo, context) != 0) {
    status_.set_parameters(uo, vo);  // the root returned, with the problem's adjustment
    return 1;
  }
  context->add_statistic(ZRV2_solve_statistics::nr2_calls, 1.0);
  int i = 0;
  for (; i < kIterations; ++i) {
    // The test comes before the step, so a start pair that already converges is returned with i =
    // 0. After the fortieth step the loop ends without another convergence test, and the pair is
    // judged by the acceptability checks below.
    if (problem_->is_converged(record_.F, record_.G) != 0) {
      uo = u_;
      vo = v_;
      status_.set_code(ZRV2_NR_CONVERGED);
      status_.set_parameters(u_, v_);
      context->add_statistic(ZRV2_solve_statistics::nr2_tot_loops, i);
      context->raise_statistic(ZRV2_solve_statistics::worst_nr2_steps, i);
      return 1;
    }
    if (compute_step(res, eps) == 0 || line_search() == 0 || update_after_step(res, eps) == 0) break;
  }
  context->add_statistic(ZRV2_solve_statistics::nr2_tot_loops, i);
  context->raise_statistic(ZRV2_solve_statistics::worst_nr2_steps, i);
  // A periodic seam step may have found the root (code 2): report it as converged.
  if (status_.code == ZRV2_NR_AT_DISCONTINUITY || status_.code == ZRV2_NR_CONVERGED) {
    uo = u_;
    vo = v_;
    status_.set_parameters(u_, v_);
    return 1;
  }
  // An acceptable start wins over an acceptable final pair, so an iteration that fails to converge
  // does not move the caller away from a usable start.
  if (start_acceptable != 0) {
    uo = u_start;
    vo = v_start;
    status_.set_code(ZRV2_NR_START_ACCEPTABLE);
    status_.set_parameters(u_start, v_start);
    return 1;
  }
  if (problem_->is_acceptable(record_.F, record_.G) != 0) {
    uo = u_;
    vo = v_;
    status_.set_code(ZRV2_NR_FINAL_ACCEPTABLE);
    status_.set_parameters(u_, v_);
    return 1;
  }
  // i equals kIterations only when no step broke out of the loop, so the reason for an early stop
  // is not overwritten.
  if (i == kIterations && !(status_.code >= 7 && status_.code <= 14)) status_.set_code(ZRV2_NR_ITERATION_LIMIT);
  uo = u_;
  vo = v_;
  status_.set_parameters(u_, v_);
  return 0;
}

// Looks for a root with u or v held on a segment end that lies within the handler's tolerance. The
// u end is tried first, then the v end with the original u; if both succeed, the v result replaces
// both uo and vo, while the status keeps both discontinuities.
int ZRV2_newtraph_2D::check_discontinuity_roots(double u, double v, double& uo, double& vo,
                                                ZRV2_manager_globals* context) {
  const double res = context->angular_resolution;
  const double eps = context->relative_tolerance;
  if (handler_u_->clamp(u_upper_, u_lower_, u, context, 1) == 0) return 0;
  if (handler_v_->clamp(v_upper_, v_lower_, v, context, 1) == 0) return 0;
  ZRV2_check_u_discontinuity action_u(problem_, v, handler_v_);
  ZRV2_check_v_discontinuity action_v(problem_, u, handler_u_);
  int success = 0;
  const double tu = handler_u_->tolerance(eps);
  ZRV2_bound* at_u = nullptr;
  if (std::fabs(u - u_lower_->value_above()) < tu) at_u = u_lower_;
  else if (std::fabs(u - u_upper_->value_below()) < tu) at_u = u_upper_;
  if (at_u != nullptr) {
    at_u->accept(action_u, res, eps);
    if (action_u.found != 0) {
      // The parameter is put exactly on the face that looks into the segment, not left a tolerance
      // away from it; the other parameter comes from the action.
      uo = at_u == u_lower_ ? u_lower_->value_above() : u_upper_->value_below();
      vo = action_u.value;
      status_.set_code_state(ZRV2_NR_AT_DISCONTINUITY, 0);
      status_.set_bound1(action_u.discontinuity);
      success = 1;
    }
  }
  const double tv = handler_v_->tolerance(eps);
  ZRV2_bound* at_v = nullptr;
  if (std::fabs(v - v_lower_->value_above()) < tv) at_v = v_lower_;
  else if (std::fabs(v - v_upper_->value_below()) < tv) at_v = v_upper_;
  if (at_v != nullptr) {
    at_v->accept(action_v, res, eps);
    if (action_v.found != 0) {
      uo = action_v.value;
      vo = at_v == v_lower_ ? v_lower_->value_above() : v_upper_->value_below();
      status_.set_code_state(ZRV2_NR_AT_DISCONTINUITY, 0);
      status_.set_bound2(action_v.discontinuity);
      return 1;
    }
  }
  return success;
}

// Solves the 2x2 system by Cramer's rule, limits each component, then cuts the step at the segment
// ends. Returns 0 once the status says that the iteration is over.
int ZRV2_newtraph_2D::compute_step(double res, double eps) {
  const double det = record_.determinant();
  if (std::fabs(det) < eps) return singular_step(res, eps);
  const double s = det > 0.0 ? 1.0 : -1.0;
  const double ad = std::fabs(det);
  const ZRV2_nr2_eval& r = record_;
  // s / ad equals 1 / det. The positive ad is kept apart because the bound tests below multiply
  // both sides by it, which leaves the direction of the inequalities unchanged.
  du_ = s * (r.G * r.dFdv - r.F * r.dGdv) / ad;
  dv_ = s * (r.F * r.dGdu - r.G * r.dFdu) / ad;
  double m = 0.0;
  // Each component is limited on its own and keeps its sign: with m = 0.5, a du_ of -2 becomes
  // -0.5. The direction of the step can therefore change, and the copies taken below hold the
  // limited step.
  if (problem_->max_step_u(u_, m) != 0 && std::fabs(du_) > m) du_ = std::copysign(m, du_);
  if (problem_->max_step_v(v_, m) != 0 && std::fabs(dv_) > m) dv_ = std::copysign(m, dv_);
  const double newton_du = du_;
  const double newton_dv = dv_;
  // Targets in scaled form (times |det|).
  const double su = ad * u_ + ad * du_;
  const double sv = ad * v_ + ad * dv_;
  double o = 0.0;
  // A target exactly on the face counts as reaching it. With ad = 2, u_ = 1, du_ = -3 and a lower
  // face at 0, su is -4 and the scaled face 0, so du_ becomes -1 and the lower bound is pending.
  if (u_lower_->value_above() * ad >= su) {
    du_ = u_lower_->value_above() - u_;
    pending_u_ = u_lower_;
    o = 1.0;
  } else if (su >= u_upper_->value_below() * ad) {
    du_ = u_upper_->value_below() - u_;
    pending_u_ = u_upper_;
    o = -1.0;
  }
  if (v_lower_->value_above() * ad >= sv) {
    dv_ = v_lower_->value_above() - v_;
    pending_v_ = v_lower_;
  } else if (sv >= v_upper_->value_below() * ad) {
    dv_ = v_upper_->value_below() - v_;
    pending_v_ = v_upper_;
    o = -o;
  } else {
    o = 0.0;
  }
  if (pending_u_ == nullptr && pending_v_ == nullptr) return 1;
  double wu = newton_du * ad;
  double wv = newton_dv * ad;
  const double wl = std::hypot(wu, wv);
  // Catches a zero step as well as a NaN length, either of which would spoil the division below.
  if (!(wl > 0.0)) {
    status_.set_code_state(ZRV2_NR_FAILED, 0);
    return 0;
  }
  wu /= wl;
  wv /= wl;
  if (pending_u_ != nullptr && pending_v_ != nullptr) {
    // Clip against one bound only, chosen by the side of the Newton direction.
    const double bu = du_ * o;
    const double bv = dv_ * o;
    // Keeps the bound met first along the Newton direction. With both lower bounds pending,
    // distances du_ = -1 and dv_ = -2 and direction (-0.6, -0.8), o is 1 and the expression is 0.8
    // - 1.2 = -0.4, so u stays pending: it is reached after 1.67 units, v after 2.5. The sign o
    // makes the same test work for the other three corners.
    if (bu * wv - bv * wu > 0.0) pending_u_ = nullptr;
    else pending_v_ = nullptr;
  }
  ZRV2_nr2_step action(this, wu, wv);
  ZRV2_bound* bound = pending_u_ != nullptr ? pending_u_ : pending_v_;
  bound->accept(action, res, eps);
  return iterating() ? 1 : 0;
}

// Used when the determinant is below eps and no Newton step can be formed. Only a parameter whose
// curve has a second derivative shorter than res is considered, and u takes precedence over v. The
// solve fails if neither yields a direction.
int ZRV2_newtraph_2D::singular_step(double res, double eps) {
  ZRV2_geometry* gu = problem_->geometry_u();
  ZRV2_geometry* gv = problem_->geometry_v();
  int ru = 0;
  int rv = 0;
  if (gu != nullptr) {
    ZRV2_vector_2d d2;
    gu->evaluate(u_, nullptr, nullptr, &d2, 1, 2);
    if (ZRV2_vector_2d::length(d2) < res) ru = zrv2_singular_end_choice(u_, v_, 1, gu, u_lower_, u_upper_, problem_);
  }
  if (gv != nullptr) {
    ZRV2_vector_2d d2;
    gv->evaluate(v_, nullptr, nullptr, &d2, 1, 2);
    if (ZRV2_vector_2d::length(d2) < res) rv = zrv2_singular_end_choice(u_, v_, 0, gv, v_lower_, v_upper_, problem_);
  }
  du_ = dv_ = 0.0;
  ZRV2_bound* bound = nullptr;
  if (ru < 0) {
    du_ = u_lower_->value_above() - u_;
    bound = pending_u_ = u_lower_;
  } else if (ru > 0) {
    du_ = u_upper_->value_below() - u_;
    bound = pending_u_ = u_upper_;
  } else if (rv < 0) {
    dv_ = v_lower_->value_above() - v_;
    bound = pending_v_ = v_lower_;
  } else if (rv > 0) {
    dv_ = v_upper_->value_below() - v_;
    bound = pending_v_ = v_upper_;
  } else {
    status_.set_code_state(ZRV2_NR_FAILED, 0);
    return 0;
  }
  const double l = std::hypot(du_, dv_);
  // The length is zero when the parameter already sits on the chosen end; the action then gets a
  // zero direction instead of a NaN.
  const double wu = l > 0.0 ? du_ / l : 0.0;
  const double wv = l > 0.0 ? dv_ / l : 0.0;
  ZRV2_nr2_step action(this, wu, wv);
  bound->accept(action, res, eps);
  return iterating() ? 1 : 0;
}

// Tries the full step, then halves it up to nine times, down to 1/512. The first evaluable trial
// that lowers F² + G² is taken. A step below the minimum in either parameter is taken without a
// decrease, which includes a component that is exactly zero under the default minimum of 1e-14.
int ZRV2_newtraph_2D::line_search() {
  ZRV2_geometry* gu = problem_->geometry_u();
  ZRV2_geometry* gv = problem_->geometry_v();
  const double q0 = record_.squared_residual();
  int evaluated = 0;
  for (int k = 0; k < 10; ++k) {
    const double tu = gu != nullptr ? gu->normalise_parameter(u_ + du_) : u_ + du_;
    const double tv = gv != nullptr ? gv->normalise_parameter(v_ + dv_) : v_ + dv_;
    ZRV2_nr2_eval trial(0, 0, 0, 0, 0, 0);
    // A trial that cannot be evaluated is never accepted: its zero record would read as a root.
    const int ok = evaluate(trial, tu, tv);
    evaluated |= ok;
    if (ok != 0 && (std::fabs(du_) < problem_->min_step_u() || std::fabs(dv_) < problem_->min_step_v() ||
                    trial.squared_residual() < q0)) {
      u_ += du_;
      v_ += dv_;
      record_ = trial;
      return 1;
    }
    scale_step(0.5);
  }
  // NO_DECREASE means that at least one trial could be evaluated but none was accepted; FAILED
  // means that none could be evaluated.
  status_.set_code_state(evaluated != 0 ? ZRV2_NR_NO_DECREASE : ZRV2_NR_FAILED, 0);
  return 0;
}

// Shortening can pull the target back strictly inside the segment. The bound is then no longer
// met, so it is freed and update_after_step will not act on it.
void ZRV2_newtraph_2D::scale_step(double k) {
  du_ *= k;
  dv_ *= k;
  const double u = u_ + du_;
  if (pending_u_ != nullptr && u_lower_->value_above() < u && u < u_upper_->value_below()) {
    pending_u_->set_state(ZRV2_BOUND_FREE);
    pending_u_ = nullptr;
  }
  const double v = v_ + dv_;
  if (pending_v_ != nullptr && v_lower_->value_above() < v && v < v_upper_->value_below()) {
    pending_v_->set_state(ZRV2_BOUND_FREE);
    pending_v_ = nullptr;
  }
}

// Runs after line_search has moved u_ and v_, and does nothing unless a bound is still pending.
// The pending pointer is cleared afterwards so that the next compute_step starts without one.
int ZRV2_newtraph_2D::update_after_step(double res, double eps) {
  ZRV2_bound* bound = pending_u_ != nullptr ? pending_u_ : pending_v_;
  if (bound != nullptr) {
    ZRV2_nr2_bounds action(this);
    bound->accept(action, res, eps);
    if (bound == pending_u_) pending_u_ = nullptr;
    else pending_v_ = nullptr;
    // The record must describe the new pair; a pair that cannot be evaluated ends the solve.
    if (iterating() && evaluate(record_, u_, v_) == 0) status_.set_code_state(ZRV2_NR_FAILED, 0);
  }
  return iterating() ? 1 : 0;
}

// ---- Singular ends ----

double zrv2_offset_parameter(double t, double offset, ZRV2_geometry* curve, int* inside) {
  if (inside != nullptr) *inside = 1;
  if (curve == nullptr) return t + offset;
  double w = curve->map_parameter_in(curve->map_parameter_out(t) + offset);
  double hi = 0.0, lo = 0.0;
  if (curve->limits(hi, lo) && (w < lo || w > hi)) {
    w = w < lo ? lo : hi;
    if (inside != nullptr) *inside = 0;
  }
  return w;
}

// Probes the problem just beyond each end of the segment and compares the Newton steps found
// there. If neither probe is usable it widens the span to the neighbouring segments and tries
// again, at most 99 times. The bounds are passed by value, so the caller's segment does not
// change.
int zrv2_singular_end_choice(double u, double v, int is_u, ZRV2_geometry* curve, ZRV2_bound* lower, ZRV2_bound* upper,
                             ZRV2_SI_newtraph_2D* problem) {
  if (curve == nullptr || lower == nullptr || upper == nullptr || problem == nullptr) return 0;
  const double d = 10.0 * curve->parameter_tolerance();
  const double ceps = zrv2_relative_tolerance(curve->context);
  for (int budget = 99; budget > 0; --budget) {
    const double a = lower->value_below();
    const double b = upper->value_above();
    if (a > b) return 0;
    int in_lo = 1, in_hi = 1;
    const double w1 = zrv2_offset_parameter(a, -d, curve, &in_lo);
    const double w2 = zrv2_offset_parameter(b, d, curve, &in_hi);
    ZRV2_nr2_eval r1(0, 0, 0, 0, 0, 0), r2(0, 0, 0, 0, 0, 0);
    const int ok1 = is_u != 0 ? problem->evaluate(r1, w1, v) : problem->evaluate(r1, u, w1);
    const int ok2 = is_u != 0 ? problem->evaluate(r2, w2, v) : problem->evaluate(r2, u, w2);
    // A probe clamped to the curve's limits has nothing beyond it, so the choice falls on the
    // other end, or on none when both were clamped.
    if (in_lo == 0 || in_hi == 0) {
      if (in_hi != 0) return 1;
      if (in_lo != 0) return -1;
      return 0;
    }
    // Newton step of this parameter from a record; a record that is not usable counts as outside.
    auto step_of = [&](const ZRV2_nr2_eval& r, int ok, double& step) {
      const double det = r.determinant();
      // Written as a negated comparison so that a NaN determinant is rejected too.
      if (ok == 0 || !(std::fabs(det) > ceps)) return false;
      step = is_u != 0 ? (r.G * r.dFdv - r.F * r.dGdv) / det : (r.F * r.dGdu - r.G * r.dFdu) / det;
      return true;
    };
    double s1 = 0.0, s2 = 0.0;
    const bool inside1 = step_of(r1, ok1, s1);
    const bool inside2 = step_of(r2, ok2, s2);
    if (inside1 && inside2) {
      // Steps that agree in sign decide the direction. Otherwise the end with the smaller squared
      // residual wins: steps of -0.2 and 0.3 with residuals 4 and 9 give -1, and equal residuals
      // give 0.
      if (s1 < 0.0 && s2 < 0.0) return -1;
      if (s1 > 0.0 && s2 > 0.0) return 1;
      const double q1 = r1.squared_residual();
      const double q2 = r2.squared_residual();
      if (q2 > q1) return -1;
      if (q1 > q2) return 1;
      return 0;
    }
    if (inside2) return 1;
    if (inside1) return -1;
    ZRV2_SI_bound_handler* handler = nullptr;
    if (curve->limit_handler(&handler) == 0 || handler == nullptr) return 0;
    ZRV2_bound* up = nullptr;
    ZRV2_bound* lo = nullptr;
    double x = a - d;
    // Looks up the segment past each end and takes its far bound; a side whose lookup fails keeps
    // its present bound.
    if (handler->clamp(up, lo, x, curve->context, 0) != 0) lower = lo;
    x = b + d;
    if (handler->clamp(up, lo, x, curve->context, 0) != 0) upper = up;
  }
  return 0;
}
