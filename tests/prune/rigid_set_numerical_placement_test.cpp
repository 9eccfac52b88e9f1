// A rigid set (kind SET) held by deferred constraints that no closed form takes is placed by a small
// numerical solve of the set's own freedoms against the far geometry; a further constraint that the
// placed set satisfies is then judged implied, one it does not satisfy a conflict.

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
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class RigidSetNumericalPlacementTest : public zrv_test::PruneSketch {
 protected:
  ZRV2_idimension_system* root() const { return h->manager->root_system; }
  ZRV2_g_node* make_set() {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SET;
    return add(g);
  }
  void set_up() {
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
  }
  static ZRV2_h_node* link_at(ZRV2_d_node* d, ZRV2_g_node* m) {
    return d->first_end_node() == m ? d->first_link() : d->second_link();
  }
  // Every mask and constraint word back to 0, every move undone.
  void forget() {
    for (ZRV2_g_node* n : nodes) {
      n->order_number = 0;
      if (ZRV2_geometry* g = n->geometry_object()) g->reset_current_transform(0);
    }
  }

  ZRV2_g_node* set = nullptr;
};

}  // namespace

// A set of known direction held by a member point on a fixed line and a member line tangent to a
// fixed circle: two single equations on members of different kinds, which no closed form takes, so
// the set is carried there by a small numerical solve (translation only). A second member point on
// a fixed line through its new place is then implied; moved off that place it contradicts the set.
TEST_F(RigidSetNumericalPlacementTest, KnownDirectionSetIsCarriedByASolveAndJudgesTheRest) {
  ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
  for (const double miss : {0.0, 0.5}) {
    SCOPED_TRACE(miss);
    // Body: P (0, 0), Q (10, 0) and the line y = 3; it belongs carried by (5, 2), unturned.
    set = make_set();
    FakeGeometry* const p = app.add_point(5.4, 1.7);
    FakeGeometry* const q = app.add_point(15.4, 1.7);
    FakeGeometry* const m = app.add_line(5.4, 4.7, 1, 0);
    ZRV2_g_node* const mp = add(p);
    ZRV2_g_node* const mq = add(q);
    ZRV2_g_node* const mm = add(m);
    for (ZRV2_g_node* n : {mp, mq, mm}) ASSERT_EQ(ZRV_move_to_set(h, n, set), 1);
    FakeGeometry* const l1 = app.add_line(5, 2, std::cos(1.2), std::sin(1.2));
    FakeGeometry* const l3 = app.add_line(15, 2 + miss, std::cos(2.0), std::sin(2.0));
    FakeGeometry* const c = app.add_circle(8, 8, 3);
    ZRV2_g_node* const n1 = add(l1, true);
    ZRV2_g_node* const n3 = add(l3, true);
    ZRV2_g_node* const nc = add(c, true);
    ZRV2_d_node* const on_first = constrain(ZRV_COINCIDENT, 0.0, p, mp, l1, n1);
    ZRV2_d_node* const touch = constrain(ZRV_TANGENT, 0.0, m, mm, c, nc);
    ZRV2_d_node* const on_second = constrain(ZRV_COINCIDENT, 0.0, q, mq, l3, n3);
    set_up();
    for (ZRV2_g_node* n : {n1, n3, nc}) zrv2_set_known_mask(n, KNOWN_ALL, nullptr);
    zrv2_set_known_mask(set, KNOWN_DIRECTION, nullptr);
    ZRV2_set_placement_lists lists;
    ZRV2_stack<ZRV2_d_node> used;
    lists.deferred.push(link_at(on_second, mq));
    lists.deferred.push(link_at(touch, mm));
    lists.deferred.push(link_at(on_first, mp));
    // As in the pass: the order words hold the masks, set aside around a numerical solve.
    zrv2_switch_on(&root()->context()->pass_switch);
    const int answer = zrv2_place_rigid_set(set, nullptr, used, lists, nullptr);
    zrv2_switch_off(&root()->context()->pass_switch);
    if (miss == 0.0) {
      ASSERT_EQ(answer, 1);
      ZRV2_vector_2d wp, wq, wm, dm;
      mp->geometry_object()->point_position(wp, 1);
      mq->geometry_object()->point_position(wq, 1);
      mm->geometry_object()->line_point(wm, 1);
      mm->geometry_object()->line_direction(dm, 1);
      EXPECT_NEAR(wp.x, 5.0, 1e-7);
      EXPECT_NEAR(wp.y, 2.0, 1e-7);
      EXPECT_NEAR(wq.x - wp.x, 10.0, 1e-9);  // carried, not turned
      EXPECT_NEAR(wq.y - wp.y, 0.0, 1e-9);
      EXPECT_NEAR(std::fabs(dm.y), 0.0, 1e-9);
      EXPECT_NEAR(8.0 - wm.y, 3.0, 1e-7);  // the member line touches the circle
      EXPECT_EQ(used.count(), 2u);
      ASSERT_EQ(lists.prune.count(), 1u);
      EXPECT_EQ(lists.prune.at(0), on_second);
      EXPECT_NE(zrv2_known_mask(set) & KNOWN_ALL, 0u);
    } else {
      EXPECT_EQ(answer, -1);
      EXPECT_EQ(lists.prune.count(), 0u);
    }
    forget();
    clear();
  }
}
