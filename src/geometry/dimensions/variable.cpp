// Variables: stored value, per-phase offsets, start values from the owner and the drag move total.

#include "geometry/dimensions/variable.h"

#include <cmath>

#include "geometry/caches/position_cache.h"
#include "geometry/queries/owner_queries.h"
#include "interface/callback_wrappers.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

// The value read is a stored number plus an offset chosen by the current solve phase, and the
// methods here edit those two parts. Loading fills the stored number from the caller, the owner or
// an angle start read beforehand; set_value then writes one offset slot, and bake_value or
// commit_value folds the result back. A composite phase adds slot 1 to its own slot, so set_value
// takes slot 1 off again before storing. roll_offsets and compose_offsets rearrange the slots by
// phase and move the drag total with them.
bool composite(int p) { return ZRV2_geometry::phase_is_composite(p); }

}  // namespace

ZRV2_variable::ZRV2_variable(void* owner_handle, ZRV2_solve_state* state, ZRV2_manager_globals* context,
                             int internal_flag)
    : ZRV2_geometry_freedom(NUMBER, owner_handle, state, context, internal_flag) {}

ZRV2_variable::~ZRV2_variable() {
  // The cache stays in the context's list; it only forgets the variable.
  if (position_cache_ != nullptr) position_cache_->detach();
  position_cache_ = nullptr;
}

int ZRV2_variable::phase() const { return zrv2_solve_phase(solve_state); }
int ZRV2_variable::analysis_flag() const { return zrv2_analysis_flag(solve_state); }
double ZRV2_variable::linear_resolution() const { return zrv2_linear_resolution(context); }

// Compares the value read in phase 1 with the one read in phase 2. Without a solve state there are
// no phases to compare, so the answer is true; a NaN difference answers false.
bool ZRV2_variable::is_unchanged() {
  if (solve_state == nullptr) return true;
  ZRV2_scoped_phase guard(1, solve_state, 1);
  const double v1 = value(1);
  guard.set(2);
  const double v2 = value(1);
  return std::fabs(v1 - v2) < linear_resolution();
}

void ZRV2_variable::position_record(ZRV2_position_record& out, int n) {
  const double o = (n >= 0 && n < 4) ? offsets_[n] : 0.0;
  out.point.assign(stored_ + o, 0.0);
  out.direction.assign(0.0, 0.0);
  out.shape_code = 2;
}

// In phase 0 the offsets take no part in value(1), so baking there drops them without adding them.
void ZRV2_variable::bake_value() {
  stored_ = value(1);
  clear_offsets();
}

ZRV2_geometry_position_cache* ZRV2_variable::active_cache() const {
  return zrv2_position_cache_list(context) != nullptr ? position_cache_ : nullptr;
}

// Unlike a geometry's resets, a variable's answer false while caching is off or it has no cache.
bool ZRV2_variable::cache_reset_to_initial() {
  ZRV2_geometry_position_cache* cache = active_cache();
  if (cache == nullptr) return false;
  // Nothing is restored unless the full capture succeeds first.
  if (!cache->capture_full(context, solve_state)) return false;
  return cache->restore_initial_position(nullptr, 0);
}

bool ZRV2_variable::cache_reset_to_captured() {
  ZRV2_geometry_position_cache* cache = active_cache();
  if (cache == nullptr) return false;
  if (!cache->capture_full(context, solve_state)) return false;
  return cache->restore_captured_position();
}

bool ZRV2_variable::cache_restore_full() {
  ZRV2_geometry_position_cache* cache = active_cache();
  return cache != nullptr && cache->restore_full(solve_state);
}

void ZRV2_variable::clear_move_totals() {
  move_total_ = 0.0;
  move_total_valid_ = 0;
  saved_move_total_ = 0.0;
  saved_total_valid_ = 0;
}

double ZRV2_variable::value(int apply) {
  // This test comes before the phase test, so an owned variable ignores its stored value and
  // offsets, and the apply argument too, while positions are read from the owner.
  if (zrv2_read_from_owner(context) != 0 && !is_internal())
    return ZRV_variable_start_value(application_handle(), context);
  const int p = phase();
  if (apply == 0 || p == 0) return stored_;
  return stored_ + current_offset();
}

double ZRV2_variable::current_offset() const {
  const int p = phase();
  const int j = ZRV2_geometry::phase_record_index(p);
  // With slot 1 at -3 and the phase's slot at 5, a composite phase moves the value by 2, a plain
  // one by 5.
  return composite(p) ? offsets_[j] + offsets_[1] : offsets_[j];
}

void ZRV2_variable::set_value(double v, int accumulate) {
  const int p = phase();
  if (p == 0) return;
  if (p == 4 && accumulate != 0) {
    if (move_total_valid_ == 0) {
      move_total_ = 0.0;
      move_total_valid_ = 1;
    }
    // The step is measured before the offset is written below; afterwards value(1) would already
    // be v and the step would be zero.
    move_total_ += v - value(1);
  }
  const int j = ZRV2_geometry::phase_record_index(p);
  // Stored 10, slot 1 at 1 and v 14 in a composite phase: the slot becomes 4, then 3, and the
  // value reads 10 + 3 + 1 = 14.
  offsets_[j] = v - stored_;
  if (composite(p)) offsets_[j] -= offsets_[1];
}

// The offsets stay, unlike in bake_value: in a plain phase, stored 10 with offset 2 becomes stored
// 12, and value(1) reads 14 until the offset is cleared.
double ZRV2_variable::commit_value() {
  stored_ = value(1);
  return stored_;
}

