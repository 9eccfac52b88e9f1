// The systems that take part in an evaluation-type call.

#include "evaluate/dimension_system.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"

void ZRV2_manager::collect_systems(int count, ZRV2_g_node* const* nodes, ZRV2_stack<ZRV2_idimension_system>* collected,
                                   ZRV2_manager_globals* context_, int all, int kind) {
  if (nodes == nullptr || count <= 0 || collected == nullptr) return;
  ZRV2_manager_globals* const ctx = context_ != nullptr ? context_ : context;
  // The reset flag clears its bit from every system it marked, collected or not, when it ends.
  ZRV2_auto_reset_flag mark(&ctx->flag_pool);
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* g = nodes[i];
    if (g == nullptr) continue;
    ZRV2_idimension_system* s = g->dimension_system();
    if (s != nullptr && !mark.is_marked(s)) {
      mark.mark(s);
      if (all != 0 || s->accepts_evaluation_type(kind)) collected->push(s);
    }
    // The systems of the partition copies take part whatever the kind.
    for (int c = 0, copies = g->partition_copy_count(); c < copies; ++c) {
      ZRV2_g_node* copy = g->partition_copy(c);
      ZRV2_idimension_system* cs = copy != nullptr ? copy->dimension_system() : nullptr;
      if (cs == nullptr || mark.is_marked(cs)) continue;
      mark.mark(cs);
      collected->push(cs);
    }
  }
}
