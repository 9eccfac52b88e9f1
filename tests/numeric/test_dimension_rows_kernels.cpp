// Parametric derivative kernels: measures at help points on an ellipse against points, lines and
// other ellipses, their first derivatives by every freedom and by the help parameters against central
// difference quotients, the sign rules of circle ends, and the tangency and touch kernels.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/newton/bound.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/geometry_fixture.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/solve_state.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_row_hessians.h"
#include "numeric/fixed_ellipse.h"
#include "numeric/parametric_kernels.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
constexpr double kPi = 3.141592653589793;

// POINT (x, y), CIRCLE (x, y, r), LINE (x, y, direction angle), ELLIPSE (x, y, phi, a, b). Freedoms as
// the kernels count them: point-like x, y (and a circle's radius); a line's offset along its
// anticlockwise normal and its anticlockwise turn; an ellipse's x, y, clockwise turn and radii.
struct Shape {
  int kind;
  std::vector<double> data;
};

int freedoms(const Shape& s) {
  switch (s.kind) {
    case POINT:
      return 2;
    case LINE:
      return 2;
    case CIRCLE:
      return 3;
    default:
      return 5;
  }
}

class ParametricKernelTest : public GeometryFixture {
 protected:
  ParametricKernelTest() {
    ctx()->linear_resolution = 1e-8;
    ctx()->angular_resolution = 1e-10;
    state.angle_scale = 1.7;
  }

  std::unique_ptr<ZRV2_geometry> make(const Shape& s) {
    const auto& d = s.data;
    switch (s.kind) {
      case POINT:
        return std::make_unique<ZRV2_point>(V(d[0], d[1]), &state, ctx());
      case CIRCLE:
        return std::make_unique<ZRV2_circle>(V(d[0], d[1]), d[2], &state, ctx());
      case LINE:
        return std::make_unique<ZRV2_line>(V(d[0], d[1]), V(std::cos(d[2]), std::sin(d[2])), &state, ctx());
      default:
        return std::make_unique<numeric_test::FixedEllipse>(
            &state, ctx(), numeric_test::EllipseShape{V(d[0], d[1]), d[2], d[3], d[4]});
    }
  }

  // The shape moved by h along freedom j of a context with reference point R and rotation scale rs.
  static Shape moved(Shape s, int j, double h, const V& R, double rs) {
    auto& d = s.data;
    if (s.kind == POINT || s.kind == CIRCLE) {
      d[static_cast<std::size_t>(j)] += h;
      return s;
    }
    const bool line = s.kind == LINE;
    if (line && j == 0) {
      d[0] += -std::sin(d[2]) * h;
      d[1] += std::cos(d[2]) * h;
      return s;
    }
    if (!line && j < 2) {
      d[static_cast<std::size_t>(j)] += h;
      return s;
    }
    if ((line && j == 1) || j == 2) {
      const double th = (line ? 1.0 : -1.0) * h / rs;
      const double x = d[0] - R.x, y = d[1] - R.y;
      d[0] = R.x + std::cos(th) * x - std::sin(th) * y;
      d[1] = R.y + std::sin(th) * x + std::cos(th) * y;
      d[2] += th;
      return s;
    }
    d[static_cast<std::size_t>(j)] += h;  // radii: entries 3 and 4
    return s;
  }

  ZRV2_curve_point eval(ZRV2_geometry* g, double t) {
    if (g->kind() != ELLIPSE) {
      ZRV2_curve_point e;
      e.parameter = t;
      return e;
    }
    return ZRV2_curve_point(g, t, 1, 2);
  }

  using Measure = double (*)(ZRV2_geometry*, ZRV2_geometry*, const ZRV2_curve_point&, const ZRV2_curve_point&,
                             ZRV2_dimension_data*);
  double value(Measure m, const Shape& a, const Shape& b, double t0, double t1, ZRV2_dimension_data* data) {
    auto ga = make(a);
    auto gb = make(b);
    return m(ga.get(), gb.get(), eval(ga.get(), t0), eval(gb.get(), t1), data);
  }

  // Compares both contexts' entries and help-parameter derivatives with difference quotients of m.
  void expect_differences(Measure m, const Shape& a, const Shape& b, double t0, double t1, ZRV2_dimension_data* data,
                          const ZRV2_derivative_context& ca, const ZRV2_derivative_context& cb,
                          const std::string& name) {
    const double h = 1e-6;
    for (int j = 0; j < freedoms(a); ++j) {
      const double q = (value(m, moved(a, j, h, ca.centre, ca.length_scale), b, t0, t1, data) -
                        value(m, moved(a, j, -h, ca.centre, ca.length_scale), b, t0, t1, data)) /
                       (2 * h);
      EXPECT_NEAR(ca.derivatives[j], q, 1e-5) << name << ": first geometry, freedom " << j;
    }
    for (int j = 0; j < freedoms(b); ++j) {
      const double q = (value(m, a, moved(b, j, h, cb.centre, cb.length_scale), t0, t1, data) -
                        value(m, a, moved(b, j, -h, cb.centre, cb.length_scale), t0, t1, data)) /
                       (2 * h);
      EXPECT_NEAR(cb.derivatives[j], q, 1e-5) << name << ": second geometry, freedom " << j;
    }
    if (a.kind == ELLIPSE) {
      const double q = (value(m, a, b, t0 + h, t1, data) - value(m, a, b, t0 - h, t1, data)) / (2 * h);
      EXPECT_NEAR(ca.parameter_derivative, q, 1e-5) << name << ": help parameter 0";
    }
    if (b.kind == ELLIPSE) {
      const double q = (value(m, a, b, t0, t1 + h, data) - value(m, a, b, t0, t1 - h, data)) / (2 * h);
      EXPECT_NEAR(cb.parameter_derivative, q, 1e-5) << name << ": help parameter 1";
    }
  }

