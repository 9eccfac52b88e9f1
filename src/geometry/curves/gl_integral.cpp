/*
 * Integrates functions by Gauss-Legendre quadrature and measures curve lengths by halving
 * intervals until two estimates agree. Node and weight tables are built by Newton iteration, and
 * one set made on first use is shared by the whole process. ZRV2_gl_integral reads such a table
 * for a single interval, and zrv2_refine_gl_length bisects on top of it under an optional atomic
 * budget. A second route estimates length from chords between curve points and needs no tables.
 * The adaptive integrator at the end is separate again, with its own constant rules and its own
 * budget.
 */
#include "geometry/curves/gl_integral.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "foundation/values/numeric_constants.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"

namespace {

using zrv2_numeric::kPi;

}  // namespace

int zrv2_gauss_legendre_tables(ZRV2_gauss_legendre_tables* tables, int n, double eps) {
  if (tables == nullptr || n < 1 || n > ZRV2_gauss_legendre_tables::kMaxOrder) return 0;
  // Nodes of order n sit at index n - 1 and its weights kMaxOrder places later.
  double* const nodes = tables->arrays[n - 1];
  double* const weights = tables->arrays[ZRV2_gauss_legendre_tables::kMaxOrder + n - 1];
  if (nodes == nullptr || weights == nullptr) return 0;
  // Roots are symmetric about 0, so only half are computed and each is stored twice. For n = 3 the
  // loop runs for k = 0 and 1, and k = 1 writes the middle entry both times.
  for (int k = 0; k < (n + 1) / 2; ++k) {
    // A close first guess at the root, counted from the largest: for n = 2 and k = 0 it gives
    // 0.588, while the root is 0.577.
    double z = std::cos(kPi * (k + 0.75) / (n + 0.5));
    double derivative = 1.0;
    bool last = false;
    // Newton converges in a handful of steps from this start; the bound only guards the loop.
    for (int step = 0; step < 100; ++step) {
      double p_prev = 0.0;
      double p = 1.0;
      for (int j = 0; j < n; ++j) {
        // The three-term recurrence for Legendre polynomials. After the loop p holds the value of
        // degree n at z and p_prev that of degree n - 1, the two the derivative formula needs.
        const double next = ((2.0 * j + 1.0) * z * p - j * p_prev) / (j + 1.0);
        p_prev = p;
        p = next;
      }
      derivative = n * (z * p - p_prev) / (z * z - 1.0);
      const double delta = p / derivative;
      z -= delta;
      // One more Newton step is made after the test first passes, so the derivative used for the
      // weight is taken at a converged z.
      if (last) break;
      // The middle root of an odd order is 0, where a relative test may never pass; the test on z
      // itself covers it.
      if (std::fabs(z) < eps || std::fabs(delta) < eps * std::fabs(z)) last = true;
    }
    // The loop starts at the largest root, so storing -z first gives nodes in ascending order.
    nodes[k] = -z;
    nodes[n - 1 - k] = z;
    const double w = 2.0 / ((1.0 - z * z) * derivative * derivative);
    weights[k] = w;
    weights[n - 1 - k] = w;
  }
  return 1;
}

// The entries must be null on entry: the loop overwrites them without freeing, and the cleanup
// hands each one to delete[], including those not yet reached.
int zrv2_build_gauss_legendre_tables(ZRV2_gauss_legendre_tables* tables, double eps) {
  if (tables == nullptr) return 0;
  constexpr int kMax = ZRV2_gauss_legendre_tables::kMaxOrder;
  try {
    for (int n = 1; n <= kMax; ++n) {
      tables->arrays[n - 1] = new double[static_cast<std::size_t>(n)]();
      tables->arrays[kMax + n - 1] = new double[static_cast<std::size_t>(n)]();
      zrv2_gauss_legendre_tables(tables, n, eps);
    }
  } catch (const std::bad_alloc&) {
    for (double*& array : tables->arrays) {
      delete[] array;
      // Cleared so that the set is left empty and a later free does not release the arrays twice
      // before the exception goes on.
      array = nullptr;
    }
    throw;
  }
  return 1;
}