void ZRV2_variable::load_value(const double* value) {
  // This branch needs load_angle_value to have run first, since that call sets the status tested
  // here.
  if (angle_flag_ != 0 && start_status_ == ZRV_VARIABLE_ANGLE_VALUE) {
    // the angle start read earlier stays
  } else if (owner_start_ != 0 && !is_internal()) {
    const double v = ZRV_variable_start_value(application_handle(), context);
    if (std::isfinite(v)) stored_ = v;  // a non-finite start never replaces a good value
  } else {
    stored_ = value != nullptr ? *value : 0.0;
    if (value == nullptr) return;
  }
  cache_position();
}

void ZRV2_variable::cache_position() {
  ZRV2_position_cache_list* list = zrv2_position_cache_list(context);
  if (list != nullptr && position_cache_ == nullptr) list->create_variable_cache(this);
}

// The stored value changes only when the answer is ZRV_VARIABLE_ANGLE_VALUE; the status is kept in
// either case for load_value and start_value.
void ZRV2_variable::load_angle_value() {
  if (angle_flag_ == 0 || application_handle() == nullptr) return;
  double out = stored_;
  start_status_ = ZRV_variable_angle_value(application_handle(), &out, context);
  if (start_status_ == ZRV_VARIABLE_ANGLE_VALUE) stored_ = out;
}

void ZRV2_variable::refresh_start_sign() {
  if (owner_start_ != 0) return;
  start_sign_ = ZRV_variable_dist_start_sign(application_handle(), context);
  // A keep answer is settled by the stored value, so load that first; zero counts as positive.
  if (start_sign_ == ZRV_VDIST_KEEP) start_sign_ = stored_ < 0.0 ? ZRV_VDIST_NEGATIVE : ZRV_VDIST_POSITIVE;
}

int ZRV2_variable::start_value(double& out) const {
  if (start_status_ == ZRV_VARIABLE_ANGLE_VALUE) out = stored_;
  return start_status_;
}

void ZRV2_variable::report_new_value() { ZRV_variable_new_value(value(1), application_handle(), context); }

void ZRV2_variable::report_status(int old_status, int new_status) {
  if (old_status != new_status) zrv2_dispatch_v_status(old_status, new_status, this, has_profile_owner() ? 1 : 0);
}

double& ZRV2_variable::offset(double& out, int n) const {
  out = (n >= 0 && n < 4) ? offsets_[n] : 0.0;
  return out;
}

void ZRV2_variable::set_offset(double v, int n) {
  if (n >= 0 && n < 4) offsets_[n] = v;
}

void ZRV2_variable::clear_offsets() {
  for (double& o : offsets_) o = 0.0;
}

void ZRV2_variable::add_to_move_total(double v) { move_total_ += v; }

bool ZRV2_variable::offsets_negligible() const {
  const double r = linear_resolution();
  // The negated test makes a NaN offset count as not negligible.
  for (double o : offsets_)
    if (!(std::fabs(o) <= r)) return false;
  return true;
}

void ZRV2_variable::roll_offsets() {
  const int p = phase();
  const int j = ZRV2_geometry::phase_record_index(p);
  if (p == 2 || (p >= 5 && p <= 9)) offsets_[j] = offsets_[0];
  if (p != 1 && p != 4 && p != 5 && p != 8) {
    offsets_[j] = 0.0;
    return;
  }
  const bool analysis = analysis_flag() != 0;
  const double v = offsets_[j];
  // In a composite phase an offset of 5 puts -5 in slot 1. If the 5 is kept the two cancel and the
  // value is back at the stored one; if it is cleared, slot 1 alone shifts the value by -5.
  offsets_[1] = (composite(p) || analysis) ? -v : v;
  const bool keep = composite(p) && tag_ == 0 && !analysis;
  if (!keep) {
    offsets_[j] = 0.0;
  } else if (move_total_valid_ != 0) {
    offsets_[j] -= move_total_;
    if (p == 4) move_total_ = 0.0;
  }
  if (move_total_valid_ != 0 && p == 4) {
    saved_move_total_ = move_total_;
    saved_total_valid_ = 1;
    move_total_ = 0.0;
  }
}

void ZRV2_variable::reset_current_offset(int keep) {
  const int p = phase();
  const int j = ZRV2_geometry::phase_record_index(p);
  if (composite(p) && analysis_flag() == 0 && (keep != 0 || tag_ == 0)) {
    const double eps = zrv2_relative_tolerance(context);
    // The phase's slot is set to cancel slot 1, so the composed offset is zero; a sum already
    // within the tolerance is left alone.
    if (std::fabs(offsets_[1] + offsets_[j]) > eps) offsets_[j] = -offsets_[1];
    return;
  }
  offsets_[j] = 0.0;
}

void ZRV2_variable::negate_current_offset() {
  const int p = phase();
  if (composite(p)) return;
  const int j = ZRV2_geometry::phase_record_index(p);
  offsets_[j] = -offsets_[j];
}

// Swaps the phase's slot with slot 1 and negates both, which reverses the composed offset: 5 and
// -2 (sum 3) become 2 and -5 (sum -3). The two move totals change places as well, a missing saved
// total counting as zero.
void ZRV2_variable::compose_offsets() {
  const int p = phase();
  if (!composite(p)) return;
  const int j = ZRV2_geometry::phase_record_index(p);
  const double a = offsets_[j];
  offsets_[j] = -offsets_[1];
  offsets_[1] = -a;
  if (move_total_valid_ != 0) {
    if (saved_total_valid_ == 0) {
      saved_move_total_ = 0.0;
      saved_total_valid_ = 1;
    }
    const double m = move_total_;
    move_total_ = saved_move_total_;
    saved_move_total_ = m;
  }
}
