/*
 * Keeps the derivatives and step limits of one geometry's freedoms and converts them into those of
 * a set that carries the geometry. A reset clears the derivatives and rebuilds the limits from the
 * resolutions and the length scale, while the centre and scales survive it. The chain rules depend
 * on this: they reset the set's context, then combine the member's derivatives with the set's
 * centre and scales, which must therefore be filled in beforehand. The remaining functions map
 * freedom and parameter numbering, and compare a geometry's placements by switching its solve
 * state between phases.
 */
#include "numeric/derivative_context.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/curves/ellipse_radius_derivatives.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/geometry_node.h"
#include "numeric/offset_root_layout.h"

namespace {
// In radians this is 22.5 degrees, the angle behind the rotational step limits. It is multiplied
// by the length scale because rotational freedoms are stored as angle times length.
constexpr double kEighthTurn = 0.39269908169872414;  // pi / 8
constexpr double kFullTurn = zrv2_numeric::kTwoPi;
}  // namespace

ZRV2_derivative_context::ZRV2_derivative_context(ZRV2_geometry* geometry_, double linear_resolution,
                                                 double angular_resolution)
    : geometry(geometry_) {
  if (geometry != nullptr && geometry->kind() == kGKindScalableSet) {
    // With a solve state the scale factor is read under phase 1, so the stored value does not
    // depend on the phase that happens to be current when the context is built.
    if (geometry->solve_state != nullptr) {
      ZRV2_scoped_phase phase(1, geometry->solve_state, 1);
      set_scale_factor = zrv2_current_scale_factor(geometry);
    } else {
      set_scale_factor = zrv2_current_scale_factor(geometry);
    }
  }
  reset(linear_resolution, angular_resolution);
}

// Puts the context into its neutral state: zero derivatives and fresh limits. The limits use the
// length scale held at this moment, so a later change of that scale reaches them only through
// another reset.
void ZRV2_derivative_context::reset(double linear_resolution, double angular_resolution) {
  // A zero angular resolution would divide by zero, so the linear resolution alone then serves as
  // the default limit.
  const double ratio = angular_resolution != 0.0 ? linear_resolution / angular_resolution : linear_resolution;
  for (int i = 0; i < kDerivativeContextFreedoms; ++i) {
    derivatives[i] = 0.0;
    step_limits[i] = ratio;
  }
  const int kind = zrv2_context_geometry_kind(this);
  const int r = zrv2_rotation_freedom_index(kind);
  if (r >= 0) step_limits[r] = length_scale * kEighthTurn;
  if (kind == kGKindScalableSet) step_limits[3] = length_scale * kEighthTurn;
  if (kind == kGKindUniScalableSet) {
    double s = zrv2_current_scale_factor(geometry);
    // A set shrunk below its natural size gets a larger limit, in inverse proportion: a scale of
    // 0.25 gives four times the ratio. The floor at the relative tolerance keeps the quotient
    // finite for zero or negative scales. From 1.0 upwards the default limit stays.
    if (s < 1.0) {
      const double eps = zrv2_relative_tolerance(geometry->context);
      if (s < eps) s = eps;
      step_limits[3] = ratio / s;
    }
  }
  parameter_derivative = 0.0;
  parameter_step_limit = ratio;
  centre_only = 0;
}

int zrv2_context_geometry_kind(const ZRV2_derivative_context* context) {
  if (context == nullptr || context->geometry == nullptr) return kGKindNotGeometry;
  return context->geometry->kind();
}

// Gives the slot of the rotational freedom. A line has it in slot 1 because its single
// displacement, across the line, takes slot 0; the other kinds listed use slots 0 and 1 for x and
// y. Kinds without such a freedom give -1, which callers must test before indexing.
int zrv2_rotation_freedom_index(int kind) {
  switch (kind) {
    case kGKindLine:
    case kGKindLinearPattern:
      return 1;
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindScalableSet:
    case kGKindUniScalableSet:
    case kGKindSet:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      return 2;
    default:
      return -1;
  }
}

// Shifts negative results of atan2 up by a full turn, so y = -1, x = 0 gives about 4.712 instead
// of -1.571. When both components are below the tolerance the direction is meaningless and the
// angle is 0.
double zrv2_angle_of(double y, double x, double tolerance) {
  if (std::fabs(y) < tolerance && std::fabs(x) < tolerance) return 0.0;
  const double a = std::atan2(y, x);
  return a < 0.0 ? a + kFullTurn : a;
}

