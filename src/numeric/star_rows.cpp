/*
 * Implements rows that tie three end nodes together: two instances A and B and a third node X. The
 * base row loops over its active equations and asks the derived row for each residual, its
 * derivatives and its tolerance class. One derived row states mirror symmetry through the free
 * functions here, the other forwards to the relative-transform kernel. For symmetry, star state
 * and equation number choose an equation code, and residual, first and second derivatives all
 * switch on that code, so a change to one must be matched in the others.
 */
#include "numeric/star_rows.h"

#include <algorithm>
#include <cmath>

#include "foundation/containers/flag.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "numeric/angle_terms.h"
#include "numeric/star_rows_support.h"
#include "numeric/subdiagram.h"
#include "numeric/subdiagram_c_record.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/unit_vector_derivatives.h"
#include "zrv/zrv_enums.h"

using namespace zrv2_star_math;

namespace {

// Star states 1, 2 and 3 pick a, b or c. Another state, such as the 0 that star_state() gives for
// a missing star, maps to -1, meaning no equation.
int state_of(int star_state, int a, int b, int c) {
  switch (star_state) {
    case 1:
      return a;
    case 2:
      return b;
    case 3:
      return c;
    default:
      return -1;
  }
}

// theta(v): the angle of v measured from the axis direction d.
double angle_from_axis(V d, V v) { return std::atan2(cross(d, v), dot(d, v)); }

// Code 2 and 4: the sum of the two angles from the axis, shifted by pi for opposite sense (h = 2),
// brought into [-pi, pi] by one step.
double mirror_angle(V d, V wa, V wb, int half_space) {
  // Mirror images make opposite angles with the axis, so 0.5 and -0.5 sum to 0. Each angle lies in
  // [-pi, pi] and the sum within two pi of zero, which is why one correction is enough: 3.0 and
  // 1.0 sum to 4.0, which becomes about -2.28.
  double t = angle_from_axis(d, wb) + angle_from_axis(d, wa);
  // For opposite sense a matching pair sums to pi or -pi, for example 0.5 and pi - 0.5. Taking pi
  // off towards zero brings either sum to 0.
  if (half_space == 2) t -= kPi * sgn(t);
  if (t > kPi) t -= kTwoPi;
  else if (t < -kPi) t += kTwoPi;
  return t;
}

V foot_on(ZRV2_geometry* x, V m) {
  ZRV2_vector_2d out;
  zrv2_project_point_to_geometry(out, ZRV2_vector_2d(m.x, m.y), x, nullptr);
  return out;
}

// The mode test of the dimension rows' requirement query.
int dimension_mode_test(ZRV2_d_node* d, int mode) {
  // The answer is nonzero when the constraint belongs to the class of the given mode;
  // ZRV2_star_row::is_required turns it round. A null constraint belongs to none and so comes out
  // as required.
  if (d == nullptr) return 0;
  const bool group = d->get_equal_group_node() != nullptr;
  switch (mode) {
    case 0:
      return d->kind == PARALLEL || d->kind == SYMMETRY || d->test_flag(ZRV2_d_node::kIdentity) ||
             d->kind == CONCENTRIC;
    case 1:
      return d->get_star_node() != nullptr || d->kind == PERPENDICULAR || d->equation_count() > 1;
    case 2:
      // Tangents are taken out here because mode 3 covers them, and grouped constraints because
      // mode 4 does.
      return d->kind == TANGENT ? 0 : !group;
    case 3:
      return d->kind == TANGENT;
    case 4:
      return group;
    default:
      return 0;
  }
}

}  // namespace

// ---- symmetry equations ----

int zrv2_symmetry_equation_code(ZRV2_geometry* a, int s, int i) {
  switch (kind_or_none(a)) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      if (s == 3) return i == 0 || i == 1 ? i : -1;
      return state_of(s, 0, 1, -1);
    case kGKindLine:
      if (s == 3) return i == 0 || i == 1 ? i + 2 : -1;
      // State 1 of a line selects the offset equation, code 3, and state 2 the angle equation,
      // code 2; state 3 lists the angle first.
      return state_of(s, 3, 2, -1);
    case kGKindEllipse:
    case kGKindParametric:
    case kGKindSpline:
    case kGKindConic:
      if (s == 2) return 4;
      if (s == 1) return i == 0 || i == 1 ? i : -1;
      if (s == 3) return i == 0 || i == 1 ? i : (i == 2 ? 4 : -1);
      return -1;
    default:
      return -1;
  }
}

