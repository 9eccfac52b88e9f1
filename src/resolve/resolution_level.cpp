// Queue level of a geometry node from the constraints that govern it: how many remain, of which
// kinds and to which partners decide whether the node can be placed now and how urgently. Nothing
// is placed; a point at a tangency receives the solving value 2.0.

#include "resolve/resolution_level.h"

#include <cmath>

#include "foundation/containers/flag.h"
#include "foundation/values/vector_2d.h"
#include "geometry/curves/curve_members.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/queries/curve_help_parameters.h"
#include "graph/geometry_predicates.h"
#include "graph/rigid_collection.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/alignment_sign.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "prune/cluster_services.h"
#include "resolve/level_services.h"
#include "resolve/method_choice.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

// A variable parameter's carrier with any other status counts as still open.
constexpr int kResolvedStatus = 10;
// When both partner curves carry this flag, two line contacts count as distinct without being
// measured.
constexpr std::uint32_t kContactReadFlag = 0x20;

using zrv2_node_reads::is_circle_kind;

bool is_point_circle_kind(const ZRV2_g_node* g) {
  return g != nullptr && (g->kind() == kGKindPoint || is_circle_kind(g));
}

bool is_free_circle(ZRV2_g_node* g) { return is_circle_kind(g) && g->is_unconstrained_circle(); }

bool same_identity(const ZRV2_g_node* a, const ZRV2_g_node* b) { return zrv2_walk::same_identity_class(a, b); }

bool is_angular(ZRV2_d_node* d) { return d != nullptr && d->is_angular() != 0; }

bool in_equal_group(ZRV2_d_node* d) { return d != nullptr && d->get_equal_group_node() != nullptr; }

int measured(ZRV2_d_node* d) { return d != nullptr ? d->measured_kind() : -1; }

// The solving partner: the owner of the partner link, or the set that holds it.
ZRV2_g_node* solving_partner(ZRV2_h_node* link) {
  return link != nullptr && link->partner != nullptr ? link->partner->owner_solving_node() : nullptr;
}

double linear_resolution_of(ZRV2_g_node* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }

double angular_resolution_of(ZRV2_g_node* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }

// The inputs of one classification with the per-link quantities the tests read.
struct Input {
  ZRV2_h_node* link = nullptr;
  ZRV2_d_node* d = nullptr;
  ZRV2_g_node* partner = nullptr;  // P
  ZRV2_g_node* solving = nullptr;  // S
  ZRV2_g_node* own = nullptr;      // O
  int centre = 0;                  // c
};

Input describe(ZRV2_g_node* node, ZRV2_h_node* link) {
  Input in;
  in.link = link;
  in.d = constraint_of(link);
  in.partner = far_node(link);
  // The partner is the far node of the constraint, while the solving node may be a set that holds
  // it. Geometric tests read the partner, and pending tests read the solving node.
  in.solving = solving_partner(link);
  in.own = link != nullptr ? link->owner_node() : nullptr;
  in.centre = link != nullptr ? link->is_centre_link(node) : 0;
  return in;
}

// Axis class of a SYMMETRY whose star is not yet reduced: minus the direction class of its axis.
int axis_class(ZRV2_d_node* d) {
  // 0 means that there is no class to compare, so callers must exclude it before testing two
  // results for equality.
  if (d == nullptr || d->kind != SYMMETRY || d->star_in_state_1_or_3() != 0) return 0;
  ZRV2_g_node* const axis = d->star_end_forward();
  // The sign is flipped so that a plain equality test finds a line of the opposite class: an axis
  // of class 4 gives -4 and matches a line of class -4.
  return axis != nullptr ? -axis->direction_class : 0;
}

// Contact side test of a circle: a help point on the circle lying away from the partner.
bool contact_side_open(ZRV2_g_node* node, const Input& x, ZRV2_g_node* q) {
  ZRV2_geometry* const circle = node->geometry_object();
  ZRV2_geometry* const partner = q != nullptr ? q->geometry_object() : nullptr;
  ZRV2_dimension_data* const data = x.d != nullptr ? x.d->dimension_data() : nullptr;
  // Without a circle, partner or data no side can be judged, and the contact does not count as
  // open.
  if (circle == nullptr || partner == nullptr || data == nullptr) return false;
  ZRV2_vector_2d c;
  circle->circle_center(c, 1);
  ZRV2_vector_2d f;
  const int k = q->kind();
  if (k == kGKindParametric || k == kGKindSpline || k == kGKindConic || k == kGKindOffsetParametric) {
    double start = 0.0;
    // The stored help parameter is handed to the projection as its start value; 0.0 stands if
    // nothing is written.
    data->help_parameter_on(partner, &start);
    double t = start;
    zrv2_project_point_to_curve(partner, c, start, &t, &f);
  } else {
    zrv2_project_point_to_geometry(f, c, partner, nullptr);
  }
  ZRV2_vector_2d h;
  data->help_point_position_on(h, circle);
  // f is the partner's point found from the centre and h the help point on the circle. With c (0,
  // 0), f (5, 0) and h (-2, 0) the product is -10, so the contact lies away from the partner; h
  // (2, 0) gives 10 and it faces the partner. A right angle gives 0 and counts as away.
  const double dot = (f.x - c.x) * (h.x - c.x) + (f.y - c.y) * (h.y - c.y);
  return dot < linear_resolution_of(node);
}

