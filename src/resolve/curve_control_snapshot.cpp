/*
 * Copies a spline's control data out through its node on construction and writes it back on
 * restore(). Both steps look the geometry up afresh from the unowned node pointer, so the node
 * must outlive the snapshot.
 */
#include "resolve/curve_control_snapshot.h"

#include <algorithm>

#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"

namespace {

ZRV2_geometry* spline_geometry(ZRV2_g_node* node) {
  if (node == nullptr || node->kind() != kGKindSpline) return nullptr;
  return node->geometry_object();
}

}  // namespace

ZRV2_curve_control_snapshot::ZRV2_curve_control_snapshot(ZRV2_g_node* curve_) : curve(curve_) {
  ZRV2_geometry* const g = spline_geometry(curve);
  if (g == nullptr) return;
  const int n = std::max(0, g->spline_control_point_count());
  const int k = std::max(0, g->spline_order());
  control_points.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) g->spline_control_point(control_points[static_cast<std::size_t>(i)], i, 0);
  // One knot per control point plus the order: 5 points of order 4 give 9 knots.
  knots.resize(static_cast<std::size_t>(n + k));
  for (int i = 0; i < n + k; ++i) knots[static_cast<std::size_t>(i)] = g->spline_knot(i);
  if (g->spline_is_rational() != 0) {
    weights.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) weights[static_cast<std::size_t>(i)] = g->spline_weight(i);
  }
}

int ZRV2_curve_control_snapshot::restore() {
  ZRV2_geometry* const g = spline_geometry(curve);
  if (g == nullptr || control_points.empty()) return 0;
  // A spline whose control polygon changed size since takes back what still fits.
  const int n = std::min(std::max(0, g->spline_control_point_count()), static_cast<int>(control_points.size()));
  for (int i = 0; i < n; ++i) g->set_spline_control_point(i, control_points[static_cast<std::size_t>(i)]);
  // Counts from the points that fit, capped by what was saved: 6 saved points of order 4 hold 10
  // knots, and a curve now at 5 points takes back 9.
  const int k = std::min(n + std::max(0, g->spline_order()), static_cast<int>(knots.size()));
  for (int i = 0; i < k; ++i) g->set_spline_knot(i, knots[static_cast<std::size_t>(i)]);
  // The setter receives a bare pointer without a length, so weights go back only when the counts
  // match exactly; otherwise the curve keeps its present ones.
  if (!weights.empty() && static_cast<int>(weights.size()) == g->spline_control_point_count())
    g->set_spline_weights(weights.data());
  return 1;
}
