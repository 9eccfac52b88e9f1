// Flexible splines through interpolation points, built through the ZRV_ interface and solved from
// moved starts. The spline is defined by its conditions: it passes through free point nodes at fixed
// parameters, and the points are tied to fixed points (by coincidences or mirror images). The tests
// measure the curve themselves: it passes through each of its points at the condition's parameter.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "prune/symmetry_tail_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

class InterpolatedSplineSketch : public zrv_test::SymmetrySketch {
 protected:
  void SetUp() override {
    app.enable_dimension_parameters();
    SymmetrySketch::SetUp();
  }
  struct Spline {
    FakeGeometry* owner = nullptr;
    ZRV2_g_node* node = nullptr;
    std::vector<FakeGeometry*> points;
    std::vector<ZRV2_g_node*> point_nodes;
    std::vector<double> parameters;
  };
  // A flexible cubic through free point nodes drawn at `xy`, at evenly spaced parameters 0 ... 1.
  Spline spline(const std::vector<double>& xy, const std::string& name) {
    Spline c;
    c.owner = app.add_point(0, 0, name);
    c.owner->type = ZRV_SPLINE;
    const int n = static_cast<int>(xy.size() / 2);
    for (int i = 0; i < n; ++i) {
      c.points.push_back(app.add_point(xy[2 * i], xy[2 * i + 1], name + std::to_string(i)));
      c.point_nodes.push_back(add(c.points.back()));
      c.parameters.push_back(static_cast<double>(i) / (n - 1));
    }
    std::vector<double> vectors = xy;
    std::vector<int> types(static_cast<std::size_t>(n), ZRV_BS_ITYPE_G_COI);
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_INTERP_N | ZRV_BS_INTERP_VECTORS |
             ZRV_BS_INTERP_G_NODES | ZRV_BS_INTERP_PARAMETERS | ZRV_BS_INTERP_TYPES | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.dependence = ZRV_BS_DEPENDENCE_INTERP;
    r.degree = 3;
    r.interp_n = n;
    r.interp_vectors = vectors.data();
    r.interp_g_nodes = c.point_nodes.data();
    r.interp_parameters = c.parameters.data();
    r.interp_types = types.data();
    int status = -1;
    c.node = ZRV_add_spline_g(h, c.owner, &r, &status);
    EXPECT_NE(c.node, nullptr) << name << " status " << status << " bad " << r.bad_mask;
    if (c.node != nullptr) nodes.push_back(c.node);
    return c;
  }
  // The curve passes through each of its points at the point's parameter.
  void expect_through_points(const Spline& c) {
    for (std::size_t i = 0; i < c.points.size(); ++i) {
      double p[2] = {0, 0};
      ASSERT_EQ(ZRV_spline_evaluator(h, c.node, c.parameters[i], 0, ZRV_DS_LOWER, p), ZRV_BS_STATUS_OK);
      EXPECT_NEAR(p[0], c.points[i]->x, kTolerance) << c.points[i]->name;
      EXPECT_NEAR(p[1], c.points[i]->y, kTolerance) << c.points[i]->name;
    }
  }
};

}  // namespace

// Each point of one spline is tied to a fixed point, by a coincidence or by a symmetry about a fixed
// oblique axis; the spline has no other constraint. From moved starts the points go where the ties
// put them, every tie reports solved, and the curve passes through its points.
TEST_F(InterpolatedSplineSketch, SplineThroughTiedPointsSolves) {
  const double fixed[4][2] = {{-1, 0}, {-2, 2}, {-4, 2}, {-5, 0}};
  for (const bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored about the axis" : "coincident");
    FakeGeometry* const axis = app.add_line(0.5, 0.0, 0.6, 0.8, "axis");
    ZRV2_g_node* const na = add(axis, true);
    Spline c = spline({1.5, 0.4, 2.2, 2.9, 4.6, 1.5, 5.5, 0.3}, "c");
    ASSERT_NE(c.node, nullptr);
    std::vector<ZRV2_d_node*> ties;
    for (int i = 0; i < 4; ++i) {
      FakeGeometry* const f = app.add_point(fixed[i][0], fixed[i][1]);
      ZRV2_g_node* const nf = add(f, true);
      ties.push_back(mirrored ? mirror(f, nf, c.points[i], c.point_nodes[i], na)
                              : constrain(ZRV_COINCIDENT, 0.0, f, nf, c.points[i], c.point_nodes[i]));
    }
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    for (int i = 0; i < 4; ++i) {
      double x = fixed[i][0], y = fixed[i][1];
      if (mirrored) zrv_test::reflect(axis, fixed[i][0], fixed[i][1], x, y);
      EXPECT_NEAR(c.points[i]->x, x, kTolerance) << i;
      EXPECT_NEAR(c.points[i]->y, y, kTolerance) << i;
      EXPECT_EQ(ZRV_status_d(h, ties[i]), D_SOLVED) << i;
    }
    EXPECT_EQ(ZRV_status_g(h, c.node), G_WELL_DEFINED);
    expect_through_points(c);
    clear();
    watcher = zrv_test::StarWatcher();
  }
}

