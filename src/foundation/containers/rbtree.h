#pragma once
// R8K_rbtree: the kit's ordered map (a red-black tree by contract) from a key to a value. Keys are
// unique and ordered by operator<; inserting an existing key replaces its value. The tree owns its
// nodes and frees them all when it ends. ZRV2_int_pair is the ordered pair key of the visited-pair
// sets, compared by its first value, then its second.

#include <cstdint>
#include <map>

struct ZRV2_int_pair {
  std::int32_t first = 0;
  std::int32_t second = 0;

  friend bool operator<(const ZRV2_int_pair& a, const ZRV2_int_pair& b) {
    return a.first != b.first ? a.first < b.first : a.second < b.second;
  }
  friend bool operator==(const ZRV2_int_pair& a, const ZRV2_int_pair& b) {
    return a.first == b.first && a.second == b.second;
  }
};

template <class Key, class Value>
class R8K_rbtree {
 public:
  R8K_rbtree() = default;
  virtual ~R8K_rbtree() = default;
  R8K_rbtree(const R8K_rbtree&) = delete;
  R8K_rbtree& operator=(const R8K_rbtree&) = delete;

  // Adds the key with the value, or replaces the value of a key already present.
  void insert(const Key& key, const Value& value) { map_.insert_or_assign(key, value); }
  // True with the value (when `value` is given) for a key present; false otherwise.
  bool find(const Key& key, Value* value) const {
    const auto it = map_.find(key);
    if (it == map_.end()) return false;
    if (value != nullptr) *value = it->second;
    return true;
  }
  bool contains(const Key& key) const { return map_.find(key) != map_.end(); }
  std::size_t size() const { return map_.size(); }
  void clear() { map_.clear(); }

 private:
  std::map<Key, Value> map_;
};
