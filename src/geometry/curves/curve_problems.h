#pragma once
// Newton problems on curves: one base per engine (ZRV2_parasolve_NR1D for one curve parameter,
// ZRV2_parasolve_NR2D for two) and the members that pose a foot, a parallel or crossing point, a
// direction, curvature, radius, derivative or length condition, or a turning point of one of them.
// A problem borrows its curves, lives on the caller's stack for one solve and reports no errors:
// degenerate derivatives are replaced as each member states (speed 1, derivative 1, residual reduced
// to the target). Curves are evaluated transformed, without discontinuity handling.
//
// Residual levels: "converged" against the solve tolerance (or eps for angle-like residuals),
// "acceptable" against the linear (angular) resolution.

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/newtraph_1d.h"
#include "foundation/newton/newtraph_2d.h"
#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// ---- One curve parameter ----

class ZRV2_parasolve_NR1D : public ZRV2_SI_newtraph_1D {
 public:
  explicit ZRV2_parasolve_NR1D(ZRV2_geometry* curve) : curve_(curve) {}

  // Evaluates the curve at x and hands the record to evaluate_at; 0 for a non-finite answer.
  int evaluate(double& f, double& df, double x) override;
  int bound_handler(ZRV2_SI_bound_handler** handler) override;
  // A smooth discontinuity is a root when either side converges or the residual changes sign across it.
  int root_at_bound(ZRV2_discontinuity* bound) override;
  // pi/2 for an ellipse parameter; no limit otherwise.
  int max_step(double& step) override;
  ZRV2_geometry* geometry() override { return curve_; }

  // Residual and derivative from a curve point.
  virtual int evaluate_at(const ZRV2_curve_point& point, double& f, double& df) = 0;
  // Whether the engine may search past a stall; members whose derivative is estimated answer 0.
  virtual int stall_search_allowed() { return 1; }
  // 1 and an own step tolerance; 0 (none) by default.
  virtual int step_tolerance(double&) { return 0; }

 protected:
  // Residual at a curve point (derivative discarded); false when not finite.
  bool residual_at(const ZRV2_curve_point& point, double& f);

  ZRV2_geometry* curve_;  // not owned
  int flag_ = 0;
};

// Foot of the perpendicular from Q: f = (Q - P) . T.
class ZRV2_para_point_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_para_point_data(ZRV2_geometry* curve, const ZRV2_vector_2d& point, int side_code = -1)
      : ZRV2_parasolve_NR1D(curve), point_(point), side_code_(side_code) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  // A corner is feasible when Q may have its foot there (the side code chooses the piece).
  int bound_feasible(ZRV2_discontinuity* bound, int strict, int) override;

 private:
  ZRV2_vector_2d point_;
  int side_code_;
};

// Tangent parallel to L: f = cross(L, T).
class ZRV2_para_line_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_para_line_data(ZRV2_geometry* curve, const ZRV2_vector_2d& line_point, const ZRV2_vector_2d& direction)
      : ZRV2_parasolve_NR1D(curve), line_point_(line_point), direction_(direction) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  int bound_feasible(ZRV2_discontinuity* bound, int strict, int) override;
  int step_tolerance(double& tolerance) override;

 private:
  ZRV2_vector_2d line_point_;  // kept with the line; not used in the residual
  ZRV2_vector_2d direction_;
};

// Crossing with the line L0 + s L: f = cross(P - L0, L).
class ZRV2_para_line_int_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_para_line_int_data(ZRV2_geometry* curve, const ZRV2_vector_2d& line_point, const ZRV2_vector_2d& direction)
      : ZRV2_parasolve_NR1D(curve), line_point_(line_point), direction_(direction) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  int bound_feasible(ZRV2_discontinuity* bound, int strict, int) override;

 private:
  ZRV2_vector_2d line_point_;
  ZRV2_vector_2d direction_;
};

