// Placement of a rigid set (kind SET) as one body from the constraints its set step had to defer:
// direct fits first (a member line on a known line, two member points on one known line), then as
// many deferred constraints as the set has freedoms left, placed in closed form or by a small
// numerical solve. Once placed, the remaining deferred constraints are judged against the placed set
// and those that hold are released with the others.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "prune/position_propagation.h"
#include "prune/position_set_rules.h"
#include "prune/position_transfer_rules.h"
#include "prune/set_rule_helpers.h"
#include "prune/solve_state_guard.h"
#include "nodes/constraints/closed_form_codes.h"
#include "sets/closed_form_placement.h"
#include "sets/scalable_set_subdiagram.h"
#include "sets/set_g_node.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

using zrv2_set_rules::constraint_of;
using zrv2_set_rules::far_end;
using zrv2_set_rules::for_each_member;

namespace {

// At most this many deferred links are taken to place a set (its freedoms are at most three).
constexpr int kMaxTaken = 3;

using zrv2_node_reads::geometry_of;
ZRV2_g_node* member_of(ZRV2_h_node* link) { return link != nullptr ? link->owner_node() : nullptr; }
bool knows(const ZRV2_g_node* g, std::uint32_t test) { return zrv2_mask_test(g, test) != 0; }
bool is_identity(const ZRV2_d_node* d) { return d != nullptr && d->test_flag(ZRV2_d_node::kIdentity); }
using zrv2_node_reads::is_circle;
// One geometry, or two in one positive identity class.
bool same_identity(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr) return false;
  return a == b || (a->identity_class > 0 && a->identity_class == b->identity_class);
}
bool is_curve_root(ZRV2_g_node* g) {
  ZRV2_g_node* const root = g != nullptr ? g->get_offset_root() : nullptr;
  const int k = root != nullptr ? root->kind() : -1;
  return k == kGKindParametric || k == kGKindSpline || k == kGKindConic;
}

bool solve_all_over_rigid(ZRV2_g_node* set) {
  ZRV2_manager_globals* const context = set->context;
  return context != nullptr && context->owner != nullptr && context->owner->manager != nullptr &&
         context->owner->manager->solve_all_over_rigid();
}

// Whether two directions are mirror images in the axis line, within the angular resolution (lines
// have no sense, so a half turn apart counts as well).
bool directions_symmetric(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis, double angular) {
  ZRV2_geometry* const ag = geometry_of(a);
  ZRV2_geometry* const bg = geometry_of(b);
  ZRV2_geometry* const xg = geometry_of(axis);
  if (ag == nullptr || bg == nullptr || xg == nullptr) return false;
  ZRV2_vector_2d u, v, w;
  ag->reference_direction(u, 1);
  bg->reference_direction(v, 1);
  xg->line_direction(w, 1);
  const double lu = ZRV2_vector_2d::length(u), lv = ZRV2_vector_2d::length(v), lw = ZRV2_vector_2d::length(w);
  if (!(lu > 0.0) || !(lv > 0.0) || !(lw > 0.0)) return false;
  const ZRV2_vector_2d n(w.x / lw, w.y / lw);
  const double along = 2.0 * (u.x * n.x + u.y * n.y) / lu;
  const ZRV2_vector_2d image(along * n.x - u.x / lu, along * n.y - u.y / lu);
  const double cross = (image.x * v.y - image.y * v.x) / lv;
  return std::isfinite(cross) && std::fabs(cross) < angular;
}

// The translation `t` across the known line G that puts the member line (already parallel to G) at
// the rigid distance's value from it: on the side it stands now, or on the negative side for a
// value below minus the linear resolution.
bool offset_line_for_distance(ZRV2_geometry* member, ZRV2_geometry* known, ZRV2_d_node* d,
                              ZRV2_manager_globals* context, ZRV2_transform_2d& t) {
  ZRV2_dimension_data* const data = d->dimension_data();
  if (data == nullptr) return false;
  const double value = data->value(context);
  if (!std::isfinite(value)) return false;
  ZRV2_vector_2d q, g, u, n;
  member->line_point(q, 1);
  known->line_point(g, 1);
  known->line_direction(u, 1);
  ZRV2_vector_2d::perpendicular(u, n);
  const double now = (q.x - g.x) * n.x + (q.y - g.y) * n.y;
  double side = now < 0.0 ? -1.0 : 1.0;
  if ((d->kind == DISTANCE || d->kind == DIRECTED_DISTANCE) && value < -context->linear_resolution) side = -1.0;
  const double shift = side * std::fabs(value) - now;
  t.set_translation_xy(shift * n.x, shift * n.y);
  return true;
}

