// Polishing of a converged root on a curved parametric, spline or conic piece: the Newton tolerance
// may leave the root a few parameter tolerances off where the curve bends, so the root is bracketed
// around it and bisected.

#include <cmath>

#include "foundation/newton/bound.h"
#include "foundation/newton/newtraph_1d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"

// Refines x_ in three stages: leave if the curve is nearly straight here, widen an interval around
// x_ until the residual changes sign, then bisect. Needs lower_, upper_ and context_ from the
// iterate call that found the root.
void ZRV2_newtraph_1D::polish_root() {
  ZRV2_geometry* geometry = problem_->geometry();
  if (geometry == nullptr) return;
  const double eps = zrv2_relative_tolerance(context_);
  const double lo = lower_->value_above();
  const double hi = upper_->value_below();
  const double tolp = parameter_tolerance(eps);
  // Without more than a tolerance of room on both sides there is no space for a bracket.
  if (x_ - lo <= tolp || hi - x_ <= tolp) return;

  // Derivative frame at x: unit tangent t and its parameter derivative t'.
  ZRV2_vector_2d d1, d2;
  geometry->evaluate(x_, nullptr, &d1, &d2, 0, 2);
  const double speed = ZRV2_vector_2d::length(d1);
  const double s = speed < eps ? 1.0 : speed;
  const ZRV2_vector_2d t(d1.x / s, d1.y / s);
  const double td2 = ZRV2_vector_2d::dot(t, d2);
  // Derivative of the unit tangent: the part of d2 across t, divided by the speed. With d1 = (2,
  // 0) and d2 = (3, 4) it is (0, 2).
  const ZRV2_vector_2d tp((d2.x - td2 * t.x) / s, (d2.y - td2 * t.y) / s);
  const double geometry_eps = zrv2_relative_tolerance(geometry->context);
  const double angular = zrv2_angular_resolution(geometry->context);
  const double lim = std::fmin(angular, 1000.0 * geometry_eps);
  const double sigma = zrv2_size_tolerance(geometry->solve_state);
  double k = 0.0;
  // The turn of the tangent over a length sigma along the curve. A speed no greater than sigma
  // leaves k at 0, which ends the polishing.
  if (speed > sigma) k = ZRV2_vector_2d::cross(t, ZRV2_vector_2d(tp.x * sigma / speed, tp.y * sigma / speed));
  if (!(std::fabs(k) > lim)) return;

  double fx = 0.0, dfx = 0.0;
  if (evaluate(fx, dfx, x_) == 0) return;
  double a = std::fmax(x_ - tolp, lo);
  double b = std::fmin(x_ + tolp, hi);
  double fa = 0.0, fb = 0.0, dummy = 0.0;
  if (evaluate(fa, dummy, a) == 0 || evaluate(fb, dummy, b) == 0) return;
  bool expand_a = true;
  bool expand_b = true;
  bool bracket = false;
  for (int n = 0; n < 50 && !bracket; ++n) {
    // The end with the smaller |f| moves out by 1.6 widths: from 0.9 and 1.1, a goes to 0.58. An
    // end stops at the piece limit or once its residual no longer counts as converged.
    if (expand_a && std::fabs(fb) > std::fabs(fa)) {
      a += 1.6 * (a - b);
      if (a <= lo) {
        a = lo;
        expand_a = false;
      }
      if (evaluate(fa, dummy, a) == 0) return;
      if (problem_->is_converged(fa) == 0) expand_a = false;
      if (fa * fx < 0.0) {
        // The change lies between x_ and the end just moved, so x_ replaces the other end.
        b = x_;
        bracket = true;
      }
    } else if (expand_b) {
      b += 1.6 * (b - a);
      if (b >= hi) {
        b = hi;
        expand_b = false;
      }
      if (evaluate(fb, dummy, b) == 0) return;
      if (problem_->is_converged(fb) == 0) expand_b = false;
      if (fb * fx < 0.0) {
        a = x_;
        bracket = true;
      }
    } else {
      break;
    }
  }
  // With no sign change, an end replaces x_ if its residual is smaller.
  if (!bracket) {
    if (std::fabs(fx) > std::fabs(fa)) {
      x_ = a;
      f_ = fa;
    } else if (std::fabs(fx) > std::fabs(fb)) {
      x_ = b;
      f_ = fb;
    }
    return;
  }
  // One end was replaced by x_, so its stored residual is out of date, and the bisection depends
  // on the sign of fa.
  if (evaluate(fa, dummy, a) == 0 || evaluate(fb, dummy, b) == 0) return;
  double previous = x_;
  for (int n = 0; n < 40; ++n) {
    const double m = 0.5 * (a + b);
    x_ = m;
    if (std::fabs(m - previous) < tolp) break;
    previous = m;
    double fm = 0.0;
    if (evaluate(fm, dummy, m) == 0) return;
    f_ = fm;
    // The half whose ends differ in sign is kept; a residual of zero counts as positive.
    if ((fm < 0.0) == (fa < 0.0)) {
      a = m;
      fa = fm;
    } else {
      b = m;
      fb = fm;
    }
  }
}
