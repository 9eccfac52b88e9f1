#include "nodes/ap_node.h"
#include "nodes/geometry/star_node.h"

#include <atomic>
#include <cstddef>

#include "foundation/memo_cast.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/link_cut_count.h"
#include "nodes/link_generation.h"
#include "resolve/offset_family_requeue.h"
#include "nodes/v_node.h"
#include "zrv/zrv_enums.h"

namespace {

std::uint32_t* flag_pool_of(ZRV2_g_node* g) {
  return g != nullptr && g->context != nullptr ? &g->context->flag_pool : nullptr;
}

ZRV2_ap_node_list* end_list_of(ZRV2_g_node* g) { return g != nullptr ? g->end_links : nullptr; }

ZRV2_ap_node_list* r_list_of(ZRV2_g_node* g) { return g != nullptr ? g->ensure_r_links() : nullptr; }

// Whether the linked node acts on the centre of the circle `owner`. Only a dimension node can.
int linked_acts_on_centre(ZRV2_v_node* linked, ZRV2_g_node* owner) {
  ZRV2_d_node* const d = linked != nullptr ? linked->to_d_node() : nullptr;
  return d != nullptr ? d->is_centre_kind(owner) : 0;
}

// Whether the link stands for a constraint of kind PATTERN (34).
bool is_pattern_link(const ZRV2_h_node* link) {
  ZRV2_d_node* const d = link->linked_node != nullptr ? link->linked_node->to_d_node() : nullptr;
  return d != nullptr && d->kind == PATTERN;
}

// Counted for the whole process, not per thread: the host may call one system from several threads
// in turn (the interface serialises the calls), and a record kept on one thread must see nodes that
// another thread destroyed.
std::atomic<std::uint64_t> link_cuts{0};
std::atomic<std::uint64_t> node_removals{0};

}  // namespace

std::uint64_t zrv2_link_cut_count() { return link_cuts.load(std::memory_order_relaxed); }
std::uint64_t zrv2_node_removal_count() { return node_removals.load(std::memory_order_relaxed); }
void zrv2_note_link_cut() { link_cuts.fetch_add(1, std::memory_order_relaxed); }
void zrv2_note_node_removal() {
  link_cuts.fetch_add(1, std::memory_order_relaxed);
  node_removals.fetch_add(1, std::memory_order_relaxed);
}

ZRV2_ap_node::ZRV2_ap_node(ZRV2_v_node* linked, ZRV2_ap_node_list* list, std::uint32_t* pool)
    : ZRV2_node(list, pool, nullptr), linked_node(linked) {
  if (list != nullptr) {
    ++list->active_count;
    ++list->total_count;
    zrv2_note_link_change(list->owner_g_node);
  }
}

ZRV2_h_node::ZRV2_h_node(ZRV2_v_node* dimension, ZRV2_g_node* geometry)
    : ZRV2_ap_node(dimension, end_list_of(geometry), flag_pool_of(geometry)) {}

ZRV2_hr_node::ZRV2_hr_node(ZRV2_v_node* radius, ZRV2_g_node* geometry)
    : ZRV2_ap_node(radius, r_list_of(geometry), flag_pool_of(geometry)) {}

void* ZRV2_ap_node::owner() const {
  ZRV2_ap_node_list* const list = link_list();
  return list != nullptr ? list->owner : nullptr;
}

void ZRV2_ap_node::erase() {
  zrv2_note_link_cut();
  if (ZRV2_ap_node_list* const list = link_list(); list != nullptr && is_linked()) {
    if (inactive == 0) --list->active_count;
    --list->total_count;
    zrv2_note_offset_member_change(list->owner_g_node);
  }
  ZRV2_node::erase();
}

int ZRV2_ap_node::get_id() const { return linked_node != nullptr ? linked_node->get_id() : 0; }

int ZRV2_ap_node::compare(ZRV2_node* other) {
  auto* const link = zrv2_memo_cast<ZRV2_ap_node>(other);
  if (link == nullptr || linked_node == nullptr || link->linked_node == nullptr) return 0;
  return linked_node->compare(link->linked_node);
}

void ZRV2_ap_node::activate() {
  if (inactive == 0) return;
  move_to_front();
  inactive = 0;
  if (ZRV2_ap_node_list* const list = link_list()) {
    ++list->active_count;
    zrv2_note_link_change(list->owner_g_node);
  }
}

void ZRV2_ap_node::deactivate() {
  if (inactive != 0) return;
  move_to_back();
  inactive = 1;
  zrv2_note_link_cut();
  if (ZRV2_ap_node_list* const list = link_list()) {
    --list->active_count;
    zrv2_note_offset_member_change(list->owner_g_node);
  }
}

