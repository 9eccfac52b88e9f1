#pragma once
// Shared steps of the curve placement resolvers: signs from half spaces, start parameters from help
// points, one-variable solves in the context's mode, curve evaluation on a corner side, and the write
// of a solved parameter into a constraint's help point.

#include "foundation/values/vector_2d.h"
#include "geometry/curves/curve_sides.h"

class ZRV2_geometry;
class ZRV2_dimension_data;
class ZRV2_SI_newtraph_1D;
class ZRV2_newtraph_1D;

namespace zrv2_curve_placement {

// Half-space attribute (0 none or no data, 1 LEFT, 2 RIGHT).
int half_space(const ZRV2_dimension_data* data);
// Side state of the data's help point on the curve (2 unset, also without data).
int side_state(ZRV2_dimension_data* data, ZRV2_geometry* curve);
// The explicit-alignment flag (0x40) and the aligned flag (0x10; set without data).
bool explicit_alignment(const ZRV2_dimension_data* data);
bool aligned(const ZRV2_dimension_data* data);

// The checked help parameter of the data on the curve (against other); 1 when found.
int checked_start(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other);
// The second estimate (stored parameter or search against other); 1 when found.
int second_start(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other);
// The parameter stored in the data's help point on the curve; 1 when there is one.
int stored_parameter(double& t, ZRV2_geometry* curve, ZRV2_dimension_data* data);

// Solves the problem on the engine from x in `mode` (the context's option may force the both-sides
// search). 1 and the root on success.
int solve_1d(ZRV2_newtraph_1D& engine, ZRV2_geometry* curve, double& root, double x, int mode);

// Curve point and first derivative at t on the given side of a corner.
void evaluate(ZRV2_geometry* curve, double t, int side, ZRV2_vector_2d& c, ZRV2_vector_2d& d1);
// Offset point C + d perp(unit(C')) at t; false when |C'| < eps.
bool offset_point(ZRV2_geometry* curve, double t, int side, double d, ZRV2_vector_2d& out);

// Writes t as the data's help parameter on the curve (nothing without data).
void write_parameter(ZRV2_dimension_data* data, ZRV2_geometry* curve, double t);

}  // namespace zrv2_curve_placement

// Side and chirality helpers of the enquiries on curves.
// 4 when the directions from the centre to p1 and to p2 are collinear within tol, 2 when p2 lies
// counter-clockwise of p1 (cross product at least tol), else 1.
int zrv2_three_point_chirality(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& centre,
                               double tol);
// zrv2_offset_runs_reversed is declared with the curve side routines (geometry/curves/curve_sides.h).
// 0 when both curves are bounded alike and their limits agree within the first curve's parameter
// tolerance, else -1.
int zrv2_same_parameter_range(ZRV2_geometry* first, ZRV2_geometry* second);
