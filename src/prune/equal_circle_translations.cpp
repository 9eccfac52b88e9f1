/*
 * Relates circles of equal radius to equal distances between their centres and points, adding
 * constraints when given a list and releasing implied ones when the list is null. One rule
 * collects a record for each circle, tangent line and touching point, then matches the records in
 * pairs: on one side of a common line, the centres are as far apart as the touching points. The
 * record stack is filled first and emptied by the matching, which owns and frees what it pops. The
 * other rule looks for a parallelogram made by two centres and a point on each circle, which makes
 * the radii equal.
 */
#include "prune/equal_circle_translations.h"
#include "prune/equal_distance_neighbour_rules.h"

#include <memory>

#include "nodes/constraints/equal_size.h"
#include "nodes/constraints/mirror_pruning.h"
#include "prune/constraint_link_record.h"
#include "prune/equal_distance_common.h"
#include "prune/redundancy_shared_queries.h"
#include "resolve/resolve_record.h"

using namespace zrv2_eqd;

namespace {

// Gives null when the member has no group or when the group is not an equal-size object, so
// callers can test one pointer.
ZRV2_equal_size* group_object(ZRV2_d_node* member) {
  ZRV2_g_node* const g = group_of(member);
  return g != nullptr && g->as_equal_size() != nullptr ? static_cast<ZRV2_equal_size*>(g->as_equal_size()) : nullptr;
}

// Needed because the centre and touching distances agree only on one side of the line. With radius
// 3 and contacts 8 apart, the centres are 8 apart on the same side but 10 apart on opposite sides.
bool touch_one_side(ZRV2_h_node* first, ZRV2_h_node* second) {
  ZRV2_resolve_record a(nullptr, nullptr, nullptr);
  ZRV2_resolve_record b(nullptr, nullptr, nullptr);
  if (zrv2_describe_constraint_link(first, &a) == 0 && a.geometry_a == nullptr) return false;
  if (zrv2_describe_constraint_link(second, &b) == 0 && b.geometry_a == nullptr) return false;
  return zrv2_tangencies_same_side(a, b);
}

bool is_list_empty(const ZRV2_g_node_list* list) { return list == nullptr || list->head == nullptr; }

// Frees whatever records are left on the stack when a step fails part way (running out of memory).
struct RecordStackGuard {
  // Held by reference, so the guard must be declared after the stack and is then destroyed before
  // it. After a normal match the stack is already empty and the guard has nothing to do.
  ZRV2_stack<zrv2_tangent_record>& stack;
  ~RecordStackGuard() {
    while (stack.count() > 0) delete stack.pop();
  }
};

}  // namespace

int zrv2_equal_circles_on_tangent(ZRV2_g_node_list* unknown, ZRV2_d_node_list* list) {
  if (is_list_empty(unknown)) return 0;
  ZRV2_stack<zrv2_tangent_record> stack;
  const RecordStackGuard guard{stack};
  walk_live(unknown, [&](ZRV2_g_node* g) {
    if (is_circle(g)) zrv2_collect_tangent_records(g, stack, list == nullptr ? 1 : 0);
  });
  return zrv2_match_tangent_records(stack, list);
}

int zrv2_equal_circles_on_tangent_pruning(ZRV2_g_node_list* unknown) {
  return zrv2_equal_circles_on_tangent(unknown, nullptr);
}

