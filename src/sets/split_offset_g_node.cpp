// The split copy of an offset curve.

#include "sets/split_offset_g_node.h"

#include "geometry/objects/geometry.h"
#include "nodes/e_node.h"
#include "nodes/geometry/split_copy_g_node.h"

ZRV2_split_offset_g_node::ZRV2_split_offset_g_node(ZRV2_g_node* original, ZRV2_g_node* root_copy, ZRV2_node_list* list)
    : ZRV2_offset_g_node(root_copy, original->geometry_object(), list, original->kind(), original->global_data,
                         original->context, 0, original->geometry_object() != nullptr ? 1 : 0, 0, 0),
      split_original(original) {
  // The reset runs first, so whatever zrv2_split_initialise takes from the original is written
  // last and stands.
  reset_for_evaluation(0);
  zrv2_split_initialise(this, original);
}

void ZRV2_split_offset_g_node::leave_base() {
  // Has to precede the base call, while this node is still on its base.
  update_split_members();
  ZRV2_offset_g_node::leave_base();
}

void ZRV2_split_offset_g_node::update_split_members() {
  if (cf_links != nullptr && cf_links->head != nullptr) zrv2_split_update_members(this);
}

ZRV2_g_node* ZRV2_split_offset_g_node::get_original() {
  // Recursion climbs the chain, so a copy of a copy of N answers N. A null or self-pointing
  // split_original ends it at this copy.
  return split_original != nullptr && split_original != this ? split_original->get_original() : this;
}

int ZRV2_split_offset_g_node::merge_public_status(int status_) {
  return zrv2_split_merge_public_status(this, split_original, status_);
}

void ZRV2_split_offset_g_node::finish_split(ZRV2_g_node* target) {
  // Passes split_original as well as the target, since the two may differ.
  zrv2_split_finish_offset(this, split_original, target);
}
