// The MIDPOINT constraint's star (building, dissolving, spoke values, star line) and the midpoint
// rules of the over-definition loop on hand-made node graphs.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/model_statistics.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/d_node_geometry_fixture.h"
#include "prune/midpoint_star.h"
#include "prune/over_definition_rules.h"
#include "resolve/circle_three_test.h"
#include "zrv/zrv_enums.h"

namespace {

class MidpointStarTest : public nodes_test::DNodeGeometryTest {
 protected:
  // Classes the system hands out stay clear of the ones the tests give.
  MidpointStarTest() { dimension_system.class_counter = 1000; }
  ~MidpointStarTest() override {
    // Spokes first, then the constraints and the stars (the base erases the rest).
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
  }
  ZRV2_midpoint_d_node* midpoint(ZRV2_g_node* e1, ZRV2_g_node* e2, ZRV2_g_node* m) {
    auto* d = new ZRV2_midpoint_d_node(nullptr, e1, e2, m, &dims, nullptr, 0);
    d->reset_for_evaluation(0);
    return d;
  }
  ZRV2_midpt_star* starred(ZRV2_g_node* e1, ZRV2_g_node* e2, ZRV2_g_node* m) {
    ZRV2_midpoint_d_node* const d = midpoint(e1, e2, m);
    zrv2_build_midpoint_star(d, &dimension_system.unknown_list, &dimension_system.internal_d_list);
    return d->star;
  }
  ZRV2_g_node* fixed(ZRV2_g_node* g) {
    g->fixity = kFixityFixed;
    return g;
  }
  ZRV2_d_node* coincident(ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* d = kit(a, b, COINCIDENT);
    d->reset_for_evaluation(0);
    return d;
  }
  void same_class(std::initializer_list<ZRV2_g_node*> nodes, int k) {
    for (ZRV2_g_node* g : nodes) g->identity_class = k;
  }
  int count_internal(int kind) const {
    int n = 0;
    const ZRV2_node* head = dimension_system.internal_d_list.head;
    if (head == nullptr) return 0;
    const ZRV2_node* node = head;
    do {
      if (const_cast<ZRV2_node*>(node)->as_d_node()->kind == kind) ++n;
      node = node->next;
    } while (node != head);
    return n;
  }
  // The internal constraint of `kind` between a and b, either way round, or null.
  ZRV2_d_node* internal_between(ZRV2_g_node* a, ZRV2_g_node* b, int kind) const {
    const ZRV2_node* head = dimension_system.internal_d_list.head;
    if (head == nullptr) return nullptr;
    const ZRV2_node* node = head;
    do {
      ZRV2_d_node* const d = const_cast<ZRV2_node*>(node)->as_d_node();
      const bool ends = (d->first_end_node() == a && d->second_end_node() == b) ||
                        (d->first_end_node() == b && d->second_end_node() == a);
      if (d->kind == kind && ends) return d;
      node = node->next;
    } while (node != head);
    return nullptr;
  }
  ZRV2_model_statistics& counts() { return dimension_system.counts; }
  static bool inactive(ZRV2_d_node* d) { return !d->first_link()->is_active() && !d->second_link()->is_active(); }
};

// ---- the star ----

TEST_F(MidpointStarTest, SetUpReplacesEveryActiveMidpointByAStarOfThreeSpokes) {
  ZRV2_g_node* e1 = point(0, 0);
  ZRV2_g_node* e2 = point(4, 0);
  ZRV2_g_node* m = point(2, 0);
  ZRV2_midpoint_d_node* d = midpoint(e1, e2, m);
  ZRV2_midpoint_d_node* off = midpoint(e2, e1, point(1, 1));
  off->deactivate_ends();

  EXPECT_EQ(zrv2_build_midpoint_stars(&dimension_system), 1);
  ZRV2_midpt_star* s = d->star_forward_4();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(off->star, nullptr);  // its first end link was inactive
  EXPECT_EQ(s->midpoint_constraint(), d);
  EXPECT_EQ(s->is_midpoint_star(), 1);
  EXPECT_EQ(s->get_state(), 1);
  EXPECT_EQ(s->first_spoke->kind, MIDSTAR_END);
  EXPECT_EQ(s->second_spoke->kind, MIDSTAR_END);
  EXPECT_EQ(s->third_spoke->kind, MIDSTAR_CEN);
  EXPECT_EQ(zrv2_midpoint_star_end(s, 0), e1);
  EXPECT_EQ(zrv2_midpoint_star_end(s, 1), e2);
  EXPECT_EQ(zrv2_midpoint_star_end(s, 2), m);
  EXPECT_EQ(d->status, REDUNDANT);
  EXPECT_TRUE(inactive(d));
  EXPECT_EQ(counts().midpoint_stars, 1);
  // The spokes report through the application's constraint.
  EXPECT_EQ(s->first_spoke->get_dimension_data_5(), d->dimension_data());
}

TEST_F(MidpointStarTest, SpokeTargetValuesAreZeroAtTheCentreAndTheDistanceToTheOtherEnd) {
  ZRV2_midpt_star* s = starred(point(0, 0), point(4, 0), point(1, 1));
  int kind = -1;
  double value = -1.0;
  s->third_spoke->target_value(&kind, &value);
  EXPECT_EQ(kind, MIDSTAR_CEN);
  EXPECT_EQ(value, 0.0);
  s->first_spoke->target_value(&kind, &value);  // from M to E2
  EXPECT_EQ(kind, MIDSTAR_END);
  EXPECT_NEAR(value, std::sqrt(10.0), 1e-12);
  s->second_spoke->target_value(&kind, &value);  // from M to E1
  EXPECT_NEAR(value, std::sqrt(2.0), 1e-12);
}

TEST_F(MidpointStarTest, DissolvingLowersTheCentreCountByOneAndLeavesTheMidpointRedundant) {
  ZRV2_midpt_star* s = starred(point(0, 0), point(4, 0), point(2, 0));
  ZRV2_midpoint_d_node* d = s->midpoint_constraint();
  starred(point(0, 1), point(4, 1), point(2, 1));
  ASSERT_EQ(counts().midpoint_stars, 2);
  zrv2_dissolve_midpoint_star(s);
  EXPECT_EQ(counts().midpoint_stars, 1);
  EXPECT_EQ(d->star, nullptr);
  EXPECT_EQ(d->status, REDUNDANT);
  EXPECT_TRUE(inactive(d));
  EXPECT_EQ(count_internal(MIDSTAR_CEN), 1);
  EXPECT_EQ(count_internal(MIDSTAR_END), 2);
}

TEST_F(MidpointStarTest, StarLineIsALineThroughTheCentreAndBothEndsButNeverForLineEnds) {
  ZRV2_g_node* e1 = point(0, 0);
  ZRV2_g_node* e2 = point(4, 0);
  ZRV2_g_node* m = point(2, 0);
  ZRV2_g_node* l = line(0, 0, 1, 0);
  same_class({e1}, 1);
  same_class({e2}, 2);
  same_class({m}, 3);
  same_class({l}, 4);
  ZRV2_midpt_star* s = starred(e1, e2, m);
  ZRV2_g_node* found = nullptr;
  EXPECT_EQ(zrv2_star_common_line(s, &found), 0);  // not yet on a common line
  coincident(e1, l);
  coincident(m, l);
  EXPECT_EQ(zrv2_star_common_line(s, &found), 0);  // E2 is still off it
  coincident(e2, l);
  EXPECT_EQ(zrv2_star_common_line(s, &found), 1);
  EXPECT_EQ(found, l);

  ZRV2_midpt_star* lines = starred(line(0, 1, 1, 0), line(0, -1, 1, 0), line(0, 0, 1, 0));
  EXPECT_EQ(zrv2_star_common_line(lines, &found), 0);
}

// A circle at the centre of a midpoint star whose ends lie on one line L has its centre on L; touching
// L and also a circle that touches L, the pair is taken as degenerate by the three-constraint circle
// test. A line through only one end, or a second circle clear of L, is no such contact.
TEST_F(MidpointStarTest, CircleAtTheCentreTouchingTheLineThroughTheEndsAndACircleOnItIsDegenerate) {
  struct Case {
    const char* what;
    bool through_second_end;
    bool other_touches_line;
    int expected;
  };
  const Case cases[] = {
      {"line through both ends, the other circle touches it", true, true, 1},
      {"line through both ends, the other circle clear of it", true, false, 0},
      {"line through one end only", false, true, 0},
  };
  int next_class = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* e1 = point(0, 0);
    ZRV2_g_node* e2 = point(4, 0);
    ZRV2_g_node* l = line(0, 0, 1, 0);
    same_class({e1}, next_class++);
    same_class({e2}, next_class++);
    same_class({l}, next_class++);
    coincident(e1, l);
    if (c.through_second_end) coincident(e2, l);
    ZRV2_g_node* centre = circle(2, 1, 1);
    starred(e1, e2, centre);
    ZRV2_h_node* star_link = nullptr;
    zrv2_walk::for_active_links(centre->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == MIDSTAR_CEN) star_link = link;
    });
    ASSERT_NE(star_link, nullptr);
    ZRV2_g_node* other = circle(7, 1, 1);
    if (c.other_touches_line) kit(other, l, TANGENT)->reset_for_evaluation(0);
    ZRV2_d_node* x = kit(centre, other, TANGENT);
    ZRV2_d_node* y = kit(centre, l, TANGENT);
    x->reset_for_evaluation(0);
    y->reset_for_evaluation(0);
    EXPECT_EQ(zrv2_contact_at_star_end(star_link, x->first_link(), y->first_link()), c.expected);
  }
}

