// Placements of one body by two records: the intersections of two circles, of a circle and a line,
// the lines at given distances from two points and the point at given distances from two lines. The
// rigid family may turn the body, the translating family only moves it.
#include <cmath>
#include <memory>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_values.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/copy_geometry.h"
#include "geometry/objects/geometry.h"
#include "resolve/circle_codes.h"
#include "resolve/record_services.h"
#include "resolve/record_frame.h"
#include "resolve/resolve_record.h"
#include "zrv/zrv_enums.h"

using R = ZRV2_resolve_record;
using V = ZRV2_vector_2d;

namespace {

V operator+(const V& a, const V& b) { return V(a.x + b.x, a.y + b.y); }
V operator-(const V& a, const V& b) { return V(a.x - b.x, a.y - b.y); }
V operator*(double k, const V& a) { return V(k * a.x, k * a.y); }
using zrv2_vec::cross;
using zrv2_vec::dot;

bool usable(const R* r) { return r != nullptr && r->geometry_a != nullptr && r->geometry_b != nullptr; }

// Distance to reach from an explicit-sign circle pair: the sum of the radii on the positive side,
// the difference otherwise; `fallback` when the record is not such a pair.
double explicit_circle_distance(const R* r, int radius_given, double radius, double fallback) {
  if (zrv2_record_signs_explicit(r) == 0) return fallback;
  if (r->geometry_a->kind() != CIRCLE || r->geometry_b->kind() != CIRCLE) return fallback;
  // A given radius replaces only A's; B's is read from its geometry. Radii 5 and 2 give 7 on the
  // positive side and 3 on the negative.
  const double ra = radius_given != 0 ? radius : r->geometry_a->circle_radius(1);
  const double rb = r->geometry_b->circle_radius(1);
  return !zrv2_record_negative_side(r) ? rb + ra : std::fabs(ra - rb);
}

// Signed values of the translating line placements.
double translating_line_target(const R* r) {
  if (zrv2_record_signs_explicit(r) == 0) return zrv2_record_half_space_sign(r);
  // The value's own sign is dropped and the two negations cancel: -5 on the negative side with the
  // reversed flag ends as +5.
  double a = std::fabs(r->value);
  if (zrv2_record_negative_side(r)) a = -a;
  if (r->data->test_flag(R::kReversedExplicitSign)) a = -a;
  return a;
}

}  // namespace

