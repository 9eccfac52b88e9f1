// Sides of a curve against a point, a line, a circle or another curve from the current positions,
// and the half-space check of a dimension that reads them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "geometry/curves/curve_sides.h"
#include "geometry/curves/ellipse.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "geometry/queries/measure.h"
#include "test_curve_newton_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

// An ellipse about (1, 2), major axis at 30 degrees, radii 4 and 2; the sides the tests expect are
// worked out from the ellipse's implicit form and the lines' own geometry, not from a curve point.
class CurveSidesTest : public GeometryFixture {
 protected:
  CurveSidesTest() { state.phase = 1; }
  template <class G>
  std::unique_ptr<G> loaded(zrv_test::FakeGeometry* f) {
    auto g = std::make_unique<G>(f, &state, ctx());
    g->load_from_owner();
    return g;
  }
  std::unique_ptr<ZRV2_ellipse> ellipse(V c, double phi, double a, double b) {
    return std::make_unique<ZRV2_ellipse>(nullptr, c, V(std::cos(phi), std::sin(phi)), a, b, &state, ctx());
  }
  std::unique_ptr<ZRV2_dimension_data> distance(ZRV2_geometry* g1, ZRV2_geometry* g2) {
    auto d = std::make_unique<ZRV2_dimension_data>(nullptr, nullptr, DISTANCE, ctx(), g1, g2);
    d->set_flag(0x1u);
    d->set_value_offset(1.0);
    return d;
  }
  // Inside the ellipse (c, phi, a, b): the implicit form below 1.
  static bool inside(V p, V c, double phi, double a, double b) {
    const double dx = p.x - c.x, dy = p.y - c.y;
    const double u = dx * std::cos(phi) + dy * std::sin(phi);
    const double v = -dx * std::sin(phi) + dy * std::cos(phi);
    return (u * u) / (a * a) + (v * v) / (b * b) < 1.0;
  }
  // The side a dimension records for a pair given as (g1, g2), and the check against it: the worked
  // out side is found, agrees with the expectation, and the check flags exactly the other side.
  void expect_side(ZRV2_geometry* g1, ZRV2_geometry* g2, int expected, const std::string& what) {
    auto d = distance(g1, g2);
    int side = -7;
    ASSERT_EQ(zrv2_curve_pair_side(g1, g2, d.get(), side), 1) << what;
    EXPECT_EQ(side, expected) << what;
    d->set_alignment_attribute(expected, 1, 0);
    EXPECT_EQ(d->half_space_disagrees(g1, g2, 2), 0) << what;
    d->set_alignment_attribute(3 - expected, 1, 0);
    EXPECT_EQ(d->half_space_disagrees(g1, g2, 2), 1) << what;
    EXPECT_EQ(d->alignment_attribute(2), 3 - expected) << what;  // the check writes nothing
  }

  const V c_{1.0, 2.0};
  const double phi_ = 0.5235987755982988, a_ = 4.0, b_ = 2.0;
};

// Inside a counter-clockwise curve lies on the RIGHT of the distance, outside on the LEFT; a circle
// is judged by its centre; the order of the pair does not change the side.
TEST_F(CurveSidesTest, PointsAndCirclesInsideAndOutsideAnEllipse) {
  auto e = ellipse(c_, phi_, a_, b_);
  const struct {
    V p;
    double radius;  // 0: a point
  } cases[] = {
      {{1.0, 2.0}, 0.0},   {{2.5, 3.0}, 0.0}, {{-1.5, 0.8}, 0.0}, {{9.0, 2.0}, 0.0},  {{1.0, 6.0}, 0.0},
      {{-6.0, -4.0}, 0.0}, {{1.5, 2.2}, 0.5}, {{10.0, 8.0}, 1.5}, {{-3.0, 4.0}, 0.5},
  };
  for (const auto& k : cases) {
    const int expected = inside(k.p, c_, phi_, a_, b_) ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT;
    std::unique_ptr<ZRV2_geometry> g;
    if (k.radius > 0.0) g = loaded<ZRV2_circle>(app.add_circle(k.p.x, k.p.y, k.radius));
    else g = loaded<ZRV2_point>(app.add_point(k.p.x, k.p.y));
    const std::string what =
        "(" + std::to_string(k.p.x) + ", " + std::to_string(k.p.y) + ") r " + std::to_string(k.radius);
    expect_side(g.get(), e.get(), expected, what + " first");
    expect_side(e.get(), g.get(), expected, what + " second");
  }
}

