// A circle whose curvature is held equal to a free curve's at a settled help parameter: where the
// curve bends the other way there (negative signed curvature), no circle can match it and the
// group is not given to the numerical solver; a convex stretch, an opposite alignment or a help
// parameter still open leaves the group to it.

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/p_node.h"
#include "rows_fixture.h"

namespace rows_test {
namespace {

using V = ZRV2_vector_2d;

// The arc (t, bend t^2 / 4) on [-2, 2]: bend +1 turns left (convex), -1 turns right (concave).
class BentArc : public ZRV2_geometry {
 public:
  BentArc(ZRV2_solve_state* state, ZRV2_manager_globals* context, double bend)
      : ZRV2_geometry(PARAMETRIC, nullptr, state, context, 0), bend_(bend) {}
  void evaluate(double t, V* point, V* d1, V* d2, int transformed, int) override {
    if (point != nullptr) {
      *point = V(t, 0.25 * bend_ * t * t);
      finish_point(*point, transformed);
    }
    if (d1 != nullptr) *d1 = V(1.0, 0.5 * bend_ * t);
    if (d2 != nullptr) *d2 = V(0.0, 0.5 * bend_);
  }
  bool limits(double& maximum, double& minimum) override {
    maximum = 2.0;
    minimum = -2.0;
    return true;
  }
  bool cached_limits(double& maximum, double& minimum) override { return limits(maximum, minimum); }
  V& reference_point(V& out, int transformed) override {
    out = V(0.0, 0.0);
    return finish_point(out, transformed);
  }

 private:
  double bend_;
};

struct Case {
  const char* name;
  double bend;   // the arc's bend at the help point
  bool aligned;  // the user's constraint asks for equal (not opposite) curvatures
  bool settled;  // the marking settled the arc's help parameter
  int unsuitable;
};

class EqualCurvatureRefusal : public RowsFixture, public ::testing::WithParamInterface<Case> {
 protected:
  ~EqualCurvatureRefusal() override {
    sub.constraint_records.clear();  // the records name the members erased below
    while (dims.head != nullptr) static_cast<ZRV2_v_node*>(dims.head)->erase();
  }
  ZRV2_g_node* arc(double bend) {
    auto* geometry = new BentArc(dimension_system.counts.state(), context(), bend);
    auto* g = new ZRV2_g_node(geometry, &unknowns, kGKindParametric, &dimension_system.counts, context(), 1, 0, 0, 0);
    g->reset_for_evaluation(0);
    return g;
  }
};

TEST_P(EqualCurvatureRefusal, CircleAgainstABendOfTheOtherSense) {
  const Case& c = GetParam();
  ZRV2_g_node* circle_node = circle(0, 3, 2);
  ZRV2_g_node* curve = arc(c.bend);
  auto* user = new ZRV2_equal_derivative_d_node(circle_node, curve, &dims, EQUAL_CURVATURE, nullptr);
  ASSERT_NE(user->dimension_data(), nullptr);
  user->dimension_data()->assign_flag(kEqualDerivativeAligned, c.aligned);
  auto* group = new ZRV2_equal_cur(&unknowns, 1, &dimension_system.counts, context());
  group->reset_for_evaluation(0);
  user->equality_group = group;
  // The arc's member first, so that the circle's member leads the group and refers to the arc's.
  ZRV2_equal_der_d_node* on_arc = zrv2_make_equal_derivative_member(
      curve, EQUAL_CURVATURE, static_cast<ZRV2_ap_node*>(user->second_link()), nullptr, group, &unknowns, &dims, user);
  ZRV2_equal_der_d_node* on_circle =
      zrv2_make_equal_derivative_member(circle_node, EQUAL_CURVATURE, static_cast<ZRV2_ap_node*>(user->first_link()),
                                        nullptr, group, &unknowns, &dims, user);
  ASSERT_NE(on_arc, nullptr);
  ASSERT_NE(on_circle, nullptr);
  ASSERT_EQ(zrv2_equal_group_reference(on_circle), on_arc);
  ZRV2_p_node* p = nullptr;
  ASSERT_EQ(zrv2_find_help_point(curve, on_arc, &p), 1);
  ASSERT_NE(p, nullptr);
  if (c.settled) p->set_flags(ZRV2_p_node::kParameterDetermined);
  ASSERT_NEAR(zrv2_p_node_parameter(p), 0.0, 2.0);  // a point of the arc

  record(circle_node, {0, 1, 2});
  record(curve, {3, 4, 5});
  sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(on_circle, 1));
  sub.constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(on_arc, 1));
  EXPECT_EQ(sub.unsuitable_for_numerical(), c.unsuitable);
}

INSTANTIATE_TEST_SUITE_P(Cases, EqualCurvatureRefusal,
                         ::testing::Values(Case{"ConcaveEqual", -1.0, true, true, 1},
                                           Case{"ConvexEqual", 1.0, true, true, 0},
                                           Case{"ConcaveOpposite", -1.0, false, true, 0},
                                           Case{"ConcaveOpen", -1.0, true, false, 0}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace rows_test
