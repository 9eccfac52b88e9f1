// A free line settled by an angle-type and a distance-type constraint to fixed geometry passes
// through the fixed points on its place: the incidence is added before the solve, so a constraint
// that restates it is found redundant and one that contradicts the settled place is left to fail
// while the rest solves.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/over_definition_pass.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "prune/fixed_point_line_rules.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr int kRule = zrv2_loop_position(16);

// Distance of point (x, y) from a line of the fake application.
double off_line(double x, double y, const FakeGeometry* l) {
  const double n = std::hypot(l->dx, l->dy);
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx) / n;
}
double sine_between(const FakeGeometry* a, const FakeGeometry* b) {
  return std::fabs(a->dx * b->dy - a->dy * b->dx) / (std::hypot(a->dx, a->dy) * std::hypot(b->dx, b->dy));
}

// Counts, when the rule runs, the kit-made COINCIDENTs between two nodes.
class AddedCoincidences : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (position == kRule && a != nullptr) {
      // Kit-made COINCIDENTs between a and b, read on a's constraint links.
      int n = 0;
      zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        if (d != nullptr && d->kind == COINCIDENT && zrv2_walk::far_node(link) == b && d->dimension_data() != nullptr &&
            !d->dimension_data()->is_owned())
          ++n;
      });
      if (n > added) added = n;
    }
    return PassObserver::rule_ran(position, answer);
  }
  ZRV2_g_node* a = nullptr;
  ZRV2_g_node* b = nullptr;
  int added = 0;
};

class FixedPointLineRulesTest : public zrv_test::PruneSketch {
 protected:
  // A fixed base line y = 0, a fixed point Q at the origin and a fixed point K at (7, k_height); a
  // free line L starting near y = 3. With `tie_k` a free point R on L at distance 2 from K puts K in
  // the line's part of the model without settling anything.
  void build(double k_height, bool parallel, bool distance, bool tie_k = false) {
    base = app.add_line(0, 0, 1, 0);
    q = app.add_point(0, 0);
    k = app.add_point(7, k_height);
    l = app.add_line(1, 2.6, 1, 0.07);
    nbase = add(base, true);
    nq = add(q, true);
    nk = add(k, true);
    nl = add(l);
    if (parallel) watcher.watch(constrain(ZRV_PARALLEL, 0.0, l, nl, base, nbase));
    if (distance) watcher.watch(constrain(ZRV_DISTANCE, 3.0, q, nq, l, nl));
    if (tie_k) {
      r = app.add_point(5.2, 3.3);
      ZRV2_g_node* const nr = add(r);
      watcher.watch(constrain(ZRV_COINCIDENT, 0.0, r, nr, l, nl));
      watcher.watch(constrain(ZRV_DISTANCE, 2.0, r, nr, k, nk));
    }
    watcher.a = nl;
    watcher.b = nk;
    h->manager->root_system->prune_observer = &watcher;
  }
  void TearDown() override {
    if (h != nullptr) h->manager->root_system->prune_observer = nullptr;
  }

  AddedCoincidences watcher;
  FakeGeometry* base = nullptr;
  FakeGeometry* q = nullptr;
  FakeGeometry* k = nullptr;
  FakeGeometry* l = nullptr;
  FakeGeometry* r = nullptr;
  ZRV2_g_node* nbase = nullptr;
  ZRV2_g_node* nq = nullptr;
  ZRV2_g_node* nk = nullptr;
  ZRV2_g_node* nl = nullptr;
};

}  // namespace

