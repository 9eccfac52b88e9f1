/*
 * Handles the bounds met by a two-variable Newton iteration, where either u or v may reach the end
 * of its piece. The step action moves the pair along the Newton line to the bound or just past it,
 * or ends the solve; the bounds action then wraps or switches the segment of that one parameter.
 * Both work directly on the engine's fields and tell u from v by comparing the bound with
 * pending_u_, so that pointer must be right before a dispatch. Two further actions test corner
 * discontinuities as roots while keeping the other parameter's segment intact.
 */
#include "foundation/newton/bound_actions_2d.h"

#include <cmath>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/newtraph_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"

namespace {

using zrv2_numeric::kTwoPi;

double curve_tolerance(const ZRV2_curve_bound& bound, double eps) {
  return bound.curve() != nullptr ? bound.curve()->parameter_tolerance() : eps;
}

// Relative tolerance from the context of the bound's curve, with a null context when there is no
// curve.
double curve_eps(const ZRV2_curve_bound& bound) {
  const ZRV2_geometry* c = bound.curve();
  return zrv2_relative_tolerance(c != nullptr ? c->context : nullptr);
}

// Zero maps to 0, which makes the line helpers return the current value when there is no movement.
double sign_of(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

}  // namespace

// ---- Step along the Newton line ----

double ZRV2_nr2_step::line_v_at(double u_prime, double tol) const {
  // Point of the line through (u, v) with direction (wu, wv): from (1, 2) with direction (4, 2),
  // u' = 3 gives v = 2 + 2 * 2 / 4 = 3.
  const double du = u_prime - engine->u_;
  // Guards the division. With wu = 0 the sign is 0 and v stays put; when du and wu are both tiny,
  // the whole wv is taken, forwards or backwards by their signs.
  if ((std::fabs(du) < tol && std::fabs(wu) < tol) || wu == 0.0) return engine->v_ + wv * sign_of(wu * du);
  return engine->v_ + du * wv / wu;
}

double ZRV2_nr2_step::line_u_at(double v_prime, double tol) const {
  const double dv = v_prime - engine->v_;
  if ((std::fabs(dv) < tol && std::fabs(wv) < tol) || wv == 0.0) return engine->u_ + wu * sign_of(wv * dv);
  return engine->u_ + dv * wu / wv;
}

void ZRV2_nr2_step::value_bound_step(ZRV2_bound& bound, double res) {
  ZRV2_newtraph_2D& e = *engine;
  // A bound that is not pending_u_ is taken to belong to v.
  const bool for_u = &bound == e.pending_u_;
  const bool lower = for_u ? &bound == e.u_lower_ : &bound == e.v_lower_;
  const double val = lower ? bound.value_above() : bound.value_below();
  const bool first = bound.state() == ZRV2_BOUND_FREE;
  // The first arrival records which limit was met, 7 and 8 for u, 9 and 10 for v, lower before
  // upper. A second arrival in state ON leaves that code alone, and any other state fails.
  if (first) {
    e.status_.set_code(for_u ? (lower ? 7 : 8) : (lower ? 9 : 10));
    bound.set_state(ZRV2_BOUND_ON);
  } else if (bound.state() != ZRV2_BOUND_ON) {
    e.status_.set_code_state(ZRV2_NR_FAILED, 0);
    return;
  }
  if (for_u) {
    e.du_ = val - e.u_;
    // The other parameter follows the line only on the first arrival and for a real move;
    // otherwise the dv_ already in the engine is kept.
    if (first && std::fabs(e.du_) > res) e.dv_ = line_v_at(val, res) - e.v_;
    const double vp = e.v_ + e.dv_;
    // The moved v may leave its own piece, and then a code for the pair of limits replaces the
    // single one: 11 both upper, 12 u upper and v lower, 13 u lower and v upper, 14 both lower.
    // From (0.5, 0.5) along (1, 1) with upper bounds u = 1.0 and v = 0.8, v arrives at 1.0 and the
    // code is 11.
    if (vp > e.v_upper_->value_below()) e.status_.set_code(lower ? 13 : 11);
    if (vp < e.v_lower_->value_above()) e.status_.set_code(lower ? 14 : 12);
  } else {
    e.dv_ = val - e.v_;
    if (first && std::fabs(e.dv_) > res) e.du_ = line_u_at(val, res) - e.u_;
    const double up = e.u_ + e.du_;
    // Same four codes as in the u branch, so the result does not depend on which parameter met its
    // limit first.
    if (up > e.u_upper_->value_below()) e.status_.set_code(lower ? 12 : 11);
    if (up < e.u_lower_->value_above()) e.status_.set_code(lower ? 14 : 13);
  }
}

void ZRV2_nr2_step::visit_function_bound(ZRV2_bound& bound, double res, double) { value_bound_step(bound, res); }
void ZRV2_nr2_step::visit_parametric_limit(ZRV2_parametric_limit& bound, double res, double) {
  value_bound_step(bound, res);
}
void ZRV2_nr2_step::visit_ellipse_limit(ZRV2_ellipse_limit& bound, double res, double) { value_bound_step(bound, res); }

void ZRV2_nr2_step::visit_periodic_limit(ZRV2_periodic_limit& bound, double res, double) {
  ZRV2_newtraph_2D& e = *engine;
  const bool for_u = &bound == e.pending_u_;
  if (bound.state() == ZRV2_BOUND_BLOCKED) {
    e.status_.set_code_state(ZRV2_NR_BLOCKED, for_u ? 1 : 2);
    return;
  }
  const bool lower = for_u ? &bound == e.u_lower_ : &bound == e.v_lower_;
  const double b = lower ? bound.value_above() : bound.value_below();
  // The trial point is where the Newton line meets the seam, so both parameters move together.
  const double tu = for_u ? b : line_u_at(b, res);
  const double tv = for_u ? line_v_at(b, res) : b;
  ZRV2_nr2_eval trial(0, 0, 0, 0, 0, 0);
  // Only an evaluated trial may count as converged.
  if (e.evaluate(trial, tu, tv) != 0 && e.problem_->is_converged(trial.F, trial.G) != 0) {
    e.u_ = tu;
    e.v_ = tv;
    e.record_ = trial;
    e.status_.set_code(ZRV2_NR_CONVERGED);
    return;
  }
  // The step ends on the seam itself; wrapping to the other end is left to the update, which runs
  // with the bound marked as crossing.
  e.du_ = tu - e.u_;
  e.dv_ = tv - e.v_;
  bound.set_state(ZRV2_BOUND_CROSSING);
}

void ZRV2_nr2_step::visit_discontinuity(ZRV2_discontinuity& bound, double res, double eps) {
  discontinuity_step(bound, res, eps);
}
void ZRV2_nr2_step::visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) {
  discontinuity_step(bound, res, eps);
}

