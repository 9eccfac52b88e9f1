// The candidate trial of one system: a temporary candidate measured in the solved configuration and
// in the first alternative (the phase-6 transform records), and the system's own checks.

#include <gtest/gtest.h>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "partition_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

constexpr int kFirstAlternativeRecord = 2;  // the transform record of solve phases 2, 5 and 6

class CandidateTrialTest : public PartitionTest {
 protected:
  CandidateTrialTest() {
    // An evaluated system whose first alternative is in place and whose second one is not.
    root()->cache_state = 1;
    root()->evaluation_kind = kEvaluationEvaluate;
    root()->first_alternative_due = 0;
    root()->second_alternative_due = 1;
    root()->set_solve_phase(0);
  }
  ZRV2_g_node* solved(ZRV2_g_node* g, int status = UNDER_DEF) {
    g->status = status;
    return g;
  }
  // The node's position in the first alternative: moved by (dx, dy).
  static void move_in_first_alternative(ZRV2_g_node* g, double dx, double dy) {
    ZRV2_transform_2d moved(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(dx, dy));
    g->geometry_object()->set_transform_record(moved, kFirstAlternativeRecord);
  }
  static void turn_in_first_alternative(ZRV2_g_node* g, double angle) {
    ZRV2_transform_2d turned;
    turned.set_rotation(angle);
    g->geometry_object()->set_transform_record(turned, kFirstAlternativeRecord);
  }
  int check_two(int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_dimension plain(kind, 0.0);
    return root()->check(&plain, kind, a, b, nullptr);
  }
  // The trial leaves the model as it found it.
  void expect_left_alone() {
    EXPECT_EQ(root()->solve_phase(), 0);
    EXPECT_EQ(root()->internal_d_list.count(), 0);
    EXPECT_EQ(root()->internal_r_list.count(), 0);
    EXPECT_EQ(root()->statistics.solve_state.trial_flag, 0);
  }
};

TEST_F(CandidateTrialTest, DistanceIsPossibleOnlyWhenTheAlternativeMovesIt) {
  ZRV2_g_node* a = solved(point(root(), 0, 0));
  ZRV2_g_node* b = solved(point(root(), 3, 4));
  EXPECT_EQ(check_two(DISTANCE, a, b), ZRV_CHECK_NOT_POSSIBLE);
  expect_left_alone();
  move_in_first_alternative(b, 1.0, 0.0);
  EXPECT_EQ(check_two(DISTANCE, a, b), ZRV_CHECK_POSSIBLE);
  expect_left_alone();
  // Both moved alike: the distance stays, so it is determined.
  move_in_first_alternative(a, 1.0, 0.0);
  EXPECT_EQ(check_two(DISTANCE, a, b), ZRV_CHECK_NOT_POSSIBLE);
  expect_left_alone();
}

TEST_F(CandidateTrialTest, NotReadyGeometryIsNotEvaluated) {
  ZRV2_g_node* a = solved(point(root(), 0, 0), NOT_CHANGED);
  ZRV2_g_node* b = solved(point(root(), 1, 0));
  EXPECT_EQ(check_two(DISTANCE, a, b), ZRV_CHECK_NOT_EVALUATED);
  expect_left_alone();
}

TEST_F(CandidateTrialTest, CoincidentLinesAreComparedByAngle) {
  ZRV2_g_node* l1 = solved(line(root(), 0, 0, 1, 0));
  ZRV2_g_node* l2 = solved(line(root(), 0, 1, 1, 1));
  // Crossing lines at a fixed angle cannot be made coincident.
  EXPECT_EQ(check_two(COINCIDENT, l1, l2), ZRV_CHECK_NOT_POSSIBLE);
  // Parallel lines at a fixed angle: it depends on their distance, which is not decided here.
  ZRV2_g_node* l3 = solved(line(root(), 0, 2, 1, 0));
  EXPECT_EQ(check_two(COINCIDENT, l1, l3), ZRV_CHECK_UNKNOWN);
  // The angle changes in the alternative: unknown as well.
  turn_in_first_alternative(l2, 0.3);
  EXPECT_EQ(check_two(COINCIDENT, l1, l2), ZRV_CHECK_UNKNOWN);
  expect_left_alone();
}

