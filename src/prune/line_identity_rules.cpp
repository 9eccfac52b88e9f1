// Lines made identical (L30): a point on two lines that are already parallel, or a circle tangent
// to two parallel lines on one side, forces the two lines to be one line. The lines are merged by an
// implied IDENTICAL and the second incidence, which the merge makes implied, is released PRUNED.

#include <cmath>
#include <vector>

#include "evaluate/dimension_system.h"
#include "evaluate/line_direction_holder.h"
#include "evaluate/pending_move_scope.h"
#include "foundation/containers/short_list.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/abort_poll.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/implied_axis_symmetry.h"
#include "prune/over_definition_rules.h"
#include "prune/pattern_rules.h"
#include "prune/symmetry_axis_rules.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;
using V = ZRV2_vector_2d;

namespace {

using zrv2_node_reads::is_circle;
using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
// A fixed geometry the application made.
bool fixed_public(ZRV2_g_node* g) { return g->is_fixed_direct() && !zrv2_is_internal_kind(g->kind()); }

double linear_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }
double angular_of(ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

V point_of(ZRV2_g_node* g) {
  V p;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr) geometry->reference_point(p, 1);
  return p;
}
V unit_direction_of(ZRV2_g_node* g) {
  V d;
  if (ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr)
    geometry->reference_direction(d, 1);
  const double n = std::hypot(d.x, d.y);
  return n > 0.0 ? V(d.x / n, d.y / n) : d;
}
// Signed distance of p from the line (cross product with the line's unit direction).
double offset_from_line(const V& p, ZRV2_g_node* line) {
  const V o = point_of(line);
  const V u = unit_direction_of(line);
  return (p.x - o.x) * u.y - (p.y - o.y) * u.x;
}

// Two lines tangent to circle k may be one line: they are not perpendicular within the angular
// resolution, and the circle lies on the same side of both (each side taken along l's direction),
// clear of either by more than the linear resolution.
bool zrv2_tangent_lines_agree(ZRV2_g_node* k, ZRV2_g_node* l, ZRV2_g_node* m) {
  const V ul = unit_direction_of(l);
  const V um = unit_direction_of(m);
  const double along = ul.x * um.x + ul.y * um.y;
  if (std::fabs(along) <= angular_of(k)) return false;
  const V centre = point_of(k);
  const double linear = linear_of(k);
  const double sl = offset_from_line(centre, l);
  const double sm = offset_from_line(centre, m) * (along < 0.0 ? -1.0 : 1.0);
  return sl * sm > 0.0 && std::fabs(sl) > linear && std::fabs(sm) > linear;
}

// A zero-valued ANGLE from g to a line; the line, or null.
std::vector<ZRV2_g_node*> zero_angle_partners(ZRV2_g_node* g) {
  std::vector<ZRV2_g_node*> out;
  // No ANGLE was ever made for the context: none to collect.
  if (g->context != nullptr && !g->context->constraint_kind_made(ANGLE)) return out;
  const double angular = angular_of(g);
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_constraints_of_kind(ANGLE, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const far = far_node(links.at(i));
    if (d != nullptr && is_line(far) && d->variable_link == nullptr && std::fabs(d->required_value()) <= angular)
      out.push_back(far);
  }
  return out;
}

// Parallel by their direction classes, or through zero ANGLEs to one line.
bool known_parallel(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a->same_direction_class(b) != 0) return true;
  const std::vector<ZRV2_g_node*> from_a = zero_angle_partners(a);
  if (from_a.empty()) return false;
  for (ZRV2_g_node* y : zero_angle_partners(b))
    for (ZRV2_g_node* x : from_a)
      if (x == y || same_identity_class(x, y)) return true;
  return false;
}

// The first active constraint between a and b (into b's class) whose kind is not `kind`.
ZRV2_d_node* constraint_not_of_kind(ZRV2_g_node* a, ZRV2_g_node* b, int kind) {
  ZRV2_d_node* found = nullptr;
  for_active_links(a->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (found == nullptr && d != nullptr && d->kind != kind && (far == b || same_identity_class(far, b))) found = d;
  });
  return found;
}

