#pragma once
// A per-system cache of freedom-search results, keyed by g_node id. A dimension system keeps eleven,
// created empty and emptied together whenever it drops its evaluation state, so a stored result always
// describes the evaluation in force. Results travel in singly linked pointer chains; the key index is
// a chained integer hash table with prime bucket counts.

#include <cstdint>

#include "foundation/containers/ptr_array.h"

class ZRV2_node;
class ZRV2_idimension_system;

// A singly linked chain of unowned item pointers; the chain owns its links.
class ZRV2_pointer_chain {
 public:
  struct link {
    void* item;
    link* next;
  };

  ZRV2_pointer_chain() = default;
  ZRV2_pointer_chain(const ZRV2_pointer_chain&) = delete;
  ZRV2_pointer_chain& operator=(const ZRV2_pointer_chain&) = delete;
  ~ZRV2_pointer_chain() { clear(); }

  void push_back(void* item);
  // Appends every item of the other chain, in order.
  void append_chain(const ZRV2_pointer_chain& other);
  // Frees the links; the items are not touched.
  void clear();
  bool empty() const { return head == nullptr; }
  int size() const { return count; }

  template <class F>
  void for_each(F&& f) const {
    int remaining = count;
    for (link* l = head; l != nullptr && remaining > 0; l = l->next, --remaining) f(l->item);
  }

  link* head = nullptr;
  link* tail = nullptr;
  std::int32_t count = 0;
};

// A chained hash table from 32-bit keys to 32-bit values. Keys may repeat; a lookup sees the newest
// entry of a key first. Bucket counts are primes from a fixed list, at least the entry count before
// each insert.
class ZRV2_int_hash {
 public:
  struct entry {
    std::int32_t key;
    std::int32_t value;
    entry* next;
  };

  ZRV2_int_hash() = default;
  ZRV2_int_hash(const ZRV2_int_hash&) = delete;
  ZRV2_int_hash& operator=(const ZRV2_int_hash&) = delete;
  ~ZRV2_int_hash() { destroy(); }

  // An empty table with the smallest listed bucket count (any earlier content is freed).
  void init();
  void insert(std::int32_t key, std::int32_t value);
  // True when the key is held; its newest value goes to `value` when given.
  bool find(std::int32_t key, std::int32_t* value = nullptr) const;
  // Rehashes into the first listed prime not below `requested` (the largest listed one above them all).
  void resize(std::int64_t requested);
  // Grows to twice the entry count when the entries fill the buckets.
  void grow_if_full();
  // Frees every entry and the buckets; the table is empty with no buckets.
  void destroy();

  // The bucket count a resize to `requested` gives.
  static std::int32_t bucket_count_for(std::int64_t requested);

  int bucket_count() const { return buckets_; }
  int entry_count() const { return entries_; }
  // The bucket of a key under the current bucket count (0 without buckets).
  int bucket_of(std::int32_t key) const;

 private:
  std::int32_t buckets_ = 0;
  std::int32_t entries_ = 0;
  entry** table_ = nullptr;
};

class ZRV2_dof_cache {
 public:
  ZRV2_dof_cache();
  ZRV2_dof_cache(const ZRV2_dof_cache&) = delete;
  ZRV2_dof_cache& operator=(const ZRV2_dof_cache&) = delete;
  ~ZRV2_dof_cache() { clear(); }

  // Keeps a copy of `values` as a new result and files every node of `keys` (by id) under it. The
  // items of `keys` are ZRV2_node pointers (converted to ZRV2_node* before they were pushed).
  void store(const ZRV2_pointer_chain& keys, const ZRV2_pointer_chain& values);
  // Files one node under a copy of `values`.
  void store_one(ZRV2_node* key, const ZRV2_pointer_chain& values);
  // Appends the newest result filed under the node's id to `out`; false when none is filed.
  bool lookup(ZRV2_node* node, ZRV2_pointer_chain& out) const;
  // Frees every stored result and every key; the cache is empty and usable again.
  void clear();
  // The number of stored results.
  int size() const { return results_.size(); }
  bool empty() const { return results_.size() == 0; }

 private:
  ZRV2_ptr_array results_;  // of ZRV2_pointer_chain*, owned
  ZRV2_int_hash index_;
};

// Cache `number` (0-10) of the dimension system; null for a null system or a number out of range.
ZRV2_dof_cache* zrv2_dof_cache_of_system(ZRV2_idimension_system* system, int number);
