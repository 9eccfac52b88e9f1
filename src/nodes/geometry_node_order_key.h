#pragma once
// The canonical ordering of geometry nodes as values read once. A sort reads every node's key before
// it starts, so its comparisons touch neither the nodes nor their geometry again (the shape rule
// otherwise recomputes both reference points through their transforms at every comparison);
// ZRV2_g_node::compare reads the same keys, so both orderings are one rule.

#include <cstdint>

class ZRV2_g_node;

struct ZRV2_g_node_order_key {
  std::int32_t fixed = 0;         // 1 for a fixed node
  std::int32_t kind = 0;          // the geometry kind
  std::int32_t links = 0;         // end links, active or not
  std::int32_t radius_links = 0;  // radius links, active or not
  std::int32_t variable = 0;      // 1 for a variable node
  double value = 0.0;             // a variable's value
  // Shape rule, filled by zrv2_g_node_order_shape.
  std::int32_t shape = 0;         // kOrderShape... below
  std::int32_t has_geometry = 0;  // the node has a geometry object (shapes compare only between two)
  std::int32_t has_context = 0;   // the geometry has a context (the first node's gives the tolerances)
  std::int32_t members = 0;       // member count of a set
  double linear = 0.0;            // linear and angular resolution of the geometry's context
  double angular = 0.0;
  double values[5] = {};          // the shape values in the order the rule compares them
};

// Fills the head of the key: fixity, kind, link counts and the variable's value.
void zrv2_g_node_order_head(ZRV2_g_node* g, ZRV2_g_node_order_key& key);
// Fills the shape part of a key whose head is filled (it reads the kind from the head).
void zrv2_g_node_order_shape(ZRV2_g_node* g, ZRV2_g_node_order_key& key);
// The ordering of two filled keys: 1 when a stands below b, -1 when above, 0 when they tie. Equal
// to ZRV2_g_node::compare of the nodes the keys were read from, while those nodes do not change.
int zrv2_compare_g_node_order_keys(const ZRV2_g_node_order_key& a, const ZRV2_g_node_order_key& b);
