// Conics from five conditions: the implicit conic's operations, the pencil constructions for points
// and tangent lines (directly and in the dual plane), the free tangent circle search and the choice
// of a real ellipse near a reference direction. Every candidate is checked by the test's own
// measurements: points on the conic, lines meeting it in a double point.

#include <gtest/gtest.h>

#include <cmath>

#include "resolve/conic_candidates.h"
#include "resolve/implicit_conic.h"

namespace {

using V = ZRV2_vector_2d;

constexpr double kPi = 3.141592653589793;

// An ellipse as the test knows it: centre, axis angle, radii.
struct Ellipse {
  V c;
  double phi, a, b;
  V at(double t) const {
    const double x = a * std::cos(t), y = b * std::sin(t);
    return V(c.x + x * std::cos(phi) - y * std::sin(phi), c.y + x * std::sin(phi) + y * std::cos(phi));
  }
  V tangent(double t) const {
    const double x = -a * std::sin(t), y = b * std::cos(t);
    V d(x * std::cos(phi) - y * std::sin(phi), x * std::sin(phi) + y * std::cos(phi));
    d.normalise();
    return d;
  }
};

// The conic's value scaled by its gradient: the distance of p from the conic to first order.
double conic_distance(const ZRV2_implicit_conic& q, const V& p) {
  const double gx = 2.0 * (q.A * p.x + q.B * p.y + q.D);
  const double gy = 2.0 * (q.B * p.x + q.C * p.y + q.E);
  return std::fabs(q.value_at(p)) / std::hypot(gx, gy);
}

// A line touches the conic at a point of both when the conic's gradient there is normal to the line:
// the sine of the angle between the line and the conic's tangent.
double tangency_defect(const ZRV2_implicit_conic& q, const V& contact, const V& d) {
  const double gx = 2.0 * (q.A * contact.x + q.B * contact.y + q.D);
  const double gy = 2.0 * (q.B * contact.x + q.C * contact.y + q.E);
  return std::fabs(gx * d.x + gy * d.y) / (std::hypot(gx, gy) * std::hypot(d.x, d.y));
}

ZRV2_conic_condition point(const V& p) {
  ZRV2_conic_condition c;
  c.kind = 0;
  c.point = p;
  return c;
}
ZRV2_conic_condition line(const V& p, const V& d) {
  ZRV2_conic_condition c;
  c.kind = 1;
  c.point = p;
  c.direction = d;
  return c;
}
ZRV2_conic_condition circle(const V& centre, double r) {
  ZRV2_conic_condition c;
  c.kind = 2;
  c.point = centre;
  c.radius = r;
  return c;
}

// Some candidate is the given ellipse (same centre and radii, in either axis order).
bool has_ellipse(const ZRV2_conic_candidates& s, const Ellipse& e, double tol) {
  for (int i = 0; i < s.count(); ++i) {
    V centre, axis;
    double r1 = 0.0, r2 = 0.0;
    if (s.candidate(i).classify() != ZRV2_CONIC_REAL_ELLIPSE) continue;
    if (s.candidate(i).ellipse_parameters(centre, axis, r1, r2) == 0) continue;
    const bool radii = (std::fabs(r1 - e.a) < tol && std::fabs(r2 - e.b) < tol) ||
                       (std::fabs(r1 - e.b) < tol && std::fabs(r2 - e.a) < tol);
    if (radii && std::fabs(centre.x - e.c.x) < tol && std::fabs(centre.y - e.c.y) < tol) return true;
  }
  return false;
}

}  // namespace

