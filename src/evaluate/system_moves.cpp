// The move record of a move-and-evaluate call: recording the moves, putting them on the geometry and
// taking them off again, the test for an exact move, and the pending-move scope.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/pending_move_scope.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "resolve/size_tests.h"
#include "splines/spline_definition.h"
#include "splines/spline_g_node.h"
#include "splines/spline_shape.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kReferenceKindFrame = kReferenceFrameLike;  // an offset root whose reference carries a frame

struct move_tolerances {
  double linear;
  double angular;
  double relative;
};

move_tolerances tolerances_of(const ZRV2_manager_globals* ctx) {
  return {zrv2_linear_resolution(ctx), zrv2_angular_resolution(ctx), zrv2_relative_tolerance(ctx)};
}

using zrv2_kinds::is_circle_kind;

// The circular-pattern hubs of the resolved list that are not moved themselves.
void collect_unmoved_hubs(ZRV2_idimension_system& system, ZRV2_stack<ZRV2_g_node>& hubs) {
  if (system.statistics.patterned == 0) return;
  system.resolved_list.for_each_flat([&](ZRV2_g_node* g) {
    if (g->kind() == kGKindCircularPattern && (g->flags & ZRV2_g_node::kPendingMoveFlag) == 0) hubs.push(g);
  });
}

// The node's PARALLEL partners that report an angle resolution.
template <class F>
void for_angle_resolved_parallels(ZRV2_g_node* line, F&& f) {
  zrv2_walk::for_all_links(line->end_links, [&](ZRV2_h_node* link) {
    const ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d->kind != PARALLEL) return;
    ZRV2_g_node* const other = zrv2_walk::far_node(link);
    if (other != nullptr && other != line && other->is_angle_resolved() != 0) f(other);
  });
}

// Each of the `count` points `point_at(i)` gives whose represented node is internal.
template <class At, class F>
void for_internal_points(int count, At&& point_at, F&& f) {
  for (int i = 0; i < count; ++i) {
    ZRV2_g_node* const point = point_at(i);
    if (point == nullptr) continue;
    ZRV2_g_node* const original = point->get_original();
    if (original != nullptr && original->is_internal()) f(point);
  }
}

// The spline's defining points whose represented node is internal.
template <class F>
void for_internal_defining_points(ZRV2_g_node* spline, F&& f) {
  for_internal_points(
      zrv2_spline_defining_point_count(spline, spline),
      [spline](int i) { return zrv2_spline_defining_point(spline, i, spline); }, f);
}

// The spline's control-point nodes whose represented node is internal (an interpolated spline's
// included, which its defining points are not).
template <class F>
void for_internal_control_points(ZRV2_g_node* spline, F&& f) {
  for_internal_points(
      spline->control_point_total(), [spline](int i) { return spline->get_control_point_node(i); }, f);
}

// Dependants collected while moving: every one except a spline whose shape the application decides
// is regenerated forward. A spline also re-places the free help points of the curves derived from it
// (its offsets and itself), which moved with its shape.
void regenerate_dependants(ZRV2_stack<ZRV2_g_node>& dependants, ZRV2_flag& mark) {
  while (ZRV2_g_node* const g = dependants.pop()) {
    if (g->is_spline() == 0) g->regenerate(0, 0);
    else if (zrv2_spline_shape_is_solved(g)) {
      if (ZRV2_spline_g_node* const spline = zrv2_as_spline_node(g)) spline->regenerate_spline(1, 0);
      else g->regenerate(0, 0);
    }
    mark.clear_mark(g);
  }
}

}  // namespace

