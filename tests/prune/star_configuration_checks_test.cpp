// The configuration checks the star and support methods ask before they accept a configuration: two
// mirror points held on lines that run along the axis are not fixed by the mirror condition; the
// constraints that join the rigid clusters of two partners, and whether both clusters are anchored.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../resolve/star_fixture.h"
#include "manager/stack.h"
#include "prune/star_configuration_checks.h"

namespace {

using star_test::StarTest;

class StarConfigurationChecks : public StarTest {};

// A vertical axis; two mirror points, each on its own line turned `turn` from the axis direction.
// The links are the points' COINCIDENT links, as the star method collects them.
struct ParallelCase {
  const char* name;
  double turn;            // radians between each line and the axis
  bool same_point_class;  // the two points made one equivalence class
  bool same_line_class;   // the two lines in one direction class
  bool axis_fixed;        // the axis direction is known
  bool degenerate;
};

TEST_F(StarConfigurationChecks, MirrorPointsOnLinesAlongTheAxisAreDegenerate) {
  const ParallelCase cases[] = {
      {"lines along the axis", 0.0, false, true, true, true},
      {"lines a little off the axis", 0.1, false, true, true, true},
      {"lines well off the axis", 0.6, false, true, true, false},
      {"points of one class", 0.0, true, true, true, false},
      {"lines of two direction classes", 0.0, false, false, true, false},
      {"axis direction not known", 0.0, false, true, false, false},
  };
  for (const ParallelCase& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const axis = line(0, 0, 0, 1, c.axis_fixed);
    axis->direction_class = 9;  // numbered, as the class numbering leaves every line
    ZRV2_g_node* const n = point(1, 0);
    ZRV2_g_node* const m = point(-1, 0);
    const double dx = std::sin(c.turn), dy = std::cos(c.turn);
    ZRV2_g_node* const l1 = line(1, 0, dx, dy, true);
    ZRV2_g_node* const l2 = line(-1, 0, -dx, dy, true);
    l1->direction_class = 7;
    l2->direction_class = c.same_line_class ? 7 : 8;
    n->identity_class = 3;
    m->identity_class = c.same_point_class ? 3 : 4;
    ZRV2_d_node* const on_1 = join(n, l1, COINCIDENT);
    ZRV2_d_node* const on_2 = join(l2, m, COINCIDENT);  // the line first: either end may own the link
    ZRV2_stack<ZRV2_h_node> links;
    links.push(join(n, point(5, 5, true))->first_link());
    links.push(on_1->first_link());
    links.push(on_2->second_link());
    EXPECT_EQ(zrv2_symmetry_parallel_degenerate(links, axis), c.degenerate);
  }
  ZRV2_stack<ZRV2_h_node> none;
  EXPECT_FALSE(zrv2_symmetry_parallel_degenerate(none, nullptr));
}

// Two partners p1, p2 of a point n, each tied by identities to a point q1, q2 and, when anchored, to
// a fixed point f1, f2. A DISTANCE joins q1 and q2; a PARALLEL joins lines l1, l2 hung rigidly on q1
// and q2 (angular: never collected). With `through_own`, n itself is tied to p1 and p2 by
// identities: the groups must not run through the node being placed.
struct ClusterCase {
  const char* name;
  bool anchored_1;
  bool anchored_2;
  bool through_own;
  bool anchored;
};

TEST_F(StarConfigurationChecks, ConstraintsBetweenClustersJoinAnchoredGroups) {
  const ClusterCase cases[] = {
      {"both anchored", true, true, false, true},
      {"second group free", true, false, false, false},
      {"first group free", false, true, false, false},
      {"own node tied to both partners", true, true, true, true},
  };
  for (const ClusterCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ZRV2_d_node*> made;
    auto link = [&](ZRV2_g_node* a, ZRV2_g_node* b, int kind = DISTANCE) {
      made.push_back(join(a, b, kind));
      return made.back();
    };
    auto tie = [&](ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
      ZRV2_d_node* const d = link(a, b, kind);
      d->d_flags |= ZRV2_d_node::kRigidLink | (kind == COINCIDENT ? ZRV2_d_node::kIdentity : 0u);
      return d;
    };
    ZRV2_g_node* const n = point(0, 5);
    ZRV2_g_node* const p1 = point(-3, 0);
    ZRV2_g_node* const p2 = point(3, 0);
    ZRV2_g_node* const q1 = point(-3, 0);
    ZRV2_g_node* const q2 = point(3, 0);
    link(n, p1);
    link(n, p2);
    tie(p1, q1, COINCIDENT);
    tie(p2, q2, COINCIDENT);
    if (c.anchored_1) tie(q1, point(-3, 0, true), COINCIDENT);
    if (c.anchored_2) tie(q2, point(3, 0, true), COINCIDENT);
    if (c.through_own) {
      tie(n, p1, COINCIDENT);
      tie(n, p2, COINCIDENT);
    }
    ZRV2_g_node* const l1 = line(-3, 0, 1, 0);
    ZRV2_g_node* const l2 = line(3, 0, 1, 0);
    tie(q1, l1, COINCIDENT);
    tie(q2, l2, COINCIDENT);
    link(l1, l2, PARALLEL);
    ZRV2_d_node* const between = link(q1, q2);
    for (ZRV2_d_node* d : made) d->prepare_for_resolution();
    ZRV2_stack<ZRV2_d_node> out;
    EXPECT_EQ(zrv2_constraints_between_clusters(n, n, p1, p2, out), c.anchored);
    ASSERT_EQ(out.count(), 1u);
    EXPECT_EQ(out.at(0), between);
  }
  ZRV2_stack<ZRV2_d_node> out;
  ZRV2_g_node* const lone = point();
  EXPECT_FALSE(zrv2_constraints_between_clusters(nullptr, lone, lone, lone, out));
  EXPECT_EQ(out.count(), 0u);
}

}  // namespace
