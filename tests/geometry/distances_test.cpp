#include "geometry/objects/distances.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/containers/intersection_list.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

class DistancesTest : public GeometryFixture {
 protected:
  DistancesTest() {
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-8;
  }
  std::unique_ptr<ZRV2_point> point(double x, double y) { return ZRV2_point::construct_at(V(x, y), &state, ctx()); }
  std::unique_ptr<ZRV2_line> line(double px, double py, double dx, double dy) {
    V d(dx, dy);
    d.normalise();
    return ZRV2_line::construct_from_point_direction(V(px, py), d, &state, ctx());
  }
  std::unique_ptr<ZRV2_circle> circle(double x, double y, double r) {
    return ZRV2_circle::construct_from_centre_radius(V(x, y), r, &state, ctx());
  }
  // A help point on g at a position (the guide of the placement).
  std::unique_ptr<ZRV2_help_point> help_at(ZRV2_geometry& g, double x, double y) {
    auto h = ZRV2_help_point::construct_on_geometry(&g, 0, ctx());
    h->set_position(V(x, y), &state);
    return h;
  }
  V at(const ZRV2_help_point& h) {
    V p;
    return h.position(p, &state, 1);
  }
};

TEST_F(DistancesTest, DistancesAndFeet) {
  auto p = point(1, 1);
  auto l = line(0, 2, 1, 0);
  auto c = circle(0, 0, 5);
  struct Case {
    ZRV2_geometry* g;
    V q;
    double distance;
    V foot;
  } cases[] = {
      {p.get(), V(4, 5), 5.0, V(1, 1)},
      {l.get(), V(7, -1), 3.0, V(7, 2)},
      {c.get(), V(6, 8), 5.0, V(3, 4)},
      {c.get(), V(0, 1), 4.0, V(0, 5)},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(zrv2_distance_point_to_geometry(k.q, k.g), k.distance, 1e-12) << k.g->kind();
    int unsupported = 7;
    V f;
    zrv2_project_point_to_geometry(f, k.q, k.g, &unsupported);
    EXPECT_EQ(unsupported, 0);
    expect_near(f, k.foot.x, k.foot.y);
  }

  // Kinds without a member: the foot is (0, 0) and the unsupported flag is raised.
  auto pattern = ZRV2_geometry::construct_internal(LINEAR_PATTERN, &state, ctx());
  int unsupported = 0;
  V f(9, 9);
  zrv2_project_point_to_geometry(f, V(1, 1), pattern.get(), &unsupported);
  EXPECT_EQ(unsupported, 1);
  expect_near(f, 0.0, 0.0);
  EXPECT_EQ(zrv2_distance_point_to_geometry(V(1, 1), pattern.get()), 0.0);
}

