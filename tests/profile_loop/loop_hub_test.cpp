// The loop hub node: set-up, edge sets, resolution answers and priority.

#include <gtest/gtest.h>

#include "loop_hub_fixture.h"
#include "support/fake_curves.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

namespace loop_test {
namespace {

TEST_F(LoopHubTest, SetUpJoinsTheHubToEveryLoopNodeOnce) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 4.0);
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->kind(), kGKindHxbLoopHubNode);
  EXPECT_EQ(hub->loop, loop);
  int spokes = 0;
  dimension_system.internal_d_list.for_each_flat([&](ZRV2_v_node* v) { spokes += v->is_loop_spoke(); });
  EXPECT_EQ(spokes, 8);  // four points and four lines, each once
  // A second set-up leaves the existing hub alone.
  zrv2_set_up_loop_hub(&dimension_system, loop);
  EXPECT_EQ(loop->hub, hub);
}

TEST_F(LoopHubTest, EdgeSetsFollowTheLoopAndRingOnlyWhenClosed) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  ZRV2_g_node* const q = point(1.0, 0.0);
  ZRV2_g_node* const r = point(1.0, 1.0);
  ZRV2_g_node* const a = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* const b = line(1.0, 0.0, 0.0, 1.0);
  for (bool closed : {true, false}) {
    ZRV2_hxb_loop_hub_g_node* const hub = make_loop(false, closed, 1, {{p, a, q}, {q, b, r, 0}});
    ASSERT_EQ(hub->edge_count(), 2);
    ZRV2_hxb_loop_edge* const first = hub->edge_at(1, 0);
    ZRV2_hxb_loop_edge* const last = hub->edge_at(1, 1);
    EXPECT_EQ(first->start_point(), p);
    EXPECT_EQ(first->curve(), a);
    EXPECT_EQ(first->end_point(), q);
    EXPECT_EQ(last->sense(), 0);
    EXPECT_EQ(first->next, last);
    EXPECT_EQ(last->previous, first);
    EXPECT_EQ(first->previous, closed ? last : nullptr);
    EXPECT_EQ(last->next, closed ? first : nullptr);
    // The copy set matches index for index (the hub has no duplicate graph: the nodes themselves).
    EXPECT_EQ(hub->edge_at(2, 1)->curve(), b);
    EXPECT_EQ(hub->edge_at(3, 0), nullptr);
    EXPECT_EQ(hub->edge_at(1, 2), nullptr);
    int role = -1;
    EXPECT_EQ(hub->find_edge_of_node(q, &role), first);
    EXPECT_EQ(role, 2);
    EXPECT_EQ(hub->find_edge_of_node(b, &role), last);
    EXPECT_EQ(role, 0);
    ZRV2_hxb_loop_edge stranger;
    EXPECT_EQ(hub->edge_index(&stranger), -1);
    EXPECT_EQ(hub->edge_index(last), 1);
    hub->clear_edges();
    EXPECT_EQ(hub->edge_count(), 0);
    EXPECT_EQ(hub->edges_built, 0);
    hub->erase();
    EXPECT_EQ(loop->hub, nullptr);
    loop->erase();
  }
}

TEST_F(LoopHubTest, TheHubIsNeverQueuedAndRanksByItsMovableShare) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 4.0);
  EXPECT_EQ(hub->mark_resolved(), -1);
  EXPECT_EQ(hub->requeue_for_resolution(), nullptr);
  EXPECT_EQ(hub->resolution_priority(), ZRV2_hxb_loop_hub_g_node::kEmptyPriority);
  hub->movable.push(corners[0]);
  hub->movable.push(corners[1]);
  hub->movable.push(corners[2]);
  hub->fixed.push(corners[3]);
  EXPECT_DOUBLE_EQ(hub->resolution_priority(), 0.75);
  EXPECT_DOUBLE_EQ(hub->compute_loop_value(), 0.75);
}

