// Circles, ellipses and points that the constraints force onto one another: concentric circles
// (L18), concentric ellipses (L19), points joined through concentric relations (L21) and circles
// around the centre of a circular pattern (L22 and T35). Each merges what it finds by adding
// internal IDENTICAL or CONCENTRIC constraints and answers 1 when the model changed.

#include <algorithm>
#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/model_statistics.h"
#include "foundation/containers/flag.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/containers/short_list.h"
#include "geometry/objects/geometry.h"
#include "graph/all_connected_search.h"
#include "graph/find_path.h"
#include "graph/geometry_graph_algorithms.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

// Relation bit of the concentric relation (CONCENTRIC and identity links of centred geometry).
constexpr std::uint32_t kConcentricRelation = 0x2u;

using zrv2_kinds::is_set_kind;
using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;

double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }

V reference_point_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}

ZRV2_d_node* add_implied(ZRV2_g_node* a, int kind, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  return a->add_constraint(kind, b, list, nullptr, nullptr);
}

// The active links of g, copied: releases move links behind the active ones. A circle has a few
// links, so the copy stays in the caller's frame.
using link_copy = ZRV2_inline_vector<ZRV2_h_node*, 16>;
void copy_active_links(ZRV2_g_node* g, link_copy& out) {
  out.clear();
  for_active_links(g->end_links, [&](ZRV2_h_node* link) { out.push_back(link); });
}

// The circular pattern node behind a PATTERN spoke, or null.
ZRV2_pattern_node* circular_pattern_of(ZRV2_d_node* spoke) {
  ZRV2_g_node* const hub = spoke->star_end_forward_2();
  if (hub == nullptr || hub->kind() != kGKindCircularPattern || hub->as_pattern_node() == nullptr) return nullptr;
  return static_cast<ZRV2_pattern_node*>(hub->as_pattern_node());
}

// The other end of a link for the circle rules: a pattern's star partner, else the partner's owner.
ZRV2_g_node* other_geometry(ZRV2_h_node* link, ZRV2_d_node* d) {
  return d->kind == PATTERN ? link->star_partner() : far_node(link);
}

bool circles_on_pattern_centre(ZRV2_g_node* n, ZRV2_g_node* p, ZRV2_pattern_node* pattern) {
  const double linear = linear_of(n);
  const V centre = reference_point_of(pattern);
  for (ZRV2_g_node* c : {n, p}) {
    const V at = reference_point_of(c);
    if (std::hypot(at.x - centre.x, at.y - centre.y) > linear) return false;
  }
  return true;
}

// A CONCENTRIC of n that already leads into p's identity class.
bool has_concentric_into(ZRV2_g_node* n, ZRV2_g_node* p) {
  ZRV2_stack<ZRV2_h_node> links;
  n->collect_constraints_of_kind(CONCENTRIC, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const far = far_node(links.at(i));
    if (far == p || same_identity_class(far, p)) return true;
  }
  return false;
}

// Step 2 of the concentric-circle rule: circles related by a circular pattern around their centre.
int merge_pattern_circles(ZRV2_g_node* n, ZRV2_g_node* p, ZRV2_d_node* d, ZRV2_d_node_list* list) {
  ZRV2_pattern_node* const pattern = circular_pattern_of(d);
  if (pattern == nullptr) return 0;
  ZRV2_g_node* const z = pattern->reference_node();
  bool c1 = z != nullptr && (z->same_location_class(n) != 0 || z->same_location_class(p) != 0);
  const bool c2 = n->same_location_class(p) != 0;
  if (!c1 && !c2) return 0;
  ZRV2_g_node* const star = d->star_forward();
  if (star != nullptr && star->as_star_node() != nullptr)
    static_cast<ZRV2_star_node*>(star->as_star_node())->release_spokes(PRUNED);
  const double k = d->pattern_value_between(n, p);
  if (!c1 && circles_on_pattern_centre(n, p, pattern)) {
    add_implied(n, CONCENTRIC, pattern, list);
    c1 = true;
  }
  if (k != 0.0 && !c1 && std::fabs(k) < zrv2_prune::kLargestStepCount)
    pattern->combine_count(static_cast<int>(std::lround(std::fabs(k))));
  if (!same_identity_class(n, p)) add_implied(n, IDENTICAL, p, list);
  if (z != nullptr && (z->same_location_class(n) != 0 || z->same_location_class(p) != 0)) {
    ZRV2_g_node* g = n->find_centre_point(1);
    if (g == nullptr) g = p->find_centre_point(1);
    ZRV2_g_node* const h = z->kind() == kGKindPoint ? z : z->find_centre_point(1);
    if (g != nullptr && h != nullptr) {
      if (!same_identity_class(g, h)) add_implied(g, IDENTICAL, h, list);
    } else if (h != nullptr) {
      add_implied(n, CONCENTRIC, h, list);
    } else if (g != nullptr) {
      add_implied(g, CONCENTRIC, z, list);
    } else {
      add_implied(n, CONCENTRIC, z, list);
    }
  }
  return 1;
}