  // Two contexts with distinct reference points and rotation scales.
  void prepare(ZRV2_derivative_context& ca, ZRV2_derivative_context& cb) {
    ca.centre = V(0.5, -1.0);
    cb.centre = V(-2.0, 0.25);
    ca.length_scale = 2.0;
    cb.length_scale = 3.0;
  }
};

const Shape kEllipse{ELLIPSE, {1.0, 2.0, 0.4, 3.0, 1.5}};
const Shape kOtherEllipse{ELLIPSE, {5.0, -1.0, 1.1, 2.0, 1.2}};
const Shape kPoint{POINT, {4.5, 5.0}};
const Shape kLine{LINE, {-1.0, 6.0, 0.3}};

double parametric(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1,
                  ZRV2_dimension_data* data) {
  return zrv2_parametric_measure(a, b, e0, e1, nullptr, nullptr, data);
}

TEST_F(ParametricKernelTest, ParametricDerivativesMatchDifferenceQuotients) {
  const struct {
    std::string name;
    Shape a, b;
    int half_space;
  } cases[] = {
      {"point_ellipse", kPoint, kEllipse, 0},
      {"point_ellipse_right", kPoint, kEllipse, ZRV_HALF_SPACE_RIGHT},
      {"line_ellipse", kLine, kEllipse, 0},
      {"line_ellipse_left", kLine, kEllipse, ZRV_HALF_SPACE_LEFT},
      {"ellipse_point", kEllipse, kPoint, 0},
      {"ellipse_line", kEllipse, kLine, ZRV_HALF_SPACE_LEFT},
      {"ellipse_ellipse", kEllipse, kOtherEllipse, 0},
      {"ellipse_ellipse_right", kEllipse, kOtherEllipse, ZRV_HALF_SPACE_RIGHT},
  };
  const double t0 = 0.7, t1 = 2.3;
  for (const auto& c : cases) {
    ZRV2_dimension_data data(nullptr, nullptr, DISTANCE, ctx(), nullptr, nullptr);
    data.set_alignment_attribute(c.half_space, 1, 0);
    auto ga = make(c.a);
    auto gb = make(c.b);
    ZRV2_derivative_context ca(ga.get(), 1e-8, 1e-10), cb(gb.get(), 1e-8, 1e-10);
    prepare(ca, cb);
    const ZRV2_curve_point e0 = eval(ga.get(), t0), e1 = eval(gb.get(), t1);
    const double m = ca.parametric_derivatives(cb, e0, e1, nullptr, nullptr, 0, &data, nullptr, nullptr);
    EXPECT_DOUBLE_EQ(m, parametric(ga.get(), gb.get(), e0, e1, &data)) << c.name;
    EXPECT_GT(std::fabs(m), 1e-3) << c.name;
    expect_differences(parametric, c.a, c.b, t0, t1, &data, ca, cb, c.name);
  }
}

TEST_F(ParametricKernelTest, HalfSpaceFlipsTheSignedNormalDistance) {
  auto p = make(kPoint);
  auto e = make(kEllipse);
  ZRV2_dimension_data left(nullptr, nullptr, DISTANCE, ctx(), nullptr, nullptr);
  ZRV2_dimension_data right(nullptr, nullptr, DISTANCE, ctx(), nullptr, nullptr);
  right.set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 0);
  const ZRV2_curve_point none, on = eval(e.get(), 1.0);
  EXPECT_DOUBLE_EQ(zrv2_parametric_measure(p.get(), e.get(), none, on, nullptr, nullptr, &left),
                   -zrv2_parametric_measure(p.get(), e.get(), none, on, nullptr, nullptr, &right));
  // A point on the curve at its foot measures 0 and is pushed along the curve's clockwise normal.
  auto foot = make({POINT, {on.point.x, on.point.y}});
  ZRV2_derivative_context ca(foot.get(), 1e-8, 1e-10), cb(e.get(), 1e-8, 1e-10);
  EXPECT_NEAR(ca.parametric_derivatives(cb, none, on, nullptr, nullptr, 0, &left, nullptr, nullptr), 0.0, 1e-12);
  const double l = std::hypot(on.d1.x, on.d1.y);
  EXPECT_NEAR(ca.derivatives[0], on.d1.y / l, 1e-12);
  EXPECT_NEAR(ca.derivatives[1], -on.d1.x / l, 1e-12);
}

