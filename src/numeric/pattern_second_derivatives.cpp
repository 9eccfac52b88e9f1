// Second derivatives of the pattern row's equations for the constrained minimisation: the exact second
// partials of the residuals of pattern_row.cpp with respect to the freedoms their first derivatives
// use. Rows of a cross block are the freedoms of its first geometry. A line turns about its
// context's reference point with its rotation freedom (index 1, in lengths of its rotation scale); a
// linear pattern's direction turns anticlockwise with its index 1, its step is index 0; a circular
// pattern's centre is indices 0 and 1. Codes not handled here are linear in the freedoms they use
// or leave a curve's own rotation out, and give zero blocks.

#include "numeric/pattern_row.h"

#include "nodes/geometry_node.h"

#include "numeric/star_rows_support.h"
#include "numeric/unit_vector_derivatives.h"

using namespace zrv2_star_math;

namespace {

struct pattern_shape {
  double v = 0.0;  // step distance or step angle
  V u;             // linear direction
  V ctr;           // circular centre
  double sigma = 1.0;
  int flag = 0;
};

pattern_shape shape_of(ZRV2_geometry* x) {
  pattern_shape p;
  p.v = x->pattern_value(1);
  ZRV2_vector_2d w;
  if (x->kind() == kGKindLinearPattern) {
    x->pattern_direction(w, 1);
    p.u = w;
  } else {
    x->pattern_centre(w, 1);
    p.ctr = w;
  }
  p.sigma = x->pattern_sense() < 0 ? -1.0 : 1.0;
  p.flag = x->pattern_flag();
  return p;
}

// The second derivatives of |w| by w: (I - w w^T / |w|^2) / |w|.
void norm_hessian(V w, double out[2][2]) {
  const double l = norm(w), l3 = l * l * l;
  out[0][0] = w.y * w.y / l3;
  out[1][1] = w.x * w.x / l3;
  out[0][1] = out[1][0] = -w.x * w.y / l3;
}

// The second derivatives of atan2(w.y, w.x) by w.
void angle_hessian(V w, double out[2][2]) {
  const double l2 = dot(w, w), l4 = l2 * l2;
  out[0][0] = 2.0 * w.x * w.y / l4;
  out[1][1] = -out[0][0];
  out[0][1] = out[1][0] = (w.y * w.y - w.x * w.x) / l4;
}

void put(zrv2_hessian_block& block, const double m[2][2], double k) {
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 2; ++c) block[r][c] += k * m[r][c];
}

void mirror(zrv2_hessian_block& block) {
  for (int r = 0; r < kSecondDerivativeBlock; ++r)
    for (int c = 0; c < r; ++c) block[r][c] = block[c][r];
}

}  // namespace

void zrv2_circular_pattern_second_derivatives(const ZRV2_derivative_context* ca, const ZRV2_derivative_context* cb,
                                              ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x,
                                              const zrv2_pattern_terms& t, int s, int i, zrv2_hessian_block& aa,
                                              zrv2_hessian_block& bb, zrv2_hessian_block& xx, zrv2_hessian_block& ab,
                                              zrv2_hessian_block& ax, zrv2_hessian_block& bx) {
  (void)ab;  // the two instances never meet in one term
  if (a == nullptr || b == nullptr || x == nullptr) return;
  const pattern_shape p = shape_of(x);
  const double tau = size_tolerance_of(a);
  const V wa = reference_point(a) - p.ctr, wb = reference_point(b) - p.ctr;
  switch (zrv2_circular_pattern_equation_code(a, s, i)) {
    case 0: {
      // |a - Z| - |b - Z|; an instance at the centre has no gradient of its distance (the first
      // derivatives leave it out), and none of its curvature either.
      const bool away_a = norm(wa) > tau, away_b = norm(wb) > tau;
      double na[2][2] = {}, nb[2][2] = {};
      if (away_a) {
        norm_hessian(wa, na);
        put(aa, na, 1.0);
        put(ax, na, -1.0);
      }
      if (away_b) {
        norm_hessian(wb, nb);
        put(bb, nb, -1.0);
        put(bx, nb, 1.0);
      }
      if (away_a && away_b) {
        put(xx, na, 1.0);
        put(xx, nb, -1.0);
      }
      break;
    }
    case 1: {
      // R sigma (angle(b - Z) - angle(a - Z)) - R m v; the step angle enters linearly.
      if (!(norm(wa) > tau && norm(wb) > tau)) return;
      const double k = p.sigma * rotation_scale_of(a);
      double ga[2][2], gb[2][2];
      angle_hessian(wa, ga);
      angle_hessian(wb, gb);
      put(aa, ga, -k);
      put(bb, gb, k);
      put(xx, gb, k);
      put(xx, ga, -k);
      put(ax, ga, k);
      put(bx, gb, -k);
      break;
    }
    case 2: {
      // cross(Z - q_A, d_A) - w cross(Z - q_B, d_B), with the sense w the first derivatives take.
      if (ca == nullptr || cb == nullptr) return;
      const V da = line_direction(a), db = line_direction(b);
      double w = t.half_space == 2 || t.half_space == 4 ? -1.0 : 1.0;
      if (p.flag == 2 && dot(da, db) > 0.0) w = -w;
      const double la = rs_of(ca), lb = rs_of(cb);
      aa[1][1] = cross(ref_of(ca) - p.ctr, da) / (la * la);
      bb[1][1] = w * cross(p.ctr - ref_of(cb), db) / (lb * lb);
      for (int k = 0; k < 2; ++k) {
        ax[1][k] = (k == 0 ? da.x : da.y) / la;
        bx[1][k] = -w * (k == 0 ? db.x : db.y) / lb;
      }
      break;
    }
    default:
      break;  // line and curve directions: linear in the rotations
  }
}

