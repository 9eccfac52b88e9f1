// Change notes of a dimension system: the application's reports that it changed a node, kept on the
// node with their persistence, summarised in change_state, and consumed after evaluations; and the
// quick recomputation of a re-evaluation that only CHANGED_UNTIL_EVALUATE notes wait for.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

// A node whose code equals this carries no note; any other value makes holds_note true.
constexpr int kNoNote = 2;

bool is_persistence(int persistence) {
  return persistence == CHANGED_UNTIL_RE_EVALUATE || persistence == CHANGED_UNTIL_EVALUATE;
}

// One node's code folded into the summary (2 no note, 0 until re-evaluate, 1 until evaluate).
int fold_note(int summary, int code) {
  // From kChangeUnknown, the codes 2, 1, 0 give kChangeNone, then kChangeEvaluateNotes, then
  // kChangeBothNotes. A 2 never weakens a summary that already has a note.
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
    // kChangeBothNotes ends up here, as no further code can add to it.
    default:
      return summary;
  }
}

// Steps 4 to 6 of noting a change, once the node holds the new note; `previous` is its former code.
void fold_new_note(ZRV2_idimension_system* system, int previous, int persistence) {
  // State 2 sends the next quick_recompute through its trial again, because the marks of the last
  // trial do not cover the new note.
  if (system->incremental_state == 1 || system->incremental_state == 3) system->incremental_state = 2;
  int& summary = system->change_state;
  // An unknown summary matches no branch here and stays unknown until recount_change_state reads
  // the nodes.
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
  // Repeating the same note changes nothing, so the status and incremental_state survive.
  if (previous == persistence) return;
  node->invalidate_status(persistence);
  node->change_code = persistence;  // the base value node keeps no status to invalidate
  fold_new_note(this, previous, persistence);
}

void ZRV2_idimension_system::note_changed_d(ZRV2_d_node* node, int persistence) { note_changed(node, persistence); }

void ZRV2_idimension_system::note_changed_r(ZRV2_r_node* node, int persistence) { note_changed(node, persistence); }

// Geometry keeps its note in change_persistence instead of change_code, and no status is
// invalidated here.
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
    // kChangeUnknown matches neither case and passes through untouched, so recount_change_state
    // has to settle it before this call can consume anything.
    if (change_state == kChangeReEvaluateNotes || change_state == kChangeBothNotes) {
      clear_change_notes(1);
      change_state = change_state == kChangeBothNotes ? kChangeEvaluateNotes : kChangeNone;
    }
    return;
  }
  if (discard != 0) {
    clear_change_notes(0);
    // Unlike the full path below, discarding leaves incremental_state and the modified marks
    // alone, and the unknown summary makes the next recount read the nodes again.
    change_state = kChangeUnknown;
    return;
  }
  mark_resolved_modified(0);
  // State 0 makes the next quick_recompute start with a fresh trial, since the marks were just
  // dropped.
  incremental_state = 0;
  clear_change_notes(0);
  change_state = kChangeNone;
}

void ZRV2_idimension_system::recount_change_state() {
  if (change_state != kChangeUnknown) return;
  // With every list empty no code is folded, so the summary remains kChangeUnknown; a single node
  // without a note is enough to turn it into kChangeNone.
  int summary = kChangeUnknown;
  const auto fold_value = [&summary](ZRV2_v_node* v) { summary = fold_note(summary, v->change_code); };
  const auto fold_geometry = [&summary](ZRV2_g_node* g) { summary = fold_note(summary, g->change_persistence); };
  d_list.for_each_flat(fold_value);
  internal_d_list.for_each_flat(fold_value);
  if (extra_d_list != nullptr) extra_d_list->for_each_flat(fold_value);
  r_list.for_each_flat(fold_value);
  internal_r_list.for_each_flat(fold_value);
  e_list.for_each_flat(fold_value);
  // The walk is deep because set members carry notes of their own.
  unknown_list.for_each_deep(fold_geometry);
  resolved_list.for_each_deep(fold_geometry);
  unresolved_list.for_each_deep(fold_geometry);
  change_state = summary;
}

void ZRV2_idimension_system::mark_resolved_modified(int mark) {
  if (mark != 0) resolved_list.for_each_flat([](ZRV2_g_node* g) { g->flags |= kModifiedFlag; });
  else resolved_list.for_each_flat([](ZRV2_g_node* g) { g->flags &= ~kModifiedFlag; });
}

// ---- Quick recomputation ----

namespace {

constexpr double kTrialOffsetScale = 1.92837465;
constexpr int kTrialCounterPeriod = 10;

bool holds_note(const ZRV2_v_node* v) { return v->change_code != kNoNote; }

}  // namespace

