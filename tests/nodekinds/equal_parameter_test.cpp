// Equal-parameter constraints: adding them, merging them into groups, and the collector that lets
// the groups on a node absorb their members.

#include <gtest/gtest.h>

#include "eqparam_fixture.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/parameter_value_collector.h"
#include "numeric/subdiagram.h"
#include "resolve/curve_sampling.h"
#include "resolve/level_fixture.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

using eqparam_test::EqparamTest;

class EqualParameterTest : public EqparamTest {
 protected:
  // Three points on one curve at parameters 0.1, 0.2 and 0.3, with their help parameters.
  void three_points() {
    k = curve();
    for (int i = 0; i < 3; ++i) {
      p[i] = point();
      c[i] = at(COINCIDENT, k, p[i], 0.1 * (i + 1), &h[i]);
    }
  }
  ZRV2_equal_parameter_d_node* equal(ZRV2_p_node* a, ZRV2_p_node* b) {
    auto* e = new ZRV2_equal_parameter_d_node(a, b, &dims, nullptr);
    e->reset_for_evaluation(0);
    return e;
  }
  int merge(ZRV2_equal_parameter_d_node* e) { return e->merge_into_group(&list, &dims); }
  ZRV2_equal_para* group_of(ZRV2_p_node* q) { return q->equal_parameter_group(1); }

  ZRV2_g_node* k = nullptr;
  ZRV2_g_node* p[3] = {};
  ZRV2_d_node* c[3] = {};
  ZRV2_p_node* h[3] = {};
};

TEST_F(EqualParameterTest, AdditionRefusesMissingOrForeignHelpParameters) {
  three_points();
  ZRV2_g_node* other = curve();
  ZRV2_p_node* foreign = nullptr;
  at(COINCIDENT, other, p[0], 0.5, &foreign);
  EXPECT_EQ(dimension_system.add_equal_parameter(nullptr, nullptr, h[0]), nullptr);
  EXPECT_EQ(dimension_system.add_equal_parameter(nullptr, h[0], nullptr), nullptr);
  EXPECT_EQ(dimension_system.add_equal_parameter(nullptr, h[0], foreign), nullptr);
  EXPECT_EQ(h[0]->equal_parameter_constraint_count(), 0);
  EXPECT_EQ(dimension_system.d_list.head, nullptr);
}

TEST_F(EqualParameterTest, AdditionRegistersTheConstraintAtTheFrontOfBothArrays) {
  three_points();
  ZRV2_d_node* first = dimension_system.add_equal_parameter(nullptr, h[0], h[1]);
  ZRV2_d_node* second = dimension_system.add_equal_parameter(nullptr, h[0], h[2]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->kind, EQUAL_PARAMETER);
  EXPECT_EQ(first->first_end, k);
  EXPECT_EQ(first->second_end, p[0]);
  EXPECT_EQ(first->get_equal_first_node(), k);
  EXPECT_EQ(first->get_equal_second_node(), p[1]);
  EXPECT_EQ(first->get_equal_parameter_node_1(), h[0]);
  EXPECT_EQ(first->get_equal_parameter_node_2(), h[1]);
  ASSERT_EQ(h[0]->equal_parameter_constraint_count(), 2);
  EXPECT_EQ(h[0]->equal_parameter_constraints[0], second);
  EXPECT_EQ(h[0]->equal_parameter_constraints[1], first);
  // Erasing takes it out of both arrays.
  first->erase();
  EXPECT_EQ(h[0]->equal_parameter_constraint_count(), 1);
  EXPECT_EQ(h[1]->equal_parameter_constraint_count(), 0);
  second->erase();
  EXPECT_EQ(h[2]->equal_parameter_constraint_count(), 0);
}

