// Classification and relation queries of the dimension node: kind families, equality-group
// membership, the relations a constraint implies or its ends already share, set membership, the
// joint fixing class, and a few structural enquiries. Everything here reads the graph; only
// replace_by_parallel adds a constraint.

#include <cmath>

#include "evaluate/dimension_system.h"
#include "foundation/memo_cast.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/manager.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/constraints/equal_d_node.h"
#include "nodes/constraints/equal_dimension_d_node.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_parameter_d_node.h"
#include "nodes/constraints/equal_size.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/constraints/arc_length_d_node.h"
#include "nodes/constraints/curve_length_d_node.h"
#include "nodes/constraints/star_d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/list_owner.h"
#include "nodes/node_reads.h"
#include "nodes/p_node.h"
#include "zrv/zrv.h"
#include "zrv/zrv_enums.h"
#include "sets/set_g_node.h"
#include "splines/ic_node.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::for_active_links;
using zrv2_walk::for_all_links;

// The end reported by first_end_node() is preferred, and the stored first_end field is the
// fallback when that call gives null. The result is null only when both are, so callers here test
// it before reading the node.
ZRV2_g_node* first_of(const ZRV2_d_node* d) {
  ZRV2_g_node* const g = d->first_end_node();
  return g != nullptr ? g : d->first_end;
}
ZRV2_g_node* second_of(const ZRV2_d_node* d) {
  ZRV2_g_node* const g = d->second_end_node();
  return g != nullptr ? g : d->second_end;
}

using zrv2_node_reads::kind_of;

using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_set_kind;
using zrv2_node_reads::is_ellipse;
using zrv2_node_reads::is_line;

// Both the kind and the flag are needed. A COINCIDENT without kIdentity does not count, and
// another kind that carries the flag does not count here either, although implies_relation(1)
// accepts the flag alone.
bool identity_coincident(const ZRV2_d_node* d) { return d->kind == COINCIDENT && d->test_flag(ZRV2_d_node::kIdentity); }

// The centre test of an ELLIPSE end: every active constraint is a CONCENTRIC (none at all passes);
// with `one_suffices` also when there is exactly one active constraint. Other geometry passes.
bool zrv2_ellipse_centre_test(const ZRV2_g_node* g, bool one_suffices) {
  if (!is_ellipse(g) || g->end_links == nullptr) return true;
  // The count alone decides here, whatever the kind. An ellipse whose single active constraint is
  // a DISTANCE passes with one_suffices and fails without it.
  if (one_suffices && g->end_links->active_count == 1) return true;
  bool only = true;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    const ZRV2_d_node* const c = constraint_of(link);
    if (c == nullptr || c->kind != CONCENTRIC) only = false;
  });
  return only;
}

// The effective fixing state of a g_node: internal kinds are never fixed or frozen.
int effective_fixity(const ZRV2_g_node* g) {
  // A null node reads as free too, so a missing end can never make a group of nodes look fixed.
  if (g == nullptr || zrv2_is_internal_kind(g->kind())) return kFixityFree;
  return g->fixity;
}

// From `from` towards `to`: another constraint of `from` whose far end lies in `to`'s identity class
// and is a COINCIDENT (or, between two LINEs, an ANGLE or PERPENDICULAR).
bool reaches_class_of(ZRV2_d_node* self, ZRV2_g_node* from, ZRV2_g_node* to, bool two_lines) {
  // A class number of 0 or less means the node belongs to no class. Without this guard two
  // unclassed nodes, both holding 0, would compare equal below and count as members of one class.
  if (from == nullptr || to == nullptr || to->identity_class <= 0) return false;
  bool found = false;
  // The callback cannot stop the walk, so once found is set the remaining links are passed over at
  // once. The constraint being asked about is skipped as well, since it must not prove itself
  // redundant.
  for_all_links(from->end_links, [&](ZRV2_h_node* link) {
    if (found) return;
    ZRV2_d_node* const c = constraint_of(link);
    if (c == nullptr || c == self) return;
    const bool kind_ok = c->kind == COINCIDENT || (two_lines && (c->kind == ANGLE || c->kind == PERPENDICULAR));
    if (!kind_ok) return;
    ZRV2_g_node* const far = far_node(link);
    if (far != nullptr && far->identity_class == to->identity_class) found = true;
  });
  return found;
}

// The link search runs from both ends because reaches_class_of reads the links of one node and the
// class of the other. For example, if a has a COINCIDENT to c, and c and b are both in class 7,
// the constraint is implied. Circles that share a class do not pass by that alone; they need such
// a link.
bool implied_by_own_classes(ZRV2_d_node* d) {
  ZRV2_g_node* const a = first_of(d);
  ZRV2_g_node* const b = second_of(d);
  if (a == nullptr || b == nullptr) return false;
  if (zrv2_walk::same_identity_class(a, b) && !is_circle_kind(a->kind())) return true;
  const bool two_lines = is_line(a) && is_line(b);
  return reaches_class_of(d, a, b, two_lines) || reaches_class_of(d, b, a, two_lines);
}

using zrv2_constraint_kinds::is_plain_dependence_kind;

}  // namespace

// ---- Kind families ----

int zrv2_is_valued_kind(int constraint_kind) {
  // Interpolation kinds count as valued as well, so a caller that skips valued kinds, as
  // same_end_constraints does, also skips derivative and curvature conditions.
  if (zrv2_is_interpolation_kind(constraint_kind)) return 1;
  switch (constraint_kind) {
    case DISTANCE:
    case ANGLE:
    case RADIUS:
    case IDENTICAL:
    case MAJOR_RADIUS:
    case MINOR_RADIUS:
    case CURVE_LENGTH:
    case ARC_LENGTH:
    case DIRECTED_DISTANCE:
    case HXB_LOOP_SPOKE:
      return 1;
    default:
      return 0;
  }
}

bool zrv2_is_angular_kind(int k) { return zrv2_constraint_kinds::is_angular_kind(k); }

