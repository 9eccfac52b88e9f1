// The split copy of an offset curve. The root is copied with the split's own copy rule, then the
// offset over that root copy; the offset copy merges back into its original without moving offsets
// or checking direction groups again (ZRV2_split_offset_g_node::finish_split), and the root copy
// merges back on its own when the marker is discarded.

#include "graph/split_offset_copy.h"

#include "graph/split_graph.h"
#include "nodes/geometry_node.h"
#include "sets/split_offset_g_node.h"

ZRV2_g_node* zrv2_create_split_offset_copy(ZRV2_g_node* offset, ZRV2_node_list* radius_list, ZRV2_node_list* copies) {
  if (offset == nullptr || copies == nullptr || offset->is_offset_g_node() == 0) return nullptr;
  // The split never copies an offset ellipse (its copy rule declines the kind), and a node of that
  // kind has no geometry that copies its original: such a copy would read its side and distance
  // from the application through the original's geometry. None is made.
  if (offset->kind() != kGKindOffsetParametric || offset->geometry_object() == nullptr) return nullptr;
  ZRV2_g_node* const root = offset->get_offset_root();
  // The root of an offset chain is no offset; a root that answers as one would recurse.
  if (root == nullptr || root == offset || root->is_offset_g_node() != 0) return nullptr;
  ZRV2_g_node* const root_copy = zrv2_create_split_copy(root, radius_list, copies);
  if (root_copy == nullptr) return nullptr;
  ZRV2_g_node* const copy = new ZRV2_split_offset_g_node(offset, root_copy, copies);
  offset->add_linked_node(copy);
  return copy;
}
