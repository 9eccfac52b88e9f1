// Help parameters through parameter nodes: read, written, held, released, status codes taken from
// the constraint and the saved-state swaps.

#include <gtest/gtest.h>

#include <cmath>
#include <new>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/help_point_release.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

// A kit-made parametric curve with one kink, at parameter 1.
class KinkedCurve : public ZRV2_geometry {
 public:
  KinkedCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(kGKindParametric, nullptr, state, context, 1) {}
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (point != nullptr) *point = ZRV2_vector_2d(t, std::fabs(t - 1.0));
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(1.0, t < 1.0 ? -1.0 : 1.0);
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(0.0, 0.0);
  }
  int discontinuity_count() override { return 1; }
  void discontinuity_data(int, double* parameter, ZRV2_vector_2d*, ZRV2_vector_2d*, ZRV2_vector_2d*, int) override {
    if (parameter != nullptr) *parameter = 1.0;
  }
  bool parameters_coincide(double a, double b) override { return std::fabs(a - b) < 1e-9; }
};

// The application's answer to p_node_discon_side.
int discon_answer = ZRV_PN_DEFAULT;
int answer_discon_side(void*) { return discon_answer; }

class HelpPointHelpersTest : public ::testing::Test {
 protected:
  HelpPointHelpersTest() {
    app.register_with(system);
    dimension_system.kit_made_list = &dims;
  }
  ~HelpPointHelpersTest() override {
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    ZRV_delete_dimension_system(system);
  }

  ZRV2_manager_globals* ctx() const { return system->manager->context; }
  ZRV2_g_node* add(void* pointer, int kind) {
    auto* g = new ZRV2_g_node(pointer, &list, kind, &dimension_system.counts, ctx(), 0, 0, 0, 0);
    g->geometry_object()->load_from_owner();
    return g;
  }
  ZRV2_g_node* circle() { return add(app.add_circle(0, 0, 2), kGKindCircle); }
  // A constraint with both ends on the curve of `g` and help points kept by end.
  ZRV2_d_node* by_end(ZRV2_g_node* g) {
    auto* d = new ZRV2_d_node(nullptr, g, g, &dims, CURVE_LENGTH, nullptr, 0);
    delete d->dimension_data_;
    d->dimension_data_ =
        new ZRV2_single_geometry_dimension_data(nullptr, nullptr, CURVE_LENGTH, ctx(), g->geometry_object());
    return d;
  }
  ZRV2_p_node* end_node(ZRV2_d_node* d, int end) {
    ZRV2_p_node* p = nullptr;
    EXPECT_EQ(zrv2_find_or_make_end_p_node(d, end, &p), 1);
    return p;
  }

  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* system = new (memory) ZRV_dimension_system();
  zrv_test::FakeApplication app;
  ZRV2_idimension_system dimension_system{system->manager};
  ZRV2_ds_g_node_list list{&dimension_system};
  ZRV2_node_list dims;
};

