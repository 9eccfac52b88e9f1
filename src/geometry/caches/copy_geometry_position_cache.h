#pragma once
// Position cache of a copy geometry: the copy's own records 0 and 1. Fits are answered by the cache of
// the geometry it copies, with the copy standing in as the current geometry; restores move the copy's
// current record by the inverse of those fits, so the copy comes back onto the cached position of
// what it copies.

#include "geometry/caches/position_cache.h"

class ZRV2_copy_geometry_position_cache : public ZRV2_geometry_position_cache {
 public:
  explicit ZRV2_copy_geometry_position_cache(ZRV2_geometry* copy);

  bool capture_positions(int also_initial) override;
  bool rebase(int keep_current, int compose_record_2) override;
  bool restore(int reapply) override;
  bool capture_full(ZRV2_manager_globals* context, ZRV2_solve_state* state) override;
  bool restore_initial_position(ZRV2_geometry* geometry, int from_untransformed) override;
  bool restore_captured_position() override;
  bool restore_full(ZRV2_solve_state* state) override;
  bool fit_transform(ZRV2_transform_2d* out, int type, ZRV2_geometry* geometry, int use_untransformed) override;
  bool move_geometry_to_cache() override;

  const ZRV2_transform_2d& record_1_copy() const { return record_1_; }
  const ZRV2_transform_2d& record_0_copy() const { return record_0_; }

 private:
  // The fit type that matches the copy's solve phase: 2 in phases 2, 5, 6, else 0.
  int current_fit_type() const;

  ZRV2_transform_2d record_1_;
  ZRV2_transform_2d record_0_;
};
