// Geometry-node operations on the order and choice of the constraints that place a node: the
// re-sort of the end links after a successful placement, the constraints that carry variables, and
// the base placement step behind the number of solution choices.

#include <vector>

#include "geometry/objects/geometry.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/geometry_node.h"
#include "nodes/geometry_node_order_key.h"
#include "nodes/sort_room.h"
#include "nodes/v_node.h"

namespace {

// True when link a goes before link b: the constraints' compare order, and among constraints that
// compare equal the higher serial number first (the node-list sort's order in compare mode).
bool link_before(ZRV2_node* a, ZRV2_node* b) {
  const int c = a->compare(b);
  if (c != 0) return c == 1;
  return a->get_id() > b->get_id();
}

// Stable insertion sort of links[first, last).
void sort_range(ZRV2_node** links, int first, int last) {
  for (int i = first + 1; i < last; ++i) {
    ZRV2_node* const link = links[i];
    int j = i;
    while (j > first && link_before(link, links[j - 1])) {
      links[j] = links[j - 1];
      --j;
    }
    links[j] = link;
  }
}

// A link with its ordering key and serial number read once.
struct keyed_link {
  ZRV2_node* link = nullptr;
  int id = 0;
  ZRV2_link_order_key order;
};

// link_before on the keys.
bool keyed_link_before(keyed_link& a, keyed_link& b) {
  const int c = zrv2_compare_link_order_keys(a.order, b.order);
  if (c != 0) return c == 1;
  return a.id > b.id;
}

// Stable insertion sort of keyed links[first, last): sort_range on the keys, the same moves and so
// the same order; the entries stay where they are and their pointers move.
void insert_keyed_range(keyed_link** links, int first, int last) {
  for (int i = first + 1; i < last; ++i) {
    keyed_link* const link = links[i];
    int j = i;
    while (j > first && keyed_link_before(*link, *links[j - 1])) {
      links[j] = links[j - 1];
      --j;
    }
    links[j] = link;
  }
}

// Runs this short are insertion sorted before the merges.
constexpr int kInsertionRun = 8;
// Ranges up to this long are insertion sorted whole, as they always were: the merges serve the few
// nodes that hold many links.
constexpr int kInsertionRange = 32;

// The order of sort_range on keyed links[first, last), in n log n comparisons: for a transitive
// order (the constraints' compare, ties by serial number) every stable sort gives the order that
// insertion sorting gives, and a node with many links no longer costs a quadratic count of them.
// Runs are insertion sorted, then merged bottom-up through `scratch` (room for last - first
// pointers; null sorts by insertion only); a merge takes from the right run only when its head goes
// strictly before the left run's, so equal links keep their order.
void sort_keyed_range(keyed_link** links, int first, int last, keyed_link** scratch) {
  const int n = last - first;
  if (n <= kInsertionRange || scratch == nullptr) {
    insert_keyed_range(links, first, last);
    return;
  }
  for (int run = first; run < last; run += kInsertionRun)
    insert_keyed_range(links, run, run + kInsertionRun < last ? run + kInsertionRun : last);
  keyed_link** from = links + first;
  keyed_link** to = scratch;
  for (int width = kInsertionRun; width < n; width *= 2) {
    for (int lo = 0; lo < n; lo += 2 * width) {
      const int mid = lo + width < n ? lo + width : n;
      const int hi = lo + 2 * width < n ? lo + 2 * width : n;
      int i = lo, j = mid, k = lo;
      while (i < mid && j < hi) to[k++] = keyed_link_before(*from[j], *from[i]) ? from[j++] : from[i++];
      while (i < mid) to[k++] = from[i++];
      while (j < hi) to[k++] = from[j++];
    }
    keyed_link** const swap = from;
    from = to;
    to = swap;
  }
  if (from != links + first)
    for (int i = 0; i < n; ++i) links[first + i] = from[i];
}

// The two parts sorted on keys read once, written back to links[0, n); false (nothing changed) when
// a link is not an end link of a constraint.
bool sort_parts_by_keys(ZRV2_node** links, int active, int n) {
  constexpr int kInline = 16;
  ZRV2_sort_room<keyed_link, kInline> room(n);
  keyed_link* const keyed = room.data();
  keyed_link* inline_order[kInline];
  std::vector<keyed_link*> many_order;
  keyed_link** order = inline_order;
  keyed_link** scratch = nullptr;  // short lists are insertion sorted whole
  if (n > kInline) {
    many_order.resize(2 * static_cast<std::size_t>(n));
    order = many_order.data();
    scratch = order + n;
  }
  for (int i = 0; i < n; ++i) {
    if (zrv2_link_order_key(links[i], keyed[i].order) != ZRV2_link_order_key::kLink) return false;
    keyed[i].link = links[i];
    keyed[i].id = links[i]->get_id();
    order[i] = &keyed[i];
  }
  sort_keyed_range(order, 0, active, scratch);
  sort_keyed_range(order, active, n, scratch);
  for (int i = 0; i < n; ++i) links[i] = order[i]->link;
  return true;
}

bool sorts_its_constraints(ZRV2_g_node* g) {
  switch (g->kind()) {
    case kGKindPoint:
    case kGKindLine:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return true;
    default: {
      ZRV2_geometry* const geometry = g->geometry_object();
      return geometry != nullptr && geometry->reference_kind() == 3;
    }
  }
}

}  // namespace

