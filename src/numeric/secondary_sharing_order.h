#pragma once
// ZRV2_secondary_sharing_order: the order in which a subdiagram's secondary records share freedoms
// with its primary ones. Records that can share come first, the smaller direction deviation first;
// then those that cannot, by record index. Until a deviation above rounding is pushed, the order is
// the record order and index_at(i) is i. One per subdiagram preparation; the subdiagram is not owned.

#include <vector>

#include "numeric/subdiagram.h"

class ZRV2_manager_globals;

class ZRV2_secondary_sharing_order {
 public:
  void set_subdiagram(ZRV2_subdiagram* subdiagram_) { subdiagram = subdiagram_; }
  // Drops the entries and makes room for one per secondary record of the subdiagram.
  void reset();
  // Appends (index, can share, deviation); the entry cannot share when |deviation| reaches the
  // context's angular resolution; a deviation above the relative tolerance asks for a sort.
  void push(int index, int can_share, double deviation, const ZRV2_manager_globals* context);
  // Heap-sorts the entries when a push asked for it.
  void sort();
  // Entry i's record index once sorted; i itself otherwise (or out of range).
  int index_at(int i) const;
  int count() const { return static_cast<int>(entries.size()); }

  ZRV2_subdiagram* subdiagram = nullptr;
  std::vector<ZRV2_secondary_order_entry> entries;
  int needs_sort = 0;
  int sorted = 0;
};
