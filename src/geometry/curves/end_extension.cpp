/*
 * Continues a curve past one of its two ends and keeps the record describing each continuation in
 * step with the data its owner supplies. A refresh asks for type and parameters, checks them
 * against the curve's own limits, then stores or deletes the record. An evaluation answers for a
 * parameter in the extension or at the junction, and otherwise returns false. This code also has
 * to query the curve itself, so a guard clears the enabled flag of the curve's records for a
 * scope. That flag lives in the records, so a suspension shows to whoever uses the curve until the
 * scope ends.
 */
#include "geometry/curves/end_extension.h"

#include <algorithm>
#include <cmath>

#include "foundation/newton/bspline.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "zrv/zrv_enums.h"

namespace {

double kit_relative_tolerance(const ZRV2_geometry* curve) {
  return zrv2_relative_tolerance(curve != nullptr ? curve->context : nullptr);
}

void copy_out(const ZRV2_vector_2d& point, const ZRV2_vector_2d& d1, const ZRV2_vector_2d& d2, ZRV2_vector_2d* p,
              ZRV2_vector_2d* q, ZRV2_vector_2d* r) {
  if (p != nullptr) *p = point;
  if (q != nullptr) *q = d1;
  if (r != nullptr) *r = d2;
}

// Carries a value at `from` to `to` to first order.
void carry(double from, double to, ZRV2_vector_2d& point, ZRV2_vector_2d& d1, const ZRV2_vector_2d& d2) {
  // The difference is from minus to, hence the subtractions below: going from 5 to 5.001 gives d =
  // -0.001 and moves the point by +0.001 * d1. The point is updated before d1 because it needs the
  // derivative at `from`.
  const double d = from - to;
  point.assign(point.x - d * d1.x, point.y - d * d1.y);
  d1.assign(d1.x - d * d2.x, d1.y - d * d2.y);
}

// The curve proper at t, its extensions suspended and no discontinuity handling.
void evaluate_proper(ZRV2_geometry* curve, double t, ZRV2_vector_2d& point, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2,
                     int transformed) {
  // A disabled record returns false from evaluate, so the call below cannot come back into the
  // extension that is asking for the curve proper.
  const ZRV2_end_extension_guard suspended(curve);
  curve->evaluate(t, &point, &d1, &d2, transformed, 2);
}

}  // namespace

ZRV2_end_extension::ZRV2_end_extension(ZRV2_geometry* curve, int end, int type, int start_type, int end_type)
    : curve_(curve), end_(end), type_(type), start_type_(start_type), end_type_(end_type) {}

ZRV2_end_extension::ZRV2_end_extension(ZRV2_geometry* curve, const ZRV2_end_extension& source)
    : ZRV2_end_extension(source) {
  // The delegated copy brings over the enabled state and the provider flag too, so copying a
  // suspended record gives a suspended copy; only the curve pointer is replaced.
  curve_ = curve;
}

bool ZRV2_end_extension::starts_at_curve_end() const { return start_type_ == ZRV_PARA_EXT_START_TYPE_END; }
bool ZRV2_end_extension::has_variable_start() const { return start_type_ == ZRV_PARA_EXT_START_TYPE_VARIABLE; }
bool ZRV2_end_extension::has_variable_end() const { return end_type_ == ZRV_PARA_EXT_END_TYPE_VARIABLE; }

void ZRV2_end_extension::place(ZRV2_vector_2d& point, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2, int transformed) const {
  // Nothing is moved when the caller wants untransformed values or the curve's phase is 0; point
  // and derivatives then stay as computed.
  if (transformed == 0 || curve_ == nullptr || curve_->phase() == 0) return;
  ZRV2_transform_2d t;
  curve_->current_transform(t);
  const double lin = zrv2_linear_resolution(curve_->context);
  const double ang = zrv2_angular_resolution(curve_->context);
  if (t.is_identity(ang, lin)) return;
  t.apply_to_point(point, kit_relative_tolerance(curve_));
  // Derivatives are directions, so they take only the c and s terms and no translation. With c = 0
  // and s = 1, (1, 0) becomes (0, -1).
  for (ZRV2_vector_2d* v : {&d1, &d2}) v->assign(t.c * v->x + t.s * v->y, t.c * v->y - t.s * v->x);
}

