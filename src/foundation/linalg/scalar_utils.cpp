/*
 * Holds scalar helpers for periodic values, clamping and heap sorting, and planar helpers for
 * lines, points and simple transforms. The periodic functions reduce a difference with fmod and
 * then correct its sign or range. The line functions take an origin and a direction u, and their
 * distances and parameters are true lengths only when u has unit length. The transform builders
 * start from a translation or the identity and add rotation or radius changes to it.
 */
#include "foundation/linalg/scalar_utils.h"

#include <cmath>

bool periodic_equal_within(double a, double b, double c, double d) {
  const double e = std::fmod(std::fabs(b - a), c);
  if (e > c / 2.0) return d >= std::fabs(e - c);
  return d >= std::fabs(e);
}

double periodic_nearest(double a, double b, double c) {
  if (c == 0.0) return a;
  double e = std::fmod(a - b, c);
  const double period = std::fabs(c);
  const double half = period / 2.0;
  // The sign of c decides which end of the range is kept. With b = 0, a = 180 gives -180 for c =
  // 360 but 180 for c = -360.
  if (c > 0.0) {
    if (e >= half) {
      e -= period;
    } else if (e < -half) {
      e += period;
    }
  } else {
    if (e > half) {
      e -= period;
    } else if (e <= -half) {
      e += period;
    }
  }
  return b + e;
}

double periodic_wrap(double a, double b, double c) {
  if (c == 0.0) return a;
  double e = std::fmod(a - b, c);
  // fmod takes the sign of a - b, so -30 with b = 0 and c = 360 becomes 330. Zero is left out
  // because a negative zero, as from a = -360, would otherwise be moved a full period.
  if (e != 0.0 && std::signbit(e) != std::signbit(c)) e += c;
  return b + e;
}

double periodic_wrap_snap(double a, double b, double c, double d) {
  if (c == 0.0) return a;
  double e = std::fmod(a - b, c);
  // Values just short of a full period snap to b: with b = 0, c = 360 and d = 0.001, 359.9999
  // gives 0. A value less than d below b, such as -0.0001, is returned unchanged.
  if (std::fabs(e - c) < d) return b;
  if (c > 0.0) {
    if (e < -d) e += c;
  } else if (e >= d) {
    e += c;
  }
  return b + e;
}

double clamp_or_middle(double a, double low, double high) {
  if (a >= low) return a < high ? a : high;
  if (a <= high) return low;
  // Reached when the limits are reversed and a lies between them, as 4.5 with low = 5 and high =
  // 3, which gives 4, or when a is NaN.
  return (low + high) / 2.0;
}

double scaled_hypot(double a, double b) { return zrv2_hypot(a, b); }

// Unlike std::copysign, a negative zero in b counts as positive, and a NaN in b gives a negative
// result.
double copy_sign(double a, double b) { return b >= 0.0 ? std::fabs(a) : -std::fabs(a); }

// Both subtrees of index must already be heaps. Larger children move up into the gap and the value
// is stored once at the end; the return value is its final position.
unsigned heap_sift_down(double* values, unsigned n, unsigned index) {
  if (values == nullptr || index >= n) return index;
  const double value = values[index];
  unsigned i = index;
  for (;;) {
    // Computed in 64 bits so that a large index cannot wrap round.
    const unsigned long long left = 2ULL * i + 1ULL;
    if (left >= n) break;
    unsigned child = static_cast<unsigned>(left);
    if (left + 1ULL < n && less_than(values[child], values[child + 1])) ++child;
    if (!less_than(value, values[child])) break;
    values[i] = values[child];
    i = child;
  }
  values[i] = value;
  return i;
}

void heap_sort(double* values, unsigned n) {
  if (values == nullptr || n < 2) return;
  // Entries from n / 2 on have no children, so building starts just before them and works back to
  // the root.
  for (unsigned i = n / 2; i-- > 0;) heap_sift_down(values, n, i);
  for (unsigned size = n; size > 1;) {
    --size;
    const double top = values[0];
    values[0] = values[size];
    values[size] = top;
    // The largest value now sits at the end, outside the shrunken heap; only the root can be out
    // of place.
    heap_sift_down(values, size, 0);
  }
}

ZRV2_vector_2d& line_project_point(const ZRV2_vector_2d& origin, const ZRV2_direction_2d& u,
                                   const ZRV2_vector_2d& point, ZRV2_vector_2d& out) {
  const double t = (point.x - origin.x) * u.x + (point.y - origin.y) * u.y;
  return ZRV2_vector_2d::set(out, origin.x + u.x * t, origin.y + u.y * t);
}

double line_distance(const ZRV2_vector_2d& origin, const ZRV2_direction_2d& u, const ZRV2_vector_2d& point) {
  return std::fabs((point.x - origin.x) * u.y - (point.y - origin.y) * u.x);
}

bool line_contains_point(const ZRV2_vector_2d& origin, const ZRV2_direction_2d& u, const ZRV2_vector_2d& point,
                         double tolerance, bool exact) {
  // With exact set, tolerance is ignored. The comparison is strict, so a tolerance of 0 accepts
  // nothing.
  return line_distance(origin, u, point) < (exact ? zrv2_zero_length() : tolerance);
}

