// What a recorded move does besides moving its own geometry: reshaped curves (no matrix) are
// regenerated or notified and never transformed, a moved line carries its angle-resolved PARALLEL
// partners, a moved node carries the circular-pattern hubs that stand for it, a moved spline carries
// its own control points; the held help parameters of a reshaped curve are clamped into its limits;
// and the pass around the moves: a failing phase discards the evaluation and answers
// ZRV_M_AND_E_FAILED, and one more abort poll ends a move whose answer nobody reads.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/pending_move_scope.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/pattern_geometry.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "sets/pattern_node.h"
#include "splines/spline_setup.h"
#include "support/fake_curves.h"
#include "support/spline_records.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

ZRV2_transform_2d current(ZRV2_g_node* g) {
  ZRV2_transform_2d t;
  g->geometry_object()->current_transform(t);
  return t;
}
bool unmoved(ZRV2_g_node* g) {
  const ZRV2_transform_2d t = current(g);
  return t.tx == 0.0 && t.ty == 0.0 && t.c == 1.0 && t.s == 0.0 && t.rc1 == 0.0 && t.rc2 == 0.0;
}

// Calls of the application's regeneration and update callbacks.
struct Calls {
  int undos = 0, regenerations = 0, spline_updates = 0, conic_updates = 0;
  int undo_answer = 1;
};
Calls& calls() {
  static Calls c;
  return c;
}
int count_undo(void*) {
  ++calls().undos;
  return calls().undo_answer;
}
void count_regenerate(void*) { ++calls().regenerations; }
void count_spline_update(void*, int) { ++calls().spline_updates; }
void count_conic_update(void*, int) { ++calls().conic_updates; }

class MoveCarriesTest : public ::testing::Test {
 protected:
  MoveCarriesTest() {
    calls() = {};
    zrv_test::install_parabola_callbacks(s.app, 0.0, 1.0);
    s.app.table().parametric_undo_regenerate = count_undo;
    s.app.table().parametric_regenerate = count_regenerate;
    s.app.table().spline_update = count_spline_update;
    s.app.table().conic_update = count_conic_update;
    s.app.register_with(s.h);
  }
  ~MoveCarriesTest() override { calls() = {}; }

  ZRV2_manager_globals* ctx() const { return s.h->manager->context; }
  ZRV2_idimension_system* root() const { return s.h->manager->root_system; }
  ZRV2_g_node* node(FakeGeometry* g) { return s.node_of(g); }
  FakeGeometry* parabola(bool fixed) {
    FakeGeometry* const c = s.app.add_point(0.0, 0.0, "parabola");
    c->type = ZRV_PARAMETRIC;
    return s.keep(c, fixed);
  }
  // Records one node's move (matrix may be null) in the node's system.
  void record(ZRV2_g_node* g, const double* matrix, const double* value = nullptr) {
    ZRV2_g_node* nodes[] = {g};
    const double* matrices[] = {matrix};
    ASSERT_EQ(g->dimension_system()->record_moves(1, nodes, matrix != nullptr ? matrices : nullptr, value, nullptr), 1);
  }

  zrv_test::ZrvSketch s;
};

// A parametric curve handed over without a matrix is regenerated, never transformed: the application
// is asked once to take its reshaping back; when it does, the pass puts the new shape on with the
// moves and takes it off again with them; when it cannot, the curve is regenerated once before the
// compute passes and the moves leave it alone.
TEST_F(MoveCarriesTest, ReshapedParametricCurveIsRegeneratedNotTransformed) {
  for (const int undo_answer : {1, 0}) {
    SCOPED_TRACE(undo_answer != 0 ? "undo taken" : "undo refused");
    calls() = {};
    calls().undo_answer = undo_answer;
    ZRV2_g_node* const curve = node(parabola(false));
    record(curve, nullptr);
    ZRV2_idimension_system* const system = curve->dimension_system();
    ASSERT_EQ(system->move_count, 1);
    EXPECT_EQ(system->move_codes[0], kMoveRegenerate);
    EXPECT_EQ(calls().undos, 1);
    EXPECT_EQ(calls().regenerations, 0);
    const bool refused = (curve->flags & ZRV2_g_node::kUndoRefusedFlag) != 0;
    EXPECT_EQ(refused, undo_answer == 0);

    EXPECT_EQ(system->regenerate_refused_curves(), 1);
    EXPECT_EQ(calls().regenerations, refused ? 1 : 0);
    EXPECT_EQ(system->apply_pending_moves(), 1);
    EXPECT_EQ(calls().regenerations, 1);
    EXPECT_EQ(calls().undos, 1);
    EXPECT_TRUE(unmoved(curve));
    EXPECT_EQ(system->withdraw_pending_moves(), 1);
    EXPECT_EQ(calls().undos, refused ? 1 : 2);
    EXPECT_EQ(calls().regenerations, 1);
    EXPECT_TRUE(unmoved(curve));
    EXPECT_TRUE(system->moves_met_exactly()) << "a reshaped curve is not compared";
  }
}

