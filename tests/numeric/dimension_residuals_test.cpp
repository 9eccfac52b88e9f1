// Dimension residuals and their first derivatives: worked values, and derivative entries checked
// against central difference quotients of the residual on small hand-made configurations.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "geometry/analysis/alignment_codes.h"
#include "geometry/curves/ellipse.h"
#include "geometry/curves/ellipse_radius_derivatives.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/geometry_fixture.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_residuals.h"
#include "numeric/fixed_ellipse.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

// A geometry described by its kind and data: POINT (x, y), CIRCLE (x, y, r), LINE (x, y, angle of
// the direction). Freedoms as the kernels count them: point-like x, y (and a circle's radius); a
// line's offset along its anticlockwise normal and its anticlockwise rotation about the context's
// reference point in units of the rotation scale.
struct Shape {
  int kind;
  std::vector<double> data;
};

class DimensionResidualTest : public GeometryFixture {
 protected:
  DimensionResidualTest() {
    ctx()->linear_resolution = 1e-8;
    ctx()->angular_resolution = 1e-10;
    state.angle_scale = 1.0;
  }

  std::unique_ptr<ZRV2_geometry> make(const Shape& s) {
    switch (s.kind) {
      case POINT:
        return std::make_unique<ZRV2_point>(V(s.data[0], s.data[1]), &state, ctx());
      case CIRCLE:
        return std::make_unique<ZRV2_circle>(V(s.data[0], s.data[1]), s.data[2], &state, ctx());
      default:
        return std::make_unique<ZRV2_line>(V(s.data[0], s.data[1]), V(std::cos(s.data[2]), std::sin(s.data[2])), &state,
                                           ctx());
    }
  }

  // The shape moved by h along freedom j.
  static Shape moved(Shape s, int j, double h, const V& R, double rs) {
    if (s.kind != LINE) {
      s.data[static_cast<std::size_t>(j)] += h;
      return s;
    }
    const double a = s.data[2];
    if (j == 0) {
      s.data[0] += -std::sin(a) * h;
      s.data[1] += std::cos(a) * h;
      return s;
    }
    const double th = h / rs;
    const double x = s.data[0] - R.x, y = s.data[1] - R.y;
    s.data[0] = R.x + std::cos(th) * x - std::sin(th) * y;
    s.data[1] = R.y + std::sin(th) * x + std::cos(th) * y;
    s.data[2] = a + th;
    return s;
  }

  double residual(const Shape& a, const Shape& b, ZRV2_dimension_data& data, int i) {
    auto ga = make(a);
    auto gb = make(b);
    return zrv2_dimension_residual(ga.get(), gb.get(), &data, i);
  }

  // Checks the kernel's entries of both geometries against difference quotients of the residual.
  void expect_matches_differences(const Shape& a, const Shape& b, int kind, int half_space, int sense, int i, int share,
                                  int freedoms_a, int freedoms_b) {
    ZRV2_dimension_data data(nullptr, nullptr, kind, ctx(), nullptr, nullptr);
    data.set_alignment_attribute(half_space, 1, 0);
    auto ga = make(a);
    auto gb = make(b);
    ZRV2_derivative_context ca(ga.get(), 1e-8, 1e-10), cb(gb.get(), 1e-8, 1e-10);
    ca.centre = V(0.5, -1.0);
    cb.centre = a.kind == LINE && b.kind == LINE ? ca.centre : V(-2.0, 0.25);
    ca.length_scale = 2.0;
    cb.length_scale = 3.0;
    ca.dimension_derivatives(cb, &data, sense, i, share);
    const double h = 1e-6;
    for (int j = 0; j < freedoms_a; ++j) {
      const double q = (residual(moved(a, j, h, ca.centre, ca.length_scale), b, data, i) -
                        residual(moved(a, j, -h, ca.centre, ca.length_scale), b, data, i)) /
                       (2 * h);
      EXPECT_NEAR(ca.derivatives[j], q, 1e-6) << "first geometry, freedom " << j;
    }
    for (int j = 0; j < freedoms_b; ++j) {
      const double q = (residual(a, moved(b, j, h, cb.centre, cb.length_scale), data, i) -
                        residual(a, moved(b, j, -h, cb.centre, cb.length_scale), data, i)) /
                       (2 * h);
      EXPECT_NEAR(cb.derivatives[j], q, 1e-6) << "second geometry, freedom " << j;
    }
  }
};

