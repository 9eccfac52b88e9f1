// Status keeping over node lists: info-cache registration, saving and committing of statuses.
// Members of these lists are status nodes (geometry, value and help-point nodes).

#include "manager/stack.h"
#include "nodes/node.h"
#include "nodes/s_node.h"
#include "nodes/status_snapshots.h"

namespace {

// Marks the place of a node whose own step is due once the lists inside it are done.
ZRV2_s_node* const kOwnStepDue = nullptr;

// Pushes the members of a list so that they pop in list order. All are gathered before any step
// runs: a step may move nodes within the list.
void push_in_order(const ZRV2_node_list* list, ZRV2_stack<ZRV2_s_node>& work) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_stack<ZRV2_s_node> members;
  ZRV2_node* n = list->head;
  do {
    members.push(static_cast<ZRV2_s_node*>(n));
    n = n->next;
  } while (n != nullptr && n != list->head);
  for (std::size_t i = 0; i < members.count(); ++i) work.push(members.at(i));
}

// For each node of the list in list order: the walk over its member list, then over its help-point
// list, then `step` on the node itself; 0 when any step answered 0 (the walk still goes on). Sets
// nest as deep as the host makes them, so the nested lists wait on a work stack rather than on the
// call stack: a node's entry goes back under a marker, and its inner lists go on top of it.
template <class Step>
int walk_inner_lists_first(const ZRV2_node_list* list, Step&& step) {
  ZRV2_stack<ZRV2_s_node> work;
  push_in_order(list, work);
  int result = 1;
  while (!work.empty()) {
    ZRV2_s_node* const s = work.pop();
    if (s == kOwnStepDue) {
      if (!step(work.pop())) result = 0;
      continue;
    }
    work.push(s);
    work.push(kOwnStepDue);
    push_in_order(s->help_point_list(), work);
    push_in_order(s->member_list(), work);
  }
  return result;
}

}  // namespace

int ZRV2_node_list::store_info_all(ZRV2_node_info_snapshot* cache, int* data) {
  if (cache == nullptr) return 0;
  return walk_inner_lists_first(this, [cache, data](ZRV2_s_node* s) { return cache->add_node(s, data); });
}

int ZRV2_node_list::save_status_all() {
  return walk_inner_lists_first(this, [](ZRV2_s_node* s) { return s->save_status(); });
}

// Each node before its member list (help points are committed by their geometry node's own step).
void ZRV2_node_list::commit_status_all(int flag) {
  ZRV2_stack<ZRV2_s_node> work;
  push_in_order(this, work);
  while (ZRV2_s_node* const s = work.pop()) {
    s->commit_status(flag);
    push_in_order(s->member_list(), work);
  }
}
