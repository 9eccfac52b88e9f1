// Measuring dimensions through help points, the satisfaction test, and the side tests that compare
// the current positions with a dimension's half space and tangent directions.
#include <cmath>
#include <memory>
#include <utility>

#include "geometry/analysis/alignment_codes.h"
#include "foundation/values/vector_values.h"
#include "geometry/curves/curve_sides.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/relations.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/queries/help_point_placement.h"
#include "geometry/queries/measure.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using HelpPointPtr = std::unique_ptr<ZRV2_help_point>;

// tangent_directions_agree answers true at once when this bit is clear, so it compares directions
// just for dimensions that carry the bit.
constexpr std::uint32_t kCompareTangents = 0x40u;
// With this bit set, curve_circle_side_flip answers false even when the half space has changed.
constexpr std::uint32_t kSkipCurveCircleSide = 0x4000u;

double lin_of(ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }
double ang_of(ZRV2_geometry* g) { return zrv2_angular_resolution(g->context); }

using zrv2_kinds::is_circle;
using zrv2_kinds::is_curve_kind;
// ELLIPSE, PARAMETRIC, SPLINE, CONIC and the offsets: help points are curve parameters.
using zrv2_kinds::is_curve_geometry_kind;
bool is_line_or_curve(int kind) { return kind == LINE || is_curve_geometry_kind(kind); }

using zrv2_vec::minus;
// A zero vector stays zero instead of dividing by 0, so later cross and dot products read 0 rather
// than NaN.
V unit_of(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : V(0.0, 0.0);
}
V ref_point(ZRV2_geometry* g) {
  V p;
  return g->reference_point(p, 1);
}
V ref_direction(ZRV2_geometry* g) {
  V d;
  g->reference_direction(d, 1);
  return unit_of(d);
}
V centre_of(ZRV2_geometry* g) {
  V c;
  return g->circle_center(c, 1);
}

// The caller owns the new help point, which goes away at the end of the measurement. Null data
// gives parameter flag 0.
HelpPointPtr temporary_on(ZRV2_geometry* g, ZRV2_dimension_data* data) {
  return ZRV2_help_point::construct_on_geometry(g, data != nullptr ? data->help_parameter_flag_on(g) : 0, g->context);
}
V position_of(const ZRV2_help_point& h, ZRV2_geometry* g) {
  V p;
  return h.position(p, g->solve_state, 1);
}
double help_point_distance(const ZRV2_help_point& h1, ZRV2_geometry* g1, const ZRV2_help_point& h2, ZRV2_geometry* g2) {
  return V::distance(position_of(h1, g1), position_of(h2, g2));
}

// One help point at either end is enough to leave the closed-form and closest-point paths.
bool has_help_points(ZRV2_dimension_data* data, ZRV2_geometry* g1, ZRV2_geometry* g2) {
  return data != nullptr && (data->has_help_point_on(g1) != 0 || data->has_help_point_on(g2) != 0);
}

// Whether the measuring record is marked positive: unless a DISTANCE or DIRECTED_DISTANCE demands a
// value below -lin.
bool marked_positive(ZRV2_geometry* g, ZRV2_dimension_data* data) {
  // A distance value of -5 keeps signed measurements, while one of -lin/2 still counts as positive
  // because it lies within the resolution.
  if (data == nullptr) return true;
  if (data->kind != DISTANCE && data->kind != DIRECTED_DISTANCE) return true;
  return !(data->value(g->context) < -lin_of(g));
}

// Signed offset of p from the line through l along the unit direction d: positive on the side of
// the clockwise normal (d.y, -d.x).
double offset_from_line(const V& p, const V& l, const V& d) { return V::cross(minus(p, l), d); }

int half_space_of(ZRV2_dimension_data* data) { return data != nullptr ? data->alignment_attribute(2) : 0; }

