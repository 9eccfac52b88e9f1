/*
 * Keeps the range, direction, end extensions, gap map, evaluation cache and limit handlers of a
 * curve whose shape its owner computes. evaluate tries the extensions, then a discontinuity, then
 * evaluate_base, which moves the parameter off gaps and mixes cached with fresh owner values; the
 * transform is applied last. load_from_owner refreshes the state in an order that matters, since
 * the gap map needs the range and tolerance, and the handlers need the gaps and extensions. A
 * change of range also changes the parameter tolerance, so the cache is emptied when that is
 * worked out again.
 */
#include "geometry/curves/parametric.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/newton/bound_handler.h"
#include "geometry/caches/transform_position_caches.h"
#include "geometry/curves/end_extension.h"
#include "geometry/curves/parameter_map.h"
#include "geometry/queries/owner_queries.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

bool finite(const ZRV2_vector_2d& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// The wrapped copy of x in the window [centre - range / 2, centre + range / 2) of a closed curve; a
// remainder at or below minus the relative tolerance moves up by one period.
double wrap_near(double x, double centre, double range, double eps) {
  if (!(range > 0.0) || !std::isfinite(x)) return x;
  const double low = centre - 0.5 * range;
  // fmod keeps the sign of x - low: for centre 0 and range 10, x = 9 gives 4 and wraps to -1,
  // while x = -6 gives -1, is raised to 9 and wraps to 4.
  double r = std::fmod(x - low, range);
  if (r <= -eps) r += range;
  return low + r;
}

}  // namespace

ZRV2_parametric::ZRV2_parametric(const ZRV2_parametric& other) : ZRV2_parametric(other, other.solve_state) {}

// The copy gets its own map and cache, bound to itself, since each curve deletes its own in the
// destructor. Limit handlers and end extensions are not taken over, and the copied map converts
// nothing until it is rebuilt.
ZRV2_parametric::ZRV2_parametric(const ZRV2_parametric& other, ZRV2_solve_state* state)
    : ZRV2_geometry(other, state),
      stored_direction_(other.stored_direction_),
      upper_limit_(other.upper_limit_),
      lower_limit_(other.lower_limit_),
      bounded_(other.bounded_),
      period_(other.period_),
      regeneration_state_(other.regeneration_state_) {
  if (other.parameter_map_ != nullptr) parameter_map_ = new ZRV2_parameter_map(this, *other.parameter_map_);
  if (other.evaluation_cache_ != nullptr) evaluation_cache_ = new ZRV2_evaluation_cache(this, *other.evaluation_cache_);
  // The copy's own range (no extension records yet) decides its tolerance.
  const double eps = relative_tolerance() > 0.0 ? relative_tolerance() : ZRV2_manager_globals::kRelativeTolerance;
  curve_tolerance_ = std::max({upper_limit_ - lower_limit_, std::fabs(upper_limit_), std::fabs(lower_limit_)}) * eps;
  clear_evaluation_cache();
}

ZRV2_parametric::~ZRV2_parametric() {
  delete limit_handler_;
  delete extended_limit_handler_;
  zrv2_delete_end_extension(min_extension_);
  zrv2_delete_end_extension(max_extension_);
  delete evaluation_cache_;
  delete parameter_map_;
}

void ZRV2_parametric::rebuild_parameter_map() { parameter_map().rebuild(); }

ZRV2_parameter_map& ZRV2_parametric::parameter_map() {
  if (parameter_map_ == nullptr) parameter_map_ = new ZRV2_parameter_map(this);
  return *parameter_map_;
}

ZRV2_evaluation_cache& ZRV2_parametric::evaluation_cache() {
  if (evaluation_cache_ == nullptr) evaluation_cache_ = new ZRV2_evaluation_cache(this);
  return *evaluation_cache_;
}

double ZRV2_parametric::map_parameter_out(double t) { return parameter_map().to_compact(t); }
double ZRV2_parametric::map_parameter_in(double t) { return parameter_map().from_compact(t); }
double ZRV2_parametric::normalise_parameter(double t) { return parameter_map().normalise(t); }

bool ZRV2_parametric::has_evaluation_cache() { return evaluation_cache_ != nullptr && evaluation_cache_->active(); }

