#pragma once
// The free parameter node that stands for a help-point node: the first member of its equal-parameter
// group that no other constraint drives (the node itself when it has no group).

class ZRV2_p_node;

// `driven` 1 also accepts the node itself when it is driven. Null for null.
ZRV2_p_node* zrv2_find_free_p_node(ZRV2_p_node* node, int driven);
