// Two-record placements: a point from two distances (two circles' intersections), a point from a
// point and a line distance, a line tangent to two circles, a point from two line distances, lines
// moved together, and the nearest-solution translations.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "resolve/resolve_record.h"
#include "codes_fixture.h"

namespace codes_test {
namespace {

using R = ZRV2_resolve_record;

class TwoRecordPlacementTest : public CodesFixture {
 protected:
  R record(ZRV2_geometry* a, ZRV2_geometry* b, double value, ZRV2_dimension_data* d = nullptr) {
    return R(a, b, d, 1, value, nullptr);
  }
};

// Point at 5 from (0, 0) and from (6, 0): the intersections (3, 4) and (3, -4).
TEST_F(TwoRecordPlacementTest, PointFromTwoDistancesTakesTheCodedIntersection) {
  struct Case {
    double px, py;  // current point
    int code;
    double x, y;  // expected placement
  } cases[] = {
      {2.0, 3.0, 1, 3.0, 4.0},
      {2.0, 3.0, 2, 3.0, -4.0},
      {2.0, -3.0, 1, 3.0, 4.0},
      {-1.0, 0.5, 2, 3.0, -4.0},
  };
  for (const Case& c : cases) {
    ZRV2_geometry* p = point(c.px, c.py);
    R r1 = record(p, point(0.0, 0.0), 5.0);
    R r2 = record(p, point(6.0, 0.0), 5.0);
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.translate_point_by_two_point_distances(&r2, c.code, t, 0, 0.0), 2);
    expect_near(moved(t, V(c.px, c.py)), c.x, c.y);
  }
}

// Bit 2 of the code refers to the direction of the first record's third geometry: the choice flips
// when the centre line (Q1 - Q2 = (-6, 0)) points along that direction differently from what bit 2
// says. A body of two points whose pair is parallel to the centre line takes the side of its midpoint
// by bit 1 alone, whatever bit 0 says; both distances hold either way.
TEST_F(TwoRecordPlacementTest, ThirdGeometryBitAndAParallelPair) {
  struct ThirdCase {
    double dx;  // the third geometry's direction (dx, 0)
    int code;
    double y;  // the placed point is (3, y)
  } thirds[] = {
      {1.0, 1, 4.0}, {1.0, 5, -4.0}, {-1.0, 1, -4.0}, {-1.0, 5, 4.0},
  };
  for (const ThirdCase& c : thirds) {
    ZRV2_geometry* p = point(2.0, 3.0);
    R r1(p, point(0.0, 0.0), nullptr, 1, 5.0, line(0.0, 9.0, c.dx, 0.0));
    R r2 = record(p, point(6.0, 0.0), 5.0);
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.translate_point_by_two_point_distances(&r2, c.code, t, 0, 0.0), 2) << c.dx << " " << c.code;
    expect_near(moved(t, V(2.0, 3.0)), 3.0, c.y);
  }
  const double rise = std::sqrt(13.0);
  for (int code = 1; code <= 4; ++code) {
    ZRV2_geometry* p1 = point(10.0, 1.0);
    ZRV2_geometry* p2 = point(4.0, 1.0);
    R r1 = record(p1, point(0.0, 0.0), 7.0);
    R r2 = record(p2, point(6.0, 0.0), 7.0);
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.translate_point_by_two_point_distances(&r2, code, t, 0, 0.0), 2) << code;
    const double y = code <= 2 ? rise : -rise;
    expect_near(moved(t, V(10.0, 1.0)), 6.0, y);
    expect_near(moved(t, V(4.0, 1.0)), 0.0, y);
  }
}

TEST_F(TwoRecordPlacementTest, CurrentCodeReproducesTheCurrentIntersection) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coord(-10.0, 10.0);
  for (int i = 0; i < 40; ++i) {
    const V q1(coord(random), coord(random)), q2(coord(random), coord(random));
    const V x(coord(random), coord(random));
    const double g = V::distance(x, q1), h = V::distance(x, q2);
    ZRV2_geometry* p = point(x.x, x.y);
    R r1 = record(p, point(q1.x, q1.y), g);
    R r2 = record(p, point(q2.x, q2.y), h);
    const int code = r1.code_point_point_point(&r2);
    ASSERT_GE(code, 1);
    ZRV2_transform_2d t;
    const int result = r1.translate_point_by_two_point_distances(&r2, code, t, 0, 0.0);
    EXPECT_GE(result, 1);
    expect_near(moved(t, x), x.x, x.y, 1e-7);
  }
}

