/*
 * Keeps and restores the control points of splines and conics, and expresses a curve's change of
 * position as transforms. The base class holds the sequence of steps, while each kind supplies how
 * points and snapshots are read and written. Capturing fills the raw and untransformed copies,
 * which restoring and rebasing then use, so a capture has to come first; construction already
 * makes one. With the shape flag set, a transform is found by placing temporary points at the raw
 * control points, moving them to their targets and fitting one motion over the whole group.
 */
#include "geometry/caches/control_point_position_caches.h"

#include <cstddef>
#include <memory>
#include <vector>

#include "geometry/curves/conic.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "resolve/transform_fit.h"

namespace {

// Temporary points, one at each given position, in a curve's solve state and context. The fit reads
// its members oldest first, which is control-point order.
class ControlPointGroup {
 public:
  // Every point is owned by points_ and only referred to by members_. Each one is allocated
  // separately, so the addresses held by the stack stay valid when the vector moves its elements.
  ControlPointGroup(const ZRV2_small_point_array& at, ZRV2_solve_state* state, ZRV2_manager_globals* context) {
    points_.reserve(static_cast<std::size_t>(at.count()));
    for (int i = 0; i < at.count(); ++i) {
      points_.push_back(std::make_unique<ZRV2_point>(at[i], state, context));
      members_.push(points_.back().get());
    }
  }

  ZRV2_point& operator[](int i) { return *points_[static_cast<std::size_t>(i)]; }
  const ZRV2_stack<ZRV2_geometry>& members() const { return members_; }

 private:
  std::vector<std::unique_ptr<ZRV2_point>> points_;
  ZRV2_stack<ZRV2_geometry> members_;
};

}  // namespace

// ---- Common steps ----

void ZRV2_control_point_position_cache::construct_snapshot() {
  // The initial copy is written back as the curve's own points, so after construction the curve's
  // own shape is the untransformed one.
  capture_positions(1);
  write_points(geometry_, initial_);
}

bool ZRV2_control_point_position_cache::accepts(const ZRV2_geometry* g) const {
  return g != nullptr && g->kind() == geometry_->kind();
}

void ZRV2_control_point_position_cache::read_own(ZRV2_control_point_copy& out) {
  ZRV2_solve_state* state = geometry_->solve_state;
  if (state == nullptr) {  // no solve state: the phase reads as 0 already
    read_points(geometry_, out);
    return;
  }
  // The scope must enclose the read, since the transform applied to the points depends on the
  // phase in force.
  ZRV2_scoped_phase scope(0, state, 1);
  read_points(geometry_, out);
}

void ZRV2_control_point_position_cache::untransform(ZRV2_control_point_copy& copy) const {
  ZRV2_transform_2d inverse;
  // Raw points are record 0 applied to the untransformed ones, so its inverse leads back: if
  // record 0 shifts by (2, 0), a raw point (5, 1) becomes (3, 1).
  inverse_record_0(inverse);
  const double eps = relative_tolerance();
  for (int i = 0; i < copy.points.count(); ++i) inverse.apply_to_point(copy.points[i], eps);
}

bool ZRV2_control_point_position_cache::capture_positions(int also_initial) {
  ZRV2_control_point_copy snapshot;
  // The curve's own points serve both when the flag is set and when the curve has no snapshot to
  // give.
  if (shape_flag_ == 0 && read_snapshot(0, snapshot)) raw_ = snapshot;
  else read_own(raw_);
  if (shape_flag_ == 0 && read_snapshot(1, snapshot)) {
    untransformed_ = snapshot;
  } else {
    // Without an initial snapshot the untransformed copy is derived from raw_, so raw_ has to be
    // filled before this step.
    untransformed_ = raw_;
    untransform(untransformed_);
  }
  if (also_initial != 0) initial_ = untransformed_;
  return true;
}

bool ZRV2_control_point_position_cache::capture_full(ZRV2_manager_globals*, ZRV2_solve_state* state) {
  read_own(full_);
  // The own points alone do not fix where the curve is shown, so the transform records are saved
  // with them and put back together by restore_full.
  capture_records(state);
  return true;
}

bool ZRV2_control_point_position_cache::restore_full(ZRV2_solve_state* state) {
  restore_records(state);
  write_points(geometry_, full_);
  return true;
}

bool ZRV2_control_point_position_cache::restore_captured_position() {
  write_points(geometry_, raw_);
  return true;
}

