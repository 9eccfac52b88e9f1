// A rigid spline of a rigid set with a point held on it at a fixed help parameter: that place of the
// spline is a point of the body, so the incidence becomes a set point at the spline's point of the
// parameter, tied to the outside point by a plain COINCIDENT (T46). A sliding help parameter, and a
// point that also joins a touching spline at a held parameter (the join another rule reads), keep
// their incidences.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/plain_spline_node.h"
#include "prune/rigid_set_rules.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "support/spline_records.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::PatternModelTest;

class SetSplineCoincidencesTest : public PatternModelTest {
 protected:
  ZRV2_g_node* spline(double dx) { return zrv_test::add_rigid_cubic(app, h, dx); }
  ZRV2_d_node* relate(int type, ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, nullptr, nullptr), a, b);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // The help parameter of c on curve g at t; held (fixed) or left sliding.
  void parameter_at(ZRV2_d_node* c, ZRV2_g_node* g, double t, bool held) {
    ZRV2_p_node* const p = ZRV_parameter_node(h, nullptr, g, c);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->help_point(), nullptr);
    p->help_point()->set_parameter(t);
    if (held != p->is_fixed()) p->toggle_help_parameter();
    if (held) c->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  }
  std::vector<ZRV2_g_node*> members(ZRV2_g_node* set) {
    std::vector<ZRV2_g_node*> out;
    ZRV2_node_list* const list = set->member_list();
    if (list == nullptr || list->head == nullptr) return out;
    ZRV2_node* n = list->head;
    do {
      if (ZRV2_g_node* const g = n->as_g_node()) out.push_back(g);
      n = n->next;
    } while (n != nullptr && n != list->head);
    return out;
  }
};

TEST_F(SetSplineCoincidencesTest, HeldIncidenceOnARigidSplineBecomesASetPoint) {
  struct Case {
    const char* name;
    bool held;
    bool joined;  // the point also held on a second spline that S touches
    bool replaced;
  };
  const Case cases[] = {
      {"held: a set point", true, false, true},
      {"sliding: kept", false, false, false},
      {"held, joining a touching spline: kept", true, true, false},
  };
  const double t = 0.3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zrv_test::FakeGeometry* const so = app.add_point(0, 0, "set");
    so->type = ZRV_SET;
    ZRV2_g_node* const set = ZRV_add_g(h, so);
    ZRV2_g_node* const s = spline(0.0);
    ASSERT_TRUE(set != nullptr && s != nullptr);
    ASSERT_EQ(ZRV_move_to_set(h, s, set), 1);
    const Node o = point(0.5, 1.5);
    ZRV2_d_node* const on_s = relate(ZRV_COINCIDENT, o.node, s);
    ZRV2_g_node* const r = c.joined ? spline(0.2) : nullptr;
    ZRV2_d_node* on_r = nullptr;
    if (c.joined) {
      on_r = relate(ZRV_COINCIDENT, o.node, r);
      relate(ZRV_TANGENT, s, r);
    }
    ready();
    parameter_at(on_s, s, t, c.held);
    if (on_r != nullptr) parameter_at(on_r, r, t, true);
    const std::size_t before = members(set).size();

    EXPECT_EQ(zrv2_prune_set_spline_coincidences(&root()->unknown_list, &root()->internal_d_list), c.replaced ? 1 : 0);
    EXPECT_EQ(on_s->status == PRUNED, c.replaced);
    const std::vector<ZRV2_g_node*> after = members(set);
    ASSERT_EQ(after.size(), before + (c.replaced ? 1 : 0));
    if (c.replaced) {
      // The new member sits at the spline's point of t, one identity with O, tied to it by a plain
      // COINCIDENT that counts.
      ZRV2_g_node* n = nullptr;
      for (ZRV2_g_node* m : after)
        if (m->kind() == kGKindPoint) n = m;
      ASSERT_NE(n, nullptr);
      ZRV2_vector_2d at, expected;
      n->geometry_object()->reference_point(at, 1);
      s->geometry_object()->evaluate(t, &expected, nullptr, nullptr, 1, 2);
      EXPECT_NEAR(at.x, expected.x, 1e-12);
      EXPECT_NEAR(at.y, expected.y, 1e-12);
      EXPECT_EQ(n->identity_class, o.node->identity_class);
      ZRV2_d_node* tie = nullptr;
      zrv2_walk::for_all_links(n->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d != nullptr && d->kind == COINCIDENT && zrv2_walk::far_node(link) == o.node && link->is_active()) tie = d;
      });
      EXPECT_NE(tie, nullptr);
    }
    erase_all();
  }
}

}  // namespace
