// Loops of pattern relations. Instances of a point whose pattern steps round a loop sum to zero make
// the last tie implied, and the loop rule releases it; a loop whose steps do not cancel releases
// nothing. The pattern loops of the tail number the instances of each pattern and release the
// relation that closes a consistent cycle; a cycle that cannot close is reported on its closing
// relation.

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/constraints/pattern_star.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_loops.h"
#include "prune/pattern_model_fixture.h"
#include "sets/pattern_node.h"
#include "zrv/zrv.h"

namespace {

using zrv_test::PatternModelTest;

TEST_F(PatternModelTest, PatternStepsRoundALoopMustCancel) {
  struct Case {
    bool circular;
    int steps_back;
    int released;
  };
  for (const Case c : {Case{false, -2, 1}, Case{false, -1, 0}, Case{true, -2, 0}}) {
    SCOPED_TRACE(::testing::Message() << (c.circular ? "circular" : "linear") << ", back " << c.steps_back);
    ZRV2_g_node* const p = pattern(c.circular);
    const Node p0 = point(1, 1), p1 = point(4, 1), p2 = point(7, 1);
    instance(p0, p1, p, 1);
    instance(p1, p2, p, 1);
    instance(p2, p0, p, c.steps_back);
    prepare();
    EXPECT_EQ(zrv2_prune_symmetric_patterns(&root()->unknown_list, 3, 1, h->manager->context), c.released);
    erase_all();
  }
}

class PatternLoopTest : public PatternModelTest {
 protected:
  // `b` is `a` moved `steps` steps; the relation (its star) is watched.
  ZRV2_patterned_d_node* relate(Node a, Node b, ZRV2_g_node* p, int steps) {
    zrv_test::FakeDimension* const d = app.add_dimension(ZRV_PATTERNED, 0.0, a.owner, b.owner);
    d->multiplier = steps;
    ZRV2_d_node* const node = ZRV_add_d3(h, d, a.node, b.node, p);
    EXPECT_NE(node, nullptr);
    auto* const patterned =
        node != nullptr ? static_cast<ZRV2_patterned_d_node*>(node->as_patterned_d_node()) : nullptr;
    relations.push_back(patterned);
    return patterned;
  }
  static bool released(ZRV2_patterned_d_node* r) {
    if (r == nullptr || r->star == nullptr || r->star->first_spoke == nullptr) return false;
    return r->star->first_spoke->status == PRUNED || r->star->first_spoke->status == REDUNDANT;
  }
  int released_count() const {
    int n = 0;
    for (ZRV2_patterned_d_node* r : relations) n += released(r) ? 1 : 0;
    return n;
  }
  // A contradiction is left to the numerical solver: the closing relation is NOT_RESOLVABLE.
  static bool reported(ZRV2_patterned_d_node* r) {
    return r != nullptr && r->star != nullptr && r->star->first_spoke != nullptr &&
           r->star->first_spoke->status == NOT_RESOLVABLE;
  }
  int reported_count() const {
    int n = 0;
    for (ZRV2_patterned_d_node* r : relations) n += reported(r) ? 1 : 0;
    return n;
  }
  // The loops over the prepared model; a circular pattern gets `count` instances (0: unknown).
  void run_loops(ZRV2_g_node* p = nullptr, int count = 0) {
    prepare();
    if (p != nullptr && count != 0)
      static_cast<ZRV2_circular_pattern_node*>(p->as_circular_pattern_node())->set_instance_count(count);
    zrv2_prune_pattern_loops(&root()->unknown_list, h->manager->context);
  }
  // Nothing of the pass may stay behind: order words and marks are back at rest.
  void expect_at_rest() {
    EXPECT_EQ(h->manager->context->flag_pool, 0u);
    root()->unknown_list.for_each_flat([](ZRV2_node* n) {
      EXPECT_EQ(n->order_number, 0);
      EXPECT_EQ(n->mark_word, 0u);
    });
  }
  void next_case() {
    relations.clear();
    erase_all();
  }
  std::vector<ZRV2_patterned_d_node*> relations;
};

TEST_F(PatternLoopTest, TriangleOfRelationsReleasesOnlyTheClosingOneWhenStepsAgree) {
  struct Case {
    bool circular;
    int count;  // instances of a circular pattern; 0 unknown
    int ab, bc, ac;
    int released;
    int reported;
  };
  const Case cases[] = {
      {false, 0, 1, 1, 2, 1, 0},  // A->C repeats A->B->C
      {false, 0, 1, 1, 3, 0, 1},  // cannot close: reported, nothing released
      {true, 6, 2, 2, 2, 1, 0},   // C->A of 2 steps: 6 = 0 modulo 6
      {true, 0, 2, 2, 2, 0, 0},   // without a count 6 steps are not 0: no release and no contradiction
      {true, 0, 2, 2, -4, 1, 0},  // sums to 0 exactly
      {true, 5, 1, 1, 2, 0, 1},   // 4 steps round the cycle: not 0 modulo 5
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.circular ? "circular " : "linear ") << c.count << ": " << c.ab << ", "
                                      << c.bc << ", " << c.ac);
    ZRV2_g_node* const p = pattern(c.circular);
    const Node a = point(1, 1), b = point(4, 1), cc = point(7, 1);
    relate(a, b, p, c.ab);
    relate(b, cc, p, c.bc);
    // Round the cycle: a circular pattern's third relation leads from C back to A.
    if (c.circular) relate(cc, a, p, c.ac);
    else relate(a, cc, p, c.ac);
    run_loops(p, c.count);
    EXPECT_EQ(released_count(), c.released);
    EXPECT_EQ(reported_count(), c.reported);
    expect_at_rest();
    next_case();
  }
}

