// Two passes of the symmetry rule that run before its gate on the count of SYMMETRIC constraints.
//
// Two axes of one pair: when a geometry N has the same mirror image P about two different axes A and
// B, either the two reflections are one (the axes coincide), or for a line their composition maps
// the line onto itself (the axes are perpendicular), or N lies on both axes and is its own image.
//
// Mirrored pairs of one direction: two mirror images that are parallel lie either across the axis
// (both perpendicular to it: they are then one line, and the spoke adds nothing more) or along it
// (both parallel to it). A geometry tied by one kind of constraint to both halves of a pair lies on
// the axis (or its centre does), as far as the current positions allow it.

#include <cmath>
#include <memory>
#include <vector>

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/queries/abort_poll.h"
#include "graph/all_connected_search.h"
#include "graph/find_path.h"
#include "manager/auto_flag.h"
#include "nodes/cluster_collect.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry/star_services.h"
#include "nodes/p_node.h"
#include "nodes/v_node.h"
#include "prune/direction_class_relation.h"
#include "prune/mirror_tie_tests.h"
#include "prune/star_direction_handover.h"
#include "prune/symmetry_pair_rules.h"
#include "prune/symmetry_pass_common.h"
#include "prune/symmetry_passes.h"

using namespace zrv2_symmetry_pass;
using V = ZRV2_vector_2d;

namespace {

// Two axes whose current directions make a smaller |cos| than this are taken as perpendicular.
constexpr double kPerpendicularAxesCosine = 0.707;

ZRV2_d_node* add(ZRV2_g_node* u, int kind, ZRV2_g_node* v, ZRV2_d_node_list* list) {
  return u->add_constraint(kind, v, list, nullptr, nullptr);
}

// An angle between a and b is implied by a chain of angle-type constraints.
bool implied_angle_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  ZRV2_find_implied_angle visitor(b, zrv2_walk::pool_of(a), 0, nullptr);
  if (visitor.bit() == 0) {
    visitor.release_mark();
    return false;
  }
  a->search_recursive(&visitor, nullptr, 1, 1);
  visitor.release_mark();
  return visitor.found != 0;
}

// The mirror branch: N is its own image about both axes.
int own_image(ZRV2_g_node* n, ZRV2_g_node* p, ZRV2_d_node_list* list) {
  if (one_class(n, p)) return 0;
  return add(n, IDENTICAL, p, list) != nullptr ? 1 : 0;
}

int axes_one(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  return add(a, IDENTICAL, b, list) != nullptr ? 1 : 0;
}

ZRV2_d_node* source_of_star(ZRV2_d_node* spoke) {
  ZRV2_g_node* const star = spoke->get_star_node();
  ZRV2_g_node* const node = star != nullptr ? star->as_star_node() : nullptr;
  ZRV2_star_node* const s = node != nullptr ? static_cast<ZRV2_star_node*>(node)->as_symmetry_star_node() : nullptr;
  return s != nullptr ? s->source_constraint() : nullptr;
}

// The first SYMMETRY spoke of the star of an AXIS_SYMMETRY constraint.
ZRV2_d_node* first_spoke_of(ZRV2_d_node* axis_spoke) {
  ZRV2_g_node* const star = axis_spoke->get_star_node();
  return star != nullptr ? zrv2_star_constraint(star) : nullptr;
}

// Whether the pair lies across the axis: the half space of the SYMMETRIC constraint decides where it
// was given with the sense of the two directions known, else the current directions do.
bool pair_lies_across(ZRV2_d_node* spoke, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x) {
  ZRV2_d_node* const source = source_of_star(spoke);
  ZRV2_dimension_data* const data = source != nullptr ? source->dimension_data() : nullptr;
  const int relation = zrv2_direction_class_relation(a, b);
  if (data != nullptr && (data->flags() & ZRV2_dimension_data::kAlignmentSpecified) != 0 && relation != 0) {
    const bool aligned = (data->flags() & ZRV2_dimension_data::kAlignmentAlign) != 0;
    return aligned ? relation == -1 : relation == 1;
  }
  return zrv2_symmetry_pair_across_axis(a, b, x);
}

