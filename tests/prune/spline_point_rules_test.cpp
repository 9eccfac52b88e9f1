// A linear (order 2) spline passes through every control point, at knot i + 1 for control point i.
// A point held on the curve at such a knot at a free help parameter becomes one with the control
// point, every other control point is held on the curve at its knot, and running the rule again
// adds nothing (a control point already held at its knot is not held anew). A point at a parameter
// between knots, or another control point at a knot, is left alone. Control-point indexes outside the spline give no control point.
// Further: cubics at knot runs and clamped ends, splines defined by interpolation conditions (given
// control-point nodes by a partner spline), the contact point of two touching splines, and the
// point-on-line test through mirrors and linear patterns.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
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
#include "prune/pattern_model_fixture.h"
#include "prune/spline_point_rules.h"
#include "resolve/support_record.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "support/spline_records.h"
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
    on->d_flags |= ZRV2_d_node::kHelpParameterLinks;  // flag bit 5, which the rules ask for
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
  last_on->d_flags |= ZRV2_d_node::kHelpParameterLinks;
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
  // The rule reads the system's counts record, which the evaluation fills before the pass: without
  // a counted spline it has nothing to read, and the count reaches the spline inside the set.
  EXPECT_EQ(zrv2_prune_spline_control_points(&system->unknown_list, internal, 0), 0);
  system->counts.reset();
  system->unknown_list.count_by_kind_all();
  ASSERT_EQ(system->counts.splines, 1);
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

// In the tail a control point held on the curve at its own knot (flag bit 5 set) is
// implied by the curve's definition: that COINCIDENT is released; one held away from the knot stays.
TEST_F(SplinePointRulesTest, TailReleasesAControlPointsCoincidentAtItsKnot) {
  build(0.5);
  ZRV2_d_node_list* const internal = &system->internal_d_list;
  const auto held = [&](ZRV2_g_node* c, double t) {
    ZRV2_d_node* const d = zrv2_new_constraint_at_parameter(COINCIDENT, spline, c, t, internal);
    EXPECT_NE(d, nullptr);
    d->d_flags |= ZRV2_d_node::kHelpParameterLinks;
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

namespace {

// A cubic through the points P0-P3 at parameters 0-3 (interpolation conditions tied to point nodes),
// held COINCIDENT with a spline given by its control points: that partner gives it a node for each
// control point, tied to it by CP_DEPENDENCE. Its first and last control points lie on the curve at
// the clamped ends, where P0 and P3 are.
class InterpolatedSplinePointRulesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app.register_with(h);
    system = h->manager->root_system;
    const double at[4][2] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    for (int i = 0; i < 4; ++i) {
      vectors[2 * i] = at[i][0];
      vectors[2 * i + 1] = at[i][1];
      points[i] = ZRV_add_g(h, app.add_point(at[i][0], at[i][1]));
      points[i]->identity_class = 11 + i;
    }
    ZRV_spline_data r = zrv_test::interpolated_spline_record(3, 4, vectors, parameters, types);
    r.mask |= ZRV_BS_INTERP_G_NODES;
    r.interp_g_nodes = points;
    int status = -1;
    zrv_test::FakeGeometry* const owner = app.add_point(0, 0, "interpolated");
    spline = ZRV_add_spline_g(h, owner, &r, &status);
    ASSERT_NE(spline, nullptr) << status;
    spline->identity_class = 40;
    double xy[8] = {0, 5, 1, 6, 3, 6, 4, 5};
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data q = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_FLEXIBLE, 3, 4, xy, knots);
    zrv_test::FakeGeometry* const partner_owner = app.add_point(0, 0, "partner");
    partner = ZRV_add_spline_g(h, partner_owner, &q, &status);
    ASSERT_NE(partner, nullptr) << status;
    partner->identity_class = 41;
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, owner, partner_owner), spline, partner), nullptr);
    zrv2_as_spline_node(spline)->build_child_nodes(&system->unknown_list, &system->internal_d_list, 1);
    for (int i = 0; i < 4; ++i) {
      cp[i] = zrv2_spline_control_point(spline, i);
      ASSERT_NE(cp[i], nullptr) << i;
      cp[i]->identity_class = 21 + i;
    }
  }
  ~InterpolatedSplinePointRulesTest() override { ZRV_delete_dimension_system(h); }

  // Active constraints of `kind` between a and b.
  static int between(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    int n = 0;
    zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == kind && zrv2_walk::far_node(link) == b && link->is_active()) ++n;
    });
    return n;
  }
  ZRV2_d_node* internal(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    auto* const d = new ZRV2_d_node(nullptr, a, b, &system->internal_d_list, kind, nullptr, 0);
    d->reset_for_evaluation(0);
    return d;
  }
  ZRV2_vector_2d position(ZRV2_g_node* g) {
    ZRV2_vector_2d p;
    g->geometry_object()->reference_point(p, 1);
    return p;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  double vectors[8] = {};
  double parameters[4] = {0, 1, 2, 3};
  int types[4] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_G_COI};
  ZRV2_g_node* points[4] = {};
  ZRV2_g_node* cp[4] = {};
  ZRV2_g_node* spline = nullptr;
  ZRV2_g_node* partner = nullptr;
  ZRV2_idimension_system* system = nullptr;
};

}  // namespace

