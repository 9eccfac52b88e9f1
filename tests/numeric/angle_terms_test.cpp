// Angle and direction terms: the end-tangency window, end-tangent angles and their derivatives
// against difference quotients, side-free tangency of circles and lines, and the equal-relative-
// transform equations.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "foundation/newton/bound.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/geometry_fixture.h"
#include "geometry/objects/point_line_circle.h"
#include "numeric/angle_terms.h"
#include "numeric/derivative_context.h"
#include "numeric/fixed_ellipse.h"
#include "resolve/positive_angle.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;
using numeric_test::EllipseShape;
using numeric_test::FixedEllipse;
constexpr double kPi = 3.141592653589793;

// A relative-transform geometry with a fixed value.
class FixedRelativeTransform : public ZRV2_geometry {
 public:
  FixedRelativeTransform(ZRV2_solve_state* state, ZRV2_manager_globals* context, double angle, V w)
      : ZRV2_geometry(RELATIVE_TRANSFORM, nullptr, state, context, 1), angle_(angle), w_(w) {}
  // Replaces the whole of the caller's transform before filling it, so nothing of its earlier
  // value remains, and returns that same object. The integer argument has no effect on the result.
  ZRV2_transform_2d& relative_transform_value(ZRV2_transform_2d& out, int) override {
    out = ZRV2_transform_2d();
    out.set_rotation_pair(std::cos(angle_), std::sin(angle_));
    out.tx = w_.x;
    out.ty = w_.y;
    return out;
  }

 private:
  double angle_;
  V w_;
};

// Fixes the resolutions and sets the angle scale to 1, so angular residuals come out in radians
// unless a test changes the scale.
class AngleTermsTest : public GeometryFixture {
 protected:
  AngleTermsTest() {
    ctx()->linear_resolution = 1e-8;
    ctx()->angular_resolution = 1e-10;
    state.angle_scale = 1.0;
  }
  // Builds dimension data with no dimension behind it; the flags are the one thing that varies
  // between uses. In these tests 0x10 selects the same sense for end tangents and internal contact
  // for circles.
  std::unique_ptr<ZRV2_dimension_data> data(int kind, std::uint32_t flags = 0) {
    auto d = std::make_unique<ZRV2_dimension_data>(nullptr, nullptr, kind, ctx(), nullptr, nullptr);
    d->set_flag(flags);
    return d;
  }
};

