#pragma once
// Small helpers shared by the star, pattern and midpoint-star rows: plain 2-D vector arithmetic,
// the tolerances of a geometry's kit context and solve state, and the derivative-context plumbing
// of a row whose geometries may lack a subdiagram record.

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "numeric/derivative_context.h"
#include "numeric/subdiagram.h"

namespace zrv2_star_math {

using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;
constexpr double kEps = zrv2_numeric::kRelativeTolerance;

struct V {
  double x = 0.0;
  double y = 0.0;
  constexpr V() = default;
  constexpr V(double x_, double y_) : x(x_), y(y_) {}
  V(const ZRV2_vector_2d& v) : x(v.x), y(v.y) {}  // NOLINT: implicit by design
};
inline V operator+(V a, V b) { return {a.x + b.x, a.y + b.y}; }
inline V operator-(V a, V b) { return {a.x - b.x, a.y - b.y}; }
inline V operator-(V a) { return {-a.x, -a.y}; }
inline V operator*(double k, V a) { return {k * a.x, k * a.y}; }
inline V operator/(V a, double k) { return {a.x / k, a.y / k}; }
inline double dot(V a, V b) { return a.x * b.x + a.y * b.y; }
inline double cross(V a, V b) { return a.x * b.y - a.y * b.x; }
// The clockwise quarter turn.
inline V perp(V a) { return {a.y, -a.x}; }
// The anticlockwise quarter turn: the derivative of a vector turned anticlockwise.
inline V ccw(V a) { return {-a.y, a.x}; }
inline double norm(V a) { return std::hypot(a.x, a.y); }
// (1, 0) for the zero vector.
inline V unit(V a) {
  const double n = norm(a);
  return n > 0.0 ? a / n : V(1.0, 0.0);
}
inline V axis_unit(int j) { return j == 0 ? V(1.0, 0.0) : V(0.0, 1.0); }
inline double sgn(double t) { return t > 0.0 ? 1.0 : (t < 0.0 ? -1.0 : 0.0); }

inline V reference_point(ZRV2_geometry* g) {
  ZRV2_vector_2d p;
  if (g != nullptr) g->reference_point(p, 1);
  return p;
}
inline V reference_direction(ZRV2_geometry* g) {
  ZRV2_vector_2d p;
  if (g != nullptr) g->reference_direction(p, 1);
  return p;
}
inline V line_point(ZRV2_geometry* g) {
  ZRV2_vector_2d p;
  if (g != nullptr) g->line_point(p, 1);
  return p;
}
inline V line_direction(ZRV2_geometry* g) {
  ZRV2_vector_2d p;
  if (g != nullptr) g->line_direction(p, 1);
  return p;
}
using zrv2_kinds::kind_or_none;

// The solve's rotation scale (the angle scale of the geometry's solve state), 1 without one.
inline double rotation_scale_of(ZRV2_geometry* g) { return zrv2_angle_scale(g != nullptr ? g->solve_state : nullptr); }
// The solve state's size tolerance (the default system's without one).
inline double size_tolerance_of(ZRV2_geometry* g) {
  return zrv2_size_tolerance(g != nullptr ? g->solve_state : nullptr);
}
inline double linear_resolution_of(ZRV2_geometry* g) {
  return zrv2_linear_resolution(g != nullptr ? g->context : nullptr);
}
inline double angular_resolution_of(ZRV2_geometry* g) {
  return zrv2_angular_resolution(g != nullptr ? g->context : nullptr);
}
// Resets the context (when given) with the resolutions of the geometry's kit context.
inline void reset_with(ZRV2_geometry* g, ZRV2_derivative_context* c) {
  if (c != nullptr) c->reset(linear_resolution_of(g), angular_resolution_of(g));
}
inline double rs_of(const ZRV2_derivative_context* c) {
  return c != nullptr && c->length_scale != 0.0 ? c->length_scale : 1.0;
}
inline V ref_of(const ZRV2_derivative_context* c) { return c != nullptr ? V(c->centre) : V(); }
inline void set_entry(ZRV2_derivative_context* c, int i, double v) {
  if (c != nullptr && i >= 0 && i < kDerivativeContextFreedoms) c->derivatives[i] = v;
}
inline void add_entry(ZRV2_derivative_context* c, int i, double v) {
  if (c != nullptr && i >= 0 && i < kDerivativeContextFreedoms) c->derivatives[i] += v;
}
// A written rotation or step-angle entry lifts that freedom's step limit to a full turn.
inline void full_turn_limit(ZRV2_derivative_context* c, int i) {
  if (c != nullptr && i >= 0 && i < kDerivativeContextFreedoms) c->step_limits[i] = kTwoPi * rs_of(c);
}
inline void set_centre_only(ZRV2_derivative_context* c) {
  if (c != nullptr) c->centre_only = 1;
}
inline double sense_sign(const ZRV2_derivative_context* c) {
  return c != nullptr && c->line_sense_reversed != 0 ? -1.0 : 1.0;
}
inline void scale_all(ZRV2_derivative_context* c, double k) {
  if (c == nullptr) return;
  for (double& d : c->derivatives) d *= k;
}

}  // namespace zrv2_star_math
