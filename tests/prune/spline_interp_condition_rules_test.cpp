// Two rigid cubic splines meet at a point Q, each held at Q at a fixed curve parameter (the end of
// the first, the start of the second), and each carries a first-derivative condition there. When
// the two condition vectors are parallel, a TANGENT between the splines at those same curve
// points is implied and goes PRUNED, while the point, drawn away from the join, is placed at it.
// Without a condition on the second spline, or with vectors that are not parallel, the TANGENT is
// not implied and stays.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "prune_fixture.h"
#include "zrv/zrv_curves.h"

namespace {

struct Point {
  double x, y;
};

// A cubic Bezier (clamped knots 0 0 0 0 1 1 1 1): it starts at P0 along 3 (P1 - P0) and ends at
// P3 along 3 (P3 - P2).
struct Bezier {
  std::array<Point, 4> p;
};

const Bezier kFirst{{{{0.0, 0.0}, {1.0, 1.2}, {2.0, 1.0}, {3.0, 0.0}}}};
// The second spline's answer starts at the first's end along (1, -1); it is drawn turned by 0.4
// about (3.5, 0) and shifted up.
Bezier second_drawn() {
  const Bezier answer{{{{3.0, 0.0}, {4.0, -1.0}, {5.0, -0.5}, {6.0, 0.5}}}};
  const double c = std::cos(0.4), s = std::sin(0.4);
  Bezier b = answer;
  for (Point& q : b.p) q = {3.5 + c * (q.x - 3.5) - s * q.y, 0.3 + s * (q.x - 3.5) + c * q.y};
  return b;
}

class SplineInterpConditionRules : public zrv_test::PruneSketch {
 protected:
  SplineInterpConditionRules() {
    app.enable_dimension_parameters();
    make_system();
  }

  // A rigid cubic spline over the Bezier, with one ALWAYS first-derivative condition at `t` when
  // `direction` is given.
  ZRV2_g_node* add_spline(const Bezier& b, zrv_test::FakeGeometry*& g, double t, const Point* direction) {
    double xy[8];
    for (int k = 0; k < 4; ++k) {
      xy[2 * k] = b.p[static_cast<std::size_t>(k)].x;
      xy[2 * k + 1] = b.p[static_cast<std::size_t>(k)].y;
    }
    double knots[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    double vector[2] = {direction != nullptr ? direction->x : 0.0, direction != nullptr ? direction->y : 0.0};
    double parameter[1] = {t};
    int type[1] = {ZRV_BS_ITYPE_DERIV1};
    int duration[1] = {ZRV_BS_IDURATION_ALWAYS};
    double weight[1] = {1.0};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 4;
    r.cp_vectors = xy;
    r.knots = knots;
    if (direction != nullptr) {
      r.mask |= ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES |
                ZRV_BS_INTERP_DURATIONS | ZRV_BS_INTERP_WEIGHTS;
      r.interp_n = 1;
      r.interp_vectors = vector;
      r.interp_parameters = parameter;
      r.interp_types = type;
      r.interp_durations = duration;
      r.interp_weights = weight;
    }
    g = app.add_point(0, 0, "spline");
    g->type = ZRV_SPLINE;
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, g, &r, &status);
    EXPECT_NE(node, nullptr) << "status " << status << " bad mask " << std::hex << r.bad_mask;
    if (node != nullptr) nodes.push_back(node);
    return node;
  }
  // A constraint of `type` between a and b held at help parameters ta on a and tb on b (each only
  // where the end lies on a curve, `fix_a` / `fix_b`).
  ZRV2_d_node* tie(int type, zrv_test::FakeGeometry* ga, ZRV2_g_node* a, double ta, bool fix_a,
                   zrv_test::FakeGeometry* gb, ZRV2_g_node* b, double tb, bool fix_b) {
    zrv_test::FakeDimension* const d = app.add_dimension(type, 0.0, ga, gb);
    d->has_parameters = true;
    d->parameters[0] = ta;
    d->parameters[1] = tb;
    ZRV2_d_node* const node = ZRV_add_d(h, d, a, b);
    EXPECT_NE(node, nullptr);
    if (node == nullptr) return nullptr;
    // The help parameter on a curve end: by geometry, or by end for constraints kept per end.
    auto hold = [&](ZRV2_g_node* curve, int end, int* token) {
      ZRV2_p_node* p = ZRV_parameter_node(h, token, curve, node);
      if (p == nullptr) p = ZRV_parameter_node_at_end(h, token, node, end);
      EXPECT_NE(p, nullptr);
      if (p != nullptr) ZRV_fix_p(h, p);
    };
    if (fix_a) hold(a, ZRV_CONSTRAINT_END_ONE, &tokens[0]);
    if (fix_b) hold(b, ZRV_CONSTRAINT_END_TWO, &tokens[1]);
    observer.watch(node);
    return node;
  }

