// Evaluation levels spread from a dragged node, and the drag move of geometry nodes.

#include <gtest/gtest.h>

#include <pthread.h>

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "graph/level_record.h"
#include "interface/option_table.h"
#include "nodekinds/eqparam_fixture.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/graph_walk_fixture.h"
#include "nodes/r_node.h"
#include "prune/midpoint_star.h"
#include "resolve/support_record.h"
#include "support/pattern_nodes.h"
#include "support/small_stack.h"

namespace {

using graph_test::GraphTest;

class LevelTest : public GraphTest {
 protected:
  static ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->reload_geometry(0, 0);
    return g;
  }
};

TEST_F(LevelTest, LevelsGrowPerConstraintCrossedExceptAcrossMergingOnesAndStopAtFixedGeometry) {
  ZRV2_g_node* start = loaded(point(0, 0));
  ZRV2_g_node* q = loaded(point(3, 4));
  ZRV2_g_node* c = circle();
  ZRV2_g_node* sized = circle();
  ZRV2_g_node* fixed = loaded(point(9, 9));
  ZRV2_g_node* beyond = loaded(point(8, 8));
  fixed->fixity = kFixityFixed;
  join(start, q, DISTANCE);
  join(q, c, CONCENTRIC);
  join(c, sized, EQUAL_RADIUS);
  join(start, fixed, DISTANCE);
  join(fixed, beyond, DISTANCE);

  const std::int32_t budget = dimension_system.recursion_budget;
  start->set_evaluation_level(1, start, nullptr);
  EXPECT_EQ(start->level, 1);
  EXPECT_EQ(q->level, 2);
  EXPECT_EQ(c->level, 2);        // CONCENTRIC keeps the level
  EXPECT_EQ(sized->level, -1);   // a size relation is not crossed
  EXPECT_EQ(fixed->level, -1);   // fixed geometry takes no level ...
  EXPECT_EQ(beyond->level, -1);  // ... and passes none on
  EXPECT_DOUBLE_EQ(start->level_root_distance(), 0.0);
  EXPECT_NEAR(q->level_root_distance(), 5.0, 1e-9);
  EXPECT_EQ(dimension_system.recursion_budget, budget);
}

// The variable of a constraint takes the level of the node the walk crossed it from, not the
// next one: the variable and the constraint's far end are levelled as one step.
TEST_F(LevelTest, AConstraintsVariableTakesTheLevelOfTheNodeItIsReachedFrom) {
  ZRV2_g_node* start = loaded(point(0, 0));
  ZRV2_g_node* next = loaded(point(3, 4));
  ZRV2_d_node* const driven = join(start, next, DISTANCE);
  auto* const variable = new ZRV2_variable_g_node(nullptr, &list, driven, &dimension_system.counts, ctx());
  ASSERT_NE(driven->variable_link, nullptr);
  start->set_evaluation_level(1, start, nullptr);
  EXPECT_EQ(next->level, 2);
  EXPECT_EQ(variable->level, 1);
}

// A midpoint constraint hands the walk to its midpoint geometry, one level further, and not to its
// other end.
TEST_F(LevelTest, AMidpointConstraintLevelsItsMidpointInsteadOfItsOtherEnd) {
  ZRV2_g_node* start = loaded(point(0, 0));
  ZRV2_g_node* other_end = loaded(point(4, 0));
  ZRV2_g_node* midpoint = loaded(point(2, 0));
  new ZRV2_midpoint_d_node(nullptr, start, other_end, midpoint, &dims, nullptr, 0);
  start->set_evaluation_level(1, start, nullptr);
  EXPECT_EQ(midpoint->level, 2);
  EXPECT_EQ(other_end->level, -1);
}

// A constraint whose help point on the far end shares an equal-parameter group hands the walk to the
// other ends of the group's other constraints, one level further, also when the far end is fixed and
// takes no level itself. A constraint on the same curve outside the group is not reached.
class HelpGroupLevelTest : public eqparam_test::EqparamTest {};

TEST_F(HelpGroupLevelTest, EndsOfConstraintsWhoseHelpPointsShareAGroupAreLevelledTogether) {
  for (const bool fixed : {true, false}) {
    SCOPED_TRACE(fixed ? "fixed curve" : "free curve");
    ZRV2_g_node* const k = curve();
    if (fixed) k->fixity = kFixityFixed;
    ZRV2_g_node* p[3] = {};
    ZRV2_p_node* h[3] = {};
    for (int i = 0; i < 3; ++i) {
      p[i] = point();
      at(COINCIDENT, k, p[i], 0.5 * (i + 1), &h[i]);
    }
    int counter = 1;
    ASSERT_EQ(h[0]->tie_into_group(h[1], &counter, &list, &dims), 1);
    p[0]->set_evaluation_level(1, p[0], nullptr);
    EXPECT_EQ(p[1]->level, 2);
    EXPECT_EQ(k->level, fixed ? -1 : 2);
    EXPECT_EQ(p[2]->level, fixed ? -1 : 3);
  }
}

