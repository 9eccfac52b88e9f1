// The class and offset map of a pattern's instances. The fill walks, depth first, from the instances
// of the pattern's PATTERN stars through identity links (step 0), through PARALLELs at angle-resolved
// nodes (step 0) and through the pattern's own stars (their step counts); the first path that reaches
// a geometry decides its offset. Geometries without a positive identity class have no index key: the
// walk passes through them but they are never mapped, so unrelated geometries can never share a
// record through a shared class number of 0 or -1.

#include "prune/pattern_class_map.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <new>

#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

namespace {

// Bucket counts in ascending order, each roughly twice the one before. The closing 0 is the end
// mark that prime_at_least stops on, so it must stay last.
constexpr std::int32_t kPrimes[] = {23,       53,        113,       251,       509,        1019,       2039,
                                    4079,     8179,      16369,     32749,     65521,      131063,     262133,
                                    524269,   1048571,   2097143,   4194287,   8388587,    16777183,   33554393,
                                    67108837, 134217689, 268435399, 536870879, 1073741789, 2147483647, 0};

// A work stack of 32-bit offsets: 128 slots inside the object, doubling onto the heap beyond them.
class offset_stack {
 public:
  // data_ points into the object itself until the first growth. A member-wise copy would point
  // into the other object's slots or free the same heap array twice, hence the deleted copies.
  offset_stack() = default;
  ~offset_stack() {
    if (data_ != slots_) delete[] data_;
  }
  offset_stack(const offset_stack&) = delete;
  offset_stack& operator=(const offset_stack&) = delete;
  void push(std::int32_t v) {
    if (count_ == capacity_) {
      if (capacity_ > std::numeric_limits<std::size_t>::max() / (2 * sizeof(std::int32_t))) throw std::bad_alloc();
      // Allocated before the old array is released, so a failed allocation leaves the stack as it
      // was.
      auto* const grown = new std::int32_t[capacity_ * 2];
      for (std::size_t i = 0; i < count_; ++i) grown[i] = data_[i];
      if (data_ != slots_) delete[] data_;
      data_ = grown;
      capacity_ *= 2;
    }
    data_[count_++] = v;
  }
  // An empty stack gives 0, which is also a valid offset. The result therefore cannot signal
  // emptiness; fill tests the geometry stack that moves in step with this one.
  std::int32_t pop() { return count_ > 0 ? data_[--count_] : 0; }
  std::size_t count() const { return count_; }

 private:
  std::int32_t slots_[128] = {};
  std::int32_t* data_ = slots_;
  std::size_t capacity_ = 128;
  std::size_t count_ = 0;
};

bool has_key(const ZRV2_g_node* g) { return g != nullptr && g->identity_class > 0; }

// The star's step count from `from` to `to` as a 32-bit number; false when it is not a finite whole
// number in range.
bool step_between(ZRV2_d_node* d, ZRV2_g_node* from, ZRV2_g_node* to, std::int32_t* out) {
  const double v = d->pattern_value_between(from, to);
  // Finiteness is tested before rounding, because llround has no defined result for a NaN or an
  // infinity.
  if (!std::isfinite(v) || std::fabs(v) > zrv2_prune::kLargestStepCount) return false;
  *out = static_cast<std::int32_t>(std::llround(v));
  return true;
}

// The sum is formed in 64 bits, where two 32-bit values cannot overflow. 2147483647 + 1 becomes
// 2147483648, fails the range test and leaves *out untouched.
bool add_offsets(std::int32_t a, std::int32_t b, std::int32_t* out) {
  const std::int64_t s = static_cast<std::int64_t>(a) + b;
  if (s > std::numeric_limits<std::int32_t>::max() || s < std::numeric_limits<std::int32_t>::min()) return false;
  *out = static_cast<std::int32_t>(s);
  return true;
}

}  // namespace

// ---- index ----

zrv2_int_hash_map::zrv2_int_hash_map() { resize(kPrimes[0]); }

// Frees the entries and the bucket array but not the records, which belong to the record pool.
zrv2_int_hash_map::~zrv2_int_hash_map() {
  for (std::int32_t i = 0; i < bucket_count_; ++i) {
    entry* e = buckets_[i];
    while (e != nullptr) {
      entry* const next = e->next;
      delete e;
      e = next;
    }
  }
  delete[] buckets_;
}

std::int32_t zrv2_int_hash_map::prime_at_least(std::int64_t n) {
  std::int32_t last = kPrimes[0];
  for (const std::int32_t* p = kPrimes; *p != 0; ++p) {
    last = *p;
    if (*p >= n) return *p;
  }
  return last;
}

