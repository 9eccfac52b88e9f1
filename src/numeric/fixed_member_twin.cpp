// The fixed twin of a set's sole fixed member.

#include "numeric/fixed_member_twin.h"

#include "geometry/caches/position_cache.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "nodes/d_node.h"
#include "nodes/geometry_node.h"
#include "zrv/zrv_enums.h"

// Moves the member's fixity onto a new fixed node at the same position and ties the two with an
// IDENTICAL constraint, so the member itself can be free while this object lives. With a null
// argument, no geometry, or a kind other than point or line, twin stays null and the member is
// left unchanged.
zrv2_fixed_member_twin::zrv2_fixed_member_twin(ZRV2_g_node* member_, ZRV2_node_list* nodes, ZRV2_node_list* constraints)
    : member(member_) {
  if (member == nullptr || nodes == nullptr || constraints == nullptr) return;
  ZRV2_geometry* const source = member->geometry_object();
  const int kind = member->kind();
  if (source == nullptr || (kind != kGKindPoint && kind != kGKindLine)) return;
  ZRV2_vector_2d p;
  source->reference_point(p, 1);
  ZRV2_geometry* geometry = nullptr;
  if (kind == kGKindPoint) {
    geometry = ZRV2_point::construct_at(p, member->solve_state(), member->context).release();
  } else {
    ZRV2_vector_2d d;
    source->reference_direction(d, 1);
    // A direction that cannot be normalised, such as (0, 0), is replaced by (1, 0), so the twin
    // line still gets a unit direction.
    if (d.normalise() == 0) d = ZRV2_vector_2d(1.0, 0.0);
    geometry = ZRV2_line::construct_from_point_direction(p, d, member->solve_state(), member->context).release();
  }
  zrv2_cache_geometry_position(geometry);
  twin = new ZRV2_g_node(geometry, nodes, kind, member->global_data, member->context, ZRV2_g_node::kGivenGeometry,
                         ZRV2_g_node::kNoCopy, ZRV2_g_node::kNotProfileOwned, ZRV2_g_node::kNoCurveCopy);
  twin->reset_for_evaluation(0);
  twin->fixity = kFixityFixed;
  twin->identity_class = member->identity_class;
  // Must be read before the member is set free below, since the destructor restores this value.
  saved_fixity = member->fixity;
  tie = member->add_constraint(IDENTICAL, twin, constraints, nullptr, nullptr);
  if (tie != nullptr) tie->d_flags |= ZRV2_d_node::kHeld;
  member->fixity = kFixityFree;
}

zrv2_fixed_member_twin::~zrv2_fixed_member_twin() {
  // No twin means the constructor changed nothing, so there is no fixity to restore.
  if (twin == nullptr) return;
  // The tie goes first because it refers to the twin.
  if (tie != nullptr) tie->erase();
  twin->erase();
  member->fixity = saved_fixity;
}