void ZRV2_end_extension::evaluate_custom(double t, ZRV2_vector_2d& point, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2,
                                         int transformed) {
  // Zeros stand in for whatever the dispatched evaluator does not write.
  double p[2] = {0.0, 0.0}, f[2] = {0.0, 0.0}, s[2] = {0.0, 0.0};
  zrv2_dispatch_parametric_extension_evaluator(p, f, s, curve_, t, end_, provider_flag_);
  point.assign(p[0], p[1]);
  d1.assign(f[0], f[1]);
  d2.assign(s[0], s[1]);
  // With a profile owner the values are passed on exactly as the evaluator gave them, without the
  // curve's transform.
  if (curve_->has_profile_owner()) return;
  place(point, d1, d2, transformed);
}

void ZRV2_end_extension::evaluate_linear(double t, ZRV2_vector_2d& point, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2,
                                         int transformed) {
  ZRV2_geometry* base = curve_->base_curve();
  if (base == nullptr) base = curve_;
  // The line stops at the end parameter. At the minimum end with start 0 and end -2, t = -5 is
  // evaluated as -2, so every parameter further out gives the same point.
  t = end_ == ZRV_PARA_EXT_END_MIN ? std::max(t, end_parameter_) : std::min(t, end_parameter_);
  ZRV2_vector_2d p0, d;
  if (curve_->underlying_geometry() != curve_) {
    // A curve standing for another geometry: the base untransformed, then this curve's own move.
    base->evaluate(start_parameter_, &p0, &d, nullptr, 0, 2);
    if (transformed != 0 && curve_->phase() != 0) {
      curve_->transform_point(p0);
      curve_->rotate_direction(d);
    }
  } else {
    // With side 2 this record declines at its own start parameter, so the call does not recurse
    // even when base is the curve itself.
    base->evaluate(start_parameter_, &p0, &d, nullptr, transformed, 2);
  }
  // An offset curve is continued from its base: the base supplies start point and tangent, and the
  // distance is added along the normal afterwards.
  const double offset = curve_->offset_distance(transformed);
  ZRV2_vector_2d u;
  ZRV2_vector_2d::unit(u, d);
  const double k = t - start_parameter_;
  // The offset goes to the right of the tangent: u = (1, 0) with offset 2 shifts the line by (0,
  // -2). The step along the line uses the unnormalised d, so the extension keeps the speed the
  // base has at the start, and d1 is that same vector.
  point.assign(p0.x + k * d.x + offset * u.y, p0.y + k * d.y - offset * u.x);
  d1 = d;
  d2.assign(0.0, 0.0);
}

bool ZRV2_end_extension::evaluate_bs_polynomial(double t, ZRV2_vector_2d& point, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2,
                                                int transformed, bool want_second) {
  ZRV2_geometry* underlying = curve_->underlying_geometry();
  ZRV2_spline* spline = underlying != nullptr ? underlying->as_spline() : nullptr;
  ZRV2_bspline_curve* bspline = spline != nullptr ? spline->active_curve() : nullptr;
  if (bspline == nullptr) return false;
  // The span is looked up at the start parameter, not at t. Evaluating t with that fixed span
  // continues the span's polynomial beyond its own range.
  const int32_t span = bspline->find_span(start_parameter_, -1);
  ZRV2_bspline_point_array out;
  if (!bspline->evaluate(ZRV2_bspline_parameter{t, span}, want_second ? 2 : 1, out)) return false;
  point = out[0];
  // Derivatives that were not asked for or not delivered become zero, so place and copy_out work
  // on defined values.
  d1 = out.size() > 1 ? out[1] : ZRV2_vector_2d(0.0, 0.0);
  d2 = want_second && out.size() > 2 ? out[2] : ZRV2_vector_2d(0.0, 0.0);
  place(point, d1, d2, transformed);
  return true;
}

bool ZRV2_end_extension::evaluate_by_type(double t, ZRV2_vector_2d& point, ZRV2_vector_2d& d1, ZRV2_vector_2d& d2,
                                          int transformed, bool want_second) {
  // Cleared first so that the outputs are defined even when the type is unknown or the spline
  // evaluation fails.
  point.assign(0.0, 0.0);
  d1.assign(0.0, 0.0);
  d2.assign(0.0, 0.0);
  switch (type_) {
    case ZRV_PARA_EXT_TYPE_CUSTOM:
      evaluate_custom(t, point, d1, d2, transformed);
      return true;
    case ZRV_PARA_EXT_TYPE_LINEAR:
      evaluate_linear(t, point, d1, d2, transformed);
      return true;
    case ZRV_PARA_EXT_TYPE_BS_POLYNOMIAL:
      return evaluate_bs_polynomial(t, point, d1, d2, transformed, want_second);
    default:
      return false;
  }
}