int put_centre_on_axis(ZRV2_g_node* c, ZRV2_g_node* x, ZRV2_d_node_list* list) {
  ZRV2_g_node* const z = c->centre_point(list, 0);
  if (z == nullptr || z->all_fixed_or_any_movable(x) == 0) return 0;
  return add(z, COINCIDENT, x, list) != nullptr ? 1 : 0;
}

int neighbour_line_on_axis(ZRV2_g_node* c, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x, ZRV2_d_node_list* list) {
  if (zrv2_line_angle_to_axis_known(c, x)) return 0;
  V dc;
  V dx;
  if (zrv2_fixed_reference_direction(c, dc) && zrv2_fixed_reference_direction(x, dx)) {
    const double angular = angular_of(x);
    if (same_direction(c, x)) {
      if (std::fabs(cross(dc, dx)) > angular) return 0;
    } else if (!opposite_direction(c, x)) {
      if (std::fabs(dot(dc, dx)) > angular) return 0;
    }
  }
  if (!zrv2_mirror_tie_forces_axis(a, b, c, x) || c->all_fixed_or_any_movable(x) == 0) return 0;
  if (same_direction(c, x)) return add(c, IDENTICAL, x, list) != nullptr ? 1 : 0;
  if (opposite_direction(c, x)) return 0;
  ZRV2_geometry* const gc = c->geometry_object();
  ZRV2_geometry* const gx = x->geometry_object();
  if (zrv2_mirror_pair_on_axis(a, b, x) && gc != nullptr && gx != nullptr &&
      !gc->is_perpendicular_to(gx, angular_of(x)))
    return 0;
  // The line crosses the axis at right angles. The line runs along the pair's joining line, so the
  // right angle restates the star's direction part: the star gives that part up as the right angle
  // comes in (and where the star has no direction part left, the right angle is known already).
  return zrv2_hand_star_direction_to_right_angle(a->find_symmetry_constraint(b, x, nullptr), c, x, list);
}

// A circle (or an ellipse that came on) tied to both halves of the pair: its centre is on the axis
// when the pair are lines of a free angle to the axis, or when the circle is tied in the same way to
// a further mirrored pair (or to a geometry that is its own image).
int neighbour_circle_on_axis(ZRV2_g_node* c, ZRV2_g_node* d, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x,
                             ZRV2_d_node_list* list) {
  if (is_line(a) && !opposite_direction(a, x))
    return zrv2_mirror_tie_forces_axis(a, b, c, x) ? put_centre_on_axis(c, x, list) : 0;
  const Links at_c = cluster_links_of(c);
  const Links at_d = cluster_links_of(d);
  for (const Link& s : at_c) {
    if (!zrv2_is_mirror_transferable_kind(s.d) || s.d->is_angular() != 0) continue;
    ZRV2_g_node* const far_b = s.far;
    if (is_kind(far_b, kGKindSpline) || one_class(far_b, d) || one_class(far_b, a) || one_class(far_b, b)) continue;
    const int group = s.d->equal_group_size();
    for (const Link& t : at_d) {
      if (t.d->kind != s.d->kind || !zrv2_is_mirror_transferable_kind(t.d)) continue;
      if (group != 0 && t.d->equal_group_size() != group) continue;
      ZRV2_g_node* const far_d = t.far;
      if (one_class(far_d, c) || one_class(far_d, b) || one_class(far_d, a)) continue;
      if (far_b->mirrors_through(far_d, x) == 0) continue;
      if (one_class(far_b, far_d))
        return zrv2_mirror_self_tie_centre_on_axis(a, b, far_b, c, x) ? put_centre_on_axis(c, x, list) : 0;
      return zrv2_mirror_pair_ties_centre_on_axis(a, b, far_b, far_d, c, x) ? put_centre_on_axis(c, x, list) : 0;
    }
  }
  return 0;
}

}  // namespace

// ---- Pass 2: two axes of one pair ----

