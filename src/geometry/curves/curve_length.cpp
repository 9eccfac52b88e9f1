// Curve lengths: Gauss-Legendre quadrature of the speed (or chords) per geometry class, and the signed
// length between two parameters that honours limits, end extensions and periods.

#include "geometry/curves/curve_length.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "geometry/curves/end_extension.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/curves/parametric.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/task_list.h"
#include "interface/solve_state.h"
#include "resolve/wrap_into_range.h"
#include "zrv/zrv_enums.h"

namespace {

// Null without a context or length settings; callers hand that null straight on to the integral.
const ZRV2_gauss_legendre_tables* tables_of(ZRV2_geometry* curve) {
  return curve->context != nullptr && curve->context->curve_length != nullptr ? curve->context->curve_length->tables
                                                                              : nullptr;
}

// May answer null, so the result goes through zrv2_length_budget_left or into the refinement and
// is not dereferenced here.
ZRV2_curve_length_settings* budget_of(ZRV2_geometry* curve) {
  return curve->context != nullptr ? curve->context->curve_length : nullptr;
}

double relative_epsilon(ZRV2_geometry* curve) { return zrv2_relative_tolerance(curve->context); }

// True when the halves of [a, b] would be refused by an integral of this minimum interval. Such an
// interval keeps its one-rule estimate: a refused half there says nothing about the value settling,
// and failing it would fail every length that ends just past a knot or starts just inside a range.
bool too_short_to_halve(double a, double b, double minimum_interval) {
  // The tests are negated so that a NaN end counts as too short. With [0, 1] and a minimum of 0.5
  // both halves just fit (0 <= 0 and 0.5 <= 0.5); with 0.6 the first test fails and the interval
  // is kept whole.
  const double m = 0.5 * (a + b);
  return !(a <= m - minimum_interval) || !(m <= b - minimum_interval);
}

// The base length of one piece [a, b] (a < b): chords refined, or quadrature refined.
int measure_piece(ZRV2_geometry* curve, double a, double b, double& length, int use_quadrature, int transformed) {
  const double tolerance = zrv2_length_tolerance(curve);
  // The chord path samples both ends and the middle, and hands those points to the refinement so
  // they need not be evaluated again. It neither asks for nor spends the quadrature budget.
  if (use_quadrature == 0) {
    const double m = 0.5 * (a + b);
    ZRV2_vector_2d ca, cm, cb;
    curve->evaluate(a, &ca, nullptr, nullptr, transformed, 2);
    curve->evaluate(m, &cm, nullptr, nullptr, transformed, 2);
    curve->evaluate(b, &cb, nullptr, nullptr, transformed, 2);
    const double estimate = zrv2_chord_length_estimate(ca, cm, cb);
    length = zrv2_refine_chord_length(estimate, a, m, b, tolerance, ca, cm, cb, curve, transformed);
    return std::isfinite(length) ? 1 : 0;
  }
  ZRV2_curve_length_settings* const budget = budget_of(curve);
  // An exhausted budget fails the piece before any evaluation is spent on it.
  if (!zrv2_length_budget_left(budget)) return 0;
  // The curve's parameter tolerance doubles as the shortest interval the integral accepts, and
  // too_short_to_halve is asked with that same minimum below.
  ZRV2_curve_length_integral integral(curve, transformed, ZRV2_curve_length_settings::kDefaultOrder,
                                      curve->parameter_tolerance(), tables_of(curve));
  double estimate = 0.0;
  if (integral.integrate(a, b, estimate) == 0) return 0;
  if (too_short_to_halve(a, b, integral.minimum_interval())) {
    length = estimate;
    return std::isfinite(length) ? 1 : 0;
  }
  // The refinement reports through proceed: a zero afterwards means the value did not settle, and
  // the piece fails even if the returned number is finite.
  int proceed = 1;
  length = zrv2_refine_gl_length(estimate, a, b, integral, tolerance, proceed, budget);
  return proceed != 0 && std::isfinite(length) ? 1 : 0;
}

}  // namespace

// Takes the solve state's tolerance first, then the context's resolution, then the built-in
// default. The negated comparison also sends a NaN on to the next source, so the result is
// positive even for a null curve.
double zrv2_length_tolerance(ZRV2_geometry* curve) {
  double tolerance = zrv2_linear_tolerance(curve != nullptr ? curve->solve_state : nullptr);
  if (!(tolerance > 0.0)) tolerance = zrv2_linear_resolution(curve != nullptr ? curve->context : nullptr);
  return tolerance > 0.0 ? tolerance : zrv2_tolerance::kDefaultLinearResolution;
}

