// Drag steps through ZRV_dynamic_evaluateg on small sketches: what a step does with a node dragged
// at two entries, with a rigid set pinned by one fixed point, with an offset curve dragged as a whole
// or by its distance, with a relative transform, with no dragged geometry at all, with a resolution
// that its jiggled trial cannot compute, and with a compute pass that the application stops. Every
// position is measured here from the application's geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "nodes/geometry_node.h"
#include "support/fake_curves.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;
using zrv_test::ZrvSketch;

constexpr double kTolerance = 1e-9;

double dist(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

// One drag step of `nodes`, entry i by matrices[i] (rows of a 3 x 3 matrix), values[i] and types[i].
int drag(ZrvSketch& k, std::vector<ZRV2_g_node*> nodes, std::vector<const double*> matrices, std::vector<double> values,
         std::vector<int> types, int* out, int request = ZRV_DRAG_POSSIBLE) {
  return ZRV_dynamic_evaluateg(k.h, static_cast<int>(nodes.size()), nodes.data(), matrices.data(), values.data(),
                               types.data(), out, request, ZRV_STANDARD_SOLVE);
}

constexpr double kRight[9] = {1, 0, 1, 0, 1, 0, 0, 0, 1};  // one to the right
constexpr double kUp[9] = {1, 0, 0, 0, 1, 2, 0, 0, 1};     // two up

}  // namespace

// A node given at two entries of one step is moved by both, the last entry first: it ends where the
// first entry puts it, a free point, a fixed point and a rigid set alike. A set takes a move only in
// the drag pass's support mode, so its mode is lowered again between the two moves; without that,
// the set stayed where the last entry put it while a point went with the first.
TEST(DragStepSketch, NodeDraggedAtTwoEntriesEndsWhereTheFirstPutsIt) {
  enum Dragged { kFreePoint, kFixedPoint, kRigidSet };
  for (const Dragged kind : {kFreePoint, kFixedPoint, kRigidSet}) {
    const bool in_set = kind == kRigidSet;
    SCOPED_TRACE(kind == kFreePoint ? "free point" : kind == kFixedPoint ? "fixed point" : "rigid set");
    ZrvSketch k;
    FakeGeometry* const a = k.keep(k.app.add_point(0, 0), kind == kFixedPoint);
    FakeGeometry* const b = k.keep(k.app.add_point(6, 0), false);
    ZRV2_g_node* dragged = k.node_of(a);
    if (in_set) {
      FakeGeometry* const s = k.app.add_point(0, 0);
      s->type = ZRV_SET;
      k.keep(s, false);
      dragged = k.node_of(s);
      ASSERT_EQ(ZRV_move_to_set(k.h, k.node_of(a), dragged), 1);
      ASSERT_EQ(ZRV_move_to_set(k.h, k.node_of(b), dragged), 1);
    } else {
      k.constrain(ZRV_DISTANCE, 6.0, a, b);
    }
    ASSERT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    for (const int answer : {ZRV_FULL_EVAL, ZRV_FULLY_INCREMENTAL_EVAL}) {
      int out = -1;
      EXPECT_EQ(drag(k, {dragged, dragged}, {kRight, kUp}, {0, 0}, {ZRV_DT_GENERAL, ZRV_DT_GENERAL}, &out), answer);
      EXPECT_EQ(out, ZRV_DRAG_SUCCEEDED);
      EXPECT_NEAR(a->x, 1.0, kTolerance);
      EXPECT_NEAR(a->y, 0.0, kTolerance);
      EXPECT_NEAR(dist(a, b), 6.0, kTolerance);
    }
  }
}