std::uint64_t zrv2_int_hash_map::bucket_of(std::int32_t key, std::int32_t buckets) const {
  // The key sign-extended to 64 bits and read unsigned.
  return static_cast<std::uint64_t>(static_cast<std::int64_t>(key)) % static_cast<std::uint64_t>(buckets);
}

void zrv2_int_hash_map::reserve() {
  // This keeps the average chain at about one entry. With 23 entries in 23 buckets the request is
  // for 46, which selects 53. At the largest prime the request returns the current count and
  // resize does nothing.
  if (entry_count_ >= bucket_count_) resize(prime_at_least(2 * static_cast<std::int64_t>(entry_count_)));
}

void zrv2_int_hash_map::resize(std::int32_t buckets) {
  if (buckets <= 0 || buckets == bucket_count_) return;
  // The trailing parentheses set every bucket head to null, which the relinking below relies on.
  entry** const fresh = new entry*[static_cast<std::size_t>(buckets)]();
  for (std::int32_t i = 0; i < bucket_count_; ++i) {
    entry* e = buckets_[i];
    while (e != nullptr) {
      entry* const next = e->next;
      // A key's bucket depends on the bucket count, so each entry is placed anew. The entries
      // themselves are relinked, not copied.
      const std::uint64_t b = bucket_of(e->key, buckets);
      e->next = fresh[b];
      fresh[b] = e;
      e = next;
    }
  }
  delete[] buckets_;
  buckets_ = fresh;
  bucket_count_ = buckets;
}

// Does not grow the table; new_record calls reserve first.
void zrv2_int_hash_map::insert(std::int32_t key, zrv2_pattern_class_record* value) {
  const std::uint64_t b = bucket_of(key, bucket_count_);
  buckets_[b] = new entry{key, value, buckets_[b]};
  ++entry_count_;
}

zrv2_pattern_class_record* zrv2_int_hash_map::find(std::int32_t key, bool* found) const {
  if (found != nullptr) *found = false;
  if (bucket_count_ <= 0) return nullptr;
  for (entry* e = buckets_[bucket_of(key, bucket_count_)]; e != nullptr; e = e->next)
    if (e->key == key) {
      if (found != nullptr) *found = true;
      return e->value;
    }
  return nullptr;
}

// ---- record pool ----

zrv2_pattern_class_record* zrv2_pattern_record_pool::take() {
  // Only the newest block can have room, since a new one is made when it is full. Blocks are never
  // reallocated, so record pointers held by the index and the list stay valid as the pool grows.
  if (blocks_ == nullptr || blocks_->used == blocks_->size) {
    const std::size_t size = blocks_ == nullptr ? 256 : blocks_->size * 2;
    auto* const records = new zrv2_pattern_class_record[size];
    blocks_ = new block{blocks_, size, 0, records};
  }
  zrv2_pattern_class_record* const r = &blocks_->records[blocks_->used++];
  *r = zrv2_pattern_class_record{};
  return r;
}

void zrv2_pattern_record_pool::free_all() {
  while (blocks_ != nullptr) {
    block* const next = blocks_->next;
    delete[] blocks_->records;
    delete blocks_;
    blocks_ = next;
  }
}

// ---- map ----

zrv2_pattern_class_map::zrv2_pattern_class_map(ZRV2_g_node* pattern, std::uint32_t* pool) : pattern_(pattern) {
  // With no pattern or pool both flags stay null, and the queries then find no record.
  if (pattern_ == nullptr || pool == nullptr) return;
  mapped_ = new ZRV2_auto_reset_flag(pool);
  try {
    reached_ = new ZRV2_auto_reset_flag(pool);
    fill();
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the marks on the
    // nodes must be taken off here before the exception goes on.
    clear();
    throw;
  }
}

zrv2_pattern_class_map::~zrv2_pattern_class_map() { clear(); }

void zrv2_pattern_class_map::clear() {
  // The reset flags clear their bit from every node they marked (identity groups included).
  delete reached_;
  reached_ = nullptr;
  delete mapped_;
  mapped_ = nullptr;
  // The index still holds pointers to the freed records. With mapped_ null, record_of and join
  // return before looking anything up, and the index destructor does not follow them.
  pool_.free_all();
  head_ = tail_ = nullptr;
  count_ = 0;
}

bool zrv2_pattern_class_map::is_mapped(const ZRV2_g_node* g) const {
  return mapped_ != nullptr && g != nullptr && mapped_->is_marked(g);
}

