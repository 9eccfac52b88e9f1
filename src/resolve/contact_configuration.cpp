/*
 * Each test reduces constraint records or geometries to points, unit directions and radii, then
 * decides by the sign or size of dot and cross products. Touch points come from one helper that
 * prefers a stored help point and otherwise computes a nearest point. The two exported contact
 * functions hand that same choice to other code. Record tests first check that A and B are present
 * and answer 0 if not, so 0 can also mean that nothing could be judged. Thresholds follow the
 * quantity: products of two distances are mostly held against lin squared, products of unit
 * vectors against ang.
 */
#include "resolve/contact_configuration.h"

#include <cmath>

#include "foundation/newton/newtraph_1d.h"
#include "geometry/curves/para_point_data.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "resolve/configuration_queries.h"
#include "resolve/resolve_record.h"

using namespace zrv2_config;

namespace {

// cos 45 degrees.
constexpr double kCos45 = 0.7071067811865476;

// The data's help point on `on` in the current solve phase, else the point of `on` nearest `other`.
V contact_on(ZRV2_geometry* on, ZRV2_geometry* other, ZRV2_dimension_data* data) {
  V out;
  if (on == nullptr) return out;
  // A help point outranks the geometric nearest point. If the data reports one but hands back
  // null, control falls through to the nearest-point computation instead of failing.
  if (data != nullptr && data->has_help_point_on(on) != 0) {
    if (ZRV2_help_point* h = data->help_point_on(on); h != nullptr) {
      h->position(out, on->solve_state, 1);
      return out;
    }
  }
  // Without a second geometry there is nothing to be nearest to, so the reference point of `on`
  // stands in.
  if (other == nullptr) return ref(on);
  V on_other;
  zrv2_closest_points(out, on_other, other, on, nullptr);
  return out;
}

V cA(const ZRV2_resolve_record& r) { return contact_on(r.geometry_a, r.geometry_b, r.data); }
V cB(const ZRV2_resolve_record& r) { return contact_on(r.geometry_b, r.geometry_a, r.data); }

bool has_ab(const ZRV2_resolve_record& r) { return r.geometry_a != nullptr && r.geometry_b != nullptr; }

// Side values of the A contacts of r0 and r1 from the line of centres of their A circles: false when
// the centres coincide within lin.
bool centre_line_sides(const ZRV2_resolve_record& r0, const ZRV2_resolve_record& r1, V& c0, V& c1, V& n) {
  if (!has_ab(r0) || !has_ab(r1)) return false;
  c0 = centre(r0.geometry_a);
  c1 = centre(r1.geometry_a);
  // The check must come before unit(): centres closer than lin give no usable direction. On false,
  // n is left unset, so callers must return without using it.
  if (dist(c0, c1) < lin_of(r0.geometry_a)) return false;
  n = unit(sub(c0, c1));
  return true;
}

}  // namespace

ZRV2_vector_2d& zrv2_record_contact_on_a(const ZRV2_resolve_record& record, ZRV2_vector_2d& out) {
  // The result is written to the caller's `out` and the returned reference is to that same object,
  // so it lives only as long as `out` does.
  out = cA(record);
  return out;
}

ZRV2_vector_2d& zrv2_record_contact_on_b(const ZRV2_resolve_record& record, ZRV2_vector_2d& out) {
  out = cB(record);
  return out;
}

// ---- Contact directions about circles ----

int ZRV2_resolve_record::shares_contact_direction_45(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2) {
  if (!has_ab(*this) || !has_ab(r1) || !has_ab(r2)) return 0;
  // The A contact of r2 is seen from both centres, and from each it must lie within 45 degrees of
  // that record's own contact. A contact 30 degrees off gives 0.87 and passes; one 60 degrees off
  // gives 0.5 and fails.
  const V p = cA(r2);
  const V c0 = centre(geometry_a);
  const V c1 = centre(r1.geometry_a);
  if (dot(unit(sub(p, c0)), unit(sub(cA(*this), c0))) < kCos45) return 0;
  return dot(unit(sub(p, c1)), unit(sub(cA(r1), c1))) >= kCos45 ? 1 : 0;
}

