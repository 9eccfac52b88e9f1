// Curve-length dimensions: the solve object's life with the dimension and its resolvability from
// the states of the two help parameters.

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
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

// A resolved solve object whose two help points are placed has nothing to compute; it marks itself
// modified only when its pass asks (a full evaluation's passes do not).
TEST_F(CurveLengthNodeTest, EvaluationMarksTheObjectOnlyWhenAsked) {
  curve = circle(0, 0, 2);
  auto* const holder = new ZRV2_help_point_dimension(static_cast<int>(CURVE_LENGTH));
  holder->value = 3.0;
  ZRV2_geometry* const g = curve->geometry_object();
  for (double t : {0.25, 1.75}) {
    std::unique_ptr<ZRV2_help_point> h = ZRV2_help_point::construct_on_geometry(g, 0, context());
    h->set_parameter(t);
    if (t == 0.25) holder->set_help_point_a(h.release(), g);
    else holder->set_help_point_b(h.release(), g);
  }
  auto* const d = new ZRV2_curve_length_d_node(holder, curve, &dims, nullptr);
  d->reset_for_evaluation(0);
  ZRV2_curve_length_solve_object* const object = d->solve_object;
  ASSERT_NE(object, nullptr);
  for (int end : {0, 1}) {
    ZRV2_help_point* const h = d->dimension_data()->help_point_by_end(end);
    ASSERT_NE(h, nullptr);
    h->set_lasting_mark(1);  // placed
  }
  object->status = RESOLVED;
  object->solve_mark = 0;
  for (int asked : {0, 1}) {
    object->flags &= ~ZRV2_g_node::kModifiedFlag;
    ZRV2_g_node::evaluate_record record;
    record.argument = asked;
    ASSERT_EQ(object->evaluate_constraints(record), 1) << asked;
    EXPECT_EQ((object->flags & ZRV2_g_node::kModifiedFlag) != 0, asked != 0) << asked;
  }
}

}  // namespace
}  // namespace terms_test
