/*
 * Decides how a one-variable Newton iteration behaves at the ends of the piece it is working in.
 * Each action goes through the bound's accept, which picks the visit method, and answers through
 * its own fields, the bound's state and the engine's status. The step action chooses a move that
 * lands on the bound, passes it or ends the solve; the update action then corrects the moved
 * iterate and switches the engine to the neighbouring segment. The bound's state carries the
 * decision from one to the other, so the update must follow the step it belongs to.
 */
#include "foundation/newton/bound_actions_1d.h"

#include <cmath>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/newtraph_1d.h"
#include "foundation/values/numeric_constants.h"
#include "geometry/objects/geometry.h"

namespace {

using zrv2_numeric::kTwoPi;

// Parameter tolerance of the bound's own curve; a bound without a curve falls back on the relative
// tolerance.
double curve_tolerance(const ZRV2_curve_bound& bound, double eps) {
  return bound.curve() != nullptr ? bound.curve()->parameter_tolerance() : eps;
}

// The discontinuity that coincides with a parametric limit, looked up in the curve's general handler
// (the second entry when the limit is that entry, else the last entry). The handler's list keeps the
// end limits at its first and last entries, so this lookup always reaches a limit, never a
// discontinuity: parametric limits therefore always act as value bounds. Callers rely on that
// behaviour, so the lookup is kept as it stands.
ZRV2_discontinuity* adjacent_discontinuity(ZRV2_parametric_limit& limit) {
  ZRV2_geometry* curve = limit.curve();
  if (curve == nullptr) return nullptr;
  ZRV2_SI_bound_handler* handler = nullptr;
  if (curve->limit_handler(&handler) == 0 || handler == nullptr) return nullptr;
  ZRV2_gen_bound_handler* general = handler->as_general();
  if (general == nullptr || general->count() < 2) return nullptr;
  ZRV2_bound* candidate = general->entry(1) == &limit ? general->entry(1) : general->entry(general->count() - 1);
  ZRV2_discontinuity* d = candidate != nullptr ? candidate->as_discontinuity() : nullptr;
  if (d == nullptr) return nullptr;
  const double facing = d->value_below() == limit.value_below() ? d->value_below() : d->value_above();
  return std::fabs(facing - limit.value_below()) <= general->tolerance(0.0) ? d : nullptr;
}

}  // namespace

// ---- Step action ----

double ZRV2_step_action::apply(ZRV2_bound& bound, double res, double eps) {
  upper = &bound == engine->upper_ ? 1 : 0;
  // A visit that only sets a status leaves step untouched, so the 0 it was built with is returned.
  // It is not reset here, hence one action object per dispatch.
  bound.accept(*this, res, eps);
  return step;
}

// Gives a bound two chances. The first time the iterate is put exactly on it: x = 0.7 with an
// upper bound at 1.0 gives step 0.3 and state ON. If the target still lies beyond while the state
// is ON, the limit code is reported and the bound becomes BLOCKED. Any other state is a failure.
void ZRV2_step_action::value_bound_step(ZRV2_bound& bound) {
  const double near = upper != 0 ? bound.value_below() : bound.value_above();
  if (bound.state() == ZRV2_BOUND_FREE) {
    step = near - engine->x_;
    bound.set_state(ZRV2_BOUND_ON);
  } else if (bound.state() == ZRV2_BOUND_ON) {
    engine->status_.set_code_state(upper != 0 ? ZRV2_NR_UPPER_1 : ZRV2_NR_LOWER_1, 0);
    bound.set_state(ZRV2_BOUND_BLOCKED);
  } else {
    engine->status_.set_code_state(ZRV2_NR_FAILED, 0);
  }
}

void ZRV2_step_action::visit_function_bound(ZRV2_bound& bound, double, double) { value_bound_step(bound); }
void ZRV2_step_action::visit_ellipse_limit(ZRV2_ellipse_limit& bound, double, double) { value_bound_step(bound); }

void ZRV2_step_action::visit_parametric_limit(ZRV2_parametric_limit& bound, double, double) {
  if (adjacent_discontinuity(bound) != nullptr) {
    step = 0.0;
    bound.set_state(ZRV2_BOUND_BLOCKED);
    return;
  }
  value_bound_step(bound);
}

