// One growth ring of the last-chance solve: extend the persistent group over its dependants, collect
// what it depends on, sort the reached geometry into the numerical group or the nodes computed again
// afterwards, keep split copies apart from their originals and rebuild the record arrays. Also the
// two preparation steps that run once before the first ring.

#include <memory>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/all_connected_search.h"
#include "graph/split_markers.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "numeric/last_chance_context.h"
#include "numeric/last_chance_subdiag.h"
#include "numeric/last_chance_visitors.h"
#include "sets/symmetric_resolved_sets.h"
#include "zrv/zrv_enums.h"

namespace {

// Bit tested in classify on a node's flags before its linked_nodes array is read. The bit and the
// pointer must both be set, so a leftover pointer without the bit is ignored.
constexpr std::uint32_t kFlagLinkedNodes = 0x2000;

using zrv2_kinds::is_set_kind;

// Gives the flag pool that the marks of a ring are drawn from. Without a manager the caller's own
// word stands in, so the result is non-null as long as spare is.
std::uint32_t* pool_of(ZRV2_manager_globals* globals, std::uint32_t* spare) {
  return globals != nullptr ? &globals->flag_pool : spare;
}

ZRV2_g_node* as_g(ZRV2_node* n) { return n != nullptr ? n->as_g_node() : nullptr; }
// The cast to ZRV2_s_node comes before the is_v_node question, so the argument must already be an
// s node or null. The value and renormalise stacks, whose entries pass through here, meet this
// because the collection code pushes value nodes there.
ZRV2_v_node* as_v(ZRV2_node* n) {
  auto* const s = static_cast<ZRV2_s_node*>(n);
  return s != nullptr && s->is_v_node() ? static_cast<ZRV2_v_node*>(s) : nullptr;
}

// Whether the renormalise radius node's link into its radius freedom is that freedom's current
// link: with the freedom merged, whether the link is active; otherwise whether it is the second
// entry of the freedom's link list.
bool is_current_freedom_link(ZRV2_r_node* r) {
  auto* const renormalise = dynamic_cast<ZRV2_renormalise_r_node*>(r);
  ZRV2_radius_freedom* const freedom = renormalise != nullptr ? renormalise->freedom() : nullptr;
  ZRV2_ap_node* const link = renormalise != nullptr ? renormalise->freedom_link : nullptr;
  if (freedom == nullptr || link == nullptr) return false;
  if (freedom->merged != 0) return link->is_active();
  ZRV2_node_list* const list = freedom->renormalise_list;
  // The list is a ring, so a single entry has head->next == head. That case has no second entry
  // and answers false instead of comparing the link with the head itself.
  return list != nullptr && list->head != nullptr && list->head->next != list->head && list->head->next == link;
}

using zrv2_node_reads::set_of;

// The virtual as_split_marker answers with a plain geometry pointer, null for other kinds. The
// static cast is therefore applied just to nodes that have declared themselves markers.
ZRV2_split_marker_g_node* as_split_marker(ZRV2_g_node* g) {
  ZRV2_g_node* const marker = g != nullptr ? g->as_split_marker() : nullptr;
  return marker != nullptr ? static_cast<ZRV2_split_marker_g_node*>(marker) : nullptr;
}

// The closing member constraint of an equality group node, or null.
ZRV2_v_node* closing_member_of(ZRV2_g_node* group) {
  ZRV2_hes_node* const link = zrv2_equal_group_last_member(group);
  return link != nullptr ? link->node() : nullptr;
}

// A radius node on the geometry that is an application dimension (not a renormalising one).
bool has_one_geometry_dimension(ZRV2_g_node* g) {
  bool found = false;
  // Inactive links are looked at too, so a dimension that currently acts from its other end still
  // counts. Renormalising radius nodes do not.
  zrv2_walk::for_all_links<ZRV2_ap_node>(g->r_links, [&](ZRV2_ap_node* link) {
    ZRV2_v_node* const v = link->node();
    if (v != nullptr && v->is_renormalise() == 0) found = true;
  });
  return found;
}

// The constraints of the given kinds joining a and b with at least one active end link.
template <class F>
void for_joining_constraints(ZRV2_g_node* a, ZRV2_g_node* b, F&& f) {
  zrv2_walk::for_all_links(a->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || link->partner == nullptr || link->partner->owner_node() != b) return;
    // One active end is enough. A constraint inactive at both ends is passed over, so it neither
    // counts as a distance nor rejects a start group in start_group_rejected.
    if (!link->is_active() && !link->partner->is_active()) return;
    f(d);
  });
}

using zrv2_kinds::is_point_line_or_circle_kind;

// Clears `mark` from every entry and empties the stack.
void clear_stack(ZRV2_stack<ZRV2_node>& stack, ZRV2_flag& mark) {
  // The marks sit on the nodes and the stack is the list of where they are, so they must come off
  // before the stack is emptied. The other way round, nodes would stay marked and later visits
  // would take them for members.
  for (std::size_t i = 0; i < stack.count(); ++i) mark.clear_mark(stack.at(i));
  stack.clear();
}

// Copies `from` onto `to` (same order) marking each entry with `mark`.
void copy_marked(const ZRV2_stack<ZRV2_node>& from, ZRV2_stack<ZRV2_node>& to, ZRV2_flag& mark) {
  // at(0) is the newest entry, so copying starts at the far end. With A, B, C pushed in that
  // order, at(2) is A and goes first, and C ends up on top of the copy as well.
  for (std::size_t i = from.count(); i-- > 0;) {
    to.push(from.at(i));
    mark.mark(from.at(i));
  }
}

}  // namespace

