// Derivatives of a dimension's equations with respect to the freedoms of its two geometries.

#include <cmath>
#include <memory>

#include "geometry/analysis/alignment_codes.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/dimensions/help_point.h"
#include "interface/manager_globals.h"
#include "interface/solve_state.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"
#include "numeric/dimension_residuals.h"
#include "numeric/dimension_terms.h"
#include "zrv/zrv_enums.h"

using namespace dimension_terms;

namespace {

// One full revolution in radians; it has to be multiplied by a context's rotation scale before it
// can serve as a step limit.
constexpr double kFullTurn = zrv2_numeric::kTwoPi;

// Step limits are kept in rotation-scale units, so a context with length_scale 10 gets a limit of
// about 62.8. Kinds without a rotational freedom give index -1 and are left alone, which lets
// callers apply this to either side unconditionally.
void set_full_turn_limit(ZRV2_derivative_context& c) {
  const int r = zrv2_rotation_freedom_index(zrv2_context_geometry_kind(&c));
  if (r >= 0) c.step_limits[r] = c.length_scale * kFullTurn;
}

double angle_scale_of(ZRV2_geometry* g) { return zrv2_angle_scale(g != nullptr ? g->solve_state : nullptr); }

// A missing geometry or solve state counts as an ordinary solve, so callers need no null checks of
// their own.
bool in_freedom_analysis(ZRV2_geometry* g) {
  return g != nullptr && g->solve_state != nullptr && g->solve_state->analysis_flags[0] != 0;
}

// T[j] = 1, O[j] = -1 for j = i when i is within [0, last].
void coordinate_difference(double* T, double* O, int i, int last) {
  // An equation number past `last` writes nothing and leaves the zeros from the reset: with last =
  // 1, equation 2 has no entries.
  if (i < 0 || i > last) return;
  T[i] = 1.0;
  O[i] = -1.0;
}

// Radius and offset entries of a curve measured along its normal n_hat from P (the other end's point
// at a distance sg ((P - X) . n_hat)).
void curve_against_point_entries(ZRV2_derivative_context& c, const curve_at& x, const V& P, double sg) {
  // A radius change moves the curve point by Ea and turns its unit tangent by Fa, so both the
  // point and the normal in (P - X) . n_hat vary. The Fa term vanishes when P lies straight along
  // the normal, because the change of a unit tangent is perpendicular to that tangent.
  V Ea, Eb, Fa, Fb;
  if (c.ellipse_radius_derivatives(x.t, Ea, Eb, Fa, Fb) != 0) {
    c.derivatives[3] = sg * (dot(minus(P, x.x), perp(Fa)) - dot(Ea, x.normal));
    c.derivatives[4] = sg * (dot(minus(P, x.x), perp(Fb)) - dot(Eb, x.normal));
  }
  int index = 0;
  V N;
  // The index comes from the call: on an ellipse base entries 3 and 4 already hold the radii, so
  // the offset goes to 5. Growing the offset shifts X by N and leaves the normal as it is, hence
  // the single term.
  if (c.offset_parameter_derivative(x.t, index, N) != 0) c.derivatives[index] = -sg * dot(N, x.normal);
}

// Radius and offset entries of a curve against a line of direction d (distance sl cross(X - B, d)).
void curve_against_line_entries(ZRV2_derivative_context& c, const curve_at& x, const V& d, double sl) {
  // Only the curve point enters this distance, so the tangent changes Fa and Fb are fetched but
  // not needed. With Ea = (1, 0) and d = (0, 1) the cross product is 1 and the major radius entry
  // is sl.
  V Ea, Eb, Fa, Fb;
  if (c.ellipse_radius_derivatives(x.t, Ea, Eb, Fa, Fb) != 0) {
    c.derivatives[3] = sl * cross(Ea, d);
    c.derivatives[4] = sl * cross(Eb, d);
  }
  int index = 0;
  V N;
  if (c.offset_parameter_derivative(x.t, index, N) != 0) c.derivatives[index] = sl * cross(N, d);
}

}  // namespace