void ZRV2_nr2_step::discontinuity_step(ZRV2_discontinuity& bound, double res, double eps) {
  ZRV2_newtraph_2D& e = *engine;
  const bool for_u = &bound == e.pending_u_;
  const bool lower = for_u ? &bound == e.u_lower_ : &bound == e.v_lower_;
  const bool upper = !lower;
  const double tolp = curve_tolerance(bound, eps);
  const double near = upper ? bound.value_below() : bound.value_above();
  const double far_side = upper ? bound.value_above() : bound.value_below();
  ZRV2_SI_bound_handler* handler = for_u ? e.handler_u_ : e.handler_v_;
  double hi = 0.0, lo = 0.0;
  // The range ends are checked before the blocked state, so a discontinuity at the end of the
  // range is always handled as a plain limit.
  if (handler != nullptr && handler->range(hi, lo) == 0) {
    if (std::fabs(far_side - (upper ? hi : lo)) <= tolp) {
      value_bound_step(bound, res);
      return;
    }
    if (std::fabs(near - (upper ? lo : hi)) <= tolp) {
      e.du_ = e.dv_ = 0.0;
      bound.set_state(ZRV2_BOUND_BLOCKED);
      return;
    }
  }
  if (bound.state() == ZRV2_BOUND_BLOCKED) {
    e.status_.set_code_state(ZRV2_NR_BLOCKED, for_u ? 1 : 2);
    return;
  }
  const double b = near;
  const bool corner = bound.kind(res, eps) == ZRV2_DISCON_CORNER;
  // Two tolerances are in play: this one decides when the line counts as degenerate, while tolp
  // sets distances in the curve's parameter.
  const double tol = curve_eps(bound);
  if (for_u) {
    double r = line_v_at(b, tol);
    int ok = 0;
    if (!corner) {
      ok = e.problem_->converged_at_bound_v(&bound, r);
    } else {
      // The corner test runs between saving and restoring v's segment, so whatever it does to that
      // segment does not outlast the trial. r is read back afterwards, so a value changed by the
      // test is the one stored.
      e.handler_v_->save_segment();
      ok = e.problem_->root_at_u_discontinuity(&bound, r);
      e.handler_v_->restore_segment();
    }
    if (ok != 0) {
      e.u_ = b;
      e.v_ = r;
      e.du_ = e.dv_ = 0.0;
      e.status_.set_code_state(ZRV2_NR_AT_DISCONTINUITY, 1);
      if (corner) e.status_.set_bound1(&bound);
      return;
    }
    // Lands two tolerances inside the next piece: u = 2.1 at a lower bound with far side 2.0 and
    // tolp 0.001 moves by -0.102 to 1.998. v follows the line only as far as the near side.
    e.du_ = far_side - e.u_ + (lower ? -2.0 : 2.0) * tolp;
    e.dv_ = line_v_at(b, tol) - e.v_;
  } else {
    double r = line_u_at(b, tol);
    int ok = 0;
    if (!corner) {
      ok = e.problem_->converged_at_bound_u(r, &bound);
    } else {
      // Mirror of the u case: here u's segment is the one to protect.
      e.handler_u_->save_segment();
      ok = e.problem_->root_at_v_discontinuity(r, &bound);
      e.handler_u_->restore_segment();
    }
    if (ok != 0) {
      e.u_ = r;
      e.v_ = b;
      e.du_ = e.dv_ = 0.0;
      e.status_.set_code_state(ZRV2_NR_AT_DISCONTINUITY, 2);
      if (corner) e.status_.set_bound2(&bound);
      return;
    }
    e.dv_ = far_side - e.v_ + (lower ? -2.0 : 2.0) * tolp;
    e.du_ = line_u_at(b, tol) - e.u_;
  }
  bound.set_state(ZRV2_BOUND_CROSSING);
}

