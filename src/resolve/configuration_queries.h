#pragma once
// Value-returning geometry reads and small vector arithmetic shared by the sized-circle placements
// and the configuration tests. Every position is read in the current solve phase (transformed).
// Tolerances come from the geometry's context record; a geometry without one reads 0.

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace zrv2_config {

using V = ZRV2_vector_2d;

inline V sub(const V& a, const V& b) { return zrv2_vec::minus(a, b); }
inline V add(const V& a, const V& b) { return zrv2_vec::plus(a, b); }
inline V mul(const V& v, double k) { return zrv2_vec::scaled(v, k); }
inline V mid(const V& a, const V& b) { return zrv2_vec::midpoint(a, b); }
using zrv2_vec::cross;
using zrv2_vec::dot;
inline double len(const V& v) { return V::length(v); }
inline double dist(const V& a, const V& b) { return V::distance(a, b); }
// (1, 0) for the zero vector.
inline V unit(const V& v) {
  V out;
  return V::unit(out, v);
}
// The clockwise quarter turn (v.y, -v.x).
using zrv2_vec::perp;

inline double lin_of(const ZRV2_geometry* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
inline double ang_of(const ZRV2_geometry* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }
inline double eps_of(const ZRV2_geometry* g) { return zrv2_relative_tolerance(g != nullptr ? g->context : nullptr); }

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_ellipse_kind;
// PARAMETRIC, SPLINE, CONIC, OFFSET_PARAMETRIC.
inline bool is_free_curve(int kind) { return zrv2_kinds::is_free_form_kind(kind); }
using zrv2_kinds::kind_or_none;

inline V ref(ZRV2_geometry* g) {
  V out;
  g->reference_point(out, 1);
  return out;
}
inline V ref_dir(ZRV2_geometry* g) {
  V out;
  g->reference_direction(out, 1);
  return out;
}
inline V centre(ZRV2_geometry* g) {
  V out;
  g->circle_center(out, 1);
  return out;
}
inline double radius(ZRV2_geometry* g) { return g->circle_radius(1); }
inline V line_pt(ZRV2_geometry* g) {
  V out;
  g->line_point(out, 1);
  return out;
}
inline V line_dir(ZRV2_geometry* g) {
  V out;
  g->line_direction(out, 1);
  return out;
}
inline V pos(ZRV2_geometry* g) {
  V out;
  g->point_position(out, 1);
  return out;
}
// Side value of x against the line through q with direction d: (x - q) x d.
inline double side(const V& x, const V& q, const V& d) { return cross(sub(x, q), d); }

}  // namespace zrv2_config