// A fallback answer when the placement depends on neighbours still open.
int fallback_level(ZRV2_g_node* node, const Input& a, const Input& b, bool both_distances, bool no_joining) {
  if (a.partner != nullptr && b.partner != nullptr && a.partner->kind() == kGKindLine &&
      b.partner->kind() == kGKindLine) {
    // Only a point at two distances from lines, with no constraint joining their clusters, has the
    // angle between the lines examined. That is the one way this fallback can answer -1.
    if (node->kind() == kGKindPoint && both_distances && no_joining)
      return node->two_line_point_level(a.partner, b.partner);
    return 2;
  }
  // A line through two coincident partners gets 2 only if both links belong to the same node or
  // identity class.
  if (node->kind() == kGKindLine && a.d != nullptr && b.d != nullptr && a.d->kind == COINCIDENT &&
      b.d->kind == COINCIDENT && same_identity(a.own, b.own))
    return 2;
  if (is_angular(a.d) || is_angular(b.d)) return 2;
  return 1;
}

}  // namespace

// ---- The level ----

namespace {

// One kept input.
int level_one_input(ZRV2_g_node* node, const Input& in, int look_ahead, int equal_count, int variable_count,
                    ZRV2_stack<ZRV2_h_node>& equal_inputs, ZRV2_stack<ZRV2_h_node>& variable_inputs) {
  // d is not null here, because links without a constraint were dropped before the inputs were
  // counted.
  ZRV2_d_node* const d = in.d;
  if (d->kind == CP_DEPENDENCE) return 0;
  // A single constraint between two lines has to be angular; any other kind is refused even
  // without look-ahead.
  if (node->kind() == kGKindLine && in.partner != nullptr && in.partner->kind() == kGKindLine && !is_angular(d))
    return -1;
  // The refusals come before this exit and the questions about open neighbours after it. With
  // look_ahead 0 a caller therefore learns only whether the inputs are acceptable; the other level
  // functions split their work the same way.
  if (look_ahead == 0) return 0;
  if (zrv2_midpoint_star_pending(node, in.solving) != 0) return 2;
  if (d->kind == EQUAL_RELATIVE_TRANSFORM_END) return 1;
  // One constraint takes up all the freedom of the node. The answer is 3, lowered to 2 when the
  // counterpart across the star exists and this node compares below it.
  if (node->is_offset_g_node() == 0 && node->freedom_count == d->equation_count()) {
    switch (d->kind) {
      case SYMMETRY:
      case PATTERN: {
        ZRV2_g_node* const mirror = in.link->star_partner();
        return mirror != nullptr && node->compare_value_state(mirror) < 0 ? 2 : 3;
      }
      case AXIS_SYMMETRY:
      case EQUAL_RELATIVE_TRANSFORM_CEN: {
        ZRV2_g_node* const star = d->get_star_node();
        ZRV2_g_node* end = zrv2_star_first_end(star);
        // The first end may be this very node, and comparing it with itself would say nothing
        // about the counterpart.
        if (end == nullptr || end == node) end = zrv2_star_second_end(star);
        return end != nullptr && node->compare_value_state(end) < 0 ? 2 : 3;
      }
      default:
        return 3;
    }
  }
  // An offset node depends on its root, so it gets 2 while the outer node that holds the root is
  // pending.
  if (node->is_offset_g_node() != 0) {
    ZRV2_g_node* const root = node->get_offset_root();
    ZRV2_g_node* const holder = root != nullptr ? root->outer_node() : nullptr;
    if (holder != nullptr && zrv2_node_pending(holder) != 0) return 2;
  }
  if (equal_count > 0) {
    // The mark keeps a group that several inputs share from being asked twice: three inputs in two
    // groups push two entries.
    ZRV2_flag mark(node->context != nullptr ? &node->context->flag_pool : nullptr);
    ZRV2_stack<ZRV2_g_node> groups;
    for (std::size_t i = 0; i < equal_inputs.count(); ++i) {
      ZRV2_d_node* const e = constraint_of(equal_inputs.at(i));
      ZRV2_g_node* const group = e != nullptr ? e->get_equal_group_owner() : nullptr;
      if (group == nullptr || mark.is_marked(group)) continue;
      mark.mark(group);
      groups.push(group);
    }
    int pending = 0;
    for (std::size_t i = 0; i < groups.count(); ++i) {
      // The loop goes on after a pending member is found because every marked group must be
      // cleared before the flag is released. Stopping early would leave marks behind.
      mark.clear_mark(groups.at(i));
      if (pending == 0 && groups.at(i)->has_pending_member(node) != 0) pending = 1;
    }
    mark.release();
    if (pending != 0) return 2;
  }
  if (variable_count > 0) {
    for (std::size_t i = 0; i < variable_inputs.count(); ++i) {
      ZRV2_d_node* const v = constraint_of(variable_inputs.at(i));
      // A variable parameter carried by a geometry node that is not yet resolved holds this node
      // back at 2. A carrier of another node type does not.
      ZRV2_node* const carrier = v != nullptr ? v->get_var_para_node() : nullptr;
      ZRV2_g_node* const g = carrier != nullptr ? carrier->as_g_node() : nullptr;
      if (g != nullptr && g->status != kResolvedStatus) return 2;
    }
  }
  return 0;
}

// The degeneracy tests of two inputs by the node's kind: true rejects.
bool two_inputs_degenerate(ZRV2_g_node* node, const Input& a, const Input& b, bool free_circle) {
  const int kind = node->kind();
  if (kind == kGKindLine) {
    // Two partners of one defining class can serve a line only if one constraint is angular and
    // the other is not. Two of the same sort would repeat each other or conflict.
    if (a.partner->same_defining_class(b.partner) != 0) {
      if (is_angular(a.d) == is_angular(b.d)) return true;
    } else if (same_identity(a.partner, b.partner)) {
      // Two contacts with the same curve need different contact places; otherwise the second adds
      // nothing.
      if (zrv2_line_contacts_distinct(a.link, b.link) == 0) return true;
    }
    const bool sym_a = a.d->kind == SYMMETRY || a.d->kind == AXIS_SYMMETRY;
    const bool sym_b = b.d->kind == SYMMETRY || b.d->kind == AXIS_SYMMETRY;
    // Two symmetries are refused only when neither star is in state 2 or 3; one such star is
    // enough to pass.
    if (sym_a && sym_b && a.d->star_in_state_2_or_3() == 0 && b.d->star_in_state_2_or_3() == 0) return true;
    const int ma = measured(a.d);
    const int mb = measured(b.d);
    if (ma == PATTERN && mb == DISTANCE) return a.d->star_in_state_2_or_3() == 0;
    if (mb == PATTERN && ma == DISTANCE) return b.d->star_in_state_2_or_3() == 0;
    return false;
  }
  // Kinds other than lines, points and circles have no degeneracy test and pass.
  if (!is_point_circle_kind(node)) return false;
  if (free_circle) {
    // If one constraint already fixes the centre, a second link to the centre leaves the radius
    // undetermined.
    if ((b.d->is_centre_fixing_kind() != 0 && a.centre == 1) || (a.d->is_centre_fixing_kind() != 0 && b.centre == 1))
      return true;
    // Repeats count only between links of the same role: a centre link and a contact with the same
    // partner can stand together. Two centre links are refused, and two contacts are refused when
    // they fall on the same side of the circle.
    if (a.partner->same_defining_class(b.partner) != 0 && a.centre == b.centre) {
      if (a.centre == 1 || zrv2_circle_contacts_distinct(a.link, b.link) == 0) return true;
    } else if (same_identity(a.partner, b.partner) && a.centre == b.centre) {
      if (zrv2_point_contacts_distinct(a.link, b.link) == 0) return true;
    }
    // For a free circle a symmetry paired with a distance is refused in either order.
    if ((a.d->kind == SYMMETRY && measured(b.d) == DISTANCE) || (measured(a.d) == DISTANCE && b.d->kind == SYMMETRY))
      return true;
    return false;
  }
  // From here on the node is a point or a circle not treated as free, so only its position is
  // sought. A class of 0 is left out so that two constraints without an axis do not match each
  // other.
  const int a1 = axis_class(a.d);
  const int a2 = axis_class(b.d);
  if (a1 != 0 && a1 == a2) return true;
  if (a1 != 0 && b.partner->kind() == kGKindLine && a1 == b.partner->direction_class) return true;
  if (a2 != 0 && a.partner->kind() == kGKindLine && a2 == a.partner->direction_class) return true;
  if (a.partner->same_defining_class(b.partner) != 0) return true;
  if (same_identity(a.partner, b.partner) && zrv2_point_contacts_distinct(a.link, b.link) == 0) return true;
  return false;
}

int level_two_inputs(ZRV2_g_node* node, const Input& a, const Input& b, int look_ahead, int equal_count,
                     int variable_count) {
  const int kind = node->kind();
  const int method = node->resolution_method;
  // Method 1 accepts a line with two inputs before the degeneracy tests, so this answer never
  // becomes -1.
  if (kind == kGKindLine && method == 1) return 0;
  // Method 1 rules out the free-circle treatment, and method 5 allows it only when the circle's
  // cluster is resolvable. The result selects the branch of the degeneracy tests.
  const bool free_circle = is_free_circle(node) && method != 1 &&
                           (method != 5 || node->circle_cluster_resolvable(node->support_relation) != 0);
  // Both partners are dereferenced in there without a check; the caller has already refused inputs
  // with a null partner.
  if (two_inputs_degenerate(node, a, b, free_circle)) return -1;
  if (look_ahead == 0) return 0;
  // Variable links, equal groups and set-aside inputs give 1 at once, without looking at the
  // partners' state.
  if (a.d->has_variable_link() != 0 || b.d->has_variable_link() != 0 || in_equal_group(a.d) || in_equal_group(b.d) ||
      equal_count > 0 || variable_count > 0 || (method == 5 && free_circle))
    return 1;
  if (is_circle_kind(node)) {
    ZRV2_geometry* const circle = node->geometry_object();
    ZRV2_dimension_data* const data_a = a.d->dimension_data();
    ZRV2_dimension_data* const data_b = b.d->dimension_data();
    // One input places the centre and the other has a help point on the circle. If that point
    // faces away from the partner, the level is 1; if it faces the partner, the tests below
    // decide.
    if (a.centre == 1 && data_b != nullptr && circle != nullptr && data_b->has_help_point_on(circle) != 0) {
      if (contact_side_open(node, b, b.partner)) return 1;
    } else if (b.centre == 1 && data_a != nullptr && circle != nullptr && data_a->has_help_point_on(circle) != 0) {
      if (contact_side_open(node, a, a.partner)) return 1;
    }
  }
  const bool both_distances = measured(a.d) == DISTANCE && measured(b.d) == DISTANCE;
  if (both_distances) {
    ZRV2_stack<ZRV2_d_node> joining;
    // Fills joining with the constraints found between the two partners' clusters, which the loop
    // below searches for a tangency.
    const bool anchored = zrv2_constraints_between_clusters(a.own, b.own, a.partner, b.partner, joining) != 0;
    ZRV2_d_node* first = nullptr;
    for (std::size_t i = 0; i < joining.count(); ++i) {
      ZRV2_d_node* const t = joining.at(i);
      // A constraint with a variable link or in an equal group is no basis for a tangency or for
      // going on.
      if (t == nullptr || t->has_variable_link() != 0 || in_equal_group(t)) continue;
      if (first == nullptr) first = t;
      if (node->is_tangency_point(a.partner, b.partner, t, a.d, b.d)) {
        // The solving value is set on the node itself, so this query has a side effect. The return
        // skips the pending tests, and the point gets 0 even while its partners are open.
        node->set_solve_value(2.0);
        return 0;
      }
    }
    bool go_on = a.partner->is_fixed_direct() && b.partner->is_fixed_direct();
    // Only the first usable joining constraint is looked at, and neither of its ends may be a free
    // circle, whose radius could still change.
    if (!go_on && first != nullptr && !is_free_circle(first->first_end) && !is_free_circle(first->second_end))
      go_on = true;
    // Without two fixed partners or a usable joining constraint, the clusters must be anchored and
    // neither partner may be a free circle.
    if (!go_on && (!anchored || is_free_circle(a.partner) || is_free_circle(b.partner)))
      return fallback_level(node, a, b, both_distances, joining.empty());
    // A point on two ellipses never gets 0 from this branch, whatever the state of the partners.
    if (kind == kGKindPoint && a.partner->kind() == kGKindEllipse && b.partner->kind() == kGKindEllipse) return 1;
    if (zrv2_node_pending(a.solving) != 0 || zrv2_node_pending(b.solving) != 0) return 1;
    return 0;
  }
  ZRV2_g_node* x1 = nullptr;
  ZRV2_g_node* y1 = nullptr;
  ZRV2_g_node* x2 = nullptr;
  ZRV2_g_node* y2 = nullptr;
  // For inputs that are not both distances, the nodes that must be ready come from the midpoint
  // star where there is one; otherwise x is the solving node's outer node and y is null.
  zrv2_midpoint_star_prerequisites(node, a.solving, &x1, &y1);
  zrv2_midpoint_star_prerequisites(node, b.solving, &x2, &y2);
  if (is_circle_kind(node) && a.partner->kind() == kGKindPoint && b.partner->kind() == kGKindPoint) {
    const Input* coincident = nullptr;
    if (a.d->kind == CONCENTRIC && b.d->kind == COINCIDENT) coincident = &b;
    if (b.d->kind == CONCENTRIC && a.d->kind == COINCIDENT) coincident = &a;
    // A circle concentric with one point and passing through another gets 3 when the point it
    // passes through has a support mode other than 0.
    if (coincident != nullptr && coincident->partner->support_mode() != 0) return 3;
  }
  // x2 is tested only if it differs from x1, since both inputs may lead to the same node.
  if (zrv2_node_pending(x1) != 0 || (x2 != x1 && zrv2_node_pending(x2) != 0) || zrv2_node_pending(y1) != 0 ||
      zrv2_node_pending(y2) != 0)
    return fallback_level(node, a, b, false, true);
  const int ma = measured(a.d);
  const int mb = measured(b.d);
  // A distance paired with a midpoint star needs its nodes anchored to each other as well as not
  // pending; any other pair is done at this stage.
  if ((ma == DISTANCE && mb == MIDSTAR_CEN) || (ma == MIDSTAR_CEN && mb == DISTANCE))
    return zrv2_nodes_anchored(x1, x2, y1, y2) != 0 ? 0 : 1;
  return 0;
}

int level_three_circle(ZRV2_g_node* node, const Input (&in)[3], int look_ahead) {
  auto same = [&](int i, int j) { return in[i].partner->same_defining_class(in[j].partner) != 0; };
  // Three partners of one defining class are refused whatever the contacts; two of one class are
  // still examined pair by pair below.
  if (same(0, 1) && same(0, 2)) return -1;
  for (int i = 0; i < 3; ++i) {
    // The step modulo 3 visits the pairs 0-1, 1-2 and 2-0, each once.
    const int j = (i + 1) % 3;
    if (same(i, j) && in[i].centre == 0 && in[j].centre == 0 &&
        zrv2_circle_contacts_distinct(in[i].link, in[j].link) == 0)
      return -1;
  }
  // Three centre links say nothing about the radius.
  if (in[0].centre == 1 && in[1].centre == 1 && in[2].centre == 1) return -1;
  if (node->three_constraint_circle_blocked(in[0].link, in[1].link, in[2].link) != 0) return -1;
  if (look_ahead == 0) return 0;
  for (const Input& x : in)
    if (zrv2_node_pending(x.solving) != 0) return 1;
  // Each flag tells whether two solving nodes have a common constraint partner, which ties their
  // relative position without either being fixed.
  const bool sh12 = zrv2_find_shared_constraint_partner(in[0].solving, in[1].solving, 0) != nullptr;
  const bool sh23 = zrv2_find_shared_constraint_partner(in[1].solving, in[2].solving, 0) != nullptr;
  const bool sh31 = zrv2_find_shared_constraint_partner(in[2].solving, in[0].solving, 0) != nullptr;
  const bool f1 = in[0].partner->is_fixed_or_frozen() != 0;
  const bool f2 = in[1].partner->is_fixed_or_frozen() != 0;
  const bool f3 = in[2].partner->is_fixed_or_frozen() != 0;
  if (f1 && f2 && f3) return 0;
  if (sh12 && sh23 && sh31) return 0;
  // Two fixed partners need no tie between themselves, but the third must be tied to both. With
  // partners 1 and 2 fixed, sh23 and sh31 are required and sh12 is not.
  if ((f1 && f2 && sh23 && sh31) || (f2 && f3 && sh31 && sh12) || (f3 && f1 && sh12 && sh23)) return 0;
  return 1;
}

int level_line_many(ZRV2_stack<ZRV2_h_node>& kept, int look_ahead) {
  int equations = 0;
  int angular = 0;
  for (std::size_t i = 0; i < kept.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(kept.at(i));
    if (d == nullptr) continue;
    equations += d->equation_count();
    if (is_angular(d) || d->star_in_state_2_or_3() != 0) ++angular;
  }
  // Angular equations are left out because they may repeat a direction already given, while a line
  // has just one further freedom, its offset. Three angular constraints and one distance of one
  // equation each give 4 - 3 = 1 and pass; one angular and two distances give 3 - 1 = 2 and are
  // refused.
  if (equations - angular > 1) return -1;
  if (look_ahead == 0) return 0;
  for (std::size_t i = 0; i < kept.count(); ++i) {
    ZRV2_d_node* const d = constraint_of(kept.at(i));
    // A variable link on an angular constraint does not raise the level.
    if (d != nullptr && !is_angular(d) && d->has_variable_link() != 0) return 1;
  }
  return 0;
}

}  // namespace

