#pragma once
// Tolerances, small vector helpers and position reads of the closed-form resolvers, read from the kit context and
// solve state of the moved geometry (the tolerance accessors' answers without them).

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"

namespace zrv2_resolve {

// Default-constructed: the answers of a system without a context record or solve state.
struct tolerances {
  double linear = zrv2_tolerance::kDefaultLinearResolution;
  double angular = zrv2_tolerance::kDefaultAngularResolution;
  double relative = zrv2_numeric::kRelativeTolerance;
  double size = zrv2_tolerance::kDefaultSizeTolerance;  // size tolerance of the solve state
  double model_size = zrv2_tolerance::kDefaultSize;     // linear / angular resolution
};

inline tolerances tolerances_of(const ZRV2_geometry* g) {
  const ZRV2_manager_globals* const context = g != nullptr ? g->context : nullptr;
  tolerances t;
  t.linear = zrv2_linear_resolution(context);
  t.angular = zrv2_angular_resolution(context);
  t.relative = zrv2_relative_tolerance(context);
  t.model_size = zrv2_model_size(context);
  t.size = zrv2_size_tolerance(g != nullptr ? g->solve_state : nullptr);
  return t;
}

inline ZRV2_vector_2d difference(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) {
  return ZRV2_vector_2d(a.x - b.x, a.y - b.y);
}

// n(d) = (d.y, -d.x): the clockwise quarter turn.
inline ZRV2_vector_2d normal_of(const ZRV2_vector_2d& d) { return zrv2_vec::perp(d); }

inline ZRV2_vector_2d unit_of(const ZRV2_vector_2d& v) {
  ZRV2_vector_2d u;
  return ZRV2_vector_2d::unit(u, v);
}

// Positions and directions of a geometry in the current solve phase.
inline ZRV2_vector_2d reference_point_of(ZRV2_geometry* g) {
  ZRV2_vector_2d p;
  g->reference_point(p, 1);
  return p;
}

inline ZRV2_vector_2d unit_reference_direction_of(ZRV2_geometry* g) {
  ZRV2_vector_2d d;
  g->reference_direction(d, 1);
  return unit_of(d);
}

inline ZRV2_vector_2d line_point_of(ZRV2_geometry* g) {
  ZRV2_vector_2d p;
  g->line_point(p, 1);
  return p;
}

inline ZRV2_vector_2d line_direction_of(ZRV2_geometry* g) {
  ZRV2_vector_2d d;
  g->line_direction(d, 1);
  return unit_of(d);
}

}  // namespace zrv2_resolve