TEST_F(MidpointStarTest, ReattachingForgetsTheStarAndTheReplacingSymmetry) {
  ZRV2_midpt_star* s = starred(point(0, 0), point(4, 0), point(2, 0));
  ZRV2_midpoint_d_node* d = s->midpoint_constraint();
  zrv2_dissolve_midpoint_star(s);
  d->replacing_symmetry = d;
  d->axis_coincidence = d;
  d->reattach_ends();
  EXPECT_EQ(d->star, nullptr);
  EXPECT_EQ(d->replacing_symmetry, nullptr);
  EXPECT_EQ(d->axis_coincidence, nullptr);
}

TEST_F(MidpointStarTest, NewConstraintMakesAMidpointOnTheThirdGeometryAsSecondEnd) {
  ZRV2_g_node* e1 = point(0, 0);
  ZRV2_g_node* e2 = point(4, 0);
  ZRV2_g_node* m = point(2, 0);
  ZRV2_d_node* d = m->new_constraint(e1, MIDPOINT, &dimension_system.internal_d_list, e2, 0, nullptr);
  ASSERT_NE(zrv2_as_midpoint(d), nullptr);
  EXPECT_EQ(d->first_end_node(), e1);
  EXPECT_EQ(d->second_end_node(), e2);
  EXPECT_EQ(d->get_midpoint_node(), m);
  EXPECT_EQ(m->new_constraint(e1, MIDPOINT, &dimension_system.internal_d_list, nullptr, 0, nullptr), nullptr);
}