// Sorts the links, puts the remaining ones back and chooses the test by their number. -1 refuses
// the inputs, 0 reports no obstacle found, and 1 to 3 grade the other cases. The caller's stack is
// changed: equal-parameter, variable, loop-spoke and own dependence links, and those without a
// constraint, are gone afterwards.
int ZRV2_g_node::constructive_resolution_level(ZRV2_stack<ZRV2_h_node>& inputs, int look_ahead) {
  ZRV2_stack<ZRV2_h_node> equal_inputs;
  ZRV2_stack<ZRV2_h_node> variable_inputs;
  ZRV2_stack<ZRV2_h_node> kept;  // popped order: the first input is the oldest here
  while (!inputs.empty()) {
    ZRV2_h_node* const link = inputs.pop();
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    if (zrv2_is_equal_parameter_value_member(d)) {
      equal_inputs.push(link);
    } else if (d->is_variable_parameter() != 0) {
      variable_inputs.push(link);
    } else if (d->is_loop_spoke() != 0 || (d->kind == RESOLVING_DEPENDENCE && zrv2_dependence_first_end(d) == this)) {
      continue;
    } else {
      kept.push(link);
    }
  }
  // Back in the earlier order: the first input on top again.
  for (std::size_t i = 0; i < kept.count(); ++i) inputs.push(kept.at(i));
  const std::size_t n = inputs.count();
  const int equal_count = static_cast<int>(equal_inputs.count());
  const int variable_count = static_cast<int>(variable_inputs.count());
  // Equal or variable inputs alone do not count: with nothing kept the level is 0.
  if (n == 0) return 0;
  const int k = kind();
  if (n == 1) {
    const Input a = describe(this, inputs.at(0));
    return level_one_input(this, a, look_ahead, equal_count, variable_count, equal_inputs, variable_inputs);
  }
  if (n == 2) {
    const Input a = describe(this, inputs.at(0));
    const Input b = describe(this, inputs.at(1));
    if (a.partner == nullptr || b.partner == nullptr) return -1;
    return level_two_inputs(this, a, b, look_ahead, equal_count, variable_count);
  }
  // This stands before the counts of three and four because a line is judged by its equations,
  // however many links carry them.
  if (k == kGKindLine) return level_line_many(inputs, look_ahead);
  if (n == 3) {
    const Input in[3] = {describe(this, inputs.at(0)), describe(this, inputs.at(1)), describe(this, inputs.at(2))};
    for (const Input& x : in)
      if (x.partner == nullptr) return -1;
    if (k == kGKindPoint || k == kGKindEllipse) {
      // The equal-distance test applies to points only; ellipses with three inputs go straight to
      // the pending tests.
      if (k == kGKindPoint && zrv2_equal_distance_degenerate(in[0].link, in[1].link, in[2].link) != 0) return -1;
      if (look_ahead == 0) return 0;
      for (const Input& x : in)
        if (zrv2_node_pending(x.solving) != 0 || (x.solving != nullptr && x.solving->is_ert_star() != 0)) return 1;
      return 0;
    }
    if (k == kGKindCircle || k == kGKindFixedRadiusCircle) return level_three_circle(this, in, look_ahead);
    // Any other kind has no method for three inputs.
    return -1;
  }
  // Four inputs are judged only by whether their solving partners are pending, for any kind but a
  // line, and look_ahead is not consulted.
  if (n == 4) {
    for (std::size_t i = 0; i < 4; ++i)
      if (zrv2_node_pending(solving_partner(inputs.at(i))) != 0) return 1;
    return 0;
  }
  return -1;
}

