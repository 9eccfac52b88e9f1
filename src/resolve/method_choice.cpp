// Choosing the resolution method of a geometry node: its active links are counted by the freedoms
// they take (the constraint census) and a fixed sequence of tests decides; the first test that
// decides gives the method code.

#include "resolve/method_choice.h"

#include "evaluate/model_statistics.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "manager/auto_flag.h"
#include "manager/stack.h"
#include "nodes/ap_node.h"
#include "nodes/constraint_kinds.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/offset_family.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/r_node.h"
#include "nodes/relation_enquiries.h"
#include "numeric/local_subdiagram.h"
#include "prune/constraint_census.h"
#include "profile/hxb_provider.h"
#include "prune/link_tests.h"
#include "resolve/spline_computing_object.h"
#include "resolve/spline_resolved_set.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;
using zrv2_walk::for_active_links;

using zrv2_constraint_kinds::is_angular_kind;
using zrv2_kinds::is_circle_kind;
using zrv2_kinds::is_curve_kind;
// Kind 46 lies between the two ranges and is left out, so they must not be merged into one range
// from 41 to 50.
bool is_derivative_kind(int kind) { return (kind >= 41 && kind <= 45) || (kind >= 47 && kind <= 50); }
bool is_star_kind_constraint(int kind) {
  return kind == SYMMETRY || kind == PATTERN || kind == EQUAL_RELATIVE_TRANSFORM_END;
}

int cf_node_count(ZRV2_g_node* g) { return g->cf_links != nullptr ? g->cf_links->total_count : 0; }

// The hold flag of the first entry of the node's r_node list.
bool first_r_node_held(ZRV2_g_node* g) {
  if (g->r_links == nullptr || g->r_links->head == nullptr) return false;
  ZRV2_v_node* const r = static_cast<ZRV2_ap_node*>(g->r_links->head)->node();
  return r != nullptr && (r->flags & ZRV2_v_node::kHoldFlag) != 0;
}

// One of the nodes derived from g (offset nodes, recursively, and copies) is fixed or frozen.
bool derived_node_fixed(ZRV2_g_node* g) {
  if (zrv2_has_fixed_offset(g) != 0) return true;
  // Only copies count in this walk, since offset nodes were asked about above. The index runs
  // until attached_node answers null.
  for (int i = 0;; ++i) {
    ZRV2_g_node* const attached = g->attached_node(i);
    if (attached == nullptr) return false;
    if (attached != g && attached->is_copy_g_node() != 0 && attached->is_fixed_or_frozen() != 0) return true;
  }
}

// Step 10: a renormalise constraint waits for a non-rigid set that is not resolved yet.
bool waits_for_scalable_set(ZRV2_g_node* g) {
  const ZRV2_model_statistics* const stats = g->global_data;
  // With both counts at zero no link has to be walked; a node without statistics is treated the
  // same way.
  if (stats == nullptr || (stats->scalable_sets <= 0 && stats->uni_scalable_sets <= 0)) return false;
  bool waits = false;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (waits || d == nullptr || d->is_renormalise() == 0) return;
    ZRV2_d_node* const renormalised = d->get_renormalised_node_2();
    ZRV2_g_node* const first = renormalised != nullptr ? renormalised->first_end_node() : nullptr;
    if (first != nullptr && first->is_non_rigid_set() != 0 && first->status != RESOLVED &&
        renormalised->is_set_internal_dimension() != 0)
      waits = true;
  });
  return waits;
}

// The test is a plain function pointer, so a lambda handed in here must capture nothing.
bool has_active_kind(ZRV2_g_node* g, bool (*test)(int)) {
  bool found = false;
  for_active_links(g->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && test(d->kind)) found = true;
  });
  return found;
}

bool links_dependent(ZRV2_stack<ZRV2_h_node>& links) { return zrv2_links_dependent(links); }

int active_count(ZRV2_g_node* g) { return g->end_links != nullptr ? g->end_links->active_count : 0; }

}  // namespace

