/*
 * Decides, as 0 or 1, whether the help parameter of an end link stops for good at a limit of its
 * curve. The link's own help point, the equal-parameter group that drives it and the constraint
 * are tested in a fixed order, and the first case that applies wins. The helpers answer null or
 * false on missing nodes, so the decision can chain them without guarding each call. Nothing is
 * stored between calls: each answer is read afresh from the node model.
 */
#include "numeric/help_parameter_limits.h"

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "graph/geometry_predicates.h"
#include "nodes/ap_node.h"
#include "nodes/constraints/equal_para.h"
#include "nodes/constraints/equal_group_members.h"
#include "nodes/d_node.h"
#include "nodes/e_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "numeric/parametric_row.h"
#include "numeric/subdiagram.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_equal_para* group_of(ZRV2_d_node* member) {
  ZRV2_g_node* const owner = member != nullptr ? member->get_equal_group_owner() : nullptr;
  return owner != nullptr ? dynamic_cast<ZRV2_equal_para*>(owner->as_equal_para()) : nullptr;
}

// The group's common parameter is settled outside this help point: a last member drives it, or a
// member joins two fixed geometries.
bool group_is_settled(ZRV2_equal_para* group) {
  return group != nullptr && (zrv2_equal_group_last_member(group) != nullptr || group->has_fixed_member() != 0);
}

// A member of the group whose help point on `curve` the solve may move.
bool group_has_loose_member(ZRV2_equal_para* group, ZRV2_g_node* curve) {
  // Goes over the whole group, including members that the subdiagram being solved does not
  // contain.
  const int n = zrv2_equal_para_member_count(group);
  for (int i = 0; i < n; ++i) {
    ZRV2_v_node* const member = zrv2_equal_para_member(group, i);
    if (member == nullptr) continue;
    if (zrv2_help_point_is_loose(zrv2_find_p_node(curve, member))) return true;
  }
  return false;
}

}  // namespace

bool zrv2_help_point_is_loose(const ZRV2_p_node* p) {
  return p != nullptr && (p->fixity == kFixityFree || (p->flags & kHelpPointSetUpMark) != 0);
}

ZRV2_d_node* zrv2_driving_parameter_member(ZRV2_ap_node* link, ZRV2_subdiagram* subdiagram) {
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  if (g == nullptr) return nullptr;
  ZRV2_d_node* found = nullptr;
  zrv2_walk::for_all_links(g->end_links, [&](ZRV2_h_node* at) {
    // The walk is not cut short after a match, so this test keeps the first member found and lets
    // the later links pass.
    if (found != nullptr) return;
    ZRV2_d_node* const d = zrv2_walk::constraint_of(at);
    if (d == nullptr || d->kind != PARAMETER_VALUE) return;
    auto* const p = static_cast<ZRV2_p_node*>(d->get_equal_para_node());
    // The geometry can carry PARAMETER_VALUE constraints for several help points; only the one
    // whose help point sits on this very link counts.
    if (p == nullptr || p->end_link != link) return;
    if (subdiagram != nullptr && subdiagram->contains_d_node(d) == 0) return;
    found = d;
  });
  return found;
}

bool zrv2_ends_share_curve_function_equation(ZRV2_d_node* constraint) {
  if (constraint == nullptr) return false;
  ZRV2_g_node* const a = constraint->first_end_node();
  ZRV2_g_node* const b = constraint->second_end_node();
  if (a == nullptr || b == nullptr) return false;
  ZRV2_dimension_data* const data = constraint->dimension_data();
  if (data == nullptr) return false;
  bool help_point = false;
  for (ZRV2_g_node* g : {a, b}) {
    ZRV2_geometry* const curve = g->geometry_object();
    if (curve != nullptr && zrv2_is_curve_node(g) != 0 && data->has_help_point_on(curve) != 0) help_point = true;
  }
  if (!help_point) return false;
  bool shared = false;
  zrv2_walk::for_all_links<ZRV2_ap_node>(a->cf_links, [&](ZRV2_ap_node* la) {
    // Links without an equation are skipped, otherwise two of them would compare equal as null and
    // count as shared.
    if (shared || la->node() == nullptr) return;
    zrv2_walk::for_all_links<ZRV2_ap_node>(b->cf_links, [&](ZRV2_ap_node* lb) {
      if (la->node() == lb->node()) shared = true;
    });
  });
  return shared;
}

// F below is 1 while the subdiagram runs the freedom analysis: there a loose help point is a freedom
// to count, so it is the one that stops at the limit, and the answers of the solve are reversed.
int zrv2_help_parameter_fix_at_limit(ZRV2_ap_node* link, ZRV2_subdiagram* subdiagram) {
  ZRV2_g_node* const g = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
  if (g == nullptr || zrv2_is_curve_node(g) == 0) return 1;
  // Without a subdiagram f is 0, the same as in a plain solve.
  const int f = subdiagram != nullptr && subdiagram->freedom_analysis != 0 ? 1 : 0;
  ZRV2_p_node* const p = d != nullptr ? zrv2_find_p_node(g, d) : nullptr;
  const bool loose = zrv2_help_point_is_loose(p);
  if (f == 1 && loose) return 1;
  ZRV2_d_node* const member = zrv2_driving_parameter_member(link, subdiagram);
  ZRV2_equal_para* const group = group_of(member);
  // The order matters when f is 1: a settled group answers 1 here even if the constraint keeps its
  // help parameters moving, which would give 0 one step later. When f is 0 both steps give 0.
  if (group_is_settled(group)) return f;
  if (d != nullptr && (zrv2_ends_share_curve_function_equation(d) || (d->d_flags & kKeepHelpParametersMoving) != 0))
    return 0;
  if (f == 0 && loose) return 0;
  if (group != nullptr && group_has_loose_member(group, g)) return f;
  // Example: a help point that is not loose and has no driving group gets 1 in a solve and 0 in
  // the freedom analysis.
  return 1 - f;
}