int zrv2_resolve_double_axis(ZRV2_g_node* n, ZRV2_g_node* p, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node_list* list) {
  if (n == nullptr || p == nullptr || a == nullptr || b == nullptr) return 0;
  if (is_line(n)) {
    if (same_direction(a, b)) return axes_one(a, b, list);
    if (opposite_direction(a, b)) return 0;
    if (std::fabs(dot(direction_of(b), direction_of(a))) < kPerpendicularAxesCosine)
      return add(a, PERPENDICULAR, b, list) != nullptr ? 1 : 0;
    return axes_one(a, b, list);
  }
  if (n->is_coincident_with(a, 0, nullptr) != 0 || n->is_coincident_with(b, 0, nullptr) != 0 ||
      p->is_coincident_with(a, 0, nullptr) != 0 || p->is_coincident_with(b, 0, nullptr) != 0)
    return 0;
  if (same_direction(a, b)) return axes_one(a, b, list);
  if (opposite_direction(a, b) || (a->find_fixed_through_identities(nullptr, nullptr) != nullptr &&
                                   b->find_fixed_through_identities(nullptr, nullptr) != nullptr))
    return own_image(n, p, list);
  if (implied_angle_between(a, b)) return own_image(n, p, list);
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  const double linear = linear_of(a);
  const bool identical = ga != nullptr && gb != nullptr && ga->is_identical_to(gb, linear, angular_of(a));
  const V pn = point_of(n);
  const V pp = point_of(p);
  const bool near = std::hypot(pn.x - pp.x, pn.y - pp.y) < linear;
  if (near && !identical) return own_image(n, p, list);
  return axes_one(a, b, list);
}

namespace {

// Every axis of the spokes (those that have one) is in the first axis's identity class, and so, the
// classes being numbers, every two of them are in one class.
bool all_about_one_axis(const Links& spokes) {
  ZRV2_g_node* first = nullptr;
  for (const Link& spoke : spokes) {
    ZRV2_g_node* const axis = spoke.d->get_star_third_end();
    if (axis == nullptr) continue;
    if (first == nullptr) first = axis;
    else if (!one_class(first, axis)) return false;
  }
  return true;
}

}  // namespace

int zrv2_prune_symmetry_double_axis(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal,
                                    ZRV2_manager_globals* context) {
  if (unknown == nullptr || context == nullptr || unknown->head == nullptr) return 0;
  // No SYMMETRY spoke exists: no geometry has the two spokes the rule starts from.
  if (!zrv2_mirror_spokes_made(context)) return 0;
  ZRV2_auto_reset_flag mark(&context->flag_pool);
  if (!zrv2_walk::usable(mark)) return 0;
  int result = 0;
  // Identity clusters with fewer than two SYMMETRY spokes: every member of such a cluster collects
  // the same spokes, so the cluster is collected once.
  ZRV2_quiet_clusters fewer_than_two;
  ZRV2_node* const head = unknown->head;
  ZRV2_node* node = head;
  do {
    ZRV2_node* const next = node->next;
    ZRV2_g_node* const n = node->as_g_node();
    if (n != nullptr && !mark.is_marked(n) && !fewer_than_two.holds(n) && ordinary_kind(n)) {
      ZRV2_stack<ZRV2_h_node> collected;
      fewer_than_two.collect(n, SYMMETRY, collected);
      const Links spokes = from_stack(collected);
      if (spokes.size() >= 2) {
        fewer_than_two.found();
        n->mark_identity_group(mark, nullptr, nullptr);
        // Two spokes about one axis make no pair: when every axis is in one class the pairs below
        // are all passed over, so the quadratic walk over them (a mirror chain puts every other
        // point in one class, with two spokes each) is skipped.
        const bool one_axis = all_about_one_axis(spokes);
        for (std::size_t i = 0; !one_axis && i < spokes.size(); ++i) {
          ZRV2_g_node* const p = spokes[i].link->star_partner();
          if (p == nullptr || mark.is_marked(p)) continue;
          ZRV2_g_node* const a = spokes[i].d->get_star_third_end();
          if (a == nullptr || n->is_coincident_with(a, 0, nullptr) != 0) continue;
          for (std::size_t j = i + 1; j < spokes.size(); ++j) {
            if (!one_class(spokes[j].link->star_partner(), p)) continue;
            ZRV2_g_node* const b = spokes[j].d->get_star_third_end();
            if (b == nullptr || one_class(a, b) || a->all_fixed_or_any_movable(b) == 0) continue;
            if (zrv2_resolve_double_axis(n, p, a, b, internal) != 0) result = 1;
            fewer_than_two.forget();  // the classes may have changed
          }
        }
      }
    }
    node = next;
  } while (node != nullptr && node != head);
  unknown->clear_flag(&mark);
  return result;
}