void ZRV2_parametric::cached_evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2) {
  if (!has_evaluation_cache()) return;
  unsigned char held[3] = {0, 0, 0};
  evaluation_cache_->lookup(t, nullptr, point, d1, d2, held);
}

void ZRV2_parametric::cache_evaluation(double t, const ZRV2_vector_2d* point, const ZRV2_vector_2d* d1,
                                       const ZRV2_vector_2d* d2) {
  if (has_evaluation_cache()) evaluation_cache_->store(t, point, d1, d2);
}

void ZRV2_parametric::clear_evaluation_cache() {
  if (evaluation_cache_ != nullptr) evaluation_cache_->clear();
}

void ZRV2_parametric::suspend_evaluation_cache() { evaluation_cache().set_active(0); }
// Creates the cache if there is none, so this is also how caching starts; entries from before a
// suspension are dropped.
void ZRV2_parametric::resume_evaluation_cache() { evaluation_cache().set_active(1); }

// Takes ownership: the previous extension is deleted unless it is the one passed in, and null just
// removes it.
void ZRV2_parametric::set_min_end_extension(ZRV2_end_extension* extension) {
  if (extension != min_extension_) zrv2_delete_end_extension(min_extension_);
  min_extension_ = extension;
}

void ZRV2_parametric::set_max_end_extension(ZRV2_end_extension* extension) {
  if (extension != max_extension_) zrv2_delete_end_extension(max_extension_);
  max_extension_ = extension;
}

void ZRV2_parametric::update_end_extensions() {
  if (min_extension_ == nullptr && max_extension_ == nullptr) return;
  if (min_extension_ != nullptr) min_extension_->update_parameters();
  if (max_extension_ != nullptr) max_extension_->update_parameters();
  refresh_parameter_tolerance();
}

// Passes the address of each pointer, with 0 for the minimum end and 1 for the maximum, and
// returns the bits of both ends together. The tolerance is refreshed only when both report 0; the
// limit handlers are brought up to date in either case.
int ZRV2_parametric::refresh_end_extensions() {
  const int provider = has_profile_owner() ? 1 : 0;
  const int min_bits = zrv2_refresh_end_extension(&min_extension_, this, 0, provider, 0);
  const int max_bits = zrv2_refresh_end_extension(&max_extension_, this, 1, provider, 0);
  if (min_bits == 0 && max_bits == 0) refresh_parameter_tolerance();
  update_limit_handler();
  return min_bits | max_bits;
}

// Two handlers are kept because the range differs with and without the end extensions; this picks
// the one for the current state. The result is 1 only when that handler exists, and a null out
// just asks.
int ZRV2_parametric::limit_handler(ZRV2_SI_bound_handler** out) {
  ZRV2_SI_bound_handler* h = extension_enabled() ? extended_limit_handler_ : limit_handler_;
  if (out != nullptr) *out = h;
  return h != nullptr ? 1 : 0;
}

void ZRV2_parametric::set_limit_handler(ZRV2_SI_bound_handler* handler) {
  if (handler != limit_handler_) delete limit_handler_;
  limit_handler_ = handler;
}

void ZRV2_parametric::set_extended_limit_handler(ZRV2_SI_bound_handler* handler) {
  if (handler != extended_limit_handler_) delete extended_limit_handler_;
  extended_limit_handler_ = handler;
}

bool ZRV2_parametric::min_extension_enabled() const {
  return min_extension_ != nullptr && min_extension_->is_enabled();
}
bool ZRV2_parametric::max_extension_enabled() const {
  return max_extension_ != nullptr && max_extension_->is_enabled();
}

ZRV2_parametric* zrv2_as_parametric(ZRV2_geometry* g) { return dynamic_cast<ZRV2_parametric*>(g); }

// ---- The curve proper ----

void ZRV2_parametric::position_record(ZRV2_position_record& out, int n) {
  out.point.assign(0.0, 0.0);
  if (solve_state != nullptr) {
    // The phase that reads record n, for the duration of the evaluation (phase 3 for record 1, so that
    // point and direction are placed by the same record).
    const int reading = n == 1 ? 3 : (n == 2 ? 2 : (n == 3 ? 7 : 1));
    const ZRV2_scoped_phase phase_of_record(reading, solve_state, 1);
    double maximum = 0.0, minimum = 0.0;
    limits(maximum, minimum);
    evaluate(minimum, &out.point, nullptr, nullptr, 1, 2);
  }
  ZRV2_transform_2d t;
  get_transform_record(n, t);
  // Rotation alone, since a direction has no place: c = 0 and s = 1 turn (1, 0) into (0, -1).
  out.direction.assign(t.c * stored_direction_.x + t.s * stored_direction_.y,
                       t.c * stored_direction_.y - t.s * stored_direction_.x);
  out.shape_code = 0;
}