// Step 5: a point on n that lies on another circle m concentric with n.
int merge_circles_through_point(ZRV2_g_node* n, ZRV2_g_node* point, ZRV2_d_node* d, ZRV2_d_node_list* list) {
  int changed = 0;
  ZRV2_stack<ZRV2_h_node> links;
  point->collect_constraints_of_kind(COINCIDENT, links, d);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const e = constraint_of(link);
    ZRV2_g_node* const m = far_node(link);
    if (e == nullptr || e == d || !link->is_active() || !is_circle(m) || m == n) continue;
    if (m->same_location_class(n) == 0 || n->all_fixed_or_any_movable(m) == 0 || same_identity_class(m, n)) continue;
    if (m->is_fixed_direct() && n->is_fixed_direct()) continue;
    if (e->release_with_status(PRUNED) == 0) continue;
    add_implied(n, IDENTICAL, m, list);
    changed = 1;
  }
  return changed;
}

// Two tangent circles through two common points are one circle.
int zrv2_merge_tangent_circles_through_two_points(ZRV2_g_node* n, ZRV2_d_node_list* list) {
  int changed = 0;
  ZRV2_stack<ZRV2_h_node> tangents;
  n->collect_constraints_of_kind(TANGENT, tangents);
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_g_node* const m = far_node(tangents.at(i));
    if (!is_circle(m) || same_identity_class(m, n)) continue;
    ZRV2_stack<ZRV2_h_node> on_m;
    m->collect_constraints_of_kind(COINCIDENT, on_m);
    bool merged = false;
    for (std::size_t j = 0; j < on_m.count() && !merged; ++j) {
      ZRV2_g_node* const q = far_node(on_m.at(j));
      if (!is_kind(q, kGKindPoint) || q->find_coincident_constraint(n, nullptr, nullptr) == 0) continue;
      ZRV2_stack<ZRV2_h_node> distances;
      q->collect_constraints_of_kind(DISTANCE, distances);
      for (std::size_t r = 0; r < distances.count() && !merged; ++r) {
        ZRV2_g_node* const other = far_node(distances.at(r));
        if (!is_kind(other, kGKindPoint)) continue;
        if (other->find_coincident_constraint(m, nullptr, nullptr) == 0 ||
            other->find_coincident_constraint(n, nullptr, nullptr) == 0)
          continue;
        add_implied(n, IDENTICAL, m, list);
        merged = true;
        changed = 1;
      }
    }
  }
  return changed;
}

// Whether the angle between two lines is known: one direction class, both held by fixed geometry
// through identities, or a chain of angle-type constraints from l1 reaches l2's direction class.
// Without a free visit mark the chain cannot be searched and the angle is not known.
bool angle_known(ZRV2_g_node* l1, ZRV2_g_node* l2) {
  if (l1->same_direction_class(l2) != 0) return true;
  if (l1->find_fixed_through_identities(nullptr, nullptr) != nullptr &&
      l2->find_fixed_through_identities(nullptr, nullptr) != nullptr)
    return true;
  ZRV2_find_implied_angle visitor(l2, pool_of(l1), 0, nullptr);
  if (visitor.bit() == 0) {
    visitor.release_mark();
    return false;
  }
  {
    ZRV2_depth_first_recursive_search strategy(&visitor, l1->dimension_system());
    strategy.visit_via(l1, nullptr);
    zrv2_record_stack_unmark(strategy.record, visitor);
  }
  visitor.release_mark();
  return visitor.found != 0;
}

