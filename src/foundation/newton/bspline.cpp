/*
 * Stores and evaluates planar B-spline curves, rational or not. The knots must be set before the
 * control points, because degree and knot count fix how many points the curve takes, and the
 * validity verdict stored with the knots gates evaluation. An evaluation first picks a knot span,
 * rebuilds the span record if the span changed, turns the record into basis values and
 * derivatives, and sums the control points with them; rational curves then divide by the weight
 * sum. The record and the cached span persist between calls, so evaluating changes the object even
 * though the curve itself stays the same.
 */
#include "foundation/newton/bspline.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Largest degree whose general basis work arrays stay inside the routine.
constexpr int32_t kInlineDegree = 5;

// Polynomial helpers for the cubic span record: coefficients in ascending powers, at most degree 3.
struct Poly {
  double c[4] = {0.0, 0.0, 0.0, 0.0};
};

// Terms above the third power are dropped. The span record only multiplies linear by linear and
// linear by quadratic, so nothing is lost there: (1 + u)(1 - u) gives the coefficients 1, 0, -1,
// 0.
Poly poly_product(const Poly& a, const Poly& b) {
  Poly r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; i + j < 4; ++j) r.c[i + j] += a.c[i] * b.c[j];
  return r;
}

Poly poly_linear(double c0, double c1) {
  Poly r;
  r.c[0] = c0;
  r.c[1] = c1;
  return r;
}

void poly_add_scaled(Poly& a, const Poly& b, double k) {
  for (int i = 0; i < 4; ++i) a.c[i] += k * b.c[i];
}

}  // namespace

// The point (3, 4) with weight 2 is stored as (6, 8, 2). Weight 0 stores (0, 0, 0), from which the
// point cannot be recovered.
ZRV2_homogeneous_point zrv2_make_homogeneous(const ZRV2_vector_2d& point, double w) {
  return ZRV2_homogeneous_point{point.x * w, point.y * w, w};
}

void zrv2_subtract_scaled(ZRV2_vector_2d& a, double k, const ZRV2_vector_2d& b) {
  a.x -= k * b.x;
  a.y -= k * b.y;
}

// The product of the sizes is formed in 32 bits, which is why evaluate_basis checks it in 64 bits
// before a basis is shaped.
void ZRV2_bspline_basis::resize(int32_t rows, int32_t cols) {
  rows_ = std::max(rows, 0);
  cols_ = std::max(cols, 0);
  values_.resize(rows_ * cols_);
}

ZRV2_bspline_curve::ZRV2_bspline_curve() = default;

void ZRV2_bspline_curve::clear() {
  knots_.clear();
  // clear alone keeps the capacity of a vector; shrink_to_fit asks for it to be given back.
  knots_.shrink_to_fit();
  control_.clear();
  control_.shrink_to_fit();
  degree_ = -1;
  rational_ = 0;
  closed_ = 0;
  cached_span_ = -1;
  knots_ok_ = false;
}

bool ZRV2_bspline_curve::set_knots(int32_t degree, int32_t count, const double* values, const int32_t* multiplicities) {
  if (count < 0 || (count > 0 && values == nullptr)) return false;
  int64_t total = count;
  // The total is summed in 64 bits and tested after each term, so it cannot wrap before the limit
  // is noticed.
  if (multiplicities != nullptr) {
    total = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (multiplicities[i] < 0) return false;
      total += multiplicities[i];
      if (total > std::numeric_limits<int32_t>::max()) return false;
    }
  }
  // No check below returns false, so this is where the curve starts to change. The cached span
  // must be dropped because its record was built from the old knots. The control points stay, and
  // curve_ready turns the curve away while their number does not fit the new knots.
  cached_span_ = -1;
  closed_ = 0;
  degree_ = degree;
  knots_.clear();
  knots_.reserve(static_cast<size_t>(total));
  if (multiplicities == nullptr) {
    knots_.assign(values, values + count);
  } else {
    // Values 0, 1, 2 with multiplicities 3, 1, 3 become 0 0 0 1 2 2 2. A multiplicity of 0 leaves
    // its value out.
    for (int32_t i = 0; i < count; ++i) knots_.insert(knots_.end(), static_cast<size_t>(multiplicities[i]), values[i]);
  }
  // The result is true even when the knots break the invariants; the verdict is only stored, and
  // evaluation fails later on it.
  knots_ok_ = knots_valid();
  return true;
}

