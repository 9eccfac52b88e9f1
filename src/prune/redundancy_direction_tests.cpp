// Direction and congruence tests of the equal-distance redundancy passes. A member measures along a
// direction: between two points along the line both lie on, from a line across it. Two members of a
// group measured along one direction and sharing an end are collinear segments; two right triangles
// whose legs are equal pairwise have equal hypotenuses, so a hypotenuse member that only repeats that
// fact is implied.

#include "prune/redundancy_direction_tests.h"

#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/constraints/mirror_pruning.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "interface/manager_globals.h"
#include "nodes/node_reads.h"
#include "prune/equal_distance_groups.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::same_identity_class;

// The constraints whose relation bits carry bit 3 tie line directions (PARALLEL and the like); a
// chain of them between two lines says how their senses compare.
constexpr int kDirectionRelation = ZRV2_d_node::kRelationDirection;

using zrv2_node_reads::is_line;
using zrv2_node_reads::is_point;
using zrv2_node_reads::kind_or_none;
bool perpendicular(const ZRV2_g_node* a, const ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->opposite_direction_class(b) != 0;
}
ZRV2_g_node* common_line(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr ? zrv2_common_coincident_line(a, b, nullptr, nullptr) : nullptr;
}
bool is_member(ZRV2_d_node* d) { return d != nullptr && d->kind == DISTANCE && zrv2_is_equal_distance_member(d); }
ZRV2_equal_size* group_of(ZRV2_d_node* d) {
  ZRV2_g_node* const g = is_member(d) ? d->get_equal_group_owner() : nullptr;
  return g != nullptr ? static_cast<ZRV2_equal_size*>(g->as_equal_size()) : nullptr;
}
int number_of(ZRV2_d_node* d) { return is_member(d) ? d->equal_group_size() : 0; }

// The reference kind 3 of a geometry: ellipses and curves, which no straight measure describes.
bool is_curve_like(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr && geometry->reference_kind() == 3;
}

ZRV2_vector_2d current_direction(ZRV2_g_node* line) {
  ZRV2_vector_2d d(1.0, 0.0);
  if (ZRV2_geometry* const geometry = line->geometry_object()) geometry->line_direction(d, 1);
  return d;
}

// The members of a group in member-list order, read from the stack's bottom up. Taken before any
// release: a released member's link moves to the back of the list.
void gather_members(ZRV2_equal_size* group, ZRV2_stack<ZRV2_d_node>& out) {
  if (group == nullptr) return;
  const int bound = group->member_count();
  ZRV2_hes_node* link = group->first_member_link();
  for (int n = 0; link != nullptr && n < bound; ++n, link = group->next_member_link(link))
    if (ZRV2_d_node* const m = link->member()) out.push(m);
}

// The accept test of the collinear searches: the far end `n` of an equality member of `x` lies
// along direction class `a` from x.
bool measures_along(ZRV2_g_node* x, ZRV2_g_node* n, int a) {
  if (is_line(n)) return n->direction_class == -a;
  if (is_line(x)) return x->direction_class == -a;
  ZRV2_g_node* const k = common_line(x, n);
  return k != nullptr && k->direction_class == a;
}

bool find_collinear(ZRV2_g_node* x, ZRV2_g_node* y, int a, ZRV2_g_node* group, ZRV2_g_node** out_group,
                    ZRV2_g_node** out_far) {
  if (x == nullptr) return false;
  ZRV2_stack<ZRV2_h_node> links;
  x->collect_equality_constraints(links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const n = far_node(link);
    if (d == nullptr || n == nullptr) continue;
    ZRV2_g_node* const owner = d->get_equal_group_owner();
    if (group != nullptr && owner != group) continue;
    if (same_identity_class(n, y) || !measures_along(x, n, a)) continue;
    if (out_far != nullptr) *out_far = n;
    if (out_group != nullptr) *out_group = owner;
    return true;
  }
  return false;
}

}  // namespace

int zrv2_measuring_direction(ZRV2_d_node* member, int* out_class, ZRV2_vector_2d* out_unit) {
  ZRV2_h_node* const link = member != nullptr ? member->first_link() : nullptr;
  ZRV2_g_node* const a = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_g_node* const b = far_node(link);
  if (a == nullptr || b == nullptr) return 0;
  if (kind_or_none(a) == kGKindCircle || kind_or_none(b) == kGKindCircle || is_curve_like(a) || is_curve_like(b))
    return 0;
  int cls = 0;
  ZRV2_vector_2d unit;
  if (is_point(a) && is_point(b)) {
    ZRV2_g_node* const k = common_line(a, b);
    if (k == nullptr) return 0;
    cls = k->direction_class;
    unit = current_direction(k);
  } else {
    ZRV2_g_node* const line = is_line(a) ? a : (is_line(b) ? b : nullptr);
    if (line == nullptr) return 0;
    cls = -line->direction_class;
    current_direction(line).perpendicular_of(unit);
  }
  if (out_class != nullptr) *out_class = cls;
  if (out_unit != nullptr) *out_unit = unit;
  return 1;
}

