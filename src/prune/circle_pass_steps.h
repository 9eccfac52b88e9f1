#pragma once
// Steps shared by the redundancy passes on chords, tangents and inscribed figures: a node's active
// links of one kind read by index (index 0 the link collected last), the equality lookups by
// identity class, incidence by class, and the release of a constraint with the mirror walks run
// from a chosen constraint and reference.

#include <cstddef>

#include "manager/stack.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "prune/class_link_search.h"
#include "zrv/zrv_enums.h"

namespace zrv2_cps {

// The active links of one kind at a node (its identity cluster included), in work-stack order.
class Around {
 public:
  Around(ZRV2_g_node* g, int kind) {
    if (g != nullptr) g->collect_constraints_of_kind(kind, links_);
  }
  Around(const Around&) = delete;
  Around& operator=(const Around&) = delete;
  std::size_t size() const { return links_.count(); }
  ZRV2_h_node* link(std::size_t i) const { return links_.at(i); }
  ZRV2_g_node* far(std::size_t i) const { return zrv2_walk::far_node(links_.at(i)); }
  ZRV2_d_node* constraint(std::size_t i) const { return zrv2_walk::constraint_of(links_.at(i)); }
  const ZRV2_stack<ZRV2_h_node>& stack() const { return links_; }
  ZRV2_stack<ZRV2_h_node>& stack() { return links_; }

 private:
  ZRV2_stack<ZRV2_h_node> links_;
};

inline ZRV2_g_node* far_of(const ZRV2_stack<ZRV2_h_node>& s, std::size_t i) { return zrv2_walk::far_node(s.at(i)); }
inline bool active_at(const ZRV2_stack<ZRV2_h_node>& s, std::size_t i) {
  const ZRV2_h_node* const link = s.at(i);
  return link != nullptr && link->is_active();
}

// Distinct by identity class: false only when both carry one positive class.
inline bool apart(const ZRV2_g_node* a, const ZRV2_g_node* b) { return !zrv2_walk::same_identity_class(a, b); }

// group(a, b): the group number of the equal-distance member between a and b's class, 0 when none.
inline int group(ZRV2_g_node* a, ZRV2_g_node* b) { return zrv2_equal_group_number(a, b, nullptr); }
// member(a, b): that member, or null.
inline ZRV2_d_node* member(ZRV2_g_node* a, ZRV2_g_node* b) { return zrv2_find_equal_d_node_between(a, b); }
// The two members belong to one equality group (the same group node).
inline bool one_group(ZRV2_d_node* a, ZRV2_d_node* b) {
  return a != nullptr && b != nullptr && a->get_equal_group_owner() != nullptr &&
         a->get_equal_group_owner() == b->get_equal_group_owner();
}

// A node's equal-distance members collected once, for many group lookups from the same node:
// number_to(v) answers what group(node, v) answers at the time of the collection (the first member
// in stack order to v's class decides). A pass that releases while it holds one checks a hit again
// with group() before it acts on it.
class MembersOf {
 public:
  explicit MembersOf(ZRV2_g_node* g) {
    if (g != nullptr) g->collect_equality_constraints(links_);
  }
  MembersOf(const MembersOf&) = delete;
  MembersOf& operator=(const MembersOf&) = delete;
  bool empty() const { return links_.empty(); }
  int number_to(const ZRV2_g_node* v) const {
    ZRV2_d_node* const d = member_to(v);
    return d != nullptr ? d->equal_group_size() : 0;
  }
  // The member whose group number_to(v) reads; null when none.
  ZRV2_d_node* member_to(const ZRV2_g_node* v) const {
    if (v == nullptr || v->identity_class <= 0) return nullptr;
    for (std::size_t i = 0; i < links_.count(); ++i) {
      const ZRV2_g_node* const far = zrv2_walk::far_node(links_.at(i));
      if (far == nullptr || far->identity_class != v->identity_class) continue;
      return zrv2_walk::constraint_of(links_.at(i));
    }
    return nullptr;
  }

 private:
  ZRV2_stack<ZRV2_h_node> links_;
};

// x has an active COINCIDENT (kind) constraint to m's identity class.
inline bool joined(ZRV2_g_node* x, ZRV2_g_node* m, int kind) {
  return x != nullptr && m != nullptr && zrv2_find_constraint_to_class(x, m, kind) != nullptr;
}
inline bool on(ZRV2_g_node* x, ZRV2_g_node* m) { return joined(x, m, COINCIDENT); }

// Releases d PRUNED, then runs both mirror walks from `from` (d when null) with the reference
// `reference` on the context; no member test. Answers 1 when d was released.
inline int release_mirrored(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_d_node* from = nullptr,
                            ZRV2_d_node* reference = nullptr) {
  if (d == nullptr) return 0;
  d->release_with_status(PRUNED);
  if (context != nullptr) {
    ZRV2_d_node* const source = from != nullptr ? from : d;
    zrv2_mirror_prune_same_kind_at(source, context, reference, nullptr);
    zrv2_mirror_prune_equal_distances_at(source, context, reference);
  }
  return 1;
}
// Releases d PRUNED, then only the equal-distance mirror walk from `from` with `reference`.
inline int release_distance_mirrored(ZRV2_d_node* d, ZRV2_manager_globals* context, ZRV2_d_node* from,
                                     ZRV2_d_node* reference) {
  if (d == nullptr) return 0;
  d->release_with_status(PRUNED);
  if (context != nullptr && from != nullptr) zrv2_mirror_prune_equal_distances_at(from, context, reference);
  return 1;
}

}  // namespace zrv2_cps
