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
