/*
 * Handles a conic arc given by three control points and a shape value rho, as a rational quadratic
 * Bezier curve. Evaluation works straight from the points, while the axis, vertex, focus and
 * eccentricity come from a separate evaluator that turns the arc into an implicit quadratic
 * equation. The usual path is to get an axis direction first and pass it to the vertex and focus
 * search, whose general result is then tested against sampled curve points. Degenerate arcs are
 * sorted out by tolerance before any division that needs a real one.
 */
#include "geometry/curves/bezier_conic.h"

#include <algorithm>
#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_values.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::length;
using zrv2_vec::minus;
using zrv2_vec::plus;
using zrv2_vec::scaled;
double dist(const V& a, const V& b) { return length(minus(a, b)); }
// Unit vector; (0, 0) for a zero vector.
V unit(const V& a) {
  const double n = length(a);
  return n > 0.0 ? V(a.x / n, a.y / n) : V(0.0, 0.0);
}
// The clockwise quarter turn.
using zrv2_vec::perp;
// Foot of p on the line through a along the unit direction t.
V foot(const V& p, const V& a, const V& t) { return plus(a, scaled(dot(minus(p, a), t), t)); }

// Of d and its clockwise quarter turn, the one more nearly parallel to r (d on a tie).
V nearer_parallel(const V& d, const V& r) {
  // The cross products grow with the sine of the angle to r, so the smaller one is the more
  // parallel. A zero r ties and keeps d.
  const V q = perp(d);
  return std::fabs(cross(q, r)) < std::fabs(cross(d, r)) ? q : d;
}

// Upper limit on the steps of one projection, which normally stops earlier on its own tests.
constexpr int kProjectionSteps = 40;
// Samples of the focus-directrix validation, and the tangent share below which one is skipped.
constexpr double kValidationSamples[] = {0.0, 0.25, 0.5, 0.75, 1.0};
constexpr double kSkipTangentFactor = 10.0;

}  // namespace

// ---- record ----

void ZRV2_bezier_conic::set_tolerances(double relative, double linear, double angular) {
  relative_ = relative;
  linear_ = linear;
  angular_ = angular;
}

// A refused size empties the record, so the old points can no longer be read. Zero is accepted and
// also gives an empty record.
bool ZRV2_bezier_conic::allocate(int n) {
  if (n < 0 || n > kMaxPoints) {
    count_ = 0;
    return false;
  }
  count_ = n;
  points_.fill(V(0.0, 0.0));
  return true;
}

void ZRV2_bezier_conic::set_point(int i, const V& p) {
  if (i >= 0 && i < count_) points_[static_cast<unsigned>(i)] = p;
}

// An index out of range reads as the origin, so the analysis of an empty record sees three
// coincident points.
V ZRV2_bezier_conic::point(int i) const {
  return i >= 0 && i < count_ ? points_[static_cast<unsigned>(i)] : V(0.0, 0.0);
}

bool ZRV2_bezier_conic::set_points(const V* points, int n) {
  // allocate zeroes the storage before the copy, so the input must not point into this record.
  if (points == nullptr || !allocate(n)) return false;
  for (int i = 0; i < n; ++i) points_[static_cast<unsigned>(i)] = points[i];
  return true;
}

bool ZRV2_bezier_conic::init(const V* points, int n, double rho) {
  if (n != 3 || points == nullptr) return false;
  set_points(points, n);
  // Rho is stored unchecked; evaluate refuses values too close to 0 or 1, and the analysis sorts
  // them by shape_code.
  rho_ = rho;
  rho_flag_ = 1;
  return true;
}

void ZRV2_bezier_conic::scale_about_origin(double factor) {
  for (int i = 0; i < count_; ++i)
    points_[static_cast<unsigned>(i)] = scaled(factor, points_[static_cast<unsigned>(i)]);
}