TEST_F(DistancesTest, ClosestPairs) {
  V on2, on1;
  int unsupported = 7;
  // A line through the centre: the circle point goes along the line normal.
  auto c = circle(1, 1, 2);
  auto through = line(0, 1, 1, 0);
  zrv2_closest_points(on2, on1, through.get(), c.get(), &unsupported);
  EXPECT_EQ(unsupported, 0);
  expect_near(on1, 1, 1);
  expect_near(on2, 1, -1);  // m + R n with n = (u.y, -u.x) = (0, -1)
  // A line clear of the circle: the foot of the centre and its foot on the circle.
  auto clear = line(0, 5, 1, 0);
  zrv2_closest_points(on2, on1, clear.get(), c.get(), &unsupported);
  expect_near(on1, 1, 5);
  expect_near(on2, 1, 3);
  // Line against point with the roles either way.
  auto p = point(3, 4);
  zrv2_closest_points(on2, on1, clear.get(), p.get(), &unsupported);
  expect_near(on2, 3, 4);
  expect_near(on1, 3, 5);
  zrv2_closest_points(on2, on1, p.get(), clear.get(), &unsupported);
  expect_near(on1, 3, 4);
  expect_near(on2, 3, 5);
  // Two circles: from the smaller towards the larger.
  auto small = circle(0, 0, 1), large = circle(5, 0, 2);
  zrv2_closest_points(on2, on1, large.get(), small.get(), &unsupported);
  expect_near(on2, 1, 0);
  expect_near(on1, 3, 0);
  // Each centre on the other circle: the centres themselves.
  auto a = circle(0, 0, 3), b = circle(3, 0, 3);
  zrv2_closest_points(on2, on1, a.get(), b.get(), &unsupported);
  expect_near(on1, 3, 0);
  expect_near(on2, 0, 0);
  // Unsupported pair.
  auto pattern = ZRV2_geometry::construct_internal(CIRCULAR_PATTERN, &state, ctx());
  zrv2_closest_points(on2, on1, c.get(), pattern.get(), &unsupported);
  EXPECT_EQ(unsupported, 1);
  expect_near(on2, 1, 0);

  int failed = 7;
  zrv2_closest_points_by_help_points(on2, on1, clear.get(), p.get(), &failed);
  EXPECT_EQ(failed, 0);
  expect_near(on2, 3, 4);
  expect_near(on1, 3, 5);
  zrv2_closest_points_by_help_points(on2, on1, c.get(), pattern.get(), &failed);
  EXPECT_EQ(failed, 1);
}

TEST_F(DistancesTest, MirrorsAndReferenceLines) {
  auto axis = line(0, 0, 1, 1);
  V out;
  expect_near(zrv2_mirror_point_about_line(out, V(1, 0), axis.get()), 0, 1);
  expect_near(zrv2_mirror_direction_about_line(out, V(1, 0), axis.get()), 0, 1);

  auto a = line(0, 0, 1, 0), b = line(2, -1, 0, 1);
  V x(9, 9);
  EXPECT_TRUE(a->intersect_reference_lines(b.get(), &x));
  expect_near(x, 2, 0);
  EXPECT_TRUE(a->intersect_reference_lines(b.get(), nullptr));
  x.assign(9, 9);
  EXPECT_FALSE(a->intersect_reference_lines(line(0, 3, -1, 0).get(), &x));
  expect_near(x, 9, 9);  // untouched

  V d;
  const double h = std::sqrt(0.5);
  EXPECT_TRUE(a->bisector_of_reference_lines(b.get(), 1, x, &d));
  expect_near(x, 2, 0);
  expect_near(d, h, h);
  EXPECT_TRUE(a->bisector_of_reference_lines(b.get(), 2, x, &d));
  expect_near(d, h, -h);
  EXPECT_FALSE(a->bisector_of_reference_lines(b.get(), 3, x, &d));

  // Tangent towards a point: counter-clockwise on a circle; (1, 0) at the centre.
  auto c = circle(0, 0, 1);
  expect_near(ZRV2_geometry::tangent_direction_towards(d, c.get(), V(0, 3)), -1, 0);
  expect_near(ZRV2_geometry::tangent_direction_towards(d, c.get(), V(0, 0)), 1, 0);
  expect_near(ZRV2_geometry::tangent_direction_towards(d, b.get(), V(0, 0)), 0, 1);

  // A circle against a line: clear of it or crossing it.
  EXPECT_TRUE(c->circle_not_crossing(line(0, 2, 1, 0).get(), nullptr, nullptr));
  EXPECT_FALSE(line(0, 0.5, 1, 0)->circle_not_crossing(c.get(), nullptr, nullptr));
  EXPECT_FALSE(c->circle_not_crossing(point(0, 2).get(), nullptr, nullptr));
}