// A free rigid set holding exactly one fixed point is dragged as by a translation: a drag that turns
// it about its pin does not turn it (and a translation cannot move it past the pin), whether the
// host asks for a general or a translation drag. Without the pin the same drag turns the set.
TEST(DragStepSketch, GeneralDragOfASetPinnedByOnePointIsATranslation) {
  const double angle = 0.3;
  const double turn[9] = {std::cos(angle), -std::sin(angle), 0, std::sin(angle), std::cos(angle), 0, 0, 0, 1};
  const struct {
    const char* what;
    bool pinned;
    int type;
    bool turns;
  } cases[] = {
      {"pinned, general drag", true, ZRV_DT_GENERAL, false},
      {"pinned, translation drag", true, ZRV_DT_TRANSLATION, false},
      {"not pinned, general drag", false, ZRV_DT_GENERAL, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZrvSketch k;
    FakeGeometry* const s = k.app.add_point(0, 0);
    s->type = ZRV_SET;
    k.keep(s, false);
    FakeGeometry* const a = k.keep(k.app.add_point(0, 0), c.pinned);
    FakeGeometry* const b = k.keep(k.app.add_point(6, 0), false);
    FakeGeometry* const e = k.keep(k.app.add_point(2, 4), false);
    for (FakeGeometry* g : {a, b, e}) ASSERT_EQ(ZRV_move_to_set(k.h, k.node_of(g), k.node_of(s)), 1);
    ASSERT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE(step);
      int out = -1;
      drag(k, {k.node_of(s)}, {turn}, {0}, {c.type}, &out);
      EXPECT_EQ(out, ZRV_DRAG_SUCCEEDED);
      EXPECT_NEAR(a->x, 0.0, kTolerance);
      EXPECT_NEAR(a->y, 0.0, kTolerance);
      const double bx = c.turns ? 6.0 * std::cos(angle) : 6.0, by = c.turns ? 6.0 * std::sin(angle) : 0.0;
      EXPECT_NEAR(b->x, bx, kTolerance);
      EXPECT_NEAR(b->y, by, kTolerance);
      EXPECT_NEAR(dist(a, e), std::hypot(2.0, 4.0), kTolerance);
      EXPECT_NEAR(dist(b, e), std::hypot(4.0, 4.0), kTolerance);
    }
  }
}

// An offset curve dragged as a whole hands its drag to its free root curve, which moves; dragged by
// its distance it stays the dragged geometry and takes the distance. A fixed root does not take the
// drag, and nothing moves.
TEST(DragStepSketch, OffsetDraggedAsAWholeMovesItsFreeRoot) {
  const double shift[9] = {1, 0, 1, 0, 1, 0.5, 0, 0, 1};
  const struct {
    const char* what;
    bool root_fixed;
    int type;
    double root_x, root_y, distance;
  } cases[] = {
      {"free root, offset dragged", false, ZRV_DT_GENERAL, 1.0, 0.5, 0.5},
      {"free root, offset distance dragged", false, ZRV_DT_OFFSET_DISTANCE, 0.0, 0.0, 0.8},
      {"fixed root, offset dragged", true, ZRV_DT_GENERAL, 0.0, 0.0, 0.5},
      {"fixed root, offset distance dragged", true, ZRV_DT_OFFSET_DISTANCE, 0.0, 0.0, 0.8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZrvSketch k;
    zrv_test::install_parabola_callbacks(k.app, -2, 2);
    zrv_test::install_offset_callbacks(k.app);
    k.app.register_with(k.h);
    FakeGeometry* const root = k.app.add_point(0, 0);
    root->type = ZRV_PARAMETRIC;
    k.keep(root, c.root_fixed);
    FakeGeometry* const offset = zrv_test::add_offset_geometry(k.app, 0.5);
    ZRV2_g_node* const node = ZRV_add_offset_g(k.h, offset, k.node_of(root));
    ASSERT_NE(node, nullptr);
    k.nodes.push_back(node);
    ASSERT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    for (int step = 0; step < 2; ++step) {
      SCOPED_TRACE(step);
      int out = -1;
      drag(k, {node}, {shift}, {0.8}, {c.type}, &out);
      EXPECT_EQ(out, ZRV_DRAG_SUCCEEDED);
      EXPECT_NEAR(root->x, c.root_x, kTolerance);
      EXPECT_NEAR(root->y, c.root_y, kTolerance);
      EXPECT_NEAR(offset->radius, c.distance, kTolerance);
    }
  }
}

// A relative transform cannot be dragged: its system fails the step before evaluating anything,
// and the step reports a failed drag even where the other geometry dragged with it followed.
TEST(DragStepSketch, RelativeTransformIsNotDragged) {
  ZrvSketch k;
  FakeGeometry* const p = k.keep(k.app.add_point(1, 1), false);
  ZRV2_g_node* const transform = ZRV_add_relative_transform(k.h, k.app.add_point(9, 9));
  ASSERT_NE(transform, nullptr);
  k.nodes.push_back(transform);
  ASSERT_EQ(k.evaluate(), ZRV_FULL_EVAL);
  const double shift[9] = {1, 0, 1, 0, 1, 0.5, 0, 0, 1};
  for (int step = 1; step <= 2; ++step) {
    SCOPED_TRACE(step);
    int out = -1;
    EXPECT_EQ(drag(k, {transform}, {shift}, {0}, {ZRV_DT_GENERAL}, &out), ZRV_FULL_EVAL);
    EXPECT_EQ(out, ZRV_DRAG_FAILED);
    ZRV2_idimension_system* const system = transform->dimension_system();
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->cache_state, 0) << "nothing was evaluated";
    const double x = p->x, y = p->y;
    out = -1;
    EXPECT_EQ(drag(k, {k.node_of(p), transform}, {shift, shift}, {0, 0}, {ZRV_DT_GENERAL, ZRV_DT_GENERAL}, &out),
              ZRV_FULL_EVAL);
    EXPECT_EQ(out, ZRV_DRAG_FAILED);
    EXPECT_NEAR(p->x, x + 1.0, kTolerance);
    EXPECT_NEAR(p->y, y + 0.5, kTolerance);
  }
}

