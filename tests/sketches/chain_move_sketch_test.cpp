// What a move and a drag step of one system answer. A drag reuses the resolution of its first step
// only while the call stays the same: the same geometry in the same order under the same ids, the
// same drag types, request and solving mode; a specific drag fails where the geometry cannot follow.
// A move says whether it was met exactly. The sketch: A fixed at the origin, Q at distance 3 from A
// and S at distance 4 from Q, started away from their solved places. Every step moves by a small
// translation; after every step the test measures both distances and where the moved point went.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

class ChainMoveSketch : public ::testing::Test {
 protected:
  ChainMoveSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    a = app.add_point(0, 0, "A");
    q = app.add_point(2.5, 2.5, "Q");
    s = app.add_point(6, 1, "S");
    na = ZRV_add_g(h, a);
    nq = ZRV_add_g(h, q);
    ns = ZRV_add_g(h, s);
    ZRV_fix(h, na);
    ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 3.0, a, q), na, nq);
    ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 4.0, q, s), nq, ns);
    ZRV2_g_node* all[] = {na, nq, ns};
    EXPECT_EQ(ZRV_evaluate(h, 3, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  }
  ~ChainMoveSketch() override { ZRV_delete_dimension_system(h); }

  static double distance(const zrv_test::FakeGeometry* g1, const zrv_test::FakeGeometry* g2) {
    return std::hypot(g1->x - g2->x, g1->y - g2->y);
  }
  // One drag step of the given nodes, each by a small translation.
  struct Step {
    std::vector<ZRV2_g_node*> nodes;
    std::vector<int> types;
    int request = ZRV_DRAG_POSSIBLE;
    int mode = ZRV_STANDARD_SOLVE;
  };
  int drag(const Step& step, int* out) {
    static const double shift[9] = {1, 0, 0.05, 0, 1, 0.02, 0, 0, 1};
    std::vector<const double*> matrices(step.nodes.size(), shift);
    std::vector<double> values(step.nodes.size(), 0.0);
    return ZRV_dynamic_evaluateg(h, static_cast<int>(step.nodes.size()), const_cast<ZRV2_g_node**>(step.nodes.data()),
                                 matrices.data(), values.data(), step.types.data(), out, step.request, step.mode);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  zrv_test::FakeGeometry* a = nullptr;
  zrv_test::FakeGeometry* q = nullptr;
  zrv_test::FakeGeometry* s = nullptr;
  ZRV2_g_node* na = nullptr;
  ZRV2_g_node* nq = nullptr;
  ZRV2_g_node* ns = nullptr;
};

}  // namespace

// Each change of the call resolves again (a full evaluation); the same call once more reuses the
// resolution (fully incremental). The constraints hold after every step.
TEST_F(ChainMoveSketch, OnlyTheSameCallReusesTheResolution) {
  const Step q_general{{nq}, {ZRV_DT_GENERAL}};
  const Step q_translation{{nq}, {ZRV_DT_TRANSLATION}};
  const Step q_specific{{nq}, {ZRV_DT_TRANSLATION}, ZRV_DRAG_SPECIFIC};
  const Step q_relaxed{{nq}, {ZRV_DT_TRANSLATION}, ZRV_DRAG_SPECIFIC, ZRV_RELAXATION_SOLVE};
  const Step both{{nq, ns}, {ZRV_DT_GENERAL, ZRV_DT_GENERAL}};
  const Step both_swapped{{ns, nq}, {ZRV_DT_GENERAL, ZRV_DT_GENERAL}};
  // Q lies on its circle about A: a specific drag of it by a translation cannot be met.
  const struct {
    const char* what;
    const Step* step;
    int answer;
    int out;
  } cases[] = {
      {"first step", &q_general, ZRV_FULL_EVAL, ZRV_DRAG_SUCCEEDED},
      {"the same call", &q_general, ZRV_FULLY_INCREMENTAL_EVAL, ZRV_DRAG_SUCCEEDED},
      {"and again", &q_general, ZRV_FULLY_INCREMENTAL_EVAL, ZRV_DRAG_SUCCEEDED},
      {"another drag type", &q_translation, ZRV_FULL_EVAL, ZRV_DRAG_SUCCEEDED},
      {"the same call", &q_translation, ZRV_FULLY_INCREMENTAL_EVAL, ZRV_DRAG_SUCCEEDED},
      {"another request", &q_specific, ZRV_FULL_EVAL, ZRV_DRAG_FAILED},
      {"another solving mode", &q_relaxed, ZRV_FULL_EVAL, ZRV_DRAG_FAILED},
      {"the same call", &q_relaxed, ZRV_FULLY_INCREMENTAL_EVAL, ZRV_DRAG_FAILED},
      {"two nodes", &both, ZRV_FULL_EVAL, ZRV_DRAG_SUCCEEDED},
      {"the same two", &both, ZRV_FULLY_INCREMENTAL_EVAL, ZRV_DRAG_SUCCEEDED},
      {"the two in the other order", &both_swapped, ZRV_FULL_EVAL, ZRV_DRAG_SUCCEEDED},
      {"the same order again", &both_swapped, ZRV_FULLY_INCREMENTAL_EVAL, ZRV_DRAG_SUCCEEDED},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int out = -1;
    EXPECT_EQ(drag(*c.step, &out), c.answer);
    EXPECT_EQ(out, c.out);
    EXPECT_NEAR(distance(a, q), 3.0, 1e-9);
    EXPECT_NEAR(distance(q, s), 4.0, 1e-9);
    EXPECT_EQ(a->x, 0.0);
    EXPECT_EQ(a->y, 0.0);
  }
  // The same node under a new application id is another call.
  int out = -1;
  ASSERT_EQ(drag(both_swapped, &out), ZRV_FULLY_INCREMENTAL_EVAL);
  nq->set_id(nq->get_id() + 1000);
  EXPECT_EQ(drag(both_swapped, &out), ZRV_FULL_EVAL);
  EXPECT_EQ(drag(both_swapped, &out), ZRV_FULLY_INCREMENTAL_EVAL);
  EXPECT_NEAR(distance(a, q), 3.0, 1e-9);
  EXPECT_NEAR(distance(q, s), 4.0, 1e-9);
}

