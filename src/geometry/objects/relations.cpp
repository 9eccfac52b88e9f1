// Relation tests, kind classes and the geometry order.

#include "geometry/objects/relations.h"

#include <cmath>

#include "foundation/values/vector_values.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/point_line_circle.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

// These functions answer geometric questions about pairs and triples of geometries, such as order,
// parallelism, identity, symmetry and equal distance. They read positions and directions with the
// current transform applied, so an answer holds only for the present state of the solve. The
// broader tests are built from the simple ones: identity and symmetry first match the kinds, then
// combine coincidence, parallelism and radius checks with the caller's linear and angular
// tolerances. A null geometry argument makes the relation tests answer false and the order answer
// a tie.
V ref_point(ZRV2_geometry* g) {
  V v;
  return g->reference_point(v, 1);
}
V ref_direction(ZRV2_geometry* g) {
  V v;
  return g->reference_direction(v, 1);
}
V line_point_of(ZRV2_geometry* g) {
  V v;
  return g->line_point(v, 1);
}
V line_direction_of(ZRV2_geometry* g) {
  V v;
  return g->line_direction(v, 1);
}
using zrv2_vec::minus;
// A null geometry passes on a null context instead of being dereferenced.
double context_angular(const ZRV2_geometry* g) { return zrv2_angular_resolution(g != nullptr ? g->context : nullptr); }
// Guards the vectors that are about to be normalised, where a length this small gives no usable
// direction.
bool is_zero(const V& v) { return V::length(v) < zrv2_zero_length(); }

// Rank of a kind in the geometry order; -1 for kinds that the order puts first.
int order_rank(int kind) {
  // Kinds sharing a rank are separated later in compare_order, by geometric keys or sequence
  // numbers. The rank numbers matter only relative to one another.
  switch (kind) {
    case POINT:
      return 0;
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      return 1;
    case LINE:
      return 2;
    case SCALABLE_SET:
    case UNI_SCALABLE_SET:
    case SET:
      return 3;
    case LINEAR_PATTERN:
    case RELATIVE_TRANSFORM:
      return 4;
    case CIRCULAR_PATTERN:
      return 5;
    case ELLIPSE:
      return 6;
    case PARAMETRIC:
      return 7;
    case SPLINE:
    case CONIC:
      return 8;
    case OFFSET_ELLIPSE:
      return 9;
    case OFFSET_PARAMETRIC:
      return 10;
    default:
      return -1;
  }
}

// 1 when a exceeds b by more than tol, -1 when it falls short by more than tol, else 0.
int compare_within(double a, double b, double tol) {
  // The tolerance forms a band around b: with b = 4.9 and tol = 0.2, a = 5.0 ties while a = 5.3
  // gives 1.
  if (a > b + tol) return 1;
  if (a < b - tol) return -1;
  return 0;
}

}  // namespace

// ---- Kind classes ----

bool zrv2_is_circle_kind(int kind) { return zrv2_kinds::is_circle_kind(kind); }

// The range test relies on the numbering of the kinds: whatever is numbered from ELLIPSE to CONIC
// belongs to this class. Linear patterns count here but offset kinds do not, the reverse of
// has_direction_or_curve_kind.
bool zrv2_has_direction_kind(int kind) {
  return kind == LINE || (kind >= ELLIPSE && kind <= CONIC) || kind == LINEAR_PATTERN;
}

bool zrv2_is_offset_kind(int kind) { return zrv2_kinds::is_offset_kind(kind); }

bool ZRV2_geometry::has_direction_or_curve_kind(int kind) {
  return kind == LINE || (kind >= ELLIPSE && kind <= CONIC) || zrv2_is_offset_kind(kind);
}

bool ZRV2_geometry::is_free_form_curve_kind(int kind) {
  return kind == PARAMETRIC || kind == SPLINE || zrv2_is_offset_kind(kind);
}

// ---- Order ----

