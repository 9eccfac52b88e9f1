// Queue levels and level-1 weights of star (method 6) and support (methods 7 and 8) nodes. Only the
// graph is read; the one lasting effect is the solving value that the support level may store.

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "numeric/arm_separation.h"
#include "numeric/local_subdiagram.h"
#include "prune/star_configuration_checks.h"
#include "resolve/resolve_record.h"
#include "resolve/star_classification.h"
#include "resolve/star_levels.h"
#include "resolve/star_methods.h"
#include "resolve/support_record.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_walk;

namespace {

constexpr int kMethodPatternSupport = 8;

// A null node counts as not anchored, so callers may pass a partner or axis without testing it
// first.
bool anchored(ZRV2_g_node* g) { return g != nullptr && g->is_fixed_or_frozen() != 0; }

bool shared_class(const ZRV2_g_node* a, const ZRV2_g_node* b) { return same_identity_class(a, b); }

using zrv2_node_reads::is_line;

using zrv2_node_reads::is_circle_kind;

bool variable_or_grouped(ZRV2_d_node* d) { return d->has_variable_link() != 0 || d->get_equal_group_node() != nullptr; }

// Gives -1 when the node or its geometry is missing, so two nodes that both lack geometry compare
// as the same kind in the support level.
int reference_kind_of(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr ? geometry->reference_kind() : -1;
}

// Copies `from` onto `to` in the same order.
void copy_stack(const ZRV2_stack<ZRV2_h_node>& from, ZRV2_stack<ZRV2_h_node>& to) {
  // Index 0 is the top of a stack, so the copy pushes from the highest index down. With entries 0,
  // 1, 2 it pushes 2, 1, 0, and entry 0 ends on top again.
  to.clear();
  for (std::size_t i = from.count(); i > 0; --i) to.push(from.at(i - 1));
}

// The value of the record for a link at `node`: geometry A the node's geometry, B `reference`.
struct ArmRecord {
  // The record is built on the reference geometry handed in, which callers keep in a local
  // declared before the record. The link must carry a constraint, because it is dereferenced
  // without a test.
  ZRV2_resolve_record record;
  ArmRecord(ZRV2_g_node* node, ZRV2_geometry* reference, ZRV2_h_node* link)
      : record(node->geometry_object(), reference, constraint_of(link)->dimension_data_) {
    ZRV2_d_node* const d = constraint_of(link);
    // The flag follows the end of the constraint that `link` occupies, not the node passed in. A
    // link owned by the mirror partner therefore keeps its own end order while this node's
    // geometry stands in as geometry A.
    record.a_first = d->first_link() == link ? 1 : 0;
    record.help_point_flags = static_cast<std::uint32_t>(zrv2_d_node_sense(d, 2));
  }
};

double arm_separation(ZRV2_g_node* node, ZRV2_resolve_record& r1, ZRV2_resolve_record& r2) {
  return node->is_unconstrained_circle() ? zrv2_circle_arm_separation(&r1, &r2) : zrv2_star_arm_separation(&r1, &r2);
}

// The measure of a solved local subdiagram; 0 when it does not solve.
double local_subdiagram_weight(ZRV2_local_subdiagram& subdiagram) {
  // Any solve result other than 1 gives weight 0, whatever was written to the value.
  double value = 0.0;
  return subdiagram.solve(&value, 0) == 1 ? value : 0.0;
}

// The local subdiagram of the node of relation `kind` that follows symmetric partners.
double local_subdiagram_weight(ZRV2_g_node* node, int kind) {
  ZRV2_local_subdiagram subdiagram(node, kind, node->context, node->global_data, 1, 0);
  return local_subdiagram_weight(subdiagram);
}

// The local subdiagram of the node restricted to the constraints that pass `filter`.
double local_subdiagram_weight(ZRV2_g_node* node, zrv2_local_filter filter) {
  ZRV2_local_subdiagram subdiagram(node, filter, node->context, node->global_data);
  return local_subdiagram_weight(subdiagram);
}

}  // namespace

int zrv2_is_pending(ZRV2_g_node* node) {
  return node != nullptr && node->find_resolution_method(nullptr, nullptr, 1) != 0 ? 1 : 0;
}

// ---- D: star level ----