TEST_F(HelpPointHelpersTest, DiscontinuitySideComesFromThePartnerOrTheApplicationAtAKink) {
  app.table().p_node_discon_side = &answer_discon_side;
  app.register_with(system);
  int handle = 0;
  struct Case {
    bool fixed;        // the node is its own fixed node
    bool pointer;      // the node has an application pointer
    double parameter;  // of the fixed node; 1 is the kink
    int answer;        // the application's side
    int state;         // side state afterwards: 0 upper, 1 lower, 2 not specified
  };
  const Case cases[] = {
      {true, true, 1.0, ZRV_PN_UPPER, 0}, {true, true, 1.0, ZRV_PN_LOWER, 1},  {true, true, 1.0, ZRV_PN_DEFAULT, 2},
      {true, true, 0.5, ZRV_PN_UPPER, 2}, {true, false, 1.0, ZRV_PN_UPPER, 2}, {false, true, 1.0, ZRV_PN_UPPER, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fixed << c.pointer << " " << c.parameter << " " << c.answer);
    auto* g = new ZRV2_g_node(new KinkedCurve(&dimension_system.counts.solve_state, ctx()), &list, kGKindParametric,
                              &dimension_system.counts, ctx(), 1, 0, 0, 0);
    ZRV2_d_node* d = by_end(g);
    ZRV2_p_node* p = end_node(d, 0);
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->help_point(), nullptr);
    if (c.fixed) p->fixity = 0;
    if (c.pointer) p->application_pointer = &handle;
    d->dimension_data()->set_help_parameter_by_end(1, c.parameter);
    // A side left from before is cleared when nothing decides one.
    d->dimension_data()->set_side_specified_by_end(1, 1);
    discon_answer = c.answer;
    p->update_discontinuity_side(nullptr);
    EXPECT_EQ(zrv2_p_node_help_point_state(p), c.state);
  }
  // A partner's side is taken as it is, without asking the application.
  auto* g = new ZRV2_g_node(new KinkedCurve(&dimension_system.counts.solve_state, ctx()), &list, kGKindParametric,
                            &dimension_system.counts, ctx(), 1, 0, 0, 0);
  ZRV2_d_node* d = by_end(g);
  ZRV2_p_node* partner = end_node(d, 0);
  ZRV2_p_node* p = end_node(d, 1);
  partner->fixity = 0;
  partner->application_pointer = &handle;
  d->dimension_data()->set_help_parameter_by_end(1, 1.0);
  discon_answer = ZRV_PN_LOWER;
  partner->update_discontinuity_side(nullptr);
  ASSERT_EQ(zrv2_p_node_help_point_state(partner), 1);
  p->fixity = 0;
  d->dimension_data()->set_help_parameter_by_end(0, 1.0);
  discon_answer = ZRV_PN_UPPER;
  p->update_discontinuity_side(partner);
  EXPECT_EQ(zrv2_p_node_help_point_state(p), 1);
}

TEST_F(HelpPointHelpersTest, PositionIsReadAtTheNodesOwnEnd) {
  // A circle keeps its help points as positions: each node reads the one of its own end.
  ZRV2_g_node* c = circle();
  ZRV2_d_node* d = by_end(c);
  ZRV2_p_node* first = end_node(d, 0);
  ZRV2_p_node* second = end_node(d, 1);
  ASSERT_EQ(first->end_link, d->first_link());
  first->help_point()->set_base_position(ZRV2_vector_2d(2, 0));
  second->help_point()->set_base_position(ZRV2_vector_2d(0, -2));
  ZRV2_vector_2d at(99, 99);
  zrv2_p_node_position(first, at);
  EXPECT_NEAR(at.x, 2.0, 1e-12);
  EXPECT_NEAR(at.y, 0.0, 1e-12);
  zrv2_p_node_position(second, at);
  EXPECT_NEAR(at.x, 0.0, 1e-12);
  EXPECT_NEAR(at.y, -2.0, 1e-12);
  ZRV2_vector_2d untouched(7, 7);
  zrv2_p_node_position(nullptr, untouched);
  EXPECT_EQ(untouched.x, 7.0);

  EXPECT_EQ(zrv2_owner_g_node(first), c);
  EXPECT_EQ(zrv2_owner_g_node(d->first_link()), c);
  EXPECT_EQ(zrv2_owner_g_node(static_cast<const ZRV2_p_node*>(nullptr)), nullptr);
  EXPECT_EQ(zrv2_p_node_parameter(nullptr), 0.0);
  EXPECT_EQ(first->help_parameter_flag(), 0);  // a position carries no parameter flag
}

TEST_F(HelpPointHelpersTest, EndNodesAreCountedAndAMissingOneIsWrittenNull) {
  ZRV2_g_node* c = circle();
  ZRV2_d_node* d = by_end(c);
  ZRV2_p_node* sentinel = reinterpret_cast<ZRV2_p_node*>(&sentinel);
  ZRV2_p_node* a = sentinel;
  ZRV2_p_node* b = sentinel;
  EXPECT_EQ(zrv2_d_node_end_p_nodes(d, &a, &b), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, nullptr);

  ZRV2_p_node* second = end_node(d, 1);  // only the second end has a node
  a = b = sentinel;
  EXPECT_EQ(zrv2_d_node_end_p_nodes(d, &a, &b), 1);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, second);
  ZRV2_p_node* first = end_node(d, 0);
  EXPECT_EQ(zrv2_d_node_end_p_nodes(d, nullptr, nullptr), 2);
  EXPECT_EQ(zrv2_d_node_end_p_nodes(nullptr, &a, &b), 0);
  EXPECT_EQ(a, nullptr);
  (void)first;
}

