/*
 * Creates and unlinks references whose lifetime is bound to a list, and reads or overwrites flags
 * across that whole list.
 */
#include "numeric/row_reference.h"

namespace {
constexpr int kDriverFreedoms = 6;
}  // namespace

ZRV2_row_ref::ZRV2_row_ref(ZRV2_matrix_row* row_, ZRV2_node_list* list, std::uint32_t* mark_pool)
    : ZRV2_node(list, mark_pool, nullptr),
      derivatives(row_ != nullptr ? row_->entry_count() : 0, kDriverFreedoms),
      row(row_) {
  derivatives.set_zero();
}

ZRV2_row_ref::~ZRV2_row_ref() { unlink(); }

// Reads head again after each erase, so every erase must take its node out of the list, or the
// loop would not end.
ZRV2_row_ref_list::~ZRV2_row_ref_list() {
  while (head != nullptr) head->erase();
}

int ZRV2_row_ref_list::any_invalid() const {
  int found = 0;
  for_each([&](const ZRV2_row_ref* r) {
    if (r->invalid != 0) found = 1;
  });
  return found;
}

void ZRV2_row_ref_list::set_invalid(int value) {
  for_each([&](ZRV2_row_ref* r) { r->invalid = value; });
}

void ZRV2_row_ref_list::set_computed(int value) {
  for_each([&](ZRV2_row_ref* r) { r->computed = value; });
}