int32_t ZRV2_bspline_curve::control_point_count() const {
  // Seven knots of degree 2 give 7 - 2 - 1 = 4 control points. A cleared curve has degree -1 and
  // no knots, which gives 0.
  const int32_t count = knot_count() - degree_ - 1;
  return count > 0 ? count : 0;
}

bool ZRV2_bspline_curve::resize_control_points() {
  const int32_t count = knot_count() - degree_ - 1;
  if (count <= 0) return false;
  // With an unchanged count the old points survive; otherwise all of them are replaced by zero
  // triples.
  if (static_cast<int32_t>(control_.size()) != count)
    control_.assign(static_cast<size_t>(count), ZRV2_homogeneous_point{0.0, 0.0, 0.0});
  return true;
}

bool ZRV2_bspline_curve::set_control_points(const ZRV2_homogeneous_point* triples) {
  if (triples == nullptr || !resize_control_points()) return false;
  std::copy(triples, triples + control_.size(), control_.begin());
  // The new weights may all be 1, in which case evaluate can skip the division, so the flag is
  // derived from the data.
  refresh_rational();
  return true;
}

bool ZRV2_bspline_curve::set_control_points_xy(const ZRV2_vector_2d* points) {
  if (points == nullptr || !resize_control_points()) return false;
  for (size_t i = 0; i < control_.size(); ++i) control_[i] = ZRV2_homogeneous_point{points[i].x, points[i].y, 1.0};
  rational_ = 0;
  return true;
}

void ZRV2_bspline_curve::set_rational(int32_t flag, int32_t keep_weights) {
  rational_ = flag;
  // Since X and Y are not divided by the old weight, a point can move: (4, 2, 2) stood for (2, 1)
  // and becomes (4, 2, 1), which is (4, 2).
  if (flag == 0 && keep_weights == 0)
    for (ZRV2_homogeneous_point& v : control_) v.w = 1.0;
}

void ZRV2_bspline_curve::refresh_rational() {
  rational_ = 0;
  // The comparison is exact, so a weight that differs from 1 only by rounding already makes the
  // curve rational.
  for (const ZRV2_homogeneous_point& v : control_)
    if (v.w != 1.0) {
      rational_ = 1;
      break;
    }
}

bool ZRV2_bspline_curve::knots_valid() const {
  const int32_t p = degree_;
  const int32_t m = knot_count();
  // For degree 3 this asks for at least 8 knots, hence at least 4 control points. It also keeps
  // the indices used below inside the vector.
  if (p < 1 || m < 2 * p + 2) return false;
  for (int32_t j = 0; j < m; ++j)
    if (!std::isfinite(knots_[j])) return false;
  for (int32_t j = 0; j + 1 < m; ++j)
    if (knots_[j + 1] < knots_[j]) return false;
  // Equal knots p places apart mean a run of p + 1. The first and last start positions are left
  // out, so clamped ends may have such a run. With degree 2, 0 0 0 1 1 2 2 2 passes, while a third
  // 1 fails.
  for (int32_t j = 1; j <= m - p - 2; ++j)
    if (knots_[j] == knots_[j + p]) return false;
  // The domain runs from knot p to knot m - p - 1. The searches in find_span rely on it having
  // positive length to stop.
  return knots_[p] < knots_[m - p - 1];
}

bool ZRV2_bspline_curve::is_valid() const {
  // Computed afresh from the knots, unlike curve_ready, which reads the stored verdict.
  if (!knots_valid()) return false;
  if (static_cast<int32_t>(control_.size()) != knot_count() - degree_ - 1) return false;
  if (rational_ == 0)
    for (const ZRV2_homogeneous_point& v : control_)
      if (v.w != 1.0) return false;
  return true;
}

// Cheap test made before evaluation: the knot scan is not repeated, and weights are not looked at.
bool ZRV2_bspline_curve::curve_ready() const {
  return knots_ok_ && static_cast<int32_t>(control_.size()) == knot_count() - degree_ - 1;
}