void ZRV2_idimension_system::set_trial_offsets(int remove) {
  const ZRV2_manager_globals* const kit = context();
  const double angular = zrv2_angular_resolution(kit);
  // A resolution that is not positive gives a = 0, which avoids the division and makes every
  // offset zero.
  const double a = angular > 0.0 ? zrv2_linear_resolution(kit) / std::sqrt(angular) : 0.0;
  int n = 1;
  const auto offset = [&n, a, remove]() {
    // For n = 1 the offset is 1.1 * 1.92837465 * a, about 2.12a, and for n = 10 about 3.86a. Then
    // 10 % 10 + 1 restarts n at 1, so neighbouring noted nodes get different offsets.
    const double value = remove != 0 ? 0.0 : (1.0 + n / 10.0) * kTrialOffsetScale * a;
    n = n % kTrialCounterPeriod + 1;
    return value;
  };
  const auto set_value_node = [&offset](ZRV2_v_node* v) {
    // Removal finds its nodes by the same test, so notes must not be cleared between setting and
    // removing the offsets.
    if (holds_note(v)) set_dimension_trial_offset(v, offset());
  };
  d_list.for_each_flat(set_value_node);
  r_list.for_each_flat(set_value_node);
  e_list.for_each_flat([&offset](ZRV2_v_node* v) {
    if (holds_note(v)) set_equation_trial_offset(v->to_e_node(), offset());
  });
}

// Works in two stages: a trial with offset values on the noted nodes settles which resolved nodes
// carry kModifiedFlag, then recompute_marked places those nodes with the true values. States 1 and
// 3 reuse the marks of an earlier trial. The result is 0 when sorting, the trial or the
// recomputation does not go through.
int ZRV2_idimension_system::quick_recompute() {
  if (incremental_state == 0 || incremental_state == 2) {
    mark_resolved_modified(0);
    ZRV2_scoped_phase phase(trial_phase(), &statistics.solve_state, 1);
    if (sort_lists_for_compute(0) == 0) return 0;
    set_trial_offsets(0);
    if (!compute_resolved(0, 1, 0)) {
      // The offsets come off on failure too, or the noted values would stay displaced.
      set_trial_offsets(1);
      return 0;
    }
    // The block is entered in state 0 or 2, so a 4 here was set during the calls above. Every
    // top-level resolved node is then marked.
    if (incremental_state == 4) {
      mark_resolved_modified(1);
      incremental_state = 1;
    } else if (all_computed == 0) {
      // An incomplete trial cannot tell which nodes are affected, so all are marked, and state 3
      // records that this is provisional.
      mark_resolved_modified(1);
      incremental_state = 3;
    } else {
      incremental_state = 1;
    }
    // This must precede recompute_marked, which is to compute from the true values.
    set_trial_offsets(1);
  }
  if (sort_lists_for_compute(0) == 0 || !recompute_marked()) return 0;
  // Once everything computes, the blanket marks of state 3 are given up and the next call runs a
  // new trial.
  if (all_computed != 0 && incremental_state == 3) incremental_state = 0;
  return 1;
}

bool ZRV2_idimension_system::recompute_marked() {
  if (resolved_list.head == nullptr) return true;
  ZRV2_manager_globals* const kit = context();
  std::uint32_t local_pool = 0;  // a system without a kit context has no shared pool
  bool broken = false;
  {
    ZRV2_auto_reset_flag mark(kit != nullptr ? &kit->flag_pool : &local_pool);
    compute_flag = &mark;
    // Assumed complete until a compute_node call fails; quick_recompute reads the outcome.
    all_computed = 1;
    resolved_list.for_each_flat([&](ZRV2_g_node* g) {
      // The walk has no early exit, so after an abort the remaining nodes are skipped one by one.
      if (broken) return;
      if ((g->flags & (kModifiedFlag | kRecomputeFlag)) != 0) {
        if (zrv2_poll_abort_by_option(kit, 0) != 0) {
          broken = true;
          return;
        }
        if (compute_node(g, 0, 0, 1)) mark.mark(g);
        else all_computed = 0;
        return;
      }
      // An unmarked node is not computed again, yet it is marked in the flag just like a computed
      // one.
      g->discard_numerical_data();
      if (g->status == RESOLVED) g->mark_under_defined();
      mark.mark(g);
    });
    positions_current = 1;
    // The flag is local to this block, so the pointer must be cleared before it goes out of scope.
    compute_flag = nullptr;
  }
  if (statistics.splines != 0 || statistics.conics != 0) refresh_curve_data(0, 0);
  const auto refresh = [](ZRV2_v_node* v) {
    if (ZRV2_d_node* d = v->to_d_node()) d->refresh_alignment();
  };
  d_list.for_each_flat(refresh);
  internal_d_list.for_each_flat(refresh);
  candidate_d_list.for_each_flat(refresh);
  // The last poll also catches an abort raised while curves and alignments were refreshed.
  return !broken && zrv2_poll_abort_by_option(kit, 0) == 0;
}