TEST_F(TwoRecordPlacementTest, ConcentricAndDisjointCircles) {
  {  // equal radii around one centre: the nearest point of the circle
    ZRV2_geometry* p = point(5.0, 0.0);
    R r1 = record(p, point(0.0, 0.0), 2.0), r2 = record(p, point(0.0, 0.0), 2.0);
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.translate_point_by_two_point_distances(&r2, 1, t, 0, 0.0), 1);
    expect_near(moved(t, V(5.0, 0.0)), 2.0, 0.0);
  }
  struct Case {
    double q2x, g, h;
  } none[] = {
      {0.0, 2.0, 3.0},   // one centre, different radii
      {10.0, 2.0, 3.0},  // apart
      {1.0, 5.0, 1.0},   // one inside the other
  };
  for (const Case& c : none) {
    ZRV2_geometry* p = point(1.0, 1.0);
    R r1 = record(p, point(0.0, 0.0), c.g), r2 = record(p, point(c.q2x, 0.0), c.h);
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.translate_point_by_two_point_distances(&r2, 1, t, 0, 0.0), 0);
    expect_near(moved(t, V(1.0, 1.0)), 1.0, 1.0);
  }
}

TEST_F(TwoRecordPlacementTest, TouchingCirclesGiveTheSingleContact) {
  struct Case {
    double q2x, g, h, x;
  } cases[] = {
      {4.0, 2.0, 2.0, 2.0},  // externally
      {1.0, 3.0, 2.0, 3.0},  // internally, beyond the smaller circle
      {-1.0, 2.0, 3.0, 2.0},
  };
  for (const Case& c : cases) {
    ZRV2_geometry* p = point(0.5, 2.0);
    R r1 = record(p, point(0.0, 0.0), c.g), r2 = record(p, point(c.q2x, 0.0), c.h);
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.translate_point_by_two_point_distances(&r2, 1, t, 0, 0.0), 1) << c.q2x;
    expect_near(moved(t, V(0.5, 2.0)), c.x, 0.0, 1e-7);
  }
}

TEST_F(TwoRecordPlacementTest, ExplicitCircleSignsMeasureBetweenRadii) {
  // Circle A (radius 1) tangent outside circle B1 (radius 2) and at 4 from point B2.
  ZRV2_geometry* a = circle(0.0, 5.0, 1.0);
  R r1 = record(a, circle(0.0, 0.0, 2.0), 0.0, data(ZRV_HALF_SPACE_LEFT, 0x40u));
  R r2 = record(a, point(4.0, 0.0), 4.0);
  ZRV2_transform_2d t;
  ASSERT_EQ(r1.translate_point_by_two_point_distances(&r2, 1, t, 0, 0.0), 2);
  const V c = moved(t, V(0.0, 5.0));
  EXPECT_NEAR(V::length(c), 3.0, 1e-9);
  EXPECT_NEAR(V::distance(c, V(4.0, 0.0)), 4.0, 1e-9);
  // Radius given: the same with A's radius taken as 2.
  ZRV2_transform_2d t2;
  ASSERT_EQ(r1.translate_point_by_two_point_distances(&r2, 1, t2, 1, 2.0), 2);
  EXPECT_NEAR(V::length(moved(t2, V(0.0, 5.0))), 4.0, 1e-9);
}

TEST_F(TwoRecordPlacementTest, RigidPairTurnsAlongTheReferenceWhenTranslationCannotReach) {
  // Points (0, 0) and (0, 3) move together; they must lie at 3.5 from (0, 0) and (10, 0).
  ZRV2_geometry* p1 = point(0.0, 0.0);
  ZRV2_geometry* p2 = point(0.0, 3.0);
  R r1 = record(p1, point(0.0, 0.0), 3.5), r2 = record(p2, point(10.0, 0.0), 3.5);
  ZRV2_transform_2d t;
  EXPECT_EQ(r1.place_point_by_two_point_distances(&r2, 1, t, 0, 0.0), 1);
  expect_near(moved(t, V(0.0, 0.0)), 3.5, 0.0, 1e-7);
  expect_near(moved(t, V(0.0, 3.0)), 6.5, 0.0, 1e-7);
  EXPECT_EQ(r1.geometry_a, p1);  // the records point back at the originals
  EXPECT_EQ(r2.geometry_a, p2);
}

TEST_F(TwoRecordPlacementTest, RigidPlacementOfOnePointIsTheTranslation) {
  ZRV2_geometry* p = point(2.0, 3.0);
  R r1 = record(p, point(0.0, 0.0), 5.0), r2 = record(p, point(6.0, 0.0), 5.0);
  ZRV2_transform_2d t;
  EXPECT_EQ(r1.place_point_by_two_point_distances(&r2, 1, t, 0, 0.0), 2);
  expect_near(moved(t, V(2.0, 3.0)), 3.0, 4.0);
}

