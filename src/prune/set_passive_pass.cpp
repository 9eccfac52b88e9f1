// Pattern points at the crossing of two perpendicular member lines of their set (the set-passive
// record's first step and tail rule T78; see over_definition_work.h).

#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "geometry/objects/geometry_kinds.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "prune/over_definition_work.h"
#include "sets/set_g_node.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

using zrv2_kinds::is_set_kind;

ZRV2_set_g_node* as_set(ZRV2_g_node* g) {
  return g != nullptr && g->as_set_g_node() != nullptr ? dynamic_cast<ZRV2_set_g_node*>(g) : nullptr;
}

bool is_protected(const ZRV2_d_node* d) { return d->test_flag(ZRV2_d_node::kHeld); }

template <class F>
void for_each_node(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  // The next pointer is read before the callback, so f may move n to another list. The walk ends
  // at a null or on coming back to the head, which suits open and circular lists alike.
  do {
    ZRV2_node* const next = n->next;
    if (ZRV2_g_node* const g = n->as_g_node()) f(g);
    n = next;
  } while (n != nullptr && n != head);
}

bool has_active_pattern(ZRV2_g_node* g) {
  bool found = false;
  zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && d->kind == PATTERN) found = true;
  });
  return found;
}

bool fixed_application_geometry(ZRV2_g_node* g) {
  return !zrv2_is_internal_kind(g->kind()) && !g->is_internal() && g->is_fixed_direct();
}

}  // namespace

zrv2_set_passive_pass::~zrv2_set_passive_pass() { zrv2_prune_passive_set_members(this); }

// Takes a patterned point that sits on two perpendicular lines of its own set out of the set and
// puts a clone in its place. The clone takes over the held constraints; the point keeps the others
// and is tied to the two lines by new coincidences. Returns 1 when at least one point was swapped.
// zrv2_prune_passive_set_members() reverses the swap, at the latest from the destructor.
int zrv2_set_passive_pass::prepare() {
  // 1.
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_g_node* const first = unknown->head->as_g_node();
  const ZRV2_model_statistics* const counts = first != nullptr ? first->global_data : nullptr;
  if (counts == nullptr || counts->patterned + counts->rigid_sets == 0) return 0;
  ZRV2_d_node_list* const list = internal;
  // 2.
  std::vector<ZRV2_g_node*> candidates;
  // Points are only collected here, because the swap below changes the very lists being walked.
  for_each_node(unknown, [&](ZRV2_g_node* g) {
    ZRV2_set_g_node* const set = is_set_kind(g->kind()) ? as_set(g) : nullptr;
    if (set == nullptr) return;
    for_each_node(set->members, [&](ZRV2_g_node* m) {
      if (m->kind() == kGKindPoint && has_active_pattern(m)) candidates.push_back(m);
    });
  });
  if (candidates.empty()) return 0;
  // 3.
  ZRV2_auto_reset_flag recount(zrv2_walk::pool_of(first));
  std::vector<ZRV2_set_g_node*> remembered;
  int changed = 0;
  for (std::size_t c = candidates.size(); c-- > 0;) {
    ZRV2_g_node* const m = candidates[c];
    ZRV2_g_node* const set_node = m->containing_set(0);
    ZRV2_set_g_node* const set = as_set(set_node);
    if (set == nullptr || set->members == nullptr) continue;
    std::vector<ZRV2_h_node*> protected_links;
    ZRV2_g_node* l1 = nullptr;
    ZRV2_g_node* l2 = nullptr;
    // l1 is the first held line met and l2 the first later one perpendicular to it. With held
    // lines A, B parallel to A, and C square to A, the pair is A and C. Held links are only
    // gathered here, since moving one would change the list under the walk.
    zrv2_walk::for_active_links(m->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || !is_protected(d)) return;
      protected_links.push_back(link);
      ZRV2_g_node* const o = far_node(link);
      if (l2 != nullptr || o == nullptr || o->kind() != kGKindLine || o->containing_set(0) != set_node) return;
      if (l1 == nullptr) l1 = o;
      else if (l1->opposite_direction_class(o) != 0) l2 = o;
    });
    if (l1 == nullptr || l2 == nullptr) continue;
    auto* const clone = new ZRV2_clone_g_node(m, set->members);
    // Asked while m is still a member. The mark keeps a set from being listed twice, and the
    // recount itself waits until all moves are done.
    if (set->sole_fixed_member() == m && !recount.is_marked(set_node)) {
      recount.mark(set_node);
      remembered.push_back(set);
    }
    clone->move_to_list(set->members, nullptr);
    m->move_to_list(unknown, nullptr);
    for (ZRV2_h_node* link : protected_links) link->move_to_g_node(clone);
    ZRV2_d_node* const c1 = m->add_constraint(COINCIDENT, l1, list, nullptr, nullptr);
    ZRV2_d_node* const c2 = m->add_constraint(COINCIDENT, l2, list, nullptr, nullptr);
    // Pushed in reverse, so the put-back pops the link of c1 first. A point takes two places here
    // even when a constraint is null, because two are popped for it.
    links.push(c2 != nullptr ? c2->first_link() : nullptr);
    links.push(c1 != nullptr ? c1->first_link() : nullptr);
    members.push(m);
    clones.push(clone);
    changed = 1;
  }
  // 4.
  for (ZRV2_set_g_node* set : remembered) set->count_fixed_members();
  return changed;
}

int zrv2_prune_passive_set_members(zrv2_set_passive_pass* pass) {
  // 1.
  if (pass == nullptr || pass->unknown == nullptr || pass->unknown->head == nullptr) return 0;
  ZRV2_auto_reset_flag recount(zrv2_walk::pool_of(pass->unknown->head->as_g_node()));
  std::vector<ZRV2_set_g_node*> remembered;
  int changed = 0;
  // 2. Newest first; two links per point.
  while (!pass->members.empty()) {
    ZRV2_g_node* const m = pass->members.pop();
    ZRV2_g_node* const clone = pass->clones.pop();
    ZRV2_h_node* const first = pass->links.pop();
    ZRV2_h_node* const second = pass->links.pop();
    if (m == nullptr || clone == nullptr) continue;
    // 3. Put back only when neither coincidence was released.
    if (first == nullptr || second == nullptr || !first->is_active() || !second->is_active()) continue;
    ZRV2_g_node* const set_node = clone->containing_set(0);
    ZRV2_set_g_node* const set = as_set(set_node);
    if (set == nullptr || set->members == nullptr) continue;
    m->move_to_list(set->members, nullptr);
    if (fixed_application_geometry(m) && !recount.is_marked(set_node)) {
      recount.mark(set_node);
      remembered.push_back(set);
    }
    std::vector<ZRV2_h_node*> clone_links;
    // Copied to a vector first because moving a link alters the clone's own list. Inactive links
    // are taken along too, since the clone is erased next.
    zrv2_walk::for_all_links(clone->end_links, [&](ZRV2_h_node* link) { clone_links.push_back(link); });
    for (ZRV2_h_node* link : clone_links) link->move_to_g_node(m);
    clone->erase();
    changed = 1;
  }
  pass->clones.clear();
  pass->links.clear();
  for (ZRV2_set_g_node* set : remembered) set->count_fixed_members();
  return changed;
}
