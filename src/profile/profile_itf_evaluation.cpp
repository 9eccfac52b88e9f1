// Moves, evaluation steps, drags and the evaluation switches of the profile entry interface.

#include <array>
#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/geometry_collections.h"
#include "nodes/node_reads.h"
#include "profile/ds_builder.h"
#include "evaluate/post_solve.h"
#include "geometry/caches/help_point_position_cache.h"
#include "geometry/caches/position_cache.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/owner_queries.h"
#include "interface/manager_globals.h"
#include "manager/constraint_recheck.h"
#include "manager/list_passes.h"
#include "manager/manager.h"
#include "manager/position_cache_services.h"
#include "manager/position_reset_services.h"
#include "manager/position_walks.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/f_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/list_snapshot.h"
#include "nodes/position_cache_hook.h"
#include "nodes/geometry_node.h"
#include "nodes/status_snapshots.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "numeric/circle_inversion.h"
#include "profile/drag_to_position.h"
#include "profile/hxb_provider.h"
#include "profile/profile_itf_impl.h"
#include "profile/profile_itf_support.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kStatusOk = 0;
constexpr int kStatusFailed = 2;

int status_of(bool ok) { return ok ? kStatusOk : kStatusFailed; }

// Journal snapshot events of the evaluation steps.
enum : int {
  kStartEval = 0,
  kEndEval = 1,
  kStartReEval = 2,
  kEndReEval = 3,
  kStartMoveEval = 4,
  kEndMoveEval = 5,
  kStartDynEval = 6,
  kEndDynEval = 7,
};

bool journal_snapshots_on(const ZRV2_manager* manager) {
  return (manager->journal_options & ZRV_JOU_OPT_ON) != 0 && (manager->journal_options & ZRV_JOU_OPT_XMIT) != 0;
}

ZRV2_geometry* public_geometry(ZRV2_g_node* node) { return zrv2_node_reads::public_geometry_of(node); }

// Whether a move may go ahead: with the cache flag the geometry's position cache must be there;
// without it a fixed public node or a member of a set stays where it is (gives false, done = true).
bool move_allowed(ZRV2_g_node* node, ZRV2_geometry* geometry, int use_cache, bool internal_settles, bool* done) {
  *done = false;
  if (use_cache != 0) {
    // The cache first takes the present position in full (the record the step is made against);
    // a geometry without a cache, or whose cache cannot take it, does not move.
    ZRV2_geometry_position_cache* const cache = geometry->position_cache();
    ZRV2_idimension_system* const system = node->dimension_system();
    if (cache == nullptr || system == nullptr) return false;
    return cache->capture_full(system->context(), &system->statistics.solve_state);
  }
  if ((!zrv2_is_internal_kind(node->kind()) && node->is_fixed_direct()) || node->containing_set(0) != nullptr ||
      (internal_settles && geometry->is_internal())) {
    *done = true;
    return false;
  }
  return true;
}

// The rotation that turns direction `from` onto `to` about `centre` (counter-clockwise angle).
void rotation_onto(ZRV2_transform_2d& t, const ZRV2_vector_2d& centre, const ZRV2_vector_2d& from,
                   const ZRV2_vector_2d& to) {
  const double dot = from.x * to.x + from.y * to.y;
  const double cross = from.x * to.y - from.y * to.x;
  t.set_rotation_about(centre, -cross, dot, 0.0);
}

ZRV2_vector_2d unit(const double* d) {
  const double n = std::hypot(d[0], d[1]);
  return n > 0.0 ? ZRV2_vector_2d(d[0] / n, d[1] / n) : ZRV2_vector_2d(1.0, 0.0);
}

}  // namespace

int zrv2_profile_end_event(int mode) {
  switch (mode) {
    case 0:
    case 1:
      return kEndEval;
    case 2:
    case 3:
      return kEndReEval;
    case 4:
    case 5:
      return kEndDynEval;
    case 6:
      return kEndMoveEval;
    default:
      return kStartEval;  // outside the evaluation kinds: the numbering's first value
  }
}

int zrv2_profile_start_event(int kind) {
  switch (kind) {
    case 2:
    case 3:
      return kStartReEval;
    case 4:
    case 5:
      return kStartDynEval;
    case 6:
      return kStartMoveEval;
    default:
      return kStartEval;
  }
}

// ---- Moving geometry ----

int ZRV2_profile_itf_impl::move_point_to(ZRV2_g_node* node, const double* point, int use_cache) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = node != nullptr ? node->geometry_object() : nullptr;
  if (geometry == nullptr || point == nullptr || node->kind() != POINT) return kStatusFailed;
  bool done = false;
  if (!move_allowed(node, geometry, use_cache, false, &done)) return status_of(done);
  ZRV2_vector_2d here;
  geometry->point_position(here, 1);
  geometry->translate(ZRV2_vector_2d(point[0] - here.x, point[1] - here.y), 0);
  return kStatusOk;
}

