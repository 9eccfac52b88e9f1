/*
 * Builds and applies a planar map that keeps one axis direction, turns the other to a wanted angle
 * and stretches along both, so that up to two dimensions take their required values.
 * ZRV2_affine_frame::compute picks two axes from the slots, fixes the target cosine and sine, and
 * hands the metric slots to the solver for the code. The solvers turn each dimension into an
 * equation in scale_1 and scale_2 and leave the algebra to the free functions at the end. apply
 * reads the axes, angle and scales that compute stored, so it needs a compute that returned 1. A
 * smaller transform scales about a point.
 */
#include "resolve/affine_frame.h"

#include <cmath>

#include "foundation/values/numeric_constants.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_numeric::kTwoPi;

using zrv2_vec::perp;

// A null geometry leaves the default-constructed vector, so the callers need no null test of their
// own.
V reference_point_of(ZRV2_geometry* g) {
  V p;
  if (g != nullptr) g->reference_point(p, 1);
  return p;
}

V unit_line_direction(ZRV2_geometry* g) {
  V d;
  if (g != nullptr) g->line_direction(d, 1);
  V u;
  return V::unit(u, d);
}

using zrv2_kinds::is_line;

// The line of a metric slot: end A when it is a LINE, else end B.
ZRV2_geometry* line_of(const ZRV2_affine_slot& slot) { return is_line(slot.end_a) ? slot.end_a : slot.end_b; }
// The other end of a slot whose line is line_of(slot).
ZRV2_geometry* point_end_of(const ZRV2_affine_slot& slot) {
  // Compares against line_of rather than testing the kinds again, so the two helpers always name
  // opposite ends, even when both ends are lines: then end A is the line and end B the other end.
  return line_of(slot) == slot.end_a ? slot.end_b : slot.end_a;
}

V unit_difference(const ZRV2_affine_slot& slot) {
  V d;
  V::difference(reference_point_of(slot.end_a), d, reference_point_of(slot.end_b));
  V u;
  return V::unit(u, d);
}

// The codes are bit fields: the low two bits give the kind of metric 1, the next two that of
// metric 2 (0 for two points, 1 or 2 for a distance with a line), and 16 adds the angle slot. So 9
// is 1 + 2*4, and 25 is the same pair with an angle. A field value of 3 is not listed below 48; 48
// (angle alone) and 64 (two angles) stand outside the scheme.
bool is_listed_code(int code) {
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 5:
    case 6:
    case 8:
    case 9:
    case 10:
    case 16:
    case 17:
    case 18:
    case 20:
    case 21:
    case 22:
    case 24:
    case 25:
    case 26:
    case 48:
    case 64:
      return true;
    default:
      return false;
  }
}

bool right_half_space(const ZRV2_affine_slot& slot) {
  return slot.data != nullptr && slot.data->alignment_attribute(2) == ZRV_HALF_SPACE_RIGHT;
}

// Picks from the one or two roots of zrv2_solve_quadratic the larger, or the smaller when there are
// two and the larger is not positive.
double larger_or_positive(int n, double high, double low) { return (n == 2 && high <= 0.0) ? low : high; }

}  // namespace