// ---- Predicates ----

int ZRV2_g_node::two_line_point_level(ZRV2_g_node* l, ZRV2_g_node* m) {
  ZRV2_geometry* const gl = l != nullptr ? l->geometry_object() : nullptr;
  ZRV2_geometry* const gm = m != nullptr ? m->geometry_object() : nullptr;
  if (gl == nullptr || gm == nullptr) return -1;
  ZRV2_vector_2d u, v;
  gl->line_direction(u, 1);
  gm->line_direction(v, 1);
  const double lu = ZRV2_vector_2d::length(u);
  const double lv = ZRV2_vector_2d::length(v);
  // Dividing by both lengths gives the sine of the angle, which the angular resolution can be
  // compared with: (2, 0) and (0, 3) give 6 / 6 = 1. A zero-length direction gives 0 and is
  // handled as parallel.
  const double cross = lu > 0.0 && lv > 0.0 ? ZRV2_vector_2d::cross(u, v) / (lu * lv) : 0.0;
  // Parallel lines have no single crossing point, so a support mode on either line refuses the
  // point, and otherwise the level is 1.
  if (std::fabs(cross) < angular_resolution_of(this)) return l->support_mode() != 0 || m->support_mode() != 0 ? -1 : 1;
  return 2;
}

bool ZRV2_g_node::is_tangency_point(ZRV2_g_node* p1, ZRV2_g_node* p2, ZRV2_d_node* tangent, ZRV2_d_node* d1,
                                    ZRV2_d_node* d2) {
  if (kind() != kGKindPoint || tangent == nullptr || d1 == nullptr || d2 == nullptr) return false;
  if (tangent->kind != TANGENT || d1->kind != COINCIDENT || d2->kind != COINCIDENT) return false;
  ZRV2_g_node* const e1 = tangent->first_end;
  ZRV2_g_node* const e2 = tangent->second_end;
  if (e1 == nullptr || e2 == nullptr) return false;
  // A tangency qualifies only if neither of its ends has a distance constraint to either partner,
  // hence the four lookups.
  if (e1->find_constraint(DISTANCE, p1, 0) != nullptr) return false;
  if (e1->find_constraint(DISTANCE, p2, 0) != nullptr) return false;
  if (e2->find_constraint(DISTANCE, p1, 0) != nullptr) return false;
  if (e2->find_constraint(DISTANCE, p2, 0) != nullptr) return false;
  return true;
}

