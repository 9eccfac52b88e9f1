/*
 * Works out closed-form terms for a circle of free size held by two points and a line, or by a
 * point and two lines. The first case stops at the coefficients of a quadratic for the centre, and
 * a companion function reruns that computation on shifted inputs to measure how far the
 * coefficients move. The second case goes on to two centres and radii, or reports failure.
 */
#include "resolve/circle_three_terms.h"

#include <cmath>

#include "foundation/values/vector_values.h"
#include "resolve/circle_three_points.h"

namespace zrv2_circle_terms {

namespace {

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;
using zrv2_vec::perp;
using zrv2_vec::plus;
using zrv2_vec::scaled;

}  // namespace

ppl_terms make_ppl(const V& p1, double rho1, const V& p2, double rho2, const V& l, const V& w, double g) {
  ppl_terms t;
  const V q = minus(p1, p2);
  t.h = dot(q, q);
  const double v = cross(q, w);
  t.c = dot(q, w);
  const double delta_rho = rho2 - rho1;
  // h divides here and again in H, so P1 and P2 must be distinct.
  t.F = 1.0 - delta_rho * v / t.h;
  t.G = cross(minus(zrv2_vec::midpoint(p1, p2), l), w) - g + 0.5 * (rho1 + rho2);
  const double H = delta_rho * delta_rho / t.h - 1.0;
  t.I = (t.G * t.G - t.F * t.F * t.h / 4.0) * H;
  t.Lc = (v - delta_rho) * (v - delta_rho);
  t.Mc = t.G * t.c * H;
  t.delta = t.Mc * t.Mc - t.I * t.Lc;
  return t;
}

void ppl_errors(const V& p1, double rho1, const V& p2, double rho2, const V& l, const V& w, double g, double sigma,
                const ppl_terms& base, double& e_delta, double& e_mc, double& e_lc) {
  e_delta = e_mc = e_lc = 0.0;
  if (!(sigma > 0.0)) return;
  const auto& dirs = ZRV2_three_point_perturbation::kDirections;
  for (int k = 0; k < 3; ++k) {
    const V* points[3] = {&p1, &p2, &l};
    V moved[3];
    for (int i = 0; i < 3; ++i) {
      const double* d = dirs[(i + k) % 3];
      moved[i] = V(points[i]->x + sigma * d[0], points[i]->y + sigma * d[1]);
    }
    const ppl_terms t = make_ppl(moved[0], rho1, moved[1], rho2, moved[2], w, g);
    e_delta = std::fmax(e_delta, std::fabs(t.delta - base.delta));
    e_mc = std::fmax(e_mc, std::fabs(t.Mc - base.Mc));
    e_lc = std::fmax(e_lc, std::fabs(t.Lc - base.Lc));
  }
}

bool solve_pll(const V& p, double d, const V& l2, const V& w2, double g, const V& l3, const V& w3, double h,
               double alpha, double zero_below, pll_solution& out) {
  const double gamma = dot(w2, w3);
  const double n = cross(w2, w3);
  // For unit directions D equals 1 - gamma: 0 for equal directions, 1 for perpendicular, 2 for
  // opposite.
  const double D = ((1.0 - gamma) * (1.0 - gamma) + n * n) / 2.0;
  if (alpha * alpha > D) return false;
  double J = d - h - cross(minus(l3, p), w3);
  double K = d - g - cross(minus(l2, p), w2);
  out.replaced = false;
  if (std::fabs(J) < zero_below) {
    J = 0.0;
    out.replaced = true;
  }
  if (std::fabs(K) < zero_below) {
    K = 0.0;
    out.replaced = true;
  }
  // Zeroing comes first, so a tiny J of the wrong sign gives Mq = 0 and two equal centres instead
  // of failure.
  if (J * K < 0.0) return false;
  out.J = J;
  out.K = K;
  const double Mq = std::copysign(std::sqrt(2.0 * J * K / D), J);
  const V base = plus(scaled(w2, K * n), scaled(perp(w2), K * gamma + J));
  const V swing = scaled(minus(w2, w3), Mq);
  out.centre[0] = plus(p, scaled(plus(base, swing), 1.0 / D));
  out.centre[1] = plus(p, scaled(minus(base, swing), 1.0 / D));
  // With d = 0, gamma = 0, n = 1 and J = K = 1, D is 1 and the radii are 2 + sqrt(2) and 2 -
  // sqrt(2).
  out.radius[0] = (K + J + n * Mq) / D - d;
  out.radius[1] = (K + J - n * Mq) / D - d;
  // D = 0 with alpha = 0 passes the first gate, and the division by D is caught here.
  return std::isfinite(out.centre[0].x) && std::isfinite(out.centre[0].y) && std::isfinite(out.centre[1].x) &&
         std::isfinite(out.centre[1].y);
}

}  // namespace zrv2_circle_terms
