// Committing a moved ellipse or conic: the transformed position becomes the curve's own data and the
// transform records go back to identity, so the curve stays where it was moved to.
#include <gtest/gtest.h>

#include "geometry/curves/conic.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/offset_curve.h"
#include "geometry_fixture.h"

namespace {

using V = ZRV2_vector_2d;
using geometry_test::expect_near;

// The moves happen in a solve phase, where the curves are carried by their current transform.
class CurveCommitTest : public geometry_test::GeometryFixture {
 protected:
  CurveCommitTest() { state.phase = 1; }
  ~CurveCommitTest() override { state.phase = 0; }
};

TEST_F(CurveCommitTest, EllipseKeepsItsMovedCentreDirectionAndRadii) {
  ZRV2_ellipse e(nullptr, V(0.0, 0.0), V(1.0, 0.0), 3.0, 1.5, &state, ctx());
  e.move_ellipse_to(V(2.0, -1.0), V(1.5, 2.0), 4.0, 2.0, 0);  // the target direction need not be a unit
  V v;
  expect_near(e.ellipse_center(v, 1), 2.0, -1.0);
  expect_near(e.ellipse_direction(v, 1), 0.6, 0.8);
  expect_near(e.ellipse_center(v, 0), 0.0, 0.0);  // own data untouched until the commit
  e.bake_transform();
  for (int transformed : {0, 1}) {
    expect_near(e.ellipse_center(v, transformed), 2.0, -1.0);
    expect_near(e.ellipse_direction(v, transformed), 0.6, 0.8);
    EXPECT_NEAR(e.ellipse_major_radius(transformed), 4.0, 1e-12) << transformed;
    EXPECT_NEAR(e.ellipse_minor_radius(transformed), 2.0, 1e-12) << transformed;
  }
}

TEST_F(CurveCommitTest, ConicKeepsItsMovedControlPoints) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  conic.set_control_point_count(3);
  const V points[3] = {V(0.0, 0.0), V(1.0, 2.0), V(2.0, 0.0)};
  for (int i = 0; i < 3; ++i) conic.set_conic_control_point(i, points[i]);
  conic.set_conic_rho(0.5);
  conic.translate(V(1.0, -3.0), 0);
  conic.bake_transform();
  V v;
  for (int i = 0; i < 3; ++i)
    for (int transformed : {0, 1}) expect_near(conic.conic_control_point(v, i, transformed), points[i].x + 1.0, points[i].y - 3.0);
}

// An offset ellipse or offset curve owns its distance: the moved distance becomes its own. An offset
// that only follows its base keeps its transform records (not tested here: it has no own data).
TEST_F(CurveCommitTest, OwnedOffsetKeepsItsMovedDistance) {
  ZRV2_offset_ellipse ellipse(nullptr, &state, ctx());
  ZRV2_offset_parametric curve(nullptr, &state, ctx());
  for (ZRV2_orig_offset_curve* offset : {static_cast<ZRV2_orig_offset_curve*>(&ellipse),
                                         static_cast<ZRV2_orig_offset_curve*>(&curve)}) {
    offset->set_offset_data(2.0, 0);
    offset->move_offset_to(3.5, 0);
    ASSERT_NEAR(offset->offset_distance(1), 3.5, 1e-12);
    EXPECT_NEAR(offset->offset_distance(0), 2.0, 1e-12);
    offset->bake_transform();
    EXPECT_NEAR(offset->offset_distance(0), 3.5, 1e-12);
    EXPECT_NEAR(offset->offset_distance(1), 3.5, 1e-12);
  }
}

}  // namespace