void ZRV2_parametric::commit_position() {
  ZRV2_vector_2d d = stored_direction_;
  if (phase() != 0) rotate_direction(d);
  stored_direction_ = d;
  clear_evaluation_cache();
}

void ZRV2_parametric::bake_transform() {
  auto* const cache = dynamic_cast<ZRV2_parametric_position_cache*>(position_cache());
  if (cache == nullptr) return;
  cache->save_composite();
  cache->restore_composite();
}

void ZRV2_parametric::place_through_transform(ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2) const {
  ZRV2_transform_2d t;
  current_transform(t);
  const double eps = ZRV2_manager_globals::kRelativeTolerance;
  const double tol = zrv2_linear_tolerance(solve_state);
  const bool identity = std::fabs(t.c - 1.0) <= eps && std::fabs(t.s) <= eps && t.tx * t.tx + t.ty * t.ty < tol * tol &&
                        t.scale_is_identity_within(eps);
  if (identity) return;
  if (point != nullptr) t.apply_to_point(*point, relative_tolerance());
  // Derivatives are differences of points, so the translation does not reach them.
  for (ZRV2_vector_2d* v : {d1, d2}) {
    if (v == nullptr) continue;
    const double x = v->x, y = v->y;
    v->assign(t.c * x + t.s * y, t.c * y - t.s * x);
  }
}

// Side 1 asks for the lower piece at a discontinuity, 0 for the upper one and 2 for no particular
// side, which skips the discontinuity test. The extensions come first, so that they can take over
// a parameter before the owner's curve is asked; they are handed transformed, as nothing is placed
// after they return true.
void ZRV2_parametric::evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int transformed,
                               int side) {
  if (min_extension_ != nullptr && min_extension_->evaluate(t, point, d1, d2, transformed, side)) return;
  if (max_extension_ != nullptr && max_extension_->evaluate(t, point, d1, d2, transformed, side)) return;
  if (side != 2 && evaluate_at_discontinuity(t, point, d1, d2, transformed, side)) return;
  evaluate_base(t, point, d1, d2, 2);
  if (wants_transform(transformed)) place_through_transform(point, d1, d2);
}

