// The freedom analysis of rigid sets that the solver cuts: a member held from outside is cut off and
// placed with the outside geometry, and a split marker carries the set onto it. Each sketch is built
// and solved through the interface from moved starts; the test checks the solved shape with its own
// measurements, then runs the analysis over every partition and counts the free motions it reports.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "debug/foa_freedom_node.h"
#include "debug/foa_processor.h"
#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

double gap(const FakeGeometry* p, const FakeGeometry* q) { return std::hypot(p->x - q->x, p->y - q->y); }

// One free motion the analysis reported: the geometry freedoms it moves (the freedom itself, or the
// terms of a combination).
struct Motion {
  struct Term {
    ZRV2_g_node* geometry;
    int index;
  };
  std::vector<Term> terms;
  bool moves(const ZRV2_g_node* g) const {
    for (const Term& t : terms)
      if (t.geometry == g) return true;
    return false;
  }
  bool moves(const ZRV2_g_node* g, int index) const {
    for (const Term& t : terms)
      if (t.geometry == g && t.index == index) return true;
    return false;
  }
};

// What one freedom analysis over every partition found.
struct Analysis {
  int failed = 0;         // partitions whose generation failed
  int split_markers = 0;  // split markers met on the resolved lists
  int free_motions = 0;   // independent freedoms that are no constraint's value
  int free_values = 0;    // independent constraint values
  std::vector<Motion> motions;
};

class FoaSetCutSketch : public ::testing::Test {
 protected:
  FoaSetCutSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~FoaSetCutSketch() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const n = ZRV_add_g(h, g);
    if (fixed) ZRV_fix(h, n);
    nodes.push_back(n);
    return n;
  }
  ZRV2_g_node* make_set() {
    FakeGeometry* const g = app.add_point(0, 0);
    g->type = ZRV_SET;
    return add(g);
  }
  void relate(int type, ZRV2_g_node* a, ZRV2_g_node* b, double value = 0.0) {
    ASSERT_NE(ZRV_add_d(h, app.add_dimension(type, value, nullptr, nullptr), a, b), nullptr);
  }
  // A triangle held as one body: corners a (0, 0), b (4, 0), c (1, 3) of its own frame, started
  // moved to (20, 20) and turned by 0.6.
  struct Body {
    FakeGeometry* a;
    FakeGeometry* b;
    FakeGeometry* c;
    ZRV2_g_node* set;
    ZRV2_g_node* na;
    ZRV2_g_node* nb;
    ZRV2_g_node* nc;
  };
  Body body() {
    const double ca = std::cos(0.6), sa = std::sin(0.6);
    auto at = [&](double x, double y) { return app.add_point(20 + ca * x - sa * y, 20 + sa * x + ca * y); };
    Body out{at(0, 0), at(4, 0), at(1, 3), make_set(), nullptr, nullptr, nullptr};
    out.na = add(out.a);
    out.nb = add(out.b);
    out.nc = add(out.c);
    for (ZRV2_g_node* m : {out.na, out.nb, out.nc}) EXPECT_EQ(ZRV_move_to_set(h, m, out.set), 1);
    return out;
  }
  // The body kept its shape.
  static void expect_rigid(const Body& t) {
    EXPECT_NEAR(gap(t.a, t.b), 4.0, kTolerance);
    EXPECT_NEAR(gap(t.a, t.c), std::sqrt(10.0), kTolerance);
    EXPECT_NEAR(gap(t.b, t.c), std::sqrt(18.0), kTolerance);
  }

  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  // The analysis of every partition as the generation test runs it, read before the processor goes.
  Analysis analyse() {
    Analysis out;
    ZRV2_manager* const m = h->manager;
    m->reset(0, 0);
    m->repartition();
    m->prepare_all_systems(0);
    for (ZRV2_node* n = m->systems->head; n != nullptr;) {
      auto* const s = static_cast<ZRV2_idimension_system*>(n);
      s->set_foa_flag(1);
      s->evaluate(0, nullptr, 1);
      s->set_foa_flag(0);
      for (ZRV2_node* g = s->resolved_list.head; g != nullptr;) {
        if (static_cast<ZRV2_g_node*>(g)->is_split_marker() != 0) ++out.split_markers;
        g = g->next;
        if (g == s->resolved_list.head) break;
      }
      s->set_solve_phase(1);
      s->resolved_list.restore_geometry_all();
      if (s->run_freedom_analysis() != 2) {
        ++out.failed;
      } else {
        ZRV2_foa_freedom_node_list& free = s->foa_processor->independent_freedoms;
        for (ZRV2_node* f = free.head; f != nullptr;) {
          auto* const x = static_cast<ZRV2_foa_freedom_node*>(f);
          if (x->is_constraint_freedom() != 0) {
            ++out.free_values;
          } else {
            ++out.free_motions;
            Motion motion;
            if (x->geometry_node != nullptr) motion.terms.push_back({x->geometry_node, x->freedom_index});
            if (ZRV2_foa_generalised_freedom* const g = x->as_generalised())
              for (int t = 0; t < g->term_count; ++t)
                if (g->terms[t] != nullptr && g->terms[t]->geometry_node != nullptr)
                  motion.terms.push_back({g->terms[t]->geometry_node, g->terms[t]->freedom_index});
            out.motions.push_back(motion);
          }
          f = f->next;
          if (f == free.head) break;
        }
      }
      s->delete_processor();
      n = n->next;
      if (n == m->systems->head) break;
    }
    m->reset(0, 0);
    return out;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

}  // namespace