void ZRV2_idimension_system::note_definedness_before_move() {
  const bool known = definedness_known && manager != nullptr && definedness_edits == manager->freedom_edits;
  definedness_known = false;
  for (ZRV2_g_node_list* list :
       {static_cast<ZRV2_g_node_list*>(&unknown_list), static_cast<ZRV2_g_node_list*>(&resolved_list),
        static_cast<ZRV2_g_node_list*>(&unresolved_list), static_cast<ZRV2_g_node_list*>(&unresolvable_list),
        static_cast<ZRV2_g_node_list*>(&level_1_list)})
    list->for_each_deep([known](ZRV2_g_node* g) {
      const bool defined = known && (g->status == WELL_DEF || g->status == UNDER_DEF);
      g->had_no_freedom = defined && g->status == WELL_DEF;
      g->known_definedness = defined ? g->status : 0;
      g->known_underdefined_flags = defined ? g->underdefined_flags : -1;
    });
}

bool ZRV2_idimension_system::restore_definedness_after_hold() {
  bool complete = true;
  resolved_list.for_each_deep([&complete](ZRV2_g_node* g) {
    if (g->status != WELL_DEF && g->status != UNDER_DEF) return;
    if (zrv2_is_internal_kind(g->kind()) || g->is_internal()) return;  // kit-made: never reported
    if (g->known_definedness == 0) {
      complete = false;
      return;
    }
    g->set_status(g->known_definedness, 0);
    g->underdefined_flags = g->known_underdefined_flags;
  });
  return complete;
}

int ZRV2_idimension_system::record_moves(int count, ZRV2_g_node* const* nodes, const double* const* matrices,
                                         const double* values, const double* values2) {
  ZRV2_manager_globals* const ctx = context();
  const move_tolerances tol = tolerances_of(ctx);
  // 1. A fresh move: reset, kind 4, phase 1, undo bits cleared, lists prepared, the record emptied.
  freedoms_valid = 0;
  resume_curve_caches();
  reset(0, 0, 0, 0);
  set_evaluation_kind(kEvaluationMove);
  set_solve_phase(1);
  clear_state_flags();
  prepare_lists(0);
  move_matrix_rejected = 0;
  free_move_records();
  const int n = count > 0 && nodes != nullptr ? count : 0;
  // 2. Nothing moved: no arrays.
  if (n == 0) return 1;

  // 3. The three arrays; per node: 3.1 the node with its pending-move flag, 3.2 its radius requests,
  // 3.3 its matrix, 3.4 its move code.
  allocate_move_records(n);
  for (int i = 0; i < n; ++i) {
    ZRV2_transform_2d& t = move_transforms[i];
    ZRV2_g_node* const g = open_move_record(i, nodes[i]);
    if (g == nullptr) continue;

    const int kind = g->kind();
    ZRV2_geometry* const geometry = g->geometry_object();
    const double v = values != nullptr ? values[i] : 0.0;
    const double w = values2 != nullptr ? values2[i] : 0.0;
    bool radius = false, major = false, minor = false;
    if (is_circle_kind(kind) && values != nullptr) radius = zrv2_is_positive_size(geometry, v);
    if (kind == kGKindEllipse) {
      major = values != nullptr && v > tol.linear;
      minor = values2 != nullptr && w > tol.linear;
    }
    const double* const matrix = matrices != nullptr ? matrices[i] : nullptr;
    if (matrix != nullptr && !t.set_from_matrix(matrix, tol.angular, tol.relative, nullptr, nullptr, nullptr))
      move_matrix_rejected = 1;
    const int sized = matrix != nullptr ? kMoveTransformAndSize : kMoveSize;

    if (radius && geometry != nullptr) {
      t.rc1 = v - geometry->circle_radius(1);
      move_codes[i] = sized;
    } else if ((major || minor) && geometry != nullptr) {
      if (major) t.rc1 = v - geometry->ellipse_major_radius(1);
      if (minor) t.rc2 = w - geometry->ellipse_minor_radius(1);
      move_codes[i] = sized;
    } else if (matrix == nullptr && (kind == kGKindSpline || kind == kGKindConic)) {
      move_codes[i] = kMoveRegenerate;
    } else if (matrix == nullptr && kind == kGKindParametric) {
      move_codes[i] = kMoveRegenerate;
      // The application is asked to take its reshaping back; a refusal keeps the new shape.
      if (g->regenerate(0, 1) == 0) g->flags |= ZRV2_g_node::kUndoRefusedFlag;
      else g->flags &= ~ZRV2_g_node::kUndoRefusedFlag;
    }
  }
  return 1;
}

