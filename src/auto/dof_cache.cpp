// The freedom-search cache: pointer chains, the integer hash table and the cache that joins them.

#include "auto/dof_cache.h"

#include "evaluate/dimension_system.h"
#include "nodes/node.h"

namespace {

// Zero-terminated list of bucket counts.
constexpr std::int32_t kPrimes[] = {23,       53,        113,       251,       509,        1019,       2039,
                                    4079,     8179,      16369,     32749,     65521,      131063,     262133,
                                    524269,   1048571,   2097143,   4194287,   8388587,    16777183,   33554393,
                                    67108837, 134217689, 268435399, 536870879, 1073741789, 2147483647, 0};

}  // namespace

// ---- ZRV2_pointer_chain ----

void ZRV2_pointer_chain::push_back(void* item) {
  // The new link always ends the chain, so its next is null. Head, tail and count change together:
  // a null tail means an empty chain, where the link becomes the head as well.
  link* const l = new link{item, nullptr};
  if (tail != nullptr) {
    tail->next = l;
  } else {
    head = l;
  }
  tail = l;
  ++count;
}

void ZRV2_pointer_chain::append_chain(const ZRV2_pointer_chain& other) {
  // The other's count is read first, so appending a chain to itself doubles it once.
  int remaining = other.count;
  for (link* l = other.head; l != nullptr && remaining > 0; l = l->next, --remaining) push_back(l->item);
}

void ZRV2_pointer_chain::clear() {
  link* l = head;
  while (l != nullptr) {
    // The successor is read before the delete, because the link's memory is gone afterwards.
    link* const next = l->next;
    delete l;
    l = next;
  }
  head = tail = nullptr;
  count = 0;
}

// ---- ZRV2_int_hash ----

void ZRV2_int_hash::init() {
  // Destroying first sets the bucket count to 0, so the resize below cannot return early and
  // always allocates the 23 buckets of the smallest prime.
  destroy();
  resize(0);
}

int ZRV2_int_hash::bucket_of(std::int32_t key) const {
  if (buckets_ <= 0) return 0;
  // The key is sign-extended and then taken as unsigned, so the remainder is never negative. Key
  // -1 becomes 2^64-1 and lands in bucket 5 of 23.
  const auto wide = static_cast<std::uint64_t>(static_cast<std::int64_t>(key));
  return static_cast<int>(wide % static_cast<std::uint64_t>(buckets_));
}

std::int32_t ZRV2_int_hash::bucket_count_for(std::int64_t requested) {
  // The list ascends, so the first prime that fits is the smallest one: a request of 0 gives 23,
  // and 24 gives 53.
  for (const std::int32_t* p = kPrimes; *p != 0; ++p) {
    if (*p >= requested) return *p;
  }
  return 2147483647;
}

void ZRV2_int_hash::resize(std::int64_t requested) {
  const std::int32_t n = bucket_count_for(requested);
  if (n == buckets_) return;
  entry** const fresh = new entry*[static_cast<std::size_t>(n)]();
  entry** const old = table_;
  const std::int32_t old_count = buckets_;
  table_ = fresh;
  buckets_ = n;
  for (std::int32_t b = 0; b < old_count; ++b) {
    entry* e = old[b];
    while (e != nullptr) {
      // Entries are relinked, not copied, so next must be saved before e->next is overwritten. The
      // new count is already in buckets_, which bucket_of needs to give the new position.
      entry* const next = e->next;
      const int to = bucket_of(e->key);
      e->next = fresh[to];
      fresh[to] = e;
      e = next;
    }
  }
  delete[] old;
}

void ZRV2_int_hash::grow_if_full() {
  // With no buckets the request is 0 and gives 23. The 24th insert finds 23 entries in 23 buckets,
  // requests 46 and gets 53.
  if (buckets_ == 0 || entries_ >= buckets_) resize(2 * static_cast<std::int64_t>(entries_));
}

void ZRV2_int_hash::insert(std::int32_t key, std::int32_t value) {
  grow_if_full();
  // The bucket is computed only after the growth, since a rehash changes the count it depends on.
  const int b = bucket_of(key);
  table_[b] = new entry{key, value, table_[b]};
  ++entries_;
}

bool ZRV2_int_hash::find(std::int32_t key, std::int32_t* value) const {
  if (buckets_ <= 0 || table_ == nullptr) return false;
  for (const entry* e = table_[bucket_of(key)]; e != nullptr; e = e->next) {
    if (e->key != key) continue;
    if (value != nullptr) *value = e->value;
    return true;
  }
  return false;
}

void ZRV2_int_hash::destroy() {
  for (std::int32_t b = 0; b < buckets_ && table_ != nullptr; ++b) {
    entry* e = table_[b];
    while (e != nullptr) {
      entry* const next = e->next;
      delete e;
      e = next;
    }
  }
  delete[] table_;
  table_ = nullptr;
  buckets_ = 0;
  entries_ = 0;
}

// ---- ZRV2_dof_cache ----

// Nothing is allocated until the first store: most caches of an evaluation stay empty.
ZRV2_dof_cache::ZRV2_dof_cache() = default;

void ZRV2_dof_cache::store(const ZRV2_pointer_chain& keys, const ZRV2_pointer_chain& values) {
  // The size before the push is the position the copy will take. All keys of this call share that
  // one index, so the result is held once however many nodes it is filed under.
  const int index = results_.size();
  auto* const copy = new ZRV2_pointer_chain();
  copy->append_chain(values);
  results_.push_back(copy);
  keys.for_each([&](void* key) {
    if (key != nullptr) index_.insert(static_cast<ZRV2_node*>(key)->get_id(), index);
  });
}

void ZRV2_dof_cache::store_one(ZRV2_node* key, const ZRV2_pointer_chain& values) {
  ZRV2_pointer_chain keys;
  keys.push_back(key);
  // A null key still stores the result, but no id leads to it.
  store(keys, values);
}

bool ZRV2_dof_cache::lookup(ZRV2_node* node, ZRV2_pointer_chain& out) const {
  if (node == nullptr) return false;
  std::int32_t index = -1;
  if (!index_.find(node->get_id(), &index)) return false;
  const auto* const stored = static_cast<const ZRV2_pointer_chain*>(results_.at(index));
  if (stored == nullptr) return false;
  // The result is added behind whatever the caller's chain already holds; on every false return
  // that chain is left as it was.
  out.append_chain(*stored);
  return true;
}

void ZRV2_dof_cache::clear() {
  // Most caches of a system are never filled: an empty one with no buckets has nothing to free.
  if (results_.size() == 0 && index_.bucket_count() == 0) return;
  // The array holds untyped pointers, so each is cast back before the delete to run the chain's
  // destructor, which frees its links.
  for (int i = 0; i < results_.size(); ++i) delete static_cast<ZRV2_pointer_chain*>(results_.at(i));
  results_.clear();
  // The buckets come back with the next insert, so emptying an unused cache allocates nothing.
  index_.destroy();
}

ZRV2_dof_cache* zrv2_dof_cache_of_system(ZRV2_idimension_system* system, int number) {
  if (system == nullptr || number < 0 || number >= ZRV2_idimension_system::kCacheCount) return nullptr;
  return system->caches[number];
}
