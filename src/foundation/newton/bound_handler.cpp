/*
 * Keeps a Newton unknown inside its range and tells the engine which pair of bounds encloses it.
 * The simple handlers embed one upper and one lower bound and differ in how clamp treats a value
 * outside: put it on the limit, or wrap it by a period. The general handler builds a sorted chain
 * of end limits and discontinuities, finds a segment in it by binary search and remembers the
 * current segment by index. Its chain must be built by update_limits before clamp, find_segment or
 * step_status can answer, and fits_curve decides whether the next update rebuilds the chain or
 * only refreshes it.
 */
#include "foundation/newton/bound_handler.h"

#include <cmath>
#include <limits>

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "resolve/wrap_into_range.h"

namespace {

using zrv2_numeric::kTwoPi;

double context_eps(const ZRV2_manager_globals* context) { return zrv2_relative_tolerance(context); }

double curve_eps(const ZRV2_geometry* curve) {
  return zrv2_relative_tolerance(curve != nullptr ? curve->context : nullptr);
}

}  // namespace

// ---- Limit handler ----

int ZRV2_limit_handler::reset() {
  upper_->set_state(0);
  lower_->set_state(0);
  return 1;
}

// Reads the sides that face the segment: the upper bound from below and the lower bound from
// above. The answer 0 means not periodic.
int ZRV2_limit_handler::range(double& hi, double& lo) {
  hi = upper_->value_below();
  lo = lower_->value_above();
  return 0;
}

// Both bounds are handed out even when the answer is 0. With an upper limit of 5 and a tolerance
// of 0.1, x = 5.05 stays as it is and counts as inside, while 5.2 becomes 5 and gives 0. NaN gives
// 0 and is left unchanged.
int ZRV2_limit_handler::clamp(ZRV2_bound*& upper, ZRV2_bound*& lower, double& x, ZRV2_manager_globals* context, int) {
  upper = upper_;
  lower = lower_;
  const double tol = tolerance(context_eps(context));
  if (std::isnan(x)) return 0;
  if (x > upper_->value_below() + tol) {
    x = upper_->value_below();
    return 0;
  }
  if (x < lower_->value_above() - tol) {
    x = lower_->value_above();
    return 0;
  }
  return 1;
}

int ZRV2_limit_handler::bounds(ZRV2_bound*& upper, ZRV2_bound*& lower) {
  upper = upper_;
  lower = lower_;
  return 1;
}

// The tolerance widens the range at both ends, so a step that lands on a limit does not count as
// leaving. The start value is tested first, so 2 takes precedence over 1.
int ZRV2_limit_handler::step_status(double x, double step, ZRV2_manager_globals* context) {
  const double tol = tolerance(context_eps(context));
  const double hi = upper_->value_below() + tol;
  const double lo = lower_->value_above() - tol;
  if (x > hi || x < lo) return 2;
  if (x + step > hi || x + step < lo) return 1;
  return 0;
}

ZRV2_function_limits::ZRV2_function_limits(double upper_value, double lower_value)
    : upper_limit_(upper_value), lower_limit_(lower_value) {
  // Set in the body because the embedded limits do not exist yet while the base class is being
  // constructed.
  upper_ = &upper_limit_;
  lower_ = &lower_limit_;
}

// ---- Parametric limits ----

ZRV2_para_limits::ZRV2_para_limits(ZRV2_geometry* curve, double upper_value, double lower_value)
    : curve_(curve), upper_limit_(curve, upper_value), lower_limit_(curve, lower_value) {
  upper_ = &upper_limit_;
  lower_ = &lower_limit_;
}

// Fits only while the curve has no discontinuities and limits() answers true, which marks an open
// range. ZRV2_period_limits makes the opposite test on that answer.
int ZRV2_para_limits::fits_curve() {
  if (curve_ == nullptr || curve_->discontinuity_count() != 0) return 0;
  double hi = 0.0, lo = 0.0;
  return curve_->limits(hi, lo) ? 1 : 0;
}

