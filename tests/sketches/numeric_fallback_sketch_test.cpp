// The numerical solver's fall-backs, driven through the interface: a value change too large for one
// Newton solve is reached by continuation, a drag the constraints cannot follow ends at the nearest
// place they allow (minimisation of the distance to the drag target), and a repeated call is
// answered from what the previous call remembered. The tests measure the application's geometry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "interface/timers.h"
#include "nodes/geometry_node.h"
#include "numeric/drag_record.h"
#include "numeric/evaluation_call_memory.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_backdoor.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kTolerance = 1e-7;

// Collects the names of the timed phases, so a test can tell which solver the evaluation ran.
class PhaseLog : public R8K_timer_sink {
 public:
  void report(const char* text, double, const double*) override { texts.emplace_back(text); }
  bool saw(const char* name) const {
    return std::any_of(texts.begin(), texts.end(), [name](const std::string& t) { return t.find(name) != t.npos; });
  }
  std::vector<std::string> texts;
};

constexpr const char* kHomotopy = "ZRV2_subdiagram::solve_numerically_using_homotopy";
constexpr const char* kMinimise = "ZRV2_subdiagram::minimise";

double distance(const zrv_test::FakeGeometry* a, const zrv_test::FakeGeometry* b) {
  return std::hypot(a->x - b->x, a->y - b->y);
}

class NumericFallbackSketch : public ::testing::Test {
 protected:
  ~NumericFallbackSketch() override { close(); }

