/*
 * Measures one edge of a profile loop (length, swept area, stretch along a direction), in closed
 * form for lines and circle arcs and by Gauss-Legendre quadrature for general curves. A curve
 * measure picks an order, then measure() configures the integrator, cuts [a, b] at knots or
 * discontinuities and sums the pieces, refining them by halving unless told to skip that.
 * set_interval() must run before a quadrature, because the mapping, mode and curve are read from
 * members. The chord-based measures combine the resulting length or area with the chord between
 * the end points. Since this state and the cut list live in the integrator, one object cannot
 * serve two measures at once.
 */
#include "geometry/curves/loop_segment_integrator.h"

#include <algorithm>
#include <cmath>

#include "foundation/values/vector_values.h"
#include "geometry/curves/curve_length.h"
#include "geometry/curves/gl_integral.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_numeric::kTwoPi;

using zrv2_vec::minus;

// d - (d . u) u.
V across(const V& d, const V& u) {
  // With u of unit length, d . across(d, u) equals |d|^2 times the squared sine of the angle
  // between them; the stretch formulas below rely on this, so u must be normalized.
  const double along = V::dot(d, u);
  return V(d.x - along * u.x, d.y - along * u.y);
}

// Polar angles of start and end about the centre, the end moved up a turn when below the start.
void arc_angles(const V& centre, const V& start, const V& end, double& t1, double& t2) {
  t1 = std::atan2(start.y - centre.y, start.x - centre.x);
  t2 = std::atan2(end.y - centre.y, end.x - centre.x);
  // atan2 answers in [-pi, pi], so an arc crossing the negative x axis would seem to run
  // backwards. Start at pi/2 and end at -pi/2 become pi/2 and 3 pi/2, a sweep of pi. Equal angles
  // stay equal and give a zero sweep, not a full circle.
  if (t1 > t2) t2 += kTwoPi;
}

}  // namespace

// Stores the map x = scale t + offset, which value_at() inverts. For [2, 6] the scale is 0.5 and
// the offset -2, so x = -1 gives t = 2 and x = 1 gives t = 6. The bounds must differ, as the width
// is a divisor.
void ZRV2_loop_segment_integrator::set_interval(double lower, double upper) {
  lower_ = lower;
  upper_ = upper;
  scale_ = 2.0 / (upper - lower);
  offset_ = (lower + upper) / (lower - upper);
}

void ZRV2_loop_segment_integrator::configure(ZRV2_geometry* curve, int order, int mode, double tolerance,
                                             const V* reference) {
  curve_ = curve;
  order_ = order;
  // Computed orders can fall outside the tables: a spline of order 1 asks for an area order of 2 x
  // 1 - 2 = 0, which becomes 1 here.
  zrv2_clamp_gl_order(order_);
  mode_ = mode;
  tolerance_ = tolerance;
  // Taken afresh from the curve for each measure; value_at() compares the speed with it before
  // dividing.
  linear_tolerance_ = zrv2_length_tolerance(curve);
  if (reference != nullptr) reference_ = *reference;
}

void ZRV2_loop_segment_integrator::set_frame(const V& point, const V& direction) {
  frame_point_ = point;
  direction_ = direction;
}

// Gives the integrand in terms of t, without the factor dt/dx; integrate_current() applies that
// factor once to the whole sum.
double ZRV2_loop_segment_integrator::value_at(double x, bool first_node) {
  const double t = (x - offset_) / scale_;
  V point, d1;
  curve_->evaluate(t, &point, &d1, nullptr, 1, first_node ? 0 : 1);
  switch (mode_) {
    case kLength:
      return V::length(d1);
    case kArea:
      // Half the cross product of the position relative to the reference and the derivative: the
      // signed rate at which the radius from the reference point sweeps area. Travelling the edge
      // the other way flips the sign.
      return V::cross(V(0.5 * (point.x - reference_.x), 0.5 * (point.y - reference_.y)), d1);
    case kStretch: {
      const double speed = V::length(d1);
      // At a cusp or a stalled parameter the direction is undefined and the division would blow
      // up, so such a node adds nothing.
      if (speed < linear_tolerance_) return 0.0;
      return V::dot(d1, across(d1, direction_)) / speed;
    }
    default:
      return 0.0;
  }
}

