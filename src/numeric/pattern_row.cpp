/*
 * Ties two geometries A and B to a pattern X, linear or circular, so that B sits a whole number of
 * steps from A. A small equation code is picked from the type of A, the star state and the
 * equation index, and the residual and the first-derivative kernels both switch on it, so a code
 * must keep one meaning in both. The kernels work on plain geometries and contexts; the row
 * methods find the nodes, read the step multiplier and half space, and choose the linear or
 * circular kernel from the third end. For second derivatives the row fills the contexts' first
 * derivatives, then builds the blocks, adjusts them for sets and scatters them into the matrix.
 */
#include "numeric/pattern_row.h"

#include <cmath>

#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry_kinds.h"
#include "nodes/geometry/star_node.h"
#include "nodes/geometry_node.h"
#include "numeric/star_rows_support.h"
#include "numeric/subdiagram_g_record.h"

using namespace zrv2_star_math;

namespace {

// By star state: S = 1, 2, 3 (state 3 passes the equation index through `three`).
int by_state(int s, int one, int two, int three) { return s == 1 ? one : (s == 2 ? two : (s == 3 ? three : -1)); }
// The count is exclusive: with count 2, indices 0 and 1 pass through and 2 becomes -1.
int index_or_none(int i, int count) { return i >= 0 && i < count ? i : -1; }

bool is_curve_kind(int k) { return zrv2_kinds::is_free_form_kind(k); }

// theta(w): the polar angle in [0, 2 pi), 0 for a direction below eps.
double polar(V w) { return zrv2_angle_of(w.y, w.x, kEps); }

// Snapshot of the pattern taken once per evaluation. Only one of u and ctr is filled, depending on
// the pattern kind; the other keeps its default.
struct pattern_data {
  double v = 0.0;  // step distance or step angle
  V u;             // linear direction
  V ctr;           // circular centre
  // Sign of the turning sense, +1 or -1; it multiplies the angle difference from A to B, not the
  // step itself.
  double sigma = 1.0;
  // The value 2 makes the circular line equation measure both lines along A's normal and makes the
  // row work on class representatives.
  int flag = 0;
};

pattern_data read_pattern(ZRV2_geometry* x) {
  pattern_data p;
  if (x == nullptr) return p;
  p.v = x->pattern_value(1);
  ZRV2_vector_2d w;
  if (x->kind() == kGKindLinearPattern) {
    x->pattern_direction(w, 1);
    p.u = w;
  } else {
    x->pattern_centre(w, 1);
    p.ctr = w;
  }
  // Only a negative sense flips the sign; zero counts as positive.
  p.sigma = x->pattern_sense() < 0 ? -1.0 : 1.0;
  p.flag = x->pattern_flag();
  return p;
}

// The rotation entry of a curve A or B from its position gradient g: cross(g, p - R) / rs.
void curve_rotation(ZRV2_derivative_context* c, ZRV2_geometry* g, V grad, V p) {
  if (c == nullptr || !is_curve_kind(kind_or_none(g))) return;
  // A clockwise turn about R moves p by (r.y, -r.x) per radian with r = p - R, and its dot product
  // with the gradient is cross(grad, r). Dividing by the rotation scale makes the variable a
  // length: grad (1, 0), r (0, 2) and scale 4 give 2 / 4 = 0.5.
  set_entry(c, 2, cross(grad, p - ref_of(c)) / rs_of(c));
  full_turn_limit(c, 2);
}

void set_gradient(ZRV2_derivative_context* c, V g) {
  set_entry(c, 0, g.x);
  set_entry(c, 1, g.y);
}

// The derivatives of theta((x, y)) by x and y, with the tolerance rules of the circular kernel.
V polar_gradient(V v, double tau) {
  // Derivative of atan(y / x), equal to (-y, x) / (x^2 + y^2). For (3, 4), q = 4/3 and k = 25/9,
  // which gives (-0.16, 0.12).
  if (std::fabs(v.x) > tau) {
    const double q = v.y / v.x;
    const double k = 1.0 + q * q;
    return {-(v.y / (v.x * v.x)) / k, (1.0 / v.x) / k};
  }
  // Close to the y axis y / x cannot be formed, so the limit of the same formula at x = 0 is used.
  // With both components within tau the direction is undefined and the gradient is zero.
  if (std::fabs(v.y) > tau) return {-1.0 / v.y, 0.0};
  return {0.0, 0.0};
}

}  // namespace

