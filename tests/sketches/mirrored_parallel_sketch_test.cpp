// Mirrored points on a line parallel to the axis, through the ZRV_ interface from moved starts. The
// images of two points of the parallel lie on its mirror image, so a line through both images that
// is given at an angle to the parallel makes the images one point (and so the two points), and one
// held parallel to it, by a PARALLEL or by an angle of 0 or a half turn, is the mirror image and says
// nothing new. The tests measure the solved geometry themselves.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "prune/symmetry_tail_fixture.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

// The fixed axis X (x = 0); G fixed at (-4, 1) on L, parallel to X; D on L; N and E the images of G
// and D; T through N and E, starting at `t_turn` from the vertical. The tie between L and T is the
// test's own.
class MirroredParallelBase : public zrv_test::SymmetrySketch {
 protected:
  void build(double dx, double dy, bool d_fixed, double ey, double t_turn) {
    x = app.add_line(0, 0, 0, 1);
    g = app.add_point(-4, 1);
    l = app.add_line(-4.1, 0, 0.02, 1);
    d = app.add_point(dx, dy);
    n = app.add_point(3.8, 1.2);
    e = app.add_point(4.2, ey);
    t = app.add_line(4.1, 1.1, std::sin(t_turn), std::cos(t_turn));
    ZRV2_g_node* const nx = add(x, true);
    ZRV2_g_node* const ng = add(g, true);
    nl = add(l);
    ZRV2_g_node* const nd = add(d, d_fixed);
    ZRV2_g_node* const nn = add(n);
    ZRV2_g_node* const ne = add(e);
    nt = add(t);
    constrain(ZRV_COINCIDENT, 0, g, ng, l, nl);
    constrain(ZRV_PARALLEL, 0, l, nl, x, nx);
    constrain(ZRV_COINCIDENT, 0, d, nd, l, nl);
    mirror(g, ng, n, nn, nx);
    mirror(d, nd, e, ne, nx);
    constrain(ZRV_COINCIDENT, 0, n, nn, t, nt);
    constrain(ZRV_COINCIDENT, 0, e, ne, t, nt);
  }
  FakeGeometry *x = nullptr, *g = nullptr, *l = nullptr, *d = nullptr, *n = nullptr, *e = nullptr, *t = nullptr;
  ZRV2_g_node *nl = nullptr, *nt = nullptr;
};

using MirroredParallelSketch = MirroredParallelBase;

// T at an angle of 0.3 to L can meet the image of L (x = 4) only once, so E is N, D is G, and T runs
// through (4, 1) at 0.3 from the vertical.
TEST_F(MirroredParallelSketch, LineThroughTheImagesAtAnAngleMakesThemOne) {
  build(-3.9, 1.4, false, 0.7, 0.25);
  constrain(ZRV_ANGLE, 0.3, l, nl, t, nt);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (const zrv_test::StatusReport& r : app.d_statuses) EXPECT_EQ(r.new_status, D_SOLVED);
  EXPECT_NEAR(d->x, -4.0, kTol);
  EXPECT_NEAR(d->y, 1.0, kTol);
  EXPECT_NEAR(n->x, 4.0, kTol);
  EXPECT_NEAR(n->y, 1.0, kTol);
  EXPECT_NEAR(e->x, 4.0, kTol);
  EXPECT_NEAR(e->y, 1.0, kTol);
  EXPECT_NEAR(zrv_test::line_offset(l, -4.0, 0.0), 0.0, kTol);
  EXPECT_NEAR(zrv_test::line_cross(l, x), 0.0, kTol);
  EXPECT_NEAR(zrv_test::line_offset(t, 4.0, 1.0), 0.0, kTol);
  EXPECT_NEAR(zrv_test::line_cross(t, x), std::sin(0.3), kTol);
}

// The line T through the images N and E of two fixed points G and D of L (parallel to the fixed axis
// X) is held parallel to L. T is then the image of L whatever it is told, so the tie only repeats
// what the mirror says: the model is consistent, and T solves onto x = 4 along L, or against it when
// T starts turned over and the tie keeps that sense (a PARALLEL, or an ANGLE of a half turn).
struct ParallelTie {
  const char* name;
  int type;      // PARALLEL, or an ANGLE of 0
  bool t_first;  // the tie runs from T to L
  double value;  // the angle's value
  bool turned;   // T starts turned against L's sense
};

class MirroredParallelTie : public MirroredParallelBase, public ::testing::WithParamInterface<ParallelTie> {};

// Before the spread of the symmetry learnt to read the angle as a PARALLEL, the angle rows ended not
// consistent.
// Before the mirror of a line kept its own sense where the symmetry records none, the turned rows
// turned T round to L's sense: the PARALLEL row solved wrongly, the half-turn rows ended not
// consistent.
TEST_P(MirroredParallelTie, LineThroughTheImagesHeldParallelIsTheImage) {
  const ParallelTie& c = GetParam();
  build(-4, 2.4, true, 2.7, c.turned ? M_PI + 0.05 : 0.05);
  ZRV2_d_node* const tie =
      c.t_first ? constrain(c.type, c.value, t, nt, l, nl) : constrain(c.type, c.value, l, nl, t, nt);
  ASSERT_NE(tie, nullptr);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (const zrv_test::StatusReport& r : app.d_statuses) EXPECT_EQ(r.new_status, D_SOLVED);
  // The angle gives way to a PARALLEL where the symmetry spreads to T.
  if (c.type == ZRV_ANGLE) {
    EXPECT_EQ(watcher.released_at_position(tie), zrv2_loop_position(40));
  }
  EXPECT_NEAR(zrv_test::line_offset(l, -4.0, 0.0), 0.0, kTol);
  EXPECT_NEAR(n->x, 4.0, kTol);
  EXPECT_NEAR(n->y, 1.0, kTol);
  EXPECT_NEAR(e->x, 4.0, kTol);
  EXPECT_NEAR(e->y, 2.4, kTol);
  EXPECT_NEAR(zrv_test::line_offset(t, 4.0, 0.0), 0.0, kTol);
  EXPECT_NEAR(zrv_test::line_cross(t, l), 0.0, kTol);
  if (c.turned) {
    EXPECT_LT(t->dx * l->dx + t->dy * l->dy, 0.0);
  } else {
    EXPECT_GT(t->dx * l->dx + t->dy * l->dy, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Ties, MirroredParallelTie,
                         ::testing::Values(ParallelTie{"parallel", ZRV_PARALLEL, false, 0, false},
                                           ParallelTie{"zero_angle", ZRV_ANGLE, false, 0, false},
                                           ParallelTie{"zero_angle_from_t", ZRV_ANGLE, true, 0, false},
                                           ParallelTie{"parallel_turned", ZRV_PARALLEL, false, 0, true},
                                           ParallelTie{"half_turn", ZRV_ANGLE, false, M_PI, true},
                                           ParallelTie{"half_turn_from_t", ZRV_ANGLE, true, M_PI, true}),
                         [](const ::testing::TestParamInfo<ParallelTie>& i) { return std::string(i.param.name); });

}  // namespace
