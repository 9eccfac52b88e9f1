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
#include "sets/scalable_set_subdiagram.h"
#include "sets/set_g_node.h"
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

  // A body of three member points (the triangle (0, 0), (10, 0), (3, 4) turned by `turn` and moved
  // by (dx, dy)) and, for each, a fixed line through where it belongs: the body turned by 0.3 and
  // moved by (5, 2). With `fourth`, a fourth fixed line runs through where the first point belongs
  // (shifted across itself by `miss`); the lines hold the points by COINCIDENT.
  void turned_body(double turn, double dx, double dy, double miss, bool fourth = true) {
    set = make_set();
    const double angles[4] = {0.2, 1.4, 2.5, 1.9};
    for (int i = 0; i < 3; ++i) {
      const ZRV2_vector_2d s = body_point(i, turn, dx, dy);
      point[i] = app.add_point(s.x, s.y);
      member[i] = add(point[i]);
      ASSERT_EQ(ZRV_move_to_set(h, member[i], set), 1);
    }
    for (int k = 0; k < (fourth ? 4 : 3); ++k) {
      const int i = k < 3 ? k : 0;
      const ZRV2_vector_2d t = body_point(i, 0.3, 5.0, 2.0);
      const double c = std::cos(angles[k]), s = std::sin(angles[k]);
      const double shift = k == 3 ? miss : 0.0;
      line[k] = app.add_line(t.x - s * shift, t.y + c * shift, c, s);
      line_node[k] = add(line[k], true);
      on[k] = constrain(ZRV_COINCIDENT, 0.0, point[i], member[i], line[k], line_node[k]);
    }
  }
  static ZRV2_vector_2d body_point(int i, double turn, double dx, double dy) {
    static constexpr double kShape[3][2] = {{0, 0}, {10, 0}, {3, 4}};
    const double c = std::cos(turn), s = std::sin(turn);
    return ZRV2_vector_2d(dx + c * kShape[i][0] - s * kShape[i][1], dy + s * kShape[i][0] + c * kShape[i][1]);
  }
  static double off_line(const FakeGeometry* p, const FakeGeometry* l) {
    return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
  }

  ZRV2_g_node* set = nullptr;
  FakeGeometry* point[3] = {};
  ZRV2_g_node* member[3] = {};
  FakeGeometry* line[4] = {};
  ZRV2_g_node* line_node[4] = {};
  ZRV2_d_node* on[4] = {};
};

}  // namespace

// Three member points on three fixed lines take the set's three freedoms together: no closed form
// applies, and the set must turn as well as move. The numerical solve places it where the lines
// say; the fourth line through the first point's place is then implied; off that place it
// contradicts the placed set.
TEST_F(RigidSetNumericalPlacementTest, ThreePointsOnThreeLinesTurnTheSetAndJudgeTheFourth) {
  ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
  for (const double miss : {0.0, 0.5}) {
    SCOPED_TRACE(miss);
    turned_body(0.45, 5.6, 1.6, miss);
    set_up();
    for (ZRV2_g_node* n : line_node) zrv2_set_known_mask(n, KNOWN_ALL, nullptr);
    ZRV2_set_placement_lists lists;
    ZRV2_stack<ZRV2_d_node> used;
    // The fourth deepest: the three on top are taken.
    lists.deferred.push(link_at(on[3], member[0]));
    for (int k = 2; k >= 0; --k) lists.deferred.push(link_at(on[k], member[k]));
    zrv2_switch_on(&root()->context()->pass_switch);
    const int answer = zrv2_place_rigid_set(set, nullptr, used, lists, nullptr);
    zrv2_switch_off(&root()->context()->pass_switch);
    if (miss == 0.0) {
      ASSERT_EQ(answer, 1);
      for (int i = 0; i < 3; ++i) {
        ZRV2_vector_2d p;
        member[i]->geometry_object()->point_position(p, 1);
        const ZRV2_vector_2d t = body_point(i, 0.3, 5.0, 2.0);
        EXPECT_NEAR(p.x, t.x, 1e-7) << i;
        EXPECT_NEAR(p.y, t.y, 1e-7) << i;
      }
      EXPECT_EQ(used.count(), 3u);
      ASSERT_EQ(lists.prune.count(), 1u);
      EXPECT_EQ(lists.prune.at(0), on[3]);
      EXPECT_NE(zrv2_known_mask(set) & KNOWN_ALL, 0u);
    } else {
      EXPECT_EQ(answer, -1);
      EXPECT_EQ(lists.prune.count(), 0u);
    }
    forget();
    clear();
  }
}

