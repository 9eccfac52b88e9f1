// The peel: points, lines and rigid sets that can be placed last, from their neighbours, are taken
// off the model from the outside in; the constraints of a node taken off stop counting for its
// neighbours, which may then be taken off in turn. Only a simulation: every end link switched off
// is switched on again and put back in its place before the peel returns, on every way out.

#include <cstdint>

#include "manager/auto_flag.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/prune_by_positions.h"

using namespace zrv2_walk;

namespace {

// Resolution-method codes the peel accepts.
constexpr int kFirstPlaceableMethod = 4;
constexpr int kSecondPlaceableMethod = 5;
constexpr int kSetByTwoEquationsMethod = 9;
constexpr int kSetMethod = 11;
// Outside equations a rigid set placed by method 9 may carry.
constexpr int kSetByTwoEquationsLimit = 2;

using zrv2_kinds::is_set_kind;

// End links switched off by the peel, with the link that followed each (null when it was the first
// of its list). The destructor switches them on again, newest first, each in front of its saved
// successor (at the head without one), so every list gets back its order and open count.
class switched_off_links {
 public:
  switched_off_links() = default;
  ~switched_off_links() {
    while (!links_.empty()) {
      ZRV2_ap_node* const link = links_.pop();
      ZRV2_node* const successor = successors_.pop();
      ZRV2_node_list* const list = link->owner_list;
      link->activate();
      if (list != nullptr) link->move_to_list(list, successor);
    }
  }
  switched_off_links(const switched_off_links&) = delete;
  switched_off_links& operator=(const switched_off_links&) = delete;

  void switch_off(ZRV2_ap_node* link) {
    ZRV2_node_list* const list = link->owner_list;
    ZRV2_node* const successor = list != nullptr && list->head != link ? link->next : nullptr;
    links_.push(link);
    successors_.push(successor);
    link->deactivate();
  }

 private:
  ZRV2_stack<ZRV2_ap_node> links_;
  ZRV2_stack<ZRV2_node> successors_;
};

}  // namespace

int zrv2_is_peelable(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links) {
  if (node == nullptr) return 0;
  ZRV2_auto_reset_flag scanned(node);
  ZRV2_stack<ZRV2_g_node> scan;
  if (ZRV2_node_list* const members = node->member_list()) {
    if (members->head != nullptr) {
      ZRV2_node* m = members->head;
      do {
        ZRV2_g_node* const g = m->as_g_node();
        if (g != nullptr && !scanned.is_marked(g)) {
          scanned.mark(g);
          scan.push(g);
        }
        m = m->next;
      } while (m != nullptr && m != members->head);
    }
  } else {
    scan.push(node);
  }
  const std::int32_t freedoms = node->freedom_count;
  std::int32_t equations = 0;
  // The count stops at the first equation too many: a node held by many (a fixed axis every point
  // of a chain lies on) is asked again each time a neighbour is peeled.
  for (std::size_t i = 0; i < scan.count(); ++i) {
    active_link_cursor<ZRV2_h_node_list> cursor(scan.at(i)->end_links);
    while (ZRV2_h_node* const link = cursor.next()) {
      ZRV2_d_node* const d = constraint_of(link);
      ZRV2_g_node* const far = far_node(link);
      if (d == nullptr || far == nullptr || far->containing_set(0) == node) continue;
      equations += d->equation_count();
      if (equations > freedoms) return 0;
      links.push(link);
    }
  }
  const int method = node->find_resolution_method(nullptr, nullptr, 1);
  const bool set = is_set_kind(node->kind());
  if (method < kFirstPlaceableMethod) return 0;
  if (method == kFirstPlaceableMethod || method == kSecondPlaceableMethod) return 1;
  if (method == kSetByTwoEquationsMethod) return set && equations <= kSetByTwoEquationsLimit ? 1 : 0;
  if (method == kSetMethod) return set ? 1 : 0;
  return 0;
}

void zrv2_mark_peelable_geometry(ZRV2_g_node_list* list, ZRV2_flag& peel) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_g_node* const first = list->head->as_g_node();
  if (first == nullptr) return;
  // The list is tried from its head; a node that cannot be peeled waits, and returns to the front
  // when a neighbour is peeled. The nodes stay where they are: the work stack and the waiting mark
  // stand for the moves between lists, so the list keeps its order whatever happens.
  ZRV2_auto_reset_flag waiting(first);
  if (!usable(waiting)) return;
  ZRV2_stack<ZRV2_g_node> todo;
  {
    ZRV2_stack<ZRV2_g_node> order;
    ZRV2_node* n = list->head;
    do {
      if (ZRV2_g_node* const g = n->as_g_node()) order.push(g);
      n = n->next;
    } while (n != nullptr && n != list->head);
    // order holds the last node at index 0: pushing from index 0 up leaves the head on top.
    for (std::size_t i = 0; i < order.count(); ++i) todo.push(order.at(i));
  }
  switched_off_links off;
  // Each end link is switched off at most once, and a waiting node returns only when one of its
  // partners' links is switched off: the loop ends.
  while (ZRV2_g_node* const n = todo.pop()) {
    const int kind = n->kind();
    if (kind != kGKindPoint && kind != kGKindLine && kind != kGKindSet) continue;
    ZRV2_stack<ZRV2_h_node> links;
    if (zrv2_is_peelable(n, links) == 0) {
      waiting.mark(n);
      continue;
    }
    peel.mark(n);
    while (ZRV2_h_node* const l = links.pop()) {
      ZRV2_h_node* const partner = l->partner;
      if (partner == nullptr || !partner->is_active()) continue;
      off.switch_off(partner);
      ZRV2_g_node* const owner = partner->owner_node();
      ZRV2_g_node* const outer = owner != nullptr ? owner->outer_node() : nullptr;
      if (outer != nullptr && waiting.is_marked(outer)) {
        waiting.clear_mark(outer);
        todo.push(outer);
      }
    }
  }
}