// Upper bound on the tasks one spline length is divided into; spline_curve_length applies it.
int zrv2_max_curve_length_tasks() { return 8; }

ZRV2_curve_length_integral::ZRV2_curve_length_integral(ZRV2_geometry* curve, int transformed, int order,
                                                       double minimum_interval,
                                                       const ZRV2_gauss_legendre_tables* tables)
    : ZRV2_gl_integral(order, minimum_interval, tables), curve_(curve), transformed_(transformed) {
  // For these three kinds the integrand is evaluated with the transformed flag at 0, whatever the
  // caller asked for. A null curve passes here, but value() dereferences it.
  const int kind = curve != nullptr ? curve->kind() : 0;
  if (kind == PARAMETRIC || kind == SPLINE || kind == CONIC) transformed_ = 0;
}

// The integrand is the speed, the length of the first derivative, so its integral over t is the
// arc length. A circle of radius 2 run by its angle has speed 2 everywhere, which over half a turn
// gives 2 * pi.
double ZRV2_curve_length_integral::value(double t) {
  ZRV2_vector_2d d1;
  curve_->evaluate(t, nullptr, &d1, nullptr, transformed_, 2);
  return ZRV2_vector_2d::length(d1);
}

// ---- base length ----

namespace {

int base_curve_length(ZRV2_geometry* curve, double a, double b, double& length, int use_quadrature, int transformed) {
  if (curve->reference_kind() != 3 || !std::isfinite(a) || !std::isfinite(b)) return 0;
  // Reversed ends fall in here too: a = 3 and b = 1 succeed with length 0, not a negative length.
  // Callers that want a sign must order the ends first, as zrv2_length_between_parameters does.
  if (b - a < curve->parameter_tolerance()) {
    length = 0.0;
    return 1;
  }
  return measure_piece(curve, a, b, length, use_quadrature, transformed);
}

// Declared ahead because zrv2_curve_length dispatches to it, while its body needs the spline
// integral and the task code further down.
int spline_curve_length(ZRV2_spline* spline, double a, double b, double& length);

}  // namespace

// ---- parametric family ----

namespace {

// Cuts [a, b] at the curve's discontinuities so that no quadrature rule spans a jump in the
// derivative. With a = 0, b = 10 and discontinuities at 4 and 7 the pieces are [0, 4], [4, 7] and
// [7, 10]. The loop counts on ascending order, since the first discontinuity at or beyond b ends
// it.
int parametric_curve_length(ZRV2_geometry* curve, double a, double b, double& length, int use_quadrature,
                            int transformed) {
  const int count = curve->discontinuity_count();
  if (count <= 0) return base_curve_length(curve, a, b, length, use_quadrature, transformed);
  if (curve->reference_kind() != 3 || !std::isfinite(a) || !std::isfinite(b)) return 0;
  const double tol = curve->parameter_tolerance();
  const double lin = zrv2_linear_resolution(curve->context);
  double sum = 0.0;
  double start = a;
  // One round more than there are discontinuities: the extra round measures what remains up to b.
  for (int i = 0; i <= count; ++i) {
    double end = b;
    bool last = true;
    if (i < count) {
      // Preset to b, so a call that leaves it unwritten makes this round the last one instead of
      // cutting at a stray value.
      double at = b;
      curve->discontinuity_data(i, &at, nullptr, nullptr, nullptr, 1);
      if (!std::isfinite(at) || at <= a) continue;  // passed over
      if (at < b) {
        end = at;
        last = false;
      }
    }
    // A piece below the tolerance is not measured and start stays put, so the next piece absorbs
    // it. With a tolerance of 0.01 and discontinuities at 4 and 4.005, the piece after [0, 4]
    // starts at 4. A remainder that short before b is left out of the sum.
    if (end - start >= tol) {
      double piece = 0.0;
      // A negative piece within the linear resolution is accepted as rounding; anything below that
      // fails the whole length.
      if (measure_piece(curve, start, end, piece, use_quadrature, transformed) == 0 || piece < -lin) return 0;
      sum += piece;
      start = end;
    }
    if (last) break;
  }
  length = sum;
  return 1;
}

// The first geometry that is no copy along the chain of targets from `copy`; null when the chain
// breaks off (a copy without a target) or closes on itself. The second walker goes two steps for the
// first's one, so a closed chain is found within two rounds of it, however long the chain is.
ZRV2_geometry* copy_chain_end(ZRV2_copy_geometry* copy) {
  ZRV2_geometry* slow = copy;
  ZRV2_geometry* fast = copy;
  for (;;) {
    // The checks run after each single step, so short loops end at once: a copy that targets
    // itself is caught on the first step, two copies that target each other on the second.
    for (int step = 0; step < 2; ++step) {
      auto* const c = dynamic_cast<ZRV2_copy_geometry*>(fast);
      if (c == nullptr) return fast;
      fast = c->target();
      if (fast == nullptr || fast == slow) return nullptr;
    }
    // Every geometry the fast walker has left behind is a copy.
    slow = static_cast<ZRV2_copy_geometry*>(slow)->target();
    // Catches the walkers meeting because the slow one moved; the inner check only sees meetings
    // caused by a step of the fast one.
    if (slow == fast) return nullptr;
  }
}

}  // namespace

