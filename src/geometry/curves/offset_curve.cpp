/*
 * Computes curves that run at a signed distance from a base curve, and keeps that distance, its
 * side, the end extensions and the parameter range consistent with the owner. Evaluation asks the
 * end extensions first, and otherwise takes the base's point and derivatives and shifts them along
 * the normal. The distance is either the stored one or a sum read up the chain of parents, with
 * the radius change of the transform added on request. Loading refreshes the side before the
 * distance, because the sign depends on it; results go back as a side and an absolute distance. A
 * base_curve() equal to the curve itself means there is no base.
 */
#include "geometry/curves/offset_curve.h"

#include <cmath>
#include <numbers>

#include "foundation/newton/bound_handler.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/curves/end_extension.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_vec::perp;

// Offsets the base values (p, d1, d2 at t, third derivative d3 when d2 is asked) by d along the
// right-hand normal; a base derivative shorter than eps leaves them unchanged.
void offset_values(double d, double eps, ZRV2_vector_2d& p, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2,
                   const ZRV2_vector_2d& d3, bool want_first, bool want_second) {
  const double s = ZRV2_vector_2d::length(d1);
  if (s < eps) return;
  const ZRV2_vector_2d u(d1.x / s, d1.y / s);
  const ZRV2_vector_2d n = perp(u);
  // k is the derivative of the speed s. With it the unit normal n has the derivative (perp(d2) - k
  // n) / s, which is what the offset adds to d1, multiplied by d.
  const double k = u.x * d2.x + u.y * d2.y;
  const ZRV2_vector_2d pd2 = perp(d2);
  // Both formulas need the base's original d1 and d2, so the results are collected here and
  // written back only at the end.
  ZRV2_vector_2d first = d1, second = d2;
  // On a circle of radius 2 at angle 0, d1 = (0, 2) and d2 = (-2, 0) give n = (1, 0), k = 0 and
  // pd2 = (0, 2). With d = 1 the result is (0, 2) + 1/2 (0, 2) = (0, 3), the derivative of a
  // circle of radius 3.
  if (want_first) first.assign(d1.x + d / s * (pd2.x - k * n.x), d1.y + d / s * (pd2.y - k * n.y));
  if (want_second) {
    const ZRV2_vector_2d pd3 = perp(d3);
    // The second derivative of the unit normal is (s perp(d3) - 2 k perp(d2) + c n) / s^2. c comes
    // from differentiating 1/s twice, where s s'' = d1 . d3 + d2 . d2 - k^2.
    const double c = 3.0 * k * k - (d1.x * d3.x + d1.y * d3.y) - (d2.x * d2.x + d2.y * d2.y);
    const double f = d / (s * s);
    second.assign(d2.x + f * (s * pd3.x - 2.0 * k * pd2.x + c * n.x),
                  d2.y + f * (s * pd3.y - 2.0 * k * pd2.y + c * n.y));
  }
  p.assign(p.x + d * n.x, p.y + d * n.y);
  d1 = first;
  d2 = second;
}

using zrv2_kinds::is_circle;

// The base curve's point and derivatives at t. A circle is no parametrised curve of its own: an
// offset of it reads it as the ellipse with both radii its radius (its ellipse queries), so that its
// parameter is the angle from the circle's major direction, as for an offset of an ellipse. A line
// evaluates as its point plus t times its direction, so that its offset is the parallel line.
void base_values(ZRV2_geometry* base, double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                 int transformed, int side) {
  if (!is_circle(base)) {
    base->evaluate(t, point, d1, d2, transformed, side);
    return;
  }
  ZRV2_vector_2d c, u;
  base->ellipse_center(c, transformed);
  base->ellipse_direction(u, transformed);
  const double r = base->ellipse_major_radius(transformed);
  // n is u turned a quarter counterclockwise, so the angle grows that way and the right-hand
  // normal points outward: a positive distance enlarges the circle. The circle is smooth, so side
  // plays no part here.
  const ZRV2_vector_2d n(-u.y, u.x);
  const double ct = std::cos(t), st = std::sin(t);
  if (point != nullptr) point->assign(c.x + r * (ct * u.x + st * n.x), c.y + r * (ct * u.y + st * n.y));
  if (d1 != nullptr) d1->assign(r * (-st * u.x + ct * n.x), r * (-st * u.y + ct * n.y));
  if (d2 != nullptr) d2->assign(-r * (ct * u.x + st * n.x), -r * (ct * u.y + st * n.y));
}