// ---- chain rules to a carrying set ----

namespace {

using V = ZRV2_vector_2d;

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;
using zrv2_vec::perp;
using zrv2_vec::scaled;

enum member_shape { kShapeNone, kShapePoint, kShapeLine, kShapeFrame };

// Groups the kinds by which derivative slots the motion rule reads. An ellipse of which only the
// centre matters is handled as a point, so its own rotation entry is ignored. Kinds that end up as
// kShapeNone, such as sets and linear patterns, get no chained motion.
member_shape shape_of(const ZRV2_derivative_context& member) {
  switch (zrv2_context_geometry_kind(&member)) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
    case kGKindCircularPattern:
      return kShapePoint;
    case kGKindLine:
      return kShapeLine;
    case kGKindEllipse:
    case kGKindOffsetEllipse:
      return member.centre_only != 0 ? kShapePoint : kShapeFrame;
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
      return kShapeFrame;
    default:
      return kShapeNone;
  }
}

// Resets the set context with the resolutions of the set's (else the member's) kit context.
void reset_set(const ZRV2_derivative_context& member, ZRV2_derivative_context& set) {
  const ZRV2_geometry* g = set.geometry != nullptr && set.geometry->context != nullptr ? set.geometry : member.geometry;
  const double lin = zrv2_linear_resolution(g != nullptr ? g->context : nullptr);
  const double ang = zrv2_angular_resolution(g != nullptr ? g->context : nullptr);
  set.reset(lin, ang);
}

// Keeps a division by an unset scale of zero harmless by treating it as 1.
double scale_or_one(double s) { return s != 0.0 ? s : 1.0; }

// The rotation-and-translation entries shared by the three rules; false when the kind is not covered.
bool chain_motion(const ZRV2_derivative_context& member, ZRV2_derivative_context& set, member_shape shape) {
  ZRV2_geometry* const g = member.geometry;
  const double* m = member.derivatives;
  double* s = set.derivatives;
  const V R = set.centre;
  const double rs_m = member.length_scale;
  const double rs_s = scale_or_one(set.length_scale);
  switch (shape) {
    case kShapePoint: {
      V P;
      g->reference_point(P, 1);
      const V grad(m[0], m[1]);
      s[0] = m[0];
      s[1] = m[1];
      // Turning the set about R carries P at right angles to P - R, so the gradient is projected
      // on that direction. Dividing by the set's length scale converts from angle to the stored
      // freedom: a product of 5 with a scale of 10 gives 0.5.
      s[2] = dot(grad, perp(minus(P, R))) / rs_s;
      return true;
    }
    case kShapeLine: {
      V d;
      g->line_direction(d, 1);
      const V Q = member.centre;
      // Slot 0 of a line is its displacement along the normal (-d.y, d.x), so x and y of the set
      // receive that entry's components.
      s[0] = -d.y * m[0];
      s[1] = d.x * m[0];
      // The first term is the lever arm along the line between the line's centre and R. The line's
      // own rotation is subtracted, whereas a frame's is added below, so the signs must be kept
      // apart. With an arm of 3, m[0] = 2, rs_m * m[1] = 1 and rs_s = 1 the result is 5.
      s[2] = (dot(minus(R, Q), d) * m[0] - rs_m * m[1]) / rs_s;
      return true;
    }
    case kShapeFrame:
      s[0] = m[0];
      s[1] = m[1];
      // Only the unit changes, from the member's length scale to the set's: an entry of 4 with
      // scales 2 and 8 becomes 1. No lever arm is added here.
      s[2] = rs_m * m[2] / rs_s;
      return true;
    case kShapeNone:
      break;
  }
  return false;
}

}  // namespace

void ZRV2_derivative_context::chain_to_rigid_set(ZRV2_derivative_context& set) const {
  if (geometry == nullptr) return;
  reset_set(*this, set);
  // The result is ignored on purpose of the reset before it: a kind that is not covered simply
  // leaves the set with zero derivatives.
  chain_motion(*this, set, shape_of(*this));
}

