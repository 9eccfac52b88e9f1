#include "numeric/row_list.h"

#include "numeric/matrix_row.h"

ZRV2_matrix_row* ZRV2_row_list::as_row(ZRV2_node* node) { return static_cast<ZRV2_matrix_row*>(node); }

void ZRV2_row_list::set_chain_flags() {
  for_each([](ZRV2_matrix_row* row) { row->chain_flag = 1; });
}

void ZRV2_row_list::clear_chain_flags() {
  for_each([](ZRV2_matrix_row* row) { row->chain_flag = 0; });
}

void ZRV2_row_list::erase_all() {
  while (head != nullptr) head->erase();
}

ZRV2_subdiagram* zrv2_row_subdiagram(const ZRV2_node* row) {
  if (row == nullptr || row->next == nullptr) return nullptr;
  const ZRV2_row_list* const list = dynamic_cast<const ZRV2_row_list*>(row->owner_list);
  return list != nullptr ? list->owner : nullptr;
}

ZRV2_row_heap_object::ZRV2_row_heap_object(ZRV2_matrix_row* row_)
    : ZRV2_heap_object(row_, row_ != nullptr ? static_cast<double>(row_->row_index()) : 0.0), row_(row_) {}

namespace {
bool row_heap_compare(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  return zrv2_heap_key(a) >= zrv2_heap_key(b);
}
}  // namespace

ZRV2_row_heap::ZRV2_row_heap() : ZRV2_heap(row_heap_compare) {}

bool ZRV2_row_heap::compare_entries(ZRV2_heap_object* a, ZRV2_heap_object* b) { return row_heap_compare(a, b, b, this); }