int ZRV2_profile_itf_impl::move_line_to(ZRV2_g_node* node, const double* point, const double* direction,
                                        int use_cache) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = node != nullptr ? node->geometry_object() : nullptr;
  if (geometry == nullptr || point == nullptr || direction == nullptr || node->kind() != LINE) return kStatusFailed;
  bool done = false;
  if (!move_allowed(node, geometry, use_cache, false, &done)) return status_of(done);
  ZRV2_vector_2d q;
  ZRV2_vector_2d d;
  geometry->line_point(q, 1);
  geometry->line_direction(d, 1);
  const double dn = std::hypot(d.x, d.y);
  if (dn > 0.0) d = ZRV2_vector_2d(d.x / dn, d.y / dn);
  ZRV2_transform_2d t;
  rotation_onto(t, q, d, unit(direction));
  t.translate(ZRV2_vector_2d(point[0] - q.x, point[1] - q.y));
  geometry->apply_transform(t, 0);
  return kStatusOk;
}

int ZRV2_profile_itf_impl::move_circle_to(ZRV2_g_node* node, const double* centre, double radius, int use_cache) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = node != nullptr ? node->geometry_object() : nullptr;
  if (geometry == nullptr || centre == nullptr || (node->kind() != CIRCLE && node->kind() != FIXED_RADIUS_CIRCLE))
    return kStatusFailed;
  bool done = false;
  if (!move_allowed(node, geometry, use_cache, true, &done)) return status_of(done);
  ZRV2_vector_2d c;
  geometry->circle_center(c, 1);
  ZRV2_transform_2d t;
  t.translate(ZRV2_vector_2d(centre[0] - c.x, centre[1] - c.y));
  t.rc1 = radius - geometry->circle_radius(1);
  geometry->apply_transform(t, 0);
  return kStatusOk;
}

int ZRV2_profile_itf_impl::move_ellipse_to(ZRV2_g_node* node, const double* centre, const double* direction,
                                           double major_radius, double minor_radius, int use_cache) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = node != nullptr ? node->geometry_object() : nullptr;
  if (geometry == nullptr || centre == nullptr || direction == nullptr || node->kind() != ELLIPSE) return kStatusFailed;
  bool done = false;
  if (!move_allowed(node, geometry, use_cache, true, &done)) return status_of(done);
  ZRV2_vector_2d c;
  ZRV2_vector_2d d;
  geometry->ellipse_center(c, 1);
  geometry->ellipse_direction(d, 1);
  const double dn = std::hypot(d.x, d.y);
  if (dn > 0.0) d = ZRV2_vector_2d(d.x / dn, d.y / dn);
  ZRV2_transform_2d t;
  rotation_onto(t, c, d, unit(direction));
  t.translate(ZRV2_vector_2d(centre[0] - c.x, centre[1] - c.y));
  t.rc1 = major_radius - geometry->ellipse_major_radius(1);
  t.rc2 = minor_radius - geometry->ellipse_minor_radius(1);
  geometry->apply_transform(t, 0);
  return kStatusOk;
}

int ZRV2_profile_itf_impl::refresh_curve(ZRV2_g_node* node, int use_cache) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = node != nullptr ? node->geometry_object() : nullptr;
  if (geometry == nullptr) return kStatusFailed;
  if (node->kind() == PARAMETRIC) {
    bool done = false;
    if (!move_allowed(node, geometry, use_cache, true, &done)) return status_of(done);
    node->reload_geometry();
    node->reset_geometry_transforms();
    geometry->free_move_transforms();
    return kStatusOk;
  }
  if (node->is_offset_g_node() != 0) {
    bool done = false;
    if (!move_allowed(node, geometry, use_cache, true, &done)) return status_of(done);
    // The radius change that carries the current offset distance back to the stored one.
    const double stored = geometry->offset_distance(0);
    const double current = geometry->offset_distance(1);
    if (!std::isfinite(stored) || !std::isfinite(current)) return kStatusFailed;
    ZRV2_transform_2d t;
    t.rc1 = stored - current;
    geometry->apply_transform(t, 0);
    return kStatusOk;
  }
  return kStatusFailed;
}

int ZRV2_profile_itf_impl::restore_from_cache(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = public_geometry(node);
  if (geometry == nullptr || geometry->position_cache() == nullptr) return kStatusOk;
  ZRV2_idimension_system* const system = node->dimension_system();
  ZRV2_solve_state* const state = system != nullptr ? &system->statistics.solve_state : nullptr;
  return status_of(geometry->position_cache()->restore_full(state));
}

// ---- Evaluation steps ----