TEST_F(LevelTest, LowerLevelReachedLaterIsSpreadAgain) {
  ZRV2_g_node* start = loaded(point(0, 0));
  ZRV2_g_node* n = loaded(point(1, 0));
  ZRV2_g_node* m = loaded(point(2, 0));
  join(start, n, DISTANCE);
  join(n, m, DISTANCE);
  n->set_evaluation_level(4, n, nullptr);
  EXPECT_EQ(m->level, 5);
  start->set_evaluation_level(1, start, nullptr);
  EXPECT_EQ(n->level, 2);
  EXPECT_EQ(m->level, 3);
  n->set_evaluation_level(6, n, nullptr);  // a higher level changes nothing
  EXPECT_EQ(n->level, 2);
}

// A chain as long as a host likes, spread from its first point on a thread with a 256 KiB stack:
// every link raises the level by one, and the budget each level held comes back. (With a call per
// node the stack guard stopped the spread where the stack ran low, under the sanitisers before the
// middle of the chain, and the rest of it kept no level.)
TEST_F(LevelTest, LevelsSpreadAlongALongChainOnASmallStack) {
  constexpr int kLinks = 3000;
  std::vector<ZRV2_g_node*> chain{loaded(point(0, 0))};
  for (int i = 1; i <= kLinks; ++i) {
    chain.push_back(loaded(point(i, 0)));
    join(chain[i - 1], chain[i], DISTANCE);
  }
  const std::int32_t budget = dimension_system.recursion_budget;
  struct Run {
    ZRV2_g_node* start;
    int result = -1;
  } run{chain.front()};
  pthread_attr_t attributes;
  ASSERT_EQ(pthread_attr_init(&attributes), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attributes, 256 * 1024), 0);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attributes,
                [](void* argument) -> void* {
                  Run& r = *static_cast<Run*>(argument);
                  r.result = r.start->set_evaluation_level(1, r.start, nullptr);
                  return nullptr;
                },
                &run),
            0);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
  pthread_attr_destroy(&attributes);
  EXPECT_EQ(run.result, 1);
  for (int i : {0, 1, kLinks / 2, kLinks}) EXPECT_EQ(chain[i]->level, i + 1) << "link " << i;
  EXPECT_NEAR(chain.back()->level_root_distance(), kLinks, 1e-9);
  EXPECT_EQ(dimension_system.recursion_budget, budget);
}

// An abort asked for by the host ends the walk at the next constraint: the start keeps the level it
// took, nothing beyond it is levelled, and the budget comes back whole.
TEST_F(LevelTest, AbortEndsTheWalkAtTheNextConstraint) {
  ZRV2_g_node* start = loaded(point(0, 0));
  ZRV2_g_node* next = loaded(point(1, 0));
  join(start, next, DISTANCE);
  const std::int32_t budget = dimension_system.recursion_budget;
  ctx()->options->set(ZRV_OP_ABORT_ON);
  app.abort_answer = 1;
  EXPECT_EQ(start->set_evaluation_level(1, start, nullptr), 1);
  EXPECT_EQ(start->level, 1);
  EXPECT_EQ(next->level, -1);
  EXPECT_GT(app.abort_polls, 0);
  EXPECT_EQ(dimension_system.recursion_budget, budget);
  app.abort_answer = 0;
  ctx()->options->set(ZRV_OP_ABORT_OFF);
}

TEST_F(LevelTest, ExhaustedBudgetLeavesTheStartWithoutALevel) {
  ZRV2_g_node* start = point();
  dimension_system.recursion_budget = 40;
  EXPECT_EQ(start->set_evaluation_level(1, start, nullptr), 0);
  EXPECT_EQ(start->level, -1);
  EXPECT_EQ(dimension_system.recursion_budget, 40);
}

TEST_F(LevelTest, PointLineRecordMeasuresToTheFixedLinesThroughTheDraggedPoint) {
  ZRV2_g_node* dragged = loaded(point(0, 3));
  ZRV2_g_node* fixed_line = loaded(add(app.add_line(0, 3, 1, 0), kGKindLine));
  ZRV2_g_node* on_line = loaded(point(5, 5));
  ZRV2_g_node* elsewhere = loaded(point(5, 4));
  fixed_line->fixity = kFixityFixed;
  fixed_line->identity_class = 7;  // as the class numbering leaves it
  join(dragged, fixed_line, COINCIDENT);
  join(on_line, fixed_line, COINCIDENT);
  ZRV2_point_line_record record(nullptr, nullptr);
  zrv2_point_line_record_init(record, dragged);
  ASSERT_EQ(record.lines.count(), 1u);
  EXPECT_NEAR(record.nearest_line_distance(on_line, 10.0), 2.0, 1e-9);
  EXPECT_DOUBLE_EQ(record.nearest_line_distance(elsewhere, 10.0), 10.0);   // not tied to the line
  EXPECT_DOUBLE_EQ(record.nearest_line_distance(fixed_line, 10.0), 10.0);  // lines are not measured
  expect_no_marks();
}

