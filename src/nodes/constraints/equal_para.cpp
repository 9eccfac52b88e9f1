#include "nodes/constraints/equal_para.h"

// PROVISIONAL: the group node and the EQUAL_PARAMETER constraint kinds are not built. No group
// constraint can exist, so every search answers none and nothing can be made or joined.

ZRV2_equal_para* zrv2_find_equal_para_group(ZRV2_g_node*, ZRV2_g_node*, ZRV2_p_node*, int) { return nullptr; }
int zrv2_equal_para_member_count(ZRV2_equal_para*) { return 0; }
ZRV2_v_node* zrv2_equal_para_member(ZRV2_equal_para*, int) { return nullptr; }
void zrv2_merge_equal_groups(ZRV2_equal_para*, ZRV2_equal_para*) {}
ZRV2_equal_para* zrv2_make_equal_para(ZRV2_node_list*, int) { return nullptr; }
int zrv2_join_equal_para(ZRV2_p_node*, ZRV2_equal_para*, ZRV2_node_list*) { return 0; }
