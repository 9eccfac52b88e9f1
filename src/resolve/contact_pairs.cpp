// Contact configuration tests over pairs of constraint records (see contact_configuration.h).

#include <cmath>
#include <initializer_list>
#include <memory>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/dimensions/help_point.h"
#include "resolve/configuration_queries.h"
#include "resolve/contact_configuration.h"
#include "resolve/resolve_record.h"

using namespace zrv2_config;

namespace {

bool has_ab(const ZRV2_resolve_record& r) { return r.geometry_a != nullptr && r.geometry_b != nullptr; }

V cA(const ZRV2_resolve_record& r) {
  V out;
  // The returned reference is to the local `out`, but the return type is a value, so it is copied
  // before the local ends.
  return zrv2_record_contact_on_a(r, out);
}
V cB(const ZRV2_resolve_record& r) {
  V out;
  return zrv2_record_contact_on_b(r, out);
}
// Radius vector of the A contact: cA(R) - o(R.A).
V radius_a(const ZRV2_resolve_record& r) { return sub(cA(r), centre(r.geometry_a)); }
V radius_b(const ZRV2_resolve_record& r) { return sub(cB(r), centre(r.geometry_b)); }

bool all_ab(std::initializer_list<const ZRV2_resolve_record*> records) {
  for (const ZRV2_resolve_record* r : records) {
    // Only the geometries are checked; the record pointers themselves must not be null.
    if (!has_ab(*r)) return false;
  }
  return true;
}

// The comparisons of contact_pairs_agree (sense +1) and contact_pairs_disagree (sense -1): the first
// pair must not contradict the sense, the second must confirm it.
int contact_pairs_sense(const ZRV2_resolve_record& r0, const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                        const ZRV2_resolve_record& r3, double sense) {
  if (!all_ab({&r0, &r1, &r2, &r3})) return 0;
  double first, second;
  // The kind of the first record's A chooses the comparison for all four records. Otherwise than
  // for points, the A radius vectors of two records are compared directly.
  if (r0.geometry_a->kind() != POINT) {
    first = dot(radius_a(r0), radius_a(r1));
    second = dot(radius_a(r2), radius_a(r3));
  } else {
    // For points, each record is first reduced to the sign between its own B and A radius vectors,
    // and the products then compare these signs between records.
    const double v = dot(radius_b(r0), radius_a(r0));
    const double z = dot(radius_b(r1), radius_a(r1));
    first = z * v;
    const double x = dot(radius_b(r2), radius_a(r2));
    const double y = dot(radius_b(r3), radius_a(r3));
    second = x * y;
  }
  // Multiplying by the sense lets one test serve both callers. Products 4 and 3 satisfy agree
  // only, 4 and -3 satisfy neither, so disagree is not the negation of agree. A product of exactly
  // zero passes under either sense.
  if (sense * first < 0.0) return 0;
  return sense * second >= 0.0 ? 1 : 0;
}

}  // namespace

int ZRV2_resolve_record::contact_pairs_agree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                             const ZRV2_resolve_record& r3) {
  return contact_pairs_sense(*this, r1, r2, r3, 1.0);
}

int ZRV2_resolve_record::contact_pairs_disagree(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                                const ZRV2_resolve_record& r3) {
  return contact_pairs_sense(*this, r1, r2, r3, -1.0);
}

int ZRV2_resolve_record::contact_parity_consistent(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                                   const ZRV2_resolve_record& r3, const ZRV2_resolve_record& r4) {
  if (!all_ab({this, &r1, &r2, &r3, &r4})) return 0;
  const double ang = ang_of(geometry_a);
  const V q = centre(geometry_a);
  const V r = centre(r1.geometry_a);
  // Directions count as alike unless they are opposed by at least ang. The contacts of r2, r3 and
  // r4 are measured from the centres of this record's A and r1's A, not from the centres of their
  // own geometries.
  const bool a = dot(unit(sub(cA(*this), q)), unit(sub(cA(r1), r))) > -ang;
  const bool b = dot(unit(sub(cA(r2), q)), unit(sub(cA(r3), r))) > -ang;
  const bool g = dot(unit(sub(cA(r4), q)), unit(sub(cB(r4), r))) > -ang;
  // With neither pair alike the answer is 0 whatever r4 says. With exactly one alike r4 must be
  // opposed, and with both alike r4 must be alike too.
  if (!a && !b) return 0;
  if (a != b) return g ? 0 : 1;
  return g ? 1 : 0;
}