// The closed-form placement of a set from one or two deferred links: the motion that places the
// member at the first link (and the member at the second, carried as one body) against their far
// geometry. Two links need members of one reference kind. A set whose direction is known may only be
// carried along, so a placement that turns it is refused (a half turn keeps the direction's line and
// passes, as the translation test reads only the sine). The caller checks that every taken constraint
// holds once the set has moved.
bool closed_form_placement(ZRV2_h_node* const* taken, int taken_count, int direction_known,
                           ZRV2_manager_globals* context, ZRV2_transform_2d& t) {
  if (taken == nullptr || context == nullptr) return false;
  int placed = 0;
  if (taken_count == 2) {
    ZRV2_geometry* const a = geometry_of(member_of(taken[0]));
    ZRV2_geometry* const b = geometry_of(member_of(taken[1]));
    if (a == nullptr || b == nullptr || a->reference_kind() != b->reference_kind()) return false;
    int code_valid = 1;
    const int code = zrv2_node_solution_code_two(taken[0], taken[1], 1, &code_valid);
    if (code < 0) return false;
    placed = zrv2_resolve_by_two_links(taken[0], taken[1], code > 0 ? code : 1, 0, 0, t, nullptr);
  } else if (taken_count == 1) {
    placed = zrv2_resolve_by_one_link(taken[0], 1, 0, 0, t, nullptr);
  }
  if (placed == 0) return false;
  if (direction_known != 0 &&
      !t.is_translation_only(context->angular_resolution, context->angular_resolution, nullptr, 0))
    return false;
  return true;
}

// The numerical placement of the set from its taken links, when no closed form fits them: a small
// solve of the set's freedoms alone against the far geometry of the links, all held where it is.
// Without a reference set the set's fixed members are held as well (a sole fixed member anchors the
// set there); a known direction keeps the set's rotation out of the solve. The solve moves the set
// itself, so `t` stays the identity; a failed solve puts the set back where it was. The order words
// hold propagation data, so they are set aside for the solve.
bool numerical_placement(ZRV2_g_node* set, ZRV2_h_node* const* taken, int taken_count, int reference_absent,
                         int direction_known, ZRV2_transform_2d& t) {
  if (set == nullptr || set->context == nullptr || taken == nullptr || taken_count <= 0) return false;
  ZRV2_stack<ZRV2_h_node> links;
  for (int i = 0; i < taken_count; ++i)
    if (taken[i] != nullptr) links.push(taken[i]);
  if (links.empty()) return false;
  int outcome = 0;
  {
    zrv2_solve_state_guard guard(set->dimension_system());
    ZRV2_scal_set_occ_subdiagram subdiagram(set, set->context, set->global_data);
    subdiagram.build_from_constraints(set, links, reference_absent);
    if (direction_known != 0) subdiagram.freeze_first_direction = 1;
    subdiagram.compute_size();
    outcome = subdiagram.compute(0, 1, 1, 1);
  }
  t = ZRV2_transform_2d();
  return outcome == 2 || outcome == 3;
}

}  // namespace

namespace {

// A COINCIDENT between two members of one set: the set step has taken such constraints out of the
// solve (the set holds them), so every link counts here, active or not.
bool coincident_within_set(ZRV2_g_node* q, ZRV2_g_node* c) {
  if (q->find_coincident_constraint(c, nullptr, nullptr) != 0) return true;
  ZRV2_h_node_list* const list = q->end_links;
  ZRV2_node* link = list != nullptr ? list->head : nullptr;
  for (std::int32_t i = 0; link != nullptr && i < list->total_count; ++i) {
    auto* const h = static_cast<ZRV2_h_node*>(link);
    ZRV2_d_node* const d = constraint_of(h);
    if (d != nullptr && d->kind == COINCIDENT && same_identity(far_end(h), c)) return true;
    link = link->next;
    if (link == list->head) break;
  }
  return false;
}

}  // namespace

// ---- collection through one relation ----

