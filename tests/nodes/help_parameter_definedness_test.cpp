// Definedness of help parameters: the decision after a solve, the promotion of under-defined help
// parameters and the configuration marking.

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/objects/geometry.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "graph_walk_fixture.h"
#include "interface/solve_state.h"
#include "nodekinds/eqparam_fixture.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

namespace {

using graph_test::GraphTest;

// A kit-made curve of unit speed (the unit circle by angle) that keeps help parameters.
class UnitSpeedCurve : public ZRV2_geometry {
 public:
  UnitSpeedCurve(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(kGKindParametric, nullptr, state, context, 1) {}
  void evaluate(double t, ZRV2_vector_2d* point, ZRV2_vector_2d* d1, ZRV2_vector_2d* d2, int, int) override {
    if (point != nullptr) *point = ZRV2_vector_2d(std::cos(t), std::sin(t));
    if (d1 != nullptr) *d1 = ZRV2_vector_2d(-std::sin(t), std::cos(t));
    if (d2 != nullptr) *d2 = ZRV2_vector_2d(-std::cos(t), -std::sin(t));
  }
  double normalise_parameter(double t) override { return t; }
  double parameter_tolerance() override { return 1e-9; }
};

class HelpDefinednessTest : public GraphTest {
 protected:
  ZRV2_solve_state& state() { return dimension_system.counts.solve_state; }
  // The help parameter at the first end of a by-end constraint on a kit-made unit-speed curve.
  ZRV2_p_node* curve_help_parameter(ZRV2_g_node** curve_out = nullptr) {
    auto* g = new ZRV2_g_node(new UnitSpeedCurve(&state(), ctx()), &list, kGKindParametric, &dimension_system.counts,
                              ctx(), 1, 0, 0, 0);
    auto* d = new ZRV2_d_node(nullptr, g, g, &dims, CURVE_LENGTH, nullptr, 0);
    delete d->dimension_data_;
    d->dimension_data_ =
        new ZRV2_single_geometry_dimension_data(nullptr, nullptr, CURVE_LENGTH, ctx(), g->geometry_object());
    if (curve_out != nullptr) *curve_out = g;
    ZRV2_p_node* p = nullptr;
    zrv2_find_or_make_end_p_node(d, 0, &p);
    return p;
  }
  void set_parameter_in_phase(ZRV2_help_point* h, int phase, double t) {
    ZRV2_scoped_phase guard(phase, &state(), 1);
    h->set_current_parameter(&state(), t);
  }
};

TEST_F(HelpDefinednessTest, SettledGeometryKinds) {
  ZRV2_g_node* p = point();
  EXPECT_EQ(zrv2_is_settled_g_node(nullptr), 0);
  p->status = UNDER_DEF;
  EXPECT_EQ(zrv2_is_settled_g_node(p), 0);
  p->fixity = kFixityFrozen;
  EXPECT_EQ(zrv2_is_settled_g_node(p), 1);
  p->fixity = kFixityFree;
  p->status = WELL_DEF;
  EXPECT_EQ(zrv2_is_settled_g_node(p), 1);
}

TEST_F(HelpDefinednessTest, PromotionNeedsSettledEndsWithOneWellDefined) {
  struct Case {
    int circle_status, point_status, point_fixity, help_status, promoted_status;
  };
  const Case cases[] = {
      {WELL_DEF, WELL_DEF, kFixityFree, UNDER_DEF, WELL_DEF},
      {WELL_DEF, UNDER_DEF, kFixityFixed, UNDER_DEF, WELL_DEF},    // fixed point is settled
      {UNDER_DEF, UNDER_DEF, kFixityFixed, UNDER_DEF, UNDER_DEF},  // no end WELL_DEF
      {WELL_DEF, UNDER_DEF, kFixityFree, UNDER_DEF, UNDER_DEF},    // point not settled
      {WELL_DEF, WELL_DEF, kFixityFree, RESOLVED, RESOLVED},       // only UNDER_DEF takes part
  };
  for (const Case& k : cases) {
    ZRV2_g_node* c = circle();
    ZRV2_g_node* p = point(2, 0);
    ZRV2_d_node* d = join(c, p, DISTANCE);
    ZRV2_p_node* help = zrv2_find_or_make_p_node(&dimension_system, d->first_link());
    ASSERT_NE(help, nullptr);
    c->status = k.circle_status;
    p->status = k.point_status;
    p->fixity = k.point_fixity;
    help->status = k.help_status;
    EXPECT_EQ(help->promote_well_defined(), k.promoted_status == WELL_DEF && k.help_status == UNDER_DEF ? 1 : 0);
    EXPECT_EQ(help->status, k.promoted_status) << k.circle_status << " " << k.point_status;
  }
  expect_no_marks();
}

TEST_F(HelpDefinednessTest, ByEndHelpParameterIsNotPromotedThroughItsEnds) {
  // Settled, well-defined ends do not promote the help parameter of a by-end constraint.
  ZRV2_g_node* c = nullptr;
  ZRV2_p_node* help = curve_help_parameter(&c);
  ASSERT_NE(help, nullptr);
  c->status = WELL_DEF;
  help->status = UNDER_DEF;
  EXPECT_EQ(help->promote_well_defined(), 0);
  EXPECT_EQ(help->status, UNDER_DEF);
  expect_no_marks();
}

TEST_F(HelpDefinednessTest, DecisionComparesThePerturbedPhaseWithTheCurrentOne) {
  // Size tolerance 1e-3 on a unit-speed curve: the tolerance is 0.01 unless the final pass or an end
  // unchanged since the last solve narrows it by linear resolution / (10 x size tolerance). The
  // linear tolerance of the solve state plays no part.
  struct Case {
    int phase;  // current phase; the perturbed one is 5 for a composed phase, else 2
    int final_flag;
    int end_change;     // change states 0 and 2 of the circle
    double difference;  // perturbed minus current parameter
    bool placed;        // an unplaced help point reads as 0 in both phases
    int expected;
  };
  const Case cases[] = {
      {3, 0, 2, 0.005, true, WELL_DEF},  {3, 0, 2, 0.02, true, UNDER_DEF}, {3, 1, 2, 0.005, true, UNDER_DEF},
      {3, 0, 1, 0.005, true, UNDER_DEF}, {8, 0, 2, 0.005, true, WELL_DEF}, {8, 0, 2, 0.02, true, UNDER_DEF},
      {4, 0, 2, -0.02, true, UNDER_DEF}, {3, 0, 2, 0.02, false, WELL_DEF},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.phase << " " << k.final_flag << " " << k.end_change << " " << k.difference
                                    << " " << k.placed);
    ZRV2_g_node* c = nullptr;
    ZRV2_p_node* help = curve_help_parameter(&c);
    ASSERT_NE(help, nullptr);
    ZRV2_help_point* h = help->help_point();
    ASSERT_NE(h, nullptr);
    state().size_tolerance = 1e-3;
    state().linear_tolerance = 0.0;
    c->change_states[0] = c->change_states[2] = k.end_change;
    if (k.placed) help->constraint()->dimension_data()->set_help_parameter_by_end(1, 0.3);
    const int perturbed = zrv2_composed_phase(k.phase) != 0 ? 5 : 2;
    set_parameter_in_phase(h, perturbed, 0.3 + k.difference);
    set_parameter_in_phase(h, k.phase, 0.3);
    state().phase = k.phase;
    help->status = RESOLVED;
    help->decide_well_defined(k.final_flag);
    EXPECT_EQ(help->status, k.expected);
    EXPECT_EQ(state().phase, k.phase);  // the perturbed phase is left again
  }
}

TEST_F(HelpDefinednessTest, RoundingNoiseOfAStartSizedSolveIsWellDefinedOnTheLastPass) {
  // A solve's own size tolerance (a small fraction of the linear resolution): the last pass widens the
  // curve's parameter tolerance by linear resolution / (10 x size tolerance); a pass before it keeps it.
  const double res = ctx()->linear_resolution;
  struct Case {
    int final_flag;
    double difference;
    int expected;
  };
  const Case cases[] = {{1, 0.5 * res, WELL_DEF}, {1, 1e-4, UNDER_DEF}, {0, 0.5 * res, UNDER_DEF}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.final_flag << " " << k.difference);
    ZRV2_g_node* c = nullptr;
    ZRV2_p_node* help = curve_help_parameter(&c);
    ASSERT_NE(help, nullptr);
    ZRV2_help_point* h = help->help_point();
    ASSERT_NE(h, nullptr);
    state().size_tolerance = zrv2_tolerance::kDefaultSizeTolerance;
    state().linear_tolerance = 0.0;
    help->constraint()->dimension_data()->set_help_parameter_by_end(1, 0.3);
    set_parameter_in_phase(h, 2, 0.3 + k.difference);
    set_parameter_in_phase(h, 3, 0.3);
    state().phase = 3;
    help->status = RESOLVED;
    help->decide_well_defined(k.final_flag);
    EXPECT_EQ(help->status, k.expected);
  }
}