// The tests run from those that refuse or hand the question elsewhere to those that count. A set
// member, a spline, a node with cf links and a fixed node are dealt with before the census is
// made. The census then serves the ellipse, curve, circle and point rules, and cluster_method and
// fallback_method take what the circle and point rules leave undecided. The answer 0 means that no
// method fits in the present state, so the same node can be asked again after a neighbour has been
// placed.
int ZRV2_g_node::find_resolution_method(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>* inputs, int look_ahead) {
  if (has_open_loop_spoke()) return 0;
  // Written before the remaining tests, so a question that ends in 0 resets the field all the
  // same; one stopped by an open loop spoke leaves it as it was.
  support_relation = 5;
  // A member passes the question on to its set without the input stack, so the caller's stack is
  // not filled on this path, and with look-ahead 1 whatever the caller asked for.
  if (ZRV2_g_node* const set = containing_set(0); set != nullptr && set != this)
    return set->find_resolution_method(node_out, nullptr, 1);
  // The array ends at a null entry. A single member that is not RESOLVED holds the node back.
  if (unresolved_members != nullptr)
    for (ZRV2_g_node** member = unresolved_members; *member != nullptr; ++member)
      if ((*member)->status != RESOLVED) return 0;
  if (node_out != nullptr) *node_out = this;
  if (spline_method_through_dependence(node_out, inputs) != 0) return 18;
  if (cf_node_count(this) > 0) {
    // The answer of the subdiagram is taken as it stands, 0 included; none of the tests below is
    // tried for a node with cf links.
    ZRV2_local_subdiagram subdiagram(this, context, global_data);
    return subdiagram.classify();
  }
  const int k = kind();
  // The scan has nothing to find before the context has made a derivative condition or a length.
  if (k != kGKindPoint && zrv2_derivative_conditions_made(context) &&
      has_active_kind(this, [](int c) { return is_derivative_kind(c) || c == CURVE_LENGTH; }))
    return try_local_subdiagram_method(0);
  // Tested after the spline, cf-link and derivative steps, which therefore still answer for a node
  // marked NOT_RESOLVABLE.
  if (status == NOT_RESOLVABLE) return 0;
  if (waits_for_scalable_set(this)) return 0;
  // The two offset tests walk down every offset built on the node; a fixed node asks the first only
  // when nothing else holds it back (a fixed curve under a chain of offsets is asked again at every
  // offset placed).
  if (is_fixed_or_frozen() != 0)
    return !has_equations() && fixed_waits_for_curve_length() == 0 && has_unresolved_offset(nullptr) == 0 ? 4 : 0;
  const bool unresolved_offset = has_unresolved_offset(nullptr) != 0;
  const bool derived_fixed = derived_node_fixed(this);

  ZRV2_constraint_census census(this);
  ZRV2_stack<ZRV2_h_node> local;
  // A caller's stack is filled in place and so carries the links back as the inputs of the chosen
  // method; the local stack serves only the tests in this call.
  ZRV2_stack<ZRV2_h_node>& links = inputs != nullptr ? *inputs : local;
  // A question with no input stack (a hub point is asked after each neighbour's placement) gathers
  // its links only when a dependence test reads them; the census answers the hold-flag test.
  const bool links_gathered = inputs != nullptr || k == kGKindEllipse;
  if (links_gathered) census.collect(links);
  census.count();
  // Asked at most once on each path below. Without an input stack, a second call would gather the
  // links a second time.
  auto dependent = [&]() {
    if (!links_gathered) census.collect(links);
    return links_dependent(links);
  };
  // A node stopped here is not offered to the cluster and fallback tests either.
  if (census.DepN > 0 || census.RdN > 0 || census.Nr > 0) return 0;
  // The flag does not override the three blocking counts above, but it does override the offset,
  // derived-node and radius tests that follow.
  if ((flags & kChainInnerClusterFlag) != 0) return 4;
  // For a point the dependence must be the whole story: DepO 1 with one active link gives 4, while
  // DepO 1 with two active links gives 0.
  if (k == kGKindPoint && census.DepO > 0)
    return census.DepO == 1 && active_count(this) == 1 && cf_node_count(this) == 0 ? 4 : 0;
  // No direct method is open to a node with an unresolved offset. ER has not been added to Att
  // yet, so cluster_method sees the bare Att here and the sum when it is called at the end.
  if (unresolved_offset) {
    if (derived_fixed) return 0;
    const int cluster = cluster_method(node_out, inputs, &census);
    return cluster != 0 ? cluster : fallback_method(node_out, census.Var);
  }
  if (derived_fixed) return 0;
  // Must run before ER is folded into Att, because the readiness test adds the two itself. A
  // circle with Att 0 and ER 1 gives 1 and is ready; after the folding the same circle would give
  // 1 + 1 = 2 and be refused.
  const int radius_ready = radius_inputs_ready(census);
  census.Att += census.ER;
  if (links_gathered ? zrv2_links_hold_flagged(links) : census.held) return 0;
  // The PvOg share must be none or all of PvO: PvO 2 with PvOg 1 is refused, while PvO 2 with PvOg
  // 0 or 2 goes on.
  if (census.PvO > census.PvOg && census.PvOg > 0) return 0;
  // The ellipse and curve choosers have the last word. A 0 from them is returned without trying
  // cluster_method, and radius_ready is not read on these paths.
  if (k == kGKindEllipse) return ellipse_method(census, node_out);
  if (is_curve_kind(k)) return curve_method(census, node_out);
  if (census.PvN > 0) return 0;
  const int E = census.E;
  bool to_cluster = false;
  if (radius_ready == 0) {
    // The radius hand-off gives every radius input to a copy and keeps the rest: it is a step only
    // when a position equation stays with the node (E leaves the EQUAL_RADIUS equations out).
    // Without one the copy would get exactly what the node had, choose the same, and the copies
    // would never end; the radius is then over-defined and the cluster and fallback tests decide.
    if (is_circle_kind(k) && census.Att > 0 && E > 0 && E <= census.Pos)
      return dependent() ? fallback_method(node_out, census.Var) : 1;
    // Skips every direct method below. Points are not affected, since radius_inputs_ready refuses
    // only the ellipse and the two circle kinds.
    to_cluster = true;
  } else if (census.Ang > census.Dd && E == census.Pos && support_flag() != 0) {
    return dependent() ? fallback_method(node_out, census.Var) : 1;
  }
  if (!to_cluster) {
    if (is_circle_kind(k)) {
      // The shares are bounded one by one as well as in total. With F 3, Sz 1 and Pos 2, say, E 2
      // and Att 1 add up to 3 and pass, whereas E 1 and Att 2 also add up to 3 but fail because
      // Att exceeds Sz.
      if (E + census.Ang + census.Att <= census.F && census.Ang <= census.Dd && census.Att <= census.Sz &&
          census.Ctr <= census.Pos) {
        if (dependent()) return fallback_method(node_out, census.Var);
        // Two inputs that coincide leave the node undetermined although the counts fit, so control
        // falls through to the tests below. The comparison needs the caller's stack; without one
        // it answers 0 and the counts decide.
        if (two_inputs_coincide(inputs, 4, 5) == 0) return circle_method_by_partners();
      }
      // Reached when the counts do not fit or the inputs coincide. With E 4, Ctr 4, Sz 1 and Att 1
      // the total of 5 exceeds F 3, yet 4 - 4 equals 1 - 1 and the answer is 2. A question with
      // look-ahead 0 never gets this method.
      if (E - census.Ctr == census.Sz - census.Att && census.F == 3 && look_ahead != 0) return 2;
    } else if (E + census.Ang + census.Att <= census.F && census.Ang <= census.Dd && census.Att <= census.Sz) {
      if (dependent()) return fallback_method(node_out, census.Var);
      if (two_inputs_coincide(inputs, 4, 5) == 0) return 4;
    }
    // Four equations are more than the count test lets through for a point, so the two spoke pairs
    // need this exception. Without an input stack the pair test answers 1 and the counts alone
    // decide.
    if (k == kGKindPoint && E == 4 && census.Var == 4 && zrv2_two_spoke_pairs_distinct(inputs) != 0) return 4;
    // This test gathers the links again from the census, so it works with or without an input
    // stack.
    if (k == kGKindPoint && E == 3 && census.Var == 2 && zrv2_equal_pair_of_two(census) != 0) return 20;
  }
  const int cluster = cluster_method(node_out, inputs, &census);
  return cluster != 0 ? cluster : fallback_method(node_out, census.Var);
}

