// Equal directions at a point of both curves: rule-level cases on two parametric curves built through
// the interface, with the help parameters held where the test puts them. In the loop an EQUAL_DIRECTION
// whose help points are one point of both curves gets an internal TANGENT at those help points; a point
// at another parameter, or one that a third curve touches there, is no common point. In the tail the
// EQUAL_DIRECTION goes only beside a TANGENT whose alignment is given, as that of the loop's own.

#include <gtest/gtest.h>

#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/held_help_parameter.h"
#include "prune/over_definition_rules.h"
#include "prune/prune_fixture.h"
#include "resolve/support_record.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class EqualDirectionTangencyTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    app.table().parametric_limits = [](double* upper, double* lower, void*) {
      *lower = 0.0;
      *upper = 1.0;
      return 1;
    };
    // A parabola: every parameter names its own point, so help parameters apart are points apart.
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
  void held_at(ZRV2_d_node* c, ZRV2_g_node* g, double t) { zrv_test::hold_help_parameter(h, c, g, t); }
  // Every geometry its own identity class.
  void number() {
    int k = 0;
    system()->unknown_list.for_each_deep([&k](ZRV2_g_node* g) { g->identity_class = ++k; });
  }
  // H and L with an EQUAL_DIRECTION at (0.3, 0.7) and a point E on H at 0.3 and on L at `on_l`.
  void build(double on_l) {
    hc = curve();
    lc = curve();
    e = point();
    ASSERT_TRUE(hc != nullptr && lc != nullptr && e != nullptr);
    ZRV2_d_node* const e_on_h = relate(ZRV_COINCIDENT, e, hc);
    ZRV2_d_node* const e_on_l = relate(ZRV_COINCIDENT, e, lc);
    direction = relate(ZRV_EQUAL_DIRECTION, hc, lc);
    ASSERT_TRUE(e_on_h != nullptr && e_on_l != nullptr && direction != nullptr);
    number();
    held_at(e_on_h, hc, 0.3);
    held_at(e_on_l, lc, on_l);
    held_at(direction, hc, 0.3);
    held_at(direction, lc, 0.7);
  }
  std::vector<ZRV2_d_node*> tangents_in(ZRV2_d_node_list* list) {
    std::vector<ZRV2_d_node*> found;
    list->for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d != nullptr && d->kind == TANGENT) found.push_back(d);
    });
    return found;
  }
  ZRV2_g_node *hc = nullptr, *lc = nullptr, *e = nullptr;
  ZRV2_d_node* direction = nullptr;
};

TEST_F(EqualDirectionTangencyTest, CommonPointAtBothHelpParametersMakesATangency) {
  build(0.7);
  ZRV2_d_node_list* const list = &system()->d_list;
  ASSERT_EQ(zrv2_prune_equal_directions(list, 0), 1);
  const std::vector<ZRV2_d_node*> made = tangents_in(list);
  ASSERT_EQ(made.size(), 1u);
  const bool joins = (made[0]->first_end_node() == hc && made[0]->second_end_node() == lc) ||
                     (made[0]->first_end_node() == lc && made[0]->second_end_node() == hc);
  EXPECT_TRUE(joins);
  // Its help points stand at the EQUAL_DIRECTION's.
  ZRV2_p_node* const at_h = zrv2_find_p_node(hc, made[0]);
  ZRV2_p_node* const at_l = zrv2_find_p_node(lc, made[0]);
  ASSERT_TRUE(at_h != nullptr && at_l != nullptr);
  EXPECT_NE(at_h->same_help_parameter(zrv2_find_p_node(hc, direction)), 0);
  EXPECT_NE(at_l->same_help_parameter(zrv2_find_p_node(lc, direction)), 0);
  // With the tangency there the loop adds no second one.
  EXPECT_EQ(zrv2_prune_equal_directions(list, 0), 0);
  EXPECT_EQ(tangents_in(list).size(), 1u);
}

// Near miss: the point lies on L at another parameter; no tangency is made.
TEST_F(EqualDirectionTangencyTest, PointAtAnotherParameterIsNoCommonPoint) {
  build(0.6);
  EXPECT_EQ(zrv2_prune_equal_directions(&system()->d_list, 0), 0);
  EXPECT_TRUE(tangents_in(&system()->d_list).empty());
}

