/*
 * Moves the direction part of a star onto a constraint that puts a line at right angles to the
 * axis, so that the two do not both state it. One handover searches the line's existing
 * constraints for it, the other adds a new one; both then reduce the star once. A star that
 * survives the reduction keeps the constraint in handed_direction, which the pruning of a wholly
 * implied star reads to release the two together.
 */
#include "prune/star_direction_handover.h"

#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/p_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

bool point_like(const ZRV2_g_node* g) {
  if (g == nullptr) return false;
  const int k = g->kind();
  return k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle;
}

bool fixed_line(const ZRV2_g_node* g) { return g != nullptr && g->fixity == kFixityFixed && g->kind() == kGKindLine; }

// An active PARALLEL or PERPENDICULAR between w and a geometry of the axis's class.
bool tied_to_axis(ZRV2_g_node* w, ZRV2_g_node* axis) {
  bool tied = false;
  zrv2_walk::for_active_links(w->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const far = zrv2_walk::far_node(link);
    if (!tied && d != nullptr && (d->kind == PARALLEL || d->kind == PERPENDICULAR) &&
        zrv2_walk::same_identity_class(far, axis))
      tied = true;
  });
  return tied;
}

// The one constraint of `line` that states its right angle to `axis`, where removing it leaves the
// other end's direction against the axis as it was; else null.
ZRV2_d_node* stated_right_angle(ZRV2_g_node* line, ZRV2_g_node* axis) {
  ZRV2_d_node* found = nullptr;
  zrv2_walk::for_active_links(line->end_links, [&](ZRV2_h_node* link) {
    ZRV2_d_node* const d = zrv2_walk::constraint_of(link);
    ZRV2_g_node* const w = zrv2_walk::far_node(link);
    // The walk goes on after a match, so this test makes the first match win.
    if (found != nullptr || d == nullptr || w == nullptr || w->kind() != kGKindLine) return;
    if (zrv2_not_in_main_d_node_list(d) != 0) return;
    if (d->kind == PERPENDICULAR && zrv2_walk::same_identity_class(w, axis)) {
      found = d;
      return;
    }
    // With the axis at 0 degrees, PARALLEL to a w at 90 or PERPENDICULAR to a w at 0 both put the
    // line at 90.
    const bool across = (d->kind == PARALLEL && w->opposite_direction_class(axis) != 0) ||
                        (d->kind == PERPENDICULAR && w->same_direction_class(axis) != 0);
    // Class membership alone is not enough, since w may owe its direction to this very line.
    if (across && ((fixed_line(w) && fixed_line(axis)) || tied_to_axis(w, axis))) found = d;
  });
  return found;
}

}  // namespace

int zrv2_hand_star_direction_to_stated_angle(ZRV2_d_node* spoke, ZRV2_g_node* line, ZRV2_g_node* axis) {
  if (spoke == nullptr || line == nullptr || axis == nullptr) return 0;
  ZRV2_star_node* const star = zrv2_as_star(spoke->get_star_node());
  // A star that has already handed its direction over is refused, so the recorded constraint is
  // not overwritten.
  if (star == nullptr || star->in_state_2_or_3() == 0 || star->handed_direction != nullptr) return 0;
  if (!point_like(star->first_end()) || !point_like(star->second_end())) return 0;
  ZRV2_d_node* const right_angle = stated_right_angle(line, axis);
  // The search comes before the reduction, so a failed search leaves the star as it was.
  if (right_angle == nullptr || star->reduce_once() == 0) return 0;
  // State 3 drops to 1 and needs the record; state 2 ends released, with no star left to carry it.
  if (star->star_state != 0) star->handed_direction = right_angle;
  return 1;
}

int zrv2_hand_star_direction_to_right_angle(ZRV2_d_node* spoke, ZRV2_g_node* line, ZRV2_g_node* axis,
                                            ZRV2_d_node_list* list) {
  if (spoke == nullptr || line == nullptr || axis == nullptr || list == nullptr) return 0;
  ZRV2_star_node* const star = zrv2_as_star(spoke->get_star_node());
  if (star == nullptr || star->in_state_2_or_3() == 0) return 0;
  if (!point_like(star->first_end()) || !point_like(star->second_end())) return 0;
  // Added before the star is reduced: if this fails, the star still states the direction.
  ZRV2_d_node* const right_angle = line->add_constraint(PERPENDICULAR, axis, list, nullptr, nullptr);
  if (right_angle == nullptr) return 0;
  if (star->reduce_once() != 0 && star->star_state != 0) star->handed_direction = right_angle;
  return 1;
}

int zrv2_prune_implied_star(ZRV2_star_node* star) {
  if (star == nullptr) return 0;
  ZRV2_d_node* const handed = star->handed_direction;
  // A failed release returns with handed_direction intact, so the pairing is kept.
  if (star->release_spokes(PRUNED) == 0) return 0;
  star->handed_direction = nullptr;
  // The status test keeps a constraint already pruned or redundant from being released again.
  if (handed != nullptr && handed->status != PRUNED && handed->status != REDUNDANT) handed->release_with_status(PRUNED);
  return 1;
}