// Difference step of the third derivative on a curve without a parameter tolerance.
constexpr double kThirdDerivativeFallbackStep = 1e-10;

// Third derivative of a curve by the central difference of its second derivative over 100 parameter
// tolerances, kept inside bounded limits.
ZRV2_vector_2d third_derivative(ZRV2_geometry* curve, double t, int transformed, int side) {
  double h = 100.0 * curve->parameter_tolerance();
  // Written as a negated comparison so that a NaN step is replaced too, not only zero or a
  // negative one.
  if (!(h > 0.0)) h = kThirdDerivativeFallbackStep;
  double lo = t - h, hi = t + h;
  double upper = 0.0, lower = 0.0;
  // Clamping turns the difference one-sided at an end. With limits 0 to 1, t = 0 and h = 1e-4 the
  // samples lie at 0 and 1e-4, which is why the division uses the real width hi - lo and not 2 h.
  if (curve->limits(upper, lower) && upper > lower) {
    if (lo < lower) lo = lower;
    if (hi > upper) hi = upper;
  }
  // No width is left when t lies outside the limits by h or more, or is so large that adding h
  // does not change it. The third derivative then counts as zero instead of dividing by zero.
  if (!(hi > lo)) return ZRV2_vector_2d(0.0, 0.0);
  ZRV2_vector_2d a, b;
  base_values(curve, lo, nullptr, nullptr, &a, transformed, side);
  base_values(curve, hi, nullptr, nullptr, &b, transformed, side);
  return ZRV2_vector_2d((b.x - a.x) / (hi - lo), (b.y - a.y) / (hi - lo));
}

bool offset_kind(const ZRV2_geometry* g) {
  return g != nullptr && (g->kind() == OFFSET_PARAMETRIC || g->kind() == OFFSET_ELLIPSE);
}

}  // namespace

// Gives code outside this file the same reading of the base that the offset evaluation uses. A
// null base leaves the outputs untouched.
void zrv2_offset_base_values(ZRV2_geometry* base, double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1,
                             ZRV2_vector_2d* d2, int transformed, int side) {
  if (base != nullptr) base_values(base, t, point, d1, d2, transformed, side);
}

// ======================= ZRV2_offset_curve =======================

ZRV2_offset_curve::ZRV2_offset_curve(const ZRV2_geometry& source, ZRV2_geometry* base, ZRV2_geometry* parent,
                                     ZRV2_solve_state* state)
    : ZRV2_geometry(source, state != nullptr ? state : source.solve_state), base_(base), parent_(parent) {}

// The size is kept only if the base keeps its own and the radius changes in records 0 and 2 agree
// within the linear resolution. The stored distance enters both sides alike.
bool ZRV2_offset_curve::keeps_size() {
  ZRV2_geometry* base = base_curve();
  if (base != this && !base->keeps_size()) return false;
  const double d = offset_distance(0);
  return std::fabs((d + record(0).rc1) - (d + record(2).rc1)) < linear_resolution();
}

// Without a base, out is left as the caller passed it.
void ZRV2_offset_curve::position_record(ZRV2_position_record& out, int n) {
  ZRV2_geometry* base = base_curve();
  if (base != this) base->position_record(out, n);
}

// The distance serves as the size: flag 0 passes the transformed distance, any other value the
// untransformed one.
void ZRV2_offset_curve::adjust_transform(ZRV2_transform_2d& t, int flag) {
  t.absorb_scale_to_size(offset_distance(flag == 0 ? 1 : 0), size_tolerance());
}