int ZRV2_resolve_record::contact_pairs_mirror_sides(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                                    const ZRV2_resolve_record& r3) {
  if (!all_ab({this, &r1, &r2, &r3})) return 0;
  const double lin = lin_of(geometry_a);
  const double lin2 = lin * lin;
  const V d0 = centre(geometry_b);
  const V e0 = centre(r1.geometry_b);
  const V n = unit(sub(e0, d0));
  const double h = cross(sub(cA(*this), d0), n);
  const double l = cross(sub(cA(r1), e0), n);
  // Both contacts must lie on the same side of the line through the B centres, with a product of
  // at least lin squared; the same is then asked of r2 and r3 about their own line.
  if (h * l < lin2) return 0;
  const V hh = centre(r2.geometry_b);
  const V ii = centre(r3.geometry_b);
  const V m = unit(sub(ii, hh));
  const double big_m = cross(sub(cA(r2), hh), m);
  const double big_n = cross(sub(cA(r3), ii), m);
  if (big_m * big_n < lin2) return 0;
  // The factor dot(n, m) cancels the arbitrary sense of the two centre lines. With n = m = (1,0),
  // h = 2 and big_m = -2 the product is -4 and passes. Reversing m turns big_m into 2 and the dot
  // product into -1, again -4. Centre lines square to each other give 0 and fail.
  return big_m * h * dot(n, m) <= -(lin2 * lin) ? 1 : 0;
}

int ZRV2_resolve_record::contact_midpoints_same_side(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                                     const ZRV2_resolve_record& r3) {
  if (!all_ab({this, &r1, &r2, &r3})) return 0;
  const double lin = lin_of(geometry_a);
  // The pairing is crossed on purpose of the test: contacts are averaged over this record with r2
  // and r1 with r3, centres over this record with r1 and r2 with r3.
  const V p = mid(cA(*this), cA(r2));
  const V q = mid(cA(r1), cA(r3));
  const V c = mid(centre(geometry_a), centre(r1.geometry_a));
  const V e = mid(centre(r2.geometry_a), centre(r3.geometry_a));
  const double ce = dist(c, e);
  // The axis must be long enough to have a direction and no shorter than the distance between the
  // contact midpoints.
  if (ce < lin || ce < dist(p, q)) return 0;
  const V axis = sub(e, c);
  // Only the sign matters, so the axis need not be a unit vector. A midpoint exactly on the axis
  // answers 0.
  return cross(sub(p, c), axis) * cross(sub(q, c), axis) > 0.0 ? 1 : 0;
}

int ZRV2_resolve_record::centres_same_side_of_contacts(const ZRV2_resolve_record& r1) {
  if (!all_ab({this, &r1})) return 0;
  const double lin = lin_of(geometry_a);
  const double ang = ang_of(geometry_a);
  const V p0 = cA(*this);
  const V p1 = cA(r1);
  const V c0 = centre(geometry_a);
  const V c1 = centre(r1.geometry_a);
  // Coincident contacts define no line, so the perpendicular to the line of centres replaces it.
  // With the common contact at the origin, centres (2,0) and (-1,0) then give -1 and answer 0,
  // while (2,0) and (1,0) give 1 and answer 1.
  const V g = dist(p1, p0) < lin ? perp(unit(sub(c0, c1))) : unit(sub(p1, p0));
  return cross(g, unit(sub(c0, p0))) * cross(g, unit(sub(c1, p0))) > -ang ? 1 : 0;
}