int ZRV2_geometry::compare_order(ZRV2_geometry* other) {
  if (other == nullptr || other == this) return 0;
  const int k = kind();
  const int ko = other->kind();
  const int rank = order_rank(k);
  const int rank_other = order_rank(ko);
  // The lower rank answers 1, so a point (rank 0) against a circle (rank 1) gives 1 and the circle
  // against the point gives -1.
  if (rank != rank_other) return rank < rank_other ? 1 : -1;
  // Geometric keys only when both are of the kinds that have them, so that the answer is the same
  // from either side (a fixed-radius circle against a circle goes by sequence numbers).
  if (k < PARAMETRIC && ko < PARAMETRIC) {
    const double r = linear_resolution();
    const double a = angular_resolution();
    V p, q;
    // The ranks are already equal and LINE is alone in its rank, so other is a line too and can
    // answer line_point. The same reasoning covers the ellipse radii below.
    if (k == LINE) {
      line_point(p, 1);
      other->line_point(q, 1);
    } else {
      reference_point(p, 1);
      other->reference_point(q, 1);
    }
    // y is consulted only when x ties within the resolution. Here the larger coordinate answers 1:
    // x = 10 against x = 7 gives 1 whatever y says.
    int c = compare_within(p.x, q.x, r);
    if (c == 0) c = compare_within(p.y, q.y, r);
    if (c != 0) return c;
    if (k == CIRCLE) {
      c = compare_within(circle_radius(1), other->circle_radius(1), r);
      if (c != 0) return c;
    } else if (k == ELLIPSE) {
      c = compare_within(ellipse_major_radius(1), other->ellipse_major_radius(1), r);
      if (c == 0) c = compare_within(ellipse_minor_radius(1), other->ellipse_minor_radius(1), r);
      if (c != 0) return c;
    }
    if (k == LINE || k == ELLIPSE) {
      // Absolute values make the sense of the direction irrelevant, so (0.6, 0.8) and (-0.6, -0.8)
      // tie on this key.
      c = compare_within(std::fabs(ref_direction(this).x), std::fabs(ref_direction(other).x), a);
      if (c != 0) return c;
    }
  }
  // Equal sequence numbers tie: answering -1 both ways would break the strict weak order sorts need.
  if (sequence_number() == other->sequence_number()) return 0;
  // The last key is the sequence number, and the lower one answers 1.
  return sequence_number() < other->sequence_number() ? 1 : -1;
}

// ---- Simple relations ----

bool ZRV2_geometry::reference_points_coincide(ZRV2_geometry* g, double l) {
  if (g == nullptr) return false;
  return V::length(minus(ref_point(g), ref_point(this))) < l;
}

bool ZRV2_geometry::is_parallel_to(ZRV2_geometry* g, double w) {
  if (g == nullptr) return false;
  // For unit directions the cross product is the sine of the angle between them, so w bounds a
  // sine and opposite directions pass too. One degree apart gives about 0.0175.
  return std::fabs(V::cross(ref_direction(this), ref_direction(g))) < w;
}

bool ZRV2_geometry::is_perpendicular_to(ZRV2_geometry* g, double w) {
  if (g == nullptr) return false;
  // Here the dot product is the cosine, which is zero at a right angle.
  return std::fabs(V::dot(ref_direction(this), ref_direction(g))) < w;
}

// v is used at the length it comes with, so the result measures an angle only when v is a unit
// vector.
bool zrv2_is_parallel_to_direction(const ZRV2_vector_2d& v, ZRV2_geometry* g) {
  if (g == nullptr) return false;
  return std::fabs(V::cross(v, ref_direction(g))) < context_angular(g);
}

bool zrv2_is_perpendicular_to_direction(const ZRV2_vector_2d& v, ZRV2_geometry* g) {
  if (g == nullptr) return false;
  return std::fabs(V::dot(v, ref_direction(g))) < context_angular(g);
}

// v is normalised first, so any length will do. Perpendicular directions answer false, because the
// cosine has to exceed the angular resolution.
bool zrv2_same_sense_as_direction(const ZRV2_vector_2d& v, ZRV2_geometry* g) {
  if (g == nullptr) return false;
  V u;
  V::unit(u, v);
  return V::dot(u, ref_direction(g)) > context_angular(g);
}

