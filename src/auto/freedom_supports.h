#pragma once
// The supports of an under-defined geometry: the geometries that hold it, found by walks over the
// constraint graph after an evaluation. Three searches:
//  - single (type 0): from the node over every active constraint through geometry that can still
//    move, stopping at the first geometry without open freedom on every path;
//  - pairwise full (type 1): the node's cluster (geometry tied to it by CONCENTRIC and PARALLEL
//    constraints) and what holds that cluster and each free geometry next to it, counting fixed and
//    well-defined geometry as supports;
//  - pairwise angle (type 2): the same, a free geometry whose angle is fixed counting as a support.
// Results are reduced to one support per coincident point and per parallel line, ordered by node
// id, and cached per dimension system (emptied at every evaluation); one search files its result
// under every geometry of the cluster it walked. Every walk marks what it visited, so it ends on
// any graph.

#include <vector>

class ZRV2_g_node;

enum zrv2_freedom_type : int {
  kFreedomSingle = 0,
  kFreedomPairwiseFull = 1,
  kFreedomPairwiseAngle = 2,
};

// Empties `out` and fills it with the ordered supports of the freedom type (0, 1 or 2); any other
// type returns at once and leaves `out` as it was. With `cluster` given, the own (not internal)
// geometries of the searched cluster are appended to it, and the caches are neither read nor
// written.
void zrv2_collect_freedom_supports(ZRV2_g_node* node, int type, std::vector<ZRV2_g_node*>& out,
                                   std::vector<ZRV2_g_node*>* cluster = nullptr);

// The reduction of raw supports: each node is taken by the node it stands for; internal ones are
// dropped; a POINT within 10 size tolerances of a point-like node already taken, or a LINE parallel
// to a LINE already taken, is dropped as the same support. Appends to `out`.
void zrv2_filter_freedom_supports(const std::vector<ZRV2_g_node*>& in, std::vector<ZRV2_g_node*>& out);
// Lines that are instances of one linear pattern count once (the first met). Appends to `out`.
void zrv2_drop_line_pattern_instances(const std::vector<ZRV2_g_node*>& in, std::vector<ZRV2_g_node*>& out);