void ZRV2_bezier_conic::move_by(const ZRV2_transform_2d& similarity) {
  // Moving the control points moves the curve with them. Rho is a ratio of lengths, so it stays
  // valid under a similarity and is not touched, just as in scale_about_origin.
  for (int i = 0; i < count_; ++i) similarity.apply_to_point(points_[static_cast<unsigned>(i)], relative_);
}

// ---- curve ----

bool ZRV2_bezier_conic::evaluate(double x, V* point, V* d1, V* d2, V* d3) const {
  const V zero(0.0, 0.0);
  // Near rho = 1 the weight below would divide by almost zero, and near 0 the middle point has no
  // pull. Failure writes zero to the outputs that were asked for, so callers never read stale
  // values.
  if (count_ != 3 || rho_ < relative_ || 1.0 - rho_ < relative_ || !std::isfinite(x)) {
    for (V* out : {point, d1, d2, d3})
      if (out != nullptr) *out = zero;
    return false;
  }
  const V& p0 = points_[0];
  const V& p1 = points_[1];
  const V& p2 = points_[2];
  // Rho 0.5 gives w = 1 and k = 2, which makes W equal to 1 everywhere: a plain quadratic, the
  // parabola. Rho 0.75 gives w = 3. x is not clamped; for x from 0 to 1, W is at least 0.5 and the
  // divisions hold.
  const double w = rho_ / (1.0 - rho_);
  const double k = 2.0 * w;
  const double y = 1.0 - x;
  // N = y^2 P0 + k x y P1 + x^2 P2 over W = y^2 + k x y + x^2; W is quadratic and N'' constant.
  const V n = plus(plus(scaled(y * y, p0), scaled(k * x * y, p1)), scaled(x * x, p2));
  const double wv = y * y + k * x * y + x * x;
  const V n1 = scaled(2.0, plus(plus(scaled(x - 1.0, p0), scaled(w * (1.0 - 2.0 * x), p1)), scaled(x, p2)));
  const double w1 = (2.0 * x - 1.0) * (2.0 - k);
  const V n2 = scaled(2.0, plus(minus(p0, scaled(k, p1)), p2));
  const double w2 = 4.0 * (1.0 - w);
  // C = N / W: N = W C differentiated: C' = (N' - W' C) / W, C'' = (N'' - 2 W' C' - W'' C) / W,
  // C''' = -(3 W'' C' + 3 W' C'') / W.
  const V c = scaled(1.0 / wv, n);
  // The derivatives build on one another, so they are all worked out in this order even when the
  // caller wants only the last.
  const V c1 = scaled(1.0 / wv, minus(n1, scaled(w1, c)));
  const V c2 = scaled(1.0 / wv, minus(minus(n2, scaled(2.0 * w1, c1)), scaled(w2, c)));
  if (point != nullptr) *point = c;
  if (d1 != nullptr) *d1 = c1;
  if (d2 != nullptr) *d2 = c2;
  if (d3 != nullptr) *d3 = scaled(-3.0 / wv, plus(scaled(w2, c1), scaled(w1, c2)));
  return true;
}

// ---- analysis ----

V ZRV2_bezier_conic::chord_midpoint() const { return scaled(0.5, plus(point(0), point(2))); }

// The curve's point at parameter 0.5. Rho tells how far it lies from the chord's midpoint towards
// P1: with 0.75 it is three quarters of the way, matching 0.125 P0 + 0.75 P1 + 0.125 P2 from
// evaluate.
V ZRV2_bezier_conic::shoulder_point() const {
  return plus(scaled(rho_, point(1)), scaled(1.0 - rho_, chord_midpoint()));
}

// Codes by rho: 0 flat on the chord, 2 elliptic, 6 parabolic, 3 hyperbolic, 5 pressed into the
// corner at P1. The parabolic band around 0.5 is tested before the elliptic and hyperbolic sides,
// so 0.3 gives 2 and 0.75 gives 3.
int ZRV2_bezier_conic::shape_code() const {
  const double e = relative_;
  if (rho_ < e) return 0;
  if (std::fabs(rho_ - 0.5) <= e) return 6;
  if (rho_ < 0.5 - e) return 2;
  if (rho_ > 1.0 - e) return 5;
  return 3;
}

