#include "nodes/free_p_node.h"

// PROVISIONAL: the walk over an equal-parameter group for its first free member belongs to the
// constraint node kinds, which are not built; every node stands for itself.
ZRV2_p_node* zrv2_find_free_p_node(ZRV2_p_node* node, int) { return node; }