bool zrv2_is_interpolation_kind(int k) {
  switch (k) {
    case DERIV1_DIR:
    case DERIV1_LEN:
    case CURVATURE:
    case DERIVATIVE1:
    case DERIVATIVE2:
    case DERIVATIVE1X:
    case DERIVATIVE1Y:
    case DERIVATIVE2X:
    case DERIVATIVE2Y:
      return true;
    default:
      return false;
  }
}

bool zrv2_is_centre_bearing_kind(int k) {
  return k == CONCENTRIC || k == SYMMETRY || k == PATTERN || k == DIRECTED_DISTANCE;
}

bool zrv2_is_parallel_or_coincident(int k) { return k == PARALLEL || k == COINCIDENT; }

// The test reads measured_kind(), not kind, so a constraint of another kind that measures a
// DISTANCE between two lines is included. relation_index tests kind itself and can therefore
// answer differently for the same node.
bool zrv2_is_distance_line_pair(ZRV2_d_node* d) {
  return d != nullptr && d->measured_kind() == DISTANCE && is_line(first_of(d)) && is_line(second_of(d));
}

// The answer comes in two stages. The first switch decides by kind alone; the second is reached
// only by nodes that as_equal_der_d_node() recognises, so a plain CURVATURE or DERIVATIVE2 that is
// no equality gives 0.
int ZRV2_d_node::is_size_relation() {
  switch (kind) {
    case EQUAL_RADIUS:
    case CURVE_LENGTH:
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
      return 1;
    default:
      break;
  }
  if (as_equal_der_d_node() == nullptr) return 0;
  switch (kind) {
    case DERIV1_DIR:
    case DERIVATIVE1:
      // For the first-derivative kinds the help-parameter flag turns the answer to 0. The
      // curvature and second-derivative kinds below ignore that flag.
      return test_flag(kHelpParameterLinks) ? 0 : 1;
    case CURVATURE:
    case DERIVATIVE2:
      return 1;
    default:
      return 0;
  }
}

// ---- Equality-group members ----

bool zrv2_is_equal_distance_member(ZRV2_d_node* d) {
  return d != nullptr && d->kind == DISTANCE && d->get_equal_group_node() != nullptr;
}

bool zrv2_is_equal_parameter_value_member(ZRV2_d_node* d) {
  return d != nullptr && d->kind == PARAMETER_VALUE && d->get_equal_group_node() != nullptr;
}

int ZRV2_d_node::is_equal_member_of_kind(int constraint_kind) {
  return kind == constraint_kind && get_equal_group_node() != nullptr ? 1 : 0;
}

int ZRV2_d_node::is_equal_deriv1_dir() { return is_equal_member_of_kind(DERIV1_DIR); }

// The path runs from the PARAMETER_VALUE to its help-parameter node, then to the constraint owning
// that node, then to that constraint's dimension data. A null at any step gives 0. The kind
// compared at the end is the one stored in the data, not the owner's own.
int ZRV2_d_node::is_curve_length_parameter_member() {
  if (kind != PARAMETER_VALUE) return 0;
  // The help-parameter node this PARAMETER_VALUE fixes, and the constraint that owns that node.
  ZRV2_p_node* const parameter = zrv2_find_p_node(first_end_node(), this);
  ZRV2_v_node* const owner = parameter != nullptr ? parameter->constraint() : nullptr;
  ZRV2_dimension_data* const data = owner != nullptr ? owner->dimension_data() : nullptr;
  return data != nullptr && data->kind == CURVE_LENGTH ? 1 : 0;
}

int ZRV2_d_node::is_last_equal_group_member() {
  ZRV2_hes_node* const last = zrv2_equal_group_last_member(get_equal_group_node());
  return last != nullptr && last->node() == this ? 1 : 0;
}

// ---- Relations ----

int ZRV2_d_node::relation_index() {
  // This comes before the switch because COINCIDENT has no case there: without the identity flag
  // it falls to the default 7. The numbers returned are not the i taken by implies_relation. A
  // CONCENTRIC gives 1 here but satisfies i = 0 there, and a line-line DISTANCE gives 0 here but
  // is i = 3 there.
  if (identity_coincident(this)) return 2;
  switch (kind) {
    case CONCENTRIC:
      return 1;
    case PARALLEL:
    case PERPENDICULAR:
      return 3;
    case EQUAL_RADIUS:
      return 4;
    case EQUAL_MAJOR_RADIUS:
      return 5;
    case EQUAL_MINOR_RADIUS:
      return 6;
    case DISTANCE:
      return is_line(first_of(this)) && is_line(second_of(this)) ? 0 : 7;
    default:
      return 7;
  }
}

// Each i names one relation, and the result says whether this constraint alone establishes it
// between its ends. Unknown values of i give 0. Cases 3 and 4 also demand that has_variable_link()
// is 0, so a distance or offset driven by a variable does not count as established.
int ZRV2_d_node::implies_relation(int i) {
  const bool identity = test_flag(kIdentity);
  // The ends are read only by the tests that need them: the relation walks ask this of every link
  // they pass, and most answers follow from the kind and the identity flag alone.
  const auto ellipse_end = [this] { return is_ellipse(first_of(this)) || is_ellipse(second_of(this)); };
  switch (i) {
    case 0:
      if (kind == CONCENTRIC) {
        ZRV2_g_node* const a = first_of(this);
        // The ellipse test is called with one_suffices, so an ellipse with a single active
        // constraint passes. ends_share_class uses the stricter form, where that single constraint
        // must itself be a CONCENTRIC.
        return zrv2_ellipse_centre_test(a, true) && zrv2_ellipse_centre_test(second_of(this), true) ? 1 : 0;
      }
      return kind == COINCIDENT && identity && !ellipse_end() ? 1 : 0;
    case 1:
      return identity ? 1 : 0;
    case 2:
      return (kind == DIRECTED_DISTANCE || kind == CONCENTRIC || identity) && !ellipse_end() ? 1 : 0;
    case 3:
      return zrv2_is_distance_line_pair(this) && has_variable_link() == 0 ? 1 : 0;
    case 4:
      return test_flag(kOffsetPair) && has_variable_link() == 0 ? 1 : 0;
    default:
      return 0;
  }
}

