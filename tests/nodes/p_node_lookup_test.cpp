// Parameter nodes on real dimension nodes: lookup rules, find-or-make by end, preparation of fixed
// nodes with their PARAMETER_VALUE constraint, release, erasure and the interface work.

#include <gtest/gtest.h>

#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class PNodeModelTest : public ::testing::Test {
 protected:
  PNodeModelTest() {
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(system);
    dimension_system.kit_made_list = &kit;
  }
  ~PNodeModelTest() override {
    // Constraints take their parameter nodes with them; the geometry nodes take their lists.
    for (ZRV2_node_list* l : {&kit, &dims})
      while (l->head != nullptr) static_cast<ZRV2_v_node*>(l->head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
    zrv_test::ellipse_minor_radii().clear();
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_g_node* add(void* pointer, int kind) {
    nodes.push_back(new ZRV2_g_node(pointer, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0));
    return nodes.back();
  }
  // An ellipse centred at the origin with radii 2 and 1: a curve whose parameters can coincide.
  ZRV2_g_node* add_ellipse() {
    zrv_test::FakeGeometry* const e = app.add_line(0, 0, 1, 0);
    e->type = ZRV_ELLIPSE;
    e->radius = 2.0;
    zrv_test::ellipse_minor_radii()[e] = 1.0;
    return add(e, kGKindEllipse);
  }
  ZRV2_d_node* internal(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    return new ZRV2_d_node(nullptr, a, b, &dims, kind, nullptr, 0);
  }
  // A constraint with both ends on the curve of `g` and help points kept by end.
  ZRV2_d_node* by_end(ZRV2_g_node* g) {
    ZRV2_d_node* d = internal(g, g, CURVE_LENGTH);
    delete d->dimension_data_;
    d->dimension_data_ =
        new ZRV2_single_geometry_dimension_data(nullptr, nullptr, CURVE_LENGTH, ctx(), g->geometry_object());
    return d;
  }
  static bool has_help_flag(ZRV2_d_node* d) { return d->test_flag(ZRV2_p_node::kConstraintHasHelpParameter); }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list dims;
  ZRV2_node_list kit;
  std::vector<ZRV2_g_node*> nodes;
};

TEST_F(PNodeModelTest, LookupsFollowTheFlagAndTheParameterValueRules) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_g_node* p = add(app.add_point(2, 0), kGKindPoint);
  ZRV2_d_node* d = internal(c, p, DISTANCE);
  EXPECT_EQ(zrv2_find_p_node(c, d), nullptr);

  ZRV2_p_node* node = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->owner_g_node(), c);
  EXPECT_TRUE(has_help_flag(d));  // the constraint's own flag word, which its reset clears
  EXPECT_EQ(zrv2_find_p_node(c, d), node);
  EXPECT_EQ(zrv2_find_p_node_of_link(c, d->first_link()), node);
  EXPECT_EQ(zrv2_find_p_node(p, d), nullptr);
  EXPECT_EQ(zrv2_is_first_end(node), 1);
  EXPECT_EQ(zrv2_far_g_node(node), p);

  // After the reset the lookups answer null until the next preparation, but no second node is made.
  d->reset_for_evaluation(0);
  EXPECT_FALSE(has_help_flag(d));
  EXPECT_EQ(zrv2_find_p_node(c, d), nullptr);
  EXPECT_EQ(zrv2_find_or_make_p_node(&dimension_system, d->first_link()), node);
  node->prepare_help_parameter(&dimension_system, ctx());
  EXPECT_TRUE(has_help_flag(d));
  EXPECT_EQ(zrv2_find_p_node(c, d), node);

  // A PARAMETER_VALUE constraint finds the node it fixes only at its first end.
  ZRV2_d_node* value = new ZRV2_d_node(nullptr, c, p, &kit, PARAMETER_VALUE, nullptr, 0);
  node->fixing_link = value->first_link();
  EXPECT_EQ(zrv2_find_p_node(c, value), node);
  EXPECT_EQ(zrv2_find_p_node_of_link(c, value->first_link()), node);
  EXPECT_EQ(zrv2_find_p_node(p, value), nullptr);
  EXPECT_EQ(zrv2_find_p_node_of_link(p, value->second_link()), nullptr);

  // The value constraint goes with the node.
  node->erase();
  EXPECT_EQ(kit.head, nullptr);
  EXPECT_EQ(c->help_points->head, nullptr);
}

