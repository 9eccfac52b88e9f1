// Two passes of the symmetry rule before its gate.
//
// Spline pairs: two splines of one definition whose defining points are pairwise mirror images about
// one axis are mirror images themselves.
// Chords: a circle centred on a line L meets a line perpendicular to L in two points, which the
// reflection about L swaps; they are mirror images about L, or one point when they lie on the same
// side of the centre. The lines L are the axes of the symmetric configurations and the fixed lines.

#include <vector>

#include "evaluate/model_statistics.h"
#include "manager/auto_flag.h"
#include "nodes/constraints/symmetry_queries.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_pass_common.h"
#include "prune/symmetry_passes.h"
#include "splines/ic_node.h"
#include "splines/spline_definition.h"

using namespace zrv2_symmetry_pass;

namespace {

// A condition that puts the spline through a point.
bool point_condition(ZRV2_ic_node* c) { return c != nullptr && c->type() == ZRV_BS_ITYPE_G_COI; }

// The first defining point of a spline: its first point condition's geometry when interpolated, else
// its first control point.
ZRV2_g_node* first_defining_point(ZRV2_g_node* s) {
  if (s->is_interpolated_spline() != 0) {
    ZRV2_ic_node* const c = s->get_interp_condition(0, 0);
    return point_condition(c) ? c->effective_g_node() : nullptr;
  }
  return s->get_control_point_node(0);
}

// b is an instance of a in one circular pattern: a PATTERN relation of a's to a circular pattern
// leads to b's class. A pattern whose instance count is not known counts too: such a pair is left to
// the pattern rules rather than tied here.
bool zrv2_same_circular_pattern_instances(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return false;
  bool found = false;
  zrv2_walk::for_active_links(a->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    if (found || d == nullptr || d->kind != PATTERN) return;
    ZRV2_g_node* const pattern = d->get_star_third_end();
    if (is_kind(pattern, kGKindCircularPattern) && one_class(link->star_partner(), b)) found = true;
  });
  return found;
}

// The offset of x's reference point from m's line point along m.
double along(ZRV2_g_node* x, ZRV2_g_node* m) { return dot(minus(point_of(x), line_point_of(m)), direction_of(m)); }

}  // namespace

// ---- Pass 5 ----

int zrv2_symmetric_splines_from_points(ZRV2_g_node* s, ZRV2_g_node* d, ZRV2_stack<ZRV2_g_node>& p,
                                       ZRV2_stack<ZRV2_g_node>& q, ZRV2_d_node_list* list) {
  const std::size_t n = p.count();
  if (n == 0 || n != q.count()) return 0;
  ZRV2_g_node* const p0 = p.pop();
  ZRV2_g_node* const q0 = q.pop();
  if (p0 == nullptr || q0 == nullptr) return 0;
  int result = 0;
  for (const Link& spoke : links_of(p0, SYMMETRY)) {
    if (!one_class(spoke.link->star_partner(), q0)) continue;
    ZRV2_g_node* const x = spoke.d->get_star_third_end();
    if (x == nullptr || zrv2_has_symmetry_between(s, d, x) != 0) continue;
    bool all = true;
    for (std::size_t i = 0; i + 1 < n && all; ++i) {
      ZRV2_g_node* const r = p.at(i);
      ZRV2_g_node* const t = q.at(i);
      ZRV2_g_node* const m = r != nullptr ? zrv2_find_mirror_image(r, x, 1, nullptr) : nullptr;
      all = m != nullptr && one_class(m, t);
    }
    if (all && s->new_constraint(d, SYMMETRIC, list, x, 1, nullptr) != nullptr) result = 1;
  }
  return result;
}

int zrv2_symmetric_splines_by_conditions(ZRV2_g_node* s, ZRV2_g_node* d, ZRV2_d_node_list* list) {
  const int n = s->interp_condition_count();
  if (n <= 0) return 0;
  ZRV2_stack<ZRV2_g_node> p;
  ZRV2_stack<ZRV2_g_node> q;
  for (int i = 0; i < n; ++i) {
    ZRV2_ic_node* const cs = s->get_interp_condition(i, 0);
    ZRV2_ic_node* const cd = d->get_interp_condition(i, 0);
    if (!point_condition(cs) || !point_condition(cd)) return 0;
    p.push(cs->effective_g_node());
    q.push(cd->effective_g_node());
  }
  return zrv2_symmetric_splines_from_points(s, d, p, q, list);
}

int zrv2_symmetric_splines_by_control_points(ZRV2_g_node* s, ZRV2_g_node* d, ZRV2_d_node_list* list) {
  const int n = s->control_point_total();
  if (n <= 0) return 0;
  if (n == s->interp_condition_count()) {
    bool missing = false;
    bool all_internal = true;
    for (int i = 0; i < n; ++i) {
      ZRV2_g_node* const a = s->get_control_point_node(i);
      ZRV2_g_node* const b = d->get_control_point_node(i);
      if (a == nullptr || b == nullptr) {
        missing = true;
        break;
      }
      if (!a->is_internal() || !b->is_internal()) all_internal = false;
    }
    if (missing || all_internal) return zrv2_symmetric_splines_by_conditions(s, d, list);
  }
  ZRV2_stack<ZRV2_g_node> p;
  ZRV2_stack<ZRV2_g_node> q;
  for (int i = 0; i < n; ++i) {
    p.push(s->get_control_point_node(i));
    q.push(d->get_control_point_node(i));
  }
  return zrv2_symmetric_splines_from_points(s, d, p, q, list);
}

