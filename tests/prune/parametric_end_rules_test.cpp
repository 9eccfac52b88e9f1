// End points of dependent parametric curves: a curve the application regenerates from a point passes
// through that point with its start. The rule nudges the point, has the curve regenerated, and when
// the start followed records the coincidence PRUNED. Whatever happens, the nudged point, the solve
// phase and the curve are put back: also when the curve does not follow, and when the experiment
// fails because the regenerated curve loses its range.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "geometry/objects/geometry.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "prune/over_definition_rules.h"
#include "prune/parametric_end_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

// What the application's curve does: a segment of length 4 along x from its start. The start is the
// defining point's position as the solver holds it at the last regeneration (when the curve follows),
// else a fixed place.
struct CurveModel {
  ZRV2_g_node* defining = nullptr;  // the point the curve is regenerated from
  bool follows = true;              // the curve is regenerated from the point
  bool loses_range = false;         // once regenerated from the nudged point the range is unbounded
  bool ends_at_point = false;       // the point is the curve's end (parameter 1), not its start
  double length = 4.0;              // the segment's length
  double sx = 1.0, sy = 0.0;        // the start as last regenerated
  int regenerations = 0;
  double phase_seen = -1;  // the solve phase at the first regeneration
  double moved_by = 0.0;   // how far the point was from its place at the first regeneration
};
CurveModel* model = nullptr;

ZRV2_vector_2d solver_position(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  g->geometry_object()->point_position(p, 1);
  return p;
}

class ParametricEndTest : public zrv_test::PruneSketch {
 protected:
  void SetUp() override {
    model = &curve_model;
    app.table().parametric_limits = [](double* upper, double* lower, void*) {
      *lower = 0.0;
      *upper = 1.0;
      return model->loses_range && model->regenerations == 1 ? 0 : 1;
    };
    app.table().parametric_evaluator = [](double* p, double* d1, double* d2, void*, double u) {
      if (p != nullptr) {
        p[0] = model->sx + model->length * (model->ends_at_point ? u - 1.0 : u);
        p[1] = model->sy;
      }
      if (d1 != nullptr) {
        if (d1 != nullptr) {
          d1[0] = model->length;
          d1[1] = 0.0;
        }
      }
      if (d2 != nullptr) d2[0] = d2[1] = 0.0;
    };
    app.table().parametric_n_discons = [](void*) { return 0; };
    app.table().parametric_regenerate = [](void*) {
      if (model->regenerations++ == 0) {
        model->phase_seen = model->defining->solve_state()->phase;
        const ZRV2_vector_2d at = solver_position(model->defining);
        model->moved_by = std::hypot(at.x - 1.0, at.y);
      }
      if (!model->follows) return;
      const ZRV2_vector_2d at = solver_position(model->defining);
      model->sx = at.x;
      model->sy = at.y;
    };
    make_system();
  }
  void TearDown() override { model = nullptr; }
  ZRV2_idimension_system* system() { return h->manager->root_system; }

  // The curve K from F = (1, 0), depending on F; a second point G on it keeps K from being held by
  // dependences alone.
  void build() {
    FakeGeometry* const kg = app.add_point(1, 0);
    kg->type = ZRV_PARAMETRIC;
    k = ZRV_add_g(h, kg);
    f = ZRV_add_g(h, app.add_point(1, 0));
    g = ZRV_add_g(h, app.add_point(3, 0));
    ASSERT_NE(k, nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_NE(g, nullptr);
    curve_model.defining = f;
    dependence = ZRV_add_d(h, app.add_dimension(ZRV_DEPENDENCE, 0.0, nullptr, nullptr), k, f);
    on = ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, nullptr, nullptr), g, k);
    ASSERT_NE(dependence, nullptr);
    ASSERT_NE(on, nullptr);
    int n = 0;
    system()->unknown_list.for_each_deep([&n](ZRV2_g_node* node) { node->identity_class = ++n; });
  }
  // The internal COINCIDENTs between K and F.
  std::vector<ZRV2_d_node*> made() {
    std::vector<ZRV2_d_node*> found;
    system()->internal_d_list.for_each_flat([&](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v->to_d_node();
      if (d != nullptr && d->kind == COINCIDENT && d->first_end_node() == k && d->second_end_node() == f)
        found.push_back(d);
    });
    return found;
  }
  void expect_put_back(int phase_before) {
    const ZRV2_vector_2d at = solver_position(f);
    EXPECT_NEAR(at.x, 1.0, 1e-12);
    EXPECT_NEAR(at.y, 0.0, 1e-12);
    EXPECT_EQ(k->solve_state()->phase, phase_before);
  }

  CurveModel curve_model;
  ZRV2_g_node *k = nullptr, *f = nullptr, *g = nullptr;
  ZRV2_d_node *dependence = nullptr, *on = nullptr;
};

