// Flexible splines defined by their interpolation conditions, with a first-derivative direction
// condition at their start, built and solved through the ZRV_ functions from moved starts. The test
// measures the solved curve itself: it passes through its points at their parameters and leaves its
// start along the given direction (or, for the mirrored pair, along the mirror image of the first
// curve's tangent).

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;
constexpr double kAngleTolerance = 1e-7;

// A flexible cubic through three point nodes at the parameters 0, 1, 2, with a tangent direction
// condition and a tangent length condition at parameter 0 (a direction is given with its length).
struct Curve {
  FakeGeometry* owner = nullptr;
  ZRV2_g_node* node = nullptr;
  FakeGeometry* points[3] = {};
  ZRV2_g_node* point_nodes[3] = {};
  double parameters[3] = {0.0, 1.0, 2.0};
};

struct Sketch {
  Sketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  ZRV2_g_node* add(FakeGeometry* g, bool fixed = false) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr) << g->name;
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  // The curve through free points drawn at `xy`, leaving its first point along `direction` with a
  // tangent of the given length; the tangent conditions last as long as `duration` says.
  Curve curve(const double (&xy)[6], const double (&direction)[2], double length, const std::string& name,
              int duration = ZRV_BS_IDURATION_ALWAYS) {
    Curve c;
    for (int i = 0; i < 3; ++i) {
      c.points[i] = app.add_point(xy[2 * i], xy[2 * i + 1], name + std::to_string(i));
      c.point_nodes[i] = add(c.points[i]);
    }
    // Conditions in parameter order: the start point and its tangent (a direction with its length),
    // then the other points.
    ZRV2_g_node* g_nodes[5] = {c.point_nodes[0], nullptr, nullptr, c.point_nodes[1], c.point_nodes[2]};
    double vectors[10] = {xy[0], xy[1], direction[0], direction[1], length, 0.0, xy[2], xy[3], xy[4], xy[5]};
    double parameters[5] = {0.0, 0.0, 0.0, 1.0, 2.0};
    int types[5] = {ZRV_BS_ITYPE_G_COI, ZRV_BS_ITYPE_DERIV1_DIR, ZRV_BS_ITYPE_DERIV1_LEN, ZRV_BS_ITYPE_G_COI,
                    ZRV_BS_ITYPE_G_COI};
    const int always = ZRV_BS_IDURATION_ALWAYS;
    int durations[5] = {always, duration, duration, always, always};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_G_NODES |
             ZRV_BS_INTERP_VECTORS | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE |
             ZRV_BS_PARAMETERISATION | ZRV_BS_INTERP_DURATIONS;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.parameterisation = ZRV_BS_PARAMETERISATION_FIXED;
    r.degree = 3;
    r.interp_n = 5;
    r.interp_g_nodes = g_nodes;
    r.interp_vectors = vectors;
    r.interp_parameters = parameters;
    r.interp_types = types;
    r.interp_durations = durations;
    c.owner = app.add_point(0, 0, name);
    c.owner->type = ZRV_SPLINE;
    int status = -1;
    c.node = ZRV_add_spline_g(h, c.owner, &r, &status);
    EXPECT_NE(c.node, nullptr) << name << " status " << status << " bad " << r.bad_mask;
    if (c.node != nullptr) nodes.push_back(c.node);
    return c;
  }
  ZRV2_d_node* constrain(int type, double value, FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb);
    EXPECT_NE(d, nullptr);
    return d;
  }
  ZRV2_d_node* mirror(FakeGeometry* a, ZRV2_g_node* na, FakeGeometry* b, ZRV2_g_node* nb, ZRV2_g_node* axis) {
    ZRV2_d_node* const d = ZRV_add_d3(h, app.add_dimension(ZRV_SYMMETRIC, 0.0, a, b), na, nb, axis);
    EXPECT_NE(d, nullptr);
    return d;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  // The solved curve's point and first derivative at t.
  void at(const Curve& c, double t, double* p, double* d) {
    double v[4] = {0, 0, 0, 0};
    ASSERT_EQ(ZRV_spline_evaluator(h, c.node, t, 1, ZRV_DS_UPPER, v), ZRV_BS_STATUS_OK);
    p[0] = v[0];
    p[1] = v[1];
    d[0] = v[2];
    d[1] = v[3];
  }
  void expect_through_points(const Curve& c) {
    for (int i = 0; i < 3; ++i) {
      double p[2], d[2];
      at(c, c.parameters[i], p, d);
      EXPECT_NEAR(p[0], c.points[i]->x, kTolerance) << c.points[i]->name;
      EXPECT_NEAR(p[1], c.points[i]->y, kTolerance) << c.points[i]->name;
    }
  }
  // The signed angle from `direction` to the curve's tangent at t.
  double turn_from(const Curve& c, double t, const double (&direction)[2]) {
    double p[2], d[2];
    at(c, t, p, d);
    return std::atan2(direction[0] * d[1] - direction[1] * d[0], direction[0] * d[0] + direction[1] * d[1]);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

// The mirror image of (x, y) over a line (point and unit direction of the fake geometry).
void reflect(const FakeGeometry* axis, double x, double y, double& rx, double& ry) {
  const double t = (x - axis->x) * axis->dx + (y - axis->y) * axis->dy;
  rx = 2.0 * (axis->x + t * axis->dx) - x;
  ry = 2.0 * (axis->y + t * axis->dy) - y;
}

}  // namespace

// Each point of the curve is tied to a fixed point away from where it was drawn; the start tangent
// is given as a direction and a length. The points go to the fixed points, the curve passes through
// them and leaves its start along the given direction with the given length, and the ties report
// solved. The curve and its ties used to come back over-defined: the rows of the tangent conditions
// had no columns at all.
TEST(SplineDerivativeConditionSketchTest, CurveThroughTiedPointsKeepsItsStartDirection) {
  const double fixed[3][2] = {{0, 0}, {3, 2}, {6, 0}};
  for (const double angle : {0.6, 1.2, -0.3}) {
    SCOPED_TRACE("direction at " + std::to_string(angle));
    Sketch s;
    const double drawn[6] = {0.4, -0.3, 2.5, 2.6, 6.5, 0.5};
    const double direction[2] = {std::cos(angle), std::sin(angle)};
    Curve c = s.curve(drawn, direction, 3.0, "c");
    ASSERT_NE(c.node, nullptr);
    std::vector<ZRV2_d_node*> ties;
    for (int i = 0; i < 3; ++i) {
      FakeGeometry* const f = s.app.add_point(fixed[i][0], fixed[i][1]);
      ties.push_back(s.constrain(ZRV_COINCIDENT, 0.0, f, s.add(f, true), c.points[i], c.point_nodes[i]));
    }
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(c.points[i]->x, fixed[i][0], kTolerance) << i;
      EXPECT_NEAR(c.points[i]->y, fixed[i][1], kTolerance) << i;
      EXPECT_EQ(ZRV_status_d(s.h, ties[i]), D_SOLVED) << i;
    }
    s.expect_through_points(c);
    EXPECT_NEAR(s.turn_from(c, 0.0, direction), 0.0, kAngleTolerance);
    double p[2], d[2];
    s.at(c, 0.0, p, d);
    EXPECT_NEAR(std::hypot(d[0], d[1]), 3.0, kTolerance);
    EXPECT_EQ(ZRV_status_g(s.h, c.node), G_WELL_DEFINED);
  }
}