// This differs from implies_relation in both directions. It drops the ellipse tests and the
// variable-link condition, so a line distance with a variable link gives 1 for i = 3 here and 0
// there. For i = 2, however, only DIRECTED_DISTANCE passes, and for i = 0 an identity needs a
// point as its first end.
int ZRV2_d_node::implies_relation_loose(int i) {
  const bool identity = test_flag(kIdentity);
  switch (i) {
    case 0:
      return kind == CONCENTRIC || (identity && kind_of(first_of(this)) == kGKindPoint) ? 1 : 0;
    case 1:
      return identity ? 1 : 0;
    case 2:
      return kind == DIRECTED_DISTANCE ? 1 : 0;
    case 3:
      return zrv2_is_distance_line_pair(this) ? 1 : 0;
    case 4:
      return test_flag(kOffsetPair) ? 1 : 0;
    default:
      return 0;
  }
}

// Where implies_relation looks at the constraint, this mostly looks at the classes its ends
// already have, so it can answer 1 whatever the kind. Ends that are sets, or missing, always give
// 0.
int ZRV2_d_node::ends_share_class(int i) {
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  if (a == nullptr || b == nullptr || is_set_kind(a->kind()) || is_set_kind(b->kind())) return 0;
  switch (i) {
    case 0:
      return a->same_location_class(b) != 0 && zrv2_ellipse_centre_test(a, false) && zrv2_ellipse_centre_test(b, false)
                 ? 1
                 : 0;
    case 1:
      return zrv2_walk::same_identity_class(a, b) ? 1 : 0;
    case 2:
      // This case has three results: 2 when the ends are in different location classes, 1 when
      // they share one and neither is an ellipse, and 0 when they share one but an ellipse is
      // involved. A nonzero result is therefore not the same as "shared".
      if (a->same_location_class(b) == 0) return 2;
      return !is_ellipse(a) && !is_ellipse(b) ? 1 : 0;
    case 3:
      // For lines this word holds the fixed-offset class: lines of one direction class whose offset
      // is still open must not count as sharing it, or a distance between them would be dropped.
      return a->same_minor_radius_class(b);
    case 4:
      return test_flag(kOffsetPair) ? 1 : 0;
    default:
      return 0;
  }
}

int ZRV2_d_node::applies_to_relation(int i) {
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  if (a == nullptr || b == nullptr || is_set_kind(a->kind()) || is_set_kind(b->kind())) return 0;
  // An EQUAL_RADIUS relates sizes and not positions, so it is left out of relations 0 and 2.
  // Relation 5 never applies, and every other i gives 1 once the ends have passed the test above.
  if (i == 0 || i == 2) return kind != EQUAL_RADIUS ? 1 : 0;
  if (i == 5) return 0;
  return 1;
}

int ZRV2_d_node::is_merging_constraint() {
  // Only the first end's kind selects the rule. For points, lines and circles the constraint kind
  // or identity decides; for ellipses and free-form curves only the kOffsetPair flag does, so a
  // CONCENTRIC on an ellipse gives 0.
  switch (kind_of(first_of(this))) {
    case kGKindPoint:
    case kGKindLine:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return kind == CONCENTRIC || kind == PARALLEL || identity_coincident(this) ? 1 : 0;
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      return test_flag(kOffsetPair) ? 1 : 0;
    default:
      return 0;
  }
}

int zrv2_d_node_merges_centres(ZRV2_d_node* d) {
  if (d == nullptr) return 0;
  auto centre_end = [](const ZRV2_g_node* g) {
    if (g == nullptr) return false;
    const int k = g->kind();
    // The last comparison depends on the order of the enum: every kind numbered above
    // kGKindRelativeTransform is accepted. Adding or moving a kind past that value changes the
    // answer here without touching this function.
    return k == kGKindPoint || k == kGKindLine || is_circle_kind(k) || k == kGKindChain || k > kGKindRelativeTransform;
  };
  if (!centre_end(first_of(d)) || !centre_end(second_of(d))) return 0;
  return identity_coincident(d) || d->kind == CONCENTRIC ? 1 : 0;
}

int ZRV2_d_node::is_implied_by_classes() {
  if (implied_by_own_classes(this)) return 1;
  // A renormalised constraint is also implied when its partner is. The partner's own ends are
  // tested, with the partner as the constraint to skip, and the check against this avoids
  // repeating the first test.
  if (as_renormalise() != nullptr) {
    ZRV2_d_node* const partner = get_renormalised_node();
    if (partner != nullptr && partner != this && implied_by_own_classes(partner)) return 1;
  }
  return 0;
}

int ZRV2_d_node::is_class_relevant() {
  if (is_satisfied_or_exempt() != 0 || kind == DIRECTED_DISTANCE) return 0;
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  if (a == nullptr || b == nullptr) return 0;
  // Class 0 means no class, so two ends that both hold 0 still make the constraint relevant.
  // Classes 0 and 0 give 1, 4 and 7 give 1, and only a pair such as 4 and 4 goes on to the circle
  // test.
  if (a->identity_class == 0 || b->identity_class != a->identity_class) return 1;
  // One identity class: only two circles whose help points lie on opposite sides of the centre.
  if (!is_circle_kind(a->kind()) || !is_circle_kind(b->kind()) || dimension_data_ == nullptr) return 0;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  if (ga == nullptr || gb == nullptr) return 0;
  ZRV2_vector_2d ha, hb, ca, cb;
  if (dimension_data_->try_help_point_position(ga, ha) == 0 || dimension_data_->try_help_point_position(gb, hb) == 0)
    return 0;
  ga->reference_point(ca, 1);
  gb->reference_point(cb, 1);
  // Each vector runs from a circle's centre to its help point, so the centres need not coincide
  // for the comparison to work. A negative dot product means the directions are more than 90
  // degrees apart: (1, 0) and (-1, 0) give -1 and answer 1, while (1, 0) and (0, 1) give 0 and
  // answer 0.
  const ZRV2_vector_2d va(ha.x - ca.x, ha.y - ca.y);
  const ZRV2_vector_2d vb(hb.x - cb.x, hb.y - cb.y);
  return ZRV2_vector_2d::dot(va, vb) < 0.0 ? 1 : 0;
}

