// Position resets, full restores and the commit (see position_reset_services.h).

#include "manager/position_reset_services.h"

#include "evaluate/dimension_system.h"
#include "geometry/caches/help_point_position_cache.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/scoped_flag.h"
#include "manager/choice_refresh.h"
#include "manager/manager.h"
#include "manager/position_cache_services.h"
#include "manager/position_walks.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "profile/hxb_provider.h"
#include "profile/ds_builder.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_position_walk::for_each_member;
using zrv2_position_walk::for_each_system;
using zrv2_position_walk::kNestingBudget;
using zrv2_position_walk::variable_of;

// Answers null both for a node without members and for one whose member list does not hold g
// nodes, so the walkers below can pass the result straight on: they return at once on a null list.
ZRV2_g_node_list* member_g_list(ZRV2_g_node* g) {
  ZRV2_node_list* const members = g->member_list();
  return members != nullptr && members->is_g_node_list() != 0 ? static_cast<ZRV2_g_node_list*>(members) : nullptr;
}

ZRV2_g_node_list* copy_g_list(ZRV2_g_node* g) {
  ZRV2_ds_builder* const graph = zrv2_ds_builder_of(g);
  return graph != nullptr ? graph->g_list : nullptr;
}

// One node's change through its geometry's or its variable's cache. The answers are not used: a
// geometry without a cache simply stays where it is.
void change_node(ZRV2_g_node* g, ZRV2_position_change change) {
  // Nodes of an internal kind keep their value in a variable, so the change goes through the
  // variable's cache; for the other kinds the node itself forwards it to its geometry's cache.
  if (zrv2_is_internal_kind(g->kind())) {
    ZRV2_variable* const variable = variable_of(g);
    if (variable == nullptr) return;
    switch (change) {
      case ZRV2_position_change::restore_full:
        variable->cache_restore_full();
        break;
      case ZRV2_position_change::reset_to_initial:
        variable->cache_reset_to_initial();
        break;
      case ZRV2_position_change::reset_to_captured:
        variable->cache_reset_to_captured();
        break;
    }
    return;
  }
  switch (change) {
    case ZRV2_position_change::restore_full:
      g->cache_restore_full();
      break;
    case ZRV2_position_change::reset_to_initial:
      g->cache_reset_to_initial();
      break;
    case ZRV2_position_change::reset_to_captured:
      g->cache_reset_to_captured();
      break;
  }
}

// Visits members and duplicate-graph copies before the node itself. The own_source filter decides
// only whether the node itself is changed, never whether its children are visited, so a node that
// is filtered out still has its members and copies walked. One call with own_source 1 and one with
// 0 together cover both kinds of node.
void change_list(ZRV2_g_node_list* list, ZRV2_position_change change, int own_source, int depth) {
  // Callers start at depth 0 and a depth equal to the budget is still handled, so a budget of 3
  // would give four levels, 0 to 3.
  if (list == nullptr || depth > kNestingBudget) return;
  list->for_each_flat([&](ZRV2_g_node* g) {
    change_list(member_g_list(g), change, own_source, depth + 1);
    change_list(copy_g_list(g), change, own_source, depth + 1);
    // Splines and conics are changed even with a dependent shape; other nodes that have one are
    // skipped. The return leaves only the lambda, so the walk goes on with the next node.
    if (g->is_spline() == 0 && g->is_conic() == 0 && g->has_dependent_shape()) return;
    // With own_source nonzero only nodes that are their own original pass, with 0 only those that
    // have another original.
    if ((g->get_original() == g) != (own_source != 0)) return;
    change_node(g, change);
  });
}

// The commit walker: members first (a set goes on with itself only when it is uni-scalable), then
// the duplicate-graph copies, then the node's own commit hook.
void commit_list(ZRV2_g_node_list* list, int only_profile, bool sources, int depth) {
  if (list == nullptr || depth > kNestingBudget) return;
  list->for_each_flat([&](ZRV2_g_node* g) {
    if (ZRV2_g_node_list* const members = member_g_list(g)) {
      commit_list(members, only_profile, sources, depth + 1);
      ZRV2_geometry* const geometry = g->geometry_object();
      // The members are already committed here; returning leaves out the set's duplicate-graph
      // copies as well as its own commit.
      if (geometry == nullptr || geometry->kind() != UNI_SCALABLE_SET) return;
    }
    commit_list(copy_g_list(g), only_profile, sources, depth + 1);
    if (zrv2_is_internal_kind(g->kind())) {
      ZRV2_variable* const variable = variable_of(g);
      if (variable != nullptr && (only_profile == 0 || variable->profile_handle() != nullptr)) variable->bake_value();
      return;
    }
    g->update_pattern_geometry(only_profile != 0, sources);
  });
}

// Fills the caller's array with the addresses of the system's own lists, so the entries hold only
// as long as the system does. The order set here is the order in which resets, dependant updates
// and commits run.
ZRV2_g_node_list* const* g_lists(ZRV2_idimension_system* s, ZRV2_g_node_list* (&out)[5]) {
  out[0] = &s->resolved_list;
  out[1] = &s->unknown_list;
  out[2] = &s->unresolved_list;
  out[3] = &s->level_1_list;
  out[4] = &s->unresolvable_list;
  return out;
}

// Whether a constraint touches a profile-owned node: one of its ends, its midpoint node or its two
// equality nodes.
bool touches_profile(ZRV2_d_node* d) {
  // Any of the five nodes may be null and is then passed over; one profile-owned node is enough.
  for (ZRV2_g_node* g : {d->first_end_node(), d->second_end_node(), d->get_midpoint_node(), d->get_equal_first_node(),
                         d->get_equal_second_node()})
    if (g != nullptr && zrv2_node_is_profile_owned(g)) return true;
  return false;
}

}  // namespace