// Moves the existing bounds rather than making new ones, so bound pointers handed out earlier stay
// usable. Without a curve the values given at construction remain in force.
int ZRV2_para_limits::update_limits(double) {
  if (curve_ == nullptr) return 1;
  double hi = 0.0, lo = 0.0;
  curve_->limits(hi, lo);
  upper_limit_.set_value_below(hi);
  lower_limit_.set_value_above(lo);
  return 1;
}

// The inherited clamp and step_status call this virtually, so they work with the curve's own
// parameter tolerance whenever there is a curve.
double ZRV2_para_limits::tolerance(double eps) { return curve_ != nullptr ? curve_->parameter_tolerance() : eps; }

// ---- Periodic limits ----

ZRV2_period_limits::ZRV2_period_limits(ZRV2_geometry* curve, double upper_value, double lower_value)
    : curve_(curve), upper_limit_(curve, upper_value, 1), lower_limit_(curve, lower_value, 0) {
  upper_ = &upper_limit_;
  lower_ = &lower_limit_;
}

int ZRV2_period_limits::fits_curve() {
  if (curve_ == nullptr || curve_->discontinuity_count() != 0) return 0;
  double hi = 0.0, lo = 0.0;
  return curve_->limits(hi, lo) ? 0 : 1;
}

int ZRV2_period_limits::update_limits(double) {
  if (curve_ == nullptr) return 1;
  double hi = 0.0, lo = 0.0;
  curve_->limits(hi, lo);
  upper_limit_.set_value_below(hi);
  lower_limit_.set_value_above(lo);
  upper_limit_.set_image(hi);
  lower_limit_.set_image(lo);
  return 1;
}

int ZRV2_period_limits::range(double& hi, double& lo) {
  ZRV2_limit_handler::range(hi, lo);
  return 1;
}

// Without a usable period a finite x is accepted unchanged; a non-finite x gives 0. Only the lower
// end is widened by eps, so a value a rounding error below the seam is not thrown a whole period
// upwards.
int ZRV2_period_limits::clamp(ZRV2_bound*& upper, ZRV2_bound*& lower, double& x, ZRV2_manager_globals* context, int) {
  upper = upper_;
  lower = lower_;
  const double period = upper_limit_.curve() != nullptr ? upper_limit_.curve()->period() : 0.0;
  if (!std::isfinite(x) || !(period > 0.0) || !std::isfinite(period)) return std::isfinite(x) ? 1 : 0;
  const double eps = context_eps(context);
  double d = std::fmod(x, period);
  const double hi = upper_->value_below();
  const double lo = lower_->value_above() - eps;
  // A range far from 0 needs many periods; jump there first, then settle with single periods.
  if (d > hi) d -= period * std::floor((d - hi) / period);
  // For a range of 10 to 12 with period 2, x = 3.5 leaves the remainder 1.5. The jump adds
  // floor(8.5 / 2) = 4 periods and gives 9.5, then the loop adds one more and ends at 11.5.
  if (d < lo) d += period * std::floor((lo - d) / period);
  while (d > hi) d -= period;
  while (d < lo) d += period;
  x = d;
  return 1;
}

// There is one segment, so crossing the seam leads back into it: the same pair is returned
// whichever bound is passed in.
int ZRV2_period_limits::next_bound_above(ZRV2_bound*& upper, ZRV2_bound*& lower, ZRV2_bound*, int) {
  upper = upper_;
  lower = lower_;
  return 1;
}

int ZRV2_period_limits::next_bound_below(ZRV2_bound*& upper, ZRV2_bound*& lower, ZRV2_bound*, int) {
  upper = upper_;
  lower = lower_;
  return 1;
}

// ---- Ellipse limits ----

ZRV2_ellipse_limits::ZRV2_ellipse_limits(ZRV2_geometry* ellipse, int no_wrap)
    : upper_limit_(ellipse, kUpper), lower_limit_(ellipse, kLower), no_wrap_(no_wrap) {
  upper_ = &upper_limit_;
  lower_ = &lower_limit_;
}

