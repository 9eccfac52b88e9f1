#pragma once
// The equation node of an application inequality: an equation node whose equation has the
// inequality type.

#include "nodes/e_node.h"

class ZRV2_inequality_e_node : public ZRV2_e_node {
 public:
  // Over the application's equation pointer, in `list`, drawing marks from `pool`.
  ZRV2_inequality_e_node(void* pointer, ZRV2_node_list* list, std::uint32_t* pool, ZRV2_manager_globals* context);
  int is_inequality() override { return 1; }
  int is_linear() override { return 0; }
};
