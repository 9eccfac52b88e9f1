#pragma once
// Planar B-spline and rational B-spline curves: a degree, a clamped or unclamped knot vector and
// control points stored in homogeneous form (x w, y w, w). Evaluation caches the coefficients of the
// last knot span used, so repeated evaluation on one span (iterative solvers) costs only the sums.
// The curve owns its knots and control points; copies are deep.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/containers/int_functions.h"

#include "foundation/values/vector_2d.h"

// A control point in homogeneous form: Cartesian (x, y) with weight w is stored as (x w, y w, w).
struct ZRV2_homogeneous_point {
  double x;
  double y;
  double w;
};

// (x w, y w, w).
ZRV2_homogeneous_point zrv2_make_homogeneous(const ZRV2_vector_2d& point, double w);

// a := a - k b.
void zrv2_subtract_scaled(ZRV2_vector_2d& a, double k, const ZRV2_vector_2d& b);

// Span hints of an evaluation parameter: a hint >= 0 is the span index itself.
inline constexpr int32_t ZRV2_BSPLINE_LEFT_CONTINUOUS = -1;   // a knot belongs to the span ending there
inline constexpr int32_t ZRV2_BSPLINE_RIGHT_CONTINUOUS = -2;  // any other negative hint: span starting there

// Evaluation parameter: the curve parameter and a span hint (see above).
struct ZRV2_bspline_parameter {
  double x;
  int32_t hint;
};

// Array of plain values that keeps up to Inline entries inside the object and goes to the heap
// beyond; the heap block is kept for later use (no allocation on repeated evaluations).
template <typename T, int32_t Inline>
class ZRV2_bspline_small_array {
 public:
  ZRV2_bspline_small_array() : data_(inline_) {}
  ZRV2_bspline_small_array(const ZRV2_bspline_small_array&) = delete;
  ZRV2_bspline_small_array& operator=(const ZRV2_bspline_small_array&) = delete;

  // Count := n (n < 0 counts as 0); every entry is zeroed.
  void resize(int32_t n) {
    if (n < 0) n = 0;
    if (n <= Inline) {
      data_ = inline_;
    } else {
      if (n > heap_capacity_) {
        heap_.reset(new T[static_cast<size_t>(n)]);
        heap_capacity_ = n;
      }
      data_ = heap_.get();
    }
    count_ = n;
    for (int32_t i = 0; i < n; ++i) data_[i] = T{};
  }
  int32_t size() const { return count_; }
  bool on_heap() const { return data_ != inline_; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T& operator[](int32_t i) { return data_[i]; }
  const T& operator[](int32_t i) const { return data_[i]; }

 private:
  T inline_[Inline] = {};
  T* data_;
  int32_t count_ = 0;
  std::unique_ptr<T[]> heap_;
  int32_t heap_capacity_ = 0;
};

// Points and derivatives of an evaluation: entry k is the k-th derivative.
using ZRV2_bspline_point_array = ZRV2_bspline_small_array<ZRV2_vector_2d, 3>;
// Homogeneous derivatives (X, Y, W)^(k).
using ZRV2_bspline_triple_array = ZRV2_bspline_small_array<ZRV2_homogeneous_point, 3>;

// Basis output: (n + 1) rows by (p + 1) columns stored by rows; row k holds the k-th derivatives of
// the basis functions N_(s-p) .. N_s of span s. Up to 18 values inside the object.
class ZRV2_bspline_basis {
 public:
  ZRV2_bspline_basis() = default;
  ZRV2_bspline_basis(const ZRV2_bspline_basis&) = delete;
  ZRV2_bspline_basis& operator=(const ZRV2_bspline_basis&) = delete;

  // Shape rows x cols, every value 0. Negative sizes count as 0.
  void resize(int32_t rows, int32_t cols);
  int32_t rows() const { return rows_; }
  int32_t cols() const { return cols_; }
  double& at(int32_t k, int32_t j) { return values_[k * cols_ + j]; }
  double at(int32_t k, int32_t j) const { return values_[k * cols_ + j]; }
  double* data() { return values_.data(); }
  const double* data() const { return values_.data(); }
  bool on_heap() const { return values_.on_heap(); }

 private:
  ZRV2_bspline_small_array<double, 18> values_;
  int32_t rows_ = 0;
  int32_t cols_ = 0;
};

class ZRV2_bspline_curve {
 public:
  // Empty curve: degree -1, no knots, no control points, no cached span, not rational.
  ZRV2_bspline_curve();

  // Frees knots and control points; degree -1, rational 0, closed 0, no cached span.
  void clear();

  // Resets the knot data (no cached span, closed 0) and sets the degree. Without multiplicities the
  // count values are copied; otherwise each of the count distinct values is repeated by its
  // multiplicity. False, with the curve unchanged, for a negative count, a null values pointer with
  // a positive count, a negative multiplicity or a knot count beyond 32 bits.
  bool set_knots(int32_t degree, int32_t count, const double* values, const int32_t* multiplicities);

