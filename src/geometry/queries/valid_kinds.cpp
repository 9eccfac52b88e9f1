/*
 * Decides from kind codes and a few geometry queries whether a constraint kind may be placed on
 * one, two, three or four geometries, and how many freedoms a constraint counts for. The general
 * tests and the automatic ones keep separate switch tables, so a new constraint kind has to be
 * added to each table that should accept it; a code without a case is refused there. The
 * two-geometry tables sort the pair by kind code first, which lets one condition cover both
 * argument orders. No state is kept between calls.
 */
#include "geometry/queries/valid_kinds.h"

#include "geometry/analysis/kind_counts.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"
#include "interface/solve_state.h"

namespace {

using zrv2_kinds::is_offset_kind;
// Depends on the geometry and not on its kind code, so two geometries of one kind may get
// different answers in the direction, curvature, derivative and curve length cases.
bool is_frame_like(const ZRV2_geometry* g) { return g->reference_kind() == 3; }
bool is_non_geometric(int k) { return k == NUMBER || k == VECTOR || k == RELATIVE_TRANSFORM; }
bool is_point_circle_or_ellipse(int k) { return zrv2_kinds::is_point_circle_or_ellipse_kind(k); }
bool is_set_or_pattern(int k) { return k == SET || k == LINEAR_PATTERN || k == CIRCULAR_PATTERN; }
// The kinds a tangent or normal may touch in the automatic tables; the general table adds the offsets.
bool is_round_or_curve(int k) {
  return k == CIRCLE || k == ELLIPSE || k == PARAMETRIC || k == SPLINE || k == CONIC || k == FIXED_RADIUS_CIRCLE;
}
// Compares the curve objects by address, not their shape.
bool same_base_curve(ZRV2_geometry* a, ZRV2_geometry* b) { return a->base_curve() == b->base_curve(); }
bool same_source_curve(ZRV2_geometry* a, ZRV2_geometry* b) { return a->original_curve() == b->original_curve(); }
bool plain_reference_kind(const ZRV2_geometry* g) {
  const int r = g->reference_kind();
  return r == 0 || r == 1 || r == 3;
}

// The pair ordered by kind code: lo has the lower code.
struct OrderedPair {
  // Only a strictly lower code swaps, so with equal codes lo stays the first argument.
  OrderedPair(ZRV2_geometry* a, ZRV2_geometry* b) {
    if (b->kind() < a->kind()) {
      ZRV2_geometry* t = a;
      a = b;
      b = t;
    }
    lo = a;
    hi = b;
    L = a->kind();
    H = b->kind();
  }
  ZRV2_geometry* lo;
  ZRV2_geometry* hi;
  int L;
  int H;
};

int one_geometry_valid(int c, ZRV2_geometry* g) {
  const int k = g->kind();
  switch (c) {
    case RADIUS:
      return zrv2_is_circle_kind(k);
    case MAJOR_RADIUS:
    case MINOR_RADIUS:
      return k == ELLIPSE;
    case EQUAL_DIRECTION:
    case EQUAL_CURVATURE:
    case EQUAL_FIRST_DERIVATIVE:
    case EQUAL_SECOND_DERIVATIVE:
      // An ellipse is refused here even when it is frame-like, while CURVE_LENGTH below takes it.
      return is_frame_like(g) && k != ELLIPSE;
    case CURVE_LENGTH:
      return is_frame_like(g);
    case PATTERN_VALUE:
      return k == LINEAR_PATTERN || k == CIRCULAR_PATTERN;
    case PATT2D_VALUE_1:
    case PATT2D_VALUE_2:
      return k == PATT2D;
    default:
      return 0;
  }
}

// The conditions on L and H rest on the numeric order of the kind codes, so renumbering the enum
// can change answers here without any compile error.
int two_geometry_valid(int c, ZRV2_geometry* g1, ZRV2_geometry* g2) {
  const OrderedPair p(g1, g2);
  const int L = p.L;
  const int H = p.H;
  if (is_set_or_pattern(L) || is_set_or_pattern(H)) return 0;
  switch (c) {
    case DISTANCE:
      return !is_non_geometric(L) && !is_non_geometric(H);
    case ANGLE:
    case PARALLEL:
    case PERPENDICULAR:
      return zrv2_has_direction_kind(L) && zrv2_has_direction_kind(H);
    case CONCENTRIC:
      return is_point_circle_or_ellipse(L) && is_point_circle_or_ellipse(H);
    case COINCIDENT:
      if (is_non_geometric(L) || is_non_geometric(H)) return 0;
      // Any one ground is enough: a point as the lower kind, equal kinds that are not offsets, two
      // circle kinds, or a shared base or source curve. Two offsets of the same kind therefore
      // need the shared curve.
      return L == POINT || (L == H && !is_offset_kind(L)) || (zrv2_is_circle_kind(L) && zrv2_is_circle_kind(H)) ||
             same_base_curve(g1, g2) || same_source_curve(g1, g2);
    case TANGENT:
    case NORMAL:
      return L != POINT && (is_round_or_curve(H) || is_offset_kind(H));
    case EQUAL_RADIUS:
      return zrv2_is_circle_kind(L) && zrv2_is_circle_kind(H);
    case DEPENDENCE:
    case SIMPLE_DEPENDENCE:
      // Reads g1 and not the sorted pair: the PARAMETRIC or SPLINE must be the first argument, so
      // swapping the arguments can change the answer.
      return g1->kind() == PARAMETRIC || g1->kind() == SPLINE;
    case EQUAL_DIRECTION:
      if (L == LINE && H == LINE) return 0;
      if (!(L == LINE || is_frame_like(p.lo)) || !(H == LINE || is_frame_like(p.hi))) return 0;
      // hi has to be frame-like, so being a LINE is enough for lo but not for hi. Two geometries
      // on the same base curve are refused.
      return is_frame_like(p.hi) && !same_base_curve(g1, g2);
    case EQUAL_CURVATURE:
      if (!is_frame_like(p.hi)) return 0;
      if (!(L == LINE || L == CIRCLE || is_frame_like(p.lo))) return 0;
      // A LINE or a CIRCLE may be only one side of the pair: line with line, line with circle and
      // circle with circle all fail, even when hi is frame-like.
      if (L == LINE && (H == LINE || H == CIRCLE)) return 0;
      if (L == CIRCLE && H == CIRCLE) return 0;
      return !same_base_curve(g1, g2);
    case EQUAL_FIRST_DERIVATIVE:
    case EQUAL_SECOND_DERIVATIVE:
      return is_frame_like(p.lo) && is_frame_like(p.hi) && !same_base_curve(g1, g2);
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
      return L == ELLIPSE && H == ELLIPSE;
    default:
      return 0;
  }
}

// Same kind (or both circle kinds) and a kind that can be placed as a whole.
bool common_three_geometry_test(ZRV2_geometry* g1, ZRV2_geometry* g2) {
  const int k1 = g1->kind();
  const int k2 = g2->kind();
  if (k1 != k2 && !(zrv2_is_circle_kind(k1) && zrv2_is_circle_kind(k2))) return false;
  return (k1 >= POINT && k1 <= CONIC) || k1 == FIXED_RADIUS_CIRCLE;
}

bool is_patterned_curve(int k) { return zrv2_kinds::is_non_ellipse_curve_kind(k); }

}  // namespace