ZRV2_vector_2d& line_point_at(const ZRV2_vector_2d& origin, const ZRV2_direction_2d& u, double t, ZRV2_vector_2d& out) {
  return ZRV2_vector_2d::set(out, origin.x + t * u.x, origin.y + t * u.y);
}

ZRV2_vector_2d& line_evaluate(const ZRV2_vector_2d& origin, const ZRV2_direction_2d& u, double t, int order,
                              ZRV2_vector_2d& point, ZRV2_vector_2d* derivatives) {
  line_point_at(origin, u, t, point);
  if (derivatives == nullptr) return point;
  // derivatives needs room for two entries when order is 2 or more; higher ones are not written.
  if (order >= 1) derivatives[0] = ZRV2_vector_2d(u.x, u.y);
  if (order >= 2) derivatives[1] = ZRV2_vector_2d(0.0, 0.0);
  return point;
}

double line_coordinate(const ZRV2_vector_2d& p, const ZRV2_vector_2d& q, const ZRV2_direction_2d& u) {
  return (q.x - p.x) * u.x + (q.y - p.y) * u.y;
}

bool lines_intersect(const ZRV2_vector_2d& o1, const ZRV2_direction_2d& u1, const ZRV2_vector_2d& o2,
                     const ZRV2_direction_2d& u2, double d, double s, double q, ZRV2_vector_2d& point) {
  const double a = u1.cross(u2);
  // For unit directions a is the sine of the angle between the lines, so s limits its square. s
  // must be positive for exactly parallel lines to be caught before the divisions by a. The point
  // set here is the midpoint of the origins, even when the answer is false.
  if (a * a < s) {
    const bool coincide = std::fabs((o2.x - o1.x) * u1.y - (o2.y - o1.y) * u1.x) < d;
    ZRV2_vector_2d::set(point, (o1.x + o2.x) / 2.0, (o1.y + o2.y) / 2.0);
    return coincide;
  }
  const ZRV2_vector_2d w(o1.x - o2.x, o1.y - o2.y);
  // Origins (0, 0) and (2, -1) with directions (1, 0) and (0, 1) give a = 1, k1 = 2 and k2 = 1, so
  // both lines reach (2, 0).
  const double k1 = u2.cross_vector(w) / a;
  const double k2 = u1.cross_vector(w) / a;
  const ZRV2_vector_2d p1(o1.x + u1.x * k1, o1.y + u1.y * k1);
  const ZRV2_vector_2d p2(o2.x + u2.x * k2, o2.y + u2.y * k2);
  ZRV2_vector_2d::set(point, (p1.x + p2.x) / 2.0, (p1.y + p2.y) / 2.0);
  const double dx = p1.x - p2.x;
  const double dy = p1.y - p2.y;
  // Both points should agree but for rounding; q is compared with their squared distance, while d
  // above is a plain one.
  return dx * dx + dy * dy < q;
}

bool point_between(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b, const ZRV2_vector_2d& c, double t) {
  const double ab = ZRV2_vector_2d::distance(a, b);
  if (ab < t) return ZRV2_vector_2d::distance(c, a) < t;
  // The product is negative inside the circle that has ab as its diameter, so c need not lie on
  // the segment. For a length of 10 and t = 0.1, a point 0.05 beyond b gives 0.5025 < 1 and
  // passes.
  return (c.x - a.x) * (c.x - b.x) + (c.y - a.y) * (c.y - b.y) < t * ab;
}

bool points_within(const ZRV2_vector_2d& p, const ZRV2_vector_2d& q, const ZRV2_tolerance_2d& tolerance, bool exact) {
  return ZRV2_vector_2d::equals_within(p, q, tolerance, exact);
}

bool position_transform_point(const ZRV2_vector_2d& p, const ZRV2_vector_2d& q, ZRV2_simple_transform_2d& out) {
  out.set_translation(ZRV2_vector_2d(q.x - p.x, q.y - p.y));
  return true;
}

bool position_transform_value(double p, double q, ZRV2_simple_transform_2d& out) {
  out.set_identity();
  out.rc1 = q - p;
  return true;
}

bool position_transform_circle(const ZRV2_vector_2d& p_centre, double p_radius, const ZRV2_vector_2d& q_centre,
                               double q_radius, ZRV2_simple_transform_2d& out) {
  position_transform_point(p_centre, q_centre, out);
  out.add_radius_change(q_radius - p_radius);
  return true;
}

bool position_transform_line(const ZRV2_vector_2d& p_point, const ZRV2_direction_2d& p_direction,
                             const ZRV2_vector_2d& q_point, const ZRV2_direction_2d& q_direction,
                             ZRV2_simple_transform_2d& out) {
  position_transform_point(p_point, q_point, out);
  // The translation must come first: it brings p_point onto q_point, which the rotation about
  // q_point then leaves in place.
  out.rotate_about(q_point, q_direction.cross(p_direction), q_direction.dot(p_direction));
  return true;
}

bool position_transform_ellipse(const ZRV2_ellipse_2d& p, const ZRV2_ellipse_2d& q, ZRV2_simple_transform_2d& out) {
  // Only the major directions set the rotation; the minor ones are not compared.
  position_transform_line(p.centre, p.major_direction, q.centre, q.major_direction, out);
  out.add_radius_change(q.major_radius - p.major_radius);
  out.add_radius2_change(q.minor_radius - p.minor_radius);
  return true;
}