// ---- L07 ----

TEST_F(MidpointStarTest, L07DissolvesThePointMidpointOfIdenticalEndsAndAddsNothing) {
  ZRV2_g_node* e1 = point(1, 1);
  ZRV2_g_node* e2 = point(1, 1);
  same_class({e1, e2}, 5);
  ZRV2_midpt_star* s = starred(e1, e2, point(1, 1));
  ZRV2_midpoint_d_node* d = s->midpoint_constraint();
  EXPECT_EQ(zrv2_prune_midpoint_stars(&dims, &dimension_system.internal_d_list, &counts()), 1);
  EXPECT_EQ(d->star, nullptr);
  EXPECT_EQ(count_internal(COINCIDENT), 0);
  // No stars left: the gate closes.
  EXPECT_EQ(zrv2_prune_midpoint_stars(&dims, &dimension_system.internal_d_list, &counts()), 0);
}

TEST_F(MidpointStarTest, L07DissolvesTheDuplicateWhoseCentreHasFewerActiveConstraints) {
  ZRV2_g_node* e1 = point(0, 0);
  ZRV2_g_node* e2 = point(4, 0);
  ZRV2_g_node* m1 = point(2, 0);
  ZRV2_g_node* m2 = point(2, 0);
  same_class({e1}, 1);
  same_class({e2}, 2);
  same_class({m1, m2}, 3);
  for (bool first_busier : {false, true}) {
    SCOPED_TRACE(first_busier);
    ZRV2_midpt_star* s1 = starred(e1, e2, m1);
    ZRV2_midpt_star* s2 = starred(e2, e1, m2);  // crossed order
    ZRV2_midpoint_d_node* d1 = s1->midpoint_constraint();
    ZRV2_midpoint_d_node* d2 = s2->midpoint_constraint();
    ZRV2_d_node* extra = kit(first_busier ? m1 : m2, point(5, 5), DISTANCE);
    EXPECT_EQ(zrv2_prune_midpoint_stars(&dims, &dimension_system.internal_d_list, &counts()), 1);
    EXPECT_EQ(d1->star == nullptr, !first_busier);
    EXPECT_EQ(d2->star == nullptr, first_busier);
    extra->erase();
    if (d1->star != nullptr) zrv2_dissolve_midpoint_star(d1->star);
    if (d2->star != nullptr) zrv2_dissolve_midpoint_star(d2->star);
  }
}