// ---- Sets ----

int ZRV2_d_node::is_within_one_set() {
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  if (a == nullptr || b == nullptr) return 0;
  // When both ends resolve to the same node and it is a set, the constraint lies inside that set.
  // The same node that is not a set falls through to the membership test below.
  if (a == b && is_set_kind(a->kind())) return 1;
  // Ends on members of one set: their links stay on the members, so the set is the one that holds
  // them both.
  ZRV2_g_node* const set = a->containing_set(0);
  return set != nullptr && b->containing_set(0) == set ? 1 : 0;
}

// Equality members and star spokes answer through their own overrides, because the two ends alone
// do not decide it for them. Other constraints use the plain two-end test.
int ZRV2_d_node::is_within_one_set_2() {
  if (ZRV2_d_node* const member = as_equal_d_node())
    return static_cast<ZRV2_equal_d_node*>(member)->is_within_one_set_2_member();
  if (ZRV2_star_d_node* const spoke = as_star_d_node()) return spoke->spoke_is_within_one_set_2();
  return is_within_one_set();
}

// This and is_set_internal_dimension split the constraints within one set: exactly one of them
// answers 1 for each such constraint, and both answer 0 outside a set. A change to the kinds
// listed in one must be mirrored in the other to keep that true.
int ZRV2_d_node::is_set_internal_value() {
  if (is_within_one_set_2() == 0) return 0;
  if (kind == DISTANCE || kind == CURVE_LENGTH || kind == DIRECTED_DISTANCE) return 0;
  // An angle held on a uni-scalable set itself is classed with the dimensions, not the values. The
  // first end is that set only when the constraint is attached to it directly; an angle between
  // its members does not match.
  if ((kind == ANGLE || kind == PERPENDICULAR) && first_end_node()->kind() == kGKindUniScalableSet) return 0;
  return 1;
}

int ZRV2_d_node::is_set_internal_dimension() {
  if (is_within_one_set_2() == 0) return 0;
  if (kind == DISTANCE || kind == CURVE_LENGTH || kind == DIRECTED_DISTANCE) return 1;
  return (kind == ANGLE || kind == PERPENDICULAR) && first_end_node()->kind() == kGKindUniScalableSet ? 1 : 0;
}

namespace {
// The set's own acceptance test of a constraint between two of its members.
bool set_accepts(ZRV2_g_node* set, ZRV2_d_node* d) {
  ZRV2_set_g_node* const s = zrv2_as_set(set);
  return s != nullptr && s->accepts_member_constraint(d);
}
}  // namespace

// The result is 1 only when the set holding both ends refuses the constraint. This and the next
// two queries first require as_renormalise() to be non-null, so they give 0 for all other nodes
// whatever their ends are.
int ZRV2_d_node::is_internal_to_set() {
  if (as_renormalise() == nullptr) return 0;
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  if (a == nullptr || b == nullptr) return 0;
  ZRV2_g_node* const set = a->containing_set(0);
  return set != nullptr && set == b->containing_set(0) && !set_accepts(set, this) ? 1 : 0;
}

// Only the first end's set is looked up here. Whether the second end fits is left to the set's
// acceptance test, unlike is_internal_to_set, which compares the two containing sets itself.
int ZRV2_d_node::is_set_member_constraint() {
  if (as_renormalise() == nullptr) return 0;
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const set = a != nullptr ? a->containing_set(0) : nullptr;
  return set != nullptr && set_accepts(set, this) ? 1 : 0;
}

int ZRV2_d_node::has_both_ends_in_one_set() {
  if (as_renormalise() == nullptr) return 0;
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  if (a == nullptr || b == nullptr) return 0;
  ZRV2_g_node* const set = a->containing_set(0);
  return set != nullptr && set == b->containing_set(0) ? 1 : 0;
}

namespace {
// Class 0 or 2 when every node lies in one set (rigid only with the flag); -1 otherwise.
int one_set_class(ZRV2_g_node* const* nodes, int count, int rigid_only) {
  // The first node is read before the loop, so the caller must pass at least one node and no
  // nulls. joint_fixing ensures the latter by returning 3 for a null before it calls this.
  ZRV2_g_node* const set = nodes[0]->containing_set(rigid_only);
  if (set == nullptr) return -1;
  int frozen = 0;
  for (int i = 0; i < count; ++i) {
    if (nodes[i]->containing_set(rigid_only) != set) return -1;
    // The node's own fixity: a frozen set does not make its members frozen here.
    if (nodes[i]->fixity == kFixityFrozen) ++frozen;
  }
  return frozen == 0 ? 0 : 2;
}

// The results are 0 when all nodes lie in one set, 1 when none is free or frozen, 2 when at least
// one is frozen and none is free, and 3 when one is free or missing. The set test goes first, so
// free nodes that share a set still give 0. Outside a set, fixed with frozen gives 2 and fixed
// with free gives 3.
int joint_fixing(ZRV2_g_node* const* nodes, int count, int rigid_only) {
  for (int i = 0; i < count; ++i)
    if (nodes[i] == nullptr) return 3;
  const int in_set = one_set_class(nodes, count, rigid_only);
  if (in_set >= 0) return in_set;
  bool frozen = false;
  for (int i = 0; i < count; ++i) {
    const int f = effective_fixity(nodes[i]);
    // One free node settles the answer even if an earlier one was frozen, which is why this
    // returns at once while a frozen node is only remembered until the loop ends.
    if (f == kFixityFree) return 3;
    if (f == kFixityFrozen) frozen = true;
  }
  return frozen ? 2 : 1;
}
}  // namespace

