#pragma once
// Gauss-Legendre quadrature: the node and weight tables of orders 1 to 40 (one set per process for the
// context's relative tolerance, built on first use), the integral over one interval with a fixed order, and the
// refinements that curve lengths are made of. An integral object holds only its order, minimum interval and a pointer
// to the tables; the tables are read-only once built, so integrals on different threads may share them.

#include <atomic>

#include "foundation/values/numeric_constants.h"

struct ZRV2_vector_2d;
class ZRV2_geometry;

// Nodes of orders 1 .. 40 in arrays[0 .. 39] (ascending in [-1, 1]), weights in arrays[40 .. 79].
struct ZRV2_gauss_legendre_tables {
  static constexpr int kMaxOrder = 40;
  double* arrays[2 * kMaxOrder] = {};
};

// Fills nodes and weights of order n (1 .. 40; arrays allocated) by Newton's method on P_n, stopping
// one step after |z| < eps or the step is below eps |z|; 1, or 0 for an order outside the range or
// unallocated arrays.
int zrv2_gauss_legendre_tables(ZRV2_gauss_legendre_tables* tables, int n, double eps);
// Allocates n nodes and n weights of every order and fills them; 1. std::bad_alloc passes through
// with every array already made freed.
int zrv2_build_gauss_legendre_tables(ZRV2_gauss_legendre_tables* tables, double eps);
// A new set built with tolerance eps; owned by the caller (free with zrv2_free_gauss_legendre_tables).
ZRV2_gauss_legendre_tables* zrv2_create_gauss_legendre_tables(double eps);
// Frees the 80 arrays and the set; null is ignored.
void zrv2_free_gauss_legendre_tables(ZRV2_gauss_legendre_tables* tables);
// The tolerance every context record builds its tables with (its relative tolerance).
inline constexpr double kZrv2GaussLegendreTolerance = zrv2_numeric::kRelativeTolerance;
// The process-wide set built with kZrv2GaussLegendreTolerance: made on the first call (safely when
// threads race; std::bad_alloc passes through and a later call tries again), read-only, freed at exit.
const ZRV2_gauss_legendre_tables* zrv2_shared_gauss_legendre_tables();
// Node or weight i (counted from 1) of order n (n clamped to 1 .. 40; i outside 1 .. n gives 0).
double zrv2_gl_node(const ZRV2_gauss_legendre_tables* tables, int i, int n);
double zrv2_gl_weight(const ZRV2_gauss_legendre_tables* tables, int i, int n);
// <= 0 becomes 1, above 40 becomes 40.
void zrv2_clamp_gl_order(int& order);
// The quadrature order for a spline of order k: (2k - 1), times 5 when rational.
int zrv2_spline_gl_order(int k, int rational);

// One fixed-order Gauss-Legendre integral of the integrand a subclass gives.
class ZRV2_gl_integral {
 public:
  static constexpr int kMaxOrder = ZRV2_gauss_legendre_tables::kMaxOrder;
  // Deepest halving of a length refinement; a part that has not settled there fails.
  static constexpr int kMaxDepth = 20;
  // Refinement steps (two integrals each) that one interface call may spend over all its curve
  // lengths. A call repeats lengths many times, so the call as a whole is bounded as well as each
  // refinement.
  static constexpr long kCallPartBudget = 1L << 17;

  ZRV2_gl_integral(int order, double minimum_interval, const ZRV2_gauss_legendre_tables* tables);
  virtual ~ZRV2_gl_integral() = default;
  ZRV2_gl_integral(const ZRV2_gl_integral&) = delete;
  ZRV2_gl_integral& operator=(const ZRV2_gl_integral&) = delete;

  virtual double value(double t) = 0;

  // 0 when a > b - minimum interval (or there are no tables), else 1 with the rule's value over [a, b].
  int integrate(double a, double b, double& result);

  int order() const { return order_; }
  double minimum_interval() const { return minimum_interval_; }
  const ZRV2_gauss_legendre_tables* tables() const { return tables_; }

 private:
  int order_;
  double minimum_interval_;
  const ZRV2_gauss_legendre_tables* tables_;  // not owned
};

// Settings of curve-length measurement kept by the context record: the quadrature tables and the
// refinement budget of one interface call.
struct ZRV2_curve_length_settings {
  // The quadrature order of a curve length on a non-spline curve.
  static constexpr int kDefaultOrder = 6;

  // The tables of tolerance `epsilon`: the process-wide set for kZrv2GaussLegendreTolerance (the
  // context's relative tolerance), a set of its own for any other tolerance.
  explicit ZRV2_curve_length_settings(double epsilon);
  ~ZRV2_curve_length_settings();
  ZRV2_curve_length_settings(const ZRV2_curve_length_settings&) = delete;
  ZRV2_curve_length_settings& operator=(const ZRV2_curve_length_settings&) = delete;

  const ZRV2_gauss_legendre_tables* tables;  // read-only; owned_tables or the process-wide set
  // What the current call may still spend: set to ZRV2_gl_integral::kCallPartBudget when the
  // outermost call starts, negative (no call limit) outside calls.
  std::atomic<long> parts_left{-1};

 private:
  ZRV2_gauss_legendre_tables* owned_tables = nullptr;  // a set of another tolerance; null when shared
};

// Takes one refinement step from the budget (null or negative: unlimited); false when it is spent.
bool zrv2_take_length_part(ZRV2_curve_length_settings* settings);
// False when the current call's budget is spent already (a length then fails without sampling).
bool zrv2_length_budget_left(const ZRV2_curve_length_settings* settings);

// Refines a Gauss-Legendre estimate over [a, b] by halving until the halves agree within tolerance.
// Returns the estimate at once when `proceed` is 0; clears `proceed` (and returns the estimate) when a
// half is refused, the depth passes ZRV2_gl_integral::kMaxDepth or the budget is spent, so the caller knows the value
// did not settle.
double zrv2_refine_gl_length(double estimate, double a, double b, ZRV2_gl_integral& integral, double tolerance,
                             int& proceed, ZRV2_curve_length_settings* budget = nullptr, int depth = 0);

// A + (A - B) / 3 with A the two chords p0-pm-p1 and B the single chord p0-p1.
double zrv2_chord_length_estimate(const ZRV2_vector_2d& p0, const ZRV2_vector_2d& pm, const ZRV2_vector_2d& p1);
// Refines a chord estimate over a, m, b by quarter points until the halves agree within tolerance;
// stops at intervals below the curve's parameter tolerance, lengths below the tolerance, or
// ZRV2_gl_integral::kMaxDepth.
double zrv2_refine_chord_length(double estimate, double a, double m, double b, double tolerance,
                                const ZRV2_vector_2d& ca, const ZRV2_vector_2d& cm, const ZRV2_vector_2d& cb,
                                ZRV2_geometry* curve, int transformed, int depth = 0);

// Splits [a, b] at the knots: span [knot(j-1), knot(j)] clipped to [a, b] and kept when longer than
// tol; the intervals as {start, end, length (0)} triples. Answers the number of intervals (at most
// count - 1; none with fewer than 2 knots).
int zrv2_split_at_knots(int count, double a, double b, double tolerance, const double* knots, double* intervals);

// Adaptive integral of f over [a, b] by a fixed rule of the given order (1 .. 5), halving each part
// until both halves agree with the whole within tolerance x max(1, |whole|); at most 40 levels and
// 65,536 parts. A reversed interval gives the negated value; a non-finite sample makes the result
// non-finite. For integrands that are not curve lengths (areas, stretch rates).
double zrv2_adaptive_gl_integral(double (*f)(void* context, double t), void* context, double a, double b, int order,
                                 double tolerance);