int32_t ZRV2_bspline_curve::find_span(double x, int32_t hint) const {
  if (!knots_ok_ || std::isnan(x)) return -1;
  const double* t = knots_.data();
  int32_t lo = degree_;
  int32_t hi = knot_count() - degree_ - 1;
  // At or past the end the hint plays no part, and the last non-empty span is taken. With degree 2
  // and knots 0 0 1 2 2 3 3 the domain ends at index 4; span 3 is empty, so x = 2 gives span 2.
  if (x >= t[hi]) {
    int32_t j = hi - 1;
    while (!(t[j] < t[hi])) --j;  // stops at p at the latest: the domain is not empty
    return j;
  }
  // The same at the start: the first non-empty span serves the start knot and everything before
  // it.
  if (x <= t[lo]) {
    int32_t j = lo;
    while (t[j + 1] == t[lo]) ++j;  // stops before hi: t[hi] > t[lo]
    return j;
  }
  const bool left = hint == ZRV2_BSPLINE_LEFT_CONTINUOUS;
  // Bisection keeps t[lo] < x <= t[hi] for the left rule and t[lo] <= x < t[hi] for the right one,
  // so the final span is never empty. With degree 2, knots 0 0 0 1 2 2 2 and x = 1, the left rule
  // gives span 2 and the right one span 3.
  while (lo + 1 < hi) {
    const int32_t mid = (lo + hi) / 2;
    const bool go_right = left ? x > t[mid] : x >= t[mid];
    if (go_right) lo = mid;
    else hi = mid;
  }
  return lo;
}

bool ZRV2_bspline_curve::resolve_span(const ZRV2_bspline_parameter& parameter, int32_t& span) {
  if (!knots_ok_ || !std::isfinite(parameter.x)) return false;
  const double x = parameter.x;
  const double* t = knots_.data();
  if (parameter.hint >= 0) {
    // The hint is trusted as the span, but only a non-empty span of the domain has a basis.
    if (parameter.hint < degree_ || parameter.hint > knot_count() - degree_ - 2) return false;
    if (!(t[parameter.hint] < t[parameter.hint + 1])) return false;
    span = parameter.hint;
  } else if (cached_span_ >= 0 && t[cached_span_] < x && x < t[cached_span_ + 1]) {
    // Both comparisons are strict because at a knot the hint has to decide between the two
    // neighbouring spans.
    span = cached_span_;
  } else {
    span = find_span(x, parameter.hint);
    if (span < 0) return false;
  }
  // A parameter on a knot or outside the domain misses the shortcut above, yet often resolves to
  // the same span; its record is then kept.
  if (span != cached_span_) {
    build_span_record(span);
    cached_span_ = span;
  }
  return true;
}

void ZRV2_bspline_curve::build_span_record(int32_t span) {
  // A resolved span lies between p and m - p - 2, so offsets from -p to p stay inside the knot
  // vector.
  const double* t = knots_.data() + span;  // t[i] is t_i of the span
  double* r = record_;
  std::fill(r, r + 15, 0.0);
  switch (degree_) {
    case 1: {
      // The two functions are (x - t1) / (t0 - t1) and (x - t0) / (t1 - t0); the record holds both
      // knots and both slopes.
      r[0] = t[0];
      r[1] = t[1];
      r[2] = 1.0 / (t[0] - t[1]);
      r[3] = -r[2];
      break;
    }
    case 2: {
      r[0] = t[0];
      r[1] = t[1];
      // Factors of the first and last basis function, which are pure squares of (x - t1) and (x -
      // t0). The doubled values serve the derivatives. Knots spaced 1 apart give 0.5 for both.
      r[2] = 1.0 / ((t[1] - t[0]) * (t[1] - t[-1]));
      r[3] = 1.0 / ((t[2] - t[0]) * (t[1] - t[0]));
      r[4] = 2.0 * r[2];
      r[5] = 2.0 * r[3];
      break;
    }
    case 3: {
      // The basis recursion on [t0, t1) in u = x - t0; every denominator is positive on a non-empty span.
      const double h = t[1] - t[0];
      const double d1 = t[0] - t[-1];
      const double e2 = t[2] - t[0];
      const double e3 = t[3] - t[0];
      // First half of the quadratic: the rising factor from the knot before the span times the
      // falling one to its end, divided below by both knot differences.
      Poly lower = poly_product(poly_linear(d1, 1.0), poly_linear(h, -1.0));  // (x - t_-1)(t1 - x)
      Poly quad;                                                              // N_(s-1,2) in u
      poly_add_scaled(quad, lower, 1.0 / ((h + d1) * h));
      poly_add_scaled(quad, poly_product(poly_linear(e2, -1.0), poly_linear(0.0, 1.0)), 1.0 / (e2 * h));
      // The recursion raises the degree once more: the quadratic is multiplied by (x - t_-1) and
      // divided by t2 - t_-1, which is e2 + d1.
      Poly cubic = poly_product(poly_linear(d1, 1.0), quad);  // N_(s-1,3) in u
      for (double& c : cubic.c) c /= (e2 + d1);
      Poly tail;
      // The second term of the recursion, (e3 - u) u^2, expanded into powers of u. With knots
      // spaced 1 apart the finished cubic is 1/6 + u/2 + u^2/2 - u^3/2.
      tail.c[2] = e3;
      tail.c[3] = -1.0;
      poly_add_scaled(cubic, tail, 1.0 / (e3 * e2 * h));
      // The outer functions are pure cubes of (x - t1) and (x - t0). The first factor is negative
      // because (x - t1) is negative inside the span while the function is not.
      const double c0 = -1.0 / ((t[1] - t[-2]) * (t[1] - t[-1]) * h);
      const double c3 = 1.0 / (e3 * e2 * h);
      r[0] = t[0];
      r[1] = t[1];
      r[2] = c0;
      r[3] = c3;
      r[4] = cubic.c[0];
      r[5] = cubic.c[1];
      r[6] = cubic.c[2];
      r[7] = cubic.c[3];
      // The remaining entries are the power coefficients multiplied out for the first, second and
      // third derivative, so fill_basis does not repeat these products.
      r[8] = 3.0 * c0;
      r[9] = 6.0 * c0;
      r[10] = 3.0 * c3;
      r[11] = 6.0 * c3;
      r[12] = 2.0 * cubic.c[2];
      r[13] = 3.0 * cubic.c[3];
      r[14] = 6.0 * cubic.c[3];
      break;
    }
    default: {
      // Degree, knot pointer and span; the general routine reads the knots itself.
      r[0] = static_cast<double>(degree_);
      r[2] = static_cast<double>(span);
      break;
    }
  }
}

