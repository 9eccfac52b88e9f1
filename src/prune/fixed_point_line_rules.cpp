// Fixed points on lines (L16) and the copy placements by one to three constraints.
//
// A free line held by an angular constraint to geometry of fixed direction and by a distance-type
// constraint to a fixed geometry has a known place. Fixed points that lie on that place are on the
// line whatever the solve does, so the incidence is added as an internal COINCIDENT: the duplicate
// and closure rules then see that an application COINCIDENT with such a point is redundant. The
// fixed points are indexed at most once per call in a two-dimensional tree, so each line costs one
// query.

#include "prune/fixed_point_line_rules.h"

#include <cmath>
#include <optional>

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "foundation/containers/inline_vector.h"
#include "foundation/containers/point_tree.h"
#include "foundation/containers/short_list.h"
#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/fixed_representative_cache.h"
#include "prune/over_definition_rules.h"
#include "sets/closed_form_placement.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

// Relation bit indexes of a constraint (d_node relation_bits).
constexpr int kConcentricRelation = ZRV2_d_node::kRelationLocation;
constexpr int kIdentityRelation = ZRV2_d_node::kRelationIdentity;
constexpr int kDirectionRelation = ZRV2_d_node::kRelationDirection;

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_kind;
bool is_internal(const ZRV2_g_node* g) { return g != nullptr && zrv2_is_internal_kind(g->kind()); }
bool is_curve(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr && geometry->is_curve();
}
using zrv2_node_reads::geometry_of;

double linear_of(const ZRV2_manager_globals* c) { return zrv2_linear_resolution(c); }
double angular_of(const ZRV2_manager_globals* c) { return zrv2_angular_resolution(c); }

V position_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = geometry_of(g)) geometry->point_position(p, 1);
  return p;
}
V unit(const V& v) {
  const double n = std::hypot(v.x, v.y);
  return n > 0.0 ? V(v.x / n, v.y / n) : v;
}
using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::minus;

// Visits every node of a circular list once, from the head; the callback may add constraints but
// not change the list walked.
template <class F>
void for_each_node(ZRV2_node_list* list, F&& f) {
  if (list == nullptr || list->head == nullptr) return;
  ZRV2_node* const head = list->head;
  ZRV2_node* n = head;
  do {
    ZRV2_node* const next = n->next;
    f(n);
    n = next;
  } while (n != nullptr && n != head);
}

// The current transforms of up to kCapacity geometries, put back newest first when the scope ends
// (or at restore()): a geometry saved twice (moved between its saves) ends where it was first saved.
class SavedTransforms {
 public:
  static constexpr std::size_t kCapacity = 6;  // a near and a far end for each of three links

  SavedTransforms() = default;
  ~SavedTransforms() { restore(); }
  SavedTransforms(const SavedTransforms&) = delete;
  SavedTransforms& operator=(const SavedTransforms&) = delete;

  // False (nothing saved) when full.
  bool save(ZRV2_geometry* g) {
    if (count_ == kCapacity) return false;
    entries_[count_].geometry = g;
    if (g != nullptr) g->current_transform(entries_[count_].saved);
    ++count_;
    return true;
  }
  void restore() {
    while (count_ > 0) {
      const Entry& e = entries_[--count_];
      if (e.geometry != nullptr) e.geometry->set_current_transform(e.saved, 0);
    }
  }

 private:
  struct Entry {
    ZRV2_geometry* geometry = nullptr;
    ZRV2_transform_2d saved;
  };
  Entry entries_[kCapacity];
  std::size_t count_ = 0;
};

// Constraints the rule makes for a placement only. They live in the internal list, which the
// application never hears of, and are erased (unreported) when the scope ends.
class TemporaryConstraints {
 public:
  TemporaryConstraints() = default;
  ~TemporaryConstraints() { clear(); }
  TemporaryConstraints(const TemporaryConstraints&) = delete;
  TemporaryConstraints& operator=(const TemporaryConstraints&) = delete;