TEST_F(ParametricKernelTest, HelpParameterStepLimitFollowsCurvatureOrSpan) {
  auto p = make(kPoint);
  auto e = make(kEllipse);
  ZRV2_derivative_context ca(p.get(), 1e-8, 1e-10), cb(e.get(), 1e-8, 1e-10);
  cb.parameter_scale = 4.0;
  const ZRV2_curve_point none, on = eval(e.get(), 0.7);
  ca.parametric_derivatives(cb, none, on, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  EXPECT_NEAR(cb.parameter_step_limit, 0.5 * std::hypot(on.d1.x, on.d1.y) / std::hypot(on.d2.x, on.d2.y) * 4.0, 1e-12);
  // A stationary record: the tangent is p' unnormalised, no tangent turn, half the span as limit.
  ZRV2_curve_point flat;
  flat.parameter = 0.7;
  flat.point = on.point;
  ca.parametric_derivatives(cb, none, flat, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(cb.parameter_derivative, 0.0);
  EXPECT_NEAR(cb.parameter_step_limit, 0.5 * 2.0 * kPi * 4.0, 1e-12);
}

TEST_F(ParametricKernelTest, ExplicitAlignmentOnACircleEndSetsTheRadiusEntryAndTheSign) {
  auto c = make({CIRCLE, {4.5, 5.0, 0.8}});
  auto e = make(kEllipse);
  const ZRV2_curve_point none, on = eval(e.get(), 0.7);
  ZRV2_derivative_context plain_a(c.get(), 1e-8, 1e-10), plain_b(e.get(), 1e-8, 1e-10);
  plain_a.parametric_derivatives(plain_b, none, on, nullptr, nullptr, 0, nullptr, nullptr, nullptr);
  // 0x40 explicit, bit 1 set (s1 = +1), bit 2 clear (s2 = -1), bit 4 clear (s3 = -1).
  const int code = 0x40 | 1;
  ZRV2_derivative_context ca(c.get(), 1e-8, 1e-10), cb(e.get(), 1e-8, 1e-10);
  ca.parametric_derivatives(cb, none, on, nullptr, nullptr, code, nullptr, nullptr, nullptr);
  EXPECT_EQ(ca.derivatives[2], 1.0);
  for (int j = 0; j < 2; ++j) EXPECT_DOUBLE_EQ(ca.derivatives[j], -plain_a.derivatives[j]) << j;
  for (int j = 0; j < 5; ++j) EXPECT_DOUBLE_EQ(cb.derivatives[j], -plain_b.derivatives[j]) << j;
  EXPECT_DOUBLE_EQ(cb.parameter_derivative, -plain_b.parameter_derivative);
  // The same circle as the second geometry: radius entry -s2.
  ZRV2_derivative_context da(e.get(), 1e-8, 1e-10), db(c.get(), 1e-8, 1e-10);
  da.parametric_derivatives(db, on, none, nullptr, nullptr, code, nullptr, nullptr, nullptr);
  EXPECT_EQ(db.derivatives[2], 1.0);
}

double straight(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1,
                ZRV2_dimension_data*) {
  return zrv2_straight_tangency_measure(a, b, e0, e1);
}
double end_tangency(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_curve_point& e0, const ZRV2_curve_point& e1,
                    ZRV2_dimension_data*) {
  return zrv2_end_tangency_measure(a, b, e0, e1);
}

TEST_F(ParametricKernelTest, StraightTangencyMovesOnlyTheRotations) {
  for (bool line_first : {true, false}) {
    const Shape a = line_first ? kLine : kEllipse;
    const Shape b = line_first ? kEllipse : kLine;
    auto ga = make(a);
    auto gb = make(b);
    ZRV2_derivative_context ca(ga.get(), 1e-8, 1e-10), cb(gb.get(), 1e-8, 1e-10);
    prepare(ca, cb);
    const ZRV2_curve_point e0 = eval(ga.get(), 0.9), e1 = eval(gb.get(), 0.9);
    ca.straight_tangency_derivatives(cb, e0, e1);
    // Only the rotations: the translations, radii and the help parameter are left at zero on
    // purpose (the help parameters of such a row are fixed), so compare the rotation entries.
    ZRV2_derivative_context& line = line_first ? ca : cb;
    ZRV2_derivative_context& curve = line_first ? cb : ca;
    const double h = 1e-6;
    const Shape& ls = line_first ? a : b;
    const Shape& cs = line_first ? b : a;
    const auto measure = [&](const Shape& l, const Shape& c) {
      return line_first ? value(straight, l, c, 0.9, 0.9, nullptr) : value(straight, c, l, 0.9, 0.9, nullptr);
    };
    EXPECT_NEAR(line.derivatives[1],
                (measure(moved(ls, 1, h, line.centre, line.length_scale), cs) -
                 measure(moved(ls, 1, -h, line.centre, line.length_scale), cs)) /
                    (2 * h),
                1e-6);
    EXPECT_NEAR(curve.derivatives[2],
                (measure(ls, moved(cs, 2, h, curve.centre, curve.length_scale)) -
                 measure(ls, moved(cs, 2, -h, curve.centre, curve.length_scale))) /
                    (2 * h),
                1e-6);
    EXPECT_EQ(curve.parameter_derivative, 0.0);
  }
}

TEST_F(ParametricKernelTest, EndTangencyDerivativesMatchDifferenceQuotients) {
  const struct {
    std::string name;
    Shape other;
  } cases[] = {{"line", kLine}, {"circle", {CIRCLE, {4.0, 4.0, 1.0}}}, {"ellipse", kOtherEllipse}};
  for (const auto& c : cases) {
    auto ga = make(kEllipse);
    auto gb = make(c.other);
    ZRV2_derivative_context ca(ga.get(), 1e-8, 1e-10), cb(gb.get(), 1e-8, 1e-10);
    prepare(ca, cb);
    const ZRV2_curve_point e0 = eval(ga.get(), 0.7), e1 = eval(gb.get(), 2.3);
    ca.end_tangent_derivatives(cb, e0, e1, nullptr, nullptr, nullptr, nullptr, nullptr);
    expect_differences(end_tangency, kEllipse, c.other, 0.7, 2.3, nullptr, ca, cb, c.name);
    if (c.other.kind == LINE) {
      EXPECT_EQ(ca.parameter_step_limit, 1e30);
    }
  }
  // The sides are swapped when the curve is the second geometry.
  auto line = make(kLine);
  auto curve = make(kEllipse);
  ZRV2_derivative_context cl(line.get(), 1e-8, 1e-10), cc(curve.get(), 1e-8, 1e-10);
  const ZRV2_curve_point none, on = eval(curve.get(), 0.7);
  cl.end_tangent_derivatives(cc, none, on, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_NE(cc.parameter_derivative, 0.0);
  EXPECT_EQ(cl.parameter_derivative, 0.0);
}

TEST_F(ParametricKernelTest, TouchResidualAndItsParameterDerivative) {
  auto e = make(kEllipse);
  auto q = make(kPoint);
  ZRV2_derivative_context ce(e.get(), 1e-8, 1e-10), cq(q.get(), 1e-8, 1e-10);
  const double t = 1.3, h = 1e-6;
  ce.derivatives[0] = 5.0;  // untouched
  ce.touch_derivative(cq, eval(e.get(), t));
  const double fd = (zrv2_touch_residual(e.get(), q.get(), eval(e.get(), t + h)) -
                     zrv2_touch_residual(e.get(), q.get(), eval(e.get(), t - h))) /
                    (2 * h);
  EXPECT_NEAR(ce.parameter_derivative, fd, 1e-6);
  EXPECT_EQ(ce.derivatives[0], 5.0);
  // Touching is judged against 0.005 x linear / angular resolution (here 0.5).
  const ZRV2_curve_point on = eval(e.get(), t);
  auto near = make({POINT, {on.point.x + 0.4, on.point.y}});
  EXPECT_EQ(zrv2_curve_touches_point(e.get(), near.get(), on, nullptr), 1);
  auto far = make({POINT, {on.point.x + 0.6, on.point.y}});
  EXPECT_EQ(zrv2_curve_touches_point(e.get(), far.get(), on, nullptr), 0);
}

TEST_F(ParametricKernelTest, ApplySignAndReferenceKind) {
  auto p = make(kPoint);
  auto e = make(kEllipse);
  ZRV2_derivative_context a(p.get(), 1e-8, 1e-10), b(e.get(), 1e-8, 1e-10), none;
  for (int j = 0; j < 6; ++j) a.derivatives[j] = b.derivatives[j] = j + 1.0;
  b.parameter_derivative = 2.5;
  a.apply_sign(b, -1);
  EXPECT_EQ(a.derivatives[0], -1.0);
  EXPECT_EQ(a.derivatives[1], -2.0);
  EXPECT_EQ(a.derivatives[2], 3.0);  // only entries 0 and 1 of this context
  for (int j = 0; j < 6; ++j) EXPECT_EQ(b.derivatives[j], -(j + 1.0));
  EXPECT_EQ(b.parameter_derivative, -2.5);
  EXPECT_EQ(a.reference_kind(), 0);
  EXPECT_EQ(b.reference_kind(), 3);
  EXPECT_EQ(none.reference_kind(), 19);
}

// Second derivatives of dimension equations against difference quotients of the first-derivative
// kernel: H(i, j) is the change of entry i of one geometry's gradient along freedom j.
TEST_F(ParametricKernelTest, DimensionSecondDerivativesMatchTheFirstDerivativeKernel) {
  const struct {
    std::string name;
    Shape a, b;
    int kind;
  } cases[] = {
      {"point_point_distance", {POINT, {0.3, -0.4}}, {POINT, {2.1, 1.7}}, DISTANCE},
      {"point_circle_coincident", {POINT, {0.3, -0.4}}, {CIRCLE, {2.1, 1.7, 0.5}}, COINCIDENT},
      {"point_line_distance", {POINT, {0.3, -0.4}}, {LINE, {1.0, 2.0, 0.7}}, DISTANCE},
      {"line_point_distance", {LINE, {1.0, 2.0, 0.7}}, {POINT, {0.3, -0.4}}, DISTANCE},
  };
  for (const auto& c : cases) {
    ZRV2_dimension_data data(nullptr, nullptr, c.kind, ctx(), nullptr, nullptr);
    const auto gradients = [&](const Shape& a, const Shape& b, double* ga, double* gb) {
      auto x = make(a);
      auto y = make(b);
      ZRV2_derivative_context ca(x.get(), 1e-8, 1e-10), cb(y.get(), 1e-8, 1e-10);
      prepare(ca, cb);
      ca.dimension_derivatives(cb, &data, 0, 0, 1);
      for (int j = 0; j < 2; ++j) ga[j] = ca.derivatives[j], gb[j] = cb.derivatives[j];
    };
    auto x = make(c.a);
    auto y = make(c.b);
    ZRV2_derivative_context ca(x.get(), 1e-8, 1e-10), cb(y.get(), 1e-8, 1e-10);
    prepare(ca, cb);
    zrv2_block haa = {}, hbb = {}, hab = {};
    ca.dimension_second_derivatives(cb, &data, 0, 0, haa, hbb, hab);
    const double h = 1e-6;
    double max_entry = 0.0;
    for (int j = 0; j < 2; ++j) {
      double pa[2], pb[2], ma[2], mb[2];
      gradients(moved(c.a, j, h, ca.centre, ca.length_scale), c.b, pa, pb);
      gradients(moved(c.a, j, -h, ca.centre, ca.length_scale), c.b, ma, mb);
      for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(haa[i][j], (pa[i] - ma[i]) / (2 * h), 1e-5) << c.name << " aa " << i << j;
        max_entry = std::max(max_entry, std::fabs(haa[i][j]));
      }
      gradients(c.a, moved(c.b, j, h, cb.centre, cb.length_scale), pa, pb);
      gradients(c.a, moved(c.b, j, -h, cb.centre, cb.length_scale), ma, mb);
      for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(hab[i][j], (pa[i] - ma[i]) / (2 * h), 1e-5) << c.name << " ab " << i << j;
        EXPECT_NEAR(hbb[i][j], (pb[i] - mb[i]) / (2 * h), 1e-5) << c.name << " bb " << i << j;
        max_entry = std::max(max_entry, std::fabs(hab[i][j]));
      }
    }
    EXPECT_GT(max_entry, 1e-3) << c.name;
  }
}

TEST_F(ParametricKernelTest, SecondDerivativesVanishWhereTheEquationIsLinearOrDegenerate) {
  const struct {
    Shape a, b;
    int kind;
  } cases[] = {
      {{POINT, {1.0, 1.0}}, {POINT, {1.0, 1.0}}, DISTANCE},    // coincident points
      {{POINT, {0.0, 0.0}}, {POINT, {1.0, 1.0}}, COINCIDENT},  // two points: coordinate equations
      {{LINE, {0.0, 0.0, 0.0}}, {LINE, {1.0, 1.0, 0.5}}, ANGLE},
  };
  for (const auto& c : cases) {
    ZRV2_dimension_data data(nullptr, nullptr, c.kind, ctx(), nullptr, nullptr);
    auto x = make(c.a);
    auto y = make(c.b);
    ZRV2_derivative_context ca(x.get(), 1e-8, 1e-10), cb(y.get(), 1e-8, 1e-10);
    zrv2_block haa = {}, hbb = {}, hab = {};
    ca.dimension_second_derivatives(cb, &data, 0, 0, haa, hbb, hab);
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 7; ++j) EXPECT_EQ(haa[i][j] + hbb[i][j] + hab[i][j], 0.0);
  }
  // The half space seen from the other side RIGHT flips the point-line blocks.
  ZRV2_dimension_data right(nullptr, nullptr, DISTANCE, ctx(), nullptr, nullptr);
  right.set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 0);
  ZRV2_dimension_data plain(nullptr, nullptr, DISTANCE, ctx(), nullptr, nullptr);
  auto p = make({POINT, {0.3, -0.4}});
  auto l = make({LINE, {1.0, 2.0, 0.7}});
  ZRV2_derivative_context cp(p.get(), 1e-8, 1e-10), cl(l.get(), 1e-8, 1e-10);
  zrv2_block a1 = {}, b1 = {}, x1 = {}, a2 = {}, b2 = {}, x2 = {};
  cp.dimension_second_derivatives(cl, &plain, 0, 0, a1, b1, x1);
  cp.dimension_second_derivatives(cl, &right, 0, 0, a2, b2, x2);
  if (right.alignment_attribute(1) == ZRV_HALF_SPACE_RIGHT) {
    EXPECT_EQ(x2[0][1], -x1[0][1]);
    EXPECT_EQ(b2[1][1], -b1[1][1]);
  }
}

