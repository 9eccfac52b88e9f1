/*
 * Works in two passes: the first filters the partners onto a list, the second, once their number
 * is known, picks the storage and reads the transforms. The destructor calls restore, so an early
 * return leaves nothing pending, and an explicit restore empties the list and turns the later one
 * into a no-op.
 */
#include "resolve/support_transform_saver.h"

#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/geometry_node.h"

ZRV2_support_transform_saver::ZRV2_support_transform_saver(ZRV2_stack<ZRV2_g_node>& partners, int reset) {
  if (partners.empty()) return;
  ZRV2_g_node* const first = partners.at(0);
  if (first == nullptr || first->context == nullptr) return;
  {
    ZRV2_auto_reset_flag mark(&first->context->flag_pool);
    for (std::size_t i = 0; i < partners.count(); ++i) {
      ZRV2_g_node* const node = partners.at(i);
      if (node == nullptr || zrv2_is_internal_kind(node->kind()) || node->support_mode() == 0 ||
          node->geometry_object() == nullptr || mark.is_marked(node))
        continue;
      // A partner saved twice would have its second transform read after the first pass through it
      // had reset it.
      mark.mark(node);
      saved.push(node);
    }
  }
  const int n = static_cast<int>(saved.count());
  if (n == 0) return;
  // Ten nodes still fit the inline array; eleven go to the heap.
  records = n <= kInlineRecords ? inline_records : allocate_block(n);
  for (int i = 0; i < n; ++i) {
    ZRV2_geometry* const g = saved.at(static_cast<std::size_t>(i))->geometry_object();
    g->current_transform(records[i]);
    if (reset != 0) g->reset_current_transform(0);
  }
  reset_done = reset != 0 ? 1 : 0;
}

ZRV2_support_transform_saver::~ZRV2_support_transform_saver() { restore(); }

int ZRV2_support_transform_saver::restore() {
  const int n = static_cast<int>(saved.count());
  for (int i = 0; i < n && records != nullptr; ++i) {
    // Record i was read from saved.at(i), so pop has to hand the nodes out in that same order.
    ZRV2_g_node* const node = saved.pop();
    // Only a reset geometry takes its record back: composing it onto a geometry that still carries it
    // would move that geometry twice.
    if (reset_done != 0) node->geometry_object()->apply_transform(records[i], 0);
  }
  saved.clear();
  free_block();
  records = nullptr;
  return n;
}

ZRV2_transform_2d* ZRV2_support_transform_saver::allocate_block(int n) { return new ZRV2_transform_2d[n]; }

void ZRV2_support_transform_saver::free_block() {
  if (records != nullptr && records != inline_records) delete[] records;
}
