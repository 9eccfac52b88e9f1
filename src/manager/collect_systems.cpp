// The systems that take part in an evaluation-type call.

#include "evaluate/dimension_system.h"
#include "manager/manager.h"
#include "nodes/geometry_node.h"

void ZRV2_manager::collect_systems(int count, ZRV2_g_node* const* nodes, ZRV2_stack<ZRV2_idimension_system>* collected,
                                   ZRV2_manager_globals*, int, int) {
  // PROVISIONAL: visit marks, the kind test and partition copies are not built; each distinct system of
  // a non-null geometry is pushed.
  if (nodes == nullptr || collected == nullptr) return;
  for (int i = 0; i < count; ++i) {
    if (nodes[i] == nullptr) continue;
    ZRV2_idimension_system* system = nodes[i]->dimension_system();
    if (system == nullptr) continue;
    bool seen = false;
    for (std::size_t k = 0; k < collected->count(); ++k) seen = seen || collected->at(k) == system;
    if (!seen) collected->push(system);
  }
}