TEST_F(DistancesTest, IntersectionPlacement) {
  // Radii 3 and 2, centres 5 apart: touching, both help points at the touching point.
  auto a = circle(0, 0, 3), b = circle(5, 0, 2);
  auto ha = help_at(*a, 0, 3), hb = help_at(*b, 5, 2);
  ZRV2_intersection_list all(a.get(), b.get());
  EXPECT_EQ(a->locate_intersection_help_points(b.get(), ha.get(), hb.get(), ha.get(), hb.get(), &all), 1);
  expect_near(at(*ha), 3, 0, 1e-9);
  expect_near(at(*hb), 3, 0, 1e-9);

  // Two crossing circles: the crossing on the side of the guide; the collector gets both.
  auto c = circle(4, 0, 3);
  auto hc = help_at(*c, 0, 0);
  auto low = help_at(*a, 1, -2);
  EXPECT_EQ(a->locate_intersection_help_points(c.get(), low.get(), hc.get(), low.get(), hc.get(), &all), 1);
  ASSERT_EQ(all.count(), 2);
  V listed;
  expect_near(all.first_point(0)->position(listed, nullptr, 1), 2.0, std::sqrt(5.0), 1e-9);
  expect_near(all.second_point(1)->position(listed, nullptr, 1), 2.0, -std::sqrt(5.0), 1e-9);
  expect_near(at(*low), 2.0, -std::sqrt(5.0), 1e-9);
  expect_near(at(*hc), 2.0, -std::sqrt(5.0), 1e-9);
  auto high = help_at(*a, 1, 2);
  a->locate_intersection_help_points(c.get(), high.get(), hc.get(), high.get(), hc.get(), nullptr);
  expect_near(at(*high), 2.0, std::sqrt(5.0), 1e-9);

  // A line through the centre: the crossing on the guide's side along the line, either call order.
  auto l = line(-4, 0, 1, 0);
  auto hl = help_at(*l, 0, 0);
  auto left = help_at(*a, -2.5, 0.3);
  EXPECT_EQ(l->locate_intersection_help_points(a.get(), hl.get(), left.get(), hl.get(), left.get()), 1);
  expect_near(at(*left), -3, 0, 1e-9);
  expect_near(at(*hl), -3, 0, 1e-9);
  auto right = help_at(*a, 2.5, 0.3);
  a->locate_intersection_help_points(l.get(), right.get(), hl.get(), right.get(), hl.get());
  expect_near(at(*right), 3, 0, 1e-9);

  // No crossing, concentric circles, and pairs without a member answer 0.
  EXPECT_EQ(a->locate_intersection_help_points(circle(9, 0, 1).get(), ha.get(), hb.get(), ha.get(), hb.get()), 0);
  EXPECT_EQ(a->locate_intersection_help_points(circle(0, 0, 1).get(), ha.get(), hb.get(), ha.get(), hb.get()), 0);
  EXPECT_EQ(l->locate_intersection_help_points(line(0, 0, 0, 1).get(), hl.get(), ha.get(), hl.get(), ha.get()), 0);
  EXPECT_EQ(point(0, 0)->locate_intersection_help_points(a.get(), hl.get(), ha.get(), hl.get(), ha.get()), 0);
}

