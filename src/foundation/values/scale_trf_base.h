#pragma once
// Scale part of a ZRV2_transform_2d: the shared identity (kind 0), a uniform scale (kind 1) or an
// orthotropic scale (kind 2: factor f1 along a unit direction d, f2 along its normal n = (-dy, dx)).
// Code branches on `kind`; kind 2 is applied before the rotation of its transform. Every iso and orth
// object is owned by one transform; the identity is the shared ZRV2_identity_trf::instance.

#include "foundation/values/direction_2d.h"

class ZRV2_scale_trf_base {
 public:
  static constexpr int kIdentity = 0;
  static constexpr int kUniform = 1;
  static constexpr int kOrthotropic = 2;

  // 0 identity, 1 uniform, 2 and above orthotropic.
  int kind = kIdentity;

  constexpr explicit ZRV2_scale_trf_base(int scale_kind) : kind(scale_kind) {}
  ZRV2_scale_trf_base(const ZRV2_scale_trf_base&) = default;
  ZRV2_scale_trf_base& operator=(const ZRV2_scale_trf_base&) = default;
  virtual ~ZRV2_scale_trf_base() = default;

  // Setters (all do nothing on the identity). A missing other (null) is allowed where noted.
  virtual void set_identity() = 0;
  virtual void set_direction(const ZRV2_direction_2d& direction);
  virtual void assign(const ZRV2_scale_trf_base* other) = 0;  // other may be null
  virtual void set_factor(double value) = 0;
  virtual void set_inverse_of(const ZRV2_scale_trf_base* other, double tolerance) = 0;          // other may be null
  virtual void set_average_of(const ZRV2_scale_trf_base* a, const ZRV2_scale_trf_base* b) = 0;  // may be null
  virtual void multiply_by(const ZRV2_scale_trf_base& other) = 0;
  virtual void scale_by(double k) = 0;
  // Turns the direction by the transform rotation (c, s): d := (c dx + s dy, c dy - s dx).
  virtual void rotate_direction(double c, double s);

  // Queries.
  virtual bool equal_within(const ZRV2_scale_trf_base& other, double tolerance) const = 0;
  // max(q, 10 p F) computed through logarithms (reference p and factor F positive).
  virtual double size_bound(double reference, double size) const;
  // Solves this factor so that factor x other's factor reaches value; false and unchanged when not above.
  virtual bool solve_factor(const ZRV2_scale_trf_base& other, double value);
  virtual bool is_identity_within(double tolerance) const;
  virtual bool is_exact_identity() const;
  virtual bool is_uniform_within(double tolerance) const;
  virtual bool is_uniform() const;
  virtual bool is_non_degenerate(double tolerance) const;
  virtual bool same_direction(const ZRV2_scale_trf_base& other) const;
  virtual ZRV2_direction_2d& direction(ZRV2_direction_2d& out) const;
  virtual ZRV2_direction_2d& normal(ZRV2_direction_2d& out) const;
  // 2 x 2 matrix (m00, m01, m10, m11).
  virtual void to_matrix(double out[4]) const;
  virtual void apply(double& x, double& y) const = 0;
  virtual void apply_inverse(double& x, double& y) const = 0;
  virtual double factor() const;
  virtual double max_factor() const;
  virtual double first_factor() const;
  virtual double second_factor() const;

  // Copies: kind 0 answers the shared identity (not a new object); kinds 1 and 2 a new owned copy.
  ZRV2_scale_trf_base* clone() const;
  // Kind 0: the shared identity; kind 1: new iso 1 / f; kind 2: new orth (1 / f1, 1 / f2, same direction).
  ZRV2_scale_trf_base* inverse_clone() const;
  // A fresh scale that set_average_of can fill: the shared identity for two identities; a new iso 1.0
  // for iso with iso or identity; a new orth (1, 1) with the orthotropic one's direction (B's when both
  // are orth) otherwise, the mix of an iso and an orth included. Null parts count as identities.
  static ZRV2_scale_trf_base* make_average_target(const ZRV2_scale_trf_base* a, const ZRV2_scale_trf_base* b);
};

// Uniform scale: (x, y) -> (f x, f y).
class ZRV2_iso_scale_transform_2d final : public ZRV2_scale_trf_base {
 public:
  double f = 1.0;

  ZRV2_iso_scale_transform_2d() : ZRV2_scale_trf_base(kUniform) {}
  explicit ZRV2_iso_scale_transform_2d(double factor_value) : ZRV2_scale_trf_base(kUniform), f(factor_value) {}
  ZRV2_iso_scale_transform_2d(const ZRV2_iso_scale_transform_2d& other) = default;

