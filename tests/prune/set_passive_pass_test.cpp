// Pattern points at the crossing of two perpendicular member lines of their set: taken out of the set
// before the tail (a clone takes their place and their protected constraints) and held on the two
// lines by implied coincidences; put back by the tail unless one of those coincidences was released.

#include <gtest/gtest.h>

#include <vector>

#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "prune/over_definition_rules.h"
#include "prune/over_definition_work.h"
#include "prune/pattern_model_fixture.h"
#include "zrv/zrv.h"

namespace {

using zrv_test::PatternModelTest;

class SetPassivePassTest : public PatternModelTest {
 protected:
  // A rigid set holding lines l1, l2 and point m tied to both by the set's protected coincidences;
  // m is the instance of an outside point q under a linear pattern (none when `patterned` is false).
  // The line m's links reach second is perpendicular by class to the first unless `parallel`. With
  // `third`, a third member line l3 is tied to m as well: in walk order the first two lines are then
  // parallel and the third is perpendicular to the first.
  void build(bool parallel, bool third = false, bool patterned = true) {
    zrv_test::FakeGeometry* const s = app.add_point(0, 0);
    s->type = ZRV_SET;
    set = ZRV_add_g(h, s);
    ASSERT_NE(set, nullptr);
    l1 = line(0, 0, 1, 0);
    l2 = line(2, 0, 0, 1);
    m = point(2, 0);
    const Node q = point(-1, 0);
    std::vector<Node> lines = {l1, l2};
    if (third) {
      l3 = line(2, 0, 0, 1);
      lines.push_back(l3);
    }
    for (const Node& l : lines) ASSERT_TRUE(root()->move_to_set(l.node, set));
    ASSERT_TRUE(root()->move_to_set(m.node, set));
    for (const Node& l : lines) {
      ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, m.owner, l.owner), m.node, l.node);
      ASSERT_NE(d, nullptr);
      held.push_back(d);
    }
    if (patterned) instance(q, m, pattern(), 1);
    prepare();
    for (ZRV2_d_node* d : held) d->d_flags |= ZRV2_d_node::kHeld;
    // Direction classes by the order in which m's constraints are walked.
    zrv2_walk::for_active_links(m.node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == COINCIDENT) walk_order.push_back(zrv2_walk::far_node(link));
    });
    ASSERT_EQ(walk_order.size(), lines.size());
    zrv2_set_direction_class(walk_order[0], 5);
    zrv2_set_direction_class(walk_order[1], parallel || third ? 5 : -5);
    if (third) zrv2_set_direction_class(walk_order[2], -5);
    root()->counts.patterned = 1;
    members_before = set->member_list()->count();
  }
  int active_coincidences_at_m() const {
    int n = 0;
    zrv2_walk::for_active_links(m.node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      n += d != nullptr && d->kind == COINCIDENT ? 1 : 0;
    });
    return n;
  }

  ZRV2_g_node* set = nullptr;
  Node l1{}, l2{}, l3{}, m{};
  std::vector<ZRV2_d_node*> held;
  std::vector<ZRV2_g_node*> walk_order;  // m's member lines as its links are walked
  int members_before = 0;
};

// Taken out and, with its coincidences left alone, put back with its protected constraints.
TEST_F(SetPassivePassTest, PointAtPerpendicularMemberLinesLeavesAndComesBack) {
  build(false);
  zrv2_set_passive_pass pass(&root()->unknown_list, &root()->internal_d_list);
  ASSERT_EQ(pass.prepare(), 1);
  EXPECT_EQ(m.node->containing_set(0), nullptr);
  EXPECT_EQ(set->member_list()->count(), members_before);  // the clone stands in
  EXPECT_EQ(active_coincidences_at_m(), 2);                // the two implied ones; the held ones moved
  for (ZRV2_d_node* d : held) EXPECT_NE(d->first_end, nullptr);
  EXPECT_EQ(zrv2_prune_passive_set_members(&pass), 1);
  EXPECT_EQ(m.node->containing_set(0), set);
  EXPECT_EQ(set->member_list()->count(), members_before);
  EXPECT_EQ(active_coincidences_at_m(), 4);             // the held ones are back on m
  EXPECT_EQ(zrv2_prune_passive_set_members(&pass), 0);  // nothing left to undo
}

// A tail rule released one of the implied coincidences: the point stays outside, the clone in.
TEST_F(SetPassivePassTest, ReleasedCoincidenceKeepsThePointOutside) {
  build(false);
  zrv2_set_passive_pass pass(&root()->unknown_list, &root()->internal_d_list);
  ASSERT_EQ(pass.prepare(), 1);
  ZRV2_d_node* const implied = zrv2_walk::constraint_of(pass.links.at(0));
  ASSERT_NE(implied, nullptr);
  ASSERT_EQ(implied->release_with_status(PRUNED), 1);
  EXPECT_EQ(zrv2_prune_passive_set_members(&pass), 0);
  EXPECT_EQ(m.node->containing_set(0), nullptr);
  EXPECT_EQ(set->member_list()->count(), members_before);
}

// On two parallel member lines the point is not taken out.
TEST_F(SetPassivePassTest, PointOnParallelMemberLinesStays) {
  build(true);
  zrv2_set_passive_pass pass(&root()->unknown_list, &root()->internal_d_list);
  EXPECT_EQ(pass.prepare(), 0);
  EXPECT_EQ(m.node->containing_set(0), set);
}

// A set whose point has no pattern: nothing is taken out and nothing recorded.
TEST_F(SetPassivePassTest, SetWithoutPatternPointsTakesNothing) {
  build(false, false, false);
  zrv2_set_passive_pass pass(&root()->unknown_list, &root()->internal_d_list);
  EXPECT_EQ(pass.prepare(), 0);
  EXPECT_TRUE(pass.members.empty());
  EXPECT_TRUE(pass.links.empty());
  EXPECT_EQ(m.node->containing_set(0), set);
}

// Three member lines, the first parallel to the second and perpendicular to the third: the point is
// taken out and held on the first and the third line, not on the second.
TEST_F(SetPassivePassTest, ThirdLinePerpendicularToTheFirstIsTheSecondHold) {
  build(false, true);
  zrv2_set_passive_pass pass(&root()->unknown_list, &root()->internal_d_list);
  ASSERT_EQ(pass.prepare(), 1);
  ASSERT_EQ(pass.links.count(), 2u);
  std::vector<ZRV2_g_node*> held_on;
  for (std::size_t i = 0; i < pass.links.count(); ++i) {
    ZRV2_h_node* const link = pass.links.at(i);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->owner_node(), m.node);
    held_on.push_back(zrv2_walk::far_node(link));
  }
  // Newest first: the coincidence with the first line, then the one with the third.
  EXPECT_EQ(held_on[0], walk_order[0]);
  EXPECT_EQ(held_on[1], walk_order[2]);
  EXPECT_EQ(active_coincidences_at_m(), 2);
}

// The loop stopped before the tail put the point back (an abort): the record's end puts back every
// point whose two coincidences are still active.
TEST_F(SetPassivePassTest, RecordEndPutsBackWhatTheTailDidNot) {
  build(false);
  {
    zrv2_set_passive_pass pass(&root()->unknown_list, &root()->internal_d_list);
    ASSERT_EQ(pass.prepare(), 1);
    ASSERT_EQ(m.node->containing_set(0), nullptr);
  }
  EXPECT_EQ(m.node->containing_set(0), set);
  EXPECT_EQ(set->member_list()->count(), members_before);
  EXPECT_EQ(active_coincidences_at_m(), 4);
}

}  // namespace