// ---- the ring ----

bool ZRV2_last_chance_subdiag::grow(int& changed, int& first_pass, int& held_for_order, int widen, int first_run,
                                    ZRV2_last_chance_result* result) {
  std::uint32_t* const pool = pool_of(context, &spare_pool);
  // 1.
  recompute_list.clear();
  ++ring;
  // 2.
  if (ring == 1) {
    ZRV2_g_node* first = nullptr;
    // The failed node puts itself, or what it is made of, into the persistent group. A refusal
    // ends the solve attempt at once. When no seed is reported back, the failed node itself
    // becomes the seed, which start_group_rejected later compares against.
    if (failed_node->visit_for_collection(group_mark, group_nodes, &first) == 0) return false;
    seed = first != nullptr ? first : failed_node;
  }
  // 3.
  if (!extend_group(changed, first_pass, held_for_order, widen)) return false;
  // 4.
  ZRV2_stack<ZRV2_node> group, values, held, renormalise;
  // d marks what stands on the four working stacks, while e is the visited mark handed to the
  // dependency searches. Both differ from group_mark, which belongs to the persistent group and
  // outlives the ring.
  ZRV2_flag d(pool);
  ZRV2_flag e(pool);
  // Cleans up on each return below, early ones included. It is declared after the stacks and flags
  // it refers to, so it is destroyed before them and its references are still valid when the
  // destructor runs.
  struct ring_scope {
    ZRV2_stack<ZRV2_node>* stacks[4];
    ZRV2_flag& d;
    ZRV2_flag& e;
    ~ring_scope() {
      // 12. Whatever the result.
      for (int k = 0; k < 4; ++k) {
        for (std::size_t i = 0; i < stacks[k]->count(); ++i) {
          // Marks are taken off node by node before the flags go back with release(). A bit handed
          // out again while nodes still carry it would make them look marked to its next holder.
          d.clear_mark(stacks[k]->at(i));
          e.clear_mark(stacks[k]->at(i));
        }
        stacks[k]->clear();
      }
      d.release();
      e.release();
    }
  } scope{{&group, &values, &held, &renormalise}, d, e};
  // The ring works on copies, so dependencies collected from here on do not enter the persistent
  // stacks. The next ring again starts from the persistent group alone and extends just that.
  copy_marked(group_nodes, group, d);
  copy_marked(group_values, values, d);
  copy_marked(held_nodes, held, d);
  copy_marked(group_renormalise, renormalise, d);
  // 5.
  const int derived_before = derived_mode;
  if (!collect_dependencies(group, values, renormalise, held, d, e, first_pass, held_for_order)) return false;
  // The mode can turn from 0 to 1 in the middle of the run, after some nodes have already been
  // searched with 0. The run is then repeated with 1 from the start. Marks come off the group and
  // held entries so they can be reached again; those on values and renormalise stay, so these are
  // not collected twice.
  if (derived_before == 0 && derived_mode == 1) {
    for (std::size_t i = 0; i < group.count(); ++i) d.clear_mark(group.at(i));
    for (std::size_t i = 0; i < held.count(); ++i) d.clear_mark(held.at(i));
    if (!collect_dependencies(group, values, renormalise, held, d, e, first_pass, held_for_order)) return false;
  }
  // 6.
  if (derived_mode == 0) {
    // Receives the change reports of this step and is thrown away. Nodes added here go to the
    // working stacks, and the caller's changed must speak of the persistent group alone.
    int ignored = 0;
    // count() is read anew on each turn, so entries pushed by the check are reached as well. The
    // index counts from the oldest: with 3 entries i = 0 reads at(2), and if two are pushed, i = 1
    // reads at(3), still the second oldest.
    for (std::size_t i = 0; i < group.count(); ++i) {
      // Entries pushed meanwhile are taken too: walk from the oldest.
      ZRV2_g_node* const g = as_g(group.at(group.count() - 1 - i));
      if (g == nullptr) continue;
      ZRV2_lc_collection_context context_1;
      context_1.mark = &d;
      context_1.group = &group;
      context_1.values = &values;
      context_1.renormalise = &renormalise;
      context_1.held = &held;
      // In mode 1 a geometry node reached for the first time goes to the held stack instead of the
      // group, apart from star nodes and equal-size nodes. The loop therefore grows just by those,
      // not by ordinary geometry.
      context_1.mode = 1;
      context_1.changed = &ignored;
      context_1.first_pass = first_pass;
      context_1.failed_node = failed_node;
      if (g->check_rigid_collection(context_1) == 0) return false;
    }
  }
  // 7.
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const g = as_g(group.at(i));
    if (g != nullptr && (g->linked_nodes != nullptr || g->kind() == kGKindChain)) result->special_geometry = 1;
  }
  // 8.
  ZRV2_stack<ZRV2_node> primary, value_candidates, renormalise_candidates, secondary;
  // Sorting happens on the first run only, and only then can recompute_list be filled. Otherwise
  // everything collected goes forward as a candidate, pushed from the oldest so the stacks keep
  // their order.
  if (first_run != 0) {
    classify(group, values, renormalise, held, primary, value_candidates, renormalise_candidates, secondary);
  } else {
    for (std::size_t i = group.count(); i-- > 0;) primary.push(group.at(i));
    for (std::size_t i = values.count(); i-- > 0;) value_candidates.push(values.at(i));
    for (std::size_t i = renormalise.count(); i-- > 0;) renormalise_candidates.push(renormalise.at(i));
    for (std::size_t i = held.count(); i-- > 0;) secondary.push(held.at(i));
  }
  // 9.
  std::vector<ZRV2_g_node*> primary_out, secondary_out;
  // The selection is gathered in plain vectors, and the record arrays are replaced only after the
  // split copy check has passed. A false return from any step therefore leaves the records of the
  // previous ring in place.
  std::vector<ZRV2_v_node*> constraints_out;
  select_records(primary, value_candidates, renormalise_candidates, secondary, d, primary_out, constraints_out,
                 secondary_out);
  // 10.
  if (!collect_extra_dependents(d)) return false;
  // 11.
  rebuild_records(primary_out, constraints_out, secondary_out);
  return true;
}

