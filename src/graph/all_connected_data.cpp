/*
 * Binds the mark pointer to the visitor's own mark or the caller's, and follows radius links only
 * while active.
 */
#include "graph/all_connected_data.h"

#include "nodes/ap_node.h"

ZRV2_all_connected_data::ZRV2_all_connected_data(std::uint32_t* pool) : mark(nullptr) {
  own_mark_.emplace(pool);
  mark = &*own_mark_;
}

ZRV2_all_connected_data::ZRV2_all_connected_data(ZRV2_flag& visit_mark) : mark(&visit_mark) {}

int ZRV2_all_connected_data::follow_r_node(ZRV2_ap_node* link) { return link != nullptr && link->is_active() ? 1 : 0; }
