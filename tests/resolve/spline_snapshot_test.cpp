/*
 * Checks that a snapshot of a rigid spline puts its control points, knots and condition parameters
 * back after they change, and that a support transform saver with nothing to save leaves its nodes
 * alone. The node class hands out sizes and conditions through the virtual calls of the solver's
 * node interface, and its geometry keeps the numbers in vectors. The tests write to those vectors
 * directly, behind the snapshot's back, then call restore and read them again. A snapshot must be
 * taken before the change, since it is built from the node's state at construction.
 */
#include <vector>

#include "nodes/geometry_node.h"
#include "resolve/spline_snapshot.h"
#include "resolve/support_transform_saver.h"
#include "resolve_fixture.h"
#include "splines/ic_node.h"

namespace resolve_test {
namespace {

// A spline geometry that keeps its control points and knots in plain arrays.
class ArraySplineGeometry : public ZRV2_geometry {
 public:
  ArraySplineGeometry(ZRV2_solve_state* state, ZRV2_manager_globals* context, int points, int order)
      : ZRV2_geometry(SPLINE, nullptr, state, context, 1), order_(order), points_(points), knots_(points + order) {
    // Point i is (i, i squared) and knot i is 0.5 * i, so every entry has its own value and a
    // restored one can be told from its neighbours. Point 11 is (11, 121) and knot 15 is 7.5.
    for (int i = 0; i < points; ++i) points_[i] = ZRV2_vector_2d(i, i * i);
    for (int i = 0; i < points + order; ++i) knots_[i] = 0.5 * i;
  }
  int spline_order() override { return order_; }
  int spline_control_point_count() override { return static_cast<int>(points_.size()); }
  ZRV2_vector_2d& spline_control_point(ZRV2_vector_2d& out, int index, int) override {
    // The checked access throws on an index out of range, so a caller that runs past the end fails
    // the test instead of touching stray memory.
    out = points_.at(static_cast<std::size_t>(index));
    return out;
  }
  double spline_knot(int index) override { return knots_.at(static_cast<std::size_t>(index)); }
  void set_spline_control_point(int index, const ZRV2_vector_2d& p) override {
    points_.at(static_cast<std::size_t>(index)) = p;
  }
  void set_spline_knot(int index, double value) override { knots_.at(static_cast<std::size_t>(index)) = value; }

  int order_;
  std::vector<ZRV2_vector_2d> points_;
  std::vector<double> knots_;
};

// A spline node over the array geometry with interpolation conditions of its own.
class ArraySplineNode : public ZRV2_g_node {
 public:
  ArraySplineNode(ZRV2_solve_state* state, ZRV2_manager_globals* context, int points, int conditions, int rigid)
      : ZRV2_g_node(nullptr, context), rigid_(rigid), conditions_(static_cast<std::size_t>(conditions)) {
    spline_ = new ArraySplineGeometry(state, context, points, 4);
    geometry = spline_;
    for (int i = 0; i < conditions; ++i) conditions_[static_cast<std::size_t>(i)].set_parameter(0.1 * i);
  }
  ~ArraySplineNode() override {
    // The node owns the geometry, and the base class pointer refers to the same object. It is
    // cleared because the base destructor runs after this body and would otherwise see a dangling
    // pointer.
    delete spline_;
    geometry = nullptr;
  }
  int is_spline() override { return 1; }
  int is_spline_rigid() override { return rigid_; }
  int control_point_total() override { return spline_->spline_control_point_count(); }
  int interp_condition_count() override { return static_cast<int>(conditions_.size()); }
  ZRV2_ic_node* interp_condition_2(int index) override {
    return index >= 0 && index < interp_condition_count() ? &conditions_[static_cast<std::size_t>(index)] : nullptr;
  }

  int rigid_;
  ArraySplineGeometry* spline_;
  // Callers receive pointers into this vector, so it must not be resized while they are in use.
  std::vector<ZRV2_ic_node> conditions_;
};

class ResolvedSplineSnapshotTest : public ResolveFixture {};

TEST_F(ResolvedSplineSnapshotTest, RigidSplineShapeIsPutBack) {
  // 12 control points: more than the 10 the point array keeps inline.
  ArraySplineNode node(&state, ctx(), 12, 3, 1);
  ZRV2_spline_snapshot snapshot(&node);
  EXPECT_FALSE(snapshot.control_points.is_inline());
  EXPECT_EQ(snapshot.control_points.count(), 12);
  // 12 control points plus order 4 make 16 knots.
  EXPECT_EQ(snapshot.knots.size(), 16);
  EXPECT_EQ(snapshot.condition_parameters.size(), 3);

  // The last entry of each array is changed, which also shows that the copy reaches the end.
  node.spline_->points_[11] = ZRV2_vector_2d(-5.0, -5.0);
  node.spline_->knots_[15] = 99.0;
  node.conditions_[2].set_parameter(0.9);
  EXPECT_EQ(snapshot.restore(), 1);
  expect_near(node.spline_->points_[11], 11.0, 121.0);
  EXPECT_EQ(node.spline_->knots_[15], 7.5);
  EXPECT_DOUBLE_EQ(node.conditions_[2].parameter(), 0.2);
}

TEST_F(ResolvedSplineSnapshotTest, SplineThatIsNotRigidKeepsAnEmptySnapshot) {
  ArraySplineNode node(&state, ctx(), 4, 1, 0);
  ZRV2_spline_snapshot snapshot(&node);
  EXPECT_EQ(snapshot.control_points.count(), 0);
  // This edit has to survive restore, because nothing was recorded for a node that is not rigid.
  node.spline_->points_[0] = ZRV2_vector_2d(7.0, 7.0);
  EXPECT_EQ(snapshot.restore(), 0);
  expect_near(node.spline_->points_[0], 7.0, 7.0);
  ZRV2_spline_snapshot none(nullptr);
  EXPECT_EQ(none.restore(), 0);
}

TEST_F(ResolvedSplineSnapshotTest, SplineThatLostControlPointsTakesBackWhatFits) {
  ArraySplineNode node(&state, ctx(), 6, 0, 1);
  ZRV2_spline_snapshot snapshot(&node);
  // The snapshot holds 6 points and 10 knots, while the spline now has 4 and 8. Writing back point
  // 4 or knot 8 would throw, so restore must stop at the current sizes.
  node.spline_->points_.resize(4);
  node.spline_->knots_.resize(8);
  node.spline_->points_[3] = ZRV2_vector_2d(0.0, 0.0);
  EXPECT_EQ(snapshot.restore(), 1);
  expect_near(node.spline_->points_[3], 3.0, 9.0);
}

TEST_F(ResolvedSplineSnapshotTest, SaverWithoutSupportedPartnersSavesNothing) {
  ArraySplineNode a(&state, ctx(), 4, 0, 0);
  ArraySplineNode b(&state, ctx(), 4, 0, 0);
  // Gives the geometry a transform other than identity, so that a reset would show in the last
  // check.
  a.spline_->translate(ZRV2_vector_2d(1.0, 0.0), 0);
  ZRV2_stack<ZRV2_g_node> partners;
  partners.push(&a);
  partners.push(&b);
  ZRV2_support_transform_saver saver(partners, 1);
  EXPECT_EQ(saver.saved.count(), 0u);
  EXPECT_EQ(saver.restore(), 0);
  EXPECT_EQ(saver.restore(), 0);
  EXPECT_FALSE(a.spline_->record(2).is_identity(1e-15, 1e-15));  // nothing was reset
}

}  // namespace
}  // namespace resolve_test
