#pragma once
// Member links of an equality-group node.

class ZRV2_d_node;
class ZRV2_g_node;
class ZRV2_hes_node;

// The leader link of the equality group `group`: with solve mark not -1, status not UNRESOLVED and
// every member link inactive, the last link of the member list, unless that member's two end links
// differ in state. Null otherwise, and for a null node or one that is no group.
ZRV2_hes_node* zrv2_equal_group_last_member(ZRV2_g_node* group);

// The number of open member links (links still active) of the equality group that the constraint
// is a member of; 0 for a constraint outside any group. The group number that members answer
// through equal_group_size is no count: tests of "all members" or "a group of two" ask here.
int zrv2_equal_group_open_count(ZRV2_d_node* member);
