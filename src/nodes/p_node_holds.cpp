// What the holds around resolution need of a help-parameter node.

#include "evaluate/dimension_system.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "zrv/zrv_enums.h"

// Repeated calls share one constraint: an existing one is returned as it is. Null comes back when
// the node has no dimension constraint, either geometry node is absent or there is no list to hold
// the new node.
ZRV2_d_node* ZRV2_p_node::make_parameter_value_constraint() {
  if (ZRV2_v_node* const existing = fixing_constraint()) return existing->to_d_node();
  ZRV2_v_node* const c = constraint();
  ZRV2_d_node* const d = c != nullptr ? c->to_d_node() : nullptr;
  if (d == nullptr) return nullptr;
  ZRV2_g_node* const g = owner_g_node();
  ZRV2_g_node* const far = zrv2_far_g_node(this);
  // The system of the existing constraint goes first; this node's own serves when that one has
  // none.
  ZRV2_idimension_system* const system = d->dimension_system() != nullptr ? d->dimension_system() : dimension_system();
  ZRV2_node_list* const list = system != nullptr ? system->kit_made_list : nullptr;
  if (g == nullptr || far == nullptr || list == nullptr) return nullptr;
  auto* const value = new ZRV2_d_node(nullptr, g, far, list, PARAMETER_VALUE, nullptr, 0);
  fixing_link = value->first_link();
  value->reset_for_evaluation(0);
  d->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  return value;
}