  // A copy of constraint d between `near` and `fixed`, with d's value and alignment; the copy's end
  // link at `near`, or null when none could be made.
  ZRV2_h_node* copy_of(ZRV2_d_node* d, ZRV2_g_node* near, ZRV2_g_node* fixed, ZRV2_d_node_list* internal) {
    if (d == nullptr || near == nullptr || fixed == nullptr || internal == nullptr) return nullptr;
    ZRV2_dimension_data* const data = d->dimension_data();
    ZRV2_dimension* holder = nullptr;
    if (data != nullptr && is_valued_kind(d->kind))
      holder = ZRV2_dimension::construct_with_value(d->kind, data->value(d->kit_context()));
    ZRV2_d_node* const copy = near->new_constraint(fixed, d->kind, internal, nullptr, 0, holder);
    if (copy == nullptr) {
      delete holder;
      return nullptr;
    }
    made_.push_back(copy);
    ZRV2_dimension_data* const copied = copy->dimension_data();
    if (copied != nullptr && data != nullptr) {
      copied->set_value(data->value(d->kit_context()));
      copied->reset_for_evaluation(0, 0);
      zrv2_copy_alignment_attributes(data, copied, 1);
    }
    ZRV2_h_node* const first = copy->first_link();
    return first != nullptr && first->owner_node() == near ? first : copy->second_link();
  }
  bool owns(const ZRV2_d_node* d) const {
    for (const ZRV2_d_node* m : made_)
      if (m == d) return true;
    return false;
  }
  void clear() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) (*it)->erase();
    made_.clear();
  }

 private:
  ZRV2_inline_vector<ZRV2_d_node*, 4> made_;  // newest last; erased newest first
};

// The fixed geometry a far end X of a distance-type constraint stands for: X itself when fixed,
// else one reached through identities, else (a POINT) through concentric relations.
ZRV2_g_node* fixed_reference_of(ZRV2_g_node* x) {
  if (x == nullptr) return nullptr;
  if (x->is_fixed()) return x;
  if (ZRV2_g_node* const f = x->find_fixed_through_identities(nullptr, nullptr)) return f;
  if (!is_kind(x, kGKindPoint)) return nullptr;
  ZRV2_auto_reset_flag mark(pool_of(x));
  if (mark.bit() == 0) return nullptr;
  return x->find_fixed_along_mask(kConcentricRelation, mark);
}

// Same kind and class: a copy of a constraint to x may go to f instead.
bool stands_in_for(ZRV2_g_node* f, ZRV2_g_node* x, bool direction) {
  if (f == nullptr || f == x || f->kind() != x->kind() || is_curve(f)) return false;
  return direction ? x->same_direction_class(f) != 0 : (same_identity_class(x, f) || x->same_location_class(f) != 0);
}

// The crossing of two lines (point and direction each); false when parallel.
bool crossing_of(const V& p, const V& u, const V& q, const V& w, V& out) {
  const double det = cross(u, w);
  if (det == 0.0) return false;
  const double s = cross(minus(q, p), w) / det;
  out = V(p.x + s * u.x, p.y + s * u.y);
  return true;
}

// A fixed LINE through k, outside the line's class, that crosses the placed line away from k.
bool crossed_away_from(ZRV2_g_node* line, ZRV2_g_node* k, const V& at, const V& u, double linear) {
  bool found = false;
  for_active_links(k->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const m = far_node(link);
    if (found || d == nullptr || d->kind != COINCIDENT || !is_kind(m, kGKindLine) || !m->is_fixed()) return;
    if (m == line || same_identity_class(m, line)) return;
    ZRV2_geometry* const g = geometry_of(m);
    if (g == nullptr) return;
    V q;
    V w;
    g->line_point(q, 1);
    g->line_direction(w, 1);
    V x;
    if (!crossing_of(at, u, q, unit(w), x)) return;
    const V kp = position_of(k);
    if (std::hypot(x.x - kp.x, x.y - kp.y) > linear) found = true;
  });
  return found;
}

