#pragma once
// One sketch in its own dimension system over its own fake application: geometry is kept with its
// node, constraints are added between kept geometry, and an evaluation lists every kept node.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include "support/fake_application.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

namespace zrv_test {

struct ZrvSketch {
  ZrvSketch() {
    h = new (memory) ZRV_dimension_system(nullptr);
    app.register_with(h);
  }
  ~ZrvSketch() { ZRV_delete_dimension_system(h); }
  ZrvSketch(const ZrvSketch&) = delete;
  ZrvSketch& operator=(const ZrvSketch&) = delete;

  FakeGeometry* keep(FakeGeometry* g, bool fixed) {
    ZRV2_g_node* const node = ZRV_add_g(h, g);
    EXPECT_NE(node, nullptr);
    if (fixed) ZRV_fix(h, node);
    geometry.push_back(g);
    nodes.push_back(node);
    return g;
  }
  ZRV2_g_node* node_of(FakeGeometry* g) {
    for (std::size_t i = 0; i < geometry.size(); ++i)
      if (geometry[i] == g) return nodes[i];
    return nullptr;
  }
  ZRV2_d_node* constrain(int type, double value, FakeGeometry* a, FakeGeometry* b) {
    ZRV2_d_node* const d = ZRV_add_d(h, app.add_dimension(type, value, a, b), node_of(a), node_of(b));
    EXPECT_NE(d, nullptr);
    return d;
  }
  int evaluate() { return ZRV_evaluate(h, static_cast<int>(nodes.size()), nodes.data(), ZRV_STANDARD_SOLVE); }

  FakeApplication app;
  alignas(ZRV_dimension_system) unsigned char memory[sizeof(ZRV_dimension_system)];
  ZRV_dimension_system* h = nullptr;
  std::vector<ZRV2_g_node*> nodes;
  std::vector<FakeGeometry*> geometry;
};

// The distance of (x, y) from the fake line l.
inline double off_line(const FakeGeometry* l, double x, double y) {
  return std::fabs((x - l->x) * l->dy - (y - l->y) * l->dx) / std::hypot(l->dx, l->dy);
}

}  // namespace zrv_test
