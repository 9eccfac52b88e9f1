#pragma once
// ZRV2_curve_control_snapshot: the control data of a spline curve (control points, knots and, for a
// rational spline, weights), saved so that a failed numerical attempt can put a curve whose shape
// follows another curve back as it was. A node without spline geometry leaves the snapshot empty.

#include <vector>

#include "foundation/values/vector_2d.h"

class ZRV2_g_node;

class ZRV2_curve_control_snapshot {
 public:
  explicit ZRV2_curve_control_snapshot(ZRV2_g_node* curve_);
  // 1 when the saved data were written back; 0 for an empty snapshot.
  int restore();

  ZRV2_g_node* curve = nullptr;  // not owned
  std::vector<ZRV2_vector_2d> control_points;
  std::vector<double> knots;
  std::vector<double> weights;  // empty for a non-rational spline
};
