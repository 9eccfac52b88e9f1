// Symmetric pairs tied by a further dimension: the geometry is placed at half the dimension's value
// from the axis and its mirror partner is carried onto its image; and the side codes that pairs of
// lines and points under a symmetry record from their current positions.
//
// The pair placements take no transform from the caller: each uses a local transform that starts as
// the identity, applies it to the geometry just moved and resets it before the next motion.

#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "resolve/resolve_record.h"
#include "resolve/symmetric_alignment.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using zrv2_numeric::kPi;
using zrv2_numeric::kTwoPi;

int half_space_word(const ZRV2_resolve_record& r) { return r.data != nullptr ? r.data->alignment_attribute(2) : 0; }

// Applies t to g and resets t to the identity.
void apply_and_reset(ZRV2_geometry* g, ZRV2_transform_2d& t) {
  if (g != nullptr) zrv2_apply_transform(t, g);
  t.set_identity();
}

// The member of r1's pair that is not `placed`.
ZRV2_geometry* other_member(const ZRV2_resolve_record& r1, const ZRV2_geometry* placed) {
  return r1.geometry_a == placed ? r1.geometry_b : r1.geometry_a;
}

// Carries the partner of `placed` onto its mirror image in the axis with the symmetry's half space.
void mirror_partner(ZRV2_geometry* partner, ZRV2_geometry* placed, const ZRV2_resolve_record& r3,
                    ZRV2_transform_2d& t) {
  if (partner == nullptr || placed == nullptr || r3.geometry_b == nullptr) return;
  partner->transform_to_mirror_of(placed, r3.geometry_b, half_space_word(r3), t);
  apply_and_reset(partner, t);
}

V ref_direction(ZRV2_geometry* g) {
  V d;
  g->reference_direction(d, 1);
  V u;
  V::unit(u, d);
  return u;
}

}  // namespace

// ---- Pair placements ----

int ZRV2_resolve_record::place_pair_by_half_angle(ZRV2_resolve_record& r3, int solution) {
  ZRV2_geometry* const axis = r3.geometry_b;
  if (geometry_a == nullptr || geometry_b == nullptr || axis == nullptr) return 0;
  ZRV2_resolve_record q(geometry_a, axis, data, a_first, 0.0, nullptr);
  double v = std::fmod(value, kTwoPi);
  if (v < 0.0) v += kTwoPi;
  const int half_space = half_space_word(r3);
  if (half_space == 2) v -= kPi;
  v *= 0.5;
  if ((half_space == 2 && solution == a_first + 1) || (half_space == 1 && solution == 2)) v += kPi;
  q.value = v;
  ZRV2_transform_2d t;
  q.rotate_to_angle(t, nullptr);
  apply_and_reset(geometry_a, t);
  mirror_partner(geometry_b, geometry_a, r3, t);
  return 2;
}

int ZRV2_resolve_record::place_pair_by_half_angle_and_distance(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                                                               int solution) {
  const int d = place_pair_by_half_angle(r3, solution);
  ZRV2_transform_2d t;
  int e = d;
  if (r2.geometry_b != nullptr && r2.geometry_b->reference_kind() == 0) e = r2.translate_line_to_point_distance(t);
  const int result = d < e ? d : e;
  if (result != 0 && r2.geometry_a != nullptr) {
    apply_and_reset(r2.geometry_a, t);
    mirror_partner(other_member(*this, r2.geometry_a), r2.geometry_a, r3, t);
  }
  return result;
}

int ZRV2_resolve_record::place_pair_by_half_distance(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int solution) {
  ZRV2_geometry* const axis = r3.geometry_b;
  if (r2.geometry_a == nullptr || axis == nullptr || r2.geometry_a->context == nullptr) return 0;
  // An internal distance whose alignment is the caller's solution code; destroyed on every path.
  const auto internal =
      std::make_unique<ZRV2_dimension_data>(nullptr, nullptr, DISTANCE, r2.geometry_a->context, nullptr, nullptr);
  internal->set_alignment_attribute(solution, zrv2_alignment_switch(r2.geometry_a), 0);
  ZRV2_resolve_record q(r2.geometry_a, axis, internal.get(), 1, value * 0.5, nullptr);
  ZRV2_transform_2d t;
  const int result = q.rigid_transform_by_class(&r2, t);
  if (result != 0) {
    apply_and_reset(r2.geometry_a, t);
    mirror_partner(other_member(*this, r2.geometry_a), r2.geometry_a, r3, t);
  }
  return result;
}

int ZRV2_resolve_record::place_point_pair_by_half_distance(ZRV2_resolve_record& r3) {
  ZRV2_geometry* const axis = r3.geometry_b;
  if (geometry_a == nullptr || axis == nullptr) return 0;
  ZRV2_resolve_record q(geometry_a, axis, data, 1, value * 0.5, nullptr);
  ZRV2_transform_2d t;
  if (q.place_point_line_distance(t) == 0) return 0;
  apply_and_reset(geometry_a, t);
  mirror_partner(geometry_b, geometry_a, r3, t);
  return 2;
}

