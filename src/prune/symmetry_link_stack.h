#pragma once
// The links the symmetry rules walk: the end links of a geometry's active constraints of one kind,
// gathered over its identity cluster (constraints inside its own class left out) onto a work stack
// and read from the top, so the link gathered last comes first. For a star spoke the far geometry
// is the star partner (the other mirrored geometry, or the other instance of a pattern), never the
// star node itself.

#include <cstddef>

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace zrv2_symmetry_links {

class Links {
 public:
  Links(ZRV2_g_node* g, int kind) : spokes_(kind == SYMMETRY || kind == PATTERN || kind == AXIS_SYMMETRY) {
    if (g != nullptr) g->collect_constraints_of_kind(kind, stack_);
  }
  Links(const Links&) = delete;
  Links& operator=(const Links&) = delete;

  std::size_t size() const { return stack_.count(); }
  bool empty() const { return stack_.count() == 0; }
  // Entry i, newest first.
  ZRV2_h_node* link(std::size_t i) const { return stack_.at(i); }
  ZRV2_d_node* constraint(std::size_t i) const { return zrv2_walk::constraint_of(stack_.at(i)); }
  ZRV2_g_node* far(std::size_t i) const {
    ZRV2_h_node* const l = stack_.at(i);
    if (l == nullptr) return nullptr;
    return spokes_ ? l->star_partner() : zrv2_walk::far_node(l);
  }

 private:
  ZRV2_stack<ZRV2_h_node> stack_;
  bool spokes_;
};

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
// a lies in b's class: b's identity class is positive and equal to a's.
inline bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }
inline bool same_direction(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
}
inline bool opposite_direction(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
}
inline bool same_location(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_location_class(b) != 0;
}
// The COINCIDENT by which a lies on b's class, or null.
inline ZRV2_d_node* coincidence(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_d_node* d = nullptr;
  if (a == nullptr || b == nullptr || a->find_coincident_constraint(b, &d, nullptr) == 0) return nullptr;
  return d;
}
inline bool lies_on(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->find_coincident_constraint(b, nullptr, nullptr) != 0;
}
// The axis of the star behind a SYMMETRY (or AXIS_SYMMETRY) spoke.
inline ZRV2_g_node* axis_of(ZRV2_d_node* spoke) { return spoke != nullptr ? spoke->get_star_third_end() : nullptr; }
// A constraint is active while its first end link is.
inline bool is_active(ZRV2_d_node* d) {
  ZRV2_h_node* const l = d != nullptr ? d->first_link() : nullptr;
  return l != nullptr && l->is_active();
}
// Releases d PRUNED; 1 only when d was active and is released now. A protected constraint refuses,
// and a spoke answers for its whole star, so the answer is read from the links, not the call.
inline int prune(ZRV2_d_node* d) {
  if (!is_active(d)) return 0;
  d->release_with_status(PRUNED);
  return is_active(d) ? 0 : 1;
}

}  // namespace zrv2_symmetry_links
