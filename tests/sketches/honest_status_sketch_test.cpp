// Honest answers: after an evaluation every constraint whose public status says solved holds when the
// test measures it itself. A sketch the solver cannot finish keeps its unmet constraints visibly
// unsolved instead of reporting them solved.

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

#include "spline_sketch_shape.h"

namespace {

using namespace zrv_sketch_spline;

class HonestStatusSketch : public ::testing::Test {
 protected:
  HonestStatusSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_dimension_parameters();
    app.register_with(h);
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR;
    r.rigidity = ZRV_BS_RIGIDITY_RIGID;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.degree = 3;
    r.cp_n = 6;
    r.cp_vectors = shape.xy.data();
    r.knots = shape.knots.data();
    spline = app.add_point(0, 0, "spline");
    spline->type = ZRV_SPLINE;
    int status = -1;
    spline_node = ZRV_add_spline_g(h, spline, &r, &status);
    ZRV_fix(h, spline_node);
    nodes.push_back(spline_node);
  }
  ~HonestStatusSketch() override { ZRV_delete_dimension_system(h); }

  ZRV2_g_node* fixed(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  ZRV2_g_node* free_node(zrv_test::FakeGeometry* g) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    nodes.push_back(node);
    return node;
  }
  ZRV2_d_node* constrain(int type, double value, zrv_test::FakeGeometry* a, ZRV2_g_node* na, zrv_test::FakeGeometry* b,
                         ZRV2_g_node* nb) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a, b), na, nb);
    EXPECT_NE(d, nullptr);
    return d;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }
  void clear_free() {
    for (std::size_t i = 1; i < nodes.size(); ++i) ZRV_erase_g(h, nodes[i]);
    nodes.resize(1);
  }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  Cubic shape;
  zrv_test::FakeGeometry* spline = nullptr;
  ZRV2_g_node* spline_node = nullptr;
};

}  // namespace

// A line through a fixed point below the spline's hump, tangent to the spline, drawn turned 0.9 rad
// from the start: either the line ends tangent and through the point, or the constraint that does not
// hold does not report itself solved.
TEST_F(HonestStatusSketch, SplineTangentLineIsSolvedOrReportedUnsolved) {
  ASSERT_NE(spline_node, nullptr);
  const double turns[] = {0.9, 0.5, -0.3};
  for (double turn : turns) {
    SCOPED_TRACE("turn " + std::to_string(turn));
    zrv_test::FakeGeometry* const through = app.add_point(0.5, 3.0);
    zrv_test::FakeGeometry* const line = app.add_line(0.0, 3.5, std::cos(turn), std::sin(turn));
    ZRV2_g_node* const nl = free_node(line);
    ZRV2_d_node* const on = constrain(ZRV_COINCIDENT, 0.0, through, fixed(through), line, nl);
    ZRV2_d_node* const touch = constrain(ZRV_TANGENT, 0.0, line, nl, spline, spline_node);
    EXPECT_EQ(evaluate(), ZRV_FULL_EVAL);
    const double n = std::hypot(line->dx, line->dy);
    const double nx = -line->dy / n, ny = line->dx / n;
    const bool passes = std::fabs((through->x - line->x) * nx + (through->y - line->y) * ny) < kTolerance;
    const auto gap = [&](double u) {
      return std::fabs((shape.point(u, 0) - line->x) * nx + (shape.point(u, 1) - line->y) * ny);
    };
    const double u = shape.minimise(gap);
    const double du = 1e-6;
    const double tx = shape.point(u + du, 0) - shape.point(u - du, 0);
    const double ty = shape.point(u + du, 1) - shape.point(u - du, 1);
    const bool touches = gap(u) < kTolerance && std::fabs((tx * nx + ty * ny) / std::hypot(tx, ty)) < 1e-5;
    if (!passes) {
      EXPECT_NE(ZRV_status_d(h, on), D_SOLVED);
    }
    if (!touches) {
      EXPECT_NE(ZRV_status_d(h, touch), D_SOLVED);
    }
    if (passes && touches) {
      EXPECT_EQ(ZRV_status_d(h, on), D_SOLVED);
      EXPECT_EQ(ZRV_status_d(h, touch), D_SOLVED);
    }
    clear_free();
  }
}

namespace {

// Two quadrilaterals, each made rigid by its four sides and one diagonal, sharing two opposite
// corners that no bar joins directly: the distance of the shared corners is held by both, once too
// often. The drawn corners give the bar lengths; the evaluation starts from corners moved off them.
class BracedQuadsSketch : public ::testing::Test {
 protected:
  BracedQuadsSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.enable_dimension_parameters();
    app.register_with(h);
  }
  ~BracedQuadsSketch() override { ZRV_delete_dimension_system(h); }

  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
};

}  // namespace

TEST_F(BracedQuadsSketch, SharedCornersHeldTwiceSolveOrReportUnsolvedBars) {
  // Corners 0-3 make the first quadrilateral, 1 and 3 are shared with the second (1, 4, 3, 5).
  const double drawn[6][2] = {{0, 0}, {4, 0}, {5, 3}, {1, 3.5}, {6, 6}, {0.5, 8}};
  const double moved[6][2] = {{0.3, -0.2}, {4.4, 0.5}, {5.6, 2.7}, {0.6, 4.1}, {6.5, 5.5}, {0.1, 8.6}};
  const int bars[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 2}, {1, 4}, {4, 3}, {3, 5}, {5, 1}, {4, 5}};
  std::vector<zrv_test::FakeGeometry*> p;
  std::vector<ZRV2_g_node*> nodes;
  for (int i = 0; i < 6; ++i) {
    p.push_back(app.add_point(moved[i][0], moved[i][1]));
    nodes.push_back(ZRV_add_g(h, p.back()));
    ASSERT_NE(nodes.back(), nullptr);
  }
  ZRV_fix(h, nodes[0]);
  std::vector<ZRV2_d_node*> d;
  for (const auto& b : bars) {
    const double length = std::hypot(drawn[b[0]][0] - drawn[b[1]][0], drawn[b[0]][1] - drawn[b[1]][1]);
    d.push_back(ZRV_add_d(h, app.add_dimension(ZRV_DISTANCE, length, p[b[0]], p[b[1]]), nodes[b[0]], nodes[b[1]]));
    ASSERT_NE(d.back(), nullptr);
  }
  EXPECT_EQ(ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
  // A bar that is off never reports itself solved; either every bar holds, or the bars report the
  // over-definition (or their failure) instead.
  int met = 0;
  for (std::size_t i = 0; i < d.size(); ++i) {
    const int* const b = bars[i];
    const double length = std::hypot(drawn[b[0]][0] - drawn[b[1]][0], drawn[b[0]][1] - drawn[b[1]][1]);
    const double now = std::hypot(p[b[0]]->x - p[b[1]]->x, p[b[0]]->y - p[b[1]]->y);
    const int status = ZRV_status_d(h, d[i]);
    SCOPED_TRACE("bar " + std::to_string(b[0]) + "-" + std::to_string(b[1]) + " status " + std::to_string(status));
    if (std::fabs(now - length) < kTolerance) ++met;
    else EXPECT_NE(status, D_SOLVED);
  }
  if (met != static_cast<int>(d.size())) {
    for (ZRV2_d_node* bar : d) EXPECT_NE(ZRV_status_d(h, bar), D_SOLVED);
  }
}
