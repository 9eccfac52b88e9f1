// The symmetry rule's passes on mirrored pairs, driven through the ZRV_ interface from moved starts:
// the implied constraints are found (the rule reports a change and the implied constraint gets its
// status), the sketch solves, and the test measures the solved geometry itself. Near misses change
// nothing.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/over_definition_pass.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "prune/direction_class_relation.h"
#include "prune/prune_fixture.h"
#include "prune/symmetry_passes.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }
// |cross| of two line directions: 0 when parallel.
double sine(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(a->dx * b->dy - a->dy * b->dx); }
// |dot| of two line directions: 0 when perpendicular.
double cosine(const FakeGeometry* a, const FakeGeometry* b) { return std::fabs(a->dx * b->dx + a->dy * b->dy); }
// Distance of a point from a line.
double off_line(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx);
}

// One geometry, directly or through its identity class.
bool same_node(const ZRV2_g_node* x, const ZRV2_g_node* y) {
  return x == y || (x != nullptr && y != nullptr && x->identity_class > 0 && x->identity_class == y->identity_class);
}

// The abort callback answers "stop" once the two watched lines have been made one geometry.
ZRV2_g_node* g_first = nullptr;
ZRV2_g_node* g_second = nullptr;
int abort_once_merged(ZRV_dimension_system*) {
  return g_first != nullptr && g_first->identity_class > 0 && g_first->identity_class == g_second->identity_class;
}

class SymmetryPairSketch : public zrv_test::PruneSketch {
 protected:
  int rule_changes() const {
    const auto it = observer.changes.find(zrv2_loop_position(35));
    return it != observer.changes.end() ? it->second : 0;
  }
  ZRV2_d_node* symmetric(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* nx) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, nx);
    EXPECT_NE(d, nullptr);
    if (d != nullptr) observer.watch(d);
    return d;
  }
  // A fixed vertical axis x = 0.
  void fixed_axis() {
    axis = app.add_line(0, 0, 0, 1);
    nx = add(axis, true);
  }

  FakeGeometry* axis = nullptr;
  ZRV2_g_node* nx = nullptr;
};

}  // namespace

// Two mirror images that are also parallel and lie across the axis are one line perpendicular to it.
TEST_F(SymmetryPairSketch, ParallelMirrorLinesAcrossTheAxisBecomeOnePerpendicularLine) {
  fixed_axis();
  FakeGeometry* const a = app.add_line(2, 0.5, 1, 0.1);
  FakeGeometry* const b = app.add_line(-2, 0.8, 1, -0.05);
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  ZRV2_d_node* const mirror = symmetric(a, na, b, nb, nx);
  ZRV2_d_node* const parallel = constrain(ZRV_PARALLEL, 0.0, a, na, b, nb);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GE(rule_changes(), 1);
  EXPECT_EQ(ZRV_status_d(h, mirror), D_SOLVED);
  EXPECT_EQ(ZRV_status_d(h, parallel), D_SOLVED);
  EXPECT_FALSE(observer.released(parallel));
  EXPECT_LT(cosine(a, axis), 1e-8);
  EXPECT_LT(sine(a, b), 1e-8);
  EXPECT_LT(off_line(b, a), 1e-8);
}

// Pass 3 polls the abort callback before every constraint of its walks. An abort that comes after it
// made the two mirror lines one (and perpendicular to the axis) must still report the change, so the
// rule loop knows the graph moved.
namespace {
class SymmetryAnswer : public zrv_test::PassObserver {
 public:
  int rule_ran(int position, int answer) override {
    if (position == zrv2_loop_position(35) && first_answer < 0) first_answer = answer;
    return zrv_test::PassObserver::rule_ran(position, answer);
  }
  int first_answer = -1;
};
}  // namespace

