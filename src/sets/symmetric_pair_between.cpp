// Symmetric pairs tied by a member between their own geometries: the records of the members and of
// the symmetry are built on the geometries themselves, and the pair placements and side codes of
// closed-form resolution do the rest.

#include "sets/symmetric_pair_between.h"

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "nodes/ap_node.h"
#include "nodes/d_node.h"
#include "nodes/end_link_walk.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "nodes/node_reads.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

namespace {

using zrv2_walk::constraint_of;
using zrv2_walk::far_node;

constexpr int kPointLikeReference = kReferencePointLike;
constexpr int kLineReference = kReferenceLineLike;

using zrv2_node_reads::geometry_of;

// The record of a member constraint from its end link: A the geometry at the link, B the one at the
// far end, the constraint's data, target value and sense. False when either geometry is missing or
// the target value cannot be read.
bool member_record(ZRV2_h_node* link, ZRV2_resolve_record& r) {
  ZRV2_d_node* const d = constraint_of(link);
  ZRV2_g_node* const own = link != nullptr ? link->owner_node() : nullptr;
  ZRV2_geometry* const a = geometry_of(own);
  ZRV2_geometry* const b = geometry_of(far_node(link));
  if (d == nullptr || a == nullptr || b == nullptr) return false;
  int measured = 0;
  double target = 0.0;
  if (d->target_value(&measured, &target) == 0) return false;
  r = ZRV2_resolve_record(a, b, d->dimension_data(), d->first_end == own ? 1 : 0, target, nullptr);
  r.help_point_flags = static_cast<std::uint32_t>(zrv2_d_node_sense(d, 2));
  return true;
}

// The record of the symmetry for the pair record r1: A = r1's A, B = the axis, the data of the
// symmetric constraint behind the star (its half space says on which side the partner lies).
bool symmetry_record(ZRV2_g_node* star, const ZRV2_resolve_record& r1, ZRV2_resolve_record& r3) {
  auto* const s = dynamic_cast<ZRV2_star_node*>(star);
  ZRV2_geometry* const axis = s != nullptr ? geometry_of(s->third_end()) : nullptr;
  ZRV2_d_node* const source = s != nullptr ? s->source_constraint() : nullptr;
  if (axis == nullptr || source == nullptr || r1.geometry_a == nullptr) return false;
  r3 = ZRV2_resolve_record(r1.geometry_a, axis, source->dimension_data(), 1, 0.0, nullptr);
  return true;
}

bool is_angular_member(ZRV2_h_node* link) {
  ZRV2_d_node* const d = constraint_of(link);
  return d != nullptr && d->measured_kind() == ANGLE;
}

// The pair's reference class (point-like or line), -1 for any other.
int pair_class(const ZRV2_resolve_record& r1) {
  const int k = r1.geometry_a->reference_kind();
  return k == kPointLikeReference || k == kLineReference ? k : -1;
}

}  // namespace

int zrv2_choose_pair_member_between(ZRV2_g_node* star, ZRV2_h_node* between) {
  ZRV2_resolve_record r1(nullptr, nullptr, nullptr);
  ZRV2_resolve_record r3(nullptr, nullptr, nullptr);
  if (!member_record(between, r1) || !symmetry_record(star, r1, r3)) return -1;
  switch (pair_class(r1)) {
    case kPointLikeReference:
      // The side of the axis the placed geometry lies on goes into the member's data.
      return r1.axis_side_of_point(r3);
    case kLineReference:
      return is_angular_member(between) ? r1.bisector_alignment(r3) : -1;
    default:
      return -1;
  }
}

int zrv2_choose_pair_members_between(ZRV2_g_node* star, ZRV2_h_node* between, ZRV2_h_node* other) {
  ZRV2_resolve_record r1(nullptr, nullptr, nullptr);
  ZRV2_resolve_record r2(nullptr, nullptr, nullptr);
  ZRV2_resolve_record r3(nullptr, nullptr, nullptr);
  if (!member_record(between, r1) || !member_record(other, r2) || !symmetry_record(star, r1, r3)) return -1;
  switch (pair_class(r1)) {
    case kPointLikeReference:
      return r1.pair_alignment_points(r2, r3);
    case kLineReference:
      if (is_angular_member(between)) return r1.pair_alignment_line_point(r2, r3);
      return is_angular_member(other) ? r1.pair_alignment_by_bisector_side(r2, r3) : -1;
    default:
      return -1;
  }
}

int zrv2_resolve_pair_member_between(ZRV2_g_node* star, ZRV2_h_node* between, int solution) {
  ZRV2_resolve_record r1(nullptr, nullptr, nullptr);
  ZRV2_resolve_record r3(nullptr, nullptr, nullptr);
  if (!member_record(between, r1) || !symmetry_record(star, r1, r3)) return 0;
  switch (pair_class(r1)) {
    case kPointLikeReference:
      return r1.place_point_pair_by_half_distance(r3);
    case kLineReference:
      return is_angular_member(between) ? r1.place_pair_by_half_angle(r3, solution) : 0;
    default:
      return 0;
  }
}

int zrv2_resolve_pair_members_between(ZRV2_g_node* star, ZRV2_h_node* between, ZRV2_h_node* other, int solution) {
  ZRV2_resolve_record r1(nullptr, nullptr, nullptr);
  ZRV2_resolve_record r2(nullptr, nullptr, nullptr);
  ZRV2_resolve_record r3(nullptr, nullptr, nullptr);
  if (!member_record(between, r1) || !member_record(other, r2) || !symmetry_record(star, r1, r3)) return 0;
  switch (pair_class(r1)) {
    case kPointLikeReference:
      return r1.place_pair_by_half_value_and_record(r2, r3, solution);
    case kLineReference:
      if (is_angular_member(between)) return r1.place_pair_by_half_angle_and_distance(r2, r3, solution);
      return is_angular_member(other) ? r1.place_pair_by_half_distance(r2, r3, solution) : 0;
    default:
      return 0;
  }
}
