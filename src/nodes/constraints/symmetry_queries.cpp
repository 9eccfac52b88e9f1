// Symmetry queries: coincidence with an axis, mirror images and the symmetry links around a node.

#include "foundation/containers/inline_vector.h"
#include "nodes/constraints/symmetry_queries.h"

#include <vector>

#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

// Flag-word mark of a node placed by resolve_directly.
constexpr std::uint32_t kResolvedDirectly = ZRV2_g_node::kResolvedDirectly;
// Relation bit of concentric relations (CONCENTRIC constraints, identity links between circles).
constexpr std::uint32_t kConcentricRelation = 2u;

// One identity class: the same node, or positive and equal class ids.
bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && (a == b || same_identity_class(a, b));
}

// The links a walk of `node` takes in list order: the active ones, or all of them.
int link_count(const ZRV2_g_node* node, int all_links) {
  if (node == nullptr || node->end_links == nullptr) return 0;
  return all_links != 0 ? node->end_links->total_count : node->end_links->active_count;
}

template <class F>
void for_links(const ZRV2_g_node* node, int all_links, F&& f) {
  const int n = link_count(node, all_links);
  ZRV2_node* link = node != nullptr && node->end_links != nullptr ? node->end_links->head : nullptr;
  for (int i = 0; i < n && link != nullptr; ++i) {
    ZRV2_node* const next = link->next;
    if (f(static_cast<ZRV2_h_node*>(link))) return;
    link = next;
  }
}

// for_links taken one step at a time, for walks that keep their levels on a work stack: the count
// is read when the level opens, each link's successor before the link is handed out.
struct link_steps {
  link_steps(const ZRV2_g_node* node, int all_links)
      : n(link_count(node, all_links)),
        link(node != nullptr && node->end_links != nullptr ? node->end_links->head : nullptr) {}
  ZRV2_h_node* next() {
    if (i >= n || link == nullptr) return nullptr;
    ZRV2_node* const current = link;
    link = link->next;
    ++i;
    return static_cast<ZRV2_h_node*>(current);
  }
  int n;
  ZRV2_node* link;
  int i = 0;
};

// The links in the inactive tail of the node's list.
template <class F>
void for_inactive_links(const ZRV2_g_node* node, F&& f) {
  if (node == nullptr || node->end_links == nullptr) return;
  const int active = node->end_links->active_count;
  const int total = node->end_links->total_count;
  ZRV2_node* link = node->end_links->head;
  for (int i = 0; i < total && link != nullptr; ++i, link = link->next)
    if (i >= active) f(static_cast<ZRV2_h_node*>(link));
}

bool is_symmetry_spoke(const ZRV2_d_node* d) { return d != nullptr && d->kind == SYMMETRY; }

// The step of the coincidence search from `node`.
struct coincidence_walk {
  ZRV2_g_node* target;
  int all_links;
  ZRV2_d_node** out;
  ZRV2_flag& flag;
  ZRV2_stack<ZRV2_g_node>& marked;

  // Depth first through the concentric relation from `node`, each node once (the flag); at a point,
  // its COINCIDENT with the target's class ends the search. The levels live on a work stack.
  bool step(ZRV2_g_node* start) {
    struct level {
      ZRV2_g_node* node;
      link_steps links;
    };
    ZRV2_inline_vector<level> levels;
    // Enters the node: true when it is a point coincident with the target's class.
    auto enter = [&](ZRV2_g_node* node) {
      if (node == nullptr || flag.is_marked(node)) return false;
      flag.mark(node);
      marked.push(node);
      if (node->kind() == kGKindPoint) {
        bool found = false;
        for_links(node, all_links, [&](ZRV2_h_node* link) {
          ZRV2_d_node* const d = constraint_of(link);
          ZRV2_g_node* const other = far_node(link);
          if (d == nullptr || d->kind != COINCIDENT || other == nullptr) return false;
          if ((other->flags & kResolvedDirectly) != 0 || !in_class(other, target)) return false;
          if (out != nullptr) *out = d;
          found = true;
          return true;
        });
        if (found) return true;
      }
      levels.push_back({node, link_steps(node, all_links)});
      return false;
    };
    if (enter(start)) return true;
    while (!levels.empty()) {
      ZRV2_h_node* const link = levels.back().links.next();
      if (link == nullptr) {
        levels.pop_back();
        continue;
      }
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || (d->relation_bits & kConcentricRelation) == 0) continue;
      if (enter(far_node(link))) return true;
    }
    return false;
  }
};

