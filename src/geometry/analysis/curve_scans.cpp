/*
 * Walks the parameter of a curve with adaptive steps, watches the distance to another geometry,
 * and turns each suspicious sample into a refined help-point pair in the caller's arrays. An entry
 * point builds one scan object for its mode and starts one walk. The walk asks a step rule how far
 * to go, compares three successive distances, and passes a promising parameter to a refinement
 * that drops repeats and records new pairs. The two temporary help points, the pair count and the
 * failure flag are shared by these steps. A NaN from a step rule, or a sample that is not finite,
 * sets the flag and ends the walk, keeping the pairs recorded before.
 */
#include "geometry/analysis/curve_scans.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/newton/bound_handler.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "resolve/polynomial_roots.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

constexpr double kTenDegrees = 0.17453292519943295;
constexpr double kFiveDegrees = 0.08726646259971647;
constexpr double kShrink = 0.493462346234;               // step shrink factor of the crossing step
// Ten steps per turn for an ellipse in a curve pair, against a hundred for other curves.
constexpr double kEllipsePairStep = 0.6283185307179586;  // 2 pi / 10
using zrv2_numeric::kTwoPi;
constexpr double kStart = 0.15;  // start parameter of the periodic scans
// Safety net against walks that cannot advance (NaN ranges, zero steps); far above the step rules'
// own bound of about a thousand samples.
constexpr int kMaxSamples = 200000;
// Fraction of its range a seeded scan backs off from the end of the second curve's range.
constexpr double kSeedEndBackoff = 1e-8;

double linear_of(ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }
double angular_of(ZRV2_geometry* g) { return zrv2_angular_resolution(g->context); }
double epsilon_of(ZRV2_geometry* g) { return zrv2_relative_tolerance(g->context); }
// Unlike the three tolerances above, this one is read from the solve state and not from the
// context.
double sigma_of(ZRV2_geometry* g) { return zrv2_size_tolerance(g->solve_state); }

V curve_point(ZRV2_geometry* c, double t) {
  V p;
  c->evaluate(t, &p, nullptr, nullptr, 1, 2);
  return p;
}

// |cross(d1, d2)| < |d1|^3 rho: the curve is nearly straight where these are its derivatives.
bool nearly_straight(const V& d1, const V& d2, double rho) {
  // |cross(d1, d2)| / |d1|^3 is the curvature, so the test does not depend on how fast the
  // parameter runs. A zero d1 compares 0 < 0 and counts as not straight.
  const double q0 = V::dot(d1, d1);
  return std::fabs(V::cross(d1, d2)) < std::pow(q0, 1.5) * rho;
}

using zrv2_vec::minus;

