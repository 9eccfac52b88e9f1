#pragma once
// Index of geometry nodes sorted by a scalar key of their geometry, for finding the nodes whose
// geometry is identical to a given one without comparing every pair: a query scans only the entries
// whose keys lie within the linear resolution of the query's key. The index owns its two arrays,
// never the nodes; build one per pass and free it.

#include <cstdint>

class ZRV2_g_node;
class ZRV2_geometry;
class ZRV2_node_list;
template <class T>
class ZRV2_stack;

struct zrv2_geometry_key_entry {
  ZRV2_g_node* node;  // not owned
  double key;
  std::int32_t position;  // insertion order
};

struct zrv2_geometry_key_index {
  std::int32_t count = 0;
  zrv2_geometry_key_entry* entries = nullptr;  // owned; sorted by key, ascending
  zrv2_geometry_key_entry* scratch = nullptr;  // owned; query results
};

// The key of a geometry: a LINE's distance from the origin; for a SPLINE the x coordinate of the
// start point when it lies left of the end point by more than the linear resolution, else the end
// point's; for any other kind the length of the reference point.
double zrv2_geometry_key(ZRV2_geometry* geometry);

// The nodes from the top of the stack down to its first null entry (or its bottom). Any earlier
// content of the index is freed first; an empty stack gives an empty index without arrays.
void zrv2_geometry_key_index_init(zrv2_geometry_key_index& index, ZRV2_stack<ZRV2_g_node>& stack);
// Every node of the list; insertion positions run head, last member, ..., second member.
void zrv2_geometry_key_index_from_list(zrv2_geometry_key_index& index, ZRV2_node_list* list);
void zrv2_geometry_key_index_free(zrv2_geometry_key_index& index);
// The bracket of key x: (-1, 0) when x is not above the first key, (count - 1, count) when x is not
// below the last key, else key[lo] <= x < key[hi] with hi = lo + 1. (-1, 0) for an empty index.
void zrv2_geometry_key_index_locate(const zrv2_geometry_key_index& index, double x, int* lo, int* hi);
// Another entry's geometry is identical to the node's within the linear and angular resolutions.
bool zrv2_geometry_key_index_has_match(const zrv2_geometry_key_index& index, ZRV2_g_node* node);
// Pushes every matching entry's node on the stack (the entry of g's own node included); with
// `sort` in insertion order, the first ending on top. Answers the number pushed.
int zrv2_geometry_key_index_collect(zrv2_geometry_key_index& index, ZRV2_geometry* geometry, int sort,
                                    ZRV2_stack<ZRV2_g_node>& stack);
