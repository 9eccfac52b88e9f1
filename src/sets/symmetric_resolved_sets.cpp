// The symmetric pair and the symmetric-pattern resolved set: forming, resolution, the mapping of
// member geometries onto the representative, and the g_node operations they answer themselves.

#include "sets/symmetric_resolved_sets.h"

#include <algorithm>
#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/values/transform_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "graph/transform_visitors.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/constraints/symmetry_star.h"
#include "nodes/geometry/star_node.h"
#include "nodes/node_reads.h"
#include "nodes/node_status.h"
#include "nodes/r_node.h"
#include "resolve/level_one_value.h"
#include "resolve/resolve_record.h"
#include "resolve/size_tests.h"
#include "resolve/solution_codes.h"
#include "sets/closed_form_placement.h"
#include "sets/symmetric_pair_between.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

// A failed set's first group: the geometry of each member link, the first member's geometry the seed;
// 0 as soon as a member's geometry refuses.
int visit_member_geometry(ZRV2_h_node* const* members, int member_count, ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack,
                          ZRV2_g_node** seed) {
  for (int j = 0; j < member_count; ++j) {
    ZRV2_g_node* const owner = members[j] != nullptr ? members[j]->owner_node() : nullptr;
    if (owner == nullptr) return 0;
    // The seed is written before the visit, so the caller holds it even when the first geometry
    // refuses. With no members the loop is skipped: the result is 1 and the seed keeps its old
    // value.
    if (j == 0 && seed != nullptr) *seed = owner;
    if (owner->visit_for_collection(flag, stack, nullptr) == 0) return 0;
  }
  return 1;
}


using zrv2_node_reads::geometry_of;
ZRV2_star_node* star_of(ZRV2_g_node* g) { return g != nullptr ? dynamic_cast<ZRV2_star_node*>(g) : nullptr; }
bool circle_node(ZRV2_g_node* g) {
  return g != nullptr && (g->kind() == kGKindCircle || g->kind() == kGKindFixedRadiusCircle);
}
using zrv2_kinds::is_line;
int kind_of(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr ? d->kind : -1;
}

// The constraint joins a and b directly (either order).
bool joins(ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b) {
  if (d == nullptr) return false;
  ZRV2_g_node* const x = d->first_end_node();
  ZRV2_g_node* const y = d->second_end_node();
  return (x == a && y == b) || (x == b && y == a);
}

// The three spokes of a star.
void spokes_of(ZRV2_g_node* star, ZRV2_d_node* out[3]) {
  // Anything that is not a star node, null included, gives three null spokes. Callers can
  // therefore pass an unchecked node and need only test each spoke.
  ZRV2_star_node* const s = star_of(star);
  out[0] = s != nullptr ? s->first_spoke : nullptr;
  out[1] = s != nullptr ? s->second_spoke : nullptr;
  out[2] = s != nullptr ? s->third_spoke : nullptr;
}

void switch_spoke_ends(ZRV2_g_node* star, bool activate) {
  ZRV2_d_node* spokes[3];
  spokes_of(star, spokes);
  for (ZRV2_d_node* d : spokes) {
    if (d == nullptr) continue;
    if (activate) d->activate_ends();
    else d->deactivate_ends();
  }
}

// Star resolved with its spokes into the set's list.
void resolve_star(ZRV2_g_node* star, ZRV2_node_list* list) {
  if (star_of(star) != nullptr) zrv2_resolve_star_with_spokes(star, list);
}

bool in_list(ZRV2_g_node* node, ZRV2_node_list* list) { return node != nullptr && node->owner_list == list; }

// Called after consume_member has switched off a link at this geometry, so an unresolved node is
// looked at again with its remaining links. A node that is already RESOLVED stays where it is.
void requeue_if_open(ZRV2_g_node* g, ZRV2_node_list* list) {
  if (g != nullptr && g->status != RESOLVED) g->requeue_for_resolution(list);
}

// Member constraint resolved, its far link deactivated and its variable released.
void consume_member(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return;
  d->set_status(RESOLVED, 0);
  if (link->partner != nullptr) link->partner->deactivate();
  // Both callers follow this with requeue_variable, but in a separate loop that starts only when
  // all members have been consumed.
  d->release_variable();
}

}  // namespace

void zrv2_move_region(ZRV2_g_node* from, const ZRV2_transform_2d& t, int relation, int level) {
  // The visitor carries the transform, the relation and the level, and the recursive search
  // applies it starting at `from`. `from` is dereferenced at once, so it must not be null.
  ZRV2_resolved_set_data visitor(t, from, relation, level, zrv2_walk::pool_of(from));
  from->search_recursive(&visitor, nullptr, 1, 1);
}

// ---- symmetric pair ----

