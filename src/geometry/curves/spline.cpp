/*
 * Evaluates and edits a rational or polynomial B-spline held as knots and homogeneous control
 * points. A definition enters through set_data, which fills curve_ and hands over to
 * update_derived_data, where the range, the period and the corner list are worked out from the
 * knots. Evaluation and limits() go through active_curve(), which may be a borrowed creation
 * shape, whereas the control-data accessors read curve_. A parameter passes the end extensions
 * first, then is clamped or wrapped, then tested against the corners, and the current transform
 * comes last. Values are computed in the spline's own frame, so an edit of the knots has to be
 * followed by update_derived_data before range and corners agree with them again.
 */
#include "geometry/curves/spline.h"
#include "geometry/curves/parameter_tolerance.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/containers/inline_vector.h"
#include "foundation/newton/bspline.h"
#include "foundation/values/transform_2d.h"
#include "geometry/curves/end_extension.h"
#include "geometry/curves/spline_data_snapshot.h"
#include "resolve/wrap_into_range.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_vector_2d& zero(ZRV2_vector_2d& out) {
  out.assign(0.0, 0.0);
  return out;
}

void zero_outputs(ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2) {
  if (point != nullptr) zero(*point);
  if (d1 != nullptr) zero(*d1);
  if (d2 != nullptr) zero(*d2);
}

// Rotation part of a transform: x' = c x + s y, y' = c y - s x.
void rotate(const ZRV2_transform_2d& t, ZRV2_vector_2d& v) {
  // Both old coordinates are saved first, since v.x is overwritten before v.y is computed. With c
  // = 0 and s = 1, (1, 0) becomes (0, -1).
  const double x = v.x;
  const double y = v.y;
  v.x = t.c * x + t.s * y;
  v.y = t.c * y - t.s * x;
}

// Knot index p of the lower limit and n of the upper limit; false when the curve has no such knots.
bool limit_indices(const ZRV2_bspline_curve* curve, int& p, int& n) {
  // A cubic with 7 control points has 11 knots, so p = 3 and n = 11 - 3 - 1 = 7, and the curve
  // runs from U[3] to U[7]. n is also the number of control points. An empty knot vector gives a
  // negative n and fails the test, which callers use as their check for an undefined curve.
  if (curve == nullptr) return false;
  p = curve->degree();
  n = curve->knot_count() - p - 1;
  return p >= 0 && n >= 0 && p < curve->knot_count() && n < curve->knot_count();
}

}  // namespace

ZRV2_spline::ZRV2_spline(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                         int internal_flag)
    : ZRV2_parametric(SPLINE, application_handle, state, context, internal_flag) {
  make_records();
  // The placeholder range -1 .. 1 with twice the relative tolerance until the first definition.
  parameter_tolerance_ = 2.0 * 2.0 * relative_tolerance();
  direction_.assign(1.0, 0.0);
}

// The snapshot records are allocated before the data is copied, because copy_from calls set_data
// with recapture on and that ends in capture_all_snapshots.
ZRV2_spline::ZRV2_spline(const ZRV2_spline& other) : ZRV2_parametric(other) {
  make_records();
  copy_from(const_cast<ZRV2_spline&>(other));
}

ZRV2_spline::ZRV2_spline(const ZRV2_spline& other, ZRV2_solve_state* state) : ZRV2_parametric(other, state) {
  make_records();
  copy_from(const_cast<ZRV2_spline&>(other));
}

// Defined here, where the snapshot type is complete, as destroying the owned records requires.
ZRV2_spline::~ZRV2_spline() = default;

void ZRV2_spline::make_records() {
  saved_ = std::make_unique<ZRV2_spline_data_snapshot>();
  initial_ = std::make_unique<ZRV2_spline_data_snapshot>();
  phase1_ = std::make_unique<ZRV2_spline_data_snapshot>();
  phase2_ = std::make_unique<ZRV2_spline_data_snapshot>();
  phase3_ = std::make_unique<ZRV2_spline_data_snapshot>();
}

