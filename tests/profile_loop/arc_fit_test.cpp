// The bounded one-variable Newton solve, the moon functions and the circular arc fits.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "loop_hub_fixture.h"
#include "support/fake_ellipses.h"
#include "profile/hxb_loop_values.h"
#include "profile/simple_nr1.h"

namespace loop_test {
namespace {

constexpr double kPi = std::numbers::pi;

// f(x) = x^2 - 2 with a counter of evaluations.
class Square : public ZRV2_simple_NR1_function {
 public:
  bool evaluate(double x, double* value, double* derivative) override {
    ++calls;
    if (value != nullptr) *value = x * x - 2.0;
    if (derivative != nullptr) *derivative = 2.0 * x;
    return true;
  }
  int calls = 0;
};

TEST(SimpleNR1, ConvergesClampsAndFails) {
  Square f;
  double x = 0.0;
  ZRV2_simple_NR1_solver converging(&f, 0.0, 10.0, 1e-12, 1e-6, 0.0);
  EXPECT_EQ(converging.solve(1.0, &x), ZRV2_simple_NR1_solver::kConverged);
  EXPECT_NEAR(x, std::sqrt(2.0), 1e-12);
  // Two clamps in a row at the upper bound 1 end the solve; |f(1)| = 1 is not acceptable.
  ZRV2_simple_NR1_solver bounded(&f, 0.0, 1.0, 1e-12, 1e-6, 0.0);
  x = -5.0;
  EXPECT_EQ(bounded.solve(0.9, &x), ZRV2_simple_NR1_solver::kFailed);
  EXPECT_EQ(x, -5.0);
  // The same end with a generous acceptance gives the last point evaluated.
  ZRV2_simple_NR1_solver lenient(&f, 0.0, 1.0, 1e-12, 2.0, 0.0);
  EXPECT_EQ(lenient.solve(0.9, &x), ZRV2_simple_NR1_solver::kAcceptable);
  EXPECT_DOUBLE_EQ(x, 1.0);
  ZRV2_simple_NR1_solver none(nullptr, 0.0, 1.0, 1e-12, 1e-6, 0.0);
  EXPECT_EQ(none.solve(0.5, &x), ZRV2_simple_NR1_solver::kFailed);
}

TEST(SimpleNR1, TheCrescentAreaIsUndefinedAtZero) {
  ZRV2_crescent_moon_area_function crescent(0.1);
  double v = 0.0;
  EXPECT_FALSE(crescent.evaluate(0.0, &v, nullptr));
  ZRV2_simple_NR1_solver at_zero(&crescent, 0.0, 1.0, 1e-14, 1e-8, 0.0);
  EXPECT_EQ(at_zero.solve(0.0, &v), ZRV2_simple_NR1_solver::kFailed);
  // Near zero the minor segment of a unit chord is the half disc pi / 8.
  EXPECT_NEAR((crescent.evaluate(1e-12, &v, nullptr), v) + 0.1, kPi / 8.0, 1e-9);
}

TEST(SimpleNR1, MoonFunctionsVanishOnKnownArcs) {
  // A quarter circle of radius 1: chord sqrt 2, length pi / 2, half angle pi / 4.
  double v = 1.0, d = 0.0;
  ZRV2_crescent_moon_length_function minor(std::sqrt(2.0), kPi / 2.0);
  minor.evaluate(kPi / 4.0, &v, &d);
  EXPECT_NEAR(v, 0.0, 1e-15);
  // Its major arc: length 3 pi / 2 on the same chord.
  ZRV2_gibbous_moon_length_function major(std::sqrt(2.0), 3.0 * kPi / 2.0);
  major.evaluate(kPi / 4.0, &v, &d);
  EXPECT_NEAR(v, 0.0, 1e-15);
  // A unit chord at distance 1/2 from the centre: radius sqrt(1/2), quarter sector minus triangle.
  const double r2 = 0.5;
  ZRV2_crescent_moon_area_function crescent(kPi / 4.0 * r2 - 0.25);
  crescent.evaluate(0.5, &v, &d);
  EXPECT_NEAR(v, 0.0, 1e-15);
  ZRV2_gibbous_moon_area_function gibbous(3.0 * kPi / 4.0 * r2 + 0.25);
  gibbous.evaluate(0.5, &v, &d);
  EXPECT_NEAR(v, 0.0, 1e-15);
}

class ArcFitTest : public LoopHubTest {
 protected:
  // An open loop of one arc edge from s to e on `arc`.
  ZRV2_hxb_loop_hub_g_node* arc_loop(bool area, ZRV2_g_node* arc, char sense = 1) {
    s = point(0.0, 0.0);
    e = point(2.0, 0.0);
    return make_loop(area, false, 1, {{s, arc, e, sense}});
  }
  static void expect_circle(ZRV2_g_node* g, double cx, double cy, double r) {
    ZRV2_vector_2d c;
    g->geometry_object()->circle_center(c, 1);
    EXPECT_NEAR(c.x, cx, 1e-9);
    EXPECT_NEAR(c.y, cy, 1e-9);
    EXPECT_NEAR(g->geometry_object()->circle_radius(1), r, 1e-9);
  }
  // Segment area of the edge's arc about its chord midpoint, by the edge's sense.
  double segment(ZRV2_hxb_loop_hub_g_node* hub) {
    ZRV2_vector_2d saved = hub->reference_point;
    hub->reference_point = ZRV2_vector_2d(1.0, 0.0);
    const double a = hub->edge_value(hub->edge_at(1, 0));
    hub->reference_point = saved;
    return a;
  }
  ZRV2_g_node* s = nullptr;
  ZRV2_g_node* e = nullptr;
};

TEST_F(ArcFitTest, HalfDiscAndSemicircleNeedNoSolve) {
  ZRV2_g_node* const arc = circle(1.0, 3.0, 5.0);
  ZRV2_hxb_loop_hub_g_node* const hub = arc_loop(true, arc);
  ZRV2_geometry* const g = arc->geometry_object();
  EXPECT_TRUE(hub->set_arc_area(kPi / 2.0, 1.0, {0.0, 0.0}, {2.0, 0.0}, g, hub->edge_at(1, 0)));
  expect_circle(arc, 1.0, 0.0, 1.0);
  EXPECT_TRUE(hub->set_arc_length(kPi, {0.0, 0.0}, {2.0, 0.0}, g, hub->edge_at(1, 0)));
  expect_circle(arc, 1.0, 0.0, 1.0);
}

TEST_F(ArcFitTest, AreasOnBothSidesOfTheHalfDisc) {
  for (double wanted : {0.3, 1.0, kPi / 2.0 + 0.5, 5.0}) {
    ZRV2_g_node* const arc = circle(1.0, -1.0, std::sqrt(2.0));
    ZRV2_hxb_loop_hub_g_node* const hub = arc_loop(true, arc);
    ASSERT_TRUE(hub->set_arc_area(wanted, 1.0, {0.0, 0.0}, {2.0, 0.0}, arc->geometry_object(), hub->edge_at(1, 0)))
        << wanted;
    EXPECT_NEAR(segment(hub), wanted, 1e-8) << wanted;
    // The circle still passes through both chord points.
    ZRV2_vector_2d c;
    arc->geometry_object()->circle_center(c, 1);
    const double r = arc->geometry_object()->circle_radius(1);
    EXPECT_NEAR(std::hypot(c.x, c.y), r, 1e-9);
    EXPECT_NEAR(std::hypot(c.x - 2.0, c.y), r, 1e-9);
    hub->erase();
    loop->erase();
  }
}

TEST_F(ArcFitTest, LengthsOnBothSidesOfTheSemicircle) {
  for (double wanted : {2.2, 3.0, kPi + 0.5, 9.0}) {
    ZRV2_g_node* const arc = circle(1.0, -1.0, std::sqrt(2.0));
    ZRV2_hxb_loop_hub_g_node* const hub = arc_loop(false, arc);
    ASSERT_TRUE(hub->set_arc_length(wanted, {0.0, 0.0}, {2.0, 0.0}, arc->geometry_object(), hub->edge_at(1, 0)))
        << wanted;
    EXPECT_NEAR(hub->edge_value(hub->edge_at(1, 0)), wanted, 1e-7) << wanted;
    hub->erase();
    loop->erase();
  }
}

TEST_F(ArcFitTest, RefusedFitsLeaveTheCircle) {
  ZRV2_g_node* const arc = circle(1.0, -1.0, std::sqrt(2.0));
  ZRV2_hxb_loop_hub_g_node* const hub = arc_loop(false, arc);
  ZRV2_geometry* const g = arc->geometry_object();
  ZRV2_hxb_loop_edge* const edge = hub->edge_at(1, 0);
  EXPECT_FALSE(hub->set_arc_length(2.0, {0.0, 0.0}, {2.0, 0.0}, g, edge));  // the chord itself
  EXPECT_FALSE(hub->set_arc_length(1.0, {0.0, 0.0}, {2.0, 0.0}, g, edge));  // shorter than the chord
  EXPECT_FALSE(hub->set_arc_area(0.0, 1.0, {0.0, 0.0}, {2.0, 0.0}, g, edge));
  EXPECT_FALSE(hub->set_arc_area(std::nan(""), 1.0, {0.0, 0.0}, {2.0, 0.0}, g, edge));
  EXPECT_FALSE(hub->set_arc_area(1.0, 1.0, {0.0, 0.0}, {2.0, 0.0}, nullptr, edge));
  expect_circle(arc, 1.0, -1.0, std::sqrt(2.0));
}

TEST_F(ArcFitTest, DegenerateChordGivesAWholeCircle) {
  ZRV2_g_node* const arc = circle(0.0, 3.0, 1.0);
  ZRV2_hxb_loop_hub_g_node* const hub = arc_loop(true, arc);
  ASSERT_TRUE(hub->set_arc_area(4.0 * kPi, 1.0, {0.0, 0.0}, {0.0, 0.0}, arc->geometry_object(), hub->edge_at(1, 0)));
  expect_circle(arc, 0.0, 2.0, 2.0);  // through the point, on the side of the old centre
  ASSERT_TRUE(hub->set_arc_length(2.0 * kPi, {0.0, 0.0}, {0.0, 0.0}, arc->geometry_object(), hub->edge_at(1, 0)));
  expect_circle(arc, 0.0, 1.0, 1.0);
}

TEST_F(ArcFitTest, AnAreaOfTheOtherSignFlipsTheEdge) {
  ZRV2_g_node* const arc = circle(1.0, -1.0, std::sqrt(2.0));
  ZRV2_hxb_loop_hub_g_node* const hub = arc_loop(true, arc);
  ZRV2_hxb_loop_edge* const edge = hub->edge_at(1, 0);
  ASSERT_TRUE(hub->set_arc_area(-1.0, 0.5, {0.0, 0.0}, {2.0, 0.0}, arc->geometry_object(), edge));
  EXPECT_EQ(edge->sense(), 0);
  EXPECT_EQ(hub->edge_at(2, 0)->sense(), 0);
  EXPECT_EQ(loop->loop_edges[0]->sense(), 0);
  EXPECT_NEAR(segment(hub), -1.0, 1e-8);
  ZRV2_hxb_loop_edge stranger;
  EXPECT_FALSE(hub->flip_edge_sense(&stranger));
}

}  // namespace
}  // namespace loop_test

