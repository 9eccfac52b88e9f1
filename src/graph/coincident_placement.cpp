// Placement of a trial geometry where a node's fixed neighbours put it: points, circles and ellipses
// onto the fixed geometry their identities lead to, lines onto a fixed line, through a fixed point
// along a fixed direction reference, or through two fixed points. Only the given geometry moves
// (through its own current transform record); the node and its neighbours stay where they are.

#include "foundation/values/vector_2d.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "manager/stack.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

namespace {

// The fixed geometry a POINT leads to through identities, when it is not held by a drag support.
ZRV2_g_node* fixed_point_behind(ZRV2_g_node* point) {
  if (point == nullptr || point->kind() != kGKindPoint) return nullptr;
  ZRV2_g_node* const fixed = point->find_fixed_through_identities(nullptr, nullptr);
  if (fixed == nullptr || fixed->support_mode() != 0 || fixed->geometry_object() == nullptr) return nullptr;
  return fixed;
}

ZRV2_vector_2d position_of(ZRV2_g_node* g) {
  ZRV2_vector_2d p;
  g->geometry_object()->reference_point(p, 1);
  return p;
}

}  // namespace

int ZRV2_g_node::place_on_coincident_fixed(ZRV2_geometry* g, ZRV2_g_node** p1, ZRV2_g_node** p2) {
  if (p1 != nullptr) *p1 = nullptr;
  if (p2 != nullptr) *p2 = nullptr;
  if (g == nullptr) return 0;
  switch (kind()) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindEllipse:
    case kGKindFixedRadiusCircle: {
      ZRV2_g_node* const fixed = find_fixed_through_identities(nullptr, nullptr);
      ZRV2_geometry* const there = fixed != nullptr ? fixed->geometry_object() : nullptr;
      if (there == nullptr || fixed->support_mode() != 0) return 0;
      g->move_to_identical(there);
      return 1;
    }
    case kGKindLine:
      break;
    default:
      return 0;
  }
  if (is_fixed_direct() && support_mode() == 0 && geometry_object() != nullptr) {
    g->make_identical(geometry_object(), 1);
    return 1;
  }
  ZRV2_stack<ZRV2_h_node> links;
  collect_constraints_of_kind(COINCIDENT, links);
  // Through the first fixed point along a fixed direction reference of the line's class.
  ZRV2_g_node* first = nullptr;
  for (std::size_t i = 0; i < links.count() && first == nullptr; ++i)
    first = fixed_point_behind(zrv2_walk::far_node(links.at(i)));
  if (first == nullptr) return 0;
  ZRV2_g_node* const reference = find_fixed_direction_reference(nullptr, 0);
  ZRV2_geometry* const reference_geometry = reference != nullptr ? reference->geometry_object() : nullptr;
  if (reference_geometry != nullptr && reference->support_mode() == 0) {
    const bool parallel = same_direction_class(reference) != 0;
    if (parallel || opposite_direction_class(reference) != 0) {
      ZRV2_vector_2d direction;
      reference_geometry->reference_direction(direction, 1);
      if (!parallel) {
        ZRV2_vector_2d turned;
        direction = ZRV2_vector_2d::perpendicular(direction, turned);
      }
      ZRV2_line line(position_of(first), direction, solve_state(), context);
      g->make_identical(&line, 1);
      return 1;
    }
  }
  // Through the first two fixed points, when they are far enough apart to give a direction.
  ZRV2_g_node* second = nullptr;
  bool seen_first = false;
  for (std::size_t i = 0; i < links.count() && second == nullptr; ++i) {
    ZRV2_g_node* const q = fixed_point_behind(zrv2_walk::far_node(links.at(i)));
    if (q == nullptr) continue;
    if (!seen_first) {
      seen_first = true;
      continue;
    }
    second = q;
  }
  if (second == nullptr) return 0;
  const double lin = zrv2_linear_resolution(context);
  const ZRV2_vector_2d q1 = position_of(first);
  const ZRV2_vector_2d q2 = position_of(second);
  const ZRV2_vector_2d along(q1.x - q2.x, q1.y - q2.y);
  if (!(ZRV2_vector_2d::length(along) > lin)) return 0;
  ZRV2_vector_2d direction;
  ZRV2_vector_2d::unit(direction, along);
  ZRV2_line line(q1, direction, solve_state(), context);
  g->make_identical(&line, 1);
  if (p1 != nullptr) *p1 = first;
  if (p2 != nullptr) *p2 = second;
  return 1;
}