// When the incidence is added: only with both determining constraints, only for a point on the
// settled place within the linear resolution, and never a second time.
TEST_F(FixedPointLineRulesTest, AddsIncidenceOnlyForPointsOnTheSettledPlace) {
  struct Case {
    const char* name;
    double k_height;
    bool parallel, distance, already_on;
    int added;
  };
  const double linear = 1e-8;
  const Case cases[] = {
      {"parallel and distance", 3.0, true, true, false, 1},
      {"parallel only", 3.0, true, false, false, 0},
      {"point 1.5 resolutions off", 3.0 + 1.5 * linear, true, true, false, 0},
      {"already coincident", 3.0, true, true, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(c.k_height, c.parallel, c.distance, true);
    if (c.already_on) constrain(ZRV_COINCIDENT, 0.0, k, nk, l, nl);
    evaluate();
    EXPECT_EQ(watcher.added, c.added);
    EXPECT_EQ(watcher.changes.count(kRule) != 0, c.added != 0);
    // Where nothing over-defines the line, it is where its constraints put it.
    if (!c.already_on && c.parallel) {
      EXPECT_NEAR(sine_between(l, base), 0.0, 1e-9);
    }
    if (!c.already_on && c.distance) {
      EXPECT_NEAR(off_line(q->x, q->y, l), 3.0, 1e-9);
    }
    clear();
    watcher = AddedCoincidences();
  }
}

// No fixed point at all: nothing is indexed and nothing added; the line still solves.
TEST_F(FixedPointLineRulesTest, NoFixedPointAddsNothing) {
  FakeGeometry* const base2 = app.add_line(0, 0, 1, 0);
  FakeGeometry* const c = app.add_circle(0, 0, 2);
  FakeGeometry* const line = app.add_line(1, 4, 1, 0.2);
  ZRV2_g_node* const nb = add(base2, true);
  ZRV2_g_node* const nc = add(c, true);
  ZRV2_g_node* const nline = add(line);
  constrain(ZRV_PARALLEL, 0.0, line, nline, base2, nb);
  constrain(ZRV_TANGENT, 0.0, line, nline, c, nc);
  evaluate();
  EXPECT_EQ(observer.changes.count(kRule), 0u);
  EXPECT_NEAR(sine_between(line, base2), 0.0, 1e-9);
  EXPECT_NEAR(off_line(0, 0, line), 2.0, 1e-9);
}

// The placement uses temporary constraints of its own; the application never hears of them.
TEST_F(FixedPointLineRulesTest, TemporaryConstraintsAreNotReported) {
  // The distance goes to a free point identified with the fixed one, so the rule places the line
  // through a temporary copy of that distance.
  build(3.0, true, false, true);
  FakeGeometry* const p = app.add_point(0.3, -0.2);
  ZRV2_g_node* const np = add(p);
  constrain(ZRV_COINCIDENT, 0.0, p, np, q, nq);
  constrain(ZRV_DISTANCE, 3.0, p, np, l, nl);
  evaluate();
  EXPECT_EQ(watcher.added, 1);  // placed through the copy
  EXPECT_TRUE(app.erased.empty());
  EXPECT_NEAR(off_line(q->x, q->y, l), 3.0, 1e-9);
  EXPECT_NEAR(off_line(k->x, k->y, l), 0.0, 1e-9);
}

// End to end: the added incidence agrees with the solve. The line lands on its settled place
// through K, and R on the line at distance 2 from K, from moved starts.
TEST_F(FixedPointLineRulesTest, SettledLineSolvesThroughTheFixedPoint) {
  build(3.0, true, true, true);
  evaluate();
  EXPECT_EQ(watcher.added, 1);
  EXPECT_NEAR(sine_between(l, base), 0.0, 1e-9);
  EXPECT_NEAR(off_line(q->x, q->y, l), 3.0, 1e-9);
  EXPECT_NEAR(off_line(k->x, k->y, l), 0.0, 1e-9);
  EXPECT_NEAR(off_line(r->x, r->y, l), 0.0, 1e-9);
  EXPECT_NEAR(std::hypot(r->x - k->x, r->y - k->y), 2.0, 1e-9);
  // The recorded incidence is added once, not again on every pass.
  EXPECT_EQ(watcher.changes[kRule], 1);
  for (const auto& [d, status] : watcher.statuses) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED) << "kind " << d->kind;
}

// The copy placement leaves every real geometry where it found it, also one it moves twice: here both
// links belong to `h`, a line other than the placed one, which is saved, moved onto the placed line's
// copy, saved again and moved again on the way.
TEST_F(FixedPointLineRulesTest, CopyPlacementPutsTwiceMovedNearEndBack) {
  FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
  FakeGeometry* const f = app.add_point(0, 5);
  FakeGeometry* const g = app.add_line(0, -7, 1, 0);
  FakeGeometry* const hl = app.add_line(0, 3, 1, 0.2);
  ZRV2_g_node* const naxis = add(axis, true);
  ZRV2_g_node* const nf = add(f, true);
  ZRV2_g_node* const ng = add(g);
  ZRV2_g_node* const nh = add(hl);
  constrain(ZRV_PARALLEL, 0.0, hl, nh, axis, naxis);
  constrain(ZRV_DISTANCE, 5.0, hl, nh, f, nf);
  ASSERT_NE(evaluate(), ZRV_NOT_EVAL);
  // The solve leaves h on y = 0 or y = 10, g on y = -7: moving h onto g's copy changes h's transform.
  const auto transform_of = [](ZRV2_g_node* n) {
    ZRV2_transform_2d t;
    n->geometry_object()->current_transform(t);
    return t;
  };
  const ZRV2_transform_2d before = transform_of(nh);

  ZRV2_stack<ZRV2_h_node> links;
  nh->collect_constraints_of_kind(PARALLEL, links);
  nh->collect_constraints_of_kind(DISTANCE, links);
  ASSERT_EQ(links.count(), 2u);
  ZRV2_copy_geometry copy;
  (void)zrv2_place_copy_by_constraints(ng, links, 1, 1, &copy);
  const ZRV2_transform_2d after = transform_of(nh);
  EXPECT_EQ(after.tx, before.tx);
  EXPECT_EQ(after.ty, before.ty);
  EXPECT_EQ(after.c, before.c);
  EXPECT_EQ(after.s, before.s);
}