namespace {

// Every node of every system saves its status (a node after its members and help points): the
// statuses the evaluation that follows a reset is compared against.
bool save_all_statuses(ZRV2_manager* manager) {
  bool all = true;
  zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) {
    ZRV2_node_list* const lists[] = {&s->unknown_list, &s->level_1_list, &s->resolved_list,   &s->unresolved_list,
                                     &s->d_list,       s->extra_d_list,  &s->internal_d_list, &s->internal_r_list,
                                     &s->r_list,       s->extra_r_list,  &s->e_list,          &s->internal_e_list,
                                     &s->hxb_d_list};
    for (ZRV2_node_list* list : lists)
      if (list != nullptr && list->save_status_all() == 0) all = false;
  });
  return all;
}

}  // namespace

int ZRV2_profile_itf_impl::begin_evaluation(int mode, int* reset_code) {
  ZRV2_profile_bracket bracket(manager);
  context()->profile_block = 1;
  context()->flag_pool = 0;
  manager->repartition();
  // The circles ask the application again whether they may turn inside out.
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) { s->discard_geometry_caches(); });
  bool any = false;
  bool all_re = true;   // every state 1, 2 or 6
  bool all_dyn = true;  // every state 3 or 5
  zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) {
    any = true;
    const int state = s->evaluation_kind;
    if (state != 1 && state != 2 && state != 6) all_re = false;
    if (state != 3 && state != 5) all_dyn = false;
  });
  bool reset = false;
  if (mode == 1) {
    reset = true;
  } else if (mode == 2 || mode == 3) {
    reset = !all_re;
  } else if (mode == 4 || mode == 5) {
    reset = !all_dyn;
  } else {
    reset = true;  // no other evaluation type keeps the last evaluation, with or without systems
  }
  if (reset) {
    manager->reset(1, 1);
    save_all_statuses(manager);
    // The chirality requests that the last evaluation took into account go now.
    zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) { s->erase_flagged_chirality_requests(); });
  }
  if (reset_code != nullptr) *reset_code = reset ? 0 : 2;
  return 0;
}

int ZRV2_profile_itf_impl::end_evaluation(int mode) {
  ZRV2_profile_bracket bracket(manager);
  // The pending chirality-change requests are done: the next evaluation's start erases them.
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) {
    zrv2_profile_for_each<ZRV2_f_node>(&s->f_list, [](ZRV2_f_node* f) { f->applied = 1; });
  });
  // The g_node-collection transform pass that ends the evaluation output.
  if (manager->diagnostic_collection != nullptr) manager->diagnostic_collection->fit_all();
  context()->profile_block = 0;
  delete manager->g_collection_0;
  manager->g_collection_0 = nullptr;
  delete manager->g_collection_1;
  manager->g_collection_1 = nullptr;
  if (journal_snapshots_on(manager)) manager->journal_xmit_snapshot(zrv2_profile_end_event(mode));
  context()->help_caches_rebased = 0;
  return 0;
}

int ZRV2_profile_itf_impl::reload_geometries() {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_reload_geometry_uncached(manager, 1));
}

int ZRV2_profile_itf_impl::reload_regenerated_geometries() {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_reload_geometry_uncached(manager, 2));
}

int ZRV2_profile_itf_impl::notify_spline_updates() {
  ZRV2_profile_bracket bracket(manager);
  // Each spline node reports only when its change mask asks for it.
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) {
    zrv2_profile_for_each_g_node(s, [](ZRV2_g_node* g) {
      if (g->kind() == SPLINE) g->notify_spline_update(1, 1);
    });
  });
  return kStatusOk;
}

int ZRV2_profile_itf_impl::notify_conic_updates() {
  ZRV2_profile_bracket bracket(manager);
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) {
    zrv2_profile_for_each_g_node(s, [](ZRV2_g_node* g) {
      if (g->kind() == CONIC) g->notify_conic_update(1, 1);
    });
  });
  return kStatusOk;
}

int zrv2_profile_refresh_kind(int evaluation_type) {
  switch (evaluation_type) {
    case 2:
    case 3:
      return 1;
    case 4:
      return 2;
    case 5:
      return 4;
    case 6:
      return 3;
    default:
      return 0;
  }
}

int ZRV2_profile_itf_impl::refresh_dimension_data(int evaluation_kind) {
  ZRV2_profile_bracket bracket(manager);
  // The evaluation type decides the refresh kind, and with it whether a constraint of a system that
  // keeps its evaluation notes its reference and asks for its half spaces again.
  const int kind = zrv2_profile_refresh_kind(evaluation_kind);
  zrv2_profile_for_each_system(manager, [kind](ZRV2_idimension_system* s) { s->refresh_value_nodes(kind); });
  return 0;
}

