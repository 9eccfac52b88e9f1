// The dimension node kinds the node model makes itself: copies, directed distances and their
// supports, symmetric constraints, renormalisation rings and scaling nodes.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "interface/solve_state.h"
#include "nodes/ap_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/marker_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_status.h"
#include "nodes/d_node_geometry_fixture.h"
#include "prune/over_definition_rules.h"

namespace {

using nodes_test::DNodeGeometryTest;

class DNodeSubclassesTest : public DNodeGeometryTest {
 protected:
  DNodeSubclassesTest() { dimension_system.kit_made_list = &dims; }
  ~DNodeSubclassesTest() override { dimension_system.kit_made_list = nullptr; }

  static bool both_links_active(ZRV2_d_node* d) {
    return d->first_link()->is_active() && d->second_link()->is_active();
  }
  static bool both_links_inactive(ZRV2_d_node* d) {
    return !d->first_link()->is_active() && !d->second_link()->is_active();
  }
  int count_kind(int kind) const {
    int n = 0;
    ZRV2_node* node = dims.head;
    if (node == nullptr) return 0;
    do {
      if (static_cast<ZRV2_v_node*>(node)->to_d_node()->kind == kind) ++n;
      node = node->next;
    } while (node != dims.head);
    return n;
  }
};

// ---- serial numbers ----

TEST_F(DNodeSubclassesTest, ValueNodesOfOneManagerTakeSuccessiveSerialNumbers) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* first = kit(a, b, DISTANCE);
  ZRV2_d_node* second = kit(a, b, ANGLE);
  EXPECT_GT(first->get_id(), 0);
  EXPECT_EQ(second->get_id(), first->get_id() + 1);
  ZRV2_node_list scratch;  // outside any system: no number
  auto* loose = new ZRV2_d_node(nullptr, a, b, &scratch, DISTANCE, nullptr, 0);
  EXPECT_EQ(loose->get_id(), 0);
  loose->erase();
}

// ---- copy ----

