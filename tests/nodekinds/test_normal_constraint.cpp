// The NORMAL constraint node (support slots, status through the supports and through a kept
// duplicate, values at its ends) and its prune rules: duplicates (L01), lines through a circle's
// centre (L02) and the expansion into foot points, tangent lines and supports (L03).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "interface/option_table.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/normal_d_node.h"
#include "nodes/d_node_geometry_fixture.h"
#include "nodes/geometry/int_geometry.h"
#include "nodes/p_node.h"
#include "prune/normal_rules.h"
#include "prune/over_definition_rules.h"
#include "support/fake_curves.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv_enums.h"

namespace {

class NormalTest : public nodes_test::DNodeGeometryTest {
 protected:
  ~NormalTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
  }
  ZRV2_g_node* classed(ZRV2_g_node* g) {
    g->identity_class = ++next_class;
    return g;
  }
  ZRV2_normal_d_node* normal(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* in = nullptr) {
    auto* n = new ZRV2_normal_d_node(nullptr, a, b, in != nullptr ? in : &dims, nullptr, 0);
    n->reset_for_evaluation(0);
    return n;
  }
  ZRV2_d_node* internal(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    ZRV2_d_node* d = kit(a, b, kind);
    d->reset_for_evaluation(0);
    return d;
  }
  // Supports of slots 0-7 as plain internal constraints between the ends, all RESOLVED.
  void fill(ZRV2_normal_d_node* n) {
    const int kinds[8] = {COINCIDENT, COINCIDENT, TANGENT, TANGENT, COINCIDENT, COINCIDENT, COINCIDENT, PERPENDICULAR};
    for (int i = 0; i < 8; ++i) {
      ZRV2_d_node* s = internal(n->first_end_node(), n->second_end_node(), kinds[i]);
      s->status = RESOLVED;
      n->set_slot(i, s);
    }
  }
  int normals_in_slots(ZRV2_normal_d_node* n) const {
    int mask = 0;
    for (int i = 0; i < 8; ++i)
      if (n->slot(i) != nullptr) mask |= 1 << i;
    return mask;
  }
  int next_class = 1000;  // clear of the numbers the system hands out
};

// ---- the node ----

TEST_F(NormalTest, SupportLookupFollowsTheKeptNormalAndSwapsPerEndSlotsForReversedEnds) {
  ZRV2_g_node* l = classed(line(0, 0, 1, 0));
  ZRV2_g_node* c = classed(circle(0, 0, 1));
  ZRV2_normal_d_node* kept = normal(l, c);
  ZRV2_normal_d_node* same_way = normal(l, c);
  ZRV2_normal_d_node* reversed = normal(c, l);
  EXPECT_EQ(kept->support_node(2), nullptr);  // not expanded yet
  fill(kept);
  same_way->primary = kept;
  reversed->primary = kept;
  const int swap[8] = {1, 0, 3, 2, 5, 4, 6, 7};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(same_way->support_node(i), kept->slot(i));
    EXPECT_EQ(reversed->support_node(i), kept->slot(swap[i]));
  }
  EXPECT_EQ(kept->support_node(8), nullptr);
  EXPECT_EQ(kept->support_node(-1), nullptr);
  // A duplicate reports the kept supports' worst status.
  reversed->status = REDUNDANT;
  kept->slot(3)->status = OVER_DEF;
  EXPECT_EQ(reversed->combined_public_status(D_SOLVED), D_OVER_DEFINED);
  reversed->reattach_ends();
  EXPECT_EQ(reversed->primary, reversed);
}

// A primary chain that loops back on itself never reaches a NORMAL standing for the supports: the
// lookup and the status walk end with no support instead of running on or answering a loop member's.
TEST_F(NormalTest, SupportLookupStopsOnAPrimaryCycle) {
  ZRV2_g_node* l = classed(line(0, 0, 1, 0));
  ZRV2_g_node* c = classed(circle(0, 0, 1));
  ZRV2_normal_d_node* a = normal(l, c);
  ZRV2_normal_d_node* b = normal(l, c);
  ZRV2_normal_d_node* d = normal(c, l);
  fill(a);
  fill(b);
  a->primary = b;
  b->primary = d;
  d->primary = a;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(a->support_node(i), nullptr);
  a->status = REDUNDANT;
  b->slot(3)->status = OVER_DEF;
  EXPECT_EQ(a->combined_public_status(D_SOLVED), a->derive_public_status());  // its own status only
  a->reattach_ends();
  EXPECT_EQ(a->support_node(3), nullptr);  // its own array went with the reattachment
  EXPECT_EQ(b->support_node(3), nullptr);  // b -> d -> a, and a stands for itself now
}

TEST_F(NormalTest, MergedStatusMarksBothEndsOnlyWhenASupportIsOverDefined) {
  ZRV2_g_node* l = classed(line(0, 0, 1, 0));
  ZRV2_g_node* c = classed(circle(0, 3, 1));
  ZRV2_normal_d_node* n = normal(l, c);
  fill(n);
  n->status = REDUNDANT;
  l->status = c->status = UNKNOWN;
  n->merge_public_status(0);
  EXPECT_EQ(l->status, UNKNOWN);
  EXPECT_EQ(c->status, UNKNOWN);
  n->slot(3)->status = OVER_DEF;
  n->merge_public_status(0);
  EXPECT_EQ(n->public_status, D_OVER_DEFINED);
  EXPECT_EQ(l->status, OVER_DEF);
  EXPECT_EQ(c->status, OVER_DEF);
}