// Results: 0 all points together, 1 closed ends, 2 P1 on the chord's line, 3 a corner at P1, 4
// flat on the chord, 5 a real arc. The order matters: the collinearity test needs a chord with a
// direction, so coincident ends are taken out first.
int ZRV2_bezier_conic::classify() const {
  const V p0 = point(0), p1 = point(1), p2 = point(2);
  const double a = dist(p0, p1), b = dist(p1, p2), c = dist(p0, p2);
  if (a < linear_ && b < linear_ && c < linear_) return 0;
  if (c < linear_) return 1;
  if (std::fabs(cross(minus(p1, p0), unit(minus(p2, p0)))) < linear_) return 2;
  const int code = shape_code();
  const V q = chord_midpoint();
  const V s = shoulder_point();
  if (code == 5 || dist(p1, s) < linear_) return 3;
  if (code == 0 || dist(s, q) < linear_) return 4;
  return 5;
}

// The centre lies on the line through P1 and the chord's midpoint Q. For rho 0.25 the factor is
// 0.5625 / 0.5 = 1.125, just past Q as seen from P1; for rho 0.75 the same factor counts from Q
// and lands beyond P1. A parabola has no centre.
bool ZRV2_bezier_conic::centre(V& out) const {
  if (shape_code() == 6) return false;
  const V p1 = point(1);
  const V q = chord_midpoint();
  if (rho_ <= 0.5) {
    const double den = 1.0 - 2.0 * rho_;
    if (!(std::fabs(den) > 0.0)) return false;
    out = plus(p1, scaled((1.0 - rho_) * (1.0 - rho_) / den, minus(q, p1)));
  } else {
    const double den = 2.0 * rho_ - 1.0;
    if (!(std::fabs(den) > 0.0)) return false;
    out = plus(q, scaled(rho_ * rho_ / den, minus(p1, q)));
  }
  // Close to rho 0.5 the quotient can overflow, so a centre that is not finite counts as none.
  return std::isfinite(out.x) && std::isfinite(out.y);
}

