/*
 * Keeps entries in heap order across levels that double in size, with the compare function
 * choosing which of two entries sits nearer the root. An insertion writes to the next free index
 * and sifts up, while pop and remove both close their gap through fill_from_last before sifting.
 * Those steps rely on entry_count, current_level and each entry's heap_index agreeing, so every
 * move updates them together. Levels emptied by removals stay linked and are used again by later
 * insertions.
 */
#include "nodes/heap.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

namespace {

// Powers of two open a level: 8 & 7 is 0, while 6 & 5 is 4. Callers pass n >= 1.
bool first_of_its_level(std::int32_t n) { return n == 1 || (n & (n - 1)) == 0; }

void swap_entries(ZRV2_heap_object** a, ZRV2_heap_object** b) {
  ZRV2_heap_object* const t = *a;
  *a = *b;
  *b = t;
  // The pointers have already changed places, so exchanging the two indices makes each entry name
  // its new slot again.
  const std::int32_t i = (*a)->heap_index;
  (*a)->heap_index = (*b)->heap_index;
  (*b)->heap_index = i;
}

}  // namespace

ZRV2_heap_level::ZRV2_heap_level(std::int32_t capacity, ZRV2_node_list* list, std::uint32_t* pool, ZRV2_node* before)
    : ZRV2_node(list, pool, before), capacity_(capacity), entries_(new ZRV2_heap_object*[capacity]()) {}

ZRV2_heap_level::ZRV2_heap_level(std::int32_t capacity, ZRV2_node_list* list, std::uint32_t* pool, ZRV2_node* before,
                                 ZRV2_heap_object** borrowed_slots)
    : ZRV2_node(list, pool, before), capacity_(capacity), entries_(borrowed_slots), owns_entries_(false) {}

ZRV2_heap_level::~ZRV2_heap_level() {
  if (owns_entries_) delete[] entries_;
}

bool ZRV2_heap::is_inline_level(const ZRV2_heap_level* level) const {
  const auto* const p = reinterpret_cast<const unsigned char*>(level);
  return p >= &inline_levels_[0][0] && p < &inline_levels_[0][0] + sizeof(inline_levels_);
}

ZRV2_heap::~ZRV2_heap() {
  while (head != nullptr) {
    // In the ring, the node before the head is the last level.
    auto* const last = static_cast<ZRV2_heap_level*>(head->prev);
    last->unlink();
    // Inline levels were built by placement new in the heap's own buffer, so they get a destructor
    // call but no delete.
    if (is_inline_level(last)) last->~ZRV2_heap_level();
    else delete last;
  }
}

// Each halving climbs one level, so the halvings needed to reach 1 give the level number: 6, 3, 1
// is two steps, hence the level for 4 to 7.
ZRV2_heap_level* ZRV2_heap::level_of(std::int32_t index) const {
  ZRV2_heap_level* level = first_level;
  while (index > 1) {
    index >>= 1;
    level = level->next_level();
  }
  return level;
}

void ZRV2_heap::insert(ZRV2_heap_object* entry, std::uint32_t* pool) {
  if (entry == nullptr || entry->heap_index != -1) return;
  // Stops before the increment below could overflow.
  if (entry_count == std::numeric_limits<std::int32_t>::max()) return;
  const std::int32_t n = ++entry_count;
  if (first_of_its_level(n)) {
    // level_count levels cover indices up to 2^level_count - 1, so a smaller n reuses an existing
    // level: with 3 levels, n = 4 is below 8. The shift is 64-bit because level_count can reach
    // 31.
    if (level_count > 0 && static_cast<std::int64_t>(n) < (std::int64_t{1} << level_count)) {
      current_level = n == 1 ? first_level : current_level->next_level();
    } else {
      // New levels join the ring's tail, in front of level 0, which stays the head.
      const std::int32_t capacity = first_level == nullptr ? 1 : first_level->previous_level()->capacity() * 2;
      ZRV2_heap_level* level = nullptr;
      if (level_count < kInlineLevels) {
        // Level k's slots start at 2^k - 1 in the inline array.
        ZRV2_heap_object** const slots = inline_slots_ + (capacity - 1);
        std::fill(slots, slots + capacity, nullptr);
        level = new (inline_levels_[level_count]) ZRV2_heap_level(capacity, this, pool, first_level, slots);
      } else {
        level = new ZRV2_heap_level(capacity, this, pool, first_level);
      }
      if (first_level == nullptr) first_level = level;
      ++level_count;
      current_level = level;
    }
  }
  *current_level->slot(n) = entry;
  // Must precede sift_up, whose swaps exchange the stored indices.
  entry->heap_index = n;
  sift_up(n, current_level);
}

