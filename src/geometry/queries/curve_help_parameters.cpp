#include "geometry/queries/curve_help_parameters.h"

#include <cmath>
#include <memory>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_handler.h"
#include "foundation/newton/bound_status.h"
#include "foundation/values/numeric_constants.h"
#include "geometry/curves/curve_condition_problems.h"
#include "geometry/curves/curve_members.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"
#include "interface/solve_state.h"

namespace {

using HP = ZRV2_help_point;
using HelpPointPtr = std::unique_ptr<ZRV2_help_point>;

// Parametric curves, splines, conics and offset parametrics: searched with a bound status.
using zrv2_kinds::is_free_form_kind;

// The kinds that zrv2_help_parameter_of searches as a curve pair.
bool is_pair_search_kind(int kind) { return is_free_form_kind(kind) || kind == OFFSET_ELLIPSE; }

// A temporary help point on g with the parameter flag the data gives for it.
HelpPointPtr temporary_on(ZRV2_geometry* g, ZRV2_dimension_data* data) {
  const int flag = data != nullptr ? data->help_parameter_flag_on(g) : 0;
  return ZRV2_help_point::construct_on_geometry(g, flag, g->context);
}

double parameter_of(const HP& h, ZRV2_geometry* g) { return h.parameter(g->solve_state, 1); }

ZRV2_vector_2d position_of(const HP& h, ZRV2_geometry* g) {
  ZRV2_vector_2d p;
  return h.position(p, g->solve_state, 1);
}

// The data that holds a help point on g: `data` when it does, else `second` when that does, else
// `data` (whose help point then stands at g's reference point).
ZRV2_dimension_data* source_for(ZRV2_geometry* g, ZRV2_dimension_data* data, ZRV2_dimension_data* second) {
  if (data != nullptr && data->has_help_point_on(g) != 0) return data;
  if (second != nullptr && second->has_help_point_on(g) != 0) return second;
  return data;
}

// Sets h on g from the data; 1 when the data had a help point there that is placed.
int set_from_data(ZRV2_geometry* g, ZRV2_dimension_data* data, HP& h) {
  return ZRV2_geometry::update_help_point(g, data, &h) != 0 && h.is_placed() != 0 ? 1 : 0;
}

// The distance or tangency locator of a dimension between a and b; a curve search that ends on a
// limit or discontinuity records it in the status when one is given.
int locate(bool normal, ZRV2_geometry* a, ZRV2_geometry* b, HP* ha, HP* hb, ZRV2_bound_status* status = nullptr) {
  if (!normal) return a->locate_tangent_help_points(b, ha, hb, ha, hb, status);
  if (is_free_form_kind(a->kind())) return zrv2_curve_distance_help_points(a, b, ha, hb, ha, hb, status);
  return a->locate_distance_help_points(b, ha, hb, ha, hb, status);
}

// Puts h on g at the foot of position p: through the base curve for an offset ellipse, whose parameter
// is the base ellipse's.
void set_to_foot(ZRV2_geometry* g, HP& h, const ZRV2_vector_2d& p) {
  if (g->kind() == OFFSET_ELLIPSE) {
    ZRV2_geometry* base = g->base_curve();
    if (base != nullptr && base != g) {
      HelpPointPtr on_base = ZRV2_help_point::construct_on_geometry(base, h.parameter_flag(), base->context);
      on_base->set_position(p, base->solve_state);
      h.set_parameter(parameter_of(*on_base, base));
      return;
    }
  }
  h.set_position(p, g->solve_state);
}

// Whether the curve has a discontinuity within its parameter tolerance of t.
bool discontinuity_at(ZRV2_geometry* curve, double t) {
  const double tolerance = curve->parameter_tolerance();
  const int count = curve->discontinuity_count();
  for (int i = 0; i < count; ++i) {
    double at = 0.0;
    curve->discontinuity_data(i, &at, nullptr, nullptr, nullptr, 1);
    if (std::fabs(at - t) <= tolerance) return true;
  }
  return false;
}

// The stop on a discontinuity is trusted in the compute phases only where the curve point at the start
// parameter is a smooth point lying on the other geometry.
bool start_touches_other(ZRV2_geometry* curve, double start, ZRV2_geometry* other) {
  if (discontinuity_at(curve, start)) return false;
  ZRV2_vector_2d p;
  curve->evaluate(start, &p, nullptr, nullptr, 1, 2);
  const double tolerance = zrv2_relative_tolerance(curve->context);
  return zrv2_distance_point_to_geometry(p, other) < tolerance;
}

// A status for a search: the caller's copied in, else a fresh one.
ZRV2_bound_status status_for(const ZRV2_bound_status* caller, ZRV2_dimension_data* data, int count, ZRV2_geometry* g1,
                             ZRV2_geometry* g2) {
  return caller != nullptr ? *caller : ZRV2_bound_status(data, count, g1, g2);
}

void copy_out_when_hit(const ZRV2_bound_status& local, ZRV2_bound_status* out) {
  if (out != nullptr && zrv2_bound_was_hit(local)) *out = local;
}

// The parameter of the foot of the other geometry's reference point on a line, read as the line's
// own parameter (line point + t x direction), for a point-like other. An offset of a line runs over
// that parameter, and its foot lies on the line's normal through the foot on the line. False for a degenerate
// direction.
bool line_foot_parameter(double& out, ZRV2_geometry* line, ZRV2_geometry* other) {
  ZRV2_vector_2d q, u, p;
  line->line_point(q, 1);
  line->line_direction(u, 1);
  other->reference_point(p, 1);
  const double uu = u.x * u.x + u.y * u.y;
  if (!(uu > 0.0)) return false;
  const double t = ((p.x - q.x) * u.x + (p.y - q.y) * u.y) / uu;
  if (!std::isfinite(t)) return false;
  out = t;
  return true;
}

// An offset of a circle reads the circle as an ellipse of equal radii: its parameter is the angle
// from the circle's major direction, and the foot of a point on it lies on the ray from the centre
// through the point (or, past the centre for an inside offset wider than the circle, on the opposite
// ray: the nearer of the two is taken). False at the centre or for a degenerate direction.
bool circle_foot_parameter(double& out, ZRV2_geometry* offset, ZRV2_geometry* circle, ZRV2_geometry* other) {
  ZRV2_vector_2d c, u, p;
  circle->ellipse_center(c, 1);
  circle->ellipse_direction(u, 1);
  other->reference_point(p, 1);
  const double along = (p.x - c.x) * u.x + (p.y - c.y) * u.y;
  const double across = (p.y - c.y) * u.x - (p.x - c.x) * u.y;
  if (!(along != 0.0 || across != 0.0)) return false;
  double t = std::atan2(across, along);
  if (!std::isfinite(t)) return false;
  ZRV2_vector_2d a, b;
  offset->evaluate(t, &a, nullptr, nullptr, 1, ZRV_PN_DEFAULT);
  offset->evaluate(t + zrv2_numeric::kPi, &b, nullptr, nullptr, 1, ZRV_PN_DEFAULT);
  if (std::hypot(b.x - p.x, b.y - p.y) < std::hypot(a.x - p.x, a.y - p.y)) t += zrv2_numeric::kPi;
  out = offset->normalise_parameter(t);
  return true;
}

}  // namespace