bool ZRV2_bezier_conic::axis_direction(V& out) const {
  // Both failing returns leave this default in place, so out is a unit vector even when the answer
  // is false.
  out = V(1.0, 0.0);
  const double lin = linear_;
  const V p0 = point(0), p1 = point(1), p2 = point(2);
  const double a = dist(p0, p1), b = dist(p1, p2), c = dist(p0, p2);
  const V q = chord_midpoint();
  const V s = shoulder_point();
  if (a < lin && b < lin && c < lin) return false;
  if (c < lin) {
    out = unit(minus(q, p1));
    return true;
  }
  const int code = shape_code();
  if (code == 5) {
    // The arc has shrunk to its two legs, so the axis is the bisector of the corner, pointing from
    // P1 between them.
    out = unit(plus(unit(minus(p0, p1)), unit(minus(p2, p1))));
    return true;
  }
  const V t = unit(minus(p2, p0));
  const V f1 = foot(p1, p0, t);
  if (code == 0) {
    out = dist(f1, q) >= lin ? unit(minus(q, f1)) : t;
    return true;
  }
  // P1 lies on the chord's line. If it is also at the middle, the position gives no direction, and
  // rho decides between the chord and its normal.
  if (std::fabs(cross(minus(p1, p0), t)) < lin) {
    if (dist(f1, q) < lin) out = (code == 6 || rho_ > 0.5) ? perp(t) : t;
    else out = unit(minus(q, f1));
    return true;
  }
  if (code == 6) {
    // The line from P1 to the chord's midpoint is parallel to the axis in every parabola, even
    // with unequal legs.
    out = unit(minus(q, p1));
    return true;
  }
  if (a >= lin && b >= lin && std::fabs(a - b) < lin) {
    if (rho_ > 0.5) {
      out = unit(minus(q, p1));
      return true;
    }
    V m;
    if (centre(m)) {
      const double da = dist(p0, m), db = dist(p2, m), ds = dist(s, m);
      if (std::fabs(da - db) <= lin) {
        // Equal legs make the arc symmetric about the line from P1 to Q, so that line is one of
        // the ellipse's axes. If the shoulder is nearer the centre than the ends are, it is the
        // minor axis and the major one runs along the chord.
        out = ds < da - lin ? t : unit(minus(q, p1));
        return true;
      }
    }
  }
  // The general arc: the principal axis of the implicit equation, then the one of it and its quarter
  // turn that belongs to the conic's axis, pointing away from P1.
  ZRV2_bezier_conic_evaluator evaluator(*this);
  evaluator.compute_implicit();
  V d = unit(minus(q, p1));
  // The limit carries the same weights, 4 rho^2 and (1 - rho)^2, that multiply the terms of the
  // implicit coefficients.
  const double tau = lin * lin * std::max(4.0 * rho_ * rho_, (1.0 - rho_) * (1.0 - rho_));
  if (!evaluator.principal_axis(tau, d)) return false;
  V reference;
  if (rho_ > 0.5) {
    reference = unit(plus(unit(minus(q, p1)), unit(plus(unit(minus(p0, p1)), unit(minus(p2, p1))))));
    d = nearer_parallel(d, reference);
  } else {
    ZRV2_bezier_conic_evaluator::conic_data data;
    if (evaluator.ellipse_data(d, data)) {
      if (std::fabs(data.major - data.minor) < lin) {
        // With equal half axes any direction is an axis, so the line from P1 to Q is taken.
        out = unit(minus(q, p1));
        return true;
      }
      const double half_focal = std::sqrt(std::max(0.0, data.major * data.major - data.minor * data.minor));
      auto residual = [&](const V& dir) {
        const V fa = plus(data.centre, scaled(half_focal, dir));
        const V fb = minus(data.centre, scaled(half_focal, dir));
        // The distances from a curve point to the two foci add up to twice the major half axis.
        // Only the true major direction puts the foci where P0 fulfils this, so the candidate with
        // the smaller error wins. Centre and half axes do not depend on which candidate was passed
        // to ellipse_data.
        return std::fabs(dist(p0, fa) + dist(p0, fb) - 2.0 * data.major);
      };
      const V turned = perp(d);
      if (residual(turned) < residual(d)) d = turned;
    } else {
      d = nearer_parallel(d, t);
    }
    V normal = perp(t);
    // The normal is turned to point from P1 towards the chord. The reference picked from it and
    // the chord direction settles only the sign of d, not the axis itself.
    if (dot(normal, minus(f1, p1)) < 0.0) normal = scaled(-1.0, normal);
    const V second = dist(q, f1) <= lin ? t : unit(minus(q, f1));
    reference = std::fabs(cross(second, d)) < std::fabs(cross(normal, d)) ? second : normal;
  }
  if (dot(d, reference) < 0.0) d = scaled(-1.0, d);
  out = d;
  return true;
}

