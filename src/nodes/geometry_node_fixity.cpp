// Fixity of geometry nodes (fix, freeze, the effective fixity of set members, freedom counts) and the
// searches for the nearest fixed geometry that pins a node's position or direction. Searches that may
// meet a node twice hold a visit mark from the context's pool and clear every mark they set.

#include <unordered_set>
#include <vector>

#include "evaluate/model_statistics.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/identity_paths.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

constexpr int kStatusUnknownCode = 15;

bool has_relation_bit(const ZRV2_d_node* d, int bit) {
  return d != nullptr && bit >= 0 && bit < 32 && (d->relation_bits & (1u << bit)) != 0;
}

using zrv2_node_reads::is_line;

// A DISTANCE between two lines, of no equal-distance group and driven by no variable.
bool is_plain_line_distance(ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b) {
  return d->kind == DISTANCE && is_line(a) && is_line(b) && !is_equal_distance_member(d) && d->has_variable_link() == 0;
}

// One level of the marked depth-first searches below: the node entered, the link it was entered by
// and where its active links stand.
struct fixity_level {
  ZRV2_g_node* node;
  ZRV2_h_node* came_by;
  active_link_cursor<ZRV2_h_node_list> links;
};

// Depth first from `start`, marking every node entered, each node's active links in list order:
// `goal(g)` ends the search at g, `follows(link, d, g, far)` says whether the walk goes from g to the
// unmarked far node through link. The levels live on a work stack. When `unmark_on_leave`, a node's
// mark is cleared as the walk leaves it (on the way out of a found goal too). Answers the goal found
// or null.
template <class Goal, class Follows>
ZRV2_g_node* marked_search(ZRV2_g_node* start, ZRV2_flag& mark, bool unmark_on_leave, Goal&& goal, Follows&& follows) {
  ZRV2_inline_vector<fixity_level, 8> levels;
  ZRV2_g_node* found = nullptr;
  auto enter = [&](ZRV2_g_node* g, ZRV2_h_node* came_by) {
    mark.mark(g);
    if (goal(g)) {
      found = g;
      return;
    }
    levels.push_back({g, came_by, active_link_cursor<ZRV2_h_node_list>(g->end_links)});
  };
  enter(start, nullptr);
  if (found != nullptr && unmark_on_leave) mark.clear_mark(start);
  while (found == nullptr && !levels.empty()) {
    fixity_level& top = levels.back();
    ZRV2_h_node* const link = top.links.next();
    if (link == nullptr) {
      if (unmark_on_leave) mark.clear_mark(top.node);
      levels.pop_back();
      continue;
    }
    if (link == top.came_by) continue;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || far == nullptr || mark.is_marked(far) || !follows(link, d, top.node, far)) continue;
    enter(far, link->partner);
    if (found != nullptr && unmark_on_leave) {
      mark.clear_mark(far);
      for (std::size_t i = levels.size(); i-- > 0;) mark.clear_mark(levels[i].node);
    }
  }
  return found;
}

ZRV2_g_node* fixed_node_walk(ZRV2_g_node* g, int bit, int through_identities, ZRV2_flag& mark, bool unmark_on_leave) {
  return marked_search(
      g, mark, unmark_on_leave, [](ZRV2_g_node* n) { return n->is_fixed(); },
      [&](ZRV2_h_node*, ZRV2_d_node* d, ZRV2_g_node*, ZRV2_g_node*) {
        return has_relation_bit(d, bit) || (through_identities != 0 && is_identity(d));
      });
}

// Depth first through identity links to the first fixed node, each node's active links in list
// order, marking every node entered: a node once left holds no fixed node the walk has not already
// met by another way, so entering it again (as a search of every simple path did, in time that grew
// exponentially on a cyclic identity class) could never change the answer. The mark is a bit of the
// context's pool; when none is free, a set of the nodes entered stands in for it. The levels live on
// a work stack. With `way`, the links from the start to the node found are appended to it (each in
// the list of the node it leaves).
ZRV2_g_node* identity_walk(ZRV2_g_node* start, ZRV2_h_node* start_came_by, ZRV2_g_node_filter* filter,
                           std::vector<ZRV2_h_node*>* way = nullptr) {
  if (start->is_fixed()) return start;
  struct level {
    ZRV2_g_node* node;
    ZRV2_h_node* came_by;
    ZRV2_h_node* via;  // the link of the level below that led here
    active_link_cursor<ZRV2_h_node_list> links;
  };
  ZRV2_auto_reset_flag mark(pool_of(start));
  std::unordered_set<const ZRV2_g_node*> entered;  // only when the pool has no free bit
  auto visited = [&](const ZRV2_g_node* n) { return mark.bit() != 0 ? mark.is_marked(n) : entered.count(n) != 0; };
  ZRV2_inline_vector<level, 8> path;
  auto enter = [&](ZRV2_g_node* g, ZRV2_h_node* came_by, ZRV2_h_node* via) {
    if (mark.bit() != 0) mark.mark(g);
    else entered.insert(g);
    path.push_back({g, came_by, via, active_link_cursor<ZRV2_h_node_list>(g->end_links)});
  };
  enter(start, start_came_by, nullptr);
  while (!path.empty()) {
    level& top = path.back();
    ZRV2_h_node* const link = top.links.next();
    if (link == nullptr) {
      path.pop_back();
      continue;
    }
    if (link == top.came_by || !is_identity(constraint_of(link))) continue;
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr || visited(far) || (filter != nullptr && filter->rejects(far) != 0)) continue;
    if (far->is_fixed()) {
      if (way != nullptr) {
        for (std::size_t i = 1; i < path.size(); ++i) way->push_back(path[i].via);
        way->push_back(link);
      }
      return far;
    }
    enter(far, link->partner, link);
  }
  return nullptr;
}