// The scalar data is copied first so that an undefined source still passes on its range, tolerance
// and direction through the early return. With a definition present, set_data derives the range
// again from the copied knots. Control points, weights and knots come from the source's own curve
// even while it shows its creation shape.
void ZRV2_spline::copy_from(ZRV2_spline& source) {
  upper_ = source.upper_;
  lower_ = source.lower_;
  period_ = source.period_;
  parameter_tolerance_ = source.parameter_tolerance_;
  direction_ = source.direction_;
  const int periodic = source.has_bounds() ? 0 : 1;
  const int rational = source.spline_is_rational();
  const int order = source.spline_order();
  const int n = source.spline_control_point_count();
  scaling_mode_ = source.scaling_mode_;
  // The scale direction goes with the mode, so that a uni-scalable copy keeps its reference direction.
  scale_direction_ = source.scale_direction_;
  if (order <= 0 || n <= 0) return;
  std::vector<ZRV2_vector_2d> points(static_cast<std::size_t>(n));
  std::vector<double> weights(static_cast<std::size_t>(n));
  std::vector<double> knots(static_cast<std::size_t>(n + order));
  for (int i = 0; i < n; ++i) {
    // Flag 1 reads the point as currently placed by the source's transform, not in its own frame.
    source.spline_control_point(points[static_cast<std::size_t>(i)], i, 1);
    weights[static_cast<std::size_t>(i)] = source.spline_weight(i);
  }
  for (int i = 0; i < n + order; ++i) knots[static_cast<std::size_t>(i)] = source.spline_knot(i);
  set_data(periodic, rational, order, n, points.data(), weights.data(), knots.data(), 1);
}

// ---- Definition and derived data ----

void ZRV2_spline::set_data(int periodic, int rational, int order, int n, const ZRV2_vector_2d* points,
                           const double* weights, const double* knots, int recapture) {
  // An existing curve is emptied before the input is checked, so invalid input (order or n below
  // 1, no points or no knots) leaves an undefined curve, not the previous one.
  if (curve_ == nullptr) curve_ = std::make_unique<ZRV2_bspline_curve>();
  else curve_->clear();
  if (order >= 1 && n >= 1 && knots != nullptr && points != nullptr) {
    // The curve counts by degree, the callers by order: order 4 with 7 points means degree 3 and
    // 11 knots. The knots go in before the control points are sized.
    curve_->set_knots(order - 1, n + order, knots, nullptr);
    if (curve_->resize_control_points()) {
      // Points are stored multiplied by their weight, as (xw, yw, w). Without a weights array each
      // weight is 1.
      std::vector<ZRV2_homogeneous_point> triples(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i)
        triples[static_cast<std::size_t>(i)] = zrv2_make_homogeneous(points[i], weights != nullptr ? weights[i] : 1.0);
      curve_->set_control_points(triples.data());
    }
  }
  update_derived_data(periodic, rational, recapture);
}

void ZRV2_spline::update_derived_data(int periodic, int rational, int recapture) {
  rational_ = rational;
  // Set before the corner search, because the join test below asks has_bounds(), which reads it.
  bounded_ = periodic != 0 ? 0 : 1;
  // Cleared up front so that a curve without valid limits ends with no corners. Its range and
  // period then keep their former values.
  discontinuity_count_ = 0;
  discontinuities_.resize(0);
  ZRV2_bspline_curve* const curve = active_curve();
  int p = 0, n = 0;
  if (limit_indices(curve, p, n)) {
    const double* U = curve->knots();
    upper_ = U[n];
    lower_ = U[p];
    period_ = U[n] - U[p];
    // Corners: interior knots of multiplicity at least p.
    std::vector<double> corners;
    int count = 0;
    // A knot of multiplicity m in a degree p curve leaves p - m continuous derivatives, so from m
    // = p on the tangent may jump. For a cubic that means three equal knots. The floor of 1 keeps
    // the request meaningful for degree 0.
    curve->discontinuity_parameters(std::max(p, 1), 3, count, &corners, nullptr);
    // The join of a periodic spline is a corner when p knots sit at U[p].
    bool join = false;
    if (!has_bounds()) {
      const double eps = relative_tolerance();
      const double tol = std::max(std::fabs(U[p]) * eps, eps);
      // Knots are in ascending order, so the scan stops at the first one above the tolerance band.
      // A closed cubic starting 0, 0, 0, 0 reaches the count of 3 and has a corner at its join;
      // one starting -3, -2, -1, 0, 1 counts a single knot at 0 and has none.
      int counted = 0;
      for (int j = 0; j < curve->knot_count() && counted < p; ++j) {
        if (U[j] > U[p] + tol) break;
        if (U[j] > U[p] - tol) ++counted;
      }
      join = p > 0 && counted == p;
    }
    discontinuity_count_ = count + (join ? 1 : 0);
    discontinuities_.resize(discontinuity_count_);
    int k = 0;
    // The join sits at the lower limit, so it goes in ahead of the interior corners.
    if (join) discontinuities_[k++] = U[p];
    for (double c : corners) discontinuities_[k++] = c;
  }
  // Runs after the range and corners are set, since the tolerance, direction, limit handler and
  // extensions are refreshed from them.
  load_from_owner();
  if (recapture != 0) capture_all_snapshots();
}

