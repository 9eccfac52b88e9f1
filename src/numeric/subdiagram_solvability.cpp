// Solvability checks and record order of a subdiagram, the column scales, the fixity cache of its
// secondary records and the small line helpers.

#include <algorithm>
#include <cmath>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/linalg/dense_vector.h"
#include "foundation/values/vector_values.h"
#include "geometry/curves/curve_measure.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/variable.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "graph/geometry_predicates.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "interface/option_table.h"
#include "interface/solve_state.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/constraints/equal_derivative_d_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/v_node.h"
#include "numeric/equal_derivative_rows.h"
#include "numeric/matrix_row.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_kinds::is_set_kind;

ZRV2_d_node* d_node_of(const ZRV2_subdiagram_c_record* record) {
  ZRV2_v_node* const v = record != nullptr ? record->node : nullptr;
  return v != nullptr && v->is_d_node() ? v->to_d_node() : nullptr;
}

using zrv2_vec::cross;

}  // namespace

// ---- solvability checks and record order ----

namespace {

bool has_position(int kind) {
  switch (kind) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindEllipse:
    case kGKindFixedRadiusCircle:
    case kGKindCircularPattern:
      return true;
    default:
      return false;
  }
}

bool has_direction(int kind) { return kind == kGKindLine || kind == kGKindLinearPattern || kind == kGKindEllipse; }

// f(node) for the node, or for a set each of its members; the first true answer wins.
template <class F>
bool any_in_node_or_members(ZRV2_g_node* g, F&& f) {
  if (!is_set_kind(g->kind())) return f(g);
  ZRV2_node_list* const members = g->member_list();
  if (members == nullptr || members->head == nullptr) return false;
  ZRV2_node* const head = members->head;
  ZRV2_node* n = head;
  do {
    if (f(static_cast<ZRV2_g_node*>(n))) return true;
    n = n->next;
  } while (n != nullptr && n != head);
  return false;
}

// The renormalise marking walk: in mark mode true when the node is met again, in unmark mode true
// when it is met unmarked; continues over constraints with d_node flag 0x8 other than the one it
// came by, depth first. The first true answer ends the walk, so an unmarking walk from the same
// node clears what the marking walk marked. Chains of such constraints are as long as the host
// makes them: the levels are on a work list.
bool renormalise_walk(ZRV2_g_node* g, ZRV2_d_node* skip, ZRV2_flag& mark, bool marking) {
  // True when the walk answers at n.
  auto meets = [&](ZRV2_g_node* n) {
    if (marking) {
      if (mark.is_marked(n)) return true;
      mark.mark(n);
    } else {
      if (!mark.is_marked(n)) return true;
      mark.clear_mark(n);
    }
    return false;
  };
  if (g == nullptr) return false;
  if (meets(g)) return true;
  struct Level {
    ZRV2_d_node* came_by;
    zrv2_walk::all_link_cursor<ZRV2_h_node_list> links;
  };
  ZRV2_inline_vector<Level, 8> levels;
  levels.push_back({skip, zrv2_walk::all_link_cursor<ZRV2_h_node_list>(g->end_links)});
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (d == nullptr || d == levels.back().came_by || (d->d_flags & ZRV2_d_node::kAutoParallel) == 0) continue;
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (far == nullptr) continue;
    if (meets(far)) return true;
    levels.push_back({d, zrv2_walk::all_link_cursor<ZRV2_h_node_list>(far->end_links)});
  }
  return false;
}

// A proper geometry among the offsets and copies derived from `g` that is fixed or frozen.
bool has_held_derived_node(ZRV2_g_node* g) {
  ZRV2_stack<ZRV2_g_node> derived;
  g->collect_derived_nodes(derived, 1, 1);
  for (std::size_t i = 0; i < derived.count(); ++i) {
    ZRV2_g_node* const n = derived.at(i);
    if (n != nullptr && n != g && !zrv2_is_internal_kind(n->kind()) && n->is_fixed_or_frozen() != 0) return true;
  }
  return false;
}

