// Sets in the position propagation: seeding a fixed set from its fixed members, the member rule
// that lets a member's constraint to outside geometry place the set, and the placement of a rigid
// set from the constraints it deferred. The rules run on their own after the analysis set-up on
// sketches built through the ZRV_ interface; masks are read and cleared here.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/evaluation_setup.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "prune/position_propagation.h"
#include "prune/position_set_rules.h"
#include "prune/position_transfer_rules.h"
#include "prune/prune_fixture.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class SetPropagationTest : public zrv_test::PruneSketch {
 protected:
  ZRV2_idimension_system* root() const { return h->manager->root_system; }
  ZRV2_manager_globals* context() const { return root()->context(); }
  ZRV2_g_node* make_set(bool fixed = false) {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SET;
    return add(g, fixed);
  }
  ZRV2_g_node* member(FakeGeometry* g, ZRV2_g_node* set, bool fixed = false) {
    ZRV2_g_node* const n = add(g);
    EXPECT_EQ(ZRV_move_to_set(h, n, set), 1);
    if (fixed) ZRV_fix(h, n);
    return n;
  }
  void set_up() {
    root()->unknown_list.count_by_kind_all();
    zrv2_analysis_setup(root());
  }
  // The member's end link of a constraint.
  static ZRV2_h_node* link_at(ZRV2_d_node* d, ZRV2_g_node* member) {
    return d->first_end_node() == member ? d->first_link() : d->second_link();
  }
  static ZRV2_vector_2d where(ZRV2_g_node* point) {
    ZRV2_vector_2d p;
    point->geometry_object()->point_position(p, 1);
    return p;
  }
  // Every mask and constraint word back to 0, every move undone.
  void forget() {
    for (ZRV2_g_node* n : nodes) {
      n->order_number = 0;
      if (ZRV2_geometry* g = n->geometry_object()) g->reset_current_transform(0);
    }
  }
};

}  // namespace

// A fixed set learns from its fixed members: two points at one place and a line give location and
// direction (known, mask 68); two points apart make it entirely known; one point gives location only.
TEST_F(SetPropagationTest, FixedSetIsSeededFromItsFixedMembers) {
  struct Case {
    double second_x;
    bool with_line;
    std::uint32_t mask;
    bool known;
  };
  for (const Case c : {Case{0.0, true, KNOWN_DIRECTION | KNOWN_LOCATION, true},
                       Case{5.0, false, KNOWN_ALL | KNOWN_LOCATION, true}, Case{0.0, false, KNOWN_LOCATION, false}}) {
    ZRV2_g_node* const set = make_set(true);
    member(app.add_point(1, 1), set, true);
    member(app.add_point(1 + c.second_x, 1), set, true);
    if (c.with_line) member(app.add_line(0, 0, 1, 0), set, true);
    set_up();
    zrv2_seed_fixed_set(set, nullptr);
    EXPECT_EQ(zrv2_known_mask(set), c.mask) << c.second_x << " " << c.with_line;
    EXPECT_EQ(zrv2_is_known(set) != 0, c.known);
    forget();
    clear();
  }
}

