/*
 * Turns the subdiagram's constraint records into matrix rows, then adds a dimension row for each
 * loop hub among the primary records when the mode asks for it. The equation count grows from
 * whatever value the caller left in it, so it must be set beforehand. Visit marks handed to the
 * row creation let one row answer for several constraints, and they are cleared from the main
 * list's rows at the end.
 */
#include "numeric/subdiagram_constraint_rows.h"

#include "evaluate/model_statistics.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "numeric/loop_dimension_row.h"
#include "numeric/matrix_row.h"
#include "numeric/pp_on_line_search.h"
#include "numeric/row_creation_nodes.h"
#include "numeric/row_list.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/subdiagram_row_support.h"
#include "profile/hxb_loop_hub.h"

bool zrv2_create_constraint_rows(ZRV2_subdiagram& s, const zrv2_constraint_row_mode& mode) {
  using namespace zrv2_subdiagram_rows;
  // The result is judged from this counter at the end, so a count left by an earlier call would
  // fail this one.
  s.unmeasurable_row_requests = 0;
  ZRV2_auto_flag consumed(mark_pool(s));  // constraints that another constraint's row already answers for
  ZRV2_auto_flag second(mark_pool(s));
  // The curves the dimension rows register for dependent updates while the rows are made.
  ZRV2_stack<ZRV2_g_node> dependee_curves;
  const ZRV2_row_creation_registration registration(s.context, &dependee_curves);
  ZRV2_pp_line_search_scope line_search(&s);
  for (std::size_t i = 0; i < s.constraint_records.size(); ++i) {
    ZRV2_subdiagram_c_record* const record = s.constraint_records[i].get();
    // The mark is read at each turn, not beforehand, because creating a row can consume records
    // further along.
    if (record == nullptr || record->node == nullptr || consumed.is_marked(record->node)) continue;
    if (mode.analysis != 0 && record->highest_state() != ZRV2_subdiagram_c_record::kStateActive) continue;
    if (mode.skip_loop_spokes && record->node->is_loop_spoke() != 0) continue;
    ZRV2_matrix_row* const row = s.create_record_row(record, mode.analysis, mode.analysis_mode, consumed, second);
    if (row == nullptr) continue;
    if (mode.count_second_list || row->owner_list == &s.rows) s.equation_count += row->active_equation_count();
  }
  // One loop dimension row per profile loop hub, when the seed's system holds loop hubs at all.
  if (mode.loop_dimension_rows && s.counts != nullptr && s.counts->loop_hub_count != 0) {
    for (auto& record : s.primary_records) {
      if (record == nullptr || kind_or_none(record->g_node) != kGKindHxbLoopHubNode) continue;
      ZRV2_hxb_loop_hub_g_node* const hub = zrv2_as_loop_hub(record->g_node);
      if (hub == nullptr) continue;
      // The hub row receives the count before its own equations are added: if 7 stand and it has 2
      // active, the next hub row receives 9.
      auto* const row = new ZRV2_hxb_loop_dimension_row(s.equation_count, hub, &s.rows, mark_pool(s));
      s.equation_count += row->active_equation_count();
    }
  }
  s.rows.for_each([&](ZRV2_matrix_row* row) {
    row->clear_marks(consumed);
    row->clear_marks(second);
  });
  return s.unmeasurable_row_requests == 0;
}
