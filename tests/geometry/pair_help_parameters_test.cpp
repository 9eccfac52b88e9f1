#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/containers/intersection_list.h"
#include "geometry/curves/ellipse.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "help_pairs.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

class PairHelpTest : public GeometryFixture {
 protected:
  std::unique_ptr<ZRV2_geometry> point(double x, double y) { return ZRV2_point::construct_at(V(x, y), &state, ctx()); }
  std::unique_ptr<ZRV2_geometry> line(double x, double y, double dx, double dy) {
    return ZRV2_line::construct_from_point_direction(V(x, y), V(dx, dy), &state, ctx());
  }
  std::unique_ptr<ZRV2_geometry> circle(double x, double y, double r) {
    return ZRV2_circle::construct_from_centre_radius(V(x, y), r, &state, ctx());
  }
};

TEST_F(PairHelpTest, PointCircleGivesNearAndFarPointInEitherOrder) {
  auto p = point(3.0, 0.0);
  auto c = circle(0.0, 0.0, 1.0);
  Pairs a(4);
  ASSERT_EQ(p->compute_help_parameters(c.get(), a.first.data(), a.second.data(), 4, 0), 2);
  expect_near(a.at(a.first, 0), 3.0, 0.0);
  expect_near(a.at(a.second, 0), 1.0, 0.0);
  expect_near(a.at(a.second, 1), -1.0, 0.0);
  // Handed in the other order the arrays are exchanged: the circle's array gets the circle points.
  Pairs b(4);
  ASSERT_EQ(c->compute_help_parameters(p.get(), b.first.data(), b.second.data(), 4, 0), 2);
  expect_near(b.at(b.first, 0), 1.0, 0.0);
  expect_near(b.at(b.first, 1), -1.0, 0.0);
  expect_near(b.at(b.second, 1), 3.0, 0.0);
}

TEST_F(PairHelpTest, LineCircleTangentAndNormalModes) {
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto c = circle(2.0, 3.0, 1.0);
  Pairs tangent(2);
  ASSERT_EQ(l->compute_help_parameters(c.get(), tangent.first.data(), tangent.second.data(), 2, 0), 2);
  expect_near(tangent.at(tangent.first, 0), 2.0, 0.0);
  expect_near(tangent.at(tangent.second, 0), 2.0, 2.0);
  expect_near(tangent.at(tangent.second, 1), 2.0, 4.0);
  Pairs normal(2);
  ASSERT_EQ(l->compute_help_parameters(c.get(), normal.first.data(), normal.second.data(), 2, 1), 2);
  expect_near(normal.at(normal.second, 0), 3.0, 3.0);  // M + r D with its foot on the line
  expect_near(normal.at(normal.first, 0), 3.0, 0.0);
  expect_near(normal.at(normal.second, 1), 1.0, 3.0);
}

TEST_F(PairHelpTest, CircleCircleTangentModeGivesFourPairsOnTheCentreLine) {
  auto c1 = circle(0.0, 0.0, 1.0);
  auto c2 = circle(5.0, 0.0, 2.0);
  Pairs pairs(4);
  ASSERT_EQ(c1->compute_help_parameters(c2.get(), pairs.first.data(), pairs.second.data(), 4, 0), 4);
  const double expected[4][2] = {{1.0, 3.0}, {-1.0, 3.0}, {1.0, 7.0}, {-1.0, 7.0}};
  for (int i = 0; i < 4; ++i) {
    expect_near(pairs.at(pairs.first, i), expected[i][0], 0.0);
    expect_near(pairs.at(pairs.second, i), expected[i][1], 0.0);
  }
}

