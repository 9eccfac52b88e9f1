// Symmetry passes over mirrored points, through the ZRV_ interface from moved starts: a point on the
// line of a mirrored pair at equal distances from both is their midpoint and is put on the axis;
// the sketch solves with the midpoint there. Near miss: the point off the pair's line gets nothing.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/over_definition_pass.h"
#include "manager/manager.h"
#include "prune/prune_fixture.h"
#include "prune/symmetry_point_passes.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class SymmetryPointPassesTest : public zrv_test::PruneSketch {
 protected:
  int symmetry_rule_changes() const {
    const auto it = observer.changes.find(zrv2_loop_position(35));
    return it != observer.changes.end() ? it->second : 0;
  }
  // A fixed vertical axis, a fixed point A at (2, 1) and its free image B; F at equal distances
  // from A and B.
  void build() {
    axis = app.add_line(0, 0, 0, 1);
    a = app.add_point(2, 1);
    b = app.add_point(-1.5, 1.4);
    f = app.add_point(0.3, 1.2);
    nx = add(axis, true);
    na = add(a, true);
    nb = add(b);
    nf = add(f);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, nx), nullptr);
    ASSERT_NE(ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a, f), na, nf, nb, nf), nullptr);
  }

  FakeGeometry *axis = nullptr, *a = nullptr, *b = nullptr, *f = nullptr;
  ZRV2_g_node *nx = nullptr, *na = nullptr, *nb = nullptr, *nf = nullptr;
};

}  // namespace

TEST_F(SymmetryPointPassesTest, MidpointAtEqualDistancesOnThePairsLineIsPutOnTheAxis) {
  build();
  FakeGeometry* const l = app.add_line(1.1, 1.3, 0.995037, 0.0995037);
  ZRV2_g_node* const nl = add(l);
  constrain(ZRV_COINCIDENT, 0.0, a, na, l, nl);
  constrain(ZRV_COINCIDENT, 0.0, b, nb, l, nl);
  constrain(ZRV_COINCIDENT, 0.0, f, nf, l, nl);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GE(symmetry_rule_changes(), 1);
  EXPECT_NEAR(b->x, -2.0, kTol);
  EXPECT_NEAR(b->y, 1.0, kTol);
  EXPECT_NEAR(f->x, 0.0, kTol);
  EXPECT_NEAR(f->y, 1.0, kTol);
  EXPECT_NEAR(distance(a, f), distance(b, f), kTol);
}

TEST_F(SymmetryPointPassesTest, PointOffThePairsLineGetsNothing) {
  build();
  FakeGeometry* const k = app.add_point(0, 4);
  ZRV2_g_node* const nk = add(k, true);
  constrain(ZRV_DISTANCE, 2.0, k, nk, f, nf);
  evaluate();
  EXPECT_EQ(symmetry_rule_changes(), 0);
  EXPECT_NEAR(distance(a, f), distance(b, f), kTol);
}

// A point P and its image Q on circles of one radius, touched at P and Q by one line across the axis;
// the line meets the axis at H. With the circles on opposite sides of the line, the line of the two
// centres passes through H: the pass puts H on it while the rules run, and once they are done the
// same sub-rule in prune mode releases that coincidence again (as the symmetry tail does), so the
// sketch solves with H on the centre line. With the circles on one side the sub-rule releases nothing.
class TangentCrossingTest : public SymmetryPointPassesTest, public ::testing::WithParamInterface<bool> {
 protected:
  struct TailProbe : zrv_test::PassObserver {
    int rule_ran(int position, int answer) override {
      if (position >= zrv2_tail_position(0) && !pruned && point != nullptr) {
        pruned = true;
        released = zrv2_prune_symmetry_tangent_crossing(point, nullptr);
      }
      return PassObserver::rule_ran(position, answer);
    }
    ZRV2_g_node* point = nullptr;
    bool pruned = false;
    int released = 0;
  };
};

