// Equality member links: creation with detection of members that measure the same quantity, and
// the group queries of the over-definition rules (equality DISTANCE members only).

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "manager/stack.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/end_link_walk.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// The query is made before the cast, so a constraint that is no equality member yields null and is
// not misread as one.
ZRV2_equal_d_node* as_member(ZRV2_d_node* d) {
  return d != nullptr && d->as_equal_d_node() != nullptr ? static_cast<ZRV2_equal_d_node*>(d->as_equal_d_node())
                                                         : nullptr;
}

// An equality member of the kind: a group link is present.
ZRV2_equal_d_node* member_of_kind(ZRV2_d_node* d, int kind) {
  // A member without a group node is turned away, which lets the callers below use
  // get_equal_group_node() of the result without checking it.
  ZRV2_equal_d_node* const m = as_member(d);
  return m != nullptr && m->kind == kind && m->get_equal_group_node() != nullptr ? m : nullptr;
}

// Codes agree end by end when equal or when either is 0.
bool compatible(int x, int y) { return x == 0 || y == 0 || x == y; }

// The equality DISTANCE member of `g` whose far end lies in b's positive equivalence class: the one
// last in g's constraint list.
ZRV2_equal_d_node* member_between(ZRV2_g_node* a, ZRV2_g_node* b) {
  // Far ends are matched by class number, so b needs a positive one. Without this test two
  // unrelated nodes with the class value 0 would match each other.
  if (a == nullptr || b == nullptr || b->identity_class <= 0) return nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  a->collect_equality_constraints(links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_g_node* const other = far_node(link);
    // Comparing classes and not pointers also finds a member that ends at another node of b's
    // class. On the side of `a` just its own collected links are searched.
    if (other != nullptr && other->identity_class == b->identity_class)
      if (ZRV2_equal_d_node* const m = member_of_kind(constraint_of(link), DISTANCE)) return m;
  }
  return nullptr;
}

}  // namespace

// ---- creation ----

ZRV2_equal_size* zrv2_make_equal_angle_member(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_equal_size* group,
                                              ZRV2_node_list* list, ZRV2_d_node* origin, ZRV2_equal_d_node** out) {
  // The out pointer is cleared first, so it is null on the early return. The caller must go on
  // with the returned group and the member in `out`, since either may differ from what was passed
  // in or newly made.
  if (out != nullptr) *out = nullptr;
  if (a == nullptr || b == nullptr || group == nullptr) return group;
  ZRV2_dimension* const holder = ZRV2_dimension::construct_with_value(ANGLE, 0.0);
  auto* const member = new ZRV2_equal_ang_d_node(holder, a, b, group, list, ANGLE, origin);
  // The new member is built before the search for an older one, which is why the search has to
  // leave it out.
  member->reset_for_evaluation(0);
  ZRV2_equal_d_node* existing = nullptr;
  zrv2_walk::for_active_links(a->end_links, [&](ZRV2_h_node* link) {
    // The callback cannot end the walk, so once a match is held the remaining links are passed
    // over and the first match stays.
    if (existing != nullptr || far_node(link) != b) return;
    ZRV2_equal_d_node* const m = member_of_kind(constraint_of(link), ANGLE);
    if (m != nullptr && m != member) existing = m;
  });
  if (existing == nullptr) {
    if (out != nullptr) *out = member;
    return group;
  }
  auto* const g = static_cast<ZRV2_equal_size*>(existing->get_equal_group_node());
  // Two members for the same pair of nodes measure one angle, so their groups must be equal too
  // and are joined. The merge is skipped when the older member already belongs to this group.
  if (g != group) zrv2_merge_equal_groups(g, group);
  // The duplicate is pruned after the merge, and the older member represents the angle from here
  // on.
  member->release_with_status(PRUNED);
  if (out != nullptr) *out = existing;
  return g;
}

