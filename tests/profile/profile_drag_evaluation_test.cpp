// The drag step of the profile interface's drag request: the request's building mode decides whether
// a missed target fails the drag, a shared transform asks for the fixed jiggle, and request kind 5
// keeps the step in the dynamic phase.

#include <gtest/gtest.h>

#include <cmath>

#include "profile/drag_to_position.h"
#include "profile/profile_itf_impl.h"
#include "profile_fixture.h"

namespace {

class ProfileDragEvaluationTest : public ProfileFixture {
 protected:
  ZRV2_profile_itf_impl* itf() const { return h->profile_interface(m()); }
  double position(ZRV2_g_node* p, int axis) {
    double out[2];
    itf()->current_point_position(out, p);
    return out[axis];
  }
  // A point held at distance 5 from a fixed point at the origin, solved from (3, 4).
  ZRV2_g_node* point_on_fixed_circle() {
    ZRV2_g_node* const centre = point(0, 0);
    ZRV2_g_node* const p = point(3, 4);
    ZRV_fix(h, centre);
    EXPECT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 5.0, nullptr, nullptr), centre, p), nullptr);
    ZRV2_g_node* const all[] = {centre, p};
    EXPECT_EQ(ZRV_evaluate(h, 2, all, ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    return p;
  }
};

}  // namespace

TEST_F(ProfileDragEvaluationTest, BuildingModeDecidesWhetherAMissedTargetFailsTheDrag) {
  // The point is asked to go to (3, 9), off its circle; it can follow only partly. The request kind
  // is the profile component's own code and must not be read as the drag request.
  struct Case {
    int mode;
    int request_kind;
    int failed;
  };
  const Case cases[] = {
      {ZRV_DRAG_SPECIFIC, 0, 1},  // a specific drag that misses fails
      {ZRV_DRAG_POSSIBLE, 1, 0},  // a possible drag is met by what the constraints allow
      {ZRV_DRAG_POSSIBLE, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " kind " << c.request_kind);
    ZRV2_g_node* const p = point_on_fixed_circle();
    const double up[9] = {1, 0, 0, 0, 1, 5, 0, 0, 1};
    ZRV2_g_node* const nodes[] = {p};
    const double* const transforms[] = {up};
    ASSERT_EQ(itf()->drag_with_values(1, nodes, transforms, nullptr, nullptr, c.mode, c.request_kind), 0);
    int result = -1, failed = -1;
    EXPECT_EQ(itf()->drag_evaluate(ZRV_STANDARD_SOLVE, &result, &failed, 0.0), 0);
    EXPECT_NE(result, ZRV_EVAL_ABORTED);
    EXPECT_EQ(failed, c.failed);
    // Wherever the point went, it stays on its circle.
    EXPECT_NEAR(std::hypot(position(p, 0), position(p, 1)), 5.0, 1e-7);
    ZRV_erase_g(h, p);
  }
}

TEST_F(ProfileDragEvaluationTest, SharedTransformDragsWithTheFixedJiggle) {
  // Two points a distance 2 apart, moved together by one shared translation.
  ZRV2_g_node* const a = point(0, 0);
  ZRV2_g_node* const b = point(2, 0);
  ASSERT_NE(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, 2.0, nullptr, nullptr), a, b), nullptr);
  ZRV2_g_node* const nodes[] = {a, b};
  const double shift[9] = {1, 0, 1, 0, 1, 4, 0, 0, 1};
  ASSERT_EQ(itf()->drag_with_common_transform(2, nodes, shift, nullptr, ZRV_DRAG_SPECIFIC, 0), 0);
  int result = -1, failed = -1;
  itf()->drag_evaluate(ZRV_STANDARD_SOLVE, &result, &failed, 0.0);
  EXPECT_NE(result, ZRV_EVAL_ABORTED);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(a->dimension_system()->fixed_jiggle, 1);
  EXPECT_NEAR(position(a, 0), 1.0, 1e-7);
  EXPECT_NEAR(position(a, 1), 4.0, 1e-7);
  EXPECT_NEAR(position(b, 0), 3.0, 1e-7);
  EXPECT_NEAR(position(b, 1), 4.0, 1e-7);

  // A request with a transform per target jiggles them step by step.
  const double* const transforms[] = {shift, shift};
  ASSERT_EQ(itf()->drag_with_values(2, nodes, transforms, nullptr, nullptr, ZRV_DRAG_SPECIFIC, 0), 0);
  itf()->drag_evaluate(ZRV_STANDARD_SOLVE, &result, &failed, 0.0);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(a->dimension_system()->fixed_jiggle, 0);
  EXPECT_NEAR(std::hypot(position(b, 0) - position(a, 0), position(b, 1) - position(a, 1)), 2.0, 1e-7);
}

TEST_F(ProfileDragEvaluationTest, RequestKindFiveKeepsARe_EvaluatedSystemInTheDynamicStep) {
  for (const int kind : {0, 5}) {
    SCOPED_TRACE(kind);
    ZRV2_g_node* const p = point_on_fixed_circle();
    ZRV2_g_node* const all[] = {p};
    ASSERT_NE(ZRV_re_evaluate(h, 1, all, 0, ZRV_STANDARD_SOLVE), ZRV_EVAL_ABORTED);
    // The cached resolution as a re-evaluation prepared step by step leaves it.
    p->dimension_system()->cache_state = 2;
    const double turn[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};  // a quarter turn about the fixed centre
    ZRV2_g_node* const nodes[] = {p};
    const double* const transforms[] = {turn};
    ASSERT_EQ(itf()->drag_with_values(1, nodes, transforms, nullptr, nullptr, ZRV_DRAG_SPECIFIC, kind), 0);
    int result = -1, failed = -1;
    itf()->drag_evaluate(ZRV_STANDARD_SOLVE, &result, &failed, 0.0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(p->dimension_system()->evaluation_kind, kind == 5 ? 5 : 3);
    EXPECT_NEAR(std::hypot(position(p, 0), position(p, 1)), 5.0, 1e-7);
    ZRV_erase_g(h, p);
  }
}
