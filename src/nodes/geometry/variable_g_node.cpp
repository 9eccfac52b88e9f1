#include "nodes/geometry/variable_g_node.h"

#include <cmath>

#include "interface/manager_globals.h"
#include "nodes/e_node.h"
#include "nodes/v_node.h"

ZRV2_variable_g_node::ZRV2_variable_g_node(void* variable, ZRV2_node_list* list, ZRV2_v_node* driving_,
                                           ZRV2_model_statistics* statistics, ZRV2_manager_globals* context_)
    : ZRV2_g_node(variable, list, kGKindNumber, statistics, context_, 0, 0, 0, 0) {
  if (driving_ != nullptr) {
    driving = driving_;
    value = driving_->required_value();
    driving_->variable_link = make_cf_node(driving_);
  }
}

ZRV2_cf_node_list* ZRV2_variable_g_node::ensure_cf_links() {
  if (cf_links == nullptr) cf_links = new ZRV2_cf_node_list(static_cast<ZRV2_g_node*>(this));
  return cf_links;
}

ZRV2_cf_node* ZRV2_variable_g_node::make_cf_node(ZRV2_v_node* value_node) {
  if (value_node == nullptr) return nullptr;
  return new ZRV2_cf_node(value_node, ensure_cf_links(), mark_pool, &value);
}

ZRV2_cf_node* ZRV2_variable_g_node::add_equation_term(ZRV2_e_node* equation, double coefficient) {
  if (equation == nullptr || !std::isfinite(coefficient)) return nullptr;
  return new ZRV2_cf_node(equation, ensure_cf_links(), mark_pool, coefficient, &value);
}

ZRV2_ap_node* ZRV2_variable_g_node::find_link_of(const ZRV2_v_node* node) const {
  if (cf_links == nullptr || cf_links->head == nullptr || node == nullptr) return nullptr;
  ZRV2_node* link = cf_links->head;
  do {
    if (static_cast<ZRV2_ap_node*>(link)->node() == node) return static_cast<ZRV2_ap_node*>(link);
    link = link->next;
  } while (link != cf_links->head);
  return nullptr;
}

void ZRV2_variable_g_node::erase() {
  if (cf_links != nullptr) {
    while (cf_links->head != nullptr) {
      auto* const link = static_cast<ZRV2_cf_node*>(cf_links->head);
      ZRV2_v_node* const node = link->node();
      if (node != nullptr && node->to_e_node() == nullptr) node->release_variable_link(link);
      link->erase();
    }
    delete cf_links;
    cf_links = nullptr;
  }
  driving = nullptr;
  ZRV2_g_node::erase();
}

double zrv2_variable_value(ZRV2_g_node* node) {
  auto* const variable = node != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(node->as_variable()) : nullptr;
  return variable != nullptr ? variable->value : 0.0;
}

void zrv2_detach_variable_link(ZRV2_v_node* node) {
  if (node == nullptr || node->variable_link == nullptr) return;
  ZRV2_ap_node* const link = node->variable_link;
  node->variable_link = nullptr;
  ZRV2_g_node* const owner = link->owner_node();
  auto* const variable = owner != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(owner->as_variable()) : nullptr;
  if (variable != nullptr && variable->driving == node) variable->driving = nullptr;
  link->erase();
}

ZRV2_d_node* zrv2_variable_driving_d_node(ZRV2_g_node* node) {
  auto* const variable = node != nullptr ? dynamic_cast<ZRV2_variable_g_node*>(node->as_variable()) : nullptr;
  return variable != nullptr && variable->driving != nullptr ? variable->driving->to_d_node() : nullptr;
}
