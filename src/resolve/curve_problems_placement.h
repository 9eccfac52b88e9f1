#pragma once
// Placement problems of closed-form resolution against curves: one- and two-parameter Newton problems
// whose root is the curve parameter (or pair) at which a moved point or line meets its constraints,
// each with a turning-point companion that finds the closest approach when the main root is double.
// A problem borrows its curves, copies its inputs, allocates nothing and lives on its resolver's stack.
//
// Derivative frame: T = C'/|C'| (|C'| taken as 1 below eps), T' = (C'' - (T.C'')T)/|C'|, normal
// perp(T) = (T.y, -T.x). The point at signed offset d is C + d perp(T).
// Tests: sigma (solve state's size tolerance) and eps converge, lambda and alpha accept; all strict.
// Problems that can meet a double root set a relax switch (never cleared) while they evaluate near it;
// from then on their convergence test is the acceptance test.

#include "foundation/values/vector_2d.h"
#include "geometry/curves/curve_problems.h"

class ZRV2_geometry;

// Unit tangent T and its derivative T' from the first two derivatives.
struct ZRV2_derivative_frame_values {
  ZRV2_vector_2d t;
  ZRV2_vector_2d dt;
};
ZRV2_derivative_frame_values zrv2_placement_frame(const ZRV2_curve_point& p);

// Touching points of the two tangents from x to the circle (centre, r): 1 (both outputs the centre for
// |r| < eps, both x when x lies on the circle within tol), 0 when x lies inside by more than tol, else 2.
int zrv2_circle_tangent_points(const ZRV2_vector_2d& centre, double r, const ZRV2_vector_2d& x, ZRV2_vector_2d& first,
                               ZRV2_vector_2d& second, double eps, double tol);

// Intersections of two circles (radii taken absolute): -1 coincident, 0 none, 1 touching (or two
// zero-size circles at one place: their midpoint), 2 crossing.
int zrv2_circle_circle_intersection(const ZRV2_vector_2d& c1, double r1, const ZRV2_vector_2d& c2, double r2,
                                    ZRV2_vector_2d& first, ZRV2_vector_2d& second, double tol);

// Re-measures at t the distance of the curve's offset point at b (side of a corner as given) from x
// against |d|: 2 within sigma, 1 within lambda, else 0.
int zrv2_offset_point_check(ZRV2_geometry* curve, double t, int side, double b, const ZRV2_vector_2d& x, double d);

// ---- Moved lines ----

// Where the curve tangent has the direction d: f = atan2(cross(d, T), d.T).
class ZRV2_l_pa_translate_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_l_pa_translate_data(ZRV2_geometry* curve, const ZRV2_vector_2d& d) : ZRV2_parasolve_NR1D(curve), d_(d) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  // A corner is a root when d lies between its one-sided tangents.
  int bound_feasible(ZRV2_discontinuity* bound, int, int) override;

 private:
  ZRV2_vector_2d d_;
};

// The curve's tangent line at t lies at signed distance dQ + dC from Q: f = cross(C - Q, T) - dQ - dC.
class ZRV2_ll_ppa_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_ll_ppa_data(ZRV2_geometry* curve, const ZRV2_vector_2d& q, double dq, double dc)
      : ZRV2_parasolve_NR1D(curve), q_(q), dq_(dq), dc_(dc) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  // At a corner K: a line through Q touching the circle about K of radius dQ + dC whose direction lies
  // between the corner's tangents; its direction is stored.
  int bound_feasible(ZRV2_discontinuity* bound, int, int) override;
  // The found-at-corner flag; the found direction is copied out when it is set.
  int found_at_corner(ZRV2_vector_2d* direction) const {
    if (corner_ != 0 && direction != nullptr) *direction = found_direction_;
    return corner_;
  }

  int relaxed() const { return relax_; }
  double relax_parameter() const { return relax_parameter_; }
  // The resolver marks a straight stretch as relaxed at the projection of Q.
  void mark_relaxed(double t) {
    relax_ = 1;
    relax_parameter_ = t;
  }

 private:
  ZRV2_vector_2d q_;
  double dq_;
  double dc_;
  int corner_ = 0;
  ZRV2_vector_2d found_direction_;
  int relax_ = 0;
  double relax_parameter_ = 0.0;
};

// Companion of ZRV2_ll_ppa_data: the foot of the perpendicular from Q, f = (C - Q).T.
class ZRV2_ll_ppa_t_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_ll_ppa_t_data(ZRV2_geometry* curve, const ZRV2_vector_2d& q) : ZRV2_parasolve_NR1D(curve), q_(q) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;

 private:
  ZRV2_vector_2d q_;
};

