#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/queries/measure.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

// Application geometries (so that dimension data tells their ends apart), in phase 1 so that the
// data's current help points are read.
class MeasureHelpPointsTest : public GeometryFixture {
 protected:
  MeasureHelpPointsTest() { state.phase = 1; }
  template <class G>
  std::unique_ptr<G> loaded(zrv_test::FakeGeometry* f) {
    auto g = std::make_unique<G>(f, &state, ctx());
    g->load_from_owner();
    return g;
  }
  std::unique_ptr<ZRV2_point> point(double x, double y) { return loaded<ZRV2_point>(app.add_point(x, y)); }
  std::unique_ptr<ZRV2_line> line(double px, double py, double dx, double dy) {
    return loaded<ZRV2_line>(app.add_line(px, py, dx, dy));
  }
  std::unique_ptr<ZRV2_circle> circle(double x, double y, double r) {
    return loaded<ZRV2_circle>(app.add_circle(x, y, r));
  }
  std::unique_ptr<ZRV2_dimension_data> plain(int kind, double value, ZRV2_geometry* g1, ZRV2_geometry* g2) {
    auto d = std::make_unique<ZRV2_dimension_data>(nullptr, nullptr, kind, ctx(), g1, g2);
    d->set_flag(0x1u);
    d->set_value_offset(value);
    return d;
  }
  std::unique_ptr<ZRV2_two_dimension_points> two_points(int kind, double value, ZRV2_geometry* g1, ZRV2_geometry* g2) {
    auto d = std::make_unique<ZRV2_two_dimension_points>(nullptr, nullptr, kind, ctx(), g1, 0, g2, 0);
    d->set_flag(0x1u);
    d->set_value_offset(value);
    return d;
  }
  double lin() const { return ctx()->linear_resolution; }
  double ang() const { return ctx()->angular_resolution; }
  static int signs(int s1, int s2, int s3) { return 0x40 | (s1 > 0 ? 1 : 0) | (s2 > 0 ? 2 : 0) | (s3 > 0 ? 4 : 0); }
};

TEST_F(MeasureHelpPointsTest, ClosedFormValuesOfLinesAndPoints) {
  auto a = line(0, 0, 1, 0), b = line(5, 3, -1, 0), crossing = line(0, 0, 1, 1), down = line(0, 0, 0, -1);
  double out = -1.0;
  auto distance = plain(DISTANCE, 3.0, a.get(), b.get());
  EXPECT_TRUE(zrv2_measure_dimension_value(out, a.get(), b.get(), distance.get(), 4, 0, 0.0));
  EXPECT_NEAR(out, 3.0, 1e-12);
  out = -1.0;
  EXPECT_FALSE(zrv2_measure_dimension_value(out, a.get(), crossing.get(), distance.get(), 0, 0, 0.0));
  EXPECT_EQ(out, 0.0);

  // Angles run anticlockwise in [0, 2 pi): from (1, 0) to (0, -1) is 3 pi / 2.
  for (int kind : {ANGLE, PARALLEL, PERPENDICULAR}) {
    auto angle = plain(kind, 0.0, a.get(), down.get());
    EXPECT_TRUE(zrv2_measure_dimension_value(out, a.get(), down.get(), angle.get(), 0, 0, 0.0));
    EXPECT_NEAR(out, 1.5 * kPi, 1e-12) << kind;
  }

  // A point 3 above the line: its offset is signed by the half space only when the demanded
  // distance is negative; otherwise the magnitude.
  auto p = point(1, 3);
  const struct {
    double value;
    int half_space;
    double expected;
  } cases[] = {
      {3.0, ZRV_HALF_SPACE_LEFT, 3.0},
      {-3.0, ZRV_HALF_SPACE_LEFT, -3.0},
      {-3.0, ZRV_HALF_SPACE_RIGHT, 3.0},
  };
  for (const auto& c : cases) {
    auto d = plain(DISTANCE, c.value, p.get(), a.get());
    d->set_alignment_attribute(c.half_space, 1, 0);
    EXPECT_TRUE(zrv2_measure_dimension_value(out, p.get(), a.get(), d.get(), 0, 0, 0.0));
    EXPECT_NEAR(out, c.expected, 1e-12) << c.value << " " << c.half_space;
  }
}

