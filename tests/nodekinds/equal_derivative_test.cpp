// Equal-derivative constraints: the expansion into a group with two members, the alignment from the
// current geometry, and the over-definition rule of duplicated pairs.

#include <gtest/gtest.h>

#include <cmath>

#include "eqparam_fixture.h"
#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"

namespace {

using eqparam_test::EqparamTest;

class EqualDerivativeTest : public EqparamTest {
 protected:
  ZRV2_equal_derivative_d_node* equal(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    auto* d = new ZRV2_equal_derivative_d_node(a, b, &dimension_system.d_list, kind, nullptr);
    d->prepare_for_resolution();
    return d;
  }
  bool aligned(ZRV2_d_node* d) { return d->dimension_data()->test_flag(kEqualDerivativeAligned); }
  // The members of the constraint's group, head first.
  std::vector<ZRV2_equal_der_d_node*> members_of(ZRV2_equal_derivative_d_node* d) {
    ZRV2_stack<ZRV2_d_node> members;
    zrv2_collect_group_members(d->equality_group, members);
    std::vector<ZRV2_equal_der_d_node*> out;
    for (std::size_t i = members.count(); i-- > 0;) out.push_back(dynamic_cast<ZRV2_equal_der_d_node*>(members.at(i)));
    return out;
  }
};

TEST_F(EqualDerivativeTest, ExpansionMakesAGroupWithOneMemberOnEachCurve) {
  ZRV2_g_node* a = curve();
  ZRV2_g_node* b = curve(2.0);
  ZRV2_equal_derivative_d_node* d = equal(a, b, EQUAL_DIRECTION);
  EXPECT_TRUE(zrv2_expand_equal_derivatives(&dimension_system, &dimension_system.d_list));
  ASSERT_NE(d->equality_group, nullptr);
  EXPECT_NE(d->equality_group->as_equal_dir(), nullptr);
  EXPECT_EQ(d->get_equal_group_owner(), d->equality_group);
  EXPECT_EQ(d->status, REDUNDANT);
  EXPECT_FALSE(d->first_link()->is_active());
  std::vector<ZRV2_equal_der_d_node*> members = members_of(d);
  ASSERT_EQ(members.size(), 2u);
  // The member made second (end B) sits first.
  EXPECT_EQ(members[0]->first_end, b);
  EXPECT_EQ(members[0]->second_end, a);
  EXPECT_EQ(members[1]->first_end, a);
  for (ZRV2_equal_der_d_node* m : members) {
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, DERIV1_DIR);
    EXPECT_EQ(m->equal_derivative_partner(), d);
    EXPECT_EQ(m->origin(), d);
    EXPECT_TRUE(aligned(m));
  }
  // An expanded constraint is not expanded again; re-attaching forgets the group.
  EXPECT_FALSE(zrv2_expand_equal_derivatives(&dimension_system, &dimension_system.d_list));
  d->reattach_ends();
  EXPECT_EQ(d->equality_group, nullptr);
}

TEST_F(EqualDerivativeTest, MemberKindAndGroupFollowTheConstraintKind) {
  struct Case {
    int kind, member_kind;
  };
  const Case cases[] = {{EQUAL_DIRECTION, DERIV1_DIR},
                        {EQUAL_CURVATURE, CURVATURE},
                        {EQUAL_FIRST_DERIVATIVE, DERIVATIVE1},
                        {EQUAL_SECOND_DERIVATIVE, DERIVATIVE2}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    ZRV2_equal_derivative_d_node* d = equal(curve(), curve(), k.kind);
    zrv2_expand_equal_derivatives(&dimension_system, &dimension_system.d_list);
    std::vector<ZRV2_equal_der_d_node*> members = members_of(d);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0]->kind, k.member_kind);
    ZRV2_g_node* group = d->equality_group;
    const bool vector_group = group->as_equal_der() != nullptr;
    EXPECT_EQ(vector_group, k.kind == EQUAL_FIRST_DERIVATIVE || k.kind == EQUAL_SECOND_DERIVATIVE);
  }
  EXPECT_EQ(
      zrv2_make_equal_derivative_member(curve(), EQUAL_PARAMETER, nullptr, nullptr, nullptr, &list, &dims, nullptr),
      nullptr);
}