// True when l has a plain DISTANCE (no variable, no equality group, not renormalising, not rigid) to
// a line whose line-direction record is settled: l then sits at a known offset from a settled line.
bool zrv2_line_has_settled_distance(ZRV2_g_node* l) {
  if (l == nullptr) return false;
  ZRV2_idimension_system* const system = l->dimension_system();
  ZRV2_stack<ZRV2_h_node> links;
  l->collect_constraints_of_kind(DISTANCE, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(links.at(i));
    ZRV2_g_node* const far = far_node(links.at(i));
    if (d == nullptr || !is_line(far) || d->variable_link != nullptr || zrv2_is_equal_distance_member(d) ||
        d->is_renormalise() != 0 || d->test_flag(ZRV2_d_node::kRigidDimension))
      continue;
    if (zrv2_line_direction_record_settled(zrv2_line_direction_record_of(system, far)) != 0) return true;
  }
  return false;
}

// Two parallel lines through one point that the line-direction records hold apart: one is settled
// and the other sits at a settled distance, so they cannot be one line.
bool lines_settled_apart(ZRV2_g_node* l, ZRV2_g_node* l2) {
  ZRV2_idimension_system* const system = l->dimension_system();
  const zrv2_line_direction_record* const rl = zrv2_line_direction_record_of(system, l);
  const zrv2_line_direction_record* const rl2 = zrv2_line_direction_record_of(system, l2);
  if (rl == nullptr || rl2 == nullptr) return false;
  return (zrv2_line_direction_record_settled(rl) != 0 && zrv2_line_has_settled_distance(l2)) ||
         (zrv2_line_direction_record_settled(rl2) != 0 && zrv2_line_has_settled_distance(l));
}

// Among l's incidences with points, the first whose fixed identity geometry lies where f does (within
// the linear and angular resolutions): that fixed geometry, or null.
ZRV2_g_node* zrv2_fixed_point_on_line_at(ZRV2_g_node* l, ZRV2_g_node* f) {
  ZRV2_geometry* const at = f != nullptr ? f->geometry_object() : nullptr;
  if (l == nullptr || at == nullptr) return nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  l->collect_constraints_of_kind(COINCIDENT, links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const p = far_node(links.at(i));
    if (!is_point(p)) continue;
    ZRV2_g_node* const fixed = p->find_fixed_through_identities(nullptr, nullptr);
    ZRV2_geometry* const g = fixed != nullptr ? fixed->geometry_object() : nullptr;
    if (g != nullptr && g->is_coincident_with(at, nullptr, linear_of(l), angular_of(l))) return fixed;
  }
  return nullptr;
}

// The constraint keeps a help point of its own on g's geometry.
bool help_point_object_at(ZRV2_d_node* d, ZRV2_g_node* g) {
  ZRV2_dimension_data* const data = d != nullptr ? d->get_dimension_data_2() : nullptr;
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return data != nullptr && geometry != nullptr && data->help_point_on(geometry) != nullptr;
}

// A SYMMETRY or PATTERN spoke met by the walk goes to the symmetry and pattern rules, with the star's
// other end for e1; the count of their actions.
int hand_on_star_constraint(ZRV2_d_node* d, ZRV2_h_node* first, ZRV2_d_node_list* internal) {
  ZRV2_g_node* const e1 = first->owner_node();
  ZRV2_g_node* const partner = first->star_partner();
  if (d->kind == SYMMETRY) {
    int actions = zrv2_prune_symmetry_spoke_on_axis(d, e1, partner, internal);
    if (first->is_active()) actions += zrv2_join_mirrored_perpendicular_lines(d, internal);
    return actions;
  }
  if (e1 == d->get_star_third_end()) return 0;  // the pattern node itself
  return zrv2_prune_pattern_on_reference(d, e1, partner);
}