bool ZRV2_loop_segment_integrator::integrate_current(double& value) {
  if (curve_ == nullptr || tables_ == nullptr) return false;
  double sum = 0.0;
  for (int i = 1; i <= order_; ++i)
    sum += zrv2_gl_weight(tables_, i, order_) * value_at(zrv2_gl_node(tables_, i, order_), i == 1);
  // Dividing by the scale multiplies by half the interval's width, the Jacobian of the map from
  // [-1, 1]. One non-finite sample spoils the sum, which the finiteness test turns into a failure.
  value = sum / scale_;
  return std::isfinite(value);
}

// The caller passes the quadrature already computed for the whole interval, so a level costs just
// two new ones, and each half's value becomes the estimate of its own recursion. The tolerance is
// absolute and is not divided among the halves: it limits the disagreement of each accepted piece,
// not of the total.
bool ZRV2_loop_segment_integrator::refine(double estimate, double lower, double upper, int depth, double& value) {
  const double mid = 0.5 * (lower + upper);
  double left = 0.0, right = 0.0;
  set_interval(lower, mid);
  if (!integrate_current(left)) return false;
  set_interval(mid, upper);
  if (!integrate_current(right)) return false;
  value = left + right;
  if (std::fabs(value - estimate) < tolerance_) return true;
  // Tested after the agreement check, so a part that settles at the deepest level still succeeds.
  if (depth > kMaxDepth) return false;
  double lower_value = 0.0, upper_value = 0.0;
  const bool ok = refine(left, lower, mid, depth + 1, lower_value) && refine(right, mid, upper, depth + 1, upper_value);
  value = lower_value + upper_value;
  return ok;
}

bool zrv2_strictly_inside(double a, double b, double tolerance, double x) {
  // An interval no wider than twice the tolerance admits no x, and a NaN fails both comparisons.
  return a + tolerance < x && x < b - tolerance;
}

bool zrv2_wrap_into_open_range(double a, double b, double period, double tolerance, double& x) {
  // Written as a negated comparison so that a NaN period is refused along with zero and negative
  // ones; x is left as it was on failure.
  if (!(period > 0.0) || !std::isfinite(x)) return false;
  // Picks the lowest periodic image at or above a + tolerance; if that one lies beyond b -
  // tolerance, no image fits. With a = 10, b = 14, period 4, tolerance 0 and x = 3, the floor of
  // -7/4 is -2, so x moves up two periods to 11.
  const double moved = x - std::floor((x - (a + tolerance)) / period) * period;
  if (!zrv2_strictly_inside(a, b, tolerance, moved)) return false;
  x = moved;
  return true;
}

void ZRV2_loop_segment_integrator::split_points(ZRV2_geometry* curve, double a, double b, std::vector<double>& out) {
  out.clear();
  if (curve == nullptr) return;
  const double tol = curve->parameter_tolerance();
  const bool bounded = curve->has_bounds();
  const double period = bounded ? 0.0 : curve->period();
  const bool spline = curve->kind() == SPLINE;
  // A spline has as many knots as control points plus its order.
  const int count = spline ? curve->spline_control_point_count() + curve->spline_order() : curve->discontinuity_count();
  // Candidates are read one at a time (knots, or discontinuity parameters), so nothing but `out` holds
  // them.
  double previous = std::nan("");
  for (int i = 0; i < count; ++i) {
    // Starting from NaN means a discontinuity whose parameter is not filled in is dropped by the
    // finiteness test below.
    double x = std::nan("");
    if (spline) {
      x = curve->spline_knot(i);
    } else {
      curve->discontinuity_data(i, &x, nullptr, nullptr, nullptr, 1);
    }
    if (!std::isfinite(x)) continue;
    // Skips repeated knots early. The comparison uses the raw parameter, before any shift by
    // periods, and the previous value counts even if it was outside the range.
    if (std::isfinite(previous) && std::fabs(x - previous) <= tol) continue;
    previous = x;
    double kept = x;
    if (bounded ? zrv2_strictly_inside(a, b, tol, kept) : zrv2_wrap_into_open_range(a, b, period, tol, kept))
      out.push_back(kept);
  }
  // Shifting by periods can upset the order: with the range starting at 2 and period 4, candidates
  // 1 and 3 become 5 and 3. The duplicate pass and measure() both need ascending cuts.
  std::sort(out.begin(), out.end());
  // Near-duplicates: the later of two neighbours within tol goes.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    // Two raw parameters a period apart land on the same spot, which the earlier test cannot
    // catch. Comparing with the last kept value keeps the survivors more than tol apart, so no
    // sliver pieces arise; compacting in place works because kept never exceeds i.
    if (kept > 0 && out[i] - out[kept - 1] <= tol) continue;
    out[kept++] = out[i];
  }
  out.resize(kept);
}

