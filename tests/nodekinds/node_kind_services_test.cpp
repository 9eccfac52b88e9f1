// Relation enquiries of constraints, marker nodes, the minimum distance constraint, jiggle limits
// and link solution codes.

#include <gtest/gtest.h>

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/analysis/jiggle.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/closed_form_codes.h"
#include "nodes/constraints/jiggle_limits.h"
#include "nodes/constraints/link_solution_codes.h"
#include "nodes/constraints/minimum_d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/marker_g_node.h"
#include "nodes/relation_enquiries.h"
#include "nodekinds/queries_fixture.h"

namespace {

using queries_test::FakeSpoke;
using queries_test::QueriesTest;

// An equal-dimension constraint with its third and fourth geometries.
class FourGeometryDNode : public ZRV2_d_node {
 public:
  FourGeometryDNode(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d, ZRV2_node_list* list, int kind_)
      : ZRV2_d_node(nullptr, a, b, list, kind_, nullptr, 0), third(c), fourth(d) {}
  ZRV2_g_node* dependency_geometry_3() override { return third; }
  ZRV2_g_node* dependency_geometry_4() override { return fourth; }
  ZRV2_g_node* third;
  ZRV2_g_node* fourth;
};

// ---- Relation enquiries ----

TEST_F(QueriesTest, GeometriesOfAConstraintAnswerTheCountWithoutWritingAtCapacityZero) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_d_node* d = join(a, b, DISTANCE);
  ZRV2_g_node* nodes[2] = {nullptr, nullptr};
  int ids[2] = {-7, -7};
  EXPECT_EQ(d->count_dependencies(0, nodes, ids), 2);
  EXPECT_EQ(nodes[0], nullptr);
  EXPECT_EQ(ids[0], -7);
  EXPECT_EQ(d->count_dependencies(1, nodes, ids), 2);
  EXPECT_EQ(nodes[0], a);
  EXPECT_EQ(ids[0], a->get_id());
  EXPECT_EQ(nodes[1], nullptr);
  // A constraint between a node and itself reports it once.
  ZRV2_d_node* self = join(a, a, IDENTICAL);
  EXPECT_EQ(self->count_dependencies(0, nullptr, nullptr), 1);
}

TEST_F(QueriesTest, EqualDimensionReportsAPublicFourthButNotAnInternalThird) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* internal = star_node();
  ZRV2_g_node* d = point(2, 0);
  auto* e = new FourGeometryDNode(a, b, internal, d, &dims, EQUAL_DISTANCE);
  ZRV2_g_node* nodes[4] = {};
  ASSERT_EQ(e->count_dependencies(4, nodes, nullptr), 3);
  EXPECT_EQ(nodes[0], a);
  EXPECT_EQ(nodes[1], b);
  EXPECT_EQ(nodes[2], d);
  // A fourth equal to an end is not reported again.
  e->fourth = a;
  EXPECT_EQ(e->count_dependencies(0, nullptr, nullptr), 2);
  // The pointer form used by the interface agrees.
  void* pointers[4] = {};
  EXPECT_EQ(zrv2_d_node_count_dependencies(e, 4, nodes, pointers), 2);
  EXPECT_EQ(pointers[0], a->application_pointer());
}

TEST_F(QueriesTest, SymmetricConstraintReportsItsAxis) {
  ZRV2_g_node* a = point(0, 1);
  ZRV2_g_node* b = point(0, -1);
  ZRV2_g_node* axis = line();
  auto* s = new ZRV2_symmetric_d_node(nullptr, a, b, axis, &dims, nullptr, 0);
  ZRV2_g_node* nodes[3] = {};
  ASSERT_EQ(s->count_dependencies(3, nodes, nullptr), 3);
  EXPECT_EQ(nodes[2], axis);
}

TEST_F(QueriesTest, DependencyArrayReportsPublicUnmarkedNodesOnce) {
  ZRV2_g_node* a = point();
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* internal = star_node();
  ZRV2_g_node* array[] = {a, internal, b, a, nullptr};
  ZRV2_stack<ZRV2_node> stack;
  ZRV2_g_node* nodes[1] = {};
  int ids[1] = {};
  {
    ZRV2_auto_reset_flag flag(a);
    EXPECT_EQ(zrv2_list_dependency_array(array, flag, stack, 1, nodes, ids), 2);
    EXPECT_TRUE(flag.is_marked(b));
  }
  EXPECT_EQ(nodes[0], a);
  EXPECT_EQ(stack.count(), 2u);
  expect_no_marks();
}