// Closed-form measurement of the dimension between a (first) and b by their reference kinds:
// distances of point-like and line geometries signed by the half space (RIGHT negates), angles
// anticlockwise in [0, 2 pi). A positive record answers the magnitude. False when it cannot measure
// (crossing lines for a distance, unsupported pairs).
bool closed_form_measure(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data, double& out) {
  const int kind = data != nullptr ? data->measured_kind() : DISTANCE;
  // Angles return before the magnitude step at the end, so marked_positive has no effect on them.
  if (kind == ANGLE) {
    out = zrv2_measure_direction_angle(a, b);
    return true;
  }
  double value = 0.0;
  if (kind == DISTANCE || kind == DIRECTED_DISTANCE) {
    // Reference kind 0 is measured by its reference point, kind 1 by a point and a direction.
    // Other combinations go to the general routine below, whose 0 answer means failure.
    const int ka = a->reference_kind(), kb = b->reference_kind();
    const double side = half_space_of(data) == ZRV_HALF_SPACE_RIGHT ? -1.0 : 1.0;
    if (ka == 0 && kb == 0) {
      value = V::distance(ref_point(a), ref_point(b));
    } else if (ka == 0 && kb == 1) {
      value = side * offset_from_line(ref_point(a), ref_point(b), ref_direction(b));
    } else if (ka == 1 && kb == 0) {
      value = side * offset_from_line(ref_point(b), ref_point(a), ref_direction(a));
    } else if (ka == 1 && kb == 1) {
      const V d1 = ref_direction(a), d2 = ref_direction(b);
      // The cross product of two unit directions is the sine of the angle between them, hence the
      // angular resolution. Opposite directions also pass, since the magnitude is compared.
      if (std::fabs(V::cross(d1, d2)) > ang_of(a)) return false;  // not parallel: no distance
      value = side * offset_from_line(ref_point(b), ref_point(a), d1);
    } else if (zrv2_measure_distance_or_angle(0, value, a, b) == 0) {
      return false;
    }
  } else {
    if (!a->can_measure(b, kind)) return false;
    int failed = 0;
    value = a->measure_dimension(b, kind, nullptr, &failed);
    if (failed != 0) return false;
  }
  // An offset of 3 with the RIGHT half space gives -3. A positive record reports 3, and a distance
  // dimension with value -5 keeps -3.
  out = marked_positive(a, data) ? std::fabs(value) : value;
  return true;
}

// ---- Tangent directions ----

// A geometry's direction at the dimension's help point: one direction, or the two one-sided
// directions at a discontinuity; `agrees` when the direction is degenerate and the test answers true.
struct TangentDirection {
  // When set, the caller accepts the pair without looking at the directions.
  bool agrees = false;
  bool discontinuity = false;
  // before and after are filled just at a discontinuity, d otherwise. Curves and lines give unit
  // vectors, but a circle's d keeps the length of its radius.
  V d, before, after;
};

// Scans the curve's list of discontinuities and needs a strict match within the parameter
// tolerance. A curve without any answers false.
bool on_discontinuity(ZRV2_geometry* curve, double t) {
  const double tolerance = curve->parameter_tolerance();
  const int n = curve->discontinuity_count();
  for (int i = 0; i < n; ++i) {
    double p = 0.0;
    curve->discontinuity_data(i, &p, nullptr, nullptr, nullptr, 1);
    if (std::fabs(p - t) < tolerance) return true;
  }
  return false;
}

// Curves are evaluated at t and ignore help_position, circles use help_position and ignore t, and
// lines need neither.
TangentDirection tangent_direction(ZRV2_geometry* g, ZRV2_dimension_data* data, double t, const V& help_position,
                                   double length_limit) {
  TangentDirection out;
  const int kind = g->kind();
  if (is_curve_geometry_kind(kind)) {
    const int side = zrv2_dimension_side_state(data, g);
    // Side state 2 at a discontinuity picks neither one-sided derivative, so both are kept: last
    // argument 0 gives the direction after t, 1 the one before. Elsewhere the side state itself is
    // passed to the evaluator.
    if (side == 2 && on_discontinuity(g, t)) {
      V after, before;
      g->evaluate(t, nullptr, &after, nullptr, 1, 0);
      g->evaluate(t, nullptr, &before, nullptr, 1, 1);
      out.discontinuity = true;
      out.after = unit_of(after);
      out.before = unit_of(before);
      return out;
    }
    V d1;
    g->evaluate(t, nullptr, &d1, nullptr, 1, side);
    out.d = unit_of(d1);
    return out;
  }
  if (kind == LINE) {
    out.d = ref_direction(g);
    return out;
  }
  // The vector from help point to centre is turned clockwise by a quarter. With the centre at the
  // origin and the help point at (2, 0), r = (-2, 0) and d = (0, 2), the anticlockwise tangent. A
  // help point closer to the centre than length_limit gives no usable direction.
  if (zrv2_is_circle_kind(kind)) {
    const V r = minus(centre_of(g), help_position);
    out.d = V(r.y, -r.x);
    if (std::hypot(r.x, r.y) < length_limit) out.agrees = true;
    return out;
  }
  // Remaining kinds, such as points, have no tangent here and so cannot make the test fail.
  out.agrees = true;
  return out;
}