// Crossing with the circle (C, r): f = |P - C|^2 - r^2.
class ZRV2_parametric_circle_int_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_parametric_circle_int_data(ZRV2_geometry* curve, const ZRV2_vector_2d& centre, double radius)
      : ZRV2_parasolve_NR1D(curve), centre_(centre), radius_(radius) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;

 protected:
  ZRV2_vector_2d centre_;
  double radius_;
};

// Tangent angle a: f = a - atan2(D1), brought into [-pi, pi].
class ZRV2_dir_point_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_dir_point_data(ZRV2_geometry* curve, double angle) : ZRV2_parasolve_NR1D(curve), angle_(angle) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;

 private:
  double angle_;
};

// Signed curvature k: f = k - cross(D1, D2) / |D1|^3.
class ZRV2_curv_point_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_curv_point_data(ZRV2_geometry* curve, double curvature) : ZRV2_parasolve_NR1D(curve), target_(curvature) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  int stall_search_allowed() override { return 0; }

 private:
  double target_;
};

// Signed radius of curvature r: f = r - |D1|^3 / cross(D1, D2).
class ZRV2_radius_point_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_radius_point_data(ZRV2_geometry* curve, double radius) : ZRV2_parasolve_NR1D(curve), target_(radius) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  int stall_search_allowed() override { return 0; }

 private:
  double target_;
};

// First derivative V: f = |V - D1|.
class ZRV2_deriv1_point_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_deriv1_point_data(ZRV2_geometry* curve, const ZRV2_vector_2d& v) : ZRV2_parasolve_NR1D(curve), target_(v) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  int stall_search_allowed() override { return 0; }

 private:
  ZRV2_vector_2d target_;
};

// Second derivative V: f = |V - D2|.
class ZRV2_deriv2_point_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_deriv2_point_data(ZRV2_geometry* curve, const ZRV2_vector_2d& v) : ZRV2_parasolve_NR1D(curve), target_(v) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  int stall_search_allowed() override { return 0; }

 private:
  ZRV2_vector_2d target_;
};

// Arc length L from the fixed parameter a (to a when reversed): f = length - L.
class ZRV2_curve_length_point_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_curve_length_point_data(ZRV2_geometry* curve, double fixed, double length, int reverse)
      : ZRV2_parasolve_NR1D(curve), fixed_(fixed), length_(length), reverse_(reverse) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  // The curve's limit handler only when the curve has bounds.
  int bound_handler(ZRV2_SI_bound_handler** handler) override;

 private:
  double fixed_;
  double length_;
  int reverse_;
};

// Turning points of the foot residual: f = (Q - P) . dT - D1 . T.
class ZRV2_pa_po_turning_bounds : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_pa_po_turning_bounds(ZRV2_geometry* curve, const ZRV2_vector_2d& point)
      : ZRV2_parasolve_NR1D(curve), point_(point) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;

 private:
  ZRV2_vector_2d point_;
};

// Turning points of the parallel residual: f = cross(L, dT).
class ZRV2_pa_li_turning_bounds : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_pa_li_turning_bounds(ZRV2_geometry* curve, const ZRV2_vector_2d& line_point, const ZRV2_vector_2d& direction)
      : ZRV2_parasolve_NR1D(curve), line_point_(line_point), direction_(direction) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;

 private:
  ZRV2_vector_2d line_point_;  // not used in the residual
  ZRV2_vector_2d direction_;
};

// ---- Two curve parameters ----

class ZRV2_parasolve_NR2D : public ZRV2_SI_newtraph_2D {
 public:
  ZRV2_parasolve_NR2D(ZRV2_geometry* u, ZRV2_geometry* v) : u_(u), v_(v) {}

  int evaluate(ZRV2_nr2_eval& record, double u, double v) override;
  int bound_handler_u(ZRV2_SI_bound_handler** handler) override;
  int bound_handler_v(ZRV2_SI_bound_handler** handler) override;
  // v on the bound (u at the given parameter): whether the pair converges there.
  int converged_at_bound_u(double u, ZRV2_discontinuity* bound) override;
  int converged_at_bound_v(ZRV2_discontinuity* bound, double v) override;
  ZRV2_geometry* geometry_u() override { return u_; }
  ZRV2_geometry* geometry_v() override { return v_; }

