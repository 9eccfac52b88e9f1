#pragma once
// The spline geometry (kind SPLINE) as far as the position caches reach it: its base and initial
// snapshots of control points, and the transfers of every control point between a spline and a point
// array. The snapshots belong to the spline; a spline that holds none answers false and the caller
// falls back on the control points themselves.

#include "foundation/containers/point_array.h"
#include "geometry/objects/geometry.h"

class ZRV2_spline : public ZRV2_geometry {
 public:
  ZRV2_spline(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context, int internal_flag);

  ZRV2_spline* as_spline() override { return this; }

  // The control points of the base (which 0) or initial (which 1) snapshot into out; false, out
  // untouched, when the spline holds no such snapshot.
  virtual bool snapshot_points(int which, ZRV2_small_point_array& out);
  // Writes points into the base (0) or initial (1) snapshot; false when the spline keeps none.
  virtual bool store_snapshot_points(int which, const ZRV2_small_point_array& points);
  // Reloads the control points, knots and weights from the base snapshot; false when there is none.
  virtual bool restore_base_snapshot();
  // ---- candidate checks (post) ----
  // Reloads the control points, knots and weights from the snapshot of the present solve phase;
  // false when there is none.
  virtual bool restore_phase_snapshot();
  // ---- end candidate checks ----
};

// Every control point of a spline, read through spline_control_point with the transform applied
// (read it inside a phase-0 scope for the own points); answers the count. A null geometry gives none.
int zrv2_read_spline_control_points(ZRV2_geometry* spline, ZRV2_small_point_array& out);
// Sets every control point of a spline from the array (the spline updates its evaluation record).
void zrv2_set_spline_control_points(ZRV2_geometry* spline, const ZRV2_small_point_array& points);