int zrv2_prune_symmetry_spline_pairs(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                     ZRV2_manager_globals* context) {
  if (unknown == nullptr || context == nullptr || unknown->head == nullptr) return 0;
  std::vector<ZRV2_g_node*> splines;
  ZRV2_node* const head = unknown->head;
  ZRV2_node* node = head;
  do {
    ZRV2_g_node* const g = node->as_g_node();
    if (is_kind(g, kGKindSpline)) splines.push_back(g);
    node = node->next;
  } while (node != nullptr && node != head);
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  if (!zrv2_walk::usable(mark)) return 0;
  int result = 0;
  // From the top of the collection: the last spline of the list first.
  for (auto it = splines.rbegin(); it != splines.rend(); ++it) {
    ZRV2_g_node* const s = *it;
    mark.mark(s);
    ZRV2_g_node* const point = first_defining_point(s);
    if (point == nullptr) continue;
    for (const Link& spoke : links_of(point, SYMMETRY)) {
      ZRV2_g_node* const c = spoke.link->star_partner();
      for (const Link& dependence : links_of(c, DEPENDENCE)) {
        ZRV2_g_node* const d = dependence.far;
        if (!is_kind(d, kGKindSpline) || mark.is_marked(d) || one_class(d, s)) continue;
        const int definition = zrv2_spline_same_definition(s, d);
        if (definition == 0 || definition == 2) continue;
        const int paired = s->is_interpolated_spline() != 0 && d->is_interpolated_spline() != 0
                               ? zrv2_symmetric_splines_by_conditions(s, d, internal)
                               : zrv2_symmetric_splines_by_control_points(s, d, internal);
        if (paired != 0) result = 1;
      }
    }
  }
  return result;
}

// ---- Pass 6 ----

bool zrv2_chord_points_same_side(ZRV2_g_node* p3, ZRV2_g_node* f, ZRV2_g_node* w, ZRV2_g_node* v, ZRV2_g_node* m) {
  if (p3 == nullptr || f == nullptr || w == nullptr || v == nullptr || m == nullptr) return false;
  const double linear = linear_of(m);
  const double a = along(p3, m) - along(f, m);
  const double b = along(w, m) - along(v, m);
  return (a < linear && b < linear) || (a > -linear && b > -linear);
}

int zrv2_prune_symmetry_chords_of_line(ZRV2_g_node* line, ZRV2_d_node_list* list) {
  if (line == nullptr) return 0;
  int result = 0;
  for (const Link& on_line : links_of(line, COINCIDENT)) {
    ZRV2_g_node* const n = on_line.far;
    ZRV2_stack<ZRV2_h_node> boundary;
    n->collect_relation_boundary_of_kind(1, COINCIDENT, boundary);
    const Links r = from_stack(boundary);
    for (const Link& entry : r) {
      ZRV2_g_node* const f = entry.link->owner_node();
      ZRV2_g_node* const p3 = entry.far;
      if (!is_circle(f)) continue;
      for (const Link& through : links_of(p3, COINCIDENT)) {
        ZRV2_g_node* const m = through.far;
        if (!is_line(m) || !opposite_direction(m, line)) continue;
        for (const Link& second : links_of(m, COINCIDENT)) {
          ZRV2_g_node* const o = second.far;
          if (one_class(o, p3) || p3->mirrors_through(o, line) != 0) continue;
          const Link* match = nullptr;
          for (const Link& other : r) {
            ZRV2_g_node* const v = other.link->owner_node();
            if (!one_class(v, f) && v != f) continue;
            if (!one_class(other.far, o) || zrv2_same_circular_pattern_instances(p3, o)) continue;
            match = &other;
            break;
          }
          if (match == nullptr) continue;
          if (zrv2_chord_points_same_side(p3, f, match->far, match->link->owner_node(), m)) {
            if (p3->add_constraint(IDENTICAL, o, list, nullptr, nullptr) != nullptr) result = 1;
          } else if (p3->new_constraint(o, SYMMETRIC, list, line, 1, nullptr) != nullptr) {
            if (line->global_data != nullptr) line->global_data->count_constraint(SYMMETRIC);
            result = 1;
          }
        }
      }
    }
  }
  return result;
}

int zrv2_prune_symmetry_chords(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_manager_globals* context) {
  if (context == nullptr) return 0;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  if (!zrv2_walk::usable(mark)) return 0;
  int result = 0;
  walk_list(internal, [&](ZRV2_d_node* d) {
    if (d->kind != AXIS_SYMMETRY) return false;
    ZRV2_g_node* const l = d->first_end_node();
    if (!is_line(l) || mark.is_marked(l)) return false;
    l->mark_identity_group(mark, nullptr, nullptr);
    result |= zrv2_prune_symmetry_chords_of_line(l, internal);
    return false;
  });
  if (unknown != nullptr && unknown->head != nullptr) {
    ZRV2_node* const head = unknown->head;
    ZRV2_node* node = head;
    do {
      ZRV2_node* const next = node->next;
      ZRV2_g_node* const l = node->as_g_node();
      if (is_line(l) && l->is_fixed() && !mark.is_marked(l)) {
        l->mark_identity_group(mark, nullptr, nullptr);
        result |= zrv2_prune_symmetry_chords_of_line(l, internal);
      }
      node = next;
    } while (node != nullptr && node != head);
  }
  return result;
}