int ZRV2_g_node::star_resolution_level() {
  // Gives -1 when the star cannot be used, otherwise a level from 0 to 2. The links of the node
  // and its mirror partner are gathered, constraints across the pair are rewritten to the axis,
  // and the rules then split by the number of links.
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_d_node* symmetry = nullptr;
  collect_star_pair_links(links, &symmetry, 0);
  if (symmetry == nullptr) return -1;
  ZRV2_g_node* const partner = symmetry->get_star_other_end(this);
  ZRV2_g_node* const axis = symmetry->get_star_third_end();
  const std::size_t n = links.count();
  // Parallel arrays, one slot per link: o the owner, k the constraint, q the far node, s the node
  // whose pending state is asked in place of q. Slots past the link count stay null.
  ZRV2_g_node* o[3] = {nullptr, nullptr, nullptr};
  ZRV2_d_node* k[3] = {nullptr, nullptr, nullptr};
  ZRV2_g_node* q[3] = {nullptr, nullptr, nullptr};
  ZRV2_g_node* s[3] = {nullptr, nullptr, nullptr};
  bool found = false;
  for (std::size_t i = 0; i < n && i < 3; ++i) {
    ZRV2_h_node* const link = links.at(i);
    o[i] = link->owner_node();
    k[i] = constraint_of(link);
    q[i] = far_node(link);
    s[i] = link->partner != nullptr ? link->partner->owner_solving_node() : q[i];
    // A constraint across the mirror pair stands for a constraint to the axis.
    if (q[i] == this || (q[i] != nullptr && q[i] == partner)) {
      // The axis may be null here. The null check after the loop then turns the result into -1, so
      // the rules below can dereference q and k for the links they use.
      q[i] = axis;
      s[i] = axis != nullptr ? axis->outer_node() : nullptr;
      found = true;
    }
    if (o[i] != nullptr && o[i] == partner) found = true;
  }
  // At least one link must belong to the partner or run across the pair. No links at all also end
  // here, since the loop never sets `found`.
  if (!found) return -1;
  for (std::size_t i = 0; i < n && i < 3; ++i)
    if (k[i] == nullptr || q[i] == nullptr) return -1;
  // A single link needs no class checks: the level is 2 while its far side or the axis still has a
  // method to be placed by, otherwise 0.
  if (n == 1) return zrv2_is_pending(s[0]) != 0 || zrv2_is_pending(axis) != 0 ? 2 : 0;
  if (n == 2) {
    // 5.1 The two partners must not already be mirror images of each other by class.
    const int use_mirror = shared_class(o[0], q[1]) ? 0 : 1;
    // The mirror argument is 0 when the first link's owner shares a class with the second link's
    // far node. The wanted answer depends on the kinds: 1 when this node and both partners are
    // lines, 0 in every other case.
    const int m = q[0]->mirror_classes_match(q[1], axis, use_mirror);
    const bool lines = is_line(this) && is_line(q[0]) && is_line(q[1]);
    if (lines ? m != 1 : m != 0) return -1;
    // 5.2
    if (variable_or_grouped(k[0]) || variable_or_grouped(k[1])) return 1;
    // The second search is skipped when both links lead to the same solving node, as it would
    // repeat the first.
    const bool pending =
        zrv2_is_pending(s[0]) != 0 || (s[1] != s[0] && zrv2_is_pending(s[1]) != 0) || zrv2_is_pending(axis) != 0;
    bool settled = false;  // 5.5 holds
    // The test reads measured_kind(), while the rules below read `kind`. A COINCIDENT constraint
    // therefore reaches 5.4 only if it measures as a DISTANCE. With another measured kind and
    // something pending, control drops to 5.6 with `settled` still false.
    if (k[0]->measured_kind() != DISTANCE || k[1]->measured_kind() != DISTANCE) {
      // 5.3
      if (!pending) return 0;
    } else {
      // 5.4
      ZRV2_stack<ZRV2_d_node> cross;
      // `a` is 1 when both partners' linked groups hold an anchored node. `t` becomes the first
      // cross constraint that is neither variable nor in an equal group, or stays null.
      const int a = zrv2_mirror_cross_constraints(o[0], o[1], q[0], q[1], cross, axis);
      ZRV2_d_node* t = nullptr;
      for (std::size_t i = 0; t == nullptr && i < cross.count(); ++i)
        if (!variable_or_grouped(cross.at(i))) t = cross.at(i);
      // A point coincident with two partners that are tied by a tangency gets level 0 at once,
      // without asking whether anything is pending.
      if (kind() == kGKindPoint && t != nullptr && t->kind == TANGENT && k[0]->kind == COINCIDENT &&
          k[1]->kind == COINCIDENT)
        return 0;
      // Signed direction classes decide this. With axis class 5, partner classes -5 and 5 are
      // mirrored and go on, while 5 and 5 return 1. A class of 0 on any of the three lines proves
      // nothing and also goes on.
      if (kind() == kGKindPoint && is_line(q[0]) && is_line(q[1]) && zrv2_directions_not_mirrored(q[0], q[1], axis))
        return 1;
      // 5.5
      if (anchored(q[0]) && anchored(q[1])) settled = true;
      if (t != nullptr) {
        ZRV2_g_node* const t1 = t->first_end_node();
        ZRV2_g_node* const t2 = t->second_end_node();
        // An end that is missing counts as acceptable; only an unconstrained circle at either end
        // keeps the cross constraint from settling the pair.
        if ((t1 == nullptr || !t1->is_unconstrained_circle()) && (t2 == nullptr || !t2->is_unconstrained_circle()))
          settled = true;
      }
      if (a != 0 && !q[0]->is_unconstrained_circle() && !q[1]->is_unconstrained_circle()) settled = true;
      // A settled pair is decided by pending state alone, 2 or 0. An unsettled pair of distances
      // falls to 5.6 whether or not anything is pending.
      if (settled)
        return zrv2_is_pending(s[0]) != 0 || zrv2_is_pending(s[1]) != 0 || zrv2_is_pending(axis) != 0 ? 2 : 0;
    }
    // 5.6
    if (is_line(q[0]) && is_line(q[1])) return 2;
    if (is_line(this) && k[0]->kind == COINCIDENT && k[1]->kind == COINCIDENT && shared_class(o[0], o[1])) return 2;
    if (k[0]->is_angular() != 0 || k[1]->is_angular() != 0) return 2;
    return 1;
  }
  if (n == 3) {
    if (is_line(this)) {
      int parallel = 0;
      int other = 0;
      for (ZRV2_d_node* d : k) {
        // An angular constraint that is neither PARALLEL nor PERPENDICULAR adds to neither count.
        // Two PARALLEL and one non-angular constraint give 2 and 1, which passes if the line also
        // shares the axis's direction class.
        if (d->kind == PARALLEL || d->kind == PERPENDICULAR) ++parallel;
        else if (d->is_angular() == 0) ++other;
      }
      if (parallel < 2 || other < 1 || same_direction_class(axis) == 0) return 0;
    } else if (is_circle_kind(this)) {
      // The three pairs are (0,1), (0,2) and (1,2), each tested with the owner of its first link.
      // One pair that matches across the axis is enough for level 0.
      ZRV2_g_node* const test_owner[3] = {o[0], o[0], o[1]};
      const int first[3] = {0, 0, 1};
      const int second[3] = {1, 2, 2};
      for (int i = 0; i < 3; ++i) {
        ZRV2_g_node* const qa = q[first[i]];
        ZRV2_g_node* const qb = q[second[i]];
        if (qa->mirror_classes_match(qb, axis, shared_class(test_owner[i], qb) ? 0 : 1) == 1) return 0;
      }
    } else {
      return 0;
    }
    const bool pending = zrv2_is_pending(s[0]) != 0 || zrv2_is_pending(s[1]) != 0 || zrv2_is_pending(s[2]) != 0 ||
                         zrv2_is_pending(axis) != 0;
    // With three links a pending node gives 1, not the 2 used for one or two links. Level 0 needs
    // nothing pending and all three partners and the axis anchored.
    if (pending || !anchored(q[0]) || !anchored(q[1]) || !anchored(q[2]) || !anchored(axis)) return 1;
    return 0;
  }
  // Reached with more than three links, of which only the first three were examined.
  return 0;
}