// Speed at one parameter, with a side choice at the discontinuities of parametric curves, where
// the derivative has two values. Other curves go straight to the plain derivative.
double zrv2_speed_at(ZRV2_geometry* curve, double s, double t, int transformed) {
  if (curve == nullptr) return 0.0;
  if (dynamic_cast<ZRV2_parametric*>(curve) != nullptr) {
    const int count = curve->discontinuity_count();
    const double tol = curve->parameter_tolerance();
    for (int i = 0; i < count; ++i) {
      // Preset to NaN, so an unwritten position fails the distance test below and the
      // discontinuity is ignored.
      double at = std::numeric_limits<double>::quiet_NaN();
      ZRV2_vector_2d before, after;
      curve->discontinuity_data(i, &at, nullptr, &before, &after, 1);
      // At a discontinuity the side comes from the direction: s > 0 reads side 0 (the piece before it,
      // as an upper end is reached), s <= 0 side 1 (the piece after it).
      if (std::fabs(t - at) < tol) return ZRV2_vector_2d::length(s > 0.0 ? before : after);
    }
  }
  ZRV2_vector_2d d1;
  curve->evaluate(t, nullptr, &d1, nullptr, transformed, 2);
  return ZRV2_vector_2d::length(d1);
}

// Dispatches on the class of the curve, the spline test coming first. Splines take neither
// use_quadrature nor transformed: they are integrated by quadrature from their active curve or,
// when extended, through the spline object. The ends are expected in ascending order, because the
// class routines treat a reversed interval as empty.
int zrv2_curve_length(ZRV2_geometry* curve, double a, double b, double& length, int use_quadrature, int transformed) {
  if (curve == nullptr) return 0;
  if (ZRV2_spline* const spline = curve->as_spline()) {
    if (!std::isfinite(a) || !std::isfinite(b)) return 0;
    return spline_curve_length(spline, a, b, length);
  }
  if (auto* const copy = dynamic_cast<ZRV2_copy_geometry*>(curve)) {
    // A copy measures the geometry at the end of its chain of targets untransformed, then scales by
    // its own move while solving.
    ZRV2_geometry* const source = copy_chain_end(copy);
    if (source == nullptr) return 0;
    double measured = 0.0;
    // The source is measured with the flag at 0 so that the move enters once, through the scaling
    // below, and not a second time through the evaluated points.
    if (zrv2_curve_length(source, a, b, measured, use_quadrature, 0) == 0) return 0;
    length = transformed != 0 && copy->phase() != 0 ? zrv2_scale_length(copy, measured) : measured;
    return 1;
  }
  if (auto* const offset = dynamic_cast<ZRV2_orig_offset_curve*>(curve)) {
    const double lin = zrv2_linear_resolution(curve->context);
    ZRV2_geometry* const base = offset->base_curve();
    // An offset of practically zero is measured on its base curve. The base must be neither the
    // curve itself nor another offset curve, so this shortcut cannot recurse from offset to
    // offset.
    if (std::fabs(offset->offset_distance(transformed)) < lin && base != nullptr && base != curve &&
        dynamic_cast<ZRV2_orig_offset_curve*>(base) == nullptr) {
      // Holds the base's own end extensions off during the measurement; the guard lives until the
      // recursive call has returned.
      ZRV2_end_extension_guard suspended(base);
      return zrv2_curve_length(base, a, b, length, use_quadrature, transformed);
    }
    return base_curve_length(curve, a, b, length, use_quadrature, transformed);
  }
  if (dynamic_cast<ZRV2_parametric*>(curve) != nullptr)
    return parametric_curve_length(curve, a, b, length, use_quadrature, transformed);
  return base_curve_length(curve, a, b, length, use_quadrature, transformed);
}