void ZRV2_derivative_context::chain_to_scalable_set(ZRV2_derivative_context& set) const {
  if (geometry == nullptr) return;
  reset_set(*this, set);
  const member_shape shape = shape_of(*this);
  if (!chain_motion(*this, set, shape)) return;
  const double* m = derivatives;
  const V R = set.centre;
  const V grad(m[0], m[1]);
  double s3 = 0.0;
  switch (zrv2_context_geometry_kind(this)) {
    case kGKindPoint:
    case kGKindFixedRadiusCircle:
    case kGKindCircularPattern: {
      V P;
      geometry->reference_point(P, 1);
      // Growth about R moves the point by P - R per unit of scale. A fixed-radius circle belongs
      // here because its radius does not follow the scale; the plain circle below adds a radius
      // term.
      s3 = dot(grad, minus(P, R));
      break;
    }
    case kGKindLine: {
      V d, B;
      geometry->line_direction(d, 1);
      geometry->line_point(B, 1);
      // Uniform scaling keeps the line's direction, so only slot 0 contributes: the cross product
      // is the part of B - R that lies along the line's normal.
      s3 = m[0] * cross(minus(R, B), d);
      break;
    }
    case kGKindCircle: {
      V K;
      geometry->circle_center(K, 1);
      // The centre moves away from R and the radius grows in proportion. With K - R = (3, 0),
      // gradient (2, 0), radius 5 and m[2] = 1 this gives 6 + 5 = 11, before the division by the
      // set's length scale.
      s3 = dot(grad, minus(K, R)) + geometry->circle_radius(1) * m[2];
      break;
    }
    case kGKindEllipse:
    case kGKindOffsetEllipse: {
      V K;
      geometry->ellipse_center(K, 1);
      s3 = dot(grad, minus(K, R)) + geometry->ellipse_major_radius(1) * m[3] + geometry->ellipse_minor_radius(1) * m[4];
      break;
    }
    default:  // curves
      s3 = length_scale * m[3];
      break;
  }
  set.derivatives[3] = s3 / scale_or_one(set.length_scale);
}

// Handles a set that stretches along one direction e only. Kinds outside the covered list leave
// the set merely reset, so even their translation entries are zero.
void ZRV2_derivative_context::chain_to_uni_scalable_set(ZRV2_derivative_context& set) const {
  if (geometry == nullptr) return;
  const int kind = zrv2_context_geometry_kind(this);
  const bool covered = kind == kGKindPoint || kind == kGKindFixedRadiusCircle || kind == kGKindLine ||
                       kind == kGKindParametric || kind == kGKindSpline;
  if (!covered) {
    reset_set(*this, set);
    return;
  }
  reset_set(*this, set);
  chain_motion(*this, set, shape_of(*this));
  const double* m = derivatives;
  const V R = set.centre;
  V e(1.0, 0.0);
  if (set.geometry != nullptr) {
    set.geometry->reference_direction(e, 1);
    // A set without a usable reference direction stretches along x. The formulas below need e to
    // have unit length.
    if (e.normalise() == 0) e = V(1.0, 0.0);
  }
  const double ss_s = scale_or_one(set.second_scale);
  double s3 = 0.0;
  if (kind == kGKindPoint || kind == kGKindFixedRadiusCircle) {
    V P;
    geometry->reference_point(P, 1);
    // Only the component along e stretches. With e = (1, 0) and P - R = (3, 4) the point moves by
    // (3, 0), so a gradient of (2, 5) gives 6.
    s3 = dot(V(m[0], m[1]), scaled(e, dot(minus(P, R), e)));
  } else if (kind == kGKindLine) {
    V d, B;
    geometry->line_direction(d, 1);
    geometry->line_point(B, 1);
    const V Q = centre;
    const double u = std::atan2(e.y, e.x);
    const double v = std::atan2(d.y, d.x);
    // Rate at which the stretch turns the line, from its angle to e. A line at 45 degrees turns by
    // -0.5 per unit of stretch, while one parallel or perpendicular to e does not turn.
    const double w = -0.5 * std::sin(2.0 * (v - u));
    const V k = scaled(e, dot(minus(B, R), e));
    // Displacement across the line, measured at its centre Q: the stretch moves B by k, and the
    // turn w adds its effect over the distance between B and Q.
    const double h = cross(scaled(minus(B, Q), w), perp(d)) - cross(k, d);
    s3 = length_scale * m[1] * w + h * m[0];
  } else {
    s3 = length_scale * m[3];
  }
  // The stretch freedom is stored in units of the second scale, not of the length scale that the
  // rotation entry uses.
  set.derivatives[3] = s3 / ss_s;
}

// ---- objective, analysis set-up and kind helpers ----

