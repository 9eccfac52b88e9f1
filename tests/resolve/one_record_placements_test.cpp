/*
 * Exercises placements, side readings and measurements that work from a single resolve record,
 * which pairs geometries A and B with optional dimension data and a value. A placement fills a
 * transform for A and answers 2; the tests carry chosen points and directions through that
 * transform and leave the geometry itself where it was, so several records can share the same
 * geometries. The sign convention runs through everything: a positive offset lies on the side
 * (d.y, -d.x) of a line with direction d, and the half space in the data chooses the side. The
 * side readers go the other way and write the half space from the current positions.
 */
#include <cmath>
#include <numbers>

#include "resolve/measure_result.h"
#include "resolve/record_services.h"
#include "resolve/resolve_record.h"
#include "resolve_fixture.h"

namespace resolve_test {
namespace {

constexpr double kPi = std::numbers::pi;

class OneRecordTest : public ResolveFixture {};

// Signed offset of p from the line through l along unit d: positive on the side of (d.y, -d.x).
double offset(const ZRV2_vector_2d& p, const ZRV2_vector_2d& l, const ZRV2_vector_2d& d) {
  // The cross product is (p - l).x * d.y - (p - l).y * d.x. For p = (0, -2), l at the origin and d
  // = (1, 0) it gives 2, so points below a line along +x are positive. d must have unit length for
  // the result to be a distance.
  return ZRV2_vector_2d::cross(ZRV2_vector_2d(p.x - l.x, p.y - l.y), d);
}

// Only the distance of -1.0 clears the flag; the same value on an angle, or no data at all, leaves
// it at 1.
TEST_F(OneRecordTest, RecordConstructorsApplyTheHalfSpaceRule) {
  auto a = point(0.0, 0.0);
  auto b = point(1.0, 0.0);
  auto negative = valued_data(DISTANCE, -1.0);
  auto angle = valued_data(ANGLE, -1.0);
  EXPECT_EQ(ZRV2_resolve_record(a.get(), b.get(), negative.get()).non_negative_distance, 0);
  EXPECT_EQ(ZRV2_resolve_record(a.get(), b.get(), angle.get()).non_negative_distance, 1);
  EXPECT_EQ(ZRV2_resolve_record(a.get(), b.get(), nullptr).non_negative_distance, 1);
  // The flag follows the value in the data (-1.0) and not the 2.5 passed to the constructor, which
  // only ends up in the record's value.
  const ZRV2_resolve_record second(a.get(), b.get(), negative.get(), 0, 2.5, b.get());
  EXPECT_EQ(second.non_negative_distance, 0);
  EXPECT_EQ(second.a_first, 0);
  EXPECT_EQ(second.value, 2.5);
  EXPECT_EQ(second.geometry_c, b.get());
  const ZRV2_resolve_record main(a.get(), b.get(), nullptr);
  EXPECT_EQ(main.value, 0.0);
  EXPECT_EQ(main.a_first, 1);
  EXPECT_EQ(main.help_point_flags, 0u);
}

TEST_F(OneRecordTest, RecordFormsFillEveryField) {
  auto a = point(0.0, 0.0);
  auto b = point(1.0, 0.0);
  auto c = point(2.0, 0.0);
  // The non-negative-distance rule: only a distance whose value lies strictly below minus the
  // linear resolution clears it.
  struct RuleCase {
    const char* name;
    int kind;
    double value;  // in units of the linear resolution when `scaled`
    bool scaled;
    int expected;
  };
  const RuleCase rules[] = {
      {"negative distance", DISTANCE, -1.0, false, 0},
      {"negative directed distance", DIRECTED_DISTANCE, -0.5, false, 0},
      {"negative angle", ANGLE, -0.5, false, 1},
      {"negative radius", RADIUS, -0.5, false, 1},
      {"distance of exactly minus the resolution", DISTANCE, -1.0, true, 1},
      {"distance just below it", DISTANCE, -1.5, true, 0},
  };
  for (const RuleCase& r : rules) {
    // The boundary rows are given in multiples of the resolution so that they sit on either side
    // of it whatever its size: -1.0 times it still counts as non-negative, -1.5 times it does not.
    auto d = valued_data(r.kind, r.scaled ? r.value * lin() : r.value);
    // Every way of building a record must apply the rule alike. The forms that take a value get a
    // positive one, so a 0 can only come from the data.
    const ZRV2_resolve_record forms[] = {
        ZRV2_resolve_record(a.get(), b.get(), d.get()),
        ZRV2_resolve_record(a.get(), b.get(), d.get(), 0, 2.5, c.get()),
        ZRV2_resolve_record(a.get(), b.get(), d.get(), 0, c.get()),
        ZRV2_resolve_record(a.get(), b.get(), d.get(), 0, 3, 4, 2.5, c.get()),
        ZRV2_resolve_record::aligned_form(a.get(), b.get(), d.get(), 0, 6u, 2.5),
    };
    for (const ZRV2_resolve_record& f : forms) EXPECT_EQ(f.non_negative_distance, r.expected) << r.name;
  }
  EXPECT_EQ(ZRV2_resolve_record(a.get(), b.get(), nullptr).non_negative_distance, 1);

  // What each form takes from its arguments, and what it leaves at rest.
  auto sided = data(DISTANCE, 2);  // half space 2
  // The expected content of a record after construction; alignment is compared with
  // help_point_flags.
  struct Fields {
    double value;
    int count_a, count_b, a_first;
    std::uint32_t alignment;
    ZRV2_geometry* third;
  };
  // All rows except "basic" and "paired without data" use the same sided data, yet only the paired
  // form takes its half space 2 into the flags. The aligned form takes 6 from its argument
  // instead, and the others stay at 0.
  const struct FormCase {
    const char* name;
    ZRV2_resolve_record record;
    Fields expected;
  } forms[] = {
      {"basic", ZRV2_resolve_record(a.get(), b.get(), nullptr), {0.0, 0, 0, 1, 0u, nullptr}},
      {"valued", ZRV2_resolve_record(a.get(), b.get(), sided.get(), 0, 2.5, c.get()), {2.5, 0, 0, 0, 0u, c.get()}},
      {"aligned",
       ZRV2_resolve_record::aligned_form(a.get(), b.get(), sided.get(), 0, 6u, 2.5),
       {2.5, 0, 0, 0, 6u, nullptr}},
      {"with a third geometry",
       ZRV2_resolve_record(a.get(), b.get(), sided.get(), 0, c.get()),
       {0.0, 0, 0, 0, 0u, c.get()}},
      {"paired",
       ZRV2_resolve_record(a.get(), b.get(), sided.get(), 1, 3, 4, 2.5, c.get()),
       {2.5, 3, 4, 1, 2u, c.get()}},
      {"paired without data",
       ZRV2_resolve_record(a.get(), b.get(), nullptr, 1, 3, 4, 2.5, nullptr),
       {2.5, 3, 4, 1, 0u, nullptr}},
  };
  for (const FormCase& f : forms) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(f.record.value, f.expected.value);
    EXPECT_EQ(f.record.help_parameter_count_a, f.expected.count_a);
    EXPECT_EQ(f.record.help_parameter_count_b, f.expected.count_b);
    EXPECT_EQ(f.record.a_first, f.expected.a_first);
    EXPECT_EQ(f.record.help_point_flags, f.expected.alignment);
    EXPECT_EQ(f.record.geometry_c, f.expected.third);
    EXPECT_EQ(f.record.geometry_a, a.get());
    EXPECT_EQ(f.record.geometry_b, b.get());
  }