// The distance is a parameter, so the base can be evaluated at a distance other than the curve's
// current one. Each output may be null.
void ZRV2_offset_curve::offset_evaluation(double t, double d, ZRV2_vector_2d* point, ZRV2_vector_2d* d1,
                                          ZRV2_vector_2d* d2, int transformed, int side) {
  ZRV2_geometry* base = base_curve();
  ZRV2_vector_2d p, f, s, third;
  if (base == this) {
    // Without a base there is no curve to offset.
    if (point != nullptr) point->assign(0.0, 0.0);
    if (d1 != nullptr) d1->assign(0.0, 0.0);
    if (d2 != nullptr) d2->assign(0.0, 0.0);
    return;
  }
  // All three base values are fetched even when only the point is wanted, since the normal needs
  // the first derivative and the offset's first derivative needs the base's second.
  base_values(base, t, &p, &f, &s, transformed, side);
  // Taken only on request, because it costs up to two further evaluations of the base.
  if (d2 != nullptr) third = third_derivative(base, t, transformed, side);
  offset_values(d, relative_tolerance(), p, f, s, third, d1 != nullptr, d2 != nullptr);
  if (point != nullptr) *point = p;
  if (d1 != nullptr) *d1 = f;
  if (d2 != nullptr) *d2 = s;
}

void ZRV2_offset_curve::evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                                 int transformed, int side) {
  ZRV2_geometry* base = base_curve();
  // The guard lives until the function returns, so it covers the extensions' answers as well as
  // the evaluation of the base below.
  const ZRV2_end_extension_guard suspended(base != this ? base : nullptr);
  // The first extension that accepts t answers for the curve, the minimum end before the maximum
  // end. When both decline, t is evaluated on the offset of the base.
  if (ZRV2_end_extension* e = min_end_extension(); e != nullptr && e->evaluate(t, point, d1, d2, transformed, side))
    return;
  if (ZRV2_end_extension* e = max_end_extension(); e != nullptr && e->evaluate(t, point, d1, d2, transformed, side))
    return;
  offset_evaluation(t, offset_distance(transformed), point, d1, d2, transformed, side);
}

// Starts from the base's own evaluate_base values and always applies the transformed distance.
// Without a base the outputs stay untouched, whereas offset_evaluation sets them to zero.
void ZRV2_offset_curve::evaluate_base(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2,
                                      int side) {
  ZRV2_geometry* base = base_curve();
  if (base == this) return;
  ZRV2_vector_2d p, f, s, third;
  base->evaluate_base(t, &p, &f, &s, side);
  if (d2 != nullptr) third = third_derivative(base, t, 1, 2);
  offset_values(offset_distance(1), relative_tolerance(), p, f, s, third, d1 != nullptr, d2 != nullptr);
  if (point != nullptr) *point = p;
  if (d1 != nullptr) *d1 = f;
  if (d2 != nullptr) *d2 = s;
}

ZRV2_vector_2d& ZRV2_offset_curve::curve_direction(ZRV2_vector_2d& out, int transformed) {
  ZRV2_geometry* base = base_curve();
  return base != this ? base->curve_direction(out, transformed) : ZRV2_geometry::curve_direction(out, transformed);
}

// Without a base the arguments reach zrv2_extended_limits as the caller set them, so they must be
// initialised before the call. The result is true when the base is bounded or either extension
// exists.
bool ZRV2_offset_curve::limits(double& maximum, double& minimum) {
  ZRV2_geometry* base = base_curve();
  bool bounded = false;
  if (base != this && is_circle(base)) {
    // The parameter on a circle is an angle, so the range is one full turn. bounded stays false: a
    // closed circle has no ends unless an extension gives it one.
    maximum = 2.0 * std::numbers::pi;
    minimum = 0.0;
  } else if (base != this) {
    // The guard covers only the base's answer and is released before this curve's own extensions
    // are applied.
    const ZRV2_end_extension_guard suspended(base);
    bounded = base->limits(maximum, minimum);
  }
  zrv2_extended_limits(this, maximum, minimum);
  return bounded || min_end_extension() != nullptr || max_end_extension() != nullptr;
}