bool finite(const V& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
// NaN marks a curve without finite derivatives or distances, so it stays distinct from a step of
// 0. Callers must ask with isnan, because each ordered comparison with NaN is false.
constexpr double kNoStep = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// s is added in the mapped-out parameter, while the result is a difference in the curve's own
// parameter, ready to be added to t. Where the mapping is the identity the result is s, up to
// rounding.
double zrv2_parameter_step_from(ZRV2_geometry* curve, double t, double s) {
  return curve->map_parameter_in(curve->map_parameter_out(t) + s) - t;
}

// Answers the step over which the tangent, extrapolated as d1 + h d2, turns by a set angle phi.
// Nearly straight places answer largest, and places where no angle gives a usable step answer
// smallest. largest does not cap the computed step; the limit on h does that.
double ZRV2_geometry::turning_step(double t, double smallest, double largest) {
  V d1, d2;
  evaluate(t, nullptr, &d1, &d2, 1, 2);
  if (!finite(d1) || !finite(d2)) return kNoStep;
  const double rho = linear_of(this);
  const double kappa = V::cross(d1, d2);
  const double q0 = V::dot(d1, d1);
  const double q1 = 2.0 * V::dot(d1, d2);
  const double q2 = V::dot(d2, d2);
  double h = smallest;
  if (std::fabs(kappa) < std::pow(q0, 1.5) * rho) {
    h = largest;
  } else {
    // The cap grows with the parameter: 0.3 up to |t| = 1, and 3 at t = 10.
    const double limit = std::fabs(t) > 1.0 ? 0.3 * std::fabs(t) : 0.3;
    double phi = kTenDegrees;
    for (int i = 0; i < 4; ++i, phi *= 0.5) {
      // From sin^2(phi) = h^2 kappa^2 / (q0 |d1 + h d2|^2) follows a h^2 + b h - s q0 = 0. On a
      // unit circle q0 = q2 = kappa = 1 and q1 = 0, so 10 degrees gives s = 0.0302, a = 0.9698 and
      // h = tan(10 degrees) = 0.176, which is under the cap of 0.3.
      const double sine = std::sin(phi);
      const double s = sine * sine * q0;
      const double a = kappa * kappa - s * q2;
      const double b = -s * q1;
      if (std::fabs(a) < rho * rho) break;  // h stays the smallest step
      const double disc = b * b + 4.0 * a * s * q0;
      // The extrapolated tangent cannot turn this far, so the next smaller angle is tried.
      if (disc < 0.0) continue;
      double candidate = (std::sqrt(disc) - b) / (2.0 * a);
      // With a negative a, the first root can be negative while the other is positive, so both are
      // tried.
      if (!(candidate > 0.0)) candidate = (-b - std::sqrt(disc)) / (2.0 * a);
      if (smallest < candidate && candidate < limit) {
        h = candidate;
        break;
      }
    }
  }
  return zrv2_parameter_step_from(this, t, h);
}

// Chooses between two rules by the angle between tangent and line. Below five degrees it creeps
// with the smallest step, or doubles the step while the curve stays nearly straight; otherwise it
// estimates where the tangent becomes parallel to the line.
double zrv2_line_scan_step(ZRV2_geometry* curve, double t, double smallest, double largest, ZRV2_geometry* line) {
  if (curve == nullptr || line == nullptr) return smallest;
  V d1, d2, l, tangent;
  curve->evaluate(t, nullptr, &d1, &d2, 1, 2);
  if (!finite(d1) || !finite(d2)) return kNoStep;
  line->line_direction(l, 1);
  V::unit(tangent, d1);
  const double rho = linear_of(curve);
  // The min keeps a product rounded just above 1 from making asin answer NaN.
  const double alpha = std::asin(std::min(1.0, std::fabs(V::cross(l, tangent))));
  if (alpha < kFiveDegrees) {
    if (!nearly_straight(d1, d2, rho)) return zrv2_parameter_step_from(curve, t, smallest);
    ZRV2_SI_bound_handler* handler = nullptr;
    if (curve->limit_handler(&handler) == 0) handler = nullptr;
    // With smallest 0.001 and largest 0.1 the step runs 0.002, 0.004 and so on to 0.064, then ends
    // at 0.128. It stops earlier when it reaches the upper bound or when the curve bends at the
    // far end; the step that met the condition is still answered.
    double s = 2.0 * smallest;
    while (s < largest) {
      if (handler != nullptr) {
        ZRV2_bound* upper = nullptr;
        ZRV2_bound* lower = nullptr;
        double x = t;
        if (handler->clamp(upper, lower, x, curve->context, 0) != 0 && upper != nullptr &&
            t + s >= upper->value_below()) {
          break;
        }
      }
      V e1, e2;
      curve->evaluate(t + s, nullptr, &e1, &e2, 1, 2);
      if (!finite(e1) || !finite(e2)) return kNoStep;
      if (!nearly_straight(e1, e2, rho)) break;
      s *= 2.0;
    }
    return s;
  }
  const double limit = std::fabs(t) > 1.0 ? 0.1 * std::fabs(t) : 0.1;
  const double ld1 = V::dot(l, d1);
  const double ld2 = V::dot(l, d2);
  // For a unit l the quadratic is the square of cross(l, d1 + h d2), so its root is the step at
  // which the extrapolated tangent is parallel to the line. Rounding can split this double root or
  // remove it, hence the choice by root count below.
  double roots[2];
  const int n = zrv2_solve_quadratic(roots, V::dot(d2, d2) - ld2 * ld2, 2.0 * (V::dot(d1, d2) - ld1 * ld2),
                                     V::dot(d1, d1) - ld1 * ld1, epsilon_of(curve));
  double h = limit;
  if (n == 1) {
    h = smallest;
  } else if (n == 2) {
    const double root = std::max(roots[0], roots[1]);
    h = (smallest < root && root <= limit) ? root : limit;
  }
  return zrv2_parameter_step_from(curve, t, h);
}

// Starts from twice the previous step, so steps grow again after a narrow place, then shrinks
// until the distance at an inner probe fits the straight line between the two end distances.
double zrv2_intersection_step(ZRV2_geometry* g, ZRV2_geometry* curve, double t, double previous, double smallest,
                              double largest) {
  if (g == nullptr || curve == nullptr) return 0.0;
  double step = std::min(largest, 2.0 * previous);
  double hi = 0.0;
  double lo = 0.0;
  if (curve->limits(hi, lo)) {
    if (t + step > hi) {
      step = hi - t;
      // The rest of the range may be shorter than the smallest step. Without this the final max
      // would stretch the step beyond the curve's end.
      smallest = std::min(smallest, step);
    }
    if (curve->parameter_tolerance() >= step) return 0.0;
  }
  double s = zrv2_parameter_step_from(curve, t, step);
  const double d0 = zrv2_distance_point_to_geometry(curve_point(curve, t), g);
  double d1 = zrv2_distance_point_to_geometry(curve_point(curve, t + s), g);
  if (!std::isfinite(d0) || !std::isfinite(d1)) return kNoStep;
  const double out = curve->map_parameter_out(t);
  for (int i = 0; i < kMaxSamples; ++i) {
    const double dh =
        zrv2_distance_point_to_geometry(curve_point(curve, curve->map_parameter_in(out + kShrink * s)), g);
    if (!std::isfinite(dh)) return kNoStep;
    // With d0 = 1 and d1 = 0.5 the straight line predicts 0.753 at the probe, and the allowed
    // error is 0.02 * 1.5 = 0.03, so a probe between about 0.723 and 0.783 accepts the step.
    if (std::fabs(d1 + d0) * 0.02 > std::fabs(dh - (d0 + (d1 - d0) * kShrink))) break;
    if (smallest > s) return smallest;
    if (!(s > 0.0)) break;  // no smaller step left
    s *= kShrink;
    // The probe becomes the end of the shortened step, so each round needs one new distance.
    d1 = dh;
  }
  return std::max(s, smallest);
}

// ---- The scan run ----

ZRV2_curve_scan::ZRV2_curve_scan(ZRV2_geometry* g, ZRV2_geometry* curve, ZRV2_help_point** first,
                                 ZRV2_help_point** second, int count, Mode mode)
    : g_(g), curve_(curve), first_(first), second_(second), capacity_(count), mode_(mode) {
  // A capacity of 0 makes every walk return at once, so bad arguments need no further checks
  // there.
  if (g_ == nullptr || curve_ == nullptr || first_ == nullptr || second_ == nullptr || capacity_ < 0) capacity_ = 0;
  rho_ = curve_ != nullptr ? linear_of(curve_) : 0.0;
  sigma_ = curve_ != nullptr ? sigma_of(curve_) : 0.0;
  eps_ = zrv2_relative_tolerance(curve_ != nullptr ? curve_->context : nullptr);
  if (capacity_ == 0) return;
  // Sized once, so record can write by index without growing the vector.
  found_.resize(static_cast<size_t>(capacity_));
  h1_ = g_->create_help_point_impl(0);
  h2_ = curve_->create_help_point_impl(0);
  // If just one of the two was created, the destructor still deletes it.
  if (h1_ == nullptr || h2_ == nullptr) {
    capacity_ = 0;
    return;
  }
  // A help point held as a position needs a place to start the first refinement. On a circle this
  // is the point at angle zero: centre (2, 3) and radius 5 give (7, 3).
  if (h1_->is_vector() != 0) {
    V start;
    if (g_->kind() == CIRCLE || g_->kind() == FIXED_RADIUS_CIRCLE) {
      g_->circle_center(start, 1);
      start.x += g_->circle_radius(1);
    } else {
      g_->reference_point(start, 1);
    }
    h1_->set_position(start, g_->solve_state);
  }
}

// Deletes the two temporaries and leaves the recorded help points to the caller.
ZRV2_curve_scan::~ZRV2_curve_scan() {
  delete h1_;
  delete h2_;
}

// The same two points are passed as start and as result, so a refinement moves them in place. The
// walk over one curve does not reset h1_, which therefore enters each refinement from where the
// last one left it.
int ZRV2_curve_scan::refine(ZRV2_help_point* h1, ZRV2_help_point* h2) {
  switch (mode_) {
    case kTangent:
      return g_->locate_tangent_help_points(curve_, h1, h2, h1, h2);
    case kDistance:
      return g_->locate_distance_help_points(curve_, h1, h2, h1, h2);
    case kIntersection:
      return g_->locate_intersection_help_points(curve_, h1, h2, h1, h2, nullptr);
  }
  return 0;
}

double ZRV2_curve_scan::distance_at(double t) { return zrv2_distance_point_to_geometry(curve_point(curve_, t), g_); }

// Creates fresh help points because the temporaries are reused. Both must exist before anything is
// stored, so the arrays hold no half pair and n_ counts complete ones.
void ZRV2_curve_scan::record(const Found& f, bool first_on_curve) {
  // Needed here too, since a circle tangency records two pairs in a row and the first may fill the
  // last place.
  if (full()) return;
  ZRV2_help_point* a = g_->create_help_point_impl(0);
  ZRV2_help_point* b = curve_->create_help_point_impl(0);
  if (a == nullptr || b == nullptr) {
    delete a;
    delete b;
    return;
  }
  if (first_on_curve) {
    a->set_parameter(f.t1);
  } else {
    a->set_position(f.p1, g_->solve_state);
  }
  b->set_parameter(f.t2);
  first_[n_] = a;
  second_[n_] = b;
  found_[static_cast<size_t>(n_)] = f;
  ++n_;
}

int ZRV2_curve_scan::refine_at(double t, bool* placed) {
  *placed = false;
  h2_->set_parameter(t);
  if (refine(h1_, h2_) == 0) return -1;
  *placed = true;
  Found f{};
  f.t2 = h2_->parameter(curve_->solve_state, 1);
  curve_->evaluate(f.t2, &f.p2, &f.d2, nullptr, 1, 2);
  h1_->position(f.p1, g_->solve_state, 1);
  if (!std::isfinite(f.t2) || !finite(f.p2) || !finite(f.d2) || !finite(f.p1)) {
    failed_ = true;
    *placed = false;
    return -1;
  }
  // The derivative is compared as well as the point, so two branches that cross at one point
  // remain separate pairs. On a repeat h2_ keeps the new parameter, which walk_g reads to measure
  // the gap to the earlier one.
  for (int j = 0; j < n_; ++j) {
    const Found& e = found_[static_cast<size_t>(j)];
    if (V::distance(f.p2, e.p2) <= rho_ && V::distance(f.d2, e.d2) <= rho_) return j;
  }
  record(f, false);
  // The tangent at the opposite point of the circle is parallel, so it is a candidate too: centre
  // (1, 1) and point (4, 1) give (-2, 1). It has to be recorded now, because the repeat test
  // ignores p1 and would drop it later.
  if (mode_ == kTangent && (g_->kind() == CIRCLE || g_->kind() == FIXED_RADIUS_CIRCLE)) {
    V m;
    g_->circle_center(m, 1);
    Found antipode = f;
    antipode.p1 = V(2.0 * m.x - f.p1.x, 2.0 * m.y - f.p1.y);
    record(antipode, false);
  }
  return -1;
}

void ZRV2_curve_scan::collect_discontinuities(double lo, double hi) {
  discontinuities_.clear();
  const int n = curve_->discontinuity_count();
  if (n <= 0) return;
  discontinuities_.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double x = 0.0;
    curve_->discontinuity_data(i, &x, nullptr, nullptr, nullptr, 1);
    // Range ends are left out because the walk samples them anyway. The sort below lets the walk
    // take the first match as the nearest one.
    if (x > lo && x < hi) discontinuities_.push_back(x);
  }
  std::sort(discontinuities_.begin(), discontinuities_.end());
}