// Answers 0 for one shared contact and also when the contacts cannot be determined, so callers
// that refuse on 0 also refuse the unknown case.
int zrv2_circle_contacts_distinct(ZRV2_h_node* la, ZRV2_h_node* lb) {
  ZRV2_d_node* const da = constraint_of(la);
  ZRV2_d_node* const db = constraint_of(lb);
  if (da == nullptr || db == nullptr) return 0;
  if (da->kind == EQUAL_RADIUS || db->kind == EQUAL_RADIUS) return 1;
  ZRV2_g_node* const pa = far_node(la);
  ZRV2_g_node* const pb = far_node(lb);
  // With both alignments open the contact sides are undecided, and only the identity of the
  // partners can tell the contacts apart.
  if (zrv2_d_node_alignment_open(da) != 0 && zrv2_d_node_alignment_open(db) != 0) return same_identity(pa, pb) ? 0 : 1;
  ZRV2_g_node* const node = la->owner_node();
  ZRV2_geometry* const circle = node != nullptr ? node->geometry_object() : nullptr;
  if (circle == nullptr || pa == nullptr || pb == nullptr) return 0;
  auto contact = [&](ZRV2_d_node* d, ZRV2_g_node* partner, ZRV2_vector_2d& out) {
    ZRV2_dimension_data* const data = d->dimension_data();
    // A stored help point on the circle takes precedence; without one, the circle's closest point
    // to the partner stands in for the contact.
    if (data != nullptr && data->has_help_point_on(circle) != 0) {
      data->help_point_position_on(out, circle);
      return;
    }
    ZRV2_vector_2d on_partner;
    zrv2_closest_points(on_partner, out, circle, partner->geometry_object(), nullptr);
  };
  ZRV2_vector_2d c, ha, hb;
  circle->circle_center(c, 1);
  contact(da, pa, ha);
  contact(db, pb, hb);
  const double dot = (ha.x - c.x) * (hb.x - c.x) + (ha.y - c.y) * (hb.y - c.y);
  // Contacts less than a right angle apart, seen from the centre, count as one. Around (0, 0), (1,
  // 0) and (0.6, 0.8) give 0.6 and answer 0, while (1, 0) and (0, 1) give 0 and answer 1.
  return dot > 0.0 ? 0 : 1;
}

