// The quick rules of the candidate checks: answers that the statuses and the equivalence classes of
// the given geometries settle before any trial.

#include "evaluate/candidate_checks.h"

#include "evaluate/dimension_system.h"
#include "geometry/dimensions/value_holders.h"
#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "zrv/zrv_enums.h"

namespace {

constexpr int kFrameLikeReference = kReferenceFrameLike;

using zrv2_node_reads::is_line;

bool frame_like(ZRV2_g_node* g) {
  ZRV2_geometry* const geometry = g != nullptr ? g->geometry_object() : nullptr;
  return geometry != nullptr && geometry->reference_kind() == kFrameLikeReference;
}

// Two nodes without a system do not count as sharing one: a null on either side fails. The class
// queries below are asked only after this test, so classes of different systems are not compared.
bool one_system(ZRV2_g_node* a, ZRV2_g_node* b) {
  return a != nullptr && b != nullptr && a->dimension_system() != nullptr &&
         a->dimension_system() == b->dimension_system();
}

bool same_direction(ZRV2_g_node* a, ZRV2_g_node* b) { return one_system(a, b) && a->same_direction_class(b) != 0; }
bool opposite_direction(ZRV2_g_node* a, ZRV2_g_node* b) {
  return one_system(a, b) && a->opposite_direction_class(b) != 0;
}

}  // namespace

bool zrv2_ready_for_check(ZRV2_g_node* g) {
  if (g == nullptr) return false;
  const int kind = g->kind();
  // The kinds outside the public ones fill two stretches of the enum, so this test relies on its
  // order. A fixed node of such a kind is not ready by its fixity alone and must still pass the
  // status test below.
  const bool public_kind =
      !(kind >= kGKindNumber && kind <= kGKindStarNode) && !(kind >= kGKindChain && kind <= kGKindHxbLoopHubNode);
  if (public_kind && g->fixity == kFixityFixed) return true;
  const int status = g->status;
  return (status >= UNRESOLVED && status <= OVER_DEF) || (status >= RESOLVED && status <= UNDER_DEF);
}

int zrv2_check_quick_rules(ZRV2_manager* /*manager*/, int* kind, ZRV2_dimension* dimension, int autoconstraining,
                           ZRV2_g_node* g1, ZRV2_g_node* g2, ZRV2_g_node* g3, ZRV2_g_node* g4) {
  if (kind == nullptr) return ZRV_CHECK_UNKNOWN;
  ZRV2_g_node* const given[4] = {g1, g2, g3, g4};
  // 1-3: statuses.
  for (ZRV2_g_node* g : given) {
    if (g == nullptr) continue;
    ZRV2_idimension_system* const system = g->dimension_system();
    // While autoconstraining, a system may be asked with a cache state other than 1; in any other
    // evaluation that ends the check, as does a node without a system.
    if (system == nullptr || (system->cache_state != 1 && system->evaluation_kind != kEvaluationAutoconstrain))
      return ZRV_CHECK_NOT_EVALUATED;
  }
  for (ZRV2_g_node* g : given)
    if (g != nullptr && !zrv2_ready_for_check(g)) return ZRV_CHECK_NOT_EVALUATED;
  // Starts true and is only ever cleared, so one open geometry is enough to go on: g1 WELL_DEF
  // with g2 UNDER_DEF and not fixed passes, while g1 WELL_DEF with g2 fixed is NOT_POSSIBLE.
  bool all_settled = true;
  for (ZRV2_g_node* g : given)
    if (g != nullptr && g->status != WELL_DEF && !g->is_fixed_direct()) all_settled = false;
  if (all_settled) return ZRV_CHECK_NOT_POSSIBLE;
  // The rules from here on read both g1 and g2, so a candidate for one geometry ends here with 0.
  if (g1 == nullptr || g2 == nullptr) return 0;

  // 4: circles and frame-like geometry without help points cannot be tried.
  if (dimension != nullptr && dimension->help_point_flag() == 0 && autoconstraining == 0) {
    const bool circle = g1->kind() == kGKindCircle || g2->kind() == kGKindCircle;
    if ((*kind == DISTANCE || *kind == TANGENT || *kind == NORMAL) && (circle || frame_like(g1) || frame_like(g2)))
      return ZRV_CHECK_UNKNOWN;
    if (*kind == COINCIDENT &&
        ((frame_like(g1) && g1->kind() != kGKindEllipse) || (frame_like(g2) && g2->kind() != kGKindEllipse)))
      return ZRV_CHECK_UNKNOWN;
  }
  // 5.
  if (*kind == CONCENTRIC)
    return one_system(g1, g2) && g1->same_location_class(g2) != 0 ? ZRV_CHECK_NOT_POSSIBLE : ZRV_CHECK_UNKNOWN;
  // 6: a coincidence of like geometry; two lines of one direction class are tried as a distance.
  if (*kind == COINCIDENT && (g1->kind() == g2->kind() || (frame_like(g1) && frame_like(g2)))) {
    // The caller's kind is rewritten here. Rule 7 then sees DISTANCE but needs lines that are not
    // of one direction class, and the switch has no case for it, so two such lines leave with 0
    // and go on as a distance.
    if (is_line(g1) && is_line(g2) && same_direction(g1, g2)) {
      *kind = DISTANCE;
    } else {
      // A class number of 0 or less does not count as a class; without this test two nodes that
      // both hold 0 would pass as identical.
      if (one_system(g1, g2) && g1->identity_class > 0 && g1->identity_class == g2->identity_class)
        return ZRV_CHECK_NOT_POSSIBLE;
      return g1->kind() > kGKindLine ? ZRV_CHECK_UNKNOWN : 0;
    }
  }
  // 7.
  if (*kind == DISTANCE && is_line(g1) && is_line(g2) && !same_direction(g1, g2)) {
    if (opposite_direction(g1, g2) || (g1->fixed_or_angle_to_fixed() && g2->fixed_or_angle_to_fixed()))
      return ZRV_CHECK_NOT_POSSIBLE;
    return ZRV_CHECK_UNKNOWN;
  }
  switch (*kind) {
    case SYMMETRIC:  // 8
      return is_line(g1) && same_direction(g1, g2) ? 0 : ZRV_CHECK_UNKNOWN;
    case EQUAL_DISTANCE:  // 9
      // Each pair is judged alone: two lines need one direction class to go on, while a pair that
      // is not two lines passes.
      if (is_line(g1) && is_line(g2) && !same_direction(g1, g2)) return ZRV_CHECK_UNKNOWN;
      if (is_line(g3) && is_line(g4) && !same_direction(g3, g4)) return ZRV_CHECK_UNKNOWN;
      return 0;
    case PARALLEL:  // 10
      if (ZRV2_g_node::coincident_line_with_direction(g1, g2, 1) ||
          ZRV2_g_node::coincident_line_with_direction(g2, g1, 1) || same_direction(g1, g2))
        return ZRV_CHECK_NOT_POSSIBLE;
      return 0;
    case PERPENDICULAR:  // 11
      if (ZRV2_g_node::coincident_line_with_direction(g1, g2, 0) ||
          ZRV2_g_node::coincident_line_with_direction(g2, g1, 0) || opposite_direction(g1, g2))
        return ZRV_CHECK_NOT_POSSIBLE;
      return 0;
    case EQUAL_RADIUS:  // 12
      return one_system(g1, g2) && g1->same_radius_class(g2) != 0 ? ZRV_CHECK_NOT_POSSIBLE : 0;
    default:
      return 0;
  }
}