// Both lines reach a fixed application geometry through identities, and not the same one.
bool fixed_through_identities_apart(ZRV2_g_node* l, ZRV2_g_node* l2) {
  ZRV2_g_node* const f = l->find_fixed_through_identities(nullptr, nullptr);
  if (f == nullptr) return false;
  ZRV2_g_node* const f2 = l2->find_fixed_through_identities(nullptr, nullptr);
  return f2 != nullptr && f2 != f;
}

// The lines may be merged: not when the fixed one misses a fixed point through p that the movable
// one passes through.
bool zrv2_merge_lines_allowed(ZRV2_g_node* l, ZRV2_g_node* l2, ZRV2_g_node* p) {
  const bool fixed_l = fixed_public(l);
  const bool fixed_l2 = fixed_public(l2);
  if (!fixed_l && !fixed_l2) return true;
  ZRV2_g_node* const k = fixed_l ? l : l2;
  ZRV2_g_node* const o = fixed_l ? l2 : l;
  ZRV2_g_node* const q = p->find_fixed_through_identities(nullptr, nullptr);
  if (q == nullptr) return true;
  ZRV2_solve_state* const state = o->solve_state();
  const double size = zrv2_size_tolerance(state);
  ZRV2_pending_move_scope moves(pool_of(o));
  moves.apply(o, q, nullptr, nullptr);
  const V at = point_of(q);
  const double dk = offset_from_line(at, k);
  const double d_o = offset_from_line(at, o);
  return !(std::fabs(d_o) < size && std::fabs(dk) > size);
}

int zrv2_merge_lines_through_point(ZRV2_d_node* d, ZRV2_g_node* p, ZRV2_g_node* l, ZRV2_d_node_list* list) {
  ZRV2_g_node* const set = l->containing_set(0);
  int merges = 0;
  ZRV2_stack<ZRV2_h_node> links;
  p->collect_constraints_of_kind(COINCIDENT, links, d);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const e = constraint_of(link);
    ZRV2_g_node* const l2 = far_node(link);
    if (e == nullptr || e == d || !link->is_active() || !is_line(l2) || l2 == l) continue;
    if (same_identity_class(l, l2) || !known_parallel(l, l2)) continue;
    if (fixed_public(l2) && l->is_fixed_direct()) continue;
    // Nor when each line is, or is identified with, a different fixed geometry: merging would make two
    // fixed lines one; the tail's parallel-fixed-lines rule judges that configuration.
    if (fixed_through_identities_apart(l, l2)) continue;
    if (l->all_fixed_or_any_movable(l2) == 0) continue;
    ZRV2_d_node* const between = constraint_not_of_kind(l2, l, PARALLEL);
    if (between != nullptr && between->kind == PERPENDICULAR && between->variable_link == nullptr) continue;
    if (set != nullptr && l2->containing_set(0) == set) continue;
    if (lines_settled_apart(l, l2)) {
      l->set_status(NOT_RESOLVABLE, 0);
      l2->set_status(NOT_RESOLVABLE, 0);
      if (ZRV2_g_node* const owner = link->owner_node()) owner->set_status(NOT_RESOLVABLE, 0);
      continue;
    }
    if (!zrv2_merge_lines_allowed(l, l2, p)) continue;
    if (l->add_constraint(IDENTICAL, l2, list, nullptr, nullptr) == nullptr) continue;
    e->release_with_status(PRUNED);
    ++merges;
  }
  return merges;
}

