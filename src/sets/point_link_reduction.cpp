#include "sets/point_link_reduction.h"

#include <cmath>

#include "foundation/values/vector_2d.h"
#include "manager/stack.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "resolve/level_one_value.h"
#include "resolve/method_choice.h"
#include "resolve/resolve_record.h"
#include "resolve/solution_code_links.h"
#include "zrv/zrv_enums.h"

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

namespace {

using zrv2_node_reads::geometry_of;

}  // namespace

int zrv2_reduce_point_links(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_geometry* moved,
                            ZRV2_line* work_line, ZRV2_resolve_record* first, ZRV2_resolve_record* second,
                            ZRV2_h_node** ordered) {
  if (l1 == nullptr || l2 == nullptr || l3 == nullptr || moved == nullptr || work_line == nullptr || first == nullptr ||
      second == nullptr)
    return 0;
  ZRV2_stack<ZRV2_h_node> links;
  links.push(l3);
  links.push(l2);
  links.push(l1);
  ZRV2_h_node* pair_a = nullptr;
  ZRV2_h_node* pair_b = nullptr;
  ZRV2_h_node* third = nullptr;
  if (zrv2_equal_pair_and_third(links, &pair_a, &pair_b, &third) == 0) return 0;
  // Equal sizes of two groups say nothing: the two distances must be members of one group.
  ZRV2_d_node* const da = constraint_of(pair_a);
  ZRV2_d_node* const db = constraint_of(pair_b);
  ZRV2_d_node* const dt = constraint_of(third);
  if (da == nullptr || db == nullptr || dt == nullptr || da->get_equal_group_node() == nullptr ||
      da->get_equal_group_node() != db->get_equal_group_node())
    return 0;
  if (da->kind != DISTANCE || db->kind != DISTANCE) return 0;
  ZRV2_geometry* const qa = geometry_of(far_node(pair_a));
  ZRV2_geometry* const qb = geometry_of(far_node(pair_b));
  ZRV2_geometry* const reference = geometry_of(far_node(third));
  if (qa == nullptr || qb == nullptr || reference == nullptr) return 0;
  // Two partners in one place leave the bisector undefined.
  ZRV2_vector_2d pa, pb;
  qa->point_position(pa, 1);
  qb->point_position(pb, 1);
  const double lin = zrv2_linear_resolution(moved->context);
  if (!(std::hypot(pb.x - pa.x, pb.y - pa.y) > lin)) return 0;
  if (!qa->symmetry_axis_with(qb, 1, work_line)) return 0;
  // A line along the bisector (the apex of an isosceles triangle on its axis) does not cross it:
  // the three constraints then fix the point only together with the rest of the model.
  if (reference->kind() == LINE) {
    ZRV2_vector_2d u, w;
    work_line->line_direction(u, 1);
    reference->line_direction(w, 1);
    const double angular = zrv2_angular_resolution(moved->context);
    if (!(std::fabs(u.x * w.y - u.y * w.x) > angular * std::hypot(u.x, u.y) * std::hypot(w.x, w.y))) return 0;
  }
  // The third constraint at its target value, with the sense it is solved in.
  int measured = 0;
  double target = 0.0;
  if (dt->target_value(&measured, &target) == 0) return 0;
  zrv2_dimension_side_record_init(first, moved, work_line, nullptr, 1, 0, 0.0);
  first->non_negative_distance = 1;
  zrv2_dimension_side_record_init(second, moved, reference, dt->dimension_data(), zrv2_link_a_first(third),
                                  static_cast<std::uint32_t>(zrv2_d_node_sense(dt, 2)), target);
  if (ordered != nullptr) {
    ordered[0] = pair_a;
    ordered[1] = pair_b;
    ordered[2] = third;
  }
  return 2;
}

bool zrv2_point_links_reducible(ZRV2_h_node* l1, ZRV2_h_node* l2, ZRV2_h_node* l3, ZRV2_h_node** ordered) {
  ZRV2_g_node* const owner = l1 != nullptr ? l1->owner_node() : nullptr;
  ZRV2_geometry* const point = geometry_of(owner);
  if (point == nullptr || point->kind() != POINT || l2 == nullptr || l3 == nullptr || l2->owner_node() != owner ||
      l3->owner_node() != owner)
    return false;
  // The records only refer to the point: the reduction reads it and moves nothing.
  ZRV2_line work(ZRV2_vector_2d(1.0, 0.0), ZRV2_vector_2d(1.0, 0.0), point->solve_state, point->context);
  ZRV2_resolve_record first(nullptr, nullptr, nullptr);
  ZRV2_resolve_record second(nullptr, nullptr, nullptr);
  return zrv2_reduce_point_links(l1, l2, l3, point, &work, &first, &second, ordered) == 2;
}
