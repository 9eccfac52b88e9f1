// Fitting a circular arc on a chord to a signed segment area or an arc length, and the sense flip
// that lets an arc bulge to the other side.

#include <cmath>
#include <numbers>

#include "geometry/objects/geometry.h"
#include "nodes/constraints/hxb_d_nodes.h"
#include "profile/hxb_loop_hub.h"
#include "profile/hxb_provider.h"
#include "profile/hxb_loop_hub_math.h"
#include "profile/simple_nr1.h"

using namespace zrv2_hub;

namespace {

// Moves a circle so that its arc over a chord takes a wanted area or length. The two set_arc
// methods deal with a closed edge (chord near zero) and an exact semicircle themselves. Any other
// target is compared with the semicircle's value and goes to a crescent fit when smaller or a
// gibbous fit when larger; these solve for one unknown and hand back centre and radius. The two
// kinds of fit put the centre on opposite sides of the chord, so the ends must be ordered by the
// edge's sense beforehand.
constexpr double kAreaStart = 1.0;
// The unknown of the area fits is the centre's distance from the chord midpoint, measured in
// chords, so these bounds hold for a chord of any size.
constexpr double kAreaLower = 1e-8;
constexpr double kAreaUpper = 9e99;

// Read only for closed edges, where the old centre decides on which side of the point the new
// circle lies.
V old_centre(ZRV2_geometry* circle) {
  V c;
  circle->circle_center(c, 1);
  return c;
}

}  // namespace

