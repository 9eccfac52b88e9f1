/*
 * Judges from current positions whether constraint records and their partners are arranged as
 * mirror images, mostly by comparing signs. A mirror reverses the sign of a cross product (a side
 * or a turn) and keeps that of a component along the axis, so each test multiplies the two
 * partners' values and looks at the sign of the product. The triple test reduces three mirror
 * pairs to single-pair checks and at most one two-pair test; the two-pair test picks its checks by
 * a key built from the geometry kinds. Records are paired by position: this with r1, r2 with r3,
 * r4 with r5. Where roles must be exchanged the tests work on copies, so the callers' records keep
 * their geometry.
 */
#include "resolve/symmetric_configuration.h"

#include <cmath>

#include "geometry/curves/ellipse_signed_offset.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/point_line_circle.h"
#include "resolve/configuration_queries.h"
#include "resolve/contact_configuration.h"
#include "resolve/polynomial_roots.h"
#include "resolve/resolve_record.h"

using namespace zrv2_config;

namespace {

bool has_ab(const ZRV2_resolve_record& r) { return r.geometry_a != nullptr && r.geometry_b != nullptr; }

V mirror_dir(const V& v, ZRV2_geometry* axis) {
  V out;
  return zrv2_mirror_direction_about_line(out, v, axis);
}

V foot(const V& p, ZRV2_geometry* g) {
  V out;
  return zrv2_project_point_to_geometry(out, p, g, nullptr);
}

// Kind of the record's data, 4 without data.
int data_kind(const ZRV2_resolve_record& r) { return r.data != nullptr ? r.data->kind : 4; }

// Reads g without a null test, so callers check the pointers first. Below, 0 is handled as
// point-like and 1 as line-like.
int refkind(ZRV2_geometry* g) { return g->reference_kind(); }

// The mirrored line sides of the pairs (a, line b) and (a_m, line b_m) about x: the sides of the
// reference points of a and a_m from their lines must differ once the line directions are matched
// through the mirror.
int mirrored_line_sides_of(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* a_m, ZRV2_geometry* b_m,
                           ZRV2_geometry* x) {
  const double lin = lin_of(x);
  const V d = line_dir(b);
  const V d_m = line_dir(b_m);
  // The two lines may be stored with opposite senses, which would flip one cross product by
  // itself; s cancels that flip.
  const double s = dot(d, mirror_dir(d_m, x)) < 0.0 ? -1.0 : 1.0;
  const double e = cross(sub(ref(a), line_pt(b)), d);
  const double h = cross(sub(ref(a_m), line_pt(b_m)), d_m);
  // A true mirror image gives a negative product. With the axis x = 0, a at (5,0) and b the line x
  // = 2 directed (0,1), e is 3; the images (-5,0) and x = -2 with the same direction give h = -3,
  // so the product is -9 and the result 1. With a_m at (0,0) instead, h is 2 and the product 6
  // fails. A point on its line gives 0 and passes.
  return h * e * s > lin * lin ? 0 : 1;
}

// The single-pair check of a circle pair (r, r_m): point-like B: the axis offsets and the inside
// relation; line-like B: the mirrored line sides; anything else fails.
int circle_pair_alone(ZRV2_resolve_record& r, const ZRV2_resolve_record& r_m, ZRV2_geometry* x) {
  const int c = refkind(r.geometry_b);
  if (c == 0) return r.axis_offsets_agree(r_m, x) != 0 && r.same_inside_relation(r_m) != 0 ? 1 : 0;
  if (c == 1) return r.mirrored_line_sides(r_m, x);
  return 0;
}

}  // namespace

// ---- Single mirror pairs ----