bool ZRV2_control_point_position_cache::restore_initial_position(ZRV2_geometry* geometry, int from_untransformed) {
  ZRV2_geometry* g = geometry != nullptr ? geometry : geometry_;
  // Another geometry may receive the copy only if its kind matches, because write_points handles
  // just the kind of this cache.
  if (!accepts(g)) return false;
  write_points(g, from_untransformed != 0 ? untransformed_ : initial_);
  return true;
}

bool ZRV2_control_point_position_cache::restore(int reapply) {
  if (shape_flag_ == 0) {
    // The owner keeps the records: only the control points go back.
    write_points(geometry_, reapply != 0 ? raw_ : untransformed_);
    return true;
  }
  write_points(geometry_, raw_);
  ZRV2_transform_2d t1;
  // Type 1 fits the motion from the raw to the untransformed points; it uses the cached copies
  // alone and does not depend on where the curve is now.
  if (!fit_transform(&t1, 1, nullptr, 1)) return false;
  const ZRV2_transform_2d identity;
  store_restore_records(t1, reapply, &identity);
  return true;
}

bool ZRV2_control_point_position_cache::fit_transform(ZRV2_transform_2d* out, int type, ZRV2_geometry* geometry,
                                                      int use_untransformed) {
  if (out == nullptr) return false;
  ZRV2_geometry* g = geometry != nullptr ? geometry : geometry_;
  if (!accepts(g)) return false;
  if (shape_flag_ == 0) {
    *out = ZRV2_transform_2d();
    return true;
  }
  // An unknown type counts as success and leaves the caller's transform as it was.
  if (type != 0 && type != 1 && type != 2) return true;
  ZRV2_solve_state* state = g->solve_state;
  if (state == nullptr || g->context == nullptr) return false;
  const ZRV2_control_point_copy& cached = use_untransformed != 0 ? untransformed_ : initial_;
  const int n = raw_.points.count();
  // Points are paired by index, so both copies must have the same number of points.
  if (cached.points.count() != n) return false;

  ControlPointGroup group(raw_.points, state, g->context);
  // This sets record 1 of each temporary point, taking it from its raw to its cached position.
  // Type 1 needs no more than that.
  for (int i = 0; i < n; ++i) group[i].move_to_point(cached.points[i], 0);
  if (type != 1) {
    // The phase chooses both the position read from the curve and the record that move_point_to
    // changes. Type 0 therefore works in phase 4, and type 2 in phase 5, which uses record 2.
    ZRV2_scoped_phase scope(type == 0 ? 4 : 5, state, 1);
    ZRV2_control_point_copy current;
    read_points(g, current);
    if (current.points.count() != n) return false;
    for (int i = 0; i < n; ++i) group[i].move_point_to(current.points[i], 0);
  }
  ZRV2_transform_fit fit(group.members(), g->context, state);
  ZRV2_transform_2d t;
  // The fit goes into a local transform, so a failed fit leaves the caller's transform unchanged.
  if (fit.fit(type, &t, nullptr, nullptr, nullptr) == 0) return false;
  *out = t;
  return true;
}

bool ZRV2_control_point_position_cache::rebase(int keep_current, int compose_record_2) {
  // Raw points become the base snapshot and untransformed points the initial one, the same pairing
  // that capture_positions reads back.
  write_snapshot(0, raw_);
  write_snapshot(1, untransformed_);
  bool ok = true;
  if (shape_flag_ == 0) {
    if (!keeps_current(keep_current)) write_points(geometry_, raw_);
  } else {
    ok = rebase_fitted(keep_current, compose_record_2);
  }
  // This step runs even when the fitted rebase returned false, because the snapshots have been
  // replaced by then.
  after_rebase();
  return ok;
}

