// The whole-partition passes over the equal-distance groups: a relation repeated between two chains of
// equal offsets, a tangency implied by a member from a circle's centre, and an equal radius repeated in
// a second tangency component. Each case runs the pass as the redundancy frame does, on the groups of
// the system, and a near miss in which nothing follows; whole sketches then solve from moved positions.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "manager/auto_flag.h"
#include "nodes/constraints/equal_d_node.h"
#include "prune/equal_distance_common.h"
#include "prune/equal_distance_fixture.h"
#include "prune/equal_group_relation_passes.h"
#include "prune/redundancy_neighbour_passes.h"

namespace {

using zrv_test::EqualDistanceSketch;

class EqualGroupRelationPassesTest : public EqualDistanceSketch {
 protected:
  enum class Pass { kChains, kCentre, kComponents };
  // Runs one group pass on its own in the first round of the over-definition pass, with the system's
  // groups, a released stack and a frame mark as the frame hands them over. Answers the pass's count;
  // `released_out` gets how many constraints went onto the released stack, all carrying the mark.
  int run(Pass pass, int* released_out = nullptr) {
    int count = -1;
    set_up_and_probe([&] {
      ZRV2_manager_globals* const context = root()->unknown_list.head != nullptr
                                                ? static_cast<ZRV2_g_node*>(root()->unknown_list.head)->context
                                                : nullptr;
      ASSERT_NE(context, nullptr);
      ZRV2_stack<ZRV2_g_node> groups;
      zrv2_eqd::walk_live(&root()->unknown_list, [&](ZRV2_g_node* g) {
        if (g->as_equal_dist() != nullptr) groups.push(g);
      });
      ZRV2_auto_flag frame(&context->flag_pool);
      ZRV2_stack<ZRV2_d_node> released_stack;
      switch (pass) {
        case Pass::kChains:
          count = zrv2_prune_offset_chain_relations(groups, released_stack, frame, context);
          break;
        case Pass::kCentre:
          count = zrv2_prune_centre_radius_relations(groups, released_stack, frame);
          break;
        case Pass::kComponents:
          count = zrv2_prune_equal_radii_across_components(groups, released_stack, frame, context);
          break;
      }
      for (std::size_t i = 0; i < released_stack.count(); ++i) {
        EXPECT_TRUE(frame.is_marked(released_stack.at(i)));
        frame.clear_mark(released_stack.at(i));
      }
      if (released_out != nullptr) *released_out = static_cast<int>(released_stack.count());
      // Every order word is back at rest and no mark of the pass is left on a geometry.
      zrv2_eqd::walk_live(&root()->unknown_list, [&](ZRV2_g_node* g) {
        EXPECT_EQ(g->order_number, 0);
        EXPECT_EQ(g->mark_word & ~context->flag_pool, 0u);
      });
    });
    return count;
  }
  // Centre-of-circle distance to a fake line (unit direction).
  static double centre_to_line(const zrv_test::FakeGeometry* c, const zrv_test::FakeGeometry* l) {
    return std::fabs(side(c, l));
  }
};

// ---- relations repeated between two chains of offsets ----

// Lines A1 and A2 at the group's distance, concentric circles C1 and C2 at the same offset, A1 touching
// C1 and A2 touching C2: the second tangency is the first one moved out by the common offset, so one
// of the two goes. Without the circles being concentric their member forms no chain and both stay.
class OffsetChainTest : public EqualGroupRelationPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OffsetChainTest, RepeatedTangencyBetweenChainsGoesOnlyWithConcentricCircles) {
  const bool concentric = GetParam();
  const Node a1 = line(0, 5, 1, 0);
  const Node a2 = line(0, 7, 1, 0.01);
  const Node c1 = circle(0, 0, 5);
  const Node c2 = circle(0.1, 0, 7);
  join(ZRV_PARALLEL, a1, a2);
  if (concentric) join(ZRV_CONCENTRIC, c1, c2);
  ZRV2_d_node* const t1 = join(ZRV_TANGENT, a1, c1);
  ZRV2_d_node* const t2 = join(ZRV_TANGENT, a2, c2);
  equal(a1, a2, c1, c2);
  int on_stack = -1;
  const int count = run(Pass::kChains, &on_stack);
  if (!concentric) {
    EXPECT_EQ(count, 0);
    EXPECT_EQ(on_stack, 0);
    EXPECT_FALSE(released(t1));
    EXPECT_FALSE(released(t2));
    return;
  }
  EXPECT_EQ(count, 1);
  EXPECT_EQ(on_stack, 1);
  EXPECT_EQ((released(t1) ? 1 : 0) + (released(t2) ? 1 : 0), 1);
}
INSTANTIATE_TEST_SUITE_P(Circles, OffsetChainTest, ::testing::Bool());