// The determining constraints chosen for one line.
struct Determining {
  ZRV2_h_node* angular = nullptr;  // end link at the line's cluster (or of a temporary copy)
  ZRV2_h_node* distance = nullptr;
  bool distance_second = false;  // the distance-type link was met after the angular one
};

// Steps a to d: the angular and the distance-type constraint of the line's cluster; false when
// either is missing. Points standing for distance-type far ends are marked with `taken`.
bool choose_determining(ZRV2_g_node* line, zrv2_fixed_representative_cache& directions,
                        TemporaryConstraints& temporaries, ZRV2_d_node_list* internal, ZRV2_auto_reset_flag& taken,
                        Determining& out) {
  ZRV2_stack<ZRV2_h_node> collected;
  zrv2_collect_cluster_constraints(line, collected);
  // Oldest first, non-circles before circles.
  ZRV2_short_list<ZRV2_h_node*> links;
  ZRV2_short_list<ZRV2_h_node*> to_circles;
  for (std::size_t i = collected.count(); i-- > 0;) {
    ZRV2_h_node* const link = collected.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const x = far_node(link);
    if (d == nullptr || x == nullptr || is_internal(x) || is_equal_distance_member(d)) continue;
    (is_circle(x) ? to_circles : links).push_back(link);
  }
  for (ZRV2_h_node* const link : to_circles) links.push_back(link);
  for (ZRV2_h_node* link : links) {
    if (out.angular != nullptr && out.distance != nullptr) break;
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const x = far_node(link);
    ZRV2_g_node* const near = link->owner_node();
    if (out.angular == nullptr && d->is_angular() != 0) {
      if (ZRV2_g_node* const y = directions.find(x)) {
        out.angular = stands_in_for(y, x, true) ? temporaries.copy_of(d, near, y, internal) : link;
        continue;
      }
    }
    if (d->equation_count() == 1 && d->measured_kind() == DISTANCE) {
      ZRV2_g_node* const f = fixed_reference_of(x);
      if (f == nullptr || f->support_mode() != 0) continue;
      // Every fixed point the line is measured from until the choice is complete is set aside, not
      // only the chosen one: the line's own constraints already say where it stands from them.
      if (is_kind(f, kGKindPoint)) taken.mark(f);
      if (out.distance != nullptr) continue;
      out.distance = stands_in_for(f, x, false) ? temporaries.copy_of(d, near, f, internal) : link;
      out.distance_second = out.angular != nullptr;
    }
  }
  return out.angular != nullptr && out.distance != nullptr;
}

// Step 4: a TANGENT to a circle made at another member of the line's cluster is used reversed when
// the identity path from that member to the line flips the sense an odd number of times. The parity
// runs over both chosen constraints.
// An angle-type constraint made at another member is reversed by its own path as well: that member
// is laid onto the copy, and laid the same way while it runs the other way, the constraint's stored
// alignment turns the copy half a turn and a tangency of the line itself lands on the far side.
void orient(ZRV2_g_node* line, const ZRV2_h_node* const (&chosen)[2], int (&orientation)[2]) {
  int parity = 0;
  for (int i = 0; i < 2; ++i) {
    orientation[i] = 1;
    const ZRV2_h_node* const link = chosen[i];
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const h = link != nullptr ? link->owner_node() : nullptr;
    if (d == nullptr || h == nullptr || h == line) continue;
    const bool tangent = d->kind == TANGENT && is_circle(far_node(link));
    if (!tangent && d->is_angular() == 0) continue;
    ZRV2_auto_reset_flag mark(pool_of(h));
    if (mark.bit() == 0) continue;
    ZRV2_stack<ZRV2_d_node> path;
    if (h->find_relation_path(line, kIdentityRelation, path, mark, nullptr, 0, 0) == 0) continue;
    int flips = 0;
    for (std::size_t j = 0; j < path.count(); ++j)
      if ((zrv2_d_node_sense(path.at(j), 2) & 1) == 0) flips ^= 1;
    if (tangent) {
      parity ^= flips;
      if (parity != 0) orientation[i] = 2;
    } else if (flips != 0) {
      orientation[i] = 2;
    }
  }
}

