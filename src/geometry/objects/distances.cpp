// Distances, feet, closest pairs, mirror images and reference-line constructions.

#include "geometry/objects/distances.h"

#include <cmath>

#include "foundation/values/vector_values.h"
#include "geometry/curves/curve_members.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/relations.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;

using zrv2_vec::minus;
using zrv2_vec::plus;
using zrv2_vec::scaled;
// Returns V::unit's result by value instead of through an out argument, so that it can be nested
// inside plus and scaled expressions.
V unit_of(const V& v) {
  V u;
  return V::unit(u, v);
}
double linear_of(const ZRV2_geometry* g) { return zrv2_linear_resolution(g != nullptr ? g->context : nullptr); }

// A line as placed by its current transform. The formulas that use it never divide by a length, so
// u has to be a unit vector; n is u turned a quarter turn clockwise and has the same length. For u
// = (1, 0), n is (0, -1).
struct LineData {
  V p, u, n;  // point, unit direction, normal (u.y, -u.x)
};
LineData line_data(ZRV2_geometry* line) {
  LineData d;
  line->line_point(d.p, 1);
  line->line_direction(d.u, 1);
  d.n.assign(d.u.y, -d.u.x);
  return d;
}

}  // namespace

// ---- Distances and feet ----

double zrv2_distance_point_to_line(const ZRV2_vector_2d& p, ZRV2_geometry* line) {
  // With a unit direction the cross product is the signed offset from the line: for the x axis and
  // p = (3, 4) it is -4, giving 4. The line counts as unbounded.
  const LineData d = line_data(line);
  return std::fabs(V::cross(minus(p, d.p), d.u));
}

double zrv2_distance_point_to_circle(const ZRV2_vector_2d& p, ZRV2_geometry* circle) {
  V m;
  circle->circle_center(m, 1);
  // The absolute value serves points inside as well as outside: with radius 5, centre distances 3
  // and 7 both give 2.
  return std::fabs(V::distance(p, m) - circle->circle_radius(1));
}

// The result is 0 for a null g and for kinds outside the switch too, so 0 alone does not prove
// that p lies on g.
double zrv2_distance_point_to_geometry(const ZRV2_vector_2d& p, ZRV2_geometry* g) {
  if (g == nullptr) return 0.0;
  switch (g->kind()) {
    case POINT: {
      V q;
      return V::distance(p, g->point_position(q, 1));
    }
    case LINE:
      return zrv2_distance_point_to_line(p, g);
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      return zrv2_distance_point_to_circle(p, g);
    case ELLIPSE:
      return zrv2_distance_point_to_ellipse(p, g);
    case OFFSET_ELLIPSE:
      return zrv2_distance_point_to_offset_ellipse(p, g);
    default:
      return 0.0;
  }
}

ZRV2_vector_2d& zrv2_project_point_to_line(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* line) {
  const LineData d = line_data(line);
  // Removes the component along the normal. For the x axis and p = (3, 4) the dot product is -4,
  // the removed part (0, 4) and the foot (3, 0).
  out = minus(p, scaled(V::dot(minus(p, d.p), d.n), d.n));
  return out;
}

ZRV2_vector_2d& zrv2_project_point_to_circle(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* circle) {
  V m;
  circle->circle_center(m, 1);
  // Goes from the centre towards p by one radius: centre (0, 0), radius 5 and p = (6, 8) give (3,
  // 4). A p at the centre defines no direction, so callers have to deal with that case first.
  out = plus(m, scaled(circle->circle_radius(1), unit_of(minus(p, m))));
  return out;
}

ZRV2_vector_2d& zrv2_project_point_to_geometry(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* g,
                                               int* unsupported) {
  if (unsupported != nullptr) *unsupported = 0;
  // Only the ellipse helpers can lower this after a supported kind was chosen. Every failure then
  // ends in one place below, which overwrites whatever they left in out with (0, 0) and raises the
  // flag.
  int handled = 1;
  switch (g == nullptr ? -1 : g->kind()) {
    case POINT:
      g->point_position(out, 1);
      break;
    case LINE:
      zrv2_project_point_to_line(out, p, g);
      break;
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      zrv2_project_point_to_circle(out, p, g);
      break;
    case ELLIPSE:
      handled = zrv2_project_point_to_ellipse(out, p, g);
      break;
    case OFFSET_ELLIPSE:
      handled = zrv2_project_point_to_offset_ellipse(out, p, g);
      break;
    default:
      handled = 0;
      break;
  }
  if (handled == 0) {
    out.assign(0.0, 0.0);
    if (unsupported != nullptr) *unsupported = 1;
  }
  return out;
}