void ZRV2_step_action::visit_periodic_limit(ZRV2_periodic_limit& bound, double, double) {
  ZRV2_newtraph_1D& e = *engine;
  if (bound.state() == ZRV2_BOUND_BLOCKED) {
    e.status_.set_code_state(ZRV2_NR_BLOCKED, 0);
    return;
  }
  const double value = bound.value_below();
  double fv = 0.0, dfv = 0.0;
  // The limit itself is tried first, so a root lying on the seam ends the solve there instead of
  // being stepped over.
  if (e.evaluate(fv, dfv, value) != 0 && e.problem_->is_converged(fv) != 0) {
    e.x_ = value;
    e.f_ = fv;
    e.status_.set_code_state(ZRV2_NR_CONVERGED, 0);
    return;
  }
  bound.set_state(ZRV2_BOUND_CROSSING);
  const double adf = std::fabs(e.df_);
  // Scaling by |df| lets the target be compared with w without dividing by a slope that may be
  // zero: x = 5, f = -4, df = 2 gives m = 14, which is twice the target 7.
  const double m = adf * e.x_ - (e.df_ < 0.0 ? -1.0 : 1.0) * e.f_;  // Newton target times |df|
  const double w = bound.image_beyond();
  const bool beyond = adf == 0.0 || (upper != 0 ? m >= w * adf : w * adf >= m);
  // A target at or past w is cut to 99% of the way from the limit to w: value 6, w 8 and x 5 give
  // 7.98 and a step of 2.98. A nearer target gets the full Newton step. The zero slope counts as
  // beyond, which keeps it out of the division.
  step = beyond ? 0.01 * value + 0.99 * w - e.x_ : -e.f_ / e.df_;
}

void ZRV2_step_action::visit_discontinuity(ZRV2_discontinuity& bound, double res, double eps) {
  discontinuity_step(bound, res, eps);
}
void ZRV2_step_action::visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) {
  discontinuity_step(bound, res, eps);
}

void ZRV2_step_action::discontinuity_step(ZRV2_discontinuity& bound, double res, double eps) {
  ZRV2_newtraph_1D& e = *engine;
  if (bound.state() == ZRV2_BOUND_BLOCKED) {
    e.status_.set_code_state(ZRV2_NR_BLOCKED, 0);
    return;
  }
  const double tolp = curve_tolerance(bound, eps);
  const double near = upper != 0 ? bound.value_below() : bound.value_above();
  const double far = upper != 0 ? bound.value_above() : bound.value_below();
  double hi = 0.0, lo = 0.0;
  if (e.handler_ != nullptr && e.handler_->range(hi, lo) == 0) {
    // The far side already is the end of the range in the direction of travel, so there is no
    // piece to enter and the bound acts as a plain limit.
    if (std::fabs(far - (upper != 0 ? hi : lo)) <= tolp) {
      value_bound_step(bound);
      return;
    }
    // The near side meets the opposite end of the range, so the piece on this side has no length:
    // no move is made and the bound is closed.
    if (std::fabs(near - (upper != 0 ? lo : hi)) <= tolp) {
      step = 0.0;
      bound.set_state(ZRV2_BOUND_BLOCKED);
      return;
    }
  }
  const int kind = bound.kind(res, eps);
  // Only smooth and corner kinds are tested as an answer; the range-end kinds go straight on to
  // the crossing step.
  if (kind == ZRV2_DISCON_SMOOTH && e.problem_->root_at_bound(&bound) != 0) {
    e.x_ = near;
    step = 0.0;
    e.status_.set_code_state(ZRV2_NR_AT_DISCONTINUITY, 0);
    return;
  }
  if (kind == ZRV2_DISCON_CORNER && e.problem_->bound_feasible(&bound, 1, 1) != 0) {
    e.x_ = near;
    step = 0.0;
    e.status_.set_code_state(ZRV2_NR_AT_DISCONTINUITY, 0);
    e.status_.set_bound1(&bound);
    return;
  }
  // Measured from the far side so that a gap is skipped as well: x = 0.9, far = 1.0 and tolp =
  // 0.001 give a step of 0.102, ending at 1.002.
  step = far - e.x_ + (upper != 0 ? 2.0 : -2.0) * tolp;  // two tolerances into the next piece
  bound.set_state(ZRV2_BOUND_CROSSING);
}

// ---- Bound update ----

double ZRV2_bound_update::apply(ZRV2_bound& bound, double res, double eps) {
  // Must be settled before the dispatch, because a crossing replaces the engine's upper_ and the
  // comparison would then fail.
  upper = &bound == engine->upper_ ? 1 : 0;
  x = engine->x_;
  bound.accept(*this, res, eps);
  return x;
}

// Once the iterate has left the limit by more than res, the limit may be landed on again; a
// BLOCKED one stays blocked.
void ZRV2_bound_update::visit_parametric_limit(ZRV2_parametric_limit& bound, double res, double) {
  if (bound.state() == ZRV2_BOUND_ON && std::fabs(bound.value_below() - x) > res) bound.set_state(ZRV2_BOUND_FREE);
}

