#pragma once
// Readings shared by the under-defined freedom code: a geometry's position in the solved state
// (solve phase 0) and in the comparison state (solve phase 6), the tolerances of the node examined,
// and the help points that constraints keep on curves. Every phase switch is scoped and restored.

#include <cmath>
#include <vector>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"

class ZRV2_g_node;
class ZRV2_d_node;

namespace zrv2_freedom {

constexpr int kSolvedPhase = 0;
constexpr int kComparisonPhase = 6;

using V = ZRV2_vector_2d;

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::length;
using zrv2_vec::minus;
using zrv2_vec::plus;
// A zero or non-finite vector gives (1, 0).
inline V unit(const V& a) {
  const double n = length(a);
  return n > 0.0 && std::isfinite(n) ? V(a.x / n, a.y / n) : V(1.0, 0.0);
}
using zrv2_vec::perp;

// POINT, CIRCLE, ELLIPSE, FIXED_RADIUS_CIRCLE: the reference is a position or centre.
bool is_point_like(int kind);
// LINE and ELLIPSE: the reference carries a direction.
bool is_line_like(int kind);
// ELLIPSE, PARAMETRIC, SPLINE, CONIC and the offset geometries.
bool is_curve_like(ZRV2_g_node* g);

// The tolerances of a node: its kit context's resolutions and its solve state's size tolerance, as the
// tolerance accessors answer them (a default system's without a context or a solve state).
struct tolerances {
  double linear;
  double angular;
  double size;
};
tolerances tolerances_of(ZRV2_g_node* g);

// The reference point (and, for line-like kinds, the reference direction) of the node in a phase.
struct frame {
  V point;
  V direction;
};
bool read_frame(ZRV2_g_node* g, int phase, frame& out);
V reference_point(ZRV2_g_node* g, int phase);
// A line's point and unit direction in one phase.
bool line_frame(ZRV2_g_node* g, int phase, V& point, V& direction);
V line_direction(ZRV2_g_node* g, int phase);

// The help point that constraint `k` keeps on curve `g`, in a phase: its curve parameter, its point
// and its unit tangent. False when the constraint has no help point on the curve.
bool help_point_frame(ZRV2_g_node* g, ZRV2_d_node* k, int phase, double* parameter, V* point, V* tangent);

// The active constraints of the node, in link order; with `contacts_only`, only those whose
// dimension data is not single-geometry data (the ones that can tie a help point to another
// geometry).
std::vector<ZRV2_d_node*> active_constraints(ZRV2_g_node* g, bool contacts_only);

}  // namespace zrv2_freedom
