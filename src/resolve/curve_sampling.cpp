// Sampled tests over curves: second-order tolerance and the comparison of two tangency contacts.
// The contacts are located on temporary help points that live for one call; a help point's end
// flags say that it stands at the lower (bit 0) or upper (bit 1) parameter limit of its curve.
#include "resolve/curve_sampling.h"

#include <cmath>
#include <memory>
#include <numbers>

#include "foundation/newton/bound_status.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

constexpr double kNearFraction = 0.1;   // share of A1's parameter range that counts as the same contact
constexpr double kWindowFactor = 10.0;  // parameter tolerances of the one-sided window of R2

// A temporary help point on a geometry with its end flags.
struct temp_help {
  std::unique_ptr<ZRV2_help_point> point;
  ZRV2_geometry* geometry = nullptr;
  int end_flags = 0;

  temp_help(ZRV2_geometry* g, ZRV2_manager_globals* context)
      : point(ZRV2_help_point::construct_on_geometry(g, 1, context)), geometry(g) {}
  double parameter() const { return point->parameter(geometry->solve_state, 1); }
  void take_parameter(double t) { point->set_current_parameter(geometry->solve_state, t); }
};

// End flags of a parameter on a bounded curve.
int end_flags_of(ZRV2_geometry* g, double t) {
  double upper = 0.0, lower = 0.0;
  if (!g->limits(upper, lower)) return 0;
  int flags = 0;
  if (g->parameters_coincide(t, lower)) flags |= 1;
  if (g->parameters_coincide(t, upper)) flags |= 2;
  return flags;
}

// Positions the first help point of a curve from the record's data and reads its end flags.
void position_from_data(temp_help& help, ZRV2_dimension_data* data) {
  ZRV2_geometry::update_help_point(help.geometry, data, help.point.get());
  help.end_flags = end_flags_of(help.geometry, help.parameter());
}

bool usable(const ZRV2_resolve_record* r) {
  return r != nullptr && r->geometry_a != nullptr && r->geometry_b != nullptr && r->data != nullptr;
}

// The eight help points of two tangency records: first and second on A1, B1, A2 and B2.
struct tangency_pair {
  temp_help fa1, fb1, sa1, sb1, fa2, fb2, sa2, sb2;
  ZRV2_geometry* a1;
  ZRV2_geometry* b1;
  ZRV2_geometry* a2;
  ZRV2_geometry* b2;
  ZRV2_bound_status status;

  tangency_pair(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2, ZRV2_manager_globals* c)
      : fa1(r1->geometry_a, c),
        fb1(r1->geometry_b, c),
        sa1(r1->geometry_a, c),
        sb1(r1->geometry_b, c),
        fa2(r2->geometry_a, c),
        fb2(r2->geometry_b, c),
        sa2(r2->geometry_a, c),
        sb2(r2->geometry_b, c),
        a1(r1->geometry_a),
        b1(r1->geometry_b),
        a2(r2->geometry_a),
        b2(r2->geometry_b),
        status(r2->data, 0, nullptr, nullptr) {}

  // R1's contact: at A1's end when its first help point is there, else the located tangency. B1's
  // first help point is positioned from the data too: the locate starts from both.
  bool locate_first(ZRV2_dimension_data* data1) {
    position_from_data(fa1, data1);
    position_from_data(fb1, data1);
    if (fa1.end_flags != 0) {
      sa1.take_parameter(fa1.parameter());
      sa1.end_flags = 1;
      return true;
    }
    if (a1->locate_tangent_help_points(b1, fa1.point.get(), fb1.point.get(), sa1.point.get(), sb1.point.get(),
                                       nullptr) == 0)
      return false;
    sa1.end_flags = end_flags_of(a1, sa1.parameter());
    return true;
  }

  bool locate_second(ZRV2_dimension_data* data2, bool take_end) {
    position_from_data(fa2, data2);
    position_from_data(fb2, data2);
    if (take_end && fa2.end_flags != 0) {
      sa2.take_parameter(fa2.parameter());
      sa2.end_flags = 1;
      return true;
    }
    if (a2->locate_tangent_help_points(b2, fa2.point.get(), fb2.point.get(), sa2.point.get(), sb2.point.get(),
                                       &status) == 0)
      return false;
    sa2.end_flags = end_flags_of(a2, sa2.parameter());
    return true;
  }
};

// Whether two help points on g stand at the same contact: the same parameter on a curve (by A2's
// parameter test), the same place within the linear resolution on any other geometry. A line's or a
// circle's help points carry no parameter (every one reads 0), so comparing parameters there would
// always agree and no tangency with such a partner would ever reach the parameter windows.
bool help_points_agree(tangency_pair& p, ZRV2_geometry* g, const temp_help& first, const temp_help& second) {
  if (zrv2_kinds::is_curve_geometry_kind(g->kind()))
    return p.a2->parameters_coincide(first.parameter(), second.parameter());
  V at_first, at_second;
  first.point->position(at_first, g->solve_state, 1);
  second.point->position(at_second, g->solve_state, 1);
  return V::distance(at_first, at_second) <= zrv2_linear_resolution(g->context);
}

