// Relative transforms: conjugated motion, bake, owner load and the mapping tests.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/dimensions/relative_transform.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_callbacks.h"
#include "zrv/zrv_enums.h"

namespace {

using geometry_test::expect_near;
using geometry_test::GeometryFixture;
using V = ZRV2_vector_2d;

// The callback is a plain function and cannot reach the fixture, so its answer and call count live
// at file level. The fixture's constructor resets both, which keeps the tests independent of their
// order.
int owner_answer = ZRV_RELATIVE_TRANSFORM_SPECIFIED;
int owner_calls = 0;
// Writes the translation whatever it answers, so the identity case can show that the matrix is
// then not used.
int relative_transform_transform(double* m, void*) {
  ++owner_calls;
  // Stored by rows, with the translation in entries 2 and 5.
  const double t[9] = {1.0, 0.0, 3.0, 0.0, 1.0, 4.0, 0.0, 0.0, 1.0};  // translation (3, 4)
  for (int i = 0; i < 9; ++i) m[i] = t[i];
  return owner_answer;
}

// Rotation (c, s) = (0, 1): (x, y) -> (y, -x).
ZRV2_transform_2d quarter() { return ZRV2_transform_2d(0.0, 0.0, 0.0, 1.0, V(0.0, 0.0)); }

// Holds one relative transform whose owner handle is the address of an int. That member is built
// before the constructor body runs, so the callback is installed after it exists and matters from
// load_from_owner on.
class RelativeTransformTest : public GeometryFixture {
 protected:
  RelativeTransformTest() {
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-9;
    ctx()->callbacks->relative_transform_transform = relative_transform_transform;
    owner_answer = ZRV_RELATIVE_TRANSFORM_SPECIFIED;
    owner_calls = 0;
  }
  V image(const ZRV2_transform_2d& t, V p) {
    t.apply_to_point(p, 1e-15);
    return p;
  }
  int handle = 0;
  ZRV2_relative_transform rt{&handle, &state, ctx(), 0};
};

TEST_F(RelativeTransformTest, StartsAsIdentitySpecified) {
  EXPECT_EQ(rt.kind(), RELATIVE_TRANSFORM);
  EXPECT_EQ(rt.relative_transform_kind(), ZRV_RELATIVE_TRANSFORM_SPECIFIED);
  ZRV2_transform_2d v;
  rt.relative_transform_value(v, 1);
  EXPECT_TRUE(v.is_identity(1e-12, 1e-12));
}

TEST_F(RelativeTransformTest, MovingEverythingByTranslationConjugatesRotation) {
  rt.store_relative_transform(quarter());
  state.phase = 2;
  // The flag 1 says that everything moves together, so the stored rotation R becomes T R T^-1,
  // where T is this translation.
  rt.apply_transform(geometry_test::translation(5.0, 0.0), 1);
  ZRV2_transform_2d r;
  rt.current_relative_transform(r, 1);
  // Same rotation, now about (5, 0).
  expect_near(image(r, V(5.0, 0.0)), 5.0, 0.0, 1e-12);
  // Step by step: (6, 0) goes back to (1, 0), turns to (0, -1) and moves forward to (5, -1).
  expect_near(image(r, V(6.0, 0.0)), 5.0, -1.0, 1e-12);
  EXPECT_NEAR(r.c, 0.0, 1e-12);
  EXPECT_NEAR(r.s, 1.0, 1e-12);
  // Phase 0 reads the stored value.
  state.phase = 0;
  rt.current_relative_transform(r, 1);
  // The stored rotation is still about the origin, so (6, 0) gives (0, -6).
  expect_near(image(r, V(6.0, 0.0)), 0.0, -6.0, 1e-12);

  // Without the flag the motion composes as for any geometry: t after R.
  state.phase = 2;
  ZRV2_relative_transform plain(&handle, &state, ctx(), 0);
  plain.store_relative_transform(quarter());
  plain.apply_transform(geometry_test::translation(5.0, 0.0), 0);
  plain.current_relative_transform(r, 1);
  // The point (1, 0) turns to (0, -1) and is then moved to (5, -1).
  expect_near(image(r, V(1.0, 0.0)), 5.0, -1.0, 1e-12);
}

TEST_F(RelativeTransformTest, BakeStoresCurrentValueAndResetsRecords) {
  rt.store_relative_transform(quarter());
  state.phase = 2;
  rt.apply_transform(geometry_test::translation(0.0, 2.0), 0);
  rt.bake_transform();
  // The records must be identity once the motion is in the stored value, or it would be applied
  // twice.
  EXPECT_TRUE(rt.all_records_identity());
  // (1, 0) turns to (0, -1), and the baked translation lifts it by 2 to (0, 1).
  expect_near(image(rt.value(), V(1.0, 0.0)), 0.0, 1.0, 1e-12);
  ZRV2_vector_2d p;
  expect_near(rt.reference_point(p, 1), 0.0, 2.0, 1e-12);
}

TEST_F(RelativeTransformTest, LoadFromOwnerStoresKindAndIdentityAnswerResetsValue) {
  rt.load_from_owner();
  EXPECT_EQ(owner_calls, 1);
  EXPECT_EQ(rt.relative_transform_kind(), ZRV_RELATIVE_TRANSFORM_SPECIFIED);
  expect_near(image(rt.value(), V(0.0, 0.0)), 3.0, 4.0, 1e-12);

  owner_answer = ZRV_RELATIVE_TRANSFORM_IDENTITY;
  rt.load_from_owner();
  EXPECT_EQ(rt.relative_transform_kind(), ZRV_RELATIVE_TRANSFORM_IDENTITY);
  // The callback wrote (3, 4) again, so an identity here proves that the answer decides and not
  // the matrix.
  EXPECT_TRUE(rt.value().is_identity(1e-12, 1e-12));

  // An internal relative transform asks nobody.
  ZRV2_relative_transform internal(nullptr, &state, ctx(), 1);
  internal.load_from_owner();
  // The count stays at 2 because this object was made with a null owner handle.
  EXPECT_EQ(owner_calls, 2);
}

TEST_F(RelativeTransformTest, MappingTestsByKind) {
  const double lin = ctx()->linear_resolution;
  // The moved copies are read transformed, which takes a solve phase other than 0.
  state.phase = 2;
  ZRV2_transform_2d R = quarter();
  // The map is now (x, y) -> (y + 10, -x).
  R.set_translation_xy(10.0, 0.0);
  rt.store_relative_transform(R);
  // (1, 2) -> (2, -1) + (10, 0) = (12, -1).
  ZRV2_point a(V(1.0, 2.0), &state, ctx());
  ZRV2_point b(V(12.0, -1.0), &state, ctx());
  // Misses the image of a by 0.1, far over the linear resolution.
  ZRV2_point c(V(12.0, -0.9), &state, ctx());
  EXPECT_TRUE(rt.relative_transform_check(&a, &b, 0));
  EXPECT_FALSE(rt.relative_transform_check(&a, &c, 0));
  EXPECT_TRUE(rt.relative_transform_maps(&a, &b));
  EXPECT_FALSE(rt.relative_transform_maps(&a, &c));
  EXPECT_TRUE(rt.relative_transform_maps_if(&a, &c, 0));  // point-like: always

  // Circles: equal centres under R, radii 2 lin apart do not map.
  ZRV2_circle ca(V(1.0, 2.0), 3.0, &state, ctx());
  ZRV2_circle cb(V(12.0, -1.0), 3.0, &state, ctx());
  // Twice the resolution keeps the radius difference clear of the boundary and of rounding.
  ZRV2_circle cc(V(12.0, -1.0), 3.0 + 2.0 * lin, &state, ctx());
  EXPECT_TRUE(rt.relative_transform_check(&ca, &cb, 0));
  EXPECT_FALSE(rt.relative_transform_check(&ca, &cc, 0));

  // Lines: direction (1, 0) turns to (0, -1); mode 2 wants the reversed direction.
  ZRV2_line la(V(1.0, 2.0), V(1.0, 0.0), &state, ctx());
  // The image of la is the line x = 12. This one starts at y = 5 and not at -1, so the test shows
  // that the position along the line does not count, while the line at x = 12.5 below is refused.
  ZRV2_line lb(V(12.0, 5.0), V(0.0, -1.0), &state, ctx());
  ZRV2_line lr(V(12.0, 5.0), V(0.0, 1.0), &state, ctx());
  ZRV2_line off(V(12.5, 5.0), V(0.0, -1.0), &state, ctx());
  EXPECT_TRUE(rt.relative_transform_check(&la, &lb, 0));
  EXPECT_FALSE(rt.relative_transform_check(&la, &lr, 0));
  EXPECT_TRUE(rt.relative_transform_check(&la, &lr, 2));
  EXPECT_FALSE(rt.relative_transform_check(&la, &off, 0));
  EXPECT_TRUE(rt.relative_transform_maps(&la, &lb));
  EXPECT_FALSE(rt.relative_transform_maps(&la, &off));
  EXPECT_TRUE(rt.relative_transform_maps_if(&la, &lb, 0));
  // Here the sense of the direction is tested: lr runs against the image of la, which fails in
  // mode 0 and passes in mode 2.
  EXPECT_FALSE(rt.relative_transform_maps_if(&la, &lr, 0));
  EXPECT_TRUE(rt.relative_transform_maps_if(&la, &lr, 2));

  // Kinds without a test, and null input.
  EXPECT_FALSE(zrv2_transform_maps_geometry(&rt, &rt, R, 0));
  EXPECT_FALSE(rt.relative_transform_check(nullptr, &b, 0));
  EXPECT_FALSE(rt.relative_transform_maps(&a, nullptr));
}

TEST_F(RelativeTransformTest, MappingUsesTheCurrentRelativeTransform) {
  state.phase = 2;
  // The stored value is still the identity, so in this phase the current transform is this
  // translation alone, which takes a to b.
  rt.apply_transform(geometry_test::translation(1.0, 0.0), 0);
  ZRV2_point a(V(0.0, 0.0), &state, ctx());
  ZRV2_point b(V(1.0, 0.0), &state, ctx());
  EXPECT_TRUE(rt.relative_transform_check(&a, &b, 0));
  state.phase = 0;
  // Phase 0 falls back to the stored identity, which leaves a at the origin, 1 away from b.
  EXPECT_FALSE(rt.relative_transform_check(&a, &b, 0));
}

}  // namespace