// Answers 0 for not parallel or too short to tell, 1 for the same sense and 2 for opposite senses.
// For u = (2, 0) and v = (-3, 0) the unit vectors have cross product 0 and dot product -1, which
// gives 2.
int zrv2_parallel_sense(const ZRV2_vector_2d& u, const ZRV2_vector_2d& v, double l, double w) {
  const double lu = V::length(u);
  const double lv = V::length(v);
  // The zero-length test stands beside l because a caller may pass an l of zero, and the divisions
  // below need nonzero lengths.
  if (lu < l || lv < l || lu < zrv2_zero_length() || lv < zrv2_zero_length()) return 0;
  const V uu(u.x / lu, u.y / lu);
  const V vv(v.x / lv, v.y / lv);
  // Written as a negated comparison so that a NaN cross product also counts as not parallel.
  if (!(std::fabs(V::cross(uu, vv)) <= w)) return 0;
  return V::dot(uu, vv) > -w ? 1 : 2;
}

bool ZRV2_geometry::line_contains_point(const ZRV2_vector_2d& p) {
  // The cross product of the offset with a unit direction is the perpendicular distance to the
  // unbounded line. For a line through the origin along (1, 0), the point (5, 3) is 3 away.
  return std::fabs(V::cross(minus(p, line_point_of(this)), line_direction_of(this))) < linear_resolution();
}

// This geometry's kind alone decides which radii are compared, so g has to be of a kind that can
// answer the same queries. Kinds without a radius answer false.
bool ZRV2_geometry::equal_radii(ZRV2_geometry* g, double l) {
  if (g == nullptr) return false;
  if (zrv2_is_circle_kind(kind())) return std::fabs(circle_radius(1) - g->circle_radius(1)) < l;
  if (kind() == ELLIPSE) return equal_major_radius(g, l) && equal_minor_radius(g, l);
  return false;
}

bool ZRV2_geometry::equal_major_radius(ZRV2_geometry* g, double l) {
  if (g == nullptr || kind() != ELLIPSE) return false;
  return std::fabs(ellipse_major_radius(1) - g->ellipse_major_radius(1)) < l;
}

bool ZRV2_geometry::equal_minor_radius(ZRV2_geometry* g, double l) {
  if (g == nullptr || kind() != ELLIPSE) return false;
  return std::fabs(ellipse_minor_radius(1) - g->ellipse_minor_radius(1)) < l;
}

// ---- Identity ----