// A spline or conic handed over without a matrix takes the update from the application (its new
// data) with the moves, and is never transformed; with a matrix it is moved like any geometry.
TEST_F(MoveCarriesTest, ReshapedSplineAndConicAreUpdatedNotTransformed) {
  double xy[] = {0, 0, 1, 2, 3, 2, 4, 0};
  double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_RIGID, 3, 4, xy, knots);
  FakeGeometry* const spline_owner = s.app.add_point(0, 0, "spline");
  spline_owner->type = ZRV_SPLINE;
  int status = -1;
  ZRV2_g_node* const spline = ZRV_add_spline_g(s.h, spline_owner, &r, &status);
  ASSERT_NE(spline, nullptr) << status;
  ZRV_fix(s.h, spline);

  std::vector<ZRV2_g_node*> cps;
  for (int i = 0; i < 3; ++i) cps.push_back(node(s.keep(s.app.add_point(i, i % 2, "cp"), true)));
  ZRV_conic_data c = zrv_test::bezier_conic_record(ZRV_CONIC_RIGIDITY_FLEXIBLE, 0.5, cps.data());
  int conic_status = -1;
  ZRV2_g_node* const conic = ZRV_add_conic_g(s.h, s.app.add_point(0, 0, "conic"), &c, &conic_status);
  ASSERT_NE(conic, nullptr) << conic_status;
  ZRV_fix(s.h, conic);

  struct Case {
    const char* what;
    ZRV2_g_node* g;
    int Calls::*counter;
  } const cases[] = {{"spline", spline, &Calls::spline_updates}, {"conic", conic, &Calls::conic_updates}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    calls() = {};
    record(k.g, nullptr);
    ZRV2_idimension_system* const system = k.g->dimension_system();
    EXPECT_EQ(system->move_codes[0], kMoveRegenerate);
    const int before = calls().*k.counter;
    EXPECT_EQ(system->apply_pending_moves(), 1);
    EXPECT_GT(calls().*k.counter, before) << "the application is asked for the new shape";
    EXPECT_TRUE(unmoved(k.g));
    EXPECT_EQ(system->withdraw_pending_moves(), 1);
    EXPECT_TRUE(unmoved(k.g));
    EXPECT_EQ(calls().undos + calls().regenerations, 0) << "no parametric regeneration";

    const double shift[9] = {1, 0, 2, 0, 1, 0, 0, 0, 1};
    record(k.g, shift);
    EXPECT_EQ(system->move_codes[0], kMoveTransform);
  }
}

