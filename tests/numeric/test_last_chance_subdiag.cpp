// The last-chance subdiagram: its marks and ties over its lifetime, the judgement of the first
// group, the links of an attempt, and whole runs on a small numerically placed group.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <memory>
#include <vector>

#include "debug/solve_statistics.h"
#include "geometry/dimensions/value_holders.h"
#include "graph/all_connected_search.h"
#include "manager/auto_flag.h"
#include "nodekinds/terms_fixture.h"
#include "nodes/ap_node.h"
#include "nodes/geometry/numerical_g_node.h"
#include "nodes/geometry/split_copy_g_node.h"
#include "interface/option_table.h"
#include "numeric/last_chance_subdiag.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "sets/set_g_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/d_node_subclasses.h"

namespace {

class LastChanceSubdiagramTest : public terms_test::TermsFixture {
 protected:
  ~LastChanceSubdiagramTest() override {
    for (ZRV2_node_list* list : {static_cast<ZRV2_node_list*>(&dimension_system.resolved_list)})
      while (list->head != nullptr) static_cast<ZRV2_g_node*>(list->head)->erase();
  }
  // A node placed in this pass (on the resolved list, WELL_DEF).
  ZRV2_g_node* placed(ZRV2_g_node* g) {
    g->move_to_list(&dimension_system.resolved_list, nullptr);
    g->move_to_back();
    g->set_status(WELL_DEF, 0);
    return g;
  }
  ZRV2_g_node* line(double px, double py, double dx, double dy) {
    return loaded(new ZRV2_g_node(app.add_line(px, py, dx, dy), &unknowns, kGKindLine, &dimension_system.counts,
                                  context(), 0, 0, 0, 0));
  }
  ZRV2_d_node* constraint(int kind, ZRV2_g_node* a, ZRV2_g_node* b, double value = 0.0) {
    auto* d = new ZRV2_d_node(new ZRV2_dimension(kind, value), a, b, &dims, kind, nullptr, 0);
    d->reset_for_evaluation(0);
    return d;
  }
  int marks_taken() { return std::popcount(*pool()); }
};

TEST_F(LastChanceSubdiagramTest, TheSubdiagramHoldsSixMarksAndGivesThemAllBack) {
  ZRV2_g_node* p = placed(point(0.0, 0.0));
  const std::uint32_t before = *pool();
  {
    ZRV2_last_chance_subdiag sub(p, context(), &dimension_system.counts);
    EXPECT_EQ(marks_taken(), std::popcount(before) + 6);
    EXPECT_EQ(sub.system(), &dimension_system);
    EXPECT_EQ(sub.is_last_chance(), 1);
    EXPECT_EQ(sub.in_analysis(), 1);
    EXPECT_EQ(sub.allows_homotopy(), 0);
    EXPECT_EQ(sub.seed, nullptr);
    EXPECT_EQ(sub.mode, 0);
    sub.group_mark.mark(p);
    sub.group_nodes.push(p);
  }
  EXPECT_EQ(*pool(), before);
  EXPECT_EQ(p->mark_word, 0u);
}

TEST_F(LastChanceSubdiagramTest, TiesMadeForTheSolveAreErasedWhenItEnds) {
  ZRV2_g_node* a = placed(point(0.0, 0.0));
  ZRV2_g_node* b = placed(point(1.0, 0.0));
  ZRV2_g_node* l = placed(line(0.0, 0.0, 1.0, 0.0));
  ZRV2_g_node* m = placed(line(0.0, 1.0, 1.0, 0.0));
  const int before = dimension_system.internal_d_list.count();
  {
    ZRV2_last_chance_subdiag sub(a, context(), &dimension_system.counts);
    sub.tie(a, b);
    sub.tie(l, m);
    // IDENTICAL for the points; IDENTICAL and PARALLEL for the lines.
    EXPECT_EQ(sub.added_ties.count(), 3u);
    EXPECT_EQ(dimension_system.internal_d_list.count(), before + 3);
    // Points already identity-connected get no second tie.
    sub.tie(a, b);
    EXPECT_EQ(sub.added_ties.count(), 3u);
  }
  EXPECT_EQ(dimension_system.internal_d_list.count(), before);
}

TEST_F(LastChanceSubdiagramTest, ALonePointGivesUpWithoutAnAttempt) {
  ZRV2_g_node* p = placed(point(2.0, 3.0));
  context()->reset_statistics();
  context()->set_statistic(ZRV2_solve_statistics::n_lc_solved_g, 7.0);
  const std::uint32_t before = *pool();
  ZRV2_last_chance_result result;
  {
    ZRV2_last_chance_subdiag sub(p, context(), &dimension_system.counts);
    sub.run(0, 0, 0, 1, &result);
    EXPECT_EQ(sub.ring, 1);
    EXPECT_EQ(sub.seed, p);
  }
  EXPECT_EQ(result.outcome, 3);
  EXPECT_EQ(result.special_geometry, 0);
  EXPECT_EQ(context()->statistic(ZRV2_solve_statistics::n_lc_solved_g), 7.0);
  EXPECT_EQ(*pool(), before);
}

TEST_F(LastChanceSubdiagramTest, ANodeThatCannotBeCollectedGivesUp) {
  // An unsolved failed node cannot start a group.
  ZRV2_g_node* p = placed(point(2.0, 3.0));
  p->set_status(UNRESOLVED, 0);
  ZRV2_last_chance_result result;
  ZRV2_last_chance_subdiag sub(p, context(), &dimension_system.counts);
  sub.run(0, 0, 0, 1, &result);
  EXPECT_EQ(result.outcome, 3);
  EXPECT_TRUE(sub.group_nodes.empty());
  // A null result is ignored; a null node gives up.
  sub.run(0, 0, 0, 1, nullptr);
  ZRV2_last_chance_subdiag none(nullptr, context(), &dimension_system.counts);
  ZRV2_last_chance_result other;
  other.outcome = 0;
  none.run(0, 0, 0, 1, &other);
  EXPECT_EQ(other.outcome, 3);
}

TEST_F(LastChanceSubdiagramTest, TheFirstGroupIsJudgedBeforeANumericalAttempt) {
  struct Case {
    const char* name;
    int rejected;
  };
  ZRV2_g_node* failed = placed(point(0.0, 0.0));
  ZRV2_g_node* other_point = placed(point(5.0, 0.0));
  ZRV2_g_node* l = placed(line(0.0, 1.0, 1.0, 0.0));
  ZRV2_g_node* c1 = placed(circle(0.0, 0.0, 1.0));
  ZRV2_g_node* c2 = placed(circle(3.0, 0.0, 1.0));
  ZRV2_last_chance_subdiag sub(failed, context(), &dimension_system.counts);
  sub.seed = failed;
  auto group = [&](std::initializer_list<ZRV2_g_node*> nodes, std::initializer_list<ZRV2_g_node*> held) {
    sub.group_nodes.clear();
    sub.held_nodes.clear();
    for (ZRV2_g_node* g : nodes) sub.group_nodes.push(g);
    for (ZRV2_g_node* g : held) sub.held_nodes.push(g);
  };
  // One node: a point or a line without curve extension is too simple.
  group({failed}, {});
  EXPECT_TRUE(sub.start_group_rejected());
  group({l}, {});
  EXPECT_TRUE(sub.start_group_rejected());
  // Two circles joined by exactly two distances may be attempted.
  group({c1, c2}, {});
  ZRV2_d_node* d1 = constraint(DISTANCE, c1, c2, 1.0);
  EXPECT_TRUE(sub.start_group_rejected());
  ZRV2_d_node* d2 = constraint(DISTANCE, c2, c1, 1.0);
  EXPECT_FALSE(sub.start_group_rejected());
  // ... unless both links of one are inactive.
  d2->first_link()->deactivate();
  d2->second_link()->deactivate();
  EXPECT_TRUE(sub.start_group_rejected());
  d2->first_link()->activate();
  d2->second_link()->activate();
  // A seed other than the failed node: more than one node is never rejected.
  sub.seed = other_point;
  group({failed, l}, {});
  EXPECT_FALSE(sub.start_group_rejected());
  sub.seed = failed;
  // Three nodes with held ones, judged on the newest group node and the held one: a line and a
  // point joined by a coincidence are too simple; without a joining constraint they are not.
  group({failed, l}, {other_point});
  ZRV2_d_node* on = constraint(COINCIDENT, l, other_point);
  EXPECT_TRUE(sub.start_group_rejected());
  on->first_link()->deactivate();
  on->second_link()->deactivate();
  EXPECT_FALSE(sub.start_group_rejected());
  // A free circle without a radius dimension may always be attempted.
  group({l, c1}, {other_point});
  constraint(COINCIDENT, c1, other_point);
  EXPECT_FALSE(sub.start_group_rejected());
  // A fixed circle is judged on its constraints: a coincidence is too simple, a distance is not.
  c2->fixity = kFixityFixed;
  group({l, c2}, {other_point});
  constraint(DISTANCE, c2, other_point, 1.0);
  EXPECT_FALSE(sub.start_group_rejected());
  constraint(TANGENT, c2, other_point);
  EXPECT_TRUE(sub.start_group_rejected());
  static_cast<void>(d1);
}

// The records of an attempt: set members stay out of the primary geometry (their set stands for
// them), held geometry of a set already in the group stays out of the secondary; of the values, a
// constraint inside one rigid set, a value solved as a variable that is not in the group and an implied
// (not counted) constraint are left out; a renormalise constraint is taken when its ends do not lie in
// one common set and it is not itself the carrier of its ring.
TEST_F(LastChanceSubdiagramTest, TheRecordsOfAnAttemptLeaveOutWhatTheGroupAlreadyHolds) {
  ZRV2_g_node* a = placed(point(0.0, 0.0));
  ZRV2_g_node* b = placed(point(1.0, 0.0));
  ZRV2_g_node* held = placed(point(5.0, 5.0));
  auto* rigid = new ZRV2_set_g_node(nullptr, &unknowns, &dimension_system.counts, context(), 1);
  auto* grouped = new ZRV2_set_g_node(nullptr, &unknowns, &dimension_system.counts, context(), 1);
  ZRV2_g_node* m = placed(point(2.0, 2.0));
  ZRV2_g_node* n = placed(point(3.0, 2.0));
  ZRV2_g_node* k = placed(point(4.0, 4.0));
  ASSERT_TRUE(dimension_system.move_to_set(m, rigid));
  ASSERT_TRUE(dimension_system.move_to_set(n, rigid));
  ASSERT_TRUE(dimension_system.move_to_set(k, grouped));
  ZRV2_d_node* plain = constraint(DISTANCE, a, b, 1.0);
  ZRV2_d_node* inside = constraint(DISTANCE, m, n, 1.0);
  ZRV2_d_node* implied = constraint(DISTANCE, a, m, 1.0);
  implied->set_not_counted_flag();
  ZRV2_d_node* outside_driven = constraint(DISTANCE, b, held, 1.0);
  ZRV2_d_node* inside_driven = constraint(DISTANCE, a, held, 1.0);
  auto* stranger = new ZRV2_variable_g_node(nullptr, &unknowns, outside_driven, &dimension_system.counts, context());
  auto* member = new ZRV2_variable_g_node(nullptr, &unknowns, inside_driven, &dimension_system.counts, context());
  // A carrier inside the rigid set renormalising one across the group and the held point; a carrier
  // across the group on its own.
  auto* within = static_cast<ZRV2_renormalise_d_node*>(zrv2_create_renormalise_d_node(m, n, &dims, DISTANCE));
  auto* across = static_cast<ZRV2_renormalise_d_node*>(zrv2_create_renormalise_d_node(a, held, &dims, DISTANCE));
  across->is_carrier = 0;
  within->link_renormalised(across);
  ZRV2_d_node* carrier = zrv2_create_renormalise_d_node(b, held, &dims, DISTANCE);

  ZRV2_last_chance_subdiag sub(a, context(), &dimension_system.counts);
  ZRV2_auto_reset_flag d(pool());
  for (ZRV2_g_node* g : {a, b, m, n, static_cast<ZRV2_g_node*>(rigid), static_cast<ZRV2_g_node*>(grouped),
                         static_cast<ZRV2_g_node*>(member)})
    d.mark(g);
  (void)stranger;
  ZRV2_stack<ZRV2_node> primary, values, renormalise, secondary;
  // Each stack is pushed oldest first.
  for (ZRV2_node* g : {static_cast<ZRV2_node*>(a), static_cast<ZRV2_node*>(b), static_cast<ZRV2_node*>(m)})
    primary.push(g);
  for (ZRV2_node* g : {static_cast<ZRV2_node*>(held), static_cast<ZRV2_node*>(k)}) secondary.push(g);
  for (ZRV2_d_node* v : {plain, inside, implied, outside_driven, inside_driven}) values.push(v);
  for (ZRV2_d_node* v : {static_cast<ZRV2_d_node*>(within), static_cast<ZRV2_d_node*>(across), carrier})
    renormalise.push(v);
  std::vector<ZRV2_g_node*> primary_out, secondary_out;
  std::vector<ZRV2_v_node*> constraints_out;
  sub.select_records(primary, values, renormalise, secondary, d, primary_out, constraints_out, secondary_out);
  EXPECT_EQ(primary_out, (std::vector<ZRV2_g_node*>{a, b}));
  EXPECT_EQ(secondary_out, std::vector<ZRV2_g_node*>{held});
  EXPECT_EQ(constraints_out, (std::vector<ZRV2_v_node*>{plain, inside_driven, across}));
}

TEST_F(LastChanceSubdiagramTest, ASplitCopyMayNotMoveWithAnOriginalItReaches) {
  ZRV2_g_node* original = placed(point(0.0, 0.0));
  ZRV2_g_node* middle = placed(point(1.0, 0.0));
  auto* copy = new ZRV2_split_copy_g_node(original, &unknowns);
  copy->split_original = original;
  placed(copy);
  ZRV2_last_chance_subdiag sub(original, context(), &dimension_system.counts);
  ZRV2_auto_flag d(pool());
  // Not both in the group: nothing to keep apart.
  d.mark(copy);
  EXPECT_TRUE(sub.split_copy_separate(copy, d, 0));
  d.mark(original);
  // Both in the group but not connected.
  EXPECT_TRUE(sub.split_copy_separate(copy, d, 0));
  // Connected through placed geometry: the copy would move with its original.
  ZRV2_d_node* to_middle = constraint(DISTANCE, copy, middle, 1.0);
  ZRV2_d_node* to_original = constraint(DISTANCE, middle, original, 1.0);
  to_middle->second_link()->deactivate();
  to_original->second_link()->deactivate();
  EXPECT_FALSE(sub.split_copy_separate(copy, d, 0));
  EXPECT_TRUE(sub.split_copy_separate(nullptr, d, 0));
  d.clear_mark(copy);
  d.clear_mark(original);
  copy->erase();  // before its original
}

TEST_F(LastChanceSubdiagramTest, AnAttemptReactivatesOnlyTheLinksItFoundInactiveAndPutsThemBack) {
  ZRV2_g_node* a = placed(point(0.0, 0.0));
  ZRV2_g_node* b = placed(point(1.0, 0.0));
  ZRV2_g_node* c = placed(point(2.0, 0.0));
  ZRV2_d_node* both = constraint(DISTANCE, a, b, 1.0);
  ZRV2_d_node* first = constraint(DISTANCE, b, c, 1.0);
  ZRV2_d_node* second = constraint(DISTANCE, a, c, 2.0);
  ZRV2_d_node* none = constraint(DISTANCE, c, a, 2.0);
  both->first_link()->deactivate();
  both->second_link()->deactivate();
  first->first_link()->deactivate();
  second->second_link()->deactivate();
  ZRV2_last_chance_subdiag sub(a, context(), &dimension_system.counts);
  for (ZRV2_d_node* d : {both, first, second, none}) sub.attempt_constraints.push(d);
  sub.reactivate_attempt_links();
  // Stack entry 0 is the newest.
  EXPECT_EQ(sub.link_codes, (std::vector<int>{0, 2, 3, 1}));
  for (ZRV2_d_node* d : {both, first, second, none}) {
    EXPECT_TRUE(d->first_link()->is_active());
    EXPECT_TRUE(d->second_link()->is_active());
  }
  sub.restore_attempt_links();
  EXPECT_FALSE(both->first_link()->is_active());
  EXPECT_FALSE(both->second_link()->is_active());
  EXPECT_FALSE(first->first_link()->is_active());
  EXPECT_TRUE(first->second_link()->is_active());
  EXPECT_TRUE(second->first_link()->is_active());
  EXPECT_FALSE(second->second_link()->is_active());
  EXPECT_TRUE(none->first_link()->is_active());
  EXPECT_TRUE(none->second_link()->is_active());
}

// A point held on a circle by a coincidence the group placed (both links inactive) that now lies on
// the other side of the centre from where the evaluation began asks every geometry of the attempt to
// have its transform reset; a point still on its own side, or at the centre, does not.
TEST_F(LastChanceSubdiagramTest, APointThatCrossedItsCircleResetsTheWholeAttempt) {
  struct Case {
    double to_x, to_y;  // where the point is now; it started at (13, 10) on the circle of centre (10, 10)
    bool reset;
  };
  const Case cases[] = {
      {7.0, 10.0, true},                    // straight across
      {8.5, 10.0 + 1.5 * std::sqrt(3.0), true},  // 120 degrees round
      {10.0 + 1.5 * std::sqrt(2.0), 10.0 + 1.5 * std::sqrt(2.0), false},  // 45 degrees round
      {10.0, 13.0, false},                  // a right angle: not across
      {10.0, 10.0, false},                  // at the centre: no side
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "to " << c.to_x << ", " << c.to_y);
    ZRV2_g_node* o = placed(circle(10.0, 10.0, 3.0));
    ZRV2_g_node* p = placed(point(13.0, 10.0));
    ZRV2_g_node* other = placed(point(0.0, 0.0));
    ZRV2_d_node* on = constraint(COINCIDENT, p, o);
    on->first_link()->deactivate();
    on->second_link()->deactivate();
    p->geometry_object()->translate({c.to_x - 13.0, c.to_y - 10.0}, 0);
    ZRV2_last_chance_subdiag sub(o, context(), &dimension_system.counts);
    sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(o, 3, 0));
    sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(p, 2, 1));
    sub.primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(other, 2, 2));
    sub.gather_attempt();
    EXPECT_EQ(sub.attempt_geometry.count(), 3u);
    for (ZRV2_g_node* g : {o, p, other}) EXPECT_EQ(sub.alignment_mark.is_marked(g), c.reset);
  }
}