int zrv2_line_contacts_distinct(ZRV2_h_node* la, ZRV2_h_node* lb) {
  ZRV2_d_node* const da = constraint_of(la);
  ZRV2_d_node* const db = constraint_of(lb);
  ZRV2_g_node* const pa = far_node(la);
  ZRV2_g_node* const pb = far_node(lb);
  if (da == nullptr || db == nullptr || zrv2_is_curve_node(pa) == 0 || zrv2_is_curve_node(pb) == 0) return 0;
  if (measured(da) != DISTANCE || measured(db) != DISTANCE) return 1;
  if ((pa->flags & kContactReadFlag) != 0 && (pb->flags & kContactReadFlag) != 0) return 1;
  ZRV2_geometry* const own_a = la->owner_node() != nullptr ? la->owner_node()->geometry_object() : nullptr;
  ZRV2_geometry* const own_b = lb->owner_node() != nullptr ? lb->owner_node()->geometry_object() : nullptr;
  double ta = 0.0;
  double tb = 0.0;
  const int ok_a = zrv2_measure_with_help_points(ta, pa->geometry_object(), da->dimension_data(), own_a);
  const int ok_b = zrv2_measure_with_help_points(tb, pb->geometry_object(), db->dimension_data(), own_b);
  // Both parameters are compared on the first partner's geometry, so the test makes sense only for
  // partners of the same curve. A failed measurement leaves the contacts distinct, unlike in the
  // point test below.
  if (ok_a != 0 && ok_b != 0 && pa->geometry_object()->parameters_coincide(ta, tb)) return 0;
  return 1;
}

