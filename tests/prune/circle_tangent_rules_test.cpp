// Right angles that tangencies and incidences imply: a line through the contact of a circle and its
// tangent that also runs through the centre is the normal there, and a parallelogram of chords in a
// circle is a rectangle. The rule adds the right angle and releases the incidence it makes implied;
// the solved model keeps every relation as measured here.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/d_node.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

class CircleTangentRulesTest : public zrv_test::PruneSketch {
 protected:
  static double offset(const FakeGeometry* line, double x, double y) {
    return ((x - line->x) * line->dy - (y - line->y) * line->dx) / std::hypot(line->dx, line->dy);
  }
  static double cosine(const FakeGeometry* a, const FakeGeometry* b) {
    return (a->dx * b->dx + a->dy * b->dy) / (std::hypot(a->dx, a->dy) * std::hypot(b->dx, b->dy));
  }
};

constexpr int kCircleTangentRule = 31;

}  // namespace

// A free line L tangent to a fixed circle at the point P, and a free line M through P and through
// the circle's centre point: M is the normal at P, so M gets its right angle to L and P's incidence
// with M goes (PRUNED). Without the centre on M nothing follows.
TEST_F(CircleTangentRulesTest, LineThroughContactAndCentreIsTheNormal) {
  for (bool through_centre : {true, false}) {
    SCOPED_TRACE(through_centre);
    FakeGeometry* const k = app.add_circle(0, 0, 5);
    FakeGeometry* const c = app.add_point(0.2, 0.1);
    FakeGeometry* const l = app.add_line(1, 5.3, 1, 0.1);
    FakeGeometry* const p = app.add_point(0.5, 5.2);
    FakeGeometry* const m = app.add_line(0.3, 2, 0.1, 1);
    ZRV2_g_node* const nk = add(k, true);
    ZRV2_g_node* const nc = add(c);
    ZRV2_g_node* const nl = add(l);
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const nm = add(m);
    constrain(ZRV_CONCENTRIC, 0.0, c, nc, k, nk);
    constrain(ZRV_TANGENT, 0.0, l, nl, k, nk);
    constrain(ZRV_COINCIDENT, 0.0, p, np, k, nk);
    constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
    ZRV2_d_node* const p_on_m = constrain(ZRV_COINCIDENT, 0.0, p, np, m, nm);
    if (through_centre) constrain(ZRV_COINCIDENT, 0.0, c, nc, m, nm);
    evaluate();
    EXPECT_EQ(observer.changes[kCircleTangentRule] >= 1, through_centre);
    EXPECT_EQ(observer.status(p_on_m) == PRUNED, through_centre);
    EXPECT_NEAR(std::hypot(p->x, p->y), 5.0, 1e-9);
    EXPECT_NEAR(std::fabs(offset(l, k->x, k->y)), 5.0, 1e-9);
    EXPECT_NEAR(offset(l, p->x, p->y), 0.0, 1e-9);
    EXPECT_NEAR(offset(m, p->x, p->y), 0.0, 1e-9);
    if (through_centre) {
      EXPECT_NEAR(offset(m, 0.0, 0.0), 0.0, 1e-9);
      EXPECT_NEAR(cosine(l, m), 0.0, 1e-9);
    }
    clear();
  }
}

// Four free points on a fixed circle with chord lines A B parallel to Z D and A Z parallel to B D:
// an inscribed parallelogram is a rectangle, so two adjacent chords get their right angle and the
// incidence of the corner met last goes (PRUNED); the solved corners lie on the circle. With only one pair of chords
// parallel nothing follows.
TEST_F(CircleTangentRulesTest, ParallelogramOfChordsInACircleIsARectangle) {
  for (bool both_pairs : {true, false}) {
    SCOPED_TRACE(both_pairs);
    FakeGeometry* const k = app.add_circle(0, 0, 5);
    FakeGeometry* const corner[4] = {app.add_point(3, 4), app.add_point(-3, 4.2), app.add_point(3.1, -4),
                                     app.add_point(-3, -4.1)};  // A, B, Z, D
    ZRV2_g_node* const nk = add(k, true);
    ZRV2_g_node* n[4];
    for (int i = 0; i < 4; ++i) n[i] = add(corner[i]);
    ZRV2_d_node* on_k[4];
    for (int i = 0; i < 4; ++i) on_k[i] = constrain(ZRV_COINCIDENT, 0.0, corner[i], n[i], k, nk);
    // Chord lines A B, A Z, Z D, B D, each through its two corners.
    const int ends[4][2] = {{0, 1}, {0, 2}, {2, 3}, {1, 3}};
    FakeGeometry* chord[4];
    ZRV2_g_node* nchord[4];
    for (int i = 0; i < 4; ++i) {
      const FakeGeometry* a = corner[ends[i][0]];
      const FakeGeometry* b = corner[ends[i][1]];
      chord[i] = app.add_line(a->x, a->y, b->x - a->x, b->y - a->y);
      nchord[i] = add(chord[i]);
      for (int e : ends[i]) constrain(ZRV_COINCIDENT, 0.0, corner[e], n[e], chord[i], nchord[i]);
    }
    constrain(ZRV_PARALLEL, 0.0, chord[2], nchord[2], chord[0], nchord[0]);
    if (both_pairs) constrain(ZRV_PARALLEL, 0.0, chord[3], nchord[3], chord[1], nchord[1]);
    evaluate();
    EXPECT_EQ(observer.changes[kCircleTangentRule] >= 1, both_pairs);
    int pruned = 0;  // whichever corner the walk meets fourth
    for (ZRV2_d_node* d : on_k) pruned += observer.status(d) == PRUNED ? 1 : 0;
    EXPECT_EQ(pruned, both_pairs ? 1 : 0);
    for (FakeGeometry* g : corner) EXPECT_NEAR(std::hypot(g->x, g->y), 5.0, 1e-9);
    if (both_pairs) EXPECT_NEAR(cosine(chord[0], chord[1]), 0.0, 1e-9);
    clear();
  }
}
