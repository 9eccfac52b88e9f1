#pragma once
// The minimum distance constraint: a DISTANCE of value 0 that the graph analysis puts between a
// geometry and a help node it makes for it. It differs from a plain DISTANCE only in answering true
// to is_minimum_d_node. It has no application pointer.

#include "nodes/d_node.h"

class ZRV2_minimum_d_node : public ZRV2_d_node {
 public:
  ZRV2_minimum_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_node_list* list);
  ~ZRV2_minimum_d_node() override;

  int is_minimum_d_node() override { return 1; }
};