// Nothing holds the body: the set keeps its two translations and its turn, each a freedom of the set
// itself, and nothing is cut.
TEST_F(FoaSetCutSketch, FreeSetKeepsItsThreeMotions) {
  const Body t = body();
  evaluate();
  expect_rigid(t);
  const Analysis r = analyse();
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.split_markers, 0);
  ASSERT_EQ(r.free_motions, 3);
  for (const Motion& m : r.motions) EXPECT_TRUE(m.moves(t.set));
}

// One corner on a fixed point: the set is cut there, the copy of the corner carried onto the
// corner; the body may still turn about the point, and nothing else.
TEST_F(FoaSetCutSketch, BodyOnAFixedPointKeepsOneTurn) {
  const Body t = body();
  ZRV2_g_node* const pin = add(app.add_point(1, 1), true);
  relate(ZRV_COINCIDENT, t.na, pin);
  evaluate();
  EXPECT_NEAR(t.a->x, 1.0, kTolerance);
  EXPECT_NEAR(t.a->y, 1.0, kTolerance);
  expect_rigid(t);
  const Analysis r = analyse();
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.split_markers, 1);
  EXPECT_EQ(r.free_values, 0);
  ASSERT_EQ(r.free_motions, 1);
  // A turn of the set: its turning freedom is part of the motion.
  EXPECT_TRUE(r.motions[0].moves(t.set, 2));
  EXPECT_FALSE(r.motions[0].moves(t.na));
}

// One corner at a distance from a fixed point: the corner swings about the point and the body turns
// about the corner.
TEST_F(FoaSetCutSketch, BodyAtADistanceFromAFixedPointKeepsTwoMotions) {
  const Body t = body();
  ZRV2_g_node* const f = add(app.add_point(0, 0), true);
  relate(ZRV_DISTANCE, f, t.na, 6.0);
  evaluate();
  EXPECT_NEAR(std::hypot(t.a->x, t.a->y), 6.0, kTolerance);
  expect_rigid(t);
  const Analysis r = analyse();
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.split_markers, 1);
  EXPECT_EQ(r.free_values, 1);
  EXPECT_EQ(r.free_motions, 2);
}

