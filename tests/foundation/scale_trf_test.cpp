/*
 * Exercises the three kinds of scale part (0 identity, 1 uniform, 2 two factors along and across a
 * direction) through their common base and as used by the full transform. The operations mix
 * kinds, so the tests pair different ones and check which factors and direction the result takes.
 * The identity is one shared instance that ignores changes, while clones of the other kinds are
 * new objects that the caller must delete. Several tests change one object step by step, so their
 * expectations hold only in the written order.
 */
#include "foundation/values/scale_trf_base.h"
#include "foundation/values/transform_2d.h"
#include "manager/identity_trf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {
constexpr double kEps = 1e-12;
const double kC30 = std::cos(std::numbers::pi / 6);
const double kS30 = std::sin(std::numbers::pi / 6);
}  // namespace

TEST(ScaleTrfTest, OrthInverseUndoesApplyAndMatrixMatchesApply) {
  const ZRV2_orth_scale_transform_2d orth(2.0, 0.5, kC30, kS30);
  const double points[][2] = {{1, 0}, {0, 1}, {-3.5, 2.25}, {1e3, -7}};
  double m[4];
  orth.to_matrix(m);
  // A stretch along one direction and across it has a symmetric matrix; here both off-diagonal
  // entries are (2 - 0.5) * cos 30 * sin 30, about 0.65.
  EXPECT_DOUBLE_EQ(m[1], m[2]);
  for (const auto& p : points) {
    double x = p[0], y = p[1];
    // apply works in place, so the untouched p serves as input for the matrix check and as the
    // target for the inverse.
    orth.apply(x, y);
    EXPECT_NEAR(x, m[0] * p[0] + m[1] * p[1], 1e-9);
    EXPECT_NEAR(y, m[2] * p[0] + m[3] * p[1], 1e-9);
    orth.apply_inverse(x, y);
    EXPECT_NEAR(x, p[0], 1e-9);
    EXPECT_NEAR(y, p[1], 1e-9);
  }
  // Along the direction by f1, across by f2.
  double x = kC30, y = kS30;
  orth.apply(x, y);
  EXPECT_NEAR(x, 2 * kC30, kEps);
  EXPECT_NEAR(y, 2 * kS30, kEps);
}

TEST(ScaleTrfTest, FactorOperations) {
  ZRV2_orth_scale_transform_2d orth(2.0, 0.5, 1, 0);
  orth.scale_by(3);
  EXPECT_DOUBLE_EQ(orth.first_factor(), 6);
  EXPECT_DOUBLE_EQ(orth.second_factor(), 1.5);
  EXPECT_DOUBLE_EQ(orth.max_factor(), 6);

  ZRV2_iso_scale_transform_2d iso(1.0);
  const ZRV2_iso_scale_transform_2d two(2.0);
  // 3.0 / 2.0 gives 1.5. The second call is refused and must leave that 1.5 as it was.
  EXPECT_TRUE(iso.solve_factor(two, 3.0));
  EXPECT_DOUBLE_EQ(iso.factor(), 1.5);
  EXPECT_FALSE(iso.solve_factor(two, 1.5));
  EXPECT_DOUBLE_EQ(iso.factor(), 1.5);

  // The inverse of a non-uniform scale cannot be uniform: the iso falls back to 1.
  ZRV2_iso_scale_transform_2d inv(5.0);
  // The starting factor 5 shows that the fallback really writes 1 instead of leaving the old
  // value.
  const ZRV2_orth_scale_transform_2d nonuniform(2, 3, 1, 0);
  inv.set_inverse_of(&nonuniform, 1e-10);
  EXPECT_EQ(inv.factor(), 1.0);
  inv.set_inverse_of(&two, 1e-10);
  EXPECT_EQ(inv.factor(), 0.5);
  // A null source counts as the identity.
  inv.set_inverse_of(nullptr, 1e-10);
  EXPECT_EQ(inv.factor(), 1.0);
}

TEST(ScaleTrfTest, EqualityAcrossKinds) {
  const ZRV2_iso_scale_transform_2d one(1.0), two(2.0);
  const ZRV2_orth_scale_transform_2d orth22(2, 2, 1, 0), along_x(2, 1, 1, 0), along_y(2, 1, 0, 1);
  const ZRV2_scale_trf_base& id = *ZRV2_identity_trf::instance();
  EXPECT_TRUE(one.equal_within(id, 1e-10));
  EXPECT_TRUE(id.equal_within(one, 1e-10));
  EXPECT_FALSE(id.equal_within(two, 1e-10));
  // Kinds may differ as long as the effect is the same: two equal factors match a uniform scale.
  // With unequal factors the direction counts too, so along_x and along_y differ.
  EXPECT_TRUE(two.equal_within(orth22, 1e-10));
  EXPECT_FALSE(along_x.equal_within(along_y, 1e-10));
  EXPECT_FALSE(two.equal_within(along_x, 1e-10));
}

TEST(ScaleTrfTest, OrthMultiplyTakesDirectionOfStretch) {
  ZRV2_orth_scale_transform_2d a(1, 1, 1, 0);
  // With equal factors the direction of `a` has no effect, so the product can adopt the direction
  // of the other operand and stay exact.
  a.multiply_by(ZRV2_orth_scale_transform_2d(2, 1, 0, 1));
  EXPECT_DOUBLE_EQ(a.first_factor(), 2);
  EXPECT_DOUBLE_EQ(a.second_factor(), 1);
  EXPECT_DOUBLE_EQ(a.dx, 0);
  EXPECT_DOUBLE_EQ(a.dy, 1);
  // Two non-uniform scales with different directions: factors multiply pairwise, direction stays.
  ZRV2_orth_scale_transform_2d b(3, 1, 1, 0);
  b.multiply_by(ZRV2_orth_scale_transform_2d(2, 1, 0, 1));
  EXPECT_DOUBLE_EQ(b.first_factor(), 6);
  EXPECT_DOUBLE_EQ(b.dx, 1);
}

