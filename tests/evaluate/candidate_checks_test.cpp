// Quick rules of the candidate checks, the change test of a trial, the move scope of the manager's
// check and the seeds of the second alternatives.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "evaluate/candidate_checks.h"
#include "evaluate/dimension_system.h"
#include "geometry/dimensions/value_holders.h"
#include "manager/move_scope.h"
#include "partition_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

// ---- The change test ----

TEST(CandidateValueChangedTest, ComparesByKindWithinTheTolerances) {
  constexpr double kLin = 1e-6;
  constexpr double kAng = 1e-9;
  const double turn = 2.0 * std::numbers::pi;
  struct Case {
    int kind;
    zrv2_candidate_values base;
    zrv2_candidate_values now;
    bool changed;
    const char* why;
  } cases[] = {
      {DISTANCE, {1.0, 0, 0}, {1.0 + 1e-7, 0, 0}, false, "within the linear tolerance"},
      {DISTANCE, {1.0, 0, 0}, {1.1, 0, 0}, true, "distance moved"},
      {ANGLE, {0.5, 0, 0}, {0.5 + turn, 0, 0}, false, "a full turn does not count"},
      {PARALLEL, {0.0, 0, 0}, {turn, 0, 0}, false, "a full turn does not count"},
      {ANGLE, {0.5, 0, 0}, {0.7, 0, 0}, true, "angle moved"},
      {PERPENDICULAR, {0.5, 0, 0}, {0.5 + 1e-10, 0, 0}, false, "within the angular tolerance"},
      // SYMMETRIC: only when the two distances to the axis differ in some configuration.
      {SYMMETRIC, {2.0, 1.0, 1.0}, {3.0, 1.5, 1.5}, false, "symmetric in both"},
      {SYMMETRIC, {2.0, 1.0, 2.0}, {3.0, 1.0, 2.0}, true, "asymmetric and x moved"},
      {SYMMETRIC, {2.0, 1.0, 2.0}, {2.0, 1.0, 2.0}, false, "asymmetric but unmoved"},
      // EQUAL_DISTANCE and MIDPOINT: only when p and x differ in some configuration.
      {EQUAL_DISTANCE, {1.0, 1.0, 0}, {2.0, 2.0, 0}, false, "equal in both"},
      {EQUAL_DISTANCE, {1.0, 2.0, 0}, {1.5, 2.0, 0}, true, "unequal and x moved"},
      {MIDPOINT, {1.0, 3.0, 0}, {1.0, 3.0, 0}, false, "unequal but unmoved"},
      {MIDPOINT, {1.0, 3.0, 0}, {1.0, 3.5, 0}, true, "unequal and p moved"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zrv2_candidate_value_changed(c.kind, c.base, c.now, kLin, kAng), c.changed) << c.why;
}

// ---- Quick rules ----

class QuickRulesTest : public PartitionTest {
 protected:
  // Geometry that the last evaluation classified.
  ZRV2_g_node* solved_point(double x, double y, int status = UNDER_DEF) {
    ZRV2_g_node* g = point(root(), x, y);
    g->status = status;
    return g;
  }
  ZRV2_g_node* solved_line(double px, double py, double dx, double dy, int status = UNDER_DEF) {
    ZRV2_g_node* g = line(root(), px, py, dx, dy);
    g->status = status;
    return g;
  }
  int rules(int* kind, ZRV2_dimension* dimension, ZRV2_g_node* a, ZRV2_g_node* b) {
    return zrv2_check_quick_rules(manager(), kind, dimension, 0, a, b, nullptr, nullptr);
  }
  int rules(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_dimension plain(kind, 0.0);
    return rules(&kind, &plain, a, b);
  }
};

TEST_F(QuickRulesTest, StatusesDecideFirst) {
  ZRV2_g_node* a = solved_point(0, 0);
  ZRV2_g_node* b = solved_point(1, 0);
  // Not evaluated: the system holds no evaluation.
  root()->cache_state = 0;
  EXPECT_EQ(rules(DISTANCE, a, b), ZRV_CHECK_NOT_EVALUATED);
  // ... unless automatic constraining is under way.
  root()->evaluation_kind = kEvaluationAutoconstrain;
  EXPECT_EQ(rules(DISTANCE, a, b), 0);
  root()->evaluation_kind = kEvaluationEvaluate;
  root()->cache_state = 1;
  EXPECT_EQ(rules(DISTANCE, a, b), 0);
  // A geometry without a usable status.
  b->status = NOT_CHANGED;
  EXPECT_EQ(rules(DISTANCE, a, b), ZRV_CHECK_NOT_EVALUATED);
  // Everything WELL_DEF or fixed: nothing is left to constrain.
  a->status = WELL_DEF;
  b->status = NOT_CHANGED;
  b->fixity = kFixityFixed;
  EXPECT_EQ(rules(DISTANCE, a, b), ZRV_CHECK_NOT_POSSIBLE);
  b->fixity = kFixityFree;
  b->status = UNDER_DEF;
  EXPECT_EQ(rules(DISTANCE, a, b), 0);
}

TEST_F(QuickRulesTest, ClassesSettleRelationsWithoutATrial) {
  root()->cache_state = 1;
  ZRV2_g_node* l1 = solved_line(0, 0, 1, 0);
  ZRV2_g_node* l2 = solved_line(0, 1, 1, 0);
  ZRV2_g_node* p = solved_point(0, 0);
  ZRV2_g_node* q = solved_point(1, 1);
  ZRV2_g_node* c1 = point(root(), 0, 0);  // stands in for two circles by their classes
  ZRV2_g_node* c2 = point(root(), 0, 0);
  c1->status = c2->status = UNDER_DEF;

  // CONCENTRIC: one location class answers determined, else unknown.
  EXPECT_EQ(rules(CONCENTRIC, p, q), ZRV_CHECK_UNKNOWN);
  p->location_class = q->location_class = 4;
  EXPECT_EQ(rules(CONCENTRIC, p, q), ZRV_CHECK_NOT_POSSIBLE);

  // PARALLEL and PERPENDICULAR by direction class.
  EXPECT_EQ(rules(PARALLEL, l1, l2), 0);
  l1->direction_class = l2->direction_class = 3;
  EXPECT_EQ(rules(PARALLEL, l1, l2), ZRV_CHECK_NOT_POSSIBLE);
  l2->direction_class = -3;
  EXPECT_EQ(rules(PERPENDICULAR, l1, l2), ZRV_CHECK_NOT_POSSIBLE);
  // A DISTANCE between lines of opposite classes is determined (they cross); between lines of no
  // relation it cannot be tried.
  EXPECT_EQ(rules(DISTANCE, l1, l2), ZRV_CHECK_NOT_POSSIBLE);
  l2->direction_class = 5;
  EXPECT_EQ(rules(DISTANCE, l1, l2), ZRV_CHECK_UNKNOWN);

  // EQUAL_RADIUS by radius class.
  EXPECT_EQ(rules(EQUAL_RADIUS, c1, c2), 0);
  c1->radius_class = c2->radius_class = 7;
  EXPECT_EQ(rules(EQUAL_RADIUS, c1, c2), ZRV_CHECK_NOT_POSSIBLE);

  // COINCIDENT of two points: determined in one identity class, otherwise tried.
  EXPECT_EQ(rules(COINCIDENT, p, q), 0);
  p->identity_class = q->identity_class = 9;
  EXPECT_EQ(rules(COINCIDENT, p, q), ZRV_CHECK_NOT_POSSIBLE);
}

TEST_F(QuickRulesTest, CoincidentLinesOfOneDirectionAreTriedAsADistance) {
  root()->cache_state = 1;
  ZRV2_g_node* l1 = solved_line(0, 0, 1, 0);
  ZRV2_g_node* l2 = solved_line(0, 1, 1, 0);
  l1->direction_class = l2->direction_class = 2;
  int kind = COINCIDENT;
  ZRV2_dimension plain(COINCIDENT, 0.0);
  EXPECT_EQ(rules(&kind, &plain, l1, l2), 0);
  EXPECT_EQ(kind, DISTANCE);
  // Without the direction class the coincidence of lines is unknown (LINE is not above LINE: tried).
  l2->direction_class = 0;
  kind = COINCIDENT;
  EXPECT_EQ(rules(&kind, &plain, l1, l2), 0);
  EXPECT_EQ(kind, COINCIDENT);
}

TEST_F(QuickRulesTest, CirclesWithoutHelpPointsCannotBeTried) {
  root()->cache_state = 1;
  ZRV2_g_node* p = solved_point(0, 0);
  ZRV2_g_node* c = circle(root(), 2.0);
  c->status = UNDER_DEF;
  EXPECT_EQ(rules(DISTANCE, p, c), ZRV_CHECK_UNKNOWN);
  EXPECT_EQ(rules(TANGENT, c, p), ZRV_CHECK_UNKNOWN);
  // The application's own dimension (no holder) and automatic constraining are not held back.
  int kind = DISTANCE;
  EXPECT_EQ(rules(&kind, nullptr, p, c), 0);
  ZRV2_dimension plain(DISTANCE, 0.0);
  EXPECT_EQ(zrv2_check_quick_rules(manager(), &kind, &plain, 1, p, c, nullptr, nullptr), 0);
}

TEST_F(QuickRulesTest, ReadinessFollowsFixityAndStatus) {
  ZRV2_g_node* g = point(root());
  struct Case {
    int status;
    int fixity;
    bool ready;
  } cases[] = {
      {UNKNOWN, kFixityFixed, true}, {UNKNOWN, kFixityFrozen, false},     {UNRESOLVED, kFixityFree, true},
      {OVER_DEF, kFixityFree, true}, {BETWEEN_FIXED, kFixityFree, false}, {NOT_CHANGED, kFixityFree, false},
      {RESOLVED, kFixityFree, true}, {UNDER_DEF, kFixityFree, true},      {PRUNED, kFixityFree, false},
  };
  for (const Case& c : cases) {
    g->status = c.status;
    g->fixity = c.fixity;
    EXPECT_EQ(zrv2_ready_for_check(g), c.ready) << c.status << " " << c.fixity;
  }
  EXPECT_FALSE(zrv2_ready_for_check(nullptr));
}

// ---- Line-direction predicates ----

TEST_F(QuickRulesTest, DirectionsFixedThroughIdentitiesRelateLines) {
  ZRV2_g_node* f1 = line(root(), 0, 0, 1, 0, true);
  ZRV2_g_node* f2 = line(root(), 0, 5, 1, 0, true);
  ZRV2_g_node* f3 = line(root(), 0, 0, 0, 1, true);
  ZRV2_g_node* a = line(root(), 0, 1, 1, 0);
  ZRV2_g_node* b = line(root(), 0, 4, 1, 0);
  ZRV2_g_node* c = line(root(), 2, 0, 0, 1);
  ZRV2_g_node* free_line = line(root(), 1, 1, 1, 1);
  join(a, f1, COINCIDENT);
  join(b, f2, COINCIDENT);
  join(c, f3, COINCIDENT);
  EXPECT_TRUE(ZRV2_g_node::fixed_direction_relation(a, b, 1));
  EXPECT_FALSE(ZRV2_g_node::fixed_direction_relation(a, b, 0));
  EXPECT_TRUE(ZRV2_g_node::fixed_direction_relation(a, c, 0));
  EXPECT_FALSE(ZRV2_g_node::fixed_direction_relation(a, c, 1));
  // A line tied to nothing fixed has no fixed direction.
  EXPECT_FALSE(ZRV2_g_node::fixed_direction_relation(a, free_line, 1));
  EXPECT_FALSE(ZRV2_g_node::fixed_direction_relation(a, point(root()), 1));
}

TEST_F(QuickRulesTest, LineThroughASharedPointCanAlreadyKeepTheDirection) {
  root()->cache_state = 1;
  ZRV2_g_node* a = solved_line(0, 0, 1, 0);
  ZRV2_g_node* b = solved_line(0, 3, 1, 0);
  ZRV2_g_node* p = solved_point(0, 0);
  ZRV2_g_node* l = solved_line(0, 0, 1, 0);
  ZRV2_g_node* m = solved_line(0, 0, 1, 1);
  join(p, a, COINCIDENT);
  join(p, l, COINCIDENT);
  join(p, m, COINCIDENT);
  l->direction_class = b->direction_class = 4;
  // L keeps B's direction, but no other line through the point reaches L.
  EXPECT_FALSE(ZRV2_g_node::coincident_line_with_direction(a, b, 1));
  EXPECT_EQ(rules(PARALLEL, a, b), 0);
  join(m, l, DISTANCE);
  EXPECT_TRUE(ZRV2_g_node::coincident_line_with_direction(a, b, 1));
  EXPECT_FALSE(ZRV2_g_node::coincident_line_with_direction(a, b, 0));
  EXPECT_EQ(rules(PARALLEL, a, b), ZRV_CHECK_NOT_POSSIBLE);
  // Not for a point.
  EXPECT_FALSE(ZRV2_g_node::coincident_line_with_direction(p, b, 1));
}

// ---- Move scope ----

TEST_F(PartitionTest, MoveScopeReturnsTheNodeToItsPlace) {
  ZRV2_idimension_system* other = manager()->new_system();
  ZRV2_g_node* a = point(root());
  ZRV2_g_node* b = point(root());
  ZRV2_g_node* c = point(root());
  // List order c, b, a (new nodes go to the head); b sits between c and a.
  ASSERT_EQ(root()->unknown_list.head, c);
  {
    ZRV2_move_scope scope(b, &other->unknown_list);
    EXPECT_EQ(b->owner_list, &other->unknown_list);
    EXPECT_EQ(b->dimension_system(), other);
    scope.enter();  // twice is harmless
    EXPECT_EQ(other->unknown_list.count(), 1);
    scope.leave();
    EXPECT_EQ(b->owner_list, &root()->unknown_list);
    scope.leave();
    scope.enter();
    EXPECT_EQ(b->owner_list, &other->unknown_list);
  }
  EXPECT_EQ(other->unknown_list.count(), 0);
  EXPECT_EQ(root()->unknown_list.head, c);
  EXPECT_EQ(c->next, b);
  EXPECT_EQ(b->next, a);
}

// ---- Seeds of the second alternatives ----

TEST_F(PartitionTest, SystemsAreNumberedOnceByTheirResolvedGeometry) {
  ZRV2_idimension_system* second = manager()->new_system();
  // Three resolved nodes in the root, one in the second system.
  for (int i = 0; i < 3; ++i) point(root())->move_to_list(&root()->resolved_list, nullptr);
  point(second)->move_to_list(&second->resolved_list, nullptr);
  std::vector<ZRV2_idimension_system*> order = systems();
  ASSERT_EQ(order.size(), 2u);
  manager()->checks_numbered = 0;
  manager()->number_systems_for_checks();
  EXPECT_EQ(manager()->checks_numbered, 1);
  EXPECT_EQ(order[0]->jiggle_step, 1);
  EXPECT_EQ(order[1]->jiggle_step, 1 + order[0]->resolved_list.count() + 2);
  // Numbered once: later calls leave the seeds alone until the flag is cleared.
  order[0]->jiggle_step = 42;
  manager()->number_systems_for_checks();
  EXPECT_EQ(order[0]->jiggle_step, 42);
}

// ---- The manager's check ----

TEST_F(PartitionTest, ManagerCheckAcrossSystemsLeavesTheModelAsItFoundIt) {
  ZRV2_idimension_system* other = manager()->new_system();
  ZRV2_g_node* a = point(root(), 0, 0);
  ZRV2_g_node* b = point(other, 3, 4);
  ZRV2_g_node* c = point(other, 5, 4);
  for (ZRV2_g_node* g : {a, b, c}) g->status = UNDER_DEF;
  for (ZRV2_idimension_system* s : {root(), other}) {
    s->cache_state = 1;
    s->set_solve_phase(0);
  }
  // Determined in the first alternative, so the second alternatives are asked for too.
  EXPECT_EQ(manager()->check_type(ZRV_DISTANCE, a, b, nullptr, nullptr), ZRV_CHECK_NOT_POSSIBLE);
  EXPECT_EQ(root()->first_alternative_due, 0);
  EXPECT_EQ(other->first_alternative_due, 0);
  EXPECT_EQ(root()->second_alternative_due, 0);
  EXPECT_EQ(other->second_alternative_due, 0);
  EXPECT_EQ(manager()->checks_numbered, 1);
  // The geometry went back where it was; no candidate and no phase is left behind.
  EXPECT_EQ(b->dimension_system(), other);
  EXPECT_EQ(other->unknown_list.head, c);
  EXPECT_EQ(c->next, b);
  for (ZRV2_idimension_system* s : {root(), other}) {
    EXPECT_EQ(s->solve_phase(), 0);
    EXPECT_EQ(s->internal_d_list.count(), 0);
  }
  // Rules that need no trial.
  EXPECT_EQ(manager()->check_type(ZRV_CURVE_LENGTH, a, b, nullptr, nullptr), ZRV_CHECK_POSSIBLE);
  EXPECT_EQ(manager()->check_type(ZRV_DISTANCE, b, b, nullptr, nullptr), ZRV_CHECK_NOT_POSSIBLE);
  other->cache_state = 0;
  EXPECT_EQ(manager()->check_type(ZRV_DISTANCE, a, b, nullptr, nullptr), ZRV_CHECK_NOT_EVALUATED);
}

}  // namespace
