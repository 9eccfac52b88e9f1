#pragma once
// Candidate pairs of help points between two geometries: where a distance between them would be
// measured, where they could touch, where they cross, or where both reach their extremes in a
// direction. The three dispatchers and the closed-form methods are ZRV2_geometry operations (see
// geometry.h); this header gives the shared helpers.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// The ordering key of a geometry in a dispatcher: its kind, an ellipse with an end extension counting
// as a parametric curve, a fixed-radius circle as a circle.
int zrv2_help_pair_key(ZRV2_geometry* geometry);

// The ellipse point at parameter theta: E + a cos(theta) u + b sin(theta) n, n = u turned by +90 degrees.
ZRV2_vector_2d& zrv2_ellipse_point_of(ZRV2_vector_2d& out, ZRV2_geometry* ellipse, double theta);