// ---- Bound check ---------------------------------------------------------------------------------

ZRV2_check_para::ZRV2_check_para(double x, ZRV2_geometry* curve, ZRV2_bound_status* status)
    : x_(x), t_(curve != nullptr ? curve->parameter_tolerance() : 0.0), status_(status) {}

void ZRV2_check_para::apply(ZRV2_bound& bound) {
  if (status_ == nullptr) return;
  if (bound.value_below() - t_ < x_ && bound.value_above() + t_ > x_) {
    status_->set_bound1(&bound);
    status_->set_parameters(x_, status_->second_parameter());
  }
}

void ZRV2_check_para::visit_function_bound(ZRV2_bound& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_curve_limit(ZRV2_curve_bound& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_parametric_limit(ZRV2_parametric_limit& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_periodic_limit(ZRV2_periodic_limit& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_discontinuity(ZRV2_discontinuity& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_corner_discontinuity(ZRV2_discontinuity& bound, double, double) { apply(bound); }
void ZRV2_check_para::visit_ellipse_limit(ZRV2_ellipse_limit& bound, double, double) { apply(bound); }

// ---- Result rules --------------------------------------------------------------------------------

bool zrv2_is_compute_phase(int phase) { return zrv2_phase_is_2_5_or_6(phase); }

bool zrv2_bound_was_hit(const ZRV2_bound_status& status) {
  return status.code == ZRV2_NR_AT_DISCONTINUITY ||
         (status.code >= ZRV2_NR_LOWER_1 && status.code <= ZRV2_NR_LOWER_LOWER);
}

double zrv2_condition_result(int solved, int phase, const ZRV2_bound_status& status, ZRV2_geometry* curve, double start,
                             double solved_parameter, ZRV2_bound_status* out_status) {
  const int k = zrv2_bound_was_hit(status) ? status.code : 0;
  const bool compute = zrv2_is_compute_phase(phase);
  if (compute && k == ZRV2_NR_AT_DISCONTINUITY) return start;
  if (solved != 0) {
    copy_out_when_hit(status, out_status);
    return solved_parameter;
  }
  if (!compute && (k == ZRV2_NR_LOWER_1 || k == ZRV2_NR_UPPER_1)) {
    if (out_status != nullptr) *out_status = status;
    return status.parameter_for(curve);
  }
  return start;
}

double zrv2_kept_parameter(int phase, const ZRV2_bound_status& status, ZRV2_geometry* curve, double start) {
  if (curve == nullptr || zrv2_is_compute_phase(phase) || !zrv2_bound_was_hit(status)) return start;
  double upper = 0.0;
  double lower = 0.0;
  if (!curve->limits(upper, lower)) return start;
  if (status.at_lower_limit(curve) != 0) return lower;
  if (status.at_upper_limit(curve) != 0) return upper;
  return start;
}

// ---- Help parameters from the dimension and from searches ----------------------------------------

int zrv2_checked_help_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other,
                                ZRV2_bound_status* status) {
  if (curve == nullptr || data == nullptr) return 0;
  if (data->has_help_point_on(curve) != 0) {
    HelpPointPtr h = temporary_on(curve, data);
    if (set_from_data(curve, data, *h) != 0) {
      const double t = curve->normalise_parameter(parameter_of(*h, curve));
      // A placed help parameter that reads back NaN gives no parameter (see the measurement below).
      if (!std::isfinite(t)) {
        out = 0.0;
        return 0;
      }
      out = t;
      ZRV2_SI_bound_handler* handler = nullptr;
      if (status != nullptr && curve->limit_handler(&handler) != 0 && handler != nullptr) {
        ZRV2_bound* upper = nullptr;
        ZRV2_bound* lower = nullptr;
        double x = t;
        handler->clamp(upper, lower, x, curve->context, 0);
        if (upper != nullptr && lower != nullptr) {
          ZRV2_bound_status fresh(data, 1, curve, nullptr);
          ZRV2_check_para check(t, curve, &fresh);
          const double res = zrv2_angular_resolution(curve->context);
          const double eps = zrv2_relative_tolerance(curve->context);
          lower->accept(check, res, eps);
          upper->accept(check, res, eps);
          *status = fresh;
        }
      }
      return 1;
    }
  }
  return zrv2_measure_with_help_points(out, curve, data, other, status);
}

namespace {

int measure_on_temporary_help_points(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data,
                                     ZRV2_geometry* other, ZRV2_bound_status* status) {
  if (curve == nullptr || data == nullptr || other == nullptr) return 0;
  const bool normal = data->kind == NORMAL;
  HelpPointPtr on_curve = temporary_on(curve, data);
  HelpPointPtr on_other = temporary_on(other, data);
  if (data->has_help_point_on(curve) == 0) {
    // No help point on the curve: place one against the other geometry.
    int found = 0;
    ZRV2_geometry::update_help_point(other, data, on_other.get());
    if (curve->kind() == ELLIPSE) {
      ZRV2_geometry::update_help_point(curve, data, on_curve.get());
      found = zrv2_ellipse_place_help_points(curve, on_curve.get(), other, on_other.get(), data);
    } else {
      ZRV2_geometry* base = curve->base_curve();
      if (base == nullptr) base = curve;
      HelpPointPtr on_base = temporary_on(base, data);
      ZRV2_geometry::update_help_point(base, data, on_base.get());
      // An offset shares its base's normals, so the foot on an offset ellipse is the foot on its
      // ellipse: the ellipse placement finds the nearest one, where a search from the start
      // parameter may settle on the far side.
      // The foot on an offset of a line is over the foot on the line; the line's parameter runs
      // over the whole axis, so it is taken as it is (a line has no period to wrap it into).
      if (base != curve && base->kind() == LINE && !normal && other->reference_kind() == 0)
        return line_foot_parameter(out, base, other) ? 1 : 0;
      // Nor does a circle's help point carry the angle an offset of it runs over (it read back 0, and
      // a point placed on the offset from there settled on the far root): its foot is found directly.
      if (base != curve && zrv2_kinds::is_circle_kind(base->kind()) && !normal && other->reference_kind() == 0)
        return circle_foot_parameter(out, curve, base, other) ? 1 : 0;
      if (base->kind() == ELLIPSE && !normal)
        found = zrv2_ellipse_place_help_points(base, on_base.get(), other, on_other.get(), data);
      else found = locate(normal, base, other, on_base.get(), on_other.get());
      if (found != 0) on_curve->set_parameter(parameter_of(*on_base, base));
    }
    out = found != 0 ? curve->normalise_parameter(parameter_of(*on_curve, curve)) : 0.0;
    return found != 0 ? 1 : 0;
  }

  ZRV2_geometry::update_help_point(curve, data, on_curve.get());
  ZRV2_geometry::update_help_point(other, data, on_other.get());
  const double start = parameter_of(*on_curve, curve);
  const double normalised_start = curve->normalise_parameter(start);
  if (!is_free_form_kind(curve->kind())) {
    // Ellipses, offset ellipses and anything else: no bound status.
    const int found = locate(normal, curve, other, on_curve.get(), on_other.get());
    out = found != 0 ? parameter_of(*on_curve, curve) : normalised_start;
    return 1;
  }

  // The search starts from the caller's status (a fresh one without a caller's) and leaves in it the
  // limit or discontinuity it ended on.
  ZRV2_bound_status local = status_for(status, data, 1, curve, nullptr);
  const int found = locate(normal, curve, other, on_curve.get(), on_other.get(), &local);
  const double located = parameter_of(*on_curve, curve);
  if (zrv2_is_compute_phase(curve->phase())) {
    if (local.code == ZRV2_NR_AT_DISCONTINUITY) {
      if (start_touches_other(curve, start, other) && other->kind() == LINE) {
        out = located;
        if (status != nullptr) *status = local;
      } else {
        out = normalised_start;
      }
    } else {
      out = found != 0 ? located : normalised_start;
    }
    return 1;
  }
  if (found != 0) {
    out = located;
    copy_out_when_hit(local, status);
  } else if (local.code == ZRV2_NR_LOWER_1 || local.code == ZRV2_NR_UPPER_1) {
    out = local.parameter_for(curve);
    if (status != nullptr) *status = local;
  } else {
    out = normalised_start;
  }
  return 1;
}

}  // namespace

int zrv2_measure_with_help_points(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other,
                                  ZRV2_bound_status* status) {
  const int written = measure_on_temporary_help_points(out, curve, data, other, status);
  // A help parameter that reads back NaN (or a search that ends on one) measures nothing: that is a
  // failure with the output 0, never a success carrying a NaN.
  if (written != 0 && !std::isfinite(out)) {
    out = 0.0;
    return 0;
  }
  return written;
}

int zrv2_help_parameter_of(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other) {
  if (curve == nullptr) return 0;
  if (data != nullptr && data->has_help_point_on(curve) != 0) {
    double t = 0.0;
    data->help_parameter_on(curve, &t);
    out = curve->normalise_parameter(t);
    return 1;
  }
  if (other == nullptr) return 0;
  if (is_pair_search_kind(other->kind())) {
    double on_other = 0.0;
    return zrv2_help_parameters_between_curves(out, on_other, curve, other, data, nullptr);
  }
  ZRV2_geometry* ellipse = curve;
  if (curve->kind() == OFFSET_ELLIPSE && curve->base_curve() != nullptr) ellipse = curve->base_curve();
  // An offset of a line runs over the line's own parameter (line point + t x direction), and the foot
  // on it lies on the line's normal through the foot on the line: the ellipse search has no ellipse
  // to work on here.
  if (ellipse != curve && ellipse->kind() == LINE && other->reference_kind() == 0)
    return line_foot_parameter(out, ellipse, other) ? 1 : 0;
  // Nor for a circle: its foot is found directly.
  if (ellipse != curve && zrv2_kinds::is_circle_kind(ellipse->kind()) && other->reference_kind() == 0)
    return circle_foot_parameter(out, curve, ellipse, other) ? 1 : 0;
  HelpPointPtr on_ellipse = temporary_on(ellipse, data);
  HelpPointPtr on_other = temporary_on(other, data);
  ZRV2_geometry::update_help_point(ellipse, data, on_ellipse.get());
  ZRV2_geometry::update_help_point(other, data, on_other.get());
  const int found = zrv2_ellipse_place_help_points(ellipse, on_ellipse.get(), other, on_other.get(), data);
  out = found != 0 ? parameter_of(*on_ellipse, ellipse) : 0.0;
  return found != 0 ? 1 : 0;
}

int zrv2_help_parameters_between_curves(double& out1, double& out2, ZRV2_geometry* g1, ZRV2_geometry* g2,
                                        ZRV2_dimension_data* data, ZRV2_dimension_data* second_data) {
  if (g1 == nullptr || g2 == nullptr) return 0;
  ZRV2_dimension_data* d1 = source_for(g1, data, second_data);
  ZRV2_dimension_data* d2 = source_for(g2, data, second_data);
  HelpPointPtr h1 = temporary_on(g1, d1);
  HelpPointPtr h2 = temporary_on(g2, d2);
  const int placed1 = set_from_data(g1, d1, *h1);
  const int placed2 = set_from_data(g2, d2, *h2);
  if (placed1 == 0 && placed2 == 0) return zrv2_help_parameters_pair(out1, out2, g1, g2, data, nullptr);
  if (placed1 != 0 && placed2 != 0) {
    out1 = g1->normalise_parameter(parameter_of(*h1, g1));
    out2 = g2->normalise_parameter(parameter_of(*h2, g2));
    return 1;
  }
  // One placed: search the other against a point at the placed one.
  ZRV2_geometry* fixed = placed1 != 0 ? g1 : g2;
  ZRV2_geometry* loose = placed1 != 0 ? g2 : g1;
  HP& fixed_help = placed1 != 0 ? *h1 : *h2;
  HP& loose_help = placed1 != 0 ? *h2 : *h1;
  const ZRV2_vector_2d at = position_of(fixed_help, fixed);
  set_to_foot(loose, loose_help, at);
  const double start = parameter_of(loose_help, loose);
  std::unique_ptr<ZRV2_point> point = ZRV2_point::construct_at(at, fixed->solve_state, fixed->context);
  HelpPointPtr on_point = ZRV2_help_point::construct_on_geometry(point.get(), 0, fixed->context);
  on_point->set_position(at, fixed->solve_state);
  const int found =
      loose->locate_tangent_help_points(point.get(), &loose_help, on_point.get(), &loose_help, on_point.get());
  const double loose_t = loose->normalise_parameter(found != 0 ? parameter_of(loose_help, loose) : start);
  const double fixed_t = fixed->normalise_parameter(parameter_of(fixed_help, fixed));
  out1 = placed1 != 0 ? fixed_t : loose_t;
  out2 = placed1 != 0 ? loose_t : fixed_t;
  return found != 0 ? 1 : 0;
}

int zrv2_help_parameters_pair(double& out1, double& out2, ZRV2_geometry* g1, ZRV2_geometry* g2,
                              ZRV2_dimension_data* data, ZRV2_bound_status* status) {
  if (g1 == nullptr || g2 == nullptr) return 0;
  HelpPointPtr h1 = temporary_on(g1, data);
  HelpPointPtr h2 = temporary_on(g2, data);
  const int has1 = ZRV2_geometry::update_help_point(g1, data, h1.get());
  const int has2 = ZRV2_geometry::update_help_point(g2, data, h2.get());
  if (has1 == 0 && has2 != 0) set_to_foot(g1, *h1, position_of(*h2, g2));
  if (has1 != 0 && has2 == 0) set_to_foot(g2, *h2, position_of(*h1, g1));
  const double start1 = parameter_of(*h1, g1);
  const double start2 = parameter_of(*h2, g2);

  ZRV2_bound_status local = status_for(status, data, 2, g1, g2);
  int found = 0;
  if (has1 == 0 && has2 == 0) {
    if (g1->kind() == ELLIPSE && g2->kind() == ELLIPSE) {
      found = zrv2_ellipse_locate_tangent_help_points(g1, g2, h1.get(), h2.get(), h1.get(), h2.get());
    } else {
      ZRV2_geometry* b1 = g1->base_curve() != nullptr ? g1->base_curve() : g1;
      ZRV2_geometry* b2 = g2->base_curve() != nullptr ? g2->base_curve() : g2;
      HelpPointPtr on_b1 = ZRV2_help_point::construct_on_geometry(b1, h1->parameter_flag(), b1->context);
      HelpPointPtr on_b2 = ZRV2_help_point::construct_on_geometry(b2, h2->parameter_flag(), b2->context);
      on_b1->set_parameter(start1);
      on_b2->set_parameter(start2);
      found = b1->locate_tangent_help_points(b2, on_b1.get(), on_b2.get(), on_b1.get(), on_b2.get());
      if (found != 0) {
        h1->set_parameter(parameter_of(*on_b1, b1));
        h2->set_parameter(parameter_of(*on_b2, b2));
      }
    }
  } else {
    found = g1->locate_tangent_help_points(g2, h1.get(), h2.get(), h1.get(), h2.get(), &local);
  }
  double t1 = parameter_of(*h1, g1);
  double t2 = parameter_of(*h2, g2);
  if (found == 0) {
    const int phase = g1->phase();
    t1 = zrv2_kept_parameter(phase, local, g1, start1);
    t2 = zrv2_kept_parameter(phase, local, g2, start2);
  }
  out1 = g1->normalise_parameter(t1);
  out2 = g2->normalise_parameter(t2);
  copy_out_when_hit(local, status);
  return found != 0 ? 1 : 0;
}

// ---- Curve conditions ----------------------------------------------------------------------------

namespace {

bool is_two_curve_condition(int kind) {
  return kind == EQUAL_DIRECTION || kind == EQUAL_CURVATURE || kind == EQUAL_FIRST_DERIVATIVE ||
         kind == EQUAL_SECOND_DERIVATIVE;
}

int reversal_bit(ZRV2_dimension_data* data) { return data->test_flag(ZRV2_dimension_data::kDirectionsAgree) ? 1 : 0; }

// The help points of a condition between g1 and g2 with their side states: single-geometry data by
// end (g1 at `end`, g2 at the other end), other data by geometry.
struct ConditionEnds {
  HelpPointPtr start1, start2;    // where the solve starts
  HelpPointPtr result1, result2;  // what it writes
  int side1 = 2;
  int side2 = 2;
};

ConditionEnds condition_ends(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data,
                             ZRV2_dimension_data* second_data, int end) {
  ConditionEnds ends;
  const bool single = data->is_single_geometry() != 0;
  ZRV2_dimension_data* d1 = single ? data : source_for(g1, data, second_data);
  ZRV2_dimension_data* d2 = single ? data : source_for(g2, data, second_data);
  ends.start1 = temporary_on(g1, d1);
  ends.start2 = temporary_on(g2, d2);
  if (single) {
    const int other_end = end != 0 ? 0 : 1;
    ZRV2_geometry::place_end_help_point(g1, data, end, ends.start1.get());
    ZRV2_geometry::place_end_help_point(g2, data, other_end, ends.start2.get());
    ends.side1 = data->side_state(end);
    ends.side2 = data->side_state(other_end);
  } else {
    ZRV2_geometry::update_help_point(g1, d1, ends.start1.get());
    ZRV2_geometry::update_help_point(g2, d2, ends.start2.get());
    ends.side1 = zrv2_dimension_side_state(d1, g1);
    ends.side2 = zrv2_dimension_side_state(d2, g2);
  }
  ends.result1 = std::make_unique<ZRV2_help_point>(*ends.start1);
  ends.result2 = std::make_unique<ZRV2_help_point>(*ends.start2);
  return ends;
}

// The help point a one-geometry condition starts from: the first end of single-geometry data, else
// the data's (or second data's) help point on the curve.
HelpPointPtr condition_start(ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_dimension_data* second_data,
                             int& side) {
  if (data->is_single_geometry() != 0) {
    HelpPointPtr h = temporary_on(curve, data);
    ZRV2_geometry::place_end_help_point(curve, data, 1, h.get());
    side = data->side_state(1);
    return h;
  }
  ZRV2_dimension_data* source = source_for(curve, data, second_data);
  HelpPointPtr h = temporary_on(curve, source);
  ZRV2_geometry::update_help_point(curve, source, h.get());
  side = zrv2_dimension_side_state(source, curve);
  return h;
}

// The limit that a failed one-curve two-point solve keeps for parameter `index` (1 or 2), read from
// the limit codes of that parameter, outside the compute phases only.
double kept_by_index(int phase, const ZRV2_bound_status& status, ZRV2_geometry* curve, int index, double start) {
  if (zrv2_is_compute_phase(phase) || !zrv2_bound_was_hit(status)) return start;
  const int c = status.code;
  const bool at_lower = index == 1 ? (c == 7 || c == 13 || c == 14) : (c == 9 || c == 12 || c == 14);
  const bool at_upper = index == 1 ? (c == 8 || c == 11 || c == 12) : (c == 10 || c == 11 || c == 13);
  if (!at_lower && !at_upper) return start;
  double upper = 0.0;
  double lower = 0.0;
  if (!curve->limits(upper, lower)) return start;
  return at_lower ? lower : upper;
}

}  // namespace

int zrv2_help_parameters_for_pair(double& out, ZRV2_geometry* g1, ZRV2_dimension_data* data, ZRV2_geometry* g2, int end,
                                  int flag, ZRV2_dimension_data* second_data, ZRV2_bound_status* status) {
  if (g1 == nullptr || g2 == nullptr || data == nullptr || !is_two_curve_condition(data->kind)) return 0;
  ConditionEnds ends = condition_ends(g1, g2, data, second_data, end);
  const double start = parameter_of(*ends.start1, g1);
  ZRV2_bound_status local = status_for(status, data, 2, g1, g2);
  const int form = data->kind == EQUAL_CURVATURE ? flag : 0;
  const int solved =
      zrv2_solve_two_curve_condition(data->kind, form, reversal_bit(data), g1, g2, ends.start1.get(), ends.start2.get(),
                                     ends.result1.get(), ends.result2.get(), &local, ends.side1, ends.side2);
  out = zrv2_condition_result(solved, g1->phase(), local, g1, start, parameter_of(*ends.result1, g1), status);
  return solved != 0 ? 1 : 0;
}

int zrv2_curve_pair_condition_parameters(double& out1, double& out2, ZRV2_geometry* g1, ZRV2_geometry* g2,
                                         ZRV2_dimension_data* data, int flag, ZRV2_dimension_data* second_data,
                                         ZRV2_bound_status* status) {
  if (g1 == nullptr || g2 == nullptr || data == nullptr || !is_two_curve_condition(data->kind)) return 0;
  ConditionEnds ends = condition_ends(g1, g2, data, second_data, 1);
  const double start1 = parameter_of(*ends.start1, g1);
  const double start2 = parameter_of(*ends.start2, g2);
  ZRV2_bound_status local = status_for(status, data, 2, g1, g2);
  const int form = data->kind == EQUAL_CURVATURE ? flag : 0;
  const int solved =
      zrv2_solve_two_curve_condition(data->kind, form, reversal_bit(data), g1, g2, ends.start1.get(), ends.start2.get(),
                                     ends.result1.get(), ends.result2.get(), &local, ends.side1, ends.side2);
  if (solved != 0) {
    out1 = parameter_of(*ends.result1, g1);
    out2 = parameter_of(*ends.result2, g2);
  } else {
    const int phase = g1->phase();
    out1 = zrv2_kept_parameter(phase, local, g1, start1);
    out2 = zrv2_kept_parameter(phase, local, g2, start2);
  }
  copy_out_when_hit(local, status);
  return solved != 0 ? 1 : 0;
}

int zrv2_curve_condition_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, int end,
                                   ZRV2_dimension_data* second_data, ZRV2_bound_status* status) {
  if (curve == nullptr || data == nullptr) return 0;
  ConditionEnds ends = condition_ends(curve, curve, data, second_data, end);
  const double start = parameter_of(*ends.start1, curve);
  const double other_parameter = parameter_of(*ends.start2, curve);
  ZRV2_bound_status local = status_for(status, data, 1, curve, nullptr);
  const int solved =
      zrv2_solve_one_curve_condition(data->kind, reversal_bit(data), curve, ends.start1.get(), other_parameter,
                                     data->value(curve->context), ends.result1.get(), &local, ends.side1);
  out = zrv2_condition_result(solved, curve->phase(), local, curve, start, parameter_of(*ends.result1, curve), status);
  return solved != 0 ? 1 : 0;
}

int zrv2_curve_condition_parameters(double& out1, double& out2, ZRV2_geometry* curve, ZRV2_dimension_data* data,
                                    ZRV2_dimension_data* second_data, ZRV2_bound_status* status) {
  if (curve == nullptr || data == nullptr) return 0;
  ConditionEnds ends = condition_ends(curve, curve, data, second_data, 1);
  const double start1 = parameter_of(*ends.start1, curve);
  const double start2 = parameter_of(*ends.start2, curve);
  ZRV2_bound_status local = status_for(status, data, 2, curve, curve);
  const int solved = zrv2_solve_one_curve_two_point_condition(
      data->kind, reversal_bit(data), curve, ends.start1.get(), ends.start2.get(), data->value(curve->context),
      ends.result1.get(), ends.result2.get(), &local, ends.side1, ends.side2);
  if (solved != 0) {
    out1 = parameter_of(*ends.result1, curve);
    out2 = parameter_of(*ends.result2, curve);
  } else {
    const int phase = curve->phase();
    out1 = kept_by_index(phase, local, curve, 1, start1);
    out2 = kept_by_index(phase, local, curve, 2, start2);
  }
  copy_out_when_hit(local, status);
  return solved != 0 ? 1 : 0;
}

int zrv2_curve_point_condition_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data,
                                         ZRV2_geometry* point, ZRV2_dimension_data* second_data,
                                         ZRV2_bound_status* status) {
  if (curve == nullptr || data == nullptr || point == nullptr) return 0;
  if (data->kind != DERIVATIVE1 && data->kind != DERIVATIVE2) return 0;
  int side = 2;
  HelpPointPtr start = condition_start(curve, data, second_data, side);
  HelpPointPtr result = std::make_unique<ZRV2_help_point>(*start);
  const double t0 = parameter_of(*start, curve);
  ZRV2_bound_status local = status_for(status, data, 1, curve, nullptr);
  const int solved =
      zrv2_solve_curve_point_condition(data->kind, curve, point, start.get(), result.get(), &local, side);
  out = zrv2_condition_result(solved, curve->phase(), local, curve, t0, parameter_of(*result, curve), status);
  return solved != 0 ? 1 : 0;
}

int zrv2_curve_value_condition_parameter(double& out, ZRV2_geometry* curve, ZRV2_dimension_data* data, double value,
                                         int flag, ZRV2_dimension_data* second_data, ZRV2_bound_status* status) {
  if (curve == nullptr || data == nullptr) return 0;
  if (data->kind != DERIV1_DIR && data->kind != CURVATURE) return 0;
  int side = 2;
  HelpPointPtr start = condition_start(curve, data, second_data, side);
  HelpPointPtr result = std::make_unique<ZRV2_help_point>(*start);
  const double t0 = parameter_of(*start, curve);
  ZRV2_bound_status local = status_for(status, data, 1, curve, nullptr);
  const int form = data->kind == CURVATURE ? flag : 0;
  const int solved =
      zrv2_solve_curve_value_condition(data->kind, form, curve, value, start.get(), result.get(), &local, side);
  out = zrv2_condition_result(solved, curve->phase(), local, curve, t0, parameter_of(*result, curve), status);
  return solved != 0 ? 1 : 0;
}