// The two normalisations differ near a half turn. The end-angle window is shifted up by a small
// margin: pi + 0.005 stays, pi + 0.02 drops by a full turn, and -pi is raised to pi. The relative
// window has no such margin, so pi + 0.005 already drops to about -3.137 and -pi is left alone.
TEST_F(AngleTermsTest, Windows) {
  const struct {
    double in, end, relative;
  } cases[] = {
      {kPi + 0.005, kPi + 0.005, kPi + 0.005 - 2 * kPi},
      {kPi + 0.02, -kPi + 0.02, -kPi + 0.02},
      {-kPi, kPi, -kPi},
      {-kPi + 0.02, -kPi + 0.02, -kPi + 0.02},
      {0.5, 0.5, 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(zrv2_normalise_end_angle(c.in), c.end, 1e-15) << c.in;
    EXPECT_NEAR(zrv2_normalise_relative_angle(c.in), c.relative, 1e-15) << c.in;
  }
  EXPECT_DOUBLE_EQ(zrv2_turn_half(0.0), kPi);
  // 0.5 + pi is about 3.64, past the margin, so a full turn comes off and leaves about -2.64.
  EXPECT_DOUBLE_EQ(zrv2_turn_half(0.5), 0.5 + kPi - 2 * kPi);
  EXPECT_DOUBLE_EQ(zrv2_turn_half(0.005), 0.005 + kPi);  // inside the window's margin
  // The sine comes first, as in atan2: (-1, 0) points straight down, giving three quarters of a
  // turn instead of -pi/2. A zero vector has no direction and yields 0.
  EXPECT_DOUBLE_EQ(zrv2_positive_angle(-1.0, 0.0), 1.5 * kPi);
  EXPECT_EQ(zrv2_positive_angle(0.0, 0.0), 0.0);
}

TEST_F(AngleTermsTest, EndTangentAngleAgainstALine) {
  ZRV2_line line(V(0, 0), V(1, 0), &state, ctx());
  ZRV2_curve_point end, none;
  // The end tangent and the line both point along x, so the raw difference is zero and the result
  // shows just the half turn that applies without the same-sense flag.
  end.d1 = V(1, 0);
  auto plain = data(TANGENT);
  auto same_sense = data(TANGENT, 0x10);
  EXPECT_DOUBLE_EQ(zrv2_end_tangent_angle(&line, end, none, plain.get()), kPi);  // -pi brought into the window
  EXPECT_DOUBLE_EQ(zrv2_end_tangent_angle(&line, end, none, same_sense.get()), 0.0);
  // The scale is applied after the angle is brought into its window; otherwise 2 pi would have
  // been wrapped back to 0.
  state.angle_scale = 2.0;
  EXPECT_DOUBLE_EQ(zrv2_end_tangent_angle(&line, end, none, plain.get()), 2.0 * kPi);
  ZRV2_point p(V(1, 1), &state, ctx());
  // A point has no direction to compare with, so the result is 0 and not an error.
  EXPECT_EQ(zrv2_end_tangent_angle(&p, end, none, plain.get()), 0.0);
}

TEST_F(AngleTermsTest, SelectorsChooseTheCurveForm) {
  auto other = std::make_unique<FixedEllipse>(&state, ctx(), EllipseShape{V(0, 0), 0.0, 2.0, 1.0});
  ZRV2_curve_point p, q;
  p.point = V(0, 0);
  p.d1 = V(2, 0);
  q.point = V(3, 4);
  q.d1 = V(0, 1);
  auto d = data(TANGENT, 0x10);
  state.angle_scale = 5.0;
  // The foot value is the offset from p to q measured along p's unit tangent: (3, 4) against (1,
  // 0) gives 3. The tangent has length 2, so leaving out the normalisation would show as 6.
  EXPECT_DOUBLE_EQ(zrv2_curve_foot_value(p, q), 3.0);
  EXPECT_EQ(zrv2_end_tangent_angle_selected(other.get(), p, q, d.get(), 0, 1, 0), 0.0);
  EXPECT_DOUBLE_EQ(zrv2_end_tangent_angle_selected(other.get(), p, q, d.get(), 0, 0, 0), 3.0);  // not angle-scaled
  EXPECT_DOUBLE_EQ(zrv2_end_tangent_angle_selected(other.get(), p, q, d.get(), 1, 0, 1), 3.0);
  // With these selectors the angle between the two tangents is used. From (1, 0) to (0, 1) is a
  // quarter turn, multiplied by the angle scale of 5.
  EXPECT_DOUBLE_EQ(zrv2_end_tangent_angle_selected(other.get(), p, q, d.get(), 1, 0, 0), 5.0 * kPi / 2);
}

// The end curve is an ellipse; its angle against a line or a circle is differenced over the
// ellipse's translation and clockwise rotation, the other geometry's freedoms and the parameter.
TEST_F(AngleTermsTest, EndTangentDerivativesMatchDifferenceQuotients) {
  state.angle_scale = 1.5;
  const EllipseShape base{V(1, 2), 0.4, 3.0, 1.5};
  const double t = 0.9, h = 1e-6, rs = 2.0;
  const V R(0.5, 0.25);
  // Rebuilds the ellipse with one freedom stepped by s: the centre's x and y, a turn about R, then
  // the two axes. Index -1 matches none of them and returns the base shape.
  auto moved_ellipse = [&](int j, double s) {
    EllipseShape e = base;
    if (j == 0) e.c.x += s;
    if (j == 1) e.c.y += s;
    if (j == 2) {
      // Rotation steps are lengths, turned into an angle by dividing by the length scale: 1e-6
      // over 2 is 5e-7 radians. The minus sign makes a positive step clockwise.
      const double th = -s / rs;
      const double x = e.c.x - R.x, y = e.c.y - R.y;
      // The centre must travel round R as well as phi changing, because the angle against a circle
      // depends on where the end point lies.
      e.c = V(R.x + std::cos(th) * x - std::sin(th) * y, R.y + std::sin(th) * x + std::cos(th) * y);
      e.phi += th;
    }
    if (j == 3) e.a += s;
    if (j == 4) e.b += s;
    return std::make_unique<FixedEllipse>(&state, ctx(), e);
  };
  auto d = data(TANGENT);
  struct Other {
    const char* name;
    std::function<std::unique_ptr<ZRV2_geometry>(int, double)> make;  // freedom, step
    int freedoms;
  } others[] = {
      {"line",
       [&](int j, double s) -> std::unique_ptr<ZRV2_geometry> {
         // Freedom 0 shifts a line along its normal, which leaves its direction alone, so the step
         // is ignored here and the expected derivative is zero.
         const double a = 0.3 + (j == 1 ? s / 3.0 : 0.0);  // anticlockwise, rotation scale 3 about (0, 0)
         return std::make_unique<ZRV2_line>(V(0, 0), V(std::cos(a), std::sin(a)), &state, ctx());
       },
       2},
      {"circle",
       [&](int j, double s) -> std::unique_ptr<ZRV2_geometry> {
         // Just the centre is stepped; the radius is not among the freedoms compared here.
         return std::make_unique<ZRV2_circle>(V(-2 + (j == 0 ? s : 0.0), 5 + (j == 1 ? s : 0.0)), 1.0, &state, ctx());
       },
       2},
  };
  for (const Other& o : others) {
    SCOPED_TRACE(o.name);
    auto e = moved_ellipse(-1, 0);
    auto g = o.make(-1, 0);
    const ZRV2_curve_point P(e.get(), t, 1, 2), none;
    ZRV2_derivative_context ce(e.get(), 1e-8, 1e-10), co(g.get(), 1e-8, 1e-10);
    // The pivot and the length scales must equal those used when the shapes are stepped, and must
    // be set before the derivatives are computed. A mismatch would make the rotation entries
    // differ from their quotients.
    ce.centre = R;
    ce.length_scale = rs;
    co.length_scale = 3.0;
    // One call fills both contexts: the end curve's derivatives go into ce and the other
    // geometry's into co.
    ce.end_tangent_angle_derivatives(co, P, none, nullptr, nullptr);
    // The curve point is evaluated afresh from the geometry passed in, so a moved ellipse is seen
    // with its moved point and tangent.
    auto angle = [&](ZRV2_geometry* end, ZRV2_geometry* other, double param) {
      const ZRV2_curve_point point(end, param, 1, 2);
      return zrv2_end_tangent_angle(other, point, none, d.get());
    };
    for (int j = 0; j < 5; ++j) {
      auto ep = moved_ellipse(j, h);
      auto em = moved_ellipse(j, -h);
      EXPECT_NEAR(ce.derivatives[j], (angle(ep.get(), g.get(), t) - angle(em.get(), g.get(), t)) / (2 * h), 1e-5)
          << "end freedom " << j;
    }
    for (int j = 0; j < o.freedoms; ++j) {
      auto gp = o.make(j, h);
      auto gm = o.make(j, -h);
      EXPECT_NEAR(co.derivatives[j], (angle(e.get(), gp.get(), t) - angle(e.get(), gm.get(), t)) / (2 * h), 1e-5)
          << "other freedom " << j;
    }
    // The parameter belongs to the end curve, so its derivative is read from ce alone. The shapes
    // stay fixed and t moves by h each way.
    EXPECT_NEAR(ce.parameter_derivative, (angle(e.get(), g.get(), t + h) - angle(e.get(), g.get(), t - h)) / (2 * h),
                1e-5);
  }
}

TEST_F(AngleTermsTest, SideFreeTangency) {
  ZRV2_circle big(V(0, 0), 3.0, &state, ctx()), small(V(2, 0), 1.0, &state, ctx());
  auto internal = data(TANGENT, 0x40 | 0x10);
  auto external = data(TANGENT, 0x40);
  // Internal contact needs the centre distance to equal the difference of the radii: 2 - (3 - 1) =
  // 0. External contact needs their sum, so the same circles give 2 - (3 + 1) = -2.
  EXPECT_NEAR(zrv2_side_free_tangency_residual(&big, &small, internal.get()), 0.0, 1e-15);
  EXPECT_NEAR(zrv2_side_free_tangency_residual(&big, &small, external.get()), -2.0, 1e-15);
  ZRV2_line line(V(0, 0), V(1, 0), &state, ctx());
  ZRV2_circle right(V(4, -5), 5.0, &state, ctx());
  // The centre lies 5 to the right of the line's direction. External contact wants it there,
  // giving 5 - 5 = 0 in either argument order; the internal flag reverses the side, giving -5 - 5
  // = -10.
  EXPECT_NEAR(zrv2_side_free_tangency_residual(&line, &right, external.get()), 0.0, 1e-15);
  EXPECT_NEAR(zrv2_side_free_tangency_residual(&right, &line, external.get()), 0.0, 1e-15);
  EXPECT_NEAR(zrv2_side_free_tangency_residual(&line, &right, internal.get()), -10.0, 1e-15);
  ZRV2_point p(V(0, 0), &state, ctx());
  EXPECT_EQ(zrv2_side_free_tangency_residual(&p, &right, external.get()), 0.0);

  // derivatives of the circle pair: centre direction and radius signs
  ZRV2_derivative_context a(&big, 1e-8, 1e-10), b(&small, 1e-8, 1e-10);
  a.side_free_tangency_derivatives(b, internal.get());
  // Moving the larger circle towards the smaller one shortens the centre distance, hence -1;
  // moving the smaller one away lengthens it. The radii enter as -3 + 1 for internal contact and
  // as -3 - 1 for external, which fixes the signs checked next.
  EXPECT_DOUBLE_EQ(a.derivatives[0], -1.0);
  EXPECT_DOUBLE_EQ(b.derivatives[0], 1.0);
  EXPECT_EQ(a.derivatives[2], -1.0);
  EXPECT_EQ(b.derivatives[2], 1.0);
  a.side_free_tangency_derivatives(b, external.get());
  EXPECT_EQ(a.derivatives[2], -1.0);
  EXPECT_EQ(b.derivatives[2], -1.0);

  // line and circle, either order, against difference quotients of the residual
  for (auto* flags : {internal.get(), external.get()}) {
    for (bool line_first : {true, false}) {
      const double h = 1e-6, rs = 2.0;
      const V Q(1.0, 1.0);
      // Rebuilds both shapes for each call, so a step in one freedom cannot leak into the next.
      // The arguments are the line's shift and turn, then the circle's centre shift and radius
      // change.
      auto residual = [&](double offset, double turn, V shift, double dr) {
        const double ang = 0.3 + turn / rs;
        // the line point turned anticlockwise about Q and moved along the anticlockwise normal
        const V L0(-1.0 - Q.x, 0.5 - Q.y);
        V L(Q.x + std::cos(turn / rs) * L0.x - std::sin(turn / rs) * L0.y,
            Q.y + std::sin(turn / rs) * L0.x + std::cos(turn / rs) * L0.y);
        const V d(std::cos(ang), std::sin(ang));
        L = V(L.x - d.y * offset, L.y + d.x * offset);
        ZRV2_line l(L, d, &state, ctx());
        ZRV2_circle c(V(3 + shift.x, -2 + shift.y), 1.5 + dr, &state, ctx());
        return line_first ? zrv2_side_free_tangency_residual(&l, &c, flags)
                          : zrv2_side_free_tangency_residual(&c, &l, flags);
      };
      const V L0(-1.0, 0.5);
      ZRV2_line l(L0, V(std::cos(0.3), std::sin(0.3)), &state, ctx());
      ZRV2_circle c(V(3, -2), 1.5, &state, ctx());
      ZRV2_derivative_context cl(&l, 1e-8, 1e-10), cc(&c, 1e-8, 1e-10);
      // These must match the pivot and scale used in the residual lambda. The circle's context
      // needs neither, as its freedoms here involve no turning.
      cl.centre = Q;
      cl.length_scale = rs;
      // The call is made on the first geometry's context, in step with the residual's argument
      // order. Each context still receives its own geometry's derivatives, so the checks below are
      // the same for both orders.
      if (line_first) cl.side_free_tangency_derivatives(cc, flags);
      else cc.side_free_tangency_derivatives(cl, flags);
      const V z(0, 0);
      // The residual is a signed distance less the radius, so it is linear in the shift, the
      // centre and the radius; the turn is the one curved freedom.
      EXPECT_NEAR(cl.derivatives[0], (residual(h, 0, z, 0) - residual(-h, 0, z, 0)) / (2 * h), 1e-6);
      EXPECT_NEAR(cl.derivatives[1], (residual(0, h, z, 0) - residual(0, -h, z, 0)) / (2 * h), 1e-6);
      EXPECT_NEAR(cc.derivatives[0], (residual(0, 0, V(h, 0), 0) - residual(0, 0, V(-h, 0), 0)) / (2 * h), 1e-6);
      EXPECT_NEAR(cc.derivatives[1], (residual(0, 0, V(0, h), 0) - residual(0, 0, V(0, -h), 0)) / (2 * h), 1e-6);
      EXPECT_NEAR(cc.derivatives[2], (residual(0, 0, z, h) - residual(0, 0, z, -h)) / (2 * h), 1e-6);
    }
  }
}

// A code tells which quantity an equation compares, and -1 means there is no such equation. For a
// line, state 3 joins the other two: code 2 from state 1, then code 3 from state 2. A point has
// equations in state 3 alone, one for each coordinate.
TEST_F(AngleTermsTest, RelativeTransformCodes) {
  ZRV2_point p(V(0, 0), &state, ctx());
  ZRV2_line l(V(0, 0), V(1, 0), &state, ctx());
  FixedEllipse e(&state, ctx(), EllipseShape{V(0, 0), 0.0, 2.0, 1.0});
  const struct {
    ZRV2_geometry* a;
    int state, equation, code;
  } cases[] = {
      {&p, 1, 0, -1}, {&p, 2, 0, -1}, {&p, 3, 0, 0}, {&p, 3, 1, 1}, {&l, 1, 0, 2}, {&l, 2, 0, 3}, {&l, 3, 0, 2},
      {&l, 3, 1, 3},  {&e, 1, 0, 0},  {&e, 1, 1, 1}, {&e, 2, 0, 4}, {&e, 3, 1, 1}, {&e, 3, 2, 4}, {&e, 4, 0, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zrv2_relative_transform_code(c.a, c.state, c.equation), c.code)
        << "kind " << c.a->kind() << " state " << c.state << " equation " << c.equation;
    // Codes 3 and 4 are the angular ones, so this query must agree with the code table for every
    // row, including those with code -1.
    EXPECT_EQ(zrv2_relative_transform_equation_is_angular(c.a, c.state, c.equation), c.code == 3 || c.code == 4);
  }
  EXPECT_EQ(zrv2_relative_transform_code(nullptr, 3, 0), -1);
}

TEST_F(AngleTermsTest, RelativeTransformResidualsAndDerivatives) {
  auto d = data(EQUAL_RELATIVE_TRANSFORM);
  FixedRelativeTransform identity_shift(&state, ctx(), 0.0, V(1, 2));
  ZRV2_point a0(V(0, 0), &state, ctx()), b0(V(1, 2), &state, ctx());
  // The transform carries A's point (0, 0) by (1, 2) exactly onto B's, so both coordinate
  // equations vanish.
  EXPECT_NEAR(zrv2_relative_transform_residual(&a0, &b0, &identity_shift, d.get(), 3, 0), 0.0, 1e-15);
  EXPECT_NEAR(zrv2_relative_transform_residual(&a0, &b0, &identity_shift, d.get(), 3, 1), 0.0, 1e-15);

  // Point equations against difference quotients over A's point, B's point and the transform.
  const double angle = 0.7, h = 1e-6, rsX = 2.0;
  const V PA(1.5, -0.5), PB(0.25, 3.0), w(1, 2);
  for (int eq = 0; eq < 2; ++eq) {
    // Steps one operand at a time: A's point, B's point, the transform's translation or its
    // rotation. The turn is a length, so it is divided by rsX just as the context's length_scale
    // does.
    auto residual = [&](V pa, V pb, V dw, double turn) {
      ZRV2_point a(pa, &state, ctx()), b(pb, &state, ctx());
      // the pair (cr, sr) turns clockwise by its angle; the transform's freedom turns anticlockwise
      FixedRelativeTransform x(&state, ctx(), angle - turn / rsX, V(w.x + dw.x, w.y + dw.y));
      return zrv2_relative_transform_residual(&a, &b, &x, d.get(), 3, eq);
    };
    ZRV2_point a(PA, &state, ctx()), b(PB, &state, ctx());
    FixedRelativeTransform x(&state, ctx(), angle, w);
    ZRV2_derivative_context ca(&a, 1e-8, 1e-10), cb(&b, 1e-8, 1e-10), cx(&x, 1e-8, 1e-10);
    cx.length_scale = rsX;
    // A single call fills all three contexts for the one equation eq, so the loop builds fresh
    // contexts for each equation.
    ca.relative_transform_derivatives(cb, cx, 3, eq);
    const V z(0, 0), hx(h, 0), hy(0, h), mhx(-h, 0), mhy(0, -h);
    auto plus = [](V p, V q) { return V(p.x + q.x, p.y + q.y); };
    EXPECT_NEAR(ca.derivatives[0], (residual(plus(PA, hx), PB, z, 0) - residual(plus(PA, mhx), PB, z, 0)) / (2 * h),
                1e-6);
    EXPECT_NEAR(ca.derivatives[1], (residual(plus(PA, hy), PB, z, 0) - residual(plus(PA, mhy), PB, z, 0)) / (2 * h),
                1e-6);
    // B's own coordinate enters the residual with factor 1, so an exact value is expected here in
    // place of a quotient.
    EXPECT_NEAR(cb.derivatives[eq], (eq == 0 ? 1.0 : 1.0), 1e-15);
    EXPECT_NEAR(cx.derivatives[0], (residual(PA, PB, hx, 0) - residual(PA, PB, mhx, 0)) / (2 * h), 1e-6);
    EXPECT_NEAR(cx.derivatives[1], (residual(PA, PB, hy, 0) - residual(PA, PB, mhy, 0)) / (2 * h), 1e-6);
    EXPECT_NEAR(cx.derivatives[2], (residual(PA, PB, z, h) - residual(PA, PB, z, -h)) / (2 * h), 1e-6);
  }

  // Line angle: scaled by A's angle scale, full-turn limits on the three rotations.
  state.angle_scale = 3.0;
  ZRV2_line la(V(0, 0), V(1, 0), &state, ctx()), lb(V(0, 0), V(0, 1), &state, ctx());
  FixedRelativeTransform x(&state, ctx(), 0.0, V(0, 0));
  // A points along x and B along y with no rotation between them, so the difference is pi/2, times
  // the scale of 3.
  EXPECT_NEAR(zrv2_relative_transform_residual(&la, &lb, &x, d.get(), 2, 0), 3.0 * kPi / 2, 1e-12);
  // Reversing A adds a half turn to its direction: pi/2 - pi = -pi/2. The attribute stays set on d
  // from here on.
  d->set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 0);  // A's direction reversed
  EXPECT_NEAR(zrv2_relative_transform_residual(&la, &lb, &x, d.get(), 2, 0), 3.0 * -kPi / 2, 1e-12);
  ZRV2_derivative_context ca(&la, 1e-8, 1e-10), cb(&lb, 1e-8, 1e-10), cx(&x, 1e-8, 1e-10);
  ca.length_scale = 2.0;
  ca.relative_transform_derivatives(cb, cx, 2, 0);
  // A rotation derivative is the angle scale over the context's length scale: 3 / 2 for A, which
  // was given 2, and 3 for the other two. A and the transform are subtracted, hence their negative
  // signs.
  EXPECT_DOUBLE_EQ(ca.derivatives[1], -3.0 / 2.0);
  EXPECT_DOUBLE_EQ(cb.derivatives[1], 3.0);
  EXPECT_DOUBLE_EQ(cx.derivatives[2], -3.0);
  // A step limit is one full turn expressed as a length, 2 pi times the length scale, so A's is
  // twice the transform's. The angle scale plays no part in it.
  EXPECT_DOUBLE_EQ(ca.step_limits[1], 2.0 * 2.0 * kPi);
  EXPECT_DOUBLE_EQ(cx.step_limits[2], 2.0 * kPi);
}