// The node lies on the axis (the mirror test's own-image case, without the class condition).
bool lies_on_axis(ZRV2_g_node* node, ZRV2_g_node* axis) {
  switch (node->kind()) {
    case kGKindLine:
      return node->opposite_direction_class(axis) != 0 || in_class(node, axis);
    case kGKindEllipse:
      return (node->same_direction_class(axis) != 0 || node->opposite_direction_class(axis) != 0) &&
             zrv2_coincidence_search(node, axis, 1, nullptr) != 0;
    case kGKindPoint:
    case kGKindCircle:
      return zrv2_coincidence_search(node, axis, 1, nullptr) != 0;
    default:
      return false;
  }
}

// The spoke of a symmetry between the node's identity class and the partner's about the axis:
// looked for at the node, then depth first through its identity links (not back through the one it
// came by). Each node is entered once, not once per path: identity links can close cycles (a ladder
// of coincident points holds twice as many paths with each rung), and the answer at a node does not
// depend on the path that reached it, so the first spoke found is the one a walk of every path finds
// first. The levels live on a work stack.
ZRV2_d_node* symmetry_search(ZRV2_g_node* start, ZRV2_g_node* partner, ZRV2_g_node* axis, ZRV2_d_node* start_excluded) {
  struct level {
    ZRV2_g_node* node;
    ZRV2_d_node* excluded;
    link_steps steps;
  };
  ZRV2_auto_reset_flag visited(start);
  if (!usable(visited)) return nullptr;
  ZRV2_inline_vector<level> path;
  // The spoke at the node, or null with the node's level opened (none for a node of the partner's
  // or the axis's class).
  auto enter = [&](ZRV2_g_node* node, ZRV2_d_node* excluded) -> ZRV2_d_node* {
    visited.mark(node);
    if (in_class(node, partner) || in_class(node, axis)) return nullptr;
    ZRV2_d_node* answer = nullptr;
    for_links(node, 0, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (!is_symmetry_spoke(d)) return false;
      if (in_class(d->get_star_other_end(node), partner) && in_class(d->star_end_forward(), axis)) answer = d;
      return answer != nullptr;
    });
    if (answer == nullptr) path.push_back({node, excluded, link_steps(node, 0)});
    return answer;
  };
  if (ZRV2_d_node* const found = enter(start, start_excluded)) return found;
  while (!path.empty()) {
    ZRV2_d_node* const excluded = path.back().excluded;
    ZRV2_h_node* const link = path.back().steps.next();
    if (link == nullptr) {
      path.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (!is_identity(d) || d == excluded) continue;
    ZRV2_g_node* const other = far_node(link);
    if (other == nullptr || visited.is_marked(other)) continue;
    if (ZRV2_d_node* const found = enter(other, d)) return found;
  }
  return nullptr;
}

// The symmetry spokes around the node's cluster (identity links, and CONCENTRIC between circles of
// plain reference), depth first in list order: the spokes among the active links, or with `released`
// the spokes in the inactive tails. Each node is entered once and its marks are cleared when the walk
// ends: cleared on leaving a node, as a walk of paths would, a cluster whose identity links close
// cycles is walked once per path (twice as often with each rung of a ladder) and hands out the same
// spokes again; once per node gives each spoke once, in the order of its first finding. The levels
// live on a work stack.
void cluster_symmetry_walk(ZRV2_g_node* start, ZRV2_stack<ZRV2_h_node>& links, ZRV2_flag& flag, bool released) {
  if (flag.bit() == 0) return;
  struct level {
    ZRV2_g_node* node;
    link_steps steps;
  };
  ZRV2_inline_vector<level> levels;
  ZRV2_stack<ZRV2_g_node> entered;
  auto enter = [&](ZRV2_g_node* node) {
    if (node == nullptr || flag.is_marked(node)) return;
    flag.mark(node);
    entered.push(node);
    if (released) {
      for_inactive_links(node, [&](ZRV2_h_node* link) {
        if (is_symmetry_spoke(constraint_of(link))) links.push(link);
      });
    }
    levels.push_back({node, link_steps(node, 0)});
  };
  enter(start);
  while (!levels.empty()) {
    ZRV2_g_node* const node = levels.back().node;
    ZRV2_h_node* const link = levels.back().steps.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    ZRV2_g_node* const other = far_node(link);
    if (is_symmetry_spoke(d)) {
      if (!released) links.push(link);
    } else if (is_identity(d)) {
      enter(other);
    } else if (d->kind == CONCENTRIC && other != nullptr) {
      ZRV2_geometry* const a = node->geometry_object();
      ZRV2_geometry* const b = other->geometry_object();
      if (a != nullptr && b != nullptr && a->reference_kind() == 0 && b->reference_kind() == 0) enter(other);
    }
  }
  for (std::size_t i = 0; i < entered.count(); ++i) flag.clear_mark(entered.at(i));
}