int ZRV2_ellipse_limits::clamp(ZRV2_bound*& upper, ZRV2_bound*& lower, double& x, ZRV2_manager_globals* context, int) {
  upper = upper_;
  lower = lower_;
  if (no_wrap_ != 0 || !std::isfinite(x)) return 1;
  const double eps = context_eps(context);
  // Exactly 2 pi is kept and not turned into 0. For x = 7 pi the quotient is 2.5, so three turns
  // come off and pi remains; the loop after it catches what rounding leaves over.
  if (x > kTwoPi) x -= kTwoPi * std::ceil((x - kTwoPi) / kTwoPi);
  while (x > kTwoPi) x -= kTwoPi;
  // Values from -eps up to 0 are left alone. For x = -5 pi two turns are added here, giving about
  // -pi, and the loop adds the last one.
  if (x < -eps) x += kTwoPi * std::floor((-eps - x) / kTwoPi);
  while (x < -eps) x += kTwoPi;
  return 1;
}

// ---- General handler ----

ZRV2_gen_bound_handler::ZRV2_gen_bound_handler(ZRV2_geometry* curve) : curve_(curve) {
  // The kind of range is remembered so that fits_curve can notice when the curve changes between
  // open and periodic.
  periodic_ = curve_is_periodic() ? 1 : 0;
}

ZRV2_gen_bound_handler::~ZRV2_gen_bound_handler() {
  delete_bounds();
  delete[] list_;
}

bool ZRV2_gen_bound_handler::curve_is_periodic() {
  if (curve_ == nullptr) return false;
  double hi = 0.0, lo = 0.0;
  return !curve_->limits(hi, lo);
}

// Runs over the capacity, not the count, so entries beyond a shortened chain are freed too. Slots
// are set to null because update_limits takes a null slot as one to be filled.
void ZRV2_gen_bound_handler::delete_bounds() {
  for (int i = 0; i < capacity_; ++i) {
    delete list_[i];
    list_[i] = nullptr;
  }
}

ZRV2_bound* ZRV2_gen_bound_handler::entry(int i) const { return (i >= 0 && i < count_) ? list_[i] : nullptr; }

// The index 0 given for an absent bound matters: the next_bound methods ignore the answer and then
// go on as if the first entry had been passed.
bool ZRV2_gen_bound_handler::index_of(const ZRV2_bound* bound, int& index) const {
  for (int i = 0; i < count_; ++i) {
    if (list_[i] == bound) {
      index = i;
      return true;
    }
  }
  index = 0;
  return false;
}

// A chain of n discontinuities has n + 2 entries with its end limits. On a match update_limits
// keeps the bounds and refreshes their values; on a mismatch the cleared valid_ makes it reshape
// the list.
int ZRV2_gen_bound_handler::fits_curve() {
  const int periodic = curve_is_periodic() ? 1 : 0;
  const int n = curve_ != nullptr ? curve_->discontinuity_count() : -1;
  if (periodic == periodic_ && n >= 0 && n + 2 == count_) {
    valid_ = 1;
    return 1;
  }
  valid_ = 0;
  return 0;
}