TEST_F(SymmetryPairSketch, AbortAfterAddingStillReportsTheChange) {
  ZRV2_idimension_system* const system = h->manager->root_system;
  SymmetryAnswer watch;
  system->prune_observer = &watch;
  ZRV_set_option(h, ZRV_OP_ABORT_ON);
  h->manager->context->callbacks->abort_zrv = abort_once_merged;
  fixed_axis();
  FakeGeometry* const a = app.add_line(2, 0.5, 1, 0.1);
  FakeGeometry* const b = app.add_line(-2, 0.8, 1, -0.05);
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  symmetric(a, na, b, nb, nx);
  constrain(ZRV_PARALLEL, 0.0, a, na, b, nb);
  g_first = na;
  g_second = nb;
  evaluate();
  g_first = g_second = nullptr;
  system->prune_observer = &observer;
  EXPECT_EQ(watch.first_answer, 1);
}

// A point on both of two mirrored lines lies where they cross, on the axis: the rule puts it there,
// and its incidence with one line becomes the implied one. The sketch solves with the point on the
// axis and on both lines.
TEST_F(SymmetryPairSketch, PointOnBothMirroredLinesIsPutOnTheAxis) {
  fixed_axis();
  FakeGeometry* const a = app.add_line(1, 0, 1, 1);
  FakeGeometry* const b = app.add_line(-1.2, 0.3, 1, -0.8);
  FakeGeometry* const c = app.add_point(0.3, 0.4);
  ZRV2_g_node* const na = add(a);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nc = add(c);
  ZRV2_d_node* const mirror = symmetric(a, na, b, nb, nx);
  ZRV2_d_node* const on_a = constrain(ZRV_COINCIDENT, 0.0, c, nc, a, na);
  ZRV2_d_node* const on_b = constrain(ZRV_COINCIDENT, 0.0, c, nc, b, nb);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_GE(rule_changes(), 1);
  expect_one_released(on_a, on_b);
  for (ZRV2_d_node* d : {mirror, on_a, on_b}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_LT(off_line(c, axis), 1e-8);
  EXPECT_LT(off_line(c, a), 1e-8);
  EXPECT_LT(off_line(c, b), 1e-8);
}

// A circle centred on a fixed line meets a line perpendicular to it in two points: they are mirror
// images about the fixed line (or one point when both lie on one side of the centre). Without the
// perpendicular nothing is implied.
TEST_F(SymmetryPairSketch, ChordPointsAcrossAFixedLineAreMirrorImages) {
  struct Case {
    const char* name;
    bool perpendicular;
    double o_y;  // start of the second point
  };
  for (const Case& k :
       {Case{"across the centre", true, -3.8}, Case{"one side", true, 3.7}, Case{"no perpendicular", false, -3.8}}) {
    SCOPED_TRACE(k.name);
    FakeGeometry* const l = app.add_line(0, 0, 1, 0);
    FakeGeometry* const c = app.add_circle(0.3, 0.2, 5);
    FakeGeometry* const z = app.add_point(0.2, 0.1);
    FakeGeometry* const m = app.add_line(3, 0, 0.1, 1);
    FakeGeometry* const p = app.add_point(3.1, 4.2);
    FakeGeometry* const o = app.add_point(2.9, k.o_y);
    ZRV2_g_node* const nl = add(l, true);
    ZRV2_g_node* const nc = add(c);
    ZRV2_g_node* const nz = add(z);
    ZRV2_g_node* const nm = add(m);
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const no = add(o);
    ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 5.0, c), nc), nullptr);
    constrain(ZRV_CONCENTRIC, 0.0, z, nz, c, nc);
    constrain(ZRV_COINCIDENT, 0.0, z, nz, l, nl);
    if (k.perpendicular) constrain(ZRV_PERPENDICULAR, 0.0, m, nm, l, nl);
    std::vector<ZRV2_d_node*> given;
    given.push_back(constrain(ZRV_COINCIDENT, 0.0, p, np, c, nc));
    given.push_back(constrain(ZRV_COINCIDENT, 0.0, p, np, m, nm));
    given.push_back(constrain(ZRV_COINCIDENT, 0.0, o, no, c, nc));
    given.push_back(constrain(ZRV_COINCIDENT, 0.0, o, no, m, nm));
    evaluate();
    for (ZRV2_d_node* d : given) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_NEAR(distance(p, c), 5.0, 1e-8);
    EXPECT_NEAR(distance(o, c), 5.0, 1e-8);
    EXPECT_LT(off_line(p, m), 1e-8);
    EXPECT_LT(off_line(o, m), 1e-8);
    if (!k.perpendicular) {
      EXPECT_EQ(rule_changes(), 0);
    } else if (k.o_y < 0) {
      EXPECT_GE(rule_changes(), 1);
      EXPECT_NEAR(o->x, p->x, 1e-8);
      EXPECT_NEAR(o->y, -p->y, 1e-8);
      EXPECT_GT(std::fabs(p->y), 1.0);
    } else {
      EXPECT_GE(rule_changes(), 1);
      EXPECT_LT(distance(o, p), 1e-8);
    }
    clear();
  }
}

