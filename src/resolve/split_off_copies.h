#pragma once
// Helpers of the partial resolutions that hand constraints to copy nodes, and of the collecting
// operations of the resolution state machine.

class ZRV2_g_node;
class ZRV2_h_node;
class ZRV2_node_list;
template <class T>
class ZRV2_stack;

// 1 when two links of the stack belong to the same non-null equality group.
int zrv2_links_share_equal_group(ZRV2_stack<ZRV2_h_node>& links);

// A set whose only public member is a POINT, LINE, CIRCLE or FIXED_RADIUS_CIRCLE: a fix copy takes
// that member's place in the set and its links to internal partners; the member goes to `list`, tied
// to the copy in `kit_constraints`. Answers the copy, or null when the set has no member list, none or
// several public members, or a member of another kind.
ZRV2_g_node* zrv2_replace_sole_set_member(ZRV2_g_node* set, ZRV2_node_list* list, ZRV2_node_list* kit_constraints);