int ZRV2_gen_bound_handler::update_limits(double eps) {
  if (curve_ == nullptr) {
    valid_ = 0;
    return 0;
  }
  if (valid_ == 0) {
    const int n = curve_->discontinuity_count();
    // Keeps n + 2 and the array size within the range of int before they are computed.
    if (n < 0 || n > (1 << 28)) {
      valid_ = 0;
      return 0;
    }
    periodic_ = curve_is_periodic() ? 1 : 0;
    if (capacity_ < n + 2) {
      delete_bounds();
      delete[] list_;
      list_ = nullptr;
      // Cleared before the allocation, so that if new throws, the destructor finds an empty list
      // and not freed entries.
      capacity_ = 0;
      count_ = 0;
      // The trailing parentheses set every slot to null, which the loops below and delete_bounds
      // depend on.
      list_ = new ZRV2_bound*[static_cast<unsigned>(n + 2)]();
      capacity_ = n + 2;
    } else if (count_ != n + 2) {
      // A changed count shifts every position: entries would change role (a former end limit would
      // stand for a discontinuity), so the list is rebuilt from fresh bounds.
      delete_bounds();
    } else {
      // The end limits may have changed class with the kind of range; they are made afresh below.
      delete list_[0];
      // n is not negative, so count_ is at least 2 here and the first and last entries are
      // different objects.
      delete list_[count_ - 1];
      list_[0] = list_[count_ - 1] = nullptr;
    }
    count_ = n + 2;
    for (int i = 0; i < count_; ++i)
      if (list_[i] != nullptr) static_cast<ZRV2_curve_bound*>(list_[i])->release_evaluation(0);
  }
  // The discontinuities must be in place before the end limits are built, because build_end_limits
  // reads the first and last of them.
  for (int i = 1; i <= count_ - 2; ++i) {
    if (list_[i] != nullptr) static_cast<ZRV2_curve_bound*>(list_[i])->release_evaluation(1);
    else list_[i] = new ZRV2_discontinuity(curve_, i);
  }
  if (build_end_limits(eps)) {
    // Indices from the former chain may no longer exist, so the current segment goes back to the
    // first, which is there in any chain.
    current_lower_ = 0;
    current_upper_ = 1;
    valid_ = 1;
    return 1;
  }
  valid_ = 0;
  return 0;
}

// With discontinuities on a periodic curve, the seam is put midway in the stretch between the last
// discontinuity and the first one a period later. With period 10, b = 1 and a = 5, that stretch is
// 6 long, so d = 3 and the range is -2 to 8. This keeps the seam clear of the discontinuities,
// wherever the curve's own limits lie.
bool ZRV2_gen_bound_handler::build_end_limits(double eps) {
  const double tol = tolerance(eps);
  double lo = 0.0, hi = 0.0;
  if (count_ > 2) {
    const double a = list_[count_ - 2]->value_above();
    const double b = list_[1]->value_below();
    if (periodic_ != 0) {
      const double period = curve_->period();
      if (a - b >= period - tol) return false;  // no room for the seam
      const double d = (period - (a - b)) / 2.0;
      lo = b - d;
      hi = a + d;
    } else {
      curve_->limits(hi, lo);
      // On an open curve, a discontinuity beyond the range by more than the tolerance would break
      // the ascending order the search needs, so the build fails.
      if (a > hi + tol || b < lo - tol) return false;
    }
    if (list_[0] == nullptr)
      list_[0] = periodic_ != 0 ? static_cast<ZRV2_bound*>(new ZRV2_periodic_limit(curve_, lo, 0))
                                : new ZRV2_parametric_limit(curve_, lo);
    if (list_[count_ - 1] == nullptr)
      list_[count_ - 1] = periodic_ != 0 ? static_cast<ZRV2_bound*>(new ZRV2_periodic_limit(curve_, hi, 1))
                                         : new ZRV2_parametric_limit(curve_, hi);
    if (periodic_ != 0) {
      static_cast<ZRV2_periodic_limit*>(list_[0])->set_image(a);
      static_cast<ZRV2_periodic_limit*>(list_[count_ - 1])->set_image(b);
    }
  } else {
    // No discontinuity: the curve's own range (one period starting at its lower limit when closed).
    curve_->limits(hi, lo);
    if (list_[0] == nullptr)
      list_[0] = periodic_ != 0 ? static_cast<ZRV2_bound*>(new ZRV2_periodic_limit(curve_, lo, 0))
                                : new ZRV2_parametric_limit(curve_, lo);
    if (list_[1] == nullptr)
      list_[1] = periodic_ != 0 ? static_cast<ZRV2_bound*>(new ZRV2_periodic_limit(curve_, hi, 1))
                                : new ZRV2_parametric_limit(curve_, hi);
    if (periodic_ != 0) {
      static_cast<ZRV2_periodic_limit*>(list_[0])->set_image(hi);
      static_cast<ZRV2_periodic_limit*>(list_[1])->set_image(lo);
    }
  }
  // Set for kept end limits as well as new ones, since a refresh reuses the old objects while the
  // range may have moved.
  list_[0]->set_value_above(lo);
  list_[count_ - 1]->set_value_below(hi);
  return true;
}

