// Geometry node services around a solve: the special-geometry test of a numerical solve, the state a
// node restores for a reused evaluation, the configuration class of a method's three constraints and
// the decision of help parameters after a solve.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "evaluate/post_solve.h"
#include "foundation/values/box_2d.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/curves/ellipse.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/help_point_ends.h"
#include "geometry/objects/point_line_circle.h"
#include "geometry/objects/geometry.h"
#include "graph_walk_fixture.h"
#include "interface/solve_state.h"
#include "nodes/p_node.h"
#include "numeric/subdiagram_g_record.h"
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

class SolveServicesTest : public GraphTest {
 protected:
  ZRV2_solve_state& state() { return dimension_system.counts.solve_state; }
  ZRV2_g_node* ellipse(double major, double minor) {
    auto* const g =
        new ZRV2_ellipse(nullptr, ZRV2_vector_2d(1.0, 2.0), ZRV2_vector_2d(1.0, 0.0), major, minor, &state(), ctx());
    return new ZRV2_g_node(g, &list, kGKindEllipse, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
};

TEST_F(SolveServicesTest, SpecialGeometryIsFlagBitFourOrANearCircularEllipseFreeToTurn) {
  const double r = ctx()->linear_resolution;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double major, minor;
    int code;      // record code: >= 0 primary (free freedoms), < 0 secondary (all fixed)
    int freedoms;  // the record's freedom count
    bool expected;
  } cases[] = {
      {3.0, 3.0, 0, 5, true},            // a circle in shape: turning it moves nothing
      {3.0, 3.0 - 0.5 * r, 0, 5, true},  // radii within the linear resolution
      {3.0, 2.0, 0, 5, false},           // a true ellipse
      {3.0, 3.0, ~0, 5, false},          // rotation fixed in a secondary record
      {3.0, 3.0, 0, 2, false},           // no rotation freedom in the record
      {nan, 3.0, 0, 5, false},           // a NaN radius is no special case
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << " " << c.minor << " " << c.code << " " << c.freedoms);
    ZRV2_g_node* const e = ellipse(c.major, c.minor);
    ZRV2_subdiagram_g_record record(e, c.freedoms, c.code);
    EXPECT_EQ(e->is_flagged_for_subdiagram(&record), c.expected);
    EXPECT_FALSE(e->is_flagged_for_subdiagram(nullptr));
  }
  // Bit 4 of the node's flags answers for every kind, with or without a record.
  ZRV2_g_node* const p = point();
  ZRV2_subdiagram_g_record record(p, 2, 0);
  EXPECT_FALSE(p->is_flagged_for_subdiagram(&record));
  p->flags |= 0x10u;
  EXPECT_TRUE(p->is_flagged_for_subdiagram(&record));
  EXPECT_TRUE(p->is_flagged_for_subdiagram(nullptr));
  // A near-circular point-like kind other than ELLIPSE is never special by shape.
  ZRV2_g_node* const c = circle();
  ZRV2_subdiagram_g_record circle_record(c, 3, 0);
  EXPECT_FALSE(c->is_flagged_for_subdiagram(&circle_record));
}

TEST_F(SolveServicesTest, ReusedEvaluationStartsEveryRecordUnchanged) {
  for (int full : {0, 1}) {
    ZRV2_g_node* const g = point();
    g->change_states[0] = 1;
    g->change_states[1] = 0;
    g->change_states[2] = 1;
    g->change_states[3] = 0;
    g->status = WELL_DEF;
    g->restore_state_for_kind(full);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(g->change_states[i], 2) << full << " " << i;
    EXPECT_EQ(g->status, WELL_DEF);  // statuses are the preparation's business
  }
}

// The application takes every reported move into its own geometry, so a reuse after a completed
// evaluation must not show the last solve's move a second time; a reuse of a prepared state (after
// an undo to the initial positions) keeps what its records show.
TEST_F(SolveServicesTest, ReuseAfterACompletedEvaluationStartsWhereTheApplicationHoldsTheGeometry) {
  struct Case {
    int full;
    double x, y;  // where the point is seen in the compute phase after the restore
  } cases[] = {{1, 4.0, 6.0}, {0, 7.0, 10.0}};
  for (const Case& c : cases) {
    zrv_test::FakeGeometry* const held = app.add_point(1.0, 2.0);
    ZRV2_g_node* const g = add(held, kGKindPoint);
    g->reload_geometry(0, 0);
    state().set_phase(4);
    ZRV2_transform_2d move;
    move.translate(ZRV2_vector_2d(3.0, 4.0));
    g->transform_geometry(move);  // the solve's answer: (4, 6)
    held->x = 4.0;                // reported and taken over by the application
    held->y = 6.0;
    g->reload_geometry(0, 0);  // as the output step reloads it
    state().set_phase(0);
    g->restore_state_for_kind(c.full);
    state().set_phase(4);
    ZRV2_vector_2d seen;
    g->geometry_object()->point_position(seen, 1);
    EXPECT_NEAR(seen.x, c.x, 1e-12) << c.full;
    EXPECT_NEAR(seen.y, c.y, 1e-12) << c.full;
    state().set_phase(0);
  }
}