TEST_F(LoopHubTest, AllEdgesFixedNeedsEveryNodeFixed) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 4.0);
  EXPECT_FALSE(hub->all_edges_fixed(1));
  for (int i = 0; i < 4; ++i) {
    fixed(corners[i]);
    fixed(sides[i]);
  }
  EXPECT_TRUE(hub->all_edges_fixed(1));
  EXPECT_TRUE(hub->all_edges_fixed(0));
  EXPECT_FALSE(hub->all_edges_fixed(7));
}

TEST_F(LoopHubTest, ALoopDrivenByAFreeVariableIsLeftAlone) {
  ZRV2_g_node* const p = point(0.0, 0.0);
  ZRV2_g_node* const q = point(2.0, 0.0);
  ZRV2_g_node* const a = line(0.0, 0.0, 1.0, 0.0);
  ZRV2_g_node* variable = nullptr;
  ZRV2_hxb_loop_hub_g_node* const hub = driven_segment(p, a, q, nullptr, &variable);
  ASSERT_NE(hub, nullptr);
  hub->rebuild_edges();
  // An inactive driving link: the variable takes the loop's value, the hub has nothing to do.
  static_cast<ZRV2_ap_node*>(hub->r_links->head)->deactivate();
  EXPECT_EQ(hub->find_resolution_method(), ZRV2_hxb_loop_hub_g_node::kHubMethod);
  EXPECT_EQ(hub->mode, ZRV2_hxb_loop_hub_g_node::kModeVariable);
  EXPECT_EQ(hub->evaluate_constraints(), 1);
  EXPECT_DOUBLE_EQ(position(q).x, 2.0);
  // The driving radius node can be met by the loop only when every edge node is held.
  auto* const driving = static_cast<ZRV2_ap_node*>(hub->r_links->head)->node();
  ASSERT_NE(driving, nullptr);
  ASSERT_TRUE(driving->has_variable_link());
  EXPECT_EQ(driving->is_satisfiable(), 0);
  for (ZRV2_g_node* g : {p, a, q}) fixed(g);
  EXPECT_EQ(driving->is_satisfiable(), 1);
  variable->erase();
}

TEST_F(LoopHubTest, ModesWithoutAPlanFail) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 4.0);
  for (int mode : {0, 5, -1}) {
    hub->mode = mode;
    EXPECT_EQ(hub->evaluate_constraints(), 0) << mode;
  }
  hub->mode = ZRV2_hxb_loop_hub_g_node::kModeDirect;
  EXPECT_EQ(hub->evaluate_constraints(), 1);
  hub->set_resolved_directly();
  EXPECT_EQ(hub->mode, ZRV2_hxb_loop_hub_g_node::kModeDirect);
}

TEST_F(LoopHubTest, TheLoopDimensionIsSatisfiedByTheMeasuredValue) {
  square(true, 1, 2.0, 4.0);
  EXPECT_EQ(loop->check_satisfied(ctx(), 0), 1);
  loop->set_loop_value(5.0);
  EXPECT_EQ(loop->check_satisfied(ctx(), 0), 0);
}

TEST_F(LoopHubTest, ElementTableFindsTheNodesRecord) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 4.0);
  int place = -1;
  zrv2_loop_element* const element = zrv2_loop_hub_find_element(hub, sides[1], &place);
  ASSERT_NE(element, nullptr);
  EXPECT_EQ(place, 1);
  EXPECT_EQ(element->first_point, corners[1]);
  EXPECT_EQ(element->second_point, corners[2]);
  ASSERT_NE(element->first_linked, nullptr);
  EXPECT_EQ(element->first_linked->curve, sides[0]);
  EXPECT_EQ(element->second_linked->curve, sides[2]);
  EXPECT_EQ(zrv2_loop_hub_find_element(hub, point(5.0, 5.0), &place), nullptr);
  EXPECT_EQ(zrv2_loop_hub_find_element(corners[0], corners[0], &place), nullptr);
}

}  // namespace
}  // namespace loop_test

