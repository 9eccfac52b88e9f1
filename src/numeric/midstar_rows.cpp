/*
 * Evaluates two solver equations: how far a centre lies off the symmetry axis of two end
 * geometries, and how far a pattern's accumulated step angle is from a required angle. The free
 * functions do the arithmetic, while the row classes find the nodes, choose the equation index and
 * pass the results on to the residuals, Jacobian and Hessian. Midpoint-star derivatives travel
 * through the derivative context of each node: reset, filled, possibly exchanged for a solving
 * context, then scattered. The satisfaction tests read back residuals stored earlier, so
 * add_residuals has to run before them. Residual and derivative code must keep the same axis, mode
 * and sign conventions.
 */
#include "numeric/midstar_rows.h"

#include <cmath>

#include "foundation/containers/flag.h"
#include "geometry/dimensions/dimension_data.h"
#include "nodes/d_node.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "numeric/star_rows.h"
#include "numeric/star_rows_support.h"
#include "numeric/subdiagram_g_record.h"
#include "numeric/symmetry_axis_terms.h"

using namespace zrv2_star_math;

// ---- midpoint-star equation ----
// A full row with its derivatives, never a row answering 0: that would leave the centre off the axis
// while the star's equation reads as met.

double zrv2_midstar_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, int mode) {
  // Cross product of the vector from the axis point to the centre with the axis direction, so its
  // sign tells the side. With p = (2, 0), d = (0, 1) and the centre at (3, 5) it is 1 * 1 - 5 * 0
  // = 1; moving the centre along d changes nothing.
  if (a == nullptr || b == nullptr || x == nullptr) return 0.0;
  ZRV2_vector_2d p, d;
  // Without an axis the residual is 0, and the derivative functions return at the same test, so
  // the equation then exerts no pull.
  if (!zrv2_symmetry_axis(a, b, mode, p, d)) return 0.0;
  return cross(reference_point(x) - V(p), d);
}

// With q = x - p, each freedom s of A or B contributes cross(-p_s, d) + cross(q, d_s): the first
// term moves the axis point, the second turns the axis. X enters through q alone.
void zrv2_midstar_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb, ZRV2_derivative_context* cx,
                              ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, int mode) {
  // The reset stands before the early returns so that a context cannot carry entries of a
  // previously written row into the scatter.
  for (ZRV2_derivative_context* c : {ca, cb, cx}) reset_with(a, c);
  if (a == nullptr || b == nullptr || x == nullptr) return;
  ZRV2_vector_2d axis_point, axis_direction;
  if (!zrv2_symmetry_axis(a, b, mode, axis_point, axis_direction)) return;
  const V d = axis_direction;
  const V n = perp(d);
  // The residual is linear in the centre, so its gradient is perp(d) wherever the centre lies.
  set_entry(cx, 0, n.x);
  set_entry(cx, 1, n.y);
  const V q = reference_point(x) - V(axis_point);
  // A nonzero reference kind selects the branch with one offset and one rotation freedom per end;
  // otherwise each end has two translations.
  if (a->reference_kind() != 0) {
    zrv2_line_axis_terms t;
    const V ra = ref_of(ca), rb = ref_of(cb);
    // A rotation acts about the reference point held in the context, so the axis terms need those
    // points and not just the geometries.
    zrv2_line_axis_derivatives(a, b, ZRV2_vector_2d(ra.x, ra.y), ZRV2_vector_2d(rb.x, rb.y), mode,
                               angular_resolution_of(a), t);
    // Shifting a line parallel to itself does not turn the axis, hence no direction term here. The
    // sign follows the line sense recorded in the context.
    set_entry(ca, 0, cross(-1.0 * V(t.point_offset_a), d) * sense_sign(ca));
    // The terms are per radian, while the solver's rotation variable is scaled by rs, so the chain
    // rule divides by it. The Hessian code applies the same factor through its scale array.
    set_entry(ca, 1, (cross(-1.0 * V(t.point_rotation_a), d) + cross(q, t.direction_rotation_a)) / rs_of(ca));
    set_entry(cb, 0, cross(-1.0 * V(t.point_offset_b), d) * sense_sign(cb));
    set_entry(cb, 1, (cross(-1.0 * V(t.point_rotation_b), d) + cross(q, t.direction_rotation_b)) / rs_of(cb));
    return;
  }
  ZRV2_vector_2d dir[4];
  zrv2_point_axis_derivatives(a, b, nullptr, nullptr, &dir[0], &dir[1], nullptr, nullptr, &dir[2], &dir[3]);
  for (int j = 0; j < 2; ++j) {
    // Moving either end by one unit moves the midpoint by half a unit, so A and B share this term;
    // for d = (0, 1) and j = 0 it is -0.5. Only the direction derivatives differ between the ends.
    const double half = cross(-0.5 * axis_unit(j), d);
    set_entry(ca, j, half + cross(q, dir[j]));
    set_entry(cb, j, half + cross(q, dir[2 + j]));
  }
}

