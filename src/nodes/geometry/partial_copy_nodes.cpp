#include "nodes/geometry/partial_copy_nodes.h"

// PROVISIONAL: not built yet; the copies are bare nodes without geometry, linked nowhere.
ZRV2_angular_g_node::ZRV2_angular_g_node(ZRV2_g_node* source_, ZRV2_node_list*)
    : ZRV2_g_node(source_ != nullptr ? source_->global_data : nullptr, source_ != nullptr ? source_->context : nullptr),
      source(source_) {}
// PROVISIONAL: not built yet.
ZRV2_position_g_node::ZRV2_position_g_node(ZRV2_g_node* source_, ZRV2_node_list*)
    : ZRV2_g_node(source_ != nullptr ? source_->global_data : nullptr, source_ != nullptr ? source_->context : nullptr),
      source(source_) {}
// PROVISIONAL: not built yet.
ZRV2_radius_g_node::ZRV2_radius_g_node(ZRV2_g_node* source_, ZRV2_node_list*)
    : ZRV2_g_node(source_ != nullptr ? source_->global_data : nullptr, source_ != nullptr ? source_->context : nullptr),
      source(source_) {}
// PROVISIONAL: not built yet.
ZRV2_fix_g_node::ZRV2_fix_g_node(ZRV2_g_node* source_, ZRV2_node_list*)
    : ZRV2_g_node(source_ != nullptr ? source_->global_data : nullptr, source_ != nullptr ? source_->context : nullptr),
      source(source_) {}