bool zrv2_symmetry_equation_is_angular(int code, int normalised) {
  // Codes 2 and 4 are angles times a scale. Code 1 joins them only in its normalised form, the
  // scaled cosine between AB and the axis; otherwise it is a length.
  return code == 2 || code == 4 || (code == 1 && normalised != 0);
}

double zrv2_symmetry_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, int h, const ZRV2_vector_2d& centre,
                              int s, int i, int normalised) {
  if (a == nullptr || b == nullptr || x == nullptr) return 0.0;
  const int code = zrv2_symmetry_equation_code(a, s, i);
  const V d = line_direction(x);
  const V p = line_point(x);
  // One scale, A's, serves the whole equation. The derivatives then divide by each node's own
  // scale.
  const double R = rotation_scale_of(a);
  switch (code) {
    case 0:
      // Twice the signed distance of the midpoint of A and B from the axis. With the x axis as X,
      // A = (0, 2) and B = (0, -1) put the midpoint 0.5 off, and the residual has size 1.
      return cross(reference_point(a) + reference_point(b) - 2.0 * p, d);
    case 1: {
      // Zero when AB is square to the axis. The normalised form divides by the length of AB, so it
      // is given up as 0 once A and B are closer than the size tolerance and the direction of AB
      // means little.
      const V ab = reference_point(a) - reference_point(b);
      if (normalised == 0) return dot(ab, d);
      return norm(ab) >= size_tolerance_of(a) ? dot(unit(ab), d) * R : 0.0;
    }
    case 2:
      return mirror_angle(d, line_direction(a), line_direction(b), h) * R;
    case 3: {
      const V f = foot_on(x, centre);
      // Both lines must be equally far from F. Lines of the same sense on either side give
      // distances of opposite sign, which sum to 0: for the x axis, 1 for a line one above it and
      // -1 for a line one below. When h is 2 line B runs the other way and its distance changes
      // sign, which e = -1 makes up for.
      const double e = h == 2 ? -1.0 : 1.0;
      return cross(f - line_point(a), line_direction(a)) + e * cross(f - line_point(b), line_direction(b));
    }
    case 4:
      return mirror_angle(d, reference_direction(a), reference_direction(b), h) * R;
    default:
      return 0.0;
  }
}