// A member point coincident with a known point: deferred while the set's direction is unknown; with
// the direction known the set slides so the member lies on the point and learns its location; a
// known set is judged (implied when the coincidence holds, a conflict when it does not).
TEST_F(SetPropagationTest, MemberCoincidentWithKnownPoint) {
  ZRV2_g_node* const set = make_set();
  FakeGeometry* const p = app.add_point(1, 2);
  ZRV2_g_node* const m = member(p, set);
  member(app.add_point(4, 2), set);
  FakeGeometry* const k = app.add_point(7, -3);
  ZRV2_g_node* const known = add(k, true);
  ZRV2_d_node* const on = constrain(ZRV_COINCIDENT, 0, p, m, k, known);
  // A point made one with the member: the identity that holds it to m carries nothing new either.
  FakeGeometry* const twin = app.add_point(1, 2);
  ZRV2_d_node* const held = constrain(ZRV_COINCIDENT, 0, p, m, twin, add(twin));
  set_up();
  zrv2_set_known_mask(known, KNOWN_ALL, nullptr);
  EXPECT_EQ(zrv2_set_member_rule(link_at(on, m), set, nullptr), ZRV2_TRANSFER_NOT_YET);
  EXPECT_NE(held->order_number, kConstraintUsed);

  zrv2_set_known_mask(set, KNOWN_DIRECTION, nullptr);
  EXPECT_EQ(zrv2_set_member_rule(link_at(on, m), set, nullptr),
            on->test_flag(ZRV2_d_node::kIdentity) ? ZRV2_TRANSFER_LEARNED : ZRV2_TRANSFER_NOT_YET);
  if (on->test_flag(ZRV2_d_node::kIdentity)) {
    EXPECT_NEAR(where(m).x, 7.0, 1e-12);
    EXPECT_NEAR(where(m).y, -3.0, 1e-12);
    EXPECT_EQ(zrv2_known_mask(set), KNOWN_DIRECTION | KNOWN_LOCATION);
    EXPECT_EQ(zrv2_known_mask(m), static_cast<std::uint32_t>(KNOWN_ALL));
    if (held->test_flag(ZRV2_d_node::kIdentity)) {
      EXPECT_EQ(held->order_number, kConstraintUsed);
    }
    EXPECT_EQ(zrv2_set_member_rule(link_at(on, m), set, nullptr), ZRV2_TRANSFER_IMPLIED);
  }
  held->order_number = 0;
  on->order_number = 0;
  forget();
  zrv2_set_known_mask(known, KNOWN_ALL, nullptr);
  zrv2_set_known_mask(set, KNOWN_ALL, nullptr);
  EXPECT_EQ(zrv2_set_member_rule(link_at(on, m), set, nullptr), ZRV2_TRANSFER_CONFLICT);
  zrv2_forget_set(set, nullptr);
  EXPECT_EQ(zrv2_known_mask(set), 0u);
  EXPECT_EQ(zrv2_known_mask(m), 0u);
  forget();
}

// With the over-rigid option off no set is placed, whatever it deferred.
TEST_F(SetPropagationTest, NothingIsPlacedWithoutTheOverRigidOption) {
  ZRV2_g_node* const set = make_set();
  FakeGeometry* const p = app.add_point(0, 1);
  ZRV2_g_node* const m = member(p, set);
  FakeGeometry* const l = app.add_line(0, 3, 1, 0);
  ZRV2_g_node* const line = add(l, true);
  ZRV2_d_node* const on = constrain(ZRV_COINCIDENT, 0, p, m, l, line);
  set_up();
  ZRV2_set_placement_lists lists;
  ZRV2_stack<ZRV2_d_node> used;
  lists.deferred.push(link_at(on, m));
  zrv2_set_known_mask(line, KNOWN_ALL, nullptr);
  EXPECT_EQ(zrv2_place_rigid_set(set, nullptr, used, lists, nullptr), 0);
  EXPECT_NEAR(where(m).y, 1.0, 1e-12);
  EXPECT_EQ(used.count(), 0u);
  EXPECT_EQ(zrv2_place_rigid_set(nullptr, nullptr, used, lists, nullptr), 0);
  forget();
}

// Direction known, two member points on one known line: the first coincidence slides the set onto
// the line and is used; the second then holds and goes on the prune list. With the second point off
// the line's height, nothing is released.
TEST_F(SetPropagationTest, TwoMemberPointsOnOneKnownLine) {
  ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
  for (const double second_y : {1.0, 1.5}) {
    ZRV2_g_node* const set = make_set();
    FakeGeometry* const p = app.add_point(0, 1);
    FakeGeometry* const q = app.add_point(5, second_y);
    ZRV2_g_node* const mp = member(p, set);
    ZRV2_g_node* const mq = member(q, set);
    FakeGeometry* const l = app.add_line(0, 3, 1, 0);
    ZRV2_g_node* const line = add(l, true);
    ZRV2_d_node* const first = constrain(ZRV_COINCIDENT, 0, p, mp, l, line);
    ZRV2_d_node* const second = constrain(ZRV_COINCIDENT, 0, q, mq, l, line);
    set_up();
    zrv2_set_known_mask(line, KNOWN_ALL, nullptr);
    zrv2_set_known_mask(set, KNOWN_DIRECTION, nullptr);
    ZRV2_set_placement_lists lists;
    ZRV2_stack<ZRV2_d_node> used;
    lists.deferred.push(link_at(second, mq));
    lists.deferred.push(link_at(first, mp));
    const int answer = zrv2_place_rigid_set(set, nullptr, used, lists, nullptr);
    EXPECT_NEAR(where(mp).y, 3.0, 1e-12);
    if (second_y == 1.0) {
      EXPECT_EQ(answer, 1);
      ASSERT_EQ(lists.prune.count(), 1u);
      EXPECT_EQ(lists.prune.at(0), second);
      ASSERT_EQ(used.count(), 1u);
      EXPECT_EQ(used.at(0), first);
    } else {
      EXPECT_NE(answer, 1);
      EXPECT_EQ(lists.prune.count(), 0u);
    }
    forget();
    clear();
  }
}