// The symmetry spokes about axes parallel to `axis` (every spoke when the axis is null) around the
// node's identity class, depth first through identity links (not back through the one a node was
// reached by); each node is entered once (a cycle of identity links would otherwise have the walk take
// every path through it, handing out the same spokes once per path). The levels live on a work stack.
void parallel_axis_walk(ZRV2_g_node* start, ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* axis,
                        ZRV2_d_node* start_excluded) {
  struct level {
    ZRV2_g_node* node;
    ZRV2_d_node* excluded;
    link_steps steps;
  };
  ZRV2_auto_reset_flag visited(start);
  if (!usable(visited)) return;
  ZRV2_inline_vector<level> path;
  visited.mark(start);
  path.push_back({start, start_excluded, link_steps(start, 0)});
  while (!path.empty()) {
    ZRV2_g_node* const node = path.back().node;
    ZRV2_d_node* const excluded = path.back().excluded;
    ZRV2_h_node* const link = path.back().steps.next();
    if (link == nullptr) {
      path.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d == excluded) continue;
    if (is_identity(d)) {
      ZRV2_g_node* const other = far_node(link);
      if (other == nullptr || visited.is_marked(other)) continue;
      visited.mark(other);
      path.push_back({other, d, link_steps(other, 0)});
    } else if (is_symmetry_spoke(d)) {
      ZRV2_g_node* const partner = d->get_star_other_end(node);
      ZRV2_g_node* const spoke_axis = d->star_end_forward();
      if (in_class(partner, node)) continue;
      if (axis == nullptr || (spoke_axis != nullptr && spoke_axis->same_direction_class(axis) != 0)) links.push(link);
    }
  }
}

// Labels every node reached through identity links (not back through the one it came by) and
// symmetry spokes, depth first in list order; a node carrying the label already is not entered. The
// levels live on a work stack: a chain of mirror images can be as long as a host makes it.
void label_walk(ZRV2_g_node* start, int label, ZRV2_d_node* start_excluded) {
  struct level {
    ZRV2_g_node* node;
    ZRV2_d_node* excluded;
    link_steps links;
  };
  ZRV2_inline_vector<level> levels;
  auto enter = [&](ZRV2_g_node* node, ZRV2_d_node* excluded) {
    if (node == nullptr || node->order_number == label) return;
    node->order_number = label;
    levels.push_back({node, excluded, link_steps(node, 0)});
  };
  enter(start, start_excluded);
  while (!levels.empty()) {
    level& top = levels.back();
    ZRV2_h_node* const link = top.links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d == top.excluded) continue;
    if (is_identity(d)) enter(far_node(link), d);
    else if (is_symmetry_spoke(d)) enter(d->get_star_other_end(top.node), nullptr);
  }
}

}  // namespace

// ---- Geometry-node members ----

int ZRV2_g_node::is_coincident_with(ZRV2_g_node* target, int all_links, ZRV2_d_node** out) {
  if (out != nullptr) *out = nullptr;
  if (target == nullptr) return 0;
  switch (kind()) {
    case kGKindLine:
      return opposite_direction_class(target) != 0 || in_class(this, target) ? 1 : 0;
    case kGKindEllipse:
      if (same_direction_class(target) == 0 && opposite_direction_class(target) == 0) return 0;
      return zrv2_coincidence_search(this, target, all_links, out);
    case kGKindPoint:
    case kGKindCircle:
      return zrv2_coincidence_search(this, target, all_links, out);
    default:
      return 0;
  }
}

int ZRV2_g_node::mirrors_through(ZRV2_g_node* other, ZRV2_g_node* axis) {
  if (other == nullptr || axis == nullptr) return 0;
  if (in_class(this, other)) return lies_on_axis(this, axis) ? 1 : 0;
  bool found = false;
  for_links(this, 0, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (!is_symmetry_spoke(d)) return false;
    found = in_class(d->get_star_other_end(this), other) && in_class(d->star_end_forward(), axis);
    return found;
  });
  return found ? 1 : 0;
}

bool zrv2_star_carries_images(ZRV2_d_node* spoke) {
  if (spoke == nullptr || spoke->get_star_node() == nullptr || spoke->star_in_state_1_or_3() == 0) return false;
  ZRV2_g_node* const end = spoke->get_star_first_end();
  const int k = end != nullptr ? end->kind() : -1;
  const bool point_like = k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle;
  return !point_like || spoke->star_in_state_2_or_3() != 0;
}

ZRV2_d_node* ZRV2_g_node::find_symmetry_constraint(ZRV2_g_node* partner, ZRV2_g_node* axis, ZRV2_d_node* excluded) {
  if (partner == nullptr || axis == nullptr) return nullptr;
  return symmetry_search(this, partner, axis, excluded);
}