ZRV2_symmetric_pair::ZRV2_symmetric_pair(ZRV2_stack<ZRV2_h_node>& links, ZRV2_g_node* star_, ZRV2_node_list* list,
                                         ZRV2_idimension_system* system_, ZRV2_manager_globals* context_)
    : ZRV2_star_set_base(list, system_ != nullptr ? &system_->counts : nullptr, context_),
      star(star_),
      system(system_) {
  const std::size_t n = links.count();
  // At least one slot is allocated, so a null `members` means the pair was erased, not that it is
  // empty. The array may stay partly unused because some links are dropped below; member_count
  // gives the filled part.
  members = new ZRV2_h_node*[n > 0 ? n : 1];
  ZRV2_g_node* const f = first_geometry();
  ZRV2_g_node* const s = second_geometry();
  // 2. Oldest first: the stack answers newest first.
  for (std::size_t i = n; i-- > 0;) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    if (d->kind == EQUAL_RADIUS && joins(d, f, s)) {
      // An equal radius between the two mirrored circles adds nothing to the placement, which
      // gives both one radius anyway. It is kept apart so that it does not count as a member, and
      // resolve_pair releases it.
      equal_radius = d;
      continue;
    }
    members[member_count++] = link;
  }
  links.clear();
  // 3.
  line_triple = member_count == 3 && is_line(geometry_of(members[0]->owner_node())) ? 1 : 0;
  // 4.
  for (int j = 0; j < member_count; ++j) {
    ZRV2_d_node* const d = constraint_of(members[j]);
    if (!joins(d, f, s)) continue;
    // In a line triple an angle between the two lines is left for step 5, which wants it at index
    // 2 and not at index 0.
    if (line_triple == 1 && d->is_angular() != 0) continue;
    member_between = 1;
    // The member between the pair must stand at index 0, because choosing and placing both pass
    // counted[0] as the `between` link.
    std::swap(members[j], members[0]);
  }
  // 5.
  if (line_triple == 1) {
    // One angular member of the triple goes to index 2, preferably one that joins the pair itself,
    // else the first found. The solvers then get member_count - line_triple = 3 - 1 = 2 members,
    // at indices 0 and 1, and the angle at index 2 is consumed without being placed from.
    int b = -1;
    for (int j = 0; j < member_count; ++j) {
      ZRV2_d_node* const d = constraint_of(members[j]);
      if (d->is_angular() == 0) continue;
      if (b < 0 || joins(d, f, s)) b = j;
    }
    if (b >= 0 && b != 2) std::swap(members[b], members[2]);
  }
}

ZRV2_g_node* ZRV2_symmetric_pair::first_geometry() const {
  // The pair keeps no pointers to its geometries: each query reads them from the star, and a null
  // or foreign node gives null. Callers test for that.
  ZRV2_star_node* const s = star_of(star);
  return s != nullptr ? s->first_end() : nullptr;
}
ZRV2_g_node* ZRV2_symmetric_pair::second_geometry() const {
  ZRV2_star_node* const s = star_of(star);
  return s != nullptr ? s->second_end() : nullptr;
}
ZRV2_g_node* ZRV2_symmetric_pair::axis_geometry() const {
  ZRV2_star_node* const s = star_of(star);
  return s != nullptr ? s->third_end() : nullptr;
}
int ZRV2_symmetric_pair::half_space() const {
  ZRV2_star_node* const s = star_of(star);
  ZRV2_d_node* const user = s != nullptr ? s->source_constraint() : nullptr;
  ZRV2_dimension_data* const data = user != nullptr ? user->dimension_data() : nullptr;
  // 0 also stands for a missing star, constraint or dimension data, so the tests against 1 and 2
  // elsewhere treat a missing side as neither.
  return data != nullptr ? data->alignment_attribute(2) : 0;
}

void ZRV2_symmetric_pair::map_partner_geometry(ZRV2_h_node* link, ZRV2_geometry* copy) {
  // The first geometry is the representative, so copies for its own links are already in the right
  // frame. Only links at the second geometry are carried across the axis.
  if (link == nullptr || copy == nullptr || link->owner_node() == first_geometry()) return;
  ZRV2_geometry* const axis = geometry_of(axis_geometry());
  if (axis != nullptr) copy->apply_placement_transform(axis);
}

void ZRV2_symmetric_pair::map_partner_dimension(ZRV2_h_node* link, ZRV2_geometry* copy, double* value) {
  if (link == nullptr || link->owner_node() == first_geometry()) return;
  map_partner_geometry(link, copy);
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return;
  const int h = half_space();
  if (d->measured_kind() == ANGLE) {
    // A reflection reverses the sense of rotation, so the angle changes sign, and half space 2
    // adds a half turn. A value of 0.5 becomes -0.5, or about 2.64 when h is 2.
    if (value != nullptr) *value = -*value + (h == 2 ? zrv2_numeric::kPi : 0.0);
  } else if (ZRV2_dimension_data* const data = d->dimension_data()) {
    ZRV2_g_node* const a = d->first_end_node();
    ZRV2_g_node* const b = d->second_end_node();
    const bool both_lines = is_line(geometry_of(a)) && is_line(geometry_of(b));
    bool mark;
    // With at most one line among the constraint's ends, the mark depends on the half space alone,
    // provided the copy or the link's owner is a line. Between two lines it also depends on the
    // order of the ends: it stays off only when the link's owner is the first end and h is not 1.
    if (!both_lines) mark = (is_line(copy) || is_line(geometry_of(link->owner_node()))) && h != 2;
    else mark = a != link->owner_node() || h == 1;
    if (mark) data->set_flag(ZRV2_dimension_data::kPatternMark);
  }
  d->refresh_alignment();
}

void ZRV2_symmetric_pair::map_moved_geometry(ZRV2_h_node* link, ZRV2_geometry* copy) {
  if (link == nullptr || copy == nullptr || link->owner_node() == first_geometry()) return;
  ZRV2_geometry* const f = geometry_of(first_geometry());
  // The placement solves for the first geometry only, so a copy standing for the second one has to
  // start out equal to the first. The axis is not needed here.
  if (f != nullptr) copy->make_identical(f, 1);
}

void ZRV2_symmetric_pair::take_radius_from(ZRV2_g_node* node) {
  ZRV2_geometry* const g = geometry_of(node);
  if (g == nullptr) return;
  if (ZRV2_geometry* const f = geometry_of(first_geometry())) f->match_radius(g);
  if (ZRV2_geometry* const s = geometry_of(second_geometry())) s->match_radius(g);
}

void ZRV2_symmetric_pair::erase() {
  // Only the array belongs to the pair; the links in it are not deleted. Resetting the count keeps
  // later loops over the members from touching the freed array.
  delete[] members;
  members = nullptr;
  member_count = 0;
  ZRV2_g_node::erase();
}