// The walk over the scanned curve from lo to hi. Candidate scans (crossing false) watch the distance
// for extrema with some change, crossing scans for local minima. The first and the last sample are
// always refined. A periodic walk narrows its range when a refinement repeats an earlier pair.
int ZRV2_curve_scan::walk_g(double lo, double hi, bool periodic, bool crossing, double smallest, double largest) {
  // Written as a negation so that a NaN range is refused as well.
  if (capacity_ == 0 || !(hi >= lo)) return n_;
  const double tau = curve_->parameter_tolerance();
  const bool line_like = g_->reference_kind() != 0;
  V reference;
  g_->reference_point(reference, 1);
  if (!crossing) collect_discontinuities(lo, hi);
  double end = hi;
  double u = lo;
  double previous_u = lo;
  V previous_p;
  double f_last = 0.0;    // F: the previous sample's distance
  double d_before = 0.0;  // D: the one before
  // Lets the first crossing step start from the largest step, since the step rule takes
  // min(largest, 2 * previous).
  double last_step = largest;
  bool after_discontinuity = false;
  for (int index = 0; index < kMaxSamples && !full() && !failed_; ++index) {
    bool last = false;
    // Snaps to the range end. It also catches an end that was moved behind u by the narrowing
    // below.
    if (end - u <= tau) {
      u = end;
      last = true;
    }
    const V p = curve_point(curve_, u);
    const double j = zrv2_distance_point_to_geometry(p, g_);
    if (!finite(p) || !std::isfinite(j)) {
      failed_ = true;
      break;
    }
    // A periodic walk can test from the second sample because both earlier distances are set here.
    // A bounded walk still holds the initial 0 in d_before at that point and has to wait for the
    // third.
    if (index == 0 && periodic) f_last = d_before = j;
    double repeat_distance = -1.0;
    const int first_test = periodic ? 1 : 2;
    if (index >= first_test) {
      bool candidate;
      if (crossing) {
        // The previous sample is a minimum within eps_, and at least one neighbour must differ
        // from it, so a constant distance starts no refinement. Distances 0.4, 0.1, 0.3 qualify.
        candidate = d_before >= f_last - eps_ && j >= f_last - eps_ &&
                    (std::fabs(d_before - f_last) >= eps_ || std::fabs(j - f_last) >= eps_);
      } else {
        // Both differences have the same sign when the previous sample is an extremum: 5, 3, 4
        // gives 2 * 1 and qualifies, while 5, 4, 3 gives 1 * -1 and does not. The sigma_ slack
        // admits nearly flat turns.
        candidate = (std::fabs(j - f_last) >= sigma_ || std::fabs(d_before - f_last) >= sigma_) &&
                    (d_before - f_last) * (j - f_last) > -sigma_ * sigma_;
      }
      if (candidate) {
        double x = previous_u;
        if (!crossing && !line_like) {
          // A better start than the previous sample is the foot of the reference point on the
          // chord. With samples (0, 0) and (4, 0) and reference (1, 3) the fraction is 4 / 16, so
          // between u = 2 and u = 3 the refinement starts at 2.25.
          const V chord = minus(p, previous_p);
          const double length2 = V::dot(chord, chord);
          if (std::sqrt(length2) > sigma_) {
            const double fraction = V::dot(minus(reference, previous_p), chord) / length2;
            if (fraction > 0.0 && fraction < 1.0) x = previous_u + fraction * (u - previous_u);
          }
        }
        bool placed = false;
        const int repeat = refine_at(x, &placed);
        if (repeat >= 0) repeat_distance = std::fabs(h2_->parameter(curve_->solve_state, 1) - found_[repeat].t2);
      }
    }
    // An extremum at a range end has no neighbour on one side, so the three-sample test cannot
    // find it.
    if ((index == 0 || last) && !full()) {
      bool placed = false;
      const int repeat = refine_at(u, &placed);
      if (repeat >= 0) repeat_distance = std::fabs(h2_->parameter(curve_->solve_state, 1) - found_[repeat].t2);
    }
    if (last || full() || failed_) break;

    // Stepping off from just behind the discontinuity makes the step rule read the derivatives of
    // the new piece.
    const double start = after_discontinuity ? u + tau : u;
    after_discontinuity = false;
    double s;
    if (crossing) {
      s = zrv2_intersection_step(g_, curve_, start, last_step, smallest, largest);
      if (s <= 0.0) s = end - start;  // the curve ends within its tolerance
    } else if (line_like) {
      s = zrv2_line_scan_step(curve_, start, smallest, std::min(largest, end - start), g_);
    } else {
      s = curve_->turning_step(start, smallest, 10.0 * smallest);
    }
    if (std::isnan(s)) {
      failed_ = true;
      break;
    }
    if (!(s > 0.0)) s = smallest > 0.0 ? smallest : end - start;
    last_step = s;
    double next = start + s;
    if (end - next <= tau) next = end;
    // The step is cut at the first discontinuity inside it, so that no step spans two pieces of
    // the curve.
    for (double d : discontinuities_) {
      if (d > start && d < next) {
        next = d;
        after_discontinuity = true;
        break;
      }
    }
    // A repeat nearer than one step is taken as the same solution met from a neighbouring sample,
    // and does not narrow the range.
    if (periodic && repeat_distance >= 0.0 && s < repeat_distance && repeat_distance < end) {
      if (next > repeat_distance) break;
      end = repeat_distance;
    }
    // Also true for a NaN next. Jumping to the end makes the next sample the last one, so the walk
    // terminates.
    if (!(next > u)) next = end;  // no progress: finish with the range end
    d_before = f_last;
    f_last = j;
    previous_u = u;
    previous_p = p;
    u = next;
  }
  return n_;
}