// A circle without a radius class is skipped, so the later comparison of classes can never pair
// two circles through the value 0. When pruning, the centre and the touching point must already
// take part in equal distances, since otherwise there is nothing to release.
void zrv2_collect_tangent_records(ZRV2_g_node* circle, ZRV2_stack<zrv2_tangent_record>& stack, int pruning) {
  if (circle == nullptr || circle->radius_class == 0) return;
  ZRV2_g_node* const centre = centre_of(circle);
  if (centre == nullptr || (pruning != 0 && !zrv2_has_equal_constraints(centre))) return;
  ZRV2_stack<ZRV2_h_node> tangents;
  zrv2_collect_active_constraints_of_kind(circle, TANGENT, tangents);
  ZRV2_stack<ZRV2_h_node> coincident;
  circle->collect_constraints_of_kind(COINCIDENT, coincident);
  if (tangents.count() == 0 || coincident.count() == 0) return;
  for (const Link& k : from_stack(tangents)) {
    ZRV2_g_node* const line = k.far;
    if (!is_line(line)) continue;
    bool known = false;
    // Equivalent circles or lines would give the same record twice, so a pair of classes already
    // on the stack is skipped.
    for (std::size_t i = 0; i < stack.count() && !known; ++i)
      known = one_class(stack.at(i)->circle, circle) && one_class(stack.at(i)->line, line);
    if (known) continue;
    ZRV2_g_node* const touching = circle->find_shared_coincident_point(line, &coincident);
    if (touching == nullptr || (pruning != 0 && !zrv2_has_equal_constraints(touching))) continue;
    auto record = std::make_unique<zrv2_tangent_record>();
    record->circle = circle;
    record->centre = centre;
    record->touching_point = touching;
    record->line = line;
    record->tangent_link = k.link;
    record->radius_class = circle->radius_class;
    // The unique_ptr still owns the record during the push, so it is freed if the push throws.
    // Ownership passes to the stack only after that.
    stack.push(record.get());
    record.release();  // the stack's user frees it
  }
}

// Popping one record and comparing it with those still on the stack visits each pair once: of
// three records, the last meets the other two, then the second meets the first.
int zrv2_match_tangent_records(ZRV2_stack<zrv2_tangent_record>& stack, ZRV2_d_node_list* list) {
  int count = 0;
  // Measured before the first pop. A single record has no partner, but the loop still runs to free
  // it.
  const bool enough = stack.count() >= 2;
  while (stack.count() > 0) {
    const std::unique_ptr<zrv2_tangent_record> r(stack.pop());
    for (std::size_t i = 0; enough && i < stack.count(); ++i) {
      const zrv2_tangent_record* const s = stack.at(i);
      // Sharing a circle, centre or touching point would make one of the two distances zero or
      // compare a circle with itself.
      if (one_class(r->circle, s->circle) || one_class(r->centre, s->centre) ||
          one_class(r->touching_point, s->touching_point))
        continue;
      if (!one_class(r->line, s->line) || r->radius_class != s->radius_class) continue;
      if (!touch_one_side(r->tangent_link, s->tangent_link)) continue;
      ZRV2_g_node* const c1 = r->centre;
      ZRV2_g_node* const c2 = s->centre;
      ZRV2_g_node* const t1 = r->touching_point;
      ZRV2_g_node* const t2 = s->touching_point;
      const bool grouped = zrv2_same_equal_group(c1, c2, t1, t2);
      if (list == nullptr) {
        if (!grouped) continue;
        // Of the two equal distances, the one between the touching points is released and the one
        // between the centres stays.
        if (ZRV2_d_node* const m = zrv2_find_equal_d_node_between(t1, t2)) {
          zrv2_prune_with_mirror_images(m);
          ++count;
        }
        continue;
      }
      if (grouped) continue;
      ZRV2_d_node* const m1 = zrv2_find_equal_d_node_between(c1, c2);
      ZRV2_d_node* const m2 = zrv2_find_equal_d_node_between(t1, t2);
      ZRV2_equal_size* const g1 = group_object(m1);
      ZRV2_equal_size* const g2 = group_object(m2);
      if (g1 != nullptr && g2 != nullptr) {
        if (g1 == g2) continue;
        // Both distances already belong to groups, so the groups are joined instead of adding a
        // member. If neither has a group, nothing is created.
        zrv2_merge_equal_groups(g1, g2);
        ++count;
      } else if (g1 != nullptr) {
        // A member the group had and released is not added again (it would be on every pass).
        if (zrv2_group_holds_pair(group_of(m1), t1, t2)) continue;
        if (zrv2_new_equal_dist_member(t1, t2, g1, list, nullptr) != nullptr) ++count;
      } else if (g2 != nullptr) {
        if (zrv2_group_holds_pair(group_of(m2), c1, c2)) continue;
        if (zrv2_new_equal_dist_member(c1, c2, g2, list, nullptr) != nullptr) ++count;
      }
    }
  }
  return count;
}

