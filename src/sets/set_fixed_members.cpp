// Fixed members of sets: the freedoms they take, their classification and fix nodes, the scaling
// constraints of a resolved set, and the ties that replace fixed members of non-rigid sets.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/geometry/partial_copy_nodes.h"
#include "nodes/node_reads.h"
#include "nodes/typed_node_lists.h"
#include "prune/over_definition_rules.h"
#include "sets/non_rigid_set.h"
#include "sets/non_rigid_walks.h"
#include "sets/set_fixed_place.h"
#include "sets/non_rigid_walks.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using zrv2_sets::for_each_member;
using zrv2_sets::is_public;

using zrv2_node_reads::geometry_of;

bool simple_kind_code(int kind) { return zrv2_kinds::is_point_line_or_any_circle_kind(kind); }

// Falls back to a default-constructed point when the node has no geometry, so callers need no null
// test of their own.
V ref_point(ZRV2_g_node* g) {
  V p;
  if (geometry_of(g) != nullptr) geometry_of(g)->reference_point(p, 1);
  return p;
}

// Gives a normalised direction, with (1, 0) standing in for a node without geometry.
V ref_direction(ZRV2_g_node* g) {
  V d(1.0, 0.0);
  if (geometry_of(g) != nullptr) geometry_of(g)->reference_direction(d, 1);
  d.normalise();
  return d;
}

// Turns the classified members into a freedom record according to the set kind. The uni-scalable
// rule also needs the scaling direction, which is read from the set's own geometry and stays (1,
// 0) if there is none. Any other kind gets the record for -1.
ZRV2_set_freedom_record rule_for(ZRV2_set_g_node* set, int kind, ZRV2_set_member_classes& classes) {
  if (kind == kGKindScalableSet) return zrv2_scalable_freedoms(classes);
  if (kind == kGKindUniScalableSet) {
    V d(1.0, 0.0);
    if (geometry_of(set) != nullptr) geometry_of(set)->scaling_direction(d, 1);
    return zrv2_uni_scalable_freedoms(classes, d);
  }
  return zrv2_set_freedom_record_for(-1);
}

}  // namespace

// ---- Freedoms of the members ----

ZRV2_set_freedom_record ZRV2_set_g_node::fixed_member_freedoms() {
  // A public set that is itself not free gets configuration 9 at once, whatever its members are.
  if (is_public(this) && fixity != kFixityFree) return zrv2_set_freedom_record_for(9);
  if (zrv2_sets::member_count(this) == 0) return zrv2_set_freedom_record_for(1);
  bool any_fixed = false, other_kind = false;
  for_each_member(this, [&](ZRV2_g_node* m) {
    if (!is_public(m) || m->fixity != kFixityFixed) return;
    any_fixed = true;
    if (!simple_kind_code(m->kind())) other_kind = true;
  });
  // This test comes before the one for no fixed members, so a single fixed member that is not a
  // point, line or circle decides the result even when simple fixed members are present too.
  if (other_kind) return zrv2_set_freedom_record_for(9);
  if (!any_fixed) return zrv2_set_freedom_record_for(1);
  ZRV2_set_member_classes classes;
  zrv2_classify_members(classes, members, zrv2_linear_resolution(context), 1);
  // A set of another kind gets a default-constructed record here, whereas member_freedoms answers
  // the same case with the record for 1.
  if (kind() != kGKindScalableSet && kind() != kGKindUniScalableSet) return ZRV2_set_freedom_record();
  return rule_for(this, kind(), classes);
}

// Applies the rules to a set kind and tolerance supplied by the caller rather than to the set's
// own kind, so it can answer for a kind the set does not have. Members of other kinds are tested
// first and give 9; an empty set gives 1.
ZRV2_set_freedom_record ZRV2_set_g_node::member_freedoms(int set_kind, double tolerance) {
  if (zrv2_has_other_kind(members)) return zrv2_set_freedom_record_for(9);
  if (zrv2_sets::member_count(this) == 0) return zrv2_set_freedom_record_for(1);
  ZRV2_set_member_classes classes;
  zrv2_classify_members(classes, members, tolerance, 0);
  if (set_kind != kGKindScalableSet && set_kind != kGKindUniScalableSet) return zrv2_set_freedom_record_for(1);
  return rule_for(this, set_kind, classes);
}