bool ZRV2_offset_curve::bounded_limits(double& maximum, double& minimum) {
  ZRV2_geometry* base = base_curve();
  const bool bounded = base != this && base->bounded_limits(maximum, minimum);
  zrv2_extended_limits(this, maximum, minimum);
  return bounded || min_end_extension() != nullptr || max_end_extension() != nullptr;
}

bool ZRV2_offset_curve::has_bounds() {
  ZRV2_geometry* base = base_curve();
  bool bounded = false;
  if (base != this) {
    const ZRV2_end_extension_guard suspended(base);
    bounded = base->has_bounds();
  }
  return bounded || min_end_extension() != nullptr || max_end_extension() != nullptr;
}

double ZRV2_offset_curve::period() {
  ZRV2_geometry* base = base_curve();
  // Must match the angle that base_values uses for a circle and the full turn that limits reports.
  if (base != this && is_circle(base)) return 2.0 * std::numbers::pi;
  return base != this ? base->period() : ZRV2_geometry::period();
}

int ZRV2_offset_curve::discontinuity_count() {
  ZRV2_geometry* base = base_curve();
  return base != this ? base->discontinuity_count() : 0;
}

double ZRV2_offset_curve::parameter_tolerance() {
  ZRV2_geometry* base = base_curve();
  return base != this ? base->parameter_tolerance() : ZRV2_geometry::parameter_tolerance();
}

ZRV2_vector_2d& ZRV2_offset_curve::tangent_at_help_point(ZRV2_vector_2d& out, const ZRV2_help_point& help_point) {
  ZRV2_vector_2d d1;
  evaluate(help_point.parameter(solve_state, 1), nullptr, &d1, nullptr, 1, 2);
  return ZRV2_vector_2d::unit(out, d1);
}

// Stores the parent's base rather than the parent itself, so evaluation of a chained offset goes
// straight to the root. base_ is read once here: if the parent gets another base later, this must
// be called again.
void ZRV2_offset_curve::set_offset_owner(ZRV2_geometry* parent) {
  parent_ = parent;
  base_ = parent != nullptr ? parent->base_curve() : nullptr;
  // A base equal to this curve is kept as null, the one stored form of having no base.
  if (base_ == this) base_ = nullptr;
}

// Returns the displacement from the base point to the offset point, not a position. With d = 2 and
// d1 = (3, 4) the length is 5 and the result (1.6, -1.2). It is zero without a base or where the
// derivative is too short, just as offset_values leaves such a point unmoved.
ZRV2_vector_2d& ZRV2_offset_curve::offset_point(ZRV2_vector_2d& out, double t, int transformed) {
  ZRV2_geometry* base = base_curve();
  out.assign(0.0, 0.0);
  if (base == this) return out;
  ZRV2_vector_2d d1;
  base_values(base, t, nullptr, &d1, nullptr, transformed, 2);
  const double s = ZRV2_vector_2d::length(d1);
  if (s < relative_tolerance()) return out;
  const double d = offset_distance(transformed);
  out.assign(d * d1.y / s, -d * d1.x / s);
  return out;
}

// ======================= ZRV2_orig_offset_curve =======================

ZRV2_orig_offset_curve::ZRV2_orig_offset_curve(const ZRV2_geometry& source, ZRV2_geometry* base, ZRV2_geometry* parent,
                                               ZRV2_solve_state* state)
    : ZRV2_offset_curve(source, base, parent, state) {
  // The accessors used below are not const, though the source is only read.
  auto& from = const_cast<ZRV2_geometry&>(source);
  if (offset_kind(&from)) {
    side_ = from.offset_side();
    distance_ = from.offset_distance(0);
  }
}

ZRV2_orig_offset_curve::~ZRV2_orig_offset_curve() {
  delete limit_handler_;
  zrv2_delete_end_extension(min_extension_);
  zrv2_delete_end_extension(max_extension_);
}