TEST_F(MidpointStarTest, L07MarksAPointMidpointOnAnEndBetweenTwoDistinctFixedPointsNotResolvable) {
  ZRV2_g_node* e1 = fixed(point(0, 0));
  ZRV2_g_node* e2 = fixed(point(4, 0));
  ZRV2_g_node* m = point(0, 0);
  same_class({e1, m}, 1);
  same_class({e2}, 2);
  ZRV2_midpt_star* s = starred(e1, e2, m);
  ZRV2_midpoint_d_node* d = s->midpoint_constraint();
  EXPECT_EQ(zrv2_prune_midpoint_stars(&dims, &dimension_system.internal_d_list, &counts()), 1);
  EXPECT_EQ(d->star, nullptr);
  EXPECT_EQ(m->status, NOT_RESOLVABLE);
  EXPECT_EQ(d->status, NOT_RESOLVABLE);
}

TEST_F(MidpointStarTest, L07MakesTheEndsIdenticalWhenAPointMidpointLiesOnAnEndOfOneFixedPoint) {
  ZRV2_g_node* e1 = point(0, 0);
  ZRV2_g_node* e2 = point(3, 0);
  ZRV2_g_node* m = point(3, 0);
  same_class({e1}, 1);
  same_class({e2, m}, 2);
  ZRV2_midpt_star* s = starred(e1, e2, m);
  ZRV2_midpoint_d_node* d = s->midpoint_constraint();
  EXPECT_EQ(zrv2_prune_midpoint_stars(&dims, &dimension_system.internal_d_list, &counts()), 1);
  EXPECT_EQ(d->star, nullptr);
  EXPECT_EQ(d->status, REDUNDANT);
  EXPECT_EQ(count_internal(COINCIDENT), 1);
  EXPECT_TRUE(e1->identity_class > 0 && e1->identity_class == e2->identity_class);
}

// A LINE midpoint of identical ends goes with its star but is tied to the first end: by an identity
// when the ends are lines, by a plain coincidence when they are points.
TEST_F(MidpointStarTest, L07TiesALineMidpointOfIdenticalEndsToTheFirstEnd) {
  for (bool line_ends : {true, false}) {
    SCOPED_TRACE(line_ends);
    const int k = line_ends ? 10 : 20;
    ZRV2_g_node* e1 = line_ends ? line(0, 1, 1, 0) : point(0, 1);
    ZRV2_g_node* e2 = line_ends ? line(0, 1, 1, 0) : point(0, 1);
    ZRV2_g_node* m = line(0, 1, 1, 0);
    same_class({e1, e2}, k + 1);
    same_class({m}, k + 2);
    ZRV2_midpoint_d_node* d = starred(e1, e2, m)->midpoint_constraint();
    EXPECT_EQ(zrv2_prune_midpoint_stars(&dims, &dimension_system.internal_d_list, &counts()), 1);
    EXPECT_EQ(d->star, nullptr);
    ZRV2_d_node* tie = internal_between(m, e1, COINCIDENT);
    ASSERT_NE(tie, nullptr);
    EXPECT_EQ(tie->test_flag(ZRV2_d_node::kIdentity), line_ends);
    EXPECT_EQ(m->identity_class == e1->identity_class, line_ends);
  }
}

