#include "geometry/queries/curve_help_parameters.h"

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_status.h"
#include "geometry/objects/geometry.h"

ZRV2_check_para::ZRV2_check_para(double x, ZRV2_geometry* curve, ZRV2_bound_status* status)
    : x_(x), t_(curve != nullptr ? curve->parameter_tolerance() : 0.0), status_(status) {}

void ZRV2_check_para::apply(ZRV2_bound& bound) {
  if (status_ == nullptr) return;
  if (bound.value_below() - t_ < x_ && bound.value_above() + t_ > x_) {
    status_->set_bound1(&bound);
    status_->set_parameters(x_, status_->second_parameter());
  }
}

void ZRV2_check_para::visit_function_bound(ZRV2_bound& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_curve_limit(ZRV2_curve_bound& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_parametric_limit(ZRV2_parametric_limit& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_periodic_limit(ZRV2_periodic_limit& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_discontinuity(ZRV2_discontinuity& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_corner_discontinuity(ZRV2_discontinuity& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_ellipse_limit(ZRV2_ellipse_limit& bound, double, double) { apply(bound); }