// Works in two stages. The branch for the two geometry kinds writes raw entries, with rotations
// per radian, through T (this context) and O (the other); the common tail then converts rotations
// to rotation-scale units, applies the angle scale to angular equations and fills in circle radii.
// A branch that sets `early` skips the whole tail, so its entries must already be final. Entries a
// branch does not write stay at the zeros of the reset.
void ZRV2_derivative_context::dimension_derivatives(ZRV2_derivative_context& other, ZRV2_dimension_data* data,
                                                    int sense, int i, int lines_share_rotation) {
  ZRV2_geometry* g1 = geometry;
  ZRV2_geometry* g2 = other.geometry;
  // Returning here happens before the resets, so both contexts keep whatever they held from an
  // earlier equation.
  if (g1 == nullptr || g2 == nullptr || data == nullptr) return;
  const double lin = zrv2_linear_resolution(g1->context);
  const double ang = zrv2_angular_resolution(g1->context);
  reset(lin, ang);
  other.reset(lin, ang);

  int s1 = 0, s2 = 0, s3 = 0;
  zrv2_decode_alignment_signs(sense, s1, s2, s3);
  const bool implicit = (sense & kAlignmentExplicit) == 0;
  // K is the sign of the distance term, rho1 and rho2 those of the circle radii. With s1 = 1 and
  // s3 = -1 the explicit form gives K = -1 and rho1 = 1, the implicit one K = 1 and rho1 = -1: the
  // same coefficients with the overall sign turned.
  const double K = implicit ? 1.0 : s3;
  const double rho1 = implicit ? s1 * s3 : s1;
  const double rho2 = implicit ? s2 * s3 : s2;
  const int h1 = data->alignment_attribute(1);
  const int kind = data->kind;
  const int k1 = g1->kind();
  const int k2 = g2->kind();
  const double eps = relative_tolerance(g1);
  double* T = derivatives;
  double* O = other.derivatives;
  const V R1 = centre;
  const V R2 = other.centre;
  // These are divisors for the rotational entries, so a zero scale is replaced by 1.
  const double rs1 = length_scale != 0.0 ? length_scale : 1.0;
  const double rs2 = other.length_scale != 0.0 ? other.length_scale : 1.0;

  bool angular = false;
  bool early = false;  // the block ended by an early return: no radius entry for the first circle
  const bool point1 = zrv2_is_point_like_kind(k1);
  const bool curve1 = zrv2_is_dimension_curve_kind(k1);
  const bool curve2 = zrv2_is_dimension_curve_kind(k2);
  const bool distance_like = kind == DISTANCE || kind == TANGENT;

  if (point1 && (zrv2_is_point_like_kind(k2) || k2 == kGKindCircularPattern)) {
    const bool same_circle_kind = zrv2_circle_kind(k1) == zrv2_circle_kind(k2);
    if (kind == CONCENTRIC || kind == DIRECTED_DISTANCE || (kind == COINCIDENT && same_circle_kind)) {
      coordinate_difference(T, O, i, 2);
      // Without the early return the tail would store rho in entry 2 of a CIRCLE, and an equation
      // on x or y alone would wrongly depend on the radius.
      early = true;
    } else if (kind == EQUAL_RADIUS) {
      T[2] = 1.0;
      O[2] = -1.0;
      early = true;
    } else {
      const V Q1 = reference_point(g1);
      const V Q2 = reference_point(g2);
      // The gradient of a point distance is the unit vector between the points. For Q1 = (3, 4),
      // Q2 = (0, 0) and K = 1, T becomes (0.6, 0.8) and O (-0.6, -0.8). At or below eps the
      // difference is not normalised, which avoids dividing by almost zero.
      V J = minus(Q1, Q2);
      const double l = length(J);
      if (l > eps) J = scaled(J, 1.0 / l);
      J = scaled(J, K);
      // Coincident points have no direction of their own, so the analysis takes one from the
      // dimension's help points, which must be placed before their positions are read. If either
      // is missing or the placing fails, J stays as computed above. The help points are owned here
      // and released with the block.
      if (in_freedom_analysis(g1) && l < lin) {
        const std::unique_ptr<ZRV2_help_point> h1p(
            ZRV2_help_point::construct_on_geometry(g1, data->help_parameter_flag_on(g1), g1->context));
        const std::unique_ptr<ZRV2_help_point> h2p(
            ZRV2_help_point::construct_on_geometry(g2, data->help_parameter_flag_on(g2), g2->context));
        if (h1p != nullptr && h2p != nullptr && g1->place_dimension_help_points(g2, data, 0, h1p.get(), h2p.get())) {
          V p1, p2;
          h1p->position(p1, g1->solve_state, 1);
          h2p->position(p2, g2->solve_state, 1);
          J = scaled(unit_or_same(minus(p1, p2), eps), K);
        }
      }
      T[0] = J.x;
      T[1] = J.y;
      O[0] = -J.x;
      O[1] = -J.y;
    }
  } else if (point1 && k2 == kGKindLine) {
    V d2;
    g2->line_direction(d2, 1);
    const double cs = h1 == ZRV_HALF_SPACE_RIGHT ? -K : K;
    const V n = perp(d2);
    T[0] = cs * n.x;
    T[1] = cs * n.y;
    O[0] = cs;
    // The lever of the line's rotation is how far along the line the point lies from R2: 5 units
    // gives 5 cs, and a point level with R2 gives 0. The tail divides by the rotation scale.
    O[1] = cs * dot(minus(reference_point(g1), R2), d2);
    if (other.line_sense_reversed != 0) O[0] = -O[0];
  } else if (k1 == kGKindLine && zrv2_is_point_like_kind(k2)) {
    V d1;
    g1->line_direction(d1, 1);
    const double cs = h1 == ZRV_HALF_SPACE_RIGHT ? -K : K;
    const V n = perp(d1);
    O[0] = cs * n.x;
    O[1] = cs * n.y;
    T[0] = cs;
    T[1] = cs * dot(minus(reference_point(g2), R1), d1);
  } else if ((point1 && curve2) || (curve1 && zrv2_is_point_like_kind(k2))) {
    // The branch condition guarantees one point-like side and one curve, so P and C let a single
    // set of formulas serve both orders.
    const bool curve_second = point1;
    ZRV2_geometry* point = curve_second ? g1 : g2;
    ZRV2_geometry* curve = curve_second ? g2 : g1;
    double* P = curve_second ? T : O;  // the point-like geometry's entries
    double* C = curve_second ? O : T;  // the curve's entries
    ZRV2_derivative_context& curve_context = curve_second ? other : *this;
    const V Rc = curve_second ? R2 : R1;
    if (kind == CONCENTRIC) {
      coordinate_difference(T, O, i, 1);
      curve_context.centre_only = 1;
    } else {
      const double sg = right_sign(h1);
      const V Q = reference_point(point);
      const curve_at c = curve_point_for(curve, data, point);
      // When the nearest curve point is an end of the curve, the distance is no longer measured
      // along the normal but straight from that end to Q, so w replaces it.
      if (c.on_bound) {
        const V w = unit_or_same(minus(Q, c.x), eps);
        P[0] = w.x;
        P[1] = w.y;
        C[0] = -w.x;
        C[1] = -w.y;
        // Q may stand in for the curve end in the lever: the two differ only along w, and that
        // part drops out of the cross product.
        C[2] = cross(minus(Q, Rc), w);
      } else {
        P[0] = sg * c.normal.x;
        P[1] = sg * c.normal.y;
        C[0] = -sg * c.normal.x;
        C[1] = -sg * c.normal.y;
        C[2] = -sg * dot(minus(Q, Rc), c.tangent);
      }
      curve_against_point_entries(curve_context, c, Q, sg);
    }
  } else if (k1 == kGKindLine && (k2 == kGKindLine || k2 == kGKindLinearPattern)) {
    // An angle between the two depends on the difference of their rotations only; the offset
    // entries stay 0.
    if (k2 == kGKindLinearPattern || !(kind == DISTANCE || kind == COINCIDENT)) {
      T[1] = -1.0;
      O[1] = 1.0;
      angular = true;
    } else {
      V d1, d2, B2;
      g1->line_direction(d1, 1);
      g2->line_direction(d2, 1);
      g2->line_point(B2, 1);
      const double sg = right_sign(h1);
      const double p = (sense & 1) != 0 ? 1.0 : -1.0;
      T[0] = sg;
      if (in_freedom_analysis(g1)) {
        // In the analysis only the first line's rotation gets an entry, and the relative sense of
        // the lines is read from bit 0 of `sense` instead of from their current directions.
        T[1] = sg * dot(minus(R2, R1), reference_direction(g1));
        O[0] = -sg * p;
      } else if (lines_share_rotation != 0) {
        // One direction column keeps the two lines parallel, so their current directions tell whether
        // they run the same way; the residual measures along the first line's direction, and the
        // second line's offset enters with the opposite sign exactly when they do.
        O[0] = -sg * (dot(d1, d2) < 0.0 ? -1.0 : 1.0);
      } else {
        // The two rotational entries are exact opposites per radian, so turning both lines by the
        // same angle cancels. The second offset counts by the cosine between the lines: at 60
        // degrees O[0] is -0.5 sg.
        T[1] = sg * dot(minus(B2, R2), d1);
        O[0] = -sg * dot(d1, d2);
        O[1] = -sg * dot(minus(B2, R2), d1);
      }
      if (k2 == kGKindLine && other.line_sense_reversed != 0) O[0] = -O[0];
    }
  } else if ((k1 == kGKindLine && curve2) || (curve1 && k2 == kGKindLine)) {
    if (!distance_like) {
      // The line and curve entries carry the same sign, unlike the line-line case, and swapping
      // the order of the geometries flips both.
      if (k1 == kGKindLine) {
        T[1] = -1.0;
        O[2] = -1.0;
      } else {
        T[2] = 1.0;
        O[1] = 1.0;
      }
      angular = true;
    } else {
      const double sl = left_sign(h1);
      ZRV2_geometry* line = k1 == kGKindLine ? g1 : g2;
      ZRV2_geometry* curve = k1 == kGKindLine ? g2 : g1;
      V d;
      line->line_direction(d, 1);
      const curve_at c = curve_point_for(curve, data, line);
      double* L = k1 == kGKindLine ? T : O;
      double* C = k1 == kGKindLine ? O : T;
      const V Rl = k1 == kGKindLine ? R1 : R2;
      const V Rc = k1 == kGKindLine ? R2 : R1;
      // With d = (1, 0) and the curve point 5 units along the line from Rl, the line's entries are
      // sl and 5 sl, and the curve's x and y entries are 0 and -sl.
      L[0] = sl;
      L[1] = sl * dot(minus(c.x, Rl), d);
      C[0] = sl * d.y;
      C[1] = -sl * d.x;
      C[2] = sl * dot(minus(c.x, Rc), d);
      // Only a line in second place is flipped here; one in first place is flipped in the tail, so
      // neither is negated twice.
      if (k2 == kGKindLine && other.line_sense_reversed != 0) O[0] = -O[0];
      curve_against_line_entries(k1 == kGKindLine ? other : *this, c, d, sl);
    }
  } else if (curve1 && curve2) {
    if (distance_like) {
      const double sg = right_sign(h1);
      const curve_pair p = curve_pair_for(g1, g2, data);
      if (p.on_bound_1 || p.on_bound_2) {
        const V w = unit_or_same(minus(p.c2.x, p.c1.x), eps);
        T[0] = -w.x;
        T[1] = -w.y;
        // As in the point-curve case, the other curve's point can serve in the lever because the
        // two points differ only along w.
        T[2] = cross(minus(p.c2.x, R1), w);
        O[0] = w.x;
        O[1] = w.y;
        O[2] = cross(minus(p.c1.x, R2), scaled(w, -1.0));
      } else {
        // The first curve's normal is used for both sides, so equal translations of the two curves
        // cancel.
        const V n = p.c1.normal;
        T[0] = sg * n.x;
        T[1] = sg * n.y;
        T[2] = sg * dot(minus(p.c1.x, R1), p.c1.tangent);
        O[0] = -sg * n.x;
        O[1] = -sg * n.y;
        O[2] = -sg * dot(minus(p.c1.x, R2), p.c1.tangent);
      }
      const bool bound = p.on_bound_1 || p.on_bound_2;
      const V w = unit_or_same(minus(p.c2.x, p.c1.x), eps);
      const V n1 = p.c1.normal;
      V Ea, Eb, Fa, Fb;
      if (ellipse_radius_derivatives(p.c1.t, Ea, Eb, Fa, Fb) != 0) {
        if (p.on_bound_2) {
          T[3] = -dot(w, Ea);
          T[4] = -dot(w, Eb);
        } else {
          T[3] = sg * (dot(minus(p.c1.x, p.c2.x), perp(Fa)) + dot(Ea, n1));
          T[4] = sg * (dot(minus(p.c1.x, p.c2.x), perp(Fb)) + dot(Eb, n1));
        }
      }
      if (other.ellipse_radius_derivatives(p.c2.t, Ea, Eb, Fa, Fb) != 0) {
        if (p.on_bound_1) {
          O[3] = dot(w, Ea);
          O[4] = dot(w, Eb);
        } else {
          O[3] = -sg * dot(Ea, n1);
          O[4] = -sg * dot(Eb, n1);
        }
      }
      int index = 0;
      V N;
      // A growing offset moves the curve point by N, so the entry is N projected on the direction
      // of measurement: w when either curve is at an end, otherwise the first curve's normal. The
      // index is valid only after the call has returned non-zero.
      if (offset_parameter_derivative(p.c1.t, index, N) != 0) T[index] = bound ? -dot(w, N) : sg * dot(N, n1);
      if (other.offset_parameter_derivative(p.c2.t, index, N) != 0) O[index] = bound ? dot(w, N) : -sg * dot(N, n1);
    } else if (kind == CONCENTRIC) {
      // Going up to 2 lets equation 2 tie the rotations of the two curves; against a point-like
      // geometry the limit is 1, since there index 2 is a radius.
      coordinate_difference(T, O, i, 2);
      centre_only = 1;
      other.centre_only = 1;
    } else if (kind == COINCIDENT) {
      // Two offsets of one base differ only in their offset distances, so the base's freedoms get
      // no entries, and a side that is not itself an offset curve gets none at all.
      if (offsets_of_one_base(g1, g2)) {
        if (k1 == kGKindOffsetParametric) T[3] = 1.0;
        if (k2 == kGKindOffsetParametric) O[3] = -1.0;
        early = true;
      } else if (k1 == k2) {
        const bool ellipse = k1 == kGKindEllipse || k1 == kGKindOffsetEllipse;
        // Ellipses have equations for both radii as well; other curves stop at the rotation.
        // Curves of different kinds get no entries.
        coordinate_difference(T, O, i, ellipse ? 4 : 2);
      }
    } else if (kind == EQUAL_MAJOR_RADIUS) {
      T[3] = 1.0;
      O[3] = -1.0;
      early = true;
    } else if (kind == EQUAL_MINOR_RADIUS) {
      T[4] = 1.0;
      O[4] = -1.0;
      early = true;
    } else {
      T[2] = 1.0;
      O[2] = -1.0;
      angular = true;
    }
  } else if (curve1 && k2 == kGKindLinearPattern) {
    T[2] = 1.0;
    O[1] = 1.0;
    angular = true;
  } else if (k1 == kGKindLinearPattern) {
    if (k2 == kGKindLinearPattern && i == 0) {
      // This equation compares freedom 0 of the two patterns and is not angular, so neither the
      // angle scale nor a full-turn limit applies.
      T[0] = 1.0;
      O[0] = -1.0;
    } else if (k2 == kGKindParametric || k2 == kGKindSpline || k2 == kGKindConic || k2 == kGKindEllipse) {
      T[1] = -1.0;
      O[2] = -1.0;
      angular = true;
    } else if (k2 == kGKindLine || k2 == kGKindLinearPattern) {
      T[1] = -1.0;
      O[1] = 1.0;
      angular = true;
    }
  } else if (k1 == kGKindCircularPattern) {
    if (kind != COINCIDENT) {
      coordinate_difference(T, O, i, 1);
    } else if (i == 0 || i == 1) {
      coordinate_difference(T, O, i, 1);
    } else if (i >= 2) {
      // A circular pattern has no index in the rotation lookup, so the tail could not divide this
      // entry.
      T[2] = 1.0 / rs1;  // already divided by the rotation scales
      O[2] = -1.0 / rs2;
    }
  }

  if (early) return;
  // No branch with a line in first place sets `early`, so this flip is reached for each of them.
  if (k1 == kGKindLine && line_sense_reversed != 0) T[0] = -T[0];

  if (angular) {
    // Angular equations may need a large turn in one step, so the small limit set by the reset is
    // widened on both sides.
    set_full_turn_limit(*this);
    set_full_turn_limit(other);
  }
  // A freedom step is a length, the angle times the rotation scale, so an entry of 1 per radian
  // becomes 0.1 at scale 10. The exception keeps the circular pattern's entries from being divided
  // twice.
  if (!(k1 == kGKindCircularPattern && kind == COINCIDENT && i >= 2)) {
    const int r1 = zrv2_rotation_freedom_index(k1);
    const int r2 = zrv2_rotation_freedom_index(k2);
    if (r1 == 1 || r1 == 2) T[r1] /= rs1;
    if (r2 == 1 || r2 == 2) O[r2] /= rs2;
  }
  if (angular) {
    // Both sides take the angle scale of the first geometry's solve state, so the whole equation
    // is multiplied by one factor.
    const double scale = angle_scale_of(g1);
    for (int j = 0; j < kDerivativeContextFreedoms; ++j) {
      T[j] *= scale;
      O[j] *= scale;
    }
  }
  // This comes last so that the radius sign is not scaled. The test is on the exact kind, so a
  // FIXED_RADIUS_CIRCLE gets no radius entry here.
  if (k1 == kGKindCircle) T[2] = rho1;
  if (k2 == kGKindCircle) O[2] = -rho2;
}

