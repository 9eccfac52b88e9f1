#pragma once
// Small vector helpers and the tolerances that the curve problems and measurements read from a
// geometry's links: the solve tolerance (the solve state's size tolerance), the linear and angular
// resolution of the kit context and the relative tolerance. Missing links read as the tolerance
// accessors answer them (eps keeps its fixed value).

#include <cmath>

#include "foundation/values/numeric_constants.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"

class ZRV2_geometry;
class ZRV2_manager_globals;

namespace zrv2_curves {

using V = ZRV2_vector_2d;

inline constexpr double kEps = zrv2_numeric::kRelativeTolerance;
using zrv2_numeric::kHalfPi;
using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;

inline V add(const V& a, const V& b) { return zrv2_vec::plus(a, b); }
inline V sub(const V& a, const V& b) { return zrv2_vec::minus(a, b); }
inline V mul(double k, const V& v) { return zrv2_vec::scaled(k, v); }
using zrv2_vec::cross;
using zrv2_vec::dot;
inline double norm(const V& v) { return zrv2_vec::length(v); }
// (v.y, -v.x): the clockwise perpendicular.
using zrv2_vec::perp;
// v / |v|, or v itself when shorter than the relative tolerance.
inline V unit(const V& v) {
  const double n = norm(v);
  return n > kEps ? V(v.x / n, v.y / n) : v;
}

struct Tolerances {
  double tol;  // solve tolerance
  double lin;  // linear resolution
  double ang;  // angular resolution
  double eps = kEps;
};
Tolerances tolerances_of(const ZRV2_geometry* g);

// Whether the context asks for the both-sides search of one-parameter solves.
int both_sides_forced(const ZRV2_manager_globals* context);

// The solve state's length scale, which multiplies the angle-type curve terms of equation rows.
double solve_length_scale(const ZRV2_geometry* g);
// The solve state's ellipse-tangency selector: nonzero tries fewer start angles in the ellipse-circle
// placement.
int ellipse_tangency_selector(const ZRV2_geometry* g);

}  // namespace zrv2_curves