int ZRV2_resolve_record::contacts_opposite_about_centre(const ZRV2_resolve_record& r1) {
  if (!has_ab(*this) || !has_ab(r1)) return 0;
  // Both contacts are measured from this record's A centre; the centre of r1's A plays no part. A
  // right angle is not opposite, since the product must be below zero.
  const V c0 = centre(geometry_a);
  return dot(unit(sub(cA(*this), c0)), unit(sub(cA(r1), c0))) < 0.0 ? 1 : 0;
}

int ZRV2_resolve_record::contact_directions_agree(const ZRV2_resolve_record& r1) {
  if (!has_ab(*this) || !has_ab(r1)) return 0;
  // Here each contact is measured from its own A centre, and a right angle still counts as
  // agreeing.
  return dot(unit(sub(cA(*this), centre(geometry_a))), unit(sub(cA(r1), centre(r1.geometry_a)))) >= 0.0 ? 1 : 0;
}

int ZRV2_resolve_record::contacts_opposed(const ZRV2_resolve_record& r1) {
  if (!has_ab(*this) || !has_ab(r1)) return 0;
  const V c0 = centre(geometry_a);
  // Stricter than contacts_opposite_about_centre: the product must pass zero by at least ang, so
  // directions that are square within tolerance answer 0 here.
  return dot(unit(sub(cA(*this), c0)), unit(sub(cA(r1), c0))) <= -ang_of(geometry_a) ? 1 : 0;
}

int ZRV2_resolve_record::contact_directions_not_opposed() {
  if (!has_ab(*this)) return 0;
  // For two circles this tells inner from outer touching. Centres (0,0) and (3,0) with contact
  // (2,0) give directions (1,0) and (-1,0), product -1, answer 0. Moving the second centre to
  // (1,0) makes both (1,0), product 1, answer 1.
  const double d = dot(unit(sub(cA(*this), centre(geometry_a))), unit(sub(cB(*this), centre(geometry_b))));
  return d > -ang_of(geometry_a) ? 1 : 0;
}

int ZRV2_resolve_record::radius_vectors_agree(const ZRV2_resolve_record& r1) {
  if (!has_ab(*this) || !has_ab(r1)) return 0;
  // The absolute value makes the sense of either line irrelevant; only lines nearly square to each
  // other are turned away.
  if (std::fabs(dot(line_dir(geometry_b), line_dir(r1.geometry_b))) < ang_of(geometry_a)) return 0;
  const double d = dot(sub(centre(geometry_a), cA(*this)), sub(centre(r1.geometry_a), cA(r1)));
  return d > lin_of(geometry_a) ? 1 : 0;
}

// ---- Sides of the line of centres ----

int ZRV2_resolve_record::contacts_same_side_of_centres(const ZRV2_resolve_record& r1) {
  V c0, c1, n;
  if (!centre_line_sides(*this, r1, c0, c1, n)) return 0;
  const double lin = lin_of(geometry_a);
  // As n is a unit vector, each cross product is a signed distance from the line of centres.
  // Distances 3 and 2 give 6 and pass; 3 and -2 give -6 and fail. A contact on the line gives 0
  // and fails both here and in contacts_opposite_sides_of_centres, so the two tests are not
  // complements.
  return cross(sub(cA(*this), c0), n) * cross(sub(cA(r1), c1), n) >= lin * lin ? 1 : 0;
}

int ZRV2_resolve_record::contacts_opposite_sides_of_centres(const ZRV2_resolve_record& r1) {
  V c0, c1, n;
  if (!centre_line_sides(*this, r1, c0, c1, n)) return 0;
  const double lin = lin_of(geometry_a);
  return cross(sub(cA(*this), c0), n) * cross(sub(cA(r1), c1), n) < -(lin * lin) ? 1 : 0;
}