bool ZRV2_end_extension::evaluate_junction(double t, ZRV2_vector_2d* p, ZRV2_vector_2d* q, ZRV2_vector_2d* r,
                                           int transformed, int side) {
  const double tol = curve_->parameter_tolerance();
  // Written as a negated comparison so that a NaN start parameter fails it as well.
  if (!(std::fabs(t - start_parameter_) <= tol)) return false;
  // Which piece: the extension lies below the start at the minimum end, above it at the maximum end.
  bool extension_piece = false;
  bool proper = true;
  // Side 0 asks for the piece above the start. At the maximum end that is the extension, at the
  // minimum end it is the curve proper; side 1 is the mirror image.
  if (side == 0) {
    extension_piece = end_ == ZRV_PARA_EXT_END_MAX;
  } else if (side == 1) {
    extension_piece = end_ == ZRV_PARA_EXT_END_MIN;
  } else {
    proper = false;  // the curve proper at t
  }
  ZRV2_vector_2d point, d1, d2;
  if (!proper) {
    evaluate_proper(curve_, t, point, d1, d2, transformed);
    copy_out(point, d1, d2, p, q, r);
    return true;
  }
  const bool above = side == 0;
  const bool on_side = above ? t >= start_parameter_ : t <= start_parameter_;
  // A parameter within tolerance may still lie on the wrong side of the start for the requested
  // piece. The piece is then evaluated at the start, where it is defined, and carried to t: with
  // start 1, side 0 and t = 0.9999, it is evaluated at 1 and moved back by 0.0001 * d1.
  const double at = on_side ? t : start_parameter_;
  if (extension_piece) {
    if (!evaluate_by_type(at, point, d1, d2, transformed, true)) return false;
  } else {
    evaluate_proper(curve_, at, point, d1, d2, transformed);
  }
  if (!on_side) carry(start_parameter_, t, point, d1, d2);
  copy_out(point, d1, d2, p, q, r);
  return true;
}

bool ZRV2_end_extension::evaluate(double t, ZRV2_vector_2d* p, ZRV2_vector_2d* q, ZRV2_vector_2d* r, int transformed,
                                  int side) {
  if (enabled_ == 0 || curve_ == nullptr || std::isnan(t)) return false;
  // The junction comes first because the range test below rejects a t exactly at the start. If the
  // junction rule gives no answer, the ordinary test still runs.
  if (side != 2 && evaluate_junction(t, p, q, r, transformed, side)) return true;
  // A linear extension of a parametric offset curve begins one parameter tolerance late: with
  // start 0 at the minimum end and tolerance 0.001, t = -0.0005 is declined and t = -0.002 is
  // answered.
  const double margin =
      curve_->kind() == OFFSET_PARAMETRIC && type_ == ZRV_PARA_EXT_TYPE_LINEAR ? curve_->parameter_tolerance() : 0.0;
  if (end_ == ZRV_PARA_EXT_END_MIN ? t >= start_parameter_ - margin : t <= start_parameter_ + margin) return false;
  ZRV2_vector_2d point, d1, d2;
  if (!evaluate_by_type(t, point, d1, d2, transformed, r != nullptr)) return false;
  copy_out(point, d1, d2, p, q, r);
  return true;
}

void ZRV2_end_extension::update_parameters() {
  if (curve_ == nullptr) return;
  if (has_variable_start() || has_variable_end()) {
    // A null pointer marks a parameter that is not variable, so a fixed value keeps what is
    // stored.
    zrv2_dispatch_parametric_extension_parameters(has_variable_start() ? &start_parameter_ : nullptr,
                                                  has_variable_end() ? &end_parameter_ : nullptr, curve_, end_,
                                                  provider_flag_);
    clamp_start_to_curve(curve_);
  }
  if (starts_at_curve_end()) {
    // The start has to follow the curve's own limit, so the records are suspended while limits are
    // read. Both variables begin at the present start, which therefore survives if limits writes
    // nothing.
    const ZRV2_end_extension_guard suspended(curve_);
    double upper = start_parameter_, lower = start_parameter_;
    curve_->limits(upper, lower);
    start_parameter_ = end_ == ZRV_PARA_EXT_END_MIN ? lower : upper;
  }
}

// Moves a start outside the limits to the nearer one: with limits 0 to 10, a start of 12 becomes
// 10. Offset curves are measured against their base, and other kinds or unbounded references leave
// the start alone.
void ZRV2_end_extension::clamp_start_to_curve(ZRV2_geometry* curve) {
  if (curve == nullptr) return;
  ZRV2_geometry* reference = nullptr;
  switch (curve->kind()) {
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
      reference = curve;
      break;
    case OFFSET_PARAMETRIC:
      reference = curve->base_curve();
      break;
    default:
      return;
  }
  if (reference == nullptr || !reference->has_bounds()) return;
  double upper = start_parameter_, lower = start_parameter_;
  reference->limits(upper, lower);
  if (start_parameter_ < lower) start_parameter_ = lower;
  if (start_parameter_ > upper) start_parameter_ = upper;
}

