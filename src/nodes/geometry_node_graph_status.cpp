// Status keeping over node lists: info-cache registration, saving and committing of statuses.
// Members of these lists are status nodes (geometry, value and help-point nodes).

#include "manager/stack.h"
#include "nodes/node.h"
#include "nodes/s_node.h"
#include "nodes/status_snapshots.h"

namespace {

// The members in list order, gathered first: a step may move nodes within the list.
void gather(const ZRV2_node_list* list, ZRV2_stack<ZRV2_s_node>& out) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* n = list->head;
  do {
    out.push(static_cast<ZRV2_s_node*>(n));
    n = n->next;
  } while (n != nullptr && n != list->head);
}

}  // namespace

int ZRV2_node_list::store_info_all(ZRV2_node_info_snapshot* cache, int* data) {
  if (cache == nullptr) return 0;
  ZRV2_stack<ZRV2_s_node> members;
  gather(this, members);
  int result = 1;
  for (std::size_t i = members.count(); i-- > 0;) {
    ZRV2_s_node* const s = members.at(i);
    if (ZRV2_node_list* const inner = s->member_list())
      if (inner->store_info_all(cache, data) == 0) result = 0;
    if (ZRV2_node_list* const help = s->help_point_list())
      if (help->store_info_all(cache, data) == 0) result = 0;
    if (!cache->add_node(s, data)) result = 0;
  }
  return result;
}

int ZRV2_node_list::save_status_all() {
  ZRV2_stack<ZRV2_s_node> members;
  gather(this, members);
  int result = 1;
  for (std::size_t i = members.count(); i-- > 0;) {
    ZRV2_s_node* const s = members.at(i);
    if (ZRV2_node_list* const inner = s->member_list())
      if (inner->save_status_all() == 0) result = 0;
    if (ZRV2_node_list* const help = s->help_point_list())
      if (help->save_status_all() == 0) result = 0;
    if (!s->save_status()) result = 0;
  }
  return result;
}

void ZRV2_node_list::commit_status_all(int flag) {
  ZRV2_stack<ZRV2_s_node> members;
  gather(this, members);
  for (std::size_t i = members.count(); i-- > 0;) {
    ZRV2_s_node* const s = members.at(i);
    s->commit_status(flag);
    if (ZRV2_node_list* const inner = s->member_list()) inner->commit_status_all(flag);
  }
}
