// The kind pre-test a NORMAL between a line and a curve passes before its distance test: the line
// must cross the curve at the help parameter at a right angle, through the curve's point there.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "geometry/curves/ellipse.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/geometry_fixture.h"
#include "geometry/objects/point_line_circle.h"
#include "nodes/constraints/normal_d_node.h"

namespace {

using V = ZRV2_vector_2d;
constexpr double kHalfPi = 1.5707963267948966;

class NormalSatisfactionTest : public geometry_test::GeometryFixture {
 protected:
  NormalSatisfactionTest() {
    ctx()->linear_resolution = 1e-6;
    ctx()->angular_resolution = 1e-8;
  }
};

TEST_F(NormalSatisfactionTest, LineCurvePreTestWantsTheCurvePointOnTheLineAtTheHelpParameter) {
  // Ellipse of half axes 2 and 1 about the origin: at parameter 0 the point (2, 0), tangent (0, 1);
  // at a quarter turn the point (0, 1), tangent (-1, 0).
  ZRV2_ellipse curve(nullptr, V(0, 0), V(1, 0), 2.0, 1.0, &state, ctx());
  struct Case {
    const char* what;
    V through;
    V direction;
    double parameter;
    int side_state;
    int satisfied;
  };
  const Case cases[] = {
      {"normal through the point", V(0, 0), V(1, 0), 0.0, 2, 1},
      {"at right angles but half a unit off", V(0, 0.5), V(1, 0), 0.0, 2, 0},
      {"at right angles, a tenth of the resolution off", V(0, 1e-7), V(1, 0), 0.0, 2, 1},
      {"the normal at a quarter turn", V(0, 0), V(0, 1), kHalfPi, 2, 1},
      {"that normal read at parameter 0", V(0, 0), V(0, 1), 0.0, 2, 0},
      {"half a unit off, side already chosen", V(0, 0.5), V(1, 0), 0.0, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZRV2_line line(c.through, c.direction, &state, ctx());
    std::unique_ptr<ZRV2_help_point> h = ZRV2_help_point::construct_on_geometry(&curve, 1, ctx());
    h->set_parameter(c.parameter);
    EXPECT_EQ(zrv2_normal_satisfied_line_curve(&line, &curve, h.get(), c.side_state), c.satisfied);
  }
  ZRV2_line line(V(0, 0), V(1, 0), &state, ctx());
  EXPECT_EQ(zrv2_normal_satisfied_line_curve(&line, &curve, nullptr, 2), 1);  // no help point: nothing to test
}

}  // namespace