bool zrv2_find_collinear_member_in_group(ZRV2_g_node* x, ZRV2_g_node* y, int a, ZRV2_g_node* group,
                                         ZRV2_g_node** out_far) {
  if (group == nullptr) return false;
  return find_collinear(x, y, a, group, nullptr, out_far);
}

bool zrv2_find_collinear_member(ZRV2_g_node* x, ZRV2_g_node* y, int a, ZRV2_g_node** out_group, ZRV2_g_node** out_far) {
  return find_collinear(x, y, a, nullptr, out_group, out_far);
}

bool zrv2_is_collinear_triple(ZRV2_g_node* x, ZRV2_g_node* y, ZRV2_g_node* z) {
  if (x == nullptr || y == nullptr || z == nullptr) return false;
  const int lines = (is_line(x) ? 1 : 0) + (is_line(y) ? 1 : 0) + (is_line(z) ? 1 : 0);
  if (lines >= 2) return true;
  if (lines == 1) {
    ZRV2_g_node* const line = is_line(x) ? x : (is_line(y) ? y : z);
    ZRV2_g_node* const p = line == x ? y : x;
    ZRV2_g_node* const q = line == z ? y : z;
    return perpendicular(common_line(p, q), line);
  }
  ZRV2_g_node* const k1 = common_line(x, y);
  ZRV2_g_node* const k2 = common_line(x, z);
  return k1 != nullptr && k2 != nullptr && k1->direction_class != 0 && k1->direction_class == k2->direction_class;
}

bool zrv2_on_mirrored_lines(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* axis, int parallel) {
  if (a == nullptr || b == nullptr || axis == nullptr) return false;
  ZRV2_stack<ZRV2_h_node> on_a;
  ZRV2_stack<ZRV2_h_node> on_b;
  a->collect_constraints_of_kind(COINCIDENT, on_a);
  b->collect_constraints_of_kind(COINCIDENT, on_b);
  const double linear = zrv2_linear_resolution(axis->context);
  const double angular = zrv2_angular_resolution(axis->context);
  for (std::size_t i = 0; i < on_a.count(); ++i) {
    ZRV2_g_node* const l1 = far_node(on_a.at(i));
    if (!is_line(l1)) continue;
    for (std::size_t k = 0; k < on_b.count(); ++k) {
      ZRV2_g_node* const l2 = far_node(on_b.at(k));
      if (!is_line(l2)) continue;
      // Positions are read only when all three lines are fixed: nothing can move them then.
      if (l1->is_fixed_direct() && axis->is_fixed_direct() && l2->is_fixed_direct()) {
        ZRV2_geometry* const g1 = l1->geometry_object();
        ZRV2_geometry* const g2 = l2->geometry_object();
        ZRV2_geometry* const gq = axis->geometry_object();
        if (g1 != nullptr && g2 != nullptr && gq != nullptr && g1->is_parallel_to(gq, angular) &&
            g1->is_symmetric_to(g2, gq, linear, angular))
          return true;
      }
      const bool lines_parallel = l1->same_direction_class(l2) != 0;
      if (lines_parallel == (parallel != 0) && zrv2_has_symmetry_between(l1, l2, axis) != 0) return true;
    }
  }
  return false;
}