int ZRV2_resolve_record::place_pair_by_half_value_and_record(ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                                                             int solution) {
  ZRV2_geometry* const axis = r3.geometry_b;
  if (r2.geometry_a == nullptr || axis == nullptr) return 0;
  ZRV2_resolve_record q(r2.geometry_a, axis, data, 1, value * 0.5, nullptr);
  ZRV2_transform_2d t;
  double extra = 0.0;
  int result = q.place_by_two_records(&r2, solution, t, 0, 0, &extra);
  if (result == 0) {
    // The other side of the axis, once.
    t.set_identity();
    q.value = -q.value;
    result = q.place_by_two_records(&r2, solution, t, 0, 0, &extra);
    if (result == 0) return 0;
  }
  apply_and_reset(r2.geometry_a, t);
  mirror_partner(other_member(*this, r2.geometry_a), r2.geometry_a, r3, t);
  return result;
}

// ---- Pair alignments ----

namespace {

// Of the two symmetry axes of a and b (modes 1 and 2), the one nearest the axis x in direction,
// turned to agree with x's sense; null when neither exists. `lines` holds the two work lines.
ZRV2_geometry* nearest_symmetry_axis(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x,
                                     std::unique_ptr<ZRV2_line> lines[2]) {
  ZRV2_manager_globals* const ctx = a->context;
  for (int mode = 1; mode <= 2; ++mode)
    lines[mode - 1] = ZRV2_line::construct_from_point_direction(V(0, 0), V(1, 0), a->solve_state, ctx);
  const bool first = a->symmetry_axis_with(b, 1, lines[0].get());
  const bool second = a->symmetry_axis_with(b, 2, lines[1].get());
  if (!first && !second) return nullptr;
  const V dx = ref_direction(x);
  ZRV2_line* chosen = lines[0].get();
  if (!first || (second && std::fabs(V::cross(ref_direction(lines[1].get()), dx)) <
                               std::fabs(V::cross(ref_direction(lines[0].get()), dx))))
    chosen = lines[1].get();
  const double ang = zrv2_angular_resolution(ctx);
  const V d = ref_direction(chosen);
  if (V::dot(d, dx) < -ang) {
    V p;
    chosen->line_point(p, 1);
    chosen->set_line_data(p.x, p.y, -d.x, -d.y);
  }
  return chosen;
}

}  // namespace

int ZRV2_resolve_record::pair_alignment_line_point(ZRV2_resolve_record& r1, ZRV2_resolve_record& r) {
  const int alignment = bisector_alignment(r);
  if (r1.geometry_b == nullptr || r1.geometry_b->reference_kind() != 0) return -1;
  r1.set_line_point_side();
  return alignment;
}

int ZRV2_resolve_record::pair_alignment_by_bisector_side(ZRV2_resolve_record& r1, ZRV2_resolve_record& r) {
  if (geometry_a == nullptr || geometry_b == nullptr || r.geometry_b == nullptr || r1.geometry_a == nullptr ||
      geometry_a->context == nullptr)
    return 1;
  std::unique_ptr<ZRV2_line> lines[2];
  ZRV2_geometry* const candidate = nearest_symmetry_axis(geometry_a, geometry_b, r.geometry_b, lines);
  if (candidate == nullptr) return 1;
  // The side is always written here, whatever the solve state's switch says.
  const auto internal =
      std::make_unique<ZRV2_dimension_data>(nullptr, nullptr, DISTANCE, geometry_a->context, nullptr, nullptr);
  ZRV2_resolve_record q(r1.geometry_a, candidate, internal.get(), 1, 0.0, nullptr);
  q.set_line_line_side();
  const int side = internal->alignment_attribute(2);
  return side == 2 ? 2 : 1;
}

int ZRV2_resolve_record::axis_side_of_point(ZRV2_resolve_record& r) {
  if (geometry_a == nullptr || r.geometry_b == nullptr) return 0;
  ZRV2_resolve_record q(geometry_a, r.geometry_b, data, 1, 0.0, nullptr);
  q.set_point_line_side();
  return 0;
}

int ZRV2_resolve_record::pair_alignment_points(ZRV2_resolve_record& r1, ZRV2_resolve_record& r) {
  if (geometry_a == nullptr || r.geometry_b == nullptr || r1.geometry_a == nullptr) return -1;
  std::unique_ptr<ZRV2_line> lines[2];
  ZRV2_geometry* candidate = r.geometry_b;
  if (geometry_a->kind() == POINT && r1.geometry_a->kind() == POINT && geometry_b != nullptr &&
      geometry_a->context != nullptr) {
    ZRV2_geometry* const nearest = nearest_symmetry_axis(geometry_a, geometry_b, r.geometry_b, lines);
    if (nearest != nullptr) candidate = nearest;
  }
  ZRV2_resolve_record q(r1.geometry_a, candidate, data, 1, 0.0, nullptr);
  q.set_point_line_side();
  return q.solution_code(&r1, 0, nullptr);
}
