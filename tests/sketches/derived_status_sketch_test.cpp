// Offset curves take their definedness from the curve they follow: solved through the ZRV_
// functions from a moved offset distance, an offset whose distance is held reports well defined
// when its spline is, and under-defined when the spline is left with a free control point.

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "support/fake_application.h"
#include "support/fake_curves.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv_test::FakeGeometry;

constexpr double kTolerance = 1e-9;

struct Sketch {
  Sketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    zrv_test::install_offset_callbacks(app);
    app.register_with(h);
  }
  ~Sketch() { ZRV_delete_dimension_system(h); }
  Sketch(const Sketch&) = delete;
  Sketch& operator=(const Sketch&) = delete;

  ZRV2_g_node* add(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr);
    if (fixed) ZRV_fix(h, node);
    nodes.push_back(node);
    return node;
  }
  // A flexible clamped cubic over [0, 1] on four control-point nodes, all fixed but `free_point`
  // (-1 for none).
  ZRV2_g_node* spline(FakeGeometry* owner, int free_point) {
    owner->type = ZRV_SPLINE;
    std::vector<ZRV2_g_node*> points;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
      points.push_back(add(app.add_point(xy[i], xy[i + 1]), static_cast<int>(i / 2) != free_point));
    std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_CP_G_NODES | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.degree = 3;
    r.cp_n = static_cast<int>(points.size());
    r.cp_vectors = xy.data();
    r.cp_g_nodes = points.data();
    r.knots = knots.data();
    int status = -1;
    ZRV2_g_node* const node = ZRV_add_spline_g(h, owner, &r, &status);
    EXPECT_NE(node, nullptr) << "status " << status;
    if (node != nullptr) nodes.push_back(node);
    return node;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  std::vector<double> xy = {0, 0, 1, 2, 3, 2, 4, 0};
  zrv_test::FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
};

}  // namespace

// The offset starts at distance 0.5; a held distance of 0.7 to its spline moves it there. An offset
// of a spline with a free control point used to report well defined once its distance was held,
// although its shape follows the under-defined spline.
TEST(DerivedStatusSketchTest, OffsetFollowsTheDefinednessOfItsSpline) {
  struct Case {
    const char* name;
    int free_point;
    bool distance_held;
    int spline_status;
    int offset_status;
  } const cases[] = {
      {"fixed control points, held distance", -1, true, G_WELL_DEFINED, G_WELL_DEFINED},
      {"fixed control points, free distance", -1, false, G_WELL_DEFINED, G_UNDER_DEFINED},
      {"free control point, held distance", 2, true, G_UNDER_DEFINED, G_UNDER_DEFINED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sketch s;
    FakeGeometry* const owner = s.app.add_point(0, 0, "s");
    ZRV2_g_node* const curve = s.spline(owner, c.free_point);
    ASSERT_NE(curve, nullptr);
    FakeGeometry* const offset_geometry = zrv_test::add_offset_geometry(s.app, 0.5);
    ZRV2_g_node* const offset = ZRV_add_offset_g(s.h, offset_geometry, curve);
    ASSERT_NE(offset, nullptr);
    s.nodes.push_back(offset);
    if (c.distance_held) {
      ASSERT_NE(ZRV_add_d(s.h, s.app.add_dimension(ZRV_DISTANCE, 0.7, offset_geometry, owner), offset, curve), nullptr);
    }
    EXPECT_EQ(s.evaluate(), ZRV_FULL_EVAL);
    EXPECT_NEAR(offset_geometry->radius, c.distance_held ? 0.7 : 0.5, kTolerance);
    EXPECT_EQ(ZRV_status_g(s.h, curve), c.spline_status);
    EXPECT_EQ(ZRV_status_g(s.h, offset), c.offset_status);
  }
}
