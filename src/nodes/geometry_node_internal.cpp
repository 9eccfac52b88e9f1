// Constraints the solver makes itself between geometry nodes, with the class merges that keep the
// equivalence classes of their ends up to date: internal centre points, implied parallels between
// merged lines and the reduction of a merged cluster's radius renormalisations; and the
// bookkeeping of linked nodes and clones. The class merges of add_constraint give the other node
// this node's class; a new COINCIDENT, like the identity merge it makes, gives this node the other's.

#include <new>
#include <vector>

#include "prune/midpoint_star.h"
#include "foundation/containers/inline_vector.h"
#include "evaluate/dimension_system.h"
#include "evaluate/pending_move_scope.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/int_geometry.h"
#include "nodes/geometry_node.h"
#include "nodes/link_generation.h"
#include "nodes/location_relabel_batch.h"
#include "nodes/constraints/equal_relative_transform.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

ZRV2_node_list* kit_list_of(ZRV2_g_node* g) {
  ZRV2_idimension_system* const system = g != nullptr ? g->dimension_system() : nullptr;
  return system != nullptr ? system->kit_made_list : nullptr;
}

void merge_identity(ZRV2_g_node* g, ZRV2_g_node* other, ZRV2_d_node* d) {
  if (is_identity(d) && other->identity_class > 0) g->set_identity_class(other->identity_class, 0, d);
}

// A COINCIDENT's class merge: g's class, with every node of g's list that shares it, takes other's.
// A classless other joins g's class instead, so that relabelling never spreads "no class".
void take_location_class(ZRV2_g_node* g, ZRV2_g_node* other) {
  if (other->location_class != 0) {
    g->relabel_location_class(other->location_class);
    return;
  }
  other->location_class = g->location_class;
  ZRV2_node_list* const list = other->is_linked() ? other->owner_list : nullptr;
  if (list != nullptr && list->is_g_node_list() != 0)
    if (ZRV2_location_relabel_batch* const batch =
            ZRV2_location_relabel_batch::open_for(static_cast<ZRV2_g_node_list*>(list)))
      batch->joined(other);
}

void take_radius_class(ZRV2_g_node* g, ZRV2_g_node* other) {
  if (other->radius_class != 0) g->relabel_radius_class(other->radius_class);
  else other->radius_class = g->radius_class;
}

void take_direction_class(ZRV2_g_node* g, ZRV2_g_node* other) {
  if (other->direction_class != 0) zrv2_set_direction_class(g, other->direction_class);
  else other->direction_class = g->direction_class;
}

int count_of(ZRV2_g_node* const* array) {
  int n = 0;
  if (array != nullptr)
    while (array[n] != nullptr) ++n;
  return n;
}

// The first point reached from g over constraints carrying the common-location relation, depth first
// in list order; the levels live on a work stack (concentric chains are as long as the host makes
// them). With only_active, a node's walk stops at its first inactive link and skips links whose
// partner is inactive.
ZRV2_g_node* centre_walk(ZRV2_g_node* g, int only_active, ZRV2_flag& mark) {
  auto enter = [&](ZRV2_g_node* n) {
    if ((n->flags & kWalkExcludedGFlag) != 0 || mark.is_marked(n)) return false;
    mark.mark(n);
    return true;
  };
  if (!enter(g)) return nullptr;
  if (g->kind() == kGKindPoint) return g;
  std::vector<zrv2_walk::all_link_cursor<ZRV2_h_node_list>> levels;
  levels.emplace_back(g->end_links);
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    if (only_active != 0) {
      if (!link->is_active()) {
        levels.pop_back();
        continue;
      }
      if (link->partner != nullptr && !link->partner->is_active()) continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || !d->joins_in_relation(ZRV2_d_node::kRelationLocation)) continue;
    if (!enter(far)) continue;
    if (far->kind() == kGKindPoint) return far;
    levels.emplace_back(far->end_links);
  }
  return nullptr;
}

// The dimension system owning a node list: a system's value-node or geometry list names it.
ZRV2_idimension_system* system_of_list(ZRV2_node_list* list) {
  if (list == nullptr) return nullptr;
  if (ZRV2_v_node_list* const values = list->as_v_node_list()) return values->owner;
  if (list->is_g_node_list() != 0) return static_cast<ZRV2_g_node_list*>(list)->system_owner();
  return nullptr;
}