TEST_F(DNodeSubclassesTest, CopyTakesTheKindAndForwardsStatusToTheCopied) {
  ZRV2_g_node* a = point(0, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* a2 = point(0, 0);
  ZRV2_g_node* b2 = point(1, 0);
  ZRV2_d_node* original = kit(a, b, COINCIDENT);
  auto* copy = new ZRV2_copy_d_node(original, a2, b2, &dims);
  EXPECT_EQ(copy->kind, COINCIDENT);
  EXPECT_EQ(copy->first_end_node(), a2);
  EXPECT_EQ(copy->equation_count(), original->compute_equation_count());
  EXPECT_EQ(copy->dimension_data()->owner_handle(), nullptr);
  EXPECT_EQ(copy->get_copied_d_node(), original);
  EXPECT_EQ(copy->master_node(), original);

  original->public_status = D_SOLVED;
  copy->public_status = D_UNKNOWN;
  copy->merge_public_status(D_OVER_DEFINED);
  EXPECT_EQ(original->public_status, D_OVER_DEFINED);
  EXPECT_EQ(copy->public_status, D_UNKNOWN);
}

// ---- directed distance ----

class DirectedTest : public DNodeSubclassesTest {
 protected:
  void SetUp() override {
    p1 = point(0, 0);
    p2 = point(3, 4);
    replaced = owned(p1, p2, ZRV_DISTANCE, DISTANCE, 5.0);
    h1 = point(0, 0);
    h2 = point(3, 4);
    directed = new ZRV2_directed_d_node(h1, h2, replaced, &dims);
  }
  ZRV2_g_node* p1 = nullptr;
  ZRV2_g_node* p2 = nullptr;
  ZRV2_g_node* h1 = nullptr;
  ZRV2_g_node* h2 = nullptr;
  ZRV2_d_node* replaced = nullptr;
  ZRV2_directed_d_node* directed = nullptr;
};

TEST_F(DirectedTest, ReplacedDistanceIsReleasedAndAnsweredThroughTheDirectedNode) {
  EXPECT_EQ(replaced->status, RESOLVED);
  EXPECT_TRUE(both_links_inactive(replaced));
  EXPECT_EQ(replaced->proxy, directed);
  EXPECT_TRUE(both_links_active(directed));
  EXPECT_EQ(directed->kind, DISTANCE);
  EXPECT_EQ(directed->is_directed(), 1);
  EXPECT_EQ(directed->as_directed_d_node(), directed);
  // The new data carries the replaced value on a holder of its own, with no owner.
  ASSERT_NE(directed->dimension_data(), nullptr);
  EXPECT_EQ(directed->dimension_data()->owner_handle(), nullptr);
  EXPECT_NE(directed->dimension_data()->value_holder(), nullptr);
  EXPECT_NEAR(directed->dimension_data()->cached_value(), 5.0, 1e-12);

  // The help points move: the replaced DISTANCE reports what the directed node measures.
  fake_of(h2)->x = 6.0;
  fake_of(h2)->y = 8.0;
  h2->geometry_object()->load_from_owner();
  double value = 0.0;
  ASSERT_EQ(replaced->current_value(ctx(), &value), 1);
  EXPECT_NEAR(value, 10.0, 1e-9);
}

TEST_F(DirectedTest, DirectedErrorProjectsOntoTheDirection) {
  struct Case {
    ZRV2_vector_2d direction;
    double error;
  };
  // Without supports the points are the replaced ends' closest points: (0,0) and (3,4).
  const Case cases[] = {
      {{3.0, 4.0}, 5.0},   // along the line between the points
      {{-4.0, 3.0}, 0.0},  // perpendicular to it
      {{1.0, 0.0}, 3.0},   // x component
      {{0.0, -2.0}, 4.0},  // sign mode 0 takes the magnitude
  };
  for (const Case& c : cases) {
    double error = -1.0;
    ZRV2_vector_2d at;
    ASSERT_EQ(directed->directed_error(&error, &c.direction, &at), 1);
    EXPECT_NEAR(error, c.error, 1e-9) << c.direction.x << "," << c.direction.y;
    EXPECT_NEAR(at.x, 0.0, 1e-12);
  }
  double untouched = 42.0;
  EXPECT_EQ(directed->directed_error(&untouched, nullptr, nullptr), 0);
  EXPECT_EQ(untouched, 42.0);
}

// A TANGENT support whose circle end has gone over to the other side (its recorded half space no
// longer agrees with the positions) makes the directed error wait: the half space is re-decided and
// no error is written; the next call gives it. A circle sign that excludes the test changes nothing.
TEST_F(DirectedTest, TangentSupportOnTheOtherCircleSideGivesNoErrorUntilReDecided) {
  ZRV2_g_node* l = line(0, 0, 1, 0);
  ZRV2_g_node* c = circle(0, -1, 1);  // below the line: its LEFT side
  ZRV2_d_node* tangent = kit(l, c, TANGENT);
  ZRV2_dimension_data* data = tangent->dimension_data();
  ASSERT_NE(data, nullptr);
  directed->support_1 = tangent;
  const ZRV2_vector_2d along{1.0, 0.0};
  data->set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 2);

  // Second end a circle with sign -1: not tested.
  tangent->alignment = 0x40;
  double error = -1.0;
  EXPECT_EQ(directed->directed_error(&error, &along, nullptr), 1);
  EXPECT_NEAR(error, 3.0, 1e-9);
  EXPECT_EQ(data->alignment_attribute(2), ZRV_HALF_SPACE_RIGHT);

  // Sign +1: flipped to the other side, the stale RIGHT becomes LEFT and the error waits.
  tangent->alignment = 0x42;
  error = -1.0;
  EXPECT_EQ(directed->directed_error(&error, &along, nullptr), 0);
  EXPECT_EQ(error, -1.0);
  EXPECT_EQ(data->alignment_attribute(2), ZRV_HALF_SPACE_LEFT);
  EXPECT_EQ(directed->directed_error(&error, &along, nullptr), 1);
  EXPECT_NEAR(error, 3.0, 1e-9);

  // Only TANGENT supports are tested.
  ZRV2_d_node* distance = kit(l, c, DISTANCE);
  distance->alignment = 0x42;
  distance->dimension_data()->set_alignment_attribute(ZRV_HALF_SPACE_RIGHT, 1, 2);
  directed->support_1 = nullptr;
  directed->support_2 = distance;
  EXPECT_EQ(directed->directed_error(&error, &along, nullptr), 1);
  EXPECT_EQ(distance->dimension_data()->alignment_attribute(2), ZRV_HALF_SPACE_RIGHT);
  directed->support_2 = nullptr;
}

