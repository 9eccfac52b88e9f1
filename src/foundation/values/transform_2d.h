#pragma once
// Similarity transform of the plane: rotation (c, s), translation (tx, ty), an attached scale part and
// two radius changes that travel with the motion. The rotation maps (x, y) to (c x + s y, c y - s x),
// i.e. turns clockwise by atan2(s, c). A point maps as R(S(p)) + t for an orthotropic scale part
// (kind 2) and S(R(p)) + t otherwise. The transform owns its scale part unless it is the shared
// identity (ZRV2_identity_trf::instance); copies are deep. Reset operations keep an owned scale
// object and reset it to factor 1.

#include <utility>

#include "foundation/values/direction_2d.h"
#include "foundation/values/scale_trf_base.h"
#include "foundation/values/vector_2d.h"
#include "manager/identity_trf.h"

struct ZRV2_simple_transform_2d;

class ZRV2_transform_2d {
 public:
  double rc1 = 0.0;  // first radius change (circle radius, ellipse major radius)
  double rc2 = 0.0;  // second radius change (ellipse minor radius)
 private:
  ZRV2_scale_trf_base* scale_;  // shared identity or owned iso / orth; never null
 public:
  double c = 1.0;  // cosine of the rotation
  double s = 0.0;  // sine of the rotation
  double tx = 0.0;
  double ty = 0.0;

  // Bit set answered by to_matrix.
  static constexpr int kMoves = 1;
  static constexpr int kRadiusChange = 2;
  static constexpr int kRadius2Change = 4;
  static constexpr int kScales = 8;

  // The identity. Making, copying and dropping a transform without a scale part touches no scale
  // object, so these stay in line; only an owned scale part goes out to assign_scale_part.
  ZRV2_transform_2d() : scale_(ZRV2_identity_trf::instance()) {}
  ZRV2_transform_2d(const ZRV2_transform_2d& source) : scale_(ZRV2_identity_trf::instance()) { *this = source; }
  ZRV2_transform_2d(ZRV2_transform_2d&& source) noexcept
      : rc1(source.rc1), rc2(source.rc2), scale_(source.scale_), c(source.c), s(source.s), tx(source.tx), ty(source.ty) {
    source.scale_ = ZRV2_identity_trf::instance();
  }
  ZRV2_transform_2d& operator=(const ZRV2_transform_2d& source) {
    if (this == &source) return *this;
    copy_values(source);
    if (scale_ != source.scale_) assign_scale_part(source.scale_);
    return *this;
  }
  ZRV2_transform_2d& operator=(ZRV2_transform_2d&& source) noexcept {
    if (this == &source) return *this;
    copy_values(source);
    std::swap(scale_, source.scale_);
    return *this;
  }
  ~ZRV2_transform_2d() {
    if (scale_ != ZRV2_identity_trf::instance()) release_scale();
  }

  // Parts, with the shared identity scale.
  ZRV2_transform_2d(double radius_change, double radius2_change, double cosine, double sine,
                    const ZRV2_vector_2d& translation);
  // Parts with a scale object that this transform takes over (null stands for the identity).
  ZRV2_transform_2d(double radius_change, double radius2_change, ZRV2_scale_trf_base* owned_scale, double cosine,
                    double sine, const ZRV2_vector_2d& translation);
  // Stretch by k along the unit direction about the centre, then the rotation by angle, then the
  // displacement: T(p) = R(S(p - centre)) + centre + displacement with S = orth (k, 1, direction).
  ZRV2_transform_2d(const ZRV2_vector_2d& centre, const ZRV2_direction_2d& direction, double k, double angle,
                    const ZRV2_vector_2d& displacement);
  // From a row-major 3 x 3 matrix (or none) as assign_matrix.
  ZRV2_transform_2d(const double* matrix, double tolerance, const double* radius_change, const double* radius2_change,
                    const ZRV2_scale_trf_base* scale);

  // Motion from a row-major 3 x 3 matrix: c = m0, s = m1, t = (m2, m5), renormalised when
  // tolerance < n and tolerance < |n - 1| (n = |(c, s)|); no matrix gives the identity motion. Missing
  // radius changes become 0; the scale part is assigned from the given one (identity when none).
  void assign_matrix(const double* matrix, double tolerance, const double* radius_change, const double* radius2_change,
                     const ZRV2_scale_trf_base* scale);
  // As assign_matrix, but only the given parts change; a given factor goes through set_uniform_factor.
  // False when |m4 - m0| or |m1 + m3| exceeds the angular tolerance (the block is stored anyway).
  bool set_from_matrix(const double* matrix, double angular_tolerance, double normalise_tolerance,
                       const double* radius_change, const double* radius2_change, const double* factor);