// Type 0 is measured along the curve like any other stretch. For other types the length is the
// distance between the two end points, so an extension from (0, 0) to (3, 4) gives 5 and
// use_quadrature plays no part.
int zrv2_end_extension_length(ZRV2_end_extension* extension, double a, double b, double& length, int use_quadrature,
                              int transformed) {
  ZRV2_geometry* const curve = extension != nullptr ? extension->curve() : nullptr;
  if (curve == nullptr) return 0;
  if (extension->type() == 0) return base_curve_length(curve, a, b, length, use_quadrature, transformed);
  ZRV2_vector_2d ca, cb;
  curve->evaluate(a, &ca, nullptr, nullptr, transformed, 2);
  curve->evaluate(b, &cb, nullptr, nullptr, transformed, 2);
  length = ZRV2_vector_2d::distance(ca, cb);
  return std::isfinite(length) ? 1 : 0;
}

// ---- signed length between parameters ----

namespace {

// Needs a <= b. Splits the interval into a part on the low extension, a part on the high extension
// and the core between them. With extensions joining at 0 and 10, the interval [-2, 12] is
// measured as [-2, 0], [10, 12] and [0, 10]. Ends beyond the limits by more than the tolerance are
// refused, not clamped.
int bounded_length(ZRV2_geometry* curve, double a, double b, double lower, double upper, double& length,
                   int use_quadrature, int transformed) {
  const double tol = curve->parameter_tolerance();
  if (a < lower - tol || b > upper + tol) return 0;
  double sum = 0.0;
  double from = a;
  double to = b;
  ZRV2_end_extension* const low = curve->min_end_extension();
  if (low != nullptr && low->is_enabled()) {
    // The larger of the extension's two parameters is where it meets the curve, in whichever order
    // they are stored.
    const double p = low->end_parameter() < low->start_parameter() ? low->start_parameter() : low->end_parameter();
    if (from < p) {
      // An interval wholly on the extension stops at its own end: with the joint at 0, [-2, -1] is
      // measured here, from becomes -1, and nothing is left for the core.
      const double stop = to < p ? to : p;
      double piece = 0.0;
      if (stop - from >= tol) {
        if (zrv2_end_extension_length(low, from, stop, piece, use_quadrature, transformed) == 0) return 0;
        sum += piece;
      }
      from = stop;
    }
  }
  ZRV2_end_extension* const high = curve->max_end_extension();
  if (high != nullptr && high->is_enabled()) {
    // Mirror of the low side: the smaller parameter is the joint with the curve.
    const double q = high->start_parameter() < high->end_parameter() ? high->start_parameter() : high->end_parameter();
    if (to > q) {
      const double begin = from > q ? from : q;
      double piece = 0.0;
      if (to - begin >= tol) {
        if (zrv2_end_extension_length(high, begin, to, piece, use_quadrature, transformed) == 0) return 0;
        sum += piece;
      }
      // Moves the upper end back to the joint, so the high extension's part is not counted again
      // in the core.
      to = begin;
    }
  }
  if (to - from >= tol) {
    // Both extension parts are already in the sum, so the core is measured with extensions
    // suspended. The guard must not be set earlier, because the extension measurements above
    // evaluate through the curve.
    ZRV2_end_extension_guard suspended(curve);
    double piece = 0.0;
    if (zrv2_curve_length(curve, from, to, piece, use_quadrature, transformed) == 0) return 0;
    sum += piece;
  }
  length = sum;
  return 1;
}

// The most whole periods a periodic length counts.
constexpr double kMaxWholePeriods = 1e6;

// Adds whole periods to a remainder found by wrapping both ends into [lo, hi]. With the range [0,
// 10], a = 8 and b = 23 the span of 15 holds one whole period; the ends wrap to 8 and 3, so [8,
// 10] and [0, 3] are added.
int periodic_length(ZRV2_geometry* curve, double a, double b, double lo, double hi, double& length, int use_quadrature,
                    int transformed) {
  const double tol = curve->parameter_tolerance();
  const double period = hi - lo;
  // Written as a negation so that a NaN period is refused along with one too small to divide by.
  if (!(period > tol)) return 0;
  const double eps = zrv2_relative_tolerance(curve->context);
  const double smaller = a < b ? a : b;
  const double larger = a < b ? b : a;
  const double whole = std::floor((larger - smaller) / period);
  // A span of more periods than a double can count is no length a caller can use.
  if (!(whole < kMaxWholePeriods)) return 0;
  double sum = 0.0;
  if (whole >= 1.0) {
    double one = 0.0;
    // One period is measured once and multiplied, so the cost does not grow with the number of
    // turns.
    if (zrv2_curve_length(curve, lo, hi, one, use_quadrature, transformed) == 0) return 0;
    sum += whole * one;
  }
  // The wrap takes the upper bound before the lower one.
  const double m = zrv2_wrap_into_range(smaller, eps, hi, lo);
  const double l = zrv2_wrap_into_range(larger, eps, hi, lo);
  double piece = 0.0;
  // When the wrapped ends agree within the tolerance neither branch runs: a = 2 and b = 22 on [0,
  // 10] is exactly two periods with no remainder.
  if (l >= m + tol) {
    if (zrv2_curve_length(curve, m, l, piece, use_quadrature, transformed) == 0) return 0;
    sum += piece;
  } else if (l <= m - tol) {
    if (zrv2_curve_length(curve, m, hi, piece, use_quadrature, transformed) == 0) return 0;
    sum += piece;
    if (zrv2_curve_length(curve, lo, l, piece, use_quadrature, transformed) == 0) return 0;
    sum += piece;
  }
  length = sum;
  return 1;
}

}  // namespace