// ---- Closest pairs ----

void zrv2_closest_points(ZRV2_vector_2d& on_g2, ZRV2_vector_2d& on_g, ZRV2_geometry* g, ZRV2_geometry* g2,
                         int* unsupported) {
  // The outputs come in the order g2, g while the inputs come as g, g2; the calls with exchanged
  // roles depend on this. With a null input on_g2 keeps this preset and on_g is not written.
  on_g2.assign(1.0, 0.0);
  if (unsupported != nullptr) *unsupported = 0;
  if (g == nullptr || g2 == nullptr) {
    if (unsupported != nullptr) *unsupported = 1;
    return;
  }
  switch (g2->kind()) {
    case POINT: {
      g2->point_position(on_g2, 1);
      zrv2_project_point_to_geometry(on_g, on_g2, g, unsupported);
      return;
    }
    case LINE:
      zrv2_closest_points_to_line(on_g2, on_g, g, g2, unsupported);
      return;
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE:
      zrv2_closest_points_to_circle(on_g2, on_g, g, g2, unsupported);
      return;
    case ELLIPSE:
    case OFFSET_ELLIPSE:
      if (zrv2_closest_points_to_ellipse(on_g2, on_g, g, g2) == 0 && unsupported != nullptr) *unsupported = 1;
      return;
    default:
      if (unsupported != nullptr) *unsupported = 1;
      return;
  }
}

void zrv2_closest_points_to_line(ZRV2_vector_2d& on_g2, ZRV2_vector_2d& on_g, ZRV2_geometry* g, ZRV2_geometry* g2,
                                 int* unsupported) {
  // A point or line g is settled here: its position, or its base point, is projected onto g2. Any
  // other g goes back to the dispatcher as the second geometry, which then selects by g's kind and
  // so does not return here.
  if (g->kind() == POINT || g->kind() == LINE) {
    if (g->kind() == POINT) g->point_position(on_g, 1);
    else g->line_point(on_g, 1);
    zrv2_project_point_to_line(on_g2, on_g, g2);
    return;
  }
  // The pair with the roles exchanged: g2 (the line) is handled as the first geometry.
  zrv2_closest_points(on_g, on_g2, g2, g, unsupported);
}

void zrv2_closest_points_to_circle(ZRV2_vector_2d& on_g2, ZRV2_vector_2d& on_g, ZRV2_geometry* g, ZRV2_geometry* g2,
                                   int* unsupported) {
  const double r = linear_of(g2);
  V m;
  g2->circle_center(m, 1);
  const double big_r = g2->circle_radius(1);
  switch (g->kind()) {
    case POINT:
      g->point_position(on_g, 1);
      zrv2_project_point_to_circle(on_g2, on_g, g2);
      return;
    case LINE: {
      // The pair lies on the perpendicular from the centre, also when the line cuts the circle:
      // centre (0, 0), radius 5 and the line y = 3 give on_g = (0, 3) and on_g2 = (0, 5).
      zrv2_project_point_to_line(on_g, m, g);
      if (V::distance(on_g, m) < r) {
        // The line runs through the centre within the resolution, so the foot gives no usable
        // direction for a projection. The line's normal replaces it, which picks one of two
        // equally near circle points.
        const LineData d = line_data(g);
        on_g2 = plus(m, scaled(big_r, d.n));
      } else {
        zrv2_project_point_to_circle(on_g2, on_g, g2);
      }
      return;
    }
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE: {
      V c1;
      g->circle_center(c1, 1);
      const double r1 = g->circle_radius(1);
      const bool c1_on_2 = std::fabs(V::distance(c1, m) - big_r) < r;
      const bool c2_on_1 = std::fabs(V::distance(m, c1) - r1) < r;
      // Each circle passes through the other's centre, so each centre is already a point of the
      // other circle and is taken directly.
      if (c1_on_2 && c2_on_1) {
        on_g = m;
        on_g2 = c1;
      } else if (c1_on_2 || big_r < r1) {
        // Starts on g, on the side facing m, then projects onto g2. Centres (0, 0) and (10, 0)
        // with radii 5 and 2 give on_g = (5, 0) and on_g2 = (8, 0).
        on_g = plus(c1, scaled(r1, unit_of(minus(m, c1))));
        zrv2_project_point_to_circle(on_g2, on_g, g2);
      } else {
        // Starts on g2 instead. This needs c1 to be off g2: otherwise the start point would be c1
        // itself, from which the projection onto g has no direction.
        on_g2 = plus(m, scaled(big_r, unit_of(minus(c1, m))));
        zrv2_project_point_to_circle(on_g, on_g2, g);
      }
      return;
    }
    default:
      // g is not a point, line or circle here, so the exchanged call is dispatched on g's kind and
      // cannot come back to this function.
      zrv2_closest_points(on_g, on_g2, g2, g, unsupported);
      return;
  }
}

