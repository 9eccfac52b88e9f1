#pragma once
// The loop hub's use of duplicate-graph builders: made for the hub, built over the nodes to copy and
// the nodes to solve, asked for copies, freed.

class ZRV2_ds_builder;
class ZRV2_g_node;
class ZRV2_hxb_loop_hub_g_node;
template <class T>
class ZRV2_stack;

// A new builder for the hub; null when none can be made.
ZRV2_ds_builder* zrv2_hub_make_builder(ZRV2_hxb_loop_hub_g_node* hub);
// Builds the builder over `copied` (nodes to copy) and `solved` (nodes to solve); false on failure.
bool zrv2_hub_build_for_edges(ZRV2_ds_builder* builder, ZRV2_stack<ZRV2_g_node>& copied,
                              ZRV2_stack<ZRV2_g_node>& solved);
// The copy of `node` in the builder, or the node itself when it has none.
ZRV2_g_node* zrv2_hub_find_copy(ZRV2_ds_builder* builder, ZRV2_g_node* node);
// Activates the builder and writes its copies back into the originals; false when not activated.
bool zrv2_hub_activate(ZRV2_ds_builder* builder);
bool zrv2_hub_write_back(ZRV2_ds_builder* builder);
void zrv2_hub_deactivate(ZRV2_ds_builder* builder, int flag);
// Clears and frees the builder (nothing for null).
void zrv2_hub_free_builder(ZRV2_ds_builder* builder);