TEST_F(DirectedTest, StatusMinimumOfSupportsReachesTheReplacedDistanceAndItsEnds) {
  auto* s1 = new ZRV2_directed_support_d_node(h1, p1, directed, &dims);
  auto* s2 = new ZRV2_directed_support_d_node(h2, p2, directed, &dims);
  directed->support_1 = s1;
  directed->support_2 = s2;
  directed->status = RESOLVED;
  s1->status = RESOLVED;
  s2->status = OVER_DEF;
  replaced->public_status = D_UNKNOWN;
  p1->status = RESOLVED;
  directed->merge_public_status(D_SOLVED);
  EXPECT_EQ(replaced->public_status, D_OVER_DEFINED);
  EXPECT_EQ(p1->status, OVER_DEF);
  EXPECT_EQ(p2->status, OVER_DEF);

  // Above BETWEEN_SET_MEMBERS the ends keep their status.
  s2->status = RESOLVED;
  p1->status = UNRESOLVED;
  directed->merge_public_status(D_SOLVED);
  EXPECT_EQ(p1->status, UNRESOLVED);
}

TEST_F(DirectedTest, ExtraNodeTakesThePruning) {
  ZRV2_d_node* extra = kit(point(5, 5), point(6, 6), DISTANCE);
  directed->extra_node = extra;
  directed->mark_pruned();
  EXPECT_EQ(extra->status, RESOLVED);
  EXPECT_TRUE(both_links_inactive(extra));
  EXPECT_TRUE(both_links_active(directed));
}

TEST_F(DirectedTest, SupportsPickTheirKindByEndGeometry) {
  ZRV2_g_node* l = line(0, 0, 1, 0);
  ZRV2_g_node* hl = point(2, 0);
  auto* on_point = new ZRV2_directed_support_d_node(h1, p1, directed, &dims);
  auto* on_line = new ZRV2_directed_support_d_node(hl, l, directed, &dims);
  EXPECT_EQ(on_point->kind, COINCIDENT);
  EXPECT_EQ(on_point->dimension_data()->kind, COINCIDENT);
  EXPECT_EQ(on_point->dimension_data()->value_holder()->kind, COINCIDENT);
  EXPECT_EQ(on_line->kind, TANGENT);
  EXPECT_EQ(on_line->dimension_data()->value_holder()->kind, TANGENT);
  on_line->choice_code = 3;
  on_line->compute_choice_code();
  EXPECT_EQ(on_line->choice_code, 0);
  // No help point: no support direction, and the directed error falls back to closest points.
  ZRV2_vector_2d out{9.0, 9.0};
  EXPECT_EQ(on_line->support_direction(&out), 0);
  EXPECT_EQ(out.x, 9.0);
}

TEST_F(DirectedTest, ErasingHandsTheVariableLinkBackAndLeavesNoDanglingProxy) {
  directed->erase();
  EXPECT_EQ(replaced->proxy, nullptr);
  double value = 0.0;
  ASSERT_EQ(replaced->current_value(ctx(), &value), 1);
  EXPECT_NEAR(value, 5.0, 1e-9);
}

TEST_F(DNodeSubclassesTest, DirectedNodeTakesOverTheVariableLinkAndGivesItBack) {
  ZRV2_g_node* p1 = point(0, 0);
  ZRV2_g_node* p2 = point(3, 4);
  ZRV2_g_node* variable = point(9, 9);
  ZRV2_d_node* replaced = owned(p1, p2, ZRV_DISTANCE, DISTANCE, 5.0);
  auto* link = new ZRV2_h_node(replaced, variable);
  replaced->variable_link = link;
  auto* directed = new ZRV2_directed_d_node(point(0, 0), point(3, 4), replaced, &dims);
  EXPECT_EQ(directed->variable_link, link);
  EXPECT_EQ(link->node(), directed);
  EXPECT_EQ(replaced->variable_link, nullptr);
  directed->erase();
  EXPECT_EQ(replaced->variable_link, link);
  EXPECT_EQ(link->node(), replaced);
  replaced->variable_link = nullptr;
  link->erase();
}

// ---- normal support ----

TEST_F(DNodeSubclassesTest, NormalSupportAnswersItsNormalConstraint) {
  ZRV2_g_node* l = line(0, 0, 1, 0);
  ZRV2_g_node* c = circle(0, 3, 1);
  ZRV2_d_node* normal = kit(l, c, NORMAL);
  auto* support = new ZRV2_normal_support_d_node(nullptr, l, c, &dims, TANGENT, normal, nullptr);
  EXPECT_EQ(support->kind, TANGENT);
  EXPECT_EQ(support->get_normal_support_node(), normal);
  EXPECT_EQ(normal->get_normal_support_node(), nullptr);
  support->choice_code = 2;
  support->compute_choice_code();
  EXPECT_EQ(support->choice_code, 0);
}