TEST_F(DimensionResidualTest, WorkedResiduals) {
  struct Case {
    Shape a, b;
    int kind, half_space, equation;
    double value;
  } cases[] = {
      {{POINT, {3, 4}}, {POINT, {0, 0}}, DISTANCE, 0, 0, 5.0},
      // the point lies left of the line: measured along the clockwise normal (0, -1)
      {{POINT, {2, 5}}, {LINE, {0, 0, 0}}, DISTANCE, 0, 0, -5.0},
      {{POINT, {2, 5}}, {LINE, {0, 0, 0}}, DISTANCE, ZRV_HALF_SPACE_RIGHT, 0, 5.0},
      {{LINE, {0, 0, 0}}, {POINT, {2, 5}}, DISTANCE, 0, 0, -5.0},
      // two circles coincide by three coordinate differences
      {{CIRCLE, {1, 2, 3}}, {CIRCLE, {4, 6, 1}}, COINCIDENT, 0, 0, -3.0},
      {{CIRCLE, {1, 2, 3}}, {CIRCLE, {4, 6, 1}}, COINCIDENT, 0, 1, -4.0},
      {{CIRCLE, {1, 2, 3}}, {CIRCLE, {4, 6, 1}}, COINCIDENT, 0, 2, 2.0},
      {{CIRCLE, {1, 2, 3}}, {CIRCLE, {4, 6, 1}}, COINCIDENT, 0, 3, 0.0},
      // a point on a circle measures the centre distance (the target carries the radius)
      {{POINT, {1, 2}}, {CIRCLE, {4, 6, 1}}, COINCIDENT, 0, 0, 5.0},
      {{POINT, {1, 2}}, {POINT, {4, 6}}, COINCIDENT, 0, 1, -4.0},
      {{CIRCLE, {1, 2, 3}}, {CIRCLE, {4, 6, 1}}, EQUAL_RADIUS, 0, 0, 2.0},
      {{CIRCLE, {1, 2, 3}}, {CIRCLE, {4, 6, 1}}, CONCENTRIC, 0, 1, -4.0},
      // two lines: a distance along the first line's clockwise normal, else the angle in [0, 2 pi)
      {{LINE, {0, 0, 0}}, {LINE, {0, 3, 0}}, DISTANCE, 0, 0, -3.0},
      {{LINE, {0, 0, 0}}, {LINE, {0, 3, kPi / 2}}, ANGLE, 0, 0, kPi / 2},
      {{LINE, {0, 0, kPi / 2}}, {LINE, {0, 3, 0}}, PERPENDICULAR, 0, 0, 1.5 * kPi},
      {{LINE, {0, 0, 0.3}}, {LINE, {1, 3, 0.3}}, PARALLEL, 0, 0, 0.0},
  };
  for (const Case& c : cases) {
    ZRV2_dimension_data data(nullptr, nullptr, c.kind, ctx(), nullptr, nullptr);
    data.set_alignment_attribute(c.half_space, 1, 0);
    EXPECT_NEAR(residual(c.a, c.b, data, c.equation), c.value, 1e-12)
        << "kinds " << c.a.kind << "/" << c.b.kind << " constraint " << c.kind << " equation " << c.equation;
  }
}

TEST_F(DimensionResidualTest, NullArgumentsMeasureNothing) {
  ZRV2_point p(V(1, 1), &state, ctx());
  ZRV2_dimension_data data(nullptr, nullptr, DISTANCE, ctx(), nullptr, nullptr);
  EXPECT_EQ(zrv2_dimension_residual(nullptr, &p, &data, 0), 0.0);
  EXPECT_EQ(zrv2_dimension_residual(&p, &p, nullptr, 0), 0.0);
  ZRV2_derivative_context ca(&p, 1e-8, 1e-10), cb(nullptr, 1e-8, 1e-10);
  ca.derivatives[0] = 7.0;
  ca.dimension_derivatives(cb, &data, 0, 0, 1);
  EXPECT_EQ(ca.derivatives[0], 7.0);  // nothing touched
}

