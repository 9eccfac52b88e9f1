// The one-point cut of a rigid set: the members held from outside at one place are cut off the set
// and solved with the outside geometry, while split copies of them stay in the set; a one-point
// marker then carries the set so that the copies land on the cut-off members.

#include "foundation/containers/flag.h"
#include "graph/split_markers.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "sets/set_g_node.h"
#include "sets/split_copies.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

bool is_flagged(const ZRV2_d_node* d) { return d->test_flag(ZRV2_d_node::kHeld); }
bool is_fixed_public(ZRV2_g_node* g) { return g->is_fixed_or_frozen() != 0 && zrv2_is_public_kind(g->kind()); }
bool is_dependence_kind(int kind) { return kind == DEPENDENCE || kind == SIMPLE_DEPENDENCE; }

bool in_group(const ZRV2_stack<ZRV2_g_node>& group, const ZRV2_g_node* g) {
  for (std::size_t i = 0; i < group.count(); ++i)
    if (group.at(i) == g) return true;
  return false;
}

// Every end link of the node, active ones first, taken before any of them moves.
void links_of(ZRV2_g_node* n, ZRV2_stack<ZRV2_h_node>& out) {
  zrv2_walk::for_all_links(n->end_links, [&out](ZRV2_h_node* link) { out.push(link); });
}

// The flagged COINCIDENT and TANGENT constraints that leave the group towards a set member, inactive
// now: they take part in the relinking and are switched off again afterwards.
void reactivate_leaving_ties(const ZRV2_stack<ZRV2_g_node>& group, ZRV2_stack<ZRV2_d_node>& reactivated) {
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_stack<ZRV2_h_node> links;
    links_of(group.at(i), links);
    for (std::size_t k = 0; k < links.count(); ++k) {
      ZRV2_h_node* const link = links.at(k);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || link->is_active() || !is_flagged(d) || (d->kind != COINCIDENT && d->kind != TANGENT)) continue;
      ZRV2_g_node* const far = far_node(link);
      if (far == nullptr || in_group(group, far) || far->containing_set(0) == nullptr) continue;
      bool known = false;
      for (std::size_t j = 0; j < reactivated.count() && !known; ++j) known = reactivated.at(j) == d;
      if (known) continue;
      d->activate_ends();
      reactivated.push(d);
    }
  }
}

// Moves the set-side constraints of the cut-off group onto the copies: flagged (solver-made) ties,
// and the dependences of a member whose shape follows others. A constraint between two fixed public
// geometries stays; one inside the group moves with both ends.
void relink_split_group(const ZRV2_stack<ZRV2_g_node>& group, const ZRV2_stack<ZRV2_g_node>& copies) {
  ZRV2_stack<ZRV2_d_node> reactivated;
  reactivate_leaving_ties(group, reactivated);
  auto copy_of = [&](ZRV2_g_node* g) -> ZRV2_g_node* {
    for (std::size_t i = 0; i < group.count(); ++i)
      if (group.at(i) == g) return copies.at(i);
    return nullptr;
  };
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const n = group.at(i);
    ZRV2_stack<ZRV2_h_node> links;
    links_of(n, links);
    for (std::size_t k = 0; k < links.count(); ++k) {
      ZRV2_h_node* const link = links.at(k);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || link->owner_node() != n) continue;
      const bool counts = link->is_active() ? is_flagged(d) : is_dependence_kind(d->kind) && n->has_dependent_shape();
      if (!counts) continue;
      ZRV2_g_node* const far = far_node(link);
      if (far != nullptr && is_fixed_public(n) && is_fixed_public(far)) continue;
      ZRV2_g_node* const far_copy = far != nullptr ? copy_of(far) : nullptr;
      if (far_copy != nullptr && link->partner != nullptr) link->partner->move_to_g_node(far_copy);
      link->move_to_g_node(copies.at(i));
    }
  }
  for (std::size_t j = 0; j < reactivated.count(); ++j) reactivated.at(j)->deactivate_ends();
}

// A solver-made constraint of `kind` between two geometries, in the constraint list.
ZRV2_d_node* internal_constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind, ZRV2_node_list* constraints) {
  auto* const d = new ZRV2_d_node(nullptr, a, b, constraints, kind, nullptr, 0);
  d->d_flags |= ZRV2_d_node::kHeld;
  d->reset_for_evaluation(0);
  return d;
}

