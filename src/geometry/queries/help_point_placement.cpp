/*
 * Finds where a dimension's help points lie on its two geometries and judges whether that
 * placement fits the alignment flags. Starting points come from the dimension's stored parameters
 * or positions, or from reference points, feet and closest points where nothing is stored. They
 * are refined to tangent points, and on circles they may be reflected through the centre when the
 * side does not fit. Callers can run trials on temporary help points, and
 * update_dimension_help_points writes an accepted result back to the dimension. The cyclic counter
 * at the top shares no state with the placement.
 */
#include "geometry/queries/help_point_placement.h"

#include <cmath>
#include <memory>

#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/relations.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_numeric::kPi;
constexpr double kOneDegree = 0.017453292519943295;  // radians

// Kinds whose help points are curve parameters: ellipse, parametric, spline, conic and the offsets.
bool is_parameter_curve_kind(int kind) { return kind != LINE && ZRV2_geometry::has_direction_or_curve_kind(kind); }

// With m a circle's centre, the result is the diametrically opposite point of that circle: (3, 1)
// about (1, 1) gives (-1, 1).
ZRV2_vector_2d reflected(const ZRV2_vector_2d& p, const ZRV2_vector_2d& m) {
  return ZRV2_vector_2d(2.0 * m.x - p.x, 2.0 * m.y - p.y);
}

using zrv2_vec::distance;

}  // namespace

// ---- Cyclic counter ----------------------------------------------------------------------------

void zrv2_cycle_counter_init(ZRV2_cyclic_counter& counter, int period) {
  counter.position = 1;
  counter.restart_position = 1;
  counter.period = period != 0 ? period : 10;
}

// The restart position is left alone, so a later reset returns to that older value and not to the
// 1 set here.
void zrv2_cycle_counter_set(ZRV2_cyclic_counter& counter, int period) {
  counter.position = 1;
  counter.period = period;
}

// Positions run from 1 to the period: with period 3, the calls after position 1 give 2, 3, 1.
int zrv2_cycle_counter_next(ZRV2_cyclic_counter& counter) {
  counter.position += 1;
  if (counter.position > counter.period) counter.position -= counter.period;
  return counter.position;
}

double zrv2_cycle_counter_fraction(const ZRV2_cyclic_counter& counter) {
  if (counter.period == 0) return 0.0;
  return static_cast<double>(counter.position) / static_cast<double>(counter.period);
}

// Hands back the old restart position so that a caller can put it back afterwards. The value is
// not checked against the period.
int zrv2_cycle_counter_restart(ZRV2_cyclic_counter& counter, int value) {
  const int old = counter.restart_position;
  counter.position = value;
  counter.restart_position = value;
  return old;
}

void zrv2_cycle_counter_reset(ZRV2_cyclic_counter& counter) { counter.position = counter.restart_position; }

// The value is reduced by the period, so 6 under period 4 becomes position 2. The restart position
// stays as it was.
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

// The rule depends on the kind. A line always agrees, as its direction is the same at every point;
// circles compare the angle seen from the centre, ellipses the curve parameter. Other kinds answer
// false, whatever their help points are.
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
    // The cosine falls as the angle grows, so a normalised dot product of at least cos(1 degree),
    // about 0.99985, means an angle of at most one degree.
    return dot >= std::cos(kOneDegree);
  }
  if (kind == ELLIPSE) {
    const double t1 = h1->parameter(state, 1);
    const double t2 = h2->parameter(state, 1);
    const double d = t1 - t2;
    // Parameters wrap at a full turn, so the difference is also tried shifted by 2 pi either way:
    // 0.005 and 6.28 differ by -6.275, which becomes about 0.008 and agrees.
    return std::fabs(d) < kOneDegree || std::fabs(d + 2.0 * kPi) < kOneDegree || std::fabs(d - 2.0 * kPi) < kOneDegree;
  }
  return false;
}

void zrv2_set_help_parameter(ZRV2_geometry* geometry, ZRV2_dimension_data* data, double parameter) {
  if (geometry == nullptr || data == nullptr || data->has_help_point_on(geometry) == 0) return;
  data->set_help_parameter_on(geometry, parameter);
}

// ---- Help points from the dimension's stored state -----------------------------------------------

