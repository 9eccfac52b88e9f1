#pragma once
// Plane point or free vector: two doubles (x, y), no ownership, no virtual operations.
// Small operations take their output record as an argument and also return it, so calls nest;
// the argument order of each operation is part of its contract. Lengths are overflow-safe, a zero
// vector normalises to (1, 0), and exact-zero tests use zrv2_zero_length() = 1e-16.

// Tolerances of the vector and direction tests. The record is the caller's; the tests read only the
// squared members (third: squared distance tolerance, fourth: squared angular tolerance).
struct ZRV2_tolerance_2d {
  double distance = 0.0;
  double angle = 0.0;
  double distance_squared = 0.0;
  double angle_squared = 0.0;

  // Record with the squared members derived from the two tolerances.
  static ZRV2_tolerance_2d make(double distance, double angle) {
    return ZRV2_tolerance_2d{distance, angle, distance * distance, angle * angle};
  }
};

// 1e-16: the tolerance of every exact equality or zero test of lengths.
inline constexpr double zrv2_zero_length() { return 1e-16; }

// Overflow-safe sqrt(a^2 + b^2): m x sqrt(1 + (min / m)^2) with m = max(|a|, |b|); 0 when m is exactly 0.
// A NaN component counts as non-zero.
double zrv2_hypot(double a, double b);

struct ZRV2_vector_2d {
  double x = 0.0;
  double y = 0.0;

  constexpr ZRV2_vector_2d() = default;
  constexpr ZRV2_vector_2d(double x_value, double y_value) : x(x_value), y(y_value) {}

  // Copying and setting.
  static ZRV2_vector_2d& copy(ZRV2_vector_2d& destination, const ZRV2_vector_2d& source) {
    destination = source;
    return destination;
  }
  static ZRV2_vector_2d& set(ZRV2_vector_2d& destination, double x_value, double y_value) {
    destination.x = x_value;
    destination.y = y_value;
    return destination;
  }
  void assign(double x_value, double y_value) {
    x = x_value;
    y = y_value;
  }
  void copy_to(ZRV2_vector_2d& destination) const { destination = *this; }

  // Arithmetic into an output record (out = a - b, a + b, k v, v / divisor, -v).
  static ZRV2_vector_2d& difference(const ZRV2_vector_2d& a, ZRV2_vector_2d& out, const ZRV2_vector_2d& b) {
    out.x = a.x - b.x;
    out.y = a.y - b.y;
    return out;
  }
  static ZRV2_vector_2d& sum(const ZRV2_vector_2d& a, ZRV2_vector_2d& out, const ZRV2_vector_2d& b) {
    out.x = a.x + b.x;
    out.y = a.y + b.y;
    return out;
  }
  static ZRV2_vector_2d& scaled_into(ZRV2_vector_2d& out, double k, const ZRV2_vector_2d& v) {
    out.x = k * v.x;
    out.y = k * v.y;
    return out;
  }
  static ZRV2_vector_2d& scaled(const ZRV2_vector_2d& v, ZRV2_vector_2d& out, double k) {
    out.x = k * v.x;
    out.y = k * v.y;
    return out;
  }
  static ZRV2_vector_2d& divided(const ZRV2_vector_2d& v, ZRV2_vector_2d& out, double divisor) {
    out.x = v.x / divisor;
    out.y = v.y / divisor;
    return out;
  }
  // Flips both sign bits, so 0.0 becomes -0.0.
  static ZRV2_vector_2d& negated(ZRV2_vector_2d& out, const ZRV2_vector_2d& v) {
    out.x = -v.x;
    out.y = -v.y;
    return out;
  }

  // Quarter turns, not normalised. A perpendicular is always the clockwise turn (x, y) -> (y, -x);
  // "left" names the counter-clockwise turn (x, y) -> (-y, x).
  static ZRV2_vector_2d& perpendicular(const ZRV2_vector_2d& v, ZRV2_vector_2d& out) {
    const double vx = v.x;
    out.x = v.y;
    out.y = -vx;
    return out;
  }
  ZRV2_vector_2d& perpendicular_of(ZRV2_vector_2d& out) const { return perpendicular(*this, out); }
  ZRV2_vector_2d& left_perpendicular_of(ZRV2_vector_2d& out) const {
    const double vx = x;
    out.x = -y;
    out.y = vx;
    return out;
  }
  void turn_clockwise() { assign(y, -x); }
  void turn_counterclockwise() { assign(-y, x); }