// Ties the cut-off members at one place to the first of them, so that they leave the set as one:
// COINCIDENT to a first LINE, CONCENTRIC otherwise, unless a chain of coincidences already joins
// them; a line already joined that way but only by direction gets a PARALLEL.
void zrv2_tie_moved_members(const ZRV2_stack<ZRV2_g_node>& group, ZRV2_node_list* constraints) {
  if (group.count() < 2 || constraints == nullptr) return;
  ZRV2_g_node* const n = group.at(0);
  const bool line = n->kind() == kGKindLine;
  for (std::size_t i = 1; i < group.count(); ++i) {
    ZRV2_g_node* const m = group.at(i);
    const int place_mask = line ? 0x1 | 0x2 : 0x1 | 0x4;
    if (n->find_relation_path_by_mask(m, place_mask, nullptr) == 0) {
      ZRV2_d_node* const tie = internal_constraint(n, m, line ? COINCIDENT : CONCENTRIC, constraints);
      ZRV2_d_node* parallel = nullptr;
      if (line && m->kind() == kGKindLine) tie->replace_by_parallel(constraints, 1, &parallel);
    } else if (line && m->kind() == kGKindLine && m->same_direction_class(n) != 0 &&
               n->find_relation_path_by_mask(m, 0x1, nullptr) == 0) {
      internal_constraint(n, m, PARALLEL, constraints);
    }
  }
}

}  // namespace

int ZRV2_set_g_node::split_at_one_point(int angular, ZRV2_node_list* target, ZRV2_node_list* queue,
                                        ZRV2_node_list* constraints) {
  if (members == nullptr || members->head == nullptr || target == nullptr || queue == nullptr) return 0;
  // The members as they are now: the copies join the member list while the walk runs.
  ZRV2_stack<ZRV2_g_node> walk;
  {
    const int n = members->count();
    ZRV2_node* node = members->head;
    for (int i = 0; i < n && node != nullptr; ++i, node = node->next)
      if (ZRV2_g_node* const m = node->as_g_node()) walk.push(m);
  }
  ZRV2_stack<ZRV2_g_node> cut;
  ZRV2_stack<ZRV2_g_node> copies;
  ZRV2_stack<ZRV2_d_node> remembered;
  {
    // 1-2.
    ZRV2_auto_reset_flag visit(static_cast<ZRV2_g_node*>(this));
    for (std::size_t i = 0; i < walk.count(); ++i) {
      ZRV2_g_node* const m = walk.at(i);
      const bool fixed = is_fixed_public(m);
      if (!fixed && (m->end_links == nullptr || m->end_links->head == nullptr)) continue;
      bool qualifies = fixed;
      ZRV2_h_node* pending = nullptr;
      zrv2_walk::for_active_links(m->end_links, [&](ZRV2_h_node* link) {
        if (qualifies && pending != nullptr) return;
        ZRV2_d_node* const d = constraint_of(link);
        // A resolving dependence makes the member follow its original's shape; like the method
        // rule, the cut does not take it for a hold from outside.
        if (d == nullptr || visit.is_marked(d) || is_flagged(d) || d->kind == RESOLVING_DEPENDENCE) return;
        if (d->is_within_one_set_2() != 0) {
          if (pending == nullptr) pending = link;
        } else if (angular == 0 || d->is_angular() == 0) {
          qualifies = true;
        }
      });
      if (!qualifies) continue;
      ZRV2_g_node* const copy = zrv2_make_split_copy(m, members);
      if (copy == nullptr) continue;
      copy->move_to_back();
      copies.push(copy);
      cut.push(m);
      if (pending != nullptr) {
        ZRV2_d_node* const d = constraint_of(pending);
        pending->move_to_g_node(copy);
        visit.mark(d);
        remembered.push(d);
      }
      if (m->fixity == kFixityFrozen && fixity == kFixityFree) {
        m->fixity = kFixityFree;
        copy->fixity = kFixityFrozen;
      }
    }
    // 3.
    for (std::size_t i = 0; i < remembered.count(); ++i) visit.clear_mark(remembered.at(i));
  }
  if (cut.empty()) return 0;
  // 4.
  relink_split_group(cut, copies);
  zrv2_tie_moved_members(cut, constraints);
  if (angular != 0 && constraints != nullptr)
    for (std::size_t i = 0; i < cut.count(); ++i)
      if (cut.at(i)->kind() == kGKindLine) internal_constraint(cut.at(i), copies.at(i), PARALLEL, constraints);
  for (std::size_t i = 0; i < cut.count(); ++i) cut.at(i)->move_to_list(queue, nullptr);
  count_fixed_members();
  // 5.
  new ZRV2_one_point_marker(copies.at(copies.count() - 1), target, angular, nullptr);
  get_system_or_move(queue, 0);
  return 1;
}