V negated(const V& v) { return V(-v.x, -v.y); }

// d between the one-sided directions m and l (and on their side).
bool between(const V& d, const V& m, const V& l, double lin) {
  return V::cross(d, l) * V::cross(d, m) <= lin && V::dot(d, V(m.x + l.x, m.y + l.y)) > 0.0;
}

// The half space that the current positions give to a point-like geometry and a line, as the
// measuring record works it out; 0 when the pair has no side routine.
int side_from_positions(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_dimension_data* data, bool& handled) {
  handled = false;
  const double lin = lin_of(a), ang = ang_of(a);
  const int ka = a->reference_kind(), kb = b->reference_kind();
  const bool a_line = a->kind() == LINE, b_line = b->kind() == LINE;
  if (!((ka == 0 && b_line) || (a_line && kb == 0))) return 0;
  handled = true;
  ZRV2_geometry* point = a_line ? b : a;
  ZRV2_geometry* line = a_line ? a : b;
  const V d = ref_direction(line);
  V l = ref_point(line);
  const V p = ref_point(point);
  // A point on the line's reference point gives no direction from l to p. Sliding l along d leaves
  // the line unchanged and restores a direction. The test on ang prevents a division by 0.
  if (V::distance(p, l) < lin && ang > 0.0) {
    const double shift = 0.01 * (lin / ang);  // 1% of the model size
    l = V(l.x + shift * d.x, l.y + shift * d.y);
  }
  // Both vectors have unit length, so w is the sine of the angle between them and is compared with
  // the angular resolution.
  double w = V::cross(unit_of(minus(p, l)), d);
  double threshold = ang;
  // A circle centred on the line has no side of its own, so its help point decides. This w is a
  // length, not a sine, because minus(l, h) is not normalised, and the threshold therefore changes
  // to the linear resolution.
  if (std::fabs(w) < ang && is_circle(point)) {
    V h;
    zrv2_dimension_point_position(h, point, data);
    w = V::cross(minus(l, h), d);  // the side opposite to the help point
    threshold = lin;
  }
  // The point's own side routine compares with 0, the line's with minus the resolution.
  const double limit = a_line ? -threshold : 0.0;
  // For w = -ang/2 the limit is -ang when the line comes first, which gives LEFT, and 0 when the
  // point comes first, which gives RIGHT.
  return w < limit ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT;
}

}  // namespace

// Tries the closed form, then signed placement, then the given value if trust is set, and last a
// full placement whose code decides the sign. False means no measurement, and out is then 0.
bool zrv2_measure_dimension_value(double& out, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data,
                                  int flags, int trust, double given) {
  out = 0.0;
  if (g1 == nullptr || g2 == nullptr) return false;
  // Two lines take the closed form even when they have flags or help points.
  if ((flags == 0 && !has_help_points(data, g1, g2)) || (g1->kind() == LINE && g2->kind() == LINE)) {
    double value = 0.0;
    if (!closed_form_measure(g1, g2, data, value)) return false;
    out = value;
    return true;
  }
  const HelpPointPtr h1 = temporary_on(g1, data);
  const HelpPointPtr h2 = temporary_on(g2, data);
  // The placement returns the sign separately from the positions, with 0 for failure. The distance
  // itself is never negative, so the sign has to be multiplied in.
  if (data != nullptr && data->signed_placement()) {
    const int sign = ZRV2_geometry::place_help_points_signed(g1, g2, data, flags, h1.get(), h2.get());
    if (sign == 0) return false;
    out = sign * help_point_distance(*h1, g1, *h2, g2);
    return true;
  }
  // A given value that the geometries already match is returned unchanged, which avoids replacing
  // it with a slightly different recomputed one.
  if (trust != 0 && ZRV2_geometry::match_dimension_value(g1, g2, data, flags, given, h1.get(), h2.get()) != 0) {
    out = given;
    return true;
  }
  int code = kPlacementFailed;
  const int kind = data != nullptr ? data->kind : DISTANCE;
  if (kind == COINCIDENT || kind == TANGENT) {
    code = g1->place_dimension_help_points_code(g2, data, flags, h1.get(), h2.get());
    // Two curves whose help points found no agreement get one more try. The temporary points are
    // first moved to the closest points of the pair, when those can be computed, so the second
    // placement has a new start.
    if (code == kPlacementNoAgreement && is_curve_kind(g1->kind()) && is_curve_kind(g2->kind())) {
      V on_g2, on_g1;
      int unsupported = 0;
      zrv2_closest_points(on_g2, on_g1, g1, g2, &unsupported);
      if (unsupported == 0) {
        h1->set_position(on_g1, g1->solve_state);
        h2->set_position(on_g2, g2->solve_state);
      }
      code = g1->place_dimension_help_points_code(g2, data, flags, h1.get(), h2.get());
    }
  } else {
    code = g1->place_help_points_retrying(g2, data, flags, h1.get(), h2.get());
  }
  // The placement codes are ordered: usable ones lie above kPlacementFailed and go up to
  // kPlacementConsistent. Adding or reordering codes affects this test and the sign chosen below.
  if (code <= kPlacementFailed || code > kPlacementConsistent) return false;
  const double length = help_point_distance(*h1, g1, *h2, g2);
  out = code == kPlacementConsistent ? length : -length;
  return true;
}

