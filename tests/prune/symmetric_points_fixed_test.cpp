// Symmetries of two points against fixed geometry, through the ZRV_ interface: a fixed point P
// mirrored onto a point Q held on a second fixed point, about an axis whose direction is fixed by
// a PARALLEL; the axis direction already follows from the two fixed points, so the symmetry gives up
// its direction part and the sketch solves from moved starts. Near misses: the axis direction left
// free, and a partner with no fixed point.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

ZRV2_star_node* star_of_symmetric(ZRV2_d_node* d) {
  ZRV2_g_node* const s = d != nullptr ? d->star_forward() : nullptr;
  return s != nullptr ? static_cast<ZRV2_star_node*>(s->as_star_node()) : nullptr;
}

// The lowest state each watched star reached while the over-definition pass ran.
class StarWatch : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    for (auto& [d, lowest] : lowest_states)
      if (ZRV2_star_node* const star = star_of_symmetric(d)) lowest = std::min(lowest, star->get_state());
    return PassObserver::rule_ran(position, answer);
  }
  std::map<ZRV2_d_node*, int> lowest_states;
};

class SymmetricPointsFixedTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    make_system();
    h->manager->root_system->prune_observer = &stars;
  }
  // P fixed at (2, 1), Q free (moved) and, with `held`, COINCIDENT with a fixed point G at (-2, 1);
  // the axis free and moved, PARALLEL to a fixed vertical line with `directed`.
  void build(bool held, bool directed) {
    p = app.add_point(2, 1);
    q = app.add_point(-1.5, 1.4);
    g = app.add_point(-2, 1);
    axis = app.add_line(0.3, 0, 0.1, 1);
    ZRV2_g_node* const np = add(p, true);
    ZRV2_g_node* const nq = add(q);
    ZRV2_g_node* const ng = add(g, true);
    nx = add(axis);
    if (held) constrain(ZRV_COINCIDENT, 0.0, q, nq, g, ng);
    if (directed) {
      FakeGeometry* const v = app.add_line(10, 0, 0, 1);
      constrain(ZRV_PARALLEL, 0.0, axis, nx, v, add(v, true));
    }
    mirror = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p, q), np, nq, nx);
    ASSERT_NE(mirror, nullptr);
    stars.lowest_states[mirror] = 3;
  }
  int lowest() { return stars.lowest_states[mirror]; }

  StarWatch stars;
  FakeGeometry* p = nullptr;
  FakeGeometry* q = nullptr;
  FakeGeometry* g = nullptr;
  FakeGeometry* axis = nullptr;
  ZRV2_g_node* nx = nullptr;
  ZRV2_d_node* mirror = nullptr;
};

}  // namespace

TEST_F(SymmetricPointsFixedTest, FixedMirrorPointsAndAFixedAxisDirectionReduceTheSymmetry) {
  build(true, true);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(lowest(), 1);
  EXPECT_EQ(ZRV_status_d(h, mirror), D_SOLVED);
  // Measured: Q on G, the axis the vertical bisector x = 0.
  EXPECT_NEAR(q->x, -2.0, 1e-8);
  EXPECT_NEAR(q->y, 1.0, 1e-8);
  EXPECT_NEAR(std::fabs(axis->dx), 0.0, 1e-8);
  EXPECT_NEAR(axis->x, 0.0, 1e-8);
}

TEST_F(SymmetricPointsFixedTest, FreeAxisDirectionKeepsTheWholeSymmetry) {
  build(true, false);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(lowest(), 3);
  EXPECT_NEAR(q->x, -2.0, 1e-8);
  EXPECT_NEAR(q->y, 1.0, 1e-8);
  EXPECT_NEAR(std::fabs(axis->dx), 0.0, 1e-8);
}

TEST_F(SymmetricPointsFixedTest, PartnerWithoutFixedPointKeepsTheWholeSymmetry) {
  build(false, true);
  evaluate();
  EXPECT_EQ(lowest(), 3);
}
