// Moves of a move-and-evaluate call: the move record made from the caller's matrices and radii, the
// moves put on and taken off the geometry only during a move, the pending-move scope, and the test
// for an exact move.

#include "evaluate/pending_move_scope.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/values/transform_2d.h"
#include "partition_fixture.h"
#include "zrv/zrv_enums.h"

namespace {

using partition_test::PartitionTest;

struct Matrix {
  double m[9];
};

Matrix translation(double x, double y) { return {{1, 0, x, 0, 1, y, 0, 0, 1}}; }
Matrix half_turn_about(double x, double y) { return {{-1, 0, 2 * x, 0, -1, 2 * y, 0, 0, 1}}; }

class PendingMovesTest : public PartitionTest {
 protected:
  static ZRV2_transform_2d current(ZRV2_g_node* g) {
    ZRV2_transform_2d t;
    g->geometry_object()->current_transform(t);
    return t;
  }
  static bool unmoved(ZRV2_g_node* g) {
    const ZRV2_transform_2d t = current(g);
    return t.tx == 0.0 && t.ty == 0.0 && t.c == 1.0 && t.s == 0.0 && t.rc1 == 0.0;
  }
  // Records one node's move.
  void record_one(ZRV2_g_node* g, const Matrix* matrix, const double* value = nullptr) {
    ZRV2_g_node* nodes[] = {g};
    const double* matrices[] = {matrix != nullptr ? matrix->m : nullptr};
    ASSERT_EQ(root()->record_moves(1, nodes, matrices, value, nullptr), 1);
  }
};

TEST_F(PendingMovesTest, RecordMovesCodesEachNodeByKindAndRequest) {
  struct Case {
    const char* what;
    bool is_circle;
    bool with_matrix;
    double value;  // NaN: no value given
    int code;
    double radius_change;
  };
  const double none = std::nan("");
  const Case cases[] = {
      {"circle moved and resized", true, true, 3.0, kMoveTransformAndSize, 2.0},
      {"circle resized only", true, false, 3.0, kMoveSize, 2.0},
      {"circle with a negative radius: matrix alone", true, true, -1.0, kMoveTransform, 0.0},
      {"circle with a NaN radius and no matrix: no move", true, false, std::nan(""), kMoveTransform, 0.0},
      {"point moved", false, true, none, kMoveTransform, 0.0},
      {"point with a value: the value is ignored", false, false, 5.0, kMoveTransform, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_g_node* g = c.is_circle ? circle(root(), 1.0) : point(root(), 1, 1);
    const Matrix m = translation(1, 2);
    ZRV2_g_node* nodes[] = {g};
    const double* matrices[] = {c.with_matrix ? m.m : nullptr};
    const double values[] = {c.value};
    ASSERT_EQ(root()->record_moves(1, nodes, matrices, std::isnan(c.value) && !c.is_circle ? nullptr : values, nullptr),
              1);
    EXPECT_EQ(root()->move_count, 1);
    EXPECT_EQ(root()->moved_nodes[0], g);
    EXPECT_EQ(root()->move_codes[0], c.code);
    EXPECT_NE(g->flags & ZRV2_g_node::kPendingMoveFlag, 0u);
    const ZRV2_transform_2d& t = root()->move_transforms[0];
    EXPECT_NEAR(t.rc1, c.radius_change, 1e-12);
    EXPECT_DOUBLE_EQ(t.tx, c.with_matrix ? 1.0 : 0.0);
    EXPECT_DOUBLE_EQ(t.ty, c.with_matrix ? 2.0 : 0.0);
    EXPECT_DOUBLE_EQ(t.c, 1.0);
    EXPECT_DOUBLE_EQ(t.s, 0.0);
    EXPECT_EQ(root()->move_matrix_rejected, 0);
  }
  EXPECT_EQ(root()->evaluation_kind, kEvaluationMove);
  EXPECT_EQ(root()->solve_phase(), 1);
}

TEST_F(PendingMovesTest, RecordMovesHandlesEmptyAndRefusedInput) {
  // No nodes: nothing is allocated, the system is still put into a move.
  EXPECT_EQ(root()->record_moves(0, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(root()->move_count, 0);
  EXPECT_EQ(root()->moved_nodes, nullptr);
  EXPECT_EQ(root()->evaluation_kind, kEvaluationMove);
  EXPECT_EQ(root()->record_moves(3, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(root()->move_count, 0);

  // A null entry is kept in order and does not move.
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* nodes[] = {nullptr, p};
  EXPECT_EQ(root()->record_moves(2, nodes, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(root()->moved_nodes[0], nullptr);
  EXPECT_EQ(root()->moved_nodes[1], p);

  // A sheared matrix is still used but marks the call as not exact.
  const Matrix sheared = {{1, 0.5, 1, 0, 1, 0, 0, 0, 1}};
  record_one(p, &sheared);
  EXPECT_EQ(root()->move_matrix_rejected, 1);
  EXPECT_EQ(root()->move_codes[0], kMoveTransform);
  EXPECT_EQ(root()->apply_pending_moves(), 1);
  EXPECT_FALSE(root()->moves_met_exactly());
}

TEST_F(PendingMovesTest, MovesAreAppliedAndWithdrawnOnlyDuringAMove) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* other = point(root(), 5, 5);
  const Matrix m = translation(1, 2);
  record_one(p, &m);

  root()->set_evaluation_kind(kEvaluationNone);
  EXPECT_EQ(root()->apply_pending_moves(), 0);
  EXPECT_EQ(root()->apply_pending_move(p), 0);
  EXPECT_TRUE(unmoved(p));

  root()->set_evaluation_kind(kEvaluationMove);
  EXPECT_EQ(root()->apply_pending_moves(), 1);
  EXPECT_DOUBLE_EQ(current(p).tx, 1.0);
  EXPECT_DOUBLE_EQ(current(p).ty, 2.0);
  EXPECT_TRUE(unmoved(other));
  EXPECT_EQ(root()->apply_pending_move(other), 0);  // not moved by this call

  EXPECT_EQ(root()->withdraw_pending_moves(), 1);
  EXPECT_TRUE(unmoved(p));
  EXPECT_EQ(root()->apply_pending_move(p), 1);
  EXPECT_DOUBLE_EQ(current(p).tx, 1.0);
  EXPECT_EQ(ctx()->flag_pool, 0u);
}

TEST_F(PendingMovesTest, ScopeMovesFlaggedNodesOnceAndPutsThemBack) {
  ZRV2_g_node* p = point(root(), 0, 0);
  ZRV2_g_node* c = circle(root(), 2.0);
  ZRV2_g_node* idle = point(root(), 3, 3);
  ZRV2_g_node* nodes[] = {p, c};
  const Matrix m = translation(4, 0);
  const double* matrices[] = {m.m, m.m};
  ASSERT_EQ(root()->record_moves(2, nodes, matrices, nullptr, nullptr), 1);
  {
    ZRV2_pending_move_scope scope(&ctx()->flag_pool);
    EXPECT_EQ(scope.apply(p, p, nullptr, idle), 1);
    EXPECT_EQ(scope.owning_system(), root());
    EXPECT_DOUBLE_EQ(current(p).tx, 4.0);
    EXPECT_TRUE(unmoved(c));
    EXPECT_TRUE(unmoved(idle));
    EXPECT_EQ(scope.apply(p, nullptr, nullptr, nullptr), 0);  // already moved by this scope
    EXPECT_EQ(scope.apply(nullptr, c, nullptr, nullptr), 1);
    EXPECT_DOUBLE_EQ(current(c).tx, 4.0);
  }
  EXPECT_TRUE(unmoved(p));
  EXPECT_TRUE(unmoved(c));
  EXPECT_EQ(p->mark_word, 0u);
  EXPECT_EQ(ctx()->flag_pool, 0u);

  // Outside a move evaluation nothing moves, though the flag stays on the node.
  root()->set_evaluation_kind(kEvaluationNone);
  ZRV2_pending_move_scope scope(&ctx()->flag_pool);
  EXPECT_EQ(scope.apply(p, c, nullptr, nullptr), 0);
  EXPECT_TRUE(unmoved(p));
}

TEST_F(PendingMovesTest, ExactMoveNeedsTheGeometryWhereItWasAskedToGo) {
  ZRV2_g_node* p = point(root(), 1, 1);
  const Matrix m = translation(2, 0);
  record_one(p, &m);
  EXPECT_FALSE(root()->moves_met_exactly());  // still at the old place
  root()->apply_pending_moves();
  EXPECT_TRUE(root()->moves_met_exactly());

  // A half turn about a point of the line puts the line on itself, reversed: not an exact move when
  // the solve leaves the line as it was.
  ZRV2_g_node* l = line(root(), 0, 0, 1, 0);
  const Matrix turn = half_turn_about(0, 0);
  record_one(l, &turn);
  EXPECT_FALSE(root()->moves_met_exactly());
  root()->apply_pending_moves();
  EXPECT_TRUE(root()->moves_met_exactly());

  // No moves at all: nothing to compare.
  root()->record_moves(0, nullptr, nullptr, nullptr, nullptr);
  EXPECT_TRUE(root()->moves_met_exactly());
}

}  // namespace
