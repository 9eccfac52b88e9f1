#include "nodes/node.h"

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <cstddef>
#include <vector>

#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "nodes/link_cut_count.h"
#include "nodes/geometry_node.h"
#include "nodes/geometry_node_order_key.h"
#include "nodes/heap.h"
#include "nodes/heap_pop_order.h"
#include "nodes/sort_room.h"

ZRV2_node::ZRV2_node(std::uint32_t* pool) : mark_pool(pool) {}

ZRV2_node::ZRV2_node(ZRV2_node_list* list, std::uint32_t* pool, ZRV2_node* before) : owner_list(list), mark_pool(pool) {
  link_before(before);
}

// Records that remember nodes are kept against the count of removals (nodes/link_cut_count.h).
ZRV2_node::~ZRV2_node() { zrv2_note_node_removal(); }

void ZRV2_node::set_status(int, int) {}

int ZRV2_node::set_id(int) { return 0; }

int ZRV2_node::compare(ZRV2_node*) { return 0; }

void ZRV2_node::unlink() {
  // A node already taken out keeps its stale links; its old successor no longer points back.
  if (next == nullptr || next->prev != this) return;
  ZRV2_node_list* list = owner_list;
  if (next == this) {
    if (list != nullptr && list->head == this) {
      list->head = nullptr;
      list->kept_count = 0;
    }
    return;
  }
  prev->next = next;
  next->prev = prev;
  if (list == nullptr) return;
  --list->kept_count;
  if (list->head == this) list->head = next;
}

void ZRV2_node::link_before(ZRV2_node* before) {
  ZRV2_node_list* list = nullptr;
  if (before != nullptr && before != this && before->next != nullptr) {
    list = owner_list = before->owner_list;
    next = before;
    prev = before->prev;
    prev->next = this;
    before->prev = this;
  } else {
    list = owner_list;
    if (list == nullptr) return;
    ZRV2_node* head = list->head;
    if (head == nullptr) {
      next = this;
      prev = this;
    } else {
      next = head;
      prev = head->prev;
      prev->next = this;
      head->prev = this;
    }
    list->head = this;
  }
  if (list == nullptr) return;
  ++list->join_count;
  ++list->kept_count;
}

void ZRV2_node::move_to_list(ZRV2_node_list* list, ZRV2_node* before) {
  // Only a linked node stays put: a node taken out of every list keeps its old owner_list, and
  // moving it back there must link it again rather than lose it.
  if (list == owner_list && before == nullptr && next != nullptr) return;
  if (before == this) return;
  unlink();
  if (list != nullptr) {
    owner_list = list;
    next = nullptr;
    prev = nullptr;
    link_before(before);
  } else {
    next = nullptr;
    prev = nullptr;
  }
}

void ZRV2_node::erase() {
  unlink();
  delete this;
}

void ZRV2_node::move_to_front() {
  if (next == nullptr || owner_list == nullptr) return;
  unlink();
  next = nullptr;
  prev = nullptr;
  link_before(nullptr);
}

void ZRV2_node::move_to_back() {
  if (next == nullptr || owner_list == nullptr) return;
  move_to_front();
  owner_list->head = next;
}

// ---- ZRV2_node_list ----

void ZRV2_node_list::transfer_all(ZRV2_node_list* target) {
  if (target == this || head == nullptr) return;
  ZRV2_node* const last = head->prev;
  ZRV2_node* node = head;
  for (;;) {
    ZRV2_node* const successor = node->next;
    const bool done = node == last;
    node->move_to_list(target, nullptr);
    node->move_to_back();
    if (done) break;
    node = successor;
  }
}

void ZRV2_node_list::clear_flag(const ZRV2_flag* flag) {
  if (flag == nullptr || head == nullptr) return;
  ZRV2_node* node = head;
  do {
    flag->clear_mark(node);
    node = node->next;
  } while (node != head);
}

void ZRV2_node_list::move_all_to(ZRV2_node_list* target) {
  if (target == this) return;
  while (head != nullptr) head->move_to_list(target, nullptr);
}

int ZRV2_node_list::walk_count() const {
  if (head == nullptr) return 0;
  int n = 0;
  const ZRV2_node* node = head;
  do {
    ++n;
    node = node->next;
  } while (node != head);
  return n;
}

void ZRV2_node_list::reset_order_numbers() {
  if (head == nullptr) return;
  ZRV2_node* node = head;
  do {
    node->order_number = 0;
    node = node->next;
  } while (node != head);
}