ZRV2_gauss_legendre_tables* zrv2_create_gauss_legendre_tables(double eps) {
  auto* tables = new ZRV2_gauss_legendre_tables;
  try {
    zrv2_build_gauss_legendre_tables(tables, eps);
  } catch (...) {
    // The builder has already released its arrays when it throws, so only the set itself remains.
    delete tables;
    throw;
  }
  return tables;
}

void zrv2_free_gauss_legendre_tables(ZRV2_gauss_legendre_tables* tables) {
  if (tables == nullptr) return;
  for (double*& array : tables->arrays) {
    delete[] array;
    array = nullptr;
  }
  delete tables;
}

void zrv2_clamp_gl_order(int& order) {
  if (order <= 0) order = 1;
  if (order > ZRV2_gauss_legendre_tables::kMaxOrder) order = ZRV2_gauss_legendre_tables::kMaxOrder;
}

// The index i counts from 1. An order out of range is clamped, not refused, and i is checked
// against the clamped order. A result of 0 is ambiguous, since it is also the middle node of odd
// orders.
double zrv2_gl_node(const ZRV2_gauss_legendre_tables* tables, int i, int n) {
  zrv2_clamp_gl_order(n);
  if (tables == nullptr || i < 1 || i > n || tables->arrays[n - 1] == nullptr) return 0.0;
  return tables->arrays[n - 1][i - 1];
}

double zrv2_gl_weight(const ZRV2_gauss_legendre_tables* tables, int i, int n) {
  zrv2_clamp_gl_order(n);
  const double* const weights =
      tables != nullptr ? tables->arrays[ZRV2_gauss_legendre_tables::kMaxOrder + n - 1] : nullptr;
  if (weights == nullptr || i < 1 || i > n) return 0.0;
  return weights[i - 1];
}

// For k = 4 this gives 7, or 35 when rational. The result may exceed the largest table; the
// ZRV2_gl_integral constructor clamps it.
int zrv2_spline_gl_order(int k, int rational) { return (2 * k - 1) * (rational != 0 ? 5 : 1); }

ZRV2_gl_integral::ZRV2_gl_integral(int order, double minimum_interval, const ZRV2_gauss_legendre_tables* tables)
    : order_(order), minimum_interval_(minimum_interval), tables_(tables) {
  // integrate indexes the tables with order_ unchecked, so it has to be in range from here on.
  zrv2_clamp_gl_order(order_);
}

int ZRV2_gl_integral::integrate(double a, double b, double& result) {
  // Refuses reversed intervals, those shorter than the minimum and, through the negated
  // comparison, NaN bounds. On a return of 0 the result is not written.
  if (!(a <= b - minimum_interval_) || tables_ == nullptr) return 0;
  const double* const nodes = tables_->arrays[order_ - 1];
  const double* const weights = tables_->arrays[ZRV2_gauss_legendre_tables::kMaxOrder + order_ - 1];
  if (nodes == nullptr || weights == nullptr) return 0;
  // Maps the nodes from [-1, 1] to [a, b]: for 2 to 6, h = 2 and m = 4, so node -0.5 is sampled at
  // 3. The sum is scaled by h for the same reason.
  const double h = 0.5 * (b - a);
  const double m = 0.5 * (a + b);
  double sum = 0.0;
  for (int i = 0; i < order_; ++i) sum += weights[i] * value(m + h * nodes[i]);
  result = h * sum;
  return 1;
}

namespace {

// Owner of the process-wide set; the set goes at exit.
struct shared_tables_owner {
  ZRV2_gauss_legendre_tables* tables;
  shared_tables_owner() : tables(zrv2_create_gauss_legendre_tables(kZrv2GaussLegendreTolerance)) {}
  ~shared_tables_owner() { zrv2_free_gauss_legendre_tables(tables); }
  shared_tables_owner(const shared_tables_owner&) = delete;
  shared_tables_owner& operator=(const shared_tables_owner&) = delete;
};

}  // namespace

const ZRV2_gauss_legendre_tables* zrv2_shared_gauss_legendre_tables() {
  // Initialisation of a local static is thread-safe, and if building throws, the next call tries
  // again. The pointer must not be used once static objects are being destroyed at exit.
  static const shared_tables_owner owner;
  return owner.tables;
}