// The members that count with a member between the pair: an EQUAL_RADIUS at index 1 or 2 is passed
// over, so the placement takes the next member in its place (it only gives the circles their size).
int ZRV2_symmetric_pair::members_between_counted(ZRV2_h_node* counted[3]) const {
  int n = 0;
  for (int j = 0; j < member_count && n < 3; ++j) {
    // For a distance, an EQUAL_RADIUS and a second distance, counted receives members 0 and 2 and
    // the result is 2. Index 0 is exempt because the member between the pair stands there, and the
    // bound of 3 matches the size of the caller's array.
    if (j > 0 && j < 3 && kind_of(members[j]) == EQUAL_RADIUS) continue;
    counted[n++] = members[j];
  }
  return n;
}

int ZRV2_symmetric_pair::choose_solution(int* code_valid) {
  ZRV2_g_node* const f = first_geometry();
  if (f == nullptr || members == nullptr) return -1;
  // The radius counts as free only when both geometries are circles and neither has an attached
  // degree of freedom. count_solution_choices works this out again before each placement, since
  // attachments may differ by then.
  radius_free = circle_node(f) && circle_node(second_geometry()) && f->count_attached_dofs() == 0 &&
                        second_geometry()->count_attached_dofs() == 0
                    ? 1
                    : 0;
  if (member_between != 0) {
    ZRV2_h_node* counted[3] = {nullptr, nullptr, nullptr};
    const int n = members_between_counted(counted);
    int index = -1;
    // A line triple arrives here with n = 3, and 3 - 1 = 2 selects the two-member chooser; a
    // single distance gives 1 - 0 = 1. Any other count leaves -1, which makes resolve_pair
    // decline. This branch does not write code_valid.
    if (n - line_triple == 1) index = zrv2_choose_pair_member_between(star, counted[0]);
    else if (n == line_triple + 2) index = zrv2_choose_pair_members_between(star, counted[0], counted[1]);
    return index;
  }
  int valid = 1;
  int index = -1;
  switch (member_count - line_triple) {
    case 1:
      index = zrv2_star_set_solution_code_one(this, members[0], &valid);
      break;
    case 2:
      index = zrv2_star_set_solution_code_two(this, f, members[0], members[1], radius_free, &valid);
      break;
    case 3:
      index = zrv2_star_set_solution_code_three(this, f, members[0], members[1], members[2], &valid);
      break;
    default:
      return -1;
  }
  // The flag is only ever lowered here, so the caller has to set it to 1 beforehand, as
  // resolve_pair does.
  if (valid == 0 && code_valid != nullptr) *code_valid = 0;
  return index;
}

int ZRV2_symmetric_pair::resolve_pair(ZRV2_node_list* list) {
  // 1.
  int flag = 1;
  const int index = choose_solution(&flag);
  // Up to this point this method has changed no status, list or link, so the caller may still try
  // another way of resolving these geometries.
  if (index == -1) return 0;
  // 2.
  if (equal_radius != nullptr) equal_radius->release_with_status(RESOLVED);
  // 3.
  set_solve_mark(index);
  ZRV2_g_node* const pair_geometries[2] = {first_geometry(), second_geometry()};
  // 4.
  for (ZRV2_g_node* g : pair_geometries) {
    if (g == nullptr) continue;
    g->move_to_list(owner_list, nullptr);
    g->set_status(RESOLVED, 0);
    // The chosen index is marked on the set alone. Its two geometries get -1 because they are
    // placed through the set and have no solution of their own.
    g->set_solve_mark(-1);
    g->on_resolved(-1);
  }
  // 5.
  resolve_star(star, owner_list);
  // The star is resolved first, then its spoke ends are switched off. mark_under_defined switches
  // them on again at each evaluation.
  deactivate_constraint_ends();
  for (ZRV2_g_node* g : pair_geometries)
    if (g != nullptr) g->resolving_owner = this;
  // 6.
  if (flag == 0) {
    // The flag can be 0 only for a pair without a member between its geometries, when the chooser
    // returned an index but reported its code as invalid. constraint_of needs no null test on
    // members, since the constructor kept only links that have a constraint.
    for (int j = 0; j < member_count; ++j) constraint_of(members[j])->set_data_option(0);
    for (ZRV2_g_node* g : pair_geometries)
      if (g != nullptr) g->set_reset_flag(0, 0, 1);
  }
  // 7.
  for (int j = 0; j < member_count; ++j) consume_member(members[j]);
  // 8.
  for (int j = 0; j < member_count; ++j) {
    // This loop is separate so that each member is consumed before the first geometry is requeued.
    // Merged with the loop above, a far geometry could be queued while links of later members were
    // still active.
    constraint_of(members[j])->requeue_variable();
    if (members[j]->partner != nullptr) requeue_if_open(members[j]->partner->owner_solving_node(), list);
  }
  requeue_if_open(axis_geometry(), list);
  // 9.
  if (line_triple == 1) {
    // consume_member switched off only the far link. In a line triple the first member's link at
    // the pair is switched off too.
    members[0]->deactivate();
    if (members[0]->partner != nullptr) members[0]->partner->deactivate();
  }
  // 10.
  set_status(RESOLVED, 0);
  return 1;
}

