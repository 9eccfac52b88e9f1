/*
 * Tests the plane transform that combines rotation, translation, a uniform factor and radius
 * changes, and its transfer into the full transform. Setters overwrite or extend the state of one
 * object, so later checks in a test build on earlier calls. Radius changes are carried beside the
 * point mapping: they follow their own rules under inversion and composition and do not affect
 * is_identity.
 */
#include "foundation/values/scale_trf_base.h"
#include "foundation/values/simple_transform_2d.h"
#include "foundation/values/transform_2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {
// Takes the point by value, so calls can be nested and the caller's point stays unchanged.
ZRV2_vector_2d Apply(const ZRV2_simple_transform_2d& t, ZRV2_vector_2d p) {
  t.apply_to_point(p);
  return p;
}
}  // namespace

TEST(SimpleTransformTest, RotationAboutAndShortPair) {
  ZRV2_simple_transform_2d t;
  EXPECT_EQ(t.set_rotation_about({1, 0}, 1, 0), 0);
  // The offset (1, 0) from the centre becomes (0, -1), a clockwise quarter turn.
  const ZRV2_vector_2d q = Apply(t, {2, 0});
  EXPECT_NEAR(q.x, 1, 1e-15);
  EXPECT_NEAR(q.y, -1, 1e-15);
  t.tx = 5;
  // A pair this short gives no usable direction, so the result is the identity and the translation
  // set just above is cleared too.
  EXPECT_EQ(t.set_rotation_about({1, 0}, 1e-7, 1e-7), 0);
  EXPECT_TRUE(t.is_identity());
}

TEST(SimpleTransformTest, InverseComposesToIdentityButKeepsHalfRadiusChange) {
  ZRV2_simple_transform_2d t;
  t.set_rotation(0.7);
  t.translate({3, -2});
  t.factor = 2;
  t.rc1 = 0.8;
  ZRV2_simple_transform_2d inv;
  EXPECT_EQ(inv.set_inverse_of(t), 1);
  ZRV2_simple_transform_2d product = t;
  inv.compose_into(product);
  EXPECT_TRUE(product.is_identity());
  // The inverse holds -0.8 / 2 = -0.4, and composition simply adds it to 0.8.
  EXPECT_DOUBLE_EQ(product.rc1, 0.4);  // radius changes are not rescaled by composition
  const ZRV2_vector_2d p = Apply(inv, Apply(t, {1.5, 2.5}));
  EXPECT_NEAR(p.x, 1.5, 1e-12);
  EXPECT_NEAR(p.y, 2.5, 1e-12);
  ZRV2_simple_transform_2d tiny;
  tiny.factor = 1e-12;
  tiny.tx = 1;
  // A factor this close to zero has no usable inverse: the call returns 0 and resets the target to
  // the identity.
  EXPECT_EQ(inv.set_inverse_of(tiny), 0);
  EXPECT_TRUE(inv.is_identity());
}

TEST(SimpleTransformTest, MatrixBitsAndRadiusChanges) {
  double m[9], rc1, rc2, f;
  ZRV2_simple_transform_2d t;
  t.set_translation({1, 2});
  EXPECT_EQ(t.to_matrix(m, &rc1, &rc2, &f), 1);
  EXPECT_EQ(m[2], 1);
  EXPECT_EQ(m[5], 2);
  ZRV2_simple_transform_2d scaled;
  scaled.factor = 2;
  EXPECT_EQ(scaled.to_matrix(m, &rc1, &rc2, &f), 9);
  // With factor 2 the change is stored as 1 / 2 and the call returns false; without scaling it is
  // stored as given and returns true.
  EXPECT_FALSE(scaled.add_radius_change(1));
  EXPECT_EQ(scaled.rc1, 0.5);
  ZRV2_simple_transform_2d plain;
  EXPECT_TRUE(plain.add_radius_change(1));
  EXPECT_EQ(plain.rc1, 1);
  const double mat[9] = {0, 3, 4, -3, 0, 5, 0, 0, 1};
  const double factor = 1.5;
  // The rotation part has length 3 and is normalised; the factor comes from its own argument, not
  // from that length.
  plain.from_matrix(mat, nullptr, nullptr, &factor);
  EXPECT_DOUBLE_EQ(plain.s, 1);
  EXPECT_EQ(plain.rc1, 0);  // missing: reset
  plain.rc1 = 2;
  plain.from_matrix(mat, nullptr, nullptr, nullptr, true);
  EXPECT_EQ(plain.rc1, 2);  // missing: kept
  EXPECT_EQ(plain.factor, 1.5);
}

TEST(SimpleTransformTest, AnglesMidwayAndTransfer) {
  ZRV2_simple_transform_2d t;
  t.set_rotation(0.25);
  t.add_rotation_angle(0.5);
  EXPECT_NEAR(t.rotation_angle(), 0.75, 1e-15);
  ZRV2_simple_transform_2d a, b, mid;
  a.set_rotation(std::numbers::pi / 2);
  b.set_rotation(-std::numbers::pi / 2);
  a.factor = 2;
  b.factor = 4;
  // The two directions are opposite and would cancel if added as vectors; the midway angle of 0 is
  // still found.
  mid.set_midway(a, b);
  EXPECT_NEAR(mid.c, 1, 1e-15);
  EXPECT_NEAR(mid.s, 0, 1e-15);
  EXPECT_EQ(mid.factor, 3);
  ZRV2_vector_2d tr;
  EXPECT_TRUE(t.is_translation_only(&tr, 1) == false);

  ZRV2_simple_transform_2d simple;
  simple.set_rotation(0.3);
  simple.factor = 2.5;
  simple.rc1 = 1;
  ZRV2_transform_2d full;
  EXPECT_FALSE(full.assign_from_simple(nullptr));
  EXPECT_TRUE(full.assign_from_simple(&simple));
  EXPECT_EQ(full.scale_kind(), 1);
  EXPECT_EQ(full.scale_part().factor(), 2.5);
  EXPECT_EQ(full.rc1, 1);
  ZRV2_transform_2d orth(0, 0, zrv2_new_orth_scale(2, 1, ZRV2_direction_2d(1, 0)), 1, 0, {0, 0});
  orth.assign_from_simple(&simple);
  EXPECT_EQ(orth.scale_part().first_factor(), 2);  // a non-uniform scale is kept
}
