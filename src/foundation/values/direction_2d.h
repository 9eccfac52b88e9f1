#pragma once
// Plane unit direction: two doubles (x, y) meant to have unit length. Its constructors and setters
// normalise with a plain square root (not the overflow-safe length); a zero input gives (1, 0).
// Rotations by an angle turn counter-clockwise; a perpendicular is the clockwise quarter turn.

#include "foundation/values/vector_2d.h"

// Normalises (x, y) in place with a plain square root; (1, 0) for zero.
void zrv2_normalise_pair(double& x, double& y);
// False and unchanged when (x, y) is zero, else normalised and true.
bool zrv2_try_normalise_pair(double& x, double& y);
// The rotation halfway between the rotations (ac, as) and (bc, bs) given by cosine and sine: their
// mean normalised, or the quarter turn (as, -ac) from the first when the mean is no longer than
// `shortest` (opposite rotations).
void zrv2_midway_rotation(double ac, double as, double bc, double bs, double shortest, double& c, double& s);

struct ZRV2_direction_2d {
  double x = 1.0;
  double y = 0.0;

  constexpr ZRV2_direction_2d() = default;
  // Stores (x, y) unchanged when already_unit is 1, else normalised.
  ZRV2_direction_2d(double x_value, double y_value, int already_unit = 0) {
    from_xy(*this, x_value, y_value, already_unit);
  }
  explicit ZRV2_direction_2d(const ZRV2_vector_2d& v, int already_unit = 0) { from_vector(*this, v, already_unit); }

  // A direction reads as a vector wherever one is expected.
  constexpr operator ZRV2_vector_2d() const { return ZRV2_vector_2d(x, y); }

  static ZRV2_direction_2d& copy(ZRV2_direction_2d& destination, const ZRV2_direction_2d& source) {
    destination = source;
    return destination;
  }
  // Normalised unless already_unit is 1; a zero input gives (1, 0).
  static ZRV2_direction_2d& from_vector(ZRV2_direction_2d& out, const ZRV2_vector_2d& v, int already_unit);
  static ZRV2_direction_2d& from_xy(ZRV2_direction_2d& out, double x_value, double y_value, int already_unit);
  // Normalises when keep is 0; stores as given for any non-zero keep.
  void assign_xy(double x_value, double y_value, int keep);
  // Unit vector of v, or the fallback when v has length 0.
  static ZRV2_direction_2d& from_vector_or(ZRV2_direction_2d& out, const ZRV2_vector_2d& v,
                                           const ZRV2_direction_2d& fallback);

  // Unit clockwise perpendicular (d.y, -d.x); (1, 0) for zero.
  static ZRV2_direction_2d& perpendicular(const ZRV2_direction_2d& d, ZRV2_direction_2d& out) {
    return from_xy(out, d.y, -d.x, 0);
  }
  ZRV2_direction_2d& perpendicular_of(ZRV2_direction_2d& out) const { return from_xy(out, y, -x, 0); }
  ZRV2_direction_2d& left_perpendicular_of(ZRV2_direction_2d& out) const { return from_xy(out, -y, x, 0); }

  // Vectors made from a direction.
  static ZRV2_vector_2d& scaled(ZRV2_vector_2d& out, double k, const ZRV2_direction_2d& d) {
    return ZRV2_vector_2d::set(out, k * d.x, k * d.y);
  }
  ZRV2_vector_2d& scaled_by(ZRV2_vector_2d& out, double k) const { return ZRV2_vector_2d::set(out, k * x, k * y); }
  static ZRV2_vector_2d& divided(const ZRV2_direction_2d& d, ZRV2_vector_2d& out, double k) {
    return ZRV2_vector_2d::set(out, d.x / k, d.y / k);
  }
  static ZRV2_direction_2d& negated(ZRV2_direction_2d& out, const ZRV2_direction_2d& d) {
    const double dx = d.x;
    out.x = -dx;
    out.y = -d.y;
    return out;
  }

  double dot(const ZRV2_direction_2d& other) const { return x * other.x + y * other.y; }
  double dot_vector(const ZRV2_vector_2d& other) const { return x * other.x + y * other.y; }
  double cross(const ZRV2_direction_2d& other) const { return x * other.y - y * other.x; }
  double cross_vector(const ZRV2_vector_2d& other) const { return x * other.y - y * other.x; }

  // Answers sqrt(x^2 + y^2) of the source; writes its unit vector unless that length is 0.
  static double unit_and_length(const ZRV2_vector_2d& source, ZRV2_direction_2d& destination);

  // atan2(y, x), without a zero test.
  static double angle(const ZRV2_direction_2d& d);
  // Signed angle from a to b, counter-clockwise positive.
  static double angle_to(const ZRV2_direction_2d& a, const ZRV2_direction_2d& b);

  // Tolerance tests against the caller's record (squared members).
  static bool equals_within(const ZRV2_direction_2d& a, const ZRV2_direction_2d& b, const ZRV2_tolerance_2d& tolerance,
                            bool exact);
  static bool is_parallel_within(const ZRV2_direction_2d& a, const ZRV2_direction_2d& b,
                                 const ZRV2_tolerance_2d& tolerance);
  static bool is_opposite_within(const ZRV2_direction_2d& a, const ZRV2_direction_2d& b,
                                 const ZRV2_tolerance_2d& tolerance);
  static bool is_perpendicular_within(const ZRV2_direction_2d& a, const ZRV2_direction_2d& b,
                                      const ZRV2_tolerance_2d& tolerance);

  // Counter-clockwise rotations; rotate_by takes a precomputed pair, sine first.
  void rotate_by_angle(double theta);
  static ZRV2_direction_2d& rotated_by_angle(const ZRV2_direction_2d& source, ZRV2_direction_2d& destination,
                                             double theta);
  void rotate_by(double sine, double cosine);
  void turn_clockwise() {
    const double ox = x;
    x = y;
    y = -ox;
  }
  void turn_counterclockwise() {
    const double ox = x;
    x = -y;
    y = ox;
  }
  // Reflection in the axis; the axis is normalised first (zero gives (1, 0)).
  void reflect_across(const ZRV2_vector_2d& axis);
};
