// The cuts of a rigid set: the members held from outside at one place (or at two, or at one place
// and along a line) are cut off the set and solved with the outside geometry, while split copies of
// them stay in the set; a split marker then carries the set so that the copies land on the cut-off
// members.

#include "evaluate/dimension_system.h"
#include "foundation/containers/flag.h"
#include "interface/manager_globals.h"
#include "manager/manager.h"
#include "graph/split_markers.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/d_node.h"
#include "nodes/d_node_subclasses.h"
#include "nodes/end_link_walk.h"
#include "sets/set_g_node.h"
#include "sets/split_copies.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

bool is_flagged(const ZRV2_d_node* d) { return d->test_flag(ZRV2_d_node::kHeld); }
// Fixed or frozen in its own right: a member that answers fixed only because its set holds a fixed
// curve is not cut off for it. Cut off with the curve, every member of such a set left the body and was
// placed on its own from the curve (a control point tied to a conic lands on the conic's reference
// point), so fixed geometry moved.
bool is_fixed_public(ZRV2_g_node* g) {
  return zrv2_is_public_kind(g->kind()) && (g->effective_fixity() != kFixityFree || g->is_fixed());
}
using zrv2_constraint_kinds::is_plain_dependence_kind;

bool in_group(const ZRV2_stack<ZRV2_g_node>& group, const ZRV2_g_node* g) {
  for (std::size_t i = 0; i < group.count(); ++i)
    if (group.at(i) == g) return true;
  return false;
}

// Every end link of the node, active ones first, taken before any of them moves.
void links_of(ZRV2_g_node* n, ZRV2_stack<ZRV2_h_node>& out) {
  zrv2_walk::for_all_links(n->end_links, [&out](ZRV2_h_node* link) { out.push(link); });
}

// The flagged COINCIDENT and TANGENT constraints that leave the group towards a set member, inactive
// now: they take part in the relinking and are switched off again afterwards.
void reactivate_leaving_ties(const ZRV2_stack<ZRV2_g_node>& group, ZRV2_stack<ZRV2_d_node>& reactivated) {
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_stack<ZRV2_h_node> links;
    links_of(group.at(i), links);
    for (std::size_t k = 0; k < links.count(); ++k) {
      ZRV2_h_node* const link = links.at(k);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || link->is_active() || !is_flagged(d) || (d->kind != COINCIDENT && d->kind != TANGENT))
        continue;
      ZRV2_g_node* const far = far_node(link);
      if (far == nullptr || in_group(group, far) || far->containing_set(0) == nullptr) continue;
      bool known = false;
      for (std::size_t j = 0; j < reactivated.count() && !known; ++j) known = reactivated.at(j) == d;
      if (known) continue;
      d->activate_ends();
      reactivated.push(d);
    }
  }
}

// Moves the set-side constraints of the cut-off group onto the copies: flagged (solver-made) ties,
// and the dependences of a member whose shape follows others. A constraint between two fixed public
// geometries stays; one inside the group moves with both ends.
void relink_split_group(const ZRV2_stack<ZRV2_g_node>& group, const ZRV2_stack<ZRV2_g_node>& copies) {
  ZRV2_stack<ZRV2_d_node> reactivated;
  reactivate_leaving_ties(group, reactivated);
  auto copy_of = [&](ZRV2_g_node* g) -> ZRV2_g_node* {
    for (std::size_t i = 0; i < group.count(); ++i)
      if (group.at(i) == g) return copies.at(i);
    return nullptr;
  };
  for (std::size_t i = 0; i < group.count(); ++i) {
    ZRV2_g_node* const n = group.at(i);
    ZRV2_stack<ZRV2_h_node> links;
    links_of(n, links);
    for (std::size_t k = 0; k < links.count(); ++k) {
      ZRV2_h_node* const link = links.at(k);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || link->owner_node() != n) continue;
      const bool counts =
          link->is_active() ? is_flagged(d) : is_plain_dependence_kind(d->kind) && n->has_dependent_shape();
      if (!counts) continue;
      ZRV2_g_node* const far = far_node(link);
      if (far != nullptr && is_fixed_public(n) && is_fixed_public(far)) continue;
      ZRV2_g_node* const far_copy = far != nullptr ? copy_of(far) : nullptr;
      if (far_copy != nullptr && link->partner != nullptr) link->partner->move_to_g_node(far_copy);
      link->move_to_g_node(copies.at(i));
    }
  }
  for (std::size_t j = 0; j < reactivated.count(); ++j) reactivated.at(j)->deactivate_ends();
}

