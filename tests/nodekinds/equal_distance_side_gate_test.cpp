// The help-point side gate of an EQUAL_DISTANCE: both of its pairs must lie on the sides their
// half-space codes ask for, the second pair through the group member that holds it.

#include "equality_fixture.h"
#include "geometry/analysis/alignment_codes.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "sets/help_point_side_gate.h"
#include "zrv/zrv_enums.h"

namespace equality_test {
namespace {

class EqualDistanceSideGateTest : public EqualityTest {
 protected:
  // A-B between two points, C-D between a point and a line, expanded into its group.
  ZRV2_equal_distance_d_node* expanded() {
    auto* e = new ZRV2_equal_distance_d_node(point(0, 0), point(3, 0), point(0, 3), line(0, 0, 1, 0),
                                             &dimension_system.d_list, nullptr, 0);
    e->reset_for_evaluation(0);
    e->expand_into_group(&dimension_system.unknown_list, &dimension_system.internal_d_list, &counter, 0);
    return e;
  }
  // The code of the line end of the point-line member that agrees with the member's configuration.
  static int agreeing_line_code(ZRV2_d_node* member) {
    member->dimension_data()->set_alignment_attribute(1, 1, 0);
    int s1 = 0, s2 = 0;
    EXPECT_EQ(zrv2_end_half_spaces(member->dimension_data()->alignment_attribute(2), member->alignment, kGKindPoint,
                                   kGKindLine, &s1, &s2),
              1);
    return s2;
  }
  int counter = 1;
};

TEST_F(EqualDistanceSideGateTest, TheSecondPairOnTheWrongSideFailsTheGate) {
  ZRV2_equal_distance_d_node* e = expanded();
  ASSERT_NE(e->second_member, nullptr);
  ZRV2_d_node* const pair = e->second_member;
  const int good = agreeing_line_code(pair);
  ASSERT_NE(good, 0);

  // The first pair asks no side; the second asks for the side it is on, then for the other one.
  pair->set_half_spaces(0, good);
  EXPECT_EQ(zrv2_help_point_side_gate(e, 0, 0, 0), 1);
  pair->set_half_spaces(0, 3 - good);
  EXPECT_EQ(zrv2_help_point_side_gate(e, 0, 0, 0), 0);
  // The member itself is a plain DISTANCE and answers for its own pair.
  EXPECT_EQ(zrv2_help_point_side_gate(pair, 0, 0, 0), 0);
}

TEST_F(EqualDistanceSideGateTest, AConstraintNotYetExpandedIsTestedOnItsOwnPair) {
  auto* e = new ZRV2_equal_distance_d_node(point(0, 3), line(0, 0, 1, 0), point(5, 5), point(6, 5),
                                           &dimension_system.d_list, nullptr, 0);
  e->reset_for_evaluation(0);
  e->dimension_data()->set_alignment_attribute(1, 1, 0);
  int s1 = 0, s2 = 0;
  ASSERT_EQ(zrv2_end_half_spaces(e->dimension_data()->alignment_attribute(2), e->alignment, kGKindPoint, kGKindLine,
                                 &s1, &s2),
            1);
  e->third_half_space = 1;  // no member yet: nothing to test the second pair's codes against
  e->set_half_spaces(0, s2);
  EXPECT_EQ(zrv2_help_point_side_gate(e, 0, 0, 0), 1);
  e->set_half_spaces(0, 3 - s2);
  EXPECT_EQ(zrv2_help_point_side_gate(e, 0, 0, 0), 0);
}

// The satisfaction test of an expanded EQUAL_DISTANCE reads both pairs against the sides their codes
// ask for; a negative common value of the group turns every code to the other side. Its members
// answer through the constraint they came from.
TEST_F(EqualDistanceSideGateTest, HalfSpacesOfBothPairsFollowTheGroupsSign) {
  // B lies on side 1 of A, D on side 2 of C.
  auto* e = new ZRV2_equal_distance_d_node(line(0, 0, 1, 0), point(0, 3), line(0, 10, 1, 0), point(0, 7),
                                           &dimension_system.d_list, nullptr, 0);
  e->set_half_spaces(2, 2);
  e->third_half_space = 1;
  EXPECT_TRUE(e->half_spaces_hold());  // not expanded: no group to test against
  e->reset_for_evaluation(0);
  e->expand_into_group(&dimension_system.unknown_list, &dimension_system.internal_d_list, &counter, 0);
  ASSERT_NE(e->equality_group, nullptr);
  ASSERT_NE(e->first_member, nullptr);

  struct Case {
    int a, c;       // codes of A and C (B and D carry none)
    double common;  // the group's common value
    bool holds;
  };
  const Case cases[] = {
      {1, 2, 5.0, true},    // both pairs on their sides
      {2, 2, 5.0, false},   // the first pair on the wrong side
      {1, 1, 5.0, false},   // the second pair on the wrong side
      {2, 1, -5.0, true},   // a negative value swaps every code
      {1, 2, -5.0, false},
      {1, 2, 0.0, false},   // a value below the linear resolution counts as negative
  };
  for (const Case& c : cases) {
    e->set_half_spaces(c.a, 0);
    e->third_half_space = c.c;
    e->fourth_half_space = 0;
    e->equality_group->common_value = c.common;
    EXPECT_EQ(e->half_spaces_hold(), c.holds) << c.a << " " << c.c << " " << c.common;
    EXPECT_EQ(e->first_member->half_spaces_hold(), c.holds) << "member, " << c.a << " " << c.c << " " << c.common;
  }
}

}  // namespace
}  // namespace equality_test
