// Lines aligned by fixed points (L29) and two tail rules on tangencies (T21, T22).
//
// L29: a movable line through two fixed points has its direction settled by them; when that
// direction is the one of the first fixed vertical line of the system, or at a right angle to it,
// the relation is made explicit by an implied internal PARALLEL or PERPENDICULAR, and the incidence
// of the second fixed point, which the relation then implies, is released PRUNED. The recognition
// reports a change only when it added a constraint, and the added relation puts the line into the
// fixed line's direction class, which it skips: it cannot restart the loop twice for a line.
//
// T21: three mutually tangent curves that a fourth geometry touches all together; one tangency is
// implied by the two others. T22: a tangency to a line implied by a tangency to a second line that
// touches the same curve at the same point.

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "geometry/queries/help_point_placement.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
bool in_class_of(const ZRV2_g_node* g, const ZRV2_g_node* of) {
  return g != nullptr && (g == of || same_identity_class(g, of));
}

double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

V unit(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : V(0.0, 0.0);
}

V point_at(ZRV2_g_node* g, int transformed) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr)
    geometry->point_position(p, transformed);
  return p;
}

V direction_at(ZRV2_g_node* g, int transformed) {
  V d;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr)
    geometry->reference_direction(d, transformed);
  return unit(d);
}

// False only when the sense of p1 -> p2 along the line reverses between the application's reading
// of the positions and the current one, beyond the angular resolution.
bool keeps_order_along(ZRV2_g_node* p1, ZRV2_g_node* p2, ZRV2_g_node* line) {
  const double w = angular_of(line);
  double sense[2];
  for (int transformed = 0; transformed < 2; ++transformed) {
    const V a = point_at(p1, transformed);
    const V b = point_at(p2, transformed);
    const V u = unit(V(b.x - a.x, b.y - a.y));
    const V d = direction_at(line, transformed);
    sense[transformed] = u.x * d.x + u.y * d.y;
  }
  return !((sense[0] > w && sense[1] < -w) || (sense[0] < -w && sense[1] > w));
}

// N is tangent to a circle at a point that also lies on a line of R's direction class.
bool zrv2_line_tangent_at_parallel_point(ZRV2_g_node* n, ZRV2_g_node* r) {
  ZRV2_stack<ZRV2_h_node> tangents;
  n->collect_constraints_of_kind(TANGENT, tangents);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const k = far_node(tangents.at(i));
    if (!is_circle(k)) continue;
    ZRV2_stack<ZRV2_h_node> on_k;
    k->collect_constraints_of_kind(COINCIDENT, on_k);
    for (std::size_t j = 0; j < on_k.count(); ++j) {
      ZRV2_g_node* const p = far_node(on_k.at(j));
      if (!is_kind(p, kGKindPoint) || p->find_coincident_constraint(n, nullptr, nullptr) == 0) continue;
      ZRV2_stack<ZRV2_h_node> on_p;
      p->collect_constraints_of_kind(COINCIDENT, on_p);
      for (std::size_t m = 0; m < on_p.count(); ++m) {
        ZRV2_g_node* const x = far_node(on_p.at(m));
        if (is_kind(x, kGKindLine) && x->same_direction_class(r) != 0) return true;
      }
    }
  }
  return false;
}

// The first fixed line of the list whose direction is parallel to the y axis.
bool is_fixed_vertical_line(ZRV2_g_node* r) {
  return r->is_fixed_direct() && r->geometry_object() != nullptr &&
         zrv2_is_parallel_to_direction(V(0.0, 1.0), r->geometry_object());
}

ZRV2_g_node* first_fixed_vertical_line(const std::vector<ZRV2_g_node*>& lines) {
  for (ZRV2_g_node* r : lines)
    if (is_fixed_vertical_line(r)) return r;
  return nullptr;
}

