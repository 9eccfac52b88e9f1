#include "resolve/pattern_marks.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "foundation/containers/flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

struct system_mark {
  ZRV2_idimension_system* system;
  ZRV2_g_node* pattern;
};

// The marks of all systems in their compute passes, a handful at a time: the entries of a system
// exist only while its compute runs (the scope clears them at both ends), so the table stays small
// and names only live nodes.
std::vector<system_mark>& marks() {
  thread_local std::vector<system_mark> table;
  return table;
}

// Which systems are inside a compute; marks are taken only there.
std::vector<ZRV2_idimension_system*>& computing() {
  thread_local std::vector<ZRV2_idimension_system*> open;
  return open;
}

}  // namespace

ZRV2_pattern_marks_scope::ZRV2_pattern_marks_scope(ZRV2_idimension_system* system) : system_(system) {
  if (system_ == nullptr) return;
  std::vector<ZRV2_idimension_system*>& open = computing();
  // The marks span the outermost compute of the system; a nested one starts with them.
  if (std::find(open.begin(), open.end(), system_) == open.end()) zrv2_clear_pattern_marks(system_);
  open.push_back(system_);
}

ZRV2_pattern_marks_scope::~ZRV2_pattern_marks_scope() {
  if (system_ == nullptr) return;
  std::vector<ZRV2_idimension_system*>& open = computing();
  // A nested compute of the same system leaves the outer one open.
  const auto it = std::find(open.rbegin(), open.rend(), system_);
  if (it != open.rend()) open.erase(std::next(it).base());
  if (std::find(open.begin(), open.end(), system_) == open.end()) zrv2_clear_pattern_marks(system_);
}

void zrv2_clear_pattern_marks(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  std::vector<system_mark>& table = marks();
  table.erase(std::remove_if(table.begin(), table.end(), [system](const system_mark& m) { return m.system == system; }),
              table.end());
}

void zrv2_mark_pattern(ZRV2_idimension_system* system, ZRV2_g_node* pattern) {
  if (system == nullptr || pattern == nullptr) return;
  const std::vector<ZRV2_idimension_system*>& open = computing();
  if (std::find(open.begin(), open.end(), system) == open.end()) return;
  std::vector<system_mark>& table = marks();
  for (const system_mark& m : table)
    if (m.system == system && m.pattern == pattern) return;
  table.push_back({system, pattern});
}

bool zrv2_has_pattern_marks(ZRV2_idimension_system* system) {
  if (system == nullptr) return false;
  for (const system_mark& m : marks())
    if (m.system == system) return true;
  return false;
}

void zrv2_apply_pattern_marks(ZRV2_idimension_system* system, ZRV2_flag& flag) {
  if (system == nullptr) return;
  for (const system_mark& m : marks())
    if (m.system == system && !flag.is_marked(m.pattern)) flag.mark(m.pattern);
}

void zrv2_note_pattern_placement(ZRV2_g_node* node, ZRV2_h_node* const* governing, int count) {
  if (node == nullptr || governing == nullptr) return;
  ZRV2_idimension_system* const system = node->dimension_system();
  for (int i = 0; i < count; ++i) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(governing[i]);
    if (d == nullptr || d->kind != PATTERN) continue;
    ZRV2_g_node* const hub = d->star_end_forward_2();
    if (hub != nullptr && hub->kind() == kGKindCircularPattern) zrv2_mark_pattern(system, hub);
  }
}