// Direction unknown, two member points on a line whose direction is known: the set turns so the
// segment between the points runs along the line, and its direction becomes known. Points closer
// than the linear resolution turn nothing.
TEST_F(SetPropagationTest, TwoMemberPointsTurnTheSetAlongALine) {
  for (const double dx : {4.0, 0.0}) {
    ZRV2_g_node* const set = make_set();
    FakeGeometry* const p = app.add_point(1, 1);
    FakeGeometry* const q = app.add_point(1 + dx, 1 + (dx > 0 ? 3 : 0));
    ZRV2_g_node* const mp = member(p, set);
    ZRV2_g_node* const mq = member(q, set);
    FakeGeometry* const l = app.add_line(0, 10, 1, 0);
    ZRV2_g_node* const line = add(l);
    ZRV2_d_node* const first = constrain(ZRV_COINCIDENT, 0, p, mp, l, line);
    ZRV2_d_node* const second = constrain(ZRV_COINCIDENT, 0, q, mq, l, line);
    set_up();
    zrv2_set_known_mask(line, KNOWN_DIRECTION, nullptr);
    ZRV2_set_placement_lists lists;
    ZRV2_stack<ZRV2_d_node> used;
    lists.deferred.push(link_at(first, mp));
    lists.deferred.push(link_at(second, mq));
    const int answer = zrv2_set_direction_from_lines(set, lists, used, nullptr);
    if (dx > 0) {
      EXPECT_EQ(answer, 1);
      EXPECT_NEAR(where(mq).y - where(mp).y, 0.0, 1e-12);
      EXPECT_NEAR(std::fabs(where(mq).x - where(mp).x), 5.0, 1e-12);
      EXPECT_NE(zrv2_known_mask(set) & KNOWN_DIRECTION, 0u);
      EXPECT_EQ(used.count(), 2u);
    } else {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(zrv2_known_mask(set), 0u);
    }
    forget();
    clear();
  }
}

// A TANGENT from a member circle to a line and a COINCIDENT from a point of that circle to the same
// line state one contact twice: the equation sum drops by one. A point not on the circle does not.
TEST_F(SetPropagationTest, TangentAndCoincidentOnOneContactCountOnce) {
  for (const bool on_circle : {true, false}) {
    ZRV2_g_node* const set = make_set();
    FakeGeometry* const c = app.add_circle(0, 0, 2);
    FakeGeometry* const q = app.add_point(0, 2);
    ZRV2_g_node* const mc = member(c, set);
    ZRV2_g_node* const mq = member(q, set);
    if (on_circle) constrain(ZRV_COINCIDENT, 0, q, mq, c, mc);
    FakeGeometry* const l = app.add_line(0, 2, 1, 0);
    ZRV2_g_node* const line = add(l, true);
    ZRV2_d_node* const touch = constrain(ZRV_TANGENT, 0, c, mc, l, line);
    ZRV2_d_node* const on = constrain(ZRV_COINCIDENT, 0, q, mq, l, line);
    set_up();
    ZRV2_h_node* const taken[2] = {link_at(touch, mc), link_at(on, mq)};
    int sum = 2;
    zrv2_tangent_coincident_pairs(taken, 2, set, &sum);
    EXPECT_EQ(sum, on_circle ? 1 : 2);
    clear();
  }
}