TEST_F(DimensionResidualTest, DerivativesMatchDifferenceQuotients) {
  struct Case {
    Shape a, b;
    int kind, half_space, sense, equation, share, fa, fb;
  } cases[] = {
      {{POINT, {3, 4}}, {POINT, {0, 0}}, DISTANCE, 0, 0, 0, 1, 2, 2},
      {{POINT, {-1, 2.5}}, {CIRCLE, {2, 0.5, 1}}, DISTANCE, 0, 0, 0, 1, 2, 2},
      {{POINT, {2, 5}}, {LINE, {1, -1, 0.4}}, DISTANCE, 0, 0, 0, 1, 2, 2},
      {{POINT, {2, 5}}, {LINE, {1, -1, 0.4}}, DISTANCE, ZRV_HALF_SPACE_RIGHT, 0, 0, 1, 2, 2},
      {{LINE, {1, -1, 2.0}}, {POINT, {2, 5}}, DISTANCE, 0, 0, 0, 1, 2, 2},
      {{LINE, {1, -1, 2.0}}, {CIRCLE, {2, 5, 1}}, TANGENT, ZRV_HALF_SPACE_RIGHT, 0, 0, 1, 2, 2},
      {{POINT, {1, 2}}, {POINT, {4, 6}}, COINCIDENT, 0, 0, 1, 1, 2, 2},
      {{CIRCLE, {1, 2, 3}}, {CIRCLE, {4, 6, 1}}, COINCIDENT, 0, 0, 2, 1, 3, 3},
      {{CIRCLE, {1, 2, 3}}, {CIRCLE, {4, 6, 1}}, EQUAL_RADIUS, 0, 0, 0, 1, 3, 3},
      // a directed distance: two coordinate differences, measured and derived alike
      {{POINT, {1, 2}}, {POINT, {4, 6}}, DIRECTED_DISTANCE, 0, 0, 0, 1, 2, 2},
      {{POINT, {1, 2}}, {POINT, {4, 6}}, DIRECTED_DISTANCE, 0, 0, 1, 1, 2, 2},
      {{CIRCLE, {1, 2, 3}}, {POINT, {4, 6}}, DIRECTED_DISTANCE, 0, 0, 1, 1, 2, 2},
      // two parallel lines with separate rotation columns and one reference point
      {{LINE, {0, 0, 0.3}}, {LINE, {-1, 3, 0.3}}, DISTANCE, 0, 0, 0, 0, 2, 2},
      {{LINE, {0, 0, 0.3}}, {LINE, {-1, 3, 0.3}}, DISTANCE, ZRV_HALF_SPACE_RIGHT, 0, 0, 0, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kinds " << c.a.kind << "/" << c.b.kind << " constraint " << c.kind
                                    << " half space " << c.half_space << " equation " << c.equation);
    expect_matches_differences(c.a, c.b, c.kind, c.half_space, c.sense, c.equation, c.share, c.fa, c.fb);
  }
}

TEST_F(DimensionResidualTest, PointDistanceEntriesAndDegenerateDistance) {
  ZRV2_point p(V(3, 4), &state, ctx()), q(V(0, 0), &state, ctx());
  ZRV2_dimension_data data(nullptr, nullptr, DISTANCE, ctx(), nullptr, nullptr);
  ZRV2_derivative_context cp(&p, 1e-8, 1e-10), cq(&q, 1e-8, 1e-10);
  cp.dimension_derivatives(cq, &data, 0, 0, 1);
  EXPECT_DOUBLE_EQ(cp.derivatives[0], 0.6);
  EXPECT_DOUBLE_EQ(cp.derivatives[1], 0.8);
  EXPECT_DOUBLE_EQ(cq.derivatives[0], -0.6);
  EXPECT_DOUBLE_EQ(cq.derivatives[1], -0.8);
  // An explicit sense with s3 = -1 turns the gradient round.
  cp.dimension_derivatives(cq, &data, kAlignmentExplicit | 0x3, 0, 1);
  EXPECT_DOUBLE_EQ(cp.derivatives[0], -0.6);

  // 1e-20 apart: the difference stays unnormalised outside the freedom analysis.
  ZRV2_point r(V(1e-20, 0), &state, ctx()), s(V(0, 0), &state, ctx());
  ZRV2_derivative_context cr(&r, 1e-8, 1e-10), cs(&s, 1e-8, 1e-10);
  cr.dimension_derivatives(cs, &data, 0, 0, 1);
  EXPECT_EQ(cr.derivatives[0], 1e-20);
  EXPECT_EQ(cs.derivatives[0], -1e-20);
}