TEST_F(CandidateTrialTest, AngleIsPossibleOnlyWhenTheAlternativeTurnsALine) {
  ZRV2_g_node* l1 = solved(line(root(), 0, 0, 1, 0));
  ZRV2_g_node* l2 = solved(line(root(), 0, 1, 1, 1));
  turn_in_first_alternative(l2, 0.4);
  EXPECT_EQ(check_two(ANGLE, l1, l2), ZRV_CHECK_POSSIBLE);
  turn_in_first_alternative(l2, 0.0);
  EXPECT_EQ(check_two(ANGLE, l1, l2), ZRV_CHECK_NOT_POSSIBLE);
  expect_left_alone();
}

TEST_F(CandidateTrialTest, PivotingLinesMakeAnAnglePossible) {
  ZRV2_g_node* l1 = solved(line(root(), 0, 0, 1, 0));
  ZRV2_g_node* l2 = solved(line(root(), 0, 1, 1, 1));
  EXPECT_EQ(check_two(ANGLE, l1, l2), ZRV_CHECK_NOT_POSSIBLE);
  l1->flags |= ZRV2_g_node::kPivotingLineFlag;
  EXPECT_EQ(check_two(ANGLE, l1, l2), ZRV_CHECK_NOT_POSSIBLE);
  l2->flags |= ZRV2_g_node::kPivotingLineFlag;
  EXPECT_EQ(check_two(ANGLE, l1, l2), ZRV_CHECK_POSSIBLE);
}

// A NORMAL candidate is tried as its own node: a line through the centre of a circle is already
// normal to it while nothing moves the two apart, and becomes possible once the alternative moves the
// circle off the line.
TEST_F(CandidateTrialTest, NormalIsPossibleOnlyWhenTheAlternativeMovesTheCurveOffTheLine) {
  ZRV2_g_node* l = solved(line(root(), 0, 0, 1, 0));
  ZRV2_g_node* c = solved(circle(root(), 1.0));
  EXPECT_EQ(check_two(NORMAL, l, c), ZRV_CHECK_NOT_POSSIBLE);
  expect_left_alone();
  move_in_first_alternative(c, 0.0, 1.0);
  EXPECT_EQ(check_two(NORMAL, l, c), ZRV_CHECK_POSSIBLE);
  expect_left_alone();
  // Moved along the line, the circle stays normal to it.
  move_in_first_alternative(c, 2.0, 0.0);
  EXPECT_EQ(check_two(NORMAL, l, c), ZRV_CHECK_NOT_POSSIBLE);
  expect_left_alone();
}

TEST_F(CandidateTrialTest, SecondAlternativeIsUsedOnceTheManagerPreparedIt) {
  ZRV2_g_node* a = solved(point(root(), 0, 0));
  ZRV2_g_node* b = solved(point(root(), 1, 0));
  // Moved only in the second alternative (record 3 holds phases 7 to 9).
  ZRV2_transform_2d moved(0.0, 0.0, 1.0, 0.0, ZRV2_vector_2d(0.0, 2.0));
  b->geometry_object()->set_transform_record(moved, 3);
  EXPECT_EQ(check_two(DISTANCE, a, b), ZRV_CHECK_NOT_POSSIBLE);
  root()->second_alternative_due = 0;
  EXPECT_EQ(check_two(DISTANCE, a, b), ZRV_CHECK_POSSIBLE);
  expect_left_alone();
}

TEST_F(CandidateTrialTest, RadiusOfAFreeCircleIsPossible) {
  ZRV2_g_node* c = solved(circle(root(), 2.0));
  ZRV2_dimension radius(RADIUS, 0.0);
  EXPECT_EQ(root()->check(&radius, RADIUS, c, nullptr), ZRV_CHECK_NOT_POSSIBLE);
  ZRV2_transform_2d grown(0.5, 0.0, 1.0, 0.0, ZRV2_vector_2d(0.0, 0.0));
  c->geometry_object()->set_transform_record(grown, kFirstAlternativeRecord);
  EXPECT_EQ(root()->check(&radius, RADIUS, c, nullptr), ZRV_CHECK_POSSIBLE);
  expect_left_alone();
  // A circle the evaluation only resolved: the alternative says nothing about it.
  c->status = RESOLVED;
  EXPECT_EQ(root()->check(&radius, RADIUS, c, nullptr), ZRV_CHECK_NOT_POSSIBLE);
}

