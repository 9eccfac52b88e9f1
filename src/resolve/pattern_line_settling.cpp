// Lines of circular patterns kept in step with the pattern centre after their placement.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/analysis/jiggle.h"
#include "geometry/queries/help_point_placement.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_graph_algorithms.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "resolve/pattern_marks.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

using V = ZRV2_vector_2d;

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;
using zrv2_vec::plus;
using zrv2_vec::scaled;

// Where a line and the pattern centre stand.
struct line_frame {
  V point;
  V direction;  // unit
  V centre;
};

line_frame read_frame(ZRV2_geometry* line, ZRV2_geometry* centre) {
  line_frame f;
  line->line_point(f.point, 1);
  line->line_direction(f.direction, 1);
  centre->reference_point(f.centre, 1);
  return f;
}

// The foot of `p` on the frame's line; false for a degenerate direction.
bool foot_of(const line_frame& f, const V& p, V& out) {
  const double n = dot(f.direction, f.direction);
  if (!(n > 0.0)) return false;
  out = plus(f.point, scaled(dot(minus(p, f.point), f.direction) / n, f.direction));
  return true;
}

bool is_composite_phase(int phase) { return zrv2_phase_is_2_5_or_6(phase); }

// Positions before the placement (solve phase 0) and after it (the current phase). In the composite
// phases the before-centre is moved by the jiggle translation of the system's counter, which advances.
bool frames_before_after(ZRV2_g_node* line_node, ZRV2_g_node* pattern, line_frame& before, line_frame& after) {
  ZRV2_geometry* const line = line_node->geometry_object();
  ZRV2_geometry* const centre = pattern->geometry_object();
  ZRV2_solve_state* const state = line_node->solve_state();
  if (line == nullptr || centre == nullptr || state == nullptr) return false;
  after = read_frame(line, centre);
  const int phase = state->phase;
  {
    ZRV2_scoped_phase scope(0, state, 1);
    before = read_frame(line, centre);
  }
  if (is_composite_phase(phase)) {
    ZRV2_idimension_system* const system = line_node->dimension_system();
    ZRV2_cyclic_counter* const counter = system != nullptr ? system->jiggle_counter() : nullptr;
    if (counter != nullptr) {
      ZRV2_jiggle settings;
      settings.translate = 1;
      settings.context = line_node->context;
      settings.solve_state = state;
      const double fraction = counter->period > 0 ? static_cast<double>(counter->position) / counter->period : 0.0;
      ZRV2_transform_2d jiggle;
      zrv2_jiggle_transform(settings, jiggle, fraction);
      before.centre = plus(before.centre, V(jiggle.tx, jiggle.ty));
      zrv2_cycle_counter_next(*counter);
    }
  }
  return true;
}

// The first two adjustments apply only to a LINE without a support mode, in a system with patterns.
bool slides_apply(ZRV2_g_node* g) {
  if (g->kind() != kGKindLine || g->support_mode() != 0) return false;
  const ZRV2_model_statistics* const counts = g->global_data;
  return counts != nullptr && counts->circular_patterns + counts->linear_patterns > 0;
}

// Whether something holds the line's offset: a star whose position part is in force (states 1 and
// 3: the star maps the line onto its partner's place), or any other constraint with a positional
// equation. Angular constraints hold only the direction.
bool offset_is_held(ZRV2_g_node* line) {
  bool held = false;
  zrv2_walk::for_active_links(line->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (held || d == nullptr || d->is_angular() != 0) return;
    if (ZRV2_g_node* const hub = d->get_star_node()) {
      ZRV2_star_node* const star = zrv2_as_star(hub);
      held = star == nullptr || star->in_state_1_or_3() != 0;
    } else {
      held = d->equation_count() > 0;
    }
  });
  return held;
}

void translate_along(ZRV2_g_node* g, const V& direction, double amount) {
  if (ZRV2_geometry* const line = g->geometry_object()) line->translate(scaled(amount, direction), 0);
}

}  // namespace

