#pragma once
// ZRV2_spline_snapshot: the shape of a rigid spline (control points, knots and the parameters of its
// interpolation conditions), saved so that a failed numerical strategy can put it back. Splines that
// are not rigid leave the snapshot empty. Plain record in the caller's frame.

#include "foundation/containers/point_array.h"
#include "foundation/linalg/dense_vector.h"

class ZRV2_g_node;

class ZRV2_spline_snapshot {
 public:
  explicit ZRV2_spline_snapshot(ZRV2_g_node* spline);
  ~ZRV2_spline_snapshot();
  ZRV2_spline_snapshot(const ZRV2_spline_snapshot&) = delete;
  ZRV2_spline_snapshot& operator=(const ZRV2_spline_snapshot&) = delete;

  // 1 when the saved shape was written back, 0 for a spline that is not rigid.
  int restore();

  // Fields, in order.
  ZRV2_g_node* spline = nullptr;
  ZRV2_small_point_array control_points;  // 10 inline, heap beyond
  Tarnis::zrv2::matrix::v1::vector knots;
  Tarnis::zrv2::matrix::v1::vector condition_parameters;
};