void zrv2_closest_points_by_help_points(ZRV2_vector_2d& on_g2, ZRV2_vector_2d& on_g, ZRV2_geometry* g,
                                        ZRV2_geometry* g2, int* failed) {
  if (failed != nullptr) *failed = 0;
  if (g == nullptr || g2 == nullptr) {
    if (failed != nullptr) *failed = 1;
    return;
  }
  auto h = ZRV2_help_point::construct_on_geometry(g, 0, g->context);
  auto h2 = ZRV2_help_point::construct_on_geometry(g2, 0, g2->context);
  // The same two help points are handed over twice, g2's before g's, and are read afterwards. The
  // outputs are written even when nothing was placed, so failed has to be checked before they are
  // used.
  const int placed = g2->locate_closest_help_points(g, h2.get(), h.get(), h2.get(), h.get());
  if (placed == 0 && failed != nullptr) *failed = 1;
  h2->position(on_g2, g2->solve_state, 1);
  h->position(on_g, g->solve_state, 1);
}

// ---- Mirrors ----

ZRV2_vector_2d& zrv2_mirror_point_about_line(ZRV2_vector_2d& out, const ZRV2_vector_2d& p, ZRV2_geometry* line) {
  const LineData d = line_data(line);
  // Moves p by twice its offset from the line: about the x axis (3, 4) gets the shift (0, -8) and
  // becomes (3, -4).
  out = plus(p, scaled(2.0 * V::dot(minus(d.p, p), d.n), d.n));
  return out;
}

ZRV2_vector_2d& zrv2_mirror_direction_about_line(ZRV2_vector_2d& out, const ZRV2_vector_2d& dir, ZRV2_geometry* line) {
  const LineData d = line_data(line);
  // Keeps the part along the line and reverses the part along the normal, so the line's position
  // plays no role. About the x axis (0.6, 0.8) becomes (0.6, -0.8).
  out = minus(scaled(V::dot(dir, d.u), d.u), scaled(V::cross(dir, d.u), d.n));
  return out;
}

ZRV2_vector_2d& zrv2_curve_point_at_help_parameter(ZRV2_vector_2d& out, ZRV2_geometry* curve,
                                                   const ZRV2_help_point& help) {
  out.assign(0.0, 0.0);
  if (curve == nullptr) return out;
  // The parameter is read for the curve's own solve state and only the point is requested; the
  // derivatives are skipped.
  curve->evaluate(help.parameter(curve->solve_state, 1), &out, nullptr, nullptr, 1, 2);
  return out;
}

// ---- Reference lines ----

bool ZRV2_geometry::intersect_reference_lines(ZRV2_geometry* g, ZRV2_vector_2d* out) {
  if (g == nullptr) return false;
  V p1, u1, p2, u2;
  reference_point(p1, 1);
  reference_direction(u1, 1);
  g->reference_point(p2, 1);
  g->reference_direction(u2, 1);
  const double c = V::cross(u1, u2);
  // Nearly parallel lines are refused before the division by c. Written as a negated comparison,
  // the test also refuses a NaN. out stays untouched on failure and may be null when only the
  // answer matters.
  if (!(std::fabs(c) > angular_resolution())) return false;
  if (out != nullptr) *out = plus(p1, scaled(V::cross(minus(p2, p1), scaled(1.0 / c, u2)), u1));
  return true;
}