TEST_F(EqualParameterTest, SharedHelpParameterMakesOneGroupOfThree) {
  three_points();
  std::int32_t& counter = dimension_system.help_parameter_counter();
  counter = 5;
  auto* e1 = equal(h[0], h[1]);
  auto* e2 = equal(h[1], h[2]);
  EXPECT_EQ(merge(e1), 1);
  // A new group takes the value read before the first increment; the counter ends two higher.
  ZRV2_equal_para* group = group_of(h[0]);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->group_number, 5);
  EXPECT_EQ(counter, 7);
  EXPECT_EQ(e1->status, REDUNDANT);
  EXPECT_FALSE(e1->first_link()->is_active());
  EXPECT_FALSE(e1->second_link()->is_active());
  EXPECT_EQ(e1->get_equal_group_owner(), group);
  merge(e2);
  EXPECT_EQ(group_of(h[2]), group);
  EXPECT_EQ(group->member_count(), 3);
  EXPECT_EQ(counter, 7);  // no new group
  for (ZRV2_d_node* owner : c) EXPECT_TRUE(owner->test_flag(ZRV2_d_node::kParameterValueMember));
}

// The numerical rows of a group read the curve of the first member whose help-point end belongs to
// the subdiagram being solved; a group none of whose curves is in it names none.
TEST_F(EqualParameterTest, MemberEndInSubdiagramIsTheFirstCurveWithARecord) {
  three_points();
  ZRV2_g_node* const other = curve();
  ZRV2_g_node* const q = point();
  ZRV2_p_node* on_other = nullptr;
  at(COINCIDENT, other, q, 0.4, &on_other);
  ASSERT_EQ(merge(equal(h[0], on_other)), 1);
  ZRV2_equal_para* const group = group_of(h[0]);
  ASSERT_NE(group, nullptr);
  ZRV2_subdiagram sub;
  EXPECT_EQ(group->member_end_in_subdiagram(nullptr), nullptr);
  EXPECT_EQ(group->member_end_in_subdiagram(&sub), nullptr);
  sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(p[0], 1, 0));
  EXPECT_EQ(group->member_end_in_subdiagram(&sub), nullptr);  // a point end carries no help point
  sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(other, 1, 0));
  EXPECT_EQ(group->member_end_in_subdiagram(&sub), other);
  sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(k, 1, 0));
  ZRV2_g_node* const named = group->member_end_in_subdiagram(&sub);
  EXPECT_TRUE(named == k || named == other);
}

TEST_F(EqualParameterTest, ConstraintWithinOneGroupAddsNoMember) {
  three_points();
  merge(equal(h[0], h[1]));
  ZRV2_equal_para* group = group_of(h[0]);
  ASSERT_NE(group, nullptr);
  auto* again = equal(h[1], h[0]);
  EXPECT_EQ(merge(again), 1);
  EXPECT_EQ(again->status, REDUNDANT);
  EXPECT_EQ(group->member_count(), 2);
}

TEST_F(EqualParameterTest, JoiningTwoGroupsKeepsTheFirstHelpParametersGroup) {
  three_points();
  ZRV2_g_node* q = point();
  ZRV2_p_node* h4 = nullptr;
  at(COINCIDENT, k, q, 0.4, &h4);
  auto* e1 = equal(h[0], h[1]);
  auto* e2 = equal(h[2], h4);
  merge(e1);
  merge(e2);
  ZRV2_equal_para* first = group_of(h[0]);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(group_of(h4), first);
  merge(equal(h4, h[0]));  // the first help parameter's group is h4's
  ZRV2_equal_para* kept = group_of(h4);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(group_of(h[0]), kept);
  EXPECT_EQ(group_of(h[2]), kept);
  EXPECT_EQ(kept->member_count(), 4);
  // The constraints that pointed to the emptied group now point to the kept one.
  EXPECT_EQ(e1->get_equal_group_owner(), kept);
  EXPECT_EQ(e2->get_equal_group_owner(), kept);
}

TEST_F(EqualParameterTest, SolvingClassFollowsTheHelpParameters) {
  three_points();
  auto* e = equal(h[0], h[1]);
  EXPECT_EQ(e->solving_class(), 3);  // driven help parameters on free geometry
  h[0]->fixity = 0;
  h[1]->fixity = 0;
  EXPECT_EQ(e->solving_class(), 1);  // both given
  h[1]->fixity = 2;
  for (ZRV2_g_node* g : {k, p[0], p[1]}) g->fixity = kFixityFixed;
  EXPECT_EQ(e->solving_class(), 1);  // the four g_nodes fixed
}