// A moved line carries the PARALLEL partners whose direction is resolved (an angle copy of another
// line) by the same transform; a plain PARALLEL partner stays where it is. Withdrawing the moves puts
// both back.
TEST_F(MoveCarriesTest, MovedLineCarriesAngleResolvedParallelPartners) {
  ZRV2_g_node* const l = node(s.keep(s.app.add_line(0, 0, 1, 0), false));
  ZRV2_g_node* const m = node(s.keep(s.app.add_line(0, 3, 1, 0), false));
  ZRV2_g_node* const plain = node(s.keep(s.app.add_line(0, 6, 1, 0), false));
  const double quarter_turn[9] = {0, -1, 1, 1, 0, 2, 0, 0, 1};
  record(l, quarter_turn);
  ZRV2_idimension_system* const system = l->dimension_system();
  auto* const copy = new ZRV2_angular_g_node(m, &system->unknown_list);
  ASSERT_NE(copy->is_angle_resolved(), 0);
  new ZRV2_d_node(nullptr, l, copy, &system->d_list, PARALLEL, nullptr, 0);
  new ZRV2_d_node(nullptr, l, plain, &system->d_list, PARALLEL, nullptr, 0);

  ASSERT_EQ(system->apply_pending_moves(), 1);
  const ZRV2_transform_2d moved = current(l);
  const ZRV2_transform_2d carried = current(copy);
  EXPECT_FALSE(unmoved(l));
  EXPECT_DOUBLE_EQ(carried.c, moved.c);
  EXPECT_DOUBLE_EQ(carried.s, moved.s);
  EXPECT_DOUBLE_EQ(carried.tx, moved.tx);
  EXPECT_DOUBLE_EQ(carried.ty, moved.ty);
  EXPECT_TRUE(unmoved(plain));

  ASSERT_EQ(system->withdraw_pending_moves(), 1);
  EXPECT_TRUE(unmoved(l));
  EXPECT_TRUE(unmoved(copy));
}

// With PATTERNED constraints counted, a circular-pattern hub that stands for a moved circle follows
// the circle's rigid move without its radius change; without them, or for a hub of another node,
// nothing follows.
TEST_F(MoveCarriesTest, MovedNodeCarriesItsCircularPatternHubWithoutSizeChange) {
  for (const bool patterned : {true, false}) {
    SCOPED_TRACE(patterned ? "patterned" : "no PATTERNED constraints");
    ZRV2_g_node* const circle = node(s.keep(s.app.add_circle(0, 0, 1), false));
    ZRV2_g_node* const other = node(s.keep(s.app.add_circle(5, 0, 1), false));
    const double shift[9] = {1, 0, 3, 0, 1, -1, 0, 0, 1};
    const double radius[] = {2.5};
    record(circle, shift, radius);
    ZRV2_idimension_system* const system = circle->dimension_system();
    ASSERT_EQ(system->move_codes[0], kMoveTransformAndSize);
    const auto hub_of = [&](ZRV2_g_node* reference) {
      return new ZRV2_circular_pattern_node(
          new ZRV2_circular_pattern(nullptr, ZRV2_vector_2d(0.0, 0.0), reference->solve_state(), ctx()), reference,
          &system->resolved_list);
    };
    ZRV2_g_node* const hub = hub_of(circle);
    ZRV2_g_node* const foreign = hub_of(other);
    system->statistics.patterned = patterned ? 1 : 0;

    ASSERT_EQ(system->apply_pending_moves(), 1);
    EXPECT_NEAR(current(circle).rc1, 1.5, 1e-12);
    EXPECT_TRUE(unmoved(foreign));
    if (patterned) {
      const ZRV2_transform_2d t = current(hub);
      EXPECT_DOUBLE_EQ(t.tx, 3.0);
      EXPECT_DOUBLE_EQ(t.ty, -1.0);
      EXPECT_EQ(t.rc1, 0.0);
      EXPECT_EQ(t.rc2, 0.0);
      ASSERT_EQ(system->withdraw_pending_moves(), 1);
    }
    EXPECT_TRUE(unmoved(hub));
    // The hubs are the test's own, not attached to their circles: they go before the circles do.
    hub->erase();
    foreign->erase();
  }
}

