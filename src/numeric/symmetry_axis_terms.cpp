/*
 * Computes the symmetry axis of two points or two lines, the rates at which it follows small
 * motions of them, and moves of a geometry relative to such an axis. zrv2_symmetry_axis yields a
 * point and a unit direction; the axis placements start from it and either translate the caller's
 * transform or hand a temporary line to a resolve record. The derivative functions form their own
 * axis quantities, in closed form or by differentiating the two line equations. Nearly parallel
 * lines branch off first, because the general formulas divide by the sine of their angle.
 */
#include "numeric/symmetry_axis_terms.h"

#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "geometry/objects/point_line_circle.h"
#include "resolve/reference_class_placement.h"
#include "resolve/resolve_record.h"
#include "numeric/star_rows_support.h"

using namespace zrv2_star_math;

namespace {

ZRV2_vector_2d out_of(V v) { return ZRV2_vector_2d(v.x, v.y); }
void put(ZRV2_vector_2d* out, V v) {
  if (out != nullptr) *out = out_of(v);
}

}  // namespace

bool zrv2_symmetry_axis(ZRV2_geometry* a, ZRV2_geometry* b, int mode, ZRV2_vector_2d& point,
                        ZRV2_vector_2d& direction) {
  if (a == nullptr || b == nullptr) return false;
  // a alone picks the branch, so b has to be of the same kind. Points (0, 0) and (4, 0) give a
  // vertical axis through (2, 0).
  if (a->reference_kind() == 0) {
    ZRV2_vector_2d pa, pb;
    a->point_position(pa, 1);
    b->point_position(pb, 1);
    direction = out_of(perp(unit(V(pb) - V(pa))));
    point = out_of(0.5 * (V(pa) + V(pb)));
    return true;
  }
  const V da = unit(line_direction(a)), db = unit(line_direction(b));
  const double s = cross(da, db);
  // s is the sine of the angle between the unit directions; near zero the intersection runs off
  // towards infinity, so A's direction is used and mode has no effect.
  if (std::fabs(s) < angular_resolution_of(a)) {
    direction = out_of(da);
    point = out_of(0.5 * (line_point(a) + line_point(b)));
    return true;
  }
  // Sum and difference of two unit vectors are perpendicular, so mode selects one of the two
  // bisectors: (1, 0) and (0, 1) give (1, 1) or, for mode 1, (-1, 1), each scaled to unit length.
  direction = out_of(mode == 1 ? unit(db - da) : unit(da + db));
  // The intersection P_A + t d_A with cross(P_A + t d_A - P_B, d_B) = 0.
  const V pa = line_point(a), pb = line_point(b);
  // With A through (0, 0) along x and B through (3, 1) along y, t = 3 / 1 and the point is (3, 0).
  point = out_of(pa + (cross(pb - pa, db) / s) * da);
  return true;
}

void zrv2_point_axis_derivatives(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_vector_2d* point_ax, ZRV2_vector_2d* point_ay,
                                 ZRV2_vector_2d* direction_ax, ZRV2_vector_2d* direction_ay, ZRV2_vector_2d* point_bx,
                                 ZRV2_vector_2d* point_by, ZRV2_vector_2d* direction_bx, ZRV2_vector_2d* direction_by) {
  if (a == nullptr || b == nullptr) return;
  ZRV2_vector_2d pa, pb;
  a->point_position(pa, 1);
  b->point_position(pb, 1);
  const V v = V(pb) - V(pa);
  double w = norm(v);
  // Coincident points have no direction to differentiate; the length 1 only keeps the divisions
  // finite.
  if (!(w > kEps)) w = 1.0;
  const V u = unit(v);
  put(point_ax, 0.5 * axis_unit(0));
  put(point_ay, 0.5 * axis_unit(1));
  put(point_bx, 0.5 * axis_unit(0));
  put(point_by, 0.5 * axis_unit(1));
  // The direction depends on b - a alone, so B's derivatives are A's negated. Only motion across
  // the connecting line turns it: for (0, 0) and (4, 0) a.x has no effect and a.y a rate of 1/4.
  const V dax = perp(u.x * u - axis_unit(0)) / w;
  const V day = perp(u.y * u - axis_unit(1)) / w;
  put(direction_ax, dax);
  put(direction_ay, day);
  put(direction_bx, -dax);
  put(direction_by, -day);
}

