// Probe seeds of the freedom analysis: the derivative of one probe motion written into the contexts
// of the probed geometries.

#include "numeric/foa_seeds.h"

#include <cmath>
#include <initializer_list>

#include "foundation/values/vector_values.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "nodes/geometry_node.h"
#include "numeric/derivative_context.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_vec::cross;
using zrv2_vec::dot;
using zrv2_vec::left_perp;
using zrv2_vec::minus;
using zrv2_vec::perp;
using zrv2_vec::scaled;

int kind_of(const ZRV2_derivative_context& c) { return zrv2_context_geometry_kind(&c); }
using zrv2_kinds::is_point_or_circle_kind;
// A length scale of zero counts as 1, so the divisions by it in the seeds stay finite.
double scale_of(const ZRV2_derivative_context& c) { return c.length_scale != 0.0 ? c.length_scale : 1.0; }

// Without a geometry, p is returned as it was constructed. The two helpers below follow the same
// pattern, except that the direction starts as (1, 0), so it still has unit length.
V reference_point(const ZRV2_derivative_context& c) {
  V p;
  if (c.geometry != nullptr) c.geometry->reference_point(p, 1);
  return p;
}
V line_direction(const ZRV2_derivative_context& c) {
  V d(1.0, 0.0);
  if (c.geometry != nullptr) c.geometry->line_direction(d, 1);
  return d;
}
V line_point(const ZRV2_derivative_context& c) {
  V q;
  if (c.geometry != nullptr) c.geometry->line_point(q, 1);
  return q;
}

// Resets the contexts with the resolutions of the first one's kit context.
void reset_all(std::initializer_list<ZRV2_derivative_context*> contexts) {
  // Reads the first entry, so the list must not be empty. Its geometry alone supplies the
  // resolutions, and all contexts in one call are reset with the same pair.
  const ZRV2_derivative_context* const first = *contexts.begin();
  const ZRV2_manager_globals* const kit =
      first != nullptr && first->geometry != nullptr ? first->geometry->context : nullptr;
  const double lin = zrv2_linear_resolution(kit);
  const double ang = zrv2_angular_resolution(kit);
  for (ZRV2_derivative_context* c : contexts)
    if (c != nullptr) c->reset(lin, ang);
}

}  // namespace

// This is the change of the unit vector u = w / l, with l the length of w, when w changes by v.
// The part of v along u only lengthens w and is removed. With u = (1, 0) and l = 2, v = (0, 1)
// gives (0, 0.5) and v = (1, 0) gives (0, 0).
ZRV2_vector_2d& zrv2_unit_vector_variation(ZRV2_vector_2d& out, const ZRV2_vector_2d& u, double l,
                                           const ZRV2_vector_2d& v) {
  if (l == 0.0) {
    out = V(0.0, 0.0);
    return out;
  }
  const V t = scaled(v, 1.0 / l);
  out = minus(t, scaled(u, dot(t, u)));
  return out;
}

void zrv2_foa_seed_one_point(int a, ZRV2_derivative_context& g, ZRV2_derivative_context& m) {
  reset_all({&g, &m});
  if (a == 0 || a == 1) {
    g.derivatives[a] = 1.0;
    m.derivatives[a] = 1.0;
  } else if (a == 2) {
    // The entry is chosen from G's kind and used for M too, so M must order its freedoms as G
    // does.
    const int k = kind_of(g) == kGKindLine ? 1 : 2;
    g.derivatives[k] = 1.0;
    m.derivatives[k] = 1.0;
  }
}

void zrv2_foa_seed_along_line(ZRV2_derivative_context& p1, ZRV2_derivative_context& p2,
                              const ZRV2_derivative_context& line) {
  reset_all({&p1, &p2});
  const V d = line_direction(line);
  for (ZRV2_derivative_context* p : {&p1, &p2}) {
    p->derivatives[0] = d.x;
    p->derivatives[1] = d.y;
  }
}