  // A fresh system; `size` is the model size it is made for (the reach of one Newton step).
  void open(double size) {
    close();
    h = new (memory) ZRV_dimension_system(1e-8, size, nullptr);
    app.register_with(h);
    log.texts.clear();
    ZRV2_set_timing(h, &timers);
  }
  void close() {
    if (h != nullptr) ZRV_delete_dimension_system(h);
    h = nullptr;
    nodes.clear();
    d_nodes.clear();
    dimensions.clear();
  }
  ZRV2_g_node* add(zrv_test::FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  void constrain(int type, double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
                 ZRV2_g_node* nb) {
    zrv_test::FakeDimension* const d = app.add_dimension(type, value, a, b);
    ZRV2_d_node* const node = ZRV_add_d(h, d, na, nb);
    ASSERT_NE(node, nullptr);
    dimensions.push_back(d);
    d_nodes.push_back(node);
  }

  zrv_test::FakeApplication app;
  PhaseLog log;
  R8K_timer_manager timers{&log, 1, 64};  // the numerical solvers report at level 1
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<ZRV2_d_node*> d_nodes;
  std::vector<zrv_test::FakeDimension*> dimensions;
};

// Six points whose nine distances join each of the first three to each of the last three: rigid, but
// no point is placed from two others, so the frame is solved numerically. The first point is fixed
// and the second slides on a fixed line. After solving, every distance is made 90 times longer in a
// model of size 10: one Newton solve moves at most about the model size per step and runs out of
// iterations far from the new shape (the frame is left as it stood), while the continuation walks
// the values from the measured ones to the new ones in steps it can follow.
TEST_F(NumericFallbackSketch, LargeChangeOfARigidFrameIsReachedByContinuationOnly) {
  constexpr double kFactor = 90.0;
  const double drawn[6][2] = {{0, 0}, {4, 0}, {1, 3}, {5, 4}, {-1, 5}, {3, -3}};
  for (const int option : {ZRV_OP_LARGE_CHANGE_SOLVING_OFF, ZRV_OP_LARGE_CHANGE_SOLVING_ON}) {
    SCOPED_TRACE(option == ZRV_OP_LARGE_CHANGE_SOLVING_ON ? "large change solving on" : "off");
    open(10.0);
    ZRV_set_option(h, option);
    std::vector<zrv_test::FakeGeometry*> p;
    std::vector<ZRV2_g_node*> np;
    zrv_test::FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
    for (int i = 0; i < 6; ++i) {
      // Drawn a little off the shape the distances give.
      p.push_back(app.add_point(drawn[i][0] + 0.1 * i, drawn[i][1] - (i > 1 ? 0.07 * i : 0.0)));
      np.push_back(add(p.back(), i == 0));
    }
    ZRV2_g_node* const n_axis = add(axis, true);
    constrain(ZRV_COINCIDENT, 0.0, p[1], np[1], axis, n_axis);
    struct Bar {
      int a, b;
    };
    std::vector<Bar> bars;
    for (int i = 0; i < 3; ++i)
      for (int j = 3; j < 6; ++j) {
        bars.push_back({i, j});
        constrain(ZRV_DISTANCE, std::hypot(drawn[i][0] - drawn[j][0], drawn[i][1] - drawn[j][1]), p[i], np[i], p[j],
                  np[j]);
      }
    const auto worst = [&] {
      double w = 0.0;
      for (std::size_t k = 0; k < bars.size(); ++k)
        w = std::max(w, std::fabs(distance(p[bars[k].a], p[bars[k].b]) - dimensions[k + 1]->value));
      return w;
    };
    ASSERT_EQ(ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    ASSERT_LT(worst(), kTolerance);
    ASSERT_FALSE(log.saw(kHomotopy));
    const std::vector<double> before = {p[3]->x, p[3]->y, p[4]->x, p[4]->y};

    for (std::size_t k = 1; k < dimensions.size(); ++k) {
      dimensions[k]->value *= kFactor;
      ZRV_changed_d(h, d_nodes[k], CHANGED_UNTIL_RE_EVALUATE);
    }
    ZRV_re_evaluate(h, 0, nullptr, 1, ZRV_STANDARD_SOLVE);
    EXPECT_EQ(p[0]->x, 0.0);
    EXPECT_EQ(p[0]->y, 0.0);
    EXPECT_NEAR(p[1]->y, 0.0, kTolerance);
    if (option == ZRV_OP_LARGE_CHANGE_SOLVING_ON) {
      EXPECT_TRUE(log.saw(kHomotopy));
      EXPECT_LT(worst(), kTolerance * kFactor);
    } else {
      EXPECT_FALSE(log.saw(kHomotopy));
      EXPECT_GT(worst(), 1.0);
      EXPECT_NEAR(p[3]->x, before[0], kTolerance);
      EXPECT_NEAR(p[3]->y, before[1], kTolerance);
      EXPECT_NEAR(p[4]->x, before[2], kTolerance);
      EXPECT_NEAR(p[4]->y, before[3], kTolerance);
    }
  }
}

// A point held at 5 from a fixed point (solved numerically) is dragged out of reach, by both drag
// entries and in every solving mode: no position satisfies both the drag and the distance, so the
// drag hold turns into a minimum-distance support and the solver minimises the distance to the drag
// target while it keeps the constraint: the point ends on its circle, on the ray from the centre
// towards the target. (The targets lie less than a right angle away from the start.)
TEST_F(NumericFallbackSketch, OutOfReachDragEndsAtTheNearestPlaceTheConstraintsAllow) {
  struct Case {
    const char* name;
    bool dynamic;  // ZRV_dynamic_evaluateg, else ZRV_move_and_evaluate
    int mode;
    double dx, dy;  // the drag
  };
  const Case cases[] = {
      {"dynamic, standard", true, ZRV_STANDARD_SOLVE, 3.0, 4.0},
      {"dynamic, minimum move", true, ZRV_MINIMUM_MOVE_SOLVE, 1.0, 9.0},
      {"dynamic, relaxation", true, ZRV_RELAXATION_SOLVE, 1.0, -7.0},
      {"move, standard", false, ZRV_STANDARD_SOLVE, 3.0, 4.0},
      {"move, minimum move", false, ZRV_MINIMUM_MOVE_SOLVE, -2.0, 9.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open(1000.0);
    ZRV2_set_all_numerical(h, 1);
    zrv_test::FakeGeometry* const centre = app.add_point(0, 0);
    zrv_test::FakeGeometry* const p = app.add_point(5.5, 0.5);
    ZRV2_g_node* const n_centre = add(centre, true);
    ZRV2_g_node* const n_p = add(p);
    constrain(ZRV_DISTANCE, 5.0, centre, n_centre, p, n_p);
    ASSERT_EQ(ZRV_evaluate(h, 0, nullptr, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    ASSERT_NEAR(distance(centre, p), 5.0, kTolerance);
    log.texts.clear();
    const double tx = p->x + c.dx, ty = p->y + c.dy;
    ASSERT_GT(std::hypot(tx, ty), 5.0 + 1.0);  // out of reach
    const double matrix[9] = {1, 0, c.dx, 0, 1, c.dy, 0, 0, 1};
    const double* const transforms[] = {matrix};
    ZRV2_g_node* moved[] = {n_p};
    const int kinds[] = {ZRV_DT_GENERAL};
    if (c.dynamic) {
      int outcome = -1;
      ZRV_dynamic_evaluateg(h, 1, moved, transforms, nullptr, kinds, &outcome, ZRV_DRAG_POSSIBLE, c.mode);
      EXPECT_EQ(outcome, ZRV_DRAG_SUCCEEDED);
    } else {
      const int outcome = ZRV_move_and_evaluate(h, 1, moved, transforms, nullptr, nullptr, c.mode);
      EXPECT_TRUE(outcome == ZRV_M_AND_E_SOLVED || outcome == ZRV_M_AND_E_SOLVED_EXACTLY) << outcome;
    }
    EXPECT_TRUE(log.saw(kMinimise));
    EXPECT_EQ(centre->x, 0.0);
    EXPECT_EQ(centre->y, 0.0);
    EXPECT_NEAR(distance(centre, p), 5.0, kTolerance);
    const double reach = std::hypot(tx, ty);
    EXPECT_NEAR(p->x, 5.0 * tx / reach, 1e-6);
    EXPECT_NEAR(p->y, 5.0 * ty / reach, 1e-6);
  }
}

// The system remembers the last drag call and the last evaluation request. The same drag again is
// answered from the state the first one set up (fully incremental); a drag of another kind, or a
// re-evaluation in another solving mode, is a new request and is evaluated afresh; the memories then
// hold the new request.
TEST_F(NumericFallbackSketch, RepeatedCallIsAnsweredFromTheRememberedOne) {
  open(1000.0);
  zrv_test::FakeGeometry* const a = app.add_point(0, 0);
  zrv_test::FakeGeometry* const b = app.add_point(5.5, 0.5);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  constrain(ZRV_DISTANCE, 5.0, a, na, b, nb);
  ZRV2_g_node* moved[] = {nb};
  ASSERT_EQ(ZRV_evaluate(h, 1, moved, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  ZRV2_idimension_system* const system = nb->dimension_system();
  ASSERT_NE(system, nullptr);
  ASSERT_NE(system->drag_record, nullptr);
  ASSERT_NE(system->evaluation_request, nullptr);
  EXPECT_EQ(system->evaluation_request->compare(ZRV_STANDARD_SOLVE, 1, moved), 0);

  const double matrix[9] = {1, 0, 0.1, 0, 1, 0.2, 0, 0, 1};
  const double* const transforms[] = {matrix};
  struct Step {
    const char* name;
    int kind;  // ZRV_DT_* of the drag
    int expected;
  };
  const Step drags[] = {
      {"first drag", ZRV_DT_GENERAL, ZRV_FULL_EVAL},
      {"same drag", ZRV_DT_GENERAL, ZRV_FULLY_INCREMENTAL_EVAL},
      {"same drag again", ZRV_DT_GENERAL, ZRV_FULLY_INCREMENTAL_EVAL},
      {"drag of another kind", ZRV_DT_TRANSLATION, ZRV_FULL_EVAL},
      {"that drag again", ZRV_DT_TRANSLATION, ZRV_FULLY_INCREMENTAL_EVAL},
  };
  for (const Step& s : drags) {
    SCOPED_TRACE(s.name);
    const int kinds[] = {s.kind};
    int outcome = -1;
    EXPECT_EQ(ZRV_dynamic_evaluateg(h, 1, moved, transforms, nullptr, kinds, &outcome, ZRV_DRAG_POSSIBLE,
                                    ZRV_STANDARD_SOLVE),
              s.expected);
    EXPECT_EQ(outcome, ZRV_DRAG_SUCCEEDED);
    EXPECT_NEAR(distance(a, b), 5.0, kTolerance);
    const ZRV2_move_call_memory& call = system->drag_record->call;
    ASSERT_EQ(call.count(), 1);
    EXPECT_EQ(call.nodes[0], nb);
    EXPECT_EQ(call.codes[0], s.kind);
    EXPECT_EQ(call.kind, 5);  // a dynamic call
  }

  // The drags forgot the evaluation request (their reset drops the incremental state); a request
  // in the same mode with other nodes is not stored without soft-reference management, so the
  // memory takes the given node only with the change of mode.
  struct Request {
    const char* name;
    int mode;
    int expected;
    int remembered;  // nodes the memory holds afterwards
  };
  const Request requests[] = {
      {"re-evaluate after the drags", ZRV_STANDARD_SOLVE, ZRV_FULL_EVAL, 0},
      {"the same request", ZRV_STANDARD_SOLVE, ZRV_FULLY_INCREMENTAL_EVAL, 0},
      {"another solving mode", ZRV_MINIMUM_MOVE_SOLVE, ZRV_FULL_EVAL, 1},
      {"that mode again", ZRV_MINIMUM_MOVE_SOLVE, ZRV_FULLY_INCREMENTAL_EVAL, 1},
  };
  for (const Request& r : requests) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(ZRV_re_evaluate(h, 1, moved, 0, r.mode), r.expected);
    EXPECT_NEAR(distance(a, b), 5.0, kTolerance);
    const ZRV2_evaluated_node_memory& memory = *system->evaluation_request;
    EXPECT_EQ(memory.mode, r.mode);
    EXPECT_EQ(memory.compare(r.mode, r.remembered, moved), 0);
    const int other = r.mode == ZRV_STANDARD_SOLVE ? ZRV_MINIMUM_MOVE_SOLVE : ZRV_STANDARD_SOLVE;
    EXPECT_EQ(memory.compare(other, r.remembered, moved), 1);
  }
}

}  // namespace
