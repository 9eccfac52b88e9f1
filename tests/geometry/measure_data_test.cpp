/*
 * Checks how relations between points, lines and circles turn into signed target values, alignment
 * codes and directed distances. A fixture builds the geometry and a dimension record holding the
 * relation kind, a value and flag bits; the queries take that record together with the geometries.
 * Several tests change flags or attributes on one record between calls, so the order of statements
 * matters. Geometries are declared before the records built on them and are therefore destroyed
 * after them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/queries/measure.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

class MeasureDataTest : public GeometryFixture {
 protected:
  // Flag 0x1 is set on each record before its value, so a test that adds flags later starts from
  // that bit and not from zero.
  std::unique_ptr<ZRV2_dimension_data> data(int kind, double value, ZRV2_geometry* g1, ZRV2_geometry* g2) {
    auto d = std::make_unique<ZRV2_dimension_data>(nullptr, nullptr, kind, ctx(), g1, g2);
    d->set_flag(0x1u);
    d->set_value_offset(value);
    return d;
  }
  std::unique_ptr<ZRV2_point> point(double x, double y) { return ZRV2_point::construct_at(V(x, y), &state, ctx()); }
  std::unique_ptr<ZRV2_line> line(double px, double py, double dx, double dy) {
    return ZRV2_line::construct_from_point_direction(V(px, py), V(dx, dy), &state, ctx());
  }
  std::unique_ptr<ZRV2_circle> circle(double x, double y, double r) {
    return ZRV2_circle::construct_from_centre_radius(V(x, y), r, &state, ctx());
  }
};

TEST_F(MeasureDataTest, TargetsFollowTheSignConventions) {
  auto a = line(0, 0, 1, 0);
  auto b = line(0, 1, 1, 0);
  // Both outputs start at -1, which none of the expected results equals, so a call that failed to
  // write them would show up.
  int kind = -1;
  double target = -1.0;
  // The value is 0, so the targets of pi and 0 below come from the alignment code alone.
  auto parallel = data(PARALLEL, 0.0, a.get(), b.get());
  EXPECT_EQ(zrv2_dimension_target_value(kind, target, 2, a.get(), b.get(), parallel.get()), 1);
  EXPECT_EQ(kind, PARALLEL);
  EXPECT_DOUBLE_EQ(target, kPi);
  zrv2_dimension_target_value(kind, target, 1, a.get(), b.get(), parallel.get());
  EXPECT_DOUBLE_EQ(target, 0.0);
  zrv2_dimension_target_value(kind, target, 0, a.get(), b.get(), parallel.get());
  EXPECT_DOUBLE_EQ(target, kPi);
  auto perpendicular = data(PERPENDICULAR, 0.0, a.get(), b.get());
  zrv2_dimension_target_value(kind, target, 3, a.get(), b.get(), perpendicular.get());
  EXPECT_DOUBLE_EQ(target, -kPi / 2);
  zrv2_dimension_target_value(kind, target, 2, a.get(), b.get(), perpendicular.get());
  EXPECT_DOUBLE_EQ(target, kPi / 2);

  auto p = point(0, 0);
  auto q = point(3, 4);
  auto distance = data(DISTANCE, 5.0, p.get(), q.get());
  zrv2_dimension_target_value(kind, target, 4, p.get(), q.get(), distance.get());
  EXPECT_DOUBLE_EQ(target, 5.0);
  // With the same code 4 and value 5, this flag alone turns the target from 5 to -5.
  distance->set_flag(0x20000u);
  EXPECT_EQ(zrv2_dimension_target_value(kind, target, 4, p.get(), q.get(), distance.get()), 1);
  EXPECT_DOUBLE_EQ(target, -5.0);

  // Circles: (v - s1 r1 + s2 r2) s3; implicit flags must fit some combination of the radii.
  auto c1 = circle(0, 0, 2);
  auto c2 = circle(10, 0, 3);
  // The value 5 is the real gap between the circles: centres 10 apart, less radii 2 and 3.
  auto gap = data(DISTANCE, 5.0, c1.get(), c2.get());
  // Code 1 (s1 = -1, s2 = s3 = +1): 5 + 2 + 3 = 10, whose smallest combination 10 - 2 - 3 is 5.
  EXPECT_EQ(zrv2_dimension_target_value(kind, target, 1, c1.get(), c2.get(), gap.get()), 1);
  EXPECT_DOUBLE_EQ(target, 10.0);
  // Code 4 (all +1): 5 - 2 + 3 = 6, whose smallest combination 6 - 2 - 3 = 1 is not 5.
  EXPECT_EQ(zrv2_dimension_target_value(kind, target, 4, c1.get(), c2.get(), gap.get()), 0);
  EXPECT_DOUBLE_EQ(target, 6.0);
  // Explicit flags are taken as consistent.
  EXPECT_EQ(zrv2_dimension_target_value(kind, target, 0x47, c1.get(), c2.get(), gap.get()), 1);
}

TEST_F(MeasureDataTest, CircleAlignmentWithoutHelpPointsIsTheCircleRelation) {
  auto c1 = circle(0, 0, 3);
  auto c2 = circle(10, 0, 4);
  auto c3 = circle(10, 0, 30);
  auto tangent = data(TANGENT, 0.0, c1.get(), c2.get());
  // The circles lie apart, since 3 + 4 = 7 is less than the centre distance 10. Against c3 the
  // first circle is wholly inside, as 10 + 3 = 13 is less than 30, and the code becomes 6.
  EXPECT_EQ(c1->circle_alignment_code(c2.get(), tangent.get()), 1);
  EXPECT_EQ(c1->circle_alignment_code(c3.get(), nullptr), 6);
  auto a = line(0, 0, 1, 0);
  auto b = line(0, 1, 1, 0);
  EXPECT_EQ(a->circle_alignment_code(b.get(), nullptr), 0);
}

TEST_F(MeasureDataTest, SaverPutsBackHalfSpacesAndFlags) {
  auto p = point(0, 0);
  auto c = circle(3, 0, 1);
  auto d = data(DISTANCE, 1.0, p.get(), c.get());
  d->set_alignment_attribute(2, 1, 0);
  d->set_alignment_attribute(1, 1, 2);
  d->set_flag(0x40000u);
  {
    ZRV2_alignment_saver saver(d.get(), 1);
    d->set_alignment_attribute(0, 1, 0);
    d->clear_flag(0x40000u);
    // These two bits were clear when the saver was built, so its destructor must clear them again
    // as well as set 0x40000 back.
    d->set_flag(0x10u | 0x80000u);
  }
  EXPECT_EQ(d->alignment_attribute(0), 2);
  EXPECT_EQ(d->alignment_attribute(2), 1);
  EXPECT_TRUE(d->test_flag(0x40000u));
  EXPECT_FALSE(d->test_flag(0x80000u));
  EXPECT_FALSE(d->test_flag(0x10u));

  // Reversed data flips s3 of a code and sees its half space from the other side.
  d->set_flag(0x400000u);
  EXPECT_EQ(d->effective_alignment_code(4), 5);
  d->set_alignment_attribute(0, 1, 0);
  EXPECT_EQ(d->oriented_half_space(), 3);
}

TEST_F(MeasureDataTest, HelpPointSideTestsWithoutHelpPoints) {
  auto c = circle(0, 0, 1);
  auto right = point(5, 0);
  auto up = point(0, 5);
  auto left = point(-5, 0);
  auto d1 = data(DISTANCE, 4.0, c.get(), right.get());
  auto d2 = data(DISTANCE, 4.0, c.get(), up.get());
  auto d3 = data(DISTANCE, 4.0, c.get(), left.get());
  EXPECT_FALSE(c->help_points_opposed(c.get(), d1.get()));  // no help points
  // Closest points (1, 0) and (0, 1): dot 0 is not the same side; (1, 0) twice is.
  EXPECT_FALSE(c->help_points_same_side(right.get(), up.get(), d1.get(), d2.get()));
  EXPECT_TRUE(c->help_points_same_side(right.get(), right.get(), d1.get(), d1.get()));
  // The closest points are (1, 0) and (-1, 0), whose dot product is -1.
  EXPECT_FALSE(c->help_points_same_side(right.get(), left.get(), d1.get(), d3.get()));

  auto dot = circle(2, 0, 0.0);
  auto l = line(0, 0, 1, 0);
  auto tangency = data(TANGENT, 0.0, dot.get(), l.get());
  EXPECT_TRUE(dot->zero_radius_tangency_satisfied(l.get(), tangency.get()));
  auto off = line(0, 1, 1, 0);
  EXPECT_FALSE(dot->zero_radius_tangency_satisfied(off.get(), tangency.get()));
  // This line also runs through the centre of c, so only the radius of 1 makes the answer differ
  // from that for dot.
  EXPECT_FALSE(c->zero_radius_tangency_satisfied(l.get(), tangency.get()));
}

// Along the x axis the circle spans 7 to 13, so the nearer extreme seen from the origin is 7.
// Sense 1 gives the distance the sign of its component along the direction, sense 2 the opposite
// sign, and senses 0 and 3 leave 7 positive in the cases listed.
TEST_F(MeasureDataTest, DirectedDistanceTakesTheNearerExtremeSignedByTheAlignment) {
  auto p = point(0, 0);
  auto c = circle(10, 0, 3);
  auto d = data(DISTANCE, 7.0, p.get(), c.get());
  const struct {
    double ux;
    int sense;
    double expected;
  } cases[] = {
      {1, 0, 7}, {1, 1, 7}, {1, 2, -7}, {1, 3, 7}, {-1, 0, 7}, {-1, 1, -7}, {-1, 2, 7},
  };
  for (const auto& k : cases) {
    d->set_direction_sense(k.sense);
    double out = 0.0;
    EXPECT_EQ(p->directed_distance_to(c.get(), d.get(), V(k.ux, 0), out), 1);
    EXPECT_NEAR(out, k.expected, 1e-12) << k.ux << " sense " << k.sense;
  }
  V a, b;
  // The direction has length 2, yet the extreme stays at x = 7: its length must not scale the
  // result.
  EXPECT_EQ(zrv2_directed_extreme_points(p.get(), c.get(), d.get(), V(2, 0), a, b), 1);
  EXPECT_NEAR(b.x, 7.0, 1e-12);
  // A line has no extreme along a direction.
  auto l = line(0, 0, 0, 1);
  double out = 0.0;
  EXPECT_EQ(l->directed_distance_to(c.get(), d.get(), V(1, 0), out), 0);
}

}  // namespace
}  // namespace geometry_test
