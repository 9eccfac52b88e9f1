#pragma once
// Free steps of the resolution state machine of geometry nodes (the node operations themselves are
// members of ZRV2_g_node).

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_node_list;
template <class T>
class ZRV2_stack;

// Resolves at once every equal-distance group whose members are all among the input links (only
// when at least two inputs are equal-distance members).
void zrv2_resolve_complete_equal_groups(ZRV2_stack<ZRV2_h_node>& inputs, ZRV2_node_list* resolved,
                                        ZRV2_node_list* unknown);
// Drops every EQUAL_RADIUS link and every PARAMETER_VALUE link that is neither an equal-parameter
// member nor a variable parameter, keeping the order of the rest.
void zrv2_drop_unused_inputs(ZRV2_stack<ZRV2_h_node>& inputs);