TEST_F(EqualParameterTest, MemberReleaseRefreshesTheOwnersGroupFlag) {
  three_points();
  merge(equal(h[0], h[1]));
  ZRV2_equal_para* group = group_of(h[0]);
  ASSERT_NE(group, nullptr);
  ASSERT_TRUE(c[0]->test_flag(ZRV2_d_node::kParameterValueMember));
  // Releasing one of two members releases the other as well (no single open member is kept).
  auto* member = static_cast<ZRV2_d_node*>(zrv2_equal_para_member(group, 0));
  member->release_with_status(PRUNED);
  EXPECT_FALSE(c[0]->test_flag(ZRV2_d_node::kParameterValueMember));
  EXPECT_FALSE(c[1]->test_flag(ZRV2_d_node::kParameterValueMember));
}

TEST_F(EqualParameterTest, ReleasedOwnerHandsItsHelpParameterToAParallelDependence) {
  three_points();
  ZRV2_equal_parameter_d_node* e = equal(h[0], h[1]);
  merge(e);
  ASSERT_TRUE(c[0]->test_flag(ZRV2_d_node::kParameterValueMember));
  auto* dependence = new ZRV2_d_node(nullptr, k, p[0], &dims, DEPENDENCE, nullptr, 0);
  c[0]->release_with_status(PRUNED);
  // The group's members stay; the help parameter now hangs on the dependence.
  ZRV2_equal_para* group = group_of(h[1]);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->member_count(), 2);
  EXPECT_EQ(h[0]->end_link, dependence->end_link);
  EXPECT_EQ(h[1]->end_link, c[1]->end_link);
  EXPECT_TRUE(dependence->test_flag(ZRV2_p_node::kConstraintHasHelpParameter));
  // The equality goes before the dependence takes its help parameter with it.
  e->erase();
  dependence->erase();
}

TEST_F(EqualParameterTest, CollectorIgnoresCirclesWithoutThreeLinksOrWithTwoMembers) {
  ZRV2_g_node* circle_node = circle();
  for (int links : {2, 4}) {
    SCOPED_TRACE(links);
    ZRV2_g_node* c2 = circle();
    for (int i = 0; i < links; ++i) join(c2, point(), COINCIDENT);
    zrv2_parameter_value_collector collector(c2);
    EXPECT_FALSE(collector.collect(1));
    collector.flush();
  }
  zrv2_parameter_value_collector on_point(point());
  EXPECT_FALSE(on_point.collect(1));
  on_point.flush();
  (void)circle_node;
}

// Before an equal parameter compares its two help parameters, each is measured from its own
// constraint when its curve is not nearly straight there; when that measurement gives nothing the
// tie holds at once. On a nearly straight curve the parameters are compared as they stand. Here the
// two points sit at one place while their help parameters still sit apart (0.5 and 0.9), and the
// kit curve of the fixture cannot be measured: on the unit circle the tie holds at once, on a
// circle of radius 1000 the stale parameters are compared and it fails. (The curvature test reads
// the solve state's size tolerance; read from its linear tolerance, 0 in every solve, every
// curvature counted as small and the unit circle failed too.)
TEST_F(EqualParameterTest, SatisfactionMeasuresTheParametersOnlyWhereTheCurveBends) {
  // a = size tolerance / (5 x relative tolerance) = 1e-3: curvatures below 2 x lin / a^2 = 0.02 are
  // small.
  state().size_tolerance = 5e-3 * ctx()->relative_tolerance;
  state().linear_tolerance = 0.0;
  ASSERT_FALSE(zrv2_curvature_is_small(1.0, ctx(), &state()));
  ASSERT_TRUE(zrv2_curvature_is_small(1e-3, ctx(), &state()));
  struct Case {
    double radius;
    int holds;
  };
  for (const Case& c : {Case{1.0, 1}, Case{1000.0, 0}}) {
    ZRV2_g_node* const curve_node = curve(c.radius);
    const double x = c.radius * std::cos(0.5), y = c.radius * std::sin(0.5);
    ZRV2_p_node* h0 = nullptr;
    ZRV2_p_node* h1 = nullptr;
    at(COINCIDENT, curve_node, point(x, y), 0.5, &h0);
    at(COINCIDENT, curve_node, point(x, y), 0.9, &h1);
    ZRV2_d_node* const tie = dimension_system.add_equal_parameter(nullptr, h0, h1);
    ASSERT_NE(tie, nullptr);
    ASSERT_EQ(tie->first_end, curve_node);
    EXPECT_EQ(tie->check_satisfied_in_mode(0, 0, 0), c.holds) << c.radius;
  }
}

