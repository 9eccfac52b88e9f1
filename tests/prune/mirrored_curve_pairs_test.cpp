// Flexible conics on free control-point nodes, built through the ZRV_ interface and solved from moved
// starts. A conic ties its first and last control points to its ends by kit-made incidences whose
// help parameters (0 and 1) are held by kit-made parameter values; those must read the parameter the
// incidence holds, not ask the application, or the value at the far end (1) looks unsatisfied, is
// blocked as not resolvable and the whole conic stays unsolved. A mirrored pair of conics whose
// control points are mirror images has its symmetry released as implied, and the second conic is
// the mirror image of the first. The tests measure positions themselves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prune/flexible_spline_sketch.h"
#include "prune/symmetry_tail_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-7;

class MirroredConicsTest : public zrv_test::SymmetrySketch {
 protected:
  struct Conic {
    FakeGeometry* owner = nullptr;
    ZRV2_g_node* node = nullptr;
    std::vector<FakeGeometry*> points;
    std::vector<ZRV2_g_node*> point_nodes;
  };
  // A flexible Bezier conic on three free control-point nodes drawn at `xy`.
  Conic conic(const std::vector<double>& xy, double rho, const std::string& name) {
    Conic c;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
      c.points.push_back(app.add_point(xy[i], xy[i + 1], name + std::to_string(i / 2)));
      c.point_nodes.push_back(add(c.points.back()));
    }
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES | ZRV_CONIC_BEZIER_RHO;
    r.type = ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = ZRV_CONIC_RIGIDITY_FLEXIBLE;
    r.rho = rho;
    r.cp_n = static_cast<int>(c.points.size());
    r.cp_g_nodes = c.point_nodes.data();
    int status = -1;
    c.owner = app.add_point(0, 0, name);
    c.node = ZRV_add_conic_g(h, c.owner, &r, &status);
    EXPECT_NE(c.node, nullptr) << name << " status " << status;
    if (c.node != nullptr) nodes.push_back(c.node);
    return c;
  }
  // The fixed points that place the first conic's control points, with their nodes.
  std::vector<FakeGeometry*> fixed_points(const double (&xy)[3][2]) {
    std::vector<FakeGeometry*> out;
    fixed_nodes.clear();
    for (const auto& p : xy) {
      out.push_back(app.add_point(p[0], p[1]));
      fixed_nodes.push_back(add(out.back(), true));
    }
    return out;
  }
  std::vector<ZRV2_g_node*> fixed_nodes;
  void expect_mirrored(const FakeGeometry* axis, const FakeGeometry* a, const FakeGeometry* b) {
    double rx = 0.0, ry = 0.0;
    zrv_test::reflect(axis, a->x, a->y, rx, ry);
    EXPECT_NEAR(b->x, rx, kTolerance) << a->name << " / " << b->name;
    EXPECT_NEAR(b->y, ry, kTolerance) << a->name << " / " << b->name;
  }
};

const double kFixed[3][2] = {{-1, 0}, {-3, 2}, {-5, 0}};

}  // namespace

// Each control point of one conic is tied to a fixed point, by a symmetry about a fixed oblique axis
// or by a coincidence; the conic has no other constraint. From moved starts the control points go
// where the ties put them and every tie reports solved.
TEST_F(MirroredConicsTest, ConicOnTiedControlPointsSolves) {
  for (const bool mirrored : {true, false}) {
    SCOPED_TRACE(mirrored ? "mirrored about the axis" : "coincident");
    FakeGeometry* const axis = app.add_line(0.5, 0.0, 0.6, 0.8, "axis");
    ZRV2_g_node* const na = add(axis, true);
    const std::vector<FakeGeometry*> fixed = fixed_points(kFixed);
    Conic c = conic({1.5, 0.4, 2.2, 2.9, 4.6, -0.5}, 0.3, "c");
    ASSERT_NE(c.node, nullptr);
    std::vector<ZRV2_d_node*> ties;
    for (int i = 0; i < 3; ++i)
      ties.push_back(mirrored
                         ? mirror(fixed[i], fixed_nodes[i], c.points[i], c.point_nodes[i], na)
                         : constrain(ZRV_COINCIDENT, 0.0, fixed[i], fixed_nodes[i], c.points[i], c.point_nodes[i]));
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    for (int i = 0; i < 3; ++i) {
      if (mirrored) {
        expect_mirrored(axis, fixed[i], c.points[i]);
      } else {
        EXPECT_NEAR(c.points[i]->x, kFixed[i][0], kTolerance) << i;
        EXPECT_NEAR(c.points[i]->y, kFixed[i][1], kTolerance) << i;
      }
      EXPECT_EQ(ZRV_status_d(h, ties[i]), D_SOLVED) << i;
    }
    // The conic still passes through its end control points.
    double start[2] = {0, 0}, end[2] = {0, 0};
    ASSERT_EQ(ZRV_conic_evaluator(h, c.node, 0.0, 0, start), ZRV_CONIC_STATUS_OK);
    ASSERT_EQ(ZRV_conic_evaluator(h, c.node, 1.0, 0, end), ZRV_CONIC_STATUS_OK);
    EXPECT_NEAR(start[0], c.points[0]->x, kTolerance);
    EXPECT_NEAR(start[1], c.points[0]->y, kTolerance);
    EXPECT_NEAR(end[0], c.points[2]->x, kTolerance);
    EXPECT_NEAR(end[1], c.points[2]->y, kTolerance);
    clear();
    watcher = zrv_test::StarWatcher();
  }
}

