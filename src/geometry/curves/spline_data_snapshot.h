#pragma once
// One saved copy of a spline geometry's control data (not the rigid-spline shape record of the
// numerical solver): control points (as captured, with the transform of the
// capture applied), weights, knots and scale direction; the creation record also keeps periodicity,
// rationality and B-spline data rebuilt from its values. The spline owns its records; a record owns
// its curve and only points back at its spline. A record must be captured before it is restored or
// exchanged.

#include <cstdint>
#include <memory>

#include "foundation/containers/point_array.h"
#include "foundation/linalg/dense_vector.h"
#include "foundation/values/vector_2d.h"

class ZRV2_bspline_curve;
class ZRV2_spline;

class ZRV2_spline_data_snapshot {
 public:
  ZRV2_spline_data_snapshot();
  ~ZRV2_spline_data_snapshot();
  ZRV2_spline_data_snapshot(const ZRV2_spline_data_snapshot&) = delete;
  ZRV2_spline_data_snapshot& operator=(const ZRV2_spline_data_snapshot&) = delete;

  // Light capture of `spline` (points through its current transform, weights, knots, scale
  // direction); the record's curve is not rebuilt.
  void capture(ZRV2_spline* spline);
  // Writes the record back into its spline: points (old weights kept), then weights (positions
  // kept), knots and scale direction. Nothing when never captured.
  void restore();
  // Swaps the spline's data and the record's; a structure record also swaps periodicity and
  // rationality.
  void exchange();
  // Overwrite control points of the record, its array first resized to the spline's count.
  void set_control_point(int index, const ZRV2_vector_2d& point);
  void set_control_points(const ZRV2_vector_2d* points);

  ZRV2_spline* owner() const { return owner_; }
  const ZRV2_small_point_array& points() const { return points_; }
  const Tarnis::zrv2::matrix::v1::vector& knots() const { return knots_; }
  const Tarnis::zrv2::matrix::v1::vector& weights() const { return weights_; }
  int structure() const { return structure_; }
  int periodic() const { return periodic_; }
  int rational() const { return rational_; }
  const ZRV2_vector_2d& scale_direction() const { return scale_direction_; }
  ZRV2_bspline_curve* curve() const { return curve_.get(); }

 private:
  friend class ZRV2_spline;
  // Points (untransformed when `transformed` is 0), weights, knots and scale direction of the spline.
  void read_from(ZRV2_spline* spline, int transformed);

  ZRV2_spline* owner_ = nullptr;  // set by the first capture
  ZRV2_small_point_array points_;
  Tarnis::zrv2::matrix::v1::vector knots_;  // control-point count + order values
  std::int32_t structure_ = 0;              // 1: periodic_ and rational_ are valid
  std::int32_t periodic_ = 0;
  std::int32_t rational_ = 0;
  Tarnis::zrv2::matrix::v1::vector weights_;  // one per control point
  ZRV2_vector_2d scale_direction_;
  std::unique_ptr<ZRV2_bspline_curve> curve_;  // rebuilt by a full capture; null before
};
