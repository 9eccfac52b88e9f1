// Position-cache and status-snapshot services of the manager (see position_cache_services.h).

#include "manager/position_cache_services.h"
#include "manager/position_walks.h"

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/containers/point_array.h"
#include "foundation/containers/ptr_array.h"
#include "geometry/caches/help_point_position_cache.h"
#include "geometry/caches/position_cache.h"
#include "geometry/caches/transform_position_caches.h"
#include "geometry/caches/variable_position_cache.h"
#include "geometry/curves/spline.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "interface/scoped_flag.h"
#include "interface/solve_state.h"
#include "manager/manager.h"
#include "nodes/d_node.h"
#include "nodes/geometry/variable_g_node.h"
#include "nodes/geometry_node.h"
#include "nodes/status_snapshots.h"
#include "nodes/typed_node_lists.h"
#include "profile/ds_builder.h"
#include "profile/hxb_provider.h"
#include "sets/pattern_node.h"
#include "splines/ic_node.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_position_walk::for_each_member;
using zrv2_position_walk::for_each_system;
using zrv2_position_walk::kNestingBudget;
using zrv2_position_walk::variable_of;

// Internal statuses that count as solved for the reuse marks: RESOLVED, WELL_DEF, UNDER_DEF.
bool solved_status(int status) { return status >= 10 && status <= 12; }

// Every system, from the last one of the list back to the first.
template <class F>
void for_each_system_backwards(ZRV2_manager* manager, F&& f) {
  ZRV2_node_list* const list = manager != nullptr ? manager->systems : nullptr;
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const first = list->head;
  // The list is circular, so the node before the head is the last one.
  ZRV2_node* n = first->prev;
  while (n != nullptr) {
    // The link and the end test are read before the call, so the walk doesn't touch this system
    // again afterwards and the callback may relink it.
    ZRV2_node* const previous = n->prev;
    const bool done = n == first;
    f(static_cast<ZRV2_idimension_system*>(n));
    if (done) break;
    n = previous;
  }
}

// Every node of the list, after its member list and its duplicate-graph copies.
template <class F>
void walk_nested_first(ZRV2_g_node_list* list, F& f, int depth) {
  // Nesting deeper than the budget is left out silently, which also ends the recursion if lists
  // should ever contain each other.
  if (list == nullptr || depth > kNestingBudget) return;
  list->for_each_flat([&](ZRV2_g_node* g) {
    // Contents come before their container: a set S with members A and B and a graph copy C is
    // visited as A, B, C, S. Callers can thus rely on the members being done when the set is
    // reached.
    ZRV2_node_list* const members = g->member_list();
    // A member list may hold other node types, so the cast is made only after the list says that
    // it holds g_nodes.
    if (members != nullptr && members->is_g_node_list() != 0)
      walk_nested_first(static_cast<ZRV2_g_node_list*>(members), f, depth + 1);
    if (ZRV2_ds_builder* const graph = zrv2_ds_builder_of(g); graph != nullptr && graph->g_list != nullptr)
      walk_nested_first(graph->g_list, f, depth + 1);
    f(g);
  });
}

// Binds the callable to a name so that every level of the recursion shares one object, and results
// gathered in it are not lost in copies.
template <class F>
void walk_nested_first(ZRV2_g_node_list* list, F&& f) {
  walk_nested_first(list, f, 0);
}

// Accepts null because a geometry or variable may have no cache.
void unmark(ZRV2_geometry_position_cache* cache) {
  if (cache != nullptr) cache->keep_current_mark = 0;
}

// Both bits are needed: journalling itself must be on as well as the transmit option.
bool journal_records_snapshots(const ZRV2_manager* manager) {
  return (manager->journal_options & ZRV_JOU_OPT_ON) != 0 && (manager->journal_options & ZRV_JOU_OPT_XMIT) != 0;
}

// The snapshot event that starts an evaluation of the given type.
int start_event(int evaluation_type) {
  // The event numbers don't follow the type numbers: type 5 gives event 6, type 6 gives event 4,
  // and an unlisted type such as 1 gives event 0.
  switch (evaluation_type) {
    case 2:
    case 3:
      return 2;  // start of a re-evaluation
    case 4:
    case 5:
      return 6;  // start of a dynamic evaluation
    case 6:
      return 4;  // start of a move-and-evaluate
    default:
      return 0;  // start of an evaluation
  }
}