namespace loop_test {
namespace {

TEST_F(ArcFitTest, EllipseFitPassesThroughTheChordWithTheWantedValue) {
  ZRV2_hxb_loop_hub_g_node* const hub = arc_loop(true, circle(0.0, 0.0, 1.0));
  const ZRV2_vector_2d s(-2.0, 0.0), e(2.0, 0.0);
  struct Case {
    bool area;
    double value;      // area over the chord length, or arc length
    double t, r1, r2;  // start: centre offset across the chord and the two radii
  } cases[] = {{true, kPi / 4.0, 0.05, 2.2, 0.9}, {true, 1.0, 0.05, 2.2, 0.9}, {false, 5.0, 0.01, 2.0, 1.1}};
  for (const Case& c : cases) {
    ZRV2_vector_2d centre(0.0, c.t), axis(1.0, 0.0);
    double r1 = c.r1, r2 = c.r2;
    ASSERT_TRUE(hub->fit_ellipse_arc(c.value, 4.0, s, e, c.area, &centre, &axis, &r1, &r2)) << c.value;
    // Major axis along `axis` when r1 is the larger radius, else across it.
    const double ux = r1 > r2 ? axis.x : -axis.y, uy = r1 > r2 ? axis.y : axis.x;
    const double A = std::max(r1, r2), B = std::min(r1, r2);
    auto parameter = [&](const ZRV2_vector_2d& p) {
      const double dx = p.x - centre.x, dy = p.y - centre.y;
      const double t = std::atan2((ux * dy - uy * dx) / B, (ux * dx + uy * dy) / A);
      return t < 0.0 ? t + 2.0 * kPi : t;
    };
    for (const ZRV2_vector_2d& p : {s, e}) {
      const double dx = p.x - centre.x, dy = p.y - centre.y;
      const double along = (ux * dx + uy * dy) / A, across = (ux * dy - uy * dx) / B;
      EXPECT_NEAR(along * along + across * across, 1.0, 1e-7) << c.value;
    }
    const double ta = parameter(s);
    double tb = parameter(e);
    if (tb < ta) tb += 2.0 * kPi;
    double value = 0.0;
    if (c.area) {
      // About the chord midpoint (the origin): (1/2) (cross(q, x(b) - x(a)) + A B (b - a)).
      value = 0.5 * (centre.x * (e.y - s.y) - centre.y * (e.x - s.x) + A * B * (tb - ta)) / 4.0;
    } else {
      const int n = 20000;
      for (int i = 0; i < n; ++i) {
        const double t = ta + (tb - ta) * (i + 0.5) / n;
        value += std::hypot(A * std::sin(t), B * std::cos(t)) * (tb - ta) / n;
      }
    }
    EXPECT_NEAR(value, c.value, 1e-6) << c.value;
  }
}

}  // namespace
}  // namespace loop_test

