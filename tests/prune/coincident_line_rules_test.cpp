// Free lines through two fixed points have known places. A point mirrored onto such a line, when
// the line is the mirror image of the one the point itself lies on (or is that same place), lies on
// it whatever the solve does: the incidence is released before the solve.

#include <gtest/gtest.h>

#include <cmath>

#include "interface/manager_globals.h"
#include "nodes/d_node.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_model_fixture.h"
#include "prune/prune_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

double off_line(const FakeGeometry* p, const FakeGeometry* l) {
  return std::fabs((p->x - l->x) * l->dy - (p->y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
}
double apart(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

class CoincidentLineRulesTest : public zrv_test::PruneSketch {
 protected:
  // A free line through two fixed points, started off its place.
  FakeGeometry* two_point_line(double x1, double y1, double x2, double y2, ZRV2_g_node** node) {
    FakeGeometry* const a = app.add_point(x1, y1);
    FakeGeometry* const b = app.add_point(x2, y2);
    FakeGeometry* const l = app.add_line(x1 + 0.3, y1 - 0.2, (x2 - x1) + 0.2, (y2 - y1) - 0.1);
    ZRV2_g_node* const na = add(a, true);
    ZRV2_g_node* const nb = add(b, true);
    *node = add(l);
    constrain(ZRV_COINCIDENT, 0.0, a, na, l, *node);
    constrain(ZRV_COINCIDENT, 0.0, l, *node, b, nb);
    return l;
  }
  // P on `l` at distance 2 from the fixed point `from`, P' its mirror about the axis, and P' on
  // `other`; answers the incidence of P' on `other`.
  ZRV2_d_node* mirrored_point(FakeGeometry* l, ZRV2_g_node* nl, FakeGeometry* from, ZRV2_g_node* nfrom,
                              ZRV2_g_node* naxis, FakeGeometry* other, ZRV2_g_node* nother) {
    p = app.add_point(from->x + 0.9, from->y + 1.3);
    p2 = app.add_point(-from->x - 1.4, from->y + 2.2);
    ZRV2_g_node* const np = add(p);
    ZRV2_g_node* const np2 = add(p2);
    on_own = constrain(ZRV_COINCIDENT, 0.0, p, np, l, nl);
    constrain(ZRV_DISTANCE, 2.0, p, np, from, nfrom);
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p, p2), np, np2, naxis), nullptr);
    return constrain(ZRV_COINCIDENT, 0.0, p2, np2, other, nother);
  }
  // P' is P's mirror about the vertical line x = c.
  void expect_mirrored_about_vertical(double c) {
    EXPECT_NEAR(p2->x, 2 * c - p->x, 1e-9);
    EXPECT_NEAR(p2->y, p->y, 1e-9);
  }
  // The mirror-image sketch about the fixed axis x = 0; the other line's upper fixed point at
  // (1, top) (4 makes it the mirror image of the first line).
  ZRV2_d_node* mirror_image_sketch(double top) {
    FakeGeometry* const axis = app.add_line(0, 0, 0, 1);
    ZRV2_g_node* const naxis = add(axis, true);
    ZRV2_g_node* nl = nullptr;
    ZRV2_g_node* nl2 = nullptr;
    l = two_point_line(-3, 0, -1, 4, &nl);
    l2 = two_point_line(3, 0, 1, top, &nl2);
    a = app.add_point(-3, 0);
    ZRV2_g_node* const na = add(a, true);
    return mirrored_point(l, nl, a, na, naxis, l2, nl2);
  }
  FakeGeometry* p = nullptr;
  FakeGeometry* p2 = nullptr;
  ZRV2_d_node* on_own = nullptr;  // P on its own line
  FakeGeometry* l = nullptr;
  FakeGeometry* l2 = nullptr;
  FakeGeometry* a = nullptr;
};

}  // namespace

// The other line is the mirror image of the point's line about a fixed axis: either incidence of the
// mirrored pair implies the other, and one of them is released; the sketch solves from its moved
// start.
TEST_F(CoincidentLineRulesTest, MirroredPointOnMirrorImageLineIsReleased) {
  ZRV2_d_node* const on_other = mirror_image_sketch(4.0);
  evaluate();
  expect_one_released(on_own, on_other);
  EXPECT_TRUE(observer.status(on_own) == PRUNED || observer.status(on_other) == PRUNED);
  EXPECT_NEAR(off_line(p, l), 0.0, 1e-9);
  EXPECT_NEAR(apart(p, a), 2.0, 1e-9);
  expect_mirrored_about_vertical(0.0);
  EXPECT_NEAR(off_line(p2, l2), 0.0, 1e-9);
}