// Smooth pieces are integrated separately because a Gauss rule converges poorly across a knot or
// kink. A failed quadrature clears the result flag but the loop goes on, so the remaining pieces
// still enter the sum.
bool ZRV2_loop_segment_integrator::measure(ZRV2_geometry* curve, double a, double b, int mode, int order,
                                           bool skip_refinement, double tolerance, double& value, const V* reference) {
  configure(curve, order, mode, tolerance, reference);
  split_points(curve, a, b, cuts_);
  double sum = 0.0;
  bool ok = curve != nullptr;
  double lower = a;
  // One pass more than there are cuts: cuts 0.25 and 0.5 in [0, 1] give [0, 0.25], [0.25, 0.5] and
  // [0.5, 1]. Without cuts the whole range is one piece.
  for (std::size_t i = 0; i <= cuts_.size(); ++i) {
    const double upper = i < cuts_.size() ? cuts_[i] : b;
    set_interval(lower, upper);
    double piece = 0.0;
    if (!integrate_current(piece)) {
      ok = false;
    } else {
      if (!skip_refinement) {
        double refined = piece;
        if (!refine(piece, lower, upper, 0, refined)) ok = false;
        piece = refined;
      }
      sum += piece;
    }
    lower = upper;
  }
  value = sum;
  return ok;
}

namespace {

// The quadrature order of a measure: 3 for length and stretch, 6 for area; a spline of order k
// uses 2k - 2 when rational, else k - 1 (length and stretch), or 2k - 2 (area); at most 40. The
// flag tells whether an area order was not capped for a non-rational spline (exact: no refinement).
int measure_order(ZRV2_geometry* curve, int mode, bool& exact) {
  exact = false;
  if (curve->kind() != SPLINE) return mode == ZRV2_loop_segment_integrator::kArea ? 6 : 3;
  const int k = curve->spline_order();
  const bool rational = curve->spline_is_rational() != 0;
  // A non-rational spline of order k has degree k - 1 on a span, so its area integrand has degree
  // at most 2k - 3. A rule of n nodes is exact up to degree 2n - 1, which n = 2k - 2 covers: for k
  // = 4, six nodes reach degree 11 and 5 is needed. Speeds and rational curves are not polynomials
  // in general, so they rely on refinement.
  int order = mode == ZRV2_loop_segment_integrator::kArea || rational ? 2 * k - 2 : k - 1;
  // Reached from k = 22 for the doubled form, where 42 becomes 40. The flag then stays false and
  // the area is refined like any other.
  if (order > ZRV2_gauss_legendre_tables::kMaxOrder) {
    order = ZRV2_gauss_legendre_tables::kMaxOrder;
  } else if (mode == ZRV2_loop_segment_integrator::kArea && !rational) {
    exact = true;
  }
  return order;
}

}  // namespace

int zrv2_curve_segment_length(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                              double& length, double tolerance, double minimum_interval) {
  if (curve == nullptr) return 0;
  // A reversed or very short range counts as success with length 0, so no quadrature runs on a
  // degenerate interval.
  if (b < a + minimum_interval) {
    length = 0.0;
    return 1;
  }
  // Order 2 means straight pieces between control points, so summing their distances needs no
  // quadrature.
  if (curve->kind() == SPLINE && curve->spline_order() == 2) {
    // A polyline: the whole control polygon.
    const int n = curve->spline_control_point_count();
    double sum = 0.0;
    V previous;
    for (int i = 0; i < n; ++i) {
      V p;
      curve->spline_control_point(p, i, 1);
      if (i > 0) sum += V::distance(previous, p);
      previous = p;
    }
    length = sum;
    return 1;
  }
  bool exact = false;
  const int order = measure_order(curve, ZRV2_loop_segment_integrator::kLength, exact);
  return integrator.measure(curve, a, b, ZRV2_loop_segment_integrator::kLength, order, false, tolerance, length) ? 1
                                                                                                                 : 0;
}