void ZRV2_derivative_context::objective_derivatives(ZRV2_derivative_context& other) {
  const ZRV2_geometry* g = geometry != nullptr ? geometry : other.geometry;
  const double lin = zrv2_linear_resolution(g != nullptr ? g->context : nullptr);
  const double ang = zrv2_angular_resolution(g != nullptr ? g->context : nullptr);
  reset(lin, ang);
  other.reset(lin, ang);
  if (geometry == nullptr || other.geometry == nullptr) return;
  V p, q;
  geometry->reference_point(p, 1);
  other.geometry->reference_point(q, 1);
  derivatives[0] = 2.0 * (p.x - q.x);
  derivatives[1] = 2.0 * (p.y - q.y);
  other.derivatives[0] = -derivatives[0];
  other.derivatives[1] = -derivatives[1];
}

void ZRV2_derivative_context::prepare_for_analysis() {
  if (geometry == nullptr) return;
  const int kind = geometry->kind();
  // Sets keep the centre they already have; every other kind takes its reference point.
  if (kind != kGKindScalableSet && kind != kGKindSet) geometry->reference_point(centre, 1);
  if (geometry->solve_state != nullptr) {
    length_scale = geometry->solve_state->angle_scale;
    size_scale = geometry->solve_state->angle_scale * kFullTurn;
  }
  // Maps a full turn of the curve parameter to 1.
  if (kind == kGKindCircle || kind == kGKindEllipse) parameter_scale = 1.0 / kFullTurn;
}

int zrv2_circle_kind(int kind) { return kind == kGKindFixedRadiusCircle ? kGKindCircle : kind; }

bool zrv2_is_parametric_kind(int kind) { return zrv2_kinds::is_free_form_kind(kind); }

// Numbers the freedoms of different kinds in one common range. Positions share 0 and 1, the third
// freedom of points and circles is 2, lines take 3 and 4, and the remaining ellipse freedoms 2 to
// 4 become 5 to 7. Anything outside its kind's range gives -1.
int zrv2_combined_freedom_index(int freedom, const ZRV2_geometry* geometry) {
  if (geometry == nullptr || freedom < 0) return -1;
  switch (geometry->reference_kind()) {
    case kGKindPoint:  // points, circles
      return freedom <= 2 ? freedom : -1;
    case kGKindLine:
      return freedom <= 1 ? freedom + 3 : -1;
    case kGKindEllipse:  // ellipses and curves
      if (freedom <= 1) return freedom;
      return freedom <= 4 ? freedom + 3 : -1;
    default:
      return -1;
  }
}

double zrv2_parameter_span(const ZRV2_derivative_context* context) {
  const int kind = zrv2_context_geometry_kind(context);
  if (kind == kGKindEllipse || kind == kGKindOffsetEllipse) return kFullTurn;
  if (!zrv2_is_parametric_kind(kind)) return 1.0;
  double maximum = 0.0, minimum = 0.0;
  // The upper limit comes first in this call. A curve that reports no limits is measured by its
  // period instead.
  if (context->geometry->limits(maximum, minimum)) return maximum - minimum;
  return context->geometry->period();
}

double zrv2_reference_distance_squared(ZRV2_geometry* geometry, ZRV2_geometry* other) {
  if (geometry == nullptr || other == nullptr) return 0.0;
  V p, q;
  geometry->reference_point(p, 1);
  other->reference_point(q, 1);
  return (p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y);
}

// ---- geometry motion between solve phases ----

namespace {
constexpr int kPhaseFirst = 1;
constexpr int kPhaseSecond = 2;
constexpr int kPhaseSix = 6;

double relative_tolerance_of(const ZRV2_geometry* g) {
  return zrv2_relative_tolerance(g != nullptr ? g->context : nullptr);
}
double angular_resolution_of(const ZRV2_geometry* g) {
  return zrv2_angular_resolution(g != nullptr ? g->context : nullptr);
}
}  // namespace

ZRV2_vector_2d zrv2_reference_point_in_phase_6(ZRV2_geometry* geometry) {
  V out(0.0, 0.0);
  if (geometry == nullptr) return out;
  switch (geometry->kind()) {
    case kGKindPoint:
    case kGKindLine:
    case kGKindCircle:
    case kGKindEllipse:
    case kGKindFixedRadiusCircle:
      break;
    default:
      return out;
  }
  if (geometry->solve_state == nullptr) return geometry->reference_point(out, 1);
  ZRV2_scoped_phase phase(kPhaseSix, geometry->solve_state, 1);
  return geometry->reference_point(out, 1);
}

