// Set-up of a drag step of one system: the drag arrays, the hand-over of offset-curve drags, the
// re-initialisation of the lists before each pass, the jiggle of the dragged geometry, and the test
// for unsatisfied constraints on geometry that did not change.

#include "evaluate/dimension_system.h"
#include "evaluate/drag_shared.h"
#include "evaluate/evaluation_setup.h"
#include "evaluate/pending_move_scope.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/analysis/jiggle.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/queries/abort_poll.h"
#include "graph/drag_support.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/e_node.h"
#include "nodes/geometry_node.h"
#include "nodes/r_node.h"
#include "nodes/typed_node_lists.h"
#include "nodes/v_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kDragTransformAndRadius = 8;
constexpr int kDragTransformOnly = 9;
constexpr int kJiggleSteps = 10;

bool takes_value(int type) {
  return type == ZRV_DT_RADIUS || type == ZRV_DT_MAJOR_RADIUS || type == ZRV_DT_MINOR_RADIUS ||
         type == ZRV_DT_OFFSET_DISTANCE || type == kDragTransformAndRadius;
}

using zrv2_kinds::is_set_kind;

// A free set (kinds 7-9) that holds exactly one fixed member, and that member is point-like.
bool is_pinned_set(ZRV2_g_node* g) {
  if (g == nullptr || !is_set_kind(g->kind()) || g->is_fixed_or_frozen() != 0) return false;
  ZRV2_node_list* const members = g->member_list();
  if (members == nullptr || members->is_g_node_list() == 0) return false;
  int fixed = 0;
  ZRV2_g_node* pin = nullptr;
  static_cast<ZRV2_g_node_list*>(members)->for_each_flat([&](ZRV2_g_node* m) {
    if (m->fixity != kFixityFixed) return;
    ++fixed;
    pin = m;
  });
  if (fixed != 1) return false;
  ZRV2_geometry* const geometry = pin->geometry_object();
  return geometry != nullptr && geometry->reference_kind() == 0;
}

// The size a drag of the type changes, measured with the current transform.
double current_size(ZRV2_geometry* g, int type) {
  switch (type) {
    case ZRV_DT_MAJOR_RADIUS:
      return g->ellipse_major_radius(1);
    case ZRV_DT_MINOR_RADIUS:
      return g->ellipse_minor_radius(1);
    case ZRV_DT_OFFSET_DISTANCE:
      return g->offset_distance(1);
    default:
      return g->circle_radius(1);
  }
}

}  // namespace

void zrv2_record_drag_type(ZRV2_g_node* g, int type) {
  if (g == nullptr) return;
  ZRV2_g_node* const set = g->containing_set(0);
  const bool unscaled_member = set != nullptr && set->kind() != kGKindScalableSet;
  g->set_drag_type(type == kDragTransformAndRadius && unscaled_member ? 0 : type);
}

// Every node exchanges its statuses with its first (1) or second (2) saved copy, as an undo does.
void zrv2_swap_statuses_with_copy(ZRV2_idimension_system& s, int copy) {
  for (ZRV2_ds_g_node_list* list : {&s.unresolved_list, &s.resolved_list, &s.unknown_list}) {
    if (copy == 1) list->swap_saved_state_1_all();
    else list->swap_saved_state_2_all();
  }
  for (ZRV2_v_node_list* list :
       {static_cast<ZRV2_v_node_list*>(&s.d_list), static_cast<ZRV2_v_node_list*>(&s.r_list),
        static_cast<ZRV2_v_node_list*>(&s.e_list), static_cast<ZRV2_v_node_list*>(&s.hxb_d_list)}) {
    if (copy == 1) list->swap_saved_1_all();
    else list->swap_saved_2_all();
  }
}