// Brings an angle into [-pi, pi). fmod keeps the sign and leaves less than one full turn, so a
// single correction is enough: 3 pi / 2 becomes -pi / 2, and pi itself becomes -pi.
double zrv2_wrap_angle(double t) {
  t = std::fmod(t, kTwoPi);
  if (t < -kPi) t += kTwoPi;
  else if (t >= kPi) t -= kTwoPi;
  return t;
}

// Maps A's reference kind, the star state and the index to a case of the linear kernels, or -1 for
// no equation. States 1 and 2 each select part of the equations and state 3 runs through the whole
// list, so a kind 3 geometry in state 3 gets codes 0, 1 and 4 for i = 0, 1 and 2.
int zrv2_linear_pattern_equation_code(ZRV2_geometry* a, int s, int i) {
  switch (a != nullptr ? a->reference_kind() : -1) {
    case 0:
      return by_state(s, 0, 1, index_or_none(i, 2));
    case 1:
      return by_state(s, 2, 3, i == 0 || i == 1 ? i + 2 : -1);
    case 3:
      return by_state(s, index_or_none(i, 2), 4, i == 2 ? 4 : index_or_none(i, 2));
    default:
      return -1;
  }
}

// Same idea for circular patterns, but switching on the exact kind. Points, circles and the
// parametric kinds ignore the state beyond its range, which is why the range is tested first.
int zrv2_circular_pattern_equation_code(ZRV2_geometry* a, int s, int i) {
  if (s < 1 || s > 3) return -1;
  switch (kind_or_none(a)) {
    case kGKindPoint:
    case kGKindCircle:
    case kGKindFixedRadiusCircle:
      return index_or_none(i, 2);
    case kGKindLine:
      return by_state(s, 2, 3, i == 0 || i == 1 ? i + 2 : -1);
    case kGKindEllipse:
      return by_state(s, index_or_none(i, 2), 4, i == 2 ? 4 : index_or_none(i, 2));
    case kGKindParametric:
    case kGKindSpline:
    case kGKindOffsetParametric:
    case kGKindOffsetEllipse:
      return i == 2 ? 4 : index_or_none(i, 2);
    default:
      return -1;
  }
}

// Codes 0 and 2 compare distances; the others compare directions or angles.
bool zrv2_pattern_equation_is_angular(int code) { return code == 1 || code == 3 || code == 4; }

double zrv2_linear_pattern_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, const zrv2_pattern_terms& t,
                                    int s, int i) {
  if (a == nullptr || b == nullptr || x == nullptr) return 0.0;
  const pattern_data p = read_pattern(x);
  const double m = t.multiplier;
  const double R = rotation_scale_of(a);
  switch (zrv2_linear_pattern_equation_code(a, s, i)) {
    case 0:
      // The advance from A to B along u must equal m steps. With A at (1, 0), B at (7, 0), u = (1,
      // 0), m = 2 and v = 3 this is 6 - 6 = 0.
      return dot(reference_point(b) - reference_point(a), p.u) - m * p.v;
    case 1:
      // Sine of the angle between the joining line and u, scaled to a length. It vanishes for u
      // and for -u alike; the signed advance in code 0 tells the two apart.
      return cross(unit(reference_point(a) - reference_point(b)), p.u) * R;
    case 2: {
      const V db = line_direction(b);
      // Both the gap between the lines and the step are measured across B's direction, so sliding
      // a line along itself changes nothing. For d_B = (1, 0), a gap of (0, 3), u = (0, 1) and m v
      // = 3 the result is -3 + 3 = 0.
      return cross(line_point(b) - line_point(a), db) - m * p.v * cross(p.u, db);
    }
    case 4: {
      const V wa = reference_direction(a), wb = reference_direction(b);
      // Sine and cosine of the turn from A to B. If both are tiny, a direction has no usable
      // length and the angle stays 0.
      const double q = cross(wa, wb), c = dot(wa, wb);
      double angle = 0.0;
      if (!(std::fabs(q) < kEps && std::fabs(c) < kEps)) {
        angle = std::atan2(q, c);
        if (angle < 0.0) angle += kTwoPi;
        if (angle > kPi) angle -= kTwoPi;
        else if (angle < -kPi) angle += kTwoPi;
      }
      return angle * R;
    }
    default:
      return 0.0;
  }
}