int zrv2_joint_fixing2(ZRV2_g_node* a, ZRV2_g_node* b, int rigid_only) {
  ZRV2_g_node* const nodes[2] = {a, b};
  return joint_fixing(nodes, 2, rigid_only);
}

int zrv2_joint_fixing3(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, int rigid_only) {
  ZRV2_g_node* const nodes[3] = {a, b, c};
  return joint_fixing(nodes, 3, rigid_only);
}

int zrv2_joint_fixing4(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d, int rigid_only) {
  ZRV2_g_node* const nodes[4] = {a, b, c, d};
  return joint_fixing(nodes, 4, rigid_only);
}

int ZRV2_g_node::joint_fixing2(ZRV2_g_node* other, int rigid_only) {
  return zrv2_joint_fixing2(this, other, rigid_only);
}

int ZRV2_g_node::joint_fixing3(ZRV2_g_node* second, ZRV2_g_node* third, int rigid_only) {
  return zrv2_joint_fixing3(this, second, third, rigid_only);
}

int ZRV2_g_node::joint_fixing4(ZRV2_g_node* second, ZRV2_g_node* third, ZRV2_g_node* fourth, int rigid_only) {
  return zrv2_joint_fixing4(this, second, third, fourth, rigid_only);
}

// The special kinds are handled before the two ends are read, because their class depends on more
// than those ends. What remains is decided by joint_fixing over two nodes, or over three when a
// midpoint, axis, transform, pattern or reference node also takes part.
int ZRV2_d_node::solving_class() {
  // Equality members are driven by their group's value.
  if (variable_link != nullptr || as_equal_d_node() != nullptr) return 3;
  if (ZRV2_star_d_node* const spoke = as_star_d_node()) return spoke->spoke_solving_class();
  if (auto* const equal = zrv2_memo_cast<ZRV2_equal_dimension_d_node>(this)) return equal->solving_class_4();
  if (kind == EQUAL_PARAMETER)
    if (auto* const equal = zrv2_memo_cast<ZRV2_equal_parameter_d_node>(this))
      return equal->equal_parameter_solving_class();
  // The circle of an arc length, the help parameters of a curve length.
  if (kind == ARC_LENGTH)
    if (auto* const arc = zrv2_memo_cast<ZRV2_arc_length_d_node>(this)) return arc->arc_solving_class();
  if (kind == CURVE_LENGTH)
    if (auto* const length = zrv2_memo_cast<ZRV2_curve_length_d_node>(this)) return length->curve_solving_class();
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  if (a == nullptr || b == nullptr) return 3;
  const bool angular_in_uni = (kind == ANGLE || kind == PERPENDICULAR) && a == b && a->kind() == kGKindUniScalableSet;
  // With rigid_only set, sharing a set that is not rigid does not give class 0 to a distance, nor
  // to an angle on a uni-scalable set; the fixity of the nodes decides instead. Other kinds accept
  // either sort of set.
  const int rigid_only = kind == DISTANCE || kind == DIRECTED_DISTANCE || angular_in_uni ? 1 : 0;
  // The midpoint counts like an end: if both ends are fixed and it is free, the result is 3, where
  // the ends alone would give 1.
  if (kind == MIDPOINT && get_midpoint_node() != nullptr)
    return zrv2_joint_fixing3(a, b, get_midpoint_node(), rigid_only);
  if (as_symmetric_d_node() != nullptr) {
    ZRV2_g_node* const axis = star_end_forward();
    if (axis != nullptr) return zrv2_joint_fixing3(a, b, axis, rigid_only);
  }
  // The transform node of an equal relative transform, the pattern node of a PATTERNED constraint.
  if (ZRV2_g_node* const third = as_equal_relative_transform() != nullptr ? star_end_forward_3()
                                 : as_patterned_d_node() != nullptr       ? star_end_forward_2()
                                                                          : nullptr)
    return zrv2_joint_fixing3(a, b, third, rigid_only);
  if (kind == DISTANCE || kind == DIRECTED_DISTANCE) {
    ZRV2_g_node* reference = nullptr;
    // The reference node joins the test only for results 2 and 3, and only when one was written.
    // In the other cases the distance is judged by its two ends alone.
    const int directed = distance_reference(nullptr, &reference);
    if ((directed == 2 || directed == 3) && reference != nullptr)
      return zrv2_joint_fixing3(a, b, reference, rigid_only);
  }
  return zrv2_joint_fixing2(a, b, rigid_only);
}

// ---- Structural queries ----

int zrv2_has_parallel_dependence(ZRV2_d_node* d) {
  if (d == nullptr) return 0;
  ZRV2_g_node* const a = first_of(d);
  ZRV2_g_node* const b = second_of(d);
  if (a == nullptr || b == nullptr || a->end_links == nullptr || b->end_links == nullptr) return 0;
  // A constraint joining the two nodes can be found from either side, so the shorter link list is
  // walked. With 3 links on a and 40 on b, only the 3 are visited, and ties go to a.
  const bool scan_a = a->end_links->total_count <= b->end_links->total_count;
  ZRV2_g_node* const scanned = scan_a ? a : b;
  ZRV2_g_node* const other = scan_a ? b : a;
  int found = 0;
  for_all_links(scanned->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = constraint_of(link);
    if (found != 0 || c == nullptr || c == d || !is_plain_dependence_kind(c->kind)) return;
    if (far_node(link) == other) found = 1;
  });
  return found;
}

ZRV2_d_node* ZRV2_d_node::existing_parallel() {
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  if (a == nullptr || b == nullptr || a->has_direction(0) == 0 || b->has_direction(0) == 0) return nullptr;
  ZRV2_d_node* found = nullptr;
  // Only active links are searched, so a PARALLEL that is present but inactive is not reported.
  // The first match is kept, and the search from a is enough because the far node must be b.
  for_active_links(a->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const c = constraint_of(link);
    if (found == nullptr && c != nullptr && c != this && c->kind == PARALLEL && far_node(link) == b) found = c;
  });
  return found;
}

