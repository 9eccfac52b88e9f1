// The quantity an equal-derivative member measures on a curve at a parameter.
#pragma once

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// The unit first derivative (DERIV1_DIR), the signed curvature as (curvature, 0) (CURVATURE), or the
// first or second derivative (DERIVATIVE1, DERIVATIVE2) of `curve` at t. False for any other kind,
// so that such pairs are left to the solver.
bool zrv2_equal_derivative_quantity(ZRV2_geometry* curve, int kind, double t, ZRV2_vector_2d& out);
