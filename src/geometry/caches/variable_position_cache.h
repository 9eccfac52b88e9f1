#pragma once
// Position cache of a scalar variable: its value and offsets in place of a geometry's data and
// records. It has no geometry. The variable points back at its cache; destroying either side breaks
// the link: the cache clears the variable's pointer, the variable makes the cache forget it, after
// which every operation answers true and touches nothing.

#include "geometry/caches/position_cache.h"

class ZRV2_variable;

class ZRV2_variable_position_cache : public ZRV2_geometry_position_cache {
 public:
  // Takes the first snapshot and writes the initial value into the variable's stored value.
  explicit ZRV2_variable_position_cache(ZRV2_variable* variable);
  ~ZRV2_variable_position_cache() override;

  bool capture_positions(int also_initial) override;
  bool rebase(int keep_current, int compose_record_2) override;
  bool restore(int reapply) override;
  bool capture_full(ZRV2_manager_globals* context, ZRV2_solve_state* state) override;
  bool restore_initial_position(ZRV2_geometry* geometry, int from_untransformed) override;
  bool restore_captured_position() override;
  bool restore_full(ZRV2_solve_state* state) override;
  // Variables are not fitted: always false.
  bool fit_transform(ZRV2_transform_2d* out, int type, ZRV2_geometry* geometry, int use_untransformed) override;
  ZRV2_variable* variable() const override { return variable_; }
  int geometry_kind() const override;
  bool geometry_reset_flag() const override { return false; }
  bool geometry_has_profile_owner() const override;
  void detach() override { variable_ = nullptr; }

  double untransformed_value() const { return untransformed_; }
  double initial_value() const { return initial_; }
  double raw_value() const { return raw_; }
  double full_value() const { return full_; }
  double full_offset_1() const { return full_offset_1_; }
  double full_current_offset() const { return full_current_offset_; }

 private:
  // Clears the move totals and all offsets before a stored value is put back.
  void clear_variable();

  ZRV2_variable* variable_;  // not owned; null once the variable is gone
  double untransformed_ = 0.0;
  double initial_ = 0.0;
  double raw_ = 0.0;
  double full_ = 0.0;
  double full_offset_1_ = 0.0;
  double full_current_offset_ = 0.0;
};