namespace loop_test {
namespace {

TEST_F(LoopHubTest, ErasingTheLoopLeavesTheHubWithoutIt) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 4.0);
  loop->erase();
  loop = nullptr;
  EXPECT_EQ(hub->loop, nullptr);
  // The hub answers from its own state and erases cleanly without its loop.
  EXPECT_EQ(hub->edge_at(0, 0), nullptr);
  EXPECT_TRUE(hub->rebuild_edges());
  EXPECT_EQ(hub->edge_count(), 0);
  hub->erase();
}

}  // namespace
}  // namespace loop_test

namespace loop_test {
namespace {

TEST_F(LoopHubTest, NodesResolvedLaterThanTheHub) {
  ZRV2_hxb_loop_hub_g_node* const hub = square(false, 1, 1.0, 4.0);
  ZRV2_stack<ZRV2_g_node> later;
  EXPECT_FALSE(hub->collect_nodes_resolved_later(later));  // the hub has no order number yet
  EXPECT_EQ(hub->sum_edge_values_resolved_later(1), 0.0);
  hub->resolve_index = 5;
  for (int i = 0; i < 4; ++i) {
    corners[i]->resolve_index = 3;
    sides[i]->resolve_index = 3;
  }
  // The first edge (corner 0, side 0, corner 1) is resolved after the hub.
  corners[0]->resolve_index = 7;
  sides[0]->resolve_index = 6;
  corners[1]->resolve_index = 9;
  // A node in a numerical subdiagram counts as resolved with the hub.
  sides[2]->resolve_index = 8;
  sides[2]->resolution_method = 15;
  ASSERT_TRUE(hub->collect_nodes_resolved_later(later));
  ASSERT_EQ(later.count(), 3u);
  EXPECT_TRUE(hub->edge_resolved_later(hub, 0));
  EXPECT_FALSE(hub->edge_resolved_later(hub, 1));  // corner 2 is earlier
  EXPECT_FALSE(hub->edge_resolved_later(hub, 2));
  EXPECT_NEAR(hub->sum_edge_values_resolved_later(1), 1.0, 1e-12);
  EXPECT_NEAR(hub->sum_edge_values_resolved_no_later(1), 3.0, 1e-12);
  ZRV2_stack<ZRV2_g_node> no_later;
  ASSERT_TRUE(hub->collect_nodes_resolved_no_later(no_later));
  EXPECT_EQ(no_later.count(), 5u);
}

}  // namespace
}  // namespace loop_test

namespace loop_test {
namespace {

// A curve whose shape follows points of its own counts as scalable on its edge only when stretching
// those points away from the edge's chord stretches the curve with them: a curve the host does not
// reshape is not scalable, and the points end where they began.
TEST_F(LoopHubTest, CurveThatDoesNotFollowItsStretchedPointsIsNotScalable) {
  zrv_test::install_parabola_callbacks(app, -1.0, 1.0);
  app.register_with(system);
  auto parabola = [&](double x, double y) {
    zrv_test::FakeGeometry* const g = app.add_point(x, y);
    g->type = ZRV_PARAMETRIC;
    return add(g, kGKindParametric);
  };
  ZRV2_g_node* const s = point(-1.0, 1.0);
  ZRV2_g_node* const e = point(1.0, 1.0);
  ZRV2_g_node* const follows = parabola(0.0, 0.0);
  ZRV2_g_node* const control = point(0.0, -1.0);
  join(follows, control, DEPENDENCE);
  ASSERT_TRUE(follows->has_dependent_shape());
  ZRV2_hxb_loop_hub_g_node* const hub = make_loop(false, false, 1, {{s, follows, e}});
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->edge_at(1, 0)->not_scalable(), 1);
  EXPECT_NEAR(position(control).x, 0.0, 1e-12);
  EXPECT_NEAR(position(control).y, -1.0, 1e-12);
}

}  // namespace
}  // namespace loop_test