zrv2_pattern_class_record* zrv2_pattern_class_map::record_of(const ZRV2_g_node* g) const {
  if (!has_key(g) || !is_mapped(g)) return nullptr;
  return index_.find(g->identity_class);
}

// Scans the stars from the beginning each time and returns the first end the fill has not reached,
// or null when all are done. Progress is held in the marks alone.
ZRV2_g_node* zrv2_pattern_class_map::next_seed() const {
  ZRV2_g_node* seed = nullptr;
  zrv2_walk::for_active_links(pattern_->end_links, [&](ZRV2_h_node* link) {
    if (seed != nullptr) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->kind != PATTERN) return;
    // A geometry the fill reached is done with, mapped or not (a geometry without an index key is
    // never mapped, and taking it again would never end the scan).
    for (ZRV2_g_node* end : {d->get_star_first_end(), d->get_star_second_end()})
      if (end != nullptr && !is_mapped(end) && !reached_->is_marked(end)) {
        seed = end;
        return;
      }
  });
  return seed;
}

void zrv2_pattern_class_map::fill() {
  if (!zrv2_walk::usable(*mapped_) || !zrv2_walk::usable(*reached_)) return;
  ZRV2_stack<ZRV2_g_node> work;
  offset_stack offsets;
  ZRV2_stack<ZRV2_g_node> found;
  offset_stack found_steps;
  while (ZRV2_g_node* const seed = next_seed()) {
    // Each seed opens a new class and stands at offset 0. It names the root even when it has no
    // index key and so gets no record of its own.
    current_root_ = seed;
    work.push(seed);
    offsets.push(0);
    // Marked when pushed, not when popped, so a geometry waiting on the stack cannot be pushed
    // again with another offset.
    reached_->mark(seed);
    while (!work.empty()) {
      ZRV2_g_node* const g = work.pop();
      const std::int32_t d = offsets.pop();
      // The mapped mark covers a whole identity group, so a second member of a group finds it set
      // and makes no second record. Its links are still followed.
      if (!is_mapped(g) && has_key(g)) {
        zrv2_pattern_class_record* const r = new_record(g, current_root_, d);
        // Records are appended while one root is being worked, so the records of a class lie side
        // by side in the list. join finds the extent of a class by relying on this.
        r->prev = tail_;
        if (tail_ != nullptr) tail_->next = r;
        else head_ = r;
        tail_ = r;
      }
      // Neighbours.
      zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const k = zrv2_walk::constraint_of(link);
        if (k == nullptr) return;
        ZRV2_g_node* next = nullptr;
        std::int32_t step = 0;
        if (zrv2_walk::is_identity(k) || (k->kind == PARALLEL && g->is_angle_resolved() != 0)) {
          next = zrv2_walk::far_node(link);
        } else if (k->kind == PATTERN) {
          // Stars of other patterns are not followed: their step counts belong to a different
          // pattern and cannot be added to these offsets.
          if (zrv2_link_pattern_node(link) != pattern_) return;
          next = link->star_partner();
          if (next == nullptr || !step_between(k, g, next, &step)) return;
        } else {
          return;
        }
        if (next == nullptr || reached_->is_marked(next)) return;
        std::int32_t sum = 0;
        // An offset outside 32 bits ends this path before the mark is set, so the geometry can
        // still be reached another way.
        if (!add_offsets(d, step, &sum)) return;
        reached_->mark(next);
        found.push(next);
        found_steps.push(sum);
      });
      // Last collected first.
      while (!found.empty()) {
        // Moving the neighbours over reverses them. Links met as A, B, C are pushed C, B, A, so A
        // is popped next and the walk goes down the links in list order.
        work.push(found.pop());
        offsets.push(found_steps.pop());
      }
    }
  }
  // join inserts through link_after and link_front, neither of which updates tail_, so it is not
  // kept beyond the fill.
  tail_ = nullptr;
}

// Makes, indexes and marks the record but does not put it in the list. The caller links it, next
// to its class, because the right place depends on the case.
zrv2_pattern_class_record* zrv2_pattern_class_map::new_record(ZRV2_g_node* g, ZRV2_g_node* root, std::int32_t offset) {
  zrv2_pattern_class_record* const r = pool_.take();
  r->geometry = g;
  r->pattern = pattern_;
  r->root = root;
  r->offset = offset;
  index_.reserve();
  index_.insert(g->identity_class, r);
  // Marking the whole group lets any member pass is_mapped and then find this record through the
  // shared class number.
  g->mark_identity_group(*mapped_, nullptr, nullptr);
  ++count_;
  return r;
}