// ---- E: support level ----

int ZRV2_g_node::support_resolution_level() {
  // The method search stores this relation first: 0 for points and circles, 3 for lines. A line
  // thus searches with relation bit 0 and class index 3, a point with bit 1 and index 0.
  const int s = support_relation;
  ZRV2_stack<ZRV2_h_node> plain;
  ZRV2_stack<ZRV2_h_node> stars;
  collect_star_neighbourhood(&plain, &stars, zrv2_support_relation_bit(s), zrv2_support_share_index(s));
  if (plain.count() != 2) return -1;
  ZRV2_h_node* const l1 = plain.at(0);
  ZRV2_h_node* const l2 = plain.at(1);
  ZRV2_g_node* const q1 = far_node(l1);
  ZRV2_g_node* const q2 = far_node(l2);
  ZRV2_g_node* const o1 = l1->owner_node();
  ZRV2_g_node* const o2 = l2->owner_node();
  ZRV2_d_node* const k1 = constraint_of(l1);
  ZRV2_d_node* const k2 = constraint_of(l2);
  if (q1 == nullptr || q2 == nullptr || o1 == nullptr || o2 == nullptr || k1 == nullptr || k2 == nullptr) return -1;
  ZRV2_g_node* const image = zrv2_image_through_stars(q1, stars);
  // The owners are the chain nodes that carry the two plain constraints, and need not be this
  // node. Both in one relation class means the constraints do not sit on opposite sides of a star,
  // so the level is refused.
  if (o2->same_class_for_relation(o1, s) != 0) return -1;
  const bool same_reference_kind = reference_kind_of(q1) == reference_kind_of(q2);
  ZRV2_stack<ZRV2_h_node> carried;
  auto class_through_stars = [&]() {
    // Each call gets a fresh copy, so `stars` stays whole for the direction walk and for later
    // calls.
    copy_stack(stars, carried);
    return q1->defining_class_through_stars(carried);
  };
  switch (o2->kind()) {
    case kGKindPoint:
      if (o2->is_anchored_point(nullptr) != 0) return -1;
      if (!shared_class(o2, o1) && o1->is_anchored_point(nullptr) != 0) return -1;
      // Partners of the same reference kind are settled here as -1 or 1, without the pending test
      // at the end.
      if (same_reference_kind) return class_through_stars() == q2->defining_class() ? -1 : 1;
      if (image != nullptr && k1->kind == COINCIDENT && k2->kind == COINCIDENT) {
        ZRV2_stack<ZRV2_d_node> between;
        zrv2_constraints_between_clusters(o2, o1, q2, image, between);
        // A tangency between the two clusters stores a solve value of 2.0 but does not choose the
        // level; the pending test still does.
        for (std::size_t i = 0; i < between.count(); ++i)
          if (between.at(i)->kind == TANGENT) set_solve_value(2.0);
      }
      break;
    case kGKindLine:
      if (is_line(q1) && is_line(q2)) {
        std::int32_t c = q1->direction_class;
        // With two stars, i runs 2, 1 and reads entries 0, 1. A missing axis makes the class 0,
        // which ends the walk.
        for (std::size_t i = stars.count(); c != 0 && i > 0; --i) {
          // Popped in turn: the top of the stack first.
          ZRV2_d_node* const d = constraint_of(stars.at(stars.count() - i));
          ZRV2_g_node* const axis = d != nullptr ? d->get_star_third_end() : nullptr;
          c = axis != nullptr ? axis->mirrored_direction_class(c) : 0;
        }
        // For two lines the carried direction must equal the other partner's, whereas for other
        // pairs of one reference kind an equal defining class is what refuses the level.
        if (c != q2->direction_class) return -1;
      } else if (same_reference_kind && class_through_stars() == q2->defining_class()) {
        return -1;
      }
      break;
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      if (resolution_method == kMethodPatternSupport) return -1;
      // Partners of different reference kinds skip both class checks and go straight to the
      // pending test.
      if (!same_reference_kind) break;
      if (class_through_stars() == q2->defining_class()) return -1;
      if (is_circle_kind(o1) && o1->same_radius_class(o2) != 0 && q2->same_direction_class(q1) != 0) return -1;
      break;
    default:
      break;
  }
  return zrv2_is_pending(q2) != 0 || zrv2_is_pending(q1) != 0 ? 1 : 0;
}

