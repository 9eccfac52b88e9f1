/*
 * Checks plane transforms that hold an optional scale part, a rotation, a translation and two
 * radius changes, mostly by moving points and comparing the images. The scale acts first, then the
 * rotation, then the translation. Products, inverses and powers are compared with the same steps
 * applied point by point, so the expected values do not depend on how the composed transform
 * stores its parts. The random cases use fixed seeds, and tests of reset or overwrite behaviour
 * start from a transform that is not the identity.
 */
#include "foundation/values/scale_trf_base.h"
#include "foundation/values/transform_2d.h"
#include "manager/identity_trf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kAng = 1e-10;
// Ten times the double epsilon of about 2.22e-16, used as a relative tolerance for composition,
// whereas kAng and kLin bound angles and lengths.
constexpr double kRel = 2.220446049250313e-15;
constexpr double kLin = 1e-9;

// Compares each coordinate on its own, so the distance between the points may slightly exceed tol.
// A failure is reported at the lines in here, not at the calling line.
void ExpectVec(const ZRV2_vector_2d& v, double x, double y, double tol = 1e-12) {
  EXPECT_NEAR(v.x, x, tol);
  EXPECT_NEAR(v.y, y, tol);
}

// Takes the point by value because apply_exact overwrites its argument. The caller's point
// survives, and calls can be nested to apply several transforms in turn.
ZRV2_vector_2d Apply(const ZRV2_transform_2d& t, ZRV2_vector_2d p) {
  t.apply_exact(p);
  return p;
}

// A transform with rotation angle, translation and a scale part of the given kind.
ZRV2_transform_2d Make(double angle, double tx, double ty, int kind, double f1 = 1.0, double f2 = 1.0,
                       double dir = 0.0) {
  // Kind 0 leaves this null and ignores f1, f2 and dir; kind 1 reads only f1. The scale object is
  // handed to the transform and not freed here.
  ZRV2_scale_trf_base* scale = nullptr;
  if (kind == 1) scale = zrv2_new_iso_scale(f1);
  // The angle dir, in radians, gives the axis along which f1 acts; f2 acts across it.
  if (kind == 2) scale = zrv2_new_orth_scale(f1, f2, ZRV2_direction_2d(std::cos(dir), std::sin(dir)));
  return ZRV2_transform_2d(0.0, 0.0, scale, std::cos(angle), std::sin(angle), ZRV2_vector_2d(tx, ty));
}
}  // namespace

// Fixes the sign convention: x' = c x + s y and y' = -s x + c y. A quarter turn has c = 0 and s =
// 1, which sends (1, 0) to (0, -1).
TEST(TransformTest, RotationTurnsClockwise) {
  ZRV2_transform_2d t;
  t.set_rotation(kPi / 2);
  ExpectVec(Apply(t, {1, 0}), 0, -1);
  EXPECT_NEAR(t.rotation_angle(kAng), kPi / 2, 1e-15);
  ZRV2_transform_2d about;
  // The pair is given as sine, then cosine, so (1, 0) is a quarter turn. Keeping the centre (1, 0)
  // fixed needs the translation (1, 1), because the rotation alone sends the centre to (0, -1).
  // The point (2, 0) then goes to (0, -2) + (1, 1) = (1, -1).
  about.set_rotation_about({1, 0}, 1, 0, 1e-6);
  ExpectVec(Apply(about, {1, 0}), 1, 0);
  ExpectVec(Apply(about, {2, 0}), 1, -1);
  // The transform still holds the quarter turn from above, so the identity check shows that a too
  // short pair resets it rather than leaving it alone.
  about.set_rotation_about({1, 0}, 1e-8, 0, 1e-6);  // pair shorter than the tolerance
  EXPECT_TRUE(about.is_identity(kAng, kLin));
  ZRV2_vector_2d z;
  // The arguments are x, y, c and s: -s x + c y = -1 * 1 + 0 * 0 = -1.
  EXPECT_EQ(zrv2_rotate_coordinates(z, 1, 0, 0, 1).y, -1);
}