// The gathered members in the order they were gathered (the stack answers newest first).
std::vector<ZRV2_g_node*> in_gathering_order(const ZRV2_stack<ZRV2_g_node>& stack) {
  std::vector<ZRV2_g_node*> out;
  for (std::size_t i = stack.count(); i-- > 0;) out.push_back(stack.at(i));
  return out;
}

// The merged group of g in gathering order, g first; no mark stays behind.
std::vector<ZRV2_g_node*> merged_group_of(ZRV2_g_node* g) {
  ZRV2_auto_reset_flag mark(pool_of(g));
  if (!usable(mark)) return {g};
  ZRV2_stack<ZRV2_g_node> stack;
  g->mark_merged_group(mark, &stack);
  g->mark_merged_group(mark, nullptr);
  return in_gathering_order(stack);
}

bool is_circle_node(const ZRV2_g_node* g) {
  return g != nullptr && (g->kind() == kGKindCircle || g->kind() == kGKindFixedRadiusCircle);
}

// The first active RADIUS renormalisation r_node of a circle; null when none.
ZRV2_renormalise_r_node* radius_renormalisation(ZRV2_g_node* g) {
  if (g->r_links == nullptr) return nullptr;
  ZRV2_renormalise_r_node* found = nullptr;
  for_active_links<ZRV2_ap_node>(g->r_links, [&](ZRV2_ap_node* link) {
    if (found != nullptr) return;
    ZRV2_v_node* const v = link->node();
    ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
    if (r != nullptr && r->is_renormalise() != 0 && r->kind == RADIUS)
      found = dynamic_cast<ZRV2_renormalise_r_node*>(r);
  });
  return found;
}

// A merged identity cluster of circles keeps one radius renormalisation: the circles that solve as
// one geometry must not each carry a free radius.
void reduce_cluster_renormalisations(ZRV2_g_node* g) {
  ZRV2_stack<ZRV2_g_node> stack;
  g->collect_identity_cluster(stack, nullptr, 0);
  if (stack.count() <= 1) return;
  const std::vector<ZRV2_g_node*> cluster = in_gathering_order(stack);
  ZRV2_g_node* keeper = nullptr;
  for (ZRV2_g_node* c : cluster)
    if (is_circle_node(c) && radius_renormalisation(c) != nullptr && c->open_r_node_count() > 1) keeper = c;
  if (keeper == nullptr) {
    for (ZRV2_g_node* c : cluster) {
      if (!is_circle_node(c)) continue;
      ZRV2_renormalise_r_node* const r = radius_renormalisation(c);
      if (r == nullptr) continue;
      ZRV2_radius_freedom* const freedom = r->freedom();
      if (keeper == nullptr || (freedom != nullptr && freedom->link_count() >= 3)) keeper = c;
    }
  }
  for (ZRV2_g_node* c : cluster) {
    if (c == keeper || !is_circle_node(c) || c->open_r_node_count() > 1) continue;
    ZRV2_renormalise_r_node* const r = radius_renormalisation(c);
    if (r == nullptr) continue;
    ZRV2_radius_freedom* const freedom = r->freedom();
    if (freedom != nullptr && freedom->link_count() == 2) freedom->erase();
    else r->erase();
  }
}

// The centre-merged group from g, each node marked only while its branch is walked, depth first in
// link order; the levels live on a work stack (a chain of merged centres is as long as the host
// makes it). A group cyclic enough to outlast the step budget (a node is met once per simple path
// to it) has its rest walked with marks that stay, so each node is entered once more at most.
void refresh_merged_walk(ZRV2_g_node* g, ZRV2_flag& mark) {
  struct level {
    ZRV2_g_node* node;
    active_link_cursor<ZRV2_h_node_list> links;
  };
  ZRV2_inline_vector<level> levels;
  ZRV2_inline_vector<ZRV2_g_node*> kept;
  std::int32_t budget = kPathSearchStepBudget;
  mark.mark(g);
  levels.push_back({g, active_link_cursor<ZRV2_h_node_list>(g->end_links)});
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().links.next();
    if (link == nullptr) {
      if (budget >= 0) mark.clear_mark(levels.back().node);
      else kept.push_back(levels.back().node);
      levels.pop_back();
      continue;
    }
    if (budget >= 0) --budget;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr || mark.is_marked(far) || zrv2_d_node_merges_centres(d) == 0) continue;
    if (!is_identity(d) && is_circle_node(far)) reduce_cluster_renormalisations(far);
    mark.mark(far);
    levels.push_back({far, active_link_cursor<ZRV2_h_node_list>(far->end_links)});
  }
  for (ZRV2_g_node* n : kept) mark.clear_mark(n);
}

