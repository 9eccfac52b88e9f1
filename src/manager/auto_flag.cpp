/*
 * Lends mark bits and stack storage to visit records, and takes both back when a record ends. A
 * reset flag made for a node draws its bit from the context's pool word, or from the node's own
 * without a context. The flag keeps plain pointers into the context, so the context must outlive
 * it.
 */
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

ZRV2_mark_block_cache::~ZRV2_mark_block_cache() {
  for (ZRV2_node**& block : blocks_) {
    delete[] block;
    block = nullptr;
  }
}

ZRV2_node** ZRV2_mark_block_cache::take(std::size_t* capacity) {
  int best = -1;
  for (int i = 0; i < kBlocks; ++i)
    if (blocks_[i] != nullptr && (best < 0 || capacities_[i] > capacities_[best])) best = i;
  if (best < 0) {
    if (capacity != nullptr) *capacity = 0;
    return nullptr;
  }
  // Ownership passes to the caller: the place is emptied so that the cache's destructor cannot
  // delete a block in use.
  ZRV2_node** const block = blocks_[best];
  if (capacity != nullptr) *capacity = capacities_[best];
  blocks_[best] = nullptr;
  capacities_[best] = 0;
  return block;
}

void ZRV2_mark_block_cache::give(ZRV2_node** block, std::size_t capacity) {
  if (block == nullptr) return;
  int place = -1;
  for (int i = 0; i < kBlocks; ++i) {
    if (blocks_[i] == nullptr) {
      place = i;
      break;
    }
    // With all places full and 64 the smallest capacity, a block of 128 replaces the 64, while
    // another block of 64 is deleted, since the test is strict.
    if (capacities_[i] < capacity && (place < 0 || capacities_[i] < capacities_[place])) place = i;
  }
  if (place < 0) {
    delete[] block;
    return;
  }
  delete[] blocks_[place];
  blocks_[place] = block;
  capacities_[place] = capacity;
}

ZRV2_auto_reset_flag::ZRV2_auto_reset_flag(ZRV2_g_node* node)
    : ZRV2_auto_flag(context_pool_of(node)),
      blocks_(node != nullptr && node->context != nullptr ? &node->context->mark_blocks : nullptr) {}

ZRV2_auto_reset_flag::~ZRV2_auto_reset_flag() {
  ZRV2_node* node = nullptr;
  while (marked_.pop(&node)) clear_mark(node);
  if (blocks_ != nullptr) {
    std::size_t capacity = 0;
    if (ZRV2_node** const block = marked_.release_block(&capacity)) blocks_->give(block, capacity);
  }
  // Otherwise the stack's own destructor frees its heap block; the bit goes back in the base destructor.
}

void ZRV2_auto_reset_flag::take_kept_block() {
  std::size_t capacity = 0;
  ZRV2_node** const block = blocks_->take(&capacity);
  // A block that the stack refuses goes back to the cache, or it would leak.
  if (block != nullptr && !marked_.adopt(block, capacity)) blocks_->give(block, capacity);
}
