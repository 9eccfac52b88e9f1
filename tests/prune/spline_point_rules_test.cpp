// A linear (order 2) spline passes through every control point, at knot i + 1 for control point i.
// A point held on the curve at such a knot at a free help parameter becomes one with the control
// point, every other control point is held on the curve at its knot, and running the rule again
// adds nothing (a control point already held at its knot is not held anew). A point at a parameter
// between knots, or another control point at a knot, is left alone. Control-point indexes outside the spline give no control point.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"
#include "prune/spline_point_rules.h"
#include "resolve/support_record.h"
#include "splines/spline_g_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

// A flexible non-rational open spline of the given degree whose n control points are the given nodes.
ZRV2_g_node* add_flexible_spline(ZRV_dimension_system* h, zrv_test::FakeApplication& app, int degree, int n,
                                 double* xy, ZRV2_g_node** cp, double* knots) {
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
           ZRV_BS_CP_G_NODES | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
  r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  r.degree = degree;
  r.cp_n = n;
  r.cp_vectors = xy;
  r.cp_g_nodes = cp;
  r.knots = knots;
  int status = 0;
  ZRV2_g_node* const spline = ZRV_add_spline_g(h, app.add_point(0, 0, "spline"), &r, &status);
  EXPECT_NE(spline, nullptr) << status;
  return spline;
}

class SplinePointRulesTest : public ::testing::Test {
 protected:
  SplinePointRulesTest() { app.register_with(h); }
  ~SplinePointRulesTest() override { ZRV_delete_dimension_system(h); }

  // The linear spline through (0, 0), (4, 0), (4, 3) with knots 0 0 1 2 2, its control points as
  // nodes, and a point q on it at help parameter t.
  void build(double t) {
    const double xy[3][2] = {{0, 0}, {4, 0}, {4, 3}};
    for (int i = 0; i < 3; ++i) {
      cp[i] = ZRV_add_g(h, app.add_point(xy[i][0], xy[i][1]));
      cp[i]->identity_class = 11 + i;
    }
    spline = add_flexible_spline(h, app, 1, 3, vectors, cp, knots);
    ASSERT_NE(spline, nullptr);
    spline->identity_class = 20;
    q = ZRV_add_g(h, app.add_point(4.0, 0.0));
    q->identity_class = 21;
    system = h->manager->root_system;
    on = zrv2_new_constraint_at_parameter(COINCIDENT, spline, q, t, &system->internal_d_list);
    ASSERT_NE(on, nullptr);
    on->d_flags |= 0x20u;  // its help parameter on the curve is free
    ZRV2_p_node* p = nullptr;
    ASSERT_NE(zrv2_find_help_point(spline, on, &p), 0);
  }
  int coincidences_with_spline(ZRV2_g_node* g) {
    int n = 0;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == COINCIDENT && zrv2_walk::far_node(link) == spline && link->is_active()) ++n;
    });
    return n;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  double vectors[6] = {0, 0, 4, 0, 4, 3};
  double knots[5] = {0, 0, 1, 2, 2};
  ZRV2_g_node* cp[3] = {nullptr, nullptr, nullptr};
  ZRV2_g_node* spline = nullptr;
  ZRV2_g_node* q = nullptr;
  ZRV2_d_node* on = nullptr;
  ZRV2_idimension_system* system = nullptr;
};

}  // namespace

TEST_F(SplinePointRulesTest, PointAtAKnotOfALinearSplineBecomesItsControlPointOnce) {
  build(1.0);
  ZRV2_d_node_list* const internal = &system->internal_d_list;
  EXPECT_EQ(zrv2_prune_spline_control_points_at(spline, nullptr, internal, 0), 1);
  EXPECT_EQ(q->identity_class, cp[1]->identity_class);
  EXPECT_EQ(coincidences_with_spline(cp[0]), 1);
  EXPECT_EQ(coincidences_with_spline(cp[2]), 1);
  // Known now: nothing more is added, nothing replaced.
  EXPECT_EQ(zrv2_prune_spline_control_points_at(spline, nullptr, internal, 0), 0);
  EXPECT_EQ(coincidences_with_spline(cp[0]), 1);
}

