#include "numeric/derivative_context.h"

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/geometry_node.h"

namespace {
constexpr double kEighthTurn = 0.39269908169872414;  // pi / 8
constexpr double kDefaultRelativeTolerance = 2.220446049250313e-15;
}  // namespace

ZRV2_derivative_context::ZRV2_derivative_context(ZRV2_geometry* geometry_, double linear_resolution,
                                                 double angular_resolution)
    : geometry(geometry_) {
  if (geometry != nullptr && geometry->kind() == kGKindScalableSet) {
    if (geometry->solve_state != nullptr) {
      ZRV2_scoped_phase phase(1, geometry->solve_state, 1);
      set_scale_factor = zrv2_current_scale_factor(geometry);
    } else {
      set_scale_factor = zrv2_current_scale_factor(geometry);
    }
  }
  reset(linear_resolution, angular_resolution);
}

void ZRV2_derivative_context::reset(double linear_resolution, double angular_resolution) {
  const double ratio = angular_resolution != 0.0 ? linear_resolution / angular_resolution : linear_resolution;
  for (int i = 0; i < kDerivativeContextFreedoms; ++i) {
    derivatives[i] = 0.0;
    step_limits[i] = ratio;
  }
  const int kind = zrv2_context_geometry_kind(this);
  const int r = zrv2_rotation_freedom_index(kind);
  if (r >= 0) step_limits[r] = length_scale * kEighthTurn;
  if (kind == kGKindScalableSet) step_limits[3] = length_scale * kEighthTurn;
  if (kind == kGKindUniScalableSet) {
    double s = zrv2_current_scale_factor(geometry);
    if (s < 1.0) {
      const double eps = geometry->context != nullptr ? geometry->context->relative_tolerance : kDefaultRelativeTolerance;
      if (s < eps) s = eps;
      step_limits[3] = ratio / s;
    }
  }
  parameter_derivative = 0.0;
  parameter_step_limit = ratio;
  centre_only = 0;
}

int zrv2_context_geometry_kind(const ZRV2_derivative_context* context) {
  if (context == nullptr || context->geometry == nullptr) return kGKindNotGeometry;
  return context->geometry->kind();
}

int zrv2_rotation_freedom_index(int kind) {
  switch (kind) {
    case kGKindLine:
    case kGKindLinearPattern:
      return 1;
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      return 2;
    default:
      return -1;
  }
}
