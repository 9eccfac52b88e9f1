// Pattern points at the crossing of two perpendicular member lines of their set: taken out of the set
// before the tail (a clone takes their place and their protected constraints) and held on the two
// lines by implied coincidences; put back by the tail unless one of those coincidences was released.

#include <gtest/gtest.h>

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
  // m is the instance of an outside point q under a linear pattern. l2 is perpendicular to l1 by
  // class unless `parallel`.
  void build(bool parallel) {
    zrv_test::FakeGeometry* const s = app.add_point(0, 0);
    s->type = ZRV_SET;
    set = ZRV_add_g(h, s);
    ASSERT_NE(set, nullptr);
    l1 = line(0, 0, 1, 0);
    l2 = line(2, 0, 0, 1);
    m = point(2, 0);
    const Node q = point(-1, 0);
    for (ZRV2_g_node* g : {l1.node, l2.node, m.node}) ASSERT_TRUE(root()->move_to_set(g, set));
    for (const Node& l : {l1, l2}) {
      ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, m.owner, l.owner), m.node, l.node);
      ASSERT_NE(d, nullptr);
      held.push_back(d);
    }
    instance(q, m, pattern(), 1);
    prepare();
    for (ZRV2_d_node* d : held) d->d_flags |= ZRV2_d_node::kHeld;
    zrv2_set_direction_class(l1.node, 5);
    zrv2_set_direction_class(l2.node, parallel ? 5 : -5);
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
  Node l1{}, l2{}, m{};
  std::vector<ZRV2_d_node*> held;
  int members_before = 0;
};

// Taken out and, with its coincidences left alone, put back with its protected constraints.
TEST_F(SetPassivePassTest, PointAtPerpendicularMemberLinesLeavesAndComesBack) {
  build(false);
  zrv2_set_passive_pass pass(&root()->unknown_list, &root()->internal_d_list);
  ASSERT_EQ(pass.first_step(), 1);
  EXPECT_EQ(m.node->containing_set(0), nullptr);
  EXPECT_EQ(set->member_list()->count(), members_before);  // the clone stands in
  EXPECT_EQ(active_coincidences_at_m(), 2);                // the two implied ones; the held ones moved
  for (ZRV2_d_node* d : held) EXPECT_NE(d->first_end, nullptr);
  EXPECT_EQ(zrv2_prune_passive_set_members(&pass), 1);
  EXPECT_EQ(m.node->containing_set(0), set);
  EXPECT_EQ(set->member_list()->count(), members_before);
  EXPECT_EQ(active_coincidences_at_m(), 4);  // the held ones are back on m
  EXPECT_EQ(zrv2_prune_passive_set_members(&pass), 0);  // nothing left to undo
}

// A tail rule released one of the implied coincidences: the point stays outside, the clone in.
TEST_F(SetPassivePassTest, ReleasedCoincidenceKeepsThePointOutside) {
  build(false);
  zrv2_set_passive_pass pass(&root()->unknown_list, &root()->internal_d_list);
  ASSERT_EQ(pass.first_step(), 1);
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
  EXPECT_EQ(pass.first_step(), 0);
  EXPECT_EQ(m.node->containing_set(0), set);
}

}  // namespace
