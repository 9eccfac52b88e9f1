// Defining points at tangency parameters, at rule level on two parametric curves built through the
// interface: X and Y are tangent with the help parameters of the TANGENT held by values, each curve
// is regenerated from a point that sits on it at the tangency parameter, and the two points are
// joined by identities. The identity that reaches Y's point is implied by the tangency and goes;
// the others stay. A tangency whose help parameter is driven matches nothing.

#include <gtest/gtest.h>

#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/help_point.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/prune_fixture.h"
#include "prune/over_definition_rules.h"
#include "prune/spline_parameter_rules.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class SplineParameterRulesTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.table().parametric_limits = [](double* upper, double* lower, void*) {
      *lower = 0.0;
      *upper = 1.0;
      return 1;
    };
    app.table().parametric_evaluator = [](double* p, double* d1, double* d2, void*, double u) {
      if (p != nullptr) {
        p[0] = u;
        p[1] = u * u;
      }
      if (d1 != nullptr) {
        d1[0] = 1.0;
        d1[1] = 2.0 * u;
      }
      if (d2 != nullptr) {
        d2[0] = 0.0;
        d2[1] = 2.0;
      }
    };
    make_system();
  }
  ZRV2_idimension_system* system() { return h->manager->root_system; }
  ZRV2_g_node* curve() {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_PARAMETRIC;
    return ZRV_add_g(h, g);
  }
  ZRV2_g_node* point() { return ZRV_add_g(h, app.add_point(0.5, 0.5)); }
  ZRV2_d_node* relate(int type, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, nullptr, nullptr), a, b);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // The help parameter of c on g at t; `held` gives it a value constraint that holds it there.
  ZRV2_p_node* help_at(ZRV2_d_node* c, ZRV2_g_node* g, double t, bool held) {
    ZRV2_p_node* const p = ZRV_parameter_node(h, nullptr, g, c);
    EXPECT_NE(p, nullptr);
    if (p == nullptr || p->help_point() == nullptr) return p;
    p->help_point()->set_parameter(t);
    if (held) {
      if (!p->is_fixed()) p->toggle_help_parameter();
      EXPECT_NE(p->make_parameter_value_constraint(), nullptr);
    }
    return p;
  }
  // A point on curve k at parameter t that k is regenerated from.
  ZRV2_g_node* defining_point(ZRV2_g_node* k, double t) {
    ZRV2_g_node* const p = point();
    ZRV2_d_node* const on = relate(ZRV_COINCIDENT, p, k);
    on->d_flags |= ZRV2_d_node::kHelpParameterLinks;
    help_at(on, k, t, true);
    relate(ZRV_DEPENDENCE, k, p);
    return p;
  }
  // X tangent to Y at 0.3 on X and 0.7 on Y, the tangency's help parameters held by values; with
  // `driven` X's is let go again (its value stays).
  void build(bool driven = false) {
    x = curve();
    y = curve();
    ASSERT_TRUE(x != nullptr && y != nullptr);
    n = defining_point(x, 0.3);
    l = defining_point(y, 0.7);
    ZRV2_d_node* const tangent = relate(ZRV_TANGENT, x, y);
    ZRV2_p_node* const on_x = help_at(tangent, x, 0.3, true);
    help_at(tangent, y, 0.7, true);
    if (driven && on_x != nullptr) on_x->toggle_help_parameter();
  }
  ZRV2_g_node *x = nullptr, *y = nullptr, *n = nullptr, *l = nullptr;
};

}  // namespace

// N and L are one point through a chain of identities; the tangency puts both at one place, so the
// identity that reaches L goes. A one-step chain loses its only identity, a longer one its last.
TEST_F(SplineParameterRulesTest, IdentityReachingTheSecondDefiningPointGoes) {
  for (const int steps : {1, 2}) {
    SCOPED_TRACE(steps);
    build();
    std::vector<ZRV2_d_node*> chain;
    ZRV2_g_node* from = n;
    for (int i = 1; i < steps; ++i) {
      ZRV2_g_node* const m = point();
      chain.push_back(relate(ZRV_COINCIDENT, from, m));
      from = m;
    }
    chain.push_back(relate(ZRV_COINCIDENT, from, l));
    EXPECT_EQ(zrv2_prune_spline_parameters_tangent_points(x, &system()->unknown_list), 1);
    for (std::size_t i = 0; i < chain.size(); ++i)
      EXPECT_EQ(chain[i]->status == PRUNED, i + 1 == chain.size()) << "identity " << i;
  }
}

// A driven help parameter of the tangency, points without an identity between them, and a curve
// with a single value: nothing goes.
TEST_F(SplineParameterRulesTest, DrivenTangencyOrNoIdentityReleasesNothing) {
  build(true);
  ZRV2_d_node* const same = relate(ZRV_COINCIDENT, n, l);
  EXPECT_EQ(zrv2_prune_spline_parameters_tangent_points(x, &system()->unknown_list), 0);
  EXPECT_NE(same->status, PRUNED);
  build();
  EXPECT_EQ(zrv2_prune_spline_parameters_tangent_points(x, &system()->unknown_list), 0);
  ZRV2_g_node* const lone = curve();
  defining_point(lone, 0.5);
  EXPECT_EQ(zrv2_prune_spline_parameters_tangent_points(lone, &system()->unknown_list), 0);
}

