// The pre-evaluation and output steps around the per-system work of an evaluation-type call. Each
// pass runs over every listed system (newest first) before the next pass starts.

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/list_passes.h"
#include "manager/manager.h"
#include "nodes/geometry_collections.h"

namespace {

// Visits the collected systems by index, skipping null entries; a null collection is no work. Each
// call is one complete pass, which is how the callers finish a step for all systems before
// starting the next.
template <class F>
void each_system(ZRV2_stack<ZRV2_idimension_system>* collected, F&& f) {
  if (collected == nullptr) return;
  for (std::size_t i = 0; i < collected->count(); ++i)
    if (ZRV2_idimension_system* system = collected->at(i)) f(system);
}

}  // namespace

void ZRV2_manager::push_all_systems(ZRV2_stack<ZRV2_idimension_system>* stack) {
  if (stack == nullptr || systems == nullptr) return;
  ZRV2_node* node = systems->head;
  // Bounded by the list's count as well as by null, so a list whose last node links back to the
  // head ends after one round: with three systems, three are pushed.
  for (int remaining = systems->count(); remaining > 0 && node != nullptr; --remaining, node = node->next)
    stack->push(static_cast<ZRV2_idimension_system*>(node));
}

// Brings the systems up to date before evaluation: geometry first, then value nodes, then set
// data. Only the value nodes depend on kind; the geometry is reloaded with 0.
void ZRV2_manager::prepare_systems(ZRV2_stack<ZRV2_idimension_system>* collected, int kind) {
  reload_geometry(collected, 0);
  refresh_value_nodes(collected, kind);
  each_system(collected, [](ZRV2_idimension_system* s) { s->refresh_set_data(); });
  // Caches are kept only while the context says they are in use; having no context counts as not
  // in use.
  if (context == nullptr || context->cache_in_use == 0)
    each_system(collected, [](ZRV2_idimension_system* s) { s->discard_geometry_caches(); });
}

void ZRV2_manager::prepare_all_systems(int kind) {
  ZRV2_stack<ZRV2_idimension_system> all;
  push_all_systems(&all);
  prepare_systems(&all, kind);
}

// Writes the results out in passes, the circle pass first and the optional reload last.
void ZRV2_manager::output(ZRV2_stack<ZRV2_idimension_system>* collected, int reload) {
  // The systems commit their output: loop hubs leave their copy sets alone meanwhile.
  struct commit_scope {
    ZRV2_manager_globals* ctx;
    // Restoring the former value, not 0, keeps the mark set for an outer output when calls nest.
    unsigned char saved;
    // The old value must be read here, before the body overwrites it.
    explicit commit_scope(ZRV2_manager_globals* c) : ctx(c), saved(zrv2_output_commit(c)) {
      if (ctx != nullptr) ctx->output_commit = 1;
    }
    ~commit_scope() {
      if (ctx != nullptr) ctx->output_commit = saved;
    }
  } committing(context);
  zrv2_output_circle_pass(this, collected);
  each_system(collected, [](ZRV2_idimension_system* s) { s->output_dimension_data(); });
  each_system(collected, [](ZRV2_idimension_system* s) { s->output_geometry(); });
  each_system(collected, [](ZRV2_idimension_system* s) { s->output_g_statuses(); });
  each_system(collected, [](ZRV2_idimension_system* s) { s->output_v_statuses(); });
  each_system(collected, [](ZRV2_idimension_system* s) { s->output_pattern_values(); });
  each_system(collected, [](ZRV2_idimension_system* s) { s->output_arc_lengths(); });
  each_system(collected, [](ZRV2_idimension_system* s) { s->output_hxb_values(); });
  // The diagnostic collection fits each of its groups to the new positions.
  if (diagnostic_collection != nullptr) diagnostic_collection->fit_all();
  // Still within the commit scope, so this reload also runs with output_commit set.
  if (reload != 0) reload_geometry(collected, 0);
}

void ZRV2_manager::output_all_systems(int reload) {
  ZRV2_stack<ZRV2_idimension_system> all;
  push_all_systems(&all);
  output(&all, reload);
}

void ZRV2_manager::reload_geometry(ZRV2_stack<ZRV2_idimension_system>* collected, int kind) {
  if (collected == nullptr || collected->empty()) return;
  // One mark shared by all systems, so a representative with partition copies reloads once.
  if (context == nullptr) {
    // Without a context there is no pool to take a mark from, so each system reloads without one.
    each_system(collected, [kind](ZRV2_idimension_system* s) { s->reload_geometry_of_lists(nullptr, kind); });
    return;
  }
  // Must outlive the whole pass: a mark per system would forget what earlier systems had reloaded.
  ZRV2_auto_reset_flag seen(&context->flag_pool);
  each_system(collected, [&seen, kind](ZRV2_idimension_system* s) { s->reload_geometry_of_lists(&seen, kind); });
}

void ZRV2_manager::refresh_value_nodes(ZRV2_stack<ZRV2_idimension_system>* collected, int kind) {
  each_system(collected, [kind](ZRV2_idimension_system* s) { s->refresh_value_nodes(kind); });
}
