#pragma once
// Member links of an equality-group node.

class ZRV2_g_node;
class ZRV2_h_node;

// The last member link of the equality group `group` when the group is in use, else null.
ZRV2_h_node* zrv2_equal_group_last_member(ZRV2_g_node* group);