int ZRV2_profile_itf_impl::capture_positions(int new_caches) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_manager_globals* const ctx = context();
  bool all = true;
  // The splines and conics keep their present shapes as the ones to come back to; with new caches
  // their curve data are refreshed too.
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) { zrv2_capture_curve_snapshots(s, 1); });
  if (new_caches != 0) {
    zrv2_start_position_caching(ctx);
    ZRV2_ptr_array* const help_caches = zrv2_help_point_cache_array(ctx);
    zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) {
      s->refresh_curve_data(1, 1);
      // Sets get a cache over their members, curves one that knows whether their shape is their own.
      ZRV2_position_cache_list* const store = zrv2_position_cache_list(ctx);
      zrv2_profile_for_each_g_node(s, [&](ZRV2_g_node* g) { all = zrv2_make_position_cache(g, store) && all; });
      // Every help point of the constraints gets its cache (a shared one keeps its first).
      ZRV2_solve_state* const state = &s->statistics.solve_state;
      all = zrv2_position_walk::collect_help_points(
                ctx, {&s->d_list, s->extra_d_list, &s->internal_d_list}, [](ZRV2_d_node*) { return false; },
                [&](ZRV2_help_point* h) { return zrv2_help_caches_create(help_caches, h, state); }) &&
            all;
    });
  } else {
    if (ZRV2_position_cache_list* const caches = zrv2_position_cache_list(ctx)) all = caches->capture_all() && all;
    if (ZRV2_ptr_array* const help_caches = zrv2_help_point_cache_array(ctx))
      all = zrv2_help_caches_capture_all(help_caches) && all;
  }
  delete manager->g_collection_0;
  manager->g_collection_0 = new ZRV2_node_info_snapshot(false);
  int* const counter = &ctx->info_cache_counter;
  zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) {
    zrv2_profile_for_each_node(s, [&](ZRV2_s_node* n) { all = manager->g_collection_0->add_node(n, counter) && all; });
  });
  // The caches and the snapshot are started whatever their parts answer: a node that already has an
  // entry, or a cache that could not capture, leaves the rest in place.
  static_cast<void>(all);
  return kStatusOk;
}

int ZRV2_profile_itf_impl::capture_states() {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_take_status_snapshot(manager));
}

int ZRV2_profile_itf_impl::restore_captured_positions() {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_restore_status_snapshot_0(manager));
}

int ZRV2_profile_itf_impl::restore_captured_states() {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_restore_status_snapshot_1(manager));
}

// ---- Drags ----

namespace {

// The common frame of the four drag builders: the old request goes, the provider is told before
// and after the new one is built.
template <class Build>
int build_drag(ZRV2_manager* manager, int form_code, Build&& build) {
  delete manager->drag_state;
  manager->drag_state = nullptr;
  ZRV2_hxb_provider* const provider = manager->context->provider;
  // The systems' lists need nothing for a request: the evaluation that reads it prepares them.
  if (provider != nullptr) provider->drag_preparing(0);
  // The targets are taken against the reference positions (the captured ones for form code 4, else
  // the initial ones); the present positions are back when the request stands. Without position
  // caches nothing moves.
  zrv2_change_positions(
      manager, form_code == 4 ? ZRV2_position_change::reset_to_captured : ZRV2_position_change::reset_to_initial);
  manager->drag_state = new ZRV2_drag_data();
  build(*manager->drag_state);
  zrv2_change_positions(manager, ZRV2_position_change::restore_full);
  if (provider != nullptr) provider->drag_prepared();
  return kStatusOk;
}

}  // namespace

int ZRV2_profile_itf_impl::drag_with_kinds(int n, ZRV2_g_node* const* nodes, const double* const* transforms,
                                           const double* values, const int* kinds, int mode, int request_kind) {
  ZRV2_profile_bracket bracket(manager);
  return build_drag(manager, request_kind, [&](ZRV2_drag_data& d) {
    d.build_with_kinds(n, nodes, transforms, values, kinds, mode, request_kind);
  });
}

int ZRV2_profile_itf_impl::drag_with_values(int n, ZRV2_g_node* const* nodes, const double* const* transforms,
                                            const double* first, const double* second, int mode, int request_kind) {
  ZRV2_profile_bracket bracket(manager);
  return build_drag(manager, request_kind, [&](ZRV2_drag_data& d) {
    d.build_with_values(n, nodes, transforms, first, second, mode, request_kind);
  });
}

int ZRV2_profile_itf_impl::drag_with_radii(int n, ZRV2_g_node* const* nodes, const double* const* transforms,
                                           const double* radii, int mode, int request_kind) {
  ZRV2_profile_bracket bracket(manager);
  return build_drag(manager, request_kind,
                    [&](ZRV2_drag_data& d) { d.build_with_radii(n, nodes, transforms, radii, mode, request_kind); });
}

int ZRV2_profile_itf_impl::drag_with_common_transform(int n, ZRV2_g_node* const* nodes, const double* transform,
                                                      const double* radii, int mode, int request_kind) {
  ZRV2_profile_bracket bracket(manager);
  return build_drag(manager, request_kind, [&](ZRV2_drag_data& d) {
    d.build_with_common_transform(n, nodes, transform, radii, mode, request_kind);
  });
}