TEST(ScaleTrfTest, AssignAverageAndClones) {
  ZRV2_orth_scale_transform_2d orth(3, 4, 0, 1);
  // Assigning the identity resets the direction as well as the factors.
  orth.assign(ZRV2_identity_trf::instance());
  EXPECT_EQ(orth.f1, 1);
  EXPECT_EQ(orth.dx, 1);
  const ZRV2_iso_scale_transform_2d iso2(2.0), iso4(4.0);
  orth.assign(&iso2);
  EXPECT_EQ(orth.f1, 2);
  EXPECT_EQ(orth.f2, 2);
  ZRV2_iso_scale_transform_2d avg;
  avg.set_average_of(&iso2, &iso4);
  EXPECT_EQ(avg.factor(), 3);
  const ZRV2_orth_scale_transform_2d ox(2, 1, 1, 0), oy(4, 1, 0, 1), ox2(4, 3, 1, 0);
  // The factors 7 match neither input, so an unwanted write by the refused average would show.
  ZRV2_orth_scale_transform_2d target(7, 7, 1, 0);
  target.set_average_of(&ox, &oy);  // two non-uniform with different directions: unchanged
  EXPECT_EQ(target.f1, 7);
  // Equal directions allow averaging factor by factor: (2 + 4) / 2 and (1 + 3) / 2.
  target.set_average_of(&ox, &ox2);
  EXPECT_EQ(target.f1, 3);
  EXPECT_EQ(target.f2, 2);

  // The identity clones to itself, so this result is not put in a unique_ptr; deleting it would
  // hit the shared instance.
  EXPECT_EQ(ZRV2_identity_trf::instance()->clone(), ZRV2_identity_trf::instance());
  std::unique_ptr<ZRV2_scale_trf_base> c1(iso2.clone());
  EXPECT_EQ(c1->kind, 1);
  EXPECT_EQ(c1->factor(), 2);
  // Inversion takes the reciprocal of each factor, 4 to 0.25, and keeps the direction.
  std::unique_ptr<ZRV2_scale_trf_base> c2(oy.inverse_clone());
  EXPECT_EQ(c2->kind, 2);
  EXPECT_EQ(c2->first_factor(), 0.25);
  ZRV2_direction_2d d;
  c2->direction(d);
  EXPECT_EQ(d.y, 1);
  // The target needs a kind that can hold both inputs, so one non-uniform input makes it kind 2
  // with that input's direction.
  std::unique_ptr<ZRV2_scale_trf_base> t(ZRV2_scale_trf_base::make_average_target(&iso2, &oy));
  EXPECT_EQ(t->kind, 2);
  t->direction(d);
  EXPECT_EQ(d.y, 1);
  EXPECT_EQ(ZRV2_scale_trf_base::make_average_target(nullptr, ZRV2_identity_trf::instance()),
            ZRV2_identity_trf::instance());
}

TEST(ScaleTrfTest, SizeBoundIdentityVersusBaseDefault) {
  const ZRV2_scale_trf_base& id = *ZRV2_identity_trf::instance();
  EXPECT_EQ(id.size_bound(5.0, 3.0), 3.0);  // identity answers the size unchanged
  const ZRV2_iso_scale_transform_2d iso(2.0);
  // The bound is the larger of this product and the given size: 10 * 5 * 2 = 100 beats 3, but not
  // the 1000 below.
  EXPECT_NEAR(iso.size_bound(5.0, 3.0), 100.0, 1e-9);  // 10 x reference x factor
  EXPECT_EQ(iso.size_bound(5.0, 1000.0), 1000.0);
  const ZRV2_orth_scale_transform_2d orth(0.5, 3.0, 1, 0);
  EXPECT_NEAR(orth.size_bound(1.0, 2.0), 30.0, 1e-9);  // uses the larger factor
}

TEST(IdentityTrfTest, SharedInstanceIsInertAndSurvivesTransforms) {
  ZRV2_identity_trf* id = ZRV2_identity_trf::instance();
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id, ZRV2_identity_trf::instance());
  EXPECT_EQ(id->kind, 0);
  // The setters are accepted and do nothing; otherwise one caller could change the scale of every
  // transform sharing the instance.
  id->set_factor(5);
  id->scale_by(3);
  id->set_direction(ZRV2_direction_2d(0, 1));
  EXPECT_EQ(id->factor(), 1.0);
  double x = 2, y = 3;
  id->apply(x, y);
  id->apply_inverse(x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 3);
  double m[4];
  id->to_matrix(m);
  EXPECT_EQ(m[0], 1);
  EXPECT_EQ(m[1], 0);
  EXPECT_EQ(m[2], 0);
  EXPECT_EQ(m[3], 1);
  {
    ZRV2_transform_2d a, b;
    // Default transforms point at the shared identity, so their destructors must not free it. The
    // inner block ends their lives before the checks that follow.
    EXPECT_EQ(&a.scale_part(), &b.scale_part());
  }
  // Both destroyed: the shared part is still alive and unchanged.
  EXPECT_EQ(ZRV2_identity_trf::instance()->kind, 0);
  ZRV2_transform_2d c;
  EXPECT_EQ(&c.scale_part(), id);
}