// The geometry of a public node whose geometry is its own underlying geometry and has a cache.
ZRV2_geometry* own_cached_geometry(ZRV2_g_node* g) {
  if (zrv2_is_internal_kind(g->kind())) return nullptr;
  ZRV2_geometry* const geometry = g->geometry_object();
  // A geometry whose underlying geometry is another object is a copy. It is refused here because
  // copies are brought into step through sync_from_target instead.
  if (geometry == nullptr || geometry->underlying_geometry() != geometry || geometry->position_cache() == nullptr)
    return nullptr;
  return geometry;
}

// The parametric caches of the system's five geometry lists: `step` on each whose node is a
// PARAMETRIC without a dependent shape.
template <class Step>
bool for_each_parametric_cache(ZRV2_idimension_system* s, Step&& step) {
  bool ok = true;
  auto visit = [&](ZRV2_g_node* g) {
    if (g->kind() != PARAMETRIC || g->has_dependent_shape()) return;
    ZRV2_geometry* const geometry = own_cached_geometry(g);
    if (geometry == nullptr) return;
    // The step stands before the "&& ok", so it runs for every cache even after one has failed;
    // the other way round the first failure would skip the rest.
    if (auto* cache = dynamic_cast<ZRV2_parametric_position_cache*>(geometry->position_cache())) ok = step(cache) && ok;
  };
  // The casts give the five lists one pointer type, which the braced list needs.
  for (ZRV2_g_node_list* list :
       {static_cast<ZRV2_g_node_list*>(&s->resolved_list), static_cast<ZRV2_g_node_list*>(&s->unknown_list),
        static_cast<ZRV2_g_node_list*>(&s->unresolved_list), static_cast<ZRV2_g_node_list*>(&s->level_1_list),
        static_cast<ZRV2_g_node_list*>(&s->unresolvable_list)})
    walk_nested_first(list, visit);
  return ok;
}

// The three lists whose copies are kept in step with their targets.
bool sync_copies_of_system(ZRV2_idimension_system* s, int parametric_only) {
  // Each list is synced whatever the result of the one before, and a single failure makes the
  // whole result false.
  bool ok = zrv2_sync_copies_of_list(&s->resolved_list, parametric_only);
  ok = zrv2_sync_copies_of_list(&s->unknown_list, parametric_only) && ok;
  ok = zrv2_sync_copies_of_list(&s->unresolved_list, parametric_only) && ok;
  return ok;
}

// Which comparison pass a cache belongs to: 0 simple kinds and variables, 1 parametric curves,
// 2 sets; -1 for splines and conics, which their phase snapshots restore instead.
int comparison_pass(ZRV2_geometry_position_cache* cache) {
  // A cache without geometry belongs to a variable and has no kind to ask for, so it is sorted out
  // before the switch.
  if (cache->geometry() == nullptr) return 0;
  switch (cache->geometry_kind()) {
    case PARAMETRIC:
      return 1;
    case SCALABLE_SET:
    case SET:
      return 2;
    case SPLINE:
    case CONIC:
      return -1;
    default:
      return 0;
  }
}

ZRV2_ptr_array* help_store(ZRV2_manager* manager) {
  return manager != nullptr ? zrv2_help_point_cache_array(manager->context) : nullptr;
}

ZRV2_position_cache_list* geometry_store(ZRV2_manager* manager) {
  return manager != nullptr ? zrv2_position_cache_list(manager->context) : nullptr;
}

bool restore_positions(ZRV2_manager* manager, int evaluation_type, int restore_flag, bool by_marks,
                       int refresh_variables) {
  ZRV2_position_cache_list* const caches = geometry_store(manager);
  ZRV2_ptr_array* const help_caches = help_store(manager);
  // Both stores are required before anything moves, so a false from here means that no position
  // was changed.
  if (caches == nullptr || help_caches == nullptr) return false;
  ZRV2_manager_globals* const ctx = manager->context;
  // The flag stays up to the end of the function, so the refreshes and the journal snapshot below
  // run under it as well.
  ZRV2_scoped_guarded_flag active(1, &ctx->cache_in_use, caches);
  // Geometry is restored first because the spline dependants and then the copies are derived from
  // it. Each result goes into its own variable, so a failed step doesn't stop the later ones.
  const bool restored = by_marks ? caches->restore_all_by_reset_flag() : caches->restore_all(restore_flag);
  const bool splines = zrv2_refresh_spline_variables(manager, 1);
  const bool copies = zrv2_sync_copies(manager, 0);
  // By marks, each help cache decides from its own state; otherwise the one restore flag applies
  // to all of them.
  const bool help = by_marks ? zrv2_help_caches_restore_all_by_state(help_caches)
                             : zrv2_help_caches_restore_all(help_caches, restore_flag);
  bool ok = restored && splines && copies && help;
  if (refresh_variables != 0) ok = zrv2_refresh_pattern_nodes(manager) && ok;
  ok = zrv2_refresh_curve_dependants(manager, 2, 0) && ok;
  // Written last, so the snapshot shows the positions after every refresh, under the start event
  // of this evaluation type.
  if (journal_records_snapshots(manager)) manager->journal_xmit_snapshot(start_event(evaluation_type));
  return ok;
}