TEST_F(PNodeModelTest, EndNodesOnlyForByEndDataAndKeptAtTheFirstEnd) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_g_node* p = add(app.add_point(2, 0), kGKindPoint);
  ZRV2_d_node* plain = internal(c, p, DISTANCE);
  ZRV2_d_node* d = by_end(c);
  ZRV2_p_node* out = reinterpret_cast<ZRV2_p_node*>(&out);
  struct Case {
    ZRV2_d_node* constraint;
    int end;
  };
  for (Case k : {Case{d, -1}, Case{d, 2}, Case{plain, 0}, Case{nullptr, 0}}) {
    EXPECT_EQ(zrv2_find_or_make_end_p_node(k.constraint, k.end, &out), 0) << k.end;
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(zrv2_parameter_node_at_end(k.constraint, &out, k.end, 0), nullptr);
  }
  EXPECT_EQ(c->help_points, nullptr);

  ZRV2_p_node* first = nullptr;
  ZRV2_p_node* second = nullptr;
  ASSERT_EQ(zrv2_find_or_make_end_p_node(d, 0, &first), 1);
  ASSERT_EQ(zrv2_find_or_make_end_p_node(d, 1, &second), 1);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->end_link, d->first_link());
  EXPECT_EQ(second->end_link, d->second_link());
  EXPECT_EQ(second->owner_g_node(), c);
  EXPECT_EQ(zrv2_is_first_end(second), 0);
  EXPECT_EQ(zrv2_find_or_make_end_p_node(d, 1, &out), 1);
  EXPECT_EQ(out, second);
  // Each end has its own help point.
  ASSERT_NE(first->help_point(), nullptr);
  EXPECT_NE(first->help_point(), second->help_point());
  EXPECT_EQ(first->help_point(), d->dimension_data()->help_point_by_end(1));  // by first-end flag
  // The side state follows the same end.
  EXPECT_EQ(zrv2_p_node_help_point_state(first), 2);
  d->dimension_data()->set_side_specified_by_end(1, 1);
  EXPECT_NE(zrv2_p_node_help_point_state(first), 2);
  EXPECT_EQ(zrv2_p_node_help_point_state(second), 2);

  // The interface marks: application-made only without the internal flag.
  int handle = 0;
  EXPECT_EQ(zrv2_parameter_node_at_end(d, &handle, 0, 1), first);
  EXPECT_EQ(first->flags & (ZRV2_p_node::kApplicationMade | ZRV2_p_node::kInterfaceMade), ZRV2_p_node::kInterfaceMade);
  EXPECT_EQ(first->application_pointer, nullptr);
  EXPECT_EQ(zrv2_parameter_node_at_end(d, &handle, 1, 0), second);
  EXPECT_TRUE(second->is_application_made());
  EXPECT_EQ(second->application_pointer, &handle);
}