// Two corners each at a distance from its own fixed point: a four-bar linkage, one motion left,
// which moves the cut-off corners and the set together. Before the set's cut tie stopped driving the
// set, the tie was counted twice and the motion was lost.
TEST_F(FoaSetCutSketch, BodyHeldByTwoDistancesKeepsOneMotion) {
  const Body t = body();
  ZRV2_g_node* const f1 = add(app.add_point(0, 0), true);
  ZRV2_g_node* const f2 = add(app.add_point(10, 0), true);
  relate(ZRV_DISTANCE, f1, t.na, 6.0);
  relate(ZRV_DISTANCE, f2, t.nb, 8.0);
  evaluate();
  EXPECT_NEAR(std::hypot(t.a->x, t.a->y), 6.0, kTolerance);
  EXPECT_NEAR(std::hypot(t.b->x - 10.0, t.b->y), 8.0, kTolerance);
  expect_rigid(t);
  const Analysis r = analyse();
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.split_markers, 1);
  EXPECT_EQ(r.free_values, 2);
  ASSERT_EQ(r.free_motions, 1);
  EXPECT_TRUE(r.motions[0].moves(t.set));
  EXPECT_TRUE(r.motions[0].moves(t.na) || r.motions[0].moves(t.nb));
}

// One corner on a fixed point, another on a fixed line: fully held.
TEST_F(FoaSetCutSketch, BodyOnAPointAndALineIsHeld) {
  const Body t = body();
  ZRV2_g_node* const pin = add(app.add_point(1, 1), true);
  ZRV2_g_node* const rail = add(app.add_line(0, 4, 1, 0), true);
  relate(ZRV_COINCIDENT, t.na, pin);
  relate(ZRV_COINCIDENT, t.nb, rail);
  evaluate();
  EXPECT_NEAR(t.a->x, 1.0, kTolerance);
  EXPECT_NEAR(t.a->y, 1.0, kTolerance);
  EXPECT_NEAR(t.b->y, 4.0, kTolerance);
  expect_rigid(t);
  const Analysis r = analyse();
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.split_markers, 1);
  EXPECT_EQ(r.free_motions, 0);
}

// A body of two corners and an edge line through them, one corner on a fixed point and the edge at
// an angle to a fixed ground line: the one-point cut under the angular rule carries the corner by
// translation only and the angle turns the set. Fully held.
TEST_F(FoaSetCutSketch, BodyOnAPointTurnedByAnAngleIsHeld) {
  const double ca = std::cos(0.7), sa = std::sin(0.7);
  FakeGeometry* const a = app.add_point(8, 5);
  FakeGeometry* const b = app.add_point(8 + 4 * ca, 5 + 4 * sa);
  FakeGeometry* const edge = app.add_line(8, 5, ca, sa);
  ZRV2_g_node* const set = make_set();
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const ne = add(edge);
  for (ZRV2_g_node* m : {na, nb, ne}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
  ZRV2_g_node* const pin = add(app.add_point(1, 1), true);
  ZRV2_g_node* const ground = add(app.add_line(0, 0, 1, 0), true);
  relate(ZRV_COINCIDENT, na, pin);
  relate(ZRV_ANGLE, ne, ground, 0.5);
  evaluate();
  EXPECT_NEAR(a->x, 1.0, kTolerance);
  EXPECT_NEAR(a->y, 1.0, kTolerance);
  EXPECT_NEAR(gap(a, b), 4.0, kTolerance);
  EXPECT_NEAR(std::fabs(std::sin(std::atan2(edge->dy, edge->dx))), std::sin(0.5), kTolerance);
  const Analysis r = analyse();
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.split_markers, 1);
  EXPECT_EQ(r.free_motions, 0);
}

