/*
 * Keeps the arguments of the last drag call in three parallel arrays and decides whether a new
 * call repeats it. record copies a call in, and matches holds a later call against that copy.
 */
#include "numeric/drag_record.h"

#include "nodes/geometry_node.h"

ZRV2_drag_record::~ZRV2_drag_record() {
  delete[] nodes;
  delete[] ids;
  delete[] drag_types;
}

bool ZRV2_drag_record::matches(int kind_, int cache_state, int count_, ZRV2_g_node* const* nodes_,
                               const int* drag_types_, int drag_request_, int mode_, int fixed_jiggle_) const {
  if (kind_ != 3 && kind_ != 5) return false;
  if (cache_state < 1 || cache_state > 3) return false;
  if (count_ != count || drag_request_ != drag_request || mode_ != mode || fixed_jiggle_ != fixed_jiggle) return false;
  if (count > 0 && (nodes_ == nullptr || drag_types_ == nullptr)) return false;
  for (std::int32_t i = 0; i < count; ++i) {
    if (nodes_[i] != nodes[i] || drag_types_[i] != drag_types[i]) return false;
    // The address alone would accept a new node placed where a deleted one stood, so the id taken
    // at recording time must still agree. A node recorded as null fails here.
    if (nodes_[i] == nullptr || nodes_[i]->get_id() != ids[i]) return false;
  }
  return true;
}

void ZRV2_drag_record::record(int count_, ZRV2_g_node* const* nodes_, const int* drag_types_, int drag_request_,
                              int mode_, int fixed_jiggle_, int dynamic_) {
  // Cleared first, so that a call without usable nodes leaves an empty list beside its new request
  // and mode.
  count = 0;
  drag_request = drag_request_;
  mode = mode_;
  fixed_jiggle = fixed_jiggle_;
  dynamic = dynamic_;
  kind = dynamic_ != 0 ? 5 : 3;
  if (count_ <= 0 || nodes_ == nullptr || drag_types_ == nullptr) return;
  if (count_ > capacity) {
    delete[] nodes;
    delete[] ids;
    delete[] drag_types;
    nodes = nullptr;
    ids = nullptr;
    drag_types = nullptr;
    // With null pointers and zero room, a throwing allocation leaves nothing for the destructor to
    // delete twice.
    capacity = 0;
    const std::size_t n = static_cast<std::size_t>(count_);
    nodes = new ZRV2_g_node*[n];
    ids = new std::int32_t[n];
    drag_types = new std::int32_t[n];
    capacity = count_;
  }
  for (std::int32_t i = 0; i < count_; ++i) {
    nodes[i] = nodes_[i];
    ids[i] = nodes_[i] != nullptr ? nodes_[i]->get_id() : 0;
    drag_types[i] = drag_types_[i];
  }
  count = count_;
}