TEST_F(PairHelpTest, ClosedFormsWriteNoMoreThanTheCallerTakes) {
  // Arrays of exactly `count` slots: a write past them is caught by the address sanitizer.
  auto p = point(3.0, 0.0);
  auto l = line(0.0, -5.0, 1.0, 0.0);
  auto c1 = circle(0.0, 0.0, 1.0);
  auto c2 = circle(5.0, 0.0, 2.0);
  const V w(0.0, 1.0);
  for (int count = 0; count <= 4; ++count) {
    SCOPED_TRACE(count);
    auto check = [&](int written, int full) { EXPECT_EQ(written, std::min(count, full)); };
    {
      Pairs s(count);
      check(c1->compute_help_parameters(c2.get(), s.first.data(), s.second.data(), count, 0), 4);
    }
    {
      Pairs s(count);
      check(p->compute_help_parameters(c1.get(), s.first.data(), s.second.data(), count, 0), 2);
    }
    {
      Pairs s(count);
      check(l->compute_help_parameters(c1.get(), s.first.data(), s.second.data(), count, 1), 2);
    }
    {
      Pairs s(count);
      check(c1->compute_directed_help_parameters(c2.get(), s.first.data(), s.second.data(), w, count), 4);
    }
  }
}

TEST_F(PairHelpTest, PairsWithoutAnEntryGiveNoPairs) {
  auto p = point(0.0, 0.0);
  auto q = point(1.0, 1.0);
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto m = line(0.0, 1.0, 0.0, 1.0);
  const std::pair<ZRV2_geometry*, ZRV2_geometry*> pairs[] = {
      {l.get(), p.get()}, {p.get(), l.get()}, {l.get(), m.get()}, {p.get(), q.get()}};
  for (const auto& [a, b] : pairs) {
    Pairs s(4);
    EXPECT_EQ(a->compute_help_parameters(b, s.first.data(), s.second.data(), 4, 0), 0);
    EXPECT_EQ(a->compute_help_parameters(b, s.first.data(), s.second.data(), 4, 1), 0);
    EXPECT_EQ(a->compute_directed_help_parameters(b, s.first.data(), s.second.data(), V(1.0, 0.0), 4), 0);
    EXPECT_EQ(a->compute_intersection_help_parameters(b, s.first.data(), s.second.data(), 4), 0);
  }
  Pairs s(4);
  EXPECT_EQ(p->compute_help_parameters(nullptr, s.first.data(), s.second.data(), 4, 0), 0);
}

TEST_F(PairHelpTest, DirectedPointAndCircles) {
  auto p = point(0.0, 0.0);
  auto c1 = circle(0.0, 0.0, 1.0);
  auto c2 = circle(4.0, 0.0, 2.0);
  const V w(0.0, 1.0);
  Pairs pc(2);
  ASSERT_EQ(p->compute_directed_help_parameters(c2.get(), pc.first.data(), pc.second.data(), w, 2), 2);
  expect_near(pc.at(pc.second, 0), 4.0, 2.0);
  expect_near(pc.at(pc.second, 1), 4.0, -2.0);
  Pairs cc(4);
  ASSERT_EQ(c1->compute_directed_help_parameters(c2.get(), cc.first.data(), cc.second.data(), w, 4), 4);
  const double y1[4] = {1.0, -1.0, 1.0, -1.0};
  const double y2[4] = {2.0, 2.0, -2.0, -2.0};
  for (int i = 0; i < 4; ++i) {
    expect_near(cc.at(cc.first, i), 0.0, y1[i]);
    expect_near(cc.at(cc.second, i), 4.0, y2[i]);
  }
}

