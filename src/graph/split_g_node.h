#pragma once
// The split copy of a geometry node: made for one piece of the triconnected split (or a set cut), it
// stands for its original inside the piece, sees the original's geometry through a copy geometry and
// carries the piece's constraints until it is merged back into the original by finish_split. It owns
// nothing of the original; it lives in the piece's list. ZRV2_g_node is a virtual base so that the
// split copy of a set shares one geometry-node part with the set.

#include <cstdint>

#include "nodes/geometry_node.h"

class ZRV2_split_g_node : public virtual ZRV2_g_node {
 public:
  // A split copy of `original` filed in `list`, with a copy geometry of the original's kind; its
  // evaluation state is reset and it takes the original's classes, solving value and support mode
  // (mode 4 becomes 3).
  ZRV2_split_g_node(ZRV2_g_node* original, ZRV2_node_list* list);

  void erase() override;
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

 protected:
  // For classes that build the geometry-node part themselves (the split set).
  explicit ZRV2_split_g_node(ZRV2_g_node* original)
      : ZRV2_g_node(original->global_data, original->context), split_original(original) {}
};