int ZRV2_geometry::update_help_point(ZRV2_geometry* geometry, ZRV2_dimension_data* data, ZRV2_help_point* help_point) {
  // The answer is 1 when the data had a help point on this geometry, and 0 when the reference
  // point was used or an argument was null. It does not tell whether the projection at the end
  // worked; without a foot the unprojected point is kept.
  if (geometry == nullptr || help_point == nullptr) return 0;
  const ZRV2_solve_state* state = geometry->solve_state;
  ZRV2_vector_2d p;
  if (data == nullptr || data->has_help_point_on(geometry) == 0) {
    geometry->reference_point(p, 1);
    help_point->set_position(p, state);
    return 0;
  }
  if (is_parameter_curve_kind(geometry->kind())) {
    // The stored parameter is taken whether or not the data's help point is placed (the answer is
    // the placed mark, not whether a parameter was written).
    double t = help_point->parameter(geometry->solve_state, 0);
    data->help_parameter_on(geometry, &t);
    help_point->set_parameter(t);
    const ZRV2_help_point* stored = data->help_point_on(geometry);
    if (stored != nullptr && stored->is_placed() != 0) help_point->set_lasting_mark(1);
    return 1;
  }
  data->help_point_position_on(p, geometry);
  // The stored position has to follow the geometry's movement, so it is transformed here, except
  // while the context has help_caches_rebased set. Without a context it is transformed.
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
  // Also serves data on a single geometry, whose help points are told apart by end. The pair
  // placement passes end 1 for its first geometry and 0 for its second, which selects the flag
  // bits for circles below.
  if (geometry == nullptr || help_point == nullptr) return 0;
  const ZRV2_solve_state* state = geometry->solve_state;
  ZRV2_vector_2d p;
  // Single-geometry data keep their help points by end; the others by geometry.
  const bool single = data != nullptr && data->is_single_geometry() != 0;
  const bool has =
      data != nullptr && (single ? data->help_point_by_end(end) != nullptr : data->has_help_point_on(geometry) != 0);
  if (!has) {
    geometry->reference_point(p, 1);
    help_point->set_position(p, state);
    return 0;
  }
  if (single || is_parameter_curve_kind(geometry->kind())) {
    double t = 0.0;
    // When no parameter can be read the help point stays as it was, yet the answer is still 1
    // because the data do have one.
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
    // With this end's set bit on and its side bit off, the point moves to the opposite side of the
    // circle. This comes before the projection, so that the foot is found on that side.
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

// Works on a temporary help point that ends with the call, so the data's own is not written. A
// null geometry gives the zero vector.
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
  // Judges the help points as they stand (variants 0 and 1) or after reflecting them through their
  // circle's centre. Variants 2, 3 and 4 reflect the first, the second or both, and need the
  // undetermined flag of each reflected circle. Variants 5 and 7 reflect the first and 6 the
  // second without asking for those flags. The help points may be left moved.
  if (other == nullptr || h1 == nullptr || h2 == nullptr) return kPlacementNoAgreement;
  const ZRV2_solve_state* s1 = solve_state;
  const ZRV2_solve_state* s2 = other->solve_state;
  ZRV2_vector_2d q1, q2, p1, p2;
  h1->position(q1, s1, 1);
  h2->position(q2, s2, 1);
  const bool c1 = zrv2_is_circle_kind(kind());
  const bool c2 = zrv2_is_circle_kind(other->kind());
  if (c1) circle_center(p1, 1);
  else reference_point(p1, 1);
  if (c2) other->circle_center(p2, 1);
  else other->reference_point(p2, 1);
  // Without a circle there is no side to compare, so the placement passes whatever the flags say.
  if (!c1 && !c2) return kPlacementConsistent;
  // Bit 1 is kept for a circle on the first side, bit 2 for one on the second, and bit 4 only in
  // variant 0. A circle against a line gives 7 less 2 = 5 in variant 0 and 3 less 2 = 1 in the
  // others.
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
      if ((r1 && !(c1 && (flags & kAlignmentUndetermined1) != 0)) ||
          (r2 && !(c2 && (flags & kAlignmentUndetermined2) != 0)))
        return kPlacementNoAgreement;
      const ZRV2_vector_2d n1 = r1 ? reflected(q1, p1) : q1;
      const ZRV2_vector_2d n2 = r2 ? reflected(q2, p2) : q2;
      if (r1) h1->set_position(n1, s1);
      if (r2) h2->set_position(n2, s2);
      const int answer = test(n1, n2);
      // Only a plain mismatch undoes the move. A reversed match keeps the reflected points, for
      // callers that accept an opposite placement.
      if (answer == 2) {
        if (r1) h1->set_position(q1, s1);
        if (r2) h2->set_position(q2, s2);
      }
      return code_of(answer);
    }
    case 5:
    case 7: {
      // The moves of variants 5 to 7 stay even on a mismatch, and loops over the variants build on
      // that. With two circles at (q1, q2) and reflections n1 and n2, variant 5 leaves (n1, q2), 6
      // then leaves (n1, n2), and 7 reflects the first back to (q1, n2).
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
  // Covers a point that lies on the end of a curve. The value must be within tolerance of zero,
  // because point and end have to coincide, and both curve limits must be finite. On 0 neither
  // help point has been touched.
  if (other == nullptr || this_help == nullptr || other_help == nullptr) return 0;
  const double lin = linear_resolution();
  if (!(std::fabs(value) < lin)) return 0;
  if (kind() != POINT || !is_parameter_curve_kind(other->kind())) return 0;
  double upper = 0.0;
  double lower = 0.0;
  if (!other->limits(upper, lower) || !std::isfinite(upper) || !std::isfinite(lower)) return 0;
  ZRV2_vector_2d p;
  reference_point(p, 1);
  // The lower limit is tried first, so on a closed curve whose ends coincide the help point gets
  // the lower parameter.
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

// ---- Placement between two geometries ----------------------------------------------------------

namespace {

using HelpPointPtr = std::unique_ptr<ZRV2_help_point>;

using zrv2_kinds::is_circle;

// LINE, ELLIPSE, PARAMETRIC, SPLINE, CONIC or an offset kind.
bool line_or_curve_kind(ZRV2_geometry* g) {
  return g != nullptr && (g->kind() == LINE || is_parameter_curve_kind(g->kind()));
}

using zrv2_kinds::is_curve_kind;

HelpPointPtr temporary_on(ZRV2_geometry* g, int parameter_flag) {
  return ZRV2_help_point::construct_on_geometry(g, parameter_flag, g->context);
}

double lin_of(ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }

ZRV2_vector_2d position_of(const ZRV2_help_point& h, ZRV2_geometry* g) {
  ZRV2_vector_2d p;
  return h.position(p, g->solve_state, 1);
}

double help_point_distance(const ZRV2_help_point& h1, ZRV2_geometry* g1, const ZRV2_help_point& h2, ZRV2_geometry* g2) {
  return distance(position_of(h1, g1), position_of(h2, g2));
}

// Puts `target` (on g) at the foot of `source`'s position (on source_geometry); false when g has no feet.
bool drop_onto(ZRV2_geometry* g, ZRV2_help_point& target, const ZRV2_help_point& source,
               ZRV2_geometry* source_geometry) {
  int unsupported = 0;
  ZRV2_vector_2d foot;
  zrv2_project_point_to_geometry(foot, position_of(source, source_geometry), g, &unsupported);
  // The target keeps its old position when there is no foot; the last part of
  // place_dimension_help_points_code depends on this.
  if (unsupported != 0) return false;
  target.set_position(foot, g->solve_state);
  return true;
}

// The circle relation of the pair as it stands, decoded; a geometry that is not a circle counts as a
// circle of radius 0 at its reference point.
void relation_signs(ZRV2_geometry* g1, ZRV2_geometry* g2, int& s1, int& s2, int& s3) {
  ZRV2_vector_2d c1, c2;
  double r1 = 0.0, r2 = 0.0;
  if (is_circle(g1)) {
    g1->circle_center(c1, 1);
    r1 = g1->circle_radius(1);
  } else {
    g1->reference_point(c1, 1);
  }
  if (is_circle(g2)) {
    g2->circle_center(c2, 1);
    r2 = g2->circle_radius(1);
  } else {
    g2->reference_point(c2, 1);
  }
  zrv2_decode_alignment_signs(zrv2_circle_relation(c1, c2, r1, r2, lin_of(g1)), s1, s2, s3);
}

// Help points copied so that a placement can be restored after variants moved them.
struct SavedPair {
  HelpPointPtr first;
  HelpPointPtr second;
  SavedPair(const ZRV2_help_point& a, const ZRV2_help_point& b)
      : first(std::make_unique<ZRV2_help_point>(a)), second(std::make_unique<ZRV2_help_point>(b)) {}
  void restore_into(ZRV2_help_point& a, ZRV2_geometry* ga, ZRV2_help_point& b, ZRV2_geometry* gb) const {
    a.copy_current_from(ga->solve_state, *first);
    b.copy_current_from(gb->solve_state, *second);
  }
};

}  // namespace

// With nothing stored, the closest points are taken. Otherwise the stored parameters and positions
// give starting points in i1 and i2, and the tangent search goes from these to h1 and h2. The
// cases overlap and the first that fits returns, so their order matters. h1 and h2 may have
// changed even when the answer is failed; callers that must keep their points pass temporaries.
int ZRV2_geometry::place_dimension_help_points_code(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags,
                                                    ZRV2_help_point* h1, ZRV2_help_point* h2) {
  if (other == nullptr || h1 == nullptr || h2 == nullptr) return kPlacementFailed;
  ZRV2_geometry* g1 = this;
  ZRV2_geometry* g2 = other;
  const ZRV2_solve_state* st1 = g1->solve_state;
  const ZRV2_solve_state* st2 = g2->solve_state;
  // Null data count as no help point on either side, so past the next block the data are known to
  // be non-null.
  const bool has1 = data != nullptr && data->has_help_point_on(g1) != 0;
  const bool has2 = data != nullptr && data->has_help_point_on(g2) != 0;

  if (!has1 && !has2) {
    ZRV2_vector_2d on_g2, on_g1;
    int unsupported = 0;
    // The first output lies on the second geometry and the second output on the first, so the
    // order is crossed here.
    zrv2_closest_points(on_g2, on_g1, g1, g2, &unsupported);
    if (unsupported != 0) return kPlacementFailed;
    h1->set_position(on_g1, st1);
    h2->set_position(on_g2, st2);
    if (flags == 0) return kPlacementConsistent;
    int s1 = 0, s2 = 0, s3 = 0;
    zrv2_decode_alignment_signs(flags, s1, s2, s3);
    int r1 = 0, r2 = 0, r3 = 0;
    relation_signs(g1, g2, r1, r2, r3);
    // The present relation of the circles decides. One circle whose sign fits is enough, while a
    // pair without circles under non-zero flags ends as opposite.
    if ((is_circle(g1) && r1 == s1) || (is_circle(g2) && r2 == s2)) return kPlacementConsistent;
    return kPlacementOpposite;
  }

  // Working implementations, released on every path.
  const HelpPointPtr i1(g1->create_help_point_impl(h1->parameter_flag()));
  const HelpPointPtr i2(g2->create_help_point_impl(h2->parameter_flag()));
  if (i1 == nullptr || i2 == nullptr) return kPlacementFailed;

  double t1 = 0.0, t2 = 0.0;
  bool applied1 = false, applied2 = false;
  if (has1 && i1->is_parameter() != 0 && data->help_parameter_on(g1, &t1) != 0) {
    i1->set_parameter(t1);
    h1->set_parameter(t1);
    applied1 = true;
  }
  if (has2 && i2->is_parameter() != 0 && data->help_parameter_on(g2, &t2) != 0) {
    i2->set_parameter(t2);
    h2->set_parameter(t2);
    applied2 = true;
  }

  // For a state other than 2 the stored parameter of that side is tried as it is. When that holds
  // for both sides, the two parameters are written without a tangent search or an alignment test.
  const int side1 = zrv2_dimension_side_state(data, g1);
  const int side2 = zrv2_dimension_side_state(data, g2);
  if (side1 != 2 && side2 != 2) {
    data->help_parameter_on(g1, &t1);
    data->help_parameter_on(g2, &t2);
    return zrv2_set_two_help_parameters(h1, h2, t1, t2);
  }
  // The other help point is sought against the tangent at this fixed parameter. Any answer but
  // consistent falls through to the general placement below.
  if (side1 != 2) {
    data->help_parameter_on(g1, &t1);
    if (g1->place_help_points_from_parameter(g2, h1, h2, t1, data) == kPlacementConsistent) {
      return kPlacementConsistent;
    }
  } else if (side2 != 2) {
    data->help_parameter_on(g2, &t2);
    if (g2->place_help_points_from_parameter(g1, h2, h1, t2, data) == kPlacementConsistent) {
      return kPlacementConsistent;
    }
  }

  auto locate = [&]() { return g1->locate_tangent_help_points(g2, i1.get(), i2.get(), h1, h2) != 0; };
  auto located_and_judged = [&]() {
    if (!locate()) return static_cast<int>(kPlacementFailed);
    return g1->try_help_point_variant(g2, flags, h1, h2, 0);
  };

  if (applied1) {
    // Only the first geometry carries a help point here, so its parameter is kept and the second
    // point becomes its foot, without an alignment test.
    if (!has2) {
      h1->copy_current_from(st1, *i1);
      return drop_onto(g2, *h2, *h1, g1) ? kPlacementConsistent : kPlacementFailed;
    }
    if (applied2) return locate() ? kPlacementConsistent : kPlacementFailed;
    ZRV2_geometry::place_end_help_point(g2, data, 0, i2.get());
    return located_and_judged();
  }
  if (applied2) {
    if (has1) {
      ZRV2_geometry::place_end_help_point(g1, data, 1, i1.get());
      return located_and_judged();
    }
    h2->copy_current_from(st2, *i2);
    return drop_onto(g1, *h1, *h2, g2) ? kPlacementConsistent : kPlacementFailed;
  }

  // A circle without a help point of its own starts from the foot of the other side's point. The
  // alignment is not judged, so the answer is consistent or failed.
  if (!has1 && is_circle(g1)) {
    ZRV2_geometry::place_end_help_point(g2, data, 0, i2.get());
    if (!drop_onto(g1, *i1, *i2, g2)) return kPlacementFailed;
    return locate() ? kPlacementConsistent : kPlacementFailed;
  }
  if (!has2 && is_circle(g2)) {
    ZRV2_geometry::place_end_help_point(g1, data, 1, i1.get());
    if (!drop_onto(g2, *i2, *i1, g1)) return kPlacementFailed;
    return locate() ? kPlacementConsistent : kPlacementFailed;
  }
  const int got1 = ZRV2_geometry::place_end_help_point(g1, data, 1, i1.get());
  const int got2 = ZRV2_geometry::place_end_help_point(g2, data, 0, i2.get());
  // A side that only got its reference point starts instead from the foot of the side that had a
  // stored point. If there is no foot, the reference point remains the start.
  if (got1 == 0 && got2 != 0) drop_onto(g1, *i1, *i2, g2);
  if (got2 == 0 && got1 != 0) drop_onto(g2, *i2, *i1, g1);
  if (!locate()) {
    // The starting points are handed over even on failure, so h1 and h2 no longer hold their
    // earlier positions.
    h1->copy_current_from(st1, *i1);
    h2->copy_current_from(st2, *i2);
    return kPlacementFailed;
  }
  return g1->try_help_point_variant(g2, flags, h1, h2, 0);
}

bool ZRV2_geometry::place_dimension_help_points(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags,
                                                ZRV2_help_point* h1, ZRV2_help_point* h2) {
  return place_dimension_help_points_code(other, data, flags, h1, h2) != kPlacementFailed;
}

// help_point lies on this geometry either way; exchange only chooses which geometry is taken as
// the first. That matters because flags and data ends are read in first and second order. The
// other help point is dropped.
bool ZRV2_geometry::place_help_points_exchanged(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags,
                                                ZRV2_help_point* help_point, int exchange) {
  if (other == nullptr || help_point == nullptr) return false;
  const HelpPointPtr temporary = temporary_on(other, data != nullptr ? data->help_parameter_flag_on(other) : 0);
  const int code = exchange != 0
                       ? place_dimension_help_points_code(other, data, flags, help_point, temporary.get())
                       : other->place_dimension_help_points_code(this, data, flags, temporary.get(), help_point);
  return code != kPlacementFailed;
}

// When a circle is involved and the alignment does not fit, the variants are searched. A
// consistent or failed answer is final at once, as is an opposite one against a line or curve.
int ZRV2_geometry::place_help_points_retrying(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags,
                                              ZRV2_help_point* h1, ZRV2_help_point* h2) {
  if (other == nullptr || h1 == nullptr || h2 == nullptr) return kPlacementFailed;
  const int code = place_dimension_help_points_code(other, data, flags, h1, h2);
  if (!is_circle(this) && !is_circle(other)) return code;
  if (code == kPlacementFailed || code == kPlacementConsistent) return code;
  if (code == kPlacementOpposite && (line_or_curve_kind(this) || line_or_curve_kind(other))) return code;
  for (int variant = 1; variant <= 7; ++variant) {
    if (try_help_point_variant(other, flags, h1, h2, variant) == kPlacementConsistent) return kPlacementConsistent;
  }
  // The second pass also accepts an opposite match. It starts from wherever the first pass left
  // the points, not from the original placement.
  for (int variant = 0; variant <= 7; ++variant) {
    const int answer = try_help_point_variant(other, flags, h1, h2, variant);
    if (answer == kPlacementOpposite || answer == kPlacementConsistent) return answer;
  }
  return kPlacementNoAgreement;
}

// Replaces this curve by its tangent line at t and seeks the other help point against that line,
// so the point on the curve stays fixed at t.
int ZRV2_geometry::place_help_points_from_parameter(ZRV2_geometry* other, ZRV2_help_point* this_help,
                                                    ZRV2_help_point* other_help, double t, ZRV2_dimension_data* data) {
  if (other == nullptr || this_help == nullptr || other_help == nullptr || !std::isfinite(t)) return kPlacementFailed;
  // A circle's help point is a position, not a curve parameter.
  if (zrv2_is_circle_kind(kind())) return kPlacementFailed;
  this_help->set_parameter(t);
  ZRV2_vector_2d p, d;
  evaluate(t, &p, &d, nullptr, 1, 2);
  // Where the first derivative vanishes there is no tangent direction. this_help already holds t
  // by then.
  if (std::hypot(d.x, d.y) <= zrv2_zero_length()) return kPlacementFailed;
  const std::unique_ptr<ZRV2_line> tangent = ZRV2_line::construct_from_point_direction(p, d, solve_state, context);
  if (ZRV2_geometry::update_help_point(other, data, other_help) == 0) {
    int unsupported = 0;
    ZRV2_vector_2d foot;
    zrv2_project_point_to_geometry(foot, p, other, &unsupported);
    if (unsupported == 0) other_help->set_position(foot, other->solve_state);
  }
  const HelpPointPtr on_line = temporary_on(tangent.get(), 0);
  on_line->set_position(p, solve_state);
  // The same help points serve as start and result. on_line ends with this call, so only
  // other_help keeps what was found.
  return other->locate_tangent_help_points(tangent.get(), other_help, on_line.get(), other_help, on_line.get()) != 0
             ? kPlacementConsistent
             : kPlacementFailed;
}

// Answers the sign for the distance: -1 for an opposite placement, 1 for the rest, 0 on failure.
// Temporaries carry the work, so a failure leaves h1 and h2 unchanged.
int ZRV2_geometry::place_help_points_signed(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data, int flags,
                                            ZRV2_help_point* h1, ZRV2_help_point* h2) {
  if (g1 == nullptr || g2 == nullptr || h1 == nullptr || h2 == nullptr) return 0;
  const HelpPointPtr t1 = temporary_on(g1, h1->parameter_flag());
  const HelpPointPtr t2 = temporary_on(g2, h2->parameter_flag());
  const int code = g1->place_dimension_help_points_code(g2, data, flags, t1.get(), t2.get());
  if (code == kPlacementFailed) return 0;
  h1->copy_current_from(g1->solve_state, *t1);
  h2->copy_current_from(g2->solve_state, *t2);
  return code == kPlacementOpposite ? -1 : 1;
}

// Makes a first placement with both geometries under the inverse of their current transforms, then
// a second with the transforms put back. A pair without circles goes straight to the ordinary
// placement, since the variants act only on circles.
int ZRV2_geometry::place_help_points_in_previous_frame(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags,
                                                       ZRV2_help_point* h1, ZRV2_help_point* h2) {
  if (other == nullptr || h1 == nullptr || h2 == nullptr) return kPlacementFailed;
  if (!is_circle(this) && !is_circle(other)) return place_dimension_help_points_code(other, data, flags, h1, h2);
  const double ang = angular_resolution();
  const double lin = linear_resolution();
  const double eps = relative_tolerance();
  // Taken before the transforms are replaced. The guard restores from these by reference, so they
  // must outlive it.
  ZRV2_transform_2d forward1, forward2;
  current_transform(forward1);
  other->current_transform(forward2);
  int code = kPlacementFailed;
  bool variant_agreed = false;
  {
    // Both geometries taken back by their current transforms for the first placement; put forward again
    // on every path.
    struct FrameGuard {
      ZRV2_geometry* a;
      ZRV2_geometry* b;
      const ZRV2_transform_2d& ta;
      const ZRV2_transform_2d& tb;
      // Also runs when an exception leaves the block, so neither geometry stays under the inverse
      // transform.
      ~FrameGuard() {
        a->set_current_transform(ta, 0);
        b->set_current_transform(tb, 0);
      }
    } guard{this, other, forward1, forward2};
    ZRV2_transform_2d back1, back2;
    back1.set_inverse_of(forward1, eps);
    back2.set_inverse_of(forward2, eps);
    set_current_transform(back1, 0);
    other->set_current_transform(back2, 0);
    code = place_dimension_help_points_code(other, data, flags, h1, h2);
    if (code != kPlacementFailed && code != kPlacementConsistent) {
      // Variants run on copies; the one that agrees is copied into the position-type help points.
      ZRV2_help_point c1(*h1), c2(*h2);
      for (int variant = 1; variant <= 7 && !variant_agreed; ++variant) {
        if (try_help_point_variant(other, flags, &c1, &c2, variant) == kPlacementConsistent) variant_agreed = true;
      }
      if (variant_agreed) {
        if (h1->is_vector() != 0) h1->copy_current_from(solve_state, c1);
        if (h2->is_vector() != 0) h2->copy_current_from(other->solve_state, c2);
      }
    }
  }
  // A failed placement stays failed: it is never reported as placed.
  if (code == kPlacementFailed) return kPlacementFailed;
  // With two identity transforms both placements would see the same geometry, so the first one is
  // final and an agreeing variant counts as consistent.
  if (forward1.is_identity(ang, lin) && forward2.is_identity(ang, lin)) {
    return code == kPlacementConsistent || variant_agreed ? kPlacementConsistent : kPlacementNoAgreement;
  }
  if (h1->is_vector() != 0) {
    ZRV2_vector_2d p = position_of(*h1, this);
    forward1.apply_to_point(p, lin);
    h1->set_position(p, solve_state);
  }
  if (h2->is_vector() != 0) {
    ZRV2_vector_2d p = position_of(*h2, other);
    forward2.apply_to_point(p, lin);
    h2->set_position(p, other->solve_state);
  }
  const int again = place_dimension_help_points_code(other, data, flags, h1, h2);
  if (again == kPlacementFailed) return kPlacementFailed;
  // An opposite answer is folded into no agreement here.
  return again == kPlacementConsistent ? kPlacementConsistent : kPlacementNoAgreement;
}

// Searches for a placement whose signed distance equals value within the linear tolerance, and
// answers its sign, or 0 when there is none. A distance of 3 in an opposite placement counts as -3
// and matches a value of -3.
int ZRV2_geometry::match_dimension_value(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data, int flags,
                                         double value, ZRV2_help_point* o1, ZRV2_help_point* o2) {
  if (g1 == nullptr || g2 == nullptr || o1 == nullptr || o2 == nullptr || !std::isfinite(value)) return 0;
  const double lin = lin_of(g1);
  const HelpPointPtr t1 = temporary_on(g1, o1->parameter_flag());
  const HelpPointPtr t2 = temporary_on(g2, o2->parameter_flag());
  const int code = g1->place_dimension_help_points_code(g2, data, flags, t1.get(), t2.get());
  const bool c1 = is_circle(g1);
  const bool c2 = is_circle(g2);
  int sign = 0;
  bool found = false;
  if (code != kPlacementFailed) {
    sign = code == kPlacementOpposite ? -1 : 1;
    const double d = sign * help_point_distance(*t1, g1, *t2, g2);
    found = std::fabs(d - value) < lin;
    if (!found && (c1 || c2)) {
      const SavedPair first(*t1, *t2);
      for (int variant = 1; variant <= 7 && !found; ++variant) {
        const int answer = g1->try_help_point_variant(g2, flags, t1.get(), t2.get(), variant);
        if (answer != kPlacementOpposite && answer != kPlacementConsistent) continue;
        const int s = answer == kPlacementOpposite ? -1 : 1;
        if (std::fabs(s * help_point_distance(*t1, g1, *t2, g2) - value) < lin) {
          sign = s;
          found = true;
        }
      }
      if (!found) first.restore_into(*t1, g1, *t2, g2);
    }
    // With no circle there are no reflections to try, so the sign alone is flipped: distance 3 for
    // value -3 gives -3 + 3 = 0.
    if (!found && !c1 && !c2 && std::fabs(-d - value) < lin) {
      sign = -sign;
      found = true;
    }
    // For a value near zero the closest points may still match, except on the kinds blocked below.
    if (!found && std::fabs(value) < lin) {
      const int k1 = g1->kind(), k2 = g2->kind();
      const bool blocked = is_curve_kind(k1) || is_curve_kind(k2) || k1 == OFFSET_PARAMETRIC || k2 == OFFSET_PARAMETRIC;
      if (!blocked) {
        ZRV2_vector_2d on_g2, on_g1;
        int unsupported = 0;
        zrv2_closest_points(on_g2, on_g1, g1, g2, &unsupported);
        if (unsupported == 0 && std::fabs(distance(on_g1, on_g2) - value) < lin) {
          o1->set_position(on_g1, g1->solve_state);
          o2->set_position(on_g2, g2->solve_state);
          return 1;
        }
      }
    }
  }
  // Reached also when the placement itself failed. It can succeed only with the point as g1 and
  // the curve as g2.
  if (!found) return g1->place_point_at_curve_end(g2, value, o1, o2) != 0 ? 1 : 0;
  o1->copy_current_from(g1->solve_state, *t1);
  o2->copy_current_from(g2->solve_state, *t2);
  return sign;
}

// Refreshes the help points that the data already hold and adds none. Signed data use the signed
// placement; otherwise trust 0 goes through the inverse transforms and ignores value, and any
// other trust looks for a placement that measures value.
void ZRV2_geometry::update_dimension_help_points(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data,
                                                 int flags, int trust, double value) {
  if (g1 == nullptr || g2 == nullptr || data == nullptr) return;
  const bool has1 = data->has_help_point_on(g1) != 0;
  const bool has2 = data->has_help_point_on(g2) != 0;
  if (!has1 && !has2) return;
  const HelpPointPtr t1 = temporary_on(g1, data->help_parameter_flag_on(g1));
  const HelpPointPtr t2 = temporary_on(g2, data->help_parameter_flag_on(g2));
  bool placed = false;
  bool retry = false;
  if (data->signed_placement()) {
    retry = place_help_points_signed(g1, g2, data, flags, t1.get(), t2.get()) == 0;
    placed = !retry;
  } else if (trust == 0) {
    // A failure on this route ends the update without the retry that the other two get.
    if (g1->place_help_points_in_previous_frame(g2, data, flags, t1.get(), t2.get()) == kPlacementFailed) return;
    placed = true;
  } else {
    retry = match_dimension_value(g1, g2, data, flags, value, t1.get(), t2.get()) == 0;
    placed = !retry;
  }
  if (retry) placed = g1->place_help_points_retrying(g2, data, flags, t1.get(), t2.get()) != kPlacementFailed;
  // Help points that could not be placed are not written over the dimension's own.
  if (!placed) return;
  if (has1) {
    data->unmark_help_point_on(g1);
    data->copy_help_point_on(g1, t1.get());
  }
  if (has2) {
    data->unmark_help_point_on(g2);
    data->copy_help_point_on(g2, t2.get());
  }
}

// The test depends on the kinds. Implicit signs with a circle pass at once; a point or line paired
// with a kind up to CIRCLE is decided by the alignment signs alone; the remaining circle and
// ellipse pairs compare tangent points with closest points; a curve against a point or line needs
// coinciding help points.
bool ZRV2_geometry::dimension_help_points_touch(ZRV2_geometry* g1, ZRV2_geometry* g2, int flags,
                                                ZRV2_dimension_data* data) {
  if (g1 == nullptr || g2 == nullptr) return false;
  const bool c1 = is_circle(g1);
  const bool c2 = is_circle(g2);
  if (zrv2_signs_implicit(flags) != 0 && (c1 || c2)) return true;
  auto effective_kind = [](ZRV2_geometry* g) {
    const int k = g->kind();
    if (k == ELLIPSE && (g->min_end_extension() != nullptr || g->max_end_extension() != nullptr))
      return int{PARAMETRIC};
    return k;
  };
  const int k1 = effective_kind(g1), k2 = effective_kind(g2);
  const int low = k1 < k2 ? k1 : k2;
  const int high = k1 < k2 ? k2 : k1;
  const double lin = lin_of(g1);
  if (high <= CIRCLE && (low == POINT || low == LINE)) {
    int s1 = 0, s2 = 0, s3 = 0;
    zrv2_decode_alignment_signs(flags, s1, s2, s3);
    // The rule depends on which side holds the circle: as second its sign must equal the third, as
    // first it must be the negative of the third.
    if (!c1) return s3 == s2;
    return !c2 && s1 == -s3;
  }
  const HelpPointPtr t1 = temporary_on(g1, data != nullptr ? data->help_parameter_flag_on(g1) : 0);
  const HelpPointPtr t2 = temporary_on(g2, data != nullptr ? data->help_parameter_flag_on(g2) : 0);
  if (t1->implementation() == nullptr || t2->implementation() == nullptr) return false;
  const bool curve_with_simple = (is_curve_kind(high) || zrv2_is_offset_kind(high)) && low <= LINE;
  const bool circles_or_ellipse = (high == CIRCLE && low > LINE) || high == ELLIPSE;
  if (!curve_with_simple && !circles_or_ellipse) return false;
  ZRV2_geometry::update_help_point(g1, data, t1.get());
  ZRV2_geometry::update_help_point(g2, data, t2.get());
  if (circles_or_ellipse) {
    ZRV2_vector_2d on_g2, on_g1;
    int unsupported = 0;
    zrv2_closest_points(on_g2, on_g1, g1, g2, &unsupported);
    if (unsupported != 0) return false;
    if (g1->locate_tangent_help_points(g2, t1.get(), t2.get(), t1.get(), t2.get()) == 0) return false;
    // Each help point is compared with the closest point on its own geometry, so a gap between the
    // two geometries does not matter here.
    return distance(position_of(*t1, g1), on_g1) < lin && distance(position_of(*t2, g2), on_g2) < lin;
  }
  if (g1->locate_tangent_help_points(g2, t1.get(), t2.get(), t1.get(), t2.get()) == 0) return false;
  return help_point_distance(*t1, g1, *t2, g2) < lin;
}

// Places g0 with g1, g1 with g3 and g2 with g3 on separate temporaries, and gives up at the first
// that is not consistent. g1 and g3 each get a help point from two pairs, and these must agree. A
// shared spline therefore yields false, while a shared line passes that comparison.
bool zrv2_three_tangencies_consistent(ZRV2_geometry* g0, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3,
                                      ZRV2_dimension_data* data1, ZRV2_dimension_data* data2,
                                      ZRV2_dimension_data* data3, int flags1, int flags2, int flags3) {
  if (g0 == nullptr || g1 == nullptr || g2 == nullptr || g3 == nullptr) return false;
  const HelpPointPtr a0 = temporary_on(g0, data1 != nullptr ? data1->help_parameter_flag_on(g0) : 0);
  const HelpPointPtr a1 = temporary_on(g1, data1 != nullptr ? data1->help_parameter_flag_on(g1) : 0);
  const HelpPointPtr b1 = temporary_on(g1, data2 != nullptr ? data2->help_parameter_flag_on(g1) : 0);
  const HelpPointPtr b3 = temporary_on(g3, data2 != nullptr ? data2->help_parameter_flag_on(g3) : 0);
  const HelpPointPtr c2 = temporary_on(g2, data3 != nullptr ? data3->help_parameter_flag_on(g2) : 0);
  const HelpPointPtr c3 = temporary_on(g3, data3 != nullptr ? data3->help_parameter_flag_on(g3) : 0);
  if (g0->place_dimension_help_points_code(g1, data1, flags1, a0.get(), a1.get()) != kPlacementConsistent) return false;
  if (g1->place_dimension_help_points_code(g3, data2, flags2, b1.get(), b3.get()) != kPlacementConsistent) return false;
  if (g2->place_dimension_help_points_code(g3, data3, flags3, c2.get(), c3.get()) != kPlacementConsistent) return false;
  return zrv2_help_points_agree(g1, a1.get(), b1.get()) && zrv2_help_points_agree(g3, b3.get(), c3.get()) &&
         zrv2_help_points_agree(g0, a0.get(), c2.get());
}