bool is_direction_link(const ZRV2_d_node* d) {
  return d != nullptr && (d->kind == ANGLE || d->kind == PARALLEL || d->kind == PERPENDICULAR || is_identity(d));
}

// Depth first through direction links (and, when asked, from a split node to its original first) to
// the first fixed node, marking every node entered. `path`, when given, holds the constraints from
// the start to the node found. The levels live on a work stack.
ZRV2_g_node* direction_walk(ZRV2_g_node* start, ZRV2_stack<ZRV2_d_node>* path, int through_split, ZRV2_flag& mark) {
  struct level {
    ZRV2_g_node* node;
    active_link_cursor<ZRV2_h_node_list> links;
    bool pushed;         // entered through a constraint pushed on `path`
    bool split_pending;  // the split original is still to be tried
  };
  ZRV2_inline_vector<level, 8> levels;
  auto enter = [&](ZRV2_g_node* g, bool pushed) {
    if (g->is_fixed()) return true;
    mark.mark(g);
    levels.push_back({g, active_link_cursor<ZRV2_h_node_list>(g->end_links), pushed, through_split != 0});
    return false;
  };
  if (enter(start, false)) return start;
  while (!levels.empty()) {
    level& top = levels.back();
    if (top.split_pending) {
      top.split_pending = false;
      ZRV2_g_node* const source = top.node->get_split_original();
      if (source != nullptr && !mark.is_marked(source) && enter(source, false)) return source;
      continue;
    }
    ZRV2_h_node* const link = top.links.next();
    if (link == nullptr) {
      if (top.pushed && path != nullptr) path->pop();
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (!is_direction_link(d) || far == nullptr || mark.is_marked(far)) continue;
    if (path != nullptr) path->push(d);
    if (enter(far, true)) return far;
  }
  return nullptr;
}

bool identified_walk(ZRV2_g_node* g, ZRV2_flag& mark) {
  return marked_search(
             g, mark, false, [](ZRV2_g_node* n) { return n->is_fixed(); },
             [](ZRV2_h_node*, ZRV2_d_node* d, ZRV2_g_node* n, ZRV2_g_node* far) {
               return is_identity(d) || is_plain_line_distance(d, n, far);
             }) != nullptr;
}

}  // namespace

int zrv2_member_fixity(int own, int set_fixity) {
  switch (own) {
    case kFixityFixed:
      return kFixityFixed;
    case kFixityFrozen:
      return set_fixity == kFixityFree ? kFixityFree : kFixityFrozen;
    case kFixityFree:
      return set_fixity;
    default:
      return kFixityFree;
  }
}

// ---- Fixity and counts ----

int ZRV2_g_node::effective_fixity() {
  ZRV2_g_node* const set = containing_set(0);
  return set != nullptr ? zrv2_member_fixity(fixity, set->fixity) : fixity;
}

bool ZRV2_g_node::in_rigid_set() {
  ZRV2_g_node* const set = containing_set(0);
  return set != nullptr && set->kind() == kGKindSet;
}

bool ZRV2_g_node::in_scalable_set() {
  ZRV2_g_node* const set = containing_set(0);
  return set != nullptr && set->kind() != kGKindSet;
}

void ZRV2_g_node::count_by_kind() {
  if (global_data == nullptr) return;
  global_data->count_geometry(kind());
  if (zrv2_is_internal_kind(kind())) return;
  if (fixity == kFixityFixed) ++global_data->fixed_geometries;
  else if (fixity == kFixityFrozen) ++global_data->frozen_geometries;
}