// Orders the ends, measures the positive length and puts the sign back at the end: from 5 to 2
// measures [2, 5] and answers its negative. Curves with limits go to bounded_length, the others to
// periodic_length. On failure the caller's length is left as it was.
int zrv2_length_between_parameters(ZRV2_geometry* curve, double a, double b, double& length, int use_quadrature,
                                   int transformed) {
  if (curve == nullptr || !std::isfinite(a) || !std::isfinite(b)) return 0;
  if (std::fabs(b - a) < curve->parameter_tolerance()) {
    length = 0.0;
    return 1;
  }
  const double sign = b < a ? -1.0 : 1.0;
  const double from = b < a ? b : a;
  const double to = b < a ? a : b;
  double upper = 0.0;
  double lower = 0.0;
  double measured = 0.0;
  int ok = 0;
  // Both limit queries fill the upper bound first, hence the order of the arguments.
  if (curve->limits(upper, lower)) {
    ok = bounded_length(curve, from, to, lower, upper, measured, use_quadrature, transformed);
  } else {
    const double p = curve->period();
    double hi = 0.0;
    double lo = 0.0;
    // Without a usable range of its own the curve is taken to repeat over [0, period].
    if (!curve->bounded_limits(hi, lo) || !(hi - lo > 0.0)) {
      lo = 0.0;
      hi = p;
    }
    ok = periodic_length(curve, from, to, lo, hi, measured, use_quadrature, transformed);
  }
  if (ok == 0) return 0;
  length = sign * measured;
  return 1;
}

// Member form of the signed length, always by quadrature. Without with_extensions the extensions
// stay suspended for the whole call, so the limits are queried under the guard as well.
int ZRV2_geometry::length_between_parameters(double from, double to, double& length, int transformed,
                                             int with_extensions) {
  if (with_extensions != 0) return zrv2_length_between_parameters(this, from, to, length, 1, transformed);
  ZRV2_end_extension_guard suspended(this);
  return zrv2_length_between_parameters(this, from, to, length, 1, transformed);
}

// ---- splines ----

ZRV2_spline_curve_length_integral::ZRV2_spline_curve_length_integral(ZRV2_spline* spline, int order,
                                                                     double minimum_interval,
                                                                     const ZRV2_gauss_legendre_tables* tables)
    : ZRV2_curve_length_integral(spline, 0, order, minimum_interval, tables) {
  // The extension and bounds flags are read once, here, so the integral must be built while the
  // extensions are in the state that is to be measured.
  if (spline == nullptr) return;
  const ZRV2_end_extension* const low = spline->min_end_extension();
  const ZRV2_end_extension* const high = spline->max_end_extension();
  extended_ = (low != nullptr && low->is_enabled()) || (high != nullptr && high->is_enabled()) ? 1 : 0;
  periodic_ = spline->has_bounds() ? 0 : 1;
  epsilon_ = relative_epsilon(spline);
  const ZRV2_bspline_curve* const source = spline->active_curve();
  if (source == nullptr || source->knot_count() < 2) return;
  // Knots and control points go into a curve owned by this integral, so evaluating it does not go
  // through the spline object. That is what lets several tasks integrate one spline at a time.
  if (!curve_copy_.set_knots(source->degree(), source->knot_count(), source->knots(), nullptr)) return;
  if (!curve_copy_.set_control_points(source->control_points())) return;
  ready_ = curve_copy_.is_valid();
}

