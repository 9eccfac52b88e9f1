/*
 * Remembers a scalar variable as a stored value plus numbered offsets, the counterpart of a
 * geometry's data and transform records. A capture splits the value into a raw part, with offset 0
 * included, and an untransformed part without it; restores and re-bases rebuild the stored value
 * and offsets from those two numbers. The cache registers itself with the variable before its
 * first capture, and a null variable turns the operations into no-ops.
 */
#include "geometry/caches/variable_position_cache.h"

#include "geometry/dimensions/variable.h"
#include "interface/solve_state.h"
#include "interface/tolerances.h"
#include "zrv/zrv_enums.h"

ZRV2_variable_position_cache::ZRV2_variable_position_cache(ZRV2_variable* variable)
    : ZRV2_geometry_position_cache(nullptr), variable_(variable) {
  if (variable_ == nullptr) return;
  variable_->set_position_cache(this);
  capture_positions(1);
  variable_->set_stored_value(initial_);
}

ZRV2_variable_position_cache::~ZRV2_variable_position_cache() {
  // The link is cut only while it still names this cache, so a cache that has since taken its
  // place stays registered.
  if (variable_ != nullptr && variable_->position_cache() == this) variable_->set_position_cache(nullptr);
}

int ZRV2_variable_position_cache::geometry_kind() const { return variable_ != nullptr ? variable_->kind() : NUMBER; }

bool ZRV2_variable_position_cache::geometry_has_profile_owner() const {
  return variable_ != nullptr && variable_->profile_handle() != nullptr;
}

void ZRV2_variable_position_cache::clear_variable() {
  variable_->clear_move_totals();
  variable_->clear_offsets();
}

bool ZRV2_variable_position_cache::capture_positions(int also_initial) {
  if (variable_ == nullptr) return true;
  double offset0 = 0.0;
  const double value = variable_->value(0);
  // With a value of 12 and an offset 0 of 2, untransformed_ becomes 10 and raw_ 12. initial_
  // follows only when asked, so later captures can leave the first value alone.
  untransformed_ = value - variable_->offset(offset0, 0);
  if (also_initial != 0) initial_ = untransformed_;
  raw_ = value;
  return true;
}

bool ZRV2_variable_position_cache::capture_full(ZRV2_manager_globals*, ZRV2_solve_state* state) {
  if (variable_ == nullptr) return true;
  const int phase = zrv2_solve_phase(state);
  full_ = variable_->value(0);
  variable_->offset(full_offset_1_, 1);
  variable_->offset(full_current_offset_, current_record_index(phase));
  return true;
}

bool ZRV2_variable_position_cache::restore_full(ZRV2_solve_state* state) {
  if (variable_ == nullptr) return true;
  const int phase = zrv2_solve_phase(state);
  // Clearing has to come first, as it would wipe the offsets written below.
  clear_variable();
  variable_->set_stored_value(full_);
  variable_->set_offset(full_offset_1_, 1);
  variable_->set_offset(full_current_offset_, current_record_index(phase));
  return true;
}

bool ZRV2_variable_position_cache::restore_captured_position() {
  if (variable_ == nullptr) return true;
  clear_variable();
  variable_->set_stored_value(raw_);
  return true;
}

bool ZRV2_variable_position_cache::restore_initial_position(ZRV2_geometry*, int from_untransformed) {
  if (variable_ == nullptr) return true;
  clear_variable();
  variable_->set_stored_value(from_untransformed != 0 ? untransformed_ : initial_);
  return true;
}

bool ZRV2_variable_position_cache::restore(int reapply) {
  if (variable_ == nullptr) return true;
  variable_->set_stored_value(raw_);
  // For raw 12 and untransformed 10, offset 1 is -2 and offset 0 is 2 with reapply, so they
  // cancel; without it the sum is 10.
  variable_->set_offset(untransformed_ - raw_, 1);
  variable_->set_offset(reapply != 0 ? raw_ - untransformed_ : 0.0, 0);
  return true;
}

bool ZRV2_variable_position_cache::rebase(int keep_current, int compose_record_2) {
  if (variable_ == nullptr) return true;
  // The current value is read before the stored value and offsets change.
  const double current = variable_->value(1);
  // Continuing with raw 12 and untransformed 10, a current value of 15 gives offset 0 = 5, and 12
  // - 2 + 5 = 15. If the current value is not kept, offset 0 is 2 and the sum returns to 12.
  const double offset0 = keeps_current(keep_current) ? current - untransformed_ : raw_ - untransformed_;
  variable_->set_stored_value(raw_);
  variable_->set_offset(untransformed_ - raw_, 1);
  variable_->set_offset(offset0, 0);
  if (compose_record_2 != 0) {
    double offset2 = 0.0;
    // Offset 2 is added to, not replaced, so what it already held survives the re-base.
    variable_->set_offset(variable_->offset(offset2, 2) + offset0, 2);
  }
  return true;
}

bool ZRV2_variable_position_cache::fit_transform(ZRV2_transform_2d*, int, ZRV2_geometry*, int) { return false; }