// ---- symmetric ----

TEST_F(DNodeSubclassesTest, SymmetricCirclesGetAnEqualRadiusLinkOnlyWhenNeeded) {
  struct Case {
    const char* name;
    double second_radius;
    int second_fixity;
    bool link;
  };
  const Case cases[] = {
      {"equal radii, both fixed", 2.0, kFixityFixed, false},
      {"equal radii, one free", 2.0, kFixityFree, true},
      {"different radii, both fixed", 3.0, kFixityFixed, true},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* a = circle(-5, 0, 2.0);
    ZRV2_g_node* b = circle(5, 0, c.second_radius);
    ZRV2_g_node* axis = line(0, 0, 0, 1);
    a->fixity = kFixityFixed;
    b->fixity = c.second_fixity;
    axis->fixity = kFixityFixed;  // the solving class of a symmetry takes the axis too
    const int before = count_kind(EQUAL_RADIUS);
    auto* s = new ZRV2_symmetric_d_node(nullptr, a, b, axis, &dims, nullptr, 0);
    EXPECT_EQ(s->kind, SYMMETRIC);
    s->prepare_for_resolution();
    s->prepare_for_resolution();  // a second preparation makes nothing new
    EXPECT_EQ(s->radius_link_1 != nullptr, c.link) << c.name;
    EXPECT_EQ(s->radius_link_2, nullptr) << c.name;
    EXPECT_EQ(count_kind(EQUAL_RADIUS) - before, c.link ? 1 : 0) << c.name;
    if (s->radius_link_1 != nullptr) {
      EXPECT_EQ(s->radius_link_1->first_end_node(), a);
      EXPECT_EQ(s->radius_link_1->second_end_node(), b);
    }
  }
}

TEST_F(DNodeSubclassesTest, SymmetricStatusCombinesTheRadiusLinksAndForgetsThemOnReattach) {
  ZRV2_g_node* a = circle(-5, 0, 2.0);
  ZRV2_g_node* b = circle(5, 0, 3.0);
  ZRV2_g_node* axis = line(0, 0, 0, 1);
  auto* s = new ZRV2_symmetric_d_node(nullptr, a, b, axis, &dims, nullptr, 0);
  s->prepare_for_resolution();
  ASSERT_NE(s->radius_link_1, nullptr);
  EXPECT_EQ(s->star_end_forward(), axis);
  EXPECT_EQ(s->as_symmetric_d_node(), s);

  s->status = RESOLVED;
  s->public_status = D_UNKNOWN;
  ASSERT_NE(s->symmetry_star, nullptr);
  s->symmetry_star->status = RESOLVED;
  s->radius_link_1->status = OVER_DEF;
  EXPECT_EQ(s->combined_public_status(D_UNKNOWN), D_OVER_DEFINED);
  s->radius_link_1->status = RESOLVED;
  EXPECT_EQ(s->combined_public_status(D_UNKNOWN), D_SOLVED);

  ZRV2_d_node* link = s->radius_link_1;
  s->reattach_ends();
  EXPECT_EQ(s->radius_link_1, nullptr);
  EXPECT_EQ(link->kind, EQUAL_RADIUS);  // forgotten, not erased
  EXPECT_EQ(s->is_same_between_axis(s->dimension_data(), a, b, axis), s->is_same_between(s->dimension_data(), a, b));
  EXPECT_EQ(s->is_same_between_axis(s->dimension_data(), a, b, a), 0);
}

TEST_F(DNodeSubclassesTest, SymmetricRadiusLinksEraseOnRequest) {
  ZRV2_g_node* a = circle(-5, 0, 2.0);
  ZRV2_g_node* b = circle(5, 0, 3.0);
  auto* s = new ZRV2_symmetric_d_node(nullptr, a, b, line(0, 0, 0, 1), &dims, nullptr, 0);
  s->prepare_for_resolution();
  ASSERT_EQ(count_kind(EQUAL_RADIUS), 1);
  s->erase_radius_links();
  EXPECT_EQ(s->radius_link_1, nullptr);
  EXPECT_EQ(count_kind(EQUAL_RADIUS), 0);
  s->erase();
  EXPECT_EQ(count_kind(SYMMETRIC), 0);
}