TEST_F(PNodeModelTest, FixedNodeIsHeldByAParameterValueConstraintUntilReleased) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_d_node* d = by_end(c);
  ZRV2_p_node* node = nullptr;
  ASSERT_EQ(zrv2_find_or_make_end_p_node(d, 1, &node), 1);

  // A free node only gets the flag and loses its placement mode.
  node->placement_mode = 5;
  node->prepare_help_parameter(&dimension_system, ctx());
  EXPECT_EQ(node->placement_mode, 0);
  EXPECT_EQ(node->fixing_link, nullptr);
  EXPECT_EQ(kit.head, nullptr);
  EXPECT_EQ(node->help_point()->is_placed(), 0);

  node->toggle_help_parameter();
  node->prepare_help_parameter(&dimension_system, ctx());
  ASSERT_NE(node->fixing_link, nullptr);
  auto* value = static_cast<ZRV2_d_node*>(node->fixing_constraint());
  EXPECT_EQ(value->kind, PARAMETER_VALUE);
  EXPECT_EQ(value->owner_list, &kit);
  EXPECT_EQ(value->first_end_node(), c);
  EXPECT_EQ(node->fixing_link, value->first_link());
  EXPECT_TRUE(d->test_flag(ZRV2_d_node::kHelpParameterLinks));
  EXPECT_EQ(node->help_point()->lasting_mark(), 1);
  EXPECT_EQ(node->help_point()->is_placed(), 1);
  EXPECT_EQ(d->dimension_data()->help_point_by_end(1)->lasting_mark(), 0);  // the other end is not held
  EXPECT_EQ(zrv2_find_p_node(c, value), node);
  EXPECT_EQ(zrv2_find_fixed_p_node(node, 1), node);

  d->d_flags |= ZRV2_d_node::kParameterValueMember | 0x80u;
  node->substitute_link = d->first_link();
  node->release_fixing();
  EXPECT_EQ(node->fixing_link, nullptr);
  EXPECT_EQ(node->substitute_link, nullptr);
  EXPECT_EQ(d->d_flags & 0xE0u, 0u);
  EXPECT_TRUE(has_help_flag(d));
  EXPECT_EQ(node->help_point()->lasting_mark(), 0);
  value->erase();  // the kit-made list is the system's to clear
}

TEST_F(PNodeModelTest, ErasureReleasesTheHelpPointAndReportsApplicationNodes) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_d_node* d = by_end(c);
  int handle = 0;
  ZRV2_p_node* node = zrv2_parameter_node_at_end(d, &handle, 0, 0);
  ASSERT_NE(node, nullptr);
  zrv2_fix_p(node);
  node->prepare_help_parameter(&dimension_system, ctx());
  ASSERT_NE(node->fixing_link, nullptr);
  ZRV2_help_point* h = node->help_point();
  node->erase();
  EXPECT_EQ(h->lasting_mark(), 0);
  EXPECT_EQ(kit.head, nullptr);
  ASSERT_EQ(app.erased.size(), 1u);
  EXPECT_EQ(app.erased[0].kind, ZRV_P_NODE);
  EXPECT_EQ(app.erased[0].application_pointer, &handle);
}

TEST_F(PNodeModelTest, NodesOfAGoingLinkAreErasedAndFixingLinksDropped) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_g_node* p = add(app.add_point(2, 0), kGKindPoint);
  ZRV2_d_node* d = internal(c, p, DISTANCE);
  ZRV2_d_node* other = internal(c, p, DISTANCE);
  ZRV2_p_node* going = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
  ZRV2_p_node* staying = zrv2_find_or_make_p_node(&dimension_system, other->first_link());
  staying->fixing_link = d->first_link();
  zrv2_erase_p_nodes_of_link(d->first_link());
  EXPECT_EQ(c->help_points->head, staying);
  EXPECT_EQ(c->help_points->head->next, staying);
  EXPECT_EQ(staying->fixing_link, nullptr);
  EXPECT_EQ(zrv2_find_p_node(c, d), nullptr);
  (void)going;
}

