#pragma once
// The spline geometry's definition operations as the spline node calls them.

#include "foundation/values/vector_2d.h"
#include "geometry/curves/spline.h"

// PROVISIONAL: the spline geometry's definition and snapshot operations (data, knots, scaling mode,
// snapshots, creation shape) are not built in the spline geometry yet; these calls change nothing.
inline void zrv2_curve_set_data(ZRV2_spline*, int, int, int, int, const ZRV2_vector_2d*, const double*, const double*,
                                int) {}
inline void zrv2_curve_set_knot_vector(ZRV2_spline*, const double*) {}
inline void zrv2_curve_set_scaling_mode(ZRV2_spline*, int) {}
inline void zrv2_curve_capture_all_snapshots(ZRV2_spline*) {}
inline void zrv2_curve_use_creation_shape(ZRV2_spline*, int, int, int) {}
inline void zrv2_curve_create_creation_snapshot(ZRV2_spline*) {}
inline void zrv2_curve_exchange_initial_snapshot(ZRV2_spline*) {}
inline void zrv2_curve_exchange_saved_snapshot(ZRV2_spline*) {}
