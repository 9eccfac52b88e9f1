// A free circle centred on a fixed point (CONCENTRIC), its radius left free, touching a fixed curve
// (TANGENT): the first arch of a spline, rigid or interpolated through fixed points, or an ellipse.
// Built through the interface from starts moved away from the answer. The test finds the feet of the
// normals through the centre itself: the circle touches the curve only when its radius is the
// distance to one of them, and a solved status without that is a failure reported as success.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

#include "spline_sketch_shape.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTolerance = 1e-7;

// The distances from (x, y) to the feet of the normals that the curve point(t, px, py), t in
// [lo, hi], drops through it: the local extremes of the distance (a scan refined by golden sections;
// a closed curve is scanned round) and, on an open curve, an end where the radius is normal.
template <class Curve>
std::vector<double> normal_foot_distances(const Curve& point, double lo, double hi, bool closed, double x, double y) {
  const auto f = [&](double t) {
    double px = 0.0, py = 0.0;
    point(t, px, py);
    return std::hypot(px - x, py - y);
  };
  const int n = 4000;
  const double h = (hi - lo) / n;
  std::vector<double> found;
  for (int i = closed ? 0 : 1; i < n; ++i) {
    const double t = lo + h * i;
    const double a = f(t - h), b = f(t), c = f(t + h);
    const double sign = b <= a && b <= c ? 1.0 : b >= a && b >= c ? -1.0 : 0.0;
    if (sign == 0.0) continue;
    double l = t - h, r = t + h;
    const double g = 0.6180339887498949;
    for (int k = 0; k < 100; ++k) {
      const double m1 = r - g * (r - l), m2 = l + g * (r - l);
      if (sign * f(m1) < sign * f(m2)) r = m2;
      else l = m1;
    }
    found.push_back(f(0.5 * (l + r)));
  }
  if (!closed) {
    for (const double end : {lo, hi}) {
      const double inward = end == lo ? 1e-7 : -1e-7;
      double px = 0.0, py = 0.0, qx = 0.0, qy = 0.0;
      point(end, px, py);
      point(end + inward, qx, qy);
      const double d = std::hypot(px - x, py - y), s = std::hypot(qx - px, qy - py);
      if (d > 0.0 && s > 0.0 && std::fabs((px - x) * (qx - px) + (py - y) * (qy - py)) / (d * s) < 1e-6)
        found.push_back(d);
    }
  }
  return found;
}

// How far the radius is from the nearest foot distance (huge when there is no foot).
double contact_gap(const std::vector<double>& feet, double radius) {
  double gap = 1e300;
  for (const double d : feet) gap = std::fmin(gap, std::fabs(d - radius));
  return gap;
}

struct Centre {
  double x, y;
};

std::string trace_of(const Centre& c) { return "centre " + std::to_string(c.x) + ", " + std::to_string(c.y); }

class CircleTouchingArch : public ::testing::Test {
 protected:
  CircleTouchingArch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_ellipse_callbacks(app);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~CircleTouchingArch() override {
    ZRV_delete_dimension_system(h);
    zrv_test::ellipse_minor_radii().clear();
  }