// One identity link to a known point carries the member onto it: the set knows its location, not
// its direction.
TEST_F(SetPropagationTest, OneCoincidenceToAKnownPointMovesTheSet) {
  ZRV2_g_node* const set = make_set();
  FakeGeometry* const p = app.add_point(1, 2);
  ZRV2_g_node* const m = member(p, set);
  FakeGeometry* const o = app.add_point(4, 6);
  ZRV2_g_node* const other = member(o, set);
  FakeGeometry* const k = app.add_point(-2, 5);
  ZRV2_g_node* const known = add(k, true);
  ZRV2_d_node* const on = constrain(ZRV_COINCIDENT, 0, p, m, k, known);
  set_up();
  zrv2_set_known_mask(known, KNOWN_ALL, nullptr);
  const int answer = zrv2_move_set_by_coincident(set, link_at(on, m), nullptr);
  if (!on->test_flag(ZRV2_d_node::kIdentity)) {
    EXPECT_EQ(answer, 0);
    return;
  }
  EXPECT_EQ(answer, 1);
  EXPECT_NEAR(where(m).x, -2.0, 1e-12);
  EXPECT_NEAR(where(m).y, 5.0, 1e-12);
  // The other member moved with it.
  EXPECT_NEAR(where(other).x - where(m).x, 3.0, 1e-12);
  EXPECT_NEAR(where(other).y - where(m).y, 4.0, 1e-12);
  EXPECT_NE(zrv2_known_mask(set) & KNOWN_LOCATION, 0u);
  EXPECT_EQ(zrv2_known_mask(set) & (KNOWN_DIRECTION | KNOWN_ALL), 0u);
  forget();
}

// A set that knows its direction, placed by distances from two of its members to two known points:
// closed form carries the set (without turning it) to where both distances hold. Distances that no
// translation can meet place nothing.
TEST_F(SetPropagationTest, TwoDistancesCarryASetOfKnownDirection) {
  ZRV_set_option(h, ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
  for (const double reach : {4.0, 40.0}) {
    ZRV2_g_node* const set = make_set();
    FakeGeometry* const p = app.add_point(1, 2);
    FakeGeometry* const q = app.add_point(4, 6);
    ZRV2_g_node* const mp = member(p, set);
    ZRV2_g_node* const mq = member(q, set);
    FakeGeometry* const a = app.add_point(9, 3);
    FakeGeometry* const b = app.add_point(9, 11);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b, true);
    ZRV2_d_node* const first = constrain(ZRV_DISTANCE, 3.0, p, mp, a, na);
    ZRV2_d_node* const second = constrain(ZRV_DISTANCE, reach, q, mq, b, nb);
    set_up();
    zrv2_set_known_mask(na, KNOWN_ALL, nullptr);
    zrv2_set_known_mask(nb, KNOWN_ALL, nullptr);
    zrv2_set_known_mask(set, KNOWN_DIRECTION, nullptr);
    ZRV2_set_placement_lists lists;
    ZRV2_stack<ZRV2_d_node> used;
    lists.deferred.push(link_at(second, mq));
    lists.deferred.push(link_at(first, mp));
    const int answer = zrv2_place_rigid_set(set, nullptr, used, lists, nullptr);
    const ZRV2_vector_2d wp = where(mp);
    const ZRV2_vector_2d wq = where(mq);
    if (reach == 4.0) {
      EXPECT_EQ(answer, 1);
      EXPECT_NEAR(std::hypot(wp.x - 9.0, wp.y - 3.0), 3.0, 1e-9);
      EXPECT_NEAR(std::hypot(wq.x - 9.0, wq.y - 11.0), 4.0, 1e-9);
      // Carried, not turned: the members keep their offset.
      EXPECT_NEAR(wq.x - wp.x, 3.0, 1e-9);
      EXPECT_NEAR(wq.y - wp.y, 4.0, 1e-9);
      EXPECT_EQ(used.count(), 2u);
      EXPECT_NE(zrv2_known_mask(set) & KNOWN_ALL, 0u);
    } else {
      EXPECT_NE(answer, 1);
    }
    forget();
    clear();
  }
}