// L is identified with H, one of them is tangent to a fixed circle of radius 5 and the other parallel
// to a fixed line, so the pair is settled on y = 5, the side both are drawn on; fixed points at (3, 5)
// and (3, -5) are tied in by free points at a distance. The rule visits H and lays the other member
// onto H's copy: when H runs the other way, that member must be laid reversed, or the constraint's
// alignment turns the copy half a turn and the incidence goes to (3, -5). With the PARALLEL at L the
// angle-type reversal does it; with the TANGENT at L the tangent parity does. The solve itself lands
// on y = 5 either way.
TEST_F(FixedPointLineRulesTest, ReversedIdentityTangentKeepsTheDrawnSide) {
  struct Case {
    bool reversed;
    bool tangent_at_visited;  // TANGENT at H and PARALLEL at L, or the other way round
  };
  for (const Case& t : {Case{false, true}, Case{true, true}, Case{false, false}, Case{true, false}}) {
    const bool reversed = t.reversed;
    SCOPED_TRACE(std::string(reversed ? "drawn the other way" : "drawn the same way") +
                 (t.tangent_at_visited ? ", tangent at the visited line" : ", tangent at the other member"));
    FakeGeometry* const axis = app.add_line(0, 0, 1, 0);
    FakeGeometry* const c = app.add_circle(0, 0, 5);
    FakeGeometry* const top = app.add_point(3, 5);
    FakeGeometry* const bottom = app.add_point(3, -5);
    FakeGeometry* const line = app.add_line(1, 4.6, 1, 0.07);
    FakeGeometry* const other = reversed ? app.add_line(2, 4.8, -1, -0.05) : app.add_line(2, 4.8, 1, 0.05);
    FakeGeometry* const r1 = app.add_point(4.9, 4.3);
    FakeGeometry* const r2 = app.add_point(1.2, -4.4);
    ZRV2_g_node* const naxis = add(axis, true);
    ZRV2_g_node* const nc = add(c, true);
    ZRV2_g_node* const ntop = add(top, true);
    ZRV2_g_node* const nbottom = add(bottom, true);
    ZRV2_g_node* const nline = add(line);
    ZRV2_g_node* const nother = add(other);
    ZRV2_g_node* const nr1 = add(r1);
    ZRV2_g_node* const nr2 = add(r2);
    constrain(ZRV_COINCIDENT, 0.0, line, nline, other, nother);
    if (t.tangent_at_visited) {
      constrain(ZRV_TANGENT, 0.0, other, nother, c, nc);
      constrain(ZRV_PARALLEL, 0.0, line, nline, axis, naxis);
    } else {
      constrain(ZRV_TANGENT, 0.0, line, nline, c, nc);
      constrain(ZRV_PARALLEL, 0.0, other, nother, axis, naxis);
    }
    constrain(ZRV_DISTANCE, 2.0, r1, nr1, top, ntop);
    constrain(ZRV_COINCIDENT, 0.0, r1, nr1, line, nline);
    constrain(ZRV_DISTANCE, 2.0, r2, nr2, bottom, nbottom);
    evaluate();
    // Kit-made incidences of each fixed point with either line of the identity.
    const auto incidences = [&](ZRV2_g_node* point) {
      int n = 0;
      zrv2_walk::for_all_links(point->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
        ZRV2_g_node* const far = zrv2_walk::far_node(link);
        if (d != nullptr && d->kind == COINCIDENT && (far == nline || far == nother) &&
            d->dimension_data() != nullptr && !d->dimension_data()->is_owned())
          ++n;
      });
      return n;
    };
    EXPECT_EQ(incidences(ntop), 1);
    EXPECT_EQ(incidences(nbottom), 0);
    EXPECT_NEAR(off_line(top->x, top->y, line), 0.0, 1e-9);
    EXPECT_NEAR(off_line(top->x, top->y, other), 0.0, 1e-9);
    EXPECT_NEAR(off_line(0, 0, other), 5.0, 1e-9);
    EXPECT_NEAR(sine_between(line, axis), 0.0, 1e-9);
    clear();
  }
}
