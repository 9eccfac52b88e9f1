#include "evaluate/level_1_heap.h"

#include <cstdint>

const std::int32_t ZRV2_level_1_entry_map::kPrimes[kPrimeCount] = {
    23,       53,       113,       251,       509,       1019,      2039,      4079,       8179,
    16369,    32749,    65521,     131063,    262133,    524269,    1048571,   2097143,    4194287,
    8388587,  16777183, 33554393,  67108837,  134217689, 268435399, 536870879, 1073741789, 2147483647};

ZRV2_level_1_entry_map::ZRV2_level_1_entry_map() : bucket_count_(kPrimes[0]), buckets_(new element*[kPrimes[0]]()) {}

ZRV2_level_1_entry_map::~ZRV2_level_1_entry_map() {
  clear();
  delete[] buckets_;
}

std::int32_t ZRV2_level_1_entry_map::bucket_of(const ZRV2_g_node* node) const {
  return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(node) % static_cast<std::uintptr_t>(bucket_count_));
}

ZRV2_level_1_heap_object* ZRV2_level_1_entry_map::find(const ZRV2_g_node* node) const {
  for (element* e = buckets_[bucket_of(node)]; e != nullptr; e = e->next)
    if (e->node == node) return e->entry;
  return nullptr;
}

void ZRV2_level_1_entry_map::insert(ZRV2_g_node* node, ZRV2_level_1_heap_object* entry) {
  if (entry_count_ >= bucket_count_) resize(2 * static_cast<std::int64_t>(entry_count_));
  element*& head = buckets_[bucket_of(node)];
  head = new element{node, entry, head};
  ++entry_count_;
}

int ZRV2_level_1_entry_map::remove(const ZRV2_g_node* node) {
  element** link = &buckets_[bucket_of(node)];
  while (*link != nullptr && (*link)->node != node) link = &(*link)->next;
  if (*link == nullptr) return 0;
  element* gone = *link;
  *link = gone->next;
  delete gone;
  --entry_count_;
  if (4 * static_cast<std::int64_t>(entry_count_) < bucket_count_) resize(2 * static_cast<std::int64_t>(entry_count_));
  return 1;
}

void ZRV2_level_1_entry_map::clear() {
  for (std::int32_t i = 0; i < bucket_count_; ++i) {
    element* e = buckets_[i];
    while (e != nullptr) {
      element* next = e->next;
      delete e;
      e = next;
    }
    buckets_[i] = nullptr;
  }
  entry_count_ = 0;
}

void ZRV2_level_1_entry_map::resize(std::int64_t wanted) {
  std::int32_t size = kPrimes[kPrimeCount - 1];
  for (std::int32_t prime : kPrimes)
    if (prime >= wanted) {
      size = prime;
      break;
    }
  if (size == bucket_count_) return;
  element** fresh = new element*[static_cast<std::size_t>(size)]();
  element** old = buckets_;
  const std::int32_t old_count = bucket_count_;
  buckets_ = fresh;
  bucket_count_ = size;
  for (std::int32_t i = 0; i < old_count; ++i) {
    element* e = old[i];
    while (e != nullptr) {
      element* next = e->next;
      element*& head = buckets_[bucket_of(e->node)];
      e->next = head;
      head = e;
      e = next;
    }
  }
  delete[] old;
}
