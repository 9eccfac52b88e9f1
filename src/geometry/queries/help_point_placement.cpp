#include "geometry/queries/help_point_placement.h"

#include <cmath>
#include <memory>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/objects/distances.h"
#include "interface/manager_globals.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kOneDegree = 0.017453292519943295;  // radians

// Kinds whose help points are curve parameters: ellipse, parametric, spline, conic and the offsets.
bool is_parameter_curve_kind(int kind) { return kind != LINE && ZRV2_geometry::has_direction_or_curve_kind(kind); }

ZRV2_vector_2d reflected(const ZRV2_vector_2d& p, const ZRV2_vector_2d& m) {
  return ZRV2_vector_2d(2.0 * m.x - p.x, 2.0 * m.y - p.y);
}

double distance(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

}  // namespace

// ---- Cyclic counter ----------------------------------------------------------------------------

void zrv2_cycle_counter_init(ZRV2_cyclic_counter& counter, int period) {
  counter.position = 1;
  counter.restart_position = 1;
  counter.period = period != 0 ? period : 10;
}

void zrv2_cycle_counter_set(ZRV2_cyclic_counter& counter, int period) {
  counter.position = 1;
  counter.period = period;
}

int zrv2_cycle_counter_next(ZRV2_cyclic_counter& counter) {
  counter.position += 1;
  if (counter.position > counter.period) counter.position -= counter.period;
  return counter.position;
}

double zrv2_cycle_counter_fraction(const ZRV2_cyclic_counter& counter) {
  if (counter.period == 0) return 0.0;
  return static_cast<double>(counter.position) / static_cast<double>(counter.period);
}

int zrv2_cycle_counter_restart(ZRV2_cyclic_counter& counter, int value) {
  const int old = counter.restart_position;
  counter.position = value;
  counter.restart_position = value;
  return old;
}

void zrv2_cycle_counter_reset(ZRV2_cyclic_counter& counter) { counter.position = counter.restart_position; }

int zrv2_cycle_counter_set_position(ZRV2_cyclic_counter& counter, int period, int value) {
  counter.period = period;
  // A period that is not positive has no residues; the position then starts over at 1.
  const int residue = period > 0 ? value % period : 0;
  counter.position = residue != 0 ? residue : 1;
  return 1;
}

// ---- Small placement helpers -------------------------------------------------------------------

int zrv2_set_two_help_parameters(ZRV2_help_point* h1, ZRV2_help_point* h2, double a, double b) {
  if (h1 != nullptr) h1->set_parameter(a);
  if (h2 != nullptr) h2->set_parameter(b);
  return kPlacementConsistent;
}

bool zrv2_help_points_agree(ZRV2_geometry* geometry, const ZRV2_help_point* h1, const ZRV2_help_point* h2) {
  if (geometry == nullptr || h1 == nullptr || h2 == nullptr) return false;
  const int kind = geometry->kind();
  const ZRV2_solve_state* state = geometry->solve_state;
  if (kind == LINE) return true;
  if (zrv2_is_circle_kind(kind)) {
    ZRV2_vector_2d centre, p1, p2;
    geometry->circle_center(centre, 1);
    h1->position(p1, state, 1);
    h2->position(p2, state, 1);
    ZRV2_vector_2d u1(p1.x - centre.x, p1.y - centre.y);
    ZRV2_vector_2d u2(p2.x - centre.x, p2.y - centre.y);
    const double l1 = std::hypot(u1.x, u1.y);
    const double l2 = std::hypot(u2.x, u2.y);
    if (l1 <= zrv2_zero_length() || l2 <= zrv2_zero_length()) return false;
    const double dot = (u1.x * u2.x + u1.y * u2.y) / (l1 * l2);
    return dot >= std::cos(kOneDegree);
  }
  if (kind == ELLIPSE) {
    const double t1 = h1->parameter(state, 1);
    const double t2 = h2->parameter(state, 1);
    const double d = t1 - t2;
    return std::fabs(d) < kOneDegree || std::fabs(d + 2.0 * kPi) < kOneDegree ||
           std::fabs(d - 2.0 * kPi) < kOneDegree;
  }
  return false;
}

