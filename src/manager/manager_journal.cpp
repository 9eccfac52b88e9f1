// Journal set-up of the manager, node counts for the journal's initial state, and the single-task entry.

#include "evaluate/dimension_system.h"
#include "interface/journal_registry.h"
#include "interface/manager_globals.h"
#include "interface/task_list.h"
#include "manager/manager.h"
#include "zrv/zrv_enums.h"

namespace {

// Sums `per_system` over every system of the manager, in list order.
template <class Count>
int sum_over_systems(const ZRV2_idimension_system_list* systems, Count per_system) {
  if (systems == nullptr) return 0;
  int total = 0;
  const ZRV2_node* node = systems->head;
  // The count bounds the walk, because a circular list never reaches null; the null test covers a
  // list that ends early.
  for (int remaining = systems->count(); remaining > 0 && node != nullptr; --remaining, node = node->next)
    total += per_system(*static_cast<const ZRV2_idimension_system*>(node));
  return total;
}

}  // namespace

int ZRV2_manager::open_journal(const char* path) {
  // Refused before any journal setting in the context is changed.
  if (path == nullptr) return 0;
  // Callbacks and flushing are on unless their OFF bit is set, while maths is off unless its ON
  // bit is set. Options of 0 therefore give callbacks 1, maths 0 and flush 1.
  context->journal_callbacks = (journal_options & ZRV_JOU_OPT_FRU_OFF) == 0 ? 1 : 0;
  context->journal_maths = (journal_options & ZRV_JOU_OPT_MATHS_FRU_ON) != 0 ? 1 : 0;
  const int flush = (journal_options & ZRV_JOU_OPT_FLUSH_OFF) == 0 ? 1 : 0;
  return context->journal_registry->open(path, context, flush);
}

int ZRV2_manager::open_journal_stream(const R8K_journal_stream* stream) {
  // The same option mapping as for a path, set before the registry receives the context.
  context->journal_callbacks = (journal_options & ZRV_JOU_OPT_FRU_OFF) == 0 ? 1 : 0;
  context->journal_maths = (journal_options & ZRV_JOU_OPT_MATHS_FRU_ON) != 0 ? 1 : 0;
  const int flush = (journal_options & ZRV_JOU_OPT_FLUSH_OFF) == 0 ? 1 : 0;
  return context->journal_registry->open_stream(stream, context, flush);
}

// The registry is told which context to detach, so the caller needs neither path nor stream.
int ZRV2_manager::close_journal() { return context->journal_registry->detach(context); }

int ZRV2_manager::count_g_nodes() const {
  return sum_over_systems(systems, [](const ZRV2_idimension_system& s) {
    // Adds the sizes of these four lists; unresolvable_list is not part of the count.
    return s.unknown_list.count() + s.level_1_list.count() + s.resolved_list.count() + s.unresolved_list.count();
  });
}

int ZRV2_manager::count_d_nodes() const {
  // Internal nodes are counted together with the application's own; the r_node and e_node counts
  // do likewise.
  return sum_over_systems(systems,
                          [](const ZRV2_idimension_system& s) { return s.d_list.count() + s.internal_d_list.count(); });
}

int ZRV2_manager::count_r_nodes() const {
  return sum_over_systems(systems,
                          [](const ZRV2_idimension_system& s) { return s.r_list.count() + s.internal_r_list.count(); });
}

int ZRV2_manager::count_e_nodes() const {
  return sum_over_systems(systems,
                          [](const ZRV2_idimension_system& s) { return s.e_list.count() + s.internal_e_list.count(); });
}

int ZRV2_manager::run_single_task(ZRV2_task_list* tasks, int index) {
  // A null list is answered with an outcome code, so the caller handles it like any other task
  // result.
  return tasks == nullptr ? ZRV_TASK_OUTCOME_INVALID : tasks->run_single(index);
}
