// Two rigid bodies joined at two points, one body held by a point on a fixed point and another on a
// fixed line, through the ZRV_ interface with the over-rigid option on: the second identity is
// implied by the first and the bodies' shapes, one of the two goes, and a PARALLEL between chord
// lines keeps the turn. The pair of points made one by the kept identity is a rigid cluster whose
// partners are anchored; the chord line drawn through one of its members must be placed after the
// cluster has moved it. Solved from several moved and turned starts; every check is measured here.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

double gap(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class RigidClusterOrderSketch : public zrv_test::PruneSketch {
 protected:
  // A body of three points (sides 10, 5 and the rest) moved by (dx, dy) and turned.
  struct Body {
    FakeGeometry* p[3];
    ZRV2_g_node* n[3];
  };
  Body body(double dx, double dy, double turn) {
    FakeGeometry* const s = app.add_point(0, 0);
    s->type = ZRV_SET;
    ZRV2_g_node* const set = add(s);
    Body b{};
    const double c = std::cos(turn), t = std::sin(turn);
    for (int i = 0; i < 3; ++i) {
      b.p[i] = app.add_point(dx + c * kShape[i][0] - t * kShape[i][1], dy + t * kShape[i][0] + c * kShape[i][1]);
      b.n[i] = add(b.p[i]);
      EXPECT_EQ(ZRV_move_to_set(h, b.n[i], set), 1);
    }
    return b;
  }
  static constexpr double kShape[3][2] = {{0, 0}, {10, 0}, {3, 4}};
};

struct Start {
  const char* name;
  double u[3];  // dx, dy, turn of the held body
  double v[3];  // of the joined body
};

TEST_F(RigidClusterOrderSketch, BodiesJoinedAtTwoPointsSolveFromMovedStarts) {
  const Start starts[] = {
      {"joined body moved and turned", {0, 0, 0}, {1.5, -0.7, 0.25}},
      {"both bodies moved", {0.4, 0.3, -0.1}, {-1.0, 2.0, -0.3}},
      {"joined body turned back", {-0.2, 0.5, 0.05}, {2.5, 1.0, 0.6}},
  };
  for (const Start& s : starts) {
    SCOPED_TRACE(s.name);
    ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
    const Body u = body(s.u[0], s.u[1], s.u[2]);
    const Body v = body(s.v[0], s.v[1], s.v[2]);
    ZRV2_d_node* const first = constrain(ZRV_COINCIDENT, 0.0, u.p[0], u.n[0], v.p[0], v.n[0]);
    ZRV2_d_node* const second = constrain(ZRV_COINCIDENT, 0.0, u.p[1], u.n[1], v.p[1], v.n[1]);
    FakeGeometry* const anchor = app.add_point(0, 0);
    constrain(ZRV_COINCIDENT, 0.0, u.p[0], u.n[0], anchor, add(anchor, true));
    FakeGeometry* const ground = app.add_line(0, 0, 1, 0);
    constrain(ZRV_COINCIDENT, 0.0, u.p[1], u.n[1], ground, add(ground, true));
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    expect_one_released(first, second);
    EXPECT_EQ(ZRV_status_d(h, first), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, second), D_SOLVED);
    EXPECT_NEAR(gap(u.p[0], anchor), 0.0, 1e-8);
    EXPECT_NEAR(u.p[1]->y, 0.0, 1e-8);  // on the fixed line y = 0
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(gap(u.p[i], v.p[i]), 0.0, 1e-8) << i;
    for (const Body* b : {&u, &v}) {
      EXPECT_NEAR(gap(b->p[0], b->p[1]), 10.0, 1e-8);
      EXPECT_NEAR(gap(b->p[0], b->p[2]), 5.0, 1e-8);
    }
    clear();
  }
}

}  // namespace
