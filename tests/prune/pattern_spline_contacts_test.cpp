// The line rule on fixed points at one curve parameter of two spline instances of a linear pattern:
// when the second point is the pattern image of the first, the constraint that turns the pattern
// onto its direction line is repeated and goes; when it is not, the pattern cannot be met and the
// pattern node and both points are marked not resolvable. Help parameters that differ give no
// match.

#include <gtest/gtest.h>

#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/p_node.h"
#include "prune/pattern_model_fixture.h"
#include "prune/plain_spline_node.h"
#include "prune/position_point_line_rules.h"
#include "zrv/zrv_curves.h"

namespace {

class PatternSplineContactsTest : public zrv_test::PatternModelTest {
 protected:
  ZRV2_g_node* spline(double dx) { return zrv_test::add_rigid_cubic(app, h, dx); }
  ZRV2_d_node* on_curve(ZRV2_g_node* point, ZRV2_g_node* curve) {
    ZRV2_d_node* const c = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, nullptr, nullptr), point, curve);
    EXPECT_NE(c, nullptr);
    return c;
  }
  // The help parameter of c on the curve, left sliding at t.
  void sliding_at(ZRV2_d_node* c, ZRV2_g_node* curve, double t) {
    ZRV2_p_node* const p = ZRV_parameter_node(h, nullptr, curve, c);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->help_point(), nullptr);
    p->help_point()->set_parameter(t);
    if (p->is_fixed()) p->toggle_help_parameter();
  }
};

TEST_F(PatternSplineContactsTest, PointsAtOneParameterOfTwoInstancesAreJudgedByThePattern) {
  struct Case {
    const char* name;
    double q_x;         // the second point (the image of (2, 2.25) one step of 5 on is x 7)
    double q_t;         // its help parameter on the second instance
    bool released;      // the pattern's direction constraint goes
    bool unresolvable;  // the pattern and both points are marked
  };
  const Case cases[] = {
      {"image at the same parameter", 7.0, 0.5, true, false},
      {"no image at the same parameter", 7.5, 0.5, false, true},
      {"image at another parameter", 7.0, 0.5000001, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* const lp = pattern(false);
    ZRV2_g_node* const a = spline(0);
    ZRV2_g_node* const b = spline(5);
    zrv_test::FakeDimension* const patterned = app.add_dimension(ZRV_PATTERNED, 0.0, nullptr, nullptr);
    patterned->multiplier = 1;
    ASSERT_NE(ZRV_add_d3(h, patterned, a, b, lp), nullptr);
    const Node p = point(2, 2.25);
    const Node q = point(c.q_x, 2.25);
    ZRV_fix(h, p.node);
    ZRV_fix(h, q.node);
    ZRV2_d_node* const p_on_a = on_curve(p.node, a);
    ZRV2_d_node* const q_on_b = on_curve(q.node, b);
    ready();
    sliding_at(p_on_a, a, 0.5);
    sliding_at(q_on_b, b, c.q_t);
    lp->geometry_object()->set_pattern_value_data(5.0);
    // The pattern keeps its direction from its line through a PARALLEL: that direction constraint is
    // the repeated one, not the second point's incidence.
    ZRV2_d_node* direction = nullptr;
    zrv2_walk::for_active_links(lp->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == PARALLEL) direction = d;
    });
    ASSERT_NE(direction, nullptr);
    zrv2_line_rule_pattern_spline_contacts(lp);
    EXPECT_EQ(direction->status == PRUNED, c.released);
    EXPECT_NE(p_on_a->status, PRUNED);
    EXPECT_NE(q_on_b->status, PRUNED);
    EXPECT_EQ(lp->status == NOT_RESOLVABLE, c.unresolvable);
    EXPECT_EQ(p.node->status == NOT_RESOLVABLE, c.unresolvable);
    EXPECT_EQ(q.node->status == NOT_RESOLVABLE, c.unresolvable);
    erase_all();
  }
}

}  // namespace
