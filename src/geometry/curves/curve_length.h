#pragma once
// The integrands of curve lengths: the speed of a curve, and of a spline from a private copy of its
// B-spline data (so that several integrals may run on one spline at once). Each integral is owned by
// the routine that measures with it.

#include "foundation/newton/bspline.h"
#include "geometry/curves/gl_integral.h"

class ZRV2_end_extension;
class ZRV2_geometry;
class ZRV2_spline;

// Speed |C'(t)| of a curve from its evaluation; the transformed flag is cleared for curves of kind
// PARAMETRIC, SPLINE or CONIC, whose length a rigid move does not change.
class ZRV2_curve_length_integral : public ZRV2_gl_integral {
 public:
  ZRV2_curve_length_integral(ZRV2_geometry* curve, int transformed, int order, double minimum_interval,
                             const ZRV2_gauss_legendre_tables* tables);
  double value(double t) override;

 protected:
  ZRV2_geometry* curve_;  // not owned
  int transformed_;
};

// Speed of a spline: through the spline itself when it has an end extension, else from a private copy
// of its B-spline data (a periodic spline's parameter wrapped into its period first).
class ZRV2_spline_curve_length_integral : public ZRV2_curve_length_integral {
 public:
  ZRV2_spline_curve_length_integral(ZRV2_spline* spline, int order, double minimum_interval,
                                    const ZRV2_gauss_legendre_tables* tables);
  double value(double t) override;
  // False when the spline had no B-spline data to copy.
  bool ready() const { return ready_; }

 private:
  ZRV2_bspline_curve curve_copy_;
  ZRV2_bspline_point_array values_;  // evaluation scratch, reused
  int periodic_ = 0;
  int extended_ = 0;
  bool ready_ = false;
  double epsilon_ = 0.0;  // the context's relative tolerance
};

// The length of a curve over [a, b] (a <= b; 0 when b - a is below the parameter tolerance) by
// Gauss-Legendre quadrature of the speed (use_quadrature 1) or refined chords (0); 1 on success, 0
// for a geometry that is no curve (reference kind other than 3), a failing piece or a refinement that
// did not settle. By class: splines knot span by knot span (shared among tasks when there are many),
// parametric curves piece by piece between their discontinuities, offset curves with no offset as
// their base curve, copies as their target scaled by their own transform.
int zrv2_curve_length(ZRV2_geometry* curve, double a, double b, double& length, int use_quadrature, int transformed);
// Signed length from a to b (the sign that of b - a), honouring a bounded curve's limits and end
// extensions and a periodic curve's period; 1 on success, 0 for non-finite parameters, parameters
// outside a bounded curve's limits or a part that cannot be measured.
int zrv2_length_between_parameters(ZRV2_geometry* curve, double a, double b, double& length, int use_quadrature,
                                   int transformed);
// Length over [a, b] inside an end extension: a custom extension as the curve's own base length, the
// others (straight or polynomial continuations) as the chord |C(b) - C(a)|. 1 on success.
int zrv2_end_extension_length(ZRV2_end_extension* extension, double a, double b, double& length, int use_quadrature,
                              int transformed);
// |C'(t)| evaluated with the transformed flag; within the parameter tolerance of a discontinuity of a
// parametric-family curve the derivative of one side: side 0 (the piece ending there) for s > 0, side
// 1 (the piece starting there) for s <= 0.
double zrv2_speed_at(ZRV2_geometry* curve, double s, double t, int transformed);

// The linear tolerance of length computations on a curve: the solve state's current linear tolerance,
// else the context's linear resolution.
double zrv2_length_tolerance(ZRV2_geometry* curve);

// The most tasks a spline length is shared among.
int zrv2_max_curve_length_tasks();

// ---- the knot spans of one spline length ----
// The spans are kept as interval records of three doubles each (start, end, length), as
// zrv2_split_at_knots writes them; only the first `intervals` records of the array are used.
constexpr int kZrv2LengthIntervalStride = 3;

// What every span measurement of one spline length reads; written by none of them, so tasks on
// different threads may share it.
struct ZRV2_spline_length_job {
  ZRV2_spline* spline;                       // not owned
  int order;                                 // quadrature order of every span
  double minimum_interval;                   // the spline's parameter tolerance
  const ZRV2_gauss_legendre_tables* tables;  // the kit context's tables; not owned
  int intervals;                             // N, the span count
  int tasks;                                 // T, the task count of the task path
  double tolerance;                          // the linear tolerance the refinement settles to
};

// The first span of task k: floor(k N / T) (task k measures up to the next task's first span).
int zrv2_first_interval_of_task(const ZRV2_spline_length_job& job, int k);
// A new integral for the job (order, minimum interval, tables) over a private copy of the spline's
// B-spline data; the caller owns it.
ZRV2_spline_curve_length_integral* zrv2_make_spline_integral(const ZRV2_spline_length_job& job);
// Measures every span with one integral, one after another, writing each record's length (a span
// whose integral is refused keeps 0). 1 on success; 0 when a refinement did not settle or the
// call's quadrature budget ran out.
int zrv2_measure_intervals_in_turn(const ZRV2_spline_length_job& job, double* intervals);
// Shares the spans among job.tasks tasks on a task list of the spline's context, offered to the
// application's run_multiple_tasks callback (run here when the application has none). Each task
// writes only the lengths of its own spans (NaN for a span that did not settle). 1 when every task
// finished.
int zrv2_run_curve_length_tasks(const ZRV2_spline_length_job& job, double* intervals);
// The sum of the first n records' lengths.
double zrv2_sum_interval_lengths(int n, const double* intervals);
