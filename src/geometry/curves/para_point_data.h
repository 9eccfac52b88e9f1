#pragma once
// The one-variable Newton problem whose root is the parameter of the curve point nearest a given
// point: f(t) = (C(t) - p) . C'(t), f'(t) = C'(t) . C'(t) + (C(t) - p) . C''(t). Curve points are
// read in the current solve phase. The problem holds its last speed |C'| so that convergence is
// judged as a distance along the curve: |f| < lin |C'|.

#include "foundation/newton/newtraph_1d.h"
#include "foundation/values/vector_2d.h"

class ZRV2_para_point_data : public ZRV2_SI_newtraph_1D {
 public:
  ZRV2_para_point_data(ZRV2_geometry* curve, const ZRV2_vector_2d& point);

  int evaluate(double& f, double& df, double x) override;
  int is_converged(double f) override;
  int is_acceptable(double f) override;
  ZRV2_geometry* geometry() override { return curve_; }

 private:
  ZRV2_geometry* curve_;  // not owned
  ZRV2_vector_2d point_;
  double speed_ = 1.0;    // |C'| at the last evaluation
};