// The choice between two relations repeated across chains: a relation carrying the absorbed flag
// stays and its partner goes; with both flagged neither goes; with neither flagged (and no offset
// node at either) the second link's relation goes. Between circles of two location classes there is
// nothing to choose.
TEST_F(EqualGroupRelationPassesTest, ChoiceOfTheRelationToRelease) {
  struct Case {
    bool first_held, second_held, concentric;
    int answer;
    bool first_goes;
  };
  for (const Case k : {Case{false, false, true, 1, false}, Case{true, false, true, 1, false},
                       Case{false, true, true, 1, true}, Case{true, true, true, 0, false},
                       Case{false, false, false, 0, false}}) {
    SCOPED_TRACE(testing::Message() << k.first_held << k.second_held << k.concentric);
    const Node a1 = line(0, 5, 1, 0);
    const Node a2 = line(0, 7, 1, 0.01);
    const Node c1 = circle(0, 0, 5);
    const Node c2 = circle(0.1, 0, 7);
    join(ZRV_PARALLEL, a1, a2);
    if (k.concentric) join(ZRV_CONCENTRIC, c1, c2);
    ZRV2_d_node* const t1 = join(ZRV_TANGENT, a1, c1);
    ZRV2_d_node* const t2 = join(ZRV_TANGENT, a2, c2);
    // Judged where the passes run: the location classes are drawn by then.
    set_up_and_probe([&] {
      if (k.first_held) t1->d_flags |= ZRV2_d_node::kHeld;
      if (k.second_held) t2->d_flags |= ZRV2_d_node::kHeld;
      ZRV2_h_node* const w = t1->first_link()->owner_node() == a1.node ? t1->first_link() : t1->second_link();
      ZRV2_h_node* const v = t2->first_link()->owner_node() == a2.node ? t2->first_link() : t2->second_link();
      EXPECT_TRUE(zrv2_same_relation_between_chains(w, v));
      ZRV2_d_node* gone = nullptr;
      ZRV2_d_node* kept = nullptr;
      EXPECT_EQ(zrv2_choose_relation_to_release(w, v, &gone, &kept), k.answer);
      if (k.answer == 1) {
        EXPECT_EQ(gone, k.first_goes ? t1 : t2);
        EXPECT_EQ(kept, k.first_goes ? t2 : t1);
      }
    });
    restart();
  }
}

TEST_F(EqualGroupRelationPassesTest, NoChainWithoutMembersBetweenNonPointGeometry) {
  const Node p = point(0, 0);
  const Node q = point(3, 0);
  const Node r = point(0, 4);
  const Node s = point(3, 4);
  equal(p, q, r, s);
  EXPECT_EQ(run(Pass::kChains), 0);
}

// ---- tangencies and equal radii from a circle's centre ----

// K's centre O carries the group's member O-K (K's radius); M through O and L at the group's distance
// from M: L touches K without being told so. With M not through O the tangency stays.
class CentreMemberTest : public EqualGroupRelationPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CentreMemberTest, TangencyAtTheGroupsDistanceFromTheCentreGoes) {
  const bool through_centre = GetParam();
  const Node k = circle(0, 0, 5);
  const Node o = point(0.1, 0);
  const Node m = line(0, 0, 1, 0);
  const Node l = line(0, 5, 1, 0.01);
  join(ZRV_CONCENTRIC, o, k);
  if (through_centre) join(ZRV_COINCIDENT, o, m);
  join(ZRV_PARALLEL, l, m);
  ZRV2_d_node* const t = join(ZRV_TANGENT, k, l);
  equal(o, k, l, m);
  int on_stack = -1;
  const int count = run(Pass::kCentre, &on_stack);
  EXPECT_EQ(count, through_centre ? 1 : 0);
  EXPECT_EQ(on_stack, count);
  EXPECT_EQ(released(t), through_centre);
}
INSTANTIATE_TEST_SUITE_P(Line, CentreMemberTest, ::testing::Bool());

// Of two circles at the group's distance, N's EQUAL_RADIUS to K goes only when the group also holds
// the distance from N's own centre point to N.
class CentreEqualRadiusTest : public EqualGroupRelationPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(CentreEqualRadiusTest, EqualRadiusNeedsTheSecondCirclesCentreMember) {
  const bool second_centre = GetParam();
  const Node k = circle(0, 0, 4);
  const Node o = point(0, 0.1);
  const Node n = circle(10, 0, 4.1);
  const Node q = point(10.1, 0);
  join(ZRV_CONCENTRIC, o, k);
  join(ZRV_CONCENTRIC, q, n);
  ZRV2_d_node* const e = join(ZRV_EQUAL_RADIUS, k, n);
  const Node x = point(20, 0);
  const Node y = point(24, 0);
  equal(o, k, x, y);
  if (second_centre) equal(o, k, q, n);
  EXPECT_EQ(run(Pass::kCentre), second_centre ? 1 : 0);
  EXPECT_EQ(released(e), second_centre);
}
INSTANTIATE_TEST_SUITE_P(Centre, CentreEqualRadiusTest, ::testing::Bool());