// Returns 1 when the scales are found, 0 or -1 when they are not. The axes, cosine, sine and even
// a scale may already be overwritten on a failure, so the members count only after a 1.
int ZRV2_affine_frame::compute(const ZRV2_affine_slot& metric_1, const ZRV2_affine_slot& metric_2,
                               const ZRV2_affine_slot& angle, int code, int variant, int, double linear_resolution,
                               double angular_resolution, double relative_tolerance) {
  if (code > 64 || !is_listed_code(code)) return -1;
  const int kind_1 = code & 3;
  const int kind_2 = (code >> 2) & 3;
  if (code == 0) {
    axis_1 = unit_difference(metric_1);
    axis_2 = unit_difference(metric_2);
  } else if (code < 16 && kind_2 == 0) {  // 1, 2
    // Only metric 1 has a line here. Taking it as axis_1 makes the line distance depend on scale_2
    // alone, which the point-and-line solver relies on; the perpendicular serves as the second
    // axis.
    axis_1 = unit_line_direction(line_of(metric_1));
    axis_2 = perp(axis_1);
  } else if (code < 16 && kind_1 == 0) {  // 4, 8
    axis_2 = unit_line_direction(line_of(metric_2));
    axis_1 = perp(axis_2);
  } else if (code < 16) {  // 5, 6, 9, 10
    axis_1 = unit_line_direction(line_of(metric_1));
    axis_2 = unit_line_direction(line_of(metric_2));
  } else {
    axis_1 = unit_line_direction(angle.end_a);
    axis_2 = unit_line_direction(angle.end_b);
  }
  // Without an angle slot the present angle between the axes is the target, so the map only
  // stretches. With one, the target comes from the required value while the axes keep the present
  // directions, and the map turns axis_2 as well.
  if (code < 16) {
    cosine = V::dot(axis_1, axis_2);
    sine = V::cross(axis_1, axis_2);
  } else {
    cosine = std::cos(angle.value);
    sine = std::sin(angle.value);
  }
  identity = 0;
  // The axes are unit vectors, so this cross product is the sine of the angle between them. The
  // solvers and apply divide by it, and nearly parallel axes cannot span the plane.
  if (std::fabs(V::cross(axis_1, axis_2)) < angular_resolution) return -1;

  // Two-point distances start with flag 0, since only a distance with a line has a side; theirs
  // can still be set by a negative value below.
  int flag_1 = (metric_1.data != nullptr && kind_1 != 0 && right_half_space(metric_1)) ? 1 : 0;
  int flag_2 = (metric_2.data != nullptr && kind_2 != 0 && right_half_space(metric_2)) ? 1 : 0;
  ZRV2_affine_slot m1 = metric_1;
  ZRV2_affine_slot m2 = metric_2;
  // A negative distance means the other side: -5 with flag 0 becomes 5 with flag 1, so the solvers
  // see positive values. Codes 48 and 64 skip this, as their slots hold no distance to normalise;
  // for 64 metric 1 carries an angle.
  if (code < 48) {
    if (m1.value < -linear_resolution) {
      m1.value = -m1.value;
      flag_1 ^= 1;
    }
    if (m2.value < -linear_resolution) {
      m2.value = -m2.value;
      flag_2 ^= 1;
    }
    // The solvers divide by the distance value, so one within the resolution of zero is refused
    // here.
    if (m1.value < linear_resolution || m2.value < linear_resolution) return 0;
  }

  int result = 1;
  switch (code) {
    case 0:
    case 16:
      result =
          solve_two_point_distances(m1, m2, flag_1, flag_2, code == 16 ? 1 : 0, linear_resolution, angular_resolution);
      break;
    case 4:
    case 8:
    case 20:
    case 24:
      result = solve_point_and_line_distances(m1, m2, flag_1, flag_2, variant, linear_resolution, angular_resolution);
      break;
    case 1:
    case 2:
    case 17:
    case 18:
      // Slots and flags are swapped together because the solver expects the two-point distance
      // first. The scales need no swapping back: they belong to the axes, not to the slots.
      result = solve_point_and_line_distances(m2, m1, flag_2, flag_1, variant, linear_resolution, angular_resolution);
      break;
    case 48:
      scale_1 = 1.0;
      scale_2 = 1.0;
      break;
    case 64:
      result = solve_two_angles(m1, linear_resolution, angular_resolution);
      break;
    default:  // 5, 6, 9, 10, 21, 22, 25, 26
      result = order_line_distances(m1, m2, flag_1, flag_2, linear_resolution, angular_resolution);
      break;
  }
  if (result < 1) return result;
  // With a required angle, scales of opposite sign would reverse just one axis and so change the
  // angle between the directed axes. Scales 2 and -1 are refused, -2 and -1 pass.
  if (code >= 16 && scale_1 * scale_2 < 0.0) return 0;
  // The map is the identity only if the target angle equals the present one and both scales are 1.
  // compute still returns 1 then; identity lets the caller tell the two cases apart.
  if (std::fabs(V::dot(axis_1, axis_2) - cosine) < relative_tolerance &&
      std::fabs(V::cross(axis_1, axis_2) - sine) < relative_tolerance &&
      std::fabs(scale_1 - 1.0) < relative_tolerance && std::fabs(scale_2 - 1.0) < relative_tolerance) {
    identity = 1;
  }
  return 1;
}