TEST_F(HelpDefinednessTest, DecisionWithoutAConstraintLeavesTheStatus) {
  ZRV2_p_node* help = curve_help_parameter();
  ASSERT_NE(help, nullptr);
  help->end_link = nullptr;
  help->status = RESOLVED;
  help->decide_well_defined(1);
  EXPECT_EQ(help->status, RESOLVED);
}

TEST_F(HelpDefinednessTest, MarkingNeedsACommonEqualParameterGroup) {
  // A fixed circle, a line tangent to it and a point on it; a line through the point perpendicular
  // to the tangent line is held by a fixed point. The two help parameters share no equal-parameter
  // group, so nothing is marked.
  ZRV2_g_node* c = circle();
  c->fixity = kFixityFixed;
  ZRV2_g_node* tangent_line = line(1, 0);
  ZRV2_g_node* q = point(1, 0);
  ZRV2_g_node* normal = line(0, 1);
  ZRV2_g_node* anchor = point(1, -3);
  anchor->fixity = kFixityFixed;
  tangent_line->direction_class = 4;
  normal->direction_class = -4;
  ZRV2_d_node* tangent = join(c, tangent_line, TANGENT);
  ZRV2_d_node* on_circle = join(c, q, COINCIDENT);
  join(q, normal, COINCIDENT);
  join(normal, anchor, COINCIDENT);
  ZRV2_p_node* a = zrv2_find_or_make_p_node(&dimension_system, tangent->first_link());
  ZRV2_p_node* b = zrv2_find_or_make_p_node(&dimension_system, on_circle->first_link());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  zrv2_mark_determined_help_parameters(&dimension_system, &list);
  zrv2_mark_determined_help_parameters(&dimension_system, nullptr);
  EXPECT_FALSE(a->parameter_determined());
  EXPECT_FALSE(b->parameter_determined());
  expect_no_marks();
}