TEST_F(ParametricKernelTest, ObjectiveBlocksAndTheRigidSetPointRule) {
  auto p = make(kPoint);
  auto q = make({POINT, {1.0, 1.0}});
  ZRV2_derivative_context cp(p.get(), 1e-8, 1e-10), cq(q.get(), 1e-8, 1e-10);
  zrv2_block haa = {}, hbb = {}, hab = {};
  zrv2_objective_second_derivatives(cp, cq, haa, hbb, hab);
  int nonzero = 0;
  for (auto* b : {&haa, &hbb, &hab})
    for (int i = 0; i < 7; ++i)
      for (int j = 0; j < 7; ++j) nonzero += (*b)[i][j] != 0.0 ? 1 : 0;
  EXPECT_EQ(nonzero, 6);
  EXPECT_EQ(hab[1][1], -2.0);

  // A point member of a rigid set: J^T H J plus the rotation term g . (c - p), in set units.
  ZRV2_derivative_context set;
  set.centre = V(1.0, 2.0);
  set.length_scale = 2.0;
  cp.derivatives[0] = 0.6;
  cp.derivatives[1] = -0.8;
  zrv2_block member = {}, out = {};
  member[0][0] = 1.5;
  member[0][1] = member[1][0] = 0.25;
  member[1][1] = 0.5;
  cp.hessian_to_set(set, member, out);
  const V e(4.5 - 1.0, 5.0 - 2.0), v(e.y, -e.x);
  const double rot = v.x * v.x * 1.5 + 2 * v.x * v.y * 0.25 + v.y * v.y * 0.5 + 0.6 * -e.x + -0.8 * -e.y;
  EXPECT_NEAR(out[2][2], rot / 4.0, 1e-12);
  EXPECT_NEAR(out[0][2], (1.5 * v.x + 0.25 * v.y) / 2.0, 1e-12);
  EXPECT_EQ(out[2][0], out[0][2]);
  EXPECT_EQ(out[0][0], 1.5);
}

