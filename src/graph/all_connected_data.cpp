#include "graph/all_connected_data.h"

#include "nodes/ap_node.h"

int ZRV2_all_connected_data::follow_r_node(ZRV2_ap_node* link) {
  return link != nullptr && link->is_active() ? 1 : 0;
}