bool differs(const ZRV2_vector_2d& a, const ZRV2_vector_2d& b, double tolerance) {
  // The comparison is strict, so a distance equal to the tolerance is no difference: (0,0) and
  // (3,4) differ at 4.9 but not at 5.
  return std::hypot(a.x - b.x, a.y - b.y) > tolerance;
}

}  // namespace

// ---- Reuse marks ----

bool zrv2_unmark_node_caches(ZRV2_g_node_list* list) {
  walk_nested_first(list, [](ZRV2_g_node* g) {
    // Solved nodes keep their mark; with the statuses in use here that means 10, 11 and 12, so 9
    // and 13 go on to be unmarked.
    if (solved_status(g->status)) return;
    if (!zrv2_is_internal_kind(g->kind())) {
      // A fixed geometry keeps its mark even when its status is not a solved one.
      if (g->is_fixed()) return;
      if (ZRV2_geometry* const geometry = g->geometry_object()) unmark(geometry->position_cache());
      return;
    }
    // Internal kinds have no public geometry to look at; of these, only the ones that carry a
    // variable have a mark to clear.
    if (ZRV2_variable* const variable = variable_of(g)) unmark(variable->position_cache());
  });
  return true;
}

bool zrv2_unmark_help_point_caches(ZRV2_idimension_system* system) {
  if (system == nullptr) return true;
  zrv2_position_walk::collect_help_points(
      system->context(), {&system->d_list, system->extra_d_list, &system->internal_d_list},
      [](ZRV2_d_node* d) { return d->has_resolved_status() != 0; },
      [](ZRV2_help_point* h) {
        // A help point without a cache has no mark to clear and is passed over; the answer is true
        // either way.
        if (h->position_cache() != nullptr) h->position_cache()->keep_current_mark = 0;
        return true;
      });
  return true;
}

bool zrv2_mark_caches_in_use(ZRV2_manager* manager) {
  ZRV2_position_cache_list* const caches = geometry_store(manager);
  ZRV2_ptr_array* const help_caches = help_store(manager);
  if (caches == nullptr || help_caches == nullptr) return false;
  // Everything is marked first and the marks of unsolved nodes are then taken away. The order
  // matters: marking last would bring back the marks just cleared.
  caches->mark_all();
  zrv2_help_caches_mark_all(help_caches);
  for_each_system(manager, [](ZRV2_idimension_system* s) {
    zrv2_unmark_node_caches(&s->resolved_list);
    zrv2_unmark_node_caches(&s->unknown_list);
    zrv2_unmark_node_caches(&s->unresolved_list);
    zrv2_unmark_node_caches(&s->level_1_list);
    zrv2_unmark_help_point_caches(s);
  });
  return true;
}

// ---- Restoring and comparing ----

bool zrv2_restore_positions_from_caches(ZRV2_manager* manager, int evaluation_type, int restore_flag,
                                        int refresh_variables) {
  return restore_positions(manager, evaluation_type, restore_flag, false, refresh_variables);
}

bool zrv2_restore_positions_from_caches_by_marks(ZRV2_manager* manager, int evaluation_type, int refresh_variables) {
  // The restore flag is passed as 0 only to fill the parameter; with marks chosen it is not read.
  return restore_positions(manager, evaluation_type, 0, true, refresh_variables);
}

bool zrv2_cache_agrees_with_geometry(ZRV2_geometry_position_cache* cache, int use_untransformed, int second_phase) {
  if (cache == nullptr) return true;
  // Variable caches are handled first, since they compare one number and have no geometry to fit a
  // transform to.
  if (auto* variable_cache = dynamic_cast<ZRV2_variable_position_cache*>(cache)) {
    ZRV2_variable* const variable = variable_cache->variable();
    // With no variable or context there is nothing to compare against, and that counts as
    // agreement.
    if (variable == nullptr || variable->context == nullptr) return true;
    const double cached =
        use_untransformed != 0 ? variable_cache->untransformed_value() : variable_cache->initial_value();
    // The limit is inclusive. With a resolution of 0.001, a value of 10.0005 agrees with a cached
    // 10.0, and 10.002 does not.
    return std::fabs(variable->value(1) - cached) <= variable->context->linear_resolution;
  }
  ZRV2_geometry* const geometry = cache->geometry();
  if (geometry == nullptr) return true;
  const ZRV2_manager_globals* const ctx = geometry->context;
  // Without a context there are no resolutions to judge by, so unlike the variable case this is a
  // disagreement.
  if (ctx == nullptr) return false;
  ZRV2_transform_2d fitted;
  // The test asks which transform carries the cached position onto the present one. If none can be
  // fitted, the shapes don't match and the cache disagrees.
  if (!cache->fit_transform(&fitted, second_phase != 0 ? 2 : 0, geometry, use_untransformed)) return false;
  // Agreement means that the fitted transform is the identity within both the angular and the
  // linear resolution.
  return fitted.is_identity_incl_sizes(ctx->angular_resolution, ctx->linear_resolution);
}