TEST_F(DimensionResidualTest, CircleRadiusEntriesFollowTheSenseSigns) {
  ZRV2_circle c1(V(0, 0), 2.0, &state, ctx()), c2(V(5, 0), 1.0, &state, ctx());
  ZRV2_point p(V(5, 0), &state, ctx());
  ZRV2_dimension_data distance(nullptr, nullptr, DISTANCE, ctx(), nullptr, nullptr);
  ZRV2_derivative_context a(&c1, 1e-8, 1e-10), b(&c2, 1e-8, 1e-10), cp(&p, 1e-8, 1e-10);
  // explicit signs s1 = +1, s2 = -1, s3 = +1: rho1 = 1, rho2 = -1
  a.dimension_derivatives(b, &distance, kAlignmentExplicit | 0x1 | 0x4, 0, 1);
  EXPECT_EQ(a.derivatives[2], 1.0);
  EXPECT_EQ(b.derivatives[2], 1.0);
  EXPECT_DOUBLE_EQ(a.derivatives[0], 1.0 * -1.0);  // J = unit(Q1 - Q2) = (-1, 0), K = s3 = 1
  // a point on a circle: the circle's radius entry is written
  ZRV2_dimension_data coincident(nullptr, nullptr, COINCIDENT, ctx(), nullptr, nullptr);
  cp.dimension_derivatives(b, &coincident, kAlignmentExplicit | 0x4, 0, 1);
  EXPECT_EQ(b.derivatives[2], 1.0);  // -rho2 with s2 = -1
  // the coordinate-difference block returns early: no radius entries from the signs
  a.dimension_derivatives(b, &coincident, kAlignmentExplicit | 0x7, 2, 1);
  EXPECT_EQ(a.derivatives[2], 1.0);
  EXPECT_EQ(b.derivatives[2], -1.0);
  a.dimension_derivatives(b, &coincident, kAlignmentExplicit | 0x7, 0, 1);
  EXPECT_EQ(a.derivatives[2], 0.0);
}

TEST_F(DimensionResidualTest, AngleBetweenLinesIsScaledAndGetsFullTurnLimits) {
  state.angle_scale = 4.0;
  ZRV2_line l1(V(0, 0), V(1, 0), &state, ctx()), l2(V(0, 3), V(0, 1), &state, ctx());
  ZRV2_dimension_data angle(nullptr, nullptr, ANGLE, ctx(), nullptr, nullptr);
  ZRV2_derivative_context a(&l1, 1e-8, 1e-10), b(&l2, 1e-8, 1e-10);
  a.length_scale = 2.0;
  b.length_scale = 5.0;
  a.dimension_derivatives(b, &angle, 0, 0, 1);
  EXPECT_DOUBLE_EQ(a.derivatives[1], -1.0 / 2.0 * 4.0);
  EXPECT_DOUBLE_EQ(b.derivatives[1], 1.0 / 5.0 * 4.0);
  EXPECT_EQ(a.derivatives[0], 0.0);
  EXPECT_DOUBLE_EQ(a.step_limits[1], 2.0 * 2.0 * kPi);
  EXPECT_DOUBLE_EQ(b.step_limits[1], 5.0 * 2.0 * kPi);
  // The residual turns with the second line like the entries say (before the angle scale).
  const double r0 = zrv2_dimension_residual(&l1, &l2, &angle, 0);
  ZRV2_line l3(V(0, 3), V(std::cos(kPi / 2 + 1e-6), std::sin(kPi / 2 + 1e-6)), &state, ctx());
  EXPECT_NEAR((zrv2_dimension_residual(&l1, &l3, &angle, 0) - r0) / 1e-6, 1.0, 1e-6);
}