// Not the mirror image: neither incidence is implied and both stay.
TEST_F(CoincidentLineRulesTest, MirroredPointOnOtherLineStays) {
  ZRV2_d_node* const on_other = mirror_image_sketch(4.6);
  evaluate();
  EXPECT_FALSE(observer.released(on_other));
  EXPECT_FALSE(observer.released(on_own));
}

namespace {

// The same with an axis whose direction only is fixed: parallel to the fixed line x = 10.
class MirrorAboutDirectedAxisTest : public CoincidentLineRulesTest {
 protected:
  // The axis, parallel to the fixed line; through the fixed point (1, 0) when `placed`.
  ZRV2_g_node* directed_axis(bool placed) {
    FakeGeometry* const fixed = app.add_line(10, 0, 0, 1);
    ZRV2_g_node* const nfixed = add(fixed, true);
    axis = app.add_line(-6, 0.3, 0.05, 1);
    ZRV2_g_node* const naxis = add(axis);
    constrain(ZRV_PARALLEL, 0.0, axis, naxis, fixed, nfixed);
    if (placed) {
      FakeGeometry* const k = app.add_point(1, 0);
      constrain(ZRV_COINCIDENT, 0.0, k, add(k, true), axis, naxis);
    }
    return naxis;
  }
  FakeGeometry* axis = nullptr;
};

}  // namespace

// A line across the axis direction, and a second two-point line at the same place: the mirror image
// of a point of the first about any axis of that direction is on the line again, so its incidence
// with the second line is released; the sketch solves with it holding.
TEST_F(MirrorAboutDirectedAxisTest, MirroredPointAcrossTheAxisDirectionStaysOnTheLine) {
  ZRV2_g_node* const naxis = directed_axis(true);
  ZRV2_g_node* nl = nullptr;
  ZRV2_g_node* nl2 = nullptr;
  l = two_point_line(-3, 1, 3, 1, &nl);
  l2 = two_point_line(-5, 1, 5, 1, &nl2);
  a = app.add_point(-3, 1);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_d_node* const on_other = mirrored_point(l, nl, a, na, naxis, l2, nl2);
  evaluate();
  EXPECT_TRUE(observer.released(on_own) || observer.released(on_other));
  EXPECT_EQ(ZRV_status_d(h, on_other), D_SOLVED);
  EXPECT_NEAR(off_line(p, l), 0.0, 1e-9);
  EXPECT_NEAR(apart(p, a), 2.0, 1e-9);
  expect_mirrored_about_vertical(1.0);
  EXPECT_NEAR(off_line(p2, l2), 0.0, 1e-9);
}

// A line along the axis direction is taken as well, and the incidence of the mirrored point with the
// second line is released. Here it is what puts the axis on the line (about an axis of that
// direction elsewhere the line's image is another line); the solve from an axis started far off
// still ends with the axis on the line and the mirrored point on the second line.
TEST_F(MirrorAboutDirectedAxisTest, MirroredPointAlongTheAxisDirectionSolvesOnTheLine) {
  ZRV2_g_node* const naxis = directed_axis(false);
  ZRV2_g_node* nl = nullptr;
  ZRV2_g_node* nl2 = nullptr;
  l = two_point_line(4, -3, 4, 3, &nl);
  l2 = two_point_line(4, -5, 4, 5, &nl2);
  a = app.add_point(4, -3);
  ZRV2_g_node* const na = add(a, true);
  ZRV2_d_node* const on_other = mirrored_point(l, nl, a, na, naxis, l2, nl2);
  evaluate();
  EXPECT_EQ(observer.status(on_other), PRUNED);
  EXPECT_EQ(ZRV_status_d(h, on_other), D_SOLVED);
  EXPECT_NEAR(off_line(p, l), 0.0, 1e-9);
  EXPECT_NEAR(off_line(p2, l2), 0.0, 1e-9);
  EXPECT_NEAR(std::fabs(axis->dx), 0.0, 1e-9);
  EXPECT_NEAR(axis->x, 4.0, 1e-9);
  expect_mirrored_about_vertical(4.0);
}

namespace {

// The rule called on a model made ready by hand (no evaluation), where an earlier rule of the loop
// would release the incidence first.
class CoincidentLinesRuleTest : public zrv_test::PatternModelTest {
 protected:
  Node fixed_point(double x, double y) {
    const Node p = point(x, y);
    ZRV_fix(h, p.node);
    return p;
  }
  // A free line through two fixed points.
  Node two_point_line(double x1, double y1, double x2, double y2) {
    const Node l = line(x1 + 0.2, y1 - 0.1, x2 - x1, y2 - y1 + 0.1);
    join(ZRV_COINCIDENT, fixed_point(x1, y1), l);
    join(ZRV_COINCIDENT, l, fixed_point(x2, y2));
    return l;
  }
  // P on `own`, P' its mirror about `axis`, P' on `other`; answers the incidence of P' on `other`.
  ZRV2_d_node* mirrored_point(Node own, Node axis, Node other, double x, double y) {
    const Node p = point(x, y);
    const Node q = point(2 - x, y);
    join(ZRV_COINCIDENT, p, own);
    EXPECT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, p.owner, q.owner), p.node, q.node, axis.node),
              nullptr);
    return join(ZRV_COINCIDENT, q, other);
  }
};

}  // namespace

