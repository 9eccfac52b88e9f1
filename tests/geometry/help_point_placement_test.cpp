/*
 * Tests how help points are put on geometries and judged, from the counter and agreement helpers
 * up to placement of a whole pair. A placement call takes two geometries, optional dimension data,
 * alignment flags and two temporary help points; it writes positions into the temporaries and
 * answers with a code. Where dimension data holds a help point, that point steers the result;
 * without one, reference points or closest points are used. The wrappers for signed, retrying,
 * previous-frame and value-matching placement build on the same outcome, and the checks after a
 * failed call show which outputs must stay untouched. Dimension data has to be loaded or given its
 * help points before a placement reads it.
 */
#include "geometry/queries/help_point_placement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
// Serves both as the degree conversion for the circle and as the period at which ellipse
// parameters wrap.
constexpr double kTwoPi = 6.283185307179586;

// The counter starts at position 1 and advances before it answers, so the first answer is 2 and
// position 1 is only seen after the wrap from 3.
TEST(CyclicCounterTest, PeriodThreeRunsTwoThreeOneTwo) {
  ZRV2_cyclic_counter counter;
  zrv2_cycle_counter_init(counter, 3);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 2);
  // The fraction is position over period, read without advancing: position 2 of 3 gives 2/3, and
  // the next call still answers 3.
  EXPECT_DOUBLE_EQ(zrv2_cycle_counter_fraction(counter), 2.0 / 3.0);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 3);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 1);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 2);
}