// Point at 5 from the origin and at offset 3 (LEFT) from the x axis: (+-4, -3).
TEST_F(TwoRecordPlacementTest, PointFromPointAndLineDistances) {
  struct Case {
    double px, py;
    int code;
    double x, y;
    int result;
  } cases[] = {
      {1.0, 1.0, 1, 4.0, -3.0, 2},    // along the line's direction
      {1.0, 1.0, 2, -4.0, -3.0, 2},   // against it
      {-3.9, 0.0, 3, -4.0, -3.0, 2},  // the shorter move
      {3.9, 0.0, 4, 4.0, -3.0, 2},
  };
  for (const Case& c : cases) {
    ZRV2_geometry* p = point(c.px, c.py);
    R r1 = record(p, point(0.0, 0.0), 5.0);
    R r2 = record(p, line(0.0, 0.0, 1.0, 0.0), 3.0, data(ZRV_HALF_SPACE_LEFT));
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.translate_point_by_point_and_line_distances(&r2, c.code, t), c.result);
    expect_near(moved(t, V(c.px, c.py)), c.x, c.y);
    ZRV2_transform_2d rigid;
    EXPECT_EQ(r1.place_point_by_point_and_line_distances(&r2, c.code, rigid), c.result);
    expect_near(moved(rigid, V(c.px, c.py)), c.x, c.y);
  }
  // The side of the line the line record names: LEFT keeps the value, RIGHT and an unstated half
  // space put the point on the other side, explicit signs read the negative-side bit; a negative
  // point distance flips the mirror choice.
  struct SideCase {
    const char* name;
    int half_space;
    std::uint32_t flags;
    double point_value;
    double x, y;
  } sides[] = {
      {"left", ZRV_HALF_SPACE_LEFT, 0u, 5.0, 4.0, -3.0},
      {"right", ZRV_HALF_SPACE_RIGHT, 0u, 5.0, 4.0, 3.0},
      {"unstated", 0, 0u, 5.0, 4.0, 3.0},
      {"explicit, positive side", ZRV_HALF_SPACE_RIGHT, 0x40u, 5.0, 4.0, -3.0},
      {"explicit, negative side", ZRV_HALF_SPACE_LEFT, 0x40u | 0x10u, 5.0, 4.0, 3.0},
      {"negative point distance", ZRV_HALF_SPACE_LEFT, 0u, -5.0, -4.0, -3.0},
  };
  for (const SideCase& c : sides) {
    ZRV2_geometry* p = point(1.0, 1.0);
    R r1 = record(p, point(0.0, 0.0), c.point_value);
    R r2 = record(p, line(0.0, 0.0, 1.0, 0.0), 3.0, data(c.half_space, c.flags));
    ZRV2_transform_2d t;
    EXPECT_EQ(r1.translate_point_by_point_and_line_distances(&r2, 1, t), 2) << c.name;
    expect_near(moved(t, V(1.0, 1.0)), c.x, c.y);
  }
  // The line beyond reach: no placement; touching: the single foot.
  ZRV2_geometry* p = point(0.0, 0.0);
  R far1 = record(p, point(0.0, 0.0), 2.0);
  R far2 = record(p, line(0.0, 0.0, 1.0, 0.0), 3.0, data(ZRV_HALF_SPACE_LEFT));
  ZRV2_transform_2d t;
  EXPECT_EQ(far1.translate_point_by_point_and_line_distances(&far2, 1, t), 0);
  R touch1 = record(p, point(0.0, 0.0), 3.0);
  ZRV2_transform_2d t2;
  EXPECT_EQ(touch1.translate_point_by_point_and_line_distances(&far2, 1, t2), 1);
  expect_near(moved(t2, V(0.0, 0.0)), 0.0, -3.0);
}

