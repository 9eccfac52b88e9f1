// The help-point placement families (intersection, closest, distance, tangency) and their point,
// line and circle members. Each member handles the pairs its kind knows; other pairs go to the member
// of the other geometry with the roles exchanged. Among two candidates the one nearer the help point's
// current position is taken, which keeps it on the branch where it already is.

#include <cmath>

#include "foundation/containers/intersection_list.h"
#include "foundation/values/vector_values.h"
#include "geometry/curves/curve_members.h"
#include "geometry/dimensions/help_point.h"
#include "geometry/objects/distances.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "geometry/objects/relations.h"
#include "interface/manager_globals.h"
#include "zrv/zrv_enums.h"

namespace {

using V = ZRV2_vector_2d;
using HP = ZRV2_help_point;

using zrv2_vec::minus;
using zrv2_vec::plus;
using zrv2_vec::scaled;
V unit_of(const V& v) {
  V u;
  return V::unit(u, v);
}
// Mirrors p through m. For a point on a circle with centre m this is the other end of the
// diameter, so it is the second place where the normal through p meets the circle: p = (2, 0) and
// m = (0, 0) give (-2, 0).
V opposite(const V& p, const V& m) { return V(2.0 * m.x - p.x, 2.0 * m.y - p.y); }
double linear_of(const ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }

// The dispatchers test ELLIPSE separately before they ask this, because ellipses have members of
// their own.
bool is_curve_kind(int kind) { return zrv2_kinds::is_non_ellipse_curve_kind(kind); }

// The current position that guides a choice on geometry g: the guide, else the help point to be set,
// else the geometry's reference point.
V guide_of(const HP* guide, const HP* set, ZRV2_geometry* g) {
  // Without a guide, the help point about to be moved is its own guide. A caller therefore has to
  // read this before it places that point; read afterwards, the answer would be the new position
  // instead of the branch the point was on. The result goes back by value because h is local.
  V h;
  if (guide != nullptr) return guide->position(h, g->solve_state, 1);
  if (set != nullptr) return set->position(h, g->solve_state, 1);
  return g->reference_point(h, 1);
}

// A null help point is skipped, so a caller may ask for only one side of a pair. g must be the
// geometry the help point belongs to in the pair, since the position is set in g's solve state.
void place(HP* help, const V& p, ZRV2_geometry* g) {
  if (help != nullptr) help->set_position(p, g->solve_state);
}

// A tie goes to a, so the order of the candidates matters when h is equally far from both. The
// answer refers to one of the arguments: if those are temporaries, it has to be used or copied
// within the same statement.
const V& nearer(const V& a, const V& b, const V& h) { return V::distance(a, h) <= V::distance(b, h) ? a : b; }

V point_of(ZRV2_geometry* g) {
  V p;
  return g->point_position(p, 1);
}
V centre_of(ZRV2_geometry* g) {
  V m;
  return g->circle_center(m, 1);
}
// The null flag means that an unsupported kind would yield (0, 0) with no sign of it, so pass only
// a line or a circle here. The copy made on return keeps the result valid after f is gone.
V foot_on(const V& p, ZRV2_geometry* g) {
  V f;
  return zrv2_project_point_to_geometry(f, p, g, nullptr);
}

// Against a point: g's help point at the point, the line's at its foot; against a line: g's help point
// at g's line point, this line's at the foot of that point.
int line_against_point_or_line(ZRV2_geometry* line, ZRV2_geometry* g, HP* set_line, HP* set_g) {
  // No guide is needed because the foot is unique. With the x axis as line and g a point at (2,
  // 5), g's help point goes to (2, 5) and the line's to (2, 0); with g a line whose line point is
  // (4, 3), they go to (4, 3) and (4, 0).
  V q;
  if (g->kind() == POINT) g->point_position(q, 1);
  else g->line_point(q, 1);
  place(set_g, q, g);
  place(set_line, foot_on(q, line), line);
  return 1;
}

}  // namespace

// ---- Families ----