bool zrv2_equal_members_compatible(ZRV2_d_node* first, ZRV2_d_node* second) {
  if (first == nullptr || second == nullptr) return false;
  if (zrv2_d_node_has_help_parameter_data(first) == 0 && zrv2_d_node_has_help_parameter_data(second) == 0) return true;
  // The words are the side codes of the two ends.
  ZRV2_g_node* const a1 = first->first_end_node();
  ZRV2_g_node* const b1 = first->second_end_node();
  ZRV2_g_node* a2 = second->first_end_node();
  ZRV2_g_node* b2 = second->second_end_node();
  int w1[2] = {first->half_space_1, first->half_space_2};
  int w2[2] = {second->half_space_1, second->half_space_2};
  if (!same_identity_class(a1, a2)) {
    ZRV2_g_node* const t = a2;
    a2 = b2;
    b2 = t;
    const int tw = w2[0];
    w2[0] = w2[1];
    w2[1] = tw;
  }
  ZRV2_g_node* const x1[2] = {a1, b1};
  ZRV2_g_node* const x2[2] = {a2, b2};
  for (int e = 0; e < 2; ++e) {
    if (w1[e] == 0) {
      if (w2[e] != 0) return false;
      continue;
    }
    if (w2[e] == 0) return false;
    if (x1[e] == x2[e] || !is_line(x1[e]) || x2[e] == nullptr) {
      if (w1[e] != w2[e]) return false;
      continue;
    }
    // Two different lines: the sides agree when the senses along the chain of direction
    // relations between them agree; without such a chain nothing is required.
    ZRV2_auto_reset_flag mark(x1[e]);
    if (mark.bit() == 0) continue;
    ZRV2_stack<ZRV2_d_node> path;
    if (x1[e]->find_relation_path(x2[e], kDirectionRelation, path, mark, nullptr, 0, 0) == 0) continue;
    int even = 0;
    for (std::size_t i = 0; i < path.count(); ++i)
      if (zrv2_d_node_sense(path.at(i), 2) % 2 == 0) ++even;
    if ((even % 2 == 0) != (w1[e] == w2[e])) return false;
  }
  return true;
}

int zrv2_prune_congruent_hypotenuses(ZRV2_d_node* h, ZRV2_d_node* e, ZRV2_d_node* m) {
  ZRV2_equal_size* const legs_a = group_of(e);
  ZRV2_equal_size* const legs_b = group_of(m);
  const int hypotenuses = number_of(h);
  if (legs_a == nullptr || legs_b == nullptr || hypotenuses == 0) return 0;
  ZRV2_manager_globals* const context = legs_a->context;
  ZRV2_stack<ZRV2_d_node> first_legs;
  ZRV2_stack<ZRV2_d_node> second_legs;
  gather_members(legs_a, first_legs);
  gather_members(legs_b, second_legs);
  int count = 0;
  for (std::size_t i = first_legs.count(); i-- > 0;) {
    ZRV2_d_node* const p = first_legs.at(i);
    if (p == h || p == e || p == m) continue;
    // The ends of p stay in force for the whole scan of m's group.
    ZRV2_g_node* const x = p->first_end_node();
    ZRV2_g_node* const y = p->second_end_node();
    if (!is_point(x) || !is_point(y)) continue;
    for (std::size_t k = second_legs.count(); k-- > 0;) {
      ZRV2_d_node* const f = second_legs.at(k);
      if (f == h || f == e || f == m) continue;
      ZRV2_g_node* const f1 = f->first_end_node();
      ZRV2_g_node* const f2 = f->second_end_node();
      if (!is_point(f1) || !is_point(f2)) continue;
      ZRV2_g_node* s = nullptr;
      ZRV2_g_node* l = nullptr;
      ZRV2_g_node* w = nullptr;
      if (same_identity_class(f1, x) || same_identity_class(f2, x)) {
        s = same_identity_class(f1, x) ? f1 : f2;
        l = y;
      } else if (same_identity_class(f1, y) || same_identity_class(f2, y)) {
        s = same_identity_class(f1, y) ? f1 : f2;
        l = x;
      } else {
        continue;
      }
      w = s == f1 ? f2 : f1;
      ZRV2_d_node* const n = zrv2_find_equal_d_node_between(l, w);
      // The triangle's own sides are never the implied one: the hypotenuse found again through a
      // second right angle on it is still needed by its group.
      if (n == nullptr || n == h || n == e || n == m || number_of(n) != hypotenuses) continue;
      ZRV2_h_node* const first = n->first_link();
      if (first == nullptr || !first->is_active()) continue;
      ZRV2_g_node* const n1 = n->first_end_node();
      ZRV2_g_node* const n2 = n->second_end_node();
      const bool ends_match = (same_identity_class(l, n1) || same_identity_class(l, n2)) &&
                              (same_identity_class(w, n1) || same_identity_class(w, n2));
      if (!ends_match || !perpendicular(common_line(l, s), common_line(w, s))) continue;
      if (n->release_with_status(PRUNED) != 1) continue;
      zrv2_mirror_prune_same_kind_at(n, context, nullptr, nullptr);
      zrv2_mirror_prune_equal_distances_at(n, context, nullptr);
      ++count;
    }
  }
  return count;
}