TEST_F(QueriesTest, ConstraintWithoutVariableReportsNone) {
  ZRV2_d_node* d = join(point(), point(1, 0), DISTANCE);
  ZRV2_g_node* v = nullptr;
  EXPECT_EQ(d->get_variable_nodes(&v, nullptr), 0);
  EXPECT_EQ(zrv2_d_node_variable_nodes(d, &v, nullptr), 0);
  EXPECT_EQ(zrv2_find_p_node_of_d_node(d, line(), nullptr), nullptr);
}

// ---- Markers and the minimum distance ----

TEST_F(QueriesTest, InstanceMarkersReadTheirPairsFromTheSpokeStars) {
  ZRV2_g_node* hub = point();
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* a_image = point(2, 0);
  ZRV2_g_node* b = point(1, 1);
  ZRV2_g_node* b_image = point(2, 1);
  ZRV2_g_node* s1 = star_node();
  ZRV2_g_node* s2 = star_node();
  auto* first = new FakeSpoke(hub, s1, &dims, EQUAL_RELATIVE_TRANSFORM_CEN, a, a_image, hub);
  auto* second = new FakeSpoke(hub, s2, &dims, EQUAL_RELATIVE_TRANSFORM_CEN, b, b_image, hub);
  second->state = 2;  // lost its positional part
  auto* one = new ZRV2_one_point_instance_marker(hub, first->first_link(), &list);
  auto* two = new ZRV2_two_point_instance_marker(hub, first->first_link(), second->first_link(), &list);
  auto* split = new ZRV2_marker_g_node(&list, 3, &dimension_system, ctx());
  EXPECT_EQ(one->kind(), kGKindNotGeometry);
  EXPECT_EQ(one->point_count(), 1);
  EXPECT_EQ(two->point_count(), 2);
  EXPECT_EQ(one->as_instance_marker(), one);
  EXPECT_EQ(split->as_instance_marker(), nullptr);
  EXPECT_EQ(split->marker_value, 3);
  EXPECT_EQ(one->marker_value, 0);
  EXPECT_TRUE(one->is_collectable());
  ZRV2_g_node* x = nullptr;
  ZRV2_g_node* y = nullptr;
  int flag = -1;
  one->instance_pair(5, &x, &y, &flag);
  EXPECT_EQ(x, a);
  EXPECT_EQ(y, a_image);
  EXPECT_EQ(flag, 0);
  two->instance_pair(1, &x, &y, &flag);
  EXPECT_EQ(x, b);
  EXPECT_EQ(y, b_image);
  EXPECT_EQ(flag, 1);
  two->instance_pair(0, &x, &y, &flag);
  EXPECT_EQ(x, a);
  EXPECT_EQ(flag, 0);
  // Collection: the pair and the marked node join; the one-point marker reports its first geometry.
  ZRV2_stack<ZRV2_node> stack;
  {
    ZRV2_auto_reset_flag mark(hub);
    ZRV2_g_node* out = nullptr;
    EXPECT_EQ(one->visit_for_collection(mark, stack, &out), 1);
    EXPECT_EQ(out, a);
    EXPECT_TRUE(mark.is_marked(hub));
    EXPECT_EQ(two->visit_for_collection(mark, stack, &out), 1);
    EXPECT_EQ(out, s1);
  }
  expect_no_marks();
}