// A nonzero force skips the limits on kind and equation count. Callers pass their Var count
// through fallback_method, so one Var is enough to send even a point to the subdiagram; the
// ellipse rules pass 0 and keep the limits.
int ZRV2_g_node::try_local_subdiagram_method(int force) {
  if (force == 0) {
    const int k = kind();
    // Equations are counted only for the kinds whose answer reads them (a point with many links is
    // asked again after each neighbour's placement).
    bool goes_on = k == kGKindChain || k > kGKindRelativeTransform;
    // An ellipse with five counted equations goes on and one with six does not; for the curve
    // kinds the limit is three.
    if (!goes_on && k == kGKindEllipse) goes_on = count_equations() <= 5;
    else if (!goes_on && is_curve_kind(k)) goes_on = count_equations() <= 3;
    if (!goes_on) return 0;
  }
  ZRV2_local_subdiagram subdiagram(this, context, global_data);
  return subdiagram.classify();
}

// The first nonzero answer wins. The first two steps receive node_out and can name another node to
// resolve, whereas the subdiagram step does not receive it and leaves it as it was.
int ZRV2_g_node::fallback_method(ZRV2_g_node** node_out, int force) {
  int m = find_star_or_support_method(node_out, 1);
  if (m == 0) m = find_common_set(node_out, nullptr, nullptr);
  if (m == 0) m = try_local_subdiagram_method(force);
  return m;
}

// Tells whether the radius inputs can be used directly by the node. It reads Att and ER as
// separate counts, so the census must still hold them apart. The kinds not listed have no radius
// to wait for and answer 1.
int ZRV2_g_node::radius_inputs_ready(ZRV2_constraint_census& census) {
  const int att = census.Att;
  switch (kind()) {
    case kGKindEllipse: {
      if (census.ER > 0) return 0;
      if (att == 0) return 1;
      if (att == 1) return first_r_node_held(this) ? 0 : 1;
      if (att != 2) return 0;
      // Two values are ready only as one major and one minor radius: two MAJOR_RADIUS nodes give
      // major 2 and minor 0, hence 0. A hold flag on either node blocks the pair.
      int major = 0;
      int minor = 0;
      bool held = false;
      for_active_links<ZRV2_ap_node>(r_links, [&](ZRV2_ap_node* link) {
        ZRV2_v_node* const v = link->node();
        if (v == nullptr) return;
        if ((v->flags & ZRV2_v_node::kHoldFlag) != 0) held = true;
        ZRV2_r_node* const r = v->to_r_node();
        if (r != nullptr && r->kind == MAJOR_RADIUS) ++major;
        if (r != nullptr && r->kind == MINOR_RADIUS) ++minor;
      });
      return !held && major == 1 && minor == 1 ? 1 : 0;
    }
    case kGKindFixedRadiusCircle:
      return att + census.ER == 0 ? 1 : 0;
    case kGKindCircle:
      if (att + census.ER > 1) return 0;
      // Also covers ER 1 without a radius value, where there is no r_node whose hold flag could
      // matter.
      if (att == 0) return 1;
      return first_r_node_held(this) ? 0 : 1;
    default:
      return 1;
  }
}

// Chooses between 4 and 16 for a circle whose counts already fit. A circle with a radius input or
// with fewer than two equations takes 4 at once; otherwise the kinds of its partners decide, and
// 16 is the answer for certain combinations with curves.
int ZRV2_g_node::circle_method_by_partners() {
  if (radius_input_count() != 0 || count_equations() < 2) return 4;
  int curve_links = 0;
  int curve_contacts = 0;
  int point_links = 0;
  int links = 0;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    ZRV2_g_node* const partner = far_node(link);
    if (d == nullptr || d->kind == PARAMETER_VALUE || partner == nullptr) return;
    ++links;
    if (zrv2_is_curve_node(partner)) {
      ++curve_links;
      if (d->kind == TANGENT || d->kind == DISTANCE) ++curve_contacts;
    } else if (partner->kind() == kGKindPoint && (d->kind == COINCIDENT || d->kind == DISTANCE)) {
      ++point_links;
    }
  });
  // The count includes PARAMETER_VALUE links, which the walk above leaves out. Two tangent curves
  // alone give n 2 and curve_links 2, hence 16; one curve and one PARAMETER_VALUE also give n 2,
  // but curve_links 1, hence 4.
  const int n = active_count(this);
  if (n == 3) {
    // Two points and one tangent curve stay with 4. If the curve is tied by a kind other than
    // TANGENT or DISTANCE, curve_contacts is 0 and the next line answers 16.
    if (point_links == 2 && curve_contacts == 1) return 4;
    return curve_links > 0 ? 16 : 4;
  }
  if (n == 2) return curve_links == 2 ? 16 : 4;
  return 4;
}

// Answers 1 when the collected identity cluster consists of unconstrained circles and none of the
// constraints looked at has its ends in one class under the given relation. Links that act on the
// centre and identities are passed over. At least one other constraint must have been seen, so a
// cluster tied only through centres and identities answers 0.
int ZRV2_g_node::circle_cluster_resolvable(int relation) {
  if (!is_unconstrained_circle() || relation == 2) return 0;
  ZRV2_stack<ZRV2_g_node> cluster;
  collect_identity_cluster(cluster, nullptr, 0);
  bool seen = false;
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_g_node* const member = cluster.at(i);
    if (!member->is_unconstrained_circle()) return 0;
    bool shared = false;
    for_active_links(member->end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || link->acts_on_circle_centre() != 0 || zrv2_walk::is_identity(d)) return;
      if (d->ends_share_class(relation) == 1) shared = true;
      seen = true;
    });
    if (shared) return 0;
  }
  return seen ? 1 : 0;
}

