#pragma once
// Filter of the drags given to the members of one set in one drag set-up: a set can take at most two
// position drags that fix different things and at most one size-changing drag. Lives on the stack
// for one step; its per-set records are freed with it. Never owns a node.

#include <vector>

class ZRV2_g_node;

class ZRV2_set_drag_filter {
 public:
  ZRV2_set_drag_filter() = default;
  ZRV2_set_drag_filter(const ZRV2_set_drag_filter&) = delete;
  ZRV2_set_drag_filter& operator=(const ZRV2_set_drag_filter&) = delete;

  // 1 accept, 0 refuse the drag of `node` with `drag_type` (ZRV_DT_* code). A node outside a set
  // (and a null node) is always accepted. Inside a set: once both position slots of the set's record
  // are filled, every further drag is refused in a rigid SET or once the size slot is filled; a
  // size-changing drag (types 2-6 and 8) fills the size slot and is refused when it is filled; other
  // types than 0, 1 and 9, and internal kinds, are accepted unrecorded; a LINE takes the second slot
  // when it is empty, is refused when it shares the direction class of the line there, else takes
  // the first slot when empty; any other geometry is refused when it shares the positive identity
  // class or the location class of the geometry in the first slot, else takes the first slot, or the
  // second. A drag that finds its slots taken is accepted unrecorded.
  int accepts(ZRV2_g_node* node, int drag_type);
  // The same decision for a node of `set` (a rigid SET when `rigid`), the set given by the caller.
  int accepts_in_set(const ZRV2_g_node* set, bool rigid, ZRV2_g_node* node, int drag_type);

  // Number of sets with a record.
  int record_count() const { return static_cast<int>(records_.size()); }

 private:
  struct set_record {
    const ZRV2_g_node* set = nullptr;
    ZRV2_g_node* first = nullptr;   // first position slot
    ZRV2_g_node* second = nullptr;  // second position slot
    ZRV2_g_node* size = nullptr;    // the size-changing drag
  };
  set_record& record_for(const ZRV2_g_node* set);

  std::vector<set_record> records_;  // in order of first use
};