void zrv2_symmetry_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb, ZRV2_derivative_context* cx,
                               ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, int h,
                               const ZRV2_vector_2d& centre, int s, int i, int normalised) {
  // Done before the null test, so an early return or an unknown code does not leave the previous
  // equation's entries behind.
  for (ZRV2_derivative_context* c : {ca, cb, cx}) reset_with(a, c);
  if (a == nullptr || b == nullptr || x == nullptr) return;
  const int code = zrv2_symmetry_equation_code(a, s, i);
  const V d = line_direction(x);
  const V n = perp(d);
  const double e = h == 2 ? -1.0 : 1.0;
  const double R = rotation_scale_of(a);
  const V pa = reference_point(a);
  const V pb = reference_point(b);
  switch (code) {
    case 0:
      // A and B enter the sum alike, so both get the same gradient, the axis normal.
      for (ZRV2_derivative_context* c : {ca, cb}) {
        set_entry(c, 0, n.x);
        set_entry(c, 1, n.y);
        set_centre_only(c);
      }
      set_entry(cx, 0, 2.0 * sense_sign(cx));
      // Per radian of X, d turns and p turns about X's reference point. The two parts join so that
      // p drops out and only the reference point remains.
      set_entry(cx, 1, dot(pa + pb - 2.0 * ref_of(cx), d));
      break;
    case 1:
      if (normalised == 0) {
        set_entry(ca, 0, d.x);
        set_entry(ca, 1, d.y);
        set_entry(cb, 0, -d.x);
        set_entry(cb, 1, -d.y);
        // X gets no entry for its offset: sliding the axis sideways leaves d, and so the residual,
        // unchanged.
        set_entry(cx, 1, cross(pb - pa, d));
      } else {
        V v = pa - pb;
        double w = norm(v);
        // Coincident points would otherwise divide by zero below.
        if (!(w > kEps)) w = 1.0;
        const V u = v / w;
        for (int j = 0; j < 2; ++j) {
          // Change of the unit vector when coordinate j of A moves: the part along u is removed
          // and the rest divided by the length. For A - B = (3, 4), w = 5 and u = (0.6, 0.8), so j
          // = 0 gives (0.128, -0.096). B's entries are the negatives.
          const V du = (axis_unit(j) - (j == 0 ? u.x : u.y) * u) / w;
          set_entry(ca, j, dot(du, d) * R);
          set_entry(cb, j, -dot(du, d) * R);
        }
        set_entry(cx, 1, dot(-unit(pa - pb), n) * R);
      }
      set_centre_only(ca);
      set_centre_only(cb);
      break;
    case 2:
      // The residual is an angle times R while a node's turn is counted in its own scale, hence
      // the quotient: with R = 10 and a scale of 5, one unit of turn changes the residual by 2.
      set_entry(ca, 1, R / rs_of(ca));
      full_turn_limit(ca, 1);
      set_entry(cb, 1, R / rs_of(cb));
      full_turn_limit(cb, 1);
      // Both angles are measured from the axis, so turning X counts twice and with a minus sign.
      // The division by X's scale is left to the end of the function.
      set_entry(cx, 1, -2.0 * R);
      full_turn_limit(cx, 1);
      break;
    case 3: {
      // Exact derivatives of the residual measured at F, the foot of the centre point on X.
      const V da = line_direction(a), db = line_direction(b);
      const V p = line_point(x);
      const V m = centre;
      const V f = foot_on(x, centre);
      set_entry(ca, 0, sense_sign(ca));
      set_entry(ca, 1, dot(f - ref_of(ca), da) / rs_of(ca));
      set_entry(cb, 0, e * sense_sign(cb));
      set_entry(cb, 1, e * dot(f - ref_of(cb), db) / rs_of(cb));
      // X's offset moves F along the axis normal, and the cross product of that normal with the
      // lines' directions reduces to a dot product with d.
      set_entry(cx, 0, -dot(da + e * db, d) * sense_sign(cx));
      // F = p + ((m - p) . d) d with p and d turned anticlockwise about X's reference point.
      const V dp = ccw(p - ref_of(cx));
      const V dd = ccw(d);
      // For p at the reference point, d = (1, 0) and m = (2, 3): dp is 0 and dd = (0, 1), so df =
      // 3 d + 2 dd = (3, 2).
      const V df = dp + (dot(-1.0 * dp, d) + dot(m - p, dd)) * d + dot(m - p, d) * dd;
      set_entry(cx, 1, cross(df, da + e * db));
      break;
    }
    case 4:
      // A and B are curves here, whose entries 0 and 1 are their position, so their turn sits at
      // index 2 and not at 1 as for a line.
      set_entry(ca, 2, -R / rs_of(ca));
      full_turn_limit(ca, 2);
      set_entry(cb, 2, -R / rs_of(cb));
      full_turn_limit(cb, 2);
      set_entry(cx, 1, -2.0 * R);
      full_turn_limit(cx, 1);
      break;
    default:
      break;
  }
  // Up to here entry 1 of X is per radian. This one division serves all codes, so a new case must
  // not divide by X's scale itself.
  if (cx != nullptr) cx->derivatives[1] /= rs_of(cx);
}

