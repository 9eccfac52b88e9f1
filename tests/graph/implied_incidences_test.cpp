// Implied incidences and tangencies: fixed points on fixed curves, touching fixed geometry, the same
// inside sets, and the spline passes; every constraint made is held, every node is handed back and
// every visit mark released.

#include "graph/implied_incidences.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/curves/spline.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/list_snapshot.h"
#include "resolve/support_record.h"
#include "sets/set_g_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

class ImpliedIncidencesTest : public ::testing::Test {
 protected:
  ImpliedIncidencesTest() {
    app.register_with(handle);
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-8;
  }
  ~ImpliedIncidencesTest() override {
    while (ZRV2_node* d = made.head) d->erase();
    while (ZRV2_node* d = own.head) d->erase();
    ZRV_delete_dimension_system(handle);
  }

  ZRV2_manager_globals* ctx() const { return handle->manager->context; }
  ZRV2_idimension_system* sys() const { return handle->manager->root_system; }
  ZRV2_ds_g_node_list* unknown() const { return &sys()->unknown_list; }
  ZRV2_solve_state* state() const { return &sys()->statistics.solve_state; }

  ZRV2_g_node* node(ZRV2_geometry* geometry, int kind, bool fixed) {
    auto* g = new ZRV2_g_node(geometry, unknown(), kind, &sys()->statistics, ctx(), 1, 0, 0, 0);
    if (fixed) g->fixity = kFixityFixed;
    return g;
  }
  ZRV2_g_node* point(double x, double y, bool fixed = true) {
    return node(ZRV2_point::construct_at(V(x, y), state(), ctx()).release(), kGKindPoint, fixed);
  }
  ZRV2_g_node* line(double px, double py, double dx, double dy, bool fixed = true) {
    V d(dx, dy);
    d.normalise();
    return node(ZRV2_line::construct_from_point_direction(V(px, py), d, state(), ctx()).release(), kGKindLine, fixed);
  }
  ZRV2_g_node* circle(double x, double y, double r, bool fixed = true) {
    return node(ZRV2_circle::construct_from_centre_radius(V(x, y), r, state(), ctx()).release(), kGKindCircle, fixed);
  }
  // An open cubic over [lower, lower + 3] whose control points lie on y = x^2 / 10 sampled at x0 + i.
  ZRV2_g_node* spline(double x0, double lower = 0.0) {
    auto g = std::make_unique<ZRV2_spline>(nullptr, state(), ctx(), 1);
    std::vector<V> points;
    for (int i = 0; i < 6; ++i) points.emplace_back(x0 + i, (x0 + i) * (x0 + i) / 10.0);
    std::vector<double> knots = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
    for (double& k : knots) k += lower;
    g->set_data(0, 0, 4, 6, points.data(), nullptr, knots.data(), 0);
    return node(g.release(), kGKindSpline, true);
  }
  // A constraint of the application's own (not held) between a and b, so that neither is quiet.
  void own_constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    ASSERT_NE(a->new_constraint(b, kind, &own, nullptr, 0, nullptr), nullptr);
  }
  template <class Set>
  Set* set_of(std::initializer_list<ZRV2_g_node*> members) {
    auto* s = new Set(nullptr, unknown(), &sys()->statistics, ctx(), 1);
    for (ZRV2_g_node* m : members) EXPECT_TRUE(sys()->move_to_set(m, s));
    return s;
  }

  std::vector<ZRV2_d_node*> made_constraints() const {
    std::vector<ZRV2_d_node*> out;
    for (ZRV2_node* n : zrv2_list_members(const_cast<ZRV2_node_list*>(&made))) out.push_back(n->as_d_node());
    return out;
  }
  int between(ZRV2_g_node* a, ZRV2_g_node* b, int kind) const {
    int n = 0;
    for (ZRV2_d_node* d : made_constraints())
      if (d->kind == kind && ((d->first_end_node() == a && d->second_end_node() == b) ||
                              (d->first_end_node() == b && d->second_end_node() == a)))
        ++n;
    return n;
  }
  int made_count() const { return static_cast<int>(made_constraints().size()); }

  void expect_clean(int top_count) {
    EXPECT_EQ(unknown()->count(), top_count);
    EXPECT_EQ(ctx()->flag_pool, 0u);
    for (ZRV2_d_node* d : made_constraints()) EXPECT_TRUE(d->test_flag(ZRV2_d_node::kHeld));
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_node_list made;  // the caller's list D
  ZRV2_node_list own;   // constraints standing for the application's
};

