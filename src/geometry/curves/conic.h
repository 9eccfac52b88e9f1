#pragma once
// The conic geometry (kind CONIC) as far as the position caches reach it: its first and second
// Bezier records (control points with a rho each), and the transfers of every control point and rho
// between a conic and a point array. A conic whose records are not kept answers false and the caller
// falls back on the control points themselves.

#include "foundation/containers/point_array.h"
#include "geometry/objects/geometry.h"

class ZRV2_conic : public ZRV2_geometry {
 public:
  ZRV2_conic(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context, int internal_flag);

  // The control points and rho of the first (which 1) or second (which 2) Bezier record; false, out
  // and rho untouched, when the conic holds no such record.
  virtual bool bezier_record(int which, ZRV2_small_point_array& out, double& rho);
  // Writes points and rho into the first (1) or second (2) Bezier record; false when none is kept.
  virtual bool store_bezier_record(int which, const ZRV2_small_point_array& points, double rho);
  // ---- candidate checks (post) ----
  // Reloads the conic data from the snapshot of the present solve phase's group (phases 2, 5 and 6;
  // 7 to 9; the others); false when there is none.
  virtual bool restore_phase_snapshot();
  // ---- end candidate checks ----
};

// Every control point of a conic, read through conic_control_point with the transform applied (read it
// inside a phase-0 scope for the own points); answers rho. A null geometry gives no points and 0.
double zrv2_read_conic_control_points(ZRV2_geometry* conic, ZRV2_small_point_array& out);
// Sets every control point, then rho, of a conic from the array.
void zrv2_set_conic_control_points(ZRV2_geometry* conic, const ZRV2_small_point_array& points, double rho);