ZRV2_equal_dist_d_node* zrv2_new_equal_dist_member_with_help_points(ZRV2_g_node* a, ZRV2_help_point* on_a,
                                                                    ZRV2_g_node* b, ZRV2_help_point* on_b,
                                                                    ZRV2_equal_size* group, ZRV2_node_list* list,
                                                                    ZRV2_d_node* origin) {
  if (a == nullptr || b == nullptr) return nullptr;
  ZRV2_dimension* const holder = ZRV2_dimension::construct_with_value(DISTANCE, 0.0);
  auto* const member = new ZRV2_equal_dist_d_node(holder, a, b, group, list, DISTANCE, origin);
  // Help points are stored per geometry object, so one is copied only if both the point and the
  // object of its end exist. This is done before the reset, so that the evaluation state is set up
  // with the help points in place.
  if (ZRV2_dimension_data* const data = member->dimension_data()) {
    if (on_a != nullptr && a->geometry_object() != nullptr) data->copy_help_point_on(a->geometry_object(), on_a);
    if (on_b != nullptr && b->geometry_object() != nullptr) data->copy_help_point_on(b->geometry_object(), on_b);
  }
  member->reset_for_evaluation(0);
  // A distance between two lines is also passed through replace_by_parallel, after the member has
  // been reset. The pointer returned is still that of the distance member.
  if (a->kind() == kGKindLine && b->kind() == kGKindLine) member->replace_by_parallel(list, 1, nullptr);
  return member;
}

// The plain variant: no value holder is built and no help points are copied. The handling of two
// lines is the same as in the variant with help points.
ZRV2_equal_dist_d_node* zrv2_new_equal_dist_member(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_equal_size* group,
                                                   ZRV2_node_list* list, ZRV2_d_node* origin) {
  if (a == nullptr || b == nullptr) return nullptr;
  auto* const member = new ZRV2_equal_dist_d_node(a, b, group, list, DISTANCE, origin);
  member->reset_for_evaluation(0);
  if (a->kind() == kGKindLine && b->kind() == kGKindLine) member->replace_by_parallel(list, 1, nullptr);
  return member;
}

// Looks for an open DISTANCE member that measures the same quantity between `a` and `b`, and
// returns its group. `excluded` lets a caller that has just created a member search without
// finding that member itself.
ZRV2_equal_size* zrv2_find_equal_distance_member(ZRV2_g_node* a, ZRV2_g_node* b, int alignment, int ha, int hb,
                                                 ZRV2_d_node* excluded, ZRV2_equal_d_node** out) {
  if (out != nullptr) *out = nullptr;
  if (a == nullptr || b == nullptr) return nullptr;
  ZRV2_equal_d_node* found = nullptr;
  zrv2_walk::for_active_links(a->end_links, [&](ZRV2_h_node* link) {
    if (found != nullptr || far_node(link) != b) return;
    ZRV2_equal_d_node* const m = member_of_kind(constraint_of(link), DISTANCE);
    // The alignment must agree exactly, whereas the half-space codes below may differ where one of
    // them is 0.
    if (m == nullptr || m == excluded || m->alignment != alignment) return;
    // The codes in the member's own end order.
    const bool same_order = m->first_end_node() == a;
    // A member stored as (b, a) with codes 1 and 0 reads here as code_a 0 and code_b 1. A request
    // with ha 0 and hb 1 therefore matches it, although the stored order is the opposite one.
    const int code_a = same_order ? m->half_space_1 : m->half_space_2;
    const int code_b = same_order ? m->half_space_2 : m->half_space_1;
    if (compatible(code_a, ha) && compatible(code_b, hb)) found = m;
  });
  if (found == nullptr) return nullptr;
  if (out != nullptr) *out = found;
  return static_cast<ZRV2_equal_size*>(found->get_equal_group_node());
}