// An extended spline is evaluated through the spline object, because the copied curve knows
// nothing of the extensions. Otherwise the private copy supplies the speed.
double ZRV2_spline_curve_length_integral::value(double t) {
  if (extended_ != 0) return ZRV2_curve_length_integral::value(t);
  if (!ready_) return 0.0;
  if (periodic_ != 0) {
    const int p = curve_copy_.degree();
    const int count = curve_copy_.knot_count();
    const double* const knots = curve_copy_.knots();
    // Wraps into the valid range between knots[p] and knots[count - p - 1]; with degree 3 and 12
    // knots that is knots[3] to knots[8].
    t = zrv2_wrap_into_range(t, epsilon_, knots[count - p - 1], knots[p]);
  }
  // Derivatives up to order 1 are requested; entry 1 holds the first.
  if (!curve_copy_.evaluate(ZRV2_bspline_parameter{t, ZRV2_BSPLINE_LEFT_CONTINUOUS}, 1, values_)) return 0.0;
  return ZRV2_vector_2d::length(values_[1]);
}

namespace {

// One span's length by the job's integral: NaN when the refinement did not settle, so that the sum
// becomes unusable and the whole length fails. A span whose integral is refused counts 0.
double measure_interval(const ZRV2_spline_length_job& job, ZRV2_spline_curve_length_integral& integral,
                        const double* record, ZRV2_curve_length_settings* budget) {
  double estimate = 0.0;
  if (integral.integrate(record[0], record[1], estimate) == 0) return 0.0;
  // Same rule as in measure_piece: a span whose halves would be refused keeps its single estimate.
  if (too_short_to_halve(record[0], record[1], integral.minimum_interval())) return estimate;
  int proceed = 1;
  const double value = zrv2_refine_gl_length(estimate, record[0], record[1], integral, job.tolerance, proceed, budget);
  return proceed != 0 ? value : std::numeric_limits<double>::quiet_NaN();
}

// Measures a consecutive run of spans and writes only the third slot of each record. The runs of
// different tasks do not overlap, so the shared array needs no lock. The job and the array are
// borrowed and must outlive the run.
class CurveLengthTask : public ZRV2_task {
 public:
  CurveLengthTask(const ZRV2_spline_length_job* job, int index, double* intervals)
      : job_(job), index_(index), intervals_(intervals) {}

  void run() override {
    state = 1;
    const int first = zrv2_first_interval_of_task(*job_, index_);
    // The first span of the next task is this one's end, so neighbouring runs meet without gap or
    // overlap.
    const int last = zrv2_first_interval_of_task(*job_, index_ + 1);
    for (int i = first; i < last; ++i) measure_span(intervals_ + kZrv2LengthIntervalStride * i);
    state = kFinished;
  }

  // A fresh integral per span: tasks share no evaluation scratch. Tasks may run on other threads, so
  // the call's quadrature budget (written by every refinement) is not touched here; the depth cap
  // bounds each refinement.
  void measure_span(double* record) const {
    std::unique_ptr<ZRV2_spline_curve_length_integral> integral(zrv2_make_spline_integral(*job_));
    record[2] = measure_interval(*job_, *integral, record, nullptr);
  }

 private:
  const ZRV2_spline_length_job* job_;
  int index_;
  double* intervals_;
};

}  // namespace

// Spreads the spans evenly: 10 spans over 3 tasks start at 0, 3 and 6, and k = 3 answers 10, the
// end of the last run. The product is taken in 64 bits so that it cannot overflow an int.
int zrv2_first_interval_of_task(const ZRV2_spline_length_job& job, int k) {
  if (job.tasks <= 0) return 0;
  return static_cast<int>(static_cast<long long>(k) * job.intervals / job.tasks);
}