// The line tangent to the solved curve's offset dC and passing at signed distance dK from the corner K
// of a second curve (w that curve's mean tangent there): f = cross(C + dC perp(T) - K - dK perp(s), T)
// with s = T oriented along w.
class ZRV2_ll_ppa2_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_ll_ppa2_data(ZRV2_geometry* curve, const ZRV2_vector_2d& k, const ZRV2_vector_2d& w, double dk, double dc)
      : ZRV2_parasolve_NR1D(curve), k_(k), w_(w), dk_(dk), dc_(dc) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  // At a corner of the solved curve: a line through K touching the circle about that corner.
  int bound_feasible(ZRV2_discontinuity* bound, int, int) override;
  int found_at_corner(ZRV2_vector_2d* point, ZRV2_vector_2d* direction) const {
    if (corner_ != 0) {
      if (point != nullptr) *point = found_point_;
      if (direction != nullptr) *direction = found_direction_;
    }
    return corner_;
  }
  int relaxed() const { return relax_; }

 private:
  ZRV2_vector_2d k_;
  ZRV2_vector_2d w_;
  double dk_;
  double dc_;
  int corner_ = 0;
  ZRV2_vector_2d found_point_;
  ZRV2_vector_2d found_direction_;
  int relax_ = 0;
  double relax_parameter_ = 0.0;
};

// Two variables: the line tangent to the offset d1 of the first curve (at u) and to the offset d2 of
// the second (at v): f = cross(O1 - O2, T1), g = cross(T1, T2).
class ZRV2_ll_papa_data : public ZRV2_parasolve_NR2D {
 public:
  ZRV2_ll_papa_data(ZRV2_geometry* first, ZRV2_geometry* second, double d1, double d2)
      : ZRV2_parasolve_NR2D(first, second), d1_(d1), d2_(d2) {}
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
  // One curve held at a corner: the line through the corner's offset solved on the other curve.
  int root_at_v_discontinuity(double& u, ZRV2_discontinuity* bound) override;
  int root_at_u_discontinuity(ZRV2_discontinuity* bound, double& v) override;
  int found_at_corner(ZRV2_vector_2d* point, ZRV2_vector_2d* direction) const {
    if (corner_ != 0) {
      if (point != nullptr) *point = found_point_;
      if (direction != nullptr) *direction = found_direction_;
    }
    return corner_;
  }
  void set_found(int flag, const ZRV2_vector_2d& point, const ZRV2_vector_2d& direction) {
    corner_ = flag;
    found_point_ = point;
    found_direction_ = direction;
  }

  int relaxed() const { return relax_; }
  double relax_u() const { return relax_u_; }
  double relax_v() const { return relax_v_; }

 private:
  double d1_;
  double d2_;
  int corner_ = 0;
  ZRV2_vector_2d found_point_;
  ZRV2_vector_2d found_direction_;
  int relax_ = 0;
  double relax_u_ = 0.0;
  double relax_v_ = 0.0;
};

// The corner solve of the two-curve line problem: a ZRV2_ll_ppa2_data on `solved` against the corner of
// `held` (dC the solved curve's offset, dK the held one's), from t. 1 with t updated and the found
// point and direction written into the problem when the line touches at a corner or its tangent lies
// between the held corner's tangents; else 0.
int zrv2_solve_line_at_corner(ZRV2_ll_papa_data& problem, ZRV2_geometry* solved, ZRV2_discontinuity* corner,
                              ZRV2_geometry* held, double dc, double dk, double& t);

// ---- Moved points (D = A1 - A2, the offset between the two moved points) ----

// A2 on the offset d2 of the curve, A1 = A2 + D at distance d1 from Q: f = |O - Q|^2 - d1^2.
class ZRV2_pp_ppa_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_pp_ppa_data(ZRV2_geometry* curve, const ZRV2_vector_2d& q, const ZRV2_vector_2d& d, double d1, double d2);
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  // At a corner K: A1 on the circle about Q (radius d1) and on the circle about K + D (radius d2), on
  // the offset side and projecting inside the corner; A2's position is stored.
  int bound_feasible(ZRV2_discontinuity* bound, int, int) override;
  int found_at_corner(ZRV2_vector_2d* point) const {
    if (corner_ != 0 && point != nullptr) *point = found_point_;
    return corner_;
  }

  int relaxed() const { return relax_; }
  int degenerate() const { return degenerate_; }
  // The parameter recorded with the relax switch or the degenerate flag.
  double recorded_parameter() const { return recorded_; }
  double convergence_tolerance() const { return converge_tol_; }
  double acceptance_tolerance() const { return accept_tol_; }

 private:
  ZRV2_vector_2d q_;
  ZRV2_vector_2d d_;
  double d1_;
  double d2_;
  int corner_ = 0;
  ZRV2_vector_2d found_point_;
  double converge_tol_ = 0.0;  // max(2 d1 sigma, sigma^2), fixed at construction
  double accept_tol_ = 0.0;    // max(2 d1 lambda, lambda^2)
  int relax_ = 0;
  int degenerate_ = 0;
  double recorded_ = 0.0;
};