// Differentiates the first-derivative formula once more over a joint list of four freedoms, then
// sorts the results into blocks. The blocks are only written where an axis exists, so the caller
// has to pass them in zeroed.
void zrv2_midstar_second_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb,
                                     ZRV2_derivative_context* cx, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x,
                                     int mode, zrv2_hessian_block& haa, zrv2_hessian_block& hbb,
                                     zrv2_hessian_block& hab, zrv2_hessian_block& hax, zrv2_hessian_block& hbx) {
  for (ZRV2_derivative_context* c : {ca, cb, cx}) reset_with(a, c);
  if (a == nullptr || b == nullptr || x == nullptr) return;
  ZRV2_vector_2d axis_point, axis_direction;
  if (!zrv2_symmetry_axis(a, b, mode, axis_point, axis_direction)) return;
  const V d = axis_direction;
  const V q = reference_point(x) - V(axis_point);
  // The four freedoms of A and B in one list (0, 1 of A; 2, 3 of B): the axis point and direction
  // derivatives, their second derivatives, and each freedom's scale.
  V ps[4], ds[4], pst[4][4], dst[4][4];
  double scale[4] = {1.0, 1.0, 1.0, 1.0};
  if (a->reference_kind() != 0) {
    const V ra = ref_of(ca), rb = ref_of(cb);
    zrv2_line_axis_terms t;
    zrv2_line_axis_second_terms t2;
    zrv2_line_axis_derivatives(a, b, ZRV2_vector_2d(ra.x, ra.y), ZRV2_vector_2d(rb.x, rb.y), mode,
                               angular_resolution_of(a), t);
    zrv2_line_axis_second_derivatives(a, b, ZRV2_vector_2d(ra.x, ra.y), ZRV2_vector_2d(rb.x, rb.y), mode,
                                      angular_resolution_of(a), t2);
    // Only the rotation slots 1 and 3 of ds are filled, since an offset does not change the axis
    // direction.
    ps[0] = t.point_offset_a;
    ps[1] = t.point_rotation_a;
    ps[2] = t.point_offset_b;
    ps[3] = t.point_rotation_b;
    ds[1] = t.direction_rotation_a;
    ds[3] = t.direction_rotation_b;
    for (int s = 0; s < 4; ++s)
      for (int u = 0; u < 4; ++u) {
        pst[s][u] = t2.point[s][u];
        dst[s][u] = t2.direction[s][u];
      }
    // These are the factors the first derivatives use; each Hessian entry takes one for each of
    // its two freedoms, so a change there must be made here too.
    scale[0] = sense_sign(ca);
    scale[1] = 1.0 / rs_of(ca);
    scale[2] = sense_sign(cb);
    scale[3] = 1.0 / rs_of(cb);
  } else {
    ZRV2_vector_2d dir[4];
    zrv2_point_axis_derivatives(a, b, nullptr, nullptr, &dir[0], &dir[1], nullptr, nullptr, &dir[2], &dir[3]);
    ZRV2_vector_2d second[4][4];
    zrv2_point_axis_second_derivatives(a, b, second);
    for (int s = 0; s < 4; ++s) {
      // The midpoint is linear in the end points, so pst gets no values in this branch; the
      // curvature comes from the direction alone.
      ps[s] = 0.5 * axis_unit(s % 2);
      ds[s] = dir[s];
      for (int u = 0; u < 4; ++u) dst[s][u] = second[s][u];
    }
  }
  // Maps joint indices to a block entry: (1, 3) goes to hab[1][1] and (3, 2) to hbb[1][0]. A mixed
  // pair lands with A's freedom as the row whichever order it comes in.
  const auto block_of = [&](int s, int u) -> double& {
    if (s < 2 && u < 2) return haa[s][u];
    if (s >= 2 && u >= 2) return hbb[s - 2][u - 2];
    return hab[s < 2 ? s : u][s < 2 ? u - 2 : s - 2];
  };
  for (int s = 0; s < 4; ++s)
    for (int u = 0; u < 4; ++u) {
      if ((s < 2) != (u < 2) && s >= 2) continue;  // the cross block once, A's freedom first
      // Product rule on cross(x - p, d): the two middle terms pair the axis point's motion under
      // one freedom with the axis turn under the other, and both orders are needed to keep the
      // diagonal blocks symmetric.
      const double value = cross(-1.0 * pst[s][u], d) - cross(ps[s], ds[u]) - cross(ps[u], ds[s]) + cross(q, dst[s][u]);
      block_of(s, u) = value * scale[s] * scale[u];
    }
  for (int s = 0; s < 4; ++s) {
    // Of the first derivative by s only cross(q, d_s) depends on the centre, which leaves
    // perp(d_s). The centre's own freedoms are unscaled, so a single factor applies.
    const V mixed = perp(ds[s]);
    zrv2_hessian_block& h = s < 2 ? hax : hbx;
    h[s % 2][0] = mixed.x * scale[s];
    h[s % 2][1] = mixed.y * scale[s];
  }
}

