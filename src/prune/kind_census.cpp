#include "prune/kind_census.h"

#include "foundation/containers/inline_vector.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"

namespace {

// Visits every node of the list and of its sets' member lists until `stop` answers true; true then.
// Sets nest without cycles and each member list is entered once, from its set.
template <class Stop>
bool any_node(ZRV2_g_node_list* list, Stop&& stop) {
  ZRV2_inline_vector<ZRV2_node_list*> lists;
  if (list != nullptr) lists.push_back(list);
  while (!lists.empty()) {
    ZRV2_node_list* const at = lists.back();
    lists.pop_back();
    ZRV2_node* const head = at->head;
    if (head == nullptr) continue;
    ZRV2_node* node = head;
    do {
      ZRV2_g_node* const g = static_cast<ZRV2_g_node*>(node);
      if (stop(g)) return true;
      ZRV2_node_list* const members = g->member_list();
      if (members != nullptr && members->is_g_node_list() != 0) lists.push_back(members);
      node = node->next;
    } while (node != nullptr && node != head);
  }
  return false;
}

}  // namespace

bool zrv2_may_hold_curves(ZRV2_g_node_list* list) {
  return any_node(list, [](ZRV2_g_node* g) {
    switch (g->kind()) {
      case kGKindPoint:
      case kGKindLine:
      case kGKindSet:
      case kGKindScalableSet:
      case kGKindUniScalableSet:
        return false;
      default:
        return true;
    }
  });
}

bool zrv2_holds_line(ZRV2_g_node_list* list) {
  return any_node(list, [](ZRV2_g_node* g) { return g->kind() == kGKindLine; });
}

bool zrv2_holds_two_lines(ZRV2_g_node_list* list) {
  int lines = 0;
  return any_node(list, [&lines](ZRV2_g_node* g) { return g->kind() == kGKindLine && ++lines >= 2; });
}
