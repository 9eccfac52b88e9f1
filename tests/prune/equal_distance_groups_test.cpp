// Equal-distance groups that force geometries onto one another, built through the ZRV_ interface
// from moved positions: the pass joins the pair (one identity class) only where the current
// positions put both on the same sides. The rule adds the IDENTICAL and prunes nothing; the member
// the identity leaves doubled is for the equality-group rules, so the figures are checked at the
// pass.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_fixture.h"
#include "prune/equal_distance_groups.h"
#include "prune/over_definition_rules.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class EqualDistanceGroupsTest : public ::testing::Test {
 protected:
  EqualDistanceGroupsTest() {
    h = new (memory) ZRV_dimension_system(1e-8, 1000.0, nullptr);
    app.register_with(h);
  }
  ~EqualDistanceGroupsTest() override { ZRV_delete_dimension_system(h); }
  ZRV2_idimension_system* root() const { return h->manager->root_system; }

  struct Node {
    FakeGeometry* owner;
    ZRV2_g_node* node;
  };
  Node point(double x, double y) { return add(app.add_point(x, y), false); }
  Node line(double px, double py, double dx, double dy, bool fixed = false) {
    const double n = std::hypot(dx, dy);
    return add(app.add_line(px, py, dx / n, dy / n), fixed);
  }
  Node add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    EXPECT_NE(n, nullptr);
    if (fixed) ZRV_fix(h, n);
    all.push_back(n);
    return {g, n};
  }
  ZRV2_d_node* join(int kind, Node a, Node b, double value = 0.0) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(kind, value, a.owner, b.owner), a.node, b.node);
    EXPECT_NE(d, nullptr);
    return d;
  }
  ZRV2_d_node* equal_distances(Node a, Node b, Node c, Node d) {
    ZRV2_d_node* const e =
        ZRV_add_d4(h, app.add_dimension(ZRV_EQUAL_DISTANCE, 0.0, a.owner, b.owner), a.node, b.node, c.node, d.node);
    EXPECT_NE(e, nullptr);
    return e;
  }
  void set_up() {
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
  }
  void set_up_and_prune() {
    set_up();
    root()->prune_overconstrained(0);
  }
  void clear() {
    for (ZRV2_g_node* n : all) ZRV_erase_g(h, n);
    all.clear();
  }
  static bool joined(const Node& a, const Node& b) {
    return a.node->identity_class > 0 && a.node->identity_class == b.node->identity_class;
  }
  // Signed offset of a line parallel to the x axis.

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> all;
};

// Two movable lines parallel to a fixed line at one distance from it: the pass makes them one line
// when both stand on one side, and leaves two lines when they stand on either side or one lies on the
// fixed line. Run on the members directly, the rule says the same.
TEST_F(EqualDistanceGroupsTest, EqualDistancesFromAFixedLineJoinLinesOnOneSide) {
  struct Case {
    double z_offset;
    bool one;
  };
  for (const Case c : {Case{2.8, true}, Case{-2.9, false}, Case{0.0, false}}) {
    const Node y = line(0, 0, 1, 0, true);
    const Node x = line(0.3, 3.1, 1, 0.01);
    const Node z = line(-0.4, c.z_offset, 1, -0.01);
    join(ZRV_PARALLEL, x, y);
    join(ZRV_PARALLEL, z, y);
    equal_distances(x, y, z, y);
    std::vector<ZRV2_d_node*> members;
    set_up();
    root()->internal_d_list.for_each_flat([&](ZRV2_node* n) {
      ZRV2_d_node* const d = n->as_d_node();
      if (d != nullptr && zrv2_is_equal_distance_member(d) && d->first_link()->is_active()) members.push_back(d);
    });
    ASSERT_EQ(members.size(), 2u);
    for (ZRV2_d_node* d : members) {
      zrv2_prune_equal_distances_from_fixed_line(d->first_link(), &root()->internal_d_list);
      zrv2_prune_equal_distances_from_fixed_line(d->second_link(), &root()->internal_d_list);
    }
    EXPECT_EQ(joined(x, z), c.one) << "offset " << c.z_offset;
    clear();
  }
  for (const Case c : {Case{2.8, true}, Case{-2.9, false}, Case{0.0, false}}) {
    const Node y = line(0, 0, 1, 0, true);
    const Node x = line(0.3, 3.1, 1, 0.01);
    const Node z = line(-0.4, c.z_offset, 1, -0.01);
    join(ZRV_PARALLEL, x, y);
    join(ZRV_PARALLEL, z, y);
    equal_distances(x, y, z, y);
    set_up_and_prune();
    EXPECT_EQ(joined(x, z), c.one) << "pass, offset " << c.z_offset;
    clear();
  }
}