int ZRV2_symmetric_pair::evaluate_constraints(evaluate_record& record) {
  // Placed in every compute pass: the first leaves the pair UNDER_DEF (mark_under_defined below).
  if (!zrv2_is_resolved_status(status)) return 1;
  const int v = count_solution_choices();
  for (ZRV2_g_node* g : {first_geometry(), second_geometry()})
    if (g != nullptr) g->lower_mode_level(v);
  // This runs before the failure test on purpose: the spoke ends are switched on again whether or
  // not the pair could be placed.
  mark_under_defined();
  if (v == 0) return 0;
  if (record.argument != 0) {
    const double ang = zrv2_angular_resolution(context);
    const double lin = zrv2_linear_resolution(context);
    bool modified = false;
    for (ZRV2_g_node* g : {first_geometry(), second_geometry()}) {
      if (g == nullptr) continue;
      ZRV2_transform_2d t;
      if (g->support_mode() != 0) modified = true;
      // The identity test includes sizes, so a circle whose radius changed without moving still
      // marks the pair as modified. One changed geometry is enough.
      if (ZRV2_geometry* const geo = g->geometry_object())
        if (!geo->current_transform(t).is_identity_incl_sizes(ang, lin)) modified = true;
    }
    if (modified) mark_modified();
  }
  return 1;
}

void ZRV2_symmetric_pair::mark_under_defined() {
  // Only the first pass finds RESOLVED and lowers the set, its geometries and the star together.
  // Later passes skip this part and just switch the ends on.
  if (status == RESOLVED) {
    set_status(UNDER_DEF, 0);
    for (ZRV2_g_node* g : {first_geometry(), second_geometry(), star})
      if (g != nullptr) g->set_status(UNDER_DEF, 0);
  }
  activate_constraint_ends();
}

int ZRV2_symmetric_pair::apply_r_node_value() {
  ZRV2_g_node* chosen = nullptr;
  for (ZRV2_g_node* g : {first_geometry(), second_geometry()}) {
    // Only a geometry with exactly one active radius link can supply the value, and the first
    // geometry is asked before the second. If neither qualifies the result is 2, so the caller
    // carries on with the radii as they are.
    if (g != nullptr && g->r_links != nullptr && g->r_links->active_count == 1 && g->r_links->head != nullptr) {
      chosen = g;
      break;
    }
  }
  if (chosen == nullptr) return 2;
  ZRV2_v_node* const v = static_cast<ZRV2_ap_node*>(chosen->r_links->head)->node();
  ZRV2_r_node* const r = v != nullptr ? v->to_r_node() : nullptr;
  if (r == nullptr) return 2;
  int value_kind = 0;
  double value = 0.0;
  r->value_and_kind(&value_kind, &value);
  ZRV2_geometry* const f = geometry_of(first_geometry());
  ZRV2_geometry* const s = geometry_of(second_geometry());
  // Both sizes are tested before either is set, so a refused value leaves the two circles
  // unchanged and still equal to each other. The 0 returned here makes the whole placement fail.
  if (f == nullptr || s == nullptr || !zrv2_is_positive_size(f, value) || !zrv2_is_positive_size(s, value)) return 0;
  f->set_radius(value, 0);
  s->set_radius(value, 0);
  return 2;
}

int ZRV2_symmetric_pair::count_solution_choices() {
  ZRV2_g_node* const fn = first_geometry();
  ZRV2_g_node* const gn = second_geometry();
  ZRV2_geometry* const f = geometry_of(fn);
  ZRV2_geometry* const g = geometry_of(gn);
  ZRV2_geometry* const x = geometry_of(axis_geometry());
  if (f == nullptr || g == nullptr || x == nullptr || members == nullptr) return 0;
  const double rel = ZRV2_manager_globals::kRelativeTolerance;
  // 1. Only one of the pair moved: the other follows as its mirror image.
  ZRV2_transform_2d tf;
  ZRV2_transform_2d tg;
  // When just one of the pair has moved, the still one is rebuilt as its mirror image, so the
  // placement starts from a symmetric position. If both moved or neither did, the positions are
  // taken as they stand.
  const bool f_still = f->current_transform(tf).is_identity(rel, rel);
  const bool g_still = g->current_transform(tg).is_identity(rel, rel);
  if (f_still && !g_still) f->make_mirror_of(g, x, half_space());
  else if (g_still && !f_still) g->make_mirror_of(f, x, half_space());
  // 2. Circles take their radius first.
  radius_free = 0;
  // Radii are settled before any placement so that the solvers work with the final sizes. Attached
  // degrees of freedom mean the radius comes from a radius node; otherwise the second circle
  // copies the first and radius_free tells the two-member solver so.
  if (circle_node(fn) && circle_node(gn)) {
    if (fn->count_attached_dofs() != 0 || gn->count_attached_dofs() != 0) {
      if (apply_r_node_value() == 0) return 0;
    } else {
      g->match_radius(f);
      radius_free = 1;
    }
  }
  // 3.
  ZRV2_transform_2d t;
  // `a` collects the lowest change code among the far geometries used and caps the result in step
  // 4. A placement result of 2 with a code of 1 gives 1; a code of 0 gives 0, and step 4 then
  // moves nothing.
  int a = 2;
  int result = 0;
  if (member_between != 0) {
    // An EQUAL_RADIUS member to a third circle gives both circles that circle's radius.
    for (int j = 1; j < member_count && j < 3; ++j) {
      // The search covers indices 1 and 2, the same ones members_between_counted passes over, so a
      // member is used either for size or for placement. The first circle takes the radius from
      // outside and the second copies it from the first.
      ZRV2_d_node* const d = constraint_of(members[j]);
      if (d == nullptr || d->kind != EQUAL_RADIUS) continue;
      ZRV2_g_node* const source = far_node(members[j]);
      if (ZRV2_geometry* const r = geometry_of(source)) f->match_radius(r);
      g->match_radius(f);
      a = zrv2_change_code_for_mode(source);
      break;
    }
    ZRV2_h_node* counted[3] = {nullptr, nullptr, nullptr};
    const int n = members_between_counted(counted);
    if (n - line_triple == 1) {
      // Placements with a member between move both geometries themselves and are not given `t`,
      // which stays as constructed. Step 4 still runs afterwards and rebuilds the second geometry
      // from the first.
      result = zrv2_resolve_pair_member_between(star, counted[0], solution_choice);
    } else if (n == line_triple + 2) {
      a = std::min(a, zrv2_change_code_for_mode(far_node(counted[1])));
      result = zrv2_resolve_pair_members_between(star, counted[0], counted[1], solution_choice);
    }
  } else {
    const int counted = member_count - line_triple;
    for (int j = 0; j < counted && j < member_count; ++j)
      a = std::min(a, zrv2_change_code_for_mode(far_node(members[j])));
    const int choice = solution_choice;
    switch (counted) {
      case 1:
        result = zrv2_star_set_resolve_1(this, members[0], choice, t);
        break;
      case 2:
        result = zrv2_star_set_resolve_2(this, fn, members[0], members[1], choice, t, radius_free);
        break;
      case 3:
        result = zrv2_star_set_resolve_3(this, fn, members[0], members[1], members[2], choice, t);
        break;
      default:
        result = 0;
        break;
    }
  }
  // 4.
  result = std::min(result, a);
  if (result != 0) {
    f->apply_transform(t, 0);
    // The second geometry is not solved for: it is derived from the first after that has moved.
    // Swapping these two steps would mirror the old position.
    g->make_mirror_of(f, x, half_space());
  }
  return result;
}

