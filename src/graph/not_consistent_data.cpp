#include "graph/not_consistent_data.h"

#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/v_node.h"

int ZRV2_not_consistent_data::accept_g_node(ZRV2_g_node* node) {
  // A variable takes the code and lowers the constraint that drives it.
  if (node != nullptr && node->is_variable() != nullptr) {
    node->set_status(code, 0);
    if (ZRV2_d_node* const driver = zrv2_variable_driving_d_node(node)) driver->lower_status(code);
  }
  return 1;
}

int ZRV2_not_consistent_data::follow_end_link(ZRV2_h_node* link) {
  ZRV2_v_node* const v = link != nullptr ? link->node() : nullptr;
  if (v == nullptr) return 0;
  if (link->is_active()) {
    v->lower_status(code);
    return 1;
  }
  ZRV2_d_node* const d = v->to_d_node();
  return d != nullptr && d->is_renormalise() != 0 && d->renormalise_mode() != 0 ? 1 : 0;
}

int ZRV2_not_consistent_data::follow_r_node(ZRV2_ap_node* link) {
  if (link == nullptr || !link->is_active() || link->node() == nullptr) return 0;
  link->node()->lower_status(code);
  return 1;
}

int ZRV2_not_consistent_data::follow_variable(ZRV2_ap_node* link) {
  return link != nullptr && !link->is_active() ? 1 : 0;
}

int ZRV2_not_consistent_data::follow_cf_node(ZRV2_ap_node* link) { return link != nullptr && link->is_active() ? 1 : 0; }

ZRV2_g_node* ZRV2_not_consistent_data::renormalise_partner(ZRV2_h_node* link) {
  ZRV2_v_node* const v = link != nullptr ? link->node() : nullptr;
  ZRV2_d_node* const d = v != nullptr ? v->to_d_node() : nullptr;
  if (d == nullptr || d->renormalise_mode() != 0) return nullptr;
  ZRV2_d_node* const q = d->get_renormalised_node_2();
  return q != nullptr && q->renormalise_mode() != 0 ? q->first_end_node() : nullptr;
}