// The curve length need not be a constraint of this node: one CURVE_LENGTH member in the equality
// group of a held link is enough to make the node wait. The test is is_fixed, not the wider
// is_fixed_or_frozen that the caller has asked.
int ZRV2_g_node::fixed_waits_for_curve_length() {
  if (!is_fixed()) return 0;
  ZRV2_geometry* const g = geometry_object();
  if (g == nullptr || g->reference_kind() == 3) return 0;
  bool waits = false;
  for_active_links(end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (waits || d == nullptr || !zrv2_is_equal_parameter_value_member(d) || !d->test_flag(ZRV2_d_node::kHeld)) return;
    ZRV2_node* const help = d->get_equal_para_node();
    // The help node may be of another class; the cast then gives null and the link is passed over.
    ZRV2_p_node* const p = help != nullptr ? dynamic_cast<ZRV2_p_node*>(help) : nullptr;
    ZRV2_equal_para* const group = p != nullptr ? p->equal_parameter_group(0) : nullptr;
    if (group == nullptr) return;
    for (int i = 0; i < zrv2_equal_para_member_count(group); ++i) {
      ZRV2_v_node* const member = zrv2_equal_para_member(group, i);
      ZRV2_d_node* const md = member != nullptr ? member->to_d_node() : nullptr;
      if (md != nullptr && md->kind == CURVE_LENGTH) waits = true;
    }
  });
  return waits ? 1 : 0;
}

// Does its own counting and leaves the census unread. The radius values are counted first, then
// one walk over the active links adds to the totals or settles the answer early, and at the end
// the totals decide. Throughout, q is the sum of the equations met so far, radius values included.
int ZRV2_g_node::ellipse_method(ZRV2_constraint_census&, ZRV2_g_node** node_out) {
  int q = 0;
  int has_major = 0;
  int has_minor = 0;
  bool second_size = false;
  for_active_links<ZRV2_ap_node>(r_links, [&](ZRV2_ap_node* link) {
    ZRV2_r_node* const r = link->node() != nullptr ? link->node()->to_r_node() : nullptr;
    if (r == nullptr) return;
    if (r->kind == MAJOR_RADIUS) {
      if (has_major != 0) second_size = true;
      has_major = 1;
      ++q;
    } else if (r->kind == MINOR_RADIUS) {
      if (has_minor != 0) second_size = true;
      has_minor = 1;
      ++q;
    }
  });
  // Two values for the same radius over-define the ellipse, whatever its other links are.
  if (second_size) return 0;
  int angular = 0;
  int m = 0;  // centre count
  int equal_major = 0;
  int equal_minor = 0;
  int distance_like = 0;
  bool distance_partner_curve = false;
  bool all_stars_free = true;
  int pv_n = 0;
  int pv_n_members = 0;
  int pv_o = 0;
  bool any_pv = false;
  bool earlier_plain_pv_n = false;
  int pv_second_kind = kGKindNotGeometry;
  int result = -1;  // -1 while the walk goes on
  ZRV2_node* link_node = end_links != nullptr ? end_links->head : nullptr;
  const int active = active_count(this);
  // Visits as many entries as there are active links, starting from the head, so it relies on the
  // active links standing at the front of the list.
  for (int i = 0; i < active && link_node != nullptr && result == -1; ++i, link_node = link_node->next) {
    ZRV2_h_node* const link = static_cast<ZRV2_h_node*>(link_node);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) continue;
    const int c = d->kind;
    // An identity settles the placement alone or not at all: it must be the only active link, and
    // no radius value may have been counted before the walk.
    if (c == COINCIDENT && zrv2_walk::is_identity(d)) {
      result = q == 0 && active == 1 ? 4 : 0;
      break;
    }
    if (c == DISTANCE || c == TANGENT || c == COINCIDENT) {
      // The direct methods take one distance-like contact at most; a second one sends the ellipse
      // to the fallback tests.
      if (distance_like > 0) {
        result = fallback_method(node_out, 0);
        break;
      }
      ++distance_like;
      ++q;
      ZRV2_g_node* const partner = far_node(link);
      distance_partner_curve = partner != nullptr && zrv2_is_curve_node(partner);
    } else if (is_angular_kind(c)) {
      ++angular;
      ++q;
    } else if (c == CONCENTRIC) {
      if (m > 0) {
        result = 0;
        break;
      }
      // A centre condition takes two equations, so m is 0 or 2. A second one, from a CONCENTRIC or
      // a star, finds m above 0 and ends the walk with 0.
      m += 2;
      q += 2;
    } else if (is_star_kind_constraint(c) || c == AXIS_SYMMETRY) {
      // An axis symmetry ties the ellipse through its star like the other star kinds; left out of
      // the count, an ellipse held only by one would look free and be placed by nothing.
      const bool state_1_or_3 = d->star_in_state_1_or_3() != 0;
      if (state_1_or_3) {
        if (m > 0) {
          result = 0;
          break;
        }
        m += 2;
      }
      // A star in state 3 passes both state tests: it adds 2 to m and 1 to angular and clears
      // all_stars_free. In state 2 only angular grows, and in state 1 only m.
      if (d->star_in_state_2_or_3() != 0) {
        ++angular;
        if (state_1_or_3) all_stars_free = false;
      }
      q += d->equation_count();
    } else if (c == EQUAL_MAJOR_RADIUS) {
      // The node's own radius values were counted before the walk, so the position of this link in
      // the list does not matter. Two EQUAL_MAJOR_RADIUS links are caught by the limits at the end
      // of the step.
      if (has_major != 0) {
        result = 0;
        break;
      }
      ++equal_major;
      ++q;
    } else if (c == EQUAL_MINOR_RADIUS) {
      if (has_minor != 0) {
        result = 0;
        break;
      }
      ++equal_minor;
      ++q;
    } else if (c == PARAMETER_VALUE) {
      // Once a PARAMETER_VALUE with the ellipse at its first end and outside an equal-parameter
      // group has been met, a further one leaves the direct methods.
      if (earlier_plain_pv_n) {
        result = fallback_method(node_out, 0);
        break;
      }
      any_pv = true;
      if (d->first_end_node() == this) {
        ++pv_n;
        const bool member = zrv2_is_equal_parameter_value_member(d);
        if (member) ++pv_n_members;
        if (!member) earlier_plain_pv_n = true;
        if (ZRV2_g_node* const second = d->second_end_node()) pv_second_kind = second->kind();
      } else {
        ++pv_o;
      }
      // A parameter value that belongs to an equality group adds no equation of its own.
      if (d->get_equal_group_node() == nullptr) ++q;
    }
    const bool dependent_second = (c == DEPENDENCE || c == SIMPLE_DEPENDENCE) && d->second_end_node() == this;
    // Checked after each link, so that the walk ends as soon as a total passes its limit. Two
    // angular links, for example, end it with angular 2 although q is still within 5.
    if (q > 5 || angular > 1 || m > 2 || has_major + equal_major > 1 || has_minor + equal_minor > 1 ||
        pv_n_members > 1 || dependent_second)
      result = 0;
  }
  // Past this point the limits of the walk hold: q is at most 5, m is 0 or 2, angular is at most 1
  // and each radius is given at most once.
  if (result != -1) return result;
  const int sizes = angular + equal_major + equal_minor + has_major + has_minor;
  if (distance_like == 1) {
    // Apart from the contact itself only the angle and the radii are given, and the centre is
    // free. One TANGENT, both radius values and one angular link give q 4 and sizes 3, so 4 - 1
    // equals 3 and the answer is 4.
    if (m == 0 && q - 1 == sizes) return 4;
    if (equal_major + has_major + equal_minor + has_minor > 0) return fallback_method(node_out, 0);
    // The centre is given and no radius is. A CONCENTRIC and a DISTANCE to a point come through
    // here with no parameter value and no angle and reach the answer 4; a contact with a curve
    // goes to the fallback tests instead.
    if (m > 0) {
      if (distance_partner_curve || any_pv) return fallback_method(node_out, 0);
      if (angular == 1)
        return pv_n == 0 || (pv_n == 1 && pv_second_kind != kGKindLine) ? 4 : fallback_method(node_out, 0);
      if (angular > 1) return fallback_method(node_out, 0);
      return pv_n + pv_o > 1 ? fallback_method(node_out, 0) : 4;
    }
    if (angular == 1)
      return pv_n == 0 || (pv_n == 1 && pv_second_kind != kGKindLine) ? 4 : fallback_method(node_out, 0);
    if (angular > 1) return fallback_method(node_out, 0);
    return pv_n + pv_o > 1 ? fallback_method(node_out, 0) : 4;
  }
  // True when nothing but centre, angle and radii was counted. A CONCENTRIC, one angular link and
  // both radius values give q 5, sizes 3 and m 2, hence 4.
  if (q == sizes + m) return 4;
  if (any_pv) return 0;
  if (equal_major <= 1 && equal_minor <= 1 && angular <= 1) return 4;
  const bool major_one = has_major + equal_major == 1;
  const bool minor_one = has_minor + equal_minor == 1;
  if ((m == 0 || major_one || minor_one) && (angular <= 1 || all_stars_free)) return 3;
  if (m > 0 && !major_one && !minor_one && angular == 1) return 3;
  return 0;
}

