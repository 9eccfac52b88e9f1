#include "resolve/curve_placement_support.h"

#include <cmath>

#include "foundation/newton/newtraph_1d.h"
#include "geometry/curves/curve_math.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"

namespace zrv2_curve_placement {

using zrv2_curves::V;

int half_space(const ZRV2_dimension_data* data) { return data != nullptr ? data->alignment_attribute(2) : 0; }

int side_state(ZRV2_dimension_data* data, ZRV2_geometry* curve) {
  return data != nullptr ? zrv2_dimension_side_state(data, curve) : 2;
}

bool explicit_alignment(const ZRV2_dimension_data* data) { return data != nullptr && (data->flags() & 0x40u) != 0; }
bool aligned(const ZRV2_dimension_data* data) { return data == nullptr || (data->flags() & 0x10u) != 0; }

int checked_start(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other) {
  if (curve == nullptr || data == nullptr) return 0;
  double x = 0.0;
  if (zrv2_checked_help_parameter(x, curve, data, other) == 0 || !std::isfinite(x)) return 0;
  t = x;
  return 1;
}

int second_start(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other) {
  if (curve == nullptr || data == nullptr) return 0;
  double x = 0.0;
  if (zrv2_help_parameter_of(x, curve, data, other) == 0 || !std::isfinite(x)) return 0;
  t = x;
  return 1;
}

int stored_parameter(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data) {
  if (curve == nullptr || data == nullptr || data->has_help_point_on(curve) == 0) return 0;
  double x = 0.0;
  if (data->help_parameter_on(curve, &x) == 0 || !std::isfinite(x)) return 0;
  t = x;
  return 1;
}

int solve_1d(ZRV2_newtraph_1D& engine, ZRV2_geometry* curve, double& root, double x, int mode) {
  ZRV2_manager_globals* context = curve != nullptr ? curve->context : nullptr;
  double r = x;
  if (engine.solve(r, x, zrv2_curves::both_sides_forced(context), context, mode) == 0) return 0;
  if (!std::isfinite(r)) return 0;
  root = r;
  return 1;
}

void evaluate(ZRV2_geometry* curve, double t, int side, V& c, V& d1) {
  curve->evaluate(t, &c, &d1, nullptr, 1, side);
}

bool offset_point(ZRV2_geometry* curve, double t, int side, double d, V& out) {
  V c, d1;
  evaluate(curve, t, side, c, d1);
  const double s = zrv2_curves::norm(d1);
  if (!(s >= zrv2_curves::kEps)) return false;
  out = zrv2_curves::add(c, zrv2_curves::mul(d / s, zrv2_curves::perp(d1)));
  return true;
}

void write_parameter(ZRV2_dimension_data* data, ZRV2_geometry* curve, double t) {
  if (data != nullptr && curve != nullptr) data->set_help_parameter_on(curve, t);
}

}  // namespace zrv2_curve_placement