// Splits v along the two axes by cross products, v = (cross(v, axis_2) * axis_1 - cross(v, axis_1)
// * axis_2) / e, scales each part and puts it together again with image_2 in place of axis_2. The
// map is linear and leaves the origin where it is. Both coordinates are worked out before the
// assignment, so out may be v itself.
ZRV2_vector_2d& ZRV2_affine_frame::apply(ZRV2_vector_2d& out, const ZRV2_vector_2d& v) const {
  const double e = V::cross(axis_1, axis_2);
  const double along_1 = scale_1 * V::cross(v, axis_2);
  const double along_2 = scale_2 * V::cross(v, axis_1);
  const V p = perp(axis_1);
  const V image_2(cosine * axis_1.x - sine * p.x, cosine * axis_1.y - sine * p.y);
  out.assign((along_1 * axis_1.x - along_2 * image_2.x) / e, (along_1 * axis_1.y - along_2 * image_2.y) / e);
  return out;
}

int ZRV2_affine_frame::solve_two_point_distances(const ZRV2_affine_slot& m1, const ZRV2_affine_slot& m2, int flag_1,
                                                 int flag_2, int with_angle, double linear_resolution,
                                                 double angular_resolution) {
  // One flag set and the other not would need scales of opposite sign, which compute refuses when
  // an angle is required.
  if (with_angle != 0 && flag_1 != flag_2) return 0;
  const double e = V::cross(axis_1, axis_2);
  double coefficients[2][3];
  double scales[2];
  const ZRV2_affine_slot* slots[2] = {&m1, &m2};
  for (int i = 0; i < 2; ++i) {
    V w;
    V::difference(reference_point_of(slots[i]->end_a), w, reference_point_of(slots[i]->end_b));
    // The squared length of the mapped w must equal value squared. Dividing by m gives a*s1^2 +
    // b*s2^2 + c*s1*s2 = 1. With perpendicular axes along x and y, w = (3, 4) and value 10, m is
    // 100 and the form is 0.09*s1^2 + 0.16*s2^2 = 1, which s1 = s2 = 2 satisfies.
    const double m = slots[i]->value * slots[i]->value * e * e;
    const double w2 = V::cross(w, axis_2);
    const double w1 = V::cross(w, axis_1);
    coefficients[i][0] = w2 * w2 / m;
    coefficients[i][1] = w1 * w1 / m;
    coefficients[i][2] = -2.0 * cosine * w2 * w1 / m;
    // Kept so that the solver can multiply the division by m back out before it tests a
    // coefficient for zero.
    scales[i] = m;
  }
  const int result = zrv2_solve_two_forms(coefficients[0][0], coefficients[0][1], coefficients[0][2],
                                          coefficients[1][0], coefficients[1][1], coefficients[1][2], scale_1, scale_2,
                                          scales[0], scales[1], linear_resolution, angular_resolution);
  if (result < 1) return result;
  // The forms are unchanged when both scales change sign, so the flags are applied after solving.
  // With an angle both scales are negated together, which keeps their product positive for the
  // test in compute.
  if (with_angle != 0) {
    if (flag_1 != 0) {
      scale_1 = -scale_1;
      scale_2 = -scale_2;
    }
  } else {
    if (flag_1 != 0) scale_1 = -scale_1;
    if (flag_2 != 0) scale_2 = -scale_2;
  }
  return result;
}