// A solver-made constraint of `kind` between two geometries, in the constraint list.
ZRV2_d_node* internal_constraint(ZRV2_g_node* a, ZRV2_g_node* b, int kind, ZRV2_node_list* constraints) {
  auto* const d = new ZRV2_d_node(nullptr, a, b, constraints, kind, nullptr, 0);
  d->d_flags |= ZRV2_d_node::kHeld;
  d->reset_for_evaluation(0);
  return d;
}

// Ties the cut-off members at one place to the first of them, so that they leave the set as one:
// COINCIDENT to a first LINE, CONCENTRIC otherwise, unless a chain of coincidences already joins
// them; a line already joined that way but only by direction gets a PARALLEL.
void zrv2_tie_moved_members(const ZRV2_stack<ZRV2_g_node>& group, ZRV2_node_list* constraints) {
  if (group.count() < 2 || constraints == nullptr) return;
  ZRV2_g_node* const n = group.at(0);
  const bool line = n->kind() == kGKindLine;
  for (std::size_t i = 1; i < group.count(); ++i) {
    ZRV2_g_node* const m = group.at(i);
    const int place_mask = line ? ZRV2_g_node::kPathIdentity | ZRV2_g_node::kPathDirection
                                : ZRV2_g_node::kPathIdentity | ZRV2_g_node::kPathConcentric;
    if (n->find_relation_path_by_mask(m, place_mask, nullptr) == 0) {
      ZRV2_d_node* const tie = internal_constraint(n, m, line ? COINCIDENT : CONCENTRIC, constraints);
      ZRV2_d_node* parallel = nullptr;
      if (line && m->kind() == kGKindLine) tie->replace_by_parallel(constraints, 1, &parallel);
    } else if (line && m->kind() == kGKindLine && m->same_direction_class(n) != 0 &&
               n->find_relation_path_by_mask(m, ZRV2_g_node::kPathIdentity, nullptr) == 0) {
      internal_constraint(n, m, PARALLEL, constraints);
    }
  }
}

}  // namespace

int ZRV2_set_g_node::split_at_one_point(int angular, ZRV2_node_list* target, ZRV2_node_list* queue,
                                        ZRV2_node_list* constraints) {
  if (members == nullptr || members->head == nullptr || target == nullptr || queue == nullptr) return 0;
  // The members as they are now: the copies join the member list while the walk runs.
  ZRV2_stack<ZRV2_g_node> walk;
  {
    const int n = members->count();
    ZRV2_node* node = members->head;
    for (int i = 0; i < n && node != nullptr; ++i, node = node->next)
      if (ZRV2_g_node* const m = node->as_g_node()) walk.push(m);
  }
  ZRV2_stack<ZRV2_g_node> cut;
  ZRV2_stack<ZRV2_g_node> copies;
  ZRV2_stack<ZRV2_d_node> remembered;
  {
    // 1-2.
    ZRV2_auto_reset_flag visit(static_cast<ZRV2_g_node*>(this));
    for (std::size_t i = 0; i < walk.count(); ++i) {
      ZRV2_g_node* const m = walk.at(i);
      const bool fixed = is_fixed_public(m);
      if (!fixed && (m->end_links == nullptr || m->end_links->head == nullptr)) continue;
      bool qualifies = fixed;
      ZRV2_h_node* pending = nullptr;
      zrv2_walk::for_active_links(m->end_links, [&](ZRV2_h_node* link) {
        if (qualifies && pending != nullptr) return;
        ZRV2_d_node* const d = constraint_of(link);
        // A resolving dependence makes the member follow its original's shape; like the method
        // rule, the cut does not take it for a hold from outside.
        if (d == nullptr || visit.is_marked(d) || is_flagged(d) || d->kind == RESOLVING_DEPENDENCE) return;
        if (d->is_within_one_set_2() != 0) {
          if (pending == nullptr) pending = link;
        } else if (angular == 0 || d->is_angular() == 0) {
          qualifies = true;
        }
      });
      if (!qualifies) continue;
      ZRV2_g_node* const copy = zrv2_make_split_copy(m, members);
      if (copy == nullptr) continue;
      copy->move_to_back();
      copies.push(copy);
      cut.push(m);
      if (pending != nullptr) {
        ZRV2_d_node* const d = constraint_of(pending);
        pending->move_to_g_node(copy);
        visit.mark(d);
        remembered.push(d);
      }
      if (m->fixity == kFixityFrozen && fixity == kFixityFree) {
        m->fixity = kFixityFree;
        copy->fixity = kFixityFrozen;
      }
    }
    // 3.
    for (std::size_t i = 0; i < remembered.count(); ++i) visit.clear_mark(remembered.at(i));
  }
  if (cut.empty()) return 0;
  // 4.
  relink_split_group(cut, copies);
  zrv2_tie_moved_members(cut, constraints);
  if (angular != 0 && constraints != nullptr)
    for (std::size_t i = 0; i < cut.count(); ++i)
      if (cut.at(i)->kind() == kGKindLine) internal_constraint(cut.at(i), copies.at(i), PARALLEL, constraints);
  for (std::size_t i = 0; i < cut.count(); ++i) cut.at(i)->move_to_list(queue, nullptr);
  count_fixed_members();
  // 5.
  auto* const marker = new ZRV2_one_point_marker(copies.at(copies.count() - 1), target, angular, nullptr);
  marker->owner_set = this;
  get_system_or_move(queue, 0);
  return 1;
}

