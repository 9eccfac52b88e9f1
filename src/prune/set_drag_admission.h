#pragma once
// Admission of the drags given to the members of sets in one drag set-up: a set takes at most two
// position drags that fix different things (a rigid SET nothing beyond them) and at most one
// size-changing drag. Lives for one set-up; its per-set entries are freed with it. Never owns a node.

#include <cstddef>
#include <cstdint>

#include "manager/stack.h"

class ZRV2_g_node;

class zrv2_set_drag_admission {
 public:
  zrv2_set_drag_admission();
  // Frees the entry of every set on the set stack, then the buckets.
  ~zrv2_set_drag_admission();
  zrv2_set_drag_admission(const zrv2_set_drag_admission&) = delete;
  zrv2_set_drag_admission& operator=(const zrv2_set_drag_admission&) = delete;

  // 1 admit, 0 refuse the drag of `node` with `drag_code` (ZRV_DT_* code, or 7-9). A node outside
  // every set (and a null node) is admitted. Inside a set S: once S's entry holds a first and a
  // second member, every further drag is refused in a rigid SET or once the entry holds a special
  // member; codes 2-6 and 8 fill the special slot and are refused when it is filled; codes other than
  // 0, 1 and 9, and internal kinds, are admitted unrecorded; a LINE takes the second slot when it is
  // empty, is refused when it shares the direction class of the line there, else takes the first
  // slot when empty; any other geometry is refused when it shares the positive identity class or the
  // location class of the first member, else takes the first slot, or the second. A drag that finds
  // its slots taken is admitted unrecorded.
  int admit(ZRV2_g_node* node, int drag_code);
  // The same decision for a node of `set` (a rigid SET when `rigid`), the set given by the caller.
  int admit_in_set(const ZRV2_g_node* set, bool rigid, ZRV2_g_node* node, int drag_code);

  // Number of sets with an entry, and the bucket count of the map (23 for a new map).
  std::size_t entry_count() const { return count_; }
  std::size_t bucket_count() const { return bucket_count_; }

  struct entry {
    const ZRV2_g_node* set = nullptr;
    ZRV2_g_node* first = nullptr;    // first admitted member
    ZRV2_g_node* second = nullptr;   // second admitted member
    ZRV2_g_node* special = nullptr;  // the member with a size-changing drag code
    entry* next = nullptr;           // chain of the bucket
  };
  // The entry of `set`, or null.
  entry* find(const ZRV2_g_node* set) const;
  // Inserts an empty entry for `set` (no entry of it may exist): grows the map first when the count
  // has reached the bucket count; the entry goes to the head of its chain.
  entry* insert(const ZRV2_g_node* set);
  // Removes and frees the entry of `set`; shrinks the map when it falls below a quarter load.
  void remove(const ZRV2_g_node* set);

 private:
  // Rehashes into the smallest bucket count of the prime table that is at least n (the largest
  // prime when none is); nothing when that is the current count.
  void resize(std::size_t n);
  std::size_t bucket_of(const ZRV2_g_node* set) const;

  ZRV2_stack<const ZRV2_g_node> sets_;  // sets met so far, in order of first use
  std::size_t count_ = 0;
  std::size_t bucket_count_ = 0;
  entry** buckets_ = nullptr;  // owned array of bucket_count_ chains
};