  // Each case solves a model of its own.
  void fresh_model() {
    ZRV_delete_dimension_system(h);
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    nodes.clear();
    interpolation_nodes.clear();
    parameters.clear();
    vectors.clear();
  }
  ZRV2_g_node* add(zrv_test::FakeGeometry* g, bool fix) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    if (fix) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  ZRV2_d_node* constrain(int type, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
                         ZRV2_g_node* nb) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, 0.0, a, b), na, nb);
    EXPECT_NE(d, nullptr);
    return d;
  }
  // The fixed rigid cubic of the sketches: its first arch rises from (0, 0) over x = 0 .. 4.
  void add_rigid_spline() {
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 6;
    r.cp_vectors = cubic.xy.data();
    r.knots = cubic.knots.data();
    curve = app.add_point(0, 0, "spline");
    curve->type = ZRV_SPLINE;
    int status = -1;
    curve_node = ZRV_add_spline_g(h, curve, &r, &status);
    ASSERT_NE(curve_node, nullptr);
    ZRV_fix(h, curve_node);
    nodes.push_back(curve_node);
  }
  // A flexible cubic through four points at the parameters 0, 1/3, 2/3, 1: the points fixed
  // themselves, or free points drawn off their places and tied to fixed points by coincidences.
  void add_interpolated_arch(bool tied) {
    const double through[4][2] = {{0, 0}, {1, 2}, {3, 2}, {4, 0}};
    for (int i = 0; i < 4; ++i) {
      zrv_test::FakeGeometry* const q =
          app.add_point(through[i][0] + (tied ? 0.3 : 0.0), through[i][1] - (tied ? 0.2 : 0.0));
      ZRV2_g_node* const nq = add(q, !tied);
      if (tied) {
        zrv_test::FakeGeometry* const f = app.add_point(through[i][0], through[i][1]);
        constrain(ZRV_COINCIDENT, f, add(f, true), q, nq);
      }
      interpolation_nodes.push_back(nq);
      parameters.push_back(i / 3.0);
      vectors.push_back(q->x);
      vectors.push_back(q->y);
    }
    std::vector<int> types(4, ZRV_BS_ITYPE_G_COI);
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS |
             ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.degree = 3;
    r.interp_n = 4;
    r.interp_vectors = vectors.data();
    r.interp_g_nodes = interpolation_nodes.data();
    r.interp_parameters = parameters.data();
    r.interp_types = types.data();
    curve = app.add_point(0, 0, "spline");
    curve->type = ZRV_SPLINE;
    int status = -1;
    curve_node = ZRV_add_spline_g(h, curve, &r, &status);
    ASSERT_NE(curve_node, nullptr) << "status " << status;
    nodes.push_back(curve_node);
  }
  // The ellipse of centre (1, -0.5), major direction at 30 degrees, radii 4 and 2, fixed.
  void add_ellipse() {
    curve = app.add_line(1.0, -0.5, std::cos(kPi / 6.0), std::sin(kPi / 6.0));
    curve->type = ZRV_ELLIPSE;
    curve->radius = 4.0;
    zrv_test::ellipse_minor_radii()[curve] = 2.0;
    curve_node = add(curve, true);
  }
  // The circle centred on a fixed point at `c`, drawn away from it with a radius of 0.5, and tangent
  // to the curve; then the evaluation.
  int solve_circle_about(const Centre& c) {
    point = app.add_point(c.x, c.y);
    ZRV2_g_node* const np = add(point, true);
    circle = app.add_circle(c.x + 0.3, c.y - 0.2, 0.5);
    circle_node = add(circle, false);
    concentric = constrain(ZRV_CONCENTRIC, point, np, circle, circle_node);
    tangent = constrain(ZRV_TANGENT, circle, circle_node, curve, curve_node);
    return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE);
  }
  // Every status says solved, the circle stands on its centre, and its radius reaches a foot.
  void expect_touching(const std::vector<double>& feet) {
    EXPECT_EQ(ZRV_status_g(h, circle_node), G_WELL_DEFINED);
    EXPECT_EQ(ZRV_status_d(h, concentric), D_SOLVED);
    EXPECT_EQ(ZRV_status_d(h, tangent), D_SOLVED);
    EXPECT_NEAR(circle->x, point->x, kTolerance);
    EXPECT_NEAR(circle->y, point->y, kTolerance);
    EXPECT_GT(circle->radius, 0.0);
    EXPECT_NEAR(contact_gap(feet, circle->radius), 0.0, kTolerance) << "radius " << circle->radius;
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  zrv_sketch_spline::Cubic cubic;
  std::vector<ZRV2_g_node*> interpolation_nodes;
  std::vector<double> parameters, vectors;
  zrv_test::FakeGeometry* curve = nullptr;
  ZRV2_g_node* curve_node = nullptr;
  zrv_test::FakeGeometry* point = nullptr;
  zrv_test::FakeGeometry* circle = nullptr;
  ZRV2_g_node* circle_node = nullptr;
  ZRV2_d_node* concentric = nullptr;
  ZRV2_d_node* tangent = nullptr;
};

}  // namespace