ZRV2_vector_2d unit_direction(ZRV2_g_node* g) {
  ZRV2_vector_2d d;
  if (ZRV2_geometry* const geometry = g->geometry_object()) geometry->reference_direction(d, 1);
  d.normalise();
  return d;
}

// The quadrant of e2 against e1 (1 to 4 by the signs of their dot and cross products), as the
// geometry's direction quadrant answers it.
int quadrant_of(const ZRV2_vector_2d& e1, const ZRV2_vector_2d& e2, double ang) {
  const double a = ZRV2_vector_2d::dot(e1, e2);
  const double b = ZRV2_vector_2d::cross(e1, e2);
  if (a >= -ang) return b >= -ang ? 1 : 3;
  return b >= -ang ? 2 : 4;
}

// e turned by the rotation that takes the unit direction `from` onto the unit direction `to`.
ZRV2_vector_2d turned(const ZRV2_vector_2d& e, const ZRV2_vector_2d& from, const ZRV2_vector_2d& to) {
  const double c = ZRV2_vector_2d::dot(from, to);
  const double s = ZRV2_vector_2d::cross(from, to);
  return ZRV2_vector_2d{c * e.x - s * e.y, s * e.x + c * e.y};
}

// Step 1 of the orientation of an internal PARALLEL: only while the system evaluates a move. Each
// end follows the fixed reference its split original reaches through PARALLEL and PERPENDICULAR
// links; the quadrant between the ends is taken before and after the references' pending moves.
void orient_by_reference_moves(ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* split_a,
                               ZRV2_g_node* split_b) {
  ZRV2_idimension_system* const system = a->dimension_system();
  if (system == nullptr || system->evaluation_kind != kEvaluationMove) return;
  std::uint32_t* const pool = pool_of(a);
  ZRV2_g_node* reference_a = nullptr;
  ZRV2_g_node* reference_b = nullptr;
  {
    ZRV2_auto_reset_flag mark(pool);
    ZRV2_stack<ZRV2_h_node> path;
    if (usable(mark)) reference_a = split_a->find_fixed_via_parallels(mark, &path);
  }
  {
    ZRV2_auto_reset_flag mark(pool);
    ZRV2_stack<ZRV2_h_node> path;
    if (usable(mark)) reference_b = split_b->find_fixed_via_parallels(mark, &path);
  }
  if (reference_a == nullptr || reference_b == nullptr || reference_a == reference_b) return;
  if (reference_a->geometry_object() == nullptr || reference_b->geometry_object() == nullptr ||
      a->geometry_object() == nullptr || b->geometry_object() == nullptr)
    return;
  const double ang = zrv2_angular_resolution(a->context);
  const ZRV2_vector_2d ea = unit_direction(a);
  const ZRV2_vector_2d eb = unit_direction(b);
  const ZRV2_vector_2d ra = unit_direction(reference_a);
  const ZRV2_vector_2d rb = unit_direction(reference_b);
  const int before = quadrant_of(ea, eb, ang);
  int after = before;
  {
    ZRV2_pending_move_scope moves(pool);
    if (moves.apply(reference_a, reference_b, nullptr, nullptr) == 0) return;
    after = quadrant_of(turned(ea, ra, unit_direction(reference_a)), turned(eb, rb, unit_direction(reference_b)), ang);
  }
  if (after != before) d->set_alignment(after, 1, 0);
}

}  // namespace

ZRV2_d_node* ZRV2_g_node::new_constraint(ZRV2_g_node* other, int kind, ZRV2_node_list* list, ZRV2_g_node* third,
                                         int merge_identity_flag, ZRV2_dimension* dimension) {
  if (other == nullptr) return nullptr;
  if (list == nullptr) list = kit_list_of(other);
  if (list == nullptr) return nullptr;
  ZRV2_d_node* d = nullptr;
  switch (kind) {
    case SYMMETRIC:
      if (third == nullptr) return nullptr;
      d = new ZRV2_symmetric_d_node(dimension, this, other, third, list, nullptr, 0);
      break;
    case EQUAL_RELATIVE_TRANSFORM: {
      ZRV2_g_node* const hub = third != nullptr ? third->as_relative_transform_node() : nullptr;
      if (hub == nullptr) return nullptr;
      d = new ZRV2_equal_relative_transform(dimension, this, other, hub, list, nullptr);
      break;
    }
    case MIDPOINT:
      // This node is the midpoint geometry; the ends are `other` and `third`.
      if (third == nullptr) return nullptr;
      d = new ZRV2_midpoint_d_node(dimension, other, third, this, list, nullptr, 0);
      break;
    default:
      d = new ZRV2_d_node(dimension, this, other, list, kind, nullptr, 0);
      break;
  }
  d->reset_for_evaluation(0);
  if (merge_identity_flag != 0) merge_identity(this, other, d);
  return d;
}