void zrv2_symmetry_second_derivatives(const ZRV2_derivative_context* ca, const ZRV2_derivative_context* cb,
                                      const ZRV2_derivative_context* cx, ZRV2_geometry* a, ZRV2_geometry* b,
                                      ZRV2_geometry* x, int h, const ZRV2_vector_2d& centre, int s, int i,
                                      int normalised, zrv2_hessian_block& aa, zrv2_hessian_block& bb,
                                      zrv2_hessian_block& xx, zrv2_hessian_block& ab, zrv2_hessian_block& ax,
                                      zrv2_hessian_block& bx) {
  // The early returns leave the blocks untouched and the code below writes only some entries, so
  // the caller must pass them zeroed. The first index of a block belongs to the first-named node;
  // index 1 is X's turn in the second place of ax and bx and in both places of xx.
  if (a == nullptr || b == nullptr || x == nullptr) return;
  const int code = zrv2_symmetry_equation_code(a, s, i);
  if (code != 0 && code != 1 && code != 3) return;  // codes 2 and 4 are linear in the rotations
  const V d = line_direction(x);
  const V dd = ccw(d);  // the change of d with X's rotation
  const V pa = reference_point(a);
  const V pb = reference_point(b);
  if (code == 3) {
    // r = cross(F - q_A, d_A) + e cross(F - q_B, d_B) with F the foot of the centre point on X, the
    // partials of the first derivatives above: the lines' turns move d_A, d_B and their points, X's
    // offset moves F along X's normal, X's turn moves F along df (d2f its second change).
    if (ca == nullptr || cb == nullptr) return;
    const double e = h == 2 ? -1.0 : 1.0;
    const V da = line_direction(a), db = line_direction(b);
    const V D = da + e * db;
    const V m = centre;
    const V p = line_point(x);
    const V f = foot_on(x, centre);
    const double sx = sense_sign(cx);
    const V dp = ccw(p - ref_of(cx));
    const double alpha = dot(-1.0 * dp, d) + dot(m - p, dd), beta = dot(m - p, d);
    const V df = dp + alpha * d + beta * dd;
    const V d2p = -1.0 * (p - ref_of(cx));
    // The change of beta with the turn is alpha, which gives the factor 2 in d2f. With p at the
    // reference point, d = (1, 0) and m = (2, 3), alpha is 3, beta 2 and alpha_turn -2, so d2f =
    // (-4, 6).
    const double alpha_turn = -dot(d2p, d) - 2.0 * dot(dp, dd) - beta;
    const V d2f = d2p + (alpha_turn - beta) * d + 2.0 * alpha * dd;
    const double la = rs_of(ca), lb = rs_of(cb);
    aa[1][1] = dot(f - ref_of(ca), ccw(da)) / (la * la);
    bb[1][1] = e * dot(f - ref_of(cb), ccw(db)) / (lb * lb);
    ax[1][0] = sx * dot(dd, da) / la;
    ax[1][1] = dot(df, da) / la;
    bx[1][0] = e * sx * dot(dd, db) / lb;
    bx[1][1] = e * dot(df, db) / lb;
    xx[0][1] = xx[1][0] = -sx * cross(d, D);
    xx[1][1] = cross(d2f, D);
  } else if (code == 0) {
    // r = cross(a + b - 2 p, d): the axis point p turns about X's reference point with d.
    xx[1][1] = -cross(pa + pb - 2.0 * ref_of(cx), d);
    // The gradient for A and B is the axis normal, and its change as X turns is d itself.
    ax[0][1] = bx[0][1] = d.x;
    ax[1][1] = bx[1][1] = d.y;
  } else if (normalised == 0) {
    // r = (a - b) . d: with the normalised switch off the row states this form, so its curvature is
    // the one the minimisation must see.
    xx[1][1] = -dot(pa - pb, d);
    ax[0][1] = dd.x;
    ax[1][1] = dd.y;
    bx[0][1] = -dd.x;
    bx[1][1] = -dd.y;
  } else {
    // r = R (unit(a - b) . d); nothing for coincident instances.
    if (!(norm(pa - pb) >= kEps)) return;
    const double R = rotation_scale_of(a);
    const ZRV2_vector_2d ea(pa.x, pa.y), eb(pb.x, pb.y);
    ZRV2_vector_2d du[2], unused[2];
    zrv2_unit_vector_derivatives(ea, eb, du[0], du[1], unused[0], unused[1], kEps);
    const V first[2] = {V(du[0].x, du[0].y), V(du[1].x, du[1].y)};
    for (int r = 0; r < 2; ++r) {
      for (int c = 0; c < 2; ++c) {
        ZRV2_vector_2d d2;
        zrv2_unit_vector_second_derivative(d2, r, c, ea, eb, kEps);
        const V second(d2.x, d2.y);
        // B enters with a minus sign. It cancels in B's own block, which therefore equals A's, and
        // stays in the mixed block ab.
        aa[r][c] = R * dot(second, d);
        bb[r][c] = R * dot(second, d);
        ab[r][c] = -R * dot(second, d);
      }
      ax[r][1] = R * dot(first[r], dd);
      bx[r][1] = -R * dot(first[r], dd);
    }
    xx[1][1] = -R * dot(unit(pa - pb), d);
  }
  // Entries for X's turn are still per radian here. Each index that is X's turn costs one
  // division: with L = 2 the ax and bx entries are halved and xx[1][1] is divided by 4.
  const double L = rs_of(cx);
  for (int r = 0; r < 2; ++r) {
    ax[r][1] /= L;
    bx[r][1] /= L;
  }
  xx[0][1] /= L;
  xx[1][0] /= L;
  xx[1][1] /= L * L;
}

// Without data the answer is 0, which the symmetry equations treat like any value other than 2.
int zrv2_star_half_space(ZRV2_dimension_data* data) { return data != nullptr ? data->alignment_attribute(2) : 0; }

// The cascade sets it when a strategy entry starts: on unless the entry's last column is 1. Rows
// outside a subdiagram read it as on.
int zrv2_normalised_equation_switch(ZRV2_subdiagram* subdiagram) {
  return subdiagram == nullptr || subdiagram->full_strategy != 0 ? 1 : 0;
}