int ZRV2_profile_itf_impl::extend_drag(int count, ZRV2_g_node* const* leaders, ZRV2_g_node* const* followers) {
  ZRV2_profile_bracket bracket(manager);
  if (manager->drag_state == nullptr) return kStatusFailed;
  return status_of(manager->drag_state->extend(count, leaders, followers));
}

namespace {

// With `keep` set, every help-point cache remembers its help point's present value for the scope
// and puts it back at its end, so an evaluation that is to move geometry only leaves the help
// points as they were.
class help_values_kept {
 public:
  help_values_kept(ZRV2_manager_globals* context, bool keep)
      : caches_(keep ? zrv2_help_point_cache_array(context) : nullptr) {
    if (caches_ != nullptr) zrv2_help_caches_save_phase_values(caches_);
  }
  ~help_values_kept() {
    if (caches_ != nullptr) zrv2_help_caches_apply_phase_values(caches_);
  }
  help_values_kept(const help_values_kept&) = delete;
  help_values_kept& operator=(const help_values_kept&) = delete;

 private:
  ZRV2_ptr_array* caches_;
};

}  // namespace

int ZRV2_profile_itf_impl::drag_evaluate(int mode, int* result, int* flag, double /*value*/) {
  ZRV2_profile_bracket bracket(manager, true);
  // The operation carries no choice flag: the choices are refreshed as they are.
  int outcome = ZRV_DRAG_FAILED;
  const int type = manager->profile_dynamic_evaluate(mode, &outcome, 0);
  if (result != nullptr) *result = type;
  if (flag != nullptr) *flag = outcome == ZRV_DRAG_FAILED ? 1 : 0;
  return 0;
}

int ZRV2_profile_itf_impl::moved_evaluate(int mode, int flag, int* result, double /*value*/) {
  ZRV2_profile_bracket bracket(manager, true);
  // With the flag only the geometry moves: the help points keep the values they had before. The
  // operation carries no choice flag: the choices are refreshed as they are.
  const help_values_kept kept(context(), flag != 0);
  const int type = manager->profile_move_and_evaluate(mode, flag != 0 ? 1 : 0, 0);
  if (result != nullptr) *result = type;
  return 0;
}

int ZRV2_profile_itf_impl::profile_re_evaluate(int n, ZRV2_g_node* const* nodes, int mode, int flag_1, int flag_2,
                                               int* result, int flag_3) {
  ZRV2_profile_bracket bracket(manager, true);
  // flag_1 moves geometry only (the help points keep their values), flag_2 goes to the hand-back of
  // the curve transforms, flag_3 to the choice refresh.
  const help_values_kept kept(context(), flag_1 != 0);
  const int type = manager->profile_re_evaluate(n, nodes, mode, flag_1, flag_2, flag_3);
  if (result != nullptr) *result = type;
  return 0;
}

// ---- Passes over every system ----

int ZRV2_profile_itf_impl::apply_transform_steps() {
  ZRV2_profile_bracket bracket(manager);
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) {
    s->d_list.apply_transform_step_all();
    s->internal_d_list.apply_transform_step_all();
  });
  return 0;
}

int ZRV2_profile_itf_impl::report_circle_inversions() {
  ZRV2_profile_bracket bracket(manager);
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) { s->output_circles(); });
  return 0;
}

int ZRV2_profile_itf_impl::restore_from_caches(int evaluation_kind, int refresh_variables) {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_restore_positions_from_caches_by_marks(manager, evaluation_kind, refresh_variables));
}

int ZRV2_profile_itf_impl::restore_from_caches_as(int evaluation_kind, int restore_mode, int refresh_variables) {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_restore_positions_from_caches(manager, evaluation_kind, restore_mode, refresh_variables));
}

int ZRV2_profile_itf_impl::reset_re_evaluated_systems() {
  ZRV2_profile_bracket bracket(manager);
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) {
    if (s->cache_state != 2) return;
    s->reset_transforms_and_data();
    s->discard_geometry_caches();
    s->refresh_curve_data(1, 1);
    zrv2_capture_curve_snapshots(s, 1);
  });
  return 0;
}

int ZRV2_profile_itf_impl::check_cached_curves() {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_absorb_parametric_transforms(manager));
}

int ZRV2_profile_itf_impl::check_curve_caches() {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_reapply_parametric_transforms(manager));
}

int ZRV2_profile_itf_impl::commit_positions(int only_profile) {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_commit_positions(manager, only_profile));
}

int ZRV2_profile_itf_impl::reset_transforms() {
  ZRV2_profile_bracket bracket(manager, true);
  bool all = true;
  zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) {
    all = s->reset_transforms_and_data() != 0 && all;
    // The cached curve data follow only where the system holds splines or conics.
    s->refresh_curve_data(0, 1);
  });
  return status_of(all);
}