int ZRV2_g_node::settle_pattern_line() {
  if (slide_line_to_pattern_centre() == 1) return 1;
  if (slide_line_to_pattern_distance() == 1) return 1;
  return align_line_to_pattern_point() == 1 ? 1 : 0;
}

int ZRV2_g_node::slide_line_to_pattern_centre() {
  if (!slides_apply(this)) return 0;
  ZRV2_g_node* const pattern = circular_pattern_centre_of();
  line_frame before;
  line_frame after;
  if (pattern == nullptr || !frames_before_after(this, pattern, before, after)) return 0;
  const double x = dot(minus(before.point, before.centre), before.direction);
  const double y = dot(minus(after.point, after.centre), after.direction);
  translate_along(this, after.direction, x - y);
  return 1;
}

int ZRV2_g_node::slide_line_to_pattern_distance() {
  if (!slides_apply(this)) return 0;
  ZRV2_g_node* const pattern = circular_pattern_of();
  if (pattern == nullptr) return 0;
  const int fallback = keep_pattern_line_offset();
  line_frame before;
  line_frame after;
  if (!frames_before_after(this, pattern, before, after)) return fallback;
  ZRV2_solve_state* const state = solve_state();
  const int phase = zrv2_solve_phase(state);
  if (phase == 4 || phase == 5 || phase == 8) {
    // The before-positions are carried by the phase-3 record of geometries flagged for it.
    ZRV2_geometry* const centre = pattern->geometry_object();
    ZRV2_geometry* const line = geometry_object();
    ZRV2_scoped_phase scope(3, state, 1);
    if (centre->test_flag(0)) {
      ZRV2_transform_2d record;
      centre->current_transform(record);
      before.centre = plus(before.centre, V(record.tx, record.ty));
    }
    if (line->test_flag(0)) {
      ZRV2_transform_2d record;
      line->current_transform(record);
      V p = before.point;
      record.apply_to_point(p, 0.0);
      const V d = before.direction;
      before.point = p;
      before.direction = V(record.c * d.x + record.s * d.y, record.c * d.y - record.s * d.x);
    }
  }
  V foot_before;
  V foot_after;
  if (!foot_of(before, before.centre, foot_before) || !foot_of(after, after.centre, foot_after)) return fallback;
  const double c = std::sqrt(dot(minus(before.point, before.centre), minus(before.point, before.centre)));
  const double f = std::sqrt(dot(minus(foot_after, after.centre), minus(foot_after, after.centre)));
  const double tolerance = zrv2_linear_tolerance(state);
  if (std::fabs(f - c) < tolerance) return 0;
  V target = foot_after;
  if (!(c < f)) {
    const double along = std::sqrt((f + c) * (c - f));
    const bool ahead = dot(minus(before.point, foot_before), before.direction) > 0.0;
    target = plus(foot_after, scaled(ahead ? along : -along, after.direction));
  }
  translate_along(this, after.direction, dot(minus(target, after.point), after.direction));
  return 1;
}

int ZRV2_g_node::keep_pattern_line_offset() {
  if (kind() != kGKindLine || support_mode() != 0 || has_only_star_positional_constraints() == 0) return 0;
  // The old distance from the centre is given back only to a line free to take it: moving a line
  // that a star or another constraint puts in place would undo that placement.
  if (offset_is_held(this)) return 0;
  ZRV2_g_node* const pattern = circular_pattern_of();
  line_frame before;
  line_frame after;
  if (pattern == nullptr || !frames_before_after(this, pattern, before, after)) return 0;
  V foot_before;
  V foot_after;
  if (!foot_of(before, before.centre, foot_before) || !foot_of(after, after.centre, foot_after)) return 0;
  const V v = minus(foot_before, before.centre);
  const V w = minus(foot_after, after.centre);
  const double b = cross(v, before.direction);
  const double d = std::sqrt(dot(v, v));
  const double e = std::sqrt(dot(w, w));
  const double f = cross(w, after.direction);
  const double linear = zrv2_linear_resolution(context);
  if (!(e >= linear) || e == 0.0) return 0;
  const double k = ((b > 0.0) != (f > 0.0) ? -(e + d) : d - e) / e;
  if (ZRV2_geometry* const line = geometry_object()) line->translate(scaled(k, w), 0);
  return 1;
}