// ---- Pass 3: mirrored pairs along or across the axis, geometry tied to both halves ----

bool zrv2_symmetry_pair_across_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x) {
  if (a == nullptr || b == nullptr || x == nullptr) return false;
  const V da = direction_of(a);
  const V db = direction_of(b);
  const V dx = direction_of(x);
  return std::fabs(cross(db, dx) * cross(da, dx)) > std::fabs(dot(db, dx) * dot(da, dx));
}

bool zrv2_lines_joined_by_distance_chain(ZRV2_g_node* l, ZRV2_g_node* m, ZRV2_flag& mark) {
  if (l == nullptr || m == nullptr) return false;
  if (one_class(l, m)) return true;
  // Depth first over an explicit stack: every line is entered once under the mark.
  std::vector<ZRV2_g_node*> pending{l};
  mark.mark(l);
  while (!pending.empty()) {
    ZRV2_g_node* const g = pending.back();
    pending.pop_back();
    if (one_class(g, m)) return true;
    bool found = false;
    zrv2_walk::for_active_links(g->end_links, [&](ZRV2_h_node* link) {
      if (found) return;
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      ZRV2_g_node* const far = zrv2_walk::far_node(link);
      if (d == nullptr || far == nullptr) return;
      const bool leads = zrv2_walk::is_identity(d) || (d->kind == DISTANCE && !zrv2_is_equal_distance_member(d) &&
                                                       d->as_renormalise() == nullptr && d->has_variable_link() == 0);
      if (!leads || mark.is_marked(far) || !is_line(far)) return;
      if (one_class(far, m)) {
        found = true;
        return;
      }
      mark.mark(far);
      pending.push_back(far);
    });
    if (found) return true;
  }
  return false;
}

int zrv2_prune_symmetry_parallel_pair(ZRV2_d_node* spoke, ZRV2_d_node_list* list) {
  if (spoke == nullptr) return 0;
  ZRV2_g_node* const a = spoke->first_end_node();
  ZRV2_g_node* const b = a != nullptr ? spoke->get_star_other_end(a) : nullptr;
  ZRV2_g_node* const x = spoke->get_star_third_end();
  if (a == nullptr || b == nullptr || x == nullptr) return 0;
  if (same_direction(a, x) || opposite_direction(a, x)) return 0;
  if (a->find_fixed_through_identities(nullptr, nullptr) != nullptr &&
      b->find_fixed_through_identities(nullptr, nullptr) != nullptr) {
    ZRV2_geometry* const ga = a->geometry_object();
    ZRV2_geometry* const gb = b->geometry_object();
    const double angular = angular_of(a);
    if (ga == nullptr || gb == nullptr || !(ga->is_parallel_to(gb, angular) || ga->is_perpendicular_to(gb, angular)))
      return 0;
  }
  const bool same = one_class(a, b);
  if (pair_lies_across(spoke, a, b, x)) {
    ZRV2_auto_reset_flag mark(a);
    int r = 0;
    if (!same && is_line(a) && a->all_fixed_or_any_movable(b) != 0 &&
        !zrv2_lines_joined_by_distance_chain(a, b, mark) && add(a, IDENTICAL, b, list) != nullptr)
      r = 1;
    if (!opposite_direction(a, x) && a->all_fixed_or_any_movable(x) != 0 && add(a, PERPENDICULAR, x, list) != nullptr) {
      r = 1;
      spoke->release_with_status(REDUNDANT);
    } else if (r == 1) {
      spoke->release_with_status(REDUNDANT);
    }
    return r;
  }
  if (same_direction(a, x) || a->all_fixed_or_any_movable(x) == 0) return 0;
  return add(a, PARALLEL, x, list) != nullptr ? 1 : 0;
}