void ZRV2_symmetric_pair::reset_transforms() {
  if (ZRV2_g_node* const f = first_geometry()) f->reset_transforms();
}

int ZRV2_symmetric_pair::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) {
  ZRV2_g_node* const f = first_geometry();
  for (ZRV2_g_node* g : {f, second_geometry()}) {
    if (g == nullptr) continue;
    g->mark_changed(0);
    stack.push(g);
  }
  if (star != nullptr) star->lower_status(NOT_CHANGED);
  // What the first geometry collects goes into a local stack that is dropped; only its return
  // value is passed on. The caller's stack receives just the two geometries pushed above.
  ZRV2_stack<ZRV2_g_node> unused;
  return f != nullptr ? f->collect_not_changed_region(unused) : 0;
}

void ZRV2_symmetric_pair::mark_not_consistent_region() {
  // The code is read once, before any status changes, so the spread along the links and the star
  // get the same value.
  const int code = not_consistent_code();
  ZRV2_stack<ZRV2_h_node> links;
  for (int j = 0; j < member_count; ++j) links.push(members[j]);
  spread_not_consistent(links, code);
  for (ZRV2_g_node* g : {first_geometry(), second_geometry()})
    if (g != nullptr) g->set_not_consistent_status();
  if (star != nullptr) star->set_status(code, 0);
}

void ZRV2_symmetric_pair::deactivate_constraint_ends() { switch_spoke_ends(star, false); }
void ZRV2_symmetric_pair::activate_constraint_ends() { switch_spoke_ends(star, true); }

int ZRV2_symmetric_pair::visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) {
  return visit_member_geometry(members, member_count, flag, stack, seed);
}

// ---- symmetric-pattern resolved set ----

ZRV2_symmpatt_res_set::ZRV2_symmpatt_res_set(ZRV2_stack<ZRV2_h_node>& member_links,
                                             ZRV2_stack<ZRV2_h_node>& spoke_links, int support_kind_,
                                             ZRV2_node_list* list, ZRV2_idimension_system* system_,
                                             ZRV2_manager_globals* context_)
    : ZRV2_star_set_base(list, system_ != nullptr ? &system_->counts : nullptr, context_),
      support_kind(support_kind_),
      system(system_) {
  // The counts are taken first because popping empties both stacks. Popping also gives the newest
  // link first, so the link pushed last becomes members[0] and the one before it members[1], whose
  // geometry is the representative.
  const std::size_t nm = member_links.count();
  const std::size_t ns = spoke_links.count();
  members = new ZRV2_h_node*[nm > 0 ? nm : 1];
  supports = new ZRV2_star_support*[ns > 0 ? ns : 1];
  while (ZRV2_h_node* const link = member_links.pop()) members[member_count++] = link;
  while (ZRV2_h_node* const link = spoke_links.pop()) {
    // Only the parity matters, because two reflections cancel: one symmetry spoke gives 1, two
    // give 0, three give 1. Pattern spokes leave it alone.
    if (kind_of(link) == SYMMETRY) odd_symmetry ^= 1;
    // The set owns each support and deletes it in erase. A link of another kind gives null but
    // still takes a slot, which is why the loops over supports test for null.
    supports[spoke_count++] = zrv2_star_support_new(link);
  }
}

void ZRV2_symmpatt_res_set::map_partner_geometry(ZRV2_h_node* link, ZRV2_geometry* copy) {
  if (link == nullptr || copy == nullptr || (member_count > 1 && link == members[1])) return;
  // Copies are mapped back through the supports in ascending order, while place_partners runs
  // through them in descending order. The two directions belong together: changing one alone would
  // break the chain.
  for (int i = 0; i < spoke_count; ++i)
    if (supports[i] != nullptr) supports[i]->map_back(copy);
}

void ZRV2_symmpatt_res_set::map_partner_dimension(ZRV2_h_node* link, ZRV2_geometry* copy, double* value) {
  if (link == nullptr || (member_count > 1 && link == members[1])) return;
  if (copy != nullptr)
    for (int i = 0; i < spoke_count; ++i)
      if (supports[i] != nullptr) supports[i]->map_back(copy);
  ZRV2_d_node* const d = constraint_of(link);
  if (d == nullptr) return;
  if (d->measured_kind() == ANGLE) {
    // The sign changes only for an odd number of reflections. With one symmetry spoke 0.5 becomes
    // -0.5; with two it stays 0.5. Unlike the symmetric pair, no half turn is added.
    if (odd_symmetry == 1 && value != nullptr) *value = -*value;
  } else if (odd_symmetry == 1 && member_count > 0) {
    ZRV2_geometry* const owner = geometry_of(members[0]->owner_node());
    ZRV2_geometry* const partner = geometry_of(far_node(members[0]));
    if ((is_line(owner) || is_line(partner)) && d->dimension_data() != nullptr)
      d->dimension_data()->set_flag(ZRV2_dimension_data::kPatternMark);
  }
  d->refresh_alignment();
}

