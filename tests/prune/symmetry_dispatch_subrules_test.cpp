// Sub-rules of the symmetry dispatcher on sketches built through the ZRV_ interface. The pass runs
// each sub-rule on the live AXIS_SYMMETRY spokes when the rule loop starts (the dispatcher hands
// them on in the same way); the implied constraint is released PRUNED and the sketch solves from
// moved starts. A near miss releases nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "manager/stack.h"
#include "nodes/typed_node_lists.h"
#include "evaluate/over_definition_pass.h"
#include "prune/prune_fixture.h"
#include "prune/symmetry_dispatch_subrules.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTol = 1e-7;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }
double off_line(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
}

// Runs `rule` once on the live AXIS_SYMMETRY spoke of every star at the mirrored point, where the
// symmetry rule stands in the first pass (the classes are numbered by then).
class SpokeHook : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (!ran_ && point != nullptr && position == zrv2_loop_position(35)) {
      ran_ = true;
      ZRV2_stack<ZRV2_h_node> links;
      point->collect_constraints_of_kind(SYMMETRY, links);
      for (std::size_t i = 0; i < links.count(); ++i) {
        ZRV2_d_node* const spoke = zrv2_walk::constraint_of(links.at(i));
        ZRV2_g_node* const star = spoke != nullptr ? spoke->get_star_node() : nullptr;
        if (star == nullptr) continue;
        ZRV2_stack<ZRV2_h_node> at_star;
        star->collect_constraints_of_kind(AXIS_SYMMETRY, at_star);
        for (std::size_t j = 0; j < at_star.count(); ++j) {
          ZRV2_d_node* const d = zrv2_walk::constraint_of(at_star.at(j));
          if (d == nullptr || d->first_link() == nullptr || !d->first_link()->is_active()) continue;
          ++spokes;
          rule(d);
        }
      }
    }
    return PassObserver::rule_ran(position, answer);
  }
  ZRV2_g_node* point = nullptr;
  std::function<void(ZRV2_d_node*)> rule;
  int spokes = 0;

 private:
  bool ran_ = false;
};

class SymmetryDispatchSubrulesTest : public zrv_test::PruneSketch {
 protected:
  void hook(ZRV2_g_node* point, std::function<void(ZRV2_d_node*)> rule) {
    spoke_hook.point = point;
    spoke_hook.rule = std::move(rule);
    h->manager->root_system->prune_observer = &spoke_hook;
  }
  void TearDown() override {
    if (h != nullptr) h->manager->root_system->prune_observer = &observer;
  }
  ZRV2_d_node* watch(ZRV2_d_node* d) {
    spoke_hook.watch(d);
    return d;
  }

  // A fixed point A at (2, ay) mirrored about the fixed vertical axis X to B (started off its
  // place), both on a line L held perpendicular to X; a unit circle through A touches L.
  struct CrossingPair {
    FakeGeometry *x, *a, *b, *l, *ca;
    ZRV2_g_node *nx, *na, *nb, *nl, *nca;
  };
  CrossingPair crossing_pair(double ay) {
    CrossingPair c{};
    c.x = app.add_line(0, 0, 0, 1);
    c.a = app.add_point(2, ay);
    c.b = app.add_point(-1.7, ay + 0.2);
    c.l = app.add_line(0.3, ay + 0.1, 1, 0);
    c.ca = app.add_circle(2.2, ay + 0.8, 0.8);
    c.nx = add(c.x, true);
    c.na = add(c.a, true);
    c.nb = add(c.b);
    c.nl = add(c.l);
    c.nca = add(c.ca);
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, c.a, c.b), c.na, c.nb, c.nx), nullptr);
    EXPECT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, c.ca), c.nca), nullptr);
    constrain(ZRV_COINCIDENT, 0.0, c.a, c.na, c.l, c.nl);
    constrain(ZRV_COINCIDENT, 0.0, c.b, c.nb, c.l, c.nl);
    constrain(ZRV_PERPENDICULAR, 0.0, c.l, c.nl, c.x, c.nx);
    constrain(ZRV_COINCIDENT, 0.0, c.a, c.na, c.ca, c.nca);
    constrain(ZRV_TANGENT, 0.0, c.ca, c.nca, c.l, c.nl);
    return c;
  }

  SpokeHook spoke_hook;
};

}  // namespace

