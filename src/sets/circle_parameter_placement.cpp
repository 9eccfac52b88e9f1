// Circle by a contact point at a fixed parameter and one more constraint.

#include "sets/circle_parameter_placement.h"

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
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

}  // namespace

int zrv2_place_circle_parameter_value(ZRV2_resolve_record& held, ZRV2_resolve_record& other, int other_on_centre,
                                      ZRV2_transform_2d& out) {
  ZRV2_geometry* const circle = held.geometry_a;
  ZRV2_geometry* const b1 = held.geometry_b;
  ZRV2_geometry* const b2 = other.geometry_b;
  if (circle == nullptr || b1 == nullptr || b2 == nullptr || held.data == nullptr) return 0;
  if (!zrv2_is_circle_kind(circle->kind()) || b1->reference_kind() != 0) return 0;
  const int kind2 = b2->reference_kind();
  if (kind2 != 0 && kind2 != 1) return 0;
  if (!std::isfinite(held.value) || !std::isfinite(other.value)) return 0;
  const auto tol = tolerances_of(circle);

  // The contact direction u from the centre: where the help point at the held parameter sits.
  double t = 0.0;
  if (held.data->has_help_point_on(circle) == 0 || zrv2_checked_help_parameter(t, circle, held.data, b1) == 0) return 0;
  const V c0 = reference_point_of(circle);
  const double r0 = circle->circle_radius(1);
  V contact;
  zrv2_dimension_point_position(contact, circle, held.data);
  const V radial = difference(contact, c0);
  const double length = V::length(radial);
  if (!(length > tol.linear)) return 0;
  const V u(radial.x / length, radial.y / length);

  // The partner of the held constraint lies on the contact ray: centre = q1 - s u, s >= 0 the
  // distance from the centre to the partner, and the radius follows s by the rim rule.
  const V q1 = reference_point_of(b1);
  const radius_rule first = rim_rule(held, partner_size(b1));

  // The second constraint as an equation in s: the distance d from the centre to b2 (its centre, or its
  // line) must be what it asks for: d = g s + h.
  double g = 0.0;
  double h = 0.0;
  if (other_on_centre != 0) {
    h = std::fabs(other.value);
  } else {
    const radius_rule second = rim_rule(other, partner_size(b2));
    if (std::fabs(second.slope) <= tol.relative) return 0;
    // first.slope s + first.offset = second.slope d + second.offset.
    g = first.slope / second.slope;
    h = (first.offset - second.offset) / second.slope;
  }
  double candidates[4];
  int count = 0;
  if (kind2 == 0) {
    // |q1 - s u - q2|^2 = (g s + h)^2.
    const V a = difference(q1, reference_point_of(b2));
    double found[2];
    const int n = roots(1.0 - g * g, -2.0 * (V::dot(a, u) + g * h), V::dot(a, a) - h * h, tol.relative, found);
    for (int i = 0; i < n; ++i) candidates[count++] = found[i];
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

  // The valid place nearest the current centre.
  bool found = false;
  V best_centre;
  double best_radius = 0.0;
  double best_move = 0.0;
  for (int i = 0; i < count; ++i) {
    const double s = candidates[i];
    if (!std::isfinite(s) || s < -tol.linear) continue;
    const double radius = first.slope * s + first.offset;
    if (!std::isfinite(radius) || !zrv2_is_positive_size(circle, radius)) continue;
    if (g * s + h < -tol.linear) continue;
    const V centre(q1.x - s * u.x, q1.y - s * u.y);
    const double move = V::length(difference(centre, c0));
    if (found && move >= best_move) continue;
    found = true;
    best_centre = centre;
    best_radius = radius;
    best_move = move;
  }
  if (!found) return 0;
  out.translate(difference(best_centre, c0));
  out.add_radius_change(best_radius - r0, tol.relative);
  return 2;
}
