/*
 * Re-solves an interpolated spline after one of its driving points has moved, and tells whether a
 * spline can be treated this way. The state word is the gate for both: placement and the
 * replacement flag go on only when it is 0. Placement then looks for the condition tied to the
 * driver, writes the driver's position into it and hands the curve to refresh_geometry.
 */
#include "splines/spline_point_placement.h"

#include "foundation/values/vector_2d.h"
#include "geometry/curves/spline.h"
#include "geometry/objects/geometry.h"
#include "nodes/geometry_node.h"
#include "splines/ic_node.h"
#include "splines/spline_g_node.h"
#include "zrv/zrv_enums.h"

namespace {

ZRV2_spline_g_node* spline_node_of(ZRV2_g_node* node) {
  return node != nullptr ? dynamic_cast<ZRV2_spline_g_node*>(node->as_spline_g_node()) : nullptr;
}

bool is_point_condition(const ZRV2_ic_node* c) {
  return c->type() == ZRV_BS_ITYPE_COI || c->type() == ZRV_BS_ITYPE_G_COI;
}

// The condition's point is the driver, or stands in the driver's positive identity class.
bool driven_by(const ZRV2_ic_node* c, ZRV2_g_node* driver) {
  for (ZRV2_g_node* point : {c->g_node(), c->spline_g_node_link()}) {
    if (point == nullptr) continue;
    if (point == driver) return true;
    // Only positive classes are compared: two points of class 3 match, while two points of class 0
    // are unrelated even though the numbers are equal.
    if (point->identity_class > 0 && point->identity_class == driver->identity_class) return true;
  }
  return false;
}

}  // namespace

int zrv2_spline_state_word(ZRV2_g_node* node) {
  ZRV2_spline_g_node* const spline = spline_node_of(node);
  if (spline == nullptr || spline->dependence != ZRV_BS_DEPENDENCE_INTERP) return 1;
  if (spline->solving_mode != ZRV_BS_SOLVING_MODE_STANDARD || spline->condition_count <= 0) return 1;
  ZRV2_geometry* const g = spline->geometry_object();
  ZRV2_spline* const curve = g != nullptr ? g->as_spline() : nullptr;
  return curve != nullptr && curve->active_curve() != nullptr ? 0 : 1;
}

int zrv2_place_spline_point(ZRV2_g_node* node, ZRV2_g_node* driver) {
  if (driver == nullptr || zrv2_spline_state_word(node) != 0) return 0;
  // No null test is needed, because state word 0 already proves that the node is a spline with
  // conditions and an active curve.
  ZRV2_spline_g_node* const spline = spline_node_of(node);
  ZRV2_geometry* const moved = driver->geometry_object();
  if (moved == nullptr) return 0;
  ZRV2_ic_node* taken = nullptr;
  // The search ends at the first match, so when several conditions share the driver only the one
  // with the lowest index is written.
  for (int i = 0; i < spline->condition_count && taken == nullptr; ++i) {
    ZRV2_ic_node* const c = spline->interp_condition_2(i);
    if (c != nullptr && is_point_condition(c) && driven_by(c, driver)) taken = c;
  }
  if (taken == nullptr) return 0;
  ZRV2_vector_2d p;
  moved->reference_point(p, 1);
  taken->vector = p;
  // The curve is solved again from its conditions, each read from its point where it stands now.
  return spline->refresh_geometry(0, 0) ? 1 : 0;
}

int zrv2_spline_marked_for_replacement(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  ZRV2_g_node* const original = node->get_original() != nullptr ? node->get_original() : node;
  return spline_node_of(original) != nullptr && zrv2_spline_state_word(original) == 0 ? 1 : 0;
}
