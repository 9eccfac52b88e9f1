// Circles of the offset distances about a point F of a curve K: Q lies where the circle of U's
// distance meets the offset U, D touches U at Q's parameter and the line H through Q is perpendicular
// to D (U's normal there). A point K2 of H on the second offset N then lies on the circle R of N's
// distance about F, so K2's coincidence with R is implied: the radius-circle step of the offset-curve
// rule releases it PRUNED. The sketch goes through the interface and a whole evaluation, so the
// classes, the equality groups of the distances and the equal-parameter tie are the pass's own.
//
// The step reads D's contact on U through the equal-parameter tie with Q, so the tie must still
// stand when the offset-curve rule runs. Where Q is not given on D, the equal-parameter point rule of
// the loop adds Q's coincidence with D, the parameter rule prunes it (Q and D's contact share a
// parameter of U) and the finishing rule of the equal parameters then gives the tie up as well: the
// step no longer sees D's contact at Q, and the offset equal-parameter rule right after it releases
// K2 on R from the circle about F instead. Given Q on D, only that coincidence goes (implied by the
// tie) and the tie stays for the step.
// Solved from moved starts, the sketch is measured here: every incidence, the tangency at Q, the
// perpendicular and the radii against the offset distances.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>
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
 public:
  // How D touches U: at Q's parameter with Q also given on D, at Q's parameter alone, or at a
  // parameter of its own.
  enum class Contact { kTiedThroughQ, kTiedOnly, kOwnParameter };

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
      if (p != nullptr) {
        p[0] = u;
        p[1] = u * u;
      }
      if (d1 != nullptr) {
        d1[0] = 1.0;
        d1[1] = 2.0 * u;
      }
      if (d2 != nullptr) {
        d2[0] = 0.0;
        d2[1] = 2.0;
      }
    };
    app.table().offset_orientation = [](void*, void*) { return static_cast<int>(ZRV_OFFSET_LEFT); };
    app.table().offset_distance = [](void* offset, void*) { return distances()[offset]; };
    app.table().update_offset_data = [](void* offset, void*, int, double distance, int) {
      distances()[offset] = distance;
    };
    app.table().parametric_n_discons = [](void*) { return 0; };
    // The base fixture registered the table before the curve and offset slots were filled.
    app.register_with(h);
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
  // y = 1.
  void build(Contact contact) {
    const bool tangent_at_q = contact != Contact::kOwnParameter;
    k = curve();
    u = offset(k, 1.0);
    n = offset(k, 2.0);
    f = point(0, 0);
    g = circle(0, 0, 1);
    r = circle(0, 0, 2);
    q = point(0, 1);
    d = line(-1, 1, 1, 0);
    normal = line(0, -1, 0, 1);
    k2 = point(0, 2);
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
    if (contact == Contact::kTiedThroughQ) q_on_d = keep(join(ZRV_COINCIDENT, q, d));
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
  // The parameter u at which p lies on K's normal (p - K(u) normal to K'(u)) with the signed distance
  // nearest `expected` (positive on the offsets' side). The offsets here are wider than K's radius of
  // curvature at the vertex, so a point may lie on several normals: the roots are bracketed on a fine
  // grid and refined by bisection, and the one at the expected distance is kept.
  struct Foot {
    double u = 0.0;
    double signed_distance = 0.0;
  };
  static Foot foot_at_distance(const FakeGeometry* p, double expected) {
    const auto normal_part = [p](double u) { return (p->x - u) + (p->y - u * u) * 2.0 * u; };
    const auto signed_distance = [p](double u) {
      return ((p->x - u) * -2.0 * u + (p->y - u * u)) / std::hypot(1.0, 2.0 * u);
    };
    Foot best{0.0, HUGE_VAL};
    for (int i = 0; i < 4000; ++i) {
      double lo = -2.0 + i * 0.001;
      double hi = lo + 0.001;
      if (normal_part(lo) * normal_part(hi) > 0.0) continue;
      for (int j = 0; j < 60; ++j) {
        const double mid = 0.5 * (lo + hi);
        if (normal_part(lo) * normal_part(mid) <= 0.0) hi = mid;
        else lo = mid;
      }
      const Foot here{0.5 * (lo + hi), signed_distance(0.5 * (lo + hi))};
      if (std::fabs(here.signed_distance - expected) < std::fabs(best.signed_distance - expected)) best = here;
    }
    return best;
  }

  ReleaseWatch watch;
  Node k, u, n, f, g, r, q, d, normal, k2;
  ZRV2_d_node* k2_on_r = nullptr;
  ZRV2_d_node* q_on_d = nullptr;
  int token = 0;
};

// The parameter rule and the offset-curve rule.
constexpr int kParameterConstraintsTail = zrv2_tail_position(16);
constexpr int kOffsetCurvesTail = zrv2_tail_position(60);

// Which rule releases K2 on R: the radius-circle step, as the tie of D's contact with Q stands in
// both models (with the tie alone, the coincidence of Q with D that the pass adds for it is pruned as
// implied, and the tie is kept: it was given up there, and the offset equal-parameter rule released
// K2 on R instead). Nothing else goes up to and including the offset-curve rule, but for Q on D,
// implied by the tie and pruned by the parameter rule.
class OffsetRadiusCircleReleaseTest
    : public OffsetRadiusCirclesTest,
      public ::testing::WithParamInterface<std::pair<OffsetRadiusCirclesTest::Contact, int>> {};

