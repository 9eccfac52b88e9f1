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
constexpr double kTwoPi = 6.283185307179586;

TEST(CyclicCounterTest, PeriodThreeRunsTwoThreeOneTwo) {
  ZRV2_cyclic_counter counter;
  zrv2_cycle_counter_init(counter, 3);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 2);
  EXPECT_DOUBLE_EQ(zrv2_cycle_counter_fraction(counter), 2.0 / 3.0);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 3);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 1);
  EXPECT_EQ(zrv2_cycle_counter_next(counter), 2);
}

TEST(CyclicCounterTest, DefaultPeriodRestartAndSetPosition) {
  ZRV2_cyclic_counter counter;
  zrv2_cycle_counter_init(counter, 0);
  EXPECT_EQ(counter.period, 10);
  EXPECT_EQ(zrv2_cycle_counter_restart(counter, 7), 1);  // answers the old restart position
  EXPECT_EQ(counter.position, 7);
  zrv2_cycle_counter_next(counter);
  zrv2_cycle_counter_reset(counter);
  EXPECT_EQ(counter.position, 7);

  struct Case {
    int period, value, position;
  } cases[] = {{4, 6, 2}, {4, 8, 1}, {4, 3, 3}, {0, 5, 1}, {-2, 5, 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(zrv2_cycle_counter_set_position(counter, c.period, c.value), 1);
    EXPECT_EQ(counter.period, c.period);
    EXPECT_EQ(counter.position, c.position) << c.period << " " << c.value;
  }
  zrv2_cycle_counter_set(counter, 5);
  EXPECT_EQ(counter.position, 1);
  EXPECT_EQ(counter.period, 5);
}

TEST(PlacementCodeTest, CodesKeepTheirNumbers) {
  EXPECT_EQ(kPlacementFailed, 0);
  EXPECT_EQ(kPlacementNoAgreement, 1);
  EXPECT_EQ(kPlacementOpposite, 2);
  EXPECT_EQ(kPlacementConsistent, 3);
}

class HelpPointsAgreeTest : public GeometryFixture {};

TEST_F(HelpPointsAgreeTest, CircleWithinOneDegreeLineAlwaysEllipseAcrossTwoPi) {
  ZRV2_circle circle(V(1.0, 1.0), 2.0, &state, ctx());
  auto at_degrees = [&](double degrees) {
    auto h = std::make_unique<ZRV2_help_vector>(ctx());
    const double a = degrees * kTwoPi / 360.0;
    h->set_position(V(1.0 + 2.0 * std::cos(a), 1.0 + 2.0 * std::sin(a)), &state);
    return h;
  };
  auto h0 = at_degrees(30.0);
  EXPECT_TRUE(zrv2_help_points_agree(&circle, h0.get(), at_degrees(30.5).get()));
  EXPECT_FALSE(zrv2_help_points_agree(&circle, h0.get(), at_degrees(32.0).get()));

  ZRV2_line line(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  EXPECT_TRUE(zrv2_help_points_agree(&line, h0.get(), at_degrees(170.0).get()));
  ZRV2_point point(V(0.0, 0.0), &state, ctx());
  EXPECT_FALSE(zrv2_help_points_agree(&point, h0.get(), h0.get()));
  EXPECT_FALSE(zrv2_help_points_agree(nullptr, h0.get(), h0.get()));
  EXPECT_FALSE(zrv2_help_points_agree(&circle, h0.get(), nullptr));

  ZRV2_geometry ellipse(ELLIPSE, nullptr, &state, ctx(), 1);
  ZRV2_help_parameter a(nullptr, 0.01, ctx());
  ZRV2_help_parameter b(nullptr, kTwoPi - 0.005, ctx());
  ZRV2_help_parameter c(nullptr, 0.05, ctx());
  EXPECT_TRUE(zrv2_help_points_agree(&ellipse, &a, &b));
  EXPECT_FALSE(zrv2_help_points_agree(&ellipse, &a, &c));
}

TEST(SetTwoHelpParametersTest, SetsBothAndAnswersThree) {
  ZRV2_help_parameter a;
  ZRV2_help_parameter b;
  EXPECT_EQ(zrv2_set_two_help_parameters(&a, &b, 0.25, 0.75), 3);
  EXPECT_DOUBLE_EQ(a.stored_parameter(), 0.25);
  EXPECT_DOUBLE_EQ(b.stored_parameter(), 0.75);
  EXPECT_EQ(zrv2_set_two_help_parameters(nullptr, &b, 0.1, 0.2), 3);
}

class HelpPointVariantTest : public GeometryFixture {
 protected:
  V at(const ZRV2_help_point& h) {
    V p;
    return h.position(p, &state, 1);
  }
};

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
      h1.set_position(V(1.0, 0.0), &state);
      h2.set_position(V(3.0, 0.0), &state);
    }
  }
  // Variants 5, 6, 7 keep theirs: H1 reflected, both reflected, then H2 alone.
  c1.try_help_point_variant(&c2, 0x40, &h1, &h2, 5);
  expect_near(at(h1), -1.0, 0.0);
  expect_near(at(h2), 3.0, 0.0);
  c1.try_help_point_variant(&c2, 0x40, &h1, &h2, 6);
  expect_near(at(h1), -1.0, 0.0);
  expect_near(at(h2), 7.0, 0.0);
  c1.try_help_point_variant(&c2, 0x40, &h1, &h2, 7);
  expect_near(at(h1), 1.0, 0.0);
  expect_near(at(h2), 7.0, 0.0);
}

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
  line.try_help_point_variant(&circle, 0x40, &h1, &h2, 6);
  expect_near(at(h2), 0.0, 6.0);
}