bool zrv2_help_cache_agrees(ZRV2_help_point_position_cache* cache, int use_untransformed, double tolerance) {
  // A cache no longer tied to a help point can't contradict anything, so it agrees.
  if (cache == nullptr || cache->help_point == nullptr) return true;
  ZRV2_help_point* const h = cache->help_point;
  if (auto* p = dynamic_cast<ZRV2_help_parameter_position_cache*>(cache)) {
    const double cached = use_untransformed != 0 ? p->copies.untransformed : p->copies.initial;
    // A parameter is compared as a plain number, read in the cache's own solve state so that both
    // sides refer to the same state.
    return std::fabs(h->parameter(cache->solve_state, 1) - cached) <= tolerance;
  }
  if (auto* v = dynamic_cast<ZRV2_help_vector_position_cache*>(cache)) {
    const ZRV2_vector_2d& cached = use_untransformed != 0 ? v->copies.untransformed : v->copies.initial;
    ZRV2_vector_2d here;
    h->position(here, cache->solve_state, 1);
    // Vectors are compared by distance, not coordinate by coordinate, with the tolerance itself
    // still allowed.
    return !differs(here, cached, tolerance);
  }
  return true;
}

bool zrv2_compare_cached_positions(ZRV2_manager* manager, int use_untransformed, int second_phase) {
  ZRV2_position_cache_list* const caches = geometry_store(manager);
  if (caches == nullptr) return false;
  // Splines come back from their phase snapshots here, before the comparison, because no pass
  // below takes them.
  const bool snapshots = zrv2_restore_spline_snapshots(manager);
  bool same = true;
  // The whole store is swept three times so that simple kinds and variables are done before
  // parametric curves, and those before sets, whatever order the caches are stored in.
  for (int pass = 0; pass < 3; ++pass) {
    caches->for_each([&](ZRV2_geometry_position_cache* c) {
      // An empty cache would otherwise be sorted into pass 0 as if it were a variable.
      if (c->geometry() == nullptr && c->variable() == nullptr) return;
      if (comparison_pass(c) == pass)
        same = zrv2_cache_agrees_with_geometry(c, use_untransformed, second_phase) && same;
    });
  }
  // Interpolation conditions are left out here, in contrast to the restore, which passes 1.
  const bool splines = zrv2_refresh_spline_variables(manager, 0);
  const bool copies = zrv2_sync_copies(manager, 0);
  // True needs both agreement of the positions and success of every refresh, so false alone
  // doesn't prove that something moved.
  return snapshots && same && splines && copies;
}

bool zrv2_compare_cached_help_points(ZRV2_manager* manager, int use_untransformed, int /*second_phase*/) {
  ZRV2_ptr_array* const help_caches = help_store(manager);
  if (help_caches == nullptr) return false;
  const double tolerance = manager->context->linear_resolution;
  bool same = true;
  for (int i = 0; i < help_caches->size(); ++i) {
    auto* const cache = static_cast<ZRV2_help_point_position_cache*>(help_caches->at(i));
    if (cache != nullptr && cache->help_point != nullptr)
      same = zrv2_help_cache_agrees(cache, use_untransformed, tolerance) && same;
  }
  // Set after the whole array has been gone through, and also when a help point disagreed.
  manager->context->help_caches_rebased = 1;
  return same;
}

// ---- Parametric transforms and curves ----

bool zrv2_absorb_parametric_transforms(ZRV2_manager* manager) {
  // The store is not used further; its absence means that there are no caches to save into.
  if (geometry_store(manager) == nullptr) return false;
  bool ok = true;
  for_each_system(manager, [&](ZRV2_idimension_system* s) {
    ok = for_each_parametric_cache(s, [](ZRV2_parametric_position_cache* c) { return c->save_composite(); }) && ok;
  });
  return ok;
}