bool ZRV2_last_chance_subdiag::extend_group(int& changed, int first_pass, int& held_for_order, int widen) {
  const int p = previous_group_count;
  const int count = static_cast<int>(group_nodes.count());
  previous_group_count = count;
  // Only entries added since the last call are extended. With 4 entries before and 7 now, taken is
  // 3 and k runs 6, 5, 4. Entries pushed during the walk wait for the next ring: if the group
  // reaches 9, the next call starts from p = 7 and takes 2.
  int taken = count - p;
  // Widening walks the whole group again. Held nodes lose their marks and leave the stack first,
  // since a marked node is accepted without being looked at and could not move from held to group.
  if (widen != 0) {
    changed = 1;
    clear_stack(held_nodes, group_mark);
    taken = count;
  }
  // Entries are pushed on top while we walk: index them from the bottom. The newest taken entry
  // stands at bottom index count - 1.
  for (int k = count - 1; k >= count - taken; --k) {
    // The current count is read on each turn to keep k fixed to one entry. With 7 entries k = 6
    // reads at(0); after two pushes k = 5 reads at(3), which is the entry just below it.
    ZRV2_g_node* const g = as_g(group_nodes.at(group_nodes.count() - 1 - static_cast<std::size_t>(k)));
    if (g == nullptr) continue;
    ZRV2_lc_collection_context ctx;
    ctx.mark = &group_mark;
    ctx.group = &group_nodes;
    ctx.values = &group_values;
    ctx.renormalise = &group_renormalise;
    ctx.held = &held_nodes;
    ctx.mode = 0;
    ctx.changed = &changed;
    ctx.first_pass = first_pass;
    ctx.failed_node = failed_node;
    if (g->check_rigid_collection(ctx) == 0) return false;
    if (ctx.held_for_order != 0) held_for_order = 1;
    // Tested after each walked entry of the first ring, not once at the end, so a start group can
    // be turned down before its remaining entries are extended. A failed resolved set is exempt.
    if (ring == 1 && failed_node->is_resolved_set() == 0 && start_group_rejected()) return false;
  }
  return true;
}

// Judges by size, kinds and joining constraints whether the start group is not worth solving. True
// means rejected and makes extend_group, and so grow, return false. The checks run in order, and
// later ones rely on the sizes the earlier ones have already answered.
bool ZRV2_last_chance_subdiag::start_group_rejected() {
  const std::size_t n = group_nodes.count();
  if (n == 0) return true;
  ZRV2_g_node* const newest = as_g(group_nodes.at(0));
  // 1.
  if (failed_node->is_split_marker() != 0) return false;
  const int newest_kind = newest != nullptr ? newest->kind() : -1;
  if (newest_kind == kGKindParametric || newest_kind == kGKindSpline || newest_kind == kGKindConic) return false;
  // 2.
  if (n == 1) {
    // A lone point or internal node is rejected outright. Another lone node is accepted only if it
    // has a curve extension.
    if (newest_kind == kGKindPoint || zrv2_is_internal_kind(newest_kind)) return true;
    return newest == nullptr || newest->has_curve_extension() == 0;
  }
  // 3.
  if (seed != failed_node) return false;
  const std::size_t held = held_nodes.count();
  // 4.
  if (n == 2 && held == 0) {
    ZRV2_g_node* const a = newest;
    ZRV2_g_node* const b = as_g(group_nodes.at(1));
    if (a == nullptr || b == nullptr) return true;
    const auto round = [](int kind) { return kind == kGKindCircle || kind == kGKindEllipse; };
    // Two nodes with nothing held pass only as a pair of circles or ellipses, neither with its own
    // application dimension, joined by exactly two live DISTANCE constraints. With one distance
    // the count is 1, which differs from 2, and the pair is rejected.
    if (!round(a->kind()) || !round(b->kind())) return true;
    if (has_one_geometry_dimension(a) || has_one_geometry_dimension(b)) return true;
    int distances = 0;
    for_joining_constraints(a, b, [&](ZRV2_d_node* d) {
      if (d->kind == DISTANCE) ++distances;
    });
    return distances != 2;
  }
  // 5.
  if (n + held == 3) {
    // Groups of one have returned, and so has a pair with nothing held, so this is either two in
    // the group and one held, or three in the group. The pair compared is the newest entry with
    // the held node in the first case, and with the second newest entry in the other. The third
    // node is not examined.
    ZRV2_g_node* const a = newest;
    ZRV2_g_node* const b = n == 2 ? as_g(held_nodes.at(0)) : as_g(group_nodes.at(1));
    if (a == nullptr || b == nullptr) return false;
    if (!is_point_line_or_circle_kind(a->kind()) || !is_point_line_or_circle_kind(b->kind())) return false;
    // A circle that is neither held fixed nor dimensioned by itself still has a radius that can
    // give way, so the group is accepted before the joining constraints are looked at.
    for (ZRV2_g_node* const g : {a, b})
      if (g->kind() == kGKindCircle && zrv2_lc_is_held_fixed(g) == 0 && !has_one_geometry_dimension(g)) return false;
    bool rejected = false;
    for_joining_constraints(a, b, [&](ZRV2_d_node* d) {
      switch (d->kind) {
        case DISTANCE:
          // A distance rejects the group only between points and lines. As soon as one side is a
          // circle it is let through, while the kinds listed below reject whichever geometry they
          // join.
          if (a->kind() != kGKindCircle && b->kind() != kGKindCircle) rejected = true;
          break;
        case ANGLE:
        case CONCENTRIC:
        case PERPENDICULAR:
        case COINCIDENT:
        case TANGENT:
          rejected = true;
          break;
        default:
          break;
      }
    });
    return rejected;
  }
  // 6.
  return false;
}