// An automatic dimensioning run of the seed's system that asks for the angles on both sides.
bool autodimension_both_angles(ZRV2_g_node* seed, ZRV2_manager_globals* context) {
  ZRV2_idimension_system* const system = seed != nullptr ? seed->dimension_system() : nullptr;
  return system != nullptr && context != nullptr && system->evaluation_kind == kEvaluationAutodimension &&
         context->option(ZRV2_option_table::AUTODIM_ANGLES) == ZRV_OP_AUTODIM_ANGLES_BOTH;
}

// A DISTANCE that measures along the pattern: not an equality member, not rigid, between points and
// lines whose lines do not run in the pattern's direction, with its first end reaching its second
// through the pattern's instances.
bool is_pattern_distance(ZRV2_d_node* d, ZRV2_g_node* pattern) {
  if (d == nullptr || d->kind != DISTANCE || d->get_equal_group_node() != nullptr || d->get_equal_group() != nullptr ||
      d->test_flag(ZRV2_d_node::kRigidDimension))
    return false;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  for (ZRV2_g_node* end : {a, b}) {
    if (end == nullptr) return false;
    const int k = end->kind();
    if (k != kGKindPoint && k != kGKindLine) return false;
    if (k == kGKindLine && end->same_direction_class(pattern) != 0) return false;
  }
  int step = 0;
  return a->find_constraint_path(b, pattern, &step, nullptr, nullptr, 0) != 0;
}

// Two such distances whose ends reach one another through the pattern: each fixes the pitch.
bool pattern_distances_meet(ZRV2_subdiagram& s, ZRV2_g_node* pattern) {
  ZRV2_stack<ZRV2_g_node> ends;
  for (const auto& c : s.constraint_records) {
    ZRV2_d_node* const d = d_node_of(c.get());
    if (!is_pattern_distance(d, pattern)) continue;
    for (std::size_t i = 0; i < ends.count(); ++i) {
      int step = 0;
      for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()})
        if (ends.at(i)->find_constraint_path(end, pattern, &step, nullptr, nullptr, 0) != 0) return true;
    }
    ends.push(d->first_end_node());
    ends.push(d->second_end_node());
  }
  return false;
}

// A circle (or ellipse) whose curvature is held equal, not opposite, to a free curve's at a help
// parameter that the marking settled, where that curve bends the other way (its signed curvature
// below minus the tolerance).
bool circle_curvature_against_concave_stretch(ZRV2_subdiagram& s, ZRV2_d_node* d) {
  if (d == nullptr || d->kind != CURVATURE || !zrv2_is_equal_derivative_member(d)) return false;
  ZRV2_g_node* const end = d->first_end_node();
  const int first = end != nullptr ? end->kind() : -1;
  if (first != kGKindCircle && first != kGKindEllipse && first != kGKindFixedRadiusCircle) return false;
  ZRV2_d_node* const reference = zrv2_equal_group_reference(d);
  ZRV2_g_node* const curve = reference != nullptr ? reference->first_end_node() : nullptr;
  if (curve == nullptr || zrv2_is_curve_node(curve) == 0 || curve->kind() == kGKindEllipse || !s.is_free_curve(curve))
    return false;
  ZRV2_p_node* const p = zrv2_find_p_node(curve, reference);
  if (p == nullptr || !p->parameter_determined()) return false;
  // The user's constraint decides the alignment: only "equal" (not opposite) curvatures are tested.
  ZRV2_v_node* const partner = reference->equal_derivative_partner();
  ZRV2_d_node* const origin = partner != nullptr ? partner->to_d_node() : nullptr;
  ZRV2_dimension_data* const data = origin != nullptr ? origin->dimension_data() : nullptr;
  if (data == nullptr || !data->test_flag(kEqualDerivativeAligned)) return false;
  ZRV2_geometry* const geometry = curve->geometry_object();
  if (geometry == nullptr) return false;
  const ZRV2_help_point* const help = p->help_point();
  const int side = help != nullptr ? help->discon_side() : 0;
  const ZRV2_solve_state* const state = curve->solve_state();
  const double tolerance = zrv2_size_tolerance(state);
  // A circle's curvature is never negative: held equal to a concave stretch, Newton would only
  // shrink the circle towards a point.
  return zrv2_curve_curvature(geometry, zrv2_p_node_parameter(p), 1, side) < -tolerance;
}

}  // namespace

