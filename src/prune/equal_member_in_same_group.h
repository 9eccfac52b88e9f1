#pragma once
// The member between G and H's class in the group of the member between A and B's class.

class ZRV2_d_node;
class ZRV2_g_node;

// Null when A has no member to B's class, or G none to H's class in that member's group.
ZRV2_d_node* zrv2_equal_member_in_same_group(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* g, ZRV2_g_node* h);