TEST_F(SolveServicesTest, ThreeConstraintClassFollowsTheMixOfKinds) {
  struct Case {
    int kinds[3];
    int expected;
  } cases[] = {
      {{COINCIDENT, COINCIDENT, COINCIDENT}, -5}, {{COINCIDENT, COINCIDENT, DISTANCE}, -5},
      {{COINCIDENT, TANGENT, DISTANCE}, -5},      {{COINCIDENT, COINCIDENT, TANGENT}, 0},
      {{TANGENT, TANGENT, TANGENT}, 0},           {{DISTANCE, DISTANCE, ANGLE}, 0},
      {{COINCIDENT, TANGENT, TANGENT}, -3},       {{TANGENT, TANGENT, DISTANCE}, -3},
      {{COINCIDENT, DISTANCE, DISTANCE}, 1},      {{TANGENT, DISTANCE, DISTANCE}, 1},
  };
  for (const Case& c : cases) {
    ZRV2_g_node* const g = circle();
    for (int kind : c.kinds) join(g, point(), kind);
    g->resolution_method = 1;
    EXPECT_EQ(g->classify_three_constraints(), c.expected) << c.kinds[0] << " " << c.kinds[1] << " " << c.kinds[2];
    // Only methods 5 and 6 use the class; every other method answers 1.
    EXPECT_EQ(g->configuration_class(), 1);
  }
  // Fewer than three constraints, or a held one left out, classify as 1.
  ZRV2_g_node* const g = circle();
  join(g, point(), COINCIDENT);
  join(g, point(), COINCIDENT);
  EXPECT_EQ(g->classify_three_constraints(), 1);
  ZRV2_d_node* const held = join(g, point(), COINCIDENT);
  EXPECT_EQ(g->classify_three_constraints(), -5);
  held->d_flags |= ZRV2_d_node::kHeld;
  EXPECT_EQ(g->classify_three_constraints(), 1);
}

TEST_F(SolveServicesTest, MethodFiveClassifiesTheClusterBoundaryNotTheNodesOwnLinks) {
  // P and Q are one location; P's own links are COINCIDENT + two DISTANCEs (25, class 1), while the
  // boundary of the cluster {P, Q} is three DISTANCEs (33, class 0).
  ZRV2_g_node* const p = point();
  ZRV2_g_node* const q = point();
  identify(p, q);
  join(p, point(1, 0), DISTANCE);
  join(p, point(2, 0), DISTANCE);
  join(q, point(3, 0), DISTANCE);
  p->resolution_method = 1;
  EXPECT_EQ(p->classify_three_constraints(), 1);
  p->resolution_method = 5;
  p->support_relation = 1;
  ZRV2_stack<ZRV2_h_node> boundary;
  p->collect_weight_inputs(boundary, 5);
  ASSERT_EQ(boundary.count(), 3u);
  EXPECT_EQ(p->classify_three_constraints(), 0);
  EXPECT_EQ(p->configuration_class(), 0);
  expect_no_marks();
}

