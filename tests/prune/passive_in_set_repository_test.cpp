// Passive members of sets: point and line members that only the set's protected constraints tie to
// other members are parked out of the set while the over-definition pass runs and come back after
// it, in their places, with their links active again.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "nodes/end_link_walk.h"
#include "prune/over_definition_rules.h"
#include "prune/passive_in_set_repository.h"
#include "prune/pattern_model_fixture.h"
#include "prune/prune_fixture.h"
#include "sets/non_rigid_set.h"
#include "sets/set_g_node.h"
#include "support/fake_curves.h"

namespace {

using zrv_test::PatternModelTest;

std::vector<ZRV2_g_node*> members_of(ZRV2_set_g_node* set) {
  std::vector<ZRV2_g_node*> out;
  ZRV2_node_list* const list = set->members;
  if (list == nullptr || list->head == nullptr) return out;
  ZRV2_node* n = list->head;
  do {
    out.push_back(n->as_g_node());
    n = n->next;
  } while (n != nullptr && n != list->head);
  return out;
}

int active_links(ZRV2_g_node* g) { return g->end_links != nullptr ? g->end_links->active_count : 0; }

// A rigid set of a rectangle: four lines and the four corners, each corner on its two lines by a
// coincidence the set protects. Variations add what keeps members in the set.
class PassiveMembersTest : public PatternModelTest {
 protected:
  enum variation {
    kPlain,
    kCornerOnOutsideLine,
    kFixedCorner,
    kFreeCornerCoincidence,
    kFixedCornerWithTwin,
    kFreeSymmetryOfCorners,
    kLinesCrossingThroughAnOutsidePoint,
    kCircleOnACornerFreelyConcentric,
    kFixedCornerOfAFixedSet,
    kCornerMovedByTheCurrentMove,
    kCurveDependingOnACorner,
    kScalableSetAboutACorner,
    kCornerToKeepItsPlace,
  };