ZRV2_curve_length_settings::ZRV2_curve_length_settings(double epsilon) : tables(nullptr) {
  // The comparison is exact on purpose of sharing: only the very tolerance the shared set was
  // built with may use it, and another value gets a set of its own.
  if (epsilon == kZrv2GaussLegendreTolerance) {
    tables = zrv2_shared_gauss_legendre_tables();
  } else {
    owned_tables = zrv2_create_gauss_legendre_tables(epsilon);
    tables = owned_tables;
  }
}

// Frees through owned_tables, not tables, because tables may point to the shared set.
ZRV2_curve_length_settings::~ZRV2_curve_length_settings() { zrv2_free_gauss_legendre_tables(owned_tables); }

// A positive parts_left is a count, 0 means used up and a negative value means no limit. A plain
// decrement could take 0 to -1 and so turn an exhausted budget into an unlimited one; the exchange
// loop lowers only positive counts.
bool zrv2_take_length_part(ZRV2_curve_length_settings* settings) {
  if (settings == nullptr) return true;
  long left = settings->parts_left.load(std::memory_order_relaxed);
  while (left > 0) {
    // On failure the exchange reloads left, so the loop tests the current count again.
    if (settings->parts_left.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) return true;
  }
  return left < 0;
}

bool zrv2_length_budget_left(const ZRV2_curve_length_settings* settings) {
  return settings == nullptr || settings->parts_left.load(std::memory_order_relaxed) != 0;
}

// Compares the estimate for a to b with the sum over its halves and recurses while they differ.
// The flag proceed is shared by the whole recursion: once it is 0, pending parts return the
// estimates they already have, and the caller can see that refinement was cut short. The tolerance
// applies to each part and is not divided between halves.
double zrv2_refine_gl_length(double estimate, double a, double b, ZRV2_gl_integral& integral, double tolerance,
                             int& proceed, ZRV2_curve_length_settings* budget, int depth) {
  if (proceed == 0) return estimate;
  if (depth > ZRV2_gl_integral::kMaxDepth || !zrv2_take_length_part(budget)) {
    proceed = 0;
    return estimate;
  }
  const double m = 0.5 * (a + b);
  double left = 0.0;
  double right = 0.0;
  if (integral.integrate(a, m, left) == 0 || integral.integrate(m, b, right) == 0) {
    proceed = 0;
    return estimate;
  }
  const double sum = left + right;
  if (!std::isfinite(sum)) {
    proceed = 0;
    return sum;
  }
  if (std::fabs(sum - estimate) < tolerance) return sum;
  const double lower = zrv2_refine_gl_length(left, a, m, integral, tolerance, proceed, budget, depth + 1);
  // If the left half stopped early, the plain sum of both halves is used and the right one is not
  // refined.
  if (proceed == 0) return sum;
  return lower + zrv2_refine_gl_length(right, m, b, integral, tolerance, proceed, budget, depth + 1);
}

double zrv2_chord_length_estimate(const ZRV2_vector_2d& p0, const ZRV2_vector_2d& pm, const ZRV2_vector_2d& p1) {
  const double two = ZRV2_vector_2d::distance(p0, pm) + ZRV2_vector_2d::distance(pm, p1);
  const double one = ZRV2_vector_2d::distance(p0, p1);
  // Halving the step cuts the chord error to about a quarter, so a third of the gain is added as
  // correction: one = 10 and two = 10.3 give 10.4. This supposes pm is taken at the middle
  // parameter.
  return two + (two - one) / 3.0;
}