namespace set_rules {

// A member of a rigid or scalable set moved by the set's freedoms: a translation (the set's
// reference point goes along), a clockwise turn about the set's reference point and a scaling about
// it, the turn and the scale in lengths of the set's rotation scale.
Shape moved_by_set(Shape s, int j, double h, const V& c, double ls) {
  auto& d = s.data;
  if (j < 2) {
    d[static_cast<std::size_t>(j)] += h;
    return s;
  }
  const double x = d[0] - c.x, y = d[1] - c.y;
  if (j == 2) {
    const double th = h / ls;
    d[0] = c.x + std::cos(th) * x + std::sin(th) * y;
    d[1] = c.y - std::sin(th) * x + std::cos(th) * y;
    if (s.kind == LINE || s.kind == ELLIPSE) d[2] -= th;
    return s;
  }
  const double k = 1.0 + h / ls;
  d[0] = c.x + k * x;
  d[1] = c.y + k * y;
  if (s.kind == CIRCLE) d[2] *= k;
  if (s.kind == ELLIPSE) d[3] *= k, d[4] *= k;
  return s;
}

struct SetCase {
  std::string name;
  Shape member, other;
  bool member_first;  // the member is the dimension's first geometry
  int kind;           // the dimension kind; an ellipse member is measured by the parametric kernel
  int set_kind;       // SET or SCALABLE_SET
};

}  // namespace set_rules