TEST_F(MeasureHelpPointsTest, PlacementSideSignsTheMeasuredDistance) {
  auto p = point(1, 3);
  auto l = line(0, 0, 1, 0);
  auto d = plain(DISTANCE, 3.0, p.get(), l.get());
  double out = 0.0;
  // A point and a line with flags are placed but on the opposite side: negative.
  EXPECT_TRUE(zrv2_measure_dimension_value(out, p.get(), l.get(), d.get(), 4, 0, 0.0));
  EXPECT_NEAR(out, -3.0, 1e-12);
  d->set_flag(0x1000000u);  // signed placement: the same sign through the signed result
  EXPECT_TRUE(zrv2_measure_dimension_value(out, p.get(), l.get(), d.get(), 4, 0, 0.0));
  EXPECT_NEAR(out, -3.0, 1e-12);
  d->clear_flag(0x1000000u);

  // Two separate circles: consistent near sides measure the gap, positive.
  auto c1 = circle(0, 0, 1), c2 = circle(5, 0, 2);
  auto gap = plain(DISTANCE, 2.0, c1.get(), c2.get());
  EXPECT_TRUE(zrv2_measure_dimension_value(out, c1.get(), c2.get(), gap.get(), signs(-1, 1, 1), 0, 0.0));
  EXPECT_NEAR(out, 2.0, 1e-12);

  // A trusted value that the help points can meet comes back as given.
  EXPECT_TRUE(zrv2_measure_dimension_value(out, p.get(), l.get(), d.get(), 4, 1, 3.0));
  EXPECT_DOUBLE_EQ(out, 3.0);
}

TEST_F(MeasureHelpPointsTest, FailedMeasurementsAreReportedFailed) {
  auto c = circle(0, 0, 1);
  ZRV2_geometry pattern(CIRCULAR_PATTERN, app.add_point(9, 9), &state, ctx(), 1);
  auto d = plain(DISTANCE, 2.0, c.get(), &pattern);
  double out = 7.0;
  for (int flags : {0, 4}) {
    out = 7.0;
    EXPECT_FALSE(zrv2_measure_dimension_value(out, c.get(), &pattern, d.get(), flags, 0, 0.0)) << flags;
    EXPECT_EQ(out, 0.0);
  }
  d->set_flag(0x1000000u);
  EXPECT_FALSE(zrv2_measure_dimension_value(out, c.get(), &pattern, d.get(), 4, 0, 0.0));
  EXPECT_FALSE(zrv2_measure_dimension_value(out, nullptr, &pattern, d.get(), 4, 0, 0.0));

  int failed = 0;
  EXPECT_DOUBLE_EQ(zrv2_measure_help_point_distance(4, c.get(), &pattern, 1, d.get(), &failed), -(lin() / ang()));
  EXPECT_EQ(failed, 1);
  // With zero flags the circle's centre is measured to the pattern, which has no feet.
  zrv2_measure_help_point_distance(0, c.get(), &pattern, 1, d.get(), &failed);
  EXPECT_EQ(failed, 1);
  auto with_points = two_points(DISTANCE, 2.0, c.get(), &pattern);
  EXPECT_DOUBLE_EQ(zrv2_measure_help_point_distance(0, c.get(), &pattern, 1, with_points.get(), &failed), -lin());
  EXPECT_EQ(failed, 1);

  // The sentinel never satisfies a dimension, not even one whose magnitude equals it.
  auto sentinel = plain(DISTANCE, lin() / ang(), c.get(), &pattern);
  EXPECT_FALSE(c->dimension_satisfied(&pattern, sentinel.get(), 4, 1, 1));
  EXPECT_FALSE(c->dimension_satisfied(&pattern, sentinel.get(), 4, 1, 0));
}

TEST_F(MeasureHelpPointsTest, HelpPointDistanceWithoutHelpPoints) {
  auto c1 = circle(0, 0, 1), c2 = circle(5, 0, 2), inner = circle(0, 0, 3);
  auto p = point(0, 4);
  auto l = line(0, 0, 1, 0);
  auto d = plain(DISTANCE, 0.0, c1.get(), c2.get());
  int failed = 1;
  const struct {
    int flags;
    ZRV2_geometry* g1;
    ZRV2_geometry* g2;
    int end;
    double expected;
  } cases[] = {
      {0, c1.get(), c2.get(), 1, 5.0},                        // centre distance
      {0, c2.get(), l.get(), 1, 0.0},                         // centre onto the line
      {0, p.get(), c2.get(), 0, std::hypot(5.0, 4.0)},        // centre to the point, ends exchanged
      {signs(1, 1, 1), c1.get(), inner.get(), 1, 1.0 - 3.0},  // concentric: s1 r1 - s2 r2
      {signs(1, -1, 1), c1.get(), inner.get(), 1, 1.0 + 3.0},
      {signs(1, -1, 1), inner.get(), c1.get(), 0, 1.0 + 3.0},  // ends exchanged
      {4, p.get(), l.get(), 1, 4.0},                           // closest points
  };
  for (const auto& k : cases) {
    EXPECT_NEAR(zrv2_measure_help_point_distance(k.flags, k.g1, k.g2, k.end, d.get(), &failed), k.expected, 1e-12)
        << k.flags;
    EXPECT_EQ(failed, 0);
  }
}