TEST_F(HelpPointHelpersTest, HoldingMarksBothEndsAndReleasingClearsThem) {
  ZRV2_g_node* c = circle();
  ZRV2_d_node* d = by_end(c);
  ZRV2_dimension_data* data = d->dimension_data();
  ZRV2_help_point* h1 = data->help_point_by_end(1);
  ZRV2_help_point* h0 = data->help_point_by_end(0);
  ASSERT_NE(h1, nullptr);
  ASSERT_NE(h0, nullptr);

  d->hold_help_points(c);  // by-end data with a g_node: nothing
  EXPECT_EQ(h1->lasting_mark(), 0);
  EXPECT_EQ(h0->lasting_mark(), 0);
  d->hold_help_points(nullptr);
  EXPECT_EQ(h1->lasting_mark(), 1);
  EXPECT_EQ(h0->lasting_mark(), 1);
  d->release_help_points(nullptr);
  EXPECT_EQ(h1->lasting_mark(), 0);
  EXPECT_EQ(h0->lasting_mark(), 0);

  d->set_end_help_point_held(1);
  EXPECT_EQ(h1->lasting_mark(), 1);
  EXPECT_EQ(h0->lasting_mark(), 0);
  d->clear_end_help_point_held(1);
  EXPECT_EQ(h1->lasting_mark(), 0);
}