// The pattern tail runs the loops only when the model has patterned relations: the triangle whose
// third relation repeats the other two loses that relation through the tail with a patterned count,
// and keeps it with none (the tail then runs only its steps before the loops).
TEST_F(PatternLoopTest, PatternTailRunsTheLoopsOnlyWithPatternedRelations) {
  for (const int patterned : {1, 0}) {
    SCOPED_TRACE(patterned);
    ZRV2_g_node* const p = pattern();
    const Node a = point(1, 1), b = point(4, 1), c = point(7, 1);
    relate(a, b, p, 1);
    relate(b, c, p, 1);
    relate(a, c, p, 2);
    prepare();
    ZRV2_temp_d_node_list temporary;
    zrv2_prune_pattern_tail(&root()->unknown_list, &temporary, &root()->d_list, &root()->internal_d_list, 1,
                            patterned, h->manager->context);
    EXPECT_EQ(released_count(), patterned);
    EXPECT_EQ(reported_count(), 0);
    expect_at_rest();
    next_case();
  }
}

TEST_F(PatternLoopTest, HalfATurnCarriesALineOntoItself) {
  for (const bool lines : {true, false}) {
    SCOPED_TRACE(lines ? "lines" : "points");
    ZRV2_g_node* const p = pattern(true);
    const Node a = lines ? line(1, 0, 0, 1) : point(1, 0);
    const Node b = lines ? line(-1, 0, 0, 1) : point(-1, 0);
    relate(a, b, p, 3);
    relate(a, b, p, 0);
    run_loops(p, 6);
    EXPECT_EQ(released_count(), lines ? 1 : 0);
    if (lines) {
      EXPECT_TRUE(released(relations[1]) || released(relations[0]));
    }
    expect_at_rest();
    next_case();
  }
}

