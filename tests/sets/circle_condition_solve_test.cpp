// Circles meeting three distance conditions, solved exactly: the polynomial roots underneath, every
// solution of the tangency problems, and the record fits that pick one of them. Expected circles are
// worked by hand; each solution is also measured against the conditions here.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "resolve/config_fixture.h"
#include "resolve/resolve_record.h"
#include "sets/circle_condition_solve.h"
#include "sets/circle_three_fit.h"

namespace {

using config_test::ConfigFixture;
using V = ZRV2_vector_2d;
using C = zrv2_circle_condition;

// Coefficients run from the constant term up, so {24, -50, 35, -10, 1} is x^4 - 10x^3 + 35x^2 -
// 50x + 24. A double root is listed once and reported through `touching`: (x-1)^2 (x+2) gives two
// roots, -2 and 1, with the flag set.
TEST(RealPolynomialRoots, AllRealRootsAscending) {
  struct Case {
    std::vector<double> c;  // c0 .. cn
    std::vector<double> roots;
    bool touching;
  };
  const Case cases[] = {
      {{24, -50, 35, -10, 1}, {1, 2, 3, 4}, false},  // (x-1)(x-2)(x-3)(x-4)
      {{2, -3, 0, 1}, {-2, 1}, true},                // (x-1)^2 (x+2)
      {{1, 0, 0, 0, 1}, {}, false},                  // x^4 + 1
      {{-6, 1, 1, 0, 0}, {-3, 2}, false},            // vanishing leading terms: x^2 + x - 6
      {{0.25, -1, 1}, {0.5}, true},                  // (x - 1/2)^2
      {{1, -1000.001, 1}, {0.001, 1000}, false},     // (x - 0.001)(x - 1000): no cancellation
      {{1, NAN, 1}, {}, false},
  };
  for (const Case& k : cases) {
    // Four slots are enough because no row goes above degree 4.
    double roots[4];
    bool touching = false;
    // The degree passed is the vector's length less one, even when the top coefficients are zero.
    // The x^2 + x - 6 row goes in as degree 4, so the solver has to drop to the real degree
    // itself.
    const int n = zrv2_real_polynomial_roots(k.c.data(), static_cast<int>(k.c.size()) - 1, roots, touching);
    // A wrong count must stop the test here, since the loop below indexes the expected roots by n.
    ASSERT_EQ(static_cast<int>(k.roots.size()), n);
    // The tolerance is absolute up to size 1 and relative beyond it: the root 0.001 may be off by
    // 1e-7, the root 1000 by 1e-4.
    for (int i = 0; i < n; ++i) EXPECT_NEAR(k.roots[i], roots[i], 1e-7 * std::fmax(1.0, std::fabs(k.roots[i])));
    EXPECT_EQ(k.touching, touching);
  }
}

// How far a circle misses a condition, measured directly.
double miss(const C& c, const zrv2_circle_solution& s) {
  const double dx = s.centre.x - c.p.x, dy = s.centre.y - c.p.y;
  switch (c.shape) {
    case C::kCurveToPoint:
      // With sense 1 the distance must be radius + e, the circle staying outside. With sense -1
      // and a negative e it becomes |e| - radius, the circle held inside: for e = -5, centre (2,
      // 0) and radius 3 the miss is 2 + (3 - 5) = 0.
      return std::hypot(dx, dy) - c.sense * (s.radius + c.e);
    case C::kCurveToLine:
      // The distance is signed along n, which must have unit length. A circle touching the line
      // from the side n points away from therefore counts as a miss.
      return c.n.x * dx + c.n.y * dy - s.radius - c.e;
    case C::kCentreToPoint:
      // The radius plays no part when the centre itself is held, here or in the line form below.
      return std::hypot(dx, dy) - c.e;
    default:
      return c.n.x * dx + c.n.y * dy - c.e;
  }
}

// One shape serves points and circles: for a circle, p is its centre and e its radius, while for a
// plain point e is the gap to leave, or 0 to pass through it.
C curve_point(V p, double e, double sense = 1.0) {
  C c;
  c.shape = C::kCurveToPoint;
  c.p = p;
  c.e = e;
  c.sense = sense;
  return c;
}
C curve_line(V q, V n, double e) {
  C c;
  c.shape = C::kCurveToLine;
  c.p = q;
  c.n = n;
  c.e = e;
  return c;
}
C centre_point(V p, double e) {
  C c;
  c.shape = C::kCentreToPoint;
  c.p = p;
  c.e = e;
  return c;
}
// A held centre needs the same point, normal and offset as a tangent line, so only the shape
// differs.
C centre_line(V q, V n, double e) {
  C c = curve_line(q, n, e);
  c.shape = C::kCentreToLine;
  return c;
}

TEST(CircleConditions, EverySolutionMeetsTheConditionsAndTheKnownOnesAreFound) {
  struct Case {
    const char* what;
    C cond[3];
    // Entry j here pairs with entry j of `radii`, so the two lists must have the same length.
    std::vector<V> centres;  // expected among the solutions (with radius)
    std::vector<double> radii;
    // With -1 the solver may return further circles; they are still measured against the
    // conditions, but their number is not checked.
    int count;  // -1: not counted by hand
  };
  // For the row with point (0, 4), line y = 0 and centre 3 from the origin: tangency makes y the
  // radius, so x^2 = 8y - 16, and x^2 + y^2 = 9 then gives y^2 + 8y - 25 = 0, whose positive root
  // is sqrt(41) - 4.
  const double s41 = std::sqrt(41.0) - 4.0;
  const Case cases[] = {
      {"three circles, outside each other (radii 2, 4, 1.5; answer (1,1) r 1)",
       {curve_point(V(4, 1), 2), curve_point(V(1, 6), 4), curve_point(V(-1.5, 1), 1.5)},
       {V(1, 1)},
       {1.0},
       -1},
      {"held inside a circle of radius 5, through two points",
       {curve_point(V(0, 0), -5, -1), curve_point(V(2, 3), 0), curve_point(V(3.8, -2.4), 0)},
       {V(2, 0)},
       {3.0},
       -1},
      {"two points at different distances and a line (hyperbolic locus)",
       {curve_point(V(0, 7), 1), curve_point(V(3, 3), 0), curve_line(V(0, 0), V(0, 1), 0)},
       {V(0, 3)},
       {3.0},
       -1},
      {"a point and two parallel lines",
       {curve_point(V(1, 2), 0), curve_line(V(0, 0), V(1, 0), 0), curve_line(V(3, 0), V(-1, 0), 0)},
       {V(1.5, 2 + std::sqrt(2.0)), V(1.5, 2 - std::sqrt(2.0))},
       {1.5, 1.5},
       2},
      {"two points at different distances, the centre on a circle (quartic)",
       {curve_point(V(3, 7), 1), curve_point(V(5, 4), 0), centre_point(V(0, 0), 5)},
       {V(3, 4)},
       {2.0},
       -1},
      {"a point and a line, the centre on a line",
       {curve_point(V(0, 2), 0), curve_line(V(0, 0), V(0, 1), 0), centre_line(V(1, 0), V(1, 0), 0)},
       {V(1, 1.25)},
       {1.25},
       1},
      {"two lines, the centre at a distance from a point",
       {curve_line(V(0, 0), V(0, 1), 0), curve_line(V(0, 0), V(1, 0), 0), centre_point(V(7, 1), 5)},
       {V(4 - std::sqrt(3.5), 4 - std::sqrt(3.5)), V(4 + std::sqrt(3.5), 4 + std::sqrt(3.5))},
       {4 - std::sqrt(3.5), 4 + std::sqrt(3.5)},
       2},
      {"a point and a line, the centre at a distance from a point (quartic)",
       {curve_point(V(0, 4), 0), curve_line(V(0, 0), V(0, 1), 0), centre_point(V(0, 0), 3)},
       {V(std::sqrt(9 - s41 * s41), s41), V(-std::sqrt(9 - s41 * s41), s41)},
       {s41, s41},
       2},
      {"three centre links have no circle",
       {centre_point(V(0, 0), 1), centre_point(V(2, 0), 1), centre_point(V(1, 5), 3)},
       {},
       {},
       0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    zrv2_circle_solution found[4];
    bool touching = false;
    const int n = zrv2_solve_circle_conditions(k.cond, 1e-9, found, touching);
    if (k.count >= 0) {
      EXPECT_EQ(k.count, n);
    }
    for (int i = 0; i < n; ++i) {
      EXPECT_GT(found[i].radius, 0.0);
      // This covers each returned circle, listed or not, so a spurious root of the underlying
      // polynomial would show up here.
      for (const C& c : k.cond) EXPECT_NEAR(0.0, miss(c, found[i]), 1e-8);
    }
    // The expected circles are searched for among the results, so the test does not depend on the
    // order in which the solver returns them.
    for (size_t j = 0; j < k.centres.size(); ++j) {
      bool seen = false;
      for (int i = 0; i < n; ++i)
        seen = seen || (std::hypot(found[i].centre.x - k.centres[j].x, found[i].centre.y - k.centres[j].y) < 1e-7 &&
                        std::fabs(found[i].radius - k.radii[j]) < 1e-7);
      EXPECT_TRUE(seen) << "missing circle " << j;
    }
  }
}

TEST(CircleConditions, BadInputGivesNoCircle) {
  const C bad[3] = {curve_point(V(NAN, 0), 0), curve_point(V(1, 0), 0), curve_point(V(0, 1), 0)};
  zrv2_circle_solution found[4];
  bool touching = false;
  EXPECT_EQ(0, zrv2_solve_circle_conditions(bad, 1e-9, found, touching));
  // Two lines on the same side with different offsets: no centre meets both.
  const C apart[3] = {curve_line(V(0, 0), V(0, 1), 0), curve_line(V(0, 0), V(0, 1), 1), curve_point(V(0, 3), 0)};
  // The first line asks for y = r and the second for y = r + 1, which no radius satisfies.
  EXPECT_EQ(0, zrv2_solve_circle_conditions(apart, 1e-9, found, touching));
}

class CircleExactFitTest : public ConfigFixture {
 protected:
  // The fit only fills in a transform and the circle stays at its start, so the result is the
  // current centre plus the translation. The radius is read likewise, as the start radius plus
  // `rc1`.
  static V moved_centre(ZRV2_geometry& g, const ZRV2_transform_2d& t) {
    V c;
    g.circle_center(c, 1);
    return V(c.x + t.tx, c.y + t.ty);
  }
};

TEST_F(CircleExactFitTest, CircleTangentToThreeCirclesKeepsEachTangency) {
  // Answer: centre (1, 1), radius 1, touching three circles from outside.
  auto c1 = circle(4, 1, 2);
  auto c2 = circle(1, 6, 4);
  auto c3 = circle(-1.5, 1, 1.5);
  // The start lies clear of all three circles, for instance 2.8 from (4, 1) where touching needs
  // 2.5, and so asks for outside tangency. The answer's centre distances are 3 = 1 + 2, 5 = 1 + 4
  // and 2.5 = 1 + 1.5.
  auto c = circle(1.2, 0.9, 0.5);
  ZRV2_resolve_record r1(c.get(), c1.get(), nullptr), r2(c.get(), c2.get(), nullptr), r3(c.get(), c3.get(), nullptr);
  ZRV2_transform_2d t;
  ASSERT_EQ(2, zrv2_circle_fit_ppp(r1, r2, r3, t));
  const V centre = moved_centre(*c, t);
  const double radius = 0.5 + t.rc1;
  EXPECT_NEAR(1.0, centre.x, 1e-9);
  EXPECT_NEAR(1.0, centre.y, 1e-9);
  EXPECT_NEAR(1.0, radius, 1e-9);
  // A circle inside a big one and through two points: internal tangency, as it starts.
  auto big = circle(0, 0, 5);
  auto p1 = point(2, 3);
  auto p2 = point(3.8, -2.4);
  // The start reaches about 1.51 + 2.5 = 4.01 from the origin, inside the radius 5, which selects
  // the internal tangency.
  auto inner = circle(1.5, 0.2, 2.5);
  ZRV2_resolve_record s1(inner.get(), big.get(), nullptr), s2(inner.get(), p1.get(), nullptr),
      s3(inner.get(), p2.get(), nullptr);
  ZRV2_transform_2d ti;
  ASSERT_EQ(2, zrv2_circle_fit_ppp(s1, s2, s3, ti));
  const V ci = moved_centre(*inner, ti);
  // Touching from inside means centre distance plus radius equals 5. No centre is named, so any
  // circle meeting the three conditions passes.
  EXPECT_NEAR(5.0, std::hypot(ci.x, ci.y) + 2.5 + ti.rc1, 1e-9);
  EXPECT_NEAR(2.5 + ti.rc1, std::hypot(ci.x - 2, ci.y - 3), 1e-9);
  EXPECT_NEAR(2.5 + ti.rc1, std::hypot(ci.x - 3.8, ci.y + 2.4), 1e-9);
}

TEST_F(CircleExactFitTest, PointsAtDifferentDistancesAreFitted) {
  // Points (0, 7) at 1 outside and (3, 3) on the circle, tangent to y = 0: centre (0, 3), radius 3.
  auto pa = point(0, 7);
  auto pb = point(3, 3);
  auto ground = line(0, 0, 1, 0);
  auto c = circle(0.3, 2.5, 2);
  ZRV2_resolve_record r1(c.get(), pa.get(), nullptr), r2(c.get(), pb.get(), nullptr),
      r3(c.get(), ground.get(), nullptr);
  // Only this record gets a gap: the centre (0, 3) is 4 from (0, 7), which is the radius 3 plus 1.
  r1.value = 1.0;
  ZRV2_transform_2d t;
  ASSERT_EQ(2, zrv2_circle_fit_ppl(r1, r2, r3, t));
  V centre = moved_centre(*c, t);
  EXPECT_NEAR(0.0, centre.x, 1e-9);
  EXPECT_NEAR(3.0, centre.y, 1e-9);
  EXPECT_NEAR(3.0, 2 + t.rc1, 1e-9);
  // (3, 7) at 1 outside, (5, 4) on the circle, the centre held 5 from the origin: centre (3, 4),
  // radius 2 (a quartic in the centre's angle).
  auto q1 = point(3, 7);
  auto q2 = point(5, 4);
  auto origin = point(0, 0);
  auto d = circle(2.8, 3.8, 1.5);
  ZRV2_resolve_record s1(d.get(), q1.get(), nullptr), s2(d.get(), q2.get(), nullptr),
      s3(d.get(), origin.get(), nullptr);
  s1.value = 1.0;
  // On the centre's record the value is the distance of the centre itself, without the radius:
  // hypot(3, 4) = 5.
  s3.value = 5.0;
  ZRV2_transform_2d u;
  ASSERT_EQ(2, zrv2_circle_fit_pp_centre(s1, s2, s3, u));
  centre = moved_centre(*d, u);
  EXPECT_NEAR(3.0, centre.x, 1e-9);
  EXPECT_NEAR(4.0, centre.y, 1e-9);
  EXPECT_NEAR(2.0, 1.5 + u.rc1, 1e-9);
}

TEST_F(CircleExactFitTest, LinesAmongTheCurveLinksWithTheCentreHeld) {
  auto ground = line(0, 0, 1, 0);
  auto wall = line(0, 0, 0, 1);
  const double s41 = std::sqrt(41.0) - 4.0;
  struct Case {
    const char* what;
    ZRV2_geometry* first;
    ZRV2_geometry* second;
    // `first` and `second` constrain the circle's curve, while `held` constrains its centre, at
    // `held_value`.
    ZRV2_geometry* held;
    double held_value;
    // Where several circles fit, the start decides which is expected. The two-line row has centres
    // at 4 - sqrt(3.5) and 4 + sqrt(3.5) on the diagonal, and (2, 2.5) is near the first; the last
    // two rows differ only in the sign of the start's x.
    V start;
    V centre;
    double radius;
  };
  // The cases keep raw pointers taken from these handles, so the handles must stay in scope until
  // the loop ends.
  auto top = point(0, 2);
  auto high = point(0, 4);
  auto origin = point(0, 0);
  auto anchor = point(7, 1);
  auto upright = line(1, 0, 0, 1);
  const Case cases[] = {
      {"point, line, centre on a line", top.get(), ground.get(), upright.get(), 0.0, V(0.8, 1), V(1, 1.25), 1.25},
      {"two lines, centre from a point", ground.get(), wall.get(), anchor.get(), 5.0, V(2, 2.5),
       V(4 - std::sqrt(3.5), 4 - std::sqrt(3.5)), 4 - std::sqrt(3.5)},
      {"point, line, centre from a point", high.get(), ground.get(), origin.get(), 3.0, V(1.5, 2),
       V(std::sqrt(9 - s41 * s41), s41), s41},
      {"the same from the other side", high.get(), ground.get(), origin.get(), 3.0, V(-1.5, 2),
       V(-std::sqrt(9 - s41 * s41), s41), s41},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case needs its own circle, as the start position is part of the input.
    auto c = circle(k.start.x, k.start.y, 0.5);
    ZRV2_resolve_record r1(c.get(), k.first, nullptr), r2(c.get(), k.second, nullptr), r3(c.get(), k.held, nullptr);
    r3.value = k.held_value;
    ZRV2_transform_2d t;
    ASSERT_EQ(2, zrv2_circle_fit_curves_centre(r1, r2, r3, t));
    const V centre = moved_centre(*c, t);
    EXPECT_NEAR(k.centre.x, centre.x, 1e-9);
    EXPECT_NEAR(k.centre.y, centre.y, 1e-9);
    EXPECT_NEAR(k.radius, 0.5 + t.rc1, 1e-9);
  }
  // A line before a point is refused (points come first), as is the pp form given a line.
  auto c = circle(0.8, 1, 0.5);
  // These are the partners and the start of the first case, which does fit, so only the swapped
  // order can cause the refusal.
  ZRV2_resolve_record r1(c.get(), ground.get(), nullptr), r2(c.get(), top.get(), nullptr),
      r3(c.get(), upright.get(), nullptr);
  ZRV2_transform_2d t;
  EXPECT_EQ(0, zrv2_circle_fit_curves_centre(r1, r2, r3, t));
  // The point now comes first, but the second partner is still a line, and this form takes two
  // points.
  EXPECT_EQ(0, zrv2_circle_fit_pp_centre(r2, r1, r3, t));
}

}  // namespace
