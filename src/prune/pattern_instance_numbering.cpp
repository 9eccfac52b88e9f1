// Instance numbering of a pattern and the order-word save.

#include "prune/pattern_instance_numbering.h"

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

// The geometry a pattern hub was built for: the line or point its steps follow.
ZRV2_g_node* source_of(ZRV2_g_node* pattern) {
  ZRV2_g_node* const hub = pattern != nullptr ? pattern->as_pattern_node() : nullptr;
  return hub != nullptr ? static_cast<ZRV2_pattern_node*>(hub)->reference_node() : nullptr;
}

// The node's active end links in list order (active links stand first in the list).
template <class F>
void for_active_end_links(ZRV2_g_node* g, F&& f) {
  if (g == nullptr || g->end_links == nullptr) return;
  ZRV2_node* link = g->end_links->head;
  // f must leave the link order alone, because the next link is read from the current one only
  // after f returns.
  for (int n = 0; link != nullptr && n < g->end_links->active_count; ++n, link = link->next)
    f(static_cast<ZRV2_h_node*>(link));
}

}  // namespace

// Grows one set at a time: a spoke supplies an unmarked start, the stack spreads from it until
// nothing new is reachable, then the spokes are scanned again from the front. Every round marks at
// least one new geometry, so the outer loop ends.
zrv2_pattern_instance_numbering::zrv2_pattern_instance_numbering(ZRV2_g_node* pattern) : pattern_node(pattern) {
  numbers.init();
  if (pattern == nullptr) return;
  ZRV2_auto_reset_flag reached(pattern);
  // Without a flag bit nothing can be marked; the map stays empty and number_of answers -1 for
  // every geometry.
  if (reached.bit() == 0) return;
  ZRV2_g_node* const source = source_of(pattern);
  ZRV2_stack<ZRV2_g_node> work;
  for (;;) {
    // An instance of a PATTERN spoke that no set holds yet starts the next set.
    ZRV2_g_node* start = nullptr;
    for_active_end_links(pattern, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      // A return here leaves only this call, not the walk, so the test on start keeps later spokes
      // from overwriting the first hit.
      if (start != nullptr || d == nullptr || d->kind != PATTERN) return;
      if (ZRV2_g_node* const first = d->get_star_first_end(); first != nullptr && !reached.is_marked(first))
        start = first;
      else if (ZRV2_g_node* const second = d->get_star_second_end(); second != nullptr && !reached.is_marked(second))
        start = second;
    });
    if (start == nullptr) break;
    reached.mark(start);
    work.push(start);
    while (!work.empty()) {
      ZRV2_g_node* const x = work.pop();
      // A class that already has a number keeps it, and a geometry without a positive class still
      // passes the walk on to its neighbours.
      if (x->identity_class > 0 && !numbers.find(x->identity_class)) numbers.insert(x->identity_class, next_number);
      for_active_end_links(x, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (d == nullptr) return;
        if (d->test_flag(ZRV2_d_node::kIdentity)) {
          ZRV2_g_node* const y = far_node(link);
          if (y != nullptr && !reached.is_marked(y)) {
            // Marking on push rather than on pop keeps a geometry that two links reach from
            // entering the stack twice.
            reached.mark(y);
            work.push(y);
          }
          return;
        }
        if (d->kind != PATTERN) return;
        ZRV2_g_node* const y = link->star_partner();
        if (y == nullptr || reached.is_marked(y)) return;
        // The pattern's own steps, or the steps of a pattern across it.
        ZRV2_g_node* const other = zrv2_link_pattern_node(link);
        // When other is null its source is null too, and the link is not followed, since pattern
        // itself is not null here.
        ZRV2_g_node* const other_source = source_of(other);
        if (other == pattern || (other_source != nullptr && other_source->opposite_direction_class(source) != 0)) {
          reached.mark(y);
          work.push(y);
        }
      });
    }
    // Numbers run from 0, so after two sets next_number is 2, which is also what set_count
    // returns.
    ++next_number;
  }
}

std::int32_t zrv2_pattern_instance_numbering::number_of(const ZRV2_g_node* geometry) const {
  std::int32_t number = -1;
  if (geometry == nullptr || geometry->identity_class <= 0 || !numbers.find(geometry->identity_class, &number))
    return -1;
  return number;
}

zrv2_order_word_save::zrv2_order_word_save(ZRV2_idimension_system* system) {
  ZRV2_manager_globals* const context = system != nullptr ? system->context() : nullptr;
  if (context == nullptr) return;
  switch_word = &context->pass_switch;
  active = zrv2_read_word(switch_word) != 0 ? 1 : 0;
  // With the switch off, count stays 0 and entries stays null, and the destructor returns at its
  // first test.
  if (active == 0) return;
  ZRV2_g_node_list_iterator walk(&system->unknown_list);
  for (ZRV2_g_node* g = walk.start(); g != nullptr; g = walk.next()) ++count;
  if (count > 0) {
    entries = new entry[static_cast<std::size_t>(count)];
    std::int32_t i = 0;
    ZRV2_g_node_list_iterator fill(&system->unknown_list);
    for (ZRV2_g_node* g = fill.start(); g != nullptr && i < count; g = fill.next(), ++i) {
      entries[i] = {g, g->order_number};
      g->order_number = 0;
    }
    // Only filled slots count, so the destructor reads no entry that was not written.
    count = i;
  }
  // Cleared even when the list held no geometry; the destructor sets it again under the same test
  // of active.
  zrv2_switch_off(switch_word);
}

zrv2_order_word_save::~zrv2_order_word_save() {
  if (active == 0) return;
  zrv2_switch_on(switch_word);
  // The saved node pointers are used without a check, so every recorded geometry must outlive this
  // object.
  for (std::int32_t i = 0; i < count; ++i) entries[i].node->order_number = entries[i].order_word;
  delete[] entries;
}
