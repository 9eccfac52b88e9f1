#pragma once
// Journal helpers shared by the node enquiry functions.

#include "interface/journal_file.h"

// The first `shown` entries of an output array: "[" entries "]"; "NULL" for a null array with
// entries to show; "[" "]" when there is nothing to show.
template <class T>
R8K_journal_call& zrv2_write_shown_entries(R8K_journal_call& call, T* const* array, int shown) {
  if (shown <= 0) return call.write_text("[").write_text("]");
  if (array == nullptr) return call.write_text("NULL");
  call.write_text("[");
  for (int i = 0; i < shown; ++i) call.write_pointer(array[i]);
  return call.write_text("]");
}