// Init replaces a period of 0 by 10. Restart sets the current position and also the position that
// a later reset returns to.
TEST(CyclicCounterTest, DefaultPeriodRestartAndSetPosition) {
  ZRV2_cyclic_counter counter;
  zrv2_cycle_counter_init(counter, 0);
  EXPECT_EQ(counter.period, 10);
  EXPECT_EQ(zrv2_cycle_counter_restart(counter, 7), 1);  // answers the old restart position
  EXPECT_EQ(counter.position, 7);
  // Moves the counter off 7 first, so that the reset has something to undo.
  zrv2_cycle_counter_next(counter);
  zrv2_cycle_counter_reset(counter);
  EXPECT_EQ(counter.position, 7);

  // A value beyond the period is reduced to its remainder: 6 in period 4 gives 2, while 8 leaves 0
  // and lands on 1, because positions begin at 1. A period of 0 or less always gives position 1.
  struct Case {
    int period, value, position;
  } cases[] = {{4, 6, 2}, {4, 8, 1}, {4, 3, 3}, {0, 5, 1}, {-2, 5, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(zrv2_cycle_counter_set_position(counter, c.period, c.value), 1);
    // The period is stored as given, even 0 or -2; the default of 10 that init fills in does not
    // apply here.
    EXPECT_EQ(counter.period, c.period);
    EXPECT_EQ(counter.position, c.position) << c.period << " " << c.value;
  }
  // The number passed here is the new period, not a position; the position goes back to 1.
  zrv2_cycle_counter_set(counter, 5);
  EXPECT_EQ(counter.position, 1);
  EXPECT_EQ(counter.period, 5);
}

// The tests below compare with the bare numbers 0 to 3, so renumbering the codes would silently
// change what those tests mean.
TEST(PlacementCodeTest, CodesKeepTheirNumbers) {
  EXPECT_EQ(kPlacementFailed, 0);
  EXPECT_EQ(kPlacementNoAgreement, 1);
  EXPECT_EQ(kPlacementOpposite, 2);
  EXPECT_EQ(kPlacementConsistent, 3);
}

class HelpPointsAgreeTest : public GeometryFixture {};

// Agreement depends on the kind of geometry: angle on a circle, wrapped parameter on an ellipse,
// no condition on a line, and refusal for a point or for missing input.
TEST_F(HelpPointsAgreeTest, CircleWithinOneDegreeLineAlwaysEllipseAcrossTwoPi) {
  ZRV2_circle circle(V(1.0, 1.0), 2.0, &state, ctx());
  // Puts a help point on the circle with centre (1, 1) and radius 2 at the given angle, so two
  // help points differ only in their angle.
  auto at_degrees = [&](double degrees) {
    auto h = std::make_unique<ZRV2_help_vector>(ctx());
    const double a = degrees * kTwoPi / 360.0;
    h->set_position(V(1.0 + 2.0 * std::cos(a), 1.0 + 2.0 * std::sin(a)), &state);
    return h;
  };
  auto h0 = at_degrees(30.0);
  // The temporary help point lives until the end of the full expression, so the raw pointer stays
  // valid during the call. Half a degree of difference is accepted, and two degrees in the next
  // check are not.
  EXPECT_TRUE(zrv2_help_points_agree(&circle, h0.get(), at_degrees(30.5).get()));
  EXPECT_FALSE(zrv2_help_points_agree(&circle, h0.get(), at_degrees(32.0).get()));

  ZRV2_line line(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  // The two positions lie far apart and are not even on the line, yet they agree: a line offers no
  // second side on which a contact could sit.
  EXPECT_TRUE(zrv2_help_points_agree(&line, h0.get(), at_degrees(170.0).get()));
  ZRV2_point point(V(0.0, 0.0), &state, ctx());
  // A point refuses even a help point compared with itself, so false here does not mean that the
  // positions differ.
  EXPECT_FALSE(zrv2_help_points_agree(&point, h0.get(), h0.get()));
  EXPECT_FALSE(zrv2_help_points_agree(nullptr, h0.get(), h0.get()));
  EXPECT_FALSE(zrv2_help_points_agree(&circle, h0.get(), nullptr));

  ZRV2_geometry ellipse(ELLIPSE, nullptr, &state, ctx(), 1);
  ZRV2_help_parameter a(nullptr, 0.01, ctx());
  // The raw parameters differ by almost a full turn, but across the seam the gap is only 0.01 +
  // 0.005 = 0.015. The third parameter is 0.04 away from the first, which is too much.
  ZRV2_help_parameter b(nullptr, kTwoPi - 0.005, ctx());
  ZRV2_help_parameter c(nullptr, 0.05, ctx());
  EXPECT_TRUE(zrv2_help_points_agree(&ellipse, &a, &b));
  EXPECT_FALSE(zrv2_help_points_agree(&ellipse, &a, &c));
}

TEST(SetTwoHelpParametersTest, SetsBothAndAnswersThree) {
  ZRV2_help_parameter a;
  ZRV2_help_parameter b;
  // The answer is 3, the consistent code, because given parameters need no judging. It stays 3
  // when one help point is null.
  EXPECT_EQ(zrv2_set_two_help_parameters(&a, &b, 0.25, 0.75), 3);
  EXPECT_DOUBLE_EQ(a.stored_parameter(), 0.25);
  EXPECT_DOUBLE_EQ(b.stored_parameter(), 0.75);
  EXPECT_EQ(zrv2_set_two_help_parameters(nullptr, &b, 0.1, 0.2), 3);
}

class HelpPointVariantTest : public GeometryFixture {
 protected:
  // Returns the position by value, so the result does not depend on the local buffer that the call
  // fills.
  V at(const ZRV2_help_point& h) {
    V p;
    return h.position(p, &state, 1);
  }
};

// With neither side a circle there is nothing to reflect, so all eight variants come out
// consistent. A missing geometry or help point answers 1, no agreement, rather than 0.
TEST_F(HelpPointVariantTest, WithoutCirclesEveryVariantAgrees) {
  ZRV2_point point(V(0.0, 3.0), &state, ctx());
  ZRV2_line line(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  ZRV2_help_vector h1(ctx()), h2(ctx());
  h1.set_position(V(0.0, 3.0), &state);
  h2.set_position(V(0.0, 0.0), &state);
  for (int variant = 0; variant < 8; ++variant) {
    EXPECT_EQ(point.try_help_point_variant(&line, 0x40, &h1, &h2, variant), 3) << variant;
  }
  EXPECT_EQ(point.try_help_point_variant(nullptr, 0, &h1, &h2, 0), 1);
  EXPECT_EQ(point.try_help_point_variant(&line, 0, &h1, nullptr, 0), 1);
}

// A reflection goes through the circle's own centre: H1 moves between (1, 0) and (-1, 0) about (0,
// 0), and H2 between (3, 0) and (7, 0) about (5, 0).
TEST_F(HelpPointVariantTest, ReflectionsOfTwoCircles) {
  ZRV2_circle c1(V(0.0, 0.0), 1.0, &state, ctx());
  ZRV2_circle c2(V(5.0, 0.0), 2.0, &state, ctx());
  ZRV2_help_vector h1(ctx()), h2(ctx());
  h1.set_position(V(1.0, 0.0), &state);
  h2.set_position(V(3.0, 0.0), &state);

  // Variants 2-4 need the flag bits 8 / 0x10; without them nothing moves.
  for (int variant : {2, 3, 4}) {
    EXPECT_EQ(c1.try_help_point_variant(&c2, 0x40, &h1, &h2, variant), 1) << variant;
    expect_near(at(h1), 1.0, 0.0);
    expect_near(at(h2), 3.0, 0.0);
  }
  // A variant that does not match puts its reflections back.
  for (int variant : {2, 3, 4}) {
    const int code = c1.try_help_point_variant(&c2, 0x40 | 0x8 | 0x10, &h1, &h2, variant);
    if (code == 1) {
      expect_near(at(h1), 1.0, 0.0);
      expect_near(at(h2), 3.0, 0.0);
    } else {
      // A variant that matched has left its reflections in place, so the start positions are
      // restored by hand; otherwise the next variant would start from moved points.
      h1.set_position(V(1.0, 0.0), &state);
      h2.set_position(V(3.0, 0.0), &state);
    }
  }
  // Variants 5, 6, 7 keep theirs: H1 reflected, both reflected, then H2 alone.
  c1.try_help_point_variant(&c2, 0x40, &h1, &h2, 5);
  expect_near(at(h1), -1.0, 0.0);
  expect_near(at(h2), 3.0, 0.0);
  // The calls build on one another. Variant 6 by itself reflects only H2, from 3 to 7; H1 is at -1
  // because variant 5 left it there. Variant 7 then reflects H1 back to 1, so changing the order
  // changes the expected positions.
  c1.try_help_point_variant(&c2, 0x40, &h1, &h2, 6);
  expect_near(at(h1), -1.0, 0.0);
  expect_near(at(h2), 7.0, 0.0);
  c1.try_help_point_variant(&c2, 0x40, &h1, &h2, 7);
  expect_near(at(h1), 1.0, 0.0);
  expect_near(at(h2), 7.0, 0.0);
}

// Only the second geometry is a circle here. The variants in the loop would need one on the first
// side, so they answer 1 and move neither help point, even with the extra flag bits given.
TEST_F(HelpPointVariantTest, ReflectionsNeedACircleOnThatSide) {
  ZRV2_line line(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  ZRV2_circle circle(V(0.0, 5.0), 1.0, &state, ctx());
  ZRV2_help_vector h1(ctx()), h2(ctx());
  h1.set_position(V(0.0, 0.0), &state);
  h2.set_position(V(0.0, 4.0), &state);
  for (int variant : {2, 4, 5, 7}) {
    EXPECT_EQ(line.try_help_point_variant(&circle, 0x40 | 0x18, &h1, &h2, variant), 1) << variant;
    expect_near(at(h1), 0.0, 0.0);
    expect_near(at(h2), 0.0, 4.0);
  }
  // Variant 6 needs a circle only on the second side: (0, 4) reflected about the centre (0, 5)
  // gives (0, 6).
  line.try_help_point_variant(&circle, 0x40, &h1, &h2, 6);
  expect_near(at(h2), 0.0, 6.0);
}

class DimensionPointTest : public GeometryFixture {};

// The answer 0 means that the dimension gave no help point, not that nothing was written: the
// temporary still receives the reference point.
TEST_F(DimensionPointTest, WithoutDataHelpPointTheReferencePoint) {
  ZRV2_circle circle(V(2.0, 1.0), 1.0, &state, ctx());
  ZRV2_help_vector h(ctx());
  EXPECT_EQ(ZRV2_geometry::update_help_point(&circle, nullptr, &h), 0);
  V ref;
  circle.reference_point(ref, 1);
  V p;
  expect_near(h.position(p, &state, 1), ref.x, ref.y);
  V out;
  zrv2_dimension_point_position(out, &circle, nullptr);
  expect_near(out, ref.x, ref.y);
  EXPECT_EQ(ZRV2_geometry::update_help_point(nullptr, nullptr, &h), 0);
}

// Both curve ends, 0 and 1, are tried; unusable input is answered with 0 instead of an assertion
// or a crash.
TEST_F(DimensionPointTest, PointAtCurveEndRejectsWhatItCannotPlace) {
  ZRV2_point point(V(0.0, 0.0), &state, ctx());
  ZRV2_line line(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  ZRV2_help_vector h1(ctx()), h2(ctx());
  EXPECT_EQ(point.place_point_at_curve_end(&line, 0.0, &h1, &h2), 0);  // a line is no curve
  EXPECT_EQ(point.place_point_at_curve_end(&line, 1.0, &h1, &h2), 0);
  EXPECT_EQ(point.place_point_at_curve_end(nullptr, 0.0, &h1, &h2), 0);
  EXPECT_EQ(point.place_point_at_curve_end(&line, std::nan(""), &h1, &h2), 0);
}

// The geometries must be loaded from their application counterparts before use, since the expected
// positions come from there. As members of the derived fixture they are destroyed before the base
// fixture's state, to which they hold a pointer.
class DimensionHelpPointTest : public GeometryFixture {
 protected:
  DimensionHelpPointTest() {
    fc = app.add_circle(0.0, 0.0, 2.0, "c");
    fp = app.add_point(5.0, 0.0, "p");
    circle = std::make_unique<ZRV2_circle>(fc, &state, ctx());
    point = std::make_unique<ZRV2_point>(fp, &state, ctx());
    circle->load_from_owner();
    point->load_from_owner();
  }
  V at(const ZRV2_help_point& h) {
    V p;
    return h.position(p, &state, 1);
  }
  zrv_test::FakeGeometry* fc;
  zrv_test::FakeGeometry* fp;
  std::unique_ptr<ZRV2_circle> circle;
  std::unique_ptr<ZRV2_point> point;
};

TEST_F(DimensionHelpPointTest, StoredPositionIsDroppedOntoTheGeometry) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  d->has_help_point = true;
  d->help_point[0] = 0.0;
  d->help_point[1] = 3.0;  // off the circle: its foot is (0, 2)
  ZRV2_one_dimension_point data(d, nullptr, DISTANCE, ctx(), circle.get(), 0, point.get());
  // Brings the owner's stored position into the dimension data; the placement below reads the
  // data, not the owner.
  data.reload_help_points();

  ZRV2_help_vector h(ctx());
  // The answer 1 says that the position came from the dimension's own help point. (0, 3) is 3 from
  // the centre and is pulled in along the same ray to radius 2.
  EXPECT_EQ(ZRV2_geometry::update_help_point(circle.get(), &data, &h), 1);
  expect_near(at(h), 0.0, 2.0);
  V out;
  expect_near(zrv2_dimension_point_position(out, circle.get(), &data), 0.0, 2.0);
  // No help point on the point: its reference point, answering 0.
  EXPECT_EQ(ZRV2_geometry::update_help_point(point.get(), &data, &h), 0);
  expect_near(at(h), 5.0, 0.0);
}

// The stored (3, 0) drops to its foot (2, 0). Reflection through the centre turns that into (-2,
// 0), and it happens only when this end's side is marked as set while its side bit is clear.
TEST_F(DimensionHelpPointTest, EndOnACircleIsReflectedWhenItsSideIsSetAndClear) {
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  d->has_help_point = true;
  d->help_point[0] = 3.0;
  d->help_point[1] = 0.0;
  ZRV2_one_dimension_point data(d, nullptr, DISTANCE, ctx(), circle.get(), 0, point.get());
  data.reload_help_points();
  ZRV2_help_vector h(ctx());

  struct Case {
    std::uint32_t flags;
    double x;
  } cases[] = {
      {0u, 2.0},                       // side not marked set
      {1u << 18, -2.0},                // set, side bit clear: reflected
      {(1u << 18) | (1u << 20), 2.0},  // set, side bit set
      {1u << 19, 2.0},                 // the other end's marks
  };
  for (const Case& c : cases) {
    // The same data serves every case and setting flags adds to those present, so all four side
    // bits are cleared first.
    data.clear_flag((1u << 18) | (1u << 19) | (1u << 20) | (1u << 21));
    data.set_flag(c.flags);
    EXPECT_EQ(ZRV2_geometry::place_end_help_point(circle.get(), &data, 1, &h), 1);
    expect_near(at(h), c.x, 0.0);
  }
  // The point's end carries no help point, so the answer is 0 and the point's own position is
  // used.
  EXPECT_EQ(ZRV2_geometry::place_end_help_point(point.get(), &data, 0, &h), 0);
  expect_near(at(h), 5.0, 0.0);
}

// Two geometries, temporary help points on each, and dimension data whose help points a test may set.
// The geometries are the application's, so that dimension data tells their ends apart. Phase 1, so
// that the data's current help points are read.
class PairPlacementTest : public GeometryFixture {
 protected:
  // Placements read the dimension's help points for the current phase, and the values set by the
  // tests have to be visible there.
  PairPlacementTest() { state.phase = 1; }
  template <class G>
  std::unique_ptr<G> loaded(zrv_test::FakeGeometry* f) {
    // The geometry keeps the application handle and reads its shape from it, so it must be loaded
    // before it is handed to a placement.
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
  std::unique_ptr<ZRV2_help_point> on(ZRV2_geometry* g) { return ZRV2_help_point::construct_on_geometry(g, 0, ctx()); }
  // Data with help points on both ends (none placed yet) and the value given.
  std::unique_ptr<ZRV2_two_dimension_points> two_points(int kind, double value, ZRV2_geometry* g1, ZRV2_geometry* g2) {
    // There is no owning dimension, so the help points hold only what a test sets on them and
    // nothing is re-read from an application.
    auto d = std::make_unique<ZRV2_two_dimension_points>(nullptr, nullptr, kind, ctx(), g1, 0, g2, 0);
    d->set_flag(0x1u);
    d->set_value_offset(value);
    return d;
  }
  V at(const ZRV2_help_point& h) {
    V p;
    return h.position(p, &state, 1);
  }
  // Explicit alignment flags from three signs.
  static int signs(int s1, int s2, int s3) { return 0x40 | (s1 > 0 ? 1 : 0) | (s2 > 0 ? 2 : 0) | (s3 > 0 ? 4 : 0); }
};

TEST_F(PairPlacementTest, WithoutDataHelpPointsClosestPointsJudgedByTheCircleRelation) {
  auto a = line(0, 0, 1, 0), b = line(2, 3, 1, 0);
  auto h1 = on(a.get()), h2 = on(b.get());
  EXPECT_EQ(a->place_dimension_help_points_code(b.get(), nullptr, 0, h1.get(), h2.get()), 3);
  expect_near(at(*h1), 0.0, 0.0);
  expect_near(at(*h2), 0.0, 3.0);

  // A pair without circles and with flags is placed but never judged consistent.
  auto p = point(1, 3);
  auto hp = on(p.get());
  EXPECT_EQ(p->place_dimension_help_points_code(a.get(), nullptr, 4, hp.get(), h1.get()), 2);
  expect_near(at(*h1), 1.0, 0.0);

  // Two separate circles decode to s1' = -1, s2' = +1: consistent when either circle's sign agrees.
  auto c1 = circle(0, 0, 1), c2 = circle(5, 0, 2);
  auto k1 = on(c1.get()), k2 = on(c2.get());
  // Trace against the decoded -1 and +1: the first row matches on s1, the second on s2, the third
  // on both. The last matches on neither and gives 2. The third sign does not decide, and the
  // placed points are the same in every row.
  const struct {
    int flags, code;
  } cases[] = {{signs(-1, -1, 1), 3}, {signs(1, 1, 1), 3}, {signs(-1, 1, -1), 3}, {signs(1, -1, 1), 2}};
  for (const auto& c : cases) {
    EXPECT_EQ(c1->place_dimension_help_points_code(c2.get(), nullptr, c.flags, k1.get(), k2.get()), c.code) << c.flags;
    expect_near(at(*k1), 1.0, 0.0);
    expect_near(at(*k2), 3.0, 0.0);
  }

  // No closest points for a pattern: failed, whatever the flags.
  ZRV2_geometry pattern(CIRCULAR_PATTERN, nullptr, &state, ctx(), 1);
  auto hq = on(&pattern);
  // The code is 0 even with flags 0, which for two lines gave 3, so failure to place comes before
  // any judging of signs. A null partner is treated in the same way.
  EXPECT_EQ(c1->place_dimension_help_points_code(&pattern, nullptr, 0, k1.get(), hq.get()), 0);
  EXPECT_EQ(c1->place_dimension_help_points_code(nullptr, nullptr, 0, k1.get(), hq.get()), 0);
  EXPECT_FALSE(c1->place_dimension_help_points(&pattern, nullptr, 4, k1.get(), hq.get()));
  EXPECT_TRUE(a->place_dimension_help_points(b.get(), nullptr, 0, h1.get(), h2.get()));
}

// Both ends need their side marked as specified. The temporaries start at 0 and end at 0.25 and
// 1.5, the parameters stored in the data.
TEST_F(PairPlacementTest, BothSidesSpecifiedTakeTheStoredParametersWithoutSearch) {
  ZRV2_geometry e1(ELLIPSE, app.add_point(0, 0), &state, ctx(), 1);
  ZRV2_geometry e2(ELLIPSE, app.add_point(1, 0), &state, ctx(), 1);
  auto data = two_points(TANGENT, 0.0, &e1, &e2);
  data->set_help_parameter_on(&e1, 0.25);
  data->set_help_parameter_on(&e2, 1.5);
  data->set_side_specified_on(&e1, 1);
  data->set_side_specified_on(&e2, 1);
  ZRV2_help_parameter h1(&e1, 0.0, ctx()), h2(&e2, 0.0, ctx());
  EXPECT_EQ(e1.place_dimension_help_points_code(&e2, data.get(), 0, &h1, &h2), 3);
  EXPECT_DOUBLE_EQ(h1.stored_parameter(), 0.25);
  EXPECT_DOUBLE_EQ(h2.stored_parameter(), 1.5);
}

TEST_F(PairPlacementTest, DataHelpPointPicksTheBranchOfTheTangency) {
  auto p = point(5, 0);
  auto c = circle(0, 0, 2);
  auto data = two_points(DISTANCE, 7.0, p.get(), c.get());
  auto hp = on(p.get()), hc = on(c.get());
  // Near the far side of the circle: the far contact; near the near side: the near one.
  const struct { double x, y, contact; } cases[] = {{-1.9, 0.3, -2.0}, {1.8, -0.5, 2.0}};
  for (const auto& k : cases) {
    // The help point decides, not the value: from (5, 0) the far contact (-2, 0) is 7 away and
    // fits the value, yet a help point at (1.8, -0.5) leads to the near contact (2, 0), only 3
    // away.
    data->set_help_point_position_on(c.get(), V(k.x, k.y));
    EXPECT_NE(p->place_dimension_help_points_code(c.get(), data.get(), 0, hp.get(), hc.get()), 0);
    expect_near(at(*hc), k.contact, 0.0);
    expect_near(at(*hp), 5.0, 0.0);
  }
  // The dimension's own help point is not moved by a placement.
  V own;
  data->help_point_position_on(own, c.get());
  expect_near(own, 1.8, -0.5);
}

// The signed form folds the code into a sign: consistent becomes 1, opposite becomes -1 and failed
// becomes 0.
TEST_F(PairPlacementTest, SignedPlacementCopiesOnlyWhatWasPlaced) {
  auto p = point(1, 3);
  auto l = line(0, 0, 1, 0);
  auto h1 = on(p.get()), h2 = on(l.get());
  EXPECT_EQ(ZRV2_geometry::place_help_points_signed(p.get(), l.get(), nullptr, 0, h1.get(), h2.get()), 1);
  expect_near(at(*h2), 1.0, 0.0);
  EXPECT_EQ(ZRV2_geometry::place_help_points_signed(p.get(), l.get(), nullptr, 4, h1.get(), h2.get()), -1);

  auto c = circle(0, 0, 1);
  ZRV2_geometry pattern(CIRCULAR_PATTERN, nullptr, &state, ctx(), 1);
  auto hc = on(c.get());
  // (7, 7) is a marker that no placement on this circle could produce; finding it afterwards
  // proves that the failed call wrote nothing.
  hc->set_position(V(7.0, 7.0), &state);
  EXPECT_EQ(ZRV2_geometry::place_help_points_signed(c.get(), &pattern, nullptr, 0, hc.get(), h2.get()), 0);
  expect_near(at(*hc), 7.0, 7.0);

  // The exchanged form places against a temporary help point on the other geometry, in either order.
  EXPECT_TRUE(p->place_help_points_exchanged(l.get(), nullptr, 0, h1.get(), 1));
  EXPECT_TRUE(l->place_help_points_exchanged(p.get(), nullptr, 0, h2.get(), 0));
  expect_near(at(*h2), 1.0, 0.0);
  EXPECT_FALSE(c->place_help_points_exchanged(&pattern, nullptr, 0, hc.get(), 1));

  // From a curve parameter: a geometry without a tangent there (a circle is no parametrised curve
  // here) or a parameter that is not a number places nothing.
  EXPECT_EQ(c->place_help_points_from_parameter(p.get(), hc.get(), h1.get(), 0.5, nullptr), 0);
  EXPECT_EQ(c->place_help_points_from_parameter(p.get(), hc.get(), h1.get(), std::nan(""), nullptr), 0);
}

TEST_F(PairPlacementTest, RetryingReflectsCircleHelpPointsUntilTheyAgree) {
  // Two separate circles decode to s1' = -1, s2' = +1; flags asking s1 = +1, s2 = -1 disagree at
  // first and need a reflection of the help points through the centres.
  auto c1 = circle(0, 0, 1), c2 = circle(5, 0, 2);
  auto k1 = on(c1.get()), k2 = on(c2.get());
  const int flags = signs(1, -1, 1);
  // Shows that the flags disagree without a retry, so the 3 from the retrying call comes from the
  // reflections.
  EXPECT_EQ(c1->place_dimension_help_points_code(c2.get(), nullptr, flags, k1.get(), k2.get()), 2);
  // Both reflected: the far sides of the two circles.
  EXPECT_EQ(c1->place_help_points_retrying(c2.get(), nullptr, flags, k1.get(), k2.get()), 3);
  expect_near(at(*k1), -1.0, 0.0);
  expect_near(at(*k2), 7.0, 0.0);
  // Without circles the retry is the plain placement.
  auto p = point(1, 3);
  auto l = line(0, 0, 1, 0);
  auto h1 = on(p.get()), h2 = on(l.get());
  // The answer stays 2, because there is no circle to reflect on.
  EXPECT_EQ(p->place_help_points_retrying(l.get(), nullptr, 4, h1.get(), h2.get()), 2);
  // A circle with a line keeps the opposite side it found.
  auto k3 = on(l.get());
  auto c3 = circle(0, 5, 1);
  auto k4 = on(c3.get());
  EXPECT_EQ(c3->place_help_points_retrying(l.get(), nullptr, signs(1, 1, 1), k4.get(), k3.get()), 2);
  ZRV2_geometry pattern(CIRCULAR_PATTERN, nullptr, &state, ctx(), 1);
  // Retrying cannot rescue a pair that has no closest points; the failure code comes through
  // unchanged.
  EXPECT_EQ(c1->place_help_points_retrying(&pattern, nullptr, 4, k1.get(), k3.get()), 0);
}

TEST_F(PairPlacementTest, PreviousFramePlacementRestoresTransformsAndNeverTurnsFailureIntoSuccess) {
  auto c = circle(0, 0, 1);
  auto l = line(0, 3, 1, 0);
  auto hc = on(c.get()), hl = on(l.get());
  EXPECT_EQ(c->place_help_points_in_previous_frame(l.get(), nullptr, 0, hc.get(), hl.get()), 3);

  // From here on the circle carries a shift of (2, 0), which the call has to take off while it
  // works and put back afterwards.
  c->set_current_transform(translation(2.0, 0.0), 0);
  EXPECT_EQ(c->place_help_points_in_previous_frame(l.get(), nullptr, 0, hc.get(), hl.get()), 3);
  ZRV2_transform_2d now;
  // Read after the call: the shift is still 2 and the centre still (2, 0). The circle's help point
  // is expressed in the current frame as well, so it is the top of the moved circle, (2, 1).
  c->current_transform(now);
  EXPECT_NEAR(now.tx, 2.0, 1e-12);
  V centre;
  c->circle_center(centre, 1);
  expect_near(centre, 2.0, 0.0);
  expect_near(at(*hc), 2.0, 1.0);

  // A placement that fails is reported failed, also with identity transforms.
  ZRV2_geometry pattern(CIRCULAR_PATTERN, nullptr, &state, ctx(), 1);
  auto c2 = circle(0, 0, 1);
  auto h2 = on(c2.get());
  EXPECT_EQ(c2->place_help_points_in_previous_frame(&pattern, nullptr, 0, h2.get(), hl.get()), 0);
}

// The point is 3 from the line. The answer is the sign under which that distance meets the value,
// or 0 when neither sign does.
TEST_F(PairPlacementTest, MatchingAValueFindsTheSignOrNothing) {
  auto p = point(1, 3);
  auto l = line(0, 0, 1, 0);
  auto o1 = on(p.get()), o2 = on(l.get());
  const struct {
    int flags;
    double value;
    int answer;
  } cases[] = {
      {0, 3.0, 1},    // placed consistently at the measured distance
      {0, -3.0, -1},  // no circle: the negated distance matches with the sign flipped
      {4, -3.0, -1},  // placed on the opposite side
      {4, 3.0, 1},    // opposite side, flipped back
      {0, 2.0, 0},    // nothing meets 2
  };
  for (const auto& c : cases) {
    // Resets the output to a marker before each case, so an untouched output can be told from the
    // placed (1, 0).
    o2->set_position(V(9.0, 9.0), &state);
    EXPECT_EQ(ZRV2_geometry::match_dimension_value(p.get(), l.get(), nullptr, c.flags, c.value, o1.get(), o2.get()),
              c.answer)
        << c.flags << " " << c.value;
    if (c.answer != 0) expect_near(at(*o2), 1.0, 0.0);
    if (c.answer == 0) expect_near(at(*o2), 9.0, 9.0);  // outputs untouched
  }
  EXPECT_EQ(ZRV2_geometry::match_dimension_value(p.get(), l.get(), nullptr, 0, std::nan(""), o1.get(), o2.get()), 0);
  EXPECT_EQ(ZRV2_geometry::match_dimension_value(p.get(), l.get(), nullptr, 0, 3.0, nullptr, o2.get()), 0);
}

// Unlike the placements above, this call writes into the dimension's own help points, and only
// after a placement has succeeded.
TEST_F(PairPlacementTest, UpdateMovesTheDimensionsHelpPointsOnlyWhenPlaced) {
  auto c = circle(0, 0, 2);
  auto p = point(5, 0);
  auto data = two_points(DISTANCE, 3.0, c.get(), p.get());
  data->set_help_point_position_on(c.get(), V(1.9, 0.6));
  ZRV2_geometry::update_dimension_help_points(c.get(), p.get(), data.get(), 0, 1, 3.0);
  V own;
  // (1.9, 0.6) moves to the contact nearest the point, (2, 0), where the distance is 5 - 2 = 3,
  // the value passed in.
  expect_near(data->help_point_position_on(own, c.get()), 2.0, 0.0, 1e-9);

  // Against a geometry where nothing can be placed, the help point stays where it was (trusting the
  // value or not).
  ZRV2_geometry pattern(CIRCULAR_PATTERN, nullptr, &state, ctx(), 1);
  auto stuck = two_points(DISTANCE, 3.0, c.get(), &pattern);
  stuck->set_help_point_position_on(c.get(), V(1.9, 0.6));
  for (int trust : {0, 1}) {
    ZRV2_geometry::update_dimension_help_points(c.get(), &pattern, stuck.get(), 0, trust, 3.0);
    expect_near(stuck->help_point_position_on(own, c.get()), 1.9, 0.6);
  }
  // Data without help points on the pair: nothing to do, nothing read.
  ZRV2_geometry::update_dimension_help_points(c.get(), p.get(), nullptr, 0, 1, 3.0);
}

TEST_F(PairPlacementTest, HelpPointsTouchBySignsOrByLocatedTangency) {
  auto p = point(0, 3);
  auto l = line(0, 0, 1, 0);
  auto c = circle(0, 5, 2);
  // With explicit signs the answer comes from comparing signs alone. In the fourth row s1 = +1
  // equals -s3 = +1, so it touches; in the fifth -s3 is -1, so it does not.
  const struct {
    ZRV2_geometry* g1;
    ZRV2_geometry* g2;
    int flags;
    bool touch;
  } cases[] = {
      {c.get(), l.get(), 4, true},                 // implicit flags with a circle
      {p.get(), l.get(), signs(1, 1, 1), true},    // s3 = s2
      {p.get(), l.get(), signs(1, -1, 1), false},  // s3 != s2
      {c.get(), l.get(), signs(1, 1, -1), true},   // circle first: s1 = -s3
      {c.get(), l.get(), signs(1, 1, 1), false},
  };
  for (const auto& k : cases) {
    EXPECT_EQ(ZRV2_geometry::dimension_help_points_touch(k.g1, k.g2, k.flags, nullptr), k.touch) << k.flags;
  }
  // Two circles touching: the located tangency is the closest pair.
  auto c1 = circle(0, 0, 3), c2 = circle(5, 0, 2), c3 = circle(9, 0, 2);
  // These circles meet exactly, since 5 - 3 - 2 = 0.
  EXPECT_TRUE(ZRV2_geometry::dimension_help_points_touch(c1.get(), c2.get(), signs(1, 1, 1), nullptr));
  // These circles are 9 - 3 - 2 = 4 apart and still answer true, so a true result must not be read
  // as proof that the gap is closed.
  EXPECT_TRUE(ZRV2_geometry::dimension_help_points_touch(c1.get(), c3.get(), signs(1, 1, 1), nullptr));
  EXPECT_FALSE(ZRV2_geometry::dimension_help_points_touch(nullptr, c3.get(), 0, nullptr));
}

TEST_F(PairPlacementTest, ThreeTangenciesAgreeWhereTheyShareAGeometry) {
  auto ground = line(0, 0, 1, 0);
  auto ground_copy = line(0, 0, 1, 0);
  auto wheel = circle(0, 2, 2);
  // Starts at (-5, 0) but is the same infinite line as the ground, so the wheel's contact is again
  // (0, 0).
  auto same_ground = line(-5, 0, 1, 0);
  // The vertical line x = 2 meets the wheel at (2, 2), which is 90 degrees round from (0, 0) and
  // far beyond what counts as agreement on a circle.
  auto wall = line(2, 0, 0, 1);
  // The wheel touches the ground and a second line at the same point: agree; a wall touches it a
  // quarter turn away: not.
  EXPECT_TRUE(zrv2_three_tangencies_consistent(ground.get(), wheel.get(), ground_copy.get(), same_ground.get(), nullptr,
                                               nullptr, nullptr, 0, 0, 0));
  EXPECT_FALSE(zrv2_three_tangencies_consistent(ground.get(), wheel.get(), ground_copy.get(), wall.get(), nullptr,
                                                nullptr, nullptr, 0, 0, 0));
  // A placement that is not consistent fails the test.
  EXPECT_FALSE(zrv2_three_tangencies_consistent(ground.get(), wheel.get(), ground_copy.get(), same_ground.get(),
                                                nullptr, nullptr, nullptr, 0, signs(1, 1, 1), 0));
  EXPECT_FALSE(zrv2_three_tangencies_consistent(nullptr, wheel.get(), ground_copy.get(), same_ground.get(), nullptr,
                                                nullptr, nullptr, 0, 0, 0));
}

// A parametric curve with the range [0, 4] and no real shape, enough for tests that only carry
// parameters about.
class ParameterRangeCurve : public ZRV2_geometry {
 public:
  ParameterRangeCurve(void* handle, ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, handle, state, context, 0) {}
  // The maximum is the first output. Both are plain doubles, so swapping them at a call would
  // compile without complaint.
  bool limits(double& maximum, double& minimum) override {
    maximum = 4.0;
    minimum = 0.0;
    return true;
  }
  double parameter_tolerance() override { return 1e-9; }
};

// On a curve the stored parameter is taken over directly, and the placed mark is not a condition
// for that.
TEST_F(DimensionHelpPointTest, CurveTakesTheStoredParameterPlacedOrNot) {
  ParameterRangeCurve curve(fc, &state, ctx());
  zrv_test::FakeDimension* d = app.add_dimension(ZRV_DISTANCE, 3.0, fc, fp, "d");
  ZRV2_one_dimension_point data(d, nullptr, DISTANCE, ctx(), &curve, 0, point.get());
  ZRV2_help_point* stored = data.help_point_on(&curve);
  ASSERT_NE(stored, nullptr);
  stored->set_parameter(1.75);
  // Guards the premise of the test: setting a parameter does not by itself mark the help point as
  // placed.
  ASSERT_EQ(stored->is_placed(), 0);

  std::unique_ptr<ZRV2_help_point> h = ZRV2_help_point::construct_on_geometry(&curve, 1, ctx());
  EXPECT_EQ(ZRV2_geometry::update_help_point(&curve, &data, h.get()), 1);
  EXPECT_DOUBLE_EQ(h->parameter(&state, 1), 1.75);
}

}  // namespace
}  // namespace geometry_test