void zrv2_anchor_set_collection(ZRV2_g_node* set, int relation, ZRV2_auto_reset_flag& mark,
                                ZRV2_stack<ZRV2_g_node>& out, ZRV2_g_node* start) {
  if (set == nullptr || start == nullptr || mark.bit() == 0 || mark.is_marked(start)) return;
  // Depth first on a work stack: every member is marked once, so the walk ends on any graph.
  ZRV2_stack<ZRV2_g_node> work;
  mark.mark(start);
  out.push(start);
  work.push(start);
  while (ZRV2_g_node* const g = work.pop()) {
    ZRV2_stack<ZRV2_h_node> links;
    zrv2_set_rules::collect_active_links(g, links);
    for (std::size_t i = links.count(); i-- > 0;) {
      ZRV2_d_node* const d = constraint_of(links.at(i));
      ZRV2_g_node* const f = far_end(links.at(i));
      if (d == nullptr || f == nullptr || mark.is_marked(f) || f->containing_set(0) != set) continue;
      if (zrv2_passes_relation(d, relation) == 0) continue;
      mark.mark(f);
      out.push(f);
      work.push(f);
    }
  }
}

// ---- direct fits ----

void zrv2_fit_set_to_members(ZRV2_g_node* set, ZRV2_g_node* reference_set, ZRV2_stack<ZRV2_h_node>& deferred,
                             ZRV2_stack<ZRV2_d_node>& prune) {
  if (set == nullptr || set->context == nullptr) return;
  ZRV2_manager_globals* const context = set->context;
  ZRV2_g_node* reference_line = nullptr;
  if (reference_set == nullptr || reference_set == set) {
    auto* const rigid = dynamic_cast<ZRV2_set_g_node*>(set);
    ZRV2_g_node* const sole = rigid != nullptr ? rigid->sole_fixed_member() : nullptr;
    if (sole != nullptr && sole->kind() == kGKindLine) reference_line = sole;
  }
  ZRV2_stack<ZRV2_h_node> kept;
  ZRV2_stack<ZRV2_d_node> released;
  while (ZRV2_h_node* const link = deferred.pop()) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const m = member_of(link);
    ZRV2_g_node* const g = far_end(link);
    const bool usable =
        d != nullptr && (is_identity(d) || (d->kind == DISTANCE && d->test_flag(ZRV2_d_node::kRigidDimension))) &&
        m != nullptr && m->kind() == kGKindLine && g != nullptr && g->kind() == kGKindLine && zrv2_is_known(g) != 0;
    if (!usable) {
      kept.push(link);
      continue;
    }
    ZRV2_geometry* const mg = geometry_of(m);
    ZRV2_geometry* const gg = geometry_of(g);
    if (mg == nullptr || gg == nullptr) {
      kept.push(link);
      continue;
    }
    if (reference_line == nullptr) {
      const bool may_move = zrv2_is_known(set) == 0 && (reference_set == nullptr || reference_set == set);
      if (may_move) {
        ZRV2_transform_2d t;
        if (is_identity(d)) {
          mg->transform_onto(gg, t);
          set->accumulate_transform(t);
        } else {
          mg->rotate_parallel_to(gg, t);
          set->accumulate_transform(t);
          ZRV2_transform_2d slide;
          if (offset_line_for_distance(mg, gg, d, context, slide)) set->accumulate_transform(slide);
        }
      }
      reference_line = g;
      kept.push(link);
      continue;
    }
    ZRV2_geometry* const ng = geometry_of(reference_line);
    if (same_identity(g, reference_line) && ng != nullptr && mg->is_parallel_to(ng, context->angular_resolution) &&
        zrv2_constraint_holds_now(d) != 0 && d->release_with_status(PRUNED) != 0) {
      released.push(d);
      continue;
    }
    kept.push(link);
  }
  // The released ones come back as unresolved so the set step releases them with the others.
  while (ZRV2_d_node* const d = released.pop()) {
    d->mark_unresolved();
    prune.push(d);
  }
  while (ZRV2_h_node* const link = kept.pop()) deferred.push(link);
}

