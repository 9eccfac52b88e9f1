#include "foundation/containers/flag.h"

#include "debug/warning.h"

void ZRV2_flag::note_marked(ZRV2_node*) {}

void ZRV2_flag::warn_exhausted() {
  // The callers promise never to hold more than 32 marks; one that does would silently mark
  // nothing, so say so.
  zrv2_print_warning("All 32 visit mark bits are in use: the new mark holds no bit");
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