int ZRV2_resolve_record::same_inside_relation(const ZRV2_resolve_record& r_m) {
  if (!has_ab(*this) || !has_ab(r_m)) return 0;
  // The relation only means something between two circles, so another kind here passes. Once this
  // record is circle to circle, its partner must be too, or the test fails.
  if (geometry_a->kind() != CIRCLE || geometry_b->kind() != CIRCLE) return 1;
  if (r_m.geometry_a->kind() != CIRCLE || r_m.geometry_b->kind() != CIRCLE) return 0;
  // Inside means that B's centre lies strictly within A's circle; B's radius plays no part. With
  // radius 5, centres 3 apart are inside and centres 6 apart are not, so such a pair disagrees.
  const bool inside = radius(geometry_a) > dist(ref(geometry_b), ref(geometry_a));
  const bool inside_m = radius(r_m.geometry_a) > dist(ref(r_m.geometry_b), ref(r_m.geometry_a));
  return inside == inside_m ? 1 : 0;
}

// Only null pointers are refused. Both B geometries are then read as lines whatever their kind, so
// the caller has to choose this test by kind.
int ZRV2_resolve_record::mirrored_line_sides(const ZRV2_resolve_record& r_m, ZRV2_geometry* x) {
  if (!has_ab(*this) || !has_ab(r_m) || x == nullptr) return 0;
  return mirrored_line_sides_of(geometry_a, geometry_b, r_m.geometry_a, r_m.geometry_b, x);
}

// Compares how far A's centre lies from B along the axis in both records. Reflection leaves that
// component unchanged, so offsets 4 and 4 agree while 4 and -4 give -16 and fail. An offset of
// zero agrees with either sign, and the sense of the axis does not matter because both offsets use
// it.
int ZRV2_resolve_record::axis_offsets_agree(const ZRV2_resolve_record& r_m, ZRV2_geometry* x) {
  if (!has_ab(*this) || !has_ab(r_m) || x == nullptr) return 0;
  const double lin = lin_of(x);
  const V d = line_dir(x);
  const double a = dot(sub(centre(geometry_a), ref(geometry_b)), d);
  const double b = dot(sub(centre(r_m.geometry_a), ref(r_m.geometry_b)), d);
  return a * b < -(lin * lin) ? 0 : 1;
}

// The line side test with the roles of A and B exchanged: A supplies the line and B the reference
// point. Unless B is a circle or ellipse, or the record is a DISTANCE, there is no side to compare
// and the result is 1.
int ZRV2_resolve_record::reversed_line_sides(const ZRV2_resolve_record& r_m, ZRV2_geometry* x) {
  if (!has_ab(*this) || !has_ab(r_m) || x == nullptr) return 0;
  const int kb = geometry_b->kind();
  if (kb != CIRCLE && kb != ELLIPSE && data_kind(*this) != DISTANCE) return 1;
  ZRV2_resolve_record r = swapped(*this);
  return r.mirrored_line_sides(swapped(r_m), x);
}

// ---- Two mirror pairs (this = R0, r1 = R1; r2 = R2, r3 = R3) ----

int ZRV2_resolve_record::mirrored_foot_sides(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                             const ZRV2_resolve_record& r3, ZRV2_geometry* x) {
  if (!has_ab(*this) || !has_ab(r1) || !has_ab(r2) || !has_ab(r3) || x == nullptr) return 0;
  const bool b0_point = geometry_b->kind() == POINT;
  const bool b2_point = r2.geometry_b->kind() == POINT;
  // Sides are compared only for a B that is not a POINT, so two points leave nothing to test.
  if (b0_point && b2_point) return 1;
  if (!b0_point && swapped(*this).mirrored_line_sides(swapped(r1), x) == 0) return 0;
  if (!b2_point && swapped(r2).mirrored_line_sides(swapped(r3), x) == 0) return 0;
  const double lin = lin_of(x);
  const double lin2 = lin * lin;
  const V s0 = ref(geometry_b), s1 = ref(r1.geometry_b), s2 = ref(r2.geometry_b), s3 = ref(r3.geometry_b);
  const V u = sub(s0, s2);
  const V v = sub(s1, s3);
  if (!b0_point) {
    // The sign tells on which side of the perpendicular from s0 to A's line the other B lies. With
    // the line y = 0, s0 = (3,2) and s2 = (1,0), the foot direction is (0,-1), u is (2,2) and l is
    // 2; the images (-3,2) and (-1,0) give w = -2. A positive product means that the order along
    // the line was not mirrored.
    const double l = cross(unit(sub(foot(s0, geometry_a), s0)), u);
    const double w = cross(unit(sub(foot(s1, r1.geometry_a), s1)), v);
    if (w * l > lin2) return 0;
  }
  if (b2_point) return 1;
  // The feet of the second pair are also taken on the A lines of this record and r1, so the test
  // relies on both pairs sharing those lines.
  const double l = cross(unit(sub(foot(s2, geometry_a), s2)), u);
  const double w = cross(unit(sub(foot(s3, r1.geometry_a), s3)), v);
  return w * l <= lin2 ? 1 : 0;
}