class DimensionPointTest : public GeometryFixture {};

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

TEST_F(DimensionPointTest, PointAtCurveEndRejectsWhatItCannotPlace) {
  ZRV2_point point(V(0.0, 0.0), &state, ctx());
  ZRV2_line line(V(0.0, 0.0), V(1.0, 0.0), &state, ctx());
  ZRV2_help_vector h1(ctx()), h2(ctx());
  EXPECT_EQ(point.place_point_at_curve_end(&line, 0.0, &h1, &h2), 0);  // a line is no curve
  EXPECT_EQ(point.place_point_at_curve_end(&line, 1.0, &h1, &h2), 0);
  EXPECT_EQ(point.place_point_at_curve_end(nullptr, 0.0, &h1, &h2), 0);
  EXPECT_EQ(point.place_point_at_curve_end(&line, std::nan(""), &h1, &h2), 0);
}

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
  data.reload_help_points();

  ZRV2_help_vector h(ctx());
  EXPECT_EQ(ZRV2_geometry::update_help_point(circle.get(), &data, &h), 1);
  expect_near(at(h), 0.0, 2.0);
  V out;
  expect_near(zrv2_dimension_point_position(out, circle.get(), &data), 0.0, 2.0);
  // No help point on the point: its reference point, answering 0.
  EXPECT_EQ(ZRV2_geometry::update_help_point(point.get(), &data, &h), 0);
  expect_near(at(h), 5.0, 0.0);
}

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
      {0u, 2.0},                      // side not marked set
      {1u << 18, -2.0},               // set, side bit clear: reflected
      {(1u << 18) | (1u << 20), 2.0}, // set, side bit set
      {1u << 19, 2.0},                // the other end's marks
  };
  for (const Case& c : cases) {
    data.clear_flag((1u << 18) | (1u << 19) | (1u << 20) | (1u << 21));
    data.set_flag(c.flags);
    EXPECT_EQ(ZRV2_geometry::place_end_help_point(circle.get(), &data, 1, &h), 1);
    expect_near(at(h), c.x, 0.0);
  }
  EXPECT_EQ(ZRV2_geometry::place_end_help_point(point.get(), &data, 0, &h), 0);
  expect_near(at(h), 5.0, 0.0);
}

}  // namespace
}  // namespace geometry_test
