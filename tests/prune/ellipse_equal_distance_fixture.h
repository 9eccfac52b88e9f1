#pragma once
// Sketches of the equal-distance fixture with ellipses: the fake application answers the ellipse
// enquiries, and the minor radii it keeps are cleared when the test ends.

#include "prune/equal_distance_fixture.h"
#include "support/fake_ellipses.h"

namespace zrv_test {

class EllipseEqualDistanceSketch : public EqualDistanceSketch {
 protected:
  EllipseEqualDistanceSketch() {
    install_ellipse_callbacks(app);
    app.register_with(h);
  }
  ~EllipseEqualDistanceSketch() override { ellipse_minor_radii().clear(); }
  // A free ellipse centred at (cx, cy) with major direction (dx, dy) and the two radii.
  Node ellipse(double cx, double cy, double dx, double dy, double major, double minor) {
    return add(add_ellipse(app, cx, cy, dx, dy, major, minor), false);
  }
};

}  // namespace zrv_test
