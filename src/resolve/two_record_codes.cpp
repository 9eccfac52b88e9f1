// Solution codes of the current configuration of a body tied by two records; the placements of
// two_record_placements.cpp read the same bits back.
#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "resolve/circle_codes.h"
#include "resolve/record_services.h"
#include "resolve/record_frame.h"
#include "resolve/resolve_record.h"

using R = ZRV2_resolve_record;
using V = ZRV2_vector_2d;

namespace {

V operator+(const V& a, const V& b) { return V(a.x + b.x, a.y + b.y); }
V operator-(const V& a, const V& b) { return V(a.x - b.x, a.y - b.y); }
V operator*(double k, const V& a) { return V(k * a.x, k * a.y); }

bool usable(const R* r) { return r != nullptr && r->geometry_a != nullptr && r->geometry_b != nullptr; }

// Position of the record's help point on `g`; false when the data has none there.
bool help_position(const R* r, ZRV2_geometry* g, V& out) {
  if (r->data == nullptr || g == nullptr || r->data->has_help_point_on(g) == 0) return false;
  const ZRV2_help_point* const h = r->data->help_point_on(g);
  if (h == nullptr) return false;
  h->position(out, g->solve_state, 1);
  return true;
}

// B's help point minus A's, for a record whose reference points coincide; false without both.
bool help_difference(const R* r, V& out) {
  V ha, hb;
  if (!help_position(r, r->geometry_a, ha) || !help_position(r, r->geometry_b, hb)) return false;
  out = hb - ha;
  return true;
}

// The explicit-sign test must come first: data is read here without a null check, so a record that
// passes it must carry data.
bool sign_may_be_noted(const R* r) { return zrv2_record_signs_explicit(r) != 0 && !r->data->test_flag(R::kSignFixed); }

}  // namespace

// Packs three yes/no choices into 1 to 8, with -1 for an incomplete record. Bits 0 and 2 alone
// give 1 + 1 + 4 = 6; translate_point_by_two_point_distances subtracts 1 and tests the 5 bit by
// bit, so the tests here and there must keep matching.
int R::code_point_point_point(R* second) {
  if (!usable(this) || !usable(second)) return -1;
  const zrv2_record_tolerances tol = zrv2_record_tolerances_of(this);
  const V p1 = zrv2_current_point(geometry_a), p2 = zrv2_current_point(second->geometry_a);
  const V q1 = zrv2_current_point(geometry_b), q2 = zrv2_current_point(second->geometry_b);
  V v1 = p1 - q1, v2 = p2 - q2;
  // Coincident reference points leave no direction to take a turning sense from, so circles fall
  // back on their help points. The result can be ignored: without both help points the short
  // difference stays in place.
  if (V::length(v1) < tol.linear && (zrv2_is_circle_kind(geometry_a) || zrv2_is_circle_kind(geometry_b)))
    help_difference(this, v1);
  if (V::length(v2) < tol.linear &&
      (zrv2_is_circle_kind(second->geometry_a) || zrv2_is_circle_kind(second->geometry_b)))
    help_difference(second, v2);
  const V e = q1 - q2;
  const int bit0 = V::cross(zrv2_unit_of(v1), zrv2_unit_of(v2)) < -tol.angular ? 1 : 0;
  const int bit1 = V::cross(0.5 * (p1 + p2) - q1, e) < 0.0 ? 1 : 0;
  const int bit2 = geometry_c != nullptr && V::dot(e, zrv2_current_line_direction(geometry_c)) > tol.angular ? 1 : 0;
  return 1 + bit0 + 2 * bit1 + 4 * bit2;
}

// Besides returning 1 to 4, this notes a side on explicit-sign records with circles, so it changes
// the records it reads.
int R::code_point_point_line(R* second) {
  if (!usable(this) || !usable(second)) return -1;
  const zrv2_record_tolerances tol = zrv2_record_tolerances_of(this);
  if (sign_may_be_noted(this) && zrv2_is_circle_kind(geometry_a) && zrv2_is_circle_kind(geometry_b)) {
    V ha, hb;
    if (help_position(this, geometry_a, ha) && help_position(this, geometry_b, hb)) {
      ZRV2_vector_2d za, zb;
      geometry_a->circle_center(za, 1);
      geometry_b->circle_center(zb, 1);
      const V m1 = zrv2_normal_of(za - ha), m2 = zrv2_normal_of(zb - hb);
      // Both normals derive from the vector help point to centre, so a positive dot product means
      // the centres lie the same way from their help points, as with one circle inside the other,
      // and 1 is noted. A help point at its centre has no direction and notes nothing.
      if (V::length(m1) > tol.linear && V::length(m2) > tol.linear)
        zrv2_note_negative_side(this, V::dot(zrv2_unit_of(m1), zrv2_unit_of(m2)) > -tol.angular ? 1 : 0);
    }
  }
  const V p1 = zrv2_current_point(geometry_a), q1 = zrv2_current_point(geometry_b);
  const V d2 = zrv2_current_line_direction(second->geometry_b);
  double dd = V::dot(zrv2_unit_of(p1 - q1), d2);
  V diff;
  if (V::length(p1 - q1) < tol.linear && (zrv2_is_circle_kind(geometry_a) || zrv2_is_circle_kind(geometry_b)) &&
      help_difference(this, diff))
    dd = V::dot(diff, d2);
  if (sign_may_be_noted(second) && zrv2_is_circle_kind(second->geometry_a)) {
    const V p2 = zrv2_current_point(second->geometry_a);
    const V l2 = zrv2_current_line_point(second->geometry_b);
    zrv2_note_negative_side(second, V::cross(zrv2_unit_of(p2 - l2), d2) < -tol.angular ? 1 : 0);
  }
  // A dd of 0.5 gives 1, -0.5 gives 2 and exactly 0 gives 3. The added 2 says that the point is
  // level with the reference point, where the sign is unreliable and the placement prefers the
  // shorter move.
  return 1 + (dd < 0.0 ? 1 : 0) + 2 * (std::fabs(dd) < tol.linear ? 1 : 0);
}

// Ties within the linear tolerance give 1. place_line_by_two_point_distances turns the line so
// that its direction has a positive share along q1 - q2 for 1 and a negative one for 2.
int R::code_line_point_point(R* second) {
  if (!usable(this) || !usable(second)) return -1;
  const zrv2_record_tolerances tol = zrv2_record_tolerances_of(this);
  const V q1 = zrv2_current_point(geometry_b), q2 = zrv2_current_point(second->geometry_b);
  return V::dot(q1 - q2, zrv2_current_line_direction(geometry_a)) < -tol.linear ? 2 : 1;
}

int R::code_point_line_line(R* second) {
  if (!usable(this) || !usable(second)) return -1;
  const zrv2_record_tolerances tol = zrv2_record_tolerances_of(this);
  const V p1 = zrv2_current_point(geometry_a), p2 = zrv2_current_point(second->geometry_a);
  return V::dot(p1 - p2, zrv2_current_line_direction(geometry_b)) < -tol.linear ? 2 : 1;
}

// Offset lines that cannot turn cross at one point, so there is no choice to record; the
// translating placement hands its code to a method that ignores it.
int R::code_point_line_line_translating(R*) { return 0; }