// Two points at equal distances from two crossing fixed lines: one point when both stand on the
// same sides of both lines; two points when they stand on either side of one line.
TEST_F(EqualDistanceGroupsTest, PointsAtEqualDistancesFromTwoLinesOnTheSameSidesAreOnePoint) {
  struct Case {
    double qx, qy;
    bool one;
  };
  for (const Case c : {Case{2.2, 1.1, true}, Case{2.1, -1.2, false}}) {
    const Node l = line(0, 0, 1, 0, true);
    const Node m = line(0, 0, 1, 1, true);
    const Node p = point(2.0, 0.9);
    const Node q = point(c.qx, c.qy);
    equal_distances(p, l, q, l);
    equal_distances(p, m, q, m);
    set_up_and_prune();
    EXPECT_EQ(joined(p, q), c.one) << "q " << c.qx << ", " << c.qy;
    clear();
  }
}

// The group rules read at the pass's first round, on the shared sketch fixture (midpoints stand as
// stars once the resolution lists are prepared).
class EqualDistanceGroupRulesTest : public zrv_test::EqualDistanceSketch {
 protected:
  static bool one(const Node& a, const Node& b) {
    return a.node->identity_class > 0 && a.node->identity_class == b.node->identity_class;
  }
};

// P and Q at equal distances from two parallel lines L and M: they may slide along together, so the
// equalities alone join nothing; with a line F through both that crosses L, the two are one point.
// Two fixed points are never joined.
TEST_F(EqualDistanceGroupRulesTest, PointPairsBetweenParallelLinesNeedALineThroughBoth) {
  struct Case {
    const char* name;
    bool through_line;
    bool fixed_points;
    bool one;
  };
  const Case cases[] = {
      {"no line through the points", false, false, false},
      {"a line through both crossing L", true, false, true},
      {"fixed points", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Node l = line(0, 0, 1, 0, true), m = line(0, 4, 1, 0, true);
    const Node p = point(0, 1, c.fixed_points), q = point(0.3, 1.1, c.fixed_points);
    join(ZRV_PARALLEL, l, m);
    equal(p, l, q, l);
    equal(p, m, q, m);
    if (c.through_line) {
      const Node f = line(0, 1, 1, 0.6);
      join(ZRV_COINCIDENT, p, f);
      join(ZRV_COINCIDENT, q, f);
    }
    int answer = -1;
    set_up_and_probe([&] {
      answer = zrv2_prune_equal_distances(&root()->unknown_list, &root()->internal_d_list, p.node->global_data);
    });
    EXPECT_EQ(answer, c.one ? 1 : 0);
    EXPECT_EQ(one(p, q), c.one);
    restart();
  }
}

// Lines L1 and L2 at one distance from K (one group), each through a midpoint of the same two points
// of K: the midpoints are one point, and the lines one line. With L2's midpoint taken between A and
// another point C nothing is joined.
TEST_F(EqualDistanceGroupRulesTest, MidpointsOfOneSegmentAtOneDistanceAreOne) {
  for (const bool same_segment : {true, false}) {
    SCOPED_TRACE(same_segment ? "same segment" : "another segment");
    const Node k = line(0, 0, 1, 0);
    const Node a = point(-2, 0), b = point(2, 0), c = point(5, 0.1);
    const Node l1 = line(0, 3, 1, 0.01), l2 = line(0.2, 3.1, 1, -0.01), l3 = line(0, -3, 1, 0);
    const Node p1 = point(0, 3), p2 = point(0.2, 3.1);
    for (const Node& x : {a, b, c}) join(ZRV_COINCIDENT, x, k);
    join(ZRV_COINCIDENT, p1, l1);
    join(ZRV_COINCIDENT, p2, l2);
    for (const auto& [e2, mid] : {std::pair{b, p1}, std::pair{same_segment ? b : c, p2}})
      ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_MIDPOINT, 0.0, a.owner, e2.owner), a.node, e2.node, mid.node),
                nullptr);
    equal(k, l1, k, l2);
    equal(k, l1, k, l3);
    int answer = -1;
    set_up_stars_and_probe([&] {
      answer =
          zrv2_prune_equal_distances_midpoints(&root()->unknown_list, &root()->internal_d_list, k.node->global_data);
    });
    EXPECT_EQ(answer, same_segment ? 1 : 0);
    EXPECT_EQ(one(p1, p2), same_segment);
    EXPECT_EQ(one(l1, l2), same_segment);
    restart();
  }
}

TEST_F(EqualDistanceGroupsTest, NoGroupsNoWork) {
  EXPECT_EQ(zrv2_prune_equal_distances(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(zrv2_prune_equal_distances(&root()->unknown_list, nullptr, nullptr), 0);
}

}  // namespace
