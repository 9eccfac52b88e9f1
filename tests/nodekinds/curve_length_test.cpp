// Curve-length dimensions: the solve object's life with the dimension and its resolvability from
// the states of the two help parameters.

#include "nodes/constraints/curve_length_d_node.h"
#include "nodes/p_node.h"
#include "terms_fixture.h"

namespace terms_test {
namespace {

class CurveLengthNodeTest : public TermsFixture {
 protected:
  ZRV2_curve_length_d_node* dimension() {
    curve = circle(0, 0, 2);
    auto* d = new ZRV2_curve_length_d_node(nullptr, curve, &dims, nullptr);
    d->reset_for_evaluation(0);
    return d;
  }
  ZRV2_g_node* curve = nullptr;
};

TEST_F(CurveLengthNodeTest, SolveObjectLivesWithTheDimension) {
  ZRV2_curve_length_d_node* d = dimension();
  ZRV2_curve_length_solve_object* object = d->solve_object;
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(d->get_curve_length_node(), object);
  EXPECT_EQ(object->kind(), kGKindNotGeometry);
  EXPECT_EQ(object->owner_list, &dimension_system.unknown_list);
  // Without help parameters the object is placed at once.
  EXPECT_EQ(object->find_resolution_method(), 4);
  EXPECT_EQ(object->mark_resolved(), 3);
  EXPECT_EQ(d->compute_orientation_sense(), 0);
  d->reset_for_evaluation(0);
  EXPECT_EQ(d->solve_object, object);  // made once
  zrv2_drop_curve_length_solve_object(d);
  EXPECT_EQ(d->solve_object, nullptr);
  d->reset_for_evaluation(0);
  EXPECT_NE(d->solve_object, nullptr);  // made again at the next reset
}

TEST_F(CurveLengthNodeTest, PrunedDimensionLeavesNothingToDo) {
  ZRV2_curve_length_d_node* d = dimension();
  ZRV2_curve_length_solve_object* object = d->solve_object;
  d->mark_pruned();
  EXPECT_EQ(object->status, RESOLVED);
  EXPECT_EQ(object->solve_mark, -1);
  EXPECT_EQ(object->owner_list, &dimension_system.resolved_list);
  ZRV2_g_node::evaluate_record record;
  EXPECT_EQ(object->evaluate_constraints(record), 1);
}

TEST_F(CurveLengthNodeTest, ResolvabilityFollowsTheHelpParameters) {
  ZRV2_curve_length_d_node* d = dimension();
  ZRV2_p_node* h1 = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
  ZRV2_p_node* h2 = zrv2_find_or_make_p_node(&dimension_system, d->second_link());
  ASSERT_NE(h1, nullptr);
  ASSERT_NE(h2, nullptr);
  ASSERT_EQ(d->first_help(), h1);
  ASSERT_EQ(d->second_help(), h2);
  struct Case {
    int fixity_1, fixity_2;
    int method;
    int level;
  };
  const Case cases[] = {
      {0, 0, 0, -1},  // both driven: nothing to place, the length stays a condition on the curve
      {0, 2, 4, 3},   // one free: it is computed from the other
      {2, 0, 4, 3},
      {2, 2, 0, -1},  // both free and in no group: not resolvable here
  };
  for (const Case& c : cases) {
    h1->fixity = c.fixity_1;
    h2->fixity = c.fixity_2;
    EXPECT_EQ(d->solve_object->find_resolution_method(), c.method) << c.fixity_1 << c.fixity_2;
    EXPECT_EQ(d->solve_object->mark_resolved(), c.level) << c.fixity_1 << c.fixity_2;
  }
  // Equation count: both free gives -1 (a second help point exists).
  EXPECT_EQ(d->compute_orientation_sense(), -1);
}

}  // namespace
}  // namespace terms_test
