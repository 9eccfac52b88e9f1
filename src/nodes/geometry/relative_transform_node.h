#pragma once
// Pin hubs and relative-transform nodes. A pin hub is a geometry node that is the shared centre of
// many stars (the spokes leading to it are its pins); it says how the instance numbers of pins
// compare. The relative-transform node (kind RELATIVE_TRANSFORM) is the hub of the
// equal-relative-transform constraints: its value is a rigid transform the application answers.
// Owned by the geometry list it lives in, like every geometry node.

#include <cstdint>

#include "nodes/geometry_node.h"

class ZRV2_pin_hub : public ZRV2_g_node {
 public:
  // A hub of `kind` for the application pointer in `list` (free, application-owned).
  ZRV2_pin_hub(void* pointer, ZRV2_node_list* list, int kind, ZRV2_model_statistics* statistics,
               ZRV2_manager_globals* context);
  // Built on a given geometry (owned from here on) of its kind, in `list`.
  ZRV2_pin_hub(ZRV2_geometry* geometry, ZRV2_node_list* list, ZRV2_model_statistics* statistics,
               ZRV2_manager_globals* context);
  ~ZRV2_pin_hub() override;

  ZRV2_g_node* as_pin_hub() override { return this; }
  // Whether instances a and b are the same instance; 0 in the base.
  virtual int same_instance(std::int32_t a, std::int32_t b);
  // The step from instance b to instance a; 0 in the base.
  virtual std::int32_t instance_difference(std::int32_t a, std::int32_t b);
  // The node the hub holds as its reference; null in the base.
  virtual ZRV2_g_node* reference_node();
  // The count of value dimensions of the hub into *count; 0 in the base (count untouched).
  virtual int has_value_dimension(int* count = nullptr);
  // The rules' names for the two instance services: the step from b to a (brought into 0 .. n-1 on a
  // circular pattern of n instances), and whether the hub's value dimension (step or angle) has
  // entries left open to the solve (never for a relative transform).
  std::int32_t instance_offset(std::int32_t a, std::int32_t b) { return instance_difference(a, b); }
  int open_value_dimensions() { return has_value_dimension(nullptr); }
};

class ZRV2_relative_transform_node : public ZRV2_pin_hub {
 public:
  // For the application pointer: kind RELATIVE_TRANSFORM in `list`.
  ZRV2_relative_transform_node(void* pointer, ZRV2_node_list* list, ZRV2_model_statistics* statistics,
                               ZRV2_manager_globals* context);
  // From a kit geometry object (kind from the geometry, kit-internal owner) with a fresh identity
  // class from `system`'s class counter.
  ZRV2_relative_transform_node(ZRV2_geometry* geometry, ZRV2_node_list* list, ZRV2_idimension_system* system,
                               ZRV2_manager_globals* context);
  ~ZRV2_relative_transform_node() override;

  ZRV2_g_node* as_relative_transform_node() override { return this; }
  // Clears the method, runs the resolution check; methods 4, 21, 22 are stored (node-out: this).
  int find_resolution_method(ZRV2_g_node** node_out = nullptr, ZRV2_stack<ZRV2_h_node>* inputs = nullptr,
                             int look_ahead = 1) override;
  // Method 0: 0. Method 4: RESOLVED with its constraints, moved to `resolved`, numbered, neighbours
  // updated; 1. Methods 21 and 22: the check's split.
  int resolve(ZRV2_node_list* resolved = nullptr, ZRV2_node_list* unknown = nullptr,
              ZRV2_node_list* kit_constraints = nullptr) override;
  // Methods 4, 21, 22: the check's weight and method stored, the choice flag as the level; else -1.
  int mark_resolved(ZRV2_g_node** node_out = nullptr, int look_ahead = 1, int retry = 1) override;
  // Nothing to compute from the constraints: 1.
  int evaluate_constraints() override { return 1; }
  using ZRV2_g_node::evaluate_constraints;
  int same_instance(std::int32_t a, std::int32_t b) override { return a == b ? 1 : 0; }
  std::int32_t instance_difference(std::int32_t a, std::int32_t b) override { return a - b; }
};
