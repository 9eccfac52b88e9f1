#pragma once
// zrv2_parameter_value_collector: gathers the equal-parameter groups that a geometry node reaches
// through its PARAMETER_VALUE constraints, so that they can update their members. A work record on
// one node; flush() must run before it ends.

#include "manager/stack.h"

class ZRV2_g_node;

class zrv2_parameter_value_collector {
 public:
  explicit zrv2_parameter_value_collector(ZRV2_g_node* node_) : node(node_) {}
  // True when any group was found (circles only through their centre, one at most).
  bool collect(int mode);
  // Every collected group updates its members; the stack is emptied.
  void flush();

  ZRV2_g_node* node;
  ZRV2_stack<ZRV2_g_node> groups;
};