void zrv2_linear_pattern_second_derivatives(const ZRV2_derivative_context* ca, const ZRV2_derivative_context* cb,
                                            const ZRV2_derivative_context* cx, ZRV2_geometry* a, ZRV2_geometry* b,
                                            ZRV2_geometry* x, const zrv2_pattern_terms& t, int s, int i,
                                            zrv2_hessian_block& aa, zrv2_hessian_block& bb, zrv2_hessian_block& xx,
                                            zrv2_hessian_block& ab, zrv2_hessian_block& ax, zrv2_hessian_block& bx) {
  if (a == nullptr || b == nullptr || x == nullptr) return;
  const pattern_shape p = shape_of(x);
  const double m = t.multiplier;
  const V u = p.u, du = ccw(p.u);  // the direction and its change with X's rotation
  const V pa = reference_point(a), pb = reference_point(b);
  switch (zrv2_linear_pattern_equation_code(a, s, i)) {
    case 0: {
      // (b - a) . u - m v
      xx[1][1] = -dot(pb - pa, u);
      ax[0][1] = -du.x;
      ax[1][1] = -du.y;
      bx[0][1] = du.x;
      bx[1][1] = du.y;
      break;
    }
    case 1: {
      // R cross(unit(a - b), u); nothing for coincident instances.
      if (!(norm(pa - pb) >= kEps)) return;
      const double R = rotation_scale_of(a);
      const ZRV2_vector_2d ea(pa.x, pa.y), eb(pb.x, pb.y);
      ZRV2_vector_2d first[2], unused[2];
      zrv2_unit_vector_derivatives(ea, eb, first[0], first[1], unused[0], unused[1], kEps);
      for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 2; ++c) {
          ZRV2_vector_2d d2;
          zrv2_unit_vector_second_derivative(d2, r, c, ea, eb, kEps);
          const double e = R * cross(V(d2), u);
          aa[r][c] = e;
          bb[r][c] = e;
          ab[r][c] = -e;
        }
        ax[r][1] = R * cross(V(first[r]), du);
        bx[r][1] = -R * cross(V(first[r]), du);
      }
      xx[1][1] = -R * cross(unit(pa - pb), u);
      break;
    }
    case 2: {
      // cross(q_B - q_A, d_B) - m v cross(u, d_B): A's offset moves q_A along sense_A ccw(d_A).
      if (ca == nullptr || cb == nullptr) return;
      const V qa = line_point(a), da = line_direction(a), db = line_direction(b);
      const double la = rs_of(ca), lb = rs_of(cb);
      const double sa = sense_sign(ca);
      const V wa = qa - ref_of(ca);
      aa[0][1] = sa * dot(ccw(da), db) / la;
      aa[1][1] = dot(ccw(wa), db) / (la * la);
      ab[0][1] = sa * dot(da, ccw(db)) / lb;
      ab[1][1] = dot(wa, ccw(db)) / (la * lb);
      bb[1][1] = (dot(ref_of(cb) - qa, ccw(db)) - m * p.v * dot(u, ccw(db))) / (lb * lb);
      bx[1][0] = -m * dot(u, db) / lb;
      bx[1][1] = -m * p.v * dot(du, db) / lb;
      xx[0][1] = m * dot(u, db);
      xx[1][1] = m * p.v * dot(du, db);
      break;
    }
    default:
      break;  // line and curve directions: linear in the rotations
  }
  // X's rotation column is in lengths of its rotation scale.
  const double L = rs_of(cx);
  for (int r = 0; r < kSecondDerivativeBlock; ++r) {
    ax[r][1] /= L;
    bx[r][1] /= L;
  }
  xx[0][1] /= L;
  xx[1][1] /= L * L;
  mirror(aa);
  mirror(bb);
  mirror(xx);
}
