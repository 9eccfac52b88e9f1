#pragma once
// The closed forms shared by the classifiers and the resolvers of a circle of free size held at
// distances from two points and a line, or from a point and two lines. Each reference line is a
// point L and a unit direction w oriented so that the circle keeps cross(X - L, w) = R + g, g the
// line's offset; each point P keeps |X - P| = R + rho.

#include "foundation/values/vector_2d.h"

namespace zrv2_circle_terms {

using V = ZRV2_vector_2d;

// Two points and a line: the candidate centres lie at X = (P1 + P2)/2 + (...) q + tau perp(q),
// q = P1 - P2, with tau a root of Lc tau^2 + 2 Mc tau + I = 0 (a linear equation when Lc vanishes).
struct ppl_terms {
  double h = 0.0;      // |q|^2
  double c = 0.0;      // q . w
  double F = 0.0;      // 1 - delta v / h, delta = rho2 - rho1, v = cross(q, w)
  double G = 0.0;      // cross(midpoint - L, w) - g + (rho1 + rho2)/2
  double I = 0.0;
  double Lc = 0.0;
  double Mc = 0.0;
  double delta = 0.0;  // Mc^2 - I Lc
};
ppl_terms make_ppl(const V& p1, double rho1, const V& p2, double rho2, const V& l, const V& w, double g);
// The largest change of the discriminant, Mc and Lc when P1, P2 and L move by sigma along the fixed
// directions of the perturbation test, taken in the three cyclic orders.
void ppl_errors(const V& p1, double rho1, const V& p2, double rho2, const V& l, const V& w, double g, double sigma,
                const ppl_terms& base, double& e_delta, double& e_mc, double& e_lc);

// A point P (offset d) and two lines (L2, w2, offset g) and (L3, w3, offset h): two candidate centres
// (the +Mq one first) and their radii. J and K are replaced by 0 below `zero_below` in magnitude.
struct pll_solution {
  double J = 0.0, K = 0.0;
  bool replaced = false;  // J or K replaced by 0
  V centre[2];            // +Mq, -Mq
  double radius[2] = {0.0, 0.0};
};
// False when the lines are parallel in one sense (alpha^2 > D) or J K < 0.
bool solve_pll(const V& p, double d, const V& l2, const V& w2, double g, const V& l3, const V& w3, double h,
               double alpha, double zero_below, pll_solution& out);

}  // namespace zrv2_circle_terms