bool ZRV2_geometry::is_identical_to(ZRV2_geometry* g, double l, double w) {
  if (g == nullptr) return false;
  // The kinds of the original curves must agree, except that the two circle kinds may be mixed,
  // since a fixed radius does not change the shape.
  const int k1 = original_curve()->kind();
  const int k2 = g->original_curve()->kind();
  if (k1 != k2 && !(zrv2_is_circle_kind(k1) && zrv2_is_circle_kind(k2))) return false;
  int working = kind();
  // A parametric copy on either side sends the pair to the parametric comparison, whatever this
  // geometry's own kind is.
  if (is_copy_parametric() || g->is_copy_parametric()) working = PARAMETRIC;
  if (working > RELATIVE_TRANSFORM) return false;

  switch (working) {
    case POINT:
      return reference_points_coincide(g, l);
    case LINE:
      // One point is enough to measure the distance only because the lines are already known to be
      // parallel; their senses may differ.
      return is_parallel_to(g, w) && zrv2_distance_point_to_geometry(line_point_of(this), g) < l;
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      return reference_points_coincide(g, l) && equal_radii(g, l);
    case ELLIPSE:
      return reference_points_coincide(g, l) && equal_major_radius(g, l) && equal_minor_radius(g, l) &&
             is_parallel_to(g, w);
    case PARAMETRIC: {
      if (!is_parallel_to(g, w)) return false;
      // is_parallel_to accepts opposite senses, so the sign is tested separately: a parametric
      // curve is not identical to its reverse.
      if (!(V::dot(ref_direction(this), ref_direction(g)) > 0.0)) return false;
      if (!reference_points_coincide(g, l)) return false;
      double max1 = 0.0, min1 = 0.0, max2 = 0.0, min2 = 0.0;
      // limits fills the maximum before the minimum. Each curve is then evaluated at its own lower
      // limit, and the resulting vectors are normalised so that only direction and sense are
      // compared, not magnitude.
      limits(max1, min1);
      g->limits(max2, min2);
      V d1, d2;
      evaluate(min1, nullptr, &d1, nullptr, 1, 2);
      g->evaluate(min2, nullptr, &d2, nullptr, 1, 2);
      V u1, u2;
      V::unit(u1, d1);
      V::unit(u2, d2);
      return V::dot(u1, u2) > 0.0 && std::fabs(V::cross(u1, u2)) < w;
    }
    case SPLINE: {
      // Masking out bit 2 refuses the values 0 and 2. In splines_coincide 2 goes with reversed
      // splines, whose control points would not match index by index as the loop below expects.
      if ((spline_compatibility(g) & ~2) == 0) return false;
      const int n = spline_control_point_count();
      for (int i = 0; i < n; ++i) {
        V a, b;
        spline_control_point(a, i, 1);
        g->spline_control_point(b, i, 1);
        if (V::length(minus(a, b)) > l) return false;
      }
      return true;
    }
    case CONIC: {
      // Either both conics have a rho or neither does, and it is compared with the angular
      // tolerance w. The control points then have to match in number and, one by one, in position.
      const bool rho = conic_has_rho();
      if (rho != g->conic_has_rho()) return false;
      if (rho && std::fabs(conic_rho() - g->conic_rho()) > w) return false;
      const int n = conic_control_point_count();
      if (n != g->conic_control_point_count()) return false;
      for (int i = 0; i < n; ++i) {
        V a, b;
        conic_control_point(a, i, 1);
        g->conic_control_point(b, i, 1);
        if (V::length(minus(a, b)) > l) return false;
      }
      return true;
    }
    case LINEAR_PATTERN:
      // Pattern values are compared with the linear tolerance here and with the angular tolerance
      // for circular patterns.
      return is_parallel_to(g, w) && std::fabs(pattern_value(1) - g->pattern_value(1)) <= l;
    case CIRCULAR_PATTERN:
      return reference_points_coincide(g, l) && std::fabs(pattern_value(1) - g->pattern_value(1)) <= w;
    case OFFSET_PARAMETRIC:
    case OFFSET_ELLIPSE: {
      ZRV2_geometry* base = base_curve();
      ZRV2_geometry* base_g = g->base_curve();
      // A geometry that is its own base has no base curve to compare (and would recurse forever).
      if (base == nullptr || base_g == nullptr || base == this || base_g == g) return false;
      // The recursion compares the base curves with the same tolerances and, for an offset of an
      // offset, works down one base at a time before the distances are compared.
      return base->is_identical_to(base_g, l, w) && std::fabs(offset_distance(1) - g->offset_distance(1)) < l;
    }
    default:
      return false;
  }
}

bool ZRV2_geometry::splines_coincide(ZRV2_geometry* g, double l, double w) {
  if (g == nullptr || kind() != SPLINE || g->kind() != SPLINE || !is_parallel_to(g, w)) return false;
  const int compatibility = spline_compatibility(g);
  const bool same_sense = V::dot(ref_direction(this), ref_direction(g)) > 0.0;
  const int n = spline_control_point_count();
  const int n_g = g->spline_control_point_count();
  // Compatibility 1 needs matching directions and 2 needs opposing ones; any other pairing means
  // the splines do not coincide.
  bool reversed;
  if (compatibility == 1 && same_sense) reversed = false;
  else if (compatibility == 2 && !same_sense) reversed = true;
  else return false;
  if (reversed && n != n_g) return false;
  for (int i = 0; i < n; ++i) {
    // Reversed splines are matched end to start: with four points, i = 0 is compared with j = 3
    // and i = 3 with j = 0.
    const int j = reversed ? n_g - 1 - i : i;
    if (j < 0 || j >= n_g) return false;
    V a, b;
    spline_control_point(a, i, 1);
    g->spline_control_point(b, j, 1);
    if (!(V::length(minus(a, b)) < l)) return false;
  }
  return true;
}

// The distance is written only when a point is measured against a geometry of another kind. For
// equal kinds, or a pair without a point, the caller's value stays as it was, so it should be
// initialised beforehand.
bool ZRV2_geometry::is_coincident_with(ZRV2_geometry* g, double* distance, double l, double w) {
  if (g == nullptr) return false;
  if (kind() == g->kind()) return is_identical_to(g, l, w);
  // Sorting the pair by kind number lets the point be on either side of the call.
  ZRV2_geometry* low = kind() < g->kind() ? this : g;
  ZRV2_geometry* high = low == this ? g : this;
  if (low->kind() != POINT) return false;
  V p;
  low->point_position(p, 1);
  const double d = zrv2_distance_point_to_geometry(p, high);
  if (distance != nullptr) *distance = d;
  return d < l;
}