// A group node whose own computation fails in the compute pass.
class FailingNumericalNode : public ZRV2_numerical_g_node {
 public:
  using ZRV2_numerical_g_node::ZRV2_numerical_g_node;
  int evaluate_constraints(evaluate_record&) override { return 0; }
  using ZRV2_numerical_g_node::evaluate_constraints;
};

// A numerically placed pair P, Q between two fixed points, whose group node fails in the compute
// pass: the last chance takes P and Q as its first group and solves them again.
class LastChanceRunTest : public LastChanceSubdiagramTest {
 protected:
  void SetUp() override {
    a = placed(point(0.0, 0.0));
    b = placed(point(10.0, 0.0));
    a->fixity = kFixityFixed;
    b->fixity = kFixityFixed;
    p = point(3.0, 2.0);
    q = point(7.0, 2.5);
    ap_value = new ZRV2_dimension(DISTANCE, ap_length);
    ap = new ZRV2_d_node(ap_value, a, p, &dims, DISTANCE, nullptr, 0);
    ap->reset_for_evaluation(0);
    pq = constraint(DISTANCE, p, q, 2.0);
    qb = constraint(DISTANCE, q, b, 5.0);
    // P and Q were placed by the group: their links towards the fixed points are inactive.
    ap->second_link()->deactivate();
    qb->first_link()->deactivate();
    auto* former = new ZRV2_subdiagram(p, 0, context(), &dimension_system.counts);
    former->primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(p, 2, 0));
    former->primary_records.push_back(std::make_unique<ZRV2_subdiagram_g_record>(q, 2, 1));
    group = new FailingNumericalNode(former, &unknowns, &dimension_system.counts, context());
    placed(p);
    placed(q);
    group->move_to_list(&dimension_system.resolved_list, nullptr);
    group->move_to_back();
    p->set_status(RESOLVED, 0);
    q->set_status(RESOLVED, 0);
  }
  double distance(ZRV2_g_node* u, ZRV2_g_node* v) {
    ZRV2_vector_2d x, y;
    u->geometry_object()->point_position(x, 1);
    v->geometry_object()->point_position(y, 1);
    return std::hypot(x.x - y.x, x.y - y.y);
  }

  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  ZRV2_g_node* p = nullptr;
  ZRV2_g_node* q = nullptr;
  double ap_length = 5.0;
  ZRV2_dimension* ap_value = nullptr;  // owned by ap
  ZRV2_d_node* ap = nullptr;
  ZRV2_d_node* pq = nullptr;
  ZRV2_d_node* qb = nullptr;
  ZRV2_numerical_g_node* group = nullptr;
};