// Sorts the public fixed members into the classes, keeping one representative of each group of
// identical ones. With fixed members A, B, C where C is identical to A, A is classified and marks
// C, B is classified, C is skipped and then gets a fix node. The call therefore changes the set as
// well as filling the classes, so freedoms must be computed before it.
void ZRV2_set_g_node::classify_fixed_members(ZRV2_set_member_classes& classes, ZRV2_node_list* list, ZRV2_flag& flag) {
  const double tolerance = zrv2_linear_resolution(context);
  ZRV2_stack<ZRV2_g_node> fixed;
  for_each_member(this, [&](ZRV2_g_node* m) {
    if (is_public(m) && m->fixity == kFixityFixed) fixed.push(m);
  });
  // In list order: the stack holds the last member on top.
  for (std::size_t i = fixed.count(); i-- > 0;) {
    // The members were gathered on a stack first, and the fix nodes wait for a second pass, so the
    // membership does not change while this pass still compares members through the list.
    ZRV2_g_node* const m = fixed.at(i);
    if (flag.is_marked(m)) continue;
    zrv2_classify_member(classes, m, tolerance);
    m->mark_identical_fixed_members(members, flag);
  }
  // Identical later members leave the set behind fix nodes, without ties.
  for (std::size_t i = fixed.count(); i-- > 0;) {
    ZRV2_g_node* const m = fixed.at(i);
    if (flag.is_marked(m)) zrv2_make_member_fix_node(m, list);
  }
  // The marks are wiped from the members before the flag is given back, so none are left behind
  // for a later user of the same flag.
  for (std::size_t i = 0; i < fixed.count(); ++i) flag.clear_mark(fixed.at(i));
  flag.release();
}

// Marks the other public fixed nodes in the list that have the same kind as this node and
// identical geometry within the linear and angular resolutions. This node itself is never marked,
// which is what leaves one representative per group. The list is circular, so the walk ends on
// returning to its head.
void ZRV2_g_node::mark_identical_fixed_members(ZRV2_node_list* list, ZRV2_flag& flag) {
  ZRV2_g_node* const node = this;
  ZRV2_geometry* const own = node->geometry_object();
  if (list == nullptr || list->head == nullptr || own == nullptr) return;
  const double l = zrv2_linear_resolution(context);
  const double w = zrv2_angular_resolution(context);
  ZRV2_node* walk = list->head;
  do {
    auto* g = static_cast<ZRV2_g_node*>(walk);
    if (g != node && g->fixity == kFixityFixed && is_public(g) && !flag.is_marked(g) &&
        g->geometry_object() != nullptr && g->kind() == node->kind() &&
        own->is_identical_to(g->geometry_object(), l, w))
      flag.mark(g);
    walk = walk->next;
  } while (walk != list->head);
}

// Takes a member out of its set and puts a fix node in its place for the links to other members of
// that set; links to nodes outside the set are not moved. Returns null and changes nothing if the
// node has no containing set, is its own containing set, or has no geometry.
ZRV2_g_node* zrv2_make_member_fix_node(ZRV2_g_node* member, ZRV2_node_list* list) {
  if (member == nullptr) return nullptr;
  ZRV2_g_node* const set = member->containing_set(0);
  if (set == nullptr || set == member || member->geometry_object() == nullptr) return nullptr;
  // The links that stay inside the set are collected before the member leaves it.
  ZRV2_stack<ZRV2_h_node> inside;
  zrv2_sets::for_all_links(member, [&](ZRV2_h_node* link) {
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (far != nullptr && far != member && far->is_member_of(set)) inside.push(link);
  });
  auto* fix = new ZRV2_fix_g_node(member, list);
  for (std::size_t i = inside.count(); i-- > 0;) inside.at(i)->move_to_g_node(fix);
  // The membership has changed, so the set's count of fixed members is refreshed here and callers
  // need not do it.
  if (ZRV2_set_g_node* const s = zrv2_as_set(set)) s->count_fixed_members();
  return fix;
}