// A group of points on one curve whose points are tied by coincidences is absorbed: its members are
// pruned and the coincidences take over; a point the coincidences do not reach keeps the group as
// it was; releasing the group puts everything back, and a coincidence that was open stays open.
TEST_F(EqualParameterTest, AbsorptionTradesTheMembersForTheCoincidencesOfTheirPoints) {
  three_points();
  merge(equal(h[0], h[1]));
  merge(equal(h[1], h[2]));
  ZRV2_equal_para* const group = group_of(h[0]);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->member_count(), 3);
  ASSERT_EQ(group->open_count(), 3);
  // The coincidences had been released by a rule; absorption enables them again.
  ZRV2_d_node* const c01 = join(p[0], p[1], COINCIDENT);
  c01->release_with_status(PRUNED);
  const int status_before = group->status;

  // p[2] is not reached: nothing changes.
  EXPECT_FALSE(group->absorb_coincident_members(k, 1));
  EXPECT_EQ(group->absorbed, 0);
  EXPECT_EQ(group->open_count(), 3);
  EXPECT_EQ(group->status, status_before);
  EXPECT_EQ(group->reactivated_coincidences.count(), 0u);
  EXPECT_EQ(c01->status, PRUNED);
  // A curve that is not every member's first end refuses at once.
  EXPECT_FALSE(group->absorb_coincident_members(curve(), 1));

  ZRV2_d_node* const c12 = join(p[1], p[2], COINCIDENT);
  c12->release_with_status(PRUNED);
  // A coincidence no rule released is open before the absorption and must stay so after the release.
  ZRV2_d_node* const c20 = join(p[2], p[0], COINCIDENT);
  c20->mark_unresolved();
  ASSERT_TRUE(group->absorb_coincident_members(k, 1));
  EXPECT_EQ(group->absorbed, 1);
  EXPECT_EQ(group->status, RESOLVED);
  EXPECT_EQ(group->owner_list, &dimension_system.resolved_list);
  EXPECT_EQ(group->open_count(), 0);
  EXPECT_EQ(group->absorbed_members.count(), 3u);
  auto reactivated = [&](ZRV2_d_node* d) {
    for (std::size_t i = 0; i < group->reactivated_coincidences.count(); ++i)
      if (group->reactivated_coincidences.at(i) == d) return true;
    return false;
  };
  EXPECT_TRUE(reactivated(c01));
  EXPECT_TRUE(reactivated(c12));
  EXPECT_FALSE(reactivated(c20));
  for (ZRV2_hes_node* l = group->first_member_link(); l != nullptr; l = group->next_member_link(l))
    EXPECT_EQ(l->member()->status, PRUNED);
  for (ZRV2_d_node* owner : c) EXPECT_FALSE(owner->test_flag(ZRV2_d_node::kParameterValueMember));
  EXPECT_EQ(c01->status, UNRESOLVED);
  EXPECT_EQ(c12->status, UNRESOLVED);

  // Releasing puts the group back; the re-enabled coincidences go again.
  group->release_absorbed_members();
  EXPECT_EQ(group->absorbed, 0);
  EXPECT_EQ(group->status, UNRESOLVED);
  EXPECT_EQ(group->owner_list, &dimension_system.unknown_list);
  EXPECT_EQ(group->absorbed_members.count(), 0u);
  EXPECT_EQ(c01->status, PRUNED);
  EXPECT_EQ(c12->status, PRUNED);
  EXPECT_EQ(c20->status, UNRESOLVED);
  EXPECT_TRUE(c20->first_link()->is_active());
  EXPECT_TRUE(c20->second_link()->is_active());
}

