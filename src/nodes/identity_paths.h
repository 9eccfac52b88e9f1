#pragma once
// The way the search for a fixed node through identity links went, kept so that a caller asking
// the same question again can check that way instead of searching: while every link of it is still
// an active identity link of the node it leaves and its last node is still fixed, a search from the
// same start reaches a fixed node (perhaps another one first). The links are only valid while no
// node has been destroyed since (zrv2_node_removal_count, nodes/link_cut_count.h).

#include <cstddef>
#include <vector>

class ZRV2_g_node;
class ZRV2_h_node;

// ZRV2_g_node::find_fixed_through_identities(nullptr, nullptr) of `start`; `path` receives the links
// the search went along from start to the node it answers, each in the end-link list of the node it
// leaves (empty when start itself is fixed or no node is found).
ZRV2_g_node* zrv2_fixed_through_identities_path(ZRV2_g_node* start, std::vector<ZRV2_h_node*>& path);

// Whether the `count` links from `links` still lead from `start` to a fixed node as above.
bool zrv2_identity_path_holds(ZRV2_g_node* start, ZRV2_h_node* const* links, std::size_t count);