void ZRV2_symmpatt_res_set::map_moved_geometry(ZRV2_h_node* link, ZRV2_geometry* copy) {
  if (link == nullptr || copy == nullptr || member_count < 2) return;
  // If the link's geometry already belongs to the representative's identity class there is nothing
  // to map. Otherwise only the first member's copy is carried back along the chain.
  if (zrv2_walk::same_identity_class(link->owner_node(), members[1]->owner_node())) return;
  if (link != members[0]) return;
  for (int i = 0; i < spoke_count; ++i)
    if (supports[i] != nullptr) supports[i]->map_back(copy);
}

void ZRV2_symmpatt_res_set::erase() {
  delete[] members;
  members = nullptr;
  if (supports != nullptr)
    for (int i = 0; i < spoke_count; ++i) delete supports[i];
  delete[] supports;
  supports = nullptr;
  member_count = 0;
  spoke_count = 0;
  ZRV2_g_node::erase();
}

int ZRV2_symmpatt_res_set::choose_solution(int* code_valid) {
  if (member_count < 2) return -1;
  int valid = 1;
  // The representative is members[1], so it is passed first and the first member second.
  // count_solution_choices uses the same order; the two must agree, or the stored index would
  // select a different solution.
  const int index = zrv2_star_set_solution_code_two(this, members[1]->owner_node(), members[1], members[0], 0, &valid);
  if (valid == 0 && code_valid != nullptr) *code_valid = 0;
  return index;
}

int ZRV2_symmpatt_res_set::resolve_set(ZRV2_node_list* list, ZRV2_node_list* /*second*/) {
  // 1.
  int flag = 1;
  const int index = choose_solution(&flag);
  if (index == -1) return 0;
  set_solve_mark(index);
  // 2.
  for (int i = 0; i < spoke_count; ++i) {
    ZRV2_d_node* const d = supports[i] != nullptr ? constraint_of(supports[i]->link) : nullptr;
    if (d != nullptr) resolve_star(d->get_star_node(), owner_list);
  }
  deactivate_constraint_ends();
  // 3.
  if (flag == 0) {
    for (int j = 0; j < member_count; ++j) constraint_of(members[j])->set_data_option(0);
    ZRV2_stack<ZRV2_g_node> related;
    ZRV2_auto_reset_flag mark(this);
    // One stack and one mark serve all spokes, so the related geometries of the whole chain gather
    // in one list before any reset flag is set.
    for (int i = 0; i < spoke_count; ++i)
      if (supports[i] != nullptr)
        if (ZRV2_g_node* const g = supports[i]->link->owner_node())
          g->collect_relation_class(related, support_kind, mark, nullptr, nullptr);
    for (std::size_t i = 0; i < related.count(); ++i) related.at(i)->set_reset_flag(0, 0, 1);
  }
  // 4.
  for (int j = 0; j < member_count; ++j) consume_member(members[j]);
  // 5.
  for (int j = 0; j < member_count; ++j) {
    constraint_of(members[j])->requeue_variable();
    ZRV2_g_node* const owner = members[j]->owner_node();
    // The test is list membership, not status as in the symmetric pair, so a geometry already
    // standing in the list is not queued again.
    if (owner != nullptr && !in_list(owner, list)) owner->requeue_for_resolution(list);
    ZRV2_g_node* const far = members[j]->partner != nullptr ? members[j]->partner->owner_solving_node() : nullptr;
    if (far != nullptr && !in_list(far, list)) far->requeue_for_resolution(list);
  }
  // 6.
  for (int i = 0; i < spoke_count; ++i) {
    ZRV2_d_node* const d = supports[i] != nullptr ? constraint_of(supports[i]->link) : nullptr;
    if (d == nullptr) continue;
    ZRV2_g_node* const ends[3] = {d->star_end_forward(), d->get_star_first_end(), d->get_star_second_end()};
    for (ZRV2_g_node* g : ends)
      if (g != nullptr && !in_list(g, list)) g->requeue_for_resolution(list);
    // The loop starts at 1 because ends[0], the star's forward end, is an input of the set: it is
    // requeued above but not claimed. Only the two geometries the star ties together get this set
    // as their resolving owner.
    for (int e = 1; e < 3; ++e)
      if (ends[e] != nullptr) ends[e]->resolving_owner = this;
  }
  // 7.
  set_status(RESOLVED, 0);
  return 1;
}

int ZRV2_symmpatt_res_set::evaluate_constraints(evaluate_record& record) {
  if (!zrv2_is_resolved_status(status)) return 1;
  const int v = count_solution_choices();
  mark_under_defined();
  if (v == 0) return 0;
  // There is no comparison of transforms here as in the symmetric pair: a successful placement
  // marks the set as modified whenever the record asks for it.
  if (record.argument != 0) mark_modified();
  return 1;
}

void ZRV2_symmpatt_res_set::mark_under_defined() {
  if (status == RESOLVED) {
    for (int i = 0; i < spoke_count; ++i) {
      ZRV2_d_node* const d = supports[i] != nullptr ? constraint_of(supports[i]->link) : nullptr;
      if (ZRV2_g_node* const star = d != nullptr ? d->get_star_node() : nullptr) star->set_status(UNDER_DEF, 0);
    }
    set_status(UNDER_DEF, 0);
  }
  activate_constraint_ends();
}

