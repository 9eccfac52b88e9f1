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

using zrv2_numeric::kHalfPi;
using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;

// Tolerances of a geometry's kit context and solve state (the tolerance accessors' answers without
// them; default-constructed: those of a system without either).
struct Tolerances {
  double linear = zrv2_tolerance::kDefaultLinearResolution;
  double angular = zrv2_tolerance::kDefaultAngularResolution;
  double relative = zrv2_numeric::kRelativeTolerance;
  double size = zrv2_tolerance::kDefaultSizeTolerance;
};

inline Tolerances tolerances_of(const ZRV2_geometry* g) {
  const ZRV2_manager_globals* const context = g != nullptr ? g->context : nullptr;
  Tolerances t;
  t.linear = zrv2_linear_resolution(context);
  t.angular = zrv2_angular_resolution(context);
  t.relative = zrv2_relative_tolerance(context);
  t.size = zrv2_size_tolerance(g != nullptr ? g->solve_state : nullptr);
  return t;
}

// The alignment-update switch of a geometry's solve state (writes allowed without one).
inline int alignment_update_of(const ZRV2_geometry* g) {
  return zrv2_alignment_update(g != nullptr ? g->solve_state : nullptr);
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
inline V times(double k, const V& v) { return zrv2_vec::scaled(k, v); }
using zrv2_vec::midpoint;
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