int ZRV2_affine_frame::solve_point_and_line_distances(const ZRV2_affine_slot& point_distance,
                                                      const ZRV2_affine_slot& line_distance, int point_flag,
                                                      int line_flag, int variant, double linear_resolution,
                                                      double angular_resolution) {
  // Variant 1 is for a point pair that runs along the line of the other slot; any other value
  // takes the general line offset.
  if (variant == 1) {
    return solve_collinear_point_distances(point_distance, line_distance, point_flag, line_flag, linear_resolution,
                                           angular_resolution);
  }
  return solve_point_distance_and_line_offset(point_distance, line_distance, point_flag, line_flag, linear_resolution,
                                              angular_resolution);
}

int ZRV2_affine_frame::solve_point_distance_and_line_offset(const ZRV2_affine_slot& point_distance,
                                                            const ZRV2_affine_slot& line_distance, int point_flag,
                                                            int line_flag, double linear_resolution,
                                                            double angular_resolution) {
  V w_pp;
  V::difference(reference_point_of(point_distance.end_a), w_pp, reference_point_of(point_distance.end_b));
  ZRV2_geometry* const line = line_of(line_distance);
  V w_pl;
  V::difference(reference_point_of(point_end_of(line_distance)), w_pl, reference_point_of(line));
  const V d_l = unit_line_direction(line);
  const double e = V::cross(axis_1, axis_2);
  // The required offset, signed by the side and multiplied by e. It is also passed on as the scale
  // that undoes the division in p and q for their zero tests.
  double u = e * line_distance.value;
  if (line_flag != 0) u = -u;
  double p = 0.0;
  double q = 0.0;
  // Stretching along a line does not change distances from it, so a line along axis_1 ties down
  // scale_2 only, as q * scale_2 = 1, and one along axis_2 ties down scale_1 through p. The dot
  // product, near 1 or -1, allows for a line that runs against its axis. If the line follows
  // neither axis, p and q stay 0 and the solver answers -1.
  if (std::fabs(V::cross(d_l, axis_1)) < linear_resolution) {
    q = V::dot(d_l, axis_1) * V::cross(w_pl, axis_1) * sine / u;
  } else if (std::fabs(V::cross(d_l, axis_2)) < linear_resolution) {
    p = V::dot(d_l, axis_2) * V::cross(w_pl, axis_2) * sine / u;
  }
  const double m = point_distance.value * point_distance.value * e * e;
  const double w2 = V::cross(w_pp, axis_2);
  const double w1 = V::cross(w_pp, axis_1);
  double k = -2.0 * cosine * w2 * w1 / m;
  // The squared terms cannot carry a sign, so the flag acts on the mixed term alone.
  if (point_flag != 0) k = -k;
  return zrv2_solve_form_and_line(p, q, w2 * w2 / m, w1 * w1 / m, k, scale_1, scale_2, u, linear_resolution,
                                  angular_resolution);
}

int ZRV2_affine_frame::solve_collinear_point_distances(const ZRV2_affine_slot& point_distance,
                                                       const ZRV2_affine_slot& line_distance, int point_flag,
                                                       int line_flag, double linear_resolution,
                                                       double angular_resolution) {
  V w_pp;
  V::difference(reference_point_of(point_distance.end_a), w_pp, reference_point_of(point_distance.end_b));
  ZRV2_geometry* const line = line_of(line_distance);
  V w_pl;
  V::difference(reference_point_of(point_end_of(line_distance)), w_pl, reference_point_of(line));
  const V d_l = unit_line_direction(line);
  const double e = V::cross(axis_1, axis_2);
  const double m = point_distance.value * point_distance.value * e * e;
  const double w2 = V::cross(w_pp, axis_2);
  const double w1 = V::cross(w_pp, axis_1);
  // As the point pair runs along the line, its length times the offset is the area of a
  // parallelogram, and the map multiplies areas by a factor proportional to scale_1 * scale_2. The
  // second condition is therefore c2 * scale_1 * scale_2 = 1. Distances 5 and 2 ask for an area of
  // 10, times e squared here. Each of the three tests below reverses the sign, so two of them
  // cancel.
  double big_e = e * e * point_distance.value * line_distance.value;
  if (line_flag != 0) big_e = -big_e;
  if (V::dot(d_l, w_pp) < 0.0) big_e = -big_e;
  if (point_flag != 0) big_e = -big_e;
  const double c2 = (V::cross(w_pl, axis_1) * w2 - V::cross(w_pl, axis_2) * w1) * sine / big_e;
  return zrv2_solve_two_forms(w2 * w2 / m, w1 * w1 / m, -2.0 * cosine * w2 * w1 / m, 0.0, 0.0, c2, scale_1, scale_2, m,
                              big_e, linear_resolution, angular_resolution);
}