// Second derivatives are found for the node itself, but a node carried by a set is solved through
// the set's freedoms. In that case the block is rewritten for the set and `out` becomes the set's
// context; otherwise both stay the member's. The member's first derivatives of the same equation
// must already be in place, since the chain rule for second derivatives needs them.
void zrv2_diagonal_block_to_set(const ZRV2_dimension_row* row, ZRV2_g_node* node, ZRV2_derivative_context* member,
                                ZRV2_derivative_context*& out, zrv2_hessian_block& block) {
  out = member;
  if (row == nullptr || node == nullptr || member == nullptr || row->is_set_carried(node) == 0) return;
  ZRV2_g_node* const source = node->get_copy_source();
  // A copy is looked up through its source, whose containing set is the one used.
  ZRV2_g_node* const set = (source != nullptr ? source : node)->containing_set(0);
  ZRV2_derivative_context* const set_context =
      set != nullptr ? zrv2_g_node_derivative_context(row->subdiagram(), set) : nullptr;
  if (set_context == nullptr) return;
  // The block is still the input while the set's block is built, so the result goes into a
  // separate zeroed one. `out` changes only after the copy back, which keeps block and context a
  // matching pair on each return.
  zrv2_hessian_block result = {};
  switch (set->kind()) {
    case kGKindSet:
      member->hessian_to_set(*set_context, block, result);
      break;
    case kGKindScalableSet:
      member->hessian_to_scalable_set(*set_context, block, result);
      break;
    case kGKindUniScalableSet:
      member->hessian_to_uni_scalable_set(*set_context, block, result);
      break;
    default:
      return;
  }
  for (int r = 0; r < kSecondDerivativeBlock; ++r)
    for (int c = 0; c < kSecondDerivativeBlock; ++c) block[r][c] = result[r][c];
  out = set_context;
}

// ---- the star row ----

namespace {

// The first two spokes may differ in their number of equations; the row takes the larger. The
// third spoke is not counted.
int larger_spoke_count(ZRV2_star_node* star) {
  if (star == nullptr) return 0;
  const int first = star->first_spoke != nullptr ? star->first_spoke->equation_count() : 0;
  const int second = star->second_spoke != nullptr ? star->second_spoke->equation_count() : 0;
  return std::max(first, second);
}

std::uint32_t* pool_of(ZRV2_flag& flag) { return flag.pool(); }

}  // namespace

ZRV2_star_row::ZRV2_star_row(int first_equation, ZRV2_star_node* star, ZRV2_node_list* list, ZRV2_flag& flag)
    : ZRV2_dimension_row(first_equation, star != nullptr ? star->first_spoke : nullptr, list, larger_spoke_count(star),
                         pool_of(flag)),
      star_(star) {
  // The row answers for the star, not for its first spoke.
  d_node_ = nullptr;
  if (star == nullptr) return;
  // One row stands for all three constraints: each spoke is marked, and each spoke record found
  // leads back to this row. clear_marks takes the marks off again.
  for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke}) flag.mark(spoke);
  for (ZRV2_d_node* spoke : {star->first_spoke, star->second_spoke, star->third_spoke})
    if (ZRV2_subdiagram_c_record* const record = zrv2_c_record_of(spoke)) record->attach_row(this);
}

ZRV2_g_node* ZRV2_star_row::first_end() const { return star_ != nullptr ? star_->first_end() : nullptr; }
ZRV2_g_node* ZRV2_star_row::second_end() const { return star_ != nullptr ? star_->second_end() : nullptr; }
ZRV2_g_node* ZRV2_star_row::third_end() const { return star_ != nullptr ? star_->third_end() : nullptr; }
int ZRV2_star_row::star_state() const { return star_ != nullptr ? star_->get_state() : 0; }

ZRV2_dimension_data* ZRV2_star_row::star_data() const {
  ZRV2_d_node* const d = star_ != nullptr ? star_->source_constraint() : nullptr;
  return d != nullptr ? d->dimension_data() : nullptr;
}

void ZRV2_star_row::working_nodes(ZRV2_g_node*& a, ZRV2_g_node*& b, ZRV2_g_node*& x) const {
  a = first_end();
  b = second_end();
  x = third_end();
}

ZRV2_derivative_context* ZRV2_star_row::context_of(ZRV2_g_node* node) const {
  return node != nullptr ? zrv2_g_node_derivative_context(subdiagram(), node) : nullptr;
}