int ZRV2_idimension_system::regenerate_refused_curves() {
  for (int i = 0; i < move_count && moved_nodes != nullptr; ++i) {
    ZRV2_g_node* const g = moved_nodes[i];
    if (g != nullptr && move_codes[i] == kMoveRegenerate && (g->flags & ZRV2_g_node::kUndoRefusedFlag) != 0)
      g->regenerate(0, 0);
  }
  return 1;
}

namespace {

// A curve whose move is a regeneration: splines and conics take the update (`apply` false: its
// withdrawal) and clamp their help parameters; a parametric curve not refused by an undo regenerates
// (undoing when withdrawn) and refreshes the help points of its dependants.
void regenerate_moved_curve(ZRV2_g_node* g, bool apply) {
  const int kind = g->kind();
  if (kind == kGKindSpline) {
    g->notify_spline_update(1, apply ? 1 : 0);
    zrv2_clamp_help_parameters(g);
  } else if (kind == kGKindConic) {
    g->notify_conic_update(1, apply ? 1 : 0);
    zrv2_clamp_help_parameters(g);
  } else if (kind == kGKindParametric && (g->flags & ZRV2_g_node::kUndoRefusedFlag) == 0) {
    g->regenerate(0, apply ? 0 : 1);
    g->refresh_dependent_help_points();
  }
}

}  // namespace

int ZRV2_idimension_system::apply_pending_moves() {
  if (evaluation_kind != kEvaluationMove) return 0;
  ZRV2_manager_globals* const ctx = context();
  // 1. The circular-pattern hubs that follow a moved node; 2. the mark and the dependence stack.
  ZRV2_stack<ZRV2_g_node> hubs;
  collect_unmoved_hubs(*this, hubs);
  ZRV2_auto_flag mark(ctx != nullptr ? &ctx->flag_pool : nullptr);
  ZRV2_stack<ZRV2_g_node> dependants;

  // 3. Each moved node in the caller's order.
  for (int i = 0; i < move_count && moved_nodes != nullptr; ++i) {
    ZRV2_g_node* const g = moved_nodes[i];
    if (g == nullptr) continue;
    const int kind = g->kind();
    if (move_codes[i] == kMoveRegenerate) {
      regenerate_moved_curve(g, true);
      continue;
    }
    const ZRV2_transform_2d& t = move_transforms[i];
    g->transform_geometry(t);
    g->push_dependence_targets(dependants, mark);
    if (kind == kGKindSpline) {
      if (ZRV2_g_node* const set = g->containing_set(0)) {
        g->reset_current_transform(0);
        set->accumulate_transform(t);
      } else {
        for_internal_defining_points(g, [&](ZRV2_g_node* point) { point->transform_geometry(t); });
        // Unless held, the spline's shape now follows its points.
        if (g->is_fixed_or_frozen() == 0) g->reset_current_transform(0);
      }
    } else if (kind == kGKindLine) {
      for_angle_resolved_parallels(g, [&](ZRV2_g_node* other) { other->transform_geometry(ZRV2_transform_2d(t)); });
    }
    for (std::size_t h = 0; h < hubs.count(); ++h) {
      ZRV2_g_node* const hub = hubs.at(h);
      if (hub->pattern_g_node() != g) continue;
      ZRV2_transform_2d rigid(t);
      rigid.rc1 = 0.0;
      rigid.rc2 = 0.0;
      hub->transform_geometry(rigid);
    }
  }
  // 4. The dependants regenerate; 5. the alignments of constraints between independent shapes.
  regenerate_dependants(dependants, mark);
  zrv2_refresh_independent_alignments(this);
  return 1;
}