// ---- renormalisation ring ----

class RingTest : public DNodeSubclassesTest {
 protected:
  void SetUp() override {
    a = point(0, 0);
    b = point(3, 4);
    c = point(1, 1);
    d = point(1, 3);
    r1 = new ZRV2_renormalise_d_node(DISTANCE, a, b, &dims);
    r2 = new ZRV2_renormalise_d_node(DISTANCE, c, d, &dims);
    r1->link_renormalised(r2);
  }
  ZRV2_g_node *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
  ZRV2_renormalise_d_node* r1 = nullptr;
  ZRV2_renormalise_d_node* r2 = nullptr;
};

TEST_F(RingTest, ConstructionAndLinkingCloseTheRing) {
  auto* alone = new ZRV2_renormalise_d_node(ANGLE, point(0, 0), point(1, 0), &dims);
  EXPECT_EQ(alone->ring_next, alone);
  EXPECT_EQ(alone->is_carrier, 1);
  EXPECT_EQ(alone->scale_value, -1.0);
  EXPECT_EQ(alone->mode, 0);
  EXPECT_EQ(alone->renormalise_node, nullptr);
  EXPECT_EQ(r1->ring_next, r2);
  EXPECT_EQ(r2->ring_next, r1);
  // A third member goes right after the node it is linked to.
  r1->link_renormalised(alone);
  EXPECT_EQ(r1->ring_next, alone);
  EXPECT_EQ(alone->ring_next, r2);
  EXPECT_EQ(r2->get_renormalised_node(), r1);
  EXPECT_EQ(r1->is_renormalise(), 1);
  EXPECT_EQ(r1->as_renormalise(), r1);
}

// A ring's distance counts as renormalised only while the over-rigid solving option is on; rings of
// other kinds and plain distances never do.
TEST_F(RingTest, RenormalisedDistanceFollowsTheOverRigidOption) {
  auto* angle = new ZRV2_renormalise_d_node(ANGLE, point(0, 0), point(1, 0), &dims);
  ZRV2_d_node* plain = kit(point(5, 5), point(6, 6), DISTANCE);
  struct Case {
    int option;
    int distance;
  } cases[] = {{ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF, 0}, {ZRV_OP_SOLVE_ALL_OVER_RIGID_ON, 1},
               {ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF, 0}};
  for (const Case& c : cases) {
    ZRV_set_option(system, c.option);
    EXPECT_EQ(r1->is_renormalised_distance(), c.distance) << c.option;
    EXPECT_EQ(angle->is_renormalised_distance(), 0) << c.option;
    EXPECT_EQ(plain->is_renormalised_distance(), 0) << c.option;
  }
}

// A marker that answers as the split marker of a cut.
class CutMarker : public ZRV2_marker_g_node {
 public:
  using ZRV2_marker_g_node::ZRV2_marker_g_node;
  int is_split_marker() override { return 1; }
  ZRV2_g_node* as_split_marker() override { return this; }
  const ZRV2_g_node* as_split_marker_const() const override { return this; }
};

TEST_F(RingTest, TheCutsSplitMarkerStopsWalksAtTheConstraint) {
  // No renormalisation node: an ordinary constraint's answer.
  EXPECT_EQ(r1->renormalise_forward(), 0);
  EXPECT_EQ(r1->renormalise_test(), 0);
  EXPECT_EQ(r1->renormalise_split_marker(), nullptr);
  // A renormalisation node that is no split marker answers nothing either.
  auto* plain = new ZRV2_marker_g_node(&list, 0, &dimension_system, ctx());
  r1->renormalise_node = plain;
  EXPECT_EQ(r1->renormalise_forward(), 0);
  EXPECT_EQ(r1->renormalise_test(), 0);
  // The split marker of a cut: both questions answer 1, for each member pointing back to it.
  auto* marker = new CutMarker(&list, 0, &dimension_system, ctx());
  r1->renormalise_node = marker;
  r2->renormalise_node = marker;
  EXPECT_EQ(r1->renormalise_split_marker(), marker);
  EXPECT_EQ(r1->renormalise_forward(), 1);
  EXPECT_EQ(r1->renormalise_test(), 1);
  EXPECT_EQ(r2->renormalise_forward(), 1);
  r1->renormalise_node = nullptr;
  r2->renormalise_node = nullptr;
  EXPECT_EQ(r1->renormalise_forward(), 0);
}

