#include "graph/split_reducible.h"

// PROVISIONAL: the triconnected split is not built; no split marker is ever accepted and the lists
// are left as they are.
int ZRV2_split_reducible(ZRV2_node_list*, ZRV2_node_list*, ZRV2_node_list*, ZRV2_node_list*, ZRV2_node_list*,
                         ZRV2_node_list*, int, ZRV2_manager_globals*) {
  return 0;
}
