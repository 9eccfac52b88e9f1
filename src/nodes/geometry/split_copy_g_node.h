#pragma once
// Split variant of a copy node: made by the triconnected split for one piece, it stands for a copy
// node shared with other pieces (its source is that original itself) and is merged back into it
// after the pieces are solved. Internal; lives in the piece's member list.

#include <cstdint>

#include "nodes/geometry/copy_g_node.h"

class ZRV2_split_copy_g_node : public ZRV2_copy_g_node {
 public:
  ZRV2_split_copy_g_node(ZRV2_g_node* original, ZRV2_node_list* list);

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

  ZRV2_g_node* split_original = nullptr;  // not owned
  std::int32_t split_flag = 0;            // 1 while the split is in progress
};

// Shared parts of the split variants: the common initialisation (classes, level, weight, support
// record, position cache), the merge of a public status, the split merge and the curve-function move.
void zrv2_split_initialise(ZRV2_g_node* split, ZRV2_g_node* original);
int zrv2_split_merge_public_status(ZRV2_g_node* split, ZRV2_g_node* split_original, int status);
void zrv2_split_finish(ZRV2_g_node* split, ZRV2_g_node* split_original, ZRV2_g_node* target);
// The same for the split copy of an offset: offsets stay on their bases and the direction group is
// not checked again.
void zrv2_split_finish_offset(ZRV2_g_node* split, ZRV2_g_node* split_original, ZRV2_g_node* target);
void zrv2_split_update_members(ZRV2_g_node* split);