TEST_F(RingTest, ReleasingOneReleasesTheLastCarrierAsPruned) {
  r1->release_variable();
  EXPECT_EQ(r1->is_carrier, 0);
  EXPECT_EQ(r1->renormalise_mode(), 0);
  EXPECT_EQ(r2->status, PRUNED);
  EXPECT_TRUE(both_links_inactive(r2));
  EXPECT_TRUE(both_links_active(r1));
  EXPECT_EQ(r1->carrier(), r2);
}

TEST_F(RingTest, TargetValueMeasuresTheCarrierUnlessAScaleValueIsSet) {
  int kind = -1;
  double value = 0.0;
  // Both carry: r1 measures between the ends of its ring_next.
  ASSERT_EQ(r1->target_value(&kind, &value), 1);
  EXPECT_EQ(kind, DISTANCE);
  EXPECT_NEAR(value, 2.0, 1e-9);
  ASSERT_EQ(r2->target_value(&kind, &value), 1);
  EXPECT_NEAR(value, 5.0, 1e-9);

  r2->is_carrier = 0;
  ASSERT_EQ(r2->target_value(&kind, &value), 1);
  EXPECT_NEAR(value, 5.0, 1e-9);  // r2's carrier is r1

  r1->is_carrier = 0;
  EXPECT_EQ(r2->target_value(&kind, &value), 0);
  EXPECT_EQ(r2->variable_state(), 0);

  r2->set_renormalise_mode(1);
  r2->set_scale_value(7.5);
  ASSERT_EQ(r2->target_value(&kind, &value), 1);
  EXPECT_EQ(value, 7.5);
  EXPECT_EQ(r2->get_scale_value(), 7.5);
}

TEST_F(RingTest, NoticesSwitchTheCarriersLinks) {
  r2->is_carrier = 0;
  r2->equal_group_notify_1();
  EXPECT_TRUE(both_links_inactive(r1));
  EXPECT_TRUE(both_links_active(r2));
  r2->equal_group_notify_2();
  EXPECT_TRUE(both_links_active(r1));
  // Through the geometry node: every constraint on c is told.
  c->notify_equal_groups_1();
  EXPECT_TRUE(both_links_inactive(r1));
  c->notify_equal_groups_2();
  EXPECT_TRUE(both_links_active(r1));
}

TEST_F(RingTest, ErasingAMemberLeavesTheRingWhole) {
  auto* r3 = new ZRV2_renormalise_d_node(DISTANCE, point(2, 2), point(2, 5), &dims);
  r2->link_renormalised(r3);
  r2->erase();
  EXPECT_EQ(r1->ring_next, r3);
  EXPECT_EQ(r3->ring_next, r1);
  r1->release_variable();
  EXPECT_EQ(r3->status, PRUNED);
}

TEST_F(RingTest, DissolvingAPairErasesBoth) {
  auto* r3 = new ZRV2_renormalise_d_node(DISTANCE, point(2, 2), point(2, 5), &dims);
  r2->link_renormalised(r3);
  EXPECT_EQ(r1->dissolve_ring_pair(nullptr), 0);
  ASSERT_EQ(r1->dissolve_ring_pair(r2), 1);  // r2 and its ring_next r3 go
  EXPECT_EQ(r1->ring_next, r1);
  EXPECT_EQ(count_kind(DISTANCE), 1);
}

TEST_F(RingTest, CentreKindIsAnyCircle) {
  ZRV2_g_node* circ = circle(0, 0, 1);
  EXPECT_EQ(r1->is_centre_kind(circ), 1);
  EXPECT_EQ(r1->is_centre_kind(a), 0);
  EXPECT_EQ(r1->is_centre_kind(nullptr), 0);
}

TEST_F(RingTest, FixedPerpendicularLinesPassTheRenormaliseCheck) {
  ZRV2_g_node* l1 = line(0, 0, 1, 0);
  ZRV2_g_node* l2 = line(0, 0, 0, 1);
  auto* p = new ZRV2_renormalise_d_node(PERPENDICULAR, l1, l2, &dims);
  EXPECT_EQ(p->renormalise_check(), 0);
  l1->fixity = kFixityFixed;
  l2->fixity = kFixityFixed;
  EXPECT_EQ(p->renormalise_check(), 1);
}