int ZRV2_curve_scan::scan_bounded() {
  double hi = 0.0, lo = 0.0;
  if (capacity_ == 0 || !curve_->limits(hi, lo)) return n_;
  // A range of length 2 gives a smallest step of 0.002 and a largest of 0.2.
  const double m = (hi - lo) / 1000.0;
  return walk_g(lo, hi, false, false, m, 100.0 * m);
}

int ZRV2_curve_scan::scan_periodic() {
  if (capacity_ == 0) return n_;
  const double period = curve_->period();
  const double tau = curve_->parameter_tolerance();
  const double start = curve_->normalise_parameter(kStart);
  // The parameter tolerance is the floor of both steps, since a smaller advance would not separate
  // two samples.
  return walk_g(start, start + period, true, false, std::max(tau, period / 1000.0), std::max(period / 10.0, tau));
}

int ZRV2_curve_scan::intersect_bounded() {
  double hi = 0.0, lo = 0.0;
  if (capacity_ == 0 || !curve_->limits(hi, lo)) return n_;
  const double m = (hi - lo) / 1000.0;
  return walk_g(lo, hi, false, true, m, 100.0 * m);
}

int ZRV2_curve_scan::intersect_periodic() {
  if (capacity_ == 0) return n_;
  const double period = curve_->period();
  const double linear = linear_of(curve_);
  double m = linear > 0.0 ? angular_of(curve_) / linear : 0.0;
  // Taken when the ratio is zero, negative or not finite, so the step rule gets a usable smallest
  // step.
  if (!(m > 0.0) || !std::isfinite(m)) m = period / 1000.0;
  return walk_g(kStart, period + kStart, true, true, m, period / 10.0);
}

