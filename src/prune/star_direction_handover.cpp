#include "prune/star_direction_handover.h"

#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/typed_node_lists.h"
#include "zrv/zrv_enums.h"

namespace {

bool point_like(const ZRV2_g_node* g) {
  if (g == nullptr) return false;
  const int k = g->kind();
  return k == kGKindPoint || k == kGKindCircle || k == kGKindFixedRadiusCircle;
}

}  // namespace

int zrv2_hand_star_direction_to_right_angle(ZRV2_d_node* spoke, ZRV2_g_node* line, ZRV2_g_node* axis,
                                            ZRV2_d_node_list* list) {
  if (spoke == nullptr || line == nullptr || axis == nullptr || list == nullptr) return 0;
  ZRV2_star_node* const star = zrv2_as_star(spoke->get_star_node());
  if (star == nullptr || star->in_state_2_or_3() == 0) return 0;
  if (!point_like(star->first_end()) || !point_like(star->second_end())) return 0;
  ZRV2_d_node* const right_angle = line->add_constraint(PERPENDICULAR, axis, list, nullptr, nullptr);
  if (right_angle == nullptr) return 0;
  if (star->reduce_once() != 0 && star->star_state != 0) star->handed_direction = right_angle;
  return 1;
}

int zrv2_prune_implied_star(ZRV2_star_node* star) {
  if (star == nullptr) return 0;
  ZRV2_d_node* const handed = star->handed_direction;
  if (star->release_spokes(PRUNED) == 0) return 0;
  star->handed_direction = nullptr;
  if (handed != nullptr && handed->status != PRUNED && handed->status != REDUNDANT) handed->release_with_status(PRUNED);
  return 1;
}