// The caller owns the returned integral; both users here hold it in a unique_ptr.
ZRV2_spline_curve_length_integral* zrv2_make_spline_integral(const ZRV2_spline_length_job& job) {
  return new ZRV2_spline_curve_length_integral(job.spline, job.order, job.minimum_interval, job.tables);
}

// Serial counterpart of the tasks: one integral serves all spans and the context's budget is
// charged. It stops at the first span that is not finite, leaving later records unmeasured.
int zrv2_measure_intervals_in_turn(const ZRV2_spline_length_job& job, double* intervals) {
  ZRV2_curve_length_settings* const budget = budget_of(job.spline);
  if (!zrv2_length_budget_left(budget)) return 0;
  std::unique_ptr<ZRV2_spline_curve_length_integral> integral(zrv2_make_spline_integral(job));
  for (int i = 0; i < job.intervals; ++i) {
    double* const record = intervals + kZrv2LengthIntervalStride * i;
    record[2] = measure_interval(job, *integral, record, budget);
    if (!std::isfinite(record[2])) return 0;
  }
  return 1;
}

// The tasks keep a pointer to job, which holds because the list is run before this returns.
// Success means only that the tasks finished; a span that did not settle shows up as NaN in the
// sum.
int zrv2_run_curve_length_tasks(const ZRV2_spline_length_job& job, double* intervals) {
  ZRV2_task_list list(job.spline->context);
  for (int i = 0; i < job.tasks; ++i) list.add(new CurveLengthTask(&job, i, intervals));
  list.mode = ZRV2_task_list::kOfferToApplication;
  return list.run() && list.finished() ? 1 : 0;
}

// Each record is start, end, length. A single NaN length makes the sum NaN, which the caller
// relies on to detect a failed span.
double zrv2_sum_interval_lengths(int n, const double* intervals) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i) sum += intervals[kZrv2LengthIntervalStride * i + 2];
  return sum;
}

namespace {

// Cuts [a, b] at the knots, measures each span and adds them up, since a spline is smooth only
// between its knots. Few spans or an extended spline are measured in turn, the rest by tasks.
int spline_curve_length(ZRV2_spline* spline, double a, double b, double& length) {
  const int k = spline->spline_order();
  const int order = zrv2_spline_gl_order(k, spline->spline_is_rational());
  // Knot count is control points plus order: 7 points at order 4 need 11 knots. If the active
  // curve holds another number, the length is refused.
  const int knots = spline->spline_control_point_count() + k;
  const double tol = spline->parameter_tolerance();
  if (knots < 2 || spline->active_curve() == nullptr || spline->active_curve()->knot_count() != knots) {
    length = 0.0;
    return knots < 2 ? 1 : 0;
  }
  std::vector<double> values(static_cast<std::size_t>(knots));
  for (int j = 0; j < knots; ++j) values[static_cast<std::size_t>(j)] = spline->spline_knot(j);
  // Room for one record per knot; the split fills it and answers how many records are in use.
  std::vector<double> intervals(static_cast<std::size_t>(kZrv2LengthIntervalStride) * static_cast<std::size_t>(knots));
  const int n = zrv2_split_at_knots(knots, a, b, tol, values.data(), intervals.data());
  if (n == 0) {
    length = 0.0;
    return 1;
  }
  const ZRV2_end_extension* const low = spline->min_end_extension();
  const ZRV2_end_extension* const high = spline->max_end_extension();
  const bool extended = (low != nullptr && low->is_enabled()) || (high != nullptr && high->is_enabled());
  // One task per four spans, rounded up and capped: 5 spans give 2 tasks, 9 give 3, and 100 stop
  // at 8.
  const int tasks = std::min((n + 3) / 4, zrv2_max_curve_length_tasks());
  // Filled by position, so the order must follow the struct. The parameter tolerance goes in as
  // the minimum interval; the length tolerance comes last.
  const ZRV2_spline_length_job job{spline, order, tol, tables_of(spline), n, tasks, zrv2_length_tolerance(spline)};
  // An extended spline's integrand evaluates through the spline object itself: never on other threads.
  const int measured = extended || n < 5 ? zrv2_measure_intervals_in_turn(job, intervals.data())
                                         : zrv2_run_curve_length_tasks(job, intervals.data());
  if (measured != 1) return 0;
  const double sum = zrv2_sum_interval_lengths(n, intervals.data());
  // Catches the NaN spans of the task path; the serial path has already failed on them.
  if (!std::isfinite(sum)) return 0;
  length = sum;
  return 1;
}

}  // namespace
