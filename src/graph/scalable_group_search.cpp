// The set search of a stuck resolve loop.

#include "nodes/typed_node_lists.h"

// PROVISIONAL: the search for groups of unresolved geometry that scale or move affinely together is
// not built; no group is found.
int ZRV2_ds_g_node_list::search_scalable_groups(ZRV2_node_list*, ZRV2_node_list*) { return 0; }

#include "graph/set_search.h"

// PROVISIONAL: the acceptance tests of the scalable and affine set search are not built; no node is
// found in such a set.
int zrv2_in_scalable_or_affine_set(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*) { return 0; }
