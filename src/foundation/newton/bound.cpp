/*
 * Gives the bounds of a curve parameter their behaviour: a bound hands an action to the visit for
 * its type, tests whether a parameter lies on it and supplies the curve's point and derivatives
 * there. Curve limits and discontinuities evaluate their records unmoved on first request and keep
 * them until release_evaluation; the current transform is applied only to the copy handed out. A
 * discontinuity has one record per side, from which its values, gap and kind are read. It also
 * lists the row help records that use it and tells them when it is destroyed.
 */
#include "foundation/newton/bound.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "foundation/newton/bound_action.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "numeric/row_help_parameter.h"
#include "resolve/wrap_into_range.h"

namespace {

double curve_relative_tolerance(const ZRV2_geometry* curve) {
  return zrv2_relative_tolerance(curve != nullptr ? curve->context : nullptr);
}

// Wants a transformed record: asked for, and the curve's solve state is not idle.
bool maps_record(ZRV2_geometry* curve, int transformed) {
  return transformed != 0 && curve != nullptr && curve->phase() != 0;
}

// Too short a vector gives zero instead of a division by almost nothing. In `kind` its dot and
// cross products are then both 0, which counts as smooth for any res that is not negative.
ZRV2_vector_2d unit_or_zero(const ZRV2_vector_2d& v) {
  const double n = ZRV2_vector_2d::length(v);
  return n < zrv2_zero_length() ? ZRV2_vector_2d() : ZRV2_vector_2d(v.x / n, v.y / n);
}

}  // namespace

// ---- Evaluation records ----

ZRV2_curve_point::ZRV2_curve_point(ZRV2_geometry* geometry, double t, int transformed, int derivatives) : parameter(t) {
  // Without a geometry only the parameter is set. Derivatives are requested by passing their
  // address, so derivatives = 1 fills d1 and leaves d2 as constructed.
  if (geometry == nullptr) return;
  geometry->evaluate(t, &point, derivatives >= 1 ? &d1 : nullptr, derivatives >= 2 ? &d2 : nullptr, transformed, 2);
}

// The point takes the full transform, while the derivatives are directions and take only its
// rotation: with c = 0 and s = 1, (1, 0) becomes (0, -1). The record is changed in place, so a
// second call would move it twice.
void zrv2_map_curve_point(ZRV2_curve_point& record, ZRV2_geometry* curve) {
  if (curve == nullptr) return;
  ZRV2_transform_2d t;
  curve->current_transform(t);
  const double eps = curve_relative_tolerance(curve);
  const double sigma = zrv2_size_tolerance(curve->solve_state);
  if (t.is_identity(eps, sigma)) return;
  t.apply_to_point(record.point, eps);
  const double cs = t.c;
  const double sn = t.s;
  for (ZRV2_vector_2d* d : {&record.d1, &record.d2}) {
    const double x = d->x;
    const double y = d->y;
    d->assign(cs * x + sn * y, cs * y - sn * x);
  }
}

// ---- Dispatch ----

void ZRV2_bound::accept(ZRV2_bound_action& action, double res, double eps) {
  // A bound type without an accept of its own is visited as a function bound.
  action.visit_function_bound(*this, res, eps);
}
void ZRV2_function_bound::accept(ZRV2_bound_action& action, double res, double eps) {
  action.visit_function_bound(*this, res, eps);
}
void ZRV2_curve_bound::accept(ZRV2_bound_action& action, double res, double eps) {
  action.visit_curve_limit(*this, res, eps);
}
void ZRV2_parametric_limit::accept(ZRV2_bound_action& action, double res, double eps) {
  action.visit_parametric_limit(*this, res, eps);
}
void ZRV2_periodic_limit::accept(ZRV2_bound_action& action, double res, double eps) {
  action.visit_periodic_limit(*this, res, eps);
}
void ZRV2_ellipse_limit::accept(ZRV2_bound_action& action, double res, double eps) {
  action.visit_ellipse_limit(*this, res, eps);
}
// Only a true corner gets its own visit; smooth joins and discontinuities at a curve end share the
// other. Because `kind` remembers its answer, the res and eps of the first call decide until
// release_evaluation.
void ZRV2_discontinuity::accept(ZRV2_bound_action& action, double res, double eps) {
  if (kind(res, eps) == ZRV2_DISCON_CORNER) action.visit_corner_discontinuity(*this, res, eps);
  else action.visit_discontinuity(*this, res, eps);
}

// The comparison is strict, so a tol of 0 matches nothing, not even value_ itself.
int ZRV2_function_bound::is_at(double x, double tol) { return std::fabs(value_ - x) < tol ? 1 : 0; }

