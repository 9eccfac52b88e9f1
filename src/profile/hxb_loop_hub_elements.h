#pragma once
// The element table of a profile loop hub (a g_node of kind HXB_LOOP_HUB_NODE): one record per loop
// element with its curve node, its two point nodes and links to two other element records.

class ZRV2_g_node;

struct zrv2_loop_element {
  ZRV2_g_node* curve = nullptr;
  ZRV2_g_node* first_point = nullptr;
  ZRV2_g_node* second_point = nullptr;
  zrv2_loop_element* first_linked = nullptr;   // not owned
  zrv2_loop_element* second_linked = nullptr;  // not owned
};

// The element record of `hub` that holds `node`, with node's place in it in *place (1 the curve,
// 0 the first point, 2 the second point); null when the hub holds no such element.
zrv2_loop_element* zrv2_loop_hub_find_element(ZRV2_g_node* hub, ZRV2_g_node* node, int* place);