class DragTest : public GraphTest {
 protected:
  // Geometry at the application's position (nodes are made without reading it).
  static ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->reload_geometry(0, 0);
    return g;
  }
  static ZRV2_transform_2d shift(double x, double y) {
    ZRV2_transform_2d t;
    t.tx = x;
    t.ty = y;
    return t;
  }
  static ZRV2_vector_2d where(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->reference_point(p, 1);
    return p;
  }
};

TEST_F(DragTest, RigidDragMovesResolvedNodesJoinedByCentreConstraints) {
  ZRV2_g_node* dragged = loaded(point(1, 1));
  ZRV2_g_node* centred = loaded(circle());
  ZRV2_g_node* unresolved = loaded(point(5, 5));
  join(dragged, centred, CONCENTRIC);
  join(centred, unresolved, CONCENTRIC);
  dragged->status = centred->status = RESOLVED;
  unresolved->status = UNRESOLVED;
  dragged->transform_to(ZRV_DT_GENERAL, shift(3, 4), nullptr, 1);
  EXPECT_DOUBLE_EQ(where(dragged).x, 4.0);
  EXPECT_DOUBLE_EQ(where(dragged).y, 5.0);
  EXPECT_DOUBLE_EQ(where(centred).x, 3.0);
  EXPECT_DOUBLE_EQ(where(unresolved).x, 5.0);  // not RESOLVED: left where it is
  EXPECT_NE(dragged->flags & 1u, 0u);          // marked modified
  expect_no_marks();
}

TEST_F(DragTest, PointWithHelpPointStaysWhileItsHelpPointGoesToTheTarget) {
  ZRV2_g_node* dragged = loaded(point(1, 1));
  ZRV2_g_node* help = loaded(point(0, 0));
  dragged->make_support_record();
  dragged->support->partner = help;
  dragged->status = RESOLVED;
  dragged->transform_to(ZRV_DT_GENERAL, shift(3, 4), nullptr, 1);
  EXPECT_DOUBLE_EQ(where(dragged).x, 1.0);
  EXPECT_DOUBLE_EQ(where(dragged).y, 1.0);
  EXPECT_DOUBLE_EQ(where(help).x, 4.0);
  EXPECT_DOUBLE_EQ(where(help).y, 5.0);
  EXPECT_EQ(dragged->support_mode(), 6);
}

// A node held by a help line only goes to the drag target itself, alone: the resolved circle
// concentric with it, which a plain rigid drag carries along, stays.
TEST_F(DragTest, NodeWithOnlyAHelpLineMovesAloneToTheTarget) {
  ZRV2_g_node* dragged = loaded(point(1, 1));
  ZRV2_g_node* centred = loaded(circle());
  ZRV2_g_node* help_line = loaded(line());
  join(dragged, centred, CONCENTRIC);
  dragged->status = centred->status = RESOLVED;
  dragged->make_support_record();
  dragged->support->second_node = help_line;
  dragged->transform_to(ZRV_DT_GENERAL, shift(3, 4), nullptr, 1);
  EXPECT_DOUBLE_EQ(where(dragged).x, 4.0);
  EXPECT_DOUBLE_EQ(where(dragged).y, 5.0);
  EXPECT_DOUBLE_EQ(where(centred).x, 0.0);
  EXPECT_NE(dragged->flags & 1u, 0u);  // marked modified
  EXPECT_EQ(dragged->support_mode(), 6);
}