TEST(TransformTest, ScalePartsComposeWithRotation) {
  ZRV2_transform_2d rotation;
  rotation.set_rotation(kPi / 2);
  ZRV2_transform_2d orth = Make(0, 0, 0, 2, 2.0, 1.0, 0.0);
  // The receiver acts after the argument, and the product overwrites the argument. Here (1, 0) is
  // first stretched to (2, 0) and then turned to (0, -2).
  rotation.compose_into(orth, kAng, kRel);
  ExpectVec(Apply(orth, {1, 0}), 0, -2);
  ZRV2_transform_2d iso = Make(0, 0, 0, 1, 2.0);
  rotation.compose_into(iso, kAng, kRel);
  ExpectVec(Apply(iso, {1, 0}), 0, -2);
  ExpectVec(Apply(iso, {0, 1}), 2, 0);
}

TEST(TransformTest, ComposeMatchesPointwiseApplication) {
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  std::uniform_real_distribution<double> f(0.5, 2.0);
  // (kind of A, kind of B): uniform outer parts and orth-with-plain mixes compose exactly.
  const int pairs[][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}, {2, 0}, {0, 2}, {1, 2}, {2, 1}};
  for (const auto& pr : pairs) {
    for (int trial = 0; trial < 5; ++trial) {
      // The order in which C++ evaluates function arguments is unspecified, so the same seed may
      // give the parameters different values under another compiler. The checks must therefore
      // hold for any draw in the ranges, not just for one known set.
      const ZRV2_transform_2d a = Make(u(rng), u(rng), u(rng), pr[0], f(rng), f(rng), u(rng));
      const ZRV2_transform_2d b = Make(u(rng), u(rng), u(rng), pr[1], f(rng), f(rng), u(rng));
      ZRV2_transform_2d ab;
      // The result is the middle argument. The last argument acts first, matching Apply(a,
      // Apply(b, p)) below.
      ZRV2_transform_2d::compose(a, ab, b, kAng, kRel);
      for (const ZRV2_vector_2d p : {ZRV2_vector_2d(1, 0), ZRV2_vector_2d(-2, 0.5), ZRV2_vector_2d(0.3, 4)}) {
        const ZRV2_vector_2d expected = Apply(a, Apply(b, p));
        ExpectVec(Apply(ab, p), expected.x, expected.y, 1e-9);
      }
    }
  }
}

TEST(TransformTest, RadiusChangesComposeUnderUniformFactor) {
  ZRV2_transform_2d a = Make(0.3, 1, 2, 1, 2.0);
  a.rc1 = 0.5;
  a.rc2 = -1;
  ZRV2_transform_2d b = Make(-0.2, 0, 1, 0);
  b.rc1 = 1;
  b.rc2 = 2;
  a.compose_into(b, kAng, kRel);
  // The inner radius change is multiplied by the outer factor, then the outer change is added
  // unscaled: 2 * 1 + 0.5 = 2.5. Applying the factor to the wrong side would give 1 + 2 * 0.5 = 2.
  EXPECT_DOUBLE_EQ(b.rc1, 2 * 1 + 0.5);
  EXPECT_DOUBLE_EQ(b.rc2, 2 * 2 - 1);
  EXPECT_DOUBLE_EQ(b.scale_part().factor(), 2.0);
  // A non-uniform outer scale leaves the radius changes alone.
  ZRV2_transform_2d c = Make(0, 0, 0, 0);
  c.rc1 = 3;
  Make(0, 0, 0, 2, 2.0, 1.0).compose_into(c, kAng, kRel);
  EXPECT_EQ(c.rc1, 3);
}