void ZRV2_bspline_curve::fill_basis(double x, int32_t span, int32_t n, ZRV2_bspline_basis& basis) const {
  const int32_t p = degree_;
  // Resizing zeroes every entry, so derivative rows above the degree need no code of their own.
  basis.resize(n + 1, p + 1);
  const double* r = record_;
  switch (p) {
    case 1: {
      basis.at(0, 0) = (x - r[1]) * r[2];
      basis.at(0, 1) = (x - r[0]) * r[3];
      if (n >= 1) {
        basis.at(1, 0) = r[2];
        basis.at(1, 1) = r[3];
      }
      break;
    }
    case 2: {
      const double a = x - r[1];
      const double b = x - r[0];
      const double n0 = a * a * r[2];
      const double n2 = b * b * r[3];
      basis.at(0, 0) = n0;
      basis.at(0, 2) = n2;
      // The functions of a span sum to 1, so the middle one is the remainder. Halfway through a
      // span of knots spaced 1 apart the row is 0.125, 0.75, 0.125.
      basis.at(0, 1) = 1.0 - n0 - n2;
      if (n >= 1) {
        const double d0 = r[4] * a;
        const double d2 = r[5] * b;
        basis.at(1, 0) = d0;
        // Derivatives of functions with a constant sum add up to 0, which gives the middle entry.
        basis.at(1, 1) = -(d0 + d2);
        basis.at(1, 2) = d2;
      }
      if (n >= 2) {
        basis.at(2, 0) = r[4];
        basis.at(2, 1) = -(r[4] + r[5]);
        basis.at(2, 2) = r[5];
      }
      break;
    }
    case 3: {
      const double a = x - r[1];
      const double u = x - r[0];
      const double n0 = r[2] * a * a * a;
      const double n3 = r[3] * u * u * u;
      // The third function has no pure-cube form, so its polynomial in u is evaluated by nested
      // multiplication. Using u instead of x keeps the coefficients relative to the start of the
      // span.
      const double n2 = r[4] + u * (r[5] + u * (r[6] + u * r[7]));
      basis.at(0, 0) = n0;
      basis.at(0, 2) = n2;
      basis.at(0, 3) = n3;
      // Again the remainder to 1. At the start of a span with knots spaced 1 apart the row is 1/6,
      // 2/3, 1/6, 0.
      basis.at(0, 1) = 1.0 - n0 - n2 - n3;
      if (n >= 1) {
        const double d0 = r[8] * a * a;
        const double d3 = r[10] * u * u;
        const double d2 = r[5] + u * (r[12] + u * r[13]);
        basis.at(1, 0) = d0;
        basis.at(1, 2) = d2;
        basis.at(1, 3) = d3;
        basis.at(1, 1) = -(d0 + d2 + d3);
      }
      if (n >= 2) {
        const double d0 = r[9] * a;
        const double d3 = r[11] * u;
        const double d2 = r[12] + u * r[14];
        basis.at(2, 0) = d0;
        basis.at(2, 2) = d2;
        basis.at(2, 3) = d3;
        basis.at(2, 1) = -(d0 + d2 + d3);
      }
      if (n >= 3) {
        // Third derivatives of cubics are constant over the span, so x no longer appears.
        basis.at(3, 0) = r[9];
        basis.at(3, 2) = r[14];
        basis.at(3, 3) = r[11];
        basis.at(3, 1) = -(r[9] + r[14] + r[11]);
      }
      break;
    }
    default:
      fill_general_basis(x, span, n, basis);
      break;
  }
}

