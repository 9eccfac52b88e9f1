#pragma once
// ZRV2_location_relabel_batch: for a run of COINCIDENT merges over one g_node list (a prune rule
// that makes many implied coincidences), the list's direct members chained by location class, so
// that a merge writes the members of the class it relabels instead of walking the whole list. An
// RAII scope on the thread; the chains are built at the first relabel of the list inside it and
// kept as the merges write. The answers are the list walk's: every direct member holding the old
// class takes the new one. A member found moved out of the list or holding another class than its
// chain says (a write past the batch) makes the batch walk the list and build its chains again.
//
// The writes inside the scope that give a direct member of the list a location class must come
// through relabel_location_class or be told with joined(); code that numbers location classes
// afresh (the class numbering of the prune pass) runs outside it.

#include <cstdint>
#include <vector>

#include "foundation/containers/flat_index.h"

class ZRV2_g_node;
class ZRV2_g_node_list;

class ZRV2_location_relabel_batch {
 public:
  // Opens the scope for `list`. With a null list, or one that already has an open scope (which goes
  // on answering for it), the scope does nothing. Scopes over different lists may be nested.
  explicit ZRV2_location_relabel_batch(ZRV2_g_node_list* list);
  ~ZRV2_location_relabel_batch();
  ZRV2_location_relabel_batch(const ZRV2_location_relabel_batch&) = delete;
  ZRV2_location_relabel_batch& operator=(const ZRV2_location_relabel_batch&) = delete;

  // The thread's open batch over `list`, or null.
  static ZRV2_location_relabel_batch* open_for(const ZRV2_g_node_list* list);

  // Every direct member of the list with location class `from` takes `to` (from nonzero).
  void relabel(std::int32_t from, std::int32_t to);
  // `g`, a direct member of the list, has just been given its location class by a plain write.
  void joined(ZRV2_g_node* g);

 private:
  struct chain {
    int head = -1;  // first slot of the class, -1 for none
    int tail = -1;
  };
  bool member(const ZRV2_g_node* g) const;  // a direct member of the list now
  void build();
  void add(ZRV2_g_node* g);
  void append(int slot, std::int32_t value);
  void walk_list(std::int32_t from, std::int32_t to);

  ZRV2_g_node_list* list_;
  ZRV2_location_relabel_batch* outer_;  // the scope open when this one was opened
  bool built_ = false;
  std::uint64_t removals_ = 0;                 // the node removal count at the build
  std::vector<ZRV2_g_node*> nodes_;            // the direct members, in list order at the build
  std::vector<int> next_;                      // the next slot of the same class, -1 at the end
  std::vector<bool> chained_;                  // the slot is in a chain
  ZRV2_flat_index<std::int32_t, chain> chains_;  // class -> its slots
  ZRV2_flat_index<const ZRV2_g_node*, int> slots_;  // member -> its slot
};