bool zrv2_reapply_parametric_transforms(ZRV2_manager* manager) {
  if (geometry_store(manager) == nullptr) return false;
  bool ok = true;
  for_each_system(manager, [&](ZRV2_idimension_system* s) {
    ok = for_each_parametric_cache(s, [](ZRV2_parametric_position_cache* c) { return c->restore_composite(); }) && ok;
  });
  // A second walk, made once the composites are back in all systems, so that no copy is synced
  // from a target that is still waiting for its own. The 1 limits it to parametric copies.
  for_each_system(manager, [&](ZRV2_idimension_system* s) { ok = sync_copies_of_system(s, 1) && ok; });
  return ok;
}

bool zrv2_hand_back_curve_transforms(ZRV2_idimension_system* system, int argument) {
  if (system == nullptr) return false;
  ZRV2_manager_globals* const ctx = system->context();
  ZRV2_hxb_provider* const provider = ctx != nullptr ? ctx->provider : nullptr;
  // Only mode 1 restores through the caches. Without a context or provider the direct way below is
  // taken.
  const bool through_caches = provider != nullptr && provider->evaluation_mode(argument) == 1;
  auto visit = [&](ZRV2_g_node* g) {
    const int kind = g->kind();
    if ((kind != PARAMETRIC && kind != SPLINE && kind != CONIC) || g->has_dependent_shape()) return;
    ZRV2_geometry* const geometry = own_cached_geometry(g);
    if (geometry == nullptr) return;
    ZRV2_geometry_position_cache* const cache = geometry->position_cache();
    if (through_caches) {
      // The cache gets 1 only when the argument is non-zero and the geometry's reset flag is
      // clear. Argument 1 with the flag set gives 0, as does any call with argument 0.
      cache->restore(argument != 0 && !geometry->reset_flag() ? 1 : 0);
      return;
    }
    // Outside the caches only parametric curves have a composite to hand back; splines and conics
    // are left as they are.
    if (kind != PARAMETRIC || geometry->solve_state == nullptr) return;
    auto* const parametric = dynamic_cast<ZRV2_parametric_position_cache*>(cache);
    if (parametric == nullptr) return;
    // Read before the scope below switches the phase to 4, because the later test needs the phase
    // the caller was in.
    const int present = geometry->solve_state->phase;
    {
      // The composite comes back as the move's record 0 ...
      ZRV2_scoped_phase move_phase(4, geometry->solve_state, 1);
      parametric->restore_composite();
    }
    // ... and, where the present phase composes record 2, as that record too.
    if (present == 2 || present == 5 || present == 6) {
      // Record 0 is copied out first, so that writing record 2 doesn't depend on a reference into
      // the geometry being changed.
      const ZRV2_transform_2d record_0 = geometry->record(0);
      geometry->set_transform_record(record_0, 2);
    }
  };
  for (ZRV2_g_node_list* list :
       {static_cast<ZRV2_g_node_list*>(&system->resolved_list), static_cast<ZRV2_g_node_list*>(&system->unknown_list),
        static_cast<ZRV2_g_node_list*>(&system->unresolved_list), static_cast<ZRV2_g_node_list*>(&system->level_1_list),
        static_cast<ZRV2_g_node_list*>(&system->unresolvable_list)})
    walk_nested_first(list, visit);
  // Done after the walk, when the curves that the copies refer to have their transforms back.
  return sync_copies_of_system(system, 1);
}

bool zrv2_refresh_curve_dependants(ZRV2_manager* manager, int mode, int spline_flag) {
  if (manager == nullptr || manager->context == nullptr) return false;
  ZRV2_manager_globals* const ctx = manager->context;
  for_each_system_backwards(manager, [&](ZRV2_idimension_system* s) {
    // The statistics spare a system without such curves the walk through its lists.
    if (s->statistics.parametrics > 0) {
      s->unknown_list.update_parametric_dependants(ctx, mode);
      s->resolved_list.update_parametric_dependants(ctx, mode);
      s->unresolved_list.update_parametric_dependants(ctx, mode);
    }
    if (s->statistics.splines > 0 || s->statistics.conics > 0) {
      // The flag covers only this refresh and drops again before the next system is taken.
      ZRV2_scoped_guarded_flag refreshing(1, &ctx->dependant_update, ctx);
      s->refresh_curve_data(0, spline_flag);
    }
  });
  return true;
}

bool zrv2_restore_spline_snapshots(ZRV2_manager* manager) {
  for_each_system(manager, [](ZRV2_idimension_system* s) {
    // Only resolved splines are restored, and the flat walk doesn't enter sets or duplicate
    // graphs.
    s->resolved_list.for_each_flat([](ZRV2_g_node* g) {
      if (g->is_internal()) return;
      ZRV2_geometry* const geometry = g->geometry_object();
      if (geometry != nullptr && geometry->kind() == SPLINE)
        static_cast<ZRV2_spline*>(geometry)->restore_phase_snapshot();
    });
  });
  return true;
}