// Curve a passes through points held on fixed points and leaves its start along a given direction;
// curve b passes through the mirror images of a's points about a fixed oblique axis (point
// symmetries) and was given a start tangent of its own that is no mirror image of a's, held as a's
// is or only a start value. The two curves are made symmetric too. The curve symmetry is released as
// implied by the mirrored definitions, and b becomes a's mirror image: its points, its shape along
// the whole curve and its tangents at both ends, the start one included.
TEST(SplineDerivativeConditionSketchTest, MirroredCurvesWithStartDirectionsSolveAsMirrorImages) {
  const double fixed[3][2] = {{-1, 0}, {-3, 2}, {-5, 0.5}};
  for (const int b_duration : {ZRV_BS_IDURATION_ALWAYS, ZRV_BS_IDURATION_REFRESH_ONLY}) {
    SCOPED_TRACE(b_duration == ZRV_BS_IDURATION_ALWAYS ? "b's tangent held" : "b's tangent free");
    Sketch s;
    FakeGeometry* const axis = s.app.add_line(0.5, 0.0, 0.6, 0.8, "axis");
    ZRV2_g_node* const na = s.add(axis, true);
    const double a_drawn[6] = {-1.4, 0.3, -2.6, 2.5, -5.3, 0.2};
    const double b_drawn[6] = {1.5, 0.4, 2.2, 2.9, 4.6, -0.5};
    const double a_direction[2] = {std::cos(2.2), std::sin(2.2)};
    const double b_direction[2] = {std::cos(0.1), std::sin(0.1)};
    Curve a = s.curve(a_drawn, a_direction, 3.0, "a");
    Curve b = s.curve(b_drawn, b_direction, 2.0, "b", b_duration);
    ASSERT_NE(a.node, nullptr);
    ASSERT_NE(b.node, nullptr);
    std::vector<ZRV2_d_node*> ties;
    for (int i = 0; i < 3; ++i) {
      FakeGeometry* const f = s.app.add_point(fixed[i][0], fixed[i][1]);
      ties.push_back(s.constrain(ZRV_COINCIDENT, 0.0, f, s.add(f, true), a.points[i], a.point_nodes[i]));
      ties.push_back(s.mirror(a.points[i], a.point_nodes[i], b.points[i], b.point_nodes[i], na));
    }
    ZRV2_d_node* const curves = s.mirror(a.owner, a.node, b.owner, b.node, na);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_EQ(ZRV_status_d(s.h, curves), D_SOLVED);
    for (ZRV2_d_node* d : ties) EXPECT_EQ(ZRV_status_d(s.h, d), D_SOLVED);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(a.points[i]->x, fixed[i][0], kTolerance) << i;
      EXPECT_NEAR(a.points[i]->y, fixed[i][1], kTolerance) << i;
    }
    s.expect_through_points(a);
    s.expect_through_points(b);
    EXPECT_NEAR(s.turn_from(a, 0.0, a_direction), 0.0, kAngleTolerance);
    for (const double t : {0.0, 0.3, 0.8, 1.0, 1.6, 2.0}) {
      SCOPED_TRACE("t " + std::to_string(t));
      double pa[2], da[2], pb[2], db[2], rx = 0.0, ry = 0.0;
      s.at(a, t, pa, da);
      s.at(b, t, pb, db);
      reflect(axis, pa[0], pa[1], rx, ry);
      EXPECT_NEAR(pb[0], rx, kTolerance);
      EXPECT_NEAR(pb[1], ry, kTolerance);
      // The tangent of b is the mirror image of a's (the reflection of a vector about the axis's
      // direction), length included.
      double ox = 0.0, oy = 0.0, tx = 0.0, ty = 0.0;
      reflect(axis, axis->x, axis->y, ox, oy);
      reflect(axis, axis->x + da[0], axis->y + da[1], tx, ty);
      EXPECT_NEAR(db[0], tx - ox, kTolerance);
      EXPECT_NEAR(db[1], ty - oy, kTolerance);
    }
  }
}