double zrv2_angled_pattern_residual(double required, int turned, int steps, double step_angle, double sigma,
                                    double tolerance) {
  double delta = required;
  if (turned != 0) delta += kPi;
  double phi = steps * step_angle * sigma;
  // After fmod the value lies within one turn of zero, so a single shift suffices: 400 degrees
  // becomes 40, and 200 becomes -160. A non-finite angle passes through and so can never satisfy
  // the row.
  const auto bring = [](double t) {
    if (!std::isfinite(t)) return t;
    t = std::fmod(t, kTwoPi);  // the same as stepping by 2 pi as often as needed
    if (t > kPi) t -= kTwoPi;
    if (t < -kPi) t += kTwoPi;
    return t;
  };
  phi = bring(phi);
  delta = bring(delta);
  // Puts both angles on the same side of zero: phi = 170 and delta = -170 degrees make delta 190
  // and the residual -20 instead of 340. Angles within the tolerance of zero are exempt, because
  // there the sign is mere rounding and would cause a jump of a full turn.
  if (std::fabs(delta) > tolerance && std::fabs(phi) > tolerance && (delta > 0.0) != (phi > 0.0))
    delta = delta > phi ? delta - kTwoPi : delta + kTwoPi;
  return phi - delta;
}

// ---- the midstar row ----

ZRV2_midstar_row::ZRV2_midstar_row(int first_equation, ZRV2_d_node* spoke, ZRV2_node_list* list, ZRV2_flag& flag)
    : ZRV2_dimension_row(first_equation, spoke, list, 1, flag.pool()) {
  // star() can be used here because the base class part, which holds the spoke, is built before
  // this body runs.
  if (ZRV2_star_node* const s = star())
    for (ZRV2_d_node* d : {s->first_spoke, s->second_spoke, s->third_spoke}) flag.mark(d);
}

ZRV2_star_node* ZRV2_midstar_row::star() const {
  return d_node_ != nullptr ? zrv2_as_star(d_node_->get_star_node()) : nullptr;
}

// Sets all three to null when there is no star, which the callers take as a reason to write
// nothing.
void ZRV2_midstar_row::ends(ZRV2_g_node*& a, ZRV2_g_node*& b, ZRV2_g_node*& x) const {
  ZRV2_star_node* const s = star();
  a = s != nullptr ? s->first_end() : nullptr;
  b = s != nullptr ? s->second_end() : nullptr;
  x = s != nullptr ? s->third_end() : nullptr;
}

int ZRV2_midstar_row::mode() const {
  return d_node_ != nullptr ? zrv2_star_half_space(d_node_->get_dimension_data_5()) : 0;
}

void ZRV2_midstar_row::add_residuals(zrv2_vector& residuals) {
  // A negative index means the row has no equation to write; is_satisfied counts that case as met.
  const int k = entry_count() > 0 ? equation_indices[0] : -1;
  if (k < 0) return;
  ZRV2_g_node *a = nullptr, *b = nullptr, *x = nullptr;
  ends(a, b, x);
  if (a == nullptr || b == nullptr || x == nullptr) return;
  zrv2_set_residual(residuals, k,
                    zrv2_midstar_residual(a->geometry_object(), b->geometry_object(), x->geometry_object(), mode()));
}