// ---- Curve limits ----

ZRV2_curve_limit::~ZRV2_curve_limit() { delete record_; }

// When limits() returns zero the range closes on itself, so hi and lo are one place and both sides
// are moved to lo before comparing. With a range of 0 to 10, value_ 0 and tol 0.1, x = 9.95 lies
// within tol of hi, becomes 0 and matches.
int ZRV2_curve_limit::is_at(double x, double tol) {
  if (curve_ == nullptr) return std::fabs(value_ - x) < tol ? 1 : 0;
  double hi = 0.0, lo = 0.0;
  if (curve_->limits(hi, lo)) return std::fabs(value_ - x) < tol ? 1 : 0;
  double v = value_;
  x = zrv2_wrap_into_range(x, curve_relative_tolerance(curve_), hi, lo);
  if (std::fabs(v - hi) < tol) v = lo;
  if (std::fabs(x - hi) < tol) x = lo;
  return std::fabs(v - x) < tol ? 1 : 0;
}

void ZRV2_curve_limit::evaluate_limit(int) {
  if (record_ != nullptr) return;
  record_ = new ZRV2_curve_point();
  record_->parameter = value_;
  if (curve_ != nullptr) curve_->evaluate(value_, &record_->point, &record_->d1, &record_->d2, 0, 2);
}

void ZRV2_curve_limit::release_evaluation(int) {
  delete record_;
  record_ = nullptr;
}

// The mapping works on the copy in out, so the stored record stays unmoved and can serve again
// under another transform. A given geometry supplies the transform in place of the bound's own
// curve.
void ZRV2_curve_limit::current_point(ZRV2_curve_point& out, ZRV2_geometry* geometry, int transformed) {
  evaluate_limit(0);
  out = *record_;
  ZRV2_geometry* mover = geometry != nullptr ? geometry : curve_;
  if (maps_record(mover, transformed)) zrv2_map_curve_point(out, mover);
}

double ZRV2_periodic_limit::image_beyond() {
  const double p = curve_ != nullptr ? curve_->period() : 0.0;
  return upper_ != 0 ? image_ + p : image_ - p;
}

// Moves the value by one period, down from an upper limit and up from a lower one: an upper value
// of 12 with period 10 gives 2. Without a curve the period is 0 and the value stays.
double ZRV2_periodic_limit::wrapped_value() {
  const double p = curve_ != nullptr ? curve_->period() : 0.0;
  return upper_ != 0 ? value_below() - p : value_above() + p;
}

// Nothing is stored here: the curve is evaluated at each call and receives the transformed flag
// itself, so mapping the result afterwards would move it twice.
void ZRV2_ellipse_limit::current_point(ZRV2_curve_point& out, ZRV2_geometry*, int transformed) {
  out = ZRV2_curve_point();
  out.parameter = value_;
  if (curve_ != nullptr) curve_->evaluate(value_, &out.point, &out.d1, &out.d2, transformed, 2);
}

// ---- Discontinuities ----

ZRV2_discontinuity::~ZRV2_discontinuity() {
  // The users are told while the list and both records still exist. The loop computes each slot
  // from user_count_, so `forget` must not remove entries from this list.
  for (std::size_t i = 0; i < user_count_; ++i) users_[user_capacity_ - user_count_ + i]->forget(this);
  user_count_ = 0;
  delete sides_[0];
  delete sides_[1];
  if (users_ != user_slots_) delete[] users_;
}

void ZRV2_discontinuity::evaluate_limit(int side) {
  side = side != 0 ? 1 : 0;
  if (sides_[side] != nullptr || curve_ == nullptr) return;
  auto* record = new ZRV2_curve_point();
  ZRV2_vector_2d before, after;
  // The handler numbers its discontinuities from 1 (their place between the end limits); the curve
  // counts them from 0. Asked with the handler's number, every bound read the next corner and the
  // last one a corner that is not there.
  // Asked unmoved, as the other records here: `side_point` maps a record through the current transform
  // when asked, so a record already moved in a phase would be moved twice.
  if (index_ >= 1) curve_->discontinuity_data(index_ - 1, &record->parameter, &record->point, &before, &after, 0);
  record->d1 = side == 0 ? before : after;
  // Across a gap the piece above starts at the gap's end, not where the piece below stops: side 1
  // reads that parameter and the point there, so the bound's value above lies beyond the gap.
  if (side == 1 && index_ >= 1) {
    const double far = curve_->discontinuity_side_parameter(index_ - 1, 1);
    if (far != record->parameter) {
      record->parameter = far;
      // Only the point is read again; the first derivative stays the `after` value already
      // obtained.
      curve_->evaluate(far, &record->point, nullptr, nullptr, 0, 0);
    }
  }
  // The second derivative of the piece on this side (evaluate's side 1 is the lower piece).
  curve_->evaluate(record->parameter, nullptr, nullptr, &record->d2, 0, side == 0 ? 1 : 0);
  sides_[side] = record;
}

