/*
 * Turns one constraint and two sets of geometry, current and drawn, into residuals and a verdict
 * on the branch. Calls enter through measure, which picks geometry by the indices in the
 * constraint, so both vectors must list the same geometries in the same order. Pairs of mixed
 * kinds go through ordered first, then distance_of reduces them to signed quantities, whose signs
 * note_side compares between drawing and result. The helpers keep no state: what they find gathers
 * in the one Measure that is passed along.
 */
#include "sketches/sketch_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace sketch_test {
namespace {

constexpr double kPi = 3.14159265358979323846;

double cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }
double dot(double ax, double ay, double bx, double by) { return ax * bx + ay * by; }
double dist(const Geo& a, const Geo& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The unit direction of a line, turned to agree with a reference direction.
void oriented(const Geo& line, const Geo& reference, double& dx, double& dy) {
  // A zero-length direction falls back to (1, 0) instead of dividing by zero. A line exactly
  // perpendicular to the reference is not turned.
  const double length = std::hypot(line.dx, line.dy);
  dx = length > 0.0 ? line.dx / length : 1.0;
  dy = length > 0.0 ? line.dy / length : 0.0;
  if (dot(dx, dy, reference.dx, reference.dy) < 0.0) {
    dx = -dx;
    dy = -dy;
  }
}

// Signed distance of (px, py) from the line: positive on the left of its (oriented) direction.
double side(const Geo& line, const Geo& reference, double px, double py) {
  double dx = 0.0, dy = 0.0;
  oriented(line, reference, dx, dy);
  // With the line through the origin along (1, 0), the point (0, 2) gives 1*2 - 0*0 = 2, so left
  // is positive. The reference can only flip the sign, never the size.
  return cross(dx, dy, px - line.x, py - line.y);
}

// Angle turned counter-clockwise from the first line to the second, in [0, pi).
double line_angle(const Geo& a, const Geo& b) {
  // atan2 spans both half turns and fmod keeps its sign, so -pi/4 becomes 3pi/4; reversing either
  // line leaves the result unchanged. The last test catches a tiny negative angle that rounds up
  // to pi itself when pi is added.
  double t = std::atan2(cross(a.dx, a.dy, b.dx, b.dy), dot(a.dx, a.dy, b.dx, b.dy));
  t = std::fmod(t, kPi);
  if (t < 0.0) t += kPi;
  if (t >= kPi) t -= kPi;
  return t;
}

// Distance between two angles taken modulo pi.
double angle_gap(double a, double b) {
  // Angles wrap at pi: 0.01 and pi - 0.01 differ by pi - 0.02, yet the gap is 0.02.
  double d = std::fmod(std::fabs(a - b), kPi);
  return std::min(d, kPi - d);
}

// The absolute value makes opposite directions count as parallel, and near zero the sine matches
// the angle in radians. Both directions must have nonzero length; the same holds for
// cosine_between.
double sine_between(const Geo& a, const Geo& b) {
  return std::fabs(cross(a.dx, a.dy, b.dx, b.dy)) / (std::hypot(a.dx, a.dy) * std::hypot(b.dx, b.dy));
}
double cosine_between(const Geo& a, const Geo& b) {
  return std::fabs(dot(a.dx, a.dy, b.dx, b.dy)) / (std::hypot(a.dx, a.dy) * std::hypot(b.dx, b.dy));
}

int sign(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

void note_side(Measure& m, const char* what, double drawn, double now) {
  // A drawn value of exactly zero chose no side, so anything is accepted then. A nonzero drawn
  // value that is now exactly zero does count as a change.
  if (sign(drawn) != 0 && sign(now) != sign(drawn)) {
    m.same_branch = false;
    char text[160];
    std::snprintf(text, sizeof text, "%s: drawn %.6g, now %.6g; ", what, drawn, now);
    m.branch += text;
  }
}

// The kinds of a pair, ordered so that a point comes before a line before a circle; `swapped` tells
// whether the order was exchanged.
struct Pair {
  const Geo* a;
  const Geo* b;
  // Swapped together with a and b, so da always describes the same geometry as a.
  const Geo* da;  // drawn
  const Geo* db;
  bool swapped;
};
// The pointers refer into the two vectors, which must outlive the pair unchanged. distance_of
// depends on this order: it has no case for a line followed by a point.
Pair ordered(const Constraint& c, const std::vector<Geo>& now, const std::vector<Geo>& drawn, int i, int j) {
  Pair p{&now[c.g[i]], &now[c.g[j]], &drawn[c.g[i]], &drawn[c.g[j]], false};
  if (static_cast<int>(p.a->kind) > static_cast<int>(p.b->kind)) {
    std::swap(p.a, p.b);
    std::swap(p.da, p.db);
    p.swapped = true;
  }
  return p;
}

// The unsigned distance between two geometries, with the branch of the drawing: a point's or a
// circle's side of a line, inside or outside a circle, circles apart or one within the other.
double distance_of(const Pair& p, Measure* m) {
  // A null m asks for the length alone, with no branch or angle recorded.
  const Geo& a = *p.a;
  const Geo& b = *p.b;
  using K = GeoKind;
  if (a.kind == K::point && b.kind == K::point) return dist(a, b);
  if (a.kind == K::point && b.kind == K::line) {
    const double s = side(b, *p.db, a.x, a.y);
    if (m) note_side(*m, "point side of line", side(*p.db, *p.db, p.da->x, p.da->y), s);
    return std::fabs(s);
  }
  if (a.kind == K::line && b.kind == K::line) {
    // A distance between lines means something only if they are parallel, so the deviation goes
    // into the angle part. The maximum keeps the worse value when equal_distance measures two
    // pairs into one Measure.
    if (m) m->angular = std::max(m->angular, sine_between(a, b));
    const double s = side(a, *p.da, b.x, b.y);
    if (m) note_side(*m, "line side of line", side(*p.da, *p.da, p.db->x, p.db->y), s);
    return std::fabs(s);
  }
  if (a.kind == K::point && b.kind == K::circle) {
    const double s = dist(a, b) - b.r;
    if (m) note_side(*m, "point outside circle", dist(*p.da, *p.db) - p.db->r, s);
    return std::fabs(s);
  }
  if (a.kind == K::line && b.kind == K::circle) {
    const double s = side(a, *p.da, b.x, b.y);
    if (m) {
      const double ds = side(*p.da, *p.da, p.db->x, p.db->y);
      note_side(*m, "circle side of line", ds, s);
      // With radius 2, a centre drawn 5 from the line gives 3 and one now at 1 gives -1: the line
      // has begun to cut the circle, though the centre kept its side.
      note_side(*m, "line misses circle", std::fabs(ds) - p.db->r, std::fabs(s) - b.r);
    }
    return std::fabs(std::fabs(s) - b.r);
  }
  // Two circles: apart (distance between the rims outside) or one within the other.
  const double d = dist(a, b);
  const double dd = dist(*p.da, *p.db);
  // The drawing alone decides, and crossing circles count as apart. Radii 5 and 2 with centres
  // drawn 4 apart pass 4 >= 3 and are measured against the sum 7; centres drawn 1 apart are
  // nested, with a gap of 3 - 1 = 2.
  const bool apart = dd >= std::fabs(p.da->r - p.db->r);
  if (apart) {
    if (m) note_side(*m, "circles apart", dd - p.da->r - p.db->r, d - a.r - b.r);
    return std::fabs(d - a.r - b.r);
  }
  if (m) note_side(*m, "circle within circle", std::fabs(p.da->r - p.db->r) - dd, std::fabs(a.r - b.r) - d);
  return std::fabs(std::fabs(a.r - b.r) - d);
}

// The mirror image of a point about a line.
void mirror(const Geo& line, double x, double y, double& mx, double& my) {
  // Finds the foot of the perpendicular and goes as far again beyond it: about the x axis, (3, 2)
  // has foot (3, 0) and image (3, -2). The axis needs a nonzero direction.
  const double length = std::hypot(line.dx, line.dy);
  const double ux = line.dx / length, uy = line.dy / length;
  const double t = dot(x - line.x, y - line.y, ux, uy);
  const double fx = line.x + t * ux, fy = line.y + t * uy;
  mx = 2.0 * fx - x;
  my = 2.0 * fy - y;
}

}  // namespace

double measured_value(const Constraint& c, const std::vector<Geo>& geos) {
  switch (c.kind) {
    case Kind::distance:
      // The geometry serves as its own drawing, so nested or separate circles are judged as they
      // stand.
      return distance_of(ordered(c, geos, geos, 0, 1), nullptr);
    case Kind::angle:
      return line_angle(geos[c.g[0]], geos[c.g[1]]);
    case Kind::radius:
      return geos[c.g[0]].r;
    default:
      return 0.0;
  }
}

// Only distance, angle, tangent and equal_distance compare branches; the other kinds leave
// same_branch true.
Measure measure(const Constraint& c, const std::vector<Geo>& now, const std::vector<Geo>& drawn) {
  Measure m;
  const auto at = [&](int i) -> const Geo& { return now[c.g[i]]; };
  const auto drawn_at = [&](int i) -> const Geo& { return drawn[c.g[i]]; };
  switch (c.kind) {
    case Kind::distance: {
      m.linear = std::fabs(distance_of(ordered(c, now, drawn, 0, 1), &m) - c.value);
      break;
    }
    case Kind::angle: {
      // Of the two angles a and pi - a that the value allows, the drawing chose one.
      const double drawn_angle = line_angle(drawn_at(0), drawn_at(1));
      const double direct = c.value, other = kPi - c.value;
      // For a value of 60 degrees drawn at 110, the gaps are 50 and 10, so the target is 120. A
      // tie takes the value itself.
      const double target = angle_gap(drawn_angle, direct) <= angle_gap(drawn_angle, other) ? direct : other;
      const double now_angle = line_angle(at(0), at(1));
      m.angular = angle_gap(now_angle, target);
      // At a right angle both candidates coincide, and the small margin keeps rounding from being
      // reported as a change.
      if (angle_gap(now_angle, target) > angle_gap(now_angle, kPi - target) + 1e-12) {
        m.same_branch = false;
        char text[160];
        std::snprintf(text, sizeof text, "angle drawn %.9g, now %.9g (value %.9g); ", drawn_angle, now_angle, c.value);
        m.branch += text;
      }
      break;
    }
    case Kind::radius:
      m.linear = std::fabs(at(0).r - c.value);
      break;
    case Kind::parallel:
      m.angular = sine_between(at(0), at(1));
      break;
    case Kind::perpendicular:
      m.angular = cosine_between(at(0), at(1));
      break;
    case Kind::coincident: {
      const Pair p = ordered(c, now, drawn, 0, 1);
      if (p.a->kind == GeoKind::line && p.b->kind == GeoKind::line) {
        m.angular = sine_between(*p.a, *p.b);
        m.linear = std::fabs(side(*p.a, *p.a, p.b->x, p.b->y));
      } else if (p.a->kind == GeoKind::circle && p.b->kind == GeoKind::circle) {
        // distance_of would also give zero for touching circles: radii 5 and 2 with centres 3
        // apart. Here that pair scores 3 + 3 = 6, since centres and radii must both agree.
        m.linear = dist(*p.a, *p.b) + std::fabs(p.a->r - p.b->r);
      } else if (p.a->kind == GeoKind::point && p.b->kind == GeoKind::circle) {
        m.linear = std::fabs(dist(*p.a, *p.b) - p.b->r);
      } else {
        // No branch is noted, because at a target of zero the sign of the side is only rounding.
        m.linear = distance_of(p, nullptr);
      }
      break;
    }
    case Kind::concentric:
      m.linear = dist(at(0), at(1));
      break;
    case Kind::tangent: {
      const Pair p = ordered(c, now, drawn, 0, 1);
      if (p.a->kind == GeoKind::line) {
        const double s = side(*p.a, *p.da, p.b->x, p.b->y);
        note_side(m, "circle side of tangent line", side(*p.da, *p.da, p.db->x, p.db->y), s);
        m.linear = std::fabs(std::fabs(s) - p.b->r);
      } else {
        const double dd = dist(*p.da, *p.db);
        // The nearer kind of contact in the drawing wins: radii 5 and 2 with centres 6 apart miss
        // outside contact by 1 and inside contact by 3, so outside is chosen.
        const bool outside = std::fabs(dd - p.da->r - p.db->r) <= std::fabs(dd - std::fabs(p.da->r - p.db->r));
        const double d = dist(*p.a, *p.b);
        const double out = std::fabs(d - p.a->r - p.b->r);
        const double in = std::fabs(d - std::fabs(p.a->r - p.b->r));
        m.linear = outside ? out : in;
        if ((outside && in < out) || (!outside && out < in)) {
          m.same_branch = false;
          m.branch += outside ? "circles touched outside, now inside; " : "circles touched inside, now outside; ";
        }
        // Inside contact depends only on the difference of the radii, so the circles could trade
        // roles with no residual; this catches it.
        if (!outside) note_side(m, "which circle is the larger", p.da->r - p.db->r, p.a->r - p.b->r);
      }
      break;
    }
    case Kind::equal_radius:
      m.linear = std::fabs(at(0).r - at(1).r);
      break;
    case Kind::equal_distance: {
      const double first = distance_of(ordered(c, now, drawn, 0, 1), &m);
      const double second = distance_of(ordered(c, now, drawn, 2, 3), &m);
      m.linear = std::fabs(first - second);
      break;
    }
    case Kind::midpoint: {
      const Geo& a = at(0);
      const Geo& b = at(1);
      const Geo& mid = at(2);
      if (a.kind == GeoKind::point) {
        m.linear = std::hypot(mid.x - 0.5 * (a.x + b.x), mid.y - 0.5 * (a.y + b.y));
      } else {
        // Between two lines, the middle is where both distances are equal, on whichever side: 2
        // and 2 for y = 0, y = 4 and a point at y = 2.
        m.linear = std::fabs(std::fabs(side(a, a, mid.x, mid.y)) - std::fabs(side(b, b, mid.x, mid.y)));
      }
      break;
    }
    case Kind::symmetric: {
      const Geo& a = at(0);
      const Geo& b = at(1);
      const Geo& axis = at(2);
      double mx = 0.0, my = 0.0;
      mirror(axis, a.x, a.y, mx, my);
      if (a.kind == GeoKind::line) {
        // The image of a's direction: the mirror of a second point, less the mirror of the first.
        double ex = 0.0, ey = 0.0;
        mirror(axis, a.x + a.dx, a.y + a.dy, ex, ey);
        Geo image;
        image.kind = GeoKind::line;
        image.x = mx;
        image.y = my;
        image.dx = ex - mx;
        image.dy = ey - my;
        m.angular = sine_between(image, b);
        m.linear = std::fabs(side(b, b, mx, my));
      } else {
        // Reflection keeps a radius, so the radii compare directly.
        m.linear = std::hypot(mx - b.x, my - b.y) + std::fabs(a.r - b.r);
      }
      break;
    }
  }
  return m;
}

std::string describe(const Geo& g) {
  // Each kind must fill the buffer, so a new kind needs its own case here.
  char text[200];
  switch (g.kind) {
    case GeoKind::point:
      std::snprintf(text, sizeof text, "point (%.12g, %.12g)", g.x, g.y);
      break;
    case GeoKind::line:
      std::snprintf(text, sizeof text, "line (%.12g, %.12g) dir (%.12g, %.12g)", g.x, g.y, g.dx, g.dy);
      break;
    case GeoKind::circle:
      std::snprintf(text, sizeof text, "circle (%.12g, %.12g) r %.12g", g.x, g.y, g.r);
      break;
  }
  return text;
}

}  // namespace sketch_test