  // Residuals and Jacobian from the two curve points.
  virtual int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& record) = 0;

 protected:
  int converged_record(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv);

  ZRV2_geometry* u_;  // not owned
  ZRV2_geometry* v_;  // not owned
  int flag_ = 0;
};

// Common point: f = P1 - P2.
class ZRV2_pa_pa_int_data : public ZRV2_parasolve_NR2D {
 public:
  using ZRV2_parasolve_NR2D::ZRV2_parasolve_NR2D;
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
};

// Right-angle pair: the connecting segment normal to the second curve, the tangents perpendicular.
class ZRV2_pa_pa_ntp_data : public ZRV2_parasolve_NR2D {
 public:
  using ZRV2_parasolve_NR2D::ZRV2_parasolve_NR2D;
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
  // The first curve's corner projected onto the second curve (and the other way round).
  int root_at_u_discontinuity(ZRV2_discontinuity* bound, double& v) override;
  int root_at_v_discontinuity(double& u, ZRV2_discontinuity* bound) override;
};

// Tangency pair: the segment normal to the first curve, the tangents parallel. Side codes c1 (the
// distance half space or -1) and c2 (the record's flag) choose the corner tests.
class ZRV2_pa_pa_tp_data : public ZRV2_parasolve_NR2D {
 public:
  ZRV2_pa_pa_tp_data(ZRV2_geometry* u, ZRV2_geometry* v, int side1, int side2)
      : ZRV2_parasolve_NR2D(u, v), side1_(side1), side2_(side2) {}
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
  int root_at_u_discontinuity(ZRV2_discontinuity* bound, double& v) override;
  int root_at_v_discontinuity(double& u, ZRV2_discontinuity* bound) override;

 private:
  int project_corner(ZRV2_discontinuity* bound, ZRV2_geometry* from, ZRV2_geometry* onto, double& t, bool first_fixed);
  int side1_;
  int side2_;
};

// Abstract base of the differential-quantity pairs; a set sign flag asks for equal quantities
// (s = -1), a clear one for opposite quantities (s = +1).
class ZRV2_deriv_points_data : public ZRV2_parasolve_NR2D {
 public:
  ZRV2_deriv_points_data(ZRV2_geometry* u, ZRV2_geometry* v, int sign_flag)
      : ZRV2_parasolve_NR2D(u, v), sign_flag_(sign_flag) {}

 protected:
  double sign() const { return sign_flag_ != 0 ? -1.0 : 1.0; }
  int sign_flag_;
};

class ZRV2_curv_points_data : public ZRV2_deriv_points_data {
 public:
  using ZRV2_deriv_points_data::ZRV2_deriv_points_data;
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
};

class ZRV2_radius_points_data : public ZRV2_deriv_points_data {
 public:
  using ZRV2_deriv_points_data::ZRV2_deriv_points_data;
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
};

// Tangent angles: f = angle(D1(u)) - angle(D1(v)), the latter reversed when the flag is clear; the
// difference is not wrapped.
class ZRV2_dir_points_data : public ZRV2_deriv_points_data {
 public:
  using ZRV2_deriv_points_data::ZRV2_deriv_points_data;
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
};

class ZRV2_deriv1_points_data : public ZRV2_deriv_points_data {
 public:
  using ZRV2_deriv_points_data::ZRV2_deriv_points_data;
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
};

class ZRV2_deriv2_points_data : public ZRV2_deriv_points_data {
 public:
  using ZRV2_deriv_points_data::ZRV2_deriv_points_data;
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
};