// One movable line against R: 1 when a constraint was added.
int align_line_by_fixed_points(ZRV2_g_node* n, ZRV2_g_node* r, ZRV2_d_node_list* internal) {
  ZRV2_stack<ZRV2_h_node> coincident;
  n->collect_constraints_of_kind(COINCIDENT, coincident);
  if (coincident.count() < 2) return 0;
  const double linear = linear_of(n);
  ZRV2_g_node* first = nullptr;
  V p1;
  for (std::size_t i = 0; i < coincident.count(); ++i) {
    ZRV2_g_node* const far = far_node(coincident.at(i));
    if (!is_kind(far, kGKindPoint)) continue;
    ZRV2_g_node* const fixed = far->find_fixed_through_identities(nullptr, nullptr);
    if (fixed == nullptr) continue;
    const V at = point_at(fixed, 1);
    if (first == nullptr) {
      first = fixed;
      p1 = at;
      continue;
    }
    if (std::hypot(at.x - p1.x, at.y - p1.y) <= linear) continue;
    const V u = unit(V(at.x - p1.x, at.y - p1.y));
    ZRV2_geometry* const reference = r->geometry_object();
    int kind = -1;
    if (zrv2_is_parallel_to_direction(u, reference) && keeps_order_along(first, fixed, r)) kind = PARALLEL;
    else if (zrv2_is_perpendicular_to_direction(u, reference) && !zrv2_line_tangent_at_parallel_point(n, r))
      kind = PERPENDICULAR;
    // The first usable pair decides for the line, whether or not it says anything. With the
    // relation, the line's direction and its first fixed point settle it, so the incidence of the
    // second fixed point is implied: it is released PRUNED with its mirror images. The relation is
    // added only when that incidence is an active constraint that can go, else the line would carry
    // both.
    ZRV2_h_node* const second = coincident.at(i);
    ZRV2_d_node* const implied = constraint_of(second);
    if (kind < 0 || implied == nullptr || !second->is_active()) return 0;
    if (n->add_constraint(kind, r, internal, nullptr, nullptr) == nullptr) return 0;
    if (implied->release_with_status(PRUNED) != 0) {
      zrv2_mirror_prune_same_kind_at(implied, n->context, nullptr, nullptr);
      zrv2_mirror_prune_equal_distances_at(implied, n->context, nullptr);
    }
    return 1;
  }
  return 0;
}

// Links of `g` of the kind, copied newest first (stack order).
void collect(ZRV2_g_node* g, int kind, ZRV2_stack<ZRV2_h_node>& out) {
  out.clear();
  g->collect_constraints_of_kind(kind, out);
}

// The constraints of `n` of `kind` lead into the classes of both a and b.
bool touches_both(ZRV2_g_node* n, int kind, ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_stack<ZRV2_h_node> links;
  n->collect_constraints_of_kind(kind, links);
  bool to_a = false;
  bool to_b = false;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const far = far_node(links.at(i));
    to_a = to_a || in_class_of(far, a);
    to_b = to_b || in_class_of(far, b);
  }
  return to_a && to_b;
}

// Whether the contacts of the three tangencies A-B (d_link at A), B-W (g_link at B) and W-A (e_link
// at W) may be one place. Three circles: their centres must lie on one line, which every triple of
// circles touching at one point does. With any other curve among them the help points of the three
// tangencies are placed from their dimension data and alignments, and the two contacts on each
// geometry must agree.
bool tangent_triple_consistent(ZRV2_h_node* d_link, ZRV2_h_node* g_link, ZRV2_h_node* e_link) {
  ZRV2_g_node* const a = d_link->owner_node();
  ZRV2_g_node* const b = g_link->owner_node();
  ZRV2_g_node* const w = e_link->owner_node();
  ZRV2_g_node* const a_at_e = far_node(e_link);
  if (a == nullptr || b == nullptr || w == nullptr || a_at_e == nullptr) return false;
  if (!is_circle(a) || !is_circle(b) || !is_circle(w)) {
    ZRV2_d_node* const d = constraint_of(d_link);
    ZRV2_d_node* const g = constraint_of(g_link);
    ZRV2_d_node* const e = constraint_of(e_link);
    if (d == nullptr || g == nullptr || e == nullptr) return false;
    return zrv2_three_tangencies_consistent(a->geometry_object(), b->geometry_object(), a_at_e->geometry_object(),
                                            w->geometry_object(), d->dimension_data(), g->dimension_data(),
                                            e->dimension_data(), zrv2_d_node_sense(d, 2), zrv2_d_node_sense(g, 2),
                                            zrv2_d_node_sense(e, 2));
  }
  const V ca = point_at(a, 1);
  const V cb = point_at(b, 1);
  const V cw = point_at(w, 1);
  const V u = V(cb.x - ca.x, cb.y - ca.y);
  const V v = V(cw.x - ca.x, cw.y - ca.y);
  const double nu = std::hypot(u.x, u.y);
  const double nv = std::hypot(v.x, v.y);
  const double linear = linear_of(a);
  if (nu <= linear || nv <= linear) return true;
  return std::fabs(u.x * v.y - u.y * v.x) / (nu * nv) <= angular_of(a);
}