int ZRV2_idimension_system::withdraw_pending_moves() {
  ZRV2_manager_globals* const ctx = context();
  ZRV2_stack<ZRV2_g_node> hubs;
  collect_unmoved_hubs(*this, hubs);
  ZRV2_auto_flag mark(ctx != nullptr ? &ctx->flag_pool : nullptr);
  ZRV2_stack<ZRV2_g_node> dependants;

  for (int i = 0; i < move_count && moved_nodes != nullptr; ++i) {
    ZRV2_g_node* const g = moved_nodes[i];
    if (g == nullptr) continue;
    const int kind = g->kind();
    if (move_codes[i] == kMoveRegenerate) {
      regenerate_moved_curve(g, false);
      continue;
    }
    // The same walk as apply_pending_moves with the opposite action; neither the d lists nor set
    // membership are looked at.
    g->reset_current_transform(0);
    g->push_dependence_targets(dependants, mark);
    if (kind == kGKindSpline)
      for_internal_control_points(g, [](ZRV2_g_node* point) { point->reset_current_transform(0); });
    if (kind == kGKindLine)
      for_angle_resolved_parallels(g, [](ZRV2_g_node* other) { other->reset_current_transform(0); });
    for (std::size_t h = 0; h < hubs.count(); ++h)
      if (hubs.at(h)->pattern_g_node() == g) hubs.at(h)->reset_current_transform(0);
  }
  regenerate_dependants(dependants, mark);
  return 1;
}

bool zrv2_move_met_exactly(ZRV2_g_node* g, const ZRV2_transform_2d& move, const ZRV2_manager_globals* ctx) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  if (geometry == nullptr) return true;
  const move_tolerances tol = tolerances_of(ctx);
  // A copy put back to the unmoved place and then moved as asked.
  std::unique_ptr<ZRV2_copy_geometry> copy = ZRV2_copy_geometry::construct_copy_of(*geometry);
  ZRV2_transform_2d current;
  geometry->current_transform(current);
  ZRV2_transform_2d back;
  current.inverse(back, tol.relative);
  copy->apply_transform(back, 0);
  copy->apply_transform(move, 0);
  if (!copy->is_identical_to(geometry, tol.linear, tol.angular)) return false;
  ZRV2_g_node* const root = g->get_offset_root();
  ZRV2_geometry* const root_geometry = root != nullptr ? root->geometry_object() : nullptr;
  const bool framed = root_geometry != nullptr && root_geometry->reference_kind() == kReferenceKindFrame;
  if (g->kind() == kGKindLine || framed) {
    // A line reversed by the solve stands on the requested line but is no exact move.
    ZRV2_vector_2d solved, asked;
    geometry->reference_direction(solved, 1);
    copy->reference_direction(asked, 1);
    if (solved.x * asked.x + solved.y * asked.y < tol.angular) return false;
  }
  return true;
}

bool ZRV2_idimension_system::moves_met_exactly() {
  // 1. A refused matrix; 2. each moved node in order, reshaped curves and dependent shapes skipped;
  // 3. true when none failed.
  if (move_matrix_rejected != 0) return false;
  for (int i = 0; i < move_count && moved_nodes != nullptr; ++i) {
    ZRV2_g_node* const g = moved_nodes[i];
    if (g == nullptr || move_codes[i] == kMoveRegenerate || g->has_dependent_shape()) continue;
    if (!zrv2_move_met_exactly(g, move_transforms[i], context())) return false;
  }
  return true;
}

int ZRV2_idimension_system::apply_pending_move(ZRV2_g_node* node) {
  if (evaluation_kind != kEvaluationMove || node == nullptr) return 0;
  if ((node->flags & ZRV2_g_node::kPendingMoveFlag) == 0) return 0;
  for (int i = 0; i < move_count && moved_nodes != nullptr; ++i) {
    if (moved_nodes[i] != node) continue;
    node->transform_geometry(move_transforms[i]);
    return 1;
  }
  return 0;
}