bool ZRV2_geometry::bisector_of_reference_lines(ZRV2_geometry* g, int type, ZRV2_vector_2d& point,
                                                ZRV2_vector_2d* direction) {
  if (g == nullptr) return false;
  // The type matters only when a direction is wanted, and a bad one is refused before point is
  // written.
  if (direction != nullptr && type != 1 && type != 2) return false;
  if (!intersect_reference_lines(g, &point)) return false;
  if (direction == nullptr) return true;
  // The lines are known not to be parallel here, so neither sum nor difference vanishes.
  // Directions (1, 0) and (0, 1) give about (0.71, 0.71) for type 1 and (0.71, -0.71) for type 2.
  V u1, u2;
  reference_direction(u1, 1);
  g->reference_direction(u2, 1);
  *direction = unit_of(type == 1 ? plus(u1, u2) : minus(u1, u2));
  return true;
}

// False also means undecided: null g, no circle in the pair, an unhandled reference kind, a
// missing help point or a failed projection. Of two circles, this object is taken as the circle,
// and only the other geometry's help point is used.
bool ZRV2_geometry::circle_not_crossing(ZRV2_geometry* g, const ZRV2_help_point* this_help,
                                        const ZRV2_help_point* g_help) {
  if (g == nullptr) return false;
  ZRV2_geometry* circle = nullptr;
  ZRV2_geometry* other = nullptr;
  const ZRV2_help_point* other_help = nullptr;
  if (zrv2_is_circle_kind(kind())) {
    circle = this;
    other = g;
    other_help = g_help;
  } else if (zrv2_is_circle_kind(g->kind())) {
    circle = g;
    other = this;
    other_help = this_help;
  } else {
    return false;
  }
  V m;
  circle->circle_center(m, 1);
  double distance = 0.0;
  if (other->reference_kind() == 1) {
    distance = zrv2_distance_point_to_line(m, other);
  } else if (other->reference_kind() == 3) {
    if (other_help == nullptr) return false;
    V foot;
    double t = 0.0;
    if (zrv2_project_point_to_curve(other, m, other_help->parameter(other->solve_state, 1), &t, &foot) == 0)
      return false;
    distance = V::distance(m, foot);
  } else {
    return false;
  }
  // Touching counts as not crossing: with radius 5 a distance of 5 gives true, a distance of 4
  // false.
  return distance > circle->circle_radius(1) - linear_resolution();
}

// Works on the geometry argument, not on this object. The preset (1, 0) is returned for null, for
// other kinds and for degenerate input.
ZRV2_vector_2d& ZRV2_geometry::tangent_direction_towards(ZRV2_vector_2d& out, ZRV2_geometry* geometry,
                                                         const ZRV2_vector_2d& q) {
  out.assign(1.0, 0.0);
  if (geometry == nullptr) return out;
  const double r = linear_of(geometry);
  switch (geometry->kind()) {
    case LINE:
      return geometry->line_direction(out, 1);
    case CIRCLE:
    case FIXED_RADIUS_CIRCLE: {
      V m;
      geometry->circle_center(m, 1);
      if (V::distance(q, m) < r || geometry->circle_radius(1) < r) return out;
      const V u = unit_of(minus(q, m));
      // The radius direction turned a quarter turn counterclockwise: q to the right of the centre
      // gives (0, 1).
      out.assign(-u.y, u.x);
      return out;
    }
    case ELLIPSE: {
      V m, d;
      geometry->ellipse_center(m, 1);
      geometry->ellipse_direction(d, 1);
      const double a = geometry->ellipse_major_radius(1);
      const double b = geometry->ellipse_minor_radius(1);
      if (V::distance(q, m) < r || a < r || b < r) return out;
      const V s(d.y, -d.x);
      const V w = minus(q, m);
      const double alpha = V::dot(w, d) / a;
      const double beta = V::dot(w, s) / b;
      // alpha and beta are q's coordinates scaled by the radii, which makes this the
      // counterclockwise tangent, in line with the circle case. For d = (1, 0), a = 4, b = 2 and w
      // = (0, 2), beta is -1 and the result (-1, 0).
      out = unit_of(minus(scaled(beta * a, d), scaled(alpha * b, s)));
      return out;
    }
    default:
      return out;
  }
}