int ZRV2_geometry::locate_intersection_help_points(ZRV2_geometry* g, const HP* guide_this, const HP* guide_g,
                                                   HP* set_this, HP* set_g, ZRV2_intersection_list* all) {
  // A point has no branch in this family: like a null g it answers 0 and no help point moves. In
  // every family the return value tells whether a placement was made, so callers must check it
  // before they rely on the positions.
  if (g == nullptr) return 0;
  const int k = kind();
  if (k == LINE) return zrv2_line_intersection_help_points(this, g, guide_this, guide_g, set_this, set_g, all);
  if (zrv2_is_circle_kind(k))
    return zrv2_circle_intersection_help_points(this, g, guide_this, guide_g, set_this, set_g, all);
  if (k == ELLIPSE) return zrv2_ellipse_intersection_help_points(this, g, guide_this, guide_g, set_this, set_g, all);
  if (is_curve_kind(k)) return zrv2_curve_intersection_help_points(this, g, guide_this, guide_g, set_this, set_g, all);
  return 0;
}

int ZRV2_geometry::locate_closest_help_points(ZRV2_geometry* g, const HP* guide_this, const HP* guide_g, HP* set_this,
                                              HP* set_g) {
  if (g == nullptr) return 0;
  const int k = kind();
  if (k == POINT) {
    // Exchanging the roles swaps guides and targets together, so each help point stays with its
    // own geometry. The second call cannot come back here, because its own geometry is then g,
    // which is not a point.
    if (g->kind() != POINT) return g->locate_closest_help_points(this, guide_g, guide_this, set_g, set_this);
    place(set_this, point_of(this), this);
    place(set_g, point_of(g), g);
    return 1;
  }
  if (k == LINE) return zrv2_line_closest_help_points(this, g, guide_this, guide_g, set_this, set_g);
  if (zrv2_is_circle_kind(k)) return zrv2_circle_closest_help_points(this, g, guide_this, guide_g, set_this, set_g);
  if (k == ELLIPSE) return zrv2_ellipse_closest_help_points(this, g, guide_this, guide_g, set_this, set_g);
  if (is_curve_kind(k)) return zrv2_curve_closest_help_points(this, g, guide_this, guide_g, set_this, set_g);
  return 0;
}

int ZRV2_geometry::locate_distance_help_points(ZRV2_geometry* g, const HP* guide_this, const HP* guide_g, HP* set_this,
                                               HP* set_g, ZRV2_bound_status* status) {
  if (g == nullptr) return 0;
  const int k = kind();
  // A point shares one member between distance and tangency. For a circle g the path is
  // zrv2_point_help_points, g's locate_tangent_help_points, zrv2_circle_tangent_help_points, and
  // from there the point branch of zrv2_circle_distance_help_points. A change to that branch
  // therefore affects both families.
  if (k == POINT) return zrv2_point_help_points(this, g, guide_this, guide_g, set_this, set_g, status);
  if (k == LINE) return zrv2_line_distance_help_points(this, g, guide_this, guide_g, set_this, set_g, status);
  if (zrv2_is_circle_kind(k))
    return zrv2_circle_distance_help_points(this, g, guide_this, guide_g, set_this, set_g, status);
  // The ellipse members take no bound status, so on this path status is not passed on and keeps
  // whatever the caller put in it.
  if (k == ELLIPSE) return zrv2_ellipse_distance_help_points(this, g, guide_this, guide_g, set_this, set_g);
  if (is_curve_kind(k)) return zrv2_curve_distance_help_points(this, g, guide_this, guide_g, set_this, set_g, status);
  return 0;
}