// Pairs each line distance with the axis its line follows, because solve_two_line_distances wants
// the line along axis_1 first. With an angle slot the axes come from that slot, so metric 1's line
// may follow either axis; if it follows neither, the answer is -1.
int ZRV2_affine_frame::order_line_distances(const ZRV2_affine_slot& m1, const ZRV2_affine_slot& m2, int flag_1,
                                            int flag_2, double linear_resolution, double angular_resolution) {
  const ZRV2_affine_line_distance first{line_of(m1), point_end_of(m1), m1.value, flag_1};
  const ZRV2_affine_line_distance second{line_of(m2), point_end_of(m2), m2.value, flag_2};
  const V t = unit_line_direction(first.line);
  if (std::fabs(V::cross(t, axis_1)) < linear_resolution)
    return solve_two_line_distances(first, second, angular_resolution);
  if (std::fabs(V::cross(t, axis_2)) < linear_resolution)
    return solve_two_line_distances(second, first, angular_resolution);
  return -1;
}

int ZRV2_affine_frame::solve_two_line_distances(const ZRV2_affine_line_distance& first,
                                                const ZRV2_affine_line_distance& second, double angular_resolution) {
  const double e = V::cross(axis_1, axis_2);
  // The signed ratio of the offset under the target angle, at scale 1, to the required one. The
  // line may be met at any of its points, since the cross product with its own direction drops the
  // part along it.
  const auto coefficient = [&](const ZRV2_affine_line_distance& d, const V& axis) {
    const V t = unit_line_direction(d.line);
    V line_point;
    if (d.line != nullptr) d.line->line_point(line_point, 1);
    V w;
    V::difference(reference_point_of(d.other), w, line_point);
    const double m = V::dot(axis, t) * V::cross(w, axis) * sine / (e * d.value);
    return d.flag != 0 ? -m : m;
  };
  const double m = coefficient(first, axis_1);
  // The other end lies practically on the line, and no stretch can move it off.
  if (std::fabs(m) < angular_resolution) return 0;
  // The scales cross over: the line along axis_1 sets scale_2 and the line along axis_2 sets
  // scale_1. An offset of 3 that must become 6 gives a ratio of 0.5 and a scale of 2, when the
  // angle is unchanged.
  scale_2 = 1.0 / m;
  const double m_prime = coefficient(second, axis_2);
  if (std::fabs(m_prime) < angular_resolution) return 0;
  scale_1 = 1.0 / m_prime;
  return 1;
}