void ZRV2_g_node::toggle_fixed() {
  if (is_internal() || get_representative() != this) {
    fixity = fixity == kFixityFixed ? kFixityFree : kFixityFixed;
    return;
  }
  public_status_saved_2 = derive_public_status();
  underdefined_flags_saved_2 = underdefined_flags;
  if (zrv2_is_internal_kind(kind()) || fixity != kFixityFixed) {
    fixity = kFixityFixed;
  } else {
    fixity = kFixityFree;
    set_status(kStatusUnknownCode, 0);
  }
  underdefined_flags = 0;
  public_status = derive_public_status();
  report_status_change(0);
  public_status_saved_2 = public_status;
  underdefined_flags_saved_2 = underdefined_flags;
}

void ZRV2_g_node::toggle_frozen() {
  if (is_internal()) return;
  public_status_saved_2 = derive_public_status();
  underdefined_flags_saved_2 = underdefined_flags;
  if (!zrv2_is_internal_kind(kind()) && fixity == kFixityFrozen) {
    fixity = kFixityFree;
    set_status(kStatusUnknownCode, 0);
  } else {
    fixity = kFixityFrozen;
  }
  underdefined_flags = 0;
  public_status = derive_public_status();
  report_status_change(0);
  public_status_saved_2 = public_status;
  underdefined_flags_saved_2 = underdefined_flags;
}

int ZRV2_g_node::all_fixed_or_any_movable(ZRV2_g_node* other) {
  if (other == nullptr) return 1;
  if (is_fixed() && other->is_fixed()) return 1;
  return is_fixed_or_frozen() != 0 && other->is_fixed_or_frozen() != 0 ? 0 : 1;
}

int ZRV2_g_node::all_fixed_or_any_movable_3(ZRV2_g_node* other, ZRV2_g_node* third) {
  if (other == nullptr || third == nullptr) return 1;
  if (is_fixed() && other->is_fixed() && third->is_fixed()) return 1;
  return is_fixed_or_frozen() != 0 && other->is_fixed_or_frozen() != 0 && third->is_fixed_or_frozen() != 0 ? 0 : 1;
}

bool ZRV2_g_node::is_unconstrained_circle() {
  const int k = kind();
  if ((k != kGKindCircle && k != kGKindFixedRadiusCircle) || freedom_count != 3) return false;
  int used = count_attached_dofs();
  ZRV2_stack<ZRV2_h_node> equal_radius;
  collect_own_active_constraints_of_kind(EQUAL_RADIUS, equal_radius);
  if (equal_radius.count() != 0) ++used;
  return used == 0;
}

int ZRV2_g_node::remaining_freedoms() { return freedom_count < 0 ? 0 : freedom_count - count_attached_dofs(); }

int ZRV2_g_node::freedoms_left_by_r_nodes(int /*arg*/) {
  if (r_links == nullptr) return freedom_count;
  int without_variable = 0;
  for_active_links<ZRV2_ap_node>(r_links, [&](ZRV2_ap_node* link) {
    ZRV2_v_node* const r_node = link->node();
    if (r_node != nullptr && r_node->has_variable_link() == 0) ++without_variable;
  });
  return freedom_count - without_variable;
}

int ZRV2_g_node::count_equations() {
  int total = count_attached_dofs();
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && !d->test_flag(ZRV2_d_node::kHeld)) total += d->equation_count();
  });
  return total;
}

bool ZRV2_g_node::has_equations() {
  if (zrv2_negative_equation_counts_made(context)) return count_equations() > 0;
  if (count_attached_dofs() > 0) return true;
  bool found = false;
  ZRV2_node* link = end_links != nullptr ? end_links->head : nullptr;
  for (int i = 0; !found && link != nullptr && i < end_links->active_count; ++i, link = link->next) {
    ZRV2_d_node* const d = constraint_of(static_cast<ZRV2_h_node*>(link));
    if (d != nullptr && !d->test_flag(ZRV2_d_node::kHeld) && d->equation_count() > 0) found = true;
  }
  return found;
}

// ---- Searches ----

ZRV2_g_node* ZRV2_g_node::find_fixed_node(int relation_bit, int through_identities) {
  if (is_fixed()) return this;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (mark.bit() == 0) return nullptr;
  return fixed_node_walk(this, relation_bit, through_identities, mark, false);
}

ZRV2_g_node* ZRV2_g_node::find_fixed_along_mask(int relation_bit, ZRV2_flag& mark) {
  if (mark.bit() == 0) return is_fixed() ? this : nullptr;
  if (mark.is_marked(this)) return nullptr;
  return fixed_node_walk(this, relation_bit, 0, mark, true);
}