bool zrv2_line_axis_derivatives(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_vector_2d& ref_a,
                                const ZRV2_vector_2d& ref_b, int mode, double angular_resolution,
                                zrv2_line_axis_terms& out) {
  out = zrv2_line_axis_terms{};
  if (a == nullptr || b == nullptr) return false;
  const V pa = line_point(a), pb = line_point(b);
  const V da = unit(line_direction(a)), db = unit(line_direction(b));
  const double s = cross(da, db);
  // A parallel axis passes through the midpoint, hence the halves, and takes its direction from A,
  // hence no direction term for B's rotation.
  if (std::fabs(s) < angular_resolution) {
    out.point_offset_a = out_of(ccw(da) / 2.0);
    out.point_offset_b = out_of(ccw(db) / 2.0);
    out.point_rotation_a = out_of(ccw(pa - V(ref_a)) / 2.0);
    out.point_rotation_b = out_of(ccw(pb - V(ref_b)) / 2.0);
    out.direction_rotation_a = out_of(ccw(da));
    out.direction_rotation_b = out_of(V());
    return true;
  }
  const V x = pa + (cross(pb - pa, db) / s) * da;
  const V u = mode == 1 ? unit(db - da) : unit(da + db);
  // Shifting one line slides the intersection along the other by 1 / s per unit: one for one at
  // right angles, more at a flat angle.
  out.point_offset_a = out_of(db / s);
  out.point_offset_b = out_of(-1.0 * da / s);
  // A rotation about ref_a moves line A at x sideways by the distance from ref_a measured along A,
  // so this is the offset term times that distance.
  out.point_rotation_a = out_of((dot(x - V(ref_a), da) / s) * db);
  out.point_rotation_b = out_of((-dot(x - V(ref_b), db) / s) * da);
  // Turning one line by an angle turns either bisector by half of it.
  out.direction_rotation_a = out_of(ccw(u) / 2.0);
  out.direction_rotation_b = out_of(ccw(u) / 2.0);
  return true;
}

namespace {

// Parameters 0 A's offset, 1 A's rotation, 2 B's offset, 3 B's rotation. Line L: n . y = c with
// n = ccw(d); an offset adds to c, a rotation about R turns n and gives c = n . R + const.
struct line_rows {
  V n[2];
  double c[2];
  V ref[2];
};

// d n_l / d s and d c_l / d s (l = 0 for A, 1 for B).
void first_of(const line_rows& L, int l, int s, V& dn, double& dc) {
  dn = V();
  dc = 0.0;
  // Parameter s belongs to line s / 2 and is a rotation when odd: 3 is B's rotation and leaves A's
  // row alone.
  if (s / 2 != l) return;
  if (s % 2 == 0) {
    dc = 1.0;
  } else {
    dn = ccw(L.n[l]);
    dc = dot(dn, L.ref[l]);
  }
}
void second_of(const line_rows& L, int l, int s, int t, V& dn, double& dc) {
  dn = V();
  dc = 0.0;
  // An offset enters c linearly and the lines are independent, so only the same rotation taken
  // twice has a second derivative, n'' = -n.
  if (s / 2 != l || t / 2 != l || s % 2 == 0 || t % 2 == 0) return;
  dn = -L.n[l];
  dc = dot(dn, L.ref[l]);
}
// Solves [n0; n1] y = (r0, r1).
V solve(const line_rows& L, double r0, double r1) {
  // Cramer's rule; det equals cross(da, db), which is why parallel lines have to be handled before
  // this is called.
  const double det = cross(L.n[0], L.n[1]);
  return {(r0 * L.n[1].y - r1 * L.n[0].y) / det, (L.n[0].x * r1 - L.n[1].x * r0) / det};
}

}  // namespace