TEST_P(TangentCrossingTest, CrossingOfATangentWithTheAxisLiesOnTheCentreLine) {
  const bool opposite = GetParam();
  FakeGeometry* const y = app.add_line(0, 0, 0, 1);
  FakeGeometry* const p = app.add_point(2, 0);
  FakeGeometry* const q = app.add_point(-2.2, 0.1);
  FakeGeometry* const f = app.add_line(1.1, 0.1, 0.998, 0.0632);
  FakeGeometry* const r = app.add_circle(2.1, 0.9, 1.1);
  FakeGeometry* const n = app.add_circle(-2.1, opposite ? -1.1 : 0.8, 0.9);
  FakeGeometry* const s = app.add_point(2.2, 1.1);
  FakeGeometry* const c = app.add_point(-1.9, opposite ? -0.9 : 1.2);
  FakeGeometry* const e = app.add_line(0.1, 0.2, opposite ? 0.9 : 0.9986, opposite ? 0.436 : 0.0523);
  FakeGeometry* const hp = app.add_point(0.1, -0.1);
  ZRV2_g_node* const ny = add(y, true);
  ZRV2_g_node* const np = add(p, true);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nf = add(f);
  ZRV2_g_node* const nr = add(r);
  ZRV2_g_node* const nn = add(n);
  ZRV2_g_node* const ns = add(s);
  ZRV2_g_node* const nc = add(c);
  ZRV2_g_node* const ne = add(e);
  ZRV2_g_node* const nh = add(hp);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p, q), np, nq, ny), nullptr);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, r), nr), nullptr);
  constrain(ZRV_EQUAL_RADIUS, 0.0, r, nr, n, nn);
  constrain(ZRV_COINCIDENT, 0.0, p, np, f, nf);
  constrain(ZRV_PERPENDICULAR, 0.0, f, nf, y, ny);
  constrain(ZRV_COINCIDENT, 0.0, p, np, r, nr);
  constrain(ZRV_COINCIDENT, 0.0, q, nq, n, nn);
  constrain(ZRV_TANGENT, 0.0, r, nr, f, nf);
  constrain(ZRV_TANGENT, 0.0, n, nn, f, nf);
  constrain(ZRV_CONCENTRIC, 0.0, s, ns, r, nr);
  constrain(ZRV_CONCENTRIC, 0.0, c, nc, n, nn);
  constrain(ZRV_COINCIDENT, 0.0, s, ns, e, ne);
  constrain(ZRV_COINCIDENT, 0.0, c, nc, e, ne);
  constrain(ZRV_COINCIDENT, 0.0, hp, nh, y, ny);
  constrain(ZRV_COINCIDENT, 0.0, hp, nh, f, nf);
  TailProbe probe;
  probe.point = np;
  h->manager->root_system->prune_observer = &probe;
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  h->manager->root_system->prune_observer = &observer;
  // F runs square to the axis through P, so it is its own mirror image: the symmetry rule carries
  // "P on F" across as "Q on F" in both cases.
  EXPECT_GE(probe.changes[zrv2_loop_position(35)], 1);
  EXPECT_EQ(probe.released, opposite ? 1 : 0);
  // Measured: Q mirrors P, both circles touch the line at P and Q with radius 1, H is on the axis.
  EXPECT_NEAR(q->x, -2.0, kTol);
  EXPECT_NEAR(q->y, 0.0, kTol);
  EXPECT_NEAR(distance(r, p), 1.0, kTol);
  EXPECT_NEAR(distance(n, q), 1.0, kTol);
  EXPECT_NEAR(std::fabs(r->y), 1.0, kTol);
  EXPECT_NEAR(std::fabs(n->y), 1.0, kTol);
  EXPECT_NEAR(hp->x, 0.0, kTol);
  EXPECT_NEAR(hp->y, 0.0, kTol);
  if (opposite) {
    EXPECT_NEAR(r->y, -n->y, kTol);
    EXPECT_NEAR(std::fabs((hp->x - e->x) * e->dy - (hp->y - e->y) * e->dx), 0.0, kTol);
  }
}

INSTANTIATE_TEST_SUITE_P(Sides, TangentCrossingTest, ::testing::Bool());
