// The interpolation-condition graph between two splines: mirrored conditions become SYMMETRIC
// constraints about the axis (line stars keep only their direction part), and a zero second
// derivative of a spline joined to another makes the other's second-derivative condition at the
// same parameter degenerate, and a condition fixed in a set brings its auxiliary node along (through
// a stand-in when another set holds it).

#include <gtest/gtest.h>

#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/objects/pattern_geometry.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "support/fake_application.h"
#include "support/spline_records.h"
#include "zrv/zrv.h"

namespace {

class IcNodeRelationsTest : public ::testing::Test {
 protected:
  IcNodeRelationsTest() { app.register_with(handle); }
  ~IcNodeRelationsTest() override { ZRV_delete_dimension_system(handle); }

  // An interpolated cubic through four points at parameters 0 .. 3, shifted by dx.
  ZRV2_spline_g_node* interpolated(double dx) {
    double vectors[8] = {dx, 0, dx + 1, 1, dx + 2, 0, dx + 3, 1};
    double parameters[4] = {0, 1, 2, 3};
    int types[4] = {0, 0, 0, 0};
    ZRV_spline_data r = zrv_test::interpolated_spline_record(3, 4, vectors, parameters, types);
    int status = -1;
    ZRV2_spline_g_node* const s =
        zrv2_as_spline_node(ZRV_add_spline_g(handle, app.add_point(0, 0, "spline"), &r, &status));
    EXPECT_NE(s, nullptr);
    if (s != nullptr) s->solve_state()->size_tolerance = 1e-9;
    return s;
  }
  // Condition i of the spline, turned into `type` with target `v`, its graph nodes built.
  ZRV2_ic_node* condition(ZRV2_spline_g_node* s, int i, int type, double vx, double vy,
                          int duration = ZRV_BS_IDURATION_ALWAYS) {
    ZRV2_ic_node* const c = s->get_interp_condition(i, 0);
    c->type_ = type;
    c->duration_ = duration;
    c->vector = ZRV2_vector_2d(vx, vy);
    c->build_graph_nodes();
    return c;
  }
  ZRV2_idimension_system* system() const { return handle->manager->root_system; }
  // The SYMMETRIC constraints between the two nodes (either order) in the kit-made list.
  ZRV2_d_node* symmetric_between(ZRV2_g_node* a, ZRV2_g_node* b) {
    ZRV2_d_node* found = nullptr;
    zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == SYMMETRIC && zrv2_walk::far_node(link) == b) found = d;
    });
    return found;
  }

  // A linear pattern node stepping 1 along x.
  ZRV2_g_node* linear_pattern() {
    ZRV2_idimension_system* const root = system();
    auto* geometry =
        new ZRV2_linear_pattern(nullptr, ZRV2_vector_2d(1, 0), root->counts.state(), handle->manager->context);
    geometry->set_pattern_value_data(1.0);
    return new ZRV2_g_node(geometry, &root->unknown_list, kGKindLinearPattern, &root->counts, handle->manager->context,
                           1, 0, 0, 0);
  }
  ZRV2_g_node* rigid_set(double x, double y) {
    zrv_test::FakeGeometry* const geometry = app.add_point(x, y);
    geometry->type = ZRV_SET;
    return ZRV_add_g(handle, geometry);
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* handle = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
};