TEST(TransformTest, InverseUndoesComposition) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-3.0, 3.0);
  for (int kind = 0; kind <= 2; ++kind) {
    for (int trial = 0; trial < 5; ++trial) {
      // Kind 1 uses factors from 1.5 to 1.9 and kind 2 adds 0.7 across its axis. They stay far
      // from zero, so the inverse exists and rounding errors remain well below 1e-9.
      const ZRV2_transform_2d t = Make(u(rng), u(rng), u(rng), kind, 1.5 + trial * 0.1, 0.7, u(rng));
      ZRV2_transform_2d inv;
      t.inverse(inv, 1e-10);
      ZRV2_transform_2d in_place;
      // Same inversion, but written into the receiver and reporting success; inverse writes to its
      // first argument instead.
      EXPECT_TRUE(in_place.set_inverse_of(t, 1e-10));
      for (const ZRV2_vector_2d p : {ZRV2_vector_2d(1, 0), ZRV2_vector_2d(-2, 0.5)}) {
        ExpectVec(Apply(inv, Apply(t, p)), p.x, p.y, 1e-9);
        ExpectVec(Apply(t, Apply(inv, p)), p.x, p.y, 1e-9);
        ExpectVec(Apply(in_place, Apply(t, p)), p.x, p.y, 1e-9);
      }
    }
  }
  // Iso factor 2 with rotation and translation: composition is the identity and rc1 becomes -rc1 / 2.
  ZRV2_transform_2d t = Make(0.7, 3, -1, 1, 2.0);
  t.rc1 = 0.8;
  ZRV2_transform_2d inv;
  t.inverse(inv, 1e-10);
  EXPECT_DOUBLE_EQ(inv.rc1, -0.4);
  ZRV2_transform_2d product;
  ZRV2_transform_2d::compose(t, product, inv, kAng, kRel);
  EXPECT_TRUE(product.is_identity(1e-12, 1e-12));
}

TEST(TransformTest, DegenerateScaleInvertsToIdentity) {
  // The factor 1e-14 lies below the tolerance 1e-10 passed to the inversions, so it counts as not
  // invertible. Both targets start with a rotation and a translation, which shows that failure
  // overwrites them with the identity.
  const ZRV2_transform_2d t = Make(0.5, 1, 1, 1, 1e-14);
  ZRV2_transform_2d inv = Make(0.1, 5, 5, 0);
  t.inverse(inv, 1e-10);
  EXPECT_TRUE(inv.is_identity(kAng, kLin));
  ZRV2_transform_2d in_place = Make(0.1, 5, 5, 0);
  EXPECT_FALSE(in_place.set_inverse_of(t, 1e-10));
  EXPECT_TRUE(in_place.is_identity(kAng, kLin));
}

TEST(TransformTest, PowerOfMovingTransformIsRepeatedComposition) {
  const double a = 0.3;
  const ZRV2_transform_2d t = Make(a, 1.0, -2.0, 0);
  ZRV2_transform_2d p3;
  t.power(p3, 3, kAng, kRel, kLin);
  ASSERT_FALSE(p3.is_identity(kAng, kLin));
  EXPECT_NEAR(p3.rotation_angle(kAng), 3 * a, 1e-12);
  ZRV2_transform_2d expected;
  // Starts from the identity and puts t after the product so far, so three passes give t applied
  // three times.
  for (int i = 0; i < 3; ++i) t.compose_into(expected, kAng, kRel);
  EXPECT_NEAR(p3.tx, expected.tx, 1e-12);
  EXPECT_NEAR(p3.ty, expected.ty, 1e-12);
  // Other exponents, negative ones and a scaled transform against pointwise repetition.
  const ZRV2_transform_2d scaled = Make(-0.2, 0.5, 0.25, 1, 1.1);
  // The exponents 0, 1, 2 and -1 have their own test below; these cover odd and even values of
  // both signs.
  for (int k : {-5, -3, -2, 3, 4, 7}) {
    for (const ZRV2_transform_2d* base : {&t, &scaled}) {
      ZRV2_transform_2d pk;
      base->power(pk, k, kAng, kRel, kLin);
      ZRV2_transform_2d step;
      if (k > 0) {
        step = *base;
      } else {
        // A negative exponent means repeating the inverse: power -3 must equal three inverse
        // steps.
        base->inverse(step, kRel);
      }
      ZRV2_vector_2d q(0.7, -1.3);
      for (int i = 0; i < std::abs(k); ++i) step.apply_exact(q);
      ExpectVec(Apply(pk, {0.7, -1.3}), q.x, q.y, 1e-9);
    }
  }
}