// A tangent line L and a point Q on a kit-made curve, their help parameters tied into one
// equal-parameter group; a line M through Q perpendicular to L; an anchor point on M; and a point R
// on M that also lies on a second curve.
class DeterminedPairTest : public eqparam_test::EqparamTest {
 protected:
  struct Options {
    bool curve_fixed = false;
    bool anchor_fixed = false;
    bool perpendicular = true;
    bool far_parameter_determined = false;
    bool r_is_q_identity = false;
    bool tied = true;
  };
  void build(const Options& o) {
    k = curve();
    ZRV2_g_node* l = line(0, 1);
    q = point(1, 0);
    ZRV2_g_node* m = line(1, 0);
    ZRV2_g_node* anchor = point(3, 0);
    ZRV2_g_node* r = point(2, 0);
    ZRV2_g_node* k2 = curve(2.0);
    k->fixity = o.curve_fixed ? kFixityFixed : kFixityFree;
    anchor->fixity = o.anchor_fixed ? kFixityFixed : kFixityFree;
    l->direction_class = 4;
    m->direction_class = o.perpendicular ? -4 : 4;
    if (o.r_is_q_identity) q->identity_class = r->identity_class = 9;
    at(TANGENT, k, l, 0.0, &a);
    at(COINCIDENT, k, q, 0.0, &b);
    int groups = 0;
    if (o.tied) {
      ASSERT_EQ(a->tie_into_group(b, &groups, &list, &dims), 1);
    }
    join(q, m, COINCIDENT);
    join(m, anchor, COINCIDENT);
    join(m, r, COINCIDENT);
    ZRV2_p_node* on_k2 = nullptr;
    at(COINCIDENT, k2, r, 0.0, &on_k2);
    if (o.far_parameter_determined) on_k2->set_flags(ZRV2_p_node::kParameterDetermined);
  }
  ZRV2_g_node* k = nullptr;
  ZRV2_g_node* q = nullptr;
  ZRV2_p_node* a = nullptr;
  ZRV2_p_node* b = nullptr;
};

TEST_F(DeterminedPairTest, PatternsMarkTheTiedPairOnlyWhenTheLinesAroundItAreHeld) {
  struct Case {
    const char* what;
    Options options;
    bool marked;
  };
  const Case cases[] = {
      // Tangent-normal: a fixed curve, M held by a fixed partner.
      {"fixed curve, fixed anchor", {true, true, true, false, false}, true},
      {"fixed curve, free anchor", {true, false, true, false, false}, false},
      {"fixed curve, M parallel to L", {true, true, false, false, false}, false},
      {"fixed curve, fixed anchor, no common group", {true, true, true, false, false, false}, false},
      // On a free curve only the coincident-tangent pattern runs.
      {"free curve, fixed anchor", {false, true, true, false, false}, false},
      {"free curve, R on a determined parameter", {false, false, true, true, false}, true},
      {"free curve, R one with Q", {false, false, true, true, true}, false},
      {"free curve, R on a determined parameter, no common group", {false, false, true, true, false, false}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case builds its own sketch in the shared lists; earlier ones are cleared first.
    for (ZRV2_node_list* l : {static_cast<ZRV2_node_list*>(&dimension_system.internal_d_list), &dims})
      while (l->head != nullptr) static_cast<ZRV2_v_node*>(l->head)->erase();
    while (list.head != nullptr) static_cast<ZRV2_g_node*>(list.head)->erase();
    build(c.options);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(a->same_equal_parameter_group(b, 1), c.options.tied ? 1 : 0);
    zrv2_mark_determined_help_parameters(&dimension_system, &list);
    EXPECT_EQ(a->parameter_determined(), c.marked);
    EXPECT_EQ(b->parameter_determined(), c.marked);
    expect_no_marks();
  }
}

}  // namespace