int zrv2_merge_tangent_parallel_lines(ZRV2_h_node* t, ZRV2_d_node_list* list) {
  ZRV2_g_node* const k = t->owner_node();
  ZRV2_g_node* const l = far_node(t);
  if (!is_circle(k) || !is_line(l)) return 0;
  ZRV2_d_node* const td = constraint_of(t);
  ZRV2_g_node* const set = l->containing_set(0);
  const double linear = linear_of(k);
  const double angular = angular_of(k);
  int merges = 0;
  ZRV2_stack<ZRV2_h_node> tangents;
  k->collect_constraints_of_kind(TANGENT, tangents, td);
  // A circle held by fixed geometry: the lines must meet that fixed geometry's place alike.
  ZRV2_g_node* const f = k->find_fixed_through_identities(nullptr, nullptr);
  ZRV2_g_node* const fl = f != nullptr ? zrv2_fixed_point_on_line_at(l, f) : nullptr;
  for (std::size_t i = 0; i < tangents.count(); ++i) {
    ZRV2_h_node* const a = tangents.at(i);
    ZRV2_d_node* const ad = constraint_of(a);
    ZRV2_g_node* const m = far_node(a);
    if (ad == nullptr || ad == td || !a->is_active() || !is_line(m) || m == l) continue;
    if (m->same_direction_class(l) == 0 || same_identity_class(m, l)) continue;
    if (fixed_public(m) && l->is_fixed_direct()) continue;
    if (l->all_fixed_or_any_movable(m) == 0) continue;
    if (!zrv2_tangent_lines_agree(k, l, m)) continue;
    if (constraint_not_of_kind(m, l, PARALLEL) != nullptr) continue;
    if (set != nullptr && m->containing_set(0) == set) continue;
    if (fl != nullptr && !help_point_object_at(td, k) && !help_point_object_at(ad, k)) {
      ZRV2_g_node* const fm = zrv2_fixed_point_on_line_at(m, f);
      if (fm != nullptr) {
        ZRV2_geometry* const gl = fl->geometry_object();
        ZRV2_geometry* const gm = fm->geometry_object();
        if (gl == nullptr || gm == nullptr || !gl->is_coincident_with(gm, nullptr, linear, angular)) continue;
      }
    }
    if (l->add_constraint(IDENTICAL, m, list, nullptr, nullptr) == nullptr) continue;
    ad->release_with_status(PRUNED);
    ++merges;
  }
  return merges;
}

int zrv2_prune_line_incidences(ZRV2_node_list* walked, ZRV2_d_node_list* internal) {
  if (walked == nullptr || walked->head == nullptr) return 0;
  // The members present now, in list order: the merges below add to `internal`, which may be the
  // list walked.
  ZRV2_short_list<ZRV2_d_node*> constraints;
  ZRV2_node* const head = walked->head;
  ZRV2_node* node = head;
  do {
    if (ZRV2_d_node* const d = node->as_d_node()) constraints.push_back(d);
    node = node->next;
  } while (node != nullptr && node != head);
  int actions = 0;
  for (ZRV2_d_node* d : constraints) {
    ZRV2_h_node* const first = d->first_link();
    ZRV2_manager_globals* const context = d->kit_context();
    if (context != nullptr && zrv2_poll_abort_by_option(context, 0) != 0) return 0;
    if (first == nullptr || !first->is_active()) continue;
    ZRV2_g_node* const e1 = first->owner_node();
    ZRV2_g_node* const e2 = far_node(first);
    if (e1 == nullptr) continue;
    switch (d->kind) {
      case COINCIDENT:
        if (is_point(e1) && is_line(e2)) actions += zrv2_merge_lines_through_point(d, e1, e2, internal);
        else if (is_line(e1) && is_point(e2)) actions += zrv2_merge_lines_through_point(d, e2, e1, internal);
        break;
      case TANGENT:
        if (is_line(e1) && is_circle(e2)) actions += zrv2_merge_tangent_parallel_lines(d->second_link(), internal);
        else if (is_circle(e1) && is_line(e2)) actions += zrv2_merge_tangent_parallel_lines(first, internal);
        break;
      case SYMMETRY:
      case PATTERN:
        actions += hand_on_star_constraint(d, first, internal);
        break;
      default:
        break;
    }
  }
  return actions > 0 ? 1 : 0;
}

}  // namespace

int zrv2_prune_line_perpendiculars(ZRV2_d_node_list* constraints, ZRV2_d_node_list* internal,
                                   ZRV2_d_node_list* prepared) {
  int result = 0;
  result |= zrv2_prune_line_incidences(prepared, internal);
  result |= zrv2_prune_line_incidences(constraints, internal);
  result |= zrv2_prune_line_incidences(internal, internal);
  return result;
}