void zrv2_foa_seed_two_point(int a, ZRV2_derivative_context& x1, ZRV2_derivative_context& y1,
                             ZRV2_derivative_context& x2, ZRV2_derivative_context* y2) {
  // Without Y2 the name partner2 refers to X2 itself, so whatever a seed writes for the partner
  // lands in X2's context.
  ZRV2_derivative_context& partner2 = y2 != nullptr ? *y2 : x2;
  reset_all({&x1, &y1, &x2, &partner2});
  // The seed for a point and a line wants the point first, so a LINE in X1 with a point in X2
  // swaps the two pairs. The probe index is passed on unchanged: there a = 0 moves X2 and its
  // partner.
  const int k1 = kind_of(x1), k2 = kind_of(x2);
  if (is_point_or_circle_kind(k1) && is_point_or_circle_kind(k2)) zrv2_foa_seed_two_points(a, x1, y1, x2, partner2);
  else if (is_point_or_circle_kind(k1) && k2 == kGKindLine) zrv2_foa_seed_point_line(a, x1, y1, x2, partner2);
  else if (k1 == kGKindLine && is_point_or_circle_kind(k2)) zrv2_foa_seed_point_line(a, x2, partner2, x1, y1);
  else if (k1 == kGKindLine && k2 == kGKindLine) zrv2_foa_seed_two_lines(a, x1, y1, x2, partner2);
}

// Indices 0 and 1 move the point pair, 2 and 4 both turn the line pair, and 3 writes nothing.
// Nothing is reset here, so the contexts must arrive zeroed.
void zrv2_foa_seed_point_line(int a, ZRV2_derivative_context& p, ZRV2_derivative_context& pb,
                              ZRV2_derivative_context& l, ZRV2_derivative_context& lb) {
  if (a == 0 || a == 1) {
    p.derivatives[a] = 1.0;
    pb.derivatives[a] = 1.0;
  } else if (a == 2 || a == 4) {
    l.derivatives[1] = 1.0;
    lb.derivatives[1] = 1.0;
  }
}

void zrv2_foa_seed_two_points(int a, ZRV2_derivative_context& p, ZRV2_derivative_context& pb,
                              ZRV2_derivative_context& q, ZRV2_derivative_context& qb) {
  if (a == 0 || a == 1) {
    p.derivatives[a] = 1.0;
    pb.derivatives[a] = 1.0;
    return;
  }
  if (a != 2) return;
  // A turn of Q about Pb: Q moves across the line Pb-Qb, and Pb and Qb by the change of that line's
  // unit normal.
  const V w1 = minus(qb.centre, q.centre);
  const V w2 = minus(qb.centre, pb.centre);
  const double l = std::sqrt(dot(w2, w2));
  // When Pb and Qb coincide the normal is taken as zero. The variation is zero for l = 0 as well,
  // so all six entries come out zero instead of dividing by zero.
  const V v = l != 0.0 ? scaled(perp(w2), 1.0 / l) : V(0.0, 0.0);
  V var;
  q.derivatives[0] = -v.x;
  q.derivatives[1] = -v.y;
  pb.derivatives[0] = dot(w1, zrv2_unit_vector_variation(var, v, l, V(-1.0, 0.0)));
  pb.derivatives[1] = dot(w1, zrv2_unit_vector_variation(var, v, l, V(0.0, -1.0)));
  qb.derivatives[0] = dot(w1, zrv2_unit_vector_variation(var, v, l, V(1.0, 0.0))) + v.x;
  qb.derivatives[1] = dot(w1, zrv2_unit_vector_variation(var, v, l, V(0.0, 1.0))) + v.y;
}