TEST_F(ImpliedIncidencesTest, FixedPointsOnFixedCurvesBecomeCoincident) {
  ZRV2_g_node* on_circle = point(3, 4);
  ZRV2_g_node* c = circle(0, 0, 5);
  ZRV2_g_node* on_line = point(7, 1);
  ZRV2_g_node* l = line(0, 1, 1, 0);
  ZRV2_g_node* off = point(2, 2);            // on nothing
  ZRV2_g_node* loose = point(-5, 0, false);  // on the circle, but free
  // A stale member of D is erased first.
  ASSERT_NE(off->new_constraint(c, DISTANCE, &made, nullptr, 0, nullptr), nullptr);

  unknown()->add_implied_incidences(&made, 0, 0);
  EXPECT_EQ(between(on_circle, c, COINCIDENT), 1);
  EXPECT_EQ(between(on_line, l, COINCIDENT), 1);
  EXPECT_EQ(between(off, c, COINCIDENT) + between(off, l, COINCIDENT), 0);
  EXPECT_EQ(between(loose, c, COINCIDENT), 0);
  EXPECT_EQ(made_count(), 2);
  expect_clean(6);
}

TEST_F(ImpliedIncidencesTest, QuietPointsAreTestedOnlyAgainstCurvesWithConstraintsOfTheirOwn) {
  ZRV2_g_node* p = point(3, 4);
  ZRV2_g_node* c = circle(0, 0, 5);
  // Both quiet: with real constraints asked for, nothing.
  unknown()->add_implied_incidences(&made, 1, 0);
  EXPECT_EQ(made_count(), 0);
  // The circle carries a constraint of its own: the quiet point is related to it.
  ZRV2_g_node* q = point(10, 10, false);
  own_constraint(c, q, DISTANCE);
  unknown()->add_implied_incidences(&made, 1, 0);
  EXPECT_EQ(between(p, c, COINCIDENT), 1);
  EXPECT_EQ(made_count(), 1);
  expect_clean(3);
}

TEST_F(ImpliedIncidencesTest, AnIdentityGroupOfPointsIsTestedOnceFromItsFirstPoint) {
  ZRV2_g_node* p1 = point(0, 5);
  ZRV2_g_node* p2 = point(0, 5);
  ZRV2_g_node* p3 = point(0, 5);
  own_constraint(p1, p2, COINCIDENT);
  own_constraint(p2, p3, COINCIDENT);
  ZRV2_g_node* c = circle(0, 0, 5);
  unknown()->add_implied_incidences(&made, 1, 0);
  ASSERT_EQ(made_count(), 1);
  // The receiver is walked from its head, which after the classification is the last node moved.
  ZRV2_d_node* d = made_constraints().front();
  EXPECT_EQ(d->kind, COINCIDENT);
  EXPECT_EQ(d->second_end_node(), c);
  EXPECT_TRUE(d->first_end_node() == p1 || d->first_end_node() == p2 || d->first_end_node() == p3);
  expect_clean(4);
}