// The set rules against central differences of the chained first derivatives: the member's block
// (from the dimension kernel and the member's cached first derivatives) turned into set freedoms
// must be the change of the set's gradient as the set moves, and the cross block with a free
// geometry the change of that gradient as the free geometry moves.
TEST_F(ParametricKernelTest, SetRulesMatchDifferencesOfTheChainedGradient) {
  using set_rules::SetCase;
  const Shape point{POINT, {0.3, -0.4}}, other{POINT, {2.1, 1.7}}, circle{CIRCLE, {2.1, 1.7, 0.5}};
  const Shape line{LINE, {1.0, 2.0, 0.7}};
  const SetCase cases[] = {
      {"point_rigid", point, other, true, DISTANCE, SET},
      {"point_as_second_rigid", point, other, false, DISTANCE, SET},
      {"circle_rigid", circle, point, false, COINCIDENT, SET},
      {"line_rigid", line, point, true, DISTANCE, SET},
      {"line_as_second_rigid", line, point, false, DISTANCE, SET},
      {"point_scalable", point, other, true, DISTANCE, SCALABLE_SET},
      {"circle_scalable", circle, point, true, COINCIDENT, SCALABLE_SET},
      {"line_scalable", line, point, true, DISTANCE, SCALABLE_SET},
      {"line_as_second_scalable", line, point, false, DISTANCE, SCALABLE_SET},
      {"ellipse_rigid", kEllipse, other, true, DISTANCE, SET},
      {"ellipse_as_second_rigid", kEllipse, other, false, DISTANCE, SET},
      {"ellipse_scalable", kEllipse, other, true, DISTANCE, SCALABLE_SET},
      {"ellipse_as_second_scalable", kEllipse, other, false, DISTANCE, SCALABLE_SET},
      {"ellipse_on_the_set_centre_scalable",
       {ELLIPSE, {-0.6, 0.9, 0.4, 3.0, 1.5}},
       other,
       true,
       DISTANCE,
       SCALABLE_SET},
  };
  const V c(-0.6, 0.9);
  const double ls = 1.6;
  for (const SetCase& k : cases) {
    SCOPED_TRACE(k.name);
    ZRV2_dimension_data data(nullptr, nullptr, k.kind, ctx(), nullptr, nullptr);
    const int n = k.set_kind == SET ? 3 : 4;
    // The first derivatives of the case's measure; a curve member turns about its set's reference
    // point, so its context takes that point.
    const auto first_derivatives = [&](ZRV2_derivative_context& cm, ZRV2_derivative_context& cf, ZRV2_geometry* gm,
                                       ZRV2_geometry* gf, const V& centre) {
      ZRV2_derivative_context& c0 = k.member_first ? cm : cf;
      ZRV2_derivative_context& c1 = k.member_first ? cf : cm;
      if (k.member.kind != ELLIPSE) {
        c0.dimension_derivatives(c1, &data, 0, 0, 1);
        return;
      }
      cm.centre = centre;
      c0.parametric_derivatives(c1, eval(k.member_first ? gm : gf, 0.9), eval(k.member_first ? gf : gm, 0.9), nullptr,
                                nullptr, 0, nullptr, nullptr, nullptr);
    };
    // Gradients of the member (in set freedoms) and of the other geometry (own freedoms).
    const auto gradients = [&](const Shape& member, const Shape& free, const V& centre, double* gs, double* go) {
      auto gm = make(member);
      auto gf = make(free);
      ZRV2_derivative_context cm(gm.get(), 1e-8, 1e-10), cf(gf.get(), 1e-8, 1e-10);
      k.member_first ? prepare(cm, cf) : prepare(cf, cm);
      first_derivatives(cm, cf, gm.get(), gf.get(), centre);
      ZRV2_derivative_context set;
      set.centre = centre;
      set.length_scale = ls;
      if (k.set_kind == SET) cm.chain_to_rigid_set(set);
      else cm.chain_to_scalable_set(set);
      for (int j = 0; j < n; ++j) gs[j] = set.derivatives[j];
      for (int j = 0; j < freedoms(free); ++j) go[j] = cf.derivatives[j];
    };
    auto gm = make(k.member);
    auto gf = make(k.other);
    ZRV2_derivative_context cm(gm.get(), 1e-8, 1e-10), cf(gf.get(), 1e-8, 1e-10);
    k.member_first ? prepare(cm, cf) : prepare(cf, cm);
    first_derivatives(cm, cf, gm.get(), gf.get(), c);
    zrv2_block hmm = {}, hff = {}, hmf = {}, hfm = {};
    ZRV2_derivative_context& c0 = k.member_first ? cm : cf;
    ZRV2_derivative_context& c1 = k.member_first ? cf : cm;
    double(*h00)[7] = k.member_first ? hmm : hff;
    double(*h11)[7] = k.member_first ? hff : hmm;
    double(*h01)[7] = k.member_first ? hmf : hfm;
    if (k.member.kind == ELLIPSE) {
      c0.parametric_second_derivatives(c1, eval(c0.geometry, 0.9), eval(c1.geometry, 0.9), nullptr, nullptr, nullptr,
                                       h00, h11, h01);
    } else {
      c0.dimension_second_derivatives(c1, &data, 0, 0, h00, h11, h01);
    }
    if (!k.member_first) {
      for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j) hmf[i][j] = hfm[j][i];
    }
    ZRV2_derivative_context set;
    set.centre = c;
    set.length_scale = ls;
    set.geometry = nullptr;
    zrv2_block own = {}, cross = {};
    if (k.set_kind == SET) cm.hessian_to_set(set, hmm, own);
    else cm.hessian_to_scalable_set(set, hmm, own);
    // The cross block with the set's context standing for the member and the free geometry's own.
    ZRV2_geometry set_geometry(k.set_kind, nullptr, &state, ctx(), 1);
    set.geometry = &set_geometry;
    zrv2_cross_hessian_to_sets(cm, cf, set, cf, hmf, cross);
    const double h = 1e-6;
    double largest = 0.0;
    for (int j = 0; j < n; ++j) {
      double gp[4], gmn[4], op[3], om[3];
      const V cp(c.x + (j == 0 ? h : 0.0), c.y + (j == 1 ? h : 0.0));
      const V cn(c.x - (j == 0 ? h : 0.0), c.y - (j == 1 ? h : 0.0));
      gradients(set_rules::moved_by_set(k.member, j, h, c, ls), k.other, cp, gp, op);
      gradients(set_rules::moved_by_set(k.member, j, -h, c, ls), k.other, cn, gmn, om);
      for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(own[i][j], (gp[i] - gmn[i]) / (2 * h), 1e-5) << "set block " << i << ", " << j;
        largest = std::max(largest, std::fabs(own[i][j]));
      }
      for (int i = 0; i < freedoms(k.other); ++i)
        EXPECT_NEAR(cross[j][i], (op[i] - om[i]) / (2 * h), 1e-5) << "cross block " << j << ", " << i;
    }
    // The cross block once more, moving the free geometry.
    const V fc = k.member_first ? V(-2.0, 0.25) : V(0.5, -1.0);
    const double fs = k.member_first ? 3.0 : 2.0;
    for (int j = 0; j < freedoms(k.other); ++j) {
      double gp[4], gmn[4], op[3], om[3];
      gradients(k.member, moved(k.other, j, h, fc, fs), c, gp, op);
      gradients(k.member, moved(k.other, j, -h, fc, fs), c, gmn, om);
      for (int i = 0; i < n; ++i)
        EXPECT_NEAR(cross[i][j], (gp[i] - gmn[i]) / (2 * h), 1e-5)
            << "cross block by the free geometry " << i << ", " << j;
    }
    EXPECT_GT(largest, 1e-2);
  }
}

