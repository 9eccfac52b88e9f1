// Geometry-node operations on the transform records: the end-of-stage restore with its change state,
// the undo exchanges and the hand-over of numerical steps.

#include <gtest/gtest.h>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "graph_walk_fixture.h"
#include "interface/solve_state.h"
#include "nodes/numeric_handover.h"
#include "numeric/derivative_context.h"

namespace {

using graph_test::GraphTest;

class RecordsTest : public GraphTest {
 protected:
  ZRV2_solve_state& state() { return dimension_system.counts.solve_state; }
  // A point with its own data (no outside owner).
  ZRV2_g_node* kit_point(double x, double y) {
    auto* geometry = new ZRV2_point(ZRV2_vector_2d(x, y), &state(), ctx());
    return new ZRV2_g_node(geometry, &list, kGKindPoint, &dimension_system.counts, ctx(), 1, 0, 0, 0);
  }
  // Sets the record of the current phase to a translation by (dx, dy).
  static void translate_record(ZRV2_g_node* g, double dx, double dy) {
    ZRV2_transform_2d t;
    t.translate(ZRV2_vector_2d(dx, dy));
    g->geometry_object()->set_current_transform_record(t);
  }
  static ZRV2_vector_2d position(ZRV2_g_node* g) {
    ZRV2_vector_2d v;
    return g->geometry_object()->point_position(v, 1);
  }
  static void expect_at(const ZRV2_vector_2d& v, double x, double y) {
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
  }
};

TEST_F(RecordsTest, RestorePutsThePositionBackAndMarksTheNodeUnchanged) {
  ZRV2_g_node* p = kit_point(1.0, 2.0);
  ZRV2_scoped_phase guard(2, &state(), 1);
  translate_record(p, 3.0, 4.0);
  p->set_change_state(0);
  expect_at(position(p), 4.0, 6.0);
  p->restore_geometry();
  expect_at(position(p), 1.0, 2.0);
  EXPECT_EQ(zrv2_change_code_for_mode(p), 2);
}

TEST_F(RecordsTest, RestoreMarksAnInternalNodeUnchangedToo) {
  ZRV2_g_node* star = add(nullptr, kGKindStarNode);
  star->set_change_state(1);
  star->restore_geometry();
  EXPECT_EQ(zrv2_change_code_for_mode(star), 2);
}

TEST_F(RecordsTest, InitialPositionExchangeIsItsOwnInverse) {
  ZRV2_g_node* p = kit_point(1.0, 2.0);
  ZRV2_scoped_phase guard(1, &state(), 1);
  translate_record(p, 3.0, 4.0);
  EXPECT_EQ(p->get_geometry_value_1(), 1);
  expect_at(position(p), -2.0, -2.0);
  EXPECT_EQ(p->get_geometry_value_1(), 1);
  expect_at(position(p), 4.0, 6.0);
}

TEST_F(RecordsTest, PreviousPositionExchangeSwapsTheBaseRecords) {
  ZRV2_g_node* p = kit_point(1.0, 2.0);
  ZRV2_scoped_phase guard(0, &state(), 1);
  translate_record(p, 3.0, 4.0);
  ZRV2_transform_2d r;
  const auto expect_record = [&](int n, double x, double y) {
    p->geometry_object()->get_transform_record(n, r);
    EXPECT_NEAR(r.tx, x, 1e-12);
    EXPECT_NEAR(r.ty, y, 1e-12);
  };
  EXPECT_EQ(p->get_geometry_value_2(), 1);
  expect_record(0, 0.0, 0.0);  // the inverse of the identity record 1
  expect_record(1, -3.0, -4.0);
  EXPECT_EQ(p->get_geometry_value_2(), 1);
  expect_record(0, 3.0, 4.0);
  expect_record(1, 0.0, 0.0);
}

TEST_F(RecordsTest, ExchangesLeaveInternalKindsAlone) {
  ZRV2_g_node* star = add(nullptr, kGKindStarNode);
  EXPECT_EQ(star->get_geometry_value_1(), 0);
  EXPECT_EQ(star->get_geometry_value_2(), 0);
}

TEST_F(RecordsTest, HandedOverStepMovesTheGeometryThroughItsRecord) {
  ZRV2_g_node* p = kit_point(1.0, 2.0);
  ZRV2_derivative_context record(p->geometry_object(), ZRV2_vector_2d(1.0, 2.0), 1.0);
  const double step[2] = {0.5, -1.0};
  zrv2_hand_over_increment(p, &record, step, 2);
  expect_at(position(p), 1.5, 1.0);
  EXPECT_EQ(p->resolution_data, nullptr);  // linked for the hand-over only
  // Without a record the node has no scales to read the step with: it stays put.
  p->apply_increment(step, 2);
  expect_at(position(p), 1.5, 1.0);
  zrv2_hand_over_increment(p, &record, nullptr, 2);
  zrv2_hand_over_increment(nullptr, &record, step, 2);
  expect_at(position(p), 1.5, 1.0);
}

}  // namespace