TEST_F(NormalTest, ValueAtAnEndComesFromTheFootSupportWhenTheTangentSupportIsPruned) {
  ZRV2_g_node* l = classed(line(0, 0, 1, 0));
  ZRV2_g_node* c = classed(circle(0, 3, 1));
  ZRV2_normal_d_node* n = normal(c, l);
  fill(n);
  double value = -1.0;
  EXPECT_EQ(n->value_at_geometry(classed(point(5, 5)), &value), 0);
  EXPECT_EQ(n->value_at_geometry(c, &value), 1);
  n->slot(2)->status = PRUNED;
  EXPECT_EQ(n->value_at_geometry(c, &value), 1);
  n->set_slot(0, nullptr);
  EXPECT_EQ(n->value_at_geometry(c, &value), 0);  // neither the pruned TANGENT nor a foot answers
}

// A support that counts the exchanges of its help state.
class CountingSupport : public ZRV2_d_node {
 public:
  using ZRV2_d_node::ZRV2_d_node;
  void exchange_help_state_a() override { ++a; }
  void exchange_help_state_b() override { ++b; }
  int a = 0;
  int b = 0;
};

TEST_F(NormalTest, HelpStateExchangeReachesEachInternalSupportOnce) {
  ZRV2_g_node* l = classed(line(0, 0, 1, 0));
  ZRV2_g_node* c = classed(circle(0, 3, 1));
  ZRV2_normal_d_node* n = normal(c, l);
  auto support = [&](ZRV2_node_list* in) {
    auto* s = new CountingSupport(nullptr, c, l, in, COINCIDENT, nullptr, 0);
    s->reset_for_evaluation(0);
    return s;
  };
  CountingSupport* foot_a = support(&dimension_system.internal_d_list);
  CountingSupport* shared = support(&dimension_system.internal_d_list);  // foot on B and the meeting
  CountingSupport* host = support(&dims);  // the application list's walk exchanges it
  n->set_slot(0, foot_a);
  n->set_slot(1, shared);
  n->set_slot(6, shared);
  n->set_slot(2, host);
  n->exchange_help_state_a();
  n->exchange_help_state_b();
  n->exchange_help_state_b();
  EXPECT_EQ(foot_a->a, 1);
  EXPECT_EQ(shared->a, 1);  // twice would swap it back
  EXPECT_EQ(shared->b, 2);
  EXPECT_EQ(host->a, 0);
  EXPECT_EQ(host->b, 0);
}

