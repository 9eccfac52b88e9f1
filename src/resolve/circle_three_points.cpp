/*
 * Finds the circle whose distances to three points exceed its radius by given offsets, by turning
 * the conditions into one quadratic in the radius and a centre linear in it. Both entry points
 * shift and reorder the points, build the quadratic and rebuild it from slightly displaced points.
 * The differences act as error estimates that decide whether the quadratic counts as linear, as a
 * double root or as having two distinct roots. One entry places a circle and the other tells which
 * root a given radius belongs to, so they must keep the same preparation and root numbering.
 */
#include "resolve/circle_three_points.h"

#include <cmath>
#include <utility>

#include "geometry/objects/geometry.h"
#include "resolve/size_tests.h"

namespace {

using V = ZRV2_vector_2d;

// The quadratic a R^2 + b R + c = 0 of the three-point circle and its linear centre X0 + R X1, with
// the points already shifted to their centroid.
struct three_point_quadratic {
  double a = 0.0, b = 0.0, c = 0.0;
  V x0, x1;
  double det = 0.0;

  // Subtracting the first point's equation from the others gives 2 X.(Pi - P1) = |Pi|^2 - |P1|^2 -
  // rho_i^2 + rho_1^2 - 2 R (rho_i - rho_1); substituting X into the first equation gives the
  // quadratic. False when the determinant vanishes.
  bool build(const V p[3], const double rho[3], double min_det) {
    const double a11 = 2.0 * (p[1].x - p[0].x), a12 = 2.0 * (p[1].y - p[0].y);
    const double a21 = 2.0 * (p[2].x - p[0].x), a22 = 2.0 * (p[2].y - p[0].y);
    det = a11 * a22 - a12 * a21;
    // det is 8 times the triangle's signed area: (0, 0), (1, 0), (0, 1) gives 4. The negated
    // comparison also rejects NaN.
    if (!(std::fabs(det) >= min_det)) return false;
    const double n0 = p[0].x * p[0].x + p[0].y * p[0].y;
    const double c1 = p[1].x * p[1].x + p[1].y * p[1].y - n0 - rho[1] * rho[1] + rho[0] * rho[0];
    const double c2 = p[2].x * p[2].x + p[2].y * p[2].y - n0 - rho[2] * rho[2] + rho[0] * rho[0];
    const double e1 = -2.0 * (rho[1] - rho[0]);
    const double e2 = -2.0 * (rho[2] - rho[0]);
    x0 = V((c1 * a22 - a12 * c2) / det, (a11 * c2 - c1 * a21) / det);
    x1 = V((e1 * a22 - a12 * e2) / det, (a11 * e2 - e1 * a21) / det);
    const V d(x0.x - p[0].x, x0.y - p[0].y);
    // With all offsets 0, x1 is zero, so a = -1, b = 0 and c = |d|^2. A circumradius of 5 gives c
    // = 25, root 1 = -5 and root 2 = 5.
    a = x1.x * x1.x + x1.y * x1.y - 1.0;
    b = 2.0 * (d.x * x1.x + d.y * x1.y - rho[0]);
    c = d.x * d.x + d.y * d.y - rho[0] * rho[0];
    return true;
  }
  double discriminant() const { return b * b - 4.0 * a * c; }
  // The numbering follows the sign before the square root, not the size: for negative a, root 2 is
  // the larger.
  double root(int which) const {
    const double s = std::sqrt(std::fmax(discriminant(), 0.0));
    return which == 1 ? (-b + s) / (2.0 * a) : (-b - s) / (2.0 * a);
  }
};

// The values of the perturbed recomputations that deviate most from the unperturbed ones.
struct perturbed_values {
  double a = 0.0, disc = 0.0, r2 = 0.0;
};

// Pass k moves point i along direction (i + k) % 3, while the offsets stay as they are. The three
// quantities are tracked separately, so they may come from different passes. Deviations start at
// -1 so that even a zero deviation is recorded.
perturbed_values perturbed(const V p[3], const double rho[3], const three_point_quadratic& q, double sigma) {
  perturbed_values out{q.a, q.discriminant(), q.root(2)};
  double da = -1.0, dd = -1.0, dr = -1.0;
  const auto& dirs = ZRV2_three_point_perturbation::kDirections;
  for (int k = 0; k < 3; ++k) {
    V moved[3];
    for (int i = 0; i < 3; ++i) {
      const int j = (i + k) % 3;
      moved[i] = V(p[i].x + sigma * dirs[j][0], p[i].y + sigma * dirs[j][1]);
    }
    three_point_quadratic m;
    if (!m.build(moved, rho, 0.0)) continue;
    const double disc = m.discriminant();
    const double r2 = m.root(2);
    if (std::fabs(m.a - q.a) > da) {
      da = std::fabs(m.a - q.a);
      out.a = m.a;
    }
    if (std::fabs(disc - q.discriminant()) > dd) {
      dd = std::fabs(disc - q.discriminant());
      out.disc = disc;
    }
    if (std::isfinite(r2) && std::fabs(r2 - q.root(2)) > dr) {
      dr = std::fabs(r2 - q.root(2));
      out.r2 = r2;
    }
  }
  return out;
}

bool size_ok(ZRV2_geometry* circle, double r) {
  if (!std::isfinite(r)) return false;
  return circle != nullptr ? zrv2_is_positive_size(circle, r) : r > 0.0;
}

// The quadratic of the points shifted to their centroid m and put in the order the code names, with
// its perturbed values; false for a value that is not finite or a vanishing determinant.
struct prepared_quadratic {
  three_point_quadratic q;
  perturbed_values pv;
  V m;
  bool build(const V& p1, double rho1, const V& p2, double rho2, const V& p3, double rho3, int code, double sigma) {
    V p[3] = {p1, p2, p3};
    double rho[3] = {rho1, rho2, rho3};
    for (int i = 0; i < 3; ++i)
      if (!std::isfinite(p[i].x) || !std::isfinite(p[i].y) || !std::isfinite(rho[i])) return false;
    m = V((p[0].x + p[1].x + p[2].x) / 3.0, (p[0].y + p[1].y + p[2].y) / 3.0);
    // Coordinates near the centroid keep the differences of squares in build() from losing digits
    // when the points lie far from the origin; the centre has m added back.
    for (V& x : p) x = V(x.x - m.x, x.y - m.y);
    // In exact arithmetic the order leaves a, b and c unchanged, so it affects the rounding and
    // which displacement each point gets. Each offset must move with its point.
    if ((code & 4) != 0) {
      std::swap(p[0], p[2]);
      std::swap(rho[0], rho[2]);
    } else if ((code & 2) != 0) {
      std::swap(p[0], p[1]);
      std::swap(rho[0], rho[1]);
    }
    if (!q.build(p, rho, sigma * sigma)) return false;
    pv = perturbed(p, rho, q, sigma);
    return true;
  }
};

bool nearly_linear(double a, double b, double c, double eps) {
  return b * b > 0.0 && eps > std::fabs(4.0 * a * c) / (b * b);
}

}  // namespace