// A circle I through h, tangent to n, whose centre lies on l2 and outside k's class.
bool second_circle_on_axis(ZRV2_g_node* n, ZRV2_g_node* h, ZRV2_g_node* k, ZRV2_g_node* l2) {
  ZRV2_stack<ZRV2_h_node> at_h;
  h->collect_constraints_of_kind(COINCIDENT, at_h);
  for (std::size_t i = 0; i < at_h.count(); ++i) {
    ZRV2_g_node* const c = far_node(at_h.at(i));
    if (!is_circle(c) || c == n || zrv2_find_tangent_in_class(n, c, nullptr, nullptr) == 0) continue;
    ZRV2_g_node* const centre = c->find_centre_point(1);
    if (centre == nullptr || centre == k || same_identity_class(centre, k)) continue;
    if (centre->find_coincident_constraint(l2, nullptr, nullptr) != 0) return true;
  }
  return false;
}

// Two circles tangent to one line at one point Q, the second circle's centre K on a line L2 at a known
// angle to the first line, and L2 carrying a point H of the first circle at which a further circle,
// centred on L2 away from K, touches the first circle: the two circles are one. They are merged
// unless both are fixed at different places.
int zrv2_merge_circles_tangent_at_one_point(ZRV2_g_node* n, ZRV2_d_node_list* list) {
  ZRV2_stack<ZRV2_h_node> tangents;
  n->collect_constraints_of_kind(TANGENT, tangents);
  if (tangents.count() < 2) return 0;
  int result = 0;
  ZRV2_stack<ZRV2_h_node> on_n;
  n->collect_constraints_of_kind(COINCIDENT, on_n);
  for (std::size_t i = 0; i < on_n.count(); ++i) {
    ZRV2_g_node* const q = far_node(on_n.at(i));
    if (!is_kind(q, kGKindPoint)) continue;
    ZRV2_stack<ZRV2_h_node> at_q;
    q->collect_constraints_of_kind(COINCIDENT, at_q);
    for (std::size_t j = 0; j < at_q.count(); ++j) {
      ZRV2_g_node* const l1 = far_node(at_q.at(j));
      if (!is_kind(l1, kGKindLine) || zrv2_find_tangent_in_class(n, l1, nullptr, &tangents) == 0) continue;
      ZRV2_stack<ZRV2_h_node> on_l1;
      l1->collect_constraints_of_kind(TANGENT, on_l1);
      if (on_l1.count() < 2) continue;
      for (std::size_t a = 0; a < on_l1.count(); ++a) {
        ZRV2_g_node* const m = far_node(on_l1.at(a));
        if (!is_circle(m) || m == n || same_identity_class(m, n)) continue;
        if (q->find_coincident_constraint(m, nullptr, nullptr) == 0) continue;
        ZRV2_g_node* const k = m->find_centre_point(1);
        if (k == nullptr) continue;
        ZRV2_stack<ZRV2_h_node> at_k;
        k->collect_constraints_of_kind(COINCIDENT, at_k);
        bool merged = false;
        for (std::size_t b = 0; b < at_k.count() && !merged; ++b) {
          ZRV2_g_node* const l2 = far_node(at_k.at(b));
          if (!is_kind(l2, kGKindLine) || l2->opposite_direction_class(l1) != 0) continue;
          if (!angle_known(l1, l2)) continue;
          ZRV2_stack<ZRV2_h_node> on_l2;
          l2->collect_constraints_of_kind(COINCIDENT, on_l2);
          for (std::size_t c = 0; c < on_l2.count() && !merged; ++c) {
            ZRV2_g_node* const h = far_node(on_l2.at(c));
            if (!is_kind(h, kGKindPoint) || h == k || same_identity_class(h, k)) continue;
            if (h->find_coincident_constraint(n, nullptr, nullptr) == 0) continue;
            if (!second_circle_on_axis(n, h, k, l2)) continue;
            const bool both_fixed = n->is_fixed() && m->is_fixed();
            if (both_fixed) {
              ZRV2_geometry* const gn = n->geometry_object();
              ZRV2_geometry* const gm = m->geometry_object();
              if (gn == nullptr || gm == nullptr || n->context == nullptr ||
                  !gn->is_identical_to(gm, n->context->linear_resolution, n->context->angular_resolution))
                continue;
            }
            if (add_implied(n, IDENTICAL, m, list) == nullptr) continue;
            merged = true;
            result = 1;
          }
        }
        if (merged) {
          // The merge may have released tangencies of n: read them again.
          tangents.clear();
          n->collect_constraints_of_kind(TANGENT, tangents);
        }
      }
    }
  }
  return result;
}