  // Swapping exchanges A and B, inverts the first-end flag, drops the third geometry and copies the
  // rest; swapping again gives the first order back.
  const ZRV2_resolve_record paired(a.get(), b.get(), sided.get(), 1, 3, 4, 2.5, c.get());
  // The counts are copied and not exchanged: after the swap count A is still 3 although geometry A
  // is now b. The third geometry is lost for good, so a second swap restores the order of A and B
  // but not c.
  const ZRV2_resolve_record once = ZRV2_resolve_record::swapped(paired);
  EXPECT_EQ(once.geometry_a, b.get());
  EXPECT_EQ(once.geometry_b, a.get());
  EXPECT_EQ(once.a_first, 0);
  EXPECT_EQ(once.geometry_c, nullptr);
  EXPECT_EQ(once.value, 2.5);
  EXPECT_EQ(once.help_parameter_count_a, 3);
  EXPECT_EQ(once.help_parameter_count_b, 4);
  EXPECT_EQ(once.help_point_flags, 2u);
  EXPECT_EQ(once.data, sided.get());
  const ZRV2_resolve_record twice = ZRV2_resolve_record::swapped(once);
  EXPECT_EQ(twice.geometry_a, a.get());
  EXPECT_EQ(twice.geometry_b, b.get());
  EXPECT_EQ(twice.a_first, 1);
  EXPECT_EQ(twice.geometry_c, nullptr);
}

// A lies at distance 5 from B, so it goes to B + 2 * (A - B) / 5 = (3 - 1.2, 4 - 1.6) = (1.8,
// 2.4).
TEST_F(OneRecordTest, PointPointDistanceKeepsTheDirectionFromB) {
  auto a = point(0.0, 0.0);
  auto b = point(3.0, 4.0);
  ZRV2_resolve_record r(a.get(), b.get(), nullptr, 1, 2.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_point_point_distance(t), 2);
  expect_near(moved(t, 0.0, 0.0), 1.8, 2.4);

  // Coincident points fall back to the fixed direction (1, 0).
  auto c = point(3.0, 4.0);
  ZRV2_resolve_record on_top(c.get(), b.get(), nullptr, 1, 2.0, nullptr);
  ZRV2_transform_2d u;
  EXPECT_EQ(on_top.place_point_point_distance(u), 2);
  // With no direction to keep, A goes to (3, 4) + 2 * (1, 0) = (5, 4).
  expect_near(moved(u, 3.0, 4.0), 5.0, 4.0);
}

// The radii are 1 and 2. With flag 0x40 the distance comes from them, 3 as sum or 1 as difference,
// and the value 7 supplies at most its sign. Without that flag the 7 is used as it stands.
TEST_F(OneRecordTest, ExplicitSignCirclesTakeTheSumOrTheSignedDifferenceOfTheRadii) {
  struct Case {
    std::uint32_t flags;
    double value;
    double distance;  // signed: the centre of A goes to B's centre + distance along (A - B)
  };
  const Case cases[] = {
      {0x40u, 7.0, 3.0},          // sum, whatever the value
      {0x40u | 0x10u, 7.0, 1.0},  // difference
      {0x40u | 0x10u, -7.0, -1.0},
      {0x0u, 7.0, 7.0},  // implicit signs: the value
  };
  for (const Case& c : cases) {
    auto a = circle(10.0, 0.0, 1.0);
    auto b = circle(0.0, 0.0, 2.0);
    auto d = data(DISTANCE, 0, c.flags);
    ZRV2_resolve_record r(a.get(), b.get(), d.get(), 1, c.value, nullptr);
    ZRV2_transform_2d t;
    EXPECT_EQ(r.place_point_point_distance(t), 2);
    expect_near(moved(t, 10.0, 0.0), c.distance, 0.0);
  }
}

// The point moves square to the line, so x stays 1 in every row and only y shows the side. LEFT
// stands for a positive offset, which is why it ends below the line.
TEST_F(OneRecordTest, PointLineDistanceTakesTheSideOfTheHalfSpace) {
  // Line y = 0 along +x: positive offsets lie below (the side of (d.y, -d.x)).
  struct Case {
    int half_space;
    std::uint32_t flags;
    double value;
    double y;
  };
  const Case cases[] = {
      {ZRV_HALF_SPACE_LEFT, 0, 2.0, -2.0},
      {ZRV_HALF_SPACE_RIGHT, 0, 2.0, 2.0},
      {0, 0, 2.0, 2.0},                          // no half space counts as RIGHT
      {ZRV_HALF_SPACE_LEFT, 0x40u, -2.0, -2.0},  // explicit: |value|
      {ZRV_HALF_SPACE_LEFT, 0x50u, 2.0, 2.0},    // explicit, negative side
  };
  for (const Case& c : cases) {
    auto a = point(1.0, 5.0);
    auto b = line(0.0, 0.0, 1.0, 0.0);
    auto d = data(DISTANCE, c.half_space, c.flags);
    ZRV2_resolve_record r(a.get(), b.get(), d.get(), 1, c.value, nullptr);
    ZRV2_transform_2d t;
    EXPECT_EQ(r.place_point_line_distance(t), 2);
    expect_near(moved(t, 1.0, 5.0), 1.0, c.y);
  }
}

// Here the line is A and does the moving. For an offset of 3 the point (0, 5) must lie below the
// line, which puts the line at y = 8.
TEST_F(OneRecordTest, LinePointDistanceMovesTheLineAndFlipsItWithExplicitSigns) {
  auto a = line(0.0, 0.0, 1.0, 0.0);
  auto b = point(0.0, 5.0);
  auto d = data(DISTANCE, ZRV_HALF_SPACE_LEFT);
  ZRV2_resolve_record r(a.get(), b.get(), d.get(), 1, 3.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_line_point_distance(t), 2);
  ZRV2_vector_2d l = moved(t, 0.0, 0.0);
  ZRV2_vector_2d dir = turned(t, 1.0, 0.0);
  EXPECT_NEAR(offset(ZRV2_vector_2d(0.0, 5.0), l, dir), 3.0, 1e-9);

  // Explicit signs on the negative side: the line is turned half round about the foot of B instead
  // of being moved across it.
  auto e = data(DISTANCE, ZRV_HALF_SPACE_LEFT, 0x50u);
  ZRV2_resolve_record s(a.get(), b.get(), e.get(), 1, 3.0, nullptr);
  ZRV2_transform_2d u;
  s.place_line_point_distance(u);
  l = moved(u, 0.0, 0.0);
  dir = turned(u, 1.0, 0.0);
  expect_near(dir, -1.0, 0.0);
  // The line lies at y = 8 as in the first part, but its direction is reversed, and that alone
  // turns the offset from 3 into -3.
  EXPECT_NEAR(l.y, 8.0, 1e-9);
  EXPECT_NEAR(offset(ZRV2_vector_2d(0.0, 5.0), l, dir), -3.0, 1e-9);
}

TEST_F(OneRecordTest, LineLineDistanceNeedsParallelLines) {
  auto a = line(0.0, 7.0, 1.0, 0.0);
  auto b = line(4.0, 0.0, -1.0, 0.0);
  auto d = data(DISTANCE, ZRV_HALF_SPACE_LEFT);
  // a_first decides whose direction measures the offset: with 1 it is B's base seen from A, with 0
  // it is A's base seen from B. As the two directions are opposed, both put A at y = 2.
  for (int a_first : {1, 0}) {
    ZRV2_resolve_record r(a.get(), b.get(), d.get(), a_first, 2.0, nullptr);
    ZRV2_transform_2d t;
    EXPECT_EQ(r.place_line_line_distance(t), 2);
    const ZRV2_vector_2d la = moved(t, 0.0, 7.0);
    if (a_first != 0) {
      EXPECT_NEAR(offset(ZRV2_vector_2d(4.0, 0.0), la, ZRV2_vector_2d(1.0, 0.0)), 2.0, 1e-9);
    } else {
      EXPECT_NEAR(offset(la, ZRV2_vector_2d(4.0, 0.0), ZRV2_vector_2d(-1.0, 0.0)), 2.0, 1e-9);
    }
  }
  // A slope of 0.01 is already too much for parallel lines, so the step answers 0 and leaves the
  // transform at identity.
  auto skew = line(0.0, 0.0, 1.0, 0.01);
  ZRV2_resolve_record r(skew.get(), b.get(), d.get(), 1, 2.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.place_line_line_distance(t), 0);
  EXPECT_TRUE(t.is_identity(1e-15, 1e-15));
}

// B points at 90 degrees and must be A turned by 45, so A ends at 45 degrees. The intersection (5,
// 0) is the pivot and must stay where it is.
TEST_F(OneRecordTest, RotateToAngleTurnsAboutTheIntersectionOrAsPointOfA) {
  auto a = line(0.0, 0.0, 1.0, 0.0);
  auto b = line(5.0, 5.0, 0.0, 1.0);  // meets A at (5, 0)
  ZRV2_resolve_record r(a.get(), b.get(), nullptr, 1, kPi / 4.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.rotate_to_angle(t, nullptr), 2);
  const double h = std::sqrt(0.5);
  expect_near(turned(t, 1.0, 0.0), h, h);  // B is A turned anticlockwise by 45 degrees
  expect_near(moved(t, 5.0, 0.0), 5.0, 0.0);

  // a_first 0 reverses the sense.
  ZRV2_resolve_record reversed(a.get(), b.get(), nullptr, 0, kPi / 4.0, nullptr);
  ZRV2_transform_2d u;
  reversed.rotate_to_angle(u, nullptr);
  // Now A is B turned anticlockwise, so it points at 90 + 45 = 135 degrees.
  expect_near(turned(u, 1.0, 0.0), -h, h);

  // Data of another kind with an angle whose sine is zero: about A's point, not the intersection.
  auto parallel = data(PARALLEL);
  ZRV2_resolve_record flat(a.get(), b.get(), parallel.get(), 1, 0.0, nullptr);
  ZRV2_transform_2d v;
  flat.rotate_to_angle(v, nullptr);
  expect_near(turned(v, 1.0, 0.0), 0.0, 1.0);
  expect_near(moved(v, 0.0, 0.0), 0.0, 0.0);

  // An intersection beyond the model size from the origin: about A's point as well.
  auto far = line(1e6, 1e6, 0.0, 1.0);
  ZRV2_resolve_record remote(a.get(), far.get(), nullptr, 1, kPi / 4.0, nullptr);
  ZRV2_transform_2d w;
  remote.rotate_to_angle(w, nullptr);
  // The lines meet at (1e6, 0). A turn of 45 degrees about that point would carry the origin some
  // 765,000 units away, so a fixed origin shows which pivot was used.
  expect_near(moved(w, 0.0, 0.0), 0.0, 0.0);
}

// One transform has to meet both records. The offset of 3 is measured after the turn, so the test
// fails if the rotation spoils the distance.
TEST_F(OneRecordTest, LineDistanceThenAngleKeepsTheDistance) {
  auto a = line(0.0, 0.0, 1.0, 0.0);
  auto b = point(2.0, 5.0);
  auto reference = line(0.0, 0.0, 0.0, 1.0);
  auto d = data(DISTANCE, ZRV_HALF_SPACE_LEFT);
  ZRV2_resolve_record distance(a.get(), b.get(), d.get(), 1, 3.0, nullptr);
  ZRV2_resolve_record angle(a.get(), reference.get(), nullptr, 1, kPi / 3.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(distance.place_line_distance_then_angle(&angle, t), 2);
  const ZRV2_vector_2d l = moved(t, 0.0, 0.0);
  const ZRV2_vector_2d dir = turned(t, 1.0, 0.0);
  EXPECT_NEAR(offset(ZRV2_vector_2d(2.0, 5.0), l, dir), 3.0, 1e-9);
  // The reference direction (0, 1) is the line's turned anticlockwise by 60 degrees.
  EXPECT_NEAR(std::atan2(dir.y, dir.x), kPi / 2.0 - kPi / 3.0, 1e-9);
}

TEST_F(OneRecordTest, TranslateToOffsetOfB) {
  auto a = point(1.0, 1.0);
  auto b = point(4.0, -2.0);
  ZRV2_resolve_record r(a.get(), b.get(), nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(r.translate_to_offset_of_b(ZRV2_vector_2d(0.5, 0.5), t), 2);
  expect_near(moved(t, 1.0, 1.0), 4.5, -1.5);
  ZRV2_vector_2d o;
  // The earlier transform was never applied, so this reads the original positions: (1, 1) - (4,
  // -2) = (-3, 3).
  expect_near(r.offset_b_to_a(o), -3.0, 3.0);
}

// The record's A only supplies the target; the geometry that moves is the circle on which the
// method is called.
TEST_F(OneRecordTest, PlaceAtLineDistanceOfCarriesTheTargetToAnotherGeometry) {
  auto a = point(3.0, 9.0);
  auto b = line(0.0, 1.0, 1.0, 0.0);
  auto g = circle(-4.0, -4.0, 1.0);
  auto d = data(DISTANCE, ZRV_HALF_SPACE_RIGHT);
  ZRV2_resolve_record r(a.get(), b.get(), d.get(), 1, 2.0, nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(g->place_at_line_distance_of(&r, t), 2);
  // Foot of A on B is (3, 1); RIGHT puts the target at offset -2, i.e. above the line.
  expect_near(moved(t, -4.0, -4.0), 3.0, 3.0);
}

TEST_F(OneRecordTest, SidesAreReadFromTheCurrentPositions) {
  auto b = line(0.0, 0.0, 1.0, 0.0);
  auto below = point(2.0, -1.0);
  auto above = point(2.0, 1.0);
  auto d = data(DISTANCE);
  ZRV2_resolve_record r(below.get(), b.get(), d.get());
  // The 0 is no sign of failure, since the half space is written all the same. The line-line
  // reader below answers 1.
  EXPECT_EQ(r.set_point_line_side(), 0);
  EXPECT_EQ(d->alignment_attribute(2), ZRV_HALF_SPACE_LEFT);
  ZRV2_resolve_record s(above.get(), b.get(), d.get());
  s.set_point_line_side();
  EXPECT_EQ(d->alignment_attribute(2), ZRV_HALF_SPACE_RIGHT);

  // Explicit signs also note the negative side; frozen data keep their half space.
  auto e = data(DISTANCE, 0, 0x40u);
  ZRV2_resolve_record x(above.get(), b.get(), e.get());
  x.set_point_line_side();
  // The point above the line is on the RIGHT, the negative side, so 0x10 joins the 0x40 already
  // there.
  EXPECT_TRUE(e->test_flag(0x10u));
  auto frozen = data(DISTANCE, ZRV_HALF_SPACE_LEFT, ZRV2_dimension_data::kAttributesFrozen);
  ZRV2_resolve_record f(above.get(), b.get(), frozen.get());
  f.set_point_line_side();
  // The point lies above, which would read as RIGHT; the frozen flag keeps the LEFT it was given.
  EXPECT_EQ(frozen->alignment_attribute(2), ZRV_HALF_SPACE_LEFT);

  // The line-point form reads the point from B.
  ZRV2_resolve_record lp(b.get(), above.get(), d.get());
  EXPECT_EQ(lp.set_line_point_side(), 0);
  EXPECT_EQ(d->alignment_attribute(2), ZRV_HALF_SPACE_RIGHT);

  auto m = line(0.0, -3.0, 1.0, 0.0);
  ZRV2_resolve_record ll(b.get(), m.get(), d.get(), 1, 0.0, nullptr);
  // With a_first 1 the base of m is judged against b; it lies below, hence LEFT. With a_first 0
  // the roles change, and b lies above m, hence RIGHT.
  EXPECT_EQ(ll.set_line_line_side(), 1);
  EXPECT_EQ(d->alignment_attribute(2), ZRV_HALF_SPACE_LEFT);
  ZRV2_resolve_record ll2(b.get(), m.get(), d.get(), 0, 0.0, nullptr);
  ll2.set_line_line_side();
  EXPECT_EQ(d->alignment_attribute(2), ZRV_HALF_SPACE_RIGHT);

  auto k = line(0.0, 0.0, 0.0, 1.0);
  EXPECT_EQ(below->set_side_along_direction(above.get(), k.get(), d.get()), 1);
  EXPECT_EQ(d->alignment_attribute(2), ZRV_HALF_SPACE_RIGHT);
  // Along the direction (0, 1) the points run from y = -1 to y = 1, a projection of 2. Their equal
  // x does not enter.
  EXPECT_NEAR(zrv2_signed_projection_on_line(below.get(), above.get(), k.get(), d.get()), 2.0, 1e-12);
}

TEST_F(OneRecordTest, PointOnTheBaseOfTheLineStillGetsItsSide) {
  // The point lies within the linear resolution of the base point, just above the line.
  auto b = line(0.0, 0.0, 1.0, 0.0);
  auto p = point(0.0, 0.4 * lin());
  // The data start at LEFT, so RIGHT can only appear if the side is really written for such a
  // small offset.
  auto d = data(DISTANCE, ZRV_HALF_SPACE_LEFT);
  ZRV2_resolve_record r(p.get(), b.get(), d.get());
  r.set_point_line_side();
  EXPECT_EQ(d->alignment_attribute(2), ZRV_HALF_SPACE_RIGHT);
}

TEST_F(OneRecordTest, Measurements) {
  auto l = line(0.0, 0.0, 1.0, 0.0);
  auto p = point(3.0, -2.0);
  auto q = point(0.0, 2.0);
  auto right = data(DISTANCE, ZRV_HALF_SPACE_RIGHT);
  ZRV2_measure_result m;
  ZRV2_resolve_record pp(p.get(), q.get(), nullptr);
  EXPECT_EQ(pp.measure_point_point(m), 1);
  EXPECT_NEAR(m.value(), 5.0, 1e-12);

  m.clear();
  ZRV2_resolve_record pl(p.get(), l.get(), right.get());
  EXPECT_EQ(pl.measure_point_line(m), 1);
  // The point lies 2 below the line, an offset of +2, and RIGHT reverses the sign. The line-point
  // measurement that follows has no data and gives the plain +2.
  EXPECT_NEAR(m.value(), -2.0, 1e-12);
  ZRV2_resolve_record lp(l.get(), p.get(), nullptr);
  EXPECT_EQ(lp.measure_line_point(m), 1);
  EXPECT_NEAR(m.value(), 2.0, 1e-12);

  auto m2 = line(5.0, 3.0, -1.0, 0.0);
  ZRV2_resolve_record ll(l.get(), m2.get(), nullptr, 1, 0.0, nullptr);
  EXPECT_EQ(ll.measure_line_line(m), 1);
  // The base (5, 3) lies above the x axis, on the negative side, so the distance is -3.
  EXPECT_NEAR(m.value(), -3.0, 1e-12);
  auto skew = line(3.0, 4.0, 1.0, 1.0);
  ZRV2_resolve_record lx(l.get(), skew.get(), nullptr, 1, 0.0, nullptr);
  // The answer 0 marks lines that are not parallel, but a value is still filled in: sqrt(9 + 16) =
  // 5. A caller has to check the answer to know what the number means.
  EXPECT_EQ(lx.measure_line_line(m), 0);
  EXPECT_NEAR(m.value(), 5.0, 1e-12);  // the distance of the base points

  double angle = 0.0;
  auto down = line(0.0, 0.0, 0.0, -1.0);
  ZRV2_resolve_record aa(l.get(), down.get(), nullptr);
  EXPECT_EQ(aa.measure_angle(angle), 1);
  // Measured anticlockwise from +x, the downward direction is at three quarters of a turn; the
  // angle is not given as -pi / 2.
  EXPECT_NEAR(angle, 1.5 * kPi, 1e-12);
}

TEST_F(OneRecordTest, MeasureResultGettersAnswerZeroForItemsNotSet) {
  ZRV2_measure_result m;
  // The member is written directly, which sets no flag, so value() must answer 0 in spite of the
  // stored 3.0.
  m.value_ = 3.0;
  EXPECT_FALSE(m.has_value());
  EXPECT_EQ(m.value(), 0.0);
  m.set_direction(ZRV2_vector_2d(0.0, 1.0));
  m.set_parameter_b(0.25);
  EXPECT_TRUE(m.has_direction());
  EXPECT_FALSE(m.has_parameter_a());
  EXPECT_EQ(m.parameter_a(), 0.0);
  EXPECT_EQ(m.parameter_b(), 0.25);
  // Only the two setters left a bit; the value written past its setter does not appear here.
  EXPECT_EQ(m.flags, ZRV2_measure_result::kDirection | ZRV2_measure_result::kParameterB);
  m.clear();
  EXPECT_EQ(m.flags, 0u);
}

TEST(RecordServicesTest, AnglesWrapIntoOneTurn) {
  // The sine part comes first, as with atan2: (-1, 0) points straight down. Read as x and y it
  // would give pi.
  EXPECT_NEAR(zrv2_direction_angle(-1.0, 0.0), 1.5 * kPi, 1e-12);
  EXPECT_NEAR(zrv2_wrap_angle_copy(-0.5 * kPi), 1.5 * kPi, 1e-12);
  // More than one turn has to come off: 5 pi - 4 pi = pi.
  EXPECT_NEAR(zrv2_wrap_angle_copy(5.0 * kPi), kPi, 1e-12);
  EXPECT_TRUE(zrv2_phase_uses_record_2(5));
  EXPECT_FALSE(zrv2_phase_uses_record_2(4));
  EXPECT_EQ(zrv2_resolve_nothing(), 0);
  ZRV2_vector_2d x;
  zrv2_line_intersection_point(x, ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), ZRV2_vector_2d(3.0, 2.0),
                               ZRV2_vector_2d(0.0, 1.0), 1.0);
  // The horizontal line through the origin and the vertical line through (3, 2) meet at (3, 0).
  expect_near(x, 3.0, 0.0);
}

}  // namespace
}  // namespace resolve_test
