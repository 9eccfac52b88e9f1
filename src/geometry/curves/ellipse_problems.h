#pragma once
// Newton problems on ellipses with closed-form residuals: the foot of a point, a crossing with a
// circle, two ellipses crossing, meeting at right angles or sharing a normal, and the cusps of an
// offset ellipse; with the drivers that set them up, run the engines and fall back when they fail.
// Axis vectors are read once (transformed) at construction; centres at every evaluation. Problems
// own their ellipse limits and live on the caller's stack for one solve.

#include <memory>

#include "foundation/newton/bound_handler.h"
#include "foundation/newton/newtraph_1d.h"
#include "foundation/newton/newtraph_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/curves/curve_problems.h"
#include "geometry/objects/geometry.h"

class ZRV2_bound_status;

// A solver-internal ellipse that owns its data (centre, unit major direction, radii), made for one
// computation: temporary ellipses with equal radii stand for circles. Its data are current in every
// solve phase (it has no transform of its own).
class ZRV2_temporary_ellipse : public ZRV2_geometry {
 public:
  ZRV2_temporary_ellipse(const ZRV2_vector_2d& centre, const ZRV2_vector_2d& direction, double major_radius,
                         double minor_radius, ZRV2_solve_state* state, ZRV2_manager_globals* context);
  ZRV2_vector_2d& ellipse_center(ZRV2_vector_2d& out, int) override;
  ZRV2_vector_2d& ellipse_direction(ZRV2_vector_2d& out, int) override;
  double ellipse_major_radius(int) override { return major_; }
  double ellipse_minor_radius(int) override { return minor_; }
  ZRV2_vector_2d& reference_point(ZRV2_vector_2d& out, int) override { return ellipse_center(out, 1); }

 private:
  ZRV2_vector_2d centre_;
  ZRV2_vector_2d direction_;  // unit
  double major_;
  double minor_;
};

// Semi-axis vectors A = a u and B = b v (v = u turned a quarter turn counter-clockwise), transformed.
void zrv2_ellipse_axes(ZRV2_geometry* ellipse, ZRV2_vector_2d& a_axis, ZRV2_vector_2d& b_axis);

// Foot of X: f = (P - X) . T, f' = (P - X) . T' + |D|; no value where |D| < eps.
class ZRV2_ell_proj_point_data : public ZRV2_SI_newtraph_1D {
 public:
  ZRV2_ell_proj_point_data(const ZRV2_vector_2d& point, ZRV2_geometry* ellipse, int help_parameter_flag);
  int evaluate(double& f, double& df, double x) override;
  int bound_handler(ZRV2_SI_bound_handler** handler) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  int max_step(double& step) override;
  ZRV2_geometry* geometry() override { return ellipse_; }

 private:
  ZRV2_vector_2d point_;
  ZRV2_geometry* ellipse_;  // not owned
  ZRV2_vector_2d a_axis_;
  ZRV2_vector_2d b_axis_;
  double axis_difference_ = 0.0;  // a^2 - b^2
  ZRV2_ellipse_limits limits_;
};

// Cusp of an offset ellipse: radius of curvature of the base minus |offset distance|.
class ZRV2_off_ell_cusp_data : public ZRV2_SI_newtraph_1D {
 public:
  explicit ZRV2_off_ell_cusp_data(ZRV2_geometry* offset_ellipse);
  int evaluate(double& f, double& df, double x) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  int max_step(double& step) override;
  ZRV2_geometry* geometry() override { return base_; }

 private:
  double distance_ = 0.0;
  ZRV2_geometry* base_ = nullptr;  // not owned
};

// Crossing with the circle (Q, r) on an ellipse: f = |P - Q|^2 - r^2.
class ZRV2_ellipse_circle_int_data : public ZRV2_parasolve_NR1D {
 public:
  ZRV2_ellipse_circle_int_data(ZRV2_geometry* ellipse, const ZRV2_vector_2d& centre, double radius)
      : ZRV2_parasolve_NR1D(ellipse), centre_(centre), radius_(radius) {}
  int evaluate_at(const ZRV2_curve_point& p, double& f, double& df) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;

