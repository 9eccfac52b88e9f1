#pragma once
// Position caches of splines and conics: four copies of the control points (untransformed, initial,
// raw, full; 10 points inline each), the conic's rho with each copy, and the shape flag given at
// creation. With the shape flag set the copies come from the curve's own control points and a
// motion is fitted over temporary points placed at them; with it clear the copies come from the
// curve's snapshots (spline: base and initial; conic: first and second Bezier record), the cache
// fits the identity and leaves the transform records to the curve's owner. A curve that keeps no
// snapshot is read from its own control points instead. The context's cache list owns these caches.

#include <cstdint>

#include "foundation/containers/point_array.h"
#include "geometry/caches/position_cache.h"

// One copy of a curve's control points; rho is the conic's and stays 0 for splines.
struct ZRV2_control_point_copy {
  double rho = 0.0;
  ZRV2_small_point_array points;
};

class ZRV2_control_point_position_cache : public ZRV2_geometry_position_cache {
 public:
  ZRV2_control_point_position_cache(ZRV2_geometry* geometry, int shape_flag)
      : ZRV2_geometry_position_cache(geometry), shape_flag_(shape_flag != 0 ? 1 : 0) {}

  bool capture_positions(int also_initial) override;
  bool rebase(int keep_current, int compose_record_2) override;
  bool restore(int reapply) override;
  bool capture_full(ZRV2_manager_globals* context, ZRV2_solve_state* state) override;
  bool restore_initial_position(ZRV2_geometry* geometry, int from_untransformed) override;
  bool restore_captured_position() override;
  bool restore_full(ZRV2_solve_state* state) override;
  // Shape flag clear: the identity. Set: the fit over temporary points at the raw control points;
  // false when that fit fails, when the geometry has no solve state or another number of points.
  bool fit_transform(ZRV2_transform_2d* out, int type, ZRV2_geometry* geometry, int use_untransformed) override;

  std::uint8_t shape_flag() const { return shape_flag_; }
  const ZRV2_control_point_copy& untransformed_copy() const { return untransformed_; }
  const ZRV2_control_point_copy& initial_copy() const { return initial_; }
  const ZRV2_control_point_copy& raw_copy() const { return raw_; }
  const ZRV2_control_point_copy& full_copy() const { return full_; }

 protected:
  // Takes the first snapshot and writes the initial copy back; called by each kind's constructor.
  void construct_snapshot();

  // The control points (and rho) of g read with its transform applied.
  virtual void read_points(ZRV2_geometry* g, ZRV2_control_point_copy& out) = 0;
  // The copy written as g's own control points (and rho).
  virtual void write_points(ZRV2_geometry* g, const ZRV2_control_point_copy& copy) = 0;
  // The base (0) or initial (1) snapshot of the cached curve; false, out untouched, when it has none.
  virtual bool read_snapshot(int which, ZRV2_control_point_copy& out) = 0;
  virtual void write_snapshot(int which, const ZRV2_control_point_copy& copy) = 0;
  // Run at the end of every rebase.
  virtual void after_rebase() {}

 private:
  // The cached curve's own control points: read inside a phase-0 scope, where no transform applies.
  void read_own(ZRV2_control_point_copy& out);
  // Maps every point of the copy by the inverse of record 0.
  void untransform(ZRV2_control_point_copy& copy) const;
  bool accepts(const ZRV2_geometry* g) const;
  // Rebase with the shape flag set: records 1, 0 (and 2) fitted over temporary points; false, with
  // neither records nor control points written, when a fit fails.
  bool rebase_fitted(int keep_current, int compose_record_2);

  ZRV2_control_point_copy untransformed_;
  ZRV2_control_point_copy initial_;
  ZRV2_control_point_copy raw_;
  ZRV2_control_point_copy full_;
  std::uint8_t shape_flag_ = 0;  // 1: the curve may change its shape by itself
};

// SPLINE: snapshots are the spline's base and initial snapshots.
class ZRV2_spline_position_cache : public ZRV2_control_point_position_cache {
 public:
  ZRV2_spline_position_cache(ZRV2_geometry* geometry, int shape_flag);

 protected:
  void read_points(ZRV2_geometry* g, ZRV2_control_point_copy& out) override;
  void write_points(ZRV2_geometry* g, const ZRV2_control_point_copy& copy) override;
  bool read_snapshot(int which, ZRV2_control_point_copy& out) override;
  void write_snapshot(int which, const ZRV2_control_point_copy& copy) override;
};

// CONIC: every copy carries rho; snapshots are the conic's first and second Bezier records, and the
// conic rebuilds its Bezier data after every rebase.
class ZRV2_conic_position_cache : public ZRV2_control_point_position_cache {
 public:
  ZRV2_conic_position_cache(ZRV2_geometry* geometry, int shape_flag);

 protected:
  void read_points(ZRV2_geometry* g, ZRV2_control_point_copy& out) override;
  void write_points(ZRV2_geometry* g, const ZRV2_control_point_copy& copy) override;
  bool read_snapshot(int which, ZRV2_control_point_copy& out) override;
  void write_snapshot(int which, const ZRV2_control_point_copy& copy) override;
  void after_rebase() override;
};