  // Resets (the scale part is reset in place).
  void set_identity();
  void set_rotation(double angle);
  // Rotation with s = a / n, c = b / n about the centre; identity motion when tolerance^2 > n^2.
  void set_rotation_about(const ZRV2_vector_2d& centre, double a, double b, double tolerance);
  void set_translation(const ZRV2_vector_2d& translation);
  // An owned scale gets the direction (orth: factors back to 1); with none, a new orth (1, 1, d).
  void set_scale_direction(const ZRV2_direction_2d& direction);
  void set_identity_with_direction(const ZRV2_direction_2d& direction);

  // Access.
  ZRV2_vector_2d& translation(ZRV2_vector_2d& out) const { return ZRV2_vector_2d::set(out, tx, ty); }
  // T(p) - p, the scale always applied.
  ZRV2_vector_2d& displacement_of(ZRV2_vector_2d& out, const ZRV2_vector_2d& point) const;
  // atan2(s, c); 0 when |s| and |c| are both below the tolerance.
  double rotation_angle(double tolerance) const;
  const ZRV2_scale_trf_base& scale_part() const { return *scale_; }
  ZRV2_scale_trf_base& scale_part() { return *scale_; }
  int scale_kind() const { return scale_->kind; }
  bool has_no_scale() const { return scale_kind() == 0; }
  void set_rotation_pair(double cosine, double sine) {
    c = cosine;
    s = sine;
  }
  void set_translation_xy(double x, double y) {
    tx = x;
    ty = y;
  }
  void add_to_rc2(double value) { rc2 += value; }
  double& add_rc2_to(double& value) const { return value += rc2; }

  // Application.
  // The scale is applied only when its kind is non-zero and it is not the identity within tolerance.
  void apply_to_point(ZRV2_vector_2d& point, double tolerance) const;
  void apply_to_xy(double& x, double& y, double tolerance) const;
  void apply_exact(ZRV2_vector_2d& point) const;
  // Rotation only, then renormalised ((1, 0) for zero).
  void rotate_direction(ZRV2_direction_2d& direction) const;
  void translate(const ZRV2_vector_2d& v) {
    tx += v.x;
    ty += v.y;
  }

  // Composition: target := this after target.
  void compose_into(ZRV2_transform_2d& target, double angular_tolerance, double relative_tolerance) const;
  // result := a after b.
  static ZRV2_transform_2d& compose(const ZRV2_transform_2d& a, ZRV2_transform_2d& result, const ZRV2_transform_2d& b,
                                    double angular_tolerance, double relative_tolerance);
  // The inverse; the identity when the scale part is degenerate within the tolerance.
  ZRV2_transform_2d& inverse(ZRV2_transform_2d& result, double tolerance) const;
  // this := inverse of the source, reusing this scale object; false (and the identity) when the
  // source's scale part is degenerate.
  bool set_inverse_of(const ZRV2_transform_2d& source, double tolerance);
  // result := this to the power k (k applications; negative k applies the inverse).
  ZRV2_transform_2d& power(ZRV2_transform_2d& result, int k, double angular_tolerance, double relative_tolerance,
                           double linear_tolerance) const;
  // Mean of two transforms: mean rotation (renormalised when longer than the renormalisation tolerance,
  // else the quarter turn (s_a, -c_a)), mean translation, radius changes 0, averaged scale parts.
  void set_midway(const ZRV2_transform_2d& a, const ZRV2_transform_2d& b, double renormalise_tolerance,
                  double angular_tolerance, double linear_tolerance);
  // Composes the rotation about the centre from an unnormalised (sine, cosine) pair after this one.
  void rotate_about(const ZRV2_vector_2d& centre, double sine, double cosine, double tolerance,
                    double angular_tolerance, double relative_tolerance);
  void rotate_by_angle(double angle, double tolerance, double angular_tolerance, double relative_tolerance);
  void scale_about_origin(double k);
  void scale_about(const ZRV2_vector_2d& point, double k);
  // Composes the one-way stretch by k along the unit direction about the point after this transform.
  void stretch_about(const ZRV2_vector_2d& point, const ZRV2_direction_2d& direction, double k);
  void set_uniform_factor(double k);
  void add_to_factor(double increment);
  // rc1 (rc2) += v / f for a non-degenerate uniform scale, += v without scale or with a degenerate one,
  // unchanged under a non-uniform orth scale.
  void add_radius_change(double v, double tolerance);
  void add_radius2_change(double v, double tolerance);
  // An owned orth scale that is the identity within the tolerance is replaced by the shared identity.
  void drop_identity_scale(double tolerance);
  void renormalise();
  void renormalise_within(double tolerance);

