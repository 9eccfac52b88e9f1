// Rigid-membership predicates and the d_node and r_node tests built on them.

#include "nodes/rigid_membership.h"

#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The containing set of g when it is application (or profile) made, and of kind SET unless any kind
// will do; else null.
ZRV2_g_node* qualifying_set(ZRV2_g_node* g, bool any_kind) {
  if (g == nullptr) return nullptr;
  ZRV2_g_node* const set = g->containing_set(0);
  // An internal set is refused whatever any_kind says; that flag relaxes the kind test below and
  // nothing else.
  if (set == nullptr || set->is_internal()) return nullptr;
  if (!any_kind && set->kind() != kGKindSet) return nullptr;
  return set;
}

// Callers pass a set already known to be non-null. With a null set, a node that lies in no set
// would compare equal.
bool in_set(ZRV2_g_node* g, ZRV2_g_node* set) { return g != nullptr && g->containing_set(0) == set; }

// Candidate i of a position: the node itself for 0, then its attached nodes.
ZRV2_g_node* candidate(ZRV2_g_node* g, int i) { return i == 0 ? g : g->attached_node(i - 1); }

}  // namespace

bool ZRV2_2_g_between_rigid::test(ZRV2_g_node* first, ZRV2_g_node* second) {
  // The first node alone decides which set is considered, and the second need only name the same
  // one. The qualities of the set are therefore tested once.
  ZRV2_g_node* const set = qualifying_set(first, any_set_kind != 0);
  return set != nullptr && in_set(second, set);
}

bool ZRV2_3_g_between_rigid::test(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third) {
  ZRV2_g_node* const set = qualifying_set(first, false);
  return set != nullptr && in_set(second, set) && in_set(third, set);
}

bool ZRV2_4_g_between_rigid::test(ZRV2_g_node* first, ZRV2_g_node* second, ZRV2_g_node* third, ZRV2_g_node* fourth) {
  ZRV2_g_node* const set = qualifying_set(first, false);
  return set != nullptr && in_set(second, set) && in_set(third, set) && in_set(fourth, set);
}

bool ZRV2_2_g_tuple::any_combination(ZRV2_2_g_logical& predicate) const {
  if (nodes[0] == nullptr || nodes[1] == nullptr) return false;
  // Each loop ends at the first null candidate, so attached nodes are reached by index without a
  // count. If the first node has one attached node and the second has two, at most 2 * 3 = 6 pairs
  // are tested, beginning with the two nodes themselves.
  for (int i = 0; ZRV2_g_node* a = candidate(nodes[0], i); ++i)
    for (int j = 0; ZRV2_g_node* b = candidate(nodes[1], j); ++j)
      if (predicate.test(a, b)) return true;
  return false;
}

bool ZRV2_3_g_tuple::any_combination(ZRV2_3_g_logical& predicate) const {
  for (ZRV2_g_node* g : nodes)
    if (g == nullptr) return false;
  for (int i = 0; ZRV2_g_node* a = candidate(nodes[0], i); ++i)
    for (int j = 0; ZRV2_g_node* b = candidate(nodes[1], j); ++j)
      for (int k = 0; ZRV2_g_node* c = candidate(nodes[2], k); ++k)
        if (predicate.test(a, b, c)) return true;
  return false;
}

bool ZRV2_4_g_tuple::any_combination(ZRV2_4_g_logical& predicate) const {
  for (ZRV2_g_node* g : nodes)
    if (g == nullptr) return false;
  // The work is the product of the four candidate counts: two candidates at each position give up
  // to 16 tests. The early return on success matters more here than for pairs.
  for (int i = 0; ZRV2_g_node* a = candidate(nodes[0], i); ++i)
    for (int j = 0; ZRV2_g_node* b = candidate(nodes[1], j); ++j)
      for (int k = 0; ZRV2_g_node* c = candidate(nodes[2], k); ++k)
        for (int l = 0; ZRV2_g_node* d = candidate(nodes[3], l); ++l)
          if (predicate.test(a, b, c, d)) return true;
  return false;
}