int zrv2_three_point_second_root(const V& p1, double rho1, const V& p2, double rho2, const V& p3, double rho3,
                                 int code, double r, double lambda, double eps, double sigma) {
  prepared_quadratic prep;
  if (!prep.build(p1, rho1, p2, rho2, p3, rho3, code, sigma)) return 0;
  const three_point_quadratic& q = prep.q;
  const perturbed_values& pv = prep.pv;
  const double disc = q.discriminant();
  if (nearly_linear(q.a, q.b, q.c, eps) || !(std::fabs(q.a) > std::fabs(q.a - pv.a))) return 0;
  const double two_lambda_a = 2.0 * lambda * q.a;
  // The roots lie sqrt(disc) / |a| apart, so the second bound treats roots closer than 2 lambda as
  // one.
  if (disc < std::fmax(std::fabs(disc - pv.disc), two_lambda_a * two_lambda_a)) return 0;
  return std::fabs(r - q.root(2)) < std::fabs(r - q.root(1)) ? 1 : 0;
}

int zrv2_circle_three_points(const V& p1, double rho1, const V& p2, double rho2, const V& p3, double rho3,
                             ZRV2_geometry* circle, double& radius, V& centre, int code, double lambda, double eps,
                             double sigma) {
  prepared_quadratic prep;
  if (!prep.build(p1, rho1, p2, rho2, p3, rho3, code, sigma)) return 0;
  const three_point_quadratic& q = prep.q;
  const perturbed_values& pv = prep.pv;
  const V& m = prep.m;
  const double a = q.a, b = q.b, c = q.c;
  const double disc = q.discriminant();
  const double a_error = std::fabs(a - pv.a);
  double r = 0.0;
  int result = 2;
  if (nearly_linear(a, b, c, eps) || a_error > std::fabs(a)) {
    // Nearly linear.
    if ((code & 1) != 0 || a_error > std::fabs(b)) return 0;
    r = -c / b;
    if (r < lambda && circle != nullptr) r = circle->circle_radius(1);
    result = 1;
  } else if (disc < std::fmax(std::fabs(disc - pv.disc), std::fmax(eps * b * b, eps * 4.0 * a * c))) {
    // The bound is at least 0, so the branch below sees no negative discriminant.
    r = -b / (2.0 * a);
    result = 1;
  } else {
    const double r1 = q.root(1);
    const double r2 = q.root(2);
    const bool ok1 = size_ok(circle, r1);
    const bool ok2 = size_ok(circle, r2);
    const bool second = (code & 1) != 0;
    // A valid size outranks the requested root: with roots -5 and 5, code 0 still places 5. If
    // neither is valid, the size test below refuses the circle.
    if (!ok1 && ok2) r = r2;
    else if ((second && ok2) || (!ok1 && !ok2 && second)) r = r2;
    else r = r1;
    // The grade rests on the stability of root 2, whichever root is placed.
    result = std::fabs(r2 - pv.r2) <= 10.0 * sigma ? 2 : 1;
  }
  if (!size_ok(circle, r)) return 0;
  radius = r;
  centre = V(q.x0.x + r * q.x1.x + m.x, q.x0.y + r * q.x1.y + m.y);
  return result;
}
