// Alignment deduction for geometry under symmetry: the alignment, half-space and axis relation codes
// that the SYMMETRY, AXIS_SYMMETRY and symmetric-pair placements honour, read from the current
// positions; and the upkeep of stale circle alignments.

#include <cmath>
#include <utility>

#include "foundation/values/vector_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "resolve/resolve_record.h"
#include "resolve/symmetric_alignment.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
// Turns current positions into small integer codes and, for the deduce methods, stores them in the
// record's dimension data. Directions are compared through dot and cross products of unit vectors,
// so the sign tells the side and a tolerance settles near-perpendicular cases. Separately,
// refresh_circle_alignment tests a circle against a line or curve for a stale side, has the
// alignment flipped and keeps the resulting flags in the record.
constexpr std::uint32_t kKitFlippedAlignment = ZRV2_dimension_data::kHalfSpaceReversed;
using zrv2_numeric::kTwoPi;

// Unit length makes the products below cosines and sines, which can be compared with an angular
// tolerance.
V ref_direction(ZRV2_geometry* g) {
  V d;
  g->reference_direction(d, 1);
  V u;
  V::unit(u, d);
  return u;
}

using zrv2_vec::minus;

V ref_point(ZRV2_geometry* g) {
  V p;
  g->reference_point(p, 1);
  return p;
}

double angular_resolution_of(const ZRV2_geometry* g) {
  return zrv2_angular_resolution(g != nullptr ? g->context : nullptr);
}

bool is_line_or_curve_kind(int kind) {
  return kind == LINE || kind == ELLIPSE || kind == PARAMETRIC || kind == SPLINE || kind == CONIC ||
         kind == OFFSET_PARAMETRIC || kind == OFFSET_ELLIPSE;
}

// One geometry a circle, the other a line or curve.
bool circle_with_line_or_curve(ZRV2_geometry* a, ZRV2_geometry* b) {
  return (zrv2_is_circle_kind(a->kind()) && is_line_or_curve_kind(b->kind())) ||
         (zrv2_is_circle_kind(b->kind()) && is_line_or_curve_kind(a->kind()));
}

bool distance_or_tangent(const ZRV2_dimension_data* data) {
  return data != nullptr && (data->kind == DISTANCE || data->kind == TANGENT);
}

}  // namespace

int zrv2_alignment_switch(const ZRV2_geometry* geometry) {
  // Outside a solve state (a geometry made for a query) the attributes are written as during an
  // evaluation.
  return zrv2_alignment_update(geometry != nullptr ? geometry->solve_state : nullptr);
}

// Bit n - 1 is read, so n = 2 tests the value 2. Without kAlignmentExplicit the bits carry no
// answer and the result is 0, as it is for n outside 1 to 3.
int zrv2_sign_bits_set(std::uint32_t flags, int n) {
  if ((flags & kAlignmentExplicit) == 0 || n < 1 || n > 3) return 0;
  return (flags & (1u << (n - 1))) != 0 ? 1 : 0;
}

// ---- Relation codes ----

int ZRV2_geometry::axis_direction_relation(ZRV2_geometry* b) {
  if (b == nullptr) return 4;
  const V u = ref_direction(this);
  const V v = ref_direction(b);
  const double e = angular_resolution();
  const double d = V::dot(u, v);
  // 1 is the same general direction and 2 the opposite one; only a near-perpendicular pair reaches
  // the cross product. For u = (1, 0), v = (0, 1) gives 3 and v = (0, -1) gives 4, the code also
  // used for a null b.
  if (d > e) return 1;
  if (d < -e) return 2;
  return V::cross(u, v) > e ? 3 : 4;
}

int ZRV2_geometry::bisector_side_relation(ZRV2_geometry* p, ZRV2_geometry* q) {
  if (p == nullptr || q == nullptr) return 0;
  const V pq = minus(ref_point(p), ref_point(q));
  // A clockwise quarter turn of pq, so swapping p and q swaps the codes. With pq = (-2, 0), w is
  // (0, 2): a direction of (0, -1) answers 2 and (0, 1) answers 1.
  const V w(pq.y, -pq.x);
  const double length = V::length(w);
  // Coincident points define no side, hence 0; the negated test also catches a NaN length before
  // the division.
  if (!(length >= size_tolerance())) return 0;
  const V unit_w(w.x / length, w.y / length);
  return V::dot(ref_direction(this), unit_w) < -ZRV2_manager_globals::kRelativeTolerance ? 2 : 1;
}

// ---- Circle alignment upkeep ----

bool ZRV2_geometry::circle_alignment_stale(ZRV2_geometry* b, ZRV2_dimension_data* data) {
  if (b == nullptr || !distance_or_tangent(data) || !circle_with_line_or_curve(this, b)) return false;
  if (data->half_space_disagrees(this, b, 2) == 0) return false;
  return data->is_reversed() == 0;
}

