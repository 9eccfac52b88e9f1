#pragma once
// ZRV2_support_transform_saver: while a node's solution code is chosen, partner geometries that carry
// a support mode are taken back to their untransformed positions (with the reset flag) and put back
// afterwards. Saves each supported public partner once; restore (or the end of the saver) puts the
// saved current transforms back, newest partner first. Lives in the caller's frame.

#include "foundation/values/transform_2d.h"
#include "manager/stack.h"

class ZRV2_g_node;

class ZRV2_support_transform_saver {
 public:
  static constexpr int kInlineRecords = 10;

  // Saves the supported public partners of the stack; resets their current transforms when
  // reset is set.
  ZRV2_support_transform_saver(ZRV2_stack<ZRV2_g_node>& partners, int reset);
  // Restores when not done yet, and frees.
  ~ZRV2_support_transform_saver();
  ZRV2_support_transform_saver(const ZRV2_support_transform_saver&) = delete;
  ZRV2_support_transform_saver& operator=(const ZRV2_support_transform_saver&) = delete;

  // Puts every saved transform back; answers the number of nodes saved (0 the second time).
  int restore();

  // Fields, in order.
  ZRV2_stack<ZRV2_g_node> saved;         // the saved nodes, newest first
  ZRV2_transform_2d* records = nullptr;  // inline_records, a heap block, or null after restore
  ZRV2_transform_2d inline_records[kInlineRecords];
  // Whether the saved geometries were reset: only then does restore compose the saved transforms back
  // (composing onto transforms that were never reset would apply them twice).
  int reset_done = 0;

 private:
  // Heap block: element count in front of the records.
  ZRV2_transform_2d* allocate_block(int n);
  void free_block();
};
