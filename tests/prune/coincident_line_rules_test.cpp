// Free lines through two fixed points have known places. A point mirrored onto such a line, when
// the line is the mirror image of the one the point itself lies on (or is that same place), lies on
// it whatever the solve does: the incidence is released before the solve.

#include <gtest/gtest.h>

#include <cmath>

#include "nodes/d_node.h"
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