bool zrv2_is_curve_kind(int kind) { return zrv2_kinds::is_non_ellipse_curve_kind(kind); }

bool zrv2_reference_kinds_plain(const ZRV2_geometry* g1, const ZRV2_geometry* g2) {
  return g1 != nullptr && g2 != nullptr && plain_reference_kind(g1) && plain_reference_kind(g2);
}

bool zrv2_kind_in_4_5_8(int kind) { return zrv2_phase_is_4_5_or_8(kind); }
bool zrv2_kind_in_2_5_6(int kind) { return zrv2_phase_is_2_5_or_6(kind); }

// A null g1 gives 0 even when g2 is present. The tables may answer with any nonzero value, which
// is reduced to 1 here.
int zrv2_dimension_kind_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2) {
  if (g1 == nullptr) return 0;
  if (g2 == nullptr) return one_geometry_valid(constraint_kind, g1) ? 1 : 0;
  return two_geometry_valid(constraint_kind, g1, g2) ? 1 : 0;
}

int zrv2_three_geometry_kind_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3) {
  // Answered before the null test, so this kind passes even when geometries are missing.
  if (constraint_kind == PATT2D_EXT) return 1;
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr) return 0;
  const int k1 = g1->kind();
  const int k2 = g2->kind();
  const int k3 = g3->kind();
  switch (constraint_kind) {
    case MIDPOINT:
      // The point must be the third argument, between two points or two lines. The automatic table
      // below takes the point in any position.
      return k3 == POINT && k1 == k2 && (k1 == POINT || k1 == LINE);
    case EQUAL_RELATIVE_TRANSFORM:
      if (k3 != RELATIVE_TRANSFORM) return 0;
      // Once either side is a parametric copy, only the shared source curve counts and the kinds
      // are not compared.
      if (g1->is_copy_parametric() || g2->is_copy_parametric()) return same_source_curve(g1, g2);
      return k1 == k2 && k1 >= POINT && k1 < SCALABLE_SET;
    case ARC_LENGTH:
      return k3 == CIRCLE && k1 == POINT && k2 == POINT;
    case SYMMETRIC:
      // Two geometries with the same source curve are refused before their kinds are looked at.
      if (k3 != LINE || same_source_curve(g1, g2)) return 0;
      return common_three_geometry_test(g1, g2);
    case PATTERNED:
      if (k3 != LINEAR_PATTERN && k3 != CIRCULAR_PATTERN) return 0;
      // A parametric copy may be paired with any non-ellipse curve kind, on either side. If
      // neither order fits, the same-kind rule decides.
      if (g1->is_copy_parametric() && is_patterned_curve(k2)) return 1;
      if (g2->is_copy_parametric() && is_patterned_curve(k1)) return 1;
      return common_three_geometry_test(g1, g2);
    default:
      return 0;
  }
}