// A line at 2 from (0, 0) and from (10, 0).
TEST_F(TwoRecordPlacementTest, LineTangentToTwoCircles) {
  struct Case {
    int half_space_2;
    int code;
    int result;
  } cases[] = {
      {ZRV_HALF_SPACE_LEFT, 1, 2},
      {ZRV_HALF_SPACE_LEFT, 2, 2},
      {ZRV_HALF_SPACE_RIGHT, 1, 2},  // a crossing tangent
      {ZRV_HALF_SPACE_RIGHT, 2, 2},
  };
  for (const Case& c : cases) {
    ZRV2_geometry* l = line(0.0, 5.0, 1.0, 0.0);
    R r1 = record(l, point(0.0, 0.0), 2.0, data(ZRV_HALF_SPACE_LEFT));
    R r2 = record(l, point(10.0, 0.0), 2.0, data(c.half_space_2));
    ZRV2_transform_2d t;
    ASSERT_EQ(r1.place_line_by_two_point_distances(&r2, c.code, t), c.result);
    const V a = moved(t, V(0.0, 5.0)), b = moved(t, V(1.0, 5.0));
    V d;
    V::unit(d, V(b.x - a.x, b.y - a.y));
    const double off1 = V::cross(V(0.0 - a.x, 0.0 - a.y), d);
    const double off2 = V::cross(V(10.0 - a.x, 0.0 - a.y), d);
    EXPECT_NEAR(off1, 2.0, 1e-9);
    EXPECT_NEAR(off2, c.half_space_2 == ZRV_HALF_SPACE_LEFT ? 2.0 : -2.0, 1e-9);
    // Code 1 keeps the line's direction running from B2 towards B1, code 2 the other way.
    EXPECT_EQ(V::dot(d, V(-1.0, 0.0)) > 0.0, c.code == 1);
  }
}

TEST_F(TwoRecordPlacementTest, LineCodeOfTheCurrentPositionKeepsTheLineWhereItIs) {
  ZRV2_geometry* l = line(0.0, 2.0, 1.0, 0.0);
  R r1 = record(l, point(0.0, 0.0), 2.0, data(ZRV_HALF_SPACE_LEFT));
  R r2 = record(l, point(10.0, 0.0), 2.0, data(ZRV_HALF_SPACE_LEFT));
  const int code = r1.code_line_point_point(&r2);
  EXPECT_EQ(code, 2);
  ZRV2_transform_2d t;
  ASSERT_GE(r1.place_line_by_two_point_distances(&r2, code, t), 1);
  expect_near(moved(t, V(0.0, 2.0)), 0.0, 2.0);
  expect_near(moved(t, V(1.0, 2.0)), 1.0, 2.0);
}

TEST_F(TwoRecordPlacementTest, LineTangentToConcentricCircles) {
  ZRV2_geometry* l = line(0.0, 5.0, 1.0, 0.0);
  R r1 = record(l, point(3.0, 3.0), 2.0, data(ZRV_HALF_SPACE_LEFT));
  R equal = record(l, point(3.0, 3.0), 2.0, data(ZRV_HALF_SPACE_LEFT));
  R unequal = record(l, point(3.0, 3.0), 1.0, data(ZRV_HALF_SPACE_LEFT));
  ZRV2_transform_2d t;
  EXPECT_EQ(r1.place_line_by_two_point_distances(&unequal, 1, t), 0);
  // Equal signed distances: placed by one record at its distance.
  ZRV2_transform_2d t2;
  ASSERT_EQ(r1.place_line_by_two_point_distances(&equal, 1, t2), 1);
  const V a = moved(t2, V(0.0, 5.0)), b = moved(t2, V(1.0, 5.0));
  V d;
  V::unit(d, V(b.x - a.x, b.y - a.y));
  EXPECT_NEAR(V::cross(V(3.0 - a.x, 3.0 - a.y), d), 2.0, 1e-9);
}

TEST_F(TwoRecordPlacementTest, PointFromTwoLineDistances) {
  // Offsets 2 from the x axis and 3 from the y axis (both LEFT): the point (3, -2).
  ZRV2_geometry* p = point(1.0, 1.0);
  R r1 = record(p, line(0.0, 0.0, 1.0, 0.0), 2.0, data(ZRV_HALF_SPACE_LEFT));
  R r2 = record(p, line(0.0, 0.0, 0.0, 1.0), 3.0, data(ZRV_HALF_SPACE_LEFT));
  ZRV2_transform_2d t;
  EXPECT_EQ(r1.translate_point_by_two_line_distances(&r2, 1, t), 2);
  expect_near(moved(t, V(1.0, 1.0)), 3.0, -2.0);
  // Parallel lines at different offsets: no point.
  R s1 = record(p, line(0.0, 0.0, 1.0, 0.0), 2.0, data(ZRV_HALF_SPACE_LEFT));
  R s2 = record(p, line(0.0, 5.0, 1.0, 0.0), 2.0, data(ZRV_HALF_SPACE_LEFT));
  ZRV2_transform_2d none;
  EXPECT_EQ(s1.translate_point_by_two_line_distances(&s2, 1, none), 0);
  EXPECT_EQ(s1.code_point_line_line_translating(&s2), 0);
}