// Near miss: a third curve G passes through E and touches L at the parameter where E lies on G; the
// contact at E belongs to G, so E is not taken as the common point of H and L.
TEST_F(EqualDirectionTangencyTest, PointTakenByAThirdCurveIsNoCommonPoint) {
  build(0.7);
  ZRV2_g_node* const g = curve();
  ASSERT_NE(g, nullptr);
  ZRV2_d_node* const e_on_g = relate(ZRV_COINCIDENT, e, g);
  ZRV2_d_node* const g_touches_l = relate(ZRV_TANGENT, g, lc);
  ASSERT_TRUE(e_on_g != nullptr && g_touches_l != nullptr);
  number();
  held_at(e_on_g, g, 0.5);
  held_at(g_touches_l, g, 0.5);
  held_at(g_touches_l, lc, 0.7);
  EXPECT_EQ(zrv2_prune_equal_directions(&system()->d_list, 0), 0);
  EXPECT_EQ(tangents_in(&system()->d_list).size(), 1u);  // G's own
}

// In the tail the EQUAL_DIRECTION goes beside a TANGENT at the same help parameters only when that
// tangency's alignment is given.
TEST_F(EqualDirectionTangencyTest, TailReleasesOnlyBesideAnAlignedTangency) {
  build(0.7);
  ZRV2_d_node_list* const list = &system()->d_list;
  EXPECT_EQ(zrv2_prune_equal_directions(list, 1), 0);
  ZRV2_d_node* const given = relate(ZRV_TANGENT, hc, lc);
  ASSERT_NE(given, nullptr);
  held_at(given, hc, 0.3);
  held_at(given, lc, 0.7);
  number();
  ASSERT_NE(given->dimension_data(), nullptr);
  given->dimension_data()->clear_flag(ZRV2_dimension_data::kAlignmentSpecified);
  EXPECT_EQ(zrv2_prune_equal_directions(list, 1), 0);
  EXPECT_NE(direction->status, PRUNED);

  given->dimension_data()->set_flag(ZRV2_dimension_data::kAlignmentSpecified);
  EXPECT_EQ(zrv2_prune_equal_directions(list, 1), 1);
  EXPECT_EQ(direction->status, PRUNED);
}

// The tangency the loop makes takes its alignment from the equal direction, so the tail then
// releases the EQUAL_DIRECTION it stands for.
TEST_F(EqualDirectionTangencyTest, LoopTangencyLetsTheTailReleaseTheDirection) {
  build(0.7);
  ZRV2_d_node_list* const list = &system()->d_list;
  ASSERT_EQ(zrv2_prune_equal_directions(list, 0), 1);
  EXPECT_EQ(zrv2_prune_equal_directions(list, 1), 1);
  EXPECT_EQ(direction->status, PRUNED);
}

}  // namespace

namespace {

// A supported point (one the host drags) on L that does not lie on H keeps the constraint from being
// taken for a tangency; lying on H too it does not. An EQUAL_DIRECTION of a curve with itself is
// never touched.
TEST_F(EqualDirectionTangencyTest, SupportedPointOffTheFirstCurveOrASelfRelationBlocksTheTangency) {
  struct Case {
    const char* name;
    bool on_h, made;
  };
  for (const Case& c : {Case{"supported point off H", false, false}, Case{"supported point on H too", true, true}}) {
    SCOPED_TRACE(c.name);
    build(0.7);
    ZRV2_g_node* const s = point();
    relate(ZRV_COINCIDENT, s, lc);
    if (c.on_h) relate(ZRV_COINCIDENT, s, hc);
    s->identity_class = 1000;
    s->set_drag_type(ZRV_DT_GENERAL);
    s->set_support_mode(kSupportModeDragged);
    ASSERT_NE(s->support_mode(), 0);
    EXPECT_EQ(zrv2_prune_equal_directions(&system()->d_list, 0), c.made ? 1 : 0);
    EXPECT_EQ(tangents_in(&system()->d_list).size(), c.made ? 1u : 0u);
    for (ZRV2_g_node* g : {s, e, hc, lc}) ZRV_erase_g(h, g);
  }
  ZRV2_g_node* const k = curve();
  relate(ZRV_EQUAL_DIRECTION, k, k);
  EXPECT_EQ(zrv2_prune_equal_directions(&system()->d_list, 0), 0);
}

}  // namespace