int ZRV2_geometry::locate_tangent_help_points(ZRV2_geometry* g, const HP* guide_this, const HP* guide_g, HP* set_this,
                                              HP* set_g, ZRV2_bound_status* status) {
  if (g == nullptr) return 0;
  const int k = kind();
  if (k == POINT) return zrv2_point_help_points(this, g, guide_this, guide_g, set_this, set_g, status);
  if (k == LINE) return zrv2_line_tangent_help_points(this, g, guide_this, guide_g, set_this, set_g, status);
  if (zrv2_is_circle_kind(k))
    return zrv2_circle_tangent_help_points(this, g, guide_this, guide_g, set_this, set_g, status);
  if (k == ELLIPSE) return zrv2_ellipse_locate_tangent_help_points(this, g, guide_this, guide_g, set_this, set_g);
  // Tested ahead of the general curve kinds so that an offset ellipse reaches its own tangency
  // member. The other three families have no such branch.
  if (k == OFFSET_ELLIPSE)
    return zrv2_offset_ellipse_tangent_help_points(this, g, guide_this, guide_g, set_this, set_g);
  if (is_curve_kind(k)) return zrv2_curve_tangent_help_points(this, g, guide_this, guide_g, set_this, set_g, status);
  return 0;
}

// ---- Point member ----

int zrv2_point_help_points(ZRV2_geometry* point, ZRV2_geometry* g, const HP* guide_point, const HP* guide_g,
                           HP* set_point, HP* set_g, ZRV2_bound_status* status) {
  if (point == nullptr || g == nullptr) return 0;
  // Two points leave nothing to choose: each help point goes to its own point and the guides are
  // not read.
  if (g->kind() == POINT) {
    place(set_point, point_of(point), point);
    place(set_g, point_of(g), g);
    return 1;
  }
  // The exchange ends the point's part: g is not a point here, so its dispatcher picks a line,
  // circle, ellipse or curve member and does not return to this function. Kinds without a member
  // answer 0.
  return g->locate_tangent_help_points(point, guide_g, guide_point, set_g, set_point, status);
}

// ---- Line members ----

int zrv2_line_intersection_help_points(ZRV2_geometry* line, ZRV2_geometry* g, const HP* guide_line, const HP* guide_g,
                                       HP* set_line, HP* set_g, ZRV2_intersection_list* all) {
  if (line == nullptr || g == nullptr) return 0;
  const int k = g->kind();
  // The work is done by the member of the other geometry, with both guides and both targets
  // exchanged along with the geometries. Exchanging only some of them would put a help point on
  // the wrong geometry. A point or a second line has no branch and answers 0.
  if (zrv2_is_circle_kind(k))
    return zrv2_circle_intersection_help_points(g, line, guide_g, guide_line, set_g, set_line, all);
  if (k == ELLIPSE) return zrv2_ellipse_intersection_help_points(g, line, guide_g, guide_line, set_g, set_line, all);
  if (is_curve_kind(k)) return zrv2_curve_intersection_help_points(g, line, guide_g, guide_line, set_g, set_line, all);
  return 0;
}

int zrv2_line_closest_help_points(ZRV2_geometry* line, ZRV2_geometry* g, const HP* guide_line, const HP* guide_g,
                                  HP* set_line, HP* set_g) {
  if (line == nullptr || g == nullptr) return 0;
  const int k = g->kind();
  // Handled before the exchange, because the line can settle these pairs itself with one
  // projection.
  if (k == POINT || k == LINE) return line_against_point_or_line(line, g, set_line, set_g);
  if (zrv2_is_circle_kind(k)) return zrv2_circle_closest_help_points(g, line, guide_g, guide_line, set_g, set_line);
  if (k == ELLIPSE) return zrv2_ellipse_closest_help_points(g, line, guide_g, guide_line, set_g, set_line);
  if (is_curve_kind(k)) return zrv2_curve_closest_help_points(g, line, guide_g, guide_line, set_g, set_line);
  return 0;
}

int zrv2_line_distance_help_points(ZRV2_geometry* line, ZRV2_geometry* g, const HP* guide_line, const HP* guide_g,
                                   HP* set_line, HP* set_g, ZRV2_bound_status* status) {
  if (line == nullptr || g == nullptr) return 0;
  const int k = g->kind();
  if (k == POINT || k == LINE) return line_against_point_or_line(line, g, set_line, set_g);
  if (zrv2_is_circle_kind(k))
    return zrv2_circle_distance_help_points(g, line, guide_g, guide_line, set_g, set_line, status);
  if (k == ELLIPSE) return zrv2_ellipse_distance_help_points(g, line, guide_g, guide_line, set_g, set_line);
  if (is_curve_kind(k)) return zrv2_curve_distance_help_points(g, line, guide_g, guide_line, set_g, set_line, status);
  return 0;
}

