#pragma once
// Small steps shared by the pattern rules of the over-definition pass: list walks, kind tests, the
// star behind a PATTERN spoke and its step count, and guarded constraint additions.

#include <cmath>
#include <cstdint>
#include <vector>

#include "evaluate/model_statistics.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "foundation/containers/short_list.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

namespace zrv2_pattern_rules {

// The PATTERN and EQUAL_RELATIVE_TRANSFORM_END links of g (through its identity cluster), newest
// first as a work stack reads them back. Gathered outside the caller's frame and kept on the heap, so
// that a recursive walk holds no stack's inline slots on the call stack at each of its levels.
[[gnu::noinline]] inline std::vector<ZRV2_h_node*> star_links_of(ZRV2_g_node* g) {
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kinds(PATTERN, EQUAL_RELATIVE_TRANSFORM_END, links);
  std::vector<ZRV2_h_node*> out(links.count());
  for (std::size_t i = 0; i < links.count(); ++i) out[i] = links.at(i);
  return out;
}

// The geometries of the list, in list order (the list may change while they are examined). A short
// list: a small model's pass over rules that find nothing to do allocates nothing.
inline ZRV2_short_list<ZRV2_g_node*> geometries_of(ZRV2_g_node_list* list) {
  ZRV2_short_list<ZRV2_g_node*> out;
  if (list == nullptr || list->head == nullptr) return out;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    if (ZRV2_g_node* const g = n->as_g_node()) out.push_back(g);
    n = n->next;
  } while (n != nullptr && n != head);
  return out;
}

// The dimension nodes of the list, in list order.
inline ZRV2_short_list<ZRV2_d_node*> constraints_of(ZRV2_node_list* list) {
  ZRV2_short_list<ZRV2_d_node*> out;
  if (list == nullptr || list->head == nullptr) return out;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    if (ZRV2_d_node* const d = n->as_d_node()) out.push_back(d);
    n = n->next;
  } while (n != nullptr && n != head);
  return out;
}

// The number of dimension nodes in the list.
inline std::size_t constraint_count(ZRV2_node_list* list) {
  std::size_t count = 0;
  if (list == nullptr || list->head == nullptr) return count;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    if (n->as_d_node() != nullptr) ++count;
    n = n->next;
  } while (n != nullptr && n != head);
  return count;
}

using zrv2_node_reads::is_circle_kind;
using zrv2_node_reads::is_kind;
inline bool same_identity(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }

inline ZRV2_pattern_node* as_pattern(ZRV2_g_node* g) {
  ZRV2_g_node* const p = g != nullptr ? g->as_pattern_node() : nullptr;
  return p != nullptr ? static_cast<ZRV2_pattern_node*>(p) : nullptr;
}
inline ZRV2_circular_pattern_node* as_circular(ZRV2_g_node* g) {
  ZRV2_g_node* const p = g != nullptr ? g->as_circular_pattern_node() : nullptr;
  return p != nullptr ? static_cast<ZRV2_circular_pattern_node*>(p) : nullptr;
}

inline ZRV2_star_node* star_of(ZRV2_d_node* spoke) {
  ZRV2_g_node* const s = spoke != nullptr ? spoke->get_star_node() : nullptr;
  ZRV2_g_node* const star = s != nullptr ? s->as_star_node() : nullptr;
  return star != nullptr ? static_cast<ZRV2_star_node*>(star) : nullptr;
}

// The star's step count from `from` to `to` as a whole number; false when it is not finite or out
// of range.
inline bool step_count(ZRV2_d_node* spoke, ZRV2_g_node* from, ZRV2_g_node* to, std::int32_t* out) {
  if (spoke == nullptr) return false;
  const double v = spoke->pattern_value_between(from, to);
  if (!std::isfinite(v) || std::fabs(v) > zrv2_prune::kLargestStepCount) return false;
  *out = static_cast<std::int32_t>(std::llround(v));
  return true;
}

// Releases the whole pattern relation behind a spoke; 1 when the star gave up its spokes.
inline int release_star(ZRV2_d_node* spoke, int status) {
  ZRV2_star_node* const star = star_of(spoke);
  return star != nullptr ? star->release_spokes(status) : 0;
}

// An internal constraint of `kind` between a and b in `list` when the pair may take one; 1 when made.
inline int add_if_allowed(ZRV2_g_node* a, int kind, ZRV2_g_node* b, ZRV2_node_list* list) {
  if (a == nullptr || b == nullptr || a == b || a->all_fixed_or_any_movable(b) == 0) return 0;
  return a->add_constraint(kind, b, list, nullptr, nullptr) != nullptr ? 1 : 0;
}

// The counts record of the list's system, through its first node.
inline ZRV2_model_statistics* counts_of(ZRV2_g_node_list* list) {
  if (list == nullptr || list->head == nullptr) return nullptr;
  ZRV2_g_node* const first = list->head->as_g_node();
  return first != nullptr ? first->global_data : nullptr;
}

// The PATTERN end links of g (collected as the class walks collect them), oldest first.
inline std::vector<ZRV2_h_node*> pattern_links(ZRV2_g_node* g) {
  std::vector<ZRV2_h_node*> out;
  if (g == nullptr) return out;
  ZRV2_stack<ZRV2_h_node> s;
  g->collect_constraints_of_kind(PATTERN, s);
  for (std::size_t i = s.count(); i-- > 0;) out.push_back(s.at(i));
  return out;
}

// One link of g with its constraint and far node.
struct partner {
  ZRV2_g_node* node;  // the far node; for a star spoke the star partner (null at a hub's own spoke)
  ZRV2_d_node* constraint;
  ZRV2_h_node* link;
};

// g's links of one constraint kind (as the kind collector gathers them), oldest link first.
inline std::vector<partner> partners_of_kind(ZRV2_g_node* g, int kind) {
  std::vector<partner> out;
  if (g == nullptr) return out;
  ZRV2_stack<ZRV2_h_node> s;
  g->collect_constraints_of_kind(kind, s);
  for (std::size_t i = s.count(); i-- > 0;) {
    ZRV2_h_node* const link = s.at(i);
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    // A star spoke's far node is the star: the partner is the geometry at the star's other spoke.
    const bool spoke = kind == PATTERN || (d != nullptr && d->is_star_spoke() != 0);
    ZRV2_g_node* const far = spoke ? link->star_partner() : zrv2_walk::far_node(link);
    if (far != nullptr || spoke) out.push_back({far, d, link});
  }
  return out;
}

}  // namespace zrv2_pattern_rules