// ---- Update after a step ----

void ZRV2_nr2_bounds::visit_periodic_limit(ZRV2_periodic_limit& bound, double res, double) {
  ZRV2_newtraph_2D& e = *engine;
  const bool for_u = &bound == e.pending_u_;
  double& s = for_u ? e.u_ : e.v_;
  ZRV2_bound*& lower = for_u ? e.u_lower_ : e.v_lower_;
  ZRV2_bound*& upper = for_u ? e.u_upper_ : e.v_upper_;
  ZRV2_SI_bound_handler* handler = for_u ? e.handler_u_ : e.handler_v_;
  // Taken before the segment changes, since upper is a reference to the engine's own pointer and
  // is overwritten below.
  const bool is_upper = &bound == upper;
  const double value = bound.value_below();
  if (is_upper ? !(s > value - res) : !(s < value + res)) {
    bound.set_state(ZRV2_BOUND_FREE);
    return;
  }
  ZRV2_bound* new_upper = nullptr;
  ZRV2_bound* new_lower = nullptr;
  const int found = is_upper ? handler->next_bound_above(new_upper, new_lower, &bound, 1)
                             : handler->next_bound_below(new_upper, new_lower, &bound, 1);
  if (found == 0) {
    s = value;
    bound.set_state(ZRV2_BOUND_BLOCKED);
    return;
  }
  lower = new_lower;
  upper = new_upper;
  // The iterate restarts on the matching end of the range and its overshoot is dropped: an upper
  // limit at 4 with period 4 gives 0, wherever s had got to.
  s = bound.wrapped_value();
  bound.set_state(ZRV2_BOUND_FREE);
}

void ZRV2_nr2_bounds::visit_discontinuity(ZRV2_discontinuity& bound, double, double eps) { crossing(bound, eps); }
void ZRV2_nr2_bounds::visit_corner_discontinuity(ZRV2_discontinuity& bound, double, double eps) {
  crossing(bound, eps);
}