TEST(TransformTest, PowerSpecialExponentsAndPureRadiusChange) {
  ZRV2_transform_2d r;
  r.rc1 = 0.5;
  ZRV2_transform_2d p;
  // With no rotation, translation or scale, the radius change simply adds up: 3 * 0.5 = 1.5.
  r.power(p, 3, kAng, kRel, kLin);
  EXPECT_DOUBLE_EQ(p.rc1, 1.5);
  const ZRV2_transform_2d t = Make(0.4, 1, 2, 1, 1.5);
  // The same p receives each of the following powers, so every call has to replace the rotation,
  // translation and scale left by the one before.
  t.power(p, 0, kAng, kRel, kLin);
  EXPECT_TRUE(p.is_identity(kAng, kLin));
  t.power(p, 1, kAng, kRel, kLin);
  ExpectVec(Apply(p, {1, 1}), Apply(t, {1, 1}).x, Apply(t, {1, 1}).y);
  t.power(p, 2, kAng, kRel, kLin);
  const ZRV2_vector_2d twice = Apply(t, Apply(t, {1, 1}));
  ExpectVec(Apply(p, {1, 1}), twice.x, twice.y, 1e-12);
  t.power(p, -1, kAng, kRel, kLin);
  ExpectVec(Apply(p, Apply(t, {1, 1})), 1, 1, 1e-12);
}