// Handles a dependent copy first, then refuses surplus parameter values, then sorts by angular
// surplus, parameter values and position equations. Some cases that fit no direct rule reach
// fallback_method only when Var is above 0; the last case reaches it regardless of Var.
int ZRV2_g_node::curve_method(ZRV2_constraint_census& census, ZRV2_g_node** node_out) {
  const int pv_k = census.PvK;
  auto end_of_step_3 = [&]() { return census.Var > 0 ? fallback_method(node_out, census.Var) : 0; };
  if (census.DepO > 0) {
    // A copy that follows its original may carry no condition of its own that is counted here.
    if (census.PvO + census.PvN + census.Ang + census.E != 0) return 0;
    ZRV2_g_node* const original = get_original();
    if (original == nullptr) return 0;
    // An original with a dependent shape is accepted without asking for its status. Any other
    // original must be RESOLVED together with the nodes attached to it before method 17 is given.
    if (original->has_dependent_shape()) return 17;
    if (original->status != RESOLVED) return 0;
    for (int i = 0;; ++i) {
      ZRV2_g_node* const attached = original->attached_node(i);
      if (attached == nullptr) return 17;
      if (attached->status != RESOLVED) return 0;
    }
  }
  if (census.PvN > 1 || census.PvO > 1) return 0;
  if (census.Ang > census.Dd) {
    // Too many angular conditions still allow method 1 beside one position equation, unless a
    // parameter value with partner kind line is present.
    if (census.E == 1 && (census.PvN == 0 || pv_k != kGKindLine)) return 1;
    return end_of_step_3();
  }
  if (census.PvO == 1 && census.PvN == 1) return census.E == 1 && census.Ang == 0 ? 4 : end_of_step_3();
  // Example: with PvN 1 and E 1, one angular condition is accepted when pv_k is a circle kind but
  // not when it is kGKindLine.
  if (census.PvO == 0 && census.PvN == 1 && census.E == 1)
    return census.Ang == 0 || (census.Ang == 1 && pv_k != kGKindLine) ? 4 : end_of_step_3();
  if (census.E <= 1) return 4;
  // Three equations that come from a single link hold the curve as one condition.
  // RESOLVING_DEPENDENCE links that do not have this node at their second end are left out of the
  // count, so they do not spoil the case.
  if (census.E == 3 && !has_dependent_shape()) {
    int others = 0;
    for_active_links(end_links, [&](ZRV2_h_node* link) {
      ZRV2_d_node* const d = constraint_of(link);
      if (d == nullptr || d->kind != RESOLVING_DEPENDENCE || d->second_end_node() == this) ++others;
    });
    if (others == 1) return 4;
  }
  return fallback_method(node_out, census.Var);
}