namespace loop_test {
namespace {

// The elliptical arc on its chord: an area met through both chord points; a chord of one point gives
// the whole ellipse of the same axis ratio with that area (radii 4 and 2 for 8 pi from radii 2 and 1,
// its centre a major radius along the axis from the point); a segment thinner than the resolution
// allows is refused and leaves the ellipse.
TEST_F(ArcFitTest, EllipticalArcByAreaOnAChordOrAPoint) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  ZRV2_g_node* const oval = add(zrv_test::add_ellipse(app, 1.0, -0.3, 1.0, 0.0, 1.5, 0.8), kGKindEllipse);
  ZRV2_geometry* const g = oval->geometry_object();
  ZRV2_hxb_loop_hub_g_node* const hub = arc_loop(true, oval);
  ZRV2_hxb_loop_edge* const edge = hub->edge_at(1, 0);
  auto on_ellipse = [g](const ZRV2_vector_2d& p) {
    ZRV2_vector_2d c, d;
    g->ellipse_center(c, 1);
    g->ellipse_direction(d, 1);
    const double n = std::hypot(d.x, d.y);
    const double along = ((p.x - c.x) * d.x + (p.y - c.y) * d.y) / n / g->ellipse_major_radius(1);
    const double across = ((p.y - c.y) * d.x - (p.x - c.x) * d.y) / n / g->ellipse_minor_radius(1);
    return along * along + across * across;
  };
  ASSERT_TRUE(hub->set_ellipse_arc_area(1.0, 0.5, {0.0, 0.0}, {2.0, 0.0}, g, edge));
  EXPECT_NEAR(on_ellipse({0.0, 0.0}), 1.0, 1e-7);
  EXPECT_NEAR(on_ellipse({2.0, 0.0}), 1.0, 1e-7);
  EXPECT_NEAR(segment(hub), 1.0, 1e-6);

  EXPECT_FALSE(hub->set_ellipse_arc_area(1e-12, 0.5, {0.0, 0.0}, {2.0, 0.0}, g, edge));
  EXPECT_NEAR(on_ellipse({0.0, 0.0}), 1.0, 1e-7);

  ZRV2_g_node* const round = add(zrv_test::add_ellipse(app, 5.0, 5.0, 1.0, 0.0, 2.0, 1.0), kGKindEllipse);
  ZRV2_geometry* const h = round->geometry_object();
  ASSERT_TRUE(hub->set_ellipse_arc_area(8.0 * kPi, 1.0, {0.0, 0.0}, {0.0, 0.0}, h, edge));
  ZRV2_vector_2d c;
  h->ellipse_center(c, 1);
  EXPECT_NEAR(h->ellipse_major_radius(1), 4.0, 1e-9);
  EXPECT_NEAR(h->ellipse_minor_radius(1), 2.0, 1e-9);
  EXPECT_NEAR(c.x, 4.0, 1e-9);
  EXPECT_NEAR(c.y, 0.0, 1e-9);
  zrv_test::ellipse_minor_radii().clear();
}

}  // namespace
}  // namespace loop_test