// Angles depend only on the ratio of the scales, so scale_2 is held at 1 and the one unknown is w,
// the value of scale_1. Each direction is written with a part alpha * w along axis_1 and a part
// gamma along its perpendicular, and the cosine condition is solved for w squared.
int ZRV2_affine_frame::solve_two_angles(const ZRV2_affine_slot& second_angle, double linear_resolution,
                                        double angular_resolution) {
  double v = second_angle.value;
  // Brings a negative angle into the range that angle_matches uses: -pi/2 becomes 3*pi/2.
  if (v < 0.0) v += kTwoPi;
  const V d_a = unit_line_direction(second_angle.end_a);
  const V d_b = unit_line_direction(second_angle.end_b);
  const double e = V::cross(axis_1, axis_2);
  const double alpha_a = V::cross(d_a, axis_2) / e;
  const double gamma_a = sine * V::cross(d_a, axis_1) / e;
  const double alpha_b = V::cross(d_b, axis_2) / e;
  const double gamma_b = sine * V::cross(d_b, axis_1) / e;
  const double q = std::cos(v);
  const V p = perp(axis_1);
  // Whether the images of the two lines with s1 = w make the angle v.
  const auto angle_matches = [&](double w) {
    const V ia(alpha_a * w * axis_1.x + gamma_a * p.x, alpha_a * w * axis_1.y + gamma_a * p.y);
    const V ib(alpha_b * w * axis_1.x + gamma_b * p.x, alpha_b * w * axis_1.y + gamma_b * p.y);
    double a = std::atan2(V::cross(ia, ib), V::dot(ia, ib));
    if (a < 0.0) a += kTwoPi;
    return std::fabs(a - v) <= angular_resolution;
  };
  double w = 0.0;
  // At a right angle the dot product itself must vanish, which gives w squared directly. With
  // alphas 1 and 1 and gammas 1 and -4, w squared is 4 and w is 2. The negated comparisons also
  // turn away a NaN.
  if (std::fabs(q) < angular_resolution) {
    if (!(std::fabs(alpha_a * alpha_b) > linear_resolution)) return 0;
    const double big_w = -gamma_a * gamma_b / (alpha_a * alpha_b);
    if (!(big_w >= 0.0)) return 0;
    w = std::sqrt(big_w);
  } else {
    // The cosine condition squared, as a quadratic in w squared: a * W^2 + b * W + g = 0. Squaring
    // clears the square roots of the lengths but loses the sign of the cosine, so an angle of 60
    // degrees and one of 120 give the same equation.
    const double q2 = q * q;
    const double a = (q2 - 1.0) * alpha_a * alpha_a * alpha_b * alpha_b;
    const double b = q2 * gamma_a * gamma_a * alpha_b * alpha_b + q2 * alpha_a * alpha_a * gamma_b * gamma_b -
                     2.0 * alpha_a * gamma_a * alpha_b * gamma_b;
    const double g = (q2 - 1.0) * gamma_a * gamma_a * gamma_b * gamma_b;
    // With the same a and tolerance, zrv2_solve_quadratic takes its linear branch, so the root is
    // -g / b; it must be positive to have a square root that serves as a scale.
    if (std::fabs(a) < angular_resolution) {
      double high = 0.0;
      double low = 0.0;
      const int n = zrv2_solve_quadratic(a, b, g, high, low, angular_resolution);
      int positive = 0;
      double root = 0.0;
      if (n >= 1 && high > 0.0) {
        ++positive;
        root = high;
      }
      if (n == 2 && low > 0.0) {
        ++positive;
        root = low;
      }
      if (positive != 1) return 0;
      w = std::sqrt(root);
    } else {
      double d = b * b - 4.0 * a * g;
      // Rounding can push the discriminant of a double root slightly below zero; snapping it to 0
      // keeps that root.
      if (std::fabs(d) < linear_resolution * linear_resolution) d = 0.0;
      if (d < 0.0) return -1;
      const double r_plus = (-b + std::sqrt(d)) / (2.0 * a);
      const double r_minus = (-b - std::sqrt(d)) / (2.0 * a);
      // Both roots may solve the squared equation while only one gives the required angle, so the
      // actual angle decides, with r_plus tried first.
      if (r_plus > 0.0 && r_minus > 0.0) {
        w = std::sqrt(r_plus);
        if (!angle_matches(w)) {
          w = std::sqrt(r_minus);
          if (!angle_matches(w)) return 0;
        }
      } else if (r_plus > 0.0) {
        w = std::sqrt(r_plus);
      } else if (r_minus > 0.0) {
        w = std::sqrt(r_minus);
      } else {
        return 0;
      }
    }
  }
  scale_1 = w;
  scale_2 = 1.0;
  // Only the ratio is fixed, so the larger scale is made 1 and the figure is never enlarged: w = 2
  // becomes scales 1 and 0.5, while w = 0.5 stays 0.5 and 1.
  if (w > 1.0) {
    scale_1 = 1.0;
    scale_2 = 1.0 / w;
  }
  return 1;
}

