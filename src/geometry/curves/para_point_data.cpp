/*
 * Supplies a root function, its derivative and two stopping tests for the foot of a perpendicular
 * from a point to a curve; evaluate has to run before the tests, because it stores the tangent
 * length they scale by.
 */
#include "geometry/curves/para_point_data.h"

#include <cmath>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"

ZRV2_para_point_data::ZRV2_para_point_data(ZRV2_geometry* curve, const ZRV2_vector_2d& point)
    : curve_(curve), point_(point) {}

int ZRV2_para_point_data::evaluate(double& f, double& df, double x) {
  if (curve_ == nullptr || !std::isfinite(x)) return 0;
  ZRV2_vector_2d c, d1, d2;
  curve_->evaluate(x, &c, &d1, &d2, 1, 2);
  const ZRV2_vector_2d r(c.x - point_.x, c.y - point_.y);
  f = ZRV2_vector_2d::dot(r, d1);
  df = ZRV2_vector_2d::dot(d1, d1) + ZRV2_vector_2d::dot(r, d2);
  speed_ = ZRV2_vector_2d::length(d1);
  return std::isfinite(f) && std::isfinite(df) ? 1 : 0;
}

int ZRV2_para_point_data::is_converged(double f) {
  const double lin = curve_ != nullptr && curve_->context != nullptr ? curve_->context->linear_resolution : 0.0;
  // f is an offset along the tangent times speed_, so this compares a length with the resolution.
  return std::fabs(f) < lin * speed_ ? 1 : 0;
}

int ZRV2_para_point_data::is_acceptable(double f) {
  const double lin = curve_ != nullptr && curve_->context != nullptr ? curve_->context->linear_resolution : 0.0;
  return std::fabs(f) < 10.0 * lin * speed_ ? 1 : 0;
}