TEST_F(SplinePointRulesTest, PointBetweenKnotsIsLeftAlone) {
  build(0.5);
  zrv2_prune_spline_control_points_at(spline, nullptr, &system->internal_d_list, 0);
  EXPECT_NE(q->identity_class, cp[0]->identity_class);
  EXPECT_NE(q->identity_class, cp[1]->identity_class);
}

// Another control point held on the curve at a control point's knot is not taken for a point that
// becomes that control point: the two control points stay apart, and the control point at the knot
// is held on the curve there as any other.
TEST_F(SplinePointRulesTest, ControlPointHeldAtAnotherControlPointsKnotStaysApart) {
  build(0.5);
  ZRV2_d_node_list* const internal = &system->internal_d_list;
  ZRV2_d_node* const last_on = zrv2_new_constraint_at_parameter(COINCIDENT, spline, cp[2], 1.0, internal);
  ASSERT_NE(last_on, nullptr);
  last_on->d_flags |= 0x20u;
  ZRV2_p_node* p = nullptr;
  ASSERT_NE(zrv2_find_help_point(spline, last_on, &p), 0);
  EXPECT_EQ(zrv2_prune_spline_control_points_at(spline, nullptr, internal, 0), 1);
  EXPECT_NE(cp[2]->identity_class, cp[1]->identity_class);
  EXPECT_EQ(coincidences_with_spline(cp[1]), 1);
}

// A clamped cubic passes through a control point where a knot value runs three times (the degree):
// its two end control points, and an inner one only at an inner knot of multiplicity 3. Each control
// point found is held on the curve at the knot's parameter; the others are left alone.
TEST(SplineKnotRunTest, CubicHoldsTheControlPointsWhereAKnotRunsThreeTimes) {
  struct Case {
    const char* name;
    std::vector<double> knots;  // order 4: control points = knots - 4
    std::vector<int> held;      // control point -> parameter it is held at, -1 for none
  };
  const Case cases[] = {
      {"inner knot three times", {0, 0, 0, 0, 1, 1, 1, 2, 2, 2, 2}, {0, -1, -1, 1, -1, -1, 2}},
      {"inner knot twice", {0, 0, 0, 0, 1, 1, 2, 2, 2, 2}, {0, -1, -1, -1, -1, 2}},
      {"simple inner knots", {0, 0, 0, 0, 1, 2, 3, 3, 3, 3}, {0, -1, -1, -1, -1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zrv_test::FakeApplication app;
    alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
    ZRV_dimension_system* const h = new (memory) ZRV_dimension_system();
    app.register_with(h);
    const int n = static_cast<int>(c.knots.size()) - 4;
    std::vector<double> xy;
    std::vector<ZRV2_g_node*> cp;
    for (int i = 0; i < n; ++i) {
      xy.push_back(2.0 * i);
      xy.push_back(i % 2 == 0 ? 0.0 : 1.5);
      cp.push_back(ZRV_add_g(h, app.add_point(xy[2 * i], xy[2 * i + 1])));
      cp.back()->identity_class = 11 + i;
    }
    std::vector<double> knots = c.knots;
    ZRV2_g_node* const spline = add_flexible_spline(h, app, 3, n, xy.data(), cp.data(), knots.data());
    ASSERT_NE(spline, nullptr);
    spline->identity_class = 40;
    ZRV2_idimension_system* const system = h->manager->root_system;
    EXPECT_EQ(zrv2_prune_spline_control_points_at(spline, nullptr, &system->internal_d_list, 0), 1);
    for (int i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      int on = 0;
      double at = -1.0;
      zrv2_walk::for_all_links(cp[i]->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d == nullptr || d->kind != COINCIDENT || zrv2_walk::far_node(link) != spline || !link->is_active()) return;
        ++on;
        if (ZRV2_p_node* const p = zrv2_find_p_node(spline, d)) at = p->current_parameter();
      });
      EXPECT_EQ(on, c.held[i] >= 0 ? 1 : 0);
      if (c.held[i] >= 0) {
        EXPECT_NEAR(at, c.held[i], 1e-12);
      }
    }
    ZRV_delete_dimension_system(h);
  }
}