int zrv2_line_tangent_help_points(ZRV2_geometry* line, ZRV2_geometry* g, const HP* guide_line, const HP* guide_g,
                                  HP* set_line, HP* set_g, ZRV2_bound_status* status) {
  if (line == nullptr || g == nullptr) return 0;
  const int k = g->kind();
  // The closest, distance and tangency families all place a line against a point or another line
  // through the same helper, so these pairs get the same positions in each.
  if (k == POINT || k == LINE) return line_against_point_or_line(line, g, set_line, set_g);
  if (zrv2_is_circle_kind(k))
    return zrv2_circle_tangent_help_points(g, line, guide_g, guide_line, set_g, set_line, status);
  if (k == ELLIPSE) return zrv2_ellipse_locate_tangent_help_points(g, line, guide_g, guide_line, set_g, set_line);
  if (k == OFFSET_ELLIPSE)
    return zrv2_offset_ellipse_tangent_help_points(g, line, guide_g, guide_line, set_g, set_line);
  if (is_curve_kind(k)) return zrv2_curve_tangent_help_points(g, line, guide_g, guide_line, set_g, set_line, status);
  return 0;
}

// ---- Circle intersections ----

int ZRV2_geometry::intersect_circle_line(ZRV2_geometry* line, const HP* guide_this, HP* set_this, HP* set_line,
                                         ZRV2_intersection_list* all) {
  // The guide of the line is not a parameter: the choice between the two intersections rests on
  // the circle's guide alone.
  if (line == nullptr) return 0;
  const double r = linear_resolution();
  const V m = centre_of(this);
  const double big_r = circle_radius(1);
  V p, u;
  line->line_point(p, 1);
  line->line_direction(u, 1);
  // n is u turned by a right angle, and e is the signed distance of the centre from the line
  // measured along n, which needs u to be of unit length. With centre (0, 3), radius 5 and the x
  // axis as line, u = (1, 0), n = (0, -1) and e = -3, so the foot m - e n is (0, 0).
  const V n(u.y, -u.x);
  const double e = V::cross(minus(m, p), u);
  // A line that misses the circle by no more than the resolution still counts as touching; beyond
  // that nothing is placed.
  if (std::fabs(e) > big_r + r) return 0;
  const V foot = minus(m, scaled(e, n));
  // Within the resolution of tangency both help points share the foot, and the list in all
  // receives nothing. Returning here also means that the square root below gets a non-negative
  // operand, since |e| is then at most the radius less the resolution.
  if (std::fabs(e) > big_r - r) {
    place(set_this, foot, this);
    place(set_line, foot, line);
    return 1;
  }
  // Half the chord. In the example above it is sqrt(25 - 9) = 4, so the two intersections are (4,
  // 0) and (-4, 0).
  const double s = std::sqrt(big_r * big_r - e * e);
  const V first = plus(foot, scaled(s, u));
  const V second = minus(foot, scaled(s, u));
  // Read before either help point is placed, since set_this may itself be the guide.
  const V h = guide_of(guide_this, set_this, this);
  // The candidates lie symmetrically about the foot, and the foot differs from m only across u.
  // The sign of (h - m).u therefore picks the nearer one without measuring distances; zero takes
  // first.
  const V& chosen = V::dot(minus(h, m), u) >= 0.0 ? first : second;
  place(set_this, chosen, this);
  place(set_line, chosen, line);
  // Both intersections are listed in a fixed order, first and then second, whichever was chosen.
  if (all != nullptr) {
    all->add_point(first);
    all->add_point(second);
  }
  return 1;
}