// The array must hold knot_count() values, as degree and count stay the same. Range and corner
// list are not touched here; update_derived_data brings them into line.
void ZRV2_spline::set_knot_vector(const double* knots) {
  if (curve_ == nullptr || knots == nullptr || curve_->knot_count() <= 0) return;
  curve_->set_knots(curve_->degree(), curve_->knot_count(), knots, nullptr);
}

// override_ only borrows the curve inside the creation snapshot, so it must not outlive that
// record. Without a usable snapshot the active curve stays as it is. Recapture is 0 so that the
// temporary shape does not overwrite the stored snapshots.
void ZRV2_spline::use_creation_shape(int periodic, int rational, int remove) {
  if (remove != 0) override_ = nullptr;
  else if (creation_ != nullptr && creation_->curve() != nullptr) override_ = creation_->curve();
  update_derived_data(periodic, rational, 0);
}

ZRV2_bspline_curve* ZRV2_spline::active_curve() const { return override_ != nullptr ? override_ : curve_.get(); }

// ---- Evaluation ----

void ZRV2_spline::evaluate_curve(ZRV2_bspline_curve* curve, double u, int side, ZRV2_vector_2d* point,
                                 ZRV2_vector_2d* d1, ZRV2_vector_2d* d2) {
  // The highest requested output decides the order, so asking for d2 alone still computes values 0
  // to 2.
  const int order = d2 != nullptr ? 2 : (d1 != nullptr ? 1 : 0);
  ZRV2_bspline_point_array values;
  // The side matters only at a knot: side 0 takes the span ending there, other values the span
  // starting there.
  const int32_t hint = side == 0 ? ZRV2_BSPLINE_LEFT_CONTINUOUS : ZRV2_BSPLINE_RIGHT_CONTINUOUS;
  if (curve == nullptr || !curve->evaluate(ZRV2_bspline_parameter{u, hint}, order, values)) {
    zero_outputs(point, d1, d2);
    return;
  }
  if (point != nullptr) *point = values[0];
  if (d1 != nullptr) *d1 = values[1];
  if (d2 != nullptr) *d2 = values[2];
}

// Derivatives are only rotated: they come from differences of points, in which the translation
// cancels.
void ZRV2_spline::apply_current_transform(ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                                          int transformed) {
  if (!wants_transform(transformed)) return;
  ZRV2_transform_2d current;
  current_transform(current);
  if (current.is_identity(relative_tolerance(), size_tolerance())) return;
  if (point != nullptr) current.apply_to_point(*point, relative_tolerance());
  if (d1 != nullptr) rotate(current, *d1);
  if (d2 != nullptr) rotate(current, *d2);
}

// A range that is empty or reversed has no period to wrap by, so u comes back unchanged, as it
// does for an undefined curve.
double ZRV2_spline::wrap_parameter(double u, const ZRV2_bspline_curve* curve) const {
  int p = 0, n = 0;
  if (!limit_indices(curve, p, n)) return u;
  const double* U = curve->knots();
  if (!(U[n] - U[p] > 0.0)) return u;
  return zrv2_wrap_into_range(u, relative_tolerance(), U[n], U[p]);
}