void zrv2_set_end_extension(ZRV2_end_extension** slot, ZRV2_geometry* curve, int end, int type, int start_type,
                            int end_type, int provider, double start, double finish) {
  if (slot == nullptr) return;
  ZRV2_end_extension* record = *slot;
  if (record == nullptr) {
    record = new ZRV2_end_extension(curve, end, type, start_type, end_type);
    *slot = record;
  } else {
    // An existing record is reused in place, so pointers to it stay valid; enable is needed
    // because the old record may have been disabled.
    record->curve_ = curve;
    record->end_ = end;
    record->type_ = type;
    record->start_type_ = start_type;
    record->end_type_ = end_type;
    record->enable();
  }
  // The flag is only raised here. Passing provider 0 for an existing record does not clear a flag
  // set earlier.
  if (provider == 1) record->set_provider_flag(1);
  record->set_parameters(start, finish);
}

// Problems are gathered as bits instead of ending at the first one, so the result can report
// several at once. A return of 0 means either a valid record or no extension at this end.
int zrv2_refresh_end_extension(ZRV2_end_extension** slot, ZRV2_geometry* curve, int end, int provider,
                               int keep_on_error) {
  if (slot == nullptr || curve == nullptr) return ZRV_PARA_EXT_UPDATE_ERROR;
  const bool at_min = end == ZRV_PARA_EXT_END_MIN;
  const int end_error = at_min ? ZRV_PARA_EXT_UPDATE_MIN_END_ERROR : ZRV_PARA_EXT_UPDATE_MAX_END_ERROR;
  const int parameters_error =
      at_min ? ZRV_PARA_EXT_UPDATE_MIN_END_PARAMETERS_ERROR : ZRV_PARA_EXT_UPDATE_MAX_END_PARAMETERS_ERROR;
  const int incompatible = at_min ? ZRV_PARA_EXT_UPDATE_MIN_END_INCOMPATIBLE_START_TYPE
                                  : ZRV_PARA_EXT_UPDATE_MAX_END_INCOMPATIBLE_START_TYPE;
  // Once a record was filled through the provider, later refreshes keep using it even when called
  // with provider 0.
  const unsigned char flag = (provider == 1 || (*slot != nullptr && (*slot)->provider_flag() != 0)) ? 1 : 0;

  int type = 0, start_type = 0, end_type = 0;
  if (zrv2_dispatch_parametric_extension_data(&type, &start_type, &end_type, curve, end, flag) == ZRV_PARA_EXT_NONE) {
    zrv2_delete_end_extension(*slot);
    *slot = nullptr;
    return 0;
  }
  int bits = 0;
  const int kind = curve->kind();
  switch (start_type) {
    case ZRV_PARA_EXT_START_TYPE_END:
      break;
    case ZRV_PARA_EXT_START_TYPE_FIXED:
    case ZRV_PARA_EXT_START_TYPE_VARIABLE:
      if (kind != ELLIPSE && kind != OFFSET_PARAMETRIC && kind != OFFSET_ELLIPSE) bits |= incompatible;
      break;
    default:
      // An unknown start type leaves the existing record untouched, unlike the refusals below,
      // which replace or delete it.
      return ZRV_PARA_EXT_UPDATE_ERROR;
  }
  if (type == ZRV_PARA_EXT_TYPE_BS_POLYNOMIAL && !(kind == SPLINE && curve->has_bounds())) bits |= incompatible;

  double start = 0.0, finish = 0.0;
  zrv2_dispatch_parametric_extension_parameters(&start, &finish, curve, end, flag);
  double upper = 0.0, lower = 0.0, tol = 0.0;
  bool bounded = false;
  {
    // Limits and tolerance must be those of the curve without its extensions. The scope closes
    // before *slot is changed, so the guard re-enables the old records first and cannot undo what
    // is stored afterwards.
    const ZRV2_end_extension_guard suspended(curve);
    bounded = curve->limits(upper, lower);
    tol = curve->parameter_tolerance();
  }
  // A start and finish closer than the tolerance would make an extension of no length.
  if (std::isnan(start) || std::isnan(finish) || std::fabs(start - finish) < tol) bits |= parameters_error;
  if (at_min) {
    // At the minimum end the extension runs downwards, so finish lies below start. The start may
    // lie inside the curve but not beyond its limit: with lower 0 and tolerance 0.001, a start of
    // 2 passes and -0.01 is refused.
    if (finish > start || (bounded && start < lower - tol)) bits |= parameters_error;
  } else {
    if (start > finish || (bounded && start > upper + tol)) bits |= parameters_error;
  }
  if (bits != 0) {
    if (keep_on_error != 0) {
      zrv2_set_end_extension(slot, curve, end, type, start_type, end_type, flag, start, finish);
    } else {
      zrv2_delete_end_extension(*slot);
      *slot = nullptr;
    }
    bits |= end_error | ZRV_PARA_EXT_UPDATE_ERROR;
  } else {
    zrv2_set_end_extension(slot, curve, end, type, start_type, end_type, flag, start, finish);
  }
  // Brings a start that passed only thanks to the tolerance onto the limit, and does the same for
  // a record kept despite errors.
  if (*slot != nullptr) (*slot)->clamp_start_to_curve(curve);
  return bits;
}

