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
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/star_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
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

namespace {

class SetLineMirrorsTest : public zrv_test::PatternModelTest {
 protected:
  Node member(Node n, ZRV2_g_node* set) {
    EXPECT_EQ(ZRV_move_to_set(h, n.node, set), 1);
    return n;
  }
  ZRV2_d_node* mirror(Node a, Node b, Node axis) {
    return ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a.owner, b.owner), a.node, b.node, axis.node);
  }
  void on(Node a, Node b) { ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, a.owner, b.owner), a.node, b.node); }
};

}  // namespace

// P in one rigid set and Q in another mirror each other about x = 0; two lines of P's set through P
// are mirrored onto two lines of Q's set through Q. With the two lines crossing, the point symmetry
// follows from the line symmetries and is released; with the two lines parallel it does not, and the
// line symmetries only give up their position part.
TEST_F(SetLineMirrorsTest, CrossingSetLinesReleaseThePointSymmetry) {
  for (bool crossing : {true, false}) {
    SCOPED_TRACE(crossing ? "crossing lines" : "parallel lines");
    const Node x = line(0, 0, 0, 1);
    ZRV_fix(h, x.node);
    ZRV2_g_node* const r1 = rigid_set();
    ZRV2_g_node* const r2 = rigid_set();
    // The second line of each set runs steeply when the lines cross, else along the first one.
    const double dx = crossing ? 0.2 : 1.0, dy = crossing ? 1.0 : 0.5;
    const Node p = member(point(2, 1), r1), q = member(point(-2, 1), r2);
    const Node l1 = member(line(2, 1, 1, 0.5), r1), l2 = member(line(2, 1, dx, dy), r1);
    const Node m1 = member(line(-2, 1, -1, 0.5), r2), m2 = member(line(-2, 1, -dx, dy), r2);
    on(p, l1);
    on(p, l2);
    on(q, m1);
    on(q, m2);
    if (!crossing) ZRV_add_d(h, app.add_dimension(ZRV_PARALLEL, 0.0, l1.owner, l2.owner), l1.node, l2.node);
    ZRV2_d_node* const points = mirror(p, q, x);
    ZRV2_d_node* const first = mirror(l1, m1, x);
    ZRV2_d_node* const second = mirror(l2, m2, x);
    prepare();
    number_classes();
    zrv2_prune_axis_symmetric_points(&root()->internal_d_list);
    EXPECT_EQ(star_of_symmetric(points)->get_state(), crossing ? 0 : 3);
    for (ZRV2_d_node* d : {first, second}) EXPECT_EQ(star_of_symmetric(d)->get_state(), crossing ? 3 : 2);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}