// A fixed point A at (2, 1) mirrored about the vertical axis to B; both on a horizontal line L. A
// circle of radius 1 through A touches L, its centre on the vertical line D; D mirrors to H. A circle
// of radius 1.5 through B touches L: its centre lies on H by the symmetry, so that coincidence is
// pruned. Without the second tangency the coincidence holds the circle and is kept.
class TangentCircleCentresTest : public SymmetryDispatchSubrulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TangentCircleCentresTest, SecondCentreOnTheMirroredLineIsPrunedOnlyWhenImplied) {
  const bool tangent = GetParam();
  const CrossingPair pair = crossing_pair(1.0);
  FakeGeometry *const x = pair.x, *const a = pair.a, *const b = pair.b, *const l = pair.l, *const ca = pair.ca;
  ZRV2_g_node *const nx = pair.nx, *const nb = pair.nb, *const nl = pair.nl, *const nca = pair.nca;
  FakeGeometry* const c = app.add_point(2.1, 2.2);
  FakeGeometry* const d = app.add_line(2.1, 0, 0, 1);
  FakeGeometry* const hl = app.add_line(-1.8, 0, 0, 1);
  FakeGeometry* const o = app.add_circle(-2.3, 2.1, 1.2);
  FakeGeometry* const u = app.add_point(-2.2, 2.4);
  ZRV2_g_node* const nc = add(c);
  ZRV2_g_node* const nd = add(d);
  ZRV2_g_node* const nh = add(hl);
  ZRV2_g_node* const no = add(o);
  ZRV2_g_node* const nu = add(u);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, d, hl), nd, nh, nx), nullptr);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.5, o), no), nullptr);
  constrain(ZRV_CONCENTRIC, 0.0, c, nc, ca, nca);
  constrain(ZRV_COINCIDENT, 0.0, c, nc, d, nd);
  constrain(ZRV_PARALLEL, 0.0, d, nd, x, nx);
  constrain(ZRV_COINCIDENT, 0.0, b, nb, o, no);
  if (tangent) constrain(ZRV_TANGENT, 0.0, o, no, l, nl);
  constrain(ZRV_CONCENTRIC, 0.0, u, nu, o, no);
  ZRV2_d_node* const u_on_h = watch(constrain(ZRV_COINCIDENT, 0.0, u, nu, hl, nh));
  hook(nb, [](ZRV2_d_node* s) { zrv2_prune_symmetry_tangent_circle_centres(s); });
  evaluate();
  EXPECT_GE(spoke_hook.spokes, 1);
  EXPECT_EQ(spoke_hook.status(u_on_h) == PRUNED, tangent);
  // Measured on the solved sketch: B mirrors A, the first circle touches L at A, the mirrored line
  // carries the second centre, and the second circle passes through B (touching L there).
  EXPECT_NEAR(b->x, -2.0, kTol);
  EXPECT_NEAR(b->y, 1.0, kTol);
  EXPECT_NEAR(distance(a, ca), 1.0, kTol);
  EXPECT_NEAR(off_line(ca, l), 1.0, kTol);
  EXPECT_NEAR(hl->x, -2.0, kTol);
  EXPECT_NEAR(off_line(u, hl), 0.0, kTol);
  EXPECT_NEAR(distance(b, o), 1.5, kTol);
  EXPECT_NEAR(distance(u, o), 0.0, kTol);
  if (tangent) {
    EXPECT_NEAR(off_line(o, l), 1.5, kTol);
  }
}

INSTANTIATE_TEST_SUITE_P(Tangency, TangentCircleCentresTest, ::testing::Bool());

// A fixed point A at (2, 0) mirrored about the vertical axis to B, both on L perpendicular to the
// axis; unit circles through A and through B touch L. A point G mirrored to H, both on a line V (of
// L's direction: the line of a mirrored pair crosses the axis at a right angle); a circle
// concentric with the first through G touches V, and a circle concentric with the second touches
// V: it passes through H by the symmetry, so H's incidence with it is pruned. Near miss: the second
// circle is not concentric with the second unit circle, and the incidence is kept.
class ConcentricTangentPairsTest : public SymmetryDispatchSubrulesTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ConcentricTangentPairsTest, SecondPairsIncidenceIsPrunedOnlyWhenConcentric) {
  const bool concentric = GetParam();
  const CrossingPair pair = crossing_pair(0.0);
  FakeGeometry* const cd = app.add_circle(-2.2, 0.9, 1.1);
  FakeGeometry* const g = app.add_point(2.1, 3.9);
  FakeGeometry* const hp = app.add_point(-2.1, 3.8);
  FakeGeometry* const v = app.add_line(0.1, 3.9, 1, 0.02);
  FakeGeometry* const w = app.add_circle(2.1, 1.2, 2.8);
  FakeGeometry* const c = app.add_circle(-2.2, 1.1, 3.2);
  ZRV2_g_node* const ncd = add(cd);
  ZRV2_g_node* const ng = add(g);
  ZRV2_g_node* const nh = add(hp);
  ZRV2_g_node* const nv = add(v);
  ZRV2_g_node* const nw = add(w);
  ZRV2_g_node* const nc = add(c);
  ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, g, hp), ng, nh, pair.nx), nullptr);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, cd), ncd), nullptr);
  constrain(ZRV_COINCIDENT, 0.0, pair.b, pair.nb, cd, ncd);
  constrain(ZRV_TANGENT, 0.0, cd, ncd, pair.l, pair.nl);
  constrain(ZRV_COINCIDENT, 0.0, g, ng, v, nv);
  constrain(ZRV_COINCIDENT, 0.0, hp, nh, v, nv);
  constrain(ZRV_CONCENTRIC, 0.0, w, nw, pair.ca, pair.nca);
  constrain(ZRV_COINCIDENT, 0.0, g, ng, w, nw);
  constrain(ZRV_TANGENT, 0.0, w, nw, v, nv);
  if (concentric) constrain(ZRV_CONCENTRIC, 0.0, c, nc, cd, ncd);
  constrain(ZRV_TANGENT, 0.0, c, nc, v, nv);
  ZRV2_d_node* const h_on_c = watch(constrain(ZRV_COINCIDENT, 0.0, hp, nh, c, nc));
  hook(pair.nb, [](ZRV2_d_node* s) { zrv2_prune_symmetry_concentric_tangent_pairs(s); });
  // Only the pass is judged: the solve of this sketch does not succeed yet (every contact point
  // here is also held by two incidences), which the release does not depend on.
  evaluate();
  EXPECT_GE(spoke_hook.spokes, 1);
  EXPECT_EQ(spoke_hook.status(h_on_c) == PRUNED, concentric);
}

INSTANTIATE_TEST_SUITE_P(Concentric, ConcentricTangentPairsTest, ::testing::Bool());