void ZRV2_ap_node::move_to_link_list(ZRV2_ap_node_list* target) {
  if (target == nullptr) return;
  ZRV2_ap_node_list* const old_list = is_linked() ? link_list() : nullptr;
  if (old_list != nullptr) {
    --old_list->total_count;
    if (inactive == 0) --old_list->active_count;
    zrv2_note_offset_member_change(old_list->owner_g_node);
  }
  zrv2_note_link_change(target->owner_g_node);
  // Through the front, and on to the back for an inactive link, so the active links stay first.
  move_to_list(target, nullptr);
  if (target == old_list) move_to_front();
  if (inactive != 0) {
    move_to_back();
  } else {
    ++target->active_count;
  }
  ++target->total_count;
}

void ZRV2_ap_node::move_to_g_node(ZRV2_g_node* g) { move_to_link_list(end_list_of(g)); }

void ZRV2_ap_node::move_to_r_list(ZRV2_g_node* g) { move_to_link_list(r_list_of(g)); }

ZRV2_g_node* ZRV2_ap_node::owner_solving_node() const {
  ZRV2_g_node* const g = owner_node();
  return g != nullptr ? g->outer_node() : nullptr;
}

ZRV2_g_node* ZRV2_ap_node::star_partner() const {
  ZRV2_d_node* const d = linked_node != nullptr ? linked_node->to_d_node() : nullptr;
  return d != nullptr ? d->get_star_other_end(owner_node()) : nullptr;
}

int ZRV2_ap_node::acts_on_circle_centre() const {
  ZRV2_g_node* const g = owner_node();
  if (g == nullptr || g->kind() != kGKindCircle) return 1;
  return linked_acts_on_centre(linked_node, g);
}

int ZRV2_ap_node::is_centre_link(ZRV2_g_node* circle) const {
  if (circle == nullptr) return 0;
  const int kind = circle->kind();
  if (kind != kGKindCircle && kind != kGKindFixedRadiusCircle) return 0;
  ZRV2_g_node* const g = owner_node();
  if (g == nullptr) return 0;
  if (g->is_point_like()) return 1;
  return linked_acts_on_centre(linked_node, g);
}

ZRV2_h_node* ZRV2_h_node::chain_end() {
  ZRV2_h_node* const start = partner;
  if (start == nullptr) return this;
  ZRV2_h_node* current = start;
  // Brent's loop check: a walk that runs round a loop not through the start still ends.
  ZRV2_h_node* saved = current;
  int power = 1;
  int steps = 0;
  for (;;) {
    ZRV2_g_node* const g = current->owner_node();
    if (g == nullptr || g->end_links == nullptr || g->end_links->active_count != 1) break;
    const int kind = g->kind();
    if (g->fixity == kFixityFixed && !zrv2_is_internal_kind(kind)) break;
    auto* const first = static_cast<ZRV2_h_node*>(g->end_links->head);
    ZRV2_h_node* const next = first != nullptr ? first->partner : nullptr;
    if (next == nullptr || next->is_active() || next == start || next == this || next == saved) break;
    current = next;
    if (++steps == power) {
      saved = current;
      power *= 2;
      steps = 0;
    }
  }
  return current;
}

ZRV2_g_node* zrv2_link_pattern_node(ZRV2_h_node* link) {
  if (link == nullptr || !is_pattern_link(link)) return nullptr;
  ZRV2_g_node* const g = link->owner_node();
  if (g != nullptr && (g->kind() == kGKindLinearPattern || g->kind() == kGKindCircularPattern)) return g;
  // Else the pattern node at the third spoke of the partner owner's pattern star.
  ZRV2_star_node* const star = zrv2_as_star(zrv2_link_pattern_star(link));
  return star != nullptr ? star->third_end() : nullptr;
}

ZRV2_g_node* zrv2_link_pattern_star(ZRV2_h_node* link) {
  if (link == nullptr || !is_pattern_link(link) || link->partner == nullptr) return nullptr;
  ZRV2_g_node* const g = link->partner->owner_node();
  return g != nullptr ? g->as_pattern_star() : nullptr;
}

void ZRV2_ap_node_list::activate_all() {
  if (head == nullptr) return;
  // Every member active already: activating each would change nothing, and the walk would read
  // every link of the list for it.
  if (active_count == kept_count) return;
  // A link list is short: the inline slots hold it without a heap allocation per list.
  ZRV2_stack<ZRV2_ap_node> members;
  ZRV2_node* node = head;
  do {
    members.push(static_cast<ZRV2_ap_node*>(node));
    node = node->next;
  } while (node != head);
  // The newest push is the last member: the members are activated from the back of the list.
  while (ZRV2_ap_node* const link = members.pop()) link->activate();
}

void ZRV2_ap_node_list::activate_all_and_sort(std::uint32_t* pool, int mode) {
  activate_all();
  sort(pool, mode);
  zrv2_note_offset_member_change(owner_g_node);  // a parked offset's answer follows its links' order
}