// Answers 1 when two inputs impose the same or parallel conditions, so that their loci give no
// definite crossing. Mode 4 asks for a single node and ignores relation; mode 5 accepts relations
// 2 to 4, and 0 or 1 only when circle_cluster_resolvable refuses the cluster. Any number of inputs
// other than two answers 0.
int ZRV2_g_node::two_inputs_coincide(ZRV2_stack<ZRV2_h_node>* inputs, int mode, int relation) {
  if (inputs == nullptr || inputs->count() != 2) return 0;
  const int k = kind();
  if (mode == 4) {
    const bool accepted = k == kGKindPoint || k == kGKindLine || (is_circle_kind(k) && !is_unconstrained_circle());
    if (!accepted) return 0;
  } else if (mode == 5) {
    const bool accepted = (relation >= 2 && relation <= 4) ||
                          ((relation == 0 || relation == 1) && circle_cluster_resolvable(relation) == 0);
    if (!accepted) return 0;
  } else {
    return 0;
  }
  ZRV2_h_node* const l1 = inputs->at(1);  // the older link first
  ZRV2_h_node* const l2 = inputs->at(0);
  ZRV2_d_node* const d1 = constraint_of(l1);
  ZRV2_d_node* const d2 = constraint_of(l2);
  ZRV2_g_node* const p1 = far_node(l1);
  ZRV2_g_node* const p2 = far_node(l2);
  if (d1 == nullptr || d2 == nullptr || p1 == nullptr || p2 == nullptr) return 0;
  // Asked before the constraint kinds are compared, because the profile component can tie the two
  // partners whatever kinds their links have.
  if (inputs_coincide_for_profile(p1, p2, l1, l2) != 0) return 1;
  const int k1 = d1->measured_kind();
  const int k2 = d2->measured_kind();
  // The star case: a distance partner p and a midpoint star constraint s.
  auto star_case = [](ZRV2_g_node* p, ZRV2_d_node* s) {
    ZRV2_g_node* const s1 = s->get_star_first_end();
    ZRV2_g_node* const s2 = s->get_star_second_end();
    if (s1 == nullptr || s2 == nullptr) return 0;
    // The centre line of two parallel lines runs parallel to them, and so does the locus at a
    // distance from a third parallel line. Such loci do not cross, which is why p must share the
    // direction of both ends.
    if (p->kind() == kGKindLine && s1->kind() == kGKindLine)
      return p->same_direction_class(s1) != 0 && p->same_direction_class(s2) != 0 ? 1 : 0;
    if (p->kind() == kGKindLine && s1->kind() == kGKindPoint) {
      ZRV2_g_node* const line = zrv2_common_coincident_line(s1, s2, nullptr, nullptr);
      return line != nullptr && line->opposite_direction_class(p) != 0 ? 1 : 0;
    }
    return 0;
  };
  if (k1 == DISTANCE) {
    // Distances from partners of one class, or from offsets of one root, give loci that run
    // alongside each other instead of crossing.
    if (k2 == DISTANCE)
      return p1->same_defining_class(p2) != 0 || p1->get_offset_root() == p2->get_offset_root() ? 1 : 0;
    if (k2 == MIDSTAR_CEN) return star_case(p1, d2);
    return 0;
  }
  if (k1 == MIDSTAR_CEN) {
    if (k2 == MIDSTAR_CEN) {
      ZRV2_g_node* const a1 = d1->get_star_first_end();
      ZRV2_g_node* const a2 = d1->get_star_second_end();
      ZRV2_g_node* const b1 = d2->get_star_first_end();
      ZRV2_g_node* const b2 = d2->get_star_second_end();
      if (a1 == nullptr || a2 == nullptr || b1 == nullptr || b2 == nullptr) return 0;
      if (a1->kind() != kGKindLine || b1->kind() != kGKindLine) return 0;
      // The ends of the two stars are matched in both orders, so stars over lines a, b and over b,
      // a count as the same centre condition.
      const bool same = a1->same_defining_class(b1) != 0 && a2->same_defining_class(b2) != 0;
      const bool crossed = a1->same_defining_class(b2) != 0 && a2->same_defining_class(b1) != 0;
      return same || crossed ? 1 : 0;
    }
    if (k2 == DISTANCE) return star_case(p2, d1);
  }
  return 0;
}

namespace {

// The first-created public node of the rigid cluster of a partner's original, or null.
ZRV2_g_node* profile_representative(ZRV2_g_node* partner) {
  ZRV2_g_node* const original = partner->get_original();
  ZRV2_g_node* first = nullptr;
  if (original == nullptr || original->first_created_in_cluster(&first) == 0) return nullptr;
  // Only the first-created node is considered: if it is not public the answer is null, and no
  // later node of the cluster is tried.
  return zrv2_is_public_g_node(first) ? first : nullptr;
}

}  // namespace

