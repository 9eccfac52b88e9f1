#include "foundation/containers/flag.h"

#include "debug/warning.h"
#include "nodes/node.h"

namespace {

// Lowest bit that is clear in the pool word; 0 when all 32 are taken.
std::uint32_t lowest_clear_bit(std::uint32_t pool) {
  std::uint32_t bit = 1;
  while (bit != 0 && (pool & bit) != 0) bit <<= 1;
  return bit;
}

}  // namespace

ZRV2_flag::ZRV2_flag(std::uint32_t* pool) : pool_(pool) { acquire(); }

void ZRV2_flag::note_marked(ZRV2_node*) {}

void ZRV2_flag::acquire() {
  if (pool_ == nullptr) {
    bit_ = 0;
    return;
  }
  bit_ = lowest_clear_bit(*pool_);
  if (bit_ == 0) {
    // The callers promise never to hold more than 32 marks; one that does would silently mark
    // nothing, so say so.
    zrv2_print_warning("All 32 visit mark bits are in use: the new mark holds no bit");
    return;
  }
  *pool_ |= bit_;
}

std::uint32_t ZRV2_flag::release() {
  const std::uint32_t mask = ~bit_;
  if (pool_ != nullptr) *pool_ &= mask;
  bit_ = 0;
  return mask;
}

void ZRV2_flag::mark(ZRV2_node* node) {
  if (node == nullptr) return;
  node->mark_word |= bit_;
  note_marked(node);
}

bool ZRV2_flag::is_marked(const ZRV2_node* node) const { return node != nullptr && (node->mark_word & bit_) != 0; }

void ZRV2_flag::clear_mark(ZRV2_node* node) const {
  if (node != nullptr) node->mark_word &= ~bit_;
}

bool zrv2_mask_all_set(std::uint32_t mask, std::uint32_t word) { return (mask & word) == mask; }

void zrv2_switch_on(int* word) {
  if (word != nullptr) *word = 1;
}

void zrv2_switch_off(int* word) {
  if (word != nullptr) *word = 0;
}

void zrv2_clear_two_words(int* first, int* second) {
  if (first != nullptr) *first = 0;
  if (second != nullptr) *second = 0;
}

int zrv2_read_word(const int* word) { return word != nullptr ? *word : 0; }
