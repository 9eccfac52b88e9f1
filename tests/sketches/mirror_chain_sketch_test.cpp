// A chain of two mirrors held by one distance between its ends, placed from moved starts through the
// interface. Every check measures the result itself.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/fake_application.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

struct Spot {
  double x, y;
};

// The mirror image of (x, y) in the line of the fake geometry l.
Spot reflected(const zrv_test::FakeGeometry* l, double x, double y) {
  const double len = std::hypot(l->dx, l->dy);
  const double ux = l->dx / len, uy = l->dy / len;
  const double t = (x - l->x) * ux + (y - l->y) * uy;
  const double fx = l->x + t * ux, fy = l->y + t * uy;
  return {2.0 * fx - x, 2.0 * fy - y};
}

}  // namespace

// Points n, m, q: m the mirror image of n in a fixed axis, q that of m in a second fixed axis through
// (0, 3), and a distance between n and q. The two mirrors carry q onto n turned about the axes' meeting
// point, so the distance leaves n one freedom: a circle about that point. The distance joins the two
// ends of the chain, not the chain to anything outside it, so no mirror-support placement may take it as
// the second of two conditions on the chain; the sketch is solved with n left on its circle.
TEST(MirrorChainSketch, DistanceBetweenTheEndsOfTwoMirrorsLeavesTheChainAFreedom) {
  struct Start {
    double turn;    // direction angle of the second axis (the first is the y axis)
    double d;       // the distance between n and q
    double nx, ny;  // n's start
  };
  const Start starts[] = {{0.0, 4.0, 1.5, 2.0},    {0.0, 4.0, -2.0, 6.5}, {0.0, 1.0, 3.0, -1.0},
                          {0.5, 3.0, 1.0, 1.0},    {0.5, 2.5, -4.0, 2.0}, {1.2, 2.0, 0.7, 5.5},
                          {-0.3, 6.0, 0.2, 2.9}};
  for (const Start& s : starts) {
    SCOPED_TRACE("turn " + std::to_string(s.turn) + " distance " + std::to_string(s.d) + " from (" +
                 std::to_string(s.nx) + ", " + std::to_string(s.ny) + ")");
    zrv_test::ZrvSketch k;
    zrv_test::FakeGeometry* const a1 = k.keep(k.app.add_line(0, 0, 0, 1, "a1"), true);
    zrv_test::FakeGeometry* const a2 = k.keep(k.app.add_line(0, 3, std::cos(s.turn), std::sin(s.turn), "a2"), true);
    // m and q start off the images of n.
    zrv_test::FakeGeometry* const n = k.keep(k.app.add_point(s.nx, s.ny, "n"), false);
    zrv_test::FakeGeometry* const m = k.keep(k.app.add_point(-s.nx + 0.4, s.ny - 0.3, "m"), false);
    zrv_test::FakeGeometry* const q = k.keep(k.app.add_point(s.nx - 1.0, s.ny + 2.0, "q"), false);
    ZRV2_d_node* const first =
        ZRV_add_d3(k.h, k.app.add_dimension(ZRV_SYMMETRIC, 0.0, n, m), k.node_of(n), k.node_of(m), k.node_of(a1));
    ZRV2_d_node* const second =
        ZRV_add_d3(k.h, k.app.add_dimension(ZRV_SYMMETRIC, 0.0, m, q), k.node_of(m), k.node_of(q), k.node_of(a2));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ZRV2_d_node* const distance = k.constrain(ZRV_DISTANCE, s.d, n, q);

    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    for (ZRV2_d_node* d : {first, second, distance}) EXPECT_EQ(ZRV_status_d(k.h, d), D_SOLVED);
    for (zrv_test::FakeGeometry* g : {n, m, q}) EXPECT_EQ(ZRV_status_g(k.h, k.node_of(g)), G_UNDER_DEFINED);
    const Spot mi = reflected(a1, n->x, n->y);
    EXPECT_NEAR(m->x, mi.x, kTolerance);
    EXPECT_NEAR(m->y, mi.y, kTolerance);
    const Spot qi = reflected(a2, m->x, m->y);
    EXPECT_NEAR(q->x, qi.x, kTolerance);
    EXPECT_NEAR(q->y, qi.y, kTolerance);
    EXPECT_NEAR(std::hypot(n->x - q->x, n->y - q->y), s.d, kTolerance);
  }
}