// The end that follows the nudged point gets one PRUNED coincidence there: a point at the curve's end
// a help point at the end of the range (end code 1), one at its start at the start (end code 2); a
// point near both ends of a curve shorter than the linear resolution counts as at the start. The
// point, phase and curve are back where they were (the curve regenerated twice: nudged, then back).
TEST_F(ParametricEndTest, EndThatFollowsThePointGetsAPrunedCoincidence) {
  struct Case {
    const char* name;
    bool ends_at_point;
    double length;
    int end_code;
    double parameter;
  };
  const Case cases[] = {
      {"start follows", false, 4.0, 2, 0.0},
      {"end follows", true, 4.0, 1, 1.0},
      {"near both ends", true, 1e-9, 2, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    curve_model = CurveModel();
    curve_model.ends_at_point = c.ends_at_point;
    curve_model.length = c.length;
    build();
    const int phase = k->solve_state()->phase;
    EXPECT_EQ(zrv2_prune_parametric_end_points(k, &system()->internal_d_list), 1);
    const std::vector<ZRV2_d_node*> found = made();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->status, PRUNED);
    EXPECT_FALSE(found[0]->first_link()->is_active());
    ZRV2_p_node* help = nullptr;
    zrv2_find_help_point(k, found[0], &help);
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->placement_mode, c.end_code);
    EXPECT_NEAR(help->current_parameter(), c.parameter, 1e-12);
    EXPECT_EQ(curve_model.phase_seen, 2);
    EXPECT_GT(curve_model.moved_by, 0.0);
    EXPECT_EQ(curve_model.regenerations, 2);
    expect_put_back(phase);
    EXPECT_NEAR(curve_model.sx, 1.0, 1e-12);
    EXPECT_NEAR(curve_model.sy, 0.0, 1e-12);
    for (ZRV2_g_node* n : {g, f, k}) ZRV_erase_g(h, n);
  }
}

// Near misses: the curve does not follow the point; the point is one linear resolution from the
// start; the curve has nothing besides its dependence. Nothing is made and nothing stays moved.
TEST_F(ParametricEndTest, NearMissesMakeNothingAndLeaveNothingMoved) {
  struct Case {
    const char* name;
    bool follows;
    double offset;  // F's distance from the start along y
    bool only_dependence;
    int regenerations;  // 2 when the experiment ran, 0 when no point was a candidate
  };
  const Case cases[] = {
      {"curve does not follow", false, 0.0, false, 2},
      {"one resolution away", true, 1e-8, false, 0},
      {"held by its dependence alone", true, 0.0, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    curve_model = CurveModel();
    curve_model.follows = c.follows;
    curve_model.sy = -c.offset;
    build();
    if (c.only_dependence) ZRV_erase_d(h, on);
    const int phase = k->solve_state()->phase;
    EXPECT_EQ(zrv2_prune_parametric_end_points(k, &system()->internal_d_list), 0);
    EXPECT_TRUE(made().empty());
    EXPECT_EQ(curve_model.regenerations, c.regenerations);
    expect_put_back(phase);
    for (ZRV2_g_node* n : {g, f, k}) ZRV_erase_g(h, n);
  }
}

// The regenerated curve loses its range (the experiment fails): nothing is decided, and the point,
// the phase and the curve are put back all the same.
TEST_F(ParametricEndTest, FailedExperimentStillPutsEverythingBack) {
  build();
  const int phase = k->solve_state()->phase;
  curve_model.loses_range = true;
  EXPECT_EQ(zrv2_prune_parametric_end_points(k, &system()->internal_d_list), 0);
  EXPECT_TRUE(made().empty());
  EXPECT_EQ(curve_model.regenerations, 2);
  expect_put_back(phase);
  EXPECT_NEAR(curve_model.sx, 1.0, 1e-12);
  EXPECT_NEAR(curve_model.sy, 0.0, 1e-12);
}

// In the pruning run the rule is tried once: when the loop starts again after it (here the next
// rule is made to answer a change once), the next pass does not repeat the experiment.
TEST_F(ParametricEndTest, PruningRunTriesTheEndsOnce) {
  struct RestartOnce : zrv_test::PassObserver {
    int rule_ran(int position, int answer) override {
      if (position == zrv2_loop_position(29) && !restarted) {
        restarted = true;
        answer = 1;
      }
      return PassObserver::rule_ran(position, answer);
    }
    bool restarted = false;
  } restart;
  curve_model.follows = false;
  build();
  system()->unknown_list.count_by_kind_all();
  ASSERT_GT(k->global_data->parametrics, 0);
  system()->prune_observer = &restart;
  system()->prune_overconstrained(0);
  system()->prune_observer = &observer;
  EXPECT_TRUE(restart.restarted);
  EXPECT_GE(restart.passes, 2);
  EXPECT_EQ(curve_model.regenerations, 2);
  EXPECT_TRUE(made().empty());
}

// The entry looks at nothing while the system holds no parametric curve.
TEST_F(ParametricEndTest, EntryNeedsAParametricCurveInTheCounts) {
  build();
  ZRV2_model_statistics* const counts = k->global_data;
  ASSERT_NE(counts, nullptr);
  counts->parametrics = 0;
  EXPECT_EQ(zrv2_prune_parametric_dependences(&system()->unknown_list, &system()->internal_d_list), 0);
  EXPECT_EQ(curve_model.regenerations, 0);
  counts->parametrics = 1;
  EXPECT_EQ(zrv2_prune_parametric_dependences(&system()->unknown_list, &system()->internal_d_list), 1);
  EXPECT_EQ(made().size(), 1u);
}

}  // namespace