namespace {

// One side of a two-point cut: its anchor, whether the anchor is copied, the group and its copies.
struct cut_side {
  ZRV2_g_node* anchor = nullptr;
  bool copied = false;
  ZRV2_stack<ZRV2_g_node> group;
  ZRV2_stack<ZRV2_g_node> copies;

  ZRV2_g_node* copy_of(ZRV2_g_node* g) const {
    for (std::size_t i = 0; i < group.count(); ++i)
      if (group.at(i) == g) return copies.at(i);
    return nullptr;
  }
  // The representative (the group's first member when copied, else the anchor) and what stands for
  // it on the set's side.
  ZRV2_g_node* representative() const { return copied && !group.empty() ? group.at(0) : anchor; }
};

// Moves the flagged constraints of one side onto its copies (see relink_split_group); `keep_fixed`
// leaves a constraint between two fixed public geometries where it is.
void relink_side(cut_side& side, cut_side& other, bool keep_fixed) {
  if (!side.copied) return;
  for (std::size_t i = 0; i < side.group.count(); ++i) {
    ZRV2_g_node* const n = side.group.at(i);
    ZRV2_stack<ZRV2_h_node> links;
    links_of(n, links);
    for (std::size_t k = 0; k < links.count(); ++k) {
      ZRV2_h_node* const link = links.at(k);
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || link->owner_node() != n || !link->is_active() || !is_flagged(d)) continue;
      ZRV2_g_node* const far = far_node(link);
      if (keep_fixed && far != nullptr && is_fixed_public(n) && is_fixed_public(far)) continue;
      ZRV2_g_node* far_copy = far != nullptr ? side.copy_of(far) : nullptr;
      if (far_copy == nullptr && far != nullptr && other.copied) far_copy = other.copy_of(far);
      if (far_copy != nullptr && link->partner != nullptr) link->partner->move_to_g_node(far_copy);
      link->move_to_g_node(side.copies.at(i));
    }
  }
}

bool solves_all_over_rigid(ZRV2_g_node* g) {
  ZRV2_manager_globals* const c = g->context;
  return c != nullptr && c->owner != nullptr && c->owner->manager != nullptr &&
         c->owner->manager->solve_all_over_rigid();
}

}  // namespace

// Hands a copied point's place among a spline's control points (a spline of the same set) to its
// copy, together with the dependence's end.
void zrv2_hand_control_points_to_copy(ZRV2_g_node* point) {
  if (point == nullptr || point->kind() != kGKindPoint) return;
  ZRV2_g_node* const copy = zrv2_newest_split_copy(point);
  ZRV2_idimension_system* const system = point->dimension_system();
  if (copy == nullptr || system == nullptr || system->statistics.splines <= 0) return;
  ZRV2_g_node* const set = copy->containing_set(0);
  ZRV2_stack<ZRV2_h_node> links;
  links_of(point, links);
  for (std::size_t k = 0; k < links.count(); ++k) {
    ZRV2_h_node* const link = links.at(k);
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const far = far_node(link);
    if (d == nullptr || !is_plain_dependence_kind(d->kind) || far == nullptr || far->kind() != kGKindSpline) continue;
    if (set == nullptr || far->containing_set(0) != set) continue;
    far->replace_control_point(point, copy);
    link->move_to_g_node(copy);
  }
}