// The loop makes the condition points at the clamped ends one with the end control points (P0 at
// knot 0 with control point 0, P3 at knot 3 with control point 3); run again it adds nothing. The
// tail then releases the CP_DEPENDENCE of each end control point (the condition holds it on the
// curve already); the inner control points keep theirs.
TEST_F(InterpolatedSplinePointRulesTest, ConditionPointsAtClampedEndsBecomeTheEndControlPoints) {
  ZRV2_d_node_list* const list = &system->internal_d_list;
  EXPECT_EQ(zrv2_prune_spline_control_points_at(spline, &system->unknown_list, list, 0), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(points[i]->identity_class == cp[i]->identity_class, i == 0 || i == 3) << i;
  EXPECT_EQ(zrv2_prune_spline_control_points_at(spline, &system->unknown_list, list, 0), 0);
  EXPECT_EQ(zrv2_prune_spline_control_points_at(spline, &system->unknown_list, list, 1), 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(between(cp[i], spline, CP_DEPENDENCE), i == 0 || i == 3 ? 0 : 1) << i;
}

// A line touching the curve at its start (parameter 0) with control point 1 held on it. While every
// control point is lightly held, the tail releases that COINCIDENT (the tangency puts control point 1
// on the line already) and keeps the TANGENT. With one control point held by more (a distance), the
// TANGENT goes instead and control point 0 is put on the line. A line touching elsewhere is left.
TEST_F(InterpolatedSplinePointRulesTest, TailTangentLineAtTheStartOfAnInterpolatedSpline) {
  struct Case {
    const char* what;
    double t;
    bool busy;
    bool neighbour_released, tangent_released, end_on_line;
  };
  const Case cases[] = {
      {"all lightly held", 0.0, false, true, false, false},
      {"one control point held by more", 0.0, true, false, true, true},
      {"touching inside", 1.5, false, false, false, false},
  };
  ZRV2_d_node_list* const list = &system->internal_d_list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ZRV2_vector_2d a = position(cp[0]), b = position(cp[1]);
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    ZRV2_g_node* const l = ZRV_add_g(h, app.add_line(a.x, a.y, (b.x - a.x) / length, (b.y - a.y) / length));
    l->identity_class = 50;
    ZRV2_d_node* const touch = zrv2_new_constraint_at_parameter(TANGENT, spline, l, c.t, list);
    ASSERT_NE(touch, nullptr);
    ZRV2_p_node* p = nullptr;
    ASSERT_NE(zrv2_find_help_point(spline, touch, &p), 0);
    ZRV2_d_node* const neighbour_on = internal(cp[1], l, COINCIDENT);
    ZRV2_g_node* const x = ZRV_add_g(h, app.add_point(9, 9));
    x->identity_class = 51;
    ZRV2_d_node* const apart = c.busy ? internal(cp[2], x, DISTANCE) : nullptr;
    EXPECT_EQ(zrv2_spline_end_tangent_line(spline, 0, 1, 0.0, list, 1), c.end_on_line ? 1 : 0);
    EXPECT_EQ(neighbour_on->status == PRUNED, c.neighbour_released);
    EXPECT_EQ(touch->status == PRUNED, c.tangent_released);
    EXPECT_EQ(between(cp[0], l, COINCIDENT), c.end_on_line ? 1 : 0);
    if (apart != nullptr) apart->erase();
    ZRV_erase_g(h, x);
    ZRV_erase_g(h, l);
  }
}

namespace {

// A constraint of `kind` between curves a and b with help points at ta on a and tb on b, and help
// parameter nodes at both ends (sliding); flag bit 5 marks its parameters as taking part.
ZRV2_d_node* at_parameters(int kind, ZRV2_g_node* a, double ta, ZRV2_g_node* b, double tb, ZRV2_node_list* list) {
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  auto holder = std::make_unique<ZRV2_help_point_dimension>(kind);
  std::unique_ptr<ZRV2_help_point> on_a = ZRV2_help_point::construct_on_geometry(ga, 1, a->context);
  std::unique_ptr<ZRV2_help_point> on_b = ZRV2_help_point::construct_on_geometry(gb, 1, b->context);
  on_a->set_parameter(ta);
  on_b->set_parameter(tb);
  holder->set_help_point_a(on_a.release(), ga);
  holder->set_help_point_b(on_b.release(), gb);
  auto* const d = new ZRV2_d_node(holder.release(), a, b, list, kind, nullptr, 0);
  d->reset_for_evaluation(0);
  d->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  ZRV2_p_node* p = nullptr;
  EXPECT_NE(zrv2_find_help_point(a, d, &p), 0);
  EXPECT_NE(zrv2_find_help_point(b, d, &p), 0);
  return d;
}

}  // namespace

// The partner R touches the interpolated spline S at parameter 1 of S and 0.5 of R; a point P held on
// R at 0.5 is the contact point, so its parameter on S is the tangency's: the loop ties them in one
// equal-parameter group (making P's help parameter on S when it has none, or tying a held one), and
// the tail then moves P's incidence with S onto a split copy of P. A sliding help parameter on S
// is left alone, as is a P held on R elsewhere.
TEST_F(InterpolatedSplinePointRulesTest, PointAtTheContactOfTwoSplinesTakesTheTangencysParameter) {
  struct Case {
    const char* what;
    double on_r;
    int on_s;  // 0: no help parameter on S, 1: held at 1.4, 2: sliding at 1.4
    bool tied;
  };
  const Case cases[] = {
      {"no help parameter on S", 0.5, 0, true},
      {"held elsewhere on S", 0.5, 1, true},
      {"sliding on S", 0.5, 2, false},
      {"held on R elsewhere", 0.7, 0, false},
  };
  ZRV2_d_node_list* const list = &system->internal_d_list;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_d_node* const touch = at_parameters(TANGENT, spline, 1.0, partner, 0.5, list);
    ZRV2_g_node* const q = ZRV_add_g(h, app.add_point(1, 2));
    q->identity_class = 60;
    ZRV2_d_node* const on_r = zrv2_new_constraint_at_parameter(COINCIDENT, partner, q, c.on_r, list);
    ASSERT_NE(on_r, nullptr);
    on_r->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    ZRV2_p_node* p = nullptr;
    ASSERT_NE(zrv2_find_help_point(partner, on_r, &p), 0);
    ZRV2_d_node* const on_s = zrv2_new_constraint_at_parameter(COINCIDENT, spline, q, 1.4, list);
    ASSERT_NE(on_s, nullptr);
    if (c.on_s != 0) {
      ZRV2_p_node* g = nullptr;
      ASSERT_NE(zrv2_find_help_point(spline, on_s, &g), 0);
      if (c.on_s == 1) g->toggle_help_parameter();
    }
    EXPECT_EQ(zrv2_prune_spline_tangents(&system->unknown_list, list), c.tied ? 1 : 0);
    ZRV2_p_node* const r = zrv2_find_p_node(spline, touch);
    ZRV2_p_node* const g = zrv2_find_p_node(spline, on_s);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(g != nullptr && g->same_equal_parameter_group(r, 0) != 0, c.tied);
    // The tail: the incidence with S moves to a point copy of q split from it.
    EXPECT_EQ(zrv2_prune_spline_tangents(&system->unknown_list, nullptr), c.tied ? 1 : 0);
    EXPECT_EQ(between(q, spline, COINCIDENT), c.tied ? 0 : 1);
    EXPECT_EQ(between(q, partner, COINCIDENT), 1);
    if (c.tied) {
      ZRV2_g_node* const copy = on_s->first_end_node() == spline ? on_s->second_end_node() : on_s->first_end_node();
      ASSERT_NE(copy, q);
      EXPECT_EQ(copy->kind(), kGKindPoint);
      EXPECT_EQ(copy->get_split_original(), q);
      // q records its split copy, which is how the copy is merged back when the split is finished.
      ASSERT_NE(q->linked_nodes, nullptr);
      EXPECT_EQ(q->linked_nodes[0], copy);
      q->remove_linked_node(copy);  // no split is finished here: the copy goes before its original
      copy->erase();
    }
    touch->erase();
    ZRV_erase_g(h, q);
  }
}

