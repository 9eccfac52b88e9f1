#pragma once
// Split copies of geometry nodes for the triconnected split and the set cuts: the choice of the copy
// kind with the circle and ellipse adjustments, and the split copy of a set, which copies the set
// together with the members that still need solving and merges everything back when finished.

#include "graph/split_g_node.h"
#include "sets/set_g_node.h"

// A split copy of `original` in `list` (an offset node's root is copied first, in the same list);
// the original records the copy among its linked nodes. A CIRCLE is solved with its radius held: the
// copy becomes FIXED_RADIUS_CIRCLE, and so does a free original. A free ELLIPSE outside scalable sets
// gets a renormalise r_node on the copy for each radius freedom of the original. Null for a null
// original or list.
ZRV2_g_node* zrv2_make_split_copy(ZRV2_g_node* original, ZRV2_node_list* list);

class ZRV2_split_set_g_node : public ZRV2_split_g_node, public ZRV2_set_g_node {
 public:
  // Copies set `original` into `list` with split copies of the members that still have an open
  // unflagged constraint or an unresolved offset, then recounts the fixed members.
  ZRV2_split_set_g_node(ZRV2_set_g_node* original, ZRV2_node_list* list);

  // Members (each a split copy) are erased first, then the set.
  void erase() override;
  // Erases the split set.
  void release_working_data() override;
  void set_split_flag() override { split_flag = 1; }
  void clear_split_flag() override { split_flag = 0; }
  void release_stood_for_nodes() override {}
  // Merges the split set back into `target` (merge_into).
  using ZRV2_g_node::finish_split;
  void finish_split(ZRV2_g_node* target) override { merge_into(target); }
  // The merge: constraint links, attached nodes and members go back; answers `target`, or null
  // (nothing moved) when the two do not share their root original. The split set is erased.
  ZRV2_g_node* merge_into(ZRV2_g_node* target);
};