// Basis functions and derivatives of any degree: the triangular table of basis values over the
// knot differences, then the derivative coefficients in two alternating rows, scaled by p!/(p-k)!.
void ZRV2_bspline_curve::fill_general_basis(double x, int32_t span, int32_t n, ZRV2_bspline_basis& basis) const {
  const int32_t p = degree_;
  const int32_t w = p + 1;
  // Derivatives above the degree vanish; those rows keep the zeros from the resize.
  const int32_t nd = std::min(n, p);
  double left_inline[kInlineDegree + 1];
  double right_inline[kInlineDegree + 1];
  double ndu_inline[(kInlineDegree + 1) * (kInlineDegree + 1)];
  double a_inline[2 * (kInlineDegree + 1)];
  std::vector<double> heap;
  double* left = left_inline;
  double* right = right_inline;
  double* ndu = ndu_inline;
  double* a = a_inline;
  // One block is split into left, right, the square table and the two coefficient rows, in that
  // order; the sizes must match the offsets below. It is freed on return.
  if (p > kInlineDegree) {
    heap.assign(static_cast<size_t>(2 * w + w * w + 2 * w), 0.0);
    left = heap.data();
    right = left + w;
    ndu = right + w;
    a = ndu + w * w;
  }
  auto NDU = [ndu, w](int32_t i, int32_t j) -> double& { return ndu[i * w + j]; };
  auto A = [a, w](int32_t i, int32_t j) -> double& { return a[i * w + j]; };
  const double* t = knots_.data();

  // Column j of the table receives the j + 1 functions of degree j that are non-zero on the span,
  // built from column j - 1.
  NDU(0, 0) = 1.0;
  for (int32_t j = 1; j <= p; ++j) {
    left[j] = x - t[span + 1 - j];
    right[j] = t[span + j] - x;
    double saved = 0.0;
    for (int32_t r = 0; r < j; ++r) {
      NDU(j, r) = right[r + 1] + left[j - r];  // knot differences below the diagonal
      // Each difference covers at least the whole span, which is non-empty, so the divisor is
      // positive.
      const double temp = NDU(r, j - 1) / NDU(j, r);
      // Each lower-degree function feeds two neighbours of the next degree; saved carries its
      // second share to the next row.
      NDU(r, j) = saved + right[r + 1] * temp;
      saved = left[j - r] * temp;
    }
    NDU(j, j) = saved;
  }
  // The last column holds the values of full degree, which form row 0 of the result.
  for (int32_t j = 0; j <= p; ++j) basis.at(0, j) = NDU(j, p);

  // For function r, its k-th derivative is a combination of functions of degree p - k. Row s1
  // holds the coefficients of order k - 1 and row s2 receives those of order k.
  for (int32_t r = 0; r <= p; ++r) {
    int32_t s1 = 0;
    int32_t s2 = 1;
    A(0, 0) = 1.0;
    for (int32_t k = 1; k <= nd; ++k) {
      double d = 0.0;
      const int32_t rk = r - k;
      const int32_t pk = p - k;
      if (r >= k) {
        A(s2, 0) = A(s1, 0) / NDU(pk + 1, rk);
        d = A(s2, 0) * NDU(rk, pk);
      }
      // The limits keep rk + j between 0 and p - k, the rows that exist for the lower degree. The
      // two end coefficients have only one predecessor and are handled separately.
      const int32_t j1 = rk >= -1 ? 1 : -rk;
      const int32_t j2 = (r - 1 <= pk) ? k - 1 : p - r;
      for (int32_t j = j1; j <= j2; ++j) {
        A(s2, j) = (A(s1, j) - A(s1, j - 1)) / NDU(pk + 1, rk + j);
        d += A(s2, j) * NDU(rk + j, pk);
      }
      if (r <= pk) {
        A(s2, k) = -A(s1, k - 1) / NDU(pk + 1, r);
        d += A(s2, k) * NDU(r, pk);
      }
      basis.at(k, r) = d;
      std::swap(s1, s2);
    }
  }
  // The loop above leaves out the factor p! / (p - k)!. For degree 4 the rows are multiplied by 4,
  // 12, 24 and 24 in turn.
  double factor = p;
  for (int32_t k = 1; k <= nd; ++k) {
    for (int32_t j = 0; j <= p; ++j) basis.at(k, j) *= factor;
    factor *= (p - k);
  }
}