int ZRV2_subdiagram::unsuitable_for_numerical() {
  if (primary_records.empty()) return 1;
  bool has_inequality = false;
  for (const auto& c : constraint_records) {
    ZRV2_v_node* const v = c != nullptr ? c->node : nullptr;
    if (v == nullptr) continue;
    if (ZRV2_e_node* const e = v->to_e_node()) has_inequality = has_inequality || e->is_inequality() != 0;
    ZRV2_d_node* const d = d_node_of(c.get());
    if (d == nullptr) continue;
    if (d->is_minimum_d_node() != 0) minimise_requested = 1;
    if (d->status == NOT_RESOLVABLE) return 1;
    if (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE) {
      // The tests are on the dependent end, the first: the geometry the group recomputes from what it
      // depends on. A fixed driver (a spline's fixed interpolation point) is only a secondary.
      ZRV2_g_node* const e = zrv2_dependence_first_end(d);
      // Automatic dimensioning of angles on both sides keeps dependent geometry out of a numerical
      // group (splines excepted).
      if (e != nullptr && autodimension_both_angles(seed, context) && e->kind() != kGKindSpline &&
          contains_g_node(e, 0, 1) != 0)
        return 1;
      if (e != nullptr &&
          ((!zrv2_is_internal_kind(e->kind()) && e->is_fixed_or_frozen() != 0) || e->containing_set(0) != nullptr))
        return 1;
      if (e != nullptr && has_angular_family(e) && !e->support_partner_in_primary_set(this)) return 1;
    }
    // A copy resolved by dependence moves with its source unless it has a dependence group of its own.
    if (d->kind == RESOLVING_DEPENDENCE) {
      ZRV2_g_node* const first = d->first_end_node();
      if (first != nullptr && first->is_copy_g_node() != 0 && first->copy_dependence_group() == 0) return 1;
    }
    if (d->kind == COINCIDENT)
      for (ZRV2_g_node* end : {d->first_end_node(), d->second_end_node()})
        if (end != nullptr && end->kind() == kGKindFixedRadiusCircle && shares_class_with_radius_dimension(end))
          return 1;
    if (circle_curvature_against_concave_stretch(*this, d)) return 1;
  }
  if (primary_records.size() == 1 && constraint_records.empty() && primary_records[0]->g_node != nullptr &&
      is_set_kind(primary_records[0]->g_node->kind()))
    return 1;
  bool supported_secondary = false;
  for (const auto& r : secondary_records)
    supported_secondary =
        supported_secondary || (r != nullptr && r->g_node != nullptr && r->g_node->support_mode() != 0);
  if ((supported_secondary || minimise_requested != 0) && has_inequality) return 1;
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr) continue;
    if (g->can_resolve_method() == 0 || g->status == NOT_RESOLVABLE) return 1;
    // A curve whose offsets or copies include held geometry cannot move as a whole.
    if (zrv2_is_curve_node(g) != 0 && g->is_offset_g_node() == 0 && has_held_derived_node(g)) return 1;
  }
  // A linear pattern whose instances two valued distances both reach measures its pitch twice.
  for (const auto& r : primary_records) {
    ZRV2_g_node* const pattern = r != nullptr && r->g_node != nullptr ? r->g_node->as_linear_pattern_node() : nullptr;
    if (pattern != nullptr && pattern_distances_meet(*this, pattern)) return 1;
  }
  return 0;
}