// Spline a passes through points held on fixed points; spline b passes through the mirror images of
// a's points (point symmetries about a fixed oblique axis), and the two splines are made symmetric
// too. The symmetry of the splines is implied by their mirrored points and goes at the rule of
// dependent curves; the point symmetries stay whole. From moved starts the sketch solves and b is
// a's mirror image along the whole curve.
TEST_F(InterpolatedSplineSketch, SymmetryOfSplinesThroughMirroredPointsIsReleasedAndTheySolve) {
  const double fixed[4][2] = {{-1, 0}, {-2, 2}, {-4, 2}, {-5, 0}};
  FakeGeometry* const axis = app.add_line(0.5, 0.0, 0.6, 0.8, "axis");
  ZRV2_g_node* const na = add(axis, true);
  Spline a = spline({-1.5, 0.4, -2.2, 2.9, -4.6, 1.5, -5.5, 0.3}, "a");
  Spline b = spline({1.5, 0.4, 2.2, 2.9, 4.6, -0.5, 5.0, 1.0}, "b");
  ASSERT_NE(a.node, nullptr);
  ASSERT_NE(b.node, nullptr);
  std::vector<ZRV2_d_node*> point_symmetries;
  for (int i = 0; i < 4; ++i) {
    FakeGeometry* const f = app.add_point(fixed[i][0], fixed[i][1]);
    constrain(ZRV_COINCIDENT, 0.0, f, add(f, true), a.points[i], a.point_nodes[i]);
    point_symmetries.push_back(mirror(a.points[i], a.point_nodes[i], b.points[i], b.point_nodes[i], na));
  }
  ZRV2_d_node* const curves = mirror(a.owner, a.node, b.owner, b.node, na);
  ASSERT_NE(curves, nullptr);
  EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
  EXPECT_EQ(watcher.state(curves), 0);
  EXPECT_EQ(watcher.fell_at(curves), tail(56));
  EXPECT_EQ(ZRV_status_d(h, curves), D_SOLVED);
  for (ZRV2_d_node* d : point_symmetries) {
    EXPECT_EQ(watcher.state(d), 3);
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
  }
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(a.points[i]->x, fixed[i][0], kTolerance) << i;
    EXPECT_NEAR(a.points[i]->y, fixed[i][1], kTolerance) << i;
  }
  expect_through_points(a);
  expect_through_points(b);
  for (const double t : {0.0, 0.2, 0.5, 0.7, 1.0}) {
    double pa[2] = {0, 0}, pb[2] = {0, 0}, rx = 0.0, ry = 0.0;
    ASSERT_EQ(ZRV_spline_evaluator(h, a.node, t, 0, ZRV_DS_LOWER, pa), ZRV_BS_STATUS_OK);
    ASSERT_EQ(ZRV_spline_evaluator(h, b.node, t, 0, ZRV_DS_LOWER, pb), ZRV_BS_STATUS_OK);
    zrv_test::reflect(axis, pa[0], pa[1], rx, ry);
    EXPECT_NEAR(pb[0], rx, kTolerance) << "t " << t;
    EXPECT_NEAR(pb[1], ry, kTolerance) << "t " << t;
  }
}