int concentric_circle_links(ZRV2_g_node* n, ZRV2_d_node_list* list) {
  int result = 0;
  link_copy links;
  copy_active_links(n, links);
  for (ZRV2_h_node* link : links) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || !link->is_active()) continue;
    ZRV2_g_node* const p = other_geometry(link, d);
    if (p == nullptr || !zrv2_has_centre_kind(p)) continue;
    if (d->kind != PATTERN && same_identity_class(n, p)) continue;
    if (n->all_fixed_or_any_movable(p) == 0) continue;
    if (d->kind == PATTERN && is_circle(p)) {
      result |= merge_pattern_circles(n, p, d, list);
      continue;
    }
    if (n->same_location_class(p) != 0 && n->same_radius_class(p) != 0) {
      add_implied(n, IDENTICAL, p, list);
      result = 1;
      continue;
    }
    if (d->kind == TANGENT && is_circle(p) && n->same_location_class(p) != 0) {
      if (d->release_with_status(PRUNED) != 0) {
        add_implied(n, IDENTICAL, p, list);
        result = 1;
      }
      continue;
    }
    if (d->kind == COINCIDENT && is_kind(p, kGKindPoint)) result |= merge_circles_through_point(n, p, d, list);
  }
  return result;
}

// ---- ellipses ----

int zrv2_prune_concentric_ellipse(ZRV2_g_node* e, ZRV2_d_node_list* list) {
  ZRV2_g_node* const z = e->find_centre_point(1);
  if (z == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> concentric;
  z->collect_constraints_of_kind(CONCENTRIC, concentric);
  if (concentric.count() < 2) return 0;
  std::vector<ZRV2_g_node*> candidates;
  for (std::size_t i = 0; i < concentric.count(); ++i) {
    ZRV2_g_node* const f = far_node(concentric.at(i));
    if (is_kind(f, kGKindEllipse) && f != e && !same_identity_class(f, e) && f->same_direction_class(e) != 0)
      candidates.push_back(f);
  }
  if (candidates.empty()) return 0;
  ZRV2_stack<ZRV2_h_node> coincident;
  z->collect_constraints_of_kind(COINCIDENT, coincident);
  if (coincident.count() < 2) return 0;
  int result = 0;
  for (std::size_t i = 0; i < coincident.count(); ++i) {
    ZRV2_g_node* const l1 = far_node(coincident.at(i));
    if (!is_kind(l1, kGKindLine) || (l1->same_direction_class(e) == 0 && l1->opposite_direction_class(e) == 0))
      continue;
    ZRV2_g_node* const p1 = zrv2_find_common_coincident_point(l1, e, z, nullptr, nullptr);
    if (p1 == nullptr) continue;
    for (std::size_t j = i + 1; j < coincident.count(); ++j) {
      ZRV2_g_node* const l2 = far_node(coincident.at(j));
      if (!is_kind(l2, kGKindLine) || l2->opposite_direction_class(l1) == 0) continue;
      ZRV2_g_node* const p2 = zrv2_find_common_coincident_point(l2, e, z, nullptr, nullptr);
      if (p2 == nullptr) continue;
      for (ZRV2_g_node* f : candidates) {
        if (same_identity_class(f, e)) continue;
        if (p1->find_coincident_constraint(f, nullptr, nullptr) == 0 ||
            p2->find_coincident_constraint(f, nullptr, nullptr) == 0)
          continue;
        add_implied(f, IDENTICAL, e, list);
        result = 1;
      }
    }
  }
  return result;
}

// ---- points ----

bool zrv2_concentric_group_spread(ZRV2_g_node* point) {
  ZRV2_stack<ZRV2_g_node> group;
  point->collect_concentric_group(1, group);
  bool any = false;
  V low, high;
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const g = group.at(i);
    if (g == nullptr || !g->is_fixed() || zrv2_is_internal_kind(g->kind())) continue;
    const V p = reference_point_of(g);
    if (!any) {
      low = high = p;
      any = true;
    } else {
      low = V(std::min(low.x, p.x), std::min(low.y, p.y));
      high = V(std::max(high.x, p.x), std::max(high.y, p.y));
    }
  }
  const double linear = linear_of(point);
  return any && (high.x - low.x > linear || high.y - low.y > linear);
}

