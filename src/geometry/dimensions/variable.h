#pragma once
// A scalar unknown of the constraint problem (kind NUMBER): a distance or angle that equations refer
// to. It keeps a stored value and four per-phase offsets that follow the help points' phase rules;
// while solving only the offset of the current phase changes, the stored value only on load, commit
// and bake. The variable node owns the object; the position cache belongs to the context's cache list.

#include <cstdint>

#include "geometry/objects/geometry.h"

class ZRV2_variable : public ZRV2_geometry_freedom {
 public:
  // Kind 11; every field cleared except the tag (1). Owner bit 0 set unless internal_flag is set.
  ZRV2_variable(void* owner_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context, int internal_flag);
  ~ZRV2_variable() override;
  ZRV2_variable(const ZRV2_variable&) = delete;
  ZRV2_variable& operator=(const ZRV2_variable&) = delete;

  // #8: whether the values of phases 1 and 2 differ by less than the linear resolution.
  bool keeps_size() override { return is_unchanged(); }
  bool is_unchanged();
  // #9: point (stored value + offset n, 0), direction (0, 0), shape code 2.
  void position_record(ZRV2_position_record& out, int n) override;
  // #10: stored value := value(1); offsets cleared.
  virtual void bake_value();
  // #11-13: position-cache resets.
  virtual bool cache_reset_to_initial();
  virtual bool cache_reset_to_captured();
  virtual bool cache_restore_full();

  // The current value: the owner's start value while positions are read from the owner (owned
  // variables only), else the stored value, plus with apply outside phase 0 the current offset.
  double value(int apply);
  double current_offset() const;
  // Sets the current value through the offset of the phase (phase 0: nothing). In phase 4 with
  // accumulate set the change also adds to the move total.
  void set_value(double v, int accumulate);
  double commit_value();
  // Loads the start value (see the angle and owner-start flags); null gives 0 and skips the cache.
  void load_value(const double* value);
  void load_angle_value();
  void refresh_start_sign();
  int start_sign() const { return start_sign_; }
  int start_value(double& out) const;
  void report_new_value();
  void report_status(int old_status, int new_status);

  double& offset(double& out, int n) const;
  void set_offset(double v, int n);
  void clear_offsets();
  void set_keep_flag(int v) { tag_ = v; }
  void add_to_move_total(double v);
  // Clears the move total and the saved move total with their valid flags.
  void clear_move_totals();
  bool offsets_negligible() const;

  // Phase bookkeeping of the offsets.
  void roll_offsets();
  void reset_current_offset(int keep);
  void negate_current_offset();
  void compose_offsets();

  // The application's pointer changed (the owner bits stay).
  void set_application_handle(void* handle) { application_handle_ = handle; }
  void set_owner_start_flag(int on) { owner_start_ = on; }
  void set_angle_flag(int on) { angle_flag_ = on; }
  int owner_start_flag() const { return owner_start_; }
  int angle_flag() const { return angle_flag_; }
  double stored_value() const { return stored_; }
  void set_stored_value(double v) { stored_ = v; }
  int start_status() const { return start_status_; }
  int tag() const { return tag_; }
  bool move_total_valid() const { return move_total_valid_ != 0; }
  double move_total() const { return move_total_; }
  bool saved_total_valid() const { return saved_total_valid_ != 0; }
  double saved_move_total() const { return saved_move_total_; }
  ZRV2_geometry_position_cache* position_cache() const { return position_cache_; }
  void set_position_cache(ZRV2_geometry_position_cache* cache) { position_cache_ = cache; }

 private:
  int phase() const;
  int analysis_flag() const;
  double linear_resolution() const;
  void cache_position();
  // The variable's cache while the context keeps a cache list, else null.
  ZRV2_geometry_position_cache* active_cache() const;

  std::int32_t owner_start_ = 0;  // start value asked from the owner on load
  std::int32_t angle_flag_ = 0;   // an angle whose start comes from variable_angle_value
  double stored_ = 0.0;
  std::int32_t start_status_ = 0;  // ZRV_VARIABLE_ANGLE_KEEP or ZRV_VARIABLE_ANGLE_VALUE
  std::int32_t start_sign_ = 0;    // ZRV_VDIST_POSITIVE or ZRV_VDIST_NEGATIVE
  double offsets_[4] = {0.0, 0.0, 0.0, 0.0};
  std::int32_t tag_ = 1;  // 0 lets composite phases keep their offset
  std::int32_t move_total_valid_ = 0;
  double move_total_ = 0.0;  // accumulated change while dragging (phase 4)
  std::int32_t saved_total_valid_ = 0;
  double saved_move_total_ = 0.0;
  ZRV2_geometry_position_cache* position_cache_ = nullptr;  // not owned
};