TEST_F(IcNodeRelationsTest, MirroredPointConditionsGetOneSymmetricAboutTheAxis) {
  ZRV2_spline_g_node* const a = interpolated(0.0);
  ZRV2_spline_g_node* const b = interpolated(-6.0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ZRV2_g_node* const axis = ZRV_add_g(handle, app.add_line(-1.5, 0, 0, 1));
  ZRV2_ic_node* const ca = condition(a, 0, ZRV_BS_ITYPE_COI, 0, 0);
  ZRV2_ic_node* const cb = condition(b, 3, ZRV_BS_ITYPE_COI, -3, 0);
  ASSERT_NE(ca->spline_g_node_link(), nullptr);
  ASSERT_NE(cb->spline_g_node_link(), nullptr);
  EXPECT_EQ(ca->relate_symmetric(cb, axis), 1);
  EXPECT_NE(symmetric_between(ca->spline_g_node_link(), cb->spline_g_node_link()), nullptr);
  // Already mirrored about this axis: nothing more.
  EXPECT_EQ(ca->relate_symmetric(cb, axis), 0);
  // Other types, or no axis: nothing.
  EXPECT_EQ(ca->relate_symmetric(condition(b, 1, ZRV_BS_ITYPE_DERIV1, 1, 0), axis), 0);
  EXPECT_EQ(ca->relate_symmetric(cb, nullptr), 0);
}

TEST_F(IcNodeRelationsTest, MirroredDerivativeLinesKeepOnlyTheDirectionPartOfTheirStar) {
  ZRV2_spline_g_node* const a = interpolated(0.0);
  ZRV2_spline_g_node* const b = interpolated(-6.0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ZRV2_g_node* const axis = ZRV_add_g(handle, app.add_line(-1.5, 0, 0, 1));
  ZRV2_ic_node* const ca = condition(a, 1, ZRV_BS_ITYPE_DERIV1, 1, 1);
  ZRV2_ic_node* const cb = condition(b, 2, ZRV_BS_ITYPE_DERIV1, -1, 1);
  ZRV2_g_node* const la = ca->spline_g_node_link();
  ZRV2_g_node* const lb = cb->spline_g_node_link();
  ASSERT_NE(la, nullptr);
  ASSERT_EQ(la->kind(), kGKindLine);
  ASSERT_EQ(lb->kind(), kGKindLine);
  EXPECT_EQ(ca->relate_symmetric(cb, axis), 1);
  ZRV2_d_node* const symmetric = symmetric_between(la, lb);
  ASSERT_NE(symmetric, nullptr);
  auto* const star = dynamic_cast<ZRV2_star_node*>(symmetric->star_forward());
  ASSERT_NE(star, nullptr);
  EXPECT_EQ(star->get_state(), 2);  // directional part only
  // Lines already of one direction class are not mirrored again.
  ZRV2_ic_node* const da = condition(a, 2, ZRV_BS_ITYPE_DERIV1, 1, 0);
  ZRV2_ic_node* const db = condition(b, 1, ZRV_BS_ITYPE_DERIV1, 1, 0);
  da->spline_g_node_link()->direction_class = 5;
  db->spline_g_node_link()->direction_class = 5;
  EXPECT_EQ(da->relate_symmetric(db, axis), 0);
}

TEST_F(IcNodeRelationsTest, ZeroSecondDerivativeOfAJoinedSplineMakesTheConditionDegenerate) {
  ZRV2_spline_g_node* const a = interpolated(0.0);
  ZRV2_spline_g_node* const b = interpolated(5.0);
  ZRV2_spline_g_node* const c = interpolated(10.0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(c, nullptr);
  ZRV2_ic_node* const own = condition(a, 1, ZRV_BS_ITYPE_DERIV2, 0.5, 0.2);
  condition(b, 1, ZRV_BS_ITYPE_DERIV2, 0.0, 0.0);  // natural at the same parameter
  condition(c, 2, ZRV_BS_ITYPE_DERIV2, 0.0, 0.0);  // natural, but at another parameter
  // Not connected yet: only its own (non-zero) target counts.
  EXPECT_EQ(own->is_degenerate_deriv2(), 0);
  // Joined to c (parameter 2 against 1): still not.
  new ZRV2_d_node(nullptr, a, c, &system()->internal_d_list, TANGENT, nullptr, 0);
  EXPECT_EQ(own->is_degenerate_deriv2(), 0);
  // Joined through c to b: b's zero second derivative at parameter 1 is found.
  new ZRV2_d_node(nullptr, c, b, &system()->internal_d_list, TANGENT, nullptr, 0);
  EXPECT_EQ(own->is_degenerate_deriv2(), 1);
  EXPECT_EQ(handle->manager->context->flag_pool, 0u);  // the search gave its mark back
}

TEST_F(IcNodeRelationsTest, ConditionFixedInASetBringsItsAuxiliaryOrAStandInForIt) {
  ZRV2_spline_g_node* const s = interpolated(0.0);
  ASSERT_NE(s, nullptr);
  ZRV2_g_node* const first_set = rigid_set(0, 0);
  ZRV2_g_node* const second_set = rigid_set(1, 1);
  ASSERT_NE(first_set, nullptr);
  ASSERT_NE(second_set, nullptr);
  // A free auxiliary joins the set; its DEPENDENCE goes.
  ZRV2_ic_node* const free_point = condition(s, 0, ZRV_BS_ITYPE_COI, 0, 0);
  ZRV2_g_node* const a = free_point->spline_g_node_link();
  ASSERT_NE(a, nullptr);
  ZRV2_d_node* const a_dependence = free_point->auxiliary_link->node()->as_d_node();
  free_point->fix_in_set(second_set);
  EXPECT_EQ(a->containing_set(0), second_set);
  EXPECT_EQ(a_dependence->status, PRUNED);
  // An auxiliary another set holds stays there; a stand-in tied to it joins this set.
  ZRV2_ic_node* const held_point = condition(s, 3, ZRV_BS_ITYPE_COI, 3, 1);
  ZRV2_g_node* const b = held_point->spline_g_node_link();
  ASSERT_NE(b, nullptr);
  handle->manager->handles.enter(b);  // a condition's own node, handed out here to be moved
  ASSERT_EQ(ZRV_move_to_set(handle, b, first_set), 1);
  held_point->fix_in_set(second_set);
  EXPECT_EQ(b->containing_set(0), first_set);
  ZRV2_g_node* stand_in = nullptr;
  ZRV2_d_node* tie = nullptr;
  zrv2_walk::for_all_links(b->end_links, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    auto* const clone = dynamic_cast<ZRV2_clone_g_node*>(far);
    if (clone != nullptr && clone->source == b) {
      stand_in = far;
      tie = zrv2_walk::constraint_of(link);
    }
  });
  ASSERT_NE(stand_in, nullptr);
  EXPECT_EQ(stand_in->containing_set(0), second_set);
  ASSERT_NE(tie, nullptr);
  EXPECT_TRUE(tie->test_flag(ZRV2_d_node::kIdentity));  // the two are made one
}

TEST_F(IcNodeRelationsTest, PatternedPointConditionsGetOnePatternedConstraint) {
  ZRV2_spline_g_node* const a = interpolated(0.0);
  ZRV2_spline_g_node* const b = interpolated(2.0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ZRV2_g_node* const pattern = linear_pattern();
  // Points held only at creation: their auxiliary points are free to move.
  const int creation = ZRV_BS_IDURATION_CREATION_ONLY;
  ZRV2_ic_node* const ca = condition(a, 0, ZRV_BS_ITYPE_COI, 0, 0, creation);
  ZRV2_ic_node* const cb = condition(b, 0, ZRV_BS_ITYPE_COI, 2, 0, creation);
  ZRV2_g_node* const pa = ca->spline_g_node_link();
  ZRV2_g_node* const pb = cb->spline_g_node_link();
  ASSERT_NE(pa, nullptr);
  ASSERT_NE(pb, nullptr);
  auto patterned_count = [&]() {
    int n = 0;
    zrv2_walk::for_all_links(pa->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d != nullptr && d->kind == PATTERNED && zrv2_walk::far_node(link) == pb) ++n;
    });
    return n;
  };
  EXPECT_EQ(ca->relate_patterned(cb, pattern, 2.0), 1);
  EXPECT_EQ(patterned_count(), 1);
  // The pattern now leads from one point to the other: no second relation.
  EXPECT_EQ(ca->relate_patterned(cb, pattern, 2.0), 0);
  EXPECT_EQ(patterned_count(), 1);
  // A step count beyond any pattern is refused.
  ZRV2_ic_node* const cc = condition(a, 3, ZRV_BS_ITYPE_COI, 3, 1, creation);
  ZRV2_ic_node* const cd = condition(b, 3, ZRV_BS_ITYPE_COI, 5, 1, creation);
  EXPECT_EQ(cc->relate_patterned(cd, pattern, 1e300), 0);
  // Fixed points on both sides (held always): nothing can move, nothing is added.
  ZRV2_ic_node* const ce = condition(a, 1, ZRV_BS_ITYPE_COI, 1, 1);
  ZRV2_ic_node* const cf = condition(b, 1, ZRV_BS_ITYPE_COI, 3, 1);
  EXPECT_EQ(ce->relate_patterned(cf, pattern, 2.0), 0);
}

// The graph nodes one condition of a spline that follows its conditions makes, by type and
// duration: an auxiliary point (fixed only when the condition always holds) for COI, an auxiliary
// line for a direction, solver variables for a length, a curvature or a vector (two for a zero
// second derivative, which is then degenerate), and the condition's own constraint only when it
// always holds.
TEST_F(IcNodeRelationsTest, GraphNodesOfAConditionOnASplineThatFollowsItsConditions) {
  enum Auxiliary { kNone, kFixedPoint, kFreePoint, kLine };
  struct Case {
    const char* name;
    int type;
    int duration;
    double vx, vy;
    Auxiliary auxiliary;
    int variables;
    bool constraint;
    int degenerate;
  };
  const Case cases[] = {
      {"point, always", ZRV_BS_ITYPE_COI, ZRV_BS_IDURATION_ALWAYS, 1, 1, kFixedPoint, 0, false, 0},
      {"point, refresh only", ZRV_BS_ITYPE_COI, ZRV_BS_IDURATION_REFRESH_ONLY, 1, 1, kFreePoint, 0, false, 0},
      {"first derivative", ZRV_BS_ITYPE_DERIV1, ZRV_BS_IDURATION_ALWAYS, 1, 0.5, kLine, 1, true, 0},
      {"second derivative", ZRV_BS_ITYPE_DERIV2, ZRV_BS_IDURATION_ALWAYS, 1, 0.5, kLine, 1, true, 0},
      {"zero second derivative", ZRV_BS_ITYPE_DERIV2, ZRV_BS_IDURATION_ALWAYS, 0, 0, kNone, 2, true, 1},
      {"direction, always", ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_IDURATION_ALWAYS, 1, 0, kLine, 0, true, 0},
      {"direction, refresh only", ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_IDURATION_REFRESH_ONLY, 1, 0, kLine, 0, false, 0},
      {"curvature", ZRV_BS_ITYPE_CURVATURE, ZRV_BS_IDURATION_ALWAYS, 0.5, 0, kNone, 1, true, 0},
      {"speed", ZRV_BS_ITYPE_DERIV1_LEN, ZRV_BS_IDURATION_ALWAYS, 2, 0, kNone, 1, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_spline_g_node* const s = interpolated(0.0);
    ASSERT_NE(s, nullptr);
    ZRV2_ic_node* const condition = this->condition(s, 1, c.type, c.vx, c.vy, c.duration);
    ZRV2_g_node* const auxiliary = condition->spline_g_node_link();
    switch (c.auxiliary) {
      case kNone:
        EXPECT_EQ(auxiliary, nullptr);
        break;
      case kFixedPoint:
      case kFreePoint:
        ASSERT_NE(auxiliary, nullptr);
        EXPECT_EQ(auxiliary->kind(), kGKindPoint);
        EXPECT_EQ(auxiliary->fixity == kFixityFixed, c.auxiliary == kFixedPoint);
        break;
      case kLine:
        ASSERT_NE(auxiliary, nullptr);
        EXPECT_EQ(auxiliary->kind(), kGKindLine);
        break;
    }
    if (auxiliary != nullptr) {
      ZRV2_d_node* const dependence = zrv2_walk::constraint_of(condition->auxiliary_link);
      ASSERT_NE(dependence, nullptr);
      EXPECT_EQ(dependence->kind, DEPENDENCE);
    }
    EXPECT_EQ((condition->first_variable_link != nullptr ? 1 : 0) + (condition->second_variable_link != nullptr ? 1 : 0),
              c.variables);
    EXPECT_EQ(condition->d_node() != nullptr, c.constraint);
    EXPECT_EQ(condition->degenerate, c.degenerate);
  }
}

}  // namespace
