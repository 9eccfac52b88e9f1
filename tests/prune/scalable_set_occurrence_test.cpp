// The placement of a scalable set from its deferred constraints: each constraint is tried with
// those kept before it in a numerical solve of the set occurrence (the set's transform and scale
// the unknowns, the far geometry held), and kept while the set's freedoms last and the solve
// converges. Kept constraints are marked used; the set ends where the kept ones hold, and a trial
// that fails leaves it where it was.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/position_propagation.h"
#include "prune/position_set_rules.h"
#include "prune/prune_fixture.h"
#include "prune/set_rule_helpers.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class ScalableSetOccurrenceTest : public zrv_test::PruneSketch {
 protected:
  ZRV2_idimension_system* root() const { return h->manager->root_system; }
  void set_up() {
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
  }
  static ZRV2_h_node* link_at(ZRV2_d_node* d, ZRV2_g_node* m) {
    return d->first_end_node() == m ? d->first_link() : d->second_link();
  }
  // A fixed line through (x, y) along angle a, known to the propagation.
  ZRV2_g_node* fixed_line(double x, double y, double a, FakeGeometry** out) {
    *out = app.add_line(x, y, std::cos(a), std::sin(a));
    ZRV2_g_node* const n = add(*out, true);
    return n;
  }
  static ZRV2_vector_2d where(ZRV2_g_node* point) {
    ZRV2_vector_2d p;
    point->geometry_object()->point_position(p, 1);
    return p;
  }
};

}  // namespace

// A scalable set of known direction (three freedoms: two of place, one of size) with two member
// points P and Q, P deferred on three fixed lines (two meet at (5, 2), the third misses that point)
// and Q on two lines through (20, 2). Whatever the trials keep, every kept constraint holds where
// the set ends, is marked used and is on the used stack; P's three lines are never all kept; no more
// equations are kept than the set has freedoms; the set's masks come back after the solves; the set
// is not turned.
TEST_F(ScalableSetOccurrenceTest, KeptConstraintsHoldAndStayWithinTheSetsFreedoms) {
  FakeGeometry* const sg = app.add_point(0, 0);
  sg->type = ZRV_SCALABLE_SET;
  ZRV2_g_node* const set = add(sg);
  FakeGeometry* const p = app.add_point(5.3, 1.8);
  FakeGeometry* const q = app.add_point(15.3, 1.8);
  ZRV2_g_node* const mp = add(p);
  ZRV2_g_node* const mq = add(q);
  ASSERT_EQ(ZRV_move_to_set(h, mp, set), 1);
  ASSERT_EQ(ZRV_move_to_set(h, mq, set), 1);
  FakeGeometry *l1, *l2, *l3, *miss, *beyond;
  ZRV2_g_node* const n1 = fixed_line(5, 2, 1.2, &l1);
  ZRV2_g_node* const n2 = fixed_line(5, 2, 2.3, &l2);
  ZRV2_g_node* const nm = fixed_line(5, 3, 0.4, &miss);
  ZRV2_g_node* const n3 = fixed_line(20, 2, 1.0, &l3);
  ZRV2_g_node* const nb = fixed_line(20, 2, 2.6, &beyond);
  ZRV2_d_node* const p1 = constrain(ZRV_COINCIDENT, 0.0, p, mp, l1, n1);
  ZRV2_d_node* const p2 = constrain(ZRV_COINCIDENT, 0.0, p, mp, l2, n2);
  ZRV2_d_node* const pm = constrain(ZRV_COINCIDENT, 0.0, p, mp, miss, nm);
  ZRV2_d_node* const q3 = constrain(ZRV_COINCIDENT, 0.0, q, mq, l3, n3);
  ZRV2_d_node* const qb = constrain(ZRV_COINCIDENT, 0.0, q, mq, beyond, nb);
  set_up();
  for (ZRV2_g_node* n : {n1, n2, nm, n3, nb}) zrv2_set_known_mask(n, KNOWN_ALL, nullptr);
  zrv2_set_known_mask(set, KNOWN_DIRECTION, nullptr);
  ZRV2_set_placement_lists lists;
  ZRV2_stack<ZRV2_d_node> used;
  // Newest on top.
  lists.deferred.push(link_at(qb, mq));
  lists.deferred.push(link_at(q3, mq));
  lists.deferred.push(link_at(pm, mp));
  lists.deferred.push(link_at(p2, mp));
  lists.deferred.push(link_at(p1, mp));
  // As in the pass: the order words hold the masks, set aside around each numerical solve.
  zrv2_switch_on(&root()->context()->pass_switch);
  const int answer = zrv2_set_rules::solve_scalable_set_occurrence(set, 0, used, lists, nullptr);
  zrv2_switch_off(&root()->context()->pass_switch);
  EXPECT_EQ(answer, used.empty() ? 0 : 1);
  EXPECT_LE(used.count(), 3u);
  bool all_of_p = true;
  for (ZRV2_d_node* d : {p1, p2, pm}) {
    bool kept = false;
    for (std::size_t i = 0; i < used.count(); ++i) kept = kept || used.at(i) == d;
    all_of_p = all_of_p && kept;
  }
  EXPECT_FALSE(all_of_p);
  for (std::size_t i = 0; i < used.count(); ++i) {
    EXPECT_NE(zrv2_constraint_consumed(used.at(i)), 0);
    EXPECT_NE(zrv2_constraint_holds_now(used.at(i)), 0);
  }
  for (ZRV2_d_node* d : {p1, p2, pm, q3, qb}) {
    bool kept = false;
    for (std::size_t i = 0; i < used.count(); ++i) kept = kept || used.at(i) == d;
    if (!kept) {
      EXPECT_EQ(zrv2_constraint_consumed(d), 0);
    }
  }
  EXPECT_EQ(zrv2_known_mask(set), static_cast<std::uint32_t>(KNOWN_DIRECTION));
  const ZRV2_vector_2d wp = where(mp);
  const ZRV2_vector_2d wq = where(mq);
  EXPECT_NEAR(wq.y - wp.y, 0.0, 1e-9);  // not turned
  EXPECT_GT(wq.x - wp.x, 0.0);
}

