#include "resolve/scaling_placements.h"

#include <unordered_map>

namespace {

// Per thread: models evaluated on different threads never see each other's notes. Keyed by node,
// valued by the system the node was placed in (a node placed again in another system is noted
// anew). Empty in every model without scalable sets, so the placements pay one test.
std::unordered_map<const ZRV2_g_node*, const ZRV2_idimension_system*>& notes() {
  thread_local std::unordered_map<const ZRV2_g_node*, const ZRV2_idimension_system*> table;
  return table;
}

}  // namespace

void zrv2_note_scaling_placement(ZRV2_g_node* node, ZRV2_idimension_system* system, bool by_scaling) {
  if (node == nullptr) return;
  auto& table = notes();
  if (by_scaling) table[node] = system;
  else if (!table.empty()) table.erase(node);
}

bool zrv2_placed_by_scaling(const ZRV2_g_node* node, const ZRV2_idimension_system* system) {
  if (node == nullptr) return false;
  const auto& table = notes();
  if (table.empty()) return false;
  const auto found = table.find(node);
  return found != table.end() && found->second == system;
}

void zrv2_clear_scaling_placements(const ZRV2_idimension_system* system) {
  auto& table = notes();
  if (system == nullptr) {
    table.clear();
    return;
  }
  for (auto it = table.begin(); it != table.end();) {
    if (it->second == system) it = table.erase(it);
    else ++it;
  }
}