// Here r2 and r3 supply the lines through their B, and this record and r1 the A to B offsets. The
// kinds of the r2 and r3 geometry are not tested; the caller passes the pair with a line-like B in
// that place.
int ZRV2_resolve_record::mirrored_line_circle_order(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                                    const ZRV2_resolve_record& r3, ZRV2_geometry* x) {
  if (!has_ab(*this) || !has_ab(r1) || !has_ab(r2) || !has_ab(r3) || x == nullptr) return 0;
  const int k = geometry_b->kind();
  if (k == SPLINE || k == CONIC || k == OFFSET_PARAMETRIC) return 0;
  if (k == CIRCLE || k == ELLIPSE) {
    // Builds temporary records of B against the line of r2, and of its partner against the line of
    // r3, so that the centres can go through the ordinary line side test.
    ZRV2_resolve_record a(*this);
    a.geometry_a = geometry_b;
    a.geometry_b = r2.geometry_b;
    ZRV2_resolve_record b(r1);
    b.geometry_a = r1.geometry_b;
    b.geometry_b = r3.geometry_b;
    if (a.mirrored_line_sides(b, x) == 0) return 0;
  }
  const double lin = lin_of(x);
  const V r = line_dir(r2.geometry_b);
  V s = line_dir(r3.geometry_b);
  // Turning s to match the mirrored r lets the next two tests compare signs directly: side offsets
  // must differ in sign, offsets along the line must agree.
  if (dot(mirror_dir(r, x), s) < 0.0) s = mul(s, -1.0);
  const double g = cross(sub(ref(r2.geometry_a), line_pt(r2.geometry_b)), r);
  const double h = cross(sub(ref(r3.geometry_a), line_pt(r3.geometry_b)), s);
  // An offset within lin has no reliable sign, so the pair is rejected only when both values are
  // clear of it.
  if (std::fabs(g) > lin && std::fabs(h) > lin && g * h > 0.0) return 0;
  const double c = dot(sub(ref(geometry_b), ref(geometry_a)), r);
  const double d = dot(sub(ref(r1.geometry_b), ref(r1.geometry_a)), s);
  if (std::fabs(c) > lin && std::fabs(d) > lin && c * d < 0.0) return 0;
  if (k != CIRCLE) return 1;
  const double rg = radius(geometry_b);
  const double ri = radius(r1.geometry_b);
  const V dp = sub(ref(geometry_b), ref(geometry_a));
  const V dq = sub(ref(r1.geometry_b), ref(r1.geometry_a));
  const V jd = line_dir(r2.geometry_b);
  const V kd = line_dir(r3.geometry_b);
  const double eps = eps_of(x);
  double xr[2], zr[2];
  // The roots are the shifts t of B's centre along the line direction that bring it to distance rg
  // from A, from |dp + t*jd| = rg. For dp = (3,0), jd = (1,0) and rg = 5 the equation is t*t + 6t
  // - 16 = 0, with roots 2 and -8.
  const int nx = zrv2_solve_quadratic(xr, 1.0, 2.0 * dot(jd, dp), dot(dp, dp) - rg * rg, eps);
  const int nz = zrv2_solve_quadratic(zr, 1.0, 2.0 * dot(kd, dq), dot(dq, dq) - ri * ri, eps);
  // Without two distinct solutions on both sides there is no choice of root to compare.
  if (nx != 2 || nz != 2) return 1;
  const bool f1 = std::fabs(xr[0]) > std::fabs(xr[1]);
  const bool f2 = std::fabs(zr[0]) > std::fabs(zr[1]);
  // Uses the stored directions, not the turned s, because the roots were computed with them.
  // Opposed directions negate the roots: 2 and -8 become -2 and 8, so the larger magnitude moves
  // to the other place in the solver's order. Hence f1 and f2 must differ when kk is negative and
  // match otherwise.
  const double kk = dot(jd, mirror_dir(kd, x));
  if (kk < 0.0 && f1 == f2) return 0;
  if (kk >= 0.0 && f1 != f2) return 0;
  return 1;
}