// Nothing deferred, or no set: nothing is kept and nothing moves.
TEST_F(ScalableSetOccurrenceTest, NothingToTryKeepsNothing) {
  ZRV2_set_placement_lists lists;
  ZRV2_stack<ZRV2_d_node> used;
  EXPECT_EQ(zrv2_set_rules::solve_scalable_set_occurrence(nullptr, 0, used, lists, nullptr), 0);
  FakeGeometry* const sg = app.add_point(0, 0);
  sg->type = ZRV_SCALABLE_SET;
  ZRV2_g_node* const set = add(sg);
  EXPECT_EQ(zrv2_set_rules::solve_scalable_set_occurrence(set, 0, used, lists, nullptr), 0);
  EXPECT_TRUE(used.empty());
}

// The same set with P deferred on two fixed lines meeting at (5, 2) and on a third line that misses
// that point, Q on a line through (20, 2): the set has three freedoms (its direction is known). Tried
// newest first, P's two meeting lines are kept (each trial has fewer equations than freedoms), the
// missing line cannot hold with them and is passed over, and Q's line takes the last freedom by
// the set's size. P ends at (5, 2) and Q on its line, with the set not turned.
TEST_F(ScalableSetOccurrenceTest, TrialsKeepWhatTheSetsFreedomsCanHold) {
  FakeGeometry* const sg = app.add_point(0, 0);
  sg->type = ZRV_SCALABLE_SET;
  ZRV2_g_node* const set = add(sg);
  FakeGeometry* const p = app.add_point(5.3, 1.8);
  FakeGeometry* const q = app.add_point(15.3, 1.8);
  ZRV2_g_node* const mp = add(p);
  ZRV2_g_node* const mq = add(q);
  ASSERT_EQ(ZRV_move_to_set(h, mp, set), 1);
  ASSERT_EQ(ZRV_move_to_set(h, mq, set), 1);
  FakeGeometry *l1, *l2, *miss, *l3;
  ZRV2_g_node* const n1 = fixed_line(5, 2, 1.2, &l1);
  ZRV2_g_node* const n2 = fixed_line(5, 2, 2.3, &l2);
  ZRV2_g_node* const nm = fixed_line(5, 3, 0.4, &miss);
  ZRV2_g_node* const n3 = fixed_line(20, 2, 1.0, &l3);
  ZRV2_d_node* const p1 = constrain(ZRV_COINCIDENT, 0.0, p, mp, l1, n1);
  ZRV2_d_node* const p2 = constrain(ZRV_COINCIDENT, 0.0, p, mp, l2, n2);
  ZRV2_d_node* const pm = constrain(ZRV_COINCIDENT, 0.0, p, mp, miss, nm);
  ZRV2_d_node* const q3 = constrain(ZRV_COINCIDENT, 0.0, q, mq, l3, n3);
  set_up();
  for (ZRV2_g_node* n : {n1, n2, nm, n3}) zrv2_set_known_mask(n, KNOWN_ALL, nullptr);
  zrv2_set_known_mask(set, KNOWN_DIRECTION, nullptr);
  ZRV2_set_placement_lists lists;
  ZRV2_stack<ZRV2_d_node> used;
  lists.deferred.push(link_at(q3, mq));
  lists.deferred.push(link_at(pm, mp));
  lists.deferred.push(link_at(p2, mp));
  lists.deferred.push(link_at(p1, mp));
  zrv2_switch_on(&root()->context()->pass_switch);
  const int answer = zrv2_set_rules::solve_scalable_set_occurrence(set, 0, used, lists, nullptr);
  zrv2_switch_off(&root()->context()->pass_switch);
  EXPECT_EQ(answer, 1);
  ASSERT_EQ(used.count(), 3u);
  for (ZRV2_d_node* d : {p1, p2, q3}) {
    bool kept = false;
    for (std::size_t i = 0; i < used.count(); ++i) kept = kept || used.at(i) == d;
    EXPECT_TRUE(kept);
    EXPECT_NE(zrv2_constraint_consumed(d), 0);
  }
  EXPECT_EQ(zrv2_constraint_consumed(pm), 0);
  const ZRV2_vector_2d wp = where(mp);
  const ZRV2_vector_2d wq = where(mq);
  EXPECT_NEAR(wp.x, 5.0, 1e-7);
  EXPECT_NEAR(wp.y, 2.0, 1e-7);
  // Q on the line through (20, 2) along angle 1.0, and level with P.
  EXPECT_NEAR((wq.x - 20.0) * std::sin(1.0) - (wq.y - 2.0) * std::cos(1.0), 0.0, 1e-7);
  EXPECT_NEAR(wq.y - wp.y, 0.0, 1e-9);
}
