#pragma once
// The row lists of a subdiagram: intrusive node lists of matrix rows whose owner is the subdiagram
// (a row reaches its subdiagram through its list). The lists never own their rows; the subdiagram
// erases them (ZRV2_row_list::erase_all) before each attempt and when it ends.

#include "nodes/node.h"

class ZRV2_matrix_row;
class ZRV2_subdiagram;

class ZRV2_row_list : public ZRV2_node_list {
 public:
  explicit ZRV2_row_list(ZRV2_subdiagram* owner_ = nullptr) : owner(owner_) {}

  // Chain flag := 1 (resp. 0) on every row of the list.
  void set_chain_flags();
  void clear_chain_flags();
  // Calls f(row) on every row, forward from the head. The function may not unlink rows.
  template <class F>
  void for_each(F&& f) {
    ZRV2_node* const first = head;
    if (first == nullptr) return;
    ZRV2_node* n = first;
    do {
      ZRV2_node* const following = n->next;
      f(as_row(n));
      n = following;
    } while (n != nullptr && n != first && head == first);
  }
  // Erases every row (unlink and delete), head first.
  void erase_all();

  ZRV2_subdiagram* owner = nullptr;  // the subdiagram that owns the list; not owned

 private:
  static ZRV2_matrix_row* as_row(ZRV2_node* node);
};

class ZRV2_inequality_list : public ZRV2_row_list {
 public:
  using ZRV2_row_list::ZRV2_row_list;
};

class ZRV2_dependence_list : public ZRV2_row_list {
 public:
  using ZRV2_row_list::ZRV2_row_list;
};

// The subdiagram of the list a node is in; null when it is in no row list.
ZRV2_subdiagram* zrv2_row_subdiagram(const ZRV2_node* row);