TEST_F(RingTest, MemberBetweenFixedEndsOrWithSuchANeighbourIsInactive) {
  EXPECT_EQ(r1->is_inactive_kind(), 0);
  EXPECT_EQ(r2->is_inactive_kind(), 0);
  c->fixity = kFixityFixed;
  d->fixity = kFixityFixed;
  EXPECT_EQ(r2->is_inactive_kind(), 1);  // its own ends are held
  EXPECT_EQ(r1->is_inactive_kind(), 1);  // its ring neighbour's ends are held
}

// ---- scaling ----

TEST_F(RingTest, ScalingModeFollowsTheSolvePhase) {
  r1->is_carrier = 1;
  auto* s = new ZRV2_scaling_d_node(r1, &dims);
  EXPECT_EQ(s->kind, DISTANCE);
  EXPECT_EQ(s->first_end_node(), a);
  EXPECT_EQ(s->is_scaling(), 1);
  // The scaled node's ring_next r2 spans (1,1)-(1,3).
  EXPECT_NEAR(s->dimension_data()->cached_value(), 2.0, 1e-9);
  EXPECT_NE(s->dimension_data()->value_holder(), nullptr);

  ZRV2_solve_state* state = a->solve_state();
  ASSERT_NE(state, nullptr);
  state->phase = 5;
  s->reset_dimension_data(0);
  EXPECT_EQ(s->get_renormalise_mode(), 0);
  EXPECT_NEAR(s->get_scale_value(), 2.0, 1e-9);
  // The geometry moves: mode 0 answers the new measurement.
  fake_of(d)->y = 6.0;
  d->geometry_object()->load_from_owner();
  EXPECT_NEAR(s->required_value(), 5.0, 1e-9);

  state->phase = 1;
  s->reset_dimension_data(0);
  EXPECT_EQ(s->get_renormalise_mode(), 1);
  EXPECT_NEAR(s->required_value(), 2.0, 1e-9);
  state->phase = 0;
}

}  // namespace

namespace {

// A directed distance between two help lines, each held parallel to a fixed line, whose real ends
// lie on lines of known direction: when both of those lines run along the fixed directions the
// configuration cannot be resolved and is marked so.
class DirectedUpdateTest : public DNodeSubclassesTest {
 protected:
  void SetUp() override {
    r1 = point(0, 0);
    r2 = point(0, 5);
    replaced = owned(r1, r2, ZRV_DISTANCE, DISTANCE, 5.0);
    h1 = line(0, 0, 1, 0);
    h2 = line(0, 5, 1, 0);
    directed = new ZRV2_directed_d_node(h1, h2, replaced, &dims);
    directed->support_1 = new ZRV2_directed_support_d_node(h1, r1, directed, &dims);
    directed->support_2 = new ZRV2_directed_support_d_node(h2, r2, directed, &dims);
    for (int i = 0; i < 2; ++i) {
      ZRV2_g_node* const help = i == 0 ? h1 : h2;
      ZRV2_g_node* const fixed = line(0, 10.0 + i, 1, 0);
      fixed->fixity = kFixityFixed;
      help->direction_class = fixed->direction_class = i + 1;
      kit(help, fixed, PARALLEL)->relation_bits |= 1u << 3;
    }
  }
  // A fixed line (its direction is known) through the real end, tied to it by a COINCIDENT.
  ZRV2_d_node* end_on_line(ZRV2_g_node* end, double dx, double dy) {
    ZRV2_geometry* g = end->geometry_object();
    ZRV2_vector_2d p;
    g->point_position(p, 1);
    ZRV2_g_node* const l = line(p.x, p.y, dx, dy);
    l->fixity = kFixityFixed;
    return kit(end, l, COINCIDENT);
  }
  ZRV2_g_node* r1 = nullptr;
  ZRV2_g_node* r2 = nullptr;
  ZRV2_g_node* h1 = nullptr;
  ZRV2_g_node* h2 = nullptr;
  ZRV2_d_node* replaced = nullptr;
  ZRV2_directed_d_node* directed = nullptr;
};

TEST_F(DirectedUpdateTest, EndsOnLinesAlongTheFixedDirectionsAreNotResolvable) {
  ZRV2_d_node* on1 = end_on_line(r1, 1, 0);
  ZRV2_d_node* on2 = end_on_line(r2, -1, 0);  // opposite sense still runs along the direction
  replaced->status = UNRESOLVED;
  directed->directed_update();
  EXPECT_EQ(replaced->status, NOT_RESOLVABLE);
  for (ZRV2_d_node* d : {on1, on2}) {
    EXPECT_EQ(d->status, NOT_RESOLVABLE);
    EXPECT_EQ(d->second_end_node()->status, NOT_RESOLVABLE);
  }
  EXPECT_EQ(r1->status, NOT_RESOLVABLE);
  EXPECT_EQ(r2->status, NOT_RESOLVABLE);
}

TEST_F(DirectedUpdateTest, OneEndOffTheDirectionOrAClassMismatchChangesNothing) {
  struct Case {
    const char* name;
    double dx2, dy2;
    bool break_class;
  };
  for (const Case& c : {Case{"second line across", 0.0, 1.0, false}, Case{"class mismatch", 1.0, 0.0, true}}) {
    SCOPED_TRACE(c.name);
    ZRV2_d_node* on1 = end_on_line(r1, 1, 0);
    ZRV2_d_node* on2 = end_on_line(r2, c.dx2, c.dy2);
    const int old_class = h2->direction_class;
    if (c.break_class) h2->direction_class = 7;
    replaced->status = UNRESOLVED;
    on1->status = UNRESOLVED;
    directed->directed_update();
    EXPECT_EQ(replaced->status, UNRESOLVED);
    EXPECT_EQ(on1->status, UNRESOLVED);
    h2->direction_class = old_class;
    on1->erase();
    on2->erase();
  }
}

// The tail rule over the internal list updates each directed constraint it meets, unless both
// end links of that constraint are inactive.
TEST_F(DirectedUpdateTest, TailRuleUpdatesDirectedConstraintsWithAnActiveEnd) {
  end_on_line(r1, 1, 0);
  end_on_line(r2, 1, 0);
  for (const bool inactive : {true, false}) {
    SCOPED_TRACE(inactive);
    if (inactive) directed->deactivate_ends();
    replaced->status = UNRESOLVED;
    zrv2_prune_directed_updates(&dims);
    EXPECT_EQ(replaced->status, inactive ? UNRESOLVED : NOT_RESOLVABLE);
    if (inactive) directed->activate_ends();
  }
}

TEST_F(DirectedUpdateTest, EndsOnNoLineChangeNothing) {
  replaced->status = UNRESOLVED;
  directed->directed_update();  // the real ends lie on no line
  EXPECT_EQ(replaced->status, UNRESOLVED);
}

}  // namespace