TEST_F(ImpliedIncidencesTest, TouchingContactGeometryBecomesTangentButNeverTwoLinesOrTwoQuietNodes) {
  ZRV2_g_node* c1 = circle(0, 0, 1);
  ZRV2_g_node* c2 = circle(3, 0, 2);       // touches c1 at (1, 0)
  ZRV2_g_node* l1 = line(0, 1, 1, 0);      // touches c1 at (0, 1)
  ZRV2_g_node* l2 = line(0, 1, 1, 1e-12);  // the same line: lines are never tangent
  ZRV2_g_node* far = circle(20, 20, 1);
  // Only quiet nodes: nothing.
  unknown()->add_implied_incidences(&made, 1, 0);
  EXPECT_EQ(made_count(), 0);
  ZRV2_g_node* q = point(9, 9, false);
  own_constraint(c1, q, DISTANCE);
  unknown()->add_implied_incidences(&made, 1, 0);
  EXPECT_EQ(between(c1, c2, TANGENT), 1);
  EXPECT_EQ(between(c1, l1, TANGENT), 1);
  EXPECT_EQ(between(l1, l2, TANGENT), 0);
  EXPECT_EQ(between(far, c1, TANGENT) + between(far, c2, TANGENT), 0);
  // l2 touches c1 too; c2 and the lines are quiet, so only c1's pairs count.
  EXPECT_EQ(between(c1, l2, TANGENT), 1);
  EXPECT_EQ(between(c2, l1, TANGENT) + between(c2, l2, TANGENT), 0);
  EXPECT_EQ(made_count(), 3);
  expect_clean(6);
}

TEST_F(ImpliedIncidencesTest, InsideASetActiveMembersAreRelatedAndPassiveOnesNeverWithEachOther) {
  ZRV2_g_node* active_point = point(4, 0, false);
  ZRV2_g_node* member_line = line(0, 0, 1, 0, false);
  ZRV2_g_node* quiet_point = point(6, 0, false);  // passive: no constraint of its own
  ZRV2_g_node* frozen_line = line(0, 0, 1, 0, false);
  frozen_line->fixity = kFixityFrozen;  // passive
  ZRV2_g_node* outside = point(30, 30, false);
  own_constraint(active_point, outside, DISTANCE);
  own_constraint(member_line, outside, DISTANCE);
  auto* s = set_of<ZRV2_set_g_node>({active_point, member_line, quiet_point, frozen_line});

  unknown()->add_implied_incidences(&made, 0, 0);
  EXPECT_EQ(made_count(), 0);  // no fixed geometry and no set pass
  unknown()->add_implied_incidences(&made, 0, 1);
  EXPECT_EQ(between(active_point, member_line, COINCIDENT), 1);
  EXPECT_EQ(between(active_point, frozen_line, COINCIDENT), 1);
  EXPECT_EQ(between(quiet_point, frozen_line, COINCIDENT), 0);  // two passive members
  EXPECT_EQ(between(quiet_point, member_line, COINCIDENT), 1);  // active line, passive point
  EXPECT_EQ(made_count(), 3);
  EXPECT_EQ(s->member_list()->count(), 4);
  for (ZRV2_g_node* m : {active_point, member_line, quiet_point, frozen_line}) EXPECT_EQ(m->containing_set(0), s);
  expect_clean(2);
}

TEST_F(ImpliedIncidencesTest, ASetCircleMemberTouchingALineMemberBecomesTangent) {
  ZRV2_g_node* c = circle(0, 0, 2, false);
  ZRV2_g_node* l = line(0, 2, 1, 0, false);
  ZRV2_g_node* l2 = line(0, -2, 1, 0, false);
  ZRV2_g_node* outside = point(30, 30, false);
  own_constraint(c, outside, DISTANCE);  // c active; the lines are quiet and so passive
  set_of<ZRV2_set_g_node>({c, l, l2});
  unknown()->add_implied_incidences(&made, 1, 1);
  EXPECT_EQ(between(c, l, TANGENT), 1);
  EXPECT_EQ(between(c, l2, TANGENT), 1);
  EXPECT_EQ(between(l, l2, TANGENT), 0);
  expect_clean(2);
}

TEST_F(ImpliedIncidencesTest, SplinesThatRunAlongEachOtherBecomeCoincidentBetweenFixed) {
  ZRV2_g_node* a = spline(0.0);
  ZRV2_g_node* copy = spline(0.0);
  ZRV2_g_node* other = spline(1.0);  // a different curve
  unknown()->add_implied_incidences(&made, 1, 0);
  ASSERT_EQ(between(a, copy, COINCIDENT), 1);
  EXPECT_EQ(between(a, other, COINCIDENT) + between(copy, other, COINCIDENT), 0);
  for (ZRV2_d_node* d : made_constraints()) EXPECT_EQ(d->status, BETWEEN_FIXED);
  expect_clean(3);
}