TEST_F(SplinePointRulesTest, ControlPointIndexesOutsideTheSplineGiveNone) {
  build(1.0);
  EXPECT_EQ(zrv2_spline_control_point(spline, 1), cp[1]);
  for (int index : {-1, 3, 1000}) EXPECT_EQ(zrv2_spline_control_point(spline, index), nullptr);
  EXPECT_EQ(zrv2_spline_control_point(q, 0), nullptr);  // not a spline
  EXPECT_EQ(zrv2_spline_control_point_on_curve(spline, 99, 1, nullptr, &system->internal_d_list, 0), 0);
  EXPECT_EQ(zrv2_spline_end_tangent_line(spline, -1, 5, 0.0, &system->internal_d_list, 0), 0);
  EXPECT_TRUE(zrv2_spline_end_clamped(spline, 1));
  EXPECT_TRUE(zrv2_spline_end_clamped(spline, 2));
  EXPECT_FALSE(zrv2_spline_end_clamped(spline, 0));
}

// A spline that is a member of a (scalable) set is reached through the set's member list; the point
// held on it at a knot becomes the control point by the set member's rule, and with the point in
// the control point's class the tail releases that point's COINCIDENT.
TEST_F(SplinePointRulesTest, SplineInASetIsReachedThroughItsMembers) {
  build(1.0);
  zrv_test::FakeGeometry* const g = app.add_point(0, 0);
  g->type = ZRV_SCALABLE_SET;
  ZRV2_g_node* const set = ZRV_add_g(h, g);
  ASSERT_NE(set, nullptr);
  ASSERT_NE(ZRV_move_to_set(h, spline, set), 0);
  ZRV2_d_node_list* const internal = &system->internal_d_list;
  EXPECT_EQ(zrv2_prune_spline_control_points(&system->unknown_list, internal, 0), 1);
  EXPECT_EQ(q->identity_class, cp[1]->identity_class);
  EXPECT_EQ(coincidences_with_spline(cp[0]), 0);  // a set member's control points are not held anew
  EXPECT_TRUE(on->first_link()->is_active());
  EXPECT_EQ(zrv2_prune_spline_control_points(&system->unknown_list, internal, 1), 1);
  EXPECT_EQ(on->status, PRUNED);
}

namespace {

// A clamped cubic over six control points (knots 0 0 0 0 1 2 3 3 3 3): its tangent at parameter 0 runs
// from control point 0 to 1, at parameter 3 from 4 to 5.
class ClampedCubicEndTest : public SplinePointRulesTest {
 protected:
  void SetUp() override {
    system = h->manager->root_system;
    for (int i = 0; i < 6; ++i) {
      xy[2 * i] = 2.0 * i;
      xy[2 * i + 1] = i % 2 == 0 ? 0.0 : 1.5;
      points[i] = ZRV_add_g(h, app.add_point(xy[2 * i], xy[2 * i + 1]));
      points[i]->identity_class = 11 + i;
    }
    spline = add_flexible_spline(h, app, 3, 6, xy, points, cubic_knots);
    ASSERT_NE(spline, nullptr);
    spline->identity_class = 40;
  }
  ZRV2_d_node* touching(ZRV2_g_node* other, double t) {
    ZRV2_d_node* const d = zrv2_new_constraint_at_parameter(TANGENT, spline, other, t, &system->internal_d_list);
    EXPECT_NE(d, nullptr);
    ZRV2_p_node* p = nullptr;
    EXPECT_NE(zrv2_find_help_point(spline, d, &p), 0);
    return d;
  }
  static bool on(ZRV2_g_node* a, ZRV2_g_node* b) { return a->find_coincident_constraint(b, nullptr, nullptr) != 0; }

