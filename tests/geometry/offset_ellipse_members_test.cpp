// The offset-ellipse members of the closest-pair function and of the tangency help-point family: an
// offset shares its parameter and its normals with its base ellipse, so the pair found on the base is
// moved along the base normal onto the offset.

#include <gtest/gtest.h>

#include <memory>

#include "geometry/curves/curve_members.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/end_extension.h"
#include "geometry/curves/offset_curve.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

// The ellipse of radii 2 and 1 about the origin and its outer offset at 0.5.
class OffsetEllipseMembersTest : public GeometryFixture {
 protected:
  OffsetEllipseMembersTest()
      : base(nullptr, V(0.0, 0.0), V(1.0, 0.0), 2.0, 1.0, &state, ctx()), offset(&owner_tag, &state, ctx()) {
    offset.set_offset_owner(&base);
    offset.set_offset_data(0.5, ZRV_OFFSET_OUTSIDE);
  }
  V offset_point_at(double t) {
    V p;
    offset.evaluate(t, &p, nullptr, nullptr, 1, 2);
    return p;
  }
  std::unique_ptr<ZRV2_help_point> help_on(ZRV2_geometry* g) {
    return ZRV2_help_point::construct_on_geometry(g, 0, ctx());
  }

  int owner_tag = 0;
  ZRV2_ellipse base;
  ZRV2_offset_ellipse offset;
};

TEST_F(OffsetEllipseMembersTest, ClosestPairLiesOnTheBaseNormalOfTheOffset) {
  ZRV2_point above(V(0.0, 3.0), &state, ctx());
  ZRV2_point right(V(4.0, 0.0), &state, ctx());
  zrv_test::FakeGeometry* const fl = app.add_line(-1.0, 3.0, 1.0, 0.0, "l");
  ZRV2_line line(fl, &state, ctx());
  line.load_from_owner();
  zrv_test::FakeGeometry* const fc = app.add_circle(0.0, 4.0, 1.0, "c");
  ZRV2_circle circle(fc, &state, ctx());
  circle.load_from_owner();
  struct Case {
    ZRV2_geometry* g;
    V on_offset, on_g;
  } cases[] = {
      {&above, V(0.0, 1.5), V(0.0, 3.0)},
      {&right, V(2.5, 0.0), V(4.0, 0.0)},
      {&line, V(0.0, 1.5), V(0.0, 3.0)},
      {&circle, V(0.0, 1.5), V(0.0, 3.0)},
  };
  for (const Case& c : cases) {
    V on_offset, on_g;
    int unsupported = 1;
    zrv2_closest_points(on_offset, on_g, c.g, &offset, &unsupported);
    EXPECT_EQ(unsupported, 0) << c.g->kind();
    expect_near(on_offset, c.on_offset.x, c.on_offset.y, 1e-9);
    expect_near(on_g, c.on_g.x, c.on_g.y, 1e-9);
  }
  // An offset without its base ellipse has no pair.
  ZRV2_offset_ellipse loose(&owner_tag, &state, ctx());
  V a, b;
  int unsupported = 0;
  zrv2_closest_points(a, b, &above, &loose, &unsupported);
  EXPECT_EQ(unsupported, 1);
}

TEST_F(OffsetEllipseMembersTest, ExtendedOffsetPairsOnlyWithAPoint) {
  auto* record = new ZRV2_end_extension(&base, ZRV_PARA_EXT_END_MAX, ZRV_PARA_EXT_TYPE_LINEAR,
                                        ZRV_PARA_EXT_START_TYPE_FIXED, ZRV_PARA_EXT_END_TYPE_FIXED);
  record->set_parameters(2.0 * kPi, 7.0);
  base.set_max_end_extension(record);
  ZRV2_point above(V(0.0, 3.0), &state, ctx());
  V on_offset, on_g;
  int unsupported = 1;
  zrv2_closest_points(on_offset, on_g, &above, &offset, &unsupported);
  EXPECT_EQ(unsupported, 0);
  expect_near(on_offset, 0.0, 1.5, 1e-7);
  zrv_test::FakeGeometry* const fl = app.add_line(-1.0, 3.0, 1.0, 0.0, "l");
  ZRV2_line line(fl, &state, ctx());
  line.load_from_owner();
  zrv2_closest_points(on_offset, on_g, &line, &offset, &unsupported);
  EXPECT_EQ(unsupported, 1);
}