TEST_F(DimensionResidualTest, LinesOfOneRotationColumnGetNoRotationEntries) {
  ZRV2_line l1(V(0, 0), V(1, 0), &state, ctx()), l2(V(0, 3), V(1, 0), &state, ctx());
  ZRV2_dimension_data distance(nullptr, nullptr, DISTANCE, ctx(), nullptr, nullptr);
  ZRV2_derivative_context a(&l1, 1e-8, 1e-10), b(&l2, 1e-8, 1e-10);
  b.centre = V(4, 4);
  a.centre = b.centre;
  // The offsets enter with opposite signs when the lines run the same way, whatever the sense code.
  for (int sense : {0, 1}) {
    a.dimension_derivatives(b, &distance, sense, 0, 1);
    EXPECT_EQ(a.derivatives[1], 0.0);
    EXPECT_EQ(b.derivatives[1], 0.0);
    EXPECT_EQ(a.derivatives[0], 1.0);
    EXPECT_EQ(b.derivatives[0], -1.0);
  }
  // a reversed line sense negates the line's offset entry
  b.line_sense_reversed = 1;
  a.dimension_derivatives(b, &distance, 1, 0, 1);
  EXPECT_EQ(b.derivatives[0], 1.0);
  // Lines running opposite ways: the same sign.
  ZRV2_line back(V(0, 3), V(-1, 0), &state, ctx());
  ZRV2_derivative_context c(&back, 1e-8, 1e-10);
  c.centre = a.centre;
  for (int sense : {0, 1}) {
    a.dimension_derivatives(c, &distance, sense, 0, 1);
    EXPECT_EQ(a.derivatives[0], 1.0);
    EXPECT_EQ(c.derivatives[0], 1.0);
  }
  // Both agree with the offset entries of lines that turn on their own.
  b.line_sense_reversed = 0;
  for (ZRV2_derivative_context* other : {&b, &c}) {
    a.dimension_derivatives(*other, &distance, 0, 0, 0);
    const double own = other->derivatives[0];
    a.dimension_derivatives(*other, &distance, 0, 0, 1);
    EXPECT_EQ(other->derivatives[0], own);
  }
}

// A point against an ellipse and a line against an ellipse: the normal distance at the foot of the
// help point, with the ellipse's translation, clockwise rotation about its reference point and both
// radii as freedoms.
class EllipseDimensionTest : public DimensionResidualTest {
 protected:
  using EllipseShape = numeric_test::EllipseShape;
  using FixedEllipse = numeric_test::FixedEllipse;
  std::unique_ptr<ZRV2_geometry> ellipse(const EllipseShape& e) {
    return std::make_unique<FixedEllipse>(&state, ctx(), e);
  }
  static EllipseShape moved(EllipseShape e, int j, double h, const V& R, double rs) {
    switch (j) {
      case 0:
        e.c.x += h;
        break;
      case 1:
        e.c.y += h;
        break;
      case 2: {
        const double th = -h / rs;  // clockwise
        const double x = e.c.x - R.x, y = e.c.y - R.y;
        e.c = V(R.x + std::cos(th) * x - std::sin(th) * y, R.y + std::sin(th) * x + std::cos(th) * y);
        e.phi += th;
        break;
      }
      case 3:
        e.a += h;
        break;
      default:
        e.b += h;
        break;
    }
    return e;
  }
  double measure(ZRV2_geometry* other, const EllipseShape& e, bool ellipse_first, int kind, int half_space) {
    ZRV2_dimension_data data(nullptr, nullptr, kind, ctx(), nullptr, nullptr);
    data.set_alignment_attribute(half_space, 1, 0);
    auto g = ellipse(e);
    return ellipse_first ? zrv2_dimension_residual(g.get(), other, &data, 0)
                         : zrv2_dimension_residual(other, g.get(), &data, 0);
  }
  void check(ZRV2_geometry* other, const EllipseShape& e, bool ellipse_first, int kind, int half_space) {
    ZRV2_dimension_data data(nullptr, nullptr, kind, ctx(), nullptr, nullptr);
    data.set_alignment_attribute(half_space, 1, 0);
    auto g = ellipse(e);
    ZRV2_derivative_context ce(g.get(), 1e-8, 1e-10), co(other, 1e-8, 1e-10);
    ce.centre = V(0.5, 0.25);
    ce.length_scale = 2.0;
    if (ellipse_first) ce.dimension_derivatives(co, &data, 0, 0, 1);
    else co.dimension_derivatives(ce, &data, 0, 0, 1);
    const double h = 1e-6;
    for (int j = 0; j < 5; ++j) {
      const double q = (measure(other, moved(e, j, h, ce.centre, ce.length_scale), ellipse_first, kind, half_space) -
                        measure(other, moved(e, j, -h, ce.centre, ce.length_scale), ellipse_first, kind, half_space)) /
                       (2 * h);
      EXPECT_NEAR(ce.derivatives[j], q, 1e-5) << "ellipse freedom " << j;
    }
  }
};