int zrv2_equal_distance_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3,
                              ZRV2_geometry* g4) {
  if (constraint_kind != EQUAL_DISTANCE) return 0;
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr || g4 == nullptr) return 0;
  // The same pair given twice, in either order, would equate a distance with itself: (A, B) with
  // (B, A) gives 0, while (A, B) with (A, C) goes on to the reference kind test.
  if ((g1 == g3 && g2 == g4) || (g1 == g4 && g2 == g3)) return 0;
  return zrv2_reference_kinds_plain(g1, g2) && zrv2_reference_kinds_plain(g3, g4);
}

// Stricter than the general table: two POINTs fail both CONCENTRIC and COINCIDENT here.
int zrv2_autocon_kind_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2) {
  if (g1 == nullptr || g2 == nullptr) return 0;
  if (g1->kind() == SET || g2->kind() == SET) return 0;
  const OrderedPair p(g1, g2);
  const int L = p.L;
  const int H = p.H;
  switch (constraint_kind) {
    case CONCENTRIC:
      return is_point_circle_or_ellipse(L) && is_point_circle_or_ellipse(H) && !(L == POINT && H == POINT);
    case PARALLEL:
    case PERPENDICULAR:
      return zrv2_has_direction_kind(L) && zrv2_has_direction_kind(H);
    case COINCIDENT:
      return L == POINT && H != POINT && H != CIRCULAR_PATTERN;
    case TANGENT:
    case NORMAL:
      return L != POINT && is_round_or_curve(H);
    case IDENTICAL:
      // Testing L alone excludes PARAMETRIC, because at this point H is the same kind or both are
      // circle kinds.
      return (L == H || (zrv2_is_circle_kind(L) && zrv2_is_circle_kind(H))) && L != PARAMETRIC;
    case EQUAL_RADIUS:
      return zrv2_is_circle_kind(L) && zrv2_is_circle_kind(H);
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
      return L == ELLIPSE && H == ELLIPSE;
    default:
      return 0;
  }
}

int zrv2_autocon_three_geometry_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3) {
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr) return 0;
  const int k1 = g1->kind();
  const int k2 = g2->kind();
  const int k3 = g3->kind();
  switch (constraint_kind) {
    case SYMMETRIC:
      return k3 == LINE && k1 == k2;
    case MIDPOINT: {
      const int points = (k1 == POINT) + (k2 == POINT) + (k3 == POINT);
      const int lines = (k1 == LINE) + (k2 == LINE) + (k3 == LINE);
      return points == 3 || (points == 1 && lines == 2);
    }
    default:
      return 0;
  }
}

int zrv2_autocon_equal_distance_valid(int constraint_kind, ZRV2_geometry* g1, ZRV2_geometry* g2, ZRV2_geometry* g3,
                                      ZRV2_geometry* g4) {
  if (constraint_kind != EQUAL_DISTANCE) return 0;
  if (g1 == nullptr || g2 == nullptr || g3 == nullptr || g4 == nullptr) return 0;
  return g1->is_related_pair(g2) && g3->is_related_pair(g4);
}

// Switches on this geometry's kind and then limits the kind of the other. Points and lines pair
// freely, circles need coinciding reference points, and curves pair only with offsets over the
// same base curve.
bool ZRV2_geometry::is_related_pair(ZRV2_geometry* other) {
  if (other == nullptr) return false;
  const int k = other->kind();
  // The tolerance within which the reference points in the circle cases count as coinciding.
  const double l = zrv2_linear_resolution(context);
  switch (kind()) {
    case POINT:
      return k == POINT || k == LINE || (k == CIRCLE && reference_points_coincide(other, l));
    case LINE:
      return k == POINT || k == LINE;
    case CIRCLE:
      return (k == POINT || k == CIRCLE) && reference_points_coincide(other, l);
    case ELLIPSE:
      return k == OFFSET_ELLIPSE && other->base_curve() == this;
    case PARAMETRIC:
    case SPLINE:
    case CONIC:
      return k == OFFSET_PARAMETRIC && other->base_curve() == this;
    case OFFSET_PARAMETRIC:
      return (k == PARAMETRIC || k == SPLINE || k == CONIC || k == OFFSET_PARAMETRIC) && same_base_curve(this, other);
    case OFFSET_ELLIPSE:
      return (k == ELLIPSE || k == OFFSET_ELLIPSE) && same_base_curve(this, other);
    default:
      return false;
  }
}