TEST_F(TwoRecordPlacementTest, LinesMovedTogetherOntoTwoOffsetLines) {
  ZRV2_geometry* a1 = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_geometry* a2 = line(0.0, 0.0, 0.0, 1.0);
  R r1 = record(a1, line(0.0, 5.0, 1.0, 0.0), 1.0, data(ZRV_HALF_SPACE_LEFT));
  R r2 = record(a2, line(7.0, 0.0, 0.0, 1.0), 1.0, data(ZRV_HALF_SPACE_LEFT));
  ZRV2_transform_2d t;
  EXPECT_EQ(r1.translate_lines_by_two_line_distances(&r2, 1, t), 2);
  expect_near(moved(t, V(0.0, 0.0)), 6.0, 6.0);
  // A reference not parallel to its line: nothing.
  R skew = record(a2, line(7.0, 0.0, 1.0, 1.0), 1.0, data(ZRV_HALF_SPACE_LEFT));
  ZRV2_transform_2d none;
  EXPECT_EQ(r1.translate_lines_by_two_line_distances(&skew, 1, none), 0);
}

TEST_F(TwoRecordPlacementTest, TwoLinesAtDistancesFromTwoPoints) {
  // Lines through the origin along x and y move together: B1 = (4, 1) at offset 1 from the first,
  // B2 = (2, 6) at offset 1 from the second.
  ZRV2_geometry* a1 = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_geometry* a2 = line(0.0, 0.0, 0.0, 1.0);
  R r1 = record(a1, point(4.0, 1.0), 1.0, data(ZRV_HALF_SPACE_LEFT));
  R r2 = record(a2, point(2.0, 6.0), 1.0, data(ZRV_HALF_SPACE_LEFT));
  ZRV2_transform_2d t;
  ASSERT_EQ(r1.translate_lines_by_two_point_distances(&r2, 1, t), 2);
  const V o = moved(t, V(0.0, 0.0));
  EXPECT_NEAR(V::cross(V(4.0 - o.x, 1.0 - o.y), V(1.0, 0.0)), 1.0, 1e-9);
  EXPECT_NEAR(V::cross(V(2.0 - o.x, 6.0 - o.y), V(0.0, 1.0)), 1.0, 1e-9);
}

TEST_F(TwoRecordPlacementTest, NearestSolutionTranslations) {
  ZRV2_geometry* p = point(0.0, 0.0);
  R r = record(p, point(10.0, 0.0), 3.0);
  R s = record(p, point(10.0, 10.0), 0.0);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.translate_point_distance_nearest(&s, 1, t), 2);
  expect_near(moved(t, V(0.0, 0.0)), 10.0, 3.0);

  R rl = record(p, line(0.0, 0.0, 1.0, 0.0), 2.0, data(ZRV_HALF_SPACE_LEFT));
  R sl = record(p, point(5.0, 5.0), 0.0);
  ZRV2_transform_2d tl;
  EXPECT_EQ(rl.translate_line_distance_nearest(&sl, 1, tl), 2);
  expect_near(moved(tl, V(0.0, 0.0)), 5.0, -2.0);
  R rr = record(p, line(0.0, 0.0, 1.0, 0.0), 2.0, data(ZRV_HALF_SPACE_RIGHT));
  ZRV2_transform_2d tr;
  EXPECT_EQ(rr.translate_line_distance_nearest(&sl, 1, tr), 2);
  expect_near(moved(tr, V(0.0, 0.0)), 5.0, 2.0);
}

TEST_F(TwoRecordPlacementTest, MissingGeometryOrNanIsNoPlacement) {
  ZRV2_geometry* p = point(0.0, 0.0);
  R good = record(p, point(1.0, 0.0), 1.0);
  R bad(p, nullptr, nullptr, 1, 1.0, nullptr);
  R nan = record(p, point(2.0, 0.0), std::nan(""));
  ZRV2_transform_2d t;
  EXPECT_EQ(good.translate_point_by_two_point_distances(&bad, 1, t, 0, 0.0), 0);
  EXPECT_EQ(good.translate_point_by_two_point_distances(nullptr, 1, t, 0, 0.0), 0);
  EXPECT_EQ(good.translate_point_by_two_point_distances(&nan, 1, t, 0, 0.0), 0);
  EXPECT_EQ(good.place_line_by_two_point_distances(nullptr, 1, t), 0);
  EXPECT_EQ(good.translate_point_distance_nearest(nullptr, 1, t), 0);
  EXPECT_EQ(good.code_point_point_point(nullptr), -1);
  expect_near(moved(t, V(0.0, 0.0)), 0.0, 0.0);
}

}  // namespace
}  // namespace codes_test
