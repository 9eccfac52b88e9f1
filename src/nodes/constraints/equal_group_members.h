#pragma once
// Member links of an equality-group node.

class ZRV2_g_node;
class ZRV2_hes_node;

// The leader link of the equality group `group`: with solve mark not -1, status not UNRESOLVED and
// every member link inactive, the last link of the member list, unless that member's two end links
// differ in state. Null otherwise, and for a null node or one that is no group.
ZRV2_hes_node* zrv2_equal_group_last_member(ZRV2_g_node* group);