// Gives a fix node, without a tie, to whatever is still on the three stacks, and leaves them
// empty. Members that need a tie must be popped before this call.
void ZRV2_set_member_classes::make_fix_nodes(ZRV2_node_list* list) {
  while (ZRV2_g_node* const g = points.pop()) zrv2_make_member_fix_node(g, list);
  while (ZRV2_g_node* const g = lines.pop()) zrv2_make_member_fix_node(g, list);
  while (ZRV2_g_node* const g = circles.pop()) zrv2_make_member_fix_node(g, list);
}

// Adds a scaling constraint for each renormalising constraint found on the open links of the
// members. The new nodes go into the dimension system's kit_made_list; without a system or that
// list nothing is done.
void ZRV2_set_g_node::make_scaling_constraints() {
  ZRV2_idimension_system* const system = dimension_system();
  ZRV2_node_list* const list = system != nullptr ? system->kit_made_list : nullptr;
  if (list == nullptr) return;
  ZRV2_auto_reset_flag mark(zrv2_walk::pool_of(this));
  for_each_member(this, [&](ZRV2_g_node* m) {
    zrv2_sets::for_open_links(m, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
      if (d == nullptr || d->is_renormalise() == 0 || mark.is_marked(d)) return;
      // A constraint between two members is reached once from either end, so without the mark it
      // would get two scaling constraints.
      mark.mark(d);
      auto* renormalise = static_cast<ZRV2_renormalise_d_node*>(d->as_renormalise());
      if (renormalise == nullptr) return;
      auto* scaling = new ZRV2_scaling_d_node(renormalise, list);
      scaling->reset_for_evaluation(0);
    });
  });
}

// Without a context the answer is no.
bool ZRV2_set_g_node::allows_negative_scaling() { return context != nullptr && context->allow_negative_scaling != 0; }

// Finds a renormalising dimension between this member and another member of the same non-rigid
// set. Distances and directed distances qualify in any such set, angles only in a uni-scalable
// one. Returns null if there is none.
ZRV2_d_node* zrv2_set_scale_dimension(ZRV2_g_node* member) {
  if (member == nullptr) return nullptr;
  ZRV2_g_node* const set = member->containing_set(0);
  if (set == nullptr || set->is_non_rigid_set() == 0) return nullptr;
  const bool uni = set->kind() == kGKindUniScalableSet;
  ZRV2_d_node* found = nullptr;
  zrv2_sets::for_open_links(member, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    // The link walk is not stopped after a hit, so this test on found makes the first match win.
    if (found != nullptr || d == nullptr || d->is_renormalise() == 0) return;
    if (d->kind != DISTANCE && d->kind != DIRECTED_DISTANCE && !(uni && d->kind == ANGLE)) return;
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (far != nullptr && far != member && far->is_member_of(set)) found = d;
  });
  return found;
}

// ---- Ties of non-rigid sets ----

ZRV2_g_node* ZRV2_non_rigid_set::tie_to_copy(ZRV2_g_node* member, ZRV2_node_list* list, int kind,
                                             ZRV2_node_list* constraints) {
  // A null member is accepted, so callers can pass the result of popping an empty stack directly.
  if (member == nullptr) return nullptr;
  // The fix node has to exist before the constraint, because it is the other end of the tie from
  // the member to its copy.
  ZRV2_g_node* const fix = zrv2_make_member_fix_node(member, list);
  if (fix == nullptr) return nullptr;
  ZRV2_d_node* const tie = member->add_constraint(kind, fix, constraints, nullptr, nullptr);
  if (tie != nullptr) {
    tie->d_flags |= ZRV2_d_node::kHeld;
    ZRV2_d_node* companion = nullptr;
    // The companion stays null when the replacement makes none, and is flagged only if it was
    // made. The fix node is returned whether or not the tie could be created.
    tie->replace_by_parallel(constraints, 1, &companion);
    if (companion != nullptr) companion->d_flags |= ZRV2_d_node::kFixTieCompanion;
  }
  return fix;
}