namespace {

class PointOnLineKnownTest : public zrv_test::PatternModelTest {};

}  // namespace

// P's mirror image Q about the axis X lies on L, and L is perpendicular to X: L is its own mirror
// image, so P lies on L too, and Q's COINCIDENT is handed back. With L not across the axis by class
// nothing is known.
TEST_F(PointOnLineKnownTest, ThroughAMirrorImageOnALineAcrossTheAxis) {
  for (const bool across : {true, false}) {
    SCOPED_TRACE(across);
    const Node x = line(0, 0, 0, 1);
    ZRV_fix(h, x.node);
    const Node l = line(0, 2, 1, 0);
    const Node p = point(-1, 2), q = point(1, 2);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, q.owner), p.node, q.node, x.node),
              nullptr);
    ZRV2_d_node* const q_on = join(ZRV_COINCIDENT, q, l);
    if (across) join(ZRV_PERPENDICULAR, l, x);
    ready();
    ZRV2_d_node* out = nullptr;
    EXPECT_EQ(zrv2_point_on_line_known(p.node, l.node, &out), across);
    EXPECT_EQ(out, across ? q_on : nullptr);
    erase_all();
  }
}

// P's instance I one step along a linear pattern lies on L's instance one step along, so P lies on
// L. I on a line that is no instance of L says nothing; the instances' pattern numbers are left at 0.
TEST_F(PointOnLineKnownTest, ThroughALinearPatternInstanceOnTheLinesInstance) {
  for (const bool on_image : {true, false}) {
    SCOPED_TRACE(on_image);
    ZRV2_g_node* const along = pattern();
    const Node l = line(0, 1, 0, 1);
    const Node l1 = line(3, 1, 0, 1);
    const Node other = line(5, 1, 0, 1);
    const Node p = point(0, 2), i = point(3, 2);
    instance(p, i, along, 1);
    instance(l, l1, along, 1);
    join(ZRV_COINCIDENT, i, on_image ? l1 : other);
    ready();
    EXPECT_EQ(zrv2_point_on_line_known(p.node, l.node, nullptr), on_image);
    EXPECT_EQ(i.node->order_number, 0);
    erase_all();
  }
}