bool zrv2_refresh_spline_variables(ZRV2_manager* manager, int with_conditions) {
  bool ok = true;
  for_each_system(manager, [&](ZRV2_idimension_system* s) {
    auto visit = [&](ZRV2_g_node* g) {
      // The sync comes first in the expression, so every spline is brought up to date even after
      // one has failed.
      if (g->kind() == SPLINE) ok = zrv2_sync_spline_dependants(g, with_conditions) && ok;
    };
    walk_nested_first(&s->resolved_list, visit);
    walk_nested_first(&s->unknown_list, visit);
    walk_nested_first(&s->unresolved_list, visit);
  });
  return ok;
}

bool zrv2_sync_spline_dependants(ZRV2_g_node* node, int with_conditions) {
  if (node == nullptr) return false;
  // A duplicate reports success without work, because the dependants are reached through its
  // original.
  if (node->get_original() != node) return true;
  ZRV2_geometry* const geometry = node->geometry_object();
  if (geometry == nullptr || geometry->kind() != SPLINE) return false;
  auto* const spline = static_cast<ZRV2_spline*>(geometry);
  ZRV2_small_point_array first;   // the first stored control-data snapshot
  ZRV2_small_point_array second;  // the second one
  ZRV2_small_point_array present;
  // A snapshot that can't be read is emptied, so the element lookups below find nothing and leave
  // out that step instead of using half-filled data.
  if (!spline->snapshot_points(0, first)) first.resize(0);
  if (!spline->snapshot_points(1, second)) second.resize(0);
  zrv2_read_spline_control_points(geometry, present);
  const int n = node->control_point_total();
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const point = node->get_control_point_node(i);
    // Only internal points are moved; control points that the application supplied keep their own
    // positions.
    if (point == nullptr || !point->is_internal()) continue;
    ZRV2_geometry* const g = point->geometry_object();
    if (g == nullptr) continue;
    // The stored data belongs to the underlying point, while the transform record and the final
    // move go to the geometry itself.
    ZRV2_geometry* const own = g->underlying_geometry() != nullptr ? g->underlying_geometry() : g;
    // The three positions build on each other: the second snapshot becomes the base data, record 1
    // carries that base to the first snapshot, and the last move brings the point to the present
    // curve.
    if (const ZRV2_vector_2d* b = second.element(i)) own->set_point_data(*b);
    if (const ZRV2_vector_2d* a = first.element(i)) {
      ZRV2_vector_2d here;
      own->point_position(here, 0);
      ZRV2_transform_2d onto;
      // The shift is the target less the base as it now reads: a base at (2,0) and a first
      // snapshot at (5,1) give (3,1). This is why the base data must be set beforehand.
      onto.translate(ZRV2_vector_2d(a->x - here.x, a->y - here.y));
      g->set_transform_record(onto, 1);
    }
    if (const ZRV2_vector_2d* p = present.element(i)) g->move_point_to(*p, 0);
  }
  if (with_conditions == 0) return true;
  const int conditions = node->interp_condition_count();
  for (int i = 0; i < conditions; ++i) {
    ZRV2_ic_node* const condition = node->get_interp_condition(i, 0);
    if (condition == nullptr) continue;
    // What the two components mean depends on the condition: a position for a point, a direction
    // for a line, and a number in x for curvature.
    const ZRV2_vector_2d value = condition->point_on_spline();
    if (ZRV2_g_node* const linked = condition->g_node(); linked != nullptr && linked->is_internal()) {
      if (ZRV2_geometry* const g = linked->geometry_object()) {
        if (linked->kind() == LINE) {
          const double length = std::hypot(value.x, value.y);
          // A zero vector has no direction and would divide by zero, so the line then stays where
          // it is. A value of (3,4) gives the unit direction (0.6,0.8).
          if (length > 0.0) {
            ZRV2_vector_2d q;
            // The line keeps a point that it already passes through, so only its direction is
            // changed.
            g->line_point(q, 1);
            g->move_line_to(q, ZRV2_vector_2d(value.x / length, value.y / length), 0);
          }
        } else if (linked->kind() == POINT) {
          g->move_point_to(value, 0);
        }
      }
    }
    ZRV2_g_node* const v1 = condition->first_v_node();
    ZRV2_g_node* const v2 = condition->second_v_node();
    // Only internal variables are filled in; one that the application owns is an input and is not
    // overwritten.
    const bool first_made = v1 != nullptr && v1->is_internal();
    const bool second_made = v2 != nullptr && v2->is_internal();
    auto set = [](ZRV2_g_node* v, double x) {
      if (ZRV2_variable* const variable = variable_of(v)) variable->set_value(x, 0);
    };
    switch (condition->type()) {
      case ZRV_BS_ITYPE_DERIV1:
      case ZRV_BS_ITYPE_DERIV2:
        // Two internal variables take the components, a single first one takes the length: (3,4)
        // is stored as 3 and 4, or as 5. If only the second is internal, nothing is set.
        if (first_made && second_made) {
          set(v1, value.x);
          set(v2, value.y);
        } else if (first_made) {
          set(v1, std::hypot(value.x, value.y));
        }
        break;
      case ZRV_BS_ITYPE_CURVATURE:
      case ZRV_BS_ITYPE_DERIV1_LEN:
        // These conditions have a single number, held in x, so the second variable is not used.
        if (first_made) set(v1, value.x);
        break;
      default:
        break;
    }
  }
  return true;
}