 private:
  ZRV2_vector_2d centre_;
  double radius_;
};

// Common data of the two-ellipse problems (u the first ellipse's angle, v the second's).
class ZRV2_ell_ell_base : public ZRV2_SI_newtraph_2D {
 public:
  ZRV2_ell_ell_base(ZRV2_geometry* first, ZRV2_geometry* second);
  int evaluate(ZRV2_nr2_eval& record, double u, double v) override;
  int bound_handler_u(ZRV2_SI_bound_handler** handler) override;
  int bound_handler_v(ZRV2_SI_bound_handler** handler) override;
  ZRV2_geometry* geometry_u() override { return first_; }
  ZRV2_geometry* geometry_v() override { return second_; }

 protected:
  struct Point {
    ZRV2_vector_2d p, d, d2, t, dt;
  };
  virtual void evaluate_at(const Point& e1, const Point& e2, ZRV2_nr2_eval& r) = 0;
  Point point_of(int which, double t) const;

  ZRV2_geometry* first_;   // not owned
  ZRV2_geometry* second_;  // not owned
  ZRV2_vector_2d a1_, b1_, a2_, b2_;
  double difference1_ = 0.0;
  double difference2_ = 0.0;
  ZRV2_ellipse_limits limits1_;
  ZRV2_ellipse_limits limits2_;
};

class ZRV2_ell_ell_int_data : public ZRV2_ell_ell_base {
 public:
  using ZRV2_ell_ell_base::ZRV2_ell_ell_base;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;

 protected:
  void evaluate_at(const Point& e1, const Point& e2, ZRV2_nr2_eval& r) override;
};

// Tangents perpendicular, the connecting segment normal to the second ellipse (NORMAL help points).
class ZRV2_ell_ell_ntp_data : public ZRV2_ell_ell_base {
 public:
  using ZRV2_ell_ell_base::ZRV2_ell_ell_base;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;

 protected:
  void evaluate_at(const Point& e1, const Point& e2, ZRV2_nr2_eval& r) override;
};

// Tangents parallel, the segment normal to the second ellipse: a common normal.
class ZRV2_ell_ell_turn_pt_data : public ZRV2_ell_ell_base {
 public:
  using ZRV2_ell_ell_base::ZRV2_ell_ell_base;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;

 protected:
  void evaluate_at(const Point& e1, const Point& e2, ZRV2_nr2_eval& r) override;
};

// ---- Drivers ----

// Parameter of the foot of X nearest the start; bracketing and bisection when Newton fails. The
// failure flag, when given, is 1 on failure (the start is then returned) and 0 on success.
double zrv2_ellipse_project_parameter(const ZRV2_vector_2d& x, double start, ZRV2_geometry* ellipse,
                                      int help_parameter_flag, int* failed = nullptr);
// Started at the angle of Y seen from the centre.
double zrv2_ellipse_project_from(const ZRV2_vector_2d& x, const ZRV2_vector_2d& y, ZRV2_geometry* ellipse,
                                 int* failed = nullptr);
double zrv2_ellipse_projection_parameter(const ZRV2_vector_2d& x, ZRV2_geometry* ellipse, int* failed = nullptr);
// With a start chosen for points near the centre: the end of the shorter axis.
double zrv2_ellipse_project_point(const ZRV2_vector_2d& x, ZRV2_geometry* ellipse, int* failed = nullptr);
bool zrv2_ellipse_try_project(double& parameter, const ZRV2_vector_2d& x, ZRV2_geometry* ellipse);
// Coarse start for two-ellipse problems: the nearest pair of a 16 x 16 grid whose tangents are not
// far from parallel (|sin| <= 0.7); (0, 0) when none.
void zrv2_ellipse_pair_start_grid(ZRV2_geometry* first, ZRV2_geometry* second, double& u, double& v);
// The cusps of an offset ellipse (0 or 4) into out[0..3].
int zrv2_offset_ellipse_cusps(ZRV2_geometry* offset_ellipse, double out[4]);
