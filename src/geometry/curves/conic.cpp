#include "geometry/curves/conic.h"

#include "zrv/zrv_enums.h"

ZRV2_conic::ZRV2_conic(void* application_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                       int internal_flag)
    : ZRV2_geometry(CONIC, application_handle, state, context, internal_flag) {}

// PROVISIONAL: the conic's Bezier records are not built; a conic answers that it holds neither record
// and keeps nothing written into one.
bool ZRV2_conic::bezier_record(int, ZRV2_small_point_array&, double&) { return false; }
bool ZRV2_conic::store_bezier_record(int, const ZRV2_small_point_array&, double) { return false; }

double zrv2_read_conic_control_points(ZRV2_geometry* conic, ZRV2_small_point_array& out) {
  out.resize(0);
  if (conic == nullptr) return 0.0;
  const int n = conic->conic_control_point_count();
  if (n > 0) {
    out.resize(n);
    for (int i = 0; i < n; ++i) conic->conic_control_point(out[i], i, 1);
  }
  return conic->conic_rho();
}

void zrv2_set_conic_control_points(ZRV2_geometry* conic, const ZRV2_small_point_array& points, double rho) {
  if (conic == nullptr) return;
  for (int i = 0; i < points.count(); ++i) conic->set_conic_control_point(i, points[i]);
  conic->set_conic_rho(rho);
}
