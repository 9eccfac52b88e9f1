// Change notes of a dimension system: the application's reports that it changed a node, kept on the
// node with their persistence, summarised in change_state, and consumed after evaluations.

#include "evaluate/dimension_system.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kNoNote = 2;

bool is_persistence(int persistence) {
  return persistence == CHANGED_UNTIL_RE_EVALUATE || persistence == CHANGED_UNTIL_EVALUATE;
}

// One node's code folded into the summary (2 no note, 0 until re-evaluate, 1 until evaluate).
int fold_note(int summary, int code) {
  switch (summary) {
    case kChangeNone:
    case kChangeUnknown:
      if (code == CHANGED_UNTIL_RE_EVALUATE) return kChangeReEvaluateNotes;
      if (code == CHANGED_UNTIL_EVALUATE) return kChangeEvaluateNotes;
      if (code == kNoNote) return kChangeNone;
      return summary;
    case kChangeEvaluateNotes:
      return code == CHANGED_UNTIL_RE_EVALUATE ? kChangeBothNotes : summary;
    case kChangeReEvaluateNotes:
      return code == CHANGED_UNTIL_EVALUATE ? kChangeBothNotes : summary;
    default:
      return summary;
  }
}

// Steps 4 to 6 of noting a change, once the node holds the new note; `previous` is its former code.
void fold_new_note(ZRV2_idimension_system* system, int previous, int persistence) {
  if (system->incremental_state == 1 || system->incremental_state == 3) system->incremental_state = 2;
  int& summary = system->change_state;
  if (summary == kChangeNone)
    summary = persistence == CHANGED_UNTIL_EVALUATE ? kChangeEvaluateNotes : kChangeReEvaluateNotes;
  else if ((summary == kChangeEvaluateNotes && persistence == CHANGED_UNTIL_RE_EVALUATE) ||
           (summary == kChangeReEvaluateNotes && persistence == CHANGED_UNTIL_EVALUATE))
    summary = kChangeBothNotes;
  // The node's earlier note of the other kind is gone: whether any such note remains is unknown.
  if (is_persistence(previous)) summary = kChangeUnknown;
}

}  // namespace

void ZRV2_idimension_system::note_changed(ZRV2_v_node* node, int persistence) {
  if (node == nullptr || !is_persistence(persistence)) return;
  if (evaluation_kind == kEvaluationAutodimension) return;
  const int previous = node->change_code;
  if (previous == persistence) return;
  node->invalidate_status(persistence);
  node->change_code = persistence;  // the base value node keeps no status to invalidate
  fold_new_note(this, previous, persistence);
}

void ZRV2_idimension_system::note_changed_d(ZRV2_d_node* node, int persistence) { note_changed(node, persistence); }

void ZRV2_idimension_system::note_changed_r(ZRV2_r_node* node, int persistence) { note_changed(node, persistence); }

void ZRV2_idimension_system::note_changed_g(ZRV2_g_node* node, int persistence) {
  if (node == nullptr || !is_persistence(persistence)) return;
  if (evaluation_kind == kEvaluationAutodimension) return;
  const int previous = node->change_persistence;
  if (previous == persistence) return;
  node->change_persistence = persistence;
  fold_new_note(this, previous, persistence);
}

void ZRV2_idimension_system::consume_change_notes(int after_re_evaluate, int discard) {
  if (change_state == kChangeNone) return;
  if (after_re_evaluate != 0) {
    if (change_state == kChangeReEvaluateNotes || change_state == kChangeBothNotes) {
      clear_change_notes(1);
      change_state = change_state == kChangeBothNotes ? kChangeEvaluateNotes : kChangeNone;
    }
    return;
  }
  if (discard != 0) {
    clear_change_notes(0);
    change_state = kChangeUnknown;
    return;
  }
  mark_resolved_modified(0);
  incremental_state = 0;
  clear_change_notes(0);
  change_state = kChangeNone;
}

void ZRV2_idimension_system::recount_change_state() {
  if (change_state != kChangeUnknown) return;
  int summary = kChangeUnknown;
  const auto fold_value = [&summary](ZRV2_v_node* v) { summary = fold_note(summary, v->change_code); };
  const auto fold_geometry = [&summary](ZRV2_g_node* g) { summary = fold_note(summary, g->change_persistence); };
  d_list.for_each_flat(fold_value);
  internal_d_list.for_each_flat(fold_value);
  if (extra_d_list != nullptr) extra_d_list->for_each_flat(fold_value);
  r_list.for_each_flat(fold_value);
  internal_r_list.for_each_flat(fold_value);
  e_list.for_each_flat(fold_value);
  unknown_list.for_each_deep(fold_geometry);
  resolved_list.for_each_deep(fold_geometry);
  unresolved_list.for_each_deep(fold_geometry);
  change_state = summary;
}

void ZRV2_idimension_system::mark_resolved_modified(int mark) {
  if (mark != 0)
    resolved_list.for_each_flat([](ZRV2_g_node* g) { g->flags |= kModifiedFlag; });
  else
    resolved_list.for_each_flat([](ZRV2_g_node* g) { g->flags &= ~kModifiedFlag; });
}