int prune_tangent_triangle(ZRV2_g_node* a, ZRV2_manager_globals* context) {
  ZRV2_stack<ZRV2_h_node> a_tangents;
  collect(a, TANGENT, a_tangents);
  if (a_tangents.count() < 2) return 0;
  int released = 0;
  for (std::size_t i = 0; i < a_tangents.count(); ++i) {
    ZRV2_h_node* const d_link = a_tangents.at(i);
    ZRV2_g_node* const b = far_node(d_link);
    if (b == nullptr || is_kind(b, kGKindLine) || !d_link->is_active()) continue;
    ZRV2_stack<ZRV2_h_node> b_tangents;
    collect(b, TANGENT, b_tangents);
    bool done = false;
    for (std::size_t j = 0; j < b_tangents.count() && !done; ++j) {
      ZRV2_h_node* const g_link = b_tangents.at(j);
      ZRV2_d_node* const g = constraint_of(g_link);
      ZRV2_g_node* const w = far_node(g_link);
      if (g == nullptr || w == nullptr || in_class_of(w, a) || !g_link->is_active()) continue;
      ZRV2_stack<ZRV2_h_node> w_tangents;
      collect(w, TANGENT, w_tangents);
      for (std::size_t k = 0; k < w_tangents.count() && !done; ++k) {
        ZRV2_h_node* const e_link = w_tangents.at(k);
        ZRV2_d_node* const e = constraint_of(e_link);
        if (e == nullptr || !in_class_of(far_node(e_link), a)) continue;
        if (!tangent_triple_consistent(d_link, g_link, e_link)) continue;
        // A fourth geometry touching all three through constraints of one kind.
        ZRV2_stack<ZRV2_h_node> around;
        w->collect_constraints_of_kinds(TANGENT, COINCIDENT, around);
        for (std::size_t m = 0; m < around.count() && !done; ++m) {
          ZRV2_d_node* const c = constraint_of(around.at(m));
          ZRV2_g_node* const n = far_node(around.at(m));
          if (c == nullptr || n == nullptr || in_class_of(n, a) || in_class_of(n, b)) continue;
          if (!touches_both(n, c->kind, a, b)) continue;
          if (g->release_with_status(PRUNED) != 0) {
            zrv2_mirror_prune_same_kind_at(g, context, e, nullptr);
            zrv2_mirror_prune_equal_distances_at(g, context, e);
            ++released;
          }
          done = true;
        }
      }
    }
  }
  return released;
}

bool is_tangent_pair_curve(const ZRV2_g_node* g) {
  return is_kind(g, kGKindEllipse) || is_kind(g, kGKindParametric) || is_kind(g, kGKindSpline) ||
         is_kind(g, kGKindConic);
}

int prune_shared_contact_tangent(ZRV2_g_node* e) {
  ZRV2_stack<ZRV2_h_node> on_e;
  collect(e, COINCIDENT, on_e);
  ZRV2_stack<ZRV2_h_node> tangents;
  collect(e, TANGENT, tangents);
  if (on_e.count() < 1 || tangents.count() < 2) return 0;
  int released = 0;
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const l1 = far_node(tangents.at(i));
    if (!is_kind(l1, kGKindLine)) continue;
    ZRV2_stack<ZRV2_h_node> l1_tangents;
    collect(l1, TANGENT, l1_tangents);
    if (l1_tangents.count() < 2) continue;
    for (std::size_t j = i + 1; j < tangents.count(); ++j) {
      ZRV2_g_node* const l2 = far_node(tangents.at(j));
      if (!is_kind(l2, kGKindLine) || in_class_of(l2, l1)) continue;
      for (std::size_t k = 0; k < on_e.count(); ++k) {
        ZRV2_g_node* const p = far_node(on_e.at(k));
        if (!is_kind(p, kGKindPoint) || p->find_coincident_constraint(l1, nullptr, nullptr) == 0 ||
            p->find_coincident_constraint(l2, nullptr, nullptr) == 0)
          continue;
        for (std::size_t m = 0; m < l1_tangents.count(); ++m) {
          ZRV2_g_node* const g = far_node(l1_tangents.at(m));
          if (!(is_circle(g) || is_kind(g, kGKindEllipse)) || p->find_coincident_constraint(g, nullptr, nullptr) == 0)
            continue;
          ZRV2_h_node* found = nullptr;
          if (zrv2_find_tangent_in_class(l2, g, &found, nullptr) == 0 || found == nullptr) continue;
          if (ZRV2_d_node* const t = constraint_of(found); t != nullptr && t->release_with_status(PRUNED) != 0)
            ++released;
        }
      }
    }
  }
  return released;
}