void ZRV2_midstar_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector& step_limits) {
  const int k = entry_count() > 0 ? equation_indices[0] : -1;
  if (k < 0) return;
  ZRV2_g_node *a = nullptr, *b = nullptr, *x = nullptr;
  ends(a, b, x);
  if (a == nullptr || b == nullptr || x == nullptr) return;
  ZRV2_subdiagram* const s = subdiagram();
  ZRV2_derivative_context* const ca = zrv2_g_node_derivative_context(s, a);
  ZRV2_derivative_context* const cb = zrv2_g_node_derivative_context(s, b);
  ZRV2_derivative_context* const cx = zrv2_g_node_derivative_context(s, x);
  zrv2_midstar_derivatives(ca, cb, cx, a->geometry_object(), b->geometry_object(), x->geometry_object(), mode());
  const std::pair<ZRV2_g_node*, ZRV2_derivative_context*> list[] = {{a, ca}, {b, cb}, {x, cx}};
  for (const auto& [node, context] : list) {
    if (context == nullptr) continue;
    // Starts as the node's own context; context_for_solving may put another in its place, and the
    // scatter must use that one.
    ZRV2_derivative_context* solving = context;
    context_for_solving(node, context, solving);
    scatter_jacobian(jacobian, step_limits, k, node, solving);
  }
}

void ZRV2_midstar_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) {
  if (position < 0 || position >= entry_count() || equation_indices[position] < 0) return;
  ZRV2_g_node *a = nullptr, *b = nullptr, *x = nullptr;
  ends(a, b, x);
  if (a == nullptr || b == nullptr || x == nullptr) return;
  ZRV2_subdiagram* const s = subdiagram();
  ZRV2_derivative_context* const ca = zrv2_g_node_derivative_context(s, a);
  ZRV2_derivative_context* const cb = zrv2_g_node_derivative_context(s, b);
  ZRV2_derivative_context* const cx = zrv2_g_node_derivative_context(s, x);
  // Stricter than write_jacobian, which skips single null contexts: the blocks couple pairs of
  // nodes, so all three are required.
  if (ca == nullptr || cb == nullptr || cx == nullptr) return;
  zrv2_hessian_block haa = {}, hbb = {}, hab = {}, hax = {}, hbx = {};
  zrv2_midstar_second_derivatives(ca, cb, cx, a->geometry_object(), b->geometry_object(), x->geometry_object(), mode(),
                                  haa, hbb, hab, hax, hbx);
  ZRV2_derivative_context* sa = ca;
  ZRV2_derivative_context* sb = cb;
  ZRV2_derivative_context* sx = cx;
  // The diagonal blocks come first because these calls also settle sa and sb, which the cross
  // terms below rely on. X has no diagonal block, so only its solving context is fetched.
  zrv2_diagonal_block_to_set(this, a, ca, sa, haa);
  zrv2_diagonal_block_to_set(this, b, cb, sb, hbb);
  context_for_solving(x, cx, sx);
  // Has to precede the scatter, since it converts the cross blocks between the original and the
  // solving contexts.
  add_set_cross_terms(*ca, *cb, *sa, *sb, hab);
  add_set_cross_terms(*ca, *cx, *sa, *sx, hax);
  add_set_cross_terms(*cb, *cx, *sb, *sx, hbx);
  scatter_second_derivatives(hessian, step_limits, a, a, sa, sa, haa);
  scatter_second_derivatives(hessian, step_limits, b, b, sb, sb, hbb);
  scatter_second_derivatives(hessian, step_limits, a, b, sa, sb, hab);
  scatter_second_derivatives(hessian, step_limits, a, x, sa, sx, hax);
  scatter_second_derivatives(hessian, step_limits, b, x, sb, sx, hbx);
}

void ZRV2_midstar_row::collect_variables(int* count, int* columns) {
  if (count == nullptr) return;
  *count = 0;
  ZRV2_g_node *a = nullptr, *b = nullptr, *x = nullptr;
  ends(a, b, x);
  variable_columns(a, count, columns);
  variable_columns(b, count, columns);
  variable_columns(x, count, columns);
}