TEST_F(DragTest, PatternCentredOnADraggedPointFollowsItOnlyWhenTheSystemHasPatterns) {
  for (int patterned : {0, 1}) {
    test_patterns::pattern_holder pattern{test_patterns::make_pattern_node(&dimension_system.counts, ctx(), 1, 6)};
    ZRV2_g_node* centre = loaded(point(0, 0));
    join(centre, pattern.get(), CONCENTRIC);
    centre->status = RESOLVED;
    dimension_system.counts.patterned = patterned;
    centre->transform_to(ZRV_DT_GENERAL, shift(2, 0), nullptr, 1);
    ZRV2_transform_2d moved;
    pattern->geometry_object()->current_transform_record(moved);
    EXPECT_DOUBLE_EQ(moved.tx, patterned != 0 ? 2.0 : 0.0) << patterned;
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
}

TEST_F(DragTest, RadiusDragWithoutARadiusNodeWritesTheSizeIntoTheGeometry) {
  ZRV2_g_node* c = loaded(circle());
  const double radius = 5.0;
  c->transform_to(ZRV_DT_RADIUS, ZRV2_transform_2d(), &radius, 1);
  EXPECT_DOUBLE_EQ(c->geometry_object()->circle_radius(1), 5.0);
  EXPECT_NE(c->flags & 1u, 0u);  // marked modified
}

// A radius drag of a circle that carries a RADIUS of its own goes through that value alone while the
// value's link is active; with the link inactive the size is written into the geometry.
TEST_F(DragTest, RadiusDragGoesThroughTheCirclesRadiusValueWhileItsLinkIsActive) {
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active ? "active radius link" : "inactive radius link");
    ZRV2_g_node* c = loaded(circle());
    auto* const r = new ZRV2_r_node(new ZRV2_dimension(RADIUS, 2.0), c, &dims, RADIUS, nullptr);
    ASSERT_NE(r->end_link, nullptr);
    if (!active) r->end_link->deactivate();
    const double radius = 5.0;
    c->transform_to(ZRV_DT_RADIUS, ZRV2_transform_2d(), &radius, 1);
    EXPECT_DOUBLE_EQ(r->dimension_data()->value_holder()->value, 5.0);
    EXPECT_DOUBLE_EQ(c->geometry_object()->circle_radius(1), active ? 1.0 : 5.0);
    EXPECT_NE(c->flags & 1u, 0u);  // marked modified either way
  }
}

// A drag moves the dragged node's attached nodes, theirs and so on, each once. An offset chain is
// as long as the host makes it: the drag reaches its far end without descending the call stack,
// and a chain that leads back to the start ends.
TEST_F(DragTest, DragFollowsALongChainOfAttachedNodesToItsEnd) {
  constexpr int kLength = 200000;
  std::vector<ZRV2_g_node*> chain;
  chain.reserve(kLength);
  for (int i = 0; i < kLength; ++i) {
    ZRV2_g_node* const g = i == 0 || i + 1 == kLength ? loaded(point(i, 0)) : point(i, 0);
    g->status = RESOLVED;
    g->solution_choice = 0;
    chain.push_back(g);
  }
  for (int i = 0; i + 1 < kLength; ++i) chain[i]->add_attached_node(chain[i + 1]);
  chain.back()->add_attached_node(chain.front());
  chain.front()->transform_to(ZRV_DT_GENERAL, shift(0, 2), nullptr, 1);
  EXPECT_DOUBLE_EQ(where(chain.front()).y, 2.0);
  EXPECT_DOUBLE_EQ(where(chain.back()).y, 2.0);
  EXPECT_NE(chain.back()->flags & 1u, 0u);  // marked modified
  expect_no_marks();
  chain.back()->remove_attached_node(chain.front());
  for (int i = 0; i + 1 < kLength; ++i) chain[i]->remove_attached_node(chain[i + 1]);
}

// The rigid drag moves every resolved node of the dragged node's concentric group. A chain of
// concentric circles is as long as the host makes it: dragged on a thread with a 256 KiB stack, its
// far end moves too, and the circle beyond a distance (which merges no centres) stays. (Gathered by
// a call per node, the chain overflowed the stack.)
TEST_F(DragTest, RigidDragGathersALongConcentricChainOnASmallStack) {
  constexpr int kLength = 20000;
  std::vector<ZRV2_g_node*> chain;
  chain.reserve(kLength);
  for (int i = 0; i < kLength; ++i) {
    ZRV2_g_node* const g = loaded(circle());
    g->status = RESOLVED;
    g->solution_choice = 0;
    if (i > 0) join(chain.back(), g, CONCENTRIC);
    chain.push_back(g);
  }
  ZRV2_g_node* const beyond = loaded(circle());
  beyond->status = RESOLVED;
  join(chain.back(), beyond, DISTANCE);
  ZRV2_g_node* const start = chain.front();
  zrv_test::on_small_stack([start] { start->transform_to(ZRV_DT_GENERAL, shift(0, 2), nullptr, 1); });
  for (int i : {0, 1, kLength / 2, kLength - 1}) EXPECT_DOUBLE_EQ(where(chain[i]).y, 2.0) << "circle " << i;
  EXPECT_NE(chain.back()->flags & 1u, 0u);  // marked modified
  EXPECT_DOUBLE_EQ(where(beyond).y, 0.0);
  expect_no_marks();
}

}  // namespace