bool zrv2_change_positions_of_list(ZRV2_g_node_list* list, ZRV2_position_change change, int own_source) {
  change_list(list, change, own_source, 0);
  return true;
}

// The steps build on each other: nodes move first, copies then follow their targets, the provider
// is told, and the parametric dependants are regenerated last, from the final positions. A null
// context leaves out the provider and the flag, but not the regeneration.
bool zrv2_change_system_positions(ZRV2_idimension_system* system, ZRV2_position_change change) {
  if (system == nullptr) return false;
  ZRV2_g_node_list* lists[5];
  g_lists(system, lists);
  bool ok = true;
  for (ZRV2_g_node_list* list : lists) {
    // The call stands left of the && so that it runs even after an earlier failure. Within each
    // list, originals are changed before the nodes that have another original.
    ok = zrv2_change_positions_of_list(list, change, 1) && ok;
    ok = zrv2_change_positions_of_list(list, change, 0) && ok;
  }
  // Only the two resets synchronise copies, and with 0 as second argument not just the parametric
  // ones. After a full restore, copies keep what their own caches gave them.
  if (change != ZRV2_position_change::restore_full) {
    ok = zrv2_sync_copies_of_list(&system->resolved_list, 0) && ok;
    ok = zrv2_sync_copies_of_list(&system->unknown_list, 0) && ok;
    ok = zrv2_sync_copies_of_list(&system->unresolved_list, 0) && ok;
  }
  ZRV2_manager_globals* const ctx = system->context();
  // The profile component hears of the change before the dependants are regenerated from it.
  if (ZRV2_hxb_provider* const provider = ctx != nullptr ? ctx->provider : nullptr) {
    if (change == ZRV2_position_change::restore_full) provider->positions_restored();
    else provider->positions_reset(change == ZRV2_position_change::reset_to_captured ? 1 : 0);
  }
  const auto update_dependants = [&] {
    for (ZRV2_g_node_list* list : lists) list->update_parametric_dependants(ctx, 0);
  };
  if (ctx != nullptr && change != ZRV2_position_change::restore_full) {
    // The dependants of a reset are regenerated with the dependant-update byte set: regeneration then
    // asks the owner directly and tells a profile provider that positions are being put back.
    ZRV2_scoped_flag restoring(1, &ctx->dependant_update);
    // Must stay inside this block, because the flag object lasts only until its end.
    update_dependants();
  } else {
    update_dependants();
  }
  return ok;
}

bool zrv2_change_help_point_positions(ZRV2_idimension_system* system, ZRV2_position_change change) {
  if (system == nullptr) return false;
  ZRV2_manager_globals* const ctx = system->context();
  const bool store = ctx != nullptr && zrv2_help_point_cache_array(ctx) != nullptr;
  const auto none = [](ZRV2_d_node*) { return false; };
  return zrv2_position_walk::collect_help_points(
      ctx, {&system->d_list, &system->internal_d_list, system->extra_d_list}, none, [&](ZRV2_help_point* h) {
        ZRV2_help_point_position_cache* const cache = h->position_cache();
        // Unlike a geometry without a cache, which is passed over silently, a help point without
        // one answers false.
        if (!store || cache == nullptr) return false;
        switch (change) {
          case ZRV2_position_change::restore_full:
            return cache->restore_full();
          case ZRV2_position_change::reset_to_initial:
            // The capture comes before the move, while the help point is still at its present
            // position. If it fails, the && stops there and the help point is not reset.
            return cache->capture_full() && cache->restore_initial_position();
          case ZRV2_position_change::reset_to_captured:
            return cache->capture_full() && cache->restore_captured_position();
        }
        return false;
      });
}

bool zrv2_change_positions(ZRV2_manager* manager, ZRV2_position_change change) {
  if (manager == nullptr) return false;
  bool ok = true;
  for_each_system(manager, [&](ZRV2_idimension_system* s) {
    // Help points are changed before the geometry of the same system, and a failure in one system
    // does not keep the later ones from being handled.
    ok = zrv2_change_help_point_positions(s, change) && ok;
    ok = zrv2_change_system_positions(s, change) && ok;
  });
  return ok;
}

bool zrv2_commit_positions(ZRV2_manager* manager, int only_profile) {
  if (manager == nullptr) return false;
  for_each_system(manager, [&](ZRV2_idimension_system* s) {
    ZRV2_g_node_list* lists[5];
    g_lists(s, lists);
    // The pass with sources true runs over all five lists before the pass with false begins, so
    // the order holds across lists within a system, though not across systems.
    for (ZRV2_g_node_list* list : lists) commit_list(list, only_profile, true, 0);
    for (ZRV2_g_node_list* list : lists) commit_list(list, only_profile, false, 0);
    ZRV2_solve_state* const state = &s->statistics.solve_state;
    // The first predicate picks the constraints to leave out: with only_profile 0 it leaves out
    // none, otherwise those that touch no profile-owned node. The extra constraint list, which the
    // position changes do walk, is not passed here.
    zrv2_position_walk::collect_help_points(
        s->context(), {&s->d_list, &s->internal_d_list},
        [only_profile](ZRV2_d_node* d) { return only_profile != 0 && !touches_profile(d); },
        [state](ZRV2_help_point* h) {
          h->commit_current(state);
          return true;
        });
  });
  return true;
}