ZRV2_d_node* ZRV2_g_node::add_constraint(int kind, ZRV2_g_node* other, ZRV2_node_list* list, ZRV2_dimension* dimension,
                                         ZRV2_d_node** out_second) {
  if (out_second != nullptr) *out_second = nullptr;
  if (other == nullptr) return nullptr;
  if (list == nullptr) list = kit_list_of(this);
  if (kind == IDENTICAL) return new_coincident_constraint(other, list, out_second);
  ZRV2_d_node* const d = new_constraint(other, kind, list, nullptr, 1, dimension);
  if (d != nullptr) merge_classes_for_kind(other, kind);
  return d;
}

ZRV2_d_node* ZRV2_g_node::new_coincident_constraint(ZRV2_g_node* other, ZRV2_node_list* list,
                                                    ZRV2_d_node** out_second) {
  if (out_second != nullptr) *out_second = nullptr;
  if (other == nullptr) return nullptr;
  if (list == nullptr) list = kit_list_of(other);
  if (list == nullptr) return nullptr;
  auto* const d = new ZRV2_d_node(nullptr, this, other, list, COINCIDENT, nullptr, 0);
  d->reset_for_evaluation(0);
  merge_identity(this, other, d);
  // The constraint makes its companion in the caller's list: between two lines, the implied PARALLEL.
  d->replace_by_parallel(list, 0, out_second);
  // This node's classes become the other's, the direction the identity merge takes.
  switch (kind()) {
    case kGKindPoint:
      take_location_class(this, other);
      break;
    case kGKindLine:
      take_direction_class(this, other);
      break;
    case kGKindCircle:
      take_location_class(this, other);
      take_radius_class(this, other);
      break;
    case kGKindEllipse:
      take_direction_class(this, other);
      take_location_class(this, other);
      break;
    default:
      break;
  }
  return d;
}

ZRV2_g_node* ZRV2_g_node::find_centre_point(int only_active) {
  // A search over active links sees a part of what one over all links sees: none over all is none
  // over active too.
  const std::uint64_t now = context != nullptr ? context->link_generation : 0;
  if (now != 0 && (no_centre_point_at == now || (only_active != 0 && no_active_centre_point_at == now))) return nullptr;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (mark.bit() == 0) return nullptr;
  ZRV2_g_node* const found = centre_walk(this, only_active, mark);
  // Every node the fruitless walk entered reaches only nodes it entered too (the walk takes the
  // same links at a node whoever starts it), so none of them reaches a point either.
  if (found == nullptr && now != 0) {
    const ZRV2_stack<ZRV2_node>& visited = mark.marked();
    for (std::size_t i = 0; i < visited.count(); ++i) {
      auto* const g = static_cast<ZRV2_g_node*>(visited.at(i));
      if (only_active != 0) g->no_active_centre_point_at = now;
      else g->no_centre_point_at = now;
    }
  }
  return found;
}

void ZRV2_g_node::add_linked_node(ZRV2_g_node* node) {
  if (node == nullptr) return;
  const int n = count_of(linked_nodes);
  auto* const grown = new ZRV2_g_node*[n + 2];
  grown[0] = node;
  for (int i = 0; i < n; ++i) grown[i + 1] = linked_nodes[i];
  grown[n + 1] = nullptr;
  delete[] linked_nodes;
  linked_nodes = grown;
}

void ZRV2_g_node::remove_linked_node(ZRV2_g_node* node) {
  const int n = count_of(linked_nodes);
  int at = 0;
  while (at < n && linked_nodes[at] != node) ++at;
  if (at == n) return;
  for (int i = at; i < n; ++i) linked_nodes[i] = linked_nodes[i + 1];
  if (n == 1) {
    delete[] linked_nodes;
    linked_nodes = nullptr;
  }
}

