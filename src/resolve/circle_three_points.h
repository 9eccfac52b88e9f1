#pragma once
// The circle at given offsets from three points: |X - P_i| = R + rho_i, solved in closed form with a
// perturbation test that grades how far the answer can be trusted.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// Points displaced by sigma along three fixed directions in the three cyclic orders: the largest
// deviation of a quantity computed from them bounds its numerical error.
struct ZRV2_three_point_perturbation {
  static constexpr double kDirections[3][2] = {{0.36057, -0.93272}, {-0.8608, -0.50892}, {-0.99199, 0.12631}};
};

// Circle whose distances from P1, P2, P3 are R + rho1, R + rho2, R + rho3. `code` bit 4 exchanges the
// first and third point, else bit 2 the first and second; bit 1 picks the second root. `circle` is
// the geometry whose size check the radius must pass (may be null: any positive radius; its current
// radius stands in for a vanishing linear answer). 2 placed, 1 placed from a nearly linear or double
// root or an unstable second root, 0 none (radius and centre untouched).
int zrv2_circle_three_points(const ZRV2_vector_2d& p1, double rho1, const ZRV2_vector_2d& p2, double rho2,
                             const ZRV2_vector_2d& p3, double rho3, ZRV2_geometry* circle, double& radius,
                             ZRV2_vector_2d& centre, int code, double lambda, double eps, double sigma);

// Whether a circle of radius r lies on the second root (r2 = (-b - sqrt(disc)) / 2a) of the
// three-point quadratic formed in the point order `code` names (bits 4 and 2 as above), counted only
// where the quadratic is not nearly linear, its leading coefficient exceeds its perturbation error
// and its discriminant is at least max(|disc - disc'|, (2 lambda a)^2): 1, else 0.
int zrv2_three_point_second_root(const ZRV2_vector_2d& p1, double rho1, const ZRV2_vector_2d& p2, double rho2,
                                 const ZRV2_vector_2d& p3, double rho3, int code, double r, double lambda, double eps,
                                 double sigma);