int ZRV2_set_g_node::split_at_two_points(int angular, ZRV2_node_list* target, ZRV2_node_list* queue,
                                         ZRV2_node_list* constraints) {
  if (members == nullptr || members->head == nullptr || target == nullptr || queue == nullptr || constraints == nullptr)
    return 0;
  ZRV2_stack<ZRV2_g_node> walk;
  {
    const int n = members->count();
    ZRV2_node* node = members->head;
    for (int i = 0; i < n && node != nullptr; ++i, node = node->next)
      if (ZRV2_g_node* const m = node->as_g_node()) walk.push(m);
  }
  cut_side a;
  cut_side b;
  // Puts a member on a side: the anchor itself, or a member equivalent to a copied anchor.
  auto take = [&](cut_side& side, ZRV2_g_node* m) {
    if (side.anchor == nullptr) {
      side.anchor = m;
      side.copied = !(angular != 0 && m->kind() == kGKindLine);
    }
    // A line turned only by angles stays in the set uncopied, and so do the members equivalent to it.
    if (!side.copied) return;
    ZRV2_g_node* const copy = zrv2_make_split_copy(m, members);
    if (copy == nullptr) {
      if (side.group.empty()) side.copied = false;
      return;
    }
    copy->move_to_back();
    side.group.push(m);
    side.copies.push(copy);
    if (m->fixity == kFixityFrozen && fixity == kFixityFree) {
      m->fixity = kFixityFree;
      copy->fixity = kFixityFrozen;
    }
  };
  auto place = [&](ZRV2_g_node* m) {
    if (a.anchor == nullptr) {
      take(a, m);
    } else if (m->is_equivalent_geometry(a.anchor) != 0) {
      if (a.copied) take(a, m);
    } else if (b.anchor == nullptr) {
      take(b, m);
    } else if (m->is_equivalent_geometry(b.anchor) != 0) {
      if (b.copied) take(b, m);
    }
  };
  // 1-2.
  for (std::size_t i = 0; i < walk.count(); ++i) {
    ZRV2_g_node* const m = walk.at(i);
    bool qualifies = is_fixed_public(m);
    zrv2_walk::for_active_links(m->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (qualifies || d == nullptr || is_flagged(d) || d->kind == RESOLVING_DEPENDENCE) return;
      if (angular == 0 || d->is_angular() == 0) qualifies = true;
    });
    if (qualifies) place(m);
  }
  // 3.
  if (b.anchor == nullptr && a.anchor != nullptr) {
    for (std::size_t i = 0; i < walk.count(); ++i) {
      ZRV2_g_node* const m = walk.at(i);
      if (m == a.anchor || in_group(a.group, m)) continue;
      // Fixed in its own right only: a set that answers fixed (two fixed members at one place) still
      // turns about that place, so its members held by angles remain candidates.
      if (is_fixed_public(m)) continue;
      bool open = false;
      zrv2_walk::for_active_links(m->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (d != nullptr && !is_flagged(d)) open = true;
      });
      if (!open) continue;
      if (b.anchor == nullptr) {
        if (m->is_equivalent_geometry(a.anchor) == 0) take(b, m);
      } else if (b.copied && m->is_equivalent_geometry(b.anchor) != 0) {
        take(b, m);
      }
    }
  }
  if (a.anchor == nullptr || b.anchor == nullptr) {
    // Nothing to cut between: the copies made go again.
    for (cut_side* side : {&a, &b})
      for (std::size_t i = 0; i < side->copies.count(); ++i) {
        ZRV2_g_node* const m = side->group.at(i);
        if (side->copies.at(i)->fixity == kFixityFrozen && m->fixity == kFixityFree) m->fixity = kFixityFrozen;
        side->copies.at(i)->finish_split(m);
      }
    return 0;
  }
  // 4.
  ZRV2_g_node* ra = a.representative();
  ZRV2_g_node* rb = b.representative();
  int relation = DISTANCE;
  if (angular != 0 && a.copied && b.copied) {
    relation = DIRECTED_DISTANCE;
  } else if (ra->kind() == kGKindLine && rb->kind() == kGKindLine) {
    relation = ra->same_direction_class(rb) != 0       ? DISTANCE
               : ra->opposite_direction_class(rb) != 0 ? PERPENDICULAR
                                                       : ANGLE;
  } else {
    // The first solver-made coincidence or tangency between the two sides names the relation.
    ZRV2_stack<ZRV2_g_node> side_a;
    ZRV2_stack<ZRV2_g_node> side_b;
    for (std::size_t i = 0; i < a.group.count(); ++i) side_a.push(a.group.at(i));
    for (std::size_t i = 0; i < b.group.count(); ++i) side_b.push(b.group.at(i));
    if (!a.copied) side_a.push(a.anchor);
    if (!b.copied) side_b.push(b.anchor);
    bool found = false;
    for (std::size_t i = 0; i < side_a.count() && !found; ++i)
      zrv2_walk::for_all_links(side_a.at(i)->end_links, [&](ZRV2_h_node* link) {
        ZRV2_d_node* const d = constraint_of(link);
        if (found || d == nullptr || !is_flagged(d) || (d->kind != COINCIDENT && d->kind != TANGENT)) return;
        ZRV2_g_node* const far = far_node(link);
        if (far == nullptr || !in_group(side_b, far)) return;
        found = true;
        relation = d->kind;
        ra = side_a.at(i);
        rb = far;
      });
  }
  ZRV2_g_node* const ca = a.copied ? a.copy_of(ra) : ra;
  ZRV2_g_node* const cb = b.copied ? b.copy_of(rb) : rb;
  // 5.
  ZRV2_stack<ZRV2_d_node> reactivated;
  reactivate_leaving_ties(a.group, reactivated);
  reactivate_leaving_ties(b.group, reactivated);
  relink_side(a, b, true);
  relink_side(b, a, false);
  for (std::size_t j = 0; j < reactivated.count(); ++j) reactivated.at(j)->deactivate_ends();
  // 6.
  ZRV2_d_node* const r1 = zrv2_create_renormalise_d_node(ra, rb, constraints, relation);
  ZRV2_d_node* r2 =
      zrv2_create_renormalise_d_node(ca != nullptr ? ca : ra, cb != nullptr ? cb : rb, constraints, relation);
  if (r1 == nullptr || r2 == nullptr) return 0;
  ZRV2_d_node* parallel = nullptr;
  r2->replace_by_parallel(constraints, 0, &parallel);
  if (auto* const first = static_cast<ZRV2_renormalise_d_node*>(r1->as_renormalise()))
    if (auto* const second = static_cast<ZRV2_renormalise_d_node*>(r2->as_renormalise()))
      first->link_renormalised(second);
  // 7.
  zrv2_tie_moved_members(a.group, constraints);
  zrv2_tie_moved_members(b.group, constraints);
  for (cut_side* side : {&a, &b})
    for (std::size_t i = 0; i < side->group.count(); ++i) side->group.at(i)->move_to_list(queue, nullptr);
  count_fixed_members();
  if (a.copied) zrv2_hand_control_points_to_copy(a.anchor);
  if (b.copied) zrv2_hand_control_points_to_copy(b.anchor);
  // 8.
  auto* const marker =
      new ZRV2_two_point_marker(r2, a.copied ? a.copy_of(a.representative()) : a.anchor, a.copied ? 1 : 0,
                                b.copied ? b.copy_of(b.representative()) : b.anchor, b.copied ? 1 : 0, target, angular);
  marker->owner_set = this;
  get_system_or_move(queue, 0);
  // 9. With every rigid body solved over, a distance the two representatives already keep through
  // fixed or set-held geometry needs no renormalise pair.
  if (kind() == kGKindSet && solves_all_over_rigid(this) && zrv2_has_centre_kind(ra) && zrv2_has_centre_kind(rb) &&
      zrv2_anchor_distance_held(ra, rb) != 0) {
    r1->release_with_status(PRUNED);
    r2->release_with_status(PRUNED);
    if (ZRV2_idimension_system* const system = dimension_system()) ++system->rigid_anchor_prunes;
  }
  return 1;
}

