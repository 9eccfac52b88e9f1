#pragma once
// A dependence row's reference to one row whose derivatives it chains: the row (not owned) and the
// row's difference quotients by the driver's freedoms (equations x 6), with the flags of the
// current Jacobian. The references of one dependence row live in its ZRV2_row_ref_list, which it owns.

#include <cstdint>

#include "numeric/matrix_row.h"

class ZRV2_row_ref : public ZRV2_node {
 public:
  // Linked as the head of `list`; a matrix of the row's equation count x 6 zeros; flags clear.
  ZRV2_row_ref(ZRV2_matrix_row* row_, ZRV2_node_list* list, std::uint32_t* mark_pool);
  // Unlinks the reference (its matrix goes with it).
  ~ZRV2_row_ref() override;

  zrv2_matrix derivatives;         // entry (e, k): d equation e / d driver freedom k
  ZRV2_matrix_row* row = nullptr;  // not owned
  std::int32_t invalid = 0;        // the last placement moved a help parameter out of range
  std::int32_t computed = 0;       // a difference column was written in the current Jacobian
};

class ZRV2_row_ref_list : public ZRV2_node_list {
 public:
  // Erases every reference.
  ~ZRV2_row_ref_list() override;
  // 1 when some reference is invalid.
  int any_invalid() const;
  void set_invalid(int value);
  void set_computed(int value);
  // Calls f(reference) forward from the head.
  template <class F>
  void for_each(F&& f) const {
    ZRV2_node* const first = head;
    if (first == nullptr) return;
    ZRV2_node* n = first;
    do {
      f(static_cast<ZRV2_row_ref*>(n));
      n = n->next;
    } while (n != nullptr && n != first);
  }
};
