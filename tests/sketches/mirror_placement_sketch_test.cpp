// Sketches placed from moved starts, driven through the interface: a line through a fixed point held at
// a distance from a fixed ellipse, and a rigid spline mirrored onto a fixed one. Every check measures
// the result itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "support/fake_ellipses.h"
#include "support/zrv_sketch.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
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
    SCOPED_TRACE("point (" + std::to_string(s.qx) + ", " + std::to_string(s.qy) + ") distance " + std::to_string(s.d) +
                 " turn " + std::to_string(s.turn));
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

// ---- a rigid spline mirrored onto a fixed one ----

namespace {

// A rigid clamped cubic over [0, 1] with control points xy, kept in the sketch.
zrv_test::FakeGeometry* rigid_spline(zrv_test::ZrvSketch& k, std::vector<double> xy, const char* name) {
  zrv_test::FakeGeometry* const owner = k.app.add_point(0, 0, name);
  owner->type = ZRV_SPLINE;
  std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
  ZRV_spline_data r{};
  r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS | ZRV_BS_RATIONALITY |
           ZRV_BS_KNOT_VECTOR;
  r.rigidity = ZRV_BS_RIGIDITY_RIGID;
  r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
  r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
  r.degree = 3;
  r.cp_n = 4;
  r.cp_vectors = xy.data();
  r.knots = knots.data();
  int status = -1;
  ZRV2_g_node* const node = ZRV_add_spline_g(k.h, owner, &r, &status);
  EXPECT_NE(node, nullptr) << status;
  k.nodes.push_back(node);
  k.geometry.push_back(owner);
  return owner;
}

}  // namespace

// A fixed rigid spline whose chord runs along a fixed axis, and a free rigid spline drawn with the
// mirrored shape, turned and shifted away from its place, held by a SYMMETRIC about the axis; the
// fixed spline alone or in a set, with or without a PARALLEL of the free spline to the axis (which
// repeats what the mirror says of its direction). Freedoms: the free spline 3 against the mirror's 3.
// Each sketch places the free spline on the mirror image of the fixed one, from a start turned by a
// little, past a right angle or by nearly a half turn: the local solve of the spline's rigid-body
// freedoms alone does not reach the image from past a right angle, so it must start from the image.
TEST(MirrorPlacementSketch, RigidSplineMirroredOntoAFixedOneFromTurnedStarts) {
  struct Start {
    double degrees;  // the free spline starts turned by this much
    bool in_set;
    bool parallel;
  };
  const Start starts[] = {{6, true, true},     {6, true, false},     {-57, true, true},   {86, true, false},
                          {6, false, false},   {-57, false, true},   {86, false, false},  {30, false, false},
                          {30, true, true},    {100, false, false},  {100, true, false},  {100, false, true},
                          {150, false, false}, {150, true, true},    {-150, true, false}, {179, false, false},
                          {179, true, true},   {-179, false, true},  {115, true, true},   {178, true, false}};
  const std::vector<double> fixed_xy = {0, 1, 1, 3, 3, 2, 4, 1};
  for (const Start& c : starts) {
    SCOPED_TRACE("turn " + std::to_string(c.degrees) + (c.in_set ? ", in a set" : "") +
                 (c.parallel ? ", with a parallel" : ""));
    const double turn = c.degrees * kPi / 180.0;
    zrv_test::ZrvSketch k;
    ZRV2_g_node* set = nullptr;
    if (c.in_set) {
      zrv_test::FakeGeometry* const owner = k.app.add_point(0, 0, "set");
      owner->type = ZRV_SET;
      set = ZRV_add_g(k.h, owner);
      ASSERT_NE(set, nullptr);
      k.nodes.push_back(set);
      k.geometry.push_back(owner);
    }
    zrv_test::FakeGeometry* const s = rigid_spline(k, fixed_xy, "s");
    if (set != nullptr) {
      ASSERT_EQ(ZRV_move_to_set(k.h, k.node_of(s), set), 1);
    }
    ZRV_fix(k.h, k.node_of(s));
    // The mirror image over the x axis, turned about the origin and shifted.
    std::vector<double> mirrored;
    for (std::size_t i = 0; i < fixed_xy.size(); i += 2) {
      const double x = fixed_xy[i], y = -fixed_xy[i + 1];
      mirrored.push_back(0.3 + std::cos(turn) * x - std::sin(turn) * y);
      mirrored.push_back(-0.2 + std::sin(turn) * x + std::cos(turn) * y);
    }
    zrv_test::FakeGeometry* const t = rigid_spline(k, mirrored, "t");
    zrv_test::FakeGeometry* const axis = k.keep(k.app.add_line(0, 0, 1, 0, "axis"), true);
    ZRV2_d_node* const mirror =
        ZRV_add_d3(k.h, k.app.add_dimension(ZRV_SYMMETRIC, 0.0, s, t), k.node_of(s), k.node_of(t), k.node_of(axis));
    ASSERT_NE(mirror, nullptr);
    ZRV2_d_node* const parallel = c.parallel ? k.constrain(ZRV_PARALLEL, 0.0, t, axis) : nullptr;

    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    double worst = 0.0;
    for (double u : {0.0, 0.3, 0.5, 0.8, 1.0}) {
      double a[2] = {0, 0}, b[2] = {0, 0};
      ASSERT_EQ(ZRV_spline_evaluator(k.h, k.node_of(s), u, 0, 0, a), ZRV_BS_STATUS_OK);
      ASSERT_EQ(ZRV_spline_evaluator(k.h, k.node_of(t), u, 0, 0, b), ZRV_BS_STATUS_OK);
      worst = std::max(worst, std::hypot(b[0] - a[0], b[1] + a[1]));
    }
    EXPECT_LT(worst, kTolerance);
    EXPECT_EQ(ZRV_status_d(k.h, mirror), D_SOLVED);
    EXPECT_EQ(ZRV_status_g(k.h, k.node_of(t)), G_WELL_DEFINED);
    if (parallel != nullptr) {
      EXPECT_EQ(ZRV_status_d(k.h, parallel), D_SOLVED);
    }
  }
}