// An incidence this rule recorded in an earlier pass: a released kit-made COINCIDENT between the
// line and K's class.
bool has_recorded_incidence(ZRV2_g_node* line, ZRV2_g_node* k) {
  bool found = false;
  for_all_links(line->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (found || d == nullptr || d->kind != COINCIDENT || link->is_active() || d->status != REDUNDANT) return;
    if (far == k || same_identity_class(far, k)) found = true;
  });
  return found;
}

// The candidate tests of step 6 other than the index query; true when the COINCIDENT may be added.
bool accepts_candidate(ZRV2_g_node* line, ZRV2_g_node* k, ZRV2_copy_geometry& placed, const Determining& chosen,
                       const ZRV2_auto_reset_flag& taken, double linear, double angular) {
  ZRV2_d_node* existing = nullptr;
  if (taken.is_marked(k) || line->find_best_coincident_constraint(k, &existing, nullptr) != 0) return false;
  if (has_recorded_incidence(line, k)) return false;
  ZRV2_geometry* const kg = geometry_of(k);
  double off = 0.0;
  if (kg == nullptr || !kg->is_coincident_with(&placed, &off, linear, angular)) return false;
  V at;
  V u;
  placed.line_point(at, 1);
  placed.line_direction(u, 1);
  u = unit(u);
  if (zrv2_line_has_offline_fixed_point(line, k, u) != 0) return false;
  if (crossed_away_from(line, k, at, u, linear)) return false;
  // A line held tangent to a circle passes a point of that circle only at the contact.
  if (chosen.distance_second) {
    ZRV2_g_node* const o = far_node(chosen.distance);
    ZRV2_g_node* const p = far_node(chosen.angular);
    ZRV2_geometry* const og = geometry_of(o);
    if (is_circle(o) && og != nullptr && p != nullptr && kg->is_coincident_with(og, &off, linear, angular)) {
      V centre;
      og->circle_center(centre, 1);
      const V r = minus(position_of(k), centre);
      if (std::hypot(r.x, r.y) >= linear) {
        V pd;
        if (ZRV2_geometry* const pg = geometry_of(p)) pg->reference_direction(pd, 1);
        pd = unit(pd);
        if (p->same_direction_class(line) != 0 && std::fabs(dot(r, pd)) > linear) return false;
        if (p->opposite_direction_class(line) != 0 && std::fabs(cross(r, pd)) > linear) return false;
      }
    }
  }
  return line->all_fixed_or_any_movable(k) != 0;
}

}  // namespace

int zrv2_place_far_end_on_fixed(ZRV2_g_node* x, ZRV2_g_node* n, ZRV2_d_node* d) {
  ZRV2_geometry* const xg = geometry_of(x);
  if (x == nullptr || xg == nullptr || x->is_fixed() || is_internal(x)) return 1;
  // 1.
  if (ZRV2_g_node* const f = x->find_fixed_through_identities(nullptr, nullptr)) {
    xg->move_to_identical(geometry_of(f));
    return 1;
  }
  // 2.
  {
    ZRV2_auto_reset_flag mark(pool_of(x));
    if (mark.bit() != 0) {
      if (n != nullptr) mark.mark(n);
      const int relation = is_kind(x, kGKindPoint) ? kConcentricRelation : kIdentityRelation;
      const bool reaches =
          is_kind(x, kGKindPoint) || is_kind(x, kGKindLine) || is_circle(x) || is_kind(x, kGKindEllipse);
      if (ZRV2_g_node* const f = reaches ? x->find_fixed_along_mask(relation, mark) : nullptr) {
        if (is_kind(x, kGKindPoint)) xg->move_reference_point_to(geometry_of(f));
        else xg->move_to_identical(geometry_of(f));
        return 1;
      }
    }
  }
  // 3.
  if (d != nullptr && (d->relation_bits & (1u << kDirectionRelation)) != 0) {
    // The direction relation is the one D carries that a direction follows.
    const int relation = kDirectionRelation;
    ZRV2_g_node* f = nullptr;
    for (int with_n = 1; with_n >= 0 && f == nullptr; --with_n) {
      ZRV2_auto_reset_flag mark(pool_of(x));
      if (mark.bit() == 0) break;
      if (with_n != 0 && n != nullptr) mark.mark(n);
      f = x->find_fixed_along_mask(relation, mark);
    }
    if (f != nullptr) {
      if (x->opposite_direction_class(f) != 0) xg->turn_perpendicular_to(geometry_of(f));
      else if (x->same_direction_class(f) != 0) xg->turn_parallel_to(geometry_of(f));
      return 1;
    }
  }
  // 4.
  if (is_kind(n, kGKindLine) && is_kind(x, kGKindPoint)) {
    ZRV2_auto_reset_flag mark(pool_of(x));
    ZRV2_d_node* const symmetry = zrv2_find_fixed_mirror_constraint(n, x, mark);
    return symmetry != nullptr ? zrv2_place_as_fixed_mirror(x, symmetry) : 0;
  }
  return 1;
}

