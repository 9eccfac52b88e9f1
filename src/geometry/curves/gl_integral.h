#pragma once
// Adaptive Gauss-Legendre quadrature and the curve-length settings built on it. The context record
// owns both; an integral keeps no state between calls.

class ZRV2_gl_integral {
 public:
  // Highest rule order supported; lower orders are clamped to 1, higher to this.
  static constexpr int kMaxOrder = 5;
  // Deepest interval halving before a part is accepted as it stands.
  static constexpr int kMaxDepth = 40;
  // Parts that one interface call may refine over all its integrals. One integral on an integrand
  // that never settles spends its own budget (65,536 parts); a call repeats integrals many times, so
  // the call as a whole is bounded too.
  static constexpr long kCallPartBudget = 1L << 18;

  explicit ZRV2_gl_integral(double tolerance) : tolerance_(tolerance) {}

  // Integral of f over [a, b] with the rule of the given order, halving each part until the two
  // halves agree with the whole within tolerance x max(1, |whole|) (the tolerance given, or this
  // integral's own when it is not positive); the halving stops at a depth of kMaxDepth and after a
  // fixed budget of parts. A reversed interval gives the negated value; a
  // non-finite sample makes the result non-finite.
  // `call_budget` (optional) is what the current call has left of kCallPartBudget; a negative value
  // sets no limit beyond the integral's own. The parts refined are taken from it, and an integral that
  // runs it out before it settles, or starts with nothing left, is NaN: its caller fails instead of
  // trusting an unrefined value.
  double integrate(double (*f)(void* context, double t), void* context, double a, double b, int order,
                   double tolerance = 0.0, long* call_budget = nullptr) const;

  double tolerance() const { return tolerance_; }

 private:
  double tolerance_;
};

// Settings of curve-length measurement: the integral used, its rule order and tolerance and the
// neutral scale factors of the two ends.
struct ZRV2_curve_length_settings {
  static constexpr int kDefaultOrder = 3;
  static constexpr double kDefaultTolerance = 1e-13;

  explicit ZRV2_curve_length_settings(ZRV2_gl_integral* integral) : integrator(integral) {}

  ZRV2_gl_integral* integrator;  // not owned (the context record owns it)
  int order = kDefaultOrder;
  double tolerance = kDefaultTolerance;
  double start_scale = 1.0;
  double end_scale = 1.0;
  // Parts the current interface call may still refine over all its curve lengths: set to
  // ZRV2_gl_integral::kCallPartBudget when the outermost call starts, negative (no call limit)
  // outside calls. Nested calls share what the outer call has left.
  long parts_left = -1;
};