// A specific drag fails when the dragged geometry cannot go where it was asked: Q cannot leave its
// circle about A, so a translation off the circle fails; the free end S can follow its pointer.
TEST_F(ChainMoveSketch, SpecificDragFailsWhereTheGeometryCannotFollow) {
  const struct {
    const char* what;
    ZRV2_g_node* node;
    zrv_test::FakeGeometry* geometry;
    int out;
  } cases[] = {{"point on its circle", nq, q, ZRV_DRAG_FAILED}, {"free end", ns, s, ZRV_DRAG_SUCCEEDED}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const double x = c.geometry->x, y = c.geometry->y;
    int out = -1;
    drag({{c.node}, {ZRV_DT_TRANSLATION}, ZRV_DRAG_SPECIFIC}, &out);
    EXPECT_EQ(out, c.out);
    EXPECT_NEAR(distance(a, q), 3.0, 1e-9);
    EXPECT_NEAR(distance(q, s), 4.0, 1e-9);
    if (c.out == ZRV_DRAG_SUCCEEDED) {
      EXPECT_NEAR(c.geometry->x, x + 0.05, 1e-9);
      EXPECT_NEAR(c.geometry->y, y + 0.02, 1e-9);
    }
  }
}

// A move is met exactly when the moved geometry stands where it was asked to go; where the
// constraints keep it away the move is solved, not exactly; without moved geometry the model is
// solved again and, as every constraint holds, exactly.
TEST_F(ChainMoveSketch, MoveOutcomeSaysWhetherTheMoveWasMetExactly) {
  const double small[9] = {1, 0, 0.05, 0, 1, 0.02, 0, 0, 1};
  const double off_circle[9] = {1, 0, 0.5, 0, 1, 0, 0, 0, 1};
  const struct {
    const char* what;
    ZRV2_g_node* node;
    zrv_test::FakeGeometry* geometry;
    const double* matrix;
    int outcome;
  } cases[] = {
      {"free end moved", ns, s, small, ZRV_M_AND_E_SOLVED_EXACTLY},
      {"point moved off its circle", nq, q, off_circle, ZRV_M_AND_E_SOLVED},
      {"nothing moved", nullptr, nullptr, nullptr, ZRV_M_AND_E_SOLVED_EXACTLY},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* nodes[] = {c.node};
    const double* matrices[] = {c.matrix};
    const double x = c.geometry != nullptr ? c.geometry->x : 0.0, y = c.geometry != nullptr ? c.geometry->y : 0.0;
    EXPECT_EQ(ZRV_move_and_evaluate(h, c.node != nullptr ? 1 : 0, c.node != nullptr ? nodes : nullptr,
                                    c.node != nullptr ? matrices : nullptr, nullptr, nullptr, ZRV_STANDARD_SOLVE),
              c.outcome);
    EXPECT_NEAR(distance(a, q), 3.0, 1e-9);
    EXPECT_NEAR(distance(q, s), 4.0, 1e-9);
    if (c.outcome == ZRV_M_AND_E_SOLVED_EXACTLY && c.geometry != nullptr) {
      EXPECT_NEAR(c.geometry->x, x + c.matrix[2], 1e-9);
      EXPECT_NEAR(c.geometry->y, y + c.matrix[5], 1e-9);
    }
  }
}
