/*
 * Computes the measured value of one equation of a dimension from the kinds of its two geometries
 * and the dimension's own kind. zrv2_dimension_residual tests the kind pairs in a fixed sequence
 * and returns from the first branch that fits, so a later branch may rely on the earlier ones
 * having failed. Points, circles and lines are measured from their reference data alone. Curves
 * are first evaluated at a help parameter by curve_point_for or curve_pair_for, which also tell
 * whether that point sits on a bound. Nothing here subtracts a target.
 */
#include "numeric/dimension_residuals.h"

#include <cmath>

#include "foundation/newton/bound_status.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/curve_help_parameters.h"
#include "interface/manager_globals.h"
#include "nodes/constraint_kinds.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_terms.h"
#include "zrv/zrv_enums.h"

using dimension_terms::V;
using namespace dimension_terms;

bool zrv2_is_point_like_kind(int kind) { return zrv2_kinds::is_point_or_circle_kind(kind); }

bool zrv2_is_dimension_curve_kind(int kind) {
  switch (kind) {
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      return true;
    default:
      return false;
  }
}

namespace dimension_terms {

double relative_tolerance(ZRV2_geometry* g) { return zrv2_relative_tolerance(g != nullptr ? g->context : nullptr); }

V reference_point(ZRV2_geometry* g) {
  V p;
  g->reference_point(p, 1);
  return p;
}

V reference_direction(ZRV2_geometry* g) {
  V e;
  g->reference_direction(e, 1);
  return e;
}

// Kinds other than the two circle kinds count as radius 0, so a radius difference against a point
// is just the other radius.
double radius_of(ZRV2_geometry* g) {
  const int kind = g->kind();
  if (kind == kGKindCircle || kind == kGKindFixedRadiusCircle) return g->circle_radius(1);
  return 0.0;
}

// A vector no longer than the tolerance comes back unscaled, which avoids a division by a length
// near zero. Callers therefore get a unit vector only for longer input: (3, 4) becomes (0.6, 0.8),
// while (0, 0) stays (0, 0).
V unit_or_same(const V& v, double tolerance) {
  const double l = length(v);
  return l > tolerance ? scaled(v, 1.0 / l) : v;
}

// Both helpers return 1 for a half space that is neither left nor right. For a definite side they
// are opposite: right gives -1 here and 1 from left_sign.
double right_sign(int half_space) { return half_space == ZRV_HALF_SPACE_RIGHT ? -1.0 : 1.0; }
double left_sign(int half_space) { return half_space == ZRV_HALF_SPACE_LEFT ? -1.0 : 1.0; }

curve_at curve_point_for(ZRV2_geometry* curve, ZRV2_dimension_data* data, ZRV2_geometry* other) {
  curve_at c;
  ZRV2_bound_status status(data, 1, curve, other);
  double t = 0.0;
  // The lookup is handed the status object, so bound_for is asked only after this call.
  zrv2_checked_help_parameter(t, curve, data, other, &status);
  c.t = t;
  c.on_bound = status.bound_for(curve) != nullptr;
  fill_curve_point(curve, c);
  return c;
}

// Reads c.t, which the caller must have set, and fills the point, derivative, tangent and normal
// from it. on_bound is left as it was.
void fill_curve_point(ZRV2_geometry* curve, curve_at& c) {
  curve->evaluate(c.t, &c.x, &c.d1, nullptr, 1, 2);
  c.tangent = unit_or_same(c.d1, relative_tolerance(curve));
  c.normal = perp(c.tangent);
}

// The angle turns from the first direction to the second, so swapping the arguments reverses it.
// Directions (1, 0) and (0, 1) have cross product 1 and dot product 0, a quarter turn.
double angle_between_references(ZRV2_geometry* first, ZRV2_geometry* second) {
  const V e1 = reference_direction(first);
  const V e2 = reference_direction(second);
  return zrv2_angle_of(cross(e1, e2), dot(e1, e2), relative_tolerance(first));
}

// One offset parametric curve among the two is enough, but both must report the same base curve. A
// curve paired with itself does not count.
bool offsets_of_one_base(ZRV2_geometry* first, ZRV2_geometry* second) {
  if (first == second) return false;
  if (first->kind() != kGKindOffsetParametric && second->kind() != kGKindOffsetParametric) return false;
  ZRV2_geometry* b1 = first->base_curve();
  ZRV2_geometry* b2 = second->base_curve();
  return b1 != nullptr && b1 == b2;
}

}  // namespace dimension_terms