TEST_F(LastChanceRunTest, TheGroupOfANumericalNodeIsSolvedInTheFirstRing) {
  const std::uint32_t before = *pool();
  context()->reset_statistics();
  ZRV2_last_chance_result result;
  {
    ZRV2_last_chance_subdiag sub(group, context(), &dimension_system.counts);
    sub.run(0, 0, 0, 1, &result);
    EXPECT_EQ(sub.ring, 1);
    EXPECT_EQ(sub.primary_count(), 2);
    EXPECT_EQ(sub.secondary_count(), 2);
    EXPECT_EQ(sub.constraint_count(), 3);
  }
  EXPECT_EQ(result.outcome, 0);
  EXPECT_NEAR(distance(a, p), 5.0, 1e-6);
  EXPECT_NEAR(distance(p, q), 2.0, 1e-6);
  EXPECT_NEAR(distance(q, b), 5.0, 1e-6);
  EXPECT_EQ(p->status, UNDER_DEF);
  EXPECT_EQ(group->status, UNDER_DEF);
  EXPECT_EQ(context()->statistic(ZRV2_solve_statistics::last_chance_solv_used), 1.0);
  EXPECT_EQ(context()->statistic(ZRV2_solve_statistics::n_lc_solved_g), 2.0);
  EXPECT_EQ(context()->statistic(ZRV2_solve_statistics::n_lc_solved_v), 3.0);
  // The links are as the attempt found them.
  EXPECT_FALSE(ap->second_link()->is_active());
  EXPECT_FALSE(qb->first_link()->is_active());
  EXPECT_EQ(*pool(), before);
}