TEST_F(PNodeModelTest, HelpPointsOnlyForCurvesAndNotForOneGeometryApplicationConstraints) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_g_node* p = add(app.add_point(2, 0), kGKindPoint);
  ZRV2_d_node* d = internal(c, p, DISTANCE);
  ZRV2_p_node* out = reinterpret_cast<ZRV2_p_node*>(&out);
  EXPECT_EQ(zrv2_find_help_point(c, d, &out), 0);  // a circle carries no curve parameter
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(c->help_points, nullptr);
  EXPECT_EQ(zrv2_parameter_node(c, nullptr, d, 0), nullptr);
  EXPECT_EQ(zrv2_parameter_node(nullptr, nullptr, d, 0), nullptr);
  EXPECT_EQ(zrv2_parameter_node(c, nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(zrv2_attach_help_parameter(c, d, nullptr, nullptr, 1, &kit, ctx()), nullptr);

  // An existing node is found whatever the geometry.
  ZRV2_p_node* node = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
  EXPECT_EQ(zrv2_find_help_point(c, d, &out), 1);
  EXPECT_EQ(out, node);
  // ... but tie-up makes nothing for an end that already has a node.
  EXPECT_EQ(zrv2_attach_help_parameter(c, d, nullptr, nullptr, 1, &kit, ctx()), nullptr);
  EXPECT_EQ(node->fixity, 2);
}

TEST_F(PNodeModelTest, SameHelpParameterOnlyForTwoFixedNodesAtOneParameter) {
  ZRV2_g_node* c = add_ellipse();
  ZRV2_d_node* d = by_end(c);
  ZRV2_p_node* a = nullptr;
  ZRV2_p_node* b = nullptr;
  ASSERT_EQ(zrv2_find_or_make_end_p_node(d, 0, &a), 1);
  ASSERT_EQ(zrv2_find_or_make_end_p_node(d, 1, &b), 1);
  // Both help parameters start at 0: one point of the curve.
  EXPECT_EQ(a->current_parameter(), 0.0);
  EXPECT_EQ(a->same_help_parameter(b), 0);  // both free
  a->toggle_help_parameter();
  EXPECT_EQ(a->same_help_parameter(b), 0);  // one free
  b->toggle_help_parameter();
  EXPECT_EQ(a->same_help_parameter(b), 1);
  EXPECT_EQ(a->same_help_parameter(nullptr), 0);
  // Without groups the only fixed node of the collection is the node itself.
  EXPECT_EQ(zrv2_find_fixed_p_node(a, 0), a);
  b->toggle_help_parameter();
  EXPECT_EQ(zrv2_find_fixed_p_node(b, 0), nullptr);
}

TEST_F(PNodeModelTest, TieUpTakesFixityFromAFixedPartnerAndRecordsSourceAndFollower) {
  ZRV2_g_node* c = add_ellipse();
  ZRV2_d_node* d1 = by_end(c);
  ZRV2_p_node* fixed_partner = nullptr;
  ZRV2_p_node* free_partner = nullptr;
  ASSERT_EQ(zrv2_find_or_make_end_p_node(d1, 0, &fixed_partner), 1);
  ASSERT_EQ(zrv2_find_or_make_end_p_node(d1, 1, &free_partner), 1);
  fixed_partner->toggle_help_parameter();

  struct Case {
    ZRV2_p_node *p1, *p2;
    int initial_tie;
    bool fixed;
  };
  for (Case k : {Case{fixed_partner, nullptr, 0, true}, Case{free_partner, nullptr, 0, false},
                 Case{nullptr, nullptr, 1, true}, Case{free_partner, fixed_partner, 0, true},
                 Case{fixed_partner, fixed_partner, 0, true}, Case{nullptr, fixed_partner, 0, false}}) {
    ZRV2_d_node* d = by_end(c);
    ZRV2_p_node* n = zrv2_attach_link_help_parameter(d->first_link(), k.p1, k.p2, k.initial_tie, &kit, ctx());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->end_link, d->first_link());
    EXPECT_EQ(n->is_fixed(), k.fixed) << k.initial_tie;
    EXPECT_EQ(n->source_p_node, k.p1);
    if (k.p1 != nullptr) {
      EXPECT_EQ(k.p1->follower_p_node, n);
    }
    // Prepared: the flag, and for a fixed node its PARAMETER_VALUE constraint and held help point.
    EXPECT_TRUE(has_help_flag(d));
    EXPECT_EQ(n->fixing_link != nullptr, k.fixed);
    EXPECT_EQ(n->help_point()->lasting_mark(), k.fixed ? 1 : 0);
    EXPECT_NE(d->status, NOT_RESOLVABLE);  // both fixed partners read the same parameter
    // A second tie-up of the same end does nothing.
    EXPECT_EQ(zrv2_attach_link_help_parameter(d->first_link(), k.p1, k.p2, 1, &kit, ctx()), nullptr);
    fixed_partner->follower_p_node = free_partner->follower_p_node = nullptr;
  }
  EXPECT_EQ(zrv2_attach_link_help_parameter(nullptr, nullptr, nullptr, 1, &kit, ctx()), nullptr);
}