// Reduces the pair to one unknown, the new place of A2's reference point: it must lie on a circle
// of radius h about q2 and on one of radius g about q1s. Returns 0 when these do not meet, 1 for a
// single answer such as a tangency or a common centre, and 2 after choosing between two crossings.
int R::translate_point_by_two_point_distances(R* second, int code, ZRV2_transform_2d& t, int radius_given,
                                              double radius) {
  if (!usable(this) || !usable(second)) return 0;
  const zrv2_record_tolerances tol = zrv2_record_tolerances_of(this);
  const double lin = tol.linear;
  const V p1 = zrv2_current_point(geometry_a), p2 = zrv2_current_point(second->geometry_a);
  const V q1 = zrv2_current_point(geometry_b), q2 = zrv2_current_point(second->geometry_b);
  const V q1s = q1 - (p1 - p2);  // the first centre carried into A2's frame
  const int k = code - 1;
  bool s0 = (k & 1) != 0;
  // A negative value still counts by its size as a distance but reverses the turning sense asked
  // for; two negative values cancel.
  if (value < 0.0) s0 = !s0;
  if (second->value < 0.0) s0 = !s0;
  double g = std::fabs(value), h = std::fabs(second->value);
  g = explicit_circle_distance(this, radius_given, radius, g);
  h = explicit_circle_distance(second, radius_given, radius, h);
  if (!std::isfinite(g) || !std::isfinite(h)) return 0;
  const double dist = V::length(q1s - q2);

  if (dist < lin) {  // concentric: only equal radii meet, at the point nearest A2
    if (std::fabs(g - h) > lin) return 0;
    t.translate((q2 - h * zrv2_unit_of(q2 - p2)) - p2);
    return 1;
  }
  if (dist - lin > g + h || std::fabs(g - h) > dist + lin) return 0;

  const bool touching = dist + lin > g + h || std::fabs(g - h) > dist - lin;
  double bheight = 0.0;
  if (!touching) {
    // Height of the crossings over the centre line divided by dist, since across has length dist,
    // not 1. For g = 3, h = 4, dist = 5 it is sqrt(2 * 4 * 6 * 12 / 2500) = 0.48, and 0.48 * 5 =
    // 2.4. Touching circles keep 0, so rounding cannot put a negative product under the root.
    const double t4 = dist * dist * dist * dist;
    bheight = std::sqrt((h + g - dist) * (g - h + dist) * (h - g + dist) * (dist + h + g) / (4.0 * t4));
  }
  const double rho = (g * g - h * h) / (dist * dist);
  // Weights that place the foot of the crossings on the centre line. With the same numbers rho =
  // -7 / 25 = -0.28, so q2 weighs 0.36 and q1s 0.64, which puts the foot 1.8 from q1s; 1.8 and 2.4
  // give back g = 3.
  const double dd = (1.0 + rho) / 2.0, ii = (1.0 - rho) / 2.0;
  const V foot = ii * q1s + dd * q2;
  const V across = zrv2_normal_of(q1s - q2);
  const V u_plus = (foot + bheight * across) - p2;
  const V u_minus = (foot - bheight * across) - p2;

  bool flag3 = false;
  if (geometry_c != nullptr) {
    const V dir = zrv2_current_line_direction(geometry_c);
    // True when the present order of the centres along the C line disagrees with bit 2 of the
    // code; the two crossings then trade places below.
    flag3 = (dot(q1s - q2, dir) > tol.angular) != ((k & 4) != 0);
  }

  if (touching) {
    const auto fits = [&](const V& u) {
      return std::fabs(V::length(p1 + u - q1) - g) <= lin && std::fabs(V::length(p2 + u - q2) - h) <= lin;
    };
    V u = u_plus;
    const double s = V::length(p1 + u - q1);
    if (std::fabs(s - g) > lin) u = u_plus - (s - g) * zrv2_unit_of(p1 - q1);
    const double y = V::length(p2 + u - q2);
    if (std::fabs(y - h) > lin) u = u_plus - (y - h) * zrv2_unit_of(p2 - q2);
    if (fits(u)) {
      t.translate(u);
      return 1;
    }
    if (std::fabs(g - h) <= dist - lin) return 0;
    // Internal tangency: the point on the centre line beyond the smaller circle.
    const V mid = 0.5 * (q1 + q2);
    // With p1 and p2 together, q1 at 0, q2 at 5, g = 8 and h = 3, the middle 2.5 plus 5.5 gives 8,
    // which is 8 from q1 and 3 from q2.
    const V along = ((g + h) / 2.0) * zrv2_unit_of(q2 - q1);
    u = g > h ? (mid - p1) + along : (mid - p1) - along;
    t.translate(u);
    return fits(u) ? 1 : 0;
  }

  V chosen;
  const V pair = p1 - p2, span = q1 - q2;
  // Parallel segments are told apart by the side of the q1-q2 line on which the moved midpoint
  // lies, the test behind bit 1 in code_point_point_point. Other pairs use the turning sense of
  // bit 0, after the sign flips above.
  if (std::fabs(cross(span, pair)) < tol.angular && V::length(span) > lin && V::length(pair) > lin) {
    const V mp = 0.5 * (p1 + p2);
    chosen = (cross(mp + u_plus - q1, span) < 0.0) == ((k & 2) != 0) ? u_plus : u_minus;
  } else {
    const bool s = cross(zrv2_unit_of(p1 + u_plus - q1), zrv2_unit_of(p2 + u_plus - q2)) < -tol.angular;
    if (s == s0) chosen = flag3 ? u_minus : u_plus;
    else chosen = flag3 ? u_plus : u_minus;
  }
  t.translate(chosen);
  return 2;
}