TEST_F(LastChanceRunTest, TheComputePassPlacesANodeItCouldNotComputeByTheLastChance) {
  ZRV2_option_table* const options = context()->options;
  ASSERT_NE(options, nullptr);
  options->words[ZRV2_option_table::SOLVE_NON_ALGEBRAIC] = ZRV_OP_SOLVE_NON_ALGEBRAIC_ON;
  options->words[ZRV2_option_table::EVAL_RESOLVE_NOT_CONSISTENT] = ZRV_OP_EVAL_RESOLVE_NOT_CONSISTENT_ON;
  dimension_system.positions_current = 1;
  EXPECT_TRUE(dimension_system.compute_node(group, 0, 0, 0));
  EXPECT_NEAR(distance(a, p), 5.0, 1e-6);
  EXPECT_NEAR(distance(p, q), 2.0, 1e-6);
  EXPECT_NEAR(distance(q, b), 5.0, 1e-6);
  EXPECT_EQ(dimension_system.positions_current, 1);
  // Without the option the node stays uncomputed.
  options->words[ZRV2_option_table::SOLVE_NON_ALGEBRAIC] = ZRV_OP_SOLVE_NON_ALGEBRAIC_OFF;
  EXPECT_FALSE(dimension_system.compute_node(group, 0, 0, 0));
}