// Most constraint kinds have a fixed count. A few depend on this geometry's kind, and what is left
// over is judged by the pair at the end, the only place where `other` is read.
int ZRV2_geometry::constraint_freedom_count(ZRV2_geometry* other, int constraint_kind) {
  const int k = kind();
  // A code range with both ends included: a kind numbered between ELLIPSE and CONIC gets 3 in the
  // symmetry and pattern cases.
  const bool ellipse_to_conic = k >= ELLIPSE && k <= CONIC;
  switch (constraint_kind) {
    case DISTANCE:
    case ANGLE:
    case RADIUS:
    case PARALLEL:
    case PERPENDICULAR:
    case TANGENT:
    case IDENTICAL:
    case SYMMETRIC:
    case MAJOR_RADIUS:
    case MINOR_RADIUS:
    case EQUAL_RADIUS:
    case EQUAL_DISTANCE:
    case MIDPOINT:
    case DEPENDENCE:
    case EQUAL_PARAMETER:
    case NORMAL:
    case EQUAL_DIRECTION:
    case EQUAL_CURVATURE:
    case SIMPLE_DEPENDENCE:
    case CURVE_LENGTH:
    case ARC_LENGTH:
    case EQUAL_MAJOR_RADIUS:
    case EQUAL_MINOR_RADIUS:
    case PARAMETER_VALUE:
    case MIDSTAR_END:
    case MIDSTAR_CEN:
    case DERIV1_DIR:
    case DERIV1_LEN:
    case CURVATURE:
    case DERIVATIVE1X:
    case DERIVATIVE1Y:
    case DERIVATIVE2X:
    case DERIVATIVE2Y:
    case PATT2D_EQ_LINK:
    case EQUAL_ANGLE:
      return 1;
    case CONCENTRIC:
    case PATTERNED:
    case EQUAL_FIRST_DERIVATIVE:
    case EQUAL_SECOND_DERIVATIVE:
    case DIRECTED_DISTANCE:
    case DERIVATIVE1:
    case DERIVATIVE2:
    case CP_DEPENDENCE:
      return 2;
    case HXB_OFFSET:
    case HXB_LOOP_LENGTH:
    case HXB_LOOP_AREA:
      // A negative answer cannot be a count, so a caller that adds counts up has to treat it apart
      // from the 0 of the next group.
      return -1;
    case EQUAL_RELATIVE_TRANSFORM:
    case HXB_LOOP_SPOKE:
    case RESOLVING_DEPENDENCE:
      return 0;
    case SYMMETRY:
    case AXIS_SYMMETRY:
    case EQUAL_RELATIVE_TRANSFORM_END:
    case EQUAL_RELATIVE_TRANSFORM_CEN:
      // An ELLIPSE gives 3, an offset kind 1 and the remaining kinds 2. PATTERN below differs for
      // the offsets, which get 3 there.
      if (ellipse_to_conic) return 3;
      return is_offset_kind(k) ? 1 : 2;
    case PATTERN:
      return (ellipse_to_conic || is_offset_kind(k)) ? 3 : 2;
    case PATT2D_INT:
      switch (k) {
        case POINT:
        case LINE:
          return 2;
        case CIRCLE:
          return 3;
        case ELLIPSE:
          return 5;
        default:
          return 1;
      }
    default:
      break;
  }
  // COINCIDENT, the pattern and set value kinds and unknown codes: by the pair.
  if (other == nullptr) return 1;
  const int ko = other->kind();
  if (k == ko) {
    // Handled before the lookup, so two LINEs count 1 whatever zrv2_geometry_freedom_count holds
    // for a line.
    if (k == LINE) return 1;
    // When kind() and kind_field() of the other geometry disagree, the count is looked up by
    // kind_field().
    if (ko != other->kind_field()) return zrv2_geometry_freedom_count(other->kind_field());
    return zrv2_geometry_freedom_count(k);
  }
  // The two circle kinds differ in code but match in both centre coordinates and the radius, hence
  // 3. Other mixed pairs, such as a point on a line, count 1.
  if ((k == CIRCLE && ko == FIXED_RADIUS_CIRCLE) || (k == FIXED_RADIUS_CIRCLE && ko == CIRCLE)) return 3;
  return 1;
}