// A circle member whose measure is a quadratic in its own freedoms (centre and radius; gradient
// g + H (q - q0), with radius entries mixed into the centre's): its block in set freedoms must be the
// change of the chained gradient J^T g as the set moves, J the member's Jacobian where the set moved
// it. Under a scalable set the radius grows with the scale, so the mixed and the radius entries reach
// the scale and rotation entries; a rigid set leaves the radius alone.
TEST_F(ParametricKernelTest, CircleSetRulesMatchDifferencesOfAQuadraticInTheCirclesFreedoms) {
  const Shape circle{CIRCLE, {2.1, 1.7, 0.5}};
  const double g0[3] = {0.6, -0.8, 0.9};
  const double h[3][3] = {{1.5, 0.25, -0.7}, {0.25, 0.5, 0.4}, {-0.7, 0.4, 2.0}};
  const V c(-0.6, 0.9);
  const double ls = 1.6;
  for (const int set_kind : {SET, SCALABLE_SET}) {
    SCOPED_TRACE(set_kind);
    const int n = set_kind == SET ? 3 : 4;
    // The gradient in set freedoms with the member at `member` and the set's reference point at `centre`.
    const auto chained = [&](const Shape& member, const V& centre, double* out) {
      auto g = make(member);
      ZRV2_derivative_context cm(g.get(), 1e-8, 1e-10);
      ZRV2_derivative_context set;
      set.centre = centre;
      set.length_scale = ls;
      zrv2_block j = {};
      if (set_kind == SET) cm.set_member_jacobian(set, j);
      else cm.scalable_set_member_jacobian(set, j);
      double grad[3];
      for (int i = 0; i < 3; ++i) {
        grad[i] = g0[i];
        for (int k = 0; k < 3; ++k) grad[i] += h[i][k] * (member.data[k] - circle.data[k]);
      }
      for (int col = 0; col < n; ++col) {
        out[col] = 0.0;
        for (int i = 0; i < 3; ++i) out[col] += j[i][col] * grad[i];
      }
    };
    auto g = make(circle);
    ZRV2_derivative_context cm(g.get(), 1e-8, 1e-10);
    for (int i = 0; i < 3; ++i) cm.derivatives[i] = g0[i];
    ZRV2_derivative_context set;
    set.centre = c;
    set.length_scale = ls;
    zrv2_block member = {}, own = {};
    for (int i = 0; i < 3; ++i)
      for (int k = 0; k < 3; ++k) member[i][k] = h[i][k];
    if (set_kind == SET) cm.hessian_to_set(set, member, own);
    else cm.hessian_to_scalable_set(set, member, own);
    const double step = 1e-6;
    for (int col = 0; col < n; ++col) {
      const V cp(c.x + (col == 0 ? step : 0.0), c.y + (col == 1 ? step : 0.0));
      const V cn(c.x - (col == 0 ? step : 0.0), c.y - (col == 1 ? step : 0.0));
      double plus[4], minus[4];
      chained(set_rules::moved_by_set(circle, col, step, c, ls), cp, plus);
      chained(set_rules::moved_by_set(circle, col, -step, c, ls), cn, minus);
      for (int row = 0; row < n; ++row)
        EXPECT_NEAR(own[row][col], (plus[row] - minus[row]) / (2 * step), 1e-6) << row << ", " << col;
    }
    if (set_kind == SCALABLE_SET) {
      EXPECT_GT(std::fabs(own[3][3]), 0.1);
    }
  }
}