namespace {

// The fixed geometry of the mirror partner of a SYMMETRY at x: bit 1 for a point, bit 2 otherwise.
ZRV2_g_node* fixed_of_partner(ZRV2_g_node* partner, ZRV2_flag& mark) {
  if (partner == nullptr) return nullptr;
  if (partner->is_fixed()) return partner;
  const int relation = is_kind(partner, kGKindPoint) ? kConcentricRelation : kIdentityRelation;
  return partner->find_fixed_along_mask(relation, mark);
}

// The mirror partner of x under the SYMMETRY spoke d.
ZRV2_g_node* partner_of(ZRV2_d_node* d, ZRV2_g_node* x) { return d != nullptr ? d->get_star_other_end(x) : nullptr; }

}  // namespace

ZRV2_d_node* zrv2_find_fixed_mirror_constraint(ZRV2_g_node* n, ZRV2_g_node* x, ZRV2_flag& mark) {
  if (n == nullptr || x == nullptr || mark.bit() == 0) return nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  x->collect_constraints_of_kind(SYMMETRY, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr || !link->is_active()) continue;
    ZRV2_g_node* const axis = d->star_end_forward();
    if (axis == nullptr || axis->opposite_direction_class(n) == 0) continue;
    if (axis->find_fixed_along_mask(kDirectionRelation, mark) == nullptr) continue;
    if (fixed_of_partner(partner_of(d, x), mark) == nullptr) continue;
    return d;
  }
  return nullptr;
}

int zrv2_place_as_fixed_mirror(ZRV2_g_node* x, ZRV2_d_node* symmetry) {
  ZRV2_g_node* const axis = symmetry != nullptr ? symmetry->star_end_forward() : nullptr;
  ZRV2_g_node* const partner = partner_of(symmetry, x);
  ZRV2_geometry* const xg = geometry_of(x);
  ZRV2_geometry* const ag = geometry_of(axis);
  if (xg == nullptr || ag == nullptr || partner == nullptr) return 0;
  ZRV2_auto_reset_flag mark(pool_of(x));
  if (mark.bit() == 0) return 0;
  ZRV2_g_node* const direction = axis->find_fixed_along_mask(kDirectionRelation, mark);
  ZRV2_g_node* const source = fixed_of_partner(partner, mark);
  if (direction == nullptr || source == nullptr) return 0;
  ZRV2_copy_geometry turned(*ag);
  if (axis->opposite_direction_class(direction) != 0) turned.turn_perpendicular_to(geometry_of(direction));
  else turned.turn_parallel_to(geometry_of(direction));
  xg->make_mirror_of(geometry_of(source), &turned, 0);
  return 1;
}