bool zrv2_sync_copies_of_list(ZRV2_g_node_list* list, int parametric_only) {
  bool ok = true;
  walk_nested_first(list, [&](ZRV2_g_node* g) {
    if (zrv2_is_internal_kind(g->kind())) return;
    ZRV2_geometry* const geometry = g->geometry_object();
    // A geometry that is its own underlying geometry is a target, not a copy, and has nothing to
    // follow.
    if (geometry == nullptr || geometry->underlying_geometry() == geometry) return;
    if (parametric_only != 0 && geometry->kind() != PARAMETRIC) return;
    // Members are visited before their set, so copies inside a set are in step before the set
    // itself is synced.
    ok = geometry->sync_from_target() && ok;
  });
  return ok;
}

bool zrv2_sync_copies(ZRV2_manager* manager, int parametric_only) {
  bool ok = true;
  for_each_system(manager, [&](ZRV2_idimension_system* s) { ok = sync_copies_of_system(s, parametric_only) && ok; });
  return ok;
}

bool zrv2_refresh_pattern_nodes(ZRV2_manager* manager) {
  for_each_system(manager, [](ZRV2_idimension_system* s) {
    // The phase is held at 0 while this system is walked, so the pattern values are read and
    // written in that one phase.
    ZRV2_scoped_phase phase_0(0, &s->statistics.solve_state, 1);
    auto visit = [](ZRV2_g_node* g) {
      // A node with members is passed over here, but its members have already been visited by the
      // nested walk.
      if (g->member_list() != nullptr || g->is_internal()) return;
      if (g->kind() != LINEAR_PATTERN && g->kind() != CIRCULAR_PATTERN) return;
      ZRV2_g_node* const pattern = g->as_pattern_node();
      if (pattern == nullptr) return;
      auto* const p = static_cast<ZRV2_pattern_node*>(pattern);
      // The value is read and given back to the same node, so that what the setter keeps matches
      // the value as it reads in this phase.
      p->set_pattern_value(p->pattern_value());
    };
    walk_nested_first(&s->unknown_list, visit);
    walk_nested_first(&s->level_1_list, visit);
    walk_nested_first(&s->resolved_list, visit);
    walk_nested_first(&s->unresolved_list, visit);
  });
  return true;
}

// ---- Reloading ----

bool zrv2_reload_geometry_uncached(ZRV2_manager* manager, int kind) {
  if (manager == nullptr || manager->context == nullptr) return false;
  ZRV2_manager_globals* const ctx = manager->context;
  // Caching stays suspended until the function returns, so the whole reload of all systems runs
  // under the flag.
  ZRV2_scoped_guarded_flag suspended(1, &ctx->cache_suspended, ctx);
  ZRV2_stack<ZRV2_idimension_system> all;
  manager->push_all_systems(&all);
  manager->reload_geometry(&all, kind);
  return true;
}

// ---- Status snapshots ----