// A curve member (its freedoms x, y, turn and the next index) moves with its set by a constant
// Jacobian, so its block in set freedoms is J^T H J: the turn entries carry the member's and the set's
// rotation scales, and under a scalable set the index after the turn is scaled like the turn.
TEST_F(ParametricKernelTest, CurveMemberBlocksInSetFreedomsAreTheMembersBlockThroughItsJacobian) {
  zrv2_block member = {};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 4; ++k) member[i][k] = 1.0 / (1.0 + i + k) + (i == k ? 1.0 : 0.0);
  for (const int kind : {PARAMETRIC, SPLINE, CONIC, OFFSET_PARAMETRIC}) {
    for (const int set_kind : {SET, SCALABLE_SET}) {
      SCOPED_TRACE(testing::Message() << "curve kind " << kind << ", set kind " << set_kind);
      ZRV2_geometry curve(kind, nullptr, &state, ctx(), 1);
      ZRV2_derivative_context cm(&curve, 1e-8, 1e-10);
      cm.length_scale = 2.5;
      cm.derivatives[0] = 0.6;
      cm.derivatives[1] = -0.8;
      cm.derivatives[2] = 0.3;
      ZRV2_derivative_context set;
      set.centre = V(-0.6, 0.9);
      set.length_scale = 1.6;
      zrv2_block own = {}, j = {};
      if (set_kind == SET) {
        cm.hessian_to_set(set, member, own);
        cm.set_member_jacobian(set, j);
      } else {
        cm.hessian_to_scalable_set(set, member, own);
        cm.scalable_set_member_jacobian(set, j);
      }
      for (int a = 0; a < 4; ++a)
        for (int b = 0; b < 4; ++b) {
          double jhj = 0.0;
          for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k) jhj += j[i][a] * member[i][k] * j[k][b];
          EXPECT_NEAR(own[a][b], jhj, 1e-12) << a << ", " << b;
        }
      EXPECT_NEAR(own[2][2], member[2][2] * 2.5 * 2.5 / (1.6 * 1.6), 1e-12);
    }
  }
}

// An ellipse member whose equation reads only its centre: the rigid set's diagonal rule treats it as a
// point at the centre, while its Jacobian (and so every cross block) keeps the ellipse's row.
TEST_F(ParametricKernelTest, ACentreOnlyEllipseMemberIsAPointOnTheDiagonalOnly) {
  auto e = make(kEllipse);
  ZRV2_derivative_context ce(e.get(), 1e-8, 1e-10);
  ce.centre = V(0.5, -1.0);
  ce.length_scale = 2.0;
  ce.derivatives[0] = 0.6;
  ce.derivatives[1] = -0.8;
  ZRV2_derivative_context set;
  set.centre = V(-0.6, 0.9);
  set.length_scale = 1.6;
  zrv2_block member = {}, as_ellipse = {}, as_point = {};
  member[0][0] = 1.5;
  member[0][1] = member[1][0] = 0.25;
  member[1][1] = 0.5;
  member[2][2] = 0.75;
  ce.hessian_to_set(set, member, as_ellipse);
  ce.centre_only = 1;
  ce.hessian_to_set(set, member, as_point);
  // The point rule at the centre (1, 2): v = perp(centre - c), w = c - centre.
  const V p(1.0, 2.0), v(p.y - 0.9, -(p.x + 0.6)), w(-0.6 - p.x, 0.9 - p.y);
  EXPECT_NEAR(as_point[0][2], (1.5 * v.x + 0.25 * v.y) / 1.6, 1e-12);
  EXPECT_NEAR(as_point[2][2],
              (v.x * v.x * 1.5 + 2 * v.x * v.y * 0.25 + v.y * v.y * 0.5 + 0.6 * w.x - 0.8 * w.y) / (1.6 * 1.6), 1e-12);
  // Without the flag the ellipse's own turn carries over.
  EXPECT_NEAR(as_ellipse[2][2], 0.75 * 2.0 * 2.0 / (1.6 * 1.6), 1e-12);
  EXPECT_EQ(as_ellipse[0][2], 0.0);
  zrv2_block j = {};
  ce.set_member_jacobian(set, j);
  EXPECT_EQ(j[0][0], 1.0);
  EXPECT_EQ(j[1][1], 1.0);
  EXPECT_NEAR(j[2][2], 2.0 / 1.6, 1e-15);
  EXPECT_EQ(j[5][3], 1.0);
  EXPECT_EQ(j[0][2], 0.0);
}

}  // namespace
}  // namespace geometry_test