TEST_F(PNodeModelTest, FixThroughTheInterfaceResetsAndToggles) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_d_node* d = by_end(c);
  ZRV2_p_node* node = zrv2_parameter_node_at_end(d, &app, 0, 0);
  ZRV2_idimension_system* own = node->dimension_system();
  ASSERT_NE(own, nullptr);
  own->change_state = 0;
  const int resets = system->manager->reset_count;
  zrv2_fix_p(node);
  EXPECT_EQ(own->change_state, 4);                  // the node's own system was reset
  EXPECT_EQ(system->manager->reset_count, resets);  // not the whole model
  EXPECT_EQ(zrv2_p_node_public_status(node), G_FIXED);
  zrv2_fix_p(node);
  EXPECT_EQ(zrv2_p_node_public_status(node), G_UNKNOWN);
  EXPECT_EQ(node->fixity, 2);
  zrv2_fix_p(nullptr);
  EXPECT_EQ(zrv2_p_node_public_status(nullptr), G_UNKNOWN);
}

TEST(PNodeEvaluationType, AnsweredFromTheSystemAndTheUnchangedMark) {
  ZRV2_p_node_list list;
  auto* node = new ZRV2_p_node(&list, nullptr, nullptr);
  struct Case {
    int public_status, unchanged, system_type, answer;
  };
  for (Case k : {Case{0, 0, ZRV_FULL_EVAL, ZRV_NOT_EVAL}, Case{0, 1, ZRV_PARTIALLY_INCREMENTAL_EVAL, ZRV_NOT_EVAL},
                 Case{G_WELL_DEFINED, 1, ZRV_PARTIALLY_INCREMENTAL_EVAL, ZRV_FULLY_INCREMENTAL_EVAL},
                 Case{G_WELL_DEFINED, 0, ZRV_PARTIALLY_INCREMENTAL_EVAL, ZRV_FULL_EVAL},
                 Case{G_WELL_DEFINED, 1, ZRV_FULL_EVAL, ZRV_FULL_EVAL},
                 Case{G_FIXED, 0, ZRV_EVAL_ABORTED, ZRV_EVAL_ABORTED}, Case{G_FIXED, 1, 7, ZRV_NOT_EVAL}}) {
    node->public_status = k.public_status;
    node->flags = k.unchanged != 0 ? ZRV2_p_node::kUnchangedByLastEvaluation : 0;
    EXPECT_EQ(zrv2_last_evaluation_type_p(node, k.system_type), k.answer)
        << k.public_status << " " << k.unchanged << " " << k.system_type;
  }
  EXPECT_EQ(zrv2_last_evaluation_type_p(nullptr, ZRV_PARTIALLY_INCREMENTAL_EVAL), ZRV_PARTIALLY_INCREMENTAL_EVAL);
  // Groups: a node without a constraint has none and shares nothing.
  EXPECT_EQ(node->equal_parameter_group(0), nullptr);
  EXPECT_EQ(node->same_help_parameter(node), 0);
  EXPECT_EQ(zrv2_p_node_help_point_state(node), 2);
  EXPECT_EQ(node->help_point(), nullptr);
  node->erase();
}

}  // namespace

