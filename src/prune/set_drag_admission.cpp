/*
 * Decides, drag by drag, whether another member of a set may be dragged, and remembers what was
 * admitted in one small entry per set. An admission call finds the node's set, looks up or creates
 * its entry in a chained hash map keyed by the set's address, and tests the node against the slots
 * already filled. Answers therefore depend on the order of the calls. The stack of sets runs
 * parallel to the map so that the destructor can find every entry again.
 */
#include "prune/set_drag_admission.h"

#include <iterator>

#include "nodes/geometry_node.h"

namespace {

// Bucket counts of the admission map.
constexpr std::size_t kPrimes[] = {23,       53,        113,       251,       509,        1019,      2039,
                                   4079,     8179,      16369,     32749,     65521,      131063,    262133,
                                   524269,   1048571,   2097143,   4194287,   8388587,    16777183,  33554393,
                                   67108837, 134217689, 268435399, 536870879, 1073741789, 2147483647};

bool is_special_code(int code) { return (code >= 2 && code <= 6) || code == 8; }
bool is_position_code(int code) { return code == 0 || code == 1 || code == 9; }

}  // namespace

// Must give the map its first 23 buckets, because bucket_of takes a remainder by the bucket count
// and would divide by zero.
zrv2_set_drag_admission::zrv2_set_drag_admission() { resize(0); }

zrv2_set_drag_admission::~zrv2_set_drag_admission() {
  while (const ZRV2_g_node* set = sets_.pop()) remove(set);
  // Entries whose set never reached the stack (none in normal use) go with the buckets.
  for (std::size_t b = 0; b < bucket_count_; ++b) {
    while (entry* e = buckets_[b]) {
      buckets_[b] = e->next;
      delete e;
    }
  }
  delete[] buckets_;
}

std::size_t zrv2_set_drag_admission::bucket_of(const ZRV2_g_node* set) const {
  return static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(set) % bucket_count_);
}

void zrv2_set_drag_admission::resize(std::size_t n) {
  std::size_t target = kPrimes[std::size(kPrimes) - 1];
  for (std::size_t p : kPrimes) {
    if (p >= n) {
      target = p;
      break;
    }
  }
  if (target == bucket_count_) return;
  // The trailing parentheses null every chain head; the chain walks rely on that to end.
  entry** const fresh = new entry*[target]();
  for (std::size_t b = 0; b < bucket_count_; ++b) {
    while (entry* e = buckets_[b]) {
      buckets_[b] = e->next;
      const std::size_t nb = static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(e->set) % target);
      e->next = fresh[nb];
      fresh[nb] = e;
    }
  }
  delete[] buckets_;
  buckets_ = fresh;
  bucket_count_ = target;
}

zrv2_set_drag_admission::entry* zrv2_set_drag_admission::find(const ZRV2_g_node* set) const {
  for (entry* e = buckets_[bucket_of(set)]; e != nullptr; e = e->next)
    if (e->set == set) return e;
  return nullptr;
}

zrv2_set_drag_admission::entry* zrv2_set_drag_admission::insert(const ZRV2_g_node* set) {
  // Growth comes before bucket_of, since the bucket depends on the count: the 24th entry asks for
  // 46 and gets 53 buckets.
  if (count_ >= bucket_count_) resize(2 * count_);
  entry* const e = new entry;
  e->set = set;
  const std::size_t b = bucket_of(set);
  e->next = buckets_[b];
  buckets_[b] = e;
  ++count_;
  return e;
}

void zrv2_set_drag_admission::remove(const ZRV2_g_node* set) {
  entry** link = &buckets_[bucket_of(set)];
  while (*link != nullptr && (*link)->set != set) link = &(*link)->next;
  if (*link == nullptr) return;
  entry* const e = *link;
  *link = e->next;
  delete e;
  --count_;
  // With 53 buckets, 12 entries ask for 24 and stay at 53; 11 entries ask for 22 and drop to 23.
  if (4 * count_ < bucket_count_) resize(2 * count_);
}

int zrv2_set_drag_admission::admit(ZRV2_g_node* node, int drag_code) {
  if (node == nullptr) return 1;
  ZRV2_g_node* const set = node->containing_set(0);
  if (set == nullptr) return 1;
  return admit_in_set(set, set->kind() == kGKindSet, node, drag_code);
}

int zrv2_set_drag_admission::admit_in_set(const ZRV2_g_node* set, bool rigid, ZRV2_g_node* node, int drag_code) {
  if (node == nullptr || set == nullptr) return 1;
  entry* r = find(set);
  if (r == nullptr) {
    r = insert(set);
    sets_.push(set);
  }
  // In a set that is not rigid, two filled slots still leave room for one special drag.
  if (r->first != nullptr && r->second != nullptr && (rigid || r->special != nullptr)) return 0;
  if (is_special_code(drag_code)) {
    if (r->special != nullptr) return 0;
    r->special = node;
    return 1;
  }
  if (!is_position_code(drag_code)) return 1;
  const int kind = node->kind();
  if (kind == kGKindLine) {
    // Lines fill the second slot first, leaving the first to geometry compared by location: a line
    // and then a point end as second and first.
    if (r->second == nullptr) {
      r->second = node;
      return 1;
    }
    if (node->same_direction_class(r->second) != 0) return 0;
    if (r->first != nullptr) return 1;
    r->first = node;
    return 1;
  }
  if (zrv2_is_internal_kind(kind)) return 1;
  if (r->first != nullptr) {
    // Classes of zero or below never count as a match, so two such nodes are not taken for
    // identical.
    if (node->identity_class > 0 && node->identity_class == r->first->identity_class) return 0;
    if (node->same_location_class(r->first) != 0) return 0;
    if (r->second != nullptr) return 1;
    r->second = node;
    return 1;
  }
  r->first = node;
  return 1;
}