// A group may leave at most one help parameter free: with two free ones every member and both ends
// of every member become NOT_RESOLVABLE; with one the plain group check finds nothing to mark.
TEST_F(EqualParameterTest, ConsistencyAllowsOneFreeHelpParameter) {
  for (int free_count : {1, 2}) {
    SCOPED_TRACE(free_count);
    three_points();
    merge(equal(h[0], h[1]));
    merge(equal(h[1], h[2]));
    ZRV2_equal_para* const group = group_of(h[0]);
    ASSERT_NE(group, nullptr);
    for (int i = 0; i < 3; ++i) h[i]->fixity = i < free_count ? 0 : 2;
    std::vector<int> before;
    for (ZRV2_hes_node* l = group->first_member_link(); l != nullptr; l = group->next_member_link(l))
      before.push_back(l->member()->status);
    group->check_consistency();
    std::size_t i = 0;
    for (ZRV2_hes_node* l = group->first_member_link(); l != nullptr; l = group->next_member_link(l), ++i) {
      ZRV2_equal_d_node* const m = l->member();
      if (free_count > 1) {
        EXPECT_EQ(m->status, NOT_RESOLVABLE);
        EXPECT_EQ(m->first_end_node()->status, NOT_RESOLVABLE);
        EXPECT_EQ(m->second_end_node()->status, NOT_RESOLVABLE);
      } else {
        EXPECT_EQ(m->status, before[i]);
        EXPECT_NE(m->second_end_node()->status, NOT_RESOLVABLE);
      }
    }
  }
}

// A node held by a group through a PARAMETER_VALUE member, whose other constraint leaves it a freedom,
// waits (level 2) while another member's point can still be resolved: that point may yet fix the
// common parameter. A member point already resolved, the node's own member, or a point in a set does
// not hold it back.
TEST_F(EqualParameterTest, AHeldNodeWaitsWhileAnotherMembersPointCanBeResolved) {
  k = curve();
  p[0] = point();
  auto* const other = new level_test::ScriptedNode(app.add_point(0.0, 1.0), &list, kGKindPoint,
                                                   &dimension_system.counts, ctx(), 0, 0, 0, 0);
  p[1] = other;
  c[0] = at(COINCIDENT, k, p[0], 0.1, &h[0]);
  c[1] = at(COINCIDENT, k, p[1], 0.2, &h[1]);
  ASSERT_EQ(merge(equal(h[0], h[1])), 1);
  ZRV2_equal_para* const group = group_of(h[0]);
  ASSERT_NE(group, nullptr);
  ZRV2_d_node* held = nullptr;  // the member whose point is p[0]
  for (int i = 0; i < zrv2_equal_para_member_count(group); ++i) {
    auto* const m = static_cast<ZRV2_d_node*>(zrv2_equal_para_member(group, i));
    if (m->second_end_node() == p[0]) held = m;
  }
  ASSERT_NE(held, nullptr);
  auto at_node = [](ZRV2_d_node* d, ZRV2_g_node* g) {
    ZRV2_h_node* const first = d->first_link();
    return first != nullptr && first->owner_node() == g ? first : d->second_link();
  };
  ZRV2_g_node* const anchor = point(2.0, 0.0);
  anchor->fixity = kFixityFixed;
  auto* const distance = new ZRV2_d_node(nullptr, p[0], anchor, &dims, DISTANCE, nullptr, 0);
  distance->equation_count_ = distance->compute_equation_count();
  auto level = [&] {
    ZRV2_stack<ZRV2_h_node> inputs;
    inputs.push(at_node(held, p[0]));
    inputs.push(at_node(distance, p[0]));
    return p[0]->constructive_resolution_level(inputs, 1);
  };
  // Without the group the distance alone leaves the point a freedom: level 0.
  {
    ZRV2_stack<ZRV2_h_node> inputs;
    inputs.push(at_node(distance, p[0]));
    EXPECT_EQ(p[0]->constructive_resolution_level(inputs, 1), 0);
  }
  struct Case {
    const char* name;
    int method;  // what p[1] answers when asked for a resolution method
    int level;
  };
  const Case cases[] = {{"the other point still has a method", 4, 2}, {"the other point is done", 0, 0}};
  for (const Case& x : cases) {
    SCOPED_TRACE(x.name);
    other->method = x.method;
    EXPECT_EQ(group->has_pending_member(p[0]), x.method != 0 ? 1 : 0);
    EXPECT_EQ(level(), x.level);
  }
  // The node's own member is not counted: asked for p[1], only p[0] counts, and it has no method.
  other->method = 4;
  EXPECT_EQ(group->has_pending_member(p[1]), 0);
}

}  // namespace
