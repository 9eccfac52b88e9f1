// Symmetry queries: coincidence with an axis, mirror images and the symmetry links around a node.

#include "nodes/constraints/symmetry_queries.h"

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
constexpr std::uint32_t kResolvedDirectly = 0x8000u;
// Relation bit of concentric relations (CONCENTRIC constraints, identity links between circles).
constexpr std::uint32_t kConcentricRelation = 2u;

// One identity class: the same node, or positive and equal class ids.
bool in_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return a != nullptr && (a == b || same_identity_class(a, b)); }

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

  bool step(ZRV2_g_node* node) {
    if (node == nullptr || flag.is_marked(node)) return false;
    flag.mark(node);
    marked.push(node);
    bool found = false;
    if (node->kind() == kGKindPoint) {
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
    for_links(node, all_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || (d->relation_bits & kConcentricRelation) == 0) return false;
      found = step(far_node(link));
      return found;
    });
    return found;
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

ZRV2_d_node* symmetry_search(ZRV2_g_node* node, ZRV2_g_node* partner, ZRV2_g_node* axis, ZRV2_d_node* excluded,
                             const PathFrame* up) {
  if (in_class(node, partner) || in_class(node, axis)) return nullptr;
  ZRV2_d_node* answer = nullptr;
  for_links(node, 0, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (!is_symmetry_spoke(d)) return false;
    if (in_class(d->get_star_other_end(node), partner) && in_class(d->star_end_forward(), axis)) answer = d;
    return answer != nullptr;
  });
  if (answer != nullptr) return answer;
  const PathFrame here{node, up};
  for_links(node, 0, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (!is_identity(d) || d == excluded) return false;
    ZRV2_g_node* const other = far_node(link);
    // A broken identity invariant (an identity cycle) must not make the search loop.
    if (other == nullptr || on_path(&here, other)) return false;
    answer = symmetry_search(other, partner, axis, d, &here);
    return answer != nullptr;
  });
  return answer;
}

void cluster_symmetry_walk(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_flag& flag, bool released) {
  if (node == nullptr || flag.bit() == 0 || flag.is_marked(node)) return;
  flag.mark(node);
  if (released) {
    for_inactive_links(node, [&](ZRV2_h_node* link) {
      if (is_symmetry_spoke(constraint_of(link))) links.push(link);
    });
  }
  for_links(node, 0, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return false;
    ZRV2_g_node* const other = far_node(link);
    if (is_symmetry_spoke(d)) {
      if (!released) links.push(link);
    } else if (is_identity(d)) {
      cluster_symmetry_walk(other, links, flag, released);
    } else if (d->kind == CONCENTRIC && other != nullptr) {
      ZRV2_geometry* const a = node->geometry_object();
      ZRV2_geometry* const b = other->geometry_object();
      if (a != nullptr && b != nullptr && a->reference_kind() == 0 && b->reference_kind() == 0)
        cluster_symmetry_walk(other, links, flag, released);
    }
    return false;
  });
  // Cleared again, so that the node can be reached on another path.
  flag.clear_mark(node);
}

void parallel_axis_walk(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* axis, ZRV2_d_node* excluded,
                        const PathFrame* up) {
  const PathFrame here{node, up};
  for_links(node, 0, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d == excluded) return false;
    if (is_identity(d)) {
      ZRV2_g_node* const other = far_node(link);
      if (other != nullptr && !on_path(&here, other)) parallel_axis_walk(other, links, axis, d, &here);
    } else if (is_symmetry_spoke(d)) {
      ZRV2_g_node* const partner = d->get_star_other_end(node);
      ZRV2_g_node* const spoke_axis = d->star_end_forward();
      if (in_class(partner, node)) return false;
      if (axis == nullptr || (spoke_axis != nullptr && spoke_axis->same_direction_class(axis) != 0)) links.push(link);
    }
    return false;
  });
}

void label_walk(ZRV2_g_node* node, int label, ZRV2_d_node* excluded) {
  if (node == nullptr || node->order_number == label) return;
  node->order_number = label;
  for_links(node, 0, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d == excluded) return false;
    if (is_identity(d))
      label_walk(far_node(link), label, d);
    else if (is_symmetry_spoke(d))
      label_walk(d->get_star_other_end(node), label, nullptr);
    return false;
  });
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
  return symmetry_search(this, partner, axis, excluded, nullptr);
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

void zrv2_label_mirror_cluster(ZRV2_g_node* node, int label, ZRV2_d_node* excluded) { label_walk(node, label, excluded); }

void zrv2_collect_cluster_symmetry_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_flag& flag) {
  cluster_symmetry_walk(node, links, flag, false);
}

void zrv2_collect_released_symmetry_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_flag& flag) {
  cluster_symmetry_walk(node, links, flag, true);
}

void zrv2_collect_parallel_axis_symmetry_links(ZRV2_g_node* node, ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* axis,
                                               ZRV2_d_node* excluded) {
  if (node != nullptr) parallel_axis_walk(node, links, axis, excluded, nullptr);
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