// ---- F1-F3: weights ----

double ZRV2_g_node::star_method_weight() {
  ZRV2_stack<ZRV2_h_node> links;
  ZRV2_d_node* symmetry = nullptr;
  collect_star_pair_links(links, &symmetry, 0);
  if (links.count() == 2) {
    ZRV2_h_node* const l1 = links.at(0);
    ZRV2_h_node* const l2 = links.at(1);
    ZRV2_g_node* const p1 = far_node(l1);
    ZRV2_g_node* const p2 = far_node(l2);
    if (p1 == nullptr || p2 == nullptr || zrv2_is_internal_kind(p1->kind()) || zrv2_is_internal_kind(p2->kind()))
      return 0.0;
    ZRV2_geometry* const g1 = p1->geometry_object();
    ZRV2_geometry* const g2 = p2->geometry_object();
    if (g1 == nullptr || g2 == nullptr || geometry_object() == nullptr) return 0.0;
    ZRV2_g_node* const axis_node = symmetry != nullptr ? symmetry->get_star_third_end() : nullptr;
    ZRV2_geometry* const axis = axis_node != nullptr ? axis_node->geometry_object() : nullptr;
    // The transforms below work on local copies, so the geometry held by the graph is not moved.
    ZRV2_copy_geometry c1(*g1);
    ZRV2_copy_geometry c2(*g2);
    // A link of the mirror partner is seen through the axis.
    if (l1->owner_node() != this && axis != nullptr) c1.apply_placement_transform(axis);
    if (l2->owner_node() != this && axis != nullptr) c2.apply_placement_transform(axis);
    ArmRecord r1(this, &c1, l1);
    ArmRecord r2(this, &c2, l2);
    return arm_separation(this, r1.record, r2.record);
  }
  if (links.count() == 3) return local_subdiagram_weight(this, 1);
  // Any link count other than two or three gets this fixed weight.
  return 2.0;
}