// Compares the turn from the first B to the second as seen from A, and the heading of the first B
// along the axis. Both B are viewed from the A of this record, and their partners from the A of
// r1.
int ZRV2_resolve_record::mirrored_angle_orientation(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                                    const ZRV2_resolve_record& r3, ZRV2_geometry* x) {
  if (!has_ab(*this) || !has_ab(r1) || !has_ab(r2) || !has_ab(r3) || x == nullptr) return 0;
  const double lin = lin_of(x);
  const double ang = ang_of(x);
  const V p0 = ref(geometry_b), p1 = ref(r1.geometry_b), p2 = ref(r2.geometry_b), p3 = ref(r3.geometry_b);
  const V a0 = ref(geometry_a), a1 = ref(r1.geometry_a);
  const V d = ref_dir(x);
  // When the two B coincide in both the original and the image there is no turn to judge, and the
  // result is 0.
  if (dist(p0, p2) < lin && dist(p1, p3) < lin) return 0;
  // Unit vectors make m and n sines and e and g cosines, which is why they are held against the
  // angular tolerance and not lin. A quarter turn gives m = 1 and its mirror image n = -1, which
  // passes; equal signs mean the turn was not reversed.
  const double m = cross(unit(sub(p0, a0)), unit(sub(p2, a0)));
  const double n = cross(unit(sub(p1, a1)), unit(sub(p3, a1)));
  const double e = dot(unit(sub(p0, a0)), d);
  const double g = dot(unit(sub(p1, a1)), d);
  if (std::fabs(m) > ang && std::fabs(n) > ang && m * n > 0.0) return 0;
  if (std::fabs(e) > ang && std::fabs(g) > ang && e * g < 0.0) return 0;
  return 1;
}