int zrv2_set_direction_from_lines(ZRV2_g_node* set, ZRV2_set_placement_lists& lists, ZRV2_stack<ZRV2_d_node>& used,
                                  ZRV2_known_record* record) {
  if (set == nullptr || set->context == nullptr) return 0;
  ZRV2_manager_globals* const context = set->context;
  // Split: links to geometry whose direction is known but which is not known itself are candidates.
  ZRV2_stack<ZRV2_h_node> all;
  while (ZRV2_h_node* const link = lists.deferred.pop()) all.push(link);
  ZRV2_stack<ZRV2_h_node> candidates;  // oldest deferred first from index count - 1
  for (std::size_t i = 0; i < all.count(); ++i) {
    ZRV2_h_node* const link = all.at(i);
    ZRV2_g_node* const f = far_end(link);
    if (f != nullptr && zrv2_is_known(f) == 0 && knows(f, kMaskTestDirection)) candidates.push(link);
    else lists.deferred.push(link);
  }
  if (zrv2_is_known(set) != 0) return 0;
  ZRV2_h_node* first = nullptr;
  ZRV2_vector_2d a1;
  for (std::size_t i = candidates.count(); i-- > 0;) {
    ZRV2_h_node* const link = candidates.at(i);
    ZRV2_g_node* const m = member_of(link);
    ZRV2_g_node* const f = far_end(link);
    if (m == nullptr || f == nullptr || m->kind() != kGKindPoint || f->kind() != kGKindLine) continue;
    ZRV2_geometry* const mg = geometry_of(m);
    if (mg == nullptr) continue;
    if (first == nullptr) {
      first = link;
      mg->point_position(a1, 1);
      continue;
    }
    if (!same_identity(f, far_end(first))) continue;
    ZRV2_vector_2d a2;
    mg->point_position(a2, 1);
    const ZRV2_vector_2d along(a2.x - a1.x, a2.y - a1.y);
    const double length = ZRV2_vector_2d::length(along);
    if (!(length > context->linear_resolution)) continue;
    ZRV2_geometry* const fg = geometry_of(far_end(first));
    if (fg == nullptr) continue;
    ZRV2_vector_2d u;
    fg->line_direction(u, 1);
    double c = (along.x * u.x + along.y * u.y) / length;
    double s = (along.x * u.y - along.y * u.x) / length;
    if (c < 0.0) {  // the nearer sense
      c = -c;
      s = -s;
    }
    if (!std::isfinite(c) || !std::isfinite(s)) continue;
    set->accumulate_transform(zrv2_set_rules::rotation_about(a1, c, s));
    zrv2_set_known_mask(set, zrv2_known_mask(set) | KNOWN_DIRECTION, record);
    for_each_member(set, [&](ZRV2_g_node* line) {
      if (line->kind() == kGKindLine && !knows(line, kMaskTestDirection))
        zrv2_flood_relation(line, kRelationDirection, zrv2_relation_snap(kRelationDirection), KNOWN_DIRECTION, record);
    });
    for (ZRV2_d_node* const d : {constraint_of(first), constraint_of(link)}) {
      used.push(d);
      zrv2_mark_constraint_used(d, record);
    }
    return 1;
  }
  return 0;
}

void zrv2_order_set_deferred(ZRV2_set_placement_lists& lists, ZRV2_manager_globals* context) {
  if (lists.deferred.count() < 2 || context == nullptr) return;
  // Members' order words hold their freedoms left while the links are sorted; put back afterwards.
  ZRV2_auto_reset_flag seen(&context->flag_pool);
  ZRV2_stack<ZRV2_g_node> members;
  for (std::size_t i = 0; i < lists.deferred.count(); ++i) {
    ZRV2_g_node* const m = member_of(lists.deferred.at(i));
    if (m == nullptr || seen.is_marked(m)) continue;
    seen.mark(m);
    members.push(m);
  }
  std::vector<std::int32_t> saved_words(members.count());
  for (std::size_t i = 0; i < members.count(); ++i) {
    ZRV2_g_node* const m = members.at(i);
    saved_words[i] = m->order_number;
    m->order_number = m->freedom_count > 0 ? m->freedom_count : 0;
  }
  ZRV2_stack<ZRV2_h_node> groups[6];
  ZRV2_stack<ZRV2_h_node> all;
  while (ZRV2_h_node* const link = lists.deferred.pop()) all.push(link);
  // all.at(count - 1) is the top of the deferred list: sort from the top down.
  for (std::size_t i = all.count(); i-- > 0;) {
    ZRV2_h_node* const link = all.at(i);
    ZRV2_g_node* const m = member_of(link);
    ZRV2_d_node* const c = constraint_of(link);
    if (m == nullptr || c == nullptr || m->order_number <= 0 || c->kind == SYMMETRY || c->kind == PATTERN) {
      groups[0].push(link);
      continue;
    }
    const int e = c->equation_count();
    m->order_number -= e;
    ZRV2_g_node* const f = far_end(link);
    bool repeated = false;
    if (f != nullptr && f->has_direction(0) != 0) {
      // Against the first three TANGENT links already grouped (oldest first).
      const std::size_t n = groups[3].count();
      for (std::size_t k = 0; k < 3 && k < n; ++k) {
        ZRV2_g_node* const other = far_end(groups[3].at(n - 1 - k));
        if (other != nullptr && other->has_direction(0) != 0 && same_identity(other, f)) repeated = true;
      }
    }
    if (repeated) {
      groups[0].push(link);
    } else if (e >= 3) {
      groups[5].push(link);
    } else if (e == 2) {
      groups[4].push(link);
    } else if (c->kind == TANGENT) {
      groups[3].push(link);
    } else {
      groups[2].push(link);
    }
  }
  // Pushed back so that group 5 ends on top and each group keeps its relative order.
  // Each group holds its first-sorted (topmost) link deepest, so pushing from index 0 puts it back
  // on top of its group.
  for (const int g : {0, 2, 3, 4, 5}) {
    for (std::size_t i = 0; i < groups[g].count(); ++i) lists.deferred.push(groups[g].at(i));
  }
  for (std::size_t i = 0; i < members.count(); ++i) members.at(i)->order_number = saved_words[i];
}