int ZRV2_geometry::intersect_circle_circle(ZRV2_geometry* circle, const HP* guide_this, HP* set_this, HP* set_circle,
                                           ZRV2_intersection_list* all) {
  if (circle == nullptr) return 0;
  const double r = linear_resolution();
  const V m = centre_of(this);
  const double big_r = circle_radius(1);
  const V c2 = centre_of(circle);
  const double r2 = circle->circle_radius(1);
  const V mc = minus(m, c2);
  const double d = V::length(mc);
  // No intersection when the circles lie apart, when one lies inside the other, or when the
  // centres coincide within the resolution. The last test also covers coincident circles and comes
  // before the divisions by d2 and d.
  if (d > big_r + r2 + r || d < std::fabs(big_r - r2) - r || d < r) return 0;
  const double d2 = d * d;
  // hh is the share of m in the point where the common chord crosses the line of centres. With m =
  // (5, 0), radius 4, c2 = (0, 0) and r2 = 3, hh = (25 - 7) / 50 = 0.36 and base = (1.8, 0).
  const double hh = (d2 - (big_r * big_r - r2 * r2)) / (2.0 * d2);
  const V base = plus(scaled(hh, m), scaled(1.0 - hh, c2));
  // Outer or inner tangency within the resolution: the chord has shrunk to base, which serves both
  // help points, and the list in all receives nothing.
  if (d > big_r + r2 - r || d < std::fabs(big_r - r2) + r) {
    place(set_this, base, this);
    place(set_circle, base, circle);
    return 1;
  }
  // The square of half the chord, written as a product of sums and differences of the radii and d.
  // In the example it is 0.25 * 6 * 2 * 4 * 12 / 25 = 5.76, half a chord of 2.4.
  const double product = 0.25 * (big_r - r2 + d) * (big_r + r2 - d) * (d + r2 - big_r) * (d + big_r + r2) / d2;
  // The clamp keeps a slightly negative rounding result out of the square root. The further
  // division by d is needed because perp has length d, not 1: here k = 0.48, perp = (0, -5), and
  // first is (1.8, -2.4).
  const double k = std::sqrt(product > 0.0 ? product : 0.0) / d;
  const V perp(mc.y, -mc.x);
  const V first = plus(base, scaled(k, perp));
  const V second = minus(base, scaled(k, perp));
  const V h = guide_of(guide_this, set_this, this);
  // The sign tells on which side of the line of centres the guide lies, and the intersection on
  // that side is taken. A guide exactly on that line gets first.
  const V& chosen = V::dot(minus(h, c2), perp) >= 0.0 ? first : second;
  place(set_this, chosen, this);
  place(set_circle, chosen, circle);
  if (all != nullptr) {
    all->add_point(first);
    all->add_point(second);
  }
  return 1;
}

// ---- Circle members ----

int zrv2_circle_intersection_help_points(ZRV2_geometry* circle, ZRV2_geometry* g, const HP* guide_circle,
                                         const HP* guide_g, HP* set_circle, HP* set_g, ZRV2_intersection_list* all) {
  if (circle == nullptr || g == nullptr) return 0;
  const int k = g->kind();
  // For lines and circles guide_g is dropped, as one guide is enough to pick a point that both
  // geometries share.
  if (k == LINE) return circle->intersect_circle_line(g, guide_circle, set_circle, set_g, all);
  if (zrv2_is_circle_kind(k)) return circle->intersect_circle_circle(g, guide_circle, set_circle, set_g, all);
  if (k == ELLIPSE)
    return zrv2_ellipse_intersection_help_points(g, circle, guide_g, guide_circle, set_g, set_circle, all);
  if (is_curve_kind(k))
    return zrv2_curve_intersection_help_points(g, circle, guide_g, guide_circle, set_g, set_circle, all);
  return 0;
}