TEST_F(EqualDerivativeTest, CurrentAlignmentFollowsTheSignOfTheDotProduct) {
  struct Case {
    int kind;
    double radius_b, phase_b;
    int expected;
    bool clockwise_b = false;
  };
  const double quarter = std::acos(0.0);
  const Case cases[] = {
      {EQUAL_DIRECTION, 2.0, 0.0, ZRV_ED_ALIGNMENT_EQUAL},
      {EQUAL_DIRECTION, -1.0, 0.0, ZRV_ED_ALIGNMENT_OPPOSITE},
      {EQUAL_DIRECTION, 1.0, quarter, ZRV_ED_ALIGNMENT_EQUAL},  // perpendicular: a dot product of 0
      {EQUAL_FIRST_DERIVATIVE, -3.0, 0.0, ZRV_ED_ALIGNMENT_OPPOSITE},
      {EQUAL_SECOND_DERIVATIVE, 0.5, 0.0, ZRV_ED_ALIGNMENT_EQUAL},
      {EQUAL_CURVATURE, 2.0, 0.0, ZRV_ED_ALIGNMENT_OPPOSITE, true},  // turning the other way
      {EQUAL_CURVATURE, -2.0, 0.0, ZRV_ED_ALIGNMENT_EQUAL},          // the same way round
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.kind << " " << k.radius_b << " " << k.phase_b);
    ZRV2_equal_derivative_d_node* d = equal(curve(), curve(k.radius_b, k.phase_b, k.clockwise_b), k.kind);
    EXPECT_EQ(zrv2_decide_equal_derivative_alignment(d), k.expected);
  }
}

TEST_F(EqualDerivativeTest, ExpansionOfAKitMadeConstraintTakesTheCurrentAlignment) {
  struct Case {
    double radius_b;
    bool aligned;
  };
  const Case cases[] = {{1.0, true}, {-1.0, false}};
  for (const Case& k : cases) {
    ZRV2_equal_derivative_d_node* d = equal(curve(), curve(k.radius_b), EQUAL_DIRECTION);
    zrv2_expand_equal_derivatives(&dimension_system, &dimension_system.d_list);
    EXPECT_EQ(aligned(d), k.aligned) << k.radius_b;
  }
}

TEST_F(EqualDerivativeTest, OppositeMemberAndResidualAtTwoParameters) {
  ZRV2_g_node* a = curve();
  ZRV2_equal_derivative_d_node* d = equal(a, curve(), EQUAL_FIRST_DERIVATIVE);
  zrv2_expand_equal_derivatives(&dimension_system, &dimension_system.d_list);
  std::vector<ZRV2_equal_der_d_node*> members = members_of(d);
  ASSERT_EQ(members.size(), 2u);
  ZRV2_equal_der_d_node* on_a = members[1];
  EXPECT_FALSE(on_a->is_opposite());
  on_a->dimension_data()->clear_flag(kEqualDerivativeAligned);
  EXPECT_TRUE(on_a->is_opposite());
  const double full_turn = 4.0 * std::acos(0.0);
  // One point of the circle at t and t + 2 pi: the same point and the same derivatives.
  EXPECT_TRUE(on_a->equal_derivative_residual(0.3, 0.3 + full_turn, 1e-6, 1e-6));
  EXPECT_FALSE(on_a->equal_derivative_residual(0.3, 0.4, 1e-6, 1e-6));
  EXPECT_EQ(on_a->target_value(nullptr, nullptr), 0);
}

TEST_F(EqualDerivativeTest, OverDefinitionRuleIsGatedByItsCount) {
  ZRV2_model_statistics counts;
  EXPECT_EQ(zrv2_prune_equal_derivatives(&list, &dimension_system.internal_d_list, &counts), 0);
}

// An opposite pair: whichever member the group measures on is marked aligned and its partner not,
// also when the measuring member is the last of the list (its partner is then the head).
TEST_F(EqualDerivativeTest, MeasuringAnOppositePairMarksOnlyTheMeasuringMemberAligned) {
  ZRV2_equal_derivative_d_node* d = equal(curve(), curve(-1.0), EQUAL_DIRECTION);
  zrv2_expand_equal_derivatives(&dimension_system, &dimension_system.d_list);
  ASSERT_FALSE(aligned(d));
  std::vector<ZRV2_equal_der_d_node*> members = members_of(d);
  ASSERT_EQ(members.size(), 2u);
  auto* const group = static_cast<ZRV2_equal_size*>(d->equality_group);
  struct Case {
    int status;
    std::size_t measuring;  // index of the measuring member, head first
  };
  const Case cases[] = {{UNRESOLVED, 0}, {RESOLVED, 1}, {UNRESOLVED, 0}, {UNDER_DEF, 1}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.status);
    group->set_status(k.status, 0);
    double value = 0.0;
    EXPECT_TRUE(group->measure_common_value(&value));
    EXPECT_TRUE(aligned(members[k.measuring]));
    EXPECT_FALSE(aligned(members[1 - k.measuring]));
    EXPECT_NE(members[0]->is_opposite(), members[1]->is_opposite());
  }
}

}  // namespace