  double xy[12] = {};
  double cubic_knots[10] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
  ZRV2_g_node* points[6] = {};
};

}  // namespace

// A line touching the curve at its clamped start is the line of control points 0 and 1: the loop
// puts control point 1 on it; the tail then releases the TANGENT and puts control point 0 on the
// line instead. A line touching the curve inside is left alone.
TEST_F(ClampedCubicEndTest, TangentLineAtAClampedEndIsCarriedByTheEndControlPoints) {
  struct Case {
    double t;
    bool at_end;
  };
  for (const Case c : {Case{0.0, true}, Case{1.5, false}}) {
    SCOPED_TRACE(c.t);
    ZRV2_g_node* const l = ZRV_add_g(h, app.add_line(0, 0, 0.8, 0.6));
    l->identity_class = 50;
    ZRV2_d_node* const touch = touching(l, c.t);
    ZRV2_d_node_list* const internal = &system->internal_d_list;
    EXPECT_EQ(zrv2_spline_end_tangent_line(spline, 0, 1, 0.0, internal, 0), c.at_end ? 1 : 0);
    EXPECT_EQ(on(points[1], l), c.at_end);
    EXPECT_EQ(zrv2_spline_end_tangent_line(spline, 0, 1, 0.0, internal, 0), 0);  // known now
    zrv2_spline_end_tangent_line(spline, 0, 1, 0.0, internal, 1);
    EXPECT_EQ(touch->status == PRUNED, c.at_end);
    EXPECT_EQ(on(points[0], l), c.at_end);
    ZRV_erase_g(h, l);
    while (internal->head != nullptr) static_cast<ZRV2_v_node*>(internal->head)->erase();
  }
}

// A circle touching the curve at its clamped end (parameter 3) touches the line of the last two
// control points there: the loop makes that line (COINCIDENT with both), makes it TANGENT to the
// circle, puts the last control point on the circle and releases the curve's TANGENT. The neighbour
// control point must carry a support mode; without one nothing happens.
TEST_F(ClampedCubicEndTest, TangentCircleAtAClampedEndTouchesTheLineOfTheLastControlPoints) {
  ZRV2_g_node* const k = ZRV_add_g(h, app.add_circle(10.0, -3.0, 3.0));
  k->identity_class = 60;
  ZRV2_d_node* const touch = touching(k, 3.0);
  EXPECT_EQ(zrv2_spline_tangent_end(spline, k, touch), 2);
  ZRV2_d_node_list* const internal = &system->internal_d_list;
  EXPECT_EQ(zrv2_spline_end_tangent_circle(spline, &system->unknown_list, internal, 0), 0);
  EXPECT_TRUE(touch->first_link()->is_active());
  points[4]->make_support_record();
  points[4]->set_support_mode(kSupportModeHeld);
  EXPECT_EQ(zrv2_spline_end_tangent_circle(spline, &system->unknown_list, internal, 1), 0);  // the loop's rule
  EXPECT_EQ(zrv2_spline_end_tangent_circle(spline, &system->unknown_list, internal, 0), 1);
  EXPECT_EQ(touch->status, PRUNED);
  ZRV2_g_node* const line = zrv2_common_coincident_line(points[4], points[5], nullptr, nullptr);
  ASSERT_NE(line, nullptr);
  EXPECT_NE(zrv2_find_tangent_in_class(line, k, nullptr, nullptr), 0);
  EXPECT_TRUE(on(points[5], k));
  EXPECT_FALSE(on(points[4], k));
}