int ZRV2_g_node::align_line_to_pattern_point() {
  if (kind() != kGKindLine || is_internal() || (end_links != nullptr && end_links->active_count > 0)) return 0;
  ZRV2_geometry* const line = geometry_object();
  if (line == nullptr) return 0;
  int answer = 0;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (answer != 0 || d == nullptr || d->kind != PATTERN) return;
    ZRV2_g_node* const pattern = d->star_end_forward_2();
    if (pattern == nullptr || pattern->end_links == nullptr || pattern->end_links->active_count != 1) return;
    auto* const open = static_cast<ZRV2_h_node*>(pattern->end_links->head);
    ZRV2_d_node* const concentric = constraint_of(open);
    if (concentric == nullptr || concentric->kind != CONCENTRIC) return;
    if (open->partner == nullptr || open->partner->is_active()) return;
    ZRV2_g_node* const point = far_node(open);
    if (point == nullptr || point->kind() != kGKindPoint || point->geometry_object() == nullptr) return;
    ZRV2_transform_2d relative;
    point->geometry_object()->transform_relative_to(line, relative);
    if (!relative.is_pure_translation(ZRV2_manager_globals::kRelativeTolerance)) return;
    line->apply_transform(relative, 0);
    answer = 1;
  });
  return answer;
}

ZRV2_g_node* ZRV2_g_node::circular_pattern_of() {
  ZRV2_idimension_system* const system = dimension_system();
  if (!zrv2_has_pattern_marks(system)) return nullptr;
  // The system's marking flag, on the patterns that turned geometry into place in this compute.
  ZRV2_auto_reset_flag marking(this);
  zrv2_apply_pattern_marks(system, marking);
  ZRV2_g_node* found = nullptr;
  zrv2_walk::for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (found != nullptr || d == nullptr || d->kind != PATTERN) return;
    ZRV2_g_node* const pattern = d->star_end_forward_2();
    if (pattern == nullptr || pattern->kind() != kGKindCircularPattern) return;
    if (zrv2_first_marked_in_cluster(pattern, marking) != nullptr) found = pattern;
  });
  return found;
}

ZRV2_g_node* ZRV2_g_node::circular_pattern_centre_of() {
  ZRV2_g_node* const pattern = circular_pattern_of();
  if (pattern == nullptr) return nullptr;
  ZRV2_g_node* const centre = pattern->get_pattern_centre();
  ZRV2_geometry* const cg = centre != nullptr ? centre->geometry_object() : nullptr;
  ZRV2_geometry* const line = geometry_object();
  if (cg == nullptr || line == nullptr || context == nullptr) return nullptr;
  double distance = 0.0;
  return cg->is_coincident_with(line, &distance, context->linear_resolution, context->angular_resolution) ? pattern
                                                                                                          : nullptr;
}

int ZRV2_g_node::has_only_star_positional_constraints() {
  // A star of lines holds each line by one equation per part it keeps: one for the direction (state
  // bit 2) and one for the offset (state bit 1). A spoke with fewer has been reduced by a rule that
  // the star does not know of, so what it still holds cannot be told. Only lines are judged.
  if (kind() != kGKindLine) return 0;
  int answer = 1;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (answer == 0 || d == nullptr || d->is_angular() != 0) return;
    if (d->kind == PARAMETER_VALUE) {
      answer = 0;
    } else if (ZRV2_g_node* const hub = d->get_star_node()) {
      ZRV2_star_node* const star = zrv2_as_star(hub);
      if (star == nullptr) {
        answer = 0;
        return;
      }
      const int given = star->in_state_1_or_3() + star->in_state_2_or_3();
      if (d->equation_count() != given) answer = 0;
    }
  });
  return answer;
}