int ZRV2_gen_bound_handler::reset() {
  for (int i = 0; i < count_; ++i)
    if (list_[i] != nullptr) list_[i]->set_state(0);
  return 1;
}

// If the end limits are missing, hi and lo keep the caller's values, so they should be initialised
// before the call.
int ZRV2_gen_bound_handler::range(double& hi, double& lo) {
  if (count_ >= 2 && list_[0] != nullptr && list_[count_ - 1] != nullptr) {
    lo = list_[0]->value_below();
    hi = list_[count_ - 1]->value_above();
  }
  return periodic_;
}

double ZRV2_gen_bound_handler::wrap(double x) {
  if (periodic_ == 0 || count_ < 2) return x;
  double hi = 0.0, lo = 0.0;
  range(hi, lo);
  // Written as a negation so that NaN limits, too, leave x unwrapped.
  if (!(hi > lo)) return x;
  return zrv2_wrap_into_range(x, curve_eps(curve_), hi, lo);
}

// Tests x against segment d and the entries at its ends; -1 means no match. If entry k is a
// discontinuity whose jump is within tol, a value on it or just below belongs to the segment
// above: at 5 with tol 0.1, x = 4.95 gives k. If entry d is a wide gap, say 5 to 6, x = 5.5 lies
// in neither neighbour and is given to the segment below, d - 1.
int ZRV2_gen_bound_handler::check(double x, int d, double tol) {
  const int k = d + 1;
  if (k > 0 && k < count_ - 1) {
    ZRV2_bound* e = list_[k];
    const double below = e->value_below();
    if (e->value_above() - below <= tol && below - tol < x && x <= below) return k;
  }
  if (d >= 0 && k < count_ && list_[d]->value_above() - tol < x && x < list_[k]->value_below() + tol) return d;
  if (d <= 0 || k >= count_) return -1;
  if (list_[d]->value_below() + tol < x && x < list_[d]->value_above() - tol) return d - 1;
  return -1;
}

// Finds the last entry whose lower side, less the tolerance, is not above x. With entries at 0, 5
// and 10, x = 7 ends with lo = 1, and the second check confirms segment 1. NaN is refused first,
// as its comparisons would all fail and drive lo to the last entry.
int ZRV2_gen_bound_handler::find_segment(double x, ZRV2_manager_globals* context) {
  if (valid_ == 0 || count_ < 2 || std::isnan(x)) return -1;
  const double tol = tolerance(context_eps(context));
  x = wrap(x);
  int lo = -1;
  int hi = count_;
  while (hi - lo > 1) {
    const int mid = (lo + hi) / 2;
    if (x < list_[mid]->value_below() - tol) hi = mid;
    else lo = mid;
  }
  // The segment ending at the found entry comes first: for x at the upper end limit, lo is the
  // last entry and no segment starts there.
  int r = check(x, lo - 1, tol);
  if (r == -1) r = check(x, lo, tol);
  return r;
}

// Unlike the single-segment handlers, this never moves x onto a limit: if no segment holds it, the
// answer is 0 and x and both bounds stay untouched. On success x comes back wrapped.
int ZRV2_gen_bound_handler::clamp(ZRV2_bound*& upper, ZRV2_bound*& lower, double& x, ZRV2_manager_globals* context,
                                  int make_current) {
  if (valid_ == 0) return 0;
  const double xw = wrap(x);
  const int i = find_segment(xw, context);
  if (i < 0) return 0;
  auto* lo = static_cast<ZRV2_curve_bound*>(list_[i]);
  auto* up = static_cast<ZRV2_curve_bound*>(list_[i + 1]);
  lo->evaluate_limit(1);
  lo->select_side(1);
  up->evaluate_limit(0);
  up->select_side(0);
  upper = up;
  lower = lo;
  if (make_current != 0) {
    current_lower_ = i;
    current_upper_ = i + 1;
  }
  x = xw;
  return 1;
}

