#pragma once
// ZRV2_heap: implicit binary heap over 1-based indices whose storage is a chain of levels of
// capacity 1, 2, 4 ... held as a ring of ZRV2_heap_level nodes, so growing never moves an entry.
// Every entry knows its position (heap_index, -1 outside any heap), which makes removal O(log n).
// The heap never owns its entries, except that clear() deletes those still in it.

#include <cstdint>

#include "nodes/node.h"

class ZRV2_heap_dimension;
class ZRV2_heap_constraint;
class ZRV2_heap;

// An entry: the carried node or record, its key and its position in a heap.
class ZRV2_heap_object {
 public:
  ZRV2_heap_object() = default;
  ZRV2_heap_object(void* payload_, double key_) : payload(payload_), key(key_) {}
  virtual ~ZRV2_heap_object() = default;
  virtual ZRV2_heap_dimension* as_heap_dimension() { return nullptr; }
  virtual ZRV2_heap_constraint* as_heap_constraint() { return nullptr; }

  std::int32_t heap_index = -1;  // 1-based position while in a heap, else -1
  void* payload = nullptr;       // the node or record carried; not owned
  double key = 0.0;
};

inline double zrv2_heap_key(const ZRV2_heap_object* entry) { return entry->key; }

// Entry carrying a ZRV2_node; a non-zero mode orders by serial number alone.
class ZRV2_node_heap_object : public ZRV2_heap_object {
 public:
  ZRV2_node_heap_object() = default;
  ZRV2_node_heap_object(ZRV2_node* node, double key_, int mode_) : ZRV2_heap_object(node, key_), mode(mode_) {}
  void reset(ZRV2_node* node, double key_, int mode_) {
    heap_index = -1;
    payload = node;
    key = key_;
    mode = mode_;
  }
  ZRV2_node* node() const { return static_cast<ZRV2_node*>(payload); }

  double mode = 0.0;
};

// One storage level: `capacity` = 2^k entry slots for heap indices 2^k .. 2^(k+1) - 1.
class ZRV2_heap_level : public ZRV2_node {
 public:
  ZRV2_heap_level(std::int32_t capacity, ZRV2_node_list* list, std::uint32_t* pool, ZRV2_node* before);
  // A level over `capacity` null slots that its heap keeps inline (not owned by the level).
  ZRV2_heap_level(std::int32_t capacity, ZRV2_node_list* list, std::uint32_t* pool, ZRV2_node* before,
                  ZRV2_heap_object** borrowed_slots);
  ~ZRV2_heap_level() override;
  ZRV2_heap_level(const ZRV2_heap_level&) = delete;
  ZRV2_heap_level& operator=(const ZRV2_heap_level&) = delete;

  // The slot of heap index `index` (which must lie in this level).
  ZRV2_heap_object** slot(std::int32_t index) { return &entries_[index - capacity_]; }
  std::int32_t capacity() const { return capacity_; }
  std::int32_t base_index() const { return capacity_; }
  ZRV2_heap_level* next_level() const { return static_cast<ZRV2_heap_level*>(next); }
  ZRV2_heap_level* previous_level() const { return static_cast<ZRV2_heap_level*>(prev); }

 private:
  std::int32_t capacity_;
  ZRV2_heap_object** entries_;  // `capacity_` slots, null when empty; owned unless borrowed
  bool owns_entries_ = true;
};

// True when `a` may stay below `b`. The third argument repeats `b`.
using ZRV2_heap_compare_f = bool (*)(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object* b_again,
                                     ZRV2_heap* heap);

class ZRV2_heap : public ZRV2_node_list {
 public:
  explicit ZRV2_heap(ZRV2_heap_compare_f compare_function) : compare(compare_function) {}
  // Deletes the storage levels (last first); entries still in the heap are left alone.
  ~ZRV2_heap() override;
  ZRV2_heap(const ZRV2_heap&) = delete;
  ZRV2_heap& operator=(const ZRV2_heap&) = delete;

  virtual bool compare_entries(ZRV2_heap_object* a, ZRV2_heap_object* b) { return compare(a, b, b, this); }

  // Adds the entry (ignored when null or already in a heap); `pool` marks any new storage level.
  void insert(ZRV2_heap_object* entry, std::uint32_t* pool);
  // The root entry, or null when empty.
  ZRV2_heap_object* pop();
  // 1 when the entry was in this heap and is removed, else 0.
  int remove(ZRV2_heap_object* entry);
  // The entry at 0-based position `position`, or null outside 0 .. entry_count - 1.
  ZRV2_heap_object* find(int position);
  // Deletes every entry still in the heap; the levels stay allocated.
  void clear();

  std::int32_t size() const { return entry_count; }

  ZRV2_heap_level* first_level = nullptr;    // level 0, null before the first insertion
  ZRV2_heap_level* current_level = nullptr;  // the level holding the highest index
  std::int32_t entry_count = 0;
  std::int32_t level_count = 0;
  ZRV2_heap_compare_f compare;

 private:
  // The level holding heap index `index` (1 .. 2^level_count - 1).
  ZRV2_heap_level* level_of(std::int32_t index) const;
  // Takes the entry at the highest index out of its slot into position i (i <= entry_count).
  void fill_from_last(std::int32_t i);
  void sift_up(std::int32_t index, ZRV2_heap_level* level);
  void sift_down(std::int32_t index, ZRV2_heap_level* level);
  bool is_inline_level(const ZRV2_heap_level* level) const;

  // The first levels (1 + 2 + ... + 16 = 31 entries) live inside the heap, so that the many short
  // heaps of list sorting allocate nothing; larger heaps add allocated levels behind them.
  static constexpr int kInlineLevels = 5;
  ZRV2_heap_object* inline_slots_[(1 << kInlineLevels) - 1] = {};
  alignas(ZRV2_heap_level) unsigned char inline_levels_[kInlineLevels][sizeof(ZRV2_heap_level)];
};

// Ordering of node heaps: with mode non-zero a stays below b when b's serial number is smaller;
// otherwise by ZRV2_node::compare (1: a stays below), ties by a's serial number >= b's.
bool zrv2_node_heap_compare(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object* b_again, ZRV2_heap* heap);

class ZRV2_node_heap : public ZRV2_heap {
 public:
  ZRV2_node_heap() : ZRV2_heap(zrv2_node_heap_compare) {}
};