TEST_F(NormalTest, HelpPointsGoToTheCommonNormalUnderTranslationAndToACrossingUnderRotation) {
  // The line y = 0 crosses the unit circle about (0, 0.5) at x = +-sqrt(0.75); the circle's tangent
  // is across the line at (+-1, 0.5).
  ZRV2_g_node* l = classed(line(0, 0, 1, 0));
  ZRV2_g_node* c = classed(circle(0, 0.5, 1));
  struct Case {
    const char* what;
    int motion;
    bool application;
    bool meet;
  };
  const Case cases[] = {
      {"translation, application NORMAL", ZRV_OP_NORMAL_TRANSLATION, true, false},
      {"rotation, application NORMAL", ZRV_OP_NORMAL_ROTATION, true, true},
      {"rotation, internal NORMAL", ZRV_OP_NORMAL_ROTATION, false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ctx()->options->words[ZRV2_option_table::NORMAL_MOTION] = k.motion;
    ZRV2_normal_d_node* n = normal(l, c, k.application ? nullptr : &dimension_system.internal_d_list);
    EXPECT_EQ(n->is_rotation_normal(), k.meet ? 1 : 0);
    std::unique_ptr<ZRV2_help_point> ha = ZRV2_help_point::construct_on_geometry(l->geometry_object(), 0, ctx());
    std::unique_ptr<ZRV2_help_point> hb = ZRV2_help_point::construct_on_geometry(c->geometry_object(), 0, ctx());
    EXPECT_EQ(n->locate_help_points(ha.get(), hb.get(), nullptr, 1), 1);
    ZRV2_vector_2d pa;
    ZRV2_vector_2d pb;
    ha->position(pa, l->geometry_object()->solve_state, 1);
    hb->position(pb, c->geometry_object()->solve_state, 1);
    EXPECT_NEAR(std::hypot(pb.x, pb.y - 0.5), 1.0, 1e-9);  // on the circle
    EXPECT_NEAR(pa.y, 0.0, 1e-9);                          // on the line
    if (k.meet) {
      EXPECT_NEAR(std::fabs(pa.x), std::sqrt(0.75), 1e-9);
      EXPECT_NEAR(std::hypot(pa.x - pb.x, pa.y - pb.y), 0.0, 1e-9);
    } else {
      // The circle's point whose tangent is across the line, and the line's foot below it: the gap
      // is the line's distance to the centre.
      EXPECT_NEAR(std::fabs(pb.x), 1.0, 1e-9);
      EXPECT_NEAR(pb.y, 0.5, 1e-9);
      EXPECT_NEAR(pa.x, pb.x, 1e-9);
    }
  }
}

// One end given by the data: the ellipse's help parameter (radii 2 and 1 about the origin) starts the
// search, the line's help point is its foot, and the two go to the common normal on the ellipse's
// side of the start: the top (0, 1) from a start near it, the bottom (0, -1) from one below, whichever
// end of the NORMAL the ellipse is.
TEST_F(NormalTest, OneGivenEndStartsThePlacementOfBoth) {
  ctx()->options->words[ZRV2_option_table::NORMAL_MOTION] = ZRV_OP_NORMAL_TRANSLATION;
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  ZRV2_g_node* e = classed(add(zrv_test::add_ellipse(app, 0, 0, 1, 0, 2, 1), kGKindEllipse));
  ZRV2_g_node* l = classed(line(-5, -3, 1, 0));
  for (const bool ellipse_first : {true, false}) {
    for (const double t : {1.2, -1.2}) {
      SCOPED_TRACE(testing::Message() << (ellipse_first ? "ellipse first, t " : "line first, t ") << t);
      auto holder = std::make_unique<ZRV2_help_point_dimension>(NORMAL);
      std::unique_ptr<ZRV2_help_point> given =
          ZRV2_help_point::construct_on_geometry(e->geometry_object(), 1, ctx());
      given->set_parameter(t);
      holder->set_help_point_a(given.release(), e->geometry_object());
      auto* const n = new ZRV2_normal_d_node(holder.release(), ellipse_first ? e : l, ellipse_first ? l : e, &dims,
                                             nullptr, 0);
      n->reset_for_evaluation(0);
      ASSERT_NE(n->dimension_data(), nullptr);
      EXPECT_NE(n->dimension_data()->has_help_point_on(e->geometry_object()), 0);
      EXPECT_EQ(n->dimension_data()->has_help_point_on(l->geometry_object()), 0);
      ZRV2_g_node* const a = n->first_end_node();
      ZRV2_g_node* const b = n->second_end_node();
      std::unique_ptr<ZRV2_help_point> ha = ZRV2_help_point::construct_on_geometry(a->geometry_object(), 1, ctx());
      std::unique_ptr<ZRV2_help_point> hb = ZRV2_help_point::construct_on_geometry(b->geometry_object(), 1, ctx());
      EXPECT_EQ(n->locate_help_points(ha.get(), hb.get(), nullptr, 1), 1);
      ZRV2_vector_2d on_e;
      ZRV2_vector_2d on_l;
      (ellipse_first ? ha : hb)->position(on_e, e->geometry_object()->solve_state, 1);
      (ellipse_first ? hb : ha)->position(on_l, l->geometry_object()->solve_state, 1);
      EXPECT_NEAR(on_e.x, 0.0, 1e-6);
      EXPECT_NEAR(on_e.y, t > 0 ? 1.0 : -1.0, 1e-6);
      EXPECT_NEAR(on_l.x, 0.0, 1e-6);
      EXPECT_NEAR(on_l.y, -3.0, 1e-9);
      n->erase();
    }
  }
  zrv_test::ellipse_minor_radii().clear();
}

// The ellipse end given, the other a circle clear of the ellipse's normal at the given parameter:
// the circle's help point is its point nearest that normal. With a side asked at the ellipse the two stay there (no
// search); without one the search takes the ellipse's help point on to a common normal.
TEST_F(NormalTest, OneGivenEndAgainstACircleTakesTheCirclePointNearestItsNormal) {
  ctx()->options->words[ZRV2_option_table::NORMAL_MOTION] = ZRV_OP_NORMAL_TRANSLATION;
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  ZRV2_g_node* e = classed(add(zrv_test::add_ellipse(app, 0, 0, 1, 0, 2, 1), kGKindEllipse));
  ZRV2_g_node* c = classed(circle(6, 1, 1));
  const double t = 0.5;
  const ZRV2_vector_2d p(2 * std::cos(t), std::sin(t));
  const ZRV2_vector_2d normal_direction(std::cos(t), 2 * std::sin(t));  // across the tangent there
  for (const bool side : {true, false}) {
    SCOPED_TRACE(side ? "side asked" : "no side");
    auto holder = std::make_unique<ZRV2_help_point_dimension>(NORMAL);
    std::unique_ptr<ZRV2_help_point> given = ZRV2_help_point::construct_on_geometry(e->geometry_object(), 1, ctx());
    given->set_parameter(t);
    holder->set_help_point_a(given.release(), e->geometry_object());
    auto* const n = new ZRV2_normal_d_node(holder.release(), e, c, &dims, nullptr, 0);
    n->reset_for_evaluation(0);
    ZRV2_p_node* at_e = nullptr;
    ASSERT_NE(zrv2_find_help_point(e, n, &at_e), 0);
    if (side) {
      n->dimension_data()->set_side_specified_on(e->geometry_object(), 1);
      n->dimension_data()->set_side_value_on(e->geometry_object(), 1);
    }
    std::unique_ptr<ZRV2_help_point> ha = ZRV2_help_point::construct_on_geometry(e->geometry_object(), 1, ctx());
    std::unique_ptr<ZRV2_help_point> hb = ZRV2_help_point::construct_on_geometry(c->geometry_object(), 0, ctx());
    EXPECT_EQ(n->locate_help_points(ha.get(), hb.get(), nullptr, 1), 1);
    ZRV2_vector_2d on_c;
    hb->position(on_c, c->geometry_object()->solve_state, 1);
    EXPECT_NEAR(std::hypot(on_c.x - 6, on_c.y - 1), 1.0, 1e-9);
    const double ha_t = ha->parameter(e->geometry_object()->solve_state, 1);
    if (side) {
      EXPECT_NEAR(ha_t, t, 1e-12);
      // The circle's point nearest the normal line: the centre's foot on the line, less the radius.
      const double len = std::hypot(normal_direction.x, normal_direction.y);
      const auto off_line = [&](double x, double y) {
        return std::fabs((x - p.x) * normal_direction.y - (y - p.y) * normal_direction.x) / len;
      };
      EXPECT_NEAR(off_line(on_c.x, on_c.y), std::max(0.0, off_line(6, 1) - 1.0), 1e-9);
    } else {
      EXPECT_GT(std::fabs(ha_t - t), 1e-3);
    }
    n->erase();
  }
  zrv_test::ellipse_minor_radii().clear();
}

// ---- L01 and L02 ----

TEST_F(NormalTest, L01ReleasesOneOfTwoLineCircleNormalsButNeverALineLineDuplicate) {
  ZRV2_g_node* l = classed(line(0, 0, 1, 0));
  ZRV2_g_node* c = classed(circle(0, 0, 1));
  ZRV2_normal_d_node* a = normal(l, c);
  ZRV2_normal_d_node* b = normal(c, l);
  ZRV2_g_node* m = classed(line(0, 0, 0, 1));
  ZRV2_g_node* k = classed(line(1, 0, 0, 1));
  ZRV2_normal_d_node* p = normal(m, k);
  ZRV2_normal_d_node* q = normal(m, k);
  EXPECT_EQ(zrv2_prune_redundant_normals(&list, 0), 0);
  EXPECT_EQ(a->status, UNRESOLVED);
  zrv2_prune_redundant_normals(&list, 4);
  const bool a_released = a->status == REDUNDANT;
  const bool b_released = b->status == REDUNDANT;
  EXPECT_NE(a_released, b_released);
  ZRV2_normal_d_node* released = a_released ? a : b;
  ZRV2_normal_d_node* other = a_released ? b : a;
  EXPECT_EQ(released->primary, other);
  EXPECT_EQ(other->primary, other);
  EXPECT_EQ(p->status, UNRESOLVED);
  EXPECT_EQ(q->status, UNRESOLVED);
}

TEST_F(NormalTest, L02PrunesANormalWhoseLinePassesThroughTheCircleCentrePoint) {
  for (bool centre_point : {true, false}) {
    SCOPED_TRACE(centre_point);
    ZRV2_g_node* c = classed(circle(0, 0, 2));
    ZRV2_g_node* l = classed(line(0, 0, 1, 1));
    if (centre_point) {
      ZRV2_g_node* p = classed(point(0, 0));
      internal(c, p, CONCENTRIC);
      internal(l, p, COINCIDENT);
    }
    ZRV2_normal_d_node* n = normal(l, c);
    dimension_system.counts.circles = 1;
    zrv2_prune_circle_normals(&list, &dimension_system.counts);
    EXPECT_EQ(n->status, centre_point ? PRUNED : UNRESOLVED);
  }
}

// ---- L03 ----

TEST_F(NormalTest, L03ExpandsACircleLineNormalIntoOneFootPointOneTangentLineAndFiveSupports) {
  ZRV2_g_node* c = classed(circle(0, 0, 2));
  ZRV2_g_node* l = classed(line(-5, 1, 1, 0));
  ZRV2_normal_d_node* n = normal(c, l);
  ZRV2_normal_d_node* off = normal(c, l);
  off->deactivate_ends();
  ZRV2_normal_d_node* kit_made = normal(c, l, &dimension_system.internal_d_list);
  ASSERT_GT(dimension_system.counts.normals, 0);
  EXPECT_EQ(zrv2_prune_normal_helpers(&dimension_system), 1);
  EXPECT_EQ(n->status, REDUNDANT);
  EXPECT_EQ(normals_in_slots(n), 0b11010101);  // slots 0, 2, 4, 6, 7
  EXPECT_EQ(off->supports, nullptr);
  EXPECT_EQ(kit_made->supports, nullptr);
  // Slot 0 puts the new foot point on the circle, slot 2 the new tangent line on it.
  ZRV2_g_node* foot = n->slot(0)->second_end_node();
  ZRV2_g_node* tangent = n->slot(2)->second_end_node();
  EXPECT_EQ(n->slot(0)->first_end_node(), c);
  EXPECT_EQ(n->slot(0)->kind, COINCIDENT);
  EXPECT_EQ(n->slot(2)->kind, TANGENT);
  ASSERT_EQ(foot->kind(), kGKindPoint);
  ASSERT_EQ(tangent->kind(), kGKindLine);
  EXPECT_NE(dynamic_cast<ZRV2_ig_normal_point*>(foot->internal_geometry), nullptr);
  EXPECT_NE(dynamic_cast<ZRV2_ig_normal_line*>(tangent->internal_geometry), nullptr);
  EXPECT_EQ(n->slot(4)->first_end_node(), foot);
  EXPECT_EQ(n->slot(4)->second_end_node(), tangent);
  EXPECT_EQ(n->slot(7)->kind, PERPENDICULAR);
  EXPECT_EQ(n->slot(7)->first_end_node(), tangent);
  EXPECT_EQ(n->slot(7)->second_end_node(), l);
  EXPECT_EQ(n->slot(6)->kind, COINCIDENT);
  // The foot was placed on the circle where the line crosses it, the tangent line through it.
  ZRV2_vector_2d p;
  foot->geometry_object()->reference_point(p, 1);
  EXPECT_NEAR(p.x * p.x + p.y * p.y, 4.0, 1e-9);
  EXPECT_NEAR(p.y, 1.0, 1e-9);
  EXPECT_GT(foot->identity_class, 0);
  EXPECT_NE(foot->identity_class, tangent->identity_class);
  // With nothing left to expand, the rule answers 0.
  EXPECT_EQ(zrv2_prune_normal_helpers(&dimension_system), 0);
}

TEST_F(NormalTest, L03ReusesAPointOnBothEndsAtTheFootAndItsTwoCoincidences) {
  // Circle of radius 2 about the origin, line y = 1: they cross at (+-sqrt 3, 1).
  const double x = std::sqrt(3.0);
  struct Case {
    const char* what;
    bool on_line;  // the point is also put on the line
    bool reused;
  };
  const Case cases[] = {
      {"points at both crossings on circle and line", true, true},
      {"points at both crossings on the circle only", false, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_g_node* c = classed(circle(0, 0, 2));
    ZRV2_g_node* l = classed(line(-5, 1, 1, 0));
    ZRV2_g_node* right = classed(point(x, 1));
    ZRV2_g_node* left = classed(point(-x, 1));
    ZRV2_d_node* on_circle[2] = {internal(c, right, COINCIDENT), internal(c, left, COINCIDENT)};
    ZRV2_d_node* on_line[2] = {nullptr, nullptr};
    if (k.on_line) {
      on_line[0] = internal(right, l, COINCIDENT);
      on_line[1] = internal(left, l, COINCIDENT);
    }
    ZRV2_normal_d_node* n = normal(c, l);
    EXPECT_EQ(zrv2_prune_normal_helpers(&dimension_system), 1);
    EXPECT_EQ(n->status, REDUNDANT);
    ASSERT_NE(n->slot(0), nullptr);
    ZRV2_g_node* foot = n->slot(0)->second_end_node() == c ? n->slot(0)->first_end_node() : n->slot(0)->second_end_node();
    if (k.reused) {
      const int which = foot == right ? 0 : 1;
      ASSERT_TRUE(foot == right || foot == left);
      EXPECT_EQ(n->slot(0), on_circle[which]);
      EXPECT_EQ(n->slot(6), on_line[which]);
    } else {
      EXPECT_NE(dynamic_cast<ZRV2_ig_normal_point*>(foot->internal_geometry), nullptr);  // made afresh
      EXPECT_NE(n->slot(0), on_circle[0]);
      EXPECT_NE(n->slot(0), on_circle[1]);
    }
    ASSERT_NE(n->slot(2), nullptr);  // the tangent line is made either way
    EXPECT_EQ(n->slot(2)->kind, TANGENT);
    n->erase();
  }
}

TEST_F(NormalTest, MovedFootSupportIsANewInternalCoincidenceAndTheOldOneGoes) {
  ZRV2_g_node* c = classed(circle(0, 0, 2));
  ZRV2_g_node* l = classed(line(-5, 1, 1, 0));
  ZRV2_g_node* old_foot = classed(point(0, 2));
  ZRV2_g_node* new_foot = classed(point(2, 0));
  ZRV2_normal_d_node* n = normal(l, c);
  ZRV2_node_list* const lists[] = {&dims, &dimension_system.internal_d_list};
  for (ZRV2_node_list* in : lists) {
    SCOPED_TRACE(in == &dims ? "adopted application COINCIDENT" : "internal support");
    ZRV2_d_node* old = new ZRV2_d_node(nullptr, c, old_foot, in, COINCIDENT, nullptr, 0);
    old->reset_for_evaluation(0);
    n->set_slot(1, old);
    n->move_foot_support(1, new_foot, c);
    ZRV2_d_node* moved = n->slot(1);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, old);
    EXPECT_EQ(moved->kind, COINCIDENT);
    EXPECT_EQ(moved->first_end_node(), c);
    EXPECT_EQ(moved->second_end_node(), new_foot);
    EXPECT_EQ(moved->owner_list, &dimension_system.internal_d_list);
    EXPECT_EQ(old->status, REDUNDANT);
  }
}

TEST_F(NormalTest, EllipseTurnsMonotonicallyAgainstALineOnlyWhereItsNormalComponentRunsOneWay) {
  // Ellipse of half axes 2 and 1 about the origin against the x axis: the derivative's component
  // across the axis is 2 sin t, one way on a quarter turn, both ways on a half turn; the short way
  // between 0.2 and 6.0 runs across parameter 0.
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  ZRV2_g_node* e = classed(add(zrv_test::add_ellipse(app, 0, 0, 1, 0, 2, 1), kGKindEllipse));
  ZRV2_g_node* l = classed(line(0, 0, 1, 0));
  ZRV2_g_node* c = classed(circle(0, 0, 2));
  struct Case {
    const char* what;
    ZRV2_g_node* curve;
    double from;
    double to;
    int monotonic;
  };
  const double half_pi = std::acos(0.0);
  const Case cases[] = {
      {"quarter turn", e, 0.0, half_pi, 1},
      {"quarter turn, ends swapped", e, half_pi, 0.0, 1},
      {"half turn", e, 0.0, 2.0 * half_pi, 0},
      {"short way round across 0", e, 0.2, 6.0, 1},
      {"a circle is not of the ellipse family", c, 0.0, half_pi, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_geometry* g = k.curve->geometry_object();
    std::unique_ptr<ZRV2_help_point> h = ZRV2_help_point::construct_on_geometry(g, 1, ctx());
    std::unique_ptr<ZRV2_help_point> h1 = ZRV2_help_point::construct_on_geometry(g, 1, ctx());
    h->set_parameter(k.from);
    h1->set_parameter(k.to);
    EXPECT_EQ(zrv2_curve_turns_monotonically(k.curve, l, h.get(), h1.get()), k.monotonic);
  }
  zrv_test::ellipse_minor_radii().clear();
}

// Satisfaction pre-tests against the ellipse of half axes 2 and 1 about the origin, its help point at
// parameter 0, the point (2, 0) with tangent (0, 1). A line across that tangent passes only through
// the point; a circle passes when the common normal meets the ellipse at the help parameter. A side
// state other than 2 lets every pair pass.
TEST_F(NormalTest, PreTestsNeedTheHelpPointOnTheLineOrAtTheCommonNormal) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  ZRV2_geometry* e = classed(add(zrv_test::add_ellipse(app, 0, 0, 1, 0, 2, 1), kGKindEllipse))->geometry_object();
  struct Case {
    const char* what;
    ZRV2_g_node* other;
    double parameter;
    int side;
    int satisfied;
  };
  const Case cases[] = {
      {"line across the tangent through the point", line(-1, 0, 1, 0), 0.0, 2, 1},
      {"line across the tangent half a unit off", line(-1, 0.5, 1, 0), 0.0, 2, 0},
      {"that line with the side given", line(-1, 0.5, 1, 0), 0.0, 0, 1},
      {"circle on the normal at the point", circle(4, 0, 2), 0.0, 2, 1},
      {"circle on the normal elsewhere", circle(4, 0, 2), 0.3, 2, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ZRV2_geometry* g = k.other->geometry_object();
    std::unique_ptr<ZRV2_help_point> on_e = ZRV2_help_point::construct_on_geometry(e, 1, ctx());
    on_e->set_parameter(k.parameter);
    if (g->kind() == kGKindLine) {
      EXPECT_EQ(zrv2_normal_satisfied_line_curve(g, e, on_e.get(), k.side), k.satisfied);
    } else {
      std::unique_ptr<ZRV2_help_point> on_c = ZRV2_help_point::construct_on_geometry(g, 0, ctx());
      ZRV2_vector_2d p(2, 0);
      on_c->set_position(p, g->solve_state);
      EXPECT_EQ(zrv2_normal_satisfied_circle_curve(g, e, on_c.get(), on_e.get(), k.side), k.satisfied);
    }
  }
  zrv_test::ellipse_minor_radii().clear();
}

}  // namespace

namespace {

// A NORMAL between an ellipse and a line: the ellipse end gets a foot point and a tangent line whose
// help parameters on the ellipse slide in the solve; they are tied in one equal-parameter group, so
// the foot stays at the point the tangent line touches (no foot-on-tangent support is made).
TEST_F(NormalTest, L03TiesTheSlidingHelpParametersOfAFootAndItsTangentOnACurve) {
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  ZRV2_g_node* e = classed(add(zrv_test::add_ellipse(app, 0, 0, 1, 0, 2, 1), kGKindEllipse));
  ZRV2_g_node* l = classed(line(1, -3, 0, 1));
  ZRV2_normal_d_node* n = normal(e, l);
  EXPECT_EQ(zrv2_prune_normal_helpers(&dimension_system), 1);
  EXPECT_EQ(n->status, REDUNDANT);
  ASSERT_NE(n->slot(0), nullptr);
  ASSERT_NE(n->slot(2), nullptr);
  EXPECT_EQ(n->slot(4), nullptr);
  ZRV2_p_node* foot = zrv2_find_p_node(e, n->slot(0));
  ZRV2_p_node* touch = zrv2_find_p_node(e, n->slot(2));
  ASSERT_TRUE(foot != nullptr && touch != nullptr);
  EXPECT_FALSE(foot->is_fixed());
  EXPECT_NE(foot->same_equal_parameter_group(touch, 0), 0);
  EXPECT_NE(n->slot(0)->status, NOT_RESOLVABLE);
  zrv_test::ellipse_minor_radii().clear();
}

// A NORMAL between a circle and the fixed parabola (u, u^2), held at u = 1 on the parabola: the fixed
// point F at (1, 1) that the circle passes through is the circle's foot, found on the curve (its
// coincidence with the circle stands in slot 0, no foot point is made for the circle), and the
// parabola's foot support is moved onto F. With F off the parabola's point the circle gets its own
// foot and F takes no part.
TEST_F(NormalTest, L03FindsTheFootOnAFixedCurveAtTheHeldParameter) {
  zrv_test::install_parabola_callbacks(app, -2.0, 2.0);
  app.register_with(system);
  for (const double fy : {1.0, 1.5}) {
    SCOPED_TRACE(fy);
    zrv_test::FakeGeometry* const fake = app.add_line(0, 0, 1, 0);
    fake->type = ZRV_PARAMETRIC;
    ZRV2_g_node* o = classed(add(fake, kGKindParametric));
    o->fixity = kFixityFixed;
    ZRV2_g_node* c = classed(circle(-1, 2, std::sqrt(5.0)));
    ZRV2_g_node* f = classed(point(1, fy));
    f->fixity = kFixityFixed;
    ZRV2_d_node* on_circle = new ZRV2_d_node(nullptr, c, f, &dims, COINCIDENT, nullptr, 0);
    on_circle->reset_for_evaluation(0);
    auto holder = std::make_unique<ZRV2_help_point_dimension>(NORMAL);
    std::unique_ptr<ZRV2_help_point> held = ZRV2_help_point::construct_on_geometry(o->geometry_object(), 1, ctx());
    held->set_parameter(1.0);
    holder->set_help_point_a(held.release(), o->geometry_object());
    auto* const n = new ZRV2_normal_d_node(holder.release(), c, o, &dims, nullptr, 0);
    n->reset_for_evaluation(0);
    n->d_flags |= ZRV2_d_node::kHasHelpParameters;
    ZRV2_p_node* at_o = nullptr;
    ASSERT_NE(zrv2_find_help_point(o, n, &at_o), 0);
    ASSERT_NE(at_o, nullptr);
    at_o->prepare_help_parameter(&dimension_system, ctx());
    EXPECT_EQ(zrv2_prune_normal_helpers(&dimension_system), 1);
    ASSERT_NE(n->slot(0), nullptr);
    ASSERT_NE(n->slot(1), nullptr);
    const bool at_the_curve_point = fy == 1.0;
    EXPECT_EQ(n->slot(0) == on_circle, at_the_curve_point);
    EXPECT_EQ(n->slot(1)->first_end_node(), o);
    EXPECT_EQ(n->slot(1)->second_end_node() == f, at_the_curve_point);
    EXPECT_EQ(n->slot(0)->second_end_node() == f, at_the_curve_point);
    n->erase();
    on_circle->erase();
  }
}

// The foot of an ellipse end found on the fixed parabola: the fixed point F at (1, 1) lies on the
// ellipse (half axes 2 and 1 about (-1, 1)) at its held parameter 0. The NORMAL's own help parameter
// on the ellipse is the tangency's: held elsewhere the foot and the tangency can never meet, the
// tangency and the foot's coincidence are NOT_RESOLVABLE and the NORMAL (released REDUNDANT after
// its expansion) reports their status; held at 0 they agree and stay; sliding, it is tied to the
// foot's through one equal-parameter group.
TEST_F(NormalTest, L03HeldFootAndTangencyOfACurveEndAtTwoParametersAreNotResolvable) {
  zrv_test::install_parabola_callbacks(app, -2.0, 2.0);
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  struct Case {
    const char* what;
    double t;
    bool held;
    bool not_resolvable;
    bool tied;
  };
  const Case cases[] = {
      {"held elsewhere", 0.5, true, true, false},
      {"held at the foot", 0.0, true, false, false},
      {"sliding", 0.5, false, false, true},
  };
  // A help parameter of d on g at t, held when asked.
  const auto help_parameter = [&](ZRV2_d_node* d, ZRV2_g_node* g, bool held) {
    ZRV2_p_node* p = nullptr;
    EXPECT_NE(zrv2_find_help_point(g, d, &p), 0);
    if (p == nullptr) return p;
    if (held != p->is_fixed()) p->toggle_help_parameter();
    p->prepare_help_parameter(&dimension_system, ctx());
    return p;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    zrv_test::FakeGeometry* const fake = app.add_line(0, 0, 1, 0);
    fake->type = ZRV_PARAMETRIC;
    ZRV2_g_node* o = classed(add(fake, kGKindParametric));
    o->fixity = kFixityFixed;
    ZRV2_g_node* e = classed(add(zrv_test::add_ellipse(app, -1, 1, 1, 0, 2, 1), kGKindEllipse));
    ZRV2_g_node* f = classed(point(1, 1));
    f->fixity = kFixityFixed;
    auto on_holder = std::make_unique<ZRV2_help_point_dimension>(COINCIDENT);
    std::unique_ptr<ZRV2_help_point> at_foot = ZRV2_help_point::construct_on_geometry(e->geometry_object(), 1, ctx());
    at_foot->set_parameter(0.0);
    on_holder->set_help_point_a(at_foot.release(), e->geometry_object());
    ZRV2_d_node* on_ellipse = new ZRV2_d_node(on_holder.release(), e, f, &dims, COINCIDENT, nullptr, 0);
    on_ellipse->reset_for_evaluation(0);
    ZRV2_p_node* const p_f = help_parameter(on_ellipse, e, true);
    auto holder = std::make_unique<ZRV2_help_point_dimension>(NORMAL);
    std::unique_ptr<ZRV2_help_point> ha = ZRV2_help_point::construct_on_geometry(e->geometry_object(), 1, ctx());
    std::unique_ptr<ZRV2_help_point> hb = ZRV2_help_point::construct_on_geometry(o->geometry_object(), 1, ctx());
    ha->set_parameter(k.t);
    hb->set_parameter(1.0);
    holder->set_help_point_a(ha.release(), e->geometry_object());
    holder->set_help_point_b(hb.release(), o->geometry_object());
    auto* const n = new ZRV2_normal_d_node(holder.release(), e, o, &dims, nullptr, 0);
    n->reset_for_evaluation(0);
    n->d_flags |= ZRV2_d_node::kHasHelpParameters;
    help_parameter(n, e, k.held);
    help_parameter(n, o, true);
    EXPECT_EQ(zrv2_prune_normal_helpers(&dimension_system), 1);
    ASSERT_EQ(n->slot(0), on_ellipse);  // the foot found on the curve
    ASSERT_NE(n->slot(2), nullptr);
    ZRV2_p_node* const p_t = zrv2_find_p_node(e, n->slot(2));
    ASSERT_NE(p_t, nullptr);
    // The NORMAL itself ends released as every expanded one; its status comes from the supports.
    EXPECT_EQ(n->status, REDUNDANT);
    if (k.not_resolvable) {
      EXPECT_EQ(n->combined_public_status(D_SOLVED), on_ellipse->derive_public_status());
    }
    EXPECT_EQ(n->slot(2)->status == NOT_RESOLVABLE, k.not_resolvable);
    EXPECT_EQ(on_ellipse->status == NOT_RESOLVABLE, k.not_resolvable);
    EXPECT_EQ(p_f->same_equal_parameter_group(p_t, 0) != 0, k.tied);
    n->erase();
    on_ellipse->erase();
  }
  zrv_test::ellipse_minor_radii().clear();
}

}  // namespace

// The NORMAL's reset hands its help point on an end to the tangency support there only while both
// help parameters slide: when the NORMAL's is driven (held at its value, and the support's tied to
// it) the support keeps its own. The ellipse end against the fixed parabola, the NORMAL's help
// parameter on the ellipse sliding at 0.5 or held at 0.
TEST_F(NormalTest, ResetHandsTheHelpPointToTheTangencySupportOnlyWhileBothSlide) {
  zrv_test::install_parabola_callbacks(app, -2.0, 2.0);
  zrv_test::install_ellipse_callbacks(app);
  app.register_with(system);
  for (const bool held : {false, true}) {
    SCOPED_TRACE(held ? "held" : "sliding");
    zrv_test::FakeGeometry* const fake = app.add_line(0, 0, 1, 0);
    fake->type = ZRV_PARAMETRIC;
    ZRV2_g_node* o = classed(add(fake, kGKindParametric));
    o->fixity = kFixityFixed;
    ZRV2_g_node* e = classed(add(zrv_test::add_ellipse(app, -1, 1, 1, 0, 2, 1), kGKindEllipse));
    ZRV2_geometry* const ge = e->geometry_object();
    auto holder = std::make_unique<ZRV2_help_point_dimension>(NORMAL);
    std::unique_ptr<ZRV2_help_point> ha = ZRV2_help_point::construct_on_geometry(ge, 1, ctx());
    std::unique_ptr<ZRV2_help_point> hb = ZRV2_help_point::construct_on_geometry(o->geometry_object(), 1, ctx());
    ha->set_parameter(held ? 0.0 : 0.5);
    hb->set_parameter(1.0);
    holder->set_help_point_a(ha.release(), ge);
    holder->set_help_point_b(hb.release(), o->geometry_object());
    auto* const n = new ZRV2_normal_d_node(holder.release(), e, o, &dims, nullptr, 0);
    n->reset_for_evaluation(0);
    n->d_flags |= ZRV2_d_node::kHasHelpParameters;
    for (ZRV2_g_node* g : {e, o}) {
      ZRV2_p_node* p = nullptr;
      ASSERT_NE(zrv2_find_help_point(g, n, &p), 0);
      if ((g == o || held) != p->is_fixed()) p->toggle_help_parameter();
      p->prepare_help_parameter(&dimension_system, ctx());
    }
    EXPECT_EQ(zrv2_prune_normal_helpers(&dimension_system), 1);
    ZRV2_d_node* const touch = n->slot(2);
    ASSERT_NE(touch, nullptr);
    ZRV2_help_point* const own = n->dimension_data()->help_point_on(ge);
    ZRV2_help_point* const theirs = touch->dimension_data()->help_point_on(ge);
    ASSERT_TRUE(own != nullptr && theirs != nullptr);
    own->set_parameter(0.9);
    theirs->set_parameter(0.3);
    n->reset_dimension_data(0);
    // Sliding, the support takes the NORMAL's help point and is reset with it (its help point leaves
    // the value set here); held, the support is left as it stands.
    const double after = touch->dimension_data()->help_point_on(ge)->parameter(e->solve_state(), 0);
    EXPECT_EQ(std::fabs(after - 0.3) > 1e-9, !held) << after;
    n->erase();
  }
  zrv_test::ellipse_minor_radii().clear();
}

namespace {

// Under rotation an application NORMAL between a circle and a line whose value state is set gives the
// circle's tangent line value state 2 at the line's value less one linear resolution, and counts it;
// under translation the tangent line has none.
TEST_F(NormalTest, L03GivesACircleTangentLineTheValueOfTheLineUnderRotation) {
  for (const int motion : {ZRV_OP_NORMAL_ROTATION, ZRV_OP_NORMAL_TRANSLATION}) {
    SCOPED_TRACE(motion);
    ctx()->options->words[ZRV2_option_table::NORMAL_MOTION] = motion;
    ZRV2_g_node* c = classed(circle(0, 0, 2));
    ZRV2_g_node* l = classed(line(-5, 1, 1, 0));
    l->set_value_state(1, 3.0);
    const int counted = dimension_system.counts.valued_geometries;
    ZRV2_normal_d_node* n = normal(c, l);
    EXPECT_EQ(zrv2_prune_normal_helpers(&dimension_system), 1);
    ASSERT_NE(n->slot(2), nullptr);
    ZRV2_g_node* tangent = n->slot(2)->second_end_node();
    double value = 0.0;
    const bool rotation = motion == ZRV_OP_NORMAL_ROTATION;
    EXPECT_EQ(tangent->get_value_state(&value) == 2, rotation);
    if (rotation) {
      EXPECT_NEAR(value, 3.0 - zrv2_linear_resolution(ctx()), 1e-15);
    }
    EXPECT_EQ(dimension_system.counts.valued_geometries - counted, rotation ? 1 : 0);
    n->erase();
  }
}

}  // namespace
