// Circles fitted to three points or three lines.

#include "sets/circle_three_fit.h"

#include <cmath>
#include <cstdint>

#include "foundation/values/transform_2d.h"
#include "foundation/values/vector_2d.h"
#include "geometry/dimensions/dimension_data.h"
#include "geometry/objects/geometry.h"
#include "geometry/objects/geometry_kinds.h"
#include "interface/manager_globals.h"
#include "resolve/resolve_record.h"
#include "sets/circle_condition_solve.h"
#include "zrv/zrv_enums.h"

namespace {

double det3(const double m[3][3]) {
  return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
         m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The linear resolution of the geometry's system.
double linear_resolution_of(const ZRV2_geometry* g) { return zrv2_linear_resolution(g->context); }

bool finite(const ZRV2_vector_2d& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Writes the move of circle `a` to (centre, radius) into out.
int write_circle_move(ZRV2_geometry* a, const ZRV2_vector_2d& centre, double radius, ZRV2_transform_2d& out) {
  ZRV2_vector_2d old_centre;
  a->circle_center(old_centre, 1);
  const double old_radius = a->circle_radius(1);
  out.translate(ZRV2_vector_2d(centre.x - old_centre.x, centre.y - old_centre.y));
  out.add_radius_change(radius - old_radius, linear_resolution_of(a));
  return 2;
}

using zrv2_kinds::is_circle;

// The side changes that the constraint behind a curve record asks for in this evaluation: relative to
// the placed circle (the side flag of its end, or a change taken without a circle) and relative to a
// circle partner (the side flag of the partner's end). The flags live from the change until the next
// evaluation prepares the constraint, so they are read against where the geometry stands when placed.
struct SideChange {
  bool own = false;
  bool partner = false;
};

SideChange side_change_of(const ZRV2_resolve_record& r) {
  SideChange change;
  const ZRV2_dimension_data* const data = r.data;
  if (data == nullptr) return change;
  using D = ZRV2_dimension_data;
  const std::uint32_t own_flag = r.a_first != 0 ? D::kCircleSideFlipped1 : D::kCircleSideFlipped2;
  const std::uint32_t partner_flag = r.a_first != 0 ? D::kCircleSideFlipped2 : D::kCircleSideFlipped1;
  // Two changes of one side cancel.
  change.own = data->test_flag(own_flag) != data->test_flag(D::kDistanceSideFlipped);
  change.partner = data->test_flag(partner_flag);
  return change;
}

// How a curve partner stands against the circle: apart, the circle inside the partner, the partner
// inside the circle (a point partner is apart or inside).
enum class Contact { kApart, kCircleInside, kPartnerInside };

// A side change relative to a circle puts the other geometry on the other side of that circle's
// curve: inside when it was not, apart when it was.
Contact changed_contact(Contact contact, SideChange change) {
  if (change.own) contact = contact == Contact::kPartnerInside ? Contact::kApart : Contact::kPartnerInside;
  if (change.partner) contact = contact == Contact::kCircleInside ? Contact::kApart : Contact::kCircleInside;
  return contact;
}

// The condition a record sets on the circle, read against the current centre c0 and radius r0: a
// curve link keeps its partner on the side it stands (outside or inside the circle, a line's side)
// unless its constraint asks for the other side, a centre link holds the centre at the distance.
// Partners: points, lines, and for curve links also circles, whose tangency (outside each other, or
// one holding the other) follows the current configuration and the changes asked. False for a
// partner or value the fits cannot use.
bool condition_of(ZRV2_resolve_record& r, const ZRV2_vector_2d& c0, double r0, bool centre, double lin,
                  zrv2_circle_condition& out) {
  ZRV2_geometry* const b = r.geometry_b;
  if (b == nullptr || !std::isfinite(r.value)) return false;
  const double d = std::fabs(r.value);
  const SideChange change = centre ? SideChange{} : side_change_of(r);
  if (b->reference_kind() == 1) {
    ZRV2_vector_2d q, u;
    b->line_point(q, 1);
    b->line_direction(u, 1);
    const double len = std::hypot(u.x, u.y);
    if (!(len > 0.0) || !std::isfinite(len) || !finite(q)) return false;
    ZRV2_vector_2d n(-u.y / len, u.x / len);
    const bool on_positive_side = n.x * (c0.x - q.x) + n.y * (c0.y - q.y) >= 0.0;
    // The circle on the other side of the line: the tangency or distance taken the other way.
    if (on_positive_side == change.own) n = ZRV2_vector_2d(-n.x, -n.y);
    out.shape = centre ? zrv2_circle_condition::kCentreToLine : zrv2_circle_condition::kCurveToLine;
    out.p = q;
    out.n = n;
    out.e = d;
    return true;
  }
  ZRV2_vector_2d p;
  double ri = 0.0;
  if (b->kind() == POINT) {
    b->point_position(p, 1);
  } else if (is_circle(b) && !centre) {
    b->circle_center(p, 1);
    ri = b->circle_radius(1);
  } else {
    return false;
  }
  if (!finite(p) || !std::isfinite(ri)) return false;
  out.p = p;
  if (centre) {
    out.shape = zrv2_circle_condition::kCentreToPoint;
    out.e = d;
    return true;
  }
  out.shape = zrv2_circle_condition::kCurveToPoint;
  const double gap = std::hypot(p.x - c0.x, p.y - c0.y);
  Contact contact = Contact::kApart;
  // Circles that touch stand within the linear resolution of the contact they make.
  if (ri > 0.0 && gap < ri - r0 + lin) contact = Contact::kCircleInside;
  else if (gap < r0 - ri + lin) contact = Contact::kPartnerInside;
  contact = changed_contact(contact, change);
  // A point has no inside to hold the circle.
  if (contact == Contact::kCircleInside && !(ri > 0.0)) contact = Contact::kApart;
  out.sense = 1.0;
  switch (contact) {
    case Contact::kCircleInside:
      // This circle inside the partner: |c - p| = ri - d - r.
      out.sense = -1.0;
      out.e = d - ri;
      break;
    case Contact::kPartnerInside:
      // The partner (a point, or a circle) inside this one: |c - p| = r - ri - d.
      out.e = -(ri + d);
      break;
    case Contact::kApart:
      out.e = ri + d;
      break;
  }
  return true;
}

// The circle A of the three records meeting their conditions (the records flagged in `centre` hold
// its centre); of several circles the one whose centre is nearest the current centre. 2 placed, 1
// for a limit circle (two solutions coincide), 0 none.
int fit_circle(ZRV2_resolve_record* const r[3], const bool centre[3], ZRV2_transform_2d& out) {
  ZRV2_geometry* const a = r[0]->geometry_a;
  if (!is_circle(a) || r[1]->geometry_a != a || r[2]->geometry_a != a) return 0;
  ZRV2_vector_2d c0;
  a->circle_center(c0, 1);
  const double r0 = a->circle_radius(1);
  if (!finite(c0) || !std::isfinite(r0)) return 0;
  zrv2_circle_condition cond[3];
  for (int i = 0; i < 3; ++i)
    if (!condition_of(*r[i], c0, r0, centre[i], linear_resolution_of(a), cond[i])) return 0;
  zrv2_circle_solution found[4];
  bool touching = false;
  const int count = zrv2_solve_circle_conditions(cond, linear_resolution_of(a), found, touching);
  int best = -1;
  double best_distance = 0.0;
  for (int i = 0; i < count; ++i) {
    const double dist = std::hypot(found[i].centre.x - c0.x, found[i].centre.y - c0.y);
    if (best < 0 || dist < best_distance) {
      best = i;
      best_distance = dist;
    }
  }
  if (best < 0) return 0;
  write_circle_move(a, found[best].centre, found[best].radius, out);
  return found[best].touching ? 1 : 2;
}

// Reference classes of the records' partners: 0 point-like, 1 line, -1 anything else.
int partner_class(const ZRV2_resolve_record& r) {
  if (r.geometry_b == nullptr) return -1;
  const int k = r.geometry_b->reference_kind();
  return k == 0 || k == 1 ? k : -1;
}

bool classes_are(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3, int c1, int c2, int c3) {
  return partner_class(r1) == c1 && partner_class(r2) == c2 && partner_class(r3) == c3;
}

}  // namespace

int zrv2_circle_through_points(const ZRV2_vector_2d& p1, const ZRV2_vector_2d& p2, const ZRV2_vector_2d& p3, double eps,
                               ZRV2_vector_2d& centre, double& radius) {
  if (!finite(p1) || !finite(p2) || !finite(p3)) return 0;
  const double ax = p2.x - p1.x, ay = p2.y - p1.y;
  const double bx = p3.x - p1.x, by = p3.y - p1.y;
  const double d = 2.0 * (ax * by - ay * bx);
  const double la = ax * ax + ay * ay, lb = bx * bx + by * by;
  // Twice the triangle area against the squared sides: nearly collinear points have no circle.
  if (std::fabs(d) <= eps * std::fmax(la, lb) || la == 0.0 || lb == 0.0) return 0;
  const double ux = (by * la - ay * lb) / d;
  const double uy = (ax * lb - bx * la) / d;
  centre = ZRV2_vector_2d(p1.x + ux, p1.y + uy);
  radius = std::sqrt(ux * ux + uy * uy);
  return 2;
}

int zrv2_circle_touching_lines(const ZRV2_vector_2d q[3], const ZRV2_vector_2d u[3], const double side[3],
                               const double offset[3], double eps, ZRV2_vector_2d& centre, double& radius) {
  double m[3][3];
  double rhs[3];
  for (int i = 0; i < 3; ++i) {
    if (!finite(q[i]) || !finite(u[i]) || !std::isfinite(offset[i])) return 0;
    const double nx = -u[i].y, ny = u[i].x;
    m[i][0] = side[i] * nx;
    m[i][1] = side[i] * ny;
    m[i][2] = -1.0;
    rhs[i] = offset[i] + side[i] * (nx * q[i].x + ny * q[i].y);
  }
  const double d = det3(m);
  if (std::fabs(d) <= eps) return 0;
  double s[3];
  for (int k = 0; k < 3; ++k) {
    double mk[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) mk[i][j] = j == k ? rhs[i] : m[i][j];
    s[k] = det3(mk) / d;
  }
  if (!(s[2] > 0.0) || !std::isfinite(s[0]) || !std::isfinite(s[1])) return 0;
  centre = ZRV2_vector_2d(s[0], s[1]);
  radius = s[2];
  return 2;
}

// Three points on one line are not refused: with distances that differ they still hold circles
// (centre on the perpendicular through the middle point), which the condition solver finds.
int zrv2_circle_fit_ppp(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out) {
  if (!classes_are(r1, r2, r3, 0, 0, 0)) return 0;
  ZRV2_resolve_record* const r[3] = {&r1, &r2, &r3};
  const bool centre[3] = {false, false, false};
  return fit_circle(r, centre, out);
}

int zrv2_circle_fit_lll(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out) {
  if (!classes_are(r1, r2, r3, 1, 1, 1)) return 0;
  ZRV2_resolve_record* const r[3] = {&r1, &r2, &r3};
  const bool centre[3] = {false, false, false};
  return fit_circle(r, centre, out);
}

int zrv2_circle_fit_ppl(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out) {
  if (!classes_are(r1, r2, r3, 0, 0, 1)) return 0;
  ZRV2_resolve_record* const r[3] = {&r1, &r2, &r3};
  const bool centre[3] = {false, false, false};
  return fit_circle(r, centre, out);
}

int zrv2_circle_fit_pll(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                        ZRV2_transform_2d& out) {
  if (!classes_are(r1, r2, r3, 0, 1, 1)) return 0;
  ZRV2_resolve_record* const r[3] = {&r1, &r2, &r3};
  const bool centre[3] = {false, false, false};
  return fit_circle(r, centre, out);
}

int zrv2_circle_fit_pp_centre(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                              ZRV2_transform_2d& out) {
  if (partner_class(r1) != 0 || partner_class(r2) != 0) return 0;
  return zrv2_circle_fit_curves_centre(r1, r2, r3, out);
}

int zrv2_circle_fit_curves_centre(ZRV2_resolve_record& r1, ZRV2_resolve_record& r2, ZRV2_resolve_record& r3,
                                  ZRV2_transform_2d& out) {
  const int c1 = partner_class(r1);
  const int c2 = partner_class(r2);
  if (c1 < 0 || c2 < 0 || c1 > c2 || partner_class(r3) < 0) return 0;
  ZRV2_resolve_record* const r[3] = {&r1, &r2, &r3};
  const bool centre[3] = {false, false, true};
  return fit_circle(r, centre, out);
}