double zrv2_circular_pattern_residual(ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x, const zrv2_pattern_terms& t,
                                      int s, int i) {
  if (a == nullptr || b == nullptr || x == nullptr) return 0.0;
  const pattern_data p = read_pattern(x);
  const double m = t.multiplier;
  const double R = rotation_scale_of(a);
  const double tau = size_tolerance_of(a);
  // Half-space codes 2 and 4 reverse the sense in which B is taken.
  const double g = t.half_space == 2 || t.half_space == 4 ? -1.0 : 1.0;
  switch (zrv2_circular_pattern_equation_code(a, s, i)) {
    case 0:
      return norm(reference_point(a) - p.ctr) - norm(reference_point(b) - p.ctr);
    case 1: {
      const V va = reference_point(a) - p.ctr, vb = reference_point(b) - p.ctr;
      // A point within tau of the centre has no usable polar angle, so the equation counts as
      // satisfied.
      if (!(norm(va) > tau && norm(vb) > tau)) return 0.0;
      // Wrapping removes the jump at the positive x axis: A at 350 degrees, B at 10 and a step of
      // 20 give -360, which wraps to 0.
      return zrv2_wrap_angle(p.sigma * (polar(vb) - polar(va)) - m * p.v) * R;
    }
    case 2: {
      const V pa = line_point(a), da = line_direction(a), pb = line_point(b), db = line_direction(b);
      // Signed distances of the centre from the two lines, each taken with that line's own
      // direction.
      if (p.flag != 2) return cross(p.ctr - pa, da) - g * cross(p.ctr - pb, db);
      ZRV2_vector_2d fa, fb;
      // For flag 2 the feet of the centre on both lines are measured along A's normal, so the
      // direction in which B runs has no influence.
      zrv2_project_point_to_geometry(fa, ZRV2_vector_2d(p.ctr.x, p.ctr.y), a, nullptr);
      zrv2_project_point_to_geometry(fb, ZRV2_vector_2d(p.ctr.x, p.ctr.y), b, nullptr);
      const V na = perp(da);
      return -dot(V(fa) - p.ctr, na) - g * dot(V(fb) - p.ctr, na);
    }
    case 3:
    case 4: {
      double angle = p.sigma * (polar(reference_direction(b)) - polar(reference_direction(a))) - m * p.v;
      // A reversed B points half a turn away, hence the added pi: A at 0, B at 3 pi / 2 and a step
      // of pi / 2 give 2 pi, which wraps to 0.
      if (g < 0.0) angle += kPi;
      return zrv2_wrap_angle(angle) * R;
    }
    default:
      return 0.0;
  }
}