// Takes ownership and frees the previous extension. Setting the same pointer again must not free
// it, and null removes the extension.
void ZRV2_orig_offset_curve::set_min_end_extension(ZRV2_end_extension* extension) {
  if (extension != min_extension_) zrv2_delete_end_extension(min_extension_);
  min_extension_ = extension;
}

void ZRV2_orig_offset_curve::set_max_end_extension(ZRV2_end_extension* extension) {
  if (extension != max_extension_) zrv2_delete_end_extension(max_extension_);
  max_extension_ = extension;
}

void ZRV2_orig_offset_curve::update_end_extensions() {
  if (min_extension_ != nullptr) min_extension_->update_parameters();
  if (max_extension_ != nullptr) max_extension_->update_parameters();
}

int ZRV2_orig_offset_curve::refresh_end_extensions() {
  const int provider = has_profile_owner() ? 1 : 0;
  // The helper gets the address of each pointer and so can replace the extension. The order in
  // which the operands of | are evaluated is not fixed, so neither call may rely on the other
  // having run.
  const int bits = zrv2_refresh_end_extension(&min_extension_, this, 0, provider, 0) |
                   zrv2_refresh_end_extension(&max_extension_, this, 1, provider, 0);
  // Comes last because the handler's range is built from the extensions and handed back to them.
  update_limit_handler();
  return bits;
}

// The moved distance must be read before the transforms are reset. With a stored distance of 5 and
// a radius change of 2, 7 is stored; without the reset the change would count again and give 9.
void ZRV2_orig_offset_curve::bake_offset_distance() {
  set_offset_distance_data(offset_distance(1));
  reset_transforms();
  free_move_transforms();
}

// A curve that does not read from its owner answers with distance_, plus its radius change when
// the transform is wanted.
double ZRV2_orig_offset_curve::offset_distance(int transformed) {
  if (!reads_from_owner()) {
    double d = distance_;
    if (wants_transform(transformed)) add_radius_change_to(d);
    return d;
  }
  // Read from the owners up the chain of parents: each level's signed distance from its parent and,
  // transformed, its radius change. The chain is walked, not recursed, under a budget, so that a long
  // chain or one closed on itself ends.
  double d = 0.0;
  ZRV2_orig_offset_curve* level = this;
  for (int budget = kChainBudget; budget > 0; --budget) {
    ZRV2_geometry* parent = level->offset_owner();
    double step = zrv2_dispatch_offset_distance(level, parent);
    const int side = zrv2_dispatch_offset_orientation(level, parent);
    // A left or inside side makes the step negative, unless the provider has offset data, in which
    // case the step keeps the sign it came with. An offset 2 to the left of a parent at 5 to the
    // right sums to -2 + 5 = 3.
    if ((side == ZRV_OFFSET_LEFT || side == ZRV_OFFSET_INSIDE) && !zrv2_provider_has_offset_data(level, parent))
      step = -step;
    d += step;
    if (level->wants_transform(transformed)) level->add_radius_change_to(d);
    // A level that is its own parent has no owner, so its step is the last one.
    if (parent == level) break;
    auto* next = dynamic_cast<ZRV2_orig_offset_curve*>(parent);
    if (next == nullptr) {
      // A parent of another class cannot be walked further, so its own answer stands for the rest
      // of the chain.
      d += parent->offset_distance(transformed);
      break;
    }
    level = next;
  }
  return d;
}

// The untransformed distance from the base. It uses the stored side_ and does not ask the owner,
// so refresh_offset_side must have run first.
double ZRV2_orig_offset_curve::total_offset_distance() {
  ZRV2_geometry* parent = offset_owner();
  double d = zrv2_dispatch_offset_distance(this, parent);
  if ((side_ == ZRV_OFFSET_LEFT || side_ == ZRV_OFFSET_INSIDE) && !zrv2_provider_has_offset_data(this, parent)) d = -d;
  if (parent != this) d += parent->offset_distance(0);
  return d;
}