// d must be the unit axis direction from axis_direction; its sign chooses which vertex and focus
// are reported. Classes 0 and 2 fail, while the other degenerate classes answer true with vertex
// and focus in one point and e = 1.
bool ZRV2_bezier_conic::vertex_focus(const V& d, V& vertex, V& focus, double& e) const {
  const V p0 = point(0), p1 = point(1), p2 = point(2);
  const int cls = classify();
  switch (cls) {
    case 0:
    case 2:
      vertex = focus = p1;
      e = 1.0;
      return false;
    case 1:
      vertex = focus = shoulder_point();
      e = 1.0;
      return true;
    case 3:
      vertex = focus = p1;
      e = 1.0;
      return true;
    case 4:
      // A flat arc starts at the end that d points away from.
      vertex = focus = dot(d, minus(p2, p0)) > 0.0 ? p0 : p2;
      e = 1.0;
      return true;
    default:
      break;
  }
  if (std::fabs(rho_ - 0.5) <= angular_) {
    // Parabolic: the focus from the reflection property of both legs.
    e = 1.0;
    const V t0 = unit(minus(p1, p0));
    const V t1 = unit(minus(p2, p1));
    // Mirrors d in the tangent t by keeping the part along t and flipping the part across it. A
    // ray parallel to a parabola's axis is reflected through the focus, so the mirrored rays from
    // P0 and P2 meet there.
    auto reflect = [&](const V& t) { return minus(scaled(dot(d, t), t), scaled(cross(d, t), V(t.y, -t.x))); };
    const V r0 = reflect(t0);
    const V r1 = reflect(t1);
    const double den = cross(r0, r1);
    V f;
    if (std::fabs(den) < angular_) {
      if (std::fabs(cross(minus(p2, p0), r0)) >= linear_) return false;
      // The reflections run along the chord: the legs are perpendicular, so the chord is a focal
      // chord and the focus is the foot of P1 on it (the chord's midpoint only when the legs are of
      // one length; taking the midpoint always put the focus off the curve's axis).
      const V chord = minus(p2, p0);
      const double length2 = dot(chord, chord);
      f = length2 > 0.0 ? plus(p0, scaled(dot(minus(p1, p0), chord) / length2, chord)) : chord_midpoint();
    } else {
      f = plus(p0, scaled(cross(minus(p2, p0), r1) / den, r0));
    }
    // The directrix is perpendicular to d through P0 - |P0 - F| d; the vertex halfway from F to it.
    const V on_directrix = minus(p0, scaled(dist(p0, f), d));
    // Example: P0 (-1, 1), P1 (0, -1), P2 (1, 1) and d (0, 1) describe y = x^2. The rays meet at F
    // (0, 0.25), 1.25 from P0, so the directrix is y = -0.25, h is 0.5 and the vertex is (0, 0).
    const double h = std::fabs(dot(minus(f, on_directrix), d));
    focus = f;
    vertex = minus(f, scaled(0.5 * h, d));
    return true;
  }
  V m;
  if (!centre(m)) return false;
  ZRV2_bezier_conic_evaluator evaluator(*this);
  evaluator.compute_implicit();
  ZRV2_bezier_conic_evaluator::conic_data data;
  const bool hyperbolic = rho_ > 0.5;
  const bool found = hyperbolic ? evaluator.hyperbola_data(d, data) : evaluator.ellipse_data(d, data);
  if (found) {
    vertex = data.vertex;
    focus = data.focus;
    e = data.e;
  } else {
    // When no conic data is found, one point serves as vertex and focus. With e = 1 and no
    // distance between them, the check below accepts the pair at once under positive tolerances.
    e = 1.0;
    if (hyperbolic) {
      vertex = focus = shoulder_point();
    } else {
      vertex = focus = dot(d, minus(p2, p0)) > 0.0 ? p0 : p2;
    }
  }
  return focus_directrix_valid(d, vertex, focus, e);
}

