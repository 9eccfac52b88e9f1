#pragma once
// The loop hub's use of duplicate-graph builders (ZRV2_ds_builder): made for the hub, built over
// the nodes to copy and the nodes to solve, asked for copies, activated around a copy evaluation
// and written back, freed.

#include <vector>

class ZRV2_ds_builder;
class ZRV2_g_node;
class ZRV2_hxb_loop_hub_g_node;
template <class T>
class ZRV2_stack;

// A new builder owned by the caller; never null.
ZRV2_ds_builder* zrv2_hub_make_builder(ZRV2_hxb_loop_hub_g_node* hub);
// Builds the builder over `copied` (nodes to copy) and `solved` (nodes to solve); false on failure.
bool zrv2_hub_build_for_edges(ZRV2_ds_builder* builder, ZRV2_stack<ZRV2_g_node>& copied,
                              ZRV2_stack<ZRV2_g_node>& solved);
// The hub's own builder (the copy set kept with it); null when it has none.
ZRV2_ds_builder* zrv2_hub_own_builder(ZRV2_hxb_loop_hub_g_node* hub);
// The copy of `node` in the builder, or the node itself when it has none.
ZRV2_g_node* zrv2_hub_find_copy(ZRV2_ds_builder* builder, ZRV2_g_node* node);
// True when the builder's owner system has an active builder.
bool zrv2_hub_system_has_active_builder(ZRV2_ds_builder* builder);
bool zrv2_hub_activate(ZRV2_ds_builder* builder);
void zrv2_hub_deactivate(ZRV2_ds_builder* builder, int keep_transform);
// Activates the builder, writes its copies back and clears the owner system's active-builder mark;
// false (nothing written back) without a builder or when it would not activate.
bool zrv2_hub_activate_and_write_back(ZRV2_ds_builder* builder);
// The nodes reached from `node` through active constraint links (the node first).
bool zrv2_hub_collect_connected(ZRV2_g_node* node, std::vector<ZRV2_g_node*>& out);
// Clears and frees the builder (nothing for null).
void zrv2_hub_free_builder(ZRV2_ds_builder* builder);