// ---- Free routines ----

int zrv2_coincidence_search(ZRV2_g_node* node, ZRV2_g_node* target, int all_links, ZRV2_d_node** out) {
  if (out != nullptr) *out = nullptr;
  if (node == nullptr || target == nullptr) return 0;
  ZRV2_flag flag(pool_of(node));
  if (!usable(flag)) return 0;
  ZRV2_stack<ZRV2_g_node> marked;
  coincidence_walk walk{target, all_links, out, flag, marked};
  const bool found = walk.step(node);
  for (std::size_t i = 0; i < marked.count(); ++i) flag.clear_mark(marked.at(i));
  flag.release();
  return found ? 1 : 0;
}

ZRV2_g_node* zrv2_find_mirror_image(ZRV2_g_node* node, ZRV2_g_node* axis, int active_only, ZRV2_d_node** spoke) {
  if (spoke != nullptr) *spoke = nullptr;
  if (node == nullptr || axis == nullptr) return nullptr;
  if (lies_on_axis(node, axis)) return node;
  ZRV2_stack<ZRV2_h_node> links;
  if (active_only != 0) {
    for_links(node, 0, [&](ZRV2_h_node* link) {
      if (is_symmetry_spoke(constraint_of(link))) links.push(link);
      return false;
    });
  } else {
    node->collect_constraints_of_kind(SYMMETRY, links);
  }
  // In collection order: the oldest entry first.
  for (std::size_t i = links.count(); i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (!in_class(d->star_end_forward(), axis)) continue;
    ZRV2_g_node* const partner = d->get_star_other_end(link->owner_node());
    if (partner == nullptr) continue;
    if (spoke != nullptr) *spoke = d;
    return partner;
  }
  return nullptr;
}

int zrv2_has_symmetry_between(ZRV2_g_node* node, ZRV2_g_node* partner, ZRV2_g_node* axis) {
  return node != nullptr && node->find_symmetry_constraint(partner, axis, nullptr) != nullptr ? 1 : 0;
}

int zrv2_mirrors_through_symmetric(ZRV2_g_node* node, ZRV2_g_node* partner, ZRV2_g_node* axis) {
  if (node == nullptr || partner == nullptr || axis == nullptr) return 0;
  bool found = false;
  for_links(node, 0, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d->kind != SYMMETRIC) return false;
    found = in_class(far_node(link), partner) && in_class(d->star_end_forward(), axis);
    return found;
  });
  return found ? 1 : 0;
}

void zrv2_label_mirror_cluster(ZRV2_g_node* node, int label, ZRV2_d_node* excluded) {
  label_walk(node, label, excluded);
}

void zrv2_collect_cluster_symmetry_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_flag& flag) {
  cluster_symmetry_walk(node, links, flag, false);
}

void zrv2_collect_released_symmetry_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_flag& flag) {
  cluster_symmetry_walk(node, links, flag, true);
}

void zrv2_collect_parallel_axis_symmetry_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* axis,
                                               ZRV2_d_node* excluded) {
  if (node != nullptr) parallel_axis_walk(node, links, axis, excluded);
}

void zrv2_collect_mirrored_directions(ZRV2_g_node* line, ZRV2_stack<ZRV2_g_node>* lines,
                                      ZRV2_stack<ZRV2_h_node>* spokes, ZRV2_g_node* axis) {
  if (line == nullptr || line->kind() != kGKindLine) return;
  for (int parity = 1; parity >= 0; --parity) {
    ZRV2_stack<ZRV2_g_node> network;
    line->collect_direction_network(network, parity, -1);
    ZRV2_stack<ZRV2_h_node> symmetry_links;
    for (std::size_t i = network.count(); i-- > 0;)
      zrv2_collect_parallel_axis_symmetry_links(network.at(i), symmetry_links, axis, nullptr);
    ZRV2_auto_reset_flag mark(line);
    if (!usable(mark)) return;
    for (std::size_t i = 0; i < symmetry_links.count(); ++i) {
      ZRV2_h_node* const link = symmetry_links.at(i);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->star_in_state_2_or_3() == 0) continue;
      ZRV2_g_node* const partner = d->get_star_other_end(link->owner_node());
      if (partner == nullptr) continue;
      ZRV2_stack<ZRV2_g_node> mirrored;
      partner->collect_direction_network(mirrored, parity, -1);
      for (std::size_t k = mirrored.count(); k-- > 0;) {
        ZRV2_g_node* const m = mirrored.at(k);
        if (mark.is_marked(m)) continue;
        if (lines != nullptr) lines->push(m);
        if (spokes != nullptr) spokes->push(link);
        mark.mark(m);
      }
    }
  }
}
