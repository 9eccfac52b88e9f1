/*
 * Computes first and second derivatives of a normalised difference vector in closed form.
 * Everything depends only on w = end - start, so the derivatives for the start point are those for
 * the end point with the sign flipped.
 */
#include "numeric/unit_vector_derivatives.h"

#include <cmath>

ZRV2_vector_2d& zrv2_unit_vector_second_derivative(ZRV2_vector_2d& out, int i, int j, const ZRV2_vector_2d& end,
                                                   const ZRV2_vector_2d& start, double tolerance) {
  const double wx = end.x - start.x, wy = end.y - start.y;
  const double l = std::sqrt(wx * wx + wy * wy);
  // The negated test also catches a NaN length, and the zero test covers a tolerance of zero, so
  // the divisions below never see a zero length.
  if (!(l >= tolerance) || l == 0.0) {
    out = ZRV2_vector_2d(0.0, 0.0);
    return out;
  }
  const double l2 = l * l, l3 = l2 * l;
  // Mixed derivatives are symmetric, so (0,1) and (1,0) share the last branch. For w = (3, 4), l =
  // 5, the (0,0) case gives (-0.04608, 0.00256).
  if (i == 0 && j == 0)
    out = ZRV2_vector_2d(3.0 * wx * (wx * wx / l2 - 1.0) / l3, wy * (3.0 * wx * wx / l2 - 1.0) / l3);
  else if (i == 1 && j == 1)
    out = ZRV2_vector_2d(wx * (3.0 * wy * wy / l2 - 1.0) / l3, 3.0 * wy * (wy * wy / l2 - 1.0) / l3);
  else out = ZRV2_vector_2d(wy * (3.0 * wx * wx / l2 - 1.0) / l3, wx * (3.0 * wy * wy / l2 - 1.0) / l3);
  return out;
}

ZRV2_vector_2d& zrv2_unit_vector_second_derivative_negated(ZRV2_vector_2d& out, int i, int j, const ZRV2_vector_2d& end,
                                                           const ZRV2_vector_2d& start, double tolerance) {
  zrv2_unit_vector_second_derivative(out, i, j, end, start, tolerance);
  out = ZRV2_vector_2d(-out.x, -out.y);
  return out;
}

void zrv2_unit_vector_derivatives(const ZRV2_vector_2d& end, const ZRV2_vector_2d& start, ZRV2_vector_2d& d_end_x,
                                  ZRV2_vector_2d& d_end_y, ZRV2_vector_2d& d_start_x, ZRV2_vector_2d& d_start_y,
                                  double tolerance) {
  const double wx = end.x - start.x, wy = end.y - start.y;
  const double l = std::sqrt(wx * wx + wy * wy);
  if (!(l >= tolerance) || l == 0.0) {
    d_end_x = d_end_y = d_start_x = d_start_y = ZRV2_vector_2d(wx, wy);
    return;
  }
  const double ux = wx / l, uy = wy / l;
  // For w = (3, 4) this is (0.128, -0.096), perpendicular to u = (0.6, 0.8).
  d_end_x = ZRV2_vector_2d((1.0 - ux * ux) / l, -uy * ux / l);
  d_end_y = ZRV2_vector_2d(-ux * uy / l, (1.0 - uy * uy) / l);
  d_start_x = ZRV2_vector_2d(-d_end_x.x, -d_end_x.y);
  d_start_y = ZRV2_vector_2d(-d_end_y.x, -d_end_y.y);
}
