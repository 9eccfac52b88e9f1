#pragma once
// Position caches of splines and conics: four copies of the control points (untransformed, initial,
// raw, full; 10 points inline each), the conic's rho with each copy, and the shape flag given at
// creation.

#include <cstdint>

#include "foundation/containers/point_array.h"
#include "geometry/caches/position_cache.h"

// PROVISIONAL: the spline and conic geometries, their base and initial snapshots, their Bezier records
// and the temporary points of the control-point fit are not built; these caches are declared with
// their data, every operation answers false (nothing captured or restored) and the cache list makes
// none of them yet.
class ZRV2_control_point_position_cache : public ZRV2_geometry_position_cache {
 public:
  ZRV2_control_point_position_cache(ZRV2_geometry* geometry, int shape_flag)
      : ZRV2_geometry_position_cache(geometry), shape_flag_(shape_flag != 0 ? 1 : 0) {}

  bool capture_positions(int) override { return false; }
  bool rebase(int, int) override { return false; }
  bool restore(int) override { return false; }
  bool capture_full(ZRV2_manager_globals*, ZRV2_solve_state*) override { return false; }
  bool restore_initial_position(ZRV2_geometry*, int) override { return false; }
  bool restore_captured_position() override { return false; }
  bool restore_full(ZRV2_solve_state*) override { return false; }
  bool fit_transform(ZRV2_transform_2d*, int, ZRV2_geometry*, int) override { return false; }

  std::uint8_t shape_flag() const { return shape_flag_; }

 protected:
  ZRV2_small_point_array untransformed_;
  ZRV2_small_point_array initial_;
  ZRV2_small_point_array raw_;
  ZRV2_small_point_array full_;
  std::uint8_t shape_flag_ = 0;
};

class ZRV2_spline_position_cache : public ZRV2_control_point_position_cache {
 public:
  using ZRV2_control_point_position_cache::ZRV2_control_point_position_cache;
};

class ZRV2_conic_position_cache : public ZRV2_control_point_position_cache {
 public:
  using ZRV2_control_point_position_cache::ZRV2_control_point_position_cache;

 private:
  // The rho value kept with each copy of the control points.
  double untransformed_rho_ = 0.0;
  double initial_rho_ = 0.0;
  double raw_rho_ = 0.0;
  double full_rho_ = 0.0;
};