// A line midpoint coincident with a line identical to one end is coincident with the other end.
TEST_F(MidpointStarTest, L07PutsALineMidpointOnTheEndOppositeTheOneItCoincidesWith) {
  for (int on : {0, 1}) {
    SCOPED_TRACE(on);
    const int k = 10 * (on + 1);
    ZRV2_g_node* e1 = line(0, 0, 1, 0);
    ZRV2_g_node* e2 = line(0, 4, 1, 0);
    ZRV2_g_node* m = line(0, 2, 1, 0);
    ZRV2_g_node* copy = line(0, on == 0 ? 0 : 4, 1, 0);
    same_class({e1}, k + 1);
    same_class({e2}, k + 2);
    same_class({m}, k + 3);
    same_class({copy}, on == 0 ? k + 1 : k + 2);
    coincident(m, copy);
    ZRV2_midpoint_d_node* d = starred(e1, e2, m)->midpoint_constraint();
    EXPECT_EQ(zrv2_prune_midpoint_stars(&dims, &dimension_system.internal_d_list, &counts()), 1);
    EXPECT_EQ(d->star, nullptr);
    ZRV2_g_node* partner = on == 0 ? e2 : e1;
    ZRV2_g_node* named = on == 0 ? e1 : e2;
    EXPECT_NE(internal_between(m, partner, COINCIDENT), nullptr);
    EXPECT_EQ(internal_between(m, named, COINCIDENT), nullptr);
  }
}

// The contradictory point midpoint: the identity to the other end is added NOT_RESOLVABLE, and of M's
// coincidences with fixed lines only the one parallel to the bisector of the fixed ends, off it,
// becomes NOT_RESOLVABLE.
TEST_F(MidpointStarTest, L07MarksTheCoincidenceWithAFixedLineParallelToTheBisectorNotResolvable) {
  ZRV2_g_node* e1 = fixed(point(0, 0));
  ZRV2_g_node* e2 = fixed(point(4, 0));
  ZRV2_g_node* m = point(0, 0);
  ZRV2_g_node* off_bisector = fixed(line(5, 0, 0, 1));
  ZRV2_g_node* on_bisector = fixed(line(2, 0, 0, 1));
  ZRV2_g_node* across = fixed(line(0, 0, 1, 0));
  same_class({e1, m}, 1);
  same_class({e2}, 2);
  same_class({off_bisector}, 3);
  same_class({on_bisector}, 4);
  same_class({across}, 5);
  ZRV2_d_node* c_off = coincident(m, off_bisector);
  ZRV2_d_node* c_on = coincident(m, on_bisector);
  ZRV2_d_node* c_across = coincident(m, across);
  starred(e1, e2, m);
  EXPECT_EQ(zrv2_prune_midpoint_stars(&dims, &dimension_system.internal_d_list, &counts()), 1);
  EXPECT_EQ(c_off->status, NOT_RESOLVABLE);
  EXPECT_NE(c_on->status, NOT_RESOLVABLE);
  EXPECT_NE(c_across->status, NOT_RESOLVABLE);
  ZRV2_d_node* to_e2 = internal_between(m, e2, COINCIDENT);
  ASSERT_NE(to_e2, nullptr);
  EXPECT_EQ(to_e2->status, NOT_RESOLVABLE);
  EXPECT_TRUE(to_e2->test_flag(ZRV2_d_node::kIdentity));
}

// ---- L27 ----