ZRV2_g_node* ZRV2_g_node::find_fixed_through_identities(ZRV2_h_node* came_by, ZRV2_g_node_filter* filter) {
  return identity_walk(this, came_by, filter);
}

ZRV2_g_node* zrv2_fixed_through_identities_path(ZRV2_g_node* start, std::vector<ZRV2_h_node*>& path) {
  path.clear();
  return start != nullptr ? identity_walk(start, nullptr, nullptr, &path) : nullptr;
}

bool zrv2_identity_path_holds(ZRV2_g_node* start, ZRV2_h_node* const* links, std::size_t count) {
  ZRV2_g_node* node = start;
  for (std::size_t i = 0; i < count && node != nullptr; ++i) {
    ZRV2_h_node* const link = links[i];
    // The search reads the active links of each node's end-link list: the first active_count ones,
    // which are exactly the active links.
    if (link == nullptr || link->link_list() != node->end_links || !link->is_active() ||
        !is_identity(constraint_of(link)))
      return false;
    node = far_node(link);
  }
  return node != nullptr && node->is_fixed();
}

ZRV2_g_node* ZRV2_g_node::find_fixed_direction_reference(ZRV2_stack<ZRV2_d_node>* path, int through_split) {
  if (is_fixed()) return this;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (mark.bit() == 0) return nullptr;
  return direction_walk(this, path, through_split, mark);
}

int ZRV2_g_node::implied_fixed_direction(ZRV2_vector_2d* direction) {
  if (kind() != kGKindLine) return 0;
  ZRV2_g_node* const reference = find_fixed_direction_reference(nullptr, 0);
  ZRV2_geometry* const geometry_ref = reference != nullptr ? reference->geometry_object() : nullptr;
  if (geometry_ref == nullptr) return 0;
  const bool same = reference->same_direction_class(this) != 0;
  const bool perpendicular = !same && reference->opposite_direction_class(this) != 0;
  if (!same && !perpendicular) return 0;
  ZRV2_vector_2d d;
  geometry_ref->line_direction(d, 1);
  if (direction != nullptr) *direction = same ? d : ZRV2_vector_2d{d.y, -d.x};
  return 1;
}

ZRV2_g_node* ZRV2_g_node::find_fixed_via_parallels(ZRV2_flag& mark, ZRV2_stack<ZRV2_h_node>* path) {
  if (is_fixed()) return this;
  if (mark.bit() == 0) return nullptr;
  // Depth first over every link whose own or partner link is active, the levels on a work stack (a
  // chain of parallels is as long as the host makes it). Entered nodes keep the caller's mark.
  struct level {
    all_link_cursor<ZRV2_h_node_list> links;
    ZRV2_h_node* entered_by;
  };
  ZRV2_inline_vector<level> levels;
  mark.mark(this);
  levels.push_back({all_link_cursor<ZRV2_h_node_list>(end_links), nullptr});
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    if (!link->is_active() && (link->partner == nullptr || !link->partner->is_active())) continue;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || (d->kind != PARALLEL && d->kind != PERPENDICULAR) || far == nullptr || mark.is_marked(far))
      continue;
    if (far->is_fixed()) {
      // The path holds the links from the fixed node back to this one, innermost first.
      if (path != nullptr) {
        path->push(link);
        for (std::size_t i = levels.size(); i-- > 1;) path->push(levels[i].entered_by);
      }
      return far;
    }
    mark.mark(far);
    levels.push_back({all_link_cursor<ZRV2_h_node_list>(far->end_links), link});
  }
  return nullptr;
}

int ZRV2_g_node::is_fixed_or_identified() {
  if (is_fixed()) return 1;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (mark.bit() == 0) return 0;
  return identified_walk(this, mark) ? 1 : 0;
}

int ZRV2_g_node::depends_only_on_fixed() {
  const int k = kind();
  if (k != kGKindParametric && k != kGKindSpline && k != kGKindConic) return 0;
  if (is_fixed_or_identified() != 0) return 1;
  ZRV2_auto_reset_flag mark(pool_of(this));
  if (mark.bit() == 0) return 0;
  mark.mark(this);
  int result = 1;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    if (result == 0) return;
    ZRV2_d_node* const d = constraint_of(link);
    // This node depends on the second end of its DEPENDENCE constraints.
    if (d == nullptr || (d->kind != DEPENDENCE && d->kind != SIMPLE_DEPENDENCE) || d->first_end_node() != this) return;
    ZRV2_g_node* const curve = d->second_end_node();
    if (curve == nullptr || mark.is_marked(curve)) return;
    curve->mark_identity_group(mark, nullptr, nullptr);
    if (curve->is_fixed_or_identified() == 0) result = 0;
  });
  return result;
}