double zrv2_refine_chord_length(double estimate, double a, double m, double b, double tolerance,
                                const ZRV2_vector_2d& ca, const ZRV2_vector_2d& cm, const ZRV2_vector_2d& cb,
                                ZRV2_geometry* curve, int transformed, int depth) {
  if (curve == nullptr) return estimate;
  const double ptol = curve->parameter_tolerance();
  // Stops at pieces too short in parameter or length to matter, and at the depth limit.
  if (m - a < ptol || b - m < ptol || estimate < tolerance || depth > ZRV2_gl_integral::kMaxDepth) return estimate;
  ZRV2_vector_2d q1, q2;
  const double t1 = 0.5 * (a + m);
  const double t2 = 0.5 * (m + b);
  // The points at a, m and b are handed down, so each level evaluates only the two new quarter
  // points.
  curve->evaluate(t1, &q1, nullptr, nullptr, transformed, 2);
  curve->evaluate(t2, &q2, nullptr, nullptr, transformed, 2);
  const double left = zrv2_chord_length_estimate(ca, q1, cm);
  const double right = zrv2_chord_length_estimate(cm, q2, cb);
  if (std::fabs(left + right - estimate) <= tolerance) return left + right;
  return zrv2_refine_chord_length(left, a, t1, m, tolerance, ca, q1, cm, curve, transformed, depth + 1) +
         zrv2_refine_chord_length(right, m, t2, b, tolerance, cm, q2, cb, curve, transformed, depth + 1);
}

// Writes start, end and a zero for each kept span, so intervals needs room for 3 * (count - 1)
// values. With a = 0.5, b = 2 and knots 0, 0, 1, 2 the result is 0.5 to 1 and 1 to 2; the empty
// span between the repeated knots is dropped.
int zrv2_split_at_knots(int count, double a, double b, double tolerance, const double* knots, double* intervals) {
  if (count < 2 || knots == nullptr || intervals == nullptr) return 0;
  int n = 0;
  for (int j = 1; j < count; ++j) {
    double start = knots[j - 1];
    double end = knots[j];
    // A knot within tolerance of a or b keeps its own value, so an interval may reach slightly
    // past the requested range.
    if (start < a - tolerance) start = a;
    if (end > b + tolerance) end = b;
    if (start < end - tolerance) {
      intervals[3 * n] = start;
      intervals[3 * n + 1] = end;
      intervals[3 * n + 2] = 0.0;
      ++n;
    }
  }
  return n;
}

namespace {

constexpr int kAdaptiveMaxOrder = 5;
constexpr int kAdaptiveMaxDepth = 40;

// Entries past count are zero and are not read.
struct Rule {
  int count;
  double nodes[kAdaptiveMaxOrder];
  double weights[kAdaptiveMaxOrder];
};

// Nodes and weights on [-1, 1].
constexpr Rule kRules[kAdaptiveMaxOrder] = {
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
  // The budget is passed by reference and spent depth first by the whole recursion. When it runs
  // out, parts still waiting are halved once more and accepted.
  --budget;
  const double mid = 0.5 * (a + b);
  const double left = apply(rule, f, context, a, mid);
  const double right = apply(rule, f, context, mid, b);
  const double halves = left + right;
  if (!std::isfinite(halves)) return halves;
  // The tolerance is relative above 1 and absolute below: with 1e-6, a value of 200 may differ by
  // 2e-4 and a value of 0.01 by 1e-6.
  const double scale = std::fabs(halves) > 1.0 ? std::fabs(halves) : 1.0;
  // The tests on mid catch an interval so narrow that no double lies between its ends.
  if (depth >= kAdaptiveMaxDepth || budget <= 0 || std::fabs(halves - whole) <= tolerance * scale || mid <= a ||
      mid >= b)
    return halves;
  return refine(rule, f, context, a, mid, left, tolerance, depth + 1, budget) +
         refine(rule, f, context, mid, b, right, tolerance, depth + 1, budget);
}

}  // namespace

double zrv2_adaptive_gl_integral(double (*f)(void*, double), void* context, double a, double b, int order,
                                 double tolerance) {
  if (f == nullptr || a == b) return 0.0;
  // Reversed bounds change the sign, so the refinement below can count on a < b.
  if (b < a) return -zrv2_adaptive_gl_integral(f, context, b, a, order, tolerance);
  // Orders outside 1 to 5 use the nearest rule: 0 takes the one-point rule and 9 the five-point
  // rule.
  const int index = order < 1 ? 0 : (order > kAdaptiveMaxOrder ? kAdaptiveMaxOrder - 1 : order - 1);
  const Rule& rule = kRules[index];
  const double whole = apply(rule, f, context, a, b);
  if (!std::isfinite(whole)) return whole;
  int budget = kPartBudget;
  return refine(rule, f, context, a, b, whole, tolerance, 0, budget);
}
