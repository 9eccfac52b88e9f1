#include "sets/patterned_d_node.h"

// PROVISIONAL: the pattern constraint kinds of the sets and patterns are not built; no PATTERNED
// constraint can be made.
ZRV2_d_node* zrv2_add_patterned_d_node(ZRV2_g_node*, ZRV2_g_node*, ZRV2_g_node*, double, ZRV2_node_list*) {
  return nullptr;
}
