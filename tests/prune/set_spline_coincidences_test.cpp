// A rigid spline of a rigid set with a point held on it at a fixed help parameter: that place of the
// spline is a point of the body, so the incidence becomes a set point at the spline's point of the
// parameter, tied to the outside point by a plain COINCIDENT (T46). A sliding help parameter, and a
// point that also joins a touching spline at a held parameter (the join another rule reads), keep
// their incidences. Splines of two rigid sets that share a chord are held parallel instead (T50).

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/plain_spline_node.h"
#include "prune/rigid_set_rules.h"
#include "splines/spline_setup.h"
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

// S is a rigid cubic wrapped in an internal rigid set R by the spline set-up; S2 is the same curve in
// the rigid set G. P lies on both at parameter 0.2 and T at 0.7 on S2 and at w on S; P and T are
// members of G, and T is one with W of R. With w = 0.7 the two bodies share the chord from the
// curve's point at 0.2 to its point at 0.7, which leaves them no turn: P's incidence with S goes, R
// gets a point N at S(0.2), and the line through N and W is made parallel to the line through P and
// T (the out flag asks for new classes). With T elsewhere on S, with T's incidence with S out of the
// count (REDUNDANT: it no longer places T), or with S in an application set, nothing changes.
TEST_F(SetSplineCoincidencesTest, SplinesOfTwoRigidSetsSharingAChordAreHeldParallel) {
  struct Case {
    const char* name;
    bool own_set;  // S in an application set instead of its internal one
    double w;
    bool t_on_s_counts;
    bool fires;
  };
  const Case cases[] = {
      {"internal set, one chord", false, 0.7, true, true},
      {"T elsewhere on S", false, 0.4, true, false},
      {"T's incidence with S not counted", false, 0.7, false, false},
      {"application set", true, 0.7, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zrv_test::FakeGeometry* const go = app.add_point(0, 0, "G");
    go->type = ZRV_SET;
    ZRV2_g_node* const g = ZRV_add_g(h, go);
    ZRV2_g_node* const s = spline(0.0);
    ZRV2_g_node* const s2 = spline(0.0);
    ASSERT_TRUE(g != nullptr && s != nullptr && s2 != nullptr);
    ASSERT_EQ(ZRV_move_to_set(h, s2, g), 1);
    if (c.own_set) {
      zrv_test::FakeGeometry* const ro = app.add_point(0, 0, "R");
      ro->type = ZRV_SET;
      ZRV2_g_node* const r = ZRV_add_g(h, ro);
      ASSERT_EQ(ZRV_move_to_set(h, s, r), 1);
    }
    // The cubic over (0, 0), (1, 3), (3, 3), (4, 0) at 0.2 and 0.7.
    const Node p = point(0.704, 1.44);
    const Node t = point(2.884, 1.89);
    const Node w = point(2.884, 1.89);
    ASSERT_EQ(ZRV_move_to_set(h, p.node, g), 1);
    ASSERT_EQ(ZRV_move_to_set(h, t.node, g), 1);
    ZRV2_d_node* const p_on_s = relate(ZRV_COINCIDENT, p.node, s);
    ZRV2_d_node* const p_on_s2 = relate(ZRV_COINCIDENT, p.node, s2);
    ZRV2_d_node* const t_on_s2 = relate(ZRV_COINCIDENT, t.node, s2);
    ZRV2_d_node* const t_on_s = relate(ZRV_COINCIDENT, t.node, s);
    relate(ZRV_COINCIDENT, w.node, t.node);
    ready();
    zrv2_group_spline_sets(&root()->unknown_list, &root()->internal_d_list);
    ZRV2_g_node* const r = s->containing_set(0);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->is_internal(), !c.own_set);
    w.node->move_to_list(r->member_list(), nullptr);
    parameter_at(p_on_s, s, 0.2, false);
    parameter_at(p_on_s2, s2, 0.2, false);
    parameter_at(t_on_s2, s2, 0.7, false);
    parameter_at(t_on_s, s, c.w, false);
    if (!c.t_on_s_counts) t_on_s->status = REDUNDANT;
    const std::size_t before = members(r).size();
    const auto parallels = [&] {
      int n = 0;
      root()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
        ZRV2_d_node* const d = v->as_d_node();
        if (d != nullptr && d->kind == PARALLEL && d->first_link()->is_active()) ++n;
      });
      return n;
    };
    const int parallels_before = parallels();

    int out = 0;
    EXPECT_EQ(zrv2_rigid_set_spline_pairs(r, &root()->internal_d_list, &out), c.fires ? 1 : 0);
    EXPECT_EQ(out, c.fires ? 1 : 0);
    EXPECT_EQ(p_on_s->status == PRUNED, c.fires);
    EXPECT_TRUE(t_on_s->first_link()->is_active());
    // N and, when new, the chord line through N and W join R.
    EXPECT_EQ(members(r).size() > before, c.fires);
    EXPECT_EQ(parallels() - parallels_before, c.fires ? 1 : 0);
    if (c.fires) {
      ZRV2_g_node* n = nullptr;
      for (ZRV2_g_node* m : members(r))
        if (m->kind() == kGKindPoint && m != w.node) n = m;
      ASSERT_NE(n, nullptr);
      ZRV2_vector_2d at;
      n->geometry_object()->reference_point(at, 1);
      EXPECT_NEAR(at.x, 0.704, 1e-9);
      EXPECT_NEAR(at.y, 1.44, 1e-9);
    }
    erase_all();
  }
}

}  // namespace