namespace {

// The relation of a cut-off group to the reference line of a fixed-point cut, and the group member
// that carries it: a LINE by direction class (DISTANCE, PERPENDICULAR, else ANGLE); otherwise the
// first solver-made COINCIDENT or TANGENT from the group to the line; else DISTANCE from the first.
// The group is a stack pushed in member order: its first member is at the bottom.
int relation_to_line(const ZRV2_stack<ZRV2_g_node>& group, ZRV2_g_node* line, ZRV2_g_node** representative) {
  ZRV2_g_node* const first = group.at(group.count() - 1);
  *representative = first;
  if (first->kind() == kGKindLine)
    return first->same_direction_class(line) != 0       ? DISTANCE
           : first->opposite_direction_class(line) != 0 ? PERPENDICULAR
                                                        : ANGLE;
  for (std::size_t i = group.count(); i-- > 0;) {
    int found = -1;
    zrv2_walk::for_all_links(group.at(i)->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (found >= 0 || d == nullptr || !is_flagged(d) || (d->kind != COINCIDENT && d->kind != TANGENT)) return;
      if (far_node(link) == line) found = d->kind;
    });
    if (found >= 0) {
      *representative = group.at(i);
      return found;
    }
  }
  return DISTANCE;
}

// Whether a member counts for the fixed-point cut: an open solver-independent constraint, or fixed
// geometry of the application.
bool counts_for_fixed_point(ZRV2_g_node* m) {
  if (is_fixed_public(m)) return true;
  bool open = false;
  zrv2_walk::for_active_links(m->end_links, [&open](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && !is_flagged(d)) open = true;
  });
  return open;
}

}  // namespace