// The extension records take the parameters beyond the spline's ends (and the junction sides) first.
void ZRV2_spline::evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                           int side) {
  if (min_extension_ != nullptr && min_extension_->evaluate(t, point, d1, d2, transformed, side)) return;
  if (max_extension_ != nullptr && max_extension_->evaluate(t, point, d1, d2, transformed, side)) return;
  double upper = 0.0, lower = 0.0;
  const bool bounded = limits(upper, lower);
  // std::clamp requires its lower bound not to exceed the upper, hence the min and max, which also
  // cover reversed limits.
  if (bounded) t = std::clamp(t, std::min(lower, upper), std::max(lower, upper));
  else t = wrap_parameter(t, active_curve());
  if (side != 2) {
    // One-sided value at a discontinuity: side 1 the lower piece, side 0 the upper one, carried to t
    // to first order from inside that piece.
    const double tolerance = parameter_tolerance();
    for (int i = 0; i < discontinuity_count_; ++i) {
      double c = discontinuities_[i];
      // A closed spline meets its join again at the end of the period, where a parameter just below
      // it stays after the wrap.
      if (!bounded && std::fabs(t - (c + period_)) <= tolerance) c += period_;
      if (std::fabs(t - c) > tolerance) continue;
      // The two side numberings are opposite: side 1 here is data side 0 (lower piece), side 0 is
      // data side 1 (upper piece).
      const int data_side = side == 1 ? 0 : 1;
      ZRV2_vector_2d pd, d1d, d2d;
      const double at = c;
      discontinuity_side_data(i + 1, data_side, nullptr, &pd, &d1d, &d2d, 0);
      // The step is taken only when t lies within the chosen piece; otherwise the value at the
      // corner itself is returned. With a corner at 2 and t = 1.9999, the lower piece gets d =
      // -0.0001 and the upper piece d = 0.
      const double d = (data_side == 0 ? t < at : t > at) ? t - at : 0.0;
      if (point != nullptr) point->assign(pd.x + d * d1d.x, pd.y + d * d1d.y);
      if (d1 != nullptr) d1->assign(d1d.x + d * d2d.x, d1d.y + d * d2d.y);
      if (d2 != nullptr) *d2 = d2d;
      // The data was fetched untransformed, so the extrapolation happens in the spline's own frame
      // and the transform is applied once, to the result.
      apply_current_transform(point, d1, d2, transformed);
      return;
    }
  }
  evaluate_base(t, point, d1, d2, 2);
  apply_current_transform(point, d1, d2, transformed);
}

// Expects t already clamped or wrapped, as evaluate() does. The side is ignored: at a knot the
// lower span is always used.
void ZRV2_spline::evaluate_base(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int /*side*/) {
  evaluate_curve(active_curve(), t, 0, point, d1, d2);
}

// The index is 1-based here, 0-based in discontinuity_data. An index outside the list gives zeros
// in all outputs.
void ZRV2_spline::discontinuity_side_data(int index, int side, double* parameter, ZRV2_vector_2d* point,
                                          ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed) {
  if (index < 1 || index > discontinuity_count_) {
    if (parameter != nullptr) *parameter = 0.0;
    zero_outputs(point, d1, d2);
    return;
  }
  const double t = discontinuities_[index - 1];
  double e = t;
  int p = 0, n = 0;
  if (side == 0 && !has_bounds() && limit_indices(curve_.get(), p, n)) {
    // At U[p] the span below lies outside the curve's range, so the piece arriving at the join is
    // evaluated at U[n]. The reported parameter stays the one in the list: for a range 0 to 4 it
    // is 0 although the evaluation is at 4.
    const double* U = curve_->knots();
    // The lower side of the periodic join is the end of the period.
    if (std::fabs(t - U[p]) <= parameter_tolerance()) e = U[n];
  }
  if (parameter != nullptr) *parameter = t;
  evaluate_curve(curve_.get(), e, side == 0 ? 0 : 1, point, d1, d2);
  apply_current_transform(point, d1, d2, transformed);
}

