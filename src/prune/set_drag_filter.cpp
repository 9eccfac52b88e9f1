/*
 * Decides, drag by drag, whether a member of a set may still take a drag, given what was granted
 * to that set before. accepts() finds the containing set and passes on to accepts_in_set(), which
 * reads and fills the set's record, so an answer depends on the order in which drags are offered.
 */
#include "prune/set_drag_filter.h"

#include "nodes/geometry_node.h"

namespace {

bool is_size_drag(int drag_type) {
  return (drag_type >= 2 && drag_type <= 6) || drag_type == 8;
}

bool is_position_drag(int drag_type) { return drag_type == 0 || drag_type == 1 || drag_type == 9; }

}  // namespace

ZRV2_set_drag_filter::set_record& ZRV2_set_drag_filter::record_for(const ZRV2_g_node* set) {
  // The returned reference points into records_ and holds only until the next call that adds a
  // set, since push_back may move the records.
  for (set_record& r : records_)
    if (r.set == set) return r;
  records_.push_back(set_record{set, nullptr, nullptr, nullptr});
  return records_.back();
}

int ZRV2_set_drag_filter::accepts(ZRV2_g_node* node, int drag_type) {
  if (node == nullptr) return 1;
  ZRV2_g_node* const set = node->containing_set(0);
  if (set == nullptr) return 1;
  return accepts_in_set(set, set->kind() == kGKindSet, node, drag_type);
}

int ZRV2_set_drag_filter::accepts_in_set(const ZRV2_g_node* set, bool rigid, ZRV2_g_node* node, int drag_type) {
  if (node == nullptr || set == nullptr) return 1;
  set_record& r = record_for(set);
  if (r.first != nullptr && r.second != nullptr && (rigid || r.size != nullptr)) return 0;
  if (is_size_drag(drag_type)) {
    if (r.size != nullptr) return 0;
    r.size = node;
    return 1;
  }
  if (!is_position_drag(drag_type)) return 1;
  const int kind = node->kind();
  if (zrv2_is_internal_kind(kind)) return 1;
  if (kind == kGKindLine) {
    // The first line offered takes this slot, which leaves the other one for a line of another
    // direction.
    if (r.second == nullptr) {
      r.second = node;
      return 1;
    }
    if (node->same_direction_class(r.second) != 0) return 0;
    if (r.first == nullptr) r.first = node;
    return 1;
  }
  if (r.first != nullptr) {
    if (node->identity_class > 0 && node->identity_class == r.first->identity_class) return 0;
    if (node->same_location_class(r.first) != 0) return 0;
  }
  if (r.first == nullptr)
    r.first = node;
  else if (r.second == nullptr)
    r.second = node;
  return 1;
}