int ZRV2_node_list::number_members(int start) {
  if (head == nullptr) return start;
  ZRV2_node* node = head;
  do {
    node->order_number = ++start;
    node = node->next;
  } while (node != head);
  return start;
}

void ZRV2_node_list::set_status_all(int status, int flag) {
  if (head == nullptr) return;
  ZRV2_node* node = head;
  do {
    node->set_status(status, flag);
    node = node->next;
  } while (node != head);
}

void ZRV2_node_list::sort_by_order_number() {
  if (head == nullptr) return;
  // The positive words in list order, every word cleared. The words come from the host through the
  // back door, so they are sorted rather than used as indices of a table spanning their range.
  std::vector<std::pair<std::int32_t, ZRV2_node*>> numbered;
  ZRV2_node* node = head;
  do {
    if (node->order_number > 0) numbered.emplace_back(node->order_number, node);
    node->order_number = 0;
    node = node->next;
  } while (node != head);
  std::stable_sort(numbered.begin(), numbered.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  // From the largest value to the smallest, the first member met with each value to the front.
  for (std::size_t i = numbered.size(); i-- > 0;)
    if (i == 0 || numbered[i - 1].first != numbered[i].first) numbered[i].second->move_to_front();
}

void ZRV2_node_list::shuffle(int swap_serials, ZRV2_manager_globals* context) {
  const int n = count();
  if (n < 2 || context == nullptr) return;
  std::vector<ZRV2_node*> members;
  members.reserve(static_cast<std::size_t>(n));
  ZRV2_node* node = head;
  do {
    members.push_back(node);
    node = node->next;
  } while (node != head);

  for (int m = n; m >= 1; --m) {
    const int k = zrv2_random_int(context, m);
    std::swap(members[static_cast<std::size_t>(k)], members[static_cast<std::size_t>(m - 1)]);
  }
  for (ZRV2_node* member : members) member->move_to_back();

  if (swap_serials == 0) return;
  for (int j = 0; j < n; ++j) {
    int k = zrv2_random_int(context, n);
    while (k == j) k = zrv2_random_int(context, n);
    ZRV2_node* a = members[static_cast<std::size_t>(j)];
    ZRV2_node* b = members[static_cast<std::size_t>(k)];
    const int id_a = a->get_id();
    const int id_b = b->get_id();
    if (a->set_id(id_b) != 0 && b->set_id(id_a) == 0) a->set_id(id_a);
  }
}

namespace {

// A geometry node's heap entry with its ordering key and serial number read once.
struct keyed_geometry_entry : ZRV2_node_heap_object {
  ZRV2_g_node_order_key order;
  int id = 0;
};

// zrv2_node_heap_compare in mode 0, on the keys: the canonical ordering, ties by serial number.
bool keyed_geometry_compare(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  const auto* const ea = static_cast<const keyed_geometry_entry*>(a);
  const auto* const eb = static_cast<const keyed_geometry_entry*>(b);
  const int c = zrv2_compare_g_node_order_keys(ea->order, eb->order);
  if (c != 0) return c == 1;
  return ea->id >= eb->id;
}

// The sort in mode 0 of a list of `n` geometry nodes from `head`: every node's ordering key is read
// once before the heap is built, so the comparisons read no node or geometry.
void sort_geometry_by_keys(ZRV2_node* head, int n) {
  constexpr int kInlineEntries = 16;  // member lists of sets are short
  ZRV2_sort_room<keyed_geometry_entry, kInlineEntries> room(n);
  keyed_geometry_entry* const entries = room.data();
  ZRV2_node* node = head;
  for (int i = 0; i < n; ++i) {
    keyed_geometry_entry& entry = entries[i];
    ZRV2_g_node* const g = node->as_g_node();
    entry.reset(node, 0.0, 0);
    zrv2_g_node_order_key(g, entry.order);
    entry.id = node->get_id();
    node = node->next;
  }
  std::array<keyed_geometry_entry*, kInlineEntries + 1> inline_slots;
  std::vector<keyed_geometry_entry*> allocated_slots;
  keyed_geometry_entry** slots = inline_slots.data();
  if (n > kInlineEntries) {
    allocated_slots.resize(static_cast<std::size_t>(n) + 1);
    slots = allocated_slots.data();
  }
  zrv2_heap_pop_order(
      entries, n, slots,
      [](keyed_geometry_entry* a, keyed_geometry_entry* b) { return keyed_geometry_compare(a, b, b, nullptr); },
      [](keyed_geometry_entry* entry) { static_cast<ZRV2_node*>(entry->payload)->move_to_front(); });
}

// A constraint link's heap entry with its ordering key and serial number read once.
struct keyed_link_entry : ZRV2_node_heap_object {
  ZRV2_link_order_key order;
  int id = 0;
};

// zrv2_node_heap_compare in mode 0 on the link keys: the constraint ordering, ties by serial number.
bool keyed_link_compare(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  auto* const ea = static_cast<keyed_link_entry*>(a);
  auto* const eb = static_cast<keyed_link_entry*>(b);
  const int c = zrv2_compare_link_order_keys(ea->order, eb->order);
  if (c != 0) return c == 1;
  return ea->id >= eb->id;
}

// The sort in mode 0 of a list of `n` constraints, or of `n` end links of constraints, from `head`:
// the keys are read before the heap is built. False (nothing moved) when a member is of another
// kind or the list mixes constraints and links.
bool sort_links_by_keys(ZRV2_node* head, int n) {
  constexpr int kInlineEntries = 16;  // link lists of most nodes are short
  ZRV2_sort_room<keyed_link_entry, kInlineEntries> room(n);
  keyed_link_entry* const entries = room.data();
  ZRV2_node* node = head;
  for (int i = 0; i < n; ++i) {
    keyed_link_entry& entry = entries[i];
    const std::int32_t category = zrv2_link_order_key(node, entry.order);
    if (category == ZRV2_link_order_key::kNone || category != entries[0].order.category) return false;
    entry.reset(node, 0.0, 0);
    entry.id = node->get_id();
    node = node->next;
  }
  std::array<keyed_link_entry*, kInlineEntries + 1> inline_slots;
  std::vector<keyed_link_entry*> allocated_slots;
  keyed_link_entry** slots = inline_slots.data();
  if (n > kInlineEntries) {
    allocated_slots.resize(static_cast<std::size_t>(n) + 1);
    slots = allocated_slots.data();
  }
  zrv2_heap_pop_order(
      entries, n, slots, [](keyed_link_entry* a, keyed_link_entry* b) { return keyed_link_compare(a, b, b, nullptr); },
      [](keyed_link_entry* entry) { static_cast<ZRV2_node*>(entry->payload)->move_to_front(); });
  return true;
}

}  // namespace

void ZRV2_node_list::sort(std::uint32_t* /*pool*/, int mode) {
  int n = 0;
  bool all_geometry = true;
  if (head != nullptr) {
    ZRV2_node* node = head;
    do {
      node->sort_attached_lists();
      if (all_geometry && node->as_g_node() == nullptr) all_geometry = false;
      ++n;
      node = node->next;
    } while (node != head);
  }
  if (n <= 1) return;
  if (mode == 0 && all_geometry) {
    sort_geometry_by_keys(head, n);
    return;
  }
  if (mode == 0 && sort_links_by_keys(head, n)) return;

  constexpr int kInlineEntries = 50;
  ZRV2_sort_room<ZRV2_node_heap_object, kInlineEntries> room(n);
  ZRV2_node_heap_object* const entries = room.data();

  ZRV2_node* node = head;
  for (int i = 0; i < n; ++i) {
    entries[i].reset(node, 0.0, mode);
    node = node->next;
  }
  std::array<ZRV2_node_heap_object*, kInlineEntries + 1> inline_slots;
  std::vector<ZRV2_node_heap_object*> allocated_slots;
  ZRV2_node_heap_object** slots = inline_slots.data();
  if (n > kInlineEntries) {
    allocated_slots.resize(static_cast<std::size_t>(n) + 1);
    slots = allocated_slots.data();
  }
  zrv2_heap_pop_order(
      entries, n, slots,
      [](ZRV2_node_heap_object* a, ZRV2_node_heap_object* b) { return zrv2_node_heap_compare(a, b, b, nullptr); },
      [](ZRV2_node_heap_object* entry) { static_cast<ZRV2_node*>(entry->payload)->move_to_front(); });
}

// ---- random draws ----

double zrv2_random_double(ZRV2_manager_globals* context) { return context->random.next_double(); }

int zrv2_random_int(ZRV2_manager_globals* context, int n) {
  // No caller asks for n <= 0; answer 0 rather than divide by zero.
  if (n <= 0) return 0;
  const double scaled = std::floor(zrv2_random_double(context) * static_cast<double>(n));
  return static_cast<int>(static_cast<long long>(scaled) % n);
}

void zrv2_random_reseed(ZRV2_manager_globals* context, std::uint32_t seed) { context->random.seed(seed); }