// The shared-points step: X's and Y's defining points at the held tangency parameters are in one
// identity class; the identity that reaches Y's point goes. In different classes nothing goes.
TEST_F(SplineParameterRulesTest, SharedPointsStepReleasesTheIdentityIntoTheSecondPoint) {
  for (const bool one_class : {true, false}) {
    SCOPED_TRACE(one_class ? "one class" : "two classes");
    build();
    ZRV2_d_node* const identity = relate(ZRV_COINCIDENT, n, l);
    n->identity_class = 71;
    l->identity_class = one_class ? 71 : 72;
    EXPECT_EQ(zrv2_prune_spline_parameters_shared_points(x), one_class ? 1 : 0);
    EXPECT_EQ(identity->status == PRUNED, one_class);
  }
}

// One point defines both curves at their tangency parameters, and it and Y are members of one set:
// the point is split, Y's ties go to a clone in the set, the point itself to the unknown list, and
// nothing is counted.
TEST_F(SplineParameterRulesTest, PointSharedInsideASetIsSplitForTheSecondCurve) {
  x = curve();
  y = curve();
  ASSERT_TRUE(x != nullptr && y != nullptr);
  FakeGeometry* const so = app.add_point(0, 0);
  so->type = ZRV_SET;
  ZRV2_g_node* const set = ZRV_add_g(h, so);
  ZRV2_g_node* const p = point();
  ASSERT_EQ(ZRV_move_to_set(h, p, set), 1);
  ASSERT_EQ(ZRV_move_to_set(h, y, set), 1);
  ZRV2_d_node* const on_x = relate(ZRV_COINCIDENT, p, x);
  on_x->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  help_at(on_x, x, 0.3, true);
  relate(ZRV_DEPENDENCE, x, p);
  ZRV2_d_node* const on_y = relate(ZRV_COINCIDENT, p, y);
  on_y->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  help_at(on_y, y, 0.7, true);
  relate(ZRV_DEPENDENCE, y, p);
  ZRV2_d_node* const tangent = relate(ZRV_TANGENT, x, y);
  help_at(tangent, x, 0.3, true);
  help_at(tangent, y, 0.7, true);

  EXPECT_EQ(zrv2_prune_spline_parameters_tangent_points(x, &system()->unknown_list), 0);
  EXPECT_EQ(p->containing_set(0), nullptr);
  const auto point_end = [](ZRV2_d_node* d, ZRV2_g_node* curve) {
    ZRV2_g_node* const a = d->first_link()->owner_node();
    return a != curve ? a : d->second_link()->owner_node();
  };
  ZRV2_g_node* const clone = point_end(on_y, y);
  ASSERT_NE(clone, p);
  EXPECT_EQ(clone->containing_set(0), set);
  EXPECT_EQ(point_end(on_x, x), p);
  EXPECT_NE(on_y->status, PRUNED);
}

// A value on X places a point at the tangency's parameter when its link still counts: active, or
// inactive but its constraint held (0x02) or the point one of X's defining points.
TEST_F(SplineParameterRulesTest, ValueLinkCountsWhileActiveHeldOrDefining) {
  build();
  std::vector<ZRV2_h_node*> dx;
  ZRV2_h_node* to_n = nullptr;
  zrv2_walk::for_all_links(x->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == DEPENDENCE) dx.push_back(link);
    if (d != nullptr && d->kind == PARAMETER_VALUE && zrv2_walk::far_node(link) == n) to_n = link;
  });
  ZRV2_d_node* tangent = nullptr;
  zrv2_walk::for_all_links(x->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d != nullptr && d->kind == TANGENT) tangent = d;
  });
  ASSERT_TRUE(to_n != nullptr && tangent != nullptr);
  ZRV2_p_node* const t = zrv2_find_p_node(x, tangent);
  ZRV2_d_node* const value = zrv2_walk::constraint_of(to_n);
  EXPECT_TRUE(zrv2_link_places_point_at(to_n, t, x, dx));
  value->deactivate_ends();
  EXPECT_TRUE(zrv2_link_places_point_at(to_n, t, x, dx));  // n defines X
  EXPECT_FALSE(zrv2_link_places_point_at(to_n, t, x, {}));
  value->d_flags |= ZRV2_d_node::kHeld;
  EXPECT_TRUE(zrv2_link_places_point_at(to_n, t, x, {}));
}

// The rule over the unknown list: 1 when a step released something, 0 on a second run with nothing
// left to release.
TEST_F(SplineParameterRulesTest, RuleAnswersWhetherAnythingWasReleased) {
  build();
  ZRV2_d_node* const same = relate(ZRV_COINCIDENT, n, l);
  ZRV2_manager_globals* const context = system()->context();
  EXPECT_EQ(zrv2_prune_spline_parameters(&system()->unknown_list, context), 1);
  EXPECT_EQ(same->status, PRUNED);
  EXPECT_EQ(zrv2_prune_spline_parameters(&system()->unknown_list, context), 0);
}