// Classifies the two mirror pairs by their A and B kinds and runs the checks that fit. A nonzero
// flag rejects some combinations outright, and data matters only when it is TANGENT. A combination
// without a case gives 0.
int ZRV2_resolve_record::symmetric_pairs_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                                    const ZRV2_resolve_record& r3, ZRV2_geometry* x, int flag,
                                                    ZRV2_dimension_data* data) {
  if (!has_ab(*this) || !has_ab(r1) || !has_ab(r2) || !has_ab(r3) || x == nullptr) return 0;
  const int kp = geometry_a->kind();
  const int kq = r2.geometry_a->kind();
  const int a = data_kind(*this);
  const int b = data_kind(r2);
  const int c = refkind(geometry_b);
  const int d = refkind(r2.geometry_b);
  const int m = kq == CIRCLE ? 2 : kp;
  // d and c are the reference kinds of the second and first B, m describes the A kinds, and 64 is
  // taken off when both A are of one kind. Two circles with point-like B give 0 + 0 + 32 - 64 =
  // -32, with line-like B 1 + 4 + 32 - 64 = -27. A circle as second A with a different first A
  // lands at 32 or above.
  const int key = d + 4 * c + 16 * m - (kp == kq ? 64 : 0);
  const bool tangent_data = data != nullptr && data->kind == TANGENT;
  const bool a_is_point = kp == POINT;
  // r2 is const but the checks are non-const members, so a copy is needed to call them on the
  // second pair.
  ZRV2_resolve_record p2(r2);
  switch (key) {
    case 32:
    case 35:
    case 44:
    case 47:
      if (mirrored_angle_orientation(r1, r2, r3, x) == 0) return 0;
      // If the first A is a point, the circle belongs to the second pair; otherwise the first pair
      // is checked.
      return a_is_point ? p2.axis_offsets_agree(r3, x) : axis_offsets_agree(r1, x);
    case 33:
    case 45:
      if (mirrored_line_circle_order(r1, r2, r3, x) == 0) return 0;
      return !a_is_point ? p2.same_inside_relation(r3) : p2.mirrored_line_sides(r3, x);
    case 36:
    case 39:
      // The pairs are passed in exchanged order because here the first pair holds the line-like B,
      // which the callee expects in its second pair.
      if (p2.mirrored_line_circle_order(r3, *this, r1, x) == 0) return 0;
      return !a_is_point ? mirrored_line_sides(r1, x) : p2.same_inside_relation(r3);
    case 37:
      if (flag != 0) return 0;
      return !a_is_point ? mirrored_line_sides(r1, x) : p2.mirrored_line_sides(r3, x);
    case -64:
      return tangent_data ? 1 : mirrored_angle_orientation(r1, r2, r3, x);
    case -61:
    case -52:
    case -49:
      return mirrored_angle_orientation(r1, r2, r3, x);
    case -63:
      return tangent_data ? 1 : mirrored_line_circle_order(r1, r2, r3, x);
    case -51:
      return mirrored_line_circle_order(r1, r2, r3, x);
    case -60:
      return tangent_data ? 1 : p2.mirrored_line_circle_order(r3, *this, r1, x);
    case -57:
      return p2.mirrored_line_circle_order(r3, *this, r1, x);
    case -59:
      return a != DISTANCE && b != DISTANCE ? 1 : 0;
    case -48:
    case -45:
    case -36:
    case -33:
      return mirrored_foot_sides(r1, r2, r3, x);
    case -47:
    case -35:
      return reversed_line_sides(r1, x);
    case -44:
    case -41:
      return p2.reversed_line_sides(r3, x);
    case -32:
      // A concentric pair is left out and only the other one is tested. a is asked first, so when
      // both are CONCENTRIC the second pair decides.
      if (a == CONCENTRIC) return p2.axis_offsets_agree(r3, x) != 0 && p2.same_inside_relation(r3) != 0 ? 1 : 0;
      if (b == CONCENTRIC) return axis_offsets_agree(r1, x) != 0 && same_inside_relation(r1) != 0 ? 1 : 0;
      if (flag != 0) return 0;
      return same_inside_relation(r1) != 0 && p2.same_inside_relation(r3) != 0 &&
                     mirrored_angle_orientation(r1, r2, r3, x) != 0
                 ? 1
                 : 0;
    case -31:
      if (a == CONCENTRIC) return p2.mirrored_line_sides(r3, x);
      return mirrored_line_circle_order(r1, r2, r3, x) != 0 && p2.mirrored_line_sides(r3, x) != 0 ? 1 : 0;
    case -29:
      if (a == CONCENTRIC || b != CONCENTRIC) return 0;
      return p2.axis_offsets_agree(r3, x) != 0 && p2.same_inside_relation(r3) != 0 ? 1 : 0;
    case -28:
      if (b == CONCENTRIC) return mirrored_line_sides(r1, x);
      return p2.mirrored_line_circle_order(r3, *this, r1, x) != 0 && mirrored_line_sides(r1, x) != 0 ? 1 : 0;
    case -27:
      return flag == 0 && mirrored_line_sides(r1, x) != 0 && p2.mirrored_line_sides(r3, x) != 0 ? 1 : 0;
    case -25:
      return mirrored_line_sides(r1, x);
    default:
      return 0;
  }
}

