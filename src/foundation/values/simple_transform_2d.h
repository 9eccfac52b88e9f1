#pragma once
// Plain similarity record: seven doubles (rc1, rc2, factor, c, s, tx, ty), the rotation convention of
// ZRV2_transform_2d ((x, y) -> (c x + s y, c y - s x)) with a single uniform factor in place of a scale
// part, and fixed tolerances. T(p) = factor R(p) + t; the factor is skipped when |factor - 1| < 1e-10.
// Radius changes are not rescaled when records are composed.

#include "foundation/values/direction_2d.h"
#include "foundation/values/vector_2d.h"

struct ZRV2_simple_transform_2d {
  double rc1 = 0.0;
  double rc2 = 0.0;
  double factor = 1.0;
  double c = 1.0;
  double s = 0.0;
  double tx = 0.0;
  double ty = 0.0;

  // Fixed tolerances: angles, factors and radius changes; the loose form; the squared translation;
  // the shortest rotation pair.
  static constexpr double kTolerance = 1e-10;
  static constexpr double kLooseTolerance = 1e-6;
  static constexpr double kSquaredTranslation = 1e-12;
  static constexpr double kShortestPair = 1e-6;

  void set_identity() { *this = ZRV2_simple_transform_2d(); }
  static ZRV2_simple_transform_2d& set_identity(ZRV2_simple_transform_2d& out) {
    out.set_identity();
    return out;
  }
  void set_translation(const ZRV2_vector_2d& translation);
  void set_rotation(double angle);
  // Rotation with s = a / n, c = b / n about the centre; the identity when n < 1e-6. Answers 0.
  int set_rotation_about(const ZRV2_vector_2d& centre, double a, double b);
  // c = m0, s = m1, t = (m2, m5) of a row-major 3 x 3 matrix, renormalised when |n| > 1e-10 and
  // |n - 1| > 1e-10. Missing parts become 0 (radius changes) and 1 (factor), or stay unchanged when
  // keep_missing is set. No matrix leaves the motion as it is with keep_missing, else the identity.
  void from_matrix(const double* matrix, const double* radius_change = nullptr, const double* radius2_change = nullptr,
                   const double* factor_value = nullptr, bool keep_missing = false);
  static ZRV2_simple_transform_2d& copy(ZRV2_simple_transform_2d& destination, const ZRV2_simple_transform_2d& source) {
    destination = source;
    return destination;
  }

  void apply_to_point(ZRV2_vector_2d& point) const;
  void rotate_vector(ZRV2_vector_2d& v) const;
  // Rotation, then renormalised.
  void rotate_direction(ZRV2_direction_2d& direction) const;
  void scale_vector(ZRV2_vector_2d& v) const { v.scale_by(factor); }
  ZRV2_vector_2d& displacement_of(ZRV2_vector_2d& out, const ZRV2_vector_2d& point) const;

  // target := this after target (radius changes added, not rescaled).
  void compose_into(ZRV2_simple_transform_2d& target) const;
  // Composes the rotation about the centre from an unnormalised (sine, cosine) pair after this record.
  void rotate_about(const ZRV2_vector_2d& centre, double sine, double cosine);
  void rotate_by_angle(double angle);
  void add_rotation_angle(double angle);
  // 0 when |s| and |c| are below 1e-10, else atan2(s, c).
  double rotation_angle() const;
  void scale_about(const ZRV2_vector_2d& point, double k);
  void scale_about_origin(double k);
  void add_factor(double v) { factor += v; }
  void translate(const ZRV2_vector_2d& v) {
    tx += v.x;
    ty += v.y;
  }
  void add_translation_to(ZRV2_vector_2d& v) const {
    v.x += tx;
    v.y += ty;
  }
  void add_translation_to(ZRV2_simple_transform_2d& other) const {
    other.tx += tx;
    other.ty += ty;
  }
  // rc += v / factor, or += v when the factor is 1 or 0 within 1e-10; answers whether it is 1.
  bool add_radius_change(double v);
  bool add_radius2_change(double v);
  // this := inverse of the source; 0 (and the identity) for a factor below 1e-10, else 1.
  int set_inverse_of(const ZRV2_simple_transform_2d& source);
  void set_midway(const ZRV2_simple_transform_2d& a, const ZRV2_simple_transform_2d& b);

  // Tests; the flag forms called with 0 use 1e-6 instead of 1e-10.
  bool is_identity() const { return is_identity(1); }
  bool is_identity(int flag) const;
  bool is_identity_incl_sizes() const;
  bool is_translation_only(ZRV2_vector_2d* translation_out, int flag) const;
  bool factor_is_one(int flag = 1) const;
  bool factor_is_zero(int flag = 1) const;
  bool radius_change_negligible() const;
  bool radius2_change_negligible() const;

  // The matrix [c, s, tx / -s, c, ty / 0, 0, 1] and the bit set of ZRV2_transform_2d::to_matrix with
  // fixed tests (the motion bit includes the factor). Every out may be null.
  int to_matrix(double* matrix, double* radius_change_out, double* radius2_change_out, double* factor_out) const;
};