int ZRV2_profile_itf_impl::refresh_system_lists() {
  ZRV2_profile_bracket bracket(manager, true);
  // The node states that a system keeps over its lists are its statuses: every system derives the
  // public statuses of its constraints, one-geometry dimensions, equations and geometry again from
  // the internal ones and checks its solved constraints once more against the present positions
  // (a solved constraint that no longer holds becomes NOT_CONSISTENT_UNKNOWN). Nothing moves.
  bool all = true;
  zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) { all = zrv2_refresh_statuses(s) != 0 && all; });
  return status_of(all);
}

int ZRV2_profile_itf_impl::build_loop_hubs() {
  ZRV2_profile_bracket bracket(manager, true);
  // Every system makes the hubs of its loop dimensions; then each hub and each curve of dependent
  // shape gets its duplicate copy set.
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) {
    s->set_up_loop_hubs();
    std::vector<ZRV2_g_node*> nodes;
    s->unknown_list.for_each_deep([&](ZRV2_g_node* g) {
      if (g->kind() == kGKindHxbLoopHubNode || g->has_dependent_shape() != 0) nodes.push_back(g);
    });
    for (ZRV2_g_node* g : nodes) zrv2_make_ds_builder(g);
  });
  return kStatusOk;
}

int ZRV2_profile_itf_impl::all_satisfied(int* flag, int mode) {
  ZRV2_profile_bracket bracket(manager);
  if (flag == nullptr) return kStatusFailed;
  *flag = 1;
  ZRV2_manager_globals* const ctx = context();
  auto fails = [&](ZRV2_v_node* v) {
    const int s = v->status;
    if (s <= 3 || (s >= 6 && s <= 9) || s == 15) return true;
    return s >= 10 && s <= 15 && v->check_satisfied(ctx, mode) == 0;
  };
  zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) {
    if (*flag == 0) return;
    // A constraint held out of this resolution for good is not asked.
    zrv2_profile_for_each<ZRV2_d_node>(&s->d_list, [&](ZRV2_d_node* d) {
      if (*flag != 0 && !d->test_flag(ZRV2_d_node::kHeld) && fails(d)) *flag = 0;
    });
    for (ZRV2_node_list* list : {static_cast<ZRV2_node_list*>(&s->r_list), static_cast<ZRV2_node_list*>(&s->e_list)})
      zrv2_profile_for_each<ZRV2_v_node>(list, [&](ZRV2_v_node* v) {
        if (*flag != 0 && fails(v)) *flag = 0;
      });
    zrv2_profile_for_each<ZRV2_v_node>(&s->hxb_d_list, [&](ZRV2_v_node* v) {
      if (*flag == 0 || v->is_hxb_loop() == 0) return;
      if (v->status >= 10 && v->status <= 15 && v->check_satisfied(ctx, mode) == 0) *flag = 0;
    });
  });
  return kStatusOk;
}

int ZRV2_profile_itf_impl::check_satisfaction(int mode) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_manager_globals* const ctx = context();
  zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) {
    if (s->check_switch == 0) return;
    for (ZRV2_node_list* list : {static_cast<ZRV2_node_list*>(&s->d_list), static_cast<ZRV2_node_list*>(&s->r_list),
                                 static_cast<ZRV2_node_list*>(&s->e_list)})
      zrv2_profile_for_each<ZRV2_v_node>(list, [&](ZRV2_v_node* v) {
        if ((v->status >= 10 && v->status <= 12) || v->status == 15) v->check_satisfied(ctx, mode);
      });
  });
  return 0;
}

int ZRV2_profile_itf_impl::invalidate_caches() {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_mark_caches_in_use(manager));
}

int ZRV2_profile_itf_impl::compare_caches(int mode_1, int mode_2) {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_compare_cached_positions(manager, mode_1, mode_2));
}

int ZRV2_profile_itf_impl::check_help_point_caches(int mode_1, int mode_2) {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_compare_cached_help_points(manager, mode_1, mode_2));
}

int ZRV2_profile_itf_impl::finalise_constraint_statuses() {
  ZRV2_profile_bracket bracket(manager);
  // The status passes of the tidy-up with their consistency rounds: a solved constraint that does
  // not hold becomes NOT_CONSISTENT_UNKNOWN.
  bool all = true;
  zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) { all = zrv2_refresh_statuses(s) != 0 && all; });
  return status_of(all);
}

int ZRV2_profile_itf_impl::finalise_geometry() {
  ZRV2_profile_bracket bracket(manager);
  bool all = true;
  zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) { all = zrv2_post_solve_update(s) != 0 && all; });
  return status_of(all);
}

int ZRV2_profile_itf_impl::derive_public_statuses() {
  ZRV2_profile_bracket bracket(manager);
  zrv2_manager_recheck_constraints(manager);
  return 0;
}

int ZRV2_profile_itf_impl::output_statuses() {
  ZRV2_profile_bracket bracket(manager);
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) {
    s->output_g_statuses();
    s->output_v_statuses();
    s->output_hxb_values();
  });
  return 0;
}