// Bad input answers neutrally.
TEST_F(SetPropagationTest, NullArgumentsDoNothing) {
  ZRV2_set_placement_lists lists;
  ZRV2_stack<ZRV2_d_node> used;
  ZRV2_stack<ZRV2_g_node> requeue;
  EXPECT_EQ(zrv2_set_member_rule(nullptr, nullptr, nullptr), ZRV2_TRANSFER_NOTHING);
  EXPECT_EQ(zrv2_move_set_by_coincident(nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(zrv2_set_direction_from_lines(nullptr, lists, used, nullptr), 0);
  EXPECT_EQ(zrv2_place_rigid_set_special(nullptr, nullptr, nullptr, nullptr, 1, used, lists.prune, nullptr), 0);
  zrv2_propagate_set(nullptr, requeue, used, nullptr, nullptr, nullptr);
  zrv2_seed_fixed_set(nullptr, nullptr);
  zrv2_jiggle_set(nullptr, 0.5, 1, 1);
  zrv2_order_set_deferred(lists, nullptr);
  EXPECT_EQ(zrv2_set_anchor_member(nullptr), nullptr);
  EXPECT_EQ(zrv2_reaches_fixed_outside_set(nullptr, nullptr), 0);
}

// The set step on a fixed set whose two fixed points stand apart: the set is entirely known, every
// member becomes known, and the outside line through a member goes on the requeue stack.
TEST_F(SetPropagationTest, KnownSetMakesItsMembersKnownAndQueuesTheirNeighbours) {
  ZRV2_g_node* const set = make_set(true);
  FakeGeometry* const p = app.add_point(0, 0);
  ZRV2_g_node* const mp = member(p, set, true);
  ZRV2_g_node* const mq = member(app.add_point(5, 0), set, true);
  FakeGeometry* const o = app.add_line(0, 0, 0.6, 0.8);
  ZRV2_g_node* const outside = add(o);
  constrain(ZRV_COINCIDENT, 0, p, mp, o, outside);
  set_up();
  ZRV2_stack<ZRV2_g_node> requeue;
  ZRV2_stack<ZRV2_d_node> used;
  zrv2_propagate_set(set, requeue, used, nullptr, nullptr, nullptr);
  EXPECT_NE(zrv2_is_known(set), 0);
  EXPECT_NE(zrv2_known_mask(mp) & KNOWN_ALL, 0u);
  EXPECT_NE(zrv2_known_mask(mq) & KNOWN_ALL, 0u);
  bool queued = false;
  for (std::size_t i = 0; i < requeue.count(); ++i) queued = queued || requeue.at(i) == outside;
  EXPECT_TRUE(queued);
  forget();
}

class RigidSetPropagationTest : public SetPropagationTest {
 protected:
  void SetUp() override { make_system(true); }
};

// A fixed set known from a fixed point and a fixed line: a rigid distance from the member line to a
// known outside point is implied when it holds (released by the step) and contradicts the set when
// it does not (the set and its members forget what they knew, nothing is released).
TEST_F(RigidSetPropagationTest, RigidDistanceFromAMemberIsJudgedAgainstTheKnownSet) {
  for (const double value : {5.0, 3.0}) {
    ZRV2_g_node* const set = make_set(true);
    member(app.add_point(0, 0), set, true);
    FakeGeometry* const l = app.add_line(0, 0, 1, 0);
    ZRV2_g_node* const ml = member(l, set, true);
    FakeGeometry* const q = app.add_point(2, 5);
    ZRV2_g_node* const outside = add(q);
    ZRV2_d_node* const d = constrain(ZRV_DISTANCE, value, l, ml, q, outside);
    set_up();
    ASSERT_TRUE(d->test_flag(ZRV2_d_node::kRigidDimension));
    zrv2_set_known_mask(outside, KNOWN_ALL, nullptr);
    ZRV2_stack<ZRV2_g_node> requeue;
    ZRV2_stack<ZRV2_d_node> used;
    zrv2_propagate_set(set, requeue, used, nullptr, nullptr, nullptr);
    if (value == 5.0) {
      EXPECT_EQ(d->status, PRUNED);
      EXPECT_NE(zrv2_is_known(set), 0);
    } else {
      EXPECT_NE(d->status, PRUNED);
      EXPECT_EQ(zrv2_known_mask(set), 0u);
      EXPECT_EQ(zrv2_known_mask(ml), 0u);
    }
    forget();
    clear();
  }
}

// Two member lines at rigid distances from one known line: the first distance carries the set (turned
// parallel, then slid to the distance); the second then holds and is set aside for release, active
// again so the set step releases it with the others. A second line off the first's offset keeps its
// distance.
TEST_F(RigidSetPropagationTest, MemberLinesAtRigidDistancesFromAKnownLine) {
  for (const double second_y : {1.0, 1.5}) {
    ZRV2_g_node* const set = make_set();
    FakeGeometry* const m1 = app.add_line(0, 1, std::cos(0.2), std::sin(0.2));
    FakeGeometry* const m2 = app.add_line(4, second_y + 4 * std::tan(0.2), std::cos(0.2), std::sin(0.2));
    ZRV2_g_node* const n1 = member(m1, set);
    ZRV2_g_node* const n2 = member(m2, set);
    FakeGeometry* const g = app.add_line(0, 5, 1, 0);
    ZRV2_g_node* const known = add(g, true);
    ZRV2_d_node* const first = constrain(ZRV_DISTANCE, 2, m1, n1, g, known);
    ZRV2_d_node* const second = constrain(ZRV_DISTANCE, 2, m2, n2, g, known);
    set_up();
    zrv2_set_known_mask(known, KNOWN_ALL, nullptr);
    ZRV2_stack<ZRV2_h_node> deferred;
    ZRV2_stack<ZRV2_d_node> prune;
    deferred.push(link_at(second, n2));
    deferred.push(link_at(first, n1));
    zrv2_fit_set_to_members(set, nullptr, deferred, prune);
    // The first member line now runs along the known line, 2 from it.
    ZRV2_vector_2d u, p;
    n1->geometry_object()->line_direction(u, 1);
    n1->geometry_object()->line_point(p, 1);
    EXPECT_NEAR(std::fabs(u.y), 0.0, 1e-12);
    EXPECT_NEAR(std::fabs(p.y - 5.0), 2.0, 1e-9);
    if (second_y == 1.0) {
      ASSERT_EQ(prune.count(), 1u);
      EXPECT_EQ(prune.at(0), second);
      EXPECT_EQ(second->status, UNRESOLVED);
      EXPECT_TRUE(second->first_link()->is_active());
      EXPECT_EQ(deferred.count(), 1u);
    } else {
      EXPECT_EQ(prune.count(), 0u);
      EXPECT_EQ(deferred.count(), 2u);
    }
    EXPECT_NE(first->status, PRUNED);
    forget();
    clear();
  }
}

// The deferred links are ordered by what they fix: two equations first, then a single TANGENT, and
// last a link whose member has no freedom left by then. The members' order words come back as they
// were.
TEST_F(SetPropagationTest, DeferredLinksAreOrderedByTheirEquations) {
  ZRV2_g_node* const set = make_set();
  FakeGeometry* const p = app.add_point(0, 0);
  FakeGeometry* const c = app.add_circle(5, 0, 1);
  ZRV2_g_node* const mp = member(p, set);
  ZRV2_g_node* const mc = member(c, set);
  FakeGeometry* const q = app.add_point(1, 1);
  ZRV2_g_node* const nq = add(q, true);
  FakeGeometry* const l = app.add_line(0, -3, 1, 0);
  ZRV2_g_node* const nl = add(l, true);
  ZRV2_d_node* const on_line = constrain(ZRV_COINCIDENT, 0, p, mp, l, nl);
  ZRV2_d_node* const touch = constrain(ZRV_TANGENT, 0, c, mc, l, nl);
  ZRV2_d_node* const on_point = constrain(ZRV_COINCIDENT, 0, p, mp, q, nq);
  set_up();
  ASSERT_EQ(on_point->equation_count(), 2);
  ASSERT_EQ(touch->equation_count(), 1);
  ZRV2_set_placement_lists lists;
  lists.deferred.push(link_at(on_line, mp));
  lists.deferred.push(link_at(touch, mc));
  lists.deferred.push(link_at(on_point, mp));
  mp->order_number = 7;
  mc->order_number = 9;
  zrv2_order_set_deferred(lists, context());
  ASSERT_EQ(lists.deferred.count(), 3u);
  EXPECT_EQ(lists.deferred.at(0)->node(), on_point);
  EXPECT_EQ(lists.deferred.at(1)->node(), touch);
  EXPECT_EQ(lists.deferred.at(2)->node(), on_line);
  EXPECT_EQ(mp->order_number, 7);
  EXPECT_EQ(mc->order_number, 9);
  forget();
}