// The result is null only when there is no curve; callers must allow for that.
ZRV2_curve_point* ZRV2_discontinuity::side_record_checked(int side) {
  side = side != 0 ? 1 : 0;
  evaluate_limit(side);
  return sides_[side];
}

const ZRV2_curve_point* ZRV2_discontinuity::side_record(int side) { return side_record_checked(side); }

double ZRV2_discontinuity::value_below() {
  const ZRV2_curve_point* r = side_record_checked(0);
  return r != nullptr ? r->parameter : 0.0;
}
double ZRV2_discontinuity::value_above() {
  const ZRV2_curve_point* r = side_record_checked(1);
  return r != nullptr ? r->parameter : 0.0;
}
// Changes only the parameter: the point and derivatives stay those of the evaluated place. The new
// value is lost at release_evaluation, after which the record is evaluated again.
void ZRV2_discontinuity::set_value_below(double x) {
  if (ZRV2_curve_point* r = side_record_checked(0)) r->parameter = x;
}
void ZRV2_discontinuity::set_value_above(double x) {
  if (ZRV2_curve_point* r = side_record_checked(1)) r->parameter = x;
}

int ZRV2_discontinuity::is_at(double x, double tol) {
  double hi = 0.0, lo = 0.0;
  const bool bounded = curve_ == nullptr || curve_->limits(hi, lo);
  if (bounded) return (value_below() - tol < x && x < value_above() + tol) ? 1 : 0;
  const double e = curve_relative_tolerance(curve_);
  x = zrv2_wrap_into_range(x, e, hi, lo);
  const double a = zrv2_wrap_into_range(value_above(), e, hi, lo);
  // Taking tol off before the comparison keeps a corner without a gap in the plain interval test.
  // If a is still smaller, the gap crosses the seam: in a range of 0 to 10 with tol 0.1, a gap
  // from 9 to 11 gives b = 8.9 and a = 1, so 9.5 and 0.5 match and 5 does not.
  const double b = zrv2_wrap_into_range(value_below(), e, hi, lo) - tol;
  if (a >= b) return (b < x && x < a + tol) ? 1 : 0;
  return (x > b || x < a + tol) ? 1 : 0;  // the gap straddles the seam
}

void ZRV2_discontinuity::select_side(int side) {
  side = side != 0 ? 1 : 0;
  evaluate_limit(side);
  current_side_ = side;
}

// The kind is derived from the side records, so it is dropped with them. Pointers obtained from
// side_record are invalid afterwards. A nonzero keep_side preserves the selected side, which the
// next request evaluates anew.
void ZRV2_discontinuity::release_evaluation(int keep_side) {
  delete sides_[0];
  delete sides_[1];
  sides_[0] = sides_[1] = nullptr;
  kind_ = ZRV2_DISCON_UNCLASSIFIED;
  if (keep_side == 0) current_side_ = 0;
}

void ZRV2_discontinuity::current_point(ZRV2_curve_point& out, ZRV2_geometry* geometry, int transformed) {
  side_point(current_side_, out, geometry, transformed);
}

void ZRV2_discontinuity::side_point(int side, ZRV2_curve_point& out, ZRV2_geometry* geometry, int transformed) {
  const ZRV2_curve_point* r = side_record_checked(side);
  out = r != nullptr ? *r : ZRV2_curve_point();
  ZRV2_geometry* mover = geometry != nullptr ? geometry : curve_;
  if (maps_record(mover, transformed)) zrv2_map_curve_point(out, mover);
}

