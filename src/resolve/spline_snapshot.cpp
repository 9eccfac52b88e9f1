/*
 * Copies the control points, knots and condition parameters of a rigid spline on construction and
 * writes them back on restore. The constructor sizes the three arrays from the spline's own
 * counts, and restore takes those sizes as upper limits. Both apply the same rigidity test first.
 * The spline pointer is borrowed, so the node must still exist when restore is called.
 */
#include "resolve/spline_snapshot.h"

#include <algorithm>

#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "splines/ic_node.h"

namespace {

ZRV2_geometry* rigid_spline_geometry(ZRV2_g_node* node) {
  if (node == nullptr || node->is_spline_rigid() != 1) return nullptr;
  return node->geometry_object();
}

}  // namespace

ZRV2_spline_snapshot::ZRV2_spline_snapshot(ZRV2_g_node* spline) : spline(spline) {
  ZRV2_geometry* const g = rigid_spline_geometry(spline);
  if (g == nullptr) return;
  const int c = std::max(0, spline->control_point_total());
  const int k = std::max(0, g->spline_order());
  const int n = std::max(0, spline->interp_condition_count());
  control_points.resize(c);
  // 6 control points of order 4 give 10 knots.
  knots.resize(c + k);
  condition_parameters.resize(n);
  for (int i = 0; i < c; ++i) g->spline_control_point(control_points[i], i, 0);
  for (int i = 0; i < c + k; ++i) knots[i] = g->spline_knot(i);
  for (int i = 0; i < n; ++i) {
    ZRV2_ic_node* const condition = spline->interp_condition_2(i);
    // A null condition still takes a slot, which keeps the indices aligned for restore.
    condition_parameters[i] = condition != nullptr ? condition->parameter() : 0.0;
  }
}

ZRV2_spline_snapshot::~ZRV2_spline_snapshot() = default;

int ZRV2_spline_snapshot::restore() {
  ZRV2_geometry* const g = rigid_spline_geometry(spline);
  if (g == nullptr) return 0;
  // The counts are read again; a spline that changed shape since takes back what still fits.
  const int c = std::min(std::max(0, spline->control_point_total()), control_points.count());
  const int k = std::max(0, g->spline_order());
  // With 10 knots saved and the spline now at 5 points of order 4, 9 knots are written.
  const int knot_count = std::min(c + k, knots.size());
  const int n = std::min(std::max(0, spline->interp_condition_count()), condition_parameters.size());
  for (int i = 0; i < c; ++i) g->set_spline_control_point(i, control_points[i]);
  for (int i = 0; i < knot_count; ++i) g->set_spline_knot(i, knots[i]);
  for (int i = 0; i < n; ++i) {
    ZRV2_ic_node* const condition = spline->interp_condition_2(i);
    if (condition != nullptr) condition->set_parameter(condition_parameters[i]);
  }
  return 1;
}