TEST_F(SplinePointRulesTest, PointsMayJoinUnlessOneAlreadyOrBothFixedApart) {
  build(0.5);
  struct Case {
    const char* what;
    double bx, by;
    bool fixed, same_class, joined, may;
  };
  const Case cases[] = {
      {"one movable", 7, 7, false, false, false, true},
      {"one class", 7, 7, false, true, false, false},
      {"line already through the point", 7, 7, false, false, true, false},
      {"both fixed apart", 7, 7, true, false, false, false},
      {"both fixed at one place", 1, 1, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* const a = ZRV_add_g(h, app.add_point(1, 1));
    // The joined case asks about a line through the point (a COINCIDENT of two points is an identity).
    ZRV2_g_node* const b = ZRV_add_g(h, c.joined ? app.add_line(1, 1, 1, 0) : app.add_point(c.bx, c.by));
    a->identity_class = 70;
    b->identity_class = c.same_class ? 70 : 71;
    if (c.fixed) {
      ZRV_fix(h, a);
      ZRV_fix(h, b);
    }
    if (c.joined) {
      auto* const d = new ZRV2_d_node(nullptr, a, b, &system->internal_d_list, COINCIDENT, nullptr, 0);
      d->reset_for_evaluation(0);
    }
    EXPECT_EQ(zrv2_points_may_join(a, b), c.may);
    ZRV_erase_g(h, a);
    ZRV_erase_g(h, b);
  }
}

// A control point is lightly held while it carries at most m links other than identities and
// control-point ties, and at most one identity; a fixed one never is.
TEST_F(SplinePointRulesTest, ControlPointIsLightlyHeldByFewLinks) {
  build(0.5);
  ZRV2_g_node* const c = cp[0];
  ZRV2_g_node* const x = ZRV_add_g(h, app.add_point(9, 9));
  ZRV2_g_node* const y = ZRV_add_g(h, app.add_point(8, 9));
  x->identity_class = 80;
  y->identity_class = 81;
  EXPECT_TRUE(zrv2_control_point_lightly_constrained(c, 0));
  auto* const apart = new ZRV2_d_node(nullptr, c, x, &system->internal_d_list, DISTANCE, nullptr, 0);
  apart->reset_for_evaluation(0);
  EXPECT_FALSE(zrv2_control_point_lightly_constrained(c, 0));
  EXPECT_TRUE(zrv2_control_point_lightly_constrained(c, 1));
  ZRV_fix(h, c);
  EXPECT_FALSE(zrv2_control_point_lightly_constrained(c, 1));
}

// A point is known on a line when a COINCIDENT joins them (the constraint found is handed back).
TEST_F(SplinePointRulesTest, PointIsKnownOnALineThroughItsCoincident) {
  build(0.5);
  ZRV2_g_node* const l = ZRV_add_g(h, app.add_line(0, 5, 1, 0));
  l->identity_class = 90;
  l->direction_class = 91;
  ZRV2_d_node* found = nullptr;
  EXPECT_FALSE(zrv2_point_on_line_known(q, l, &found));
  auto* const through = new ZRV2_d_node(nullptr, q, l, &system->internal_d_list, COINCIDENT, nullptr, 0);
  through->reset_for_evaluation(0);
  EXPECT_TRUE(zrv2_point_on_line_known(q, l, &found));
  EXPECT_EQ(found, through);
}

// In the tail a control point held on the curve at its own knot (free help parameter mark set) is
// implied by the curve's definition: that COINCIDENT is released; one held away from the knot stays.
TEST_F(SplinePointRulesTest, TailReleasesAControlPointsCoincidentAtItsKnot) {
  build(0.5);
  ZRV2_d_node_list* const internal = &system->internal_d_list;
  const auto held = [&](ZRV2_g_node* c, double t) {
    ZRV2_d_node* const d = zrv2_new_constraint_at_parameter(COINCIDENT, spline, c, t, internal);
    EXPECT_NE(d, nullptr);
    d->d_flags |= 0x20u;
    ZRV2_p_node* p = nullptr;
    EXPECT_NE(zrv2_find_help_point(spline, d, &p), 0);
    return d;
  };
  ZRV2_d_node* const at_knot = held(cp[0], 0.0);
  ZRV2_d_node* const off_knot = held(cp[1], 0.5);
  EXPECT_EQ(zrv2_prune_spline_control_points_at(spline, nullptr, internal, 1), 1);
  EXPECT_EQ(at_knot->status, PRUNED);
  EXPECT_TRUE(off_knot->first_link()->is_active());
}
