/*
 * Provides the bulk operations on a subdiagram's row lists, the heap ordering used to number rows,
 * and the pass that gathers their Jacobian entries in a fixed order.
 */
#include "numeric/row_list.h"

#include "numeric/dependence_rows.h"
#include "numeric/matrix_row.h"

// The cast is unchecked, so these lists may hold nothing but matrix rows.
ZRV2_matrix_row* ZRV2_row_list::as_row(ZRV2_node* node) { return static_cast<ZRV2_matrix_row*>(node); }

void ZRV2_row_list::set_chain_flags() {
  for_each([](ZRV2_matrix_row* row) { row->chain_flag = 1; });
}

void ZRV2_row_list::clear_chain_flags() {
  for_each([](ZRV2_matrix_row* row) { row->chain_flag = 0; });
}

// Each erase must unlink the row so that the head moves on; otherwise the loop would not end.
void ZRV2_row_list::erase_all() {
  while (head != nullptr) head->erase();
}

ZRV2_row_heap_object::ZRV2_row_heap_object(ZRV2_matrix_row* row_)
    : ZRV2_heap_object(row_, row_ != nullptr ? static_cast<double>(row_->row_index()) : 0.0), row_(row_) {}

namespace {
// For keys 7 and 3 this is true, so 7 stays below 3 and 3 is popped first.
bool row_heap_compare(ZRV2_heap_object* a, ZRV2_heap_object* b, ZRV2_heap_object*, ZRV2_heap*) {
  return zrv2_heap_key(a) >= zrv2_heap_key(b);
}
}  // namespace

ZRV2_row_heap::ZRV2_row_heap() : ZRV2_heap(row_heap_compare) {}

bool ZRV2_row_heap::compare_entries(ZRV2_heap_object* a, ZRV2_heap_object* b) {
  return row_heap_compare(a, b, b, this);
}

void zrv2_add_row_jacobians(ZRV2_row_list& rows, ZRV2_inequality_list& inequalities, ZRV2_dependence_list& dependences,
                            zrv2_jacobian_sink jacobian, zrv2_vector& column_scales) {
  rows.for_each([&](ZRV2_matrix_row* row) {
    if (row->active_equation_count() > 0) row->write_jacobian(jacobian, column_scales);
  });
  // An inactive inequality (equation count -1) may keep a stale first entry of 0: only rows with an
  // active equation take part.
  inequalities.for_each([&](ZRV2_matrix_row* row) {
    if (row->first_equation_index() >= 0 && row->active_equation_count() > 0)
      row->write_jacobian(jacobian, column_scales);
  });
  // The dependence rows chain the entries that the other rows wrote, so they come last.
  dependences.for_each([&](ZRV2_matrix_row* row) {
    // This pre-pass finishes for the whole list before the first dependence row writes its
    // entries.
    if (auto* const dependence = dynamic_cast<ZRV2_dependence_row*>(row)) dependence->prepare_jacobian(jacobian);
  });
  dependences.for_each([&](ZRV2_matrix_row* row) { row->write_jacobian(jacobian, column_scales); });
}
