/*
 * Tracks node addresses in a hash table and keeps each entered node's handle_registry pointer in
 * step with it. Entering, forgetting and lookup share one probe, slot_of, which starts at home_of
 * and needs an allocated table with an empty slot. So enter grows the table before probing, while
 * forget and is_live first check count_.
 */
#include "manager/handle_registry.h"

#include "nodes/s_node.h"

namespace {

constexpr std::size_t kFirstCapacity = 16;
constexpr std::uint64_t kFibonacciMultiplier = 0x9E3779B97F4A7C15ull;

}  // namespace

ZRV2_handle_registry::~ZRV2_handle_registry() {
  for (std::size_t i = 0; i < capacity_; ++i)
    if (const ZRV2_s_node* entry = slots_[i]) const_cast<ZRV2_s_node*>(entry)->handle_registry = nullptr;
}

std::size_t ZRV2_handle_registry::home_of(const ZRV2_s_node* node) const {
  // Nodes are at least 16-byte aligned: the low bits carry nothing.
  const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node) >> 4);
  return static_cast<std::size_t>((bits * kFibonacciMultiplier) >> 32) & (capacity_ - 1);
}

std::size_t ZRV2_handle_registry::slot_of(const ZRV2_s_node* node) const {
  std::size_t i = home_of(node);
  while (slots_[i] != nullptr && slots_[i] != node) i = (i + 1) & (capacity_ - 1);
  return i;
}

void ZRV2_handle_registry::grow() {
  const std::size_t old_capacity = capacity_;
  const std::size_t new_capacity = old_capacity == 0 ? kFirstCapacity : 2 * old_capacity;
  // Allocating before any member changes leaves the old table intact if this throws.
  auto fresh = std::make_unique<const ZRV2_s_node*[]>(new_capacity);  // value-initialised: all empty
  std::unique_ptr<const ZRV2_s_node*[]> old = std::move(slots_);
  slots_ = std::move(fresh);
  capacity_ = new_capacity;
  // slot_of reads slots_ and capacity_, so both must already describe the new table here.
  for (std::size_t i = 0; i < old_capacity; ++i)
    if (const ZRV2_s_node* entry = old[i]) slots_[slot_of(entry)] = entry;
}

void ZRV2_handle_registry::enter(ZRV2_s_node* node) {
  if (node == nullptr) return;
  // Keeps an empty slot to end every probe: with 16 slots the eighth entry fits (16 > 16 is
  // false), the ninth doubles to 32.
  if (2 * (count_ + 1) > capacity_) grow();
  const std::size_t i = slot_of(node);
  if (slots_[i] == nullptr) {
    slots_[i] = node;
    ++count_;
  }
  node->handle_registry = this;
}

void ZRV2_handle_registry::forget(ZRV2_s_node* node) {
  if (node == nullptr) return;
  if (node->handle_registry == this) node->handle_registry = nullptr;
  if (count_ == 0) return;
  std::size_t hole = slot_of(node);
  if (slots_[hole] == nullptr) return;
  slots_[hole] = nullptr;
  --count_;
  // Entries after the hole whose home does not lie cyclically in (hole, i] move back into it, so
  // every entry stays reachable from its home without a gap.
  const std::size_t mask = capacity_ - 1;
  for (std::size_t i = (hole + 1) & mask; slots_[i] != nullptr; i = (i + 1) & mask) {
    const std::size_t home = home_of(slots_[i]);
    // Compares cyclic distances from home and from the hole. With mask 15, hole 15 and i 1, home
    // 14 gives 3 >= 2 and moves; home 0 gives 1 and stays.
    if (((i - home) & mask) >= ((i - hole) & mask)) {
      slots_[hole] = slots_[i];
      slots_[i] = nullptr;
      hole = i;
    }
  }
}

void ZRV2_handle_registry::release_all() {
  for (std::size_t i = 0; i < capacity_; ++i) {
    if (const ZRV2_s_node* entry = slots_[i]) const_cast<ZRV2_s_node*>(entry)->handle_registry = nullptr;
    slots_[i] = nullptr;
  }
  count_ = 0;
}

bool ZRV2_handle_registry::is_live(const ZRV2_s_node* node) const {
  return node != nullptr && count_ != 0 && slots_[slot_of(node)] == node;
}
