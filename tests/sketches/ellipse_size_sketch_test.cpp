// An ellipse held on the centre of another geometry and sized by one more distance, solved through the
// interface from moved starting positions; the test measures the result on the ellipse the
// application holds with its own geometry.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "support/ellipse_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 1e-7;

using Held = zrv_test::HeldEllipse;

class EllipseSizeSketch : public zrv_test::EllipseSketchFixture {};

}  // namespace

// An ellipse concentric with a fixed circle and at a distance from a fixed line or point: from starts
// moved away, turned and resized, it ends on the circle's centre with the distance held, measured by
// the test on the ellipse the application holds.
TEST_F(EllipseSizeSketch, ConcentricEllipseAtADistance) {
  struct Start {
    double cx, cy, angle, a, b;
  };
  const Start starts[] = {{0.0, 0.0, 0.0, 3.0, 1.5}, {-1.0, 2.0, 0.4, 2.0, 1.2}, {3.5, -1.0, -0.3, 2.5, 1.0}};
  for (const Start& s : starts) {
    for (bool to_line : {true, false}) {
      SCOPED_TRACE(std::string(to_line ? "line" : "point") + " start " + std::to_string(s.cx) + ", " +
                   std::to_string(s.cy) + " turn " + std::to_string(s.angle));
      zrv_test::FakeGeometry* const c = app.add_circle(2.0, 1.0, 0.5);
      zrv_test::FakeGeometry* const e = add_ellipse(s.cx, s.cy, s.angle, s.a, s.b);
      zrv_test::FakeGeometry* const far = to_line ? app.add_line(7.0, 0.0, 0.0, 1.0) : app.add_point(6.0, 4.0);
      ZRV2_g_node* const nc = fixed(c);
      ZRV2_g_node* const nf = fixed(far);
      ZRV2_g_node* const ne = free_node(e);
      constrain(ZRV_CONCENTRIC, 0.0, e, ne, c, nc);
      constrain(ZRV_DISTANCE, 0.5, e, ne, far, nf);
      EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
      const Held held(e);
      EXPECT_NEAR(held.cx, 2.0, kTolerance);
      EXPECT_NEAR(held.cy, 1.0, kTolerance);
      EXPECT_GT(held.b, kTolerance);
      if (to_line) {
        // The line x = 7 keeps 0.5 from the ellipse's right-most extent.
        EXPECT_NEAR(7.0 - (held.cx + held.support(1.0, 0.0)), 0.5, kTolerance);
      } else {
        EXPECT_NEAR(held.distance_to(6.0, 4.0), 0.5, 1e-6);
      }
      erase_all();
    }
  }
}