namespace {

using zrv2_constraint_kinds::is_angular_kind;

// A point-like geometry P against a curve C: the signed normal distance, or the distance to the end
// point when the help point sits on a bound.
double point_to_curve(ZRV2_geometry* point, ZRV2_geometry* curve, ZRV2_dimension_data* data) {
  const V p = reference_point(point);
  const curve_at c = curve_point_for(curve, data, point);
  if (c.on_bound) return length(minus(p, c.x));
  // The right half space flips the sign, so the value is positive on the side the dimension asks
  // for. The bound case above has no such sign, because a plain length is never negative.
  return right_sign(data->alignment_attribute(2)) * dot(minus(p, c.x), c.normal);
}

// Any index other than 0 reads y.
double xy(const V& d, int i) { return i == 0 ? d.x : d.y; }

// An angle in [0, 2 pi) as a turn in (-pi, pi].
double signed_turn(double angle) {
  using zrv2_numeric::kPi;
  // For example 3 pi / 2 becomes -pi / 2, while pi itself stays pi.
  return angle > kPi ? angle - 2.0 * kPi : angle;
}

}  // namespace

double zrv2_dimension_residual(ZRV2_geometry* first, ZRV2_geometry* second, ZRV2_dimension_data* data, int i) {
  if (first == nullptr || second == nullptr || data == nullptr) return 0.0;
  const int k1 = first->kind();
  const int k2 = second->kind();
  const int kind = data->kind;
  const int h2 = data->alignment_attribute(2);
  const bool point1 = zrv2_is_point_like_kind(k1);
  const bool curve1 = zrv2_is_dimension_curve_kind(k1);
  const bool curve2 = zrv2_is_dimension_curve_kind(k2);

  // A circular pattern as second geometry is measured through its reference point, just like a
  // point.
  if (point1 && (zrv2_is_point_like_kind(k2) || k2 == kGKindCircularPattern)) {
    const V D = minus(reference_point(first), reference_point(second));
    const bool circles = zrv2_circle_kind(k1) == kGKindCircle && zrv2_circle_kind(k2) == kGKindCircle;
    if (circles && kind == COINCIDENT) {
      // Equations 0 and 1 compare the centres and equation 2 the radii. Centres (3, 1) and (1, 1)
      // with radii 5 and 4 give 2, 0 and 1.
      if (i <= 1) return xy(D, i);
      return i == 2 ? radius_of(first) - radius_of(second) : 0.0;
    }
    // A directed distance holds one point at the other's directed point: two coordinate differences
    // against target 0, the same form its derivative entries take.
    if (kind == CONCENTRIC || kind == DIRECTED_DISTANCE || (kind == COINCIDENT && k1 == k2))
      return xy(D, i == 0 ? 0 : 1);
    if (kind == EQUAL_RADIUS) return radius_of(first) - radius_of(second);
    // The distance between the reference points is unsigned and leaves the radii out; a target
    // that involves radii has to account for them itself.
    return length(D);
  }
  if (point1 && k2 == kGKindLine) {
    V B2, d2;
    second->line_point(B2, 1);
    second->line_direction(d2, 1);
    // The cross product with the line direction gives the signed distance from the line. For a
    // line through the origin along (1, 0), the point (0, 2) gives -2, and 2 for the right half
    // space.
    return right_sign(h2) * cross(minus(reference_point(first), B2), d2);
  }
  if (k1 == kGKindLine && zrv2_is_point_like_kind(k2)) {
    V B1, d1;
    first->line_point(B1, 1);
    first->line_direction(d1, 1);
    return right_sign(h2) * cross(minus(reference_point(second), B1), d1);
  }
  if (point1 && curve2) {
    if (kind == CONCENTRIC && (k2 == kGKindEllipse || k2 == kGKindOffsetEllipse))
      return xy(minus(reference_point(first), reference_point(second)), i == 0 ? 0 : 1);
    return point_to_curve(first, second, data);
  }
  if (curve1 && zrv2_is_point_like_kind(k2)) {
    if (kind == CONCENTRIC) return xy(minus(reference_point(first), reference_point(second)), i == 0 ? 0 : 1);
    return point_to_curve(second, first, data);
  }
  if (k1 == kGKindLine && k2 == kGKindLine) {
    V B1, d1, B2, d2;
    first->line_point(B1, 1);
    first->line_direction(d1, 1);
    second->line_point(B2, 1);
    second->line_direction(d2, 1);
    // The distance is taken from the first line to the base point of the second, so it is
    // independent of that base point only while the lines are parallel.
    if (kind == DISTANCE || kind == COINCIDENT) return right_sign(h2) * cross(minus(B2, B1), d1);
    return zrv2_angle_of(cross(d1, d2), dot(d1, d2), relative_tolerance(first));
  }
  if ((k1 == kGKindLine && curve2) || (curve1 && k2 == kGKindLine)) {
    // Angular kinds compare reference directions only, so they return before a point on the curve
    // is looked up.
    if (is_angular_kind(kind)) return angle_between_references(first, second);
    // Sorting the pair into line and curve makes the value the same whichever end the line is.
    ZRV2_geometry* line = k1 == kGKindLine ? first : second;
    ZRV2_geometry* curve = k1 == kGKindLine ? second : first;
    V B, d;
    line->line_point(B, 1);
    line->line_direction(d, 1);
    const curve_at c = curve_point_for(curve, data, line);
    return left_sign(h2) * cross(minus(c.x, B), d);
  }
  if ((k1 == kGKindLine || curve1) && k2 == kGKindLinearPattern) return angle_between_references(first, second);
  if (curve1 && curve2) {
    if (is_angular_kind(kind)) return angle_between_references(first, second);
    if (kind == CONCENTRIC || (kind == COINCIDENT && i <= 1)) {
      // Offsets of one base curve differ only by their distances, so the offset difference
      // replaces the point comparison, whichever equation index led here.
      if (offsets_of_one_base(first, second)) return first->offset_distance(1) - second->offset_distance(1);
      return xy(minus(reference_point(first), reference_point(second)), i == 0 ? 0 : 1);
    }
    // The turn between coincident curves is a difference of directions driven to 0: it is taken in
    // (-pi, pi] so that a small turn either way stays small.
    if (kind == COINCIDENT && i == 2) return signed_turn(angle_between_references(first, second));
    if ((kind == COINCIDENT && i == 3) || kind == EQUAL_MAJOR_RADIUS)
      return first->ellipse_major_radius(1) - second->ellipse_major_radius(1);
    if ((kind == COINCIDENT && i == 4) || kind == EQUAL_MINOR_RADIUS)
      return first->ellipse_minor_radius(1) - second->ellipse_minor_radius(1);
    const curve_pair p = curve_pair_for(first, second, data);
    if (p.on_bound_1 || p.on_bound_2) return length(minus(p.c1.x, p.c2.x));
    // The gap between the two help points is projected on the first curve's normal, so exchanging
    // the curves can change the value.
    return right_sign(h2) * dot(minus(p.c1.x, p.c2.x), p.c1.normal);
  }
  if (k1 == kGKindLinearPattern) {
    if (kind == COINCIDENT && i == 0) return first->pattern_value(1) - second->pattern_value(1);
    return angle_between_references(first, second);
  }
  if (k1 == kGKindCircularPattern) {
    // Equations 0 and 1 hold the centres together; from 2 on the pattern values are compared.
    if (kind == COINCIDENT && i >= 2) return first->pattern_value(1) - second->pattern_value(1);
    return xy(minus(reference_point(first), reference_point(second)), i == 0 ? 0 : 1);
  }
  return 0.0;
}