int32_t ZRV2_bspline_curve::evaluate_basis(const ZRV2_bspline_parameter& parameter, int32_t n,
                                           ZRV2_bspline_basis& basis) {
  if (n < 0) return -1;
  // The size is tested in 64 bits before any 32-bit product of rows and columns is formed.
  if ((static_cast<int64_t>(n) + 1) * (static_cast<int64_t>(degree_) + 1) > std::numeric_limits<int32_t>::max())
    return -1;
  int32_t span = -1;
  if (!resolve_span(parameter, span)) return -1;
  fill_basis(parameter.x, span, n, basis);
  return span;
}

bool ZRV2_bspline_curve::homogeneous_derivatives(const ZRV2_bspline_parameter& parameter, int32_t n,
                                                 ZRV2_bspline_triple_array& triples) {
  if (!curve_ready()) return false;
  ZRV2_bspline_basis basis;
  const int32_t span = evaluate_basis(parameter, n, basis);
  if (span < 0) return false;
  // Column j of the basis belongs to control point span - p + j; with degree 3 and span 5 these
  // are points 2 to 5.
  const int32_t first = span - degree_;
  triples.resize(n + 1);
  for (int32_t k = 0; k <= n; ++k) {
    ZRV2_homogeneous_point sum{0.0, 0.0, 0.0};
    for (int32_t j = 0; j <= degree_; ++j) {
      const double b = basis.at(k, j);
      const ZRV2_homogeneous_point& v = control_[first + j];
      sum.x += b * v.x;
      sum.y += b * v.y;
      sum.w += b * v.w;
    }
    triples[k] = sum;
  }
  return true;
}

bool ZRV2_bspline_curve::evaluate(const ZRV2_bspline_parameter& parameter, int32_t n,
                                  ZRV2_bspline_point_array& points) {
  if (!curve_ready()) return false;
  // With the flag at 0 the stored weights are ignored, and the stored X and Y are taken as
  // Cartesian coordinates.
  if (rational_ == 0) {
    ZRV2_bspline_basis basis;
    const int32_t span = evaluate_basis(parameter, n, basis);
    if (span < 0) return false;
    const int32_t first = span - degree_;
    points.resize(n + 1);
    for (int32_t k = 0; k <= n; ++k) {
      double x = 0.0;
      double y = 0.0;
      for (int32_t j = 0; j <= degree_; ++j) {
        x += basis.at(k, j) * control_[first + j].x;
        y += basis.at(k, j) * control_[first + j].y;
      }
      points[k].x = x;
      points[k].y = y;
    }
    return true;
  }

  ZRV2_bspline_triple_array h;
  if (!homogeneous_derivatives(parameter, n, h)) return false;
  const double w = h[0].w;
  // Tested before points is resized, so a failure leaves the caller's array as it was.
  if (w == 0.0 || !std::isfinite(w)) return false;
  points.resize(n + 1);
  points[0].x = h[0].x / w;
  points[0].y = h[0].y / w;
  // Up to the second derivative the quotient rule is written out, sparing the binomial calls. With
  // weight 2, weight derivative 1, X derivative 3 and point x = 1, the first derivative is (3 - 1
  // * 1) / 2 = 1.
  if (n < 3) {
    if (n >= 1) {
      points[1].x = (h[1].x - h[1].w * points[0].x) / w;
      points[1].y = (h[1].y - h[1].w * points[0].y) / w;
    }
    if (n >= 2) {
      points[2].x = (h[2].x - 2.0 * h[1].w * points[1].x - h[2].w * points[0].x) / w;
      points[2].y = (h[2].y - 2.0 * h[1].w * points[1].y - h[2].w * points[0].y) / w;
    }
    return true;
  }
  for (int32_t k = 1; k <= n; ++k) {
    ZRV2_vector_2d v;
    v.x = h[k].x;
    v.y = h[k].y;
    // Differentiating X = W * C k times and solving for the k-th derivative of C subtracts terms
    // with lower derivatives of C. Those must already be finished, hence the ascending k.
    for (int32_t i = 1; i <= k; ++i) zrv2_subtract_scaled(v, zrv2_binomial(k, i) * h[i].w, points[k - i]);
    points[k].x = v.x / w;
    points[k].y = v.y / w;
  }
  return true;
}