// P cannot be 1 from A, 2 from Q and Q 5 from B with A and B 10 apart.
class LastChanceUnsolvableTest : public LastChanceRunTest {
 protected:
  void SetUp() override {
    ap_length = 1.0;
    LastChanceRunTest::SetUp();
  }
};

TEST_F(LastChanceUnsolvableTest, AGroupThatCannotBeSolvedGivesUpAndLeavesItsGeometry) {
  ZRV2_vector_2d p_before, q_before, p_after, q_after;
  p->geometry_object()->point_position(p_before, 1);
  q->geometry_object()->point_position(q_before, 1);
  ZRV2_last_chance_result result;
  {
    ZRV2_last_chance_subdiag sub(group, context(), &dimension_system.counts);
    sub.run(0, 0, 0, 1, &result);
    // The second ring added nothing and nothing waited for widening.
    EXPECT_EQ(sub.ring, 2);
  }
  EXPECT_EQ(result.outcome, 3);
  p->geometry_object()->point_position(p_after, 1);
  q->geometry_object()->point_position(q_after, 1);
  EXPECT_NEAR(p_after.x, p_before.x, 1e-12);
  EXPECT_NEAR(p_after.y, p_before.y, 1e-12);
  EXPECT_NEAR(q_after.x, q_before.x, 1e-12);
  EXPECT_NEAR(q_after.y, q_before.y, 1e-12);
  EXPECT_EQ(p->status, RESOLVED);
}

}  // namespace
