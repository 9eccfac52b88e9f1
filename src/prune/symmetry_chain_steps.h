#pragma once
// Small steps shared by the symmetry-chain passes: class tests, link collections in stack order
// (newest first), and the ends of the star behind a spoke.

#include <vector>

#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "prune/pattern_rule_helpers.h"
#include "zrv/zrv_enums.h"

namespace zrv2_symmetry_chain_steps {

// Relation bit numbers: centre relation, direction relation.
inline constexpr int kCentreRelation = 1;
inline constexpr int kDirectionRelation = 3;

using zrv2_pattern_rules::is_kind;
using zrv2_pattern_rules::star_of;

inline bool one_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && (a == b || zrv2_walk::same_identity_class(a, b));
}
inline bool parallel(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->same_direction_class(b) != 0;
}
inline bool perpendicular(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
}
inline bool square(const ZRV2_g_node* a, const ZRV2_g_node* b) { return parallel(a, b) || perpendicular(a, b); }
inline bool point_like(const ZRV2_g_node* g) {
  return is_kind(g, kGKindPoint) || is_kind(g, kGKindCircle) || is_kind(g, kGKindFixedRadiusCircle);
}

// The stack's links, entry 0 (the newest) first.
inline std::vector<ZRV2_h_node*> in_order(const ZRV2_stack<ZRV2_h_node>& stack) {
  std::vector<ZRV2_h_node*> out;
  for (std::size_t i = 0; i < stack.count(); ++i) out.push_back(stack.at(i));
  return out;
}
inline std::vector<ZRV2_h_node*> links_of(ZRV2_g_node* g, int kind) {
  ZRV2_stack<ZRV2_h_node> stack;
  if (g != nullptr) g->collect_constraints_of_kind(kind, stack);
  return in_order(stack);
}

inline ZRV2_star_node* star_at(ZRV2_h_node* link) { return star_of(zrv2_walk::constraint_of(link)); }
inline ZRV2_g_node* axis_at(ZRV2_h_node* link) {
  ZRV2_star_node* const s = star_at(link);
  return s != nullptr ? s->third_end() : nullptr;
}
inline bool state_2_or_3(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  return d != nullptr && d->star_in_state_2_or_3() != 0;
}
inline bool state_1_or_3(ZRV2_h_node* link) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  return d != nullptr && d->star_in_state_1_or_3() != 0;
}

// One AXIS_SYMMETRY spoke of a constraint list with its star's ends (x, y mirrored, a the axis).
struct AxisSpoke {
  ZRV2_d_node* spoke = nullptr;
  ZRV2_star_node* star = nullptr;
  ZRV2_g_node* x = nullptr;
  ZRV2_g_node* y = nullptr;
  ZRV2_g_node* a = nullptr;
  // The first end link is not deactivated.
  bool active() const { return spoke->first_link() != nullptr && spoke->first_link()->is_active(); }
  bool counting() const { return !zrv2_walk::is_inactive(spoke); }
};
// The AXIS_SYMMETRY spokes of the list in list order (taken before any pass changes the list).
inline std::vector<AxisSpoke> axis_spokes(ZRV2_d_node_list* list) {
  std::vector<AxisSpoke> out;
  for (ZRV2_d_node* d : zrv2_pattern_rules::constraints_of(list)) {
    if (d->kind != AXIS_SYMMETRY) continue;
    ZRV2_star_node* const s = star_of(d);
    if (s == nullptr || s->first_end() == nullptr || s->second_end() == nullptr || s->third_end() == nullptr) continue;
    out.push_back({d, s, s->first_end(), s->second_end(), s->third_end()});
  }
  return out;
}

}  // namespace zrv2_symmetry_chain_steps