bool ZRV2_last_chance_subdiag::collect_dependencies(ZRV2_stack<ZRV2_node>& group, ZRV2_stack<ZRV2_node>& values,
                                                    ZRV2_stack<ZRV2_node>& renormalise, ZRV2_stack<ZRV2_node>& held,
                                                    ZRV2_flag& d, ZRV2_flag& e, int first_pass, int& held_for_order) {
  std::uint32_t* const pool = pool_of(context, &spare_pool);
  // Entries the searches add are skipped: only the entries present now are walked.
  const std::size_t present = group.count();
  // Walks the entries present at the start, newest first, and allows for pushes on top. With
  // present = 3 and two nodes added, count is 5 and k = 1 reads at(3), the middle one of the
  // original three.
  for (std::size_t k = 0; k < present; ++k) {
    ZRV2_g_node* const g = as_g(group.at(group.count() - present + k));
    if (g == nullptr || g->as_equal_size() != nullptr) continue;
    // The visitor is new for each start node, but the stacks and the marks d and e are shared, so
    // what one search has collected is known to the next.
    ZRV2_last_chance_data visitor(pool);
    visitor.working_group = &group;
    visitor.working_held = &held;
    visitor.working_values = &values;
    visitor.working_renormalise = &renormalise;
    visitor.collection_mark = &d;
    visitor.visited_mark = &e;
    visitor.blocked_mark = &pattern_mark;
    // Takes the mode as it stands now, so once one search has switched it, the remaining start
    // nodes are searched with 1. The earlier ones are caught up by the second run in grow.
    visitor.derived_mode = derived_mode;
    visitor.first_pass = first_pass;
    visitor.failed_node = failed_node;
    zrv2_search_recursive(g, &visitor, nullptr, 1, 1);
    if (visitor.ok == 0) return false;
    if (visitor.derived != 0) {
      derived_mode = 1;
      derived_seen = 1;
    }
    // Having looked at something derived is recorded without switching the mode, so it does not
    // cause the second run.
    if (visitor.derived_looked != 0) derived_seen = 1;
    if (visitor.held_for_order != 0) held_for_order = 1;
  }
  return true;
}

// ---- sorting the ring's nodes ----