void ZRV2_nr2_bounds::crossing(ZRV2_discontinuity& bound, double eps) {
  ZRV2_newtraph_2D& e = *engine;
  // An iterate resting exactly on the discontinuity is not a crossing, so neither the segment nor
  // the state changes.
  if (bound.state() == ZRV2_BOUND_ON) return;
  const bool for_u = &bound == e.pending_u_;
  double& s = for_u ? e.u_ : e.v_;
  double& o = for_u ? e.v_ : e.u_;
  ZRV2_bound*& lower = for_u ? e.u_lower_ : e.v_lower_;
  ZRV2_bound*& upper = for_u ? e.u_upper_ : e.v_upper_;
  ZRV2_SI_bound_handler* handler = for_u ? e.handler_u_ : e.handler_v_;
  ZRV2_SI_bound_handler* other = for_u ? e.handler_v_ : e.handler_u_;
  const bool is_upper = &bound == upper;
  const double tolp = curve_tolerance(bound, eps);
  const double near = is_upper ? bound.value_below() : bound.value_above();
  const double far_side = is_upper ? bound.value_above() : bound.value_below();
  // Stopping short of the bound frees it, which also clears a crossing mark left by the step.
  if (is_upper ? !(s > near - tolp) : !(s < near + tolp)) {
    bound.set_state(ZRV2_BOUND_FREE);
    return;
  }
  ZRV2_bound* new_upper = nullptr;
  ZRV2_bound* new_lower = nullptr;
  const int found = is_upper ? handler->next_bound_above(new_upper, new_lower, &bound, 1)
                             : handler->next_bound_below(new_upper, new_lower, &bound, 1);
  if (found == 0) {
    bound.set_state(ZRV2_BOUND_BLOCKED);
    // Nothing lies beyond, so s goes ten tolerances back into the current piece.
    s = near + (is_upper ? -10.0 : 10.0) * tolp;
    return;
  }
  // The kind was classified by the dispatch that brought us here.
  const bool corner = bound.stored_kind() == ZRV2_DISCON_CORNER;
  // Tested at the value the other parameter has after the step, which can differ from the one
  // tried when the step was chosen. o refers to the engine's own field, so the test works with the
  // live value.
  int ok = 0;
  if (!corner) {
    ok = for_u ? e.problem_->converged_at_bound_v(&bound, o) : e.problem_->converged_at_bound_u(o, &bound);
  } else {
    other->save_segment();
    ok = for_u ? e.problem_->root_at_u_discontinuity(&bound, o) : e.problem_->root_at_v_discontinuity(o, &bound);
    other->restore_segment();
  }
  // Accepting the discontinuity leaves the old segment in place; the state's 1 or 2 tells whether
  // u or v sits on it.
  if (ok != 0) {
    s = near;
    e.status_.set_code_state(ZRV2_NR_AT_DISCONTINUITY, for_u ? 1 : 2);
    if (corner) {
      if (for_u) e.status_.set_bound1(&bound);
      else e.status_.set_bound2(&bound);
    }
    return;
  }
  lower = new_lower;
  upper = new_upper;
  // Starts ten tolerances into the new piece whatever its length: far side 1.0 and tolp 0.001 give
  // 1.01 going up and 0.99 going down.
  s = far_side + (is_upper ? 10.0 : -10.0) * tolp;
  bound.set_state(ZRV2_BOUND_FREE);
}

void ZRV2_nr2_bounds::visit_ellipse_limit(ZRV2_ellipse_limit& bound, double res, double) {
  ZRV2_newtraph_2D& e = *engine;
  // s refers to the engine's field, so the reduced angle takes effect at once; 7 becomes about
  // 0.717.
  double& s = &bound == e.pending_u_ ? e.u_ : e.v_;
  if (std::fabs(s) > kTwoPi) s = std::fmod(s, kTwoPi);
  if (s < -res) s += kTwoPi;
}

// ---- Corner roots at the start ----

void ZRV2_check_u_discontinuity::visit_corner_discontinuity(ZRV2_discontinuity& bound, double, double) {
  // Leaving here is harmless to the segment because nothing has been saved yet; after the save,
  // both outcomes of the test reach the restore.
  if (problem == nullptr) return;
  if (other != nullptr) other->save_segment();
  if (problem->root_at_u_discontinuity(&bound, value) != 0) {
    found = 1;
    discontinuity = &bound;
  }
  if (other != nullptr) other->restore_segment();
}

void ZRV2_check_v_discontinuity::visit_corner_discontinuity(ZRV2_discontinuity& bound, double, double) {
  if (problem == nullptr) return;
  if (other != nullptr) other->save_segment();
  // The fixed u value comes first and the bound second, the reverse of the u test.
  if (problem->root_at_v_discontinuity(value, &bound) != 0) {
    found = 1;
    discontinuity = &bound;
  }
  if (other != nullptr) other->restore_segment();
}