void ZRV2_spline::discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                                     ZRV2_vector_2d* after, int) {
  // The knots' data in the spline's own frame whatever the flag, as its users have always read them.
  discontinuity_side_data(index + 1, 1, parameter, point, after, nullptr, 0);
  // The lower piece is asked for its derivative only; parameter and point have been taken from the
  // upper piece.
  if (before != nullptr) discontinuity_side_data(index + 1, 0, nullptr, nullptr, before, nullptr, 0);
}

// Beyond an end extension's join the span is the spline proper's end span, so a parameter inside the
// extension reads the polynomial continuation of that span whatever kind the extension is.
bool ZRV2_spline::evaluate_derivatives(double u, int k, ZRV2_vector_2d* out, int side) {
  // out must have room for k + 1 vectors. They are zeroed first, so true is also returned with
  // zeros when the curve is undefined or cannot be evaluated; false means only unusable arguments.
  if (out == nullptr || k < 0) return false;
  for (int i = 0; i <= k; ++i) zero(out[i]);
  ZRV2_bspline_curve* const curve = curve_.get();
  int p = 0, n = 0;
  if (!limit_indices(curve, p, n)) return true;
  // Orders above the degree are not computed and keep the zeros written above.
  const int top = std::min(k, p);
  double upper = 0.0, lower = 0.0;
  if (limits(upper, lower)) u = std::clamp(u, std::min(lower, upper), std::max(lower, upper));
  else u = wrap_parameter(u, curve);
  // v only selects the span; the evaluation still uses u. With the upper extension starting at 10
  // and u = 12, the span is looked up at 10 and its polynomial is evaluated at 12.
  double v = u;
  if (const ZRV2_end_extension* low = min_end_extension(); low != nullptr && low->is_enabled())
    v = std::max(v, low->start_parameter());
  if (const ZRV2_end_extension* high = max_end_extension();
      high != nullptr && high->is_enabled() && u > high->start_parameter())
    v = high->start_parameter();
  const int32_t span = curve->find_span(v, side == 0 ? ZRV2_BSPLINE_LEFT_CONTINUOUS : ZRV2_BSPLINE_RIGHT_CONTINUOUS);
  if (span < 0) return true;
  // The second field carries the span found above instead of a side hint, which is what keeps u in
  // that span's polynomial even beyond its knots.
  if (!curve->evaluate(ZRV2_bspline_parameter{u, span}, top, scratch_)) return true;
  for (int i = 0; i <= top; ++i) out[i] = scratch_[i];
  return true;
}

void ZRV2_spline::discontinuities_of_order(int k, int* count, double* parameters) {
  int p = 0, n = 0;
  if (!limit_indices(curve_.get(), p, n)) {
    if (count != nullptr) *count = 0;
    return;
  }
  std::vector<double> values;
  int found = 0;
  // Derivative k can jump where the multiplicity exceeds p - k. For a cubic, k = 1 needs 3 equal
  // knots, k = 2 needs 2 and k = 3 any interior knot. A caller can pass null parameters to learn
  // the count, then call again with an array of that size.
  curve_->discontinuity_parameters(std::max(p - k + 1, 1), 3, found, parameters != nullptr ? &values : nullptr,
                                   nullptr);
  if (count != nullptr) *count = found;
  if (parameters != nullptr)
    for (std::size_t i = 0; i < values.size(); ++i) parameters[i] = values[i];
}

// The matrix is a row-major 3 x 3 acting on homogeneous points. Span data derived from the old
// control points must be dropped afterwards.
void ZRV2_spline::apply_matrix(const double* matrix) {
  if (curve_ == nullptr || matrix == nullptr) return;
  curve_->transform_control_points(matrix);
  curve_->invalidate_span();
}

