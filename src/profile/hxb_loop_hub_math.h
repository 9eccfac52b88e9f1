#pragma once
// Small plane-vector steps shared by the loop hub's sources.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"

namespace zrv2_hub {

using V = ZRV2_vector_2d;

// Accuracy of the loop hub's curve integrals (lengths, areas, length rates) when the caller sets none.
inline constexpr double kIntegralTolerance = 1e-12;

inline V add(const V& a, const V& b) { return zrv2_vec::plus(a, b); }
inline V sub(const V& a, const V& b) { return zrv2_vec::minus(a, b); }
inline V mul(const V& a, double k) { return zrv2_vec::scaled(a, k); }
using zrv2_vec::cross;
using zrv2_vec::dot;
inline double len(const V& a) { return zrv2_vec::length(a); }
inline double dist(const V& a, const V& b) { return zrv2_vec::distance(a, b); }
inline V mid(const V& a, const V& b) { return zrv2_vec::midpoint(a, b); }
// The unit vector of v; (0, 0) for a zero vector.
inline V unit(const V& v) {
  const double l = len(v);
  return l > 0.0 ? V(v.x / l, v.y / l) : V(0.0, 0.0);
}
// (u.y, -u.x): the clockwise perpendicular.
using zrv2_vec::perp;
// The foot of p on the line through q with unit direction u.
inline V foot(const V& p, const V& q, const V& u) { return add(q, mul(u, dot(sub(p, q), u))); }

}  // namespace zrv2_hub
