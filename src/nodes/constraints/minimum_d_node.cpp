// The minimum distance constraint.

#include "nodes/constraints/minimum_d_node.h"

#include "zrv/zrv_enums.h"

// Passes DISTANCE as the kind, so code that switches on kind, such as constraint_class, handles
// this node as a plain distance.
ZRV2_minimum_d_node::ZRV2_minimum_d_node(ZRV2_dimension* holder, ZRV2_g_node* first, ZRV2_g_node* second,
                                         ZRV2_node_list* list)
    : ZRV2_d_node(holder, first, second, list, DISTANCE, nullptr, 0) {}

ZRV2_minimum_d_node::~ZRV2_minimum_d_node() = default;