// Circles centred at two mirrored points with equal radii are mirror images already; the pass leaves
// them alone and the sketch solves as given. The loop's spread of the symmetry to neighbours may still
// pair the two circles: their star then holds the equal radii by an internal constraint of its own, and
// the given equality may go as its duplicate. The relation is held once either way; the centres' ties
// are never released.
TEST_F(SymmetryPairSketch, CirclesCentredAtMirroredPointsStaySolvable) {
  fixed_axis();
  FakeGeometry* const a = app.add_point(2, 1);
  FakeGeometry* const b = app.add_point(-1.7, 1.3);
  FakeGeometry* const ca = app.add_circle(2.1, 0.9, 1);
  FakeGeometry* const cb = app.add_circle(-1.5, 1.2, 1.2);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_g_node* const nb = add(b);
  ZRV2_g_node* const nca = add(ca);
  ZRV2_g_node* const ncb = add(cb);
  ZRV2_d_node* const mirror = symmetric(a, na, b, nb, nx);
  ZRV2_d_node* const at_a = constrain(ZRV_CONCENTRIC, 0.0, a, na, ca, nca);
  ZRV2_d_node* const at_b = constrain(ZRV_CONCENTRIC, 0.0, b, nb, cb, ncb);
  ASSERT_NE(ZRV_add_r(h, app.add_dimension(ZRV_RADIUS, 1.0, ca), nca), nullptr);
  ZRV2_d_node* const equal = constrain(ZRV_EQUAL_RADIUS, 0.0, ca, nca, cb, ncb);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(ZRV_status_d(h, mirror), D_SOLVED);
  for (ZRV2_d_node* d : {at_a, at_b, equal}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  EXPECT_FALSE(observer.released(at_a));
  EXPECT_FALSE(observer.released(at_b));
  if (observer.released(equal)) {
    // Released only as the duplicate of an active internal equality between the same two circles.
    int held = 0;
    zrv2_walk::for_all_links(ncb->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d == equal || d->kind != EQUAL_RADIUS || d->status == PRUNED || d->status == REDUNDANT)
        return;
      // The far end is the first circle, or the copy of it that a partition of the system solved.
      const ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (far != nullptr && !same_node(far, ncb) && far->kind() == nca->kind()) ++held;
    });
    EXPECT_EQ(held, 1);
  }
  EXPECT_NEAR(cb->x, -2.0, 1e-8);
  EXPECT_NEAR(cb->y, 1.0, 1e-8);
  EXPECT_NEAR(cb->radius, 1.0, 1e-8);
}

