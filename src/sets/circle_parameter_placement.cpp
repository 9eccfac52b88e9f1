// Circle by a contact point at a fixed parameter and one more constraint.

#include "sets/circle_parameter_placement.h"

#include <algorithm>
#include <cmath>

#include "foundation/newton/bound.h"
#include "foundation/newton/bound_status.h"
#include "foundation/newton/curve_ends.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/queries/curve_help_parameters.h"
#include "geometry/queries/help_point_placement.h"
#include "geometry/queries/measure.h"
#include "resolve/resolve_record.h"
#include "resolve/resolve_record_tolerances.h"
#include "resolve/size_tests.h"

using zrv2_resolve::difference;
using zrv2_resolve::line_direction_of;
using zrv2_resolve::line_point_of;
using zrv2_resolve::normal_of;
using zrv2_resolve::reference_point_of;
using zrv2_resolve::tolerances_of;

namespace {

using V = ZRV2_vector_2d;

// The radius a rim relation asks for when the circle's centre lies `measured` from the partner's
// centre (or foot): affine in `measured`, written slope * measured + offset.
struct radius_rule {
  double slope = 0.0;
  double offset = 0.0;
};

radius_rule rim_rule(const ZRV2_resolve_record& r, double partner_size) {
  const int flags = static_cast<int>(r.help_point_flags);
  radius_rule rule;
  rule.offset = zrv2_signed_residual(0.0, partner_size, r.value, flags, r.a_first);
  rule.slope = zrv2_signed_residual(1.0, partner_size, r.value, flags, r.a_first) - rule.offset;
  return rule;
}

double partner_size(ZRV2_geometry* b) { return zrv2_is_circle_kind(b->kind()) ? b->circle_radius(1) : 0.0; }

// Real roots of a x^2 + b x + c = 0 (a linear equation when a vanishes); answers their count.
int roots(double a, double b, double c, double tiny, double out[2]) {
  if (std::fabs(a) <= tiny) {
    if (std::fabs(b) <= tiny) return 0;
    out[0] = -c / b;
    return 1;
  }
  const double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return 0;
  const double s = std::sqrt(disc);
  out[0] = (-b - s) / (2.0 * a);
  out[1] = (-b + s) / (2.0 * a);
  return 2;
}

// The nearest valid place whose centre lies on the ray q1 - s u (s >= 0, u a unit vector) with the
// radius first.slope s + first.offset, the second constraint giving the centre's distance d from its
// partner as g s + h. Kept in `best` when it moves the centre less than the place already there.
struct place_found {
  bool found = false;
  V centre;
  double radius = 0.0;
  double move = 0.0;
};

void nearest_on_ray(ZRV2_geometry* circle, const V& q1, const V& u, const radius_rule& first, ZRV2_geometry* b2,
                    double g, double h, const zrv2_resolve::tolerances& tol, const V& c0, place_found& best) {
  double candidates[2];
  int count = 0;
  if (b2->reference_kind() == 0) {
    // |q1 - s u - q2|^2 = (g s + h)^2.
    const V a = difference(q1, reference_point_of(b2));
    count = roots(1.0 - g * g, -2.0 * (V::dot(a, u) + g * h), V::dot(a, a) - h * h, tol.relative, candidates);
  } else {
    // n.(q1 - s u - p) = +-(g s + h), the line through p with unit normal n.
    const V n = normal_of(line_direction_of(b2));
    const double along = V::dot(n, difference(q1, line_point_of(b2)));
    const double across = V::dot(n, u);
    for (const double side : {1.0, -1.0}) {
      const double den = across + side * g;
      if (std::fabs(den) <= tol.angular) continue;
      candidates[count++] = (along - side * h) / den;
    }
  }
  for (int i = 0; i < count; ++i) {
    const double s = candidates[i];
    if (!std::isfinite(s) || s < -tol.linear) continue;
    const double radius = first.slope * s + first.offset;
    if (!std::isfinite(radius) || !zrv2_is_positive_size(circle, radius)) continue;
    if (g * s + h < -tol.linear) continue;
    const V centre(q1.x - s * u.x, q1.y - s * u.y);
    const double move = V::length(difference(centre, c0));
    if (best.found && move >= best.move) continue;
    best = {true, centre, radius, move};
  }
}

// The second constraint as the centre's distance from its partner, d = g s + h, where the first one
// ties the radius to s by `first`: a centre relation gives |value|; a rim relation equates the two
// radius rules. 0 when the rim relation does not depend on the distance.
int second_distance_rule(const ZRV2_resolve_record& other, int other_on_centre, const radius_rule& first,
                         const zrv2_resolve::tolerances& tol, double& g, double& h) {
  g = 0.0;
  h = 0.0;
  if (other_on_centre != 0) {
    h = std::fabs(other.value);
    return 1;
  }
  const radius_rule second = rim_rule(other, partner_size(other.geometry_b));
  if (std::fabs(second.slope) <= tol.relative) return 0;
  // first.slope s + first.offset = second.slope d + second.offset.
  g = first.slope / second.slope;
  h = (first.offset - second.offset) / second.slope;
  return 1;
}

// The circle's contact with a curve sits at a corner E of the curve, where no single normal holds its
// centre: the radius stays r, the first constraint keeps the centre at the distance s0 from E that it
// asks for at that radius, and the second keeps it at d0 from its partner. Of the crossings whose
// centre has its foot at the corner (past the end of the piece below and before the start of the piece
// above), the one nearest the current centre.
int place_at_corner(ZRV2_geometry* curve, ZRV2_discontinuity* corner, const V& end, double s0, ZRV2_geometry* b2,
                    double d0, const zrv2_resolve::tolerances& tol, const V& c0, V& placed) {
  if (!(s0 > -tol.linear) || !(d0 > -tol.linear)) return 0;
  V candidates[4];
  int count = 0;
  if (b2->reference_kind() == 0) {
    const V q2 = reference_point_of(b2);
    const V ab = difference(q2, end);
    const double apart = V::length(ab);
    if (!(apart > tol.linear)) return 0;
    // Along ab from E: x = (apart^2 + s0^2 - d0^2) / (2 apart), across: y^2 = s0^2 - x^2.
    const double x = (apart * apart + s0 * s0 - d0 * d0) / (2.0 * apart);
    double y2 = s0 * s0 - x * x;
    if (y2 < -tol.linear * tol.linear) return 0;
    const double y = std::sqrt(std::max(0.0, y2));
    const V e(ab.x / apart, ab.y / apart);
    const V n = normal_of(e);
    for (const double side : {1.0, -1.0})
      candidates[count++] = V(end.x + x * e.x + side * y * n.x, end.y + x * e.y + side * y * n.y);
  } else {
    const V n = normal_of(line_direction_of(b2));
    const V p = line_point_of(b2);
    const double offset = V::dot(n, difference(end, p));
    const V foot(end.x - offset * n.x, end.y - offset * n.y);
    const V w = line_direction_of(b2);
    // n.(X - p) = +-d0 with |X - E| = s0.
    for (const double side : {1.0, -1.0}) {
      const double across = side * d0 - offset;
      const double along2 = s0 * s0 - across * across;
      if (along2 < -tol.linear * tol.linear) continue;
      const double along = std::sqrt(std::max(0.0, along2));
      for (const double dir : {1.0, -1.0})
        candidates[count++] =
            V(foot.x + side * d0 * n.x + dir * along * w.x, foot.y + side * d0 * n.y + dir * along * w.y);
    }
  }
  ZRV2_curve_ends ends(corner, curve);
  bool found = false;
  double best = 0.0;
  for (int i = 0; i < count; ++i) {
    int outside = 0;
    if (ends.point_projects_inside(candidates[i], -1, &outside) == 0) continue;
    const double move = V::length(difference(candidates[i], c0));
    if (found && move >= best) continue;
    found = true;
    best = move;
    placed = candidates[i];
  }
  return found ? 1 : 0;
}

}  // namespace