int zrv2_place_copy_by_constraints(ZRV2_g_node* g, ZRV2_stack<ZRV2_h_node>& links, int o1, int o2,
                                   ZRV2_copy_geometry* copy) {
  ZRV2_geometry* const gg = geometry_of(g);
  const std::size_t n = links.count();
  if (gg == nullptr || copy == nullptr || n < 1 || n > 3) return 0;
  copy->set_target(gg);
  // Oldest entry first, as the caller pushed them.
  ZRV2_h_node* ordered[3] = {nullptr, nullptr, nullptr};
  for (std::size_t i = 0; i < n; ++i) ordered[i] = links.at(n - 1 - i);
  SavedTransforms saved;
  for (std::size_t i = 0; i < n; ++i) {
    ZRV2_h_node* const link = ordered[i];
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const near = link != nullptr ? link->owner_node() : nullptr;
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || near == nullptr || far == nullptr) return 0;
    ZRV2_geometry* const ng = geometry_of(near);
    if (ng == nullptr) return 0;
    saved.save(ng);
    const int orientation = i == 0 ? o1 : i == 1 ? o2 : 1;
    if (near != g) ng->make_identical(copy, orientation);
    if (!is_internal(far)) {
      saved.save(geometry_of(far));
      zrv2_place_far_end_on_fixed(far, near, d);
    }
  }
  ZRV2_transform_2d t;
  int placed = 0;
  if (n == 1) {
    placed = zrv2_resolve_by_one_link(ordered[0], g->solution_choice, 0, 0, t, nullptr);
  } else if (n == 2) {
    placed = zrv2_resolve_by_two_links(ordered[0], ordered[1], g->solution_choice, 0, 0, t, nullptr);
  } else if (is_kind(g, kGKindPoint)) {
    placed = zrv2_resolve_point_by_three_links(ordered[0], ordered[1], ordered[2], g->solution_choice, t,
                                               g->dimension_system(), g->context);
  } else if (is_circle(g)) {
    placed =
        zrv2_resolve_circle_by_three_links(g, ordered[0], ordered[1], ordered[2], g->solution_choice, 0, t, nullptr);
  }
  saved.restore();  // newest first: far ends, then near ends go back
  for (std::size_t i = 0; i < n; ++i)
    if (ZRV2_dimension_data* const data = constraint_of(ordered[i])->dimension_data()) data->reset_help_points(1, 0);
  if (placed == 0) return 0;
  copy->apply_transform(t, 0);
  return 1;
}

int zrv2_line_has_offline_fixed_point(ZRV2_g_node* line, ZRV2_g_node* k, const V& u) {
  if (line == nullptr || k == nullptr) return 0;
  const double linear = linear_of(line->context);
  const double angular = angular_of(line->context);
  const V kp = position_of(k);
  ZRV2_stack<ZRV2_h_node> collected;
  zrv2_collect_cluster_constraints(line, collected);
  for (std::size_t i = 0; i < collected.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(collected.at(i));
    ZRV2_g_node* const x = far_node(collected.at(i));
    if (d == nullptr || !is_kind(x, kGKindPoint) || d->equation_count() != 1 || d->measured_kind() != DISTANCE)
      continue;
    // Only a point the line is to pass through tells against K: a point held at a distance from
    // the line lies off it by design.
    if (std::fabs(d->required_value()) > linear) continue;
    ZRV2_g_node* f = x->is_fixed() ? x : nullptr;
    if (f == nullptr) {
      ZRV2_auto_reset_flag mark(pool_of(x));
      if (mark.bit() != 0) f = x->find_fixed_along_mask(kConcentricRelation, mark);
    }
    if (f == nullptr || f->support_mode() != 0) continue;
    const V r = minus(position_of(f), kp);
    const double length = std::hypot(r.x, r.y);
    if (length >= linear && std::fabs(cross(V(r.x / length, r.y / length), u)) > angular) return 1;
  }
  return 0;
}