int ZRV2_scale_about_point::is_identity_within(double tolerance) const {
  return std::fabs(factor - 1.0) < tolerance ? 1 : 0;
}

// The centre maps to itself. With factor 2 and centre (1, 1), the point (3, 2) goes to (5, 3).
ZRV2_vector_2d& ZRV2_scale_about_point::apply(ZRV2_vector_2d& out, const ZRV2_vector_2d& point) const {
  out.assign(centre.x + factor * (point.x - centre.x), centre.y + factor * (point.y - centre.y));
  return out;
}

int zrv2_affine_submode(ZRV2_geometry*, ZRV2_geometry*, ZRV2_dimension_data*, ZRV2_geometry*, ZRV2_geometry*,
                        ZRV2_dimension_data*, ZRV2_geometry*, ZRV2_geometry*, ZRV2_dimension_data*) {
  return 0;
}

// Solves a*x^2 + b*x + k = 0 and returns the number of roots, or -1 when a and b are both near
// zero. Two roots come back sorted, and a double root counts as two equal ones; a single root of
// the linear case is in high and low is left untouched, so callers must look at low only after a
// 2. For 1, -5, 6 the answer is high 3 and low 2.
int zrv2_solve_quadratic(double a, double b, double k, double& high, double& low, double tolerance) {
  if (std::fabs(a) < tolerance) {
    if (std::fabs(b) < tolerance) return -1;
    high = -k / b;
    return 1;
  }
  const double d = b * b - 4.0 * a * k;
  if (d < 0.0) return 0;
  const double root = std::sqrt(d);
  const double r1 = (-b + root) / (2.0 * a);
  const double r2 = (-b - root) / (2.0 * a);
  high = r1 > r2 ? r1 : r2;
  low = r1 > r2 ? r2 : r1;
  return 2;
}

// Measures nearness as a ratio, the smaller of x and 1/x: for 3 and 0.5 that is 1/3 against 1/2,
// so 0.5 wins. A tie, such as 2 and 0.5, goes to b. A negative value has a negative measure and
// loses to a positive one.
double zrv2_nearer_to_one(double a, double b) {
  const double ra = a < 1.0 / a ? a : 1.0 / a;
  const double rb = b < 1.0 / b ? b : 1.0 / b;
  return ra > rb ? a : b;
}