void ZRV2_last_chance_subdiag::classify(ZRV2_stack<ZRV2_node>& group, ZRV2_stack<ZRV2_node>& values,
                                        ZRV2_stack<ZRV2_node>& renormalise, ZRV2_stack<ZRV2_node>& held,
                                        ZRV2_stack<ZRV2_node>& primary, ZRV2_stack<ZRV2_node>& value_candidates,
                                        ZRV2_stack<ZRV2_node>& renormalise_candidates,
                                        ZRV2_stack<ZRV2_node>& secondary) {
  std::uint32_t* const pool = pool_of(context, &spare_pool);
  ZRV2_flag l(pool);
  // 1.
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const g = as_g(group.at(i));
    if (g == nullptr) continue;
    // These nodes are the anchors that decide the sorting: persistent group members, sets, nodes
    // with an attached node and split copies. A node that cannot reach an anchor has no influence
    // on the failed part and can be computed afterwards.
    if (group_mark.is_marked(g) || is_set_kind(g->kind()) || g->attached_node(0) != nullptr ||
        g->get_split_original() != nullptr)
      l.mark(g);
  }
  for (std::size_t i = 0; i < held.count(); ++i) l.mark(held.at(i));
  // 2-3. Oldest first.
  ZRV2_stack<ZRV2_node> equal_sizes;
  ZRV2_idimension_system* const s = system();
  // False when there is no system or no compute flag, so an owner is then never added on this
  // ground.
  const auto computed_in_pass = [s](ZRV2_g_node* g) {
    return s != nullptr && s->compute_flag != nullptr && s->compute_flag->is_marked(g);
  };
  const auto sort_one = [&](ZRV2_g_node* g, bool from_group) {
    // The array ends with a null pointer. Linked nodes go to the recompute list whatever becomes
    // of the node itself, since this runs before any of the returns below.
    if (from_group && (g->flags & kFlagLinkedNodes) != 0 && g->linked_nodes != nullptr)
      for (ZRV2_g_node** p = g->linked_nodes; *p != nullptr; ++p) recompute_list.add(*p);
    ZRV2_stack<ZRV2_node>& to = from_group ? primary : secondary;
    if (l.is_marked(g)) {
      to.push(g);
      return;
    }
    // Put off until the other nodes are sorted, because the decision depends on whether the ends
    // of the closing member carry the mark l by then.
    if (from_group && g->as_equal_size() != nullptr) {
      equal_sizes.push(g);
      return;
    }
    bool reaches = false;
    {
      // Follows dependencies from the node until something marked l turns up. A node that succeeds
      // is marked too and becomes a target for later ones: if B reaches only A and A was sorted
      // in, B counts as reaching as well. This makes the order of sorting matter.
      ZRV2_lc_query_dep_data query(pool);
      query.blocked_mark = &pattern_mark;
      query.target_mark = &l;
      zrv2_search_recursive(g, &query, nullptr, 1, 1);
      reaches = query.found != 0;
    }
    if (!reaches) {
      // Second try through neighbouring star nodes on active links, searching from the star
      // instead of the node. The first star that reaches a target settles it, and later links
      // return at once.
      zrv2_walk::for_active_links<ZRV2_h_node>(g->end_links, [&](ZRV2_h_node* link) {
        ZRV2_g_node* const star = link->partner != nullptr ? link->partner->owner_node() : nullptr;
        if (reaches || star == nullptr || star->kind() != kGKindStarNode) return;
        ZRV2_lc_query_dep_data query(pool);
        query.blocked_mark = &pattern_mark;
        query.target_mark = &l;
        zrv2_search_recursive(star, &query, nullptr, 1, 1);
        reaches = query.found != 0;
      });
    }
    if (reaches) {
      to.push(g);
      l.mark(g);
      return;
    }
    recompute_list.add(g);
    ZRV2_g_node* const owner = g->resolving_owner;
    // The owner that resolves a recomputed node is recomputed along with it, but only if one of
    // the two carries the pass's compute flag. The contains test keeps the owner from being added
    // twice.
    if (owner != nullptr && !recompute_list.contains(owner) && (computed_in_pass(owner) || computed_in_pass(g)))
      recompute_list.add(owner);
  };
  // The group is sorted before the held nodes, so group nodes marked on the way can already serve
  // as targets when the held nodes are searched.
  for (std::size_t i = group.count(); i-- > 0;)
    if (ZRV2_g_node* const g = as_g(group.at(i))) sort_one(g, true);
  for (std::size_t i = held.count(); i-- > 0;)
    if (ZRV2_g_node* const g = as_g(held.at(i))) sort_one(g, false);
  // 4.
  for (std::size_t i = values.count(); i-- > 0;) {
    ZRV2_v_node* const v = as_v(values.at(i));
    if (v == nullptr) continue;
    // A value node is dropped once a geometry it measures is to be computed again afterwards,
    // because the numerical group then no longer holds that geometry. For a constraint one end is
    // enough, and for an equation one term.
    bool recomputed = false;
    if (ZRV2_d_node* const dn = v->to_d_node()) {
      recomputed = recompute_list.contains(dn->first_end_node()) || recompute_list.contains(dn->second_end_node());
    } else if (ZRV2_r_node* const r = v->to_r_node()) {
      recomputed = recompute_list.contains(r->geometry_node);
    } else if (ZRV2_e_node* const en = v->to_e_node()) {
      for (std::size_t t = 0; t < en->term_count() && !recomputed; ++t) {
        ZRV2_cf_node* const term = en->term(t);
        recomputed = term != nullptr && recompute_list.contains(term->owner_node());
      }
    }
    if (!recomputed) value_candidates.push(v);
  }
  // 5.
  for (std::size_t i = renormalise.count(); i-- > 0;) {
    ZRV2_v_node* const v = as_v(renormalise.at(i));
    ZRV2_d_node* const dn = v != nullptr ? v->to_d_node() : nullptr;
    if (dn == nullptr) continue;
    if (!recompute_list.contains(dn->first_end_node()) && !recompute_list.contains(dn->second_end_node()))
      renormalise_candidates.push(dn);
  }
  // 6.
  for (std::size_t i = equal_sizes.count(); i-- > 0;) {
    ZRV2_g_node* const g = as_g(equal_sizes.at(i));
    ZRV2_v_node* const closing = closing_member_of(g);
    ZRV2_d_node* const dn = closing != nullptr ? closing->to_d_node() : nullptr;
    // Without a closing constraint there is nothing to judge by, so the node stays in the group.
    // Otherwise one marked end of the closing constraint keeps it, and with neither end marked it
    // is computed again.
    if (dn == nullptr || l.is_marked(dn->first_end_node()) || l.is_marked(dn->second_end_node())) primary.push(g);
    else recompute_list.add(g);
  }
  // 7.
  for (std::size_t i = 0; i < group.count(); ++i) l.clear_mark(group.at(i));
  for (std::size_t i = 0; i < held.count(); ++i) l.clear_mark(held.at(i));
  // In this method l is put only on nodes of the group and held stacks, so clearing those two
  // covers each marked node before the flag is given back.
  l.release();
}

