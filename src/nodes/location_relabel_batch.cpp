// The location-class chains of a run of COINCIDENT merges (see location_relabel_batch.h).

#include "nodes/location_relabel_batch.h"

#include "nodes/geometry_node.h"
#include "nodes/link_cut_count.h"
#include "nodes/typed_node_lists.h"

namespace {

// Keeps, per thread, a stack of open scopes linked through outer_, and in each one chains of slots
// that stand for the members sharing a location class. The first relabel builds the chains from
// the list; later ones rewrite only the chain of the old class and splice it onto that of the new.
// Anything that makes the chains doubtful clears built_, so the next relabel builds them afresh.
// Scopes must close in the reverse order of opening.
thread_local ZRV2_location_relabel_batch* open_batch = nullptr;

}  // namespace

// A scope over a list that already has one stays closed, so that the open one sees every write.
ZRV2_location_relabel_batch::ZRV2_location_relabel_batch(ZRV2_g_node_list* list)
    : list_(open_for(list) == nullptr ? list : nullptr), outer_(open_batch) {
  if (list_ != nullptr) open_batch = this;
}

ZRV2_location_relabel_batch::~ZRV2_location_relabel_batch() {
  if (list_ != nullptr) open_batch = outer_;
}

ZRV2_location_relabel_batch* ZRV2_location_relabel_batch::open_for(const ZRV2_g_node_list* list) {
  if (list == nullptr) return nullptr;
  for (ZRV2_location_relabel_batch* batch = open_batch; batch != nullptr; batch = batch->outer_)
    if (batch->list_ == list) return batch;
  return nullptr;
}

bool ZRV2_location_relabel_batch::member(const ZRV2_g_node* g) const {
  return g->is_linked() && g->owner_list == static_cast<const ZRV2_node_list*>(list_);
}

void ZRV2_location_relabel_batch::build() {
  nodes_.clear();
  next_.clear();
  chained_.clear();
  chains_.clear();
  slots_.clear();
  list_->for_each_flat([&](ZRV2_g_node* g) { add(g); });
  removals_ = zrv2_node_removal_count();
  built_ = true;
}

void ZRV2_location_relabel_batch::add(ZRV2_g_node* g) {
  const int slot = static_cast<int>(nodes_.size());
  nodes_.push_back(g);
  next_.push_back(-1);
  chained_.push_back(false);
  slots_.assign(g, slot);
  if (g->location_class != 0) append(slot, g->location_class);
}

void ZRV2_location_relabel_batch::append(int slot, std::int32_t value) {
  chained_[static_cast<std::size_t>(slot)] = true;
  const chain* const at = chains_.find(value);
  // A chain with head -1 is what relabel leaves behind for a class it emptied, so it counts as
  // absent.
  if (at == nullptr || at->head < 0) {
    chains_.assign(value, chain{slot, slot});
    return;
  }
  const chain grown{at->head, slot};
  next_[static_cast<std::size_t>(at->tail)] = slot;
  chains_.assign(value, grown);
}

void ZRV2_location_relabel_batch::walk_list(std::int32_t from, std::int32_t to) {
  list_->relabel_class(&ZRV2_g_node::location_class, from, to);
  built_ = false;
}

void ZRV2_location_relabel_batch::relabel(std::int32_t from, std::int32_t to) {
  if (from == 0 || from == to) return;
  // A destroyed member would leave its slot dangling: the chains are built again.
  if (!built_ || removals_ != zrv2_node_removal_count()) build();
  const chain* const found = chains_.find(from);
  if (found == nullptr || found->head < 0) return;
  // Copied because the entry for `from` is emptied below, before these ends are used.
  const chain moved = *found;
  // The whole chain is checked before the first write, so a node that has left the list keeps its
  // class.
  for (int s = moved.head; s >= 0; s = next_[static_cast<std::size_t>(s)]) {
    const ZRV2_g_node* const g = nodes_[static_cast<std::size_t>(s)];
    if (g->location_class != from || !member(g)) {
      walk_list(from, to);
      return;
    }
  }
  for (int s = moved.head; s >= 0; s = next_[static_cast<std::size_t>(s)])
    nodes_[static_cast<std::size_t>(s)]->location_class = to;
  chains_.assign(from, chain{});
  const chain* const target = chains_.find(to);
  if (target == nullptr || target->head < 0) {
    chains_.assign(to, moved);
    return;
  }
  const chain joined{target->head, moved.tail};
  // The splice costs one link whatever the lengths. With class 5 on slots 0, 2 and class 7 on
  // slots 1, 3, relabel(5, 7) sets next_[3] to 0 and stores head 1, tail 2, giving 1, 3, 0, 2.
  next_[static_cast<std::size_t>(target->tail)] = moved.head;
  chains_.assign(to, joined);
}

void ZRV2_location_relabel_batch::joined(ZRV2_g_node* g) {
  // Unbuilt chains need no update, since the build reads the class from the node itself.
  if (!built_ || g == nullptr || g->location_class == 0 || !member(g)) return;
  if (removals_ != zrv2_node_removal_count()) {
    built_ = false;
    return;
  }
  const int* const slot = slots_.find(g);
  if (slot == nullptr) {
    add(g);
    return;
  }
  // A member classless until now is in no chain; one in a chain has lost its class past the batch.
  if (chained_[static_cast<std::size_t>(*slot)]) {
    // Appending the slot again would overwrite its place in the old chain, as next_ holds one link
    // per slot.
    built_ = false;
    return;
  }
  append(*slot, g->location_class);
}