// Here the equation number is a freedom index of the base geometry, and the combined index turns
// it into a case that also tells the kind: index 0 is case 0 for a point but case 3 for a line.
// Rotational entries are divided by the rotation scales on the spot, as there is no common tail.
void ZRV2_derivative_context::patt2d_derivatives(ZRV2_derivative_context& instance, ZRV2_derivative_context& pattern,
                                                 ZRV2_dimension_data* data, int i) {
  ZRV2_geometry* base = geometry;
  ZRV2_geometry* inst = instance.geometry;
  ZRV2_geometry* patt = pattern.geometry;
  if (base == nullptr || inst == nullptr || patt == nullptr || data == nullptr) return;
  const double lin = zrv2_linear_resolution(base->context);
  const double ang = zrv2_angular_resolution(base->context);
  reset(lin, ang);
  instance.reset(lin, ang);
  pattern.reset(lin, ang);
  V k1, k2;
  patt->patt2d_directions(k1, k2, 1);
  int m1 = 0, m2 = 0;
  data->pattern_2d_multipliers(base, inst, &m1, &m2, base->context);
  double* T = derivatives;
  double* O = instance.derivatives;
  double* P = pattern.derivatives;
  const double rs_b = length_scale != 0.0 ? length_scale : 1.0;
  const double rs_i = instance.length_scale != 0.0 ? instance.length_scale : 1.0;
  const V dR = minus(centre, instance.centre);
  const int code = zrv2_combined_freedom_index(i, base);
  switch (code) {
    case 0:
    case 1: {
      // The equation measures the step from base to instance along one pattern direction, less the
      // multiplier times the step value. With m1 = 3 and k1 = (1, 0) the entries are T = (-1, 0),
      // O = (1, 0) and P[2] = -3. P[code] is the effect of turning that direction.
      const V k = code == 0 ? k1 : k2;
      const double m = code == 0 ? m1 : m2;
      T[0] = -k.x;
      T[1] = -k.y;
      O[0] = k.x;
      O[1] = k.y;
      P[code] = cross(dR, k);
      P[code + 2] = -m;
      if (zrv2_is_parametric_kind(base->kind())) {
        T[2] = cross(dR, k) / rs_b;
        step_limits[2] = length_scale * kFullTurn;
      }
      if (zrv2_is_parametric_kind(inst->kind())) {
        O[2] = cross(dR, k) / rs_i;
        instance.step_limits[2] = instance.length_scale * kFullTurn;
      }
      centre_only = 1;
      instance.centre_only = 1;
      break;
    }
    case 2:
    case 5:
      // Both cases come from freedom index 2, a radius for point-like kinds and the rotation for
      // ellipses and curves, so the same entry is written.
      T[2] = 1.0;
      O[2] = dot(reference_direction(base), reference_direction(inst)) < 0.0 ? -1.0 : 1.0;
      break;
    case 3: {
      V db, di;
      base->line_direction(db, 1);
      inst->line_direction(di, 1);
      double a1 = 0.0, a2 = 0.0;
      // The step values are needed because the effect of turning a step direction grows with the
      // length of the step; the instance line's own turn takes the opposite of both effects
      // together.
      patt->patt2d_values(a1, a2, 1);
      T[0] = cross(db, di) < 0.0 ? -1.0 : 1.0;
      O[0] = -1.0;
      O[1] = (-m1 * a1 * cross(k1, di) - m2 * a2 * cross(k2, di)) / rs_i;
      P[0] = m1 * a1 * cross(k1, di);
      P[1] = m2 * a2 * cross(k2, di);
      P[2] = -m1 * dot(k1, di);
      P[3] = -m2 * dot(k2, di);
      break;
    }
    case 4:
      T[1] = 1.0;
      O[1] = 1.0;
      break;
    case 6:
      // Combined places 6 and 7 are the two radii, which each context keeps at 3 and 4.
      T[3] = 1.0;
      O[3] = 1.0;
      break;
    case 7:
      T[4] = 1.0;
      O[4] = 1.0;
      break;
    default:
      // A freedom without a combined place gives -1 and leaves all three contexts at their reset
      // values.
      break;
  }
}
