#pragma once
// Scoped visit marks over a mark-bit pool. ZRV2_auto_flag releases its bit when it ends; users
// clear the bit from the nodes they marked before then. ZRV2_auto_reset_flag also remembers every
// node marked through it and clears its bit from each of them when it ends.

#include <cstdint>

#include "foundation/containers/flag.h"
#include "manager/stack.h"

class ZRV2_g_node;

class ZRV2_auto_flag : public ZRV2_flag {
 public:
  explicit ZRV2_auto_flag(std::uint32_t* pool) : ZRV2_flag(pool) {}
  // Releases the bit; the nodes' mark words are not touched.
  ~ZRV2_auto_flag() override;
};

class ZRV2_auto_reset_flag : public ZRV2_auto_flag {
 public:
  explicit ZRV2_auto_reset_flag(std::uint32_t* pool) : ZRV2_auto_flag(pool) {}
  // On the pool word of the node's kit context (the node's own pool word when it has no context;
  // no pool at all, and so no bit, for a null node).
  explicit ZRV2_auto_reset_flag(ZRV2_g_node* node);
  // Clears the bit from every noted node (newest first), frees the stack's heap storage, then
  // releases the bit.
  ~ZRV2_auto_reset_flag() override;
  // Pushes the node on the stack of marked nodes.
  void note_marked(ZRV2_node* node) override;

  // The visit record: entry 0 is the most recently noted node.
  const ZRV2_stack<ZRV2_node>& marked() const { return marked_; }

 private:
  ZRV2_stack<ZRV2_node> marked_;  // nodes marked through this flag, newest first
};