bool ZRV2_control_point_position_cache::rebase_fitted(int keep_current, int compose_record_2) {
  const int n = raw_.points.count();
  if (n == 0) return true;  // nothing to fit, nothing to write
  ZRV2_solve_state* state = geometry_->solve_state;
  ZRV2_manager_globals* ctx = context();
  if (state == nullptr || ctx == nullptr || untransformed_.points.count() != n) return false;

  // Each point: record 1 onto the untransformed point, the current record onto the curve's point in
  // the phase in force, record 2 onto the curve's point in phase 5.
  ControlPointGroup group(raw_.points, state, ctx);
  ZRV2_control_point_copy current;
  // The current position must be read before the raw points are written back below, as that write
  // changes the curve being read.
  read_points(geometry_, current);
  if (current.points.count() != n) return false;
  for (int i = 0; i < n; ++i) {
    group[i].move_to_point(untransformed_.points[i], 0);
    group[i].move_point_to(current.points[i], 0);
  }
  {
    ZRV2_scoped_phase scope(5, state, 1);
    read_points(geometry_, current);
    if (current.points.count() != n) return false;
    for (int i = 0; i < n; ++i) group[i].move_point_to(current.points[i], 0);
  }

  ZRV2_transform_fit fit(group.members(), ctx, state);
  ZRV2_transform_2d t1;
  ZRV2_transform_2d t0;
  ZRV2_transform_2d t2;
  if (fit.fit(1, &t1, nullptr, nullptr, nullptr) == 0) return false;
  if (keeps_current(keep_current)) {
    if (fit.fit(0, &t0, nullptr, nullptr, nullptr) == 0) return false;
    if (compose_record_2 != 0 && fit.fit(2, &t2, nullptr, nullptr, nullptr) == 0) return false;
  } else {
    // When the present position is not kept, record 0 just cancels record 1. If record 1 shifts
    // raw points by (-2, 0), record 0 shifts them by (2, 0) and the curve ends at its raw points.
    t1.inverse(t0, relative_tolerance());
    t2 = t0;
  }
  // All fits are finished by here; a new step that can fail belongs above this line, or a failure
  // would leave the curve half changed.
  write_points(geometry_, raw_);
  geometry_->set_transform_record(t1, 1);
  geometry_->set_transform_record(t0, 0);
  if (compose_record_2 != 0) geometry_->set_transform_record(t2, 2);
  return true;
}

// ---- Spline ----

ZRV2_spline_position_cache::ZRV2_spline_position_cache(ZRV2_geometry* geometry, int shape_flag)
    : ZRV2_control_point_position_cache(geometry, shape_flag) {
  // Called here and not in the base constructor, where the virtual reads and writes would not yet
  // reach this class.
  construct_snapshot();
}

void ZRV2_spline_position_cache::read_points(ZRV2_geometry* g, ZRV2_control_point_copy& out) {
  zrv2_read_spline_control_points(g, out.points);
  out.rho = 0.0;
}

void ZRV2_spline_position_cache::write_points(ZRV2_geometry* g, const ZRV2_control_point_copy& copy) {
  zrv2_set_spline_control_points(g, copy.points);
}

bool ZRV2_spline_position_cache::read_snapshot(int which, ZRV2_control_point_copy& out) {
  ZRV2_spline* spline = geometry_->as_spline();
  if (spline == nullptr) return false;
  ZRV2_small_point_array points;
  if (!spline->snapshot_points(which, points)) return false;
  out.points = points;
  out.rho = 0.0;
  return true;
}

void ZRV2_spline_position_cache::write_snapshot(int which, const ZRV2_control_point_copy& copy) {
  ZRV2_spline* spline = geometry_->as_spline();
  if (spline != nullptr) spline->store_snapshot_points(which, copy.points);
}

// ---- Conic ----

ZRV2_conic_position_cache::ZRV2_conic_position_cache(ZRV2_geometry* geometry, int shape_flag)
    : ZRV2_control_point_position_cache(geometry, shape_flag) {
  construct_snapshot();
}

void ZRV2_conic_position_cache::read_points(ZRV2_geometry* g, ZRV2_control_point_copy& out) {
  out.rho = zrv2_read_conic_control_points(g, out.points);
}

void ZRV2_conic_position_cache::write_points(ZRV2_geometry* g, const ZRV2_control_point_copy& copy) {
  zrv2_set_conic_control_points(g, copy.points, copy.rho);
}

bool ZRV2_conic_position_cache::read_snapshot(int which, ZRV2_control_point_copy& out) {
  auto* conic = dynamic_cast<ZRV2_conic*>(geometry_);
  if (conic == nullptr) return false;
  ZRV2_small_point_array points;
  double rho = 0.0;
  // Bezier records count from 1 and snapshots from 0, so snapshot 0 is record 1 and snapshot 1 is
  // record 2.
  if (!conic->bezier_record(which + 1, points, rho)) return false;
  out.points = points;
  out.rho = rho;
  return true;
}

void ZRV2_conic_position_cache::write_snapshot(int which, const ZRV2_control_point_copy& copy) {
  auto* conic = dynamic_cast<ZRV2_conic*>(geometry_);
  if (conic != nullptr) conic->store_bezier_record(which + 1, copy.points, copy.rho);
}

void ZRV2_conic_position_cache::after_rebase() { geometry_->rebuild_conic(); }
