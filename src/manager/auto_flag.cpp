#include "manager/auto_flag.h"

#include "nodes/node.h"

ZRV2_auto_flag::~ZRV2_auto_flag() { release(); }

ZRV2_auto_reset_flag::~ZRV2_auto_reset_flag() {
  ZRV2_node* node = nullptr;
  while (marked_.pop(&node)) clear_mark(node);
  // The stack's own destructor frees its heap block; the bit goes back in the base destructor.
}

void ZRV2_auto_reset_flag::note_marked(ZRV2_node* node) { marked_.push(node); }
