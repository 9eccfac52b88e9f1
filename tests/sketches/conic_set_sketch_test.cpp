// Conics that keep their shape, solved through the ZRV_ functions from moved starts: a RIGID conic on
// three free control-point nodes, one control point made coincident with a fixed point, moves as one
// body with its control points. The test measures where the points went itself.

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

constexpr double kTolerance = 1e-8;

double distance(const FakeGeometry* a, const FakeGeometry* b) { return std::hypot(a->x - b->x, a->y - b->y); }

TEST(ConicSetSketchTest, RigidConicMovesWithItsControlPointsAsOneBody) {
  const double drawn[3][2] = {{0, 0}, {2, 3}, {4, 0}};
  for (int moved : {0, 1, 2}) {
    SCOPED_TRACE("control point " + std::to_string(moved));
    zrv_test::FakeApplication app;
    app.enable_dimension_details();
    alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
    ZRV_dimension_system* const h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
    std::vector<ZRV2_g_node*> nodes;
    FakeGeometry* const target = app.add_point(-1.0, 0.5, "target");
    ZRV2_g_node* const nt = ZRV_add_g(h, target);
    ASSERT_NE(nt, nullptr);
    ZRV_fix(h, nt);
    nodes.push_back(nt);
    std::vector<FakeGeometry*> points;
    std::vector<ZRV2_g_node*> point_nodes;
    for (const auto& xy : drawn) {
      points.push_back(app.add_point(xy[0], xy[1]));
      point_nodes.push_back(ZRV_add_g(h, points.back()));
      nodes.push_back(point_nodes.back());
    }
    ZRV_conic_data r{};
    r.mask = ZRV_CONIC_TYPE | ZRV_CONIC_RIGIDITY | ZRV_CONIC_CP_N | ZRV_CONIC_CP_G_NODES | ZRV_CONIC_BEZIER_RHO;
    r.type = ZRV_CONIC_TYPE_BEZIER;
    r.rigidity = ZRV_CONIC_RIGIDITY_RIGID;
    r.rho = 0.3;
    r.cp_n = 3;
    r.cp_g_nodes = point_nodes.data();
    int status = -1;
    ZRV2_g_node* const conic = ZRV_add_conic_g(h, app.add_point(0, 0, "conic"), &r, &status);
    ASSERT_NE(conic, nullptr) << status;
    nodes.push_back(conic);
    ZRV2_d_node* const d =
        ZRV_add_d(h, app.add_dimension(ZRV_COINCIDENT, 0.0, target, points[moved]), nt, point_nodes[moved]);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE), ZRV_FULL_EVAL);
    EXPECT_NEAR(points[moved]->x, -1.0, kTolerance);
    EXPECT_NEAR(points[moved]->y, 0.5, kTolerance);
    // The shape is kept: the three control points are as far apart as they were drawn.
    EXPECT_NEAR(distance(points[0], points[1]), std::hypot(2.0, 3.0), kTolerance);
    EXPECT_NEAR(distance(points[1], points[2]), std::hypot(2.0, 3.0), kTolerance);
    EXPECT_NEAR(distance(points[0], points[2]), 4.0, kTolerance);
    EXPECT_EQ(ZRV_status_d(h, d), D_SOLVED);
    ZRV_delete_dimension_system(h);
  }
}

}  // namespace
