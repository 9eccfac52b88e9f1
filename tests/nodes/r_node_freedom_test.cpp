// Radius freedoms and their renormalise nodes: links, reference node, equation counts, the decision
// and membership passes, resolution, erasure with a geometry, driven tests and the size broadcast.

#include <gtest/gtest.h>

#include <new>
#include <set>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"

namespace {

class Lookup : public ZRV2_radius_freedom::geometry_lookup {
 public:
  bool contains_g_node(ZRV2_g_node* g) const override { return nodes.count(g) != 0; }
  std::set<ZRV2_g_node*> nodes;
};

class RadiusFreedomTest : public ::testing::Test {
 protected:
  RadiusFreedomTest() { app.register_with(system); }
  ~RadiusFreedomTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    // A re-queue moves a node onto the system's unknown list.
    while (dimension_system.unknown_list.head != nullptr)
      static_cast<ZRV2_g_node*>(dimension_system.unknown_list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_g_node* circle(double r) {
    auto* g =
        new ZRV2_g_node(app.add_circle(0, 0, r), &list, kGKindCircle, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_radius_freedom* freedom(ZRV2_g_node* sized, int kind = RADIUS, int driven = 0) {
    return new ZRV2_radius_freedom(sized, &list, &dimension_system.counts, ctx(), kind, driven);
  }
  ZRV2_renormalise_r_node* renormalise(ZRV2_g_node* g, ZRV2_radius_freedom* f) {
    return new ZRV2_renormalise_r_node(g, f, &dims);
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_r_node_list dims;
};

TEST_F(RadiusFreedomTest, FreedomIsAnInternalNotGeometryNodeHoldingTheLinks) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_radius_freedom* f = freedom(a);
  EXPECT_EQ(f->kind(), kGKindNotGeometry);
  EXPECT_TRUE(f->is_internal());
  EXPECT_TRUE(f->is_not_application_geometry());
  EXPECT_EQ(f->is_radius_freedom(), 1);
  EXPECT_EQ(f->merged, 0);
  EXPECT_EQ(f->mode_word, 1);
  ZRV2_renormalise_r_node* ra = renormalise(a, f);
  ZRV2_renormalise_r_node* rb = renormalise(b, f);
  EXPECT_EQ(f->link_count(), 2);
  EXPECT_EQ(f->active_link_count(), 2);
  EXPECT_EQ(ra->radius_freedom(), f);
  EXPECT_EQ(ra->kind, RADIUS);
  EXPECT_EQ(ra->is_renormalise(), 1);
  EXPECT_EQ(ra->set_value_direct(7.0), 0);
  EXPECT_EQ(ra->check_satisfied(ctx(), 2), 1);
  // Links enter at the front: the last node made is at the head.
  EXPECT_EQ(f->linked_node(0), rb);
  EXPECT_EQ(f->linked_node(1), ra);
  EXPECT_EQ(f->linked_node(2), nullptr);
  EXPECT_EQ(a->r_links->total_count, 1);
}

TEST_F(RadiusFreedomTest, ReferenceNodeAndValueFollowStatusAndMerge) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_radius_freedom* f = freedom(a);
  ZRV2_renormalise_r_node* ra = renormalise(a, f);  // tail
  ZRV2_renormalise_r_node* rb = renormalise(b, f);  // head
  f->set_status(UNRESOLVED, 0);
  EXPECT_EQ(f->reference_node(), rb);
  f->set_status(RESOLVED, 0);
  EXPECT_EQ(f->reference_node(), ra);
  EXPECT_EQ(ra->is_reference_link(), 1);
  EXPECT_EQ(rb->is_reference_link(), 0);
  int kind = -1;
  double value = 0.0;
  rb->value_and_kind(&kind, &value);
  EXPECT_EQ(kind, RADIUS);
  EXPECT_NEAR(value, 2.0, 1e-12);  // the reference geometry's radius, whichever node asks
  double residual = 1.0;
  EXPECT_EQ(rb->residual(&residual), 1);
  EXPECT_NEAR(residual, 1.0, 1e-12);  // 3 - 2

  f->merged = 1;
  EXPECT_EQ(f->reference_node(), rb);
  EXPECT_EQ(rb->is_reference_link(), 1);  // merged: whether the own link is active
  rb->resolve_and_release();
  EXPECT_EQ(rb->is_reference_link(), 0);
  EXPECT_FALSE(rb->freedom_link->is_active());
  EXPECT_FALSE(rb->end_link->is_active());
  EXPECT_EQ(rb->status, RESOLVED);
}

TEST_F(RadiusFreedomTest, EquationCountByDecisionAndLinks) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_radius_freedom* f = freedom(a);
  ZRV2_renormalise_r_node* ra = renormalise(a, f);
  ZRV2_renormalise_r_node* rb = renormalise(b, f);
  EXPECT_EQ(ra->equation_count(), 1);  // two active links
  rb->freedom_link->deactivate();
  EXPECT_EQ(ra->equation_count(), 0);  // exactly one active link
  EXPECT_EQ(rb->equation_count(), 1);  // own link inactive: whether the end link is active
  rb->end_link->deactivate();
  EXPECT_EQ(rb->equation_count(), 0);
  ra->decision = 1;
  EXPECT_EQ(ra->equation_count(), 1);
  ra->decision = 2;
  EXPECT_EQ(ra->equation_count(), 0);
  EXPECT_EQ(ra->has_no_variable_link(1), 0);
}

TEST_F(RadiusFreedomTest, DecisionPassByCentreConstraints) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_g_node* c = circle(4.0);
  ZRV2_g_node* line =
      new ZRV2_g_node(app.add_line(0, 5, 1, 0), &list, kGKindLine, &dimension_system.counts, ctx(), 0, 0, 0, 0);
  ZRV2_node_list constraints;
  new ZRV2_d_node(nullptr, a, line, &constraints, TANGENT, nullptr, 0);  // leaves the centre
  new ZRV2_d_node(nullptr, b, c, &constraints, CONCENTRIC, nullptr, 0);  // acts on centres
  ZRV2_radius_freedom* f = freedom(a);
  ZRV2_renormalise_r_node* ra = renormalise(a, f);
  ZRV2_renormalise_r_node* rb = renormalise(b, f);
  f->decide_links();
  // Only a is counted (undriven): a single counted node is decided 2.
  EXPECT_EQ(ra->decision, 2);
  EXPECT_EQ(rb->decision, 2);

