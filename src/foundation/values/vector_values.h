#pragma once
// Value forms of the small vector sums that placement and measuring code writes inline: each answers
// a new vector (or a number) instead of filling an out argument as the ZRV2_vector_2d statics do,
// with the same arithmetic. Call sites that used a local copy keep their spelling with
// `using zrv2_vec::minus;`.

#include <cmath>

#include "foundation/values/vector_2d.h"

namespace zrv2_vec {

// a - b.
constexpr ZRV2_vector_2d minus(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) {
  return ZRV2_vector_2d(a.x - b.x, a.y - b.y);
}
// a + b.
constexpr ZRV2_vector_2d plus(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) {
  return ZRV2_vector_2d(a.x + b.x, a.y + b.y);
}
// v * k.
constexpr ZRV2_vector_2d scaled(const ZRV2_vector_2d& v, double k) { return ZRV2_vector_2d(v.x * k, v.y * k); }
// k * v, the same product written with the factor first.
constexpr ZRV2_vector_2d scaled(double k, const ZRV2_vector_2d& v) { return ZRV2_vector_2d(k * v.x, k * v.y); }
constexpr double dot(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) { return a.x * b.x + a.y * b.y; }
// The z component of a x b: positive when b lies anticlockwise of a.
constexpr double cross(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) { return a.x * b.y - a.y * b.x; }
// (a + b) / 2.
constexpr ZRV2_vector_2d midpoint(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) {
  return ZRV2_vector_2d(0.5 * (a.x + b.x), 0.5 * (a.y + b.y));
}
// v turned a quarter clockwise: (y, -x).
constexpr ZRV2_vector_2d perp(const ZRV2_vector_2d& v) { return ZRV2_vector_2d(v.y, -v.x); }
// v turned a quarter anticlockwise: (-y, x).
constexpr ZRV2_vector_2d left_perp(const ZRV2_vector_2d& v) { return ZRV2_vector_2d(-v.y, v.x); }
// |v| by std::hypot (ZRV2_vector_2d::length answers it by zrv2_hypot).
inline double length(const ZRV2_vector_2d& v) { return std::hypot(v.x, v.y); }
// The distance between a and b, |a - b| by std::hypot.
inline double distance(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace zrv2_vec
