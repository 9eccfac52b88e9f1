#pragma once
// Equal-parameter groups: the sets of parameter nodes whose help parameters are held equal through
// EQUAL_PARAMETER constraints between two geometry nodes.
// PROVISIONAL: only the services the parameter node calls are declared; the group node, its member
// constraints and the EQUAL_PARAMETER constraint kinds belong to the constraint node kinds, which are
// not built. Until then no group constraint exists, so no group can be found or made.

class ZRV2_g_node;
class ZRV2_node_list;
class ZRV2_p_node;
class ZRV2_v_node;

class ZRV2_equal_para;

// The group held by an EQUAL_PARAMETER-group constraint between `a` and `b` (for `node` when given),
// searching `a`'s active links only when `active_only` is set; null when none.
ZRV2_equal_para* zrv2_find_equal_para_group(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_p_node* node, int active_only);
// Number of member constraints of a group (0 for null) and member `index` (null outside the range).
int zrv2_equal_para_member_count(ZRV2_equal_para* group);
ZRV2_v_node* zrv2_equal_para_member(ZRV2_equal_para* group, int index);
// Moves every member of `other` into `group` and deletes the emptied one.
void zrv2_merge_equal_groups(ZRV2_equal_para* group, ZRV2_equal_para* other);
// A new group on `list` numbered `number`; null when groups cannot be made.
ZRV2_equal_para* zrv2_make_equal_para(ZRV2_node_list* list, int number);
// Puts `node` into `group` through a new EQUAL_PARAMETER member constraint on `list`; 1 when joined.
int zrv2_join_equal_para(ZRV2_p_node* node, ZRV2_equal_para* group, ZRV2_node_list* list);
