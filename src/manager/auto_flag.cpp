#include "manager/auto_flag.h"

#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "nodes/node.h"

namespace {

std::uint32_t* context_pool_of(ZRV2_g_node* node) {
  if (node == nullptr) return nullptr;
  if (node->context != nullptr) return &node->context->flag_pool;
  return node->mark_pool;
}

}  // namespace

ZRV2_auto_flag::~ZRV2_auto_flag() { release(); }

ZRV2_auto_reset_flag::ZRV2_auto_reset_flag(ZRV2_g_node* node) : ZRV2_auto_flag(context_pool_of(node)) {}

ZRV2_auto_reset_flag::~ZRV2_auto_reset_flag() {
  ZRV2_node* node = nullptr;
  while (marked_.pop(&node)) clear_mark(node);
  // The stack's own destructor frees its heap block; the bit goes back in the base destructor.
}

void ZRV2_auto_reset_flag::note_marked(ZRV2_node* node) { marked_.push(node); }