int ZRV2_idimension_system::prepare_drag(int count, ZRV2_g_node* const* nodes, const int* drag_types,
                                         const double* const* matrices, const double* values, int kind, int dynamic,
                                         int* keep_out) {
  (void)dynamic;
  ZRV2_manager_globals* const ctx = context();
  // 1.
  freedoms_valid = 0;
  resume_curve_caches();
  if (keep_out != nullptr) *keep_out = 0;
  free_move_records();  // a set-up that ends early leaves no arrays of an earlier call behind

  if (evaluation_kind != kEvaluationNone) {
    // 2. The drag record matched: the statuses held go by the cache state. A resolution that stands
    // (1), or one undone to its previous state (3), is kept as it is, and its statuses and position
    // bits become the previous state (keep_out 1); one undone to its initial state or being
    // re-evaluated (2) takes the initial statuses and position bits back, and the previous ones too
    // when it had been undone to them (previous cache state 3).
    const bool curves = statistics.splines != 0 || statistics.conics != 0;
    if (cache_state == 3 || cache_state == 1) {
      save_statuses();
      if (curves) refresh_curve_nodes();
      copy_current_to_previous_bits();
      set_cache_state(1);
      if (keep_out != nullptr) *keep_out = 1;
    } else if (cache_state == 2) {
      zrv2_swap_statuses_with_copy(*this, 2);
      if (curves) refresh_curve_nodes();
      refresh_curve_data(0, 1);
      swap_initial_position_bits();
      if (previous_cache_state == 3) {
        zrv2_swap_statuses_with_copy(*this, 1);
        swap_previous_position_bits();
      } else {
        save_statuses();
        copy_current_to_previous_bits();
      }
      set_cache_state(1);
    }
  } else {
    // 3. A new drag: the system is reset and its lists made for the set-up.
    set_evaluation_kind(kind);
    reset(0, 0, 1, 0);
    if (unknown_list.head == nullptr) return 1;
    set_solve_phase(1);
    if (manager != nullptr && manager->drag_consistent_behaviour()) apply_list_order();
    prepare_lists(0);
    clear_state_flags();
    if (zrv2_poll_abort_by_option(ctx, 0) != 0) {
      discard_evaluation();
      return 0;
    }
  }

  // 4. The drag arrays, node by node.
  set_evaluation_kind(kind);
  const int n = count > 0 && nodes != nullptr ? count : 0;
  if (n == 0) return 1;
  const double angular = zrv2_angular_resolution(ctx);
  const double relative = zrv2_relative_tolerance(ctx);
  const double size = statistics.solve_state.size_tolerance;
  allocate_drag_records(n);
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const g = nodes[i];
    int type = drag_types != nullptr ? drag_types[i] : kDragTransformOnly;
    if (type == ZRV_DT_GENERAL && is_pinned_set(g)) type = ZRV_DT_TRANSLATION;
    moved_nodes[i] = g;
    move_codes[i] = type;
    ZRV2_transform_2d& t = drag_transforms[i];
    const double* const matrix = matrices != nullptr ? matrices[i] : nullptr;
    if (matrix != nullptr) t.set_from_matrix(matrix, angular, relative, nullptr, nullptr, nullptr);
    if (g != nullptr && t.is_identity(relative, size)) g->flags |= ZRV2_g_node::kIdentityDragFlag;
    drag_values[i] = values != nullptr && takes_value(type) ? values[i] : 0.0;
    if (cache_state == 0) zrv2_record_drag_type(g, type);
  }
  // 5.
  transfer_offset_drags(n, move_codes, nullptr);
  return 1;
}

void ZRV2_idimension_system::transfer_offset_drags(int count, const int* drag_types, void*) {
  ZRV2_manager_globals* const ctx = context();
  if (ctx == nullptr || moved_nodes == nullptr || count <= 0) return;
  const int n = count < drag_count ? count : drag_count;
  ZRV2_auto_reset_flag dragged(&ctx->flag_pool);
  ZRV2_auto_reset_flag by_distance(&ctx->flag_pool);
  if (!zrv2_walk::usable(dragged) || !zrv2_walk::usable(by_distance)) return;
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const g = moved_nodes[i];
    if (g == nullptr) continue;
    if (!dragged.is_marked(g)) dragged.mark(g);
    const int type = drag_types != nullptr ? drag_types[i] : move_codes[i];
    if (g->is_offset_g_node() != 0 && type == ZRV_DT_OFFSET_DISTANCE && !by_distance.is_marked(g)) by_distance.mark(g);
  }
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const g = moved_nodes[i];
    if (g == nullptr || g->is_offset_g_node() == 0 || by_distance.is_marked(g)) continue;
    ZRV2_g_node* const base = g->get_offset_root();
    ZRV2_g_node* const root = base != nullptr ? base->get_original() : nullptr;
    // Only a free root takes the drag: one that is fixed or frozen, by itself or through its set, or
    // that is dragged itself, leaves the offset dragged.
    if (root == nullptr || root == g || root->effective_fixity() != kFixityFree || dragged.is_marked(root)) continue;
    moved_nodes[i] = root;
    root->make_support_record();
  }
}