int zrv2_curve_segment_area(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                            const V& reference, double& area, double tolerance) {
  if (curve == nullptr) return 0;
  bool exact = false;
  const int order = measure_order(curve, ZRV2_loop_segment_integrator::kArea, exact);
  // The exact flag becomes skip_refinement: halving could not improve a rule that already
  // integrates each span exactly. Unlike the length, the area has no short-range exit.
  return integrator.measure(curve, a, b, ZRV2_loop_segment_integrator::kArea, order, exact, tolerance, area, &reference)
             ? 1
             : 0;
}

int zrv2_curve_segment_stretch(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                               const V& point, const V& direction, double& value, double tolerance) {
  if (curve == nullptr) return 0;
  // Must come before measure(), whose integrand reads the direction; configure() leaves the frame
  // alone.
  integrator.set_frame(point, direction);
  bool exact = false;
  const int order = measure_order(curve, ZRV2_loop_segment_integrator::kStretch, exact);
  return integrator.measure(curve, a, b, ZRV2_loop_segment_integrator::kStretch, order, false, tolerance, value) ? 1
                                                                                                                 : 0;
}

bool zrv2_arc_length_between_points(ZRV2_geometry* circle, const V& start, const V& end, double& length) {
  V centre;
  circle->circle_center(centre, 1);
  double t1 = 0.0, t2 = 0.0;
  arc_angles(centre, start, end, t1, t2);
  length = (t2 - t1) * circle->circle_radius(1);
  return true;
}

bool zrv2_arc_sector_area(ZRV2_geometry* circle, const V& start, const V& end, const V& reference, double& area) {
  V centre;
  circle->circle_center(centre, 1);
  const double r = circle->circle_radius(1);
  double t1 = 0.0, t2 = 0.0;
  arc_angles(centre, start, end, t1, t2);
  // Closed form of half the integral of (p - reference) x dp along the arc: the centre's offset
  // crossed with the chord, plus r^2 times the sweep. A unit quarter circle from (1, 0) to (0, 1)
  // about its centre gives 0.5 (0 + pi/2) = pi/4.
  area = 0.5 * (V::cross(minus(centre, reference), minus(end, start)) + (t2 - t1) * r * r);
  return true;
}

bool zrv2_arc_segment_area(ZRV2_geometry* circle, const V& start, const V& end, double& area) {
  // Seen from a point on the chord, the chord itself sweeps no area, so what remains is the region
  // between arc and chord. For the unit quarter circle this is 0.5 (pi/2 - 1), about 0.285: the
  // sector less its triangle.
  const V middle(0.5 * (start.x + end.x), 0.5 * (start.y + end.y));
  return zrv2_arc_sector_area(circle, start, end, middle, area);
}

bool zrv2_line_area(const V& start, const V& end, const V& reference, double& area) {
  // Signed area of the triangle reference, start, end; swapping start and end negates it.
  area = 0.5 * V::cross(minus(start, reference), minus(end, reference));
  return true;
}

bool zrv2_chord_length(const V& start, const V& end, double& length) {
  length = V::distance(start, end);
  return true;
}

bool zrv2_line_stretch(const V& start, const V& end, const V& u, double tolerance, double& value) {
  // The direction of d does not matter because d enters the product twice. From (0, 0) to (3, 4)
  // with u = (1, 0) the value is 16 / 5 = 3.2, the length 5 times the squared sine 0.64.
  const V d = minus(start, end);
  const double n = V::length(d);
  value = n < tolerance ? 0.0 : V::dot(d, across(d, u)) / n;
  return true;
}

// Also leaves the frame stored in the integrator, where it stays until the next set_frame().
bool ZRV2_loop_segment_integrator::line_stretch(ZRV2_geometry* line, const V& start, const V& end, const V& frame_point,
                                                const V& frame_direction, double& value) {
  set_frame(frame_point, frame_direction);
  return zrv2_line_stretch(start, end, frame_direction, zrv2_length_tolerance(line), value);
}

bool zrv2_arc_stretch(ZRV2_geometry* circle, const V& start, const V& end, const V& u, double tolerance,
                      double& value) {
  double arc = 0.0;
  zrv2_arc_length_between_points(circle, start, end, arc);
  const V c = minus(end, start);
  const double chord = V::length(c);
  // Coincident end points give a zero chord, which is a divisor below.
  if (arc < tolerance || chord < tolerance) {
    value = 0.0;
    return true;
  }
  // The chord's stretch scaled up to the arc's length, plus the arc's excess over the chord. A
  // unit half circle whose chord is parallel to u gives 0 + (pi - 2), about 1.142.
  value = V::dot(c, across(c, u)) / chord * (arc / chord) + (arc - chord);
  return true;
}