  void set_identity() override { f = 1.0; }
  void assign(const ZRV2_scale_trf_base* other) override;
  void set_factor(double value) override { f = value; }
  void set_inverse_of(const ZRV2_scale_trf_base* other, double tolerance) override;
  void set_average_of(const ZRV2_scale_trf_base* a, const ZRV2_scale_trf_base* b) override;
  void multiply_by(const ZRV2_scale_trf_base& other) override { f *= other.factor(); }
  void scale_by(double k) override { f *= k; }
  bool equal_within(const ZRV2_scale_trf_base& other, double tolerance) const override;
  bool solve_factor(const ZRV2_scale_trf_base& other, double value) override;
  bool is_identity_within(double tolerance) const override;
  bool is_exact_identity() const override { return f == 1.0; }
  bool is_non_degenerate(double tolerance) const override;
  void apply(double& x, double& y) const override {
    x *= f;
    y *= f;
  }
  void apply_inverse(double& x, double& y) const override {
    x /= f;
    y /= f;
  }
  double factor() const override { return f; }
};

// Orthotropic scale: S(v) = f1 (v . d) d + f2 (v . n) n with n = (-dy, dx).
class ZRV2_orth_scale_transform_2d final : public ZRV2_scale_trf_base {
 public:
  double f1 = 1.0;
  double f2 = 1.0;
  double dx = 1.0;
  double dy = 0.0;

  ZRV2_orth_scale_transform_2d() : ZRV2_scale_trf_base(kOrthotropic) {}
  ZRV2_orth_scale_transform_2d(double first, double second, double direction_x, double direction_y)
      : ZRV2_scale_trf_base(kOrthotropic), f1(first), f2(second), dx(direction_x), dy(direction_y) {}
  // Direction (cos, sin) of the angle.
  ZRV2_orth_scale_transform_2d(double first, double second, double angle);
  ZRV2_orth_scale_transform_2d(const ZRV2_orth_scale_transform_2d& other) = default;

  // Raw setters.
  void set(double first, double second, double direction_x, double direction_y) {
    f1 = first;
    f2 = second;
    dx = direction_x;
    dy = direction_y;
  }
  void set(double first, double second, const ZRV2_direction_2d& d) { set(first, second, d.x, d.y); }

  void set_identity() override { set(1.0, 1.0, 1.0, 0.0); }
  void set_direction(const ZRV2_direction_2d& direction) override { set(1.0, 1.0, direction); }
  void assign(const ZRV2_scale_trf_base* other) override;
  void set_factor(double value) override { f1 = f2 = value; }
  void set_inverse_of(const ZRV2_scale_trf_base* other, double tolerance) override;
  void set_average_of(const ZRV2_scale_trf_base* a, const ZRV2_scale_trf_base* b) override;
  void multiply_by(const ZRV2_scale_trf_base& other) override;
  void scale_by(double k) override {
    f1 *= k;
    f2 *= k;
  }
  void rotate_direction(double c, double s) override;
  bool equal_within(const ZRV2_scale_trf_base& other, double tolerance) const override;
  bool solve_factor(const ZRV2_scale_trf_base& other, double value) override;
  bool is_identity_within(double tolerance) const override;
  bool is_exact_identity() const override { return f1 == 1.0 && f2 == 1.0; }
  bool is_uniform_within(double tolerance) const override;
  bool is_uniform() const override { return f1 == f2; }
  bool is_non_degenerate(double tolerance) const override;
  bool same_direction(const ZRV2_scale_trf_base& other) const override;
  ZRV2_direction_2d& direction(ZRV2_direction_2d& out) const override;
  ZRV2_direction_2d& normal(ZRV2_direction_2d& out) const override;
  void to_matrix(double out[4]) const override;
  void apply(double& x, double& y) const override;
  void apply_inverse(double& x, double& y) const override;
  double factor() const override { return f1; }
  double max_factor() const override { return f1 > f2 ? f1 : f2; }
  double first_factor() const override { return f1; }
  double second_factor() const override { return f2; }
};

// Tolerance of the uniformity and same-direction tests of scale products: 1e-10.
inline constexpr double zrv2_scale_tolerance() { return 1e-10; }

ZRV2_iso_scale_transform_2d* zrv2_new_iso_scale(double factor);
ZRV2_iso_scale_transform_2d* zrv2_new_iso_scale(const ZRV2_iso_scale_transform_2d& source);
ZRV2_iso_scale_transform_2d* zrv2_new_iso_scale();
ZRV2_orth_scale_transform_2d* zrv2_new_orth_scale(double first, double second, const ZRV2_direction_2d& direction);
ZRV2_orth_scale_transform_2d* zrv2_new_orth_scale(const ZRV2_orth_scale_transform_2d& source);