// Depth first from x (reached by `came_by`) through constraints carrying the concentric relation,
// in link order: points met are collected, other geometry is entered. Everything met goes under
// `mark` and onto `marked` (for the caller to clear), so each geometry is entered and each point
// collected once however many paths lead to it; the order points are first met is that of a walk
// that marks only its path. On a work list of levels, so a concentric chain as long as a host likes
// costs no call depth. A walk started with the system's budget spent notes the overflow and walks
// nothing.
void walk_concentric(ZRV2_g_node* x, ZRV2_d_node* came_by, ZRV2_flag& mark, std::vector<ZRV2_g_node*>& marked,
                     ZRV2_idimension_system* system, std::vector<ZRV2_g_node*>& points) {
  if (system != nullptr && system->budget_spent()) {
    system->recursion_overflow = 1;
    return;
  }
  struct level {
    ZRV2_d_node* came_by;
    active_link_cursor<ZRV2_h_node_list> links;
  };
  const auto enter = [&](ZRV2_g_node* g) {
    if (!mark.is_marked(g)) {
      mark.mark(g);
      marked.push_back(g);
    }
  };
  enter(x);
  ZRV2_inline_vector<level> levels;
  levels.push_back({came_by, active_link_cursor<ZRV2_h_node_list>(x->end_links)});
  while (!levels.empty()) {
    ZRV2_h_node* const link = levels.back().links.next();
    if (link == nullptr) {
      levels.pop_back();
      continue;
    }
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || d == levels.back().came_by || (d->relation_bits & kConcentricRelation) == 0 ||
        d->status == NOT_RESOLVABLE)
      continue;
    ZRV2_g_node* const far = far_node(link);
    if (far == nullptr || mark.is_marked(far)) continue;
    enter(far);
    if (far->kind() == kGKindPoint) {
      points.push_back(far);
    } else {
      levels.push_back({d, active_link_cursor<ZRV2_h_node_list>(far->end_links)});
    }
  }
}

int zrv2_merge_concentric_points(ZRV2_g_node* p, ZRV2_d_node_list* list) {
  ZRV2_stack<ZRV2_h_node> concentric;
  p->collect_constraints_of_kind(CONCENTRIC, concentric);
  if (concentric.empty()) return 0;
  ZRV2_auto_flag seen(pool_of(p));
  ZRV2_auto_flag walking(pool_of(p));
  if (!usable(seen) || !usable(walking)) return 0;
  std::vector<ZRV2_g_node*> points;
  std::vector<ZRV2_g_node*> visited;
  // What the walks met, and the points collected: a later walk from geometry an earlier one
  // entered meets nothing new.
  std::vector<ZRV2_g_node*> walked{p};
  walking.mark(p);
  for (std::size_t i = 0; i < concentric.count(); ++i) {
    ZRV2_h_node* const link = concentric.at(i);
    ZRV2_g_node* const x = far_node(link);
    if (x == nullptr || seen.is_marked(x)) continue;
    seen.mark(x);
    visited.push_back(x);
    if (x->kind() == kGKindPoint) {
      points.push_back(x);
      if (!walking.is_marked(x)) {
        walking.mark(x);
        walked.push_back(x);
      }
      continue;
    }
    walk_concentric(x, constraint_of(link), walking, walked, p->dimension_system(), points);
  }
  for (ZRV2_g_node* g : walked) walking.clear_mark(g);
  for (ZRV2_g_node* x : visited) seen.clear_mark(x);
  int added = 0;
  for (ZRV2_g_node* a : points) {
    if (a == p || same_identity_class(a, p) || p->all_fixed_or_any_movable(a) == 0) continue;
    if (add_implied(p, IDENTICAL, a, list) != nullptr) added = 1;
  }
  return added;
}

}  // namespace

int zrv2_prune_concentric_circles(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                  ZRV2_model_statistics* counts) {
  if (unknown == nullptr || counts == nullptr || counts->circles == 0) return 0;
  ZRV2_inline_vector<ZRV2_g_node*, 16> circles;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (is_circle(g)) circles.push_back(g);
  });
  int result = 0;
  for (ZRV2_g_node* n : circles) {
    result |= concentric_circle_links(n, internal);
    result |= zrv2_merge_tangent_circles_through_two_points(n, internal);
    result |= zrv2_merge_circles_tangent_at_one_point(n, internal);
  }
  return result;
}