// Gives the curve proper, without the transform. The owner is asked only for what the cache cannot
// supply; a cached value at a slightly different parameter is carried to u by the next derivative.
void ZRV2_parametric::evaluate_base(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int) {
  const double u = normalise_parameter(t);
  ZRV2_vector_2d cached[3];
  unsigned char held[3] = {0, 0, 0};
  // Starting at u makes d zero, and nothing stale, when the lookup finds no entry.
  double at = u;
  const bool cache = has_evaluation_cache();
  if (cache && !evaluation_cache_->lookup(u, &at, &cached[0], &cached[1], &cached[2], held))
    held[0] = held[1] = held[2] = 0;
  const double d = u - at;
  const bool stale = std::fabs(d) > 0.0;
  // A stale value can be carried to u only with the next derivative at hand.
  if (stale && held[1] == 0 && d1 == nullptr) held[0] = 0;
  if (stale && held[2] == 0 && d2 == nullptr) held[1] = 0;
  // Cached values in use, and the derivatives that carry a stale one to u (cached by the rule above
  // whenever they are not requested).
  const bool use_point = point != nullptr && held[0] != 0;
  const bool need_first = d1 != nullptr || (stale && use_point);
  const bool use_first = need_first && held[1] != 0;
  const bool need_second = d2 != nullptr || (stale && use_first);
  const bool use_second = need_second && held[2] != 0;
  const bool from_cache[3] = {use_point, use_first, use_second};
  const bool ask[3] = {point != nullptr && !use_point, need_first && !use_first, need_second && !use_second};
  double fresh[3][2] = {{0.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
  ZRV2_vector_2d value[3] = {cached[0], cached[1], cached[2]};
  // An internal curve is not sent to the owner, so what the cache cannot supply is set to zero
  // below.
  if ((ask[0] || ask[1] || ask[2]) && !is_internal()) {
    zrv2_dispatch_parametric_evaluator(ask[0] ? fresh[0] : nullptr, ask[1] ? fresh[1] : nullptr,
                                       ask[2] ? fresh[2] : nullptr, this, u);
    for (int i = 0; i < 3; ++i)
      if (ask[i]) value[i].assign(fresh[i][0], fresh[i][1]);
    // Stores only what is fresh, under u itself; cached values belong to the parameter they were
    // computed at.
    if (cache)
      evaluation_cache_->store(u, ask[0] ? &value[0] : nullptr, ask[1] ? &value[1] : nullptr,
                               ask[2] ? &value[2] : nullptr);
  } else {
    for (int i = 0; i < 3; ++i)
      if (ask[i]) value[i].assign(0.0, 0.0);
  }
  if (stale) {
    // First-order step from the cached parameter to u: with d = 0.001, a point (1, 1) and first
    // derivative (10, 0) give (1.01, 1). The point goes first, as the next line overwrites a
    // cached first derivative it uses.
    if (from_cache[0]) value[0].assign(value[0].x + d * value[1].x, value[0].y + d * value[1].y);
    if (from_cache[1]) value[1].assign(value[1].x + d * value[2].x, value[1].y + d * value[2].y);
  }
  if (point != nullptr) *point = value[0];
  if (d1 != nullptr) *d1 = value[1];
  if (d2 != nullptr) *d2 = value[2];
}

bool ZRV2_parametric::evaluate_at_discontinuity(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                                                int transformed, int side) {
  // 0 means no discontinuity and -1 the start of an end extension; both leave the evaluation to
  // evaluate_base.
  const int found = discontinuity_at(t, nullptr);
  if (found <= 0) return false;
  const int within = extension_enabled() ? 1 : 0;
  ZRV2_parameter_map& map = parameter_map();
  const double c0 = map.discontinuity_parameter(within, found, 0);
  const double c1 = map.discontinuity_parameter(within, found, 1);
  // Side 1 reads the lower piece (data side 0), side 0 the upper piece; the value is carried to first
  // order only towards the inside of that piece.
  const int data_side = side == 1 ? 0 : 1;
  // With c0 = 3 and side 1, t = 2.999 gives d = -0.001, a step into the lower piece, while t =
  // 3.001 gives 0 and the value at the end of that piece.
  const double d = side == 1 ? (t < c0 ? t - c0 : 0.0) : (t > c1 ? t - c1 : 0.0);
  ZRV2_vector_2d p, f, s;
  map.discontinuity_side_data(within, found, data_side, &p, &f, &s);
  if (point != nullptr) point->assign(p.x + d * f.x, p.y + d * f.y);
  if (d1 != nullptr) d1->assign(f.x + d * s.x, f.y + d * s.y);
  if (d2 != nullptr) *d2 = s;
  if (wants_transform(transformed)) place_through_transform(point, d1, d2);
  return true;
}

ZRV2_vector_2d& ZRV2_parametric::curve_direction(ZRV2_vector_2d& out, int transformed) {
  if (reads_from_owner() && !is_internal()) {
    out = stored_direction_;
    owner_parametric_direction(out);
  } else {
    out = stored_direction_;
  }
  if (wants_transform(transformed)) rotate_direction(out);
  return ZRV2_vector_2d::unit(out, ZRV2_vector_2d(out));
}

// Starts from the stored range, lets the owner replace it and then puts the end of an enabled
// extension over either limit. The result is true for a bounded range; an extension makes the
// curve count as bounded even while it is disabled.
bool ZRV2_parametric::limits(double& maximum, double& minimum) {
  bool bounded = bounded_ != 0;
  maximum = upper_limit_;
  minimum = lower_limit_;
  if (reads_from_owner() && !is_internal()) bounded = owner_parametric_limits(maximum, minimum);
  if (max_extension_enabled()) maximum = max_extension_->end_parameter();
  if (min_extension_enabled()) minimum = min_extension_->end_parameter();
  return bounded || min_extension_ != nullptr || max_extension_ != nullptr;
}

bool ZRV2_parametric::bounded_limits(double& maximum, double& minimum) {
  maximum = upper_limit_;
  minimum = lower_limit_;
  bool bounded = bounded_ != 0;
  // Unlike limits, this asks the owner even when reads_from_owner is false.
  if (!is_internal()) bounded = owner_parametric_limits(maximum, minimum);
  if (max_extension_enabled()) maximum = max_extension_->end_parameter();
  if (min_extension_enabled()) minimum = min_extension_->end_parameter();
  return bounded || min_extension_ != nullptr || max_extension_ != nullptr;
}

// Narrows the limits past gaps lying at the ends: with limits 0 to 10 and gaps 0 to 1 and 9 to 10,
// the range becomes 1 to 9. Without gaps or a handler the limits are returned unchanged.
bool ZRV2_parametric::cached_limits(double& maximum, double& minimum) {
  const bool bounded = limits(maximum, minimum);
  if (!bounded || parameter_map_ == nullptr || parameter_map_->gaps().empty() || limit_handler_ == nullptr)
    return bounded;
  // A discontinuity that opens at an end leaves the defined range from its other side. Its two side
  // parameters come from the map (the handler's bounds hold one parameter per discontinuity).
  const int within = extension_enabled() ? 1 : 0;
  const int n = parameter_map_->discontinuity_count(within);
  if (n <= 0) return bounded;
  const double a = curve_tolerance_;
  const double first0 = parameter_map_->discontinuity_parameter(within, 1, 0);
  const double first1 = parameter_map_->discontinuity_parameter(within, 1, 1);
  if (std::fabs(first1 - first0) > a && std::fabs(first0 - minimum) <= a) minimum = first1;
  const double last0 = parameter_map_->discontinuity_parameter(within, n, 0);
  const double last1 = parameter_map_->discontinuity_parameter(within, n, 1);
  if (std::fabs(last1 - last0) > a && std::fabs(last1 - maximum) <= a) maximum = last0;
  return bounded;
}

bool ZRV2_parametric::has_bounds() { return bounded_ != 0 || min_extension_ != nullptr || max_extension_ != nullptr; }

int ZRV2_parametric::discontinuity_count() { return parameter_map().discontinuity_count(extension_enabled() ? 1 : 0); }

// index counts from 0 and the map from 1, hence index + 1. The parameter is the gap's start,
// before is the first derivative on its lower side and after the one on its upper side.
void ZRV2_parametric::discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point, ZRV2_vector_2d* before,
                                         ZRV2_vector_2d* after, int transformed) {
  const int within = extension_enabled() ? 1 : 0;
  ZRV2_parameter_map& map = parameter_map();
  if (parameter != nullptr) *parameter = map.discontinuity_parameter(within, index + 1, 0);
  if (point != nullptr || before != nullptr) map.discontinuity_side_data(within, index + 1, 0, point, before, nullptr);
  if (after != nullptr) map.discontinuity_side_data(within, index + 1, 1, nullptr, after, nullptr);
  if (wants_transform(transformed)) place_through_transform(point, before, after);
}

double ZRV2_parametric::discontinuity_side_parameter(int index, int side) {
  // Curves whose discontinuities are not held in the map (a spline's knots) have no gaps.
  const int within = extension_enabled() ? 1 : 0;
  ZRV2_parameter_map& map = parameter_map();
  if (index < 0 || index >= map.discontinuity_count(within)) return ZRV2_geometry::discontinuity_side_parameter(index, side);
  return map.discontinuity_parameter(within, index + 1, side != 0 ? 1 : 0);
}

ZRV2_vector_2d& ZRV2_parametric::reference_point(ZRV2_vector_2d& out, int transformed) {
  double maximum = 0.0, minimum = 0.0;
  limits(maximum, minimum);
  evaluate(minimum, &out, nullptr, nullptr, transformed, 2);
  return out;
}

void ZRV2_parametric::load_from_owner() {
  if (is_internal()) return;
  ZRV2_vector_2d d = stored_direction_;
  owner_parametric_direction(d);
  // A zero or non-finite owner direction is not taken; the stored one is kept.
  if (finite(d) && (d.x != 0.0 || d.y != 0.0)) ZRV2_vector_2d::unit(stored_direction_, d);
  double maximum = upper_limit_, minimum = 0.0;
  const bool bounded = owner_parametric_limits(maximum, minimum);
  // Non-finite owner limits are not taken: the curve keeps its range.
  if (std::isfinite(maximum) && std::isfinite(minimum)) {
    upper_limit_ = maximum;
    lower_limit_ = minimum;
    bounded_ = bounded ? 1 : 0;
  }
  // A closed curve is put on [0, p), whatever limits the owner gave: p is the owner's period for
  // PARAMETRIC, 2 pi for ELLIPSE, and 1 for other kinds or an unusable period.
  if (bounded_ == 0) {
    double p = 1.0;
    if (kind() == PARAMETRIC) {
      p = owner_parametric_period();
      if (!(p >= relative_tolerance()) || !std::isfinite(p)) p = 1.0;
    } else if (kind() == ELLIPSE) {
      p = 2.0 * std::numbers::pi;
    }
    period_ = p;
    upper_limit_ = p;
    lower_limit_ = 0.0;
  }
  // rebuild_parameter_map merges spans by the tolerance, so this comes first; update_limit_handler
  // comes after the map and the extensions because it counts gaps and reads the extended range.
  refresh_parameter_tolerance();
  rebuild_parameter_map();
  update_end_extensions();
  update_limit_handler();
  clear_evaluation_cache();
}

// The largest of the width, |maximum| and |minimum| sets the scale. The cache is emptied because
// its entries were placed by the old limits and tolerance.
void ZRV2_parametric::refresh_parameter_tolerance() {
  double maximum = 0.0, minimum = 0.0;
  limits(maximum, minimum);
  const double eps = relative_tolerance() > 0.0 ? relative_tolerance() : ZRV2_manager_globals::kRelativeTolerance;
  curve_tolerance_ = std::max({maximum - minimum, std::fabs(maximum), std::fabs(minimum)}) * eps;
  clear_evaluation_cache();
}

void ZRV2_parametric::update_limit_handler() {
  // Handlers that no longer fit the shape of the range (a curve reloaded closed, or with other
  // discontinuities) are built anew rather than updated.
  if (limit_handler_ != nullptr && extended_limit_handler_ != nullptr && extended_limit_handler_->fits_curve() != 0) {
    const double eps = relative_tolerance();
    bool plain_fits = false;
    {
      const ZRV2_end_extension_guard suspended(this);
      plain_fits = limit_handler_->fits_curve() != 0;
      if (plain_fits) limit_handler_->update_limits(eps);
    }
    if (plain_fits) {
      extended_limit_handler_->update_limits(eps);
      adopt_handler_range();
      return;
    }
  }
  rebuild_bounds();
}

// Curves with discontinuities get general handlers, set up through update_limits, the plain one
// with the extensions suspended. Otherwise a bounded curve gets fixed limits and a closed one
// periodic limits.
void ZRV2_parametric::rebuild_bounds() {
  const double eps = relative_tolerance();
  if (discontinuity_count() > 0) {
    {
      const ZRV2_end_extension_guard suspended(this);
      auto* plain = new ZRV2_gen_bound_handler(this);
      set_limit_handler(plain);
      plain->update_limits(eps);
    }
    auto* extended = new ZRV2_gen_bound_handler(this);
    set_extended_limit_handler(extended);
    extended->update_limits(eps);
  } else {
    double maximum = 0.0, minimum = 0.0;
    if (limits(maximum, minimum)) {
      set_limit_handler(new ZRV2_para_limits(this, maximum, minimum));
      set_extended_limit_handler(new ZRV2_para_limits(this, maximum, minimum));
    } else {
      set_limit_handler(new ZRV2_period_limits(this, maximum, minimum));
      set_extended_limit_handler(new ZRV2_period_limits(this, maximum, minimum));
    }
  }
  adopt_handler_range();
  clear_evaluation_cache();
}

// Writes the extended handler's range back to where each limit comes from: the extension's end
// parameter while that end is extended, else the stored limit. The stored limits thus do not take
// on an extension's end. A non-finite range changes nothing.
void ZRV2_parametric::adopt_handler_range() {
  if (extended_limit_handler_ == nullptr) return;
  double hi = 0.0, lo = 0.0;
  extended_limit_handler_->range(hi, lo);
  if (!std::isfinite(hi) || !std::isfinite(lo)) return;
  if (max_extension_enabled()) max_extension_->set_end_parameter(hi);
  else upper_limit_ = hi;
  if (min_extension_enabled()) min_extension_->set_end_parameter(lo);
  else lower_limit_ = lo;
}

bool ZRV2_parametric::is_regenerated() { return regeneration_state_ != 0 || (owner_bits() & kOwnerRegeneration) != 0; }
// True while the owner's flag is set and the curve has not recorded its own state; is_regenerated
// holds in both stages.
bool ZRV2_parametric::needs_regeneration() {
  return regeneration_state_ == 0 && (owner_bits() & kOwnerRegeneration) != 0;
}

// ---- Evaluation cache guard ----

ZRV2_evaluation_cache_guard::ZRV2_evaluation_cache_guard(ZRV2_geometry* geometry) {
  ZRV2_geometry* const underlying = geometry != nullptr ? geometry->underlying_geometry() : nullptr;
  // Only an active cache is taken, so with nested guards the inner one finds it suspended, leaves
  // suspended_ null and does not switch it on before the outer one ends.
  if (underlying == nullptr || underlying->kind() != PARAMETRIC || !underlying->has_evaluation_cache()) return;
  underlying->suspend_evaluation_cache();
  suspended_ = underlying;
}

ZRV2_evaluation_cache_guard::~ZRV2_evaluation_cache_guard() {
  if (suspended_ != nullptr) suspended_->resume_evaluation_cache();
}

// ---- Discontinuities ----

int ZRV2_parametric::discontinuity_at(double t, int* kind) {
  // The result is the 1-based number of the discontinuity whose gap holds t within the tolerance,
  // 0 for none and -1 at the start of an end extension. kind, if asked for, is 1 where the
  // direction runs on smoothly and 2 at a corner.
  const double a = curve_tolerance_;
  if ((min_extension_ != nullptr && std::fabs(t - min_extension_->start_parameter()) < a) ||
      (max_extension_ != nullptr && std::fabs(t - max_extension_->start_parameter()) < a)) {
    if (kind != nullptr) *kind = 1;
    return -1;
  }
  const int n = discontinuity_count();
  if (n <= 0) return 0;
  double upper = 0.0, lower = 0.0;
  const bool bounded = limits(upper, lower);
  const double range = upper - lower;
  const int within = extension_enabled() ? 1 : 0;
  ZRV2_parameter_map& map = parameter_map();
  int lo = 1, hi = 1;
  // Finds the last discontinuity starting no later than t + a; 0 and n + 1 are bounds that the
  // search does not look up. For starts 2, 5, 8 and t = 6 it ends with lo = 2 and hi = 3, and both
  // are then tested.
  if (n >= 2) {
    lo = 0;
    hi = n + 1;
    while (hi - lo > 1) {
      const int mid = (lo + hi) / 2;
      if (t >= map.discontinuity_parameter(within, mid, 0) - a) lo = mid;
      else hi = mid;
    }
  }
  const double eps = relative_tolerance();
  int found = 0;
  for (int i = lo; i <= hi && found == 0; ++i) {
    // Candidates 0 and n + 1 stand for the last and the first discontinuity (the seam of a closed curve).
    const int number = i == 0 ? n : (i == n + 1 ? 1 : i);
    double g = map.discontinuity_parameter(within, number, 1);
    double h = map.discontinuity_parameter(within, number, 0);
    // On a closed curve the gap's ends are moved to the copies nearest t, so that t just below the
    // seam can match a gap just above it.
    if (!bounded) {
      g = wrap_near(g, t, range, eps);
      h = wrap_near(h, t, range, eps);
    }
    if (h - a <= t && t <= g + a) found = number;
  }
  if (found == 0 || kind == nullptr) return found;
  ZRV2_vector_2d f0, f1;
  map.discontinuity_side_data(within, found, 0, nullptr, &f0, nullptr);
  map.discontinuity_side_data(within, found, 1, nullptr, &f1, nullptr);
  ZRV2_vector_2d u0, u1;
  ZRV2_vector_2d::unit(u0, f0);
  ZRV2_vector_2d::unit(u1, f1);
  // The dot product is needed beside the cross: tangents (1, 0) and (-1, 0) have cross 0 but dot
  // -1, a reversal that counts as a corner.
  const double dot = u0.x * u1.x + u0.y * u1.y;
  const double cross = u0.x * u1.y - u0.y * u1.x;
  *kind = dot >= 0.0 && std::fabs(cross) <= angular_resolution() ? 1 : 2;
  return found;
}