void zrv2_tangent_coincident_pairs(ZRV2_h_node* const* taken, int taken_count, ZRV2_g_node* set, int* sum) {
  if (taken == nullptr || set == nullptr || sum == nullptr) return;
  for (int i = 0; i < taken_count; ++i) {
    for (int j = 0; j < taken_count; ++j) {
      if (i == j) continue;
      ZRV2_d_node* const tangent = constraint_of(taken[i]);
      ZRV2_d_node* const coincident = constraint_of(taken[j]);
      if (tangent == nullptr || coincident == nullptr || tangent->kind != TANGENT || coincident->kind != COINCIDENT)
        continue;
      ZRV2_g_node* const c = member_of(taken[i]);
      ZRV2_g_node* const l1 = far_end(taken[i]);
      ZRV2_g_node* const q = member_of(taken[j]);
      ZRV2_g_node* const l2 = far_end(taken[j]);
      if (!is_circle(c) || l1 == nullptr || l1->kind() != kGKindLine || q == nullptr || q->kind() != kGKindPoint ||
          l2 == nullptr || l2->kind() != kGKindLine)
        continue;
      if (c->containing_set(0) != set || q->containing_set(0) != set) continue;
      if (coincident_within_set(q, c) && same_identity(l1, l2)) --*sum;
    }
  }
}

int zrv2_place_rigid_set_special(ZRV2_g_node* set, ZRV2_h_node* first, ZRV2_h_node* second, ZRV2_h_node* third,
                                 int direction_known, ZRV2_stack<ZRV2_d_node>& used, ZRV2_stack<ZRV2_d_node>& prune,
                                 ZRV2_known_record* record) {
  if (set == nullptr || direction_known == 0 || first == nullptr || second == nullptr || third != nullptr) return 0;
  ZRV2_d_node* const d1 = constraint_of(first);
  ZRV2_d_node* const d2 = constraint_of(second);
  if (d1 == nullptr || d2 == nullptr || d1->kind != COINCIDENT) return 0;
  ZRV2_g_node* const m1 = member_of(first);
  ZRV2_g_node* const f1 = far_end(first);
  ZRV2_g_node* const m2 = member_of(second);
  ZRV2_g_node* const f2 = far_end(second);
  if (m1 == nullptr || f1 == nullptr || m2 == nullptr || f2 == nullptr) return 0;
  // Two member points on one known line: the first coincidence slides the set onto the line (its
  // direction is known), and the second then holds or not.
  if (d2->kind == COINCIDENT && m1->kind() == kGKindPoint && m2->kind() == kGKindPoint && f1->kind() == kGKindLine &&
      f2->kind() == kGKindLine && same_identity(f1, f2)) {
    ZRV2_geometry* const pg = geometry_of(m1);
    ZRV2_geometry* const lg = geometry_of(f1);
    if (pg == nullptr || lg == nullptr) return 0;
    ZRV2_vector_2d p, q, u, n;
    pg->point_position(p, 1);
    lg->line_point(q, 1);
    lg->line_direction(u, 1);
    ZRV2_vector_2d::perpendicular(u, n);
    const double off = (q.x - p.x) * n.x + (q.y - p.y) * n.y;
    if (!std::isfinite(off)) return 0;
    ZRV2_transform_2d t;
    t.set_translation_xy(off * n.x, off * n.y);
    set->accumulate_transform(t);
    if (zrv2_constraint_holds_now(d2) == 0) return 0;
    zrv2_mark_constraint_used(d1, record);
    used.push(d1);
    prune.push(d2);
    return 1;
  }
  // A member line on a known parallel: the line carries the set, and the first constraint then
  // holds or not.
  ZRV2_manager_globals* const context = set->context;
  if (is_identity(d2) && m1->kind() == kGKindLine && m2->kind() == kGKindLine && same_identity(m1, m2) &&
      f1->kind() == kGKindPoint && context != nullptr) {
    ZRV2_geometry* const mg = geometry_of(m2);
    ZRV2_geometry* const fg = geometry_of(f2);
    if (mg == nullptr || fg == nullptr || !mg->is_parallel_to(fg, context->angular_resolution)) return 0;
    ZRV2_transform_2d t;
    mg->transform_onto(fg, t);
    set->accumulate_transform(t);
    if (zrv2_constraint_holds_now(d1) == 0) return 0;
    zrv2_mark_constraint_used(d2, record);
    used.push(d2);
    prune.push(d1);
    return 1;
  }
  return 0;
}