namespace {

// The answer of one record of tangent_sides_consistent: -1 when the record has no help point on
// its B; else whether the located tangency points are not opposed about B's centre.
int tangent_side_answer(const ZRV2_resolve_record& r) {
  ZRV2_geometry* a = r.geometry_a;
  ZRV2_geometry* b = r.geometry_b;
  if (r.data == nullptr || r.data->has_help_point_on(b) == 0) return -1;
  // Four temporary help points are used: ha and hb are loaded from the record's data as the start,
  // sa and sb receive the located tangency. If one cannot be made the answer is 0, not the -1 that
  // stands for no help point.
  auto ha = ZRV2_help_point::construct_on_geometry(a, 0, a->context);
  auto hb = ZRV2_help_point::construct_on_geometry(b, 0, b->context);
  auto sa = ZRV2_help_point::construct_on_geometry(a, 0, a->context);
  auto sb = ZRV2_help_point::construct_on_geometry(b, 0, b->context);
  if (ha == nullptr || hb == nullptr || sa == nullptr || sb == nullptr) return 0;
  ZRV2_geometry::update_help_point(a, r.data, ha.get());
  ZRV2_geometry::update_help_point(b, r.data, hb.get());
  V pa, pb;
  if (a->locate_tangent_help_points(b, ha.get(), hb.get(), sa.get(), sb.get()) != 0) {
    sa->position(pa, a->solve_state, 1);
    sb->position(pb, b->solve_state, 1);
  } else {
    // Not located: the loaded help points stand.
    ha->position(pa, a->solve_state, 1);
    hb->position(pb, b->solve_state, 1);
  }
  // Both points are measured from the centre of B, including the one on A.
  const V c = centre(b);
  return dot(unit(sub(pa, c)), unit(sub(pb, c))) > -ang_of(a) ? 1 : 0;
}

}  // namespace

int ZRV2_resolve_record::tangent_sides_consistent(const ZRV2_resolve_record& r1) {
  if (!all_ab({this, &r1})) return 0;
  int a0 = tangent_side_answer(*this);
  // A missing help point on this record counts as consistent, whereas on r1 it leaves the decision
  // to this record alone. With neither present the answer is 1.
  if (a0 < 0) a0 = 1;
  const int a1 = tangent_side_answer(r1);
  if (a1 < 0) return a0;
  return a0 == a1 ? 1 : 0;
}

int ZRV2_resolve_record::circle_contact_sides(const ZRV2_resolve_record& r1, const ZRV2_resolve_record& r2,
                                              const ZRV2_resolve_record& r3) {
  if (!all_ab({this, &r1, &r2, &r3})) return 0;
  const bool k0 = is_circle_kind(geometry_a->kind());
  const bool k3 = is_circle_kind(r3.geometry_a->kind());
  // Without a circle at either end there is no side to compare, and the test passes before any
  // line direction is examined.
  if (!k0 && !k3) return 1;
  const double lin = lin_of(geometry_a);
  const double ang = ang_of(geometry_a);
  if (std::fabs(dot(line_dir(geometry_b), line_dir(r1.geometry_b))) < ang) return 0;
  const V s = ref(geometry_a), t = ref(r3.geometry_a), u = ref(r1.geometry_a), v = ref(r2.geometry_a);
  if (dist(s, t) < lin || dist(u, v) < lin) return 0;
  double m = 0.0, l = 0.0, o = 0.0, w = 0.0;
  // Each value tells on which side of its reference line a contact lies: m and o use the line
  // through s and t, l and w the line through u and v. Only the signs are used.
  if (k0) {
    m = cross(sub(cA(*this), s), sub(s, t));
    l = cross(sub(cA(r1), u), sub(u, v));
  }
  if (k3) {
    o = cross(sub(cA(r3), t), sub(s, t));
    w = cross(sub(cA(r2), v), sub(u, v));
  }
  if (!k0) return o * w > 0.0 ? 1 : 0;
  if (k3) {
    // The result has three values, so callers must not treat it as a plain yes or no. Signs m = o
    // = + with l = w = - give 2: contacts agree along each line but are opposed between the lines.
    // All four positive give 1; turning only w negative gives 0.
    if (o * m > 0.0 && w * l > 0.0 && l * m < 0.0 && o * w < 0.0) return 2;
    if (o * w <= 0.0) return 0;
  }
  return l * m > 0.0 ? 1 : 0;
}