void ZRV2_heap::sift_up(std::int32_t index, ZRV2_heap_level* level) {
  while (level != first_level) {
    ZRV2_heap_level* const parent_level = level->previous_level();
    ZRV2_heap_object** const here = level->slot(index);
    ZRV2_heap_object** const parent = parent_level->slot(index / 2);
    // True means the entry may stay below its parent; otherwise it moves up, as from index 5 to 2.
    if (compare_entries(*here, *parent)) return;
    swap_entries(here, parent);
    index /= 2;
    level = parent_level;
  }
}

void ZRV2_heap::sift_down(std::int32_t index, ZRV2_heap_level* level) {
  while (level != current_level) {
    ZRV2_heap_level* const child_level = level->next_level();
    const std::int32_t left = 2 * index;
    // An index above the last level can still lack children: with 5 entries, index 3 would need 6.
    if (left > entry_count) return;
    ZRV2_heap_object** child = child_level->slot(left);
    std::int32_t child_index = left;
    if (left + 1 <= entry_count) {
      ZRV2_heap_object** const right = child_level->slot(left + 1);
      // True lets the left child stay below the right one, so the right becomes the candidate to
      // rise.
      if (compare_entries(*child, *right)) {
        child = right;
        child_index = left + 1;
      }
    }
    ZRV2_heap_object** const here = level->slot(index);
    if (compare_entries(*child, *here)) return;
    swap_entries(child, here);
    index = child_index;
    level = child_level;
  }
}

// Overwrites slot i, so the caller must already hold the entry there, and must afterwards reset
// its heap_index and restore the order around i.
void ZRV2_heap::fill_from_last(std::int32_t i) {
  const std::int32_t n = entry_count;
  ZRV2_heap_level* const last_level = current_level;
  ZRV2_heap_object* const last = *last_level->slot(n);
  *last_level->slot(n) = nullptr;
  // When i is the last index, clearing its slot is enough and nothing moves.
  ZRV2_heap_level* const target_level = i == n ? nullptr : level_of(i);
  // Removing index 8 empties its level, so current_level falls back to the one for 4 to 7. For n =
  // 1 this wraps to the ring's tail, which is why insert picks first_level explicitly.
  if (first_of_its_level(n)) current_level = last_level->previous_level();
  entry_count = n - 1;
  if (target_level != nullptr) {
    *target_level->slot(i) = last;
    last->heap_index = i;
  }
}

ZRV2_heap_object* ZRV2_heap::pop() {
  if (first_level == nullptr || entry_count == 0) return nullptr;
  ZRV2_heap_object* const root = *first_level->slot(1);
  fill_from_last(1);
  root->heap_index = -1;
  if (entry_count > 0) sift_down(1, first_level);
  return root;
}

int ZRV2_heap::remove(ZRV2_heap_object* entry) {
  if (entry == nullptr) return 0;
  const std::int32_t i = entry->heap_index;
  // Keeps level_of within the filled range; -1 is rejected here too.
  if (i <= 0 || i > entry_count) return 0;
  if (*level_of(i)->slot(i) != entry) return 0;  // an entry of another heap
  const std::int32_t n = entry_count;
  fill_from_last(i);
  entry->heap_index = -1;
  if (i != n) {
    // The moved entry may come from another subtree and outrank its new parent: removing 4 of 6
    // puts entry 6, from under 3, below 2. Hence both directions are tried.
    sift_up(i, level_of(i));
    sift_down(i, level_of(i));
  }
  return 1;
}

ZRV2_heap_object* ZRV2_heap::find(int position) {
  if (position < 0 || position >= entry_count) return nullptr;
  // Positions follow storage order, not pop order; 0 is the root.
  const std::int32_t index = position + 1;
  return *level_of(index)->slot(index);
}

void ZRV2_heap::clear() {
  if (entry_count == 0) return;
  ZRV2_heap_level* level = first_level;
  for (std::int32_t i = 1; i <= entry_count; ++i) {
    if (i > 1 && first_of_its_level(i)) level = level->next_level();
    ZRV2_heap_object** const slot = level->slot(i);
    (*slot)->heap_index = -1;
    // Entries still present must therefore have been allocated with new.
    delete *slot;
    *slot = nullptr;
  }
  entry_count = 0;
  current_level = first_level;
}

bool zrv2_node_heap_compare(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  auto* const ea = static_cast<ZRV2_node_heap_object*>(a);
  auto* const eb = static_cast<ZRV2_node_heap_object*>(b);
  // Smaller serial numbers pop first; only a's mode is consulted.
  if (ea->mode != 0.0) return eb->node()->get_id() < ea->node()->get_id();
  const int c = ea->node()->compare(eb->node());
  if (c != 0) return c == 1;
  return ea->node()->get_id() >= eb->node()->get_id();
}