// ---- a point mirrored onto the source of a linear pattern ----

// A fixed axis x = 0 and a linear pattern along a fixed line, its step free. The source P and its
// instance N, `steps` steps along, are also mirror images about the axis; one of them is fixed, the
// other starts off its place. With the pattern running across the axis the freedoms are the free
// point's 2 and the step's 1, against the mirror's 2 and the pattern's step along its line (the mirror
// already puts the image on the pattern's line): the free point lands on the mirror image and the step
// becomes the distance between the two over the number of steps. A pattern along the axis cannot
// carry a point onto its mirror image off the axis; its relation must then not report itself solved.
TEST(MirrorPlacementSketch, PointMirroredOntoAPatternInstanceAcrossTheAxis) {
  struct Start {
    bool source_fixed;  // P fixed and N free, or N fixed and P free
    int steps;          // N is P moved this many steps
    bool across;        // the pattern runs across the axis (else along it)
    double fx, fy;      // the fixed point
    double sx, sy;      // the free point's start
  };
  const Start starts[] = {{true, 1, true, -1.0, 0.0, 1.3, 0.2},    {true, 1, true, -2.5, 1.0, 0.4, -0.6},
                          {true, 2, true, 1.5, 2.0, -0.7, 2.4},    {false, 1, true, 1.0, 0.0, -1.3, 0.2},
                          {false, 2, true, 2.0, -1.0, -3.1, -0.4}, {true, 1, false, -1.0, 0.0, 1.3, 0.2}};
  for (const Start& c : starts) {
    SCOPED_TRACE(std::string(c.source_fixed ? "source" : "instance") + " fixed at (" + std::to_string(c.fx) + ", " +
                 std::to_string(c.fy) + "), " + std::to_string(c.steps) + " steps" +
                 (c.across ? "" : ", pattern along the axis"));
    zrv_test::ZrvSketch k;
    k.app.enable_dimension_details();
    k.app.register_with(k.h);
    zrv_test::FakeGeometry* const axis = k.keep(k.app.add_line(0, 0, 0, 1, "axis"), true);
    zrv_test::FakeGeometry* const along =
        k.keep(c.across ? k.app.add_line(0, -3, 1, 0, "along") : k.app.add_line(-3, 0, 0, 1, "along"), true);
    ZRV2_g_node* const pattern = ZRV_add_pattern(k.h, nullptr, k.node_of(along));
    ASSERT_NE(pattern, nullptr);
    k.nodes.push_back(pattern);
    k.geometry.push_back(nullptr);
    zrv_test::FakeGeometry* const fixed = k.keep(k.app.add_point(c.fx, c.fy, "fixed"), true);
    zrv_test::FakeGeometry* const free = k.keep(k.app.add_point(c.sx, c.sy, "free"), false);
    zrv_test::FakeGeometry* const p = c.source_fixed ? fixed : free;
    zrv_test::FakeGeometry* const n = c.source_fixed ? free : fixed;
    ZRV2_d_node* const mirror =
        ZRV_add_d3(k.h, k.app.add_dimension(ZRV_SYMMETRIC, 0.0, p, n), k.node_of(p), k.node_of(n), k.node_of(axis));
    ASSERT_NE(mirror, nullptr);
    zrv_test::FakeDimension* const step = k.app.add_dimension(ZRV_PATTERNED, 0.0, p, n);
    step->multiplier = c.steps;
    ZRV2_d_node* const instance = ZRV_add_d3(k.h, step, k.node_of(p), k.node_of(n), pattern);
    ASSERT_NE(instance, nullptr);

    EXPECT_EQ(k.evaluate(), ZRV_FULL_EVAL);
    // N is P moved by `steps` times the pattern's value along the pattern's line.
    const double value = ZRV_pattern_value(k.h, pattern);
    const double ux = along->dx / std::hypot(along->dx, along->dy), uy = along->dy / std::hypot(along->dx, along->dy);
    const bool instance_holds =
        std::hypot(n->x - p->x - c.steps * value * ux, n->y - p->y - c.steps * value * uy) < kTolerance;
    if (c.across) {
      EXPECT_NEAR(free->x, -c.fx, kTolerance);
      EXPECT_NEAR(free->y, c.fy, kTolerance);
      EXPECT_TRUE(instance_holds) << "value " << value;
      EXPECT_EQ(ZRV_status_d(k.h, mirror), D_SOLVED);
      EXPECT_EQ(ZRV_status_d(k.h, instance), D_SOLVED);
      EXPECT_EQ(ZRV_status_g(k.h, k.node_of(free)), G_WELL_DEFINED);
    } else if (ZRV_status_d(k.h, instance) == D_SOLVED) {
      EXPECT_TRUE(instance_holds) << "value " << value;
    }
  }
}