// The g_nodes of the list whose kind the filter takes, in list order.
template <class F>
std::vector<ZRV2_g_node*> nodes_of(ZRV2_g_node_list* unknown, F&& take) {
  std::vector<ZRV2_g_node*> out;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (take(g)) out.push_back(g);
  });
  return out;
}

// Runs `rule` once per identity group of the nodes, under a visit mark.
template <class F>
int once_per_identity_group(ZRV2_g_node_list* unknown, const std::vector<ZRV2_g_node*>& nodes, F&& rule) {
  if (nodes.empty()) return 0;
  ZRV2_auto_reset_flag mark(static_cast<ZRV2_g_node*>(unknown->head));
  int result = 0;
  for (ZRV2_g_node* g : nodes) {
    if (usable(mark) && mark.is_marked(g)) continue;
    if (usable(mark)) g->mark_identity_group(mark, nullptr, nullptr);
    result += rule(g);
  }
  return result;
}

}  // namespace

namespace {

// The recognition of the rule: 1 when an implied PARALLEL or PERPENDICULAR was added.
int zrv2_align_lines_by_fixed_points(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  // Most models have no fixed vertical line: the lines are gathered only once one is seen.
  bool any_reference = false;
  unknown->for_each_flat([&any_reference](ZRV2_g_node* g) {
    if (!any_reference && is_kind(g, kGKindLine) && is_fixed_vertical_line(g)) any_reference = true;
  });
  if (!any_reference) return 0;
  const std::vector<ZRV2_g_node*> lines = nodes_of(unknown, [](ZRV2_g_node* g) { return is_kind(g, kGKindLine); });
  ZRV2_g_node* const r = first_fixed_vertical_line(lines);
  if (r == nullptr) return 0;
  int result = 0;
  for (ZRV2_g_node* n : lines) {
    if (n == r || n->is_fixed_direct()) continue;
    if (n->same_direction_class(r) != 0 || n->opposite_direction_class(r) != 0) continue;
    result |= align_line_by_fixed_points(n, r, internal);
  }
  return result;
}

}  // namespace

int zrv2_prune_point_aligned_lines(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  return zrv2_align_lines_by_fixed_points(unknown, internal);
}

int zrv2_prune_curve_tangencies(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context,
                                ZRV2_model_statistics* counts) {
  if (unknown == nullptr || unknown->head == nullptr || counts == nullptr || counts->tangents == 0) return 0;
  const std::vector<ZRV2_g_node*> curves = nodes_of(unknown, [](ZRV2_g_node* g) {
    const int k = g->kind();
    return k == kGKindCircle || k == kGKindEllipse || k == kGKindParametric || k == kGKindSpline || k == kGKindConic ||
           k == kGKindFixedRadiusCircle || k == kGKindOffsetParametric || k == kGKindOffsetEllipse;
  });
  return once_per_identity_group(unknown, curves, [&](ZRV2_g_node* a) { return prune_tangent_triangle(a, context); });
}

int zrv2_prune_tangent_pairs(ZRV2_g_node_list* unknown, ZRV2_model_statistics* counts) {
  if (unknown == nullptr || unknown->head == nullptr || counts == nullptr || counts->tangents < 2) return 0;
  int released = 0;
  for (ZRV2_g_node* e : nodes_of(unknown, is_tangent_pair_curve)) released += prune_shared_contact_tangent(e);
  return released;
}