int ZRV2_discontinuity::kind(double res, double eps) {
  if (kind_ != ZRV2_DISCON_UNCLASSIFIED || curve_ == nullptr) return kind_;
  const ZRV2_curve_point* s0 = side_record_checked(0);
  const ZRV2_curve_point* s1 = side_record_checked(1);
  double hi = 0.0, lo = 0.0;
  // Ends are checked before tangents, since a discontinuity at an end of a bounded curve is
  // classed by its place alone. A closed curve skips this.
  if (curve_->limits(hi, lo)) {
    const double tolp = curve_->parameter_tolerance();
    if (std::fabs(s0->parameter - lo) <= tolp) return kind_ = ZRV2_DISCON_AT_START;
    if (std::fabs(s1->parameter - hi) <= tolp) return kind_ = ZRV2_DISCON_AT_END;
  }
  const ZRV2_vector_2d t0 = unit_or_zero(s0->d1);
  const ZRV2_vector_2d t1 = unit_or_zero(s1->d1);
  // For unit tangents this is the sine of the angle between them. The sign of the dot product is
  // needed as well: (1, 0) against (-1, 0) has cross 0 but is a reversal, hence a corner.
  const double cross = std::fabs(ZRV2_vector_2d::cross(t0, t1));
  kind_ = (ZRV2_vector_2d::dot(t0, t1) >= 0.0 && cross <= res) ? ZRV2_DISCON_SMOOTH : ZRV2_DISCON_CORNER;
  // Marks a bend that passes res but not the finer eps: with res 0.01 and eps 0.000001, a cross of
  // 0.001 is smooth and nearly smooth.
  nearly_smooth_ = (kind_ == ZRV2_DISCON_SMOOTH && cross > eps) ? 1 : 0;
  return kind_;
}

int ZRV2_discontinuity::has_gap() {
  const double tolp = curve_ != nullptr ? curve_->parameter_tolerance() : 0.0;
  return std::fabs(value_above() - value_below()) > tolp ? 1 : 0;
}

double ZRV2_discontinuity::current_parameter() {
  const ZRV2_curve_point* r = side_record_checked(current_side_);
  return r != nullptr ? r->parameter : 0.0;
}

// The list fills from the high end down, so the newest entry has the lowest index. When 4 slots
// are full, the entries move to slots 4 to 7 of a block of 8 and the new one takes slot 3.
// Repeated records are not filtered out.
void ZRV2_discontinuity::register_user(ZRV2_row_help_parameter* record) {
  if (user_count_ == user_capacity_) {
    const std::size_t n = user_capacity_ * 2;
    if (n > SIZE_MAX / sizeof(ZRV2_row_help_parameter*)) throw std::bad_alloc();
    auto** block = new ZRV2_row_help_parameter*[n];
    // Entries keep their order at the high end of the new block.
    for (std::size_t i = 0; i < user_count_; ++i) block[n - user_count_ + i] = users_[user_capacity_ - user_count_ + i];
    if (users_ != user_slots_) delete[] users_;
    users_ = block;
    user_capacity_ = n;
  }
  ++user_count_;
  users_[user_capacity_ - user_count_] = record;
}

// Removes one entry, the newest match. Newer entries move up one slot, so the order of the rest is
// kept and the free slot lies at the low end. False when the record is not listed.
bool ZRV2_discontinuity::remove_user(ZRV2_row_help_parameter* record) {
  ZRV2_row_help_parameter** top = users_ + (user_capacity_ - user_count_);
  for (std::size_t i = 0; i < user_count_; ++i) {
    if (top[i] != record) continue;
    for (std::size_t j = i; j > 0; --j) top[j] = top[j - 1];  // close the gap from the newest end
    --user_count_;
    return true;
  }
  return false;
}

// Index 0 is the user registered last; an index past the end gives null.
ZRV2_row_help_parameter* ZRV2_discontinuity::user_at(std::size_t i) const {
  return i < user_count_ ? users_[user_capacity_ - user_count_ + i] : nullptr;
}

// Besides the curve itself, a geometry counts when its underlying geometry or base curve is that
// curve. Each is followed for one step only.
int zrv2_bound_belongs_to(ZRV2_discontinuity* discontinuity, ZRV2_geometry* geometry) {
  if (discontinuity == nullptr || geometry == nullptr) return 0;
  ZRV2_geometry* curve = discontinuity->curve();
  if (curve == nullptr) return 0;
  if (geometry == curve || geometry->underlying_geometry() == curve || geometry->base_curve() == curve) return 1;
  return 0;
}

// ---- Base visits: nothing ----

void ZRV2_bound_action::visit_function_bound(ZRV2_bound&, double, double) {}
void ZRV2_bound_action::visit_curve_limit(ZRV2_curve_bound&, double, double) {}
void ZRV2_bound_action::visit_parametric_limit(ZRV2_parametric_limit&, double, double) {}
void ZRV2_bound_action::visit_periodic_limit(ZRV2_periodic_limit&, double, double) {}
void ZRV2_bound_action::visit_discontinuity(ZRV2_discontinuity&, double, double) {}
void ZRV2_bound_action::visit_corner_discontinuity(ZRV2_discontinuity&, double, double) {}
void ZRV2_bound_action::visit_ellipse_limit(ZRV2_ellipse_limit&, double, double) {}
