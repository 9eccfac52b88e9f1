#pragma once
// Derivatives of an ellipse point and of its unit tangent with respect to the major and the minor
// radius at a parameter.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;

// 1 with the derivatives written for an ELLIPSE or an OFFSET_ELLIPSE, or a copy of one (the
// unit-tangent ones only when both are asked for; an offset's point moves along its normal too); 0 for
// other kinds and for a null geometry.
int zrv2_ellipse_point_radius_derivatives(ZRV2_geometry* ellipse, double t, ZRV2_vector_2d& point_major,
                                          ZRV2_vector_2d& point_minor, ZRV2_vector_2d* tangent_major,
                                          ZRV2_vector_2d* tangent_minor);

// Second derivatives of the unit tangent T of an ellipse or offset ellipse at t, each output optional
// (null entries skipped), in this order: d2T/da2, d2T/db2, d2T/da db, d2T/da dt, d2T/db dt, and for an
// offset ellipse with distance d: d d2N/da2, d d2N/db2, d d2N/da db, dN/da, dN/db (N = (T.y, -T.x)).
// Zero outputs when the tangent is shorter than the relative tolerance; false for other kinds.
bool zrv2_ellipse_tangent_second_derivatives(ZRV2_geometry* ellipse, double t, ZRV2_vector_2d* out[10]);

// The same derivatives with each output optional, in the order dP/da, dT/da, dP/db, dT/db; false (and
// nothing written) for geometries that are neither ellipses nor offset ellipses nor copies of one.
bool zrv2_ellipse_radius_derivatives(ZRV2_geometry* ellipse, double t, ZRV2_vector_2d* point_major,
                                     ZRV2_vector_2d* tangent_major, ZRV2_vector_2d* point_minor,
                                     ZRV2_vector_2d* tangent_minor);
