// The summary of a system's pending change notes: its recount from the nodes and the consumption of
// the notes after an evaluation.

#include "evaluate/dimension_system.h"

void ZRV2_idimension_system::recount_change_state() {
  if (change_state != kChangeUnknown) return;
  int summary = kChangeUnknown;
  summary = d_list.fold_change_codes(summary);
  summary = internal_d_list.fold_change_codes(summary);
  if (extra_d_list != nullptr) summary = extra_d_list->fold_change_codes(summary);
  summary = r_list.fold_change_codes(summary);
  summary = internal_r_list.fold_change_codes(summary);
  summary = e_list.fold_change_codes(summary);
  summary = unknown_list.fold_change_codes(summary);
  summary = resolved_list.fold_change_codes(summary);
  summary = unresolved_list.fold_change_codes(summary);
  change_state = summary;
}

void ZRV2_idimension_system::consume_change_notes(int after_re_evaluate, int discard) {
  if (change_state == kChangeNone) return;
  if (after_re_evaluate != 0) {
    // Only the notes that last until the next re-evaluation go; a summary of 1 or 4 stays.
    if (change_state == kChangeReEvaluateNotes) {
      clear_change_notes(1);
      change_state = kChangeNone;
    } else if (change_state == kChangeBothNotes) {
      clear_change_notes(1);
      change_state = kChangeEvaluateNotes;
    }
    return;
  }
  if (discard != 0) {
    clear_change_notes(0);
    change_state = kChangeUnknown;
    return;
  }
  forget_incremental_state(0);
  clear_change_notes(0);
  change_state = kChangeNone;
}