void ZRV2_orig_offset_curve::set_offset_data(double distance, int side) {
  distance_ = distance;
  side_ = side;
}

void ZRV2_orig_offset_curve::refresh_offset_side() { side_ = zrv2_dispatch_offset_orientation(this, offset_owner()); }

void ZRV2_orig_offset_curve::refresh_offset_data() {
  refresh_offset_side();
  // The extensions are updated first, because rebuilding the handler reads limits, which include
  // them.
  update_end_extensions();
  update_limit_handler();
}

void ZRV2_orig_offset_curve::load_from_owner() {
  refresh_offset_data();
  const double d = total_offset_distance();
  // A NaN or infinite distance from the owner is dropped and the previous one stays.
  if (std::isfinite(d)) distance_ = d;
}

// Reports to the owner only if something changed. Bit 4 marks a move of this curve or a radius
// change of its parent, bit 2 a radius change relative to the parent; output_offset_data may add
// bit 1.
int ZRV2_orig_offset_curve::output_offset_result(int moved, int flag) {
  int flags = moved != 0 ? 4 : 0;
  ZRV2_transform_2d own;
  current_transform(own);
  double x = own.rc1;
  ZRV2_geometry* parent = offset_owner();
  // The parent's radius change carries this curve along and is subtracted. If both changed by 3, x
  // is 0 and bit 2 stays clear, but bit 4 is set because the parent changed.
  if (parent != base_curve() && parent != this) {
    ZRV2_transform_2d theirs;
    parent->current_transform(theirs);
    if (!theirs.radius_change_negligible(linear_resolution())) flags |= 4;
    x -= theirs.rc1;
  }
  if (std::fabs(x) >= relative_tolerance()) flags |= 2;
  if (flags != 0) output_offset_data(flags, flag);
  return 1;
}

void ZRV2_orig_offset_curve::output_offset_data(int flags, int flag) {
  ZRV2_geometry* parent = offset_owner();
  auto relative = [&] { return offset_distance(1) - (parent != this ? parent->offset_distance(1) : 0.0); };
  double before = 0.0;
  if (solve_state != nullptr) {
    // Only the first reading belongs inside this scope. The second must follow after it ends, or
    // the two could not be compared as before and after.
    const ZRV2_scoped_phase idle(0, solve_state, 1);
    before = relative();
  } else {
    before = relative();
  }
  const double after = relative();
  // The border between the sides lies one resolution below zero, so that rounding around zero does
  // not flip the side. With a resolution of 1e-8, -1e-9 still counts as above.
  const double g = -linear_resolution();
  // Bit 1 marks a change of side. Going from 2 to -0.5 sets it, and the owner receives
  // side_below() with the distance 0.5; the sign travels only in the side.
  if ((before < g && g <= after) || (before >= g && g > after)) flags |= 1;
  const int side = after < g ? side_below() : side_above();
  zrv2_dispatch_update_offset_data(this, parent, side, std::fabs(after), flags, flag);
}

// The handler stays owned by the curve, so the pointer handed out is valid only until the handler
// is replaced.
int ZRV2_orig_offset_curve::limit_handler(ZRV2_SI_bound_handler** out) {
  if (out != nullptr) *out = limit_handler_;
  return limit_handler_ != nullptr ? 1 : 0;
}

void ZRV2_orig_offset_curve::set_limit_handler(ZRV2_SI_bound_handler* handler) {
  if (handler != limit_handler_) delete limit_handler_;
  limit_handler_ = handler;
}

// Requires a handler, since limit_handler_ is used without a null test.
void ZRV2_orig_offset_curve::adopt_handler_range() {
  double hi = 0.0, lo = 0.0;
  limit_handler_->range(hi, lo);
  if (max_extension_ != nullptr && max_extension_->is_enabled()) max_extension_->set_end_parameter(hi);
  if (min_extension_ != nullptr && min_extension_->is_enabled()) min_extension_->set_end_parameter(lo);
}