// Cox-de Boor recursion for one basis function, without weights. N starts with the p + 1 degree-0
// values and is reduced in place by one entry per degree until N[0] holds the answer. On knots 0,
// 1, 2 with degree 1 and u = 1.5, N is {0, 1} and ends as (2 - 1.5) / (2 - 1) = 0.5.
double ZRV2_spline::basis_function(int i, double u) {
  int p = 0, n = 0;
  if (!limit_indices(curve_.get(), p, n) || i < 0 || i >= n) return 0.0;
  const double* U = curve_->knots();
  const int m = p + 1;
  const int last = n + p;
  // Knot spans are half-open, so at the very last knot the recursion would give 0 for every
  // function; the end functions are answered directly.
  if ((i == 0 && u == U[0]) || (i == n - 1 && u == U[last])) return 1.0;
  // The function vanishes outside its p + 2 knots, which settles most calls cheaply.
  if (u < U[i] || u >= U[i + m]) return 0.0;
  // The evaluation driver asks this for every control point: the degree-0 values live inside the work list.
  ZRV2_inline_vector<double, 8> N;
  for (int j = 0; j <= p; ++j) N.push_back((U[i + j] <= u && u < U[i + j + 1]) ? 1.0 : 0.0);
  for (int k = 1; k <= p; ++k) {
    // Repeated knots make the denominator zero, but then the lower-degree value is zero too, so
    // testing the value first avoids 0 / 0. The same holds for next below.
    double saved = N[0] == 0.0 ? 0.0 : ((u - U[i]) * N[0]) / (U[i + k] - U[i]);
    for (int j = 0; j < p - k + 1; ++j) {
      const double left = U[i + j + 1];
      const double right = U[i + j + k + 1];
      const double next = N[j + 1];
      if (next == 0.0) {
        N[j] = saved;
        saved = 0.0;
      } else {
        const double temp = next / (right - left);
        N[j] = saved + (right - u) * temp;
        saved = (u - left) * temp;
      }
    }
  }
  return N[0];
}

// ---- Curve queries ----

ZRV2_vector_2d& ZRV2_spline::curve_direction(ZRV2_vector_2d& out, int transformed) {
  // In this mode the stored scale direction is the answer as it stands, whatever the transform
  // flag.
  if (scaling_mode_ == 2) {
    out = scale_direction_;
    return out;
  }
  ZRV2_bspline_curve* const curve = active_curve();
  if (has_bounds() && curve != nullptr) {
    ZRV2_vector_2d s, e;
    if (curve->start_point(s) && curve->end_point(e)) {
      const ZRV2_vector_2d chord(e.x - s.x, e.y - s.y);
      // When the ends nearly coincide the chord has no usable direction, and the first leg of the
      // control polygon is taken instead.
      if (ZRV2_vector_2d::length(chord) > linear_resolution()) {
        ZRV2_vector_2d::unit(out, chord);
        // The chord was measured in the spline's own frame and still needs rotating; the control
        // points below arrive already transformed on request.
        if (wants_transform(transformed)) rotate_direction(out);
        return out;
      }
    }
  }
  ZRV2_vector_2d p0, p1;
  spline_control_point(p0, 0, transformed);
  spline_control_point(p1, 1, transformed);
  return ZRV2_vector_2d::unit(out, ZRV2_vector_2d(p1.x - p0.x, p1.y - p0.y));
}

// The mere existence of an extension record counts, enabled or not, so a closed spline with one is
// clamped by evaluate() and not wrapped.
bool ZRV2_spline::has_bounds() {
  return bounded_ != 0 || min_end_extension() != nullptr || max_end_extension() != nullptr;
}

// Both outputs are filled in either case; false tells the caller that the range is one period of a
// closed curve.
bool ZRV2_spline::limits(double& maximum, double& minimum) {
  maximum = upper_;
  minimum = lower_;
  zrv2_extended_limits(this, maximum, minimum);
  return has_bounds();
}

// Reads the knots of the spline's own curve, so unlike limits() it ignores a creation shape in use
// and sees knot edits at once.
bool ZRV2_spline::bounded_limits(double& maximum, double& minimum) {
  int p = 0, n = 0;
  if (limit_indices(curve_.get(), p, n)) {
    maximum = curve_->knots()[n];
    minimum = curve_->knots()[p];
  } else {
    maximum = upper_;
    minimum = lower_;
  }
  zrv2_extended_limits(this, maximum, minimum);
  return has_bounds();
}

