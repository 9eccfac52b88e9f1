#pragma once
// An index from plain keys (pointers, integers) to plain values, for the memos that live through one
// pass: open addressing with linear probing in one array, so an entry costs no allocation of its
// own and emptying keeps the storage for the next use. Emptying takes constant time: a slot is in
// use only while it carries the index's current stamp, and emptying moves the stamp on. It is only
// ever asked about one key; nothing walks its entries, so no answer depends on where a key lands.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

template <class Key, class Value>
class ZRV2_flat_index {
  static_assert(std::is_trivially_copyable_v<Key> && std::is_trivially_copyable_v<Value>,
                "flat indexes hold plain keys and values");
  static_assert(sizeof(Key) <= sizeof(std::uint64_t), "keys are hashed as one word");

 public:
  // The value of `key`, or null when the key is not held. Valid until the next insertion.
  const Value* find(const Key& key) const {
    if (count_ == 0) return nullptr;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
      const slot& s = slots_[i];
      if (s.stamp != stamp_) return nullptr;
      if (same(s.key, key)) return &s.value;
    }
  }
  // Sets the value of `key`, adding the key when it is not held.
  void assign(const Key& key, const Value& value) {
    if ((count_ + 1) * 4 > slots_.size() * 3) grow();
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
      slot& s = slots_[i];
      if (s.stamp != stamp_) {
        s.stamp = stamp_;
        s.key = key;
        s.value = value;
        ++count_;
        return;
      }
      if (same(s.key, key)) {
        s.value = value;
        return;
      }
    }
  }
  // Forgets every key; the storage stays.
  void clear() {
    if (count_ == 0) return;
    count_ = 0;
    if (++stamp_ != 0) return;
    // The stamp wrapped: no slot may keep an old one that would read as current.
    for (slot& s : slots_) s.stamp = 0;
    stamp_ = 1;
  }
  std::size_t size() const { return count_; }

 private:
  struct slot {
    Key key;
    Value value;
    std::uint32_t stamp;  // in use while it equals the index's stamp
  };

  static bool same(const Key& a, const Key& b) { return std::memcmp(&a, &b, sizeof(Key)) == 0; }
  static std::size_t hash(const Key& key) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &key, sizeof(Key) < sizeof(bits) ? sizeof(Key) : sizeof(bits));
    bits ^= bits >> 33;
    bits *= 0xff51afd7ed558ccdULL;
    bits ^= bits >> 33;
    return static_cast<std::size_t>(bits);
  }
  void grow() { rehash(slots_.empty() ? 16 : slots_.size() * 2); }
  void rehash(std::size_t size) {
    std::vector<slot> old;
    old.swap(slots_);
    const std::uint32_t old_stamp = stamp_;
    slots_.assign(size, slot{Key{}, Value{}, 0});
    stamp_ = 1;
    count_ = 0;
    for (const slot& s : old)
      if (s.stamp == old_stamp) assign(s.key, s.value);
  }

  std::vector<slot> slots_;  // a power of two in size, at most three quarters used
  std::size_t count_ = 0;
  std::uint32_t stamp_ = 1;  // never 0, the stamp of a slot never used
};
