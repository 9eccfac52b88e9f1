// The marked-node stack: a ZRV2_stack whose entries each carry a visit-mark bit from their push to
// the stack's release.

#include "prune/marked_stack.h"

#include <memory>

#include "interface/manager_globals.h"
#include "nodes/node.h"

zrv2_marked_stack::~zrv2_marked_stack() { zrv2_marked_stack_release(*this); }

bool zrv2_marked_stack_init(zrv2_marked_stack& stack, ZRV2_manager_globals* context, ZRV2_flag* flag) {
  zrv2_marked_stack_release(stack);
  if (context == nullptr) return false;
  // The own bit is taken even when the caller marks with its own flag, so that nested walks over the
  // same pool see the same bit usage whichever form they chose.
  stack.own.emplace(&context->flag_pool);
  stack.in_use = flag != nullptr ? flag : &*stack.own;
  // A mark without a bit would refuse no node, and a walk that relies on the refusal to end could
  // loop: such a stack refuses everything instead.
  return stack.usable();
}

int zrv2_marked_stack_push(zrv2_marked_stack& stack, ZRV2_node* node) {
  if (node == nullptr || !stack.usable() || stack.in_use->is_marked(node)) return 0;
  stack.entries.push(node);
  stack.in_use->mark(node);
  return 1;
}

void zrv2_marked_stack_release(zrv2_marked_stack& stack) {
  while (!stack.entries.empty()) {
    ZRV2_node* const node = stack.entries.pop();
    if (stack.in_use != nullptr) stack.in_use->clear_mark(node);
  }
  // A stack that grew onto the heap gives the block back now, not when the object ends.
  if (!stack.entries.is_inline()) {
    std::destroy_at(&stack.entries);
    std::construct_at(&stack.entries);
  }
  stack.in_use = nullptr;
  if (stack.own.has_value()) {
    stack.own->release();
    stack.own.reset();
  }
}
