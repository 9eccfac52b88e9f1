#pragma once
// Derivatives of the unit vector u = (E - F) / |E - F| with respect to the coordinates of its end
// point E and start point F, shared by the second-derivative kernels of the star, pattern and
// singular-tangent rows.

#include "foundation/values/vector_2d.h"

// d2 u / dw_i dw_j for w = E - F and i, j in {0, 1}; the zero vector when |w| is below the tolerance.
ZRV2_vector_2d& zrv2_unit_vector_second_derivative(ZRV2_vector_2d& out, int i, int j, const ZRV2_vector_2d& end,
                                                   const ZRV2_vector_2d& start, double tolerance);
// The negative of zrv2_unit_vector_second_derivative.
ZRV2_vector_2d& zrv2_unit_vector_second_derivative_negated(ZRV2_vector_2d& out, int i, int j, const ZRV2_vector_2d& end,
                                                           const ZRV2_vector_2d& start, double tolerance);
// du / dE.x = (e_x - u u.x) / l and du / dE.y = (e_y - u u.y) / l, and their negatives for F; when |w|
// is below the tolerance all four are w itself.
void zrv2_unit_vector_derivatives(const ZRV2_vector_2d& end, const ZRV2_vector_2d& start, ZRV2_vector_2d& d_end_x,
                                  ZRV2_vector_2d& d_end_y, ZRV2_vector_2d& d_start_x, ZRV2_vector_2d& d_start_y,
                                  double tolerance);