void zrv2_set_help_parameter(ZRV2_geometry* geometry, ZRV2_dimension_data* data, double parameter) {
  if (geometry == nullptr || data == nullptr || data->has_help_point_on(geometry) == 0) return;
  data->set_help_parameter_on(geometry, parameter);
}

// ---- Help points from the dimension's stored state -----------------------------------------------

int ZRV2_geometry::update_help_point(ZRV2_geometry* geometry, ZRV2_dimension_data* data, ZRV2_help_point* help_point) {
  if (geometry == nullptr || help_point == nullptr) return 0;
  const ZRV2_solve_state* state = geometry->solve_state;
  ZRV2_vector_2d p;
  if (data == nullptr || data->has_help_point_on(geometry) == 0) {
    geometry->reference_point(p, 1);
    help_point->set_position(p, state);
    return 0;
  }
  if (is_parameter_curve_kind(geometry->kind())) {
    double t = 0.0;
    if (data->help_parameter_on(geometry, &t) != 0) help_point->set_parameter(t);
    const ZRV2_help_point* stored = data->help_point_on(geometry);
    if (stored != nullptr && stored->is_placed() != 0) help_point->set_lasting_mark(1);
    return 1;
  }
  data->help_point_position_on(p, geometry);
  if (geometry->context == nullptr || geometry->context->help_caches_rebased == 0) geometry->transform_point(p);
  int unsupported = 0;
  ZRV2_vector_2d foot;
  zrv2_project_point_to_geometry(foot, p, geometry, &unsupported);
  if (unsupported == 0) p = foot;
  help_point->set_position(p, state);
  return 1;
}

int ZRV2_geometry::place_end_help_point(ZRV2_geometry* geometry, ZRV2_dimension_data* data, int end,
                                        ZRV2_help_point* help_point) {
  if (geometry == nullptr || help_point == nullptr) return 0;
  const ZRV2_solve_state* state = geometry->solve_state;
  ZRV2_vector_2d p;
  // Single-geometry data keep their help points by end; the others by geometry.
  const bool single = data != nullptr && data->is_single_geometry() != 0;
  const bool has = data != nullptr && (single ? data->help_point_by_end(end) != nullptr
                                              : data->has_help_point_on(geometry) != 0);
  if (!has) {
    geometry->reference_point(p, 1);
    help_point->set_position(p, state);
    return 0;
  }
  if (single || is_parameter_curve_kind(geometry->kind())) {
    double t = 0.0;
    if ((single ? data->help_parameter_by_end(end, &t) : data->help_parameter_on(geometry, &t)) != 0) {
      help_point->set_parameter(t);
    }
    return 1;
  }
  data->help_point_position_on(p, geometry);
  if (geometry->context == nullptr || geometry->context->help_caches_rebased == 0) geometry->transform_point(p);
  if (zrv2_is_circle_kind(geometry->kind())) {
    const std::uint32_t side_set = end != 0 ? (1u << 18) : (1u << 19);
    const std::uint32_t side_bit = end != 0 ? (1u << 20) : (1u << 21);
    if ((data->flags() & side_set) != 0 && (data->flags() & side_bit) == 0) {
      ZRV2_vector_2d centre;
      geometry->circle_center(centre, 1);
      p = reflected(p, centre);
    }
  }
  int unsupported = 0;
  ZRV2_vector_2d foot;
  zrv2_project_point_to_geometry(foot, p, geometry, &unsupported);
  if (unsupported == 0) p = foot;
  help_point->set_position(p, state);
  return 1;
}

ZRV2_vector_2d& zrv2_dimension_point_position(ZRV2_vector_2d& out, ZRV2_geometry* geometry, ZRV2_dimension_data* data) {
  out = ZRV2_vector_2d(0.0, 0.0);
  if (geometry == nullptr) return out;
  const int flag = data != nullptr ? data->help_parameter_flag_on(geometry) : 0;
  std::unique_ptr<ZRV2_help_point> temporary =
      ZRV2_help_point::construct_on_geometry(geometry, flag, geometry->context);
  if (temporary == nullptr) return geometry->reference_point(out, 1);
  ZRV2_geometry::update_help_point(geometry, data, temporary.get());
  return temporary->position(out, geometry->solve_state, 1);
}