void ZRV2_g_node::add_clone(ZRV2_g_node* clone) {
  if (clone == nullptr) return;
  const int n = count_of(clones);
  auto* const grown = new ZRV2_g_node*[n + 2];
  for (int i = 0; i < n; ++i) grown[i] = clones[i];
  grown[n] = clone;
  grown[n + 1] = nullptr;
  delete[] clones;
  clones = grown;
}

int ZRV2_g_node::clone_count() const { return count_of(clones); }

ZRV2_g_node* ZRV2_g_node::clone_at(int index) const {
  return index >= 0 && index < count_of(clones) ? clones[index] : nullptr;
}

// ---- Internal centre points ----

ZRV2_g_node* ZRV2_g_node::create_centre_point(ZRV2_node_list* list) {
  if (list == nullptr) return nullptr;
  ZRV2_idimension_system* system = system_of_list(list);
  if (system == nullptr) system = dimension_system();
  if (system == nullptr) return nullptr;
  ZRV2_vector_2d centre;
  if (ZRV2_geometry* const source = geometry_object()) source->reference_point(centre, 1);
  std::unique_ptr<ZRV2_point> made = ZRV2_point::construct_at(centre, solve_state(), context);
  // The node takes the geometry over (and frees it should its construction fail).
  auto* const point = new ZRV2_g_node(made.release(), &system->unknown_list, kGKindPoint, &system->counts, context,
                                      ZRV2_g_node::kGivenGeometry, ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned,
                                      ZRV2_g_node::kNoCurveCopy);
  point->reset_for_evaluation(0);
  point->level = level;
  point->internal_geometry = new ZRV2_ig_concentric_point(this);
  zrv2_cache_geometry_position(point->geometry_object());
  auto* const d = new ZRV2_d_node(nullptr, this, point, list, CONCENTRIC, nullptr, 0);
  d->reset_for_evaluation(0);
  merge_identity(this, point, d);
  point->location_class = location_class;
  point->identity_class = system->new_class_number();
  return point;
}

ZRV2_g_node* ZRV2_g_node::centre_point(ZRV2_node_list* list, int only_active) {
  if (ZRV2_g_node* const found = find_centre_point(only_active)) return found;
  return create_centre_point(list);
}

// ---- Implied parallels ----

// Depth first in list order with the levels on a work stack (a concentric chain merges as many
// centres as the host makes): each node's walk ends before the next link of the node it came from.
void ZRV2_g_node::mark_merged_group(ZRV2_flag& mark, ZRV2_stack<ZRV2_g_node>* stack) {
  // With a stack: marks and pushes each node of the group once; without: clears the marks again.
  // Depth first in link order, the levels on a work stack (a chain of merged centres is as long as
  // the host makes it).
  auto enter = [&](ZRV2_g_node* g) {
    if (stack != nullptr) {
      if (mark.is_marked(g)) return false;
      mark.mark(g);
      stack->push(g);
    } else {
      if (!mark.is_marked(g)) return false;
      mark.clear_mark(g);
    }
    return true;
  };
  if (!enter(this)) return;
  std::vector<active_link_cursor<ZRV2_h_node_list>> levels{active_link_cursor<ZRV2_h_node_list>(end_links)};
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && zrv2_d_node_merges_centres(constraint_of(link)) != 0 && enter(far))
      levels.emplace_back(far->end_links);
  }
}

int ZRV2_g_node::mark_direction_group(ZRV2_flag& mark, int clear, ZRV2_h_node* came_by) {
  // Marks (or with `clear`, unmarks) the nodes joined by PARALLEL and PERPENDICULAR constraints;
  // answers 1 when the walk meets a node twice (the group has a loop), as the start itself answers
  // when it was already done. Depth first in link order, the levels on a work stack.
  auto enter = [&](ZRV2_g_node* g) {
    if (clear == 0) {
      if (mark.is_marked(g)) return false;
      mark.mark(g);
    } else {
      if (!mark.is_marked(g)) return false;
      mark.clear_mark(g);
    }
    return true;
  };
  if (!enter(this)) return 1;
  struct level {
    all_link_cursor<ZRV2_h_node_list> links;
    ZRV2_h_node* came_by;
  };
  ZRV2_inline_vector<level> levels;
  levels.push_back({all_link_cursor<ZRV2_h_node_list>(end_links), came_by});
  int loop = 0;
  while (!levels.empty()) {
    level& top = levels.back();
    ZRV2_h_node* const link = top.links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    if (link == top.came_by) continue;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr) continue;
    if (!link->is_active() && !d->test_flag(ZRV2_d_node::kHeld)) continue;
    if (d->kind != PARALLEL && d->kind != PERPENDICULAR) continue;
    if (d->is_renormalise() != 0 && d->renormalise_check() == 0) continue;
    if (!enter(far)) {
      loop = 1;
      continue;
    }
    levels.push_back({all_link_cursor<ZRV2_h_node_list>(far->end_links), link->partner});
  }
  return loop;
}