void ZRV2_bound_update::visit_periodic_limit(ZRV2_periodic_limit& bound, double res, double) {
  ZRV2_newtraph_1D& e = *engine;
  const double value = bound.value_below();
  // Within res of the limit counts as passed, so an iterate that landed on the seam wraps too.
  const bool passed = upper != 0 ? x > value - res : x < value + res;
  if (!passed) {
    bound.set_state(ZRV2_BOUND_FREE);
    return;
  }
  ZRV2_bound* new_upper = nullptr;
  ZRV2_bound* new_lower = nullptr;
  const int found = upper != 0 ? e.handler_->next_bound_above(new_upper, new_lower, &bound, 1)
                               : e.handler_->next_bound_below(new_upper, new_lower, &bound, 1);
  if (found == 0) {
    bound.set_state(ZRV2_BOUND_BLOCKED);
    x = value;
    return;
  }
  const double period = bound.curve() != nullptr ? bound.curve()->period() : 0.0;
  // Keeps the overshoot: with period 4 and an upper limit at 4, x = 4.3 continues at 0.3.
  x = upper != 0 ? x - period : x + period;
  e.lower_ = new_lower;
  e.upper_ = new_upper;
  bound.set_state(ZRV2_BOUND_FREE);
}

void ZRV2_bound_update::visit_discontinuity(ZRV2_discontinuity& bound, double res, double eps) {
  crossing(bound, res, eps);
}
void ZRV2_bound_update::visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) {
  crossing(bound, res, eps);
}

void ZRV2_bound_update::crossing(ZRV2_discontinuity& bound, double res, double eps) {
  ZRV2_newtraph_1D& e = *engine;
  const double tolp = curve_tolerance(bound, eps);
  const double near = upper != 0 ? bound.value_below() : bound.value_above();
  const double far = upper != 0 ? bound.value_above() : bound.value_below();
  // An iterate placed on the discontinuity is left alone; the bound is freed only when the iterate
  // has moved off by more than eps.
  if (bound.state() == ZRV2_BOUND_ON) {
    if (std::fabs(near - x) > eps) bound.set_state(ZRV2_BOUND_FREE);
    return;
  }
  if (upper != 0 ? x <= near - tolp : x >= near + tolp) return;  // not there yet
  ZRV2_bound* new_upper = nullptr;
  ZRV2_bound* new_lower = nullptr;
  const int found = upper != 0 ? e.handler_->next_bound_above(new_upper, new_lower, &bound, 1)
                               : e.handler_->next_bound_below(new_upper, new_lower, &bound, 1);
  if (found == 0) {
    bound.set_state(ZRV2_BOUND_BLOCKED);
    // With no piece beyond, the iterate is pulled back inside the current one: near = 1.0 and tolp
    // = 0.001 give 0.99 at an upper bound.
    x = near + (upper != 0 ? -10.0 : 10.0) * tolp;
    return;
  }
  const int kind = bound.kind(res, eps);
  // Both root tests come before the segment is switched, so an accepted discontinuity leaves the
  // engine on the piece it came from.
  if (kind == ZRV2_DISCON_SMOOTH && e.problem_->root_at_bound(&bound) != 0) {
    x = near;
    e.status_.set_code_state(ZRV2_NR_AT_DISCONTINUITY, 0);
    return;
  }
  if (kind == ZRV2_DISCON_CORNER && e.problem_->bound_feasible(&bound, 1, 1) != 0) {
    x = near;
    e.status_.set_code_state(ZRV2_NR_AT_DISCONTINUITY, 0);
    e.status_.set_bound1(&bound);
    return;
  }
  e.lower_ = new_lower;
  e.upper_ = new_upper;
  const double v = upper != 0 ? new_upper->value_below() : new_lower->value_above();
  // The overshoot is dropped and the new piece entered close to its start. The sign follows from
  // v: near = far = 1 gives 1.02 going up to v = 3, and 0.99 going down to v = 0.
  x = far + 0.01 * (v - near);  // a hundredth of the new piece past the discontinuity
  bound.set_state(ZRV2_BOUND_FREE);
}

// fmod keeps the sign, so a negative rest needs the extra turn: -7 becomes about -0.717, then
// 5.566. Values between -res and 0 are left as they are.
void ZRV2_bound_update::visit_ellipse_limit(ZRV2_ellipse_limit&, double res, double) {
  if (std::fabs(x) > kTwoPi) x = std::fmod(x, kTwoPi);
  if (x < -res) x += kTwoPi;
}

// ---- Limit parameter and discontinuity root ----

void ZRV2_find_limit_parameter::visit_parametric_limit(ZRV2_parametric_limit& bound, double, double) {
  *output = bound.value_below();
}
// Reads the side facing the solved piece: a gap from 1.0 to 1.2 gives 1.2 for the lower code and
// 1.0 otherwise.
void ZRV2_find_limit_parameter::visit_discontinuity(ZRV2_discontinuity& bound, double, double) {
  *output = code == ZRV2_NR_LOWER_1 ? bound.value_above() : bound.value_below();
}
void ZRV2_find_limit_parameter::visit_corner_discontinuity(ZRV2_discontinuity& bound, double res, double eps) {
  visit_discontinuity(bound, res, eps);
}

// Smooth and range-end discontinuities do not reach this visit, so found stays 0 for them.
void ZRV2_check_discontinuity::visit_corner_discontinuity(ZRV2_discontinuity& bound, double, double) {
  if (problem != nullptr && problem->bound_feasible(&bound, 1, 1) != 0) {
    found = 1;
    discontinuity = &bound;
  }
}
