#pragma once
// The level-1 heap of a dimension system: the geometry nodes whose placement needs a choice or a
// local numerical problem, in the order the resolve loop is to take them; and the map from each
// node to its entry. Both are owned by the system; entries never own their nodes.

#include <cstdint>

#include "nodes/typed_node_lists.h"

class ZRV2_g_node;

// An entry of the level-1 heap: key, order switch (`mode`) and tolerance of the bases, and the bias
// (state, value) that the node takes into the heap.
class ZRV2_level_1_heap_object : public ZRV2_g_heap_object {
 public:
  ZRV2_level_1_heap_object(ZRV2_node* node, double key_, double order_switch, double tolerance_,
                           std::int32_t bias_state_, double bias_value_)
      : ZRV2_g_heap_object(node, key_, 0, tolerance_), bias_state(bias_state_), bias_value(bias_value_) {
    mode = order_switch;
  }
  ~ZRV2_level_1_heap_object() override = default;

  std::int32_t bias_state;
  double bias_value;
  // Links of ZRV2_level_1_entry_map: the node the entry is filed under, and the next entry of its
  // bucket (or of the map's spare entries).
  ZRV2_g_node* map_node = nullptr;
  ZRV2_level_1_heap_object* map_next = nullptr;
};

// The level-1 heap: a node heap ordered by the comparison function given at construction
// (zrv2_level_1_compare for the system's heap). Insertion, re-keying and taking the best node are
// the system's (ZRV2_idimension_system::level_1_insert, level_1_pop_best), which keep heap_entries
// in step. clear() deletes the entries still in the heap.
class ZRV2_level_1_heap : public ZRV2_g_heap {
 public:
  explicit ZRV2_level_1_heap(ZRV2_heap_compare_f compare_function) { compare = compare_function; }
  ~ZRV2_level_1_heap() override = default;
};

// The order of the level-1 heap: true when entry b is to be taken before entry a, or when neither
// goes first; false when a goes first. Tie-breaks in turn: the stored biases (only while b's counts
// record has valued geometries and both solve values have the same sign), level depth and
// configuration class (weighted-standard and minimum-move solving), the stored keys, and last the
// kind order of the two nodes. Tolerances are those of b's kit context, the solving mode that of b's
// system. Both entries must be ZRV2_level_1_heap_object entries of geometry nodes.
bool zrv2_level_1_compare(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object* b_again, ZRV2_heap* heap);

// Chained hash map from g_node (by address) to its level-1 entry, chained through the entries
// themselves (map_node, map_next). Bucket counts come from a fixed table of primes starting at 23
// (those 23 buckets kept inline); the map grows before an insertion that finds it full and shrinks
// after a removal that leaves it less than a quarter full. It does not own the entries it maps, and
// never reads them once they are cleared away: the heap may delete them first. It does own the
// spare entries given back to it (keep_spare), at most one for each entry that was ever live at the
// same time, deleted with the map.
class ZRV2_level_1_entry_map {
 public:
  static constexpr int kPrimeCount = 27;
  static constexpr std::int32_t kFirstPrime = 23;  // kPrimes[0], the bucket count kept inline
  static const std::int32_t kPrimes[kPrimeCount];

  // Empty with 23 buckets.
  ZRV2_level_1_entry_map();
  ~ZRV2_level_1_entry_map();  // deletes the spare entries
  ZRV2_level_1_entry_map(const ZRV2_level_1_entry_map&) = delete;
  ZRV2_level_1_entry_map& operator=(const ZRV2_level_1_entry_map&) = delete;

  // The entry of the node, or null.
  ZRV2_level_1_heap_object* find(const ZRV2_g_node* node) const;
  // Adds (node, entry) at the head of its bucket; grows first when the entry count has reached the
  // bucket count. The caller makes sure the node is not in the map yet.
  void insert(ZRV2_g_node* node, ZRV2_level_1_heap_object* entry);
  // Removes the node's element (the entry is not deleted): 1 when it was there, else 0.
  int remove(const ZRV2_g_node* node);
  // Removes every element without reading the entries; the bucket count stays.
  void clear();
  // A spare entry to reuse (its fields all to be set by the caller), or null when there is none.
  ZRV2_level_1_heap_object* take_spare();
  // Keeps an entry that is in no heap and not in the map, for take_spare.
  void keep_spare(ZRV2_level_1_heap_object* entry);
  // Rebuckets to the first prime not below `wanted` (the largest when none is); nothing when that
  // is the current count.
  void resize(std::int64_t wanted);

  std::int32_t bucket_count() const { return bucket_count_; }
  std::int32_t size() const { return entry_count_; }

 private:
  using element = ZRV2_level_1_heap_object;
  std::int32_t bucket_of(const ZRV2_g_node* node) const;

  std::int32_t bucket_count_ = 0;
  std::int32_t entry_count_ = 0;
  element** buckets_ = nullptr;  // bucket_count_ heads: inline_buckets_, or owned when larger
  element* spare_ = nullptr;     // owned, chained through map_next
  element* inline_buckets_[kFirstPrime] = {};
};
