/*
 * Brings a geometry back to a remembered position by rewriting its transform records 0, 1 and 2. A
 * capture stores the inverse of record 0 as the base, which parametric re-bases, composites and
 * fits then build on, while a set re-bases from fits over its members. Composites have to be saved
 * after a capture and before the re-base that keeps them, since a capture resets them to the
 * identity. The parametric cache can be switched off by its shape flag; the shared steps ask
 * acts() first for that reason.
 */
#include "geometry/caches/transform_position_caches.h"

#include "geometry/curves/spline.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "resolve/transform_fit.h"
#include "zrv/zrv_enums.h"

// ---- Shared transform steps ----

int ZRV2_transform_position_cache::geometry_phase() const {
  return zrv2_solve_phase(geometry_ != nullptr ? geometry_->solve_state : nullptr);
}

// The base is itself an inverse, so this yields record 0 as it stood at the last capture. base_ is
// not changed.
ZRV2_transform_2d& ZRV2_transform_position_cache::inverse_base(ZRV2_transform_2d& out) const {
  base_.inverse(out, relative_tolerance());
  return out;
}

bool ZRV2_transform_position_cache::capture_positions(int) {
  if (!acts()) return true;
  inverse_record_0(base_);
  // Both composites were measured from the old base, so they lose their meaning once the base is
  // taken anew.
  composite4_ = ZRV2_transform_2d();
  composite5_ = ZRV2_transform_2d();
  geometry_->free_move_transforms();
  return true;
}

bool ZRV2_transform_position_cache::capture_full(ZRV2_manager_globals*, ZRV2_solve_state* state) {
  if (!acts()) return true;
  const int phase = zrv2_solve_phase(state);
  full_record_1_ = geometry_->record(1);
  // The phase decides which record counts as current. restore_full works the index out again from
  // its own state, so the two calls must agree on it or the saved record lands in a different
  // slot.
  full_current_ = geometry_->record(current_record_index(phase));
  geometry_->free_move_transforms();
  return true;
}

bool ZRV2_transform_position_cache::restore_full(ZRV2_solve_state* state) {
  if (!acts()) return true;
  const int phase = zrv2_solve_phase(state);
  geometry_->set_transform_record(full_record_1_, 1);
  geometry_->set_transform_record(full_current_, current_record_index(phase));
  geometry_->free_move_transforms();
  return true;
}

bool ZRV2_transform_position_cache::restore_captured_position() {
  if (!acts()) return true;
  const ZRV2_transform_2d identity;
  geometry_->set_transform_record(identity, 1);
  geometry_->set_transform_record(identity, current_record_index(geometry_phase()));
  geometry_->free_move_transforms();
  return true;
}

bool ZRV2_transform_position_cache::restore_initial_position(ZRV2_geometry*, int) {
  if (!acts()) return true;
  geometry_->set_transform_record(ZRV2_transform_2d(), 1);
  // Here the current record takes the base, where restore_captured_position gives it the identity;
  // record 1 is the identity in both.
  geometry_->set_transform_record(base_, current_record_index(geometry_phase()));
  geometry_->free_move_transforms();
  return true;
}

bool ZRV2_transform_position_cache::restore(int reapply) {
  if (!acts()) return true;
  if (reapply != 0) {
    geometry_->reset_transforms();
  } else {
    // Without reapply, record 0 ends as the inverse of what it held at the capture, with nothing
    // left in records 1 and 2.
    const ZRV2_transform_2d identity;
    geometry_->set_transform_record(identity, 1);
    geometry_->set_transform_record(identity, 2);
    geometry_->set_transform_record(base_, 0);
  }
  geometry_->free_move_transforms();
  return true;
}

// A geometry of another kind than the cached one is refused. For any other type, or when there is
// no solve state, the answer is true and the caller's transform keeps its value.
bool ZRV2_transform_position_cache::fit_transform(ZRV2_transform_2d* out, int type, ZRV2_geometry* geometry, int) {
  if (out == nullptr) return false;
  ZRV2_geometry* g = geometry != nullptr ? geometry : geometry_;
  if (g == nullptr || g->kind() != geometry_->kind()) return false;
  if (type == 1) {
    *out = base_;
  } else if ((type == 0 || type == 2) && g->solve_state != nullptr) {
    ZRV2_transform_2d current;
    {
      // The inner block limits the changed phase to the one read of the current transform; the
      // composition below runs after the scope has ended.
      ZRV2_scoped_phase scope(type == 0 ? 4 : 5, g->solve_state, 1);
      g->current_transform(current);
    }
    ZRV2_transform_2d inverse;
    inverse_base(inverse);
    ZRV2_transform_2d::compose(current, *out, inverse, angular_resolution(), relative_tolerance());
  }
  return true;
}

// ---- Parametric ----

ZRV2_parametric_position_cache::ZRV2_parametric_position_cache(ZRV2_geometry* geometry, int shape_flag)
    : ZRV2_transform_position_cache(geometry), shape_flag_(shape_flag != 0 ? 1 : 0) {
  // shape_flag_ is set in the initializer list, so acts() already gives the right answer here. In
  // the base constructor this call would reach the base version, which always acts.
  capture_positions(1);
}