TEST_F(AngleTermsTest, UnitDirectionDerivatives) {
  const V p1(4, 5), p2(1, 1);
  V out[4];
  // The difference of the points is (3, 4) with length 5, so the first entry should be (1/5 -
  // 9/125, -12/125) = (0.128, -0.096).
  zrv2_unit_direction_derivatives(p1, p2, 1e-12, out);
  const double h = 1e-6;
  auto unit = [](V a, V b) {
    const double l = std::hypot(a.x - b.x, a.y - b.y);
    return V((a.x - b.x) / l, (a.y - b.y) / l);
  };
  const V ux = unit(V(4 + h, 5), p2), mx = unit(V(4 - h, 5), p2);
  expect_near(out[0], (ux.x - mx.x) / (2 * h), (ux.y - mx.y) / (2 * h), 1e-8);
  // The direction depends on p1 - p2 alone, so moving p2 has exactly the opposite effect to moving
  // p1, and no tolerance is needed.
  expect_near(out[3], -out[1].x, -out[1].y, 0.0);
  // The first argument is the threshold. A denominator of 1e-12 falls below it and is replaced by
  // 1, which avoids a huge quotient, while 2.0 passes through unchanged.
  EXPECT_EQ(zrv2_denominator_or_one(1e-9, 1e-12), 1.0);
  EXPECT_EQ(zrv2_denominator_or_one(1e-9, 2.0), 2.0);
}

}  // namespace
}  // namespace geometry_test