// A trial solve releases only the held help points whose end the host has not fixed, and binds
// exactly those again: a host-fixed end stays held throughout, an end nobody held is not held after.
TEST_F(HelpPointHelpersTest, TrialReleaseLeavesHostFixedEndsHeldAndBindsOnlyWhatItReleased) {
  struct Case {
    const char* name;
    bool held[2];
    int node_fixity[2];  // -1 no parameter node, else the node's fixity (0 fixed)
    int released;
  };
  const Case cases[] = {
      {"both held, no nodes", {true, true}, {-1, -1}, 3},
      {"both held, free nodes", {true, true}, {2, 2}, 3},
      {"first end fixed by the host", {true, true}, {0, 2}, 2},
      {"second end fixed by the host", {true, true}, {-1, 0}, 1},
      {"second never held", {true, false}, {2, 2}, 1},
      {"nothing held", {false, false}, {-1, -1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZRV2_g_node* g = circle();
    ZRV2_d_node* d = by_end(g);
    ZRV2_help_point* ends[2];
    d->dimension_data()->end_help_points(ends);
    ASSERT_NE(ends[0], nullptr);
    ASSERT_NE(ends[1], nullptr);
    for (int i = 0; i < 2; ++i) {
      if (c.node_fixity[i] >= 0) end_node(d, i)->fixity = c.node_fixity[i];
      ends[i]->set_lasting_mark(c.held[i] ? 1 : 0);
    }
    const int released = zrv2_release_unfixed_help_points(d);
    EXPECT_EQ(released, c.released);
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(ends[i]->lasting_mark(), c.held[i] && (released & (1 << i)) == 0 ? 1 : 0) << i;
    zrv2_hold_released_help_points(d, released);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(ends[i]->lasting_mark(), c.held[i] ? 1 : 0) << i;
  }
}

TEST_F(HelpPointHelpersTest, PublicCodesFollowTheConstraintStatusAndFixedNodesKeepTheirs) {
  ZRV2_g_node* c = circle();
  ZRV2_d_node* d = by_end(c);
  ZRV2_p_node* free_node = end_node(d, 0);
  ZRV2_p_node* fixed_node = end_node(d, 1);
  fixed_node->fixity = 0;
  fixed_node->public_status = G_FIXED;
  struct Case {
    int constraint_status;
    int expected;
  };
  for (Case k :
       {Case{NON_ALGEBRAIC, G_NON_ALGEBRAIC}, Case{UNRESOLVED, G_OVER_DEFINED}, Case{OVER_DEF, G_OVER_DEFINED},
        Case{BETWEEN_FIXED, G_NOT_CHANGED}, Case{NOT_CHANGED, G_NOT_CHANGED},
        Case{NOT_CONSISTENT_OTHER, G_NOT_CONSISTENT_OTHER}, Case{PRUNED, G_UNKNOWN}, Case{REDUNDANT, G_UNKNOWN}}) {
    d->status = k.constraint_status;
    zrv2_p_codes_from_constraints(c);
    EXPECT_EQ(free_node->public_status, k.expected) << k.constraint_status;
    EXPECT_EQ(fixed_node->public_status, G_FIXED);
    // The final status pass of an evaluation reaches the same codes through the owner.
    free_node->public_status = -1;  // stale
    c->update_help_point_statuses();
    EXPECT_EQ(free_node->public_status, k.expected) << k.constraint_status;
  }
  // Solved statuses give the node's own code; a status above 15 leaves the code alone.
  d->status = WELL_DEF;
  free_node->status = UNDER_DEF;
  free_node->codes_from_constraint();
  EXPECT_EQ(free_node->public_status, zrv2_p_node_public_code(free_node));
  free_node->public_status = G_NOT_CONSISTENT;
  d->status = 16;
  free_node->codes_from_constraint();
  EXPECT_EQ(free_node->public_status, G_NOT_CONSISTENT);
}

TEST_F(HelpPointHelpersTest, SavedStateSwapsExchangeStatusesBothWays) {
  ZRV2_g_node* c = circle();
  ZRV2_p_node* p = end_node(by_end(c), 0);
  p->status = WELL_DEF;
  p->saved_status = UNDER_DEF;
  p->public_status = G_WELL_DEFINED;
  p->public_status_saved_1 = G_UNDER_DEFINED;
  p->swap_saved_state_1();
  EXPECT_EQ(p->status, UNDER_DEF);
  EXPECT_EQ(p->saved_status, WELL_DEF);
  EXPECT_EQ(p->public_status, G_UNDER_DEFINED);
  EXPECT_EQ(p->public_status_saved_1, G_WELL_DEFINED);
  p->swap_saved_state_1();  // and back
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(p->public_status, G_WELL_DEFINED);

  p->saved_status_2 = WELL_DEF;  // equal: the status stays, the public codes still swap
  p->public_status_saved_2 = G_UNKNOWN;
  p->swap_saved_state_2();
  EXPECT_EQ(p->status, WELL_DEF);
  EXPECT_EQ(p->public_status, G_UNKNOWN);
  EXPECT_EQ(p->public_status_saved_2, G_WELL_DEFINED);
}

TEST_F(HelpPointHelpersTest, KitConstraintsCountAsInternal) {
  ZRV2_g_node* c = circle();
  ZRV2_p_node* p = end_node(by_end(c), 0);
  EXPECT_EQ(zrv2_p_node_uses_internal_constraint(p), 1);
  EXPECT_EQ(zrv2_not_in_main_d_node_list(nullptr), 1);
  EXPECT_EQ(zrv2_p_node_uses_internal_constraint(nullptr), 0);
}

}  // namespace

namespace {

TEST_F(HelpPointHelpersTest, UnderDefinedGeometryPassesItsStatusToFreeHelpParameters) {
  ZRV2_g_node* c = circle();
  ZRV2_d_node* d = by_end(c);
  ZRV2_p_node* free_node = end_node(d, 0);
  ZRV2_p_node* fixed_node = end_node(d, 1);
  fixed_node->fixity = 0;
  free_node->status = fixed_node->status = RESOLVED;

  // Both links active: nothing follows.
  c->status = RESOLVED;
  c->mark_under_defined();
  EXPECT_EQ(c->status, UNDER_DEF);
  EXPECT_EQ(free_node->status, RESOLVED);

  // The far end link inactive: the free node takes the status, the fixed one keeps its own.
  d->second_link()->deactivate();
  c->status = RESOLVED;
  c->mark_under_defined();
  EXPECT_EQ(free_node->status, UNDER_DEF);
  EXPECT_EQ(fixed_node->status, RESOLVED);

  // A node that is not RESOLVED is left alone, and so are its help parameters.
  free_node->status = WELL_DEF;
  c->status = WELL_DEF;
  c->mark_under_defined();
  EXPECT_EQ(free_node->status, WELL_DEF);
}

}  // namespace