void zrv2_foa_seed_two_lines(int a, ZRV2_derivative_context& x1, ZRV2_derivative_context& y1,
                             ZRV2_derivative_context& x2, ZRV2_derivative_context& y2) {
  if (a == 2) {
    // The line and its partner turn in opposite senses. With length scales of 4 the entries are
    // -0.25 and 0.25.
    x1.derivatives[1] = -1.0 / scale_of(x1);
    y1.derivatives[1] = 1.0 / scale_of(y1);
    return;
  }
  if (a != 0 && a != 1) return;
  // Index 0 probes the first pair and index 1 the second; the other pair stays at zero.
  ZRV2_derivative_context& x = a == 0 ? x1 : x2;
  ZRV2_derivative_context& y = a == 0 ? y1 : y2;
  const V dx = line_direction(x), dy = line_direction(y);
  const V nx = left_perp(dx), ny = left_perp(dy);
  // Offsets from each context's centre to a point on its line; the rotation entries below need
  // them as lever arms.
  const V wx = minus(line_point(x), x.centre), wy = minus(line_point(y), y.centre);
  // With equal unit directions the two offset entries are 1 and -1.
  x.derivatives[0] = cross(dx, nx);
  y.derivatives[0] = cross(ny, dx);
  x.derivatives[1] = (cross(minus(wy, wx), nx) - cross(scaled(perp(wx), -1.0), dx)) / scale_of(x);
  y.derivatives[1] = cross(scaled(perp(wy), -1.0), dx) / scale_of(y);
}

void zrv2_foa_seed_symmetric_tangent(ZRV2_derivative_context& p, ZRV2_derivative_context& a, ZRV2_derivative_context& b,
                                     ZRV2_derivative_context& e, ZRV2_derivative_context& f) {
  if (kind_of(p) != kGKindPoint) return;
  // By default A supplies the point of w, E the line and F the circle. With the circle in E, P
  // takes A's place. Any other pairing returns with the contexts untouched.
  ZRV2_derivative_context* pa = &a;
  ZRV2_derivative_context* line = &e;
  ZRV2_derivative_context* circle = &f;
  if (kind_of(e) == kGKindCircle && kind_of(f) == kGKindLine) {
    pa = &p;
    line = &f;
    circle = &e;
  } else if (!(kind_of(e) == kGKindLine && kind_of(f) == kGKindCircle)) {
    return;
  }
  // Without an axis geometry line_direction would answer (1, 0), and the mirror image would rest
  // on a made-up axis.
  if (b.geometry == nullptr) return;
  // For d = (0.6, 0.8) and u = (1, 0) the mirrored direction m is (0.6, -0.8).
  const V d = line_direction(*line);
  const V u = line_direction(b);
  // The line's direction mirrored about the axis.
  const V m(2.0 * dot(d, u) * u.x - d.x, 2.0 * dot(d, u) * u.y - d.y);
  const V w = minus(reference_point(*pa), reference_point(*circle));
  // In w . m the point enters w with a plus sign and the circle with a minus sign, so their
  // entries are m and -m.
  pa->derivatives[0] = m.x;
  pa->derivatives[1] = m.y;
  circle->derivatives[0] = -m.x;
  circle->derivatives[1] = -m.y;
  // m = 2 (d . u) u - d. An anticlockwise turn of the axis changes u by left_perp(u), one of the line
  // changes d by left_perp(d); each rotation entry is in units of its context's rotation scale.
  const V du = left_perp(u), dd = left_perp(d);
  // With the same d and u, m_axis is (1.6, 1.2), a turn of m at twice the axis's rate, and m_line
  // is (-0.8, -0.6), a turn at the line's rate the other way.
  const V m_axis = V(2.0 * (dot(d, du) * u.x + dot(d, u) * du.x), 2.0 * (dot(d, du) * u.y + dot(d, u) * du.y));
  const V m_line = V(2.0 * dot(dd, u) * u.x - dd.x, 2.0 * dot(dd, u) * u.y - dd.y);
  // Only the directions of the axis and the line enter m, so their offset entries stay zero and
  // just the rotations are written.
  b.derivatives[1] = dot(w, m_axis) / scale_of(b);
  line->derivatives[1] = dot(w, m_line) / scale_of(*line);
}