int ZRV2_resolve_record::contacts_same_side_strict(const ZRV2_resolve_record& r1) {
  V c0, c1, n;
  if (!centre_line_sides(*this, r1, c0, c1, n)) return 0;
  // With the radius vectors made unit, the factors are sines and the circle sizes drop out.
  // Contacts 30 degrees off the line on one side give 0.5 * 0.5 = 0.25.
  const double s = cross(unit(sub(cA(*this), c0)), n) * cross(unit(sub(cA(r1), c1)), n);
  return s > ang_of(geometry_a) ? 1 : 0;
}

// ---- Sides of a line ----

int ZRV2_geometry::contacts_not_same_side(const ZRV2_resolve_record& r0, const ZRV2_resolve_record& r1) {
  if (!has_ab(r0) || !has_ab(r1)) return 0;
  const V q = line_pt(this);
  const V d = line_dir(this);
  const double lin = lin_of(r0.geometry_a);
  // A contact on the line makes the product about zero and so counts as not on the same side.
  return side(cA(r0), q, d) * side(cA(r1), q, d) < lin * lin ? 1 : 0;
}

int ZRV2_geometry::points_not_same_side(ZRV2_geometry* g2, ZRV2_geometry* l) {
  if (g2 == nullptr || l == nullptr) return 0;
  const V q = line_pt(l);
  const V d = line_dir(l);
  const double lin = lin_of(this);
  return side(pos(this), q, d) * side(pos(g2), q, d) <= lin * lin ? 1 : 0;
}

int ZRV2_geometry::contacts_symmetric_about_line(const ZRV2_resolve_record& r0, const ZRV2_resolve_record& r1) {
  if (!has_ab(r0) || !has_ab(r1)) return 0;
  const double lin = lin_of(r0.geometry_a);
  const double lin2 = lin * lin;
  const V q = line_pt(this);
  const V d = line_dir(this);
  const V p0 = cA(r0), p1 = cA(r1), q0 = cB(r0), q1 = cB(r1);
  const V e = centre(r0.geometry_a), g = centre(r1.geometry_a);
  const V i = centre(r0.geometry_b), k = centre(r1.geometry_b);
  // First step: the two A contacts must not lie clearly on one side of this line.
  if (side(p0, q, d) * side(p1, q, d) > lin2) return 0;
  // Crossing with the perpendicular of a centre line gives the component along that line, up to a
  // sign shared by both factors. The products below therefore ask whether both contacts are
  // displaced the same way along their own A-B centre lines, first at the A ends, then at the B
  // ends.
  const V p = perp(unit(sub(e, i)));
  const V pq = perp(unit(sub(g, k)));
  if (cross(sub(p0, e), p) * cross(sub(p1, g), pq) < lin2) return 0;
  return cross(sub(q0, i), p) * cross(sub(q1, k), pq) >= lin2 ? 1 : 0;
}

// The second step judges the orientation of the two radius vectors (contact minus centre) against
// L's direction: opposed or square to L answers 1.
int ZRV2_geometry::contact_sides_about_line(const ZRV2_resolve_record& r0, const ZRV2_resolve_record& r1,
                                            const ZRV2_resolve_record& r2, const ZRV2_resolve_record& r3) {
  if (!has_ab(r0) || !has_ab(r1) || !has_ab(r2) || !has_ab(r3)) return 0;
  const double lin = lin_of(r0.geometry_a);
  const double lin2 = lin * lin;
  const V q = line_pt(this);
  const V d = line_dir(this);
  const V r = centre(r0.geometry_a);
  const V s = centre(r1.geometry_a);
  // The early exits all answer 1: as soon as one pair is split by the line, or too close to it to
  // tell, the later tests are skipped. Only the final comparison can turn complete input into 0.
  if (side(r, q, d) * side(s, q, d) < lin2) return 1;
  const V v0 = sub(cA(r0), r);
  const V v1 = sub(cA(r1), s);
  if (cross(v0, d) * cross(v1, d) < lin2) return 1;
  if (side(cB(r2), q, d) * side(cB(r3), q, d) < lin2) return 1;
  if (side(cA(r2), q, d) * side(cA(r3), q, d) < lin2) return 1;
  const V m = perp(d);
  const V t = centre(r2.geometry_b);
  // Measured along the line's direction, both A centres must lie on the same side of the B centre
  // of r2.
  return cross(sub(r, t), m) * cross(sub(s, t), m) > lin2 ? 1 : 0;
}

