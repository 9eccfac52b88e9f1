/*
 * Lets a copy geometry take part in position caching without holding points of its own. Capturing
 * stores its transform records 0 and 1, and only restore_full writes those back. The other
 * restores ask the cache of the underlying geometry for a fit and move the copy by its inverse, so
 * that cache must exist and hold a capture.
 */
#include "geometry/caches/copy_geometry_position_cache.h"

#include "interface/manager_globals.h"
#include "interface/solve_state.h"

ZRV2_copy_geometry_position_cache::ZRV2_copy_geometry_position_cache(ZRV2_geometry* copy)
    : ZRV2_geometry_position_cache(copy) {
  capture_positions(1);
}

int ZRV2_copy_geometry_position_cache::current_fit_type() const {
  // The fit has to describe the same record that the phase in force uses, or its inverse would
  // undo the wrong motion.
  return ZRV2_geometry::phase_uses_record_2(geometry_->phase()) ? 2 : 0;
}

bool ZRV2_copy_geometry_position_cache::capture_positions(int) {
  record_0_ = geometry_->record(0);
  record_1_ = geometry_->record(1);
  return true;
}

bool ZRV2_copy_geometry_position_cache::capture_full(ZRV2_manager_globals*, ZRV2_solve_state*) {
  return capture_positions(0);
}

bool ZRV2_copy_geometry_position_cache::restore_full(ZRV2_solve_state*) {
  geometry_->set_transform_record(record_0_, 0);
  geometry_->set_transform_record(record_1_, 1);
  return true;
}

bool ZRV2_copy_geometry_position_cache::rebase(int, int) { return true; }
bool ZRV2_copy_geometry_position_cache::restore(int) { return true; }

bool ZRV2_copy_geometry_position_cache::fit_transform(ZRV2_transform_2d* out, int type, ZRV2_geometry* geometry,
                                                      int use_untransformed) {
  if (out == nullptr) return false;
  ZRV2_geometry* underlying = geometry_->underlying_geometry();
  // A geometry that is its own underlying one would lead back to this cache and recurse without
  // end.
  if (underlying == nullptr || underlying == geometry_) return false;
  ZRV2_geometry_position_cache* cache = underlying->position_cache();
  if (cache == nullptr) return false;
  return cache->fit_transform(out, type, geometry != nullptr ? geometry : geometry_, use_untransformed);
}

bool ZRV2_copy_geometry_position_cache::restore_initial_position(ZRV2_geometry*, int from_untransformed) {
  ZRV2_transform_2d t;
  if (!fit_transform(&t, current_fit_type(), nullptr, from_untransformed)) return false;
  ZRV2_transform_2d inverse;
  t.inverse(inverse, relative_tolerance());
  geometry_->apply_transform(inverse, 0);
  return true;
}

bool ZRV2_copy_geometry_position_cache::restore_captured_position() {
  ZRV2_transform_2d t1;
  ZRV2_transform_2d t2;
  // Both fits are taken before the first move, because moving the copy changes the position that
  // the second fit reads.
  if (!fit_transform(&t1, 1, nullptr, 0) || !fit_transform(&t2, current_fit_type(), nullptr, 0)) return false;
  ZRV2_transform_2d inverse;
  // The motions are undone in reverse order: t2 led from the cached initial position to the
  // current one, t1 from the raw position to the initial one.
  t2.inverse(inverse, relative_tolerance());
  geometry_->apply_transform(inverse, 0);
  t1.inverse(inverse, relative_tolerance());
  geometry_->apply_transform(inverse, 0);
  return true;
}

bool ZRV2_copy_geometry_position_cache::move_geometry_to_cache() { return restore_initial_position(nullptr, 0); }