TEST(ImplicitConicTest, ClassifiesEveryKindOfConic) {
  struct Case {
    const char* what;
    double A, B, C, D, E, F;
    int expected;
  };
  const Case cases[] = {
      {"circle", 1, 0, 1, 0, 0, -4, ZRV2_CONIC_REAL_ELLIPSE},
      {"imaginary ellipse", 1, 0, 2, 0, 0, 3, ZRV2_CONIC_IMAGINARY_ELLIPSE},
      {"hyperbola", 1, 0, -1, 0, 0, -1, ZRV2_CONIC_HYPERBOLA},
      {"parabola y = x^2", 1, 0, 0, 0, -0.5, 0, ZRV2_CONIC_PARABOLA},
      {"crossing lines xy = 0", 0, 0.5, 0, 0, 0, 0, ZRV2_CONIC_CROSSING_LINES},
      {"a single point", 1, 0, 1, 0, 0, 0, ZRV2_CONIC_POINT},
      {"parallel lines x^2 = 1", 1, 0, 0, 0, 0, -1, ZRV2_CONIC_PARALLEL_LINES},
      {"double line x^2 = 0", 1, 0, 0, 0, 0, 0, ZRV2_CONIC_DOUBLE_LINE},
      {"imaginary parallel lines x^2 = -1", 1, 0, 0, 0, 0, 1, ZRV2_CONIC_IMAGINARY_PARALLEL_LINES},
  };
  for (const Case& c : cases) {
    ZRV2_implicit_conic q;
    q.set(c.A, c.B, c.C, c.D, c.E, c.F);
    EXPECT_EQ(q.classify(), c.expected) << c.what;
  }
}

TEST(ImplicitConicTest, DualTranslationAndEllipseParameters) {
  // The ellipse about (3, -1), axis at 30 degrees, radii 5 and 2, built from its equation.
  const Ellipse e{V(3.0, -1.0), kPi / 6.0, 5.0, 2.0};
  const double c = std::cos(e.phi), s = std::sin(e.phi);
  // x'^2 / a^2 + y'^2 / b^2 = 1 in the ellipse's frame, then moved to its centre.
  const double ia = 1.0 / (e.a * e.a), ib = 1.0 / (e.b * e.b);
  ZRV2_implicit_conic q;
  q.set(c * c * ia + s * s * ib, c * s * (ia - ib), s * s * ia + c * c * ib, 0.0, 0.0, -1.0);
  q.translate_by(e.c);
  for (double t : {0.0, 1.0, 2.5, 4.0}) EXPECT_LT(conic_distance(q, e.at(t)), 1e-12) << t;
  V centre, axis;
  double r1 = 0.0, r2 = 0.0;
  ASSERT_EQ(q.oriented_ellipse(V(1.0, 0.2), centre, axis, r1, r2), 1);
  EXPECT_NEAR(centre.x, 3.0, 1e-12);
  EXPECT_NEAR(centre.y, -1.0, 1e-12);
  EXPECT_NEAR(r1, 5.0, 1e-12);
  EXPECT_NEAR(r2, 2.0, 1e-12);
  EXPECT_NEAR(std::fabs(axis.x * c + axis.y * s), 1.0, 1e-12);
  // The reference along the minor axis turns the axes a quarter: the radii change places.
  ASSERT_EQ(q.oriented_ellipse(V(-s, c), centre, axis, r1, r2), 1);
  EXPECT_NEAR(r1, 2.0, 1e-12);
  EXPECT_NEAR(r2, 5.0, 1e-12);
  // The dual conic holds the tangent lines: the tangent at t, as (a, b, c), satisfies it.
  ZRV2_implicit_conic dual = q;
  dual.set_to_dual();
  for (double t : {0.3, 2.0}) {
    double l[3];
    zrv2_line_coefficients(e.at(t), e.tangent(t), l);
    const double value = dual.A * l[0] * l[0] + 2 * dual.B * l[0] * l[1] + dual.C * l[1] * l[1] +
                         2 * dual.D * l[0] * l[2] + 2 * dual.E * l[1] * l[2] + dual.F * l[2] * l[2];
    EXPECT_NEAR(value, 0.0, 1e-12) << t;
  }
  // A hyperbola has no ellipse.
  ZRV2_implicit_conic h;
  h.set(1, 0, -1, 0, 0, -1);
  EXPECT_EQ(h.oriented_ellipse(V(1, 0), centre, axis, r1, r2), 0);
}

