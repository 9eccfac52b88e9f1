#include "geometry/curves/spline.h"

#include "zrv/zrv_enums.h"

ZRV2_spline::ZRV2_spline(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                         int internal_flag)
    : ZRV2_geometry(SPLINE, application_handle, state, context, internal_flag) {}

// PROVISIONAL: the spline's snapshots (control points, knots and weights) are not built; a spline
// answers that it holds no base or initial snapshot and keeps nothing written into one.
bool ZRV2_spline::snapshot_points(int, ZRV2_small_point_array&) { return false; }
bool ZRV2_spline::store_snapshot_points(int, const ZRV2_small_point_array&) { return false; }
bool ZRV2_spline::restore_base_snapshot() { return false; }

int zrv2_read_spline_control_points(ZRV2_geometry* spline, ZRV2_small_point_array& out) {
  const int n = spline != nullptr ? spline->spline_control_point_count() : 0;
  out.resize(0);
  if (n <= 0) return 0;
  out.resize(n);
  for (int i = 0; i < n; ++i) spline->spline_control_point(out[i], i, 1);
  return n;
}

void zrv2_set_spline_control_points(ZRV2_geometry* spline, const ZRV2_small_point_array& points) {
  if (spline == nullptr) return;
  spline->set_spline_control_points(points.data(), points.count());
}