// The active links stay at the head and the inactive ones at the tail: each part is sorted on its own.
void ZRV2_g_node::sort_constraints() {
  if (solution_choice < 0 || end_links == nullptr || end_links->head == nullptr) return;
  if (!sorts_its_constraints(this)) return;
  constexpr int kInline = 32;
  ZRV2_node* inline_links[kInline];
  std::vector<ZRV2_node*> many;
  int n = 0;
  ZRV2_node* link = end_links->head;
  do {
    ++n;
    link = link->next;
  } while (link != nullptr && link != end_links->head);
  if (n < 2) return;
  ZRV2_node** links = inline_links;
  if (n > kInline) {
    many.resize(static_cast<std::size_t>(n));
    links = many.data();
  }
  link = end_links->head;
  for (int i = 0; i < n; ++i, link = link->next) links[i] = link;
  int active = end_links->active_count;
  if (active < 0) active = 0;
  if (active > n) active = n;
  // The solution choice names the alternative relative to the order of the governing links (which
  // of two partners is the first record). When the sort changes that order, the choice is read
  // again from the current positions, which realise the alternative just placed; without this a
  // later pass would place the mirror image with the old choice. A choice that cannot be read is
  // kept.
  ZRV2_node* before[kInline];
  const int kept = active < kInline ? active : kInline;
  for (int i = 0; i < kept; ++i) before[i] = links[i];
  if (!sort_parts_by_keys(links, active, n)) {
    sort_range(links, 0, active);
    sort_range(links, active, n);
  }
  // Moving every link to the back in the sorted order rebuilds the ring in that order: when the ring
  // already stands so from its head, there is nothing to move.
  ZRV2_node* ring = end_links->head;
  int same = 0;
  while (same < n && ring == links[same]) {
    ++same;
    ring = ring->next;
  }
  if (same < n || ring != end_links->head)
    for (int i = 0; i < n; ++i) links[i]->move_to_back();
  bool reordered = false;
  for (int i = 0; i < kept && !reordered; ++i) reordered = before[i] != links[i];
  if (!reordered) return;
  const int choice = choose_solution();
  if (choice >= 0) solution_choice = choice;
}

int ZRV2_g_node::collect_variable_constraints(ZRV2_stack<ZRV2_node>& stack) {
  if (end_links == nullptr || end_links->head == nullptr) return 0;
  int found = 0;
  ZRV2_node* const head = end_links->head;
  ZRV2_node* link = head;
  do {
    ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(link)->node();
    if (v != nullptr && v->has_variable_link() != 0) {
      // A constraint with both ends on this node is collected once.
      bool seen = false;
      for (std::size_t i = 0; i < stack.count() && !seen; ++i) seen = stack.at(i) == v;
      if (!seen) {
        stack.push(v);
        ++found;
      }
    }
    link = link->next;
  } while (link != nullptr && link != head);
  return found;
}

// The base node is placed by its governing constraints, keeping its present solution choice.
int ZRV2_g_node::count_solution_choices() { return place_from_governing_constraints(0); }