bool zrv2_line_axis_second_derivatives(ZRV2_geometry* a, ZRV2_geometry* b, const ZRV2_vector_2d& ref_a,
                                       const ZRV2_vector_2d& ref_b, int mode, double angular_resolution,
                                       zrv2_line_axis_second_terms& out) {
  out = zrv2_line_axis_second_terms{};
  if (a == nullptr || b == nullptr) return false;
  const V pa = line_point(a), pb = line_point(b);
  const V da = unit(line_direction(a)), db = unit(line_direction(b));
  const double s = cross(da, db);
  if (std::fabs(s) < angular_resolution) {
    // Turning a point about its reference has the second derivative -(p - ref), and turning the
    // offset normal gives -d; the midpoint takes half of each. Pairs that mix A and B stay zero.
    out.point[1][1] = out_of(-0.5 * (pa - V(ref_a)));
    out.point[0][1] = out.point[1][0] = out_of(-0.5 * da);
    out.point[3][3] = out_of(-0.5 * (pb - V(ref_b)));
    out.point[2][3] = out.point[3][2] = out_of(-0.5 * db);
    out.direction[1][1] = out_of(-1.0 * da);
    return true;
  }
  line_rows L;
  L.n[0] = ccw(da);
  L.n[1] = ccw(db);
  L.c[0] = dot(L.n[0], pa);
  L.c[1] = dot(L.n[1], pb);
  L.ref[0] = ref_a;
  L.ref[1] = ref_b;
  const V x = solve(L, L.c[0], L.c[1]);
  // First derivatives: N x_s = c_s - N_s x.
  V xs[4];
  for (int p = 0; p < 4; ++p) {
    V dn0, dn1;
    double dc0, dc1;
    first_of(L, 0, p, dn0, dc0);
    first_of(L, 1, p, dn1, dc1);
    xs[p] = solve(L, dc0 - dot(dn0, x), dc1 - dot(dn1, x));
  }
  const V u = mode == 1 ? unit(db - da) : unit(da + db);
  for (int p = 0; p < 4; ++p)
    for (int q = 0; q < 4; ++q) {
      // N x_pq = c_pq - N_pq x - N_p x_q - N_q x_p.
      double rhs[2];
      for (int l = 0; l < 2; ++l) {
        V np, nq, npq;
        double cp, cq, cpq;
        first_of(L, l, p, np, cp);
        first_of(L, l, q, nq, cq);
        second_of(L, l, p, q, npq, cpq);
        rhs[l] = cpq - dot(npq, x) - dot(np, xs[q]) - dot(nq, xs[p]);
      }
      out.point[p][q] = out_of(solve(L, rhs[0], rhs[1]));
      // The bisector turns by half the sum of both rotations, so each pair of rotations
      // contributes 1/2 x 1/2, while offsets do not turn it.
      if (p % 2 == 1 && q % 2 == 1) out.direction[p][q] = out_of(-0.25 * u);
    }
  return true;
}

void zrv2_point_axis_second_derivatives(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_vector_2d (&out)[4][4]) {
  for (auto& row : out)
    for (auto& v : row) v = ZRV2_vector_2d(0.0, 0.0);
  if (a == nullptr || b == nullptr) return;
  ZRV2_vector_2d pa, pb;
  a->point_position(pa, 1);
  b->point_position(pb, 1);
  const V v = V(pb) - V(pa);
  const double L = norm(v);
  if (L < kEps) return;
  const V u = v / L;
  for (int s = 0; s < 4; ++s)
    for (int t = 0; t < 4; ++t) {
      const int i = s % 2, j = t % 2;
      const double ui = i == 0 ? u.x : u.y, uj = j == 0 ? u.x : u.y;
      // Second derivative of v / |v| by components i and j. With u = (1, 0) and L = 2 the y, y
      // entry is -u / 4 before perp.
      const V second = (3.0 * ui * uj * u - (i == j ? 1.0 : 0.0) * u - ui * axis_unit(j) - uj * axis_unit(i)) / (L * L);
      // a enters v = b - a with a minus, so a pair with one coordinate of each point flips the
      // sign.
      const double sign = (s < 2) == (t < 2) ? 1.0 : -1.0;
      out[s][t] = out_of(perp(sign * second));
    }
}