TEST_F(PatternLoopTest, TreeOfRelationsAndInactiveLinksReleaseNothing) {
  ZRV2_g_node* const p = pattern(false);
  const Node a = point(0, 1), b = point(1, 1), c = point(2, 1), d = point(0, 2);
  relate(a, b, p, 1);
  relate(b, c, p, 1);
  relate(a, d, p, 4);
  run_loops();
  EXPECT_EQ(released_count(), 0);
  EXPECT_EQ(reported_count(), 0);
  next_case();

  // A released relation's links are inactive: the cycle it was part of is no cycle for the loops.
  ZRV2_g_node* const q = pattern(false);
  const Node e = point(0, 1), f = point(1, 1), g = point(2, 1);
  relate(e, f, q, 1);
  relate(f, g, q, 1);
  relate(e, g, q, 5);
  prepare();
  relations[2]->star->first_spoke->release_with_status(PRUNED);
  zrv2_prune_pattern_loops(&root()->unknown_list, h->manager->context);
  EXPECT_EQ(released_count(), 1);
  EXPECT_EQ(reported_count(), 0);
  expect_at_rest();
}

TEST_F(PatternLoopTest, RowsOfAGridCloseThroughTheSecondPattern) {
  // Rows along x (first pattern), joined by a second pattern along y; every column of a consistent
  // grid beyond the first closes a cycle of rows, so one relation per extra column goes.
  for (const int columns : {2, 3}) {
    SCOPED_TRACE(::testing::Message() << columns << " columns");
    ZRV2_g_node* const along = pattern(false);
    zrv_test::FakeGeometry* const up = app.add_line(0, 0, 0, 1);
    ZRV2_g_node* const up_node = ZRV_add_g(h, up);
    ZRV_fix(h, up_node);
    ZRV2_g_node* const across = ZRV_add_pattern(h, nullptr, up_node);
    std::vector<Node> a, b;
    for (int i = 0; i < columns; ++i) {
      a.push_back(point(i, 0));
      b.push_back(point(i, 1));
    }
    for (int i = 0; i + 1 < columns; ++i) {
      relate(a[i], a[i + 1], along, 1);
      relate(b[i], b[i + 1], along, 1);
    }
    for (int i = 0; i < columns; ++i) relate(a[i], b[i], across, 1);
    run_loops();
    EXPECT_EQ(released_count(), columns - 1);
    EXPECT_EQ(reported_count(), 0);
    expect_at_rest();
    next_case();
  }
}

TEST_F(PatternLoopTest, HugeStepsAreLeftAloneWithoutOverflow) {
  for (const int huge : {std::numeric_limits<int>::max(), -std::numeric_limits<int>::max()}) {
    ZRV2_g_node* const p = pattern(false);
    const Node a = point(1, 1), b = point(4, 1), c = point(7, 1);
    relate(a, b, p, huge);
    relate(b, c, p, huge);
    relate(a, c, p, 2);
    run_loops();
    EXPECT_EQ(released_count(), 0);
    EXPECT_EQ(reported_count(), 0);
    expect_at_rest();
    next_case();
  }
}

TEST_F(PatternLoopTest, FixedInstancesAreLeftWithoutMarksOrIndices) {
  ZRV2_g_node* const p = pattern(false);
  const Node a = point(1, 1), b = point(4, 1), c = point(7, 1);
  ZRV_fix(h, a.node);
  relate(a, b, p, 1);
  relate(b, c, p, 1);
  relate(a, c, p, 2);
  run_loops();
  EXPECT_EQ(released_count(), 1);
  for (const Node& n : {a, b, c}) {
    EXPECT_EQ(n.node->mark_word, 0u);
    EXPECT_EQ(n.node->order_number, 0);
  }
  expect_at_rest();
}

TEST_F(PatternLoopTest, ExhaustedBudgetStopsTheLoopsWithoutReleasing) {
  ZRV2_g_node* const p = pattern(false);
  const Node a = point(1, 1), b = point(4, 1), c = point(7, 1);
  relate(a, b, p, 1);
  relate(b, c, p, 1);
  relate(a, c, p, 2);
  prepare();
  root()->recursion_budget = 100;
  zrv2_prune_pattern_loops(&root()->unknown_list, h->manager->context);
  EXPECT_EQ(released_count(), 0);
  EXPECT_EQ(root()->recursion_overflow, 1);
  EXPECT_EQ(root()->recursion_budget, 100);
  expect_at_rest();
}

}  // namespace