// With flag nonzero, a node whose shape depends on others is refused even if its kind has a
// direction. existing_parallel passes 0 and so accepts such nodes.
int ZRV2_g_node::has_direction(int flag) {
  if (!zrv2_has_direction_kind(kind())) return 0;
  if (flag != 0 && has_dependent_shape()) return 0;
  return 1;
}

int ZRV2_d_node::end_on_spline_member() {
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  auto rigid_spline = [](ZRV2_g_node* g) {
    return g != nullptr && g->kind() == kGKindSpline && g->is_spline_rigid() != 0;
  };
  // When both ends are rigid splines the first is taken as the spline and the second as the node
  // to look for.
  ZRV2_g_node* const spline = rigid_spline(a) ? a : (rigid_spline(b) ? b : nullptr);
  if (spline == nullptr) return 0;
  ZRV2_g_node* const other = spline == a ? b : a;
  const int other_class = other != nullptr ? other->identity_class : 0;
  const auto tied = [other, other_class](ZRV2_ic_node* c) {
    ZRV2_g_node* const g = c != nullptr ? c->g_node() : nullptr;
    if (g == nullptr) return false;
    // A shared class counts only when it is positive; otherwise the condition must hold the very
    // same node. A null condition answers false, so the loop below reads parameters only from real
    // ones.
    return g == other || (other_class > 0 && g->identity_class == other_class);
  };
  ZRV2_geometry* const curve = spline->geometry_object();
  double upper = 0.0, lower = 0.0;
  const bool ranged = curve != nullptr && curve->has_bounds() && curve->bounded_limits(upper, lower);
  const double margin = curve != nullptr ? 10.0 * curve->parameter_tolerance() : 0.0;
  const int count = spline->interp_condition_count();
  bool inside = false;
  for (int i = 0; i < count; ++i) {
    ZRV2_ic_node* const c = spline->get_interp_condition(i, 0);
    if (!tied(c)) continue;
    // Without a bounded range there are no ends to stay clear of, so the first tied condition is
    // enough.
    if (!ranged) return 1;
    const double t = c->parameter();
    // A condition of the class at an end of the range rules the answer out.
    if (std::fabs(t - lower) < margin || std::fabs(t - upper) < margin) return 0;
    // The loop does not return here, since a later tied condition may still sit at an end and turn
    // the answer to 0. With range 0 to 1 and margin 0.01, a condition at 0.5 sets inside, and a
    // second at 0.995 then gives 0.
    if (t > lower + margin && t < upper - margin) inside = true;
  }
  return inside ? 1 : 0;
}

namespace {

// Calls f(link) for each curve-function link of g until f answers true; answers whether one did.
template <typename F>
bool any_cf_link(ZRV2_g_node* g, F&& f) {
  // The walk stops at a null link or after total_count steps, whichever comes first, so it ends
  // even if the list is linked in a ring.
  if (g == nullptr || g->cf_links == nullptr) return false;
  ZRV2_node* link = g->cf_links->head;
  for (int i = 0; link != nullptr && i < g->cf_links->total_count; ++i, link = link->next)
    if (f(static_cast<ZRV2_cf_node*>(link))) return true;
  return false;
}

bool is_curve_node(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr && geometry->is_curve();
}

}  // namespace

int ZRV2_d_node::has_shared_equation() {
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  if (!is_curve_node(a) || !is_curve_node(b) || dimension_data_ == nullptr) return 0;
  if (dimension_data_->has_help_point_on(a->geometry_object()) == 0 ||
      dimension_data_->has_help_point_on(b->geometry_object()) == 0)
    return 0;
  return any_cf_link(a,
                     [&](ZRV2_cf_node* la) {
                       ZRV2_e_node* const e = la->equation_node();
                       // The null check matters because two links without an equation would
                       // otherwise compare equal and pass as sharing one.
                       return e != nullptr &&
                              any_cf_link(b, [&](ZRV2_cf_node* lb) { return lb->equation_node() == e; });
                     })
             ? 1
             : 0;
}

int zrv2_opposite_unit_coefficients(ZRV2_g_node* a, ZRV2_g_node* b) {
  if (a == nullptr || b == nullptr || a->context == nullptr) return 0;
  const double tolerance = a->context->relative_tolerance;
  return any_cf_link(a,
                     [&](ZRV2_cf_node* la) {
                       ZRV2_e_node* const e = la->equation_node();
                       if (e == nullptr || !la->is_active()) return false;
                       double r = 0.0;
                       // Written as a negated comparison so that a NaN residual is refused as
                       // well. Only equations already satisfied within the tolerance are
                       // considered.
                       if (e->residual(&r) == 0 || !(std::fabs(r) <= tolerance)) return false;
                       const double u = zrv2_cf_node_value(la);
                       return any_cf_link(b, [&](ZRV2_cf_node* lb) {
                         if (lb->equation_node() != e || !lb->is_active()) return false;
                         const double w = zrv2_cf_node_value(lb);
                         // The coefficients must be 1 and -1 in either order. With u = 1 and w =
                         // -1 all three differences are 0; with u = 0.5 and w = -0.5 the sum is 0
                         // but the first test fails.
                         return std::fabs(std::fabs(u) - 1.0) <= tolerance && std::fabs(w + u) <= tolerance &&
                                std::fabs(w * u + 1.0) <= tolerance;
                       });
                     })
             ? 1
             : 0;
}