// ---- Pending-move scope ----

ZRV2_pending_move_scope::ZRV2_pending_move_scope(std::uint32_t* pool) : mark_(pool) {}

ZRV2_pending_move_scope::~ZRV2_pending_move_scope() {
  while (ZRV2_g_node* const g = moved_.pop()) {
    g->reset_current_transform(0);
    mark_.clear_mark(g);
  }
}

int ZRV2_pending_move_scope::apply_one(ZRV2_g_node* node) {
  if (node == nullptr || !zrv2_walk::usable(mark_) || mark_.is_marked(node)) return 0;
  if ((node->flags & ZRV2_g_node::kPendingMoveFlag) == 0) return 0;
  const int kind = node->kind();
  const bool placeable = (kind >= kGKindPoint && kind <= kGKindEllipse) || kind == kGKindFixedRadiusCircle;
  if (!placeable) return 0;
  mark_.mark(node);
  moved_.push(node);
  if (system_ == nullptr) system_ = node->dimension_system();
  return system_ != nullptr ? system_->apply_pending_move(node) : 0;
}

int ZRV2_pending_move_scope::apply(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
  int moved = 0;
  for (ZRV2_g_node* node : {a, b, c, d})
    if (apply_one(node) != 0) moved = 1;
  return moved;
}

void zrv2_refresh_independent_alignments(ZRV2_idimension_system* system) {
  if (system == nullptr) return;
  // Only a curve can have a dependent shape: the kind, read here, spares the full test for every
  // point and line end of the model's constraints.
  const auto dependent = [](ZRV2_g_node* g) {
    return g != nullptr && zrv2_kinds::is_curve_kind(g->kind()) && g->has_dependent_shape();
  };
  for (ZRV2_d_node_list* list : {&system->d_list, &system->internal_d_list, &system->candidate_d_list}) {
    list->for_each_flat([&dependent](ZRV2_v_node* v) {
      ZRV2_d_node* const d = v != nullptr ? v->as_d_node() : nullptr;
      if (d == nullptr) return;
      if (dependent(d->first_end_node()) || dependent(d->second_end_node())) return;
      d->refresh_alignment();
    });
  }
}

// ---- Help parameters of a reshaped curve ----

void zrv2_clamp_help_parameters(ZRV2_g_node* curve) {
  if (curve == nullptr) return;
  ZRV2_g_node* const original = curve->get_original();
  if (original == nullptr || original->help_points == nullptr || original->help_points->head == nullptr) return;
  ZRV2_idimension_system* const system = original->dimension_system();
  ZRV2_geometry* const geometry = curve->geometry_object();
  if (geometry == nullptr) return;
  ZRV2_node* const head = original->help_points->head;
  ZRV2_node* n = head;
  do {
    auto* const p = static_cast<ZRV2_p_node*>(n);
    n = n->next;
    if (p->fixity != 0) continue;  // only parameters held fixed are clamped
    // A help parameter held at one of the curve's ends is put back there after the solve.
    if (p->placement_mode != 0) continue;
    ZRV2_v_node* const constraint = p->constraint();
    ZRV2_v_node* const second = p->substitute_constraint();
    if (system != nullptr && constraint != nullptr && second != nullptr && constraint->owner_list == &system->d_list &&
        second->owner_list == &system->d_list)
      continue;
    ZRV2_dimension_data* const data = constraint != nullptr ? constraint->dimension_data() : nullptr;
    if (data == nullptr || data->owner_handle() == nullptr) continue;
    double maximum = 0.0, minimum = 0.0;
    if (!geometry->limits(maximum, minimum)) continue;
    ZRV2_help_point* const point = p->help_point();
    if (point == nullptr) continue;
    const double t = p->current_parameter();
    double clamped = t > maximum ? maximum : t;
    clamped = clamped < minimum ? minimum : clamped;
    if (clamped != t) point->set_parameter(clamped);
  } while (n != nullptr && n != head);
}