int R::place_point_by_two_point_distances(R* second, int code, ZRV2_transform_2d& t, int radius_given, double radius) {
  if (!usable(this) || !usable(second)) return 0;
  const zrv2_record_tolerances tol = zrv2_record_tolerances_of(this);
  const V p1 = zrv2_current_point(geometry_a), p2 = zrv2_current_point(second->geometry_a);
  if (V::length(p1 - p2) < tol.size)
    return translate_point_by_two_point_distances(second, code, t, radius_given, radius);

  ZRV2_transform_2d local;
  // Works on local so that t stays untouched unless this succeeds; a touching answer of 1 is
  // dropped as well, and the turn is tried.
  if (translate_point_by_two_point_distances(second, code, local, 0, 0.0) == 2) {
    local.compose_into(t, tol.angular, tol.relative);
    return 2;
  }
  // No translation meets both distances: turn the pair along the reference segment first.
  const V q1 = zrv2_current_point(geometry_b), q2 = zrv2_current_point(second->geometry_b);
  V q = zrv2_unit_of(q1 - q2);
  // Aligned segments bring the circle centres closest, opposed ones push them furthest apart. For
  // |q1 - q2| = 10, |p1 - p2| = 4 and distances 3 and 4, the sum 7 is below 10, so the alignment
  // is kept and the centres end 6 apart, within the reach of 7.
  if (std::fabs(value) + std::fabs(second->value) >= V::length(q1 - q2)) q = -1.0 * q;
  const V p = zrv2_unit_of(p1 - p2);
  ZRV2_transform_2d turn;
  turn.set_rotation_about(V(0.0, 0.0), cross(q, p), dot(q, p), tol.linear);

  ZRV2_geometry* const a1 = geometry_a;
  ZRV2_geometry* const a2 = second->geometry_a;
  std::unique_ptr<ZRV2_copy_geometry> c1 = ZRV2_copy_geometry::construct_copy_of(*a1);
  std::unique_ptr<ZRV2_copy_geometry> c2;
  ZRV2_geometry* w2 = c1.get();
  if (a2 != a1) {
    c2 = ZRV2_copy_geometry::construct_copy_of(*a2);
    w2 = c2.get();
  }
  c1->apply_transform(turn, 0);
  if (c2) c2->apply_transform(turn, 0);
  turn.compose_into(t, tol.angular, tol.relative);
  // The translation reads positions through the records, so they point at the turned copies for
  // this one call, and the turn is already in t because the move starts from there. The originals
  // must be back before the copies die at the end of the function; an early return in between
  // would leave dangling pointers.
  geometry_a = c1.get();
  second->geometry_a = w2;
  const int result = translate_point_by_two_point_distances(second, code, t, 0, 0.0);
  geometry_a = a1;
  second->geometry_a = a2;
  return result;
}

int R::translate_point_by_point_and_line_distances(R* second, int code, ZRV2_transform_2d& t) {
  if (!usable(this) || !usable(second)) return 0;
  const zrv2_record_tolerances tol = zrv2_record_tolerances_of(this);
  const double lin = tol.linear;
  const int k = code - 1;
  bool s0 = (k & 1) != 0;
  const int b = zrv2_record_half_space(second);

  double h = value;
  if (zrv2_record_signs_explicit(this) != 0 && zrv2_is_circle_kind(geometry_a) && zrv2_is_circle_kind(geometry_b)) {
    const double ra = geometry_a->circle_radius(1), rb = geometry_b->circle_radius(1);
    h = !zrv2_record_negative_side(this) ? std::fabs(rb + ra) : std::fabs(rb - ra);
    if (!(value > -tol.size)) h = -h;
  }
  if (h < 0.0) {
    h = -h;
    s0 = !s0;
  }

  double g;
  if (zrv2_record_signs_explicit(second) != 0) {
    g = std::fabs(second->value);
    if (zrv2_record_negative_side(second)) g = -g;
  } else if (b == ZRV_HALF_SPACE_LEFT) {
    g = second->value;
  } else if (b == ZRV_HALF_SPACE_RIGHT) {
    g = -second->value;
  } else {
    g = -std::fabs(second->value);
  }

  const V p1 = zrv2_current_point(geometry_a), p2 = zrv2_current_point(second->geometry_a);
  const V q = zrv2_current_point(geometry_b);
  const V d = zrv2_current_line_direction(second->geometry_b);
  // The line is shifted by p1 - p2 so that both conditions bear on A1's point; gp is then the
  // distance still to cover across the line, starting from q.
  const V l = zrv2_current_line_point(second->geometry_b) + (p1 - p2);
  const double gp = g - cross(q - l, d);
  if (!std::isfinite(gp) || !std::isfinite(h)) return 0;

  if (std::fabs(gp) - lin > h) return 0;
  double bheight = 0.0;
  int result = 1;
  if (h > lin + std::fabs(gp)) {
    // With h = 5 and gp = 3 this is sqrt(2 * 8) = 4: the crossings lie 4 either way along d.
    bheight = std::sqrt((h - gp) * (gp + h));
    result = 2;
  }
  const V n = zrv2_normal_of(d);
  // code_point_point_line sets this bit when the point is level with q, where its sign bit says
  // little. If both moves are equally long within tolerance, the sign bit still decides below.
  if ((k & 2) != 0) {  // the shorter of the two moves
    const V u1 = (q + bheight * d + gp * n) - p1;
    const V u2 = (q - bheight * d + gp * n) - p1;
    if (V::length(u2) - lin > V::length(u1)) {
      t.translate(u1);
      return result;
    }
    if (V::length(u1) > lin + V::length(u2)) {
      t.translate(u2);
      return result;
    }
  }
  t.translate((q + (s0 ? -bheight : bheight) * d + gp * n) - p1);
  return result;
}

