#include "manager/handle_registry.h"

#include "nodes/s_node.h"

ZRV2_handle_registry::~ZRV2_handle_registry() {
  for (const ZRV2_s_node* entry : live_) const_cast<ZRV2_s_node*>(entry)->handle_registry = nullptr;
}

void ZRV2_handle_registry::enter(ZRV2_s_node* node) {
  if (node == nullptr) return;
  live_.insert(node);
  node->handle_registry = this;
}

void ZRV2_handle_registry::forget(ZRV2_s_node* node) { live_.erase(node); }

bool ZRV2_handle_registry::is_live(const ZRV2_s_node* node) const { return node != nullptr && live_.count(node) != 0; }