// Solves a*x^2 + b*y^2 + c*x*y = 1 for two sets of coefficients, trying the simplest case first: a
// form with a single square gives its unknown at once, two forms without mixed terms are linear in
// the squares, and the rest is solved through the ratio y / x. Returns 1 with x and y set, 0 or -1
// otherwise, when x or y may already have been written.
int zrv2_solve_two_forms(double a1, double b1, double c1, double a2, double b2, double c2, double& x, double& y,
                         double scale_1, double scale_2, double linear_resolution, double tolerance) {
  const auto zero = [tolerance](double coefficient, double scale) {
    return std::fabs(coefficient * scale) < tolerance;
  };
  bool x_known = false;
  bool y_known = false;
  bool first_used = false;
  if (zero(c1, scale_1)) {
    const bool a_zero = zero(a1, scale_1);
    const bool b_zero = zero(b1, scale_1);
    if (!a_zero && b_zero) {
      x = 1.0 / std::sqrt(a1);
      x_known = true;
      // Records that form 1 is spent, so that the other unknown is taken from form 2.
      first_used = true;
    } else if (a_zero && !b_zero) {
      y = 1.0 / std::sqrt(b1);
      y_known = true;
      first_used = true;
    } else if (a_zero && b_zero) {
      first_used = true;
    }
  }
  if (zero(c2, scale_2)) {
    const bool a_zero = zero(a2, scale_2);
    const bool b_zero = zero(b2, scale_2);
    if (a_zero && !b_zero) {
      y = 1.0 / std::sqrt(b2);
      y_known = true;
    } else if (!a_zero && b_zero) {
      x = 1.0 / std::sqrt(a2);
      x_known = true;
    }
  }
  if (x_known && y_known) return 1;
  const double a = first_used ? a2 : a1;
  const double b = first_used ? b2 : b1;
  const double c = first_used ? c2 : c1;
  if (x_known || y_known) {
    double high = 0.0;
    double low = 0.0;
    // Putting the known value into the remaining form leaves a quadratic in the other unknown.
    // With x = 2 and coefficients 0.09, 0.16, 0 it is 0.16*y^2 - 0.64 = 0, with roots 2 and -2, of
    // which 2 is kept.
    const int n = x_known ? zrv2_solve_quadratic(b, c * x, a * x * x - 1.0, high, low, tolerance)
                          : zrv2_solve_quadratic(a, c * y, b * y * y - 1.0, high, low, tolerance);
    if (n <= 0) return n;
    const double root = n == 2 ? zrv2_nearer_to_one(high, low) : high;
    if (x_known) {
      y = root;
      return y > 0.0 ? 1 : 0;
    }
    x = root;
    return x > 0.0 ? 1 : 0;
  }
  if (zero(c1, scale_1) && zero(c2, scale_2)) {
    // Cramer's rule for x squared and y squared. The forms (0.09, 0.16) and (0.16, 0.09) give det
    // -0.0175 and both squares -0.07 / -0.0175 = 4, so x = y = 2. A det near zero means the forms
    // are proportional or nearly so and fix no single pair.
    const double det = a1 * b2 - b1 * a2;
    if (std::fabs(det) < tolerance) return -1;
    const double big_x = (b2 - b1) / det;
    const double big_y = (a1 - a2) / det;
    if (big_x < 0.0 || big_y < 0.0) return 0;
    x = std::sqrt(big_x);
    y = std::sqrt(big_y);
    return 1;
  }
  double high = 0.0;
  double low = 0.0;
  // Both forms equal 1, so their difference is 0; divided by x squared it is a quadratic in u = y
  // / x.
  const int n = zrv2_solve_quadratic(b1 - b2, c1 - c2, a1 - a2, high, low, tolerance);
  if (n <= 0) return n;
  double u = high;
  if (n == 2) {
    if (high > tolerance) {
      // Of two positive ratios the one nearer to 1 is taken, which stretches the two axes most
      // evenly.
      u = low > tolerance ? zrv2_nearer_to_one(high, low) : high;
    } else {
      u = low;
    }
  }
  if (u < 0.0) return 0;
  // Form 1 with y = u * x reads q * x^2 = 1, so q has to be clearly positive before the root is
  // taken.
  const double q = b1 * u * u + c1 * u + a1;
  if (q < linear_resolution) return 0;
  x = 1.0 / std::sqrt(q);
  y = x * u;
  return 1;
}

// Solves p*x + q*y = 1 together with the form a*x^2 + b*y^2 + c*x*y = 1, provided one of p and q
// is zero: the line then gives one unknown and the form the other. Only the unknown found from the
// form must be positive; the one from the line keeps the sign of p or q, which is how a side flag
// reaches the scales.
int zrv2_solve_form_and_line(double p, double q, double a, double b, double c, double& x, double& y, double scale,
                             double zero_tolerance, double quadratic_tolerance) {
  const bool p_zero = std::fabs(p * scale) < zero_tolerance;
  const bool q_zero = std::fabs(q * scale) < zero_tolerance;
  if (p_zero && q_zero) return -1;
  double high = 0.0;
  double low = 0.0;
  if (p_zero) {
    y = 1.0 / q;
    const int n = zrv2_solve_quadratic(a, c * y, b * y * y - 1.0, high, low, quadratic_tolerance);
    if (n <= 0) return n;
    x = larger_or_positive(n, high, low);
    return x > 0.0 ? 1 : 0;
  }
  if (q_zero) {
    x = 1.0 / p;
    const int n = zrv2_solve_quadratic(b, c * x, a * x * x - 1.0, high, low, quadratic_tolerance);
    if (n <= 0) return n;
    y = larger_or_positive(n, high, low);
    return y > 0.0 ? 1 : 0;
  }
  // A line condition in both scales does not arise from the configurations of an affine set.
  return -1;
}