TEST_F(PairHelpTest, IntersectionsOfCirclesAndLines) {
  // Radii 3 and 2, centres 5 apart: they touch once at (3, 0).
  auto c1 = circle(0.0, 0.0, 3.0);
  auto c2 = circle(5.0, 0.0, 2.0);
  Pairs touch(4);
  ASSERT_EQ(c1->compute_intersection_help_parameters(c2.get(), touch.first.data(), touch.second.data(), 4), 1);
  expect_near(touch.at(touch.first, 0), 3.0, 0.0, 1e-9);
  expect_near(touch.at(touch.second, 0), 3.0, 0.0, 1e-9);
  // Crossing circles: two points, symmetric about the centre line.
  auto c3 = circle(4.0, 0.0, 3.0);
  Pairs cross(4);
  ASSERT_EQ(c1->compute_intersection_help_parameters(c3.get(), cross.first.data(), cross.second.data(), 4), 2);
  const V a = cross.at(cross.first, 0);
  const V b = cross.at(cross.first, 1);
  EXPECT_NEAR(a.x, 2.0, 1e-9);
  EXPECT_NEAR(b.x, 2.0, 1e-9);
  EXPECT_NEAR(std::fabs(a.y), std::sqrt(5.0), 1e-9);
  EXPECT_NEAR(a.y, -b.y, 1e-9);
  // A line through the circle, handed in second: the circle's points go to the first array.
  auto l = line(-10.0, 0.0, 1.0, 0.0);
  Pairs lc(4);
  ASSERT_EQ(c1->compute_intersection_help_parameters(l.get(), lc.first.data(), lc.second.data(), 4), 2);
  EXPECT_NEAR(std::fabs(lc.at(lc.first, 0).x), 3.0, 1e-12);
  EXPECT_NEAR(lc.at(lc.first, 0).x, -lc.at(lc.first, 1).x, 1e-12);
  // A line that misses, and far-apart circles.
  auto far_line = line(0.0, 10.0, 1.0, 0.0);
  auto far_circle = circle(50.0, 0.0, 1.0);
  Pairs none(4);
  EXPECT_EQ(far_line->compute_intersection_help_parameters(c1.get(), none.first.data(), none.second.data(), 4), 0);
  EXPECT_EQ(far_circle->compute_intersection_help_parameters(c1.get(), none.first.data(), none.second.data(), 4), 0);
}

// Normals from a point on the major axis of the ellipse (x / 2)^2 + y^2 = 1: the two vertices, and
// while the point is close enough to the centre (|x| < (a^2 - b^2) / a = 1.5) the two symmetric feet
// at cos t = x a / (a^2 - b^2).
TEST_F(PairHelpTest, PointOnTheMajorAxisFindsTheVerticesAndTheInnerNormals) {
  constexpr double kPi = 3.141592653589793;
  auto ellipse = ZRV2_ellipse::construct_with(nullptr, V(0.0, 0.0), V(1.0, 0.0), 2.0, 1.0, &state, ctx());
  ASSERT_NE(ellipse, nullptr);
  const double inner = std::acos(0.5 * 2.0 / 3.0);
  struct Case {
    double x;
    std::vector<double> parameters;  // sorted into [0, 2 pi)
  };
  const Case cases[] = {{0.5, {0.0, inner, kPi, 2.0 * kPi - inner}}, {5.0, {0.0, kPi}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    auto p = point(c.x, 0.0);
    Pairs out(6);
    const int n = p->compute_help_parameters(ellipse.get(), out.first.data(), out.second.data(), 6, 0);
    ASSERT_EQ(n, static_cast<int>(c.parameters.size()));
    const std::vector<double> found = out.parameters(n);
    for (int i = 0; i < n; ++i) EXPECT_NEAR(found[static_cast<size_t>(i)], c.parameters[static_cast<size_t>(i)], 1e-9);
    for (int i = 0; i < n; ++i) expect_near(out.at(out.first, i), c.x, 0.0);
  }
}

// A fixed-radius circle takes the circle rows of the directed dispatcher against an ellipse, in either
// order: its extremes M +- r w, each with both extremes of the ellipse.
TEST_F(PairHelpTest, DirectedFixedRadiusCircleTakesTheCircleRows) {
  auto fixed = circle(0.0, 0.0, 1.0);
  fixed->set_kind(FIXED_RADIUS_CIRCLE);
  auto ellipse = ZRV2_ellipse::construct_with(nullptr, V(5.0, 0.0), V(1.0, 0.0), 2.0, 1.0, &state, ctx());
  ASSERT_NE(ellipse, nullptr);
  const V w(0.0, 1.0);
  Pairs a(4);
  ASSERT_EQ(fixed->compute_directed_help_parameters(ellipse.get(), a.first.data(), a.second.data(), w, 4), 4);
  Pairs b(4);
  ASSERT_EQ(ellipse->compute_directed_help_parameters(fixed.get(), b.first.data(), b.second.data(), w, 4), 4);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    expect_near(a.at(a.first, i), 0.0, i % 2 == 0 ? 1.0 : -1.0);
    expect_near(a.at(a.second, i), 5.0, i < 2 ? 1.0 : -1.0);
    expect_near(b.at(b.second, i), 0.0, i % 2 == 0 ? 1.0 : -1.0);
    expect_near(b.at(b.first, i), 5.0, i < 2 ? 1.0 : -1.0);
  }
}