bool zrv2_is_mirror_transferable_kind(ZRV2_d_node* d) {
  if (d == nullptr) return false;
  switch (d->kind) {
    case CONCENTRIC:
    case PARALLEL:
    case PERPENDICULAR:
    case COINCIDENT:
    case TANGENT:
      return true;
    case DISTANCE:
      return d->equal_group_size() != 0;
    default:
      return false;
  }
}

bool zrv2_mirror_pair_on_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x) {
  if (!is_point(a) || !is_line(x) || b == nullptr) return false;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  ZRV2_geometry* const gx = x->geometry_object();
  if (ga == nullptr || gb == nullptr || gx == nullptr) return false;
  const double linear = linear_of(x);
  const double angular = angular_of(x);
  return ga->is_coincident_with(gx, nullptr, linear, angular) && gb->is_coincident_with(gx, nullptr, linear, angular);
}

bool zrv2_fixed_reference_direction(ZRV2_g_node* line, V& out) {
  if (line == nullptr) return false;
  out = V(1.0, 0.0);
  if (ZRV2_g_node* const f = line->find_fixed_direction_reference(nullptr, 0)) {
    const V d = direction_of(f);
    if (same_direction(f, line)) {
      out = d;
      return true;
    }
    if (opposite_direction(f, line)) {
      out = V(d.y, -d.x);
      return true;
    }
    return false;
  }
  ZRV2_geometry* const g = line->geometry_object();
  if (g == nullptr) return false;
  std::unique_ptr<ZRV2_copy_geometry> copy = ZRV2_copy_geometry::construct_copy_of(*g);
  if (copy == nullptr) return false;
  ZRV2_g_node* p1 = nullptr;
  ZRV2_g_node* p2 = nullptr;
  if (line->place_on_coincident_fixed(copy.get(), &p1, &p2) == 0) return false;
  V d(1.0, 0.0);
  copy->reference_direction(d, 1);
  out = unit(d);
  return true;
}

bool zrv2_line_angle_to_axis_known(ZRV2_g_node* c, ZRV2_g_node* x) {
  if (c == nullptr || x == nullptr) return false;
  if (c->find_constraint(ANGLE, x, 0) != nullptr) return true;
  ZRV2_g_node* const image = zrv2_find_mirror_image(c, x, 0, nullptr);
  if (image != nullptr && image != c && image->find_constraint(ANGLE, x, 0) != nullptr) return true;
  const Links on_c = links_of(c, COINCIDENT);
  for (std::size_t i = 0; i < on_c.size(); ++i) {
    ZRV2_g_node* const p = on_c[i].far;
    ZRV2_g_node* const p_image = zrv2_find_mirror_image(p, x, 0, nullptr);
    if (p_image == nullptr) continue;
    for (std::size_t j = 0; j < on_c.size(); ++j) {
      ZRV2_g_node* const q = on_c[j].far;
      if (j == i || one_class(q, p) || one_class(q, p_image)) continue;
      ZRV2_g_node* const q_image = zrv2_find_mirror_image(q, x, 0, nullptr);
      if (q_image == nullptr || one_class(q_image, p) || one_class(q_image, p_image)) continue;
      ZRV2_g_node* const common = line_of(p_image, q_image);
      if (common != nullptr && !one_class(common, c) && common->find_constraint(ANGLE, x, 0) != nullptr) return true;
    }
  }
  return false;
}

int zrv2_shared_neighbour_on_axis(ZRV2_g_node* c, ZRV2_g_node* d, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* x,
                                  ZRV2_d_node_list* list) {
  if (c == nullptr || d == nullptr || a == nullptr || b == nullptr || x == nullptr) return 0;
  switch (c->kind()) {
    case kGKindPoint:
      if (zrv2_mirror_tie_forces_axis(a, b, c, x) && c->all_fixed_or_any_movable(x) != 0)
        return add(c, COINCIDENT, x, list) != nullptr ? 1 : 0;
      return 0;
    case kGKindLine:
      return neighbour_line_on_axis(c, a, b, x, list);
    case kGKindEllipse:
      if (zrv2_coincidence_search(c, x, 0, nullptr) != 0) return 0;
      if (!same_direction(c, x) && !opposite_direction(c, x)) return 0;
      if (zrv2_mirror_tie_forces_axis(a, b, c, x)) return put_centre_on_axis(c, x, list);
      return neighbour_circle_on_axis(c, d, a, b, x, list);
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return neighbour_circle_on_axis(c, d, a, b, x, list);
    default:
      return 0;
  }
}