namespace loop_test {
namespace {

// A host curve that it rebuilds from a control point of the solver's: the quadratic arc from
// (-1, 1) to (1, 1) pulled towards the control point kept in the curve's (x, y), over [0, 1].
namespace pulled_arc {
ZRV2_g_node* control = nullptr;
int regenerations = 0;
int limits(double* upper, double* lower, void*) {
  *lower = 0.0;
  *upper = 1.0;
  return 1;
}
void evaluate(double* p, double* d1, double* d2, void* g, double u) {
  const zrv_test::FakeGeometry* const c = static_cast<zrv_test::FakeGeometry*>(g);
  const double a = (1.0 - u) * (1.0 - u), b = 2.0 * u * (1.0 - u), e = u * u;
  if (p != nullptr) {
    p[0] = -a + b * c->x + e;
    p[1] = a + b * c->y + e;
  }
  if (d1 != nullptr) {
    d1[0] = 2.0 * (1.0 - u) + (2.0 - 4.0 * u) * c->x + 2.0 * u;
    d1[1] = -2.0 * (1.0 - u) + (2.0 - 4.0 * u) * (c->y - 1.0) + 2.0 * u;
  }
  if (d2 != nullptr) {
    d2[0] = -4.0 * c->x;
    d2[1] = -4.0 * (c->y - 1.0);
  }
}
void direction(double* d, void*) {
  d[0] = 1.0;
  d[1] = 0.0;
}
int no_discontinuities(void*) { return 0; }
// The host reads the control point where the solver has it and reshapes the curve.
void regenerate(void* g) {
  ++regenerations;
  ZRV2_vector_2d p;
  control->geometry_object()->point_position(p, 1);
  static_cast<zrv_test::FakeGeometry*>(g)->x = p.x;
  static_cast<zrv_test::FakeGeometry*>(g)->y = p.y;
}
}  // namespace pulled_arc

// The curve stretches with its control point away from its chord (the chord's ends stay on the
// chord), so it is scalable on its edge exactly when the host rebuilds it from the moved point;
// either way the control point and the curve end as they began.
TEST_F(LoopHubTest, CurveRebuiltFromItsStretchedPointsIsScalable) {
  for (const bool rebuilds : {true, false}) {
    SCOPED_TRACE(rebuilds ? "rebuilt" : "not rebuilt");
    app.table().parametric_limits = pulled_arc::limits;
    app.table().parametric_evaluator = pulled_arc::evaluate;
    app.table().parametric_direction = pulled_arc::direction;
    app.table().parametric_n_discons = pulled_arc::no_discontinuities;
    app.table().parametric_regenerate = rebuilds ? pulled_arc::regenerate : nullptr;
    app.register_with(system);
    ZRV2_g_node* const s = point(-1.0, 1.0);
    ZRV2_g_node* const e = point(1.0, 1.0);
    zrv_test::FakeGeometry* const shape = app.add_point(0.0, -1.0);
    shape->type = ZRV_PARAMETRIC;
    ZRV2_g_node* const curve = add(shape, kGKindParametric);
    ZRV2_g_node* const control = point(0.0, -1.0);
    pulled_arc::control = control;
    pulled_arc::regenerations = 0;
    join(curve, control, DEPENDENCE);
    ASSERT_TRUE(curve->has_dependent_shape());
    ZRV2_hxb_loop_hub_g_node* const hub = make_loop(false, false, 1, {{s, curve, e}});
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->edge_at(1, 0)->not_scalable(), rebuilds ? 0 : 1);
    if (rebuilds) {
      EXPECT_GE(pulled_arc::regenerations, 2);
    }
    EXPECT_NEAR(position(control).x, 0.0, 1e-12);
    EXPECT_NEAR(position(control).y, -1.0, 1e-12);
    EXPECT_NEAR(shape->x, 0.0, 1e-12);
    EXPECT_NEAR(shape->y, -1.0, 1e-12);
  }
}

}  // namespace
}  // namespace loop_test