TEST_F(MidpointStarTest, L27PutsTheMidpointOfTwoFixedPointsOnAFixedPerpendicularLineThroughIt) {
  struct Case {
    const char* name;
    double dx, dy;
    int acts;
  };
  for (const Case& c : {Case{"perpendicular", 0, 1, 1}, Case{"oblique", 1, 1, 0}}) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* e1 = fixed(point(0, 0));
    ZRV2_g_node* e2 = fixed(point(4, 0));
    ZRV2_g_node* m = point(1, 3);
    ZRV2_g_node* k = fixed(line(2, 0, c.dx, c.dy));
    same_class({e1}, 1);
    same_class({e2}, 2);
    same_class({m}, 3);
    same_class({k}, 4);
    ZRV2_midpt_star* s = starred(e1, e2, m);
    const int before = count_internal(COINCIDENT);
    EXPECT_EQ(zrv2_prune_midpoint_coincidences(&list, &dims, &dimension_system.internal_d_list, &counts()), c.acts);
    EXPECT_EQ(count_internal(COINCIDENT) - before, c.acts);
    EXPECT_EQ(m->find_coincident_constraint(k, nullptr, nullptr), c.acts);
    zrv2_dissolve_midpoint_star(s);
    for (ZRV2_g_node* g : {e1, e2, k}) g->fixity = kFixityFree;
  }
}

// ---- L44, L45 ----

TEST_F(MidpointStarTest, L44DoesNothingAndL45KeepsAStarWhoseCentreHasNoOtherConstraint) {
  ZRV2_g_node* m = point(2, 0);
  same_class({m}, 3);
  ZRV2_midpt_star* s = starred(point(0, 0), point(4, 0), m);
  EXPECT_EQ(zrv2_prune_midpoint_noop(&list), 0);
  EXPECT_EQ(zrv2_prune_midpoint_star_spokes(&dims, &dimension_system.internal_d_list), 0);
  EXPECT_EQ(s->midpoint_constraint()->star, s);
}

TEST_F(MidpointStarTest, L45ReplacesAStarThatCannotHelpResolutionByASymmetryAboutANewAxis) {
  ZRV2_g_node* e1 = point(0, 0);
  ZRV2_g_node* e2 = point(4, 0);
  ZRV2_g_node* m = point(2, 0);
  same_class({e1}, 1);
  same_class({e2}, 2);
  same_class({m}, 3);
  ZRV2_midpt_star* s = starred(e1, e2, m);
  ZRV2_midpoint_d_node* d = s->midpoint_constraint();
  kit(m, point(2, 5), DISTANCE)->reset_for_evaluation(0);
  m->status = NOT_RESOLVABLE;  // no resolution method for M
  ASSERT_EQ(zrv2_prune_midpoint_star_spokes(&dims, &dimension_system.internal_d_list), 1);
  EXPECT_EQ(d->star, nullptr);
  ASSERT_NE(d->replacing_symmetry, nullptr);
  EXPECT_EQ(d->replacing_symmetry->kind, SYMMETRIC);
  EXPECT_EQ(d->replacing_symmetry->first_end_node(), e1);
  EXPECT_EQ(d->replacing_symmetry->second_end_node(), e2);
  ASSERT_NE(d->axis_coincidence, nullptr);
  // The axis is a new line through M, perpendicular to E1 E2.
  ZRV2_g_node* axis = d->axis_coincidence->first_end_node() == m ? d->axis_coincidence->second_end_node()
                                                                 : d->axis_coincidence->first_end_node();
  ASSERT_EQ(axis->kind(), kGKindLine);
  ZRV2_vector_2d p;
  ZRV2_vector_2d dir;
  axis->geometry_object()->reference_point(p, 1);
  axis->geometry_object()->reference_direction(dir, 1);
  EXPECT_NEAR(p.x, 2.0, 1e-12);
  EXPECT_NEAR(std::fabs(dir.y), 1.0, 1e-12);
  EXPECT_GT(axis->identity_class, 0);
  // The symmetry's status feeds the midpoint's public status unless it is between fixed geometry.
  d->replacing_symmetry->public_status = D_OVER_DEFINED;
  d->public_status = D_SOLVED;
  EXPECT_EQ(d->combined_public_status(D_SOLVED), D_OVER_DEFINED);
}