// End to end through the ZRV_ interface from a moved and turned start: the position pass places the
// set numerically and releases one of the four incidences (any three fix the body); the sketch then
// solves with every incidence holding. Off by 0.5 the fourth is not implied and nothing is released.
TEST_F(RigidSetNumericalPlacementTest, PositionPassReleasesTheImpliedIncidenceAndTheSketchSolves) {
  ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
  for (const double miss : {0.0, 0.5}) {
    SCOPED_TRACE(miss);
    turned_body(0.45, 5.6, 1.6, miss);
    const int result = evaluate();
    int released = 0;
    for (ZRV2_d_node* d : on) released += observer.released(d) ? 1 : 0;
    if (miss == 0.0) {
      EXPECT_EQ(released, 1);
      EXPECT_EQ(result, ZRV_FULL_EVAL);
      for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(ZRV_status_d(h, on[k]), D_SOLVED) << k;
        EXPECT_NEAR(off_line(point[k < 3 ? k : 0], line[k]), 0.0, 1e-8) << k;
      }
      const double sides[3][2] = {{0, 1}, {1, 2}, {2, 0}};
      const double lengths[3] = {10.0, std::hypot(7.0, 4.0), 5.0};
      for (int e = 0; e < 3; ++e) {
        const FakeGeometry* a = point[static_cast<int>(sides[e][0])];
        const FakeGeometry* b = point[static_cast<int>(sides[e][1])];
        EXPECT_NEAR(std::hypot(a->x - b->x, a->y - b->y), lengths[e], 1e-8) << e;  // still the body
      }
    } else {
      EXPECT_EQ(released, 0);
    }
    clear();
  }
}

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

// The evaluation itself solves a rigid set that must turn and move to put three of its points on
// three fixed lines: the set's Newton step turns it about the point its rows' rotation derivatives
// were taken about (the solver's record of the set), so the steps converge.
TEST_F(RigidSetNumericalPlacementTest, EvaluationTurnsASetOntoThreeLines) {
  ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF);
  turned_body(0.45, 5.6, 1.6, 0.0, false);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(ZRV_status_d(h, on[k]), D_SOLVED) << k;
    EXPECT_NEAR(off_line(point[k], line[k]), 0.0, 1e-8) << k;
    const ZRV2_vector_2d t = body_point(k, 0.3, 5.0, 2.0);
    EXPECT_NEAR(point[k]->x, t.x, 1e-7) << k;
    EXPECT_NEAR(point[k]->y, t.y, 1e-7) << k;
  }
}

// A set resolved directly by a numerical group: members the group holds records for (here a fixed
// member held as a reference) keep their status; the others were carried by the set and become
// RESOLVED with it. Without a group every member does.
TEST_F(RigidSetNumericalPlacementTest, SetResolvedDirectlyLeavesTheGroupsOwnMembersAlone) {
  set = make_set();
  FakeGeometry* const fg = app.add_point(0, 0);
  FakeGeometry* const pg = app.add_point(4, 1);
  FakeGeometry* const qg = app.add_point(2, 5);
  ZRV2_g_node* const fixed_member = add(fg);
  ZRV2_g_node* const mp = add(pg);
  ZRV2_g_node* const mq = add(qg);
  for (ZRV2_g_node* n : {fixed_member, mp, mq}) ASSERT_EQ(ZRV_move_to_set(h, n, set), 1);
  ZRV_fix(h, fixed_member);
  FakeGeometry* const l = app.add_line(0, 1, 1, 0);
  ZRV2_g_node* const nl = add(l, true);
  ZRV2_d_node* const d = constrain(ZRV_COINCIDENT, 0.0, pg, mp, l, nl);
  set_up();
  auto* const rigid = dynamic_cast<ZRV2_set_g_node*>(set);
  ASSERT_NE(rigid, nullptr);
  for (const bool with_group : {true, false}) {
    SCOPED_TRACE(with_group);
    for (ZRV2_g_node* n : {fixed_member, mp, mq, set}) n->set_status(UNRESOLVED, 0);
    ZRV2_stack<ZRV2_h_node> links;
    links.push(link_at(d, mp));
    ZRV2_scal_set_occ_subdiagram group(set, set->context, set->global_data);
    group.build_from_constraints(set, links, 1);
    ASSERT_EQ(group.contains_g_node(fixed_member, 1, 0), 1);
    rigid->set_resolved_directly(with_group ? &group : nullptr, nullptr);
    EXPECT_EQ(fixed_member->status, with_group ? UNRESOLVED : RESOLVED);
    EXPECT_EQ(mp->status, RESOLVED);
    EXPECT_EQ(mq->status, RESOLVED);
    EXPECT_EQ(set->status, RESOLVED);
  }
}