int zrv2_prune_ellipses(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal, ZRV2_model_statistics* counts) {
  if (unknown == nullptr || counts == nullptr || counts->ellipses < 2) return 0;
  std::vector<ZRV2_g_node*> ellipses;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (is_kind(g, kGKindEllipse)) ellipses.push_back(g);
  });
  int result = 0;
  for (ZRV2_g_node* e : ellipses) result |= zrv2_prune_concentric_ellipse(e, internal);
  return result;
}

namespace {

// The CONCENTRIC constraints that zrv2_merge_concentric_points would merge at p: without one it
// answers 0 at once and changes nothing, and the spread of p's group need not be asked.
bool has_concentric_to_merge(ZRV2_g_node* p) {
  ZRV2_stack<ZRV2_h_node> concentric;
  p->collect_constraints_of_kind(CONCENTRIC, concentric);
  return !concentric.empty();
}

}  // namespace

int zrv2_prune_point_concentricity(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  ZRV2_short_list<ZRV2_g_node*> points;
  ZRV2_short_list<ZRV2_g_node*> sets;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (is_kind(g, kGKindPoint)) points.push_back(g);
    if (is_set_kind(g->kind())) sets.push_back(g);
  });
  if (points.empty() && sets.empty()) return 0;
  int result = 0;
  {
    ZRV2_auto_reset_flag mark(static_cast<ZRV2_g_node*>(unknown->head));
    for (ZRV2_g_node* p : points) {
      if (usable(mark) && mark.is_marked(p)) continue;
      if (has_concentric_to_merge(p) && !zrv2_concentric_group_spread(p))
        result |= zrv2_merge_concentric_points(p, internal);
      if (usable(mark)) p->mark_identity_group(mark, nullptr, nullptr);
    }
  }
  for (ZRV2_g_node* set : sets) {
    ZRV2_node_list* const members = set->member_list();
    if (members == nullptr || members->is_g_node_list() == 0) continue;
    ZRV2_short_list<ZRV2_g_node*> member_points;
    static_cast<ZRV2_g_node_list*>(members)->for_each_flat([&](ZRV2_g_node* m) {
      if (is_kind(m, kGKindPoint)) member_points.push_back(m);
    });
    for (ZRV2_g_node* m : member_points) result |= zrv2_merge_concentric_points(m, internal);
  }
  return result;
}

// With a list (main loop) a CONCENTRIC between a circle and its pattern image is added when none
// leads there yet, and a change is reported only when one was added: reporting the configuration
// itself would restart the loop for ever when the pattern star cannot be released. Without a list
// (tail) the circle's CONCENTRIC constraints into the centre's class are released.
int zrv2_prune_circular_pattern_centres(ZRV2_model_statistics* counts, ZRV2_g_node_list* unknown,
                                        ZRV2_d_node_list* internal) {
  if (unknown == nullptr || counts == nullptr || counts->circles == 0) return 0;
  ZRV2_inline_vector<ZRV2_g_node*, 16> circles;
  unknown->for_each_flat([&](ZRV2_g_node* g) {
    if (is_circle(g)) circles.push_back(g);
  });
  int result = 0;
  for (ZRV2_g_node* n : circles) {
    link_copy links;
    copy_active_links(n, links);
    for (ZRV2_h_node* link : links) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->kind != PATTERN || !link->is_active()) continue;
      ZRV2_pattern_node* const pattern = circular_pattern_of(d);
      ZRV2_g_node* const p = link->star_partner();
      if (pattern == nullptr || !is_circle(p)) continue;
      ZRV2_g_node* const z = pattern->reference_node();
      if (z == nullptr || (z->same_location_class(n) == 0 && z->same_location_class(p) == 0)) continue;
      if (internal != nullptr) {
        if (!has_concentric_into(n, p) && add_implied(n, CONCENTRIC, p, internal) != nullptr) result = 1;
        continue;
      }
      ZRV2_stack<ZRV2_h_node> concentric;
      n->collect_constraints_of_kind(CONCENTRIC, concentric);
      for (std::size_t i = 0; i < concentric.count(); ++i) {
        ZRV2_g_node* const far = far_node(concentric.at(i));
        ZRV2_d_node* const c = constraint_of(concentric.at(i));
        if (c != nullptr && far != nullptr && far->same_location_class(z) != 0 && c->release_with_status(PRUNED) != 0)
          result = 1;
      }
    }
  }
  return result;
}
