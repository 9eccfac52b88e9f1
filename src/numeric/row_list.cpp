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