// Crossings of a line with the ellipse (x / 2)^2 + y^2 = 1: every listed pair lies on both, measured
// here. A line through the vertex (-2, 0) makes the quadratic in tan(theta / 2) lose its square term;
// its second crossing must still be a crossing.
TEST_F(PairHelpTest, LineEllipseCrossingsLieOnBoth) {
  auto ellipse = ZRV2_ellipse::construct_with(nullptr, V(0.0, 0.0), V(1.0, 0.0), 2.0, 1.0, &state, ctx());
  ASSERT_NE(ellipse, nullptr);
  struct Case {
    const char* name;
    V point, direction;
    int pairs;
  };
  const Case cases[] = {{"chord", V(-5.0, 0.5), V(1.0, 0.0), 2},
                        {"through the vertex", V(-2.0, 0.0), V(1.0, 1.0), 2},
                        {"oblique", V(0.0, -3.0), V(1.0, 2.0), 2},
                        {"missing", V(0.0, 2.0), V(1.0, 0.0), 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto l = line(c.point.x, c.point.y, c.direction.x, c.direction.y);
    Pairs out(4);
    ASSERT_EQ(l->compute_intersection_help_parameters(ellipse.get(), out.first.data(), out.second.data(), 4), c.pairs);
    const double length = std::hypot(c.direction.x, c.direction.y);
    std::vector<V> seen;
    for (int i = 0; i < c.pairs; ++i) {
      const V on_line = out.at(out.first, i);
      const V on_ellipse = out.at(out.second, i);
      EXPECT_NEAR(on_line.x, on_ellipse.x, 1e-9);
      EXPECT_NEAR(on_line.y, on_ellipse.y, 1e-9);
      EXPECT_NEAR(on_ellipse.x * on_ellipse.x / 4.0 + on_ellipse.y * on_ellipse.y, 1.0, 1e-9);
      const V offset(on_ellipse.x - c.point.x, on_ellipse.y - c.point.y);
      EXPECT_NEAR(V::cross(offset, c.direction) / length, 0.0, 1e-9);
      for (const V& q : seen) EXPECT_GT(V::distance(q, on_ellipse), 1e-6);  // two distinct crossings
      seen.push_back(on_ellipse);
    }
  }
}

TEST_F(PairHelpTest, IntersectionListHoldsTwentyAndFreesUncommittedEntries) {
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto c = circle(0.0, 0.0, 1.0);
  {
    ZRV2_intersection_list list(l.get(), c.get());
    for (int i = 0; i < 21; ++i) list.add_point(V(i, 0.0));
    EXPECT_EQ(list.count(), 20);
    V p;
    expect_near(list.second_point(19)->position(p, nullptr, 1), 19.0, 0.0);
    EXPECT_EQ(list.first_point(20), nullptr);
    EXPECT_EQ(list.first_point(0)->globals(), l->context);  // the first geometry's context
    EXPECT_EQ(list.second_point(0)->globals(), l->context);
  }
  // An uncommitted entry is replaced by the next call; the leak checker sees the first one freed.
  auto ellipse = ZRV2_geometry::construct_internal(ELLIPSE, &state, ctx());
  ZRV2_intersection_list list(l.get(), ellipse.get());
  list.add_parameter(0.5, ellipse.get(), 0);
  EXPECT_EQ(list.count(), 0);
  list.add_parameter(1.5, ellipse.get(), 1);
  ASSERT_EQ(list.count(), 1);
  EXPECT_NEAR(list.second_point(0)->parameter(nullptr, 1), 1.5, 1e-15);
  EXPECT_EQ(list.first_point(0)->is_vector(), 1);
  // A pending entry left at the end is freed by the destructor too.
  list.add_parameter(2.5, ellipse.get(), 0);
  EXPECT_EQ(list.count(), 1);
}

}  // namespace
}  // namespace geometry_test