TEST_F(QueriesTest, InstanceMarkerWithoutAMatchLeavesTheMarkedNodeNotConsistent) {
  ZRV2_g_node* hub = point();
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* s = star_node();
  auto* spoke = new FakeSpoke(hub, s, &dims, EQUAL_RELATIVE_TRANSFORM_CEN, a, nullptr, hub);
  auto* marker = new ZRV2_one_point_instance_marker(hub, spoke->first_link(), &list);
  ZRV2_g_node::evaluate_record request;
  request.argument = 1;  // report changes
  EXPECT_EQ(marker->evaluate_constraints(request), 0);
  EXPECT_EQ(hub->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(zrv2_change_code_for_mode(hub), 0);
  EXPECT_EQ(zrv2_change_code_for_mode(marker), 0);
  EXPECT_NE(marker->flags & 1u, 0u);  // marked modified
}

TEST_F(QueriesTest, InstanceMarkerMatchingItsPairSucceeds) {
  ZRV2_g_node* hub = point();
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* a_image = point(2, 0);
  for (ZRV2_g_node* g : {hub, a, a_image}) g->geometry_object()->load_from_owner();
  ZRV2_g_node* s = star_node();
  auto* spoke = new FakeSpoke(hub, s, &dims, EQUAL_RELATIVE_TRANSFORM_CEN, a, a_image, hub);
  auto* marker = new ZRV2_one_point_instance_marker(hub, spoke->first_link(), &list);
  ZRV2_g_node::evaluate_record request;
  EXPECT_EQ(marker->evaluate_constraints(request), 1);
  EXPECT_NE(hub->status, NOT_CONSISTENT_UNKNOWN);
  EXPECT_EQ(zrv2_change_code_for_mode(hub), 2);
}

TEST_F(QueriesTest, MinimumDistanceIsAPlainDistanceThatSaysSo) {
  auto* m = new ZRV2_minimum_d_node(nullptr, point(), point(1, 0), &dims);
  EXPECT_EQ(m->kind, DISTANCE);
  EXPECT_EQ(m->is_minimum_d_node(), 1);
  EXPECT_EQ(join(point(), point(), DISTANCE)->is_minimum_d_node(), 0);
}

// ---- Jiggle limits ----

class JiggleLimitTest : public QueriesTest {
 protected:
  // Nodes whose geometry holds the application's position.
  ZRV2_g_node* loaded(ZRV2_g_node* g) {
    g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_g_node* at(double x, double y) { return loaded(point(x, y)); }
  ZRV2_g_node* circle_at(double x, double y, double r) { return loaded(add(app.add_circle(x, y, r), kGKindCircle)); }
  static ZRV2_transform_2d move_by(double x, double y) {
    ZRV2_transform_2d t;
    t.tx = x;
    t.ty = y;
    return t;
  }
};

TEST_F(JiggleLimitTest, PointOnASmallCircleMovesATenthOfItsRadius) {
  ZRV2_g_node* p = at(2, 0);
  ZRV2_g_node* c = circle_at(0, 0, 2);
  number({p, c});
  join(p, c, COINCIDENT);
  ZRV2_jiggle settings;
  settings.factor = 1.0;
  ASSERT_TRUE(zrv2_jiggle_factor_for_point(settings, p, move_by(10, 0)));
  EXPECT_NEAR(settings.factor, 0.02, 1e-12);  // the move of 10 is cut to 0.2
}

TEST_F(JiggleLimitTest, NeighbourOnTheCircleHalvesTheDistance) {
  ZRV2_g_node* p = at(100, 0);
  ZRV2_g_node* q = at(100, 0.5);
  ZRV2_g_node* c = circle_at(0, 0, 100);
  number({p, q, c});
  join(p, c, COINCIDENT);
  join(q, c, COINCIDENT);
  ZRV2_jiggle settings;
  settings.factor = 2.0;
  ASSERT_TRUE(zrv2_jiggle_factor_for_point(settings, p, move_by(0, 1)));
  EXPECT_NEAR(settings.factor, 2.0 * 0.25, 1e-12);
}

TEST_F(JiggleLimitTest, SmallMovesAndOtherKindsKeepTheFactor) {
  ZRV2_g_node* p = at(2, 0);
  ZRV2_g_node* c = circle_at(0, 0, 2);
  number({p, c});
  join(p, c, COINCIDENT);
  ZRV2_jiggle settings;
  settings.factor = 1.0;
  EXPECT_FALSE(zrv2_jiggle_factor_for_point(settings, p, move_by(0.1, 0)));
  EXPECT_DOUBLE_EQ(settings.factor, 1.0);
  EXPECT_FALSE(zrv2_jiggle_factor_for_point(settings, c, move_by(10, 0)));
  EXPECT_FALSE(zrv2_jiggle_factor_for_point(settings, nullptr, move_by(10, 0)));
}

TEST_F(JiggleLimitTest, MoveTowardsAPointSharingALineStopsHalfway) {
  ZRV2_g_node* p = at(0, 0);
  ZRV2_g_node* q = at(1, 0);
  ZRV2_g_node* l = loaded(line());
  number({p, q, l});
  join(p, l, COINCIDENT);
  join(q, l, COINCIDENT);
  ZRV2_transform_2d t = move_by(4, 0);
  ASSERT_TRUE(zrv2_limit_point_jiggle_near_coincidences(p, t));
  EXPECT_NEAR(t.tx, 0.5, 1e-12);
  EXPECT_NEAR(t.ty, 0.0, 1e-12);
  // A move already short enough stays.
  ZRV2_transform_2d small = move_by(0.3, 0);
  EXPECT_FALSE(zrv2_limit_point_jiggle_near_coincidences(p, small));
  EXPECT_DOUBLE_EQ(small.tx, 0.3);
}

// The neighbour's own coincidence with the line counts once pruning has released it (the point
// still lies there); a released coincidence of the moved point itself does not lead anywhere.
TEST_F(JiggleLimitTest, ReleasedCoincidencesOfTheNeighbourStillLimitTheMove) {
  ZRV2_g_node* p = at(0, 0);
  ZRV2_g_node* q = at(1, 0);
  ZRV2_g_node* l = loaded(line());
  number({p, q, l});
  ZRV2_d_node* own = join(p, l, COINCIDENT);
  join(q, l, COINCIDENT)->deactivate_ends();
  ZRV2_transform_2d t = move_by(4, 0);
  ASSERT_TRUE(zrv2_limit_point_jiggle_near_coincidences(p, t));
  EXPECT_NEAR(t.tx, 0.5, 1e-12);
  own->deactivate_ends();
  ZRV2_transform_2d free_move = move_by(4, 0);
  EXPECT_FALSE(zrv2_limit_point_jiggle_near_coincidences(p, free_move));
  EXPECT_DOUBLE_EQ(free_move.tx, 4.0);
}

// ---- Link solution codes ----

TEST_F(QueriesTest, OneLinkCodesByKindAndEndGeometry) {
  ZRV2_g_node* l1 = line();
  ZRV2_g_node* l2 = line(0, 1);
  ZRV2_g_node* p1 = point();
  ZRV2_g_node* p2 = point(1, 0);
  struct row {
    ZRV2_g_node* a;
    ZRV2_g_node* b;
    int kind;
    int equations;
    int expected;
  } rows[] = {
      {l1, l2, CONCENTRIC, 2, -1},  // two equations on a LINE end: numerical
      {p1, p2, CONCENTRIC, 2, 0},   // on a POINT end: nothing to choose
      {p1, p2, RADIUS, 1, 0},       // a kind that is not classified
  };
  for (const row& r : rows) {
    ZRV2_d_node* d = join(r.a, r.b, r.kind);
    d->equation_count_ = r.equations;
    EXPECT_EQ(zrv2_link_closed_form_code(d->first_link(), 1, nullptr), r.expected) << "kind " << r.kind;
  }
}

TEST_F(QueriesTest, ThreeLinkPointConfigurationTest) {
  ZRV2_g_node* p = point();
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(0, 1);
  ZRV2_g_node* l = line(1, 1);
  ZRV2_h_node* da = join(p, a, DISTANCE)->first_link();
  ZRV2_h_node* db = join(p, b, DISTANCE)->first_link();
  ZRV2_h_node* cl = join(p, l, COINCIDENT)->first_link();
  EXPECT_TRUE(zrv2_three_link_chirality_records(da, db, cl, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
  // Three links of one class, or a repeated end, are not the configuration.
  ZRV2_h_node* dl = join(p, l, DISTANCE)->first_link();
  EXPECT_FALSE(zrv2_three_link_chirality_records(da, db, dl, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
  EXPECT_FALSE(zrv2_three_link_chirality_records(da, da, cl, nullptr, nullptr, nullptr, nullptr, 0, nullptr));
  EXPECT_EQ(zrv2_three_link_point_side(da, db, dl, nullptr, nullptr, nullptr), 0);
}

TEST_F(QueriesTest, ThreeLinkPointSideIsTheChiralityOfItsTriangleWithThePointEnds) {
  // Distances from the point to A (1, 0) and B (0, 1) and a coincidence with a line: the two
  // distances leave two mirror positions about the line A -> B, and the code tells which side the
  // point is on now. The side follows the point, not the order the constraints were made in.
  struct row {
    double x, y;
    int expected;
  };
  const row rows[] = {
      {0.2, 0.2, ZRV_HALF_SPACE_LEFT},   // the origin's side of A -> B
      {1.0, 1.0, ZRV_HALF_SPACE_RIGHT},  // the mirror side
      {0.5, 0.5, 0},                     // on the line: undecided
  };
  for (const row& r : rows) {
    ZRV2_g_node* p = point(r.x, r.y);
    ZRV2_g_node* a = point(1, 0);
    ZRV2_g_node* b = point(0, 1);
    ZRV2_g_node* l = line(1, 1);
    for (ZRV2_g_node* g : {p, a, b, l}) g->reload_geometry(1, 1);  // positions from the application
    ZRV2_h_node* da = join(p, a, DISTANCE)->first_link();
    ZRV2_h_node* db = join(p, b, DISTANCE)->first_link();
    ZRV2_h_node* cl = join(p, l, COINCIDENT)->first_link();
    int valid = 1;
    EXPECT_EQ(zrv2_three_link_point_side(da, db, cl, &valid, p->solve_state(), p->context), r.expected)
        << r.x << ", " << r.y;
    // With the point ends taken the other way round the line turns and the side flips.
    const int flipped = r.expected == 0 ? 0 : 3 - r.expected;
    EXPECT_EQ(zrv2_three_link_point_side(db, da, cl, &valid, p->solve_state(), p->context), flipped);
  }
}

TEST_F(QueriesTest, ThreeLinkPointSideWithCoincidentPointEndsAsksTheThirdLink) {
  // Both point ends at (1, 0): no line runs through them, so the third link (a point-line
  // coincidence, one equation) gives its own closed-form code, which is never a side code here.
  ZRV2_g_node* p = point(0.3, 0.4);
  ZRV2_g_node* a = point(1, 0);
  ZRV2_g_node* b = point(1, 0);
  ZRV2_g_node* l = line(1, 1);
  for (ZRV2_g_node* g : {p, a, b, l}) g->reload_geometry(1, 1);
  ZRV2_h_node* da = join(p, a, DISTANCE)->first_link();
  ZRV2_h_node* db = join(p, b, DISTANCE)->first_link();
  ZRV2_d_node* on = join(p, l, COINCIDENT);
  int valid = 1;
  const int own = zrv2_link_closed_form_code(on->first_link(), 1, &valid);
  valid = 1;
  EXPECT_EQ(zrv2_three_link_point_side(da, db, on->first_link(), &valid, p->solve_state(), p->context), own);
}

TEST_F(QueriesTest, PruneCollectorReceivesReleasedConstraints) {
  ZRV2_d_node* d = join(point(), point(1, 0), DISTANCE);
  ZRV2_stack<ZRV2_d_node> collected;
  dimension_system.set_prune_collector(&collected);
  EXPECT_EQ(dimension_system.prune_collector(), &collected);
  dimension_system.note_prune_change(d);
  dimension_system.note_prune_change(nullptr);
  dimension_system.set_prune_collector(nullptr);
  dimension_system.note_prune_change(d);
  ASSERT_EQ(collected.count(), 1u);
  EXPECT_EQ(collected.at(0), d);
}

TEST(LinkUtilitiesTest, PushFrontAndWordGuard) {
  zrv2_node_data_record r1;
  zrv2_node_data_record r2;
  zrv2_node_data_record* head = nullptr;
  ZRV2_node n1;
  ZRV2_node n2;
  int data = 5;
  zrv2_push_front(&r1, &head, &n1, &data);
  zrv2_push_front(&r2, &head, &n2, nullptr);
  ASSERT_EQ(head, &r2);
  EXPECT_EQ(head->node, &n2);
  EXPECT_EQ(head->next, &r1);
  EXPECT_EQ(r1.data, &data);
  std::int32_t word = 3;
  {
    zrv2_word_guard guard(&word);
    word = 9;
    zrv2_restore_word_guard(&guard);
    EXPECT_EQ(word, 3);
    word = 11;
  }
  EXPECT_EQ(word, 3);
}

}  // namespace