int zrv2_move_to_axes_intersection(ZRV2_geometry* g, ZRV2_geometry* a1, ZRV2_geometry* b1, int mode1, ZRV2_geometry* a2,
                                   ZRV2_geometry* b2, int mode2, ZRV2_transform_2d& t) {
  if (g == nullptr) return 0;
  ZRV2_vector_2d p1, d1, p2, d2;
  if (!zrv2_symmetry_axis(a1, b1, mode1, p1, d1) || !zrv2_symmetry_axis(a2, b2, mode2, p2, d2)) return 0;
  const double s = cross(d1, d2);
  if (std::fabs(s) < angular_resolution_of(g) || s == 0.0) return 0;
  const V x = V(p1) + (cross(V(p2) - V(p1), d2) / s) * V(d1);
  ZRV2_vector_2d q;
  g->point_position(q, 1);
  t.translate(out_of(x - V(q)));
  return 2;
}

int zrv2_move_onto_axis(ZRV2_geometry* g, ZRV2_geometry* a, ZRV2_geometry* b, int mode, ZRV2_transform_2d& t) {
  if (g == nullptr) return 0;
  ZRV2_vector_2d p, d;
  if (!zrv2_symmetry_axis(a, b, mode, p, d)) return 0;
  ZRV2_vector_2d q;
  g->point_position(q, 1);
  // Needs the unit direction that zrv2_symmetry_axis delivers. A vertical axis through (2, 0) and
  // q = (5, 3) give the foot (2, 3), a translation of (-3, 0).
  const V foot = V(p) + dot(V(q) - V(p), d) * V(d);
  t.translate(out_of(foot - V(q)));
  return 2;
}

int zrv2_move_point_onto_axis(ZRV2_geometry* g, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_transform_2d& t) {
  return zrv2_move_onto_axis(g, a, b, 0, t);
}

namespace {

// The axis of a and b as a temporary line with G's solve state and kit context.
bool axis_line(ZRV2_geometry* g, ZRV2_geometry* a, ZRV2_geometry* b, int mode, std::unique_ptr<ZRV2_line>& out) {
  ZRV2_vector_2d p, d;
  if (g == nullptr || !zrv2_symmetry_axis(a, b, mode, p, d)) return false;
  out = std::make_unique<ZRV2_line>(p, d, g->solve_state, g->context);
  return true;
}

ZRV2_resolve_record axis_record(ZRV2_geometry* g, ZRV2_line* line) {
  ZRV2_resolve_record r(g, line, nullptr, 1, 0.0, nullptr);
  r.help_parameter_count_a = 0;
  r.help_parameter_count_b = 0;
  r.non_negative_distance = 1;
  r.help_point_flags = 1;
  return r;
}

}  // namespace

int zrv2_place_against_axis(ZRV2_geometry* g, ZRV2_geometry* a, ZRV2_geometry* b, int mode, ZRV2_resolve_record* second,
                            int code, ZRV2_transform_2d& t, int translate_only) {
  // Declared before the record, so the line outlives the record that is given its address.
  std::unique_ptr<ZRV2_line> line;
  if (second == nullptr || !axis_line(g, a, b, mode, line)) return 0;
  ZRV2_resolve_record r = axis_record(g, line.get());
  return r.place_by_two_records(second, code, t, translate_only, 0, nullptr);
}

int zrv2_place_against_axis_by_class(ZRV2_geometry* g, ZRV2_geometry* a, ZRV2_geometry* b, int mode,
                                     ZRV2_resolve_record* second, int code, ZRV2_transform_2d& t) {
  std::unique_ptr<ZRV2_line> line;
  if (second == nullptr || !axis_line(g, a, b, mode, line)) return 0;
  ZRV2_resolve_record r = axis_record(g, line.get());
  return zrv2_place_by_reference_class(&r, second, code, t);
}

// out keeps its value for a null g; the returned reference is the caller's own out.
ZRV2_vector_2d& zrv2_line_point_into(ZRV2_geometry* g, ZRV2_vector_2d& out, int transformed) {
  if (g != nullptr) g->line_point(out, transformed);
  return out;
}

int zrv2_triple_class_dispatch(ZRV2_transform_2d&, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* c, int f1, int f2,
                               int f3) {
  const auto kind = [](ZRV2_geometry* g) { return g != nullptr ? g->reference_kind() : 0; };
  const int index = kind(c) + 2 * kind(b) + 4 * kind(a) + 8 * f1 + 16 * f2 + 32 * f3;
  (void)index;  // indices 0 to 7 reach placements that all answer 0; the others have none
  return 0;
}