int zrv2_circle_closest_help_points(ZRV2_geometry* circle, ZRV2_geometry* g, const HP* guide_circle, const HP* guide_g,
                                    HP* set_circle, HP* set_g) {
  if (circle == nullptr || g == nullptr) return 0;
  const int k = g->kind();
  const V m = centre_of(circle);
  const double big_r = circle->circle_radius(1);
  if (k == POINT) {
    // The closest point of the circle is simply the foot, so no guide is consulted. The distance
    // member differs here: it lets the guide keep the far side.
    const V q = point_of(g);
    place(set_g, q, g);
    place(set_circle, foot_on(q, circle), circle);
    return 1;
  }
  if (k == LINE) {
    V u;
    g->line_direction(u, 1);
    const V on_circle = plus(m, scaled(big_r, u));
    place(set_circle, on_circle, circle);
    place(set_g, foot_on(on_circle, g), g);
    return 1;
  }
  if (zrv2_is_circle_kind(k)) {
    // Every normal pair of two circles lies on their line of centres, so the closest pair is taken in
    // closed form rather than searched for over the two circles seen as ellipses.
    V on_g, on_circle;
    int unsupported = 0;
    // The two points come back in the reverse order of the geometries: the first belongs to the
    // last argument g, the second to circle. If the pair is unsupported, the function leaves
    // before either help point is moved.
    zrv2_closest_points(on_g, on_circle, circle, g, &unsupported);
    if (unsupported != 0) return 0;
    place(set_circle, on_circle, circle);
    place(set_g, on_g, g);
    return 1;
  }
  if (k == ELLIPSE) return zrv2_ellipse_closest_help_points(g, circle, guide_g, guide_circle, set_g, set_circle);
  if (is_curve_kind(k)) return zrv2_curve_closest_help_points(g, circle, guide_g, guide_circle, set_g, set_circle);
  return 0;
}

namespace {

// Normal pair of two circles: on each circle the nearer (to its own guide) of the two points on the
// line of centres; concentric circles use the ray towards this circle's guide. This is the pair a
// normal search from the guides would settle on, given without the search.
int circle_circle_normal_points(ZRV2_geometry* circle, ZRV2_geometry* g, const HP* guide_circle, const HP* guide_g,
                                HP* set_circle, HP* set_g) {
  const V m = centre_of(circle);
  const V c2 = centre_of(g);
  const double big_r = circle->circle_radius(1);
  const double r2 = g->circle_radius(1);
  // Both guides are read before the first placement, because a target may stand in as its own
  // guide.
  const V h = guide_of(guide_circle, set_circle, circle);
  const V h2 = guide_of(guide_g, set_g, g);
  // With centres that coincide within the resolution there is no usable line of centres, so the
  // direction comes from this circle's guide and serves both circles.
  const V w = V::distance(m, c2) < linear_of(circle) ? unit_of(minus(h, m)) : unit_of(minus(c2, m));
  // Each circle chooses for itself, so the pair need not be the closest one. With centres (0, 0)
  // and (10, 0), radii 2 and 3, and guides (1, 1) and (12, 0), the points are (2, 0) and (13, 0),
  // although (7, 0) is closer to the first circle.
  place(set_circle, nearer(plus(m, scaled(big_r, w)), minus(m, scaled(big_r, w)), h), circle);
  place(set_g, nearer(plus(c2, scaled(r2, w)), minus(c2, scaled(r2, w)), h2), g);
  return 1;
}

}  // namespace

int zrv2_circle_distance_help_points(ZRV2_geometry* circle, ZRV2_geometry* g, const HP* guide_circle, const HP* guide_g,
                                     HP* set_circle, HP* set_g, ZRV2_bound_status* status) {
  if (circle == nullptr || g == nullptr) return 0;
  const int k = g->kind();
  const V m = centre_of(circle);
  const double big_r = circle->circle_radius(1);
  // Taken before the branches place anything, since set_circle may be the guide.
  const V h = guide_of(guide_circle, set_circle, circle);
  if (k == POINT) {
    const V q = point_of(g);
    place(set_g, q, g);
    const V f = foot_on(q, circle);
    // A distance may be held from the far side of the circle, so the guide decides. With centre
    // (0, 0), radius 2 and q = (5, 0), the foot is (2, 0); a guide at (-1, 1) keeps the help point
    // at (-2, 0).
    place(set_circle, nearer(f, opposite(f, m), h), circle);
    return 1;
  }
  if (k == LINE) {
    V u;
    g->line_direction(u, 1);
    const V chosen = nearer(plus(m, scaled(big_r, u)), minus(m, scaled(big_r, u)), h);
    place(set_circle, chosen, circle);
    place(set_g, foot_on(chosen, g), g);
    return 1;
  }
  if (zrv2_is_circle_kind(k)) return circle_circle_normal_points(circle, g, guide_circle, guide_g, set_circle, set_g);
  if (k == ELLIPSE) return zrv2_ellipse_distance_help_points(g, circle, guide_g, guide_circle, set_g, set_circle);
  if (is_curve_kind(k))
    return zrv2_curve_distance_help_points(g, circle, guide_g, guide_circle, set_g, set_circle, status);
  return 0;
}