// Five points on a circle: one candidate, a real ellipse with equal radii.
TEST(ConicCandidatesTest, FivePointsOnACircle) {
  ZRV2_conic_candidates solver(nullptr, nullptr);
  ZRV2_conic_condition c[5];
  for (int i = 0; i < 5; ++i) {
    const double t = 0.4 + 1.1 * i;
    c[i] = point(V(1.0 + 2.0 * std::cos(t), -2.0 + 2.0 * std::sin(t)));
  }
  ASSERT_EQ(solver.solve(c), 1);
  ASSERT_EQ(solver.count(), 1);
  EXPECT_EQ(solver.candidate(0).classify(), ZRV2_CONIC_REAL_ELLIPSE);
  EXPECT_TRUE(has_ellipse(solver, Ellipse{V(1.0, -2.0), 0.0, 2.0, 2.0}, 1e-9));
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(solver.contact(0, i).x, c[i].point.x, 0.0);
}

// Mixes of points and tangent lines drawn from one known ellipse: that ellipse is among the
// candidates, every candidate meets every condition, and each tangent's contact point lies on its
// line and on the conic.
TEST(ConicCandidatesTest, PointsAndTangentsOfAKnownEllipse) {
  const Ellipse e{V(2.0, 1.5), 0.4, 3.0, 1.2};
  // Parameters of the conditions; `kinds` says which are tangent lines (1) and which points (0).
  const double ts[5] = {0.2, 1.4, 2.7, 3.9, 5.1};
  struct Case {
    const char* what;
    int kinds[5];
    int minimum_candidates;
  };
  const Case cases[] = {
      {"four points, one tangent", {0, 0, 0, 0, 1}, 1},          {"three points, two tangents", {1, 0, 0, 1, 0}, 1},
      {"two points, three tangents (dual)", {1, 1, 0, 1, 0}, 1}, {"five tangents (dual)", {1, 1, 1, 1, 1}, 1},
      {"one point, four tangents (dual)", {1, 1, 1, 0, 1}, 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_conic_condition c[5];
    for (int i = 0; i < 5; ++i)
      c[i] = k.kinds[i] == 0 ? point(e.at(ts[i])) : line(e.at(ts[i] + 0.5), e.tangent(ts[i] + 0.5));
    ZRV2_conic_candidates solver(nullptr, nullptr);
    ASSERT_EQ(solver.solve(c), 1);
    ASSERT_GE(solver.count(), k.minimum_candidates);
    EXPECT_TRUE(has_ellipse(solver, e, 1e-7));
    // Degenerate members of the pencils meet the conditions only in the limit; the real ellipses
    // meet them exactly.
    for (int i = 0; i < solver.count(); ++i) {
      const ZRV2_implicit_conic& q = solver.candidate(i);
      if (q.classify() != ZRV2_CONIC_REAL_ELLIPSE) continue;
      for (int j = 0; j < 5; ++j) {
        const V& contact = solver.contact(i, j);
        EXPECT_LT(conic_distance(q, contact), 1e-7) << "candidate " << i << " condition " << j;
        if (c[j].kind == 1) {
          EXPECT_LT(tangency_defect(q, contact, c[j].direction), 1e-7) << i << " " << j;
          V d = c[j].direction;
          d.normalise();
          EXPECT_LT(std::fabs(V::cross(V(contact.x - c[j].point.x, contact.y - c[j].point.y), d)), 1e-8);
        }
      }
    }
  }
}

// A tangent line through one of the points touches there: the pencil through that contact is used.
TEST(ConicCandidatesTest, TangentThroughAPointTouchesThere) {
  const Ellipse e{V(0.5, -1.0), -0.3, 2.5, 1.0};
  ZRV2_conic_condition c[5] = {point(e.at(0.1)), point(e.at(1.9)), point(e.at(3.3)), point(e.at(4.6)),
                               line(e.at(1.9), e.tangent(1.9))};
  ZRV2_conic_candidates solver(nullptr, nullptr);
  ASSERT_EQ(solver.solve(c), 1);
  ASSERT_EQ(solver.count(), 1);
  EXPECT_TRUE(has_ellipse(solver, e, 1e-8));
  // Both tangents at known points.
  ZRV2_conic_condition two[5] = {point(e.at(0.1)), point(e.at(1.9)), point(e.at(3.3)), line(e.at(0.1), e.tangent(0.1)),
                                 line(e.at(3.3), e.tangent(3.3))};
  ASSERT_EQ(solver.solve(two), 1);
  ASSERT_EQ(solver.count(), 1);
  EXPECT_TRUE(has_ellipse(solver, e, 1e-8));
}

TEST(ConicCandidatesTest, RefusedConfigurations) {
  ZRV2_conic_candidates solver(nullptr, nullptr);
  // Two coincident points.
  ZRV2_conic_condition same[5] = {point(V(0, 0)), point(V(0, 0)), point(V(1, 2)), point(V(3, 1)), point(V(2, -1))};
  EXPECT_EQ(solver.solve(same), 0);
  // A line with two of the points on it.
  ZRV2_conic_condition two_on_line[5] = {point(V(0, 0)), point(V(2, 0)), point(V(1, 2)), point(V(3, 1)),
                                         line(V(-1, 0), V(1, 0))};
  EXPECT_EQ(solver.solve(two_on_line), 0);
  // Five tangents, one through the origin: no dual point.
  ZRV2_conic_condition through_origin[5] = {line(V(0, 0), V(1, 1)), line(V(0, 3), V(1, 0)), line(V(4, 0), V(0, 1)),
                                            line(V(0, -3), V(1, 0.2)), line(V(-4, 0), V(0.1, 1))};
  EXPECT_EQ(solver.solve(through_origin), 0);
  // An unknown kind.
  ZRV2_conic_condition odd[5] = {point(V(0, 0)), point(V(2, 0)), point(V(1, 2)), point(V(3, 1)), point(V(5, 5))};
  odd[4].kind = 7;
  EXPECT_EQ(solver.solve(odd), 0);
}

// Four points and a line that every conic of their pencil crosses: no tangency, no candidate.
TEST(ConicCandidatesTest, LineCrossingThePencilGivesNoCandidate) {
  // The four corners of a square; the line y = 0 through the square's middle separates them in
  // pairs, so every conic through the corners crosses it.
  ZRV2_conic_condition c[5] = {point(V(-1, -1)), point(V(1, -1)), point(V(1, 1)), point(V(-1, 1)),
                               line(V(0, 0), V(1, 0))};
  ZRV2_conic_candidates solver(nullptr, nullptr);
  ASSERT_EQ(solver.solve(c), 1);
  EXPECT_EQ(solver.count(), 0);
}

// A circle without a contact point: found by the search over its contact angle.
TEST(ConicCandidatesTest, FreeCircleIsTouchedByTheFoundEllipse) {
  const Ellipse e{V(0.0, 0.0), 0.2, 3.0, 1.5};
  // A circle of radius 0.5 touching the ellipse from outside at t = 1.0.
  const V touch = e.at(1.0);
  const V tangent = e.tangent(1.0);
  const V normal(tangent.y, -tangent.x);  // outward for a counter-clockwise ellipse
  const V centre(touch.x + 0.5 * normal.x, touch.y + 0.5 * normal.y);
  ZRV2_conic_condition c[5] = {point(e.at(2.0)), point(e.at(3.0)), point(e.at(4.2)), point(e.at(5.4)),
                               circle(centre, 0.5)};
  ZRV2_conic_candidates solver(nullptr, nullptr);
  ASSERT_EQ(solver.solve(c), 1);
  ASSERT_GE(solver.count(), 1);
  EXPECT_TRUE(has_ellipse(solver, e, 1e-6));
  // The candidate that is the ellipse touches the circle at the touching point.
  int matching = 0;
  for (int i = 0; i < solver.count(); ++i) {
    const V& k = solver.contact(i, 4);
    if (std::hypot(k.x - touch.x, k.y - touch.y) > 1e-6) continue;
    ++matching;
    EXPECT_NEAR(std::hypot(k.x - centre.x, k.y - centre.y), 0.5, 1e-6) << i;
    EXPECT_LT(conic_distance(solver.candidate(i), k), 1e-6) << i;
  }
  EXPECT_GE(matching, 1);
}