void zrv2_pattern_class_map::link_after(zrv2_pattern_class_record* at, zrv2_pattern_class_record* r) {
  r->prev = at;
  // at->next is read here and on the next line before it is overwritten; otherwise the rest of the
  // list would be lost.
  r->next = at->next;
  if (at->next != nullptr) at->next->prev = r;
  at->next = r;
}

void zrv2_pattern_class_map::link_front(zrv2_pattern_class_record* r) {
  r->prev = nullptr;
  r->next = head_;
  if (head_ != nullptr) head_->prev = r;
  head_ = r;
}

void zrv2_pattern_class_map::unlink(zrv2_pattern_class_record* r) {
  if (r->prev != nullptr) r->prev->next = r->next;
  else head_ = r->next;
  if (r->next != nullptr) r->next->prev = r->prev;
  r->prev = r->next = nullptr;
}

// With a at offset 2 and b at 5 the answer is 3; asked the other way round it is -3. Geometries in
// different classes have no common root to measure from and give 0.
int zrv2_pattern_class_map::relative_offset(ZRV2_g_node* a, ZRV2_g_node* b, std::int32_t* offset) const {
  if (a == nullptr || b == nullptr) return 0;
  // Members of one identity group coincide, so this holds even when the group has no record.
  if (has_key(a) && a->identity_class == b->identity_class) {
    if (offset != nullptr) *offset = 0;
    return 1;
  }
  zrv2_pattern_class_record* const ra = record_of(a);
  zrv2_pattern_class_record* const rb = record_of(b);
  if (ra == nullptr || rb == nullptr || ra->root != rb->root) return 0;
  std::int32_t k = 0;
  if (!add_offsets(rb->offset, -ra->offset, &k)) return 0;
  if (offset != nullptr) *offset = k;
  return 1;
}

// Keeps two rules: offsets within a class are measured from one root, and the records of a class
// stay adjacent in the list. The cases below are both mapped, one mapped and neither mapped.
int zrv2_pattern_class_map::join(ZRV2_g_node* a, ZRV2_g_node* b, std::int32_t k) {
  if (mapped_ == nullptr || !zrv2_walk::usable(*mapped_) || !has_key(a) || !has_key(b)) return 0;
  if (a->identity_class == b->identity_class) return 1;  // one identity group: offset 0 already
  zrv2_pattern_class_record* const ra = index_.find(a->identity_class);
  zrv2_pattern_class_record* const rb = index_.find(b->identity_class);
  if (ra != nullptr && rb != nullptr) {
    // Already one class: the recorded offsets stand and k is not compared with them.
    if (ra->root == rb->root) return 1;
    // b's class moves whole into a's class, right after a's record.
    ZRV2_g_node* const old_root = rb->root;
    // The shift carries b to offset(a) + k and the rest of its class by the same amount. With a at
    // 2, k = 3 and b at 1 the shift is 4, so b lands on 5 and a classmate at 0 lands on 4.
    const std::int64_t shift = static_cast<std::int64_t>(ra->offset) + k - rb->offset;
    zrv2_pattern_class_record* first = rb;
    while (first->prev != nullptr && first->prev->root == old_root) first = first->prev;
    zrv2_pattern_class_record* last = rb;
    while (last->next != nullptr && last->next->root == old_root) last = last->next;
    zrv2_pattern_class_record* at = ra;
    for (zrv2_pattern_class_record* r = first; r != nullptr;) {
      // Read before unlink, which sets r->next to null. Stopping at `last` keeps the loop from
      // running into the next class.
      zrv2_pattern_class_record* const next = r == last ? nullptr : r->next;
      r->root = ra->root;
      r->offset = static_cast<std::int32_t>(r->offset + shift);
      unlink(r);
      link_after(at, r);
      // Advancing the insertion point keeps the moved records in their old order.
      at = r;
      r = next;
    }
    return 1;
  }
  if (ra != nullptr) {
    link_after(ra, new_record(b, ra->root, static_cast<std::int32_t>(static_cast<std::int64_t>(ra->offset) + k)));
    return 1;
  }
  if (rb != nullptr) {
    // Here a is the new one, and b is a after k steps, so a lies k steps before b: b at 5 with k =
    // 2 puts a at 3.
    link_after(rb, new_record(a, rb->root, static_cast<std::int32_t>(static_cast<std::int64_t>(rb->offset) - k)));
    return 1;
  }
  zrv2_pattern_class_record* const na = new_record(a, a, 0);
  zrv2_pattern_class_record* const nb = new_record(b, a, k);
  // b goes to the front first and a before it, so the list begins with a, b and the new class is
  // adjacent from the start.
  link_front(nb);
  link_front(na);
  return 1;
}