namespace {

// end is not constant: scan_curve_pair pulls it in when a periodic curve starts to repeat.
struct Range {
  double lo;
  double end;
  double step;
  bool periodic;
};

Range range_of(ZRV2_geometry* c) {
  double hi = 0.0, lo = 0.0;
  if (c->limits(hi, lo)) return Range{lo, hi, (hi - lo) / 100.0, false};
  if (c->kind() == ELLIPSE || c->kind() == OFFSET_ELLIPSE) return Range{0.0, kTwoPi, kEllipsePairStep, true};
  const double period = c->period();
  return Range{lo, lo + period, period / 100.0, true};
}

// NaN when the curve answered no finite derivatives at t.
double advance(ZRV2_geometry* c, double t, const Range& r) {
  // With the same value as smallest and largest, r.step serves both straight and sharply bent
  // places, and a computed step is used when it is longer.
  double s = c->turning_step(t, r.step, r.step);
  if (std::isnan(s)) return s;
  if (!(s > 0.0)) s = r.step;
  return s;
}

}  // namespace

// Outer walk over the first curve (g), inner walk over the second; a turn of the inner distance
// sequence starts a refinement at the previous inner sample.
int ZRV2_curve_scan::scan_curve_pair() {
  if (capacity_ == 0) return n_;
  ZRV2_geometry* c1 = g_;
  ZRV2_geometry* c2 = curve_;
  Range r1 = range_of(c1);
  Range r2 = range_of(c2);
  if (!(r1.step > 0.0) || !(r2.step > 0.0)) return n_;
  const double tau1 = c1->parameter_tolerance();
  const double tau2 = c2->parameter_tolerance();
  // A seeded scan invents a distance before the first inner sample, so a turn there can be seen
  // one sample earlier.
  const bool seeded = mode_ != kIntersection && c2->min_end_extension() == nullptr &&
                      c2->max_end_extension() == nullptr && !c2->base_curve()->has_bounds();
  double step1 = r1.step;
  double step2 = r2.step;

  // Refines from the outer and inner parameter, then records the pair or, on a repeat, narrows the
  // ranges. It captures by reference, so the loops see a moved end at their next test.
  auto refine_pair = [&](double u, double v) {
    h1_->set_parameter(u);
    h2_->set_parameter(v);
    if (refine(h1_, h2_) == 0) return;
    Found f{};
    f.t1 = h1_->parameter(c1->solve_state, 1);
    f.t2 = h2_->parameter(c2->solve_state, 1);
    f.p1 = curve_point(c1, f.t1);
    f.p2 = curve_point(c2, f.t2);
    if (!finite(f.p1) || !finite(f.p2)) {
      failed_ = true;
      return;
    }
    for (int j = 0; j < n_; ++j) {
      const Found& e = found_[static_cast<size_t>(j)];
      if (V::distance(f.p1, e.p1) <= rho_ && V::distance(f.p2, e.p2) <= rho_) {
        const double n1 = std::fabs(f.t1 - e.t1);
        const double n2 = std::fabs(f.t2 - e.t2);
        // The parameter gap between two hits on the same points shows that the curve has come
        // round. A gap within the current step is ignored as the same hit.
        if (r1.periodic && step1 < n1 && n1 < r1.end) r1.end = n1;
        if (r2.periodic && step2 < n2 && n2 < r2.end) r2.end = n2;
        return;
      }
    }
    record(f, true);
  };

  double u = r1.lo;
  for (int i = 0; i < kMaxSamples && !full() && !failed_; ++i) {
    bool last_outer = false;
    if (r1.end - u <= tau1) {
      u = r1.end;
      last_outer = true;
    }
    const V q1 = curve_point(c1, u);
    if (!finite(q1)) {
      failed_ = true;
      break;
    }
    double d_last = 0.0;
    double p_before = 0.0;
    if (seeded) {
      V h;
      h1_->position(h, c1->solve_state, 1);
      d_last = V::distance(h, curve_point(c2, r2.end - (r2.end - r2.lo) * kSeedEndBackoff));
    }
    double v = r2.lo;
    double previous_v = r2.lo;
    for (int j = 0; j < kMaxSamples && !full() && !failed_; ++j) {
      bool last_inner = false;
      if (r2.end - v <= tau2) {
        v = r2.end;
        last_inner = true;
      }
      const double n = V::distance(q1, curve_point(c2, v));
      if (!std::isfinite(n)) {
        failed_ = true;
        break;
      }
      // The distance turned at the previous inner sample: 5, 3, 4 gives 1 * -2, below zero. Equal
      // neighbours give 0 and start nothing.
      bool start = j >= (seeded ? 1 : 2) && (n - d_last) * (d_last - p_before) < 0.0;
      // The four corners of the parameter rectangle are tried whatever the distances do, because a
      // solution there may show no turn.
      if ((i == 0 || last_outer) && (j == 0 || last_inner)) start = true;
      if (start) refine_pair(u, j == 0 ? r2.lo : previous_v);
      if (last_inner || failed_) break;
      step2 = advance(c2, v, r2);
      if (std::isnan(step2)) {
        failed_ = true;
        break;
      }
      p_before = d_last;
      d_last = n;
      previous_v = v;
      // Clamping lands the last inner sample on the range end, which the tolerance test then
      // recognises.
      v = std::min(v + step2, r2.end);
    }
    if (last_outer || failed_) break;
    step1 = advance(c1, u, r1);
    if (std::isnan(step1)) {
      failed_ = true;
      break;
    }
    u = std::min(u + step1, r1.end);
  }
  return n_;
}