namespace {

// When `spline` is a SPLINE and `g` one of its end defining nodes, writes the parameter of that end:
// the first control point with the first k knots coinciding (the first knot), the last one with the
// last k knots coinciding (the last knot), or the g_node of a condition among those at the start (walked
// from the first) or at the end (walked from the last) of the parameter limits (its parameter).
bool spline_end_parameter(ZRV2_g_node* spline, ZRV2_g_node* g, double& t) {
  // Control points are tried first and interpolation conditions second. The output t is written
  // only when the result is true, so callers must not rely on it otherwise.
  if (spline->kind() != kGKindSpline) return false;
  ZRV2_geometry* const curve = spline->geometry_object();
  if (curve == nullptr) return false;
  const int k = curve->spline_order();
  const int n = spline->control_point_total();
  if (k > 0 && n > 0) {
    // Knots from .. from + k - 1 all coincide with the first of them.
    const auto run_coincides = [&](int from) {
      for (int i = from + 1; i < from + k; ++i)
        if (!curve->parameters_coincide(curve->spline_knot(from), curve->spline_knot(i))) return false;
      return true;
    };
    if (g == spline->get_control_point_node(0) && run_coincides(0)) {
      t = curve->spline_knot(0);
      return true;
    }
    // With n control points of order k the knots number n + k, so the last k start at index n. For
    // k = 4 and n = 6 they are knots 6 to 9, and the parameter written is knot 9.
    if (g == spline->get_control_point_node(n - 1) && run_coincides(n)) {
      t = curve->spline_knot(n + k - 1);
      return true;
    }
  }
  double upper = 0.0, lower = 0.0;
  if (!curve->limits(upper, lower)) return false;
  const int count = spline->interp_condition_count();
  const auto is_condition_node = [g](ZRV2_ic_node* c) { return c->g_node() == g || c->effective_g_node() == g; };
  for (int i = 0; i < count; ++i) {
    ZRV2_ic_node* const c = spline->get_interp_condition(i, 0);
    // The walk goes on while conditions sit at the lower limit, so several nodes at the same end
    // are all tried, and it stops at the first one elsewhere. The second loop does the same
    // backwards from the upper limit.
    if (c == nullptr || !curve->parameters_coincide(c->parameter(), lower)) break;
    if (is_condition_node(c)) {
      t = c->parameter();
      return true;
    }
  }
  for (int i = count - 1; i >= 0; --i) {
    ZRV2_ic_node* const c = spline->get_interp_condition(i, 0);
    if (c == nullptr || !curve->parameters_coincide(c->parameter(), upper)) break;
    if (is_condition_node(c)) {
      t = c->parameter();
      return true;
    }
  }
  return false;
}

}  // namespace

// For a dependence constraint, this finds other constraints between the first end and any member
// of the second end's cluster. Any other kind gives 0 straight away.
int ZRV2_d_node::same_end_constraints(ZRV2_stack<ZRV2_d_node>* stack) {
  switch (kind) {
    case DEPENDENCE:
    case SIMPLE_DEPENDENCE:
    case CP_DEPENDENCE:
    case RESOLVING_DEPENDENCE:
      break;
    default:
      return 0;
  }
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  if (a == nullptr || b == nullptr) return 0;
  ZRV2_stack<ZRV2_h_node> links;
  zrv2_collect_cluster_constraints(b, links);
  // A spline depending on one of its end nodes: a constraint reached at another member of that node's
  // cluster counts only where its fixed help parameter on the spline sits at that end.
  double end_parameter = 0.0;
  const bool at_spline_end = spline_end_parameter(a, b, end_parameter);
  ZRV2_geometry* const curve = a->geometry_object();
  int found = 0;
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const c = constraint_of(link);
    if (c == nullptr || c == this || far_node(link) != a) continue;
    // Plain dependences and valued constraints do not count as matches. A different
    // RESOLVING_DEPENDENCE is not in this list and can be reported.
    if (c->kind == DEPENDENCE || c->kind == SIMPLE_DEPENDENCE || c->kind == CP_DEPENDENCE) continue;
    if (zrv2_is_valued_kind(c->kind) != 0) continue;
    // Constraints on b itself are exempt from the parameter test. For other cluster members, one
    // whose fixed help parameter is 0.5 is skipped when the end is at 0, while one with a free or
    // absent help parameter still counts. The curve is non-null here, as spline_end_parameter
    // returns false without one.
    if (at_spline_end && link->owner_node() != b) {
      ZRV2_p_node* const p = zrv2_find_p_node(a, c);
      if (p != nullptr && p->fixity == kFixityFixed &&
          !curve->parameters_coincide(p->current_parameter(), end_parameter))
        continue;
    }
    found = 1;
    // Without a stack this is a yes or no question and the first match ends it. With a stack every
    // match is pushed on top of whatever it already holds.
    if (stack == nullptr) return 1;
    stack->push(c);
  }
  return found;
}

ZRV2_g_node* ZRV2_d_node::other_end(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  ZRV2_g_node* const a = first_end_node();
  ZRV2_g_node* const b = second_end_node();
  // When both ends are the same node, for instance one set, the answer is that node itself. A node
  // that is neither end gives null.
  if (g == a) return b;
  if (g == b) return a;
  return nullptr;
}

int ZRV2_d_node::status_past_set_members_at_circle(ZRV2_g_node* g) {
  if (g == nullptr || kind == CONCENTRIC) return 0;
  // An end is recognised by either the reported node or the stored field, because the two can
  // differ, for example where the reported end is a set.
  const bool end = g == first_end_node() || g == second_end_node() || g == first_end || g == second_end;
  if (!end || !is_circle_kind(g->kind())) return 0;
  // The comparison relies on the order of the status values: only those after BETWEEN_SET_MEMBERS
  // answer 1.
  return status > BETWEEN_SET_MEMBERS ? 1 : 0;
}

ZRV2_d_node* ZRV2_d_node::recorded_patt2d_constraint() {
  ZRV2_g_node* const b = second_of(this);
  if (b == nullptr || b->as_patt2d_star() == nullptr) return nullptr;
  ZRV2_star_node* const star = zrv2_as_star(b);
  return star != nullptr ? star->source_constraint() : nullptr;
}

bool zrv2_has_centre_kind(ZRV2_g_node* g) {
  if (g == nullptr) return false;
  const int k = g->kind();
  // Lines are not included, although zrv2_d_node_merges_centres accepts them as ends; the two
  // lists serve different questions and are not interchangeable.
  return k == kGKindPoint || k == kGKindEllipse || is_circle_kind(k) || k == kGKindCircularPattern;
}