  // Tests.
  bool is_identity(double angular_tolerance, double linear_tolerance) const;
  bool is_identity_with(double linear_a, double angular_a, double angular_b, double linear_b, int selector) const;
  bool is_identity_incl_sizes(double angular_tolerance, double linear_tolerance) const;
  bool radius_change_negligible(double linear_tolerance) const;
  bool radius2_change_negligible(double linear_tolerance) const;
  // Only the sine is tested, so a half turn passes. The translation is written when out is given.
  bool is_translation_only(double angular_a, double angular_b, ZRV2_vector_2d* translation_out, int selector) const;
  bool is_rotation_free(double tolerance, ZRV2_vector_2d* translation_out) const;
  bool scale_is_identity_within(double tolerance) const;
  // closed-form resolution (compute): the magnitude of the sine below `tolerance` and the scale part
  // absent or the identity within it.
  bool is_pure_translation(double tolerance) const;
  bool scale_is_uniform_within(double tolerance) const;
  bool scale_is_non_degenerate(double tolerance) const;

  // Writes the row-major matrix [c, s, tx / -s, c, ty / 0, 0, 1] (scale never folded in) and answers
  // kMoves | kRadiusChange | kRadius2Change | kScales as far as they apply; every out may be null.
  int to_matrix(double* matrix, double angular_tolerance, double linear_tolerance, double* radius_change_out,
                double* radius2_change_out, double* factor_out) const;

  // Scale-part helpers.
  void scale_parts(double& first, double& second, ZRV2_direction_2d& direction, ZRV2_direction_2d& normal) const;
  // Multiplies the given scale into this one (a clone when this has none); nothing for a missing or
  // identity argument.
  void multiply_scale(const ZRV2_scale_trf_base* scale);
  // Assigns the given scale (a clone when this has none); null resets an owned scale.
  void assign_scale(const ZRV2_scale_trf_base* scale);
  double size_bound(double reference, double size) const;
  bool same_scale_within(const ZRV2_transform_2d& other, double tolerance) const;
  double times_factor(double value) const;
  double divided_by_factor(double value) const;

  // Removal of the scale part (folded into the motion and the radius changes). Nothing without one.
  void absorb_scale_at(const ZRV2_vector_2d& point, int flag, double tolerance);
  void absorb_scale_for_circle(const ZRV2_vector_2d& centre, double radius, double tolerance);
  void absorb_scale_for_ellipse(const ZRV2_vector_2d& centre, double major_radius, double minor_radius,
                                double tolerance);
  void absorb_scale_for_size(double radius, double tolerance, int flag, double angular_tolerance);
  void absorb_scale_to_size(double radius, double tolerance);
  void absorb_scale_for_line(const ZRV2_vector_2d& point, const ZRV2_direction_2d& direction, int flag,
                             double rotation_threshold, double angular_tolerance, double tolerance);

  // Copies a plain record: false for none; the factor goes into a uniform owned scale (a non-uniform
  // orth stays), or becomes a new iso when there is none and it differs from 1.
  bool assign_from_simple(const ZRV2_simple_transform_2d* simple);

 private:
  // The rotation, translation and record words of source (not the scale part).
  void copy_values(const ZRV2_transform_2d& source) {
    rc1 = source.rc1;
    rc2 = source.rc2;
    c = source.c;
    s = source.s;
    tx = source.tx;
    ty = source.ty;
  }
  // The scale part of a copy, when the source's is another object than this one's.
  void assign_scale_part(const ZRV2_scale_trf_base* other);
  // Replaces the scale part, deleting an owned one.
  void replace_scale(ZRV2_scale_trf_base* scale);
  void release_scale();
  // The linear part of the transform applied to (x, y), scale always applied.
  void apply_linear(double& x, double& y) const;
};

// out = (c x + s y, c y - s x).
ZRV2_vector_2d& zrv2_rotate_coordinates(ZRV2_vector_2d& out, double x, double y, double c, double s);

// 1 for kind 0, f for kind 1, max(f1, f2) for kind 2.
double zrv2_scale_max_factor(const ZRV2_transform_2d& transform);
double zrv2_scale_first_factor(const ZRV2_transform_2d& transform);
double zrv2_scale_second_factor(const ZRV2_transform_2d& transform);

// When a has no scale part or a non-degenerate one, b's scale part solves its factor against a's;
// answers the solve (false when not attempted).
bool zrv2_solve_scale_factor(const ZRV2_transform_2d& a, double tolerance, double value, ZRV2_transform_2d& b);