// Record 1 is applied before record 0 or 2. With the base in record 1 and its inverse in record 0
// the two cancel, so the net movement is the identity. When the current position is kept, the
// saved composite takes the place of the inverse, which gives the movement at the time of
// save_composite.
bool ZRV2_parametric_position_cache::rebase(int keep_current, int compose_record_2) {
  if (!acts()) return true;
  geometry_->set_transform_record(base_, 1);
  if (keeps_current(keep_current)) {
    geometry_->set_transform_record(composite4_, 0);
    if (compose_record_2 != 0) geometry_->set_transform_record(composite5_, 2);
  } else {
    ZRV2_transform_2d inverse;
    inverse_base(inverse);
    geometry_->set_transform_record(inverse, 0);
    if (compose_record_2 != 0) geometry_->set_transform_record(inverse, 2);
  }
  geometry_->free_move_transforms();
  return true;
}

bool ZRV2_parametric_position_cache::save_composite() {
  if (!acts()) return true;
  const double a = angular_resolution();
  const double eps = relative_tolerance();
  const bool record_2 = ZRV2_geometry::phase_uses_record_2(geometry_phase());
  // inverse of the base, then record 1, then record 2 (record 0)
  ZRV2_transform_2d composite;
  inverse_base(composite);
  geometry_->record(1).compose_into(composite, a, eps);
  geometry_->record(record_2 ? 2 : 0).compose_into(composite, a, eps);
  (record_2 ? composite5_ : composite4_) = composite;
  geometry_->free_move_transforms();
  return true;
}

bool ZRV2_parametric_position_cache::restore_composite() {
  if (!acts()) return true;
  const bool record_2 = ZRV2_geometry::phase_uses_record_2(geometry_phase());
  geometry_->set_transform_record(ZRV2_transform_2d(), 1);
  // The base followed by the composite: the composite applied after the base, so that the new record
  // equals the old record 0 (or 2) after record 1; every record here composes "X followed by Y" so.
  ZRV2_transform_2d record;
  // The composite begins with the inverse of the base, so putting the base in front cancels it.
  // What remains is the old record 1 followed by the old current record, folded into one.
  ZRV2_transform_2d::compose(record_2 ? composite5_ : composite4_, record, base_, angular_resolution(),
                             relative_tolerance());
  geometry_->set_transform_record(record, record_2 ? 2 : 0);
  geometry_->free_move_transforms();
  return true;
}

// ---- Set ----

ZRV2_set_position_cache::ZRV2_set_position_cache(ZRV2_geometry* geometry, const ZRV2_stack<ZRV2_geometry>* members)
    : ZRV2_transform_position_cache(geometry) {
  if (members != nullptr) {
    // Index 0 is the newest entry: push oldest first to keep the creator's order.
    for (std::size_t i = members->count(); i-- > 0;) {
      ZRV2_geometry* member = members->at(i);
      if (member == nullptr) continue;
      ZRV2_geometry* underlying = member->underlying_geometry();
      // A member without an underlying geometry stands for itself. Null entries are dropped, so
      // members_ can be shorter than the list passed in.
      members_.push(underlying != nullptr ? underlying : member);
    }
  }
  capture_positions(1);
}

bool ZRV2_set_position_cache::rebase(int keep_current, int compose_record_2) {
  if (members_.empty()) return true;
  const bool rigid = geometry_->kind() == SET;
  ZRV2_transform_fit fit(members_, context(), geometry_->solve_state);
  int scaled = 0;
  ZRV2_transform_2d t1;
  // The fits come before any record is written, so a failed or refused fit leaves the set and its
  // members as they were.
  if (fit.fit(1, &t1, nullptr, nullptr, &scaled) == 0 || (rigid && scaled != 0)) return false;
  ZRV2_transform_2d t0;
  ZRV2_transform_2d t2;
  if (keep_current != 0 || keep_current_mark != 0) {
    if (fit.fit(0, &t0, nullptr, nullptr, &scaled) == 0 || (rigid && scaled != 0)) return false;
    if (compose_record_2 != 0 && (fit.fit(2, &t2, nullptr, nullptr, &scaled) == 0 || (rigid && scaled != 0)))
      return false;
  } else {
    // With the inverse of t1 in records 0 and 2 the re-based set has no net movement.
    t1.inverse(t0, relative_tolerance());
    t2 = t0;
  }
  geometry_->set_transform_record(t1, 1);
  geometry_->set_transform_record(t0, 0);
  if (compose_record_2 != 0) geometry_->set_transform_record(t2, 2);
  if (rigid) {
    for (std::size_t i = members_.count(); i-- > 0;) {
      ZRV2_geometry* member = members_.at(i);
      const int kind = member->kind();
      if (kind != PARAMETRIC && kind != SPLINE && kind != CONIC) continue;
      if (kind == SPLINE) {
        ZRV2_spline* spline = member->as_spline();
        // A spline goes back to its base snapshot before it receives the new records, which are
        // the same ones the set has just taken.
        if (spline != nullptr) spline->restore_base_snapshot();
      }
      member->set_transform_record(t1, 1);
      member->set_transform_record(t0, 0);
      if (compose_record_2 != 0) member->set_transform_record(t2, 2);
    }
  }
  return true;
}