  void build(variation v) {
    zrv_test::FakeGeometry* const s = app.add_point(0, 0);
    s->type = v == kScalableSetAboutACorner ? ZRV_SCALABLE_SET : ZRV_SET;
    set_node = ZRV_add_g(h, s);
    ASSERT_NE(set_node, nullptr);
    set = dynamic_cast<ZRV2_set_g_node*>(set_node);
    ASSERT_NE(set, nullptr);
    lines = {line(0, 0, 1, 0), line(2, 0, 0, 1), line(0, 1, 1, 0), line(0, 0, 0, 1)};
    corners = {point(0, 0), point(2, 0), point(2, 1), point(0, 1)};
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(ZRV_move_to_set(h, lines[i].node, set_node), 1);
      ASSERT_EQ(ZRV_move_to_set(h, corners[i].node, set_node), 1);
    }
    // Corner i lies on lines i - 1 and i.
    for (int i = 0; i < 4; ++i) {
      for (const Node& l : {lines[(i + 3) % 4], lines[i]}) {
        ZRV2_d_node* const d =
            ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, corners[i].owner, l.owner), corners[i].node, l.node);
        ASSERT_NE(d, nullptr);
        protected_constraints.push_back(d);
      }
    }
    ZRV2_d_node* outside_coincidence = nullptr;
    if (v == kCornerOnOutsideLine) {
      const Node outside = line(-1, -1, 1, 1);
      outside_coincidence = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, corners[0].owner, outside.owner),
                                      corners[0].node, outside.node);
      ASSERT_NE(outside_coincidence, nullptr);
    }
    if (v == kFixedCorner || v == kFixedCornerWithTwin) ZRV_fix(h, corners[0].node);
    if (v == kFixedCornerWithTwin) {
      // A second member point on the fixed corner, tied to it by a coincidence the set protects.
      twin = point(0, 0);
      ASSERT_EQ(ZRV_move_to_set(h, twin.node, set_node), 1);
      ZRV2_d_node* const d =
          ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, corners[0].owner, twin.owner), corners[0].node, twin.node);
      ASSERT_NE(d, nullptr);
      protected_constraints.push_back(d);
    }
    if (v == kFreeSymmetryOfCorners) {
      // Corners 0 and 1 mirrored about x = 1 by a constraint the set does not protect: the member
      // lines square to their segment through either corner (lines 3 and 1) build that symmetry.
      const Node axis = line(1, 0, 0, 1);
      ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, corners[0].owner, corners[1].owner),
                           corners[0].node, corners[1].node, axis.node),
                nullptr);
    }
    if (v == kLinesCrossingThroughAnOutsidePoint) {
      // Lines 0 and 1 both through an outside point by free coincidences: the member corner where
      // they cross (corner 1) is the point that construction uses.
      const Node p = point(2, 0);
      join(ZRV_COINCIDENT, p, lines[0]);
      join(ZRV_COINCIDENT, p, lines[1]);
    }
    if (v == kCircleOnACornerFreelyConcentric) {
      // A member circle about corner 2, concentric with an outside circle by a free constraint.
      const Node c = circle(2, 1, 0.5), outside = circle(2, 1, 2);
      ASSERT_EQ(ZRV_move_to_set(h, c.node, set_node), 1);
      join(ZRV_CONCENTRIC, c, outside);
    }
    if (v == kFixedCornerOfAFixedSet) {
      ZRV_fix(h, set_node);
      ZRV_fix(h, corners[0].node);
    }
    if (v == kCurveDependingOnACorner) {
      // A member curve that takes its shape from corner 2, by a dependence the set protects.
      zrv_test::install_parabola_callbacks(app, 0.0, 1.0);
      app.register_with(h);
      zrv_test::FakeGeometry* const g = app.add_point(2, 1);
      g->type = ZRV_PARAMETRIC;
      ZRV2_g_node* const curve = ZRV_add_g(h, g);
      ASSERT_NE(curve, nullptr);
      ASSERT_EQ(ZRV_move_to_set(h, curve, set_node), 1);
      ZRV2_d_node* const d =
          ZRV_add_d(h, app.add_dimension(ZRV_DEPENDENCE, 0.0, g, corners[2].owner), curve, corners[2].node);
      ASSERT_NE(d, nullptr);
      protected_constraints.push_back(d);
    }
    prepare();
    if (v == kScalableSetAboutACorner) {
      // The application names corner 1 as the centre the set scales about.
      ZRV2_non_rigid_set* const scalable = zrv2_as_non_rigid_set(set_node);
      ASSERT_NE(scalable, nullptr);
      scalable->scaling_centre_node = corners[1].node;
      scalable->scaling_centre_mode = ZRV_SCALING_CENTRE_SPECIFIED;
    }
    if (v == kCornerToKeepItsPlace) {
      // Corner 0 asks to stay where it is (a value state other than free to change as it must).
      corners[0].node->set_value_state(2, 0.0);
      ASSERT_EQ(corners[0].node->get_value_state(nullptr), 2);
    }
    if (v == kCornerMovedByTheCurrentMove) corners[3].node->flags |= ZRV2_g_node::kPendingMoveFlag;
    // With a free corner coincidence, corner 0 sits on line 0 by the application's constraint only.
    for (std::size_t i = 0; i < protected_constraints.size(); ++i)
      if (v != kFreeCornerCoincidence || i != 1) protected_constraints[i]->d_flags |= ZRV2_d_node::kHeld;
    order_before = members_of(set);
  }
  std::size_t parked() const {
    return set->passive_repository() != nullptr ? set->passive_repository()->parked_count() : 0;
  }

  ZRV2_g_node* set_node = nullptr;
  ZRV2_set_g_node* set = nullptr;
  std::vector<Node> lines, corners;
  Node twin{nullptr, nullptr};
  std::vector<ZRV2_d_node*> protected_constraints;
  std::vector<ZRV2_g_node*> order_before;
};

