#pragma once
// The row lists of a subdiagram: intrusive node lists of matrix rows whose owner is the subdiagram
// (a row reaches its subdiagram through its list). The lists never own their rows; the subdiagram
// erases them (ZRV2_row_list::erase_all) before each attempt and when it ends.

#include "nodes/heap.h"
#include "nodes/node.h"
#include "numeric/jacobian_sink.h"

class ZRV2_matrix_row;
class ZRV2_subdiagram;

namespace Tarnis::zrv2::matrix::v1 {
class matrix;
class vector;
}  // namespace Tarnis::zrv2::matrix::v1

class ZRV2_row_list : public ZRV2_node_list {
 public:
  // The list kind bit of the row lists (this class and the two made from it), after the node list's
  // own kinds: a row finds its subdiagram with one read instead of a type comparison.
  static constexpr std::uint8_t kRowList = 8;
  static_assert((kRowList & (kGeometryList | kSystemList | kSetMemberList)) == 0);

  explicit ZRV2_row_list(ZRV2_subdiagram* owner_ = nullptr) : owner(owner_) { list_kind |= kRowList; }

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

class ZRV2_inequality_list final : public ZRV2_row_list {
 public:
  using ZRV2_row_list::ZRV2_row_list;
};

class ZRV2_dependence_list final : public ZRV2_row_list {
 public:
  using ZRV2_row_list::ZRV2_row_list;
};

// An entry of the row heap: the row and its first equation index as the key.
class ZRV2_row_heap_object : public ZRV2_heap_object {
 public:
  // Keyed by the row's first equation index (ZRV2_matrix_row::row_index); a null row keys 0.
  explicit ZRV2_row_heap_object(ZRV2_matrix_row* row_);
  ZRV2_matrix_row* row() const { return row_; }

 private:
  ZRV2_matrix_row* row_;  // not owned
};

// Orders rows for numbering: an entry stays below one whose key is not larger (key(a) >= key(b)), so
// pop answers the rows by ascending first equation index.
class ZRV2_row_heap : public ZRV2_heap {
 public:
  ZRV2_row_heap();
  bool compare_entries(ZRV2_heap_object* a, ZRV2_heap_object* b) override;
};
// Adds the Jacobian entries of a subdiagram's rows, in list order, scaled by `column_scales`: every
// row of `rows` with an active equation, then every active inequality row (first equation index 0
// or above and an active equation), then the dependence rows: first the pre-pass of each, then
// their entries.
void zrv2_add_row_jacobians(ZRV2_row_list& rows, ZRV2_inequality_list& inequalities, ZRV2_dependence_list& dependences,
                            zrv2_jacobian_sink jacobian, Tarnis::zrv2::matrix::v1::vector& column_scales);

// The subdiagram of the list a node is in; null when it is in no row list. Called for every entry a
// row writes, so kept inline.
inline ZRV2_subdiagram* zrv2_row_subdiagram(const ZRV2_node* row) {
  if (row == nullptr || row->next == nullptr) return nullptr;
  const ZRV2_node_list* const list = row->owner_list;
  if (list == nullptr || (list->list_kind & ZRV2_row_list::kRowList) == 0) return nullptr;
  return static_cast<const ZRV2_row_list*>(list)->owner;
}