void ZRV2_spline::refresh_parameter_tolerance() { parameter_tolerance_ = zrv2_parameter_tolerance_of(this); }

ZRV2_vector_2d& ZRV2_spline::reference_point(ZRV2_vector_2d& out, int transformed) {
  ZRV2_bspline_curve* const curve = active_curve();
  if (curve == nullptr || !curve->start_point(out)) zero(out);
  return finish_point(out, transformed);
}

// The shape comes from the knots, so only the data that depends on them is refreshed. A spline
// without an application owner keeps its tolerance and direction.
void ZRV2_spline::load_from_owner() {
  if (!has_application_owner()) return;
  refresh_parameter_tolerance();
  curve_direction(direction_, 0);
  update_limit_handler();
  update_end_extensions();
}

ZRV2_vector_2d& ZRV2_spline::scaling_direction(ZRV2_vector_2d& out, int transformed) {
  out = scale_direction_;
  return finish_direction(out, transformed);
}

// Stored as a unit vector, which the readers rely on since they return it without normalising.
void ZRV2_spline::set_scaling_direction(const ZRV2_vector_2d& direction) {
  ZRV2_vector_2d::unit(scale_direction_, direction);
}

ZRV2_vector_2d& ZRV2_spline::spline_scale_direction(ZRV2_vector_2d& out) {
  out = scale_direction_;
  return out;
}

ZRV2_vector_2d& ZRV2_spline::spline_scale_direction_current(ZRV2_vector_2d& out) { return spline_scale_direction(out); }

// ---- Control data ----

int ZRV2_spline::spline_order() { return curve_ != nullptr && curve_->degree() >= 0 ? curve_->degree() + 1 : 0; }

int ZRV2_spline::spline_control_point_count() { return curve_ != nullptr ? curve_->control_point_count() : 0; }

ZRV2_vector_2d& ZRV2_spline::spline_control_point(ZRV2_vector_2d& out, int index, int transformed) {
  if (index < 0 || index >= spline_control_point_count()) return zero(out);
  const ZRV2_homogeneous_point& v = curve_->control_points()[index];
  // A weight that is not positive cannot be divided out; the point then reads as the origin.
  if (v.w > 0.0) out.assign(v.x / v.w, v.y / v.w);
  else zero(out);
  return finish_point(out, transformed);
}

double ZRV2_spline::spline_weight(int index) {
  if (index < 0 || index >= spline_control_point_count()) return 0.0;
  return curve_->control_points()[index].w;
}

double ZRV2_spline::spline_knot(int index) {
  if (curve_ == nullptr || index < 0 || index >= curve_->knot_count()) return 0.0;
  return curve_->knots()[index];
}

// The point is taken in the spline's own frame. It is multiplied by the existing weight again, so
// the weight survives the move.
void ZRV2_spline::set_spline_control_point(int index, const ZRV2_vector_2d& point) {
  if (index < 0 || index >= spline_control_point_count()) return;
  ZRV2_homogeneous_point& v = curve_->control_points()[index];
  v = zrv2_make_homogeneous(point, v.w);
  curve_->invalidate_span();
}

// Surplus points are ignored, and control points beyond count keep their place.
void ZRV2_spline::set_spline_control_points(const ZRV2_vector_2d* points, int count) {
  if (points == nullptr) return;
  const int n = std::min(count, spline_control_point_count());
  for (int i = 0; i < n; ++i) set_spline_control_point(i, points[i]);
}

// The array must hold one weight per control point.
void ZRV2_spline::set_spline_weights(const double* weights) {
  const int n = spline_control_point_count();
  if (weights == nullptr || n <= 0) return;
  ZRV2_homogeneous_point* v = curve_->control_points();
  for (int i = 0; i < n; ++i) {
    ZRV2_vector_2d position;
    // The position is recovered with the old weight before the new one is written, so the control
    // point stays put: (3, 4) with weight 1 is stored as (3, 4, 1) and with weight 2 becomes (6,
    // 8, 2).
    spline_control_point(position, i, 0);
    v[i] = zrv2_make_homogeneous(position, weights[i]);
  }
  curve_->refresh_rational();
  curve_->invalidate_span();
}