// M lies on the ends' common line and answers no method by itself, but Q, held only by its
// distance from M, can be placed first: the placeability search uses up Q's link at M, M can then be
// placed, and the star is kept. The search follows a DISTANCE only when the application gave it; a
// kit-made one leads nowhere and the star is replaced by a symmetry. Links the search deactivated
// are active again afterwards.
TEST_F(MidpointStarTest, L45KeepsAStarWhoseCentreTheSearchFindsPlaceable) {
  for (const bool given : {true, false}) {
    SCOPED_TRACE(given ? "distance given by the application" : "kit-made distance");
    ZRV2_g_node* e1 = point(0, 0);
    ZRV2_g_node* e2 = point(4, 0);
    ZRV2_g_node* m = point(2, 0);
    ZRV2_g_node* l = line(0, 0, 1, 0);
    ZRV2_g_node* q = point(2, 5);
    same_class({e1}, 1);
    same_class({e2}, 2);
    same_class({m}, 3);
    same_class({l}, 4);
    same_class({q}, 5);
    ZRV2_midpoint_d_node* const d = starred(e1, e2, m)->midpoint_constraint();
    for (ZRV2_g_node* g : {e1, e2, m}) coincident(g, l);
    ZRV2_d_node* const far = given ? owned(m, q, ZRV_DISTANCE, DISTANCE, 5.0) : kit(m, q, DISTANCE);
    far->reset_for_evaluation(0);
    ASSERT_EQ(m->find_resolution_method(), 0);
    EXPECT_EQ(zrv2_prune_midpoint_star_spokes(&dims, &dimension_system.internal_d_list), given ? 0 : 1);
    EXPECT_EQ(d->star != nullptr, given);
    EXPECT_EQ(d->replacing_symmetry != nullptr, !given);
    EXPECT_TRUE(far->first_link()->is_active());
    EXPECT_TRUE(far->second_link()->is_active());
  }
}

// A line through M perpendicular to the ends' common line is the axis when the ends lie on its two
// sides; on one side a new axis is made, held perpendicular to the common line.
TEST_F(MidpointStarTest, L45TakesAPerpendicularLineThroughTheCentreAsAxisOnlyBetweenTheEnds) {
  for (double at : {2.0, 5.0}) {
    SCOPED_TRACE(at);
    const int k = at < 3.0 ? 10 : 20;
    ZRV2_g_node* e1 = point(0, 0);
    ZRV2_g_node* e2 = point(4, 0);
    ZRV2_g_node* m = point(at, 0);
    ZRV2_g_node* base = line(0, 0, 1, 0);
    ZRV2_g_node* across = line(at, 0, 0, 1);
    same_class({e1}, k + 1);
    same_class({e2}, k + 2);
    same_class({m}, k + 3);
    same_class({base}, k + 4);
    same_class({across}, k + 5);
    base->direction_class = k + 6;
    across->direction_class = -(k + 6);
    coincident(e1, base);
    coincident(e2, base);
    ZRV2_d_node* tie = coincident(m, across);
    ZRV2_midpoint_d_node* d = starred(e1, e2, m)->midpoint_constraint();
    m->status = NOT_RESOLVABLE;  // no resolution method for M
    ASSERT_EQ(zrv2_prune_midpoint_star_spokes(&dims, &dimension_system.internal_d_list), 1);
    ASSERT_NE(d->replacing_symmetry, nullptr);
    ASSERT_NE(d->axis_coincidence, nullptr);
    ZRV2_g_node* axis = d->replacing_symmetry->star_end_forward();
    if (at < 3.0) {
      EXPECT_EQ(d->axis_coincidence, tie);
    } else {
      EXPECT_NE(d->axis_coincidence, tie);
      ZRV2_g_node* made = d->axis_coincidence->first_end_node() == m ? d->axis_coincidence->second_end_node()
                                                                     : d->axis_coincidence->first_end_node();
      ASSERT_NE(made, across);
      EXPECT_TRUE(made->is_internal());
      // The ends are free: the new axis is held perpendicular to their common line.
      EXPECT_NE(made->opposite_direction_class(base), 0);
      EXPECT_EQ(axis, made);
    }
    if (at < 3.0) {
      EXPECT_EQ(axis, across);
    }
  }
}