  new ZRV2_d_node(nullptr, b, line, &constraints, TANGENT, nullptr, 0);
  ra->decide_links();
  EXPECT_EQ(ra->decision, 1);
  EXPECT_EQ(rb->decision, 1);
  rb->reset_decisions();
  EXPECT_EQ(ra->decision, 0);
  EXPECT_EQ(rb->decision, 0);

  // A driven freedom counts nothing, so the off-centre node keeps 1.
  f->driven_flag = 1;
  ZRV2_d_node* tangent = static_cast<ZRV2_d_node*>(constraints.head);
  tangent->erase();  // the second tangent, on b
  f->decide_links();
  EXPECT_EQ(ra->decision, 1);
  EXPECT_EQ(rb->decision, 2);

  // Sizes other than the radius decide nothing.
  ZRV2_radius_freedom* major = freedom(c, MAJOR_RADIUS);
  ZRV2_renormalise_r_node* rc = renormalise(c, major);
  rc->decision = 1;
  major->decide_links();
  major->reset_decisions();
  EXPECT_EQ(rc->decision, 1);
  while (constraints.head != nullptr) constraints.head->erase();
}

TEST_F(RadiusFreedomTest, MembershipPassMergesOnlyWhenEveryGeometryIsFound) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_radius_freedom* f = freedom(a);
  ZRV2_renormalise_r_node* ra = renormalise(a, f);
  ZRV2_renormalise_r_node* rb = renormalise(b, f);
  Lookup partial;
  partial.nodes = {a};
  ra->set_status_and_release(WELL_DEF, &partial);
  EXPECT_EQ(f->merged, 0);
  EXPECT_FALSE(ra->freedom_link->is_active());
  EXPECT_EQ(ra->status, WELL_DEF);