// Two inputs coincide for the profile component when one partner is a curve the component is
// regenerating (its present position is stale) and the component says that the other partner is tied
// to that curve at the parameter where the link to the curve meets it: the two links then hold the
// node by one condition, whatever the stale positions say.
int ZRV2_g_node::inputs_coincide_for_profile(ZRV2_g_node* p1, ZRV2_g_node* p2, ZRV2_h_node* l1, ZRV2_h_node* l2) {
  if (context == nullptr || context->provider == nullptr) return 0;
  if (p1 == nullptr || p2 == nullptr || l1 == nullptr || l2 == nullptr) return 0;
  ZRV2_g_node* const r1 = profile_representative(p1);
  ZRV2_g_node* const r2 = profile_representative(p2);
  ZRV2_geometry* const g1 = r1 != nullptr ? r1->geometry_object() : nullptr;
  ZRV2_geometry* const g2 = r2 != nullptr ? r2->geometry_object() : nullptr;
  if (g1 == nullptr || g2 == nullptr) return 0;
  void* const h1 = g1->profile_handle();
  void* const h2 = g2->profile_handle();
  if (h1 == nullptr || h2 == nullptr) return 0;
  const bool first_regenerates = g1->needs_regeneration();
  // Exactly one side must be regenerating. With both or neither, there is no single stale curve
  // whose relation to the other partner could be asked.
  if (first_regenerates == g2->needs_regeneration()) return 0;
  // The link that leads to the regenerating side, and where its constraint meets that curve.
  ZRV2_h_node* const link = first_regenerates ? l1 : l2;
  ZRV2_g_node* const curve_partner = first_regenerates ? p1 : p2;
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_dimension_data* const data = d != nullptr ? d->dimension_data() : nullptr;
  ZRV2_geometry* const on = curve_partner->geometry_object();
  double parameter = 0.0;
  // The parameter is taken on the partner's own geometry, whereas the handles passed to the
  // provider come from the representative of the partner's cluster.
  if (data == nullptr || on == nullptr || data->help_parameter_on(on, &parameter) == 0) return 0;
  void* const curve = first_regenerates ? h1 : h2;
  void* const other = first_regenerates ? h2 : h1;
  return context->provider->related_at_parameter(curve, other, parameter) == 1 ? 1 : 0;
}

// A line or number whose single active link is a dependence asks on behalf of the node at the
// first end of that dependence. That node is then reported through node_out, so the caller
// resolves it in place of the one it asked.
int ZRV2_g_node::spline_method_through_dependence(ZRV2_g_node** node_out, ZRV2_stack<ZRV2_h_node>* inputs) {
  ZRV2_g_node* spline = this;
  const int k = kind();
  if ((k == kGKindLine || k == kGKindNumber) && active_count(this) == 1 && cf_node_count(this) == 0) {
    ZRV2_d_node* const d = constraint_of(static_cast<ZRV2_h_node*>(end_links->head));
    if (d != nullptr && (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE) && d->first_end_node() != nullptr)
      spline = d->first_end_node();
  }
  if (node_out != nullptr) *node_out = spline;
  return spline_method(spline, inputs);
}

// Answers 18 when each constraint of the spline is of an accepted kind and this node takes part,
// either as the spline itself or through one of the computing objects. One refused constraint
// gives 0 for the whole spline.
int ZRV2_g_node::spline_method(ZRV2_g_node* spline, ZRV2_stack<ZRV2_h_node>* inputs) {
  if (spline == nullptr || spline->is_spline_rigid() == 0 || spline->get_original() != spline ||
      spline->is_spline_periodic() == 0 || spline->support_mode() != 0 || !zrv2_is_dependence_first_end(spline))
    return 0;
  for (int i = 0;; ++i) {
    // Nodes attached to the spline must be RESOLVED before the spline itself may be computed.
    ZRV2_g_node* const attached = spline->attached_node(i);
    if (attached == nullptr) break;
    if (attached->status != RESOLVED) return 0;
  }
  if (spline->has_unresolved_offset(nullptr) != 0 || zrv2_has_fixed_offset(spline) != 0) return 0;
  int accepted = this == spline ? 1 : 0;
  // One flag keeps a constraint that reaches the spline through two links from being handled
  // twice; the other is shared by all computing objects for the nodes they drive. Both must be
  // usable or the answer is 0.
  ZRV2_auto_reset_flag seen(zrv2_walk::pool_of(spline));
  ZRV2_auto_reset_flag driven(zrv2_walk::pool_of(spline));
  if (!zrv2_walk::usable(seen) || !zrv2_walk::usable(driven)) return 0;
  ZRV2_stack<ZRV2_node> driven_nodes;
  int result = -1;  // -1 while the walk goes on
  for_active_links(spline->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (result != -1 || d == nullptr || seen.is_marked(d)) return;
    seen.mark(d);
    const bool equal_derivative = d->as_equal_der_d_node() != nullptr;
    // An equal-derivative constraint is handled from its first end only, so at the second end it
    // neither helps nor refuses.
    if (equal_derivative && d->second_end_node() == spline) return;
    switch (d->kind) {
      case DEPENDENCE:
        if (d->first_end_node() != spline) result = 0;
        return;
      case PARAMETER_VALUE:
        return;
      case TANGENT:
      case DERIV1_DIR:
      case DERIV1_LEN:
        break;
      case CURVATURE:
      case DERIVATIVE1:
      case DERIVATIVE2:
        // Plain constraints of these three kinds are accepted, equal-derivative ones are not.
        if (equal_derivative) {
          result = 0;
          return;
        }
        break;
      default:
        result = 0;
        return;
    }
    ZRV2_spline_computing_object* const object = zrv2_make_spline_computing_object(spline, link);
    if (object == nullptr || object->collect_nodes(driven, driven_nodes) == 0) {
      result = 0;
    } else {
      if (inputs != nullptr) inputs->push(link);
      if (object->involves(this) != 0) accepted = 1;
    }
    // The object lives for one link only and is owned here; the failed path with a null object
    // passes through the same delete.
    delete object;
  });
  if (result == 0) return 0;
  return accepted != 0 ? 18 : 0;
}

// ---- link-pair tests ----