int zrv2_prune_fixed_points_on_lines(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                     ZRV2_manager_globals* context) {
  if (unknown == nullptr || context == nullptr) return 0;
  const double linear = linear_of(context);
  const double angular = angular_of(context);
  std::uint32_t* const pool = &context->flag_pool;
  // 1. One fixed point per identity group.
  ZRV2_auto_reset_flag indexed(pool);
  if (indexed.bit() == 0) return 0;
  ZRV2_inline_vector<V, 16> positions;
  ZRV2_inline_vector<ZRV2_g_node*, 16> points;
  for_each_node(unknown, [&](ZRV2_node* node) {
    ZRV2_g_node* const p = node->as_g_node();
    if (!is_kind(p, kGKindPoint) || !p->is_fixed() || p->support_mode() != 0 || indexed.is_marked(p)) return;
    p->mark_identity_group(indexed, nullptr, nullptr);
    positions.push_back(position_of(p));
    points.push_back(p);
  });
  if (points.empty()) return 0;
  // The index over the fixed points is built when the first line is placed (the positions are
  // complete by then and stay as they are): a call whose lines all stop before their placement
  // never queries it.
  std::optional<ZRV2_point_tree> tree;
  ZRV2_inline_vector<int, 16> hits;
  for (std::size_t i = 0; i < positions.size(); ++i) hits.push_back(0);
  // 2. The fixed geometry each node's direction follows from (the node itself when fixed), found
  // once per direction class for the whole rule.
  zrv2_fixed_representative_cache directions(kDirectionRelation);
  // 3.
  ZRV2_auto_reset_flag visited(pool);
  if (visited.bit() == 0) return 0;
  int result = 0;
  ZRV2_copy_geometry placed;
  for_each_node(unknown, [&](ZRV2_node* node) {
    ZRV2_g_node* const line = node->as_g_node();
    if (!is_kind(line, kGKindLine) || line->is_fixed() || visited.is_marked(line)) return;
    line->mark_identity_group(visited, nullptr, nullptr);
    if (line->find_fixed_through_identities(nullptr, nullptr) != nullptr) return;
    ZRV2_auto_reset_flag taken(pool);
    if (taken.bit() == 0) return;
    TemporaryConstraints temporaries;
    Determining chosen;
    if (!choose_determining(line, directions, temporaries, internal, taken, chosen)) return;
    // 4.
    const ZRV2_h_node* const pair[2] = {chosen.angular, chosen.distance};
    int orientation[2] = {1, 1};
    orient(line, pair, orientation);
    // 5.
    ZRV2_stack<ZRV2_h_node> determining;
    determining.push(chosen.angular);
    determining.push(chosen.distance);
    if (zrv2_place_copy_by_constraints(line, determining, orientation[0], orientation[1], &placed) == 0) return;
    // 6.
    V at;
    V u;
    placed.line_point(at, 1);
    placed.line_direction(u, 1);
    u = unit(u);
    if (!tree) tree.emplace(static_cast<int>(positions.size()), positions.data());
    const int found = tree->points_near_line(at, u, linear, hits.data());
    for (int i = 0; i < found; ++i) {
      const int index = hits[static_cast<std::size_t>(i)];
      if (index < 0 || static_cast<std::size_t>(index) >= points.size()) continue;
      ZRV2_g_node* const k = points[static_cast<std::size_t>(index)];
      if (!accepts_candidate(line, k, placed, chosen, taken, linear, angular)) continue;
      ZRV2_d_node* const added = line->add_constraint(COINCIDENT, k, internal, nullptr, nullptr);
      if (added == nullptr) continue;
      // The incidence follows from the constraints that settle the line. Kept as an equation of the
      // solve it would over-define the line and leave a consistent model unsolved, so it is a record
      // of the relation (released PRUNED, status REDUNDANT), which the next pass finds and does not
      // add again.
      added->release_with_status(PRUNED);
      added->set_status(REDUNDANT, 0);
      k->mark_identity_group(taken, nullptr, nullptr);
      result = 1;
    }
    // 7. The temporaries go with their scope, the point marks with `taken`.
  });
  return result;
}
