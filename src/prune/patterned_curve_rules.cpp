// Patterned conics and splines: the defining points of two curve instances of one pattern relation
// are related point by point (rule loop), point relations the curve relation carries are released
// and each group of patterned splines keeps one set of natural end conditions (pattern tail).

#include "prune/patterned_curve_rules.h"

#include <cstdint>
#include <vector>

#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/geometry/conic_g_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/node_reads.h"
#include "prune/coincident_curve_rules.h"
#include "prune/pattern_rule_helpers.h"
#include "prune/pattern_rules.h"
#include "sets/patterned_d_node.h"
#include "splines/ic_node.h"
#include "splines/spline_definition.h"

using namespace zrv2_pattern_rules;

namespace {

// A pattern relation between two curves: the star, its two instances, its pattern and its step
// from the first instance to the second.
struct curve_pair {
  ZRV2_star_node* star;
  ZRV2_g_node* first;
  ZRV2_g_node* second;
  ZRV2_g_node* pattern;
  std::int32_t step;
};

// The pattern star behind g when all six end links of its spokes are active, with its instances,
// pattern and step.
bool active_pattern_star(ZRV2_g_node* g, curve_pair* out) {
  if (g == nullptr || g->as_pattern_star() == nullptr) return false;
  ZRV2_star_node* const star = zrv2_as_star(g);
  if (star == nullptr || star->all_spokes_active() == 0) return false;
  ZRV2_g_node* const first = star->first_end();
  ZRV2_g_node* const second = star->second_end();
  ZRV2_g_node* const pattern = star->third_end();
  if (first == nullptr || second == nullptr || as_pattern(pattern) == nullptr) return false;
  std::int32_t step = 0;
  if (!step_count(star->third_spoke, first, second, &step)) return false;
  *out = curve_pair{star, first, second, pattern, step};
  return true;
}

// A PATTERNED relation of `step` from a to b through the pattern, when no path through the pattern
// joins them yet and the three are all fixed or one of them can move. 1 when added.
int relate_points(ZRV2_g_node* a, ZRV2_g_node* b, const curve_pair& c, ZRV2_d_node_list* list) {
  if (a == nullptr || b == nullptr || list == nullptr) return 0;
  if (a->find_constraint_path(b, c.pattern, nullptr, nullptr, nullptr, 0) != 0) return 0;
  if (a->all_fixed_or_any_movable_3(b, c.pattern) == 0) return 0;
  return zrv2_add_patterned_d_node(a, b, c.pattern, c.step, list, nullptr) != nullptr ? 1 : 0;
}

using zrv2_node_reads::is_spline_node;

// g is one of the spline's control points, or in the identity class of one.
bool is_control_point_of(ZRV2_g_node* spline, ZRV2_g_node* g) {
  for (int i = 0, n = spline->control_point_total(); i < n; ++i) {
    ZRV2_g_node* const cp = spline->get_control_point_node(i);
    if (cp != nullptr && (cp == g || same_identity(cp, g))) return true;
  }
  return false;
}

// Relating mode: the i-th defining points of both splines. Interpolated splines relate their
// conditions of one type (the conditions' own pattern relation); others, and conditions that are
// missing, relate the defining points by a PATTERNED relation.
int relate_spline_points(const curve_pair& c, ZRV2_d_node_list* list) {
  const bool by_conditions = c.first->is_interpolated_spline() != 0 && c.second->is_interpolated_spline() != 0;
  int changed = 0;
  for (int i = 0, n = zrv2_spline_defining_point_count(c.first, c.second); i < n; ++i) {
    ZRV2_ic_node* const ca = by_conditions ? c.first->get_interp_condition(i, 1) : nullptr;
    ZRV2_ic_node* const cb = by_conditions ? c.second->get_interp_condition(i, 1) : nullptr;
    if (ca != nullptr && cb != nullptr) {
      if (ca->type() == cb->type()) {
        if (ca->relate_patterned(cb, c.pattern, c.step) != 0) changed = 1;
      } else {
        // Conditions of different types cannot be carried onto one another.
        c.first->set_status(NOT_RESOLVABLE, 0);
        c.second->set_status(NOT_RESOLVABLE, 0);
      }
      continue;
    }
    ZRV2_g_node* const a = zrv2_spline_defining_point(c.first, i, c.second);
    ZRV2_g_node* const b = zrv2_spline_defining_point(c.second, i, c.first);
    if (relate_points(a, b, c, list) != 0) changed = 1;
  }
  return changed;
}

// Pruning mode: the geometries of the i-th interpolation conditions of a spline not defined by them
// (control points aside) are carried onto one another by the spline relation; a path of the
// pattern's relations of the spline's step between them repeats it, and its first relation goes.
int prune_condition_points(const curve_pair& c) {
  const bool first_by_conditions = c.first->is_interpolated_spline() != 0;
  const bool second_by_conditions = c.second->is_interpolated_spline() != 0;
  if (first_by_conditions && second_by_conditions) return 0;
  const int n = c.first->interp_condition_count();
  if (first_by_conditions && n != c.second->interp_condition_count()) return 0;
  int changed = 0;
  for (int i = 0; i < n; ++i) {
    ZRV2_ic_node* const ca = c.first->get_interp_condition(i, 0);
    ZRV2_ic_node* const cb = c.second->get_interp_condition(i, 0);
    ZRV2_g_node* const a = ca != nullptr ? ca->g_node() : nullptr;
    ZRV2_g_node* const b = cb != nullptr ? cb->g_node() : nullptr;
    if (a == nullptr || b == nullptr || is_control_point_of(c.first, a) || is_control_point_of(c.second, b)) continue;
    int length = 0;
    ZRV2_stack<ZRV2_g_node> stars;
    if (a->find_constraint_path(b, c.pattern, &length, nullptr, &stars, 0) == 0 || length != c.step) continue;
    // The newest entry is the star of the path's first step, the one leaving a.
    ZRV2_star_node* const first = zrv2_as_star(stars.at(0));
    if (first != nullptr && first->release_spokes(PRUNED) != 0) changed = 1;
  }
  return changed;
}

}  // namespace