int R::place_point_by_point_and_line_distances(R* second, int code, ZRV2_transform_2d& t) {
  return translate_point_by_point_and_line_distances(second, code, t);
}

int R::place_line_by_two_point_distances(R* second, int code, ZRV2_transform_2d& t) {
  if (!usable(this) || !usable(second)) return 0;
  const zrv2_record_tolerances tol = zrv2_record_tolerances_of(this);
  const double lin = tol.linear;
  const V d1 = zrv2_current_line_direction(geometry_a), d2 = zrv2_current_line_direction(second->geometry_a);
  if (std::fabs(cross(d1, d2)) > tol.relative) return translate_lines_by_two_point_distances(second, code, t);

  const V l1 = zrv2_current_line_point(geometry_a), l2 = zrv2_current_line_point(second->geometry_a);
  const double x1 = zrv2_record_signed_target(this);
  double x2 = zrv2_record_signed_target(second);
  // Reversing a line reverses the sign of distances to it, so an opposed second line has its
  // target negated before both are compared along d1.
  if (dot(d1, d2) < 0.0) x2 = -x2;
  const double u = x2 + cross(l2 - l1, d1);  // R2's target carried into A1's frame
  const double diff = x1 - u;

  const V q1 = zrv2_current_point(geometry_b), q2 = zrv2_current_point(second->geometry_b);
  V e = q1 - q2;
  const double w = V::length(e);
  if (!std::isfinite(diff) || !std::isfinite(w)) return 0;
  if (w < lin) {
    if (std::fabs(diff) > lin) return 0;
    return place_line_point_distance(t) != 0 ? 1 : 0;
  }
  if (std::fabs(diff) > w + lin) return 0;
  double kk = 0.0;
  int result = 1;
  if (std::fabs(diff) < w - lin) {
    // The turned direction must make q1 and q2 differ by diff across it. With w = 5 and diff = 3
    // the sine is 0.6 and this cosine 0.8, negated for code 2.
    kk = std::sqrt((w - diff) * (w + diff)) / w;
    result = tol.size / tol.relative > 1000.0 * w ? 1 : 2;
  }
  e = (1.0 / w) * e;
  const double kp = code <= 1 ? kk : -kk;
  const V delta = kp * e - (diff / w) * zrv2_normal_of(e);
  const double s = cross(delta, d1), c = dot(delta, d1);
  const V mq = 0.5 * (q1 + q2);
  if (std::fabs(s) > tol.angular) {
    // The pivot is the point of the line that already has the mean target from the middle of q1
    // and q2, measured across the new direction, so the rotation alone lands the line. It needs s
    // well away from 0, as the pivot runs off along the line when the directions nearly agree.
    const double tpar = ((u + x1) / 2.0 + cross(l1 - mq, delta)) / s;
    t.rotate_about(l1 + tpar * d1, s, c, lin, tol.angular, tol.relative);
    return result;
  }
  // For nearly parallel directions the pivot is l1, which stays on the line, and a shift purely
  // across the line supplies the rest.
  t.rotate_about(l1, s, c, lin, tol.angular, tol.relative);
  const V x = 0.5 * (q1 + q2 - (u + x1) * zrv2_normal_of(delta));
  t.translate(cross(x - l1, delta) * zrv2_normal_of(delta));
  return result;
}

int R::translate_lines_by_two_point_distances(R* second, int code, ZRV2_transform_2d& t) {
  (void)code;
  if (!usable(this) || !usable(second)) return 0;
  const zrv2_record_tolerances tol = zrv2_record_tolerances_of(this);
  const double a1 = translating_line_target(this), a2 = translating_line_target(second);
  const V d1 = zrv2_current_line_direction(geometry_a), d2 = zrv2_current_line_direction(second->geometry_a);
  const V l1 = zrv2_current_line_point(geometry_a), l2 = zrv2_current_line_point(second->geometry_a);
  const V q1 = zrv2_current_point(geometry_b), q2 = zrv2_current_point(second->geometry_b);
  // Both loci are drawn for q2: the first is moved by q2 - q1, so the body point w where they
  // cross is the one that must arrive at q2.
  const V o1 = l1 + a1 * zrv2_normal_of(d1) + (q2 - q1);
  const V o2 = l2 + a2 * zrv2_normal_of(d2);
  const double turn = cross(d2, d1);
  V w;
  int result;
  if (std::fabs(turn) > tol.angular) {
    w = o1 + (cross(d2, o2 - o1) / turn) * d1;
    result = 2;
  } else {
    const double gap = cross(d2, o2 - o1);
    if (!(std::fabs(gap) < tol.linear)) return 0;
    // Parallel loci must coincide within tolerance; the foot of q2 on them then gives the shortest
    // move.
    w = o1 + dot(q2 - o1, d1) * d1;
    result = std::fabs(gap) > tol.size ? 1 : 2;
  }
  t.translate(q2 - w);
  return result;
}