int ZRV2_profile_itf_impl::output_geometry() {
  ZRV2_profile_bracket bracket(manager);
  zrv2_profile_for_each_system(manager, [](ZRV2_idimension_system* s) {
    s->output_circles();
    s->output_dimension_data();
    s->output_geometry();
    s->output_pattern_values();
    s->output_arc_lengths();
  });
  return 0;
}

int ZRV2_profile_itf_impl::update_curves() {
  ZRV2_profile_bracket bracket(manager, true);
  return status_of(zrv2_refresh_curve_dependants(manager, 2, 0));
}

int ZRV2_profile_itf_impl::update_curves_1() {
  ZRV2_profile_bracket bracket(manager, true);
  return status_of(zrv2_refresh_curve_dependants(manager, 1, 0));
}

int ZRV2_profile_itf_impl::refresh_copies() {
  ZRV2_profile_bracket bracket(manager, true);
  // From the last system of the list back to the first, as the all-systems output passes walk them.
  zrv2_profile_for_each_system_backwards(manager, [](ZRV2_idimension_system* s) {
    for (ZRV2_g_node_list* list :
         {static_cast<ZRV2_g_node_list*>(&s->unknown_list), static_cast<ZRV2_g_node_list*>(&s->resolved_list),
          static_cast<ZRV2_g_node_list*>(&s->unresolved_list)})
      list->reload_copies_from_owner();
  });
  return kStatusOk;
}

int ZRV2_profile_itf_impl::push_variable_values() {
  ZRV2_profile_bracket bracket(manager, true);
  bool all = true;
  // From the last system of the list back to the first, as the all-systems output passes walk them.
  zrv2_profile_for_each_system_backwards(manager, [&](ZRV2_idimension_system* s) {
    for (ZRV2_g_node_list* list :
         {static_cast<ZRV2_g_node_list*>(&s->unknown_list), static_cast<ZRV2_g_node_list*>(&s->resolved_list),
          static_cast<ZRV2_g_node_list*>(&s->unresolved_list)})
      all = zrv2_push_variable_values_to_drivers(list) && all;
  });
  return status_of(all);
}

namespace {

using zrv2_kinds::is_curve_kind;

// The size change that carries a present size r to the requested v: none for a request at or below
// minus the linear resolution, the size to 0 for a request within the resolution of 0, else v - r.
double size_change(double v, double r, double linear) {
  if (v <= -linear) return 0.0;
  if (std::fabs(v) < linear) return -r;
  return v - r;
}

// The transform of node i: the motion of the given matrix (or the identity) with the radius changes
// that carry a circle to the given radius and an ellipse to the given major and minor radii, the
// present sizes read from the geometry (transformed or its own data, by `transformed`).
void node_transform(ZRV2_g_node* node, const double* matrix, const double* radius, const double* minor,
                    const ZRV2_manager_globals* ctx, int transformed, bool guard_sizes, ZRV2_transform_2d& t) {
  t.assign_matrix(matrix, ctx->relative_tolerance, nullptr, nullptr, nullptr);
  ZRV2_geometry* const geometry = node->geometry_object();
  const double linear = ctx->linear_resolution;
  const auto change = [&](double v, double r) { return guard_sizes ? size_change(v, r, linear) : v - r; };
  const int kind = node->kind();
  if ((kind == CIRCLE || kind == FIXED_RADIUS_CIRCLE) && radius != nullptr)
    t.rc1 = change(*radius, geometry->circle_radius(transformed));
  if (kind == ELLIPSE) {
    if (radius != nullptr) t.rc1 = change(*radius, geometry->ellipse_major_radius(transformed));
    if (minor != nullptr) t.rc2 = change(*minor, geometry->ellipse_minor_radius(transformed));
  }
}

// A parametric curve, or a spline or conic that may take a new shape, re-reads its shape from its
// owner when no matrix moves it.
bool reshaped_by_owner(ZRV2_g_node* node) {
  const int kind = node->kind();
  return kind == PARAMETRIC || ((kind == SPLINE || kind == CONIC) && zrv2_takes_new_shape(node));
}

}  // namespace

int ZRV2_profile_itf_impl::apply_transforms(int n, ZRV2_g_node* const* nodes, const double* const* transforms,
                                            const double* radii, const double* minor_radii) {
  ZRV2_profile_bracket bracket(manager);
  if (nodes == nullptr) return 0;
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const node = nodes[i];
    if (node == nullptr || node->dimension_system() == nullptr || node->geometry_object() == nullptr) continue;
    const double* const matrix = transforms != nullptr ? transforms[i] : nullptr;
    if (matrix == nullptr && reshaped_by_owner(node)) {
      node->regenerate(0, 0);
      continue;
    }
    // A size request below zero is no request: the size stays.
    ZRV2_transform_2d t;
    node_transform(node, matrix, radii != nullptr ? radii + i : nullptr,
                   minor_radii != nullptr ? minor_radii + i : nullptr, context(), 1, true, t);
    node->transform_geometry(t);
  }
  return 0;
}