bool ZRV2_bspline_curve::start_point(ZRV2_vector_2d& point) {
  // Checked before the knot is read, since a cleared curve has degree -1 and no knot to index.
  if (!curve_ready()) return false;
  ZRV2_bspline_point_array points;
  // At the domain start find_span takes the first non-empty span whatever the negative hint says.
  if (!evaluate(ZRV2_bspline_parameter{knots_[degree_], ZRV2_BSPLINE_LEFT_CONTINUOUS}, 0, points)) return false;
  point = points[0];
  return true;
}

bool ZRV2_bspline_curve::end_point(ZRV2_vector_2d& point) {
  if (!curve_ready()) return false;
  ZRV2_bspline_point_array points;
  const double end = knots_[knot_count() - degree_ - 1];
  if (!evaluate(ZRV2_bspline_parameter{end, ZRV2_BSPLINE_LEFT_CONTINUOUS}, 0, points)) return false;
  point = points[0];
  return true;
}

bool ZRV2_bspline_curve::in_domain(double x, int32_t type) const {
  if (type == 0) return true;
  if (type < 1 || type > 3) return false;
  const int32_t last = knot_count() - degree_ - 1;
  // Works without the stored verdict, so the indices are checked here; invalid knots can still be
  // queried when both domain ends exist.
  if (degree_ < 0 || last < degree_ || last >= knot_count()) return false;
  const double lo = knots_[degree_];
  const double hi = knots_[last];
  if (type == 3) return lo < x && x < hi;
  return lo <= x && x <= hi;
}

void ZRV2_bspline_curve::discontinuity_parameters(int32_t min_multiplicity, int32_t type, int32_t& n,
                                                  std::vector<double>* values,
                                                  std::vector<int32_t>* multiplicities) const {
  // Only the count is reset; the two vectors are appended to, so earlier contents remain in front.
  n = 0;
  const int32_t m = knot_count();
  int32_t start = 0;
  while (start < m) {
    int32_t end = start + 1;
    while (end < m && knots_[end] == knots_[start]) ++end;
    const int32_t run = end - start;
    // Runs are compared by exact equality. For degree 2 and 0 0 0 1 1 2 2 2 with minimum 2, type 3
    // reports only value 1 with multiplicity 2, while type 1 reports all three values.
    if (run >= min_multiplicity && in_domain(knots_[start], type)) {
      if (values != nullptr) values->push_back(knots_[start]);
      if (multiplicities != nullptr) multiplicities->push_back(run);
      ++n;
    }
    start = end;
  }
}

bool ZRV2_bspline_curve::transform_control_points(const double* matrix) {
  if (matrix == nullptr) return false;
  const double* M = matrix;
  for (ZRV2_homogeneous_point& v : control_) {
    // The copy is needed because each output row uses all three old components.
    const ZRV2_homogeneous_point o = v;
    // The third column multiplies the weight, so a translation acts on the Cartesian point: X = 6
    // with w = 2 is x = 3, and shifting by 5 gives 6 + 10 = 16, which is x = 8.
    v.x = M[0] * o.x + M[1] * o.y + M[2] * o.w;
    v.y = M[3] * o.x + M[4] * o.y + M[5] * o.w;
    v.w = M[6] * o.x + M[7] * o.y + M[8] * o.w;
  }
  return true;
}

// Leaving w alone makes the Cartesian point scale by k; scaling all three would leave it in place.
void ZRV2_bspline_curve::scale_control_points(double k) {
  for (ZRV2_homogeneous_point& v : control_) {
    v.x *= k;
    v.y *= k;
  }
}
