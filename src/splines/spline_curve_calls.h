/*
 * Passes definition calls from the spline node on to the curve, testing the curve pointer first so
 * that callers need no test of their own. Nothing is returned, so a caller cannot tell a skipped
 * call from one that was made. The curve is borrowed and never freed here.
 */
#pragma once
// The spline geometry's definition operations as the spline node calls them (a null curve does
// nothing).

#include "foundation/values/vector_2d.h"
#include "geometry/curves/spline.h"

// Arguments go on unchanged and in the same order; the points, weights and knots pointers are not
// tested here, so they must suit set_data for the given order and n.
inline void zrv2_curve_set_data(ZRV2_spline* curve, int periodic, int rational, int order, int n,
                                const ZRV2_vector_2d* points, const double* weights, const double* knots,
                                int recapture) {
  if (curve != nullptr) curve->set_data(periodic, rational, order, n, points, weights, knots, recapture);
}
inline void zrv2_curve_set_knot_vector(ZRV2_spline* curve, const double* knots) {
  if (curve != nullptr) curve->set_knot_vector(knots);
}
inline void zrv2_curve_set_scaling_mode(ZRV2_spline* curve, int mode) {
  if (curve != nullptr) curve->set_scaling_mode(mode);
}
inline void zrv2_curve_capture_all_snapshots(ZRV2_spline* curve) {
  if (curve != nullptr) curve->capture_all_snapshots();
}
inline void zrv2_curve_use_creation_shape(ZRV2_spline* curve, int periodic, int rational, int remove) {
  if (curve != nullptr) curve->use_creation_shape(periodic, rational, remove);
}
inline void zrv2_curve_create_creation_snapshot(ZRV2_spline* curve) {
  if (curve != nullptr) curve->create_creation_snapshot();
}
inline void zrv2_curve_exchange_initial_snapshot(ZRV2_spline* curve) {
  if (curve != nullptr) curve->exchange_initial_snapshot();
}
inline void zrv2_curve_exchange_saved_snapshot(ZRV2_spline* curve) {
  if (curve != nullptr) curve->exchange_saved_snapshot();
}
