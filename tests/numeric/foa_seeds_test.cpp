// Probe seeds of the freedom analysis: which entries each probe writes, the kind dispatch of the
// two-point seed, the degenerate two-point turn, and the rotation entries of the symmetric-pair seed
// against difference quotients of the measure they seed.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "geometry/geometry_fixture.h"
#include "geometry/objects/point_line_circle.h"
#include "numeric/derivative_context.h"
#include "numeric/foa_seeds.h"
#include "zrv/zrv_enums.h"

namespace geometry_test {
namespace {

using V = ZRV2_vector_2d;

class FoaSeedTest : public GeometryFixture {
 protected:
  FoaSeedTest() {
    ctx()->linear_resolution = 1e-8;
    ctx()->angular_resolution = 1e-10;
  }
  std::unique_ptr<ZRV2_geometry> point(double x, double y) {
    return std::make_unique<ZRV2_point>(V(x, y), &state, ctx());
  }
  std::unique_ptr<ZRV2_geometry> line(double x, double y, double angle) {
    return std::make_unique<ZRV2_line>(V(x, y), V(std::cos(angle), std::sin(angle)), &state, ctx());
  }
  std::unique_ptr<ZRV2_geometry> circle(double x, double y, double r) {
    return std::make_unique<ZRV2_circle>(V(x, y), r, &state, ctx());
  }
  static ZRV2_derivative_context context_of(ZRV2_geometry* g, double scale = 1.0) {
    ZRV2_derivative_context c(g, 1e-8, 1e-10);
    c.length_scale = scale;
    return c;
  }
  static int nonzero(const ZRV2_derivative_context& c) {
    int n = 0;
    for (double d : c.derivatives) n += d != 0.0 ? 1 : 0;
    return n;
  }
};

TEST_F(FoaSeedTest, OnePointTurnsALineByItsEntryOneAndOthersByEntryTwo) {
  auto l = line(0, 0, 0.3);
  auto c = circle(1, 1, 2);
  auto p = point(4, 5);
  ZRV2_derivative_context g = context_of(l.get()), m = context_of(p.get());
  g.derivatives[4] = 9.0;  // stale: the reset clears it
  zrv2_foa_seed_one_point(2, g, m);
  EXPECT_EQ(g.derivatives[1], 1.0);
  EXPECT_EQ(m.derivatives[1], 1.0);
  EXPECT_EQ(nonzero(g), 1);
  ZRV2_derivative_context gc = context_of(c.get());
  zrv2_foa_seed_one_point(2, gc, m);
  EXPECT_EQ(gc.derivatives[2], 1.0);
  zrv2_foa_seed_one_point(1, gc, m);
  EXPECT_EQ(gc.derivatives[1], 1.0);
  EXPECT_EQ(m.derivatives[1], 1.0);
  EXPECT_EQ(nonzero(gc), 1);
  zrv2_foa_seed_one_point(7, gc, m);
  EXPECT_EQ(nonzero(gc) + nonzero(m), 0);

  ZRV2_derivative_context p1 = context_of(p.get()), p2 = context_of(c.get()), along = context_of(l.get());
  zrv2_foa_seed_along_line(p1, p2, along);
  EXPECT_DOUBLE_EQ(p1.derivatives[0], std::cos(0.3));
  EXPECT_DOUBLE_EQ(p2.derivatives[1], std::sin(0.3));
}

TEST_F(FoaSeedTest, TwoPointSeedDispatchesOnTheKinds) {
  auto p = point(1, 2);
  auto pb = point(1, 2);
  auto l = line(0, 0, 0.5);
  auto lb = line(0, 0, 0.5);
  ZRV2_derivative_context x1 = context_of(l.get()), y1 = context_of(lb.get());
  ZRV2_derivative_context x2 = context_of(p.get()), y2 = context_of(pb.get());
  // A line first and a point second: the point-line seed with the roles exchanged.
  zrv2_foa_seed_two_point(4, x1, y1, x2, &y2);
  EXPECT_EQ(x1.derivatives[1], 1.0);
  EXPECT_EQ(y1.derivatives[1], 1.0);
  EXPECT_EQ(nonzero(x2) + nonzero(y2), 0);
  zrv2_foa_seed_two_point(3, x1, y1, x2, &y2);  // nothing for probe 3
  EXPECT_EQ(nonzero(x1) + nonzero(y1) + nonzero(x2) + nonzero(y2), 0);
  zrv2_foa_seed_two_point(0, x1, y1, x2, &y2);
  EXPECT_EQ(x2.derivatives[0], 1.0);
  EXPECT_EQ(y2.derivatives[0], 1.0);

  // Two lines: probe 0 always seeds X1's offset entry with 1; probe 2 is a relative turn.
  auto m = line(3, 1, 1.2);
  ZRV2_derivative_context a1 = context_of(l.get(), 2.0), b1 = context_of(lb.get(), 4.0);
  ZRV2_derivative_context a2 = context_of(m.get(), 2.0);
  zrv2_foa_seed_two_point(0, a1, b1, a2, nullptr);
  EXPECT_DOUBLE_EQ(a1.derivatives[0], 1.0);
  EXPECT_DOUBLE_EQ(b1.derivatives[0], -1.0);  // n_Y x d_X with n_Y the left normal of d_X itself
  zrv2_foa_seed_two_point(2, a1, b1, a2, nullptr);
  EXPECT_DOUBLE_EQ(a1.derivatives[1], -0.5);
  EXPECT_DOUBLE_EQ(b1.derivatives[1], 0.25);
}

TEST_F(FoaSeedTest, TwoPointTurnAndItsDegenerateForm) {
  auto p = point(0, 0);
  auto q = point(3, 4);
  ZRV2_derivative_context P = context_of(p.get()), Pb = context_of(p.get());
  ZRV2_derivative_context Q = context_of(q.get()), Qb = context_of(q.get());
  P.centre = Pb.centre = V(0, 0);
  Q.centre = V(3, 0);
  Qb.centre = V(3, 4);
  zrv2_foa_seed_two_point(2, P, Pb, Q, &Qb);
  // w2 = (3, 4), l = 5, v = perp(w2) / l = (0.8, -0.6)
  EXPECT_DOUBLE_EQ(Q.derivatives[0], -0.8);
  EXPECT_DOUBLE_EQ(Q.derivatives[1], 0.6);
  // w1 = (0, 4); V(e_y) = (e_y - (e_y . v) v) / 5 = (0.096, 0.128)
  EXPECT_NEAR(Qb.derivatives[1], 4 * 0.128 - 0.6, 1e-15);
  EXPECT_NEAR(Pb.derivatives[1], -4 * 0.128, 1e-15);

  // Pb and Qb at one place: no variation, and Qb's entries are v itself (zero here).
  Qb.centre = Pb.centre;
  zrv2_foa_seed_two_point(2, P, Pb, Q, &Qb);
  EXPECT_EQ(nonzero(Pb), 0);
  EXPECT_EQ(nonzero(Qb), 0);
  V out(7, 7);
  zrv2_unit_vector_variation(out, V(1, 0), 0.0, V(2, 3));
  EXPECT_EQ(out.x, 0.0);
  EXPECT_EQ(out.y, 0.0);
  zrv2_unit_vector_variation(out, V(1, 0), 2.0, V(2, 3));
  EXPECT_EQ(out.x, 0.0);
  EXPECT_EQ(out.y, 1.5);
}

TEST_F(FoaSeedTest, SymmetricTangentRotationEntriesMatchDifferenceQuotients) {
  // The seeded measure: (A - F) . m with m the line's direction mirrored about the axis.
  const double axis_angle = 0.3, line_angle = 1.1, lb = 2.0, ll = 3.0;
  auto measure = [&](double axis, double dir) {
    const V u(std::cos(axis), std::sin(axis)), d(std::cos(dir), std::sin(dir));
    const double k = 2.0 * (d.x * u.x + d.y * u.y);
    const V m(k * u.x - d.x, k * u.y - d.y);
    return (3.0 - -1.0) * m.x + (1.0 - 2.0) * m.y;
  };
  auto p = point(0, 0);
  auto a = point(3, 1);
  auto b = line(0, 0, axis_angle);
  auto e = line(5, 5, line_angle);
  auto f = circle(-1, 2, 1);
  for (bool exchanged : {false, true}) {
    SCOPED_TRACE(exchanged ? "circle first" : "line first");
    ZRV2_derivative_context P = context_of(exchanged ? a.get() : p.get());
    ZRV2_derivative_context A = context_of(exchanged ? p.get() : a.get());
    ZRV2_derivative_context B = context_of(b.get(), lb);
    ZRV2_derivative_context L = context_of(e.get(), ll), C = context_of(f.get());
    if (exchanged) zrv2_foa_seed_symmetric_tangent(P, A, B, C, L);
    else zrv2_foa_seed_symmetric_tangent(P, A, B, L, C);
    const ZRV2_derivative_context& moved_point = exchanged ? P : A;
    const double h = 1e-6;
    const double mx = std::cos(2 * axis_angle - line_angle), my = std::sin(2 * axis_angle - line_angle);
    EXPECT_NEAR(moved_point.derivatives[0], mx, 1e-12);
    EXPECT_NEAR(moved_point.derivatives[1], my, 1e-12);
    EXPECT_NEAR(C.derivatives[0], -mx, 1e-12);
    EXPECT_NEAR(B.derivatives[1] * lb,
                (measure(axis_angle + h, line_angle) - measure(axis_angle - h, line_angle)) / (2 * h), 1e-7);
    EXPECT_NEAR(L.derivatives[1] * ll,
                (measure(axis_angle, line_angle + h) - measure(axis_angle, line_angle - h)) / (2 * h), 1e-7);
  }
  // Not a point, or no line and circle: nothing.
  ZRV2_derivative_context P = context_of(f.get()), A = context_of(a.get()), B = context_of(b.get());
  ZRV2_derivative_context L = context_of(e.get()), C = context_of(f.get());
  zrv2_foa_seed_symmetric_tangent(P, A, B, L, C);
  EXPECT_EQ(nonzero(A) + nonzero(C), 0);
}

}  // namespace
}  // namespace geometry_test
