// Sketches placed in closed form from moved starts, driven through the interface: a line through a
// fixed point held at a distance from a fixed ellipse. Every check measures the result itself.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 1e-7;

// ---- a line through a fixed point at a distance from a fixed ellipse ----

struct FixedEllipse {
  double cx, cy, angle, a, b;
  // Distance from the centre to the tangent line whose unit normal is (nx, ny).
  double support(double nx, double ny) const {
    const double p = nx * std::cos(angle) + ny * std::sin(angle);
    const double q = -nx * std::sin(angle) + ny * std::cos(angle);
    return std::sqrt(a * a * p * p + b * b * q * q);
  }
  // How far the line through (qx, qy) with direction angle t passes outside the tangent parallel to it
  // (negative when the line cuts the ellipse).
  double clearance(double qx, double qy, double t) const {
    const double nx = -std::sin(t), ny = std::cos(t);
    return std::fabs((cx - qx) * nx + (cy - qy) * ny) - support(nx, ny);
  }
};

// Difference of two line directions, ignoring their sense, in [0, pi / 2].
double line_turn_between(double s, double t) {
  const double r = std::fabs(std::remainder(s - t, kPi));
  return r;
}

// The direction angles in [0, pi) of the lines through q whose clearance is exactly c.
std::vector<double> tangent_directions(const FixedEllipse& e, double qx, double qy, double c) {
  std::vector<double> roots;
  const int steps = 3600;
  for (int i = 0; i < steps; ++i) {
    double lo = kPi * i / steps, hi = kPi * (i + 1) / steps;
    double flo = e.clearance(qx, qy, lo) - c, fhi = e.clearance(qx, qy, hi) - c;
    if ((flo < 0.0) == (fhi < 0.0)) continue;
    for (int k = 0; k < 80; ++k) {
      const double mid = 0.5 * (lo + hi);
      const double fm = e.clearance(qx, qy, mid) - c;
      if ((fm < 0.0) == (flo < 0.0)) {
        lo = mid;
        flo = fm;
      } else {
        hi = mid;
      }
    }
    roots.push_back(0.5 * (lo + hi));
  }
  return roots;
}

}  // namespace

// From either side of the ellipse the line lands on a line through the point that clears the ellipse by
// the distance, and of the two such lines it takes the one nearer to its start direction.
TEST(MirrorPlacementSketch, LineThroughPointAtDistanceFromEllipseTakesTheNearerTangent) {
  struct Start {
    double qx, qy;  // the fixed point
    double d;       // the distance from the ellipse
    double turn;    // the line's start direction
  };
  const FixedEllipse e{1.0, -0.5, kPi / 6.0, 4.0, 2.0};
  const Start starts[] = {{9.0, 1.0, 1.0, 1.0},   {9.0, 1.0, 1.0, -1.0},  {9.0, 1.0, 1.0, 4.0},
                          {9.0, 1.0, 1.0, -0.5},  {9.0, 1.0, 1.0, 2.2},   {9.0, 1.0, 0.5, 1.3},
                          {-6.0, -4.0, 1.0, 0.2}, {-6.0, -4.0, 1.0, 3.5}, {-6.0, -4.0, 1.0, -1.4},
                          {1.0, 7.0, 2.0, 0.1},   {1.0, 7.0, 2.0, 2.9}};
  for (const Start& s : starts) {
    SCOPED_TRACE("point (" + std::to_string(s.qx) + ", " + std::to_string(s.qy) + ") distance " +
                 std::to_string(s.d) + " turn " + std::to_string(s.turn));
    zrv_test::ZrvSketch k;
    zrv_test::install_ellipse_callbacks(k.app);
    k.app.enable_dimension_parameters();
    k.app.register_with(k.h);
    zrv_test::FakeGeometry* const ellipse = k.app.add_line(e.cx, e.cy, std::cos(e.angle), std::sin(e.angle));
    ellipse->type = ZRV_ELLIPSE;
    ellipse->radius = e.a;
    zrv_test::ellipse_minor_radii()[ellipse] = e.b;
    k.keep(ellipse, true);
    zrv_test::FakeGeometry* const q = k.keep(k.app.add_point(s.qx, s.qy), true);
    zrv_test::FakeGeometry* const line =
        k.keep(k.app.add_line(s.qx + 0.5, s.qy - 0.25, std::cos(s.turn), std::sin(s.turn)), false);
    k.constrain(ZRV_COINCIDENT, 0.0, q, line);
    ZRV2_d_node* const distance = k.constrain(ZRV_DISTANCE, s.d, line, ellipse);

    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_d(k.h, distance), D_SOLVED);
    EXPECT_EQ(ZRV_status_g(k.h, k.node_of(line)), G_WELL_DEFINED);
    const double t = std::atan2(line->dy, line->dx);
    EXPECT_NEAR(zrv_test::off_line(line, q->x, q->y), 0.0, kTolerance);
    // A start clear of the ellipse stays clear of it; a start that cuts it keeps cutting it.
    const double side = e.clearance(s.qx + 0.5, s.qy - 0.25, s.turn) > 0.0 ? 1.0 : -1.0;
    EXPECT_NEAR(e.clearance(line->x, line->y, t), side * s.d, kTolerance);
    const std::vector<double> tangents = tangent_directions(e, s.qx, s.qy, side * s.d);
    ASSERT_EQ(tangents.size(), 2u);
    const double nearer = std::min(line_turn_between(tangents[0], s.turn), line_turn_between(tangents[1], s.turn));
    EXPECT_NEAR(line_turn_between(t, s.turn), nearer, 1e-6);
    zrv_test::ellipse_minor_radii().clear();
  }
}