namespace {

// Two equal-derivative constraints between the same two curves at the same help points. An
// EQUAL_DIRECTION beside an EQUAL_FIRST_DERIVATIVE: the direction pair is pruned (the first
// derivatives imply it) and the other pair stays. Two EQUAL_CURVATURE, one of them opposite: they
// contradict each other, so the members that measure on the curve become NOT_RESOLVABLE and
// nothing is pruned. The members' help-parameter nodes are made here as the evaluation's
// preparation makes them, with given values.
TEST_F(EqualDerivativeTest, DuplicatedPairsArePrunedOrReportedAsContradicting) {
  struct Case {
    const char* what;
    int first_kind, second_kind;
    bool second_opposite;
    int answer;
    int first_status, second_status;  // of the members measuring on the first curve; 0: not pruned
  };
  const Case cases[] = {
      {"direction beside first derivative", EQUAL_DIRECTION, EQUAL_FIRST_DERIVATIVE, false, 1, PRUNED, 0},
      {"opposite curvatures", EQUAL_CURVATURE, EQUAL_CURVATURE, true, 0, NOT_RESOLVABLE, NOT_RESOLVABLE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* a = curve();
    ZRV2_g_node* b = curve(2.0);
    a->identity_class = 1;
    b->identity_class = 2;
    ZRV2_equal_derivative_d_node* first = equal(a, b, c.first_kind);
    ZRV2_equal_derivative_d_node* second = equal(a, b, c.second_kind);
    ASSERT_TRUE(zrv2_expand_equal_derivatives(&dimension_system, &dimension_system.d_list));
    if (c.second_opposite) second->dimension_data()->assign_flag(kEqualDerivativeAligned, !aligned(first));
    std::vector<ZRV2_equal_der_d_node*> first_members = members_of(first);
    std::vector<ZRV2_equal_der_d_node*> second_members = members_of(second);
    ASSERT_EQ(first_members.size(), 2u);
    ASSERT_EQ(second_members.size(), 2u);
    for (auto* members : {&first_members, &second_members})
      for (ZRV2_equal_der_d_node* m : *members) {
        m->d_flags |= ZRV2_p_node::kConstraintHasHelpParameter;
        ZRV2_p_node* p = nullptr;
        ASSERT_EQ(zrv2_find_help_point(m->first_end, m, &p), 1);
        p->fixity = 0;  // a help parameter whose value is given (not solved for)
      }
    ZRV2_model_statistics counts;
    counts.equal_derivatives = 2;
    EXPECT_EQ(zrv2_prune_equal_derivatives(&list, &dimension_system.internal_d_list, &counts), c.answer);
    const auto on_a = [&](const std::vector<ZRV2_equal_der_d_node*>& members) {
      return members[0]->first_end == a ? members[0] : members[1];
    };
    const auto expect_status = [](ZRV2_equal_der_d_node* m, int status) {
      if (status == 0) {
        EXPECT_NE(m->status, PRUNED);
      } else {
        EXPECT_EQ(m->status, status);
      }
    };
    expect_status(on_a(first_members), c.first_status);
    expect_status(on_a(second_members), c.second_status);
    for (ZRV2_equal_der_d_node* m : second_members) EXPECT_NE(m->status, PRUNED);
    for (ZRV2_g_node* g : {a, b}) g->erase();
  }
}

}  // namespace

namespace {

// A TANGENT between the curve K and the line L beside an EQUAL_DIRECTION between them at the same
// help point on K: the tangency is implied, so it is pruned and an internal point coincident with
// both takes its place (with an EQUAL_PARAMETER tie to the help parameter on K). A tangency at
// another help point stays.
TEST_F(EqualDerivativeTest, TangencyImpliedByAnEqualDirectionGivesWayToATangentPoint) {
  for (double at_parameter : {0.0, 0.5}) {
    SCOPED_TRACE(at_parameter);
    const bool implied = at_parameter == 0.0;
    ZRV2_g_node* k = curve();
    ZRV2_g_node* l = add(app.add_line(1.0, 0.0, 0.0, 1.0), kGKindLine);
    k->identity_class = 1;
    l->identity_class = 2;
    ZRV2_p_node* on_k = nullptr;
    ZRV2_d_node* tangency = at(TANGENT, k, l, at_parameter, &on_k);
    on_k->fixity = 0;
    ZRV2_equal_derivative_d_node* direction = equal(k, l, EQUAL_DIRECTION);
    ASSERT_TRUE(zrv2_expand_equal_derivatives(&dimension_system, &dimension_system.d_list));
    for (ZRV2_equal_der_d_node* m : members_of(direction)) {
      if (m->first_end != k) continue;
      m->d_flags |= ZRV2_p_node::kConstraintHasHelpParameter;
      ZRV2_p_node* p = nullptr;
      ASSERT_EQ(zrv2_find_help_point(k, m, &p), 1);
      p->fixity = 0;
    }
    const auto points_on_both = [&]() {
      int found = 0;
      dimension_system.internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
        ZRV2_d_node* d = v->to_d_node();
        if (d == nullptr || d->kind != COINCIDENT || d->second_end == nullptr) return;
        if (d->first_end == k && d->second_end->kind() == kGKindPoint) ++found;
      });
      return found;
    };
    const int before = points_on_both();
    ZRV2_model_statistics counts;
    counts.equal_derivatives = 1;
    EXPECT_EQ(zrv2_prune_equal_derivatives(&list, &dimension_system.internal_d_list, &counts), implied ? 1 : 0);
    EXPECT_EQ(tangency->status == PRUNED, implied);
    EXPECT_EQ(points_on_both() - before, implied ? 1 : 0);
    for (ZRV2_g_node* g : {k, l}) g->erase();
  }
}

}  // namespace