// The star pass marks each star once per run; every mark is gone from the stars and the pool after
// it, with two stars about two axes.
TEST_F(SymmetryPairSketch, StarPassLeavesNoMarks) {
  fixed_axis();
  FakeGeometry* const y = app.add_line(0, 0, 1, 0);
  ZRV2_g_node* const ny = add(y, true);
  FakeGeometry* const p = app.add_point(2, 1);
  FakeGeometry* const q = app.add_point(-2, 1);
  FakeGeometry* const r = app.add_point(2, -1);
  ZRV2_g_node* const np = add(p, true);
  ZRV2_g_node* const nq = add(q);
  ZRV2_g_node* const nr = add(r);
  ZRV2_d_node* const s1 = symmetric(p, np, q, nq, nx);
  ZRV2_d_node* const s2 = symmetric(p, np, r, nr, ny);
  ZRV2_d_node_list& internal = h->manager->root_system->internal_d_list;
  ZRV2_manager_globals* const context = h->manager->context;
  // Before evaluation the stars are built by the first evaluation; run it, then the pass on the
  // internal constraints that stand for the stars.
  evaluate();
  int stop = 0;
  zrv2_prune_symmetry_star_pairs(&internal, context, &stop);
  EXPECT_EQ(context->flag_pool, 0u);
  for (ZRV2_d_node* d : {s1, s2}) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  ZRV2_node* const head = internal.head;
  for (ZRV2_node* n = head; n != nullptr; n = n->next == head ? nullptr : n->next) {
    ZRV2_d_node* const d = n->as_d_node();
    if (d == nullptr || d->get_star_node() == nullptr) continue;
    EXPECT_EQ(d->get_star_node()->mark_word, 0u);
  }
  EXPECT_NEAR(q->x, -2.0, 1e-8);
  EXPECT_NEAR(r->y, -1.0, 1e-8);
}

// Quarter-turn classes: the class above the two low bits, the quarter turns in them.
TEST_F(SymmetryPairSketch, DirectionClassRelationOfTwoLines) {
  struct Case {
    std::int32_t a, b;
    int relation;
  };
  ZRV2_g_node& first = *add(app.add_line(0, 0, 1, 0));
  ZRV2_g_node& second = *add(app.add_line(0, 1, 1, 0));
  for (const Case& k : {Case{8, 8, 1}, Case{9, 11, -1}, Case{8, 9, 0}, Case{8, 11, 0}, Case{8, 12, 0}, Case{0, 8, 0},
                        Case{10, 8, -1}}) {
    first.turn_class = k.a;
    second.turn_class = k.b;
    EXPECT_EQ(zrv2_direction_class_relation(&first, &second), k.relation) << k.a << " " << k.b;
  }
  EXPECT_EQ(zrv2_direction_class_relation(nullptr, &second), 0);
}

// Sketches whose implied relations the rule holds back while a star that is implied in part cannot
// give that part up: they solve as given, every constraint solved and none released.
TEST_F(SymmetryPairSketch, ImpliedRelationsOfUnreducedStarsKeepSketchesSolvable) {
  {
    SCOPED_TRACE("two mirror line pairs, the first lines parallel");
    fixed_axis();
    FakeGeometry* const a1 = app.add_line(1, 0, 1, 0.5);
    FakeGeometry* const b1 = app.add_line(-1, 0, 1, -0.4);
    FakeGeometry* const a2 = app.add_line(2, 1, 1, 0.45);
    FakeGeometry* const b2 = app.add_line(-2, 1, 1, -0.6);
    ZRV2_g_node* const na1 = add(a1);
    ZRV2_g_node* const nb1 = add(b1);
    ZRV2_g_node* const na2 = add(a2);
    ZRV2_g_node* const nb2 = add(b2);
    const std::vector<ZRV2_d_node*> given = {symmetric(a1, na1, b1, nb1, nx), symmetric(a2, na2, b2, nb2, nx),
                                             constrain(ZRV_PARALLEL, 0.0, a1, na1, a2, na2)};
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    for (ZRV2_d_node* d : given) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    EXPECT_LT(sine(b1, b2), 1e-8);
    EXPECT_NEAR(a1->dy * b1->dx + a1->dx * b1->dy, 0.0, 1e-8) << "b1 runs along a1's mirrored direction";
    clear();
  }
  {
    SCOPED_TRACE("one pair of fixed points about two free axes");
    FakeGeometry* const n = app.add_point(0, 0);
    FakeGeometry* const p = app.add_point(4.2, 0.3);
    FakeGeometry* const a = app.add_line(2.1, 0.5, 0.05, 1);
    FakeGeometry* const b = app.add_line(1.9, -0.4, -0.08, 1);
    ZRV2_g_node* const nn = add(n, true);
    ZRV2_g_node* const np = add(p, true);
    ZRV2_g_node* const na = add(a);
    ZRV2_g_node* const nb = add(b);
    const std::vector<ZRV2_d_node*> given = {symmetric(n, nn, p, np, na), symmetric(n, nn, p, np, nb)};
    evaluate();
    for (ZRV2_d_node* d : given) EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    // Both axes are the perpendicular bisector of the pair.
    for (const FakeGeometry* axis_line : {a, b}) {
      EXPECT_NEAR(off_line(n, axis_line), off_line(p, axis_line), 1e-8);
      EXPECT_NEAR(axis_line->dx * 4.2 + axis_line->dy * 0.3, 0.0, 1e-8);
    }
    clear();
  }
}