// Motion that carries the placement of phase 1 into that of phase 2, built as the second transform
// after the inverse of the first. If the phases place the geometry at shifts (1, 0) and (3, 0),
// the motion is a shift by (2, 0). Without a solve state the default transform is returned.
ZRV2_transform_2d& zrv2_geometry_motion(ZRV2_geometry* geometry, ZRV2_transform_2d& out) {
  out = ZRV2_transform_2d();
  if (geometry == nullptr || geometry->solve_state == nullptr) return out;
  ZRV2_transform_2d first, second;
  {
    ZRV2_scoped_phase phase(kPhaseFirst, geometry->solve_state, 1);
    geometry->current_transform(first);
  }
  {
    ZRV2_scoped_phase phase(kPhaseSecond, geometry->solve_state, 1);
    geometry->current_transform(second);
  }
  ZRV2_transform_2d back;
  back.set_inverse_of(first, relative_tolerance_of(geometry));
  return ZRV2_transform_2d::compose(second, out, back, angular_resolution_of(geometry),
                                    relative_tolerance_of(geometry));
}

// Returns the displacement of the point, not its new position. For a line, sliding along itself
// changes nothing, so only the normal part is kept: a displacement of (3, 4) on a line along x
// gives (0, 4).
ZRV2_vector_2d zrv2_moved_point(ZRV2_geometry* geometry, const ZRV2_vector_2d& point) {
  if (geometry == nullptr) return V(0.0, 0.0);
  ZRV2_transform_2d motion;
  zrv2_geometry_motion(geometry, motion);
  V moved = point;
  motion.apply_to_point(moved, relative_tolerance_of(geometry));
  V d = minus(moved, point);
  if (geometry->kind() != kGKindLine) return d;
  V direction(1.0, 0.0);
  if (geometry->solve_state != nullptr) {
    ZRV2_scoped_phase phase(kPhaseSix, geometry->solve_state, 1);
    geometry->line_direction(direction, 1);
  } else {
    geometry->line_direction(direction, 1);
  }
  if (direction.normalise() == 0) return V(0.0, 0.0);
  const V normal(-direction.y, direction.x);
  return scaled(normal, dot(d, normal));
}

// Derivative of an offset curve's point by the offset distance, at a fixed parameter: the unit
// normal of the base curve. Returns 0 when the curve is not an offset, has no base, or has a
// vanishing tangent there; in the last case the index has already been written.
int ZRV2_derivative_context::offset_parameter_derivative(double parameter, int& index, ZRV2_vector_2d& out) const {
  ZRV2_geometry* g = geometry;
  if (g == nullptr) return 0;
  const ZRV2_transform_2d* copy = nullptr;
  // Follows copies back to the original curve, keeping the first transform found. The bound of 16
  // steps ends the walk even if the links form a cycle.
  for (int depth = 0; depth < 16; ++depth) {
    ZRV2_geometry* original = g->original_curve();
    if (original == nullptr || original == g) break;
    if (copy == nullptr) copy = g->copy_transform();
    g = original;
  }
  const int kind = g->kind();
  if (kind != kGKindOffsetParametric && kind != kGKindOffsetEllipse) return 0;
  ZRV2_geometry* base = g->base_curve();
  if (base == nullptr) return 0;
  // The distance's slot of the base's kind, as the offset row's (the base is the chain's root).
  index = zrv2_offset_distance_slot(base->kind());
  V t;
  base->evaluate(parameter, nullptr, &t, nullptr, 1, 2);
  // A tangent is a direction, so only the rotation terms of the copy's transform apply and its
  // translation is left out.
  if (copy != nullptr) t = V(copy->c * t.x + copy->s * t.y, copy->c * t.y - copy->s * t.x);
  const double eps = zrv2_relative_tolerance(g->context);
  const double l = std::sqrt(t.x * t.x + t.y * t.y);
  if (l < eps) return 0;
  out = perp(scaled(t, 1.0 / l));
  return 1;
}

int ZRV2_derivative_context::ellipse_radius_derivatives(double parameter, ZRV2_vector_2d& point_major,
                                                        ZRV2_vector_2d& point_minor, ZRV2_vector_2d& tangent_major,
                                                        ZRV2_vector_2d& tangent_minor) const {
  return zrv2_ellipse_point_radius_derivatives(geometry, parameter, point_major, point_minor, &tangent_major,
                                               &tangent_minor);
}