// Looks for centres O and U, with A on the first circle and B on the second, where line AB is
// parallel to line OU. With O (0,0), U (10,0), A (3,4) and B (13,4), the sides OU and AB match and
// both radii are 5. With B at (-7,4) the length is the same, but the dot product is -100 and U is
// about 17.5 from B.
int zrv2_translated_circles(ZRV2_g_node* circle, ZRV2_d_node_list* list) {
  ZRV2_g_node* const o = centre_of(circle);
  if (o == nullptr || !zrv2_has_equal_constraints(o)) return 0;
  const bool linking = list != nullptr;
  int count = 0;
  for (const Link& ka : links_of(circle, COINCIDENT)) {
    ZRV2_g_node* const a = ka.far;
    if (!is_point(a) || !zrv2_has_equal_constraints(a)) continue;
    for (const Link& kl : links_of(a, COINCIDENT)) {
      ZRV2_g_node* const l = kl.far;
      if (!is_line(l)) continue;
      for (const Link& kb : links_of(l, COINCIDENT)) {
        ZRV2_g_node* const b = kb.far;
        if (!is_point(b) || one_class(b, a) || b == a || !zrv2_has_equal_constraints(b)) continue;
        for (const Link& kd : links_of(b, COINCIDENT)) {
          ZRV2_g_node* const d = kd.far;
          if (!is_circle(d) || d == circle || one_class(d, circle)) continue;
          const bool equal_radii = same_radius(circle, d);
          // Linking wants pairs whose radii are not yet known to be equal, pruning only those that
          // are.
          if (linking ? equal_radii : !equal_radii) continue;
          ZRV2_g_node* const u = centre_of(d);
          if (u == nullptr) continue;
          ZRV2_d_node* o_on_v = nullptr;
          ZRV2_d_node* u_on_v = nullptr;
          ZRV2_g_node* const v = zrv2_common_coincident_line(o, u, &o_on_v, &u_on_v);
          if (v == nullptr || !parallel(v, l)) continue;
          // |Ou| = |AB| along parallel lines makes OABu a parallelogram only while A-B runs the way
          // O-u does; drawn the other way round the radii are free. |OA| = |Bu| states them equal.
          const bool translated = zrv2_same_equal_group(o, u, a, b) &&
                                  dot(minus(point_of(b), point_of(a)), minus(point_of(u), point_of(o))) > 0.0;
          if (!translated && !zrv2_same_equal_group(o, a, b, u)) continue;
          ++count;
          if (linking) {
            circle->add_constraint(EQUAL_RADIUS, d, list, nullptr, nullptr);
            continue;
          }
          // With equal radii and the parallelogram known, B is on the second circle anyway. The
          // constraints that formed the figure are then given to the mirror pass as its starting
          // points.
          kd.d->release_with_status(PRUNED);
          ZRV2_stack<ZRV2_node> figure;
          figure.push(ka.d);
          figure.push(kl.d);
          figure.push(kb.d);
          if (o_on_v != nullptr) figure.push(o_on_v);
          if (u_on_v != nullptr) figure.push(u_on_v);
          zrv2_mirror_prune_same_kind(kd.d, &figure, o->context, 1);
          // Leaves only the loop over circles through B; the search continues with the next point
          // on the line.
          break;
        }
      }
    }
  }
  return count;
}

int zrv2_translated_circles_pruning(ZRV2_g_node* circle) { return zrv2_translated_circles(circle, nullptr); }

// The rule-set entries: with the kit-made list both rules link, without it they prune.
int zrv2_circle_equal_radius_rule(ZRV2_g_node* circle, ZRV2_d_node_list* internal) {
  return zrv2_translated_circles(circle, internal);
}
int zrv2_circle_equal_distance_set_rule(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  return zrv2_equal_circles_on_tangent(unknown, internal);
}