// Conic a sits on fixed points; conic b's control points are the mirror images of a's, and b is
// also made symmetric to a about the same axis. The symmetry of the conics is implied by the
// mirrored control points: it goes at the rule of dependent curves and only it, the point
// symmetries stay whole. From moved starts (b's points and rho away from the answer) the sketch
// solves and b is a's mirror image, curve point by curve point.
TEST_F(MirroredConicsTest, SymmetryOfConicsOnMirroredControlPointsIsPrunedAndTheySolve) {
  struct Case {
    const char* name;
    std::vector<double> a;
    std::vector<double> b;
    double rho_b;
  };
  const Case cases[] = {
      {"drawn near the answer", {-1, 0, -3, 2, -5, 0}, {0.9, -1.4, 3.1, -1.9, 2.0, -5.3}, 0.3},
      {"both moved, other rho", {-1.5, 0.4, -2.2, 2.9, -4.6, -0.5}, {1.5, 0.4, 2.2, 2.9, 4.6, -0.5}, 0.6},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    FakeGeometry* const axis = app.add_line(0.5, 0.0, 0.6, 0.8, "axis");
    ZRV2_g_node* const na = add(axis, true);
    const std::vector<FakeGeometry*> fixed = fixed_points(kFixed);
    Conic a = conic(k.a, 0.3, "a");
    Conic b = conic(k.b, k.rho_b, "b");
    ASSERT_NE(a.node, nullptr);
    ASSERT_NE(b.node, nullptr);
    std::vector<ZRV2_d_node*> point_symmetries;
    for (int i = 0; i < 3; ++i) {
      constrain(ZRV_COINCIDENT, 0.0, fixed[i], fixed_nodes[i], a.points[i], a.point_nodes[i]);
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
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(a.points[i]->x, kFixed[i][0], kTolerance) << i;
      EXPECT_NEAR(a.points[i]->y, kFixed[i][1], kTolerance) << i;
      expect_mirrored(axis, a.points[i], b.points[i]);
    }
    // Along the whole arc: the point of b at t is the mirror image of the point of a at t.
    for (const double t : {0.0, 0.2, 0.5, 0.7, 1.0}) {
      double pa[2] = {0, 0}, pb[2] = {0, 0}, rx = 0.0, ry = 0.0;
      ASSERT_EQ(ZRV_conic_evaluator(h, a.node, t, 0, pa), ZRV_CONIC_STATUS_OK);
      ASSERT_EQ(ZRV_conic_evaluator(h, b.node, t, 0, pb), ZRV_CONIC_STATUS_OK);
      zrv_test::reflect(axis, pa[0], pa[1], rx, ry);
      EXPECT_NEAR(pb[0], rx, kTolerance) << "t " << t;
      EXPECT_NEAR(pb[1], ry, kTolerance) << "t " << t;
    }
    clear();
    watcher = zrv_test::StarWatcher();
  }
}

namespace {

class MirroredSplinesTest : public zrv_test::FlexibleSplineSketch {};

}  // namespace

// The same for two flexible clamped cubics on four control-point nodes each: a's points sit on fixed
// points, b's are their mirror images, and the two splines are made symmetric. The symmetry of the
// splines goes at the rule of dependent curves, the point symmetries stay whole, and from moved
// starts b comes out as a's mirror image along the whole curve.
TEST_F(MirroredSplinesTest, SymmetryOfSplinesOnMirroredControlPointsIsPrunedAndTheySolve) {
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
  for (const double t : {0.0, 0.3, 0.5, 0.8, 1.0}) {
    double pa[2] = {0, 0}, pb[2] = {0, 0}, rx = 0.0, ry = 0.0;
    ASSERT_EQ(ZRV_spline_evaluator(h, a.node, t, 0, ZRV_DS_LOWER, pa), ZRV_BS_STATUS_OK);
    ASSERT_EQ(ZRV_spline_evaluator(h, b.node, t, 0, ZRV_DS_LOWER, pb), ZRV_BS_STATUS_OK);
    zrv_test::reflect(axis, pa[0], pa[1], rx, ry);
    EXPECT_NEAR(pb[0], rx, kTolerance) << "t " << t;
    EXPECT_NEAR(pb[1], ry, kTolerance) << "t " << t;
  }
}
