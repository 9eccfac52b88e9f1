#pragma once
// Small reads shared by the pattern and mirror placements: tolerances of a geometry's kit context,
// current reference points and unit directions, feet on lines and rotations added to a transform.
// Every read is of the current (transformed) position.

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"

namespace zrv2_placement {

using V = ZRV2_vector_2d;

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kTwoPi = 6.283185307179586;
inline constexpr double kHalfPi = 1.5707963267948966;

// Tolerances of a geometry's kit context and solve state (0 without them; the relative tolerance
// falls back to its fixed value).
struct Tolerances {
  double linear = 0.0;
  double angular = 0.0;
  double relative = ZRV2_manager_globals::kRelativeTolerance;
  double size = 0.0;
};

inline Tolerances tolerances_of(const ZRV2_geometry* g) {
  Tolerances t;
  if (g == nullptr) return t;
  if (g->context != nullptr) {
    t.linear = g->context->linear_resolution;
    t.angular = g->context->angular_resolution;
    t.relative = g->context->relative_tolerance;
  }
  if (g->solve_state != nullptr) t.size = g->solve_state->size_tolerance;
  return t;
}

// The alignment-update switch of a geometry's solve state (writes allowed without one).
inline int alignment_update_of(const ZRV2_geometry* g) {
  return (g != nullptr && g->solve_state != nullptr) ? g->solve_state->alignment_update : 1;
}

inline V ref_point(ZRV2_geometry* g) {
  V p;
  g->reference_point(p, 1);
  return p;
}

inline V unit(const V& v) {
  V u;
  return V::unit(u, v);
}

inline V ref_direction(ZRV2_geometry* g) {
  V d;
  g->reference_direction(d, 1);
  return unit(d);
}

inline V line_point_of(ZRV2_geometry* g) {
  V p;
  g->line_point(p, 1);
  return p;
}

inline V line_direction_of(ZRV2_geometry* g) {
  V d;
  g->line_direction(d, 1);
  return unit(d);
}

using zrv2_vec::minus;
using zrv2_vec::plus;
inline V times(double k, const V& v) { return V(k * v.x, k * v.y); }
inline V midpoint(const V& a, const V& b) { return V(0.5 * (a.x + b.x), 0.5 * (a.y + b.y)); }
// n(d) = (d.y, -d.x).
inline V normal(const V& d) { return V(d.y, -d.x); }

// Foot of p on the line through q with unit direction d.
inline V foot(const V& p, const V& q, const V& d) {
  const double along = V::dot(minus(p, q), d);
  return V(q.x + along * d.x, q.y + along * d.y);
}

// Adds to t the rotation about centre that turns unit direction from onto unit direction to, with
// the tolerances of the geometry g.
inline void turn_onto(ZRV2_transform_2d& t, const V& centre, const V& from, const V& to, const Tolerances& tol) {
  t.rotate_about(centre, V::cross(to, from), V::dot(to, from), tol.linear, tol.angular, tol.relative);
}

// Composes u into t (t := u after t) with the geometry's tolerances.
inline void compose(const ZRV2_transform_2d& u, ZRV2_transform_2d& t, const Tolerances& tol) {
  u.compose_into(t, tol.angular, tol.relative);
}

// Image of p under the anticlockwise rotation by theta about z.
inline V rotate_point(const V& p, const V& z, double theta) {
  const double c = std::cos(theta);
  const double s = std::sin(theta);
  const V d = minus(p, z);
  return V(z.x + c * d.x - s * d.y, z.y + s * d.x + c * d.y);
}

}  // namespace zrv2_placement

namespace zrv2_placement {

// The curve point of g at parameter t in its current position. A work copy reads its target's own
// curve and applies its own current transform, so copies of every curve kind sample correctly.
inline V curve_point(ZRV2_geometry* g, double t) {
  V p;
  ZRV2_geometry* const u = g->underlying_geometry();
  if (u != nullptr && u != g) {
    u->evaluate(t, &p, nullptr, nullptr, 0, 2);
    if (g->phase() != 0) g->transform_point(p);
  } else {
    g->evaluate(t, &p, nullptr, nullptr, 1, 2);
  }
  return p;
}

// The parameter limits (upper, lower) of g or of the target of a work copy.
inline void curve_limits(ZRV2_geometry* g, double& upper, double& lower) {
  ZRV2_geometry* const u = g->underlying_geometry();
  (u != nullptr ? u : g)->limits(upper, lower);
}

}  // namespace zrv2_placement