// Builds a point or line node with fresh geometry, placed in the given list and not yet in the
// set; the caller does the joining. The direction is ignored for a point.
ZRV2_g_node* ZRV2_non_rigid_set::make_auxiliary(int aux_kind, const ZRV2_vector_2d& p, const ZRV2_vector_2d& direction,
                                                ZRV2_node_list* list) {
  ZRV2_solve_state* const state = solve_state();
  ZRV2_geometry* geometry = nullptr;
  if (aux_kind == kGKindPoint) {
    geometry = ZRV2_point::construct_at(p, state, context).release();
  } else {
    V d = direction;
    // A zero vector cannot be normalised, so the line falls back to direction (1, 0).
    if (d.normalise() == 0) d = V(1.0, 0.0);
    geometry = ZRV2_line::construct_from_point_direction(p, d, state, context).release();
  }
  // The geometry was released from its owning pointer above and is handed to the node as given
  // geometry.
  auto* node = new ZRV2_g_node(geometry, list, aux_kind, global_data, context, ZRV2_g_node::kGivenGeometry,
                               ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  node->reset_for_evaluation(0);
  zrv2_cache_geometry_position(geometry);
  node->extra_pointer = extra_pointer;
  // A class number of its own keeps the auxiliary from sharing one with an existing node.
  if (ZRV2_idimension_system* const system = dimension_system(); system != nullptr)
    node->identity_class = system->new_class_number();
  return node;
}

// Replaces the fixed members by ties to fixed copies, with the choice of ties driven by the
// configuration. Returns 0 without touching the set for configurations 1 and 9, and 1 once ties
// have been made.
int ZRV2_non_rigid_set::tie_fixed_members(ZRV2_node_list* list, ZRV2_node_list* constraints) {
  const ZRV2_set_freedom_record taken = fixed_member_freedoms();
  if (taken.configuration == 1 || taken.configuration == 9) return 0;
  ZRV2_set_member_classes classes;
  {
    ZRV2_auto_reset_flag flag(zrv2_walk::pool_of(this));
    classify_fixed_members(classes, list, flag);
  }
  switch (taken.configuration) {
    case 2:
      tie_to_copy(classes.points.pop(), list, IDENTICAL, constraints);
      break;
    case 3:
      tie_to_copy(classes.circles.pop(), list, IDENTICAL, constraints);
      break;
    case 4:
    case 5:
    case 7:
      tie_to_copy(classes.lines.pop(), list, IDENTICAL, constraints);
      break;
    case 8:
      // One member is tied in full and the other in direction only. With two points and one line
      // on the stacks, the line is tied PARALLEL, one point IDENTICAL, and the second point gets a
      // plain fix node from make_fix_nodes. With no points, the first line popped is tied
      // IDENTICAL and the second PARALLEL.
      if (!classes.points.empty()) {
        tie_to_copy(classes.lines.pop(), list, PARALLEL, constraints);
        tie_to_copy(classes.points.pop(), list, IDENTICAL, constraints);
      } else {
        tie_to_copy(classes.lines.pop(), list, IDENTICAL, constraints);
        tie_to_copy(classes.lines.pop(), list, PARALLEL, constraints);
      }
      break;
    default:
      return 0;
  }
  classes.make_fix_nodes(list);
  return 1;
}

// Ties a set whose fixed members are points, lines or both. When both are present, one of each
// carries the ties. When one sort is missing, a pair of auxiliary nodes supplies the tie that it
// would have given.
void ZRV2_non_rigid_set::tie_points_and_lines(ZRV2_set_member_classes& classes, ZRV2_node_list* list,
                                              ZRV2_node_list* constraints) {
  const V u = kind() == kGKindUniScalableSet ? static_cast<ZRV2_uni_scalable_set_g_node*>(this)->scaling_direction()
                                             : ref_direction(this);
  // Empties a stack: the first member popped gets the tie and the rest get fix nodes without one.
  auto detach_all = [&](ZRV2_stack<ZRV2_g_node>& stack, int tie_kind) {
    bool first = true;
    while (ZRV2_g_node* const g = stack.pop()) {
      if (first) tie_to_copy(g, list, tie_kind, constraints);
      else zrv2_make_member_fix_node(g, list);
      first = false;
    }
  };
  if (!classes.points.empty() && !classes.lines.empty()) {
    detach_all(classes.points, IDENTICAL);
    detach_all(classes.lines, PARALLEL);
    return;
  }
  V p;
  int aux_kind = kGKindPoint;
  int tie_kind = IDENTICAL;
  if (classes.points.empty()) {
    bool tied = false;
    while (ZRV2_g_node* const line = classes.lines.pop()) {
      const V d = ref_direction(line);
      // For unit vectors the cross product is the sine of the angle between line and scaling
      // direction, and the dot product its cosine. With u = (1, 0) and d = (0, 1) the cross
      // product has size 1 and the dot product is 0, so the line counts as across.
      const bool along = std::fabs(V::cross(d, u)) < angular_resolution();
      const bool across = std::fabs(V::dot(d, u)) < angular_resolution();
      // The auxiliary points are placed on a line across the scaling direction; if there are
      // several, the last one popped decides.
      if (across) p = ref_point(line);
      if (along && !tied) {
        tie_to_copy(line, list, PARALLEL, constraints);
        tied = true;
      } else {
        zrv2_make_member_fix_node(line, list);
      }
    }
  } else {
    ZRV2_g_node* const first = classes.points.pop();
    p = ref_point(first);
    tie_to_copy(first, list, IDENTICAL, constraints);
    while (ZRV2_g_node* const g = classes.points.pop()) zrv2_make_member_fix_node(g, list);
    // The tied point already gives a position, so the auxiliaries become lines through it along u,
    // tied PARALLEL to supply the direction.
    aux_kind = kGKindLine;
    tie_kind = PARALLEL;
  }
  // Two auxiliaries: the second fixed outside, the first tied to it inside the set.
  ZRV2_g_node* const inside = make_auxiliary(aux_kind, p, u, list);
  ZRV2_g_node* const outside = make_auxiliary(aux_kind, p, u, list);
  outside->fixity = kFixityFixed;
  if (ZRV2_d_node* const tie = inside->add_constraint(tie_kind, outside, constraints, nullptr, nullptr))
    tie->d_flags |= ZRV2_d_node::kHeld;
  // The inside node is moved to the member list and joined to the set, then the count is
  // refreshed; the outside node stays in the caller's list as a fixed reference.
  inside->move_to_list(members, nullptr);
  inside->join_set(this);
  count_fixed_members();
}

// Ties the first line in full, then uses a second line parallel to it to tie the scale. With
// parallel lines popped as L1, L2, L3, L1 is tied IDENTICAL, L2 and L3 get fix nodes, and an
// auxiliary point inside the set is held on L2.
void ZRV2_non_rigid_set::tie_parallel_lines(ZRV2_set_member_classes& classes, ZRV2_node_list* list,
                                            ZRV2_node_list* constraints) {
  ZRV2_g_node* const first = classes.lines.pop();
  if (first == nullptr) return;
  // The geometry is fetched before the tie, and the later lines are compared with it.
  ZRV2_geometry* const first_geometry = geometry_of(first);
  tie_to_copy(first, list, IDENTICAL, constraints);
  ZRV2_g_node* second = nullptr;
  ZRV2_stack<ZRV2_g_node> others;
  while (ZRV2_g_node* const line = classes.lines.pop()) {
    if (first_geometry != nullptr && geometry_of(line) != nullptr &&
        geometry_of(line)->is_parallel_to(first_geometry, angular_resolution())) {
      zrv2_make_member_fix_node(line, list);
      if (second == nullptr) second = line;
    } else {
      others.push(line);
    }
  }
  // Only one line: nothing further can tie the scale.
  if (second == nullptr) return;
  // The point starts on the second line, so the COINCIDENT tie is already met when it is made.
  ZRV2_g_node* const point = make_auxiliary(kGKindPoint, ref_point(second), V(1.0, 0.0), list);
  if (ZRV2_d_node* const tie = point->add_constraint(COINCIDENT, second, constraints, nullptr, nullptr))
    tie->d_flags |= ZRV2_d_node::kHeld;
  point->move_to_list(members, nullptr);
  point->join_set(this);
  count_fixed_members();
}

// ---- Over-definition rules ----

int zrv2_prune_scalable_set_identicals(ZRV2_g_node_list* unknown, ZRV2_d_node_list* internal) {
  if (unknown == nullptr || unknown->head == nullptr) return 0;
  auto* first = static_cast<ZRV2_g_node*>(unknown->head);
  if (first->global_data == nullptr || first->global_data->uni_scalable_sets == 0) return 0;
  // The sets are collected before any is handled, because handling one adds nodes to the very list
  // being walked.
  ZRV2_stack<ZRV2_g_node> sets;
  ZRV2_node* node = unknown->head;
  do {
    auto* g = static_cast<ZRV2_g_node*>(node);
    if (g->as_uni_scalable_set() != nullptr) sets.push(g);
    node = node->next;
  } while (node != unknown->head);
  int changed = 0;
  for (std::size_t i = sets.count(); i-- > 0;) {
    auto* set = static_cast<ZRV2_non_rigid_set*>(zrv2_as_set(sets.at(i)));
    if (set == nullptr) continue;
    const ZRV2_set_freedom_record taken = set->fixed_member_freedoms();
    const int code = taken.configuration;
    if (code == 1 || code == 9) continue;
    ZRV2_set_member_classes classes;
    {
      ZRV2_auto_reset_flag flag(zrv2_walk::pool_of(set));
      set->classify_fixed_members(classes, unknown, flag);
    }
    switch (code) {
      case 2:
        set->tie_to_copy(classes.points.pop(), unknown, IDENTICAL, internal);
        break;
      case 4:
      case 5: {
        bool first_line = true;
        while (ZRV2_g_node* const line = classes.lines.pop()) {
          if (first_line) set->tie_to_copy(line, unknown, IDENTICAL, internal);
          else zrv2_make_member_fix_node(line, unknown);
          first_line = false;
        }
        break;
      }
      // Unlike tie_fixed_members, this path may create auxiliary nodes, so configuration 8 is
      // handled by the same routine as 6.
      case 6:
      case 8:
        set->tie_points_and_lines(classes, unknown, internal);
        break;
      case 7:
        set->tie_parallel_lines(classes, unknown, internal);
        break;
      default:
        // This continues the loop over the sets, so changed is not set for this one.
        continue;
    }
    changed = 1;
  }
  return changed;
}

// Runs the pruning of constraints between members on each node of the circular list and returns 1
// if at least one call reports a change.
int zrv2_prune_set_member_constraints(ZRV2_g_node_list* nodes) {
  if (nodes == nullptr || nodes->head == nullptr) return 0;
  int any = 0;
  ZRV2_node* node = nodes->head;
  do {
    // The successor is read before the call, so the walk does not rely on the node's link after
    // pruning.
    ZRV2_node* const next = node->next;
    if (static_cast<ZRV2_g_node*>(node)->prune_between_member_constraints() != 0) any = 1;
    node = next;
  } while (node != nodes->head);
  return any;
}

// Reports the first fixed point of the set, whether the fixed points share one place, and whether
// other fixed public members exist. A null set gives the default result.
zrv2_set_fixed_points zrv2_fixed_points_of_set(ZRV2_set_g_node* set, double linear) {
  zrv2_set_fixed_points found;
  if (set == nullptr) return found;
  ZRV2_vector_2d at;
  zrv2_sets::for_each_member(set, [&](ZRV2_g_node* m) {
    if (!zrv2_is_public_kind(m->kind()) || m->fixity != kFixityFixed) return;
    ZRV2_geometry* const geometry = m->geometry_object();
    // A fixed point without geometry has no position to compare, so it is counted among the other
    // kinds.
    if (m->kind() != kGKindPoint || geometry == nullptr) {
      found.other_kinds = true;
      return;
    }
    ZRV2_vector_2d p;
    geometry->reference_point(p, 1);
    if (found.first == nullptr) {
      found.first = m;
      at = p;
    } else if (std::hypot(p.x - at.x, p.y - at.y) > linear) {
      found.one_place = false;
    }
  });
  return found;
}