TEST_F(EllipseDimensionTest, PointToEllipseNormalDistance) {
  const EllipseShape e{V(1, 2), 0.4, 3.0, 1.5};
  // a point outside on the major axis: the distance is 1 beyond the vertex
  ZRV2_point on_axis(V(1 + 4 * std::cos(0.4), 2 + 4 * std::sin(0.4)), &state, ctx());
  EXPECT_NEAR(std::fabs(measure(&on_axis, e, false, DISTANCE, 0)), 1.0, 1e-7);
  EXPECT_NEAR(measure(&on_axis, e, false, DISTANCE, 0), -measure(&on_axis, e, false, DISTANCE, ZRV_HALF_SPACE_RIGHT),
              1e-12);
  ZRV2_point p(V(-1.5, 4.0), &state, ctx());
  for (bool first : {false, true}) {
    SCOPED_TRACE(first ? "ellipse first" : "point first");
    check(&p, e, first, DISTANCE, 0);
    check(&p, e, first, DISTANCE, ZRV_HALF_SPACE_RIGHT);
  }
}

TEST_F(EllipseDimensionTest, LineToEllipseTangency) {
  const EllipseShape e{V(1, 2), 0.4, 3.0, 1.5};
  ZRV2_line l(V(-3, -2), V(std::cos(0.2), std::sin(0.2)), &state, ctx());
  for (bool first : {false, true}) {
    SCOPED_TRACE(first ? "ellipse first" : "line first");
    check(&l, e, first, TANGENT, 0);
  }
}

TEST_F(EllipseDimensionTest, AngularAndCoordinateEquations) {
  auto e1 = ellipse({V(1, 2), 0.4, 3.0, 1.5});
  auto e2 = ellipse({V(4, 6), 0.4 + kPi / 2, 2.0, 1.0});
  ZRV2_line l(V(0, 0), V(1, 0), &state, ctx());
  ZRV2_dimension_data angle(nullptr, nullptr, ANGLE, ctx(), nullptr, nullptr);
  EXPECT_NEAR(zrv2_dimension_residual(e1.get(), e2.get(), &angle, 0), kPi / 2, 1e-12);
  EXPECT_NEAR(zrv2_dimension_residual(&l, e1.get(), &angle, 0), 0.4, 1e-12);
  ZRV2_dimension_data coincident(nullptr, nullptr, COINCIDENT, ctx(), nullptr, nullptr);
  const double expected[] = {-3.0, -4.0, kPi / 2, 1.0, 0.5};
  for (int i = 0; i < 5; ++i)
    EXPECT_NEAR(zrv2_dimension_residual(e1.get(), e2.get(), &coincident, i), expected[i], 1e-12);

  state.angle_scale = 3.0;
  ZRV2_derivative_context a(e1.get(), 1e-8, 1e-10), b(e2.get(), 1e-8, 1e-10), cl(&l, 1e-8, 1e-10);
  a.length_scale = 2.0;
  b.length_scale = 4.0;
  a.dimension_derivatives(b, &angle, 0, 0, 1);
  EXPECT_DOUBLE_EQ(a.derivatives[2], 3.0 / 2.0);
  EXPECT_DOUBLE_EQ(b.derivatives[2], -3.0 / 4.0);
  EXPECT_DOUBLE_EQ(a.step_limits[2], 2.0 * 2.0 * kPi);
  cl.dimension_derivatives(a, &angle, 0, 0, 1);  // line to curve: both turn the angle down
  EXPECT_DOUBLE_EQ(cl.derivatives[1], -3.0);
  EXPECT_DOUBLE_EQ(a.derivatives[2], -3.0 / 2.0);
  // coincident ellipses: coordinate differences up to the minor radius, not angle-scaled
  a.dimension_derivatives(b, &coincident, 0, 4, 1);
  EXPECT_EQ(a.derivatives[4], 1.0);
  EXPECT_EQ(b.derivatives[4], -1.0);
  ZRV2_dimension_data concentric(nullptr, nullptr, CONCENTRIC, ctx(), nullptr, nullptr);
  a.dimension_derivatives(b, &concentric, 0, 1, 1);
  EXPECT_EQ(a.derivatives[1], 1.0);
  EXPECT_EQ(a.centre_only, 1);
  EXPECT_EQ(b.centre_only, 1);
}