// Lines through two mirrored points that meet on the axis are mirror images; the first line's two
// incidences then follow from the second's and are released, and the sketch solves. When the lines
// meet off the axis nothing is implied and nothing is released.
TEST_F(SymmetryPairSketch, LinesThroughMirroredPointsMeetingOnTheAxisAreMirrorImages) {
  for (const bool on_axis : {true, false}) {
    SCOPED_TRACE(on_axis ? "meeting on the axis" : "meeting off the axis");
    fixed_axis();
    FakeGeometry* const a = app.add_point(2, 1);
    FakeGeometry* const b = app.add_point(-2.1, 1.2);
    FakeGeometry* const l1 = app.add_line(2, 1, -1, 1);
    FakeGeometry* const l2 = app.add_line(-2, 1, 1, 1.1);
    FakeGeometry* const p = app.add_point(0.1, 3);
    ZRV2_g_node* const na = add(a);
    ZRV2_g_node* const nb = add(b);
    ZRV2_g_node* const nl1 = add(l1);
    ZRV2_g_node* const nl2 = add(l2);
    ZRV2_g_node* const np = add(p);
    ZRV2_d_node* const mirror = symmetric(a, na, b, nb, nx);
    const std::vector<ZRV2_d_node*> incidences = {
        constrain(ZRV_COINCIDENT, 0.0, a, na, l1, nl1), constrain(ZRV_COINCIDENT, 0.0, b, nb, l2, nl2),
        constrain(ZRV_COINCIDENT, 0.0, p, np, l1, nl1), constrain(ZRV_COINCIDENT, 0.0, p, np, l2, nl2)};
    ZRV2_d_node* const p_on_axis = on_axis ? constrain(ZRV_COINCIDENT, 0.0, p, np, axis, nx) : nullptr;
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    int released = 0;
    for (ZRV2_d_node* d : incidences) {
      EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
      if (observer.released(d)) ++released;
    }
    EXPECT_EQ(ZRV_status_d(h, mirror), D_SOLVED);
    EXPECT_LT(off_line(a, l1), 1e-8);
    EXPECT_LT(off_line(b, l2), 1e-8);
    EXPECT_LT(off_line(p, l1), 1e-8);
    EXPECT_LT(off_line(p, l2), 1e-8);
    EXPECT_NEAR(a->x, -b->x, 1e-8);
    EXPECT_NEAR(a->y, b->y, 1e-8);
    if (on_axis) {
      EXPECT_GE(rule_changes(), 1);
      EXPECT_EQ(released, 2);
      EXPECT_FALSE(observer.released(p_on_axis));
      EXPECT_LT(off_line(p, axis), 1e-8);
    } else {
      EXPECT_EQ(rule_changes(), 0);
      EXPECT_EQ(released, 0);
    }
    clear();
  }
}