int ZRV2_idimension_system::prepare_drag_pass(int count, int flag) {
  (void)count;
  ZRV2_manager_globals* const ctx = context();
  // 1. Resolved geometry starts the pass RESOLVED.
  resolved_list.for_each_deep([](ZRV2_g_node* g) { g->set_status(RESOLVED, 0); });
  if (statistics.splines != 0 || statistics.conics != 0) refresh_curve_nodes();
  // 2. Back to the stored geometry (or only marked unchanged while the position store is in use).
  const bool store_used = ctx != nullptr && ctx->position_store_used != 0;
  for (ZRV2_ds_g_node_list* list : {&resolved_list, &unresolved_list}) {
    list->for_each_deep([store_used](ZRV2_g_node* g) {
      if (store_used) g->mark_geometry_unchanged();
      else g->restore_geometry();
      g->clear_split_flag();
    });
  }
  // 3. The transform records go onto the geometry.
  const int kind = evaluation_kind;
  const int phase = solve_phase();
  const int keep =
      (kind == kEvaluationEvaluate || kind == kEvaluationDynamic || kind == kEvaluationReEvaluateAfterMove) &&
              (phase == 4 || phase == 5 || phase == 8) && cache_state != 0
          ? 1
          : 0;
  for (ZRV2_ds_g_node_list* list : {&resolved_list, &unresolved_list, &unknown_list})
    list->for_each_deep([keep](ZRV2_g_node* g) { g->apply_transform_records(keep); });
  // 4. Constraints and one-geometry values reset for the pass.
  for (ZRV2_d_node_list* list : {&d_list, &internal_d_list}) {
    list->for_each_flat([flag](ZRV2_v_node* v) {
      if (ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr) d->reset_dimension_data(flag);
    });
  }
  // A value node brought back to RESOLVED is no longer the one the last incremental evaluation
  // reused: its incremental mark (bit 0 of r_flags / e_flags) goes. The other r_flags bits describe
  // the node itself (satisfied while inactive, inactive kind, always satisfied) and stay.
  auto back_to_resolved = [](ZRV2_v_node* v) {
    if (v == nullptr) return;
    if (v->status != OVER_DEF && (v->status < 6 || v->status > 9)) return;
    v->set_status(RESOLVED, 0);
    if (ZRV2_r_node* const r = v->to_r_node()) r->r_flags &= ~ZRV2_r_node::kFlaggedBySystem;
    else if (ZRV2_e_node* const e = v->to_e_node()) e->e_flags &= ~ZRV2_e_node::kIncrementalMark;
  };
  r_list.for_each_flat(back_to_resolved);
  internal_r_list.for_each_flat(back_to_resolved);
  e_list.for_each_flat(back_to_resolved);
  internal_e_list.for_each_flat(back_to_resolved);
  // 5. Drag support along the radius dimensions of every dragged node.
  for (int i = 0; i < drag_count && moved_nodes != nullptr; ++i)
    if (moved_nodes[i] != nullptr) zrv2_propagate_drag_support(moved_nodes[i], move_codes[i]);
  // 6.
  if (zrv2_poll_abort_by_option(ctx, 0) != 0) return 0;
  // 7.
  unresolved_list.for_each_deep([](ZRV2_g_node* g) { g->set_status_keep(g->status); });
  zrv2_post_resolve_step(this);
  resolved_list.deactivate_equality_leaders();
  // Spline and conic nodes with a dependent shape copy their control points from their nodes.
  if (statistics.splines != 0 || statistics.conics != 0) {
    const auto follow = [](ZRV2_g_node* g) {
      if (!g->has_dependent_shape()) return;
      if (ZRV2_spline_g_node* const spline = zrv2_as_spline_node(g)) spline->load_control_points_from_nodes(1);
      else if (ZRV2_conic_g_node* const conic = zrv2_as_conic_node(g)) conic->update_from_control_points();
    };
    unknown_list.for_each_deep(follow);
    resolved_list.for_each_deep(follow);
    unresolved_list.for_each_deep(follow);
  }
  update_status_bits();
  zrv2_refresh_independent_alignments(this);
  return 1;
}

