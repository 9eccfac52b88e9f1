#pragma once
// The two-variable Newton problems of the uniform ellipse resize: the angle parameter u of the ellipse
// E and a scale factor v of E about its centre O, so that E_v (centre and direction of E, radii v a and
// v b) meets one distance. Scaling about the centre maps every point of E, end extensions included,
// by P -> O + v (P - O), so E_v and its derivatives are those of E at u carried by v; R = E(u) - O is
// the derivative of the point with respect to v. The problems are stack objects of their resolver; they
// own only their bound handlers and never change the ellipse.

#include "foundation/newton/bound_handler.h"
#include "foundation/newton/newtraph_2d.h"
#include "foundation/values/vector_2d.h"
#include "interface/tolerances.h"

class ZRV2_geometry;

// Tolerances of one resolve: sigma (size tolerance) for convergence, lambda (linear resolution) for
// acceptance, alpha (angular resolution) for the scale range [alpha, 1 / alpha]. Default-constructed:
// those of a system without a context record or solve state.
struct ZRV2_ellipse_size_tolerances {
  double linear = zrv2_tolerance::kDefaultLinearResolution;
  double angular = zrv2_tolerance::kDefaultAngularResolution;
  double relative = zrv2_numeric::kRelativeTolerance;
  double size = zrv2_tolerance::kDefaultSizeTolerance;
};

// The point Q at the signed offset d from E_v, on its normal at u:
// f = (P - Q).perp(T) - d, g = (P - Q).T with perp(T) the clockwise turn of the unit tangent (outward on
// the counter-clockwise ellipse). u is bounded as an ellipse angle (no wrap); a step of u is at most
// pi / 2.
class ZRV2_ell_po_data : public ZRV2_SI_newtraph_2D {
 public:
  ZRV2_ell_po_data(ZRV2_geometry* ellipse, const ZRV2_vector_2d& q, double d, const ZRV2_ellipse_size_tolerances& tol);

  int evaluate(ZRV2_nr2_eval& rec, double u, double v) override;
  int bound_handler_u(ZRV2_SI_bound_handler** handler) override;
  int bound_handler_v(ZRV2_SI_bound_handler** handler) override;
  int max_step_u(double u, double& step) override;
  int max_step_v(double v, double& step) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
  ZRV2_geometry* geometry_u() override { return ellipse_; }

 protected:
  ZRV2_geometry* ellipse_;
  ZRV2_vector_2d q_;
  double d_;
  ZRV2_vector_2d centre_;
  ZRV2_ellipse_size_tolerances tol_;

 private:
  ZRV2_ellipse_limits u_limits_;
  ZRV2_function_limits v_limits_;
};

// The same problem on an ellipse whose parameter range may be widened by end extensions: u is bounded by
// the ellipse's own limits (the extended range), and a step of u is at most a quarter of that range.
class ZRV2_ext_ell_po_data : public ZRV2_ell_po_data {
 public:
  ZRV2_ext_ell_po_data(ZRV2_geometry* ellipse, const ZRV2_vector_2d& q, double d,
                       const ZRV2_ellipse_size_tolerances& tol);

  int bound_handler_u(ZRV2_SI_bound_handler** handler) override;
  int max_step_u(double u, double& step) override;

 private:
  double upper_ = 0.0;
  double lower_ = 0.0;
  ZRV2_para_limits u_limits_;
};

// The tangent of E_v at u parallel to the line (L, unit w) and that point at the signed distance d:
// f = cross(P - L, w) - d, g = cross(P', w). dg/dv is taken as 0: its exact value cross(P', w) / v
// vanishes with g. u is bounded by the ellipse's limits, its step by a quarter of the range.
class ZRV2_ext_ell_l_data : public ZRV2_SI_newtraph_2D {
 public:
  ZRV2_ext_ell_l_data(const ZRV2_vector_2d& line_point, const ZRV2_vector_2d& line_direction, ZRV2_geometry* ellipse,
                      double d, const ZRV2_ellipse_size_tolerances& tol);

  int evaluate(ZRV2_nr2_eval& rec, double u, double v) override;
  int bound_handler_u(ZRV2_SI_bound_handler** handler) override;
  int bound_handler_v(ZRV2_SI_bound_handler** handler) override;
  int max_step_u(double u, double& step) override;
  int max_step_v(double v, double& step) override;
  int is_converged(double f, double g) override;
  int is_acceptable(double f, double g) override;
  ZRV2_geometry* geometry_u() override { return ellipse_; }

 private:
  ZRV2_vector_2d l_;
  ZRV2_vector_2d w_;
  ZRV2_geometry* ellipse_;
  double d_;
  ZRV2_vector_2d centre_;
  ZRV2_ellipse_size_tolerances tol_;
  double upper_ = 0.0;
  double lower_ = 0.0;
  ZRV2_para_limits u_limits_;
  ZRV2_function_limits v_limits_;
};
