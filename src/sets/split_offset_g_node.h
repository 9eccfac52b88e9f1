#pragma once
// The split copy of an offset curve: an offset node over the split copy of the original's offset
// root, on a copy of the original's geometry, standing for the original while its set is split. It
// answers the split enquiries like every split copy; merging it back leaves offsets on their bases.
// Owned by the list it is made in (the split's copies).

#include <cstdint>

#include "nodes/geometry/offset_g_node.h"

class ZRV2_split_offset_g_node : public ZRV2_offset_g_node {
 public:
  // The copy of `original` (an offset node) over `root_copy`, filed in `list`; its evaluation state
  // is reset and it takes the original's classes, solving value and support mode (4 becomes 3).
  ZRV2_split_offset_g_node(ZRV2_g_node* original, ZRV2_g_node* root_copy, ZRV2_node_list* list);

  // Brings the members up to date before it leaves its base.
  void leave_base() override;
  void update_split_members() override;
  ZRV2_g_node* get_split_original() override { return split_original; }
  void set_split_flag() override { split_flag = 1; }
  void clear_split_flag() override { split_flag = 0; }
  bool is_internal() override { return true; }
  bool is_not_application_geometry() override { return true; }
  // The node this copy finally stands for (through chains of split copies).
  ZRV2_g_node* get_original() override;
  int merge_public_status(int status) override;
  using ZRV2_g_node::set_split_index;
  void set_split_index(ZRV2_g_node* node) override { split_original = node; }
  using ZRV2_g_node::finish_split;
  void finish_split(ZRV2_g_node* target) override;
  int split_enquiry() override { return split_flag; }
  int split_flag_set() override { return split_flag; }

  ZRV2_g_node* split_original = nullptr;  // not owned
  std::int32_t split_flag = 0;            // 1 while the split is in progress
};