// A spline outside any set, moved by a matrix, carries its own control points (nodes the kit made for
// them) by the same transform; its shape then follows the points, so its own transform is reset.
TEST_F(MoveCarriesTest, MovedSplineCarriesItsOwnControlPoints) {
  double xy[] = {0, 0, 1, 2, 3, 2, 4, 0};
  double knots[] = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV_spline_data r = zrv_test::plain_spline_record(ZRV_BS_RIGIDITY_FLEXIBLE, 3, 4, xy, knots);
  FakeGeometry* const owner = s.app.add_point(0, 0, "spline");
  owner->type = ZRV_SPLINE;
  int status = -1;
  ZRV2_g_node* const spline = ZRV_add_spline_g(s.h, owner, &r, &status);
  ASSERT_NE(spline, nullptr) << status;
  const double shift[9] = {1, 0, 1.5, 0, 1, 0.5, 0, 0, 1};
  record(spline, shift);
  ZRV2_idimension_system* const system = spline->dimension_system();
  ASSERT_EQ(system->move_codes[0], kMoveTransform);
  system->counts.splines = 1;
  ASSERT_EQ(zrv2_spline_setup(system), 1);  // a free flexible spline gets one point node per control point
  std::vector<ZRV2_g_node*> points;
  for (int i = 0; i < spline->control_point_total(); ++i)
    if (ZRV2_g_node* const p = spline->get_control_point_node(i))
      if (p->get_original() != nullptr && p->get_original()->is_internal()) points.push_back(p);
  ASSERT_FALSE(points.empty()) << "the kit made nodes for the control points";

  ASSERT_EQ(system->apply_pending_moves(), 1);
  for (ZRV2_g_node* p : points) {
    EXPECT_DOUBLE_EQ(current(p).tx, 1.5);
    EXPECT_DOUBLE_EQ(current(p).ty, 0.5);
  }
  EXPECT_TRUE(unmoved(spline)) << "the shape follows the points";
  ASSERT_EQ(system->withdraw_pending_moves(), 1);
  for (ZRV2_g_node* p : points) EXPECT_TRUE(unmoved(p));
}

// The help parameters of a reshaped curve whose limits shrank: a held parameter of an application
// constraint is brought back into the curve's limits; a free one, one held at a curve end, or one
// already inside is left.
TEST_F(MoveCarriesTest, HeldHelpParametersAreClampedIntoTheCurveLimits) {
  struct Case {
    const char* what;
    bool fixed;
    int placement;
    double start, want;
  } const cases[] = {
      {"held, past the end", true, 0, 1.5, 1.0},
      {"held, before the start", true, 0, -0.25, 0.0},
      {"held, inside", true, 0, 0.4, 0.4},
      {"free", false, 0, 1.5, 1.5},
      {"held at a curve end", true, 1, 1.5, 1.5},
  };
  s.app.enable_dimension_parameters();
  s.app.register_with(s.h);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The curve ran over [-2, 2] before the reshaping, over [0, 1] after it.
    zrv_test::fake_curve_callbacks::range() = {-2.0, 2.0};
    FakeGeometry* const curve = parabola(true);
    FakeGeometry* const p = s.keep(s.app.add_point(0.5, 0.25), false);
    ZRV2_d_node* const on = s.constrain(ZRV_COINCIDENT, 0.0, p, curve);
    int token = 0;
    ZRV2_p_node* const help = ZRV_parameter_node(s.h, &token, node(curve), on);
    ASSERT_NE(help, nullptr);
    if (c.fixed) ZRV_fix_p(s.h, help);
    ASSERT_EQ(help->is_fixed(), c.fixed);
    ZRV2_help_point* const point = help->help_point();
    ASSERT_NE(point, nullptr);
    point->set_parameter(c.start);  // where it stood on the curve before the reshaping
    zrv_test::fake_curve_callbacks::range() = {0.0, 1.0};
    node(curve)->geometry_object()->load_from_owner();
    help->placement_mode = c.placement;
    ASSERT_DOUBLE_EQ(help->current_parameter(), c.start);
    zrv2_clamp_help_parameters(node(curve));
    EXPECT_DOUBLE_EQ(help->current_parameter(), c.want);
    help->placement_mode = 0;
  }
}