int ZRV2_geometry::centres_same_side_across(ZRV2_geometry* h, ZRV2_geometry* k, ZRV2_geometry* l) {
  if (h == nullptr || k == nullptr || l == nullptr) return 0;
  const double lin = lin_of(this);
  const V p = pos(k);
  const V m = perp(line_dir(l));
  // The divider is the perpendicular to l through k. With l along the x axis and k at the origin,
  // centres (3,1) and (5,-2) give 3 * 5 = 15 and answer 1; (3,1) and (-5,-2) give -15 and answer
  // 0.
  return cross(sub(centre(this), p), m) * cross(sub(centre(h), p), m) > lin * lin ? 1 : 0;
}

// ---- Distances and radii ----

int ZRV2_geometry::radius_matches_distance(ZRV2_geometry* k, ZRV2_geometry* g) {
  if (k == nullptr || g == nullptr) return 0;
  // This geometry supplies only the radius; its position does not enter.
  return std::fabs(radius(this) - dist(pos(k), pos(g))) < lin_of(this) ? 1 : 0;
}

int ZRV2_resolve_record::three_pair_spacing_fits(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                                 const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4,
                                                 const ZRV2_resolve_record& r5) {
  const ZRV2_resolve_record* r[6] = {this, &r1, &r2, &r3, &r4, &r5};
  for (const ZRV2_resolve_record* x : r) {
    if (!has_ab(*x)) return 0;
  }
  const double lin = lin_of(geometry_a);
  V b[6], c[6];
  double rad[6];
  for (int i = 0; i < 6; ++i) {
    b[i] = ref(r[i]->geometry_b);
    c[i] = centre(r[i]->geometry_a);
    rad[i] = radius(r[i]->geometry_a);
  }
  // The records form three pairs, (0,1), (2,3) and (4,5). h, d and o are the mean spacings between
  // two pairs, each averaged over the even and the odd records.
  const double h = 0.5 * (dist(b[0], b[2]) + dist(b[1], b[3]));
  const double d = 0.5 * (dist(b[2], b[4]) + dist(b[3], b[5]));
  const double o = 0.5 * (dist(b[0], b[4]) + dist(b[1], b[5]));
  // p becomes the smallest spacing, but a smaller value replaces it only when it is smaller by
  // more than lin.
  double p = h;
  if (h - d > lin) p = d;
  if (p - o > lin) p = o;
  const double g = (dist(c[2], c[3]) + dist(c[0], c[1]) + dist(c[4], c[5])) / 3.0;
  const double k = (rad[0] - rad[1] + rad[2] - rad[3] + rad[4] - rad[5]) / 3.0;
  // The smallest spacing must hold the mean centre distance within a pair plus the mean radius
  // excess of even over odd records. Spacings 10, 12, 15, centre distances 4 and radii 3 and 1
  // give p = 10, g = 4, k = 2, and 10 - 6 = 4 passes.
  return p - (k + g) > -lin ? 1 : 0;
}

int zrv2_equal_point_distances(ZRV2_geometry* g, ZRV2_geometry* k1, ZRV2_geometry* k2, ZRV2_geometry* k3) {
  if (g == nullptr || k1 == nullptr || k2 == nullptr || k3 == nullptr) return 0;
  return std::fabs(dist(pos(g), pos(k1)) - dist(pos(k3), pos(k2))) < lin_of(g) ? 1 : 0;
}

int zrv2_mirror_angle_pair(ZRV2_geometry* g, ZRV2_geometry* k1, ZRV2_geometry* k2, ZRV2_geometry* k3, ZRV2_geometry* k4,
                           ZRV2_geometry* k5) {
  if (g == nullptr || k1 == nullptr || k2 == nullptr || k3 == nullptr || k4 == nullptr || k5 == nullptr) return 0;
  const double lin = lin_of(g);
  const V a = sub(pos(k1), pos(g));
  const V b = sub(pos(k2), pos(g));
  const V c = sub(pos(k4), pos(k3));
  const V e = sub(pos(k5), pos(k3));
  if (std::fabs(dot(a, b) - dot(c, e)) > lin) return 0;
  if (std::fabs(cross(c, e) + cross(a, b)) > lin) return 0;
  // Very short legs make both dot and cross products vanish, so they would match without defining
  // an angle.
  if (len(a) < lin || len(c) < lin) return 0;
  return 1;
}