int ZRV2_symmpatt_res_set::count_solution_choices() {
  if (member_count < 2) return 0;
  // 1. Two mirrored points on lines, one of them coincident.
  if (spoke_count == 1 && member_count == 2 && supports[0] != nullptr) {
    ZRV2_d_node* const spoke = constraint_of(supports[0]->link);
    ZRV2_g_node* const o0 = members[0]->owner_node();
    ZRV2_g_node* const o1 = members[1]->owner_node();
    ZRV2_g_node* const f0 = far_node(members[0]);
    ZRV2_g_node* const f1 = far_node(members[1]);
    if (spoke != nullptr && spoke->star_in_state_1_or_3() == 0 && o0 != nullptr && o1 != nullptr &&
        o0->kind() == kGKindPoint && o1->kind() == kGKindPoint && f0 != nullptr && f1 != nullptr &&
        f0->kind() == kGKindLine && f1->kind() == kGKindLine) {
      ZRV2_d_node* const d0 = constraint_of(members[0]);
      ZRV2_d_node* const d1 = constraint_of(members[1]);
      // The point placed first is the one whose member need not be a coincidence; the coincident
      // one then follows. If this order fails the roles are swapped, which is possible because a
      // failed attempt returns 0 before moving anything.
      if (d0->kind == COINCIDENT && zrv2_place_mirrored_coincident_points(o1, o0, f1, f0, d1, d0, spoke, support_kind))
        return 2;
      if (d1->kind == COINCIDENT && zrv2_place_mirrored_coincident_points(o0, o1, f0, f1, d0, d1, spoke, support_kind))
        return 2;
    }
  }
  // 2. Every partner placed from its chain neighbour, last support first.
  place_partners(2);
  // 3.
  ZRV2_transform_2d t;
  ZRV2_g_node* const representative = members[1]->owner_node();
  // The partners were placed first so that the far copies can be mapped back along a consistent
  // chain. Only the representative is solved for, and its transform comes back in `t` without
  // having been applied.
  const int result = zrv2_star_set_resolve_2(this, representative, members[1], members[0], solution_choice, t, 0);
  // 4.
  if (result != 0 && representative != nullptr) {
    zrv2_move_region(representative, t, support_kind, result);
    // The representative has just moved, so the partners placed earlier are out of date and are
    // placed again from it. This time they get the level that the solver returned.
    place_partners(result);
  }
  return result;
}

void ZRV2_symmpatt_res_set::place_partners(int level) {
  // Each partner must be moved before the next support is read, because that one starts from the
  // new position. With three supports the order is 2, 1, 0, and each gets a fresh transform.
  for (int i = spoke_count; i-- > 0;) {
    if (supports[i] == nullptr) continue;
    ZRV2_transform_2d t;
    ZRV2_g_node* const p = supports[i]->place_partner(t);
    if (p != nullptr) zrv2_move_region(p, t, support_kind, level);
  }
}

void ZRV2_symmpatt_res_set::reset_transforms() {
  if (member_count > 0)
    if (ZRV2_g_node* const owner = members[0]->owner_node()) owner->reset_transforms();
}

int ZRV2_symmpatt_res_set::collect_not_changed_region(ZRV2_stack<ZRV2_g_node>& stack) {
  for (int i = 0; i < spoke_count; ++i) {
    ZRV2_d_node* const d = supports[i] != nullptr ? constraint_of(supports[i]->link) : nullptr;
    if (ZRV2_g_node* const s = d != nullptr ? d->get_star_node() : nullptr) s->lower_status(NOT_CHANGED);
  }
  for (int j = 0; j < member_count; ++j) {
    ZRV2_g_node* const owner = members[j]->owner_node();
    if (owner == nullptr) continue;
    owner->mark_changed(0);
    stack.push(owner);
  }
  ZRV2_g_node* const first = member_count > 0 ? members[0]->owner_node() : nullptr;
  return first != nullptr ? first->collect_not_changed_region(stack) : 0;
}

void ZRV2_symmpatt_res_set::mark_not_consistent_region() {
  const int code = not_consistent_code();
  ZRV2_stack<ZRV2_h_node> links;
  for (int j = 0; j < member_count; ++j) links.push(members[j]);
  for (int i = 0; i < spoke_count; ++i) {
    ZRV2_d_node* const d = supports[i] != nullptr ? constraint_of(supports[i]->link) : nullptr;
    ZRV2_d_node* spokes[3];
    spokes_of(d != nullptr ? d->get_star_node() : nullptr, spokes);
    // Besides the members, the first link of each spoke joins the spread, so the inconsistency
    // also reaches the geometries along the chain.
    for (ZRV2_d_node* spoke : spokes)
      if (spoke != nullptr && spoke->first_link() != nullptr) links.push(spoke->first_link());
  }
  spread_not_consistent(links, code);
  for (int i = 0; i < spoke_count; ++i) {
    ZRV2_d_node* const d = supports[i] != nullptr ? constraint_of(supports[i]->link) : nullptr;
    if (ZRV2_g_node* const s = d != nullptr ? d->get_star_node() : nullptr) s->set_status(code, 0);
  }
  for (int j = 0; j < member_count; ++j)
    if (ZRV2_g_node* const owner = members[j]->owner_node()) owner->set_not_consistent_status();
}

void ZRV2_symmpatt_res_set::deactivate_constraint_ends() {
  for (int i = 0; i < spoke_count; ++i) {
    ZRV2_d_node* const d = supports[i] != nullptr ? constraint_of(supports[i]->link) : nullptr;
    if (d != nullptr) switch_spoke_ends(d->get_star_node(), false);
  }
  for (int j = 0; j < member_count; ++j) constraint_of(members[j])->deactivate_ends();
}