bool zrv2_take_status_snapshot(ZRV2_manager* manager) {
  if (manager == nullptr || manager->context == nullptr) return false;
  delete manager->g_collection_1;
  // Cleared before the allocation, so that a failing new doesn't leave the manager pointing at the
  // deleted snapshot.
  manager->g_collection_1 = nullptr;
  manager->g_collection_1 = new ZRV2_node_info_snapshot(true);
  ZRV2_node_info_snapshot* const snapshot = manager->g_collection_1;
  // All lists of all systems draw on the one counter in the context, so numbering continues from
  // list to list.
  int* const counter = &manager->context->info_cache_counter;
  bool ok = true;
  for_each_system(manager, [&](ZRV2_idimension_system* s) {
    // After a failure the remaining systems are skipped, although the failing system still goes
    // through the rest of its lists.
    if (!ok) return;
    for (ZRV2_node_list* list :
         {static_cast<ZRV2_node_list*>(&s->unknown_list), static_cast<ZRV2_node_list*>(&s->level_1_list),
          static_cast<ZRV2_node_list*>(&s->resolved_list), static_cast<ZRV2_node_list*>(&s->unresolved_list),
          static_cast<ZRV2_node_list*>(&s->d_list), static_cast<ZRV2_node_list*>(&s->set_aside_d_list),
          static_cast<ZRV2_node_list*>(&s->set_aside_internal_d_list),
          static_cast<ZRV2_node_list*>(&s->internal_d_list), static_cast<ZRV2_node_list*>(&s->r_list),
          static_cast<ZRV2_node_list*>(&s->internal_r_list), static_cast<ZRV2_node_list*>(&s->e_list),
          static_cast<ZRV2_node_list*>(&s->internal_e_list), static_cast<ZRV2_node_list*>(&s->hxb_d_list)})
      if (list->store_info_all(snapshot, counter) == 0) ok = false;
  });
  // On failure the partly filled snapshot stays with the manager until it is restored or the next
  // one replaces it.
  return ok;
}

bool zrv2_restore_status_snapshot_1(ZRV2_manager* manager) {
  if (manager == nullptr || manager->g_collection_1 == nullptr) return false;
  const bool ok = manager->g_collection_1->reapply_all();
  // A snapshot serves once: it is deleted even when reapplying failed, and a second call without a
  // new snapshot returns false.
  delete manager->g_collection_1;
  manager->g_collection_1 = nullptr;
  return ok;
}

bool zrv2_restore_status_snapshot_0(ZRV2_manager* manager) {
  if (manager == nullptr || manager->g_collection_0 == nullptr) return false;
  // Uses restore_all where the other snapshot uses reapply_all, so the two are not
  // interchangeable. It is likewise used up by the call.
  const bool ok = manager->g_collection_0->restore_all();
  delete manager->g_collection_0;
  manager->g_collection_0 = nullptr;
  return ok;
}

// ---- The manager's and the system's members ----

bool ZRV2_manager::mark_caches_in_use() { return zrv2_mark_caches_in_use(this); }

bool ZRV2_manager::restore_positions_from_caches(int evaluation_type, int restore_flag, int refresh_variables) {
  return zrv2_restore_positions_from_caches(this, evaluation_type, restore_flag, refresh_variables);
}

// Takes no restore flag, because each cache's own flag decides what comes back.
bool ZRV2_manager::restore_positions_from_caches_by_marks(int evaluation_type, int refresh_variables) {
  return zrv2_restore_positions_from_caches_by_marks(this, evaluation_type, refresh_variables);
}

bool ZRV2_manager::compare_cached_positions(int use_untransformed, int second_phase) {
  return zrv2_compare_cached_positions(this, use_untransformed, second_phase);
}

bool ZRV2_manager::compare_cached_help_points(int use_untransformed, int second_phase) {
  return zrv2_compare_cached_help_points(this, use_untransformed, second_phase);
}

bool ZRV2_manager::absorb_parametric_transforms() { return zrv2_absorb_parametric_transforms(this); }

bool ZRV2_manager::reapply_parametric_transforms() { return zrv2_reapply_parametric_transforms(this); }

// The mode is handed on as the kind argument of the reload.
bool ZRV2_manager::reload_geometry_uncached(int mode) { return zrv2_reload_geometry_uncached(this, mode); }

bool ZRV2_manager::take_status_snapshot() { return zrv2_take_status_snapshot(this); }

bool ZRV2_manager::restore_status_snapshot_1() { return zrv2_restore_status_snapshot_1(this); }

bool ZRV2_manager::restore_status_snapshot_0() { return zrv2_restore_status_snapshot_0(this); }

bool ZRV2_manager::refresh_curve_dependants(int mode, int spline_flag) {
  return zrv2_refresh_curve_dependants(this, mode, spline_flag);
}

bool ZRV2_manager::restore_spline_snapshots() { return zrv2_restore_spline_snapshots(this); }

bool ZRV2_manager::refresh_spline_variables(int with_conditions) {
  return zrv2_refresh_spline_variables(this, with_conditions);
}

// Works on this one system only, so the caller must repeat it for each system that needs it.
bool ZRV2_idimension_system::hand_back_curve_transforms(int argument) {
  return zrv2_hand_back_curve_transforms(this, argument);
}