  Lookup all;
  all.nodes = {a, b};
  rb->set_status_and_release(RESOLVED, &all);
  EXPECT_EQ(f->merged, 1);
  EXPECT_TRUE(rb->freedom_link->is_active());
  // Without a subdiagram the own link goes.
  rb->set_status_and_release();
  EXPECT_FALSE(rb->freedom_link->is_active());
}

TEST_F(RadiusFreedomTest, ResolutionWaitsForTheLinks) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_radius_freedom* f = freedom(a);
  ZRV2_renormalise_r_node* ra = renormalise(a, f);
  ZRV2_renormalise_r_node* rb = renormalise(b, f);
  ZRV2_g_node* out = nullptr;
  EXPECT_EQ(f->mark_resolved_into(&out), -1);
  EXPECT_EQ(out, f);
  ZRV2_ds_g_node_list resolved{&dimension_system};
  EXPECT_EQ(f->resolve_into(&resolved, nullptr), 0);
  EXPECT_EQ(f->owner_list, &list);

  ra->resolve_and_release();
  // One active link left: the freedom does not re-queue itself; the node's end link stays.
  rb->requeue_variable();
  EXPECT_TRUE(rb->end_link->is_active());
  rb->resolve_and_release_variable();
  EXPECT_EQ(f->active_link_count(), 0);
  EXPECT_EQ(f->mark_resolved(), 3);
  // No active link: a re-queue deactivates the asking node's end link.
  rb->requeue_variable();
  EXPECT_FALSE(rb->end_link->is_active());

  EXPECT_EQ(f->resolve_into(&resolved, nullptr), 1);
  EXPECT_EQ(f->owner_list, &resolved);
  EXPECT_EQ(resolved.head, f);
  EXPECT_EQ(f->status, RESOLVED);
  // Back to the system list before the fixture ends.
  f->move_to_list(&list, nullptr);

  ZRV2_solve_state* state = f->solve_state();
  ASSERT_NE(state, nullptr);
  for (int phase : {2, 5, 6}) {
    state->phase = phase;
    f->mark_under_defined();
    EXPECT_EQ(f->status, RESOLVED) << phase;
  }
  state->phase = 0;
  f->evaluate_constraints();  // not merged: marks under-defined
  EXPECT_EQ(f->status, UNDER_DEF);
}

TEST_F(RadiusFreedomTest, EvaluateConstraintsLowersTheChangeStateToTheReference) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_radius_freedom* f = freedom(a);
  renormalise(a, f);
  renormalise(b, f);
  f->merged = 1;
  f->set_status(RESOLVED, 0);
  for (int& s : f->change_states) s = 2;
  const int index = ZRV2_geometry::phase_record_index(0);
  b->change_states[index] = 0;  // b is the head: the merged reference
  EXPECT_EQ(f->evaluate_constraints(), 1);
  EXPECT_EQ(f->change_states[index], 0);
  EXPECT_EQ(f->status, RESOLVED);  // merged: not marked under-defined
  b->change_states[index] = 1;
  f->evaluate_constraints();
  EXPECT_EQ(f->change_states[index], 0);  // only lowered
}

TEST_F(RadiusFreedomTest, ErasingAGeometryWithTwoLinksErasesTheWholeFreedom) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_radius_freedom* f = freedom(a);
  renormalise(a, f);
  renormalise(b, f);
  ASSERT_EQ(list.count(), 3);
  b->erase();
  // b and the freedom are gone, and with it a's renormalise node.
  EXPECT_EQ(list.count(), 1);
  EXPECT_EQ(list.head, a);
  EXPECT_EQ(dims.count(), 0);
  EXPECT_EQ(a->r_links->total_count, 0);
}