// Without a side flip this is the plain measurement. With one, the circle's alignment sign is
// reversed for the measurement and the result is negated afterwards, so the two changes belong
// together.
bool zrv2_measure_dimension_value_flipped(double& out, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data,
                                          int flags) {
  out = 0.0;
  if (g1 == nullptr || g2 == nullptr) return false;
  if (!g1->curve_circle_side_flip(g2, data)) return zrv2_measure_dimension_value(out, g1, g2, data, flags, 0, 0.0);
  int s1 = 0, s2 = 0, s3 = 0;
  zrv2_decode_alignment_signs(flags, s1, s2, s3);
  if (is_circle(g1)) s1 = -s1;
  if (is_circle(g2)) s2 = -s2;
  // The first argument carries over whether the signs were implicit in the given flags.
  const int flipped = zrv2_encode_alignment_signs(zrv2_signs_implicit(flags) == 0 ? 1 : 0, s1, s2, s3);
  const bool measured = zrv2_measure_dimension_value(out, g1, g2, data, flipped, 0, 0.0);
  // A failed measurement has left 0 here, so negating before the return does not turn a failure
  // into a value.
  out = -out;
  return measured;
}

// Uses the dimension's help points when it has any, otherwise the geometries themselves. The
// result can be negative for concentric circles too, so callers must read *failed to recognise a
// failure.
double zrv2_measure_help_point_distance(int flags, ZRV2_geometry* g1, ZRV2_geometry* g2, int end,
                                        ZRV2_dimension_data* data, int* failed) {
  int scratch = 0;
  int& fail = failed != nullptr ? *failed : scratch;
  fail = 0;
  if (g1 == nullptr || g2 == nullptr) {
    fail = 1;
    return 0.0;
  }
  // End 0 measures from the second geometry, which reverses the sign of the concentric result
  // below.
  if (end == 0) std::swap(g1, g2);
  const double lin = lin_of(g1), ang = ang_of(g1);
  if (has_help_points(data, g1, g2)) {
    const HelpPointPtr h1 = temporary_on(g1, data);
    const HelpPointPtr h2 = temporary_on(g2, data);
    if (g1->place_dimension_help_points(g2, data, flags, h1.get(), h2.get())) {
      return help_point_distance(*h1, g1, *h2, g2);
    }
    fail = 1;
    return -lin;
  }
  const bool c1 = is_circle(g1), c2 = is_circle(g2);
  // Circles with a common centre have no single closest pair, so the gap comes from the radii.
  // With radii 5 and 3, signs 1 and 1 give 2, and signs 1 and -1 give 8.
  if (flags != 0 && c1 && c2 && g1->reference_points_coincide(g2, lin)) {
    int s1 = 0, s2 = 0, s3 = 0;
    zrv2_decode_alignment_signs(flags, s1, s2, s3);
    return s1 * g1->circle_radius(1) - s2 * g2->circle_radius(1);
  }
  // Without alignment flags a circle is measured from its centre, not from its circumference.
  if (flags == 0 && (c1 || c2)) {
    if (c1 && c2) return V::distance(centre_of(g1), centre_of(g2));
    ZRV2_geometry* circle = c1 ? g1 : g2;
    ZRV2_geometry* other = c1 ? g2 : g1;
    // The distance of a geometry that has no feet would read 0: that is a failure, not a contact.
    int unsupported = 0;
    V foot;
    zrv2_project_point_to_geometry(foot, centre_of(circle), other, &unsupported);
    if (unsupported == 0) return zrv2_distance_point_to_geometry(centre_of(circle), other);
  } else {
    V on_g2, on_g1;
    int unsupported = 0;
    zrv2_closest_points(on_g2, on_g1, g1, g2, &unsupported);
    if (unsupported == 0) return V::distance(on_g1, on_g2);
  }
  fail = 1;
  // lin / ang is the model size, so a failure reads as a large negative length. A zero angular
  // resolution falls back to -lin.
  return ang > 0.0 ? -(lin / ang) : -lin;
}