bool zrv2_evaluate_linear_extension_array(ZRV2_end_extension* extension, double t, int n, ZRV2_vector_2d* out) {
  if (extension == nullptr || out == nullptr || n < 0 || !extension->is_enabled()) return false;
  ZRV2_geometry* curve = extension->curve();
  if (curve == nullptr) return false;
  const double start = extension->start_parameter();
  const bool at_min = extension->end() == ZRV_PARA_EXT_END_MIN;
  if (at_min ? t >= start : t <= start) return false;
  // Clamped at the end parameter as in evaluate_linear, so the point stays put beyond it.
  t = at_min ? std::max(t, extension->end_parameter()) : std::min(t, extension->end_parameter());
  ZRV2_vector_2d p0, d;
  curve->evaluate(start, &p0, &d, nullptr, 1, 2);
  out[0].assign(p0.x + (t - start) * d.x, p0.y + (t - start) * d.y);
  if (n >= 1) out[1] = d;
  for (int i = 2; i <= n; ++i) out[i].assign(0.0, 0.0);
  return true;
}

ZRV2_end_extension* zrv2_copy_end_extension(const ZRV2_end_extension* extension) {
  return extension == nullptr ? nullptr : new ZRV2_end_extension(extension->curve(), *extension);
}

void zrv2_delete_end_extension(ZRV2_end_extension* extension) { delete extension; }

void zrv2_extended_limits(ZRV2_geometry* curve, double& maximum, double& minimum) {
  if (curve == nullptr) return;
  // Disabled records are skipped, so inside a guard the limits passed in come back unchanged.
  if (ZRV2_end_extension* e = curve->max_end_extension(); e != nullptr && e->is_enabled()) maximum = e->end_parameter();
  if (ZRV2_end_extension* e = curve->min_end_extension(); e != nullptr && e->is_enabled()) minimum = e->end_parameter();
}

// A flag is set only for a record this call itself disabled, which is what makes nesting work.
// Both are cleared before the null test so that a later restore has nothing to do.
void zrv2_suspend_end_extensions(ZRV2_geometry* curve, int& min_flag, int& max_flag) {
  min_flag = 0;
  max_flag = 0;
  if (curve == nullptr) return;
  if (ZRV2_end_extension* e = curve->min_end_extension(); e != nullptr && e->is_enabled()) {
    e->disable();
    min_flag = 1;
  }
  if (ZRV2_end_extension* e = curve->max_end_extension(); e != nullptr && e->is_enabled()) {
    e->disable();
    max_flag = 1;
  }
}

// The records are looked up again instead of being remembered, so one deleted or replaced during
// the suspension causes no access to a stale pointer.
void zrv2_restore_end_extensions(ZRV2_geometry* curve, int min_flag, int max_flag) {
  if (curve == nullptr) return;
  if (min_flag != 0)
    if (ZRV2_end_extension* e = curve->min_end_extension(); e != nullptr && !e->is_enabled()) e->enable();
  if (max_flag != 0)
    if (ZRV2_end_extension* e = curve->max_end_extension(); e != nullptr && !e->is_enabled()) e->enable();
}

int zrv2_min_int(int a, int b) { return a < b ? a : b; }

int zrv2_capped_count(int limit, int n) {
  if (limit == 0) limit = 2;
  // An n of 0 means no request and gives the limit: (0, 1) gives 1, (5, 7) gives 5 and (5, 0)
  // gives 5. A negative n is below the limit and is returned as it is.
  return (n != 0 && n < limit) ? n : limit;
}