int zrv2_place_circle_parameter_value(ZRV2_resolve_record& held, ZRV2_resolve_record& other, int other_on_centre,
                                      ZRV2_transform_2d& out) {
  ZRV2_geometry* const circle = held.geometry_a;
  ZRV2_geometry* const b1 = held.geometry_b;
  ZRV2_geometry* const b2 = other.geometry_b;
  if (circle == nullptr || b1 == nullptr || b2 == nullptr || held.data == nullptr) return 0;
  if (!zrv2_is_circle_kind(circle->kind())) return 0;
  const int kind1 = b1->reference_kind();
  if (kind1 != 0 && kind1 != 3) return 0;
  const int kind2 = b2->reference_kind();
  if (kind2 != 0 && kind2 != 1) return 0;
  if (!std::isfinite(held.value) || !std::isfinite(other.value)) return 0;
  const auto tol = tolerances_of(circle);
  const V c0 = reference_point_of(circle);
  const double r0 = circle->circle_radius(1);
  // The first constraint, measured from its contact point q1 (the partner, or the curve's point at the
  // help parameter): the radius follows the centre's distance s from q1 by the rim rule.
  const radius_rule first = rim_rule(held, kind1 == 0 ? partner_size(b1) : 0.0);
  double g = 0.0;
  double h = 0.0;
  if (second_distance_rule(other, other_on_centre, first, tol, g, h) == 0) return 0;
  place_found best;
  double t = 0.0;
  if (kind1 == 0) {
    // The contact direction u from the centre: where the help point at the held parameter sits on the
    // circle. The partner lies on the contact ray: centre = q1 - s u.
    if (held.data->has_help_point_on(circle) == 0 || zrv2_checked_help_parameter(t, circle, held.data, b1) == 0)
      return 0;
    V contact;
    zrv2_dimension_point_position(contact, circle, held.data);
    const V radial = difference(contact, c0);
    const double length = V::length(radial);
    if (!(length > tol.linear)) return 0;
    nearest_on_ray(circle, reference_point_of(b1), V(radial.x / length, radial.y / length), first, b2, g, h, tol, c0,
                   best);
  } else {
    // The help point holds the contact on the curve: the circle meets the curve there, its centre on
    // the curve's normal at that point, on either side of the curve.
    if (held.data->has_help_point_on(b1) == 0) return 0;
    ZRV2_bound_status status(held.data, 1, b1, circle);
    if (zrv2_checked_help_parameter(t, b1, held.data, circle, &status) == 0 || !std::isfinite(t)) return 0;
    V at, d1, tangent;
    zrv2_evaluate_derivative_frame(b1, t, &at, &d1, nullptr, &tangent, nullptr, nullptr, 1);
    if (!std::isfinite(at.x) || !std::isfinite(at.y)) return 0;
    if (ZRV2_discontinuity* const corner = status.bound_for(b1)) {
      // At a corner the radius stays; the centre's distances from the corner and from the second
      // partner follow from it.
      if (std::fabs(first.slope) <= tol.relative) return 0;
      const double s0 = (r0 - first.offset) / first.slope;
      double d0 = h;
      if (other_on_centre == 0) {
        // g != 0 here: second_distance_rule refused a rim rule that does not depend on the distance.
        const radius_rule second = rim_rule(other, partner_size(b2));
        d0 = (r0 - second.offset) / second.slope;
      }
      V end;
      ZRV2_curve_ends(corner, b1).end_points(&end, nullptr);
      V placed;
      if (place_at_corner(b1, corner, end, s0, b2, d0, tol, c0, placed) == 0) return 0;
      out.translate(difference(placed, c0));
      return 2;
    }
    const double speed = V::length(d1);
    if (!(speed > tol.relative) || !std::isfinite(tangent.x) || !std::isfinite(tangent.y)) return 0;
    const V n = normal_of(tangent);
    nearest_on_ray(circle, at, n, first, b2, g, h, tol, c0, best);
    nearest_on_ray(circle, at, V(-n.x, -n.y), first, b2, g, h, tol, c0, best);
  }
  if (!best.found) return 0;
  out.translate(difference(best.centre, c0));
  out.add_radius_change(best.radius - r0, tol.relative);
  return 2;
}