// Rebuilds curve points from the rule that the distance to the focus is e times the distance to
// the directrix, and compares them with evaluated ones. A near-zero e is a circle, which has no
// directrix, and passes untested.
bool ZRV2_bezier_conic::focus_directrix_valid(const V& d, const V& vertex, const V& focus, double e) const {
  const double lin = linear_;
  const double vf = dist(vertex, focus);
  if (e < angular_) return true;
  if (std::fabs(1.0 - e) < angular_ && vf < lin) return true;
  // The focus must lie ahead of the vertex along d; ellipse_data and hyperbola_data both place
  // them that way.
  if (vf > lin && dot(unit(minus(focus, vertex)), d) < 0.0) return false;
  if (!(e > 0.0)) return false;
  // Where the directrix crosses the axis. An ellipse with major half axis 2 and e = 0.5 has vf =
  // 1, so the directrix is 2 behind the vertex and f is 3.
  const V x0 = minus(vertex, scaled(vf / e, d));
  const double f = dist(focus, x0);
  if (f < lin) return true;
  const V along(-d.y, d.x);  // the directrix direction
  const double e2 = e * e;
  for (double u : kValidationSamples) {
    V x, tangent;
    evaluate(u, &x, &tangent, nullptr, nullptr);
    // Where the curve runs nearly along d the two solutions below merge, and a tiny sideways error
    // shifts them a lot, so such a sample proves nothing.
    if (std::fabs(cross(d, unit(tangent))) < kSkipTangentFactor * angular_) continue;
    const V y0 = foot(x, x0, along);
    const double m = dist(y0, x0);
    V solved;
    if (std::fabs(1.0 - e2) < relative_) {
      solved = plus(y0, scaled((m * m + f * f) / (2.0 * f), d));
    } else {
      // Solves (s - f)^2 + m^2 = e^2 s^2 for the distance s from the directrix. With e = 0.5, f =
      // 3 and m = 0 the roots are 2 and 6, the two ends of the major axis. The clamp stops
      // rounding from giving a negative root argument.
      const double root = std::sqrt(std::max(0.0, 4.0 * (e2 * f * f - (1.0 - e2) * m * m)));
      const V first = plus(y0, scaled((2.0 * f + root) / (2.0 * (1.0 - e2)), d));
      const V second = plus(y0, scaled((2.0 * f - root) / (2.0 * (1.0 - e2)), d));
      solved = dist(first, x) <= dist(second, x) ? first : second;
    }
    if (dist(solved, x) > lin) return false;
  }
  return true;
}

double ZRV2_bezier_conic::project_from_ends(const V& x) const {
  V r0, r1;
  double t0 = 0.0, t1 = 1.0;
  zrv2_bezier_conic_project(*this, x, 0.0, r0, t0);
  zrv2_bezier_conic_project(*this, x, 1.0, r1, t1);
  const double d0 = dist(x, r0);
  double d1 = dist(x, r1);
  // One search can stop at a local minimum, so both ends are tried. If they find different points,
  // the one from the far end has to be closer by more than the linear tolerance; with 0.01,
  // distances 5.005 and 5.000 still pick the start's result.
  if (dist(r0, r1) >= linear_) d1 += linear_;
  return d0 < d1 ? t0 : t1;
}

void zrv2_bezier_conic_project(const ZRV2_bezier_conic& conic, const V& x, double start, V& out_point,
                               double& out_parameter) {
  const double lin = conic.linear_resolution();
  const double ang = conic.angular_resolution();
  double t = std::clamp(std::isfinite(start) ? start : 0.0, 0.0, 1.0);
  V p, d;
  for (int step = 0; step < kProjectionSteps; ++step) {
    conic.evaluate(t, &p, &d, nullptr, nullptr);
    const V to_x = minus(x, p);
    const double dd = dot(d, d);
    // Stops when x is on the curve, when the derivative is too short to divide by, or when the
    // offset is perpendicular to the tangent, which marks a foot point.
    if (length(to_x) < lin || std::sqrt(dd) < lin || std::fabs(dot(unit(to_x), unit(d))) < ang) break;
    // The step projects the offset onto the tangent and ignores curvature: a derivative of length
    // 10 and a dot product of 20 move t by 0.2.
    const double delta = dot(to_x, d) / dd;
    // At an end with the step pointing outwards there is nothing further to gain, so t snaps to
    // exactly 0 or 1 and the point is evaluated again to match.
    if ((delta < 0.0 && std::fabs(t) < ang) || (delta >= 0.0 && std::fabs(t - 1.0) < ang)) {
      t = delta < 0.0 ? 0.0 : 1.0;
      conic.evaluate(t, &p, nullptr, nullptr, nullptr);
      break;
    }
    t = std::clamp(t + delta, 0.0, 1.0);
  }
  out_point = p;
  out_parameter = t;
}

// ---- evaluator ----

ZRV2_bezier_conic_evaluator::ZRV2_bezier_conic_evaluator(const ZRV2_bezier_conic& record)
    : record_(&record), o_(0.0, 0.0) {}