// A step without dragged geometry still sets the system up and evaluates it: the constraints of a
// sketch drawn off its solution hold afterwards, and with nothing to fail the drag succeeds. The
// same empty step again reuses the resolution.
TEST(DragStepSketch, EmptyStepEvaluatesTheSketch) {
  ZrvSketch k;
  FakeGeometry* const a = k.keep(k.app.add_point(0, 0), true);
  FakeGeometry* const q = k.keep(k.app.add_point(2.5, 2.5), false);
  FakeGeometry* const s = k.keep(k.app.add_point(6, 1), false);
  k.constrain(ZRV_DISTANCE, 3.0, a, q);
  k.constrain(ZRV_DISTANCE, 4.0, q, s);
  ZRV_set_option(k.h, ZRV_OP_ABORT_ON);  // polled, never answered with a stop
  for (const int answer : {ZRV_FULL_EVAL, ZRV_FULLY_INCREMENTAL_EVAL}) {
    int out = -1;
    EXPECT_EQ(
        ZRV_dynamic_evaluateg(k.h, 0, nullptr, nullptr, nullptr, nullptr, &out, ZRV_DRAG_SPECIFIC, ZRV_STANDARD_SOLVE),
        answer);
    EXPECT_EQ(out, ZRV_DRAG_SUCCEEDED);
    EXPECT_NEAR(dist(a, q), 3.0, kTolerance);
    EXPECT_NEAR(dist(q, s), 4.0, kTolerance);
    EXPECT_EQ(a->x, 0.0);
    EXPECT_EQ(a->y, 0.0);
  }
  EXPECT_GT(k.app.abort_polls, 0);
}