bool ZRV2_hxb_loop_hub_g_node::crescent_area_arc(double area, double chord, const V& mid, const V& dir, V* centre,
                                                 double* radius) {
  // Dividing by the squared chord removes the scale: area 1 on a chord of 2 is solved as 0.25. The
  // root x gives the radius by Pythagoras over half the chord, so x = 0 would be the semicircle
  // with radius chord / 2.
  ZRV2_crescent_moon_area_function f(area / (chord * chord));
  ZRV2_simple_NR1_solver solver(&f, kAreaLower, kAreaUpper, 5.0 * relative_tolerance(), linear_resolution(),
                                angular_resolution());
  double x = 0.0;
  if (solver.solve(kAreaStart, &x) == ZRV2_simple_NR1_solver::kFailed) return false;
  *radius = chord * std::sqrt(x * x + 0.25);
  *centre = sub(mid, mul(perp(dir), x * chord));
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::gibbous_area_arc(double area, double chord, const V& mid, const V& dir, V* centre,
                                                double* radius) {
  // Same unknown and scaling as the crescent fit, but the centre is placed on the other side of
  // the chord, so that the arc exceeds a semicircle.
  ZRV2_gibbous_moon_area_function f(area / (chord * chord));
  ZRV2_simple_NR1_solver solver(&f, kAreaLower, kAreaUpper, 5.0 * relative_tolerance(), linear_resolution(),
                                angular_resolution());
  double x = 0.0;
  if (solver.solve(kAreaStart, &x) == ZRV2_simple_NR1_solver::kFailed) return false;
  *radius = chord * std::sqrt(x * x + 0.25);
  *centre = add(mid, mul(perp(dir), x * chord));
  return true;
}

namespace {

// The convergence tolerance of the length fits: min(0.1 eps, tau') with tau' = 0.1 L tau for L > 10.
double length_convergence(double length, double eps, double tau) {
  // Both branches give tau at length 10, so the tolerance does not jump there.
  const double scaled = length > 10.0 ? 0.1 * length * tau : tau;
  return std::min(0.1 * eps, scaled);
}

}  // namespace

bool ZRV2_hxb_loop_hub_g_node::crescent_length_arc(double length, double chord, const V& mid, const V& dir, V* centre,
                                                   double* radius) {
  ZRV2_crescent_moon_length_function f(chord, length);
  ZRV2_simple_NR1_solver solver(&f, 0.0, std::numbers::pi / 2.0,
                                length_convergence(length, linear_resolution(), size_tolerance()), linear_resolution(),
                                angular_resolution());
  double x = 0.0;
  // Here x is half the arc's angle, with sin x / x = chord / length. The start value comes from
  // sin x / x ≈ 1 - x² / 6: chord 2 and length 2.2 start at about 0.74. A root of 0 would be a
  // straight line and would divide by zero below.
  if (solver.solve(std::sqrt(6.0 * (1.0 - chord / length)), &x) == ZRV2_simple_NR1_solver::kFailed || x <= 0.0)
    return false;
  const double r = length / (2.0 * x);
  *radius = r;
  *centre = sub(mid, mul(perp(dir), std::sqrt(std::max(0.0, r * r - chord * chord / 4.0))));
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::gibbous_length_arc(double length, double chord, const V& mid, const V& dir, V* centre,
                                                  double* radius) {
  ZRV2_gibbous_moon_length_function f(chord, length);
  ZRV2_simple_NR1_solver solver(&f, 0.0, std::numbers::pi / 2.0,
                                length_convergence(length, linear_resolution(), size_tolerance()), linear_resolution(),
                                angular_resolution());
  double x = 0.0;
  // The arc's angle is 2 (pi - x), so chord (pi - x) = length sin x; taking sin x as x gives this
  // start value. Chord 2 and length 10 start at about 0.52.
  if (solver.solve(std::numbers::pi * chord / (length + chord), &x) == ZRV2_simple_NR1_solver::kFailed) return false;
  const double r = length / (2.0 * (std::numbers::pi - x));
  *radius = r;
  *centre = add(mid, mul(perp(dir), std::sqrt(std::max(0.0, r * r - chord * chord / 4.0))));
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::set_arc_area(double wanted, double current, V s, V e, ZRV2_geometry* circle,
                                            ZRV2_hxb_loop_edge* edge) {
  if (circle == nullptr || edge == nullptr || !std::isfinite(wanted)) return false;
  const double tau = size_tolerance();
  V m = mid(s, e);
  const double chord = dist(s, e);
  V u = unit(sub(e, s));
  // The ends coincide, so the whole circle carries the area. Its centre is set one radius away
  // from the point, which keeps the circle passing through it.
  if (chord < tau) {
    const double r = std::sqrt(std::fabs(wanted) / std::numbers::pi);
    circle->move_circle_to(add(m, mul(unit(sub(old_centre(circle), m)), r)), r, 0);
    return true;
  }
  // An area near zero over a real chord would need an unbounded radius.
  if (std::fabs(wanted) < tau) return false;
  // A change of sign means that the arc must bulge to the other side. This has to come before the
  // sense is read below, because the sense decides the order of the ends.
  if ((wanted < 0.0 && current > tau) || (wanted > 0.0 && current < tau)) flip_edge_sense(edge);
  const double w = std::fabs(wanted);
  if (edge->sense() == 0) {
    std::swap(s, e);
    u = mul(u, -1.0);
  }
  // For a chord of 2 this is about 1.571: area 1 takes the crescent fit, area 3 the gibbous one. A
  // target within tau of it keeps the midpoint and half chord set below, with no solve.
  const double half_disc = std::numbers::pi * chord * chord / 8.0;
  V centre = m;
  double radius = chord / 2.0;
  if (std::fabs(w - half_disc) >= tau) {
    const bool ok = w < half_disc ? crescent_area_arc(w, chord, m, u, &centre, &radius)
                                  : gibbous_area_arc(w, chord, m, u, &centre, &radius);
    if (!ok) return false;
  }
  circle->move_circle_to(centre, radius, 0);
  return true;
}

bool ZRV2_hxb_loop_hub_g_node::set_arc_length(double wanted, V s, V e, ZRV2_geometry* circle,
                                              ZRV2_hxb_loop_edge* edge) {
  if (circle == nullptr || edge == nullptr || !std::isfinite(wanted)) return false;
  // Swapped before u is computed, so the direction needs no separate reversal as it does in
  // set_arc_area.
  if (edge->sense() == 0) std::swap(s, e);
  const double tau = size_tolerance();
  const V m = mid(s, e);
  const double chord = dist(s, e);
  const V u = unit(sub(e, s));
  if (chord < tau) {
    const double r = wanted / (2.0 * std::numbers::pi);
    circle->move_circle_to(add(m, mul(unit(sub(old_centre(circle), m)), r)), r, 0);
    return true;
  }
  // No arc is shorter than its chord, and one of equal length would be straight. Passing this test
  // also keeps the root in the crescent start value real.
  if (std::fabs(wanted - chord) < tau || wanted < chord) return false;
  const double semicircle = std::numbers::pi * chord / 2.0;
  V centre = m;
  double radius = chord / 2.0;
  if (std::fabs(wanted - semicircle) >= tau) {
    const bool ok = wanted < semicircle ? crescent_length_arc(wanted, chord, m, u, &centre, &radius)
                                        : gibbous_length_arc(wanted, chord, m, u, &centre, &radius);
    if (!ok) return false;
  }
  circle->move_circle_to(centre, radius, 0);
  return true;
}

// Keeps the sense equal in the hub's edge, its ds copy and the loop's own edge, which share one
// index, and then reports it to the provider, whose answer is the result.
bool ZRV2_hxb_loop_hub_g_node::flip_edge_sense(ZRV2_hxb_loop_edge* edge) {
  const int i = edge_index(edge);
  if (i < 0) return false;
  const char sense = edge->sense() != 0 ? 0 : 1;
  edge->sense() = sense;
  if (ZRV2_hxb_loop_edge* const copy = edge_at(2, i)) copy->sense() = sense;
  if (ZRV2_hxb_loop_edge* const own = edge_at(0, i)) own->sense() = sense;
  ZRV2_hxb_provider* const p = provider();
  void* const handle = loop != nullptr && static_cast<std::size_t>(i) < loop->edge_data.size()
                           ? loop->edge_data[static_cast<std::size_t>(i)]
                           : nullptr;
  // Without a provider there is nobody to tell: the flip stands.
  return p != nullptr ? p->edge_sense_changed(handle, sense) : true;
}