bool zrv2_is_free_g_node(ZRV2_g_node* g) { return g != nullptr && g->effective_fixity() == kFixityFree; }

bool zrv2_three_held_rigid(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c) {
  // Nothing can move when no node is free, so the set search is skipped. Null nodes pass this test
  // too: two fixed nodes and a null give true, while a free node and a null go on to the tuple,
  // which answers false.
  if (!zrv2_is_free_g_node(a) && !zrv2_is_free_g_node(b) && !zrv2_is_free_g_node(c)) return true;
  ZRV2_3_g_between_rigid predicate;
  return ZRV2_3_g_tuple(a, b, c).any_combination(predicate);
}

bool zrv2_four_held_rigid(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
  // One free node among the four is enough to require the search for a common set.
  if (!zrv2_is_free_g_node(a) && !zrv2_is_free_g_node(b) && !zrv2_is_free_g_node(c) && !zrv2_is_free_g_node(d))
    return true;
  ZRV2_4_g_between_rigid predicate;
  return ZRV2_4_g_tuple(a, b, c, d).any_combination(predicate);
}

bool zrv2_patterned_held_rigid(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* pattern, ZRV2_g_node* reference) {
  return !zrv2_is_free_g_node(a) && !zrv2_is_free_g_node(b) && !zrv2_is_free_g_node(pattern) &&
         !zrv2_is_free_g_node(reference);
}

bool zrv2_equal_parameter_held_rigid(int fixity_1, int fixity_2, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c,
                                     ZRV2_g_node* d) {
  // Decided before the null tests, so two fixed parameters give true even when a geometry is null.
  if (fixity_1 == kFixityFixed && fixity_2 == kFixityFixed) return true;
  if (a == nullptr || b == nullptr || c == nullptr || d == nullptr) return false;
  // Compares the containing sets of the four nodes directly; attached nodes are not tried, unlike
  // in the tuple searches.
  ZRV2_g_node* const set = a->containing_set(0);
  return set != nullptr && b->containing_set(0) == set && c->containing_set(0) == set && d->containing_set(0) == set;
}

bool ZRV2_d_node::is_between_rigid() {
  // A variable link rules out the answer true before any geometry is considered, even if both ends
  // are fixed.
  if (has_variable_link() != 0) return false;
  // The end node is preferred, and the stored end pointer stands in when there is none. The same
  // fallback is used for the second end.
  ZRV2_g_node* const a = first_end_node() != nullptr ? first_end_node() : first_end;
  ZRV2_g_node* const b = second_end_node() != nullptr ? second_end_node() : second_end;
  if (!zrv2_is_free_g_node(a) && !zrv2_is_free_g_node(b)) return true;
  // A distance needs a set of kind SET, because scaling a set changes the distances inside it.
  // Other constraint kinds pass 1 and accept any kind of set that is not internal.
  ZRV2_2_g_between_rigid predicate(kind != DISTANCE ? 1 : 0);
  return ZRV2_2_g_tuple(a, b).any_combination(predicate);
}

bool ZRV2_symmetric_d_node::is_between_rigid() {
  ZRV2_g_node* const a = first_end_node() != nullptr ? first_end_node() : first_end;
  ZRV2_g_node* const b = second_end_node() != nullptr ? second_end_node() : second_end;
  // The axis takes part as a third node: with both ends fixed but a free axis, the three must
  // still share a qualifying set.
  return zrv2_three_held_rigid(a, b, axis);
}

bool ZRV2_r_node::is_held_rigid() {
  if (has_variable_link() != 0) return false;
  ZRV2_g_node* const g = end_geometry_node();
  if (g == nullptr) return false;
  // This reads the node's own fixity rather than effective_fixity, and does not apply to internal
  // kinds. Those can still be held through the set search below.
  if (!zrv2_is_internal_kind(g->kind()) && g->fixity == kFixityFixed) return true;
  // One geometry is involved, so membership of a qualifying set is enough and no second node is
  // compared. The node is tried first, then its attached nodes.
  for (int i = 0; ZRV2_g_node* c = candidate(g, i); ++i)
    if (qualifying_set(c, false) != nullptr) return true;
  return false;
}