TEST_F(RadiusFreedomTest, ErasingOneOfThreeKeepsTheFreedomUnlessItIsTheSizedGeometry) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_g_node* c = circle(4.0);
  ZRV2_radius_freedom* f = freedom(a);
  renormalise(a, f);
  renormalise(b, f);
  ZRV2_renormalise_r_node* rc = renormalise(c, f);
  c->erase();
  EXPECT_EQ(f->link_count(), 2);
  EXPECT_EQ(dims.count(), 2);
  EXPECT_EQ(list.count(), 3);
  (void)rc;

  ZRV2_g_node* d = circle(5.0);
  renormalise(d, f);
  ASSERT_EQ(f->link_count(), 3);
  // The freedom cannot outlive the geometry whose size it frees.
  a->erase();
  EXPECT_EQ(list.count(), 2);  // b and d
  EXPECT_EQ(dims.count(), 0);
  EXPECT_EQ(b->r_links->total_count, 0);
  EXPECT_EQ(d->r_links->total_count, 0);
}

TEST_F(RadiusFreedomTest, DrivenTestByFixityFlagAndValueNodes) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_radius_freedom* f = freedom(a);
  EXPECT_EQ(f->is_driven(), 0);  // no radius-node list on the sized geometry yet
  ZRV2_renormalise_r_node* ra = renormalise(a, f);
  renormalise(b, f);
  EXPECT_EQ(f->is_driven(), 0);  // only renormalise nodes on it
  EXPECT_EQ(ra->has_no_variable_link(0), 0);
  f->driven_flag = 1;
  EXPECT_EQ(f->is_driven(), 1);
  f->driven_flag = 0;
  a->fixity = kFixityFixed;
  EXPECT_EQ(f->is_driven(), 1);
  a->fixity = kFixityFree;
  ZRV2_r_node* value = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 2.0), a, &dims, RADIUS, nullptr);
  EXPECT_EQ(f->is_driven(), 1);
  EXPECT_EQ(ra->has_no_variable_link(0), 1);
  value->end_link->deactivate();  // no longer open
  EXPECT_EQ(f->is_driven(), 0);
  // An open node of another size kind does not drive a radius freedom.
  new ZRV2_r_node(ZRV2_dimension::construct_with_value(MAJOR_RADIUS, 2.0), a, &dims, MAJOR_RADIUS, nullptr);
  EXPECT_EQ(f->is_driven(), 0);
}

TEST_F(RadiusFreedomTest, HeldGeometryAndMayResolve) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_radius_freedom* f = freedom(a);
  ZRV2_renormalise_r_node* ra = renormalise(a, f);
  renormalise(b, f);
  EXPECT_FALSE(f->has_held_geometry());
  b->fixity = kFixityFrozen;
  EXPECT_TRUE(f->has_held_geometry());
  b->fixity = kFixityFree;
  ZRV2_r_node* inactive_kind =
      new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 3.0), b, &dims, RADIUS, nullptr);
  inactive_kind->r_flags |= ZRV2_r_node::kInactiveKind;
  EXPECT_TRUE(f->has_held_geometry());
  // No geometry is a set member: only the flag lets it resolve.
  EXPECT_EQ(ra->may_resolve(0), 0);
  EXPECT_EQ(ra->may_resolve(1), 1);
}

TEST_F(RadiusFreedomTest, BroadcastSetsEveryLinkedRadius) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_g_node* b = circle(3.0);
  ZRV2_radius_freedom* f = freedom(a);
  renormalise(a, f);
  renormalise(b, f);
  // Sizes are set in a solve phase, where the radius change is read back.
  ZRV2_scoped_phase phase(1, a->solve_state(), 1);
  f->broadcast_size(6.5);
  EXPECT_NEAR(a->geometry_object()->circle_radius(1), 6.5, 1e-12);
  EXPECT_NEAR(b->geometry_object()->circle_radius(1), 6.5, 1e-12);
  EXPECT_NEAR(b->geometry_object()->circle_radius(0), 3.0, 1e-12);
}

TEST_F(RadiusFreedomTest, ReportingStateOfARadiusNode) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_r_node* kit = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 2.0), a, &dims, RADIUS, nullptr);
  EXPECT_EQ(kit->reporting_state(1), 1);  // not in the main list
  zrv_test::FakeDimension* fd = app.add_dimension(ZRV_RADIUS, 2.0, nullptr);
  ZRV2_r_node* r = new ZRV2_r_node(nullptr, a, &dims, RADIUS, fd);
  r->refresh_dimension_data();
  r->public_status = D_BETWEEN_FIXED;
  EXPECT_EQ(r->reporting_state(0), 0);
  a->fixity = kFixityFixed;
  EXPECT_EQ(r->reporting_state(0), 1);
  r->public_status = D_SOLVED;
  EXPECT_EQ(r->reporting_state(0), 1);
  EXPECT_EQ(r->reporting_state(1), 1);  // radius 2 measured, 2 required
  r->public_status = D_UNKNOWN;
  EXPECT_EQ(r->reporting_state(1), 0);
  EXPECT_EQ(zrv2_gated_is_renormalise(r, system->manager), 0);
}