namespace dimension_terms {

curve_pair curve_pair_for(ZRV2_geometry* first, ZRV2_geometry* second, ZRV2_dimension_data* data) {
  curve_pair p;
  double t1 = 0.0, t2 = 0.0;
  // The parameters of both points come from this joint computation and not from the separate
  // lookups below.
  zrv2_help_parameters_between_curves(t1, t2, first, second, data, nullptr);
  // The bound lookup of each curve's help point.
  ZRV2_bound_status s1(data, 1, first, second), s2(data, 1, second, first);
  // The lookups run only for their effect on the status objects; the parameter they write is
  // discarded in favour of t1 and t2.
  double unused = 0.0;
  if (data->has_help_point_on(first)) zrv2_checked_help_parameter(unused, first, data, second, &s1);
  if (data->has_help_point_on(second)) zrv2_checked_help_parameter(unused, second, data, first, &s2);
  p.on_bound_1 = s1.bound_for(first) != nullptr;
  p.on_bound_2 = s2.bound_for(second) != nullptr;
  p.c1.t = t1;
  p.c2.t = t2;
  // The parameters must be stored before this, since the points are evaluated from them.
  fill_curve_point(first, p.c1);
  fill_curve_point(second, p.c2);
  return p;
}

}  // namespace dimension_terms