// Companion of ZRV2_pp_ppa_data: closest approach of the shifted curve to Q, f = (C + D - Q).T.
class ZRV2_pp_ppa_t_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_pp_ppa_t_data(ZRV2_geometry* curve, const ZRV2_vector_2d& q, const ZRV2_vector_2d& d)
      : ZRV2_parasolve_NR1D(curve), q_(q), d_(d) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;

 private:
  ZRV2_vector_2d q_;
  ZRV2_vector_2d d_;
};

// A2 on the offset d2 of the curve, A1 = A2 + D at signed distance d1 from the line (P, w):
// f = cross(C + d2 perp(T) + D - P, w) - d1.
class ZRV2_pp_lpa_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_pp_lpa_data(ZRV2_geometry* curve, const ZRV2_vector_2d& p, const ZRV2_vector_2d& w, const ZRV2_vector_2d& d,
                   double d1, double d2)
      : ZRV2_parasolve_NR1D(curve), p_(p), w_(w), d_(d), d1_(d1), d2_(d2) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  // At a corner K: A2 at distance |d2| from K whose image under D lies at |d1| from the line, on the
  // offset side and projecting inside the corner; A2's position is stored.
  int bound_feasible(ZRV2_discontinuity* bound, int, int) override;
  int found_at_corner(ZRV2_vector_2d* point) const {
    if (corner_ != 0 && point != nullptr) *point = found_point_;
    return corner_;
  }

  int relaxed() const { return relax_; }
  double relax_parameter() const { return relax_parameter_; }

 private:
  ZRV2_vector_2d p_;
  ZRV2_vector_2d w_;
  ZRV2_vector_2d d_;
  double d1_;
  double d2_;
  int corner_ = 0;
  ZRV2_vector_2d found_point_;
  int relax_ = 0;
  double relax_parameter_ = 0.0;
};

// Companion of ZRV2_pp_lpa_data: the tangent parallel to the line, f = cross(T, w).
class ZRV2_pp_lpa_t_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_pp_lpa_t_data(ZRV2_geometry* curve, const ZRV2_vector_2d& p, const ZRV2_vector_2d& w)
      : ZRV2_parasolve_NR1D(curve), p_(p), w_(w) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;

 private:
  ZRV2_vector_2d p_;  // kept with the line; not used in the residual
  ZRV2_vector_2d w_;
};

// Two variables: A1 on the offset d1 of the first curve, A2 on the offset d2 of the second,
// (f, g) = O1 - O2 - D.
class ZRV2_pp_papa_data : public ZRV2_parasolve_NR2D {
 public:
  ZRV2_pp_papa_data(ZRV2_geometry* first, ZRV2_geometry* second, const ZRV2_vector_2d& d, double d1, double d2)
      : ZRV2_parasolve_NR2D(first, second), d_(d), d1_(d1), d2_(d2) {}
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
  // One curve held at a corner: the other parameter solved as a point-distance problem against the
  // corner point; 1 with the parameter updated and A1's position stored when a solution exists.
  int root_at_v_discontinuity(double& u, ZRV2_discontinuity* bound) override;
  int root_at_u_discontinuity(ZRV2_discontinuity* bound, double& v) override;

  int relaxed() const { return relax_; }
  double relax_u() const { return relax_u_; }
  double relax_v() const { return relax_v_; }
  int found_at_corner(ZRV2_vector_2d* point) const {
    if (corner_ != 0 && point != nullptr) *point = found_point_;
    return corner_;
  }

 private:
  ZRV2_vector_2d d_;
  double d1_;
  double d2_;
  int corner_ = 0;
  ZRV2_vector_2d found_point_;
  int relax_ = 0;
  double relax_u_ = 0.0;
  double relax_v_ = 0.0;
};

// Companion of the two-curve problems: the common normal of the curves, one shifted by D:
// f = cross(T1, T2), g = (C1 - C2 - D).T1.
class ZRV2_pp_papa_t_data : public ZRV2_parasolve_NR2D {
 public:
  ZRV2_pp_papa_t_data(ZRV2_geometry* first, ZRV2_geometry* second, const ZRV2_vector_2d& d)
      : ZRV2_parasolve_NR2D(first, second), d_(d) {}
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;

 private:
  ZRV2_vector_2d d_;
};
