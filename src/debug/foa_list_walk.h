#pragma once
// The walk of the freedom-analysis records over an intrusive list: every member once, in list order;
// the next member is read before the visit, so the visit may unlink the member it is given.

#include "nodes/node.h"

template <class F>
void zrv2_foa_for_each_member(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  ZRV2_node* const last = list->tail();
  for (;;) {
    ZRV2_node* const following = n->next;
    const bool at_end = n == last;
    f(n);
    if (at_end || list->head == nullptr) break;
    n = following;
  }
}