void zrv2_linear_pattern_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb,
                                     ZRV2_derivative_context* cx, ZRV2_geometry* a, ZRV2_geometry* b, ZRV2_geometry* x,
                                     const zrv2_pattern_terms& t, int s, int i, int shared_rotation) {
  // Resetting comes before the null test, so an early return does not leave entries from another
  // equation behind.
  for (ZRV2_derivative_context* c : {ca, cb, cx}) reset_with(a, c);
  if (a == nullptr || b == nullptr || x == nullptr) return;
  const pattern_data p = read_pattern(x);
  const double m = t.multiplier;
  const double R = rotation_scale_of(a);
  const V pa = reference_point(a), pb = reference_point(b);
  switch (zrv2_linear_pattern_equation_code(a, s, i)) {
    case 0:
      set_gradient(ca, -p.u);
      set_gradient(cb, p.u);
      set_centre_only(ca);
      set_centre_only(cb);
      // The curves' own rotation entries are left out when A and B turn through the same matrix
      // column.
      if (shared_rotation == 0) {
        curve_rotation(ca, a, -p.u, pa);
        curve_rotation(cb, b, p.u, pb);
      }
      set_entry(cx, 0, -m);
      // Change of the advance as u turns anticlockwise, per radian; the division by the scale
      // follows at the end of the function.
      set_entry(cx, 1, cross(pa - pb, p.u));
      break;
    case 1: {
      const V v = pa - pb;
      double w = norm(v);
      // Coincident reference points would divide by zero; a length of 1 keeps the entries finite.
      if (!(w > kEps)) w = 1.0;
      const V f = v / w;
      const V nu = perp(p.u);
      V ga;
      for (int j = 0; j < 2; ++j) {
        // A unit vector changes only across itself: (e_j - f_j f) / w. For v = (2, 0) and u = (1,
        // 0) the x entry is 0 and the y entry is -0.5 R.
        const double e = dot((axis_unit(j) - (j == 0 ? f.x : f.y) * f) / w, nu) * R;
        (j == 0 ? ga.x : ga.y) = e;
      }
      set_gradient(ca, ga);
      set_gradient(cb, -ga);
      set_centre_only(ca);
      set_centre_only(cb);
      if (shared_rotation == 0) {
        curve_rotation(ca, a, ga, pa);
        curve_rotation(cb, b, -ga, pb);
      }
      set_entry(cx, 1, dot(unit(v), p.u) * R);
      break;
    }
    case 2: {
      // The full derivatives of cross(P_B - P_A, d_B) - m v cross(u, d_B), lines turning about their
      // contexts' reference points.
      const V la = line_point(a), db = line_direction(b), da = line_direction(a);
      set_entry(ca, 0, dot(da, db) * sense_sign(ca));
      set_entry(ca, 1, dot(la - ref_of(ca), db) / rs_of(ca));
      set_entry(cb, 0, -1.0 * sense_sign(cb));
      set_entry(cb, 1, (dot(ref_of(cb) - la, db) - m * p.v * dot(p.u, db)) / rs_of(cb));
      set_entry(cx, 0, -m * cross(p.u, db));
      set_entry(cx, 1, m * p.v * dot(p.u, db));
      break;
    }
    case 4:
      // Only the relative turn of A and B matters here, so the entries are opposite and the
      // pattern gets none.
      set_entry(ca, 2, R / rs_of(ca));
      full_turn_limit(ca, 2);
      set_entry(cb, 2, -R / rs_of(cb));
      full_turn_limit(cb, 2);
      break;
    default:
      break;
  }
  // The cases above set entry 1 per radian of u; this single division turns it into the scaled
  // variable, so a case must not divide by the scale itself.
  if (cx != nullptr) cx->derivatives[1] /= rs_of(cx);
}

