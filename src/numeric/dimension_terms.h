#pragma once
// Vector helpers and geometry reads shared by the dimension residual and derivative kernels.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"

class ZRV2_geometry;
class ZRV2_dimension_data;

namespace dimension_terms {

using V = ZRV2_vector_2d;

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;
using zrv2_vec::perp;  // clockwise normal
using zrv2_vec::scaled;
inline double length(const V& v) { return std::sqrt(v.x * v.x + v.y * v.y); }

// The kit's relative tolerance of the geometry (machine epsilon x 10 without a kit).
double relative_tolerance(ZRV2_geometry* g);
V reference_point(ZRV2_geometry* g);
V reference_direction(ZRV2_geometry* g);
// Radius of a CIRCLE or FIXED_RADIUS_CIRCLE; 0 for other kinds.
double radius_of(ZRV2_geometry* g);
// v / |v|, or v itself when |v| is not above the tolerance.
V unit_or_same(const V& v, double tolerance);
// -1 for a RIGHT (LEFT) half space, else +1.
double right_sign(int half_space);
double left_sign(int half_space);

// A curve evaluated at the dimension's help parameter.
struct curve_at {
  double t = 0.0;
  V x, d1, tangent, normal;  // point, first derivative, unit tangent, clockwise unit normal
  bool on_bound = false;     // the help point sits on a bound of the curve
};
struct curve_pair {
  curve_at c1, c2;
  bool on_bound_1 = false, on_bound_2 = false;
};

// The curve at the data's help parameter against `other` (kept within the curve's limits).
curve_at curve_point_for(ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other);
// Evaluates point, derivative, tangent and normal at c.t.
void fill_curve_point(ZRV2_geometry* curve, curve_at& c);
// The help parameters between two curves and their points.
curve_pair curve_pair_for(ZRV2_geometry* first, ZRV2_geometry* second, ZRV2_dimension_data* data);
// The angle from the first reference direction to the second in [0, 2 pi).
double angle_between_references(ZRV2_geometry* first, ZRV2_geometry* second);
// Two different offset curves of one base curve, an OFFSET_PARAMETRIC among them.
bool offsets_of_one_base(ZRV2_geometry* first, ZRV2_geometry* second);

}  // namespace dimension_terms