// ---- T76 ----

TEST_F(MidpointStarTest, T76ReleasesAMidpointStarWhoseEndsAreMirroredAboutAPerpendicularAxisThroughIt) {
  for (bool perpendicular : {false, true}) {
    SCOPED_TRACE(perpendicular);
    const int k = perpendicular ? 10 : 20;
    ZRV2_g_node* x = point(-2, 0);
    ZRV2_g_node* y = point(2, 0);
    ZRV2_g_node* m = point(0, 0);
    ZRV2_g_node* base = line(-2, 0, 1, 0);
    ZRV2_g_node* axis = line(0, 0, 0, 1);
    same_class({x}, k + 1);
    same_class({y}, k + 2);
    same_class({m}, k + 3);
    same_class({base}, k + 4);
    same_class({axis}, k + 5);
    base->direction_class = k + 7;
    axis->direction_class = perpendicular ? -(k + 7) : k + 8;
    coincident(x, base);
    coincident(m, base);
    coincident(m, axis);
    auto* mirror = new ZRV2_symmetric_d_node(nullptr, x, y, axis, &dims, nullptr, 0);
    mirror->prepare_for_resolution();
    ASSERT_NE(mirror->symmetry_star, nullptr);
    ZRV2_midpt_star* s = starred(x, y, m);
    EXPECT_EQ(zrv2_prune_midpoint_distances(&list, ctx(), &counts()), perpendicular ? 1 : 0);
    for (ZRV2_d_node* spoke : {s->first_spoke, s->second_spoke, s->third_spoke})
      EXPECT_EQ(spoke->status == PRUNED, perpendicular);
    // Released stars are not released again.
    EXPECT_EQ(zrv2_prune_midpoint_distances(&list, ctx(), &counts()), 0);
  }
}

// Two DISTANCEs from the ends to the centre in one equal-distance group: the one from E2 goes.
TEST_F(MidpointStarTest, T76PrunesTheHalfDistanceFromTheSecondEndOfOneGroup) {
  counts().equal_distances = 1;
  for (bool one_group : {true, false}) {
    SCOPED_TRACE(one_group);
    const int k = one_group ? 10 : 20;
    ZRV2_g_node* e1 = point(0, 0);
    ZRV2_g_node* e2 = point(4, 0);
    ZRV2_g_node* m = point(2, 0);
    same_class({e1}, k + 1);
    same_class({e2}, k + 2);
    same_class({m}, k + 3);
    auto* g1 = new ZRV2_equal_dist(&dimension_system.unknown_list, k + 1, &counts(), ctx());
    auto* g2 = one_group ? g1 : new ZRV2_equal_dist(&dimension_system.unknown_list, k + 2, &counts(), ctx());
    ZRV2_d_node* from1 = zrv2_new_equal_dist_member(e1, m, g1, &dimension_system.internal_d_list, nullptr);
    ZRV2_d_node* from2 = zrv2_new_equal_dist_member(e2, m, g2, &dimension_system.internal_d_list, nullptr);
    // Third members keep the groups open when one member goes.
    zrv2_new_equal_dist_member(point(0, 9), point(2, 9), g1, &dimension_system.internal_d_list, nullptr);
    if (!one_group) zrv2_new_equal_dist_member(point(0, 8), point(2, 8), g2, &dimension_system.internal_d_list, nullptr);
    ZRV2_midpt_star* s = starred(e1, e2, m);
    EXPECT_EQ(zrv2_prune_midpoint_distances(&list, ctx(), &counts()), one_group ? 1 : 0);
    EXPECT_EQ(from2->status == PRUNED, one_group);
    EXPECT_TRUE(from1->first_link()->is_active());
    zrv2_dissolve_midpoint_star(s);
  }
}

}  // namespace