std::uint32_t ZRV2_geometry::flip_circle_alignment(ZRV2_geometry* b, ZRV2_dimension_data* data, std::uint32_t flags) {
  if ((flags & kAlignmentExplicit) == 0 || b == nullptr || !distance_or_tangent(data) ||
      !circle_with_line_or_curve(this, b))
    return flags;
  // Flips only for side codes 1 and 3 with the second sign bit clear; otherwise the flags come
  // back unchanged, which the caller takes as nothing to store.
  const int code = zrv2_tangency_side(static_cast<int>(flags), this, b);
  if ((code != 1 && code != 3) || zrv2_sign_bits_set(flags, 2) != 0) return flags;
  // Subtracting from 3 exchanges the alignments 1 and 2. The dimension data and the returned flags
  // change together, so a caller must keep the returned value.
  data->set_alignment_attribute(3 - data->alignment_attribute(2), zrv2_alignment_switch(this), 2);
  data->set_flag(kKitFlippedAlignment);
  return static_cast<std::uint32_t>(zrv2_flip_alignment_sign(static_cast<int>(flags), 3));
}

void ZRV2_resolve_record::refresh_circle_alignment() {
  ZRV2_geometry* a = geometry_a;
  ZRV2_geometry* b = geometry_b;
  // Both calls below work on the pair in its recorded order, so the geometries are exchanged when
  // B comes first.
  if (a_first == 0) std::swap(a, b);
  if (a == nullptr || b == nullptr || !a->circle_alignment_stale(b, data)) return;
  const std::uint32_t flipped = a->flip_circle_alignment(b, data, help_point_flags);
  if (flipped != help_point_flags) help_point_flags = flipped;
}

// ---- Alignment deduction on records ----

int ZRV2_resolve_record::keep_alignment() { return 0; }

namespace {

// Alignment and half space 2 when the mirror of B's direction in the axis points against A's
// direction by more than `threshold`, else 1.
void deduce_mirrored_alignment(ZRV2_resolve_record& r, ZRV2_geometry* axis, double threshold) {
  if (r.geometry_a == nullptr || r.geometry_b == nullptr || axis == nullptr || r.data == nullptr) return;
  V m;
  zrv2_mirror_direction_about_line(m, ref_direction(r.geometry_b), axis);
  // Any product below the threshold gives 2, so the threshold decides what a perpendicular pair
  // gets.
  const int code = V::dot(m, ref_direction(r.geometry_a)) < threshold ? 2 : 1;
  r.data->set_alignment_attribute(code, zrv2_alignment_switch(r.geometry_a), 0);
}

}  // namespace

// With a positive angular resolution as threshold, a product of 0 counts as opposed and gives 2.
int ZRV2_resolve_record::deduce_line_symmetry_alignment(ZRV2_geometry* axis) {
  deduce_mirrored_alignment(*this, axis, angular_resolution_of(geometry_a));
  return 0;
}

// With a threshold of zero, a product of exactly 0 gives 1, unlike for lines.
int ZRV2_resolve_record::deduce_ellipse_symmetry_alignment(ZRV2_geometry* axis) {
  deduce_mirrored_alignment(*this, axis, 0.0);
  return 0;
}

int ZRV2_resolve_record::set_aligned() {
  if (data != nullptr) data->set_alignment_attribute(1, zrv2_alignment_switch(geometry_a), 0);
  return 0;
}

int ZRV2_resolve_record::deduce_axis_relation_line(ZRV2_resolve_record& /*s*/) {
  if (data != nullptr && geometry_a != nullptr && geometry_b != nullptr)
    data->set_axis_relation(geometry_a->axis_direction_relation(geometry_b));
  return 0;
}

// The second point comes from the other record s; this record supplies the line as geometry A and
// the first point as geometry B.
int ZRV2_resolve_record::deduce_axis_relation_points(ZRV2_resolve_record& s) {
  if (data != nullptr && geometry_a != nullptr && geometry_b != nullptr && s.geometry_b != nullptr)
    data->set_axis_relation(geometry_a->bisector_side_relation(geometry_b, s.geometry_b));
  return 0;
}

int ZRV2_resolve_record::bisector_alignment(ZRV2_resolve_record& r) {
  if (geometry_a == nullptr || geometry_b == nullptr || r.geometry_b == nullptr) return 1;
  V u = ref_direction(geometry_a);
  V v = ref_direction(geometry_b);
  // The order matters: exchanging u and v measures the complementary angle and reverses the
  // bisector h.
  if (a_first == 0) std::swap(u, v);
  const double phi = std::atan2(u.y, u.x);
  double w = std::atan2(V::cross(u, v), V::dot(u, v));
  // The angle from u to v is taken counter-clockwise in the range 0 to 2 pi. For u = (1, 0) and v
  // = (0, -1), atan2 gives -pi/2, which becomes 3 pi/2, so psi is 3 pi/4; without the wrap it
  // would be -pi/4, pointing the opposite way.
  if (w < 0.0) w += kTwoPi;
  const double psi = phi + w / 2.0;
  V h(std::cos(psi), std::sin(psi));
  // Alignment 2 selects the other bisector of the two lines, a quarter turn clockwise from the
  // first.
  if (r.data != nullptr && r.data->alignment_attribute(2) == 2) h = V(h.y, -h.x);
  V x;
  r.geometry_b->line_direction(x, 1);
  return V::dot(x, h) < 0.0 ? 2 : 1;
}
