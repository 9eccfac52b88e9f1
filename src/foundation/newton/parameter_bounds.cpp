/*
 * Measures what fraction of a proposed step a help parameter may take before a segment bound stops
 * it. step_fraction finds the segment, then passes this object to the upper and the lower bound in
 * turn; the visit methods answer by writing limit and the hit flags. Those members are shared by
 * both sides, so they are reset before each bound is visited and used before the next reset.
 * stop_at and attach_to then turn the answer into a fraction and update the record.
 */
#include "foundation/newton/parameter_bounds.h"

#include <cmath>
#include <limits>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "numeric/row_help_parameter.h"
#include "resolve/wrap_into_range.h"

namespace {

double context_res(const ZRV2_manager_globals* context) { return zrv2_angular_resolution(context); }
double context_eps(const ZRV2_manager_globals* context) { return zrv2_relative_tolerance(context); }

constexpr double kUnrestricted = 2.0;

}  // namespace

ZRV2_parameter_bounds::ZRV2_parameter_bounds(ZRV2_geometry* curve, ZRV2_row_help_parameter* record) : record(record) {
  if (curve != nullptr) {
    ZRV2_SI_bound_handler* h = nullptr;
    curve->limit_handler(&h);
    handler = h;
  }
}

// The outputs are lower then upper, while clamp takes upper then lower. The members of the same
// names are not touched.
int ZRV2_parameter_bounds::segment_of_parameter(ZRV2_bound*& lower_out, ZRV2_bound*& upper_out,
                                                ZRV2_manager_globals* context) {
  if (handler == nullptr || record == nullptr) return 0;
  double x = record->parameter;
  return handler->clamp(upper_out, lower_out, x, context, 1);
}

void ZRV2_parameter_bounds::visit_parametric_limit(ZRV2_parametric_limit& bound, double, double) {
  limit = bound.value_below();
}

// With value_below 1 and image_beyond 2 the limit is 0.01 * (1 + 198) = 1.99. No hit flag is set,
// so the record is not attached to anything.
void ZRV2_parameter_bounds::visit_periodic_limit(ZRV2_periodic_limit& bound, double, double) {
  // Stop just short of one full period.
  limit = 0.01 * (bound.value_below() + 99.0 * bound.image_beyond());
}

// Picks the face that looks into the segment. The comparison relies on the member lower being set
// before the bound is visited.
void ZRV2_parameter_bounds::discontinuity_limit(ZRV2_discontinuity& bound) {
  limit = &bound == lower ? bound.value_above() : bound.value_below();
}

void ZRV2_parameter_bounds::visit_discontinuity(ZRV2_discontinuity& bound, double, double) {
  discontinuity_limit(bound);
  hit_smooth = 1;
}

void ZRV2_parameter_bounds::visit_corner_discontinuity(ZRV2_discontinuity& bound, double, double) {
  discontinuity_limit(bound);
  hit_corner = 1;
}

// Reads limit, so it has to run while limit still belongs to this discontinuity.
void ZRV2_parameter_bounds::attach_to(ZRV2_discontinuity* discontinuity) {
  if (discontinuity == nullptr) return;
  record->attach(discontinuity);
  discontinuity->select_side(target > limit ? 1 : 0);
}

double ZRV2_parameter_bounds::stop_at(ZRV2_bound* bound, int sign, double cur, double step, double res, double eps) {
  ZRV2_discontinuity* d = bound->as_discontinuity();
  if (d != nullptr && (hit_smooth != 0 || hit_corner != 0)) {
    attach_to(d);
    if (hit_corner != 0) {
      // Placed on the corner: attach_to has registered the record with it already.
      record->placed = 1;
      record->counter = 0;
      record->side = sign;
      record->parameter = sign > 0 ? d->value_below() : d->value_above();
    } else if (d->kind(res, eps) == ZRV2_DISCON_SMOOTH && d->has_gap() != 0) {
      record->gap_discontinuity = d;
    }
  }
  // With cur = 2, step = 4 and limit = 3 the fraction is 0.25; a step of -4 stopped at 1 gives
  // 0.25 as well.
  return (limit - cur) / step;
}

double ZRV2_parameter_bounds::step_fraction(double step, ZRV2_manager_globals* context) {
  const double res = context_res(context);
  const double eps = context_eps(context);
  if (handler == nullptr || record == nullptr) return kUnrestricted;
  if (!(std::fabs(step) >= eps)) return kUnrestricted;  // also a NaN step

  double cur = record->parameter;
  target = cur + step;

  double hi = 0.0;
  double lo = 0.0;
  const bool periodic = handler->range(hi, lo) != 0;
  int found = 0;
  upper = nullptr;
  lower = nullptr;
  if (record->discontinuity != nullptr) {
    ZRV2_discontinuity* on = record->discontinuity;
    // A record sitting on a discontinuity borders two segments, and the target decides which one
    // applies. For a periodic range it is wrapped first so that it can be compared with the
    // discontinuity's own value.
    const double side_target = periodic ? zrv2_wrap_into_range(target, eps, hi, lo) : target;
    if (side_target > on->value_above()) found = handler->next_bound_above(upper, lower, on, 1);
    else found = handler->next_bound_below(upper, lower, on, 1);
  } else {
    double x = cur;
    found = handler->clamp(upper, lower, x, context, 1);
  }
  if (found == 0 || upper == nullptr || lower == nullptr) return kUnrestricted;

  // Done only once a segment is known, so the early returns above leave the attachment as it was.
  // The code below attaches the record again if the step reaches a discontinuity.
  record->detach();
  if (periodic) {
    cur = zrv2_wrap_into_range(cur, eps, hi, lo);
    // Rebuilt from the wrapped cur and not wrapped itself. In a range of 0 to 10, cur = 9 and step
    // = 3 must give 12, past the upper bound; a wrapped 2 would hide the crossing.
    target = cur + step;
  }

  // A bound that names no stopping place (a value or ellipse limit) leaves its side unrestricted.
  hit_smooth = 0;
  hit_corner = 0;
  limit = std::numeric_limits<double>::infinity();
  upper->accept(*this, res, eps);
  if (target >= limit) return stop_at(upper, +1, cur, step, res, eps);

  // A target that stops within res short of the discontinuity attaches the record without
  // shortening the step. This must precede the resets below, which would lose the flags and the
  // limit.
  if ((hit_smooth != 0 || hit_corner != 0) && res > limit - target) attach_to(upper->as_discontinuity());
  hit_smooth = 0;
  hit_corner = 0;
  limit = -std::numeric_limits<double>::infinity();
  lower->accept(*this, res, eps);
  if (limit < target) {
    if ((hit_smooth != 0 || hit_corner != 0) && res > target - limit) attach_to(lower->as_discontinuity());
    return kUnrestricted;
  }
  return stop_at(lower, -1, cur, step, res, eps);
}
