// A scalable set solved numerically refreshes its members once the solution stands: a member whose
// shape follows other geometry is placed again under the set's final transform.

#include <gtest/gtest.h>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/geometry.h"
#include "numeric/derivative_context.h"
#include "nodes/d_node.h"
#include "sets/non_rigid_fixture.h"
#include "sets/non_rigid_set.h"
#include "sets/scalable_set_subdiagram.h"

namespace {

using non_rigid_test::NonRigidFixture;
using non_rigid_test::V;

// The segment (t, 0) on [0, 1], following the set's moves.
class Segment : public ZRV2_geometry {
 public:
  Segment(ZRV2_solve_state* state, ZRV2_manager_globals* context)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 1) {}
  void evaluate(double t, V* point, V* d1, V* d2, int transformed, int) override {
    if (point != nullptr) {
      *point = V(t, 0.0);
      finish_point(*point, transformed);
    }
    if (d1 != nullptr) *d1 = V(1.0, 0.0);
    if (d2 != nullptr) *d2 = V(0.0, 0.0);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 1.0;
    minimum = 0.0;
    return true;
  }
  V& reference_point(V& out, int transformed) override {
    out = V(0.0, 0.0);
    return finish_point(out, transformed);
  }
};

// A curve member whose shape is placed again at every refresh: it notes where the watched member
// stood then.
class FollowingCurve : public ZRV2_g_node {
 public:
  using ZRV2_g_node::ZRV2_g_node;
  int regenerate(int, int) override {
    ++refreshes;
    if (watched != nullptr) watched->geometry_object()->point_position(seen, 1);
    return 1;
  }
  ZRV2_g_node* watched = nullptr;
  V seen;
  int refreshes = 0;
};

class ScalableSetRefreshTest : public NonRigidFixture {};

// The set held at its fixed member point is scaled until its free member point reaches the line
// x = 3; the following curve was last placed with the set where the solution left it.
TEST_F(ScalableSetRefreshTest, MembersThatFollowOtherGeometryArePlacedUnderTheFinalTransform) {
  auto* s = new ZRV2_scalable_set_g_node(new ZRV2_geometry(SCALABLE_SET, nullptr, state(), ctx(), 1),
                                         &sys()->unknown_list, &sys()->statistics, ctx(), 1);
  const auto join = [&](ZRV2_g_node* g) {
    g->move_to_list(s->members, nullptr);
    g->move_to_back();
    return g;
  };
  join(point(0, 0, true));
  ZRV2_g_node* const free_member = join(point(2, 0));
  auto* curve = new FollowingCurve(new Segment(state(), ctx()), &sys()->unknown_list, kGKindParametric,
                                   &sys()->statistics, ctx(), 1, 0, 0, 0);
  join(curve);
  s->count_fixed_members();
  ASSERT_TRUE(curve->has_dependent_shape());
  curve->watched = free_member;
  ZRV2_d_node* const on =
      new ZRV2_d_node(nullptr, free_member, line(3, 0, 0, 1, true), &sys()->d_list, COINCIDENT, nullptr, 0);
  on->prepare_for_resolution();
  ZRV2_scalable_set_subdiagram sub(s, 1, ctx(), &sys()->statistics);
  ASSERT_EQ(2, sub.solve(0, 0));
  V moved;
  free_member->geometry_object()->point_position(moved, 1);
  EXPECT_NEAR(moved.x, 3.0, 1e-7);
  EXPECT_GT(curve->refreshes, 0);
  EXPECT_NEAR(curve->seen.x, moved.x, 1e-12);
  EXPECT_NEAR(curve->seen.y, moved.y, 1e-12);
}

// Re-reading the members that follow other geometry also hands them the set's point of the
// numerical solve (the origin outside one); a curve member's record takes the point the set turns
// about when the set's current transform is given with one.
TEST_F(ScalableSetRefreshTest, FollowingMembersTakeTheSetsReferencePoint) {
  auto* s = new ZRV2_scalable_set_g_node(new ZRV2_geometry(SCALABLE_SET, nullptr, state(), ctx(), 1),
                                         &sys()->unknown_list, &sys()->statistics, ctx(), 1);
  ZRV2_g_node* const anchor = point(0, 0, true);
  anchor->move_to_list(s->members, nullptr);
  auto* curve = new FollowingCurve(new Segment(state(), ctx()), &sys()->unknown_list, kGKindParametric,
                                   &sys()->statistics, ctx(), 1, 0, 0, 0);
  curve->move_to_list(s->members, nullptr);
  s->count_fixed_members();
  ASSERT_TRUE(curve->has_dependent_shape());

  ZRV2_derivative_context set_record;
  set_record.centre = V(2.0, 5.0);
  ZRV2_derivative_context curve_record;
  curve_record.centre = V(-1.0, -1.0);
  curve->resolution_data = &curve_record;
  ZRV2_derivative_context anchor_record;
  anchor_record.centre = V(7.0, 7.0);
  anchor->resolution_data = &anchor_record;

  struct Case {
    const char* name;
    ZRV2_derivative_context* set;
    V expected;
  } cases[] = {{"in a numerical solve", &set_record, V(2.0, 5.0)}, {"outside one", nullptr, V(0.0, 0.0)}};
  for (const Case& c : cases) {
    s->resolution_data = c.set;
    curve_record.centre = V(-1.0, -1.0);
    const int before = curve->refreshes;
    s->update_set_origin();
    EXPECT_EQ(curve->refreshes, before + 1) << c.name;
    EXPECT_EQ(curve_record.centre.x, c.expected.x) << c.name;
    EXPECT_EQ(curve_record.centre.y, c.expected.y) << c.name;
    // The fixed member follows nothing and keeps its record.
    EXPECT_EQ(anchor_record.centre.x, 7.0) << c.name;
  }

  s->resolution_data = &set_record;
  ZRV2_transform_2d identity;
  s->set_current_transform_about(identity, V(4.0, -3.0));
  EXPECT_EQ(s->derivative.centre.x, 4.0);
  EXPECT_EQ(set_record.centre.y, -3.0);
  EXPECT_EQ(curve_record.centre.x, 4.0);
  EXPECT_EQ(curve_record.centre.y, -3.0);
  EXPECT_EQ(anchor_record.centre.x, 7.0);  // a point member turns with the set's own column
  s->resolution_data = nullptr;
  curve->resolution_data = nullptr;
  anchor->resolution_data = nullptr;
}

}  // namespace
