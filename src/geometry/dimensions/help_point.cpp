#include "geometry/dimensions/help_point.h"

#include <algorithm>
#include <cmath>

#include "geometry/objects/geometry.h"
#include "resolve/wrap_into_range.h"
#include "zrv/zrv_enums.h"

namespace {
constexpr double kRelativeTolerance = 2.220446049250313e-15;
constexpr double kTwoPi = 6.283185307179586;
}  // namespace

ZRV2_vector_2d& ZRV2_help_parameter::position(ZRV2_vector_2d& out, ZRV2_solve_state*, int apply) const {
  out = ZRV2_vector_2d();
  if (curve_ == nullptr) return out;
  if (curve_->kind() == ELLIPSE) {
    // PROVISIONAL: ellipse evaluation belongs to the curves; the ellipse point is written out here.
    ZRV2_vector_2d e, u;
    curve_->ellipse_center(e, apply);
    curve_->ellipse_direction(u, apply);
    const double a = curve_->ellipse_major_radius(apply);
    const double b = curve_->ellipse_minor_radius(apply);
    const double c = std::cos(stored_);
    const double s = std::sin(stored_);
    out = ZRV2_vector_2d(e.x + a * c * u.x - b * s * u.y, e.y + a * c * u.y + b * s * u.x);
    return out;
  }
  if (curve_->parameter_piece(stored_) == 0) curve_->evaluate(stored_, &out, nullptr, nullptr, apply, 2);
  return out;
}

void ZRV2_help_parameter::set_position(const ZRV2_vector_2d& position, ZRV2_solve_state*) {
  if (curve_ == nullptr || curve_->kind() != ELLIPSE) return;  // PROVISIONAL: offset ellipses need the curves
  ZRV2_vector_2d e, u;
  curve_->ellipse_center(e, 1);
  curve_->ellipse_direction(u, 1);
  const double a = curve_->ellipse_major_radius(1);
  const double b = curve_->ellipse_minor_radius(1);
  const ZRV2_vector_2d v(position.x - e.x, position.y - e.y);
  if (!(a > 0.0) || !(b > 0.0)) return;
  double angle = std::atan2((-u.y * v.x + u.x * v.y) / b, (u.x * v.x + u.y * v.y) / a);
  if (angle < 0.0) angle += kTwoPi;
  stored_ = angle;
}

double ZRV2_help_parameter::map_parameter_into_limits(double t) const {
  if (curve_ == nullptr) return t;
  double upper = 0.0;
  double lower = 0.0;
  if (curve_->limits(upper, lower)) return std::clamp(t, std::min(lower, upper), std::max(lower, upper));
  if (!(upper > lower)) return t;
  return zrv2_wrap_into_range(t, kRelativeTolerance, upper, lower);
}

ZRV2_help_point* ZRV2_geometry::create_help_point_impl(int /*request*/) {
  switch (kind()) {
    case POINT:
    case LINE:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
    case LINEAR_PATTERN:
    case CIRCULAR_PATTERN:
    case PATT2D:
      return new ZRV2_help_vector();
    case ELLIPSE:
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE:
      return new ZRV2_help_parameter(this);
    default:
      return nullptr;
  }
}