namespace {

// A directed DISTANCE passes a circle end's side flip to the support that ties that end, and a reset
// clears the side flags of both supports and of the proxy.
TEST_F(DNodeSubclassesTest, DirectedDistanceFlipsCircleSidesOnItsSupports) {
  using D = ZRV2_dimension_data;
  ZRV2_g_node* c = circle(0, 0, 1);
  ZRV2_g_node* p = point(4, 0);
  ZRV2_d_node* replaced = owned(c, p, ZRV_DISTANCE, DISTANCE, 3.0,
                                [](zrv_test::FakeDimension& f) { f.directed_kind = ZRV_FIXED_DIRECTION; });
  ZRV2_g_node* h1 = point(1, 0);
  ZRV2_g_node* h2 = point(4, 0);
  auto* directed = new ZRV2_directed_d_node(h1, h2, replaced, &dims);
  auto* s1 = new ZRV2_directed_support_d_node(h1, c, directed, &dims);
  auto* s2 = new ZRV2_directed_support_d_node(h2, p, directed, &dims);
  directed->support_1 = s1;
  directed->support_2 = s2;
  ASSERT_EQ(replaced->proxy, directed);
  const std::uint32_t sides = D::kDistanceSideFlipped | D::kCircleSideFlipped1 | D::kCircleSideFlipped2;
  auto flags = [&](ZRV2_d_node* d) { return d->dimension_data()->test_flag(sides); };

  replaced->flip_circle_side(c);  // the first end's circle: its support flips
  EXPECT_TRUE(flags(s1));
  EXPECT_FALSE(flags(s2));
  EXPECT_FALSE(flags(directed));
  EXPECT_FALSE(replaced->dimension_data()->test_flag(sides));
  replaced->flip_circle_side(nullptr);  // no circle end: the proxy flips
  EXPECT_TRUE(directed->dimension_data()->test_flag(D::kDistanceSideFlipped));
  s2->dimension_data()->set_flag(D::kDistanceSideFlipped);

  replaced->reset_side_flags();
  EXPECT_FALSE(flags(s1));
  EXPECT_FALSE(flags(s2));
  EXPECT_FALSE(flags(directed));
}

}  // namespace