void ZRV2_star_row::add_residuals(zrv2_vector& residuals) {
  for (int i = 0, count = entry_count(); i < count; ++i) {
    // A negative index is an equation that is not in the system now. The position i still counts,
    // because it selects which equation is evaluated.
    const int k = equation_indices[i];
    if (k >= 0) zrv2_set_residual(residuals, k, equation_residual(i));
  }
}

void ZRV2_star_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  ZRV2_g_node *na = nullptr, *nb = nullptr, *nx = nullptr;
  working_nodes(na, nb, nx);
  ZRV2_derivative_context* const ca = context_of(na);
  ZRV2_derivative_context* const cb = context_of(nb);
  ZRV2_derivative_context* const cx = context_of(nx);
  for (int i = 0, count = entry_count(); i < count; ++i) {
    const int k = equation_indices[i];
    if (k < 0) continue;
    // Called once per equation and not per node, as it fills all three contexts together. They
    // must be scattered below before the next i overwrites them.
    equation_derivatives(ca, cb, cx, i);
    const std::pair<ZRV2_g_node*, ZRV2_derivative_context*> ends[] = {{na, ca}, {nb, cb}, {nx, cx}};
    for (const auto& [node, context] : ends) {
      if (node == nullptr || context == nullptr) continue;
      // Starts as the node's own context; context_for_solving may replace it by the one whose
      // columns are to be written.
      ZRV2_derivative_context* solving = context;
      context_for_solving(node, context, solving);
      scatter_jacobian(jacobian, step_limits, k, node, solving);
    }
  }
}

void ZRV2_star_row::add_second_derivatives(zrv2_matrix&, zrv2_vector&, int) {}

void ZRV2_star_row::collect_variables(int* count, int* columns) {
  // The abstract star lists none (the derived rows list A, B and X).
  (void)count;
  (void)columns;
}

void ZRV2_star_row::collect_three(int* count, int* columns) const {
  // The count is zeroed once and then handed through the three calls, so the columns of A, B and X
  // collect in one list.
  if (count == nullptr) return;
  *count = 0;
  variable_columns(first_end(), count, columns);
  variable_columns(second_end(), count, columns);
  variable_columns(third_end(), count, columns);
}

int ZRV2_star_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double angular_tolerance) {
  for (int i = 0, count = entry_count(); i < count; ++i) {
    const int k = equation_indices[i];
    if (k < 0) continue;
    if (k >= residuals.size()) return 0;
    // Chosen per equation, since one star can mix angles and lengths: a symmetric pair of lines in
    // state 3 has an angle at i = 0 and a length at i = 1.
    const double tolerance = equation_is_angular(i) ? angular_tolerance : linear_tolerance;
    // A residual equal to the tolerance passes, and the negated test makes a NaN fail.
    if (!(std::fabs(residuals[k]) <= tolerance)) return 0;
  }
  return 1;
}

void ZRV2_star_row::mark_nodes_solved() {
  if (star_ == nullptr) return;
  // The casts bring ends, star and spokes to their common base, so one loop can give them the same
  // status. Missing ones are skipped.
  for (ZRV2_node* node : {static_cast<ZRV2_node*>(first_end()), static_cast<ZRV2_node*>(second_end()),
                          static_cast<ZRV2_node*>(third_end()), static_cast<ZRV2_node*>(star_),
                          static_cast<ZRV2_node*>(star_->first_spoke), static_cast<ZRV2_node*>(star_->second_spoke),
                          static_cast<ZRV2_node*>(star_->third_spoke)})
    if (node != nullptr) node->set_status(OVER_DEF, 0);
}

void ZRV2_star_row::clear_marks(ZRV2_flag& mark) {
  if (star_ == nullptr) return;
  for (ZRV2_d_node* spoke : {star_->first_spoke, star_->second_spoke, star_->third_spoke})
    if (spoke != nullptr) mark.clear_mark(spoke);
}

int ZRV2_star_row::is_required(int mode) {
  // The first spoke speaks for the whole star. A constraint that matches the mode is not required
  // in it, hence the subtraction.
  return 1 - dimension_mode_test(star_ != nullptr ? star_->first_spoke : nullptr, mode);
}

int ZRV2_star_row::is_removable(int) {
  // Only A and B are asked: an effective fixity of 1 on either keeps the row, while the third end
  // has no say.
  for (ZRV2_g_node* g : {first_end(), second_end()})
    if (g != nullptr && g->effective_fixity() == 1) return 0;
  return 1;
}