void ZRV2_bezier_conic_evaluator::compute_implicit() {
  // The coefficients are worked out once. A change to the record after that is not noticed; a new
  // evaluator is needed.
  if (ready_ != 0) return;
  const ZRV2_bezier_conic& r = *record_;
  const V p0 = r.point(0), p1 = r.point(1), p2 = r.point(2);
  // P0 becomes the origin and the longest side gets length 1, so the coefficients do not depend on
  // the arc's size and can be compared with the relative tolerance. Coincident points use a scale
  // of 1 to avoid dividing by zero.
  s_ = std::max({dist(p0, p1), dist(p1, p2), dist(p0, p2)});
  if (!(s_ > 0.0)) s_ = 1.0;
  o_ = p0;
  const V n0 = scaled(1.0 / s_, minus(p0, o_)), n1 = scaled(1.0 / s_, minus(p1, o_)),
          n2 = scaled(1.0 / s_, minus(p2, o_));
  const double x0 = n0.x, y0 = n0.y, x1 = n1.x, y1 = n1.y, x2 = n2.x, y2 = n2.y;
  const double g = r.rho() - 0.5;
  const double g2 = g * g;
  // Equal to 4 rho^2 p q + (1 - rho)^2 rr^2, written in powers of g = rho - 0.5. At rho 0.5 only
  // the middle bracket is left, p q + rr^2 / 4.
  auto big_g = [&](double p, double q, double rr) {
    return (4.0 * p * q - rr * rr) * g + (rr * rr / 4.0 + p * q) + (4.0 * p * q + rr * rr) * g2;
  };
  const double u = y2 - y1, m = y0 - y1, e = y2 - y0, f = x2 - x0, k = x0 - x1, v = x2 - x1;
  const double n = k * u + m * v;
  const double delta = x2 * y0 - y2 * x0;
  const double h = y1 * x0 - x1 * y0;
  const double beta = x2 * y1 - y2 * x1;
  const double uu = h * u + beta * m;
  const double vv = h * v + beta * k;
  // The equation is k0 x^2 + 2 k1 x y + k2 y^2 + 2 k3 x + 2 k4 y + k5 = 0, so the mixed and linear
  // entries are half coefficients. k5 comes out as 0 because the curve passes through P0, the
  // origin here.
  k_[0] = big_g(u, m, e);
  k_[1] = (e * f - 2.0 * n) * g - (e * f / 4.0 + n / 2.0) - (2.0 * n + e * f) * g2;
  k_[2] = big_g(k, v, f);
  k_[3] = delta * e / 4.0 + uu / 2.0 + (2.0 * uu - delta * e) * g + (2.0 * uu + delta * e) * g2;
  k_[4] = (delta * f - 2.0 * vv) * g - (delta * f / 4.0 + vv / 2.0) - (2.0 * vv + delta * f) * g2;
  k_[5] = big_g(h, beta, delta);
  ready_ = 1;
}

bool ZRV2_bezier_conic_evaluator::principal_axis(double tau, V& direction) {
  compute_implicit();
  const double a = k_[0], b = k_[1], c = k_[2];
  if (std::fabs(a - c) >= tau) {
    // atan stays within a quarter turn either way, so the half angle finds one of the two axes
    // without telling which; the caller has to choose between it and its quarter turn.
    const double theta = std::atan(2.0 * b / (a - c));
    direction = V(std::cos(theta / 2.0), std::sin(theta / 2.0));
    return true;
  }
  if (std::fabs(2.0 * b) < tau) {
    // Equal square terms and no mixed term mean a circle: any axis will do, and the caller's
    // direction is left as it was. If the terms vanish too, there is no axis to report.
    if (std::fabs(a) > tau) return true;
    direction = V(1.0, 0.0);
    return false;
  }
  direction = V(std::sqrt(0.5), std::sqrt(0.5));
  return true;
}

V ZRV2_bezier_conic_evaluator::to_model(const V& p) const { return plus(o_, scaled(s_, p)); }