// Compares no more than the reference kind covers. For kind 0 only the reference points count, so
// a point matches a circle centred on it and circles of different radii match; for kind 1 parallel
// lines match however far apart they are.
bool ZRV2_geometry::matches_by_reference_kind(ZRV2_geometry* g) {
  if (g == nullptr) return false;
  const int rk = reference_kind();
  if (rk != g->reference_kind()) return false;
  switch (rk) {
    case 0:
      return reference_points_coincide(g, linear_resolution());
    case 1:
      return is_parallel_to(g, angular_resolution());
    case 3:
      return is_identical_to(g, linear_resolution(), angular_resolution());
    default:
      return false;
  }
}

// ---- Distances between pairs ----

bool ZRV2_geometry::equidistant_from(ZRV2_geometry* g, ZRV2_geometry* t, double l) {
  if (g == nullptr || t == nullptr || kind() != g->kind()) return false;
  const V pt = ref_point(t);
  // The tolerance for points is doubled because two measured lengths enter the difference. Lines
  // are held to l itself.
  if (kind() == POINT)
    return std::fabs(V::length(minus(ref_point(this), pt)) - V::length(minus(ref_point(g), pt))) < 2.0 * l;
  if (kind() == LINE) return std::fabs(zrv2_distance_point_to_line(pt, this) - zrv2_distance_point_to_line(pt, g)) < l;
  return false;
}

namespace {

// Distance of a pair as the equal-distance test measures it; false when it cannot be measured.
bool pair_distance(ZRV2_geometry* x, ZRV2_geometry* y, double w, double& out) {
  if (x->kind() == LINE && y->kind() == LINE) {
    // Lines that are not parallel have no single distance between them, so the pair is reported as
    // not measurable.
    if (!x->is_parallel_to(y, w)) return false;
    out = zrv2_distance_point_to_geometry(line_point_of(x), y);
    return true;
  }
  if (x->base_curve() == y->base_curve()) {
    // Two offsets of one base curve are separated by the difference of their offset distances: 3
    // and 8 give 5, with no closest-point search.
    out = std::fabs(x->offset_distance(1) - y->offset_distance(1));
    return true;
  }
  V on_y, on_x;
  int unsupported = 0;
  zrv2_closest_points(on_y, on_x, x, y, &unsupported);
  if (unsupported != 0) return false;
  out = V::length(minus(on_y, on_x));
  return true;
}

}  // namespace

// Compares the distance between this geometry and g with the distance between g2 and g3. If either
// cannot be measured, the answer is false and not an assumed match.
bool ZRV2_geometry::equal_pair_distances(ZRV2_geometry* g, ZRV2_geometry* g2, ZRV2_geometry* g3, double l, double w) {
  if (g == nullptr || g2 == nullptr || g3 == nullptr) return false;
  double d1 = 0.0, d2 = 0.0;
  if (!pair_distance(this, g, w, d1) || !pair_distance(g2, g3, w, d2)) return false;
  return std::fabs(d1 - std::fabs(d2)) < l;
}

bool ZRV2_geometry::same_side_collinear(ZRV2_geometry* g1, ZRV2_geometry* g2) {
  if (g1 == nullptr || g2 == nullptr) return false;
  const V origin = ref_point(this);
  const V p = minus(ref_point(g1), origin);
  const V q = minus(ref_point(g2), origin);
  const double two_r = 2.0 * linear_resolution();
  // A point closer to the origin than twice the linear resolution has no reliable direction, so no
  // side can be decided.
  if (is_zero(p) || is_zero(q) || V::length(p) < two_r || V::length(q) < two_r) return false;
  V up, uq;
  V::unit(up, p);
  V::unit(uq, q);
  if (std::fabs(V::cross(up, uq)) > angular_resolution()) return false;
  // Collinear points also pass the cross product test from opposite sides; the dot product
  // separates them. From the origin, (2, 0) and (5, 0) answer true, while (2, 0) and (-5, 0) give
  // -1 and answer false.
  return V::dot(up, uq) > 0.0;
}

