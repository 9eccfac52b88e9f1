#pragma once
// Rigid one-record placements against curves that need more than the plain curve point: the curve
// site of a constraint (its help parameter, and the corner it may sit on), and the test that two
// curves trace the same points.

#include "foundation/values/vector_2d.h"

class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_discontinuity;
class ZRV2_transform_2d;

// Where a constraint meets a curve. With the side state unset the parameter is the checked help
// parameter found with a corner record, so that a help point lying on a corner reports it; otherwise
// the parameter stored for the current phase. At a corner the point is the corner point and the
// mean tangent the normalised sum of the one-sided unit tangents.
struct ZRV2_curve_site {
  double t = 0.0;
  ZRV2_vector_2d point;                  // curve point (the corner point at a corner)
  ZRV2_vector_2d derivative;             // first derivative at t on the help point's side
  ZRV2_discontinuity* corner = nullptr;  // not owned; null away from corners
  ZRV2_vector_2d mean_tangent;           // unit, at a corner only

  // Fills the site; `flag` is the corner record's flag. 1 found, 0 when no parameter can be had.
  int locate(ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other, int flag);
  // Fills the site at a parameter that is already given (on the side of the help point in `data`).
  void at_parameter(ZRV2_geometry* curve, ZRV2_dimension_data* data, double parameter);
  // The unit one-sided tangent of side k (0 below the corner, 1 above); zero away from a corner.
  ZRV2_vector_2d side_tangent(ZRV2_geometry* curve, int k) const;
};

// 1 when the two curves give points within the linear resolution of `a` at the four parameters that
// divide a's limit range into thirds (both limits included); 0 otherwise (also without limits).
int zrv2_curves_coincide(ZRV2_geometry* a, ZRV2_geometry* b);

// Line `line` turned onto the tangent of `curve` at the given parameter and moved onto the curve point
// there (alignment from `data`); the parameter is written back. 2 placed, 0 when the curve has no
// direction there.
int zrv2_line_onto_tangent_at(ZRV2_geometry* line, ZRV2_geometry* curve, ZRV2_dimension_data* data, double parameter,
                              ZRV2_transform_2d& out);