int zrv2_move_set_by_coincident(ZRV2_g_node* set, ZRV2_h_node* link, ZRV2_known_record* record) {
  ZRV2_d_node* const c = constraint_of(link);
  ZRV2_g_node* const m = member_of(link);
  ZRV2_g_node* const f = far_end(link);
  if (set == nullptr || c == nullptr || m == nullptr || f == nullptr || !is_identity(c) || zrv2_is_known(f) == 0)
    return 0;
  if (f->kind() != kGKindPoint && f->kind() != kGKindLine) return 0;
  ZRV2_geometry* const mg = geometry_of(m);
  ZRV2_geometry* const fg = geometry_of(f);
  if (mg == nullptr || fg == nullptr) return 0;
  ZRV2_transform_2d t;
  mg->transform_onto(fg, t);
  set->accumulate_transform(t);
  zrv2_mark_constraint_used(c, record);
  ZRV2_auto_reset_flag walker(m);
  ZRV2_stack<ZRV2_g_node> reached;
  if (f->kind() == kGKindPoint) {
    zrv2_anchor_set_collection(set, kRelationPosition, walker, reached, m);
    for (std::size_t i = 0; i < reached.count(); ++i)
      zrv2_set_known_mask(reached.at(i), zrv2_known_mask(reached.at(i)) | KNOWN_POSITION, record);
    zrv2_flood_relation(m, kRelationPosition, zrv2_relation_snap(kRelationPosition), KNOWN_POSITION, record);
    zrv2_set_known_mask(set, zrv2_known_mask(set) | KNOWN_LOCATION, record);
    return 1;
  }
  zrv2_anchor_set_collection(set, kRelationDirection, walker, reached, m);
  zrv2_set_known_mask(m, KNOWN_ALL, record);
  zrv2_flood_known_geometry(m, record, nullptr);
  for (std::size_t i = 0; i < reached.count(); ++i) {
    ZRV2_g_node* const g = reached.at(i);
    if (g == m || g->kind() != kGKindLine || !same_identity(g, m) || zrv2_is_known(g) != 0) continue;
    zrv2_set_known_mask(g, KNOWN_ALL, record);
    zrv2_flood_relation(g, kRelationIdentity, zrv2_relation_snap(kRelationIdentity), KNOWN_ALL, record);
  }
  return 1;
}

// ---- the placement ----

