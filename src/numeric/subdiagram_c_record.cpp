/*
 * Keeps one state per equation for a value node in step with the row that answers for it, and
 * finds that record again through the node's value source.
 */
#include "numeric/subdiagram_c_record.h"

#include <algorithm>

#include "numeric/matrix_row.h"
#include "nodes/v_node.h"

ZRV2_subdiagram_c_record::ZRV2_subdiagram_c_record(ZRV2_v_node* node_, int equation_count) : node(node_) {
  if (node != nullptr) resize(equation_count);
}

void ZRV2_subdiagram_c_record::resize(int count) {
  if (count < 0) count = 0;
  if (state_count() == count) return;
  states.assign(static_cast<std::size_t>(count), kStateActive);
}

void ZRV2_subdiagram_c_record::attach_row(ZRV2_matrix_row* row_) {
  if (row_ == nullptr) return;
  resize(row_->equation_count);
  row = row_;
}

int ZRV2_subdiagram_c_record::set_all_states(std::int32_t value) {
  std::fill(states.begin(), states.end(), value);
  return state_count();
}

std::int32_t ZRV2_subdiagram_c_record::highest_state() const {
  std::int32_t best = 0;
  // Taking entry 0 unconditionally lets an array of only negative states answer its true maximum:
  // -3 and -1 give -1, not the initial 0.
  for (std::size_t i = 0; i < states.size(); ++i)
    if (i == 0 || states[i] > best) best = states[i];
  return best;
}

ZRV2_subdiagram_c_record* zrv2_c_record_of(ZRV2_v_node* node) {
  if (node == nullptr) return nullptr;
  return dynamic_cast<ZRV2_subdiagram_c_record*>(node->value_source());
}