// Below the rigid arch the distance grows from the spline's start: the contact search from there runs
// off the curve's end, and the circle was left unplaced although normals through the centre meet the
// arch further on. Each centre is solved in a model of its own.
TEST_F(CircleTouchingArch, RigidArchIsTouchedFromCentresBelowIt) {
  const auto point_of = [&](double t, double& x, double& y) {
    x = cubic.point(t, 0);
    y = cubic.point(t, 1);
  };
  for (const Centre c :
       {Centre{1.0, -1.0}, Centre{0.5, -2.0}, Centre{2.0, -1.5}, Centre{3.0, -2.0}, Centre{4.0, 1.0}}) {
    SCOPED_TRACE(trace_of(c));
    fresh_model();
    add_rigid_spline();
    EXPECT_EQ(solve_circle_about(c), ZRV_FULL_EVAL);
    expect_touching(normal_foot_distances(point_of, 0.0, 3.0, false, c.x, c.y));
  }
}

// From (-1, -2) no normal of the rigid spline passes through the centre (the distance only grows
// along the curve): no circle about it touches the spline, and nothing may say it does.
TEST_F(CircleTouchingArch, NoNormalThroughTheCentreIsNotReportedSolved) {
  add_rigid_spline();
  const auto point_of = [&](double t, double& x, double& y) {
    x = cubic.point(t, 0);
    y = cubic.point(t, 1);
  };
  ASSERT_TRUE(normal_foot_distances(point_of, 0.0, 3.0, false, -1.0, -2.0).empty());
  solve_circle_about(Centre{-1.0, -2.0});
  EXPECT_NE(ZRV_status_d(h, tangent), D_SOLVED);
  EXPECT_NE(ZRV_status_g(h, circle_node), G_WELL_DEFINED);
  EXPECT_NE(ZRV_status_g(h, circle_node), G_UNDER_DEFINED);
}

// The spline through four fixed points is regenerated in each evaluation and reads its contact
// parameter back from the application, which still holds the curve's start: the circle was sized to
// pass through the start point (crossing the arch there) and every status said solved. The points are
// fixed themselves, or free and tied to fixed points.
TEST_F(CircleTouchingArch, InterpolatedArchIsTouchedNotCrossedAtItsStart) {
  for (const bool tied : {false, true}) {
    for (const Centre c : {Centre{2.0, 0.5}, Centre{1.0, -1.0}, Centre{3.0, -1.0}, Centre{-1.0, -2.0}}) {
      SCOPED_TRACE(std::string(tied ? "tied points, " : "fixed points, ") + trace_of(c));
      fresh_model();
      add_interpolated_arch(tied);
      EXPECT_EQ(solve_circle_about(c), ZRV_FULL_EVAL);
      const auto point_of = [&](double t, double& x, double& y) {
        double p[2] = {0.0, 0.0};
        ZRV_spline_evaluator(h, curve_node, t, 0, ZRV_DS_LOWER, p);
        x = p[0];
        y = p[1];
      };
      double start[2] = {1.0, 1.0};
      ASSERT_EQ(ZRV_spline_evaluator(h, curve_node, 0.0, 0, ZRV_DS_LOWER, start), ZRV_BS_STATUS_OK);
      EXPECT_NEAR(std::hypot(start[0], start[1]), 0.0, kTolerance);
      expect_touching(normal_foot_distances(point_of, 0.0, 1.0, false, c.x, c.y));
    }
  }
}

// The same circle against a fixed ellipse, from centres inside and outside it.
TEST_F(CircleTouchingArch, EllipseIsTouchedFromCentresInsideAndOutside) {
  const double ux = std::cos(kPi / 6.0), uy = std::sin(kPi / 6.0);
  const auto point_of = [&](double t, double& x, double& y) {
    x = 1.0 + 4.0 * std::cos(t) * ux - 2.0 * std::sin(t) * uy;
    y = -0.5 + 4.0 * std::cos(t) * uy + 2.0 * std::sin(t) * ux;
  };
  for (const Centre c : {Centre{1.0, -0.5}, Centre{2.0, 0.0}, Centre{0.0, -1.5}, Centre{5.0, 3.0}, Centre{-4.0, -4.0},
                         Centre{1.0, 3.0}}) {
    SCOPED_TRACE(trace_of(c));
    fresh_model();
    add_ellipse();
    EXPECT_EQ(solve_circle_about(c), ZRV_FULL_EVAL);
    expect_touching(normal_foot_distances(point_of, 0.0, 2.0 * kPi, true, c.x, c.y));
  }
}
