// Whether a geometry tied to both halves of a mirrored pair may sit on the mirror axis, judged on the
// current positions. A point tied to two mirrored circles or two crossing lines is on the axis; a line
// tied to two mirrored points, or touching two mirrored circles from one side, crosses the axis at a
// right angle or lies on it; a circle tied to two mirrored lines has its centre on the axis unless it
// sits in a wedge beside the crossing. Which side of a circumference a geometry lies on decides the
// remaining cases.

#include "prune/mirror_tie_tests.h"

#include <cmath>

#include "nodes/node_reads.h"
#include "prune/symmetry_pass_common.h"

using namespace zrv2_symmetry_pass;
using V = ZRV2_vector_2d;

namespace {

using zrv2_node_reads::is_ellipse;
bool is_round(const ZRV2_g_node* g) { return is_circle(g) || is_ellipse(g); }

// The signed distance of p from the line (positive on the left of its direction).
double height_over_line(ZRV2_g_node* line, const V& p) {
  return cross(direction_of(line), minus(p, line_point_of(line)));
}

// -1 inside, 0 on (within the linear resolution), +1 outside the circle or ellipse c.
int side_of_round(ZRV2_g_node* c, const V& p) {
  ZRV2_geometry* const g = c->geometry_object();
  if (g == nullptr) return 0;
  const double linear = linear_of(c);
  if (is_circle(c)) {
    V centre;
    g->circle_center(centre, 1);
    const double value = std::hypot(p.x - centre.x, p.y - centre.y) - std::fabs(g->circle_radius(1));
    return value > linear ? 1 : (value < -linear ? -1 : 0);
  }
  V centre;
  V axis;
  g->ellipse_center(centre, 1);
  g->ellipse_direction(axis, 1);
  axis = unit(axis);
  const double major = std::fabs(g->ellipse_major_radius(1));
  const double minor = std::fabs(g->ellipse_minor_radius(1));
  if (!(major > 0.0) || !(minor > 0.0)) return 0;
  const V q = minus(p, centre);
  const double u = dot(q, axis) / major;
  const double w = cross(axis, q) / minor;
  const double value = u * u + w * w - 1.0;
  return value > 0.0 ? 1 : (value < 0.0 ? -1 : 0);
}

// Two mirrored circles (or ellipses) lie on different sides of C's circumference.
bool rounds_on_different_sides(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c) {
  if (!is_round(a) || !is_round(b)) return false;
  return side_of_round(c, point_of(a)) * side_of_round(c, point_of(b)) < 0;
}

// The centre of circle C against the two mirrored lines A and B.
bool circle_between_mirrored_lines(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* x) {
  const V centre = point_of(c);
  const V da = direction_of(a);
  const V db = direction_of(b);
  const V pa = line_point_of(a);
  const V pb = line_point_of(b);
  const double denominator = cross(da, db);
  const double angular = angular_of(c);
  if (std::fabs(denominator) > angular) {
    // The lines cross at s; the axis runs through s along X's direction.
    const double t = cross(minus(pb, pa), db) / denominator;
    const V s(pa.x + t * da.x, pa.y + t * da.y);
    const V dx = direction_of(x);
    const double from_axis = std::fabs(cross(dx, minus(centre, s)));
    const double from_a = std::fabs(cross(da, minus(centre, pa)));
    const double from_b = std::fabs(cross(db, minus(centre, pb)));
    return !(from_axis >= from_a && from_axis >= from_b);
  }
  // Parallel lines: the centre lies between them when its heights over the two differ in sign.
  const double ha = cross(da, minus(centre, pa));
  const double hb = cross(da, minus(centre, pb));
  return ha * hb < 0.0;
}

}  // namespace

bool zrv2_mirror_tie_forces_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* c, ZRV2_g_node* x) {
  if (a == nullptr || b == nullptr || c == nullptr || x == nullptr) return false;
  ZRV2_geometry* const ga = a->geometry_object();
  ZRV2_geometry* const gb = b->geometry_object();
  ZRV2_geometry* const gx = x->geometry_object();
  if (ga == nullptr || gb == nullptr || gx == nullptr) return false;
  if (is_point(c)) {
    if (is_circle(a)) return true;
    if (!is_line(a)) return false;
    const double angular = angular_of(c);
    return !(ga->is_parallel_to(gb, angular) && ga->is_perpendicular_to(gx, angular));
  }
  if (is_line(c)) {
    if (is_point(a)) return true;
    if (!is_round(a) || !is_round(b)) return false;
    return height_over_line(c, point_of(a)) * height_over_line(c, point_of(b)) > 0.0;
  }
  if (is_circle(c)) return is_line(a) && circle_between_mirrored_lines(a, b, c, x);
  if (is_ellipse(c)) return is_point(a) || is_line(a);
  return false;
}

bool zrv2_mirror_self_tie_centre_on_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* self, ZRV2_g_node* c,
                                         ZRV2_g_node* /*x*/) {
  if (a == nullptr || b == nullptr || self == nullptr || !is_circle(c) || is_line(a)) return false;
  if (rounds_on_different_sides(a, b, c)) return false;
  if (is_point(self) || is_round(self)) return true;
  if (!is_line(self)) return false;
  const double hc = height_over_line(self, point_of(c));
  const double ha = height_over_line(self, point_of(a));
  const double hb = height_over_line(self, point_of(b));
  return hc * ha > 0.0 && hc * hb > 0.0;
}

bool zrv2_mirror_pair_ties_centre_on_axis(ZRV2_g_node* a, ZRV2_g_node* b, ZRV2_g_node* first, ZRV2_g_node* second,
                                          ZRV2_g_node* c, ZRV2_g_node* /*x*/) {
  if (a == nullptr || b == nullptr || first == nullptr || second == nullptr || c == nullptr) return false;
  if (is_point(a) || is_point(first)) return true;
  if (is_line(a) || is_line(first)) return false;
  if (!is_round(c)) return false;
  if (is_circle(c) && rounds_on_different_sides(a, b, c)) return false;
  return side_of_round(c, point_of(first)) == side_of_round(c, point_of(second));
}