void ZRV2_symmpatt_res_set::activate_constraint_ends() {
  for (int i = 0; i < spoke_count; ++i) {
    ZRV2_d_node* const d = supports[i] != nullptr ? constraint_of(supports[i]->link) : nullptr;
    if (d != nullptr) switch_spoke_ends(d->get_star_node(), true);
  }
  // A member's far geometry is an input of the set (its end was given up when the set consumed the
  // member): it stays inactive there, or the far geometry, computed before the set in the next
  // pass, would take the member for a governing link of its own and be placed from the members'
  // unplaced positions.
  for (int j = 0; j < member_count; ++j) {
    constraint_of(members[j])->activate_ends();
    // activate_ends switches on both ends of the member, so the far one has to be switched off
    // afterwards; in the opposite order it would end up active.
    if (members[j]->partner != nullptr) members[j]->partner->deactivate();
  }
}

int ZRV2_symmpatt_res_set::visit_for_collection(ZRV2_flag& flag, ZRV2_stack<ZRV2_node>& stack, ZRV2_g_node** seed) {
  return visit_member_geometry(members, member_count, flag, stack, seed);
}

int ZRV2_symmpatt_res_set::prepare_chain_for(ZRV2_d_node* constraint) {
  if (constraint == nullptr) return 0;
  for (int j = 0; j < member_count; ++j)
    if (constraint_of(members[j]) == constraint) return 1;
  for (int i = 0; i < spoke_count; ++i) {
    ZRV2_d_node* const d = supports[i] != nullptr ? constraint_of(supports[i]->link) : nullptr;
    ZRV2_d_node* spokes[3];
    spokes_of(d != nullptr ? d->get_star_node() : nullptr, spokes);
    for (ZRV2_d_node* s : spokes)
      if (s == constraint) return 1;
  }
  return 0;
}

int ZRV2_symmpatt_res_set::holds_constraint(ZRV2_v_node* constraint) {
  ZRV2_d_node* const d = constraint != nullptr ? constraint->to_d_node() : nullptr;
  return d != nullptr ? prepare_chain_for(d) : 0;
}

int zrv2_place_mirrored_coincident_points(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* a_line, ZRV2_g_node* b_line,
                                          ZRV2_d_node* a_constraint, ZRV2_d_node* b_constraint, ZRV2_d_node* spoke,
                                          int support_kind) {
  ZRV2_geometry* const ga = geometry_of(a);
  ZRV2_geometry* const gb = geometry_of(b);
  ZRV2_geometry* const la = geometry_of(a_line);
  ZRV2_geometry* const lb = geometry_of(b_line);
  ZRV2_geometry* const reference = spoke != nullptr ? geometry_of(spoke->star_end_forward()) : nullptr;
  if (ga == nullptr || gb == nullptr || la == nullptr || lb == nullptr || reference == nullptr ||
      a_constraint == nullptr || b_constraint == nullptr || b_constraint->kind != COINCIDENT)
    return 0;
  // 1. The mirror direction is perpendicular to the reference direction.
  ZRV2_vector_2d rd;
  reference->reference_direction(rd, 1);
  // Turning (x, y) into (-y, x) is a quarter turn, so a reference direction of (1, 0) gives the
  // mirror direction (0, 1).
  const ZRV2_vector_2d md(-rd.y, rd.x);
  // 2. A placed by its own constraint to its line.
  int kind = 0;
  double value = 0.0;
  if (a_constraint->target_value(&kind, &value) == 0) return 0;
  // The trial placement works on a copy. The real geometry must stay put until each later test has
  // passed, since a return of 0 promises that nothing moved.
  ZRV2_copy_geometry copy(*ga);
  ZRV2_resolve_record r(&copy, la, a_constraint->dimension_data());
  zrv2_dimension_side_record_init(&r, &copy, la, a_constraint->dimension_data(), a_constraint->first_end == a ? 1 : 0,
                                  zrv2_d_node_sense(a_constraint, 2), value);
  ZRV2_transform_2d ta;
  if (r.place_point_line_distance(ta) == 0) return 0;
  // 3. The mirror line through A's new place meets B's line.
  copy.apply_transform(ta, 0);
  ZRV2_vector_2d pa, lp, ld, pb;
  copy.reference_point(pa, 1);
  lb->line_point(lp, 1);
  lb->line_direction(ld, 1);
  const double cross = md.x * ld.y - md.y * ld.x;
  const double angular = zrv2_angular_resolution(a->context);
  // The cross product is compared with the angular tolerance scaled by both lengths, so the test
  // does not depend on how long the vectors are. Parallel directions are refused before the
  // division below, and the negated form also refuses zero-length directions and NaN.
  if (!(std::fabs(cross) > angular * std::hypot(md.x, md.y) * std::hypot(ld.x, ld.y))) return 0;
  // This solves pa + s * md = lp + u * ld for s. With pa (2, 3), md (0, 1), lp (0, 5) and ld (1,
  // 0), cross is -1, the numerator is -2 and s is 2, so the lines meet at (2, 5).
  const double s = ((lp.x - pa.x) * ld.y - (lp.y - pa.y) * ld.x) / cross;
  const ZRV2_vector_2d meet(pa.x + s * md.x, pa.y + s * md.y);
  // 4. B translated onto the crossing; both regions moved.
  gb->reference_point(pb, 1);
  ZRV2_transform_2d tb;
  tb.translate(ZRV2_vector_2d(meet.x - pb.x, meet.y - pb.y));
  // Both regions move only here, after the last possible failure, so the two points are moved
  // together or not at all.
  zrv2_move_region(a, ta, support_kind, 2);
  zrv2_move_region(b, tb, support_kind, 2);
  return 1;
}