// Without help points the measured value is compared with the dimension's value. With them,
// match_dimension_value decides on temporary points. A measurement that fails counts as not
// satisfied.
bool ZRV2_geometry::dimension_satisfied(ZRV2_geometry* other, ZRV2_dimension_data* data, int flags, int end,
                                        int unsigned_flag) {
  if (other == nullptr || data == nullptr) return false;
  const double lin = lin_of(this);
  const double v = data->value(context);
  if (!has_help_points(data, this, other)) {
    int failed = 0;
    const double m = zrv2_measure_help_point_distance(flags, this, other, end, data, &failed);
    if (failed != 0) return false;
    // A measured 2 against a value of -2 passes with unsigned_flag set and fails without it.
    return unsigned_flag != 0 ? std::fabs(std::fabs(m) - std::fabs(v)) < lin : std::fabs(m - v) < lin;
  }
  // The same swap for end 0 as in zrv2_measure_help_point_distance, so both paths treat the ends
  // alike.
  ZRV2_geometry* g1 = end == 0 ? other : this;
  ZRV2_geometry* g2 = end == 0 ? this : other;
  const HelpPointPtr h1 = temporary_on(g1, data);
  const HelpPointPtr h2 = temporary_on(g2, data);
  return ZRV2_geometry::match_dimension_value(g1, g2, data, flags, v, h1.get(), h2.get()) != 0;
}

// Finds a parameter and a position on each geometry, turns them into tangent directions and
// compares those. length_limit applies to the first geometry, while the second uses the linear
// resolution.
bool ZRV2_dimension_data::tangent_directions_agree(ZRV2_geometry* g1, ZRV2_geometry* g2, int flags,
                                                   double length_limit) {
  if (!test_flag(kCompareTangents)) return true;
  if (g1 == nullptr || g2 == nullptr) return true;
  const double lin = lin_of(g1), ang = ang_of(g1);
  const int k1 = g1->kind(), k2 = g2->kind();
  // At least one of the two must be an offset ellipse; two plain ellipses do not count.
  const bool ellipse_pair = (k1 == ELLIPSE && k2 == OFFSET_ELLIPSE) || (k1 == OFFSET_ELLIPSE && k2 == ELLIPSE) ||
                            (k1 == OFFSET_ELLIPSE && k2 == OFFSET_ELLIPSE);
  const bool with_help_points = has_help_point_on(g1) != 0 || has_help_point_on(g2) != 0;
  double t1 = 0.0, t2 = 0.0;
  V p1 = ref_point(g1), p2 = ref_point(g2);
  if (with_help_points || !ellipse_pair) {
    const HelpPointPtr h1 = temporary_on(g1, this);
    const HelpPointPtr h2 = temporary_on(g2, this);
    // Called for its effect on h1 and h2. The answer is ignored, because directions are compared
    // whether or not the distance is 0.
    ZRV2_geometry::match_dimension_value(g1, g2, this, flags, 0.0, h1.get(), h2.get());
    auto read = [&](ZRV2_geometry* g, const ZRV2_help_point& temporary, double& t, V& p) {
      // The dimension's own help point takes priority over the temporary one. An unplaced point,
      // or a temporary one held as a vector, has no parameter to read and gives t = 0.
      const ZRV2_help_point* own = help_point_on(g);
      if (has_help_point_on(g) != 0 && own != nullptr) {
        t = own->is_placed() != 0 ? own->parameter(g->solve_state, 1) : 0.0;
        help_point_position_on(p, g);
      } else {
        t = temporary.is_vector() != 0 ? 0.0 : temporary.parameter(g->solve_state, 1);
        p = position_of(temporary, g);
      }
    };
    read(g1, *h1, t1, p1);
    read(g2, *h2, t2, p2);
  } else {
    // p1 and p2 remain the reference points here, which is enough because curve directions depend
    // on t alone.
    zrv2_help_parameters_between_curves(t1, t2, g1, g2, this, nullptr);
  }

  const TangentDirection a = tangent_direction(g1, this, t1, p1, length_limit);
  if (a.agrees) return true;
  TangentDirection b = tangent_direction(g2, this, t2, p2, lin);
  if (b.agrees) return true;
  if (is_circle(g1) && is_circle(g2) && V::distance(centre_of(g1), centre_of(g2)) < lin) return true;
  // Without kDirectionsAgree the directions must be opposed. Turning b round lets the tests below
  // always ask for the same direction: (1, 0) against (-1, 0) becomes a dot product of 1. All
  // three vectors are turned, since either form may be in use.
  if (!test_flag(kDirectionsAgree)) {
    b.d = negated(b.d);
    b.before = negated(b.before);
    b.after = negated(b.after);
  }
  if (!a.discontinuity && !b.discontinuity) return V::dot(a.d, b.d) > 0.0;
  if (a.discontinuity && !b.discontinuity) return between(b.d, a.after, a.before, lin);
  if (!a.discontinuity && b.discontinuity) return between(a.d, b.after, b.before, lin);
  // With a discontinuity on both sides the mean directions are compared, and perpendicular ones
  // still pass. Exactly opposite one-sided directions add up to zero, which unit_of keeps, so they
  // pass too while ang is positive.
  const V sa = unit_of(V(a.after.x + a.before.x, a.after.y + a.before.y));
  const V sb = unit_of(V(b.after.x + b.before.x, b.after.y + b.before.y));
  return V::dot(sa, sb) > -ang;
}