// The set is held at one place (coincident anchors) and turned through lines of one direction
// class: the members at that place are cut off, and a two-point marker relates them to the last
// counted line, which stays in the set uncut, so the set is placed by a translation along it.
// Without a counted line the set is held at the one place only; there is nothing to measure the
// place against, and the cut is the one-point cut under the angular rule (the set turns freely about
// the cut-off members), which relates the same members to the set without a reference.
int ZRV2_set_g_node::split_at_fixed_point(ZRV2_node_list* target, ZRV2_node_list* queue, ZRV2_node_list* constraints) {
  if (members == nullptr || members->head == nullptr || target == nullptr || queue == nullptr || constraints == nullptr)
    return 0;
  ZRV2_stack<ZRV2_g_node> walk;
  {
    const int n = members->count();
    ZRV2_node* node = members->head;
    for (int i = 0; i < n && node != nullptr; ++i, node = node->next)
      if (ZRV2_g_node* const m = node->as_g_node(); m != nullptr && counts_for_fixed_point(m)) walk.push(m);
  }
  // 1. The reference line: the last counted LINE in member order (the stack's top is the last pushed).
  ZRV2_g_node* reference = nullptr;
  for (std::size_t i = 0; i < walk.count() && reference == nullptr; ++i)
    if (walk.at(i)->kind() == kGKindLine) reference = walk.at(i);
  if (reference == nullptr) return split_at_one_point(1, target, queue, constraints);
  ZRV2_stack<ZRV2_g_node> cut;
  ZRV2_stack<ZRV2_g_node> copies;
  ZRV2_g_node* first = nullptr;
  for (std::size_t i = walk.count(); i-- > 0;) {
    ZRV2_g_node* const m = walk.at(i);
    if (m->kind() == kGKindLine) continue;
    if (first != nullptr && m->is_equivalent_geometry(first) == 0) continue;
    ZRV2_g_node* const copy = zrv2_make_split_copy(m, members);
    if (copy == nullptr) continue;
    copy->move_to_back();
    if (first == nullptr) first = m;
    cut.push(m);
    copies.push(copy);
    if (m->fixity == kFixityFrozen && fixity == kFixityFree) {
      m->fixity = kFixityFree;
      copy->fixity = kFixityFrozen;
    }
  }
  if (cut.empty()) return 0;
  ZRV2_g_node* const first_copy = copies.at(copies.count() - 1);
  // 2.
  ZRV2_g_node* representative = nullptr;
  const int relation = relation_to_line(cut, reference, &representative);
  ZRV2_g_node* representative_copy = first_copy;
  for (std::size_t i = 0; i < cut.count(); ++i)
    if (cut.at(i) == representative) representative_copy = copies.at(i);
  // 3.
  relink_split_group(cut, copies);
  ZRV2_d_node* const r1 = zrv2_create_renormalise_d_node(representative, reference, constraints, relation);
  ZRV2_d_node* const r2 = zrv2_create_renormalise_d_node(representative_copy, reference, constraints, relation);
  if (auto* const first = r1 != nullptr ? static_cast<ZRV2_renormalise_d_node*>(r1->as_renormalise()) : nullptr)
    if (auto* const second = r2 != nullptr ? static_cast<ZRV2_renormalise_d_node*>(r2->as_renormalise()) : nullptr)
      first->link_renormalised(second);
  zrv2_tie_moved_members(cut, constraints);
  for (std::size_t i = 0; i < cut.count(); ++i) cut.at(i)->move_to_list(queue, nullptr);
  count_fixed_members();
  // 4.
  auto* const marker = new ZRV2_two_point_marker(r2, first_copy, 1, reference, 0, target, 1);
  marker->owner_set = this;
  marker->pass = 2;
  get_system_or_move(queue, 0);
  return 1;
}
