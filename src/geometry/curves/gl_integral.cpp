#include "geometry/curves/gl_integral.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Rule {
  int count;
  double nodes[ZRV2_gl_integral::kMaxOrder];
  double weights[ZRV2_gl_integral::kMaxOrder];
};

// Nodes and weights on [-1, 1].
constexpr Rule kRules[ZRV2_gl_integral::kMaxOrder] = {
    {1, {0.0}, {2.0}},
    {2, {-0.5773502691896257, 0.5773502691896257}, {1.0, 1.0}},
    {3, {-0.7745966692414834, 0.0, 0.7745966692414834}, {0.5555555555555556, 0.8888888888888888, 0.5555555555555556}},
    {4,
     {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526},
     {0.3478548451374538, 0.6521451548625461, 0.6521451548625461, 0.3478548451374538}},
    {5,
     {-0.9061798459386640, -0.5384693101056831, 0.0, 0.5384693101056831, 0.9061798459386640},
     {0.2369268850561891, 0.4786286704993665, 0.5688888888888889, 0.4786286704993665, 0.2369268850561891}},
};

double apply(const Rule& rule, double (*f)(void*, double), void* context, double a, double b) {
  const double half = 0.5 * (b - a);
  const double mid = 0.5 * (a + b);
  double sum = 0.0;
  for (int i = 0; i < rule.count; ++i) sum += rule.weights[i] * f(context, mid + half * rule.nodes[i]);
  return half * sum;
}

// Parts refined before every further part is accepted as it stands; bounds the work on integrands
// that never settle.
constexpr int kPartBudget = 1 << 16;

double refine(const Rule& rule, double (*f)(void*, double), void* context, double a, double b, double whole,
              double tolerance, int depth, int& budget) {
  --budget;
  const double mid = 0.5 * (a + b);
  const double left = apply(rule, f, context, a, mid);
  const double right = apply(rule, f, context, mid, b);
  const double halves = left + right;
  if (!std::isfinite(halves)) return halves;
  const double scale = std::fabs(halves) > 1.0 ? std::fabs(halves) : 1.0;
  if (depth >= ZRV2_gl_integral::kMaxDepth || budget <= 0 || std::fabs(halves - whole) <= tolerance * scale ||
      mid <= a || mid >= b)
    return halves;
  return refine(rule, f, context, a, mid, left, tolerance, depth + 1, budget) +
         refine(rule, f, context, mid, b, right, tolerance, depth + 1, budget);
}

}  // namespace

double ZRV2_gl_integral::integrate(double (*f)(void*, double), void* context, double a, double b, int order,
                                   double tolerance, long* call_budget) const {
  if (f == nullptr || a == b) return 0.0;
  if (b < a) return -integrate(f, context, b, a, order, tolerance, call_budget);
  const bool call_bounded = call_budget != nullptr && *call_budget >= 0;
  if (call_bounded && *call_budget == 0) return std::numeric_limits<double>::quiet_NaN();
  const int index = order < 1 ? 0 : (order > kMaxOrder ? kMaxOrder - 1 : order - 1);
  const Rule& rule = kRules[index];
  const double tol = tolerance > 0.0 ? tolerance : tolerance_;
  const double whole = apply(rule, f, context, a, b);
  if (!std::isfinite(whole)) return whole;
  // The call's remainder limits this integral only when it is below the integral's own budget.
  const bool call_limits = call_bounded && *call_budget < kPartBudget;
  const int limit = call_limits ? static_cast<int>(*call_budget) : kPartBudget;
  int budget = limit;
  const double value = refine(rule, f, context, a, b, whole, tol, 0, budget);
  if (call_bounded) *call_budget = std::max(0L, *call_budget - (static_cast<long>(limit) - budget));
  if (call_limits && budget <= 0) return std::numeric_limits<double>::quiet_NaN();
  return value;
}