// ---- Alignment variants ------------------------------------------------------------------------

int ZRV2_geometry::try_help_point_variant(ZRV2_geometry* other, int flags, ZRV2_help_point* h1, ZRV2_help_point* h2,
                                          int variant) {
  if (other == nullptr || h1 == nullptr || h2 == nullptr) return kPlacementNoAgreement;
  const ZRV2_solve_state* s1 = solve_state;
  const ZRV2_solve_state* s2 = other->solve_state;
  ZRV2_vector_2d q1, q2, p1, p2;
  h1->position(q1, s1, 1);
  h2->position(q2, s2, 1);
  const bool c1 = zrv2_is_circle_kind(kind());
  const bool c2 = zrv2_is_circle_kind(other->kind());
  if (c1) circle_center(p1, 1); else reference_point(p1, 1);
  if (c2) other->circle_center(p2, 1); else other->reference_point(p2, 1);
  if (!c1 && !c2) return kPlacementConsistent;
  int mask = variant == 0 ? (c1 ? 7 : 6) : (c1 ? 3 : 2);
  if (!c2) mask &= ~2;
  const double lin = linear_resolution();
  const double size = size_tolerance();
  // zrv2_match_alignment_code: 0 match, 1 reversed, 2 no match.
  auto test = [&](const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) {
    return zrv2_match_alignment_code(a, b, p1, p2, flags, mask, lin, size);
  };
  auto code_of = [](int answer) {
    return answer == 0 ? kPlacementConsistent : answer == 1 ? kPlacementOpposite : kPlacementNoAgreement;
  };
  switch (variant) {
    case 0:
    case 1:
      return code_of(test(q1, q2));
    case 2:
    case 3:
    case 4: {
      const bool r1 = variant != 3;
      const bool r2 = variant != 2;
      if ((r1 && !(c1 && (flags & 8) != 0)) || (r2 && !(c2 && (flags & 0x10) != 0))) return kPlacementNoAgreement;
      const ZRV2_vector_2d n1 = r1 ? reflected(q1, p1) : q1;
      const ZRV2_vector_2d n2 = r2 ? reflected(q2, p2) : q2;
      if (r1) h1->set_position(n1, s1);
      if (r2) h2->set_position(n2, s2);
      const int answer = test(n1, n2);
      if (answer == 2) {
        if (r1) h1->set_position(q1, s1);
        if (r2) h2->set_position(q2, s2);
      }
      return code_of(answer);
    }
    case 5:
    case 7: {
      if (!c1 || (variant == 7 && !c2)) return kPlacementNoAgreement;
      const ZRV2_vector_2d n1 = reflected(q1, p1);
      h1->set_position(n1, s1);
      return code_of(test(n1, q2));
    }
    case 6: {
      if (!c2) return kPlacementNoAgreement;
      const ZRV2_vector_2d n2 = reflected(q2, p2);
      h2->set_position(n2, s2);
      return code_of(test(q1, n2));
    }
    default:
      return kPlacementNoAgreement;
  }
}

// ---- A point on a curve end --------------------------------------------------------------------

int ZRV2_geometry::place_point_at_curve_end(ZRV2_geometry* other, double value, ZRV2_help_point* this_help,
                                            ZRV2_help_point* other_help) {
  if (other == nullptr || this_help == nullptr || other_help == nullptr) return 0;
  const double lin = linear_resolution();
  if (!(std::fabs(value) < lin)) return 0;
  if (kind() != POINT || !is_parameter_curve_kind(other->kind())) return 0;
  double upper = 0.0;
  double lower = 0.0;
  if (!other->limits(upper, lower) || !std::isfinite(upper) || !std::isfinite(lower)) return 0;
  ZRV2_vector_2d p;
  reference_point(p, 1);
  for (const double t : {lower, upper}) {
    ZRV2_vector_2d end;
    other->evaluate(t, &end, nullptr, nullptr, 1, 2);
    if (distance(p, end) < lin) {
      other_help->set_parameter(t);
      this_help->set_position(p, solve_state);
      return 1;
    }
  }
  return 0;
}