void ZRV2_subdiagram::order_primary_records() {
  if (primary_records.size() < 2) return;
  const double linear = zrv2_linear_resolution(context);
  const double angular = zrv2_angular_resolution(context);
  const double start = angular > 0.0 ? linear / angular : 0.0;
  const double relative = zrv2_relative_tolerance(context);
  auto node_at = [this](std::size_t k) { return primary_records[k]->g_node; };
  auto swap_into = [this](std::size_t k, std::size_t to) {
    if (k != to) std::swap(primary_records[k]->g_node, primary_records[to]->g_node);
  };
  if (secondary_records.empty()) {
    const ZRV2_vector_2d c(centre[0], centre[1]);
    double best = start;
    std::size_t at = 0;
    bool found = false;
    for (std::size_t k = 0; k < primary_records.size(); ++k) {
      ZRV2_g_node* const g = node_at(k);
      if (g == nullptr) continue;
      any_in_node_or_members(g, [&](ZRV2_g_node* m) {
        if (!has_position(m->kind()) || m->geometry_object() == nullptr) return false;
        const double distance = zrv2_distance_point_to_geometry(c, m->geometry_object());
        if (distance < best) {
          best = distance;
          at = k;
          found = true;
        }
        return false;
      });
    }
    if (found) swap_into(at, 0);
    double best_angle = start;
    found = false;
    for (std::size_t k = 0; k < primary_records.size(); ++k) {
      ZRV2_g_node* const g = node_at(k);
      if (g == nullptr) continue;
      any_in_node_or_members(g, [&](ZRV2_g_node* m) {
        if (!has_direction(m->kind()) || m->geometry_object() == nullptr) return false;
        ZRV2_vector_2d d;
        m->geometry_object()->reference_direction(d, 1);
        const double angle = std::fabs(std::atan2(d.y, d.x));
        if (angle < best_angle) {
          best_angle = angle - relative;
          at = k;
          found = true;
        }
        return false;
      });
    }
    if (found && at > 1) swap_into(at, 1);
  }
  if (secondary_records.size() <= 1) {
    double best = start;
    std::size_t at = 0;
    bool found = false;
    for (std::size_t k = 0; k < primary_records.size(); ++k) {
      ZRV2_g_node* const g = node_at(k);
      ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
      if (geometry == nullptr) continue;
      double radius = -1.0;
      if (g->kind() == kGKindCircle || g->kind() == kGKindFixedRadiusCircle) {
        bool off_centre = false;
        zrv2_walk::for_all_links(g->end_links, [&off_centre](ZRV2_h_node* link) {
          off_centre = off_centre || link->acts_on_circle_centre() == 0;
        });
        if (off_centre) radius = geometry->circle_radius(1);
      } else if (g->kind() == kGKindEllipse) {
        radius = geometry->ellipse_major_radius(1);
      }
      if (radius >= 0.0 && radius < best) {
        best = radius;
        at = k;
        found = true;
      }
    }
    if (found && at >= 3) swap_into(at, 2);
  }
}

int ZRV2_subdiagram::renormalise_walk_test() {
  for (const auto& c : constraint_records) {
    ZRV2_d_node* const d = d_node_of(c.get());
    if (d == nullptr || d->is_renormalise() == 0) continue;
    if (context == nullptr) return 0;
    ZRV2_auto_flag mark(&context->flag_pool);
    const bool answer = renormalise_walk(d->first_end_node(), nullptr, mark, true);
    renormalise_walk(d->first_end_node(), nullptr, mark, false);
    return answer ? 1 : 0;
  }
  return 0;
}

void ZRV2_subdiagram::fill_column_scales(Tarnis::zrv2::matrix::v1::vector& scales, double value) {
  scales.fill(value);
  const double relative = zrv2_relative_tolerance(context);
  for (const auto& r : primary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr || g->kind() != kGKindUniScalableSet || r->freedom_count <= 3 || r->is_fixed(3) != 0) continue;
    const int column = *r->column_ptr(3);
    if (column < 0 || column >= scales.size() || r->derivative_context == nullptr) continue;
    const double a = std::fabs(r->derivative_context->scale_factor);
    if (a < 1.0 && a >= relative) scales[static_cast<std::size_t>(column)] = value / a;
  }
}