TEST_F(DistancesTest, DistanceAndTangentPlacement) {
  // Radius 1 at the origin against a point at (3, 0): the circle help point stays on its side.
  auto c = circle(0, 0, 1);
  auto p = point(3, 0);
  auto hp = help_at(*p, 0, 0);
  auto near_side = help_at(*c, 0.9, 0.1);
  EXPECT_EQ(c->locate_distance_help_points(p.get(), near_side.get(), hp.get(), near_side.get(), hp.get()), 1);
  expect_near(at(*near_side), 1, 0);
  expect_near(at(*hp), 3, 0);
  auto far_side = help_at(*c, -0.9, 0.0);
  // Called from the point: the point member hands over to the circle with the roles exchanged.
  EXPECT_EQ(p->locate_distance_help_points(c.get(), hp.get(), far_side.get(), hp.get(), far_side.get()), 1);
  expect_near(at(*far_side), -1, 0);

  // Tangency of a circle and a line: the foot of the centre on the line, the nearer circle point.
  auto l = line(0, 3, 1, 0);
  auto hl = help_at(*l, 0, 0);
  auto top = help_at(*c, 0.1, 0.8);
  EXPECT_EQ(l->locate_tangent_help_points(c.get(), hl.get(), top.get(), hl.get(), top.get()), 1);
  expect_near(at(*hl), 0, 3);
  expect_near(at(*top), 0, 1);
  auto bottom = help_at(*c, 0.1, -0.8);
  c->locate_tangent_help_points(l.get(), bottom.get(), hl.get(), bottom.get(), hl.get());
  expect_near(at(*bottom), 0, -1);

  // Distance of a circle and a line: the nearer of m +- R u, the line point at its foot.
  auto hl2 = help_at(*l, 0, 0);
  auto west = help_at(*c, -0.5, 0.5);
  c->locate_distance_help_points(l.get(), west.get(), hl2.get(), west.get(), hl2.get());
  expect_near(at(*west), -1, 0);
  expect_near(at(*hl2), -1, 3);

  // Tangent circles: candidates from the closest pair, each kept on its guide's side.
  auto big = circle(5, 0, 2);
  auto hb = help_at(*big, 7.5, 0);
  auto hc = help_at(*c, 0.8, 0);
  EXPECT_EQ(c->locate_tangent_help_points(big.get(), hc.get(), hb.get(), hc.get(), hb.get()), 1);
  expect_near(at(*hc), 1, 0);
  expect_near(at(*hb), 7, 0);
  // Concentric: one ray along the larger circle's guide; each help point on its own side of it.
  auto inner = circle(0, 0, 0.5);
  auto hi = help_at(*inner, 0, -0.2);
  auto ho = help_at(*c, 0, 0.9);
  c->locate_tangent_help_points(inner.get(), ho.get(), hi.get(), ho.get(), hi.get());
  expect_near(at(*ho), 0, 1);
  expect_near(at(*hi), 0, -0.5);

  // Closest of a line and a point, and two points.
  auto hp2 = help_at(*p, 0, 0);
  auto hl3 = help_at(*l, 0, 0);
  EXPECT_EQ(p->locate_closest_help_points(l.get(), hp2.get(), hl3.get(), hp2.get(), hl3.get()), 1);
  expect_near(at(*hp2), 3, 0);
  expect_near(at(*hl3), 3, 3);
  auto q = point(-1, -1);
  auto hq = help_at(*q, 0, 0);
  EXPECT_EQ(p->locate_closest_help_points(q.get(), hp2.get(), hq.get(), hp2.get(), hq.get()), 1);
  expect_near(at(*hq), -1, -1);

  // Pairs without a member: patterns, and ellipses until the curve members exist.
  auto pattern = ZRV2_geometry::construct_internal(LINEAR_PATTERN, &state, ctx());
  EXPECT_EQ(c->locate_distance_help_points(pattern.get(), hc.get(), nullptr, hc.get(), nullptr), 0);
  EXPECT_EQ(p->locate_tangent_help_points(pattern.get(), hp.get(), nullptr, hp.get(), nullptr), 0);
  EXPECT_EQ(pattern->locate_closest_help_points(p.get(), nullptr, hp.get(), nullptr, hp.get()), 0);
}

TEST_F(DistancesTest, TangentAtHelpPoint) {
  auto c = circle(1, 1, 2);
  auto h = help_at(*c, 1, 3);
  V t;
  expect_near(c->tangent_at_help_point(t, *h), 1, 0);  // (y, -x) of the unit radius (0, 1)
  state.set_phase(2);
  h->set_current_position(&state, V(3, 1));
  expect_near(c->tangent_at_help_point(t, *h), 0, -1);
  auto l = line(0, 0, 0, 1);
  expect_near(l->tangent_at_help_point(t, *h), 0, 1);
}

}  // namespace
}  // namespace geometry_test
