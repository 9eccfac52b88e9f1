// Mirrored points A and B on a line, and a point F of that line at distances of one equality group
// from both: F is the middle of A and B, which lies on the axis. In add mode the symmetry rule puts
// F on the axis; once F is there, prune mode releases A's distance to F (B's says the same). A tangent
// of concentric circles at one mirrored point is carried to the other (below).

#include <gtest/gtest.h>

#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/equal_distance_fixture.h"
#include "prune/symmetry_passes.h"
#include "prune/symmetry_point_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

struct MidpointCase {
  const char* name;
  bool one_group;  // A-F and B-F in one equality group (else two plain distances)
  bool f_on_axis;  // F told to lie on the axis
  bool prune_mode;
  int result;
  bool f_put_on_axis;  // a COINCIDENT of F with the axis added
  bool a_released;     // A's distance to F released
};

class MidpointOnAxisTest : public EqualDistanceSketch, public ::testing::WithParamInterface<MidpointCase> {};

TEST_P(MidpointOnAxisTest, PointAtEqualDistancesFromAMirroredPair) {
  const MidpointCase c = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node lab = line(0, 0, 1, 0);
  const Node a = point(-5, 0);
  const Node b = point(5, 0);
  const Node f = point(0.4, 0);
  for (const Node& p : {a, b, f}) join(ZRV_COINCIDENT, p, lab);
  if (c.f_on_axis) join(ZRV_COINCIDENT, f, x);
  if (c.one_group) {
    equal(a, f, b, f);
  } else {
    join(ZRV_DISTANCE, a, f, 5);
    join(ZRV_DISTANCE, b, f, 5);
  }
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    auto on_axis = [&] { return f.node->find_coincident_constraint(x.node, nullptr, nullptr) != 0; };
    // A's distance to F: the member of the equality group at A, or the plain distance.
    auto a_to_f = [&]() -> ZRV2_d_node* {
      ZRV2_stack<ZRV2_h_node> links;
      a.node->collect_constraints_of_kind(DISTANCE, links);
      return links.count() > 0 ? zrv2_walk::constraint_of(links.at(0)) : nullptr;
    };
    ZRV2_d_node* const d1 = a_to_f();
    ASSERT_NE(d1, nullptr);
    ASSERT_EQ(on_axis(), c.f_on_axis);
    ZRV2_d_node_list* const target = c.prune_mode ? nullptr : &root()->internal_d_list;
    EXPECT_EQ(zrv2_prune_symmetry_midpoint_on_axis(a.node, b.node, x.node, target), c.result);
    EXPECT_EQ(on_axis(), c.f_on_axis || c.f_put_on_axis);
    EXPECT_EQ(released(d1), c.a_released);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MidpointOnAxisTest,
    ::testing::Values(MidpointCase{"add_puts_the_middle_on_the_axis", true, false, false, 1, true, false},
                      MidpointCase{"add_two_groups_adds_nothing", false, false, false, 0, false, false},
                      MidpointCase{"add_middle_already_on_the_axis", true, true, false, 0, false, false},
                      MidpointCase{"prune_releases_a_distance", true, true, true, 1, false, true},
                      MidpointCase{"prune_middle_off_the_axis_keeps_it", true, false, true, 0, false, false}),
    [](const ::testing::TestParamInfo<MidpointCase>& info) { return info.param.name; });

// A pair with one point on the axis is left to other rules.
TEST_F(EqualDistanceSketch, MidpointPassSkipsAPairWithAPointOnTheAxis) {
  const Node x = line(0, 0, 0, 1, true);
  const Node lab = line(0, 0, 1, 0);
  const Node a = point(0, 0);
  const Node b = point(0.2, 0);
  const Node f = point(0.1, 0);
  for (const Node& p : {a, b, f}) join(ZRV_COINCIDENT, p, lab);
  join(ZRV_COINCIDENT, a, x);
  equal(a, f, b, f);
  symmetric(a, b, x);
  set_up_stars_and_probe([&] {
    EXPECT_EQ(zrv2_prune_symmetry_point_distances(&root()->internal_d_list, &root()->internal_d_list), 0);
    EXPECT_EQ(f.node->find_coincident_constraint(x.node, nullptr, nullptr), 0);
  });
}

// Pass 17: P and Q mirrored about the y axis X. C1 runs through P and C2 is concentric with it; a
// line h across X touches C2 at f; a circle Bc centred at a second point u of h runs through Q, and
// F touches Bc through Q. With the gaps C1-C2, u-Bc and F-h in one equality group F touches C1 as
// well (the mirror image of the figure); with the line gap in a group of its own nothing follows.
class ConcentricTangentsTest : public EqualDistanceSketch, public ::testing::WithParamInterface<bool> {};

TEST_P(ConcentricTangentsTest, MirroredTangentOfConcentricCircles) {
  const bool one_group = GetParam();
  const Node x = line(0, 0, 0, 1, true);
  const Node p = point(-3, 0), q = point(3, 0);
  const Node c1 = circle(-3, 2, 2), c2 = circle(-3, 2, 3);
  const Node f = point(-3, 5), u = point(3, 5);
  const Node h = line(0, 5, 1, 0);
  const Node bc = circle(3, 5, 5);
  const Node tangent = line(0, 0, 1, 0);
  join(ZRV_COINCIDENT, p, c1);
  join(ZRV_CONCENTRIC, c1, c2);
  join(ZRV_COINCIDENT, f, c2);
  join(ZRV_COINCIDENT, f, h);
  join(ZRV_TANGENT, h, c2);
  join(ZRV_PERPENDICULAR, h, x);
  join(ZRV_COINCIDENT, u, h);
  join(ZRV_CONCENTRIC, u, bc);
  join(ZRV_COINCIDENT, bc, q);
  join(ZRV_TANGENT, bc, tangent);
  join(ZRV_COINCIDENT, tangent, q);
  equal(c1, c2, u, bc);
  if (one_group) {
    equal(c1, c2, tangent, h);
  } else {
    const Node other = line(0, 9, 1, 0);
    equal(other, h, tangent, h);
  }
  symmetric(p, q, x);
  set_up_stars_and_probe([&] {
    const int before = added_between(TANGENT, tangent, c1);
    EXPECT_EQ(zrv2_prune_symmetry_point_spokes(&root()->internal_d_list, &root()->internal_d_list), one_group ? 1 : 0);
    EXPECT_EQ(added_between(TANGENT, tangent, c1) - before, one_group ? 1 : 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Groups, ConcentricTangentsTest, ::testing::Bool());

}  // namespace