// The whole sketch of the tangency case solves from moved positions: L touches K and lies at K's
// radius from M.
TEST_F(EqualGroupRelationPassesTest, CentreMemberSketchSolves) {
  const Node k = circle(0, 0, 5, true);
  const Node o = point(0.3, -0.2);
  const Node m = line(0.2, 0.1, 1, 0.05);
  const Node l = line(0, 6, 1, 0.1);
  std::vector<ZRV2_d_node*> ds;
  ds.push_back(join(ZRV_CONCENTRIC, o, k));
  ds.push_back(join(ZRV_COINCIDENT, o, m));
  ds.push_back(join(ZRV_PARALLEL, l, m));
  ds.push_back(join(ZRV_TANGENT, k, l));
  ds.push_back(equal(o, k, l, m));
  ds.push_back(join(ZRV_ANGLE, m, line(0, -3, 1, 0, true), 0.0));
  ASSERT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(centre_to_line(k.owner, l.owner), 5.0, 1e-6);
  EXPECT_NEAR(std::fabs(cross_directions(l.owner, m.owner)), 0.0, 1e-6);
  EXPECT_NEAR(std::fabs(side(o.owner, m.owner)), 0.0, 1e-6);
}

// ---- equal radii repeated across tangency components ----

// Two components {K1, N1} and {K2, N2}, each a touching pair with an EQUAL_RADIUS; K2 and N2 are K1 and
// N1 grown by the group's offset (concentric members). The second component's equal radius then
// follows from the first's, provided the two offsets go the same way; when they do not, both stay.
class ComponentsTest : public EqualGroupRelationPassesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ComponentsTest, EqualRadiusRepeatedInTheOtherComponentGoesWhenRadiiCompareAlike) {
  const bool alike = GetParam();
  const Node k1 = circle(0, 0, 3);
  const Node n1 = circle(6, 0, 3);
  const Node k2 = circle(0, 0, 5);
  const Node n2 = circle(6, 0, alike ? 5 : 1);
  join(ZRV_TANGENT, k1, n1);
  join(ZRV_TANGENT, k2, n2);
  ZRV2_d_node* const e1 = join(ZRV_EQUAL_RADIUS, k1, n1);
  ZRV2_d_node* const e2 = join(ZRV_EQUAL_RADIUS, k2, n2);
  join(ZRV_CONCENTRIC, k1, k2);
  join(ZRV_CONCENTRIC, n1, n2);
  equal(k1, k2, n1, n2);
  int on_stack = -1;
  const int count = run(Pass::kComponents, &on_stack);
  if (!alike) {
    EXPECT_EQ(count, 0);
    EXPECT_FALSE(released(e1));
    EXPECT_FALSE(released(e2));
    return;
  }
  EXPECT_EQ(count, 1);
  EXPECT_EQ(on_stack, 1);
  EXPECT_EQ((released(e1) ? 1 : 0) + (released(e2) ? 1 : 0), 1);
}
INSTANTIATE_TEST_SUITE_P(Radii, ComponentsTest, ::testing::Bool());

TEST_F(EqualGroupRelationPassesTest, OneComponentReleasesNothing) {
  const Node k = circle(0, 0, 3);
  const Node n = circle(6, 0, 3);
  const Node m = circle(0, 6, 3);
  join(ZRV_TANGENT, k, n);
  join(ZRV_TANGENT, n, m);
  ZRV2_d_node* const e = join(ZRV_EQUAL_RADIUS, k, n);
  ZRV2_d_node* const f = join(ZRV_EQUAL_RADIUS, n, m);
  equal(k, n, n, m);
  EXPECT_EQ(run(Pass::kComponents), 0);
  EXPECT_FALSE(released(e));
  EXPECT_FALSE(released(f));
}

TEST_F(EqualGroupRelationPassesTest, EmptyGroupStackIsANoOp) {
  ZRV2_stack<ZRV2_g_node> groups;
  ZRV2_stack<ZRV2_d_node> released_stack;
  std::uint32_t pool = 0;
  ZRV2_flag frame(&pool);
  EXPECT_EQ(zrv2_prune_offset_chain_relations(groups, released_stack, frame, nullptr), 0);
  EXPECT_EQ(zrv2_prune_centre_radius_relations(groups, released_stack, frame), 0);
  EXPECT_EQ(zrv2_prune_equal_radii_across_components(groups, released_stack, frame, nullptr), 0);
  frame.release();
}

}  // namespace