int ZRV2_g_node::add_implied_parallels(ZRV2_node_list* list) {
  const std::vector<ZRV2_g_node*> group = merged_group_of(this);
  if (group.size() <= 1) return 0;
  ZRV2_auto_reset_flag direction(pool_of(this));
  if (!usable(direction)) return 0;
  group.front()->mark_direction_group(direction, 0, nullptr);
  int made = 0;
  for (std::size_t i = 1; i < group.size(); ++i) {
    ZRV2_g_node* const member = group[i];
    if (direction.is_marked(member)) continue;
    ZRV2_g_node* const previous = group[i - 1];
    ZRV2_node_list* const target = list != nullptr ? list : kit_list_of(previous);
    if (target == nullptr) break;
    auto* const d = new ZRV2_d_node(nullptr, member, previous, target, PARALLEL, nullptr, 0);
    d->reset_for_evaluation(0);
    merge_identity(member, previous, d);
    d->d_flags |= ZRV2_d_node::kAutoParallel;
    d->orient_implied_parallel();
    member->mark_direction_group(direction, 0, nullptr);
    ++made;
  }
  mark_direction_group(direction, 1, nullptr);
  return made;
}

void ZRV2_g_node::rebuild_implied_parallels(int keep_existing) {
  if (kind() != kGKindLine) return;
  const std::vector<ZRV2_g_node*> group = merged_group_of(this);
  if (group.size() <= 1) return;
  if (keep_existing == 0) {
    // Stale kit-made PARALLELs from this line to its own merged group; held ones stay.
    std::vector<ZRV2_d_node*> stale;
    for_all_links(end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->kind != PARALLEL || d->first_end_node() != this) return;
      if (d->test_flag(ZRV2_d_node::kHeld)) return;
      if (d->dimension_data() != nullptr && d->dimension_data()->is_owned()) return;
      ZRV2_g_node* const far = far_node(link);
      for (std::size_t i = 1; i < group.size(); ++i)
        if (group[i] == far) {
          stale.push_back(d);
          return;
        }
    });
    for (ZRV2_d_node* d : stale) d->erase();
  }
  ZRV2_node_list* const list = kit_list_of(this);
  add_implied_parallels(list);
  if (keep_existing != 0 && linked_nodes != nullptr && linked_nodes[0] != nullptr)
    linked_nodes[0]->add_implied_parallels(list);
}

void ZRV2_g_node::refresh_merged_relations() {
  const int k = kind();
  if (k == kGKindLine) {
    rebuild_implied_parallels(1);
    return;
  }
  if (k != kGKindPoint && k != kGKindCircle && k != kGKindFixedRadiusCircle) return;
  if (is_circle_node(this)) reduce_cluster_renormalisations(this);
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (!usable(mark)) return;
  refresh_merged_walk(this, mark);
}

void ZRV2_d_node::orient_implied_parallel() {
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (a == nullptr || b == nullptr) return;
  ZRV2_g_node* const split_a = a->get_split_original();
  ZRV2_g_node* const split_b = b->get_split_original();
  // 1. A move-and-evaluate turns the fixed references of the two split originals: when that changes
  // the quadrant between the ends, the alignment follows the move.
  if (split_a != nullptr && split_b != nullptr) orient_by_reference_moves(this, a, b, split_a, split_b);
  // 2. Turn classes that agree apart from their quarter turns fix the sense.
  auto turn_of = [](ZRV2_g_node* g, ZRV2_g_node* split) {
    return g->turn_class != 0 || split == nullptr ? g->turn_class : split->turn_class;
  };
  const std::int32_t ta = turn_of(a, split_a);
  const std::int32_t tb = turn_of(b, split_b);
  if (ta == 0 || tb == 0 || (ta & ~3) != (tb & ~3)) return;
  set_alignment((ta & 3) == (tb & 3) ? 1 : 2, 1, 0);
}