int zrv2_circle_tangent_help_points(ZRV2_geometry* circle, ZRV2_geometry* g, const HP* guide_circle, const HP* guide_g,
                                    HP* set_circle, HP* set_g, ZRV2_bound_status* status) {
  if (circle == nullptr || g == nullptr) return 0;
  const int k = g->kind();
  const double r = linear_of(circle);
  const V m = centre_of(circle);
  const double big_r = circle->circle_radius(1);
  const V h = guide_of(guide_circle, set_circle, circle);
  // A point has no tangent direction of its own, so the distance member does the placing. Nothing
  // has been moved yet, and it reads the same guide again.
  if (k == POINT) return zrv2_circle_distance_help_points(circle, g, guide_circle, guide_g, set_circle, set_g, status);
  if (k == LINE) {
    const V foot = foot_on(m, g);
    V a, b;
    // When the line runs through the centre, its foot gives no direction to the circle. The two
    // candidates are then taken along the line's normal, and the line's help point goes to the
    // centre.
    if (V::distance(foot, m) < r) {
      place(set_g, m, g);
      V u;
      g->line_direction(u, 1);
      const V n(u.y, -u.x);
      a = plus(m, scaled(big_r, n));
      b = minus(m, scaled(big_r, n));
    } else {
      place(set_g, foot, g);
      // The foot of the centre is where the line would touch; a is the point of the circle facing
      // it and b the one behind. With centre (0, 5), radius 2 and the x axis, these are (0, 3) and
      // (0, 7), and the guide chooses the side of tangency.
      a = foot_on(foot, circle);
      b = opposite(a, m);
    }
    place(set_circle, nearer(a, b, h), circle);
    return 1;
  }
  if (zrv2_is_circle_kind(k)) {
    const V c2 = centre_of(g);
    const double r2 = g->circle_radius(1);
    const V h2 = guide_of(guide_g, set_g, g);
    if (V::distance(m, c2) < r) {
      // Concentric: both on one ray, each on the side of the ray where its help point lies.
      const V w = r2 < big_r ? unit_of(minus(h, m)) : unit_of(minus(h2, c2));
      auto side = [&w](const V& hp, const V& centre) {
        const double s = V::dot(minus(hp, centre), w);
        return s > 0.0 ? 1.0 : (s < 0.0 ? -1.0 : 0.0);
      };
      place(set_circle, plus(m, scaled(side(h, m) * big_r, w)), circle);
      place(set_g, plus(c2, scaled(side(h2, c2) * r2, w)), g);
      return 1;
    }
    V on_g, on_circle;
    int unsupported = 0;
    zrv2_closest_points(on_g, on_circle, circle, g, &unsupported);
    if (unsupported != 0) return 0;
    // The closest pair supplies one candidate for each circle and the mirror image through its own
    // centre the other. Each circle then follows its own guide, which keeps an inner or outer
    // tangency as it stands.
    place(set_circle, nearer(on_circle, opposite(on_circle, m), h), circle);
    place(set_g, nearer(on_g, opposite(on_g, c2), h2), g);
    return 1;
  }
  if (k == ELLIPSE) return zrv2_ellipse_locate_tangent_help_points(g, circle, guide_g, guide_circle, set_g, set_circle);
  if (k == OFFSET_ELLIPSE)
    return zrv2_offset_ellipse_tangent_help_points(g, circle, guide_g, guide_circle, set_g, set_circle);
  if (is_curve_kind(k))
    return zrv2_curve_tangent_help_points(g, circle, guide_g, guide_circle, set_g, set_circle, status);
  return 0;
}