int ZRV2_subdiagram::secondary_all_fixed() {
  if (secondary_fixed_cache == 0) return 1;
  if (secondary_fixed_cache == 1) return 0;
  if (all_freedoms_accounted == 0 || secondary_records.size() <= 2) {
    secondary_fixed_cache = 1;
    return 0;
  }
  for (const auto& r : secondary_records) {
    ZRV2_g_node* const g = r != nullptr ? r->g_node : nullptr;
    if (g == nullptr) continue;
    if (zrv2_is_internal_kind(g->kind()) || (g->is_fixed_or_frozen() == 0 && g->status != WELL_DEF)) {
      secondary_fixed_cache = 1;
      return 0;
    }
  }
  secondary_fixed_cache = 0;
  return 1;
}

int ZRV2_subdiagram::is_partially_active(ZRV2_subdiagram_c_record* record) {
  if (record == nullptr || record->highest_state() != ZRV2_subdiagram_c_record::kStateActive) return 0;
  for (std::int32_t s : record->states)
    if (s < ZRV2_subdiagram_c_record::kStateActive) return 1;
  return 0;
}

ZRV2_p_node* ZRV2_subdiagram::release_pair_record(ZRV2_pair_record* pair) {
  if (pair == nullptr || pair->help_point == nullptr || pair->d_node == nullptr) return nullptr;
  pair->help_point->set_status(2, 0);
  // The help point goes free again and forgets the pair constraint that drove it; a value constraint
  // it had before the attempt (a reused pair) is its own and stays.
  ZRV2_p_node* const help = pair->help_point;
  if (pair->reused == 0) {
    if (help->fixing_constraint() == pair->d_node) help->set_fixing_link(nullptr);
    help->fixity = kFixityFree;
  }
  ZRV2_p_node* const p = zrv2_find_p_node(pair->d_node->second_end_node(), pair->d_node);
  if (p != nullptr && p->parameter_determined()) pair->d_node->d_flags |= ZRV2_d_node::kHelpParameterLinks;
  else pair->d_node->d_flags &= ~ZRV2_d_node::kHelpParameterLinks;
  return p;
}

int ZRV2_subdiagram::line_through_class_point(ZRV2_d_node* d, int mode) {
  if (d == nullptr) return 0;
  ZRV2_g_node* const a = d->first_end_node();
  ZRV2_g_node* const b = d->second_end_node();
  if (a == nullptr || b == nullptr) return 0;
  int answer = 0;
  zrv2_walk::for_all_links(b->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const line = zrv2_walk::far_node(link);
    if (answer != 0 || c == nullptr || c->kind != COINCIDENT || line == nullptr || line->kind() != kGKindLine) return;
    const bool in_class = mode == 3 ? line->opposite_direction_class(a) != 0 : line->same_direction_class(a) != 0;
    if (!in_class) return;
    zrv2_walk::for_all_links(line->end_links, [&](ZRV2_h_node* inner) {
      ZRV2_d_node* const ic = zrv2_walk::constraint_of(inner);
      ZRV2_g_node* const p = zrv2_walk::far_node(inner);
      if (ic != nullptr && ic->kind == COINCIDENT && p != nullptr && p->kind() == kGKindPoint &&
          p->same_location_class(a) != 0)
        answer = 1;
    });
  });
  return answer;
}

int zrv2_turns_clockwise(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr || a->geometry_object() == nullptr || b->geometry_object() == nullptr) return 0;
  ZRV2_vector_2d da, db;
  a->geometry_object()->line_direction(da, 1);
  b->geometry_object()->line_direction(db, 1);
  return cross(da, db) < 0.0 ? 1 : 0;
}

bool ZRV2_g_node::support_partner_in_primary_set(ZRV2_subdiagram* subdiagram) {
  if (subdiagram == nullptr || support_mode() == 0) return false;
  bool found = false;
  zrv2_walk::for_all_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const partner = link->star_partner();
    ZRV2_g_node* const set = partner != nullptr ? partner->containing_set(0) : nullptr;
    found = found || (set != nullptr && subdiagram->contains_g_node(set, 0, 1) != 0);
  });
  return found;
}