// Two parameters of one curve whose arc length between them is L.
class ZRV2_curve_length_points_data : public ZRV2_parasolve_NR2D {
 public:
  ZRV2_curve_length_points_data(ZRV2_geometry* curve, double length)
      : ZRV2_parasolve_NR2D(curve, curve), length_(length) {}
  int evaluate(ZRV2_nr2_eval& record, double u, double v) override;
  int evaluate_at(const ZRV2_curve_point& pu, const ZRV2_curve_point& pv, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
  int bound_handler_u(ZRV2_SI_bound_handler** handler) override;
  int bound_handler_v(ZRV2_SI_bound_handler** handler) override;

 private:
  double length_;
  double residual_ = 0.0;  // sign picks the side of the speeds
};

// ---- A curve against an ellipse (second parameter the eccentric angle w) ----

// Base of the curve-ellipse members: the ellipse's semi-axis vectors read once, the centre read at
// every evaluation, and the ellipse's own limits.
class ZRV2_pa_ell_base : public ZRV2_SI_newtraph_2D {
 public:
  ZRV2_pa_ell_base(ZRV2_geometry* curve, ZRV2_geometry* ellipse);
  int evaluate(ZRV2_nr2_eval& record, double u, double w) override;
  int bound_handler_u(ZRV2_SI_bound_handler** handler) override;
  int bound_handler_v(ZRV2_SI_bound_handler** handler) override;
  ZRV2_geometry* geometry_u() override { return curve_; }
  ZRV2_geometry* geometry_v() override { return ellipse_; }

  // Residuals from the curve point and the ellipse point E, E' and E'' at w.
  virtual void evaluate_at(const ZRV2_curve_point& p, const ZRV2_vector_2d& e, const ZRV2_vector_2d& de,
                           const ZRV2_vector_2d& d2e, ZRV2_nr2_eval& r) = 0;
  void ellipse_point(double w, ZRV2_vector_2d* e, ZRV2_vector_2d* de, ZRV2_vector_2d* d2e) const;

 protected:
  // The curve's end at a corner projected onto the ellipse: the ellipse angle.
  int ellipse_angle_at_corner(ZRV2_discontinuity* bound, double& w);

  ZRV2_vector_2d a_axis_;
  ZRV2_vector_2d b_axis_;
  double axis_difference_ = 0.0;  // |A|^2 - |B|^2
  ZRV2_geometry* curve_;          // not owned
  ZRV2_geometry* ellipse_;        // not owned
  ZRV2_ellipse_limits limits_;
};

class ZRV2_pa_ell_int_data : public ZRV2_pa_ell_base {
 public:
  using ZRV2_pa_ell_base::ZRV2_pa_ell_base;
  void evaluate_at(const ZRV2_curve_point& p, const ZRV2_vector_2d& e, const ZRV2_vector_2d& de,
                   const ZRV2_vector_2d& d2e, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
};

class ZRV2_pa_ell_ntp_data : public ZRV2_pa_ell_base {
 public:
  using ZRV2_pa_ell_base::ZRV2_pa_ell_base;
  void evaluate_at(const ZRV2_curve_point& p, const ZRV2_vector_2d& e, const ZRV2_vector_2d& de,
                   const ZRV2_vector_2d& d2e, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
  int converged_at_bound_v(ZRV2_discontinuity* bound, double w) override;
  int root_at_u_discontinuity(ZRV2_discontinuity* bound, double& w) override {
    return ellipse_angle_at_corner(bound, w);
  }
};

class ZRV2_pa_ell_tp_data : public ZRV2_pa_ell_base {
 public:
  using ZRV2_pa_ell_base::ZRV2_pa_ell_base;
  void evaluate_at(const ZRV2_curve_point& p, const ZRV2_vector_2d& e, const ZRV2_vector_2d& de,
                   const ZRV2_vector_2d& d2e, ZRV2_nr2_eval& r) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
  int converged_at_bound_v(ZRV2_discontinuity* bound, double w) override;
  int root_at_u_discontinuity(ZRV2_discontinuity* bound, double& w) override {
    return ellipse_angle_at_corner(bound, w);
  }
};

// The derivative of the unit tangent by the parameter: (D2 - (T . D2) T) / s with s = |D1| (1 when
// below eps) and T = D1 / s.
void zrv2_unit_tangent_and_derivative(const ZRV2_vector_2d& d1, const ZRV2_vector_2d& d2, ZRV2_vector_2d& t,
                                      ZRV2_vector_2d& dt);
