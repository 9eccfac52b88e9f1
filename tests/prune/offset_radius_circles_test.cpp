// Circles of the offset distances about a point F of a curve K: Q lies where the circle of U's
// distance meets the offset U, D touches U at Q's parameter and the line H through Q is perpendicular
// to D (U's normal there). A point K2 of H on the second offset N then lies on the circle R of N's
// distance about F, so K2's coincidence with R is implied: the offset-curve rule of the tail releases
// it PRUNED and nothing else. The sketch goes through the interface and a whole evaluation, so the
// classes, the equality groups of the distances and the equal-parameter tie are the pass's own.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "evaluate/over_definition_pass.h"
#include "nodes/d_node.h"
#include "prune/equal_distance_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeDimension;
using zrv_test::FakeGeometry;

// The rule position after which each watched constraint was first seen PRUNED or REDUNDANT, and
// that status (a released constraint later follows its ends' solve).
class ReleaseWatch : public ZRV2_prune_observer {
 public:
  int rule_ran(int position, int answer) override {
    for (auto& [d, at] : released_at)
      if (at < 0 && (d->status == PRUNED || d->status == REDUNDANT)) {
        at = position;
        released_as[d] = d->status;
      }
    return answer;
  }
  std::map<ZRV2_d_node*, int> released_at;
  std::map<ZRV2_d_node*, int> released_as;
};

class OffsetRadiusCirclesTest : public zrv_test::EqualDistanceSketch {
 protected:
  OffsetRadiusCirclesTest() {
    app.enable_dimension_parameters();
    // K is the parabola y = u^2 over [-2, 2]; its offsets lie to the left of its direction (above it
    // at the vertex) at the distances the table holds.
    app.table().parametric_limits = [](double* upper, double* lower, void*) {
      *lower = -2.0;
      *upper = 2.0;
      return 1;
    };
    app.table().parametric_evaluator = [](double* p, double* d1, double* d2, void*, double u) {
      p[0] = u;
      p[1] = u * u;
      d1[0] = 1.0;
      d1[1] = 2.0 * u;
      d2[0] = 0.0;
      d2[1] = 2.0;
    };
    app.table().offset_orientation = [](void*, void*) { return static_cast<int>(ZRV_OFFSET_LEFT); };
    app.table().offset_distance = [](void* offset, void*) { return distances()[offset]; };
    app.table().update_offset_data = [](void* offset, void*, int, double distance, int) {
      distances()[offset] = distance;
    };
  }
  ~OffsetRadiusCirclesTest() override { distances().clear(); }
  static std::map<void*, double>& distances() {
    static std::map<void*, double> table;
    return table;
  }
  Node curve() {
    FakeGeometry* const g = app.add_point(0, 0, "K");
    g->type = ZRV_PARAMETRIC;
    return add(g, true);
  }
  Node offset(Node base, double distance) {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_PARAMETRIC;
    distances()[g] = distance;
    ZRV2_g_node* const n = ZRV_add_offset_g(h, g, base.node);
    EXPECT_NE(n, nullptr);
    all.push_back(n);
    return {g, n};
  }
  FakeDimension* with_parameters(int type, FakeGeometry* a, FakeGeometry* b) {
    FakeDimension* const d = app.add_dimension(type, 0.0, a, b);
    d->has_parameters = true;
    d->parameters[0] = 0.0;
    d->parameters[1] = 0.0;
    return d;
  }
  ZRV2_d_node* keep(ZRV2_d_node* d) {
    EXPECT_NE(d, nullptr);
    if (d != nullptr) watch.released_at[d] = -1;
    return d;
  }

  // Drawn solved: F at the vertex, Q = (0, 1) on U, K2 = (0, 2) on N, H the axis x = 0, D the line
  // y = 1. With `tangent_at_q` D's help parameter on U is tied to Q's; otherwise it is its own.
  void build(bool tangent_at_q) {
    const Node k = curve();
    const Node u = offset(k, 1.0);
    const Node n = offset(k, 2.0);
    const Node f = point(0, 0);
    const Node g = circle(0, 0, 1);
    const Node r = circle(0, 0, 2);
    const Node q = point(0, 1);
    const Node d = line(-1, 1, 1, 0);
    const Node normal = line(0, -1, 0, 1);
    const Node k2 = point(0, 2);
    keep(join(ZRV_COINCIDENT, f, k));
    keep(join(ZRV_CONCENTRIC, f, g));
    keep(join(ZRV_CONCENTRIC, f, r));
    // |K U| = radius of G and |K N| = radius of R: the groups turn these into members (REDUNDANT).
    equal(k, u, f, g);
    equal(k, n, f, r);
    keep(join(ZRV_COINCIDENT, q, g));
    ZRV2_d_node* const q_on_u = keep(ZRV_add_d(h, with_parameters(ZRV_COINCIDENT, q.owner, u.owner), q.node, u.node));
    if (tangent_at_q) {
      ZRV2_p_node* const at_q = ZRV_parameter_node(h, &token, u.node, q_on_u);
      ASSERT_NE(at_q, nullptr);
      keep(ZRV_add_dp(h, with_parameters(ZRV_TANGENT, d.owner, u.owner), d.node, at_q));
    } else {
      keep(ZRV_add_d(h, with_parameters(ZRV_TANGENT, d.owner, u.owner), d.node, u.node));
    }
    keep(join(ZRV_COINCIDENT, q, normal));
    keep(join(ZRV_PERPENDICULAR, normal, d));
    keep(join(ZRV_COINCIDENT, k2, normal));
    keep(join(ZRV_COINCIDENT, k2, n));
    k2_on_r = keep(join(ZRV_COINCIDENT, k2, r));
  }
  void evaluate_watched() {
    root()->prune_observer = &watch;
    evaluate();
    root()->prune_observer = nullptr;
  }

  ReleaseWatch watch;
  ZRV2_d_node* k2_on_r = nullptr;
  int token = 0;
};

constexpr int kOffsetCurvesTail = zrv2_tail_position(60);

TEST_F(OffsetRadiusCirclesTest, PointOfTheSecondOffsetOnTheNormalLeavesItsCircle) {
  build(true);
  evaluate_watched();
  EXPECT_EQ(watch.released_at[k2_on_r], kOffsetCurvesTail);
  EXPECT_EQ(watch.released_as[k2_on_r], PRUNED);
  // Nothing else goes up to and including the offset-curve rule.
  for (const auto& [d, at] : watch.released_at) {
    if (d == k2_on_r) continue;
    EXPECT_TRUE(at < 0 || at > kOffsetCurvesTail) << "kind " << d->kind << " released at " << at;
  }
}

// Near miss: D's contact on U is not tied to Q's parameter, so H need not be U's normal at Q and
// the offset-curve rule leaves K2 on R alone.
TEST_F(OffsetRadiusCirclesTest, TangentAtItsOwnParameterImpliesNothing) {
  build(false);
  evaluate_watched();
  EXPECT_NE(watch.released_at[k2_on_r], kOffsetCurvesTail);
}

}  // namespace