TEST_F(CandidateTrialTest, OneGeometryCheckRulesComeBeforeTheTrial) {
  ZRV2_g_node* c = solved(circle(root(), 2.0));
  ZRV2_transform_2d grown(0.5, 0.0, 1.0, 0.0, ZRV2_vector_2d(0.0, 0.0));
  c->geometry_object()->set_transform_record(grown, kFirstAlternativeRecord);
  ZRV2_dimension radius(RADIUS, 0.0);
  EXPECT_EQ(root()->check_candidate(nullptr, &radius, c), ZRV_CHECK_POSSIBLE);
  c->status = WELL_DEF;
  EXPECT_EQ(root()->check_candidate(nullptr, &radius, c), ZRV_CHECK_NOT_POSSIBLE);
  c->status = UNDER_DEF;
  c->fixity = kFixityFixed;
  EXPECT_EQ(root()->check_candidate(nullptr, &radius, c), ZRV_CHECK_NOT_POSSIBLE);
  c->fixity = kFixityFree;
  c->status = RESOLVED;
  EXPECT_EQ(root()->check_candidate(nullptr, &radius, c), ZRV_CHECK_NOT_EVALUATED);
  c->status = UNDER_DEF;
  // A radius of a point does not apply.
  ZRV2_g_node* p = solved(point(root(), 0, 0));
  EXPECT_EQ(root()->check_candidate(nullptr, &radius, p), ZRV_CHECK_UNKNOWN);
  root()->cache_state = 2;
  EXPECT_EQ(root()->check_candidate(nullptr, &radius, c), ZRV_CHECK_NOT_EVALUATED);
  // No kind at all.
  EXPECT_EQ(root()->check_candidate(nullptr, nullptr, c), ZRV_CHECK_UNKNOWN);
}

TEST_F(CandidateTrialTest, FormsOfTheSystemChecks) {
  ZRV2_g_node* a = solved(point(root(), 0, 0));
  ZRV2_g_node* b = solved(point(root(), 1, 0));
  ZRV2_g_node* c = solved(point(root(), 2, 0));
  ZRV2_dimension distance(DISTANCE, 0.0);
  ZRV2_dimension symmetric(SYMMETRIC, 0.0);
  ZRV2_dimension equal(EQUAL_DISTANCE, 0.0);
  EXPECT_EQ(root()->check_candidate(nullptr, &distance, a, b, c), ZRV_CHECK_NOT_POSSIBLE);   // wrong kind
  EXPECT_EQ(root()->check_candidate(nullptr, &symmetric, a, b, a), ZRV_CHECK_NOT_POSSIBLE);  // repeated
  EXPECT_EQ(root()->check_candidate(nullptr, &equal, a, b, c, c), ZRV_CHECK_NOT_POSSIBLE);
  EXPECT_EQ(root()->check_candidate(nullptr, &distance, a, b, c, a), ZRV_CHECK_NOT_POSSIBLE);
  EXPECT_EQ(root()->check_candidate(nullptr, &distance, a, nullptr), ZRV_CHECK_UNKNOWN);
  move_in_first_alternative(b, 0.0, 1.0);
  EXPECT_EQ(root()->check_candidate(nullptr, &distance, a, b), ZRV_CHECK_POSSIBLE);
  expect_left_alone();
}

TEST_F(CandidateTrialTest, JiggleStepIsTheSeedAndAnswersTheNextOne) {
  for (int i = 0; i < 4; ++i) point(root())->move_to_list(&root()->resolved_list, nullptr);
  int count = -1;
  EXPECT_EQ(root()->set_jiggle_step(7, &count), 11);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(root()->jiggle_step, 7);
  EXPECT_EQ(root()->set_jiggle_step(3, nullptr), 7);
}

}  // namespace
