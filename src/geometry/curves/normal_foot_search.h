#pragma once
// The feet of the normals that a curve drops through a point, found over the curve's whole parameter
// range. A local projection follows the distance downhill from a start parameter and fails when the
// distance only grows towards an end; this search finds the other feet (local extremes of the distance
// inside the range, or an end where the radius happens to be normal) without a start. It reads only
// the curve's limits and evaluation, allocates nothing and runs a fixed budget of evaluations.

#include "foundation/values/vector_2d.h"

class ZRV2_bound_status;
class ZRV2_geometry;

// The parameter of the normal foot from Q nearest to Q: a parameter t in the curve's limits where
// (P(t) - Q) . P'(t) changes sign between samples (or vanishes at a sample), refined by bisection.
// Among feet at equal distance the one whose parameter is nearer `start` wins. False (t untouched)
// when the curve has no finite limits, Q is not finite, or no normal through Q meets the curve.
bool zrv2_nearest_normal_foot(ZRV2_geometry* curve, const ZRV2_vector_2d& q, double start, double* t);

// The foot of the perpendicular from Q: first the local projection from `start`
// (zrv2_project_point_to_curve, with the record), and when that finds none, the projection again from
// the nearest normal foot of the whole curve. Success and failure answer as the projection does (the
// record holds the status of the last projection run).
bool zrv2_normal_foot_from(const ZRV2_vector_2d& q, double start, ZRV2_geometry* curve, ZRV2_vector_2d* foot,
                           double* parameter, ZRV2_bound_status* status);