// An existing handler is kept and updated while its range call gives a non-negative result.
// Otherwise a new one is built.
void ZRV2_orig_offset_curve::update_limit_handler() {
  double hi = 0.0, lo = 0.0;
  if (limit_handler_ != nullptr && limit_handler_->range(hi, lo) >= 0) {
    limit_handler_->update_limits(relative_tolerance());
    adopt_handler_range();
    return;
  }
  rebuild_bounds();
}

void ZRV2_orig_offset_curve::rebuild_bounds() {
  if (discontinuity_count() != 0) {
    set_limit_handler(new ZRV2_gen_bound_handler(this));
    limit_handler_->update_limits(relative_tolerance());
    adopt_handler_range();
    return;
  }
  // The result of limits picks the handler: a plain circle base without extensions reports 0 to 2
  // pi but false, and so gets period limits.
  double upper = 0.0, lower = 0.0;
  if (limits(upper, lower)) set_limit_handler(new ZRV2_para_limits(this, upper, lower));
  else set_limit_handler(new ZRV2_period_limits(this, upper, lower));
}

bool ZRV2_orig_offset_curve::is_regenerated() {
  return regeneration_state_ != 0 || (has_profile_owner() && !has_application_owner());
}

void ZRV2_offset_curve::move_offset_to(double distance, int move) {
  // Only the difference is passed on: from a current distance of 5 to a target of 8 the radius
  // change is 3.
  change_radius(distance - offset_distance(1), move);
}

// ======================= Kinds =======================

ZRV2_offset_ellipse::ZRV2_offset_ellipse(void* application_handle, ZRV2_solve_state* state,
                                         ZRV2_manager_globals* context)
    : ZRV2_orig_offset_curve(OFFSET_ELLIPSE, application_handle, state, context,
                             application_handle == nullptr ? 1 : 0) {}

ZRV2_vector_2d& ZRV2_offset_ellipse::reference_point(ZRV2_vector_2d& out, int transformed) {
  ZRV2_geometry* base = base_curve();
  if (base == this) {
    out.assign(0.0, 0.0);
    return out;
  }
  // The parallel line of a line base is referred to the line's point.
  if (base->kind() == LINE) return base->line_point(out, transformed);
  return base->ellipse_center(out, transformed);
}

ZRV2_offset_parametric::ZRV2_offset_parametric(void* application_handle, ZRV2_solve_state* state,
                                               ZRV2_manager_globals* context)
    : ZRV2_orig_offset_curve(OFFSET_PARAMETRIC, application_handle, state, context,
                             application_handle == nullptr ? 1 : 0) {}

void ZRV2_offset_parametric::discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point,
                                                ZRV2_vector_2d* before, ZRV2_vector_2d* after, int transformed) {
  ZRV2_geometry* base = base_curve();
  ZRV2_vector_2d p, b, a;
  double at = 0.0;
  if (base == this) {
    if (parameter != nullptr) *parameter = 0.0;
    if (point != nullptr) point->assign(0.0, 0.0);
    if (before != nullptr) before->assign(0.0, 0.0);
    if (after != nullptr) after->assign(0.0, 0.0);
    return;
  }
  base->discontinuity_data(index, &at, &p, &b, &a, transformed);
  // Each side's tangent is offset with that side's second derivative of the base (side 1 the lower
  // piece, side 0 the upper one); the point is the upper piece's.
  const double d = offset_distance(1);
  const double eps = relative_tolerance();
  // Each side shifts its own copy of the point, since the two normals differ at a corner. If the
  // base turns at the origin from direction (1, 0) to (0, 1) and d = 1, the lower piece ends at
  // (0, -1) and the upper one starts at (1, 0), which is the point returned. No second derivative
  // is asked for, so a zero third derivative does no harm.
  ZRV2_vector_2d pa = p, pb = p, zero(0.0, 0.0), sa, sb;
  if (after != nullptr) base_values(base, at, nullptr, nullptr, &sa, transformed, 0);
  if (before != nullptr) base_values(base, at, nullptr, nullptr, &sb, transformed, 1);
  offset_values(d, eps, pa, a, sa, zero, after != nullptr, false);
  offset_values(d, eps, pb, b, sb, zero, before != nullptr, false);
  if (parameter != nullptr) *parameter = at;
  if (point != nullptr) *point = pa;
  if (before != nullptr) *before = b;
  if (after != nullptr) *after = a;
}