void ZRV2_last_chance_subdiag::select_records(ZRV2_stack<ZRV2_node>& primary, ZRV2_stack<ZRV2_node>& values,
                                              ZRV2_stack<ZRV2_node>& renormalise, ZRV2_stack<ZRV2_node>& secondary,
                                              ZRV2_flag& d, std::vector<ZRV2_g_node*>& primary_out,
                                              std::vector<ZRV2_v_node*>& constraints_out,
                                              std::vector<ZRV2_g_node*>& secondary_out) {
  std::uint32_t* const pool = pool_of(context, &spare_pool);
  // 1. In the order the candidates were sorted (oldest first).
  for (std::size_t i = primary.count(); i-- > 0;) {
    ZRV2_g_node* const g = as_g(primary.at(i));
    // A set member gets no primary record of its own. A held node, below, is left out only when
    // the set it belongs to has itself been collected.
    if (g != nullptr && set_of(g) == nullptr) primary_out.push_back(g);
  }
  for (std::size_t i = secondary.count(); i-- > 0;) {
    ZRV2_g_node* const g = as_g(secondary.at(i));
    if (g != nullptr && !d.is_marked(set_of(g))) secondary_out.push_back(g);
  }
  // 2.
  ZRV2_auto_reset_flag m1(pool);
  ZRV2_auto_reset_flag m2(pool);
  // m1 covers primary and secondary geometry, m2 primary alone. m1 also takes in radius freedoms
  // further down, so it must not be used as a pure membership test after this.
  for (std::size_t i = 0; i < secondary.count(); ++i) m1.mark(secondary.at(i));
  for (std::size_t i = 0; i < primary.count(); ++i) {
    m1.mark(primary.at(i));
    m2.mark(primary.at(i));
  }
  // 3.
  for (std::size_t i = values.count(); i-- > 0;) {
    ZRV2_v_node* const v = as_v(values.at(i));
    if (v == nullptr) continue;
    ZRV2_d_node* const dn = v->to_d_node();
    // A constraint between two members of one set adds nothing when the set is of kind kGKindSet
    // or the constraint is satisfied or exempt. A closing member skips this filter, since it
    // stands for its whole equality group.
    if (dn != nullptr && zrv2_lc_is_closing_member(dn) == 0) {
      ZRV2_g_node* const sa = set_of(dn->first_end_node());
      if (sa != nullptr && sa == set_of(dn->second_end_node()) &&
          (sa->kind() == kGKindSet || dn->is_satisfied_or_exempt() != 0))
        continue;
    }
    // A value driven by a variable makes sense in the group only together with that variable, so
    // it is left out while the variable has not been collected.
    if (v->variable_link != nullptr && !d.is_marked(v->variable_link->owner_node())) continue;
    // An EQUAL_PARAMETER constraint of an equality group needs at least one end among the primary
    // geometry. Two held ends are not enough, which is why m2 is asked here and not m1.
    if (dn != nullptr && dn->kind == EQUAL_PARAMETER && dn->get_equal_group_node() != nullptr &&
        !m2.is_marked(dn->first_end_node()) && !m2.is_marked(dn->second_end_node()))
      continue;
    if ((v->flags & ZRV2_v_node::kNotCountedFlag) != 0) continue;
    // When another constraint represents this one and has been collected too, only the
    // representative goes in, so the same condition is not posed twice.
    if (dn != nullptr && dn->representative() != dn && d.is_marked(dn->representative())) continue;
    ZRV2_r_node* const r = v->to_r_node();
    if (r != nullptr && r->is_renormalise() != 0) {
      ZRV2_g_node* const freedom = r->radius_freedom();
      ZRV2_g_node* const original = r->geometry_node != nullptr ? r->geometry_node->get_original() : nullptr;
      // A renormalising radius node is skipped when its original or its freedom is already covered
      // by m1, or when its link is the freedom's current one. Marking the freedom afterwards lets
      // one node through per freedom: of two nodes sharing it, the older is kept and the younger
      // finds the mark.
      if (m1.is_marked(original) || m1.is_marked(freedom) || is_current_freedom_link(r)) continue;
      if (freedom != nullptr) m1.mark(freedom);
    }
    constraints_out.push_back(v);
  }
  // 4.
  ZRV2_auto_reset_flag x(pool);
  // A separate first pass, because the next loop asks whether a constraint's renormalised
  // counterpart is a candidate too. Marking and testing in one loop would make the answer depend
  // on their order.
  for (std::size_t i = 0; i < renormalise.count(); ++i) {
    ZRV2_v_node* const v = as_v(renormalise.at(i));
    ZRV2_d_node* const dn = v != nullptr ? v->to_d_node() : nullptr;
    if (dn == nullptr) continue;
    ZRV2_g_node* const sa = set_of(dn->first_end_node());
    if (sa == nullptr || sa != set_of(dn->second_end_node())) x.mark(dn);
  }
  for (std::size_t i = renormalise.count(); i-- > 0;) {
    ZRV2_v_node* const v = as_v(renormalise.at(i));
    ZRV2_d_node* const dn = v != nullptr ? v->to_d_node() : nullptr;
    if (dn == nullptr || !x.is_marked(dn)) continue;
    // Linked constraints were replaced by identity ties in add_set_copy_ties, so taking them here
    // would state the same relation again.
    if (dn->renormalise_mode() != 0 || x.is_marked(dn->get_renormalised_node()) || linked_mark.is_marked(dn)) continue;
    constraints_out.push_back(dn);
  }
}

