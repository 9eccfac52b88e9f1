/*
 * Keeps copies of a spline's control points, weights, knots and scale direction and puts them back
 * later. A capture reads them through the spline's accessors and remembers the spline as owner;
 * restore and exchange write to that owner and do nothing before a first capture. The spline
 * methods further down pick the record, directly or by solve phase, and a full capture also
 * rebuilds a curve inside the record.
 */
#include "geometry/curves/spline_data_snapshot.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/newton/bspline.h"
#include "geometry/curves/spline.h"
#include "interface/solve_state.h"

ZRV2_spline_data_snapshot::ZRV2_spline_data_snapshot() = default;
ZRV2_spline_data_snapshot::~ZRV2_spline_data_snapshot() = default;

void ZRV2_spline_data_snapshot::read_from(ZRV2_spline* spline, int transformed) {
  const int n = spline->spline_control_point_count();
  const int order = spline->spline_order();
  points_.resize(0);
  points_.resize(n);
  weights_.resize(n);
  for (int i = 0; i < n; ++i) {
    spline->spline_control_point(points_[i], i, transformed);
    weights_[i] = spline->spline_weight(i);
  }
  // Without control points the knot array is emptied too, whatever order the spline reports.
  const int knot_count = n > 0 ? n + order : 0;
  knots_.resize(knot_count);
  for (int i = 0; i < knot_count; ++i) knots_[i] = spline->spline_knot(i);
  spline->spline_scale_direction(scale_direction_);
}

// Light capture: the record's curve and structure flag stay as they were. Points are read with the
// transform requested, unlike in exchange.
void ZRV2_spline_data_snapshot::capture(ZRV2_spline* spline) {
  if (spline == nullptr) return;
  owner_ = spline;
  read_from(spline, 1);
}

// Never changes the spline's size. With n = 6 and order 4, a record of 4 points and 8 knots sets
// the first 4 points, skips the weights, since they go in only as a full set, and writes 8 of the
// 10 knots singly.
void ZRV2_spline_data_snapshot::restore() {
  ZRV2_spline* const spline = owner_;
  if (spline == nullptr) return;
  const int n = spline->spline_control_point_count();
  const int order = spline->spline_order();
  // Points first with the old weights, then the weights, which keep the positions just set.
  const int points = std::min(n, points_.count());
  for (int i = 0; i < points; ++i) spline->set_spline_control_point(i, points_[i]);
  if (n > 0 && weights_.size() >= n) spline->set_spline_weights(weights_.data());
  if (n > 0 && knots_.size() >= n + order) {
    spline->set_knot_vector(knots_.data());
  } else {
    const int knots = std::min(n > 0 ? n + order : 0, knots_.size());
    for (int i = 0; i < knots; ++i) spline->set_spline_knot(i, knots_[i]);
  }
  spline->set_scaling_direction(scale_direction_);
}

void ZRV2_spline_data_snapshot::exchange() {
  ZRV2_spline* const spline = owner_;
  if (spline == nullptr) return;
  // These copies must be taken before read_from overwrites the record with the spline's present
  // data.
  ZRV2_small_point_array old_points(points_);
  Tarnis::zrv2::matrix::v1::vector old_weights(weights_);
  Tarnis::zrv2::matrix::v1::vector old_knots(knots_);
  const ZRV2_vector_2d old_direction = scale_direction_;
  const int old_n = old_points.count();
  // The record stores no order, so it follows from n + order knots: 10 knots and 6 points give
  // order 4.
  const int order = old_knots.size() - old_n;

  const int current_periodic = spline->has_bounds() ? 0 : 1;
  const int current_rational = spline->spline_is_rational();
  read_from(spline, 0);
  int periodic = current_periodic;
  int rational = current_rational;
  // Only a record captured with structure 1 trades periodicity and rationality; otherwise the
  // spline keeps its own flags.
  if (structure_ == 1) {
    periodic = periodic_;
    rational = rational_;
    periodic_ = current_periodic;
    rational_ = current_rational;
  }
  spline->set_scaling_direction(old_direction);
  // Weights missing from a record read as 1.
  if (old_weights.size() < old_n) {
    const int had = old_weights.size();
    old_weights.resize(old_n);
    for (int i = had; i < old_n; ++i) old_weights[i] = 1.0;
  }
  // Recapture must be 0 here: a full capture would overwrite the regular records, including the
  // data just swapped into one of them.
  spline->set_data(periodic, rational, order, old_n, old_points.data(), old_weights.data(), old_knots.data(), 0);
}

void ZRV2_spline_data_snapshot::set_control_point(int index, const ZRV2_vector_2d& point) {
  // The array first follows the owner's present count, so an index valid for the spline is valid
  // here; others are ignored.
  if (owner_ != nullptr) points_.resize(owner_->spline_control_point_count());
  if (index >= 0 && index < points_.count()) points_[index] = point;
}