int zrv2_pattern_conic_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* list) {
  int changed = 0;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    curve_pair c{};
    if (!active_pattern_star(g, &c)) continue;
    ZRV2_g_node* const v1 = c.first->as_conic_g_node();
    ZRV2_g_node* const v2 = c.second->as_conic_g_node();
    if (v1 == nullptr || v2 == nullptr) continue;
    if (!static_cast<ZRV2_conic_g_node*>(v1)->same_definition(static_cast<ZRV2_conic_g_node*>(v2))) continue;
    for (int i = 0, n = v1->control_point_total(); i < n; ++i)
      if (relate_points(v1->get_control_point_node(i), v2->get_control_point_node(i), c, list) != 0) changed = 1;
  }
  return changed;
}

// Mode 0 relates the defining points of patterned splines (rule loop); mode 1 releases the relations
// of condition points that the spline relation carries (pattern tail).
int zrv2_pattern_spline_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, int mode) {
  int changed = 0;
  for (ZRV2_g_node* g : geometries_of(unknown)) {
    curve_pair c{};
    if (!active_pattern_star(g, &c) || !is_spline_node(c.first) || !is_spline_node(c.second)) continue;
    // 0: different definitions; 2: the same knots only in reverse, so the i-th points do not match.
    const int definition = zrv2_spline_same_definition(c.first, c.second);
    if (definition == 0 || definition == 2) continue;
    if ((mode == 0 ? relate_spline_points(c, internal) : prune_condition_points(c)) != 0) changed = 1;
  }
  return changed;
}

// The rule loop's step for patterned conics: their control points are related one by one.
int zrv2_pattern_spline_defining_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  return zrv2_pattern_conic_points(unknown, internal);
}

void zrv2_collect_pattern_nodes(ZRV2_g_node_list* unknown, ZRV2_stack<ZRV2_g_node>& out) {
  for (ZRV2_g_node* g : geometries_of(unknown))
    if ((is_kind(g, kGKindLinearPattern) || is_kind(g, kGKindCircularPattern)) && g->as_pattern_node() != nullptr)
      out.push(g->as_pattern_node());
}

void zrv2_prune_patterned_spline_groups(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  ZRV2_stack<ZRV2_g_node> patterns;
  zrv2_collect_pattern_nodes(unknown, patterns);
  ZRV2_stack<ZRV2_g_node> splines;
  while (ZRV2_g_node* const p = patterns.pop()) {
    zrv2_walk::for_active_links(p->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d->kind != PATTERN) return;
      ZRV2_g_node* const first = d->get_star_first_end();
      if (is_spline_node(first)) splines.push(first);
    });
  }
  zrv2_prune_spline_instance_groups(splines, context);
}

void zrv2_prune_spline_instance_groups(ZRV2_stack<ZRV2_g_node>& splines, ZRV2_manager_globals* context) {
  if (context == nullptr || splines.empty()) return;
  // Every member of a group is marked as it is collected; the mark's end clears them all.
  ZRV2_auto_reset_flag met(&context->flag_pool);
  if (!zrv2_walk::usable(met)) return;
  for (std::size_t i = 0; i < splines.count(); ++i) {
    ZRV2_g_node* const s = splines.at(i);
    if (met.is_marked(s) || s->is_interpolated_spline() != 0) continue;
    ZRV2_stack<ZRV2_g_node> reached;
    s->collect_pattern_instances(reached, nullptr, met, 3, 0, nullptr);
    ZRV2_stack<ZRV2_g_node> group;
    for (std::size_t j = reached.count(); j-- > 0;)
      if (is_spline_node(reached.at(j))) group.push(reached.at(j));
    if (group.count() > 1) zrv2_prune_spline_group_ends(group);
  }
}

void zrv2_prune_spline_group_ends(ZRV2_stack<ZRV2_g_node>& group) { zrv2_prune_duplicate_natural_ends(group); }