bool zrv2_arc_excess(ZRV2_geometry* circle, const V& start, const V& end, double tolerance, double& value) {
  double arc = 0.0;
  zrv2_arc_length_between_points(circle, start, end, arc);
  const double chord = V::distance(start, end);
  value = arc < tolerance || chord < tolerance ? 0.0 : arc - chord;
  return true;
}

namespace {

// Which of the chord-based measures of a curve edge.
enum class EdgeMeasure { kArcStretch, kArcExcess, kChordStretch, kAreaStretch };

// Shared body of the four public curve measures. The length comes first, since its failure ends
// the call and its size decides whether the chord ratios are meaningful; value starts at 0 so that
// early exits leave a defined result.
bool curve_edge_measure(EdgeMeasure which, ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a,
                        double b, const V& frame_point, const V& u, double& value, double tolerance,
                        double minimum_interval) {
  value = 0.0;
  if (curve == nullptr) return false;
  integrator.set_frame(frame_point, u);
  double arc = 0.0;
  if (zrv2_curve_segment_length(integrator, curve, a, b, arc, tolerance, minimum_interval) != 1) return false;
  V ca, cb;
  curve->evaluate(a, &ca, nullptr, nullptr, 1, 2);
  curve->evaluate(b, &cb, nullptr, nullptr, 1, 2);
  const V c = minus(cb, ca);
  const double chord = V::length(c);
  if (arc < tolerance || chord < tolerance) return true;
  // (c . c_perp) / |c|: the chord's length times the squared sine of its angle to u.
  const double across_chord = V::dot(c, across(c, u)) / chord;
  switch (which) {
    case EdgeMeasure::kArcStretch:
      value = across_chord * (arc / chord) + (arc - chord);
      return true;
    case EdgeMeasure::kArcExcess:
      value = arc - chord;
      return true;
    case EdgeMeasure::kChordStretch: {
      // For unit u this equals the first term of the arc stretch, without the excess. With c = (3,
      // 4), arc 6 and u = (1, 0), along is 0.6 and the value 0.64 x 6 = 3.84, while the arc
      // stretch is 3.84 + 1 = 4.84.
      const double along = V::dot(c, u) / chord;
      value = (1.0 - along * along) * arc;
      return true;
    }
    case EdgeMeasure::kAreaStretch: {
      const V middle(0.5 * (ca.x + cb.x), 0.5 * (ca.y + cb.y));
      double swept = 0.0;
      // Reconfigures the integrator for a second measure, which is fine because the length is
      // already held in a local.
      if (zrv2_curve_segment_area(integrator, curve, a, b, middle, swept, tolerance) != 1) return false;
      // The swept area is signed, so the result's sign tells on which side of the chord the curve
      // bulges.
      if (std::fabs(swept) >= tolerance) value = across_chord * (swept / chord);
      return true;
    }
  }
  return false;
}

}  // namespace

bool zrv2_curve_arc_stretch(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                            const V& frame_point, const V& frame_direction, double& value, double tolerance,
                            double minimum_interval) {
  return curve_edge_measure(EdgeMeasure::kArcStretch, integrator, curve, a, b, frame_point, frame_direction, value,
                            tolerance, minimum_interval);
}

// The frame is stored as for the other measures, but the direction does not affect an excess,
// which is arc minus chord.
bool zrv2_curve_arc_excess(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                           const V& frame_point, const V& frame_direction, double& value, double tolerance,
                           double minimum_interval) {
  return curve_edge_measure(EdgeMeasure::kArcExcess, integrator, curve, a, b, frame_point, frame_direction, value,
                            tolerance, minimum_interval);
}

bool zrv2_curve_chord_stretch(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                              const V& frame_point, const V& frame_direction, double& value, double tolerance,
                              double minimum_interval) {
  return curve_edge_measure(EdgeMeasure::kChordStretch, integrator, curve, a, b, frame_point, frame_direction, value,
                            tolerance, minimum_interval);
}

bool zrv2_curve_area_stretch(ZRV2_loop_segment_integrator& integrator, ZRV2_geometry* curve, double a, double b,
                             const V& frame_point, const V& frame_direction, double& value, double tolerance,
                             double minimum_interval) {
  return curve_edge_measure(EdgeMeasure::kAreaStretch, integrator, curve, a, b, frame_point, frame_direction, value,
                            tolerance, minimum_interval);
}