int zrv2_centres_linked(ZRV2_g_node* g, ZRV2_g_node* other) {
  if (!zrv2_has_centre_kind(g) || !zrv2_has_centre_kind(other)) return 0;
  if (g == other) return 1;
  std::uint32_t* const pool = zrv2_walk::pool_of(g);
  if (pool == nullptr) return 0;
  ZRV2_auto_reset_flag mark(pool);  // every node marked is cleared when the walk ends
  if (!zrv2_walk::usable(mark)) return 0;
  ZRV2_stack<ZRV2_g_node> pending;
  // Nodes are marked before they are pushed, so each enters the stack at most once and loops of
  // concentric constraints cannot keep the walk going.
  mark.mark(g);
  pending.push(g);
  while (pending.count() != 0) {
    ZRV2_g_node* const node = pending.pop();
    bool reached = false;
    for_all_links(node->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const c = constraint_of(link);
      // The walk crosses CONCENTRIC links and links with the identity flag, so centres can be
      // linked through a chain. If g is concentric with m and m is identical with other, the
      // result is 1. Intermediate nodes need not be of a centre kind.
      if (reached || c == nullptr || !(c->kind == CONCENTRIC || c->test_flag(ZRV2_d_node::kIdentity))) return;
      ZRV2_g_node* const far = far_node(link);
      if (far == nullptr || mark.is_marked(far)) return;
      if (far == other) {
        reached = true;
        return;
      }
      mark.mark(far);
      pending.push(far);
    });
    if (reached) return 1;
  }
  return 0;
}

int ZRV2_d_node::is_line_parallel_to(const ZRV2_vector_2d& v) {
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  ZRV2_g_node* const line = is_line(b) ? b : (is_line(a) ? a : nullptr);
  if (line == nullptr) return 0;
  // An angular constraint answers 1 before v is looked at, so for those kinds the result says
  // nothing about the vector passed in.
  if (is_angular() != 0) return 1;
  ZRV2_geometry* const geometry = line->geometry_object();
  ZRV2_manager_globals* const context = kit_context();
  const double length = ZRV2_vector_2d::length(v);
  // A vector too short to have a direction gives 0, which also keeps the division below away from
  // zero. The negated form refuses a NaN length too.
  if (geometry == nullptr || context == nullptr || !(length > zrv2_zero_length())) return 0;
  ZRV2_vector_2d direction;
  geometry->line_direction(direction, 1);
  const ZRV2_vector_2d unit(v.x / length, v.y / length);
  // The sign of the cross product is dropped, so opposite directions count as parallel. For a line
  // along (1, 0), v = (-3, 0) gives 0 and passes, while v = (0, 5) gives 1 and fails.
  return std::fabs(ZRV2_vector_2d::cross(direction, unit)) < context->angular_resolution ? 1 : 0;
}

// Membership is decided by comparing the address of the owning list with the system's internal
// list, so no list is walked. A list without a system gives 0.
int ZRV2_d_node::in_auxiliary_list() {
  ZRV2_idimension_system* const system = zrv2_system_of_list(owner_list);
  return system != nullptr && owner_list == &system->internal_d_list ? 1 : 0;
}

// Flag bits from 19 upwards are moved to bit 8 upwards, and bit 11 goes to bit 0. With bits 19 and
// 11 set the result is 256 + 1 = 257; with bit 20 alone it is 512.
int ZRV2_d_node::flags_summary() const { return static_cast<int>((d_flags >> 19) * 256u + ((d_flags >> 11) & 1u)); }

int ZRV2_d_node::dimension_data_code() {
  // The sign mode is the data's direction sense: 0 none, 1 aligned, 2 anti-aligned.
  return dimension_data_ != nullptr ? dimension_data_->direction_sense() : 0;
}

int ZRV2_d_node::has_signed_dimension_data() {
  const int mode = dimension_data_code();
  return mode == 1 || mode == 2 ? 1 : 0;
}

// Beyond being a renormalised DISTANCE that is not a minimum one, the answer depends on a
// manager-wide setting, so it can change without the constraint changing. A gap in the chain from
// context to manager gives 0.
int ZRV2_d_node::is_renormalised_distance() {
  if (as_renormalise() == nullptr || kind != DISTANCE || is_minimum_d_node() != 0) return 0;
  ZRV2_manager_globals* const context = kit_context();
  if (context == nullptr || context->owner == nullptr || context->owner->manager == nullptr) return 0;
  return context->owner->manager->solve_all_over_rigid() ? 1 : 0;
}

// A result of 1 means a PARALLEL was created, and then *out holds it. Every refusal returns 0 with
// *out already null. This constraint itself is neither removed nor altered here.
int ZRV2_d_node::replace_by_parallel(ZRV2_node_list* list, int force, ZRV2_d_node** out) {
  if (out != nullptr) *out = nullptr;
  if (list == nullptr || !zrv2_is_distance_line_pair(this)) return 0;
  ZRV2_g_node* const a = first_of(this);
  ZRV2_g_node* const b = second_of(this);
  if (a == b || existing_parallel() != nullptr) return 0;
  // force lifts only this check, so a PARALLEL can be made between lines already in one direction
  // class. It does not override the earlier refusals: identical ends or an existing active
  // PARALLEL still give 0.
  if (force == 0 && a->same_direction_class(b) != 0) return 0;
  // An internal PARALLEL (no owner, no holder) with identity merging: the ends' direction classes join.
  ZRV2_d_node* const parallel = new ZRV2_d_node(nullptr, a, b, list, PARALLEL, nullptr, 0);
  // The line-line constraint counts only the offset, so the PARALLEL carries the direction equation
  // and is made ready for resolution like every internal constraint. Left unprepared it counts no
  // equation: after two lines made one (COINCIDENT) the line keeps a direction of its own and is
  // over-defined once its copy takes the direction; beside a distance between lines (the member of
  // an equal-distance group) the direction is counted free, and a line held only by it is not placed.
  parallel->reset_for_evaluation(0);
  a->merge_classes_for_kind(b, PARALLEL);
  parallel->compute_alignment();
  if (out != nullptr) *out = parallel;
  return 1;
}
