// Steps of the tail pattern pipeline that the pattern rules of the over-definition tail drive. Each
// step owns its own configurations; the driver relies only on their order.

#include "prune/pattern_rules.h"

#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "prune/pattern_image_rules.h"
#include "prune/pattern_loops.h"
#include "prune/pattern_relation_rules.h"
#include "prune/patterned_curve_rules.h"
#include "prune/symmetry_axis_rules.h"
#include "sets/pattern_node.h"
#include "zrv/zrv_enums.h"

// A pattern carries geometry on its axis (a line along a linear pattern's direction, a point or
// circle at a circular pattern's centre) onto itself: such an instance and its image are one.
int zrv2_prune_pattern_on_reference(ZRV2_d_node* d, ZRV2_g_node* a, ZRV2_g_node* b) {
  return zrv2_prune_pattern_axis_instance(d, a, b, nullptr);
}

int zrv2_prune_pattern_axis_instance(ZRV2_d_node* spoke, ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_node_list* list) {
  if (spoke == nullptr || spoke->kind != PATTERN || a == nullptr || b == nullptr || a == b) return 0;
  // 1.
  ZRV2_g_node* const p = spoke->get_star_third_end();
  if (p == nullptr || p->as_pattern_node() == nullptr) return 0;
  const bool same = zrv2_walk::same_identity_class(a, b);
  // 2.
  if (a->lies_on_pattern_axis(p) == 0 && b->lies_on_pattern_axis(p) == 0) return 0;
  // 3.
  if (!same && a->all_fixed_or_any_movable(b) != 0) a->add_constraint(IDENTICAL, b, list, nullptr, nullptr);
  // 4.
  spoke->release_with_status(REDUNDANT);
  return same ? 0 : 1;
}

// While the tail's pattern steps run, the coincidences that put a circle's centre on the normal
// through its tangent point take part (inactive ones are put back); when the scope closes, however
// the steps end, they are released again: the tangency and the point on both already place the
// centre on that normal.
zrv2_pattern_pass_scope::zrv2_pattern_pass_scope(ZRV2_g_node_list* unknown) : unknown_(unknown) {
  zrv2_toggle_centre_on_normal(unknown_, 0);
}

zrv2_pattern_pass_scope::~zrv2_pattern_pass_scope() {
  zrv2_toggle_centre_on_normal(unknown_, 1);
  unknown_ = nullptr;
}

// The image rules of each pattern, from its class and offset map: mode 1 early in the tail, 0 at
// its end.
void zrv2_pattern_class_offset_passes(ZRV2_g_node_list* unknown, int mode) { zrv2_prune_pattern_images(unknown, mode); }

void zrv2_pattern_loops(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  zrv2_prune_pattern_loops(unknown, context);
}

// Groups of patterned splines keep one natural end condition at each end of their range.
void zrv2_pattern_adjacency_pass(ZRV2_g_node_list* unknown, ZRV2_manager_globals* context) {
  zrv2_prune_patterned_spline_groups(unknown, context);
}
