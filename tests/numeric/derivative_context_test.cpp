// The derivative context: reset of derivatives and step limits by geometry kind, the angle helper,
// and the chain rules of a member's derivatives to the freedoms of its set, checked against worked
// values and against difference quotients of a rotated member.

#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "geometry/geometry_fixture.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "numeric/derivative_context.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

constexpr double kEighth = 0.39269908169872414;
constexpr double kPi = 3.14159265358979323846;

class DerivativeContextTest : public GeometryFixture {
 protected:
  double lin() const { return ctx()->linear_resolution; }
  double ang() const { return ctx()->angular_resolution; }
};

TEST_F(DerivativeContextTest, ResetByKind) {
  ZRV2_point p(ZRV2_vector_2d(1.0, 2.0), &state, ctx());
  ZRV2_line l(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  const double ratio = lin() / ang();
  ZRV2_derivative_context pc(&p, lin(), ang());
  EXPECT_DOUBLE_EQ(pc.step_limits[0], ratio);
  EXPECT_DOUBLE_EQ(pc.step_limits[1], ratio);
  ZRV2_derivative_context lc(&l, lin(), ang());
  lc.length_scale = 3.0;
  lc.derivatives[0] = 5.0;
  lc.centre_only = 1;
  lc.reset(lin(), ang());
  EXPECT_DOUBLE_EQ(lc.step_limits[0], ratio);
  EXPECT_DOUBLE_EQ(lc.step_limits[1], 3.0 * kEighth);
  EXPECT_EQ(lc.derivatives[0], 0.0);
  EXPECT_EQ(lc.centre_only, 0);
  EXPECT_DOUBLE_EQ(lc.parameter_step_limit, ratio);
  EXPECT_EQ(lc.length_scale, 3.0);  // scales survive a reset
}

// The scale freedom of a uni-scalable set: at or above scale 1 its limit is the plain ratio; below
// it the limit grows as 1 / scale, the scale held at the relative tolerance at least.
TEST_F(DerivativeContextTest, UniScalableSetScaleLimitFollowsTheScale) {
  const double ratio = lin() / ang();
  const double eps = ctx()->relative_tolerance;
  struct Case {
    double scale;
    double limit;
  };
  const Case cases[] = {{2.0, ratio}, {1.0, ratio}, {0.5, 2.0 * ratio}, {0.0, ratio / eps}};
  for (const Case& c : cases) {
    ZRV2_geometry set(UNI_SCALABLE_SET, nullptr, &state, ctx(), 1);
    set.scale_about(ZRV2_vector_2d(0.0, 0.0), c.scale, 0);
    ASSERT_DOUBLE_EQ(zrv2_current_scale_factor(&set), c.scale) << c.scale;
    ZRV2_derivative_context sc(&set, lin(), ang());
    sc.length_scale = 4.0;
    sc.reset(lin(), ang());
    EXPECT_DOUBLE_EQ(sc.step_limits[2], 4.0 * kEighth) << c.scale;  // the rotation freedom
    EXPECT_NEAR(sc.step_limits[3], c.limit, 1e-9 * c.limit) << c.scale;
    EXPECT_DOUBLE_EQ(sc.step_limits[0], ratio) << c.scale;
  }
}

// The block of a point member of a uni-scalable set against differences of the chained gradient:
// f = |P - Q|^2, the set turned clockwise (rotation scale 3) and stretched along u (scale-freedom
// scale 5). The scale entries carry 1 / S and the turn entries 1 / L_s.
TEST_F(DerivativeContextTest, UniScalableSetPointBlockMatchesTheChainedGradient) {
  using V = ZRV2_vector_2d;
  const V c(1.0, 0.5), q(0.0, 2.0), p0(3.0, 1.0);
  const double ls = 3.0, S = 5.0;
  ZRV2_uni_scalable_set set_geometry(nullptr, &state, ctx(), 1);
  set_geometry.set_scaling_direction(V(0.8, 0.6));
  const V u(0.8, 0.6);
  ZRV2_derivative_context set(&set_geometry, lin(), ang());
  set.centre = c;
  set.length_scale = ls;
  set.second_scale = S;
  // The set-level gradient with the member point at p and the set's reference point at centre.
  const auto gradient = [&](V p, V centre, double out[4]) {
    set.centre = centre;
    ZRV2_point member(p, &state, ctx());
    ZRV2_derivative_context mc(&member, lin(), ang());
    mc.derivatives[0] = 2.0 * (p.x - q.x);
    mc.derivatives[1] = 2.0 * (p.y - q.y);
    mc.chain_to_uni_scalable_set(set);
    for (int i = 0; i < 4; ++i) out[i] = set.derivatives[i];
  };
  ZRV2_point member(p0, &state, ctx());
  ZRV2_derivative_context mc(&member, lin(), ang());
  mc.derivatives[0] = 2.0 * (p0.x - q.x);
  mc.derivatives[1] = 2.0 * (p0.y - q.y);
  double h[7][7] = {};
  h[0][0] = h[1][1] = 2.0;
  double block[7][7] = {};
  mc.hessian_to_uni_scalable_set(set, h, block);
  // Moves of the member by the set's freedoms: x, y (the set's reference point goes along), a
  // clockwise turn, a stretch along u.
  const auto centre_after = [&](int freedom, double step) {
    return freedom == 0 ? V(c.x + step, c.y) : freedom == 1 ? V(c.x, c.y + step) : c;
  };
  const auto moved = [&](int freedom, double step) {
    const V e(p0.x - c.x, p0.y - c.y);
    if (freedom == 0) return V(p0.x + step, p0.y);
    if (freedom == 1) return V(p0.x, p0.y + step);
    if (freedom == 2) {
      const double a = step / ls;
      return V(c.x + e.x * std::cos(a) + e.y * std::sin(a), c.y - e.x * std::sin(a) + e.y * std::cos(a));
    }
    const double along = (e.x * u.x + e.y * u.y) * step / S;
    return V(p0.x + along * u.x, p0.y + along * u.y);
  };
  const double d = 1e-5;
  // Every entry whose difference leaves the stretch direction alone (a turn would turn it too).
  const int pairs[][2] = {{0, 0}, {1, 1}, {0, 1}, {0, 3}, {1, 3}, {3, 3}, {3, 0}, {3, 1}, {2, 2}, {2, 0}, {2, 1}};
  for (const auto& ij : pairs) {
    double plus[4], minus[4];
    gradient(moved(ij[1], d), centre_after(ij[1], d), plus);
    gradient(moved(ij[1], -d), centre_after(ij[1], -d), minus);
    EXPECT_NEAR(block[ij[0]][ij[1]], (plus[ij[0]] - minus[ij[0]]) / (2.0 * d), 1e-6) << ij[0] << " " << ij[1];
  }
  EXPECT_NE(block[3][3], 0.0);
}

TEST_F(DerivativeContextTest, WithoutGeometryNothingIsChained) {
  ZRV2_derivative_context none(nullptr, lin(), ang());
  EXPECT_EQ(zrv2_context_geometry_kind(&none), NOT_GEOMETRY);
  EXPECT_EQ(zrv2_context_geometry_kind(nullptr), NOT_GEOMETRY);
  none.derivatives[0] = 1.0;
  ZRV2_derivative_context set(nullptr, lin(), ang());
  set.derivatives[0] = 7.0;
  none.chain_to_rigid_set(set);
  none.chain_to_scalable_set(set);
  none.chain_to_uni_scalable_set(set);
  EXPECT_EQ(set.derivatives[0], 7.0);
}

TEST_F(DerivativeContextTest, AngleOf) {
  EXPECT_EQ(zrv2_angle_of(1e-20, -1e-20, 1e-15), 0.0);
  EXPECT_DOUBLE_EQ(zrv2_angle_of(-1.0, 0.0, 1e-15), 1.5 * kPi);
  EXPECT_DOUBLE_EQ(zrv2_angle_of(1.0, 0.0, 1e-15), 0.5 * kPi);
}

TEST_F(DerivativeContextTest, RotationFreedomIndexByKind) {
  const std::pair<int, int> cases[] = {{POINT, -1}, {LINE, 1},           {CIRCLE, -1}, {ELLIPSE, 2},       {SPLINE, 2},
                                       {SET, 2},    {LINEAR_PATTERN, 1}, {NUMBER, -1}, {OFFSET_ELLIPSE, 2}};
  for (auto [kind, index] : cases) EXPECT_EQ(zrv2_rotation_freedom_index(kind), index) << kind;
}

TEST_F(DerivativeContextTest, PointMemberOfARigidSet) {
  // f = y of a point at P = (3, 1); the set turns clockwise about R = (1, 1) with rotation scale 2.
  ZRV2_point p(ZRV2_vector_2d(3.0, 1.0), &state, ctx());
  ZRV2_geometry set_geometry(SET, nullptr, &state, ctx(), 1);
  ZRV2_derivative_context member(&p, lin(), ang());
  member.derivatives[0] = 0.0;
  member.derivatives[1] = 1.0;
  ZRV2_derivative_context set(&set_geometry, lin(), ang());
  set.centre = ZRV2_vector_2d(1.0, 1.0);
  set.length_scale = 2.0;
  member.chain_to_rigid_set(set);
  EXPECT_DOUBLE_EQ(set.derivatives[0], 0.0);
  EXPECT_DOUBLE_EQ(set.derivatives[1], 1.0);
  // Clockwise turn by t = value / 2: y = 1 - 2 sin t, so df/dvalue = -1 at the start.
  const double h = 1e-7;
  const double fd = ((1.0 - 2.0 * std::sin(h / 2.0)) - 1.0) / h;
  EXPECT_NEAR(set.derivatives[2], fd, 1e-7);
  // At the set's reference point the rotation entry vanishes.
  set.centre = ZRV2_vector_2d(3.0, 1.0);
  member.chain_to_rigid_set(set);
  EXPECT_EQ(set.derivatives[2], 0.0);
}

TEST_F(DerivativeContextTest, MembersOfAScalableSet) {
  ZRV2_geometry set_geometry(SCALABLE_SET, nullptr, &state, ctx(), 1);
  ZRV2_derivative_context set(&set_geometry, lin(), ang());
  set.centre = ZRV2_vector_2d(1.0, 0.0);
  set.length_scale = 2.0;
  {
    // Point at (4, 0), f = x: scaling about R by k moves x to 1 + 3k, df/dk = 3; in scale units / 2.
    ZRV2_point p(ZRV2_vector_2d(4.0, 0.0), &state, ctx());
    ZRV2_derivative_context member(&p, lin(), ang());
    member.derivatives[0] = 1.0;
    member.chain_to_scalable_set(set);
    EXPECT_DOUBLE_EQ(set.derivatives[3], 3.0 / 2.0);
    EXPECT_DOUBLE_EQ(set.derivatives[0], 1.0);
  }
  {
    // Circle at (1, 2), radius 0.5, f = radius: the scale entry is r m[2] / 2.
    ZRV2_circle c(ZRV2_vector_2d(1.0, 2.0), 0.5, &state, ctx());
    ZRV2_derivative_context member(&c, lin(), ang());
    member.derivatives[2] = 1.0;
    member.chain_to_scalable_set(set);
    EXPECT_DOUBLE_EQ(set.derivatives[3], 0.5 / 2.0);
    EXPECT_DOUBLE_EQ(set.derivatives[2], 0.0);
  }
}

TEST_F(DerivativeContextTest, LineMemberOfARigidSet) {
  // Horizontal line y = 1 (direction (1, 0)); f = its offset along the left normal (0, 1).
  ZRV2_line l(ZRV2_vector_2d(0.0, 1.0), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  ZRV2_geometry set_geometry(SET, nullptr, &state, ctx(), 1);
  ZRV2_derivative_context member(&l, lin(), ang());
  member.derivatives[0] = 1.0;
  member.centre = ZRV2_vector_2d(0.0, 1.0);
  ZRV2_derivative_context set(&set_geometry, lin(), ang());
  set.centre = ZRV2_vector_2d(2.0, 1.0);
  set.length_scale = 1.0;
  member.chain_to_rigid_set(set);
  EXPECT_DOUBLE_EQ(set.derivatives[0], 0.0);  // -d.y m0
  EXPECT_DOUBLE_EQ(set.derivatives[1], 1.0);  // d.x m0
  EXPECT_DOUBLE_EQ(set.derivatives[2], 2.0);  // ((R - Q) . d) m0
}

TEST_F(DerivativeContextTest, KindHelpers) {
  EXPECT_EQ(zrv2_circle_kind(FIXED_RADIUS_CIRCLE), CIRCLE);
  EXPECT_EQ(zrv2_circle_kind(LINE), LINE);
  EXPECT_TRUE(zrv2_is_parametric_kind(OFFSET_PARAMETRIC));
  EXPECT_FALSE(zrv2_is_parametric_kind(ELLIPSE));
  ZRV2_point p(ZRV2_vector_2d(0.0, 0.0), &state, ctx());
  ZRV2_line l(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  ZRV2_geometry e(ELLIPSE, nullptr, &state, ctx(), 1);
  ZRV2_geometry set(SET, nullptr, &state, ctx(), 1);
  struct Case {
    const ZRV2_geometry* g;
    int freedom;
    int index;
  };
  const Case cases[] = {{&p, 0, 0}, {&p, 2, 2}, {&p, 3, -1}, {&l, 0, 3},  {&l, 1, 4},    {&l, 2, -1},
                        {&e, 1, 1}, {&e, 2, 5}, {&e, 4, 7},  {&e, 5, -1}, {&set, 0, -1}, {nullptr, 0, -1}};
  for (const Case& c : cases) EXPECT_EQ(zrv2_combined_freedom_index(c.freedom, c.g), c.index) << c.freedom;
  ZRV2_derivative_context ec(&e, lin(), ang());
  ZRV2_derivative_context pc(&p, lin(), ang());
  EXPECT_DOUBLE_EQ(zrv2_parameter_span(&ec), 2.0 * kPi);
  EXPECT_DOUBLE_EQ(zrv2_parameter_span(&pc), 1.0);
  EXPECT_DOUBLE_EQ(zrv2_parameter_span(nullptr), 1.0);
}

TEST_F(DerivativeContextTest, ObjectiveDerivativesAndAnalysisSetUp) {
  ZRV2_point a(ZRV2_vector_2d(3.0, 4.0), &state, ctx());
  ZRV2_circle c(ZRV2_vector_2d(1.0, 1.0), 2.0, &state, ctx());
  ZRV2_derivative_context ac(&a, lin(), ang());
  ZRV2_derivative_context cc(&c, lin(), ang());
  ac.objective_derivatives(cc);
  EXPECT_DOUBLE_EQ(ac.derivatives[0], 4.0);
  EXPECT_DOUBLE_EQ(ac.derivatives[1], 6.0);
  EXPECT_DOUBLE_EQ(cc.derivatives[0], -4.0);
  EXPECT_DOUBLE_EQ(cc.derivatives[1], -6.0);
  EXPECT_DOUBLE_EQ(zrv2_reference_distance_squared(&a, &c), 13.0);
  EXPECT_EQ(zrv2_reference_distance_squared(&a, nullptr), 0.0);
  state.angle_scale = 3.0;
  cc.prepare_for_analysis();
  EXPECT_DOUBLE_EQ(cc.centre.x, 1.0);
  EXPECT_DOUBLE_EQ(cc.centre.y, 1.0);
  EXPECT_DOUBLE_EQ(cc.length_scale, 3.0);
  EXPECT_DOUBLE_EQ(cc.size_scale, 3.0 * 2.0 * kPi);
  EXPECT_DOUBLE_EQ(cc.parameter_scale, 1.0 / (2.0 * kPi));
  ac.prepare_for_analysis();
  EXPECT_DOUBLE_EQ(ac.parameter_scale, 1.0);
}

TEST_F(DerivativeContextTest, MotionBetweenPhasesOneAndTwo) {
  ZRV2_point p(ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  // Phase 1 reads record 0, phase 2 record 2.
  p.set_transform_record(translation(1.0, 0.0), 0);
  p.set_transform_record(translation(1.0, 2.0), 2);
  const ZRV2_vector_2d d = zrv2_moved_point(&p, ZRV2_vector_2d(5.0, 5.0));
  EXPECT_NEAR(d.x, 0.0, 1e-12);
  EXPECT_NEAR(d.y, 2.0, 1e-12);
  EXPECT_EQ(state.phase, 0);
  // A line keeps only the normal part of the motion.
  ZRV2_line l(ZRV2_vector_2d(0.0, 0.0), ZRV2_vector_2d(1.0, 0.0), &state, ctx());
  l.set_transform_record(translation(0.0, 0.0), 0);
  l.set_transform_record(translation(3.0, 2.0), 2);
  const ZRV2_vector_2d n = zrv2_moved_point(&l, ZRV2_vector_2d(0.0, 0.0));
  EXPECT_NEAR(n.x, 0.0, 1e-12);
  EXPECT_NEAR(n.y, 2.0, 1e-12);
  EXPECT_EQ(zrv2_moved_point(nullptr, ZRV2_vector_2d(1.0, 1.0)).x, 0.0);
}

}  // namespace
}  // namespace geometry_test