void ZRV2_idimension_system::jiggle_dragged(int count, int through_nodes) {
  if (moved_nodes == nullptr) return;
  ZRV2_jiggle jiggle;
  jiggle.rotate = 1;
  jiggle.translate = 1;
  jiggle.context = context();
  jiggle.solve_state = &statistics.solve_state;
  const int n = count < drag_count ? count : drag_count;
  int step = 1;
  for (int i = 0; i < n; ++i) {
    ZRV2_g_node* const g = moved_nodes[i];
    if (g == nullptr) continue;
    ZRV2_g_node* const set = g->containing_set(0);
    if (set != nullptr && set->is_fixed()) continue;
    ZRV2_geometry* const geometry = g->geometry_object();
    if (geometry == nullptr) continue;

    ZRV2_vector_2d centre;
    geometry->reference_point(centre, 1);
    double change = 0.0;
    ZRV2_transform_2d t;
    jiggle.transform_about_with_sizes(t, static_cast<double>(step) / kJiggleSteps, centre, &change, nullptr, nullptr);
    if (fixed_jiggle == 0) step = step == kJiggleSteps ? 1 : step + 1;

    const int type = move_codes[i];
    double size = 0.0;
    switch (type) {
      case ZRV_DT_TRANSLATION:
        t.set_rotation_pair(1.0, 0.0);
        break;
      case ZRV_DT_RADIUS:
      case ZRV_DT_MAJOR_RADIUS:
      case ZRV_DT_MINOR_RADIUS:
      case ZRV_DT_OFFSET_DISTANCE:
        size = current_size(geometry, type) + change;
        break;
      case ZRV_DT_SCALE_FACTOR:
        t.set_identity();
        size = 1.0;
        break;
      case kDragTransformAndRadius:
        size = geometry->circle_radius(1) + change;
        break;
      default:
        break;
    }
    if (through_nodes != 0) {
      g->transform_to(type, t, &size, 1);
      continue;
    }
    switch (type) {
      case ZRV_DT_GENERAL:
      case ZRV_DT_TRANSLATION:
      case kDragTransformAndRadius:
      case kDragTransformOnly:
        if (set != nullptr) {
          set->accumulate_transform(t);
        } else if (!g->has_dependent_shape()) {
          g->accumulate_transform(t);
          if (ZRV2_g_node* const attached = g->attached_node(0)) attached->accumulate_transform(t);
        }
        break;
      case ZRV_DT_RADIUS:
        geometry->set_radius(size, 0);
        break;
      case ZRV_DT_MAJOR_RADIUS:
        geometry->set_major_radius(size, 0);
        break;
      case ZRV_DT_MINOR_RADIUS:
        geometry->set_minor_radius(size, 0);
        break;
      case ZRV_DT_OFFSET_DISTANCE:
        geometry->change_radius(change, 0);
        break;
      default:
        break;
    }
  }
}

bool zrv2_unsatisfied_on_unchanged(ZRV2_g_node_list* list) {
  if (list == nullptr) return false;
  bool found = false;
  list->for_each_flat([&](ZRV2_g_node* g) {
    if (found) return;
    ZRV2_g_node* const outer = g->outer_node();
    if (outer != nullptr && (outer->flags & ZRV2_idimension_system::kModifiedFlag) != 0) return;
    zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (found || d == nullptr || !d->on_main_list()) return;
      if (d->check_satisfied_in_mode(0, 0, 0) == 0) found = true;
    });
    if (found) return;
    // A public node's size follows a kit-made radius node (its own, or one reached through an
    // equality group of that size); a size the node does not meet counts as an unsatisfied constraint.
    if (!zrv2_is_internal_kind(g->kind())) {
      for (const int radius_kind : {RADIUS, MAJOR_RADIUS, MINOR_RADIUS}) {
        ZRV2_v_node* const follower = g->find_radius_node(radius_kind);
        if (follower != nullptr && follower->check_satisfied(nullptr, 0) == 0) {
          found = true;
          return;
        }
      }
    }
    ZRV2_node_list* const members = g->member_list();
    if (members != nullptr && members->is_g_node_list() != 0 &&
        zrv2_unsatisfied_on_unchanged(static_cast<ZRV2_g_node_list*>(members)))
      found = true;
  });
  return found;
}
