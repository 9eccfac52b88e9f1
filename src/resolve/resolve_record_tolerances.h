#pragma once
// Tolerances, small vector helpers and position reads of the closed-form resolvers, read from the kit context and
// solve state of the moved geometry (zero without them).

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"

namespace zrv2_resolve {

struct tolerances {
  double linear = 0.0;
  double angular = 0.0;
  double relative = ZRV2_manager_globals::kRelativeTolerance;
  double size = 0.0;        // size tolerance of the solve state
  double model_size = 0.0;  // linear / angular resolution
};

inline tolerances tolerances_of(const ZRV2_geometry* g) {
  tolerances t;
  if (g == nullptr) return t;
  if (g->context != nullptr) {
    t.linear = g->context->linear_resolution;
    t.angular = g->context->angular_resolution;
    t.relative = g->context->relative_tolerance;
    if (t.angular > 0.0) t.model_size = t.linear / t.angular;
  }
  if (g->solve_state != nullptr) t.size = g->solve_state->size_tolerance;
  return t;
}

inline ZRV2_vector_2d difference(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) {
  return ZRV2_vector_2d(a.x - b.x, a.y - b.y);
}

// n(d) = (d.y, -d.x): the clockwise quarter turn.
inline ZRV2_vector_2d normal_of(const ZRV2_vector_2d& d) { return ZRV2_vector_2d(d.y, -d.x); }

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
