#pragma once
// ZRV2_split_conic_g_node: the split variant of a conic node. It stands for its split original in one
// piece of a triconnected split, shares the original's conic data (geometry, mask, rigidity, rho
// variable and equation, scaling centre) and starts with a copy of the original's control point array.
// The control point nodes stay the original's: erasing the split conic frees its array and leaves them
// attached to the original. Owned by the split's copy list.

#include <cstdint>

#include "nodes/geometry/conic_g_node.h"

class ZRV2_split_conic_g_node : public ZRV2_conic_g_node {
 public:
  ZRV2_split_conic_g_node(ZRV2_conic_g_node& original, ZRV2_node_list* list);

  void erase() override;
  void update_split_members() override;
  ZRV2_g_node* get_split_original() override { return split_original; }
  void set_split_flag() override { split_flag = 1; }
  void clear_split_flag() override { split_flag = 0; }
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  ZRV2_g_node* get_original() override;
  int merge_public_status(int status) override;
  using ZRV2_g_node::set_split_index;
  void set_split_index(ZRV2_g_node* node) override { split_original = node; }
  using ZRV2_g_node::finish_split;
  void finish_split(ZRV2_g_node* target) override;
  int split_enquiry() override { return split_flag; }
  int split_flag_set() override { return split_flag; }
  // The control points are the original's: nothing is detached.
  void detach_control_points(ZRV2_g_node* except) override;

  ZRV2_g_node* split_original = nullptr;  // not owned
  std::int32_t split_flag = 0;            // 1 while the split is in progress
};
