// NORMAL help points of points, lines and circles in closed form: the placed pair is where the two
// geometries would meet at right angles, so the gap between the help points is zero exactly when the
// pair is normal.

#include "geometry/objects/normal_help_points.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/dimensions/help_point.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

class NormalHelpPointsTest : public GeometryFixture {
 protected:
  std::unique_ptr<ZRV2_help_point> help_on(ZRV2_geometry& g, V start) {
    std::unique_ptr<ZRV2_help_point> h = ZRV2_help_point::construct_on_geometry(&g, 0, ctx());
    h->set_position(start, &state);
    return h;
  }
  V at(const ZRV2_help_point& h) {
    V p;
    return h.position(p, &state, 1);
  }
};

// A line against a circle: the circle's help point is on the side of its start, at the point whose
// tangent is perpendicular to the line; the line's help point is its foot, so the gap is the line's
// distance to the centre whichever geometry comes first.
TEST_F(NormalHelpPointsTest, LineAndCircleMeetWhereTheCircleTangentIsPerpendicular) {
  ZRV2_circle circle(V(1.0, 1.0), 2.0, &state, ctx());
  ZRV2_line line(V(0.0, 3.0), V(1.0, 0.0), &state, ctx());  // 2 above the centre
  struct Case {
    bool line_first;
    V circle_start;
    double expected_x;
  } const cases[] = {
      {true, V(5.0, 0.0), 3.0}, {true, V(-4.0, 2.0), -1.0}, {false, V(5.0, 0.0), 3.0}, {false, V(-4.0, 2.0), -1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line_first ? "line first" : "circle first");
    auto on_line = help_on(line, V(0.0, 3.0));
    auto on_circle = help_on(circle, c.circle_start);
    const int placed = c.line_first ? zrv2_locate_normal_help_points(&line, &circle, on_line.get(), on_circle.get())
                                    : zrv2_locate_normal_help_points(&circle, &line, on_circle.get(), on_line.get());
    ASSERT_EQ(placed, 1);
    expect_near(at(*on_circle), c.expected_x, 1.0, 1e-12);
    expect_near(at(*on_line), c.expected_x, 3.0, 1e-12);
    EXPECT_NEAR(V::distance(at(*on_circle), at(*on_line)), 2.0, 1e-12);
  }
}

// Two lines meet at their intersection; parallel lines are paired on a common normal. Two circles
// crossing each other are paired at the crossing on the side of the first help point; apart, on the
// line of centres. A point takes its foot on the other geometry.
TEST_F(NormalHelpPointsTest, LinesCirclesAndPointsArePlacedInClosedForm) {
  ZRV2_line horizontal(V(0.0, 1.0), V(1.0, 0.0), &state, ctx());
  ZRV2_line slanted(V(2.0, 0.0), V(std::sqrt(0.5), std::sqrt(0.5)), &state, ctx());
  ZRV2_line parallel(V(0.0, 4.0), V(-1.0, 0.0), &state, ctx());
  ZRV2_circle first(V(0.0, 0.0), 3.0, &state, ctx());
  ZRV2_circle crossing(V(5.0, 0.0), 4.0, &state, ctx());  // 9 + 16 = 25: orthogonal to `first`
  ZRV2_circle apart(V(10.0, 0.0), 1.0, &state, ctx());
  ZRV2_point point(V(0.0, 7.0), &state, ctx());
  struct Case {
    const char* name;
    ZRV2_geometry* a;
    ZRV2_geometry* b;
    V start_a;
    V on_a, on_b;
  } const cases[] = {
      {"crossing lines", &horizontal, &slanted, V(0.0, 1.0), V(3.0, 1.0), V(3.0, 1.0)},
      {"parallel lines", &horizontal, &parallel, V(0.0, 1.0), V(0.0, 1.0), V(0.0, 4.0)},
      {"orthogonal circles above", &first, &crossing, V(1.0, 5.0), V(1.8, 2.4), V(1.8, 2.4)},
      {"orthogonal circles below", &first, &crossing, V(1.0, -5.0), V(1.8, -2.4), V(1.8, -2.4)},
      {"circles apart", &first, &apart, V(0.0, 3.0), V(3.0, 0.0), V(9.0, 0.0)},
      {"point and circle", &point, &first, V(0.0, 7.0), V(0.0, 7.0), V(0.0, 3.0)},
      {"circle and point", &first, &point, V(3.0, 0.0), V(0.0, 3.0), V(0.0, 7.0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto ha = help_on(*c.a, c.start_a);
    auto hb = help_on(*c.b, V(0.0, 0.0));
    ASSERT_EQ(zrv2_locate_normal_help_points(c.a, c.b, ha.get(), hb.get()), 1);
    expect_near(at(*ha), c.on_a.x, c.on_a.y, 1e-9);
    expect_near(at(*hb), c.on_b.x, c.on_b.y, 1e-9);
  }
}

TEST_F(NormalHelpPointsTest, MissingArgumentsPlaceNothing) {
  ZRV2_circle circle(V(0.0, 0.0), 1.0, &state, ctx());
  ZRV2_line line(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  auto hc = help_on(circle, V(1.0, 0.0));
  auto hl = help_on(line, V(0.0, 0.0));
  EXPECT_EQ(zrv2_locate_normal_help_points(nullptr, &line, hc.get(), hl.get()), 0);
  EXPECT_EQ(zrv2_locate_normal_help_points(&circle, nullptr, hc.get(), hl.get()), 0);
  EXPECT_EQ(zrv2_locate_normal_help_points(&circle, &line, nullptr, hl.get()), 0);
  EXPECT_EQ(zrv2_locate_normal_help_points(&circle, &line, hc.get(), nullptr), 0);
  expect_near(at(*hc), 1.0, 0.0);
}

}  // namespace
}  // namespace geometry_test