// Works out the side from the current positions and compares it with the stored attribute. It
// writes nothing itself, and each case it cannot judge reports no change.
int zrv2_half_space_changed(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_dimension_data* data, int selector) {
  if (g1 == nullptr || g2 == nullptr || data == nullptr) return 0;
  if (data->kind == COINCIDENT || g1->zero_radius_tangency_satisfied(g2, data)) return 0;
  const int read = data->alignment_attribute(selector);
  if (data->test_flag(ZRV2_dimension_data::kAttributesFrozen)) return 0;
  const auto point_kind = [](int k) { return k == POINT || k == CIRCLE || k == FIXED_RADIUS_CIRCLE; };
  const auto curve_kind = [](int k) { return is_curve_kind(k) || k == OFFSET_PARAMETRIC; };
  const int k1 = g1->kind(), k2 = g2->kind();
  // At least one geometry must be a line or curve, and two lines are excluded.
  const bool supported = (point_kind(k1) || k1 == LINE || curve_kind(k1)) &&
                         (point_kind(k2) || k2 == LINE || curve_kind(k2)) && !(point_kind(k1) && point_kind(k2)) &&
                         !(k1 == LINE && k2 == LINE);
  if (!supported) return 0;
  bool handled = false;
  int side = side_from_positions(g1, g2, data, handled);
  if (!handled) handled = zrv2_curve_pair_side(g1, g2, data, side) != 0;
  // A pair whose sides cannot be worked out keeps its half space (no change reported).
  if (!handled) return 0;
  // The record writes both half spaces; the attribute named by the selector is then compared.
  int now = side;
  // The sides are numbered 1 and 2, so 3 - side swaps them. A side of 1 on a reversed record
  // becomes 2 and matches a stored 2.
  if (selector == 1 && data->test_flag(ZRV2_dimension_data::kHalfSpaceReversed)) now = 3 - side;
  if (selector != 0 && selector != 1 && selector != 2) now = 0;
  return now != read ? 1 : 0;
}

// Asks for a flip when a circle lies clear of a line or curve but on the other side from the one
// recorded. The temporary help points must be updated before circle_not_crossing reads them.
bool ZRV2_geometry::curve_circle_side_flip(ZRV2_geometry* other, ZRV2_dimension_data* data) {
  if (other == nullptr || data == nullptr) return false;
  const bool pair =
      (is_circle(this) && is_line_or_curve(other->kind())) || (is_circle(other) && is_line_or_curve(kind()));
  if (!pair) return false;
  const HelpPointPtr h1 = temporary_on(this, data);
  const HelpPointPtr h2 = temporary_on(other, data);
  ZRV2_geometry::update_help_point(this, data, h1.get());
  ZRV2_geometry::update_help_point(other, data, h2.get());
  if (!circle_not_crossing(other, h1.get(), h2.get()) || data->test_flag(kSkipCurveCircleSide)) return false;
  return zrv2_half_space_changed(this, other, data, 1) != 0;
}