int zrv2_prune_symmetry_shared_neighbour(ZRV2_d_node* spoke, ZRV2_d_node_list* list) {
  if (spoke == nullptr) return 0;
  ZRV2_g_node* const x = spoke->get_star_third_end();
  ZRV2_g_node* const a = spoke->first_end_node();
  ZRV2_g_node* const b = a != nullptr ? spoke->get_star_other_end(a) : nullptr;
  if (x == nullptr || a == nullptr || b == nullptr || one_class(a, b)) return 0;
  const Links at_a = cluster_links_of(a);
  const Links at_b = cluster_links_of(b);
  int result = 0;
  for (const Link& s : at_a) {
    if (s.d->kind != CONCENTRIC && s.d->kind != COINCIDENT && s.d->kind != TANGENT) continue;
    ZRV2_g_node* const c = s.far;
    if (one_class(c, b)) continue;
    for (const Link& t : at_b) {
      if (t.d->kind != s.d->kind) continue;
      ZRV2_g_node* const d = t.far;
      if (d->kind() != c->kind() || one_class(c, x)) continue;
      if (d->identity_class <= 0 || d->identity_class == x->identity_class || d->identity_class != c->identity_class)
        continue;
      if (c->is_coincident_with(x, 1, nullptr) != 0) {
        // A line that is its own image (it crosses the axis at a stated right angle) carrying both
        // halves of a point pair states the pair's direction part once more: the star gives it up
        // to that right angle, as where the rule adds the right angle itself. Only the application's
        // own incidences count: a carried copy may later be released as implied by the star.
        if (s.d->kind == COINCIDENT && is_line(c) && is_point(a) && is_point(b) && opposite_direction(c, x) &&
            zrv2_not_in_main_d_node_list(s.d) == 0 && zrv2_not_in_main_d_node_list(t.d) == 0 &&
            zrv2_hand_star_direction_to_stated_angle(spoke, c, x) != 0)
          result += 1;
        continue;
      }
      result += zrv2_shared_neighbour_on_axis(c, d, a, b, x, list);
    }
  }
  return result;
}

int zrv2_prune_symmetry_axis_pairs(ZRV2_d_node_list* walked, ZRV2_d_node_list* target) {
  if (walked == nullptr || walked->head == nullptr) return 0;
  ZRV2_d_node* const first = walked->head->as_d_node();
  ZRV2_g_node* const first_end = first != nullptr ? first->first_end_node() : nullptr;
  ZRV2_manager_globals* const context = first_end != nullptr ? first_end->context : nullptr;
  int sum = 0;
  bool aborted = false;
  // The sub-rules may walk whole constraint clusters, so the application may stop before each one.
  auto stop = [&]() {
    if (zrv2_poll_abort_by_option(context, 0) == 0) return false;
    aborted = true;
    return true;
  };
  walk_list(walked, [&](ZRV2_d_node* d) {
    if (stop()) return true;
    if (d->kind != AXIS_SYMMETRY || !first_link_active(d)) return false;
    ZRV2_g_node* const a = d->get_star_first_end();
    ZRV2_g_node* const b = d->get_star_second_end();
    if (a != nullptr && a->has_direction(1) != 0 && same_direction(a, b))
      sum += zrv2_prune_symmetry_parallel_pair(first_spoke_of(d), target);
    return false;
  });
  if (!aborted) {
    walk_list(walked, [&](ZRV2_d_node* d) {
      if (stop()) return true;
      if (d->kind == AXIS_SYMMETRY && first_link_active(d))
        sum += zrv2_prune_symmetry_shared_neighbour(first_spoke_of(d), target);
      return false;
    });
  }
  // Constraints added before an abort are in the graph: the change is reported either way.
  return sum > 0 ? 1 : 0;
}