bool ZRV2_geometry::parallel_line_distance(ZRV2_geometry* g, double& distance) {
  // Cleared first, so a false answer leaves a distance of 0 and not an old value.
  distance = 0.0;
  if (g == nullptr || kind() != LINE || g->kind() != LINE) return false;
  const double a = angular_resolution();
  if (!is_parallel_to(g, a)) return false;
  const V d1 = line_direction_of(this);
  const V d2 = line_direction_of(g);
  V m(0.5 * (d1.x + d2.x), 0.5 * (d1.y + d2.y));
  // Opposite directions cancel in the mean, so half their difference is used instead. For (1, 0)
  // and (-1, 0) the mean is zero and m becomes (1, 0); a point offset of (4, 3) then gives a
  // distance of 3.
  if (V::length(m) < a) m.assign(0.5 * (d1.x - d2.x), 0.5 * (d1.y - d2.y));
  distance = std::fabs(V::cross(minus(line_point_of(this), line_point_of(g)), m));
  return true;
}

// ---- Symmetry ----

bool ZRV2_geometry::is_symmetric_position(ZRV2_geometry* g, ZRV2_geometry* axis, double l) {
  if (g == nullptr || axis == nullptr) return false;
  const V q = line_point_of(axis);
  const V u = line_direction_of(axis);
  switch (kind()) {
    case POINT:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      // Each cross product is a signed distance from the axis, and mirrored positions have
      // opposite signs: 3 and -3 sum to 0. A shift along the axis goes unnoticed here;
      // is_symmetric_direction catches it.
      return std::fabs(V::cross(minus(ref_point(this), q), u) + V::cross(minus(ref_point(g), q), u)) < 2.0 * l;
    case LINE: {
      V image;
      // Only the mirrored point is tested for lying on g; the angle between the lines is left to
      // is_symmetric_direction.
      zrv2_mirror_point_about_line(image, line_point_of(this), axis);
      return std::fabs(V::cross(minus(image, line_point_of(g)), line_direction_of(g))) < 2.0 * l;
    }
    case ELLIPSE: {
      V c, cg, image;
      ellipse_center(c, 1);
      g->ellipse_center(cg, 1);
      zrv2_mirror_point_about_line(image, c, axis);
      return V::length(minus(image, cg)) < 2.0 * l;
    }
    case SPLINE:
    case CONIC:
      // No position is compared for these kinds; is_symmetric_to works on their control points
      // instead.
      return true;
    default:
      return false;
  }
}

bool ZRV2_geometry::is_symmetric_direction(ZRV2_geometry* g, ZRV2_geometry* axis, double w) {
  if (g == nullptr || axis == nullptr) return false;
  switch (kind()) {
    case POINT:
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE: {
      const V d = minus(ref_point(this), ref_point(g));
      // Points that practically coincide have no connecting direction and count as symmetric.
      // Otherwise the line joining them has to be perpendicular to the axis.
      if (!(V::length(d) > size_tolerance())) return true;
      V u;
      V::unit(u, d);
      return std::fabs(V::dot(u, line_direction_of(axis))) < w;
    }
    case LINE:
    case ELLIPSE: {
      V m;
      zrv2_mirror_direction_about_line(m, ref_direction(this), axis);
      // Halving the mirrored direction halves the cross product, so for unit directions the sine
      // of the angle may reach twice w before the test fails.
      return std::fabs(V::cross(V(0.5 * m.x, 0.5 * m.y), ref_direction(g))) < w;
    }
    default:
      return false;
  }
}

