#pragma once
// Filters of the searches through identity constraints: a filter names the nodes a walk must not
// step onto. ZRV2_invalid_if_g rejects exactly one node (the partner that a comparison excludes).

#include "nodes/geometry_node.h"

class ZRV2_invalid : public ZRV2_g_node_filter {
 public:
  // True when the walk must not step onto the node.
  virtual bool is_invalid(ZRV2_g_node* node) = 0;
  int rejects(ZRV2_g_node* node) override { return is_invalid(node) ? 1 : 0; }
};

class ZRV2_invalid_if_g : public ZRV2_invalid {
 public:
  explicit ZRV2_invalid_if_g(ZRV2_g_node* node) : node_(node) {}
  bool is_invalid(ZRV2_g_node* node) override { return node == node_; }

 private:
  ZRV2_g_node* node_;  // not owned
};