void zrv2_circular_pattern_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb,
                                       ZRV2_derivative_context* cx, ZRV2_geometry* a, ZRV2_geometry* b,
                                       ZRV2_geometry* x, const zrv2_pattern_terms& t, int s, int i) {
  for (ZRV2_derivative_context* c : {ca, cb, cx}) reset_with(a, c);
  if (a == nullptr || b == nullptr || x == nullptr) return;
  const pattern_data p = read_pattern(x);
  const double m = t.multiplier;
  const double R = rotation_scale_of(a);
  const double tau = size_tolerance_of(a);
  const V pa = reference_point(a), pb = reference_point(b);
  // In a circular pattern entries 0 and 1 belong to the centre and the step angle sits in entry 2.
  // The factor R is missing here because the angular cases scale all their entries afterwards.
  const auto step_angle_entry = [&] {
    set_entry(cx, 2, -m / rs_of(cx));
    full_turn_limit(cx, 2);
  };
  switch (zrv2_circular_pattern_equation_code(a, s, i)) {
    case 0: {
      const V va = pa - p.ctr, vb = pb - p.ctr;
      // True when the point lies farther than tau from the centre, despite the name. Closer in,
      // the gradient of the distance has no direction and that end's entries are not set.
      const bool near_a = norm(va) > tau, near_b = norm(vb) > tau;
      if (near_a) {
        set_gradient(ca, unit(va));
        curve_rotation(ca, a, unit(va), pa);
        set_centre_only(ca);
      }
      if (near_b) {
        set_gradient(cb, -unit(vb));
        curve_rotation(cb, b, -unit(vb), pb);
        set_centre_only(cb);
      }
      if (near_a && near_b) set_gradient(cx, unit(vb) - unit(va));
      break;
    }
    case 1: {
      const V ga = -p.sigma * polar_gradient(pa - p.ctr, tau);
      const V gb = p.sigma * polar_gradient(pb - p.ctr, tau);
      set_gradient(ca, ga);
      set_gradient(cb, gb);
      curve_rotation(ca, a, ga, pa);
      curve_rotation(cb, b, gb, pb);
      set_centre_only(ca);
      set_centre_only(cb);
      // Moving the centre acts like moving both points the opposite way.
      set_gradient(cx, -(ga + gb));
      step_angle_entry();
      // Must come after every entry is set, since it multiplies what the contexts already hold.
      for (ZRV2_derivative_context* c : {ca, cb, cx}) scale_all(c, R);
      break;
    }
    case 2: {
      const V da = line_direction(a), db = line_direction(b);
      // The sense the residual takes for B (g), turned for pattern flag 2 by the sides of the lines.
      double w = t.half_space == 2 || t.half_space == 4 ? -1.0 : 1.0;
      // On A's normal, B's distance enters with +g if the lines run the same way and with -g if
      // they are opposed. Turning w here makes the entries below match: g = 1 and parallel
      // directions give w = -1.
      if (p.flag == 2 && dot(da, db) > 0.0) w = -w;
      set_entry(ca, 0, sense_sign(ca));
      set_entry(ca, 1, dot(p.ctr - ref_of(ca), da) / rs_of(ca));
      set_entry(cb, 0, -w * sense_sign(cb));
      set_entry(cb, 1, -w * dot(p.ctr - ref_of(cb), db) / rs_of(cb));
      set_gradient(cx, perp(da) - w * perp(db));
      break;
    }
    case 3:
      // A line's entry 1 turns it anticlockwise, whereas a curve's entry 2 turns clockwise, so
      // code 4 has the opposite signs.
      set_entry(ca, 1, -p.sigma / rs_of(ca));
      full_turn_limit(ca, 1);
      set_entry(cb, 1, p.sigma / rs_of(cb));
      full_turn_limit(cb, 1);
      step_angle_entry();
      for (ZRV2_derivative_context* c : {ca, cb, cx}) scale_all(c, R);
      break;
    case 4:
      set_entry(ca, 2, p.sigma / rs_of(ca));
      full_turn_limit(ca, 2);
      set_entry(cb, 2, -p.sigma / rs_of(cb));
      full_turn_limit(cb, 2);
      step_angle_entry();
      for (ZRV2_derivative_context* c : {ca, cb, cx}) scale_all(c, R);
      break;
    default:
      break;
  }
}

// ---- the row ----

bool ZRV2_pattern_row::is_linear_pattern() const {
  // A missing third end reads as circular; the row methods that evaluate the equation return
  // before using a kernel in that case.
  ZRV2_g_node* const x = third_end();
  return x != nullptr && x->kind() == kGKindLinearPattern;
}

zrv2_pattern_terms ZRV2_pattern_row::terms() const {
  zrv2_pattern_terms t;
  ZRV2_dimension_data* const data = star_data();
  t.half_space = zrv2_star_half_space(data);
  ZRV2_g_node* const a = first_end();
  // The multiplier is looked up through A's context; without dimension data it is 0, which asks
  // for no step at all.
  t.multiplier = data != nullptr ? data->pattern_multiplier(a != nullptr ? a->context : nullptr) : 0;
  return t;
}