int ZRV2_gen_bound_handler::bounds(ZRV2_bound*& upper, ZRV2_bound*& lower) {
  ZRV2_bound* lo = entry(current_lower_);
  ZRV2_bound* up = entry(current_upper_);
  if (lo == nullptr || up == nullptr) return 0;
  // A discontinuity is one object serving as upper bound of one segment and lower bound of the
  // next, so its side must be chosen again each time a segment is handed out.
  static_cast<ZRV2_curve_bound*>(lo)->select_side(1);
  static_cast<ZRV2_curve_bound*>(up)->select_side(0);
  upper = up;
  lower = lo;
  return 1;
}

// Past the last entry an open curve has no segment, while a periodic one continues with entries 0
// and 1. With make_current 0 the current indices stay, but the sides of the returned bounds are
// still switched.
int ZRV2_gen_bound_handler::next_bound_above(ZRV2_bound*& upper, ZRV2_bound*& lower, ZRV2_bound* bound,
                                             int make_current) {
  if (count_ < 2) return 0;
  int i = 0;
  index_of(bound, i);
  if (i + 1 == count_) {
    if (periodic_ == 0) return 0;
    i = 0;
  }
  auto* lo = static_cast<ZRV2_curve_bound*>(list_[i]);
  auto* up = static_cast<ZRV2_curve_bound*>(list_[i + 1]);
  lo->select_side(1);
  up->select_side(0);
  lower = lo;
  upper = up;
  if (make_current != 0) {
    current_lower_ = i;
    current_upper_ = i + 1;
  }
  return 1;
}

int ZRV2_gen_bound_handler::next_bound_below(ZRV2_bound*& upper, ZRV2_bound*& lower, ZRV2_bound* bound,
                                             int make_current) {
  if (count_ < 2) return 0;
  int i = 0;
  index_of(bound, i);
  if (i == 0) {
    if (periodic_ == 0) return 0;
    // Going down from the lower seam enters the last segment: with four entries, that is entries 2
    // and 3.
    i = count_ - 1;
  }
  auto* up = static_cast<ZRV2_curve_bound*>(list_[i]);
  auto* lo = static_cast<ZRV2_curve_bound*>(list_[i - 1]);
  up->select_side(0);
  lo->select_side(1);
  upper = up;
  lower = lo;
  if (make_current != 0) {
    current_lower_ = i - 1;
    current_upper_ = i;
  }
  return 1;
}

double ZRV2_gen_bound_handler::tolerance(double eps) { return curve_ != nullptr ? curve_->parameter_tolerance() : eps; }

// Keeps one pair of indices, so a second save overwrites the first. The sides chosen on the bounds
// are not saved; bounds() selects them again after a restore.
void ZRV2_gen_bound_handler::save_segment() {
  saved_lower_ = current_lower_;
  saved_upper_ = current_upper_;
}

void ZRV2_gen_bound_handler::restore_segment() {
  if (saved_lower_ == current_lower_ && saved_upper_ == current_upper_) return;
  current_lower_ = saved_lower_;
  current_upper_ = saved_upper_;
}

int ZRV2_gen_bound_handler::step_status(double x, double step, ZRV2_manager_globals* context) {
  if (valid_ == 0) return 2;
  const int i = find_segment(x, context);
  if (i < 0) return 2;
  const double tol = tolerance(context_eps(context));
  // The sum is not wrapped again, so a step over the seam is seen as leaving the segment.
  const double xs = wrap(x) + step;
  // Here the tolerance narrows the segment, so coming close to a bound already counts as leaving:
  // in a segment from 2 to 5 with tol 0.1, going from 4 by 0.95 gives 1, by 0.5 gives 0. A zero
  // step is tested against the lower bound.
  if (step > 0.0) return xs > list_[i + 1]->value_below() - tol ? 1 : 0;
  return xs < list_[i]->value_above() + tol ? 1 : 0;
}