double ZRV2_g_node::support_method_weight() {
  const int k = kind();
  // The local subdiagram holds the constraints that pass the support's filter.
  zrv2_local_filter filter = zrv2_support_filter_other;
  if (k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle || k == kGKindLine) {
    const bool line = k == kGKindLine;
    filter = line ? zrv2_support_filter_line : zrv2_support_filter_point;
    double weight = 0.0;
    // The direct arm measure is tried first. A return of 0 means it does not apply, not that the
    // weight is zero, and only then is the subdiagram built.
    if (support_arm_separation(line ? 0 : 1, line ? 3 : 0, &weight) != 0) return weight;
  }
  return local_subdiagram_weight(this, filter);
}

int ZRV2_g_node::support_arm_separation(int point_like, int support_relation_, double* weight) {
  ZRV2_stack<ZRV2_h_node> plain;
  ZRV2_stack<ZRV2_h_node> stars;
  collect_star_neighbourhood(&plain, &stars, point_like, support_relation_);
  if (plain.count() != 2 || stars.empty()) return 0;
  ZRV2_idimension_system* const system = dimension_system();
  // Outside freedom analysis, or without a system, every star must be a PATTERN; one SYMMETRY star
  // sends the caller to the subdiagram.
  if (system == nullptr || system->in_freedom_analysis() == 0) {
    for (std::size_t i = 0; i < stars.count(); ++i) {
      ZRV2_d_node* const d = constraint_of(stars.at(i));
      if (d == nullptr || d->kind != PATTERN) return 0;
    }
  }
  ZRV2_h_node* const l1 = plain.at(0);
  ZRV2_h_node* const l2 = plain.at(1);
  // Only the first partner is carried through the stars, so the second link must already belong to
  // this node for both arms to meet here.
  if (l2->owner_node() != this) return 0;
  ZRV2_g_node* const p1 = far_node(l1);
  ZRV2_g_node* const p2 = far_node(l2);
  if (p1 == nullptr || p2 == nullptr || p1->geometry_object() == nullptr || p2->geometry_object() == nullptr ||
      geometry_object() == nullptr)
    return 0;
  ZRV2_copy_geometry mapped(*p1->geometry_object());
  ZRV2_h_node* link = nullptr;
  // Popping maps the copy back through the stars from the top down. Each support object is owned
  // by this loop and deleted after use.
  while (stars.pop(&link)) {
    ZRV2_star_support* const support = zrv2_make_star_support(link);
    if (support == nullptr) continue;
    support->map_back(&mapped);
    delete support;
  }
  ArmRecord r1(this, &mapped, l1);
  ArmRecord r2(this, p2->geometry_object(), l2);
  // The weight is written only on success, so a caller's value is unchanged whenever 0 is
  // returned.
  if (weight != nullptr) *weight = arm_separation(this, r1.record, r2.record);
  return 1;
}