// Creates the member first and compares afterwards, because the alignment needed for the search is
// that of the finished member. As with angles, the caller has to continue with the returned group
// and the member in `out`.
ZRV2_equal_size* zrv2_make_equal_distance_member(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_dimension_data* data,
                                                 ZRV2_equal_size* group, ZRV2_node_list* list, ZRV2_d_node* origin,
                                                 int ha, int hb, ZRV2_equal_d_node** out) {
  if (out != nullptr) *out = nullptr;
  if (a == nullptr || b == nullptr || group == nullptr) return group;
  ZRV2_help_point* const on_a =
      data != nullptr && a->geometry_object() != nullptr ? data->help_point_on(a->geometry_object()) : nullptr;
  ZRV2_help_point* const on_b =
      data != nullptr && b->geometry_object() != nullptr ? data->help_point_on(b->geometry_object()) : nullptr;
  // Both nodes were checked above, so the creation cannot return null here and the member is used
  // without a test.
  ZRV2_equal_dist_d_node* const member =
      zrv2_new_equal_dist_member_with_help_points(a, on_a, b, on_b, group, list, origin);
  member->set_half_spaces(ha, hb);
  // The codes must be set and the alignment refreshed before the search, which compares the
  // alignment.
  if (ha != 0 || hb != 0) member->refresh_alignment();
  ZRV2_equal_d_node* existing = nullptr;
  ZRV2_equal_size* const g = zrv2_find_equal_distance_member(a, b, member->alignment, ha, hb, member, &existing);
  if (g == nullptr) {
    if (out != nullptr) *out = member;
    return group;
  }
  if (g != group) zrv2_merge_equal_groups(g, group);
  member->release_with_status(PRUNED);
  // The survivor takes over the codes it lacked, end by end.
  const bool same_order = existing->first_end_node() == a;
  // Only codes equal to 0 are filled in. Take a survivor stored as (b, a) with codes 0 and 2, and
  // a request with ha 2 and hb 1: the first code becomes hb, 1, and the second stays 2. Codes
  // already set cannot conflict, since the search accepted them as compatible.
  int h1 = existing->half_space_1;
  int h2 = existing->half_space_2;
  if (h1 == 0) h1 = same_order ? ha : hb;
  if (h2 == 0) h2 = same_order ? hb : ha;
  existing->half_space_1 = h1;
  existing->half_space_2 = h2;
  if (out != nullptr) *out = existing;
  return g;
}

// ---- group queries ----

bool zrv2_has_equal_constraints(ZRV2_g_node* g) {
  if (g == nullptr) return false;
  ZRV2_stack<ZRV2_h_node> links;
  g->collect_equality_constraints(links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const other = far_node(links.at(i));
    if (other == nullptr) continue;
    // A node without a positive class counts on its first link that has a far end. A node of class
    // 5 needs a far end of another class: 5 is skipped, 7 gives true.
    if (g->identity_class <= 0 || other->identity_class != g->identity_class) return true;
  }
  return false;
}

ZRV2_d_node* zrv2_find_equal_d_node_between(ZRV2_g_node* a, ZRV2_g_node* b) { return member_between(a, b); }

// The result is the group's number and not its size; 0 means that no member joins the two nodes.
// `out_member` is written in both cases.
int zrv2_equal_group_number(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_d_node** out_member) {
  ZRV2_equal_d_node* const m = member_between(a, b);
  if (out_member != nullptr) *out_member = m;
  return m != nullptr ? m->equal_group_size() : 0;
}

bool zrv2_same_equal_group(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
  ZRV2_equal_d_node* const first = member_between(a, b);
  ZRV2_equal_d_node* const second = member_between(c, d);
  // Two pairs without members would both have no group, so the null tests keep them from counting
  // as the same group.
  return first != nullptr && second != nullptr && first->get_equal_group_node() == second->get_equal_group_node();
}

// If the distance a-b shares a group with a distance c-d, the result is d. The first matching link
// of `c` decides when `c` has several members in that group.
ZRV2_g_node* zrv2_equal_group_partner(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c) {
  ZRV2_equal_d_node* const first = member_between(a, b);
  if (first == nullptr || c == nullptr) return nullptr;
  ZRV2_g_node* const group = first->get_equal_group_node();
  ZRV2_stack<ZRV2_h_node> links;
  c->collect_equality_constraints(links);
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_equal_d_node* const m = member_of_kind(constraint_of(link), DISTANCE);
    if (m != nullptr && m->get_equal_group_node() == group) return far_node(link);
  }
  return nullptr;
}