TEST_F(EllipseDimensionTest, CoincidentEllipsesMatchDifferenceQuotientsAndTurnBothWays) {
  ZRV2_dimension_data data(nullptr, nullptr, COINCIDENT, ctx(), nullptr, nullptr);
  auto residual = [&](const EllipseShape& a, const EllipseShape& b, int i) {
    auto ga = ellipse(a);
    auto gb = ellipse(b);
    return zrv2_dimension_residual(ga.get(), gb.get(), &data, i);
  };
  // The second ellipse is turned slightly clockwise of the first: the turn equation reads a small
  // negative angle, not one just below a full turn.
  const EllipseShape a{V(1, 2), 0.4, 3.0, 1.5};
  const EllipseShape b{V(1.5, 1.75), 0.4 - 0.01, 2.5, 1.25};
  EXPECT_NEAR(residual(a, b, 2), -0.01, 1e-12);
  EXPECT_NEAR(residual(b, a, 2), 0.01, 1e-12);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(testing::Message() << "equation " << i);
    auto ga = ellipse(a);
    auto gb = ellipse(b);
    ZRV2_derivative_context ca(ga.get(), 1e-8, 1e-10), cb(gb.get(), 1e-8, 1e-10);
    // Each curve turns about its own centre, so its turn leaves the coordinate equations alone.
    ca.centre = a.c;
    cb.centre = b.c;
    ca.length_scale = 2.0;
    cb.length_scale = 3.0;
    ca.dimension_derivatives(cb, &data, 0, i, 1);
    const double h = 1e-6;
    for (int j = 0; j < 5; ++j) {
      const double qa = (residual(moved(a, j, h, ca.centre, ca.length_scale), b, i) -
                         residual(moved(a, j, -h, ca.centre, ca.length_scale), b, i)) /
                        (2 * h);
      const double qb = (residual(a, moved(b, j, h, cb.centre, cb.length_scale), i) -
                         residual(a, moved(b, j, -h, cb.centre, cb.length_scale), i)) /
                        (2 * h);
      EXPECT_NEAR(ca.derivatives[j], qa, 1e-6) << "first ellipse, freedom " << j;
      EXPECT_NEAR(cb.derivatives[j], qb, 1e-6) << "second ellipse, freedom " << j;
    }
  }
}

TEST_F(EllipseDimensionTest, RadiusDerivativesOfAnEllipsePoint) {
  auto e = ellipse({V(1, 2), 0.4, 3.0, 1.5});
  ZRV2_point p(V(0, 0), &state, ctx());
  V Ea, Eb, Fa, Fb;
  EXPECT_EQ(zrv2_ellipse_point_radius_derivatives(&p, 0.3, Ea, Eb, &Fa, &Fb), 0);
  ASSERT_EQ(zrv2_ellipse_point_radius_derivatives(e.get(), 0.7, Ea, Eb, &Fa, &Fb), 1);
  const double h = 1e-6;
  auto point_tangent = [&](double a, double b, V& X, V& T) {
    auto g = ellipse({V(1, 2), 0.4, a, b});
    V d1;
    g->evaluate(0.7, &X, &d1, nullptr, 1, 2);
    const double l = std::hypot(d1.x, d1.y);
    T = V(d1.x / l, d1.y / l);
  };
  V Xp, Tp, Xm, Tm;
  point_tangent(3.0 + h, 1.5, Xp, Tp);
  point_tangent(3.0 - h, 1.5, Xm, Tm);
  expect_near(Ea, (Xp.x - Xm.x) / (2 * h), (Xp.y - Xm.y) / (2 * h), 1e-7);
  expect_near(Fa, (Tp.x - Tm.x) / (2 * h), (Tp.y - Tm.y) / (2 * h), 1e-7);
  point_tangent(3.0, 1.5 + h, Xp, Tp);
  point_tangent(3.0, 1.5 - h, Xm, Tm);
  expect_near(Eb, (Xp.x - Xm.x) / (2 * h), (Xp.y - Xm.y) / (2 * h), 1e-7);
  expect_near(Fb, (Tp.x - Tm.x) / (2 * h), (Tp.y - Tm.y) / (2 * h), 1e-7);
}