// Finds variables and split markers that are not solved in the group but hang on it, and queues
// them as extra dependents. Returns false when a split copy can reach its original inside the
// group. It needs d as the ring left it, so it has to run before the marks are cleared. Without a
// system there is nothing to walk and the answer is true.
bool ZRV2_last_chance_subdiag::collect_extra_dependents(ZRV2_flag& d) {
  ZRV2_idimension_system* const s = system();
  if (s == nullptr) return true;
  bool separated = true;
  zrv2_lc_walk_list(s->resolved_list, [&](ZRV2_node* n) {
    ZRV2_g_node* const g = as_g(n);
    if (g == nullptr) return true;
    // 1.
    if (g->as_variable() != nullptr) {
      if (g->status == RESOLVED || d.is_marked(g)) return true;
      // Looks for the value node that names this very link as its variable link. Other value nodes
      // merely use the variable. If it is not a two-ended constraint, the variable is not queued.
      ZRV2_v_node* driving = nullptr;
      zrv2_walk::for_all_links<ZRV2_ap_node>(g->cf_links, [&](ZRV2_ap_node* link) {
        ZRV2_v_node* const v = link->node();
        if (driving == nullptr && v != nullptr && v->variable_link == link) driving = v;
      });
      ZRV2_d_node* const dn = driving != nullptr ? driving->to_d_node() : nullptr;
      if (dn == nullptr) return true;
      const bool in_group = d.is_marked(dn->first_end_node()) || d.is_marked(dn->second_end_node());
      const bool inactive = dn->first_link() != nullptr && !dn->first_link()->is_active() &&
                            dn->second_link() != nullptr && !dn->second_link()->is_active();
      // Both end links being inactive means that neither end is positioned by the constraint, so
      // its variable follows from the geometry and is due after the group. extra_mark keeps a
      // variable from being queued twice.
      if (in_group && inactive && !extra_mark.is_marked(g)) {
        extra_mark.mark(g);
        extra_dependents.push(g);
      }
      return true;
    }
    // 2. A split marker still to be placed (or the failed one): its copy must not reach its
    // original inside the group, and the marker is computed again after the group.
    ZRV2_split_marker_g_node* const marker = as_split_marker(g);
    if (marker == nullptr || (g->status == RESOLVED && g != failed_node)) return true;
    ZRV2_g_node* const copy = marker->first_split_end();
    if (copy == nullptr) return true;
    ZRV2_g_node* original = copy->get_split_original();
    // A copy without a recorded split original falls back on its representative, the same rule
    // add_set_copy_ties uses.
    if (original == nullptr) original = copy->get_representative();
    if (original == copy) return false;
    const bool copy_in = d.is_marked(copy);
    const bool original_in = original != nullptr && d.is_marked(original);
    if (!copy_in && !original_in) return true;
    // When the marker's renormalising constraint has a partner that was already linked by ties,
    // the pair is held together by those and the marker needs no further handling.
    if (ZRV2_d_node* const r = marker->renormalise_node())
      if (ZRV2_d_node* const partner = r->get_renormalised_node_2();
          partner != nullptr && linked_mark.is_marked(partner))
        return true;
    const bool copy_member = set_of(copy) != nullptr;
    const bool original_member = original != nullptr && set_of(original) != nullptr;
    // A one-point cut whose copy is in a set and whose original is in none is the kind of pair
    // add_set_copy_ties joins beforehand. Copy and original are meant to meet there, so the
    // separation test is skipped.
    if (copy_in && original_in && copy_member && !original_member && marker->is_two_point() == 0) return true;
    if (!split_copy_separate(copy, d, marker->marker_value)) {
      separated = false;
      return false;
    }
    // With both sides in the group and neither in a set, the group places them itself and the
    // marker is not queued. If only the copy was collected, for example, the separation test
    // passes trivially and the marker is queued below.
    if (copy_in && original_in && !copy_member && !original_member) return true;
    if (!extra_mark.is_marked(g)) {
      extra_mark.mark(g);
      extra_dependents.push(g);
    }
    return true;
  });
  return separated;
}

bool ZRV2_last_chance_subdiag::split_copy_separate(ZRV2_g_node* copy, ZRV2_flag& d, int code) {
  ZRV2_g_node* const original = copy != nullptr ? copy->get_split_original() : nullptr;
  // Separation is a question only when copy and split original are both in the group. In the other
  // cases, a missing original included, the answer is true without a search.
  if (copy == nullptr || original == nullptr || !d.is_marked(copy) || !d.is_marked(original)) return true;
  // Members of one set move together, so a connection between them is expected and does not count
  // against the copy.
  if (set_of(copy) != nullptr && set_of(copy) == set_of(original)) return true;
  // Searches from the copy within the nodes marked d, not passing pattern constraints, and reports
  // whether the original was met. The marker's value goes along as the code.
  ZRV2_lc_reposition_data visitor(pool_of(context, &spare_pool));
  visitor.target = original;
  visitor.group_mark = &d;
  visitor.blocked_mark = &pattern_mark;
  visitor.code = code;
  zrv2_search_recursive(copy, &visitor, nullptr, 1, 1);
  return visitor.reached == 0;
}

void ZRV2_last_chance_subdiag::rebuild_records(const std::vector<ZRV2_g_node*>& primary,
                                               const std::vector<ZRV2_v_node*>& constraints,
                                               const std::vector<ZRV2_g_node*>& secondary) {
  // Runs while the arrays still hold the old records. The clears after it destroy them, since the
  // arrays own their records, so no pointer to a record may be kept from one ring to the next.
  release_records();
  primary_records.clear();
  secondary_records.clear();
  constraint_records.clear();
  renormalise_nodes.clear();
  // Records come out in the order of the vectors, which select_records filled from the oldest
  // candidate on. A record refers to its node but does not own it.
  for (ZRV2_g_node* const g : primary) {
    auto record = std::make_unique<ZRV2_subdiagram_g_record>();
    record->g_node = g;
    primary_records.push_back(std::move(record));
  }
  for (ZRV2_g_node* const g : secondary) {
    auto record = std::make_unique<ZRV2_subdiagram_g_record>();
    record->g_node = g;
    secondary_records.push_back(std::move(record));
  }
  for (ZRV2_v_node* const v : constraints)
    constraint_records.push_back(std::make_unique<ZRV2_subdiagram_c_record>(v, 1));
}

