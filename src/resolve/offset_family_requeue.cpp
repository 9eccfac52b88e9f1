// Offset-family requeue with parked members (see the header).

#include "resolve/offset_family_requeue.h"

#include <atomic>
#include <functional>
#include <queue>

#include "evaluate/dimension_system.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/resolved_leave_count.h"
#include "zrv/zrv_enums.h"

namespace {

// Shared by every context (a change in one only costs the others a fresh walk), hence atomic.
std::atomic<std::uint64_t> family_shape{1};

// True when the member's own active links make its method search answer 0 whatever the
// constraints' statuses: the search, read link by link in list order, meets a constraint whose kind
// stops it, or a second distance to another member of the family, before it has met an outside
// distance and any other distance (then it would look past the member, at a cluster) and before it
// runs out of links. Every link up to that point has a constraint that is neither a loop spoke nor a
// resolving dependence (those the search weighs by what lies beyond them). The answer then holds
// until the active links up to that point, their order or the member's set or fixity change; a
// constraint turning NOT_RESOLVABLE only stops the search earlier, at 0 as well.
bool answers_nothing_by_its_links(ZRV2_g_node* g) {
  if (g->is_offset_g_node() == 0 || g->end_links == nullptr || g->unresolved_members != nullptr) return false;
  if (g->fixity != kFixityFree || !g->is_linked() || g->containing_set(0) != nullptr) return false;
  int family = 0;
  int outside = 0;
  bool answered = false;
  bool unsure = false;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    if (answered || unsure) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->is_loop_spoke() != 0 || d->kind == RESOLVING_DEPENDENCE) {
      unsure = true;
      return;
    }
    if (d->is_angular() != 0 || d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE || d->kind == PARAMETER_VALUE ||
        d->measured_kind() != DISTANCE) {
      answered = true;
      return;
    }
    if (d->test_flag(ZRV2_d_node::kOffsetPair)) ++family;
    else ++outside;
    if (outside > 1 || (family >= 1 && outside >= 1)) unsure = true;
    else if (family > 1) answered = true;
  });
  return answered && !unsure;
}

void requeue_member(ZRV2_g_node* g, ZRV2_node_list* unknown) {
  if (g != nullptr && g->status != RESOLVED && g->owner_list != unknown)
    g->outer_node()->requeue_for_resolution(unknown);
}

// The family in requeue order: each node after everything derived from it (the deepest offsets
// first, the root last), as the walk stacks them.
void walk_family(ZRV2_g_node* root, std::vector<ZRV2_g_node*>& order) {
  ZRV2_stack<ZRV2_g_node> derived;
  root->collect_derived_nodes(derived, 1, 0);
  order.clear();
  order.reserve(derived.count());
  for (std::size_t i = derived.count(); i-- > 0;) order.push_back(derived.at(i));
}

bool memo_holds(const ZRV2_offset_family_memo* memo, const ZRV2_idimension_system* system,
                const ZRV2_node_list* unknown) {
  return memo->shape == zrv2_offset_family_shape() && memo->system == system &&
         memo->run == system->offset_requeue_run && memo->unknown == unknown;
}

ZRV2_offset_family_memo* current_memo(ZRV2_g_node* root, const ZRV2_idimension_system* system,
                                      const ZRV2_node_list* unknown) {
  ZRV2_offset_family_memo* memo = root->offset_family_memo;
  if (memo != nullptr && memo_holds(memo, system, unknown)) return memo;
  if (memo == nullptr) memo = root->offset_family_memo = new ZRV2_offset_family_memo;
  memo->shape = zrv2_offset_family_shape();
  memo->system = system;
  memo->run = system->offset_requeue_run;
  memo->unknown = unknown;
  walk_family(root, memo->order);
  const std::size_t n = memo->order.size();
  memo->listed.assign(n, 1);
  memo->pending.clear();
  memo->resolved.clear();
  for (std::size_t i = 0; i < n; ++i) {
    memo->order[i]->offset_family_slot = -1;
    memo->pending.push_back(static_cast<std::int32_t>(i));
  }
  return memo;
}

}  // namespace

std::uint64_t zrv2_offset_family_shape() { return family_shape.load(std::memory_order_relaxed); }

void zrv2_note_offset_family_shape_change() { family_shape.fetch_add(1, std::memory_order_relaxed); }

void zrv2_unpark_offset_member(ZRV2_g_node* member) {
  const std::int32_t slot = member->offset_family_slot;
  member->offset_family_slot = -1;
  ZRV2_g_node* const root = member->get_offset_root();
  ZRV2_offset_family_memo* const memo = root != nullptr ? root->offset_family_memo : nullptr;
  if (memo == nullptr || slot < 0 || static_cast<std::size_t>(slot) >= memo->order.size() ||
      memo->order[slot] != member || memo->listed[slot] != 0)
    return;
  memo->listed[slot] = 1;
  memo->pending.push_back(slot);
}

void zrv2_requeue_offset_family(ZRV2_g_node* root, ZRV2_node_list* unknown) {
  const ZRV2_idimension_system* const system = root->dimension_system();
  if (system == nullptr) {
    std::vector<ZRV2_g_node*> order;
    walk_family(root, order);
    for (ZRV2_g_node* g : order) requeue_member(g, unknown);
    return;
  }
  ZRV2_offset_family_memo* const memo = current_memo(root, system, unknown);
  if (memo->busy) {  // an ask that requeued the family again: the plain walk, the memo untouched
    for (ZRV2_g_node* g : memo->order) requeue_member(g, unknown);
    return;
  }
  memo->busy = true;
  // The set-aside members are listed again once any status has left RESOLVED since they were
  // looked at; the same holds after each ask below.
  const auto relist_resolved = [memo] {
    const std::uint64_t leaves = zrv2_resolved_leave_count();
    if (leaves == memo->leaves) return;
    memo->leaves = leaves;
    for (const std::int32_t slot : memo->resolved) {
      memo->listed[slot] = 1;
      memo->pending.push_back(slot);
    }
    memo->resolved.clear();
  };
  relist_resolved();
  // The listed slots in family order. A member unparked by an ask is asked in this same requeue
  // when its turn is still to come, as a walk over the whole family would ask it; one whose turn
  // has passed waits for the next requeue.
  std::priority_queue<std::int32_t, std::vector<std::int32_t>, std::greater<>> turns(std::greater<>{},
                                                                                     std::move(memo->pending));
  memo->pending.clear();
  std::vector<std::int32_t> later;
  while (!turns.empty()) {
    const std::int32_t slot = turns.top();
    turns.pop();
    memo->listed[slot] = 0;
    ZRV2_g_node* const g = memo->order[slot];
    requeue_member(g, unknown);
    if (!memo_holds(memo, system, unknown)) {
      // The family or the run changed under the ask: every member after it is asked, and the
      // memo is walked again next time.
      for (std::size_t i = static_cast<std::size_t>(slot) + 1; i < memo->order.size(); ++i)
        requeue_member(memo->order[i], unknown);
      memo->shape = 0;
      memo->busy = false;
      return;
    }
    if (answers_nothing_by_its_links(g)) {  // never the root: it is no offset
      g->offset_family_slot = slot;
    } else if (g->status == RESOLVED) {
      memo->resolved.push_back(slot);
    } else {
      memo->listed[slot] = 1;
      later.push_back(slot);
    }
    relist_resolved();
    for (const std::int32_t woken : memo->pending) (woken > slot ? turns.push(woken) : later.push_back(woken));
    memo->pending.clear();
  }
  memo->pending = std::move(later);
  memo->busy = false;
}