// The contacts were located on both records.
int coincide_when_located(tangency_pair& p) {
  const double t1 = p.sa1.parameter(), t2 = p.sa2.parameter();
  if (p.a1->parameters_coincide(t1, t2)) return 1;
  double upper = 0.0, lower = 0.0;
  if (p.a1->limits(upper, lower)) {
    const bool t1_low = p.a1->parameters_coincide(t1, lower), t1_up = p.a1->parameters_coincide(t1, upper);
    const bool t2_low = p.a1->parameters_coincide(t2, lower), t2_up = p.a1->parameters_coincide(t2, upper);
    if ((t1_low && t2_up) || (t1_up && t2_low)) return 0;
  }
  if (p.a2->parameters_coincide(p.fa2.parameter(), t2) && help_points_agree(p, p.b2, p.fb2, p.sb2))
    return p.a2->coincides_along(p.b2, t1, t2, p.sb2.parameter()) ? 1 : 0;

  double lo1 = t1, hi1 = t1;
  p.a1->parameter_window(p.sa1.point.get(), p.b1, p.sb1.point.get(), lo1, hi1);
  double lo2 = t2, hi2 = t2 + kWindowFactor * p.a2->parameter_tolerance();
  if (p.sa1.end_flags != 0 && p.sa2.end_flags == 0) {
    lo2 = hi2 = t2;
    p.a2->parameter_window(p.sa2.point.get(), p.b2, p.sb2.point.get(), lo2, hi2);
    const double first = p.fa2.parameter();
    if (first < lo2) lo2 = first;
    if (first > hi2) hi2 = first;
  }
  if (p.a1->kind() == ELLIPSE) {
    V d1, d2;
    p.a1->reference_direction(d1, 1);
    p.a2->reference_direction(d2, 1);
    if (V::dot(d2, d1) < 0.0) {
      lo1 += std::numbers::pi;
      hi1 += std::numbers::pi;
    }
  }
  return p.a1->parameter_ranges_overlap(lo1, hi1, lo2, hi2) ? 1 : 0;
}

// R2's contact could not be located: decide from the bound it stopped on or from the stored contacts.
int coincide_when_lost(tangency_pair& p, double linear_resolution) {
  const double t1 = p.sa1.parameter();
  double upper = 0.0, lower = 0.0;
  const bool up2 = p.status.at_upper_limit(p.a2) != 0;
  if (up2 || p.status.at_lower_limit(p.a2) != 0) {
    if (p.a2->limits(upper, lower) && p.a2->parameters_coincide(up2 ? lower : upper, t1)) return 1;
  }
  const bool up_b = p.status.at_upper_limit(p.b2) != 0;
  if (up_b || p.status.at_lower_limit(p.b2) != 0) {
    if (p.b2->limits(upper, lower)) {
      V at, contact;
      p.b2->evaluate(up_b ? lower : upper, &at, nullptr, nullptr, 1, 2);
      p.sa1.point->position(contact, p.a1->solve_state, 1);
      if (V::distance(at, contact) <= linear_resolution) return 1;
    }
  }
  if (!p.a1->limits(upper, lower) || !(upper > lower)) return 0;
  return std::fabs(p.fa1.parameter() - p.fa2.parameter()) / (upper - lower) < kNearFraction ? 1 : 0;
}

}  // namespace

bool zrv2_within_second_order_tolerance(double x, const ZRV2_manager_globals* context, const ZRV2_solve_state* state) {
  if (context == nullptr || state == nullptr) return false;
  const double m = state->size_tolerance / (5.0 * context->relative_tolerance);
  return std::fabs(x) < 2.0 * context->linear_resolution / (m * m);
}

bool zrv2_curvature_is_small(double curvature, const ZRV2_manager_globals* context, const ZRV2_solve_state* state) {
  if (context == nullptr) return false;
  // The linear scale is the solve state's size tolerance: its linear tolerance is 0 in every solve,
  // which made every curvature small and the test dead.
  const double scale = zrv2_size_tolerance(state);
  const double a = scale / (5.0 * context->relative_tolerance);
  return 2.0 * context->linear_resolution / (a * a) > std::fabs(curvature);
}

int zrv2_tangencies_coincide(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2) {
  if (!usable(r1) || !usable(r2)) return 0;
  ZRV2_manager_globals* const context = r1->geometry_a->context;
  tangency_pair pair(r1, r2, context);
  if (!pair.locate_first(r1->data)) return 0;
  if (pair.locate_second(r2->data, false)) return coincide_when_located(pair);
  return coincide_when_lost(pair, zrv2_linear_resolution(context));
}

bool zrv2_tangency_away_from_discontinuity(ZRV2_resolve_record* r1, ZRV2_resolve_record* r2) {
  if (!usable(r1) || !usable(r2)) return false;
  tangency_pair pair(r1, r2, r1->geometry_a->context);
  if (!pair.locate_first(r1->data)) return false;
  if (!pair.locate_second(r2->data, true)) return false;
  const double c = pair.sa1.parameter(), d = pair.sa2.parameter();
  if (!pair.a1->parameters_coincide(c, d)) return false;
  return pair.a1->find_discontinuity_at(c) == 0;
}