bool ZRV2_geometry::is_symmetric_to(ZRV2_geometry* g, ZRV2_geometry* axis, double l, double w) {
  if (g == nullptr || axis == nullptr) return false;
  const int k = kind();
  if (k != g->kind() && !(zrv2_is_circle_kind(k) && zrv2_is_circle_kind(g->kind()))) return false;
  V image;
  switch (k) {
    case POINT:
      zrv2_mirror_point_about_line(image, ref_point(this), axis);
      // Comparing the full image covers position across and along the axis in one step, with the
      // same doubled tolerance as the position test.
      return V::length(minus(image, ref_point(g))) < 2.0 * l;
    case LINE: {
      // The temporary holds the transformed mirror; its own records are the identity.
      ZRV2_line mirror(*g, *axis, solve_state, context);
      return is_identical_to(&mirror, l, w);
    }
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      zrv2_mirror_point_about_line(image, ref_point(this), axis);
      return V::length(minus(image, ref_point(g))) < 2.0 * l && equal_radii(g, l);
    case ELLIPSE:
      return is_symmetric_position(g, axis, l) && is_symmetric_direction(g, axis, w) && equal_major_radius(g, l) &&
             equal_minor_radius(g, l);
    case SPLINE: {
      // The same compatibility filter as in is_identical_to: the loop mirrors control point i and
      // expects it at index i of g.
      if ((spline_compatibility(g) & ~2) == 0) return false;
      const int n = spline_control_point_count();
      for (int i = 0; i < n; ++i) {
        V a, b;
        spline_control_point(a, i, 1);
        g->spline_control_point(b, i, 1);
        zrv2_mirror_point_about_line(image, a, axis);
        if (!(V::length(minus(image, b)) < 2.0 * l)) return false;
      }
      return true;
    }
    case CONIC: {
      // Mirroring does not alter rho, so it is compared directly before any control point is
      // mirrored.
      if (conic_has_rho() && std::fabs(conic_rho() - g->conic_rho()) > w) return false;
      const int n = conic_control_point_count();
      for (int i = 0; i < n; ++i) {
        V a, b;
        conic_control_point(a, i, 1);
        g->conic_control_point(b, i, 1);
        zrv2_mirror_point_about_line(image, a, axis);
        if (!(V::length(minus(image, b)) < 2.0 * l)) return false;
      }
      return true;
    }
    default:
      return false;
  }
}

bool ZRV2_geometry::is_pattern_member_image(ZRV2_geometry* g, ZRV2_geometry* pattern, int n, double l, double w) {
  // Member 0 is the original and not an image of it, so n = 0 is refused.
  if (g == nullptr || pattern == nullptr || n == 0) return false;
  const int k = kind();
  if (k != g->kind() && !(zrv2_is_circle_kind(k) && zrv2_is_circle_kind(g->kind()))) return false;
  if (!pattern->is_pattern_image(this, g, n, l, w)) return false;
  if (!pattern->pattern_distance_check(this, g, n, l, w)) return false;
  // The pattern's checks use the caller's tolerances, but the sizes are compared with this
  // geometry's own linear resolution.
  const double r = linear_resolution();
  if (zrv2_is_circle_kind(k)) return equal_radii(g, r);
  if (k == ELLIPSE) return equal_major_radius(g, r) && equal_minor_radius(g, r);
  return true;
}

// The three lengths are written even when the answer is false because a point falls on the origin;
// cross and dot are set only on success. With offsets (3, 0) and (0, 4) the lengths are 3, 4 and
// 5, cross is 1 and dot is 0.
bool ZRV2_geometry::reference_triangle(ZRV2_geometry* g1, ZRV2_geometry* g2, double& length_p, double& length_q,
                                       double& length_pq, double& cross, double& dot) {
  if (g1 == nullptr || g2 == nullptr) return false;
  const V origin = ref_point(this);
  const V p = minus(ref_point(g1), origin);
  const V q = minus(ref_point(g2), origin);
  length_p = V::length(p);
  length_q = V::length(q);
  length_pq = V::length(minus(p, q));
  if (is_zero(p) || is_zero(q)) return false;
  V up, uq;
  V::unit(up, p);
  V::unit(uq, q);
  cross = V::cross(up, uq);
  dot = V::dot(up, uq);
  return true;
}

// A pair that the closest-point search does not support also answers false, so false does not
// prove that the geometries are apart.
bool zrv2_geometries_touch(ZRV2_geometry* g, ZRV2_geometry* other, double l) {
  if (g == nullptr || other == nullptr) return false;
  V a, b;
  int unsupported = 0;
  zrv2_closest_points(a, b, g, other, &unsupported);
  if (unsupported != 0) return false;
  return V::length(minus(a, b)) < l;
}
