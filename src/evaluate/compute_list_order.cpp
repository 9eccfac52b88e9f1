#include "evaluate/compute_list_order.h"

#include <algorithm>
#include <vector>

#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"

namespace {

bool numbered(const ZRV2_g_node* g) { return g->resolve_index > 0; }

}  // namespace

bool zrv2_compute_order_holds(const ZRV2_g_node_list* list) {
  if (list == nullptr || list->head == nullptr) return true;
  int last = 0;  // the number of the previous numbered member; 0 before the first
  const ZRV2_node* n = list->head;
  for (int remaining = list->count(); remaining > 0 && n != nullptr; --remaining, n = n->next) {
    const ZRV2_g_node* const g = static_cast<const ZRV2_g_node*>(n);
    if (!numbered(g)) continue;
    if (last != 0 && g->resolve_index > last) return false;
    last = g->resolve_index;
  }
  return true;
}

int zrv2_reinitialise_compute_list(ZRV2_g_node_list* list, int cheaper) {
  if (list == nullptr || cheaper != 0 || zrv2_compute_order_holds(list)) return 0;
  // The members in list order, and the numbered ones among them in falling number (stably).
  std::vector<ZRV2_node*> ring;
  std::vector<ZRV2_g_node*> sorted;
  ZRV2_node* n = list->head;
  for (int remaining = list->count(); remaining > 0 && n != nullptr; --remaining, n = n->next) {
    ring.push_back(n);
    ZRV2_g_node* const g = static_cast<ZRV2_g_node*>(n);
    if (numbered(g)) sorted.push_back(g);
  }
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ZRV2_g_node* a, const ZRV2_g_node* b) { return a->resolve_index > b->resolve_index; });
  // The numbered places take the sorted members in turn; unnumbered members keep their places.
  int moved = 0;
  std::size_t next_sorted = 0;
  for (ZRV2_node*& member : ring) {
    if (!numbered(static_cast<ZRV2_g_node*>(member))) continue;
    if (member != sorted[next_sorted]) ++moved;
    member = sorted[next_sorted++];
  }
  // The ring is linked again in the new order; every member stays in the list throughout.
  const std::size_t size = ring.size();
  for (std::size_t i = 0; i < size; ++i) {
    ring[i]->next = ring[(i + 1) % size];
    ring[i]->prev = ring[(i + size - 1) % size];
  }
  list->head = ring.front();
  return moved;
}

void zrv2_finish_compute_list(ZRV2_g_node_list* list) {
  if (list != nullptr) list->clear_order_numbers_deep();
}