// Tangency help points near the current ones: the parameter where the offset's normal meets the
// partner, and the partner's point on that normal (against a circle, on the side its help point is).
TEST_F(OffsetEllipseMembersTest, TangentHelpPointsSitOnTheCommonNormal) {
  ZRV2_point above(V(0.0, 3.0), &state, ctx());
  zrv_test::FakeGeometry* const fl = app.add_line(-1.0, 3.0, 1.0, 0.0, "l");
  ZRV2_line line(fl, &state, ctx());
  line.load_from_owner();
  zrv_test::FakeGeometry* const fc = app.add_circle(0.0, 4.0, 1.0, "c");
  ZRV2_circle circle(fc, &state, ctx());
  circle.load_from_owner();
  struct Case {
    ZRV2_geometry* g;
    V guide_g, on_g;
  } cases[] = {
      {&above, V(0.0, 3.0), V(0.0, 3.0)},
      {&line, V(0.0, 3.0), V(0.0, 3.0)},
      {&circle, V(0.0, 5.2), V(0.0, 5.0)},  // the far side, where the circle's help point is
      {&circle, V(0.1, 3.1), V(0.0, 3.0)},
  };
  for (const Case& c : cases) {
    auto on_offset = help_on(&offset);
    auto on_g = help_on(c.g);
    on_offset->set_parameter(1.2);
    on_g->set_position(c.guide_g, &state);
    ASSERT_EQ(
        c.g->locate_tangent_help_points(&offset, on_g.get(), on_offset.get(), on_g.get(), on_offset.get(), nullptr), 1)
        << c.g->kind();
    const double t = on_offset->parameter(&state, 1);
    EXPECT_NEAR(t, kPi / 2.0, 1e-9) << c.g->kind();
    expect_near(offset_point_at(t), 0.0, 1.5, 1e-9);
    V p;
    on_g->position(p, &state, 1);
    expect_near(p, c.on_g.x, c.on_g.y, 1e-9);
  }
  // Without its base ellipse nothing is placed.
  ZRV2_offset_ellipse loose(&owner_tag, &state, ctx());
  auto h = help_on(&loose);
  auto hp = help_on(&above);
  EXPECT_EQ(zrv2_offset_ellipse_tangent_help_points(&loose, &above, nullptr, nullptr, h.get(), hp.get()), 0);
}

// A copy of an offset carries the motion of its base curve: the transform records are read from the
// root of the offset chain, not from the offset, whose own records the solver never writes.
TEST_F(OffsetEllipseMembersTest, BaseDataCopyOfAnOffsetTakesTheRecordsOfItsBaseCurve) {
  state.phase = 2;
  base.translate(V(3.0, -1.0), 0);
  ASSERT_EQ(offset.record(2).tx, 0.0);
  const auto copy = ZRV2_geometry::construct_copy(offset);
  EXPECT_EQ(copy->kind(), OFFSET_ELLIPSE);
  EXPECT_EQ(copy->record(2).tx, 3.0);
  EXPECT_EQ(copy->record(2).ty, -1.0);
  // Without a base the offset is its own root and its own (identity) records are copied.
  ZRV2_offset_ellipse loose(&owner_tag, &state, ctx());
  EXPECT_EQ(ZRV2_geometry::construct_copy(loose)->record(2).tx, 0.0);
  state.phase = 0;
}

}  // namespace
}  // namespace geometry_test