// After a parametric curve is regenerated, the constraints on it take their help points from the
// application again, except those of the curve's active help parameters (the solve's own). A help
// parameter whose end link is inactive (its constraint set aside) keeps nothing back.
TEST_F(MoveCarriesTest, RegeneratedCurveReplacesHelpPointsOutsideItsActiveHelpParameters) {
  s.app.enable_dimension_parameters();
  s.app.register_with(s.h);
  FakeGeometry* const curve = parabola(true);
  struct End {
    const char* what;
    bool p_node, active;
    zrv_test::FakeDimension* dimension = nullptr;
    ZRV2_d_node* d = nullptr;
  } ends[] = {{"active help parameter", true, true}, {"no help parameter", false, true},
              {"help parameter on an inactive link", true, false}};
  for (End& e : ends) {
    FakeGeometry* const p = s.keep(s.app.add_point(0.5, 0.25), false);
    e.dimension = s.app.add_dimension(ZRV_COINCIDENT, 0.0, p, curve);
    e.dimension->has_parameters = true;
    e.dimension->parameters[1] = 0.3;
    e.d = ZRV_add_d(s.h, e.dimension, node(p), node(curve));
    ASSERT_NE(e.d, nullptr);
    int token = 0;
    if (e.p_node) {
      ZRV2_p_node* const help = ZRV_parameter_node(s.h, &token, node(curve), e.d);
      ASSERT_NE(help, nullptr);
      if (!e.active) help->end_link->deactivate();
    }
  }
  ZRV2_geometry* const geometry = node(curve)->geometry_object();
  for (End& e : ends) {
    ASSERT_NE(e.d->dimension_data()->has_help_point_on(geometry), 0) << e.what;
    e.d->dimension_data()->set_help_parameter_on(geometry, 0.3);
    e.dimension->parameters[1] = 0.7;  // the application's answer after the regeneration
  }
  node(curve)->refresh_dependent_help_points();
  for (End& e : ends) {
    SCOPED_TRACE(e.what);
    double t = -1.0;
    e.d->dimension_data()->help_parameter_on(geometry, &t);
    EXPECT_DOUBLE_EQ(t, e.p_node && e.active ? 0.3 : 0.7);
  }
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

// A phase that fails (here the resolution, seeing an abort) discards the evaluation: the move record
// and the move state go, and the system answers ZRV_M_AND_E_FAILED (the manager makes an abort of
// it). The last abort poll comes after the tidy-up; its answer changes nothing.
TEST_F(MoveCarriesTest, FailingPhaseDiscardsAndTheLastPollIsNotRead) {
  const auto run = [&](int abort_after_polls, int* polls) {
    zrv_test::ZrvSketch k;
    k.app.register_with(k.h);
    FakeGeometry* const a = k.keep(k.app.add_point(0, 0), true);
    FakeGeometry* const b = k.keep(k.app.add_point(3, 0), false);
    k.constrain(ZRV_DISTANCE, 3.0, a, b);
    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    ZRV_set_option(k.h, ZRV_OP_ABORT_ON);
    ZRV2_g_node* const moved = k.node_of(b);
    ZRV2_idimension_system* const system = moved->dimension_system();
    const double turn[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};  // a quarter turn about the fixed point
    const double* matrices[] = {turn};
    ZRV2_g_node* nodes[] = {moved};
    k.app.abort_polls = 0;
    k.app.abort_after_polls = abort_after_polls;
    const int outcome = system->move_and_evaluate(1, nodes, matrices, nullptr, nullptr, ZRV_STANDARD_SOLVE);
    *polls = k.app.abort_polls;
    if (outcome == ZRV_M_AND_E_FAILED) {
      EXPECT_EQ(system->evaluation_kind, kEvaluationNone);
      EXPECT_EQ(system->move_count, 0);
      EXPECT_EQ(system->moved_nodes, nullptr);
    }
    return outcome;
  };
  int polls = 0;
  ASSERT_EQ(run(-1, &polls), ZRV_M_AND_E_SOLVED_EXACTLY);
  ASSERT_GE(polls, 2);
  const int all = polls;
  // The last poll says stop: too late to matter.
  EXPECT_EQ(run(all - 1, &polls), ZRV_M_AND_E_SOLVED_EXACTLY);
  EXPECT_EQ(polls, all);
  // The first poll says stop: the resolution fails and the move is discarded.
  EXPECT_EQ(run(0, &polls), ZRV_M_AND_E_FAILED);
  EXPECT_LT(polls, all);
}

}  // namespace