// D, fixed and dragged, is tied to two fixed points B1 and B2 at distance 10 on either side by points
// Q1 and Q2 at distance 5 from both of their ends: D can go no farther from either. Every jiggle of D
// takes it away from B1 or B2, so the trial pass cannot compute the resolution, which stays on trial
// (3) and is recomputed whole. A step that leaves D in place computes everything, and the resolution
// is tried again at the next step (0); a step that takes D out of reach of B2 fails and stays on
// trial. With B1 and B2 nearer, the trial computes and the resolution is reusable (1).
TEST(DragStepSketch, ResolutionThatItsTrialCannotComputeStaysOnTrial) {
  const double still[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const double out_of_reach[9] = {1, 0, 1e-4, 0, 1, 0, 0, 0, 1};
  const struct {
    const char* what;
    double b;  // B1 at (b, 0), B2 at (-b, 0)
    const double* matrix;
    int out;
    int state;
  } cases[] = {
      {"in place at the limit of reach", 10.0, still, ZRV_DRAG_SUCCEEDED, 0},
      {"out of reach", 10.0, out_of_reach, ZRV_DRAG_FAILED, 3},
      {"within reach", 9.0, still, ZRV_DRAG_SUCCEEDED, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZrvSketch k;
    FakeGeometry* const d = k.keep(k.app.add_point(0, 0), true);
    FakeGeometry* const b1 = k.keep(k.app.add_point(c.b, 0), true);
    FakeGeometry* const b2 = k.keep(k.app.add_point(-c.b, 0), true);
    FakeGeometry* const q1 = k.keep(k.app.add_point(c.b / 2, 1), false);
    FakeGeometry* const q2 = k.keep(k.app.add_point(-c.b / 2, 1), false);
    k.constrain(ZRV_DISTANCE, 5.0, d, q1);
    k.constrain(ZRV_DISTANCE, 5.0, b1, q1);
    k.constrain(ZRV_DISTANCE, 5.0, d, q2);
    k.constrain(ZRV_DISTANCE, 5.0, b2, q2);
    ASSERT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    ZRV2_idimension_system* const system = k.node_of(d)->dimension_system();
    ASSERT_NE(system, nullptr);
    for (const int answer : {ZRV_FULL_EVAL, ZRV_FULLY_INCREMENTAL_EVAL, ZRV_FULLY_INCREMENTAL_EVAL}) {
      int out = -1;
      EXPECT_EQ(drag(k, {k.node_of(d)}, {c.matrix}, {0}, {ZRV_DT_GENERAL}, &out), answer);
      EXPECT_EQ(out, c.out);
      EXPECT_EQ(system->incremental_state, c.state);
      EXPECT_NEAR(d->x, c.matrix[2], kTolerance);
      EXPECT_NEAR(dist(q1, b1), 5.0, kTolerance);
      EXPECT_NEAR(dist(q1, d), 5.0, kTolerance);
      if (c.out == ZRV_DRAG_SUCCEEDED) {
        EXPECT_NEAR(dist(q2, b2), 5.0, kTolerance);
        EXPECT_NEAR(dist(q2, d), 5.0, kTolerance);
      }
    }
  }
}

namespace {

// The system whose compute passes the application stops, and in which solve phase (the trial pass
// computes in phase 2, a dynamic transform pass in phase 4).
ZRV2_idimension_system* stopped_system = nullptr;
int stopped_phase = -1;

int stop_inside_compute(ZRV_dimension_system*) {
  ZRV2_idimension_system* const s = stopped_system;
  return s != nullptr && s->compute_flag != nullptr && s->solve_phase() == stopped_phase ? 1 : 0;
}

}  // namespace

// A compute pass that fails (here: the application asks to stop inside it) discards the evaluation:
// the step answers aborted, reports no position, and leaves no resolution, drag arrays or cached
// state behind; the next step resolves afresh and follows the drag. Stopped in the trial pass of a
// first step, and in the transform pass of a step that reuses the resolution.
TEST(DragStepSketch, FailingComputePassDiscardsTheEvaluation) {
  const double shift[9] = {1, 0, 0.05, 0, 1, 0.02, 0, 0, 1};
  const struct {
    const char* what;
    int phase;
    int steps_before;
  } cases[] = {{"trial pass", 2, 0}, {"transform pass", 4, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZrvSketch k;
    k.app.table().abort_zrv = stop_inside_compute;
    k.app.register_with(k.h);
    FakeGeometry* const a = k.keep(k.app.add_point(0, 0), true);
    FakeGeometry* const q = k.keep(k.app.add_point(0, 3), false);
    FakeGeometry* const s = k.keep(k.app.add_point(4, 3), false);
    k.constrain(ZRV_DISTANCE, 3.0, a, q);
    k.constrain(ZRV_DISTANCE, 4.0, q, s);
    ASSERT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    ZRV_set_option(k.h, ZRV_OP_ABORT_ON);
    ZRV2_g_node* const dragged = k.node_of(s);
    for (int i = 0; i < c.steps_before; ++i) {
      int out = -1;
      drag(k, {dragged}, {shift}, {0}, {ZRV_DT_GENERAL}, &out);
      ASSERT_EQ(out, ZRV_DRAG_SUCCEEDED);
    }
    ZRV2_idimension_system* const system = dragged->dimension_system();
    ASSERT_NE(system, nullptr);
    const double x = s->x, y = s->y;
    k.app.clear_reports();
    stopped_system = system;
    stopped_phase = c.phase;
    int out = -1;
    EXPECT_EQ(drag(k, {dragged}, {shift}, {0}, {ZRV_DT_GENERAL}, &out), ZRV_EVAL_ABORTED);
    stopped_system = nullptr;
    EXPECT_EQ(out, ZRV_DRAG_FAILED);
    EXPECT_TRUE(k.app.transforms.empty());
    EXPECT_EQ(s->x, x);
    EXPECT_EQ(s->y, y);
    EXPECT_EQ(system->cache_state, 0);
    EXPECT_EQ(system->evaluation_kind, kEvaluationNone);
    EXPECT_EQ(system->incremental_state, 0);
    EXPECT_EQ(system->drag_count, 0);
    EXPECT_EQ(system->moved_nodes, nullptr);

    out = -1;
    EXPECT_EQ(drag(k, {dragged}, {shift}, {0}, {ZRV_DT_GENERAL}, &out), ZRV_FULL_EVAL);
    EXPECT_EQ(out, ZRV_DRAG_SUCCEEDED);
    EXPECT_NEAR(s->x, x + 0.05, kTolerance);
    EXPECT_NEAR(s->y, y + 0.02, kTolerance);
    EXPECT_NEAR(dist(a, q), 3.0, kTolerance);
    EXPECT_NEAR(dist(q, s), 4.0, kTolerance);
  }
}