TEST_F(PassiveMembersTest, ARectangleTiedOnlyByTheSetLeavesWholeAndComesBackInOrder) {
  build(kPlain);
  ASSERT_EQ(order_before.size(), 8u);
  ASSERT_TRUE(set->build_passive_repository());
  EXPECT_EQ(parked(), 8u);
  EXPECT_TRUE(members_of(set).empty());
  for (ZRV2_g_node* g : order_before) {
    EXPECT_NE(g->flags & ZRV2_passive_in_set_repository::kParkedFlag, 0u);
    EXPECT_EQ(active_links(g), 0);
    EXPECT_EQ(g->identity_class, 0);
  }
  set->restore_passive_members(nullptr, nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(set->passive_repository(), nullptr);
  EXPECT_EQ(members_of(set), order_before);  // the first member first again
  for (ZRV2_g_node* g : order_before) {
    EXPECT_EQ(g->flags & ZRV2_passive_in_set_repository::kParkedFlag, 0u);
    EXPECT_EQ(g->containing_set(0), set_node);
  }
  for (const Node& c : corners) EXPECT_EQ(active_links(c.node), 2);
  for (const Node& l : lines) EXPECT_EQ(active_links(l.node), 2);
}

// Members that an outside constraint or a fixing ties are not passive; a free coincidence of a
// corner with an outside line also keeps the member lines through that corner. What a construction
// inside the set uses stays too: the lines square to a free symmetry's segment through its corners,
// the corner where two freely placed member lines cross, the corner at the centre of a freely
// concentric member circle, a corner a member curve takes its shape from (though only the set ties
// it), the corner a scalable set scales about; so does a corner the current move drags and one whose
// value state asks it to keep its place. A fixed corner of a fixed set is placed by the set
// alone and goes.
TEST_F(PassiveMembersTest, MembersTiedOutsideOrUsedByAConstructionStay) {
  const struct {
    variation v;
    std::size_t parked;
    std::vector<int> kept_lines, kept_corners;
  } cases[] = {
      {kCornerOnOutsideLine, 5u, {3, 0}, {0}},
      {kFixedCorner, 7u, {}, {0}},
      {kFreeCornerCoincidence, 5u, {3, 0}, {0}},
      {kFreeSymmetryOfCorners, 4u, {1, 3}, {0, 1}},
      {kLinesCrossingThroughAnOutsidePoint, 5u, {0, 1}, {1}},
      {kCircleOnACornerFreelyConcentric, 7u, {}, {2}},
      {kFixedCornerOfAFixedSet, 8u, {}, {}},
      {kCornerMovedByTheCurrentMove, 7u, {}, {3}},
      {kCurveDependingOnACorner, 7u, {}, {2}},
      {kScalableSetAboutACorner, 7u, {}, {1}},
      {kCornerToKeepItsPlace, 7u, {}, {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.v));
    build(c.v);
    ASSERT_TRUE(set->build_passive_repository());
    EXPECT_EQ(parked(), c.parked);
    const std::vector<ZRV2_g_node*> staying = members_of(set);
    const auto stays = [&](ZRV2_g_node* g) { return std::find(staying.begin(), staying.end(), g) != staying.end(); };
    for (int i : c.kept_lines) EXPECT_TRUE(stays(lines[i].node)) << "line " << i;
    for (int i : c.kept_corners) EXPECT_TRUE(stays(corners[i].node)) << "corner " << i;
    set->restore_passive_members(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(members_of(set), order_before);
    corners[3].node->flags &= ~ZRV2_g_node::kPendingMoveFlag;
    erase_all();
    protected_constraints.clear();
  }
}

// Coming back after the tail: a parked member tied by a protected identity to a member that stayed
// takes that member's identity and location classes; every other parked member takes a fresh
// identity number from the loop's counter, one each, and its other classes from the class counter,
// whose growth is added to the sum counter. Without counters nothing is numbered.
TEST_F(PassiveMembersTest, RestoredMembersTakeTheClassesOfTheirTiesAndTheLoopsNumbers) {
  for (const bool counted : {true, false}) {
    SCOPED_TRACE(counted);
    build(kFixedCornerWithTwin);
    number_classes();
    const int corner_identity = corners[0].node->identity_class;
    const int corner_location = corners[0].node->location_class;
    ASSERT_GT(corner_identity, 0);
    ASSERT_NE(corner_location, 0);
    ASSERT_TRUE(set->build_passive_repository());
    ASSERT_EQ(parked(), 8u);  // all but the fixed corner
    EXPECT_EQ(twin.node->identity_class, 0);
    EXPECT_EQ(twin.node->location_class, 0);

    std::int32_t identity = 1000, classes = 2000, sum = 5, line_classes = 1;
    if (counted) set->restore_passive_members(&identity, &classes, &sum, &line_classes, 0);
    else set->restore_passive_members(nullptr, nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(twin.node->identity_class, corner_identity);
    EXPECT_EQ(twin.node->location_class, corner_location);
    std::vector<int> fresh;
    for (const Node& n : {lines[0], lines[1], lines[2], lines[3], corners[1], corners[2], corners[3]})
      fresh.push_back(n.node->identity_class);
    if (counted) {
      EXPECT_EQ(identity, 1007);
      std::sort(fresh.begin(), fresh.end());
      EXPECT_EQ(fresh, (std::vector<int>{1000, 1001, 1002, 1003, 1004, 1005, 1006}));
      EXPECT_GT(classes, 2000);
      EXPECT_EQ(sum, 5 + classes - 2000);
    } else {
      EXPECT_EQ(fresh, std::vector<int>(7, 0));
      EXPECT_EQ(identity, 1000);
    }
    erase_all();
    protected_constraints.clear();
  }
}

// A set erased, or a system ended, while its members are parked brings them back first; the
// sanitizer sees no leak and no stale link.
TEST_F(PassiveMembersTest, ErasingTheSetWhileMembersAreParkedReleasesThemIntoTheSystem) {
  build(kPlain);
  ASSERT_TRUE(set->build_passive_repository());
  ZRV_erase_g(h, set_node);
  for (const Node& c : corners) {
    EXPECT_EQ(c.node->containing_set(0), nullptr);
    EXPECT_TRUE(c.node->is_linked());
    EXPECT_EQ(c.node->flags & ZRV2_passive_in_set_repository::kParkedFlag, 0u);
  }
}

TEST_F(PassiveMembersTest, EndingTheSystemWithParkedMembersLeavesNothingBehind) {
  build(kPlain);
  ASSERT_TRUE(set->build_passive_repository());
  // The fixture ends the system with the repository still held.
}

// Through a whole evaluation: a rigid set of a rectangle placed by a distance from a fixed point
// to one corner parks the seven members the set alone places, solves, and has them back after.
class PassiveMembersSketch : public zrv_test::PruneSketch {
 protected:
  // Notes the answer of the rule that restores parked members.
  struct restore_observer : zrv_test::PassObserver {
    int rule_ran(int position, int answer) override {
      if (position == zrv2_tail_position(81)) restored = answer;
      return zrv_test::PassObserver::rule_ran(position, answer);
    }
    int restored = -1;
  };
};

TEST_F(PassiveMembersSketch, ARigidRectangleSolvesAndKeepsItsMembers) {
  zrv_test::FakeGeometry* const s = app.add_point(0, 0);
  s->type = ZRV_SET;
  ZRV2_g_node* const set_node = add(s);
  auto* const set = dynamic_cast<ZRV2_set_g_node*>(set_node);
  ASSERT_NE(set, nullptr);
  std::vector<zrv_test::FakeGeometry*> corners = {app.add_point(0, 0), app.add_point(2, 0), app.add_point(2, 1),
                                                  app.add_point(0, 1)};
  std::vector<zrv_test::FakeGeometry*> sides = {app.add_line(0, 0, 1, 0), app.add_line(2, 0, 0, 1),
                                                app.add_line(0, 1, 1, 0), app.add_line(0, 0, 0, 1)};
  std::vector<ZRV2_g_node*> nc, nl;
  for (int i = 0; i < 4; ++i) {
    nl.push_back(ZRV_add_g(h, sides[i]));
    nc.push_back(ZRV_add_g(h, corners[i]));
    ASSERT_EQ(ZRV_move_to_set(h, nl.back(), set_node), 1);
    ASSERT_EQ(ZRV_move_to_set(h, nc.back(), set_node), 1);
  }
  for (int i = 0; i < 4; ++i) {
    constrain(ZRV_COINCIDENT, 0.0, corners[i], nc[i], sides[(i + 3) % 4], nl[(i + 3) % 4]);
    constrain(ZRV_COINCIDENT, 0.0, corners[i], nc[i], sides[i], nl[i]);
  }
  zrv_test::FakeGeometry* const anchor = app.add_point(-3, 0);
  ZRV2_g_node* const na = add(anchor, true);
  constrain(ZRV_DISTANCE, 5.0, anchor, na, corners[0], nc[0]);
  const std::vector<ZRV2_g_node*> order = members_of(set);
  ASSERT_EQ(order.size(), 8u);
  restore_observer watch;
  h->manager->root_system->prune_observer = &watch;
  evaluate();
  h->manager->root_system->prune_observer = nullptr;
  // Every member but the placed corner was passive and came back; the solve itself may stand a
  // copy in for the corner, so the list is compared without it.
  EXPECT_EQ(watch.restored, 1);
  const std::vector<ZRV2_g_node*> after = members_of(set);
  EXPECT_EQ(after.size(), order.size());
  for (ZRV2_g_node* g : order) {
    if (g != nc[0]) {
      EXPECT_NE(std::find(after.begin(), after.end(), g), after.end());
    }
  }
  EXPECT_EQ(set->passive_repository(), nullptr);
  for (ZRV2_g_node* g : order) EXPECT_EQ(g->flags & ZRV2_passive_in_set_repository::kParkedFlag, 0u);
  EXPECT_NEAR(std::hypot(corners[0]->x - anchor->x, corners[0]->y - anchor->y), 5.0, 1e-9);
  // The rectangle keeps its shape: its sides measured from the corners.
  EXPECT_NEAR(std::hypot(corners[1]->x - corners[0]->x, corners[1]->y - corners[0]->y), 2.0, 1e-9);
  EXPECT_NEAR(std::hypot(corners[2]->x - corners[1]->x, corners[2]->y - corners[1]->y), 1.0, 1e-9);
}

}  // namespace
