#pragma once

// A symmetry-tail sketch whose application gives dimension parameters, with a maker of flexible
// clamped cubic splines built on four free control-point nodes (DEPENDENCE).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prune/symmetry_tail_fixture.h"
#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_curves.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

class FlexibleSplineSketch : public SymmetrySketch {
 protected:
  void SetUp() override {
    app.enable_dimension_parameters();
    SymmetrySketch::SetUp();
  }
  // A dimension whose help parameters the application gives: 0 on the first geometry, `on_second` on
  // the second.
  FakeDimension* dimension_at(int type, FakeGeometry* a, FakeGeometry* b, double on_second) {
    FakeDimension* const d = app.add_dimension(type, 0.0, a, b);
    d->has_parameters = true;
    d->parameters[0] = 0.0;
    d->parameters[1] = on_second;
    return d;
  }
  struct Spline {
    FakeGeometry* owner = nullptr;
    ZRV2_g_node* node = nullptr;
    std::vector<FakeGeometry*> points;
    std::vector<ZRV2_g_node*> point_nodes;
  };
  // A flexible clamped cubic on four free control-point nodes at `xy`.
  Spline spline(std::vector<double> xy, const std::string& name) {
    Spline c;
    c.owner = app.add_point(0, 0, name);
    c.owner->type = ZRV_SPLINE;
    for (std::size_t i = 0; i + 1 < xy.size(); i += 2) {
      c.points.push_back(app.add_point(xy[i], xy[i + 1], name + std::to_string(i / 2)));
      c.point_nodes.push_back(add(c.points.back()));
    }
    std::vector<double> knots = {0, 0, 0, 0, 1, 1, 1, 1};
    ZRV_spline_data r{};
    r.mask = ZRV_BS_RIGIDITY | ZRV_BS_PERIODICITY | ZRV_BS_DEGREE | ZRV_BS_CP_N | ZRV_BS_CP_VECTORS |
             ZRV_BS_CP_G_NODES | ZRV_BS_RATIONALITY | ZRV_BS_KNOT_VECTOR | ZRV_BS_DEPENDENCE;
    r.rigidity = ZRV_BS_RIGIDITY_FLEXIBLE;
    r.periodicity = ZRV_BS_PERIODICITY_NON_PER;
    r.rationality = ZRV_BS_RATIONALITY_NON_RAT;
    r.dependence = ZRV_BS_DEPENDENCE_CP;
    r.degree = 3;
    r.cp_n = static_cast<int>(c.points.size());
    r.cp_vectors = xy.data();
    r.cp_g_nodes = c.point_nodes.data();
    r.knots = knots.data();
    int status = -1;
    c.node = ZRV_add_spline_g(h, c.owner, &r, &status);
    EXPECT_NE(c.node, nullptr) << name << " status " << status;
    if (c.node != nullptr) nodes.push_back(c.node);
    return c;
  }
};

}  // namespace zrv_test