int zrv2_place_rigid_set(ZRV2_g_node* set, ZRV2_g_node* reference_set, ZRV2_stack<ZRV2_d_node>& used,
                         ZRV2_set_placement_lists& lists, ZRV2_known_record* record) {
  if (set == nullptr || set->context == nullptr || !solve_all_over_rigid(set) || lists.deferred.empty()) return 0;
  ZRV2_manager_globals* const context = set->context;
  zrv2_fit_set_to_members(set, reference_set, lists.deferred, lists.prune);
  if (lists.deferred.empty()) return 0;
  int direction_known = knows(set, kMaskTestDirection) ? 1 : 0;
  const int location_known = knows(set, kMaskTestLocation) ? 1 : 0;
  if (zrv2_set_direction_from_lines(set, lists, used, record) == 1) direction_known = 1;
  if (lists.deferred.empty()) return 0;
  const int freedoms = (direction_known != 0 ? 0 : 1) + (location_known != 0 ? 0 : 2);
  if (freedoms == 0) return 0;
  zrv2_order_set_deferred(lists, context);

  if (direction_known != 0) {
    for (std::size_t i = 0; i < lists.deferred.count(); ++i) {
      ZRV2_d_node* const d = constraint_of(lists.deferred.at(i));
      if (d == nullptr || (d->kind != SYMMETRY && d->kind != AXIS_SYMMETRY)) continue;
      if (!directions_symmetric(d->get_star_first_end(), d->get_star_second_end(), d->get_star_third_end(),
                                context->angular_resolution))
        return -1;
      // The set step reduces the stars of this list once it has placed the set; reducing here as
      // well would take two freedoms from the star, and would take one even when the placement fails.
      lists.star_reduce_once.push(d);
    }
  }

  ZRV2_h_node* taken[kMaxTaken] = {nullptr, nullptr, nullptr};
  int taken_count = 0;
  int sum = 0;
  while (sum < freedoms && !lists.deferred.empty() && taken_count < kMaxTaken) {
    ZRV2_h_node* const link = lists.deferred.pop();
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    int e = d->equation_count();
    if (is_identity(d) && is_circle(member_of(link))) --e;
    sum += e;
    taken[taken_count++] = link;
  }
  if (direction_known != 0) zrv2_tangent_coincident_pairs(taken, taken_count, set, &sum);
  if (sum < freedoms) {
    if (taken_count == 1 && zrv2_move_set_by_coincident(set, taken[0], record) == 1) return 1;
    return 0;
  }

  if (zrv2_place_rigid_set_special(set, taken[0], taken[1], taken[2], direction_known, used, lists.prune, record) == 1)
    return 1;
  ZRV2_transform_2d t;
  bool found = false;
  if (location_known == 0 && taken_count == 1 && is_identity(constraint_of(taken[0]))) {
    ZRV2_g_node* const m = member_of(taken[0]);
    ZRV2_g_node* const f = far_end(taken[0]);
    ZRV2_geometry* const mg = geometry_of(m);
    ZRV2_geometry* const fg = geometry_of(f);
    if (mg == nullptr || fg == nullptr) return -1;
    mg->transform_onto(fg, t);
    if (is_curve_root(m)) {
      // A curve carried onto its partner must then be the same curve (tried on a copy).
      ZRV2_copy_geometry copy(*mg);
      copy.apply_transform(t, 0);
      if (!copy.is_identical_to(fg, context->linear_resolution, context->angular_resolution)) return -1;
    }
    found = true;
  } else if (location_known == 0 && taken_count <= 2) {
    found = closed_form_placement(taken, taken_count, direction_known, context, t);
  }
  if (!found && sum == freedoms)
    found = numerical_placement(set, taken, taken_count, reference_set == nullptr ? 1 : 0, direction_known, t);
  if (!found) return -1;

  set->accumulate_transform(t);
  zrv2_set_known_mask(set, KNOWN_ALL, record);
  for (int i = 0; i < taken_count; ++i) {
    ZRV2_d_node* const d = constraint_of(taken[i]);
    if (d == nullptr || d->check_satisfied(context, 0) == 0) return -1;
    zrv2_mark_constraint_used(d, record);
    used.push(d);
  }
  while (ZRV2_h_node* const link = lists.deferred.pop()) {
    switch (zrv2_set_member_rule(link, set, record)) {
      case ZRV2_TRANSFER_IMPLIED:
        lists.prune.push(constraint_of(link));
        break;
      case ZRV2_TRANSFER_STAR_ONCE:
        lists.star_reduce_once.push(constraint_of(link));
        break;
      case ZRV2_TRANSFER_STAR_BY_KIND:
        lists.star_reduce_by_end_kind.push(constraint_of(link));
        break;
      case ZRV2_TRANSFER_CONFLICT:
        zrv2_forget_set(set, record);
        return -1;
      default:
        break;
    }
  }
  return 1;
}