  // Products.
  static double dot(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) { return a.x * b.x + a.y * b.y; }
  double dot_with(const ZRV2_vector_2d& other) const { return dot(*this, other); }
  static double cross(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) { return a.x * b.y - a.y * b.x; }
  double cross_with(const ZRV2_vector_2d& other) const { return cross(*this, other); }

  // Lengths: overflow-safe, 0 for the zero vector.
  static double length(const ZRV2_vector_2d& v) { return zrv2_hypot(v.x, v.y); }
  static double length_squared(const ZRV2_vector_2d& v) { return v.x * v.x + v.y * v.y; }
  double length_squared() const { return x * x + y * y; }
  static double distance(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b) { return zrv2_hypot(a.x - b.x, a.y - b.y); }

  // Unit vector of v; (1, 0) for the zero vector.
  static ZRV2_vector_2d& unit(ZRV2_vector_2d& out, const ZRV2_vector_2d& v);
  static ZRV2_vector_2d& unit_of(const ZRV2_vector_2d& v, ZRV2_vector_2d& out) { return unit(out, v); }
  // Normalises in place: 1 on success, 0 after substituting (1, 0).
  int normalise();

  // atan2(y, x); 0 when both components are exactly 0.
  static double angle(const ZRV2_vector_2d& v);

  // In-place arithmetic.
  void scale_by(double factor) {
    x *= factor;
    y *= factor;
  }
  void add(const ZRV2_vector_2d& other) {
    x += other.x;
    y += other.y;
  }
  void subtract(const ZRV2_vector_2d& other) {
    x -= other.x;
    y -= other.y;
  }
  void divide_by(double divisor) {
    x /= divisor;
    y /= divisor;
  }

  // Rotation by an angle, counter-clockwise: (x cos - y sin, x sin + y cos).
  void rotate_by_angle(double theta);
  static ZRV2_vector_2d& rotated_by_angle(const ZRV2_vector_2d& source, ZRV2_vector_2d& destination, double theta);

  // Reflection in an axis through the origin with unit direction u: (x, y) -> (x, -y) for u = (1, 0).
  void reflect_across(const ZRV2_vector_2d& unit_axis);
  // Mirror of this point in the line through line_point with direction line_direction (normalised here).
  void mirror_across_line(const ZRV2_vector_2d& line_point, const ZRV2_vector_2d& line_direction);
  // On side k of the line geometry g (2: the positive side of its direction, else the negative),
  // a point on the line within the linear resolution counting for both (sets/constraint_side_tests.cpp).
  bool on_side_of_line(class ZRV2_geometry* g, int k) const;
  // P := (P - centre) k + centre.
  void scale_about(double k, const ZRV2_vector_2d& centre) {
    x = (x - centre.x) * k + centre.x;
    y = (y - centre.y) * k + centre.y;
  }

  // Tolerance tests. Exact: distance < 1e-16; else squared distance < the record's squared distance.
  static bool equals_within(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b, const ZRV2_tolerance_2d& tolerance,
                            bool exact);
  static bool is_zero_within(const ZRV2_vector_2d& v, const ZRV2_tolerance_2d& tolerance) {
    return v.x * v.x + v.y * v.y < tolerance.distance_squared;
  }
  // tolerance > |length - 1|; the zero vector counts as length 0.
  static bool is_unit_within(const ZRV2_vector_2d& v, double tolerance);
};

// Copies two 8-byte values; answers the destination.
inline ZRV2_vector_2d& zrv2_pair_copy(ZRV2_vector_2d& destination, const ZRV2_vector_2d& source) {
  destination.x = source.x;
  destination.y = source.y;
  return destination;
}

// out = the leading 2 x 2 block of a column-major matrix (rows >= 2, element (i, j) at data[i + j rows])
// times v. Takes the matrix storage directly so that any dense column-major block can be used.
ZRV2_vector_2d& zrv2_matrix_times_vector_2d(ZRV2_vector_2d& out, const double* column_major, int rows,
                                            const ZRV2_vector_2d& v);