TEST_F(ImpliedIncidencesTest, AFixedPointAtASplineEndIsTiedThereByAHelpPoint) {
  ZRV2_g_node* s = spline(0.0, 2.0);  // parameters [2, 5], from (0, 0) to (5, 2.5)
  ZRV2_g_node* at_start = point(0, 0);
  ZRV2_g_node* at_end = point(5, 2.5);
  ZRV2_g_node* quiet_at_start = point(0, 0);
  ZRV2_g_node* helper = point(40, 40, false);
  own_constraint(at_start, helper, DISTANCE);
  own_constraint(at_end, helper, DISTANCE);
  unknown()->add_implied_incidences(&made, 1, 0);
  ASSERT_EQ(between(s, at_start, COINCIDENT), 1);
  ASSERT_EQ(between(s, at_end, COINCIDENT), 1);
  EXPECT_EQ(between(s, quiet_at_start, COINCIDENT), 0);
  for (ZRV2_d_node* d : made_constraints()) {
    if (d->kind != COINCIDENT || d->first_end_node() != s) continue;
    const double expected = d->second_end_node() == at_start ? 2.0 : 5.0;
    EXPECT_NEAR(zrv2_d_node_help_point_at(d, s), expected, 1e-12);
  }
  expect_clean(5);
}

TEST_F(ImpliedIncidencesTest, NullOrEmptyInputsMakeNothingAndOwnTheHelpPointsGiven) {
  ZRV2_g_node* p = point(3, 4);
  ZRV2_g_node* c = circle(0, 0, 5);
  ASSERT_NE(p->new_constraint(c, DISTANCE, &made, nullptr, 0, nullptr), nullptr);
  ZRV2_ds_g_node_list empty(sys());
  empty.add_implied_incidences(&made, 0, 1);  // D is still emptied
  EXPECT_EQ(made_count(), 0);
  // The help points handed over are deleted with the refusal (the leak check would catch them).
  EXPECT_EQ(p->add_help_point_constraint(nullptr, c->geometry_object()->create_help_point_impl(0),
                                         p->geometry_object()->create_help_point_impl(0), COINCIDENT, &made, 1),
            nullptr);
  EXPECT_EQ(p->may_lie_on(nullptr), 0);
  EXPECT_EQ(p->may_lie_on(point(0, 0)), 0);
  c->relate_point_to_curve_end(nullptr, &made);
  ZRV2_g_node_list none;
  none.relate_set_incidences(&made);
  none.relate_set_tangencies(&made);
  EXPECT_EQ(made_count(), 0);
  expect_clean(3);
}

// Fixed geometry dragged along with the drag flag set (support mode 1) is related only among itself,
// never with the fixed geometry that is not dragged; other support modes are not related at all.
TEST_F(ImpliedIncidencesTest, CoDraggedFixedGeometryIsRelatedOnlyAmongItself) {
  ZRV2_g_node* dragged_point = point(3, 4);
  ZRV2_g_node* dragged_circle = circle(0, 0, 5);
  ZRV2_g_node* still_circle = circle(6, 0, 5);  // through (3, 4) too
  ZRV2_g_node* held_point = point(11, 0);       // on the still circle, but held by a drag
  for (ZRV2_g_node* g : {dragged_point, dragged_circle}) {
    g->make_support_record();
    g->set_support_mode(kSupportModeDraggedJiggle);
  }
  held_point->make_support_record();
  held_point->set_support_mode(kSupportModeHeld);
  unknown()->add_implied_incidences(&made, 0, 0);
  EXPECT_EQ(between(dragged_point, dragged_circle, COINCIDENT), 1);
  EXPECT_EQ(between(dragged_point, still_circle, COINCIDENT), 0);
  EXPECT_EQ(between(held_point, still_circle, COINCIDENT), 0);
  EXPECT_EQ(made_count(), 1);
  expect_clean(4);
}

}  // namespace