int zrv2_point_contacts_distinct(ZRV2_h_node* la, ZRV2_h_node* lb) {
  ZRV2_d_node* const da = constraint_of(la);
  ZRV2_d_node* const db = constraint_of(lb);
  ZRV2_g_node* const pa = far_node(la);
  ZRV2_g_node* const pb = far_node(lb);
  if (da == nullptr || db == nullptr || zrv2_is_curve_node(pa) == 0 || zrv2_is_curve_node(pb) == 0) return 0;
  ZRV2_geometry* const ga = pa->geometry_object();
  ZRV2_geometry* const gb = pb->geometry_object();
  // Different geometry objects count as distinct without measuring.
  if (ga != gb) return 1;
  ZRV2_geometry* const own_a = la->owner_node() != nullptr ? la->owner_node()->geometry_object() : nullptr;
  ZRV2_geometry* const own_b = lb->owner_node() != nullptr ? lb->owner_node()->geometry_object() : nullptr;
  double ta = 0.0;
  double tb = 0.0;
  if (zrv2_measure_with_help_points(ta, ga, da->dimension_data(), own_a) == 0) return 0;
  if (zrv2_measure_with_help_points(tb, gb, db->dimension_data(), own_b) == 0) return 0;
  ZRV2_vector_2d qa, qb;
  ga->evaluate(ta, &qa, nullptr, nullptr, 1, 0);
  gb->evaluate(tb, &qb, nullptr, nullptr, 1, 0);
  // Positions are compared instead of parameters, so the two end parameters of a closed curve
  // count as one contact.
  return ZRV2_vector_2d::distance(qa, qb) < linear_resolution_of(pa) ? 0 : 1;
}