// A corner on a fixed point and two parallel edges kept parallel to a fixed ground line, a free point
// at a distance from each edge: the set is cut at the point against its last edge (a two-point
// marker whose line end is not cut). The body is held; each free point slides along its edge.
TEST_F(FoaSetCutSketch, BodyCutAtAFixedPointAgainstItsEdgeLeavesOnlyTheOutsidePointsFree) {
  const double ca = std::cos(0.8), sa = std::sin(0.8);
  auto at = [&](double x, double y) { return std::pair<double, double>{9 + ca * x - sa * y, 4 + sa * x + ca * y}; };
  const auto [ax, ay] = at(0, 0);
  const auto [ux, uy] = at(0, 2);
  const auto [vx, vy] = at(0, 5);
  FakeGeometry* const corner = app.add_point(ax, ay);
  FakeGeometry* const lower = app.add_line(ux, uy, ca, sa);
  FakeGeometry* const upper = app.add_line(vx, vy, ca, sa);
  ZRV2_g_node* const set = make_set();
  ZRV2_g_node* const nc = add(corner);
  ZRV2_g_node* const nl = add(lower);
  ZRV2_g_node* const nu = add(upper);
  for (ZRV2_g_node* m : {nc, nl, nu}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
  ZRV2_g_node* const pin = add(app.add_point(1, 1), true);
  ZRV2_g_node* const ground = add(app.add_line(0, 0, 1, 0), true);
  FakeGeometry* const q1 = app.add_point(3, 7);
  FakeGeometry* const q2 = app.add_point(-2, 9);
  ZRV2_g_node* const n1 = add(q1);
  ZRV2_g_node* const n2 = add(q2);
  relate(ZRV_COINCIDENT, nc, pin);
  relate(ZRV_PARALLEL, nl, ground);
  relate(ZRV_PARALLEL, nu, ground);
  relate(ZRV_DISTANCE, nl, n1, 1.5);
  relate(ZRV_DISTANCE, nu, n2, 2.5);
  evaluate();
  EXPECT_NEAR(corner->x, 1.0, kTolerance);
  EXPECT_NEAR(corner->y, 1.0, kTolerance);
  EXPECT_NEAR(lower->dy / std::hypot(lower->dx, lower->dy), 0.0, kTolerance);
  EXPECT_NEAR(std::fabs(q1->y - lower->y), 1.5, kTolerance);
  EXPECT_NEAR(std::fabs(q2->y - upper->y), 2.5, kTolerance);
  EXPECT_NEAR(std::fabs(upper->y - lower->y), 3.0, kTolerance);
  const Analysis r = analyse();
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.split_markers, 1);
  ASSERT_EQ(r.free_motions, 2);
  for (const Motion& m : r.motions) {
    EXPECT_TRUE(m.moves(n1) || m.moves(n2));
    for (ZRV2_g_node* g : {set, nc, nl, nu}) EXPECT_FALSE(m.moves(g));
  }
}