int ZRV2_profile_itf_impl::transforms_are_identity(int n, ZRV2_g_node* const* nodes, const double* const* transforms,
                                                   const double* radii, const double* minor_radii, int /*keep*/,
                                                   int* result) {
  ZRV2_profile_bracket bracket(manager);
  if (result == nullptr) return 0;
  *result = 1;
  if (n < 1 || nodes == nullptr) return 0;
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const node = nodes[i];
    if (node == nullptr || node->has_dependent_shape() || node->dimension_system() == nullptr ||
        node->geometry_object() == nullptr)
      continue;
    // The move is asked of the geometry's own data: met when the geometry stands where the move puts
    // that data, the sizes measured against the untransformed ones.
    ZRV2_transform_2d t;
    node_transform(node, transforms != nullptr ? transforms[i] : nullptr, radii != nullptr ? radii + i : nullptr,
                   minor_radii != nullptr ? minor_radii + i : nullptr, context(), 0, false, t);
    if (!zrv2_move_met_exactly(node, t, context())) {
      *result = 0;
      return 0;
    }
  }
  return 0;
}

int ZRV2_profile_itf_impl::any_system_not_re_evaluated(int mode, int* flag) {
  ZRV2_profile_bracket bracket(manager);
  bool found = false;
  zrv2_profile_for_each_system(manager, [&](ZRV2_idimension_system* s) {
    if (mode != 1 || s->cache_state != 2) found = true;
  });
  if (flag != nullptr) *flag = found ? 1 : 0;
  return 0;
}

int ZRV2_profile_itf_impl::undo_evaluation(int mode) {
  ZRV2_profile_bracket bracket(manager);
  manager->undo_evaluation(mode, 0);
  return 0;
}

int ZRV2_profile_itf_impl::output_results(int flag) {
  ZRV2_profile_bracket bracket(manager);
  manager->output_all_systems(flag);
  return 0;
}

int ZRV2_profile_itf_impl::help_point_upkeep(int mode) {
  ZRV2_profile_bracket bracket(manager);
  zrv2_swap_reference_state(manager, mode);
  return 0;
}

int ZRV2_profile_itf_impl::reset_flag(ZRV2_g_node* node, int* flag) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = public_geometry(node);
  if (geometry == nullptr) return 1;
  if (flag != nullptr) *flag = geometry->reset_flag() ? 1 : 0;
  return 0;
}

int ZRV2_profile_itf_impl::set_reset_flag(ZRV2_g_node* node, int flag_1, int flag_2) {
  ZRV2_profile_bracket bracket(manager);
  if (public_geometry(node) == nullptr) return 1;
  node->set_reset_flag(flag_1, flag_2, 1);
  return 0;
}

int ZRV2_profile_itf_impl::clear_reset_flags() {
  ZRV2_profile_bracket bracket(manager);
  return status_of(zrv2_mark_unchanged_regions(manager));
}

int ZRV2_profile_itf_impl::solve_phase() {
  ZRV2_profile_bracket bracket(manager);
  return zrv2_profile_phase_from_kit(manager->root_system != nullptr ? manager->root_system->solve_phase() : 0);
}

void ZRV2_profile_itf_impl::set_solve_phase(int phase) {
  ZRV2_profile_bracket bracket(manager);
  const int kit = zrv2_profile_phase_to_kit(phase);
  if (kit < 0) return;
  zrv2_profile_for_each_system(manager, [kit](ZRV2_idimension_system* s) { s->statistics.solve_state.phase = kit; });
}

int ZRV2_profile_itf_impl::last_evaluation_type() {
  ZRV2_profile_bracket bracket(manager);
  return manager->last_evaluation_type_value();
}

void ZRV2_profile_itf_impl::set_last_evaluation_type(int type) {
  ZRV2_profile_bracket bracket(manager);
  manager->last_evaluation_type = type;
}

unsigned char ZRV2_profile_itf_impl::keep_base_positions() { return context()->skip_owner_updates; }

void ZRV2_profile_itf_impl::set_keep_base_positions(unsigned char value) { context()->skip_owner_updates = value; }

unsigned char ZRV2_profile_itf_impl::g_node_profile_mark(ZRV2_g_node* node) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = public_geometry(node);
  if (geometry == nullptr || context()->position_caches == nullptr || geometry->position_cache() == nullptr) return 0;
  // The mark byte is the cache's reuse mark.
  return geometry->position_cache()->keep_current_mark;
}

void ZRV2_profile_itf_impl::set_g_node_profile_mark(ZRV2_g_node* node, unsigned char mark) {
  ZRV2_profile_bracket bracket(manager);
  ZRV2_geometry* const geometry = public_geometry(node);
  if (geometry == nullptr || context()->position_caches == nullptr || geometry->position_cache() == nullptr) return;
  geometry->position_cache()->keep_current_mark = mark;
}
