#include "nodes/free_p_node.h"

#include "manager/stack.h"
#include "nodes/p_node.h"

// The value of a help parameter in state 0 is given; the first such node of the group stands for it.
ZRV2_p_node* zrv2_find_free_p_node(ZRV2_p_node* node, int driven) {
  if (node == nullptr) return nullptr;
  if (node->fixity == 0) return node;
  ZRV2_stack<ZRV2_p_node> group;
  zrv2_collect_group_p_nodes(node, group, 0);
  for (std::size_t i = group.count(); i-- > 0;)
    if (group.at(i)->fixity == 0) return group.at(i);
  return driven != 0 ? node : nullptr;
}