TEST_F(SolveServicesTest, HelpParametersDecideAfterTheSolveWithTheLargeChangeAsFinalFlag) {
  // Size tolerance 1e-3 on a unit-speed curve: a perturbed difference of 0.005 is within the plain
  // tolerance (0.01) but not within the final one (narrowed by linear resolution / (10 x size tolerance)).
  for (int large_change : {0, 1}) {
    auto* const g = new ZRV2_g_node(new UnitSpeedCurve(&state(), ctx()), &list, kGKindParametric,
                                    &dimension_system.counts, ctx(), 1, 0, 0, 0);
    auto* const d = new ZRV2_d_node(nullptr, g, g, &dims, CURVE_LENGTH, nullptr, 0);
    delete d->dimension_data_;
    d->dimension_data_ =
        new ZRV2_single_geometry_dimension_data(nullptr, nullptr, CURVE_LENGTH, ctx(), g->geometry_object());
    ZRV2_p_node* help = nullptr;
    zrv2_find_or_make_end_p_node(d, 0, &help);
    ASSERT_NE(help, nullptr);
    ASSERT_EQ(help->owner_g_node(), g);
    ZRV2_help_point* const h = help->help_point();
    ASSERT_NE(h, nullptr);
    state().size_tolerance = 1e-3;
    d->dimension_data()->set_help_parameter_by_end(1, 0.3);
    {
      ZRV2_scoped_phase perturbed(2, &state(), 1);
      h->set_current_parameter(&state(), 0.305);
    }
    {
      ZRV2_scoped_phase current(3, &state(), 1);
      h->set_current_parameter(&state(), 0.3);
    }
    state().phase = 3;
    help->status = RESOLVED;
    g->replace_help_points_after_solve(large_change);
    EXPECT_EQ(help->status, large_change != 0 ? UNDER_DEF : WELL_DEF);
    // A fixed help parameter keeps its status.
    help->status = RESOLVED;
    help->fixity = 0;
    g->replace_help_points_after_solve(large_change);
    EXPECT_EQ(help->status, RESOLVED);
    state().phase = 0;
  }
}

// The post-solve update sizes the resolved geometry (a box from the origin) against the box of the
// solve before: a model that grew to more than twice a size above the size tolerance re-places its
// help points with the large-change flag, which narrows a help parameter's tolerance. The same
// help parameter as above, perturbed by 0.005, is WELL_DEF without the flag and UNDER_DEF with it;
// a point of the resolved list sets how far the geometry reaches.
TEST_F(SolveServicesTest, PostSolveUpdateRaisesTheLargeChangeFlagWhenTheModelMoreThanDoubles) {
  struct Case {
    const char* what;
    bool previous_valid;
    double previous_size;  // a square box from the origin
    double reach;          // x of the resolved point
    bool large_change;
  } cases[] = {
      {"more than doubled", true, 1.0, 10.0, true},
      {"grown, not doubled", true, 8.0, 10.0, false},
      {"previous box below the size tolerance", true, 5e-4, 10.0, false},
      {"no previous box", false, 1.0, 10.0, false},
      {"shrunk", true, 50.0, 10.0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node_list& resolved = dimension_system.resolved_list;
    auto* const g = new ZRV2_g_node(new UnitSpeedCurve(&state(), ctx()), &resolved, kGKindParametric,
                                    &dimension_system.counts, ctx(), 1, 0, 0, 0);
    g->status = UNRESOLVED;  // the curve itself keeps its status; only its help point decides
    auto* const reach = new ZRV2_g_node(new ZRV2_point(ZRV2_vector_2d(c.reach, 0.0), &state(), ctx()), &resolved,
                                        kGKindPoint, &dimension_system.counts, ctx(), 1, 0, 0, 0);
    reach->status = UNRESOLVED;
    auto* const d = new ZRV2_d_node(nullptr, g, g, &dims, CURVE_LENGTH, nullptr, 0);
    delete d->dimension_data_;
    d->dimension_data_ =
        new ZRV2_single_geometry_dimension_data(nullptr, nullptr, CURVE_LENGTH, ctx(), g->geometry_object());
    ZRV2_p_node* help = nullptr;
    zrv2_find_or_make_end_p_node(d, 0, &help);
    ASSERT_NE(help, nullptr);
    ZRV2_help_point* const h = help->help_point();
    ASSERT_NE(h, nullptr);
    state().size_tolerance = 1e-3;
    d->dimension_data()->set_help_parameter_by_end(1, 0.3);
    {
      ZRV2_scoped_phase perturbed(2, &state(), 1);
      h->set_current_parameter(&state(), 0.305);
    }
    {
      ZRV2_scoped_phase current(3, &state(), 1);
      h->set_current_parameter(&state(), 0.3);
    }
    state().phase = 3;
    help->status = RESOLVED;
    ASSERT_NE(state().bounds, nullptr);
    *state().bounds = ZRV2_box_2d(0.0, c.previous_size, 0.0, c.previous_size, c.previous_valid ? 1 : 0);

    EXPECT_EQ(zrv2_post_solve_update(&dimension_system), 1);
    EXPECT_EQ(help->status, c.large_change ? UNDER_DEF : WELL_DEF);
    // The box of this solve is kept for the next one.
    EXPECT_EQ(state().bounds->valid, 1);
    EXPECT_GE(state().bounds->extent(), c.reach);
    EXPECT_LE(state().bounds->xmin, 0.0);
    state().phase = 0;
    g->move_to_list(&list, nullptr);
    reach->move_to_list(&list, nullptr);
  }
}

}  // namespace