// Checks each circle pair alone where needed, then compares at most one combination of two pairs.
// flag_a belongs to the first and second pair, flag_b to the first and third, flag_c to the second
// and third; mixing them up would reject the wrong combination. No data is handed on, so the
// TANGENT shortcut does not apply.
int ZRV2_resolve_record::symmetric_triple_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                                     const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4,
                                                     const ZRV2_resolve_record& r5, ZRV2_geometry* x, int flag_a,
                                                     int flag_b, int flag_c) {
  if (!has_ab(*this) || !has_ab(r1) || !has_ab(r2) || !has_ab(r3) || !has_ab(r4) || !has_ab(r5) || x == nullptr) {
    return 0;
  }
  const int k0 = geometry_a->kind(), k2 = r2.geometry_a->kind(), k4 = r4.geometry_a->kind();
  const bool all_lines = refkind(geometry_b) == 1 && refkind(r2.geometry_b) == 1 && refkind(r4.geometry_b) == 1;
  ZRV2_resolve_record p2(r2);
  ZRV2_resolve_record p4(r4);
  // Step 1.
  if (k0 == POINT && k2 == CIRCLE && k4 == CIRCLE) {
    return !all_lines && p2.symmetric_pairs_consistent(r3, r4, r5, x, flag_c, nullptr) != 0 ? 1 : 0;
  }
  // Step 2.
  if (k0 == CIRCLE && circle_pair_alone(*this, r1, x) == 0) return 0;
  // Step 3.
  if (k2 == CIRCLE && circle_pair_alone(p2, r3, x) == 0) return 0;
  bool to_step_5 = false;
  if (k2 == POINT && k0 == CIRCLE) {
    if (k4 == CIRCLE) return all_lines ? 0 : symmetric_pairs_consistent(r1, r4, r5, x, flag_b, nullptr);
    // The third A is not a circle here and the second is a POINT, so neither test of step 4 could
    // apply.
    to_step_5 = true;
  }
  // Step 4.
  if (!to_step_5) {
    if (k4 == CIRCLE && circle_pair_alone(p4, r5, x) == 0) return 0;
    if (k4 == POINT && k0 == CIRCLE && k2 == CIRCLE) {
      return all_lines ? 0 : symmetric_pairs_consistent(r1, r2, r3, x, flag_a, nullptr);
    }
  }
  // Step 5.
  const bool c0 = k0 == CIRCLE, c2 = k2 == CIRCLE, c4 = k4 == CIRCLE;
  // Each of the three circle pairs has passed its own check by now.
  if (c0 && c2 && c4) return 1;
  if (k0 == ELLIPSE || k2 == ELLIPSE || k4 == ELLIPSE) return 0;
  if (!c0 && !c2 && !c4) return 0;
  // With exactly one circle, these branches select the two other pairs, since the circle's pair
  // was already checked alone.
  if (!c0) {
    if (!c2) return symmetric_pairs_consistent(r1, r2, r3, x, flag_a, nullptr);
    return symmetric_pairs_consistent(r1, r4, r5, x, flag_b, nullptr);
  }
  return p2.symmetric_pairs_consistent(r3, r4, r5, x, flag_c, nullptr);
}

// ---- Geometry tests of the SYMMETRIC and pattern rules ----