// By default x is s itself and y is null. When s is a star whose constraint is MIDSTAR_CEN, the
// nodes it depends on replace them: the other end with the constraint's first end, or both star
// ends if no other end is found.
void zrv2_midpoint_star_prerequisites(ZRV2_g_node* node, ZRV2_g_node* s, ZRV2_g_node** x, ZRV2_g_node** y) {
  ZRV2_g_node* rx = s;
  ZRV2_g_node* ry = nullptr;
  ZRV2_d_node* const star_constraint = s != nullptr && s->is_star_kind() ? zrv2_star_constraint(s) : nullptr;
  if (star_constraint != nullptr && star_constraint->kind == MIDSTAR_CEN) {
    rx = zrv2_star_other_end(s, node);
    if (rx != nullptr) {
      ry = star_constraint->first_end;
    } else {
      rx = zrv2_star_first_end(s);
      ry = zrv2_star_second_end(s);
    }
  }
  // Each result is raised to its outer node, because the readiness of the enclosing set is what
  // callers ask about.
  if (rx != nullptr) rx = rx->outer_node();
  if (ry != nullptr) ry = ry->outer_node();
  if (x != nullptr) *x = rx;
  if (y != nullptr) *y = ry;
}

int zrv2_midpoint_star_pending(ZRV2_g_node* node, ZRV2_g_node* s) {
  ZRV2_g_node* x = nullptr;
  ZRV2_g_node* y = nullptr;
  zrv2_midpoint_star_prerequisites(node, s, &x, &y);
  return zrv2_node_pending(x) != 0 || zrv2_node_pending(y) != 0 ? 1 : 0;
}

int zrv2_equal_distance_degenerate(ZRV2_h_node* la, ZRV2_h_node* lb, ZRV2_h_node* lc) {
  ZRV2_h_node* first = nullptr;
  ZRV2_h_node* second = nullptr;
  ZRV2_h_node* third = nullptr;
  ZRV2_stack<ZRV2_h_node> links;
  // Pushing in reverse leaves la on top, so the links keep the order of the arguments.
  links.push(lc);
  links.push(lb);
  links.push(la);
  if (zrv2_equal_pair_and_third(links, &first, &second, &third) == 0) return 0;
  ZRV2_g_node* const q1 = far_node(first);
  ZRV2_g_node* const q2 = far_node(second);
  ZRV2_g_node* const q3 = far_node(third);
  if (q3 == nullptr || q3->kind() != kGKindLine) return 0;
  ZRV2_g_node* const line = zrv2_common_coincident_line(q1, q2, nullptr, nullptr);
  // The two equal partners lie on a common line and the third is a line of the opposite direction
  // class; only this combination is reported as degenerate.
  return line != nullptr && line->opposite_direction_class(q3) != 0 ? 1 : 0;
}

int zrv2_nodes_anchored(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* d) {
  ZRV2_g_node* const nodes[4] = {a, b, c, d};
  bool all_fixed = true;
  // Null nodes are skipped as if fixed, so four nulls count as anchored.
  for (ZRV2_g_node* g : nodes)
    if (g != nullptr && g->is_fixed_or_frozen() == 0) all_fixed = false;
  if (all_fixed) return 1;
  for (ZRV2_g_node* g : nodes) {
    if (g == nullptr || g->is_fixed_or_frozen() != 0) continue;
    int anchors = 0;
    for (ZRV2_g_node* f : nodes)
      if (f != nullptr && f != g && f->is_fixed_or_frozen() != 0 &&
          zrv2_find_shared_constraint_partner(g, f, 0) != nullptr)
        ++anchors;
    // Each node that is not fixed must share a constraint partner with at least two fixed ones.
    // With a and b fixed and d null, c passes when tied to both and fails when tied to a alone.
    if (anchors < 2) return 0;
  }
  return 1;
}