void ZRV2_star_row::deactivate_equation(int position, int deactivate, int code) {
  const int n = entry_count();
  // Position -1 means the whole row. With three equations it gives the range 0 to 3, end excluded,
  // while position 1 gives 1 to 2. A range outside the row changes nothing.
  const int begin = position == -1 ? 0 : position;
  const int end = position == -1 ? n : position + 1;
  if (begin < 0 || end > n || star_ == nullptr) return;
  ZRV2_subdiagram_c_record* records[3] = {zrv2_c_record_of(star_->first_spoke), zrv2_c_record_of(star_->second_spoke),
                                          zrv2_c_record_of(star_->third_spoke)};
  for (int i = begin; i < end; ++i) {
    // A spoke's record may hold fewer states than the row has equations, so i is checked against
    // each record.
    for (ZRV2_subdiagram_c_record* r : records)
      if (r != nullptr && i < r->state_count())
        r->states[static_cast<std::size_t>(i)] = deactivate != 0 ? code : ZRV2_subdiagram_c_record::kStateActive;
    // Reactivating does not restore the old equation number; the slot only goes back to
    // kEquationInactive and has to be numbered anew.
    equation_indices[i] = deactivate != 0 ? kEquationDeactivated : kEquationInactive;
  }
  if (deactivate == 0) return;
  // Counted over the whole row and not just the given range, so equations switched off earlier are
  // included.
  int inactive = 0;
  for (int i = 0; i < n; ++i)
    if (equation_indices[i] < 0) ++inactive;
  for (ZRV2_subdiagram_c_record* r : records)
    if (r != nullptr) r->inactive_count = inactive;
}

// ---- the symmetry row ----

ZRV2_vector_2d ZRV2_symmetry_row::centre_point() const {
  // Equation code 3 measures at the foot of this point on the axis. Without a subdiagram the
  // origin serves.
  ZRV2_subdiagram* const s = subdiagram();
  return s != nullptr ? ZRV2_vector_2d(s->centre[0], s->centre[1]) : ZRV2_vector_2d(0.0, 0.0);
}

double ZRV2_symmetry_row::equation_residual(int i) {
  ZRV2_g_node *na = nullptr, *nb = nullptr, *nx = nullptr;
  working_nodes(na, nb, nx);
  if (na == nullptr || nb == nullptr || nx == nullptr) return 0.0;
  return zrv2_symmetry_residual(na->geometry_object(), nb->geometry_object(), nx->geometry_object(),
                                zrv2_star_half_space(star_data()), centre_point(), star_state(), i,
                                zrv2_normalised_equation_switch(subdiagram()));
}

void ZRV2_symmetry_row::equation_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb,
                                             ZRV2_derivative_context* cx, int i) {
  ZRV2_g_node *na = nullptr, *nb = nullptr, *nx = nullptr;
  working_nodes(na, nb, nx);
  if (na == nullptr || nb == nullptr || nx == nullptr) return;
  zrv2_symmetry_derivatives(ca, cb, cx, na->geometry_object(), nb->geometry_object(), nx->geometry_object(),
                            zrv2_star_half_space(star_data()), centre_point(), star_state(), i,
                            zrv2_normalised_equation_switch(subdiagram()));
}

bool ZRV2_symmetry_row::equation_is_angular(int i) {
  ZRV2_g_node* const a = first_end();
  // State and switch must be the ones equation_residual uses, or a length would be tested against
  // the angular tolerance.
  const int code = zrv2_symmetry_equation_code(a != nullptr ? a->geometry_object() : nullptr, star_state(), i);
  return zrv2_symmetry_equation_is_angular(code, zrv2_normalised_equation_switch(subdiagram()));
}