TEST(TransformTest, MatrixForApplicationAndBitCodes) {
  double m[9];
  // The outputs start at 7, a value that no case expects, so the check that f is 1 shows the call
  // wrote it.
  double rc1 = 7, rc2 = 7, f = 7;
  const ZRV2_transform_2d id;
  EXPECT_EQ(id.to_matrix(m, kAng, kLin, &rc1, &rc2, &f), 0);
  const double unit[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(m[i], unit[i]) << i;
  EXPECT_EQ(f, 1.0);

  ZRV2_transform_2d t;
  t.set_rotation(kPi / 6);
  t.translate({2, 3});
  EXPECT_EQ(t.to_matrix(m, kAng, kLin, &rc1, &rc2, &f), 1);
  const double c = std::cos(kPi / 6), s = std::sin(kPi / 6);
  // Row-major layout with the translation in the third column. The minus sign on the sine in the
  // second row is the clockwise convention.
  const double expected[9] = {c, s, 2, -s, c, 3, 0, 0, 1};
  for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(m[i], expected[i]) << i;

  ZRV2_transform_2d radius;
  radius.rc1 = 0.5;
  // Without a matrix to fill, the code is 0 even though a radius change is present; the same
  // transform gives 2 on the next line.
  EXPECT_EQ(radius.to_matrix(nullptr, kAng, kLin, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(radius.to_matrix(m, kAng, kLin, &rc1, &rc2, &f), 2);
  EXPECT_EQ(rc1, 0.5);
  // A radius change below 0.2 x the linear tolerance is not reported.
  radius.rc1 = 0.1 * kLin;
  EXPECT_EQ(radius.to_matrix(m, kAng, kLin, &rc1, &rc2, &f), 0);

  ZRV2_transform_2d full = Make(0.2, 1, 1, 2, 3.0, 1.0);
  full.rc1 = 1;
  full.rc2 = 1;
  // A move contributes 1 and the first radius change 2, as seen above. The remaining 12 comes from
  // the second radius change and the scale together.
  EXPECT_EQ(full.to_matrix(m, kAng, kLin, &rc1, &rc2, &f), 15);
  EXPECT_EQ(f, 3.0);
  EXPECT_DOUBLE_EQ(m[0], std::cos(0.2));  // the scale is never folded into the matrix
}

TEST(TransformTest, MatrixInput) {
  const double m[9] = {0, 2, 5, -2, 0, 6, 0, 0, 1};  // unnormalised quarter turn
  const double r1 = 0.25;
  ZRV2_transform_2d t(m, 1e-10, &r1, nullptr, nullptr);
  // The pair (0, 2) from the first row is normalised to c = 0 and s = 1. The translation is taken
  // as it stands, not divided by 2.
  EXPECT_DOUBLE_EQ(t.c, 0);
  EXPECT_DOUBLE_EQ(t.s, 1);
  EXPECT_EQ(t.tx, 5);
  EXPECT_EQ(t.ty, 6);
  EXPECT_EQ(t.rc1, 0.25);
  // The constructor turns a missing radius change into 0, while set_from_matrix below keeps the
  // old value.
  EXPECT_EQ(t.rc2, 0);
  const double shear[9] = {1, 0.5, 0, 0, 1, 0, 0, 0, 1};
  const double factor = 2;
  // The first two columns, (1, 0) and (0.5, 1), have dot product 0.5, far above 1e-6, so the
  // matrix is no rotation and the result is false. The factor is stored all the same, so a false
  // return does not mean that the transform was left untouched.
  EXPECT_FALSE(t.set_from_matrix(shear, 1e-6, 1e-10, nullptr, nullptr, &factor));
  EXPECT_EQ(t.rc1, 0.25);  // not given: unchanged
  EXPECT_DOUBLE_EQ(t.scale_part().factor(), 2);
  EXPECT_TRUE(t.set_from_matrix(m, 1e-6, 1e-10, nullptr, nullptr, nullptr));
  EXPECT_TRUE(t.set_from_matrix(nullptr, 1e-6, 1e-10, nullptr, nullptr, nullptr));
}

TEST(TransformTest, MidwayAndTests) {
  ZRV2_transform_2d a, b, mid;
  a.set_rotation(kPi / 2);
  b.set_rotation(-kPi / 2);
  // The pairs (c, s) are (0, 1) and (0, -1). They cancel when added, so averaging them gives no
  // direction; the expected result is no rotation.
  mid.set_midway(a, b, 1e-6, kAng, kLin);
  EXPECT_NEAR(mid.c, 1, 1e-15);
  EXPECT_NEAR(mid.s, 0, 1e-15);
  b.set_rotation(0.5);
  b.translate({2, 0});
  mid.set_midway(ZRV2_transform_2d(), b, 1e-6, kAng, kLin);
  EXPECT_NEAR(mid.tx, 2, 0);  // identity side: the other one
  a.set_rotation(0.3);
  mid.set_midway(a, b, 1e-6, kAng, kLin);
  // Angles 0.3 and 0.5 meet at 0.4, and the translations 0 and 2 meet at 1.
  EXPECT_NEAR(mid.rotation_angle(kAng), 0.4, 1e-12);
  EXPECT_NEAR(mid.tx, 1, 1e-15);

  ZRV2_transform_2d half;
  half.set_rotation(kPi);
  half.translate({1, 2});
  ZRV2_vector_2d tr;
  // With 0 as the last argument a half turn passes, although it reverses directions, and tr still
  // receives the translation.
  EXPECT_TRUE(half.is_translation_only(1e-10, 1.0, &tr, 0));
  ExpectVec(tr, 1, 2);
  // The second argument bounds the rotation: an angle of 0.1 is too large for 1e-3 but fits within
  // 0.5.
  EXPECT_FALSE(Make(0.1, 0, 0, 0).is_translation_only(1e-10, 1e-3, nullptr, 1));
  EXPECT_TRUE(Make(0.1, 0, 0, 0).is_translation_only(1e-10, 0.5, nullptr, 1));
  // There is no rotation here; the factor 2 alone makes the test fail.
  EXPECT_FALSE(Make(0, 0, 0, 1, 2.0).is_rotation_free(1e-10, nullptr));
  ZRV2_transform_2d sized;
  sized.rc2 = 0.3 * kLin;
  EXPECT_TRUE(sized.is_identity(kAng, kLin));
  EXPECT_FALSE(sized.is_identity_incl_sizes(kAng, kLin));
  // The last argument picks the outcome: 1 accepts this radius change as is_identity does, 0
  // rejects it as is_identity_incl_sizes does.
  EXPECT_TRUE(sized.is_identity_with(0.0, 0.0, kAng, kLin, 1));
  EXPECT_FALSE(sized.is_identity_with(0.0, 0.0, kAng, kLin, 0));
}

TEST(TransformTest, CopiesAreDeepAndKeepScaleKinds) {
  ZRV2_transform_2d a = Make(0.1, 1, 2, 2, 3.0, 0.5, 0.4);
  ZRV2_transform_2d b(a);
  EXPECT_NE(&a.scale_part(), &b.scale_part());
  b.scale_part().scale_by(2);
  EXPECT_EQ(a.scale_part().first_factor(), 3.0);
  // A transform holding a uniform scale takes a copy of a non-uniform one rather than dropping it.
  ZRV2_transform_2d iso = Make(0, 0, 0, 1, 5.0);
  iso = a;
  EXPECT_EQ(iso.scale_kind(), 2);
  EXPECT_EQ(iso.scale_part().second_factor(), 0.5);
  // Resets keep the owned object at factor 1.
  iso.set_identity();
  EXPECT_EQ(iso.scale_kind(), 2);
  EXPECT_TRUE(iso.is_identity(kAng, kLin));
  iso.drop_identity_scale(1e-10);
  // A transform without a scale of its own still returns a valid reference, to the object given by
  // instance(). Comparing addresses is how the test sees that the owned scale is gone.
  EXPECT_EQ(&iso.scale_part(), ZRV2_identity_trf::instance());
  ZRV2_transform_2d plain;
  plain = a;
  const ZRV2_transform_2d identity;
  plain = identity;
  EXPECT_EQ(plain.scale_kind(), 2);  // assigned in place, back to factor 1
  EXPECT_TRUE(plain.scale_is_identity_within(1e-12));
}

TEST(TransformTest, FactorsAndRadiusChanges) {
  ZRV2_transform_2d t;
  // Setting factor 1 on a transform without a scale creates no scale object.
  t.set_uniform_factor(1.0);
  EXPECT_TRUE(t.has_no_scale());
  t.add_radius_change(1.0, 1e-10);
  EXPECT_EQ(t.rc1, 1.0);
  t.set_uniform_factor(2.0);
  EXPECT_EQ(t.scale_kind(), 1);
  t.add_radius_change(1.0, 1e-10);
  // The added change is divided by the factor first: 1 + 1 / 2 = 1.5.
  EXPECT_EQ(t.rc1, 1.5);
  t.add_to_factor(0.5);
  EXPECT_EQ(t.scale_part().factor(), 2.5);
  ZRV2_transform_2d orth = Make(0, 0, 0, 2, 2.0, 1.0);
  orth.set_uniform_factor(4);  // non-uniform orth: left alone
  EXPECT_EQ(orth.scale_part().first_factor(), 2.0);
  orth.add_radius2_change(1.0, 1e-10);
  // Under a non-uniform scale there is no single factor to divide by, and the radius change stays
  // at 0.
  EXPECT_EQ(orth.rc2, 0.0);
  ZRV2_transform_2d degenerate = Make(0, 0, 0, 1, 0.0);
  degenerate.add_radius_change(1.0, 1e-10);
  // Factor 0 is below the tolerance, so the change is added undivided.
  EXPECT_EQ(degenerate.rc1, 1.0);

  ZRV2_transform_2d a = Make(0, 0, 0, 1, 2.0), b = Make(0, 0, 0, 1, 1.0);
  EXPECT_TRUE(zrv2_solve_scale_factor(a, 1e-10, 3.0, b));
  // Solves a's factor times b's factor = 3, so 3 / 2 = 1.5.
  EXPECT_EQ(b.scale_part().factor(), 1.5);
  EXPECT_EQ(zrv2_scale_max_factor(Make(0, 0, 0, 2, 0.5, 3.0)), 3.0);
  EXPECT_EQ(zrv2_scale_first_factor(ZRV2_transform_2d()), 1.0);
  // Only the scales are compared: the rotation and translation differ, and an orth scale with
  // equal factors 2 and 2 matches a uniform 2.
  EXPECT_TRUE(a.same_scale_within(Make(1, 1, 1, 2, 2.0, 2.0), 1e-10));
  EXPECT_FALSE(a.same_scale_within(ZRV2_transform_2d(), 1e-10));
}

TEST(TransformTest, ScalingAndStretchingComposeAfterTransform) {
  const ZRV2_vector_2d centre(1, 2);
  const std::vector<ZRV2_vector_2d> points = {{0, 0}, {1, -1}, {2.5, 3}};
  for (int kind = 0; kind <= 2; ++kind) {
    const ZRV2_transform_2d base = Make(0.6, 0.5, -1, kind, 1.5, 0.8, 0.2);
    ZRV2_transform_2d scaled = base;
    scaled.scale_about(centre, 3.0);
    ZRV2_transform_2d stretched = base;
    const ZRV2_direction_2d d(1, 1);
    // The stretch acts after the base transform, so the expected point is built from q, not p.
    // Stretching by 2 adds the component along d once more, and the projection below relies on d
    // having unit length.
    stretched.stretch_about(centre, d, 2.0);
    for (const auto& p : points) {
      const ZRV2_vector_2d q = Apply(base, p);
      ExpectVec(Apply(scaled, p), centre.x + 3 * (q.x - centre.x), centre.y + 3 * (q.y - centre.y), 1e-9);
      if (kind == 2) continue;  // orth products are approximated pairwise
      // One-way stretch by 2 along d about the centre.
      const double along = ((q.x - centre.x) * d.x + (q.y - centre.y) * d.y);
      ExpectVec(Apply(stretched, p), q.x + along * d.x, q.y + along * d.y, 1e-9);
    }
  }
  // The stretch constructor: T(p) = R(S(p - centre)) + centre + displacement.
  const ZRV2_transform_2d st(centre, ZRV2_direction_2d(1, 0), 2.0, kPi / 2, {10, 0});
  // The offset from the centre is (1, 0), stretched to (2, 0) and turned to (0, -2). Adding the
  // centre (1, 2) and the displacement (10, 0) gives (11, 0).
  ExpectVec(Apply(st, {2, 2}), 0 + 1 + 10, -2 + 2);
}

TEST(TransformTest, AbsorbingScaleKeepsReferencePoint) {
  const ZRV2_vector_2d p(2, 1);
  for (int flag : {0, 1}) {
    ZRV2_transform_2d t = Make(0.4, 1, -1, 1, 2.0);
    t.rc1 = 3;
    // Taken before the call, because absorbing the scale changes t. Only p is promised to keep its
    // image; a transform without the factor 2 cannot match the old one everywhere.
    const ZRV2_vector_2d image = Apply(t, p);
    t.absorb_scale_at(p, flag, 1e-10);
    EXPECT_TRUE(t.scale_is_identity_within(1e-12));
    EXPECT_EQ(t.rc1, 0);
    ExpectVec(Apply(t, p), image.x, image.y, 1e-12);
  }
  ZRV2_transform_2d circle = Make(0.4, 1, -1, 1, 2.0);
  const ZRV2_vector_2d image = Apply(circle, p);
  circle.absorb_scale_for_circle(p, 5.0, 1e-6);
  EXPECT_DOUBLE_EQ(circle.rc1, 5.0);  // (f - 1) r
  ExpectVec(Apply(circle, p), image.x, image.y, 1e-12);
  ZRV2_transform_2d size = Make(0.4, 1, -1, 1, 2.0);
  size.rc1 = 1;
  size.absorb_scale_to_size(5.0, 1e-6);
  // The scale contributes (2 - 1) * 5 = 5, and the existing change of 1 is multiplied by 2, giving
  // 7.
  EXPECT_DOUBLE_EQ(size.rc1, 5.0 + 2.0);
  // Rotation and translation are dropped as well. The test passes with rc1 at 7, so is_identity
  // does not look at that radius change.
  EXPECT_TRUE(size.is_identity(kAng, kLin));
  // Line: the point and the direction stay where the scaled transform put them.
  ZRV2_transform_2d line = Make(0.4, 1, -1, 2, 3.0, 1.0, 0.3);
  const ZRV2_direction_2d q(0, 1);
  const ZRV2_vector_2d line_image = Apply(line, p);
  const ZRV2_vector_2d w = Apply(line, {p.x + q.x, p.y + q.y});
  // Subtracting the two images cancels the translation and leaves the mapped direction. Its length
  // is no longer 1 after the scale, hence the normalisation.
  double wx = w.x - line_image.x;
  double wy = w.y - line_image.y;
  zrv2_normalise_pair(wx, wy);
  // A non-uniform scale also turns a line that is not along one of its axes, so the rotation has
  // to take up that extra angle once the scale is gone.
  line.absorb_scale_for_line(p, q, 0, 1e-12, kAng, 1e-10);
  ExpectVec(Apply(line, p), line_image.x, line_image.y, 1e-9);
  ZRV2_direction_2d turned = q;
  line.rotate_direction(turned);
  ExpectVec(turned, wx, wy, 1e-9);
  // No scale part: nothing changes.
  ZRV2_transform_2d plain = Make(0.4, 1, -1, 0);
  plain.rc1 = 2;
  plain.absorb_scale_for_circle(p, 5.0, 1e-6);
  EXPECT_EQ(plain.rc1, 2);
}
