#pragma once
// Marker nodes: internal geometry nodes of kind NOT_GEOMETRY that mark a place in the graph rather
// than stand for a geometry (the split markers of the graph split, the instance markers here). An
// instance marker marks a relative-transform node at the moment its transform can be computed from
// the instances themselves: from one pair of corresponding geometries or from two, read from the stars
// of the equal-relative-transform spokes at the marked node (a spoke's star joins a geometry and its
// image). Markers live in the list given at construction, like every geometry node.

#include <cstdint>

#include "nodes/geometry_node.h"

class ZRV2_h_node;
class ZRV2_idimension_system;
class ZRV2_instance_marker;
class ZRV2_transform_2d;

class ZRV2_marker_g_node : public ZRV2_g_node {
 public:
  // A NOT_GEOMETRY node with a kit-internal geometry of that kind, linked at the head of `list`.
  ZRV2_marker_g_node(ZRV2_node_list* list, std::int32_t value, ZRV2_idimension_system* system,
                     ZRV2_manager_globals* context);
  ~ZRV2_marker_g_node() override;

  ZRV2_g_node* as_split_marker() override { return nullptr; }
  const ZRV2_g_node* as_split_marker_const() const override { return nullptr; }
  // The marker as an instance marker; null for split markers.
  virtual ZRV2_instance_marker* as_instance_marker() { return nullptr; }

  std::int32_t marker_value = 0;  // given at construction; instance markers pass 0
};

class ZRV2_instance_marker : public ZRV2_marker_g_node {
 public:
  // A marker of `marked` in the marked node's system; first_link is the marked node's first end link.
  ZRV2_instance_marker(ZRV2_g_node* marked, ZRV2_node_list* list);
  ~ZRV2_instance_marker() override;

  // Computes the instance transform and moves the marked node's geometry to it (see the source).
  int evaluate_constraints(evaluate_record& record) override;
  bool is_collectable() override { return true; }
  void* create_foa_data(ZRV2_foa_processor* processor) override;
  ZRV2_instance_marker* as_instance_marker() override { return this; }

  // The collection step with the out node: 0 at the first pair geometry or marked node that does not
  // pass its own visit step; else 1 and the node the marker reports (may be null).
  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** out) override = 0;
  // The transform that moves the instances onto each other, composed into `out` (identity on entry).
  virtual int compute_instance_transform(ZRV2_transform_2d& out) = 0;
  virtual int point_count() { return 0; }
  // The pair of geometries (star ends) behind a link; *flag 1 when that star lost its positional part.
  virtual void instance_pair(int index, ZRV2_g_node** first, ZRV2_g_node** second, int* flag) = 0;

  ZRV2_g_node* marked_node = nullptr;  // not owned
  ZRV2_h_node* first_link = nullptr;   // the marked node's first end link at construction; not owned
};

class ZRV2_one_point_instance_marker : public ZRV2_instance_marker {
 public:
  ZRV2_one_point_instance_marker(ZRV2_g_node* marked, ZRV2_h_node* first, ZRV2_node_list* list);
  ~ZRV2_one_point_instance_marker() override;

  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** out) override;
  int compute_instance_transform(ZRV2_transform_2d& out) override;
  int point_count() override { return 1; }
  void instance_pair(int index, ZRV2_g_node** first, ZRV2_g_node** second, int* flag) override;
};

class ZRV2_two_point_instance_marker : public ZRV2_instance_marker {
 public:
  ZRV2_two_point_instance_marker(ZRV2_g_node* marked, ZRV2_h_node* first, ZRV2_h_node* second, ZRV2_node_list* list);
  ~ZRV2_two_point_instance_marker() override;

  int visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** out) override;
  int compute_instance_transform(ZRV2_transform_2d& out) override;
  int point_count() override { return 2; }
  void instance_pair(int index, ZRV2_g_node** first, ZRV2_g_node** second, int* flag) override;

  ZRV2_h_node* second_link = nullptr;  // the link after the first one; not owned
};
