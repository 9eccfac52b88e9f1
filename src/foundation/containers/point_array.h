#pragma once
// Arrays of plane points: ZRV2_point_array, growable with the doubling rule of the pointer array
// (a request for n more on a short array allocates 2 x (count + n)), and the small-buffer point
// arrays (10 points inline). Elements are plain (x, y) pairs copied byte-wise; every point below
// the count has been written or is (0, 0).

#include "foundation/containers/small_array.h"
#include "foundation/values/vector_2d.h"

class ZRV2_point_array {
 public:
  explicit ZRV2_point_array(int capacity = 0);
  ZRV2_point_array(const ZRV2_point_array& other);
  ZRV2_point_array& operator=(const ZRV2_point_array& other) {
    assign(other);
    return *this;
  }
  ~ZRV2_point_array();

  // Takes over the other's count and points; storage replaced by a block of the other's capacity
  // only when this capacity is below the other's count.
  void assign(const ZRV2_point_array& other);
  // Makes room for n more points (2 x (count + n) when short).
  void reserve(int n);
  // Address of point i, growing to i + 1 points (new ones (0, 0)) when i is beyond the count;
  // null for a negative index.
  ZRV2_vector_2d* at_grow(int i);
  // Stores point i, growing as at_grow does.
  void set_at(int i, const ZRV2_vector_2d& point);
  void push_back(const ZRV2_vector_2d& point) { set_at(count_, point); }
  // Growing: new points (0, 0); shrinking: count only.
  void resize(int n);
  // Later points move down one place. Out-of-range i does nothing.
  void remove_at(int i);

  // Point i; null outside 0 .. count - 1.
  const ZRV2_vector_2d* at(int i) const { return (i >= 0 && i < count_) ? items_ + i : nullptr; }
  ZRV2_vector_2d* at(int i) { return (i >= 0 && i < count_) ? items_ + i : nullptr; }
  int size() const { return count_; }
  int capacity() const { return capacity_; }
  void clear() { count_ = 0; }
  ZRV2_vector_2d* data() { return items_; }
  const ZRV2_vector_2d* data() const { return items_; }

 private:
  int capacity_ = 0;
  int count_ = 0;
  ZRV2_vector_2d* items_ = nullptr;  // owned block of capacity_ points
};

using ZRV2_small_point_array = ZRV2_small_array<ZRV2_vector_2d>;

inline void zrv2_small_point_array_release(ZRV2_small_point_array* array) { zrv2_small_array_release(array); }