// The knots are copied out and set again as a whole. The value is not compared with its
// neighbours, so the caller must keep the sequence ascending.
void ZRV2_spline::set_spline_knot(int index, double value) {
  if (curve_ == nullptr || index < 0 || index >= curve_->knot_count()) return;
  std::vector<double> knots(curve_->knots(), curve_->knots() + curve_->knot_count());
  knots[static_cast<std::size_t>(index)] = value;
  curve_->set_knots(curve_->degree(), curve_->knot_count(), knots.data(), nullptr);
}

void ZRV2_spline::transform_spline(const ZRV2_transform_2d& transform) {
  if (curve_ == nullptr) return;
  // Row-major with the same rotation sense as rotate(). The translation column multiplies w, so
  // weighted points move by the full offset, and the last row leaves the weights unchanged.
  const double matrix[9] = {transform.c,  transform.s, transform.tx, -transform.s, transform.c,
                            transform.ty, 0.0,         0.0,          1.0};
  curve_->transform_control_points(matrix);
  curve_->invalidate_span();
}

// Each point is read through the current transform and written back as own-frame data. The
// transforms are reset only after the loop, since the reads need them; leaving them in place would
// move the spline twice.
void ZRV2_spline::bake_transform() {
  const int n = spline_control_point_count();
  for (int i = 0; i < n; ++i) {
    ZRV2_vector_2d p;
    spline_control_point(p, i, 1);
    set_spline_control_point(i, p);
  }
  reset_transforms();
  free_move_transforms();
}

int ZRV2_spline::spline_compatibility(ZRV2_geometry* other) { return spline_compatibility(other, 1); }

// Returns 0 for incompatible, 1 for matching knots in the same order, 2 for matching in reverse.
// With knot_flag 0 the knots are not compared and 1 means that order, count and weights agree.
int ZRV2_spline::spline_compatibility(ZRV2_geometry* other, int knot_flag) {
  if (other == nullptr || other->kind() != SPLINE) return 0;
  const int order = spline_order();
  const int n = spline_control_point_count();
  if (order != other->spline_order() || n != other->spline_control_point_count()) return 0;
  if (spline_is_rational() != 0 || other->spline_is_rational() != 0) {
    const double angular = angular_resolution();
    for (int i = 0; i < n; ++i)
      if (std::fabs(spline_weight(i) - other->spline_weight(i)) > angular) return 0;
  }
  if (knot_flag == 0) return 1;
  const int count = n + order;
  int j = 0;
  while (j < count && parameters_coincide(spline_knot(j), other->spline_knot(j))) ++j;
  if (j == count) return 1;
  const int last = count - 1;
  // Mirrors the other knot vector within its own range. For 0, 0, 2, 3, 3 the sum s is 3 and the
  // mirrored knots are 0, 0, 1, 3, 3, so a spline with those knots gives 2.
  const double s = other->spline_knot(last) + other->spline_knot(0);
  for (j = 0; j < count; ++j)
    if (!parameters_coincide(spline_knot(j), s - other->spline_knot(last - j))) return 0;
  return 2;
}

// ---- Position-cache access to the snapshots ----

int zrv2_read_spline_control_points(ZRV2_geometry* spline, ZRV2_small_point_array& out) {
  const int n = spline != nullptr ? spline->spline_control_point_count() : 0;
  // Emptied before the count is tested, so a null or undefined spline returns 0 with no stale
  // points left in out.
  out.resize(0);
  if (n <= 0) return 0;
  out.resize(n);
  for (int i = 0; i < n; ++i) spline->spline_control_point(out[i], i, 1);
  return n;
}

// The points are stored as own-frame data with no inverse transform applied, whereas the reader
// above delivers them transformed.
void zrv2_set_spline_control_points(ZRV2_geometry* spline, const ZRV2_small_point_array& points) {
  if (spline == nullptr) return;
  spline->set_spline_control_points(points.data(), points.count());
}
