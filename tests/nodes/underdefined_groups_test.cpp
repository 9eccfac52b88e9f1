// Under-definition analysis over equations with curve-function terms and over the compound
// resolution groups (resolved sets, symmetric-pattern sets): which nodes form a group, how many
// freedoms it has, and how equation terms settle and spread a verdict.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "graph_walk_fixture.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/cf_nodes.h"
#include "nodes/e_node.h"
#include "nodes/underdefined_helpers.h"
#include "resolve/resolved_set.h"
#include "sets/symmetric_resolved_sets.h"
#include "zrv/zrv_enums.h"

namespace {

using graph_test::GraphTest;

class UnderDefinedGroupsTest : public GraphTest {
 protected:
  ZRV2_g_node* add(void* pointer, int kind) {
    ZRV2_g_node* g = GraphTest::add(pointer, kind);
    if (g->geometry_object() != nullptr) g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_g_node* point(double x = 0.0, double y = 0.0) { return add(app.add_point(x, y), kGKindPoint); }
  ZRV2_g_node* circle_at(double x, double y, double r) { return add(app.add_circle(x, y, r), kGKindCircle); }
  ZRV2_d_node* join(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    ZRV2_d_node* d = GraphTest::join(a, b, kind);
    d->compute_equation_count();
    return d;
  }
  static void settle(ZRV2_g_node* g, int status, int flags = 0) {
    g->status = status;
    g->underdefined_flags = flags;
  }
  // An equation in the constraint list, and a term of it on a geometry component of g.
  ZRV2_e_node* equation() { return new ZRV2_e_node(&dims, 0.0); }
  void term(ZRV2_e_node* e, ZRV2_g_node* g) {
    slots.push_back(0.0);
    new ZRV2_cf_node(e, zrv2_ensure_cf_node_list(g), nullptr, 1.0, &slots.back());
  }
  // A resolved set of the given relation that resolved `members`.
  ZRV2_resolved_set* resolved_set(int relation, std::initializer_list<ZRV2_g_node*> members) {
    ZRV2_stack<ZRV2_h_node> none;
    auto* set = new ZRV2_resolved_set(none, &list, relation, &dimension_system, ctx());
    set->relation_index = relation;
    set->translating = relation == 2 ? 1 : 0;
    for (ZRV2_g_node* g : members) g->resolving_owner = set;
    return set;
  }

  std::deque<double> slots;  // term variables; a deque keeps their addresses
};

TEST_F(UnderDefinedGroupsTest, EquationTermsCountOnceTheyLieOnTheNodeOrTheNodeIsSettled) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point(1, 0);
  ZRV2_e_node* shared = equation();
  term(shared, p);
  term(shared, q);
  ZRV2_e_node* own = equation();
  term(own, q);
  settle(p, UNDER_DEF, 16);
  settle(q, UNDER_DEF, 16);
  // A term on another node leaves the equation open; one on the node's own class does not.
  EXPECT_EQ(p->curve_terms_settled(shared), 0);
  EXPECT_EQ(q->curve_terms_settled(own), 1);
  EXPECT_EQ(p->constraint_contribution(shared), 0);
  EXPECT_EQ(q->constraint_contribution(own), 1);
  settle(p, WELL_DEF);
  EXPECT_EQ(p->curve_terms_settled(shared), 1);
  // The counting takes the equations on the node's terms.
  ZRV2_stack<ZRV2_v_node> counted;
  EXPECT_EQ(q->count_cluster_freedom_constraints(counted), 1);
  EXPECT_EQ(graph_test::entries(counted), std::vector<ZRV2_v_node*>{own});
  ZRV2_stack<ZRV2_v_node> gathered;
  q->collect_cluster_freedom_constraints(gathered);
  EXPECT_EQ(graph_test::entries(gathered), std::vector<ZRV2_v_node*>{own});
  expect_no_marks();
}

TEST_F(UnderDefinedGroupsTest, SettlingANodeReanalysesTheOtherVariablesOfItsEquations) {
  // p settles through its identity with s; q shares only an equation with p and would settle
  // through its identity with r once analysed.
  ZRV2_g_node* s = point();
  ZRV2_g_node* p = point();
  identify(p, s);
  ZRV2_g_node* r = point(1, 0);
  ZRV2_g_node* q = point(1, 0);
  identify(q, r);
  ZRV2_e_node* e = equation();
  term(e, p);
  term(e, q);
  settle(s, WELL_DEF);
  settle(r, WELL_DEF);
  settle(p, UNDER_DEF, 16);
  settle(q, UNDER_DEF, 16);
  EXPECT_EQ(p->analyse_under_definition(), 1);
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(q->status, WELL_DEF);
  EXPECT_EQ(q->underdefined_flags, 0);
  expect_no_marks();

  // A released equation spreads nothing: v would settle through w if it were reached.
  ZRV2_g_node* t = point(2, 0);
  ZRV2_g_node* u = point(2, 0);
  identify(t, u);
  ZRV2_g_node* v = point(3, 0);
  ZRV2_g_node* w = point(3, 0);
  identify(v, w);
  ZRV2_e_node* pruned = equation();
  term(pruned, t);
  term(pruned, v);
  pruned->status = PRUNED;
  settle(u, WELL_DEF);
  settle(w, WELL_DEF);
  settle(t, UNDER_DEF, 16);
  settle(v, UNDER_DEF, 16);
  EXPECT_EQ(t->analyse_under_definition(), 1);
  EXPECT_EQ(t->status, WELL_DEF);
  EXPECT_EQ(v->status, UNDER_DEF);
  expect_no_marks();
}

TEST_F(UnderDefinedGroupsTest, NodeWithEquationTermsIsNotDecidedLocally) {
  ZRV2_g_node* c = circle_at(0, 0, 1);
  ZRV2_g_node* p = point(3, 0);
  join(c, p, DISTANCE);
  settle(c, WELL_DEF);
  settle(p, UNDER_DEF, 16);
  ZRV2_stack<ZRV2_g_node> region;
  ASSERT_EQ(c->can_decide_locally(region), 1);
  term(equation(), c);
  region.clear();
  EXPECT_EQ(c->can_decide_locally(region), 0);
  expect_no_marks();
}

TEST_F(UnderDefinedGroupsTest, ResolvedSetGroupAndItsFreedoms) {
  // A point and a concentric circle resolved as one set.
  ZRV2_g_node* p = point();
  ZRV2_g_node* c = circle_at(0, 0, 1);
  join(p, c, CONCENTRIC);
  settle(p, UNDER_DEF, 16);
  settle(c, UNDER_DEF, 16);
  ZRV2_resolved_set* set = resolved_set(0, {p, c});
  ASSERT_EQ(p->resolving_group_kind(), 5);
  ZRV2_stack<ZRV2_g_node> group;
  p->collect_resolution_group(group);
  EXPECT_EQ(graph_test::sorted(graph_test::entries(group)), graph_test::sorted(std::vector<ZRV2_g_node*>{p, c}));
  // The point's two freedoms and the circle's radius.
  EXPECT_EQ(p->resolving_group_freedoms(group), 3);
  expect_no_marks();

  // A translating set: the node alone, with its own freedoms.
  set->relation_index = 2;
  set->translating = 1;
  group.clear();
  c->collect_resolution_group(group);
  EXPECT_EQ(graph_test::entries(group), std::vector<ZRV2_g_node*>{c});
  EXPECT_EQ(c->resolving_group_freedoms(group), 3);
  expect_no_marks();
}

TEST_F(UnderDefinedGroupsTest, SingularResolvedSetMarksAllItsMembers) {
  // Two identical points resolved as one set, held by two distances to settled points that
  // balance their two freedoms.
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point();
  identify(p, q);
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(0, 1);
  join(p, a, DISTANCE);
  join(q, b, DISTANCE);
  settle(a, WELL_DEF);
  settle(b, WELL_DEF);
  settle(p, UNDER_DEF, 16);
  settle(q, UNDER_DEF, 16);
  resolved_set(1, {p, q});
  {
    ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
    p->mark_singular_groups(mark);
  }
  EXPECT_EQ(p->underdefined_flags, 16 | 0x80);
  EXPECT_EQ(q->underdefined_flags, 16 | 0x80);
  expect_no_marks();
}

TEST_F(UnderDefinedGroupsTest, SymmetricPatternSetFreedomsByItsMode) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* q = point(1, 0);
  ZRV2_g_node* a = point(2, 0);
  ZRV2_g_node* b = point(3, 0);
  ZRV2_d_node* to_a = join(p, a, DISTANCE);
  ZRV2_d_node* to_b = join(q, b, DISTANCE);
  settle(p, UNDER_DEF, 16);
  settle(q, WELL_DEF);
  ZRV2_stack<ZRV2_h_node> members, spokes;
  members.push(to_b->first_link());
  members.push(to_a->first_link());  // popped first: members[0] is p's link
  auto* set = new ZRV2_symmpatt_res_set(members, spokes, 3, &list, &dimension_system, ctx());
  p->resolving_owner = set;
  ASSERT_EQ(p->resolving_group_kind(), 7);
  ASSERT_EQ(set->member_count, 2);
  ZRV2_stack<ZRV2_g_node> group;
  // Mode 3: the first member's freedoms, plus every unsettled member node once (p again).
  EXPECT_EQ(p->resolving_group_freedoms(group), 2 + 2);
  settle(p, WELL_DEF);
  EXPECT_EQ(p->resolving_group_freedoms(group), 2);
  // An unknown mode counts only the unsettled members.
  set->support_kind = 5;
  settle(q, UNDER_DEF, 16);
  EXPECT_EQ(p->resolving_group_freedoms(group), 2);
  // The group: the members' nodes.
  settle(p, UNDER_DEF, 16);
  set->support_kind = 0;
  p->collect_resolution_group(group);
  EXPECT_EQ(graph_test::sorted(graph_test::entries(group)), graph_test::sorted(std::vector<ZRV2_g_node*>{p, q}));
  expect_no_marks();
}

}  // namespace