int ZRV2_geometry::pairs_same_side_of_curve(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* k, ZRV2_geometry* c) {
  if (g1 == nullptr || g2 == nullptr || k == nullptr || c == nullptr) return 0;
  const int kc = c->kind();
  if (kc != CIRCLE && kc != ELLIPSE) return 0;
  // A POINT in either place passes before the LINE test, so a point together with a line gives 1.
  if (kind() == POINT || g2->kind() == POINT) return 1;
  if (kind() == LINE || g2->kind() == LINE) return 0;
  if (kc == CIRCLE) {
    const V o = ref(c);
    const double d = radius(c);
    const double a = dist(ref(this), o), cc = dist(ref(g1), o), g = dist(ref(g2), o), h = dist(ref(k), o);
    // Both members must lie on the same side of the circle. With radius 5, distances 7 and 8 give
    // 2 * 3 = 6, while 3 and 7 give -4. The first pair may touch the curve, but for the second a
    // zero product fails.
    return (cc - d) * (a - d) >= 0.0 && (h - d) * (g - d) > 0.0 ? 1 : 0;
  }
  const double e0 = zrv2_ellipse_signed_offset(ref(this), c);
  const double e1 = zrv2_ellipse_signed_offset(ref(g1), c);
  const double e2 = zrv2_ellipse_signed_offset(ref(g2), c);
  const double ek = zrv2_ellipse_signed_offset(ref(k), c);
  return e1 * e0 >= 0.0 && ek * e2 > 0.0 ? 1 : 0;
}

int ZRV2_geometry::mirror_pair_side_ok(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* c) {
  if (g1 == nullptr || g2 == nullptr || c == nullptr) return 0;
  if (c->kind() != CIRCLE || kind() == LINE) return 0;
  const V o = centre(c);
  const double r = radius(c);
  if (kind() == CIRCLE || kind() == ELLIPSE) {
    // Centres on opposite sides of the circle fail; one exactly on it gives 0 and passes.
    if ((dist(ref(g1), o) - r) * (dist(ref(this), o) - r) < 0.0) return 0;
  }
  switch (g2->kind()) {
    case LINE: {
      const V q = line_pt(g2);
      const V d = line_dir(g2);
      const double sc = side(ref(c), q, d);
      // The circle's centre and both partners must lie strictly on one side of the line. Sides 2,
      // 3 and 1 give products 6 and 2 and pass; a partner on the line gives 0 and fails.
      return sc * side(ref(this), q, d) > 0.0 && sc * side(ref(g1), q, d) > 0.0 ? 1 : 0;
    }
    case POINT:
    case CIRCLE:
    case ELLIPSE:
      return 1;
    default:
      return 0;
  }
}

int ZRV2_geometry::symmetric_partner_side_ok(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3) {
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr) return 0;
  const double ang = ang_of(this);
  const int k0 = kind();
  switch (g2->kind()) {
    case POINT:
      if (k0 == LINE) return is_parallel_to(g1, ang) && is_perpendicular_to(g3, ang) ? 0 : 1;
      return k0 == CIRCLE ? 1 : 0;
    case LINE:
      if (k0 == POINT) return 1;
      if (k0 == CIRCLE || k0 == ELLIPSE) {
        const V p = ref(this);
        const V q = ref(g1);
        // The vectors from both centres to their feet on the line point the same way only if the
        // centres are on the same side. A centre on the line gives a zero vector and so 0.
        return dot(sub(foot(p, g2), p), sub(foot(q, g2), q)) > 0.0 ? 1 : 0;
      }
      return 0;
    case CIRCLE: {
      if (k0 != LINE) return 0;
      const V o = centre(g2);
      V x0;
      if (intersect_reference_lines(g1, &x0)) {
        // Draws a line through the crossing parallel to g3 and fails when the circle's centre is
        // no nearer to it than to either of the two lines. For y = x and y = -x with g3 along x, a
        // centre at (4,0) has c = 0 and a = b = 2.83 and passes; at (0,4) c is 4 and it fails.
        const auto through = ZRV2_line::construct_from_point_direction(x0, line_dir(g3), solve_state, context);
        const double a = zrv2_distance_point_to_geometry(o, this);
        const double b = zrv2_distance_point_to_geometry(o, g1);
        const double c = zrv2_distance_point_to_geometry(o, through.get());
        return a <= c && b <= c ? 0 : 1;
      }
      // For parallel lines the feet lie in opposite directions only when the centre is strictly
      // between them.
      return dot(sub(foot(o, this), o), sub(foot(o, g1), o)) < 0.0 ? 1 : 0;
    }
    case ELLIPSE:
      return k0 == POINT || k0 == LINE ? 1 : 0;
    default:
      return 0;
  }
}