// A line clear of the ellipse: RIGHT when the ellipse lies to the right of the line's direction.
TEST_F(CurveSidesTest, LinesOnEitherSideOfAnEllipse) {
  auto e = ellipse(c_, phi_, a_, b_);
  const struct {
    V p, d;
  } cases[] = {
      {{0.0, 9.0}, {1.0, 0.0}}, {{0.0, 9.0}, {-1.0, 0.0}}, {{0.0, -5.0}, {1.0, 0.0}},
      {{8.0, 0.0}, {0.0, 1.0}}, {{-6.0, 0.0}, {0.0, 1.0}}, {{-6.0, 0.0}, {0.6, -0.8}},
  };
  for (const auto& k : cases) {
    auto l = loaded<ZRV2_line>(app.add_line(k.p.x, k.p.y, k.d.x, k.d.y));
    const double right_of = k.d.x * (c_.y - k.p.y) - k.d.y * (c_.x - k.p.x);  // cross(d, centre - p)
    const int expected = right_of < 0.0 ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT;
    const std::string what = "line through (" + std::to_string(k.p.x) + ", " + std::to_string(k.p.y) + ") along (" +
                             std::to_string(k.d.x) + ", " + std::to_string(k.d.y) + ")";
    expect_side(l.get(), e.get(), expected, what + " first");
    expect_side(e.get(), l.get(), expected, what + " second");
  }
}

// Two ellipses: a second one outside the first lies RIGHT of it, one nested inside LEFT.
TEST_F(CurveSidesTest, EllipseAgainstEllipse) {
  auto e = ellipse(c_, phi_, a_, b_);
  auto apart = ellipse(V(14.0, 2.0), 0.0, 3.0, 1.0);
  auto nested = ellipse(V(1.5, 2.2), 1.0, 1.0, 0.5);
  ASSERT_FALSE(inside(V(14.0, 2.0), c_, phi_, a_, b_));
  ASSERT_TRUE(inside(V(1.5, 2.2), c_, phi_, a_, b_));
  expect_side(e.get(), apart.get(), ZRV_HALF_SPACE_RIGHT, "apart");
  expect_side(e.get(), nested.get(), ZRV_HALF_SPACE_LEFT, "nested");
}

// A free curve (a parametric circle about (2, 1), radius 3) run either way round: a point or circle
// inside lies on the curve's left when it runs anticlockwise, on its right when it runs clockwise, and
// the recorded half space is reported as changed exactly when it is the other one.
TEST_F(CurveSidesTest, SideOfAFreeCurveFollowsItsSense) {
  using curve_newton_test::ClosedCurve;
  const V centre(2.0, 1.0);
  const struct {
    V p;
    double radius;
  } cases[] = {{{2.5, 1.5}, 0.0}, {{7.0, 1.0}, 0.0}, {{5.5, -0.5}, 0.0}, {{1.0, 1.0}, 0.5}, {{6.0, 2.5}, 0.5}};
  // The outside cases lie by the curve's start (parameter 0), where the foot search starts: from the far
  // side of the curve it may settle on the farthest point instead, which is not what is tested here.
  for (double sense : {1.0, -1.0}) {
    auto curve = ClosedCurve::circle(&state, ctx(), centre, 3.0, sense);
    for (const auto& k : cases) {
      const bool in = std::hypot(k.p.x - centre.x, k.p.y - centre.y) < 3.0;
      const int expected = (in == (sense > 0.0)) ? ZRV_HALF_SPACE_RIGHT : ZRV_HALF_SPACE_LEFT;
      std::unique_ptr<ZRV2_geometry> g;
      if (k.radius > 0.0) g = loaded<ZRV2_circle>(app.add_circle(k.p.x, k.p.y, k.radius));
      else g = loaded<ZRV2_point>(app.add_point(k.p.x, k.p.y));
      const std::string what =
          "sense " + std::to_string(sense) + " at (" + std::to_string(k.p.x) + ", " + std::to_string(k.p.y) + ")";
      expect_side(g.get(), curve.get(), expected, what);
      auto d = distance(g.get(), curve.get());
      d->set_alignment_attribute(expected, 1, 0);
      EXPECT_EQ(zrv2_half_space_changed(g.get(), curve.get(), d.get(), 2), 0) << what;
      d->set_alignment_attribute(3 - expected, 1, 0);
      EXPECT_EQ(zrv2_half_space_changed(g.get(), curve.get(), d.get(), 2), 1) << what;
    }
  }
}

TEST_F(CurveSidesTest, PairsWithoutACurveOrDataAreNotWorkedOut) {
  auto e = ellipse(c_, phi_, a_, b_);
  auto p = loaded<ZRV2_point>(app.add_point(0.0, 0.0));
  auto l = loaded<ZRV2_line>(app.add_line(0.0, 5.0, 1.0, 0.0));
  auto d = distance(p.get(), l.get());
  int side = -7;
  EXPECT_EQ(zrv2_curve_pair_side(p.get(), l.get(), d.get(), side), 0);
  EXPECT_EQ(zrv2_curve_pair_side(p.get(), e.get(), nullptr, side), 0);
  EXPECT_EQ(zrv2_curve_pair_side(nullptr, e.get(), d.get(), side), 0);
  EXPECT_EQ(zrv2_curve_pair_side(e.get(), e.get(), d.get(), side), 0);
  EXPECT_EQ(side, -7);
}

}  // namespace
}  // namespace geometry_test