// The order of steps matters: first derivatives, then the nodes' blocks, then the diagonal blocks
// chained to sets, then the mixed blocks, then the scatter. The mixed blocks need sa, sb and sx,
// which the diagonal step settles.
void ZRV2_symmetry_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) {
  if (position < 0 || position >= entry_count() || equation_indices[position] < 0) return;
  ZRV2_g_node *a = nullptr, *b = nullptr, *x = nullptr;
  working_nodes(a, b, x);
  if (a == nullptr || b == nullptr || x == nullptr) return;
  ZRV2_subdiagram* const s = subdiagram();
  ZRV2_derivative_context* const ca = zrv2_g_node_derivative_context(s, a);
  ZRV2_derivative_context* const cb = zrv2_g_node_derivative_context(s, b);
  ZRV2_derivative_context* const cx = zrv2_g_node_derivative_context(s, x);
  if (ca == nullptr || cb == nullptr || cx == nullptr) return;
  // The set rules read the members' first derivatives of this equation.
  equation_derivatives(ca, cb, cx, position);
  // Zeroed because the kernel fills only some entries, and none at all for codes 2 and 4.
  zrv2_hessian_block haa = {}, hbb = {}, hxx = {}, hab = {}, hax = {}, hbx = {};
  zrv2_symmetry_second_derivatives(ca, cb, cx, a->geometry_object(), b->geometry_object(), x->geometry_object(),
                                   zrv2_star_half_space(star_data()), centre_point(), star_state(), position,
                                   zrv2_normalised_equation_switch(s), haa, hbb, hxx, hab, hax, hbx);
  ZRV2_derivative_context* sa = ca;
  ZRV2_derivative_context* sb = cb;
  ZRV2_derivative_context* sx = cx;
  zrv2_diagonal_block_to_set(this, a, ca, sa, haa);
  zrv2_diagonal_block_to_set(this, b, cb, sb, hbb);
  zrv2_diagonal_block_to_set(this, x, cx, sx, hxx);
  add_set_cross_terms(*ca, *cb, *sa, *sb, hab);
  add_set_cross_terms(*ca, *cx, *sa, *sx, hax);
  add_set_cross_terms(*cb, *cx, *sb, *sx, hbx);
  scatter_second_derivatives(hessian, step_limits, a, a, sa, sa, haa);
  scatter_second_derivatives(hessian, step_limits, b, b, sb, sb, hbb);
  scatter_second_derivatives(hessian, step_limits, x, x, sx, sx, hxx);
  // Each mixed pair is passed once, as (a, b) and not again as (b, a).
  scatter_second_derivatives(hessian, step_limits, a, b, sa, sb, hab);
  scatter_second_derivatives(hessian, step_limits, a, x, sa, sx, hax);
  scatter_second_derivatives(hessian, step_limits, b, x, sb, sx, hbx);
}

void ZRV2_symmetry_row::collect_variables(int* count, int* columns) { collect_three(count, columns); }

// ---- the equal-relative-transform row ----

double ZRV2_ert_row::equation_residual(int i) {
  ZRV2_g_node *na = nullptr, *nb = nullptr, *nx = nullptr;
  working_nodes(na, nb, nx);
  if (na == nullptr || nb == nullptr || nx == nullptr) return 0.0;
  return zrv2_relative_transform_residual(na->geometry_object(), nb->geometry_object(), nx->geometry_object(),
                                          star_data(), star_state(), i);
}

void ZRV2_ert_row::equation_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb,
                                        ZRV2_derivative_context* cx, int i) {
  // The relative-transform kernel writes all three contexts; a missing one gets a private stand-in.
  ZRV2_g_node *na = nullptr, *nb = nullptr, *nx = nullptr;
  working_nodes(na, nb, nx);
  if (na == nullptr || nb == nullptr || nx == nullptr) return;
  // These live only for this call. What the kernel writes into them is dropped on return, and only
  // the contexts passed in carry results back.
  ZRV2_derivative_context sa, sb, sx;
  ZRV2_derivative_context* ua = ca;
  ZRV2_derivative_context* ub = cb;
  ZRV2_derivative_context* ux = cx;
  const std::pair<ZRV2_derivative_context**, std::pair<ZRV2_derivative_context*, ZRV2_g_node*>> fill[] = {
      {&ua, {&sa, na}}, {&ub, {&sb, nb}}, {&ux, {&sx, nx}}};
  for (const auto& [use, spare] : fill)
    if (*use == nullptr) {
      // The kernel is given no geometry arguments, so the context itself has to name it.
      spare.first->geometry = spare.second->geometry_object();
      *use = spare.first;
    }
  ua->relative_transform_derivatives(*ub, *ux, star_state(), i);
}

bool ZRV2_ert_row::equation_is_angular(int i) {
  ZRV2_g_node* const a = first_end();
  return zrv2_relative_transform_equation_is_angular(a != nullptr ? a->geometry_object() : nullptr, star_state(), i);
}

void ZRV2_ert_row::collect_variables(int* count, int* columns) { collect_three(count, columns); }

int ZRV2_ert_row::is_removable(int mode) {
  // Only the low byte of mode counts: a nonzero value there keeps the row, while 0 or 0x100 goes
  // on to the fixity test of the base row.
  if ((mode & 0xff) != 0) return 0;
  return ZRV2_star_row::is_removable(mode);
}
