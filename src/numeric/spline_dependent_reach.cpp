/*
 * Answers whether a driver node can move a spline at a parameter by comparing it, by pointer or
 * identity class, with the control points that act there. What the parameter query cannot decide
 * counts as moved, so a false answer may be used to exclude a driver.
 */
#include "numeric/spline_dependent_reach.h"

#include <algorithm>
#include <cmath>

#include "foundation/newton/bspline.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "splines/spline_g_node.h"

namespace {

bool same_identity(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  // Testing b's class alone is enough: if the two are equal, a's is positive as well.
  return a == b || (a != nullptr && b != nullptr && b->identity_class > 0 && a->identity_class == b->identity_class);
}

}  // namespace

bool zrv2_spline_parameter_moved_by(ZRV2_g_node* spline, double t, ZRV2_g_node* driver) {
  ZRV2_g_node* const node = spline != nullptr ? spline->as_spline_g_node() : nullptr;
  if (node == nullptr) return true;
  auto* const s = static_cast<ZRV2_spline_g_node*>(node);
  ZRV2_geometry* const g = s->geometry_object();
  ZRV2_spline* const shape = g != nullptr ? g->as_spline() : nullptr;
  const ZRV2_bspline_curve* const curve = shape != nullptr ? shape->active_curve() : nullptr;
  if (curve == nullptr || !std::isfinite(t)) return true;
  const int p = curve->degree();
  const int knots = curve->knot_count();
  const int n = s->cp_node_count();
  if (p < 0 || n <= 0 || knots < 2 * p + 2 || curve->knots() == nullptr) return true;
  const bool bounded = g->has_bounds();
  if (!bounded) {
    const double lo = curve->knots()[p], hi = curve->knots()[knots - 1 - p];
    const double period = hi - lo;
    // The inner fmod keeps the sign of its argument, hence the added period: for a range of 0 to
    // 4, t = -1 gives -1, then 3.
    if (period > 0.0) t = lo + std::fmod(std::fmod(t - lo, period) + period, period);
  }
  const int span = curve->find_span(t, ZRV2_BSPLINE_RIGHT_CONTINUOUS);
  if (span < 0) return true;
  // With degree 3 and span 7 the points are 4 to 7.
  int first = span - p, last = span;
  if (g->find_discontinuity_at(t) != 0) {
    first -= p;
    last += p;
    if (bounded) {
      first = std::max(first, 0);
      last = std::min(last, n - 1);
    }
  }
  for (int i = first; i <= last; ++i) {
    // With n = 5, index -2 becomes 3.
    const int index = bounded ? i : ((i % n) + n) % n;
    if (index < 0 || index >= n) continue;
    if (same_identity(s->cp_node(index), driver)) return true;
  }
  return false;
}

bool zrv2_spline_driven_by_control_point(ZRV2_g_node* spline, ZRV2_g_node* driver) {
  ZRV2_g_node* const node = spline != nullptr ? spline->as_spline_g_node() : nullptr;
  if (node == nullptr || driver == nullptr) return false;
  auto* const s = static_cast<ZRV2_spline_g_node*>(node);
  for (int i = 0; i < s->cp_node_count(); ++i)
    if (same_identity(s->cp_node(i), driver)) return true;
  return false;
}