// ---- before the first ring ----

void ZRV2_last_chance_subdiag::tie(ZRV2_g_node* from, ZRV2_g_node* to) {
  ZRV2_idimension_system* const s = system();
  if (from == nullptr || to == nullptr || from == to || s == nullptr) return;
  // An existing identity path already makes the two the same, so a further IDENTICAL would be
  // redundant. This also makes a repeated call for one pair harmless.
  if (from->find_identity_path(to, nullptr, nullptr) != 0) return;
  // Between two lines the identity comes with its implied PARALLEL.
  ZRV2_d_node* parallel = nullptr;
  ZRV2_d_node* const identity = from->add_constraint(IDENTICAL, to, &s->internal_d_list, nullptr, &parallel);
  // Both new constraints are remembered, the implied one included, because add_set_copy_ties goes
  // through this stack at its end to switch off their second links.
  if (identity != nullptr) added_ties.push(identity);
  if (parallel != nullptr) added_ties.push(parallel);
}

// Ties loose points and lines to their counterparts inside sets so that the searches of the rings
// can pass between them. Two walks add the ties, first for renormalising constraints and then for
// one-point cuts, and a last loop adjusts the links of what was added.
void ZRV2_last_chance_subdiag::add_set_copy_ties() {
  ZRV2_idimension_system* const s = system();
  if (s == nullptr) return;
  zrv2_lc_walk_list(s->resolved_list, [&](ZRV2_node* n) {
    ZRV2_g_node* const g = as_g(n);
    if (g == nullptr || (g->kind() != kGKindPoint && g->kind() != kGKindLine)) return true;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const dn = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const other = link->partner != nullptr ? link->partner->owner_node() : nullptr;
      // The constraint can be met from either of its ends. linked_mark is set once it has been
      // tied, so the second meeting changes nothing.
      if (dn == nullptr || other == nullptr || dn->is_renormalise() == 0 || linked_mark.is_marked(dn)) return;
      if (!link->is_active() && !link->partner->is_active()) return;
      if (other->kind() != kGKindPoint && other->kind() != kGKindLine) return;
      if (g->identity_class > 0 && g->identity_class == other->identity_class) return;
      ZRV2_g_node* const a = g->attached_node(0);
      ZRV2_g_node* const b = other->attached_node(0);
      // Both ends must have an attached node and both attached nodes must lie in the same set. The
      // set then already fixes how the two relate, and tying each end to its attached node carries
      // that over in place of the constraint.
      if (a == nullptr || b == nullptr || set_of(a) == nullptr || set_of(a) != set_of(b)) return;
      tie(g, a);
      tie(other, b);
      linked_mark.mark(dn);
      linked_constraints.push(dn);
    });
    return true;
  });
  // A set member copy of a one-point cut is tied to the original it was cut from.
  zrv2_lc_walk_list(s->resolved_list, [&](ZRV2_node* n) {
    ZRV2_split_marker_g_node* const marker = as_split_marker(as_g(n));
    if (marker == nullptr || marker->is_two_point() != 0) return true;
    ZRV2_g_node* const copy = marker->first_split_end();
    // Only a copy that belongs to a set and is not pending is tied, and the test below asks that
    // its original lies outside any set. Two-point cuts were turned away above.
    if (copy == nullptr || set_of(copy) == nullptr || zrv2_lc_is_pending(copy) != 0) return true;
    ZRV2_g_node* original = copy->get_split_original();
    if (original == nullptr) original = copy->get_representative();
    if (original == nullptr || original == copy || set_of(original) != nullptr) return true;
    tie(original, copy);
    return true;
  });
  for (std::size_t i = 0; i < added_ties.count(); ++i) {
    // The cast holds because tie is what fills this stack and it pushes constraints only.
    // Deactivating the second link leaves the tie to act from one end.
    auto* const dn = static_cast<ZRV2_d_node*>(added_ties.at(i));
    if (dn->second_link() != nullptr) dn->second_link()->deactivate();
  }
}

// Marks the constraints held by symmetry and pattern sets. The searches in collect_dependencies,
// classify and split_copy_separate get pattern_mark as their blocked mark, so this has to run
// before the first ring for them to stop at these constraints.
void ZRV2_last_chance_subdiag::mark_pattern_constraints() {
  ZRV2_idimension_system* const s = system();
  if (s == nullptr) return;
  zrv2_lc_walk_list(s->resolved_list, [&](ZRV2_node* n) {
    ZRV2_g_node* const g = as_g(n);
    auto* const set = g != nullptr ? static_cast<ZRV2_symmpatt_res_set*>(g->as_symmpatt_res_set()) : nullptr;
    if (set == nullptr || set->members == nullptr) return true;
    for (int k = 0; k < set->member_count; ++k) {
      ZRV2_d_node* const dn = zrv2_walk::constraint_of(set->members[k]);
      // Two members can lead to the same constraint; the mark makes sure it is pushed once.
      // Members without a constraint are passed over.
      if (dn == nullptr || pattern_mark.is_marked(dn)) continue;
      pattern_mark.mark(dn);
      pattern_constraints.push(dn);
    }
    return true;
  });
}
