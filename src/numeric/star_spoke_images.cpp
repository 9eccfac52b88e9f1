// Images of a geometry across one symmetry or pattern star.

#include "numeric/star_spoke_images.h"

#include "nodes/ap_node.h"
#include "nodes/constraints/symmetry_queries.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_services.h"
#include "nodes/geometry_node.h"
#include "numeric/subdiagram.h"
#include "manager/stack.h"
#include "zrv/zrv_enums.h"

namespace {

// The node whose instances a pattern star steps through: the axis geometry's pattern when it has one.
ZRV2_g_node* pattern_of(ZRV2_g_node* axis) {
  // A null axis gives null. An axis that is no pattern node stands in for itself, so the callers
  // below get a usable node for every non-null axis.
  if (axis == nullptr) return nullptr;
  ZRV2_g_node* const pattern = axis->as_pattern_node();
  return pattern != nullptr ? pattern : axis;
}

}  // namespace

ZRV2_g_node* zrv2_image_across_spoke(ZRV2_h_node* spoke, ZRV2_g_node* node, int active_only) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(spoke);
  if (d == nullptr || node == nullptr) return nullptr;
  ZRV2_g_node* const axis = d->get_star_third_end();
  if (axis == nullptr) return nullptr;
  if (d->kind == SYMMETRY) return zrv2_find_mirror_image(node, axis, active_only, nullptr);
  if (d->kind != PATTERN) return nullptr;
  ZRV2_g_node* const partner = spoke->star_partner();
  if (partner == nullptr) return nullptr;
  ZRV2_g_node* const pattern = pattern_of(axis);
  // The value is taken from the spoke's owner to its star partner, in that order. The reference
  // search comes before the axis test, so `node` itself is answered only when no reference node is
  // found for that value.
  const double value = d->pattern_value_between(spoke->owner_node(), partner);
  if (ZRV2_g_node* const reference = zrv2_find_reference_node(node, pattern, value)) return reference;
  return node->lies_on_pattern_axis(pattern) != 0 ? node : nullptr;
}

int zrv2_on_spoke_axis(ZRV2_h_node* spoke, ZRV2_g_node* node) {
  ZRV2_d_node* const d = zrv2_walk::constraint_of(spoke);
  ZRV2_g_node* const axis = d != nullptr ? d->get_star_third_end() : nullptr;
  // Testing the axis also covers a missing constraint, since the axis is null without one. That is
  // why `d` can be read below without a test of its own.
  if (axis == nullptr || node == nullptr) return 0;
  if (d->kind == SYMMETRY) return node->is_coincident_with(axis, 0, nullptr) != 0 ? 1 : 0;
  if (d->kind == PATTERN) return node->lies_on_pattern_axis(pattern_of(axis)) != 0 ? 1 : 0;
  return 0;
}

int zrv2_has_pattern_star(ZRV2_g_node* node, ZRV2_g_node* star) {
  if (node == nullptr || star == nullptr) return 0;
  int found = 0;
  zrv2_walk::for_all_links(node->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    // The walk visits every link, because the callback can't stop it. Once `found` is set the
    // remaining links fall through here. A constraint that has `node` as its second end is passed
    // over too.
    if (found != 0 || d == nullptr || d->kind != PATTERN || d->first_end_node() != node) return;
    if (d->get_star_node() != star) return;
    if (d->status == UNRESOLVED && d->star_in_state_1_or_3() != 0 && d->star_in_state_2_or_3() == 0) return;
    found = 1;
  });
  return found;
}

int zrv2_pattern_turning_offset(ZRV2_g_node* line, ZRV2_g_node* star) {
  if (line == nullptr || star == nullptr) return 0;
  ZRV2_g_node* const original = line->get_original();
  if (original == nullptr) return 0;
  ZRV2_stack<ZRV2_g_node> cluster;
  zrv2_collect_identity_cluster_all(original, cluster);
  for (std::size_t i = 0; i < cluster.count(); ++i) {
    ZRV2_g_node* const member = cluster.at(i);
    // The original is a possible member of its own cluster and is skipped, since comparing it with
    // itself would say nothing about the sense. The first member that passes ends the search, so
    // cluster order decides when several members carry the star.
    if (member == nullptr || member == original || zrv2_has_pattern_star(member, star) == 0) continue;
    return zrv2_turns_clockwise(original, member);
  }
  return 0;
}