int zrv2_two_spoke_pairs_distinct(ZRV2_stack<ZRV2_h_node>* inputs) {
  // Without links there is nothing to contradict the counts, so the caller's own tests decide.
  if (inputs == nullptr) return 1;
  ZRV2_h_node* pairs[4] = {nullptr, nullptr, nullptr, nullptr};
  if (!zrv2_match_star_spokes(*inputs, pairs)) return 0;
  ZRV2_d_node* const a = constraint_of(pairs[0]);
  ZRV2_d_node* const b = constraint_of(pairs[2]);
  // The matched links stand in pairs, 0 with 1 and 2 with 3. The group sizes of the two pairs must
  // differ, otherwise the answer is 0.
  if (a == nullptr || b == nullptr || a->equal_group_size() == b->equal_group_size()) return 0;
  ZRV2_g_node* partner[4];
  for (int i = 0; i < 4; ++i) {
    ZRV2_d_node* const d = constraint_of(pairs[i]);
    if (d == nullptr || d->get_equal_group_node() == nullptr) return 0;
    partner[i] = far_node(pairs[i]);
    if (partner[i] == nullptr) return 0;
  }
  if (partner[0]->kind() != partner[1]->kind() || partner[2]->kind() != partner[3]->kind()) return 0;
  // Both pairs on the same two partners, in either order, state their condition about the same
  // geometry twice. Partners P, Q against Q, P are caught by the crossed test.
  const bool straight =
      partner[0]->same_defining_class(partner[2]) != 0 && partner[1]->same_defining_class(partner[3]) != 0;
  const bool crossed =
      partner[0]->same_defining_class(partner[3]) != 0 && partner[1]->same_defining_class(partner[2]) != 0;
  return straight || crossed ? 0 : 1;
}

// Sorts three links into two that belong to an equality group and one that does not. The outputs
// may be null and are written only on success, so a failed call leaves the caller's pointers
// unchanged.
int zrv2_equal_pair_and_third(ZRV2_stack<ZRV2_h_node>& links, ZRV2_h_node** first, ZRV2_h_node** second,
                              ZRV2_h_node** third) {
  if (links.count() != 3) return 0;
  ZRV2_h_node* group_links[2] = {nullptr, nullptr};
  ZRV2_h_node* other = nullptr;
  int groups = 0;
  for (std::size_t i = 0; i < 3; ++i) {  // from the top of the stack
    ZRV2_h_node* const link = links.at(i);
    ZRV2_d_node* const d = constraint_of(link);
    if (d == nullptr) return 0;
    if (d->get_equal_group_node() != nullptr) {
      // Refuses a third group link, which also keeps the index within the two places of
      // group_links.
      if (groups == 2) return 0;
      group_links[groups++] = link;
    } else {
      if (other != nullptr) return 0;
      other = link;
    }
  }
  if (groups != 2 || other == nullptr) return 0;
  if (constraint_of(group_links[0])->equal_group_size() != constraint_of(group_links[1])->equal_group_size()) return 0;
  ZRV2_g_node* const a = far_node(group_links[0]);
  ZRV2_g_node* const b = far_node(group_links[1]);
  ZRV2_g_node* const c = far_node(other);
  // The three partners must be distinct nodes; the pair must then be points, and the third a
  // point, a line or a circle.
  if (a == nullptr || b == nullptr || c == nullptr || a == b || a == c || b == c) return 0;
  if (a->kind() != kGKindPoint || b->kind() != kGKindPoint) return 0;
  const int ck = c->kind();
  if (ck != kGKindPoint && ck != kGKindLine && !is_circle_kind(ck)) return 0;
  if (first != nullptr) *first = group_links[0];
  if (second != nullptr) *second = group_links[1];
  if (third != nullptr) *third = other;
  return 1;
}

namespace {
// The first group link's equality group has exactly two open members.
int group_of_two(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr && zrv2_equal_group_open_count(d) == 2 ? 1 : 0;
}
}  // namespace

// Gathers its own links and needs only the first of the pair, because group_of_two reads the
// equality group through that link.
int zrv2_equal_pair_of_two(ZRV2_constraint_census& census) {
  ZRV2_stack<ZRV2_h_node> links;
  census.collect(links);
  ZRV2_h_node* first = nullptr;
  if (zrv2_equal_pair_and_third(links, &first, nullptr, nullptr) == 0) return 0;
  return group_of_two(first);
}

int zrv2_equal_pair_of_two_on_points(ZRV2_stack<ZRV2_h_node>& links) {
  // Each link must be owned by a point. An empty stack passes this loop but is refused below,
  // where exactly three links are required.
  for (std::size_t i = 0; i < links.count(); ++i) {
    ZRV2_g_node* const own = links.at(i) != nullptr ? links.at(i)->owner_node() : nullptr;
    if (own == nullptr || own->kind() != kGKindPoint) return 0;
  }
  ZRV2_h_node* first = nullptr;
  if (zrv2_equal_pair_and_third(links, &first, nullptr, nullptr) == 0) return 0;
  return group_of_two(first);
}

// Any kind answers, not only the parametric, spline and conic kinds: the row creation asks it of every
// curve node (an ellipse at the first end of a dependence included).
bool zrv2_is_dependence_first_end(ZRV2_g_node* node) {
  if (node == nullptr) return false;
  // The kit context notes every constraint kind made on it: without a dependence of either kind made
  // the walk finds none (the Newton steps ask this of every primary record at every step).
  constexpr std::uint64_t kDependenceKinds = (std::uint64_t{1} << DEPENDENCE) | (std::uint64_t{1} << SIMPLE_DEPENDENCE);
  static_assert(DEPENDENCE < 64 && SIMPLE_DEPENDENCE < 64, "the kinds-made word holds kinds 0 to 63");
  // A node without a context has no record of the kinds made, so its links are walked.
  if (node->context != nullptr && (node->context->constraint_kinds_made & kDependenceKinds) == 0) return false;
  bool found = false;
  for_active_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = constraint_of(link);
    if (d != nullptr && (d->kind == DEPENDENCE || d->kind == SIMPLE_DEPENDENCE) && d->first_end_node() == node)
      found = true;
  });
  return found;
}
