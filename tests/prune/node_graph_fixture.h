#pragma once
// Hand-made node graphs for the prune rules: geometry nodes of the fake application (points, lines,
// circles, ellipses along x, parabolas), kit-made constraints reset for evaluation, and the internal
// constraints (star spokes and what the rules add) erased before everything else. Classes the
// system hands out stay clear of the small ones the tests give.

#include "nodes/d_node_geometry_fixture.h"
#include "support/fake_curves.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv_enums.h"

namespace prune_test {

class NodeGraphTest : public nodes_test::DNodeGeometryTest {
 protected:
  NodeGraphTest() {
    dimension_system.class_counter = 1000;
    zrv_test::install_ellipse_callbacks(app);
    zrv_test::install_parabola_callbacks(app, -2.0, 2.0);
    app.register_with(system);
  }
  ~NodeGraphTest() override {
    while (dimension_system.internal_d_list.head != nullptr)
      static_cast<ZRV2_v_node*>(dimension_system.internal_d_list.head)->erase();
  }
  // A kit-made constraint of `kind` between a and b, taking part in the solve.
  ZRV2_d_node* tie(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
    ZRV2_d_node* const d = kit(a, b, kind);
    d->reset_for_evaluation(0);
    return d;
  }
  // An ellipse centred at (cx, cy) with its major axis along x.
  ZRV2_g_node* ellipse(double cx, double cy, double major, double minor) {
    return add(zrv_test::add_ellipse(app, cx, cy, 1, 0, major, minor), kGKindEllipse);
  }
  // The application's parabola with its vertex at (x, y).
  ZRV2_g_node* parabola(double x, double y) {
    zrv_test::FakeGeometry* const fake = app.add_point(x, y);
    fake->type = ZRV_PARAMETRIC;
    return add(fake, kGKindParametric);
  }
};

}  // namespace prune_test