TEST_F(RadiusFreedomTest, RenormaliseTestIsGatedBySolveAllOverRigid) {
  ZRV2_g_node* a = circle(1.0);
  ZRV2_g_node* b = circle(2.0);
  ZRV2_radius_freedom* f = freedom(a);
  ZRV2_renormalise_r_node* ra = renormalise(a, f);
  renormalise(b, f);
  auto* plain = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 2.0), b, &dims, RADIUS, nullptr);
  system->manager->set_option(ZRV_OP_SOLVE_ALL_OVER_RIGID_OFF);
  EXPECT_EQ(zrv2_gated_is_renormalise(ra, system->manager), 0);
  system->manager->set_option(ZRV_OP_SOLVE_ALL_OVER_RIGID_ON);
  EXPECT_EQ(zrv2_gated_is_renormalise(ra, system->manager), 1);
  EXPECT_EQ(zrv2_gated_is_renormalise(plain, system->manager), 0);
  EXPECT_EQ(zrv2_gated_is_renormalise(nullptr, system->manager), 0);
  EXPECT_EQ(zrv2_gated_is_renormalise(ra, nullptr), 0);
}

TEST_F(RadiusFreedomTest, ReplacingThePointerRemakesTheDataAndMovesTheNode) {
  ZRV2_g_node* a = circle(2.0);
  ZRV2_r_node* r = new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 9.0), a, &dims, RADIUS, nullptr);
  new ZRV2_r_node(ZRV2_dimension::construct_with_value(RADIUS, 1.0), a, &dims, RADIUS, nullptr);
  ZRV2_r_node_list other;
  zrv_test::FakeDimension* fd = app.add_dimension(ZRV_RADIUS, 4.0, nullptr);
  ZRV2_dimension_data* before = r->dimension_data();
  r->replace_application_pointer(fd, &other);
  ASSERT_NE(r->dimension_data(), nullptr);
  EXPECT_NE(r->dimension_data(), before);
  EXPECT_EQ(r->dimension_data()->value_holder(), nullptr);
  EXPECT_EQ(r->dimension_data()->kind, RADIUS);
  EXPECT_NEAR(r->required_value(), 4.0, 1e-12);  // refreshed from the new owner
  EXPECT_EQ(r->owner_list, &other);
  EXPECT_EQ(other.head, r);
  EXPECT_EQ(dims.count(), 1);
  r->erase();
}

// The numerical solve moves a solved circle in place (its current transform record), so a radius
// dimension's residual, which the radius row asks for, follows each step.
TEST_F(RadiusFreedomTest, RadiusResidualFollowsTheInPlaceMoveOfTheGeometry) {
  ZRV2_g_node* c = circle(3.0);
  auto* r = new ZRV2_r_node(new ZRV2_dimension(RADIUS, 2.0), c, &dims, RADIUS, nullptr);
  double residual = 0.0;
  EXPECT_EQ(r->residual(&residual), 1);
  EXPECT_NEAR(residual, 1.0, 1e-12);  // 3 - 2
  ZRV2_transform_2d grow;
  grow.rc1 = -0.75;
  c->transform_geometry(grow);  // as a solve step stores it: the geometry's current transform
  EXPECT_EQ(r->residual(&residual), 1);
  EXPECT_NEAR(residual, 0.25, 1e-12);
  EXPECT_NEAR(r->residual_value(), 0.25, 1e-12);
  c->geometry_object()->reset_current_transform(1);
  EXPECT_NEAR(r->residual_value(), 1.0, 1e-12);
  r->erase();
}

}  // namespace