void ZRV2_pattern_row::working_nodes(ZRV2_g_node*& a, ZRV2_g_node*& b, ZRV2_g_node*& x) const {
  ZRV2_star_row::working_nodes(a, b, x);
  ZRV2_geometry* const pattern = x != nullptr ? x->geometry_object() : nullptr;
  ZRV2_subdiagram* const s = subdiagram();
  if (pattern == nullptr || s == nullptr || pattern->pattern_flag() != 2) return;
  // Flag 2: the rows work on the representatives of the three nodes' equivalence classes.
  if (ZRV2_g_node* const r = s->class_representative(a)) a = r;
  // A node without a representative is kept as it is.
  if (ZRV2_g_node* const r = s->class_representative(b)) b = r;
  if (ZRV2_g_node* const r = s->class_representative(x)) x = r;
}

// Returns 1 when A is of reference kind 3 and both records map their third freedom to the same
// column. A missing record or one with at most one freedom gives 0.
int ZRV2_pattern_row::shared_rotation(ZRV2_g_node* a, ZRV2_g_node* b) const {
  ZRV2_subdiagram* const s = subdiagram();
  ZRV2_geometry* const ga = a != nullptr ? a->geometry_object() : nullptr;
  if (s == nullptr || ga == nullptr || ga->reference_kind() != 3) return 0;
  ZRV2_subdiagram_g_record* const ra = s->record_of(a);
  ZRV2_subdiagram_g_record* const rb = s->record_of(b);
  if (ra == nullptr || rb == nullptr || ra->freedom_count <= 1 || rb->freedom_count <= 1) return 0;
  const std::int32_t* ka = ra->column_ptr(2);
  const std::int32_t* kb = rb->column_ptr(2);
  return ka != nullptr && kb != nullptr && *ka == *kb ? 1 : 0;
}

double ZRV2_pattern_row::equation_residual(int i) {
  ZRV2_g_node *na = nullptr, *nb = nullptr, *nx = nullptr;
  working_nodes(na, nb, nx);
  if (na == nullptr || nb == nullptr || nx == nullptr) return 0.0;
  ZRV2_geometry *a = na->geometry_object(), *b = nb->geometry_object(), *x = nx->geometry_object();
  return is_linear_pattern() ? zrv2_linear_pattern_residual(a, b, x, terms(), star_state(), i)
                             : zrv2_circular_pattern_residual(a, b, x, terms(), star_state(), i);
}

void ZRV2_pattern_row::equation_derivatives(ZRV2_derivative_context* ca, ZRV2_derivative_context* cb,
                                            ZRV2_derivative_context* cx, int i) {
  ZRV2_g_node *na = nullptr, *nb = nullptr, *nx = nullptr;
  working_nodes(na, nb, nx);
  if (na == nullptr || nb == nullptr || nx == nullptr) return;
  ZRV2_geometry *a = na->geometry_object(), *b = nb->geometry_object(), *x = nx->geometry_object();
  if (is_linear_pattern())
    zrv2_linear_pattern_derivatives(ca, cb, cx, a, b, x, terms(), star_state(), i, shared_rotation(na, nb));
  else zrv2_circular_pattern_derivatives(ca, cb, cx, a, b, x, terms(), star_state(), i);
}

// Uses the row's own first end rather than the working node, and needs no pattern values because
// the code depends only on A, the state and the index.
bool ZRV2_pattern_row::equation_is_angular(int i) {
  ZRV2_g_node* const na = first_end();
  ZRV2_geometry* const a = na != nullptr ? na->geometry_object() : nullptr;
  const int code = is_linear_pattern() ? zrv2_linear_pattern_equation_code(a, star_state(), i)
                                       : zrv2_circular_pattern_equation_code(a, star_state(), i);
  return zrv2_pattern_equation_is_angular(code);
}

