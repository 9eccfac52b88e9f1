#pragma once
// A circle whose centre and radius are free, held by distances to two points Q1, Q2 and a curve: the
// centre lies on the curve's normal at some parameter t, at the curve distance from it; each point
// then fixes the radius by a linear equation, and t is where the two points ask for the same radius.
// Two one-variable problems serve: a pole-free product form that also watches corners of the curve,
// and the quotient form that refines its root.
//
// Signs per record i (1, 2 the points, 3 the curve), from its alignment flags F_i and side flag k_i:
// (s1, s2, s3) = zrv2_decode_alignment_signs(F_i), kappa_i = -s3 s1 when k_i is set, s3 s2 otherwise.
// A point record holds when |M - Q_i| = s3_i d_i + kappa_i R; the centre is M(t, R) = P + (s3_3 d3 +
// kappa_3 R) N, with N = perp(T) for half space LEFT and -perp(T) otherwise.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/curves/curve_problems.h"

class ZRV2_geometry;
class ZRV2_resolve_record;

// The sign terms of the three records and the curve point quantities the problems share.
struct ZRV2_c_pppa_terms {
  ZRV2_vector_2d q[2];  // Q1, Q2
  double d[3] = {0.0, 0.0, 0.0};
  double s3[3] = {1.0, 1.0, 1.0};     // third decoded sign per record
  double kappa[3] = {0.0, 0.0, 0.0};  // radius coefficient per record
  int half_space = 0;                 // of record 3's data

  // Constant term E_i and radius coefficient W_i of point i (0 or 1) at the curve point, with their
  // derivatives along the parameter.
  void at(const ZRV2_curve_point& p, int i, double& e, double& w, double& de, double& dw) const;
  // The normal N at the curve point (zero when the curve has no tangent there).
  ZRV2_vector_2d normal(const ZRV2_curve_point& p) const;
};

// Quotient form: f = E1/W1 - E2/W2; a radius coefficient below eps marks that point degenerate.
class ZRV2_c_pppa_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_c_pppa_data(ZRV2_geometry* curve, const ZRV2_c_pppa_terms& terms, double sigma, double lambda)
      : ZRV2_parasolve_NR1D(curve), terms_(terms), sigma_(sigma), lambda_(lambda) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override { return std::fabs(f) < sigma_ ? 1 : 0; }
  int is_acceptable(double f) override { return std::fabs(f) < lambda_ ? 1 : 0; }

  int degenerate_1 = 0;
  int degenerate_2 = 0;
  double degenerate_parameter = 0.0;

 private:
  ZRV2_c_pppa_terms terms_;
  double sigma_;
  double lambda_;
};

// Product form: f = W2 E1 - W1 E2, never failing. At a corner the iterate reaches, the circle at the
// three offsets from Q1, Q2 and the corner point is tried; one found whose centre the corner admits
// is kept in the slot of the running search.
class ZRV2_c_pppa_data_prelim : public ZRV2_parasolve_NR1D {
 public:
  struct slot {
    int found = 0;
    ZRV2_vector_2d centre;
    double radius = 0.0;
    int result = 0;
  };
  ZRV2_c_pppa_data_prelim(ZRV2_geometry* curve, ZRV2_geometry* circle, const ZRV2_c_pppa_terms& terms, double sigma,
                          double lambda)
      : ZRV2_parasolve_NR1D(curve), circle_(circle), terms_(terms), sigma_(sigma), lambda_(lambda) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override { return std::fabs(f) < sigma_ ? 1 : 0; }
  int is_acceptable(double f) override { return std::fabs(f) < lambda_ ? 1 : 0; }
  int bound_feasible(ZRV2_discontinuity* bound, int strict, int) override;
  void begin_phase(int index) override {
    if (index >= 0 && index <= 2) running = index;
  }
  void end_phase(int index) override {
    if (index >= 0 && index <= 2) kept = index;
  }

  slot slots[3];
  int running = 0;
  int kept = 0;

 private:
  ZRV2_geometry* circle_;  // not owned
  ZRV2_c_pppa_terms terms_;
  double sigma_;
  double lambda_;
};

// The working context of one placement.
class ZRV2_c_pppa_context {
 public:
  // Records 1 and 2 against the points, record 3 against the curve; all move the circle A.
  ZRV2_c_pppa_context(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3);

  // From t0: 0 none, else the result (2, or the corner solution's) with radius, centre and parameter.
  int solve(double t0, double& radius, ZRV2_vector_2d& centre, double& t);
  // Product-form solve: 0 failed, 5 a corner solution was kept, else 1-4 by which radius
  // coefficients vanish at the root (1 neither, 2 point 1, 3 point 2, 4 both); t the root.
  int solve_prelim(double& t);
  // Quotient-form refinement from t: 1 solved, 2-4 degenerate as above (t the degenerate parameter).
  int solve_quotient(double& t);
  // Foot of the normal from Q2 (case 3) or Q1 (other cases): the case, or 0.
  int solve_point_foot(double& t, int which);

  ZRV2_c_pppa_terms terms;
  ZRV2_geometry* circle = nullptr;
  ZRV2_geometry* curve = nullptr;
  // The solution found at a corner.
  ZRV2_vector_2d end_centre;
  double end_radius = 0.0;
  int end_result = 0;
};