// An offset curve shares its base's parameter, so its gaps are the base's.
double ZRV2_offset_parametric::discontinuity_side_parameter(int index, int side) {
  ZRV2_geometry* base = base_curve();
  return base != nullptr && base != this ? base->discontinuity_side_parameter(index, side) : 0.0;
}

// The reference is the curve's point at the lower end of its range.
ZRV2_vector_2d& ZRV2_offset_parametric::reference_point(ZRV2_vector_2d& out, int transformed) {
  double upper = 0.0, lower = 0.0;
  limits(upper, lower);
  evaluate(lower, &out, nullptr, nullptr, transformed, 2);
  return out;
}

// base_ and parent_ stay null because base_curve and offset_owner are overridden to ask the copied
// curve, which must outlive this object.
ZRV2_copy_offset_curve::ZRV2_copy_offset_curve(ZRV2_geometry& copied)
    : ZRV2_offset_curve(copied, nullptr, nullptr), copied_(&copied) {}

void ZRV2_copy_offset_curve::discontinuity_data(int index, double* parameter, ZRV2_vector_2d* point,
                                                ZRV2_vector_2d* before, ZRV2_vector_2d* after, int transformed) {
  copied_->discontinuity_data(index, parameter, point, before, after, transformed);
}

double ZRV2_copy_offset_curve::discontinuity_side_parameter(int index, int side) {
  return copied_->discontinuity_side_parameter(index, side);
}

double ZRV2_copy_offset_curve::offset_distance(int transformed) {
  // The copied curve's own radius change is left out and this copy's is added. With 5 stored
  // there, a change of 2 there and 1 here, the transformed distance is 6.
  double d = copied_->offset_distance(0);
  if (wants_transform(transformed)) add_radius_change_to(d);
  return d;
}

ZRV2_vector_2d& ZRV2_copy_offset_curve::reference_point(ZRV2_vector_2d& out, int transformed) {
  return copied_->reference_point(out, transformed);
}

// ======================= Free functions =======================

double zrv2_nearest_sample_parameter(ZRV2_geometry* curve, const ZRV2_vector_2d& point) {
  if (curve == nullptr) return 0.0;
  double upper = 0.0, lower = 0.0;
  curve->limits(upper, lower);
  double best = lower, best_d2 = 0.0;
  for (int i = 0; i <= 100; ++i) {
    // The last sample is set to upper itself, so rounding cannot push it past the end. A range of
    // 0 to 10 is sampled every 0.1, so the result is a coarse start value and not an exact foot.
    const double t = i == 100 ? upper : lower + i * (upper - lower) / 100.0;
    ZRV2_vector_2d p;
    curve->evaluate(t, &p, nullptr, nullptr, 1, 2);
    const double dx = p.x - point.x, dy = p.y - point.y;
    const double d2 = dx * dx + dy * dy;
    // The first sample has to be accepted unconditionally, as no squared distance is below the
    // initial 0.
    if (i == 0 || d2 < best_d2) {
      best = t;
      best_d2 = d2;
    }
  }
  return best;
}

double zrv2_relative_offset_distance(ZRV2_geometry* offset) {
  if (offset == nullptr) return 0.0;
  ZRV2_geometry* parent = offset->offset_owner();
  // A missing parent, or a curve that is its own parent, contributes 0. With 7 here and 5 at the
  // parent the result is 2.
  return offset->offset_distance(1) - (parent != nullptr && parent != offset ? parent->offset_distance(1) : 0.0);
}
