// Member links of an equality-group node.

#include "nodes/constraints/equal_group_members.h"

// PROVISIONAL: the equality-group node kinds and their member lists are not built; no group is in use.
ZRV2_h_node* zrv2_equal_group_last_member(ZRV2_g_node*) { return nullptr; }