// ---- Order and crossing tests ----

int ZRV2_geometry::same_projection_order(ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3, ZRV2_geometry* g4,
                                         ZRV2_geometry* g5, const ZRV2_vector_2d& u, const ZRV2_vector_2d& w) {
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr || g4 == nullptr || g5 == nullptr) return 0;
  const double b = dot(ref(this), u), d = dot(ref(g1), u), f = dot(ref(g2), u);
  const double h = dot(ref(g3), w), m = dot(ref(g4), w), o = dot(ref(g5), w);
  // Each line asks whether one element is the middle one in both triples or in neither.
  // Projections 0, 1, 3 on u and 5, 7, 8 on w give 4, 18 and 18, answer 1. A reversed order also
  // passes, because only the middle element counts. The last product is strict, so ties with g2 or
  // g5 answer 0.
  return (o - m) * (h - m) * (f - d) * (b - d) >= 0.0 && (o - h) * (m - h) * (f - b) * (d - b) >= 0.0 &&
                 (m - o) * (h - o) * (d - f) * (b - f) > 0.0
             ? 1
             : 0;
}

int zrv2_pairs_straddle_intersection(ZRV2_geometry* g1, ZRV2_geometry* k1, ZRV2_geometry* k2, ZRV2_geometry* g2,
                                     ZRV2_geometry* k3, ZRV2_geometry* k4) {
  if (g1 == nullptr || k1 == nullptr || k2 == nullptr || g2 == nullptr || k3 == nullptr || k4 == nullptr) return 0;
  V x;
  if (!g1->intersect_reference_lines(g2, &x)) return 0;
  // A negative product means the two points are seen from the crossing more than 90 degrees apart.
  // One such pair is enough.
  if (dot(sub(ref(k1), x), sub(ref(k2), x)) < 0.0) return 1;
  return dot(sub(ref(k4), x), sub(ref(k3), x)) < 0.0 ? 1 : 0;
}

int ZRV2_geometry::lines_lean_apart(ZRV2_geometry* l1, ZRV2_geometry* l2) {
  if (l1 == nullptr || l2 == nullptr) return 0;
  const double ang = ang_of(this);
  const V n = perp(line_dir(this));
  V d1 = line_dir(l1);
  V d2 = line_dir(l2);
  if (std::fabs(cross(d1, d2)) < ang) return 0;
  // A line's direction has no preferred sense, so both are flipped to point to the side of n
  // before their leans are compared.
  if (dot(d1, n) < 0.0) d1 = mul(d1, -1.0);
  if (dot(d2, n) < 0.0) d2 = mul(d2, -1.0);
  const double a = cross(d1, n), b = cross(d2, n);
  // a and b are the sines of the leans from the normal. Directions (0.6,0.8) and (-0.6,0.8) over a
  // horizontal line give 0.6 and -0.6, answer 1. A line within ang of the normal leans neither way
  // and answers 0.
  return std::fabs(a) >= ang && std::fabs(b) >= ang && a * b < 0.0 ? 1 : 0;
}

int zrv2_point_projects_to_parameter(ZRV2_geometry* c, const ZRV2_vector_2d& p, double t0, double t1) {
  if (c == nullptr || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(t0)) return 0;
  // The engine is given the address of the problem, so the problem must be declared first and
  // outlive it.
  ZRV2_para_point_data problem(c, p);
  ZRV2_newtraph_1D engine(&problem);
  double t = t0;
  if (engine.solve(t, t0, 0, c->context, 0) == 0) return 0;
  return c->parameters_coincide(t, t1) ? 1 : 0;
}
