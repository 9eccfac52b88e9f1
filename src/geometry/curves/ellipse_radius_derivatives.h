#pragma once
// Derivatives of an ellipse point and of its unit tangent with respect to the major and the minor
// radius at a parameter.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// 1 with the derivatives written for an ELLIPSE (the unit-tangent ones only when both are asked
// for); 0 for other kinds and for a null geometry.
int zrv2_ellipse_point_radius_derivatives(ZRV2_geometry* ellipse, double t, ZRV2_vector_2d& point_major,
                                          ZRV2_vector_2d& point_minor, ZRV2_vector_2d* tangent_major,
                                          ZRV2_vector_2d* tangent_minor);