  int tokens[2] = {0, 0};
  struct Join {
    ZRV2_d_node* tangent = nullptr;
    ZRV2_d_node* on_first = nullptr;
    ZRV2_d_node* on_second = nullptr;
    zrv_test::FakeGeometry* q = nullptr;
  };
  // The first spline fixed with its end derivative (3, -3) as a condition at t = 1, the second
  // spline free with `second_direction` (when given) as its derivative condition at t = 0, the
  // point Q on both and the TANGENT at the join.
  Join build(const Point* second_direction) {
    Join j;
    const Point end_direction{3.0, -3.0};
    zrv_test::FakeGeometry* gp = nullptr;
    ZRV2_g_node* const p = add_spline(kFirst, gp, 1.0, &end_direction);
    zrv_test::FakeGeometry* gr = nullptr;
    ZRV2_g_node* const r = add_spline(second_drawn(), gr, 0.0, second_direction);
    if (p == nullptr || r == nullptr) return j;
    ZRV_fix(h, p);
    j.q = app.add_point(3.4, 0.5);
    ZRV2_g_node* const q = add(j.q);
    j.on_first = tie(ZRV_COINCIDENT, gp, p, 1.0, true, j.q, q, 0.0, false);
    j.on_second = tie(ZRV_COINCIDENT, gr, r, 0.0, true, j.q, q, 0.0, false);
    j.tangent = tie(ZRV_TANGENT, gp, p, 1.0, true, gr, r, 0.0, true);
    return j;
  }
  // Q lands on the first spline's end, where the fixed help parameter holds it.
  void expect_q_at_the_join(const Join& j) {
    EXPECT_NEAR(j.q->x, 3.0, 1e-6);
    EXPECT_NEAR(j.q->y, 0.0, 1e-6);
  }
};

}  // namespace

TEST_F(SplineInterpConditionRules, ParallelConditionsAtTheJoinMakeTheTangentRedundant) {
  const Point along{3.0, -3.0};
  const Join j = build(&along);
  ASSERT_NE(j.tangent, nullptr);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(observer.status(j.tangent), PRUNED);
  // Nothing else goes: the two coincidences hold and report solved.
  EXPECT_FALSE(observer.released(j.on_first));
  EXPECT_FALSE(observer.released(j.on_second));
  EXPECT_EQ(ZRV_status_d(h, j.on_first), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, j.on_second), D_SOLVED);
  expect_q_at_the_join(j);
}

// Near misses: the TANGENT is what holds the second spline's direction, or it disagrees with the
// second condition; either way it is not implied and stays.
TEST_F(SplineInterpConditionRules, TangentThatTheConditionsDoNotImplyStays) {
  const Point across{3.0, -1.5};
  const Point* const cases[] = {nullptr, &across};
  for (const Point* second : cases) {
    SCOPED_TRACE(second == nullptr ? "no condition on the second spline" : "conditions not parallel");
    const Join j = build(second);
    ASSERT_NE(j.tangent, nullptr);
    evaluate();
    EXPECT_FALSE(observer.released(j.tangent));
    clear();
  }
}