  // Resizes the control points to control_point_count() when the count differs (old contents
  // dropped), copies that many triples and recomputes the rational flag. False (curve unchanged)
  // for a null pointer or a curve without room for control points.
  bool set_control_points(const ZRV2_homogeneous_point* triples);
  // The same from plain points with weight 1; rational := 0.
  bool set_control_points_xy(const ZRV2_vector_2d* points);
  // Only the resize (new contents zero). False when the knot data allow no control points.
  bool resize_control_points();

  // rational := flag; with flag 0 and keep_weights 0 every weight becomes 1 (the stored X and Y are
  // left as they are).
  void set_rational(int32_t flag, int32_t keep_weights);
  // rational := some weight differs from 1.
  void refresh_rational();

  int32_t degree() const { return degree_; }
  int32_t knot_count() const { return static_cast<int32_t>(knots_.size()); }
  const double* knots() const { return knots_.data(); }
  // Stored control points (X, Y, W); callers that change weights call refresh_rational.
  ZRV2_homogeneous_point* control_points() { return control_.data(); }
  const ZRV2_homogeneous_point* control_points() const { return control_.data(); }
  // m - p - 1 (0 when that is negative).
  int32_t control_point_count() const;
  int32_t closed() const { return closed_; }
  void set_closed(int32_t flag) { closed_ = flag; }
  int32_t rational() const { return rational_; }
  int32_t cached_span() const { return cached_span_; }
  void invalidate_span() { cached_span_ = -1; }

  // Knot invariants: p >= 1, m >= 2p + 2, no decrease (a NaN knot fails), no interior knot repeated
  // more than p times, non-empty domain.
  bool knots_valid() const;
  // Knot invariants, m - p - 1 control points, all weights 1 unless rational.
  bool is_valid() const;

  // Span index of x (see the hint values); -1 when the knots are invalid or x is NaN.
  int32_t find_span(double x, int32_t hint) const;

  // Fills basis with n + 1 rows of derivatives (rows beyond p are 0) and returns the span; -1 (basis
  // untouched) for invalid knots, a non-finite parameter, n < 0 or a hint >= 0 that is not a
  // non-empty span of the domain. Parameters beyond the domain extrapolate the end spans.
  int32_t evaluate_basis(const ZRV2_bspline_parameter& parameter, int32_t n, ZRV2_bspline_basis& basis);

  // points[0] the curve point, points[k] its k-th derivative, k = 1 .. n. False (points untouched)
  // for an invalid curve or parameter, n < 0, or a zero weight sum at the parameter.
  bool evaluate(const ZRV2_bspline_parameter& parameter, int32_t n, ZRV2_bspline_point_array& points);
  // (X, Y, W)^(k) for k = 0 .. n: the basis derivatives applied to the stored triples.
  bool homogeneous_derivatives(const ZRV2_bspline_parameter& parameter, int32_t n, ZRV2_bspline_triple_array& triples);
  // The point at the start (end) of the domain, left-continuous.
  bool start_point(ZRV2_vector_2d& point);
  bool end_point(ZRV2_vector_2d& point);

  // Type 0: always; 1 and 2: closed domain; 3: open domain; other types: false. False for types 1-3
  // when the knot vector has no domain.
  bool in_domain(double x, int32_t type) const;

  // Walks the knot vector run by run (maximal runs of equal knots); each run at least
  // min_multiplicity long whose value is in_domain(value, type) is appended to values and
  // multiplicities (either may be null); n := the number of runs found.
  void discontinuity_parameters(int32_t min_multiplicity, int32_t type, int32_t& n, std::vector<double>* values,
                                std::vector<int32_t>* multiplicities) const;

  // Each stored triple v := M v, M a 3x3 matrix given by rows. False for a null matrix.
  bool transform_control_points(const double* matrix);
  // (X, Y, W) := (k X, k Y, W).
  void scale_control_points(double k);

 private:
  void build_span_record(int32_t span);
  void fill_basis(double x, int32_t span, int32_t n, ZRV2_bspline_basis& basis) const;
  void fill_general_basis(double x, int32_t span, int32_t n, ZRV2_bspline_basis& basis) const;
  bool resolve_span(const ZRV2_bspline_parameter& parameter, int32_t& span);
  bool curve_ready() const;

  double record_[15] = {};                       // coefficients of the cached span (degrees 1 to 3)
  int32_t cached_span_ = -1;                     // span the record belongs to; -1 none
  int32_t degree_ = -1;                          // p; -1 after a reset
  int32_t closed_ = 0;                           // kept for the users; evaluation ignores it
  std::vector<double> knots_;                    // m knots
  std::vector<ZRV2_homogeneous_point> control_;  // (x w, y w, w) per control point
  int32_t rational_ = 0;                         // 1 when some weight differs from 1
  bool knots_ok_ = false;                        // knots_valid() as of the last set_knots
};