void ZRV2_pattern_row::add_second_derivatives(zrv2_matrix& hessian, zrv2_vector& step_limits, int position) {
  // The position doubles as the equation index for the kernels; a negative stored index means
  // there is no equation to differentiate.
  if (position < 0 || position >= entry_count() || equation_indices[position] < 0) return;
  ZRV2_g_node *na = nullptr, *nb = nullptr, *nx = nullptr;
  working_nodes(na, nb, nx);
  if (na == nullptr || nb == nullptr || nx == nullptr) return;
  ZRV2_subdiagram* const s = subdiagram();
  ZRV2_derivative_context* const ca = zrv2_g_node_derivative_context(s, na);
  ZRV2_derivative_context* const cb = zrv2_g_node_derivative_context(s, nb);
  ZRV2_derivative_context* const cx = zrv2_g_node_derivative_context(s, nx);
  if (ca == nullptr || cb == nullptr || cx == nullptr) return;
  // The set rules read the members' first derivatives of this equation.
  equation_derivatives(ca, cb, cx, position);
  ZRV2_geometry *a = na->geometry_object(), *b = nb->geometry_object(), *x = nx->geometry_object();
  // Zeroed first, because a kernel need not write every entry.
  zrv2_hessian_block haa = {}, hbb = {}, hxx = {}, hab = {}, hax = {}, hbx = {};
  if (is_linear_pattern())
    zrv2_linear_pattern_second_derivatives(ca, cb, cx, a, b, x, terms(), star_state(), position, haa, hbb, hxx, hab,
                                           hax, hbx);
  else
    zrv2_circular_pattern_second_derivatives(ca, cb, a, b, x, terms(), star_state(), position, haa, hbb, hxx, hab, hax,
                                             hbx);
  // These start as the nodes' own contexts and go into the diagonal step with the blocks. The
  // cross terms and the scatter use what that step leaves in them, so the order of the three
  // stages matters.
  ZRV2_derivative_context* sa = ca;
  ZRV2_derivative_context* sb = cb;
  ZRV2_derivative_context* sx = cx;
  zrv2_diagonal_block_to_set(this, na, ca, sa, haa);
  zrv2_diagonal_block_to_set(this, nb, cb, sb, hbb);
  zrv2_diagonal_block_to_set(this, nx, cx, sx, hxx);
  add_set_cross_terms(*ca, *cb, *sa, *sb, hab);
  add_set_cross_terms(*ca, *cx, *sa, *sx, hax);
  add_set_cross_terms(*cb, *cx, *sb, *sx, hbx);
  // Each pair of different nodes is handed over once, as A-B, A-X and B-X; the mirrored blocks are
  // not passed separately.
  scatter_second_derivatives(hessian, step_limits, na, na, sa, sa, haa);
  scatter_second_derivatives(hessian, step_limits, nb, nb, sb, sb, hbb);
  scatter_second_derivatives(hessian, step_limits, nx, nx, sx, sx, hxx);
  scatter_second_derivatives(hessian, step_limits, na, nb, sa, sb, hab);
  scatter_second_derivatives(hessian, step_limits, na, nx, sa, sx, hax);
  scatter_second_derivatives(hessian, step_limits, nb, nx, sb, sx, hbx);
}

namespace {

// Follows offset, copy and again offset links before taking the original, so an offset reached
// only through a copy is resolved too. A null at any step ends in null.
ZRV2_g_node* root_of(ZRV2_g_node* g) {
  if (g == nullptr) return nullptr;
  g = g->get_offset_root();
  if (g != nullptr) g = g->get_copy_root();
  if (g != nullptr) g = g->get_offset_root();
  return g != nullptr ? g->get_original() : nullptr;
}

}  // namespace

// Tests the node's original against the roots of A and B only; the pattern end is not compared.
// The null test keeps two missing originals from counting as a match.
int ZRV2_pattern_row::involves_geometry(ZRV2_g_node* node) {
  if (node == nullptr) return 0;
  ZRV2_g_node* const original = node->get_original();
  return original != nullptr && (original == root_of(first_end()) || original == root_of(second_end())) ? 1 : 0;
}