void ZRV2_spline_data_snapshot::set_control_points(const ZRV2_vector_2d* points) {
  if (points == nullptr) return;
  if (owner_ != nullptr) points_.resize(owner_->spline_control_point_count());
  // The caller must supply at least as many points as the owner has, because no count is passed.
  for (int i = 0; i < points_.count(); ++i) points_[i] = points[i];
}

// ---- The spline's records ----

void ZRV2_spline::capture_snapshot(ZRV2_spline_data_snapshot* record, int structure) {
  if (record == nullptr) return;
  record->capture(this);
  record->structure_ = structure;
  if (structure == 1) {
    record->periodic_ = has_bounds() ? 0 : 1;
    record->rational_ = spline_is_rational();
  }
  if (record->curve_ == nullptr) record->curve_ = std::make_unique<ZRV2_bspline_curve>();
  else record->curve_->clear();
  const int n = record->points_.count();
  const int order = spline_order();
  // An empty spline leaves the record captured, with its curve cleared.
  if (n <= 0 || order <= 0) return;
  // Knots come before resize_control_points, which is given no count. For order 4 and n = 6 this
  // passes degree 3 and 10 knots.
  record->curve_->set_knots(order - 1, n + order, record->knots_.data(), nullptr);
  if (!record->curve_->resize_control_points()) return;
  std::vector<ZRV2_homogeneous_point> triples(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    triples[static_cast<std::size_t>(i)] = zrv2_make_homogeneous(record->points_[i], record->weights_[i]);
  record->curve_->set_control_points(triples.data());
}

void ZRV2_spline::create_creation_snapshot() {
  // A replaced record takes its curve with it: evaluation returns to the own curve first.
  if (override_ != nullptr) override_ = nullptr;
  creation_ = std::make_unique<ZRV2_spline_data_snapshot>();
  // Structure 1 makes a later exchange of this record carry the periodic and rational flags as
  // well.
  capture_snapshot(creation_.get(), 1);
}

void ZRV2_spline::capture_all_snapshots() {
  capture_snapshot(saved_.get(), 0);
  capture_snapshot(initial_.get(), 0);
  capture_snapshot(phase1_.get(), 0);
  capture_snapshot(phase2_.get(), 0);
  capture_snapshot(phase3_.get(), 0);
}

void ZRV2_spline::capture_saved_snapshot() { saved_->capture(this); }
void ZRV2_spline::capture_initial_snapshot() { initial_->capture(this); }
void ZRV2_spline::restore_saved_snapshot() { saved_->restore(); }
void ZRV2_spline::restore_initial_snapshot() { initial_->restore(); }
void ZRV2_spline::exchange_saved_snapshot() { saved_->exchange(); }
void ZRV2_spline::exchange_initial_snapshot() { initial_->exchange(); }
// Only ownership moves, so a pointer obtained earlier from saved_snapshot() now refers to the
// initial record.
void ZRV2_spline::swap_saved_and_initial() { std::swap(saved_, initial_); }

int ZRV2_spline::phase_snapshot_number(int phase) {
  switch (phase) {
    case 2:
    case 5:
    case 6:
      return 2;
    case 7:
    case 8:
    case 9:
      return 3;
    default:
      return 1;
  }
}

ZRV2_spline_data_snapshot* ZRV2_spline::phase_snapshot(int number) const {
  switch (number) {
    case 2:
      return phase2_.get();
    case 3:
      return phase3_.get();
    default:
      return phase1_.get();
  }
}

// Phases in one group share a record: a save in phase 5 is what a restore in phase 6 reads, while
// phase 7 uses another.
void ZRV2_spline::save_phase_snapshot() { phase_snapshot(phase_snapshot_number(phase()))->capture(this); }

bool ZRV2_spline::restore_phase_snapshot() {
  ZRV2_spline_data_snapshot* const record = phase_snapshot(phase_snapshot_number(phase()));
  // A null owner marks a record that was never captured.
  if (record->owner() == nullptr) return false;
  record->restore();
  return true;
}

bool ZRV2_spline::snapshot_points(int which, ZRV2_small_point_array& out) {
  ZRV2_spline_data_snapshot* const record = which == 0 ? saved_.get() : (which == 1 ? initial_.get() : nullptr);
  if (record == nullptr || record->owner() == nullptr) return false;
  out = record->points();
  return true;
}

bool ZRV2_spline::store_snapshot_points(int which, const ZRV2_small_point_array& points) {
  ZRV2_spline_data_snapshot* const record = which == 0 ? saved_.get() : (which == 1 ? initial_.get() : nullptr);
  if (record == nullptr || record->owner() == nullptr) return false;
  const int n = std::min(points.count(), spline_control_point_count());
  // Surplus points are dropped, and points past a short array keep their values. The spline itself
  // changes only at the next restore or exchange, and the record's curve is not rebuilt.
  for (int i = 0; i < n; ++i) record->set_control_point(i, points[i]);
  return true;
}

// Does the same as restore_saved_snapshot, but tells the caller whether there was anything to
// restore.
bool ZRV2_spline::restore_base_snapshot() {
  if (saved_->owner() == nullptr) return false;
  saved_->restore();
  return true;
}
