// Services of the geometry node for the evaluation driver's list services: the record of the set
// holding a node, and the count of doubled curve tangencies used by the constraint balance.

#include <vector>

#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/dependency_record.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_set_kind;

// One TANGENT of the curve that carries a help parameter on it.
struct tangency {
  ZRV2_g_node* other;  // the tangent geometry
  double parameter;    // the help parameter on the curve
};

}  // namespace

// The set also lists the node among its attached nodes, so that erasing the set clears the record.
void ZRV2_g_node::join_set(ZRV2_g_node* set) {
  leave_set();
  ensure_dependencies().set_base_node(set, this);
}

void ZRV2_g_node::leave_set() {
  if (dependencies != nullptr) dependencies->release_base_node(this);
}

ZRV2_g_node* ZRV2_g_node::holding_set() {
  if (ZRV2_g_node* set = containing_set(0)) return set;
  ZRV2_g_node* recorded = dependent_constraints();
  return recorded != nullptr && is_set_kind(recorded->kind()) ? recorded : nullptr;
}

int ZRV2_g_node::double_tangency_count() {
  if (!zrv2_is_internal_kind(kind()) && application_pointer() != nullptr && fixity != kFixityFree) return 0;
  ZRV2_geometry* const curve = geometry_object();
  if (curve == nullptr || end_links == nullptr || end_links->head == nullptr) return 0;
  const ZRV2_solve_state* const state = solve_state();
  std::vector<tangency> found;
  ZRV2_node* node = end_links->head;
  for (int remaining = end_links->count(); remaining > 0 && node != nullptr; --remaining, node = node->next) {
    auto* const link = static_cast<ZRV2_h_node*>(node);
    ZRV2_d_node* const d = link->node() != nullptr ? link->node()->to_d_node() : nullptr;
    if (d == nullptr || d->kind != TANGENT || link->partner == nullptr) continue;
    ZRV2_help_point* const help = d->help_point_object(link);
    if (help == nullptr || help->is_parameter() == 0) continue;
    ZRV2_g_node* const other = link->partner->owner_node();
    if (other == nullptr) continue;
    found.push_back({other, help->parameter(state, 1)});
  }
  int count = 0;
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (std::size_t j = 0; j < found.size(); ++j) {
      if (i == j) continue;
      if (curve->parameters_coincide(found[i].parameter, found[j].parameter) &&
          found[i].other->is_coincident_geometry(found[j].other) != 0) {
        ++count;
        break;
      }
    }
  }
  return count;
}