TEST_P(OffsetRadiusCircleReleaseTest, PointOfTheSecondOffsetOnTheNormalLeavesItsCircle) {
  build(GetParam().first);
  evaluate_watched();
  EXPECT_EQ(watch.released_at[k2_on_r], GetParam().second);
  EXPECT_EQ(watch.released_as[k2_on_r], PRUNED);
  if (q_on_d != nullptr) {
    EXPECT_EQ(watch.released_at[q_on_d], kParameterConstraintsTail);
    EXPECT_EQ(watch.released_as[q_on_d], PRUNED);
  }
  for (const auto& [d, at] : watch.released_at) {
    if (d == k2_on_r || d == q_on_d) continue;
    EXPECT_TRUE(at < 0 || at > kOffsetCurvesTail) << "kind " << d->kind << " released at " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(
    TieOfTheContact, OffsetRadiusCircleReleaseTest,
    ::testing::Values(std::make_pair(OffsetRadiusCirclesTest::Contact::kTiedThroughQ, kOffsetCurvesTail),
                      std::make_pair(OffsetRadiusCirclesTest::Contact::kTiedOnly, kOffsetCurvesTail)));

// From moved starts (Q off both U and G, D lifted off U, H turned, R grown, K2 off H and N) the
// model solves with K2 on R released by the rule, and every relation holds by measurement: Q and K2
// lie on the offsets at the circles' radii, D touches U at Q, H is U's normal there and passes K2.
TEST_F(OffsetRadiusCirclesTest, SolvesFromMovedStartsWithTheImpliedCoincidenceReleased) {
  build(Contact::kTiedThroughQ);
  q.owner->x = 0.3;
  d.owner->y = 1.3;
  normal.owner->dx = std::sin(0.2);
  normal.owner->dy = std::cos(0.2);
  r.owner->radius = 2.4;
  k2.owner->x = 0.3;
  k2.owner->y = 2.2;
  evaluate_watched();
  EXPECT_EQ(watch.released_at[k2_on_r], kOffsetCurvesTail);
  EXPECT_EQ(watch.released_as[k2_on_r], PRUNED);
  for (const auto& [c, at] : watch.released_at) {
    EXPECT_TRUE(c->status == RESOLVED || c->status == PRUNED || c->status == REDUNDANT)
        << "kind " << c->kind << " status " << c->status;
  }

  constexpr double kTol = 1e-6;
  const double du = distances()[u.owner];
  const double dn = distances()[n.owner];
  // F on K, the circles about F with the offsets' distances as radii.
  EXPECT_NEAR(f.owner->y, f.owner->x * f.owner->x, kTol);
  EXPECT_NEAR(distance(f.owner, g.owner), 0.0, kTol);
  EXPECT_NEAR(distance(f.owner, r.owner), 0.0, kTol);
  EXPECT_NEAR(g.owner->radius, du, kTol);
  EXPECT_NEAR(r.owner->radius, dn, kTol);
  // Q on G and U, K2 on N and R (R measured, though its coincidence was released).
  const Foot at_q = foot_at_distance(q.owner, du);
  const Foot at_k2 = foot_at_distance(k2.owner, dn);
  EXPECT_NEAR(at_q.signed_distance, du, kTol);
  EXPECT_NEAR(at_k2.signed_distance, dn, kTol);
  EXPECT_NEAR(distance(q.owner, f.owner), g.owner->radius, kTol);
  EXPECT_NEAR(distance(k2.owner, f.owner), r.owner->radius, kTol);
  // D touches U at Q: through Q along K's tangent at Q's foot (offsets share their base's tangents).
  EXPECT_NEAR(side(q.owner, d.owner), 0.0, kTol);
  EXPECT_NEAR(d.owner->dx * 2.0 * at_q.u - d.owner->dy, 0.0, kTol * std::hypot(1.0, 2.0 * at_q.u));
  // H through Q and K2, perpendicular to D; K2 then shares Q's foot on K.
  EXPECT_NEAR(side(q.owner, normal.owner), 0.0, kTol);
  EXPECT_NEAR(side(k2.owner, normal.owner), 0.0, kTol);
  EXPECT_NEAR(dot_directions(normal.owner, d.owner), 0.0, kTol);
  EXPECT_NEAR(at_k2.u, at_q.u, kTol);
}

// The offsets themselves solve through the interface: a point held on U at a distance from a fixed
// point reaches U from off it.
TEST_F(OffsetRadiusCirclesTest, PointOnAnOffsetAtADistanceSolves) {
  const Node base = curve();
  const Node first = offset(base, 1.0);
  const Node a = point(0, 0, true);
  const Node p = point(0.3, 0.5);
  ZRV2_d_node* const on = ZRV_add_d(h, with_parameters(ZRV_COINCIDENT, p.owner, first.owner), p.node, first.node);
  ZRV2_d_node* const apart = join(ZRV_DISTANCE, a, p, 2.0);
  ASSERT_NE(on, nullptr);
  evaluate();
  EXPECT_EQ(on->status, RESOLVED);
  EXPECT_EQ(apart->status, RESOLVED);
  EXPECT_NEAR(foot_at_distance(p.owner, 1.0).signed_distance, 1.0, 1e-6);
  EXPECT_NEAR(distance(a.owner, p.owner), 2.0, 1e-6);
}

// Near miss: D's contact on U is not tied to Q's parameter, so H need not be U's normal at Q and
// the offset-curve rule leaves K2 on R alone.
TEST_F(OffsetRadiusCirclesTest, TangentAtItsOwnParameterImpliesNothing) {
  build(Contact::kOwnParameter);
  evaluate_watched();
  EXPECT_NE(watch.released_at[k2_on_r], kOffsetCurvesTail);
}

}  // namespace
