#pragma once
// Scoped visit marks over a mark-bit pool. ZRV2_auto_flag releases its bit when it ends; users
// clear the bit from the nodes they marked before then. ZRV2_auto_reset_flag also remembers every
// node marked through it and clears its bit from each of them when it ends.

#include <cstdint>

#include "foundation/containers/flag.h"
#include "manager/stack.h"

#include <cstddef>

class ZRV2_g_node;

// Heap blocks of finished visit records, kept by a kit context for the next marks made on it. A walk
// over a large model marks more nodes than a record holds inline, and every pass makes such marks
// afresh: with the blocks kept, a record grows only past the largest one the context has seen.
// Owned by the context and used by the one thread that evaluates on it, like the mark bits.
class ZRV2_mark_block_cache {
 public:
  static constexpr int kBlocks = 8;
  ZRV2_mark_block_cache() = default;
  ~ZRV2_mark_block_cache();
  ZRV2_mark_block_cache(const ZRV2_mark_block_cache&) = delete;
  ZRV2_mark_block_cache& operator=(const ZRV2_mark_block_cache&) = delete;

  // The largest kept block and its slot count; null (and 0) when none is kept.
  ZRV2_node** take(std::size_t* capacity);
  // Keeps the block (from new ZRV2_node*[capacity]); when all places are taken the smallest block
  // goes (this one, when it is the smallest).
  void give(ZRV2_node** block, std::size_t capacity);

 private:
  ZRV2_node** blocks_[kBlocks] = {};
  std::size_t capacities_[kBlocks] = {};
};

class ZRV2_auto_flag : public ZRV2_flag {
 public:
  explicit ZRV2_auto_flag(std::uint32_t* pool) : ZRV2_flag(pool) {}
  // Releases the bit; the nodes' mark words are not touched.
  ~ZRV2_auto_flag() override { release(); }
};

class ZRV2_auto_reset_flag final : public ZRV2_auto_flag {
 public:
  explicit ZRV2_auto_reset_flag(std::uint32_t* pool) : ZRV2_auto_flag(pool) {}
  // On the pool word of the node's kit context (the node's own pool word when it has no context;
  // no pool at all, and so no bit, for a null node). A record that outgrows its inline slots takes
  // a block the context kept, and gives its block back when it ends.
  explicit ZRV2_auto_reset_flag(ZRV2_g_node* node);
  // Clears the bit from every noted node (newest first), gives the stack's heap storage back to
  // the context (or frees it), then releases the bit.
  ~ZRV2_auto_reset_flag() override;
  // Pushes the node on the stack of marked nodes.
  void note_marked(ZRV2_node* node) override {
    if (blocks_ != nullptr && marked_.count() == marked_.capacity() && marked_.is_inline()) take_kept_block();
    marked_.push(node);
  }

  // The visit record: entry 0 is the most recently noted node.
  const ZRV2_stack<ZRV2_node>& marked() const { return marked_; }

 private:
  // The stack's storage from the context's kept blocks.
  void take_kept_block();

  ZRV2_stack<ZRV2_node> marked_;             // nodes marked through this flag, newest first
  ZRV2_mark_block_cache* blocks_ = nullptr;  // the context's kept blocks; null without a context
};
