// Drags whose geometry is held through help geometry or temporary dimensions, driven through the ZRV_
// interface: a point of a rigid or scalable set, and an ellipse whose centre is kept on a line. Where
// the drag target cannot be met the hold is loosened and the dragged geometry ends as near it as its
// constraints allow. Every position is measured here on the application's geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "support/fake_ellipses.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

double dist(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }
double dist(const FakeGeometry* a, double x, double y) { return std::hypot(a->x - x, a->y - y); }

struct DragSketch : zrv_test::ZrvSketch {
  DragSketch() {
    zrv_test::install_ellipse_callbacks(app);
    app.register_with(h);
  }
  ~DragSketch() { zrv_test::ellipse_minor_radii().clear(); }
  // One step of the drag of one node by a translation (from where the drag started), or by a value for
  // a size drag; the drag outcome.
  int drag(ZRV2_g_node* node, int type, double dx, double dy, double value = 0.0) {
    const double matrix[9] = {1, 0, dx, 0, 1, dy, 0, 0, 1};
    const double* transforms[] = {matrix};
    const double values[] = {value};
    const int types[] = {type};
    ZRV2_g_node* nodes_dragged[] = {node};
    int outcome = -1;
    ZRV_dynamic_evaluateg(h, 1, nodes_dragged, transforms, values, types, &outcome, ZRV_DRAG_POSSIBLE,
                          ZRV_STANDARD_SOLVE);
    return outcome;
  }
  // A set of `type` at the origin holding the given geometries.
  ZRV2_g_node* set_of(int type, std::initializer_list<FakeGeometry*> members) {
    FakeGeometry* const s = app.add_point(0, 0, "set");
    s->type = type;
    keep(s, false);
    for (FakeGeometry* m : members) EXPECT_EQ(ZRV_move_to_set(h, node_of(m), node_of(s)), 1);
    return node_of(s);
  }
};

}  // namespace

// A triangle in a set, one corner pinned to a fixed point: dragging another corner turns the set
// about the pin. A rigid set keeps its sides, so its corner is at the pointer while the pointer is
// at the corner's distance from the pin and, beyond, as near the pointer as the set allows (on the
// ray from the pin to the pointer); a scalable set reaches the pointer and keeps its shape up to scale.
TEST(DragHoldReleaseSketch, DraggedCornerOfAPinnedSet) {
  for (const int type : {ZRV_SET, ZRV_SCALABLE_SET}) {
    SCOPED_TRACE(type == ZRV_SET ? "rigid" : "scalable");
    DragSketch k;
    FakeGeometry* const pin = k.keep(k.app.add_point(0, 0, "pin"), true);
    FakeGeometry* const a = k.keep(k.app.add_point(0, 0, "a"), false);
    FakeGeometry* const b = k.keep(k.app.add_point(4, 0, "b"), false);
    FakeGeometry* const c = k.keep(k.app.add_point(0, 3, "c"), false);
    k.set_of(type, {a, b, c});
    k.constrain(ZRV_COINCIDENT, 0.0, a, pin);
    ASSERT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    const double ab = dist(a, b), bc = dist(b, c), ca = dist(c, a);
    const double start_x = b->x, start_y = b->y;
    struct Target {
      double x, y;
    };
    for (const Target t : {Target{0.0, 4.0}, Target{-2.4, 3.2}, Target{-6.0, 8.0}, Target{3.0, 0.0}}) {
      SCOPED_TRACE(std::to_string(t.x) + ", " + std::to_string(t.y));
      EXPECT_EQ(k.drag(k.node_of(b), ZRV_DT_GENERAL, t.x - start_x, t.y - start_y), ZRV_DRAG_SUCCEEDED);
      EXPECT_NEAR(dist(a, pin), 0.0, kTolerance);
      const double reach = std::hypot(t.x, t.y);
      const double scale = type == ZRV_SET ? 1.0 : reach / ab;
      if (type == ZRV_SET) {
        EXPECT_NEAR(b->x, t.x * ab / reach, kTolerance);
        EXPECT_NEAR(b->y, t.y * ab / reach, kTolerance);
      } else {
        EXPECT_NEAR(b->x, t.x, kTolerance);
        EXPECT_NEAR(b->y, t.y, kTolerance);
      }
      EXPECT_NEAR(dist(a, b), scale * ab, kTolerance);
      EXPECT_NEAR(dist(b, c), scale * bc, kTolerance);
      EXPECT_NEAR(dist(c, a), scale * ca, kTolerance);
    }
  }
}

// An ellipse whose centre is kept on a fixed line, dragged by a general drag or a translation toward
// a centre 1 off the line: its centre ends on the line, as near the dragged centre as it can (its
// foot on the line, up to the tolerance of the numerical minimum-distance solve: the distance is
// least to within 1e-4), its axis and radii as they were.
TEST(DragHoldReleaseSketch, EllipseCentreKeptOnALineFollowsTheDragAlongIt) {
  for (const int type : {ZRV_DT_GENERAL, ZRV_DT_TRANSLATION}) {
    SCOPED_TRACE(type);
    DragSketch k;
    FakeGeometry* const line = k.keep(k.app.add_line(0, 1, 1, 0, "line"), true);
    FakeGeometry* const centre = k.keep(k.app.add_point(2, 1, "centre"), false);
    FakeGeometry* const e = k.keep(zrv_test::add_ellipse(k.app, 2, 1, std::cos(0.3), std::sin(0.3), 3, 1), false);
    k.constrain(ZRV_COINCIDENT, 0.0, centre, line);
    k.constrain(ZRV_CONCENTRIC, 0.0, e, centre);
    ASSERT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    ASSERT_NEAR(e->y, 1.0, kTolerance);
    const double start_x = e->x, start_y = e->y;
    double target_x = e->x;
    for (const double step : {1.5, -4.0, 0.5}) {
      SCOPED_TRACE(step);
      target_x += step;
      EXPECT_EQ(k.drag(k.node_of(e), type, target_x - start_x, 2.0 - start_y), ZRV_DRAG_SUCCEEDED);
      EXPECT_NEAR(e->y, 1.0, kTolerance);
      EXPECT_LT(dist(e, target_x, 2.0) - 1.0, 1e-4);
      EXPECT_NEAR(e->x, target_x, 0.01);
      EXPECT_NEAR(centre->x, e->x, kTolerance);
      EXPECT_NEAR(centre->y, 1.0, kTolerance);
      EXPECT_NEAR(e->radius, 3.0, kTolerance);
      EXPECT_NEAR(zrv_test::ellipse_minor_radii()[e], 1.0, kTolerance);
      EXPECT_NEAR(std::atan2(e->dy, e->dx), 0.3, 1e-9);
    }
  }
}