// ---- Entry points ----

int ZRV2_geometry::help_scan_bounded(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second, int count,
                                     int normal_flag) {
  // The scan object lives for this call and takes its temporaries with it. The result tells how
  // many leading entries of both arrays were filled; later entries are left untouched.
  ZRV2_curve_scan scan(this, curve, first, second, count,
                       normal_flag != 0 ? ZRV2_curve_scan::kDistance : ZRV2_curve_scan::kTangent);
  return scan.scan_bounded();
}

int zrv2_help_scan_periodic(ZRV2_geometry* g, ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                            int count, int normal_flag) {
  ZRV2_curve_scan scan(g, curve, first, second, count,
                       normal_flag != 0 ? ZRV2_curve_scan::kDistance : ZRV2_curve_scan::kTangent);
  return scan.scan_periodic();
}

int ZRV2_geometry::intersect_scan_bounded(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                                          int count) {
  ZRV2_curve_scan scan(this, curve, first, second, count, ZRV2_curve_scan::kIntersection);
  return scan.intersect_bounded();
}

int ZRV2_geometry::intersect_scan_periodic(ZRV2_geometry* curve, ZRV2_help_point** first, ZRV2_help_point** second,
                                           int count) {
  ZRV2_curve_scan scan(this, curve, first, second, count, ZRV2_curve_scan::kIntersection);
  return scan.intersect_periodic();
}

int zrv2_help_scan_curve_pair(ZRV2_geometry* c1, ZRV2_geometry* c2, ZRV2_help_point** first, ZRV2_help_point** second,
                              int count, int normal_flag) {
  ZRV2_curve_scan scan(c1, c2, first, second, count,
                       normal_flag != 0 ? ZRV2_curve_scan::kDistance : ZRV2_curve_scan::kTangent);
  return scan.scan_curve_pair();
}

int zrv2_intersect_help_scan_curve_pair(ZRV2_geometry* c1, ZRV2_geometry* c2, ZRV2_help_point** first,
                                        ZRV2_help_point** second, int count) {
  // Uses the same walk as the candidate scan, but the intersection mode changes the refinement and
  // switches the seeding off.
  ZRV2_curve_scan scan(c1, c2, first, second, count, ZRV2_curve_scan::kIntersection);
  return scan.scan_curve_pair();
}