TEST_F(MeasureHelpPointsTest, SatisfactionWithinTheLinearResolution) {
  auto p = point(0, 0), q = point(3, 4);
  const struct {
    double value;
    int unsigned_flag;
    bool holds;
  } cases[] = {
      {5.0, 0, true}, {5.0 + 0.5 * lin(), 0, true}, {5.0 + 2.0 * lin(), 0, false}, {-5.0, 0, false}, {-5.0, 1, true},
  };
  for (const auto& k : cases) {
    auto d = plain(DISTANCE, k.value, p.get(), q.get());
    EXPECT_EQ(p->dimension_satisfied(q.get(), d.get(), 0, 1, k.unsigned_flag), k.holds) << k.value;
  }
  // With help points the value must be met by a placement.
  auto c = circle(0, 0, 2);
  auto far = point(5, 0);
  for (const auto& [value, holds] : {std::pair{3.0, true}, std::pair{4.0, false}}) {
    auto d = two_points(DISTANCE, value, c.get(), far.get());
    d->set_help_point_position_on(c.get(), V(1.9, 0.3));
    EXPECT_EQ(c->dimension_satisfied(far.get(), d.get(), 0, 1, 0), holds) << value;
    EXPECT_EQ(far->dimension_satisfied(c.get(), d.get(), 0, 0, 0), holds) << value;  // ends exchanged
    V own;
    expect_near(d->help_point_position_on(own, c.get()), 1.9, 0.3);  // never kept
  }
}

TEST_F(MeasureHelpPointsTest, HalfSpaceChangeSeenFromCurrentPositions) {
  auto above = point(1, 3);
  auto l = line(0, 0, 1, 0);
  auto d = plain(DISTANCE, 3.0, above.get(), l.get());
  // The point lies on the side of the clockwise normal's opposite: w = cross(unit(P - L), d) < 0, RIGHT.
  const struct {
    ZRV2_geometry* g1;
    ZRV2_geometry* g2;
    int stored;
    int changed;
  } cases[] = {
      {above.get(), l.get(), ZRV_HALF_SPACE_RIGHT, 0},
      {above.get(), l.get(), ZRV_HALF_SPACE_LEFT, 1},
      {l.get(), above.get(), ZRV_HALF_SPACE_RIGHT, 0},
      {l.get(), above.get(), ZRV_HALF_SPACE_NOT_SPECIFIED, 1},
  };
  for (const auto& k : cases) {
    d->set_alignment_attribute(k.stored, 1, 0);
    EXPECT_EQ(zrv2_half_space_changed(k.g1, k.g2, d.get(), 2), k.changed) << k.stored;
    EXPECT_EQ(d->alignment_attribute(2), k.stored);  // the data is not changed
  }
  // Seen from the other end while reversed, both the stored and the worked-out side are reversed.
  d->set_flag(0x400000u);
  d->set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 0);
  EXPECT_EQ(zrv2_half_space_changed(above.get(), l.get(), d.get(), 1), 0);
  d->set_alignment_attribute(ZRV_HALF_SPACE_LEFT, 1, 0);
  EXPECT_EQ(zrv2_half_space_changed(above.get(), l.get(), d.get(), 1), 1);
  d->clear_flag(0x400000u);

  auto coincident = plain(COINCIDENT, 0.0, above.get(), l.get());
  EXPECT_EQ(zrv2_half_space_changed(above.get(), l.get(), coincident.get(), 2), 0);
  auto other = point(5, 5);
  auto points = plain(DISTANCE, 1.0, above.get(), other.get());
  points->set_alignment_attribute(ZRV_HALF_SPACE_LEFT, 1, 0);
  EXPECT_EQ(zrv2_half_space_changed(above.get(), other.get(), points.get(), 2), 0);  // no side for two points

  // A circle whose centre lies on the line takes the side opposite to its help point.
  auto on_line = circle(2, 0, 1);
  auto tangent = two_points(DISTANCE, 0.0, on_line.get(), l.get());
  tangent->set_help_point_position_on(on_line.get(), V(2, 1));
  tangent->set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 0);
  EXPECT_EQ(zrv2_half_space_changed(on_line.get(), l.get(), tangent.get(), 2), 1);
  tangent->set_alignment_attribute(ZRV_HALF_SPACE_LEFT, 1, 0);
  EXPECT_EQ(zrv2_half_space_changed(on_line.get(), l.get(), tangent.get(), 2), 0);
}