namespace {

// The geometry node readies each of its help parameters: constraints get their flag back after a
// reset, and a fixed parameter gets its PARAMETER_VALUE on the system's kit-made list.
TEST_F(PNodeModelTest, GeometryNodeReadiesEveryHelpParameter) {
  ZRV2_g_node* c = add(app.add_circle(0, 0, 1), kGKindCircle);
  ZRV2_g_node* p = add(app.add_point(2, 0), kGKindPoint);
  ZRV2_g_node* q = add(app.add_point(0, 3), kGKindPoint);
  ZRV2_d_node* d1 = internal(c, p, DISTANCE);
  ZRV2_d_node* d2 = by_end(c);
  ZRV2_p_node* free_node = zrv2_find_or_make_p_node(&dimension_system, d1->first_link());
  ZRV2_p_node* fixed_node = nullptr;
  ASSERT_NE(free_node, nullptr);
  ASSERT_EQ(zrv2_find_or_make_end_p_node(d2, 1, &fixed_node), 1);
  fixed_node->toggle_help_parameter();
  free_node->placement_mode = 5;
  d1->reset_for_evaluation(0);
  d2->reset_for_evaluation(0);
  ASSERT_FALSE(has_help_flag(d1));

  q->update_help_points();  // no help points: nothing happens
  c->update_help_points();
  EXPECT_TRUE(has_help_flag(d1));
  EXPECT_TRUE(has_help_flag(d2));
  EXPECT_EQ(free_node->placement_mode, 0);
  ASSERT_NE(fixed_node->fixing_link, nullptr);
  EXPECT_EQ(static_cast<ZRV2_d_node*>(fixed_node->fixing_constraint())->owner_list, &kit);

  // A second round makes no second fixing constraint.
  ZRV2_node* const made = kit.head;
  c->update_help_points();
  EXPECT_EQ(kit.head, made);
  EXPECT_EQ(kit.head->next, kit.head);

  // Releasing the node's working data releases the fixing of its help parameters.
  c->release_working_data();
  EXPECT_EQ(fixed_node->fixing_link, nullptr);
  EXPECT_EQ(free_node->fixing_link, nullptr);
}

// Two points whose PARAMETER_VALUE constraints hold one parameter on one curve are known coincident.
TEST_F(PNodeModelTest, PointsHoldingOneParameterOfACurveAreKnownCoincident) {
  ZRV2_g_node* c = add_ellipse();
  ZRV2_g_node* p = add(app.add_point(2, 0), kGKindPoint);
  ZRV2_g_node* q = add(app.add_point(0, 3), kGKindPoint);
  ZRV2_d_node* d1 = internal(c, p, DISTANCE);
  ZRV2_d_node* d2 = internal(c, q, DISTANCE);
  ZRV2_p_node* on_p = zrv2_find_or_make_p_node(&dimension_system, d1->first_link());
  ZRV2_p_node* on_q = zrv2_find_or_make_p_node(&dimension_system, d2->first_link());
  ASSERT_NE(on_p, nullptr);
  ASSERT_NE(on_q, nullptr);
  on_p->toggle_help_parameter();
  d1->reset_for_evaluation(0);
  d2->reset_for_evaluation(0);
  c->update_help_points();
  ASSERT_NE(on_p->fixing_link, nullptr);
  EXPECT_FALSE(p->is_known_coincident(q, nullptr));  // q's parameter is free: no PARAMETER_VALUE
  on_q->toggle_help_parameter();
  c->update_help_points();
  ASSERT_NE(on_q->fixing_link, nullptr);
  ZRV2_d_node* out = nullptr;
  EXPECT_TRUE(p->is_known_coincident(q, &out));
  EXPECT_TRUE(q->is_known_coincident(p, nullptr));
  EXPECT_EQ(out, nullptr);  // only a COINCIDENT is handed out
  EXPECT_FALSE(p->is_known_coincident(c, nullptr));
}

}  // namespace
