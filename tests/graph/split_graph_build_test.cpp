// Construction of the split graph: which constraints become edges in each variant, geometry joined
// by identities sharing one vertex, and a construction that runs out of recursion budget leaving
// nothing behind.

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "graph/split_graph.h"
#include "graph/split_markers.h"
#include "manager/auto_flag.h"
#include "nodes/graph_walk_fixture.h"

namespace {

using graph_test::GraphTest;

class SplitGraphBuildTest : public GraphTest {
 protected:
  ~SplitGraphBuildTest() override {
    while (!markers.empty()) static_cast<ZRV2_split_marker_g_node*>(markers.pop())->discard();
    while (resolved.head != nullptr) static_cast<ZRV2_g_node*>(resolved.head)->erase();
  }

  int vertex_count(const ZRV2_split& split) const {
    int n = 0;
    if (split.vertices.head == nullptr) return 0;
    ZRV2_node* v = split.vertices.head;
    do {
      ++n;
      v = v->next;
    } while (v != split.vertices.head);
    return n;
  }

  ZRV2_g_node* placed(double x, double y) {
    ZRV2_g_node* const g = point(x, y);
    g->reload_geometry(0, 0);
    return g;
  }

  ZRV2_stack<ZRV2_g_node> markers;
  ZRV2_g_node_list resolved;
};

struct EdgeCase {
  const char* what;
  int kind;
  int a_kind;
  int b_kind;
  bool non_algebraic;
  bool held;
  bool edge_with_angles;
  bool edge_without_angles;
};

// Two geometries joined by one constraint; the graph built from the first has an edge exactly when
// the constraint counts in the variant: the far geometry gets a vertex and both ends a degree of 1.
TEST_F(SplitGraphBuildTest, ConstraintsCountAsEdgesByVariant) {
  const EdgeCase cases[] = {
      {"distance", DISTANCE, kGKindPoint, kGKindPoint, false, false, true, true},
      {"angle", ANGLE, kGKindLine, kGKindLine, false, false, true, false},
      {"parallel", PARALLEL, kGKindLine, kGKindLine, false, false, true, false},
      {"perpendicular", PERPENDICULAR, kGKindLine, kGKindLine, false, false, true, false},
      {"equal radius", EQUAL_RADIUS, kGKindCircle, kGKindCircle, false, false, false, false},
      {"curve length", CURVE_LENGTH, kGKindCircle, kGKindCircle, false, false, false, false},
      {"non-algebraic distance", DISTANCE, kGKindPoint, kGKindPoint, true, false, false, false},
      {"held distance", DISTANCE, kGKindPoint, kGKindPoint, false, true, false, false},
  };
  auto make = [&](int kind) {
    return kind == kGKindPoint ? point(1, 2) : kind == kGKindLine ? line(0.6, 0.8) : circle();
  };
  for (const EdgeCase& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* const a = make(c.a_kind);
    ZRV2_g_node* const b = make(c.b_kind);
    ZRV2_d_node* const d = join(a, b, c.kind);
    if (c.non_algebraic) d->status = NON_ALGEBRAIC;
    if (c.held) d->d_flags |= ZRV2_d_node::kHeld;
    ZRV2_split_with_angles with(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &markers);
    ZRV2_split_without_angles without(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &markers);
    for (auto [split, expected] : {std::pair<ZRV2_split*, bool>{&with, c.edge_with_angles},
                                   std::pair<ZRV2_split*, bool>{&without, c.edge_without_angles}}) {
      SCOPED_TRACE(split->ignores_angles() != 0 ? "without angles" : "with angles");
      ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
      ZRV2_split_vertex* const root = split->build_graph(a, mark);
      ASSERT_NE(root, nullptr);
      EXPECT_EQ(root->degree, expected ? 1 : 0);
      ZRV2_split_vertex* const far = ZRV2_split::vertex_of(b);
      EXPECT_EQ(far != nullptr, expected);
      if (far != nullptr) {
        EXPECT_EQ(far->degree, 1);
        EXPECT_EQ(far->parent_edge != nullptr ? far->parent_edge->source : nullptr, root);
        EXPECT_EQ(root->descendants, 2);
      }
      mark.clear_mark(a);
      mark.clear_mark(b);
      split->reset();
      EXPECT_EQ(ZRV2_split::vertex_of(a), nullptr);
      EXPECT_EQ(ZRV2_split::vertex_of(b), nullptr);
    }
    d->erase();
  }
}

// Two points made one by an identity share a vertex, and the constraints met at either of them
// count at that vertex: a triangle p0/p1, q, r where the identified points carry one side each.
// Reset clears the vertex from both.
TEST_F(SplitGraphBuildTest, IdentifiedPointsShareOneVertex) {
  ZRV2_g_node* const p0 = point(0, 0);
  ZRV2_g_node* const p1 = point(0, 0);
  ZRV2_g_node* const q = point(4, 0);
  ZRV2_g_node* const r = point(0, 3);
  identify(p0, p1);
  join(p0, q, DISTANCE);
  join(p1, r, DISTANCE);
  join(q, r, DISTANCE);
  ZRV2_split_with_angles split(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, &markers);
  ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
  ZRV2_split_vertex* const root = split.build_graph(p0, mark);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(ZRV2_split::vertex_of(p1), root);
  EXPECT_EQ(vertex_count(split), 3);
  EXPECT_EQ(root->degree, 2);
  EXPECT_EQ(ZRV2_split::vertex_of(q)->degree, 2);
  EXPECT_EQ(ZRV2_split::vertex_of(r)->degree, 2);
  EXPECT_EQ(root->descendants, 3);
  for (ZRV2_g_node* g : {p0, p1, q, r}) mark.clear_mark(g);
  split.reset();
  EXPECT_EQ(ZRV2_split::vertex_of(p0), nullptr);
  EXPECT_EQ(ZRV2_split::vertex_of(p1), nullptr);
}

// Two bodies joined at a and b split into pieces; run out of recursion budget part way through the
// construction, the same model leaves no marker and no split copy, the budget is given back whole,
// and reset clears the abort for the next part.
TEST_F(SplitGraphBuildTest, BudgetRunOutLeavesNoMarkerAndNoCopy) {
  ZRV2_g_node* const a = placed(0, 0);
  ZRV2_g_node* const b = placed(10, 0);
  ZRV2_g_node* const x = placed(3, -6);
  ZRV2_g_node* const y = placed(8, -7);
  ZRV2_g_node* const u = placed(2, 6);
  ZRV2_g_node* const v = placed(9, 7);
  ZRV2_g_node* const w = placed(-3, 9);
  for (auto [p, q] : std::vector<std::pair<ZRV2_g_node*, ZRV2_g_node*>>{
           {a, x}, {a, y}, {b, x}, {b, y}, {x, y}, {u, v}, {v, w}, {w, u}, {u, a}, {w, a}, {v, b}})
    join(p, q, DISTANCE);
  auto list_copies = [&] {
    int n = 0;
    ZRV2_node* g = list.head;
    do {
      if (g->as_g_node() != nullptr && g->as_g_node()->get_split_original() != nullptr) ++n;
      g = g->next;
    } while (g != list.head);
    return n;
  };
  for (const bool starved : {false, true}) {
    SCOPED_TRACE(starved ? "starved" : "full budget");
    ZRV2_split_with_angles split(&dims, nullptr, &list, &dimension_system.unknown_list, &resolved,
                                 &dimension_system.unresolvable_list, 0, &markers);
    const std::int32_t budget = starved ? 250 : dimension_system.recursion_budget;
    dimension_system.recursion_budget = budget;
    {
      ZRV2_auto_reset_flag mark(&ctx()->flag_pool);
      split.split_all(mark);
      EXPECT_EQ(split.aborted, 0);  // reset ran
      ZRV2_node* g = list.head;
      int marked = 0;
      int total = 0;
      do {
        ++total;
        if (mark.is_marked(g)) ++marked;
        g = g->next;
      } while (g != list.head);
      // split_all clears its own mark from the lists when it is done.
      EXPECT_EQ(marked, 0);
      EXPECT_GT(total, 7 - 1);
    }
    EXPECT_EQ(dimension_system.recursion_budget, budget);
    if (starved) {
      EXPECT_EQ(markers.count(), 0u);
      EXPECT_EQ(list_copies(), 0);
    } else {
      EXPECT_GE(markers.count(), 1u);
      EXPECT_GT(list_copies(), 0);
      while (!markers.empty()) static_cast<ZRV2_split_marker_g_node*>(markers.pop())->discard();
    }
    dimension_system.recursion_overflow = 0;
  }
}

}  // namespace