// Axes of fixed direction only (parallel to a fixed line, through a fixed point). A point of a
// two-point line across that direction mirrors onto the same place: its incidence with a second
// two-point line there is released, and not when the second line is elsewhere.
TEST_F(CoincidentLinesRuleTest, MirroredPointOnTheSamePlaceIsReleased) {
  const Node fixed = line(10, 0, 0, 1);
  ZRV_fix(h, fixed.node);
  const auto axis_through = [&](double x) {
    const Node a = line(x + 0.4, 0, 0.05, 1);
    join(ZRV_PARALLEL, a, fixed);
    join(ZRV_COINCIDENT, fixed_point(x, 0), a);
    return a;
  };
  const Node same_axis = axis_through(1);
  ZRV2_d_node* const same = mirrored_point(two_point_line(-3, 1, 3, 1), same_axis, two_point_line(-5, 1, 5, 1), -1, 1);
  const Node other_axis = axis_through(1);
  ZRV2_d_node* const elsewhere =
      mirrored_point(two_point_line(-3, 6, 3, 6), other_axis, two_point_line(-5, 6.5, 5, 6.5), -1, 6);
  ready();
  zrv2_prune_coincident_lines(&root()->unknown_list, fixed.node->context);
  EXPECT_EQ(same->status, PRUNED);
  EXPECT_NE(elsewhere->status, PRUNED);
}

// Two equal circles whose centres mirror about an axis of fixed (vertical) direction. L (y = 1) runs
// from the fixed point T on the left circle to the free point E on the right one; R (x = 2, along the
// axis) runs from E down to the free point Y on the right circle; W runs from Y to the fixed point G
// on the left circle. With W the mirror chord of L (bisector across the axis, G below T) the model
// reads the same from either chord: one of the incidences T on L, G on W follows from the others and
// exactly one is released (the chord met first releases the other's). With W tilted both stay.
TEST_F(CoincidentLinesRuleTest, ChordOfTheMirroredCircleIsReleased) {
  for (const bool tilted : {false, true}) {
    SCOPED_TRACE(tilted);
    const Node fixed = line(10, 0, 0, 1);
    ZRV_fix(h, fixed.node);
    const Node axis = line(0.4, 0, 0.05, 1);
    join(ZRV_PARALLEL, axis, fixed);
    join(ZRV_COINCIDENT, fixed_point(0, 0), axis);
    const Node v = circle(-2, 0, 1), hc = circle(2, 0, 1);
    const Node x = point(-2, 0), j = point(2, 0);
    join(ZRV_CONCENTRIC, x, v);
    join(ZRV_CONCENTRIC, j, hc);
    join(ZRV_EQUAL_RADIUS, v, hc);
    ASSERT_NE(ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, x.owner, j.owner), x.node, j.node, axis.node),
              nullptr);
    const Node t = fixed_point(-2, 1), g = fixed_point(-2, -1);
    const Node e = point(2, 1), y = point(2, -1);
    const Node l = line(0, 1.2, 1, 0.1), r = line(2.1, 0, 0.1, 1), w = line(0, -1.2, 1, -0.1);
    ZRV2_d_node* const t_on_l = join(ZRV_COINCIDENT, t, l);
    join(ZRV_COINCIDENT, fixed_point(5, 1), l);
    join(ZRV_COINCIDENT, e, l);
    join(ZRV_COINCIDENT, fixed_point(2, 5), r);
    join(ZRV_COINCIDENT, fixed_point(2, -5), r);
    join(ZRV_COINCIDENT, e, r);
    join(ZRV_COINCIDENT, y, r);
    join(ZRV_COINCIDENT, e, hc);
    join(ZRV_COINCIDENT, y, hc);
    join(ZRV_COINCIDENT, t, v);
    join(ZRV_COINCIDENT, g, v);
    join(ZRV_COINCIDENT, y, w);
    join(ZRV_COINCIDENT, fixed_point(5, tilted ? 0 : -1), w);
    ZRV2_d_node* const g_on_w = join(ZRV_COINCIDENT, g, w);
    ready();
    zrv2_prune_coincident_lines(&root()->unknown_list, fixed.node->context);
    EXPECT_EQ((t_on_l->status == PRUNED ? 1 : 0) + (g_on_w->status == PRUNED ? 1 : 0), tilted ? 0 : 1);
    EXPECT_EQ(root()->context()->flag_pool, 0u);
    erase_all();
  }
}