// The comparison is strict, so a NaN residual or one equal to the tolerance fails, as does an
// index beyond the vector.
int ZRV2_midstar_row::is_satisfied(const zrv2_vector& residuals, double linear_tolerance, double) {
  const int k = entry_count() > 0 ? equation_indices[0] : -1;
  if (k < 0) return 1;
  if (k >= residuals.size()) return 0;
  return std::fabs(residuals[k]) < linear_tolerance ? 1 : 0;
}

void ZRV2_midstar_row::clear_marks(ZRV2_flag& mark) {
  if (ZRV2_star_node* const s = star())
    for (ZRV2_d_node* d : {s->first_spoke, s->second_spoke, s->third_spoke})
      if (d != nullptr) mark.clear_mark(d);
}

// ---- the angled circular pattern row ----

ZRV2_angled_circular_pattern_row::ZRV2_angled_circular_pattern_row(int first_equation, ZRV2_d_node* angle,
                                                                   ZRV2_node_list* list, ZRV2_g_node* pattern,
                                                                   int steps_, int first_flag_, int second_flag_)
    : ZRV2_dimension_row(first_equation, angle, list, 1, angle != nullptr ? angle->mark_pool : nullptr),
      steps(steps_),
      pattern_node(pattern),
      first_flag(first_flag_),
      second_flag(second_flag_) {}

void ZRV2_angled_circular_pattern_row::add_residuals(zrv2_vector& residuals) {
  const int k = entry_count() > 0 ? equation_indices[0] : -1;
  if (k < 0 || d_node_ == nullptr || pattern_node == nullptr) return;
  ZRV2_geometry* const g = pattern_node->geometry_object();
  if (g == nullptr) return;
  const double sigma = g->pattern_sense() < 0 ? -1.0 : 1.0;
  // Two flags cancel out: (1, 0) adds half a turn to the required angle, (1, 1) adds none.
  const int turned = (first_flag != 0) != (second_flag != 0) ? 1 : 0;
  zrv2_set_residual(residuals, k,
                    zrv2_angled_pattern_residual(d_node_->required_value(), turned, steps, g->pattern_value(1), sigma,
                                                 angular_resolution_of(g)));
}

void ZRV2_angled_circular_pattern_row::write_jacobian(zrv2_jacobian_sink jacobian, zrv2_vector&) {
  const int k = entry_count() > 0 ? equation_indices[0] : -1;
  ZRV2_subdiagram* const s = subdiagram();
  if (k < 0 || s == nullptr || pattern_node == nullptr) return;
  // Index 2 is the step angle only when the two centre freedoms precede it, so any other freedom
  // count writes nothing.
  if (s->freedom_count(pattern_node) != 3) return;
  ZRV2_subdiagram_g_record* const record = s->record_of(pattern_node);
  const int column = record != nullptr ? record->free_column(2) : -1;
  if (column < 0) return;
  ZRV2_geometry* const g = pattern_node->geometry_object();
  const double sigma = g != nullptr && g->pattern_sense() < 0 ? -1.0 : 1.0;
  const double rs = rs_of(zrv2_g_node_derivative_context(s, pattern_node));
  // The residual is N v sigma minus a constant, and whole-turn shifts do not alter its slope. For
  // N = 3, sigma = -1 and rs = 2 the entry is -1.5.
  zrv2_add_jacobian_entry(jacobian, k, column, sigma * steps / rs);
}

void ZRV2_angled_circular_pattern_row::collect_variables(int* count, int* columns) {
  if (count == nullptr) return;
  *count = 0;
  ZRV2_subdiagram_g_record* const record = zrv2_row_record_of(this, pattern_node);
  const int column = record != nullptr ? record->free_column(2) : -1;
  if (column < 0) return;
  if (columns != nullptr) columns[0] = column;
  *count = 1;
}

int ZRV2_angled_circular_pattern_row::is_satisfied(const zrv2_vector& residuals, double, double angular_tolerance) {
  const int k = entry_count() > 0 ? equation_indices[0] : -1;
  if (k < 0) return 1;
  if (k >= residuals.size()) return 0;
  // This residual is an angle in radians, so the angular tolerance applies and the linear one is
  // ignored.
  return std::fabs(residuals[k]) < angular_tolerance ? 1 : 0;
}

void ZRV2_angled_circular_pattern_row::clear_marks(ZRV2_flag& mark) {
  if (pattern_node != nullptr) mark.clear_mark(pattern_node);
}
