#pragma once
// A point held at distance b from a point Q and at signed offset x from an ellipse E: the Newton
// problems on E's angle parameter u, the normal feet from Q onto E that cut E into arcs on which the
// solution is unique, and the arc split that orders them from the foot nearest Q.

#include "foundation/newton/bound_handler.h"
#include "foundation/newton/newtraph_1d.h"
#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// f = |P + x perp(T) + D - Q|^2 - b^2 on u, within an arc written into its own value limits.
class ZRV2_pp_pel_data : public ZRV2_SI_newtraph_1D {
 public:
  ZRV2_pp_pel_data(const ZRV2_vector_2d& q, const ZRV2_vector_2d& d, ZRV2_geometry* reference, ZRV2_geometry* ellipse,
                   double b, double x);
  int evaluate(double& f, double& df, double u) override;
  int bound_handler(ZRV2_SI_bound_handler** handler) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  int max_step(double& step) override;
  ZRV2_geometry* geometry() override { return ellipse_; }

  // Narrows the solve to the arc [lower, upper].
  void set_arc(double lower, double upper);
  int near_tangent() const { return near_tangent_; }
  double near_tangent_parameter() const { return near_tangent_parameter_; }

 private:
  ZRV2_vector_2d q_;
  ZRV2_vector_2d d_;
  ZRV2_geometry* reference_;  // not owned; its kit context gives lambda
  ZRV2_geometry* ellipse_;    // not owned
  double b_;
  double x_;
  ZRV2_function_limits limits_;
  int near_tangent_ = 0;
  double near_tangent_parameter_ = 0.0;
};

// Companion: a point of E whose normal passes through Q - D, f = (P + D - Q).T.
class ZRV2_pp_pel_t_data : public ZRV2_SI_newtraph_1D {
 public:
  ZRV2_pp_pel_t_data(const ZRV2_vector_2d& q, const ZRV2_vector_2d& d, ZRV2_geometry* ellipse);
  int evaluate(double& f, double& df, double u) override;
  int bound_handler(ZRV2_SI_bound_handler** handler) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  int max_step(double& step) override;
  ZRV2_geometry* geometry() override { return ellipse_; }

 private:
  ZRV2_vector_2d q_;
  ZRV2_vector_2d d_;
  ZRV2_geometry* ellipse_;  // not owned
  ZRV2_ellipse_limits limits_;
};

// Angles of the feet of the normals from q (the reference point of `point`) onto the ellipse, each
// confirmed and refined on temporary help points, ascending in [0, 2 pi); their count (0 to 4: a foot
// whose refinement fails is dropped). out holds at least 4 values.
int zrv2_ellipse_normal_feet(ZRV2_geometry* point, const ZRV2_vector_2d& q, ZRV2_geometry* ellipse, double* out);

// Feet from q (with the four cusp angles of the parallel curve at offset x merged in when it has cusps
// and `merge` is set) into values (at least 8), ascending; index[i] the position of the i-th foot
// counted from the one nearest q. Answers the foot count; *cusps tells whether the parallel has cusps.
int zrv2_point_ellipse_arc_split(ZRV2_geometry* point, const ZRV2_vector_2d& q, ZRV2_geometry* ellipse, double x,
                                 double* values, int* index, int* cusps, int merge);