int R::place_point_by_two_line_distances(R* second, int code, ZRV2_transform_2d& t) {
  if (!usable(this) || !usable(second)) return 0;
  const zrv2_record_tolerances tol = zrv2_record_tolerances_of(this);
  // Solved as the opposite motion: with A and B swapped the lines move to the points, and the
  // inverse moves the points to the lines. The swapped records are local copies, and t changes
  // only on success.
  R r1 = R::swapped(*this), r2 = R::swapped(*second);
  ZRV2_transform_2d local;
  const int result = r1.place_line_by_two_point_distances(&r2, code, local);
  if (result != 0) {
    ZRV2_transform_2d inverse;
    inverse.set_inverse_of(local, tol.relative);
    inverse.compose_into(t, tol.angular, tol.relative);
  }
  return result;
}

int R::translate_point_by_two_line_distances(R* second, int code, ZRV2_transform_2d& t) {
  if (!usable(this) || !usable(second)) return 0;
  R r1 = R::swapped(*this), r2 = R::swapped(*second);
  ZRV2_transform_2d local;
  if (r1.translate_lines_by_two_point_distances(&r2, code, local) == 0) return 0;
  V move;
  local.translation(move);
  t.translate(-1.0 * move);
  return 2;
}

int R::translate_lines_by_two_line_distances(R* second, int code, ZRV2_transform_2d& t) {
  (void)code;
  if (!usable(this) || !usable(second)) return 0;
  const zrv2_record_tolerances tol = zrv2_record_tolerances_of(this);
  V x;
  if (!geometry_a->intersect_reference_lines(second->geometry_a, &x)) return 0;
  V points[2], dirs[2];
  R* const records[2] = {this, second};
  for (int i = 0; i < 2; ++i) {
    R* const r = records[i];
    const double off = zrv2_record_half_space_sign(r);
    const V da = zrv2_current_line_direction(r->geometry_a), db = zrv2_current_line_direction(r->geometry_b);
    // A translation cannot turn a line, so each A line must already be parallel to its B line;
    // carrying the crossing x onto y then puts both lines on their targets at once.
    if (std::fabs(cross(da, db)) > tol.angular) return 0;
    const V n = zrv2_normal_of(db);
    points[i] = zrv2_current_line_point(r->geometry_b) + (r->a_first != 0 ? -off : off) * n;
    dirs[i] = db;
  }
  const double turn = cross(dirs[0], dirs[1]);
  if (std::fabs(turn) <= tol.angular) return 0;
  const V y = points[0] + (cross(points[1] - points[0], dirs[1]) / turn) * dirs[0];
  t.translate(y - x);
  return 2;
}

int R::translate_point_distance_nearest(R* second, int code, ZRV2_transform_2d& t) {
  (void)code;
  if (!usable(this) || !usable(second)) return 0;
  const V p = zrv2_current_point(geometry_a), pq = zrv2_current_point(second->geometry_a);
  const V d = zrv2_current_point(geometry_b) + (pq - p);
  const V qs = zrv2_current_point(second->geometry_b);
  const V u = zrv2_unit_of(qs - d);
  // Both ends of the diameter through qs are tried because value may be negative: with d at 0, qs
  // at 10 and value -3 they are -3 and 3, and 3 wins. The second record's distance is not read;
  // its points are only brought as near as the first allows.
  const V c1 = d + value * u, c2 = d - value * u;
  const V best = V::length(c2 - qs) < V::length(c1 - qs) ? c2 : c1;
  t.translate(best - pq);
  return 2;
}

int R::translate_line_distance_nearest(R* second, int code, ZRV2_transform_2d& t) {
  (void)code;
  if (!usable(this) || !usable(second)) return 0;
  const double x = zrv2_record_half_space(this) == ZRV_HALF_SPACE_RIGHT ? -value : value;
  const V p = zrv2_current_point(geometry_a), pq = zrv2_current_point(second->geometry_a);
  const V db = zrv2_current_line_direction(geometry_b);
  const V d = zrv2_current_line_point(geometry_b) + x * zrv2_normal_of(db) + (pq - p);
  const V qs = zrv2_current_point(second->geometry_b);
  // Foot of qs on the offset line, the nearest place the first record allows; the second record's
  // value is not read.
  const V f = d + dot(qs - d, db) * db;
  t.translate(f - pq);
  return 2;
}