TEST_F(MeasureHelpPointsTest, CircleClearOfALineFlipsItsSignWhenItsHalfSpaceChanged) {
  auto c = circle(0, 5, 1);
  auto l = line(0, 0, 1, 0);
  auto d = plain(DISTANCE, 4.0, c.get(), l.get());
  d->set_alignment_attribute(ZRV_HALF_SPACE_LEFT, 1, 0);  // the circle now lies RIGHT
  EXPECT_TRUE(c->curve_circle_side_flip(l.get(), d.get()));
  EXPECT_TRUE(l->curve_circle_side_flip(c.get(), d.get()));
  double out = 0.0;
  EXPECT_TRUE(zrv2_measure_dimension_value(out, c.get(), l.get(), d.get(), signs(1, 1, 1), 0, 0.0));
  EXPECT_NEAR(out, -4.0, 1e-12);
  // Flipped: measured with the circle's sign reversed, in the form of the flags given, then negated.
  const struct {
    int flags, reversed;
  } forms[] = {{signs(1, 1, 1), signs(-1, 1, 1)}, {signs(-1, 1, -1), signs(1, 1, -1)}, {4, 1}};
  for (const auto& f : forms) {
    double plain_out = 0.0;
    EXPECT_TRUE(zrv2_measure_dimension_value(plain_out, c.get(), l.get(), d.get(), f.reversed, 0, 0.0));
    EXPECT_TRUE(zrv2_measure_dimension_value_flipped(out, c.get(), l.get(), d.get(), f.flags));
    EXPECT_NEAR(out, -plain_out, 1e-12) << f.flags;
  }

  d->set_flag(0x4000u);  // the side test is skipped: measured as it stands
  EXPECT_FALSE(c->curve_circle_side_flip(l.get(), d.get()));
  EXPECT_TRUE(zrv2_measure_dimension_value_flipped(out, c.get(), l.get(), d.get(), signs(1, 1, 1)));
  EXPECT_NEAR(out, -4.0, 1e-12);
  d->clear_flag(0x4000u);

  d->set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 0);  // unchanged
  EXPECT_FALSE(c->curve_circle_side_flip(l.get(), d.get()));
  auto crossing = circle(0, 0.5, 1);  // crosses the line
  EXPECT_FALSE(crossing->curve_circle_side_flip(l.get(), d.get()));
  auto p = point(0, 0);
  EXPECT_FALSE(c->curve_circle_side_flip(p.get(), d.get()));  // not a line or curve
}

TEST_F(MeasureHelpPointsTest, TangentDirectionsOfLinesAndCircles) {
  auto a = line(0, 0, 1, 0), same = line(0, 3, 1, 0), reverse = line(0, 3, -1, 0);
  auto wheel = circle(0, 2, 2);  // touches a at the origin; its turned radius vector there is (2, 0)
  const struct {
    ZRV2_geometry* g1;
    ZRV2_geometry* g2;
    std::uint32_t flags;
    bool agree;
  } cases[] = {
      {a.get(), same.get(), 0x0, true},   // not asked
      {a.get(), same.get(), 0x50, true},  // same sense
      {a.get(), reverse.get(), 0x50, false},
      {a.get(), same.get(), 0x40, false},  // second negated while 0x10 is clear
      {a.get(), reverse.get(), 0x40, true},
      {wheel.get(), a.get(), 0x50, true},
      {wheel.get(), reverse.get(), 0x50, false},
  };
  for (const auto& k : cases) {
    auto d = plain(TANGENT, 0.0, k.g1, k.g2);
    d->set_flag(k.flags);
    EXPECT_EQ(d->tangent_directions_agree(k.g1, k.g2, 0, lin()), k.agree) << k.flags;
  }
  // A circle whose radius vector is shorter than the length limit always agrees.
  auto d = plain(TANGENT, 0.0, wheel.get(), reverse.get());
  d->set_flag(0x50);
  EXPECT_TRUE(d->tangent_directions_agree(wheel.get(), reverse.get(), 0, 10.0));
}

}  // namespace
}  // namespace geometry_test