int ZRV2_geometry::circles_nested_at_contact(ZRV2_geometry* d) {
  if (d == nullptr) return 0;
  const V oc = centre(this);
  const V od = centre(d);
  V p, on_d;
  zrv2_closest_points(p, on_d, d, this, nullptr);
  // Seen from both centres the contact lies in the same direction when one circle is inside the
  // other, and in opposite directions when they touch from outside. Centres at 0 and 2 with
  // contact at 5 give 5 * 3 = 15; centres at 0 and 8 give 5 * -3 = -15.
  return dot(sub(p, oc), sub(p, od)) > 0.0 ? 1 : 0;
}

int zrv2_symmetric_circle_line_sides(ZRV2_geometry* g0, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3,
                                     ZRV2_geometry* x) {
  if (g0 == nullptr || g1 == nullptr || g2 == nullptr || g3 == nullptr || x == nullptr) return 0;
  if (g2->kind() == POINT) return 1;
  if (g2->kind() != CIRCLE) return 0;
  return mirrored_line_sides_of(g2, g0, g3, g1, x);
}

// ---- Contact tests of the pattern rules ----

int ZRV2_resolve_record::chord_sides_agree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                           const ZRV2_resolve_record& r3) {
  if (!has_ab(*this) || !has_ab(r1) || !has_ab(r2) || !has_ab(r3)) return 0;
  const double lin = lin_of(geometry_a);
  V c0, c1, c2, c3;
  zrv2_record_contact_on_b(*this, c0);
  zrv2_record_contact_on_b(r1, c1);
  zrv2_record_contact_on_b(r2, c2);
  zrv2_record_contact_on_b(r3, c3);
  // The chord runs from the contact of the first record to that of the second, so swapping the two
  // records reverses the sign of the offset.
  const V u = unit(sub(c1, c0));
  const V w = unit(sub(c3, c2));
  const double s = cross(sub(centre(geometry_b), c0), u);
  const double t = cross(sub(centre(r2.geometry_b), c2), w);
  // Only offsets below -lin count as the negative side; a centre on the chord is grouped with the
  // positive side. Thus 3 and 0 agree, but -2 and 0 do not.
  return (s < -lin) == (t < -lin) ? 1 : 0;
}

int ZRV2_resolve_record::contact_distance_order_agrees(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2) {
  if (!has_ab(*this) || !has_ab(r1) || !has_ab(r2)) return 0;
  const int k = geometry_b->kind();
  if (k == POINT) return 1;
  if (k != CIRCLE && k != ELLIPSE) return 0;
  const ZRV2_resolve_record* r[3] = {this, &r1, &r2};
  bool e[3];
  for (int i = 0; i < 3; ++i) {
    V cb;
    zrv2_record_contact_on_b(*r[i], cb);
    const V a = ref(r[i]->geometry_a);
    // True when A's reference point is nearer to B's reference point than to the contact on B. All
    // three records must give the same answer, but only this record's B kind was tested above.
    e[i] = dist(a, ref(r[i]->geometry_b)) < dist(cb, a);
  }
  return e[0] == e[1] && e[1] == e[2] ? 1 : 0;
}

int ZRV2_resolve_record::contacts_same_side_of_b_line(const ZRV2_resolve_record& r1) {
  if (!has_ab(*this) || !has_ab(r1)) return 0;
  const int k = geometry_b->kind();
  if (k == POINT) return 1;
  if (k != CIRCLE && k != ELLIPSE) return 0;
  const V b0 = ref(geometry_b);
  const V w = sub(b0, ref(r1.geometry_b));
  V c0, c1;
  zrv2_record_contact_on_b(*this, c0);
  zrv2_record_contact_on_b(r1, c1);
  // Both contacts must lie strictly on one side of the line through the two B reference points. If
  // those points coincide, w is zero and the result is 0.
  return cross(sub(c0, b0), w) * cross(sub(c1, b0), w) > 0.0 ? 1 : 0;
}