// d must be a unit vector along a principal axis, since the mixed term in the frame of d and n is
// dropped. l1 and l2 are the square terms along d and n; completing the squares gives the centre
// and k, and the half axes are sqrt(k / l1) and sqrt(k / l2).
bool ZRV2_bezier_conic_evaluator::ellipse_data(const V& d, conic_data& out) {
  compute_implicit();
  const double eps = record_->relative_tolerance();
  const double a = k_[0], b = k_[1], c = k_[2], dd = k_[3], ee = k_[4], ff = k_[5];
  const double l1 = a * d.x * d.x + 2.0 * b * d.x * d.y + c * d.y * d.y;
  const double l2 = a * d.y * d.y - 2.0 * b * d.y * d.x + c * d.x * d.x;
  if (std::fabs(l1) < eps || std::fabs(l2) < eps) return false;
  const double t1 = d.x * dd + d.y * ee;
  const double t2 = d.x * ee - d.y * dd;
  const V n(-d.y, d.x);
  const V centre = minus(scaled(-t1 / l1, d), scaled(t2 / l2, n));
  const double k = t1 * t1 / l1 - ff + t2 * t2 / l2;
  if (k / l1 < eps || k / l2 < eps) return false;
  const double s1 = std::sqrt(k / l2), s2 = std::sqrt(k / l1);
  const double major = std::max(s1, s2), minor = std::min(s1, s2);
  // For l1 = 1 and l2 = 4 the half axes are as 2 to 1 and e is sqrt(0.75), about 0.866.
  const double e = std::sqrt(std::max(0.0, 1.0 - std::min(l1, l2) / std::max(l1, l2)));
  out.centre = to_model(centre);
  out.major = major * s_;
  out.minor = minor * s_;
  out.e = e;
  // Stepping back from the centre by the larger amount first puts the vertex behind the focus
  // along d. Lengths are scaled back to model size, while e has no unit.
  out.vertex = to_model(minus(centre, scaled(major, d)));
  out.focus = to_model(minus(centre, scaled(major * e, d)));
  return true;
}

bool ZRV2_bezier_conic_evaluator::hyperbola_data(const V& d, conic_data& out) {
  compute_implicit();
  const double eps = record_->relative_tolerance();
  const double a = k_[0], b = k_[1], c = k_[2], dd = k_[3], ee = k_[4], ff = k_[5];
  const double l1 = a * d.x * d.x + 2.0 * b * d.x * d.y + c * d.y * d.y;
  const double l2 = a * d.y * d.y - 2.0 * b * d.y * d.x + c * d.x * d.x;
  // A hyperbola needs square terms of opposite sign; a product near zero is a parabola or a
  // degenerate curve.
  if (l1 * l2 >= -eps) return false;
  const double t1 = d.x * dd + d.y * ee;
  const double t2 = d.x * ee - d.y * dd;
  const V n(-d.y, d.x);
  const V centre = minus(scaled(-t1 / l1, d), scaled(t2 / l2, n));
  const double h = l1 * l2 * ff - t2 * t2 * l1 - t1 * t1 * l2;
  if (std::fabs(h) < eps) return false;
  const double transverse_sq = -h / (l1 * l2 * l1);
  const double conjugate_sq = h / (l1 * l2 * l2);
  // Both squares come out positive only if d is the axis that crosses the branches. Along the
  // other axis they turn negative and the call fails.
  if (!(transverse_sq >= 0.0) || !(conjugate_sq >= 0.0)) return false;
  const double major = std::sqrt(transverse_sq);
  // For l1 = 1 and l2 = -4 the ratio is 1.25 and e about 1.118. As e is above 1, the focus lies
  // beyond the vertex, so here both are reached by going forwards from the centre along d.
  const double ratio = 1.0 - l1 / l2;
  if (!(ratio >= 0.0)) return false;
  const double e = std::sqrt(ratio);
  out.centre = to_model(centre);
  out.major = major * s_;
  out.minor = std::sqrt(conjugate_sq) * s_;
  out.e = e;
  out.vertex = to_model(plus(centre, scaled(major, d)));
  out.focus = to_model(plus(centre, scaled(major * e, d)));
  return true;
}
