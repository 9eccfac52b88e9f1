#pragma once
// The level spread over the order words of the geometry nodes (ZRV2_g_node::propagate_level), for
// callers that must give back the order words of every node it reached, inside their lists or not.

#include <vector>

class ZRV2_g_node;
class ZRV2_flag;

// Spreads `level` from `start` by the rules of ZRV2_g_node::propagate_level; `mark` (may be null)
// marks the nodes whose identity links raise the level. `reached` (may be null) receives each node
// whose order word was 0 when the spread wrote it.
void zrv2_spread_levels(ZRV2_g_node* start, int level, ZRV2_flag* mark, std::vector<ZRV2_g_node*>* reached);