// Two-dimensional pattern instances: a pattern with step directions k1, k2 and step values a1, a2,
// and dimension data with multipliers (2, -1).
class Patt2dResidualTest : public DimensionResidualTest {
 protected:
  class Pattern : public ZRV2_geometry {
   public:
    Pattern(ZRV2_solve_state* state, ZRV2_manager_globals* context)
        : ZRV2_geometry(PATT2D, nullptr, state, context, 1) {}
    void patt2d_directions(V& first, V& second, int) override {
      first = V(1, 0);
      second = V(0.6, 0.8);
    }
    void patt2d_values(double& first, double& second, int) override {
      first = 3.0;
      second = 4.0;
    }
  };
  class Multipliers : public ZRV2_dimension_data {
   public:
    explicit Multipliers(ZRV2_manager_globals* context)
        : ZRV2_dimension_data(nullptr, nullptr, PATT2D_EXT, context, nullptr, nullptr) {}
    void pattern_2d_multipliers(ZRV2_geometry*, ZRV2_geometry*, int* first, int* second,
                                ZRV2_manager_globals*) override {
      *first = 2;
      *second = -1;
    }
  };
};

TEST_F(Patt2dResidualTest, PointInstanceEquations) {
  Pattern pattern(&state, ctx());
  Multipliers data(ctx());
  ZRV2_point base(V(1, 1), &state, ctx()), instance(V(7, 0), &state, ctx());
  ZRV2_derivative_context cb(&base, 1e-8, 1e-10), ci(&instance, 1e-8, 1e-10), cp(&pattern, 1e-8, 1e-10);
  cb.centre = V(1, 1);
  ci.centre = V(7, 0);
  cb.patt2d_derivatives(ci, cp, &data, 1);  // along k2
  EXPECT_DOUBLE_EQ(cb.derivatives[0], -0.6);
  EXPECT_DOUBLE_EQ(cb.derivatives[1], -0.8);
  EXPECT_DOUBLE_EQ(ci.derivatives[1], 0.8);
  EXPECT_DOUBLE_EQ(cp.derivatives[1], -6.0 * 0.8 - 1.0 * 0.6);  // cross((-6, 1), k2)
  EXPECT_DOUBLE_EQ(cp.derivatives[3], 1.0);                     // -m2
  EXPECT_EQ(cp.derivatives[0], 0.0);
  EXPECT_EQ(cb.centre_only, 1);
  EXPECT_EQ(ci.centre_only, 1);

  ZRV2_line lb(V(0, 0), V(1, 0), &state, ctx()), li(V(0, 2), V(-1, 0), &state, ctx());
  ZRV2_derivative_context clb(&lb, 1e-8, 1e-10), cli(&li, 1e-8, 1e-10);
  cli.length_scale = 2.0;
  clb.patt2d_derivatives(cli, cp, &data, 0);  // offset of a line instance
  const V di(-1, 0);
  EXPECT_EQ(clb.derivatives[0], 1.0);  // cross(d_b, d_i) = 0 is not negative
  EXPECT_EQ(cli.derivatives[0], -1.0);
  EXPECT_DOUBLE_EQ(cp.derivatives[0], 2 * 3.0 * (1 * di.y - 0 * di.x));
  EXPECT_DOUBLE_EQ(cp.derivatives[1], -1 * 4.0 * (0.6 * di.y - 0.8 * di.x));
  EXPECT_DOUBLE_EQ(cli.derivatives[1], -(cp.derivatives[0] + cp.derivatives[1]) / 2.0);
  EXPECT_DOUBLE_EQ(cp.derivatives[2], -2 * -1.0);
  EXPECT_DOUBLE_EQ(cp.derivatives[3], 1 * -0.6);
}

}  // namespace
}  // namespace geometry_test
