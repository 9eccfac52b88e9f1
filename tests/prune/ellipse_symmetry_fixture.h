#pragma once
// Symmetric sketches with ellipses: the fake application answers the ellipse enquiries, and the
// minor radii it keeps are cleared when the test ends.

#include "prune/symmetry_tail_fixture.h"
#include "support/fake_ellipses.h"

namespace zrv_test {

class EllipseSymmetrySketch : public SymmetrySketch {
 protected:
  void SetUp() override {
    install_ellipse_callbacks(app);
    SymmetrySketch::SetUp();
  }
  void TearDown() override { ellipse_minor_radii().clear(); }
};

}  // namespace zrv_test
