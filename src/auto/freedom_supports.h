#pragma once
// The supports of an under-defined geometry: the geometries that hold it, found by walks over the
// constraint graph after an evaluation. Three searches:
//  - single (type 0): from the node through every geometry that can still move, stopping at the
//    first geometry without open freedom on every path;
//  - pairwise full (type 1): the node's cluster (geometry tied to it by CONCENTRIC and PARALLEL
//    constraints) and what holds that cluster and each free geometry next to it, counting fixed and
//    well-defined geometry as supports;
//  - pairwise angle (type 2): the same, a free geometry whose angle is fixed counting as a support.
// The walks are visitors of the all-connected graph search, so besides constraints they follow what
// that search follows: split originals, attached nodes, offset families (and, for the single search,
// the set that holds a member). Results are reduced to one support per coincident point and per
// parallel line, ordered by node id, and cached per dimension system (emptied at every evaluation);
// one search files its result under every geometry of the cluster it walked. Every walk marks what
// it visited and goes on with an explicit stack when the recursion budget is spent, so it ends on any
// graph at any depth.

#include <vector>

class ZRV2_g_node;
class ZRV2_d_node;

enum zrv2_freedom_type : int {
  kFreedomSingle = 0,
  kFreedomPairwiseFull = 1,
  kFreedomPairwiseAngle = 2,
};

// Empties `out` and fills it with the ordered supports of the freedom type (0, 1 or 2); any other
// type returns at once and leaves `out` as it was. With `cluster` given, the own (not internal)
// geometries of the searched cluster are appended to it, and the result cache of the type is neither
// read nor written.
void zrv2_collect_freedom_supports(ZRV2_g_node* node, int type, std::vector<ZRV2_g_node*>& out,
                                   std::vector<ZRV2_g_node*>* cluster = nullptr);

// ---- Chain transformations; each appends to its output ----

// The reduction of raw supports: each node is taken by the node it stands for; internal ones are
// dropped unless they are a relative transform in use; a node already taken, a POINT within 10 size
// tolerances of a point-like node already taken, or a LINE parallel to a LINE already taken is dropped
// as the same support.
void zrv2_filter_freedom_supports(const std::vector<ZRV2_g_node*>& in, std::vector<ZRV2_g_node*>& out);
// Lines that are instances of one linear pattern count once (the first met).
void zrv2_drop_line_pattern_instances(const std::vector<ZRV2_g_node*>& in, std::vector<ZRV2_g_node*>& out);
// The input in ascending node id.
void zrv2_sort_chain_by_id(const std::vector<ZRV2_g_node*>& in, std::vector<ZRV2_g_node*>& out);
// The own (not internal) nodes of the input, in order.
void zrv2_append_own_nodes(const std::vector<ZRV2_g_node*>& in, std::vector<ZRV2_g_node*>& out);
// The items of `chain` that `other` lacks, in order.
void zrv2_chain_difference(const std::vector<ZRV2_g_node*>& chain, std::vector<ZRV2_g_node*>& out,
                           const std::vector<ZRV2_g_node*>& other);

// The constraints a pairwise search crosses: CONCENTRIC and PARALLEL.
bool zrv2_is_cluster_constraint(const ZRV2_d_node* d);
