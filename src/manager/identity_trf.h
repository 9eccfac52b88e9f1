#pragma once
// The identity scale part (kind 0), shared by every transform that does not scale. One process-wide
// instance, built on first use and never modified: every mutating operation does nothing. Transforms
// never delete it (they delete a scale part only when its kind is non-zero).

#include "foundation/values/scale_trf_base.h"

class ZRV2_identity_trf final : public ZRV2_scale_trf_base {
 public:
  constexpr ZRV2_identity_trf() : ZRV2_scale_trf_base(kIdentity) {}

  // The shared instance; never null. Every transform asks for it when it is made, so it is a
  // constant-initialised object read without the guard of a first-use static.
  static ZRV2_identity_trf* instance() { return &shared_; }

  void set_identity() override {}
  void assign(const ZRV2_scale_trf_base*) override {}
  void set_factor(double) override {}
  void set_inverse_of(const ZRV2_scale_trf_base*, double) override {}
  void set_average_of(const ZRV2_scale_trf_base*, const ZRV2_scale_trf_base*) override {}
  void multiply_by(const ZRV2_scale_trf_base&) override {}
  void scale_by(double) override {}
  // True when the other is of kind 0 or the identity within the tolerance.
  bool equal_within(const ZRV2_scale_trf_base& other, double tolerance) const override;
  // The size unchanged.
  double size_bound(double, double size) const override { return size; }
  void to_matrix(double out[4]) const override;
  void apply(double&, double&) const override {}
  void apply_inverse(double&, double&) const override {}

 private:
  static ZRV2_identity_trf shared_;
};