// A body of a corner and two parallel edges: the corner at a distance from a point, the lower edge at
// 2 from the fixed ground line and the upper edge at 2.5 from a free line. The free line holds the
// upper edge in place, so the set is not cut at its corner against an edge: the free line is placed
// from the body, and the analysis, which leaves that line unplaced, finds the set uncut. With the
// point fixed the body and the free line are held; with the point free, the body slides along the
// ground and the point swings about the corner.
TEST_F(FoaSetCutSketch, BodyCutAtItsCornerAgainstAnEdgeCountsOnlyTheCorner) {
  struct Case {
    bool point_fixed;
    int free_motions;
  };
  for (const Case c : {Case{true, 0}, Case{false, 2}}) {
    SCOPED_TRACE(c.point_fixed ? "fixed point" : "free point");
    FakeGeometry* const p = app.add_point(20, 20);
    FakeGeometry* const lower = app.add_line(20, 22, 1, 0.1);
    FakeGeometry* const upper = app.add_line(20, 25, 1, 0.1);
    ZRV2_g_node* const set = make_set();
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const nl = add(lower);
    ZRV2_g_node* const nu = add(upper);
    for (ZRV2_g_node* m : {np, nl, nu}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
    FakeGeometry* const q = app.add_point(0, 0);
    FakeGeometry* const far = app.add_line(0, 9, 1, 0.2);
    ZRV2_g_node* const nq = add(q, c.point_fixed);
    ZRV2_g_node* const ground = add(app.add_line(0, 0, 1, 0), true);
    ZRV2_g_node* const nf = add(far);
    relate(ZRV_DISTANCE, nq, np, 3.0);
    relate(ZRV_DISTANCE, nl, ground, 2.0);
    relate(ZRV_DISTANCE, nu, nf, 2.5);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    // The body kept its shape: the corner 2 / |(1, 0.1)| from the lower edge and 5 / |(1, 0.1)| from
    // the upper one, the edges parallel.
    const auto off_line = [](const FakeGeometry* l, const FakeGeometry* x) {
      return std::fabs(l->dx * (x->y - l->y) - l->dy * (x->x - l->x)) / std::hypot(l->dx, l->dy);
    };
    const double stretch = std::hypot(1.0, 0.1);
    EXPECT_NEAR(off_line(lower, p), 2.0 / stretch, kTolerance);
    EXPECT_NEAR(off_line(upper, p), 5.0 / stretch, kTolerance);
    EXPECT_NEAR(lower->dx * upper->dy - lower->dy * upper->dx, 0.0, kTolerance);
    // The holds.
    EXPECT_NEAR(gap(p, q), 3.0, kTolerance);
    EXPECT_NEAR(lower->dy, 0.0, kTolerance);
    EXPECT_NEAR(std::fabs(lower->y), 2.0, kTolerance);
    EXPECT_NEAR(far->dx * upper->dy - far->dy * upper->dx, 0.0, kTolerance);
    FakeGeometry on_far = *far;
    on_far.x = upper->x;
    on_far.y = upper->y;
    EXPECT_NEAR(off_line(far, &on_far), 2.5, kTolerance);
    const Analysis r = analyse();
    EXPECT_EQ(r.failed, 0);
    EXPECT_EQ(r.split_markers, 0);
    ASSERT_EQ(r.free_motions, c.free_motions);
    for (const Motion& m : r.motions) EXPECT_FALSE(m.moves(ground));
    for (ZRV2_g_node* g : nodes) ZRV_erase_g(h, g);
    nodes.clear();
  }
}

// A body of two corners and the edge line through them, the edge on a fixed ground line: cut at
// the edge, whose copy must match the ground in place and direction; the body still slides along
// the ground.
TEST_F(FoaSetCutSketch, BodyWithItsEdgeOnAFixedLineSlides) {
  const double ca = std::cos(0.4), sa = std::sin(0.4);
  FakeGeometry* const a = app.add_point(8, 5);
  FakeGeometry* const b = app.add_point(8 + 4 * ca, 5 + 4 * sa);
  FakeGeometry* const c = app.add_point(8 - 2 * sa, 5 + 2 * ca);
  FakeGeometry* const edge = app.add_line(8, 5, ca, sa);
  ZRV2_g_node* const set = make_set();
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nc = add(c);
  ZRV2_g_node* const ne = add(edge);
  for (ZRV2_g_node* m : {na, nb, nc, ne}) ASSERT_EQ(ZRV_move_to_set(h, m, set), 1);
  ZRV2_g_node* const ground = add(app.add_line(0, 1, 1, 0), true);
  relate(ZRV_COINCIDENT, ne, ground);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_NEAR(a->y, 1.0, kTolerance);
  EXPECT_NEAR(b->y, 1.0, kTolerance);
  EXPECT_NEAR(gap(a, b), 4.0, kTolerance);
  EXPECT_NEAR(std::fabs(c->y - 1.0), 2.0, kTolerance);
  const Analysis r = analyse();
  EXPECT_EQ(r.failed, 0);
  EXPECT_EQ(r.split_markers, 1);
  ASSERT_EQ(r.free_motions, 1);
  EXPECT_TRUE(r.motions[0].moves(set));
  EXPECT_FALSE(r.motions[0].moves(set, 2));
}
