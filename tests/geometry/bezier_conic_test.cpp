// The rational quadratic Bezier record of a conic: evaluation, the implicit equation, and the conic
// data read from the control polygon, checked against conics built in the test.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/values/transform_2d.h"
#include "geometry/curves/bezier_conic.h"
#include "geometry/curves/conic.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

constexpr double kEps = 2.220446049250313e-15;
constexpr double kLinear = 1e-8;
constexpr double kAngular = 1e-10;
constexpr double kPi = 3.141592653589793;

ZRV2_bezier_conic record(V p0, V p1, V p2, double rho) {
  ZRV2_bezier_conic r;
  r.set_tolerances(kEps, kLinear, kAngular);
  const V points[3] = {p0, p1, p2};
  EXPECT_TRUE(r.init(points, 3, rho));
  return r;
}

double distance(const V& a, const V& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// An ellipse of the test: centre (1, 2), radii 3 and 2, major axis at 0.4 rad.
struct Ellipse {
  V c{1.0, 2.0};
  double a = 3.0, b = 2.0, angle = 0.4;
  V u() const { return V(std::cos(angle), std::sin(angle)); }
  V at(double t) const {
    const V d = u();
    return V(c.x + a * std::cos(t) * d.x - b * std::sin(t) * d.y, c.y + a * std::cos(t) * d.y + b * std::sin(t) * d.x);
  }
  V tangent(double t) const {
    const V d = u();
    return V(-a * std::sin(t) * d.x - b * std::cos(t) * d.y, -a * std::sin(t) * d.y + b * std::cos(t) * d.x);
  }
  double implicit(const V& p) const {
    const V d = u();
    const double x = (p.x - c.x) * d.x + (p.y - c.y) * d.y;
    const double y = -(p.x - c.x) * d.y + (p.y - c.y) * d.x;
    return x * x / (a * a) + y * y / (b * b) - 1.0;
  }
  // The Bezier arc from t0 to t2: P1 where the end tangents meet, rho from the point at the middle
  // parameter, which is the arc's shoulder point.
  ZRV2_bezier_conic arc(double t0, double t2) const {
    const V p0 = at(t0), p2 = at(t2), d0 = tangent(t0), d2 = tangent(t2);
    const double k = ((p2.x - p0.x) * d2.y - (p2.y - p0.y) * d2.x) / (d0.x * d2.y - d0.y * d2.x);
    const V p1(p0.x + k * d0.x, p0.y + k * d0.y);
    const V q(0.5 * (p0.x + p2.x), 0.5 * (p0.y + p2.y));
    const double rho = distance(at(0.5 * (t0 + t2)), q) / distance(p1, q);
    return record(p0, p1, p2, rho);
  }
};

// Worked values: the parabolic arc over (0, 0), (1, 2), (2, 0) has its vertex (1, 1) at 0.5 and its
// focus a quarter below; the arc over (-1, 0), (0, 1), (1, 0) with rho = sqrt 2 - 1 is an arc of the
// circle about (0, -1) through the ends, with its axis along (0, -1).
TEST(BezierConicTest, WorkedParabolaAndCircle) {
  const ZRV2_bezier_conic parabola = record(V(0.0, 0.0), V(1.0, 2.0), V(2.0, 0.0), 0.5);
  V p;
  ASSERT_TRUE(parabola.evaluate(0.5, &p, nullptr, nullptr, nullptr));
  EXPECT_NEAR(p.x, 1.0, 1e-14);
  EXPECT_NEAR(p.y, 1.0, 1e-14);
  EXPECT_EQ(parabola.shape_code(), 6);
  V d;
  ASSERT_TRUE(parabola.axis_direction(d));
  EXPECT_NEAR(d.x, 0.0, 1e-14);
  EXPECT_NEAR(d.y, -1.0, 1e-14);
  V vertex, focus;
  double e = 0.0;
  ASSERT_TRUE(parabola.vertex_focus(d, vertex, focus, e));
  EXPECT_DOUBLE_EQ(e, 1.0);
  EXPECT_NEAR(distance(vertex, V(1.0, 1.0)), 0.0, 1e-12);
  EXPECT_NEAR(distance(focus, V(1.0, 0.75)), 0.0, 1e-12);

  const ZRV2_bezier_conic circle = record(V(-1.0, 0.0), V(0.0, 1.0), V(1.0, 0.0), std::sqrt(2.0) - 1.0);
  for (double t : {0.0, 0.1, 0.37, 0.5, 0.8, 1.0}) {
    ASSERT_TRUE(circle.evaluate(t, &p, nullptr, nullptr, nullptr));
    EXPECT_NEAR(distance(p, V(0.0, -1.0)), std::sqrt(2.0), 1e-13) << t;
  }
  ASSERT_TRUE(circle.axis_direction(d));
  EXPECT_NEAR(d.x, 0.0, 1e-14);
  EXPECT_NEAR(d.y, -1.0, 1e-14);
  ASSERT_TRUE(circle.vertex_focus(d, vertex, focus, e));
  EXPECT_NEAR(e, 0.0, 1e-6);
  EXPECT_NEAR(distance(vertex, V(0.0, std::sqrt(2.0) - 1.0)), 0.0, 1e-9);
}

// The derivatives are those of the curve: compared with central differences of the next lower order.
TEST(BezierConicTest, DerivativesMatchDifferences) {
  for (double rho : {0.2, 0.5, 0.8}) {
    SCOPED_TRACE("rho " + std::to_string(rho));
    const ZRV2_bezier_conic r = record(V(0.0, 0.0), V(1.5, 2.5), V(3.0, -0.5), rho);
    const double h = 1e-5;
    for (double t : {0.1, 0.45, 0.9}) {
      V d[4], lo[4], hi[4];
      ASSERT_TRUE(r.evaluate(t, &d[0], &d[1], &d[2], &d[3]));
      r.evaluate(t - h, &lo[0], &lo[1], &lo[2], &lo[3]);
      r.evaluate(t + h, &hi[0], &hi[1], &hi[2], &hi[3]);
      for (int k = 1; k < 4; ++k) {
        const double scale = 1.0 + std::hypot(d[k].x, d[k].y);
        EXPECT_NEAR(d[k].x, (hi[k - 1].x - lo[k - 1].x) / (2.0 * h), 1e-6 * scale) << "order " << k << " at " << t;
        EXPECT_NEAR(d[k].y, (hi[k - 1].y - lo[k - 1].y) / (2.0 * h), 1e-6 * scale) << "order " << k << " at " << t;
      }
    }
  }
}

// Every point of the curve satisfies the implicit equation in the record's normalised frame.
TEST(BezierConicTest, CurvePointsSatisfyTheImplicitEquation) {
  for (double rho : {0.15, 0.5, 0.85}) {
    SCOPED_TRACE("rho " + std::to_string(rho));
    const ZRV2_bezier_conic r = record(V(2.0, 1.0), V(4.0, 5.0), V(7.0, 2.0), rho);
    ZRV2_bezier_conic_evaluator ev(r);
    ev.compute_implicit();
    ASSERT_TRUE(ev.coefficients_ready());
    for (double t : {0.0, 0.2, 0.5, 0.7, 1.0}) {
      V p;
      r.evaluate(t, &p, nullptr, nullptr, nullptr);
      const double x = (p.x - ev.origin().x) / ev.scale(), y = (p.y - ev.origin().y) / ev.scale();
      const double value = ev.coefficient(0) * x * x + 2.0 * ev.coefficient(1) * x * y + ev.coefficient(2) * y * y +
                           2.0 * ev.coefficient(3) * x + 2.0 * ev.coefficient(4) * y + ev.coefficient(5);
      EXPECT_NEAR(value, 0.0, 1e-13) << t;
    }
  }
}

// Arcs cut from a known ellipse: the axis runs along the major axis, the near vertex and focus are the
// ellipse's own (on one side), the eccentricity is sqrt(1 - b^2/a^2). A general arc goes through the
// implicit equation, an arc symmetric about the minor axis through the equal-legs rule.
TEST(BezierConicTest, EllipticArcsGiveTheEllipsesAxisVertexAndFocus) {
  const Ellipse el;
  const double focal = std::sqrt(el.a * el.a - el.b * el.b);
  const V u = el.u();
  const V vertices[2] = {V(el.c.x + el.a * u.x, el.c.y + el.a * u.y), V(el.c.x - el.a * u.x, el.c.y - el.a * u.y)};
  const V foci[2] = {V(el.c.x + focal * u.x, el.c.y + focal * u.y), V(el.c.x - focal * u.x, el.c.y - focal * u.y)};
  const double arcs[][2] = {{0.3, 1.5}, {kPi / 2.0 - 0.6, kPi / 2.0 + 0.6}, {2.0, 3.4}};
  for (const auto& span : arcs) {
    SCOPED_TRACE("arc " + std::to_string(span[0]) + " to " + std::to_string(span[1]));
    const ZRV2_bezier_conic r = el.arc(span[0], span[1]);
    ASSERT_EQ(r.classify(), 5);
    for (double t : {0.25, 0.5, 0.75}) {
      V p;
      r.evaluate(t, &p, nullptr, nullptr, nullptr);
      EXPECT_NEAR(el.implicit(p), 0.0, 1e-12);
    }
    V d;
    ASSERT_TRUE(r.axis_direction(d));
    EXPECT_NEAR(std::fabs(d.x * u.y - d.y * u.x), 0.0, 1e-9);
    V vertex, focus;
    double e = 0.0;
    ASSERT_TRUE(r.vertex_focus(d, vertex, focus, e));
    EXPECT_NEAR(e, focal / el.a, 1e-9);
    const int side = distance(vertex, vertices[0]) < distance(vertex, vertices[1]) ? 0 : 1;
    EXPECT_NEAR(distance(vertex, vertices[side]), 0.0, 1e-8);
    EXPECT_NEAR(distance(focus, foci[side]), 0.0, 1e-8);
  }
}

// Without ellipse data the elliptic arc's axis is the principal axis or its quarter turn, whichever
// is more nearly parallel to the chord; with the data it is the ellipse's own major axis. An arc round
// the end of the major axis (not symmetric about it, so that the general rule decides) has its chord
// nearly across that axis, so the two answers differ. The data is
// withheld by a relative tolerance just above the smaller eigenvalue along the principal axis (and
// still below rho and 0.5 - rho, so the arc stays elliptic).
TEST(BezierConicTest, EllipticArcWithoutEllipseDataTakesTheAxisNearerTheChord) {
  const Ellipse el;
  const V u = el.u();
  const ZRV2_bezier_conic fine = el.arc(-1.0, 1.6);
  ASSERT_EQ(fine.classify(), 5);
  V with_data;
  ASSERT_TRUE(fine.axis_direction(with_data));
  EXPECT_NEAR(std::fabs(with_data.x * u.y - with_data.y * u.x), 0.0, 1e-9);  // the major axis
  ZRV2_bezier_conic_evaluator evaluator(fine);
  evaluator.compute_implicit();
  V d(1.0, 0.0);
  ASSERT_TRUE(evaluator.principal_axis(kLinear * kLinear, d));
  const double a = evaluator.coefficient(0), b = evaluator.coefficient(1), c = evaluator.coefficient(2);
  const double l1 = a * d.x * d.x + 2.0 * b * d.x * d.y + c * d.y * d.y;
  const double l2 = a * d.y * d.y - 2.0 * b * d.y * d.x + c * d.x * d.x;
  const double smaller = std::min(std::fabs(l1), std::fabs(l2));
  const double room = std::min(fine.rho(), 0.5 - fine.rho());
  ASSERT_LT(smaller, room);
  ZRV2_bezier_conic coarse = fine;
  coarse.set_tolerances(0.5 * (smaller + room), kLinear, kAngular);
  ASSERT_EQ(coarse.classify(), 5);
  V without;
  ASSERT_TRUE(coarse.axis_direction(without));
  // Across the major axis, and more nearly parallel to the chord than its quarter turn.
  EXPECT_NEAR(without.x * u.x + without.y * u.y, 0.0, 1e-9);
  const V p0 = el.at(-1.0), p2 = el.at(1.6);
  const double cx = p2.x - p0.x, cy = p2.y - p0.y;
  EXPECT_LT(std::fabs(without.x * cy - without.y * cx), std::fabs(without.x * cx + without.y * cy));
}

// A hyperbolic arc: eccentricity above 1, the near vertex on the curve's conic and the focus beyond it
// along the axis.
TEST(BezierConicTest, HyperbolicArcVertexLiesOnItsConic) {
  const ZRV2_bezier_conic r = record(V(0.0, 0.0), V(2.0, 3.0), V(5.0, 0.5), 0.75);
  ASSERT_EQ(r.shape_code(), 3);
  V d;
  ASSERT_TRUE(r.axis_direction(d));
  V vertex, focus;
  double e = 0.0;
  ASSERT_TRUE(r.vertex_focus(d, vertex, focus, e));
  EXPECT_GT(e, 1.0);
  ZRV2_bezier_conic_evaluator ev(r);
  ev.compute_implicit();
  const double x = (vertex.x - ev.origin().x) / ev.scale(), y = (vertex.y - ev.origin().y) / ev.scale();
  EXPECT_NEAR(ev.coefficient(0) * x * x + 2.0 * ev.coefficient(1) * x * y + ev.coefficient(2) * y * y +
                  2.0 * ev.coefficient(3) * x + 2.0 * ev.coefficient(4) * y + ev.coefficient(5),
              0.0, 1e-12);
  // The focus lies on the axis through the vertex.
  EXPECT_NEAR((focus.x - vertex.x) * d.y - (focus.y - vertex.y) * d.x, 0.0, 1e-9);
}

// Degenerate shapes: rho at or within eps of 0 or 1 does not evaluate; three coincident points have
// no axis; the shape codes around 0.5 follow eps.
TEST(BezierConicTest, DegenerateRhoAndPolygons) {
  for (double rho : {0.0, 1.0, kEps / 2.0, 1.0 - kEps / 2.0}) {
    const ZRV2_bezier_conic r = record(V(0.0, 0.0), V(1.0, 1.0), V(2.0, 0.0), rho);
    V p(5.0, 5.0), d1(5.0, 5.0);
    EXPECT_FALSE(r.evaluate(0.3, &p, &d1, nullptr, nullptr)) << rho;
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(d1.y, 0.0);
  }
  const ZRV2_bezier_conic point = record(V(1.0, 1.0), V(1.0, 1.0), V(1.0, 1.0), 0.3);
  EXPECT_EQ(point.classify(), 0);
  V d;
  EXPECT_FALSE(point.axis_direction(d));
  EXPECT_EQ(d.x, 1.0);
  EXPECT_EQ(d.y, 0.0);
  EXPECT_EQ(record(V(0.0, 0.0), V(1.0, 1.0), V(0.0, 0.0), 0.3).classify(), 1);
  EXPECT_EQ(record(V(0.0, 0.0), V(1.0, 0.0), V(2.0, 0.0), 0.3).classify(), 2);
  EXPECT_EQ(record(V(0.0, 0.0), V(1.0, 1.0), V(2.0, 0.0), 0.5 + kEps / 2.0).shape_code(), 6);
  EXPECT_EQ(record(V(0.0, 0.0), V(1.0, 1.0), V(2.0, 0.0), 0.5 + 2.0 * kEps).shape_code(), 3);
  ZRV2_bezier_conic refused;
  const V two[2] = {V(0.0, 0.0), V(1.0, 0.0)};
  EXPECT_FALSE(refused.init(two, 2, 0.3));
  EXPECT_EQ(refused.count(), 0);
  EXPECT_FALSE(refused.allocate(4));
}

// Polygons the general analysis does not reach, and the special arcs before it: each takes the axis and
// the near vertex (= focus, eccentricity 1) its classification names. The legs of (-1, 0), (0, 1),
// (1, 0) are equal: below the circle's rho the ellipse lies along the chord, above it across.
TEST(BezierConicTest, SpecialPolygonsTakeTheirOwnAxisAndVertex) {
  const double r2 = std::sqrt(0.5);
  struct Case {
    const char* name;
    V p0, p1, p2;
    double rho;
    int cls;
    V axis;
    bool vertex_found;
    V vertex;  // with e = 1; not checked for the arcs with conic data (cls 5)
  };
  const Case cases[] = {
      {"closed polygon", V(0, 0), V(1, 1), V(0, 0), 0.3, 1, V(-r2, -r2), true, V(0.3, 0.3)},
      {"rho at 1", V(0, 0), V(1, 2), V(2, 0), 1.0, 3, V(0, -1), true, V(1, 2)},
      {"rho at 0, shoulder off the middle", V(0, 0), V(1.5, 2), V(2, 0), 0.0, 4, V(-1, 0), true, V(2, 0)},
      {"rho at 0, shoulder over the middle", V(0, 0), V(1, 2), V(2, 0), 0.0, 4, V(1, 0), true, V(0, 0)},
      {"elliptic, P1 at the chord middle", V(0, 0), V(1, 0), V(2, 0), 0.3, 2, V(1, 0), false, V(1, 0)},
      {"hyperbolic, P1 at the chord middle", V(0, 0), V(1, 0), V(2, 0), 0.7, 2, V(0, -1), false, V(1, 0)},
      {"parabolic, P1 at the chord middle", V(0, 0), V(1, 0), V(2, 0), 0.5, 2, V(0, -1), false, V(1, 0)},
      {"P1 on the chord off the middle", V(0, 0), V(0.5, 0), V(2, 0), 0.3, 2, V(1, 0), false, V(0.5, 0)},
      {"equal legs, flat ellipse", V(-1, 0), V(0, 1), V(1, 0), 0.3, 5, V(1, 0), true, V(0, 0)},
      {"equal legs, tall ellipse", V(-1, 0), V(0, 1), V(1, 0), 0.45, 5, V(0, -1), true, V(0, 0)},
      {"equal legs, hyperbola", V(-1, 0), V(0, 1), V(1, 0), 0.7, 5, V(0, -1), true, V(0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ZRV2_bezier_conic r = record(c.p0, c.p1, c.p2, c.rho);
    EXPECT_EQ(r.classify(), c.cls);
    V d;
    ASSERT_TRUE(r.axis_direction(d));
    EXPECT_NEAR(distance(d, c.axis), 0.0, 1e-12);
    V vertex, focus;
    double e = 0.0;
    EXPECT_EQ(r.vertex_focus(d, vertex, focus, e), c.vertex_found);
    if (c.cls == 5) continue;
    EXPECT_EQ(e, 1.0);
    EXPECT_NEAR(distance(vertex, c.vertex), 0.0, 1e-12);
    EXPECT_NEAR(distance(focus, c.vertex), 0.0, 1e-12);
  }
  // The flat ellipse of the equal legs: centre (0, -0.225) from the closed form, semi-minor 0.525 up
  // to the shoulder point, the near vertex at the end of the major axis on the -x side.
  const ZRV2_bezier_conic flat = record(V(-1, 0), V(0, 1), V(1, 0), 0.3);
  V m;
  ASSERT_TRUE(flat.centre(m));
  EXPECT_NEAR(distance(m, V(0.0, -0.225)), 0.0, 1e-12);
  const double minor = 0.525;
  const double major = 1.0 / std::sqrt(1.0 - 0.225 * 0.225 / (minor * minor));
  V vertex, focus;
  double e = 0.0;
  ASSERT_TRUE(flat.vertex_focus(V(1, 0), vertex, focus, e));
  EXPECT_NEAR(e, std::sqrt(1.0 - minor * minor / (major * major)), 1e-9);
  EXPECT_NEAR(distance(vertex, V(-major, -0.225)), 0.0, 1e-9);
  EXPECT_NEAR(distance(focus, V(-major * e, -0.225)), 0.0, 1e-9);
  // Data read along the minor axis puts the vertex off the curve: the samples fail the focus-directrix
  // check. Along the diagonal the two directional coefficients agree, the eccentricity is 0 and the
  // check passes at once, as for a circle.
  EXPECT_FALSE(flat.vertex_focus(V(0, 1), vertex, focus, e));
  EXPECT_TRUE(flat.vertex_focus(V(r2, r2), vertex, focus, e));
  EXPECT_NEAR(e, 0.0, 1e-12);
  EXPECT_FALSE(record(V(0, 0), V(1, 2), V(2, 0), 0.5).centre(m));  // a parabola has none
}

// Projection: a point near the arc lands on its foot (on the circle's radial line through the point), a
// point beyond an end on that end; from both ends the nearer foot wins.
TEST(BezierConicTest, ProjectionFindsTheFootOrTheEnd) {
  const ZRV2_bezier_conic r = record(V(-1.0, 0.0), V(0.0, 1.0), V(1.0, 0.0), std::sqrt(2.0) - 1.0);
  V foot;
  double t = -1.0;
  zrv2_bezier_conic_project(r, V(0.3, 0.5), 0.5, foot, t);
  const double k = std::sqrt(2.0) / std::hypot(0.3, 1.5);
  EXPECT_NEAR(foot.x, 0.3 * k, 1e-7);
  EXPECT_NEAR(foot.y, -1.0 + 1.5 * k, 1e-7);
  EXPECT_GT(t, 0.5);
  EXPECT_LT(t, 1.0);
  zrv2_bezier_conic_project(r, V(3.0, -2.0), 0.5, foot, t);
  EXPECT_DOUBLE_EQ(t, 1.0);
  EXPECT_NEAR(distance(foot, V(1.0, 0.0)), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(r.project_from_ends(V(-3.0, -2.0)), 0.0);
  EXPECT_DOUBLE_EQ(r.project_from_ends(V(3.0, -2.0)), 1.0);
  // Below the centre both ends are equally near: distinct feet bias the answer to the start.
  EXPECT_DOUBLE_EQ(r.project_from_ends(V(0.0, -5.0)), 0.0);
}

// Copies carry tolerances, rho and points; assignment to itself keeps them; scaling about the origin
// scales the curve.
TEST(BezierConicTest, CopiesAndScalingKeepTheCurve) {
  const ZRV2_bezier_conic r = record(V(1.0, 0.5), V(2.0, 3.0), V(4.0, 1.0), 0.3);
  ZRV2_bezier_conic copy(r);
  ZRV2_bezier_conic assigned;
  assigned = r;
  ZRV2_bezier_conic& self = assigned;
  assigned = self;
  ZRV2_bezier_conic scaled_copy(r);
  scaled_copy.scale_about_origin(2.5);
  for (double t : {0.0, 0.4, 1.0}) {
    V p, q, a, s;
    ASSERT_TRUE(r.evaluate(t, &p, nullptr, nullptr, nullptr));
    ASSERT_TRUE(copy.evaluate(t, &q, nullptr, nullptr, nullptr));
    ASSERT_TRUE(assigned.evaluate(t, &a, nullptr, nullptr, nullptr));
    ASSERT_TRUE(scaled_copy.evaluate(t, &s, nullptr, nullptr, nullptr));
    EXPECT_EQ(distance(p, q), 0.0) << t;
    EXPECT_EQ(distance(p, a), 0.0) << t;
    EXPECT_NEAR(distance(s, V(2.5 * p.x, 2.5 * p.y)), 0.0, 1e-13) << t;
  }
  EXPECT_EQ(assigned.rho_flag(), 1);
  EXPECT_EQ(assigned.count(), 3);
  EXPECT_EQ(assigned.linear_resolution(), kLinear);
}

// Moving the record by a similarity moves its curve: each point of the moved arc is the moved point,
// and the arc is not left where it was.
TEST(BezierConicTest, MoveByCarriesTheCurveWithTheSimilarity) {
  const ZRV2_bezier_conic r = record(V(1.0, 0.5), V(2.0, 3.0), V(4.0, 1.0), 0.7);
  ZRV2_bezier_conic moved(r);
  const double angle = 0.6;
  const ZRV2_transform_2d motion(0.0, 0.0, std::cos(angle), std::sin(angle), V(-3.0, 2.0));
  moved.move_by(motion);
  for (double t : {0.0, 0.3, 0.5, 1.0}) {
    V p, q;
    ASSERT_TRUE(r.evaluate(t, &p, nullptr, nullptr, nullptr));
    ASSERT_TRUE(moved.evaluate(t, &q, nullptr, nullptr, nullptr));
    V expected = p;
    motion.apply_to_point(expected, kEps);
    EXPECT_NEAR(distance(q, expected), 0.0, 1e-12) << t;
    EXPECT_GT(distance(q, p), 1.0) << t;
  }
  EXPECT_EQ(moved.rho(), 0.7);
}

// A parabolic arc whose legs meet at a right angle: the two reflected axis rays are antiparallel and
// run along the chord, which is then the focal chord; with the polygon symmetric the focus is its
// midpoint, the directrix the line through P1 parallel to the chord.
TEST(BezierConicTest, ParabolaWithPerpendicularLegsTakesItsFocusOnTheChord) {
  const V p0(0.0, 0.0), p1(1.0, 1.0), p2(2.0, 0.0);
  const ZRV2_bezier_conic r = record(p0, p1, p2, 0.5);
  ASSERT_EQ(r.classify(), 5);
  V d;
  ASSERT_TRUE(r.axis_direction(d));
  EXPECT_NEAR(distance(d, V(0.0, -1.0)), 0.0, 1e-12);
  V vertex, focus;
  double e = 0.0;
  ASSERT_TRUE(r.vertex_focus(d, vertex, focus, e));
  // The test's focus: every point of the arc is as far from it as from the line y = 1.
  const V f(1.0, 0.0);
  for (double t : {0.0, 0.2, 0.5, 0.9}) {
    V x;
    ASSERT_TRUE(r.evaluate(t, &x, nullptr, nullptr, nullptr));
    EXPECT_NEAR(distance(x, f), 1.0 - x.y, 1e-12) << t;
  }
  EXPECT_NEAR(distance(focus, f), 0.0, 1e-12);
  EXPECT_NEAR(distance(vertex, V(1.0, 0.5)), 0.0, 1e-12);
  EXPECT_EQ(e, 1.0);
  // An axis direction whose reflections are parallel to each other but not to the chord has no focus.
  const V slanted(std::sqrt(0.5), -std::sqrt(0.5));
  EXPECT_FALSE(r.vertex_focus(slanted, vertex, focus, e));
}

// Perpendicular legs of unequal length: the chord is still a focal chord, and the focus is the foot
// of P1 on it, not the chord's midpoint. The test's own check: every point of the arc is as far from
// the focus as from the directrix, the line through P1 across the axis (the axis runs along the arc's
// constant second derivative, P0 - 2 P1 + P2).
TEST(BezierConicTest, ParabolaWithUnequalPerpendicularLegsTakesTheFootOfItsCornerAsFocus) {
  const V p0(0.0, 0.0), p1(2.0, 2.0), p2(3.0, 1.0);
  const ZRV2_bezier_conic r = record(p0, p1, p2, 0.5);
  ASSERT_EQ(r.classify(), 5);
  V d;
  ASSERT_TRUE(r.axis_direction(d));
  V vertex, focus;
  double e = 0.0;
  ASSERT_TRUE(r.vertex_focus(d, vertex, focus, e));
  const V f(2.4, 0.8);  // the foot of P1 on the chord from P0 to P2
  EXPECT_NEAR(distance(focus, f), 0.0, 1e-9);
  const double nx = p0.x - 2.0 * p1.x + p2.x, ny = p0.y - 2.0 * p1.y + p2.y, nl = std::hypot(nx, ny);
  for (double t : {0.0, 0.3, 0.5, 0.8, 1.0}) {
    V x;
    ASSERT_TRUE(r.evaluate(t, &x, nullptr, nullptr, nullptr));
    const double to_directrix = std::fabs((x.x - p1.x) * nx + (x.y - p1.y) * ny) / nl;
    EXPECT_NEAR(distance(x, f), to_directrix, 1e-9) << t;
  }
  EXPECT_EQ(e, 1.0);
}

// A hyperbolic arc asked for its data along an asymptote (the direction of the curve's point at a root
// of its weight polynomial, computed here) has no hyperbola data: the shoulder point stands for vertex
// and focus with eccentricity 1.
TEST(BezierConicTest, HyperbolaWithoutDataFallsBackToTheShoulderPoint) {
  const V p0(0.0, 0.0), p1(1.0, 1.0), p2(2.0, 0.0);
  const double rho = 0.75;
  const ZRV2_bezier_conic r = record(p0, p1, p2, rho);
  ASSERT_EQ(r.classify(), 5);
  // W(x) = (1 - x)^2 + k x (1 - x) + x^2 with k = 2 rho / (1 - rho); at its root the numerator
  // (1 - x)^2 P0 + k x (1 - x) P1 + x^2 P2 points along an asymptote.
  const double k = 2.0 * rho / (1.0 - rho);
  const double a = 2.0 - k, b = k - 2.0, c = 1.0;
  const double x = (-b + std::sqrt(b * b - 4.0 * a * c)) / (2.0 * a);
  const double y = 1.0 - x;
  ASSERT_NEAR(y * y + k * x * y + x * x, 0.0, 1e-12);
  V n(y * y * p0.x + k * x * y * p1.x + x * x * p2.x, y * y * p0.y + k * x * y * p1.y + x * x * p2.y);
  const double len = std::hypot(n.x, n.y);
  n = V(n.x / len, n.y / len);
  V vertex, focus;
  double e = 0.0;
  ASSERT_TRUE(r.vertex_focus(n, vertex, focus, e));
  const V shoulder(rho * p1.x + (1.0 - rho) * 1.0, rho * p1.y);
  EXPECT_NEAR(distance(vertex, shoulder), 0.0, 1e-12);
  EXPECT_NEAR(distance(focus, shoulder), 0.0, 1e-12);
  EXPECT_EQ(e, 1.0);
  // Along the axis the data is found and the vertex is the arc's middle point, not the shoulder point.
  ASSERT_TRUE(r.vertex_focus(V(0.0, -1.0), vertex, focus, e));
  V middle;
  ASSERT_TRUE(r.evaluate(0.5, &middle, nullptr, nullptr, nullptr));
  EXPECT_NEAR(distance(vertex, middle), 0.0, 1e-9);
  EXPECT_GT(e, 1.0);
}

}  // namespace

namespace {

class ConicDerivedDataTest : public geometry_test::GeometryFixture {};

// The conic geometry rebuilds its derived data from its control polygon: axis, near vertex, near focus
// and eccentricity with their mask bits; a polygon without an axis clears the mask and keeps the
// values it had.
TEST_F(ConicDerivedDataTest, RebuildFillsTheDerivedDataAndItsMask) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  conic.set_control_point_count(3);
  conic.set_conic_control_point(0, V(0.0, 0.0));
  conic.set_conic_control_point(1, V(1.0, 2.0));
  conic.set_conic_control_point(2, V(2.0, 0.0));
  conic.set_conic_rho(0.5);
  conic.rebuild_conic();
  EXPECT_EQ(conic.valid_data_mask(),
            ZRV_CONIC_AXIS_DIRECTION | ZRV_CONIC_ECCENTRICITY | ZRV_CONIC_NEAR_VERTEX | ZRV_CONIC_NEAR_FOCUS);
  V p;
  conic.curve_direction(p, 0);
  EXPECT_NEAR(p.x, 0.0, 1e-12);
  EXPECT_NEAR(p.y, -1.0, 1e-12);
  conic.conic_point_1(p);
  EXPECT_NEAR(distance(p, V(1.0, 1.0)), 0.0, 1e-9);
  conic.conic_point_2(p);
  EXPECT_NEAR(distance(p, V(1.0, 0.75)), 0.0, 1e-9);
  EXPECT_DOUBLE_EQ(conic.conic_value_1(), 1.0);

  for (int i = 0; i < 3; ++i) conic.set_conic_control_point(i, V(4.0, 4.0));
  conic.rebuild_conic();
  EXPECT_EQ(conic.valid_data_mask(), 0);
  conic.conic_point_1(p);
  EXPECT_NEAR(distance(p, V(1.0, 1.0)), 0.0, 1e-9);
}

}  // namespace

namespace {

// A copy of a conic is the same curve with the same limits; the copy's own move is added when the
// placed curve is asked for (points moved, derivatives turned).
TEST_F(ConicDerivedDataTest, CopyOfAConicEvaluatesItsCurveUnderItsOwnMove) {
  ZRV2_conic conic(nullptr, &state, ctx(), 1);
  conic.set_control_point_count(3);
  conic.set_conic_control_point(0, V(0.0, 0.0));
  conic.set_conic_control_point(1, V(1.0, 2.0));
  conic.set_conic_control_point(2, V(2.0, 0.0));
  conic.set_conic_rho(0.4);
  ZRV2_copy_geometry copy(conic);
  double hi = -1.0, lo = -1.0;
  copy.limits(hi, lo);
  EXPECT_EQ(hi, 1.0);
  EXPECT_EQ(lo, 0.0);
  EXPECT_EQ(copy.discontinuity_count(), 0);
  for (double t : {0.0, 0.35, 1.0}) {
    V a, b, da, db;
    copy.evaluate(t, &a, &da, nullptr, 0, 2);
    conic.evaluate(t, &b, &db, nullptr, 0, 2);
    EXPECT_NEAR(distance(a, b), 0.0, 1e-14) << t;
    EXPECT_NEAR(distance(da, db), 0.0, 1e-14) << t;
  }
  // A quarter turn (c = 0, s = 1) then 5 along x, as a placed copy sees it.
  state.phase = 1;
  copy.set_current_transform(ZRV2_transform_2d(0.0, 0.0, 0.0, 1.0, V(5.0, 0.0)), 0);
  V moved, turned, b, db;
  copy.evaluate(0.35, &moved, &turned, nullptr, 1, 2);
  conic.evaluate(0.35, &b, &db, nullptr, 0, 2);
  V expected = b, expected_d = db;
  ZRV2_transform_2d(0.0, 0.0, 0.0, 1.0, V(5.0, 0.0)).apply_to_point(expected, 1e-15);
  EXPECT_NEAR(distance(moved, expected), 0.0, 1e-12);
  EXPECT_NEAR(std::hypot(turned.x, turned.y), std::hypot(expected_d.x, expected_d.y), 1e-12);
  EXPECT_NEAR(turned.x * expected_d.x + turned.y * expected_d.y, 0.0, 1e-12);  // turned a quarter
  state.phase = 0;
}

}  // namespace
