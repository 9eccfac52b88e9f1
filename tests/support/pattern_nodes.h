#pragma once
// Stand-in pattern nodes for tests that need a pattern hub but no reference geometry: a linear
// pattern along (1, 0) or a circular pattern about the origin with a given instance count.

#include <memory>

#include "geometry/objects/pattern_geometry.h"
#include "sets/pattern_node.h"

namespace test_patterns {

// Geometry nodes end through erase (their destructor leaves the geometry to it).
struct node_eraser {
  void operator()(ZRV2_g_node* node) const {
    if (node != nullptr) node->erase();
  }
};
using pattern_holder = std::unique_ptr<ZRV2_pattern_node, node_eraser>;

inline ZRV2_pattern_node* make_pattern_node(ZRV2_model_statistics* statistics, ZRV2_manager_globals* context,
                                            int circular, int instances) {
  ZRV2_pattern_node* node = nullptr;
  if (circular != 0) {
    auto* c = new ZRV2_circular_pattern_node(
        new ZRV2_circular_pattern(nullptr, ZRV2_vector_2d(0.0, 0.0), nullptr, context), nullptr, nullptr);
    c->set_instance_count(instances);
    node = c;
  } else {
    node = new ZRV2_linear_pattern_node(new ZRV2_linear_pattern(nullptr, ZRV2_vector_2d(1.0, 0.0), nullptr, context),
                                        nullptr, nullptr);
  }
  node->global_data = statistics;
  return node;
}

}  // namespace test_patterns
